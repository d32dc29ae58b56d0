#include "raster/corners.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pl::raster {

namespace {

enum Edge { TopEdge, RightEdge, BottomEdge, LeftEdge };

// How each corner sits in the box: the edges that meet there and the
// direction in which its quarter grows away from the ellipse's centre.
struct CornerGeometry {
    Edge horizontal, vertical; // the top/bottom and the left/right edge
    int dx, dy;                // +1: outward is right/down, -1: left/up
};

constexpr std::array<CornerGeometry, 4> Geometry{{
    {TopEdge, LeftEdge, -1, -1},   // TopLeft
    {BottomEdge, LeftEdge, -1, 1}, // BottomLeft
    {TopEdge, RightEdge, 1, -1},   // TopRight
    {BottomEdge, RightEdge, 1, 1}, // BottomRight
}};

bool Rounded(const CornerRadii& r, int c) {
    return r.h[c] > 0 && r.v[c] > 0;
}

// Changes one radius of a corner; a corner given by one value keeps its two
// radii moving together.
void SetRadius(CornerRadii& r, int corner, bool horizontal, int value) {
    auto& mine = horizontal ? r.h : r.v;
    auto& other = horizontal ? r.v : r.h;
    const int delta = value - mine[corner];
    mine[corner] = value;
    if (!r.twoValues[corner]) other[corner] = std::max(0, other[corner] + delta);
}

// Two radii along one side that do not fit into it.
void FitSide(CornerRadii& r, int a, int b, bool horizontal, int side) {
    const auto& radius = horizontal ? r.h : r.v;
    const int ra = radius[a], rb = radius[b];
    if (std::int64_t(ra) + rb <= side) return; // radii may each be near the int range
    const bool aLarger = ra >= rb;
    const int smaller = std::min(ra, rb);
    int larger = side - smaller;
    int newSmaller = smaller;
    if (larger < smaller) {
        larger = side - side / 2;
        newSmaller = side / 2;
    }
    SetRadius(r, aLarger ? a : b, horizontal, larger);
    SetRadius(r, aLarger ? b : a, horizontal, newSmaller);
}

// Area of { 0 <= x <= X, 0 <= y <= Y } inside the ellipse quadrant
// (x/a)^2 + (y/b)^2 <= 1, in closed form.
struct QuarterEllipse {
    double a, b;

    // Integral of b * sqrt(1 - (t/a)^2) from 0 to x, for 0 <= x <= a.
    double under(double x) const {
        const double s = std::sqrt(std::max(0.0, a * a - x * x));
        return b / a * 0.5 * (x * s + a * a * std::asin(std::clamp(x / a, -1.0, 1.0)));
    }
    // The x at which the curve reaches height y.
    double xAt(double y) const { return a * std::sqrt(std::max(0.0, 1.0 - (y / b) * (y / b))); }

