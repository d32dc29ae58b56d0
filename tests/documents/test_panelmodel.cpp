// The property panel's rules without widgets: which tabs a selection shows,
// what a control shows for the lead (and whether it is inherited), and what
// an edit writes into one or several selected elements.
#include "documents/panelmodel.h"

#include "../guiapp.h"
#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/designgeometry.h"
#include "documents/session.h"
#include "elements/pllabel.h"
#include "elements/plpage.h"
#include "elements/plpagecontrol.h"
#include "model/messages.h"
#include "model/plpanel.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

// Lets gtest print a mismatching QString as its quoted text in failure messages rather than as raw
// object bytes.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The document every test opens. Outer sets bold weight, colour 255, centred text and underline.
// Inner, its child, sets its own top margin, font size, corner radius, top padding and top border,
// so its other font values come from Outer. Base sets left padding and a pointer cursor, and User
// takes them through Use = Base. Lbl and Go supply the label and link kinds.
const char* const Document = R"(object PageContainer1: TPageContainer1
  Left = 0
  Top = 0
  Width = 800
  Height = 600
  Font.Name = 'Arial'
  Font.Height = -16
  MarkContentBegin = True
  object index: TplPage
    Left = 0
    Top = 0
    Width = 800
    Height = 600
    Align = alClient
    object Outer: TplPanel
      Left = 10
      Top = 10
      Width = 400
      Height = 300
      Style.FontWeight = cfwBold
      Style.Color = 255
      Style.TextAlign = ctaCenter
      Style.TextDecoration = [ctdUnderline]
      object Inner: TplPanel
        Left = 20
        Top = 20
        Width = 200
        Height = 100
        Style.MarginTop = '4'
        Style.FontSize = '14'
        Style.BorderRadius.All = '6'
        Style.PaddingTop = 3
        Style.BorderTop.Width = 2
        Style.BorderTop.Style = cbsDashed
      end
      object Lbl: TplLabel
        Left = 20
        Top = 150
        Width = 100
        Height = 24
        Text = 'hello'
      end
    end
    object Base: TplPanel
      Left = 420
      Top = 10
      Width = 100
      Height = 100
      Style.PaddingLeft = 7
      Style.Cursor = ccuPointer
    end
    object User: TplPanel
      Left = 420
      Top = 200
      Width = 100
      Height = 100
      Use = Base
    end
    object Go: TplLink
      Left = 20
      Top = 400
      Width = 100
      Height = 24
      Text = 'go'
    end
  end
end
)";

// Each test gets a fresh temporary folder. It writes the document there and opens it in its own
// session, so edits never carry from one test into the next.
class PanelModel : public ::testing::Test {
protected:
    // One GUI application serves the whole suite: it is made before the first test and deleted
    // after the last.
    static void SetUpTestSuite() { app = test::MakeGuiApplication(); }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }
    void SetUp() override {
        // Both calls set state that lives outside the fixture. Doing it before each test keeps a
        // setting made by an earlier test from changing what the panel shows here.
        SetTestMode(false);
        SetCurrentEditState(hsNormal);
        const QString path = dir.filePath(QStringLiteral("panel.dfm"));
        QFile f(path);
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // against a half-written file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Document);
        f.close();
        // The session is created before the model is bound to it, and the model keeps only the raw
        // pointer.
        session = std::make_unique<TDocumentSession>();
        ASSERT_TRUE(session->open(path));
        model.setSession(session.get());
    }
    // Finds an element by name in the open document. A missing name is reported as a non-fatal
    // failure naming it, and nullptr is returned.
    TplCustomPanel* el(const char* name) {
        auto* e = asElementOf(session->document().findComponent(QString::fromLatin1(name)));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    void select(std::initializer_list<TplCustomPanel*> list) { model.setSelection(list); }
    // The element's own style object. It holds only what was written to this element, not what it
    // inherits, which is why the write tests check it.
    TStyle* st(const char* name) { return el(name)->style(); }
    // Creates a page control in the main page (with its first page).
    TplPageControl* addPageControl() {
        // The page control is built the way the tool palette builds it. The tool is looked up by
        // name, the element is created in the document, and it is then placed on the main page at
        // 500,300 with a size of 200 by 150.
        const TInsertTool* tool = FindTool(QStringLiteral("PageControl"));
        auto* pc = dynamic_cast<TplPageControl*>(CreateFromTool(*tool, session->document()));
        PlaceFromTool(*tool, *pc, *session->document().mainPage(), QRect(500, 300, 200, 150));
        return pc;
    }
    // Shared by all tests of the suite; only the suite hooks set and clear it.
    static inline QGuiApplication* app = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<TDocumentSession> session;
    // Declared after session, so it is destroyed first and never outlives the session it points
    // to.
    TPanelModel model;
};

