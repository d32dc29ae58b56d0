// Runs after the first: a page whose inputs did not change keeps its files
// without its text being built again; a page whose inputs did change (its
// own elements, or an element another page names) is built again, and the
// folder then holds what a first build of the changed document writes.
#include "documents/pagecontainer.h"
#include "generator/driver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

namespace {

// Two framed pages in a main page; A's label names the link Shared, which
// lies in B. APanel has no width, so building A warns.
const char* const kSite =
    "object PageContainer1: TPageContainer1\r\n"
    "  Width = 640\r\n  Height = 480\r\n  MarkContentBegin = True\r\n"
    "  object index: TplPage\r\n"
    "    Left = 0\r\n    Top = 0\r\n    Width = 640\r\n    Height = 480\r\n    UseIFrame = False\r\n"
    "    object A: TplPage\r\n"
    "      Left = 10\r\n      Top = 10\r\n      Width = 300\r\n      Height = 200\r\n      UseIFrame = True\r\n"
    "      object ABox: TplPanel\r\n"
    "        Left = 5\r\n        Top = 5\r\n        Width = 50\r\n        Height = 20\r\n"
    "        Style.BackgroundColor = 255\r\n        AutoSizeXY = asNone\r\n      end\r\n"
    "      object AEmpty: TplPanel\r\n"
    "        Left = 5\r\n        Top = 40\r\n        Width = 0\r\n        Height = 20\r\n        AutoSizeXY = asNone\r\n      end\r\n"
    "      object ALabel: TplLabel\r\n"
    "        Left = 5\r\n        Top = 80\r\n        Width = 200\r\n        Height = 20\r\n        AutoSizeXY = asNone\r\n"
    "        Text = 'Go <b>now</b> to <shared>the other page</shared>'\r\n      end\r\n"
    "    end\r\n"
    "    object B: TplPage\r\n"
    "      Left = 320\r\n      Top = 10\r\n      Width = 300\r\n      Height = 200\r\n      UseIFrame = True\r\n"
    "      object BBox: TplPanel\r\n"
    "        Left = 5\r\n        Top = 5\r\n        Width = 50\r\n        Height = 20\r\n"
    "        Style.BackgroundColor = 65280\r\n        AutoSizeXY = asNone\r\n      end\r\n"
    "      object Shared: TplLink\r\n"
    "        Left = 5\r\n        Top = 40\r\n        Width = 80\r\n        Height = 20\r\n        AutoSizeXY = asNone\r\n"
    "        Text = 'Shared'\r\n        LinkPage = A\r\n        Style.Color = 128\r\n      end\r\n"
    "    end\r\n"
    "  end\r\n"
    "end\r\n";

std::unique_ptr<TPageContainer> site() {
    auto doc = std::make_unique<TPageContainer>();
    TWarnings errors;
    doc->loadFromBytes(QByteArray(kSite), errors);
    EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    return doc;
}

QMap<QString, QByteArray> contents(const QString& folder) {
    QMap<QString, QByteArray> m;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        m.insert(f.mid(folder.size()), file.readAll());
    }
    return m;
}

GenerationResult build(TPageContainer& doc, const QString& folder) {
    GenerationOptions o;
    o.outputFolder = folder;
    GenerationResult r = Generate(doc, o);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    return r;
}

TplCustomPanel* element(TPageContainer& doc, const char* name) {
    return asElementOf(doc.findComponent(QString::fromLatin1(name)));
}

} // namespace

TEST(GeneratorRerun, UnchangedPagesBuildNoText) {
    auto doc = site();
    QTemporaryDir out;
    const GenerationResult first = build(*doc, out.path());
    EXPECT_EQ(first.pagesBuilt, 3); // index, A, B
    EXPECT_EQ(first.pagesKept, 0);
    ASSERT_EQ(first.warnings.lines().size(), 1);
    const auto before = contents(out.path());

    const GenerationResult again = build(*doc, out.path());
    EXPECT_EQ(again.pagesBuilt, 0);
    EXPECT_EQ(again.pagesKept, 3);
    EXPECT_TRUE(again.written.isEmpty()) << again.written.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(again.files, first.files);
    // What building A warned about is reported again without building it.
    EXPECT_EQ(again.warnings.lines(), first.warnings.lines());
    EXPECT_EQ(contents(out.path()), before);
}

TEST(GeneratorRerun, ChangedInputsBuildTheirPagesAgain) {
    struct Case {
        const char* what;
        const char* element;
        std::uint32_t color;
        int built; // pages whose text is built again
    };
    const Case cases[] = {
        // B's own element: B, and the main page that holds B.
        {"an element of B", "BBox", 0x00FFFF, 2},
        // An element that A's label names lies in B: A too.
        {"an element named in A's label", "Shared", 0x0000FF, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = site();
        QTemporaryDir out;
        build(*doc, out.path());
        element(*doc, c.element)->style()->setBackgroundColor(c.color);
        const GenerationResult r = build(*doc, out.path());
        EXPECT_EQ(r.pagesBuilt, c.built);
        EXPECT_EQ(r.pagesKept, 3 - c.built);
        // The folder holds what a first build of the changed document writes.
        QTemporaryDir fresh;
        build(*doc, fresh.path());
        const auto have = contents(out.path()), want = contents(fresh.path());
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            EXPECT_EQ(have.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
        EXPECT_EQ(have.keys(), want.keys());
    }
}

TEST(GeneratorRerun, AKeptPageWhoseFileWasRemovedIsWrittenAgain) {
    auto doc = site();
    QTemporaryDir out;
    build(*doc, out.path());
    const auto before = contents(out.path());
    ASSERT_TRUE(QFile::remove(out.filePath(QStringLiteral("A.html"))));
    const GenerationResult r = build(*doc, out.path());
    EXPECT_EQ(r.written, QStringList{out.path() + QStringLiteral("/A.html")});
    EXPECT_EQ(contents(out.path()), before);
}

// A new process knows the pages from the folder's page index: unchanged
// pages build no text; a damaged index only costs building them again.
TEST(GeneratorRerun, ANewProcessKeepsUnchangedPagesThroughTheFolderIndex) {
    auto doc = site();
    QTemporaryDir out;
    const GenerationResult first = build(*doc, out.path());
    const auto before = contents(out.path());

    ForgetPageRecords();
    const GenerationResult again = build(*doc, out.path());
    EXPECT_EQ(again.pagesBuilt, 0);
    EXPECT_EQ(again.pagesKept, 3);
    EXPECT_TRUE(again.written.isEmpty()) << again.written.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(again.warnings.lines(), first.warnings.lines());
    EXPECT_EQ(contents(out.path()), before);

    ForgetPageRecords();
    const QString index = out.filePath(QStringLiteral(".pageloom-pages"));
    QFile f(index);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 40);
    f.seek(0);
    f.write(bytes.left(bytes.size() / 2)); // cut short
    f.resize(bytes.size() / 2);
    f.close();
    const GenerationResult damaged = build(*doc, out.path());
    EXPECT_EQ(damaged.pagesBuilt, 3);
    EXPECT_EQ(contents(out.path()), before);
}
