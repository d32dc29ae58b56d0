// The element tabs' rules without widgets: file information texts, moving
// pages, spreading objects, link targets, file loading and menu options.
#include "documents/panelmodel.h"

#include "../guiapp.h"
#include "documents/designgeometry.h"
#include "documents/appsettings.h"
#include "documents/session.h"
#include "elements/plfile.h"
#include "elements/pllink.h"
#include "elements/plmenu.h"
#include "elements/plpage.h"
#include "elements/plpagecontrol.h"
#include "model/messages.h"
#include "model/plpanel.h"

#include <QFile>
#include <QTemporaryDir>
#include "generator/driver.h"

#include <gtest/gtest.h>

using namespace pl;

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

TEST(FileSizeText, CountsBytesKilobytesMegabytesAndGigabytes) {
    const std::pair<qint64, const char*> cases[] = {
        {-1, "(File not found)"}, {0, "0 Byte"},           {1023, "1023 Byte"},
        {1024, "1.0 KB"},         {1536, "1.5 KB"},        {1048575, "1023.9 KB"},
        {1048576, "1.00 MB"},     {1572864, "1.50 MB"},    {1048576 + 10 * 1024, "1.00 MB"},
        {1048576 + 11 * 1024, "1.01 MB"}, {qint64(1) << 30, "1.00 GB"}, {(qint64(5) << 30) + (qint64(256) << 20), "5.25 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(FileSizeText(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(EqualDistances, SpreadsBetweenTheOutermostObjects) {
    EXPECT_EQ(EqualDistances({0, 10, 100}, {20, 20, 20}), (std::vector<int>{0, 50, 100}));
    // Given out of order: each keeps its own slot in the answer.
    EXPECT_EQ(EqualDistances({100, 0, 10}, {20, 20, 20}), (std::vector<int>{100, 0, 50}));
    // A gap of 3.5 puts the middle one at 4.5, which rounds to the even 4.
    EXPECT_EQ(EqualDistances({0, 3, 10}, {1, 2, 1}), (std::vector<int>{0, 4, 10}));
    EXPECT_EQ(EqualDistances({7}, {5}), (std::vector<int>{7}));
}

TEST(FilterIndexFor, CountsTheEntriesBeforeTheExtension) {
    const QString filter = QStringLiteral(
        "Portable Network Graphics (*.png)|*.png|GIF Image (*.gif)|*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File "
        "(*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
    EXPECT_EQ(FilterIndexFor(filter, QStringLiteral("png")), 1);
    EXPECT_EQ(FilterIndexFor(filter, QStringLiteral("gif")), 2);
    EXPECT_EQ(FilterIndexFor(filter, QStringLiteral("jpg")), 3);
    EXPECT_EQ(FilterIndexFor(filter, QStringLiteral("bmp")), 5);
}

class ElementCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app = test::MakeGuiApplication(); }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }
    void SetUp() override {
        SetTestMode(false);
        const QString path = dir.filePath(QStringLiteral("pages.dfm"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PAGELOOM_FIXTURES "/generator/pages.dfm"), path));
        session = std::make_unique<TDocumentSession>();
        ASSERT_TRUE(session->open(path));
        model.setSession(session.get());
    }
    TplCustomPanel* el(const char* name) {
        auto* e = asElementOf(session->document().findComponent(QString::fromLatin1(name)));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    QStringList pageNames(TplPageControl* pc) {
        QStringList names;
        for (TplPage* p : pc->pages()) names << p->name();
        return names;
    }
    template <class T> T* add(const char* tool, QRect box = QRect(400, 300, 80, 30)) {
        const TInsertTool* t = FindTool(QString::fromLatin1(tool));
        EXPECT_NE(t, nullptr) << tool;
        TplCustomPanel* e = CreateFromTool(*t, session->document());
        PlaceFromTool(*t, *e, *session->document().mainPage(), box);
        return dynamic_cast<T*>(e);
    }
    TplLink* addLink() { return add<TplLink>("Link"); }
    static inline QGuiApplication* app = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<TDocumentSession> session;
    TPanelModel model;
};

