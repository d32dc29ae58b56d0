/*
 * Converts the document's style values to and from CSS text. Enumeration members become keywords,
 * and packed colours become names or hex/rgba text. Length, font-size, alignment, position and
 * radius strings become pixel numbers. Colours keep red in the low byte and a transparency or
 * system-colour marker in the top byte. Parsers are strict and call raiseInvalidValue on bad text;
 * the Validate functions run them on user input and report the whole original text instead. Font
 * families are resolved against the installed list, which can be replaced for the process, and
 * per-thread caches drop their answers whenever that list's epoch or the presence of a GUI
 * application changes.
 */
#include "model/cssvalues.h"

#include "model/messages.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace pl {

// ---------------------------------------------------------------------------
// Enumeration tables

#define PL_ENUM_INFO(Type, ...)                                                                              \
    template <> const EnumInfo& enumInfo<Type>() {                                                           \
        static constexpr std::string_view names[] = {__VA_ARGS__};                                           \
        static const EnumInfo info{#Type, std::span<const std::string_view>(names)};                         \
        return info;                                                                                         \
    }

// Each use specialises enumInfo for one type: the name's position in its list is the ordinal that
// info.name and info.count work with, so CSSKeyword and the decoration loop below read names by
// that position.
PL_ENUM_INFO(TCSSBackgroundAttachment, "cbaInherit", "cbaScroll", "cbaFixed")
PL_ENUM_INFO(TCSSBackgroundRepeat, "cbrInherit", "cbrRepeat", "cbrRepeatX", "cbrRepeatY", "cbrNoRepeat")
PL_ENUM_INFO(TCSSBorderStyle, "cbsInherit", "cbsNone", "cbsHidden", "cbsDotted", "cbsDashed", "cbsSolid",
             "cbsDouble", "cbsGroove", "cbsRidge", "cbsInset", "cbsOutset")
PL_ENUM_INFO(TCSSCursor, "ccuInherit", "ccuAuto", "ccuCrosshair", "ccuDefault", "ccuPointer", "ccuMove",
             "ccuEResize", "ccuNeResize", "ccuNwResize", "ccuNResize", "ccuSeResize", "ccuSwResize",
             "ccuSResize", "ccuWResize", "ccuText", "ccuWait", "ccuHelp")
PL_ENUM_INFO(TCSSDirection, "cdiInherit", "cdiLtr", "cdiRtl")
PL_ENUM_INFO(TCSSDisplay, "cdsInherit", "cdsInline", "cdsBlock", "cdsListItem", "cdsNone")
PL_ENUM_INFO(TCSSFontStyle, "cfsInherit", "cfsNormal", "cfsItalic", "cfsOblique")
PL_ENUM_INFO(TCSSFontVariant, "cfvInherit", "cfvNormal", "cfvSmallCaps")
PL_ENUM_INFO(TCSSFontWeight, "cfwInherit", "cfwNormal", "cfwBold", "cfwBolder", "cfwLighter", "cfw100",
             "cfw200", "cfw300", "cfw400", "cfw500", "cfw600", "cfw700", "cfw800", "cfw900")
PL_ENUM_INFO(TCSSListStyleType, "clsInherit", "clsDisk", "clsCircle", "clsSquare", "clsNone", "clsDecimal",
             "clsLowerRoman", "clsUpperRoman", "clsLowerAlpha", "clsUpperAlpha")
PL_ENUM_INFO(TCSSTextAlign, "ctaInherit", "ctaLeft", "ctaRight", "ctaCenter", "ctaJustify")
PL_ENUM_INFO(TCSSTextTransform, "cttInherit", "cttCapitalize", "cttUppercase", "cttLowercase", "cttNone")
PL_ENUM_INFO(TCSSVisibility, "cviInherit", "cviHidden", "cviVisible")
PL_ENUM_INFO(TCSSWhiteSpace, "cwsInherit", "cwsNormal", "cwsPre", "cwsNowrap")
PL_ENUM_INFO(TCSSTextDecoration, "ctdNone", "ctdUnderline", "ctdOverline", "ctdLineThrough", "ctdBlink")
PL_ENUM_INFO(TEffectsOnText, "etInclude", "etExclude", "etOnly")
PL_ENUM_INFO(TState, "hsNormal", "hsOver", "hsDown", "hsOverDown")
PL_ENUM_INFO(TImageType, "bitInherit", "bitTile", "bitStretch", "bitImage", "bitSplit")
PL_ENUM_INFO(TImageFormat, "ifInherit", "ifSimple", "ifSemiTransparent", "ifJPEG")
PL_ENUM_INFO(TASXY, "asNone", "asX", "asY", "asXY")

#undef PL_ENUM_INFO

TCSSTextDecorations assignTextDecorations(TCSSTextDecorations old, TCSSTextDecorations requested) {
    // The result is exactly {ctdNone} when none is newly requested or is all that is asked;
    // otherwise none is dropped. Old {ctdUnderline} with requested {ctdNone, ctdOverline} gives
    // {ctdNone}, while old {ctdNone} with requested {ctdNone, ctdUnderline} gives {ctdUnderline},
    // so picking a decoration clears none.
    const TCSSTextDecorations noneOnly{ctdNone};
    if ((requested.contains(ctdNone) && !old.contains(ctdNone)) || requested == noneOnly) return noneOnly;
    return requested.without(ctdNone);
}

// ---------------------------------------------------------------------------
// Keywords

QString CSSKeyword(const EnumInfo& info, int ordinal) {
    const std::string_view name = info.name(ordinal);
    // The document keeps the member's historical name, but browsers only know "disc".
    if (name == "clsDisk") return QStringLiteral("disc");
    // Skips the lower-case type prefix; each later capital becomes lower case with a hyphen before
    // it except at the start, so "cbrRepeatX" gives "repeat-x", "ccuNeResize" gives "ne-resize"
    // and "cfw100" gives "100".
    std::size_t i = 0;
    while (i < name.size() && name[i] >= 'a' && name[i] <= 'z')
        ++i;
    QString out;
    out.reserve(qsizetype(name.size() - i) + 4);
    for (bool first = true; i < name.size(); ++i, first = false) {
        const char ch = name[i];
        if (ch >= 'A' && ch <= 'Z') {
            if (!first) out += QLatin1Char('-');
            out += QLatin1Char(char(ch - 'A' + 'a'));
        } else {
            out += QLatin1Char(ch);
        }
    }
    return out;
}

QString CSSKeyword(TCSSTextDecorations set) {
    // Members are visited in ordinal order, so {ctdUnderline, ctdLineThrough} gives "underline
    // line-through"; an empty set gives an empty string.
    QStringList words;
    const EnumInfo& info = enumInfo<TCSSTextDecoration>();
    for (int m = 0; m < info.count(); ++m)
        if (set.contains(TCSSTextDecoration(m))) words << CSSKeyword(info, m);
    return words.join(QLatin1Char(' '));
}

// ---------------------------------------------------------------------------
// Colours

namespace {

// Red goes in the low byte and blue in bits 16 to 23, so rgb(0x99, 0xB4, 0xD1) is 0xD1B499, the
// layout CSSColorToText unpacks.
constexpr TCSSColor rgb(unsigned r, unsigned g, unsigned b) {
    return r | (g << 8) | (b << 16);
}

struct NamedColor {
    const char* name;
    TCSSColor value;
};

// The first 18 entries are the keywords the generator writes; the rest are
// understood when typed.
constexpr NamedColor kColorNames[] = {
    {"", CSSColorUndefined},
    {"Transparent", CSSColorTransparent},
    {"Black", 0x000000},
    {"Maroon", 0x000080},
    {"Green", 0x008000},
    {"Olive", 0x008080},
    {"Navy", 0x800000},
    {"Purple", 0x800080},
    {"Teal", 0x808000},
    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},
    {"Red", 0x0000FF},
    {"Lime", 0x00FF00},
    {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},
    {"Fuchsia", 0xFF00FF},
    {"Aqua", 0xFFFF00},
    {"White", 0xFFFFFF},
    {"ActiveBorder", CSSColorSystemBase + 10},
    {"ActiveCaption", CSSColorSystemBase + 2},
    {"AppWorkSpace", CSSColorSystemBase + 12},
    {"Background", CSSColorSystemBase + 1},
    {"ButtonFace", CSSColorSystemBase + 15},
    {"ButtonHighlight", CSSColorSystemBase + 20},
    {"ButtonText", CSSColorSystemBase + 18},
    {"CaptionText", CSSColorSystemBase + 9},
    {"GrayText", CSSColorSystemBase + 17},
    {"Highlight", CSSColorSystemBase + 13},
    {"HighlightText", CSSColorSystemBase + 14},
    {"InactiveBorder", CSSColorSystemBase + 11},
    {"InactiveCaption", CSSColorSystemBase + 3},
    {"InfoBackground", CSSColorSystemBase + 24},
    {"InfoText", CSSColorSystemBase + 23},
    {"Menu", CSSColorSystemBase + 4},
    {"MenuText", CSSColorSystemBase + 7},
    {"ScrollBar", CSSColorSystemBase + 0},
    {"ThreeDDarkShadow", CSSColorSystemBase + 21},
    {"ThreeDFace", CSSColorSystemBase + 15},
    {"ThreeDHighlight", CSSColorSystemBase + 20},
    {"ThreeDLightShadow", CSSColorSystemBase + 22},
    {"ThreeDShadow", CSSColorSystemBase + 16},
    {"Window", CSSColorSystemBase + 5},
    {"WindowFrame", CSSColorSystemBase + 6},
    {"WindowText", CSSColorSystemBase + 8},
};
// Only this many leading entries are searched when writing, so the system colour names are read
// but never produced.
constexpr std::size_t kWrittenColorNames = 18;
// Pins the table size, so adding or removing a name forces a look at kWrittenColorNames too.
static_assert(std::size(kColorNames) == 44);

// A light desktop scheme, index = system colour number.
constexpr std::array<TCSSColor, CSSSystemColorCount> kSystemColors = {
    rgb(0xC8, 0xC8, 0xC8), // 0 scroll bar
    rgb(0x00, 0x00, 0x00), // 1 desktop background
    rgb(0x99, 0xB4, 0xD1), // 2 active caption
    rgb(0xBF, 0xCD, 0xDB), // 3 inactive caption
    rgb(0xF0, 0xF0, 0xF0), // 4 menu
    rgb(0xFF, 0xFF, 0xFF), // 5 window
    rgb(0x64, 0x64, 0x64), // 6 window frame
    rgb(0x00, 0x00, 0x00), // 7 menu text
    rgb(0x00, 0x00, 0x00), // 8 window text
    rgb(0x00, 0x00, 0x00), // 9 caption text
    rgb(0xB4, 0xB4, 0xB4), // 10 active border
    rgb(0xF4, 0xF7, 0xFC), // 11 inactive border
    rgb(0xAB, 0xAB, 0xAB), // 12 application workspace
    rgb(0x33, 0x99, 0xFF), // 13 highlight
    rgb(0xFF, 0xFF, 0xFF), // 14 highlight text
    rgb(0xF0, 0xF0, 0xF0), // 15 button face
    rgb(0xA0, 0xA0, 0xA0), // 16 button shadow
    rgb(0x6D, 0x6D, 0x6D), // 17 grey text
    rgb(0x00, 0x00, 0x00), // 18 button text
    rgb(0x43, 0x4E, 0x54), // 19 inactive caption text
    rgb(0xFF, 0xFF, 0xFF), // 20 button highlight
    rgb(0x69, 0x69, 0x69), // 21 3D dark shadow
    rgb(0xE3, 0xE3, 0xE3), // 22 3D light
    rgb(0x00, 0x00, 0x00), // 23 info text
    rgb(0xFF, 0xFF, 0xE1), // 24 info background
    rgb(0xB5, 0xB5, 0xB5), // 25 (unused)
    rgb(0x00, 0x66, 0xCC), // 26 hot light
    rgb(0xB9, 0xD1, 0xEA), // 27 active caption gradient
    rgb(0xD7, 0xE4, 0xF2), // 28 inactive caption gradient
    rgb(0x33, 0x99, 0xFF), // 29 menu highlight
    rgb(0xF0, 0xF0, 0xF0), // 30 menu bar
};

} // namespace

