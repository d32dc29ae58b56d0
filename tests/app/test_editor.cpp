// The editor driven through its widgets on the offscreen platform: mouse
// drags on the canvas, menu shortcuts, palette tools, the warnings window;
// and the real program started under a virtual X display for a screenshot.
#include "app/canvas.h"
#include "app/docwindow.h"
#include "app/mainwindow.h"
#include "app/warningswindow.h"
#include "mainwindowtest.h"
#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/session.h"
#include "elements/pllabel.h"
#include "elements/plcheckbox.h"
#include "elements/pledit.h"
#include "elements/plpage.h"
#include "model/painting.h"
#include "platform/opener.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QDropEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace pl;

namespace {

// Joins the compile-time PAGELOOM_FIXTURES directory with a relative name, so "editor/editor.dfm"
// becomes an absolute path inside the fixture tree.
QString fixture(const char* name) { return QStringLiteral(PAGELOOM_FIXTURES "/") + QString::fromLatin1(name); }

// Each test gets the base class's main window and relies on an 8 px grid in AppSettings; the
// snapping numbers in the drag and insert tests below are computed on that grid.
class Editor : public test::MainWindowTest {
protected:
    static void SetUpTestSuite() {
        MainWindowTest::SetUpTestSuite();
        TplPage::setRootPageScrolls(true); // as the editor runs
    }
    // Switches root-page scrolling back off after the last test, so suites that run later in the
    // same process see the default again.
    static void TearDownTestSuite() { TplPage::setRootPageScrolls(false); }
    // windowSize is assigned before MainWindowTest::SetUp runs. The grid asserts stop a test early
    // when the settings differ, rather than letting it fail later on odd coordinates.
    void SetUp() override {
        windowSize = QSize(1000, 760);
        MainWindowTest::SetUp();
        ASSERT_EQ(AppSettings().GridX, 8);
        ASSERT_EQ(AppSettings().GridY, 8);
    }
    // Opens a copy of editor/editor.dfm unless another fixture is named; callers check the result
    // for null before using it.
    TDocWindow* openCopy(const char* fixture = "editor/editor.dfm") { return MainWindowTest::openCopy(fixture); }
    // Returns null when no component has that name or it is not a TplCustomPanel, because
    // dynamic_cast yields null on a type mismatch.
    static TplCustomPanel* element(TDocWindow* w, const char* name) {
        return dynamic_cast<TplCustomPanel*>(w->session().document().findComponent(QString::fromLatin1(name)));
    }
    // Turns an offset inside an element into a canvas point by adding it to the top-left of the
    // element's VisualRect.
    static QPoint pagePoint(TplCustomPanel* e, QPoint offset) { return VisualRect(*e).topLeft() + offset; }
    // Presses without modifiers; `during` is held while moving and releasing
    // (Alt at the press itself means something else to the designer).
    void drag(QWidget* canvas, QPoint from, QPoint to, Qt::KeyboardModifiers during = Qt::NoModifier) {
        // Move events are built by hand so that each one reports the left button as held and
        // carries the `during` modifiers; the press and release go through QTest.
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
        // Two moves, one halfway and one at the target, so the canvas sees motion in between
        // rather than a single jump.
        for (QPoint p : {(from + to) / 2, to}) {
            QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, during);
            QCoreApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, during, to);
        // Flushes queued events so that whatever the release triggers is done before the caller
        // asserts.
        QCoreApplication::processEvents();
    }
};

