// Box model and layout: margin boxes, auto-size, anchors and the alignment of
// children with collapsing margins.
#include "model/messages.h"
#include "model/plpanel.h"
#include "model/resolve.h"

#include <algorithm>
#include <cmath>

namespace pl {

namespace {
// Shared by every panel and set only through setTransformationGrowthSuppressed. While it is true,
// grow leaves sizes as they are, so transformations stop enlarging auto-sized boxes.
bool g_growthSuppressed = false;

// How much two adjoining margins overlap when they collapse as browsers
// collapse them: the largest positive margin plus the most negative one.
int overlap(int a, int b) {
    // Example: a=16, b=10 collapse to 16, so the overlap is 26-16=10. For a=10, b=-4 they collapse
    // to 6, so the overlap is 0. For a=-3, b=-5 they collapse to -5, so the overlap is -8-(-5)=-3.
    const int collapsed = std::max({a, b, 0}) + std::min({a, b, 0});
    return a + b - collapsed;
}

// Controls that are not elements have no margin and count as 0. Margins are held to the geometry
// range so that the sums built from them stay small.
int marginOf(const TControlBase* c, int edge) {
    auto* e = asElementOf(c);
    return e ? ClampGeometry(e->resolvedMargin(edge)) : 0;
}

// A transformed size in whole pixels, within the geometry range.
int pixels(double v) {
    // The value is clamped before llround, so a huge double such as 1e20 cannot overflow the
    // rounding and becomes GeometryLimit instead.
    return ClampGeometry(std::llround(std::clamp(v, -double(GeometryLimit), double(GeometryLimit))));
}

// Replaces w and h with the bounding box of the size under the accumulated transformation. Only
// elements with resolved effects are grown. For example, a matrix that rotates by 90 degrees turns
// 100x50 into 50x100.
void grow(const TplCustomPanel* e, int& w, int& h) {
    if (g_growthSuppressed || !e->resolvedEffects()) return;
    const AccumulatedTransformation t = AccumulateTransformation(e);
    const QRectF r = t.matrix.mapRect(QRectF(0, 0, w, h));
    w = pixels(r.width());
    h = pixels(r.height());
}

// Stretch anchors as an alignment implies them.
TAnchors alignAnchors(const TControlBase* c) {
    // An aligned control stretches along each edge it is docked to. alNone and any other alignment
    // keep the anchors set on the control.
    const TAnchors L = anchorBit(akLeft), T = anchorBit(akTop), R = anchorBit(akRight), B = anchorBit(akBottom);
    switch (c->align()) {
    case alTop: return L | T | R;
    case alBottom: return L | B | R;
    case alLeft: return L | T | B;
    case alRight: return R | T | B;
    case alClient: return L | T | R | B;
    default: return c->anchors();
    }
}
} // namespace

TImageType EffectiveImageType(const TplCustomPanel* e) {
    // A scrolling element always tiles. Otherwise the use() chain is walked to the first element
    // that sets a type, and the limit of 1000 hops ends the walk if the chain leads back on
    // itself.
    if (e->isScrolling()) return bitTile;
    int hops = 0;
    for (const TplCustomPanel* u = e; u && hops < 1000; u = u->use(), ++hops)
        if (u->imageType() != bitInherit) return u->imageType();
    return bitInherit;
}

TImageFormat ChosenImageFormat(const TplCustomPanel* e) {
    // Uses the same use() walk as EffectiveImageType. The result may still be ifInherit when
    // nothing in the chain chooses a format.
    int hops = 0;
    for (const TplCustomPanel* u = e; u && hops < 1000; u = u->use(), ++hops)
        if (u->imageFormat() != ifInherit) return u->imageFormat();
    return ifInherit;
}

TImageFormat EffectiveImageFormat(const TplCustomPanel* e) {
    const TImageFormat f = ChosenImageFormat(e);
    // When no element in the chain chooses a format, ifSimple is used.
    return f == ifInherit ? ifSimple : f;
}

void TplCustomPanel::setTransformationGrowthSuppressed(bool on) { g_growthSuppressed = on; }

namespace {
// Shared by every panel. While it is set, ReapplyAnchors keeps the current size instead of the
// natural size, and AdjustSize and AlignControls return at once.
bool g_alignDeferred = false;
}
void TplCustomPanel::setAlignmentDeferred(bool on) { g_alignDeferred = on; }
bool TplCustomPanel::alignmentDeferred() { return g_alignDeferred; }

// Styles may say any length: the sums below are taken wide and held to the geometry range.
int TplCustomPanel::inset(int edge) const {
    // Edges are numbered 1 top, 2 bottom, 3 left, 4 right, as ContentRect shows. Without a
    // held-values record the margin, border and padding are summed directly on each call.
    HeldValues* h = edge >= 1 && edge <= 4 ? heldValues() : nullptr;
    if (!h) return ClampGeometry(std::int64_t(resolvedMargin(edge)) + effectiveBorderWidth(edge) + resolvedPadding(edge));
    // Bit k of known says that inset[k-1] already holds edge k, and this mask tests all four bits
    // at once.
    constexpr std::uint8_t edges = 0x1E; // the bits of edges 1 to 4
    if ((h->known & edges) == edges) return h->inset[edge - 1];
    // Layout asks for every edge: one walk of the cascade answers all four,
    // held for the others.
    const std::uint64_t round = heldRound();
    // The round, state and evaluation are captured before resolving so that the code can tell
    // afterwards whether resolving changed them.
    const TState state = h->state;
    const std::uint8_t evaluated = h->evaluated;
    const BoxEdges box = ResolveBoxEdges(*this);
    int all[4];
    for (int k = 1; k <= 4; ++k)
        all[k - 1] = ClampGeometry(std::int64_t(box.margin[k]) + box.border[k] + box.padding[k]);
    // Something that changed while resolving leaves the values unsure (see HoldValue).
    if (round == heldRound() && (h = heldValues()) && h->state == state && h->evaluated == evaluated) {
        std::copy(std::begin(all), std::end(all), h->inset);
        h->known |= edges;
    }
    return all[edge - 1];
}
// Unlike inset, this counts only the margin. Border and padding lie inside the border box.
int TplCustomPanel::borderBoxInset(int edge) const { return ClampGeometry(resolvedMargin(edge)); }

QRect TplCustomPanel::ContentRect() const {
    int l = inset(3), t = inset(1), r = inset(4), b = inset(2);
    // With bars in the frame, the vertical bar takes its strip from the left in right-to-left
    // direction and from the right otherwise. The origin moves back by the scroll offsets, and the
    // width and height never go below 0.
    if (m_scrolling && (ScrollBarPolicy() & sbBarsInFrame)) {
        // The bars take their strips from the content; the content scrolls.
        if (m_scroll.vBar) (resolvedDirection() == cdiRtl ? l : r) += ScrollBarThickness;
        if (m_scroll.hBar) b += ScrollBarThickness;
        return QRect(l - m_scroll.h, t - m_scroll.v, std::max(0, width() - l - r), std::max(0, height() - t - b));
    }
    return QRect(l, t, std::max(0, width() - l - r), std::max(0, height() - t - b));
}

bool TplCustomPanel::intrinsicSize(QSize& size) const {
    // An element counts as an image when it or its template host has the effective type bitImage.
    // Without a background image it takes 24x24.
    const TplCustomPanel* host = const_cast<TplCustomPanel*>(this)->TemplateHost();
    if (EffectiveImageType(this) != bitImage && (!host || EffectiveImageType(host) != bitImage)) return false;
    const TLocationImage* img = resolvedBackgroundImage();
    if (img) const_cast<TLocationImage*>(img)->EnsureAnalysed(); // the picture's size is the element's
    size = img ? QSize(img->width(), img->height()) : QSize(24, 24);
    return true;
}

void TplCustomPanel::AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) {
    QSize intrinsic;
    if (intrinsicSize(intrinsic)) {
        // An image element is sized by its picture plus margins and borders, with no padding. The
        // width and height flags are ignored here and the function returns early.
        width = ClampGeometry(std::int64_t(intrinsic.width()) + resolvedMargin(3) + resolvedMargin(4) +
                              effectiveBorderWidth(3) + effectiveBorderWidth(4));
        height = ClampGeometry(std::int64_t(intrinsic.height()) + resolvedMargin(1) + resolvedMargin(2) +
                               effectiveBorderWidth(1) + effectiveBorderWidth(2));
        if (!EffectsOnTextOnly()) grow(this, width, height);
        return;
    }
    // In every other case, the minimum content size plus the insets sets a floor that the size
    // passed in is raised to, even when neither flag is set.
    const int insH = inset(3) + inset(4), insV = inset(1) + inset(2);
    int minW = ClampGeometry(std::int64_t(resolvedMinWidth()) + insH),
        minH = ClampGeometry(std::int64_t(resolvedMinHeight()) + insV);
    if (!EffectsOnTextOnly() && !EffectsExcludeText()) grow(this, minW, minH);
    width = std::max(width, minW);
    height = std::max(height, minH);
    if (!widthFlag && !heightFlag) return;
    // This guards against reentry, since the children's AutoResize calls and the setBounds calls
    // can lead back to this element.
    if (m_autoResizing) {
        showDiagnostic(QStringLiteral("_AutoResizing already active!"));
        return;
    }
    m_autoResizing = true;
    // The children decide when they share one alignment.
    std::vector<TControlBase*> kids;
    // common is -1 before any visible child, -2 once alignments differ or any child is alNone, and
    // otherwise the alignment that all children share. For example, top, top, left gives -2.
    int common = -1;
    for (TControlBase* c : children()) {
        if (!c->visible()) continue;
        if (common == -1)
            common = c->align();
        else if (common != c->align())
            common = -2;
        if (c->align() == alNone) common = -2;
        kids.push_back(c);
    }
    if (common >= 0) {
        const TAlign a = TAlign(common);
        const bool vertical = a == alTop || a == alBottom;
        const bool horizontal = a == alLeft || a == alRight;
        const int cw = std::max(0, width - insH), ch = std::max(0, height - insV);
        std::int64_t sum = 0; // many children of the largest size still add up
        int maxW = 0, maxH = 0, prevMargin = 0;
        bool first = true;
        for (TControlBase* c : kids) {
            int w = c->width(), h = c->height();
            int mBefore = 0, mAfter = 0;
            if (auto* e = asElementOf(c)) {
                const bool ownX = e->autoSizeXY() == asX || e->autoSizeXY() == asXY;
                const bool ownY = e->autoSizeXY() == asY || e->autoSizeXY() == asXY;
                // For top, bottom and client children, the width follows the parent's width flag
                // and the height follows the child's own auto-size. For left and right children it
                // is the other way round. Each child starts from the content size along the axis
                // it stretches on.
                const bool wf = (a == alTop || a == alBottom || a == alClient) ? widthFlag : ownX;
                const bool hf = vertical ? ownY : heightFlag;
                if (a == alTop || a == alBottom || a == alClient) w = cw;
                if (!vertical) h = ch;
                e->AutoResize(wf, hf, w, h);
                if (vertical) {
                    mBefore = marginOf(e, a == alTop ? 1 : 2);
                    mAfter = marginOf(e, a == alTop ? 2 : 1);
                } else if (horizontal) {
                    mBefore = marginOf(e, a == alLeft ? 3 : 4);
                    mAfter = marginOf(e, a == alLeft ? 4 : 3);
                }
            } else {
                // A control that is not an element adds nothing across the stacking axis, and for
                // alClient on either axis.
                if (a == alTop || a == alBottom || a == alClient) w = 0;
                if (horizontal || a == alClient) h = 0;
            }
            // Example: two alTop children of heights 30 and 40, where the first has a bottom
            // margin of 10 and the second a top margin of 6. Here overlap(6,10)=6, so
            // sum=30+40-6=64.
            if (vertical) sum += h - (first ? 0 : overlap(mBefore, prevMargin));
            if (horizontal) sum += w - (first ? 0 : overlap(mBefore, prevMargin));
            prevMargin = mAfter;
            first = false;
            maxW = std::max(maxW, w);
            maxH = std::max(maxH, h);
        }
        int newW = width, newH = height;
        // Top, bottom and client children set the width from the widest child, and the width stays
        // as it is when there are none. Left and right children add up along the width instead.
        // alClient takes both sides from the largest child, since its sum stays 0.
        if (a == alTop || a == alBottom || a == alClient)
            newW = insH + (kids.empty() ? width - insH : maxW);
        else
            newW = ClampGeometry(insH + sum);
        if (vertical)
            newH = ClampGeometry(insV + sum);
        else
            newH = insV + maxH;
        // Only a flagged axis changes, and it never drops below the minimum computed above.
        if (widthFlag) width = std::max(newW, minW);
        if (heightFlag) height = std::max(newH, minH);
    }
    m_autoResizing = false;
}

