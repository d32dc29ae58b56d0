// Whole documents through the element model: 10,000 elements, each with all
// four state styles set.
#include "documents/myreader.h"
#include "documents/pagecontainer.h"
#include "generator/warnings.h"

#include <benchmark/benchmark.h>
#include <cstring>

using namespace pl;

namespace {

// A panel with mouse states, as links and buttons have them.
class StatePanel : public TplPanel {
public:
    // The state styles are created in the constructor because documentText writes styles 0 to 3 of
    // every panel right after construction, and the style properties below return GetStyle(1) to
    // GetStyle(3) on any instance.
    StatePanel() { createStateStyles(); }
    // This name must equal the one registered in documentText, so that loading the written text
    // builds StatePanel objects again rather than plain panels.
    std::string_view className() const override { return "TbenchStatePanel"; }
    static const ClassProps& staticProps() {
        // The lambda runs once, on first use, and chains to TplPanel's properties, so only the
        // three state styles are added here.
        static const ClassProps props = [] {
            ClassProps c{&TplPanel::staticProps(), {}};
            static constexpr std::string_view names[] = {"StyleOver", "StyleDown", "StyleOverDown"};
            // i runs from 1 to 3 and names[i - 1] pairs each index with its name, so i = 2 gives
            // "StyleDown" backed by GetStyle(2); style 0 gets no entry in this list.
            for (int i = 1; i < 4; ++i) {
                PropDesc d;
                d.name = names[i - 1];
                d.kind = PropKind::Object;
                // i is captured by value, so each descriptor keeps its own style index after the
                // loop has moved on.
                d.object = [i](TPersistent& o) -> TPersistent* { return self<TplCustomPanel>(o).GetStyle(i); };
                c.props.push_back(d);
            }
            return c;
        }();
        return props;
    }
    const ClassProps& classProps() const override { return staticProps(); }
};

const std::string& documentText() {
    // The document is built and serialized only once per process; every benchmark reads the same
    // string.
    static const std::string text = [] {
        // Registration comes before any text is produced, so the loads in the benchmarks can build
        // StatePanel from its class name.
        registerElementClass(QStringLiteral("TbenchStatePanel"), [] { return new StatePanel; });
        TPageContainer doc;
        for (int i = 0; i < 10000; ++i) {
            auto* p = new StatePanel;
            // Built like a reader builds: no layout per property.
            p->setLoading(true);
            p->setOwner(&doc);
            p->setName(QStringLiteral("Element%1").arg(i + 1));
            p->setParent(doc.mainPage());
            // A 100 by 100 grid with a 10 pixel step: i = 250 gives left 500 and top 20, and the
            // 80 x 24 boxes overlap their neighbours.
            p->setBounds(i % 100 * 10, i / 100 * 10, 80, 24);
            p->setTooltip(QStringLiteral("Element number %1 with a tooltip").arg(i));
            for (int s = 0; s < 4; ++s) {
                TStyle* st = p->GetStyle(s);
                st->border(0)->setWidth(1 + s);
                // Each state gets a different colour: s = 3 gives 0x112233 * 4 = 0x4488CC.
                st->border(0)->setColor(0x112233u * std::uint32_t(s + 1));
                st->border(0)->setBorderStyle(cbsSolid);
                st->setPadding(0, 4);
                st->setBackgroundColor(0xFFFFFF - std::uint32_t(s));
                st->setColor(0x000080);
                st->setFontFamily(QStringLiteral("Verdana, sans-serif"));
                st->setFontSize(QStringLiteral("12"));
                st->setTextDecoration({ctdUnderline});
                st->setMargin(1, QStringLiteral("2"));
            }
            // Loading ends only after every property is set, so the layout work is not repeated
            // for each property.
            p->setLoading(false);
        }
        return doc.toText();
    }();
    return text;
}

void BM_TextToDocument(benchmark::State& state) {
    const std::string& text = documentText();
    // The bytes are converted once, outside the loop, so only the load itself is timed.
    const QByteArray bytes = QByteArray::fromStdString(text);
    for (auto _ : state) {
        TPageContainer doc;
        TWarnings errors;
        doc.loadFromBytes(bytes, errors);
        benchmark::DoNotOptimize(doc.children().size());
    }
    // Throughput is counted in text bytes, which allows comparison with the other benchmarks in
    // this file.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_DocumentToText(benchmark::State& state) {
    const std::string& text = documentText();
    TPageContainer doc;
    TWarnings errors;
    // The document is loaded once, outside the timing, so the loop measures serialization alone.
    doc.loadFromBytes(QByteArray::fromStdString(text), errors);
    for (auto _ : state) {
        std::string out = doc.toText();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_DocumentBinaryRoundTrip(benchmark::State& state) {
    const std::string& text = documentText();
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(QByteArray::fromStdString(text), errors);
    // The binary size is kept from the loop because the throughput below is measured in binary
    // bytes, not text bytes.
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string bin = stream::writeBinary(doc.toObjectNode());
        size = bin.size();
        TPageContainer again;
        TWarnings e2;
        // The round trip goes from binary, through the resource wrapper, back through the same
        // loadFromBytes entry point the text load uses.
        again.loadFromBytes(QByteArray::fromStdString(stream::wrapResource(bin, "TPAGECONTAINER1")), e2);
        benchmark::DoNotOptimize(again.children().size());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void BM_DocumentPlainCopy(benchmark::State& state) {
    const std::string& text = documentText();
    // The buffer is allocated once, so the loop times a bare copy of the same number of bytes,
    // giving a floor for the other throughputs.
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

} // namespace

BENCHMARK(BM_TextToDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentToText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentBinaryRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentPlainCopy)->Unit(benchmark::kMillisecond);