TEST_F(Editor, DraggingSnapsToTheGridAndSavingWritesTheNewLeft) {
    TDocWindow* w = openCopy();
    ASSERT_TRUE(w);
    TplCustomPanel* box = element(w, "Box2"); // at 320, 40
    ASSERT_TRUE(box);
    // Grab it 10 px inside and move the mouse 13 px right and 3 down: 333 snaps to 336, 43 to 40.
    drag(w->canvas(), pagePoint(box, {10, 10}), pagePoint(box, {23, 13}));
    EXPECT_EQ(box->left(), 336);
    EXPECT_EQ(box->top(), 40);
    EXPECT_TRUE(w->session().modified());
    // The whole drag is recorded as one undo step with the caption "Position".
    EXPECT_EQ(w->session().history().undoCaption(), QStringLiteral("Position"));

    // Ctrl+S goes to the main window and saves the session's file, which clears the modified flag.
    QTest::keyClick(main.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->session().modified());
    QFile f(w->session().fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // Finds Box2's object block and searches only the next 80 bytes for its Left line, so a Left
    // of another object cannot satisfy the check.
    const qsizetype at = saved.indexOf("object Box2: TplPanel");
    ASSERT_GE(at, 0);
    EXPECT_TRUE(saved.mid(at, 80).contains("Left = 336")) << saved.mid(at, 80).constData();
}

TEST_F(Editor, AltDragPlacesWithoutTheGrid) {
    TDocWindow* w = openCopy();
    TplCustomPanel* box = element(w, "Box2");
    // Alt is held only while moving and releasing, so the 11/3 px offset lands as it is: 320+11 =
    // 331 and 40+3 = 43, with no snap to 336/40.
    drag(w->canvas(), pagePoint(box, {10, 10}), pagePoint(box, {21, 13}), Qt::AltModifier);
    EXPECT_EQ(box->boundsRect().topLeft(), QPoint(331, 43));
}

TEST_F(Editor, SelectAllThenCtrlRightMovesEveryTopLevelElementAndUndoRestores) {
    TDocWindow* w = openCopy();
    TDesignCanvas* canvas = w->canvas();
    canvas->setFocus();
    // Snapshot of the document text, compared byte for byte after the undo.
    const QByteArray before = QByteArray::fromStdString(w->session().document().toText());
    std::vector<std::pair<TplCustomPanel*, int>> lefts;
    // Records the starting left of the three top-level elements so each one can be checked for a
    // move of exactly one pixel.
    for (const char* n : {"Box1", "Box2", "Go1"}) lefts.emplace_back(element(w, n), element(w, n)->left());

    QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w->session().designer().selection().size(), 3u);
    // Ctrl+Right nudges the selection by 1 px instead of one 8 px grid step.
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
    for (auto& [e, left] : lefts) EXPECT_EQ(e->left(), left + 1) << e->name().toStdString();
    EXPECT_EQ(element(w, "Caption1")->left(), 10); // children move with their parent, not on their own
    EXPECT_EQ(w->session().history().undoCaption(), QStringLiteral("Position"));

    // Undo brings the text back to the snapshot, and the session no longer counts as modified
    // because it is back at its saved state.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(QByteArray::fromStdString(w->session().document().toText()), before);
    EXPECT_FALSE(w->session().modified());
    // The selection survives the reload, by name.
    EXPECT_EQ(w->session().designer().selection().size(), 3u);
    // Ctrl+Shift+Z redoes the move, so Box1 is again one pixel to the right.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(element(w, "Box1")->left(), lefts[0].second + 1);
}

TEST_F(Editor, PaletteToolAndRubberBandInsertANamedElementOfTheBandsSize) {
    TDocWindow* w = openCopy();
    QAction* panel = main->findChild<QAction*>(QStringLiteral("ToolPanel"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->isEnabled());
    // Triggering the palette action makes the Panel tool the chosen one; the drag below then draws
    // its rubber band.
    panel->trigger();
    EXPECT_EQ(main->chosenTool(), FindTool(QStringLiteral("Panel")));
    TplPage* page = w->session().document().mainPage();
    // Snapping: 400 is already on the grid, 299 goes to 296, 521 to 520 and 341 to 344, giving 120
    // by 48.
    drag(w->canvas(), QPoint(400, 299), QPoint(521, 341));
    // The first panel inserted into this document is expected to be named Panel1.
    auto* created = dynamic_cast<TplPanel*>(w->session().document().findComponent(QStringLiteral("Panel1")));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->parent(), page);
    EXPECT_EQ(created->boundsRect(), QRect(400, 296, 120, 48)); // both corners snapped to the 8 px grid
    EXPECT_EQ(w->session().designer().selection(), std::vector<TplCustomPanel*>{created});
    EXPECT_EQ(w->session().history().undoCaption(), QStringLiteral("Add Object"));
    EXPECT_EQ(main->chosenTool(), nullptr); // released after one use
    EXPECT_FALSE(panel->isChecked());

    // Inside a container the element goes into it, named after the tool.
    main->chooseTool(FindTool(QStringLiteral("Label")));
    TplCustomPanel* box = element(w, "Box2");
    drag(w->canvas(), pagePoint(box, {20, 50}), pagePoint(box, {100, 80}));
    auto* label = dynamic_cast<TplLabel*>(w->session().document().findComponent(QStringLiteral("Label1")));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->parent(), box);
}