// For a system colour the offset from CSSColorSystemBase indexes kSystemColors, whose entries
// carry a zero top byte; any other colour is returned unchanged.
TCSSColor SystemColorToRGB(TCSSColor c) {
    return IsSystemColor(c) ? kSystemColors[c - CSSColorSystemBase] : c;
}

QString CSSColorToText(TCSSColor color) {
    if (color == CSSColorUndefined) return QString();
    // A system colour's top byte is a marker, not a transparency.
    color = SystemColorToRGB(color);
    // Channels come from the low three bytes, red lowest; an opaque colour prints as upper-case
    // "#RRGGBB", so rgb(0x33, 0x99, 0xFF) writes "#3399FF".
    const unsigned r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    if (IsOpaqueColor(color))
        return QStringLiteral("#%1%2%3")
            .arg(r, 2, 16, QLatin1Char('0'))
            .arg(g, 2, 16, QLatin1Char('0'))
            .arg(b, 2, 16, QLatin1Char('0'))
            .toUpper();
    // The top byte holds transparency, so alpha is its complement: a top byte of 0x80 gives alpha
    // 127 and the text "rgba(r,g,b,0.498)".
    const unsigned alpha = 255 - (color >> 24);
    // QString::number never uses the locale: CSS needs "." whatever the user's settings.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(r)
        .arg(g)
        .arg(b)
        .arg(QString::number(double(alpha) / 255.0, 'f', 3));
}

