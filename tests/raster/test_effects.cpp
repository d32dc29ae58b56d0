// Shadows, glows and the blur effect on layers.
#include "raster/effects.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

using namespace pl::raster;

namespace {

// A transparent layer with an opaque square in it.
QImage SquareLayer(int size, QRect square, QRgb colour) {
    // Format_ARGB32 holds straight alpha, and fill(0) makes every pixel transparent black, so only
    // the square carries alpha; its right and bottom edges are inclusive.
    QImage layer(size, size, QImage::Format_ARGB32);
    layer.fill(0);
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            layer.setPixel(x, y, colour);
    return layer;
}

// Returns enabled params. deciRadius is in tenths of a pixel, so 45 is a radius of 4.5, as the
// extent test below counts it.
EffectParams Effect(int deciRadius, std::uint32_t colour, int alpha = 255, int degree = 0, int distance = 0) {
    EffectParams p;
    p.enabled = true;
    p.deciRadius = deciRadius;
    p.color = colour;
    p.alpha = alpha;
    p.degree = degree;
    p.distance = distance;
    return p;
}

} // namespace

// Each expected offset is (-distance * cos(degree), distance * sin(degree)), with halves going to
// the even integer. For example, 120/5 gives x = 2.5 -> 2 and y = 4.33 -> 4, and 300/1 gives x =
// -0.5 -> 0.
TEST(EffectsOffset, RoundsHalvesToEven) {
    struct Case {
        int degree, distance;
        QPoint expected;
    };
    const Case cases[] = {
        {120, 5, QPoint(2, 4)}, {0, 5, QPoint(-5, 0)},   {90, 3, QPoint(0, 3)},
        {180, 2, QPoint(2, 0)}, {60, 5, QPoint(-2, 4)},  {240, 5, QPoint(2, -4)},
        {45, 3, QPoint(-2, 2)}, {300, 1, QPoint(0, -1)}, {120, 0, QPoint(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EffectOffset(c.degree, c.distance), c.expected) << c.degree << "/" << c.distance;
}

// The extent is the largest reach among enabled effects. The shadow's ceil(4.5) + 5 = 10 beats the
// glow's 8, the disabled outer glow's 20 is ignored, and a blur of 10.1 raises it to ceil(10.1) =
// 11.
TEST(EffectsExtent, LargestOfTheEnabledEffectsShrinksInner) {
    EffectSet fx;
    EXPECT_EQ(EffectExtent(fx), 0);
    fx.outerShadow = Effect(45, 0xFF000000, 255, 120, 5); // ceil(4.5) + 5
    fx.innerGlow = Effect(80, 0xFF000000, 255, 0, 7);     // glows are never offset: 8
    fx.outerGlow = Effect(200, 0xFF000000);
    fx.outerGlow.enabled = false;
    EXPECT_EQ(EffectExtent(fx), 10);
    fx.blur = Effect(101, 0);
    EXPECT_EQ(EffectExtent(fx), 11);

    QImage layer = SquareLayer(40, QRect(12, 12, 16, 16), qRgb(0, 0, 0));
    QRect inner(1, 2, 30, 25);
    ApplyEffects(layer, fx, inner);
    // Inner shrinks by the extent of 11 on every side: left 1 + 11 = 12, top 2 + 11 = 13, width 30
    // - 22 = 8, height 25 - 22 = 3.
    EXPECT_EQ(inner, QRect(12, 13, 8, 3));
    ApplyEffects(layer, fx, inner);
    // A second pass shrinks the 8 x 3 rectangle by another 22 each way, which leaves it empty.
    EXPECT_TRUE(inner.isEmpty());

    // Nothing enabled: neither the layer nor inner change.
    const QImage before = layer.copy();
    QRect same(0, 0, 40, 40);
    ApplyEffects(layer, EffectSet{}, same);
    EXPECT_EQ(same, QRect(0, 0, 40, 40));
    EXPECT_EQ(layer, before);
}

TEST(EffectsOuterShadow, SitsOffsetUnderTheUnchangedElement) {
    const QRect square(5, 5, 10, 10);
    const QRgb green = qRgb(0, 160, 0);
    const QImage original = SquareLayer(30, square, green);
    // EffectOffset(120, 5) is (2, 4) per the offset test, so the shadow square sits 2 right and 4
    // down.
    const QRect shadow = square.translated(2, 4);

    EffectSet sharp;
    sharp.outerShadow = Effect(0, 0xFF000080, 128, 120, 5);
    QImage layer = original;
    QRect inner = layer.rect();
    ApplyEffects(layer, sharp, inner);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const QRgb p = layer.pixel(x, y);
            if (square.contains(x, y)) {
                ASSERT_EQ(p, green) << x << "," << y;
            } else if (shadow.contains(x, y)) {
                // With radius 0 the shadow has hard edges, takes the colour's RGB, comes out at
                // alpha 128 and shows only where the element is transparent.
                ASSERT_EQ(p, qRgba(0, 0, 0x80, 128)) << x << "," << y;
            } else {
                ASSERT_EQ(qAlpha(p), 0) << x << "," << y;
            }
        }

    EffectSet soft;
    soft.outerShadow = Effect(30, 0xFF000080, 255, 120, 5);
    layer = original;
    ApplyEffects(layer, soft, inner);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const QRgb p = layer.pixel(x, y);
            if (square.contains(x, y)) {
                ASSERT_EQ(p, green) << x << "," << y;
            } else if (qAlpha(p) > 0) {
                // However soft, every shadow pixel keeps the effect colour exactly; only its alpha
                // varies.
                ASSERT_EQ(p & 0xFFFFFF, 0x000080u) << x << "," << y;
            }
        }
    // The blurred shadow reaches 3 pixels beyond its square, toward the right
    // and down more than on the other sides.
    EXPECT_GT(qAlpha(layer.pixel(18, 12)), 0);
    EXPECT_LT(qAlpha(layer.pixel(18, 12)), 128);
    // (18, 12) is 2 columns right of the shadow's last column 16, while (4, 12) is 3 left of its
    // first column 7.
    EXPECT_GT(qAlpha(layer.pixel(18, 12)), qAlpha(layer.pixel(4, 12)));
    EXPECT_GT(qAlpha(layer.pixel(12, 20)), 0);
    // (12, 4) is 5 rows above the shadow's top row 9, and (20, 12) is 4 columns past its right
    // column 16; both lie beyond the 3-pixel reach.
    EXPECT_EQ(qAlpha(layer.pixel(12, 4)), 0);
    EXPECT_EQ(qAlpha(layer.pixel(20, 12)), 0);
}