TEST_F(Editor, EveryToolIsOfferedAndKindsNotBuiltAreDisabled) {
    // Palette buttons and the form-element menu: one entry per tool, enabled exactly when its kind exists.
    for (const TInsertTool& tool : InsertTools()) {
        int found = 0;
        for (QAction* a : main->findChildren<QAction*>())
            if (a->text() == QString::fromLatin1(tool.caption) && !a->objectName().startsWith(QLatin1String("State"))) {
                ++found;
                // The OLE container's button is hidden (there is no OLE here): hidden actions are disabled too.
                if (a->isVisible()) {
                    EXPECT_EQ(a->isEnabled(), tool.available) << tool.id;
                }
            }
        EXPECT_GE(found, 1) << tool.id;
    }
}

// Opens the fixture directly rather than a copy; reading it is expected to report at least one
// unknown object type.
TEST_F(Editor, ReadErrorsOpenTheWarningsWindowWithTheCountLine) {
    const QString path = fixture("documents/unknown.dfm");
    TDocWindow* w = main->openDocument(path);
    ASSERT_TRUE(w);
    TFormWarnings* warnings = main->warningsWindow();
    EXPECT_TRUE(warnings->isVisible());
    const QStringList lines = warnings->lines();
    // The expected layout is a count line that ends with the file path, then one line per error,
    // then an empty last line.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" error(s) occured while reading ") + path)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Unknown object type "))) << lines[1].toStdString();
    EXPECT_EQ(lines.back(), QString());
    warnings->close();
}

TEST_F(Editor, PreviewGeneratesAndOpensTheMainPageThroughTheOpener) {
    TDocWindow* w = openCopy();
    ASSERT_TRUE(w);
    QStringList launched;
    // The hook stands in for launching an external program and records the program and its
    // arguments; returning true reports success.
    SetLaunchHook([&](const QString& program, const QStringList& args, QString&) {
        launched << program << args;
        return true;
    });
    QTest::keyClick(main.get(), Qt::Key_F5);
    // Removed before any ASSERT can return early, because the lambda captures the local `launched`
    // list by reference.
    SetLaunchHook({});
    ASSERT_FALSE(main->lastPreviewPage().isEmpty());
    EXPECT_TRUE(QFile::exists(main->lastPreviewPage()));
    EXPECT_TRUE(launched.join(QLatin1Char(' ')).contains(QStringLiteral("index.html"))) << launched.join(' ').toStdString();
}

TEST_F(Editor, TestModeShowsHoverLooksAndBlocksEditing) {
    TDocWindow* w = openCopy();
    // Edit state 4 is the state that makes TestMode() true; setting 0 at the end leaves it again.
    main->setEditState(4);
    EXPECT_TRUE(TestMode());
    EXPECT_FALSE(main->action(QStringLiteral("Undo"))->isEnabled());
    EXPECT_FALSE(main->action(QStringLiteral("Delete"))->isEnabled());
    TplCustomPanel* box = element(w, "Box2");
    const QRect before = box->boundsRect();
    // In test mode a drag neither moves the box nor makes it the lead of the selection.
    drag(w->canvas(), pagePoint(box, {10, 10}), pagePoint(box, {60, 60}));
    EXPECT_EQ(box->boundsRect(), before);
    EXPECT_TRUE(w->session().designer().selection().empty() ||
                w->session().designer().selection().front() != box);
    TplCustomPanel* link = element(w, "Go1");
    // Hovering over the link gives it the hsOver look; moving to (700,500), away from it, brings
    // back hsNormal.
    QTest::mouseMove(w->canvas(), pagePoint(link, {5, 5}));
    EXPECT_EQ(link->state(), hsOver);
    QTest::mouseMove(w->canvas(), QPoint(700, 500));
    EXPECT_EQ(link->state(), hsNormal);
    main->setEditState(0);
    EXPECT_FALSE(TestMode());
}

