/*
 * Exercises the style model of a panel: how a TStyle compares, assigns, merges, clears and answers
 * per-property lookups, how its setters make the owning panel repaint, and how its values are
 * written to and read back from document text. A shared table from everyProperty sets each
 * published property to a non-default value, so whole-style tests can loop over every property at
 * once. StyleOfPanel builds a panel attached to a page container and counts the panel's repaints
 * around a callback. Document tests load a small text document holding one panel "A", collecting
 * problems in TWarnings, then inspect the loaded values or the lines that toText writes back. The
 * last test checks that ClassProps::find agrees with a plain walk up the base-class chain.
 */
#include "documents/pagecontainer.h"
#include "generator/warnings.h"
#include "model/messages.h"
#include "model/plpanel.h"
#include "model/style.h"

#include "modeltest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace pl;

namespace {

using test::DiagnosticCapture;

// Builds the exact message the tests expect when a value is refused, e.g. invalid("10PX") gives
// "\"10PX\" is not a valid value". Both document warnings and PlError texts are matched against
// it.
QString invalid(const QString& value) {
    return QStringLiteral("\"%1\" is not a valid value").arg(value);
}

// A document whose page holds one panel "A" with the given property lines.
QByteArray documentWithPanel(const QStringList& lines) {
    // The nesting is container, then a page named index, then panel A. Each property line gets six
    // spaces so it sits inside the panel block.
    QStringList text{QStringLiteral("object PageContainer1: TPageContainer1"),
                     QStringLiteral("  object index: TplPage"), QStringLiteral("    object A: TplPanel")};
    for (const QString& l : lines)
        text << QStringLiteral("      ") + l;
    // The trailing empty QString makes join end the text with a line break after the last "end".
    text << QStringLiteral("    end") << QStringLiteral("  end") << QStringLiteral("end") << QString();
    // Lines are joined with CRLF and encoded as UTF-8 because loadFromBytes takes raw bytes.
    return text.join(QStringLiteral("\r\n")).toUtf8();
}

using test::elementLines;
using test::hasLineStarting;

// Loads the one-panel document into doc and returns panel A. The result is null when no component
// named A was made or it is not a TplPanel, which is why callers check it with ASSERT_NE.
TplPanel* loadedPanel(TPageContainer& doc, const QStringList& lines, TWarnings& warnings) {
    doc.loadFromBytes(documentWithPanel(lines), warnings);
    return dynamic_cast<TplPanel*>(doc.findComponent(QStringLiteral("A")));
}

// One published property set to a non-default value, and what resolution
// asks for to find it.
struct OneProperty {
    // Used only as the SCOPED_TRACE label.
    const char* name;
    // Writes the non-default value into whichever style it is handed. Rows with several calls,
    // such as Effects, need all of them before the value counts as set.
    std::function<void(TStyle&)> set;
    // Property asked of GetVal, together with edge. Edge 0 is the all-edges record and 1 to 4 a
    // single edge or corner, the same indices the setters use.
    TPropChoose prop;
    int edge;
    // True where GetVal answers false even though the style holds a value; the first test still
    // expects the source to be filled in for these rows.
    bool accumulating = false;
    // False for a row whose value alone leaves IsStyleEmpty true.
    bool nonEmpty = true;
};

// Function-local static, so the table is built once and shared by every test. Because each lambda
// writes into the style it is given, the same rows serve plain styles and a panel's own style.
const std::vector<OneProperty>& everyProperty() {
    static const std::vector<OneProperty> rows = {
        {"Border.Width", [](TStyle& s) { s.border(0)->setWidth(2); }, pcBorderWidth, 0},
        {"BorderTop.Color", [](TStyle& s) { s.border(1)->setColor(0x0000FF); }, pcBorderColor, 1},
        {"BorderBottom.Style", [](TStyle& s) { s.border(2)->setBorderStyle(cbsDotted); }, pcBorderStyle, 2},
        {"BorderLeft.Width", [](TStyle& s) { s.border(3)->setWidth(5); }, pcBorderWidth, 3},
        {"BorderRight.Color", [](TStyle& s) { s.border(4)->setColor(CSSColorTransparent); }, pcBorderColor,
         4},
        {"BackgroundAttachment", [](TStyle& s) { s.setBackgroundAttachment(cbaFixed); },
         pcBackgroundAttachment, 0},
        {"BackgroundImage", [](TStyle& s) { s.backgroundImage()->setPath(QStringLiteral("img/a.png")); },
         pcBackgroundImage, 0},
        {"BackgroundPosition", [](TStyle& s) { s.setBackgroundPosition(QStringLiteral("right top")); },
         pcBackgroundPosition, 0},
        {"BackgroundRepeat", [](TStyle& s) { s.setBackgroundRepeat(cbrRepeatX); }, pcBackgroundRepeat, 0},
        {"Padding", [](TStyle& s) { s.setPadding(0, 4); }, pcPadding, 0},
        {"PaddingRight", [](TStyle& s) { s.setPadding(4, 0); }, pcPadding, 4},
        {"FontSize", [](TStyle& s) { s.setFontSize(QStringLiteral("1.5em")); }, pcFontSize, 0},
        {"Margin", [](TStyle& s) { s.setMargin(0, QStringLiteral("-5")); }, pcMargin, 0},
        {"MarginTop", [](TStyle& s) { s.setMargin(1, QStringLiteral("2em")); }, pcMargin, 1},
        {"Other", [](TStyle& s) { s.setOther(QStringLiteral("float: left")); }, pcOther, 0},
        {"ContentBefore", [](TStyle& s) { s.setContentBefore(QStringLiteral("<<")); }, pcContentBefore, 0},
        {"ContentAfter", [](TStyle& s) { s.setContentAfter(QStringLiteral(">>")); }, pcContentAfter, 0},
        {"BackgroundColor", [](TStyle& s) { s.setBackgroundColor(0x80FF00FF); }, pcBackgroundColor, 0},
        {"TextAlign", [](TStyle& s) { s.setTextAlign(ctaCenter); }, pcTextAlign, 0},
        {"WhiteSpace", [](TStyle& s) { s.setWhiteSpace(cwsPre); }, pcWhiteSpace, 0},
        {"Direction", [](TStyle& s) { s.setDirection(cdiRtl); }, pcDirection, 0},
        {"TextTransform", [](TStyle& s) { s.setTextTransform(cttUppercase); }, pcTextTransform, 0},
        {"Cursor", [](TStyle& s) { s.setCursor(ccuPointer); }, pcCursor, 0},
        {"FontFamily", [](TStyle& s) { s.setFontFamily(QStringLiteral("Arial, sans-serif")); }, pcFontFamily,
         0},
        {"Color", [](TStyle& s) { s.setColor(0x808080); }, pcColor, 0},
        {"FontStyle", [](TStyle& s) { s.setFontStyle(cfsItalic); }, pcFontStyle, 0},
        {"FontWeight", [](TStyle& s) { s.setFontWeight(cfw700); }, pcFontWeight, 0},
        {"FontVariant", [](TStyle& s) { s.setFontVariant(cfvSmallCaps); }, pcFontVariant, 0},
        {"TextDecoration",
         [](TStyle& s) {
             // Two decorations at once; this row is marked accumulating, so GetVal answers false
             // for it.
             s.setTextDecoration({ctdUnderline, ctdBlink});
         },
         pcTextDecoration, 0, true},
        {"ZIndex", [](TStyle& s) { s.setZIndex(-3); }, pcZIndex, 0},
        {"MinWidth", [](TStyle& s) { s.setMinWidth(10); }, pcMinWidth, 0},
        {"MinHeight", [](TStyle& s) { s.setMinHeight(0); }, pcMinHeight, 0},
        {"TextIndent", [](TStyle& s) { s.setTextIndent(QStringLiteral("12")); }, pcTextIndent, 0},
        {"VerticalAlign", [](TStyle& s) { s.setVerticalAlign(QStringLiteral("middle")); }, pcVerticalAlign,
         0},
        {"LetterSpacing", [](TStyle& s) { s.setLetterSpacing(QStringLiteral("2")); }, pcLetterSpacing, 0},
        {"WordSpacing", [](TStyle& s) { s.setWordSpacing(QStringLiteral("normal")); }, pcWordSpacing, 0},
        {"LineHeight", [](TStyle& s) { s.setLineHeight(QStringLiteral("120%")); }, pcLineHeight, 0},
        {"Display", [](TStyle& s) { s.setDisplay(cdsBlock); }, pcDisplay, 0},
        {"Visibility", [](TStyle& s) { s.setVisibility(cviHidden); }, pcVisibility, 0},
        {"ListStyleType", [](TStyle& s) { s.setListStyleType(clsSquare); }, pcListStyleType, 0, true},
        {"Effects",
         [](TStyle& s) {
             // Rotation and the outer shadow are set only after enabling effects, because the
             // emptiness test shows that a rotation without Enabled leaves the style empty.
             s.effects()->setEnabled(true);
             s.effects()->setRotation(30);
             s.effects()->outerShadow()->setEnabled(true);
         },
         pcEffects, 0},
        {"Effects.AntiAliasing",
         [](TStyle& s) {
             // Anti-aliasing has its own lookup, pcAntiAliasing. Without Enabled it would leave
             // the style empty, as the emptiness cases show.
             s.effects()->setEnabled(true);
             s.effects()->setAntiAliasing(true);
         },
         pcAntiAliasing, 0},
        {"BorderRadius.All", [](TStyle& s) { s.borderRadius()->setCorner(0, QStringLiteral("5 8")); },
         pcBorderRadius, 0},
        // The empty-style test asks the radius with edge 0 only, so a lone
        // corner does not make a style non-empty.
        {"BorderRadius.TopRight", [](TStyle& s) { s.borderRadius()->setCorner(4, QStringLiteral("3")); },
         pcBorderRadius, 4, false, false},
    };
    return rows;
}

// Gives each test a fresh panel named A on the main page of its own document, so setter calls go
// through a style with an owner that counts repaints.
class StyleOfPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fixture keeps only a raw pointer; the panel is handed to doc through setOwner and
        // never deleted here.
        panel = new TplPanel;
        panel->setOwner(&doc);
        panel->setName(QStringLiteral("A"));
        panel->setParent(doc.mainPage());
        // The repaint tests depend on the panel being past loading and applying changes. If either
        // assertion failed, a repaint count of zero would prove nothing.
        ASSERT_FALSE(panel->isLoading());
        ASSERT_TRUE(panel->AppliesChanges());
    }
    // Repaints caused by `f`.
    int repaintsDuring(const std::function<void()>& f) {
        // Only the difference around f is returned, so repaints made during SetUp are not counted;
        // e.g. a counter of 5 before and 7 after gives 2.
        const int before = panel->repaintCount();
        f();
        return panel->repaintCount() - before;
    }
    // doc is a member of the fixture, so the panel it holds stays alive for the whole test body.
    TPageContainer doc;
    TplPanel* panel = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------
