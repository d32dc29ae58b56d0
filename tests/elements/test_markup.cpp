/*
 * Tests the markup helpers: scanning tags, blanking comments, escaping, encoding and decoding
 * character references, the named-entity table, letter case built on that table, text transforms
 * and tag renaming. Most tests walk a table of cases and compare each result with the expected
 * one, and SCOPED_TRACE names the failing input. ScanTag is driven as a caller would drive it,
 * with one cursor that each call moves past the next tag until a false return hands back the
 * trailing text. The case and transform tests use the entity table: in these cases, characters
 * outside ASCII count as letters only where entity names pair them.
 */
#include "elements/markup.h"

#include "qtprint.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace pl;


namespace {

QString str(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// ---------------------------------------------------------------------------
// Tags

TEST(MarkupScanTag, TagsAndTextInOrder) {
    // One expected ScanTag result. namePos is the index of the name's first character in the whole
    // text, so it is past the "/" of a closing tag: in "<b>x</i>y</b>" the "i" sits at 6.
    struct Tag {
        const char* before;
        const char* name;
        bool closing, empty;
        int namePos;
    };
    // rest is the text after the last tag, which the final, failing call reports in before.
    struct Case {
        const char* text;
        std::vector<Tag> tags;
        const char* rest;
    };
    const Case cases[] = {
        {"<b>x</i>y</b>",
         {{"", "b", false, false, 1}, {"x", "i", true, false, 6}, {"y", "b", true, false, 11}},
         ""},
        {"a<br/>b", {{"a", "br", false, true, 2}}, "b"},
        // A closing tag is never empty; its "/" stays in the name.
        {"</b/>", {{"", "b/", true, false, 2}}, ""},
        // No ">" later, or fewer than two characters after "<": plain text.
        {"a < b", {}, "a < b"},
        {"a <b", {}, "a <b"},
        {"x<b>y<cd", {{"x", "b", false, false, 2}}, "y<cd"},
        {"x<b>y<", {{"x", "b", false, false, 2}}, "y<"},
        {"a<>", {}, "a<>"},
        // Attributes are no part of the syntax: all up to ">" is the name, lower-cased.
        {"<A HREF=x>T</A>", {{"", "a href=x", false, false, 1}, {"T", "a", true, false, 13}}, ""},
        // The first ">" ends the tag, even past another "<".
        {"1 < 2 > 0", {{"1 ", " 2 ", false, false, 3}}, " 0"},
        {"<a <b>>", {{"", "a <b", false, false, 1}}, ">"},
        {"<>x", {{"", "", false, false, 1}}, "x"},
        // Instructions are passed over as text; an unterminated one is an ordinary "<".
        {"<?x?><b>", {{"<?x?>", "b", false, false, 6}}, ""},
        {"a<?x>?>b<?y?>c<i>", {{"a<?x>?>b<?y?>c", "i", false, false, 15}}, ""},
        {"<?x><b>", {{"", "?x", false, false, 1}, {"", "b", false, false, 5}}, ""},
        {"<?x?>", {}, "<?x?>"},
        {"", {}, ""},
    };
    // Every tag in a case comes from repeated calls on the same cursor, so each expectation also
    // checks that the previous call left the cursor in the right place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = str(c.text);
        int cursor = 0;
        TTagScan scan;
        for (const Tag& expected : c.tags) {
            // ASSERT stops the case here, so the scan fields of a call that found nothing are
            // never compared against a tag.
            ASSERT_TRUE(ScanTag(text, cursor, scan));
            EXPECT_EQ(scan.before, str(expected.before));
            EXPECT_EQ(scan.name, str(expected.name));
            EXPECT_EQ(scan.closing, expected.closing);
            EXPECT_EQ(scan.empty, expected.empty);
            EXPECT_EQ(scan.namePos, expected.namePos);
            ASSERT_LT(scan.namePos, text.size());
            // After a successful call the cursor sits just past the tag's ">", and namePos always
            // falls inside the text, even for "<>x", where it is 1.
            EXPECT_EQ(text[cursor - 1], u'>');
        }
        // Once no tag is left the call returns false, puts the rest of the text in before and
        // moves the cursor to the end.
        EXPECT_FALSE(ScanTag(text, cursor, scan));
        EXPECT_EQ(scan.before, str(c.rest));
        EXPECT_EQ(cursor, text.size());
        // Nothing of the last tag lingers.
        EXPECT_TRUE(scan.name.isEmpty());
        EXPECT_FALSE(scan.closing);
        EXPECT_FALSE(scan.empty);
        // -1 is the namePos reported when no tag was found.
        EXPECT_EQ(scan.namePos, -1);
    }
}

// Scanning begins at the cursor, not at the start. From 4, before is "old" (indices 4 to 6), and
// "</b>" spans 7 to 10, so the cursor ends at 11.
TEST(MarkupScanTag, StartsAtTheCursor) {
    const QString text = QStringLiteral("<b>bold</b> tail");
    TTagScan scan;
    int cursor = 4; // inside "bold"
    ASSERT_TRUE(ScanTag(text, cursor, scan));
    EXPECT_EQ(scan.before, QStringLiteral("old"));
    EXPECT_EQ(scan.name, QStringLiteral("b"));
    EXPECT_TRUE(scan.closing);
    EXPECT_EQ(cursor, 11);

    // With the cursor already at the end there is no tag and no text, and the cursor stays put.
    cursor = int(text.size());
    EXPECT_FALSE(ScanTag(text, cursor, scan));
    EXPECT_TRUE(scan.before.isEmpty());
    EXPECT_EQ(cursor, text.size());
}

// Each comment, delimiters included, becomes one filler per UTF-16 unit, so positions in the
// result match the input. "<!--x-->" is 8 units and yields 8 "#". An unterminated comment is
// blanked to the end.
TEST(MarkupComments, BlankedWithTheLengthKept) {
    struct Case {
        const char* text;
        char filler;
        const char* expected;
    };
    const Case cases[] = {
        {"<!--x-->y", '#', "########y"},
        {"a<!-- open", ' ', "a         "},
        {"a<!---->b<!-- c -->d", '.', "a.......b..........d"},
        // The closing "-->" must come after the whole opening "<!--".
        {"<!-->x-->y", '_', "_________y"},
        {"<!->x<!-", '_', "<!->x<!-"},
        {"<b>\u00e4<!--\u00e4-->", '*', "<b>\u00e4********"},
        {"", '#', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BlankComments(str(c.text), QChar::fromLatin1(c.filler)), str(c.expected));
    }
}

// ---------------------------------------------------------------------------
// Character references

TEST(MarkupReferences, EscapeMarkup) {
    struct Case {
        const char* text;
        bool keepApostrophes;
        const char* expected;
    };
    const Case cases[] = {
        {"a&b<c>\"d'e", false, "a&amp;b&lt;c&gt;&quot;d&apos;e"},
        {"a&b<c>\"d'e", true, "a&amp;b&lt;c&gt;&quot;d'e"},
        {"&amp;", false, "&amp;amp;"},
        {"\u00e4 plain ;#", false, "\u00e4 plain ;#"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EscapeMarkup(str(c.text), c.keepApostrophes), str(c.expected));
    }
}

// EncodeNonAscii writes every character from 0x80 upward as a lowercase hex reference and leaves
// ASCII as it is, including "<", "&", tab and 0x7F. A surrogate pair becomes one reference to the
// combined code point, as in U+1F600.
TEST(MarkupReferences, EncodeNonAscii) {
    struct Case {
        // A QString rather than UTF-8 so that lone surrogates, which UTF-8 cannot hold, can be
        // built directly.
        QString text;
        const char* expected;
    };
    const Case cases[] = {
        {str("\u00c4"), "&#xc4;"},
        {str("a\u00e9b\u20ac"), "a&#xe9;b&#x20ac;"},
        {str("x\U0001F600y"), "x&#x1f600;y"},
        {str("\U0010FFFF"), "&#x10ffff;"},
        {str("\u0080\u00ff"), "&#x80;&#xff;"},
        // A surrogate without its partner still becomes one reference.
        {QString(QChar(0xD83D)) + u'x', "&#xd83d;x"},
        {QString(u'x') + QChar(0xDE00), "x&#xde00;"},
        {str("<&>\t\x7f"), "<&>\t\x7f"},
    };
    for (const Case& c : cases) {
        // Traced by the expected bytes, since the input may hold unpaired surrogates.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(EncodeNonAscii(c.text), QByteArray(c.expected));
    }
}

// DecodeEntities accepts decimal and x or X hex references with leading zeros up to 0x10FFFF.
// Names are exact and case-sensitive against the entity table. Anything malformed or out of range
// stays literal, and a "<?...?>" instruction becomes a single "?".
TEST(MarkupReferences, DecodeEntities) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // Decoded text is not read again.
        {"&amp;lt;", "&lt;"},
        {"&#65;&#x41;&#X41;", "AAA"},
        {"&#0065;&#xe4;&#XE4;", "A\u00e4\u00e4"},
        {"&#x1F600;&#128512;", "\U0001F600\U0001F600"},
        {"&#x10FFFF;", "\U0010FFFF"},
        {"&#x110000;&#1114112;", "&#x110000;&#1114112;"},
        {"&#;&#x;&#x4G;&#-65;&#+65;&# 65;&#65 ;&#6.5;", "&#;&#x;&#x4G;&#-65;&#+65;&# 65;&#65 ;&#6.5;"},
        {"&#xx41;&#41x;", "&#xx41;&#41x;"},
        {"&nosuch;&;", "&nosuch;&;"},
        // At most 10 characters between "&" and ";".
        {"&#x00000041;", "A"},
        {"&#x000000041;", "&#x000000041;"},
        {"&abcdefghijk;", "&abcdefghijk;"},
        {"&Agrave;&agrave;&AGRAVE;", "\u00c0\u00e0&AGRAVE;"},
        {"&apos;&quot;&nbsp;&euro;&hearts;", "'\"\u00a0\u20ac\u2665"},
        {"a & b; c", "a & b; c"},
        // Another "&" before the ";" leaves the first one literal.
        {"&a&amp;", "&a&"},
        {"&&lt;", "&<"},
        {"&lt", "&lt"},
        {"<?php echo 1?>", "?"},
        {"a<?x?>b<?y&amp;?>c", "a?b?c"},
        {"<?>x", "<?>x"},
        {"<?x", "<?x"},
        {"&lt;?x?>", "<?x?>"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeEntities(str(c.text)), str(c.expected));
    }
}

