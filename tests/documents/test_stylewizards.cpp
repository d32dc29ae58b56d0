// The style wizards' rules without widgets: gradient strips and reading them
// back, the one-pixel transparency picture, recolouring, radius texts, the
// special styles, and what each result writes into a selection's styles.
#include "documents/stylewizards.h"

#include "../guiapp.h"
#include "documents/appsettings.h"
#include "documents/session.h"
#include "model/messages.h"
#include "model/plpanel.h"
#include "platform/codecs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

// Tests the style wizards' rules and what their results write into element styles. The
// free-standing tests pass colours, pictures and numbers to the builders and readers, then compare
// pixels and texts. The StyleWizardStyles fixture writes a two-panel document to a temporary
// directory, opens it in a session and gives panels A and B to the writers. Their effects are read
// back through each panel's style, and a backup taken first must undo them. Helpers flatten a
// picture into one pixel list and split embedded picture data into its class name and decoded
// image, and a QString printer makes failure messages readable.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Rows are read top to bottom and each row left to right, so a 1-by-3 column and a 3-by-1 row give
// lists in the same order and can share one expected vector.
std::vector<QRgb> pixels(const QImage& img) {
    std::vector<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) out.push_back(img.pixel(x, y));
    return out;
}

// The file inside embedded picture data, decoded; the class name it was stored under.
QImage decodeEmbedded(const QByteArray& data, QByteArray* className = nullptr) {
    // Layout read here: one length byte n, then n bytes of class name, then the encoded file.
    // Empty data, or a file the codec refuses, gives a null image, so a failed check compares
    // sizes instead of crashing.
    if (data.isEmpty()) return {};
    // The cast to quint8 keeps a length byte above 127 from turning negative, which would make
    // mid() misbehave.
    const int n = quint8(data[0]);
    if (className) *className = data.mid(1, n);
    codecs::DecodedPicture d;
    if (!codecs::Decode(data.mid(1 + n), d)) return {};
    return codecs::ToBitmap32(d);
}

TEST(StyleWizardRules, GradientChannelsBlendAndRoundHalvesToEven) {
    struct Case {
        const char* what;
        QRgb first, second;
        int length, direction;
        QSize size;
        std::vector<QRgb> expected;
    };
    // Worked case for the rounding: black to white over 3 pixels puts the middle at 255 × 0.5 =
    // 127.5, which gives 128. In the second case the middle channels are 0.5, 1.5 and 2.5, which
    // give 0, 2 and 2. In the alpha case the five steps are 0, 63.75, 127.5, 191.25 and 255, which
    // give 0x00, 0x40, 0x80, 0xBF and 0xFF.
    const Case cases[] = {
        {"black to white, three high: 127.5 is 128", 0xFF000000, 0xFFFFFFFF, 3, gdTopToBottom, {1, 3},
         {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
        {"halves of 1, 3 and 5 go to the even neighbour", 0xFF000000, 0xFF010305, 3, gdLeftToRight, {3, 1},
         {0xFF000000, 0xFF000202, 0xFF010305}},
        {"one pixel is the first colour", 0xFF102030, 0xFFFFFFFF, 1, gdTopToBottom, {1, 1}, {0xFF102030}},
        {"a length below 1 counts as 1", 0xFF102030, 0xFFFFFFFF, 0, gdLeftToRight, {1, 1}, {0xFF102030}},
        {"alpha blends like the colours", 0x00FF0000, 0xFFFF0000, 5, gdLeftToRight, {5, 1},
         {0x00FF0000, 0x40FF0000, 0x80FF0000, 0xBFFF0000, 0xFFFF0000}},
    };
    for (const Case& c : cases) {
        // The direction decides the shape: gdTopToBottom gives a 1-wide column and gdLeftToRight a
        // 1-high row. The size is checked before the pixels so that a wrong shape is reported as
        // such.
        const QImage img = BuildGradient(c.first, c.second, c.length, c.direction);
        EXPECT_EQ(img.size(), c.size) << c.what;
        EXPECT_EQ(pixels(img), c.expected) << c.what;
    }
}

TEST(StyleWizardRules, ColoursAreReadBackFromAStripByItsRepeat) {
    // A 1-by-20 strip: the column runs from 0x000010 at the top to 0x0000FF at the bottom.
    QImage strip(1, 20, QImage::Format_ARGB32);
    // Blue rises by 12 each row and alpha falls by 1, so the top and bottom pixels differ in every
    // channel that changes. A reader that swapped the ends would fail.
    for (int y = 0; y < 20; ++y) strip.setPixel(0, y, qRgba(0, 0, 0x10 + y * 12, 255 - y));
    // Repeat-x means the strip is tiled sideways, so its colours change downwards. The first
    // colour is the top pixel and the second is the bottom one.
    const auto down = ReadGradientStrip(strip, cbrRepeatX);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->first, strip.pixel(0, 0));
    EXPECT_EQ(down->second, strip.pixel(0, 19));
    EXPECT_EQ(down->direction, gdTopToBottom);
    // Without repeat-x the second colour is the row's last pixel, and the direction is across.
    const auto across = ReadGradientStrip(strip, cbrRepeatY);
    ASSERT_TRUE(across.has_value());
    EXPECT_EQ(across->second, strip.pixel(0, 0));
    EXPECT_EQ(across->direction, gdLeftToRight);

    // What the wizard builds reads back as it was made.
    const QImage row = BuildGradient(0xFF112233, 0x80445566, 40, gdLeftToRight);
    const auto back = ReadGradientStrip(row, cbrRepeatY);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->first, 0xFF112233u);
    EXPECT_EQ(back->second, 0x80445566u);
    EXPECT_EQ(back->direction, gdLeftToRight);

    // A 2-by-2 picture is neither one column nor one row, so it is not read as a gradient. A null
    // image also gives no value.
    EXPECT_FALSE(ReadGradientStrip(QImage(2, 2, QImage::Format_ARGB32), cbrRepeatX).has_value());
    EXPECT_FALSE(ReadGradientStrip(QImage(), cbrRepeatX).has_value());
}

