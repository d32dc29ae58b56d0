/*
 * Checks the property table behind TPropChoose: each row's id and enumeration name match its
 * ordinal, which rows are edge-wise or inherited, how the change-set bits combine, and how CSS
 * names are built for each edge. Rows are read through propInfo and enumInfo, and names through
 * CSSPropertyName, so these tests fix the table's order and contents.
 */
#include "model/propchoose.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include <set>

using namespace pl;

TEST(PropChoose, IdentifiersAreTheEnumerationNames) {
    const EnumInfo& info = enumInfo<TPropChoose>();
    // An assert rather than an expect: the loop below would read names past the enumeration if the
    // counts differed.
    ASSERT_EQ(info.count(), PropChooseCount);
    EXPECT_EQ(info.typeName, "TPropChoose");
    for (int i = 0; i < PropChooseCount; ++i) {
        const PropChooseInfo& row = propInfo(TPropChoose(i));
        EXPECT_EQ(int(row.id), i);
        EXPECT_EQ(info.name(i), row.identifier);
    }
    // Ordinals are what the style record and resolution exchange.
    EXPECT_EQ(info.indexOf("pcAntiAliasing"), 0);
    // Fixed ordinals: inserting or moving a property ahead of these shifts them and fails here.
    EXPECT_EQ(info.indexOf("pcBorderStyle"), 9);
    EXPECT_EQ(info.indexOf("pcTransformationsMatrix"), 33);
    EXPECT_EQ(info.indexOf("pcOther"), 39);
}

TEST(PropChoose, EdgeWiseAndInheritedSets) {
    std::set<TPropChoose> edgeWise, inherited;
    for (int i = 0; i < PropChooseCount; ++i) {
        const PropChooseInfo& row = propInfo(TPropChoose(i));
        if (row.edgeWise) edgeWise.insert(row.id);
        if (row.inherited) inherited.insert(row.id);
    }
    // Comparing whole sets catches a missing flag as well as an extra one.
    EXPECT_EQ(edgeWise, (std::set<TPropChoose>{pcBorderColor, pcBorderRadius, pcBorderWidth, pcBorderStyle,
                                               pcMargin, pcPadding}));
    EXPECT_EQ(inherited, (std::set<TPropChoose>{pcColor, pcCursor, pcDirection, pcFontFamily, pcFontSize,
                                                pcFontStyle, pcFontVariant, pcFontWeight, pcLetterSpacing,
                                                pcLineHeight, pcListStyleType, pcTextAlign, pcTextDecoration,
                                                pcTextIndent, pcTextTransform, pcVisibility, pcWordSpacing}));
}

TEST(ChangeSets, BitsAndChangeAll) {
    const ChangeSet named[] = {chChildren,  chRepaintAll, chFont,      chBackColor, chCursor,
                               chZOrder,    chSize,       chInherited, chContent,   chTextLayout,
                               chNoDescend, chName,       chState,     chNoUsers};
    ChangeSet seen = 0;
    for (ChangeSet bit : named) {
        // Subtracting one clears the lowest set bit, so the result is zero only when at most one
        // bit is set, e.g. 0x40 & 0x3F == 0.
        EXPECT_EQ(bit & (bit - 1), 0) << "one bit each: " << bit;
        // seen collects every bit met so far, so an overlap with an earlier name shows here.
        EXPECT_EQ(seen & bit, 0) << "no two names share a bit: " << bit;
        seen |= bit;
    }
    EXPECT_EQ(ChangeAll, chChildren | chFont | chBackColor | chCursor | chZOrder | chSize | chContent |
                             chTextLayout | chState);
    // The literal pins the numeric value of ChangeAll; chRepaintAll, chInherited, chNoDescend,
    // chName and chNoUsers lie outside it.
    EXPECT_EQ(ChangeAll, 0x267D);

    // Replacing a whole style must cover whatever a single property change reports.
    ChangeSet unionOfProperties = 0;
    for (int i = 0; i < PropChooseCount; ++i) {
        const ChangeSet cs = propInfo(TPropChoose(i)).changeSet;
        // A bit outside ChangeAll would be reported for one property but not for a whole-style
        // replacement.
        EXPECT_EQ(cs & ~ChangeAll, 0) << propInfo(TPropChoose(i)).identifier;
        unionOfProperties |= cs;
    }
    // chChildren and chState are in ChangeAll, but no single property reports them.
    EXPECT_EQ(unionOfProperties,
              chFont | chBackColor | chCursor | chZOrder | chSize | chContent | chTextLayout);

    // Spot checks of single rows; a zero set means changing that property reports nothing.
    struct Row {
        TPropChoose id;
        ChangeSet cs;
    } spot[] = {{pcBackgroundColor, chBackColor},
                {pcBackgroundImage, chSize | chContent},
                {pcBorderWidth, chSize | chTextLayout},
                {pcColor, chFont},
                {pcFontSize, chFont | chSize | chTextLayout},
                {pcTextAlign, chTextLayout},
                {pcZIndex, chZOrder},
                {pcCursor, chCursor},
                {pcBorderColor, 0},
                {pcOther, 0}};
    for (const Row& r : spot)
        EXPECT_EQ(propInfo(r.id).changeSet, r.cs) << propInfo(r.id).identifier;
}

