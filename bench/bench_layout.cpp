// Resolution and layout over large documents.
#include "documents/pagecontainer.h"
#include "model/resolve.h"

#include <benchmark/benchmark.h>

using namespace pl;

namespace {

TplPanel* addPanel(TPageContainer& doc, TControlBase* parent, int i) {
    auto* p = new TplPanel;
    p->setOwner(&doc);
    p->setName(QStringLiteral("P%1").arg(i));
    p->setParent(parent);
    return p;
}

// 100 groups of 100 panels; every tenth panel uses a style holder; fonts on the groups.
void BM_ResolveAllProperties(benchmark::State& state) {
    TPageContainer doc;
    // P0 only holds styles; every tenth panel refers to it through SetUse.
    TplPanel* holder = addPanel(doc, doc.mainPage(), 0);
    holder->style()->setColor(0x123456);
    holder->style()->border(0)->setWidth(2);
    int n = 1;
    std::vector<TplCustomPanel*> all;
    for (int g = 0; g < 100; ++g) {
        TplPanel* group = addPanel(doc, doc.mainPage(), n++);
        // The font is set on the group and on none of its children, so children must take it from
        // their group.
        group->style()->setFontFamily(QStringLiteral("Arial"));
        for (int i = 0; i < 100; ++i) {
            TplPanel* p = addPanel(doc, group, n++);
            // This gives ten panels per group and 1,000 in all that depend on the holder.
            if (i % 10 == 0) p->SetUse(holder);
            // Padding varies from 0 to 6, so neighbouring panels do not resolve identical values.
            p->style()->setPadding(0, i % 7);
            all.push_back(p);
        }
    }
    std::int64_t resolved = 0;
    for (auto _ : state) {
        for (TplCustomPanel* e : all)
            for (int p = 0; p < 40; ++p) {
                // A fresh TCascaded for each call keeps one result from feeding into the next.
                TCascaded c;
                benchmark::DoNotOptimize(ResolveCSS(e, TPropChoose(p), propInfo(TPropChoose(p)).edgeWise ? 1 : 0, true, c));
                ++resolved;
            }
    }
    state.counters["resolutions/s"] = benchmark::Counter(double(resolved), benchmark::Counter::kIsRate);
}

// A page of 1,000 elements in 50 columns of top-aligned rows; the root is resized.
void BM_LayoutAfterRootResize(benchmark::State& state) {
    TPageContainer doc;
    int n = 0;
    for (int col = 0; col < 50; ++col) {
        TplPanel* column = addPanel(doc, doc.mainPage(), n++);
        // Each column is 20 px wide and 400 px high, anchored left, top and bottom.
        column->setBounds(col * 20, 0, 20, 400);
        column->setAnchors(anchorBit(akLeft) | anchorBit(akTop) | anchorBit(akBottom));
        column->style()->setPadding(0, 2);
        for (int i = 0; i < 19; ++i) {
            TplPanel* row = addPanel(doc, column, n++);
            // Rows are top-aligned, so their vertical place comes from the alignment pass rather
            // than from these bounds.
            row->setAlign(alTop);
            row->setBounds(0, i * 20, 10, 18);
            row->style()->setMargin(2, QStringLiteral("4"));
            row->style()->setMargin(1, QStringLiteral("2"));
        }
    }
    TplPage* page = doc.mainPage();
    int h = 600;
    for (auto _ : state) {
        // The height alternates between 600 and 700, so each iteration is a real resize.
        h = h == 600 ? 700 : 600;
        page->setBounds(0, 0, 1000, h);
        page->AlignControls();
    }
    // n ends at 50 columns plus 50 * 19 rows = 1,000.
    state.counters["elements"] = double(n);
}

} // namespace

BENCHMARK(BM_ResolveAllProperties)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutAfterRootResize)->Unit(benchmark::kMillisecond);
