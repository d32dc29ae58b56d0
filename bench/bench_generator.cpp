// Generating a site of 50 pages with 2,000 panels, into an empty folder and
// again unchanged.
#include "documents/pagecontainer.h"
#include "generator/driver.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace pl;

namespace {

// There are 50 pages of 40 panels each; the shared counter n names them Panel1 to Panel2000 across
// all pages, so no two panels share a name.
std::unique_ptr<TPageContainer> site() {
    auto doc = std::make_unique<TPageContainer>();
    int n = 0;
    for (int p = 0; p < 50; ++p) {
        auto* page = new TplPage;
        page->setOwner(doc.get());
        page->setName(QStringLiteral("Page%1").arg(p + 1));
        page->setParent(doc->mainPage());
        page->setUseIFrame(true);
        page->setVisible(true);
        // Pages run ten to a row: p = 23 is placed at (210, 220).
        page->setBounds(p % 10 * 70, p / 10 * 110, 60, 100);
        for (int i = 0; i < 40; ++i) {
            auto* panel = new TplPanel;
            panel->setOwner(doc.get());
            panel->setName(QStringLiteral("Panel%1").arg(++n));
            panel->setParent(page);
            // Panels run four to a row within their page: i = 13 is placed at (15, 30).
            panel->setBounds(i % 4 * 15, i / 4 * 10, 14, 9);
            // i % 15 repeats the colours; i = 0 and i = 15 give 0.
            panel->style()->setBackgroundColor(0x101010u * std::uint32_t(i % 15));
            panel->style()->border(0)->setWidth(1);
            panel->style()->border(0)->setBorderStyle(cbsSolid);
        }
    }
    return doc;
}

void BM_GenerateCold(benchmark::State& state) {
    auto doc = site();
    std::int64_t files = 0;
    for (auto _ : state) {
        // A new empty folder each iteration makes every build cold; its removal at the end of the
        // iteration is inside the timing.
        QTemporaryDir out;
        GenerationOptions o;
        o.outputFolder = out.path();
        const GenerationResult r = Generate(*doc, o);
        files += r.written.size();
    }
    // kIsRate divides the file total by the elapsed time.
    state.counters["files/s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
}

void BM_GenerateWarm(benchmark::State& state) {
    auto doc = site();
    QTemporaryDir out;
    GenerationOptions o;
    o.outputFolder = out.path();
    // The first build fills the folder untimed, so every timed run finds its output already in
    // place.
    const GenerationResult first = Generate(*doc, o);
    std::int64_t files = 0;
    for (auto _ : state) {
        const GenerationResult r = Generate(*doc, o);
        files += r.reused.size() + r.written.size();
        // An unchanged document must only reuse files; any file written marks the run as failed.
        if (!r.written.isEmpty()) state.SkipWithError("an unchanged run wrote files");
    }
    state.counters["files/s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
    state.counters["files"] = double(first.written.size());
}

} // namespace

BENCHMARK(BM_GenerateCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateWarm)->Unit(benchmark::kMillisecond);