// Every published property, one at a time

TEST(StyleProperties, EachPropertyTakesPartInCompareAssignMergeClearAndLookup) {
    // Reference style for state 0. Each row is compared against it after its setter and again
    // after clear.
    const TStyle fresh(nullptr, 0);
    ASSERT_TRUE(fresh.IsStyleEmpty());
    for (const OneProperty& row : everyProperty()) {
        SCOPED_TRACE(row.name);
        // A new style per row, so no row sees another row's value.
        TStyle s(nullptr, 0);
        row.set(s);
        // Otherwise the equality checks below would prove nothing.
        EXPECT_FALSE(s == fresh);

        // Separate results, so the lookup on fresh cannot pass just because the lookup on s
        // already filled in a source.
        TCascaded found, none;
        if (row.accumulating) {
            // Accumulating properties are combined by resolution itself.
            EXPECT_FALSE(s.GetVal(row.prop, row.edge, found));
            // Even when GetVal answers false for an accumulating property, it still names s as the
            // source.
            EXPECT_EQ(found.source, &s);
        } else {
            EXPECT_TRUE(s.GetVal(row.prop, row.edge, found));
            EXPECT_EQ(found.source, &s);
        }
        // A fresh style answers false and leaves source null for every row, including the edge
        // rows.
        EXPECT_FALSE(fresh.GetVal(row.prop, row.edge, none));
        EXPECT_EQ(none.source, nullptr);
        // Most rows make the style non-empty; the lone top-right radius corner does not, as its
        // row explains.
        EXPECT_EQ(s.IsStyleEmpty(), !row.nonEmpty);

        // State index 1 differs from the source's 0, showing that assign copies content between
        // styles standing for different states.
        TStyle assigned(nullptr, 1);
        assigned.assign(s);
        EXPECT_TRUE(assigned == s);

        // merged uses a plain merge and filled uses fill-only-where-unset. Into an empty target
        // both must give a copy of the source.
        TStyle merged(nullptr, 0), filled(nullptr, 0);
        TStyle::Merge(merged, s, false);
        EXPECT_TRUE(merged == s);
        TStyle::Merge(filled, s, true);
        EXPECT_TRUE(filled == s);

        // Clearing must return to the fresh state, both by equality and by emptiness.
        s.clear();
        EXPECT_TRUE(s == fresh);
        EXPECT_TRUE(s.IsStyleEmpty());
    }
}

