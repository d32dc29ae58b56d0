// CSS value types, the document's enumerations and the pure routines that
// check, print and measure CSS values. The style record stores these values;
// everything here works on plain values and knows nothing of styles.
#pragma once

#include "model/enuminfo.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <type_traits>

namespace pl {

// ---------------------------------------------------------------------------
// Value types and their "not set" sentinels

// Bits 0-7 red, 8-15 green, 16-23 blue, 24-31 transparency (0 = opaque).
// 0xFF000000 + n is system colour n.
using TCSSColor = std::uint32_t;
inline constexpr TCSSColor CSSColorUndefined = 0xED345678u;
inline constexpr TCSSColor CSSColorTransparent = 0xFF456789u;
inline constexpr TCSSColor CSSColorSystemBase = 0xFF000000u;
inline constexpr int CSSSystemColorCount = 31; // indexes 0..30

using TCSSCardinal = std::int32_t; // 0 .. 2147483647
using TCSSInteger = std::int32_t;
inline constexpr std::int32_t CSSUnset = 2147483647;

inline constexpr bool IsOpaqueColor(TCSSColor c) {
    return c < 0x01000000u;
}
inline constexpr bool IsSystemColor(TCSSColor c) {
    return c >= CSSColorSystemBase && c < CSSColorSystemBase + CSSSystemColorCount;
}

// ---------------------------------------------------------------------------
// Enumerations. Ordinal 0 of every CSS enumeration is "inherit" = not set.

enum TCSSBackgroundAttachment : std::uint8_t { cbaInherit, cbaScroll, cbaFixed };
enum TCSSBackgroundRepeat : std::uint8_t { cbrInherit, cbrRepeat, cbrRepeatX, cbrRepeatY, cbrNoRepeat };
enum TCSSBorderStyle : std::uint8_t {
    cbsInherit,
    cbsNone,
    cbsHidden,
    cbsDotted,
    cbsDashed,
    cbsSolid,
    cbsDouble,
    cbsGroove,
    cbsRidge,
    cbsInset,
    cbsOutset
};
enum TCSSCursor : std::uint8_t {
    ccuInherit,
    ccuAuto,
    ccuCrosshair,
    ccuDefault,
    ccuPointer,
    ccuMove,
    ccuEResize,
    ccuNeResize,
    ccuNwResize,
    ccuNResize,
    ccuSeResize,
    ccuSwResize,
    ccuSResize,
    ccuWResize,
    ccuText,
    ccuWait,
    ccuHelp
};
enum TCSSDirection : std::uint8_t { cdiInherit, cdiLtr, cdiRtl };
enum TCSSDisplay : std::uint8_t { cdsInherit, cdsInline, cdsBlock, cdsListItem, cdsNone };
enum TCSSFontStyle : std::uint8_t { cfsInherit, cfsNormal, cfsItalic, cfsOblique };
enum TCSSFontVariant : std::uint8_t { cfvInherit, cfvNormal, cfvSmallCaps };
enum TCSSFontWeight : std::uint8_t {
    cfwInherit,
    cfwNormal,
    cfwBold,
    cfwBolder,
    cfwLighter,
    cfw100,
    cfw200,
    cfw300,
    cfw400,
    cfw500,
    cfw600,
    cfw700,
    cfw800,
    cfw900
};
enum TCSSListStyleType : std::uint8_t {
    clsInherit,
    clsDisk,
    clsCircle,
    clsSquare,
    clsNone,
    clsDecimal,
    clsLowerRoman,
    clsUpperRoman,
    clsLowerAlpha,
    clsUpperAlpha
};
enum TCSSTextAlign : std::uint8_t { ctaInherit, ctaLeft, ctaRight, ctaCenter, ctaJustify };
enum TCSSTextTransform : std::uint8_t { cttInherit, cttCapitalize, cttUppercase, cttLowercase, cttNone };
enum TCSSVisibility : std::uint8_t { cviInherit, cviHidden, cviVisible };
enum TCSSWhiteSpace : std::uint8_t { cwsInherit, cwsNormal, cwsPre, cwsNowrap };
enum TCSSTextDecoration : std::uint8_t { ctdNone, ctdUnderline, ctdOverline, ctdLineThrough, ctdBlink };

enum TEffectsOnText : std::uint8_t { etInclude, etExclude, etOnly };
enum TState : std::uint8_t { hsNormal, hsOver, hsDown, hsOverDown };

// Element enumerations.
enum TImageType : std::uint8_t { bitInherit, bitTile, bitStretch, bitImage, bitSplit };
enum TImageFormat : std::uint8_t { ifInherit, ifSimple, ifSemiTransparent, ifJPEG };
enum TASXY : std::uint8_t { asNone, asX, asY, asXY };

template <> const EnumInfo& enumInfo<TCSSBackgroundAttachment>();
template <> const EnumInfo& enumInfo<TCSSBackgroundRepeat>();
template <> const EnumInfo& enumInfo<TCSSBorderStyle>();
template <> const EnumInfo& enumInfo<TCSSCursor>();
template <> const EnumInfo& enumInfo<TCSSDirection>();
template <> const EnumInfo& enumInfo<TCSSDisplay>();
template <> const EnumInfo& enumInfo<TCSSFontStyle>();
template <> const EnumInfo& enumInfo<TCSSFontVariant>();
template <> const EnumInfo& enumInfo<TCSSFontWeight>();
template <> const EnumInfo& enumInfo<TCSSListStyleType>();
template <> const EnumInfo& enumInfo<TCSSTextAlign>();
template <> const EnumInfo& enumInfo<TCSSTextTransform>();
template <> const EnumInfo& enumInfo<TCSSVisibility>();
template <> const EnumInfo& enumInfo<TCSSWhiteSpace>();
template <> const EnumInfo& enumInfo<TCSSTextDecoration>();
template <> const EnumInfo& enumInfo<TEffectsOnText>();
template <> const EnumInfo& enumInfo<TState>();
template <> const EnumInfo& enumInfo<TImageType>();
template <> const EnumInfo& enumInfo<TImageFormat>();
template <> const EnumInfo& enumInfo<TASXY>();

// A set of TCSSTextDecoration (bit n = member n); the empty set means not set.
class TCSSTextDecorations {
  public:
    constexpr TCSSTextDecorations() = default;
    constexpr TCSSTextDecorations(std::initializer_list<TCSSTextDecoration> members) {
        for (TCSSTextDecoration m : members)
            m_bits |= bit(m);
    }
    static constexpr TCSSTextDecorations fromBits(std::uint8_t bits) {
        TCSSTextDecorations s;
        s.m_bits = std::uint8_t(bits & AllBits);
        return s;
    }

