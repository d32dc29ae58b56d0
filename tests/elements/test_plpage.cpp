// Page settings and the names of generated files derived from them.
#include "documents/pagecontainer.h"
#include "elements/plfile.h"
#include "elements/pllink.h"
#include "elements/plpagecontrol.h"
#include "generator/warnings.h"

#include <gtest/gtest.h>

using namespace pl;

// Each row checks the script library, style sheet and image folder derived from one setting.
TEST(PageNames, DerivedFileNames) {
    struct Case {
        const char* setting;
        const char* script;
        const char* sheet;
        const char* images;
    };
    // Read from the rows: an empty setting gives the default script, no sheet and "./".
    // Backslashes become slashes ("lib\\menu" gives "lib/menu.js"). A drive path or a leading
    // slash falls back to the defaults, as if empty. A name ending in ".JS" is kept as the script,
    // and the sheet and folder are built on the whole name. "img/" gets ".js" and ".css" appended
    // after its slash.
    const Case cases[] = {
        {"", "pageloom.js", "", "./"},
        {"lib\\menu", "lib/menu.js", "lib/menu.css", "lib/menu/"},
        {"C:\\x.js", "pageloom.js", "", "./"},
        {"/abs/x", "pageloom.js", "", "./"},
        {"MyScript.JS", "MyScript.JS", "MyScript.JS.css", "MyScript.JS/"},
        {"style", "style.js", "style.css", "style/"},
        {"img/", "img/.js", "img/.css", "img/"},
    };
    // Streaming the setting labels any failure with the row that caused it.
    for (const Case& c : cases) {
        const QString s = QString::fromLatin1(c.setting);
        EXPECT_EQ(DerivedScriptLibraryName(s), QString::fromLatin1(c.script)) << c.setting;
        EXPECT_EQ(DerivedStyleSheetName(s), QString::fromLatin1(c.sheet)) << c.setting;
        EXPECT_EQ(DerivedImageFolder(s), QString::fromLatin1(c.images)) << c.setting;
    }
}

