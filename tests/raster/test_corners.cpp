#include "rastertest.h"
#include "raster/corners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace pl::raster;

namespace {

using test::Filled;

CornerRadii Radii(Corner c, int h, int v, bool twoValues = true) {
    CornerRadii r;
    r.h[c] = h;
    r.v[c] = v;
    r.twoValues[c] = twoValues;
    return r;
}

// The corner of `box` at which corner `c` lies and the direction inward.
struct CornerFrame {
    QPoint outer; // the box's pixel at the corner
    int inX, inY; // +1 when inward is right/down
};

CornerFrame Frame(Corner c, const QRect& box) {
    const bool left = c == TopLeft || c == BottomLeft, top = c == TopLeft || c == TopRight;
    return {QPoint(left ? box.left() : box.right(), top ? box.top() : box.bottom()), left ? 1 : -1,
            top ? 1 : -1};
}

} // namespace

// Every corner, in a box set off by margins: the alpha taken away equals the
// area outside the quarter ellipse, pixels wholly outside are cleared, pixels
// wholly inside and everything outside the corner box are untouched.
TEST(Corners, CoverageIsTheExactEllipseArea) {
    const QRect box(2, 3, 30, 25);
    struct Case {
        Corner corner;
        int h, v;
    } cases[] = {{TopLeft, 10, 10}, {TopRight, 10, 10}, {BottomLeft, 12, 6}, {BottomRight, 7, 13}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(int(tc.corner));
        QImage layer = Filled(QSize(35, 31), 0xff336699);
        BoxBorder border;
        border.box = box;
        QRect inner = box;
        ApplyRoundedCorners(layer, Radii(tc.corner, tc.h, tc.v), border, inner);

        const CornerFrame f = Frame(tc.corner, box);
        double area = 0;
        for (int y = 0; y < layer.height(); ++y) {
            for (int x = 0; x < layer.width(); ++x) {
                const QRgb p = layer.pixel(x, y);
                // Distance inward from the box corner, in pixels.
                const int i = (x - f.outer.x()) * f.inX, j = (y - f.outer.y()) * f.inY;
                if (i < 0 || j < 0 || i >= tc.h || j >= tc.v) {
                    ASSERT_EQ(p, 0xff336699u) << x << "," << y;
                    continue;
                }
                area += qAlpha(p) / 255.0;
                // Pixel edges relative to the ellipse's centre, outward positive.
                const double nearX = tc.h - i - 1, farX = tc.h - i, nearY = tc.v - j - 1, farY = tc.v - j;
                auto inside = [&](double ex, double ey) {
                    return (ex / tc.h) * (ex / tc.h) + (ey / tc.v) * (ey / tc.v);
                };
                if (inside(nearX, nearY) >= 1) {
                    EXPECT_EQ(p, 0u) << x << "," << y;
                } else if (inside(farX, farY) <= 1) {
                    EXPECT_EQ(p, 0xff336699u) << x << "," << y;
                } else {
                    EXPECT_TRUE(p == 0 || (p & 0xffffff) == 0x336699u) << x << "," << y;
                }
            }
        }
        EXPECT_NEAR(area, std::numbers::pi * tc.h * tc.v / 4, 0.005 * std::numbers::pi * tc.h * tc.v / 4);
    }
}

TEST(Corners, InnerExcludesTheCornerBoxes) {
    QImage layer = Filled(QSize(50, 40), 0xffffffff);
    BoxBorder border;
    border.box = QRect(5, 5, 40, 30);
    CornerRadii r;
    r.h = {10, 4, 6, 3}; // TopLeft, BottomLeft, TopRight, BottomRight
    r.v = {8, 5, 12, 2};
    QRect inner = QRect(6, 6, 38, 28);
    ApplyRoundedCorners(layer, r, border, inner);
    EXPECT_EQ(inner, QRect(QPoint(15, 17), QPoint(38, 29)));

    // Radii that meet leave an empty span at the middle rather than a negative one.
    CornerRadii both = Radii(TopLeft, 5, 16);
    both.h[BottomLeft] = 5;
    both.v[BottomLeft] = 16;
    QRect pill = border.box;
    ApplyRoundedCorners(layer, both, border, pill);
    EXPECT_EQ(pill.height(), 0);
    EXPECT_EQ(pill.top(), 20);
    EXPECT_EQ(pill.left(), 10);
}

