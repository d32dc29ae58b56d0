#include "model/painting.h"
#include "model/rastering.h"

#include "model/cssvalues.h"
#include "model/plpanel.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pl {

namespace {

constexpr int Top = 1, Bottom = 2, Left = 3, Right = 4;

PaintPart g_paintPart = PaintPart::All;
bool g_rasterPainting = false;

LayerRenderer& layerRenderer() {
    static LayerRenderer renderer;
    return renderer;
}

TplCustomPanel* elementParent(const TplCustomPanel& e) {
    return asElementOf(e.parent());
}

TplCustomPanel* rootOf(TplCustomPanel& e) {
    TplCustomPanel* r = &e;
    while (TplCustomPanel* p = elementParent(*r))
        r = p;
    return r;
}

int alphaOf(TCSSColor c) {
    return c == CSSColorUndefined ? 0 : qAlpha(ToColor32(c));
}
bool isOpaque(TCSSColor c) {
    return alphaOf(c) == 255;
}
// The colour with its transparency dropped: semi-transparent paint is laid
// down opaque on a bitmap of its own and blended as a whole.
QColor opaqueColor(TCSSColor c) {
    return QColor::fromRgb(ToColor32(c) | 0xFF000000u);
}
QColor qcolor(TCSSColor c) {
    return QColor::fromRgba(ToColor32(c));
}

// ---- border geometry

struct Box {
    double l, t, r, b;
};

// The border box and the four border widths, scaled down proportionally
// when two opposite borders would not fit into the box.
struct BorderGeometry {
    Box outer{};
    std::array<double, 5> w{};

