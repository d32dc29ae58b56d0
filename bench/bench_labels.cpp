// Label text: parsing, measuring and breaking lines for many labels.
#include "documents/pagecontainer.h"
#include "elements/labellayout.h"
#include "elements/pllabel.h"

#include "benchapp.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace pl;

namespace {

using bench::ensureApp;

const QString sample = QStringLiteral(
    "<h2>Heading</h2><p>Some <b>bold</b> and <i>italic</i> text with a <u>link-like</u> phrase, "
    "&amp; an entity, wrapping over a few lines of a narrow label.</p><ul><li>one</li><li>two</li></ul>");

std::vector<TplLabel*> makeLabels(TPageContainer& doc) {
    std::vector<TplLabel*> labels;
    for (int i = 0; i < 1000; ++i) {
        auto* l = new TplLabel;
        l->setOwner(&doc);
        l->setName(QStringLiteral("L%1").arg(i));
        l->setParent(doc.mainPage());
        l->setText(sample);
        labels.push_back(l);
    }
    return labels;
}

// 1,000 labels of about 170 characters: parse, measure and break from cold.
void BM_LabelLayoutCold(benchmark::State& state) {
    ensureApp();
    TPageContainer doc;
    const std::vector<TplLabel*> labels = makeLabels(doc);
    for (auto _ : state) {
        for (TplLabel* l : labels) {
            l->DropTextLayout();
            benchmark::DoNotOptimize(l->TextSize(200 + (l->name().size() % 3)));
        }
    }
    state.counters["labels/s"] = benchmark::Counter(double(labels.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabelLayoutCold)->Unit(benchmark::kMillisecond);

// The same labels at a new width: the parse is kept, only lines are broken again.
void BM_LabelRelayout(benchmark::State& state) {
    ensureApp();
    TPageContainer doc;
    const std::vector<TplLabel*> labels = makeLabels(doc);
    for (TplLabel* l : labels) l->TextSize(200);
    int width = 150;
    for (auto _ : state) {
        width = width == 150 ? 250 : 150;
        for (TplLabel* l : labels) benchmark::DoNotOptimize(l->TextSize(width));
    }
    state.counters["labels/s"] = benchmark::Counter(double(labels.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabelRelayout)->Unit(benchmark::kMillisecond);

} // namespace

// One label of 128 KB and of 1 MB of text without markup, measured and laid out:
// the cost must grow with the text, not with its square.
void BM_LabelLayoutHuge(benchmark::State& state) {
    ensureApp();
    TPageContainer doc;
    auto* l = new TplLabel;
    l->setOwner(&doc);
    l->setName(QStringLiteral("Huge"));
    l->setParent(doc.mainPage());
    QString text;
    const int size = int(state.range(0));
    while (text.size() < size) text += QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ");
    l->setWidth(600);
    const QString other = text + QStringLiteral("!");
    bool flip = false;
    for (auto _ : state) {
        // A new text is measured from scratch.
        l->setText((flip = !flip) ? text : other);
        benchmark::DoNotOptimize(l->TextLayout(600));
    }
    state.SetComplexityN(size);
}
BENCHMARK(BM_LabelLayoutHuge)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
