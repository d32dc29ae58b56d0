// Elements whose look CSS cannot say are generated as images: why an element
// is rastered, the images written per state, and the CSS that places them.
#include "documents/pagecontainer.h"
#include "generator/driver.h"
#include "model/rastering.h"
#include "model/resolve.h"
#include "model/style.h"
#include "platform/codecs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

namespace {

// Builds the text of a whole document: a 640 x 480 container holding one page named index, with
// `elements` spliced in just before the page's closing "end". Each element text must therefore
// bring its own "end", CRLF endings and the four-space indent of a page child.
QByteArray page(const char* elements) {
    return QByteArray("object PageContainer1: TPageContainer1\r\n"
                      "  Width = 640\r\n  Height = 480\r\n"
                      "  object index: TplPage\r\n"
                      "    Left = 0\r\n    Top = 0\r\n    Width = 640\r\n    Height = 480\r\n"
                      "    Style.BackgroundColor = 16777215\r\n") +
           elements + "  end\r\nend\r\n";
}

// A loader warning fails the test without stopping it: the document is returned either way, so the
// later checks still run and show what did load.
std::unique_ptr<TPageContainer> load(const QByteArray& text) {
    auto doc = std::make_unique<TPageContainer>();
    TWarnings errors;
    doc->loadFromBytes(text, errors);
    EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    return doc;
}

// Looks the element up by its component name. Most callers dereference the result at once, so the
// name must exist in the loaded document.
TplCustomPanel* element(TPageContainer& doc, const char* name) {
    return asElementOf(doc.findComponent(QString::fromLatin1(name)));
}

// A fixed 120 x 60 panel at top 20. AutoSizeXY = asNone keeps that size, which is why the layers
// below are rendered at 120 x 60 and the decoded images are expected at that size. `extra` goes in
// before the panel's "end" and needs the six-space indent of a property line.
QByteArray panel(const char* name, const char* extra, int left = 20) {
    return QByteArray("    object ") + name + ": TplPanel\r\n      Left = " + QByteArray::number(left) +
           "\r\n      Top = 20\r\n      Width = 120\r\n      Height = 60\r\n      AutoSizeXY = asNone\r\n" + extra +
           "    end\r\n";
}

// Holds what one generation run gives back, plus the text of the index page written into the
// output folder.
struct Built {
    GenerationResult result;
    QString html;
};

Built build(TPageContainer& doc, const QString& folder) {
    GenerationOptions o;
    o.outputFolder = folder;
    Built b;
    b.result = Generate(doc, o);
    EXPECT_TRUE(b.result.ok) << b.result.error.toStdString();
    QFile f(folder + QStringLiteral("/index.html"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    b.html = QString::fromUtf8(f.readAll());
    return b;
}

// Decodes through the project's own codecs, so the test reads the files as the generator's format
// code sees them. Any open or decode failure gives a null image, which the callers check with
// isNull() or size().
QImage decodedFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QImage();
    codecs::DecodedPicture d;
    return codecs::Decode(f.readAll(), d) ? codecs::ToBitmap32(d) : QImage();
}

// A 16 x 16 PNG with a 4-pixel red frame around a blue middle.
QString framePicture(const QString& folder) {
    // Fills the image blue (ARGB 0xFF0000FF), then paints red every pixel within 4 of an edge. The
    // test x < 4 || x >= 12 leaves columns 4..11 blue, so the blue middle is 8 x 8 and each corner
    // is a red 4 x 4 square.
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(0xFF0000FFu);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x < 4 || y < 4 || x >= 12 || y >= 12) img.setPixel(x, y, 0xFFFF0000u);
    const QString path = folder + QStringLiteral("/frame.png");
    EXPECT_TRUE(codecs::SaveBitmapAs(img, path));
    return path;
}

// CSS3 is a global setting. The destructor switches it off again, so a test that turns CSS3 on, as
// the first reason test does, cannot leak that into the next test.
struct CSS3Off {
    CSS3Off() { setCSS3Enabled(false); }
    ~CSS3Off() { setCSS3Enabled(false); }
};

} // namespace