QSize TplCustomPanel::NaturalSize() {
    const TAlign a = align();
    // An axis is auto-sized only when the element's alignment does not already stretch it along
    // that axis.
    const bool x = (m_autoSizeXY == asX || m_autoSizeXY == asXY) && a != alTop && a != alBottom && a != alClient;
    const bool y = (m_autoSizeXY == asY || m_autoSizeXY == asXY) && a != alLeft && a != alRight && a != alClient;
    int w = width(), h = height();
    AutoResize(x, y, w, h);
    return QSize(w, h);
}

void TplCustomPanel::setBounds(int l, int t, int w, int h) {
    l = ClampGeometry(l), t = ClampGeometry(t), w = ClampGeometry(w), h = ClampGeometry(h);
    // While loading, while being destroyed or while not applying changes, the requested bounds are
    // taken as they are, with no auto-size or realignment.
    if (!AppliesChanges() || isLoading() || isDestroying()) {
        TControlBase::setBounds(l, t, w, h);
        return;
    }
    const TAlign a = align();
    const bool x = (m_autoSizeXY == asX || m_autoSizeXY == asXY) && a != alTop && a != alBottom && a != alClient;
    const bool y = (m_autoSizeXY == asY || m_autoSizeXY == asXY) && a != alLeft && a != alRight && a != alClient;
    AutoResize(x, y, w, h);
    const QRect old = boundsRect();
    // Saving and restoring the flag lets a nested setBounds run while m_settingBounds stays set
    // around TControlBase::setBounds, and the outer caller's value comes back afterwards.
    const bool guard = m_settingBounds;
    m_settingBounds = true;
    TControlBase::setBounds(l, t, w, h);
    m_settingBounds = guard;
    if (old != boundsRect()) Repaint(true);
    // A new size re-aligns the children, as a resized window does.
    if (old.size() != boundsRect().size() && !m_aligning) AlignControls();
    // Only an outermost call records the distances to the parent's far edges. For example, a
    // parent 800 wide with left 100 and width 200 gives m_right=500.
    if (!m_settingBounds && parent()) {
        const QSize ref = parent()->boundsRect().size();
        m_right = ref.width() - left() - width();
        m_bottom = ref.height() - top() - height();
    }
}

