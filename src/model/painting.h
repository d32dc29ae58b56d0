// Painting of elements in the editor: per-element caches of what lies behind,
// the composite, and the element's own layer.
//
// Elements are not windows of their own: the editor draws the whole tree into
// one canvas. Each element still behaves like a window that shows its
// composite (what lies below it + its own look) over its parent, so an element
// with semi-transparent parts shows whatever lies below it. Rectangles here
// are in the coordinates of the root element of the tree (the page).
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
#include <vector>

class QPainter;

namespace pl {

class TplCustomPanel;
class TControlBase;

struct TPaintCaches {
    QImage behind, composite, layer;
    bool behindValid = false, compositeValid = false, layerValid = false;
    // A plain element covers its whole rectangle itself, so it needs no
    // picture of what lies below: behind and composite are one bitmap.
    bool shared = false;
    // The visual rectangle the caches were made for; a move or a new size
    // makes them stale even when nobody said so.
    QRect rect;
    int extraHeight = 0;
    // Position among the siblings when the behind picture was made: a
    // restacked element has other siblings below it.
    int stackIndex = -1;
    // Root element only: the part of the canvas that needs repainting.
    QRect dirty;
    // How often the element's look was drawn (PaintContent or the
    // placeholder); lets tests and benchmarks see what a change cost.
    int contentPaints = 0;
};

// The element's screen rectangle, in root coordinates.
QRect VisualRect(const TplCustomPanel& e);

// Covers its whole rectangle with opaque paint of its own: no margins, no
// visible semi-transparent border, no border with gaps (dotted, dashed,
// double), no effects or rounded corners, an opaque background, visible.
bool IsPlain(const TplCustomPanel& e);

// Drawn through a layer with alpha instead of directly onto the composite.
bool PaintedAsLayer(const TplCustomPanel& e);

// In the designer with test mode off: design-time decorations are drawn and
// hidden elements show a placeholder.
bool Designing();
// Visible, or shown in the designer only (style sheets while designing).
bool ShownNow(const TplCustomPanel& e);

// Brings the element's caches up to date. `extraHeight` enlarges the visual
// rectangle downwards; `wantLayer` also renders the element's own layer.
void Render(TplCustomPanel& e, int extraHeight = 0, bool wantLayer = false);

// What PaintContent draws: everything, only the box (borders and
// background, while a background is rastered without its text), or only the
// content (text). Rastering sets it for the duration of one drawing; it also
// suppresses design-time decorations.
enum class PaintPart { All, BoxOnly, ContentOnly };
PaintPart PaintedPart();
bool RasterPainting();
struct RasterPaintScope {
    explicit RasterPaintScope(PaintPart part);
    ~RasterPaintScope();
    RasterPaintScope(const RasterPaintScope&) = delete;
    RasterPaintScope& operator=(const RasterPaintScope&) = delete;
    PaintPart savedPart;
    bool savedRastering;
};

// Renders the element's own look with alpha into `layer` (sized to the
// element). The default draws PaintContent onto a transparent bitmap; the
// effects engine installs its own.
using LayerRenderer = std::function<void(TplCustomPanel& e, QImage& layer)>;
void setLayerRenderer(LayerRenderer renderer);

// Base PaintContent: borders, background and scroll bars (or the design-time
// outline), in the element's own coordinates.
void PaintElementContent(TplCustomPanel& e, QPainter& p);

// Copies the composite to the element's place on the canvas: `p` is in root
// coordinates.
void PaintWindow(TplCustomPanel& e, QPainter& p);

// The element and every shown descendant, as the canvas shows them, into `p`
// (root coordinates), clipped to `clip`.
void PaintWindowTree(TplCustomPanel& e, QPainter& p, const QRect& clip);

// The picture of a whole tree: `root` and its descendants.
QImage RenderTree(TplCustomPanel& root);

// Full invalidation (style change that repaints everything, move, new size):
// the behind picture is redone; so are those of the descendants and of the
// elements stacked above that overlap `changed` (default: the element's old
// and new rectangles).
void InvalidateElement(TplCustomPanel& e, QRect changed = QRect());
// Partial invalidation (the default after a style change): the element's own
// look is redrawn unless `keepComposite`; the elements above are refreshed and,
// with `descendants`, the descendants too.
void InvalidatePartially(TplCustomPanel& e, bool keepComposite = false, bool descendants = true);
// An element left `area` (root coordinates) of `container`, or was deleted
// there: what was stacked above it or inside the area is redrawn.
void InvalidateArea(TplCustomPanel& container, const QRect& area);
// Every cached look of these elements is drawn anew on the next paint: for
// changes that reach all of them at once (test mode, the edited state).
void DropCachedLooks(const std::vector<TControlBase*>& elements);
// The canvas area invalidated since the last call, in root coordinates.
QRect TakeDirtyRect(TplCustomPanel& root);

// The base hit test of one element, `point` in its own coordinates.
bool BaseHitTest(TplCustomPanel& e, QPoint point);
// The element that takes the mouse at `point` (root coordinates): the topmost
// shown element whose HitTest accepts; rejected points fall through to what
// lies below. Null when even the root rejects.
TplCustomPanel* ElementAt(TplCustomPanel& root, QPoint point);

} // namespace pl