// Turns a brace list into the vector type that shownTabs() is compared with, for expectations that
// do not start with the style tabs.
std::vector<TPanelTab> tabs(std::initializer_list<TPanelTab> t) { return t; }

// Each case sets a selection and compares the full ordered list of tabs the panel would show for
// it.
TEST_F(PanelModel, TabsShownPerKindOfSelection) {
    using T = TPanelTab;
    // Added through the tool, so it already has its first page, which one case selects on its own.
    TplPageControl* pc = addPageControl();
    ASSERT_NE(pc, nullptr);
    ASSERT_FALSE(pc->pages().empty());
    // The five style tabs. `with` puts them first and appends the kind-specific tabs. EXPECT_EQ on
    // vectors compares order as well as contents, so the expected order is the style tabs, then
    // Object, Pos and the rest.
    const auto style = {T::Font, T::Edge, T::Image, T::Effect, T::Misc};
    auto with = [&](std::initializer_list<T> more) {
        std::vector<T> v(style);
        v.insert(v.end(), more);
        return v;
    };
    struct Case {
        const char* what;
        std::vector<TplCustomPanel*> selection;
        std::vector<T> shown;
    };
    // A mixed selection shows only what every member shows. Label and link lose Link. A page
    // control, which has no style tabs, together with a label leaves only Object and Pos. An empty
    // selection shows no tabs at all.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"panel", {el("Outer")}, with({T::Object, T::Pos})},
        {"label", {el("Lbl")}, with({T::Object, T::Pos, T::Text})},
        {"link", {el("Go")}, with({T::Object, T::Pos, T::Text, T::Link})},
        {"label and link", {el("Lbl"), el("Go")}, with({T::Object, T::Pos, T::Text})},
        {"main page", {el("index")}, with({T::Object, T::Pos, T::Page})},
        {"page control", {pc}, tabs({T::Object, T::Pos, T::Pages})},
        {"page of a page control", {pc->pages().front()}, with({T::Object, T::Pos, T::Pages, T::Page})},
        // A page control with a label hides the style tabs and "Text".
        {"page control and label", {pc, el("Lbl")}, tabs({T::Object, T::Pos})},
    };
    for (const Case& c : cases) {
        // The vector overload of setSelection, so a case can hold any number of elements.
        model.setSelection(c.selection);
        EXPECT_EQ(model.shownTabs(), c.shown) << c.what;
    }
}

