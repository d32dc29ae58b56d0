// The documents shipped with the program (guide, tutorials, examples) must keep
// reading cleanly as the reader and the element kinds change.
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The list is sorted so that documents are checked, and failures reported, in the same order on
// every run.
QStringList documentsUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("*.dfm")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next();
    found.sort();
    return found;
}

// The ASSERT on the 60-second wait ends only this helper, so the caller goes on to the next
// document.
void expectReadsCleanly(const QString& doc) {
    SCOPED_TRACE(doc.toStdString());
    QProcess p;
    p.start(QStringLiteral(PAGELOOM_BINARY), {QStringLiteral("check"), doc});
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // The whole of stdout must be this one line, so any reported error or extra output fails the
    // document.
    EXPECT_EQ(out, QStringLiteral("0 error(s) occured while reading %1\n").arg(doc).toStdString());
}

} // namespace

TEST(ShippedDocuments, EveryResourceAndExampleReadsWithoutErrors) {
    // The repository root lies two levels above the fixtures folder.
    const QString root = QDir::cleanPath(QStringLiteral(PAGELOOM_FIXTURES "/../.."));
    const QStringList resources = documentsUnder(root + QStringLiteral("/resources"));
    const QStringList examples = documentsUnder(root + QStringLiteral("/examples"));
    // The editor's Guide and Tutorial menus open these by name.
    for (const char* shipped : {"Guide/Guide.dfm", "GuideExamples/GuideExample.dfm",
                                "GuideExamples/GuideExampleWithFooter.dfm", "GuideExamples/GuideExampleWithStylesheet.dfm",
                                "GuideExamples/GuideExampleWithFramesLayout.dfm", "Tutorial/Tutorial.dfm",
                                "TutorialMenus/TutorialMenus.dfm"})
        EXPECT_TRUE(resources.contains(root + QStringLiteral("/resources/") + QString::fromLatin1(shipped))) << shipped;
    // An empty list would mean the root is wrong and nothing would be checked.
    EXPECT_FALSE(examples.isEmpty());
    // Resources are checked first, then examples, each list in sorted order.
    for (const QString& doc : resources + examples) expectReadsCleanly(doc);
}