TEST(StyleProperties, AssignCopiesEverythingAtOnceIncludingVisibility) {
    TStyle source(nullptr, 0), target(nullptr, 2);
    for (const OneProperty& row : everyProperty())
        row.set(source);
    // The target holds its own values that differ from the source, so assign must overwrite them
    // and not just fill gaps.
    target.setColor(0x123456);
    target.setFontSize(QStringLiteral("30"));
    target.assign(source);
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.visibility(), cviHidden);
    EXPECT_EQ(target.fontSize(), QStringLiteral("1.5em"));
    EXPECT_EQ(target.color(), 0x808080u);
    EXPECT_EQ(target.border(1)->color(), 0x0000FFu);
    EXPECT_EQ(target.effects()->rotation(), 30);
    EXPECT_EQ(target.borderRadius()->corner(0), QStringLiteral("5 8"));
    EXPECT_EQ(target.backgroundImage()->path(), QStringLiteral("img/a.png"));
    // The state a style stands for is not part of its content.
    EXPECT_EQ(target.stateIndex(), 2);

    // Clear also resets the sub-records. Padding on edge 3 reads CSSUnset, the background colour
    // CSSColorUndefined, effects are default, the radius is empty and no image is set.
    target.clear();
    EXPECT_TRUE(target == TStyle(nullptr, 0));
    EXPECT_EQ(target.padding(3), CSSUnset);
    EXPECT_EQ(target.backgroundColor(), CSSColorUndefined);
    EXPECT_TRUE(target.effects()->isDefault());
    EXPECT_TRUE(target.borderRadius()->isEmpty());
    EXPECT_FALSE(target.backgroundImage()->isSet());
}

TEST_F(StyleOfPanel, EverySetterReachesTheElementIncludingEmptyChangeSets) {
    // Border colour belongs to change set 0, which the test name calls empty; the loop then shows
    // such a property still repaints the element.
    ASSERT_EQ(propInfo(pcBorderColor).changeSet, 0);
    for (const OneProperty& row : everyProperty()) {
        SCOPED_TRACE(row.name);
        // Only a lower bound is checked, because a setter may report more than once.
        EXPECT_GE(repaintsDuring([&] { row.set(*panel->style()); }), 1);
    }
}

TEST_F(StyleOfPanel, WholeStyleOperationsReportButMergeDoesNot) {
    // other holds only a colour.
    TStyle other(nullptr, 0);
    other.setColor(0x00FF00);
    EXPECT_GE(repaintsDuring([&] { panel->style()->assign(other); }), 1);
    EXPECT_GE(repaintsDuring([&] { panel->style()->clear(); }), 1);
    // Merge changes the panel's colour yet the counter does not move, so a caller that merges into
    // a panel's style must request any repaint itself.
    EXPECT_EQ(repaintsDuring([&] { TStyle::Merge(*panel->style(), other, false); }), 0);
    // clear emptied the style just before, so this colour was written by the merge.
    EXPECT_EQ(panel->style()->color(), 0x00FF00u);
}

TEST_F(StyleOfPanel, ColoursDecorationAndRadiusReportOnlyRealChanges) {
    struct Case {
        const char* name;
        std::function<void(TStyle&)> set;
    } cases[] = {
        {"BackgroundColor", [](TStyle& s) { s.setBackgroundColor(0xFFFFFF); }},
        {"Color", [](TStyle& s) { s.setColor(0x000080); }},
        {"TextDecoration", [](TStyle& s) { s.setTextDecoration({ctdOverline}); }},
        {"BorderRadius", [](TStyle& s) { s.borderRadius()->setCorner(2, QStringLiteral("6")); }},
    };
    // Each case is applied twice. The first call changes the value and must repaint; the second
    // stores the same value and must not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(repaintsDuring([&] { c.set(*panel->style()); }), 1);
        EXPECT_EQ(repaintsDuring([&] { c.set(*panel->style()); }), 0);
    }
}

// Traced from the expectations: from {underline}, asking {underline, none} leaves {none}; from
// {none}, asking {overline, none} leaves {overline}. In both traces the member that was not
// already held is the one kept.
TEST_F(StyleOfPanel, DecorationNoneIsExclusive) {
    TStyle& s = *panel->style();
    s.setTextDecoration({ctdUnderline});
    EXPECT_GE(repaintsDuring([&] { s.setTextDecoration({ctdUnderline, ctdNone}); }), 1);
    EXPECT_EQ(s.textDecoration(), TCSSTextDecorations({ctdNone}));
    // Asking for the same result again changes nothing.
    EXPECT_EQ(repaintsDuring([&] { s.setTextDecoration({ctdNone}); }), 0);
    // Without a repaint check here: only the resulting set matters.
    s.setTextDecoration({ctdOverline, ctdNone});
    EXPECT_EQ(s.textDecoration(), TCSSTextDecorations({ctdOverline}));
}

// ---------------------------------------------------------------------------
// Border records

TEST(StyleBorder, WidthOnANoneBorderMakesItSolid) {
    // Only cbsNone with a positive width becomes cbsSolid. Width 0, CSSUnset, or any other
    // starting style leaves the style as it was.
    struct Case {
        TCSSBorderStyle before;
        TCSSCardinal width;
        TCSSBorderStyle after;
    } cases[] = {
        {cbsNone, 3, cbsSolid}, {cbsInherit, 3, cbsInherit},  {cbsDashed, 3, cbsDashed},
        {cbsNone, 0, cbsNone},  {cbsNone, CSSUnset, cbsNone}, {cbsHidden, 1, cbsHidden},
    };
    for (const Case& c : cases) {
        // Edge 0, the all-edges record, and edges 1 to 4 must all behave the same.
        for (int edge = 0; edge <= 4; ++edge) {
            SCOPED_TRACE(::testing::Message()
                         << "style " << int(c.before) << " width " << c.width << " edge " << edge);
            TStyle s(nullptr, 0);
            s.border(edge)->setBorderStyle(c.before);
            s.border(edge)->setWidth(c.width);
            EXPECT_EQ(s.border(edge)->borderStyle(), c.after);
            // The width is stored unchanged in every case, even when the style is not switched.
            EXPECT_EQ(s.border(edge)->width(), c.width);
        }
    }
}

