// Stored streams read and write back byte for byte, in both forms.
#include "streamtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace pl::stream {
namespace {

namespace fs = std::filesystem;

// Sorting fixes the order, since directory_iterator gives no order.
std::vector<fs::path> textFixtures() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(PAGELOOM_FIXTURES) / "stream"))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(StreamFixtures, TextWritesBackByteForByte) {
    const std::vector<fs::path> files = textFixtures();
    // Guards against the loop passing on an empty or misplaced fixture folder.
    ASSERT_GE(files.size(), 3u);
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string text = test::readFile(path);
        ASSERT_TRUE(looksLikeText(text));
        const std::vector<ObjectNode> objects = readTextList(text);
        // Reading and writing the text must reproduce the file exactly, including its layout.
        EXPECT_EQ(writeTextList(objects), text);

        // text -> binary -> text, and the clipboard's binary list, change nothing.
        const std::string binary = writeBinaryList(objects);
        // A round trip through the binary list form must also give back the same text.
        EXPECT_EQ(writeTextList(readBinaryList(binary)), text);
        for (const ObjectNode& o : objects) {
            // Each object is also put through the resource header and out again, keyed by its
            // class name.
            EXPECT_EQ(writeText(readBinary(unwrapResource(wrapResource(writeBinary(o), o.className)))),
                      writeText(o));
        }
    }
}

// The binary fixtures hold the same streams: values.res in the resource form
// a document is read from, clipboard.bin as the clipboard's list of objects.
TEST(StreamFixtures, BinaryFormsMatchTheirText) {
    const fs::path dir = fs::path(PAGELOOM_FIXTURES) / "stream";
    const std::string valuesText = test::readFile(dir / "values.txt");
    const std::string resource = test::readFile(dir / "values.res");
    // Checks that the resource would not be mistaken for text before reading it as binary.
    ASSERT_FALSE(looksLikeText(resource));
    const ObjectNode values = readText(valuesText);
    // Writing the text's object as a resource must match the stored file byte for byte.
    EXPECT_EQ(wrapResource(writeBinary(values), values.className), resource);
    EXPECT_EQ(writeText(readBinary(unwrapResource(resource))), valuesText);

    const std::string clipboardText = test::readFile(dir / "clipboard.txt");
    const std::string clipboard = test::readFile(dir / "clipboard.bin");
    // The clipboard form is checked in both directions, text to binary and binary to text.
    EXPECT_EQ(writeBinaryList(readTextList(clipboardText)), clipboard);
    EXPECT_EQ(writeTextList(readBinaryList(clipboard)), clipboardText);
}

TEST(StreamFixtures, ValuesHoldEveryKind) {
    const ObjectNode values = readText(test::readFile(fs::path(PAGELOOM_FIXTURES) / "stream" / "values.txt"));
    std::set<ValueType> kinds;
    // The lambda takes itself as a parameter so it can recurse into list elements and into the
    // properties of collection items.
    auto collect = [&](auto&& self, const Value& v) -> void {
        kinds.insert(v.type);
        for (const Value& item : v.list())
            self(self, item);
        for (const CollectionItem& item : v.items())
            for (const Property& p : item.properties)
                self(self, p.value);
    };
    for (const Property& p : values.properties)
        collect(collect, p.value);
    // Double and UTF-8 strings have no text form of their own.
    for (ValueType t :
         {ValueType::List, ValueType::Int8, ValueType::Int16, ValueType::Int32, ValueType::Extended,
          ValueType::String, ValueType::Ident, ValueType::False, ValueType::True, ValueType::Binary,
          ValueType::Set, ValueType::LString, ValueType::Nil, ValueType::Collection, ValueType::Single,
          ValueType::Currency, ValueType::Date, ValueType::WString, ValueType::Int64})
        EXPECT_TRUE(kinds.count(t)) << int(t);

    const Property* narrow = values.find("Narrow");
    ASSERT_NE(narrow, nullptr);
    // Narrow strings keep their bytes as stored, with no conversion of those above 0x7F.
    EXPECT_EQ(narrow->value.bytes, "it's caf\xE9 \x80");
    const Property* wide = values.find("Wide");
    ASSERT_NE(wide, nullptr);
    // The wide string must keep both a non-ASCII text and a character outside the 16-bit range.
    EXPECT_EQ(wide->value.wide(), u"\u041F\u0440\u0438\u0432\u0435\u0442, \U0001F600");
    const Property* currency = values.find("Currency");
    ASSERT_NE(currency, nullptr);
    // The currency value is checked as the stored integer.
    EXPECT_EQ(currency->value.integer, -123456);
}

} // namespace
} // namespace pl::stream