QString CSSColorToName(TCSSColor color) {
    // A page names the same few colours again and again; the name table is
    // searched from its start. The answer depends on the colour alone.
    struct Kept {
        TCSSColor color = 0;
        bool set = false;
        QString name;
    };
    // Sixty-four slots per thread, picked by mixing bits of the colour; a colour landing on an
    // occupied slot replaces that entry, so the cache never grows. For example 0x0000FF lands in
    // slot 63.
    thread_local std::array<Kept, 64> kept;
    Kept& k = kept[(color ^ (color >> 11) ^ (color >> 24)) & 63];
    if (k.set && k.color == color) return k.name;
    QString name;
    // The search stops at the first match among the written names; a colour with none, including
    // every system colour, falls back to CSSColorToText and so comes out as its RGB text.
    for (std::size_t i = 0; i < kWrittenColorNames && name.isNull(); ++i)
        if (kColorNames[i].value == color) name = QString::fromLatin1(kColorNames[i].name);
    if (name.isNull()) name = CSSColorToText(color);
    k = Kept{color, true, name};
    return name;
}

std::optional<TCSSColor> CSSColorFromName(const QString& name) {
    // Every entry is tried, case-insensitively and in table order, so names sharing a value such
    // as "ButtonFace" and "ThreeDFace" read as the same colour.
    for (const NamedColor& n : kColorNames)
        if (name.compare(QLatin1StringView(n.name), Qt::CaseInsensitive) == 0) return n.value;
    return std::nullopt;
}

