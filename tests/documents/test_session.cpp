// The document session without widgets: byte-diff undo and redo, live
// modifications, files, navigation, the clipboard forms and the designer's
// mouse and key state machine.
#include "documents/session.h"

#include "../guiapp.h"
#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/pagecontainer.h"
#include "elements/pllabel.h"
#include "elements/pllink.h"
#include "elements/plpagecontrol.h"
#include "elements/plstylesheet.h"
#include "generator/warnings.h"
#include "model/messages.h"
#include "model/painting.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using namespace pl;

// Prints QString and QRect as readable text in gtest failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

// PAGELOOM_FIXTURES is joined with "/" inside QStringLiteral, so it has to expand to a string
// literal.
QString fixture(const char* relative) { return QStringLiteral(PAGELOOM_FIXTURES "/") + QString::fromLatin1(relative); }

// A failure to open is reported without stopping the test. The empty read that follows then fails
// the caller's comparison.
QByteArray readFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Answers as the test says and records what the session asked and showed.
class FakeHost : public TSessionHost {
  public:
    // Both kinds of question go into one list, so a test can count every question the session
    // asked.
    Answer askYesNoCancel(const QString& text) override {
        questions << text;
        return yesNoCancel;
    }
    bool askYesNo(const QString& text) override {
        questions << text;
        return yesNo;
    }
    void showError(const QString& text) override { errors << text; }
    void showInformation(const QString& text) override { infos << text; }
    void showWarnings(const QStringList& lines) override { warnings << lines; }
    // Returns saveName. In the close tests an empty string plays the part of a cancelled dialog.
    QString askSaveFileName(const QString&) override {
        ++saveDialogs;
        return saveName;
    }
    // Counters that tests read before and after a call, to see whether the session cancelled an
    // edit or reloaded.
    void cancelPendingEdit() override { ++cancels; }
    void sessionReloaded(TDocumentSession&) override { ++reloads; }

    // The default answers are No to yes/no/cancel and yes to yes/no, unless a test sets otherwise.
    Answer yesNoCancel = Answer::No;
    bool yesNo = true;
    QString saveName;
    QStringList questions, errors, infos, warnings;
    int saveDialogs = 0, cancels = 0, reloads = 0;
};

class FakeDesignerHost : public TDesignerHost {
  public:
    // Counts tool releases and records the name of each inserted element, in order.
    void toolReleased() override { ++released; }
    void elementInserted(TplCustomPanel* e, const TInsertTool&) override { inserted << e->name(); }
    int released = 0;
    QStringList inserted;
};

// The snapshot bytes the session would take now.
QByteArray contentNow(const TDocumentSession& s) {
    // takeSnapshot splits the current document into header and content bytes. Comparing these with
    // the history shows whether the history matches the live document.
    QByteArray header, content;
    s.takeSnapshot(header, content);
    return content;
}
QByteArray headerNow(const TDocumentSession& s) {
    QByteArray header, content;
    s.takeSnapshot(header, content);
    return header;
}

// A fresh document read from the bytes, sized like `like` (snapshots carry no window bounds).
std::string freshText(const QByteArray& bytes, const TPageContainer& like) {
    // Name and bounds are copied from `like`, because the snapshot bytes do not hold the window
    // bounds.
    TPageContainer fresh(like.name());
    fresh.setBounds(like.left(), like.top(), like.width(), like.height());
    TWarnings errors;
    fresh.loadFromBytes(bytes, errors, true);
    // Any read error fails the test and shows the error text.
    EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    return fresh.toText();
}

class SessionBase : public testing::Test {
  protected:
    static void SetUpTestSuite() { s_app = pl::test::MakeGuiApplication(); }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }
    // AppSettings() is global. A copy is kept here and put back in TearDown, because tests change
    // the grid and default font. Every test starts with an 8 by 8 grid.
    void SetUp() override {
        m_saved = AppSettings();
        AppSettings().GridX = AppSettings().GridY = 8;
        session = std::make_unique<TDocumentSession>(&host);
        session->designer().setHost(&designerHost);
    }
    void TearDown() override {
        // The session is destroyed before the settings are restored.
        session.reset();
        AppSettings() = m_saved;
    }

    TPageContainer& doc() { return session->document(); }
    TMySiz& designer() { return session->designer(); }
    TplPage* page() { return doc().mainPage(); }
    TplCustomPanel* find(const QString& name) { return dynamic_cast<TplCustomPanel*>(doc().findComponent(name)); }
    TplCustomPanel* find(const char* name) { return find(QString::fromLatin1(name)); }

    // Builds an element directly: owned by the document, named, and placed under parent at box.
    // Nothing is recorded, so a test follows it with recordChange or startOver.
    template <class T> T* add(TControlBase* parent, const char* name, QRect box) {
        auto* e = new T;
        e->setOwner(&doc());
        e->setName(QString::fromLatin1(name));
        e->setParent(parent);
        e->setBounds(box.x(), box.y(), box.width(), box.height());
        return e;
    }
    // Names of the selected elements, in the order the designer reports them.
    QStringList selectedNames() { return designer().selectedNames(); }
    void openFixture(const char* relative) {
        ASSERT_TRUE(session->open(fixture(relative))) << host.errors.join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(session->modified());
    }
    // Elements built in code are saved and opened again: the history starts
    // over with the document as read. Pointers to elements are stale afterwards.
    void startOver() {
        const QString path = m_dir.filePath(QStringLiteral("start.dfm"));
        ASSERT_TRUE(session->saveTo(path, true));
        ASSERT_TRUE(session->open(path));
        ASSERT_FALSE(session->modified());
    }

    static QGuiApplication* s_app;
    FakeHost host;
    FakeDesignerHost designerHost;
    std::unique_ptr<TDocumentSession> session;
    QTemporaryDir m_dir;

  private:
    TAppSettings m_saved;
};
// The suite's application, created in SetUpTestSuite and deleted in TearDownTestSuite.
QGuiApplication* SessionBase::s_app = nullptr;

// Empty subclasses give the same fixture separate suite names in the test output.
class Session : public SessionBase {};
class SessionClipboard : public SessionBase {};
class SessionRandomEdits : public SessionBase {};
class Designer : public SessionBase {};

} // namespace

// ---------------------------------------------------------------------------
// The step arithmetic

TEST(UndoStep, LeadsBackAndForthOnEveryKindOfChange) {
    // older and newer are the two snapshots. prefix and suffix count the bytes they share at the
    // start and at the end.
    struct Case {
        const char* older;
        const char* newer;
        qsizetype prefix, suffix;
        const char* middle; // the older bytes the step keeps
    };
    // From abcdef to abXYef, ab is the shared prefix and ef the suffix, which leaves cd as the
    // older middle. The suffix counts only bytes the prefix has not taken. So aaa to aaaa shares
    // all three bytes as prefix with suffix 0, and abab to ab keeps ab as prefix with suffix 0 and
    // middle ab.
    const Case cases[] = {
        {"abcdef", "abcdef", 6, 0, ""},
        {"", "", 0, 0, ""},
        {"", "abc", 0, 0, ""},
        {"abc", "", 0, 0, "abc"},
        {"bcdef", "abcdef", 0, 5, ""},   // insert at the start
        {"abcef", "abcdef", 3, 2, ""},   // in the middle
        {"abcde", "abcdef", 5, 0, ""},   // at the end
        {"abcdef", "bcdef", 0, 5, "a"},  // delete at the start
        {"abcdef", "abcef", 3, 2, "d"},  // in the middle
        {"abcdef", "abcde", 5, 0, "f"},  // at the end
        {"abcdef", "Xbcdef", 0, 5, "a"}, // replace at the start
        {"abcdef", "abXYef", 2, 2, "cd"},
        {"abcdef", "abcdeX", 5, 0, "f"},
        {"aaa", "aaaa", 3, 0, ""}, // the suffix never overlaps the prefix
        {"aaaa", "aa", 2, 0, "aa"},
        {"abab", "ab", 2, 0, "ab"},
    };
    for (const Case& c : cases) {
        // Each failure names the pair of snapshots it came from.
        SCOPED_TRACE(std::string(c.older) + " -> " + c.newer);
        const QByteArray older(c.older), newer(c.newer);
        TModifyStep step = MakeModifyStep(QStringLiteral("Edit"), older, newer);
        EXPECT_EQ(step.caption, QStringLiteral("Edit"));
        EXPECT_EQ(step.prefix, c.prefix);
        EXPECT_EQ(step.suffix, c.suffix);
        EXPECT_EQ(step.middle, QByteArray(c.middle));
        // The step is applied three times, alternating between the two snapshots in the order
        // undo, redo, undo. Each application must give the other snapshot exactly.
        EXPECT_EQ(ApplyModifyStep(step, newer), older);
        EXPECT_EQ(ApplyModifyStep(step, older), newer);
        EXPECT_EQ(ApplyModifyStep(step, newer), older);
    }
}