void TplCustomPanel::setRight(int v) {
    // The value 2147483647 is stored unclamped. ReapplyAnchors reads it as no stored distance and
    // takes the current one instead.
    m_right = v == 2147483647 ? v : ClampGeometry(v);
    if (!isLoading() && parent()) ReapplyAnchors();
}
void TplCustomPanel::setBottom(int v) {
    m_bottom = v == 2147483647 ? v : ClampGeometry(v);
    if (!isLoading() && parent()) ReapplyAnchors();
}

void TplCustomPanel::ReapplyAnchors() {
    if (!parent()) return;
    const QSize ref = parent()->boundsRect().size();
    const int W = ref.width(), H = ref.height();
    int l = left(), t = top(), w = width(), h = height();
    // r comes from the current width, while b below is taken after the natural size has replaced
    // h.
    const int r = m_right == 2147483647 ? W - l - w : m_right;
    // Place by the size the element will take, so an auto-sized element
    // keeps its distance to the anchored edge.
    if (!isLoading() && AppliesChanges() && !g_alignDeferred) {
        const QSize n = NaturalSize();
        w = n.width();
        h = n.height();
    }
    const int b = m_bottom == 2147483647 ? H - t - h : m_bottom;
    const TAnchors an = effectiveAnchors();
    // Example: parent height 600, b=50, natural height 100, anchored only at the bottom gives
    // t=600-50-100=450. When the element is also anchored at the top, the height stretches to
    // 600-t-50.
    if (an & anchorBit(akBottom)) {
        if (!(an & anchorBit(akTop)))
            t = H - b - h;
        else
            h = H - t - b;
    }
    if (an & anchorBit(akRight)) {
        if (!(an & anchorBit(akLeft)))
            l = W - r - w;
        else
            w = W - l - r;
    }
    // setBounds runs under the guard so that it does not overwrite m_right and m_bottom. The
    // distances are then stored as anchored here.
    const bool guard = m_settingBounds;
    m_settingBounds = true;
    setBounds(l, t, w, h);
    m_settingBounds = guard;
    m_right = r;
    m_bottom = b;
}

