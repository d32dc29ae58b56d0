// Element painting: borders, backgrounds, design-time decorations, caches,
// invalidation, hit testing, and golden pictures of `pageloom render`.
//
// Golden pictures live in tests/fixtures/render/<name>.png. After an intended
// change of the painting, refresh them with
//     PAGELOOM_UPDATE_GOLDEN=1 build/tests/test_model --gtest_filter='RenderGolden*'
// and look at the new pictures before committing them. A failing comparison
// writes <name>.actual.png and <name>.expected.png into render-failures/ under
// the working directory (the build's tests folder under ctest), or under
// $PAGELOOM_RENDER_OUT when set, and names the place in the failure message.
#include "documents/pagecontainer.h"
#include "model/painting.h"
#include "model/plpanel.h"
#include "model/style.h"

// cmdRender lives in the command-line front end, which is not part of the
// core library the tests link; compiling it in lets the tests run the verb.
#include "cli/render.cpp"

#include "../guiapp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace pl;

namespace {

// Edge numbers as border() and setMargin() take them; 0, used by many tests, addresses all four
// edges at once.
constexpr int Top = 1, Bottom = 2, Left = 3, Right = 4;

// TCSSColor values (red in the low byte).
constexpr TCSSColor cWhite = 0xFFFFFF, cBlack = 0, cRed = 0x0000FF, cGreen = 0x00FF00, cBlue = 0xFF0000,
                    cYellow = 0x00FFFF;
// TCSSColor counts transparency in its top byte, where 0 is opaque. So withAlpha(cRed, 64) =
// 0xBF0000FF (255 - 64 = 0xBF), and alpha 255 leaves the top byte 0.
constexpr TCSSColor withAlpha(TCSSColor c, int alpha) {
    return (TCSSColor(255 - alpha) << 24) | (c & 0xFFFFFF);
}

// 0xRRGGBB of a TCSSColor, for comparing with picture pixels.
QRgb rgbOf(TCSSColor c) {
    // Red sits in the low byte and blue in the third, the reverse of QRgb, so cBlue 0xFF0000
    // becomes qRgb(0, 0, 255).
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
// Predicts `over` painted at opacity alpha on an opaque `under`, per channel with rounding. Red
// over blue at 128 gives red (255*128+127)/255 = 128 and blue (255*127+127)/255 = 127.
QRgb blend(QRgb over, QRgb under, int alpha) {
    auto mix = [&](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
    return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
                mix(qBlue(over), qBlue(under)));
}

// Compares only red, green and blue, each within `tolerance`; alpha is ignored. A failure reports
// both colours as six hex digits.
testing::AssertionResult sameColor(QRgb actual, QRgb expected, int tolerance = 0) {
    if (std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
        std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
        std::abs(qBlue(actual) - qBlue(expected)) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << QStringLiteral("#%1 instead of #%2")
                                              .arg(actual & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                              .arg(expected & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                              .toStdString();
}

// A tree without a document: a root with a white background and elements on it.
struct Scene {
    // The scene owns the root and deletes it in its destructor; copying is disabled so two scenes
    // never delete the same root.
    TplPanel* root = new TplPanel;
    explicit Scene(int w = 200, int h = 150, TCSSColor background = cWhite) {
        root->setBounds(0, 0, w, h);
        root->style()->setBackgroundColor(background);
    }
    ~Scene() { delete root; }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Creates a T (TplPanel by default, Templated where a test needs an overridden method) under
    // `parent`, or under the root when `parent` is null.
    template <class T = TplPanel> T* add(QRect r, TplCustomPanel* parent = nullptr) {
        T* e = new T;
        e->setParent(parent ? parent : root);
        e->setBounds(r.x(), r.y(), r.width(), r.height());
        return e;
    }
    // RenderTree's picture is converted to ARGB32 so that pixel() reads, and comparisons of
    // incremental with cold pictures, always deal with one format.
    QImage render() { return RenderTree(*root).convertToFormat(QImage::Format_ARGB32); }
    // The same picture from nothing: every cache dropped.
    QImage renderCold() {
        dropCaches(*root);
        return render();
    }
    // Resets each element's caches to a default TPaintCaches, descending only through children
    // that are TplCustomPanel. The next render then paints everything from nothing.
    static void dropCaches(TplCustomPanel& e) {
        e.ensurePaintCaches() = TPaintCaches();
        for (TControlBase* c : e.children())
            if (auto* ce = dynamic_cast<TplCustomPanel*>(c)) dropCaches(*ce);
    }
};

void setBorder(TplCustomPanel* e, int edge, TCSSBorderStyle style, int width, TCSSColor color) {
    e->style()->border(edge)->setBorderStyle(style);
    e->style()->border(edge)->setWidth(width);
    e->style()->border(edge)->setColor(color);
}

// Test mode on for the lifetime of the object.
struct LiveMode {
    // Saves the mode in force and restores it in the destructor, so one case's mode cannot leak
    // into the next case or test, even when an assertion leaves the scope early.
    explicit LiveMode(bool on = true) : was(TplCustomPanel::liveMode()) { TplCustomPanel::setLiveMode(on); }
    ~LiveMode() { TplCustomPanel::setLiveMode(was); }
    bool was;
};

// Text needs a GUI application; only the suites that draw text make one, so
// the other model tests keep running without.
class WithGui : public testing::Test {
  protected:
    // One application per suite rather than per test; it is deleted and the pointer cleared when
    // the suite ends.
    static void SetUpTestSuite() { s_app = pl::test::MakeGuiApplication(); }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }
    static inline QGuiApplication* s_app = nullptr;
};

// Runs of one colour along a row (or column) of a picture.
struct ColorRun {
    int start, length;
    bool on;
};
// A pixel is "on" when no channel is further than `tolerance` from the colour.
std::vector<ColorRun> runs(const QImage& img, QPoint from, QPoint step, int count, QRgb color,
                           int tolerance = 0) {
    // Walks `count` pixels from `from` by `step` and opens a new run whenever on/off changes. For
    // example, on, on, off, on gives {0,2,on}, {2,1,off}, {3,1,on}.
    std::vector<ColorRun> out;
    for (int i = 0; i < count; ++i) {
        const QPoint p = from + step * i;
        const bool on = sameColor(img.pixel(p), color, tolerance);
        // The first pixel always opens a run, so an empty result only happens when count is 0.
        if (out.empty() || out.back().on != on)
            out.push_back({i, 1, on});
        else
            ++out.back().length;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Borders

TEST(BorderPainting, SolidEdgesFillTheirTrapezoidsAndTheBackgroundFillsThePaddingBox) {
    // The element spans 20..120 by 20..100, but its 4-pixel margin on every side moves the border
    // box in to 24..116 by 24..96, the values x0..y1 below hold.
    Scene s;
    TplPanel* e = s.add(QRect(20, 20, 100, 80));
    e->style()->setMargin(0, QStringLiteral("4"));
    setBorder(e, Top, cbsSolid, 3, cRed);
    setBorder(e, Bottom, cbsSolid, 7, cBlue);
    setBorder(e, Left, cbsSolid, 6, cYellow);
    setBorder(e, Right, cbsSolid, 2, cBlack);
    e->style()->setBackgroundColor(cGreen);
    const QImage img = s.render();
    const int x0 = 24, y0 = 24, x1 = 116, y1 = 96; // border box, exclusive right and bottom
    struct Probe {
        QPoint p;
        TCSSColor color;
    } probes[] = {
        {{21, 21}, cWhite},          // margin: what lies below
        {{70, y0 + 1}, cRed},        // top
        {{70, y1 - 1}, cBlue},       // bottom
        {{70, y1 - 7}, cBlue},       // bottom, innermost row
        {{x0 + 1, 60}, cYellow},     // left
        {{x1 - 1, 60}, cBlack},      // right
        {{x0 + 5, y0 + 1}, cRed},    // top-left corner, above the mitre
        {{x0 + 1, y0 + 2}, cYellow}, // top-left corner, below the mitre
        {{x0 + 6, 60}, cGreen},      // padding box starts inside the borders
        {{x1 - 3, y1 - 8}, cGreen},  // padding box corner
        {{x1 + 1, 60}, cWhite},      // right margin
    };
    // The top-left probes straddle the diagonal where the 3-pixel top edge meets the 6-pixel left
    // edge. (x0+5, y0+1) lies above it and is red; (x0+1, y0+2) lies below it and is yellow.
    for (const Probe& p : probes)
        EXPECT_TRUE(sameColor(img.pixel(p.p), rgbOf(p.color))) << p.p.x() << "," << p.p.y();
    // Trapezoids meet without gaps: every pixel of the border ring has an edge colour.
    int holes = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Skips the padding box, which starts 6 pixels in from the left, 3 from the top, 2
            // from the right and 7 from the bottom, so only the border ring is checked.
            if (x >= x0 + 6 && x < x1 - 2 && y >= y0 + 3 && y < y1 - 7) continue;
            const QRgb c = img.pixel(x, y) & 0xFFFFFF;
            if (c != (rgbOf(cRed) & 0xFFFFFF) && c != (rgbOf(cBlue) & 0xFFFFFF) &&
                c != (rgbOf(cYellow) & 0xFFFFFF) && c != (rgbOf(cBlack) & 0xFFFFFF))
                ++holes;
        }
    EXPECT_EQ(holes, 0);
}

TEST(BorderPainting, DashesAreSpreadEvenlyFromCornerToCorner) {
    struct Case {
        TCSSBorderStyle style;
        int width, dash, gap;
    } cases[] = {
        {cbsDashed, 1, 3, 3},  {cbsDashed, 2, 4, 2}, {cbsDashed, 3, 6, 3},
        {cbsDashed, 5, 10, 5}, {cbsDotted, 2, 4, 2}, // two-pixel dots are dashes
    };
    // For each style and width, the top edge's middle row and the left edge's middle column are
    // split into runs. Inner dashes must have exactly c.dash pixels. Gaps must have at least c.gap
    // pixels and differ by at most one. Their total stretch must stay below one more dash and gap.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " width " << c.width);
        Scene s(260, 120);
        TplPanel* e = s.add(QRect(10, 10, 233, 97));
        setBorder(e, 0, c.style, c.width, cBlue);
        const QImage img = s.render();
        // The centre row or column of the border, e.g. 2 for width 5 and 0 for width 1.
        const int mid = c.width / 2;
        for (bool horizontal : {true, false}) {
            const std::vector<ColorRun> r =
                horizontal ? runs(img, QPoint(10, 10 + mid), QPoint(1, 0), 233, rgbOf(cBlue))
                           : runs(img, QPoint(10 + mid, 10), QPoint(0, 1), 97, rgbOf(cBlue));
            // At least five runs: a dash at each corner with at least gap, dash, gap between them.
            ASSERT_GE(r.size(), 5u);
            // The first dash starts and the last one ends at a corner.
            EXPECT_TRUE(r.front().on);
            EXPECT_TRUE(r.back().on);
            // minGap starts at 1 << 20, far above any gap a 233-pixel edge can hold, so the first
            // gap found replaces it.
            int minGap = 1 << 20, maxGap = 0, stretch = 0;
            // The first and last runs are left out of the length checks; only their being dashes
            // is required.
            for (std::size_t i = 1; i + 1 < r.size(); ++i) {
                if (r[i].on) {
                    EXPECT_EQ(r[i].length, c.dash) << "dash " << i;
                } else {
                    minGap = std::min(minGap, r[i].length);
                    maxGap = std::max(maxGap, r[i].length);
                    stretch += r[i].length - c.gap;
                }
            }
            EXPECT_GE(minGap, c.gap);
            EXPECT_LE(maxGap - minGap, 1) << "gaps are spread evenly";
            EXPECT_LT(stretch, c.dash + c.gap) << "no room was left for another dash";
        }
    }
}

TEST(BorderPainting, DotsAreRoundAndSitOnTheEdgesCentreLine) {
    Scene s(260, 120);
    TplPanel* e = s.add(QRect(10, 10, 231, 60));
    setBorder(e, 0, cbsDotted, 7, cBlue);
    const QImage img = s.render();
    // Smoothed edges count as dot when nearer the dot's colour than the white below.
    const std::vector<ColorRun> r = runs(img, QPoint(10, 13), QPoint(1, 0), 231, rgbOf(cBlue), 127);
    int dots = 0;
    for (std::size_t i = 1; i + 1 < r.size(); ++i) {
        if (!r[i].on) continue;
        ++dots;
        EXPECT_EQ(r[i].length, 7);
        // A dot's run of 7 begins at r[i].start, so its centre column is 3 past that. The corners
        // of its square, three pixels left and up or right and down from the centre, must stay
        // near white.
        const int cx = 10 + r[i].start + 3;
        EXPECT_TRUE(sameColor(img.pixel(cx, 13), rgbOf(cBlue)));
        EXPECT_TRUE(sameColor(img.pixel(cx, 10), rgbOf(cBlue), 127)) << "full height at the middle";
        // Round: the corners of the dot's square stay clear.
        EXPECT_TRUE(sameColor(img.pixel(cx - 3, 10), rgbOf(cWhite), 8)) << cx;
        EXPECT_TRUE(sameColor(img.pixel(cx + 3, 16), rgbOf(cWhite), 8)) << cx;
    }
    EXPECT_GE(dots, 14); // 231 pixels hold 16 dots and gaps of 7
    // One-pixel dots alternate with one-pixel gaps.
    Scene thin(100, 40);
    TplPanel* t = thin.add(QRect(0, 0, 81, 20));
    setBorder(t, 0, cbsDotted, 1, cBlue);
    const std::vector<ColorRun> r1 = runs(thin.render(), QPoint(0, 0), QPoint(1, 0), 81, rgbOf(cBlue));
    // 81 runs over 81 pixels means each pixel differs in colour from its neighbour.
    EXPECT_EQ(r1.size(), 81u);
}

TEST(BorderPainting, DoubleBordersAreTwoBandsWithAGapShowingWhatLiesBelow) {
    struct Case {
        int width;
        // For width 9 the rows are 3 band, 3 gap, 3 band; for 6 they are 2, 2, 2; for 5 they are
        // 2, 1, 2. Below width 3 there is no gap.
        const char* rows; // from the outside in: b band, g gap
    } cases[] = {{1, "b"}, {2, "bb"}, {3, "bgb"}, {5, "bbgbb"}, {6, "bbggbb"}, {9, "bbbgggbbb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The root is red, so a gap pixel shows red rather than the element's green background,
        // which begins right after the border at 10 + width.
        Scene s(100, 100, cRed);
        TplPanel* e = s.add(QRect(10, 10, 80, 80));
        setBorder(e, 0, cbsDouble, c.width, cBlue);
        e->style()->setBackgroundColor(cGreen);
        const QImage img = s.render();
        for (int i = 0; i < c.width; ++i) {
            const TCSSColor want = c.rows[i] == 'b' ? cBlue : cRed;
            EXPECT_TRUE(sameColor(img.pixel(50, 10 + i), rgbOf(want))) << "top row " << i;
            // The right column is read inwards from x = 89, the element's last pixel column (10 +
            // 80 - 1).
            EXPECT_TRUE(sameColor(img.pixel(89 - i, 50), rgbOf(want))) << "right column " << i;
        }
        EXPECT_TRUE(sameColor(img.pixel(50, 10 + c.width), rgbOf(cGreen)));
    }
}

namespace {
// c = 0xC8A078: red 0x78, green 0xA0, blue 0xC8; shade L takes 60 x L off each channel.
constexpr TCSSColor c3D = 0xC8A078;
// A channel stops at 0 rather than going negative: shade 2 of red 0x78 is 0, and shade 3 of blue
// 0xC8 is 0xC8 - 180 = 0x14.
const QRgb s0 = qRgb(0x78, 0xA0, 0xC8), s1 = qRgb(0x3C, 0x64, 0x8C), s2 = qRgb(0, 0x28, 0x50),
           s3 = qRgb(0, 0, 0x14), black = qRgb(0, 0, 0);
// Fixed shades that fields and buttons get when they have no border colour of their own; they do
// not depend on c3D.
const QRgb n0 = qRgb(0xFF, 0xFF, 0xFF), n1 = qRgb(0xD4, 0xD0, 0xC8), n2 = qRgb(0x40, 0x40, 0x40),
           n3 = qRgb(0x80, 0x80, 0x80);

// The outside and inside half of each edge at its middle, for a 6-pixel border.
struct Halves {
    QRgb topOut, topIn, leftOut, leftIn, bottomOut, bottomIn, rightOut, rightIn;
};
// Samples each edge at the box's centre, one pixel and four pixels in from its outer side. With a
// 6-pixel border these fall in the outer and the inner three-pixel halves. box.right() and
// box.bottom() are the last pixels inside the box.
Halves halvesOf(const QImage& img, QRect box) {
    const int cx = box.center().x(), cy = box.center().y();
    return {img.pixel(cx, box.top() + 1),   img.pixel(cx, box.top() + 4),    img.pixel(box.left() + 1, cy),
            img.pixel(box.left() + 4, cy),  img.pixel(cx, box.bottom() - 1), img.pixel(cx, box.bottom() - 4),
            img.pixel(box.right() - 1, cy), img.pixel(box.right() - 4, cy)};
}
void expectHalves(const Halves& a, const Halves& e) {
    EXPECT_TRUE(sameColor(a.topOut, e.topOut)) << "top outside";
    EXPECT_TRUE(sameColor(a.topIn, e.topIn)) << "top inside";
    EXPECT_TRUE(sameColor(a.leftOut, e.leftOut)) << "left outside";
    EXPECT_TRUE(sameColor(a.leftIn, e.leftIn)) << "left inside";
    EXPECT_TRUE(sameColor(a.bottomOut, e.bottomOut)) << "bottom outside";
    EXPECT_TRUE(sameColor(a.bottomIn, e.bottomIn)) << "bottom inside";
    EXPECT_TRUE(sameColor(a.rightOut, e.rightOut)) << "right outside";
    EXPECT_TRUE(sameColor(a.rightIn, e.rightIn)) << "right inside";
}

// An element whose type template is a tag template of the given name.
class Templated : public TplPanel {
  public:
    TplCustomPanel* tpl = nullptr;
    // Returns whatever tpl points at, so a test can make the painter see a named template without
    // a document.
    TplCustomPanel* TypeTemplate() const override { return tpl; }
};
} // namespace

TEST(BorderPainting, GrooveRidgeInsetAndOutsetUseShadesOfTheColour) {
    struct Case {
        TCSSBorderStyle style;
        Halves expected;
    } cases[] = {
        // near edges (top, left): outer colour outside, inner colour inside; the far
        // edges of groove and ridge have their halves the other way round.
        {cbsGroove, {black, s0, black, s0, s0, black, s0, black}},
        {cbsRidge, {s1, s2, s1, s2, s2, s1, s2, s1}},
        {cbsInset, {s3, s2, s3, s2, s0, s1, s0, s1}},
        {cbsOutset, {s1, s0, s1, s0, s2, s3, s2, s3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        Scene s;
        TplPanel* e = s.add(QRect(20, 20, 100, 80));
        // Width 6 on all four edges, the size halvesOf assumes.
        setBorder(e, 0, c.style, 6, c3D);
        expectHalves(halvesOf(s.render(), QRect(20, 20, 100, 80)), c.expected);
    }
}

TEST(BorderPainting, ThinThreeDimensionalEdgesHaveOnlyTheOuterColour) {
    Scene s;
    TplPanel* e = s.add(QRect(20, 20, 100, 80));
    setBorder(e, 0, cbsInset, 1, c3D);
    e->style()->setBackgroundColor(cWhite);
    const QImage img = s.render();
    // At width 1 each edge keeps only its outer shade: s3 on the top row, s0 on the bottom row y =
    // 99. One row in, at y = 21, the white background already shows.
    EXPECT_TRUE(sameColor(img.pixel(70, 20), s3));
    EXPECT_TRUE(sameColor(img.pixel(70, 99), s0));
    EXPECT_TRUE(sameColor(img.pixel(70, 21), rgbOf(cWhite)));
}

TEST(BorderPainting, FieldsAndButtonsWithoutABorderColourGetTheDesktopShades) {
    struct Case {
        const char* templateName;
        TCSSBorderStyle style;
        bool ownColor;
        Halves expected;
    } cases[] = {
        {"edit", cbsInset, false, {n3, n2, n3, n2, n0, n1, n0, n1}},
        {"memo", cbsOutset, false, {n1, n0, n1, n0, n2, n3, n2, n3}},
        {"listbox", cbsGroove, false, {black, n0, black, n0, n0, black, n0, black}},
        // Buttons exchange the top and left colours of inset and outset.
        {"button", cbsOutset, false, {n0, n1, n0, n1, n2, n3, n2, n3}},
        {"filebutton", cbsInset, false, {n2, n3, n2, n3, n0, n1, n0, n1}},
        {"button", cbsRidge, false, {n1, n2, n1, n2, n2, n1, n2, n1}},
        // A colour of their own gives the computed shades; buttons still exchange.
        {"edit", cbsInset, true, {s3, s2, s3, s2, s0, s1, s0, s1}},
        {"button", cbsOutset, true, {s0, s1, s0, s1, s2, s3, s2, s3}},
        // Other templates are not native controls.
        {"p", cbsInset, true, {s3, s2, s3, s2, s0, s1, s0, s1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.templateName << " style " << int(c.style) << " own " << c.ownColor);
        // The template is a plain panel that only carries the name. It lives on the stack for the
        // case, and the element just points at it.
        Scene s;
        TplPanel tpl;
        tpl.setName(QString::fromLatin1(c.templateName));
        auto* e = s.add<Templated>(QRect(20, 20, 100, 80));
        e->tpl = &tpl;
        e->style()->border(0)->setBorderStyle(c.style);
        e->style()->border(0)->setWidth(6);
        // Without this line the border colour stays unset, and the native shades n0..n3 apply to
        // the named controls.
        if (c.ownColor) e->style()->border(0)->setColor(c3D);
        expectHalves(halvesOf(s.render(), QRect(20, 20, 100, 80)), c.expected);
    }
}

TEST(BorderPainting, SemiTransparentPaintIsBlendedOnceOverWhatLiesBelow) {
    Scene s(200, 150);
    // A full-size blue element under the others makes an opaque blue backdrop, so blend() against
    // blue predicts each semi-transparent pixel.
    s.add(QRect(0, 0, 200, 150))->style()->setBackgroundColor(cBlue);
    TplPanel* e = s.add(QRect(20, 20, 100, 80));
    setBorder(e, 0, cbsSolid, 6, withAlpha(cRed, 128));
    e->style()->setBackgroundColor(withAlpha(cGreen, 64));
    TplPanel* inset = s.add(QRect(130, 20, 60, 80));
    setBorder(inset, 0, cbsInset, 6, withAlpha(c3D, 128));
    const QImage img = s.render();
    const QRgb blue = rgbOf(cBlue);
    // (70,22) lies in the 6-pixel top border at y 20..25, and (70,60) in the background. A
    // tolerance of 2 allows for rounding in the painter.
    EXPECT_TRUE(sameColor(img.pixel(70, 22), blend(rgbOf(cRed), blue, 128), 2));
    EXPECT_TRUE(sameColor(img.pixel(70, 60), blend(rgbOf(cGreen), blue, 64), 2));
    // Both halves of an inset edge are laid down first and blended as one:
    // the inner shade is not seen through the outer one.
    EXPECT_TRUE(sameColor(img.pixel(160, 21), blend(s3, blue, 128), 2));
    EXPECT_TRUE(sameColor(img.pixel(160, 24), blend(s2, blue, 128), 2));
    EXPECT_TRUE(sameColor(img.pixel(160, 98), blend(s0, blue, 128), 2));
    // A fully transparent border draws nothing.
    TplPanel* clear = s.add(QRect(0, 110, 40, 40));
    setBorder(clear, 0, cbsSolid, 5, CSSColorTransparent);
    EXPECT_TRUE(sameColor(s.render().pixel(2, 130), blue));
}

// ---------------------------------------------------------------------------
// Design-time decorations

TEST(DesignDecorations, TransparentElementsWithoutBordersShowADashedOutlineInTheDesignerOnly) {
    struct Case {
        const char* what;
        bool live;
        std::function<void(TplPanel*)> setup;
        bool outline;
    } cases[] = {
        {"transparent, designer", false, [](TplPanel*) {}, true},
        {"transparent, test mode", true, [](TplPanel*) {}, false},
        {"semi-transparent background", false,
         [](TplPanel* e) { e->style()->setBackgroundColor(withAlpha(cGreen, 100)); }, true},
        {"opaque but with a margin", false,
         [](TplPanel* e) {
             e->style()->setBackgroundColor(cGreen);
             e->style()->setMargin(0, QStringLiteral("5"));
         },
         true},
        {"plain", false, [](TplPanel* e) { e->style()->setBackgroundColor(cGreen); }, false},
        {"with a border", false, [](TplPanel* e) { setBorder(e, Left, cbsSolid, 1, cRed); }, false},
        {"with effects", false, [](TplPanel* e) { e->style()->effects()->setEnabled(true); }, false},
    };
    // The root is yellow so black dashes stand out. The element is 60 x 40 at (10,10), so its
    // corner pixels are (10,10), (69,10), (10,49) and (69,49).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveMode mode(c.live);
        Scene s(100, 100, cYellow);
        TplPanel* e = s.add(QRect(10, 10, 60, 40));
        c.setup(e);
        const QImage img = s.render();
        // Corners and the first pixels of each side are dashes; the fourth is a gap.
        const QPoint dashes[] = {{10, 10}, {12, 10}, {69, 10}, {10, 49}, {69, 49}, {10, 12}, {69, 47}};
        for (QPoint p : dashes)
            EXPECT_EQ(sameColor(img.pixel(p), rgbOf(cBlack)), c.outline) << p.x() << "," << p.y();
        // (13,10) and (10,13) are never black, not even with an outline, which pins the phase of
        // the dash pattern on both the top and the left side.
        EXPECT_FALSE(sameColor(img.pixel(13, 10), rgbOf(cBlack)));
        EXPECT_FALSE(sameColor(img.pixel(10, 13), rgbOf(cBlack)));
    }
}

using HiddenElements = WithGui;

TEST_F(HiddenElements, ShowAPlaceholderInTheDesignerAndNothingInTestMode) {
    // Counts pixels with qGray below 100 in r, including its right and bottom edges. Pure red and
    // pure blue fall below 100 as well, so the count is read only after the `own` check has shown
    // neither colour is present.
    auto darkPixels = [](const QImage& img, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(img.pixel(x, y)) < 100) ++n;
        return n;
    };
    struct Case {
        bool live, isTemplate, placeholder;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    // The designer shows the placeholder. Test mode hides it, except for templates, which keep it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "live " << c.live << " template " << c.isTemplate);
        LiveMode mode(c.live);
        Scene s(200, 100, cYellow);
        TplPanel* e = s.add(QRect(20, 20, 100, 40));
        e->setTemplate(c.isTemplate);
        e->style()->setBackgroundColor(cRed);
        setBorder(e, 0, cbsSolid, 3, cBlue);
        e->style()->setVisibility(cviHidden);
        const QImage img = s.render();
        const QRect area(20, 20, 100, 40);
        // Nothing of the element's own look.
        int own = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (sameColor(p, rgbOf(cRed), 30) || sameColor(p, rgbOf(cBlue), 30)) ++own;
            }
        EXPECT_EQ(own, 0);
        if (c.placeholder) {
            EXPECT_GT(darkPixels(img, area), 20); // the text "[hidden]"
            // The top 8 rows of the area must hold no dark pixel at all.
            EXPECT_EQ(darkPixels(img, QRect(20, 20, 100, 8)), 0) << "centred, not at the top";
        } else {
            EXPECT_EQ(darkPixels(img, area), 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Caches

TEST(PaintCaches, PlainElementsShareOneBitmapForBehindAndComposite) {
    struct Case {
        const char* what;
        std::function<void(TplPanel*)> setup;
        bool plain;
    } cases[] = {
        {"opaque background", [](TplPanel*) {}, true},
        {"opaque solid border", [](TplPanel* e) { setBorder(e, 0, cbsSolid, 3, cRed); }, true},
        {"inset border", [](TplPanel* e) { setBorder(e, 0, cbsInset, 3, cRed); }, true},
        {"invisible semi-transparent border",
         [](TplPanel* e) {
             // The colour is semi-transparent, but the style is then set to none, so nothing is
             // painted and the element stays plain.
             setBorder(e, 0, cbsSolid, 3, withAlpha(cRed, 10));
             e->style()->border(0)->setBorderStyle(cbsNone);
         },
         true},
        {"margin", [](TplPanel* e) { e->style()->setMargin(Top, QStringLiteral("1")); }, false},
        {"semi-transparent border",
         [](TplPanel* e) { setBorder(e, Right, cbsSolid, 1, withAlpha(cRed, 254)); }, false},
        {"dashed border", [](TplPanel* e) { setBorder(e, Bottom, cbsDashed, 2, cRed); }, false},
        {"dotted border", [](TplPanel* e) { setBorder(e, Bottom, cbsDotted, 2, cRed); }, false},
        {"double border", [](TplPanel* e) { setBorder(e, Bottom, cbsDouble, 3, cRed); }, false},
        {"transparent background", [](TplPanel* e) { e->style()->setBackgroundColor(CSSColorTransparent); },
         false},
        {"semi-transparent background",
         [](TplPanel* e) { e->style()->setBackgroundColor(withAlpha(cRed, 200)); }, false},
        {"hidden", [](TplPanel* e) { e->style()->setVisibility(cviHidden); }, false},
        {"effects", [](TplPanel* e) { e->style()->effects()->setEnabled(true); }, false},
        {"rounded corners",
         [](TplPanel* e) { e->style()->borderRadius()->setCorner(0, QStringLiteral("4")); }, false},
    };
    // Each case starts from an opaque green 50 x 50 element. IsPlain must agree with the case.
    // After Render, a plain element has one bitmap marked shared for both behind and composite;
    // any other element keeps two separate ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        TplPanel* e = s.add(QRect(10, 10, 50, 50));
        e->style()->setBackgroundColor(cGreen);
        c.setup(e);
        EXPECT_EQ(IsPlain(*e), c.plain);
        Render(*e);
        const TPaintCaches& pc = *e->paintCaches();
        EXPECT_TRUE(pc.behindValid && pc.compositeValid);
        EXPECT_EQ(pc.shared, c.plain);
        // Equal bit pointers show the two pictures really share storage, not just equal content.
        EXPECT_EQ(pc.behind.constBits() == pc.composite.constBits(), c.plain);
        // Only non-plain elements needed their parent's picture.
        EXPECT_EQ(s.root->paintCaches() != nullptr && s.root->paintCaches()->compositeValid, !c.plain);
    }
}

TEST(PaintCaches, BehindHoldsTheParentAndTheSiblingsBelowButNotThoseAbove) {
    Scene s(100, 100, cYellow);
    s.add(QRect(0, 0, 50, 100))->style()->setBackgroundColor(cRed); // below
    TplPanel* e = s.add(QRect(10, 10, 80, 80));
    e->style()->setMargin(0, QStringLiteral("10"));
    s.add(QRect(60, 0, 40, 100))->style()->setBackgroundColor(cBlue); // above
    Render(*e);
    const QImage& behind = e->paintCaches()->behind;
    // Behind pixels are relative to the element's box at (10,10). (5,40) is scene (15,50), on the
    // red sibling below. (45,40) is scene (55,50), on the yellow root. (75,40) is scene (85,50),
    // under the blue sibling above, which behind leaves out.
    EXPECT_TRUE(sameColor(behind.pixel(5, 40), rgbOf(cRed)));
    EXPECT_TRUE(sameColor(behind.pixel(45, 40), rgbOf(cYellow)));
    EXPECT_TRUE(sameColor(behind.pixel(75, 40), rgbOf(cYellow)));
    // On the canvas the element above covers the right part.
    EXPECT_TRUE(sameColor(s.render().pixel(85, 50), rgbOf(cBlue)));
}

// ---------------------------------------------------------------------------
// Invalidation

namespace {
// A page with a container P holding A (with a child D), an element B above A
// overlapping it, C above A not overlapping it, U below A overlapping it, Q
// above P overlapping A, and R above P overlapping P but not A. All of them
// have margins, so none is plain and each keeps a picture of what lies below.
struct Layered {
    Scene s{300, 200, cYellow};
    TplPanel *P, *U, *A, *D, *B, *C, *Q, *R;
    Layered() {
        // Positions are relative to each parent. In the scene, A spans 30..110, B spans 80..140
        // and overlaps A, C spans 150..200 and stays apart, Q spans 60..90 and overlaps A, and R
        // spans 180..240 by 120..180, touching P but not A.
        P = add(QRect(10, 10, 200, 150), nullptr, cWhite);
        U = add(QRect(0, 0, 60, 60), P, cRed);
        A = add(QRect(20, 20, 80, 80), P, withAlpha(cGreen, 160));
        D = add(QRect(10, 10, 30, 30), A, cBlue);
        B = add(QRect(70, 70, 60, 60), P, withAlpha(cRed, 128));
        C = add(QRect(140, 10, 50, 50), P, cBlue);
        Q = add(QRect(60, 60, 30, 30), nullptr, withAlpha(cBlue, 100));
        R = add(QRect(180, 120, 60, 60), nullptr, cRed);
    }
    TplPanel* add(QRect r, TplCustomPanel* parent, TCSSColor bg) {
        TplPanel* e = s.add(r, parent);
        e->style()->setMargin(0, QStringLiteral("2"));
        e->style()->setBackgroundColor(bg);
        return e;
    }
    std::vector<TplPanel*> all() const { return {P, U, A, D, B, C, Q, R}; }
    // How often each element's content has been painted, in the order of all(); an element with no
    // caches yet counts 0. The difference before and after a change gives the repaints it caused.
    std::vector<int> paints() const {
        std::vector<int> n;
        for (TplPanel* e : all())
            n.push_back(e->paintCaches() ? e->paintCaches()->contentPaints : 0);
        return n;
    }
};
bool behindValid(TplPanel* e) {
    return e->paintCaches() && e->paintCaches()->behindValid;
}
bool compositeValid(TplPanel* e) {
    return e->paintCaches() && e->paintCaches()->compositeValid;
}
} // namespace

TEST(Invalidation, AStyleChangeRefreshesTheElementAboveItAndInsideItOnly) {
    Layered l;
    l.s.render();
    // Taking the dirty rectangle here empties what the first render left, so the one taken below
    // holds only what the style change added.
    TakeDirtyRect(*l.s.root);
    const std::vector<int> before = l.paints();
    l.A->style()->setBackgroundColor(cBlack); // a partial invalidation
    // A's composite must be repainted, but its behind stays valid because nothing under A changed.
    // Each element that holds A in its behind picture and overlaps it loses that picture.
    EXPECT_FALSE(compositeValid(l.A));
    EXPECT_TRUE(behindValid(l.A));
    EXPECT_FALSE(behindValid(l.D)) << "descendant";
    EXPECT_FALSE(behindValid(l.B)) << "sibling above, overlapping";
    EXPECT_TRUE(behindValid(l.C)) << "sibling above, apart";
    EXPECT_TRUE(behindValid(l.U) && compositeValid(l.U)) << "sibling below";
    EXPECT_FALSE(behindValid(l.Q)) << "parent's sibling above, overlapping";
    EXPECT_TRUE(behindValid(l.R)) << "parent's sibling above, apart from A";
    EXPECT_TRUE(behindValid(l.P) && compositeValid(l.P)) << "parent";
    const QRect dirty = TakeDirtyRect(*l.s.root);
    EXPECT_TRUE(dirty.contains(VisualRect(*l.A)));
    EXPECT_FALSE(dirty.intersects(VisualRect(*l.C)));

    const QImage incremental = l.s.render();
    const std::vector<int> after = l.paints();
    // A repaints its own content. D, B and Q repaint because what lies below them changed. P, U, C
    // and R keep their pictures.
    const std::vector<int> repainted = {0, 0, 1, 1, 1, 0, 1, 0}; // P U A D B C Q R
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i] - before[i], repainted[i]) << i;
    // An incremental picture must equal one built after every cache is dropped; any stale cache
    // would make them differ.
    EXPECT_EQ(incremental, l.s.renderCold());
    EXPECT_TRUE(sameColor(incremental.pixel(40, 40), rgbOf(cBlack)));
}

TEST(Invalidation, AMoveRedrawsWhatWasAboveTheOldPlace) {
    Layered l;
    l.s.render();
    // B moves away from Q; Q no longer shows B's red, and the moved B shows what is at its new place.
    l.B->setBounds(120, 90, 60, 60);
    // B's new place, 130..190 by 100..160 in the scene, is clear of Q at 60..90. Q still loses its
    // behind picture because the old B, at 80..140, lay under it.
    EXPECT_FALSE(behindValid(l.B));
    EXPECT_FALSE(behindValid(l.Q)) << "above the old place";
    const QImage incremental = l.s.render();
    EXPECT_EQ(incremental, l.s.renderCold());
}

TEST(Invalidation, IncrementalPicturesMatchPicturesFromCold) {
    Layered l;
    struct Step {
        const char* what;
        std::function<void(Layered&)> change;
    } steps[] = {
        {"background", [](Layered& x) { x.U->style()->setBackgroundColor(cBlue); }},
        {"border", [](Layered& x) { setBorder(x.A, 0, cbsOutset, 4, c3D); }},
        {"dashed border", [](Layered& x) { setBorder(x.B, 0, cbsDashed, 3, cBlack); }},
        {"z-index up", [](Layered& x) { x.U->style()->setZIndex(5); }},
        {"z-index down", [](Layered& x) { x.B->style()->setZIndex(-1); }},
        {"margin", [](Layered& x) { x.U->style()->setMargin(0, QStringLiteral("0")); }},
        {"hide", [](Layered& x) { x.A->style()->setVisibility(cviHidden); }},
        {"show", [](Layered& x) { x.A->style()->setVisibility(cviVisible); }},
        {"parent background", [](Layered& x) { x.P->style()->setBackgroundColor(withAlpha(cGreen, 90)); }},
        {"move", [](Layered& x) { x.D->setBounds(40, 30, 30, 30); }},
        {"resize", [](Layered& x) { x.Q->setBounds(50, 50, 90, 40); }},
        {"removal",
         [](Layered& x) {
             // The rectangle is taken while C still sits in P. InvalidateArea then marks that
             // place in P before C is deleted, and C is cleared so later steps cannot reach it.
             const QRect r = VisualRect(*x.C);
             x.C->setParent(nullptr);
             InvalidateArea(*x.P, r);
             delete x.C;
             x.C = nullptr;
         }},
    };
    l.s.render();
    // The steps run in order on one scene, each starting from the state the previous one left;
    // after every step the incremental and the cold picture must match.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.change(l);
        const QImage incremental = l.s.render();
        EXPECT_EQ(incremental, l.s.renderCold());
    }
}

TEST(Invalidation, PlainElementsRepaintAfterAFullInvalidation) {
    Scene s;
    TplPanel* e = s.add(QRect(10, 10, 50, 50));
    e->style()->setBackgroundColor(cGreen);
    s.render();
    // The element is plain, so behind and composite are one bitmap; the next check shows
    // InvalidateElement still brings the new colour onto the canvas.
    ASSERT_TRUE(e->paintCaches()->shared);
    e->style()->setBackgroundColor(cRed);
    InvalidateElement(*e);
    EXPECT_TRUE(sameColor(s.render().pixel(30, 30), rgbOf(cRed)));
}

// ---------------------------------------------------------------------------
// Hit testing

TEST(HitTesting, MarginsLetTheMouseThroughToTheElementBelow) {
    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "test mode" : "designer");
        LiveMode mode(live);
        Scene s;
        TplPanel* below = s.add(QRect(0, 0, 200, 150));
        below->style()->setBackgroundColor(cWhite);
        TplPanel* e = s.add(QRect(20, 20, 100, 80));
        e->style()->setMargin(0, QStringLiteral("10"));
        setBorder(e, 0, cbsSolid, 2, cRed);
        TplPanel* child = s.add(QRect(30, 30, 20, 20), e);
        child->style()->setBackgroundColor(cBlue);
        // The 10-pixel margin puts e's border box at 30..110 by 30..90, so (25,60) falls in the
        // margin and (31,60) on the 2-pixel border. The child, placed relative to e, covers
        // (55,55).
        struct Probe {
            QPoint p;
            TplCustomPanel* hit;
        } probes[] = {
            {{25, 60}, below},  // e's left margin
            {{31, 60}, e},      // e's border
            {{70, 60}, e},      // e's padding box
            {{55, 55}, child},  // the child
            {{125, 60}, below}, // outside e
        };
        for (const Probe& pr : probes)
            EXPECT_EQ(ElementAt(*s.root, pr.p), pr.hit) << pr.p.x() << "," << pr.p.y();
        // A template takes the mouse in its margins too.
        e->setTemplate(true);
        // Each pass of the loop builds a new Scene, so the template flag lasts only for this pass.
        EXPECT_EQ(ElementAt(*s.root, QPoint(25, 60)), e);
    }
}

TEST(HitTesting, TransparentPartsOfALayerRejectTheMouseInTestModeOnly) {
    Scene s;
    TplPanel* below = s.add(QRect(0, 0, 200, 150));
    below->style()->setBackgroundColor(cWhite);
    TplPanel* e = s.add(QRect(20, 20, 100, 80));
    e->style()->effects()->setEnabled(true);
    setBorder(e, Left, cbsSolid, 10, cRed);
    {
        LiveMode mode(true);
        // With effects on, the element is painted as a layer. It has no background, so only its
        // 10-pixel left border at 20..30 is opaque, and in test mode a point on a transparent
        // pixel falls through to `below`. Hit testing alone builds the layer, as layerValid shows.
        EXPECT_EQ(ElementAt(*s.root, QPoint(25, 60)), e) << "painted pixel";
        EXPECT_EQ(ElementAt(*s.root, QPoint(70, 60)), below) << "transparent pixel";
        EXPECT_TRUE(e->paintCaches()->layerValid);
    }
    // In the designer the same transparent point hits e.
    LiveMode designer(false);
    EXPECT_EQ(ElementAt(*s.root, QPoint(70, 60)), e);
}

// ---------------------------------------------------------------------------
// The render verb and its golden pictures

namespace {

QString fixture(const QString& name) {
    return QStringLiteral(PAGELOOM_FIXTURES "/render/") + name;
}

QString failureFolder() {
    const QString env = qEnvironmentVariable("PAGELOOM_RENDER_OUT");
    // The folder named by PAGELOOM_RENDER_OUT, or the working directory when the variable is unset
    // or empty.
    return (env.isEmpty() ? QDir::currentPath() : env) + QStringLiteral("/render-failures");
}

// Pixels may differ by `tolerance` per channel; at most `maxDiffering` pixels
// may differ by more (font rasterising differs a little between machines).
testing::AssertionResult matchesGolden(const QImage& actualImage, const QString& name, int tolerance,
                                       int maxDiffering) {
    const QString goldenPath = fixture(name + QStringLiteral(".png"));
    const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
    // With PAGELOOM_UPDATE_GOLDEN=1 the picture replaces the golden one and the check passes
    // without comparing anything.
    if (qEnvironmentVariableIntValue("PAGELOOM_UPDATE_GOLDEN") == 1) {
        if (!actual.save(goldenPath, "PNG"))
            return testing::AssertionFailure() << "cannot write " << goldenPath.toStdString();
        return testing::AssertionSuccess() << "golden refreshed";
    }
    const QImage expected = QImage(goldenPath).convertToFormat(QImage::Format_ARGB32);
    QString problem;
    int differing = 0;
    if (expected.isNull()) {
        problem = QStringLiteral("no golden picture %1").arg(goldenPath);
    } else if (expected.size() != actual.size()) {
        problem = QStringLiteral("size %1x%2 instead of %3x%4")
                      .arg(actual.width())
                      .arg(actual.height())
                      .arg(expected.width())
                      .arg(expected.height());
    } else {
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x) {
                const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
                // Unlike sameColor, alpha is compared too, and a pixel counts once however many
                // channels differ.
                if (std::abs(qRed(a) - qRed(e)) > tolerance || std::abs(qGreen(a) - qGreen(e)) > tolerance ||
                    std::abs(qBlue(a) - qBlue(e)) > tolerance || std::abs(qAlpha(a) - qAlpha(e)) > tolerance)
                    ++differing;
            }
        if (differing <= maxDiffering) return testing::AssertionSuccess();
        problem = QStringLiteral("%1 pixels differ by more than %2 (at most %3 may)")
                      .arg(differing)
                      .arg(tolerance)
                      .arg(maxDiffering);
    }
    // Reached for each kind of failure: a missing golden, a size mismatch or too many differing
    // pixels. mkpath creates any missing parent folders.
    QDir().mkpath(failureFolder());
    const QString actualPath = failureFolder() + QLatin1Char('/') + name + QStringLiteral(".actual.png");
    actual.save(actualPath, "PNG");
    if (!expected.isNull())
        expected.save(failureFolder() + QLatin1Char('/') + name + QStringLiteral(".expected.png"));
    return testing::AssertionFailure() << name.toStdString() << ": " << problem.toStdString()
                                       << "; actual picture written to " << actualPath.toStdString();
}

// Runs the render verb in process, writing with -o into a temporary folder. Returns the picture
// the verb wrote, or a null image when it wrote none, and the exit code if asked. The folder and
// file are removed on return, after the picture has been read.
QImage renderWith(const QStringList& extra, const QString& document, int* code = nullptr) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("page.png"));
    const int rc = cmdRender(QStringList{fixture(document), QStringLiteral("-o"), out} + extra);
    if (code) *code = rc;
    return QImage(out);
}

} // namespace