// Repacks as 0xAARRGGBB after resolving system colours, with alpha the complement of the stored
// transparency byte: rgb(0x33, 0x99, 0xFF) with a zero top byte gives 0xFF3399FF.
std::uint32_t ToColor32(TCSSColor color) {
    color = SystemColorToRGB(color);
    const std::uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    const std::uint32_t alpha = 255 - (color >> 24);
    return (alpha << 24) | (r << 16) | (g << 8) | b;
}

// ---------------------------------------------------------------------------
// Numbers and lengths

std::optional<std::int32_t> TryStrToInt(QStringView text) {
    // Accepts one optional sign and then only ASCII digits; an empty string, a bare sign, blanks
    // or any suffix such as "px" give nullopt.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9') return std::nullopt;
        value = value * 10 + (ch - u'0');
        // Digits accumulate in 64 bits and stop once past 2^31, the magnitude of the smallest
        // int32, so "-2147483648" parses while "2147483648" and "+2147483648" fail the check after
        // negation.
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return std::int32_t(value);
}

std::int32_t StrToInt(const QString& text) {
    const auto v = TryStrToInt(text);
    // Same as TryStrToInt, but bad text goes to raiseInvalidValue.
    if (!v) raiseInvalidValue(text);
    return *v;
}

// Rounds to nearest with ties to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2; NaN
// gives 0 and out-of-range values saturate at the int32 limits.
std::int32_t RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (value <= lo) return std::numeric_limits<std::int32_t>::min();
    if (value >= hi) return std::numeric_limits<std::int32_t>::max();
    const double fl = std::floor(value);
    const double diff = value - fl;
    double r = fl;
    // For a negative floor fmod returns a negative remainder, as fmod(-3, 2) is -1, so an odd
    // negative floor also steps up to its even neighbour on a tie.
    if (diff > 0.5)
        r = fl + 1;
    else if (diff == 0.5)
        r = std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1;
    return std::int32_t(r);
}

