// Inputs the fuzzer once stumbled on, kept so they stay harmless: each is
// either refused with a StreamError or read, and then survives writing back.
#include "streamtest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace pl::stream {
namespace {

namespace fs = std::filesystem;

// The fuzzer's own checks: both forms written from what was read must read
// back to the same text.
void expectRewritable(const ObjectNode& o) {
    const std::string text = writeText(o);
    EXPECT_EQ(writeText(readText(text)), text);
    EXPECT_EQ(writeText(readBinary(writeBinary(o))), text);
    EXPECT_EQ(writeText(readBinary(textToBinary(text))), text);
}

// How many of the readers accepted the input.
int readEveryWay(std::string_view input) {
    std::vector<std::function<std::vector<ObjectNode>()>> readers;
    if (looksLikeText(input)) {
        readers.push_back([&] { return readTextList(input); });
    } else {
        readers.push_back([&] { return std::vector<ObjectNode>{readBinary(unwrapResource(input))}; });
        readers.push_back([&] { return readBinaryList(input); });
        readers.push_back([&] { return std::vector<ObjectNode>{readBinary(input)}; });
    }
    int accepted = 0;
    for (const auto& read : readers) {
        std::vector<ObjectNode> objects;
        try {
            objects = read();
        } catch (const StreamError&) {
            continue;
        }
        ++accepted;
        for (const ObjectNode& o : objects)
            expectRewritable(o);
    }
    return accepted;
}

TEST(StreamCrashes, KeptInputsAreReadOrRefusedCleanly) {
    const fs::path dir = fs::path(PAGELOOM_FIXTURES) / "stream" / "crashes";
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        SCOPED_TRACE(e.path().filename().string());
        ++files;
        EXPECT_NO_THROW(readEveryWay(test::readFile(e.path())));
    }
    EXPECT_GT(files, 0);
}

// An extended value with more precision than the text's 18 decimals: the text
// trip rounds it, and from then on the text is stable.
TEST(StreamCrashes, ExtendedBelowTextPrecision) {
    const std::string input =
        test::readFile(fs::path(PAGELOOM_FIXTURES) / "stream" / "crashes" / "extended-below-text-precision.res");
    EXPECT_EQ(readEveryWay(input), 1);
    const ObjectNode o = readBinary(unwrapResource(input));
    const Property* p = o.find("ExtendedNegative");
    ASSERT_NE(p, nullptr);
    EXPECT_NE(test::dump(readText(writeText(o)).find("ExtendedNegative")->value), test::dump(p->value));
}

} // namespace
} // namespace pl::stream