TEST(Corners, LimitRadii) {
    struct Case {
        const char* name;
        CornerRadii in;
        std::array<int, 4> borderWidth; // top, right, bottom, left
        std::array<int, 4> h, v;        // expected
    };
    auto two = [](std::array<int, 4> h, std::array<int, 4> v) {
        CornerRadii r;
        r.h = h;
        r.v = v;
        r.twoValues = {true, true, true, true};
        return r;
    };
    auto single = [](CornerRadii r, Corner c) {
        r.twoValues[c] = false;
        return r;
    };
    // Box 21 x 30. Corner order: TopLeft, BottomLeft, TopRight, BottomRight.
    const Case cases[] = {
        {"fits", two({8, 0, 12, 0}, {3, 0, 3, 0}), {}, {8, 0, 12, 0}, {3, 0, 3, 0}},
        {"larger takes the rest", two({15, 0, 8, 0}, {3, 0, 3, 0}), {}, {13, 0, 8, 0}, {3, 0, 3, 0}},
        {"both over half", two({15, 0, 12, 0}, {3, 0, 3, 0}), {}, {11, 0, 10, 0}, {3, 0, 3, 0}},
        {"vertical side", two({2, 2, 0, 0}, {25, 20, 0, 0}), {}, {2, 2, 0, 0}, {15, 15, 0, 0}},
        {"bottom side", two({0, 5, 0, 18}, {0, 4, 0, 4}), {}, {0, 5, 0, 16}, {0, 4, 0, 4}},
        {"single-valued follows",
         single(two({15, 0, 10, 0}, {15, 0, 2, 0}), TopLeft),
         {},
         {11, 0, 10, 0},
         {11, 0, 2, 0}},
        {"clamp to width minus opposite border",
         two({18, 0, 0, 0}, {3, 0, 0, 0}),
         {0, 6, 0, 0},
         {15, 0, 0, 0},
         {3, 0, 0, 0}},
        {"clamp single-valued",
         single(two({18, 0, 0, 0}, {18, 0, 0, 0}), TopLeft),
         {0, 6, 0, 0},
         {15, 0, 0, 0},
         {15, 0, 0, 0}},
        {"clamp to height minus opposite border",
         two({0, 0, 0, 4}, {0, 0, 0, 29}),
         {5, 0, 0, 0},
         {0, 0, 0, 4},
         {0, 0, 0, 25}},
        {"single-valued not below zero",
         single(two({0, 0, 0, 20}, {0, 0, 0, 2}), BottomRight),
         {0, 0, 0, 9},
         {0, 0, 0, 12},
         {0, 0, 0, 0}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        BoxBorder border;
        border.box = QRect(4, 4, 21, 30);
        border.width = tc.borderWidth;
        CornerRadii r = tc.in;
        LimitRadii(r, border);
        EXPECT_EQ(r.h, tc.h);
        EXPECT_EQ(r.v, tc.v);
    }
}

// A 30 x 30 box with a 3-pixel border of a different colour on each edge and
// all corners rounded by 12: along the curve the border follows the ellipse
// in the colour of the nearer edge; the background stays inside it. Where one
// of the two edges is missing nothing is redrawn.
TEST(Corners, BorderFollowsTheCurve) {
    const QRgb top = 0xffff0000, right = 0xff00ff00, bottom = 0xff0000ff, left = 0xffffff00,
               fill = 0xffffffff;
    for (bool leftVisible : {true, false}) {
        SCOPED_TRACE(leftVisible);
        const QRect box(0, 0, 30, 30);
        QImage layer = Filled(box.size(), fill);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                if (y < 3)
                    layer.setPixel(x, y, top);
                else if (y >= 27)
                    layer.setPixel(x, y, bottom);
                else if (x < 3)
                    layer.setPixel(x, y, leftVisible ? left : fill);
                else if (x >= 27)
                    layer.setPixel(x, y, right);
            }
        BoxBorder border;
        border.box = box;
        border.width = {3, 3, 3, leftVisible ? 3 : 0};
        border.color = {top, right, bottom, left};
        border.visible = {true, true, true, leftVisible};
        CornerRadii r;
        r.h = {12, 12, 12, 12};
        r.v = {12, 12, 12, 12};
        QRect inner = box;
        ApplyRoundedCorners(layer, r, border, inner);

        struct Probe {
            Corner corner;
            QRgb horizontal, vertical;
        } probes[] = {{TopLeft, leftVisible ? top : fill, leftVisible ? left : fill},
                      {BottomLeft, leftVisible ? bottom : fill, leftVisible ? left : fill},
                      {TopRight, top, right},
                      {BottomRight, bottom, right}};
        for (const Probe& p : probes) {
            SCOPED_TRACE(int(p.corner));
            const CornerFrame f = Frame(p.corner, box);
            // Offsets from the ellipse's centre (outward): wholly within the
            // 9..12 ring, off the straight edges, on either side of the diagonal.
            auto at = [&](int outX, int outY) {
                return layer.pixel(f.outer.x() + f.inX * (11 - outX), f.outer.y() + f.inY * (11 - outY));
            };
            EXPECT_EQ(at(8, 6), p.vertical);
            EXPECT_EQ(at(6, 8), p.horizontal);
            EXPECT_EQ(at(3, 3), fill);
            EXPECT_EQ(at(11, 11), 0u);
        }
    }
}
