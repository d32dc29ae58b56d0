// The properties that style resolution can be asked for, with the facts every
// consumer needs about them (CSS name, edge-wise, inherited, change set) in
// one table, and the change-set bits a style reports to its element.
#pragma once

#include "model/enuminfo.h"

#include <QString>

#include <cstdint>

namespace pl {

using ChangeSet = std::uint16_t;

inline constexpr ChangeSet chChildren = 0x0001; // also apply to descendant elements
inline constexpr ChangeSet chRepaintAll = 0x0002;
inline constexpr ChangeSet chFont = 0x0004;
inline constexpr ChangeSet chBackColor = 0x0008;
inline constexpr ChangeSet chCursor = 0x0010;
inline constexpr ChangeSet chZOrder = 0x0020;
inline constexpr ChangeSet chSize = 0x0040;      // re-measure, auto-size and re-align
inline constexpr ChangeSet chInherited = 0x0080; // the change comes from an ancestor
inline constexpr ChangeSet chContent = 0x0200;
inline constexpr ChangeSet chTextLayout = 0x0400;
inline constexpr ChangeSet chNoDescend = 0x0800; // exactly this set is not passed to descendants
inline constexpr ChangeSet chName = 0x1000;      // an element name changed
inline constexpr ChangeSet chState = 0x2000;     // recompute the mouse state first
inline constexpr ChangeSet chNoUsers = 0x8000;   // not passed to elements that use this one

// What replacing a whole style reports.
inline constexpr ChangeSet ChangeAll = 0x267D;

enum TPropChoose : std::uint8_t {
    pcAntiAliasing,
    pcBackgroundAttachment,
    pcBackgroundColor,
    pcBackgroundImage,
    pcBackgroundPosition,
    pcBackgroundRepeat,
    pcBorderColor,
    pcBorderRadius,
    pcBorderWidth,
    pcBorderStyle,
    pcColor,
    pcContentAfter,
    pcContentBefore,
    pcCursor,
    pcDirection,
    pcDisplay,
    pcEffects,
    pcFontFamily,
    pcFontSize,
    pcFontStyle,
    pcFontVariant,
    pcFontWeight,
    pcLetterSpacing,
    pcLineHeight,
    pcListStyleType,
    pcMargin,
    pcMinHeight,
    pcMinWidth,
    pcPadding,
    pcTextAlign,
    pcTextDecoration,
    pcTextIndent,
    pcTextTransform,
    pcTransformationsMatrix,
    pcVerticalAlign,
    pcVisibility,
    pcWhiteSpace,
    pcWordSpacing,
    pcZIndex,
    pcOther
};
inline constexpr int PropChooseCount = 40;

template <> const EnumInfo& enumInfo<TPropChoose>();

struct PropChooseInfo {
    TPropChoose id;
    const char* identifier;
    bool edgeWise;  // asked one edge (or radius corner) at a time
    bool inherited; // also taken from enclosing elements
    ChangeSet changeSet;
    const char* source; // where the style record keeps it
};

// Row of the property table; id must be below PropChooseCount.
const PropChooseInfo& propInfo(TPropChoose id);

// Edge indexes of edge-wise properties: 0 all edges, 1 top, 2 bottom, 3 left, 4 right;
// for the radius 1 top-left, 2 bottom-right, 3 bottom-left, 4 top-right.
// "background-color", "margin-top", "border-top-width", "border-bottom-right-radius".
QString CSSPropertyName(TPropChoose id, int edge = 0);

} // namespace pl
