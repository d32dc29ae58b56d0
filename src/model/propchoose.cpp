/*
 * Holds one table row per property that style resolution can be asked for, and derives every
 * per-property lookup from that table: the enumeration's names, the row for an id and the CSS
 * property name for an id and edge. Compile-time checks tie the table's length and row order to
 * the enumeration, so that indexing the table by id is always its own row. CSSPropertyName
 * combines the enumeration's CSS keyword with the row's edge-wise flag to build per-edge or
 * per-corner names.
 */
#include "model/propchoose.h"

#include "model/cssvalues.h"

#include <array>
#include <cassert>
#include <string_view>

namespace pl {

namespace {

constexpr bool E = true; // edge-wise
constexpr bool I = true; // inherited
constexpr bool _ = false;

// Each row gives id, identifier, edge-wise, inherited, the change set built from the ch bits of
// the header, and where the value is kept. For example, 0x0444 for the font rows is chFont |
// chSize | chTextLayout.
constexpr PropChooseInfo kProps[] = {
    {pcAntiAliasing, "pcAntiAliasing", _, _, 0, "Effects.AntiAliasing while Effects.Enabled"},
    {pcBackgroundAttachment, "pcBackgroundAttachment", _, _, 0, "BackgroundAttachment"},
    {pcBackgroundColor, "pcBackgroundColor", _, _, 0x0008, "BackgroundColor"},
    {pcBackgroundImage, "pcBackgroundImage", _, _, 0x0240, "BackgroundImage with a picture or a path"},
    {pcBackgroundPosition, "pcBackgroundPosition", _, _, 0, "BackgroundPosition"},
    {pcBackgroundRepeat, "pcBackgroundRepeat", _, _, 0, "BackgroundRepeat"},
    {pcBorderColor, "pcBorderColor", E, _, 0, "Border<edge>.Color, else Border.Color"},
    {pcBorderRadius, "pcBorderRadius", E, _, 0, "BorderRadius.<corner>, else BorderRadius.All"},
    {pcBorderWidth, "pcBorderWidth", E, _, 0x0440, "Border<edge>.Width, else Border.Width"},
    {pcBorderStyle, "pcBorderStyle", E, _, 0x0440, "Border<edge>.Style, else Border.Style"},
    {pcColor, "pcColor", _, I, 0x0004, "Color"},
    {pcContentAfter, "pcContentAfter", _, _, 0x0240, "ContentAfter"},
    {pcContentBefore, "pcContentBefore", _, _, 0x0240, "ContentBefore"},
    {pcCursor, "pcCursor", _, I, 0x0010, "Cursor"},
    {pcDirection, "pcDirection", _, I, 0x0440, "Direction"},
    {pcDisplay, "pcDisplay", _, _, 0x0240, "Display"},
    {pcEffects, "pcEffects", _, _, 0x0040, "Effects while Effects.Enabled"},
    {pcFontFamily, "pcFontFamily", _, I, 0x0444, "FontFamily"},
    {pcFontSize, "pcFontSize", _, I, 0x0444, "FontSize"},
    {pcFontStyle, "pcFontStyle", _, I, 0x0444, "FontStyle"},
    {pcFontVariant, "pcFontVariant", _, I, 0x0240, "FontVariant"},
    {pcFontWeight, "pcFontWeight", _, I, 0x0444, "FontWeight"},
    {pcLetterSpacing, "pcLetterSpacing", _, I, 0x0440, "LetterSpacing"},
    {pcLineHeight, "pcLineHeight", _, I, 0x0440, "LineHeight"},
    {pcListStyleType, "pcListStyleType", _, I, 0, "ListStyleType (accumulating)"},
    {pcMargin, "pcMargin", E, _, 0x0440, "Margin<edge>, else Margin"},
    {pcMinHeight, "pcMinHeight", _, _, 0x0040, "MinHeight"},
    {pcMinWidth, "pcMinWidth", _, _, 0x0040, "MinWidth"},
    {pcPadding, "pcPadding", E, _, 0x0440, "Padding<edge>, else Padding"},
    {pcTextAlign, "pcTextAlign", _, I, 0x0400, "TextAlign"},
    {pcTextDecoration, "pcTextDecoration", _, I, 0x0004, "TextDecoration (accumulating)"},
    {pcTextIndent, "pcTextIndent", _, I, 0x0440, "TextIndent"},
    {pcTextTransform, "pcTextTransform", _, I, 0x0240, "TextTransform"},
    {pcTransformationsMatrix, "pcTransformationsMatrix", _, _, 0, "Effects geometry (accumulating)"},
    {pcVerticalAlign, "pcVerticalAlign", _, _, 0x0440, "VerticalAlign"},
    {pcVisibility, "pcVisibility", _, I, 0, "Visibility"},
    {pcWhiteSpace, "pcWhiteSpace", _, _, 0x0240, "WhiteSpace"},
    {pcWordSpacing, "pcWordSpacing", _, I, 0x0440, "WordSpacing"},
    {pcZIndex, "pcZIndex", _, _, 0x0020, "ZIndex"},
    {pcOther, "pcOther", _, _, 0, "Other"},
};
static_assert(std::size(kProps) == PropChooseCount);

// Checked at compile time: propInfo indexes kProps by id, which is only right while row i holds id
// i.
constexpr bool rowsInOrder() {
    for (int i = 0; i < PropChooseCount; ++i)
        if (kProps[i].id != i) return false;
    return true;
}
static_assert(rowsInOrder(), "property table rows must follow the enumeration");

// The member names come from the table so that they cannot drift apart.
constexpr auto kNames = [] {
    // Built at compile time from the identifier column, in enumeration order, so name i belongs to
    // value i.
    std::array<std::string_view, PropChooseCount> names{};
    for (int i = 0; i < PropChooseCount; ++i)
        names[std::size_t(i)] = kProps[i].identifier;
    return names;
}();

} // namespace

// The EnumInfo is made on the first call and then reused; its span views kNames, which lives for
// the whole program.
template <> const EnumInfo& enumInfo<TPropChoose>() {
    static const EnumInfo info{"TPropChoose", std::span<const std::string_view>(kNames)};
    return info;
}

const PropChooseInfo& propInfo(TPropChoose id) {
    assert(int(id) < PropChooseCount);
    // The assert stops bad ids in debug builds; elsewhere an id at or beyond PropChooseCount falls
    // back to the pcOther row instead of reading past the table.
    return kProps[id < PropChooseCount ? id : pcOther];
}

QString CSSPropertyName(TPropChoose id, int edge) {
    const QString base = CSSKeyword(enumInfo<TPropChoose>(), int(id));
    // Properties that are not edge-wise, and edge 0 or any edge outside 1..4, get the plain
    // keyword.
    if (!propInfo(id).edgeWise || edge < 1 || edge > 4) return base;
    static const char* const sides[] = {"top", "bottom", "left", "right"};
    // Indexed by edge - 1 in the corner order of the header, so edge 2 gives
    // "border-bottom-right-radius".
    static const char* const corners[] = {"top-left", "bottom-right", "bottom-left", "top-right"};
    const QLatin1StringView side(sides[edge - 1]);
    switch (id) {
    case pcBorderRadius:
        return QStringLiteral("border-%1-radius").arg(QLatin1StringView(corners[edge - 1]));
    // CSS names a border edge in the middle: border-top-width, not border-width-top.
    case pcBorderColor:
    case pcBorderWidth:
    case pcBorderStyle:
        // mid(6) drops six characters, the length of "border", so the keyword's remaining "-width"
        // follows the side: edge 1 gives "border-top-width".
        return QStringLiteral("border-") + side + base.mid(6);
    default:
        // Margin and padding put the side last: pcMargin with edge 3 gives the keyword followed by
        // "-left".
        return base + QLatin1Char('-') + side;
    }
}

} // namespace pl