void TplCustomPanel::AdjustSize() {
    if (isLoading() || !AppliesChanges() || isDestroying() || g_alignDeferred) return;
    auto* p = asElementOf(parent());
    // A docked child first lets its parent adjust, because the parent's auto-size is computed from
    // its docked children. This is skipped while the parent is aligning them.
    if (p && align() >= alTop && align() <= alRight) {
        if (p->m_aligning) return;
        p->AdjustSize();
    }
    const QSize n = NaturalSize();
    int l = left(), t = top();
    const TAnchors an = effectiveAnchors();
    // Grow toward the anchored side.
    if ((an & anchorBit(akRight)) && !(an & anchorBit(akLeft))) l -= n.width() - width();
    if ((an & anchorBit(akBottom)) && !(an & anchorBit(akTop))) t -= n.height() - height();
    if (l != left() || t != top() || n != boundsRect().size()) setBounds(l, t, n.width(), n.height());
}

void TplCustomPanel::AlignControls(TControlBase* trigger) {
    if (m_aligning || m_scrollingNow || isLoading() || isDestroying() || g_alignDeferred || !LaysOutChildren()) return;
    // m_aligning stops the setBounds calls on the children from starting another alignment of this
    // panel.
    m_aligning = true;
    if (AppliesChanges()) AdjustSize();
    if (children().empty()) {
        RefreshScrollRanges();
        m_aligning = false;
        return;
    }
    // Scroll ranges are refreshed before and after aligning, because the children's positions
    // decide whether the bars are shown.
    RefreshScrollRanges();
    const bool hBar = m_scroll.hBar, vBar = m_scroll.vBar;
    alignChildren(trigger);
    RefreshScrollRanges();
    // A bar that came or went changes the room: align once more.
    if (hBar != m_scroll.hBar || vBar != m_scroll.vBar) alignChildren(trigger);
    m_aligning = false;
}

