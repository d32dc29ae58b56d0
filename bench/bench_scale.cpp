// Growth with size: building framed-page sites of 100, 1,000 and 5,000 pages
// (20 elements a page) cold and unchanged, and opening documents of 1,000 to
// 200,000 elements, with the memory each opened element keeps. bench/scale.sh
// runs the same sizes through the command line beside the peer generator.
#include "documents/pagecontainer.h"
#include "generator/driver.h"
#include "generator/warnings.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

using namespace pl;

namespace {

// The same text fills every box label, so label cost grows only with the number of boxes.
const char* const kWords =
    "Our workshop builds sturdy tables and chairs from local oak and ash. Every piece is <b>made by hand</b> in a "
    "small team that has worked together for years. We visit the forest, choose the trees and dry the timber "
    "ourselves, so you know where your furniture comes from. Ask us about <b>repairs</b> and custom sizes at any time.";

// Appends one line per call, indented two spaces per level and ended with CRLF: indent 3 gives six
// spaces.
struct Text {
    std::string s;
    void line(int indent, const std::string& t) {
        s.append(std::size_t(indent) * 2, ' ');
        s += t;
        s += "\r\n";
    }
};

// Opens the top object and writes its properties; the caller adds the children and the closing
// "end".
void header(Text& t) {
    t.line(0, "object PageContainer1: TPageContainer1");
    for (const char* p : std::vector<const char*>{"Left = 0", "Top = 0", "Width = 1024", "Height = 768", "Caption = 'Scale'",
                          "Font.Charset = DEFAULT_CHARSET", "Font.Color = clWindowText", "Font.Height = -11",
                          "Font.Name = 'MS Sans Serif'", "Font.Style = []", "MarkContentBegin = True"})
        t.line(1, p);
}

// The site bench/make_site.py writes: framed pages of a header with its
// title, four panels each with a label and two links, and a footer.
std::string siteText(int pages) {
    Text t;
    header(t);
    t.line(1, "object index: TplPage");
    // The index page is as tall as the rows of pages it holds, rounded up: 95 pages make 10 rows,
    // so 1,000 px.
    for (const std::string& p : std::vector<std::string>{"Left = 0", "Top = 0", "Width = 1000", "Height = " + std::to_string((pages + 9) / 10 * 100),
                                std::string("AutoSizeXY = asNone"), std::string("UseIFrame = False"), std::string("Title = 'Scale'")})
        t.line(2, p);
    for (int i = 1; i <= pages; ++i) {
        const std::string P = "P" + std::to_string(i);
        t.line(2, "object " + P + ": TplPage");
        // Pages run ten to a row, 100 px apart: i = 23 is placed at left 200, top 200.
        for (const std::string& p : std::vector<std::string>{"Left = " + std::to_string((i - 1) % 10 * 100), "Top = " + std::to_string((i - 1) / 10 * 100),
                                    std::string("Width = 800"), std::string("Height = 520"),
                                    std::string("Style.BackgroundColor = 16777215"), std::string("AutoSizeXY = asNone"),
                                    std::string("UseIFrame = True"), "Title = 'Page " + std::to_string(i) + "'"})
            t.line(3, p);
        // Each page holds 20 elements: itself, the header and its title, four boxes of four, and
        // the footer.
        t.line(3, "object " + P + "Head: TplPanel");
        for (const char* p : std::vector<const char*>{"Left = 0", "Top = 0", "Width = 800", "Height = 50", "Align = alTop",
                              "Style.BackgroundColor = 8421376", "AutoSizeXY = asNone"})
            t.line(4, p);
        t.line(4, "object " + P + "Title: TplLabel");
        for (const std::string& p : std::vector<std::string>{std::string("Left = 10"), std::string("Top = 10"), std::string("Width = 400"),
                                    std::string("Height = 30"), std::string("AutoSizeXY = asNone"),
                                    std::string("Style.FontSize = '20'"), "Text = 'Page " + std::to_string(i) + "'"})
            t.line(5, p);
        t.line(4, "end");
        t.line(3, "end");
        for (int j = 0; j < 4; ++j) {
            const std::string J = std::to_string(j);
            t.line(3, "object " + P + "Box" + J + ": TplPanel");
            // The boxes form a 2 x 2 grid: j = 3 is placed at left 400, top 260.
            for (const std::string& p : std::vector<std::string>{"Left = " + std::to_string(10 + j % 2 * 390), "Top = " + std::to_string(60 + j / 2 * 200),
                                        std::string("Width = 380"), std::string("Height = 190"),
                                        std::string("Style.BackgroundColor = 15790320"), std::string("Style.Border.Width = 1"),
                                        std::string("Style.Border.Style = cbsSolid"), std::string("Style.Padding = 4"),
                                        std::string("AutoSizeXY = asNone")})
                t.line(4, p);
            t.line(4, "object " + P + "Text" + J + ": TplLabel");
            for (const char* p : std::vector<const char*>{"Left = 8", "Top = 8", "Width = 360", "Height = 120", "AutoSizeXY = asY"}) t.line(5, p);
            t.line(5, std::string("Text = '") + kWords + "'");
            t.line(4, "end");
            t.line(4, "object " + P + "Next" + J + ": TplLink");
            // The last page links back to the first: with 100 pages, i = 100 gives P1.
            for (const std::string& p : std::vector<std::string>{std::string("Left = 8"), std::string("Top = 150"), std::string("Width = 100"),
                                        std::string("Height = 20"), std::string("AutoSizeXY = asNone"),
                                        std::string("Text = 'Next page'"), "LinkPage = P" + std::to_string(i % pages + 1)})
                t.line(5, p);
            t.line(4, "end");
            t.line(4, "object " + P + "More" + J + ": TplLink");
            for (const char* p : std::vector<const char*>{"Left = 200", "Top = 150", "Width = 100", "Height = 20", "AutoSizeXY = asNone",
                                  "Text = 'Read more'", "Link = 'https://example.org/more.html'"})
                t.line(5, p);
            t.line(4, "end");
            t.line(3, "end");
        }
        t.line(3, "object " + P + "Foot: TplLabel");
        for (const char* p : std::vector<const char*>{"Left = 0", "Top = 490", "Width = 800", "Height = 30", "Align = alBottom", "AutoSizeXY = asNone",
                              "Text = 'Oak and Ash workshop, since 1990'"})
            t.line(4, p);
        t.line(3, "end");
        t.line(2, "end");
    }
    t.line(1, "end");
    t.line(0, "end");
    return t.s;
}

// One page of `count` elements: bordered panels in rows of 100, every tenth a label.
std::string panelsText(int count) {
    Text t;
    header(t);
    t.line(1, "object index: TplPage");
    for (const std::string& p : std::vector<std::string>{std::string("Left = 0"), std::string("Top = 0"), std::string("Width = 1000"),
                                "Height = " + std::to_string((count / 100 + 1) * 30), std::string("AutoSizeXY = asNone"),
                                std::string("UseIFrame = False")})
        t.line(2, p);
    for (int i = 0; i < count; ++i) {
        const std::string pos[] = {"Left = " + std::to_string(i % 100 * 10), "Top = " + std::to_string(i / 100 * 30),
                                   "Width = 90", "Height = 24", "AutoSizeXY = asNone"};
        // Every tenth element is a label (E10, E20, ...), and the other nine are bordered panels.
        if (i % 10 == 9) {
            t.line(2, "object E" + std::to_string(i + 1) + ": TplLabel");
            for (const std::string& p : pos) t.line(3, p);
            t.line(3, "Text = 'Label " + std::to_string(i + 1) + "'");
        } else {
            t.line(2, "object E" + std::to_string(i + 1) + ": TplPanel");
            for (const std::string& p : pos) t.line(3, p);
            // The background repeats every 15 elements; i % 15 = 0 gives 0.
            t.line(3, "Style.BackgroundColor = " + std::to_string(0x101010 * (i % 15)));
            t.line(3, "Style.Border.Width = 1");
            t.line(3, "Style.Border.Style = cbsSolid");
        }
        t.line(2, "end");
    }
    t.line(1, "end");
    t.line(0, "end");
    return t.s;
}

// Texts are built on first request and kept; std::map keeps references valid across later inserts,
// so returned references stay usable.
const QByteArray& cached(std::map<int, QByteArray>& texts, int n, std::string (*make)(int)) {
    auto it = texts.find(n);
    if (it == texts.end()) it = texts.emplace(n, QByteArray::fromStdString(make(n))).first;
    return it->second;
}

// Sites and panel pages have separate maps, so a site of 1,000 pages and a page of 1,000 elements
// do not collide.
const QByteArray& site(int pages) {
    static std::map<int, QByteArray> texts;
    return cached(texts, pages, &siteText);
}

const QByteArray& panels(int count) {
    static std::map<int, QByteArray> texts;
    return cached(texts, count, &panelsText);
}

std::unique_ptr<TPageContainer> open(const QByteArray& text) {
    auto doc = std::make_unique<TPageContainer>();
    TWarnings errors;
    // Load warnings are collected and dropped.
    doc->loadFromBytes(text, errors);
    return doc;
}

// Every site build: the document open, a cold build into an empty folder.
void BM_SiteBuildCold(benchmark::State& state) {
    const int pages = int(state.range(0));
    auto doc = open(site(pages));
    int built = 0;
    for (auto _ : state) {
        // A new empty folder each iteration keeps every build cold.
        QTemporaryDir out;
        GenerationOptions o;
        o.outputFolder = out.path();
        const GenerationResult r = Generate(*doc, o);
        if (!r.ok) state.SkipWithError("the build failed");
        built = r.pagesBuilt;
    }
    state.counters["pages built"] = built;
    // The page count is multiplied by the iterations, divided by the time and then inverted, which
    // gives the time per page.
    state.counters["per page"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

// Again into the folder of the first build, nothing changed.
void BM_SiteBuildUnchanged(benchmark::State& state) {
    const int pages = int(state.range(0));
    auto doc = open(site(pages));
    QTemporaryDir out;
    GenerationOptions o;
    o.outputFolder = out.path();
    // The first build fills the folder untimed, so the timed builds find their output in place.
    Generate(*doc, o);
    int built = 0;
    for (auto _ : state) {
        const GenerationResult r = Generate(*doc, o);
        if (!r.written.isEmpty()) state.SkipWithError("an unchanged build wrote files");
        built = r.pagesBuilt;
    }
    state.counters["pages built"] = built;
}

// Opening a document; "bytes/element" is what the open document keeps.
void BM_Open(benchmark::State& state) {
    const int count = int(state.range(0));
    const QByteArray& text = panels(count);
    double kept = 0;
    for (auto _ : state) {
        // uordblks is the heap in use, per glibc; the growth across one open, divided by the
        // count, gives bytes kept per element, so 20 MB for 10,000 elements is 2,000 bytes each.
        const std::size_t before = mallinfo2().uordblks;
        auto doc = open(text);
        kept = double(mallinfo2().uordblks - before) / count;
        benchmark::DoNotOptimize(doc.get());
        // The document is destroyed untimed, and before the next measurement, so the next
        // iteration starts from the same heap level.
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["bytes/element"] = kept;
}

} // namespace

// One iteration per size, so each figure is a single build.
BENCHMARK(BM_SiteBuildCold)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SiteBuildUnchanged)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
// A single open per size, so the memory figure comes from one load into a heap of known size.
BENCHMARK(BM_Open)->Arg(1000)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
