#include "raster/effects.h"

#include "raster/blur.h"
#include "raster/pixels.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace pl::raster {

namespace {

enum class Side { Inner, Outer };

struct EffectStep {
    const EffectParams EffectSet::*params;
    Side side;
    bool glow; // glows sit around the element, never offset
};

// The order in which the effects build on each other.
constexpr std::array<EffectStep, 4> EffectSteps{{
    {&EffectSet::innerGlow, Side::Inner, true},
    {&EffectSet::innerShadow, Side::Inner, false},
    {&EffectSet::outerGlow, Side::Outer, true},
    {&EffectSet::outerShadow, Side::Outer, false},
}};

// No layer is larger than the geometry range (2^25 pixels a side): an offset
// or extent beyond it changes nothing more, and held there the sums taken
// with layer coordinates stay within an int.
constexpr int MaxReach = 1 << 25;

int DistanceOf(const EffectParams& p, bool glow) {
    return glow ? 0 : std::clamp(p.distance, -MaxReach, MaxReach);
}

int ExtentOf(const EffectParams& p, bool glow) {
    const std::int64_t radius = (std::int64_t(std::max(0, p.deciRadius)) + 9) / 10;
    return int(std::clamp<std::int64_t>(radius + DistanceOf(p, glow), -MaxReach, MaxReach));
}

double RadiusOf(const EffectParams& p) {
    return std::max(0, p.deciRadius) / 10.0;
}
double FloodOf(const EffectParams& p) {
    return std::clamp(p.flood, 0, 100) / 100.0;
}

// Alpha of the effect as a whole: its own alpha times its colour's alpha.
int EffectAlpha(const EffectParams& p) {
    return (std::clamp(p.alpha, 0, 255) * int(p.color >> 24) + 127) / 255;
}

// The single-channel mask of one effect, blurred: L's alpha (outer) or its
// complement (inner) where L shifted by the offset lies, 0 elsewhere.
std::vector<std::uint8_t> EffectMask(const QImage& source, const EffectParams& p, bool glow, Side side) {
    const int width = source.width(), height = source.height();
    const QPoint d = EffectOffset(p.degree, DistanceOf(p, glow));
    std::vector<std::uint8_t> mask(std::size_t(width) * std::size_t(height), 0);
    const QRect shifted = source.rect().translated(d) & source.rect();
    for (int y = shifted.top(); y <= shifted.bottom(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(y - d.y())) - d.x();
        std::uint8_t* m = mask.data() + std::size_t(y) * std::size_t(width);
        for (int x = shifted.left(); x <= shifted.right(); ++x) {
            const int a = qAlpha(s[x]);
            m[x] = std::uint8_t(side == Side::Outer ? a : 255 - a);
        }
    }
    BlurChannel(mask.data(), width, height, width, 1, RadiusOf(p), FloodOf(p), side == Side::Inner);
    return mask;
}

// Colourises the mask and combines it into `result`.
void CombineEffect(QImage& result, const std::vector<std::uint8_t>& mask, const EffectParams& p, Side side) {
    const int width = result.width(), height = result.height();
    const int effectAlpha = EffectAlpha(p);
    const QRgb rgb = p.color & 0x00FFFFFFu;
    const double k = BlurKernel::Make(RadiusOf(p), FloodOf(p)).weightRatio();
    for (int y = 0; y < height; ++y) {
        auto* c = reinterpret_cast<QRgb*>(result.scanLine(y));
        const std::uint8_t* m = mask.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            const QRgb effect = ScaleAlpha(rgb | (QRgb(m[x]) << 24), effectAlpha);
            if (side == Side::Outer) {
                c[x] = BlendPixelOver(effect, c[x]);
                continue;
            }
            // Inside, the element keeps its shape; its colour moves toward the
            // effect's, less so where the element is thin.
            const int ca = qAlpha(c[x]);
            const long amount = std::clamp(std::lround(double(qAlpha(effect)) - (255 - ca) * k), 0L, 255L);
            if (amount == 0) continue;
            const auto toward = [amount](int from, int to) {
                return int((from * (255 - amount) + to * amount + 127) / 255);
            };
            c[x] = qRgba(toward(qRed(c[x]), qRed(rgb)), toward(qGreen(c[x]), qGreen(rgb)),
                         toward(qBlue(c[x]), qBlue(rgb)), ca);
        }
    }
}

// Byte offsets of blue, green and red within an ARGB32 pixel in memory.
constexpr std::array<int, 3> ColourBytes =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? std::array<int, 3>{0, 1, 2} : std::array<int, 3>{3, 2, 1};

// Blurs colour and alpha together: the layer over white and over black is
// blurred channel by channel and the layer recovered from the pair. Beyond
// the layer each composite must continue as its own background, i.e. as
// transparent: black is the blur's zero, white is the zero of its inverted
// form (which equals blurring with 255 outside). Blurring the white one with
// 0 outside would draw a dark frame along the edges of every blurred layer.
void BlurLayer(QImage& layer, const EffectParams& p) {
    QImage white = OverOpaque(layer, 0xFFFFFF), black = OverOpaque(layer, 0x000000);
    for (QImage* img : {&white, &black})
        for (int offset : ColourBytes)
            BlurChannel(img->bits() + offset, img->width(), img->height(), int(img->bytesPerLine()), 4,
                        RadiusOf(p), FloodOf(p), img == &white);
    layer = RecoverAlpha(white, black);
}

} // namespace

QPoint EffectOffset(int degree, int distance) {
    distance = std::clamp(distance, -MaxReach, MaxReach);
    const double angle = degree * std::numbers::pi / 180;
    // A product that is a half in exact arithmetic (cos 60 x 5) may come out a
    // hair off; settle it on the half first so that it rounds to even.
    const auto round = [](double v) { return int(std::nearbyint(std::nearbyint(v * 1e6) / 1e6)); };
    return QPoint(-round(std::cos(angle) * distance), round(std::sin(angle) * distance));
}

int EffectExtent(const EffectSet& fx) {
    int extent = 0;
    for (const EffectStep& step : EffectSteps) {
        const EffectParams& p = fx.*step.params;
        if (p.enabled) extent = std::max(extent, ExtentOf(p, step.glow));
    }
    if (fx.blur.enabled) extent = std::max(extent, ExtentOf(fx.blur, true));
    return extent;
}

void ApplyEffects(QImage& layer, const EffectSet& fx, QRect& inner) {
    const int extent = EffectExtent(fx);
    if (extent > 0)
        inner = QRect(inner.left() + extent, inner.top() + extent, std::max(0, inner.width() - 2 * extent),
                      std::max(0, inner.height() - 2 * extent));
    const bool any =
        fx.blur.enabled || std::any_of(EffectSteps.begin(), EffectSteps.end(),
                                       [&](const EffectStep& s) { return (fx.*s.params).enabled; });
    if (!any || layer.isNull()) return;
    if (layer.format() != QImage::Format_ARGB32) layer = layer.convertToFormat(QImage::Format_ARGB32);

    // Every mask is taken from the layer as it came in; the results pile up
    // in a copy.
    QImage result = layer.copy();
    for (const EffectStep& step : EffectSteps) {
        const EffectParams& p = fx.*step.params;
        if (!p.enabled) continue;
        CombineEffect(result, EffectMask(layer, p, step.glow, step.side), p, step.side);
    }
    // A blur of radius 0 changes nothing, so the lossy round trip over white
    // and black is skipped.
    if (fx.blur.enabled && fx.blur.deciRadius > 0) BlurLayer(result, fx.blur);
    layer = result;
}

} // namespace pl::raster