// BeforeAlignChildren is called on every element child before any of them moves, and
// AfterAlignChildren is called once all are placed. In between, L, T, R and B shrink as each group
// takes its space.
void TplCustomPanel::alignChildren(TControlBase* trigger) {
    const QRect content = ContentRect();
    for (TControlBase* c : children())
        if (auto* e = asElementOf(c)) e->BeforeAlignChildren();
    // Wide: a long run of children of the largest size goes past any int.
    std::int64_t L = content.left(), T = content.top(), R = std::int64_t(content.left()) + content.width(),
                 B = std::int64_t(content.top()) + content.height();
    auto g = [](std::int64_t v) { return ClampGeometry(v); };
    // The order matters. Top and bottom children take the full width, left and right children get
    // the height that remains, client children fill the rest, and unaligned children are placed by
    // their anchors.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alNone}) {
        std::vector<TControlBase*> list;
        // Unaligned children are handled even when hidden, but every aligned group counts only
        // visible children.
        auto member = [a](const TControlBase* c) { return c->align() == a && (a == alNone || c->visible()); };
        // Top children sort by top, ascending. Bottom children sort by bottom edge, descending, so
        // the one nearest the bottom comes first. Left and right children sort the same way
        // horizontally.
        auto before = [a](const TControlBase* x, const TControlBase* y) {
            switch (a) {
            case alTop: return x->top() < y->top();
            case alBottom: return x->top() + x->height() > y->top() + y->height();
            case alLeft: return x->left() < y->left();
            case alRight: return x->left() + x->width() > y->left() + y->width();
            default: return false;
            }
        };
        // The trigger is placed first; every other child goes before the
        // first one it precedes, so the trigger wins ties at its new place.
        if (trigger && trigger->parent() == this && member(trigger)) list.push_back(trigger);
        for (TControlBase* c : children()) {
            if (c == trigger || !member(c)) continue;
            if (a == alNone) { // unaligned children keep their order
                list.push_back(c);
                continue;
            }
            // Each child is inserted before the first entry it strictly precedes. Children at
            // equal positions therefore keep their child order behind the trigger.
            auto at = std::find_if(list.begin(), list.end(), [&](TControlBase* x) { return before(c, x); });
            list.insert(at, c);
        }
        if (list.empty()) continue;
        int prev = 0, order = 0;
        for (TControlBase* c : list) {
            switch (a) {
            case alTop: {
                // Child boxes include their margins, as inset does. Moving back by the overlap
                // therefore collapses adjoining margins. For example, with T=30 and prev=10, a top
                // margin of 6 gives T=24.
                T -= overlap(marginOf(c, 1), prev);
                c->setBounds(g(L), g(T), g(R - L), c->height());
                T += c->height();
                prev = marginOf(c, 2);
                // The child order follows the visual order (and so the HTML).
                c->setZIndex(order++);
                break;
            }
            case alBottom: {
                B += overlap(marginOf(c, 2), prev);
                c->setBounds(g(L), g(B - c->height()), g(R - L), c->height());
                B -= c->height();
                prev = marginOf(c, 1);
                break;
            }
            case alLeft: {
                L -= overlap(marginOf(c, 3), prev);
                c->setBounds(g(L), g(T), c->width(), g(B - T));
                L += c->width();
                prev = marginOf(c, 4);
                break;
            }
            case alRight: {
                R += overlap(marginOf(c, 4), prev);
                c->setBounds(g(R - c->width()), g(T), c->width(), g(B - T));
                R -= c->width();
                prev = marginOf(c, 3);
                break;
            }
            // Every client child gets the same remaining rectangle.
            case alClient:
                c->setBounds(g(L), g(T), g(R - L), g(B - T));
                break;
            default: {
                auto* e = asElementOf(c);
                if (!e) break;
                e->ReapplyAnchors();
                int l = e->left(), t = e->top();
                // The max keeps a child wider than the content at the content's left edge. For
                // example, a child 100 wide in content at 0 that is 300 wide gets l=100.
                if (e->horizontallyCentered()) l = std::max(content.left(), content.left() + (content.width() - e->width()) / 2);
                if (e->verticallyCentered()) t = std::max(content.top(), content.top() + (content.height() - e->height()) / 2);
                if (l != e->left() || t != e->top()) e->setBounds(l, t, e->width(), e->height());
                break;
            }
            }
        }
    }
    for (TControlBase* c : children())
        if (auto* e = asElementOf(c)) e->AfterAlignChildren();
}

