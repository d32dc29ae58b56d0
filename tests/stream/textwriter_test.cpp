// Layout of the text form: exact bytes for every value kind and edge.
#include "streamtest.h"

#include <gtest/gtest.h>

#include <limits>

namespace pl::stream {
namespace {

using namespace test;

// Each level indents two spaces, lines end in CR LF, and a wide character above 127 is written as
// a decimal #code.
TEST(StreamTextWriter, DocumentLayout) {
    ObjectNode label = object("TplLabel", "plLabel1",
                              {{"Left", Value::makeInt(16)},
                               {"Top", Value::makeInt(16)},
                               {"Text", Value::makeWide(u"Hello \u0420 world")}});
    ObjectNode page = object("TplPage", "index", {{"Align", Value::makeIdent("alClient")}}, {label});
    ObjectNode root = object("TPageContainer1", "PageContainer1",
                             {{"Left", Value::makeInt(207)},
                              {"Caption", Value::makeString("Untitled")},
                              {"Font.Height", Value::makeInt(-11)},
                              {"Font.Name", Value::makeString("MS Sans Serif")},
                              {"MarkContentBegin", Value::makeBool(true)}},
                             {page});
    EXPECT_EQ(writeText(root), crlf(R"(object PageContainer1: TPageContainer1
  Left = 207
  Caption = 'Untitled'
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  MarkContentBegin = True
  object index: TplPage
    Align = alClient
    object plLabel1: TplLabel
      Left = 16
      Top = 16
      Text = 'Hello '#1056' world'
    end
  end
end
)"));
}

// The keyword comes from the flags, "name:" is dropped for an empty name, and the bracketed
// position appears only with ffChildPos. Negative and zero positions are written too.
TEST(StreamTextWriter, ObjectHeaders) {
    struct Case {
        std::uint8_t flags;
        std::int64_t position;
        std::string name;
        std::string header;
    };
    const Case cases[] = {
        {0, 0, "A", "object A: TA"},
        {0, 0, "", "object TA"},
        {ffInherited, 0, "A", "inherited A: TA"},
        {ffInline, 0, "A", "inline A: TA"},
        {ffChildPos, 3, "A", "object A: TA [3]"},
        {ffChildPos, -1, "", "object TA [-1]"},
        {ffInherited | ffChildPos, 2, "A", "inherited A: TA [2]"},
        {ffInline | ffChildPos, 0, "A", "inline A: TA [0]"},
        {ffChildPos | 0x40, 7, "A", "object A: TA [7]"}, // unknown flag bits are not written
    };
    for (const Case& c : cases) {
        ObjectNode o = object("TA", c.name);
        o.flags = c.flags;
        o.position = c.position;
        EXPECT_EQ(writeText(o), c.header + "\r\nend\r\n");
    }
}

// Extended and double are always written with 18 fixed decimals and no exponent. Single uses its
// shortest form with s. Currency drops trailing zeros from the value scaled by 10000. Dates take
// d.
TEST(StreamTextWriter, ScalarValues) {
    struct Case {
        Value value;
        std::string text;
    };
    const Case cases[] = {
        {Value::makeInt(0), "0"},
        {Value::makeInt(-128), "-128"},
        {Value::makeInt(40000), "40000"},
        {Value::makeInt(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {extended(1.5L), "1.500000000000000000"},
        {extended(-0.25L), "-0.250000000000000000"},
        {extended(1e20L), "100000000000000000000.000000000000000000"},
        {extended(1.0L / 3), "0.333333333333333333"},
        {doubleValue(2.5), "2.500000000000000000"},
        {single(0.1f), "0.1s"},
        {single(3.0f), "3s"},
        {single(1e-45f), "1e-45s"},
        {currency(12345), "1.2345c"},
        {currency(10000), "1c"},
        {currency(15000), "1.5c"},
        {currency(-5), "-0.0005c"},
        {currency(0), "0c"},
        {currency(std::numeric_limits<std::int64_t>::min()), "-922337203685477.5808c"},
        {date(45000.25), "45000.25d"},
        {date(0), "0d"},
        {Value::makeIdent("alClient"), "alClient"},
        {Value::makeIdent("Form1.Button1"), "Form1.Button1"},
        {Value::makeBool(true), "True"},
        {Value::makeBool(false), "False"},
        {nil(), "nil"},
        {Value::makeSet({}), "[]"},
        {Value::makeSet({"fsBold"}), "[fsBold]"},
        {Value::makeSet({"fsBold", "fsItalic"}), "[fsBold, fsItalic]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeText(withProperty(c.value)), documentWith(c.text)) << c.text;
}

// A quote is always written as #39, never doubled. Codes below 32 are written as codes, while 0x7F
// stays inside quotes. A character outside the 16-bit range is written as its two UTF-16 units,
// and UTF-8 input is decoded like a wide string.
TEST(StreamTextWriter, Strings) {
    struct Case {
        Value value;
        std::string text;
    };
    const Case cases[] = {
        {Value::makeString(""), "''"},
        {Value::makeString("it's"), "'it'#39's'"},
        {Value::makeString("a\r\nb"), "'a'#13#10'b'"},
        {Value::makeString("'x'"), "#39'x'#39"},
        {Value::makeString("''"), "#39#39"},
        {Value::makeString(std::string("\0\x1F \x7F", 4)), "#0#31' \x7F'"},
        // Narrow strings keep code-page bytes as they are.
        {Value::makeString("caf\xE9 \x80"), "'caf\xE9 \x80'"},
        // Wide strings write everything above 127 as codes.
        {wide(u""), "''"},
        {wide(u"\u0410"), "#1040"},
        {wide(u"caf\u00E9"), "'caf'#233"},
        {wide(u"a\u20ACb'c\td\u007F"), "'a'#8364'b'#39'c'#9'd\x7F'"},
        {wide(u"\U0001F600"), "#55357#56832"},
        {utf8("caf\xC3\xA9"), "'caf'#233"},
        {utf8("plain"), "'plain'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeText(withProperty(c.value)), documentWith(c.text)) << c.text;
}

// A line holds 64 characters, and each #code counts as one. For a63 + "\r\n", the 63 letters plus
// #13 fill 64, so #10 starts the next line.
TEST(StreamTextWriter, LongStringsAreCutIntoLinesOf64Characters) {
    const std::string a63(63, 'a'), a64(64, 'a');
    struct Case {
        Value value;
        std::string text; // what follows "P = "
    };
    const Case cases[] = {
        // Exactly 64 stays on the property line.
        {Value::makeString(a64), "'" + a64 + "'"},
        {Value::makeString(a63 + "\r"), "'" + a63 + "'#13"},
        // 65 starts one level deeper: a full line ending " +", then the rest.
        {Value::makeString(a64 + "b"), "\r\n    '" + a64 + "' +\r\n    'b'"},
        // Codes count as one character each, wherever the cut falls.
        {Value::makeString(a63 + "\r\n"), "\r\n    '" + a63 + "'#13 +\r\n    #10"},
        {wide(std::u16string(65, u'\u0410')), "\r\n    " +
                                                  [] {
                                                      // 64 codes fill the first line; the 65th goes alone
                                                      // onto the second.
                                                      std::string s;
                                                      for (int i = 0; i < 64; ++i)
                                                          s += "#1040";
                                                      return s;
                                                  }() +
                                                  " +\r\n    #1040"},
        // Two full lines: only the first ends with " +".
        {Value::makeString(a64 + a64), "\r\n    '" + a64 + "' +\r\n    '" + a64 + "'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeText(withProperty(c.value)), documentWith(c.text));
}

// Each list element sits on its own line one level deeper, and the closing bracket follows the
// last element. A long string in a list leaves its element line blank and starts one level further
// in.
TEST(StreamTextWriter, ListsAndCollections) {
    struct Case {
        Value value;
        std::string text;
    };
    const Case cases[] = {
        {list({}), "()"},
        {list({Value::makeString("a"), Value::makeString("b")}), "(\r\n    'a'\r\n    'b')"},
        {list({list({Value::makeInt(1)}), Value::makeSet({"x"})}), "(\r\n    (\r\n      1)\r\n    [x])"},
        // A long string in a list starts one level below its item line.
        {list({Value::makeString(std::string(65, 'c'))}),
         "(\r\n    \r\n      '" + std::string(64, 'c') + "' +\r\n      'c')"},
        {collection({}), "<>"},
        {collection(
             {item({{"Color", Value::makeIdent("clRed")}, {"Font.Size", Value::makeInt(8)}}), item(3, {})}),
         "<\r\n    item\r\n      Color = clRed\r\n      Font.Size = 8\r\n    end\r\n    item [3]\r\n    "
         "end>"},
        {collection({item({{"Sub", collection({item({})})}})}),
         "<\r\n    item\r\n      Sub = <\r\n        item\r\n        end>\r\n    end>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeText(withProperty(c.value)), documentWith(c.text));
}

// Bytes are i*7+0xA0, wrapping modulo 256. Up to 31 bytes stay inline. From 32 bytes on, the data
// starts on a new line with 32 bytes, 64 hex digits, per line.
TEST(StreamTextWriter, BinaryLayout) {
    auto bytes = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += char(i * 7 + 0xA0);
        return s;
    };
    auto hex = [](std::string_view s) {
        std::string h;
        const char* d = "0123456789ABCDEF";
        for (unsigned char c : s)
            h += {d[c >> 4], d[c & 15]};
        return h;
    };
    const std::string b31 = bytes(31), b32 = bytes(32), b33 = bytes(33), b64 = bytes(64);
    struct Case {
        std::string data;
        std::string text;
    };
    const Case cases[] = {
        {"", "{}"},
        {"\x01\xab\xff", "{01ABFF}"},
        {b31, "{" + hex(b31) + "}"},
        {b32, "{\r\n    " + hex(b32) + "}"},
        {b33, "{\r\n    " + hex(b33.substr(0, 32)) + "\r\n    " + hex(b33.substr(32)) + "}"},
        {b64, "{\r\n    " + hex(b64.substr(0, 32)) + "\r\n    " + hex(b64.substr(32)) + "}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeText(withProperty(Value::makeBinary(c.data))), documentWith(c.text)) << c.data.size();
}

// Blocks are simply joined; an empty list gives an empty string.
TEST(StreamTextWriter, ListOfObjectsIsBlocksOneAfterAnother) {
    EXPECT_EQ(writeTextList({object("TA", "A"), object("TB", "")}),
              "object A: TA\r\nend\r\nobject TB\r\nend\r\n");
    EXPECT_EQ(writeTextList({}), "");
}

// This overload appends to out and keeps its existing contents.
TEST(StreamTextWriter, AppendsToTheGivenString) {
    std::string out = "x";
    writeText(object("TA", "A"), out);
    EXPECT_EQ(out, "xobject A: TA\r\nend\r\n");
}

// Whatever a writer cannot spell so that it reads back is refused by both
// writers instead of producing a broken document.
TEST(StreamWriters, RefuseWhatCannotBeReadBack) {
    // deep(n) returns a chain of n nested objects; deepList(n) returns n nested lists.
    auto deep = [](int levels) {
        ObjectNode o = object("T", "");
        for (int i = 1; i < levels; ++i)
            o = object("T", "", {}, {o});
        return o;
    };
    auto deepList = [](int levels) {
        Value v = list({});
        for (int i = 1; i < levels; ++i)
            v = list({v});
        return v;
    };
    auto propertyNamed = [](std::string name) {
        return object("T", "A", {{std::move(name), Value::makeInt(1)}});
    };
    // real is set after construction so that it holds a value beyond float's range, which
    // single()'s float parameter could not carry.
    Value outOfFloatRange = single(0);
    outOfFloatRange.real = 1e39L;
    struct Case {
        const char* what;
        ObjectNode tree;
    };
    // Keywords are refused whatever their case. Lists fail at MaxNesting while objects fail at
    // MaxNesting + 1, because the root object holding P adds a level above the list.
    const Case cases[] = {
        {"empty class name", object("", "A")},
        {"class name with a blank", object("T A", "A")},
        {"object name starting with a digit", object("T", "1A")},
        {"empty property name", propertyNamed("")},
        {"property named end", propertyNamed("End")},
        {"property named object", propertyNamed("object")},
        {"property named inline", propertyNamed("INLINE")},
        {"item property named end", withProperty(collection({item({{"end", Value::makeInt(1)}})}))},
        {"name of 256 characters", propertyNamed(std::string(256, 'n'))},
        {"empty identifier", withProperty(Value::makeIdent(""))},
        {"identifier with a quote", withProperty(Value::makeIdent("a'b"))},
        {"empty set member", withProperty(Value::makeSet({"a", ""}))},
        {"NaN", withProperty(extended(std::numeric_limits<long double>::quiet_NaN()))},
        {"infinite single", withProperty(single(std::numeric_limits<float>::infinity()))},
        {"single out of range", withProperty(outOfFloatRange)},
        {"infinite date", withProperty(date(std::numeric_limits<double>::infinity()))},
        {"null value", withProperty(Value{})},
        {"objects too deep", deep(MaxNesting + 1)},
        {"lists too deep", withProperty(deepList(MaxNesting))},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(writeText(c.tree), StreamError) << c.what;
        EXPECT_THROW(writeBinary(c.tree), StreamError) << c.what;
    }
    // The limits themselves are fine.
    EXPECT_NO_THROW(writeText(deep(MaxNesting)));
    EXPECT_NO_THROW(writeBinary(withProperty(deepList(MaxNesting - 1))));
    // item is an allowed property name on an object, and object is allowed inside a collection
    // item, so the reserved words depend on where the name appears.
    EXPECT_NO_THROW(writeText(object("T", "A", {{"item", Value::makeInt(1)}})));
    EXPECT_NO_THROW(writeBinary(withProperty(collection({item({{"object", Value::makeInt(1)}})}))));
}

} // namespace
} // namespace pl::stream