using RenderGolden = WithGui;

TEST_F(RenderGolden, BordersInEveryStyleAtWidthsOneTwoAndFive) {
    const QImage img = renderWith({}, QStringLiteral("borders.dfm"));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(728, 164));
    // A tolerance of 8 per channel, and no pixel may go beyond it.
    EXPECT_TRUE(matchesGolden(img, QStringLiteral("borders"), 8, 0));
}

TEST_F(RenderGolden, SemiTransparentBordersAndBackgrounds) {
    EXPECT_TRUE(matchesGolden(renderWith({}, QStringLiteral("alpha.dfm")), QStringLiteral("alpha"), 8, 0));
}

TEST_F(RenderGolden, DesignTimeOutlinesAndHiddenElements) {
    // The designer picture holds text (the hidden placeholder), so up to 60 pixels may differ by
    // more than the tolerance; the test-mode picture allows none.
    EXPECT_TRUE(
        matchesGolden(renderWith({}, QStringLiteral("designtime.dfm")), QStringLiteral("designtime"), 8, 60));
    // Test mode: no outlines, hidden elements show what lies below them.
    EXPECT_TRUE(matchesGolden(renderWith({QStringLiteral("--test-mode")}, QStringLiteral("designtime.dfm")),
                              QStringLiteral("designtime-test"), 8, 0));
    EXPECT_FALSE(TplCustomPanel::liveMode()) << "the verb restores the mode";
}