// Holder has effects and a child element, and Beside keeps its text out of the effects: both
// expect rrEffectsBesideText. Whole applies effects to its text as well and expects plain
// rrEffects. OverOnly shows that effects set only in the over style are enough to raster the
// element.
TEST(RasterReason, ByWhatTheElementShows) {
    CSS3Off css3;
    const QByteArray text = page(
        panel("Plain", "      Style.BackgroundColor = 255\r\n") +
        panel("Shadowed", "      Style.Effects.Enabled = True\r\n      Style.Effects.OuterShadow.Enabled = True\r\n") +
        panel("Rounded", "      Style.BorderRadius.All = '8'\r\n") +
        panel("HalfRed", "      Style.BackgroundColor = -2130706177\r\n") + // red at alpha 128
        "    object Holder: TplPanel\r\n      Left = 0\r\n      Top = 200\r\n      Width = 100\r\n      Height = 100\r\n"
        "      Style.Effects.Enabled = True\r\n"
        "      object Child: TplPanel\r\n        Left = 0\r\n        Top = 0\r\n        Width = 10\r\n        Height = 10\r\n      end\r\n"
        "    end\r\n"
        "    object Beside: TplLabel\r\n      Left = 0\r\n      Top = 320\r\n      Width = 100\r\n      Height = 20\r\n"
        "      Text = 'Some text'\r\n      Style.Effects.Enabled = True\r\n      Style.Effects.Text = etExclude\r\n    end\r\n"
        "    object Whole: TplLabel\r\n      Left = 0\r\n      Top = 350\r\n      Width = 100\r\n      Height = 20\r\n"
        "      Text = 'Some text'\r\n      Style.Effects.Enabled = True\r\n    end\r\n"
        "    object OverOnly: TplLink\r\n      Left = 0\r\n      Top = 380\r\n      Width = 100\r\n      Height = 20\r\n"
        "      Text = 'Go'\r\n      StyleOver.Effects.Enabled = True\r\n    end\r\n");
    auto doc = load(text);
    const struct {
        const char* name;
        int reason;
    } cases[] = {
        {"Plain", rrNone},           {"Shadowed", rrEffects},     {"Rounded", rrRoundedCorners},
        {"HalfRed", rrRGBAColors},   {"Holder", rrEffectsBesideText},
        {"Beside", rrEffectsBesideText}, {"Whole", rrEffects},    {"OverOnly", rrEffects},
    };
    // SCOPED_TRACE adds the element's name to any failure reported inside this pass of the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TplCustomPanel* e = element(*doc, c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(RasterReason(*e, true), c.reason);
    }
    // With CSS3 the browser draws rounded corners and colours with alpha.
    setCSS3Enabled(true);
    // Corners and alpha colours stop needing images once CSS3 is on, but a shadow still needs one.
    // CSS3Off turns the setting back off when the test ends.
    EXPECT_EQ(RasterReason(*element(*doc, "Rounded"), true), rrNone);
    EXPECT_EQ(RasterReason(*element(*doc, "HalfRed"), true), rrNone);
    EXPECT_EQ(RasterReason(*element(*doc, "Shadowed"), true), rrEffects);
}

// Frame.png is opaque, so only its image type decides. Tiled keeps the default type and needs no
// raster, while stretch and split do. Seethrough has no type set, and its half-transparent pixels
// alone give rrSemiTransparentImage.
TEST(RasterReason, ImagesThatNeedRastering) {
    CSS3Off css3;
    QTemporaryDir dir;
    const QString frame = framePicture(dir.path());
    QImage half(4, 4, QImage::Format_ARGB32);
    // ARGB 0x80FF0000: every pixel is red at alpha 0x80, neither opaque nor clear.
    half.fill(0x80FF0000u);
    const QString halfPath = dir.filePath(QStringLiteral("half.png"));
    ASSERT_TRUE(codecs::SaveBitmapAs(half, halfPath));
    const QByteArray f = "      Style.BackgroundImage.Path = '" + frame.toUtf8() + "'\r\n";
    auto doc = load(page(panel("Stretched", f + "      ImageType = bitStretch\r\n") +
                         panel("Split", f + "      ImageType = bitSplit\r\n") + panel("Tiled", f) +
                         panel("Seethrough", "      Style.BackgroundImage.Path = '" + halfPath.toUtf8() + "'\r\n")));
    EXPECT_EQ(RasterReason(*element(*doc, "Stretched"), true), rrStretchImage);
    EXPECT_EQ(RasterReason(*element(*doc, "Split"), true), rrSplitImage);
    EXPECT_EQ(RasterReason(*element(*doc, "Tiled"), true), rrNone);
    EXPECT_EQ(RasterReason(*element(*doc, "Seethrough"), true), rrSemiTransparentImage);
    // The style report names the reason.
    EXPECT_TRUE(StyleReport(*element(*doc, "Split")->style())
                    .contains(QStringLiteral("Object is rastered because of the image type \"Split\"")));
    // A style with no raster reason must leave any mention of rastering out of its report.
    EXPECT_FALSE(StyleReport(*element(*doc, "Tiled")->style()).contains(QStringLiteral("rastered")));
}