// Three thousand random pairs check the step's rules beyond the table: the bounds, the maximal
// prefix and suffix, the middle's size, and the round trip.
TEST(UndoStep, RandomSnapshotsRoundTrip) {
    // A fixed seed makes any failure repeat with the same sequence.
    std::mt19937 rng(20240611);
    auto randomBytes = [&](int maxLength) {
        // The length runs from 0 to maxLength inclusive.
        QByteArray b(qsizetype(rng() % unsigned(maxLength + 1)), '\0');
        // Indexes the four bytes before the literal's terminator, a zero byte among them, so
        // snapshots share long runs.
        for (char& ch : b) ch = char("ab\0\xff"[rng() % 4]); // few values: long shared runs
        return b;
    };
    for (int i = 0; i < 3000; ++i) {
        const QByteArray older = randomBytes(40);
        QByteArray newer = older;
        // A random edit of the older bytes, or unrelated bytes.
        switch (rng() % 4) {
        case 0: newer.insert(qsizetype(rng() % unsigned(newer.size() + 1)), randomBytes(6)); break;
        case 1:
            // The count may reach past the end, in which case QByteArray::remove removes only up
            // to the end.
            if (!newer.isEmpty()) newer.remove(qsizetype(rng() % unsigned(newer.size())), qsizetype(1 + rng() % 5));
            break;
        case 2:
            if (!newer.isEmpty()) newer[qsizetype(rng() % unsigned(newer.size()))] = 'z';
            break;
        default: newer = randomBytes(40); break;
        }
        SCOPED_TRACE(i);
        TModifyStep step = MakeModifyStep(QString(), older, newer);
        const qsizetype shorter = std::min(older.size(), newer.size());
        // Prefix and suffix never overlap, so together they never exceed the shorter snapshot.
        ASSERT_LE(step.prefix + step.suffix, shorter);
        // Prefix and suffix are as long as they can be.
        if (step.prefix < shorter) {
            ASSERT_NE(older[step.prefix], newer[step.prefix]);
        }
        // The same holds for the byte just before the suffix, counted from each snapshot's own
        // end.
        if (step.prefix + step.suffix < shorter) {
            ASSERT_NE(older[older.size() - 1 - step.suffix], newer[newer.size() - 1 - step.suffix]);
        }
        // The middle holds exactly the older bytes between prefix and suffix.
        ASSERT_EQ(step.middle.size(), older.size() - step.prefix - step.suffix);
        ASSERT_EQ(ApplyModifyStep(step, newer), older);
        ASSERT_EQ(ApplyModifyStep(step, older), newer);
    }
}

// reset makes the initial step, which the history keeps and never undoes. commit returns whether a
// step was made: none when header and content are unchanged, but a header-only change counts.
TEST(UndoHistory, StepsHeaderChangesAndKeepsTheInitialStep) {
    TUndoHistory h;
    h.reset("H1", "content");
    EXPECT_FALSE(h.canUndo());
    EXPECT_EQ(h.undoList().size(), 1u);
    EXPECT_EQ(h.undoList().front().caption, InitialStepCaption);
    EXPECT_FALSE(h.commit(QStringLiteral("same"), "H1", "content"));
    EXPECT_TRUE(h.commit(QStringLiteral("font"), "H2", "content")); // header only
    EXPECT_TRUE(h.commit(QStringLiteral("edit"), "H2", "contents"));
    h.undo();
    EXPECT_EQ(h.content(), QByteArray("content"));
    EXPECT_EQ(h.header(), QByteArray("H2"));
    h.undo();
    EXPECT_EQ(h.header(), QByteArray("H1"));
    EXPECT_FALSE(h.canUndo());
    // Undo at the initial step does nothing, and the list still holds its one step.
    h.undo(); // the initial step stays
    EXPECT_EQ(h.undoList().size(), 1u);
    h.redo();
    h.redo();
    EXPECT_EQ(h.header(), QByteArray("H2"));
    EXPECT_EQ(h.content(), QByteArray("contents"));
    EXPECT_FALSE(h.canRedo());
    // A step costs the differing bytes, not the snapshot.
    EXPECT_LT(h.storedBytes(), 8);
}

// ---------------------------------------------------------------------------
// Session: new, undo, redo

TEST_F(Session, NewDocumentIsUntitledUnmodifiedWithTheSettingsFont) {
    // These are set before s is made, and the new document must take the font name, size and style
    // from them. SessionBase puts the old values back afterwards.
    AppSettings().DefaultFontName = QStringLiteral("Verdana");
    AppSettings().DefaultFontSize = 14;
    AppSettings().DefaultFontStyle = 1;
    TDocumentSession s(&host);
    ASSERT_NE(s.document().mainPage(), nullptr);
    EXPECT_EQ(s.document().mainPage()->name(), QStringLiteral("index"));
    EXPECT_EQ(s.document().font()->name(), QStringLiteral("Verdana"));
    EXPECT_EQ(s.document().font()->size(), 14);
    EXPECT_EQ(s.document().font()->style(), 1);
    EXPECT_EQ(s.caption(), QStringLiteral("Untitled"));
    EXPECT_TRUE(s.untitled());
    EXPECT_FALSE(s.modified());
    EXPECT_FALSE(s.canUndo());
    EXPECT_FALSE(s.canRedo());
    // The snapshot splits at the mark: the font is in the header.
    EXPECT_TRUE(s.history().content().startsWith("MarkContentBegin"));
    EXPECT_TRUE(s.history().header().contains("Verdana"));
}

// Selects User, moves Base by one pixel and records it, then undoes and redoes. Undo reloads the
// document, so every check finds elements again by name instead of keeping earlier pointers.
TEST_F(Session, OnePixelMoveUndoesToTheExactBytesAndRedoes) {
    openFixture("generator/styles-use.dfm");
    const QByteArray before = session->history().content();
    const std::string textBefore = doc().toText();
    designer().select(find("User"), false, true);
    // The fixture's Base has left 10, so it ends at 11, the value checked after redo.
    find("Base")->setLeft(find("Base")->left() + 1);
    session->recordChange(QStringLiteral("Position"));
    EXPECT_TRUE(session->modified());
    EXPECT_TRUE(session->canUndo());
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Position"));
    const QByteArray moved = session->history().content();
    EXPECT_NE(moved, before);
    // A step holds the few differing bytes, not the document.
    EXPECT_LT(session->history().storedBytes(), 16);

    // Undo reloads the document, and the host hears of it once per undo.
    const int reloads = host.reloads;
    session->undo();
    EXPECT_EQ(host.reloads, reloads + 1);
    EXPECT_EQ(session->history().content(), before);
    // Both the history's bytes and a fresh snapshot of the reloaded document must equal the bytes
    // from before the move.
    EXPECT_EQ(contentNow(*session), before);
    EXPECT_EQ(doc().toText(), textBefore);
    EXPECT_FALSE(session->modified());
    EXPECT_TRUE(session->canRedo());
    EXPECT_EQ(session->history().redoCaption(), QStringLiteral("Position"));
    // The selection survives the reload, by name, on the new element.
    ASSERT_EQ(designer().selection().size(), 1u);
    EXPECT_EQ(designer().selection().front(), find("User"));
    // Use references are live again.
    EXPECT_EQ(find("User")->use(), find("Base"));

    session->redo();
    EXPECT_EQ(session->history().content(), moved);
    EXPECT_EQ(contentNow(*session), moved);
    EXPECT_EQ(find("Base")->left(), 11);
    EXPECT_TRUE(session->modified());
    EXPECT_FALSE(session->canRedo());
}

// recordChange with nothing changed makes no step. The list keeps only the initial step, and the
// document stays unmodified.
TEST_F(Session, NewChangeAfterUndoDropsRedoAndUnchangedCommitRecordsNothing) {
    openFixture("generator/styles-use.dfm");
    session->recordChange(QStringLiteral("Position"));
    EXPECT_EQ(session->history().undoList().size(), 1u);
    EXPECT_FALSE(session->modified());

    find("Base")->setTop(20);
    session->recordChange(QStringLiteral("Position"));
    // Undoes the top move and then makes a different change, which drops the redo of the move.
    session->undo();
    ASSERT_TRUE(session->canRedo());
    find("Base")->setWidth(120);
    session->recordChange(QStringLiteral("Resize"));
    EXPECT_FALSE(session->canRedo());
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Resize"));
    // Undoing the resize returns to the fixture's bounds of 10,10,100,50, because the move was
    // already undone. After that only the initial step is left.
    session->undo();
    EXPECT_EQ(find("Base")->boundsRect(), QRect(10, 10, 100, 50));
    EXPECT_FALSE(session->canUndo());
}

// A change of the window's default font sits in the header: it is a change
// like any other.
TEST_F(Session, DefaultFontChangeIsRecordedAndUndone) {
    openFixture("generator/styles-use.dfm");
    const QString oldFont = doc().font()->name();
    ASSERT_NE(oldFont, QStringLiteral("Courier New"));
    // The font lives in the header, so the content bytes stay the same even though a step is made.
    const QByteArray content = session->history().content();
    doc().font()->setName(QStringLiteral("Courier New"));
    session->recordChange(QStringLiteral("default font"));
    EXPECT_TRUE(session->modified());
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("default font"));
    EXPECT_EQ(session->history().content(), content);

    session->undo();
    EXPECT_EQ(doc().font()->name(), oldFont);
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(session->history().header(), headerNow(*session));
    session->redo();
    EXPECT_EQ(doc().font()->name(), QStringLiteral("Courier New"));
    // A modified document asks before it closes.
    host.yesNoCancel = TSessionHost::Answer::Cancel;
    // With Cancel as the answer, closeQuery refuses to close the modified document.
    EXPECT_FALSE(session->closeQuery());
}

// Begin starts a live change. The document counts as modified and undoable before any step exists,
// and the caption is held as pending.
TEST_F(Session, LiveModificationMarksModifiedAndACaptionMismatchIsReported) {
    openFixture("generator/styles-use.dfm");
    session->recordChange(QStringLiteral("Change Margin"), TRecordMode::Begin);
    EXPECT_TRUE(session->modified());
    EXPECT_TRUE(session->canUndo());
    EXPECT_EQ(session->pendingCaption(), QStringLiteral("Change Margin"));
    // Undo while a live change is pending cancels the edit, nothing more.
    session->undo();
    // The host's pending edit is cancelled, and the step list stays at its initial step.
    EXPECT_EQ(host.cancels, 1);
    EXPECT_EQ(session->history().undoList().size(), 1u);

    find("Base")->setLeft(30);
    // This is a plain record with a different caption while Change Margin is pending. The session
    // reports the mismatch to the host and drops the pending caption. It still records the step
    // under Position and keeps the change.
    session->recordChange(QStringLiteral("Position"));
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_EQ(host.errors[0],
              QStringLiteral("A non-critical program error appeared. If you can try to reproduce this error, it "
                             "would be very helpful to our programmers!\r\nError description:\r\n(Change Margin not "
                             "equals Position)"));
    EXPECT_EQ(session->pendingCaption(), QString());
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Position"));
    EXPECT_EQ(find("Base")->left(), 30);
}

