// Elements that scroll their own children: ranges, bars, positions and the
// mouse on the bars.
#include "model/messages.h"
#include "model/plpanel.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace pl {

namespace {
// A pressed arrow or track part acts once at once, again after firstRepeatMs (200 ms), then every
// repeatMs (30 ms) for as long as the button is held over it.
constexpr int firstRepeatMs = 200, repeatMs = 30;
// An extent far beyond any real content, given to an anchored child whose far edge lies past the
// panel's own far side while the extent is measured in flow.
constexpr int unbounded = 1 << 29;
} // namespace

// Lays out one bar along its length: two arrow squares of ScrollBarThickness at the ends, a track
// between them, and a thumb sized by viewport/content. For example, a track of 80, viewport 50 and
// content 200 give a thumb of 20, and position 75 gives offset 75*(80-20)/(200-50) = 30.
TBarGeometry BarGeometry(int length, int content, int viewport, int position) {
    TBarGeometry g;
    // Too short for both arrows: trackLength and the thumb keep their defaults, and only
    // trackStart is set.
    if (length < 2 * ScrollBarThickness) {
        g.trackStart = length / 2; // the track collapses to the middle
        return g;
    }
    g.trackStart = ScrollBarThickness;
    g.trackLength = length - 2 * ScrollBarThickness;
    if (content <= 0) return g;
    // A viewport far larger than its content would ask for a thumb beyond any int.
    int thumb = int(std::min(double(viewport) / double(content) * g.trackLength, double(g.trackLength)));
    // The thumb is never drawn shorter than 11 pixels.
    if (thumb <= 10) thumb = 11;
    // A track under 12 pixels cannot hold that minimum thumb, so none is drawn.
    if (g.trackLength < 12) thumb = 0;
    g.thumbLength = std::min(thumb, g.trackLength);
    // While the content fits, the offset stays 0; this also avoids dividing by zero.
    if (content > viewport)
        g.thumbOffset = int(std::lround(double(position) * (g.trackLength - g.thumbLength) / (content - viewport)));
    return g;
}

// Takes the farthest right and bottom edges of the visible children. In flow, children aligned to
// the bottom or right are skipped. A left-aligned child adds only its width, a top-aligned one
// only its height.
void TplCustomPanel::ContentExtent(bool inFlow, QSize& extent) const {
    // Extent of the content measured from the unscrolled content origin.
    const QRect cr = ContentRect();
    const int ox = cr.left(), oy = cr.top();
    int w = 0, h = 0;
    for (const TControlBase* c : children()) {
        if (!c->visible()) continue;
        const TAlign a = c->align();
        if (inFlow && (a == alBottom || a == alRight)) continue;
        int right = c->left() + c->width() - ox;
        int bottom = c->top() + c->height() - oy;
        if (inFlow) {
            if (auto* e = asElementOf(c)) {
                // A right or bottom anchor equal to INT_MAX is not counted. Otherwise the anchor
                // distance is unscrolled by the current position before it is tested.
                if ((e->anchors() & anchorBit(akRight)) && e->right() != 2147483647 && e->right() - m_scroll.h < 0)
                    right = unbounded;
                if ((e->anchors() & anchorBit(akBottom)) && e->bottom() != 2147483647 &&
                    e->bottom() - m_scroll.v < 0)
                    bottom = unbounded;
            }
            if (a == alLeft) bottom = 0;
            if (a == alTop) right = 0;
        }
        w = std::max(w, right);
        h = std::max(h, bottom);
    }
    extent = QSize(w, h);
}