namespace {

// n * reference / 100, rounded halves to even, computed exactly.
std::int32_t percentOf(std::int64_t n, std::int64_t reference) {
    const std::int64_t num = n * reference;      // both within 32 bits: no overflow
    std::int64_t q = num / 100, rem = num % 100; // truncated toward zero
    if (rem < 0) {                               // floor division
        rem += 100;
        --q;
    }
    // -5 percent of 30 is -150: truncation gives q -1 and rem -50, flooring makes q -2 and rem 50,
    // and the even q stays, giving -2, which is -1.5 rounded to even. 5 percent of 30 gives q 1
    // and rem 50, and the odd q rounds up to 2.
    if (rem > 50 || (rem == 50 && (q & 1) != 0)) ++q;
    return std::int32_t(std::clamp<std::int64_t>(q, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// Reads an optional '-', decimal digits and an optional '.' with digits, nothing else: no '+',
// exponent or blanks. "1.25" gives 1 + 25/100; ".5" is accepted, while "", "-", "5." and "1.2.3"
// call raiseInvalidValue.
double ParseDecimal(const QString& text) {
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative) ++i;
    double intPart = 0;
    int intDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++intDigits)
        intPart = intPart * 10 + (text[i].unicode() - u'0');
    double fraction = 0, scale = 1;
    int fracDigits = 0;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        for (++i; i < text.size() && isDigit(text[i]); ++i, ++fracDigits) {
            fraction = fraction * 10 + (text[i].unicode() - u'0');
            scale *= 10;
        }
        // "5." is no number; ".5" is.
        if (fracDigits == 0) raiseInvalidValue(text);
    }
    if (i != text.size() || intDigits + fracDigits == 0) raiseInvalidValue(text);
    const double value = intPart + fraction / scale;
    return negative ? -value : value;
}

// An "em" suffix scales the decimal by the font size, so "1.5em" at 16 px gives 24; anything else
// must be a whole pixel count without a unit, so "12px" is rejected by StrToInt.
float EmLengthToPixels(const QString& text, float fontSizePx) {
    if (text.endsWith(QLatin1StringView("em")))
        return float(ParseDecimal(text.first(text.size() - 2))) * fontSizePx;
    return float(StrToInt(text));
}

std::int32_t PercentLengthToPixels(const QString& text, std::int32_t reference) {
    // A '%' suffix takes a whole-number percentage of reference through percentOf: "50%" of 31 is
    // 15.5, rounded to the even 16. Other text must be a plain integer.
    if (text.endsWith(QLatin1Char('%'))) return percentOf(StrToInt(text.first(text.size() - 1)), reference);
    return StrToInt(text);
}

float FontSizeToPixels(const QString& text, float inheritedPx) {
    // Empty text inherits. Keywords match exactly, so "Large" falls through to the length parser
    // and is rejected there.
    if (text.isEmpty()) return inheritedPx;
    static const struct {
        const char* keyword;
        float px;
    } sizes[] = {// the browser's sizes for its default of 16 pixels
                 {"xx-small", 9}, {"x-small", 10}, {"small", 13},   {"medium", 16},
                 {"large", 18},   {"x-large", 24}, {"xx-large", 32}};
    for (const auto& s : sizes)
        if (text == QLatin1StringView(s.keyword)) return s.px;
    // Relative sizes step by 1.2, as browsers step them.
    if (text == QLatin1StringView("smaller")) return inheritedPx / 1.2f;
    if (text == QLatin1StringView("larger")) return inheritedPx * 1.2f;
    // Otherwise an em length relative to the inherited size, such as "2em" at 10 px giving 20, or
    // a whole pixel count.
    return EmLengthToPixels(text, inheritedPx);
}

std::int32_t VerticalAlignOffset(const QString& text, std::int32_t a, std::int32_t b, std::int32_t c,
                                 std::int32_t d, std::int32_t e) {
    // Metrics are small; 64 bits keep odd inputs from overflowing.
    const std::int64_t A = a, B = b, D = d, E = e;
    std::int64_t r;
    // Each keyword picks a fixed formula over the metrics, and "top" and "bottom" return their
    // markers unclamped. Any other text is a length or a percentage of c, negated, so "50%" with c
    // 20 gives -10. Keywords are case-sensitive; ValidateVerticalAlign lower-cases first.
    if (text == QLatin1StringView("baseline"))
        r = 0;
    else if (text == QLatin1StringView("super"))
        r = B / 2 + E - D - A;
    else if (text == QLatin1StringView("sub"))
        r = E + B / 2 - A;
    else if (text == QLatin1StringView("text-top"))
        r = E - A;
    else if (text == QLatin1StringView("text-bottom"))
        r = B + E - A - D;
    else if (text == QLatin1StringView("top"))
        return VerticalAlignTop;
    else if (text == QLatin1StringView("bottom"))
        return VerticalAlignBottom;
    else if (text == QLatin1StringView("middle"))
        r = E + (B + D) / 2 - A - D;
    else
        r = -std::int64_t(PercentLengthToPixels(text, c));
    // Keep real offsets clear of the two markers.
    return std::int32_t(std::clamp<std::int64_t>(r, VerticalAlignTop + 1, VerticalAlignBottom - 1));
}

// Keywords and "0" are fixed points of the free space, and "center" halves it rounding toward
// zero. "%" takes a percentage of it through percentOf, and "px" gives an absolute offset. Any
// other token, including a unitless number other than "0", calls raiseInvalidValue. Free space is
// negative when the image is larger than the box: "center" with -7 gives -3.
std::int32_t BackgroundPositionOffset(const QString& token, std::int32_t freeSpace) {
    if (token == QLatin1StringView("top") || token == QLatin1StringView("left") ||
        token == QLatin1StringView("0"))
        return 0;
    if (token == QLatin1StringView("bottom") || token == QLatin1StringView("right")) return freeSpace;
    if (token == QLatin1StringView("center")) return freeSpace / 2;
    if (token.endsWith(QLatin1Char('%'))) {
        const auto n = TryStrToInt(QStringView(token).first(token.size() - 1));
        if (n) return percentOf(*n, freeSpace);
    } else if (token.endsWith(QLatin1StringView("px"))) {
        const auto n = TryStrToInt(QStringView(token).first(token.size() - 2));
        if (n) return *n;
    }
    raiseInvalidValue(token);
}

namespace {

// Splits at the first blank into two trimmed parts; false when there is none.
bool splitAtBlank(const QString& text, QString& first, QString& second) {
    // Only the first blank splits, so "1 2 3" gives "1" and "2 3", which the number parsers then
    // reject.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].isSpace()) {
            first = text.left(i).trimmed();
            second = text.mid(i + 1).trimmed();
            return true;
        }
    return false;
}

} // namespace

