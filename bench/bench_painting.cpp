// Element painting of a 1,000-element page: from cold caches, and again after
// one element changed (the cached pictures of everything else are reused).
#include "model/painting.h"
#include "model/plpanel.h"
#include "model/style.h"

#include <benchmark/benchmark.h>

#include <QPainter>
#include <memory>
#include <vector>

using namespace pl;

namespace {

// 100 boxes of 9 elements each on a page: margins, semi-transparent
// backgrounds, dashed, inset and double borders, overlapping neighbours, and
// plain opaque ones, so both kinds of cache are exercised.
struct Page {
    std::unique_ptr<TplPanel> root = std::make_unique<TplPanel>();
    std::vector<TplPanel*> elements;

    Page() {
        root->setBounds(0, 0, 1210, 910);
        root->style()->setBackgroundColor(0xF0F0F0);
        for (int i = 0; i < 100; ++i) {
            auto* box = add(root.get(), QRect(10 + i % 10 * 120, 10 + i / 10 * 90, 115, 85));
            box->style()->setMargin(0, QStringLiteral("2"));
            box->style()->setBackgroundColor(i % 3 ? 0x80FFE0C0u : 0xFFFFFFu);
            box->style()->border(0)->setWidth(1);
            box->style()->border(0)->setBorderStyle(i % 2 ? cbsSolid : cbsDashed);
            for (int j = 0; j < 9; ++j) {
                auto* e = add(box, QRect(4 + j % 3 * 34, 4 + j / 3 * 25, 40, 28)); // overlaps its neighbours
                TStyle* st = e->style();
                switch (j % 5) {
                case 0:
                    st->setBackgroundColor(0x3060B0);
                    break; // plain
                case 1:
                    st->setBackgroundColor(0x6000FF00u); // semi-transparent
                    st->border(0)->setWidth(2);
                    st->border(0)->setBorderStyle(cbsInset);
                    st->border(0)->setColor(0xC8A078);
                    break;
                case 2:
                    st->setMargin(0, QStringLiteral("3"));
                    st->setBackgroundColor(0xFFFFFF);
                    break;
                case 3:
                    st->border(0)->setWidth(3);
                    st->border(0)->setBorderStyle(cbsDouble);
                    st->border(0)->setColor(0x000080);
                    break;
                default:
                    st->border(0)->setWidth(1);
                    st->border(0)->setBorderStyle(cbsDotted);
                    st->setBackgroundColor(0x40FFFFFFu);
                    break;
                }
            }
        }
    }
    TplPanel* add(TplCustomPanel* parent, QRect r) {
        auto* e = new TplPanel;
        e->setParent(parent);
        e->setBounds(r.x(), r.y(), r.width(), r.height());
        elements.push_back(e);
        return e;
    }
    static void dropCaches(TplCustomPanel& e) {
        e.ensurePaintCaches() = TPaintCaches();
        for (TControlBase* c : e.children())
            if (auto* ce = dynamic_cast<TplCustomPanel*>(c)) dropCaches(*ce);
    }
    int contentPaints() const {
        int n = 0;
        for (TplPanel* e : elements)
            if (e->paintCaches()) n += e->paintCaches()->contentPaints;
        return n;
    }
};

void BM_RenderCold(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        state.PauseTiming();
        Page::dropCaches(*page.root);
        state.ResumeTiming();
        QImage img = RenderTree(*page.root);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["elements"] = double(page.elements.size());
}
BENCHMARK(BM_RenderCold)->Unit(benchmark::kMillisecond);

// One element of a middle box changes its background; the whole page is
// composed again from the caches.
void BM_RenderAfterOneChange(benchmark::State& state) {
    Page page;
    RenderTree(*page.root);
    TplPanel* target = page.elements[size_t(45 * 10 + 4)]; // a child in the middle of the page
    int flip = 0, paintsBefore = page.contentPaints();
    for (auto _ : state) {
        target->style()->setBackgroundColor(++flip % 2 ? 0x0000FF : 0x00FF00);
        QImage img = RenderTree(*page.root);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["repaintedPerChange"] =
        double(page.contentPaints() - paintsBefore) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_RenderAfterOneChange)->Unit(benchmark::kMillisecond);

// As the canvas does it: only the invalidated area is drawn again.
void BM_RepaintDirtyAreaAfterOneChange(benchmark::State& state) {
    Page page;
    QImage canvas = RenderTree(*page.root);
    TakeDirtyRect(*page.root);
    TplPanel* target = page.elements[size_t(45 * 10 + 4)];
    int flip = 0;
    for (auto _ : state) {
        target->style()->setBackgroundColor(++flip % 2 ? 0x0000FF : 0x00FF00);
        const QRect dirty = TakeDirtyRect(*page.root);
        QPainter p(&canvas);
        PaintWindowTree(*page.root, p, dirty);
        p.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_RepaintDirtyAreaAfterOneChange)->Unit(benchmark::kMicrosecond);

} // namespace