// Decoding undoes escaping with either apostrophe setting, and also undoes escaping followed by
// encoding. fromLatin1 is enough there because the encoded bytes are all ASCII. Escaping turns the
// "<" of "<?x?>" into "&lt;", so the instruction survives instead of collapsing to "?".
TEST(MarkupReferences, DecodingUndoesEscapingAndEncoding) {
    const char* texts[] = {
        "a&b<c>\"d'e",
        "&amp; &#65; &nosuch; &",
        "\u00c4gypten \u20ac \U0001F600 \u03a9",
        "<?x?> stays",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const QString s = str(text);
        EXPECT_EQ(DecodeEntities(EscapeMarkup(s, false)), s);
        EXPECT_EQ(DecodeEntities(EscapeMarkup(s, true)), s);
        EXPECT_EQ(DecodeEntities(QString::fromLatin1(EncodeNonAscii(EscapeMarkup(s, false)))), s);
    }
}

// ---------------------------------------------------------------------------
// Entity table

TEST(MarkupEntities, TableHasDistinctNamesAndCodes) {
    // The scan below covers only 0 to 0xFFFF, so finding all 253 records there shows that every
    // entity code lies in that range.
    EXPECT_EQ(EntityCount(), 253);
    // Every record names a code of its own, and the name leads back to it.
    int named = 0;
    std::set<QString> names;
    for (char32_t code = 0; code <= 0xFFFF; ++code) {
        const std::optional<QString> name = EntityNameOf(code);
        if (!name) continue;
        ++named;
        names.insert(*name);
        // The round trip name to code to name, together with 253 distinct names, shows the table
        // has neither duplicate names nor duplicate codes.
        EXPECT_EQ(EntityCode(*name), std::optional<char32_t>(code)) << name->toStdString();
    }
    EXPECT_EQ(named, 253);
    EXPECT_EQ(names.size(), 253u);
}