// No CSS3Off here: the layer is drawn whatever the CSS3 setting is. With margin 10, the box is
// drawn over x 10..109 and y 10..49 of the 120 x 60 layer. Its 12-pixel radius clears (10,10), and
// the margin clears (3,3).
TEST(RenderLayer, CornersAndShadowInTheLayer) {
    auto doc = load(page(panel("Box", "      Style.BackgroundColor = 255\r\n      Style.Margin = '10'\r\n"
                                      "      Style.BorderRadius.All = '12'\r\n      Style.Effects.Enabled = True\r\n"
                                      "      Style.Effects.OuterShadow.Enabled = True\r\n"
                                      "      Style.Effects.OuterShadow.Distance = 5\r\n"
                                      "      Style.Effects.OuterShadow.Degree = 120\r\n"
                                      "      Style.Effects.OuterShadow.DeciRadius = 0\r\n"
                                      "      Style.Effects.OuterShadow.Alpha = 255\r\n")));
    TplCustomPanel* box = element(*doc, "Box");
    const TRasterLayer layer = RenderLayer(*box, 120, 60);
    ASSERT_EQ(layer.image.size(), QSize(120, 60));
    auto at = [&](int x, int y) { return layer.image.pixel(x, y); };
    EXPECT_EQ(at(60, 30), 0xFFFF0000u);     // red (colour 255 is red) in the middle
    EXPECT_EQ(qAlpha(at(10, 10)), 0);       // the rounded corner is cut away
    EXPECT_EQ(qAlpha(at(3, 3)), 0);         // the margin stays clear above-left
    // The shadow falls 2 right and 4 down, black, under the box's bottom edge.
    EXPECT_EQ(at(60, 52), 0xFF000000u);
    // The box ends at y 49 and the shadow reaches 4 pixels lower, so y 52 is inside it and y 55 is
    // already clear.
    EXPECT_EQ(qAlpha(at(60, 55)), 0);
}