// A new container's main page uses the folder "PAGELOOM_index\\" until a directory is set.
TEST(PageNames, OutputDirectoryIsStoredInItsOwnForm) {
    TPageContainer doc;
    TplPage* page = doc.mainPage();
    EXPECT_EQ(page->outputFolder(), QStringLiteral("PAGELOOM_index\\"));
    // Slashes are stored as backslashes and a trailing backslash is added, which is also the form
    // written to the text.
    page->setOutputDirectory(QStringLiteral("out/site"));
    EXPECT_EQ(page->outputDirectory(), QStringLiteral("out\\site\\"));
    EXPECT_NE(doc.toText().find("OutputDirectory = 'out\\site\\'"), std::string::npos);
    // The derived folder is stored as the default again, and not written.
    page->setOutputDirectory(QStringLiteral("PAGELOOM_index/"));
    // Setting the folder that equals the default stores "def_outp" in place of a path, and toText
    // then omits the OutputDirectory property.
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

// Pages, page controls and files are told apart by their class alone.
TEST(PageNames, ElementsAreTakenAsTheirOwnClassOnly) {
    TPageContainer doc;
    TplPage* page = doc.mainPage();
    // One element of each class sits on the page. The container itself and nullptr are also
    // checked, so a null pointer has to come back as null.
    auto* control = new TplPageControl;
    control->setOwner(&doc);
    control->setParent(page);
    auto* file = new TplFile;
    file->setOwner(&doc);
    file->setParent(page);
    auto* panel = new TplPanel;
    panel->setOwner(&doc);
    panel->setParent(page);
    const TControlBase* all[] = {page, control, file, panel, &doc, nullptr};
    for (const TControlBase* c : all) {
        // dynamic_cast serves as the reference. None of these objects belongs to a subclass of
        // another's class, so the exact-class check must agree with it in every case.
        EXPECT_EQ(asExactly<TplPage>(c), dynamic_cast<const TplPage*>(c));
        EXPECT_EQ(asExactly<TplPageControl>(c), dynamic_cast<const TplPageControl*>(c));
        EXPECT_EQ(asExactly<TplFile>(c), dynamic_cast<const TplFile*>(c));
    }
    // The static_cast passes the page through a base pointer, so the match comes from the object's
    // class and not from the pointer's type.
    EXPECT_EQ(asExactly<TplPage>(static_cast<TControlBase*>(page)), page);
    EXPECT_EQ(asExactly<TplFile>(static_cast<TControlBase*>(file)), file);
}

TEST(PageControls, PagesLiveBesideTheirControlAndAreWrittenInsideIt) {
    // Tabs is only 24 by 24, while its pages are stored with their own sizes at 10,10. ActivePage
    // names Two, and SelectFirstTab is False.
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
    // The pages are written inside the control, but after loading they are parented to the page
    // that holds the control. The control keeps them in its own list, in the order read.
    EXPECT_EQ(one->parent(), doc.mainPage());
    EXPECT_EQ(tabs->pages(), (std::vector<TplPage*>{one, two}));
    EXPECT_EQ(tabs->activePage(), two);
    // Only the active page is visible.
    EXPECT_FALSE(one->visible());
    EXPECT_TRUE(two->visible());
    // With SelectFirstTab False, the page shown first is the active one. Once it is set to true,
    // it is the first page in the list.
    EXPECT_EQ(tabs->initiallySelected(), two);
    EXPECT_TRUE(one->IsPagedPage());
    EXPECT_FALSE(one->ownDocumentPage());
    // Written back as read: the pages inside the control's block.
    const std::string mark = "  MarkContentBegin = True\r\n";
    const std::string written = doc.toText(), original = text.toStdString();
    // The pages must be written back byte for byte, CRLFs included, inside Tabs' block.
    EXPECT_EQ(written.substr(written.find(mark)), original.substr(original.find(mark)));
    tabs->setSelectFirstTab(true);
    EXPECT_EQ(tabs->initiallySelected(), one);
}

namespace {
// index > Outer > Inner > Tabs with pages A (300 high, active) and B (500 high).
QByteArray nestedTabsDocument(const char* innerAnchors, bool fixedHeight, const char* pageExtra = "") {
    // pageExtra is appended to the properties of both A and B.
    const QByteArray page = QByteArray("        AutoSizeXY = asNone\r\n        UseIFrame = False\r\n") + pageExtra;
    return "object PageContainer1: TPageContainer1\r\n"
           "  MarkContentBegin = True\r\n"
           "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 800\r\n    Height = 900\r\n"
           "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
           "    object Outer: TplPanel\r\n      Left = 0\r\n      Top = 0\r\n      Width = 700\r\n      Height = 400\r\n"
           "      AutoSizeXY = asNone\r\n"
           "      object Inner: TplPanel\r\n        Left = 0\r\n        Top = 0\r\n        Width = 600\r\n"
           "        Height = 350\r\n        AutoSizeXY = asNone\r\n" +
           QByteArray(innerAnchors) +
           "        object Tabs: TplPageControl\r\n          Left = 20\r\n          Top = 30\r\n"
           "          Width = 24\r\n          Height = 24\r\n          ActivePage = A\r\n          SelectFirstTab = True\r\n"
           "          FixedHeight = " + QByteArray(fixedHeight ? "True" : "False") + "\r\n"
           "          object A: TplPage\r\n            Left = 10\r\n            Top = 10\r\n            Width = 200\r\n"
           "            Height = 300\r\n" + page + "          end\r\n"
           "          object B: TplPage\r\n            Left = 10\r\n            Top = 10\r\n            Width = 200\r\n"
           "            Height = 500\r\n" + page + "          end\r\n"
           "        end\r\n      end\r\n    end\r\n  end\r\nend\r\n";
}
} // namespace

// Worked for "plain": B is 500 high against A's 300, so each ancestor grows by 200. Inner goes
// from 350 to 550 and Outer from 400 to 600. With FixedHeight, B is shown at A's 300, so nothing
// grows. An Inner anchored top and bottom keeps 350, and Outer is not reached.
TEST(PageControls, SwitchingToATallerPageGrowsTheAncestors) {
    struct Case {
        const char* what;
        const char* innerAnchors;
        bool fixedHeight;
        int inner, outer; // heights after showing B
    };
    const Case cases[] = {
        {"plain", "", false, 550, 600},
        {"fixed height", "", true, 350, 400},
        // An element stretched between top and bottom keeps its size and stops the walk.
        {"inner anchored top and bottom", "        Anchors = [akLeft, akTop, akBottom]\r\n", false, 350, 400},
    };
    for (const Case& c : cases) {
        TPageContainer doc;
        TWarnings errors;
        doc.loadFromBytes(nestedTabsDocument(c.innerAnchors, c.fixedHeight), errors);
        ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
        auto* tabs = dynamic_cast<TplPageControl*>(doc.findComponent(QStringLiteral("Tabs")));
        auto* b = dynamic_cast<TplPage*>(doc.findComponent(QStringLiteral("B")));
        auto* inner = dynamic_cast<TplCustomPanel*>(doc.findComponent(QStringLiteral("Inner")));
        auto* outer = dynamic_cast<TplCustomPanel*>(doc.findComponent(QStringLiteral("Outer")));
        ASSERT_TRUE(tabs && b && inner && outer);
        tabs->setActivePage(b);
        EXPECT_EQ(inner->height(), c.inner) << c.what;
        EXPECT_EQ(outer->height(), c.outer) << c.what;
        // The walk stops below the root page, which keeps its 900.
        EXPECT_EQ(doc.mainPage()->height(), 900) << c.what; // the root page keeps its size
        EXPECT_EQ(b->height(), c.fixedHeight ? 300 : 500) << c.what;
        // Back to A: everything shrinks again.
        tabs->setActivePage(dynamic_cast<TplPage*>(doc.findComponent(QStringLiteral("A"))));
        // Showing A again undoes the growth in every case.
        EXPECT_EQ(inner->height(), 350) << c.what;
        EXPECT_EQ(outer->height(), 400) << c.what;
    }
}

TEST(PageControls, ResizingTheActivePageMovesTheOthersAndGrowsTheAncestors) {
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(nestedTabsDocument("", false), errors);
    auto* a = dynamic_cast<TplPage*>(doc.findComponent(QStringLiteral("A")));
    auto* b = dynamic_cast<TplPage*>(doc.findComponent(QStringLiteral("B")));
    auto* inner = dynamic_cast<TplCustomPanel*>(doc.findComponent(QStringLiteral("Inner")));
    ASSERT_TRUE(a && b && inner);
    // A, the active page, moves to 40,50 and becomes 250 wide and 320 high, 20 more than before.
    a->setBounds(40, 50, 250, 320);
    // B follows A's place and width but keeps its own height of 500.
    EXPECT_EQ(b->boundsRect(), QRect(40, 50, 250, 500)); // its own height stays
    // Inner grows by A's extra 20: 350 + 20.
    EXPECT_EQ(inner->height(), 370);
}

TEST(PageControls, OlderPagesArePlacedRelativeToTheirControl) {
    // Older documents stored page positions relative to the control and a Caption.
    TPageContainer doc;
    TWarnings errors;
    // Caption and DownAnchor are added to both pages to mimic the older form.
    doc.loadFromBytes(nestedTabsDocument("", false, "        Caption = 'Old'\r\n        DownAnchor = True\r\n"), errors);
    EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    auto* a = dynamic_cast<TplPage*>(doc.findComponent(QStringLiteral("A")));
    ASSERT_TRUE(a);
    // Older pages are offset by the control's place: Tabs at 20,30 plus the page's 10,10 gives
    // 30,40.
    EXPECT_EQ(a->left(), 30);
    EXPECT_EQ(a->top(), 40);
    // Caption is read but never written back.
    EXPECT_EQ(doc.toText().find("Caption = 'Old'"), std::string::npos);
}

TEST(PageControls, UploadCacheKeepsValuesPerDestination) {
    TPageContainer doc;
    TplPage* page = doc.mainPage();
    // UploadCache is called without an instance and is cleared at both ends, so its entries do not
    // carry into or out of other tests.
    UploadCache::clear();
    page->setFtpURL(QStringLiteral("ftp://user:pw@FTP.Example.com/site"));
    // The key drops the user and password, lowercases the host and keeps the path.
    EXPECT_EQ(DestinationKey(*page), QStringLiteral("ftp.example.com/site"));
    // "*" with 0 reports false for a destination with nothing stored.
    EXPECT_FALSE(UploadCache::lookup(*page, QStringLiteral("*"), 0));
    UploadCache::store(*page, QStringLiteral("index.html"), 42);
    EXPECT_TRUE(UploadCache::lookup(*page, QStringLiteral("index.html"), 42));
    // A hit needs the same value as the stored one: 42 matches, 43 does not.
    EXPECT_FALSE(UploadCache::lookup(*page, QStringLiteral("index.html"), 43));
    // Storing a file also makes "*" with 0 report true for that destination.
    EXPECT_TRUE(UploadCache::lookup(*page, QStringLiteral("*"), 0));
    // Another destination knows nothing of it.
    page->setFtpURL(QStringLiteral("ftp://other.example.com/site"));
    // Entries are kept per destination key, so another host finds none.
    EXPECT_FALSE(UploadCache::lookup(*page, QStringLiteral("index.html"), 42));
    page->setFtpURL(QStringLiteral("ftp://ftp.example.com/site"));
    UploadCache::store(*page, QStringLiteral("*"), 0);
    // Storing "*" with 0 leaves "*" reporting false for this destination.
    EXPECT_FALSE(UploadCache::lookup(*page, QStringLiteral("*"), 0));
    UploadCache::clear();
}

TEST(PageControls, AddingAndRemovingPages) {
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(nestedTabsDocument("", false), errors);
    auto* tabs = dynamic_cast<TplPageControl*>(doc.findComponent(QStringLiteral("Tabs")));
    auto* a = dynamic_cast<TplPage*>(doc.findComponent(QStringLiteral("A")));
    ASSERT_TRUE(tabs && a);
    // A link to the new page: deleting the page asks first, and the link keeps its name.
    TplPage* added = tabs->AddPage();
    EXPECT_EQ(added->name(), QStringLiteral("Page1"));
    EXPECT_EQ(tabs->activePage(), added);
    EXPECT_EQ(added->boundsRect(), a->boundsRect());
    EXPECT_EQ(added->parent(), tabs->parent());
    auto* link = new TplLink;
    link->setOwner(&doc);
    link->setName(QStringLiteral("ToNew"));
    link->setParent(doc.mainPage());
    link->setLinkPage(added);
    // A link to the shown page is drawn in its down state.
    EXPECT_EQ(link->state(), hsDown); // its page is the one shown
    QString message;
    // With nothing else being deleted, the reference from ToNew blocks the delete and is named in
    // the message.
    EXPECT_FALSE(added->CheckReferences({}, message));
    EXPECT_EQ(message, QStringLiteral("Page1 is referenced by ToNew"));
    // When the link is in the same deletion set, the check passes.
    EXPECT_TRUE(added->CheckReferences({added, link}, message));

    // Showing another page takes the link's down look away.
    tabs->setActivePage(a);
    EXPECT_EQ(link->state(), hsNormal);

    // In the designer the next page (wrapping round) is shown.
    tabs->setActivePage(added);
    // Page1 is last after A and B, so the designer wraps round to A. The link loses its page but
    // keeps the name as pending, and no link activates the control any more.
    tabs->RemovePage(added, true);
    EXPECT_EQ(tabs->pageCount(), 2);
    EXPECT_EQ(tabs->activePage(), a);
    EXPECT_EQ(link->linkPage(), nullptr);
    EXPECT_EQ(link->pendingLinkPage(), QStringLiteral("Page1"));
    EXPECT_TRUE(tabs->activatingLinks().empty());
    // Elsewhere no page is shown after the active one goes.
    tabs->RemovePage(a, false);
    EXPECT_EQ(tabs->activePage(), nullptr);
    EXPECT_EQ(tabs->pageCount(), 1);
}