// A border is empty only while its style, colour and width are all unset. clear runs between the
// checks so each setter is tested alone.
TEST(StyleBorder, EmptyEdgeNeedsAllThreeValuesUnset) {
    TCSSBorder b(nullptr);
    EXPECT_TRUE(b.isEmpty());
    b.setBorderStyle(cbsSolid);
    EXPECT_FALSE(b.isEmpty());
    b.clear();
    b.setColor(0);
    EXPECT_FALSE(b.isEmpty()); // black is a colour, not "not set"
    b.clear();
    b.setWidth(0);
    EXPECT_FALSE(b.isEmpty());
}

// ---------------------------------------------------------------------------
// Merge

namespace {
// Resolves the colour of edges 1 to 4 through GetVal, so an edge without its own colour takes the
// all-edges record. An edge with no answer gives CSSColorUndefined. The order is top, bottom,
// left, right.
std::vector<TCSSColor> effectiveBorderColors(const TStyle& s) {
    std::vector<TCSSColor> out;
    for (int edge = 1; edge <= 4; ++edge) {
        TCascaded c;
        out.push_back(s.GetVal(pcBorderColor, edge, c) ? c.color : CSSColorUndefined);
    }
    return out;
}
} // namespace

// Fill mode keeps the target's own top colour and copies the source's all-edges record and its
// other three edges. The records are copied as stored, not as resolved values.
TEST(StyleMerge, FillOnlyWhereUnsetKeepsAnEdgeOnlyBorderColour) {
    TStyle target(nullptr, 0), source(nullptr, 0);
    target.border(1)->setColor(0x0000FF); // red, top only
    source.border(0)->setColor(0xFF0000);
    source.border(1)->setColor(0x00FF00);
    source.border(2)->setColor(0x111111);
    source.border(3)->setColor(0x222222);
    source.border(4)->setColor(0x333333);
    TStyle::Merge(target, source, true);
    EXPECT_EQ(target.border(0)->color(), 0xFF0000u);
    EXPECT_EQ(target.border(1)->color(), 0x0000FFu);
    EXPECT_EQ(target.border(2)->color(), 0x111111u);
    EXPECT_EQ(target.border(3)->color(), 0x222222u);
    EXPECT_EQ(target.border(4)->color(), 0x333333u);
}

TEST(StyleMerge, EdgeValuesFollowTheOwnerOfEachEdge) {
    // Resolved per edge: filling keeps every edge the target had (directly or
    // through its all-edges record) and takes the others from the source; a
    // plain merge takes every edge the source has.
    const TCSSColor T = 0x000001, S = 0x000002, S2 = 0x000003, U = CSSColorUndefined;
    // Trace of "target all and top, source all and right": fill keeps the target's top S2 and its
    // all-edges T, giving {S2, T, T, T}; plain takes the source's all-edges S, which then wins
    // even over the target's own top, and its right S2, giving {S, S, S, S2}.
    struct Case {
        const char* name;
        std::vector<std::pair<int, TCSSColor>> target, source;
        std::vector<TCSSColor> fill, plain; // top, bottom, left, right
    } cases[] = {
        {"target top, source all", {{1, T}}, {{0, S}}, {T, S, S, S}, {S, S, S, S}},
        {"target all, source left", {{0, T}}, {{3, S}}, {T, T, T, T}, {T, T, S, T}},
        {"target right, source bottom", {{4, T}}, {{2, S}}, {U, S, U, T}, {U, S, U, T}},
        {"target all and top, source all and right",
         {{0, T}, {1, S2}},
         {{0, S}, {4, S2}},
         {S2, T, T, T},
         {S, S, S, S2}},
        {"empty target", {}, {{0, S}, {2, S2}}, {S, S2, S, S}, {S, S2, S, S}},
        {"empty source", {{3, T}}, {}, {U, U, T, U}, {U, U, T, U}},
    };
    for (const Case& c : cases) {
        // Both modes start from an identical, freshly built pair.
        for (bool onlyWhereUnset : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (onlyWhereUnset ? " (fill)" : " (plain)"));
            TStyle target(nullptr, 0), source(nullptr, 0);
            for (auto [edge, colour] : c.target)
                target.border(edge)->setColor(colour);
            for (auto [edge, colour] : c.source)
                source.border(edge)->setColor(colour);
            TStyle::Merge(target, source, onlyWhereUnset);
            // The comparison is made on resolved colours, so it checks what each edge finally
            // shows, not which record holds it.
            EXPECT_EQ(effectiveBorderColors(target), onlyWhereUnset ? c.fill : c.plain);
        }
    }
}

TEST(StyleMerge, SimplePropertiesFillOrOverride) {
    // The source sets colour, font size, left padding, visibility, an enabled effects record with
    // a shift, and an image.
    TStyle source(nullptr, 0);
    source.setColor(0x00FF00);
    source.setFontSize(QStringLiteral("14"));
    source.setPadding(3, 7);
    source.setVisibility(cviVisible);
    source.effects()->setEnabled(true);
    source.effects()->setShiftX(4);
    source.backgroundImage()->setPath(QStringLiteral("b.png"));

    // Each target has its own colour, cursor, all-edges padding 1 and a rotation without enabling
    // effects.
    auto makeTarget = [](TStyle& t) {
        t.setColor(0x0000FF);
        t.setCursor(ccuHelp);
        t.setPadding(0, 1);
        t.effects()->setRotation(90); // not enabled: counts as unset
    };

    TStyle filled(nullptr, 0);
    makeTarget(filled);
    // Filling keeps the target's colour and cursor and takes the font size, visibility and image.
    // Effects that are not enabled count as unset, so the source's whole record replaces them and
    // rotation 90 becomes 0.
    TStyle::Merge(filled, source, true);
    EXPECT_EQ(filled.color(), 0x0000FFu);
    EXPECT_EQ(filled.cursor(), ccuHelp);
    EXPECT_EQ(filled.fontSize(), QStringLiteral("14"));
    EXPECT_EQ(filled.visibility(), cviVisible);
    EXPECT_EQ(filled.padding(3), CSSUnset); // the all-edges padding already covers the left edge
    EXPECT_EQ(filled.padding(0), 1);
    EXPECT_TRUE(filled.effects()->enabled());
    EXPECT_EQ(filled.effects()->shiftX(), 4);
    EXPECT_EQ(filled.effects()->rotation(), 0); // copied as a whole
    EXPECT_EQ(filled.backgroundImage()->path(), QStringLiteral("b.png"));

    TStyle merged(nullptr, 0);
    makeTarget(merged);
    // A plain merge takes every value the source has: colour and left padding 7 are added, while
    // the target's all-edges padding 1 stays beside them.
    TStyle::Merge(merged, source, false);
    EXPECT_EQ(merged.color(), 0x00FF00u);
    EXPECT_EQ(merged.cursor(), ccuHelp); // unset in the source: kept
    EXPECT_EQ(merged.fontSize(), QStringLiteral("14"));
    EXPECT_EQ(merged.padding(3), 7);
    EXPECT_EQ(merged.padding(0), 1);
    EXPECT_EQ(merged.effects()->shiftX(), 4);
}