// Without scrolling, the whole state is reset, positions included. Otherwise it decides which bars
// show, then the view size, then clamps the positions.
void TplCustomPanel::RefreshScrollRanges() {
    if (!m_scrolling) {
        m_scroll = TScrollState{};
        return;
    }
    const int policy = ScrollBarPolicy();
    QSize content;
    ContentExtent(false, content);
    // The box inside the insets, where index 3 and 4 are left and right and 1 and 2 are top and
    // bottom.
    const int boxW = std::max(0, width() - inset(3) - inset(4));
    const int boxH = std::max(0, height() - inset(1) - inset(2));
    bool h = policy & sbAlwaysHorizontal, v = policy & sbAlwaysVertical;
    // A bar forced by the policy takes its thickness from the other direction's room from the
    // start.
    int cw = content.width() + (v ? ScrollBarThickness : 0);
    int ch = content.height() + (h ? ScrollBarThickness : 0);
    // One bar can make the other necessary: horizontal, vertical, horizontal again.
    auto checkH = [&] {
        if (!h && !(policy & sbNeverHorizontal) && cw > boxW) {
            h = true;
            ch += ScrollBarThickness;
        }
    };
    // The second checkH catches the case where only the vertical bar, by narrowing the view, makes
    // the width overflow. A horizontal bar added there cannot call for a vertical one, since the
    // vertical one is then already shown.
    checkH();
    if (!v && !(policy & sbNeverVertical) && ch > boxH) {
        v = true;
        cw += ScrollBarThickness;
    }
    checkH();
    m_scroll.hBar = h;
    m_scroll.vBar = v;
    m_scroll.contentW = content.width();
    m_scroll.contentH = content.height();
    m_scroll.viewW = std::max(0, boxW - (v ? ScrollBarThickness : 0));
    m_scroll.viewH = std::max(0, boxH - (h ? ScrollBarThickness : 0));
    // Positions stay inside the new ranges.
    const int maxH = std::max(0, m_scroll.contentW - m_scroll.viewW);
    const int maxV = std::max(0, m_scroll.contentH - m_scroll.viewH);
    // ScrollTo is called only when a position now lies past the end, so an unchanged range moves
    // nothing.
    if (m_scroll.h > maxH || m_scroll.v > maxV) ScrollTo(std::min(m_scroll.h, maxH), std::min(m_scroll.v, maxV));
}

// Clamps the position, then shifts every child by the difference. For example, h going from 0 to
// 30 gives dx = -30, so each child moves 30 pixels left. It must not be re-entered from a child's
// setBounds, which the assertion checks.
void TplCustomPanel::ScrollTo(int h, int v) {
    Q_ASSERT_X(!m_scrollingNow, "plPanel", "nested scroll");
    // The upper limit applies only while the content is larger than the view; the lower limit of 0
    // always applies.
    if (m_scroll.contentW > m_scroll.viewW) h = std::min(h, m_scroll.contentW - m_scroll.viewW);
    if (m_scroll.contentH > m_scroll.viewH) v = std::min(v, m_scroll.contentH - m_scroll.viewH);
    h = std::max(0, h);
    v = std::max(0, v);
    if (h == m_scroll.h && v == m_scroll.v) return;
    m_scrollingNow = true;
    const int dx = m_scroll.h - h, dy = m_scroll.v - v;
    m_scroll.h = h;
    m_scroll.v = v;
    InvalidateScrollBars();
    Repaint(HasScrollingBackground());
    for (TControlBase* c : children()) {
        auto* e = asElementOf(c);
        // Right and bottom anchor distances are saved before setBounds can change them. Afterwards
        // they are restored shifted by the move, and INT_MAX values are left alone.
        const int r = e ? e->m_right : 0, b = e ? e->m_bottom : 0;
        // m_settingBounds is raised only around this setBounds, so the element can tell a scroll
        // shift from a real move.
        if (e) e->m_settingBounds = true;
        c->setBounds(c->left() + dx, c->top() + dy, c->width(), c->height());
        if (e) {
            e->m_settingBounds = false;
            if (r != 2147483647) e->m_right = r - dx;
            if (b != 2147483647) e->m_bottom = b - dy;
        }
    }
    m_scrollingNow = false;
}

// Scrolls the least needed to show the rectangle, and prefers its left and top edges when it is
// larger than the view. For example, viewW 100, h 0 and a rectangle from 150 to 180 give h =
// min(150, 180-100) = 80.
void TplCustomPanel::ScrollIntoView(const QRect& rect, bool alwaysToTop) {
    const QRect cr = ContentRect();
    // Positions of the rectangle in unscrolled content coordinates.
    const int left = rect.left() - cr.left(), right = rect.left() + rect.width() - cr.left();
    const int top = rect.top() - cr.top(), bottom = rect.top() + rect.height() - cr.top();
    int h = m_scroll.h, v = m_scroll.v;
    if (left < h)
        h = left;
    else if (right > h + m_scroll.viewW)
        h = std::min(left, right - m_scroll.viewW);
    if (alwaysToTop || top < v)
        v = top;
    else if (bottom > v + m_scroll.viewH)
        v = std::min(top, bottom - m_scroll.viewH);
    ScrollTo(h, v);
}