TEST_F(Editor, DroppingDocumentsAndPictures) {
    TDocWindow* w = openCopy();
    TplCustomPanel* box = element(w, "Box2");
    // Drag events go to the main window, so the point on the box is mapped from canvas coordinates
    // into main-window coordinates.
    const QPoint onBox = w->canvas()->mapTo(main.get(), pagePoint(box, {20, 20}));
    // Sends a DragEnter carrying the given URLs to the main window and reports whether it was
    // accepted; nothing is dropped.
    auto dragEnter = [&](const QList<QUrl>& urls, QPoint at) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(main.get(), &enter);
        return enter.isAccepted();
    };
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    const QString picture = dir.filePath(QStringLiteral("pic.png"));
    QImage(4, 4, QImage::Format_ARGB32).save(picture);
    // Creates an empty text file to act as a dropped file that is neither a document nor a
    // picture.
    QFile(text).open(QIODevice::WriteOnly);
    EXPECT_FALSE(dragEnter({QUrl::fromLocalFile(text)}, onBox));
    EXPECT_TRUE(dragEnter({QUrl::fromLocalFile(picture)}, onBox));
    // Pictures only onto elements, and not in test mode.
    EXPECT_FALSE(dragEnter({QUrl::fromLocalFile(picture)}, QPoint(5, 5)));

    // A dropped document opens as an untitled copy and stays untouched.
    const QString doc = dir.filePath(QStringLiteral("doc.dfm"));
    // Reads doc.dfm's bytes before the drop so the file can be checked as untouched afterwards.
    const QByteArray before = [&] { QFile f(doc); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QMimeData docData;
    docData.setUrls({QUrl::fromLocalFile(doc)});
    const int windows = int(main->documents().size());
    // handleDrop is called directly; a dropped document adds exactly one window, and that window
    // is untitled.
    EXPECT_TRUE(main->handleDrop(&docData, QPoint(5, 5)));
    ASSERT_EQ(int(main->documents().size()), windows + 1);
    EXPECT_TRUE(main->activeDocument()->session().untitled());
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    main->openDocument(w->session().fileName()); // back to the first window
    QCoreApplication::processEvents();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture)});
    // With the first window active again, dropping the picture on the box sets it as the box's
    // background image in a single undo step.
    EXPECT_TRUE(main->handleDrop(&data, onBox));
    EXPECT_EQ(box->style()->backgroundImage()->path(), QStringLiteral("pic.png")); // beside the document: relative
    EXPECT_EQ(w->session().history().undoCaption(), QStringLiteral("Define Image"));
}

TEST_F(Editor, TestModeFormsTakeTypingAndSubmitWhatTheBrowserWould) {
    TDocWindow* w = openCopy("forms/form.dfm");
    ASSERT_TRUE(w);
    auto* customer = dynamic_cast<TplEdit*>(element(w, "Customer"));
    auto* subscribe = dynamic_cast<TplCheckBox*>(element(w, "Subscribe"));
    TplCustomPanel* send = element(w, "Send");
    ASSERT_TRUE(customer && subscribe && send);
    // The starting text of Customer; what is typed in test mode is checked against it and must be
    // gone afterwards.
    const QString typedBefore = customer->value();
    main->setEditState(4);
    TDesignCanvas* canvas = w->canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, pagePoint(customer, {5, 5}));
    // Backspace removes the trailing "b", so the field gains "Bo ".
    QTest::keyClicks(canvas, QStringLiteral("Bo b"));
    QTest::keyClick(canvas, Qt::Key_Backspace);
    EXPECT_EQ(customer->value(), typedBefore + QStringLiteral("Bo "));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, pagePoint(subscribe, {5, 5}));
    // Subscribe starts checked, as the check after leaving test mode shows, so this click unchecks
    // it.
    EXPECT_FALSE(subscribe->checked());

    QSignalSpy submitted(canvas, &TDesignCanvas::formSubmitted);
    // A hook that does nothing keeps a browser from starting when the form is submitted.
    SetLaunchHook([](const QString&, const QStringList&, QString&) { return true; });
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, pagePoint(send, {5, 5}));
    SetLaunchHook({});
    ASSERT_EQ(submitted.size(), 1);
    // The signal's second argument is the submitted address. The field's value is percent-encoded
    // as UTF-8 with the space sent as '+', and the unchecked box sends no Subscribe pair at all.
    const QString address = submitted.front().at(1).toString();
    EXPECT_TRUE(address.contains(QStringLiteral("Caf%C3%A9Bo+&"))) << address.toStdString();
    EXPECT_FALSE(address.contains(QStringLiteral("Subscribe="))) << address.toStdString();
    // Nothing typed in test mode stays in the document.
    main->setEditState(0);
    // Leaving test mode brings back the typed text and the check state, and the session stays
    // unmodified.
    EXPECT_EQ(customer->value(), typedBefore);
    EXPECT_TRUE(subscribe->checked());
    EXPECT_FALSE(w->session().modified());
}