// Each case selects one element, picks an edge and reads one property. Text-valued properties are
// checked by text and the rest by number, and every case checks whether the value is reported as
// coming from elsewhere.
TEST_F(PanelModel, ShowsResolvedValuesWithTheirInheritedFlag) {
    struct Case {
        const char* element;
        TPanelProp prop;
        int edge;
        QString text;
        int number;
        bool inherited;
    };
    // Edge 1 is where Inner's top margin, padding and border show up, and edge 3 is where User
    // finds Base's left padding of 7. Edge 2, which Inner never sets, reads 0 and counts as
    // inherited. The border style's list index is the enum value minus one, and an unset cursor
    // reads -1.
    const Case cases[] = {
        {"Inner", TPanelProp::FontSize, 0, "14", 0, false},
        {"Inner", TPanelProp::FontStyles, 0, "", fsbBold | fsbUnderline, true}, // from the parent
        {"Outer", TPanelProp::FontStyles, 0, "", fsbBold | fsbUnderline, false},
        {"Inner", TPanelProp::Margin, 1, "", 4, false},
        {"Inner", TPanelProp::Margin, 2, "", 0, true},
        {"Inner", TPanelProp::Padding, 1, "", 3, false},
        {"Inner", TPanelProp::BorderWidth, 1, "", 2, false},
        {"Inner", TPanelProp::BorderStyle, 1, "", int(cbsDashed) - 1, false},
        {"Inner", TPanelProp::TextAlign, 0, "", int(ctaCenter), true},
        {"Outer", TPanelProp::TextAlign, 0, "", int(ctaCenter), false},
        {"User", TPanelProp::Padding, 3, "", 7, true}, // from its Use element
        {"User", TPanelProp::Cursor, 0, "", int(ccuPointer), true},
        {"Base", TPanelProp::Cursor, 0, "", int(ccuPointer), false},
        {"Inner", TPanelProp::Cursor, 0, "", -1, true}, // unset: an empty list
        {"Inner", TPanelProp::ImagePosition, 0, "0% 0%", 0, true},
        {"Inner", TPanelProp::Left, 0, "", 20, false},
        {"User", TPanelProp::Use, 0, "Base", 0, false},
        {"Lbl", TPanelProp::LabelText, 0, "hello", 0, false},
    };
    for (const Case& c : cases) {
        select({el(c.element)});
        // Set in every case, including properties without edges, so no case reads with an edge
        // left over from the one before.
        model.setEdge(c.edge);
        const TPanelValue v = model.value(c.prop);
        // Names the element and the property caption, such as "Inner Change Font Size", in each
        // failure.
        const std::string where = std::string(c.element) + " " + PanelCaption(c.prop).toStdString();
        EXPECT_EQ(v.text, c.text) << where;
        // For text-valued properties the number is not part of the expectation and is left
        // unchecked.
        if (c.text.isEmpty()) {
            EXPECT_EQ(v.number, c.number) << where;
        }
        EXPECT_EQ(v.inherited, c.inherited) << where;
    }
    select({el("Inner")});
    // Colour is read from its own field, not from number or text. Inner gets 255 from Outer's
    // Style.Color and so reports it as inherited.
    const TPanelValue color = model.value(TPanelProp::FontColor);
    EXPECT_EQ(color.color, 255u);
    EXPECT_TRUE(color.inherited);
}

TEST_F(PanelModel, EveryObjectTakesTheFontColour) {
    // Inner leads and Lbl follows. The colour lands in each selected element's own style.
    select({el("Inner"), el("Lbl")});
    TPanelValue v;
    v.color = 0x00FF00;
    model.write(TPanelProp::FontColor, v);
    EXPECT_EQ(st("Inner")->color(), 0x00FF00u);
    EXPECT_EQ(st("Lbl")->color(), 0x00FF00u);
}

TEST_F(PanelModel, EdgeEditsCopyTheLeadsEdgeAndRadius) {
    // Inner leads. Writing a margin at edge 1 gives Base the value and also the lead's whole top
    // edge: padding 3 and a dashed border of width 2. It also gets the lead's corner radius of 6.
    // The margin is stored as text, so 9 becomes "9".
    select({el("Inner"), el("Base")});
    model.setEdge(1);
    TPanelValue v;
    v.number = 9;
    model.write(TPanelProp::Margin, v);
    TStyle* second = st("Base");
    EXPECT_EQ(second->margin(1), QStringLiteral("9"));
    EXPECT_EQ(second->padding(1), 3);
    EXPECT_EQ(second->border(1)->width(), 2);
    EXPECT_EQ(second->border(1)->borderStyle(), cbsDashed);
    EXPECT_EQ(second->borderRadius()->corner(0), QStringLiteral("6"));
    // Other edges are the second element's own.
    EXPECT_EQ(second->padding(3), 7);
    // Reverting to the inherited value removes it.
    model.write(TPanelProp::Margin, v, true);
    // With the third argument true, the 9 still in v is not stored. The margin of edge 1 is
    // removed from the lead and from Base alike.
    EXPECT_TRUE(st("Inner")->margin(1).isEmpty());
    EXPECT_TRUE(second->margin(1).isEmpty());
}

