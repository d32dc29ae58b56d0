/*
 * Tests TransformLayer, which draws a layer image through a QTransform into an output of a
 * requested size. The layer's centre is placed on the centre of a given rectangle, then moved by a
 * shift. The tests check pixel-exact placement without scaling, a quarter turn, uniform areas kept
 * under resampling, averaging when shrinking, and area and centre kept under rotation. They also
 * check that singular matrices give a transparent output, and they cover the SwapsOrMirrors and
 * SwapsAxes predicates. Pattern and AlphaSum are helpers used only by these tests.
 */
#include "raster/transform.h"

#include <gtest/gtest.h>

using namespace pl::raster;

namespace {

// A layer of distinct pixels, some semi-transparent and some fully transparent.
QImage Pattern(QSize size) {
    QImage img(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Alpha is 0 wherever (x + 2y) % 5 is 0, and otherwise steps through 255, 218, 181 and
            // 144 with (x + y) % 4. For example, (1, 2) is transparent and (1, 0) gets 218.
            const int alpha = (x + 2 * y) % 5 == 0 ? 0 : 255 - 37 * ((x + y) % 4);
            // Transparent pixels are stored as plain 0 so they compare equal to the 0 expected
            // outside the placed layer. Every other pixel gets colour channels that vary with x
            // and y, so a misplaced pixel shows up.
            img.setPixel(x, y, alpha == 0 ? 0 : qRgba(30 * x + 7, 40 * y + 3, (11 * x * y) % 256, alpha));
        }
    return img;
}

// Dividing the result by 255 gives the covered area in whole pixels, as the rotation test does.
double AlphaSum(const QImage& img) {
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qAlpha(img.pixel(x, y));
    return sum;
}

} // namespace

// Without scaling or rotation the layer lands pixel for pixel where the
// centring and the shift put it.
TEST(Transform, IdentityReproducesTheLayer) {
    const QImage layer = Pattern(QSize(7, 5));
    struct Case {
        QSize out;
        QRectF centreOn;
        QPointF shift;
        QPoint expectedAt;
    } cases[] = {
        {{7, 5}, {0, 0, 7, 5}, {0, 0}, {0, 0}},
        {{12, 10}, {0, 0, 7, 5}, {3, 2}, {3, 2}},
        {{11, 9}, {0, 0, 11, 9}, {0, 0}, {2, 2}},
        {{12, 10}, {1, 1, 11, 9}, {-1, 0}, {2, 3}},
    };
    // The expected offsets follow from centre-to-centre placement plus the shift. In the last case
    // the rectangle's centre (6.5, 5.5) minus the layer's centre (3.5, 2.5) gives (3, 3), and the
    // shift (-1, 0) turns this into (2, 3).
    for (const Case& tc : cases) {
        // The trace label packs the expected offset as x * 100 + y, so the last case shows 203.
        SCOPED_TRACE(tc.expectedAt.x() * 100 + tc.expectedAt.y());
        const QImage out = TransformLayer(layer, QTransform(), tc.out, tc.centreOn, tc.shift);
        ASSERT_EQ(out.size(), tc.out);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QPoint src = QPoint(x, y) - tc.expectedAt;
                // Output pixels not covered by the shifted layer must be exactly 0.
                const QRgb expected = layer.rect().contains(src) ? layer.pixel(src) : 0;
                ASSERT_EQ(out.pixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST(Transform, QuarterTurnMovesPixelsAndSwaps) {
    const QImage layer = Pattern(QSize(4, 2));
    QTransform turn;
    turn.rotate(90); // (x, y) -> (-y, x)
    EXPECT_TRUE(SwapsOrMirrors(turn));
    EXPECT_TRUE(SwapsAxes(turn));
    // The 4x2 layer becomes 2x4, centred on (1, 2). Pixel (x, y) has its centre at (x - 1.5, y -
    // 0.5) from the layer's centre. The turn maps this to (0.5 - y, x - 1.5), which lands at (1.5
    // - y, x + 0.5) in the output, that is, pixel (1 - y, x).
    const QImage out = TransformLayer(layer, turn, QSize(2, 4), QRectF(0, 0, 2, 4), QPointF());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out.pixel(1 - y, x), layer.pixel(x, y)) << x << "," << y;
}

// The arguments are m11, m12, m21, m22, dx, dy. SwapsOrMirrors holds for maps that take axes onto
// axes within a tolerance, including the near-identity with a 0.0005 shear, and fails for a
// 30-degree turn, a 0.2 shear or a singular matrix. SwapsAxes holds only where x and y trade
// places.
TEST(Transform, SwapsOrMirrors) {
    struct Case {
        QTransform m;
        bool swapsOrMirrors, swaps;
    } cases[] = {
        {QTransform(0, 1, -1, 0, 5, 5), true, true},
        {QTransform(0, 2, 0.5, 0, 0, 0), true, true},
        {QTransform(-1, 0, 0, 1, 0, 0), true, false},
        {QTransform(1, 0.0005, 0, 1, 0, 0), true, false}, // within the tolerance
        {QTransform().rotate(30), false, false},
        {QTransform(1, 0.2, 0, 1, 0, 0), false, false},
        {QTransform(0, 1, 0, 0, 0, 0), false, false},
    };
    for (const Case& tc : cases) {
        EXPECT_EQ(SwapsOrMirrors(tc.m), tc.swapsOrMirrors) << tc.m.m11() << " " << tc.m.m12();
        EXPECT_EQ(SwapsAxes(tc.m), tc.swaps) << tc.m.m11() << " " << tc.m.m12();
    }
}

// Resampling keeps a uniform area uniform, away from the edges where the
// kernel reaches outside the layer.
TEST(Transform, ScalingKeepsUniformAreasUniform) {
    // An alpha of 160 makes the interior check also cover a colour that is not opaque.
    const QRgb colour = qRgba(200, 100, 50, 160);
    struct Case {
        QSize in;
        double scale;
        QRect interior; // of the output
    } cases[] = {{{8, 8}, 2.0, {5, 5, 6, 6}}, {{16, 16}, 0.5, {3, 3, 2, 2}}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.scale);
        QImage layer(tc.in, QImage::Format_ARGB32);
        layer.fill(colour);
        const QSize outSize = tc.in * tc.scale;
        const QImage out = TransformLayer(layer, QTransform::fromScale(tc.scale, tc.scale), outSize,
                                          QRectF(QPointF(), outSize), QPointF());
        for (int y = tc.interior.top(); y <= tc.interior.bottom(); ++y)
            for (int x = tc.interior.left(); x <= tc.interior.right(); ++x)
                EXPECT_EQ(out.pixel(x, y), colour) << x << "," << y;
        // At the corner the kernel reaches outside the layer, so alpha may drop. Masking with
        // 0xffffff compares only red, green and blue, which must still match the source.
        EXPECT_EQ(out.pixel(0, 0) & 0xffffff, colour & 0xffffff); // colour does not darken at the edge
    }
}

// Shrinking widens the kernel, so fine detail averages out instead of
// aliasing into stripes.
TEST(Transform, ShrinkingAverages) {
    // The stripes alternate opaque black and white columns. Sampling single pixels at a third of
    // the size would give solid black or white, while averaging three columns gives a red near
    // 127.
    QImage stripes(30, 30, QImage::Format_ARGB32);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 30; ++y)
            stripes.setPixel(x, y, x % 2 ? 0xffffffff : 0xff000000);
    const QImage out = TransformLayer(stripes, QTransform::fromScale(1.0 / 3, 1.0 / 3), QSize(10, 10),
                                      QRectF(0, 0, 10, 10), {});
    for (int x = 3; x < 7; ++x) {
        EXPECT_NEAR(qRed(out.pixel(x, 5)), 127, 20) << x;
        // Every source pixel is opaque, so averaging must keep the alpha at 255.
        EXPECT_EQ(qAlpha(out.pixel(x, 5)), 255);
    }
}

