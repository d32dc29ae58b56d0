// Value constructors, text access and the Windows-1252 table.
#include "streamtest.h"

#include <gtest/gtest.h>

#include <limits>

namespace pl::stream {
namespace {

TEST(StreamValue, MakeIntPicksTheSmallestTag) {
    struct Case {
        std::int64_t v;
        ValueType type;
    };
    // Each row sits on one side of a signed 8-, 16- or 32-bit limit, so 127 stays Int8 while 128
    // needs Int16, and an off-by-one in makeInt's range checks fails exactly one row.
    const Case cases[] = {
        {0, ValueType::Int8},
        {127, ValueType::Int8},
        {-128, ValueType::Int8},
        {128, ValueType::Int16},
        {-129, ValueType::Int16},
        {32767, ValueType::Int16},
        {-32768, ValueType::Int16},
        {32768, ValueType::Int32},
        {-32769, ValueType::Int32},
        {std::numeric_limits<std::int32_t>::max(), ValueType::Int32},
        {std::numeric_limits<std::int32_t>::min(), ValueType::Int32},
        {std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1, ValueType::Int64},
        {std::int64_t(std::numeric_limits<std::int32_t>::min()) - 1, ValueType::Int64},
        {std::numeric_limits<std::int64_t>::min(), ValueType::Int64},
    };
    for (const Case& c : cases) {
        Value v = Value::makeInt(c.v);
        // Streaming c.v puts the failing input in the message, because the loop gives no row
        // number.
        EXPECT_EQ(v.type, c.type) << c.v;
        // The payload must come back unchanged whatever tag was picked, down to the int64 minimum.
        EXPECT_EQ(v.integer, c.v);
        EXPECT_TRUE(v.isInteger());
    }
}

TEST(StreamValue, StringKindsFollowLengthAndContent) {
    // 255 bytes is the longest text the short String kind takes, and one more byte switches to
    // LString.
    EXPECT_EQ(Value::makeString(std::string(255, 'x')).type, ValueType::String);
    EXPECT_EQ(Value::makeString(std::string(256, 'x')).type, ValueType::LString);

    // makeWide narrows text whose units are all ASCII, so it is stored as plain bytes rather than
    // UTF-16.
    Value ascii = Value::makeWide(u"plain");
    EXPECT_EQ(ascii.type, ValueType::String);
    EXPECT_EQ(ascii.bytes, "plain");
    // Narrowed text still follows the length rule: 300 ASCII units exceed 255 and give LString.
    EXPECT_EQ(Value::makeWide(std::u16string(300, u'a')).type, ValueType::LString);

    Value cyrillic = Value::makeWide(u"A\u0410");
    EXPECT_EQ(cyrillic.type, ValueType::WString);
    // wide() hands back the UTF-16 text exactly as it was given.
    EXPECT_EQ(cyrillic.wide(), u"A\u0410");
    // U+00E9 fits the code page but is above 127: still a wide string.
    EXPECT_EQ(Value::makeWide(u"caf\u00E9").type, ValueType::WString);
}

TEST(StreamValue, ToWideDecodesEveryStringKind) {
    // A narrow String is decoded through the Windows-1252 table, so byte 0x80 does not become
    // U+0080.
    EXPECT_EQ(Value::makeString("\x80 caf\xE9").toWide(), u"\u20AC caf\u00E9");
    // A lone surrogate in a wide value passes through unchanged and is not replaced.
    EXPECT_EQ(test::wide(u"\u0410\xD800").toWide(), std::u16string(u"\u0410") + char16_t(0xD800));
    // The four-byte UTF-8 sequence must come out as a surrogate pair in the UTF-16 result.
    EXPECT_EQ(test::utf8("caf\xC3\xA9 \xF0\x9F\x98\x80").toWide(), u"caf\u00E9 \U0001F600");
    // Malformed UTF-8: a stray continuation byte, a truncated sequence, an
    // overlong form and an encoded surrogate each become one U+FFFD.
    EXPECT_EQ(test::utf8("a\x80"
                         "b\xE2\x82"
                         "c\xC0\xAF"
                         "d\xED\xA0\x80"
                         "e")
                  .toWide(),
              u"a\uFFFDb\uFFFDc\uFFFDd\uFFFDe");
    // A non-string value gives an empty string, not the number as text.
    EXPECT_EQ(Value::makeInt(5).toWide(), u"");
}

TEST(StreamValue, FindIgnoresCaseAndTheLastOfARepeatedNameWins) {
    ObjectNode o = test::object("T", "A",
                                {{"Left", Value::makeInt(1)},
                                 {"Style.Border.Color", Value::makeIdent("clRed")},
                                 {"left", Value::makeInt(2)}});
    // ASSERT stops the test before the next line dereferences a null result.
    ASSERT_NE(o.find("LEFT"), nullptr);
    // Both "Left" and "left" match the lookup, and the value 2 shows that the later entry is
    // returned.
    EXPECT_EQ(o.find("LEFT")->value.integer, 2);
    ASSERT_NE(o.find("style.border.color"), nullptr);
    EXPECT_EQ(o.find("style.border.color")->value.bytes, "clRed");
    // A dotted name is matched as one whole string, so a prefix of the path finds nothing.
    EXPECT_EQ(o.find("Style.Border"), nullptr);
    EXPECT_EQ(o.find("Top"), nullptr);
}

TEST(StreamCodePage, HighControlRangeMapsToWindows1252) {
    const std::pair<unsigned char, char16_t> cases[] = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026},
        {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039},
        {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018},
        {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
        {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D},
        {0x9E, 0x017E}, {0x9F, 0x0178}, {0x7F, 0x007F}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    // Each row is checked in both directions, so the decoder and the encoder must agree on every
    // listed byte.
    for (auto [byte, ch] : cases) {
        std::string b(1, char(byte));
        EXPECT_EQ(cp1252ToUtf16(b), std::u16string(1, ch)) << int(byte);
        EXPECT_EQ(utf16ToCp1252(std::u16string(1, ch)), b) << int(byte);
    }
}

TEST(StreamCodePage, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const std::u16string text = cp1252ToUtf16(all);
    // Exactly one UTF-16 unit per byte: no byte decodes to a pair or vanishes.
    ASSERT_EQ(text.size(), 256u);
    // This covers rows such as 0x81 and 0x8D, which decode to the same code point, so the encoder
    // must map those back to their byte.
    EXPECT_EQ(utf16ToCp1252(text), all);
}

TEST(StreamCodePage, CharactersWithoutAByteBecomeOneQuestionMarkEach) {
    EXPECT_EQ(utf16ToCp1252(u"\u0410b"), "?b");
    EXPECT_EQ(utf16ToCp1252(u"\u0080\u009F"), "??");  // C1 controls the table does not define
    // The encoder must join the pair and write a single '?', not one per unit.
    EXPECT_EQ(utf16ToCp1252(u"a\U0001F600b"), "a?b"); // a surrogate pair is one character
    // An unpaired low surrogate also yields exactly one '?'.
    EXPECT_EQ(utf16ToCp1252(std::u16string(1, char16_t(0xDC00))), "?");
}

} // namespace
} // namespace pl::stream