TEST(PropChoose, CSSNames) {
    struct Case {
        TPropChoose id;
        int edge;
        const char* name;
    } cases[] = {
        {pcBackgroundColor, 0, "background-color"},
        {pcZIndex, 0, "z-index"},
        {pcMinHeight, 0, "min-height"},
        {pcListStyleType, 0, "list-style-type"},
        {pcTextDecoration, 0, "text-decoration"},
        {pcTransformationsMatrix, 0, "transformations-matrix"},
        {pcAntiAliasing, 0, "anti-aliasing"},
        {pcOther, 0, "other"},
        {pcMargin, 0, "margin"},
        {pcMargin, 1, "margin-top"},
        {pcMargin, 2, "margin-bottom"},
        {pcMargin, 3, "margin-left"},
        {pcMargin, 4, "margin-right"},
        {pcPadding, 3, "padding-left"},
        {pcBorderWidth, 0, "border-width"},
        {pcBorderWidth, 2, "border-bottom-width"},
        {pcBorderColor, 1, "border-top-color"},
        {pcBorderStyle, 4, "border-right-style"},
        {pcBorderRadius, 0, "border-radius"},
        {pcBorderRadius, 1, "border-top-left-radius"},
        {pcBorderRadius, 2, "border-bottom-right-radius"},
        {pcBorderRadius, 3, "border-bottom-left-radius"},
        {pcBorderRadius, 4, "border-top-right-radius"},
        {pcColor, 1, "color"}, // an edge means nothing to a property that has none
        {pcMargin, 5, "margin"},
    };
    // Edge 0 gives the shorthand and 1 to 4 give top, bottom, left, right. For the radius, 1 to 4
    // are top-left, bottom-right, bottom-left, top-right. An edge on a property without edges, or
    // edge 5, gives the plain name.
    for (const Case& c : cases)
        EXPECT_EQ(CSSPropertyName(c.id, c.edge), QLatin1StringView(c.name)) << c.name;
}

TEST(PropChoose, EveryNameIsDistinct) {
    // The style report lists one line per property and edge; no two may read alike.
    QSet<QString> names;
    int lines = 0;
    for (int i = 0; i < PropChooseCount; ++i) {
        const auto id = TPropChoose(i);
        // Only edge-wise rows get edges 1 to 4, so with 40 properties, 6 of them edge-wise, lines
        // ends at 40 + 6 * 4 = 64.
        const int lastEdge = propInfo(id).edgeWise ? 4 : 0;
        for (int edge = 0; edge <= lastEdge; ++edge, ++lines) {
            const QString n = CSSPropertyName(id, edge);
            EXPECT_FALSE(n.isEmpty());
            // Names must be lowercase, with no leading or doubled hyphen, as a badly joined edge
            // part would produce.
            EXPECT_EQ(n, n.toLower());
            EXPECT_FALSE(n.startsWith(QLatin1Char('-')) || n.contains(QStringLiteral("--")))
                << n.toStdString();
            names.insert(n);
        }
    }
    // The set equals the line count only if no two property and edge pairs gave the same name.
    EXPECT_EQ(names.size(), lines);
}
