// Trips between the forms: what survives exactly, and the few documented
// changes the text form makes.
#include "streamtest.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <random>

namespace pl::stream {
namespace {

using namespace test;

// Builds one tree that mixes many value kinds with their edge cases: empty and long strings,
// lists, collections and binaries, nested lists and items, and children flagged inherited with a
// position or inline. One round trip therefore covers them all. The 70- and 200-character strings
// are longer than the 64-character text line, and the 33-byte binary is longer than the 32 bytes
// the writer puts on one line, so the text form must cut all three and join them again.
ObjectNode everyKind() {
    ObjectNode inherited = object("TplPanel", "Panel1", {{"Left", Value::makeInt(8)}});
    // ffChildPos makes the position 4 part of the header, written as " [4]", so the position must
    // survive both forms.
    inherited.flags = ffInherited | ffChildPos;
    inherited.position = 4;
    ObjectNode inl = object("TFrame1", "Frame1");
    // Only ffInline with no child position, so the header is written without a bracket.
    inl.flags = ffInline;
    ObjectNode nested =
        object("TplLabel", "", {{"Text", wide(u"\u041F\u0440\u0438\u0432\u0435\u0442")}}, {inherited, inl});
    // The property names are only labels; the type each value carries comes from its builder. The
    // wide string ends in an unpaired high surrogate (0xD800), which the writer must still spell
    // and the reader must return unchanged.
    return object(
        "TPageContainer1", "PageContainer1",
        {{"Int8", Value::makeInt(-5)},
         {"Int16", Value::makeInt(-300)},
         {"Int32", Value::makeInt(2000000000)},
         {"Int64", Value::makeInt(-5000000000)},
         {"Extended", extended(1.5L)},
         {"Single", single(0.1f)},
         {"Currency", currency(-12345)},
         {"Date", date(45000.25)},
         {"String", Value::makeString("it's a\r\nline \xE9\x80")},
         {"Empty", Value::makeString("")},
         {"LString", Value::makeString(std::string(70, 'x') + "'" + std::string(200, 'y'))},
         {"WString", wide(std::u16string(70, u'\u0410') + u"'\r\n" + std::u16string(1, char16_t(0xD800)))},
         {"Ident", Value::makeIdent("alClient")},
         {"Path.Like.This", Value::makeIdent("clBtnFace")},
         {"True", Value::makeBool(true)},
         {"False", Value::makeBool(false)},
         {"Nil", nil()},
         {"EmptySet", Value::makeSet({})},
         {"Set", Value::makeSet({"fsBold", "fsItalic"})},
         {"EmptyList", list({})},
         {"Lines.Strings",
          list({Value::makeString("one"), Value::makeString(std::string(100, 'z')), list({})})},
         {"EmptyCollection", collection({})},
         {"Items",
          collection({item({{"Caption", Value::makeString("a")}, {"Sub", collection({item(0, {})})}}),
                      item(7, {})})},
         {"EmptyBinary", Value::makeBinary("")},
         {"Binary", Value::makeBinary(std::string(33, '\xAB'))},
         {"MarkContentBegin", Value::makeBool(true)}},
        {nested});
}

// Checks four things. Each form reads back to an equal dump. The two converters give exactly the
// bytes that the writers give. A text-to-binary-to-tree-to-text loop reproduces the text byte for
// byte.
TEST(StreamRoundTrip, EveryKindSurvivesEachForm) {
    const ObjectNode tree = everyKind();
    const std::string text = writeText(tree);
    const std::string binary = writeBinary(tree);
    EXPECT_EQ(dump(readText(text)), dump(tree));
    EXPECT_EQ(dump(readBinary(binary)), dump(tree));
    // The conversions in both directions.
    EXPECT_EQ(textToBinary(text), binary);
    // These compare raw bytes, not dumps, so a converter that wrote a different but equal layout
    // would still fail.
    EXPECT_EQ(binaryToText(binary), text);
    EXPECT_EQ(writeText(readBinary(textToBinary(text))), text);
}

// Reals keep their text: what the writer printed reads back to a value that
// prints the same, for values of every magnitude.
TEST(StreamRoundTrip, RealsAreStableThroughText) {
    // The values sit near the limits: LDBL_MAX, negative zero, the smallest subnormal float and
    // double, the largest currency, and 16777217, which a float cannot hold and which the literal
    // already rounds.
    const std::vector<Value> values = {
        extended(0.1L),
        extended(123.456L),
        extended(-1.0L / 3),
        extended(1e18L),
        extended(1e-19L),
        extended(-1e-30L),
        extended(987654321.123456789L),
        extended(LDBL_MAX),
        extended(-0.0L),
        single(0.1f),
        single(1e-45f),
        single(FLT_MAX),
        single(-FLT_MIN),
        single(16777217.0f),
        single(3.14159265f),
        date(45000.123456789),
        date(DBL_MAX),
        date(4.9e-324),
        date(-1.0 / 3),
        doubleValue(0.1),
        currency(std::numeric_limits<std::int64_t>::max()),
        currency(-1),
    };
    // Extended values are printed with 18 fixed decimals, so 1e-19L prints only zeros. For that
    // reason the first loop checks that the printed text is a fixed point, not that the value
    // survives. The second loop checks the bits for the types whose text form holds them exactly.
    for (const Value& v : values) {
        const std::string text = writeText(withProperty(v));
        EXPECT_EQ(writeText(readText(text)), text) << text;
        // Also goes through the binary form, so binary must store exactly what the text reader
        // produced.
        EXPECT_EQ(writeText(readBinary(textToBinary(text))), text) << text;
    }
    // Singles, dates and currency come back bit for bit.
    for (const Value& v : {single(1e-45f), single(0.1f), date(4.9e-324), date(-1.0 / 3), currency(-1)})
        EXPECT_EQ(dump(readText(writeText(withProperty(v)))), dump(withProperty(v)));
}

// The text form cannot tell these apart from their neighbours, so a trip
// through it changes them; everything else comes back exactly.
TEST(StreamRoundTrip, ChangesMadeByTheTextForm) {
    // The text header can spell only one keyword, so an object that is both inherited and inline
    // comes back inherited only.
    ObjectNode both = object("T", "A");
    both.flags = ffInherited | ffInline;
    ObjectNode inherited = object("T", "A");
    inherited.flags = ffInherited;
    // before is written to binary; after is what the tree must become after a trip through text.
    struct Case {
        const char* what;
        ObjectNode before;
        ObjectNode after;
    };
    const Case cases[] = {
        {"wide string of ASCII comes back narrow", withProperty(wide(u"abc")),
         withProperty(Value::makeString("abc"))},
        {"double comes back extended", withProperty(doubleValue(2.5)), withProperty(extended(2.5L))},
        {"UTF-8 string comes back wide", withProperty(utf8("caf\xC3\xA9")), withProperty(wide(u"caf\u00E9"))},
        {"UTF-8 string of ASCII comes back narrow", withProperty(utf8("abc")),
         withProperty(Value::makeString("abc"))},
        {"identifier spelled like a constant comes back as the constant",
         withProperty(Value::makeIdent("true")), withProperty(Value::makeBool(true))},
        {"inherited and inline comes back inherited", both, inherited},
    };
    for (const Case& c : cases) {
        const std::string binary = writeBinary(c.before);
        // Reading the binary back unchanged shows that each case is lost only through the text
        // form.
        EXPECT_EQ(dump(readBinary(binary)), dump(c.before)) << c.what; // the binary form keeps it
        EXPECT_EQ(dump(readBinary(textToBinary(binaryToText(binary)))), dump(c.after)) << c.what;
    }
}

// Seeded random trees: both trips keep the tree, and the text is stable.
class RandomTrees {
  public:
    // A seeded mt19937 gives the same sequence for the same seed, so the tree at a failing
    // iteration can be rebuilt.
    explicit RandomTrees(unsigned seed) : rng_(seed) {}