// With CSS3 off, each of the three elements needs images. Box has a shadow and asks for the simple
// format (GIF). Round has corners and a border and asks for the semi-transparent format (PNG).
// Tilted is turned 15 degrees, so its text has to go into the image too.
TEST(GenerateRastered, ImagesReplaceTheLook) {
    CSS3Off css3;
    auto doc = load(page(
        "    object Box: TplLabel\r\n      Left = 20\r\n      Top = 20\r\n      Width = 120\r\n      Height = 60\r\n"
        "      AutoSizeXY = asNone\r\n      Text = 'Boxed'\r\n      Style.BackgroundColor = 255\r\n"
        "      Style.Margin = '10'\r\n      Style.Effects.Enabled = True\r\n"
        "      Style.Effects.OuterShadow.Enabled = True\r\n      ImageFormat = ifSimple\r\n    end\r\n" +
        panel("Round",
              "      Style.BackgroundColor = 65280\r\n      Style.BorderRadius.All = '20'\r\n"
              "      Style.Border.Width = 3\r\n      Style.Border.Style = cbsSolid\r\n      Style.Border.Color = 0\r\n"
              "      ImageFormat = ifSemiTransparent\r\n"
              "      object Inner: TplLabel\r\n        Left = 10\r\n        Top = 10\r\n        Width = 80\r\n"
              "        Height = 20\r\n        Text = 'Hello'\r\n      end\r\n",
              200) +
        "    object Tilted: TplLabel\r\n      Left = 360\r\n      Top = 20\r\n      Width = 120\r\n      Height = 40\r\n"
        "      AutoSizeXY = asNone\r\n      Text = 'Tilted text'\r\n      Style.Effects.Enabled = True\r\n"
        "      Style.Effects.Rotation = 15\r\n    end\r\n"));
    QTemporaryDir out;
    // Both images are written into the output folder next to index.html, which is why they can be
    // decoded from there further down.
    const Built b = build(*doc, out.path());

    // The whole element is one image: no CSS look, no text.
    EXPECT_TRUE(b.html.contains(QStringLiteral("background:url('Box_nm.gif') no-repeat transparent"))) << b.html.toStdString();
    EXPECT_FALSE(b.html.contains(QStringLiteral("Tilted text")));
    EXPECT_FALSE(b.html.contains(QStringLiteral("Boxed")));
    EXPECT_TRUE(b.html.contains(QStringLiteral("url('Tilted_nm."))) << b.html.toStdString();
    // Edges smoothed into the page need alpha: without a format of its own
    // the image is a PNG; with the simple format, a GIF over the colour behind.
    // Only the background of Round is an image; its content stays HTML above it.
    EXPECT_TRUE(b.html.contains(QStringLiteral("Round_nm.png")));
    EXPECT_TRUE(b.html.contains(QStringLiteral(">Hello<")));
    EXPECT_TRUE(b.html.contains(QStringLiteral("AlphaImageLoader(src=Round_nm.png,sizingmethod=crop)")));
    // The image holds the border: the box keeps its size with padding instead.
    EXPECT_TRUE(b.html.contains(QStringLiteral("padding:3px;border:0px;"))) << b.html.toStdString();

    // In Round's 120 x 60 image, (0,0) lies outside the 20-pixel corner radius, (60,1) lies inside
    // the 3-pixel border band, and (60,30) lies in the green fill (colour 65280).
    const QImage round = decodedFile(out.filePath(QStringLiteral("Round_nm.png")));
    ASSERT_FALSE(round.isNull());
    EXPECT_EQ(round.size(), QSize(120, 60));
    EXPECT_EQ(qAlpha(round.pixel(0, 0)), 0);            // outside the rounded corner
    EXPECT_EQ(round.pixel(60, 1), 0xFF000000u);         // the black border
    EXPECT_EQ(round.pixel(60, 30), 0xFF00FF00u);        // the green background
    // Box has a 10-pixel margin, so (0,0) is outside the drawn box and must map to the GIF's
    // transparent index. (60,30) is in the red middle.
    const QImage box = decodedFile(out.filePath(QStringLiteral("Box_nm.gif")));
    ASSERT_FALSE(box.isNull());
    EXPECT_EQ(qAlpha(box.pixel(0, 0)), 0); // GIF transparency where the layer is clear
    EXPECT_EQ(qRed(box.pixel(60, 30)), 255);

}

// Both links have rounded corners and so are rastered. Changes turns from colour 255 to 65280 when
// the pointer is over it. Same keeps 255, so its over image would match the normal one.
TEST(GenerateRastered, AnOverStateWritesItsImageOnlyWhenItDiffers) {
    CSS3Off css3;
    const char* link =
        "    object %1: TplLink\r\n      Left = %2\r\n      Top = 20\r\n      Width = 100\r\n      Height = 30\r\n"
        "      AutoSizeXY = asNone\r\n      Text = 'Go'\r\n      LinkPage = index\r\n"
        "      Style.BackgroundColor = 255\r\n      Style.BorderRadius.All = '6'\r\n"
        "      StyleOver.BackgroundColor = %3\r\n    end\r\n";
    // Each chained arg() fills the lowest placeholder still left. For the first link, "Changes"
    // goes into %1, 20 into %2 and 65280 into %3.
    const QByteArray elements = QString::fromLatin1(link).arg(QStringLiteral("Changes")).arg(20).arg(65280).toUtf8() +
                                QString::fromLatin1(link).arg(QStringLiteral("Same")).arg(200).arg(255).toUtf8();
    auto doc = load(page(elements));
    QTemporaryDir out;
    const Built b = build(*doc, out.path());
    // The over image differs: it is written, placed by the over rule and loaded in advance.
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("Changes_ov.png"))));
    EXPECT_TRUE(b.html.contains(QStringLiteral("background-image:url(\"Changes_ov.png\")"))) << b.html.toStdString();
    EXPECT_TRUE(b.html.contains(QStringLiteral("onload=\"preload('Changes_ov.png')\""))) << b.html.toStdString();
    // An over state that looks like the normal one names no image of its own.
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("Same_ov.png"))));
    EXPECT_FALSE(b.html.contains(QStringLiteral("Same_ov.png"))) << b.html.toStdString();
}