bool ParseBackgroundPosition(const QString& text, const QRect& box, int imageWidth, int imageHeight,
                             QPoint& out) {
    // A single token is horizontal with a vertical "center". Tokens naming the other axis are
    // swapped, so "top left" reads as horizontal "left" and vertical "top". For a box at (10,20)
    // sized 100x50, an image of 40x10 and "right 50%", x is 10 + 60 = 70 and y is 20 + 50% of 40 =
    // 40.
    const QString t = text.toLower().trimmed();
    QString h, v;
    if (!splitAtBlank(t, h, v)) {
        h = t;
        v = QStringLiteral("center");
    }
    if (v == QLatin1StringView("left") || v == QLatin1StringView("right") || h == QLatin1StringView("top") ||
        h == QLatin1StringView("bottom"))
        std::swap(h, v);
    // Offsets are added in 64 bits and clamped to int. A token that fails to parse is caught here,
    // so out is left untouched and the result is false.
    try {
        const std::int64_t x =
            std::int64_t(box.left()) + BackgroundPositionOffset(h, box.width() - imageWidth);
        const std::int64_t y =
            std::int64_t(box.top()) + BackgroundPositionOffset(v, box.height() - imageHeight);
        constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        out = QPoint(int(std::clamp(x, lo, hi)), int(std::clamp(y, lo, hi)));
        return true;
    } catch (const PlError&) {
        return false;
    }
}

// One value serves both radii, so "5" gives 5 and 5 with twoValued false, and "5 8" gives 5 and 8.
// On failure the outputs keep their old values.
bool ParseRadiusPair(const QString& text, int& horizontal, int& vertical, bool& twoValued) {
    const QString t = text.trimmed();
    QString hText, vText;
    const bool two = splitAtBlank(t, hText, vText);
    if (!two) hText = vText = t;
    const auto h = TryStrToInt(hText), v = TryStrToInt(vText);
    // A negative radius has no shape to draw.
    if (!h || !v || *h < 0 || *v < 0) return false;
    horizontal = *h;
    vertical = *v;
    twoValued = two;
    return true;
}

// ---------------------------------------------------------------------------
// Fonts

namespace {

// When set, this list stands in for the font database in installedFamilies; passing nullopt to
// setInstalledFontFamilies goes back to the database.
std::optional<QStringList>& injectedFamilies() {
    static std::optional<QStringList> families;
    return families;
}

// Bumped when the installed families are replaced: answers kept from before are dropped.
std::atomic<int> g_familiesEpoch{0};

// What answers about families were kept under: the epoch and whether the
// font database could be asked. renew() says whether that changed since.
struct FamiliesStamp {
    // The epoch starts below any value of g_familiesEpoch, so the first renew() on each thread
    // reports a change and fills its cache.
    int epoch = -1;
    bool gui = false;
    bool renew() {
        const int e = g_familiesEpoch.load(std::memory_order_acquire);
        // Without a QGuiApplication the font database is not asked, and an application created
        // later is noticed here as a change.
        const bool g = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (e == epoch && g == gui) return false;
        epoch = e;
        gui = g;
        return true;
    }
};

// The installed families, lower case, listed once per thread and epoch: the
// font database builds its list anew at every call, and labels ask per span.
const QSet<QString>& installedFamilies() {
    thread_local struct {
        FamiliesStamp stamp;
        QSet<QString> names;
    } cache;
    // With no injected list and no GUI application the set stays empty, so no family counts as
    // installed.
    if (cache.stamp.renew()) {
        cache.names.clear();
        if (const auto& injected = injectedFamilies())
            for (const QString& f : *injected) cache.names.insert(f.toLower());
        else if (cache.stamp.gui)
            for (const QString& f : QFontDatabase::families()) cache.names.insert(f.toLower());
    }
    return cache.names;
}

// The match ignores case because both sides are lower-cased.
bool isInstalledFamily(const QString& family) { return installedFamilies().contains(family.toLower()); }

// Strips one pair of matching quotes and trims inside, so "'Arial'" gives "Arial", while a
// mismatched pair is kept as typed.
QString unquoted(const QString& s) {
    if (s.size() >= 2 && (s.front() == QLatin1Char('"') || s.front() == QLatin1Char('\'')) &&
        s.back() == s.front())
        return s.mid(1, s.size() - 2).trimmed();
    return s;
}

} // namespace

void setInstalledFontFamilies(std::optional<QStringList> families) {
    injectedFamilies() = std::move(families);
    // The release increment pairs with the acquire load in FamiliesStamp::renew(), so each
    // per-thread cache refills on its next use.
    g_familiesEpoch.fetch_add(1, std::memory_order_release);
}