TEST(StyleWizardRules, PicturesAreStoredAsEmbeddedPngOrGif) {
    QByteArray name;
    // Opacity 128 over red: one RGBA pixel.
    const QImage pixel = decodeEmbedded(TransparencyPictureData(0xFFFF0000, 128), &name);
    EXPECT_EQ(name, QByteArray("TPNGObject"));
    ASSERT_EQ(pixel.size(), QSize(1, 1));
    EXPECT_EQ(pixel.pixel(0, 0), qRgba(255, 0, 0, 128));

    const QImage strip = decodeEmbedded(GradientPictureData(0xFF000000, 0xFFFFFFFF, 3, gdTopToBottom), &name);
    EXPECT_EQ(name, QByteArray("TPNGObject"));
    EXPECT_EQ(pixels(strip), (std::vector<QRgb>{0xFF000000, 0xFF808080, 0xFFFFFFFF}));

    // Only the top-left pixel is fully transparent. The GIF path must keep it transparent and the
    // rest opaque, while the PNG path must keep every pixel exactly.
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(0xFF2040C0);
    img.setPixel(0, 0, 0x00000000);
    const QImage gif = decodeEmbedded(ColorizedPictureData(img, true), &name);
    EXPECT_EQ(name, QByteArray("TGIFImage"));
    ASSERT_EQ(gif.size(), QSize(4, 4));
    EXPECT_EQ(qAlpha(gif.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(gif.pixel(3, 3)), 255);
    const QImage png = decodeEmbedded(ColorizedPictureData(img, false), &name);
    EXPECT_EQ(name, QByteArray("TPNGObject"));
    EXPECT_EQ(pixels(png), pixels(img));
}

TEST(StyleWizardRules, ColorizeTurnsHueScalesSaturationAndLightnessAndKeepsAlpha) {
    QImage img(3, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(255, 0, 0, 128));
    img.setPixel(1, 0, qRgba(0, 128, 255, 255));
    img.setPixel(2, 0, qRgba(40, 200, 90, 0));

    // The triple is read by the tests as saturation percent, lightness percent and hue turn in
    // degrees. Saturation 0 must give grey for every pixel, including the fully transparent third
    // one, and must never touch alpha.
    const QImage grey = Colorize(img, {0, 100, 0});
    for (int x = 0; x < 3; ++x) {
        const QRgb p = grey.pixel(x, 0);
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x;
        EXPECT_EQ(qAlpha(p), qAlpha(img.pixel(x, 0))) << x;
    }
    // Pure red has lightness 0.5, and 255 × 0.5 = 127.5 gives 128 on each channel. The alpha of
    // 128 is carried over.
    EXPECT_EQ(grey.pixel(0, 0), qRgba(128, 128, 128, 128)); // lightness of pure red is 0.5

    const QImage turned = Colorize(img, {100, 100, 120});
    // A 120-degree turn moves pure red to pure green. Full saturation and unchanged lightness keep
    // the channels at 0 and 255.
    EXPECT_EQ(turned.pixel(0, 0), qRgba(0, 255, 0, 128));
    // 360 degrees is a full turn, so the pixel comes back unchanged.
    EXPECT_EQ(Colorize(img, {100, 100, 360}).pixel(1, 0), img.pixel(1, 0)); // a full turn
    // Lightness scaled to 0 percent gives black whatever the hue, with alpha unchanged.
    EXPECT_EQ(Colorize(img, {100, 0, 0}).pixel(1, 0), qRgba(0, 0, 0, 255));
    // Lightness is limited to 1: white.
    EXPECT_EQ(Colorize(img, {100, 1000, 0}).pixel(1, 0), qRgba(255, 255, 255, 255));
}

TEST(StyleWizardRules, StatisticsWeighPixelsByTheirAlpha) {
    QImage img(3, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(255, 0, 0, 255));     // saturation 1, lightness 0.5
    img.setPixel(1, 0, qRgba(255, 255, 255, 0));   // invisible: does not count
    img.setPixel(2, 0, qRgba(128, 128, 128, 255)); // saturation 0, lightness 0.502
    // Each pixel counts with its alpha as weight. Saturation: (1 × 255 + 0 × 255) / 510 = 0.5.
    // Lightness: (0.5 + 0.502) / 2 ≈ 0.501, which reports as 50.
    const TColorizeStatistics s = ColorizeStatistics(img);
    EXPECT_EQ(s.saturation, 50);
    EXPECT_EQ(s.lightness, 50);
    EXPECT_EQ(ColorizeStatisticsText(s), QStringLiteral("Average Saturation = 50% Average Lightness = 50%"));
    img.setPixel(2, 0, qRgba(128, 128, 128, 85)); // a third of the red's weight
    // With the grey at alpha 85 the weights are 255 and 85, so saturation = 255 / 340 = 0.75,
    // which reports as 75.
    EXPECT_EQ(ColorizeStatistics(img).saturation, 75);
    QImage clear(2, 2, QImage::Format_ARGB32);
    clear.fill(0x00FF0000); // nothing visible: no average, no division by zero
    // Every pixel here has alpha 0, so the total weight is zero. The result must be 0, not a
    // division by zero.
    EXPECT_EQ(ColorizeStatistics(clear).saturation, 0);
}

TEST(StyleWizardRules, RadiusTextsAndCorners) {
    // The flag chooses between both numbers, separated by one space, and the horizontal number
    // alone.
    EXPECT_EQ(RadiusText(10, 20, true), QStringLiteral("10 20"));
    EXPECT_EQ(RadiusText(10, 20, false), QStringLiteral("10"));
    // The wizard's corners in the record's order: all, top-left, bottom-right, bottom-left, top-right.
    EXPECT_EQ(RadiusCornerIndex(rcAll), 0);
    EXPECT_EQ(RadiusCornerIndex(rcTopLeft), 1);
    EXPECT_EQ(RadiusCornerIndex(rcTopRight), 4);
    EXPECT_EQ(RadiusCornerIndex(rcBottomLeft), 3);
    EXPECT_EQ(RadiusCornerIndex(rcBottomRight), 2);
}

// ---------------------------------------------------------------------------
// Writing into a document's styles

const char* const Document = R"(object PageContainer1: TPageContainer1
  Left = 0
  Top = 0
  Width = 800
  Height = 600
  Font.Name = 'Arial'
  Font.Height = -16
  object index: TplPage
    Left = 0
    Top = 0
    Width = 800
    Height = 600
    Align = alClient
    object A: TplPanel
      Left = 10
      Top = 10
      Width = 200
      Height = 100
      Style.BackgroundPosition = '10px 50%'
      Style.BackgroundRepeat = cbrNoRepeat
      Style.BorderRadius.All = '4'
      Style.BorderRadius.TopLeft = '10 20'
      Style.LineHeight = '30'
    end
    object B: TplPanel
      Left = 300
      Top = 10
      Width = 100
      Height = 100
    end
  end
end
)";