TEST_F(ElementCommands, MovingPagesWrapsAroundTheEnds) {
    auto* pc = dynamic_cast<TplPageControl*>(el("Tabs"));
    ASSERT_NE(pc, nullptr);
    model.setSelection({pc});
    TplPage* third = model.addPage();
    ASSERT_NE(third, nullptr);
    const QStringList start = pageNames(pc);
    ASSERT_EQ(start.size(), 3);
    MovePage(*pc, pc->pages().front(), -1);
    EXPECT_EQ(pageNames(pc), (QStringList{start[1], start[2], start[0]}));
    MovePage(*pc, pc->pages().back(), 1);
    EXPECT_EQ(pageNames(pc), start);
    MovePage(*pc, pc->pages()[1], 1);
    EXPECT_EQ(pageNames(pc), (QStringList{start[0], start[2], start[1]}));
    // The shown page stays the shown page.
    EXPECT_EQ(pc->activePage(), third);
}

TEST_F(ElementCommands, OneHtmlPagePerPageIsTheOppositeOfDynamicNavigation) {
    auto* pc = dynamic_cast<TplPageControl*>(el("Tabs"));
    model.setSelection({el("News")}); // a page finds its control
    TPanelValue v;
    v.number = 0;
    model.write(TPanelProp::PagesOneHTML, v);
    EXPECT_TRUE(pc->dynamicNavigation());
    EXPECT_EQ(model.value(TPanelProp::PagesOneHTML).number, 0);
    v.number = 1;
    model.write(TPanelProp::PagesOneHTML, v);
    EXPECT_FALSE(pc->dynamicNavigation());
    EXPECT_EQ(PanelCaption(TPanelProp::PagesOneHTML), QStringLiteral("Page Control"));
}

TEST_F(ElementCommands, LinkToPageTakesOnlyPagesOfTheDocument) {
    TplLink* link = addLink();
    model.setSelection({link});
    EXPECT_TRUE(model.linkPageCandidates().contains(QStringLiteral("News")));
    EXPECT_FALSE(model.linkPageCandidates().contains(QStringLiteral("Header")));
    TPanelValue v;
    v.text = QStringLiteral("News");
    model.write(TPanelProp::LinkPage, v);
    EXPECT_EQ(link->linkPage(), el("News"));
    EXPECT_EQ(model.value(TPanelProp::LinkPage).text, QStringLiteral("News"));
    for (const char* bad : {"Nowhere", "Header"}) {
        v.text = QString::fromLatin1(bad);
        try {
            model.write(TPanelProp::LinkPage, v);
            ADD_FAILURE() << bad << " was taken";
        } catch (const PlError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Invalid value"));
        }
        EXPECT_EQ(link->linkPage(), el("News"));
    }
    v.text.clear();
    model.write(TPanelProp::LinkPage, v);
    EXPECT_EQ(link->linkPage(), nullptr);
}

TEST_F(ElementCommands, DownConditionsBecomeExactlyTheCheckedOnes) {
    TplLink* link = addLink();
    model.setSelection({link});
    TPanelValue v;
    v.number = lcbMouseClick | lcbAlwaysDown; // not automatic
    model.write(TPanelProp::LinkConditions, v);
    EXPECT_EQ(link->options(), optionBit(loNoAuto) | optionBit(loDownIfMouseDown));
    EXPECT_TRUE(link->down());
    EXPECT_EQ(model.value(TPanelProp::LinkConditions).number, v.number);
    v.number = lcbAutomatic;
    model.write(TPanelProp::LinkConditions, v);
    EXPECT_EQ(link->options(), TAnchorOptions(0));
    EXPECT_FALSE(link->down());
}

