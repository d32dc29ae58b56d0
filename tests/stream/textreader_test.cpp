// Reading the text form: grammar, value kinds, errors with line numbers.
#include "streamtest.h"

#include <gtest/gtest.h>

#include <limits>

namespace pl::stream {
namespace {

using namespace test;

// Embeds the text as the value of P, with LF line ends. If the parse yields no property, it
// records a failure and returns a default Value.
Value readValue(const std::string& text) {
    ObjectNode o = readText("object A: T\n  P = " + text + "\nend\n");
    EXPECT_EQ(o.properties.size(), 1u) << text;
    return o.properties.empty() ? Value{} : o.properties[0].value;
}

// Covers nested children, a #1056 code that makes the label text wide, and a nameless "inherited
// TplPanel [2]" whose flags include ffChildPos and whose position is 2.
TEST(StreamTextReader, ReadsObjectsPropertiesAndChildren) {
    ObjectNode root = readText(R"(object PageContainer1: TPageContainer1
  Left = 207
  Font.Name = 'MS Sans Serif'
  MarkContentBegin = True
  object index: TplPage
    Align = alClient
    object plLabel1: TplLabel
      Text = 'Hello '#1056' world'
    end
    inherited TplPanel [2]
    end
  end
end)");
    EXPECT_EQ(root.className, "TPageContainer1");
    EXPECT_EQ(root.name, "PageContainer1");
    ASSERT_EQ(root.properties.size(), 3u);
    EXPECT_EQ(root.properties[1].name, "Font.Name");
    EXPECT_EQ(root.properties[1].value.bytes, "MS Sans Serif");
    ASSERT_EQ(root.children.size(), 1u);
    const ObjectNode& page = root.children[0];
    EXPECT_EQ(page.name, "index");
    ASSERT_EQ(page.children.size(), 2u);
    EXPECT_EQ(page.children[0].properties[0].value.toWide(), u"Hello \u0420 world");
    const ObjectNode& panel = page.children[1];
    EXPECT_EQ(panel.name, "");
    EXPECT_EQ(panel.className, "TplPanel");
    EXPECT_EQ(panel.flags, ffInherited | ffChildPos);
    EXPECT_EQ(panel.position, 2);
}

// The CR LF copy must dump the same as the LF one, so line ends never reach values.
TEST(StreamTextReader, KeywordsIgnoreCaseAndLineEndsMayBeLfOrCrLf) {
    const std::string text = "OBJECT A: T\n  X = <\n    ITEM [1]\n      Y = 1\n    End>\n"
                             "  Inline B: T\n  END\n  inherited C: T\n  eNd\nend\n";
    const ObjectNode lf = readText(text);
    EXPECT_EQ(dump(readText(crlf(text))), dump(lf));
    ASSERT_EQ(lf.children.size(), 2u);
    EXPECT_EQ(lf.children[0].flags, ffInline);
    EXPECT_EQ(lf.children[1].flags, ffInherited);
    ASSERT_EQ(lf.properties[0].value.items().size(), 1u);
    EXPECT_EQ(lf.properties[0].value.items()[0].index, 1);
}

// Comparing dumps checks the type as well as the value. $FFFFFFFFFFFFFFFF wraps to -1 as 64-bit
// two's complement. Currency rounds to four decimals: 1.23456c becomes 12346. The suffixes s, c
// and d are case-insensitive.
TEST(StreamTextReader, ValueKinds) {
    struct Case {
        std::string text;
        Value expected;
    };
    const Case cases[] = {
        {"5", Value::makeInt(5)},
        {"-129", Value::makeInt(-129)},
        {"40000", Value::makeInt(40000)},
        {"3000000000", Value::makeInt(3000000000)},
        {"-9223372036854775808", Value::makeInt(std::numeric_limits<std::int64_t>::min())},
        {"$FF", Value::makeInt(255)},
        {"$7fffffff", Value::makeInt(0x7FFFFFFF)},
        {"$FFFFFFFFFFFFFFFF", Value::makeInt(-1)},
        {"1.5", extended(1.5L)},
        {"1e3", extended(1000)},
        {"-2E-2", extended(-0.02L)},
        {"0.100000000000000000", extended(0.1L)},
        {"2.5s", single(2.5f)},
        {"1S", single(1.0f)},
        {"1e-45s", single(1e-45f)},
        {"1.5c", currency(15000)},
        {"-0.0005C", currency(-5)},
        {"7c", currency(70000)},
        {"1.23456c", currency(12346)},
        {"2.5e2c", currency(2500000)},
        {"-922337203685477.5808c", currency(std::numeric_limits<std::int64_t>::min())},
        {"-9.223372036854775808e14c", currency(std::numeric_limits<std::int64_t>::min())},
        {"9.223372036854775807e14c", currency(std::numeric_limits<std::int64_t>::max())},
        {"45000.5d", date(45000.5)},
        {"0d", date(0)},
        {"True", Value::makeBool(true)},
        {"false", Value::makeBool(false)},
        {"NIL", nil()},
        {"alClient", Value::makeIdent("alClient")},
        {"Form1.Button1", Value::makeIdent("Form1.Button1")},
        {"[]", Value::makeSet({})},
        {"[a, b]", Value::makeSet({"a", "b"})},
        {"[ a,b ]", Value::makeSet({"a", "b"})},
        {"()", list({})},
        {"(1 'a'\n [x] (nil))",
         list({Value::makeInt(1), Value::makeString("a"), Value::makeSet({"x"}), list({nil()})})},
        {"<>", collection({})},
        {"<item end>", collection({item({})})},
        {"<item [2] A = 1 end item end>", collection({item(2, {{"A", Value::makeInt(1)}}), item({})})},
        {"{}", Value::makeBinary("")},
        {"{01 ab\n   FF}", Value::makeBinary("\x01\xab\xff")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dump(readValue(c.text)), dump(c.expected)) << c.text;
}

// Covers quote doubling, decimal and $hex codes, + joins across lines, and NUL. A narrow string
// stays narrow until any code above 127 turns the whole value wide.
TEST(StreamTextReader, Strings) {
    struct Case {
        std::string text;
        Value expected;
    };
    const Case cases[] = {
        {"''", Value::makeString("")},
        {"'it''s'", Value::makeString("it's")},
        {"'it'#39's'", Value::makeString("it's")},
        {"'a'#13#10'b'", Value::makeString("a\r\nb")},
        {"#65#$42", Value::makeString("AB")},
        {"'x' +\n    'y' + #0", Value::makeString(std::string("xy\0", 3))},
        {"'a\tb'", Value::makeString("a\tb")},
        // Code-page bytes stay narrow...
        {"'caf\xE9 \x80'", Value::makeString("caf\xE9 \x80")},
        {"#127", Value::makeString("\x7F")},
        // ...until a code above 127 makes the whole string wide, decoding the bytes.
        {"#200", wide(u"\u00C8")},
        {"'\x80'#1040'\xE9'", wide(u"\u20AC\u0410\u00E9")},
        {"'a' +\n  #1040", wide(u"a\u0410")},
        {"#128512", wide(u"\U0001F600")},
        {"'" + std::string(256, 'x') + "'", Value::makeString(std::string(256, 'x'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dump(readValue(c.text)), dump(c.expected)) << c.text;
    // The 256-character string must come back as LString, while the shorter ones come back as
    // String.
    EXPECT_EQ(readValue("'" + std::string(256, 'x') + "'").type, ValueType::LString);
}

// Blocks may be separated by blank lines; empty input throws instead of returning an empty list.
TEST(StreamTextReader, ReadsAListOfObjects) {
    std::vector<ObjectNode> list = readTextList("object A: TA\nend\n\ninherited TB\n  X = 1\nend\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "A");
    EXPECT_EQ(list[1].className, "TB");
    EXPECT_THROW(readTextList(""), StreamError);
}

TEST(StreamTextReader, SyntaxErrorsNameTheLine) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"", "'object' expected on line 1"},
        {"\n\nthing A: T\nend", "'object' expected on line 3"},
        {"object 5: T\nend", "Identifier expected on line 1"},
        {"object A:\n  [1]\nend", "Identifier expected on line 2"},
        {"object A: T [x]\nend", "Number expected on line 1"},
        {"object A: T [1.5]\nend", "Integer expected on line 1"},
        {"object A: T [1\nend", "']' expected on line 2"},
        {"object A: T\n  Left 5\nend", "'=' expected on line 2"},
        {"object A: T\r\n\r\n  Left = x y\r\nend", "'=' expected on line 4"},
        {"object A: T\n  Left = @\nend", "Invalid property value on line 2"},
        {"object A: T\n  Left =\n", "Invalid property value on line 3"},
        {"object A: T\n  Left = 1\n", "'end' expected on line 3"},
        {"object A: T\n  object B: T\n  end\n  Left = 1\nend", "'end' expected on line 4"},
        {"object A: T\n  S = 'abc\nend", "Invalid string constant on line 2"},
        {"object A: T\n  S = 'abc", "Invalid string constant on line 2"},
        {"object A: T\n  S = #\nend", "Invalid string constant on line 2"},
        {"object A: T\n  S = #1114112\nend", "Invalid string constant on line 2"},
        {"object A: T\n  S = 'a' +\n  5\nend", "String expected on line 3"},
        {"object A: T\n  B = {0G}\nend", "Invalid binary value on line 2"},
        {"object A: T\n  B = {\n  012}\nend", "Invalid binary value on line 3"},
        {"object A: T\n  B = {01\n", "Invalid binary value on line 3"},
        {"object A: T\n  S = [a, ]\nend", "Identifier expected on line 2"},
        {"object A: T\n  S = [a b]\nend", "']' expected on line 2"},
        {"object A: T\n  L = (1 =\nend", "Invalid property value on line 2"},
        {"object A: T\n  L = (1", "')' expected on line 2"},
        {"object A: T\n  C = <x>\nend", "'item' expected on line 2"},
        {"object A: T\n  C = <item\n", "'end' expected on line 3"},
        {"object A: T\n  X = 99999999999999999999\nend", "Number out of range on line 2"},
        {"object A: T\n  X = $10000000000000000\nend", "Number out of range on line 2"},
        {"object A: T\n  X = 1e5000\nend", "Number out of range on line 2"},
        {"object A: T\n  X = 1e39s\nend", "Number out of range on line 2"},
        {"object A: T\n  X = 922337203685478c\nend", "Number out of range on line 2"},
        {"object A: T\n  X = 922337203685477.5808c\nend", "Number out of range on line 2"},
        {"object A: T\n  X = 9.223372036854775808e14c\nend", "Number out of range on line 2"},
        {"object A: T\n  X = 5abc\nend", "Invalid number on line 2"},
        {"object A: T\n  X = 1e\nend", "Invalid number on line 2"},
        {"object A: T\n  X = -\nend", "Number expected on line 2"},
        {"object A: T\n  " + std::string(256, 'x') + " = 1\nend", "Identifier too long on line 2"},
        {"object A: T\nend\nobject B: T\nend", "Unexpected text after the object on line 3"},
    };
    // Each case must throw StreamError with exactly the given message; no throw is a failure.
    for (const Case& c : cases) {
        try {
            readText(c.text);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const StreamError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

// Nesting is bounded, so hostile input cannot exhaust the stack.
TEST(StreamTextReader, NestingIsBounded) {
    // Exactly MaxNesting nested objects are accepted.
    std::string objects;
    for (int i = 0; i < MaxNesting; ++i)
        objects += "object T\n";
    for (int i = 0; i < MaxNesting; ++i)
        objects += "end\n";
    EXPECT_NO_THROW(readText(objects));

    // One extra level with no end: the error names line MaxNesting + 1, where the extra object
    // opens, before the end of input is reached.
    std::string deeper;
    for (int i = 0; i <= MaxNesting; ++i)
        deeper += "object T\n";
    try {
        readText(deeper);
        ADD_FAILURE();
    } catch (const StreamError& e) {
        EXPECT_EQ(std::string(e.what()), "Nesting too deep on line " + std::to_string(MaxNesting + 1));
    }

    // 100000 opening parentheses or item openings must fail with StreamError instead of recursing
    // without limit.
    for (const char open : {'(', '<'}) {
        std::string text = "object T\n  P = ";
        for (int i = 0; i < 100000; ++i)
            text += open == '(' ? "(" : "<item P = ";
        EXPECT_THROW(readText(text), StreamError) << open;
    }
}

} // namespace
} // namespace pl::stream