TEST_F(Session, AbandonReloadsUnlessExactlyOneElementIsSelected) {
    openFixture("generator/styles-use.dfm");
    // Nothing selected: the live change is discarded.
    session->recordChange(QStringLiteral("Change Margin"), TRecordMode::Begin);
    find("Base")->setLeft(33);
    // Abandon reloads from the history. Base is back at 10, and the snapshot matches the history
    // again.
    session->recordChange(QString(), TRecordMode::Abandon);
    EXPECT_EQ(find("Base")->left(), 10);
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(contentNow(*session), session->history().content());

    // Two selected: discarded too, and the selection survives.
    designer().select(find("Base"), false, true);
    // A call with false, true replaces the selection, and one with true, false adds to it, so two
    // elements are selected here.
    designer().select(find("User"), true, false);
    session->recordChange(QStringLiteral("Change Margin"), TRecordMode::Begin);
    find("Base")->setLeft(34);
    session->recordChange(QString(), TRecordMode::Abandon);
    EXPECT_EQ(find("Base")->left(), 10);
    EXPECT_EQ(designer().selection().size(), 2u);

    // One selected: the live change stays and joins the next step.
    designer().select(find("Base"), false, true);
    session->recordChange(QStringLiteral("Change Margin"), TRecordMode::Begin);
    find("Base")->setLeft(35);
    // With one element selected, the edit is kept in the document and only the pending caption
    // goes.
    session->recordChange(QString(), TRecordMode::Abandon);
    EXPECT_EQ(find("Base")->left(), 35);
    EXPECT_EQ(session->pendingCaption(), QString());
    find("Base")->setTop(12);
    // This step takes in both the kept left of 35 and the new top, so one undo brings both back to
    // 10,10.
    session->recordChange(QStringLiteral("Position"));
    EXPECT_EQ(session->history().undoList().size(), 2u);
    session->undo();
    EXPECT_EQ(find("Base")->boundsRect().topLeft(), QPoint(10, 10));
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(QLatin1Char('\n')).toStdString();
}

// ---------------------------------------------------------------------------
// Session: files

TEST_F(Session, SaveClearsUndoAndTheFileReadsBack) {
    // Added in code and recorded as one step, so the document is modified before it is saved.
    add<TplPanel>(page(), "Box", QRect(10, 20, 30, 40));
    session->recordChange(QStringLiteral("Add Object"));
    ASSERT_TRUE(session->modified());
    const QString path = m_dir.filePath(QStringLiteral("site.dfm"));
    // After saveAs the history starts over: nothing to undo or redo, and unmodified. The caption
    // becomes the file's name.
    ASSERT_TRUE(session->saveAs(path));
    EXPECT_FALSE(session->modified());
    EXPECT_FALSE(session->canUndo());
    EXPECT_FALSE(session->canRedo());
    EXPECT_EQ(session->caption(), QStringLiteral("site.dfm"));
    EXPECT_EQ(session->fileName(), QFileInfo(path).absoluteFilePath());
    session->undo(); // nothing to undo after a save
    ASSERT_NE(find("Box"), nullptr);

    const QByteArray written = readFile(path);
    // The file holds the document's text form, byte for byte.
    EXPECT_EQ(written.toStdString(), doc().toText());
    // A second session reads the file back. The same host collects its warnings, which must stay
    // empty.
    TDocumentSession again(&host);
    ASSERT_TRUE(again.open(path));
    EXPECT_EQ(dynamic_cast<TplCustomPanel*>(again.document().findComponent(QStringLiteral("Box")))->boundsRect(),
              QRect(10, 20, 30, 40));
    EXPECT_TRUE(host.warnings.isEmpty());
}

TEST_F(Session, SaveFailureKeepsTheDocumentModifiedAndItsName) {
    add<TplPanel>(page(), "Box", QRect(10, 20, 30, 40));
    session->recordChange(QStringLiteral("Add Object"));
    const QString bad = m_dir.filePath(QStringLiteral("missing-folder/site.dfm"));
    // The folder does not exist, so writing fails. There is one error naming the path, and the
    // document stays modified and untitled.
    EXPECT_FALSE(session->saveAs(bad));
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].startsWith(QStringLiteral("Cannot write to ") + bad)) << host.errors[0].toStdString();
    EXPECT_TRUE(session->modified());
    EXPECT_TRUE(session->untitled());

    const QString good = m_dir.filePath(QStringLiteral("site.dfm"));
    ASSERT_TRUE(session->saveAs(good));
    find("Box")->setLeft(11);
    session->recordChange(QStringLiteral("Position"));
    // A failed saveAs after a good one keeps the good file name and stays modified. It leaves no
    // file at the bad path.
    EXPECT_FALSE(session->saveAs(bad));
    EXPECT_EQ(session->fileName(), QFileInfo(good).absoluteFilePath());
    EXPECT_TRUE(session->modified());
    EXPECT_FALSE(QFile::exists(bad));
}

TEST_F(Session, OpenListsReadErrorsUnderTheirCountLine) {
    const QString path = fixture("documents/unknown.dfm");
    ASSERT_TRUE(session->open(path));
    // Warnings come as a count line, then one line per error, then an empty line.
    ASSERT_EQ(host.warnings.size(), 3);
    EXPECT_EQ(host.warnings, QStringList({QStringLiteral("1 error(s) occured while reading ") + path,
                                          QStringLiteral("Unknown object type TplGadget"), QString()}));
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(session->caption(), QStringLiteral("unknown.dfm"));
    // What could be read is there.
    EXPECT_NE(find("Inner2"), nullptr);
}

TEST_F(Session, OpenOfAMissingFileShowsWhy) {
    const QString path = m_dir.filePath(QStringLiteral("nothing-here.dfm"));
    EXPECT_FALSE(session->open(path));
    ASSERT_EQ(host.errors.size(), 1);
    // The expected error starts with the path and a system error label, and more text must follow
    // it.
    const QString prefix = QStringLiteral("Cannot not read ") + path + QStringLiteral("\r\nSystem error message: ");
    EXPECT_TRUE(host.errors[0].startsWith(prefix)) << host.errors[0].toStdString();
    EXPECT_GT(host.errors[0].size(), prefix.size()); // the system's reason follows
}

TEST_F(Session, OpenAsNewStaysUntitled) {
    // The second argument true opens the file as a new document: its contents are loaded, but it
    // stays untitled.
    ASSERT_TRUE(session->open(fixture("generator/styles-use.dfm"), true));
    EXPECT_TRUE(session->untitled());
    EXPECT_EQ(session->caption(), QStringLiteral("Untitled"));
    EXPECT_NE(find("Base"), nullptr);
}