    // Builds one object and recurses into children only while depth is below 4, so trees have at
    // most five object levels. One object in four is inherited or inline, never both, because that
    // combination does not survive text. The name is empty one time in three.
    ObjectNode object(int depth) {
        ObjectNode o;
        o.className = "T" + name();
        if (pick(3)) o.name = name();
        if (pick(2)) o.flags |= ffChildPos;
        if (pick(4) == 0) o.flags |= pick(2) ? ffInherited : ffInline;
        // rng_() yields 32 bits, so subtracting 2^31 spreads the position over the whole signed
        // 32-bit range.
        o.position = std::int64_t(rng_()) - (1ll << 31);
        // pick(6) gives 0 to 5 properties.
        for (int i = pick(6); i > 0; --i)
            o.properties.push_back({name(), value(depth)});
        if (depth < 4)
            for (int i = pick(3); i > 0; --i)
                o.children.push_back(object(depth + 1));
        return o;
    }

  private:
    // Returns a value in 0..n-1 by modulo; n must be positive.
    int pick(int n) { return int(rng_() % unsigned(n)); }
    // Joins one to three parts with dots. None of the parts is a keyword such as end or object, so
    // both writers accept every name.
    std::string name() {
        static const char* const parts[] = {"Left", "Style", "Border", "Color", "x_1", "Font"};
        std::string s = parts[pick(6)];
        for (int i = pick(3); i > 0; --i)
            s += std::string(".") + parts[pick(6)];
        return s;
    }
    // Returns a string of length 0..max-1 made of arbitrary bytes, NUL included; max must be
    // positive.
    std::string bytes(std::size_t max) {
        std::string s(std::size_t(pick(int(max))), '\0');
        for (char& c : s)
            c = char(pick(256));
        return s;
    }
    // Below depth 6 it picks from 14 cases, where 11 is a list and 12 and 13 both fall to
    // collections. From depth 6 on, only the 11 scalar cases remain, which ends the recursion.
    Value value(int depth) {
        switch (pick(depth < 6 ? 14 : 11)) {
        case 0:
            return Value::makeInt(std::int64_t(rng_()) << pick(40) >> 8);
        // At most 18 binary places, so the 18 decimals of the text hold it exactly.
        case 1:
            // The integer part lies in [-2^31, 2^31) and the exponent in -18..61. With an exponent
            // of -18, a value k/2^18 has exactly 18 decimal places.
            return extended(std::ldexp((long double)(rng_()) - 2147483648.0L, pick(80) - 18));
        case 2:
            // An integer in [-2^23, 2^23) fits the 24-bit float significand, so only the exponent
            // varies.
            return single(std::ldexp(float(pick(1 << 24)) - 8388608.0f, pick(60) - 40));
        case 3:
            return currency(std::int64_t(rng_()) << pick(30) >> 5);
        case 4:
            // Always non-negative, since rng_() is unsigned.
            return date(std::ldexp(double(rng_()), pick(100) - 60));
        case 5:
            return Value::makeString(bytes(300));
        case 6: {
            std::u16string w(std::size_t(pick(100)), u'\0');
            for (char16_t& c : w)
                c = char16_t(pick(2) ? pick(0x10000) : pick(128));
            return Value::makeWide(w);
        }
        case 7:
            return Value::makeIdent(name());
        case 8:
            // One time in three nil, otherwise a random boolean.
            return pick(3) == 0 ? nil() : Value::makeBool(pick(2));
        case 9: {
            std::vector<std::string> members;
            for (int i = pick(4); i > 0; --i)
                members.push_back(name());
            return Value::makeSet(members);
        }
        case 10:
            return Value::makeBinary(bytes(100));
        case 11: {
            std::vector<Value> items;
            for (int i = pick(4); i > 0; --i)
                items.push_back(value(depth + 1));
            return list(items);
        }
        default: {
            std::vector<CollectionItem> items;
            for (int i = pick(3); i > 0; --i) {
                CollectionItem it;
                // The index ranges from -10 to 989 but is dumped and written only when hasIndex is
                // set.
                it.hasIndex = pick(2);
                it.index = pick(1000) - 10;
                for (int j = pick(3); j > 0; --j)
                    it.properties.push_back({name(), value(depth + 1)});
                items.push_back(it);
            }
            return collection(items);
        }
        }
    }

    std::mt19937 rng_;
};

// ASSERT stops at the first broken tree. The streamed i and text identify it. The last check
// starts from fromText, so it tests text stability independently of the binary path.
TEST(StreamRoundTrip, RandomTreesSurviveBothForms) {
    RandomTrees gen(20240611);
    for (int i = 0; i < 300; ++i) {
        const ObjectNode tree = gen.object(0);
        const std::string binary = writeBinary(tree);
        ASSERT_EQ(dump(readBinary(binary)), dump(tree)) << i;

        const std::string text = writeText(tree);
        const ObjectNode fromText = readText(text);
        ASSERT_EQ(dump(fromText), dump(tree)) << i << "\n" << text;
        EXPECT_EQ(writeText(readBinary(writeBinary(fromText))), text) << i;
    }
}

} // namespace
} // namespace pl::stream
