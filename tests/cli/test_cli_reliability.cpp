// What the command line does with full disks, out-of-range numbers, document
// output folders and messages meant for the editor.
#include "clitest.h"

#include "generator/driver.h"
#include "generator/publish.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <cstdlib>
#include <QTemporaryDir>
#include <unistd.h>

using namespace clitest;

namespace {
// Turns a UTF-8 literal into a QString; every argument list and expected message below is built
// with it.
QString S(const char* s) { return QString::fromUtf8(s); }
} // namespace

// A 64 KiB file system that the test fills up; needs root for the mount.
class CliFullDisk : public ::testing::Test {
protected:
    // The fixture skips rather than fails when it is not running as root or the mount is refused,
    // and it sets m_mounted only after a successful mount, so TearDown never unmounts something it
    // did not mount.
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "not root: cannot mount a small tmpfs to fill up";
        }
        ASSERT_TRUE(m_dir.isValid());
        disk = m_dir.filePath(S("disk"));
        ASSERT_TRUE(QDir().mkpath(disk));
        // QProcess::execute returns mount's exit code, so any nonzero value means no tmpfs. Its 64
        // KiB size lets fill() reach the end after a handful of 4096-byte blocks.
        if (QProcess::execute(S("mount"), {S("-t"), S("tmpfs"), S("-o"), S("size=64k"), S("tmpfs"), disk}) != 0) {
            GTEST_SKIP() << "mount -t tmpfs failed (no permission to mount here)";
        }
        m_mounted = true;
    }
    // TearDown runs before m_dir's destructor, which removes the folder that holds the mount
    // point.
    void TearDown() override {
        if (m_mounted) {
            EXPECT_EQ(QProcess::execute(S("umount"), {disk}), 0);
        }
    }
    // Takes every free block.
    void fill() {
        // Unbuffered passes each write straight to the file system, so the first short write shows
        // at once that the disk is full.
        QFile f(disk + S("/filler"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        // The loop stops at the first write that returns fewer than 4096 bytes, or -1 on error.
        while (f.write(block) == block.size()) {}
    }
    // Names below the disk other than `keep` and the filler (leftover temporary files).
    QStringList strays(const QStringList& keep) const {
        QStringList found;
        // Hidden files are listed too, so dot-named temporary files count as strays. Paths come
        // back as disk plus the relative path, so `keep` must hold paths built with the same
        // prefix.
        QDirIterator it(disk, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (!keep.contains(f) && !f.endsWith(S("/filler"))) found << f;
        }
        return found;
    }
    // Mount point of the tmpfs; every target in the test is built below it.
    QString disk;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Each target gets its old content before the disk fills. Each command must then exit with 1, name
// the path and the system's reason, leave the old bytes untouched and leave no other file behind.
TEST_F(CliFullDisk, EveryWriteKeepsTheOldFileAndFailsWithTheReason) {
    struct Case {
        QStringList args;
        QString target;
        QByteArray old = "the old content\r\n";
    };
    const QString doc = fixture("styles.dfm");
    // Target of the publish case: the smart-publishing register below disk, written by the run
    // that gets headless(disk).
    const QString registerFile = disk + S("/config/pageloom/SmartPublishingCRCs.txt");
    // The build case's target is index.html inside the site folder. Publish sends its output to
    // disk/../pub, outside the full disk, so the write expected to fail there is the register's.
    const QList<Case> cases = {
        {{S("save"), doc, disk + S("/doc.dfm")}, disk + S("/doc.dfm")},
        {{S("convert"), doc, disk + S("/doc.bin"), S("--to"), S("binary")}, disk + S("/doc.bin")},
        {{S("render"), fixture("minimal.dfm"), S("-o"), disk + S("/page.png")}, disk + S("/page.png")},
        {{S("build"), fixture("minimal.dfm"), S("-o"), disk + S("/site")}, disk + S("/site/index.html")},
        {{S("publish"), fixture("minimal.dfm"), S("-o"), disk + S("/../pub")}, registerFile,
         "example.invalid/site/\r\nindex.html=0000ABCD\r\n"},
    };
    QStringList targets;
    for (const Case& c : cases) {
        // The old files must be written before fill(), because afterwards no block is free for
        // them.
        writeBytes(c.target, c.old);
        targets << c.target;
    }
    fill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliResult r = pageloom(c.args, headless(disk));
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(S("Cannot write to ") + disk)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(S("No space left on device"))) << r.err.toStdString();
        // The old content must survive byte for byte: a failed write may not truncate or replace
        // the target.
        EXPECT_EQ(bytes(c.target), c.old);
    }
    // Any file besides the targets and the filler, such as a partly written copy, fails here.
    EXPECT_EQ(strays(targets), QStringList());
}