// ---------------------------------------------------------------------------
// GetVal and IsStyleEmpty

TEST(StyleGetVal, EdgeValueElseAllEdges) {
    // Sets all-edges and single-edge values for padding, margin, border and radius, so each lookup
    // below shows which record answers.
    TStyle s(nullptr, 0);
    s.setPadding(0, 4);
    s.setPadding(3, 7);
    s.setMargin(1, QStringLiteral("2em"));
    s.border(0)->setWidth(1);
    s.border(4)->setWidth(9);
    s.border(0)->setBorderStyle(cbsSolid);
    s.border(2)->setBorderStyle(cbsDotted);
    s.border(0)->setColor(0x0000FF);
    s.borderRadius()->setCorner(0, QStringLiteral("4"));
    s.borderRadius()->setCorner(1, QStringLiteral("1 2"));

    struct Case {
        TPropChoose prop;
        int edge;
        bool set;
        std::function<QString(const TCascaded&)> value;
        QString expected;
    };
    auto length = [](const TCascaded& c) { return QString::number(c.length); };
    auto margin = [](const TCascaded& c) { return c.margin; };
    auto style = [](const TCascaded& c) { return QString::number(int(c.borderStyle)); };
    auto colour = [](const TCascaded& c) { return QString::number(c.color); };
    auto radius = [](const TCascaded& c) { return c.borderRadius; };
    // A single edge falls back to the all-edges record. Padding edge 1 has no value of its own and
    // answers 4 from edge 0, while edge 3 answers its own 7. Margin is set only on edge 1, so
    // edges 2 and 0 answer false. Radius corner 1 answers "1 2" and corner 3 falls back to "4".
    const Case cases[] = {
        {pcPadding, 3, true, length, QStringLiteral("7")},
        {pcPadding, 1, true, length, QStringLiteral("4")},
        {pcPadding, 0, true, length, QStringLiteral("4")},
        {pcMargin, 1, true, margin, QStringLiteral("2em")},
        {pcMargin, 2, false, margin, {}},
        {pcMargin, 0, false, margin, {}},
        {pcBorderWidth, 4, true, length, QStringLiteral("9")},
        {pcBorderWidth, 2, true, length, QStringLiteral("1")},
        {pcBorderStyle, 2, true, style, QString::number(int(cbsDotted))},
        {pcBorderStyle, 1, true, style, QString::number(int(cbsSolid))},
        {pcBorderColor, 3, true, colour, QString::number(0x0000FF)},
        {pcBorderRadius, 1, true, radius, QStringLiteral("1 2")},
        {pcBorderRadius, 3, true, radius, QStringLiteral("4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << CSSPropertyName(c.prop, c.edge).toStdString());
        TCascaded out;
        // ASSERT stops at the first mismatch, since reading a value whose presence is wrong would
        // prove nothing.
        ASSERT_EQ(s.GetVal(c.prop, c.edge, out), c.set);
        if (c.set) {
            EXPECT_EQ(c.value(out), c.expected);
            EXPECT_EQ(out.source, &s);
        } else {
            EXPECT_EQ(out.source, nullptr);
        }
    }
}

TEST(StyleGetVal, PropertyNumbersFromFortyAreRefusedWithADiagnostic) {
    // Every property is set, so only the property number decides the answer.
    TStyle s(nullptr, 0);
    for (const OneProperty& row : everyProperty())
        row.set(s);
    for (int prop : {40, 41, 255}) {
        SCOPED_TRACE(prop);
        // A new capture per iteration, so exactly one diagnostic line is expected from each
        // refused call.
        DiagnosticCapture diag;
        TCascaded out;
        EXPECT_FALSE(s.GetVal(prop, 0, out));
        EXPECT_EQ(out.source, nullptr);
        EXPECT_EQ(diag.lines, QStringList{QStringLiteral("TStyle.GetVal errornoues")});
    }
    DiagnosticCapture diag;
    TCascaded out;
    // The refusal also holds when the number comes through a TPropChoose and a nonzero edge.
    EXPECT_FALSE(s.GetVal(TPropChoose(40), 1, out));
    EXPECT_EQ(diag.lines, QStringList{QStringLiteral("TStyle.GetVal errornoues")});
    // The last valid number is answered normally.
    EXPECT_TRUE(s.GetVal(39, 0, out));
    EXPECT_EQ(diag.lines.size(), 1);
}

TEST(StyleGetVal, EmptinessCountsEdgesOnlyWhileItIsAsked) {
    TStyle s(nullptr, 0);
    // Top colour only, so the all-edges lookup answers false, yet the style is not empty because
    // the emptiness check counts single edges.
    s.border(1)->setColor(0x0000FF);
    TCascaded before;
    EXPECT_FALSE(s.GetVal(pcBorderColor, 0, before));
    EXPECT_FALSE(s.IsStyleEmpty());
    // The any-edge mode ends with the question.
    TCascaded after;
    // After IsStyleEmpty the all-edges lookup still answers false, so counting edges does not
    // carry over into later lookups.
    EXPECT_FALSE(s.GetVal(pcBorderColor, 0, after));

    // A single margin, padding or border edge makes a style non-empty. Effects that are not
    // enabled, including anti-aliasing alone, and empty texts leave it empty.
    struct Case {
        const char* name;
        std::function<void(TStyle&)> set;
        bool empty;
    } cases[] = {
        {"margin right only", [](TStyle& x) { x.setMargin(4, QStringLiteral("1")); }, false},
        {"padding bottom only", [](TStyle& x) { x.setPadding(2, 2); }, false},
        {"border left style only", [](TStyle& x) { x.border(3)->setBorderStyle(cbsGroove); }, false},
        {"effects not enabled", [](TStyle& x) { x.effects()->setRotation(45); }, true},
        {"anti-aliasing without effects", [](TStyle& x) { x.effects()->setAntiAliasing(true); }, true},
        {"empty texts",
         [](TStyle& x) {
             x.setFontFamily({});
             x.setMargin(0, {});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStyle x(nullptr, 0);
        c.set(x);
        EXPECT_EQ(x.IsStyleEmpty(), c.empty);
    }
}

// ---------------------------------------------------------------------------
// Reading and writing documents

TEST(StyleDocument, EverythingSurvivesSavingAndLoading) {
    TPageContainer doc;
    // Every row is set, plus an Other text with non-ASCII UTF-8 bytes, an inner-glow colour and a
    // non-default effects text mode, then the document is saved and reloaded.
    auto* a = new TplPanel;
    a->setOwner(&doc);
    a->setName(QStringLiteral("A"));
    a->setParent(doc.mainPage());
    for (const OneProperty& row : everyProperty())
        row.set(*a->style());
    a->style()->setOther(QString::fromUtf8("content: \"\xE2\x82\xAC\""));
    a->style()->effects()->innerGlow()->setColor(0x102030);
    a->style()->effects()->setText(etExclude);

    TPageContainer copy;
    TWarnings warnings;
    // toText gives a std::string, which is turned into bytes for loading.
    copy.loadFromBytes(QByteArray::fromStdString(doc.toText()), warnings);
    EXPECT_EQ(warnings.lines(), QStringList());
    auto* b = dynamic_cast<TplPanel*>(copy.findComponent(QStringLiteral("A")));
    ASSERT_NE(b, nullptr);
    // Equality shows the values came back. A second save giving identical text shows nothing was
    // added or reordered when writing.
    EXPECT_TRUE(*b->style() == *a->style());
    EXPECT_EQ(copy.toText(), doc.toText());
}

TEST(StyleDocument, DefaultsAreNotWritten) {
    TPageContainer doc;
    auto* a = new TplPanel;
    a->setOwner(&doc);
    a->setName(QStringLiteral("A"));
    a->setParent(doc.mainPage());
    // elementLines limits the check to panel A's own lines; a new panel writes no Style line.
    EXPECT_FALSE(hasLineStarting(elementLines(doc.toText(), QStringLiteral("A")), QStringLiteral("Style.")));

    // Setting and clearing leaves nothing behind either.
    for (const OneProperty& row : everyProperty())
        row.set(*a->style());
    a->style()->clear();
    EXPECT_FALSE(hasLineStarting(elementLines(doc.toText(), QStringLiteral("A")), QStringLiteral("Style.")));

    // A transparent background and zero padding are not defaults, so both are written; the colour
    // appears as the signed number shown below.
    a->style()->setBackgroundColor(CSSColorTransparent);
    a->style()->setPadding(0, 0);
    const QStringList lines = elementLines(doc.toText(), QStringLiteral("A"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Style.BackgroundColor = -12228727")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Style.Padding = 0")));
}

TEST(StyleDocument, AntiAliasingAndTextAreWrittenWhenEnabledOrNotDefault) {
    // From the cases: with Enabled false, AntiAliasing and Text are written only when they differ
    // from False and etInclude. With Enabled true, all three lines are written.
    struct Case {
        bool enabled, antiAliasing;
        TEffectsOnText text;
        QStringList expected; // every Style.Effects line
    } cases[] = {
        {false, false, etInclude, {}},
        {true,
         false,
         etInclude,
         {"Style.Effects.Enabled = True", "Style.Effects.AntiAliasing = False",
          "Style.Effects.Text = etInclude"}},
        {false, true, etInclude, {"Style.Effects.AntiAliasing = True"}},
        {false, false, etOnly, {"Style.Effects.Text = etOnly"}},
        {true,
         true,
         etExclude,
         {"Style.Effects.Enabled = True", "Style.Effects.AntiAliasing = True",
          "Style.Effects.Text = etExclude"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enabled << c.antiAliasing << int(c.text));
        TPageContainer doc;
        auto* a = new TplPanel;
        a->setOwner(&doc);
        a->setName(QStringLiteral("A"));
        a->setParent(doc.mainPage());
        a->style()->effects()->setEnabled(c.enabled);
        a->style()->effects()->setAntiAliasing(c.antiAliasing);
        a->style()->effects()->setText(c.text);
        // Lines are kept in written order, so the comparison also checks the order Enabled,
        // AntiAliasing, Text.
        QStringList effects;
        for (const QString& l : elementLines(doc.toText(), QStringLiteral("A")))
            if (l.startsWith(QLatin1String("Style.Effects."))) effects << l;
        EXPECT_EQ(effects, c.expected);
    }
}

// A whole-pixel Radius line is read as tenths, e.g. Radius 3 is stored as 30 and written back as
// DeciRadius 30. Radius 5 gives 50, the default, so nothing is written; no Radius line is ever
// written.
TEST(StyleDocument, EffectRadiusInWholePixelsBecomesDeciRadius) {
    struct Case {
        const char* line;
        std::function<const TBlurEffect*(const TTransformations&)> effect;
        int deciRadius;
        const char* written;
    } cases[] = {
        {"Style.Effects.OuterShadow.Radius = 3", [](const TTransformations& t) { return t.outerShadow(); },
         30, "Style.Effects.OuterShadow.DeciRadius = 30"},
        {"Style.Effects.InnerGlow.Radius = 7", [](const TTransformations& t) { return t.innerGlow(); }, 70,
         "Style.Effects.InnerGlow.DeciRadius = 70"},
        {"Style.Effects.Blur.Radius = 0", [](const TTransformations& t) { return t.blur(); }, 0,
         "Style.Effects.Blur.DeciRadius = 0"},
        // Radius 5 is the default 50 tenths: nothing left to write.
        {"Style.Effects.InnerShadow.Radius = 5", [](const TTransformations& t) { return t.innerShadow(); },
         50, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TPageContainer doc;
        TWarnings warnings;
        TplPanel* a = loadedPanel(doc, {QString::fromLatin1(c.line)}, warnings);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(warnings.lines(), QStringList());
        EXPECT_EQ(c.effect(*a->style()->effects())->deciRadius(), c.deciRadius);
        const QStringList lines = elementLines(doc.toText(), QStringLiteral("A"));
        // An empty written text selects the "nothing written" check.
        if (*c.written)
            EXPECT_TRUE(lines.contains(QString::fromLatin1(c.written)));
        else
            EXPECT_FALSE(hasLineStarting(lines, QStringLiteral("Style.Effects")));
        for (const QString& l : lines)
            EXPECT_FALSE(l.contains(QLatin1String(".Radius =")));
    }
}

// The older TextOnly and TextExclude flags are folded into Text in line order. Text etOnly
// followed by TextOnly False gives etInclude, while Text etExclude followed by TextOnly False
// stays etExclude, so a false flag clears only its own mode. With both flags true the later
// TextExclude wins.
TEST(StyleDocument, OldTextFlagsMapOntoText) {
    struct Case {
        QStringList lines;
        TEffectsOnText text;
    } cases[] = {
        {{"Style.Effects.TextOnly = True"}, etOnly},
        {{"Style.Effects.TextExclude = True"}, etExclude},
        {{"Style.Effects.TextOnly = False"}, etInclude},
        {{"Style.Effects.Text = etOnly", "Style.Effects.TextOnly = False"}, etInclude},
        {{"Style.Effects.Text = etExclude", "Style.Effects.TextOnly = False"}, etExclude},
        {{"Style.Effects.Text = etExclude", "Style.Effects.TextExclude = False"}, etInclude},
        {{"Style.Effects.Text = etOnly", "Style.Effects.TextExclude = False"}, etOnly},
        {{"Style.Effects.TextOnly = True", "Style.Effects.TextExclude = True"}, etExclude},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(QStringLiteral("; ")).toStdString());
        TPageContainer doc;
        TWarnings warnings;
        TplPanel* a = loadedPanel(doc, c.lines, warnings);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(warnings.lines(), QStringList());
        EXPECT_EQ(a->style()->effects()->text(), c.text);
        const QStringList written = elementLines(doc.toText(), QStringLiteral("A"));
        // Neither old flag is ever written back.
        EXPECT_FALSE(hasLineStarting(written, QStringLiteral("Style.Effects.TextOnly")));
        EXPECT_FALSE(hasLineStarting(written, QStringLiteral("Style.Effects.TextExclude")));
    }
}

// These lines load without a warning and leave the values alone. useBased stays false although the
// line says True, and fullIfEasy stays true although the line says False; the Rotation line that
// follows is still read.
TEST(StyleDocument, RetiredEffectFlagsAreSkippedSilently) {
    TPageContainer doc;
    TWarnings warnings;
    TplPanel* a = loadedPanel(doc,
                              {QStringLiteral("Style.Effects.FullIfEasy = False"),
                               QStringLiteral("Style.Effects.UseBased = True"),
                               QStringLiteral("Style.Effects.Rotation = 10")},
                              warnings);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(warnings.lines(), QStringList());
    EXPECT_FALSE(a->style()->effects()->useBased());
    EXPECT_TRUE(a->style()->effects()->fullIfEasy());
    EXPECT_EQ(a->style()->effects()->rotation(), 10);
    const QString text = QString::fromStdString(doc.toText());
    EXPECT_FALSE(text.contains(QLatin1String("FullIfEasy")));
    EXPECT_FALSE(text.contains(QLatin1String("UseBased")));
}

// For each property the good value is loaded first, then the bad one. The bad line gives exactly
// one warning, quoting the value and naming the property, and the good value stays. The kept
// values show normalising, e.g. ' 120% ' becomes "120%" and 'MIDDLE' becomes "middle".
TEST(StyleDocument, InvalidValuesAreReportedAndTheOldValueKept) {
    struct Case {
        const char* property;
        const char* good; // as written in the document
        const char* bad;
        const char* badText; // as quoted in the message
        std::function<QString(const TStyle&)> get;
        const char* kept;
    } cases[] = {
        {"FontSize", "'12'", "'10PX'", "10PX", [](const TStyle& s) { return s.fontSize(); }, "12"},
        {"LineHeight", "' 120% '", "'1.2em'", "1.2em", [](const TStyle& s) { return s.lineHeight(); },
         "120%"},
        {"VerticalAlign", "'MIDDLE'", "'5px'", "5px", [](const TStyle& s) { return s.verticalAlign(); },
         "middle"},
        {"BackgroundPosition", "'0'", "'5'", "5", [](const TStyle& s) { return s.backgroundPosition(); },
         "0"},
        {"BorderRadius.TopLeft", "'5 8'", "'5px'", "5px",
         [](const TStyle& s) { return s.borderRadius()->corner(1); }, "5 8"},
        {"MarginLeft", "'-0.5em'", "'3px'", "3px", [](const TStyle& s) { return s.margin(3); }, "-0.5em"},
        {"TextIndent", "'4'", "'x'", "x", [](const TStyle& s) { return s.textIndent(); }, "4"},
        {"LetterSpacing", "'Normal'", "'wide'", "wide", [](const TStyle& s) { return s.letterSpacing(); },
         "normal"},
        {"Effects.Alpha", "100", "300", "300",
         [](const TStyle& s) { return QString::number(s.effects()->alpha()); }, "100"},
        {"Padding", "4", "-1", "-1", [](const TStyle& s) { return QString::number(s.padding(0)); }, "4"},
        {"BorderTop.Width", "2", "-2", "-2",
         [](const TStyle& s) { return QString::number(s.border(1)->width()); }, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const QString prop = QStringLiteral("Style.") + QString::fromLatin1(c.property);
        TPageContainer doc;
        TWarnings warnings;
        TplPanel* a = loadedPanel(doc,
                                  {prop + QStringLiteral(" = ") + QString::fromLatin1(c.good),
                                   prop + QStringLiteral(" = ") + QString::fromLatin1(c.bad)},
                                  warnings);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(warnings.lineCount(), 1);
        EXPECT_TRUE(warnings.lines()[0].contains(invalid(QString::fromLatin1(c.badText))))
            << warnings.lines()[0].toStdString();
        EXPECT_TRUE(warnings.lines()[0].contains(prop)) << warnings.lines()[0].toStdString();
        EXPECT_EQ(c.get(*a->style()), QString::fromLatin1(c.kept));
    }
}

// A colour is 32 bits, written signed; the unsigned reading of the same bits
// is taken too. A number that needs more bits is a reading error, never the
// colour of its low bits.
TEST(StyleDocument, ColoursOutsideThirtyTwoBitsAreReadingErrors) {
    // "4294967295" fits as unsigned and gives 0xFFFFFFFF. "-2147483648" is the lowest signed value
    // and gives 0x80000000. "4294967296" needs 33 bits, so it is refused and not read as its low
    // bits.
    const struct {
        const char* value;
        std::optional<TCSSColor> read; // nullopt: a reading error, the old colour kept
    } cases[] = {
        {"-12228727", CSSColorTransparent},
        {"-2147483648", 0x80000000u},
        {"4294967295", 0xFFFFFFFFu},
        {"-2147483649", std::nullopt},
        {"4294967296", std::nullopt},
        {"9223372036854775807", std::nullopt},
        {"-9223372036854775808", std::nullopt},
    };
    const struct {
        const char* property;
        std::function<TCSSColor(const TStyle&)> get;
    } properties[] = {
        {"Color", [](const TStyle& s) { return s.color(); }},
        {"BorderTop.Color", [](const TStyle& s) { return s.border(1)->color(); }},
        {"Effects.OuterShadow.Color", [](const TStyle& s) { return s.effects()->outerShadow()->color(); }},
    };
    for (const auto& p : properties)
        for (const auto& c : cases) {
            const QString prop = QStringLiteral("Style.") + QString::fromLatin1(p.property);
            SCOPED_TRACE((prop + QStringLiteral(" = ") + QString::fromLatin1(c.value)).toStdString());
            TPageContainer doc;
            TWarnings warnings;
            // Each document first sets 255, so a refused value shows up as 255 left in place.
            TplPanel* a = loadedPanel(
                doc, {prop + QStringLiteral(" = 255"), prop + QStringLiteral(" = ") + QString::fromLatin1(c.value)},
                warnings);
            ASSERT_NE(a, nullptr);
            if (c.read) {
                EXPECT_EQ(warnings.lineCount(), 0) << warnings.text().toStdString();
                EXPECT_EQ(p.get(*a->style()), *c.read);
            } else {
                ASSERT_EQ(warnings.lineCount(), 1);
                // These are reading errors, reported with "Invalid property value" and not with
                // the invalid() text.
                EXPECT_TRUE(warnings.lines()[0].contains(QStringLiteral("Invalid property value")) &&
                            warnings.lines()[0].contains(prop))
                    << warnings.lines()[0].toStdString();
                EXPECT_EQ(p.get(*a->style()), 255u);
            }
        }
}

// A bad value must raise PlError with the invalid() text, leave the old value and cause no
// repaint, so checking happens before storing and notifying.
TEST_F(StyleOfPanel, InvalidValueRaisesBeforeAnythingIsStoredOrReported) {
    struct Case {
        const char* name;
        std::function<void(TStyle&)> setGood, setBad;
        std::function<QString(const TStyle&)> get;
        QString badText;
    } cases[] = {
        {"FontSize", [](TStyle& s) { s.setFontSize(QStringLiteral("larger")); },
         [](TStyle& s) { s.setFontSize(QStringLiteral("10PX")); },
         [](const TStyle& s) { return s.fontSize(); }, QStringLiteral("10PX")},
        {"WordSpacing", [](TStyle& s) { s.setWordSpacing(QStringLiteral("1.5em")); },
         [](TStyle& s) { s.setWordSpacing(QStringLiteral("1.5 em")); },
         [](const TStyle& s) { return s.wordSpacing(); }, QStringLiteral("1.5 em")},
        {"Margin", [](TStyle& s) { s.setMargin(2, QStringLiteral("7")); },
         [](TStyle& s) { s.setMargin(2, QStringLiteral("auto")); },
         [](const TStyle& s) { return s.margin(2); }, QStringLiteral("auto")},
        {"BorderRadius", [](TStyle& s) { s.borderRadius()->setCorner(0, QStringLiteral("2")); },
         [](TStyle& s) { s.borderRadius()->setCorner(0, QStringLiteral("2 x")); },
         [](const TStyle& s) { return s.borderRadius()->corner(0); }, QStringLiteral("2 x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStyle& s = *panel->style();
        // The good value is set first, so the bad setter has a non-default value to leave intact.
        c.setGood(s);
        const QString before = c.get(s);
        QString raised;
        // The catch sits inside the counted callback, so a repaint made before the throw would
        // still be counted.
        const int repaints = repaintsDuring([&] {
            try {
                c.setBad(s);
            } catch (const PlError& e) {
                raised = e.text();
            }
        });
        EXPECT_EQ(raised, invalid(c.badText));
        EXPECT_EQ(c.get(s), before);
        EXPECT_EQ(repaints, 0);
    }
}

namespace {

// What find() must answer: the first property of the name, without regard to
// the case of A to Z, in this class and then in its bases.
const PropDesc* findByWalking(const ClassProps& c, std::string_view name) {
    // The reference answer: a linear scan from this class up through its bases, where the first
    // match wins, so a derived "width" hides the base's "Width".
    for (const ClassProps* k = &c; k; k = k->base)
        for (const PropDesc& p : k->props)
            if (SameTextNoCase(p.name, name)) return &p;
    return nullptr;
}

// A PropDesc with only its name set, which is all find compares.
PropDesc named(std::string_view name) {
    PropDesc d;
    d.name = name;
    return d;
}

std::string withCase(std::string_view name, bool upper) {
    std::string s(name);
    // Bytes are cast to unsigned char because std::toupper and std::tolower need values
    // representable as unsigned char.
    for (char& c : s) c = char(upper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

TEST(PropertyNames, FoundWithoutRegardToCaseAsByWalkingTheClasses) {
    // A made-up pair of classes: the derived one publishes "width" again and
    // has enough names to fill its table many times over.
    std::vector<std::string> many;
    // i * 7919 % 1000 stays within 0 to 999, so no name "Prop1000" is made and that name must find
    // nothing.
    for (int i = 0; i < 300; ++i) many.push_back("Prop" + std::to_string(i * 7919 % 1000));
    ClassProps base(nullptr, {});
    for (const char* n : {"Width", "Color", "Name", "Caption"}) base.props.push_back(named(n));
    ClassProps derived(&base, {});
    derived.props.push_back(named("width"));
    for (const std::string& n : many) derived.props.push_back(named(n));
    derived.props.push_back(named("Prop7")); // again in the same class: the first stands
    // find on the derived class returns its own "width", not the base's entry.
    ASSERT_EQ(derived.find("WIDTH"), &derived.props[0]);
    ASSERT_EQ(base.find("wIdTh"), &base.props[0]);

    TplPanel panel;
    // Besides the made-up pair, real tables are checked: the panel's and its style's.
    const ClassProps* classes[] = {&base, &derived, &panel.classProps(), &panel.style()->classProps()};
    for (const ClassProps* c : classes) {
        // Fixed names that must not match: empty, a dot, a prefix, an extension, two strings with
        // non-ASCII bytes, a bare "Prop" and "Prop1000".
        std::vector<std::string> asked{"", ".", "Widt", "Widthx", "W\xc3\x84", "\xc3\xa4idth", "Prop", "Prop1000"};
        // For every name in the class and its bases, the exact name, its upper and lower case
        // forms, the name plus "s" and the name without its first letter are asked.
        for (const ClassProps* k = c; k; k = k->base)
            for (const PropDesc& p : k->props) {
                asked.emplace_back(p.name);
                asked.push_back(withCase(p.name, true));
                asked.push_back(withCase(p.name, false));
                asked.push_back(std::string(p.name) + "s");
                asked.push_back(std::string(p.name.substr(1)));
            }
        // Pointers must be equal, so when a name occurs twice find must return the same entry as
        // the walk does.
        for (const std::string& name : asked) EXPECT_EQ(c->find(name), findByWalking(*c, name)) << name;
    }
}