// Generic names become a fixed face before the check. The first listed family that is installed
// wins; otherwise the last non-empty one after mapping is returned, or an empty string if there is
// none. "Foo, serif" with neither installed gives "Times New Roman"; system-ui is not mapped here.
QString FontFamilyToInstalled(const QString& familyList) {
    static const struct {
        const char* generic;
        const char* face;
    } generics[] = {{"serif", "Times New Roman"},
                    {"sans-serif", "Arial"},
                    {"monospace", "Courier New"},
                    {"cursive", "Comic Sans MS"},
                    {"fantasy", "Times New Roman"}};
    QString last;
    for (const QString& raw : familyList.split(QLatin1Char(','))) {
        QString family = unquoted(raw.trimmed());
        if (family.isEmpty()) continue;
        for (const auto& g : generics)
            if (family.compare(QLatin1StringView(g.generic), Qt::CaseInsensitive) == 0) {
                family = QString::fromLatin1(g.face);
                break;
            }
        if (isInstalledFamily(family)) return family;
        last = family;
    }
    return last;
}

namespace {

const char* const genericFamilies[] = {"serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui"};

bool isGeneric(const QString& family) {
    for (const char* g : genericFamilies)
        if (family.compare(QLatin1StringView(g), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Splits on commas, unquotes and trims each name and drops empty ones, so "'A', ,B" gives A and B.
QStringList familiesOf(const QString& familyList) {
    QStringList out;
    for (const QString& raw : familyList.split(QLatin1Char(','))) {
        const QString family = unquoted(raw.trimmed());
        if (!family.isEmpty()) out << family;
    }
    return out;
}

// Faces with the same metrics, which fontconfig and the browser treat as one.
const std::vector<QStringList>& metricGroups() {
    static const std::vector<QStringList> groups = {
        {QStringLiteral("Arial"), QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
         QStringLiteral("Albany"), QStringLiteral("Albany AMT")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Times"), QStringLiteral("Liberation Serif"),
         QStringLiteral("Tinos"), QStringLiteral("Thorndale"), QStringLiteral("Thorndale AMT")},
        {QStringLiteral("Courier New"), QStringLiteral("Courier"), QStringLiteral("Liberation Mono"),
         QStringLiteral("Cousine"), QStringLiteral("Cumberland"), QStringLiteral("Cumberland AMT")},
        {QStringLiteral("Cambria"), QStringLiteral("Caladea")},
        {QStringLiteral("Calibri"), QStringLiteral("Carlito")},
    };
    return groups;
}

// A family also counts when any face in its metric group is installed, so "Helvetica" is available
// with only "Liberation Sans" installed, and the requested name is what browserFontFamily returns.
bool availableToBrowser(const QString& family) {
    if (isInstalledFamily(family)) return true;
    for (const QStringList& group : metricGroups())
        if (group.contains(family, Qt::CaseInsensitive))
            for (const QString& face : group)
                if (isInstalledFamily(face)) return true;
    return false;
}

} // namespace

// Order matters: monospace hints are checked first, so "DejaVu Sans Mono" is monospace, and "sans"
// comes before the serif hints, so "Sans Serif" is sans-serif. Names matching no hint default to
// sans-serif.
QString GenericFamilyFor(const QString& family) {
    const QString f = family.toLower();
    static const char* const mono[] = {"mono", "courier", "console", "consolas", "fixed", "typewriter", "terminal"};
    for (const char* m : mono)
        if (f.contains(QLatin1StringView(m))) return QStringLiteral("monospace");
    if (f.contains(QLatin1StringView("sans"))) return QStringLiteral("sans-serif");
    static const char* const serif[] = {"serif", "times", "georgia", "garamond", "roman", "palatino", "cambria",
                                        "book", "bodoni", "didot", "baskerville", "century", "tinos", "caladea"};
    for (const char* m : serif)
        if (f.contains(QLatin1StringView(m))) return QStringLiteral("serif");
    return QStringLiteral("sans-serif");
}

// Appends the generic guessed from the first family unless some listed family is already generic.
// Trailing commas are dropped first, so "Georgia, Verdana," gives "Georgia, Verdana,serif". A list
// with no names is returned unchanged.
QString WithGenericFamily(const QString& familyList) {
    const QStringList families = familiesOf(familyList);
    if (families.isEmpty()) return familyList;
    for (const QString& f : families)
        if (isGeneric(f)) return familyList;
    QString list = familyList.trimmed();
    while (list.endsWith(QLatin1Char(','))) list.chop(1);
    return list + QLatin1Char(',') + GenericFamilyFor(families.front());
}

namespace {

QString browserFontFamily(const QString& familyList) {
    const QString standard = QStringLiteral("Times New Roman");
    // WithGenericFamily ends every list that has names with a generic, so the loop returns at that
    // generic at the latest, and the final return is reached only for a list without names.
    // sans-serif maps to Arial, monospace to "Monospace" and other generics to Times New Roman.
    for (const QString& family : familiesOf(WithGenericFamily(familyList))) {
        if (family.compare(QLatin1StringView("sans-serif"), Qt::CaseInsensitive) == 0) return QStringLiteral("Arial");
        if (family.compare(QLatin1StringView("monospace"), Qt::CaseInsensitive) == 0) return QStringLiteral("Monospace");
        if (isGeneric(family)) return standard;
        if (availableToBrowser(family)) return family;
    }
    return standard;
}

} // namespace

// A document uses few family lists, asked for by every span of every label:
// the answers are kept per thread until the installed families change.
QString BrowserFontFamily(const QString& familyList) {
    thread_local struct {
        FamiliesStamp stamp;
        QHash<QString, QString> answers;
    } cache;
    // A change of epoch or GUI presence empties the answers before the lookup.
    if (cache.stamp.renew()) cache.answers.clear();
    if (const auto it = cache.answers.constFind(familyList); it != cache.answers.cend()) return *it;
    const QString answer = browserFontFamily(familyList);
    // Bounded: a session that edits many lists starts over rather than growing.
    if (cache.answers.size() >= 256) cache.answers.clear();
    cache.answers.insert(familyList, answer);
    return answer;
}

// ---------------------------------------------------------------------------
// Validation

namespace {

// Runs a check and turns any conversion failure into the error for the whole text.
template <class Check> void checkOrRaise(const QString& original, Check check) {
    // The check fails either by returning false or by raising PlError; either way the error names
    // the original, untrimmed text.
    bool ok = false;
    try {
        ok = check();
    } catch (const PlError&) {
        ok = false;
    }
    if (!ok) raiseInvalidValue(original);
}

} // namespace

QString ValidateFontSize(const QString& text) {
    // The comma expression discards the pixel value, so only a raised error fails. The size is
    // parsed against an inherited size of 0 and returned as typed.
    if (!text.isEmpty()) checkOrRaise(text, [&] { return (FontSizeToPixels(text, 0), true); });
    return text;
}

QString ValidateMargin(const QString& text) {
    if (!text.isEmpty()) checkOrRaise(text, [&] { return (EmLengthToPixels(text, 0), true); });
    return text;
}

QString ValidateSpacing(const QString& text) {
    // Spacing is returned trimmed and lower-cased. Empty text and "normal" pass unchecked;
    // anything else must be an em length or a whole pixel count.
    const QString t = text.trimmed().toLower();
    if (!t.isEmpty() && t != QLatin1StringView("normal"))
        checkOrRaise(text, [&] { return (EmLengthToPixels(t, 0), true); });
    return t;
}

QString ValidateLineHeight(const QString& text) {
    // Line height also accepts a whole percentage, since PercentLengthToPixels handles the '%'
    // suffix.
    const QString t = text.trimmed().toLower();
    if (!t.isEmpty() && t != QLatin1StringView("normal"))
        checkOrRaise(text, [&] { return (PercentLengthToPixels(t, 0), true); });
    return t;
}

QString ValidateVerticalAlign(const QString& text) {
    const QString t = text.trimmed().toLower();
    // The metrics only let the formulas run; the offset is discarded.
    if (!t.isEmpty()) checkOrRaise(text, [&] { return (VerticalAlignOffset(t, 10, 10, 5, 5, 5), true); });
    return t;
}

QString ValidateBackgroundPosition(const QString& text) {
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        QPoint p;
        // An empty box and image are enough to parse both tokens; only the false return matters
        // here.
        checkOrRaise(text, [&] { return ParseBackgroundPosition(t, QRect(), 0, 0, p); });
    }
    return t;
}

QString ValidateBorderRadius(const QString& text) {
    if (!text.isEmpty()) {
        int h = 0, v = 0;
        bool two = false;
        // Radius text is returned as typed; ParseRadiusPair rejects negatives, non-integers and a
        // third value.
        checkOrRaise(text, [&] { return ParseRadiusPair(text, h, v, two); });
    }
    return text;
}

// An ASCII letter first, then ASCII letters, digits or underscores: "a_1" passes, while "_a", "1a"
// and "é" fail.
bool IsValidElementName(const QString& name) {
    if (name.isEmpty()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digit = c >= u'0' && c <= u'9';
        if (i == 0 ? !letter : !(letter || digit || c == u'_')) return false;
    }
    return true;
}

void ValidateElementName(const QString& name) {
    if (!IsValidElementName(name)) raiseInvalidValue(name);
}

} // namespace pl
