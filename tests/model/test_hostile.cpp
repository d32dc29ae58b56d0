// Documents whose numbers sit at the ends of what the reader accepts: every
// length, size, offset, radius, margin, padding, border, anchor, effect and
// transformation at the maximum and the minimum of its range, geometry near
// the +-2^25 bound, and text properties and stacking at their ends. Layout
// keeps every box in the geometry range, painting and the generator finish,
// and the arithmetic on the way stays within its types, so the suite runs
// clean under UBSan (with ASan, allocator_may_return_null=1: pictures of the
// whole range on a side are asked for and refused, as malloc refuses them).
//
// The fixtures in tests/fixtures/hostile/ hold only values the reader
// accepts; the rows below each pin one bound that used to overflow.
#include "documents/pagecontainer.h"
#include "generator/driver.h"
#include "generator/warnings.h"
#include "model/painting.h"
#include "model/plpanel.h"
#include "platform/control.h"
#include "raster/corners.h"
#include "raster/effects.h"

#include "../guiapp.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <climits>
#include <cstdlib>
#include <functional>

using namespace pl;

namespace {

constexpr int GL = GeometryLimit;

QString hostile(const char* name) {
    return QStringLiteral(PAGELOOM_FIXTURES "/hostile/") + QLatin1String(name);
}

// A document of one 800 x 600 page holding panel "A" with the given lines;
// `container` lines go to the document window.
QByteArray documentWith(const QStringList& panel, const QStringList& container = {}) {
    QStringList text{QStringLiteral("object PageContainer1: TPageContainer1")};
    for (const QString& l : container) text << QStringLiteral("  ") + l;
    text << QStringLiteral("  object index: TplPage") << QStringLiteral("    Width = 800")
         << QStringLiteral("    Height = 600") << QStringLiteral("    AutoSizeXY = asNone");
    if (!panel.isEmpty()) {
        text << QStringLiteral("    object A: TplPanel");
        for (const QString& l : panel) text << QStringLiteral("      ") + l;
        text << QStringLiteral("    end");
    }
    text << QStringLiteral("  end") << QStringLiteral("end") << QString();
    return text.join(QStringLiteral("\r\n")).toUtf8();
}

TplCustomPanel* element(const TPageContainer& doc, const char* name) {
    return dynamic_cast<TplCustomPanel*>(doc.findComponent(QString::fromLatin1(name)));
}

// Every box within the geometry range, every painted rectangle of no negative size.
void expectBounded(const TControlBase& c, const QString& path) {
    const QRect b = c.boundsRect();
    for (int v : {b.left(), b.top(), b.width(), b.height()}) EXPECT_LE(std::abs(qint64(v)), GL) << path.toStdString();
    if (auto* e = asElementOf(&c)) {
        const QRect shown = VisualRect(*e);
        EXPECT_GE(shown.width(), 0) << path.toStdString();
        EXPECT_GE(shown.height(), 0) << path.toStdString();
        const QRect content = e->ContentRect();
        EXPECT_GE(content.width(), 0) << path.toStdString();
        EXPECT_GE(content.height(), 0) << path.toStdString();
    }
    for (const TControlBase* child : c.children()) expectBounded(*child, path + QLatin1Char('/') + child->name());
}

// What `pageloom render` and `pageloom build` do with a document, in process:
// the page's picture written as a PNG, the site generated.
void expectRendersAndBuilds(TPageContainer& doc) {
    TplPage* page = doc.mainPage();
    ASSERT_NE(page, nullptr);
    QTemporaryDir dir;
    const QImage picture = RenderTree(*page);
    EXPECT_EQ(picture.size(), page->boundsRect().size());
    EXPECT_TRUE(picture.save(dir.filePath(QStringLiteral("page.png"))));
    GenerationOptions options;
    options.outputFolder = dir.filePath(QStringLiteral("site"));
    const GenerationResult built = Generate(doc, options);
    EXPECT_TRUE(built.ok) << built.error.toStdString();
    EXPECT_TRUE(QFileInfo(built.mainPage).isFile());
}

class HostileDocuments : public test::GuiSuite<> {};

} // namespace

// Every box, effect and geometry property at its maximum, at its minimum, and
// geometry near the bound (deep nesting, anchors, alignment runs, scrolling).
TEST_F(HostileDocuments, ExtremesLayOutRenderAndBuildWithinBounds) {
    for (const char* name : {"maxima.dfm", "minima.dfm", "bounds.dfm"}) {
        SCOPED_TRACE(name);
        TPageContainer doc;
        TWarnings errors;
        doc.loadFromFile(hostile(name), errors);
        EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString(); // every value is one the reader takes
        ASSERT_NE(doc.mainPage(), nullptr);
        expectBounded(*doc.mainPage(), doc.mainPage()->name());
        expectRendersAndBuilds(doc);
    }
}