TEST(EffectsInnerGlow, ColoursTheInsideEdgeAndKeepsAlpha) {
    const QRect square(10, 10, 20, 20);
    const QImage original = SquareLayer(40, square, qRgb(255, 255, 255));
    EffectSet fx;
    fx.innerGlow = Effect(30, 0xFFFF0000);
    QImage layer = original;
    QRect inner = layer.rect();
    ApplyEffects(layer, fx, inner);

    // Every pixel's alpha matches the unprocessed layer, so the glow only recolours, and the
    // transparent outside stays transparent.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(qAlpha(layer.pixel(x, y)), qAlpha(original.pixel(x, y))) << x << "," << y;
    // On the edge the glow's alpha is 255 - 255 * (16 + 9 + 4 + 1) / 44 = 81.
    const QRgb edge = layer.pixel(10, 20);
    EXPECT_EQ(qRed(edge), 255);
    // Red at alpha 81 over white leaves green and blue at 255 * (255 - 81) / 255 = 174.
    EXPECT_NEAR(qGreen(edge), 174, 1);
    EXPECT_EQ(qGreen(edge), qBlue(edge));
    EXPECT_EQ(layer.pixel(29, 20), edge);
    EXPECT_EQ(layer.pixel(20, 10), edge);
    // Redder in the corner, untouched 3 pixels in.
    EXPECT_LT(qGreen(layer.pixel(10, 10)), qGreen(edge));
    // Column 13 is 3 pixels inside the left edge at 10, past the 3-pixel radius, so it stays
    // white.
    EXPECT_EQ(layer.pixel(13, 20), qRgb(255, 255, 255));
    EXPECT_EQ(layer.pixel(20, 20), qRgb(255, 255, 255));
}

