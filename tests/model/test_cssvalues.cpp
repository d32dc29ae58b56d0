/*
 * Checks the value layer that turns stored style data into CSS text and pixels and back:
 * enumeration keywords and their name tables, text decoration sets, colours in both directions,
 * strict number, length and position parsers, validators that normalize or reject what a user
 * types, and the choice of font family. Most tests run a table of cases through one function and
 * compare each result, with SCOPED_TRACE or a streamed value naming the failing row. Failures are
 * read as PlError text through errorText and compared with the message that invalid builds. The
 * font tests install a fixed family list first and clear it at the end, because those functions
 * depend on that shared setting.
 */
#include "model/cssvalues.h"
#include "model/messages.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <functional>
#include <limits>
#include <optional>
#include <string>

using namespace pl;

namespace {

// The user-visible text of the error a call raises; empty when it raises none.
template <class F> QString errorText(F&& f) {
    // Runs the callable once. Only PlError is caught, so any other exception still fails the test,
    // and a normal return falls through to the empty result.
    try {
        f();
    } catch (const PlError& e) {
        return e.text();
    }
    return {};
}

// Builds the one message form that the parsers and validators are expected to raise, quoting the
// text exactly as given: invalid("12a") gives "12a" in double quotes, followed by is not a valid
// value.
QString invalid(const QString& value) {
    return QStringLiteral("\"%1\" is not a valid value").arg(value);
}

} // namespace

// ---------------------------------------------------------------------------
// Enumerations and keywords

