// Externalize Images: embedded pictures become files beside the document,
// linked ones are copied there only when asked, nothing is overwritten unseen.
#include "documents/externalize.h"
#include "documents/pagecontainer.h"
#include "model/plpanel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

namespace {

QByteArray png(QRgb color) {
    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// Embedded pictures are stored with their picture class name in front.
QByteArray embedded(const QByteArray& file) { return QByteArray(1, char(10)) + "TPngObject" + file; }

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct Doc {
    TPageContainer doc;
    TplPanel* add(const char* name) {
        auto* p = new TplPanel;
        p->setOwner(&doc);
        p->setName(QString::fromLatin1(name));
        p->setParent(doc.mainPage());
        return p;
    }
};

TEST(Externalize, NothingToDoWithoutPictures) {
    Doc d;
    d.add("Box");
    EXPECT_FALSE(PlanExternalize(d.doc, QStringLiteral("/tmp")).anyImage());
}

TEST(Externalize, EmbeddedPicturesBecomeFilesAndStylesLinkThem) {
    QTemporaryDir dir;
    Doc d;
    TplPanel* box = d.add("Box");
    const QByteArray file = png(0xFF336699);
    box->style()->backgroundImage()->setPictureData(embedded(file));
    const TExternalizePlan plan = PlanExternalize(d.doc, dir.path());
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_TRUE(plan.anyEmbedded());
    EXPECT_EQ(plan.items[0].target, dir.filePath(QStringLiteral("Box_nm.png")));
    EXPECT_TRUE(ExternalizeConflicts(plan, false).isEmpty());
    QString error;
    ASSERT_TRUE(ExecuteExternalize(plan, false, error, [](const QString& p) { return QFileInfo(p).fileName(); }))
        << error.toStdString();
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("Box_nm.png"))), file);
    EXPECT_EQ(box->style()->backgroundImage()->path(), QStringLiteral("Box_nm.png"));
    EXPECT_TRUE(box->style()->backgroundImage()->pictureData().isEmpty());
}

TEST(Externalize, LinkedPicturesMoveOnlyWhenCopyingAndConflictsAreListed) {
    QTemporaryDir elsewhere, target;
    Doc d;
    TplPanel* a = d.add("A");
    const QString original = elsewhere.filePath(QStringLiteral("pic.png"));
    const QByteArray bytes = png(0xFFFF0000);
    writeFile(original, bytes);
    a->style()->backgroundImage()->setPath(original);
    TExternalizePlan plan = PlanExternalize(d.doc, target.path());
    EXPECT_FALSE(plan.anyEmbedded());
    EXPECT_TRUE(plan.anyLinkedElsewhere());

    // Without copying nothing is written and the link stays.
    QString error;
    ASSERT_TRUE(ExecuteExternalize(plan, false, error));
    EXPECT_FALSE(QFile::exists(target.filePath(QStringLiteral("A_nm.png"))));
    EXPECT_EQ(a->style()->backgroundImage()->path(), original);

    // A different file already at the target is a conflict; the same content is not.
    writeFile(target.filePath(QStringLiteral("A_nm.png")), png(0xFF00FF00));
    EXPECT_EQ(ExternalizeConflicts(plan, true), QStringList{target.filePath(QStringLiteral("A_nm.png"))});
    EXPECT_TRUE(ExternalizeConflicts(plan, false).isEmpty());
    writeFile(target.filePath(QStringLiteral("A_nm.png")), bytes);
    EXPECT_TRUE(ExternalizeConflicts(plan, true).isEmpty());

    ASSERT_TRUE(ExecuteExternalize(plan, true, error));
    EXPECT_EQ(a->style()->backgroundImage()->path(), target.filePath(QStringLiteral("A_nm.png")));
    EXPECT_EQ(readFile(original), bytes); // the original is copied, not moved
}

} // namespace
