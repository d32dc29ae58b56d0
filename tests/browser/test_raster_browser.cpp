// Rastered looks in Chromium: rounded corners, a shadow, a rotation, a
// semi-transparent background, a stretched and a nine-part picture look in
// the generated page as the editor draws them.
#include "documents/pagecontainer.h"
#include "generator/driver.h"
#include "model/painting.h"
#include "model/plpanel.h"
#include "model/rastering.h"
#include "platform/codecs.h"

#include "../guiapp.h"
#include "browsertest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace pl;

namespace {

using pl::test::chromium;

// Runs headless Chromium with a fresh profile in a temporary folder, at the given window size and
// a device scale factor of 1, so that one page pixel is one image pixel. Hidden scrollbars keep
// the page edges uncovered. The PNG is read before the function returns, because the folder that
// holds it is removed at that point.
QImage screenshot(const QString& page, QSize window) {
    QTemporaryDir profile;
    const QString shot = profile.filePath(QStringLiteral("shot.png"));
    QProcess p;
    p.start(chromium(), {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                         QStringLiteral("--hide-scrollbars"), QStringLiteral("--force-device-scale-factor=1"),
                         QStringLiteral("--disable-background-networking"), QStringLiteral("--no-first-run"),
                         QStringLiteral("--user-data-dir=") + profile.path(),
                         QStringLiteral("--window-size=%1,%2").arg(window.width()).arg(window.height()),
                         QStringLiteral("--screenshot=") + shot, QStringLiteral("file://") + page});
    // If Chromium cannot start or runs past 60 seconds, this returns a null image, and the test's
    // isNull check fails on it; a shot that was never written also loads as null.
    if (!p.waitForFinished(60000)) return QImage();
    return QImage(shot).convertToFormat(QImage::Format_ARGB32);
}

// A 16 x 16 picture: a 4-pixel red frame around blue, and a 4 x 4 checker.
void writePictures(const QString& folder) {
    // The frame is red in the outer 4 pixels on each side and blue in the inner 8 x 8, so the
    // nine-part picture has four corners, four edges and a centre that differ. For example, (5,2)
    // is red and (5,5) is blue.
    QImage frame(16, 16, QImage::Format_ARGB32), checker(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            frame.setPixel(x, y, (x < 4 || y < 4 || x >= 12 || y >= 12) ? 0xFFFF0000u : 0xFF0000FFu);
    // (x/2 + y/2) & 1 splits the checker into 2 x 2 squares of two colours: (0,0) to (1,1) gives 0
    // and one colour, and (2,0) gives 1 and the other.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) checker.setPixel(x, y, ((x / 2 + y / 2) & 1) ? 0xFF00A000u : 0xFFFFFF00u);
    // A failed save ends only this helper, not the test; gtest still records the failure.
    ASSERT_TRUE(codecs::SaveBitmapAs(frame, folder + QStringLiteral("/frame.png")));
    ASSERT_TRUE(codecs::SaveBitmapAs(checker, folder + QStringLiteral("/checker.png")));
}

// Builds one TplPanel in the text document form, indented as a child of the page, with CRLF line
// ends. AutoSizeXY = asNone keeps the given width and height. The lines in `extra` must carry
// their own six-space indent and CRLF.
QByteArray panel(const char* name, int left, int top, int w, int h, const QByteArray& extra) {
    return "    object " + QByteArray(name) + ": TplPanel\r\n      Left = " + QByteArray::number(left) + "\r\n      Top = " +
           QByteArray::number(top) + "\r\n      Width = " + QByteArray::number(w) + "\r\n      Height = " +
           QByteArray::number(h) + "\r\n      AutoSizeXY = asNone\r\n" + extra + "    end\r\n";
}

// The picture paths are absolute, inside the folder that writePictures fills, so the pictures must
// exist before the document is loaded. HalfGreen (60,140) overlaps Under (20,120 120x70) on
// 60..140 by 140..190, so its semi-transparent background is compared over another panel.
QByteArray document(const QString& folder) {
    const QByteArray dir = folder.toUtf8();
    return "object PageContainer1: TPageContainer1\r\n  Width = 480\r\n  Height = 320\r\n"
           "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 480\r\n    Height = 320\r\n"
           "    Style.BackgroundColor = 16777215\r\n" +
           panel("Rounded", 20, 20, 120, 70,
                 "      Style.BackgroundColor = 255\r\n      Style.BorderRadius.All = '18'\r\n"
                 "      Style.Border.Width = 3\r\n      Style.Border.Style = cbsSolid\r\n      Style.Border.Color = 0\r\n") +
           panel("Shadowed", 170, 20, 120, 70,
                 "      Style.BackgroundColor = 65280\r\n      Style.Margin = '10'\r\n      Style.Effects.Enabled = True\r\n"
                 "      Style.Effects.OuterShadow.Enabled = True\r\n      Style.Effects.OuterShadow.Distance = 6\r\n") +
           panel("Turned", 320, 10, 120, 90,
                 "      Style.BackgroundColor = 16711680\r\n      Style.Effects.Enabled = True\r\n"
                 "      Style.Effects.Rotation = 20\r\n") +
           panel("Under", 20, 120, 120, 70, "      Style.BackgroundColor = 255\r\n") +
           panel("HalfGreen", 60, 140, 120, 70, "      Style.BackgroundColor = -2147418368\r\n") + // green, alpha 128
           panel("Stretched", 220, 130, 100, 60,
                 "      Style.BackgroundImage.Path = '" + dir + "/checker.png'\r\n      ImageType = bitStretch\r\n") +
           panel("Framed", 340, 130, 120, 80,
                 "      Style.BackgroundImage.Path = '" + dir + "/frame.png'\r\n      ImageType = bitSplit\r\n") +
           "  end\r\nend\r\n";
}

} // namespace

// The test is skipped, not failed, when Chromium is missing, because the comparison needs a real
// browser.
TEST(RasterBrowser, RasteredLooksAreTheEditorsInTheBrowser) {
    if (chromium().isEmpty()) GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    std::unique_ptr<QGuiApplication> app(pl::test::MakeGuiApplication());
    // CSS3 is turned off so that the generator draws these looks into images; the build, the
    // editor's picture and the second build all run under this setting.
    setCSS3Enabled(false);
    QTemporaryDir dir;
    writePictures(dir.path());
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(document(dir.path()), errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    GenerationOptions o;
    o.outputFolder = dir.filePath(QStringLiteral("site"));
    const GenerationResult first = Generate(doc, o);
    ASSERT_TRUE(first.ok) << first.error.toStdString();

    // The editor's picture as a visitor sees it: no design decorations.
    TplCustomPanel::setLiveMode(true);
    // Live mode is switched on only around the render, so later code sees design mode again. Both
    // pictures are converted to ARGB32 so that pixel() reads them the same way.
    const QImage editor = RenderTree(*doc.mainPage()).convertToFormat(QImage::Format_ARGB32);
    TplCustomPanel::setLiveMode(false);
    const QImage browser = screenshot(first.mainPage, QSize(480, 320));
    ASSERT_FALSE(browser.isNull());
    // The comparison loop reads 480 x 320 pixels from both pictures, so a smaller screenshot must
    // stop the test here.
    ASSERT_GE(browser.width(), 480);
    ASSERT_GE(browser.height(), 320);

    // Colours agree except along anti-aliased edges: few pixels may differ,
    // and none of them far.
    int off = 0, far = 0;
    // The diff picture is red where the two pictures differ by more than 24 in any channel and
    // white elsewhere; it is saved only when the test fails.
    QImage diff(480, 320, QImage::Format_ARGB32);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 480; ++x) {
            const QRgb a = editor.pixel(x, y), b = browser.pixel(x, y);
            // The largest difference over red, green and blue, with alpha ignored. Example:
            // (255,0,0) against (230,10,0) gives 25, which counts as off but not as far.
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            diff.setPixel(x, y, d > 24 ? 0xFFFF0000u : 0xFFFFFFFFu);
            if (d > 24) ++off;
            if (d > 128) ++far;
        }
    // Of 153,600 pixels, at most 1,536 (1%) may be off and at most 384 (0.25%) far. On failure,
    // all three pictures are kept by turning off auto-removal.
    if (off > 480 * 320 / 100 || far > 480 * 320 / 400) {
        editor.save(dir.filePath(QStringLiteral("editor.png")));
        browser.save(dir.filePath(QStringLiteral("browser.png")));
        diff.save(dir.filePath(QStringLiteral("diff.png")));
        dir.setAutoRemove(false);
    }
    EXPECT_LE(off, 480 * 320 / 100) << "pictures kept in " << dir.path().toStdString();
    EXPECT_LE(far, 480 * 320 / 400) << "pictures kept in " << dir.path().toStdString();

    // An unchanged second build writes nothing.
    const GenerationResult second = Generate(doc, o);
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    // `written` lists the files the build wrote; with the same document and options it must be
    // empty.
    EXPECT_TRUE(second.written.isEmpty()) << second.written.join(QLatin1Char(' ')).toStdString();
}