// The real program, under a virtual X display, with a fixture document.
TEST(EditorProgram, StartsUnderXvfbAndShowsTheDocument) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    // Skips instead of failing when either external tool is missing from PATH.
    if (xvfb.isEmpty() || import.isEmpty()) GTEST_SKIP() << "Xvfb or import (ImageMagick) is not installed";
    QTemporaryDir home;
    // The display number falls between :90 and :139 and depends on the process id, so concurrent
    // runs are less likely to share a display.
    const QString display = QStringLiteral(":%1").arg(90 + (QCoreApplication::applicationPid() % 50));
    QProcess server;
    // One 1024x768 screen at 24-bit depth, with TCP listening turned off.
    server.start(xvfb, {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted());
    // A fixed pause to give the server time to accept clients before the editor connects.
    QTest::qWait(800);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    // Without QT_QPA_PLATFORM the editor uses Qt's default platform on DISPLAY instead of any
    // platform set for the test run.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Config and runtime directory point into the temporary home, so the run does not read or
    // write the user's own settings.
    env.insert(QStringLiteral("PAGELOOM_CONFIG"), home.filePath(QStringLiteral("Config.ini")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral(PAGELOOM_BINARY), {QStringLiteral("--new-instance"), fixture("editor/editor.dfm")});
    ASSERT_TRUE(editor.waitForStarted());

    // Wait until the window is up, then photograph the screen.
    const QString shot = QStringLiteral(PAGELOOM_SCREENSHOTS "/editor-xvfb.png");
    QImage picture;
    // Up to 40 attempts, each after 500 ms. The root window is grabbed to `shot` and reloaded, and
    // the loop stops at the first image whose pixel (900,700) is not black.
    for (int attempt = 0; attempt < 40 && picture.isNull(); ++attempt) {
        QTest::qWait(500);
        QProcess grab;
        grab.setProcessEnvironment(env);
        grab.start(import, {QStringLiteral("-window"), QStringLiteral("root"), shot});
        grab.waitForFinished(10000);
        QImage candidate(shot);
        // The empty screen is black: the editor has drawn once its grey document area appears.
        if (!candidate.isNull() && candidate.pixelColor(900, 700) != QColor(Qt::black)) picture = candidate;
    }
    // Both processes are stopped before the assert, so a failure does not leave them running.
    editor.terminate();
    editor.waitForFinished(5000);
    server.terminate();
    server.waitForFinished(5000);
    ASSERT_FALSE(picture.isNull()) << "the editor window never appeared";
    // Box1's light background (0xF0F0F0) and Box2's (0xE0E0E0) are on screen.
    int light = 0, grey = 0;
    // Samples every second pixel in each direction, a quarter of the screen, with alpha masked
    // off; each color needs more than 1000 sampled pixels.
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2) {
            const QRgb c = picture.pixel(x, y) & 0xFFFFFF;
            light += c == 0xF0F0F0;
            grey += c == 0xE0E0E0;
        }
    EXPECT_GT(light, 1000);
    EXPECT_GT(grey, 1000);
}

} // namespace