TEST(EffectsInnerGlow, ThinElementTakesLessColour) {
    // A uniformly semi-transparent layer: the mask inside is 255 - 180 = 75,
    // less (255 - 180) * 16 / 44 for the element's thinness: 48 of 255.
    QImage layer(40, 40, QImage::Format_ARGB32);
    layer.fill(qRgba(255, 255, 255, 180));
    EffectSet fx;
    fx.innerGlow = Effect(30, 0xFFFF0000);
    QRect inner = layer.rect();
    ApplyEffects(layer, fx, inner);
    // Red at 48 of 255 over white gives green and blue of 255 - 48 = 207, with alpha kept at 180.
    EXPECT_EQ(layer.pixel(20, 20), qRgba(255, 207, 207, 180));
    // Toward the layer's edge the outside counts as no element: more glow.
    EXPECT_LT(qGreen(layer.pixel(0, 20)), 207);
    EXPECT_EQ(qAlpha(layer.pixel(0, 20)), 180);
}

TEST(EffectsInnerShadow, DarkensTheEdgesFacingAwayFromTheLight) {
    // Inner shadow offset right and down: the mask inside is what lies left of
    // and above the element, so the shadow falls on its left and top edges.
    const QRect square(10, 10, 20, 20);
    QImage layer = SquareLayer(40, square, qRgb(255, 255, 255));
    EffectSet fx;
    fx.innerShadow = Effect(20, 0xFF000000, 255, 120, 5);
    QRect inner = layer.rect();
    ApplyEffects(layer, fx, inner);
    // Pixels by the left and top edges must come out darker than those by the right and bottom.
    EXPECT_LT(qRed(layer.pixel(11, 20)), qRed(layer.pixel(28, 20)));
    EXPECT_LT(qRed(layer.pixel(20, 12)), qRed(layer.pixel(20, 28)));
    EXPECT_EQ(layer.pixel(20, 20), qRgb(255, 255, 255));
    // Column 9 is just outside the square and stays transparent, because the inner shadow paints
    // nothing outside the element.
    EXPECT_EQ(qAlpha(layer.pixel(9, 20)), 0);
}

TEST(EffectsBlur, SpreadsColourAndAlphaWithoutAFrame) {
    const QRect square(10, 10, 10, 10);
    QImage layer = SquareLayer(30, square, qRgb(255, 0, 0));
    EffectSet fx;
    fx.blur = Effect(30, 0);
    QRect inner = layer.rect();
    ApplyEffects(layer, fx, inner);
    // A radius of 3.0 shrinks inner by ceil(3.0) = 3 on each side, so each side is 30 - 6 = 24.
    EXPECT_EQ(inner, QRect(3, 3, 24, 24));

    EXPECT_EQ(layer.pixel(15, 15), qRgb(255, 0, 0));
    const int edge = qAlpha(layer.pixel(10, 15)), out = qAlpha(layer.pixel(9, 15));
    EXPECT_LT(edge, 255);
    EXPECT_GT(out, 0);
    EXPECT_GT(edge, out);
    EXPECT_EQ(qAlpha(layer.pixel(20, 15)), out); // symmetric
    EXPECT_EQ(qAlpha(layer.pixel(6, 15)), 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const QRgb p = layer.pixel(x, y);
            if (qAlpha(p) > 0) {
                // Colour spreads along with alpha, so every visible pixel stays pure red with no
                // darkened fringe.
                EXPECT_EQ(p & 0xFFFFFF, 0xFF0000u) << x << "," << y;
            }
        }
    // The layer's own edges stay clear.
    for (int i = 0; i < 30; ++i) {
        // The blurred square reaches only columns and rows 7 to 22, so the layer's outermost rows
        // and columns must remain at alpha 0.
        EXPECT_EQ(qAlpha(layer.pixel(i, 0)), 0) << i;
        EXPECT_EQ(qAlpha(layer.pixel(0, i)), 0) << i;
        EXPECT_EQ(qAlpha(layer.pixel(29, i)), 0) << i;
    }
}