TASXY TplCustomPanel::RealAutoSize() const {
    // Only children with the same owner count. With none, the result is false, so an empty panel
    // does not count as stacking top children.
    auto childrenAllTop = [&]() {
        bool any = false;
        for (const TControlBase* c : children()) {
            if (c->owner() != owner()) continue;
            any = true;
            if (c->align() != alTop) return false;
        }
        return any;
    };
    const bool acceptsChildren = true;
    const bool heightFollows = (m_autoSizeXY == asY || m_autoSizeXY == asXY) && align() != alLeft &&
                               align() != alRight && (!acceptsChildren || childrenAllTop()) && MayAutoSizeHeight();
    bool widthFollows;
    auto* p = asElementOf(parent());
    // A bottom child, a top child of a scrolling parent and a horizontally centred element never
    // follow their width.
    if (align() == alBottom || (align() == alTop && p && p->isScrolling()) || horizontallyCentered())
        widthFollows = false;
    else if (m_autoSizeXY == asX || m_autoSizeXY == asXY)
        widthFollows = childrenAllTop();
    else if (align() != alTop)
        widthFollows = false;
    else if (heightFollows)
        widthFollows = true;
    else {
        widthFollows = true;
        // Paged pages are skipped. The walk stops at the first ancestor whose width is not
        // auto-sized, and any auto-width ancestor that is not top-aligned cancels width following.
        // RealAutoSize recurses for each ancestor it meets.
        for (const TplCustomPanel* a = p; a; a = asElementOf(a->parent())) {
            if (a->IsPagedPage()) continue;
            const TASXY r = a->RealAutoSize();
            if (r != asX && r != asXY) break;
            if (a->align() != alTop) {
                widthFollows = false;
                break;
            }
        }
    }
    if (widthFollows && heightFollows) return asXY;
    if (widthFollows) return asX;
    if (heightFollows) return asY;
    return asNone;
}