TEST_F(ElementCommands, LoadingAFlashFileSetsTheUsageAndTheName) {
    auto* file = add<TplFile>("File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->name(), QStringLiteral("File1"));
    const QString clip = dir.filePath(QStringLiteral("clip.swf"));
    QFile f(clip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1536, 'x'));
    f.close();
    model.setSelection({file});
    model.loadFile(clip);
    EXPECT_EQ(file->usage(), fuFlash);
    EXPECT_EQ(file->name(), QStringLiteral("clip"));
    EXPECT_EQ(file->fileSize(), 1536);
    const QString info = FileInformationHtml(*file);
    EXPECT_TRUE(info.contains(QStringLiteral("clip.swf"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Size:1.5 KB"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("''clip''"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Flash file"))) << info.toStdString();

    // A name the document already uses leaves the element's name alone.
    const QString news = dir.filePath(QStringLiteral("News.js"));
    QFile g(news);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("x");
    g.close();
    model.loadFile(news);
    EXPECT_EQ(file->usage(), fuJavascript);
    EXPECT_EQ(file->name(), QStringLiteral("clip"));
}

TEST_F(ElementCommands, MenuOptionsFollowTheBoxesAndTheirSource) {
    auto* menu = add<TplMenu>("Menu");
    ASSERT_NE(menu, nullptr);
    menu->setMenuOptions(0);
    model.setSelection({menu});
    // Automatic: the options cannot be edited.
    EXPECT_FALSE(model.enabled(TPanelProp::MenuOptions));
    TPanelValue v;
    v.number = mcbInline | mcbAfter;
    model.write(TPanelProp::MenuOptions, v);
    EXPECT_EQ(menu->menuOptions(), menuBit(moNoAuto) | menuBit(moInline));
    EXPECT_TRUE(model.enabled(TPanelProp::MenuOptions));
    EXPECT_TRUE(model.enabled(TPanelProp::MenuDelay));
    EXPECT_FALSE(model.enabled(TPanelProp::MenuSlidePixel));
    v.number = 250;
    model.write(TPanelProp::MenuDelay, v);
    EXPECT_EQ(menu->reactionTime(), 250);
    EXPECT_EQ(menu->menuOptions(), menuBit(moNoAuto) | menuBit(moInline)); // the whole set again

    // A menu that follows Menu1 takes its options over when asked to.
    auto* other = add<TplMenu>("Menu", QRect(100, 300, 80, 30));
    ASSERT_NE(other, nullptr);
    other->setMenuOptions(0);
    other->SetUse(menu);
    menu->setMenuOptions(menu->menuOptions() & ~menuBit(moNoAuto));
    model.setSelection({other});
    ASSERT_EQ(model.menusFollowingOthers(), std::vector<TplMenu*>{other});
    model.duplicateMenuEffects();
    EXPECT_EQ(other->menuOptions(), menuBit(moNoAuto) | menuBit(moInline));
    EXPECT_EQ(other->reactionTime(), 250);
    EXPECT_EQ(MenuAutoSource(*other), other);
}

} // namespace

// The page's language reaches the generated file; empty falls back to the enclosing page's.
TEST_F(ElementCommands, PageLanguageIsWrittenAndShown) {
    TplPage* main = session->document().mainPage();
    model.setSelection({main});
    TPanelValue v;
    v.text = QStringLiteral(" de ");
    model.write(TPanelProp::PageLanguage, v);
    EXPECT_EQ(main->language(), QStringLiteral("de"));
    EXPECT_EQ(model.value(TPanelProp::PageLanguage).text, QStringLiteral("de"));
    EXPECT_EQ(PanelCaption(TPanelProp::PageLanguage), QStringLiteral("Edit Language"));
    QTemporaryDir out;
    GenerationOptions options;
    options.outputFolder = out.path();
    const GenerationResult r = Generate(session->document(), options);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QFile page(r.mainPage);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("<html lang=\"de\">"));
}
