// The page properties dialog opened from the "Page" tab's "More..": what it
// shows for the root page and a framed page, OK as one undoable step that
// keeps the full FTP address, Cancel without any change.
#include "app/docwindow.h"
#include "app/mainwindow.h"
#include "app/pagewizard.h"
#include "app/propertypanel.h"
#include "documents/designer.h"
#include "documents/session.h"
#include "elements/plpage.h"
#include "mainwindowtest.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pl;

static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Runs `f` on the modal dialog once it is up; `f` must close it.
void whenModal(std::function<void(TPageWizard*)> f, int tries = 200) {
    QTimer::singleShot(0, [f, tries] {
        auto* modal = qobject_cast<TPageWizard*>(QApplication::activeModalWidget());
        if (!modal) {
            if (tries > 0)
                whenModal(f, tries - 1);
            else
                ADD_FAILURE() << "no page properties dialog appeared";
            return;
        }
        f(modal);
    });
}

void pressOk(QDialog* d) {
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

template <class W = QLineEdit> W* field(QWidget* d, const char* name) {
    auto* w = d->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class PageWizard : public test::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        doc = openCopy("generator/pages.dfm", "pages.dfm");
        ASSERT_NE(doc, nullptr);
        panel = main->propertyPanel();
        panel->errorHandler = [this](const QString& text) { errors << text; };
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        MainWindowTest::TearDown();
    }
    TDocumentSession& session() { return doc->session(); }
    TplPage* page(const char* name) {
        return dynamic_cast<TplPage*>(
            asElementOf(session().document().findComponent(QString::fromLatin1(name))));
    }
    void select(const char* name) {
        session().designer().select(page(name), false, true);
        QCoreApplication::processEvents();
        ASSERT_EQ(panel->model().lead(), page(name));
    }
    QPushButton* moreButton() {
        panel->setActiveTab(TPanelTab::Page);
        QCoreApplication::processEvents();
        return field<QPushButton>(panel->page(TPanelTab::Page), "MorePageProperties");
    }
    void clickMore() {
        QPushButton* more = moreButton();
        ASSERT_TRUE(more->isEnabled());
        more->click();
        QCoreApplication::processEvents();
    }
    std::size_t steps() { return session().history().undoList().size(); }

    TDocWindow* doc = nullptr;
    TTabs* panel = nullptr;
    QStringList errors;
};

