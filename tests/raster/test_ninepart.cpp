#include "raster/ninepart.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pl::raster;

namespace {

// A button: a border of `edge` pixels whose rows and columns differ from one
// another and from the uniform middle.
QImage Button(QSize size, int edge) {
    QImage img(size, QImage::Format_ARGB32);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
            QRgb p = 0xff80c0ff; // the middle
            if (dx < edge && dy < edge)
                p = qRgba(5 * x, 5 * y, 200, 255); // corners
            else if (dx < edge)
                p = qRgba(10 + 5 * x, 0, 0, 255); // left and right edges
            else if (dy < edge)
                p = qRgba(0, 10 + 5 * y, 0, 255); // top and bottom edges
            img.setPixel(x, y, p);
        }
    return img;
}

} // namespace

TEST(NinePart, FindStretchStrip) {
    struct Case {
        const char* name;
        QSize size;
        int edge;
        bool stretchesX, stretchesY;
        QRect expected;
    } cases[] = {
        {"button", {40, 20}, 3, false, false, QRect(3, 3, 34, 14)},
        {"button stretching", {40, 20}, 3, true, true, QRect(3, 3, 34, 14)},
        // The uniform middle is 10 of 40: too short unless the element stretches that way.
        {"short middle kept when stretching", {40, 40}, 15, false, true, QRect(15, 15, 0, 10)},
        {"short middle dropped", {40, 40}, 15, true, false, QRect(15, 15, 10, 0)},
        {"both dropped", {40, 40}, 15, false, false, QRect(15, 15, 0, 0)},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const QImage layer = Button(tc.size, tc.edge);
        const QRect inner = layer.rect().adjusted(2, 2, -2, -2);
        const QRect strip = FindStretchStrip(layer, inner, tc.stretchesX, tc.stretchesY);
        EXPECT_EQ(strip.x(), tc.expected.x());
        EXPECT_EQ(strip.y(), tc.expected.y());
        EXPECT_EQ(strip.width(), tc.expected.width());
        EXPECT_EQ(strip.height(), tc.expected.height());
    }
}

// The strip starts from the centre of `inner`, not of the layer.
TEST(NinePart, StripGrowsFromTheInnerCentre) {
    QImage layer(30, 10, QImage::Format_ARGB32);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 10; ++y)
            layer.setPixel(x, y, x < 20 ? 0xff000000 : qRgba(0, 0, 10 * x, 255));
    EXPECT_EQ(FindStretchStrip(layer, QRect(2, 0, 10, 10), true, true), QRect(0, 0, 20, 10));
    EXPECT_EQ(FindStretchStrip(layer, QRect(22, 0, 6, 10), true, true), QRect(25, 0, 1, 10));
}

TEST(NinePart, CutNine) {
    const QImage layer = Button(QSize(40, 20), 3);
    struct Case {
        QRect strip;
        std::array<QSize, 9> sizes;
    } cases[] = {
        {QRect(3, 3, 34, 14),
         {QSize(3, 3), QSize(1, 3), QSize(3, 3), QSize(3, 1), QSize(1, 1), QSize(3, 1), QSize(3, 3),
          QSize(1, 3), QSize(3, 3)}},
        // Empty vertically, at row 0: no top row of parts, the bottom row is whole.
        {QRect(5, 0, 30, 0),
         {QSize(0, 0), QSize(0, 0), QSize(0, 0), QSize(5, 1), QSize(1, 1), QSize(5, 1), QSize(5, 20),
          QSize(1, 20), QSize(5, 20)}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.strip.y());
        const auto parts = CutNine(layer, tc.strip);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(parts[i].size(), tc.sizes[i]) << NinePartSuffixes[i];
            EXPECT_EQ(parts[i].isNull(), tc.sizes[i].isEmpty()) << NinePartSuffixes[i];
        }
        const int right = tc.strip.x() + tc.strip.width(), bottom = tc.strip.y() + tc.strip.height();
        EXPECT_EQ(parts[8].pixel(0, 0), layer.pixel(right, bottom));
        EXPECT_EQ(parts[4].pixel(0, 0), layer.pixel(tc.strip.x(), tc.strip.y()));
        EXPECT_EQ(parts[5].pixel(0, 0), layer.pixel(right, tc.strip.y()));
    }
}
