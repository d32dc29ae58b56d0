// Arbitrary bytes into the stream readers. Reading may refuse the input with a
// StreamError, nothing else; whatever it accepts must write back in both forms
// and read again to the same text. Any other exception or a failed check
// aborts, which the fuzzer reports as a crash.
#include "stream/objectstream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace pl::stream;

namespace {

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_reader: %s\n", what);
        std::abort();
    }
}

void rewrite(const ObjectNode& object) {
    const std::string text = writeText(object);
    const std::string binary = writeBinary(object);
    require(writeText(readText(text)) == text, "text -> tree -> text changed the text");
    const ObjectNode fromBinary = readBinary(binary);
    require(writeText(fromBinary) == text, "binary -> tree -> text changed the text");
    require(writeBinary(fromBinary) == binary, "binary -> tree -> binary changed the bytes");
    // Not the same bytes as `binary`: the text keeps 18 decimals of an extended value.
    require(writeText(readBinary(textToBinary(text))) == text, "text -> binary -> text changed the text");
}

template <class Read> void tryRead(Read read) {
    std::vector<ObjectNode> objects;
    try {
        objects = read();
    } catch (const StreamError&) {
        return; // refused: the only acceptable failure
    }
    for (const ObjectNode& o : objects)
        rewrite(o);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (looksLikeText(input)) {
        tryRead([&] { return readTextList(input); });
    } else {
        tryRead([&] { return std::vector<ObjectNode>{readBinary(unwrapResource(input))}; });
        tryRead([&] { return readBinaryList(input); });
        tryRead([&] { return std::vector<ObjectNode>{readBinary(input)}; });
    }
    return 0;
}