// A positive delta scrolls up. The result tells whether the position changed, so at either end the
// caller sees false.
bool TplCustomPanel::Wheel(int delta) {
    if (!m_scrolling || !m_scroll.vBar) return false;
    const int before = m_scroll.v;
    ScrollTo(m_scroll.h, m_scroll.v - delta);
    return m_scroll.v != before;
}

// The bar sits inside the margin and border but over the padding. In right-to-left direction it is
// on the left, and it stops short of a horizontal bar.
QRect TplCustomPanel::verticalBarRect() const {
    if (!m_scrolling || !m_scroll.vBar || (ScrollBarPolicy() & sbBarsHidden)) return QRect();
    const int l = resolvedMargin(3) + effectiveBorderWidth(3), r = resolvedMargin(4) + effectiveBorderWidth(4);
    const int t = resolvedMargin(1) + effectiveBorderWidth(1), b = resolvedMargin(2) + effectiveBorderWidth(2);
    const int x = resolvedDirection() == cdiRtl ? l : width() - r - ScrollBarThickness;
    const int bottom = height() - b - (m_scroll.hBar ? ScrollBarThickness : 0);
    return QRect(x, t, ScrollBarThickness, std::max(0, bottom - t));
}

QRect TplCustomPanel::horizontalBarRect() const {
    if (!m_scrolling || !m_scroll.hBar || (ScrollBarPolicy() & sbBarsHidden)) return QRect();
    const int l = resolvedMargin(3) + effectiveBorderWidth(3), r = resolvedMargin(4) + effectiveBorderWidth(4);
    const int b = resolvedMargin(2) + effectiveBorderWidth(2);
    int x = l, w = width() - l - r;
    if (m_scroll.vBar) {
        w -= ScrollBarThickness;
        // In right-to-left direction the vertical bar takes the left corner, so the horizontal bar
        // starts after it.
        if (resolvedDirection() == cdiRtl) x += ScrollBarThickness;
    }
    return QRect(x, height() - b - ScrollBarThickness, std::max(0, w), ScrollBarThickness);
}

TScrollPart TplCustomPanel::ScrollPartAt(QPoint p) const {
    const QRect vr = verticalBarRect();
    if (vr.contains(p)) {
        // With this policy the whole vertical bar answers as one button.
        if (ScrollBarPolicy() & sbVerticalButton) return spVertButton;
        const int pos = p.y() - vr.top();
        const TBarGeometry g = BarGeometry(vr.height(), m_scroll.contentH, m_scroll.viewH, m_scroll.v);
        // The up arrow exists only with a track; on a collapsed bar the lower end is the down
        // arrow, and the rest splits around the middle.
        if (pos < ScrollBarThickness && g.trackLength > 0) return spUpArrow;
        if (pos >= vr.height() - ScrollBarThickness) return spDownArrow;
        const int thumb = g.trackStart + g.thumbOffset;
        if (pos < thumb) return spTrackAbove;
        if (pos < thumb + g.thumbLength) return spVertThumb;
        return spTrackBelow;
    }
    const QRect hr = horizontalBarRect();
    if (hr.contains(p)) {
        const int pos = p.x() - hr.left();
        const TBarGeometry g = BarGeometry(hr.width(), m_scroll.contentW, m_scroll.viewW, m_scroll.h);
        if (pos < ScrollBarThickness && g.trackLength > 0) return spLeftArrow;
        if (pos >= hr.width() - ScrollBarThickness) return spRightArrow;
        const int thumb = g.trackStart + g.thumbOffset;
        if (pos < thumb) return spTrackLeft;
        if (pos < thumb + g.thumbLength) return spHorzThumb;
        return spTrackRight;
    }
    return spNone;
}