// The split frame must turn into nine fill boxes, one each for the four corners, the four edges
// and the middle.
TEST(GenerateRastered, SplitImagesFrameTheElementWithNineBoxes) {
    CSS3Off css3;
    QTemporaryDir dir;
    const QString frame = framePicture(dir.path());
    auto doc = load(page(panel("Framed", "      Style.BackgroundImage.Path = '" + frame.toUtf8() +
                                             "'\r\n      ImageType = bitSplit\r\n      Anchors = [akLeft, akTop, akRight, akBottom]\r\n")));
    QTemporaryDir out;
    const Built b = build(*doc, out.path());
    // Captures, in group 1, the image file named by each fill box's background, for every box the
    // page writes.
    const QRegularExpression fill(QStringLiteral("<div class=\"fill\" style=\"background:url\\('([^']+)'\\) (\\S+) "));
    QStringList parts;
    for (auto it = fill.globalMatch(b.html); it.hasNext();) parts << it.next().captured(1);
    EXPECT_EQ(parts.size(), 9) << b.html.toStdString();
    EXPECT_TRUE(parts.contains(QStringLiteral("Framed_topleft.gif")));
    EXPECT_TRUE(parts.contains(QStringLiteral("Framed_middle.gif")));
    // The corners end where the uniform middle begins: the 4-pixel frame.
    EXPECT_TRUE(b.html.contains(QStringLiteral("z-index:-97; left:0px; width:4px; top:0px; height:4px;"))) << b.html.toStdString();
    EXPECT_TRUE(b.html.contains(QStringLiteral("background:none")));
    const QImage corner = decodedFile(out.filePath(QStringLiteral("Framed_topleft.gif")));
    // The written corner is cut from the 4-pixel red band of frame.png, so it is 4 x 4 and red at
    // its origin.
    EXPECT_EQ(corner.size(), QSize(4, 4));
    EXPECT_EQ(corner.pixel(0, 0), 0xFFFF0000u);
}

// Generation must still succeed: build() checks ok. The failed image turns into a warning instead
// of an error.
TEST(GenerateRastered, AnImageThatCannotBeWrittenIsAWarningAndNotNamed) {
    CSS3Off css3;
    auto doc = load(page("    object Box: TplLabel\r\n      Left = 20\r\n      Top = 20\r\n      Width = 120\r\n"
                         "      Height = 60\r\n      AutoSizeXY = asNone\r\n      Text = 'Boxed'\r\n"
                         "      Style.BackgroundColor = 255\r\n      Style.BorderRadius.All = '8'\r\n    end\r\n"));
    QTemporaryDir out;
    // A folder where the image file should go: the file cannot be written.
    ASSERT_TRUE(QDir(out.path()).mkpath(QStringLiteral("Box_nm.png/x")));
    const Built b = build(*doc, out.path());
    // The page must not point at an image that was never written.
    EXPECT_FALSE(b.html.contains(QStringLiteral("Box_nm.png"))) << b.html.toStdString();
    bool warned = false;
    for (const QString& w : b.result.warnings.lines())
        if (w.contains(QStringLiteral("Box")) && w.contains(QStringLiteral("Box_nm.png"))) warned = true;
    EXPECT_TRUE(warned) << b.result.warnings.lines().join(QLatin1Char('\n')).toStdString();
}