// One GUI application is shared by the whole suite and deleted at its end. Each test gets a new
// temporary directory, session and pair of panel pointers, so one test's edits never reach
// another.
class StyleWizardStyles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app = test::MakeGuiApplication(); }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }
    void SetUp() override {
        // Test mode and edit state are process-wide, so they are reset before the document is
        // opened. Another test's state then cannot change how it opens.
        SetTestMode(false);
        SetCurrentEditState(hsNormal);
        const QString path = dir.filePath(QStringLiteral("wizards.dfm"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The document is written to a real file and opened through the session, so it is parsed
        // the way a saved page would be.
        f.write(Document);
        f.close();
        session = std::make_unique<TDocumentSession>();
        ASSERT_TRUE(session->open(path));
        // A has a background position, a no-repeat setting, an All radius, its own top-left radius
        // and a line height. B has no style at all. These are the two starting points the tests
        // compare against.
        a = asElementOf(session->document().findComponent(QStringLiteral("A")));
        b = asElementOf(session->document().findComponent(QStringLiteral("B")));
        ASSERT_TRUE(a && b);
    }
    static inline QGuiApplication* app = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<TDocumentSession> session;
    TplCustomPanel* a = nullptr;
    TplCustomPanel* b = nullptr;
};

TEST_F(StyleWizardStyles, WizardsTileTheirPictureAcrossEveryStyleAndTheBackupUndoesIt) {
    // The backup is made before any wizard writes, from the same targets. Restoring it must bring
    // back both panels' original styles.
    const auto targets = EditedStyleTargets({a, b});
    ASSERT_EQ(targets.size(), 2u);
    const TStyleBackup backup(targets);

    // The transparency wizard switches each element to tiling. It sets repeat in both directions
    // and clears any position, so the one-pixel picture covers the whole element.
    ApplyTransparency(targets, 0xFFFF0000, 128);
    for (TplCustomPanel* e : {a, b}) {
        const TStyle* st = e->style();
        EXPECT_EQ(e->imageType(), bitTile);
        EXPECT_EQ(st->backgroundRepeat(), cbrRepeat);
        EXPECT_TRUE(st->backgroundPosition().isEmpty());
        EXPECT_EQ(st->backgroundImage()->picture().pixel(0, 0), qRgba(255, 0, 0, 128));
    }
    // A top-to-bottom strip is 1-by-length, so 20 gives a 1-by-20 picture tiled sideways with
    // repeat-x.
    ApplyGradient(targets, 0xFF000000, 0xFFFFFFFF, 20, gdTopToBottom);
    EXPECT_EQ(a->style()->backgroundRepeat(), cbrRepeatX);
    EXPECT_EQ(a->style()->backgroundImage()->picture().size(), QSize(1, 20));
    // What the gradient wizard reads when it opens on such an element.
    const auto read = ReadGradientStrip(a->resolvedBackgroundImage()->picture(), a->resolvedBackgroundRepeat());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->first, 0xFF000000u);
    EXPECT_EQ(read->second, 0xFFFFFFFFu);
    EXPECT_EQ(read->direction, gdTopToBottom);
    // A left-to-right strip is a row, so it is tiled downwards with repeat-y.
    ApplyGradient(targets, 0xFF000000, 0xFFFFFFFF, 20, gdLeftToRight);
    EXPECT_EQ(b->style()->backgroundRepeat(), cbrRepeatY);

    // Restoring must undo both wizards. A returns to its inherited image type, its '10px 50%'
    // position and no-repeat. B returns to an empty background.
    backup.restore();
    EXPECT_EQ(a->imageType(), bitInherit);
    EXPECT_FALSE(a->style()->backgroundImage()->isSet());
    EXPECT_EQ(a->style()->backgroundPosition(), QStringLiteral("10px 50%"));
    EXPECT_EQ(a->style()->backgroundRepeat(), cbrNoRepeat);
    EXPECT_TRUE(b->style()->isBackgroundEmpty());
}