// Each case builds its own folder, host and session, so answers and save names do not carry from
// case to case.
TEST_F(Session, CloseQueryAsksOnlyForModifiedDocuments) {
    using A = TSessionHost::Answer;
    struct Case {
        const char* name;
        bool titled;
        A answer;
        const char* saveName; // what the save dialog returns (untitled)
        bool closes;
        bool saved;
    };
    // Untitled plus Yes goes through the save dialog. An empty name means a cancelled dialog, and
    // a name in a missing folder makes the save fail; either way the window stays open. Titled
    // plus Yes saves to its own file. No closes without saving, and Cancel keeps the window open.
    const Case cases[] = {
        {"untitled cancel", false, A::Cancel, "", false, false},
        {"untitled no", false, A::No, "", true, false},
        {"untitled yes", false, A::Yes, "new.dfm", true, true},
        {"untitled yes, dialog cancelled", false, A::Yes, "", false, false},
        {"untitled yes, save fails", false, A::Yes, "missing/new.dfm", false, false},
        {"titled cancel", true, A::Cancel, "", false, false},
        {"titled no", true, A::No, "", true, false},
        {"titled yes", true, A::Yes, "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        FakeHost h;
        TDocumentSession s(&h);
        const QString own = dir.filePath(QStringLiteral("own.dfm"));
        if (c.titled) {
            // Titled cases first save the empty document as own.dfm.
            ASSERT_TRUE(s.saveAs(own));
        }
        // An unmodified document closes without any question.
        EXPECT_TRUE(s.closeQuery()); // unmodified: no question
        EXPECT_TRUE(h.questions.isEmpty());

        auto* box = new TplPanel;
        box->setOwner(&s.document());
        box->setName(QStringLiteral("Box"));
        box->setParent(s.document().mainPage());
        // One added panel makes the document modified.
        s.recordChange(QStringLiteral("Add Object"));
        h.yesNoCancel = c.answer;
        // An empty saveName in the case leaves the dialog's answer empty. Any other name is placed
        // in the case's own folder.
        h.saveName = *c.saveName ? dir.filePath(QString::fromLatin1(c.saveName)) : QString();
        EXPECT_EQ(s.closeQuery(), c.closes);
        ASSERT_EQ(h.questions.size(), 1);
        // A titled document is asked about by its absolute path, an untitled one by the word
        // Untitled.
        EXPECT_EQ(h.questions[0], c.titled ? QStringLiteral("Save changes to ") + QFileInfo(own).absoluteFilePath() +
                                                 QStringLiteral("?")
                                           : QStringLiteral("Save changes of Untitled?"));
        EXPECT_EQ(s.modified(), !c.saved);
        if (c.saved) {
            EXPECT_TRUE(readFile(s.fileName()).contains("object Box: TplPanel"));
        }
    }
}

TEST_F(Session, TwoSessionsGetTheirOwnWindowNames) {
    // The fixture's session is PageContainer1.
    EXPECT_EQ(session->windowName(), QStringLiteral("PageContainer1"));
    // Each new session takes the lowest free window number, which is 2 while the fixture's session
    // holds 1.
    auto second = std::make_unique<TDocumentSession>(&host);
    EXPECT_EQ(second->windowName(), QStringLiteral("PageContainer2"));
    // A document saved from window 1 keeps window 2's name when opened there.
    ASSERT_TRUE(second->open(fixture("generator/styles-use.dfm")));
    EXPECT_EQ(second->windowName(), QStringLiteral("PageContainer2"));
    EXPECT_EQ(session->windowName(), QStringLiteral("PageContainer1"));
    // The header names the window: undo keeps it.
    dynamic_cast<TplCustomPanel*>(second->document().findComponent(QStringLiteral("Base")))->setLeft(1);
    second->recordChange(QStringLiteral("Position"));
    second->undo();
    EXPECT_EQ(second->windowName(), QStringLiteral("PageContainer2"));
    // A freed window's name is free again.
    second.reset();
    TDocumentSession third(&host);
    EXPECT_EQ(third.windowName(), QStringLiteral("PageContainer2"));
}

TEST_F(Session, BackAndForwardRestorePageAndSelection) {
    openFixture("generator/pages.dfm");
    auto* tabs = dynamic_cast<TplPageControl*>(find("Tabs"));
    ASSERT_NE(tabs, nullptr);
    auto* news = dynamic_cast<TplPage*>(find("News"));
    // Kept to check that navigating moves nothing.
    const QRect headerBox = find("Header")->boundsRect();
    EXPECT_FALSE(session->canGoBack());

    // Where the user was: Home shown, Welcome selected.
    designer().select(find("Welcome"), false, true);
    ASSERT_EQ(session->currentPage()->name(), QStringLiteral("Home"));
    // Records where the user is now: Home shown and Welcome selected.
    session->pushNavigation();
    // Following a link: News shown, Item selected.
    session->showPage(news);
    designer().select(find("Item"), false, true);
    EXPECT_EQ(session->currentPage(), news);
    EXPECT_TRUE(session->canGoBack());
    EXPECT_FALSE(session->canGoForward());

    // Back restores both page and selection. It was the only entry, so there is nothing further
    // back.
    session->goBack();
    EXPECT_EQ(session->currentPage()->name(), QStringLiteral("Home"));
    EXPECT_EQ(selectedNames(), QStringList({QStringLiteral("Welcome")}));
    EXPECT_FALSE(session->canGoBack());
    ASSERT_TRUE(session->canGoForward());
    session->goForward();
    EXPECT_EQ(session->currentPage()->name(), QStringLiteral("News"));
    EXPECT_EQ(selectedNames(), QStringList({QStringLiteral("Item")}));
    // Nothing moved on the way.
    EXPECT_EQ(find("Header")->boundsRect(), headerBox);
    // A new push empties the forward list.
    session->goBack();
    session->pushNavigation();
    EXPECT_FALSE(session->canGoForward());
}

// The main page has no scroll ranges of its own (the window scrolls it):
// selecting, paging and navigating must not shift its elements.
TEST_F(Session, NonScrollingMainPageNeverMovesItsElements) {
    add<TplPanel>(page(), "Near", QRect(300, 10, 100, 30));
    add<TplPanel>(page(), "Far", QRect(900, 2000, 100, 30));
    // Built in code, then saved and reopened so the history starts from these two panels. The main
    // page must not be a scrolling one.
    startOver();
    ASSERT_FALSE(page()->isScrolling());
    const QByteArray content = session->history().content();
    const std::string text = doc().toText();
    designer().select(find("Near"), false, true);
    session->pushNavigation();
    designer().select(find("Far"), false, true);
    // Page keys and Ctrl+End or Ctrl+Home are handled and return true, yet they must leave Far
    // where it is.
    for (int key : {Qt::Key_PageDown, Qt::Key_PageUp})
        EXPECT_TRUE(designer().keyPress(key, Qt::NoModifier));
    for (int key : {Qt::Key_End, Qt::Key_Home})
        EXPECT_TRUE(designer().keyPress(key, Qt::ControlModifier));
    EXPECT_EQ(find("Far")->boundsRect(), QRect(900, 2000, 100, 30));
    // Back and forward restore the selections recorded before and after the push.
    session->goBack();
    EXPECT_EQ(selectedNames(), QStringList({"Near"}));
    session->goForward();
    EXPECT_EQ(selectedNames(), QStringList({"Far"}));
    // A recorded move of Near and its undo must bring back the exact bytes and text, Far included.
    find("Near")->setLeft(301);
    session->recordChange(QStringLiteral("Position"));
    session->undo();
    EXPECT_EQ(find("Far")->boundsRect(), QRect(900, 2000, 100, 30));
    EXPECT_EQ(contentNow(*session), content);
    EXPECT_EQ(doc().toText(), text);
}

TEST_F(Session, PathsAreRelativeToTheDocumentFolder) {
    const QString abs = m_dir.filePath(QStringLiteral("images/a.png"));
    // An untitled document has no folder, so paths are returned unchanged.
    EXPECT_EQ(session->makeRelative(abs), abs); // untitled
    ASSERT_TRUE(session->saveAs(m_dir.filePath(QStringLiteral("site.dfm"))));
    EXPECT_EQ(session->makeRelative(abs), QStringLiteral("images/a.png"));
    // A path outside the document's folder stays absolute.
    EXPECT_EQ(session->makeRelative(QStringLiteral("/elsewhere/a.png")), QStringLiteral("/elsewhere/a.png"));
    EXPECT_EQ(session->makeAbsolute(QStringLiteral("images/a.png")), QDir(m_dir.path()).filePath("images/a.png"));
    EXPECT_EQ(session->makeAbsolute(QStringLiteral("/x/a.png")), QStringLiteral("/x/a.png"));
}

// ---------------------------------------------------------------------------
// Clipboard

TEST_F(SessionClipboard, CopyGivesSignedBinaryAndPlainText) {
    auto* label = add<TplLabel>(page(), "Label1", QRect(10, 10, 100, 20));
    label->setText(QStringLiteral("Hello"));
    add<TplPanel>(page(), "Box", QRect(10, 50, 100, 20));
    // With nothing selected, copy gives empty data.
    EXPECT_TRUE(session->copy(false).isEmpty()); // nothing selected

    designer().select(label, false, true);
    TClipboardData one = session->copy(false);
    ASSERT_FALSE(one.isEmpty());
    // The binary form starts with the TPF0 signature and ends with a zero byte. The text form has
    // no zero byte.
    EXPECT_TRUE(one.binary.startsWith("TPF0"));
    EXPECT_TRUE(one.binary.endsWith('\0'));
    EXPECT_EQ(one.binary.count("TPF0"), 1);
    EXPECT_TRUE(one.text.startsWith("object Label1: TplLabel"));
    EXPECT_FALSE(one.text.contains('\0'));
    EXPECT_TRUE(one.text.contains("Hello"));

    designer().select(find("Box"), false, true);
    const TClipboardData box = session->copy(false);
    // Box is selected first and Label1 added after it, yet the names come as Label1, Box. The copy
    // follows that reported order.
    designer().select(label, true, false);
    ASSERT_EQ(selectedNames(), QStringList({"Label1", "Box"}));
    // Each object signed, one after the other, and a single zero byte after the last.
    const TClipboardData two = session->copy(false);
    // The two-object binary is the first object without its closing zero, followed by Box's
    // complete form.
    EXPECT_EQ(two.binary, one.binary.chopped(1) + box.binary);
    EXPECT_EQ(two.text, one.text + box.text);
}

TEST_F(SessionClipboard, PasteRenamesAndRedirectsUseToTheRenamedElement) {
    auto* source = add<TplLabel>(page(), "plLabel1", QRect(10, 10, 100, 20));
    add<TplLabel>(page(), "Label1", QRect(10, 40, 100, 20));
    auto* user = add<TplPanel>(page(), "User1", QRect(10, 80, 100, 20));
    user->SetUse(source);
    add<TplLink>(page(), "Go1", QRect(10, 120, 100, 20))->setLinkAnchor(source);
    // Saved and reopened so that the Use and link references are part of the document as read.
    startOver();
    // The users come first in the clipboard, before the element they name.
    designer().select(find("plLabel1"), false, true);
    designer().select(find("User1"), true, false);
    designer().select(find("Go1"), true, false);
    const TClipboardData data = session->copy(false);
    // Go1 comes first in the copied text, ahead of plLabel1, which it names.
    ASSERT_TRUE(data.text.startsWith("object Go1"));
    // The step count before pasting; the paste must add exactly one step.
    const std::size_t steps = session->history().undoList().size();

    std::vector<TplCustomPanel*> pasted = session->paste(data);
    ASSERT_EQ(pasted.size(), 3u);
    // The first pasted element is the link, as it was first in the clipboard. It is taken off the
    // list, so the two left are the label and the user, in either order.
    auto* pastedLink = dynamic_cast<TplLink*>(pasted[0]);
    ASSERT_NE(pastedLink, nullptr);
    pasted.erase(pasted.begin());
    EXPECT_EQ(session->history().undoList().size(), steps + 1);
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Paste"));
    // The pasted copy of plLabel1 is found under the name Label2, since Label1 was already in the
    // document.
    TplCustomPanel* label = find("Label2");
    ASSERT_NE(label, nullptr);
    EXPECT_NE(std::find(pasted.begin(), pasted.end(), label), pasted.end());
    TplCustomPanel* pastedUser = pasted[0] == label ? pasted[1] : pasted[0];
    EXPECT_NE(pastedUser->name(), QStringLiteral("User1"));
    // References within the pasted set point at the pasted label, not at the original.
    EXPECT_EQ(pastedUser->use(), label);
    EXPECT_EQ(pastedLink->linkAnchor(), label);
    EXPECT_EQ(find("User1")->use(), find("plLabel1")); // the originals keep theirs
    EXPECT_EQ(static_cast<TplLink*>(find("Go1"))->linkAnchor(), find("plLabel1"));
    // The pasted elements are the selection.
    EXPECT_EQ(designer().selection().size(), 3u);
    EXPECT_TRUE(designer().isSelected(label) && designer().isSelected(pastedUser));
    EXPECT_TRUE(host.warnings.isEmpty()) << host.warnings.join(QLatin1Char('\n')).toStdString();

    // The text form pastes the same.
    const std::string afterBinary = doc().toText();
    // Undo removes all three pasted elements in one step.
    session->undo();
    EXPECT_EQ(find("Label2"), nullptr);
    designer().clearSelection();
    // Pasting only the text form, with no binary, must give the same document text as the binary
    // paste did.
    ASSERT_EQ(session->paste(TClipboardData{QByteArray(), data.text}).size(), 3u);
    EXPECT_EQ(doc().toText(), afterBinary);
}

TEST_F(SessionClipboard, TextFromADocumentFilePastes) {
    // Object blocks as a document file writes them, indented and with blank lines around.
    const QByteArray text = "\r\n\t  object Fresh: TplPanel\r\n    Left = 5\r\n    Top = 6\r\n    Width = 70\r\n"
                            "    Height = 30\r\n  end\r\nOBJECT Other: TplPanel\r\nend\r\ntrailing words";
    // Leading blank lines and indentation, CRLF line ends, OBJECT in capitals and trailing words
    // all pass. Two panels come out, the first with the bounds from its block.
    const auto pasted = session->paste(TClipboardData{QByteArray(), text});
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(find("Fresh")->boundsRect(), QRect(5, 6, 70, 30));
    EXPECT_NE(find("Other"), nullptr);
}

TEST_F(SessionClipboard, GarbageIsNoObjects) {
    struct Case {
        const char* name;
        TClipboardData data;
        bool warns;
    };
    // Binary with the signature but unreadable bytes warns. Plain text without object blocks, and
    // empty data, do not.
    const Case cases[] = {
        {"binary garbage", {QByteArray("TPF0\x05garbage", 12), QByteArray()}, true},
        {"plain text", {QByteArray(), QByteArray("hello world")}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.infos.clear();
        host.warnings.clear();
        const std::string before = doc().toText();
        // Every case pastes nothing and tells the host there are no objects. It leaves the
        // document unchanged and unmodified.
        EXPECT_TRUE(session->paste(c.data).empty());
        EXPECT_EQ(host.infos, QStringList({QStringLiteral("No objects in clipboard")}));
        EXPECT_EQ(!host.warnings.isEmpty(), c.warns) << host.warnings.join(QLatin1Char('\n')).toStdString();
        if (c.warns) {
            // The warning starts with the count line and ends with an empty line.
            EXPECT_EQ(host.warnings.front(), QStringLiteral("1 error(s) occured while pasting"));
            EXPECT_EQ(host.warnings.back(), QString());
        }
        EXPECT_EQ(doc().toText(), before);
        EXPECT_FALSE(session->modified());
        // The target is selected.
        EXPECT_EQ(selectedNames(), QStringList({QStringLiteral("index")}));
    }
}

TEST_F(SessionClipboard, PastedElementIsMovedInsideItsParent) {
    auto* holder = add<TplPanel>(page(), "Holder", QRect(0, 0, 300, 200));
    // Wide overlaps the holder's bottom-right corner, reaching 350 across and 220 down against the
    // holder's 300 by 200.
    auto* wide = add<TplPanel>(page(), "Wide", QRect(250, 170, 100, 50)); // beyond the holder's edges
    designer().select(wide, false, true);
    const TClipboardData data = session->copy(false);
    // The selected holder receives the paste.
    designer().select(holder, false, true); // pasted into the holder
    const auto pasted = session->paste(data);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->parent(), holder);
    const QRect client = holder->ContentRect();
    // The pasted element is pushed back so its right and bottom edges meet those of the holder's
    // content rectangle, and its size is kept.
    EXPECT_EQ(pasted[0]->left() + pasted[0]->width(), client.left() + client.width());
    EXPECT_EQ(pasted[0]->top() + pasted[0]->height(), client.top() + client.height());
    EXPECT_EQ(pasted[0]->boundsRect().size(), QSize(100, 50));

    // Too wide to fit: the left edge stays at the client origin.
    wide->setBounds(250, 10, 500, 20);
    designer().select(wide, false, true);
    const TClipboardData big = session->copy(false);
    designer().select(holder, false, true);
    const auto pasted2 = session->paste(big);
    ASSERT_EQ(pasted2.size(), 1u);
    EXPECT_EQ(pasted2[0]->left(), client.left());
}

TEST_F(SessionClipboard, FullCopyBringsTheUseTargetInsideItsStyleSheet) {
    auto* sheet = add<TplStyleSheet>(page(), "StyleSheet1", QRect(400, 10, 150, 100));
    // AddStyleElement creates the style inside the sheet. Its name is read back later rather than
    // assumed.
    TplCustomPanel* style = sheet->AddStyleElement("TplLabel");
    auto* user = add<TplPanel>(page(), "User1", QRect(10, 10, 100, 20));
    user->SetUse(style);
    designer().select(user, false, true);

    // A plain copy carries only the user. A full copy also carries the sheet that holds the user's
    // Use target.
    const TClipboardData plain = session->copy(false);
    EXPECT_FALSE(plain.text.contains("StyleSheet1"));
    const TClipboardData full = session->copy(true);
    EXPECT_TRUE(full.text.contains("object StyleSheet1: TplStyleSheet"));
    EXPECT_TRUE(full.text.contains(style->name().toUtf8()));
    // Two signed objects: the user and the sheet, with the style travelling inside the sheet.
    EXPECT_EQ(full.binary.count("TPF0"), 2); // the user and the sheet, the style inside it

    // In another document the pasted user adopts the pasted style.
    FakeHost otherHost;
    TDocumentSession other(&otherHost);
    // When pasted into a second session with its own host, the user's Use points at the pasted
    // style: same name, different object.
    const auto pasted = other.paste(full);
    ASSERT_EQ(pasted.size(), 2u);
    auto* pastedUser = dynamic_cast<TplCustomPanel*>(other.document().findComponent(QStringLiteral("User1")));
    ASSERT_NE(pastedUser, nullptr);
    ASSERT_NE(pastedUser->use(), nullptr);
    EXPECT_EQ(pastedUser->use()->name(), style->name());
    EXPECT_NE(pastedUser->use(), style);
    EXPECT_TRUE(otherHost.warnings.isEmpty()) << otherHost.warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SessionClipboard, CutCopiesThenDeletes) {
    add<TplPanel>(page(), "Box", QRect(10, 10, 50, 50));
    startOver();
    designer().select(find("Box"), false, true);
    TClipboardData data;
    // cut fills data and deletes the selection as one Delete Object step. Pasting the data brings
    // Box back with the same bounds.
    ASSERT_TRUE(session->cut(data));
    EXPECT_EQ(find("Box"), nullptr);
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Delete Object"));
    ASSERT_EQ(session->paste(data).size(), 1u);
    EXPECT_EQ(find("Box")->boundsRect(), QRect(10, 10, 50, 50));
}

// ---------------------------------------------------------------------------
// Designer

TEST_F(Designer, MoveSnapsToTheGridUnlessAltIsHeld) {
    struct Case {
        int grid, targetX;
        bool alt;
        int expectedX;
    };
    // On grid 8, 11 snaps down to 8 and 12, halfway, snaps up to 16, while Alt keeps 11. On grid
    // 10, 14 gives 10 and 15 gives 20.
    const Case cases[] = {
        {8, 11, false, 8}, {8, 12, false, 16}, {8, 11, true, 11}, {10, 14, false, 10}, {10, 15, false, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid << " to " << c.targetX << (c.alt ? " alt" : ""));
        // The grid is set before the case's own session is made, so each case starts with a fresh
        // session and the box at 40.
        AppSettings().GridX = AppSettings().GridY = c.grid;
        FakeHost h;
        TDocumentSession s(&h);
        auto* box = new TplPanel;
        box->setOwner(&s.document());
        box->setName(QStringLiteral("Box"));
        box->setParent(s.document().mainPage());
        box->setBounds(40, 40, 100, 50);
        s.recordChange(QStringLiteral("Add Object"));
        const Qt::KeyboardModifiers mods = c.alt ? Qt::AltModifier : Qt::NoModifier;
        const QPoint grab(60, 60);
        // Grabbed at 60,60, inside the box. Moving by targetX - 40 would put its left edge at
        // targetX before snapping.
        s.designer().mouseDown(grab, Qt::LeftButton, Qt::NoModifier);
        ASSERT_TRUE(s.designer().drag().active);
        s.designer().mouseMove(grab + QPoint(c.targetX - 40, 0), mods);
        EXPECT_EQ(box->left(), 40); // outlines only while dragging
        ASSERT_EQ(s.designer().drag().outlines.size(), 1u);
        s.designer().mouseUp(grab + QPoint(c.targetX - 40, 0), Qt::LeftButton, mods);
        EXPECT_FALSE(s.designer().drag().active);
        EXPECT_EQ(box->boundsRect(), QRect(c.expectedX, 40, 100, 50));
        EXPECT_EQ(s.history().undoCaption(), QStringLiteral("Position"));
    }
}

TEST_F(Designer, ClickWithoutMovingRecordsNothing) {
    add<TplPanel>(page(), "Box", QRect(40, 40, 100, 50));
    startOver();
    // A press and release at the same point only selects Box.
    designer().mouseDown({60, 60}, Qt::LeftButton, Qt::NoModifier);
    designer().mouseUp({60, 60}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(selectedNames(), QStringList({"Box"}));
    EXPECT_EQ(find("Box")->boundsRect(), QRect(40, 40, 100, 50));
    EXPECT_FALSE(session->modified());
}

TEST_F(Designer, SizingByHandleSnapsTheEdgeAndRecordsResize) {
    add<TplPanel>(page(), "Box", QRect(40, 40, 100, 50));
    startOver();
    TplCustomPanel* box = find("Box");
    designer().select(box, false, true);
    // The middle of the right edge: x 139 is the last pixel column of a box that starts at 40 and
    // is 100 wide.
    const QPoint rightMiddle(40 + 99, 40 + 25);
    ASSERT_EQ(designer().handleAt(rightMiddle), 8);
    designer().mouseDown(rightMiddle, Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(designer().drag().handle, 8);
    // x 171 puts the right edge at 171, which snaps to 168 on the 8 grid. The width is then 168 -
    // 40 = 128, as the hint shows.
    designer().mouseMove({171, 65}, Qt::NoModifier);
    EXPECT_EQ(designer().drag().hint, QStringLiteral("128 x 50"));
    designer().mouseUp({171, 65}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(box->boundsRect(), QRect(40, 40, 128, 50));
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Resize"));
    // The top-left handle moves the left and top edges.
    designer().mouseDown({40, 40}, Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(designer().drag().handle, 1);
    // The release at 21,30 snaps to 24,32. Right and bottom stay at 168 and 90, which gives 144 by
    // 58.
    designer().mouseUp({21, 30}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(box->boundsRect(), QRect(24, 32, 144, 58));
}

TEST_F(Designer, SelectAllThenCtrlArrowMovesEverythingInOneStep) {
    add<TplPanel>(page(), "A", QRect(10, 10, 20, 20));
    auto* b = add<TplPanel>(page(), "B", QRect(50, 10, 20, 20));
    add<TplPanel>(b, "Inner", QRect(2, 2, 5, 5));
    add<TplPanel>(page(), "C", QRect(10, 50, 20, 20));
    startOver();
    const QByteArray before = session->history().content();
    // selectAll(0) takes the main page's direct children, so Inner, which belongs to B, is not
    // selected.
    designer().selectAll(0);
    EXPECT_EQ(selectedNames(), QStringList({"A", "B", "C"}));
    // Each Ctrl+Right moves one pixel; the second press stands for key repeat.
    EXPECT_TRUE(designer().keyPress(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_TRUE(designer().keyPress(Qt::Key_Right, Qt::ControlModifier)); // auto-repeat
    EXPECT_FALSE(session->modified()); // recorded on release
    designer().keyRelease(Qt::Key_Right, Qt::ControlModifier);
    designer().keyRelease(Qt::Key_Right, Qt::ControlModifier); // a second release records nothing
    EXPECT_EQ(session->history().undoList().size(), 2u);
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Position"));
    // Two presses moved everything by 2. Inner stays at 2 inside B because it moves with its
    // parent.
    EXPECT_EQ(find("A")->left(), 12);
    EXPECT_EQ(find("B")->left(), 52);
    EXPECT_EQ(find("C")->left(), 12);
    EXPECT_EQ(find("Inner")->left(), 2);
    // Ctrl+Shift moves by a grid step.
    designer().keyPress(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    designer().keyRelease(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(find("A")->top(), 18);
    // Two undos, one per released move, return to the bytes as opened, and the selection is kept.
    session->undo();
    session->undo();
    EXPECT_EQ(session->history().content(), before);
    EXPECT_EQ(contentNow(*session), before);
    EXPECT_EQ(selectedNames(), QStringList({"A", "B", "C"}));
}

TEST_F(Designer, ShiftArrowsSizeByOnePixel) {
    struct Case {
        int key;
        QSize expected;
    };
    // Right and Down grow the box by one pixel, and Left and Up shrink it. The top-left stays put,
    // and the step is captioned Position.
    const Case cases[] = {{Qt::Key_Right, {101, 50}}, {Qt::Key_Left, {99, 50}}, {Qt::Key_Down, {100, 51}},
                          {Qt::Key_Up, {100, 49}}};
    add<TplPanel>(page(), "Box", QRect(40, 40, 100, 50));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case starts again from 100 by 50, saved and reopened so the history holds only this
        // case's step.
        find("Box")->setBounds(40, 40, 100, 50);
        startOver();
        TplCustomPanel* box = find("Box");
        designer().select(box, false, true);
        designer().keyPress(c.key, Qt::ShiftModifier);
        designer().keyRelease(c.key, Qt::ShiftModifier);
        EXPECT_EQ(box->boundsRect(), QRect(QPoint(40, 40), c.expected));
        EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Position"));
    }
}

TEST_F(Designer, EscapeSelectsTheParent) {
    auto* panel = add<TplPanel>(page(), "Panel1", QRect(10, 10, 200, 100));
    auto* label = add<TplLabel>(panel, "Label1", QRect(5, 5, 50, 20));
    designer().select(label, false, true);
    // Escape moves the selection to the parent: from label to panel, then from panel to main page.
    EXPECT_TRUE(designer().keyPress(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(designer().selection(), std::vector<TplCustomPanel*>{panel});
    designer().keyPress(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(designer().selection(), std::vector<TplCustomPanel*>{page()});
    // Escape during a drag only cancels the drag.
    designer().mouseDown({100, 80}, Qt::LeftButton, Qt::NoModifier); // on the panel, off the label
    ASSERT_TRUE(designer().drag().active);
    designer().mouseMove({160, 140}, Qt::NoModifier);
    designer().keyPress(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(designer().drag().active);
    // After Escape, the release moves nothing and the panel stays selected.
    designer().mouseUp({160, 140}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(panel->boundsRect(), QRect(10, 10, 200, 100));
    EXPECT_EQ(selectedNames(), QStringList({"Panel1"}));
}

TEST_F(Designer, InsertToolDrawsTheBandOrDefaultSize) {
    AppSettings().GridX = AppSettings().GridY = 1;
    struct Case {
        const char* tool;
        QPoint from, to;
        QRect expected; // null size: the element's default size at the band's start
        const char* name;
    };
    // From 100,100 to 150,120 gives 50 by 20, whichever way it is drawn. A drag of 8 by 8 gives
    // the default 100 by 100 at the press point, which is 108,108 when drawn up and left. Panel5
    // keeps its 11 by 0 band.
    const Case cases[] = {
        {"Panel", {100, 100}, {150, 120}, QRect(100, 100, 50, 20), "Panel1"},
        {"Panel", {150, 120}, {100, 100}, QRect(100, 100, 50, 20), "Panel2"}, // drawn up and left
        {"Panel", {100, 100}, {108, 108}, QRect(100, 100, 100, 100), "Panel3"},
        {"Panel", {108, 108}, {100, 100}, QRect(108, 108, 100, 100), "Panel4"},
        {"Panel", {100, 100}, {111, 100}, QRect(100, 100, 11, 0), "Panel5"}, // wider than 10: the band
        // A label keeps the band's width; its height follows its text (AutoSizeXY asY).
        {"Label", {100, 100}, {150, 120}, QRect(100, 100, 50, -1), "Label1"},
        {"Label", {100, 100}, {108, 108}, QRect(100, 100, 100, -1), "Label2"},
    };
    int row = 0;
    for (const Case& c0 : cases) {
        SCOPED_TRACE(c0.name);
        // Each case on a free stretch of the page.
        const QPoint off(220 * (row % 3), 150 * (row / 3));
        ++row;
        Case c = c0;
        c.from += off;
        c.to += off;
        c.expected.translate(off);
        designer().setTool(FindTool(QString::fromLatin1(c.tool)));
        ASSERT_NE(designer().tool(), nullptr);
        const int released = designerHost.released;
        const std::size_t steps = session->history().undoList().size();
        designer().mouseDown(c.from, Qt::LeftButton, Qt::NoModifier);
        ASSERT_TRUE(designer().drag().band);
        designer().mouseMove(c.to, Qt::NoModifier);
        designer().mouseUp(c.to, Qt::LeftButton, Qt::NoModifier);
        TplCustomPanel* e = find(c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->className(), std::string_view(c.tool == std::string("Panel") ? "TplPanel" : "TplLabel"));
        EXPECT_EQ(e->parent(), page());
        // A negative expected height marks a label, so only its top-left and width are checked.
        if (c.expected.height() >= 0) {
            EXPECT_EQ(e->boundsRect(), c.expected);
        } else {
            EXPECT_EQ(e->boundsRect().topLeft(), c.expected.topLeft());
            EXPECT_EQ(e->width(), c.expected.width());
        }
        // After one insert the tool is cleared and the host hears of both the release and the
        // insert. The new element is selected, and one Add Object step is made.
        EXPECT_EQ(designer().tool(), nullptr);
        EXPECT_EQ(designerHost.released, released + 1);
        EXPECT_EQ(designerHost.inserted.last(), QString::fromLatin1(c.name));
        EXPECT_EQ(selectedNames(), QStringList({QString::fromLatin1(c.name)}));
        EXPECT_EQ(session->history().undoList().size(), steps + 1);
        EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Add Object"));
    }
    // Snapped to the grid while inserting.
    AppSettings().GridX = AppSettings().GridY = 10;
    designer().setTool(FindTool(QStringLiteral("Panel")));
    // On grid 10, the press at 103,97 snaps to 100,100 and the release at 151,124 snaps to
    // 150,120, which gives 50 by 20.
    designer().mouseDown({103, 97}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(designer().drag().bandStart, QPoint(100, 100));
    designer().mouseUp({151, 124}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(find("Panel6")->boundsRect(), QRect(100, 100, 50, 20));
}

TEST_F(Designer, InsertIntoThePanelUnderTheMouse) {
    auto* panel = add<TplPanel>(page(), "Holder", QRect(100, 100, 200, 200));
    add<TplLabel>(panel, "Text", QRect(0, 0, 100, 30));
    AppSettings().GridX = AppSettings().GridY = 1;
    designer().setTool(FindTool(QStringLiteral("Panel")));
    designer().mouseDown({120, 150}, Qt::LeftButton, Qt::NoModifier); // (20, 50) inside the holder
    // The release at 170,190 is 70,90 inside the holder, so the new panel is 50 by 40 at 20,50.
    designer().mouseUp({170, 190}, Qt::LeftButton, Qt::NoModifier);
    TplCustomPanel* e = find("Panel1");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->parent(), panel);
    EXPECT_EQ(e->boundsRect(), QRect(20, 50, 50, 40));
    // On a label the insert goes into the label's container.
    designer().setTool(FindTool(QStringLiteral("Panel")));
    // 105,105 lies on the Text label at the holder's corner, and the new panel goes into the
    // holder instead.
    designer().mouseDown({105, 105}, Qt::LeftButton, Qt::NoModifier);
    designer().mouseUp({125, 125}, Qt::LeftButton, Qt::NoModifier);
    ASSERT_NE(find("Panel2"), nullptr);
    EXPECT_EQ(find("Panel2")->parent(), panel);
}

TEST_F(Designer, CtrlRubberBandSelectsIntersectingChildren) {
    add<TplPanel>(page(), "A", QRect(10, 10, 20, 20));
    add<TplPanel>(page(), "B", QRect(100, 10, 20, 20));
    add<TplPanel>(page(), "C", QRect(10, 100, 20, 20));
    add<TplPanel>(page(), "Hidden", QRect(50, 10, 20, 20))->setVisible(false);
    auto* box = add<TplPanel>(page(), "Box", QRect(200, 200, 200, 200));
    add<TplPanel>(box, "In1", QRect(10, 10, 20, 20));
    add<TplPanel>(box, "In2", QRect(100, 100, 20, 20));
    startOver();
    // With Ctrl held, the press starts a rubber band.
    designer().mouseDown({5, 5}, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(designer().drag().band);
    designer().mouseMove({105, 15}, Qt::ControlModifier);
    EXPECT_EQ(designer().drag().bandRect, QRect(QPoint(5, 5), QPoint(105, 15)));
    designer().mouseUp({105, 15}, Qt::LeftButton, Qt::ControlModifier);
    // The band from 5,5 to 105,15 meets A and B. Hidden lies inside it too but is invisible, and C
    // lies below it.
    EXPECT_EQ(selectedNames(), QStringList({"A", "B"}));
    // Inside a container: its children only.
    designer().mouseDown({205, 205}, Qt::LeftButton, Qt::ControlModifier);
    // Started inside Box at 205,205, the band reaches 250,250 and takes In1, which spans 210 to
    // 230; In2 starts at 300.
    designer().mouseUp({250, 250}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(selectedNames(), QStringList({"In1"}));
    EXPECT_FALSE(session->modified());
}

TEST_F(Designer, DeletingAReferencedStyleAsksFirst) {
    auto* sheet = add<TplStyleSheet>(page(), "StyleSheet1", QRect(400, 10, 150, 100));
    TplCustomPanel* style = sheet->AddStyleElement("TplLabel");
    const QString styleName = style->name();
    auto* user = add<TplPanel>(page(), "User1", QRect(10, 10, 100, 20));
    user->SetUse(style);
    startOver();
    const std::string before = doc().toText();

    designer().select(find(styleName), false, true);
    host.yesNo = false;
    // Answering no deletes nothing. The question names the style and its user, and the document is
    // unchanged.
    EXPECT_FALSE(designer().deleteSelection());
    ASSERT_EQ(host.questions.size(), 1);
    EXPECT_EQ(host.questions[0], styleName + QStringLiteral(" is referenced by User1.\r\nDo you still want to delete "
                                                            "the selected objects?"));
    EXPECT_EQ(doc().toText(), before);
    EXPECT_FALSE(session->modified());

    host.yesNo = true;
    // Answering yes deletes the style and clears User1's Use. The sheet that held the style
    // becomes the selection, and one step is recorded.
    EXPECT_TRUE(designer().deleteSelection());
    EXPECT_EQ(find(styleName), nullptr);
    EXPECT_EQ(find("User1")->use(), nullptr);
    EXPECT_EQ(selectedNames(), QStringList({"StyleSheet1"}));
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Delete Object"));
    // Undo brings back the style and the reference with it.
    session->undo();
    ASSERT_NE(find(styleName), nullptr);
    EXPECT_EQ(find("User1")->use(), find(styleName));
    EXPECT_EQ(doc().toText(), before);

    // Deleting the user along with the style asks nothing; the main page stays.
    host.questions.clear();
    designer().select(find(styleName), false, true);
    designer().select(find("User1"), true, false);
    designer().select(page(), true, false);
    // User1 is deleted too, so no reference is left and nothing is asked. The main page in the
    // selection is kept.
    EXPECT_TRUE(designer().deleteSelection());
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_EQ(find("User1"), nullptr);
    EXPECT_NE(page(), nullptr);
}

TEST_F(Designer, FindSelectsTheNextMatchOrSaysNotFound) {
    auto* a = add<TplLabel>(page(), "A", QRect(10, 10, 100, 20));
    a->setText(QStringLiteral("one <b>hello</b>"));
    auto* b = add<TplLabel>(page(), "B", QRect(10, 50, 100, 20));
    b->setText(QStringLiteral("Hello again"));
    TFindRequest r;
    r.text = QStringLiteral("x");
    // No label holds x, so find returns false and an information message quotes the search.
    EXPECT_FALSE(designer().find(r));
    EXPECT_EQ(host.infos, QStringList({QStringLiteral("Search string 'x' not found")}));
    r.text = QStringLiteral("hello");
    // The search matches A first, and findAgain reaches B's capitalised Hello, so case is ignored.
    EXPECT_TRUE(designer().find(r));
    EXPECT_EQ(selectedNames(), QStringList({"A"}));
    EXPECT_TRUE(designer().findAgain());
    EXPECT_EQ(selectedNames(), QStringList({"B"}));
    EXPECT_FALSE(designer().findAgain()); // no wrap-around
    // The not-found message comes again, and the selection stays on B.
    EXPECT_EQ(host.infos.last(), QStringLiteral("Search string 'hello' not found"));
    EXPECT_EQ(selectedNames(), QStringList({"B"}));
}

TEST_F(Designer, ArrowKeysSelectTheNearestNeighbour) {
    add<TplPanel>(page(), "Centre", QRect(100, 100, 40, 40));
    add<TplPanel>(page(), "East", QRect(200, 110, 40, 40));
    add<TplPanel>(page(), "FarEast", QRect(300, 100, 40, 40));
    add<TplPanel>(page(), "West", QRect(10, 90, 40, 40));
    add<TplPanel>(page(), "North", QRect(110, 10, 40, 40));
    add<TplPanel>(page(), "South", QRect(90, 200, 40, 40));
    // Hidden sits between Centre and East but is invisible, so it is never chosen.
    add<TplPanel>(page(), "Hidden", QRect(150, 100, 20, 20))->setVisible(false);
    struct Case {
        const char* from;
        int key;
        const char* to;
    };
    // Right from Centre picks East, not the hidden panel. FarEast has nothing further right, so it
    // stays selected. North's neighbour below is Centre, which is nearer than South.
    const Case cases[] = {
        {"Centre", Qt::Key_Right, "East"}, {"East", Qt::Key_Right, "FarEast"}, {"FarEast", Qt::Key_Right, "FarEast"},
        {"Centre", Qt::Key_Left, "West"},  {"Centre", Qt::Key_Up, "North"},     {"Centre", Qt::Key_Down, "South"},
        {"West", Qt::Key_Down, "South"},   {"North", Qt::Key_Down, "Centre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.key));
        designer().select(find(c.from), false, true);
        EXPECT_TRUE(designer().keyPress(c.key, Qt::NoModifier));
        EXPECT_EQ(selectedNames(), QStringList({QString::fromLatin1(c.to)}));
    }
    EXPECT_FALSE(session->modified());
}

TEST_F(Designer, SelectionDropsFreedElementsAndMixedParentsOnDrag) {
    auto* panel = add<TplPanel>(page(), "Panel1", QRect(200, 200, 100, 100));
    auto* inner = add<TplPanel>(panel, "Inner", QRect(10, 10, 20, 20));
    auto* a = add<TplPanel>(page(), "A", QRect(10, 10, 20, 20));
    designer().select(a, false, true);
    designer().select(inner, true, false);
    EXPECT_EQ(designer().selection().size(), 2u);
    // Deleting a selected element drops it from the selection.
    delete inner;
    EXPECT_EQ(designer().selection(), std::vector<TplCustomPanel*>{a});

    // A drag keeps only the siblings of the primary element.
    auto* inner2 = add<TplPanel>(panel, "Inner2", QRect(10, 10, 20, 20));
    designer().select(inner2, false, true);
    // Inner2 and A have different parents, and A, added last, is the primary.
    designer().select(a, true, false); // primary: A
    designer().mouseDown({15, 15}, Qt::LeftButton, Qt::NoModifier);
    // Once the drag moves, the selection is cut down to the primary's siblings, here A alone.
    designer().mouseMove({31, 15}, Qt::NoModifier);
    EXPECT_EQ(designer().selection(), std::vector<TplCustomPanel*>{a});
    designer().mouseUp({31, 15}, Qt::LeftButton, Qt::NoModifier);
    // A moved by 16 to 26 and then snapped to 24 on the 8 grid; Inner2 did not move.
    EXPECT_EQ(a->left(), 24);
    EXPECT_EQ(inner2->left(), 10);
}

// ---------------------------------------------------------------------------
// Random edit sequences: every reload gives exactly the document it left.

TEST_F(SessionRandomEdits, UndoAndRedoReloadExactly) {
    // Each fixture gets its own session and the same seeded sequence of 250 random operations.
    for (const char* file : {"generator/pages.dfm", "generator/styles-use.dfm"}) {
        SCOPED_TRACE(file);
        session = std::make_unique<TDocumentSession>(&host);
        openFixture(file);
        std::mt19937 rng(4711);
        // pick(0) returns 0 instead of dividing by zero.
        auto pick = [&](unsigned n) { return n ? rng() % n : 0; };
        // texts mirrors the history. texts[at] is the text the document must have at the current
        // step, and texts[0] is the file as opened.
        std::vector<std::string> texts{doc().toText()};
        std::size_t at = 0;
        // The elements that can be edited: neither the main page nor any element without a parent.
        auto elements = [&] {
            std::vector<TplCustomPanel*> list;
            for (TControlBase* c : doc().components())
                if (auto* e = dynamic_cast<TplCustomPanel*>(c))
                    if (e != page() && e->parent()) list.push_back(e);
            return list;
        };
        int commits = 0, undos = 0, redos = 0;
        // If the operation made a step, the mirror drops everything after `at` (the redo part) and
        // pushes the new text. If it made none, the document must not have changed.
        auto committed = [&](const QString& caption, std::size_t stepsBefore) {
            if (session->history().undoList().size() > stepsBefore) {
                ++commits;
                texts.resize(at + 1);
                texts.push_back(doc().toText());
                ++at;
            } else {
                ASSERT_EQ(doc().toText(), texts[at]) << "a change without a step: " << caption.toStdString();
            }
        };
        for (int i = 0; i < 250; ++i) {
            SCOPED_TRACE(i);
            const std::size_t steps = session->history().undoList().size();
            const std::vector<TplCustomPanel*> list = elements();
            TplCustomPanel* e = list.empty() ? nullptr : list[pick(unsigned(list.size()))];
            // 0 is a move, 1 a resize by Shift keys, 2 an insert with a random tool, 3 a delete
            // and 4 a rename. 5 to 7 undo, and 8 and 9 redo. When no element is picked, a move,
            // resize, delete or rename does nothing.
            const unsigned op = pick(10);
            if (op == 0 && e) {
                e->setBounds(e->left() + int(pick(21)) - 10, e->top() + int(pick(21)) - 10, e->width(), e->height());
                session->recordChange(QStringLiteral("Position"));
                committed(QStringLiteral("Position"), steps);
            } else if (op == 1 && e) {
                designer().select(e, false, true);
                // Two Shift presses and one release, so at most one step is recorded.
                designer().keyPress(Qt::Key_Right, Qt::ShiftModifier);
                designer().keyPress(Qt::Key_Down, Qt::ShiftModifier);
                designer().keyRelease(Qt::Key_Down, Qt::NoModifier);
                committed(QStringLiteral("Resize"), steps);
            } else if (op == 2) {
                static const char* const tools[] = {"Panel", "Label", "Link", "StyleSheet", "PageControl"};
                designer().setTool(FindTool(QString::fromLatin1(tools[pick(5)])));
                const QPoint p(int(pick(600)), int(pick(400)));
                designer().mouseDown(p, Qt::LeftButton, Qt::NoModifier);
                designer().mouseUp(p + QPoint(int(pick(60)), int(pick(40))), Qt::LeftButton, Qt::NoModifier);
                designer().setTool(nullptr);
                committed(QStringLiteral("Add Object"), steps);
            } else if (op == 3 && e) {
                designer().select(e, false, true);
                designer().deleteSelection();
                committed(QStringLiteral("Delete Object"), steps);
            } else if (op == 4 && e) {
                e->setName(doc().UniqueName(QStringLiteral("Renamed")));
                session->recordChange(QStringLiteral("Name"));
                committed(QStringLiteral("Name"), steps);
            } else if (op >= 5 && op <= 7) {
                // With nothing to undo, this round is skipped, checks included.
                if (!session->history().canUndo()) continue;
                session->undo();
                ASSERT_GT(at, 0u);
                --at;
                ++undos;
            } else if (op >= 8) {
                if (!session->canRedo()) continue;
                session->redo();
                ++at;
                ++redos;
            } else {
                continue;
            }
            // After undo or redo the text must match the mirror and the snapshots must match the
            // history. The history's header and content must load into a fresh document with the
            // same text. The document counts as modified exactly when it is not at the opened
            // state.
            if (op >= 5) {
                ASSERT_EQ(doc().toText(), texts[at]);
                ASSERT_EQ(contentNow(*session), session->history().content());
                ASSERT_EQ(headerNow(*session), session->history().header());
                ASSERT_EQ(doc().toText(), freshText(session->history().header() + session->history().content(), doc()));
                ASSERT_EQ(session->modified(), at > 0);
            }
            ASSERT_TRUE(host.errors.isEmpty()) << host.errors.join(QLatin1Char('\n')).toStdString();
        }
        // The lower bounds make sure the seed exercised steps, undos and redos alike.
        EXPECT_GT(commits, 50);
        EXPECT_GT(undos, 20);
        EXPECT_GT(redos, 10);
        // All the way back is the file as opened.
        while (session->history().canUndo()) session->undo();
        EXPECT_EQ(doc().toText(), texts[0]);
        EXPECT_FALSE(session->modified());
    }
}

// ---------------------------------------------------------------------------
// Templates of one's own

TEST_F(Session, SaveAsTemplateWritesDocumentAndPreviewAndKeepsTheHistory) {
    openFixture("generator/styles-use.dfm");
    const QString fileName = session->fileName();
    find("Base")->setLeft(find("Base")->left() + 8);
    // A recorded move leaves the document modified, with something to undo.
    session->recordChange(QStringLiteral("Position"));
    QTemporaryDir dir;
    // Writes Mine.dfm and Mine.png into the My Templates folder inside the temporary folder.
    ASSERT_TRUE(session->saveAsTemplate(QStringLiteral("Mine"), dir.filePath(QStringLiteral("My Templates"))));
    const QString base = dir.filePath(QStringLiteral("My Templates/Mine"));
    TPageContainer copy;
    TWarnings errors;
    copy.loadFromFile(base + QStringLiteral(".dfm"), errors);
    EXPECT_EQ(errors.lineCount(), 0);
    ASSERT_NE(copy.findComponent(QStringLiteral("Base")), nullptr);
    EXPECT_EQ(copy.findComponent(QStringLiteral("Base"))->left(), find("Base")->left());
    const QImage preview(base + QStringLiteral(".png"));
    // The preview has the same size as the main page.
    EXPECT_EQ(preview.size(), doc().mainPage()->boundsRect().size());
    // A template save is not a save of the document.
    EXPECT_EQ(session->fileName(), fileName);
    EXPECT_TRUE(session->modified());
    EXPECT_TRUE(session->canUndo());

    // A template name with a parent-folder part is refused with an error and writes no Escape.dfm.
    EXPECT_FALSE(session->saveAsTemplate(QStringLiteral("../Escape"), dir.path()));
    EXPECT_FALSE(host.errors.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Escape.dfm"))));
}

// A style sheet in the designer: collapsed to its glyph once the document is
// opened, drawn only while designing, and worked through its own buttons,
// which act when released over the button they were pressed on.
TEST_F(Designer, StyleSheetsShowAsGlyphOrPanelAndWorkThroughTheirButtons) {
    auto* made = add<TplStyleSheet>(page(), "Sheet", QRect(300, 20, 200, 150));
    // Built in code, the sheet starts expanded. After saving and reopening it comes back collapsed
    // to a 28 by 28 glyph at the same top-left.
    ASSERT_TRUE(made->expanded());
    startOver();
    auto* sheet = dynamic_cast<TplStyleSheet*>(find("Sheet"));
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->expanded());
    EXPECT_EQ(sheet->boundsRect(), QRect(300, 20, 28, 28));
    // A collapsed sheet is held at its glyph size.
    sheet->setBounds(300, 20, 120, 90);
    EXPECT_EQ(sheet->boundsRect().size(), QSize(28, 28));

    // 302,45 lies inside the glyph at 300,20. While designing the pixel is not white; in live mode
    // it is white, because the glyph is not page content.
    const QRgb face = QImage(RenderTree(*page())).pixel(302, 45);
    EXPECT_NE(face, qRgb(255, 255, 255)) << "the glyph's ground is drawn while designing";
    TplCustomPanel::setLiveMode(true);
    // Cached renderings are dropped after each mode switch, so the next render reflects the mode.
    DropCachedLooks(doc().components());
    EXPECT_EQ(QImage(RenderTree(*page())).pixel(302, 45), qRgb(255, 255, 255)) << "not page content";
    TplCustomPanel::setLiveMode(false);
    DropCachedLooks(doc().components());

    // The glyph expands the sheet to its earlier size.
    designer().mouseDown({310, 30}, Qt::LeftButton, Qt::NoModifier);
    designer().mouseUp({310, 30}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(sheet->expanded());
    EXPECT_EQ(sheet->boundsRect(), QRect(300, 20, 200, 150));
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Expand Style Sheet"));
    // The blue plus adds a link at the top.
    designer().mouseDown({364, 30}, Qt::LeftButton, Qt::NoModifier);
    designer().mouseUp({364, 30}, Qt::LeftButton, Qt::NoModifier);
    TplCustomPanel* link = find("Link1");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->parent(), sheet);
    EXPECT_EQ(link->align(), alTop);
    EXPECT_EQ(selectedNames(), QStringList({"Link1"}));
    // Pressed on collapse but released elsewhere: nothing happens.
    const std::size_t steps = session->history().undoList().size();
    // 312,30 is the collapse button, but the release at 340,100 is off it, so no step is made.
    designer().mouseDown({312, 30}, Qt::LeftButton, Qt::NoModifier);
    designer().mouseMove({340, 100}, Qt::NoModifier);
    designer().mouseUp({340, 100}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(sheet->expanded());
    EXPECT_EQ(session->history().undoList().size(), steps);
    // Pressed and released on the button, the sheet collapses in one step.
    designer().mouseDown({312, 30}, Qt::LeftButton, Qt::NoModifier);
    designer().mouseUp({312, 30}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(sheet->expanded());
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Collapse Style Sheet"));
}