TEST_F(PanelModel, MiscValuesAreStoredAsTheListsSay) {
    // Outer and Base both receive each write. A vertical alignment typed as 10px is stored without
    // its unit, as "10".
    select({el("Outer"), el("Base")});
    TPanelValue v;
    v.text = QStringLiteral("10px");
    model.write(TPanelProp::VerticalAlign, v);
    EXPECT_EQ(st("Outer")->verticalAlign(), QStringLiteral("10"));
    EXPECT_EQ(st("Base")->verticalAlign(), QStringLiteral("10"));

    v.text = QStringLiteral("3");
    // Z-index text is parsed to a number. Empty text stores CSSUnset, which takes the property
    // away.
    model.write(TPanelProp::ZIndex, v);
    EXPECT_EQ(st("Base")->zIndex(), 3);
    v.text.clear();
    model.write(TPanelProp::ZIndex, v);
    EXPECT_EQ(st("Base")->zIndex(), CSSUnset);

    // "*CLEAR VALUE*" is position 0: the property goes and the list shows nothing.
    ASSERT_EQ(PanelListItems(TPanelProp::TextAlign).front(), ClearValueItem);
    // Index 0 is the clear item. The text align goes back to ctaInherit, and the control then
    // shows -1, meaning no list entry.
    v.number = 0;
    model.write(TPanelProp::TextAlign, v);
    EXPECT_EQ(st("Outer")->textAlign(), ctaInherit);
    EXPECT_EQ(model.value(TPanelProp::TextAlign).number, -1);
    // The stored value is found by the item's position in the list, here the index of justify, not
    // by an enum value.
    v.number = PanelListItems(TPanelProp::TextAlign).indexOf(QStringLiteral("justify"));
    model.write(TPanelProp::TextAlign, v);
    EXPECT_EQ(st("Base")->textAlign(), ctaJustify);

    // Text that is not a number makes the write throw PlError instead of storing anything.
    v.text = QStringLiteral("abc");
    EXPECT_THROW(model.write(TPanelProp::ZIndex, v), PlError);
}

TEST_F(PanelModel, BackgroundPositionIsWrittenFromItsParts) {
    const struct {
        QString text;
        int x, xUnit, y, yUnit;
    } cases[] = {{"10px 50%", 10, 0, 50, 1}, {"0% 0%", 0, 1, 0, 1}, {"-5px 7px", -5, 0, 7, 0}};
    for (const auto& c : cases) {
        const TBackgroundPositionParts p = SplitBackgroundPosition(c.text);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.xUnit, c.xUnit);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.yUnit, c.yUnit);
        EXPECT_EQ(JoinBackgroundPosition(p), c.text);
    }
    select({el("Inner"), el("Lbl")});
    TPanelValue v;
    // The braces follow the field order of TBackgroundPositionParts. The expected text shows they
    // give x 10, y 50, px and %.
    v.text = JoinBackgroundPosition({10, 50, 0, 1});
    model.write(TPanelProp::ImagePosition, v);
    EXPECT_EQ(st("Inner")->backgroundPosition(), QStringLiteral("10px 50%"));
    EXPECT_EQ(st("Lbl")->backgroundPosition(), QStringLiteral("10px 50%")); // lead and copy
}

TEST_F(PanelModel, AnglesWrapIntoOneTurn) {
    select({el("Inner")});
    const struct {
        int typed, stored;
    } cases[] = {{370, 10}, {-30, 330}, {359, 359}, {720, 0}};
    for (const auto& c : cases) {
        TPanelValue v;
        v.number = c.typed;
        model.write(TPanelProp::Rotation, v);
        EXPECT_EQ(st("Inner")->effects()->rotation(), c.stored) << c.typed;
    }
}

TEST_F(PanelModel, AnInheritedDecorationCannotBeUnchecked) {
    select({el("Inner")});
    // Inner's underline comes from Outer's text decoration. The shown number therefore has that
    // bit set, although Inner stores none.
    const int shown = model.value(TPanelProp::FontStyles).number;
    ASSERT_EQ(shown & fsbUnderline, fsbUnderline); // from the parent
    TPanelValue v;
    // Unchecks only the inherited underline. The write must throw and leave the shown flags as
    // they were.
    v.number = shown & ~fsbUnderline;
    try {
        model.write(TPanelProp::FontStyles, v);
        FAIL() << "no error";
    } catch (const PlError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("This flag is inherited from the parent object and cannot be deleted"));
    }
    EXPECT_EQ(model.value(TPanelProp::FontStyles).number & fsbUnderline, fsbUnderline);
    // An inherited weight, by contrast, is overridden by the element's own.
    v.number = (shown & ~fsbBold) | fsbItalic;
    model.write(TPanelProp::FontStyles, v);
    EXPECT_FALSE(el("Inner")->bold());
    EXPECT_TRUE(el("Inner")->italic());
}