void TplCustomPanel::TrackScroll(TTrackPhase phase, QPoint point, qint64 nowMs) {
    // Where a drag of the thumb by `moved` pixels takes the position: huge
    // content on a short track multiplies the movement past any int.
    auto dragged = [&](int moved, int range, const TBarGeometry& g) {
        // The drag is always measured from the press point and the starting position, so rounding
        // does not build up over many moves. Callers ensure trackLength > thumbLength. For
        // example, with track 80, thumb 20 and range 150, moving 10 pixels adds 10*150/60 = 25.
        const double to = m_trackStartPos + std::round(double(moved) * range / (g.trackLength - g.thumbLength));
        return int(std::clamp(to, 0.0, double(std::max(0, range))));
    };
    auto act = [&](TScrollPart part) {
        // An arrow step is a tenth of the view, and a track click a whole view. On a view under 10
        // pixels, the arrows do not move.
        const int lineV = m_scroll.viewH / 10, lineH = m_scroll.viewW / 10;
        switch (part) {
        case spUpArrow: ScrollTo(m_scroll.h, m_scroll.v - lineV); break;
        case spDownArrow: ScrollTo(m_scroll.h, m_scroll.v + lineV); break;
        case spTrackAbove: ScrollTo(m_scroll.h, m_scroll.v - m_scroll.viewH); break;
        case spTrackBelow: ScrollTo(m_scroll.h, m_scroll.v + m_scroll.viewH); break;
        case spLeftArrow: ScrollTo(m_scroll.h - lineH, m_scroll.v); break;
        case spRightArrow: ScrollTo(m_scroll.h + lineH, m_scroll.v); break;
        case spTrackLeft: ScrollTo(m_scroll.h - m_scroll.viewW, m_scroll.v); break;
        case spTrackRight: ScrollTo(m_scroll.h + m_scroll.viewW, m_scroll.v); break;
        default: break;
        }
    };
    switch (phase) {
    case tpBegin:
        m_trackPart = ScrollPartAt(point);
        if (m_trackPart == spNone) return;
        m_trackStart = point;
        // Only the thumb drags read m_trackStartPos; the horizontal thumb needs h, and every other
        // part stores v.
        m_trackStartPos = m_trackPart == spHorzThumb ? m_scroll.h : m_scroll.v;
        act(m_trackPart);
        // The part has already acted once; the first repeat comes only after the longer delay.
        m_nextRepeat = nowMs + firstRepeatMs;
        return;
    case tpMove:
        if (m_trackPart == spVertThumb) {
            const TBarGeometry g =
                BarGeometry(verticalBarRect().height(), m_scroll.contentH, m_scroll.viewH, m_scroll.v);
            // No drag when the thumb fills the track, which also keeps the divisor in dragged
            // above zero.
            if (g.trackLength > g.thumbLength)
                ScrollTo(m_scroll.h, dragged(point.y() - m_trackStart.y(), m_scroll.contentH - m_scroll.viewH, g));
        } else if (m_trackPart == spHorzThumb) {
            const TBarGeometry g =
                BarGeometry(horizontalBarRect().width(), m_scroll.contentW, m_scroll.viewW, m_scroll.h);
            if (g.trackLength > g.thumbLength)
                ScrollTo(dragged(point.x() - m_trackStart.x(), m_scroll.contentW - m_scroll.viewW, g), m_scroll.v);
        }
        return;
    case tpRepeat:
        // Repeats only while the mouse stays over the pressed part; the track
        // stops once the thumb has come under the mouse.
        if (m_trackPart == spNone || m_trackPart == spVertThumb || m_trackPart == spHorzThumb) return;
        if (nowMs < m_nextRepeat) return;
        if (ScrollPartAt(point) == m_trackPart) act(m_trackPart);
        // The next repeat is scheduled even when the mouse has left the part, so moving back over
        // it resumes at the short interval.
        m_nextRepeat = nowMs + repeatMs;
        return;
    case tpEnd:
        m_trackPart = spNone;
        return;
    }
}

