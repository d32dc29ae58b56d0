// The resource form around a binary object, and how a file's form is told.
#include "streamtest.h"

#include <gtest/gtest.h>

namespace pl::stream {
namespace {

using namespace test;

TEST(StreamResource, HeaderLayout) {
    const std::string object = writeBinary(test::object("TPageContainer1", "PageContainer1"));
    const std::string resource = wrapResource(object, "TPageContainer1");
    // The header is 0xFF, then type 10 as a little-endian 16-bit value, then the class name in
    // upper case ending in 0, then flags 0x1030, then a 32-bit size. That comes to 21 bytes before
    // the size. Writing only the low size byte holds while the object is under 256 bytes.
    std::string header("\xFF\x0A\x00TPAGECONTAINER1\x00\x30\x10", 21);
    header += char(object.size());
    header += std::string(3, '\0');
    EXPECT_EQ(resource, header + object);
    EXPECT_EQ(unwrapResource(resource), object);
    EXPECT_EQ(readBinary(unwrapResource(resource)).name, "PageContainer1");
}

TEST(StreamResource, SizeDelimitsTheObject) {
    const std::string object = writeBinary(test::object("T", "A"));
    // Data after the announced size (padding) is not part of the object.
    EXPECT_EQ(unwrapResource(wrapResource(object, "T") + "pad"), object);
    // An empty object wraps and unwraps to empty.
    EXPECT_EQ(unwrapResource(wrapResource("", "T")), "");
}

TEST(StreamResource, EveryDamagedHeaderIsRefused) {
    // With class T the header is 11 bytes: the marker at 0, the type at 1 and 2, the name and its
    // end at 3 and 4, the flags at 5 and 6, and the size at 7 to 10.
    const std::string good = wrapResource(writeBinary(test::object("T", "A")), "T");
    auto patched = [&](std::size_t at, char c) {
        std::string s = good;
        s[at] = c;
        return s;
    };
    struct Case {
        const char* what;
        std::string data;
    };
    const Case cases[] = {
        {"marker", patched(0, '\xFE')},
        {"type low byte", patched(1, 11)},
        {"type high byte", patched(2, 1)},
        {"flags", patched(5, 0x31)},
        {"size beyond the data", patched(7, char(good.size()))},
        {"size with a high byte", patched(10, 1)},
        {"empty name", std::string("\xFF\x0A\x00\x00\x30\x10\x00\x00\x00\x00", 10)},
        {"name without its end", std::string("\xFF\x0A\x00TPF0", 7)},
        {"bare binary object", writeBinary(test::object("T", "A"))},
    };
    for (const Case& c : cases)
        EXPECT_THROW(unwrapResource(c.data), StreamError) << c.what;
    // The cut lengths run from 10, one byte short of the header, up to two bytes short of the
    // whole.
    for (std::size_t n = 0; n < good.size() - 11; ++n) // every cut inside header or object
        EXPECT_THROW(unwrapResource(good.substr(0, n + 10)), StreamError) << n;
    // An empty class name cannot be wrapped.
    EXPECT_THROW(wrapResource("TPF0", ""), StreamError);
}

TEST(StreamResource, TextIsToldByItsFirstCharacter) {
    struct Case {
        std::string data;
        bool text;
    };
    // The cases show that text is told by a leading object, inherited or inline keyword in any
    // case, or by a leading space, tab, vertical tab or carriage return. A newline, a byte order
    // mark, "end", other words, binary data and empty input do not count as text.
    const Case cases[] = {
        {"object A: T", true}, {"Object", true},    {"inherited", true},
        {"INLINE", true},      {" x", true},        {"\tx", true},
        {"\vx", true},         {"\rx", true},       {"\n", false},
        {"TPF0", false},       {"\xFF\x0A", false}, {"", false},
        {"x", false},          {"end", false},      {"\xEF\xBB\xBFobject", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(looksLikeText(c.data), c.text) << c.data;
}

TEST(StreamResource, ConversionsBetweenForms) {
    // The text uses CRLF line ends and a two-space indent, and binaryToText must reproduce exactly
    // that.
    const std::string text = "object A: T\r\n  P = 'x'\r\nend\r\n";
    const std::string binary = textToBinary(text);
    EXPECT_EQ(binary, writeBinary(readText(text)));
    EXPECT_EQ(binaryToText(binary), text);
    // Input that stops partway is refused in both directions.
    EXPECT_THROW(textToBinary("object"), StreamError);
    EXPECT_THROW(binaryToText("TPF0"), StreamError);
}

} // namespace
} // namespace pl::stream
