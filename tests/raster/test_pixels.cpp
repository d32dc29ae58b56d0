// Layer pixel operations (alpha recovery, blending, alpha scaling, trimming,
// content CRC) and the separable blur.
#include "rastertest.h"
#include "raster/blur.h"
#include "raster/pixels.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>
#include <zlib.h>

using namespace pl::raster;

namespace {

using test::Filled;

QImage OnePixel(QRgb pixel) {
    return Filled(QSize(1, 1), pixel);
}

// Largest difference of any channel, alpha included.
int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

} // namespace

TEST(PixelsRecoverAlpha, KnownPairs) {
    struct Case {
        const char* what;
        QRgb white, black, expected;
    };
    // Each channel's alpha is 255 - (white - black), and its colour is black * 255 / alpha. For
    // half red every alpha is 255 - 127 = 128, and red is 128 * 255 / 128 = 255.
    const Case cases[] = {
        {"opaque red", qRgb(255, 0, 0), qRgb(255, 0, 0), qRgba(255, 0, 0, 255)},
        {"half red", qRgb(255, 127, 127), qRgb(128, 0, 0), qRgba(255, 0, 0, 128)},
        {"transparent", qRgb(255, 255, 255), qRgb(0, 0, 0), 0},
        {"one channel without alpha", qRgb(255, 200, 100), qRgb(0, 100, 100), 0},
        // Channel alphas 155, 155, 255: their mean, colours b * 255 / a rounded.
        {"channel alphas differ", qRgb(200, 150, 90), qRgb(100, 50, 90), qRgba(165, 82, 90, 188)},
        {"white below black keeps black", qRgb(10, 200, 200), qRgb(20, 100, 100), qRgb(20, 100, 100)},
    };
    // The cases show that one channel with alpha 0 makes the whole pixel transparent 0. A white
    // value below its black returns the black pixel as opaque.
    for (const Case& c : cases) {
        const QImage out = RecoverAlpha(OnePixel(c.white), OnePixel(c.black));
        ASSERT_EQ(out.format(), QImage::Format_ARGB32) << c.what;
        EXPECT_EQ(out.pixel(0, 0), c.expected) << c.what << std::hex << " got " << out.pixel(0, 0);
    }
}

TEST(PixelsRecoverAlpha, PainterDrawingOnWhiteAndBlackComesBack) {
    const QColor colours[] = {QColor(200, 100, 50, 128), QColor(0, 255, 128, 200), QColor(30, 60, 90, 255),
                              QColor(255, 255, 255, 160), QColor(10, 220, 40, 140)};
    const int n = int(std::size(colours));
    auto draw = [&](Qt::GlobalColor background) {
        // RGB32 is opaque, so the painter blends each colour onto the white or black background;
        // RecoverAlpha must undo that to within 1 per channel.
        QImage image(n, 1, QImage::Format_RGB32);
        image.fill(background);
        QPainter painter(&image);
        for (int i = 0; i < n; ++i)
            painter.fillRect(i, 0, 1, 1, colours[i]);
        return image;
    };
    const QImage out = RecoverAlpha(draw(Qt::white), draw(Qt::black));
    ASSERT_EQ(out.size(), QSize(n, 1));
    for (int i = 0; i < n; ++i)
        EXPECT_LE(Distance(out.pixel(i, 0), colours[i].rgba()), 1)
            << i << std::hex << ": " << out.pixel(i, 0) << " for " << colours[i].rgba();
}

TEST(PixelsBlendOver, MatchesStraightAlphaOverWithinRounding) {
    const int alphas[] = {0, 1, 64, 128, 200, 254, 255};
    const int values[] = {0, 37, 128, 255};
    for (int ua : alphas)
        for (int la : alphas)
            for (int uc : values)
                for (int lc : values) {
                    const QRgb upper = qRgba(uc, 255 - uc, uc / 2, ua),
                               lower = qRgba(lc, lc / 3, 255 - lc, la);
                    const QRgb got = BlendPixelOver(lower, upper);
                    // Full and zero upper alpha must give the exact upper or lower pixel. Checking
                    // ua == 0 first also keeps the reference from dividing by a, which is zero
                    // only when both alphas are.
                    if (ua == 255) {
                        ASSERT_EQ(got, upper);
                    } else if (ua == 0) {
                        ASSERT_EQ(got, lower);
                    } else {
                        // This is straight-alpha over. The upper weighs ua / 255 and the lower
                        // weighs what is left, la / 255 * (1 - fu); channels are the weighted
                        // mean, and alpha is the sum of the weights.
                        const double fu = ua / 255.0, fl = la / 255.0 * (1 - fu), a = fu + fl;
                        auto ch = [&](int u, int l) { return int(std::lround((u * fu + l * fl) / a)); };
                        const QRgb want =
                            qRgba(ch(qRed(upper), qRed(lower)), ch(qGreen(upper), qGreen(lower)),
                                  ch(qBlue(upper), qBlue(lower)), int(std::lround(a * 255)));
                        ASSERT_LE(Distance(got, want), 1)
                            << std::hex << upper << " over " << lower << " gave " << got << " want " << want;
                    }
                }
}

