/*
 * Decides whether an element must be drawn as an image with alpha instead of being left to CSS,
 * and renders that image. RasterReason checks causes in a fixed priority: exclusions, forced
 * rastering, effects in each state, then for each state style rounded corners and alpha colours
 * (only while CSS3 is off) and the background image. RenderLayer paints the element on white and
 * on black to recover alpha, then clips rounded corners and applies effects, transformation and
 * alpha. When effects apply to only the text or only the box, it draws the other part in a
 * separate pass and composes the two. g_css3 is process-wide state read on every RasterReason
 * call.
 */
#include "model/rastering.h"

#include "model/cssvalues.h"
#include "model/painting.h"
#include "model/plpanel.h"
#include "model/resolve.h"
#include "model/style.h"
#include "raster/corners.h"
#include "raster/effects.h"
#include "raster/pixels.h"
#include "raster/transform.h"

#include <QPainter>
#include <cmath>

namespace pl {

namespace {

// Changed only through setCSS3Enabled; while false, rounded corners and alpha colours are reasons
// to raster.
bool g_css3 = false;

// Matches ancestors by class name, at any depth, not only the direct parent.
bool insideStyleSheet(const TplCustomPanel& e) {
    for (const TControlBase* c = e.parent(); c; c = c->parent())
        if (c->className() == "TplStyleSheet") return true;
    return false;
}

bool opaque(TCSSColor c) { return qAlpha(ToColor32(c)) == 255; }

// Colours with alpha that the browsers of old cannot show.
bool usesAlphaColors(const TplCustomPanel& e) {
    // Only border widths are needed; an edge of width 0 draws no colour, so its alpha does not
    // matter.
    const BoxEdges box = ResolveBoxEdges(e, BoxEdges::Border);
    for (int edge = 1; edge <= 4; ++edge)
        if (box.border[edge] > 0 && !opaque(e.resolvedBorderColor(edge))) return true;
    const TCSSColor bg = e.resolvedBackgroundColor();
    // Transparent and undefined backgrounds are excluded; only a set background colour with alpha
    // below 255 counts.
    if (bg != CSSColorTransparent && bg != CSSColorUndefined && !opaque(bg)) return true;
    return !opaque(e.resolvedColor());
}

bool semiTransparent(const TLocationImage& img, const TplCustomPanel& e) {
    // The image's own style owner decides its effective format; without one, the element itself is
    // used.
    const TplCustomPanel* owner = img.style() ? img.style()->ownerElement() : &e;
    if (img.state() == isSemiTransparent) return true;
    // A one-pixel image counts as semi-transparent unless the effective format is already the
    // semi-transparent one.
    return img.state() == isOnePixel && EffectiveImageFormat(owner ? owner : &e) != ifSemiTransparent;
}

bool stateHasEffects(const TplCustomPanel& e, int state) {
    int hops = 0;
    // Bounded at 1000 hops so that a loop in Use cannot hang the walk.
    for (const TplCustomPanel* u = &e; u && hops < 1000; u = u->use(), ++hops)
        if (const TStyle* s = u->ExistingStyle(state); s && s->effects()->enabled()) return true;
    return false;
}

raster::EffectParams effectOf(const TBlurEffect& b) {
    raster::EffectParams p;
    p.enabled = b.enabled();
    p.degree = b.degree();
    // Only a shadow keeps its distance; glows and blur are offset 0.
    p.distance = b.kind() == TBlurEffect::Shadow ? b.distance() : 0;
    p.deciRadius = b.deciRadius();
    p.flood = b.flood();
    p.color = ToColor32(b.color());
    p.alpha = b.alpha();
    return p;
}

// The corners of the border box inside the margins of a `size` layer.
bool cornersOf(const TplCustomPanel& e, QSize size, raster::CornerRadii& radii, raster::BoxBorder& border) {
    // Element corners: 1 top-left, 2 bottom-right, 3 bottom-left, 4 top-right.
    static const int elementCorner[4] = {1, 3, 4, 2}; // by raster::Corner
    // any turns true only for a corner with a positive radius, and with none the margin and border
    // work is skipped.
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        TCascaded c;
        int h = 0, v = 0;
        bool two = false;
        if (ResolveCSS(&e, pcBorderRadius, elementCorner[k], true, c) && ParseRadiusPair(c.borderRadius, h, v, two)) {
            radii.h[std::size_t(k)] = std::max(0, h);
            radii.v[std::size_t(k)] = std::max(0, v);
            radii.twoValues[std::size_t(k)] = two;
            any = any || h > 0 || v > 0;
        }
    }
    if (!any) return false;
    const int ml = e.resolvedMargin(3), mt = e.resolvedMargin(1), mr = e.resolvedMargin(4), mb = e.resolvedMargin(2);
    // The border box is the layer less the margins (edges 3 left, 1 top, 4 right, 2 bottom). For
    // example, a 100x50 layer with margins of 5 gives QRect(5, 5, 90, 40).
    border.box = QRect(ml, mt, size.width() - ml - mr, size.height() - mt - mb);
    // The raster border arrays are ordered top, right, bottom, left, which are element edges 1, 4,
    // 2, 3.
    static const int edges[4] = {1, 4, 2, 3}; // top, right, bottom, left
    for (std::size_t i = 0; i < 4; ++i) {
        const int edge = edges[i];
        border.width[i] = e.effectiveBorderWidth(edge);
        border.color[i] = ToColor32(e.resolvedBorderColor(edge));
        border.visible[i] = border.width[i] > 0;
    }
    // Limiting may shrink radii to zero, so the answer is rechecked afterwards.
    raster::LimitRadii(radii, border);
    return radii.any();
}

void applyCorners(const TplCustomPanel& e, QImage& layer, QRect& inner) {
    raster::CornerRadii radii;
    raster::BoxBorder border;
    if (cornersOf(e, layer.size(), radii, border)) raster::ApplyRoundedCorners(layer, radii, border, inner);
}

// The element's look drawn at `size` on white and on black, colour and
// alpha recovered from the pair.
QImage drawRecovered(TplCustomPanel& e, QSize size, PaintPart part) {
    // The element is resized quietly only for the painting and restored afterwards, so its own
    // size is unchanged when this returns.
    const QSize old(e.width(), e.height());
    if (size != old) e.setSizeQuietly(size);
    QImage onWhite(size, QImage::Format_RGB32), onBlack(size, QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    onBlack.fill(Qt::black);
    {
        RasterPaintScope scope(part);
        // The same content is painted on both backgrounds inside one paint scope; the difference
        // between the two images is what RecoverAlpha turns into alpha.
        for (QImage* target : {&onWhite, &onBlack}) {
            QPainter p(target);
            e.PaintContent(p);
        }
    }
    if (size != old) e.setSizeQuietly(old);
    return raster::RecoverAlpha(onWhite, onBlack);
}

} // namespace

QString RasterReasonText(int reason) {
    static const char* texts[] = {"",
                                  "enabled Effects",
                                  "rounded corners",
                                  "RGBA colors",
                                  "a semi-transparent image",
                                  "the image type \"Stretch\"",
                                  "the image type \"Split\"",
                                  "enabled Effects (not applying to textual content)"};
    // The array follows the TRasterReason order; 0 and anything outside 1..7 give an empty string.
    return (reason > 0 && reason < 8) ? QString::fromLatin1(texts[reason]) : QString();
}

bool CSS3Enabled() { return g_css3; }
void setCSS3Enabled(bool on) { g_css3 = on; }

int RasterReason(const TplCustomPanel& element, bool forGeneration) {
    // Style lookups and evaluation scopes need a non-const element, although nothing here changes
    // it lasting.
    auto& e = const_cast<TplCustomPanel&>(element);
    if (e.isScrolling() || (forGeneration && insideStyleSheet(e))) return rrNone;
    // A forced raster counts as whole-element effects.
    if (e.AlwaysRaster()) return rrEffects;
    if (e.EffectsMayRaster()) {
        bool seen = false;
        // Each of the four states with effects is evaluated under its own style, or the element's
        // style if that state has none. One state without non-effect content rasters the whole
        // element; otherwise effects only rasterize beside the text.
        for (int state = 0; state < 4; ++state) {
            if (!stateHasEffects(e, state)) continue;
            seen = true;
            TStyle* own = e.GetStyle(state);
            EvaluationStyleScope scope(&e, own ? own : e.style());
            if (!e.HasNonEffectContent(true)) return rrEffects;
        }
        if (seen) return rrEffectsBesideText;
    }
    for (int state = 0; state < 4; ++state) {
        // A state that resolves as the normal one answers as it did.
        if (state > 0 && (!e.HasStateStyles() || StateResolvesAsNormal(e, state))) continue;
        TStyle* s = e.GetStyle(state);
        if (!s) continue;
        EvaluationStyleScope scope(&e, s);
        // With CSS3 on, corners and alpha colours are left to the browser and only the image
        // checks run.
        if (!g_css3) {
            if (e.hasRoundedCorners()) return rrRoundedCorners;
            if (usesAlphaColors(e)) return rrRGBAColors;
        }
        const TLocationImage* img = e.resolvedBackgroundImage();
        if (img && img->isSet()) {
            const TImageType type = EffectiveImageType(&e);
            // Stretch and split types are reported before the image is analysed, which they do not
            // need.
            if (type == bitStretch) return rrStretchImage;
            if (type == bitSplit) return rrSplitImage;
            // Analysis sets the image state that semiTransparent reads, so it must run first.
            const_cast<TLocationImage*>(img)->EnsureAnalysed();
            if (semiTransparent(*img, e)) return rrSemiTransparentImage;
        }
    }
    return rrNone;
}

TRasterLayer RenderLayer(TplCustomPanel& e, int width, int height) {
    TRasterLayer out;
    // Beyond what an image side may be (as for rendered pages), nothing is
    // drawn: the element keeps its CSS look.
    constexpr int MaxSide = 32767;
    // Returns a null image: the element keeps its CSS look.
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) return out;
    const QSize size(width, height);
    const TTransformations* fx = e.EffectsMayRaster() ? e.resolvedEffects() : nullptr;
    const bool textOnly = fx && e.EffectsOnTextOnly();
    const bool excludeText = fx && e.EffectsExcludeText();
    AccumulatedTransformation t;
    bool transformed = false;
    QSize paint = size;
    if (fx) {
        t = AccumulateTransformation(&e);
        // A pure shift with an identity matrix still counts as transformed.
        transformed = !t.matrix.isIdentity() || t.shiftX != 0 || t.shiftY != 0;
        if (transformed && !textOnly) {
            // The look is drawn at its untransformed size; the transformed
            // result then fills the element's (grown) box.
            TplCustomPanel::setTransformationGrowthSuppressed(true);
            QSize n = e.NaturalSize();
            TplCustomPanel::setTransformationGrowthSuppressed(false);
            const TASXY real = e.RealAutoSize();
            // An axis is fixed when auto-size does not cover it; only fixed axes are shrunk so the
            // transformed look fits the box.
            const bool fixedX = real != asX && real != asXY, fixedY = real != asY && real != asXY;
            const QTransform& m = t.matrix;
            if (raster::SwapsAxes(m) && fixedX && fixedY) {
                // A quarter turn: the box holds the look turned, so the look
                // is drawn with the box's sides exchanged.
                n = QSize(int(std::lround(n.height() / std::abs(m.m12()))), int(std::lround(n.width() / std::abs(m.m21()))));
            } else {
                const QSizeF b = m.mapRect(QRectF(0, 0, n.width(), n.height())).size();
                // Scales each fixed side by n/b. For example, width 100 that the matrix maps to
                // 200 is drawn at 50, which the transform enlarges back to 100.
                if (fixedX && b.width() > 0) n.setWidth(int(std::lround(double(n.width()) * n.width() / b.width())));
                if (fixedY && b.height() > 0) n.setHeight(int(std::lround(double(n.height()) * n.height() / b.height())));
            }
            // Kept between 1 and 30000 so that the paint size stays a drawable, non-empty image.
            paint = QSize(std::clamp(n.width(), 1, 30000), std::clamp(n.height(), 1, 30000));
        }
    }
    // With text excluded, the box is drawn first and the text later; with effects on text only,
    // the content is drawn first and the box later.
    const PaintPart first = excludeText ? PaintPart::BoxOnly : textOnly ? PaintPart::ContentOnly : PaintPart::All;
    QImage layer = drawRecovered(e, paint, first);
    QRect inner(QPoint(0, 0), paint);
    // Effects on text only defer corners until the box is composed beneath.
    if (!textOnly) applyCorners(e, layer, inner);
    if (fx) {
        raster::EffectSet set;
        set.innerShadow = effectOf(*fx->innerShadow());
        set.outerShadow = effectOf(*fx->outerShadow());
        set.innerGlow = effectOf(*fx->innerGlow());
        set.outerGlow = effectOf(*fx->outerGlow());
        set.blur = effectOf(*fx->blur());
        // The effects may narrow inner to the part they leave alone.
        raster::ApplyEffects(layer, set, inner);
        if (transformed) {
            QRectF content(QPointF(0, 0), QSizeF(size));
            if (textOnly)
                content = QRectF(e.inset(3), e.inset(1), width - e.inset(3) - e.inset(4), height - e.inset(1) - e.inset(2));
            layer = raster::TransformLayer(layer, t.matrix, size, content, QPointF(t.shiftX, t.shiftY));
            // After transformation, which pixels stayed untouched is unknown, so inner is emptied.
            inner = QRect();
        }
        if (t.alpha < 1) raster::MultiplyAlpha(layer, double(t.alpha));
    }
    if (layer.size() != size) { // defensive: the caller always gets the size it asked for
        QImage sized = raster::NewLayer(size);
        raster::BlendOver(sized, layer);
        layer = sized;
    }
    if (excludeText) {
        const QImage text = drawRecovered(e, paint, PaintPart::ContentOnly);
        // The text pass keeps the untransformed paint size and is centred. For example, a width of
        // 200 with a paint width of 100 offsets it by 50.
        raster::BlendOver(layer, text, QPoint((width - paint.width()) / 2, (height - paint.height()) / 2));
    }
    if (textOnly) {
        // The box is drawn at the full size beneath the transformed text layer, and corners are
        // clipped on the combined image, which also sets inner.
        QImage box = drawRecovered(e, size, PaintPart::BoxOnly);
        raster::BlendOver(box, layer);
        layer = box;
        applyCorners(e, layer, inner);
    }
    out.image = layer;
    out.inner = inner;
    return out;
}

} // namespace pl