    double area(double x, double y) const {
        x = std::clamp(x, 0.0, a);
        y = std::clamp(y, 0.0, b);
        const double x0 = std::min(x, xAt(y)); // left of x0 the rectangle's top is inside
        return y * x0 + under(x) - under(x0);
    }
    // Fraction of the unit pixel [i, i+1] x [j, j+1] inside the ellipse.
    double coverage(int i, int j) const {
        return area(i + 1, j + 1) - area(i, j + 1) - area(i + 1, j) + area(i, j);
    }
};

// Straight-alpha "over" of one pixel.
QRgb Over(QRgb lower, QRgb upper) {
    const int ua = qAlpha(upper);
    if (ua == 255) return upper;
    if (ua == 0) return lower;
    const double a = ua / 255.0, la = qAlpha(lower) / 255.0;
    const double out = a + la * (1 - a);
    if (out <= 0) return 0;
    auto ch = [&](int u, int l) {
        return std::clamp(int(std::lround((u * a + l * la * (1 - a)) / out)), 0, 255);
    };
    return qRgba(ch(qRed(upper), qRed(lower)), ch(qGreen(upper), qGreen(lower)),
                 ch(qBlue(upper), qBlue(lower)), std::clamp(int(std::lround(out * 255)), 0, 255));
}

// The border inside a corner box that the straight edges do not already
// cover: the box minus the edge strips minus the inner ellipse, in the edges'
// colours split along the box's diagonal (45 degrees of the ellipse
// parameter). Drawn in quadrant coordinates: pixel (i, j) is i columns and j
// rows outward from the ellipse's centre. Null when nothing is to be drawn.
QImage CurvedBorder(int h, int v, int hi, int vi, QRgb horizontalColor, QRgb verticalColor) {
    if (hi <= 0 || vi <= 0) return {}; // the straight edges fill the whole box
    QImage img(h, v, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainterPath ring;
    ring.addRect(QRectF(0, 0, hi, vi));
    QPainterPath inner;
    inner.addEllipse(QRectF(-hi, -vi, 2.0 * hi, 2.0 * vi));
    ring = ring.subtracted(inner);
    // The part nearer the horizontal edge (larger j): above the diagonal.
    QPainterPath nearHorizontal;
    nearHorizontal.moveTo(0, 0);
    nearHorizontal.lineTo(h, v);
    nearHorizontal.lineTo(0, v);
    nearHorizontal.closeSubpath();
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.fillPath(ring, QColor::fromRgba(verticalColor));
        // Source mode blends the seam along the diagonal instead of leaving a gap.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillPath(ring.intersected(nearHorizontal), QColor::fromRgba(horizontalColor));
    }
    return img.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

bool CornerRadii::any() const {
    for (int c = 0; c < 4; ++c)
        if (h[c] != 0 || v[c] != 0) return true;
    return false;
}

void LimitRadii(CornerRadii& r, const BoxBorder& border) {
    for (int c = 0; c < 4; ++c) {
        r.h[c] = std::max(0, r.h[c]);
        r.v[c] = std::max(0, r.v[c]);
    }
    const int w = std::max(0, border.box.width()), hgt = std::max(0, border.box.height());
    FitSide(r, TopLeft, TopRight, true, w);
    FitSide(r, BottomLeft, BottomRight, true, w);
    FitSide(r, TopLeft, BottomLeft, false, hgt);
    FitSide(r, TopRight, BottomRight, false, hgt);
    for (int c = 0; c < 4; ++c) {
        const CornerGeometry& g = Geometry[c];
        const Edge oppositeV = g.vertical == LeftEdge ? RightEdge : LeftEdge;
        const Edge oppositeH = g.horizontal == TopEdge ? BottomEdge : TopEdge;
        const int maxH = std::max(0, w - border.width[oppositeV]);
        const int maxV = std::max(0, hgt - border.width[oppositeH]);
        if (r.h[c] > maxH) SetRadius(r, c, true, maxH);
        if (r.v[c] > maxV) SetRadius(r, c, false, maxV);
    }
}

void ApplyRoundedCorners(QImage& layer, const CornerRadii& r, const BoxBorder& border, QRect& inner) {
    if (layer.isNull()) return;
    if (layer.format() != QImage::Format_ARGB32) layer = layer.convertToFormat(QImage::Format_ARGB32);
    const QRect& box = border.box;
    const QRect bounds = layer.rect();

    for (int c = 0; c < 4; ++c) {
        if (!Rounded(r, c)) continue;
        const int h = r.h[c], v = r.v[c];
        const CornerGeometry& g = Geometry[c];
        // Layer position of quadrant pixel (i, j).
        const int x0 = g.dx < 0 ? box.left() + h - 1 : box.right() + 1 - h;
        const int y0 = g.dy < 0 ? box.top() + v - 1 : box.bottom() + 1 - v;
        auto pixelAt = [&](int i, int j) { return QPoint(x0 + g.dx * i, y0 + g.dy * j); };

        QImage curve;
        if (border.visible[g.horizontal] && border.visible[g.vertical] && border.width[g.horizontal] > 0 &&
            border.width[g.vertical] > 0)
            curve = CurvedBorder(h, v, h - border.width[g.vertical], v - border.width[g.horizontal],
                                 border.color[g.horizontal], border.color[g.vertical]);

        const QuarterEllipse ellipse{double(h), double(v)};
        for (int j = 0; j < v; ++j) {
            for (int i = 0; i < h; ++i) {
                const QPoint at = pixelAt(i, j);
                if (!bounds.contains(at)) continue;
                QRgb* px = reinterpret_cast<QRgb*>(layer.scanLine(at.y())) + at.x();
                if (!curve.isNull()) *px = Over(*px, curve.pixel(i, j));
                const double cover = std::clamp(ellipse.coverage(i, j), 0.0, 1.0);
                const int alpha = int(std::lround(qAlpha(*px) * cover));
                // A pixel cut away entirely is stored as plain transparent.
                *px = alpha == 0 ? 0 : qRgba(qRed(*px), qGreen(*px), qBlue(*px), alpha);
            }
        }
    }

    // Keep `inner` clear of the corner boxes; when nothing is left in a
    // direction it collapses to an empty span at its middle.
    auto radius = [&](const std::array<int, 4>& a, int c) { return Rounded(r, c) ? a[c] : 0; };
    int left = std::max(inner.left(), box.left() + std::max(radius(r.h, TopLeft), radius(r.h, BottomLeft)));
    int right =
        std::min(inner.left() + inner.width(),
                 box.left() + box.width() - std::max(radius(r.h, TopRight), radius(r.h, BottomRight)));
    int top = std::max(inner.top(), box.top() + std::max(radius(r.v, TopLeft), radius(r.v, TopRight)));
    int bottom =
        std::min(inner.top() + inner.height(),
                 box.top() + box.height() - std::max(radius(r.v, BottomLeft), radius(r.v, BottomRight)));
    if (left > right) left = right = (left + right) / 2;
    if (top > bottom) top = bottom = (top + bottom) / 2;
    inner = QRect(left, top, right - left, bottom - top);
}

} // namespace pl::raster
