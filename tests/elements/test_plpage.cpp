// Page settings and the names of generated files derived from them.
#include "documents/pagecontainer.h"
#include "elements/plpagecontrol.h"
#include "generator/warnings.h"

#include <gtest/gtest.h>

using namespace pl;

TEST(PageNames, DerivedFileNames) {
    struct Case {
        const char* setting;
        const char* script;
        const char* sheet;
        const char* images;
    };
    const Case cases[] = {
        {"", "pageloom.js", "", "./"},
        {"lib\\menu", "lib/menu.js", "lib/menu.css", "lib/menu/"},
        {"C:\\x.js", "pageloom.js", "", "./"},
        {"/abs/x", "pageloom.js", "", "./"},
        {"MyScript.JS", "MyScript.JS", "MyScript.JS.css", "MyScript.JS/"},
        {"style", "style.js", "style.css", "style/"},
        {"img/", "img/.js", "img/.css", "img/"},
    };
    for (const Case& c : cases) {
        const QString s = QString::fromLatin1(c.setting);
        EXPECT_EQ(DerivedScriptLibraryName(s), QString::fromLatin1(c.script)) << c.setting;
        EXPECT_EQ(DerivedStyleSheetName(s), QString::fromLatin1(c.sheet)) << c.setting;
        EXPECT_EQ(DerivedImageFolder(s), QString::fromLatin1(c.images)) << c.setting;
    }
}

TEST(PageNames, OutputDirectoryIsStoredInItsOwnForm) {
    TPageContainer doc;
    TplPage* page = doc.mainPage();
    EXPECT_EQ(page->outputFolder(), QStringLiteral("PAGELOOM_index\\"));
    page->setOutputDirectory(QStringLiteral("out/site"));
    EXPECT_EQ(page->outputDirectory(), QStringLiteral("out\\site\\"));
    EXPECT_NE(doc.toText().find("OutputDirectory = 'out\\site\\'"), std::string::npos);
    // The derived folder is stored as the default again, and not written.
    page->setOutputDirectory(QStringLiteral("PAGELOOM_index/"));
    EXPECT_EQ(page->outputDirectory(), QStringLiteral("def_outp"));
    EXPECT_EQ(doc.toText().find("OutputDirectory"), std::string::npos);

    // A nested page takes its enclosing page's folder.
    auto* nested = new TplPage;
    nested->setOwner(&doc);
    nested->setName(QStringLiteral("Inner"));
    nested->setParent(page);
    page->setOutputDirectory(QStringLiteral("site"));
    EXPECT_EQ(nested->outputFolder(), QStringLiteral("site\\"));
}

TEST(PageControls, PagesLiveBesideTheirControlAndAreWrittenInsideIt) {
    const QByteArray text =
        "object PageContainer1: TPageContainer1\r\n"
        "  MarkContentBegin = True\r\n"
        "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
        "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
        "    object Tabs: TplPageControl\r\n      Left = 4\r\n      Top = 4\r\n      Width = 24\r\n      Height = 24\r\n"
        "      ActivePage = Two\r\n      SelectFirstTab = False\r\n      FixedHeight = False\r\n"
        "      object One: TplPage\r\n        Left = 10\r\n        Top = 10\r\n        Width = 100\r\n        Height = 100\r\n"
        "        AutoSizeXY = asNone\r\n        UseIFrame = False\r\n      end\r\n"
        "      object Two: TplPage\r\n        Left = 10\r\n        Top = 10\r\n        Width = 100\r\n        Height = 150\r\n"
        "        AutoSizeXY = asNone\r\n        UseIFrame = False\r\n      end\r\n"
        "    end\r\n  end\r\nend\r\n";
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(text, errors);
    EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    auto* tabs = dynamic_cast<TplPageControl*>(doc.findComponent(QStringLiteral("Tabs")));
    auto* one = dynamic_cast<TplPage*>(doc.findComponent(QStringLiteral("One")));
    auto* two = dynamic_cast<TplPage*>(doc.findComponent(QStringLiteral("Two")));
    ASSERT_TRUE(tabs && one && two);
    EXPECT_EQ(one->parent(), doc.mainPage());
    EXPECT_EQ(tabs->pages(), (std::vector<TplPage*>{one, two}));
    EXPECT_EQ(tabs->activePage(), two);
    EXPECT_FALSE(one->visible());
    EXPECT_TRUE(two->visible());
    EXPECT_EQ(tabs->initiallySelected(), two);
    EXPECT_TRUE(one->IsPagedPage());
    EXPECT_FALSE(one->ownDocumentPage());
    // Written back as read: the pages inside the control's block.
    const std::string mark = "  MarkContentBegin = True\r\n";
    const std::string written = doc.toText(), original = text.toStdString();
    EXPECT_EQ(written.substr(written.find(mark)), original.substr(original.find(mark)));
    tabs->setSelectFirstTab(true);
    EXPECT_EQ(tabs->initiallySelected(), one);
}
