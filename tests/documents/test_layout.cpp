// Layout goldens: `pageloom dump DOC --layout` of small documents.
// After an intended change, refresh them with
//   PAGELOOM_UPDATE_GOLDEN=1 build/tests/test_documents --gtest_filter='LayoutGolden*'
// and review the diff.
#include "documents/dump.h"
#include "documents/pagecontainer.h"
#include "generator/warnings.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pl;

TEST(LayoutGolden, DumpsMatch) {
    const QDir dir(QStringLiteral(PAGELOOM_FIXTURES "/layout"));
    const QStringList docs = dir.entryList({QStringLiteral("*.dfm")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(docs.isEmpty());
    const bool update = qEnvironmentVariableIsSet("PAGELOOM_UPDATE_GOLDEN");
    for (const QString& name : docs) {
        SCOPED_TRACE(name.toStdString());
        TPageContainer doc;
        TWarnings errors;
        doc.loadFromFile(dir.filePath(name), errors);
        EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
        const QString actual = LayoutDump(doc);
        QFile golden(dir.filePath(QString(name).replace(QStringLiteral(".dfm"), QStringLiteral(".txt"))));
        if (update) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
            golden.write(actual.toUtf8());
            continue;
        }
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing golden " << golden.fileName().toStdString();
        EXPECT_EQ(actual.toStdString(), golden.readAll().toStdString());
    }
}

// The figures the goldens encode, spelled out for the cases that matter.
TEST(LayoutRules, CollapsingMarginsAnchorsAndIntrinsicSize) {
    const QDir dir(QStringLiteral(PAGELOOM_FIXTURES "/layout"));
    auto load = [&](const char* name, TPageContainer& doc) {
        TWarnings errors;
        doc.loadFromFile(dir.filePath(QString::fromLatin1(name)), errors);
    };
    auto box = [](TPageContainer& doc, const char* name) {
        return doc.findComponent(QString::fromLatin1(name))->boundsRect();
    };
    TPageContainer a;
    load("align-collapse.dfm", a);
    // Bottom margin 10 then top margin 6: the second moves up by the overlap 6.
    EXPECT_EQ(box(a, "Second").top(), box(a, "First").bottom() + 1 - 6);
    // Bottom margin 10 then top margin -4 collapse to 6 as in the browser:
    // the borders are 6 apart, so the margin boxes just touch.
    EXPECT_EQ(box(a, "Fourth").top(), box(a, "Third").bottom() + 1);
    // A lone negative top margin (-4 after 0) pulls the border up by 4.
    EXPECT_EQ(box(a, "Third").top(), box(a, "Second").bottom() + 1);
    // The child order follows the visual order of top-aligned children.
    const auto& kids = a.findComponent(QStringLiteral("Box"))->children();
    EXPECT_EQ(kids[0]->name(), QStringLiteral("First"));
    EXPECT_EQ(kids[3]->name(), QStringLiteral("Fourth"));

    TPageContainer c;
    load("anchors-centre.dfm", c);
    EXPECT_EQ(box(c, "TooWide").left(), 2); // wider than the content: at its left edge
    EXPECT_EQ(box(c, "Centred").left(), 2 + (396 - 100) / 2);
    EXPECT_EQ(box(c, "RightPinned").right() + 1, 400 - 20);

    TPageContainer s;
    load("autosize.dfm", s);
    EXPECT_EQ(box(s, "Icon").size(), QSize(24 + 2 * 3 + 2 * 2, 24 + 2 * 3 + 2 * 2));
    EXPECT_EQ(box(s, "Column").height(), 2 * (4 + 1) + 30 + 25 - 5);
    // Anchored right only, the auto-sized element grows to the left.
    EXPECT_EQ(box(s, "Grower").right() + 1, 640 - 40);
    EXPECT_EQ(box(s, "Grower").width(), 60);
}
