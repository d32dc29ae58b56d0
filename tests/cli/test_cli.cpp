// The command line as a user runs it.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CliResult {
    int code = -1;
    QString out, err;
};

CliResult pageloom(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(PAGELOOM_BINARY), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString fixture(const char* name) { return QStringLiteral(PAGELOOM_FIXTURES "/documents/") + QString::fromLatin1(name); }

QByteArray bytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

TEST(Cli, CheckListsOneLinePerProblemUnderTheCount) {
    const QString doc = fixture("unknown.dfm");
    const CliResult r = pageloom({QStringLiteral("check"), doc});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("1 error(s) occured while reading %1\nUnknown object type TplGadget\n").arg(doc));
}

TEST(Cli, CheckReportsAnUnreadableFile) {
    const QString doc = fixture("syntax.dfm");
    const CliResult r = pageloom({QStringLiteral("check"), doc});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QStringLiteral("Cannot not read %1\nSystem error message: Invalid property value on line 20\n").arg(doc));
    const CliResult missing = pageloom({QStringLiteral("check"), QStringLiteral("/nonexistent/x.dfm")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.out.startsWith(QStringLiteral("Cannot not read /nonexistent/x.dfm\nSystem error message: ")));
}

TEST(Cli, ConvertBetweenAllFormsAndBack) {
    QTemporaryDir dir;
    const QString text = fixture("styles.dfm");
    const QString bin = dir.filePath(QStringLiteral("a.bin"));
    const QString res = dir.filePath(QStringLiteral("a.res"));
    const QString back1 = dir.filePath(QStringLiteral("b1.dfm"));
    const QString back2 = dir.filePath(QStringLiteral("b2.dfm"));
    EXPECT_EQ(pageloom({QStringLiteral("convert"), text, bin, QStringLiteral("--to"), QStringLiteral("binary")}).code, 0);
    EXPECT_EQ(pageloom({QStringLiteral("convert"), bin, res, QStringLiteral("--to"), QStringLiteral("resource")}).code, 0);
    EXPECT_EQ(pageloom({QStringLiteral("convert"), res, back1, QStringLiteral("--to"), QStringLiteral("text")}).code, 0);
    EXPECT_EQ(pageloom({QStringLiteral("convert"), bin, back2, QStringLiteral("--to"), QStringLiteral("text")}).code, 0);
    EXPECT_TRUE(bytes(bin).startsWith("TPF0"));
    EXPECT_EQ(bytes(res).at(0), char(0xFF));
    EXPECT_EQ(bytes(back1), bytes(text));
    EXPECT_EQ(bytes(back2), bytes(text));
    // The resource form is what documents may be stored in.
    const CliResult r = pageloom({QStringLiteral("check"), res});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("0 error(s)")));
}

TEST(Cli, SaveKeepsTheChildrenOfAnUnknownElement) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("saved.dfm"));
    const CliResult r = pageloom({QStringLiteral("save"), fixture("unknown.dfm"), out});
    EXPECT_EQ(r.code, 0);
    const QByteArray saved = bytes(out);
    EXPECT_TRUE(saved.contains("object Gadget1: TplPanel\r\n"));
    EXPECT_TRUE(saved.contains("      object Inner1: TplPanel\r\n"));
    EXPECT_TRUE(saved.contains("      object Inner2: TplPanel\r\n"));
    EXPECT_EQ(pageloom({QStringLiteral("check"), out}).out.left(10), QStringLiteral("0 error(s)"));
}

TEST(Cli, UsageAndBadArguments) {
    const CliResult help = pageloom({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("convert IN OUT --to text|binary|resource")));
    EXPECT_EQ(pageloom({QStringLiteral("frobnicate")}).code, 2);
    EXPECT_EQ(pageloom({QStringLiteral("convert"), fixture("styles.dfm")}).code, 2);
}
