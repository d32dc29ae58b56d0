// Shadows, glows and the blur effect applied to a layer.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>

namespace pl::raster {

struct EffectParams {
    bool enabled = false;
    int degree = 0, distance = 0; // glows and the blur are never offset: distance counts as 0
    int deciRadius = 0;           // blur radius in tenths of a pixel
    int flood = 0;                // 0..100
    std::uint32_t color = 0;      // 0xAARRGGBB (alpha 255 for an opaque colour)
    int alpha = 255;              // 0..255, multiplied with the colour's alpha
};

struct EffectSet {
    EffectParams innerShadow, outerShadow, innerGlow, outerGlow, blur;
};

// dx = -round(cos(degree) * distance), dy = round(sin(degree) * distance),
// halves rounded to even (a product within 1e-6 of a half counts as the
// half): (2, 4) for 120 degrees and distance 5.
QPoint EffectOffset(int degree, int distance);

// The largest ceil(deciRadius / 10) + distance of the enabled effects (0 when
// none is enabled).
int EffectExtent(const EffectSet& fx);

// Applies the effects to `layer` (ARGB32, straight alpha) in place: inner glow,
// inner shadow, outer glow, outer shadow, then blur. Each mask comes from the
// layer as it came in; the results accumulate. `inner` (the part not touched
// by effects) shrinks by the extent on each side, not below empty.
void ApplyEffects(QImage& layer, const EffectSet& fx, QRect& inner);

} // namespace pl::raster
