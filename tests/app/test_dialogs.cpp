#include "app/optionsdialog.h"
#include "app/publishlog.h"
#include "app/warningswindow.h"
#include "appfixture.h"

#include "documents/appsettings.h"
#include "documents/session.h"
#include "elements/plpage.h"
#include "generator/publish.h"
#include "model/messages.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace pl;

namespace {

class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NE(test::MakeApplication(), nullptr); }
};

// ---------------------------------------------------------------------------
// Warnings window

class Warnings : public AppTest {
protected:
    TFormWarnings window{nullptr};

    // Double-clicks the middle of line `n`.
    void doubleClickLine(int n) {
        QPlainTextEdit* edit = window.textEdit();
        QTextCursor c(edit->document()->findBlockByNumber(n));
        const QPoint at = edit->cursorRect(c).center() + QPoint(4, 0);
        QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(Warnings, ReadErrorsAppendBelowEarlierLinesUntilClosed) {
    const QStringList first = TDocumentSession::errorBlock(msg("READERRORCOUNT", {QStringLiteral("2"), QStringLiteral("a.dfm")}),
                                                           {msg("UNKNOWNOBJECT", {QStringLiteral("TFoo")}),
                                                            msg("UNKNOWNOBJECT", {QStringLiteral("TBar")})});
    window.addLines(first);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.lines(), first);
    EXPECT_EQ(window.lines().first(), QStringLiteral("2 error(s) occured while reading a.dfm"));

    const QStringList second = TDocumentSession::errorBlock(msg("READERRORCOUNT", {QStringLiteral("1"), QStringLiteral("b.dfm")}),
                                                            {msg("UNKNOWNOBJECT", {QStringLiteral("TBaz")})});
    window.addLines(second);
    EXPECT_EQ(window.lines(), first + second);

    window.reject(); // Close and Escape
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.lines().isEmpty());
    window.addLines(second);
    EXPECT_EQ(window.lines(), second);
}