TEST_F(PanelModel, UseTakesOnlyElementsOfTheList) {
    select({el("Inner")});
    // Candidates are names, and the selected element is never offered to itself.
    EXPECT_TRUE(model.useCandidates().contains(QStringLiteral("Base")));
    EXPECT_FALSE(model.useCandidates().contains(QStringLiteral("Inner"))); // not itself
    TPanelValue v;
    v.text = QStringLiteral("Nowhere");
    try {
        model.write(TPanelProp::Use, v);
        FAIL() << "no error";
    } catch (const PlError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Invalid value"));
    }
    EXPECT_EQ(el("Inner")->use(), nullptr);
    // The unknown name threw and left Use empty. A lowercase "base" is taken as Base, so names
    // match regardless of case.
    v.text = QStringLiteral("base");
    model.write(TPanelProp::Use, v);
    EXPECT_EQ(el("Inner")->use(), el("Base"));
    // A Use chain back to the selection is not offered.
    select({el("Base")});
    // User already uses Base, so offering User to Base would close a loop.
    EXPECT_FALSE(model.useCandidates().contains(QStringLiteral("User")));
}

TEST_F(PanelModel, PositionCountsFromTheParentsInnerOriginAndFollowsAlignment) {
    // Left reads back as written, 33, because both the write and the value count from the parent's
    // inner origin.
    select({el("Inner")});
    TPanelValue v;
    v.number = 33;
    model.write(TPanelProp::Left, v);
    EXPECT_EQ(model.value(TPanelProp::Left).number, 33);
    // Aligning to the top sets the left, right and top anchors. The aligned edges then decide the
    // position and width, so Left and Width are disabled and only Height stays editable.
    v.number = int(alTop);
    model.write(TPanelProp::Alignment, v);
    EXPECT_EQ(el("Inner")->align(), alTop);
    EXPECT_EQ(el("Inner")->anchors(), anchorBit(akLeft) | anchorBit(akRight) | anchorBit(akTop));
    EXPECT_FALSE(model.enabled(TPanelProp::Left));
    EXPECT_FALSE(model.enabled(TPanelProp::Width));
    EXPECT_TRUE(model.enabled(TPanelProp::Height));
}

TEST_F(PanelModel, ResetsClearTheirTabsAndEmphasisFollows) {
    // Outer has a font weight, and Inner has a font size and edge values. So Font and Edge are
    // emphasised, while Effect, which neither sets, is not.
    select({el("Outer"), el("Inner")});
    EXPECT_TRUE(model.tabEmphasised(TPanelTab::Font));
    EXPECT_TRUE(model.tabEmphasised(TPanelTab::Edge));
    EXPECT_FALSE(model.tabEmphasised(TPanelTab::Effect));
    // Resetting the Font tab clears font properties in both elements. Outer's text align stays, so
    // it belongs to another tab.
    model.reset(TPanelTab::Font);
    EXPECT_FALSE(model.tabEmphasised(TPanelTab::Font));
    EXPECT_EQ(st("Outer")->fontWeight(), cfwInherit);
    EXPECT_TRUE(st("Inner")->fontSize().isEmpty());
    EXPECT_EQ(st("Outer")->textAlign(), ctaCenter); // not a font property
}

TEST_F(PanelModel, CaptionsAndRecordingThroughTheSession) {
    // Every row's id must equal its position in the table, checked for all Count properties.
    for (int p = 0; p < int(TPanelProp::Count); ++p)
        EXPECT_EQ(int(PanelPropInfo(TPanelProp(p)).id), p) << "table row " << p;
    EXPECT_EQ(PanelCaption(TPanelProp::Margin), QStringLiteral("Change Margin"));
    EXPECT_EQ(PanelCaption(TPanelProp::FontSize), QStringLiteral("Change Font Size"));
    EXPECT_EQ(PanelResetCaption(TPanelTab::Misc), QStringLiteral("Reset Misc"));

    select({el("Inner")});
    model.setEdge(1);
    // Three writes follow, each with a Begin record under the same caption, and then a single
    // Commit. The undo list must grow by exactly one step, named Change Margin.
    const auto before = session->history().undoList().size();
    for (int m : {5, 6, 7}) {
        TPanelValue v;
        v.number = m;
        model.write(TPanelProp::Margin, v);
        model.record(PanelCaption(TPanelProp::Margin), TRecordMode::Begin);
    }
    model.record(PanelCaption(TPanelProp::Margin), TRecordMode::Commit);
    EXPECT_EQ(session->history().undoList().size(), before + 1);
    EXPECT_EQ(session->history().undoCaption(), QStringLiteral("Change Margin"));
}

} // namespace