TEST_F(StyleWizardStyles, OthersTakeTheLeadsBackground) {
    // The targets are listed as B then A, so B is the lead and only B gets the picture before the
    // copy.
    const auto targets = EditedStyleTargets({b, a});
    ApplyTransparency({targets.front()}, 0xFF00FF00, 200);
    // The copy gives A the lead's picture data byte for byte, and the same tiling settings as the
    // transparency wizard would set.
    CopyBackgroundFromLead(targets);
    EXPECT_EQ(a->imageType(), bitTile);
    EXPECT_EQ(a->style()->backgroundImage()->pictureData(), b->style()->backgroundImage()->pictureData());
    EXPECT_EQ(a->style()->backgroundRepeat(), cbrRepeat);
    EXPECT_TRUE(a->style()->backgroundPosition().isEmpty());
}

TEST_F(StyleWizardStyles, ResolvedRadiusOfACornerFallsBackToAll) {
    // A has its own top-left record '10 20', so both numbers are taken and the pair flag is set.
    const TRadiusValue tl = ResolvedRadius(a, rcTopLeft);
    EXPECT_EQ(tl.horizontal, 10);
    EXPECT_EQ(tl.vertical, 20);
    EXPECT_TRUE(tl.two);
    // A has no top-right record, so the corner falls back to All '4'. The single number is used
    // for both directions, and the pair flag is cleared.
    const TRadiusValue tr = ResolvedRadius(a, rcTopRight);
    EXPECT_EQ(tr.horizontal, 4);
    EXPECT_EQ(tr.vertical, 4);
    EXPECT_FALSE(tr.two);
    EXPECT_TRUE(DefinesRadius(a, rcTopLeft));
    EXPECT_FALSE(DefinesRadius(a, rcTopRight));
    // B has no radius at all, so even All resolves to 0.
    EXPECT_EQ(ResolvedRadius(b, rcAll).horizontal, 0);
}