// Each value lies one step past a 32-bit bound (for example -2147483649 is one below the smallest
// int32) or at a 64-bit bound. check must exit with 3 and report exactly one error naming the
// property.
TEST(CliReading, NumbersOutOfTheirPropertysRangeAreReadingErrors) {
    QTemporaryDir dir;
    const char* cases[] = {"Width = -2147483649", "Left = 2147483648", "Height = 9223372036854775807",
                           "Top = -9223372036854775808", "Style.ZIndex = 4294967296",
                           "Style.Color = 4294967296", "Style.BackgroundColor = -2147483649"};
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        const QString doc = dir.filePath(S("range.dfm"));
        writeBytes(doc, pageWith(line));
        const CliResult r = pageloom({S("check"), doc});
        EXPECT_EQ(r.code, 3);
        // The property is the text before the first space, e.g. "Style.ZIndex" from "Style.ZIndex
        // = 4294967296".
        const QString property = QString::fromLatin1(line).section(QLatin1Char(' '), 0, 0);
        EXPECT_TRUE(r.out.startsWith(S("1 error(s) occured while reading ")) && r.out.contains(property))
            << r.out.toStdString();
    }
}

// Geometry at the int32 extremes is read without error, yet dump keeps every derived number within
// 2^25, and render refuses the page.
TEST(CliReading, GeometryAtTheEndsOfTheRangeStaysBounded) {
    QTemporaryDir dir;
    const QString doc = dir.filePath(S("huge.dfm"));
    QByteArray text = pageWith("");
    // The replacements only take effect if pageWith("") holds exactly these default lines.
    text.replace("    Left = 0\r\n    Top = 0\r\n    Width = 800\r\n    Height = 600\r\n",
                 "    Left = 2147483647\r\n    Top = -2147483648\r\n    Width = 2147483647\r\n    Height = 2147483647\r\n");
    text.replace("    AutoSizeXY = asNone\r\n", "    AutoSizeXY = asNone\r\n    Align = alNone\r\n");
    writeBytes(doc, text);
    const CliResult check = pageloom({S("check"), doc});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
    const CliResult r = pageloom({S("dump"), doc, S("--layout")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Every number in the dump is a position or size within the geometry range.
    const QRegularExpression number(S("-?\\d+"));
    for (auto it = number.globalMatch(r.out); it.hasNext();) {
        const qint64 v = it.next().captured().toLongLong();
        EXPECT_LE(std::abs(v), qint64(1) << 25) << r.out.toStdString();
    }
    // Such a page is refused by render rather than painted.
    const CliResult render = pageloom({S("render"), doc, S("-o"), dir.filePath(S("huge.png"))});
    EXPECT_EQ(render.code, 1);
    EXPECT_TRUE(render.err.contains(S("too large"))) << render.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(S("huge.png"))));
}

// The relative setting climbs past the preview folder. build must exit with 1, print nothing on
// stdout and name the folder in its error, and it must not create it.
TEST(CliOutputFolder, ADocumentsRelativeFolderCannotLeaveThePreviewFolder) {
    QTemporaryDir home;
    // The preview folder is <cache>/pageloom/preview/: three levels up is the test's folder.
    const QString doc = home.filePath(S("escape.dfm"));
    writeBytes(doc, pageWith("OutputDirectory = '..\\..\\..\\outside\\'"));
    const CliResult r = pageloom({S("build"), doc}, headless(home.path()));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_TRUE(r.err.contains(S("outside"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.filePath(S("outside"))));
}

// An absolute setting is used unchanged: stdout lists the page written, and stderr names the
// folder with a trailing slash.
TEST(CliOutputFolder, AnAbsoluteFolderIsUsedAndNamed) {
    QTemporaryDir home;
    const QString target = home.filePath(S("chosen"));
    const QString doc = home.filePath(S("absolute.dfm"));
    writeBytes(doc, pageWith(QByteArray("OutputDirectory = '") + target.toUtf8() + "/'"));
    const CliResult r = pageloom({S("build"), doc}, headless(home.path()));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, target + S("/index.html\n"));
    EXPECT_TRUE(r.err.contains(S("Output folder: ") + target + QLatin1Char('/'))) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(target + S("/index.html")).isFile());
}

// Every built file is entered in the register with its CRC under the site's key, so publish finds
// all of them already on the server. Its output must then mention that they are skipped and point
// to --no-smart.
TEST(CliPublish, SkippedFilesPointAtTheNoSmartOption) {
    QTemporaryDir home;
    const QString url = S("ftp://example.invalid/site/");
    const QString doc = home.filePath(S("publish.dfm"));
    writeBytes(doc, pageWith(QByteArray("FTPURL = '") + url.toUtf8() + "'"));
    const QString site = home.filePath(S("site"));
    ASSERT_EQ(pageloom({S("build"), doc, S("-o"), site}, headless(home.path())).code, 0);
    // The server has every file already: publishing leaves them all out and connects nowhere.
    pl::SmartRegister reg;
    // The key comes from the parsed FTP address, the same way publish derives it for this URL.
    const QString key = pl::SmartRegister::siteKey(pl::ParseFtpAddress(url));
    QDirIterator it(site, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // Files are recorded by their bare file name, not by their path within the site.
        reg.record(key, QFileInfo(f).fileName(), pl::Crc32(bytes(f)));
    }
    // The register is saved below home, the folder passed to the publish run through headless.
    ASSERT_TRUE(reg.save(home.filePath(S("config/pageloom/SmartPublishingCRCs.txt"))));
    const CliResult r = pageloom({S("publish"), doc, S("-o"), site}, headless(home.path()));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(S("will not be uploaded"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(S("--no-smart"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(S("Options |"))) << r.out.toStdString();
}
