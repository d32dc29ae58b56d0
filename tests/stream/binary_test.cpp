// The binary form: exact bytes, and refusal of truncated or corrupt data.
#include "streamtest.h"

#include <gtest/gtest.h>

#include <limits>

namespace pl::stream {
namespace {

using namespace test;

// Each int becomes one char, so values from 0 to 255 each give a single byte.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s += char(b);
    return s;
}

// "TPF0", class T, name A, property P, then the value's bytes, then the ends.
std::string documentBytes(const std::string& valueBytes) {
    // The first 0 ends the property list and the second ends the list of children.
    return "TPF0" + bytes({1, 'T', 1, 'A', 1, 'P'}) + valueBytes + bytes({0, 0});
}

TEST(StreamBinary, ObjectLayout) {
    ObjectNode child = object("TB", "", {{"X", Value::makeInt(1)}});
    child.flags = ffInherited | ffChildPos;
    child.position = 3;
    ObjectNode inl = object("TC", "C");
    inl.flags = ffInline;
    ObjectNode root = object("TA", "A1",
                             {{"Left", Value::makeInt(5)},
                              {"W", Value::makeInt(300)},
                              {"H", Value::makeInt(70000)},
                              {"Big", Value::makeInt(5000000000)},
                              {"Neg", Value::makeInt(-2)}},
                             {child, inl});
    // Integers take the smallest tag that holds them, as little-endian: 5 as tag 2 with one byte,
    // 300 as tag 3 with 0x012C, 70000 as tag 4 with 0x00011170, and 5000000000 as tag 19 with
    // eight bytes. -2 fits tag 2 as 0xFE. A child's prefix byte is 0xF0 plus its flags (0xF3 and
    // 0xF4 here). The position 3 follows the prefix as an integer, before the class name.
    const std::string expected = "TPF0" + bytes({2, 'T', 'A', 2, 'A', '1'}) +                        //
                                 bytes({4, 'L', 'e', 'f', 't', 2, 5}) +                              //
                                 bytes({1, 'W', 3, 0x2C, 0x01}) +                                    //
                                 bytes({1, 'H', 4, 0x70, 0x11, 0x01, 0x00}) +                        //
                                 bytes({3, 'B', 'i', 'g', 19, 0x00, 0xF2, 0x05, 0x2A, 1, 0, 0, 0}) + //
                                 bytes({3, 'N', 'e', 'g', 2, 0xFE, 0}) + // end of properties
                                 bytes({0xF3, 2, 3, 2, 'T', 'B', 0, 1, 'X', 2, 1, 0, 0}) + //
                                 bytes({0xF4, 2, 'T', 'C', 1, 'C', 0, 0}) +                //
                                 bytes({0});                                               // end of children
    EXPECT_EQ(writeBinary(root), expected);
    // Trees are compared through dump rather than directly.
    EXPECT_EQ(dump(readBinary(expected)), dump(root));
}

TEST(StreamBinary, ValueBytes) {
    struct Case {
        Value value;
        std::string data;
    };
    // Each case gives the tag and payload expected for one value. Extended takes ten bytes: an
    // eight-byte mantissa with an explicit top bit, then the sign and exponent. Narrow strings
    // switch from tag 6 with a one-byte length to tag 12 with a four-byte length at 256 bytes.
    // Wide strings count UTF-16 units. Sets, lists and collections end with a 0 byte. A collection
    // item with an index writes it as an integer before its list tag.
    const Case cases[] = {
        {extended(1.5L), bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F})},
        {extended(-2.0L), bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0})},
        {single(1.5f), bytes({15, 0, 0, 0xC0, 0x3F})},
        {date(1.5), bytes({17, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        {doubleValue(1.5), bytes({21, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        {currency(15000), bytes({16, 0x98, 0x3A, 0, 0, 0, 0, 0, 0})},
        {Value::makeString("ab"), bytes({6, 2, 'a', 'b'})},
        {Value::makeString(""), bytes({6, 0})},
        {Value::makeString(std::string(256, 'x')), bytes({12, 0, 1, 0, 0}) + std::string(256, 'x')},
        {wide(u"\u0410a"), bytes({18, 2, 0, 0, 0, 0x10, 0x04, 'a', 0})},
        {utf8("\xC3\xA9"), bytes({20, 2, 0, 0, 0, 0xC3, 0xA9})},
        {Value::makeBinary("\x01\x02"), bytes({10, 2, 0, 0, 0, 1, 2})},
        {Value::makeIdent("alTop"), bytes({7, 5, 'a', 'l', 'T', 'o', 'p'})},
        {Value::makeBool(false), bytes({8})},
        {Value::makeBool(true), bytes({9})},
        {nil(), bytes({13})},
        {Value::makeSet({}), bytes({11, 0})},
        {Value::makeSet({"a", "bc"}), bytes({11, 1, 'a', 2, 'b', 'c', 0})},
        {list({}), bytes({1, 0})},
        {list({Value::makeInt(5), Value::makeString("a")}), bytes({1, 2, 5, 6, 1, 'a', 0})},
        {collection({}), bytes({14, 0})},
        {collection({item({{"X", Value::makeInt(1)}}), item(300, {})}),
         bytes({14, 1, 1, 'X', 2, 1, 0, 3, 0x2C, 0x01, 1, 0, 0})},
    };
    for (const Case& c : cases) {
        const std::string expected = documentBytes(c.data);
        // Each value is written and read back inside the one-property document built by
        // documentBytes.
        EXPECT_EQ(writeBinary(withProperty(c.value)), expected) << dump(c.value);
        EXPECT_EQ(dump(readBinary(expected)), dump(withProperty(c.value))) << dump(c.value);
    }
}

// Tags of integers and narrow strings follow from the value, whatever tag
// the bytes or the tree carried.
TEST(StreamBinary, IntegerAndNarrowStringTagsFollowTheValue) {
    // A tag 4 integer holding 5 must read back like the 8-bit form, and a tag 12 string of one
    // byte like the short form.
    const std::string wideInt = documentBytes(bytes({4, 5, 0, 0, 0}));
    EXPECT_EQ(dump(readBinary(wideInt)), dump(withProperty(Value::makeInt(5))));
    const std::string longShort = documentBytes(bytes({12, 1, 0, 0, 0, 'a'}));
    EXPECT_EQ(dump(readBinary(longShort)), dump(withProperty(Value::makeString("a"))));

    // Setting the type field to Int64 or LString does not change the tag the writer picks.
    Value int64Five = Value::makeInt(5);
    int64Five.type = ValueType::Int64;
    EXPECT_EQ(writeBinary(withProperty(int64Five)), documentBytes(bytes({2, 5})));
    Value lstringShort = Value::makeString("a");
    lstringShort.type = ValueType::LString;
    EXPECT_EQ(writeBinary(withProperty(lstringShort)), documentBytes(bytes({6, 1, 'a'})));
}

// A length byte of 240, which is 0xF0, would read as a prefix byte. The writer therefore puts a
// 0xF0 prefix with no flags before it, right after the four signature bytes.
TEST(StreamBinary, LongClassNamesGetAPrefixSoTheyAreNotTakenForOne) {
    ObjectNode o = object(std::string(240, 'T'), "A");
    const std::string data = writeBinary(o);
    EXPECT_EQ(std::uint8_t(data[4]), 0xF0);
    EXPECT_EQ(dump(readBinary(data)), dump(o));
}

TEST(StreamBinary, ObjectsOneAfterAnotherAndLists) {
    const ObjectNode a = object("TA", "A"), b = object("TB", "B", {{"X", Value::makeInt(1)}});
    // Two objects written back to back.
    const std::string two = writeBinary(a) + writeBinary(b);
    std::size_t pos = 0;
    // With a position, readBinary reads one object and advances the position to just past it.
    EXPECT_EQ(readBinary(two, pos).name, "A");
    EXPECT_EQ(pos, writeBinary(a).size());
    EXPECT_EQ(dump(readBinary(two, pos)), dump(b));
    EXPECT_EQ(pos, two.size());
    // Without a position, the data must hold exactly one object.
    EXPECT_THROW(readBinary(two), StreamError); // one object, then more data

    // The list form is the objects one after another, closed by a single 0 byte. An empty list is
    // that byte alone.
    const std::string list = writeBinaryList({a, b});
    EXPECT_EQ(list, two + '\0');
    std::vector<ObjectNode> back = readBinaryList(list);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(dump(back[1]), dump(b));
    EXPECT_TRUE(readBinaryList(std::string(1, '\0')).empty());
    EXPECT_EQ(writeBinaryList({}), std::string(1, '\0'));
    EXPECT_THROW(readBinaryList(two), StreamError);        // no terminator
    EXPECT_THROW(readBinaryList(list + "x"), StreamError); // data after it
    EXPECT_THROW(readBinaryList(""), StreamError);
}

// Builds one tree holding every value kind, plus a child with a position, so that truncation can
// hit each decoder.
ObjectNode everyKind() {
    ObjectNode child = object("TB", "B", {{"Y", wide(u"\u0410")}});
    child.flags = ffChildPos;
    child.position = 1;
    return object("TA", "A",
                  {{"I", Value::makeInt(-70000)},
                   {"E", extended(2.5L)},
                   {"S", single(0.5f)},
                   {"C", currency(1)},
                   {"D", date(2)},
                   {"F", doubleValue(3)},
                   {"N", Value::makeString("narrow")},
                   {"L", Value::makeString(std::string(300, 'l'))},
                   {"U", utf8("u")},
                   {"B", Value::makeBinary("bin")},
                   {"Id", Value::makeIdent("clRed")},
                   {"T", Value::makeBool(true)},
                   {"Z", nil()},
                   {"Set", Value::makeSet({"a", "b"})},
                   {"List", list({Value::makeInt(1), list({})})},
                   {"Col", collection({item(2, {{"X", Value::makeInt(1)}})})}},
                  {child});
}

TEST(StreamBinary, EveryTruncationIsAnError) {
    const std::string data = writeBinary(everyKind());
    ASSERT_EQ(dump(readBinary(data)), dump(everyKind()));
    // Every proper prefix, from empty to one byte short, must throw, both with and without a
    // position.
    for (std::size_t n = 0; n < data.size(); ++n) {
        EXPECT_THROW(readBinary(std::string_view(data).substr(0, n)), StreamError) << n;
        std::size_t pos = 0;
        EXPECT_THROW(readBinary(std::string_view(data).substr(0, n), pos), StreamError) << n;
    }
    // A start position past the end is refused, not read.
    std::size_t past = data.size() + 1;
    EXPECT_THROW(readBinary(data, past), StreamError);
}

TEST(StreamBinary, CorruptDataIsAnError) {
    // Each object is class T with an empty name and no properties, and the next object is its
    // child. The trailing zeros close the children one level at a time, so nested(n) goes n
    // objects deep.
    auto nested = [](int objects) {
        std::string s = "TPF0";
        for (int i = 0; i < objects; ++i)
            s += bytes({1, 'T', 0, 0});
        for (int i = 0; i < objects; ++i)
            s += bytes({0});
        return s;
    };
    // Builds n list tags inside one another as the value of P, followed by their n terminators.
    auto nestedLists = [](int lists) {
        return documentBytes(std::string(std::size_t(lists), '\x01') + std::string(std::size_t(lists), '\0'));
    };
    struct Case {
        const char* what;
        std::string data;
    };
    // Among the float cases, unnormal means a nonzero exponent with the mantissa's top bit clear,
    // and pseudo-denormal means a zero exponent with that bit set. Reserved words are refused in
    // any case, as "end" and "END" show.
    const Case cases[] = {
        {"signature", "TPF1" + bytes({1, 'T', 0, 0, 0})},
        {"unknown tag", documentBytes(bytes({22}))},
        {"null as a value", documentBytes(bytes({0}))},
        {"string longer than the data", documentBytes(bytes({6, 200, 'a'}))},
        {"long string length beyond the data", documentBytes(bytes({12, 0xF0, 0xFF, 0xFF, 0xFF, 'a'}))},
        {"wide string count beyond the data", documentBytes(bytes({18, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}))},
        {"wide string with half a unit", documentBytes(bytes({18, 1, 0, 0, 0, 'a'}))},
        {"binary length beyond the data", documentBytes(bytes({10, 0, 0, 0, 0x80}))},
        {"collection item without list tag", documentBytes(bytes({14, 2, 1, 9, 0, 0}))},
        {"collection index of another kind", documentBytes(bytes({14, 6, 0, 1, 0, 0}))},
        {"child position not an integer", "TPF0" + bytes({0xF2, 6, 0, 1, 'T', 0, 0, 0})},
        {"extended NaN", documentBytes(bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}))},
        {"extended infinity", documentBytes(bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}))},
        {"extended unnormal", documentBytes(bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}))},
        {"extended pseudo-denormal", documentBytes(bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0}))},
        {"single infinity", documentBytes(bytes({15, 0, 0, 0x80, 0x7F}))},
        {"date NaN", documentBytes(bytes({17, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F}))},
        {"double infinity", documentBytes(bytes({21, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F}))},
        {"empty class name", "TPF0" + bytes({0, 0, 0, 0})},
        {"class name with a blank", "TPF0" + bytes({3, 'T', ' ', 'A', 0, 0, 0})},
        {"object name with a quote", "TPF0" + bytes({1, 'T', 2, 'A', '\'', 0, 0})},
        {"property named end", "TPF0" + bytes({1, 'T', 0, 3, 'e', 'n', 'd', 9, 0, 0})},
        {"item property named END", documentBytes(bytes({14, 1, 3, 'E', 'N', 'D', 9, 0, 0}))},
        {"identifier starting with a digit", documentBytes(bytes({7, 2, '1', 'a'}))},
        {"empty identifier", documentBytes(bytes({7, 0}))},
        {"set member with a comma", documentBytes(bytes({11, 2, 'a', ',', 0}))},
        {"objects nested too deep", nested(MaxNesting + 1)},
        {"lists nested too deep", nestedLists(MaxNesting)},
        {"data after the object", writeBinary(object("T", "A")) + "x"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(readBinary(c.data), StreamError) << c.what;

    // Both bounds are tested from each side: these depths read, and one more is refused above.
    EXPECT_NO_THROW(readBinary(nested(MaxNesting)));
    EXPECT_NO_THROW(readBinary(nestedLists(MaxNesting - 1)));
    // A huge nesting attempt ends at the bound, not in a stack overflow.
    EXPECT_THROW(readBinary(nestedLists(1000000)), StreamError);
}

// Prefix flags beyond the three known ones are ignored; an empty prefix is allowed.
TEST(StreamBinary, PrefixFlags) {
    // 0xF8 carries only an unknown flag bit, so the flags read as 0.
    ObjectNode o = readBinary("TPF0" + bytes({0xF8, 1, 'T', 0, 0, 0}));
    EXPECT_EQ(o.flags, 0);
    EXPECT_EQ(o.className, "T");
    // 0xF6 carries flags 2 and 4, and the position that follows is the largest signed 64-bit
    // integer, as tag 19.
    o = readBinary("TPF0" +
                   bytes({0xF6, 19, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 'T', 0, 0, 0}));
    EXPECT_EQ(o.flags, ffChildPos | ffInline);
    EXPECT_EQ(o.position, std::numeric_limits<std::int64_t>::max());
}

} // namespace
} // namespace pl::stream