TEST_F(StyleWizardStyles, SpecialStylesWriteEverySelectedElement) {
    const std::vector<TplCustomPanel*> both{a, b};
    EXPECT_EQ(SpecialStyleValue(a, TSpecialStyle::LineHeight).text, QStringLiteral("30"));
    EXPECT_TRUE(SpecialStylesSet(a));
    EXPECT_FALSE(SpecialStylesSet(b));

    struct Case {
        TSpecialStyle style;
        TPanelValue value;
        TPanelValue shown;
    };
    auto text = [](const char* t) {
        TPanelValue v;
        v.text = QString::fromLatin1(t);
        return v;
    };
    auto listed = [](int n) {
        TPanelValue v;
        v.number = n;
        return v;
    };
    const Case cases[] = {
        {TSpecialStyle::LineHeight, text("20px"), text("20")},
        {TSpecialStyle::LetterSpacing, text("3px"), text("3")},
        {TSpecialStyle::WordSpacing, text("1.5em"), text("1.5em")},
        {TSpecialStyle::Visibility, listed(1), listed(1)},
        {TSpecialStyle::Display, listed(4), listed(4)},
        {TSpecialStyle::Display, listed(0), listed(-1)}, // "*CLEAR VALUE*"
        {TSpecialStyle::OtherCSS, text("outline: 1px solid red"), text("outline: 1px solid red")},
        {TSpecialStyle::HtmlAttributes, text("onclick=\"x()\""), text("onclick=\"x()\"")},
    };
    for (const Case& c : cases) {
        WriteSpecialStyle(both, c.style, c.value);
        for (TplCustomPanel* e : both) {
            const TPanelValue v = SpecialStyleValue(e, c.style);
            EXPECT_EQ(v.text, c.shown.text) << int(c.style);
            EXPECT_EQ(v.number, c.shown.number) << int(c.style);
        }
    }
    // After the loop the last Visibility written, entry 1, must show as hidden in A's style. The
    // HTML attributes written last must be stored on B.
    EXPECT_EQ(a->style()->visibility(), cviHidden);
    EXPECT_EQ(b->htmlAttributes(), QStringLiteral("onclick=\"x()\""));

    // A refused value changes no element.
    EXPECT_THROW(WriteSpecialStyle(both, TSpecialStyle::LetterSpacing, text("wide")), PlError);
    EXPECT_EQ(a->style()->letterSpacing(), QStringLiteral("3"));
    EXPECT_EQ(b->style()->letterSpacing(), QStringLiteral("3"));

    // A reset clears every special style on both panels, including the HTML attributes, which are
    // stored on the element rather than in its style.
    ResetSpecialStyles(both);
    EXPECT_FALSE(SpecialStylesSet(a));
    EXPECT_FALSE(SpecialStylesSet(b));
    EXPECT_TRUE(a->htmlAttributes().isEmpty());
}

} // namespace