bool TplCustomPanel::StretchesWithWindow() const {
    // Computed top-down: a parent that does not stretch pins its children.
    std::vector<const TplCustomPanel*> chain;
    // The chain is filled from this element up to the root and then read from the root down,
    // because each level needs its parent's anchors.
    for (const TplCustomPanel* e = this; e; e = asElementOf(e->parent())) chain.push_back(e);
    // The root is treated as stretching on all four sides with the flag set.
    TAnchors parentAnchors = anchorBit(akLeft) | anchorBit(akTop) | anchorBit(akRight) | anchorBit(akBottom);
    bool parentFlag = true;
    TAnchors mine = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TplCustomPanel* e = *it;
        mine = alignAnchors(e);
        const bool parentVertical = (parentAnchors & anchorBit(akTop)) && (parentAnchors & anchorBit(akBottom));
        const bool parentHorizontal = (parentAnchors & anchorBit(akLeft)) && (parentAnchors & anchorBit(akRight));
        // A bottom anchor becomes a top anchor when the parent is not anchored both top and bottom
        // and the parent's m_stretchFlag is clear. A right anchor becomes a left anchor whenever
        // the parent is not anchored both left and right.
        if ((mine & anchorBit(akBottom)) && !parentVertical && !parentFlag)
            mine = TAnchors((mine & ~anchorBit(akBottom)) | anchorBit(akTop));
        if ((mine & anchorBit(akRight)) && !parentHorizontal)
            mine = TAnchors((mine & ~anchorBit(akRight)) | anchorBit(akLeft));
        parentAnchors = mine;
        parentFlag = e->m_stretchFlag;
    }
    // The anchors computed for this element are cached in m_stretchAnchors, as a side effect of
    // this const query.
    const_cast<TplCustomPanel*>(this)->m_stretchAnchors = mine;
    return m_stretchFlag || ((mine & anchorBit(akTop)) && (mine & anchorBit(akBottom))) ||
           ((mine & anchorBit(akLeft)) && (mine & anchorBit(akRight)));
}

QMargins TplCustomPanel::clientInsets() const {
    // Only margin and border are resolved. The insets leave out padding, unlike inset(). The edge
    // order 3, 1, 4, 2 matches QMargins' left, top, right, bottom.
    const BoxEdges box = ResolveBoxEdges(*this, BoxEdges::Margin | BoxEdges::Border);
    auto edge = [&box](int e) { return ClampGeometry(std::int64_t(box.margin[e]) + box.border[e]); };
    return QMargins(edge(3), edge(1), edge(4), edge(2));
}

} // namespace pl