// A rotation keeps the covered area and the centre where it was asked.
TEST(Transform, RotationKeepsAreaAndCentre) {
    QImage square(20, 20, QImage::Format_ARGB32);
    square.fill(0xff2040c0);
    QTransform m;
    m.rotate(30);
    // The output's centre (20, 20) plus the shift (3, 0) puts the square's centre at (23, 20),
    // which must be fully covered.
    const QImage out = TransformLayer(square, m, QSize(40, 40), QRectF(0, 0, 40, 40), QPointF(3, 0));
    // The 20x20 square covers 400 pixels, and the turn may change that by at most 1%.
    EXPECT_NEAR(AlphaSum(out) / 255, 400, 4);
    EXPECT_EQ(out.pixel(23, 20), 0xff2040c0u);
    EXPECT_EQ(out.pixel(1, 1), 0u);
    // Pixel (12, 9) has its centre 10.5 left of and above (23, 20). Turning that offset back by 30
    // degrees brings one coordinate to about -14.3, beyond the square's half-width of 10.
    EXPECT_EQ(out.pixel(12, 9), 0u); // near a corner of the bounding box, outside the turned square
}

TEST(Transform, DegenerateMatrixGivesTransparentLayer) {
    const QImage layer = Pattern(QSize(6, 6));
    // Both matrices have determinant 0: one scales x by 0, and the other gives 1 * 4 - 2 * 2.
    for (const QTransform& m : {QTransform::fromScale(0, 1), QTransform(1, 2, 2, 4, 0, 0)}) {
        const QImage out = TransformLayer(layer, m, QSize(6, 6), QRectF(0, 0, 6, 6), QPointF());
        // The requested size is kept even though nothing can be drawn.
        ASSERT_EQ(out.size(), QSize(6, 6));
        EXPECT_EQ(AlphaSum(out), 0);
    }
}