    template <class F> Box offset(F f) const {
        return {outer.l + f(w[Left]), outer.t + f(w[Top]), outer.r - f(w[Right]), outer.b - f(w[Bottom])};
    }
    Box padding() const {
        return offset([](double x) { return x; });
    }
    double length(int edge) const { return edge <= Bottom ? outer.r - outer.l : outer.b - outer.t; }
};

// The part of an edge between the nested boxes a (outer) and b (inner); the
// corners are mitred along the lines joining the boxes' corners.
QPainterPath trapezoid(int edge, const Box& a, const Box& b) {
    QPolygonF poly;
    switch (edge) {
    case Top:
        poly << QPointF(a.l, a.t) << QPointF(a.r, a.t) << QPointF(b.r, b.t) << QPointF(b.l, b.t);
        break;
    case Bottom:
        poly << QPointF(a.l, a.b) << QPointF(a.r, a.b) << QPointF(b.r, b.b) << QPointF(b.l, b.b);
        break;
    case Left:
        poly << QPointF(a.l, a.t) << QPointF(b.l, b.t) << QPointF(b.l, b.b) << QPointF(a.l, a.b);
        break;
    default:
        poly << QPointF(a.r, a.t) << QPointF(b.r, b.t) << QPointF(b.r, b.b) << QPointF(a.r, a.b);
        break;
    }
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

// Starts of n pieces of length d spread over the length L so that the first
// begins and the last ends at the corners; gaps are at least `gap` where the
// edge is long enough for two pieces. One piece covers an edge too short for two.
std::vector<double> spreadPieces(double L, double d, double gap, double& pieceLength) {
    pieceLength = d;
    if (L <= 0) return {};
    if (L < 2 * d) {
        pieceLength = L;
        return {0.0};
    }
    const int n = std::max(2, int(std::floor((L + gap) / (d + gap))));
    const double spread = (L - n * d) / (n - 1);
    std::vector<double> starts;
    starts.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        starts.push_back(std::round(i * (d + spread)));
    starts.back() = L - d;
    return starts;
}

// The part of a convex polygon between lo and hi along x (or y).
QPolygonF clipToSlab(const QPolygonF& poly, bool alongX, double lo, double hi) {
    auto coord = [&](const QPointF& p) { return alongX ? p.x() : p.y(); };
    auto cut = [&](const QPolygonF& in, double limit, bool keepAbove) {
        QPolygonF out;
        auto inside = [&](const QPointF& p) { return keepAbove ? coord(p) >= limit : coord(p) <= limit; };
        for (int i = 0; i < in.size(); ++i) {
            const QPointF a = in[i], b = in[(i + 1) % in.size()];
            if (inside(a)) out << a;
            if (inside(a) != inside(b)) {
                const double t = (limit - coord(a)) / (coord(b) - coord(a));
                out << a + (b - a) * t;
            }
        }
        return out;
    };
    return cut(cut(poly, lo, true), hi, false);
}

// The edge's trapezoid cut into pieces at the given positions along the edge.
QPainterPath piecesOf(int edge, const BorderGeometry& g, const QPolygonF& whole,
                      const std::vector<double>& starts, double len) {
    QPainterPath path;
    const bool alongX = edge <= Bottom;
    const double origin = alongX ? g.outer.l : g.outer.t;
    for (double s : starts) {
        const QPolygonF piece = clipToSlab(whole, alongX, origin + s, origin + s + len);
        if (piece.size() >= 3) path.addPolygon(piece), path.closeSubpath();
    }
    return path;
}

// Round dots of the band's width on the band's centre line; the dots in the
// corners are cut along the mitre so that neighbouring edges complete them.
QPainterPath dotsAlong(int edge, const BorderGeometry& g, const QPainterPath& whole,
                       const std::vector<double>& starts, double len) {
    QPainterPath path, corners;
    const Box& o = g.outer;
    const Box p = g.padding();
    const double w = g.w[edge];
    for (double s : starts) {
        QPointF centre;
        switch (edge) {
        case Top:
            centre = QPointF(o.l + s + len / 2, o.t + w / 2);
            break;
        case Bottom:
            centre = QPointF(o.l + s + len / 2, o.b - w / 2);
            break;
        case Left:
            centre = QPointF(o.l + w / 2, o.t + s + len / 2);
            break;
        default:
            centre = QPointF(o.r - w / 2, o.t + s + len / 2);
            break;
        }
        const double from = (edge <= Bottom ? o.l : o.t) + s, to = from + len;
        const bool inCorner = edge <= Bottom ? (from < p.l || to > p.r) : (from < p.t || to > p.b);
        (inCorner ? corners : path).addEllipse(centre, len / 2, w / 2);
    }
    if (!corners.isEmpty()) path.addPath(corners.intersected(whole));
    return path;
}

struct Shape {
    QPainterPath path;
    TCSSColor color;
    bool antialias = false;
};

enum class NativeLook { None, Field, Button };

// Form fields and buttons without a border colour of their own get the
// desktop's 3D shades, as browsers draw them.
NativeLook nativeLook(const TplCustomPanel& e) {
    const TplCustomPanel* t = e.TypeTemplate();
    if (!t) return NativeLook::None;
    const QString n = t->name();
    auto is = [&](const char* s) { return n.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
    if (is("button") || is("filebutton")) return NativeLook::Button;
    if (is("edit") || is("memo") || is("listbox")) return NativeLook::Field;
    return NativeLook::None;
}

constexpr TCSSColor nativeShades[4] = {0xFFFFFF, 0xC8D0D4, 0x404040, 0x808080};

TCSSColor shade(TCSSColor c, int level, bool native) {
    if (native) return nativeShades[level];
    c = SystemColorToRGB(c);
    const int d = 60 * level;
    const unsigned r = unsigned(std::max(0, int(c & 0xFF) - d));
    const unsigned g = unsigned(std::max(0, int((c >> 8) & 0xFF) - d));
    const unsigned b = unsigned(std::max(0, int((c >> 16) & 0xFF) - d));
    return (c & 0xFF000000u) | (b << 16) | (g << 8) | r;
}

bool is3D(TCSSBorderStyle s) {
    return s == cbsGroove || s == cbsRidge || s == cbsInset || s == cbsOutset;
}

// The shapes of one edge in painting order (later ones cover earlier ones).
std::vector<Shape> edgeShapes(const BorderGeometry& g, int edge, TCSSBorderStyle style, TCSSColor c,
                              NativeLook look, bool ownColor) {
    const double w = g.w[edge];
    const Box padding = g.padding();
    const QPainterPath whole = trapezoid(edge, g.outer, padding);
    const QPolygonF wholePolygon = whole.toFillPolygon();
    const int iw = int(std::lround(w));
    switch (style) {
    case cbsDotted:
        if (iw != 2) {
            double len = 0;
            const std::vector<double> starts = spreadPieces(g.length(edge), w, w, len);
            // A one-pixel dot is a pixel; smoothing it would only grey it.
            if (iw <= 1) return {{piecesOf(edge, g, wholePolygon, starts, len), c, false}};
            return {{dotsAlong(edge, g, whole, starts, len), c, true}};
        }
        [[fallthrough]]; // two-pixel dots are drawn as dashes
    case cbsDashed: {
        const double dash = iw <= 1 ? 3 : 2 * w, gap = iw <= 1 ? 3 : w;
        double len = 0;
        const std::vector<double> starts = spreadPieces(g.length(edge), dash, gap, len);
        return {{piecesOf(edge, g, wholePolygon, starts, len), c, false}};
    }
    case cbsDouble: {
        auto band = [](double x) { return std::floor((x + 1) / 3); };
        // Too thin for two lines and a gap: one line.
        if (band(w) < 1 || iw - 2 * int(band(w)) <= 0) return {{whole, c, false}};
        const Box outerBandEnd = g.offset(band);
        const Box innerBandStart = g.offset([&](double x) { return x - band(x); });
        QPainterPath bands = trapezoid(edge, g.outer, outerBandEnd);
        bands.addPath(trapezoid(edge, innerBandStart, padding));
        return {{bands, c, false}};
    }
    case cbsGroove:
    case cbsRidge:
    case cbsInset:
    case cbsOutset: {
        const bool native = look != NativeLook::None && !ownColor;
        const bool near = edge == Top || edge == Left;
        TCSSColor outer = 0, inner = 0;
        switch (style) {
        case cbsGroove:
            outer = 0; // black; a semi-transparent colour lends it its alpha when blended
            inner = shade(c, 0, native);
            break;
        case cbsRidge:
            outer = shade(c, 1, native);
            inner = shade(c, 2, native);
            break;
        case cbsInset:
            outer = shade(c, near ? 3 : 0, native);
            inner = shade(c, near ? 2 : 1, native);
            break;
        default:
            outer = shade(c, near ? 1 : 2, native);
            inner = shade(c, near ? 0 : 3, native);
            break;
        }
        if (look == NativeLook::Button && near && (style == cbsInset || style == cbsOutset))
            std::swap(outer, inner);
        std::vector<Shape> shapes{{whole, outer, false}};
        if (iw >= 2) {
            // The half from the middle of the width inwards; on the far edges
            // of groove and ridge the halves change places, so the light and
            // dark lines run on around the corners.
            const Box middle = g.offset([](double x) { return x - std::floor(x / 2); });
            const bool swapHalves = !near && (style == cbsGroove || style == cbsRidge);
            shapes.push_back(
                {swapHalves ? trapezoid(edge, g.outer, middle) : trapezoid(edge, middle, padding), inner,
                 false});
        }
        return shapes;
    }
    default:
        return {{whole, c, false}};
    }
}

// Opaque paint goes straight onto the target; semi-transparent paint is laid
// down opaque on a bitmap of its own and blended with the colour's alpha, so
// that overlapping shapes of one edge do not darken each other.
void fillShapes(QPainter& p, const std::vector<Shape>& shapes, int alpha) {
    if (alpha <= 0 || shapes.empty()) return;
    if (alpha >= 255) {
        for (const Shape& s : shapes) {
            p.setRenderHint(QPainter::Antialiasing, s.antialias);
            p.fillPath(s.path, opaqueColor(s.color));
        }
        return;
    }
    QRectF bounds;
    for (const Shape& s : shapes)
        bounds |= s.path.boundingRect();
    const QRect r = bounds.toAlignedRect();
    if (r.isEmpty()) return;
    QImage tmp(r.size(), QImage::Format_ARGB32_Premultiplied);
    tmp.fill(Qt::transparent);
    {
        QPainter tp(&tmp);
        tp.translate(-r.topLeft());
        tp.setCompositionMode(QPainter::CompositionMode_Source);
        for (const Shape& s : shapes) {
            tp.setRenderHint(QPainter::Antialiasing, s.antialias);
            tp.fillPath(s.path, opaqueColor(s.color));
        }
    }
    p.save();
    p.setOpacity(alpha / 255.0);
    p.drawImage(r.topLeft(), tmp);
    p.restore();
}

// One-pixel dashes of 3 with gaps of about 3 along the element's whole
// rectangle, a dash in every corner.
void paintDesignOutline(QPainter& p, int width, int height) {
    if (width <= 0 || height <= 0) return;
    QPainterPath path;
    double len = 0;
    for (double x : spreadPieces(width, 3, 3, len)) {
        path.addRect(QRectF(x, 0, len, 1));
        path.addRect(QRectF(x, height - 1, len, 1));
    }
    for (double y : spreadPieces(height, 3, 3, len)) {
        path.addRect(QRectF(0, y, 1, len));
        path.addRect(QRectF(width - 1, y, 1, len));
    }
    path.setFillRule(Qt::WindingFill);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(path, Qt::black);
}

void paintHiddenPlaceholder(QPainter& p, const QRect& area) {
    // Fonts exist only with a GUI application; headless callers create one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    p.setClipRect(area);
    p.drawText(area, Qt::AlignCenter, QStringLiteral("[hidden]"));
    p.restore();
}

// What shows behind a top-level element: a page is composed over white, as
// a browser shows a page without a background; other elements over the
// window's colour.
QColor formColor(const TplCustomPanel& e, const TControlBase* window) {
    if (!window || e.className() == "TplPage") return Qt::white;
    return qcolor(TCSSColor(colorToRGB(window->color())));
}

void markDirty(TplCustomPanel& e, const QRect& r) {
    if (r.isEmpty()) return;
    TPaintCaches& root = rootOf(e)->ensurePaintCaches(false);
    root.dirty |= r;
}

void dropBehind(TplCustomPanel& e) {
    if (TPaintCaches* c = e.paintCaches()) c->behindValid = false;
}

// Everything inside an element shows it through its own windows.
void dropBehindOfDescendants(TplCustomPanel& e) {
    if (!e.anyChildPainted()) return;
    for (TControlBase* child : e.children()) {
        auto* c = asElementOf(child);
        // Never painted: nothing cached to drop (and nothing inside it either).
        if (!c || c->isDestroying() || !c->paintCaches()) continue;
        dropBehind(*c);
        markDirty(*c, VisualRect(*c));
        dropBehindOfDescendants(*c);
    }
}

// Walking up from e: the siblings stacked above e (or above its ancestors)
// that overlap `area` show it in their behind pictures.
void refreshAbove(TplCustomPanel& e, const QRect& area) {
    TplCustomPanel* a = &e;
    while (TplCustomPanel* parent = elementParent(*a)) {
        if (!parent->anyChildPainted()) {
            a = parent;
            continue;
        }
        const auto& kids = parent->children();
        for (std::size_t i = std::size_t(a->siblingIndex()) + 1; i < kids.size(); ++i) {
            auto* s = asElementOf(kids[i]);
            if (!s || s->isDestroying() || !s->paintCaches()) continue;
            const QRect r = VisualRect(*s);
            if (!r.intersects(area)) continue;
            dropBehind(*s);
            markDirty(*s, r);
            dropBehindOfDescendants(*s);
        }
        a = parent;
    }
}

// Paints what lies below e inside `rect`: the parent's composite and the
// siblings stacked below e with everything inside them.
void paintBelow(TplCustomPanel& e, QPainter& p, const QRect& rect) {
    TplCustomPanel* parent = elementParent(e);
    if (!parent) {
        p.fillRect(rect, formColor(e, e.parent()));
        return;
    }
    PaintWindow(*parent, p);
    const QRect parentRect = VisualRect(*parent);
    for (TControlBase* child : parent->children()) {
        if (child == &e) break;
        auto* s = asElementOf(child);
        if (!s || !ShownNow(*s) || !VisualRect(*s).intersects(rect)) continue;
        PaintWindowTree(*s, p, parentRect & rect);
    }
}

void ensureLayer(TplCustomPanel& e, TPaintCaches& c, const QSize& size) {
    if (c.layerValid && c.layer.size() == size) return;
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    if (layerRenderer()) {
        layerRenderer()(e, layer);
    } else if (PaintedAsLayer(e)) {
        // Effects, rounded corners and transformations: the same layer the
        // generated page shows as an image.
        const TRasterLayer r = RenderLayer(e, layer.width(), layer.height());
        if (!r.image.isNull()) layer = r.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        QPainter p(&layer);
        e.PaintContent(p);
    }
    ++c.contentPaints;
    c.layer = layer;
    c.layerValid = true;
}

} // namespace

QRect VisualRect(const TplCustomPanel& e) {
    // Wide: a deep chain of elements, each at the far end of the geometry
    // range, lies beyond any int. Past twice the range an element is off the
    // root (which is at most the range in size) either way, so it is held there.
    std::int64_t ox = 0, oy = 0;
    const TplCustomPanel* x = &e;
    while (const TplCustomPanel* p = elementParent(*x)) {
        ox += x->left();
        oy += x->top();
        x = p;
    }
    const auto held = [](std::int64_t v) {
        return int(std::clamp<std::int64_t>(v, -2 * std::int64_t(GeometryLimit), 2 * std::int64_t(GeometryLimit)));
    };
    return QRect(QPoint(held(ox), held(oy)), QSize(std::max(0, e.width()), std::max(0, e.height())));
}

bool Designing() {
    return !TplCustomPanel::liveMode();
}

bool ShownNow(const TplCustomPanel& e) {
    return e.visible() || (e.ShowsWhileDesigning() && Designing());
}

bool PaintedAsLayer(const TplCustomPanel& e) {
    return e.resolvedEffects() || e.hasRoundedCorners();
}

bool IsPlain(const TplCustomPanel& e) {
    if (!e.cssVisible() || PaintedAsLayer(e) || !isOpaque(e.resolvedBackgroundColor())) return false;
    const NativeLook look = nativeLook(e);
    for (int edge = 1; edge <= 4; ++edge) {
        if (e.resolvedMargin(edge) != 0) return false;
        if (e.effectiveBorderWidth(edge) <= 0) continue;
        const TCSSBorderStyle s = e.resolvedBorderStyle(edge);
        // Gaps between dots, dashes and double lines show what lies below.
        if (s == cbsDotted || s == cbsDashed || s == cbsDouble) return false;
        const bool nativeShades = is3D(s) && look != NativeLook::None && !e.hasBorderColor(edge);
        if (!nativeShades && !isOpaque(e.resolvedBorderColor(edge))) return false;
    }
    return true;
}

PaintPart PaintedPart() { return g_paintPart; }
bool RasterPainting() { return g_rasterPainting; }
RasterPaintScope::RasterPaintScope(PaintPart part) : savedPart(g_paintPart), savedRastering(g_rasterPainting) {
    g_paintPart = part;
    g_rasterPainting = true;
}
RasterPaintScope::~RasterPaintScope() {
    g_paintPart = savedPart;
    g_rasterPainting = savedRastering;
}

void setLayerRenderer(LayerRenderer renderer) {
    layerRenderer() = std::move(renderer);
}

// The background picture over the padding box: tiled by the style's repeat
// and position, stretched, or shown once as the element's own picture.
void paintBackgroundImage(const TplCustomPanel& e, QPainter& p, const Box& pad) {
    const TLocationImage* img = e.resolvedBackgroundImage();
    if (!img || !img->isSet()) return;
    const QImage& pic = img->picture();
    if (pic.isNull()) return;
    const QRect box(int(pad.l), int(pad.t), int(pad.r - pad.l), int(pad.b - pad.t));
    if (box.isEmpty()) return;
    const TImageType type = EffectiveImageType(&e);
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    if (type == bitSplit) {
        // The picture frames the box: its four quarters stay in the corners,
        // the rows and columns through its centre stretch between them.
        const int w = pic.width(), h = pic.height(), cw = w / 2, ch = h / 2;
        const int cx[4] = {0, cw, std::min(cw + 1, w), w}, bx[4] = {box.left(), box.left() + cw, box.right() + 1 - (w - cx[2]), box.right() + 1};
        const int cy[4] = {0, ch, std::min(ch + 1, h), h}, by[4] = {box.top(), box.top() + ch, box.bottom() + 1 - (h - cy[2]), box.bottom() + 1};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const QRect source(cx[col], cy[row], cx[col + 1] - cx[col], cy[row + 1] - cy[row]);
                const QRect target(QPoint(bx[col], by[row]), QPoint(bx[col + 1] - 1, by[row + 1] - 1));
                if (!source.isEmpty() && !target.isEmpty()) p.drawImage(target, pic, source);
            }
    } else if (type == bitStretch) {
        p.drawImage(box, pic);
    } else if (type == bitImage) {
        p.drawImage(box.topLeft(), pic);
    } else {
        QPoint at = box.topLeft();
        QPoint placed;
        if (ParseBackgroundPosition(e.resolvedBackgroundPosition(), box, pic.width(), pic.height(), placed)) at = placed;
        const TCSSBackgroundRepeat repeat = e.resolvedBackgroundRepeat();
        const bool rx = repeat == cbrInherit || repeat == cbrRepeat || repeat == cbrRepeatX;
        const bool ry = repeat == cbrInherit || repeat == cbrRepeat || repeat == cbrRepeatY;
        const int w = std::max(1, pic.width()), h = std::max(1, pic.height());
        // Tiles only where the picture shows (a box widened by huge negative
        // margins would take billions), counted wide: the position may be
        // near the int range.
        const QRect shown = box & p.worldTransform().inverted().mapRect(p.window());
        std::int64_t x0 = at.x(), y0 = at.y();
        if (rx) x0 -= ((x0 - shown.left()) / w + 1) * w;
        if (ry) y0 -= ((y0 - shown.top()) / h + 1) * h;
        for (std::int64_t y = y0; y < shown.bottom() + 1; y += h) {
            for (std::int64_t x = x0; x < shown.right() + 1; x += w) {
                p.drawImage(QPoint(int(x), int(y)), pic);
                if (!rx) break;
            }
            if (!ry) break;
        }
    }
    p.restore();
}

void PaintElementContent(TplCustomPanel& e, QPainter& p) {
    const int W = e.width(), H = e.height();
    BorderGeometry g;
    g.outer = {double(e.resolvedMargin(Left)), double(e.resolvedMargin(Top)),
               double(W - e.resolvedMargin(Right)), double(H - e.resolvedMargin(Bottom))};
    std::array<TCSSBorderStyle, 5> style{};
    std::array<int, 5> width{};
    for (int edge = 1; edge <= 4; ++edge) {
        width[std::size_t(edge)] = std::max(0, e.effectiveBorderWidth(edge));
        style[std::size_t(edge)] = e.resolvedBorderStyle(edge);
        g.w[std::size_t(edge)] = width[std::size_t(edge)];
    }
    const bool noBorders = width[Top] == 0 && width[Bottom] == 0 && width[Left] == 0 && width[Right] == 0;
    const double boxW = g.outer.r - g.outer.l, boxH = g.outer.b - g.outer.t;
    p.save();
    if (boxW > 0 && boxH > 0 && g_paintPart != PaintPart::ContentOnly) {
        const double sumH = g.w[Left] + g.w[Right], sumV = g.w[Top] + g.w[Bottom];
        if (sumH > boxW) g.w[Left] *= boxW / sumH, g.w[Right] *= boxW / sumH;
        if (sumV > boxH) g.w[Top] *= boxH / sumV, g.w[Bottom] *= boxH / sumV;

        const NativeLook look = nativeLook(e);
        // Dots and dashes first, so that solid neighbours own the corners.
        for (int pass = 0; pass < 2; ++pass) {
            for (int edge : {Left, Right, Bottom, Top}) {
                const TCSSBorderStyle s = style[std::size_t(edge)];
                if (width[std::size_t(edge)] == 0 || (pass == 0) != (s < cbsSolid)) continue;
                const bool own = e.hasBorderColor(edge);
                const TCSSColor c = e.resolvedBorderColor(edge);
                const bool native = is3D(s) && look != NativeLook::None && !own;
                fillShapes(p, edgeShapes(g, edge, s, c, look, own), native ? 255 : alphaOf(c));
            }
        }
        const TCSSColor bg = e.resolvedBackgroundColor();
        if (alphaOf(bg) > 0) {
            const Box pad = g.padding();
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillRect(QRectF(pad.l, pad.t, pad.r - pad.l, pad.b - pad.t), qcolor(bg));
        }
        paintBackgroundImage(e, p, g.padding());
    }
    if (e.isScrolling() && !g_rasterPainting) e.PaintScrollBars(p, spNone);
    // Drawn last so that a tinted background does not tint the decoration.
    if (noBorders && Designing() && !g_rasterPainting && !IsPlain(e) && !PaintedAsLayer(e))
        paintDesignOutline(p, W, H);
    p.restore();
}

void Render(TplCustomPanel& e, int extraHeight, bool wantLayer) {
    TPaintCaches& c = e.ensurePaintCaches();
    QRect rect = VisualRect(e);
    rect.setHeight(rect.height() + extraHeight);
    c.extraHeight = extraHeight;
    if (c.rect != rect) {
        c.behindValid = false;
        if (c.rect.size() != rect.size()) c.compositeValid = c.layerValid = false;
        c.rect = rect;
    }
    // A picture beyond a gigabyte is not drawn: only a hostile document asks
    // for one, and filling it would take the machine's memory.
    constexpr qint64 MaxPicturePixels = qint64(1) << 28;
    if (rect.isEmpty() || qint64(rect.width()) * rect.height() > MaxPicturePixels) {
        c.behind = c.composite = c.layer = QImage();
        c.behindValid = c.compositeValid = true;
        c.layerValid = false;
        return;
    }
    const int stackIndex = e.parent() ? e.siblingIndex() : 0;
    if (stackIndex != c.stackIndex) {
        c.behindValid = false;
        c.stackIndex = stackIndex;
    }
    const bool plain = IsPlain(e);
    if (!c.behindValid || (!plain && c.shared)) {
        if (plain) {
            c.compositeValid = false;
        } else {
            QImage behind(rect.size(), QImage::Format_ARGB32_Premultiplied);
            behind.fill(Qt::transparent);
            {
                QPainter p(&behind);
                p.translate(-rect.topLeft());
                paintBelow(e, p, rect);
            }
            c.behind = behind;
            c.shared = false;
            // A valid composite follows the new background; with a layer that
            // costs one blend instead of a repaint.
            if (c.compositeValid && c.layerValid && c.layer.size() == rect.size() && PaintedAsLayer(e)) {
                c.composite = c.behind;
                QPainter p(&c.composite);
                p.drawImage(0, 0, c.layer);
            } else {
                c.compositeValid = false;
            }
        }
        c.behindValid = true;
    }
    if (c.composite.size() != rect.size()) c.compositeValid = false;
    if (!c.compositeValid) {
        if (plain) {
            c.composite = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
            c.composite.fill(Qt::transparent);
        } else {
            c.composite = c.behind; // detaches on the first paint
        }
        if (!e.cssVisible()) {
            if (Designing() || e.isTemplate()) {
                QPainter p(&c.composite);
                paintHiddenPlaceholder(p, QRect(QPoint(0, 0), rect.size()));
                ++c.contentPaints;
            }
            if (wantLayer) {
                c.layer = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
                c.layer.fill(Qt::transparent);
                c.layerValid = true;
            }
        } else if (wantLayer || PaintedAsLayer(e)) {
            ensureLayer(e, c, rect.size());
            QPainter p(&c.composite);
            p.drawImage(0, 0, c.layer);
        } else if (!c.composite.isNull()) {
            // (A picture too large to allocate is null: with nothing to paint
            // on, the shapes are not built, in numbers that grow with its size.)
            QPainter p(&c.composite);
            ++c.contentPaints;
            e.PaintContent(p);
        }
        c.compositeValid = true;
        c.shared = plain;
        if (plain) c.behind = c.composite;
    } else if (wantLayer && e.cssVisible()) {
        ensureLayer(e, c, rect.size());
    }
}

void PaintWindow(TplCustomPanel& e, QPainter& p) {
    const TPaintCaches* existing = e.paintCaches();
    Render(e, existing ? existing->extraHeight : 0);
    const TPaintCaches& c = *e.paintCaches();
    if (c.composite.isNull()) return;
    const QPainter::CompositionMode mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(c.rect.topLeft(), c.composite);
    p.setCompositionMode(mode);
}

void PaintWindowTree(TplCustomPanel& e, QPainter& p, const QRect& clip) {
    if (!ShownNow(e)) return;
    const TPaintCaches* existing = e.paintCaches();
    Render(e, existing ? existing->extraHeight : 0);
    const TPaintCaches& c = *e.paintCaches();
    const QRect shown = clip & c.rect;
    if (shown.isEmpty()) return;
    if (!c.composite.isNull()) {
        const QPainter::CompositionMode mode = p.compositionMode();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(shown.topLeft(), c.composite, shown.translated(-c.rect.topLeft()));
        p.setCompositionMode(mode);
    }
    // Child windows are clipped to their parent's window; an element that
    // scrolls shows them only in its viewport, beside its bars.
    QRect inner = clip & VisualRect(e);
    if (e.isScrolling()) {
        const TScrollState& s = e.scrollState();
        const QRect content = e.ContentRect();
        const QRect viewport(content.topLeft() + QPoint(s.h, s.v), QSize(s.viewW, s.viewH));
        inner &= viewport.translated(VisualRect(e).topLeft());
    }
    if (!e.ShowsChildren()) return;
    for (TControlBase* child : e.children())
        if (auto* ce = asElementOf(child)) PaintWindowTree(*ce, p, inner);
}

QImage RenderTree(TplCustomPanel& root) {
    const QRect r = VisualRect(root);
    QImage out(r.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (r.isEmpty()) return out;
    QPainter p(&out);
    p.translate(-r.topLeft());
    PaintWindowTree(root, p, r);
    return out;
}

void InvalidateElement(TplCustomPanel& e, QRect changed) {
    if (e.isDestroying()) return;
    const QRect now = VisualRect(e);
    TPaintCaches* c = e.paintCaches();
    if (changed.isNull()) {
        changed = now;
        // The old place shows something else now too.
        if (c && !c->rect.isNull()) changed |= c->rect;
    }
    if (c) {
        c->behindValid = false;
        c->layerValid = false;
        if (c->composite.size() != now.size()) c->compositeValid = false;
    }
    markDirty(e, changed);
    if (e.isLoading()) return;
    dropBehindOfDescendants(e);
    refreshAbove(e, changed);
}

void InvalidatePartially(TplCustomPanel& e, bool keepComposite, bool descendants) {
    if (e.isDestroying()) return;
    const QRect now = VisualRect(e);
    if (TPaintCaches* c = e.paintCaches(); c && !keepComposite) c->compositeValid = c->layerValid = false;
    markDirty(e, now);
    if (e.isLoading()) return;
    refreshAbove(e, now);
    if (descendants) dropBehindOfDescendants(e);
}

void InvalidateArea(TplCustomPanel& container, const QRect& area) {
    if (container.isDestroying() || area.isEmpty()) return;
    markDirty(container, area);
    for (TControlBase* child : container.children()) {
        auto* ce = asElementOf(child);
        if (!ce || ce->isDestroying() || !VisualRect(*ce).intersects(area)) continue;
        dropBehind(*ce);
        dropBehindOfDescendants(*ce);
    }
    refreshAbove(container, area);
}

void DropCachedLooks(const std::vector<TControlBase*>& elements) {
    for (TControlBase* c : elements)
        if (TplCustomPanel* e = asElementOf(c))
            if (TPaintCaches* caches = e->paintCaches())
                caches->behindValid = caches->compositeValid = caches->layerValid = false;
}

QRect TakeDirtyRect(TplCustomPanel& root) {
    TPaintCaches& c = rootOf(root)->ensurePaintCaches(false);
    const QRect r = c.dirty;
    c.dirty = QRect();
    return r;
}

bool BaseHitTest(TplCustomPanel& e, QPoint point) {
    if (!e.ClientRect().contains(point)) return false;
    if (e.isTemplate()) return true;
    // In the designer an element is picked wherever its box is, even where
    // its look is transparent.
    const bool designing = Designing() && elementParent(e);
    if (!designing && PaintedAsLayer(e)) {
        if (IsPlain(e)) return true;
        const TPaintCaches* existing = e.paintCaches();
        Render(e, existing ? existing->extraHeight : 0, true);
        const QImage& layer = e.paintCaches()->layer;
        return layer.valid(point) && qAlpha(layer.pixel(point)) != 0;
    }
    if (e.resolvedEffects()) return true;
    const int l = e.resolvedMargin(Left), t = e.resolvedMargin(Top);
    const QRect box(l, t, e.width() - l - e.resolvedMargin(Right), e.height() - t - e.resolvedMargin(Bottom));
    return box.contains(point);
}

namespace {
TplCustomPanel* hitIn(TplCustomPanel& e, QPoint local) {
    if (!ShownNow(e) || !e.ClientRect().contains(local)) return nullptr;
    const auto& kids = e.children();
    for (auto it = kids.rbegin(); it != kids.rend() && e.ShowsChildren(); ++it)
        if (auto* c = asElementOf(*it))
            if (TplCustomPanel* hit = hitIn(*c, local - QPoint(c->left(), c->top()))) return hit;
    return e.HitTest(local) ? &e : nullptr;
}
} // namespace

TplCustomPanel* ElementAt(TplCustomPanel& root, QPoint point) {
    return hitIn(root, point - VisualRect(root).topLeft());
}

} // namespace pl