TEST_F(PageWizard, RootPageShowsItsSettingsAndHidesTheFtpUser) {
    TplPage* root = page("index");
    root->setFtpURL(QStringLiteral("ftp://bob@example.com/site/"));
    root->setHttpURL(QStringLiteral("http://example.com/"));
    root->setMetaKeywords(QStringLiteral("a, b"));
    root->setGeneratedJavaScriptFile(QStringLiteral("lib\\menu"));
    select("index");
    const auto before = steps();
    bool seen = false;
    whenModal([&](TPageWizard* w) {
        seen = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Page Properties"));
        EXPECT_EQ(field(w, "Title")->text(), QStringLiteral("Site"));
        EXPECT_TRUE(field<QWidget>(w, "RootPagePanel")->isVisible());
        EXPECT_EQ(field(w, "FtpDirectory")->text(), QStringLiteral("ftp://example.com/site/"));
        EXPECT_TRUE(field(w, "FtpDirectory")->isReadOnly());
        EXPECT_EQ(w->ftpAddress(), QStringLiteral("ftp://bob@example.com/site/"));
        EXPECT_EQ(field(w, "HttpUrl")->text(), QStringLiteral("http://example.com/"));
        EXPECT_EQ(field(w, "MetaKeywords")->text(), QStringLiteral("a, b"));
        EXPECT_EQ(field<QLabel>(w, "ImageFolderResult")->text(), QStringLiteral("=> ./"));
        EXPECT_EQ(field<QLabel>(w, "JavaScriptFileResult")->text(), QStringLiteral("=> lib/menu.js"));
        EXPECT_EQ(field<QLabel>(w, "CssFileResult")->text(), QStringLiteral("=> "));
        // The result lines follow their fields.
        field(w, "ImageFolder")->setText(QStringLiteral("img"));
        EXPECT_EQ(field<QLabel>(w, "ImageFolderResult")->text(), QStringLiteral("=> img/"));
        field(w, "Title")->setText(QStringLiteral("Changed"));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    clickMore();
    ASSERT_TRUE(seen);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(page("index")->title(), QStringLiteral("Site"));
    EXPECT_TRUE(page("index")->generatedImageFolder().isEmpty());
}

TEST_F(PageWizard, OkWritesOneUndoableStepAndKeepsTheFullFtpAddress) {
    page("index")->setFtpURL(QStringLiteral("ftp://bob:secret@example.com/site/"));
    select("index");
    const auto before = steps();
    whenModal([&](TPageWizard* w) {
        field(w, "Title")->setText(QStringLiteral("Home Site"));
        field(w, "MetaAuthor")->setText(QStringLiteral("Ann"));
        field<QTabWidget>(w, "PageWizardTabs")->setCurrentIndex(3);
        pressOk(w);
    });
    clickMore();
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(session().history().undoCaption(), QStringLiteral("Edit Page Properties"));
    EXPECT_EQ(page("index")->title(), QStringLiteral("Home Site"));
    EXPECT_EQ(page("index")->metaAuthor(), QStringLiteral("Ann"));
    EXPECT_EQ(page("index")->ftpURL(), QStringLiteral("ftp://bob:secret@example.com/site/"));

    // The dialog is kept and opens on the tab last shown.
    whenModal([&](TPageWizard* w) {
        EXPECT_EQ(field<QTabWidget>(w, "PageWizardTabs")->currentIndex(), 3);
        EXPECT_EQ(field(w, "Title")->text(), QStringLiteral("Home Site"));
        w->reject();
    });
    clickMore();
    EXPECT_EQ(steps(), before + 1);

    main->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(page("index")->title(), QStringLiteral("Site"));
    EXPECT_TRUE(page("index")->metaAuthor().isEmpty());
}

TEST_F(PageWizard, FramedPageHidesTheRootFieldsAndKeepsItsOwn) {
    // Opened for the root page first, so that the hidden fields hold its values.
    page("index")->setOutputDirectory(QStringLiteral("rootout\\"));
    select("index");
    whenModal([](TPageWizard* w) { w->reject(); });
    clickMore();

    // A page inside the root page has no file of its own: no dialog.
    select("Inset");
    EXPECT_FALSE(moreButton()->isEnabled());

    TplPage* frame = page("Frame");
    frame->setOutputDirectory(QStringLiteral("frameout\\"));
    frame->setFtpURL(QStringLiteral("ftp://frame.example.com/"));
    page("index")->setGeneratedImageFolder(QStringLiteral("pics"));
    select("Frame");
    const auto before = steps();
    whenModal([&](TPageWizard* w) {
        EXPECT_FALSE(field<QWidget>(w, "RootPagePanel")->isVisible());
        EXPECT_FALSE(w->rootPanelShown());
        field(w, "ImageFolder")->setText(QStringLiteral("img"));
        // The enclosing page's folder comes first.
        EXPECT_EQ(field<QLabel>(w, "ImageFolderResult")->text(), QStringLiteral("=> pics/img/"));
        field(w, "Title")->setText(QStringLiteral("Framed"));
        pressOk(w);
    });
    clickMore();
    EXPECT_EQ(steps(), before + 1);
    frame = page("Frame");
    EXPECT_EQ(frame->title(), QStringLiteral("Framed"));
    EXPECT_EQ(frame->generatedImageFolder(), QStringLiteral("img"));
    EXPECT_EQ(frame->outputDirectory(), QStringLiteral("frameout\\"));
    EXPECT_EQ(frame->ftpURL(), QStringLiteral("ftp://frame.example.com/"));
    EXPECT_EQ(page("index")->outputDirectory(), QStringLiteral("rootout\\"));
}

TEST(PageWizardFtp, DisplayHidesUserAndPassword) {
    const struct {
        const char* address;
        const char* shown;
    } cases[] = {
        {"ftp://bob@example.com/site/", "ftp://example.com/site/"},
        {"FTP://bob:pw@example.com", "ftp://example.com"},
        {"ftp://bob:p@ss@example.com/x/", "ftp://example.com/x/"}, // an "@" in the password
        {"sftp://bob@example.com:22/", "sftp://example.com:22/"},
        {"ftps://bob@example.com/", "ftps://example.com/"},
        {"ftp://example.com/a@b/", "ftp://example.com/a@b/"}, // an "@" in the path only
        {"http://bob@example.com/", "http://bob@example.com/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FtpDisplayAddress(QString::fromLatin1(c.address)), QString::fromLatin1(c.shown))
            << c.address;
}

} // namespace
