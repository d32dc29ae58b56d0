// The editor's costs on documents of 2,000 and 10,000 elements: opening
// (read, layout, first paint), recording a change (the undo snapshot), one
// undo and one redo (a reload each), and repainting after a one-element move
// and of the whole page.
#include "documents/designer.h"
#include "documents/session.h"
#include "elements/plpage.h"
#include "generator/warnings.h"
#include "model/painting.h"

#include <QDir>
#include "benchapp.h"

#include <QGuiApplication>
#include <QTemporaryFile>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <map>

using namespace pl;

namespace {

using bench::ensureApp;

// The same size sets the document bounds, the canvas and the full paint area, so every benchmark
// paints exactly one screen.
constexpr QSize Viewport(1200, 900);

// Boxes of ten elements each (a panel with four labels and five links),
// laid out in a grid that runs far below the viewport, as long pages do.
QByteArray documentText(int elements) {
    // Texts are cached by element count; cache[elements] inserts an empty entry first, and the
    // isEmpty test tells a new entry from a built one, since a built text always holds the header.
    static std::map<int, QByteArray> cache;
    auto& text = cache[elements];
    if (!text.isEmpty()) return text;
    QByteArray t = "object PageContainer1: TPageContainer1\r\n  Left = 0\r\n  Top = 0\r\n  Width = 1200\r\n"
                   "  Height = 900\r\n  Font.Name = 'Arial'\r\n  Font.Height = -16\r\n  MarkContentBegin = True\r\n"
                   "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 1200\r\n    Height = 900\r\n"
                   "    Align = alClient\r\n";
    int n = 0;
    // Each box adds one panel and up to nine children, ten elements in all, so 2,000 elements make
    // 200 boxes; boxes run five to a row, 235 px apart and 170 px down, so box 7 sits at (480,
    // 180).
    for (int box = 0; n < elements; ++box) {
        const int x = 10 + box % 5 * 235, y = 10 + box / 5 * 170;
        t += QStringLiteral("    object Panel%1: TplPanel\r\n      Left = %2\r\n      Top = %3\r\n      Width = 225\r\n"
                            "      Height = 160\r\n      Style.BackgroundColor = 15790320\r\n")
                 .arg(box + 1).arg(x).arg(y).toLatin1();
        ++n;
        // Counting stops inside a box once the requested number is reached, so a count that is not
        // a multiple of ten leaves the last box partly filled.
        for (int j = 0; j < 9 && n < elements; ++j, ++n) {
            // j = 0 to 3 gives labels and j = 4 to 8 gives links; names take box * 10 + j + 1, so
            // box 0 holds Label1 to Label4 and Link5 to Link9, and the benchmarks' Panel3 is box
            // 2.
            const bool link = j >= 4;
            // Children sit in two columns 110 px apart with rows 30 px apart: j = 3 gives (115,
            // 35).
            t += QStringLiteral("      object %1%2: %3\r\n        Left = %4\r\n        Top = %5\r\n        Width = 100\r\n"
                                "        Height = 28\r\n        Text = '%6 %7'\r\n      end\r\n")
                     .arg(link ? QStringLiteral("Link") : QStringLiteral("Label"))
                     .arg(box * 10 + j + 1)
                     .arg(link ? QStringLiteral("TplLink") : QStringLiteral("TplLabel"))
                     .arg(5 + j % 2 * 110)
                     .arg(5 + j / 2 * 30)
                     .arg(link ? QStringLiteral("Go to") : QStringLiteral("Some <b>text</b> number"))
                     .arg(box * 10 + j)
                     .toLatin1();
        }
        t += "    end\r\n";
    }
    t += "  end\r\nend\r\n";
    text = t;
    return text;
}

// A benchmark on a document that failed to load measures nothing: say so.
struct LoudHost : TSessionHost {
    // qFatal aborts the whole run, so a document that failed to open can never produce a timing.
    void showError(const QString& text) override { qFatal("%s", qPrintable(text)); }
    void showWarnings(const QStringList& lines) override { qFatal("%s", qPrintable(lines.join(QLatin1Char('\n')))); }
};

struct Fixture {
    LoudHost host;
    // host is declared before session, so it is constructed first and the pointer passed here
    // refers to a live object.
    TDocumentSession session{&host};
    QImage canvas{Viewport, QImage::Format_ARGB32_Premultiplied};
    explicit Fixture(int elements) {
        // The document goes through a real file so that session.open takes the same path a user's
        // open does; the file is read before this constructor returns and is removed when file
        // goes out of scope.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pageloom-bench-XXXXXX.dfm"));
        file.open();
        file.write(documentText(elements));
        file.close();
        session.open(file.fileName());
        session.document().setBounds(0, 0, Viewport.width(), Viewport.height());
        session.document().fitClientPages();
        // The first paint happens here, so each benchmark starts from a laid-out, painted page.
        paint(QRect(QPoint(0, 0), Viewport));
    }
    void paint(const QRect& area) {
        QPainter p(&canvas);
        PaintWindowTree(*session.document().mainPage(), p, area);
    }
    TplCustomPanel* element(const char* name) {
        // dynamic_cast yields null when the component found is not a TplCustomPanel.
        return dynamic_cast<TplCustomPanel*>(session.document().findComponent(QString::fromLatin1(name)));
    }
};

void BM_EditorOpen(benchmark::State& state) {
    ensureApp();
    const QByteArray text = documentText(int(state.range(0)));
    for (auto _ : state) {
        // This session has no host, so the load warnings gathered in errors are ignored here.
        TDocumentSession session;
        TWarnings errors;
        session.document().loadFromBytes(text, errors);
        session.document().setBounds(0, 0, Viewport.width(), Viewport.height());
        session.document().fitClientPages();
        // The canvas is allocated inside the loop, so its allocation is part of each measured
        // open.
        QImage canvas(Viewport, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&canvas);
        PaintWindowTree(*session.document().mainPage(), p, QRect(QPoint(0, 0), Viewport));
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_EditorOpen)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Moving one element and recording the step: the snapshot and its difference.
void BM_EditorRecordChange(benchmark::State& state) {
    ensureApp();
    Fixture f(int(state.range(0)));
    TplCustomPanel* e = f.element("Panel3");
    // dx flips sign each time, so the element moves back and forth between two positions: every
    // change is real, yet the document never drifts.
    int dx = 1;
    for (auto _ : state) {
        e->setLeft(e->left() + dx);
        dx = -dx;
        f.session.recordChange(QStringLiteral("Position"));
    }
    // The stored size is read after all iterations, so it reflects the whole history the loop has
    // built.
    state.counters["stored_bytes"] = double(f.session.history().storedBytes());
}
BENCHMARK(BM_EditorRecordChange)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_EditorUndo(benchmark::State& state) {
    ensureApp();
    Fixture f(int(state.range(0)));
    // One recorded move gives undo a step to take back on the first iteration.
    f.element("Panel3")->setLeft(f.element("Panel3")->left() + 1);
    f.session.recordChange(QStringLiteral("Position"));
    for (auto _ : state) {
        f.session.undo();
        // Redo runs untimed, only to restore the state, so every iteration undoes the same step.
        state.PauseTiming();
        f.session.redo();
        state.ResumeTiming();
    }
    // A reload that lost the document would be fast and wrong.
    state.counters["elements"] = double(f.session.document().components().size());
}
BENCHMARK(BM_EditorUndo)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_EditorRedo(benchmark::State& state) {
    ensureApp();
    Fixture f(int(state.range(0)));
    f.element("Panel3")->setLeft(f.element("Panel3")->left() + 1);
    f.session.recordChange(QStringLiteral("Position"));
    for (auto _ : state) {
        // Undo runs untimed here, the mirror of BM_EditorUndo, so only the redo is measured.
        state.PauseTiming();
        f.session.undo();
        state.ResumeTiming();
        f.session.redo();
    }
}
BENCHMARK(BM_EditorRedo)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A one-pixel move of one label, then repainting what it dirtied.
void BM_EditorRepaintAfterMove(benchmark::State& state) {
    ensureApp();
    Fixture f(int(state.range(0)));
    TplCustomPanel* e = f.element("Label2");
    TplPage& page = *f.session.document().mainPage();
    int dx = 1;
    for (auto _ : state) {
        e->setLeft(e->left() + dx);
        dx = -dx;
        // The dirty area is clipped to the viewport before painting, as the canvas only shows that
        // much; Label2 is in box 0, so its area always lies inside.
        const QRect dirty = TakeDirtyRect(page) & QRect(QPoint(0, 0), Viewport);
        f.paint(dirty);
    }
}
// Microseconds are used because a one-label repaint is far smaller than the other costs in this
// file.
BENCHMARK(BM_EditorRepaintAfterMove)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_EditorRepaintWholePage(benchmark::State& state) {
    ensureApp();
    Fixture f(int(state.range(0)));
    // Repainting the whole viewport gives the cost that the dirty-area repaint is compared
    // against.
    for (auto _ : state) f.paint(QRect(QPoint(0, 0), Viewport));
}
BENCHMARK(BM_EditorRepaintWholePage)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