// Font sizes, line heights, letter and word spacing, text indents, vertical
// alignment and z-index at both ends of their ranges, under a document font
// of the smallest height.
TEST_F(HostileDocuments, TextAndStackingAtTheEndsOfTheirRanges) {
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromFile(hostile("text.dfm"), errors);
    EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    ASSERT_NE(doc.mainPage(), nullptr);
    expectBounded(*doc.mainPage(), doc.mainPage()->name());
    expectRendersAndBuilds(doc);
}

// Margins, paddings, borders and minimum sizes may say more than any page
// holds; resolved they are held to the geometry range (an em length of huge
// number used to come out as the smallest int, a negative margin).
TEST_F(HostileDocuments, ResolvedLengthsStayInTheGeometryRange) {
    const QString hugeEm = QString(41, QLatin1Char('9')) + QStringLiteral("em");
    const struct {
        QStringList lines;
        std::function<int(const TplCustomPanel&)> get;
        int expected;
    } rows[] = {
        {{QStringLiteral("Style.Margin = '2147483647'")}, [](auto& e) { return e.resolvedMargin(1); }, GL},
        {{QStringLiteral("Style.Margin = '-2147483648'")}, [](auto& e) { return e.resolvedMargin(2); }, -GL},
        {{QStringLiteral("Style.Margin = '%1'").arg(hugeEm)}, [](auto& e) { return e.resolvedMargin(3); }, GL},
        {{QStringLiteral("Style.Margin = '-%1'").arg(hugeEm)}, [](auto& e) { return e.resolvedMargin(4); }, -GL},
        {{QStringLiteral("Style.Padding = 2147483646")}, [](auto& e) { return e.resolvedPadding(1); }, GL},
        {{QStringLiteral("Style.Border.Width = 2147483646"), QStringLiteral("Style.Border.Style = cbsSolid")},
         [](auto& e) { return e.effectiveBorderWidth(4); }, GL},
        {{QStringLiteral("Style.MinWidth = 2147483646")}, [](auto& e) { return e.resolvedMinWidth(); }, GL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines.join(QLatin1Char(' ')).toStdString());
        TPageContainer doc;
        TWarnings errors;
        doc.loadFromBytes(documentWith(QStringList{QStringLiteral("Width = 100"), QStringLiteral("Height = 100")} +
                                       row.lines),
                          errors);
        const TplCustomPanel* a = element(doc, "A");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(row.get(*a), row.expected);
        expectBounded(*doc.mainPage(), QStringLiteral("index"));
    }
}

// The document font's height of the smallest int has no int magnitude; the
// font size it stands for is the largest one (it came out negative).
TEST_F(HostileDocuments, TheSmallestDocumentFontHeightIsTheLargestSize) {
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(documentWith({}, {QStringLiteral("Font.Height = -2147483648")}), errors);
    ASSERT_NE(doc.mainPage(), nullptr);
    EXPECT_EQ(doc.mainPage()->resolvedFontSize(), QStringLiteral("2147483647"));
}

// Elements nested 128 deep, each at the far end of the range, lie 2^32 pixels
// away (the sum wrapped around to the page's origin and showed the last one
// there); 65 deep at the near end they pass the smallest int.
TEST_F(HostileDocuments, DeepNestingAtTheBoundStaysOffThePage) {
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromFile(hostile("bounds.dfm"), errors);
    ASSERT_NE(doc.mainPage(), nullptr);
    const QRect page = VisualRect(*doc.mainPage());
    for (const char* name : {"Far1", "Near1"}) {
        const TplCustomPanel* deepest = element(doc, name);
        ASSERT_NE(deepest, nullptr) << name;
        EXPECT_GT(deepest->width(), 0) << name;
        EXPECT_FALSE(VisualRect(*deepest).intersects(page)) << name;
    }
}