TEST(CSSKeyword, MemberNamesBecomeHyphenatedKeywords) {
    // Each row pairs a keyword that CSSKeyword has already produced with the hyphenated text
    // expected, so every conversion runs while the table is built and the loop only compares.
    struct Case {
        QString actual;
        const char* expected;
    } cases[] = {
        {CSSKeyword(cbrRepeatX), "repeat-x"},
        {CSSKeyword(cbrNoRepeat), "no-repeat"},
        {CSSKeyword(ccuNeResize), "ne-resize"},
        {CSSKeyword(ccuEResize), "e-resize"},
        {CSSKeyword(cfvSmallCaps), "small-caps"},
        {CSSKeyword(cdsListItem), "list-item"},
        {CSSKeyword(cfw100), "100"},
        {CSSKeyword(cfw900), "900"},
        {CSSKeyword(cbsSolid), "solid"},
        {CSSKeyword(cbsInherit), "inherit"},
        {CSSKeyword(cttUppercase), "uppercase"},
        {CSSKeyword(cwsNowrap), "nowrap"},
        {CSSKeyword(clsLowerRoman), "lower-roman"},
        {CSSKeyword(cdiRtl), "rtl"},
        {CSSKeyword(ctdLineThrough), "line-through"},
        // Prefixes that are not three letters long.
        {CSSKeyword(etOnly), "only"},
        {CSSKeyword(hsOverDown), "over-down"},
        {CSSKeyword(ifSemiTransparent), "semi-transparent"},
        {CSSKeyword(asXY), "x-y"},
        // The document's member name is misspelt; the page must get the CSS word.
        {CSSKeyword(clsDisk), "disc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, QLatin1StringView(c.expected));
}

// Ordinals outside the enumeration's table, above it or below it, give an empty string rather than
// an error.
TEST(CSSKeyword, OutOfRangeOrdinalGivesEmptyText) {
    EXPECT_EQ(CSSKeyword(enumInfo<TCSSCursor>(), 17), QString());
    EXPECT_EQ(CSSKeyword(enumInfo<TCSSCursor>(), -1), QString());
}

TEST(EnumInfo, TablesMatchTheEnumerations) {
    // The last member's ordinal and name pin both the count and the order.
    struct Case {
        const EnumInfo& info;
        int last;
        const char* lastName;
        const char* typeName;
    } cases[] = {
        {enumInfo<TCSSBackgroundAttachment>(), cbaFixed, "cbaFixed", "TCSSBackgroundAttachment"},
        {enumInfo<TCSSBackgroundRepeat>(), cbrNoRepeat, "cbrNoRepeat", "TCSSBackgroundRepeat"},
        {enumInfo<TCSSBorderStyle>(), cbsOutset, "cbsOutset", "TCSSBorderStyle"},
        {enumInfo<TCSSCursor>(), ccuHelp, "ccuHelp", "TCSSCursor"},
        {enumInfo<TCSSDirection>(), cdiRtl, "cdiRtl", "TCSSDirection"},
        {enumInfo<TCSSDisplay>(), cdsNone, "cdsNone", "TCSSDisplay"},
        {enumInfo<TCSSFontStyle>(), cfsOblique, "cfsOblique", "TCSSFontStyle"},
        {enumInfo<TCSSFontVariant>(), cfvSmallCaps, "cfvSmallCaps", "TCSSFontVariant"},
        {enumInfo<TCSSFontWeight>(), cfw900, "cfw900", "TCSSFontWeight"},
        {enumInfo<TCSSListStyleType>(), clsUpperAlpha, "clsUpperAlpha", "TCSSListStyleType"},
        {enumInfo<TCSSTextAlign>(), ctaJustify, "ctaJustify", "TCSSTextAlign"},
        {enumInfo<TCSSTextTransform>(), cttNone, "cttNone", "TCSSTextTransform"},
        {enumInfo<TCSSVisibility>(), cviVisible, "cviVisible", "TCSSVisibility"},
        {enumInfo<TCSSWhiteSpace>(), cwsNowrap, "cwsNowrap", "TCSSWhiteSpace"},
        {enumInfo<TCSSTextDecoration>(), ctdBlink, "ctdBlink", "TCSSTextDecoration"},
        {enumInfo<TEffectsOnText>(), etOnly, "etOnly", "TEffectsOnText"},
        {enumInfo<TState>(), hsOverDown, "hsOverDown", "TState"},
        {enumInfo<TImageType>(), bitSplit, "bitSplit", "TImageType"},
        {enumInfo<TImageFormat>(), ifJPEG, "ifJPEG", "TImageFormat"},
        {enumInfo<TASXY>(), asXY, "asXY", "TASXY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        EXPECT_EQ(c.info.typeName, c.typeName);
        // Ordinals start at zero, so a table whose last member has ordinal n must hold n + 1
        // names. A missing or extra entry breaks this even when the last name matches.
        EXPECT_EQ(c.info.count(), c.last + 1);
        EXPECT_EQ(c.info.name(c.last), c.lastName);
        // indexOf is the reverse of name: looking up the last member's spelling must give back its
        // ordinal.
        EXPECT_EQ(c.info.indexOf(c.lastName), c.last);
    }
    // Spot checks inside the longer tables.
    EXPECT_EQ(enumInfo<TCSSBorderStyle>().indexOf("cbsSolid"), 5);
    // Lookup ignores case, so the all-capital spelling still finds ccuNeResize.
    EXPECT_EQ(enumInfo<TCSSCursor>().indexOf("CCUNERESIZE"), int(ccuNeResize));
    EXPECT_EQ(enumInfo<TCSSFontWeight>().indexOf("cfw400"), 8);
}

// ---------------------------------------------------------------------------
// Text decorations

TEST(TextDecorations, NoneIsExclusive) {
    using S = TCSSTextDecorations;
    // old is what the set held before, requested is what the caller assigns, and stored is what
    // assignTextDecorations must return. Afterwards none never sits beside another decoration, and
    // which side wins depends on whether none was already present in old.
    struct Case {
        S old, requested, stored;
        const char* why;
    } cases[] = {
        {S{ctdUnderline}, S{ctdUnderline, ctdNone}, S{ctdNone}, "none newly requested wins"},
        {S{ctdNone}, S{ctdOverline, ctdNone}, S{ctdOverline}, "none already there is dropped"},
        {S{ctdNone}, S{ctdNone}, S{ctdNone}, "none alone stays"},
        {S{ctdUnderline}, S{ctdNone}, S{ctdNone}, "none alone replaces"},
        {S{}, S{ctdUnderline, ctdBlink}, S{ctdUnderline, ctdBlink}, "plain set kept"},
        {S{ctdUnderline}, S{}, S{}, "empty set clears"},
        {S{ctdNone, ctdUnderline}, S{ctdNone, ctdLineThrough}, S{ctdLineThrough}, "old had none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Sets are compared as bits, so a failing row prints two integers. For example, the first
        // row expects only the ctdNone bit, because none was newly requested while the old set
        // lacked it.
        EXPECT_EQ(assignTextDecorations(c.old, c.requested).bits(), c.stored.bits());
    }
}

TEST(TextDecorations, SetOperationsAndKeywords) {
    TCSSTextDecorations s;
    EXPECT_TRUE(s.isEmpty());
    // with returns a new set and leaves s unchanged, hence the reassignment.
    s = s.with(ctdBlink).with(ctdUnderline);
    // 0x12 is 0x10 for ctdBlink plus 0x02 for ctdUnderline, so each member's bit is 1 shifted left
    // by its ordinal.
    EXPECT_EQ(s.bits(), 0x12);
    EXPECT_TRUE(s.contains(ctdBlink));
    EXPECT_FALSE(s.contains(ctdOverline));
    EXPECT_EQ(s.without(ctdBlink), TCSSTextDecorations{ctdUnderline});
    // fromBits keeps only the five low bits, one for each member from ctdNone to ctdBlink, so 0xFF
    // becomes 0x1F.
    EXPECT_EQ(TCSSTextDecorations::fromBits(0xFF).bits(), 0x1F);

    // Keywords follow ordinal order, not the order written.
    EXPECT_EQ(CSSKeyword(TCSSTextDecorations{ctdBlink, ctdLineThrough, ctdUnderline}),
              QStringLiteral("underline line-through blink"));
    EXPECT_EQ(CSSKeyword(TCSSTextDecorations{ctdNone}), QStringLiteral("none"));
    // An empty set gives empty text, not "none".
    EXPECT_EQ(CSSKeyword(TCSSTextDecorations{}), QString());
}

// ---------------------------------------------------------------------------
// Colours

TEST(Colors, TextForm) {
    // Colours are stored with red in the low byte and a transparency, not an opacity, in the top
    // byte. The text form prints opacity = (255 - transparency) / 255 to three decimals: a top
    // byte of 0x7F gives 128/255 = 0.502, 0x01 gives 0.996, and a zero top byte prints plain
    // #RRGGBB.
    struct Case {
        TCSSColor color;
        const char* text;
    } cases[] = {
        {0x000000, "#000000"},
        {0x0000FF, "#FF0000"}, // red sits in the low byte
        {0xABCDEF, "#EFCDAB"}, // upper-case hexadecimal
        {0x00FFFFFF, "#FFFFFF"},
        {0x7F0000FF, "rgba(255,0,0,0.502)"},
        {0x01010203, "rgba(3,2,1,0.996)"}, // the smallest transparency is not opaque
        {0xFE000000, "rgba(0,0,0,0.004)"},
        {CSSColorTransparent, "rgba(137,103,69,0.000)"},
        {CSSColorUndefined, ""},
        {CSSColorSystemBase + 24, "#FFFFE1"}, // system colours print as their RGB
        {CSSColorSystemBase + 8, "#000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(CSSColorToText(c.color), QLatin1StringView(c.text));
    }
}

// Both the Qt default locale and the C locale are switched to German, where the decimal separator
// is a comma, to show that the alpha fraction is formatted the same way under either.
TEST(Colors, AlphaUsesPointWhateverTheLocale) {
    const QLocale savedQt;
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The C locale may not be installed on every machine; the Qt default always switches.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Guards the premise: if the Qt locale had not switched, the checks below would prove nothing.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    const QString text = CSSColorToText(0x7F0000FF);
    const QString name = CSSColorToName(0x7F0000FF);
    // Both locales are restored as soon as the two results are taken, so the comparisons and every
    // later test run with the saved settings.
    std::setlocale(LC_ALL, savedC.c_str());
    QLocale::setDefault(savedQt);
    EXPECT_EQ(text, QStringLiteral("rgba(255,0,0,0.502)"));
    EXPECT_EQ(name, QStringLiteral("rgba(255,0,0,0.502)"));
}

// CSSColorToName prefers the sixteen named colours and Transparent, spelled with a capital letter.
// Every other colour gets the same text that CSSColorToText gives, and the undefined colour gives
// empty text.
TEST(Colors, NamesWrittenByTheGenerator) {
    struct Case {
        TCSSColor color;
        const char* name;
    } keywords[] = {
        {CSSColorUndefined, ""}, {CSSColorTransparent, "Transparent"},
        {0x000000, "Black"},     {0x000080, "Maroon"},
        {0x008000, "Green"},     {0x008080, "Olive"},
        {0x800000, "Navy"},      {0x800080, "Purple"},
        {0x808000, "Teal"},      {0x808080, "Gray"},
        {0xC0C0C0, "Silver"},    {0x0000FF, "Red"},
        {0x00FF00, "Lime"},      {0x00FFFF, "Yellow"},
        {0xFF0000, "Blue"},      {0xFF00FF, "Fuchsia"},
        {0xFFFF00, "Aqua"},      {0xFFFFFF, "White"},
    };
    for (const Case& c : keywords) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSSColorToName(c.color), QLatin1StringView(c.name));
        // Every keyword the generator writes reads back as the same value.
        EXPECT_EQ(CSSColorFromName(QString::fromLatin1(c.name)), c.color);
    }
    // 0x123456 matches no keyword, so the name is the hex form with the low byte first: 56, 34,
    // 12.
    EXPECT_EQ(CSSColorToName(0x123456), QStringLiteral("#563412"));
    // A top byte of 0x80 = 128 gives an opacity of 127/255 = 0.498.
    EXPECT_EQ(CSSColorToName(0x80FFFFFF), QStringLiteral("rgba(255,255,255,0.498)"));
    // Names are kept by colour: many colours, asked twice in turn, each keep their own.
    for (int round = 0; round < 2; ++round)
        for (TCSSColor c = 7; c < 0x1000000; c += 0x10451) {
            // Stepping by 0x10451 from 7 visits 252 colours below 0x1000000 in each round.
            // Checking Gray after each one shows that naming one colour never replaces the name
            // kept for another.
            ASSERT_EQ(CSSColorToName(c), CSSColorToText(c)) << c;
            ASSERT_EQ(CSSColorToName(0x808080), QStringLiteral("Gray"));
        }
    // System colours go out as their RGB, like the editor draws them.
    EXPECT_EQ(CSSColorToName(CSSColorSystemBase + 15), QStringLiteral("#F0F0F0"));
}

// Reading ignores case and also accepts the CSS system colour names, each of which maps to
// CSSColorSystemBase plus an index. ButtonFace and ThreeDFace share one index. Orange, hex text
// and a name with a trailing space all give no value.
TEST(Colors, NamesReadFromTheUser) {
    struct Case {
        const char* name;
        std::optional<TCSSColor> color;
    } cases[] = {
        {"red", 0x0000FF},
        {"NAVY", 0x800000},
        {"transparent", CSSColorTransparent},
        {"ScrollBar", CSSColorSystemBase + 0},
        {"buttonface", CSSColorSystemBase + 15},
        {"ThreeDFace", CSSColorSystemBase + 15},
        {"InfoBackground", CSSColorSystemBase + 24},
        {"WindowText", CSSColorSystemBase + 8},
        {"ThreeDLightShadow", CSSColorSystemBase + 22},
        {"AppWorkSpace", CSSColorSystemBase + 12},
        {"Orange", std::nullopt},
        {"#FF0000", std::nullopt},
        {"Red ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSSColorFromName(QString::fromLatin1(c.name)), c.color);
    }
}

// ToColor32 reorders the stored channels into alpha, red, green, blue and turns transparency into
// alpha. For 0x7F0000FF, alpha is 255 - 0x7F = 0x80 and red 0xFF moves up to bits 16 to 23, giving
// 0x80FF0000.
TEST(Colors, ToColor32MovesChannelsAndInvertsTransparency) {
    EXPECT_EQ(ToColor32(0x00332211), 0xFF112233u);
    EXPECT_EQ(ToColor32(0x7F0000FF), 0x80FF0000u);
    EXPECT_EQ(ToColor32(0xFF000000 + 5), 0xFFFFFFFFu); // system window colour, opaque
    // Only the alpha byte is checked for the transparent colour, so the colour bits it carries do
    // not matter here.
    EXPECT_EQ(ToColor32(CSSColorTransparent) >> 24, 0u);
}

// ---------------------------------------------------------------------------
// Numbers and lengths

TEST(Numbers, StrictIntegers) {
    // TryStrToInt accepts an optional sign followed by decimal digits, and nothing else anywhere
    // in the text. Spaces, units, fractions, hex and values past the int32 range give nullopt,
    // while -2147483648 still fits.
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0},
        {"12", 12},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5px", std::nullopt},
        {"1.5", std::nullopt},
        {"--5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.text)), c.value);
    }
    // StrToInt is the throwing form: on text that TryStrToInt rejects, it raises the invalid-value
    // message quoting the input.
    EXPECT_EQ(errorText([] { StrToInt(QStringLiteral("12a")); }), invalid(QStringLiteral("12a")));
}

TEST(Numbers, RoundHalfEven) {
    struct Case {
        double in;
        std::int32_t out;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4999, 2},
        {2.5001, 3},
        {13.2, 13},
        {-13.7, -14},
        {0.0, 0},
        {1e12, 2147483647},
        {-1e12, std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

// ParseDecimal takes an optional minus, then digits with at most one point followed by digits. A
// leading point as in .25 is accepted, but a trailing point, a plus, a comma or an exponent is
// rejected.
TEST(Numbers, ParseDecimal) {
    struct Case {
        const char* text;
        double value;
    } good[] = {{"0", 0},      {"1.5", 1.5},   {"-0.5", -0.5},      {"12", 12},
                {".25", 0.25}, {"0.66", 0.66}, {"-10.125", -10.125}};
    for (const Case& c : good)
        EXPECT_DOUBLE_EQ(ParseDecimal(QString::fromLatin1(c.text)), c.value) << c.text;
    for (const char* bad : {"", "-", ".", "5.", "1.2.3", "+1", "1,5", "1e3", " 1", "abc"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorText([&] { ParseDecimal(QString::fromLatin1(bad)); }),
                  invalid(QString::fromLatin1(bad)));
    }
}

TEST(Lengths, EmPercentAndFontSize) {
    // An em length is its number times the font size: 1.5 times 16 is 24. A bare number is already
    // in pixels and ignores the size, so "12" with size 0 stays 12.
    EXPECT_FLOAT_EQ(EmLengthToPixels(QStringLiteral("1.5em"), 16), 24.0f);
    EXPECT_FLOAT_EQ(EmLengthToPixels(QStringLiteral("-0.5em"), 10), -5.0f);
    EXPECT_FLOAT_EQ(EmLengthToPixels(QStringLiteral("-5"), 99), -5.0f);
    EXPECT_FLOAT_EQ(EmLengthToPixels(QStringLiteral("12"), 0), 12.0f);
    // The unit must be a lower-case em written directly after the number, so "1.5EM" and "1.5 em"
    // fail.
    for (const char* bad : {"5px", "1.5EM", "em", "1.5 em", "x"})
        EXPECT_FALSE(errorText([&] { EmLengthToPixels(QString::fromLatin1(bad), 10); }).isEmpty()) << bad;

    // Percentages of the reference round half to even: 50% of 5 is 2.5, giving 2; 150% of 3 is
    // 4.5, giving 4; 50% of 7 is 3.5, giving 4; and -50% of 5 gives -2. The last row shows that
    // 100% of the int32 maximum stays exact.
    struct Pct {
        const char* text;
        std::int32_t reference, px;
    } pct[] = {
        {"120%", 20, 24}, {"50%", 5, 2},  {"150%", 3, 4},  {"50%", 7, 4}, // halves to even
        {"-50%", 5, -2},  {"33%", 10, 3}, {"14", 100, 14}, {"0%", 77, 0}, {"100%", 2147483647, 2147483647},
    };
    for (const Pct& p : pct)
        EXPECT_EQ(PercentLengthToPixels(QString::fromLatin1(p.text), p.reference), p.px) << p.text;
    for (const char* bad : {"1.2em", "12px", "%", "1.5%", ""})
        EXPECT_FALSE(errorText([&] { PercentLengthToPixels(QString::fromLatin1(bad), 10); }).isEmpty())
            << bad;

    // Empty text keeps the inherited size, and the size keywords give fixed sizes that ignore it.
    // smaller divides the inherited size by 1.2 (24 gives 20), larger multiplies it by 1.2 (10
    // gives 12), em scales it, and a bare number is taken as pixels.
    struct Size {
        const char* text;
        float inherited, px;
    } sizes[] = {
        // The browser's sizes for its default of 16 pixels; relative sizes step by 1.2.
        {"", 17, 17},          {"xx-small", 50, 9}, {"x-small", 50, 10}, {"small", 50, 13},
        {"medium", 50, 16},    {"large", 50, 18},   {"x-large", 50, 24}, {"xx-large", 50, 32},
        {"smaller", 24, 20},   {"larger", 10, 12},  {"1.5em", 12, 18},   {"12", 30, 12},
    };
    for (const Size& s : sizes)
        EXPECT_FLOAT_EQ(FontSizeToPixels(QString::fromLatin1(s.text), s.inherited), s.px) << s.text;
    // Size keywords must be lower case, so "Large" is rejected.
    EXPECT_FALSE(errorText([] { FontSizeToPixels(QStringLiteral("Large"), 10); }).isEmpty());
}

TEST(Lengths, VerticalAlignOffsets) {
    // Distinct metrics so that each formula gives its own answer.
    const int a = 1, b = 10, c = 50, d = 3, e = 7;
    // The sign of a written length is inverted: "-4" gives 4, and "20%" gives -10, which matches
    // 20% of the metric c = 50. top and bottom give the extreme int32 values as markers rather
    // than distances.
    struct Case {
        const char* text;
        std::int32_t offset;
    } cases[] = {
        {"baseline", 0},
        {"super", 8},
        {"sub", 11},
        {"text-top", 6},
        {"text-bottom", 13},
        {"middle", 9},
        {"top", -2147483647},
        {"bottom", 2147483647},
        {"20%", -10},
        {"-4", 4},
        {"0", 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(VerticalAlignOffset(QString::fromLatin1(k.text), a, b, c, d, e), k.offset) << k.text;
    // Division truncates toward zero: -5 div 2 = -2.
    EXPECT_EQ(VerticalAlignOffset(QStringLiteral("sub"), 0, -5, 0, 0, 0), -2);
    // A real offset never collides with the bottom marker.
    EXPECT_NE(VerticalAlignOffset(QStringLiteral("-2147483648"), 0, 0, 0, 0, 0), 2147483647);
    // Keywords are matched only in lower case, and px and em units are not accepted.
    for (const char* bad : {"MIDDLE", "5px", "1em", "centre"})
        EXPECT_FALSE(
            errorText([&] { VerticalAlignOffset(QString::fromLatin1(bad), a, b, c, d, e); }).isEmpty())
            << bad;
}

// top and left give 0, bottom and right give the whole free space, and center gives half of it
// truncated toward zero (81 gives 40, -7 gives -3). Percentages take that share of the free space
// (-10% of 80 is -8), and px values are used as written.
TEST(BackgroundPosition, TokenOffsets) {
    struct Case {
        const char* token;
        std::int32_t freeSpace, offset;
    } cases[] = {
        {"top", 80, 0},    {"left", 80, 0},    {"0", 80, 0},       {"bottom", 80, 80},
        {"right", 80, 80}, {"center", 81, 40}, {"center", -7, -3}, {"25%", 80, 20},
        {"50%", 5, 2},     {"-10%", 80, -8},   {"7px", 80, 7},     {"-3px", 80, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackgroundPositionOffset(QString::fromLatin1(c.token), c.freeSpace), c.offset) << c.token;
    // Lengths need a px or % unit, and keywords must be lower case; a bare "0" is accepted, but a
    // bare "5" is not.
    for (const char* bad : {"5", "5em", "px", "1.5px", "Top", ""})
        EXPECT_EQ(errorText([&] { BackgroundPositionOffset(QString::fromLatin1(bad), 80); }),
                  invalid(QString::fromLatin1(bad)))
            << bad;
}

TEST(BackgroundPosition, PlacesTheImageInTheBox) {
    const QRect box(10, 20, 100, 50); // free space for a 20x10 image: 80 across, 40 down
    // Keywords may come in either order, in any case and with extra spaces, but two non-keywords
    // are read as horizontal then vertical: "25% 5px" gives x = 10 + 20 = 30 and y = 20 + 5 = 25.
    // An axis left unnamed is centred, so "bottom" puts x at 10 + 40 = 50.
    struct Case {
        const char* text;
        bool ok;
        QPoint at;
    } cases[] = {
        {"right top", true, {90, 20}},
        {"top right", true, {90, 20}},
        {"  RIGHT    Top ", true, {90, 20}},
        {"left bottom", true, {10, 60}},
        {"bottom", true, {50, 60}}, // a lone vertical keyword centres horizontally
        {"right", true, {90, 40}},
        {"center", true, {50, 40}},
        {"0", true, {10, 40}},
        {"25% 5px", true, {30, 25}},
        {"5px 25%", true, {15, 30}},
        {"5", false, {}},
        {"right 5", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from (-1, -1) means a parse that reports success without writing the point
        // fails the comparison.
        QPoint p(-1, -1);
        EXPECT_EQ(ParseBackgroundPosition(QString::fromLatin1(c.text), box, 20, 10, p), c.ok);
        if (c.ok) {
            EXPECT_EQ(p, c.at);
        }
    }
}

TEST(BorderRadius, Pairs) {
    // Accepts one or two unsigned integers without units, separated by any number of spaces. One
    // value is used for both radii, and two tells whether a second value was written. Units, a
    // third value, a minus sign and empty text are rejected.
    struct Case {
        const char* text;
        bool ok;
        int h, v;
        bool two;
    } cases[] = {
        {"5 8", true, 5, 8, true},     {"5", true, 5, 5, false},      {" 12 ", true, 12, 12, false},
        {"5   8", true, 5, 8, true},   {"0 0", true, 0, 0, true},     {"5px", false, 0, 0, false},
        {"5 8px", false, 0, 0, false}, {"5 8 9", false, 0, 0, false}, {"-5", false, 0, 0, false},
        {"", false, 0, 0, false},      {"a b", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Preset to -1 so that any value the parser fails to set shows up in the checks.
        int h = -1, v = -1;
        bool two = false;
        ASSERT_EQ(ParseRadiusPair(QString::fromLatin1(c.text), h, v, two), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(v, c.v);
        EXPECT_EQ(two, c.two);
    }
}

// ---------------------------------------------------------------------------
// Validation on assignment

TEST(Validation, StoredTextOrError) {
    using V = std::function<QString(const QString&)>;
    // The cases hold the validators by reference, so each one lives in a named std::function that
    // lasts for the whole loop.
    const V fontSize = ValidateFontSize, margin = ValidateMargin, spacing = ValidateSpacing,
            lineHeight = ValidateLineHeight, vAlign = ValidateVerticalAlign,
            bgPos = ValidateBackgroundPosition, radius = ValidateBorderRadius;
    // stored is the normalized text the validator returns. spacing, line-height and vertical-align
    // trim and lower-case (" NORMAL " gives "normal"), background-position trims but keeps case,
    // and margin rejects a leading space rather than trimming it.
    struct Case {
        const char* what;
        const V& validate;
        const char* text;
        const char* stored; // nullptr: rejected
    } cases[] = {
        {"font-size", fontSize, "12", "12"},
        {"font-size", fontSize, "1.5em", "1.5em"},
        {"font-size", fontSize, "-0.5em", "-0.5em"},
        {"font-size", fontSize, "larger", "larger"},
        {"font-size", fontSize, "x-large", "x-large"},
        {"font-size", fontSize, "", ""},
        {"font-size", fontSize, "10PX", nullptr},
        {"font-size", fontSize, "10px", nullptr},
        {"font-size", fontSize, "Larger", nullptr},
        {"margin", margin, "-5", "-5"},
        {"margin", margin, "1em", "1em"},
        {"margin", margin, "5px", nullptr},
        {"margin", margin, " 5", nullptr},
        {"spacing", spacing, " NORMAL ", "normal"},
        {"spacing", spacing, " 0.1EM", "0.1em"},
        {"spacing", spacing, "-2", "-2"},
        {"spacing", spacing, "   ", ""},
        {"spacing", spacing, "2px", nullptr},
        {"line-height", lineHeight, " 120% ", "120%"},
        {"line-height", lineHeight, "Normal", "normal"},
        {"line-height", lineHeight, "18", "18"},
        {"line-height", lineHeight, "1.2em", nullptr},
        {"line-height", lineHeight, "1.2", nullptr},
        {"vertical-align", vAlign, "MIDDLE", "middle"},
        {"vertical-align", vAlign, " Text-Bottom", "text-bottom"},
        {"vertical-align", vAlign, "-20%", "-20%"},
        {"vertical-align", vAlign, "10", "10"},
        {"vertical-align", vAlign, "5px", nullptr},
        {"background-position", bgPos, " Right Top ", "Right Top"},
        {"background-position", bgPos, "0", "0"},
        {"background-position", bgPos, "10px 50%", "10px 50%"},
        {"background-position", bgPos, "5", nullptr},
        {"background-position", bgPos, "left 5", nullptr},
        {"border-radius", radius, "5 8", "5 8"},
        {"border-radius", radius, "5", "5"},
        {"border-radius", radius, "5px", nullptr},
        {"border-radius", radius, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " \"" + c.text + "\"");
        const QString text = QString::fromLatin1(c.text);
        QString stored;
        // A validator either returns the text to store or raises, so the lambda saves the returned
        // text and both outcomes can be checked from one call.
        const QString error = errorText([&] { stored = c.validate(text); });
        if (c.stored) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(stored, QLatin1StringView(c.stored));
        } else {
            // The message quotes the text as the user typed it.
            EXPECT_EQ(error, invalid(text));
        }
    }
}

TEST(Validation, ElementNames) {
    // A name must start with an ASCII letter and continue with ASCII letters, digits or
    // underscores. The boolean test and the raising validator must agree on every row.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"Label1", true}, {"a", true},   {"Z_9_", true}, {"x_y", true},  {"", false},
        {"1abc", false},  {"_a", false}, {"a-b", false}, {"a b", false}, {"a.b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(IsValidElementName(name), c.ok);
        EXPECT_EQ(errorText([&] { ValidateElementName(name); }), c.ok ? QString() : invalid(name));
    }
    // Letters beyond ASCII are not identifiers of this system.
    EXPECT_FALSE(IsValidElementName(QStringLiteral("Bild\u00E4")));
    EXPECT_FALSE(IsValidElementName(QStringLiteral("\u00C4pfel")));
}

// ---------------------------------------------------------------------------
// Fonts

TEST(Fonts, FirstInstalledFamily) {
    // Installs a fixed family list so that results do not depend on the fonts of the machine
    // running the test.
    setInstalledFontFamilies(
        QStringList{QStringLiteral("Arial"), QStringLiteral("Verdana"), QStringLiteral("Courier New")});
    // Families are tried in list order, and generic names are mapped first: sans-serif to Arial,
    // monospace to Courier New, serif and fantasy to Times New Roman, cursive to Comic Sans MS.
    // The first installed family wins, matched regardless of case, and quotes and surrounding
    // spaces are dropped. If none is installed, the result is the last non-empty family examined,
    // after mapping.
    struct Case {
        const char* list;
        const char* family;
    } cases[] = {
        {"Verdana, Arial", "Verdana"},
        {"Tahoma, Verdana", "Verdana"},
        {"Tahoma, sans-serif", "Arial"},
        {"Tahoma,monospace", "Courier New"},
        {"verdana", "verdana"}, // installed whatever the case; kept as written
        {" 'Courier New' , serif", "Courier New"},
        {"Tahoma, Gill Sans", "Gill Sans"},   // none installed: the last one examined
        {"Tahoma, serif", "Times New Roman"}, // ... after mapping
        {"Tahoma, , ,", "Tahoma"},            // empty parts are skipped
        {"cursive", "Comic Sans MS"},
        {"fantasy", "Times New Roman"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontFamilyToInstalled(QString::fromLatin1(c.list)), QLatin1StringView(c.family)) << c.list;
    // Clears the list set above so that later tests do not see it.
    setInstalledFontFamilies(std::nullopt);
}

TEST(Fonts, TheFamilyTheBrowserDrawsWith) {
    // What this machine kind has: the metric-compatible faces, no Verdana.
    setInstalledFontFamilies(QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif"),
                                         QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans")});
    // Unlike FontFamilyToInstalled, a face that is not installed is replaced: Verdana falls back
    // to Arial and Georgia to Times New Roman. Helvetica is kept because Liberation Sans, which
    // has Arial's metrics, is installed. With nothing matching, including empty text, the result
    // is Times New Roman.
    struct Case {
        const char* list;
        const char* family;
    } cases[] = {
        {"Verdana", "Arial"},                               // not installed: its generic, sans-serif
        {"Georgia", "Times New Roman"},                     // ... serif
        {"Georgia, Times New Roman, serif", "Times New Roman"},
        {"Verdana, DejaVu Sans", "DejaVu Sans"},            // installed, second in the list
        {"Helvetica", "Helvetica"},                         // a face with Arial's metrics is installed
        {"'Courier New', monospace", "Courier New"},
        {"Tahoma, monospace", "Monospace"},
        {"MS Sans Serif", "Arial"},
        {"cursive", "Times New Roman"},                      // no such face: the standard font
        {"", "Times New Roman"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserFontFamily(QString::fromLatin1(c.list)), QLatin1StringView(c.family)) << c.list;
    // Clears the installed list before the WithGenericFamily checks run.
    setInstalledFontFamilies(std::nullopt);
    // Generated pages end a list with the generic family that fits it.
    const struct {
        const char *list, *css;
    } lists[] = {{"Verdana", "Verdana,sans-serif"},
                 {"Georgia, Times", "Georgia, Times,serif"},
                 {"Courier New", "Courier New,monospace"},
                 {"Arial, sans-serif", "Arial, sans-serif"},
                 {"", ""}};
    // Appends a comma and the fitting generic family without a space. A list that already ends
    // with sans-serif is left as it is, and empty text stays empty.
    for (const auto& l : lists) EXPECT_EQ(WithGenericFamily(QString::fromLatin1(l.list)), QLatin1StringView(l.css)) << l.list;
}