TEST(MarkupEntities, NamesAndCodes) {
    struct Case {
        const char* name;
        char32_t code;
    };
    const Case cases[] = {
        {"quot", 34},      {"amp", 38},      {"apos", 39},     {"lt", 60},      {"gt", 62},
        {"nbsp", 160},     {"shy", 173},     {"Auml", 196},    {"yuml", 255},   {"OElig", 338},
        {"Yuml", 376},     {"fnof", 402},    {"circ", 710},    {"Omega", 937},  {"sigmaf", 962},
        {"thetasym", 977}, {"piv", 982},     {"zwnj", 8204},   {"rlm", 8207},   {"permil", 8240},
        {"image", 8465},   {"euro", 8364},   {"lArr", 8656},   {"sdot", 8901},  {"lang", 9001},
        {"loz", 9674},     {"spades", 9824}, {"hearts", 9829}, {"diams", 9830},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EntityCode(str(c.name)), std::optional<char32_t>(c.code));
        EXPECT_EQ(EntityNameOf(c.code), std::optional<QString>(str(c.name)));
    }

    // Lookup is exact: no case folding, no trimming of spaces or ";", and the empty name fails.
    const char* unknown[] = {"AMP", "Nbsp", "nbsp ", "", "nosuch", "hellip;", "\u00e4"};
    for (const char* name : unknown) {
        SCOPED_TRACE(name);
        EXPECT_EQ(EntityCode(str(name)), std::nullopt);
    }
    // A NUL must not end the name early.
    EXPECT_EQ(EntityCode(QStringLiteral("amp") + QChar(0)), std::nullopt);
    // 0x152 + 2 is 0x154, the code just past oelig at 0x153, which has no entity. 0x110000 lies
    // beyond Unicode.
    for (char32_t code :
         {char32_t(0), char32_t('A'), char32_t(0x152 + 2), char32_t(0x1F600), char32_t(0x110000)})
        EXPECT_EQ(EntityNameOf(code), std::nullopt) << unsigned(code);
}