TEST_F(Warnings, ShowWarningsReplacesTheText) {
    window.addLines({QStringLiteral("old line")});
    window.showWarnings({QStringLiteral("plLabel1 has a width of 0. The object is thereof not visible.")});
    EXPECT_EQ(window.lines(), QStringList{QStringLiteral("plLabel1 has a width of 0. The object is thereof not visible.")});
    EXPECT_EQ(window.textEdit()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(window.textEdit()->isReadOnly());
}

TEST_F(Warnings, DoubleClickNamesTheElementOfTheLine) {
    window.addLines({QStringLiteral("3 error(s) occured while reading x.dfm"),
                     QStringLiteral("plFile1: Linked file 'a.zip' cannot be found!"),
                     QStringLiteral("plPanel2 has a negative width. Reducing padding sizes may solve this problem.")});
    QSignalSpy spy(&window, &TFormWarnings::elementRequested);
    doubleClickLine(0);
    EXPECT_EQ(spy.count(), 0) << "the count line names no element";
    doubleClickLine(1);
    doubleClickLine(2);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("plFile1"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("plPanel2"));
}

TEST_F(Warnings, ElementNameIsTheFirstWord) {
    const struct {
        const char* line;
        const char* name;
    } cases[] = {
        {"plLabel1 contains rastered objects, like plLink2.", "plLabel1"},
        {"plStyle3: Linked image file 'x.png' cannot be found!", "plStyle3"},
        {"Label4.", "Label4"},
        {"12 error(s) occured while pasting", ""},
        {"", ""},
        {" leading blank", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFormWarnings::elementNameOf(QString::fromLatin1(c.line)), QString::fromLatin1(c.name)) << c.line;
}

// ---------------------------------------------------------------------------
// Options

class Options : public AppTest {
protected:
    void SetUp() override {
        AppSettings() = TAppSettings();
        UploadCache::clear();
        AppSmartRegister() = SmartRegister();
    }
    void TearDown() override {
        UploadCache::clear();
        AppSmartRegister() = SmartRegister();
    }

    // A document whose main page publishes to `address`, with files of that
    // site in both caches.
    std::unique_ptr<TDocumentSession> publishedDocument(const QString& address) {
        auto s = std::make_unique<TDocumentSession>();
        TplPage* page = s->document().mainPage();
        page->setFtpURL(address);
        UploadCache::store(*page, QStringLiteral("index.html"), 1);
        AppSmartRegister().record(SmartRegister::siteKey(ParseFtpAddress(address)), QStringLiteral("index.html"), 1);
        return s;
    }

    TOptions dialog{nullptr};
};

TEST_F(Options, FillsEveryControlFromTheSettings) {
    TAppSettings& s = AppSettings();
    s.GridX = 13;
    s.GridY = 21;
    s.GridDisplay = 2;
    s.Compress = true;
    s.CSS3 = true;
    s.Viewer = QStringLiteral("/usr/bin/chromium");
    s.SmartPublishing = false;
    s.PassiveFTP = false;
    s.PropsAlign = QStringLiteral("Left");
    s.StartUpAction = QStringLiteral("None");
    s.MonthlyUpdateCheck = false;
    dialog.fill();
    EXPECT_EQ(dialog.gridX()->value(), 13);
    EXPECT_EQ(dialog.gridY()->value(), 21);
    EXPECT_EQ(dialog.gridDisplay()->currentText(), QStringLiteral("Checked"));
    EXPECT_TRUE(dialog.compress()->isChecked());
    EXPECT_TRUE(dialog.css3()->isChecked());
    EXPECT_FALSE(dialog.css3Warning()->isHidden());
    EXPECT_EQ(dialog.viewer()->currentText(), QStringLiteral("/usr/bin/chromium"));
    EXPECT_FALSE(dialog.smartPublishing()->isChecked());
    EXPECT_FALSE(dialog.passiveFtp()->isChecked());
    EXPECT_TRUE(dialog.tabPositionButton(QStringLiteral("Left"))->isChecked());
    EXPECT_TRUE(dialog.startUpButton(QStringLiteral("None"))->isChecked());
    EXPECT_FALSE(dialog.monthlyUpdateCheck()->isChecked());
    EXPECT_EQ(dialog.tabs()->currentIndex(), 0) << "opens on Grid";

    // Filling stores nothing back: the settings keep what they held.
    EXPECT_EQ(s.PropsAlign, QStringLiteral("Left"));
    EXPECT_FALSE(s.SmartPublishing);

    dialog.css3()->setChecked(false);
    EXPECT_FALSE(s.CSS3);
    EXPECT_TRUE(dialog.css3Warning()->isHidden());
}

TEST_F(Options, GridChangesAreStoredAtOnceAndRepaint) {
    dialog.fill();
    QSignalSpy grid(&dialog, &TOptions::gridChanged);
    dialog.gridX()->setValue(20);
    EXPECT_EQ(AppSettings().GridX, 20);
    EXPECT_EQ(grid.count(), 1);
    dialog.gridDisplay()->setCurrentIndex(3);
    EXPECT_EQ(AppSettings().GridDisplay, 3);
    EXPECT_EQ(grid.count(), 2);

    // While filling, the controls' notifications are ignored.
    AppSettings().GridX = 5;
    dialog.fill();
    EXPECT_EQ(dialog.gridX()->value(), 5);
    EXPECT_EQ(grid.count(), 2);

    // The number field keeps within 1 to 100.
    dialog.gridY()->setValue(500);
    EXPECT_EQ(AppSettings().GridY, 100);
}

TEST_F(Options, UncheckingSmartPublishingEmptiesTheWholeCache) {
    auto doc = publishedDocument(QStringLiteral("ftp://Host.Example/site/"));
    auto other = publishedDocument(QStringLiteral("ftp://other.example/"));
    dialog.setActiveSession(doc.get());
    dialog.fill();
    EXPECT_EQ(dialog.directoryKey()->text(), DestinationKey(*doc->document().mainPage()));
    EXPECT_TRUE(dialog.clearEntireCacheButton()->isEnabled());
    EXPECT_TRUE(dialog.clearDirectoryButton()->isEnabled());

    dialog.smartPublishing()->setChecked(false);
    EXPECT_FALSE(AppSettings().SmartPublishing);
    EXPECT_TRUE(AppSmartRegister().isEmpty());
    EXPECT_FALSE(UploadCache::lookup(*doc->document().mainPage(), QStringLiteral("*"), 0));
    EXPECT_FALSE(UploadCache::lookup(*other->document().mainPage(), QStringLiteral("*"), 0));
    EXPECT_FALSE(dialog.clearEntireCacheButton()->isEnabled());
    EXPECT_FALSE(dialog.clearDirectoryButton()->isEnabled());
}

TEST_F(Options, DirectoryClearEmptiesOnlyTheActiveDestination) {
    auto doc = publishedDocument(QStringLiteral("ftp://host.example/site/"));
    auto other = publishedDocument(QStringLiteral("ftp://other.example/"));
    dialog.setActiveSession(doc.get());
    dialog.fill();
    dialog.clearDirectoryButton()->click();

    const FtpAddress mine = ParseFtpAddress(QStringLiteral("ftp://host.example/site/"));
    const FtpAddress theirs = ParseFtpAddress(QStringLiteral("ftp://other.example/"));
    EXPECT_FALSE(AppSmartRegister().any(SmartRegister::siteKey(mine)));
    EXPECT_TRUE(AppSmartRegister().any(SmartRegister::siteKey(theirs)));
    EXPECT_FALSE(UploadCache::lookup(*doc->document().mainPage(), QStringLiteral("*"), 0));
    EXPECT_TRUE(UploadCache::lookup(*other->document().mainPage(), QStringLiteral("*"), 0));
    EXPECT_FALSE(dialog.clearDirectoryButton()->isEnabled());
    EXPECT_TRUE(dialog.clearEntireCacheButton()->isEnabled());

    dialog.clearEntireCacheButton()->click();
    EXPECT_TRUE(AppSmartRegister().isEmpty());
    EXPECT_FALSE(UploadCache::lookup(*other->document().mainPage(), QStringLiteral("*"), 0));
    EXPECT_FALSE(dialog.clearEntireCacheButton()->isEnabled());
    EXPECT_TRUE(AppSettings().SmartPublishing) << "clearing is not switching off";
}

TEST_F(Options, WithoutDocumentTheDocumentControlsAreOff) {
    auto doc = publishedDocument(QStringLiteral("ftp://host.example/"));
    dialog.setActiveSession(nullptr);
    dialog.fill();
    EXPECT_FALSE(dialog.applyFontButton()->isEnabled());
    EXPECT_FALSE(dialog.clearDirectoryButton()->isEnabled());
    EXPECT_TRUE(dialog.directoryKey()->text().isEmpty());
    EXPECT_TRUE(dialog.clearEntireCacheButton()->isEnabled());

    dialog.setActiveSession(doc.get());
    dialog.fill();
    EXPECT_TRUE(dialog.applyFontButton()->isEnabled());
    QSignalSpy apply(&dialog, &TOptions::applyDefaultFontRequested);
    dialog.applyFontButton()->click();
    EXPECT_EQ(apply.count(), 1);
}

TEST_F(Options, RadioGroupsStoreTheirValues) {
    dialog.fill();
    QSignalSpy layout(&dialog, &TOptions::propsAlignChanged);
    dialog.tabPositionButton(QStringLiteral("Vertical"))->click();
    EXPECT_EQ(AppSettings().PropsAlign, QStringLiteral("Vertical"));
    EXPECT_EQ(layout.count(), 1);
    dialog.startUpButton(QStringLiteral("Last"))->click();
    EXPECT_EQ(AppSettings().StartUpAction, QStringLiteral("Last"));
    EXPECT_EQ(layout.count(), 2);
}

TEST_F(Options, UnknownTabPositionKeepsTheSettingAndTheShownEntry) {
    AppSettings().PropsAlign = QStringLiteral("x");
    dialog.fill();
    for (const char* v : {"Top", "Bottom", "Left", "Right", "Horizontal", "Vertical"})
        EXPECT_FALSE(dialog.tabPositionButton(QString::fromLatin1(v))->isChecked()) << v;
    dialog.gridX()->setValue(9); // stores every control
    EXPECT_EQ(AppSettings().PropsAlign, QStringLiteral("x"));

    AppSettings().PropsAlign = QStringLiteral("Right");
    dialog.fill();
    AppSettings().PropsAlign = QStringLiteral("x");
    dialog.fill();
    EXPECT_TRUE(dialog.tabPositionButton(QStringLiteral("Right"))->isChecked());
}

TEST_F(Options, EscapeKeepsEveryChange) {
    dialog.fill();
    dialog.show();
    dialog.gridY()->setValue(33);
    dialog.compress()->setChecked(true);
    dialog.viewer()->setEditText(QStringLiteral("firefox"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(AppSettings().GridY, 33);
    EXPECT_TRUE(AppSettings().Compress);
    EXPECT_EQ(AppSettings().Viewer, QStringLiteral("firefox"));
    EXPECT_TRUE(dialog.closeButton()->isDefault());
}

TEST_F(Options, ChosenFontGivesNameAndSizeButNotStyle) {
    AppSettings().DefaultFontStyle = 2; // italic
    dialog.fill();
    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPointSize(20);
    chosen.setBold(true);
    chosen.setUnderline(true);
    dialog.applyChosenFont(chosen);
    EXPECT_EQ(AppSettings().DefaultFontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(AppSettings().DefaultFontSize, 20);
    EXPECT_EQ(AppSettings().DefaultFontStyle, 2);
}

// ---------------------------------------------------------------------------
// Publishing

class PublishLog : public AppTest {
protected:
    void SetUp() override {
        AppSettings() = TAppSettings();
        AppSmartRegister() = SmartRegister();
    }
};

TEST_F(PublishLog, UnreachableServerEndsInFailure) {
    TDocumentSession session;
    session.document().mainPage()->setFtpURL(QStringLiteral("ftp://user:secret@127.0.0.1:1/htdocs/"));
    TPublishLog log(nullptr);
    QSignalSpy finished(&log, &TPublishLog::publishFinished);
    EXPECT_FALSE(log.run(session));
    const QStringList lines = log.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.contains(msg("FTPLOG_GENERATED"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(msg("FTPLOG_CONNECTINGTO", {QStringLiteral("127.0.0.1")})));
    EXPECT_FALSE(lines.contains(msg("FTPLOG_SUCCESS")));
    EXPECT_FALSE(lines.contains(msg("FTPLOG_LOGGEDIN")));
    EXPECT_EQ(lines.last(), QStringLiteral("Publishing failed!"));
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("secret"))) << "the password is never logged";
    EXPECT_FALSE(log.busy());
    EXPECT_TRUE(log.stopButton()->isHidden());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(AppSmartRegister().isEmpty()) << "nothing was sent, nothing is recorded";

    // A second run is separated from the first by an empty line.
    EXPECT_FALSE(log.run(session));
    EXPECT_EQ(log.lines().value(lines.size()), QString());
}

TEST_F(PublishLog, FtpSettingsShowTheAddressWithoutItsPassword) {
    TPublishFTP dialog(nullptr);
    const struct {
        const char *host, *port, *user, *password, *folder, *shown;
    } cases[] = {
        {"", "", "", "", "", "[host name required]"},
        {"example.org", "abc", "", "", "", "[invalid port number]"},
        {"example.org", "70000", "", "", "", "[invalid port number]"},
        {"example.org", "", "", "", "", "=> ftp://example.org/"},
        {"example.org", "2121", "joe", "", " /htdocs/ ", "=> ftp://joe@example.org:2121/htdocs/"},
        // The password goes to the credential store, never into the address.
        {"example.org", "", "joe", "secret", "a/b", "=> ftp://joe@example.org/a/b/"},
    };
    for (const auto& c : cases) {
        dialog.reset();
        dialog.hostField()->setEditText(QString::fromLatin1(c.host));
        dialog.portField()->setText(QString::fromLatin1(c.port));
        dialog.userField()->setText(QString::fromLatin1(c.user));
        dialog.passwordField()->setText(QString::fromLatin1(c.password));
        dialog.folderField()->setText(QString::fromLatin1(c.folder));
        EXPECT_EQ(dialog.addressLabel()->text(), QString::fromLatin1(c.shown)) << c.host << " " << c.port;
    }
    EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.address(), QStringLiteral("ftp://joe@example.org/a/b/"));
}

TEST_F(PublishLog, FtpSettingsOfferOpenDocumentsHostsWithoutTheirPasswords) {
    TPublishFTP dialog(nullptr);
    dialog.setAddress(QString(), {QStringLiteral("ftp://ann:pw@one.example:2121/www/"), QStringLiteral("ftp://two.example/")});
    ASSERT_EQ(dialog.hostField()->count(), 2);
    dialog.hostField()->setCurrentIndex(0);
    emit dialog.hostField()->activated(0);
    EXPECT_EQ(dialog.hostField()->currentText(), QStringLiteral("one.example"));
    EXPECT_EQ(dialog.portField()->text(), QStringLiteral("2121"));
    EXPECT_EQ(dialog.userField()->text(), QStringLiteral("ann"));
    EXPECT_EQ(dialog.folderField()->text(), QStringLiteral("www"));
    EXPECT_TRUE(dialog.passwordField()->text().isEmpty());

    dialog.extractFromUrl(QStringLiteral("ftp://bob:pa55@three.example/x/y/"));
    EXPECT_EQ(dialog.address(), QStringLiteral("ftp://bob@three.example/x/y/"));
}

} // namespace