// A picture of the whole range on both sides cannot be allocated; the element
// is then not painted at all (its design outline alone took gigabytes of
// shapes and a minute).
TEST_F(HostileDocuments, ALookTooLargeToAllocateIsNotPainted) {
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(documentWith({QStringLiteral("Width = 33554432"), QStringLiteral("Height = 33554432"),
                                    QStringLiteral("AutoSizeXY = asNone")}),
                      errors);
    TplCustomPanel* a = element(doc, "A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->width(), GL);
    const QImage picture = RenderTree(*doc.mainPage());
    EXPECT_EQ(picture.size(), QSize(800, 600));
    ASSERT_NE(a->paintCaches(), nullptr);
    EXPECT_EQ(a->paintCaches()->contentPaints, 0);
}

// A background tiled from a position near the int range, in a box that a
// huge negative margin widens far beyond the picture (the tiles were counted
// from the box's far edge, in an int).
TEST_F(HostileDocuments, BackgroundTiledFromTheEndOfTheRangePaints) {
    const QString tile = hostile("tile.png");
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(documentWith({QStringLiteral("Left = 10"), QStringLiteral("Top = 10"),
                                    QStringLiteral("Width = 100"), QStringLiteral("Height = 100"),
                                    QStringLiteral("AutoSizeXY = asNone"), QStringLiteral("ImageType = bitTile"),
                                    QStringLiteral("Style.MarginLeft = '-33554432'"),
                                    QStringLiteral("Style.BackgroundPosition = '2147483647px 0'"),
                                    QStringLiteral("Style.BackgroundImage.Path = '%1'").arg(tile)}),
                      errors);
    EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    ASSERT_NE(doc.mainPage(), nullptr);
    const QImage picture = RenderTree(*doc.mainPage());
    ASSERT_EQ(picture.size(), QSize(800, 600));
    for (const QPoint at : {QPoint(11, 11), QPoint(60, 50), QPoint(108, 108)}) // inside the design outline
        EXPECT_EQ(picture.pixel(at) | 0xFF000000u, QImage(tile).pixel(0, 0) | 0xFF000000u) << at.x() << "," << at.y();
}

// A viewport far larger than its content: the thumb fills the track (the
// ratio times the track passed any int and came out as 11 pixels).
TEST(HostileScrolling, TheThumbOfAHugeViewportFillsItsTrack) {
    const TBarGeometry g = BarGeometry(GL, 1, GL, 0);
    EXPECT_EQ(g.trackLength, GL - 2 * ScrollBarThickness);
    EXPECT_EQ(g.thumbLength, g.trackLength);
}

// A thumb dragged over huge content on a short track: the movement times the
// range passed any int and wrapped to the top.
TEST(HostileScrolling, DraggingTheThumbOverHugeContentReachesItsEnds) {
    class Scroller : public TplPanel {
    public:
        int ScrollBarPolicy() const override { return sbBarsInFrame; }
    };
    TPageContainer doc;
    auto* box = new Scroller;
    box->setOwner(&doc);
    box->setName(QStringLiteral("Box"));
    box->setParent(doc.mainPage());
    box->setScrolling(true);
    box->setBounds(0, 0, 100, 44); // a track of 12 pixels, a thumb of 11
    auto* content = new TplPanel;
    content->setOwner(&doc);
    content->setName(QStringLiteral("Content"));
    content->setParent(box);
    content->setBounds(0, GL, 50, GL);
    box->AlignControls();
    const TScrollState& s = box->scrollState();
    ASSERT_TRUE(s.vBar);
    const int bottom = s.contentH - s.viewH;
    ASSERT_GT(bottom, INT_MAX / 40);
    const QPoint thumb(box->verticalBarRect().center().x(), ScrollBarThickness);
    box->TrackScroll(tpBegin, thumb, 0);
    box->TrackScroll(tpMove, thumb + QPoint(0, 40), 10); // far past the one free pixel of track
    EXPECT_EQ(s.v, bottom);
    box->TrackScroll(tpMove, thumb - QPoint(0, 40), 20);
    EXPECT_EQ(s.v, 0);
    box->TrackScroll(tpEnd, thumb, 30);
}

// Rounded corners of radii near the int range share their sides (the sum of
// two wrapped around and left each corner the whole side).
TEST(HostileRaster, RadiiNearTheIntRangeShareTheirSides) {
    raster::CornerRadii r;
    r.h.fill(INT_MAX);
    r.v.fill(INT_MAX);
    r.twoValues.fill(true);
    raster::BoxBorder border;
    border.box = QRect(0, 0, 100, 60);
    raster::LimitRadii(r, border);
    using raster::BottomLeft, raster::BottomRight, raster::TopLeft, raster::TopRight;
    EXPECT_LE(r.h[TopLeft] + r.h[TopRight], 100);
    EXPECT_LE(r.h[BottomLeft] + r.h[BottomRight], 100);
    EXPECT_LE(r.v[TopLeft] + r.v[BottomLeft], 60);
    EXPECT_LE(r.v[TopRight] + r.v[BottomRight], 60);
}

// Shadows with radii and distances at the ends of the int range reach no
// further than the geometry range, and their offset keeps its direction.
TEST(HostileRaster, EffectsReachNoFurtherThanTheGeometryRange) {
    raster::EffectSet fx;
    fx.outerShadow = {true, 0, INT_MAX, INT_MAX, 0, 0xFF000000u, 255};
    const int extent = raster::EffectExtent(fx);
    EXPECT_GT(extent, 0); // the sum wrapped negative: nothing was kept clear
    EXPECT_LE(extent, GL);
    const struct {
        int degree, distance;
        QPoint offset;
    } rows[] = {{0, INT_MAX, {-GL, 0}}, {180, INT_MIN, {-GL, 0}}, {0, INT_MIN, {GL, 0}}, {90, INT_MIN, {0, -GL}}};
    for (const auto& row : rows)
        EXPECT_EQ(raster::EffectOffset(row.degree, row.distance), row.offset) << row.degree << " " << row.distance;
    QImage layer(10, 10, QImage::Format_ARGB32);
    layer.fill(0xFF000000u);
    QRect inner = layer.rect();
    raster::ApplyEffects(layer, fx, inner);
    EXPECT_TRUE(inner.isEmpty());
    EXPECT_EQ(layer.size(), QSize(10, 10));
}