// Exit code 2 marks wrong arguments: a missing document or -o, an -o or --state without a value,
// an unknown state or option, or two documents. Code 1 marks a document that is missing or does
// not parse, or an output that cannot be written.
TEST_F(RenderGolden, TheVerbRefusesBadArgumentsAndUnreadableDocuments) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("x.png"));
    const QString doc = fixture(QStringLiteral("borders.dfm"));
    struct Case {
        QStringList args;
        int code;
    } cases[] = {
        {{}, 2},
        {{doc}, 2},
        {{QStringLiteral("-o"), out}, 2},
        {{doc, QStringLiteral("-o")}, 2},
        {{doc, QStringLiteral("-o"), out, QStringLiteral("--state")}, 2},
        {{doc, QStringLiteral("-o"), out, QStringLiteral("--state"), QStringLiteral("hover")}, 2},
        {{doc, QStringLiteral("-o"), out, QStringLiteral("--frobnicate")}, 2},
        {{doc, doc, QStringLiteral("-o"), out}, 2},
        {{QStringLiteral("/nonexistent/page.dfm"), QStringLiteral("-o"), out}, 1},
        {{QStringLiteral(PAGELOOM_FIXTURES "/documents/syntax.dfm"), QStringLiteral("-o"), out}, 1},
        {{doc, QStringLiteral("-o"), QStringLiteral("/nonexistent/dir/x.png")}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cmdRender(c.args), c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        // None of these calls may create the output, so one path serves for every case.
        EXPECT_FALSE(QFile::exists(out));
    }
    // Each of the four states the verb accepts renders the full 728 x 164 picture with exit code
    // 0.
    for (const char* state : {"normal", "over", "down", "overdown"}) {
        int code = -1;
        const QImage img = renderWith({QStringLiteral("--state"), QString::fromLatin1(state)},
                                      QStringLiteral("borders.dfm"), &code);
        EXPECT_EQ(code, 0) << state;
        EXPECT_EQ(img.size(), QSize(728, 164)) << state;
        EXPECT_EQ(TplCustomPanel::forcedState(), -1) << "the verb restores the forced state";
    }
}