// ---------------------------------------------------------------------------
// Letter case

TEST(MarkupCase, LettersAndTheirPartners) {
    struct Case {
        char16_t c;
        bool isLetter, isUpper;
        char16_t upper, lower;
    };
    const Case cases[] = {
        {u'a', true, false, u'A', u'a'},
        {u'Z', true, true, u'Z', u'z'},
        {u'5', false, false, u'5', u'5'},
        {u'\'', false, false, u'\'', u'\''},
        {0xC0, true, true, 0xC0, 0xE0},        // Agrave
        {0xE0, true, false, 0xC0, 0xE0},       // agrave
        {0xC6, true, true, 0xC6, 0xE6},        // AElig
        {0xD0, true, true, 0xD0, 0xF0},        // ETH
        {0xFE, true, false, 0xDE, 0xFE},       // thorn
        {0xFF, true, false, 0x178, 0xFF},      // yuml, whose partner lies outside Latin-1
        {0x178, true, true, 0x178, 0xFF},      // Yuml
        {0x153, true, false, 0x152, 0x153},    // oelig
        {0x160, true, true, 0x160, 0x161},     // Scaron
        {0x3A9, true, true, 0x3A9, 0x3C9},     // Omega
        {0x3C3, true, false, 0x3A3, 0x3C3},    // sigma
        {0x3C2, false, false, 0x3C2, 0x3C2},   // sigmaf has no partner
        {0xDF, false, false, 0xDF, 0xDF},      // szlig
        {0xB5, false, false, 0xB5, 0xB5},      // micro
        {0xD7, false, false, 0xD7, 0xD7},      // times
        {0x105, false, false, 0x105, 0x105},   // no entity: not a letter here
        {0x2020, true, false, 0x2021, 0x2020}, // dagger/Dagger pair by name
        // larr/lArr pair by name, but neither name starts with a capital.
        {0x2190, true, false, 0x2190, 0x2190},
        {0x21D0, true, false, 0x21D0, 0x21D0},
    };
    for (const Case& c : cases) {
        const QChar ch(c.c);
        SCOPED_TRACE(testing::PrintToString(ch));
        EXPECT_EQ(IsCaseLetter(ch), c.isLetter);
        EXPECT_EQ(IsUpperLetter(ch), c.isUpper);
        EXPECT_EQ(ToUpperLetter(ch), QChar(c.upper));
        EXPECT_EQ(ToLowerLetter(ch), QChar(c.lower));
    }
}

TEST(MarkupCase, ConversionsAreConsistentOverAllCharacters) {
    int letters = 0;
    // Every character from 128 to 0xFFFF is checked. ASSERT stops at the first failure instead of
    // flooding the output over some 65,000 codes.
    for (char32_t code = 128; code <= 0xFFFF; ++code) {
        const QChar c{char16_t(code)};
        const QChar upper = ToUpperLetter(c), lower = ToLowerLetter(c);
        if (!IsCaseLetter(c)) {
            ASSERT_EQ(upper, c);
            ASSERT_EQ(lower, c);
            continue;
        }
        ++letters;
        // A conversion goes to the other case and back again.
        if (upper != c) {
            ASSERT_TRUE(IsUpperLetter(upper));
            ASSERT_EQ(ToLowerLetter(upper), c);
        }
        if (lower != c) {
            ASSERT_FALSE(IsUpperLetter(lower));
            ASSERT_EQ(ToUpperLetter(lower), c);
        }
    }
    // 30 Latin-1, 24 Greek, 3 more Latin and 7 symbol pairs.
    EXPECT_EQ(letters, 128);
}

