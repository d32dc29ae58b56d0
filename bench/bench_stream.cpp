// Component streams at document scale: a page of 10,000 elements with about
// 30 typical properties each, through both forms. A plain memcpy of the same
// bytes is the yardstick.
#include "stream/objectstream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace pl::stream;

namespace {

// Page size for every benchmark: 10,000 elements of 30 properties each, built once by document().
constexpr int kElements = 10000;

Property prop(std::string name, Value v) {
    return Property{std::move(name), std::move(v)};
}

// Element i gets ten plain properties, then five for each of four states, 30 in all. The class
// cycles with i % 3, and the name is the class without its first three letters plus i + 1; for
// example, i = 4 gives a TplPanel named "Panel5".
ObjectNode element(int i) {
    ObjectNode o;
    o.className = i % 3 == 0 ? "TplLabel" : i % 3 == 1 ? "TplPanel" : "TplLink";
    o.name = o.className.substr(3) + std::to_string(i + 1);
    auto& p = o.properties;
    p.push_back(prop("Left", Value::makeInt(8 + i % 700)));
    // Parsed as 16 + ((i * 3) % 5000), so i = 2000 gives 6000 % 5000 + 16 = 1016.
    p.push_back(prop("Top", Value::makeInt(16 + i * 3 % 5000)));
    p.push_back(prop("Width", Value::makeInt(120 + i % 50)));
    p.push_back(prop("Height", Value::makeInt(24)));
    // Only every fifth element (i % 5 == 0) gets alTop, so both identifiers occur in the stream.
    p.push_back(prop("Align", Value::makeIdent(i % 5 ? "alNone" : "alTop")));
    p.push_back(prop("Cursor", Value::makeIdent("crHandPoint")));
    p.push_back(prop("Hint", Value::makeString("Element number " + std::to_string(i))));
    // One element in four (i % 4 == 0) carries text with characters outside ASCII; the rest get a
    // plain ASCII phrase.
    p.push_back(
        prop("Text", Value::makeWide(i % 4 ? u"Welcome to our site" : u"Caf\u00E9 \u0410\u0411\u0412")));
    p.push_back(prop("Visible", Value::makeBool(true)));
    p.push_back(prop("Anchors", Value::makeSet({"akLeft", "akTop"})));
    // Each prefix yields dotted names such as "StyleOver.Border.Width"; the array is static so it
    // is built once, not once per element.
    static const char* const states[] = {"Style.", "StyleOver.", "StyleDown.", "StyleOverDown."};
    for (const char* s : states) {
        const std::string st = s;
        p.push_back(prop(st + "Border.Color", Value::makeInt(0x00FF8040 + i)));
        p.push_back(prop(st + "Border.Style", Value::makeIdent("cbsSolid")));
        p.push_back(prop(st + "Border.Width", Value::makeInt(1 + i % 3)));
        p.push_back(prop(st + "BackgroundColor", Value::makeIdent("clWhite")));
        p.push_back(prop(st + "Font.Style", Value::makeSet({"fsBold", "fsUnderline"})));
    }
    return o;
}

// Built on first call and kept for the whole process, so building the tree stays out of the timed
// loops. The shape is a root container holding one page, which holds the kElements elements.
const ObjectNode& document() {
    static const ObjectNode doc = [] {
        ObjectNode page;
        page.className = "TplPage";
        page.name = "index";
        page.properties.push_back(prop("Align", Value::makeIdent("alClient")));
        // Reserving up front avoids repeated reallocation and moving of the children while 10,000
        // are pushed.
        page.children.reserve(kElements);
        for (int i = 0; i < kElements; ++i)
            page.children.push_back(element(i));
        ObjectNode root;
        root.className = "TPageContainer1";
        root.name = "PageContainer1";
        root.properties.push_back(prop("Font.Name", Value::makeString("MS Sans Serif")));
        root.properties.push_back(prop("MarkContentBegin", Value::makeBool(true)));
        root.children.push_back(std::move(page));
        return root;
    }();
    return doc;
}

// Serialized once and cached; each read benchmark parses this same string on every iteration.
const std::string& documentText() {
    static const std::string text = writeText(document());
    return text;
}

const std::string& documentBinary() {
    static const std::string binary = writeBinary(document());
    return binary;
}

void BM_StreamReadText(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        ObjectNode o = readText(text);
        benchmark::DoNotOptimize(o);
    }
    // Throughput is counted in input bytes, so the text and binary readers can be compared with
    // each other and with the memcpy yardstick.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_StreamWriteText(benchmark::State& state) {
    const ObjectNode& doc = document();
    // The output size is only known after a write, so it is taken from the last iteration for the
    // byte count.
    std::size_t size = 0;
    for (auto _ : state) {
        std::string text = writeText(doc);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void BM_StreamBinaryRoundTrip(benchmark::State& state) {
    const ObjectNode& doc = document();
    std::size_t size = 0;
    for (auto _ : state) {
        std::string binary = writeBinary(doc);
        ObjectNode back = readBinary(binary);
        size = binary.size();
        benchmark::DoNotOptimize(back);
    }
    // Counted once per iteration on the binary size, although each iteration both writes and
    // reads.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void BM_StreamReadBinary(benchmark::State& state) {
    const std::string& binary = documentBinary();
    for (auto _ : state) {
        ObjectNode o = readBinary(binary);
        benchmark::DoNotOptimize(o);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(binary.size()));
}

void BM_StreamMemcpyReference(benchmark::State& state) {
    const std::string& text = documentText();
    // The destination is allocated before the loop, so only the copy itself is timed;
    // DoNotOptimize and ClobberMemory keep the compiler from dropping the copy as unused.
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

} // namespace

BENCHMARK(BM_StreamReadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamWriteText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamBinaryRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamReadBinary)->Unit(benchmark::kMillisecond);
// Reported in a different unit from the stream benchmarks, so compare them by bytes per second
// rather than by time.
BENCHMARK(BM_StreamMemcpyReference)->Unit(benchmark::kMicrosecond);