TEST(GenerateRastered, AnAnimatedBackgroundIsRasteredFrameByFrame) {
    CSS3Off css3;
    QTemporaryDir dir;
    QImage red(8, 8, QImage::Format_ARGB32), blue(8, 8, QImage::Format_ARGB32);
    red.fill(0xFFFF0000u);
    blue.fill(0xFF0000FFu);
    // Two 8 x 8 frames, red shown for 10 hundredths of a second and blue for 20, with loop count
    // 0. The test expects the generated GIF to keep all three values.
    const QByteArray animation = codecs::EncodeGif({{red, 10}, {blue, 20}}, 0);
    ASSERT_FALSE(animation.isEmpty());
    const QString path = dir.filePath(QStringLiteral("blink.gif"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(animation);
    f.close();
    auto doc = load(page("    object Blink: TplLabel\r\n      Left = 20\r\n      Top = 20\r\n      Width = 40\r\n"
                         "      Height = 20\r\n      AutoSizeXY = asNone\r\n      Text = 'x'\r\n"
                         "      Style.BorderRadius.All = '6'\r\n      Style.BackgroundImage.Path = '" +
                         path.toUtf8() + "'\r\n    end\r\n"));
    QTemporaryDir out;
    const Built b = build(*doc, out.path());
    QFile result(out.filePath(QStringLiteral("Blink_nm.gif")));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << b.html.toStdString();
    codecs::DecodedPicture d;
    ASSERT_TRUE(codecs::Decode(result.readAll(), d));
    // The element is rastered because of its rounded corners. Each source frame must become one
    // output frame at the element's 40 x 20 size, with the source stretched over it, so the centre
    // (20,10) takes that frame's colour.
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.frames[0].delayCs, 10);
    EXPECT_EQ(d.frames[1].delayCs, 20);
    EXPECT_EQ(d.loopCount, 0);
    EXPECT_EQ(d.size, QSize(40, 20));
    EXPECT_EQ(codecs::ToBitmap32(d, 0).pixel(20, 10), 0xFFFF0000u);
    EXPECT_EQ(codecs::ToBitmap32(d, 1).pixel(20, 10), 0xFF0000FFu);
    // The 6-pixel corner radius clears (0,0) in every frame. Frame 0 is the one checked here.
    EXPECT_EQ(qAlpha(codecs::ToBitmap32(d, 0).pixel(0, 0)), 0); // the rounded corner
}

// The fixture defines the pages Short and Tall and an element named Box. Its background is
// rendered once per page, and each file name includes the page's name.
TEST(GenerateRastered, ATallerTabPageGetsItsAncestorsBackgroundAtItsHeight) {
    CSS3Off css3;
    TPageContainer doc;
    TWarnings errors;
    QFile f(QStringLiteral(PAGELOOM_FIXTURES "/generator/tabgrowth.dfm"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    doc.loadFromBytes(f.readAll(), errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    // Corners this round leave no uniform middle: the box is one image.
    element(doc, "Box")->style()->borderRadius()->setCorner(0, QStringLiteral("150"));
    QTemporaryDir out;
    build(doc, out.path());
    // The box's background changes with the page shown: each page's file
    // shows an image drawn at the height the box has there.
    auto text = [&](const char* name) {
        QFile page(out.filePath(QLatin1String(name)));
        return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
    };
    const QString shortPage = text("index.html"), tallPage = text("Tall.html");
    EXPECT_TRUE(shortPage.contains(QStringLiteral("url('Box_Short_nm.png')"))) << shortPage.toStdString();
    EXPECT_TRUE(tallPage.contains(QStringLiteral("url('Box_Tall_nm.png')"))) << tallPage.toStdString();
    EXPECT_FALSE(tallPage.contains(QStringLiteral("Box_Short"))) << tallPage.toStdString();
    EXPECT_EQ(decodedFile(out.filePath(QStringLiteral("Box_Short_nm.png"))).height(), 300);
    // The heights 300 and 360 are the heights the box has on each page in the fixture. Each image
    // must match its own page rather than be shared between them.
    EXPECT_EQ(decodedFile(out.filePath(QStringLiteral("Box_Tall_nm.png"))).height(), 360);
}

// No CSS3Off here: the layer is drawn whatever the CSS3 setting is.
TEST(RenderLayer, AQuarterTurnFillsAFixedBoxWithTheTurnedLook) {
    // Drawn 60 x 120 and turned, the look fills the 120 x 60 box.
    auto doc = load(page(panel("Turned", "      Style.BackgroundColor = 255\r\n      Style.Effects.Enabled = True\r\n"
                                         "      Style.Effects.Rotation = 90\r\n")));
    TplCustomPanel* turned = element(*doc, "Turned");
    const TRasterLayer layer = RenderLayer(*turned, 120, 60);
    ASSERT_EQ(layer.image.size(), QSize(120, 60));
    // An empty inner rectangle tells callers that no area of the layer is known to be plain after
    // the turn.
    EXPECT_TRUE(layer.inner.isEmpty()); // unknown after a transformation
    // The whole box is covered: the turn leaves no transparent margin.
    for (QPoint p : {QPoint(2, 2), QPoint(117, 2), QPoint(2, 57), QPoint(117, 57), QPoint(60, 30)})
        EXPECT_EQ(qAlpha(layer.image.pixel(p)), 255) << p.x() << "," << p.y();
}