// Capitalize upper-cases a letter only when the character before it is neither a letter nor a
// digit. Thus "3d" and "a1b" keep their small letters, while "_", "-", "'", "×" and a surrogate
// pair each start a new word. previousChar 0 behaves as the start of the text. Uppercase and
// Lowercase use the same partners, so ß and U+0104 stay as they are.
TEST(MarkupCase, TransformText) {
    struct Case {
        const char* piece;
        TextTransform t;
        char16_t previous;
        const char* expected;
    };
    const Case cases[] = {
        {"hello wORLD \u00e4gypten 3d", TextTransform::Capitalize, 0, "Hello WORLD \u00c4gypten 3d"},
        {"\u00e7a-va l'\u00e9t\u00e9", TextTransform::Capitalize, 0, "\u00c7a-Va L'\u00c9t\u00e9"},
        {"a1b c_d x\u00d7y", TextTransform::Capitalize, 0, "A1b C_D X\u00d7Y"},
        {"\u03b1\u03b2\u03b3 \u03b4", TextTransform::Capitalize, 0, "\u0391\u03b2\u03b3 \u0394"},
        // The piece continues a word, or starts a new one, after previousChar.
        {"hello", TextTransform::Capitalize, u'x', "hello"},
        {"hello", TextTransform::Capitalize, 0xE0, "hello"},
        {"hello", TextTransform::Capitalize, u'5', "hello"},
        {"hello", TextTransform::Capitalize, u' ', "Hello"},
        {"hello", TextTransform::Capitalize, u'-', "Hello"},
        {"Hello World", TextTransform::Uppercase, 0, "HELLO WORLD"},
        {"\u00c4gypten \u00ff \u0153 \u00df", TextTransform::Uppercase, 0,
         "\u00c4GYPTEN \u0178 \u0152 \u00df"},
        {"\u00c0\u00c9 \u00df \u0104B \u03a3", TextTransform::Lowercase, 0,
         "\u00e0\u00e9 \u00df \u0104b \u03c3"},
        {"aB\u00e4", TextTransform::None, 0, "aB\u00e4"},
        {"\U0001F600a", TextTransform::Capitalize, 0, "\U0001F600A"},
        {"", TextTransform::Capitalize, 0, ""},
    };
    for (const Case& c : cases) {
        // The previous character is part of the trace because the same piece recurs with several
        // of them.
        SCOPED_TRACE(std::string(c.piece) + " after U+" + std::to_string(unsigned(c.previous)));
        EXPECT_EQ(TransformText(str(c.piece), c.t, QChar(c.previous)), str(c.expected));
    }
}

// A tag is renamed when its whole name matches the old one in either case, as "<x/>" does for "X".
// The new name is written as given, and attributes, comments, text with a stray "<" and other
// names such as "Xy" are left alone.
TEST(MarkupRename, TagsOfTheOldNameTakeTheNewOne) {
    const struct {
        const char *text, *renamed;
    } cases[] = {
        {"<X>t</X>", "<Y>t</Y>"},
        {"a <x/> b", "a <Y/> b"},
        {"<X class=\"a\">t</X>", "<Y class=\"a\">t</Y>"},
        {"<Xy>t</Xy>", "<Xy>t</Xy>"},            // another element
        {"<!-- <X> --><X>t</X>", "<!-- <X> --><Y>t</Y>"}, // comments stay
        {"a < X and X > b", "a < X and X > b"},  // no tag
        {"<b><X>t</X></b>", "<b><Y>t</Y></b>"},
    };
    // The cases are plain ASCII, so Latin-1 conversion is exact.
    for (const auto& c : cases)
        EXPECT_EQ(RenameTags(QString::fromLatin1(c.text), QStringLiteral("X"), QStringLiteral("Y")), QLatin1String(c.renamed))
            << c.text;
    // Renames made together: each tag once, whatever the order.
    const QHash<QString, QString> swap{{QStringLiteral("a"), QStringLiteral("B")}, {QStringLiteral("b"), QStringLiteral("C")}};
    // With a map, each tag is renamed once: "<a>" becomes "<B>" and is not then taken by the "b"
    // to "C" entry. Keys match "</A>" regardless of case.
    EXPECT_EQ(RenameTags(QStringLiteral("<a>1</A><b/><i>2</i>"), swap), QStringLiteral("<B>1</B><C/><i>2</i>"));
}
