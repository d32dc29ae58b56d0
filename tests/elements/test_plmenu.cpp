// Menus: attaching sub menus to links, where they are placed, how they are
// written, and the options they take from their Use chain.
#include "documents/pagecontainer.h"
#include "elements/plmenu.h"
#include "elements/pllink.h"
#include "generator/warnings.h"
#include "model/messages.h"

#include <QFile>

#include "qtprint.h"

#include <gtest/gtest.h>

using namespace pl;

namespace {

// Reads the menus fixture into a new container. EXPECT is used instead of ASSERT because gtest's
// ASSERT macros only work in functions returning void. A failed open or any load warning is
// reported with the warning text, and the container is still returned.
std::unique_ptr<TPageContainer> loadMenus() {
    auto doc = std::make_unique<TPageContainer>();
    TWarnings errors;
    QFile f(QStringLiteral(PAGELOOM_FIXTURES "/generator/menus.dfm"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    doc->loadFromBytes(f.readAll(), errors);
    EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    return doc;
}

// dynamic_cast gives nullptr when no component has that name or when it is of another class, so
// every caller checks the results with ASSERT_TRUE before using them.
template <class T> T* get(TPageContainer& doc, const char* name) {
    return dynamic_cast<T*>(doc.findComponent(QString::fromLatin1(name)));
}

} // namespace

TEST(Menus, SubMenusAreReadInsideTheirItemsAndPlacedBelowThem) {
    auto doc = loadMenus();
    auto* bar = get<TplMenu>(*doc, "Bar");
    auto* file = get<TplLink>(*doc, "File");
    auto* sub = get<TplMenu>(*doc, "FileMenu");
    ASSERT_TRUE(bar && file && sub);
    EXPECT_EQ(file->subMenu(), sub);
    EXPECT_EQ(sub->parentMenuItem(), file);
    EXPECT_TRUE(bar->visible());  // a menu bar shows
    EXPECT_FALSE(sub->visible()); // a sub menu only while open
    EXPECT_TRUE(bar->isHorizontal());
    EXPECT_FALSE(sub->isHorizontal());
    // A pop-up floats in the page, below its horizontal item, moved by its offset (MenuTop 2).
    EXPECT_EQ(sub->parent(), doc->mainPage());
    EXPECT_EQ(sub->LogicalParent(), file);
    // The link's left is relative to the bar, so the bar's left is added to it. The menu opens
    // below the horizontal bar's item: the bar's top, plus the item's height, plus the stored
    // MenuTop offset of 2.
    EXPECT_EQ(sub->boundsRect().topLeft(), QPoint(bar->left() + file->left(), bar->top() + file->height() + 2));
    // Written inside the item, not among the page's children.
    const std::string text = doc->toText();
    // The sub menu is stored under its item, so in the text it appears after File's own header and
    // before the next item, Help.
    const std::size_t item = text.find("object File: TplLink"), menu = text.find("object FileMenu: TplMenu"),
                      help = text.find("object Help: TplLink");
    EXPECT_TRUE(item < menu && menu < help) << text;
    EXPECT_NE(text.find("MenuTop = 2"), std::string::npos);
}

TEST(Menus, AttachingRefusesNestingAndMovesMenusBetweenItems) {
    auto doc = loadMenus();
    auto* sub = get<TplMenu>(*doc, "FileMenu");
    auto* open = get<TplLink>(*doc, "Open");
    auto* help = get<TplLink>(*doc, "Help");
    auto* file = get<TplLink>(*doc, "File");
    ASSERT_TRUE(sub && open && help && file);
    // FAIL records a failure only if no exception is thrown. Open is a child of FileMenu, so
    // letting it open FileMenu would make the menu open itself.
    try {
        sub->setParentMenuItem(open);
        FAIL() << "nesting accepted";
    } catch (const PlError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Menu FileMenu cannot be opened by the link Open because the link is a child of the menu."));
    }
    // A refused attach leaves the earlier item in place.
    EXPECT_EQ(sub->parentMenuItem(), file);
    // Re-attaching detaches the menu from File, so each link has at most one menu and each menu at
    // most one item here. It also places the menu again under the new item.
    sub->setParentMenuItem(help);
    EXPECT_EQ(file->subMenu(), nullptr);
    EXPECT_EQ(help->subMenu(), sub);
    EXPECT_EQ(sub->left(), get<TplMenu>(*doc, "Bar")->left() + help->left());
    // An item takes its sub menu with it when it goes.
    delete help;
    EXPECT_EQ(doc->findComponent(QStringLiteral("FileMenu")), nullptr);
}

TEST(Menus, OptionsComeFromTheUseChainAndItemsStackByOrientation) {
    auto doc = loadMenus();
    auto* bar = get<TplMenu>(*doc, "Bar");
    auto* sub = get<TplMenu>(*doc, "FileMenu");
    ASSERT_TRUE(bar && sub);
    bar->setMenuOptions(menuBit(moClickToOpen));
    // With no options of its own, the sub menu reports the options of the menu it uses.
    sub->SetUse(bar);
    EXPECT_EQ(sub->EffectiveMenuOptions(), menuBit(moClickToOpen));
    sub->setMenuOptions(menuBit(moNoAuto) | menuBit(moResumeOpen));
    // Its own non-empty set replaces the inherited one instead of merging with it: moClickToOpen
    // is gone.
    EXPECT_EQ(sub->EffectiveMenuOptions(), menuBit(moNoAuto) | menuBit(moResumeOpen));

    // A new item is aligned by the menu's orientation. The vertical sub menu stacks items with
    // alTop, and the horizontal bar lines them up with alLeft.
    TplLink* added = sub->AddItem();
    EXPECT_EQ(added->align(), alTop);
    EXPECT_EQ(added->parent(), sub);
    TplLink* right = bar->AddItem();
    EXPECT_EQ(right->align(), alLeft);
    // The bar's new item lands at or past Help's right edge.
    EXPECT_GE(right->left(), get<TplLink>(*doc, "Help")->left() + get<TplLink>(*doc, "Help")->width());
}

// A pop-up menu is placed once its bar has aligned the items: an item whose
// stored place the alignment changes still opens its menu beside it.
TEST(Menus, PopUpsArePlacedAfterTheirBarAlignedItsItems) {
    // Both links are stored at Left 0 with Align alLeft. The alignment puts Second after First's
    // 80 pixels, while SecondMenu is stored at Left 0.
    const char* text =
        "object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
        "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 640\r\n    Height = 480\r\n"
        "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
        "    object Bar: TplMenu\r\n      Left = 10\r\n      Top = 10\r\n      Width = 300\r\n      Height = 24\r\n"
        "      AutoSizeXY = asNone\r\n      MenuOptions = []\r\n"
        "      object First: TplLink\r\n        Left = 0\r\n        Top = 0\r\n        Width = 80\r\n        Height = 24\r\n"
        "        AutoSizeXY = asNone\r\n        Align = alLeft\r\n        Text = 'First'\r\n      end\r\n"
        "      object Second: TplLink\r\n        Left = 0\r\n        Top = 0\r\n        Width = 90\r\n        Height = 24\r\n"
        "        AutoSizeXY = asNone\r\n        Align = alLeft\r\n        Text = 'Second'\r\n"
        "        object SecondMenu: TplMenu\r\n          Left = 0\r\n          Top = 0\r\n          Width = 120\r\n"
        "          Height = 48\r\n          AutoSizeXY = asNone\r\n          MenuOptions = []\r\n        end\r\n"
        "      end\r\n"
        "    end\r\n  end\r\nend\r\n";
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(QByteArray(text), errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    auto* second = get<TplLink>(doc, "Second");
    auto* menu = get<TplMenu>(doc, "SecondMenu");
    ASSERT_TRUE(second && menu);
    ASSERT_EQ(second->left(), 80); // moved by the alignment
    // The menu was placed after alignment. Its place matches the position worked out from the
    // aligned item, not from Second's stored Left 0.
    EXPECT_EQ(menu->boundsRect().topLeft(), menu->StandardPosition());
    // Bar left 10 plus Second's aligned left 80.
    EXPECT_EQ(menu->left(), 10 + 80);
}