namespace {

// A flat button with an arrow pointing in `dir` (0 up, 1 down, 2 left, 3 right).
void arrowButton(QPainter& p, const QRect& r, int dir, bool pressed) {
    // The outline is drawn one pixel in on the right and bottom, because an outline drawn with a
    // 1-pixel pen is one pixel larger than the rectangle.
    p.fillRect(r, pressed ? QColor(0xA0, 0xA0, 0xA0) : QColor(0xF0, 0xF0, 0xF0));
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QPoint c = r.center();
    QPolygon tri;
    switch (dir) {
    case 0: tri << QPoint(c.x() - 3, c.y() + 2) << QPoint(c.x() + 3, c.y() + 2) << QPoint(c.x(), c.y() - 2); break;
    case 1: tri << QPoint(c.x() - 3, c.y() - 2) << QPoint(c.x() + 3, c.y() - 2) << QPoint(c.x(), c.y() + 2); break;
    case 2: tri << QPoint(c.x() + 2, c.y() - 3) << QPoint(c.x() + 2, c.y() + 3) << QPoint(c.x() - 2, c.y()); break;
    default: tri << QPoint(c.x() - 2, c.y() - 3) << QPoint(c.x() - 2, c.y() + 3) << QPoint(c.x() + 2, c.y()); break;
    }
    // The triangle is filled with no outline. The brush is cleared afterwards so that later
    // drawing on this painter is not filled.
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.setPen(Qt::NoPen);
    p.drawPolygon(tri);
    p.setBrush(Qt::NoBrush);
}

} // namespace

void TplCustomPanel::PaintScrollBars(QPainter& p, TScrollPart pressed) {
    // The painter state is saved and restored, and antialiasing is off so the 1-pixel edges stay
    // sharp.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect vr = verticalBarRect();
    if (!vr.isEmpty()) {
        p.fillRect(vr, QColor(0xE8, 0xE8, 0xE8));
        const TBarGeometry g = BarGeometry(vr.height(), m_scroll.contentH, m_scroll.viewH, m_scroll.v);
        if (g.trackLength > 0 || vr.height() >= 2 * ScrollBarThickness) {
            arrowButton(p, QRect(vr.left(), vr.top(), ScrollBarThickness, ScrollBarThickness), 0, pressed == spUpArrow);
            // QRect::bottom() is one pixel above top+height, hence the +1 to reach the bar's end.
            arrowButton(p, QRect(vr.left(), vr.bottom() + 1 - ScrollBarThickness, ScrollBarThickness, ScrollBarThickness), 1,
                        pressed == spDownArrow);
        }
        // The thumb is inset by one pixel on each side across the bar.
        if (g.thumbLength > 0)
            p.fillRect(QRect(vr.left() + 1, vr.top() + g.trackStart + g.thumbOffset, ScrollBarThickness - 2, g.thumbLength),
                       pressed == spVertThumb ? QColor(0x80, 0x80, 0x80) : QColor(0xC0, 0xC0, 0xC0));
    }
    const QRect hr = horizontalBarRect();
    if (!hr.isEmpty()) {
        p.fillRect(hr, QColor(0xE8, 0xE8, 0xE8));
        const TBarGeometry g = BarGeometry(hr.width(), m_scroll.contentW, m_scroll.viewW, m_scroll.h);
        if (g.trackLength > 0 || hr.width() >= 2 * ScrollBarThickness) {
            arrowButton(p, QRect(hr.left(), hr.top(), ScrollBarThickness, ScrollBarThickness), 2, pressed == spLeftArrow);
            arrowButton(p, QRect(hr.right() + 1 - ScrollBarThickness, hr.top(), ScrollBarThickness, ScrollBarThickness), 3,
                        pressed == spRightArrow);
        }
        if (g.thumbLength > 0)
            p.fillRect(QRect(hr.left() + g.trackStart + g.thumbOffset, hr.top() + 1, g.thumbLength, ScrollBarThickness - 2),
                       pressed == spHorzThumb ? QColor(0x80, 0x80, 0x80) : QColor(0xC0, 0xC0, 0xC0));
    }
    // The corner between two bars.
    if (!vr.isEmpty() && !hr.isEmpty())
        p.fillRect(QRect(vr.left(), hr.top(), ScrollBarThickness, ScrollBarThickness), QColor(0xE8, 0xE8, 0xE8));
    p.restore();
}

} // namespace pl