    constexpr std::uint8_t bits() const { return m_bits; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr bool contains(TCSSTextDecoration m) const { return (m_bits & bit(m)) != 0; }
    constexpr TCSSTextDecorations with(TCSSTextDecoration m) const {
        return fromBits(std::uint8_t(m_bits | bit(m)));
    }
    constexpr TCSSTextDecorations without(TCSSTextDecoration m) const {
        return fromBits(std::uint8_t(m_bits & ~bit(m)));
    }
    constexpr TCSSTextDecorations operator|(TCSSTextDecorations o) const {
        return fromBits(std::uint8_t(m_bits | o.m_bits));
    }
    constexpr TCSSTextDecorations operator&(TCSSTextDecorations o) const {
        return fromBits(std::uint8_t(m_bits & o.m_bits));
    }
    constexpr bool operator==(const TCSSTextDecorations&) const = default;

    static constexpr std::uint8_t AllBits = 0x1F;

  private:
    static constexpr std::uint8_t bit(TCSSTextDecoration m) { return std::uint8_t(1u << unsigned(m)); }
    std::uint8_t m_bits = 0;
};

// ctdNone excludes every other decoration: it wins when newly requested (or
// requested alone), and is dropped from any other request.
TCSSTextDecorations assignTextDecorations(TCSSTextDecorations old, TCSSTextDecorations requested);

// ---------------------------------------------------------------------------
// Keywords

// The member name without its lower-case prefix, hyphenated at each further
// capital: cbrRepeatX -> "repeat-x", cfw100 -> "100".
QString CSSKeyword(const EnumInfo& info, int ordinal);
template <class E>
requires std::is_enum_v<E> QString CSSKeyword(E value) {
    return CSSKeyword(enumInfo<E>(), int(value));
}
// Members in ordinal order joined by single blanks ("underline overline").
QString CSSKeyword(TCSSTextDecorations set);

// ---------------------------------------------------------------------------
// Colours

// System colour n as an opaque TCSSColor. The generated page and the editor
// must agree, so this is a fixed light scheme rather than the desktop theme.
TCSSColor SystemColorToRGB(TCSSColor systemColor);
// "#RRGGBB" for opaque colours, else "rgba(r,g,b,a)" with a to three decimals.
QString CSSColorToText(TCSSColor color);
// A colour keyword of the 18-entry table, else CSSColorToText.
QString CSSColorToName(TCSSColor color);
// The 18 names plus the system colour names, compared case-insensitively.
std::optional<TCSSColor> CSSColorFromName(const QString& name);
// 0xAARRGGBB for the raster engine.
std::uint32_t ToColor32(TCSSColor color);

// ---------------------------------------------------------------------------
// Numbers and lengths. Every failing conversion raises QUOTEINVALIDVALUE.

// Optional sign, then decimal digits only, within 32 bits.
std::optional<std::int32_t> TryStrToInt(QStringView text);
std::int32_t StrToInt(const QString& text);
// Nearest integer, halves to even; clamped to the 32-bit range.
std::int32_t RoundHalfEven(double value);

double ParseDecimal(const QString& text);
// "<decimal>em" times the font size, or a plain integer of pixels.
float EmLengthToPixels(const QString& text, float fontSizePx);
// "<integer>%" of the reference (rounded), or a plain integer of pixels.
std::int32_t PercentLengthToPixels(const QString& text, std::int32_t reference);
// Keyword, "<decimal>em" of the inherited size or integer pixels; empty = inherited.
float FontSizeToPixels(const QString& text, float inheritedPx);

inline constexpr std::int32_t VerticalAlignTop = -2147483647;
inline constexpr std::int32_t VerticalAlignBottom = 2147483647;
// Offset of a span from the baseline for the given text metrics; "top" and
// "bottom" answer the two markers above.
std::int32_t VerticalAlignOffset(const QString& text, std::int32_t a, std::int32_t b, std::int32_t c,
                                 std::int32_t d, std::int32_t e);

// One background-position token against the free space (box minus image).
std::int32_t BackgroundPositionOffset(const QString& token, std::int32_t freeSpace);
// Top-left of the image in the box; false when the text is not a position.
bool ParseBackgroundPosition(const QString& text, const QRect& box, int imageWidth, int imageHeight,
                             QPoint& out);

// "n" or "n m"; false when either part is not a non-negative integer.
bool ParseRadiusPair(const QString& text, int& horizontal, int& vertical, bool& twoValued);

// ---------------------------------------------------------------------------
// Fonts

// The first family of a CSS list that is installed (generic families mapped to
// their usual faces), else the last one examined; empty for an empty list.
QString FontFamilyToInstalled(const QString& familyList);
// The generic family that fits a named one: "monospace", "serif" or "sans-serif".
QString GenericFamilyFor(const QString& family);
// The list ended by the generic family that fits its first family, unless it
// names a generic family already: what generated pages say, so that a page
// looks alike on machines without the named fonts.
QString WithGenericFamily(const QString& familyList);
// The one family the browser draws the list with, as Chromium picks on
// Linux: the list (ended by its generic family) is tried in order; a family
// counts when it is installed or a metric-compatible face of it is; the
// generic families stand for the browser's defaults (serif "Times New Roman",
// sans-serif "Arial", monospace "Monospace", others the standard font); when
// nothing counts, the standard font "Times New Roman". Fontconfig turns the
// result into the same face the browser gets.
QString BrowserFontFamily(const QString& familyList);
// Overrides the installed families (tests, headless runs); nullopt restores
// the font database of the running application.
void setInstalledFontFamilies(std::optional<QStringList> families);

// ---------------------------------------------------------------------------
// Validation on assignment: each returns the text to store or raises
// QUOTEINVALIDVALUE with the text as given. Empty text means not set and is valid.

QString ValidateFontSize(const QString& text);
QString ValidateMargin(const QString& text);  // also text-indent
QString ValidateSpacing(const QString& text); // letter- and word-spacing
QString ValidateLineHeight(const QString& text);
QString ValidateVerticalAlign(const QString& text);
QString ValidateBackgroundPosition(const QString& text);
QString ValidateBorderRadius(const QString& text);

// Element names: an ASCII letter, then ASCII letters, digits or "_".
bool IsValidElementName(const QString& name);
void ValidateElementName(const QString& name);

} // namespace pl