TEST(PixelsBlendOver, PlacesAndClipsTheUpperLayer) {
    QImage lower = Filled(QSize(4, 4), qRgba(0, 0, 255, 255));
    const QImage upper = Filled(QSize(2, 2), qRgba(255, 0, 0, 128));
    // The 2 x 2 upper placed at (3, -1) covers columns 3 to 4 and rows -1 to 0, so only (3, 0)
    // falls inside the 4 x 4 lower layer.
    BlendOver(lower, upper, QPoint(3, -1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const QRgb p = lower.pixel(x, y);
            if (x == 3 && y == 0) {
                EXPECT_EQ(p, qRgba(128, 0, 127, 255)); // half red over opaque blue
            } else {
                EXPECT_EQ(p, qRgba(0, 0, 255, 255)) << x << "," << y;
            }
        }
    // The colour of a transparent lower pixel does not leak into the result.
    QImage clear = Filled(QSize(1, 1), qRgba(0, 255, 0, 0));
    BlendOver(clear, OnePixel(qRgba(255, 0, 0, 128)));
    EXPECT_EQ(clear.pixel(0, 0), qRgba(255, 0, 0, 128));
}

TEST(PixelsMultiplyAlpha, ScalesAlphaKeepsColour) {
    struct Case {
        double factor;
        int alpha, expected;
    };
    // A factor of 2.0 leaves alpha 99 unchanged rather than doubling it, and 0.5 of alpha 1 comes
    // out 0.
    const Case cases[] = {{0.5, 255, 128}, {0.5, 100, 50},  {0.5, 1, 0},  {1.0, 77, 77},
                          {0.0, 255, 0},   {0.25, 200, 50}, {2.0, 99, 99}};
    for (const Case& c : cases) {
        QImage layer = OnePixel(qRgba(10, 20, 30, c.alpha));
        MultiplyAlpha(layer, c.factor);
        EXPECT_EQ(layer.pixel(0, 0), qRgba(10, 20, 30, c.expected)) << c.factor << " x " << c.alpha;
    }
}

TEST(PixelsOverOpaque, CompositesOntoTheColour) {
    QImage layer(3, 1, QImage::Format_ARGB32);
    layer.setPixel(0, 0, qRgba(10, 20, 30, 255));
    layer.setPixel(1, 0, qRgba(255, 0, 0, 0));
    layer.setPixel(2, 0, qRgba(255, 0, 0, 128));
    // Each pixel is laid over opaque blue. The opaque pixel is kept, the transparent one shows
    // pure blue whatever its own red, and half red gives the same 128, 0, 127 as blending; every
    // result is opaque.
    const QImage out = OverOpaque(layer, 0x0000FF);
    EXPECT_EQ(out.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(out.pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(out.pixel(2, 0), qRgb(128, 0, 127));
}

TEST(PixelsTrimmedSize, CutsTransparentRightColumnsAndBottomRows) {
    struct Case {
        const char* what;
        QSize size;
        std::vector<QPoint> opaque;
        QSize expected;
    };
    // The trimmed size is one past the largest x and y of any pixel with alpha, while transparent
    // columns on the left and rows on top are kept. For example, (2, 1) gives 3 x 2 and (0, 2)
    // gives 1 x 3.
    const Case cases[] = {
        {"all transparent", QSize(5, 4), {}, QSize(0, 0)},
        {"one pixel inside", QSize(5, 4), {QPoint(2, 1)}, QSize(3, 2)},
        {"far corners", QSize(5, 4), {QPoint(4, 0), QPoint(0, 3)}, QSize(5, 4)},
        {"left column only", QSize(5, 4), {QPoint(0, 2)}, QSize(1, 3)},
    };
    for (const Case& c : cases) {
        // Transparent pixels carry a colour: only alpha counts.
        QImage layer = Filled(c.size, qRgba(255, 255, 255, 0));
        for (QPoint p : c.opaque)
            layer.setPixel(p, qRgba(0, 0, 0, 1));
        EXPECT_EQ(TrimmedSize(layer), c.expected) << c.what;
    }
}

TEST(PixelsCrc, Crc32IsZlibsAndChains) {
    const QByteArray text = "123456789";
    // 0xCBF43926 is the standard CRC-32 check value for the nine digits, which zlib's crc32 also
    // gives.
    EXPECT_EQ(Crc32(0, text.constData(), std::size_t(text.size())), 0xCBF43926u);
    const std::uint32_t first = Crc32(0, text.constData(), 4);
    // Passing the CRC of the first four bytes as the start value continues over the other five to
    // the same result.
    EXPECT_EQ(Crc32(first, text.constData() + 4, 5), 0xCBF43926u);
}

// Longer inputs take the folded path for their whole 16-byte blocks: every
// length around the block and lane sizes, from any start, and split anywhere,
// must give zlib's value.
TEST(PixelsCrc, LongInputsGiveZlibsValue) {
    std::vector<unsigned char> data(4096 + 37);
    std::uint32_t seed = 12345;
    for (unsigned char& b : data) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    auto zlib = [&](std::uint32_t crc, std::size_t from, std::size_t n) {
        return std::uint32_t(crc32(uLong(crc), data.data() + from, uInt(n)));
    };
    // Lengths sit on either side of multiples of 16 and 64, start offsets 1 and 7 misalign the
    // data, and the starts 0, the check value and all-ones exercise the incoming CRC.
    for (std::size_t n : {63, 64, 65, 79, 80, 127, 128, 129, 143, 191, 192, 200, 255, 256, 1000, 4096, 4133})
        for (std::size_t from : {0, 1, 7})
            for (std::uint32_t start : {0u, 0xCBF43926u, 0xFFFFFFFFu}) {
                if (from + n > data.size()) continue;
                EXPECT_EQ(Crc32(start, data.data() + from, n), zlib(start, from, n)) << n << " from " << from << " start " << start;
            }
    // Cuts at 0 and at the full length leave one half empty; each split must chain to the CRC of
    // the whole buffer.
    for (std::size_t cut : {0, 5, 64, 100, 2000, 4133}) {
        const std::uint32_t first = Crc32(0, data.data(), cut);
        EXPECT_EQ(Crc32(first, data.data() + cut, data.size() - cut), zlib(0, 0, data.size())) << cut;
    }
    const std::vector<unsigned char> zeros(300, 0), ones(300, 0xFF);
    EXPECT_EQ(Crc32(0, zeros.data(), zeros.size()), std::uint32_t(crc32(0, zeros.data(), uInt(zeros.size()))));
    EXPECT_EQ(Crc32(0, ones.data(), ones.size()), std::uint32_t(crc32(0, ones.data(), uInt(ones.size()))));
}

TEST(PixelsCrc, ImageCrcHashesExtensionWidthAndRows) {
    QImage image(3, 2, QImage::Format_ARGB32);
    // With a size of 2 x 2 the third column of each row is left out. Each QRgb is written low byte
    // first, so 0x11223344 becomes 44 33 22 11.
    const QRgb px[2][3] = {{0x11223344u, 0x80FF0000u, 0x00000000u}, {0xFF010203u, 0x7F0A0B0Cu, 0x12345678u}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, px[y][x]);

    // ".png", the width 2 little-endian, then the first 2 pixels of each row
    // as little-endian ARGB, all in one zlib CRC.
    const unsigned char bytes[] = {'.',  'p',  'n',  'g',  2,    0,    0,    0,    0x44, 0x33, 0x22, 0x11,
                                   0x00, 0x00, 0xFF, 0x80, 0x03, 0x02, 0x01, 0xFF, 0x0C, 0x0B, 0x0A, 0x7F};
    const auto zlibCrc = [&](uLong start) { return std::uint32_t(crc32(start, bytes, sizeof bytes)); };
    EXPECT_EQ(ImageCrc(".png", image, QSize(2, 2)), zlibCrc(0));
    EXPECT_EQ(ImageCrc(".png", image, QSize(2, 2), 0xDEADBEEFu), zlibCrc(0xDEADBEEFu));
    // The height only limits the rows; the extension is part of the content.
    EXPECT_NE(ImageCrc(".png", image, QSize(2, 1)), zlibCrc(0));
    EXPECT_NE(ImageCrc(".gif", image, QSize(2, 2)), zlibCrc(0));
}

TEST(BlurKernel, QuadraticWeightsAndFloodGain) {
    // With radius 5 and no flood there are 6 taps weighted (6 - i)^2 = 36, 25, 16, 9, 4, 1. They
    // are divided by 36 + 2 * (25 + 16 + 9 + 4 + 1) = 146, because taps 1 to 5 count on both
    // sides.
    const BlurKernel k = BlurKernel::Make(5.0, 0.0);
    const double raw[] = {36, 25, 16, 9, 4, 1};
    ASSERT_EQ(k.weights.size(), std::size(raw));
    for (std::size_t i = 0; i < k.weights.size(); ++i)
        EXPECT_DOUBLE_EQ(k.weights[i], raw[i] / 146) << i;
    EXPECT_DOUBLE_EQ(k.gain, 1.0);
    EXPECT_DOUBLE_EQ(k.weightRatio(), 36.0 / 146);

    // The expected gains fit (6 / (6 - 5 * flood))^2: flood 0 gives 1, 0.5 gives (6 / 3.5)^2, and
    // 1 gives 36.
    EXPECT_DOUBLE_EQ(BlurKernel::Make(5.0, 1.0).gain, 36.0);
    EXPECT_DOUBLE_EQ(BlurKernel::Make(5.0, 0.5).gain, (6 / 3.5) * (6 / 3.5));

    // A fractional radius: ceil(2.5) + 1 taps, (3.5 - i)^2.
    const BlurKernel f = BlurKernel::Make(2.5, 0.0);
    ASSERT_EQ(f.weights.size(), 4u);
    EXPECT_DOUBLE_EQ(f.weights[3] / f.weights[0], 0.25 / 12.25);
    // The centre counts once and the other taps twice, so the weights sum to 1 even for a
    // fractional radius.
    EXPECT_DOUBLE_EQ(f.weights[0] + 2 * (f.weights[1] + f.weights[2] + f.weights[3]), 1.0);

    // A radius of 400 would give 401 taps, but the kernel is held to 256.
    EXPECT_EQ(BlurKernel::Make(400.0, 0.0).weights.size(), 256u);
}

namespace {

// One byte per pixel, in rows of width bytes; blur passes width as the row stride and 1 as the
// step between pixels.
struct Channel {
    int width, height;
    std::vector<std::uint8_t> v;
    Channel(int w, int h, std::uint8_t fill = 0) : width(w), height(h), v(std::size_t(w * h), fill) {}
    std::uint8_t& at(int x, int y) { return v[std::size_t(y * width + x)]; }
    void blur(double radius, double flood, bool inverted = false) {
        BlurChannel(v.data(), width, height, width, 1, radius, flood, inverted);
    }
};

} // namespace

TEST(BlurChannel, SinglePixelSpreadsSymmetricallyAndKeepsItsSum) {
    for (double flood : {0.0, 0.5}) {
        const int size = 31, c = 15;
        Channel ch(size, size);
        // A single 255 sits at the centre of a 31 x 31 channel, far enough from the edges that the
        // radius-5 kernel never reaches them.
        ch.at(c, c) = 255;
        ch.blur(5.0, flood);
        const double gain = BlurKernel::Make(5.0, flood).gain;
        long sum = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                sum += ch.at(x, y);
                const int dx = std::abs(x - c), dy = std::abs(y - c);
                if (dx > 5 || dy > 5) {
                    EXPECT_EQ(ch.at(x, y), 0) << x << "," << y;
                    continue;
                }
                EXPECT_EQ(ch.at(x, y), ch.at(2 * c - x, y)) << x << "," << y;
                EXPECT_EQ(ch.at(x, y), ch.at(x, 2 * c - y)) << x << "," << y;
                // Values mirror across both axes and across the diagonal, and they never rise
                // moving outward along a row.
                EXPECT_EQ(ch.at(x, y), ch.at(c + (y - c), c + (x - c))) << x << "," << y;
                if (dx < 5) {
                    EXPECT_GE(ch.at(x, y), ch.at(x + (x >= c ? 1 : -1), y));
                }
            }
        // The separable product of the weights, e.g. 255 * 36 * 25 / 146^2 next
        // to the centre, times the gain.
        const double raw[] = {36, 25, 16, 9, 4, 1};
        // Each pixel is close to gain * 255 * raw[dx] * raw[dy] / 146^2. At the centre that is 255
        // * 1296 / 21316, about 15.5 before the gain, and the tolerance covers rounding to a byte.
        for (int dy = 0; dy <= 5; ++dy)
            for (int dx = 0; dx <= 5; ++dx)
                EXPECT_NEAR(ch.at(c + dx, c + dy), gain * 255 * raw[dx] * raw[dy] / (146.0 * 146.0), 0.5001)
                    << dx << "," << dy;
        // The total stays near 255 times the gain, within the accumulated rounding of the 121
        // nonzero byte values.
        EXPECT_NEAR(double(sum), 255 * gain, 10) << flood;
    }
}

TEST(BlurChannel, FlatAreasKeepTheirValueAndTheOutsideCountsAsZero) {
    Channel ch(30, 20, 77);
    ch.blur(3.0, 0.0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // Radius 3 reaches 3 pixels, so only pixels at least 3 from every side see a full
            // kernel of 77s and keep that value.
            const bool inside = x >= 3 && x < 27 && y >= 3 && y < 17;
            if (inside) {
                EXPECT_EQ(ch.at(x, y), 77) << x << "," << y;
            } else {
                EXPECT_LT(ch.at(x, y), 77) << x << "," << y;
            }
        }
    // Along an edge: 77 * (16 + 2 * 9 + 2 * 4 + 2 * 1 - 9 - 4 - 1) / 44.
    EXPECT_EQ(ch.at(0, 10), std::lround(77 * 30 / 44.0));
    EXPECT_LT(ch.at(0, 0), ch.at(0, 10));
}

TEST(BlurChannel, InvertedBlursTheComplement) {
    // All 0: the complement is 255 everywhere but beyond the edges, so only
    // the edges come out above 0.
    Channel ch(20, 20, 0);
    ch.blur(3.0, 0.0, true);
    EXPECT_EQ(ch.at(10, 10), 0);
    EXPECT_EQ(ch.at(3, 3), 0);
    EXPECT_EQ(ch.at(0, 10), std::lround(255 - 255 * 30 / 44.0));
    EXPECT_GT(ch.at(0, 0), ch.at(0, 10));

    // Flood amplifies what comes out: round(gain * (255 - blurred complement)).
    // Row 4 of 9 sees no edge vertically.
    Channel edge(20, 9, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 10; x < 20; ++x)
            edge.at(x, y) = 255;
    Channel flooded = edge;
    edge.blur(3.0, 0.0, true);
    flooded.blur(3.0, 0.5, true);
    const double gain = BlurKernel::Make(3.0, 0.5).gain;
    // Just left of the step: 255 - 255 * (16 + 9 + 4 + 1) / 44.
    EXPECT_EQ(edge.at(9, 4), std::lround(255 - 255 * 30 / 44.0));
    EXPECT_EQ(flooded.at(9, 4), std::lround(gain * (255 - 255 * 30 / 44.0)));
    // (5, 4) is 4 columns from the step, so the complement is 255 across the whole kernel and the
    // result is 0. (14, 4) is 4 columns into the 255 side, where the complement is 0, and comes
    // out 255.
    EXPECT_EQ(flooded.at(5, 4), 0);
    EXPECT_EQ(flooded.at(14, 4), 255);
}

TEST(BlurChannel, StepBlursOneChannelOfAPixelImage) {
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 40));
    image.setPixel(6, 6, qRgba(10, 255, 30, 40));
    // QRgb is stored as a 32-bit word 0xAARRGGBB, so green is byte 1 of each pixel on
    // little-endian machines and byte 2 on big-endian ones.
    const int green = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 1 : 2;
    // Passing the green byte, a stride of bytesPerLine and a step of 4 blurs green alone, in
    // place.
    BlurChannel(image.bits() + green, 12, 12, int(image.bytesPerLine()), 4, 2.0, 0.0, false);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const QRgb p = image.pixel(x, y);
            EXPECT_EQ(qRed(p), 10);
            EXPECT_EQ(qBlue(p), 30);
            EXPECT_EQ(qAlpha(p), 40);
        }
    EXPECT_GT(qGreen(image.pixel(6, 6)), 20);
    EXPECT_GT(qGreen(image.pixel(7, 6)), qGreen(image.pixel(8, 6)));
    // The bright pixel spreads evenly left and right and fades away from the centre, while red,
    // blue and alpha stay as filled.
    EXPECT_EQ(qGreen(image.pixel(5, 6)), qGreen(image.pixel(7, 6)));

    // Radius 0 leaves everything as it was.
    const QImage before = image.copy();
    // Even inverted and with full flood, a radius of 0 changes no byte.
    BlurChannel(image.bits() + green, 12, 12, int(image.bytesPerLine()), 4, 0.0, 1.0, true);
    EXPECT_EQ(image, before);
}
