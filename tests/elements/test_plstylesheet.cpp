// Style sheets: collapsing and expanding, adding style elements, and which
// elements may use the styles they hold.
#include "documents/pagecontainer.h"
#include "elements/pllink.h"
#include "elements/plpagecontrol.h"
#include "elements/plstylesheet.h"
#include "generator/warnings.h"
#include "model/messages.h"

#include "qtprint.h"

#include <gtest/gtest.h>

using namespace pl;

namespace {

// index: Sheet (with Fancy), Tabs with pages A (sheet ASheet with Local) and B (Plain).
const char* document =
    "object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
    "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 640\r\n    Height = 480\r\n"
    "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
    "    object Sheet: TplStyleSheet\r\n      Left = 400\r\n      Top = 0\r\n      Width = 200\r\n      Height = 150\r\n"
    "      AutoSizeXY = asNone\r\n      Expanded = True\r\n"
    "      object Fancy: TplLink\r\n        Left = 1\r\n        Top = 27\r\n        Width = 198\r\n        Height = 20\r\n"
    "        AutoSizeXY = asNone\r\n        Align = alTop\r\n        Text = 'Fancy'\r\n      end\r\n"
    "    end\r\n"
    "    object Tabs: TplPageControl\r\n      Left = 0\r\n      Top = 0\r\n      Width = 24\r\n      Height = 24\r\n"
    "      ActivePage = A\r\n      FixedHeight = False\r\n"
    "      object A: TplPage\r\n        Left = 0\r\n        Top = 0\r\n        Width = 300\r\n        Height = 300\r\n"
    "        AutoSizeXY = asNone\r\n        UseIFrame = False\r\n"
    "        object ASheet: TplStyleSheet\r\n          Left = 0\r\n          Top = 0\r\n          Width = 100\r\n"
    "          Height = 100\r\n          AutoSizeXY = asNone\r\n          Expanded = True\r\n"
    "          object Local: TplLabel\r\n            Left = 1\r\n            Top = 27\r\n            Width = 98\r\n"
    "            Height = 20\r\n            AutoSizeXY = asNone\r\n            Align = alTop\r\n          end\r\n"
    "        end\r\n"
    "        object OnA: TplPanel\r\n          Left = 150\r\n          Top = 10\r\n          Width = 50\r\n"
    "          Height = 50\r\n          AutoSizeXY = asNone\r\n        end\r\n"
    "      end\r\n"
    "      object B: TplPage\r\n        Left = 0\r\n        Top = 0\r\n        Width = 300\r\n        Height = 300\r\n"
    "        AutoSizeXY = asNone\r\n        UseIFrame = False\r\n"
    "        object OnB: TplPanel\r\n          Left = 150\r\n          Top = 10\r\n          Width = 50\r\n"
    "          Height = 50\r\n          AutoSizeXY = asNone\r\n        end\r\n"
    "      end\r\n"
    "    end\r\n"
    "  end\r\nend\r\n";

// Looks up a component of the loaded document by name and casts it to T, so a missing name or a
// component of another class gives nullptr; each test checks the result with ASSERT_TRUE before
// using it.
template <class T> T* get(TPageContainer& doc, const char* name) {
    return dynamic_cast<T*>(doc.findComponent(QString::fromLatin1(name)));
}

} // namespace

// Collapsing Sheet shrinks it to 28x28, and the saved text keeps its 200x150 as ExpandedWidth and
// ExpandedHeight. Reading that text back gives a collapsed sheet that grows to 200x150 when
// expanded again.
TEST(StyleSheets, CollapsedSizeIsRestoredAfterSavingAndReading) {
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(document, errors);
    // Every later lookup needs a load without warnings, so any warning stops the test and prints
    // the warnings' text.
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    auto* sheet = get<TplStyleSheet>(doc, "Sheet");
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->visible()); // not page content
    sheet->setExpanded(false);
    // The collapsed size is 28x28 whatever Width and Height the fixture gave, here 200 and 150.
    EXPECT_EQ(sheet->boundsRect().size(), QSize(28, 28));
    const std::string text = doc.toText();
    EXPECT_NE(text.find("ExpandedWidth = 200"), std::string::npos);
    EXPECT_NE(text.find("ExpandedHeight = 150"), std::string::npos);

    TPageContainer again;
    // The same warnings object is reused, so the check below also confirms that the first load
    // left no lines.
    again.loadFromBytes(QByteArray::fromStdString(text), errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    auto* reread = get<TplStyleSheet>(again, "Sheet");
    ASSERT_TRUE(reread);
    // The collapsed state itself survives the round trip, and so does the 28x28 size while
    // collapsed.
    EXPECT_FALSE(reread->expanded());
    EXPECT_EQ(reread->boundsRect().size(), QSize(28, 28));
    reread->setExpanded(true);
    EXPECT_EQ(reread->boundsRect().size(), QSize(200, 150));
    // Once expanded, the sheet's own Width and Height hold 200x150 again, so the saved text no
    // longer carries ExpandedWidth.
    EXPECT_EQ(again.toText().find("ExpandedWidth"), std::string::npos);
}

// New style elements are named per class from 1 (Link1, Label1), keep the class asked for, are
// aligned to the top and are parented to the sheet; a sheet marked as coming from a frame refuses
// new elements.
TEST(StyleSheets, AddedStylesStackFromTheTop) {
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(document, errors);
    auto* sheet = get<TplStyleSheet>(doc, "Sheet");
    ASSERT_TRUE(sheet);
    TplCustomPanel* link = sheet->AddStyleElement("TplLink");
    TplCustomPanel* label = sheet->AddStyleElement("TplLabel");
    EXPECT_EQ(link->name(), QStringLiteral("Link1"));
    EXPECT_EQ(label->name(), QStringLiteral("Label1"));
    EXPECT_EQ(link->className(), "TplLink");
    EXPECT_EQ(link->align(), alTop);
    EXPECT_EQ(label->parent(), sheet);
    sheet->setFromFrame(true);
    // With the frame flag set, AddStyleElement throws PlError.
    EXPECT_THROW(sheet->AddStyleElement("TplLabel"), PlError);
}

// Whether an element may take its style from a sheet element depends on where the sheet sits: the
// root page or a tab page.
TEST(StyleSheets, WhoMayUseAStyle) {
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(document, errors);
    auto* fancy = get<TplCustomPanel>(doc, "Fancy");
    auto* local = get<TplCustomPanel>(doc, "Local");
    auto* onA = get<TplCustomPanel>(doc, "OnA");
    auto* onB = get<TplCustomPanel>(doc, "OnB");
    ASSERT_TRUE(fancy && local && onA && onB);
    // Fancy lies directly in Sheet, so Sheet is its enclosing sheet; OnA is a plain panel on page
    // A, outside any sheet, so it has none.
    EXPECT_EQ(EnclosingStyleSheet(fancy), get<TplStyleSheet>(doc, "Sheet"));
    EXPECT_EQ(EnclosingStyleSheet(onA), nullptr);
    // A sheet on the root page serves every page; one on a tab page only that page.
    EXPECT_TRUE(CanServeAsStyle(fancy, onA));
    EXPECT_TRUE(CanServeAsStyle(fancy, onB));
    // Local lies in ASheet on tab page A, so it serves OnA on that page but not OnB on page B.
    EXPECT_TRUE(CanServeAsStyle(local, onA));
    EXPECT_FALSE(CanServeAsStyle(local, onB));
    // Only elements inside a sheet serve, and never themselves.
    EXPECT_FALSE(CanServeAsStyle(onA, onB));
    EXPECT_FALSE(CanServeAsStyle(fancy, fancy));
}
