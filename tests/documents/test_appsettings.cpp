// "Config.ini", the recent-files list, the edit state, and the address rules.
#include "documents/appsettings.h"
#include "documents/urlrules.h"
#include "model/plpanel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace pl;

namespace {

class AppSettingsTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Config.ini")); }

    // ASSERT_TRUE inside a void helper only returns from this helper, so a failed open skips the
    // write, but the calling test goes on and fails at its own checks.
    void writeFile(const QByteArray& bytes) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Uses EXPECT_TRUE rather than ASSERT_TRUE because googletest's ASSERT macros cannot be used
    // in a function that returns a value; if the open fails, readAll yields an empty array.
    QByteArray fileBytes() {
        QFile f(path());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Writes the bytes as Config.ini, then reads them into a fresh TAppSettings, so every field
    // not set by the text keeps its default; the read's error text is streamed into the failure
    // message.
    TAppSettings readBytes(const QByteArray& bytes) {
        writeFile(bytes);
        TAppSettings s;
        QString error;
        EXPECT_TRUE(s.read(path(), &error)) << error.toStdString();
        return s;
    }
};

// Every field that goes to the file, for comparing two settings objects.
void expectSameFields(const TAppSettings& a, const TAppSettings& b) {
    // Compares only fields that a write followed by a read can carry; the active-document name
    // given to write is not a field and is not compared.
    EXPECT_EQ(a.GridX, b.GridX);
    EXPECT_EQ(a.GridY, b.GridY);
    EXPECT_EQ(a.GridDisplay, b.GridDisplay);
    EXPECT_EQ(a.Viewer, b.Viewer);
    EXPECT_EQ(a.SmartPublishing, b.SmartPublishing);
    EXPECT_EQ(a.PassiveFTP, b.PassiveFTP);
    EXPECT_EQ(a.Compress, b.Compress);
    EXPECT_EQ(a.CSS3, b.CSS3);
    EXPECT_EQ(a.DefaultFontName, b.DefaultFontName);
    EXPECT_EQ(a.DefaultFontSize, b.DefaultFontSize);
    EXPECT_EQ(a.DefaultFontStyle, b.DefaultFontStyle);
    EXPECT_EQ(a.LanguageId, b.LanguageId);
    EXPECT_EQ(a.PropsAlign, b.PropsAlign);
    EXPECT_EQ(a.StartUpAction, b.StartUpAction);
    EXPECT_EQ(a.MonthlyUpdateCheck, b.MonthlyUpdateCheck);
    EXPECT_EQ(a.LastUpdateCheck, b.LastUpdateCheck);
    EXPECT_EQ(a.RecentFiles, b.RecentFiles);
    EXPECT_EQ(a.CustomColors, b.CustomColors);
    EXPECT_EQ(a.UpdateAddress, b.UpdateAddress);
}

// Differs from the defaults in every field.
TAppSettings knownSettings() {
    // Every value differs from its default, so a field that write or read silently drops shows up
    // as a mismatch in expectSameFields.
    TAppSettings s;
    s.GridX = 10;
    s.GridY = 12;
    s.GridDisplay = 2;
    s.Viewer = QStringLiteral("/usr/bin/firefox");
    s.SmartPublishing = false;
    s.PassiveFTP = false;
    s.Compress = true;
    s.CSS3 = true;
    s.DefaultFontName = QStringLiteral("Liberation Sans");
    s.DefaultFontSize = 14;
    s.DefaultFontStyle = 5;
    s.LanguageId = 1036;
    s.PropsAlign = QStringLiteral("Left");
    s.StartUpAction = QStringLiteral("Last");
    s.MonthlyUpdateCheck = false;
    // A leap day checks that the date goes through the file as yyyy-MM-dd without being shifted or
    // rejected.
    s.LastUpdateCheck = QDate(2024, 2, 29);
    // The second path holds a space and a non-ASCII character, so the round trip checks that both
    // are written as UTF-8 without quoting or escaping.
    s.RecentFiles = {QStringLiteral("/home/a/x.dfm"), QString::fromUtf8("/home/a/caf\xc3\xa9 y.dfm")};
    // Entries are kept as "Name=Value" strings; ColorB is left out so that a gap in the letters
    // must survive a write and a read.
    s.CustomColors = {QStringLiteral("ColorA=FF0000"), QStringLiteral("ColorC=00FF00")};
    s.UpdateAddress = QStringLiteral("https://updates.example.org/pl");
    return s;
}

// The exact bytes write must produce for knownSettings: sections in the order Program, Grid,
// General, LRU and Custom Colors, a blank line between sections, LF line ends only and no spaces
// around "=". "Last File" comes from write's second argument, not from a field, and LRU gets a
// Count key followed by File0..FileN-1.
const char* knownText = "[Program]\n"
                        "V=1.2\n"
                        "Last File=/home/a/x.dfm\n"
                        "Last Update Check=2024-02-29\n"
                        "Monthly Check For Update=0\n"
                        "Update Address=https://updates.example.org/pl\n"
                        "\n"
                        "[Grid]\n"
                        "GridX=10\n"
                        "GridY=12\n"
                        "Display=2\n"
                        "\n"
                        "[General]\n"
                        "Viewer=/usr/bin/firefox\n"
                        "Smart Publishing=0\n"
                        "Passive FTP=0\n"
                        "Compress=1\n"
                        "CSS3=1\n"
                        "Default Font Name=Liberation Sans\n"
                        "Default Font Size=14\n"
                        "Default Font Style=5\n"
                        "PropsAlign=Left\n"
                        "StartUpAction=Last\n"
                        "LANGID=1036\n"
                        "\n"
                        "[LRU]\n"
                        "Count=2\n"
                        "File0=/home/a/x.dfm\n"
                        "File1=/home/a/caf\xc3\xa9 y.dfm\n"
                        "\n"
                        "[Custom Colors]\n"
                        "ColorA=FF0000\n"
                        "ColorC=00FF00\n";

} // namespace

TEST_F(AppSettingsTest, MissingFileGivesDefaults) {
    // Starting from non-default values proves that a read of a missing file resets every field,
    // rather than just leaving the object alone, and that a missing file still counts as success.
    TAppSettings s = knownSettings(); // a read must not keep what was there
    QString error;
    ASSERT_TRUE(s.read(path(), &error));
    EXPECT_EQ(s.GridX, 8);
    EXPECT_EQ(s.GridY, 8);
    EXPECT_EQ(s.GridDisplay, 0);
    EXPECT_EQ(s.Viewer, QString());
    EXPECT_TRUE(s.SmartPublishing);
    EXPECT_TRUE(s.PassiveFTP);
    EXPECT_FALSE(s.Compress);
    EXPECT_FALSE(s.CSS3);
    EXPECT_EQ(s.DefaultFontName, QStringLiteral("Arial"));
    EXPECT_EQ(s.DefaultFontSize, 12);
    EXPECT_EQ(s.DefaultFontStyle, 0);
    // The default language is not a fixed number but whatever SystemLanguageId reports on the test
    // machine.
    EXPECT_EQ(s.LanguageId, SystemLanguageId());
    EXPECT_EQ(s.PropsAlign, QStringLiteral("Bottom"));
    EXPECT_EQ(s.StartUpAction, QStringLiteral("Choice"));
    EXPECT_TRUE(s.MonthlyUpdateCheck);
    EXPECT_FALSE(s.LastUpdateCheck.isValid());
    EXPECT_TRUE(s.RecentFiles.isEmpty());
    EXPECT_TRUE(s.CustomColors.isEmpty());
    EXPECT_TRUE(s.UpdateAddress.isEmpty());
    // An invalid (never set) last-check date with the monthly check on makes a check due on any
    // day.
    EXPECT_TRUE(UpdateCheckDue(s, QDate(2024, 1, 1)));
}

TEST_F(AppSettingsTest, WritesTheKnownTextAndReadsItBack) {
    TAppSettings s = knownSettings();
    // Inserted between ColorA and ColorC. The expected text has no ColorB line and the read-back
    // matches knownSettings without it, so a slot whose value is FFFFFFFF is neither written nor
    // returned.
    s.CustomColors.insert(1, QStringLiteral("ColorB=FFFFFFFF")); // unused slots are not written
    QString error;
    // The second argument becomes "Last File" in [Program]; knownText expects it to be the first
    // recent file here.
    ASSERT_TRUE(s.write(path(), QStringLiteral("/home/a/x.dfm"), &error)) << error.toStdString();
    EXPECT_EQ(fileBytes().toStdString(), std::string(knownText));

    TAppSettings back;
    ASSERT_TRUE(back.read(path()));
    expectSameFields(back, knownSettings());
}

TEST_F(AppSettingsTest, OptionalProgramKeysAreLeftOut) {
    // Defaults, with no active-document name passed to write and an invalid LastUpdateCheck.
    TAppSettings s; // no active document, never checked
    ASSERT_TRUE(s.write(path()));
    const QByteArray text = fileBytes();
    // "Last File" and "Last Update Check" are left out entirely when they are empty or invalid, so
    // "Monthly Check For Update" follows "V=1.2" directly; [LRU] with Count=0 is still written,
    // while an empty [Custom Colors] section is not.
    EXPECT_TRUE(text.startsWith("[Program]\nV=1.2\nMonthly Check For Update=1\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("Last File"));
    EXPECT_FALSE(text.contains("Last Update Check"));
    EXPECT_TRUE(text.contains("[LRU]\nCount=0\n"));
    EXPECT_FALSE(text.contains("[Custom Colors]"));
    EXPECT_FALSE(text.contains('\r'));
}

TEST_F(AppSettingsTest, UnknownKeysDoNotSurvive) {
    // An unknown section and an unknown key inside a known section are both ignored, and the known
    // CSS3 key in the same section is still read.
    TAppSettings s = readBytes("[Extra]\nFoo=1\n[General]\nBar=2\nCSS3=1\n");
    EXPECT_TRUE(s.CSS3);
    // Write emits only the fields, so anything the read ignored is gone from the file afterwards.
    ASSERT_TRUE(s.write(path()));
    const QByteArray text = fileBytes();
    EXPECT_FALSE(text.contains("Extra"));
    EXPECT_FALSE(text.contains("Foo"));
    EXPECT_FALSE(text.contains("Bar"));
    EXPECT_TRUE(text.contains("CSS3=1\n"));
}

TEST_F(AppSettingsTest, ValuesReadWithTheirRules) {
    struct Case {
        const char* file;
        std::function<void(const TAppSettings&)> check;
    };
    // Each case is a whole file and a check on the settings read from it; fields the file does not
    // name must keep their defaults.
    const Case cases[] = {
        {"[General]\nPropsAlign=bottom\nStartUpAction=last\n",
         [](const TAppSettings& s) {
             // Lowercase "bottom" comes back as "Bottom", while lowercase "last" does not become
             // "Last" but leaves StartUpAction at its default "Choice".
             EXPECT_EQ(s.PropsAlign, QStringLiteral("Bottom"));
             EXPECT_EQ(s.StartUpAction, QStringLiteral("Choice"));
         }},
        {"[General]\nPropsAlign=x\nStartUpAction=None\n",
         [](const TAppSettings& s) {
             // Values outside the usual choices are kept as written: "x" for PropsAlign and "None"
             // for StartUpAction.
             EXPECT_EQ(s.PropsAlign, QStringLiteral("x"));
             EXPECT_EQ(s.StartUpAction, QStringLiteral("None"));
         }},
        {"[Program]\nLast Update Check=2024-13-01\n",
         [](const TAppSettings& s) {
             // Month 13 fails to parse, so the date stays invalid, and an invalid date makes the
             // monthly check due.
             EXPECT_FALSE(s.LastUpdateCheck.isValid());
             EXPECT_TRUE(UpdateCheckDue(s, QDate(2024, 1, 2)));
         }},
        {"[Program]\nLast Update Check=yesterday\n",
         [](const TAppSettings& s) { EXPECT_FALSE(s.LastUpdateCheck.isValid()); }},
        {"[Program]\nLast Update Check=2024-01-05\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.LastUpdateCheck, QDate(2024, 1, 5)); }},
        // Section and key names are not case-sensitive; CR LF and blanks are fine.
        {"\xEF\xBB\xBF; comment\r\n[grid]\r\n gridx = 16 \r\nGRIDY=4\r\n",
         [](const TAppSettings& s) {
             // Neither a leading byte sequence and a ";" comment line, nor CR LF, nor mixed-case
             // names, nor blanks around the key and value stop GridX and GridY from being read.
             EXPECT_EQ(s.GridX, 16);
             EXPECT_EQ(s.GridY, 4);
         }},
        // Numbers that do not parse or would break the designer keep the default.
        {"[Grid]\nGridX=0\nGridY=abc\nDisplay=7\n[General]\nLANGID=70000\nSmart Publishing=yes\n",
         [](const TAppSettings& s) {
             // GridX=0, a non-numeric GridY, Display=7, LANGID=70000 and "yes" for a flag are each
             // rejected one by one, and each field keeps its default rather than taking a clamped
             // or partial value.
             EXPECT_EQ(s.GridX, 8);
             EXPECT_EQ(s.GridY, 8);
             EXPECT_EQ(s.GridDisplay, 0);
             EXPECT_EQ(s.LanguageId, SystemLanguageId());
             EXPECT_TRUE(s.SmartPublishing);
         }},
        {"[General]\nCompress=2\nPassive FTP=0\n",
         [](const TAppSettings& s) {
             // A flag counts as true for any non-zero number, not only 1; "0" turns off PassiveFTP
             // even though its default is on.
             EXPECT_TRUE(s.Compress);
             EXPECT_FALSE(s.PassiveFTP);
         }},
        // Empty entries are skipped, duplicates kept once, Count bounds the keys.
        {"[LRU]\nCount=4\nFile0=/a.dfm\nFile1=\nFile2=/b.dfm\nFile3=/a.dfm\nFile4=/c.dfm\n",
         [](const TAppSettings& s) {
             // Count=4 means only File0..File3 are looked at, so File4 is never read; the empty
             // File1 is skipped and File3 repeats File0, so it is dropped and File0 keeps its
             // place. In the next case a huge Count reads just the one key that exists, and the
             // list is not padded.
             EXPECT_EQ(s.RecentFiles, QStringList({QStringLiteral("/a.dfm"), QStringLiteral("/b.dfm")}));
         }},
        {"[LRU]\nCount=2000000000\nFile0=/a.dfm\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.RecentFiles, QStringList{QStringLiteral("/a.dfm")}); }},
        {"[Custom Colors]\nColorB=00FF00\nColorA=FF0000\nColorQ=123456\nColorC=\n",
         [](const TAppSettings& s) {
             // ColorC's empty value drops it and ColorQ is not kept; the rest come back sorted by
             // name (A before B), not in file order.
             EXPECT_EQ(s.CustomColors,
                       QStringList({QStringLiteral("ColorA=FF0000"), QStringLiteral("ColorB=00FF00")}));
         }},
        // A file carried over in the Windows code page.
        {"[General]\nDefault Font Name=Caf\xe9\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.DefaultFontName, QString::fromUtf8("Caf\xc3\xa9")); }},
    };
    // Each case gets its own Config.ini through readBytes, and SCOPED_TRACE prints the raw file
    // text on failure. The last case holds a byte that is not valid UTF-8 and must be read as the
    // Windows code page, giving the same string as the UTF-8 spelling.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        c.check(readBytes(QByteArray(c.file)));
    }
}

// A file name with a line break must not turn into keys of its own (a forged
// "Viewer" would be started by the next preview).
TEST_F(AppSettingsTest, LineBreaksCannotForgeKeys) {
    TAppSettings s;
    // The middle entry holds line breaks. The expected result drops that entry entirely and
    // renumbers the rest as File0 and File1 with Count=2, instead of splitting it into extra
    // lines.
    s.RecentFiles = {QStringLiteral("/a.dfm"), QStringLiteral("/x\n[General]\nViewer=/tmp/evil\n.dfm"),
                     QStringLiteral("/b.dfm")};
    // For a single value the text is cut at the first line break, so only "Arial" is read back and
    // no Viewer key appears.
    s.DefaultFontName = QStringLiteral("Arial\nViewer=/tmp/evil");
    ASSERT_TRUE(s.write(path()));
    TAppSettings back;
    ASSERT_TRUE(back.read(path()));
    EXPECT_TRUE(back.Viewer.isEmpty());
    EXPECT_EQ(back.DefaultFontName, QStringLiteral("Arial"));
    EXPECT_EQ(back.RecentFiles, QStringList({QStringLiteral("/a.dfm"), QStringLiteral("/b.dfm")}));
    EXPECT_TRUE(fileBytes().contains("[LRU]\nCount=2\nFile0=/a.dfm\nFile1=/b.dfm\n"));
}

TEST_F(AppSettingsTest, ReadAndWriteFailuresAreReported) {
    TAppSettings s;
    QString error;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // A folder exists at that path but cannot be read as a file; the error starts with the path,
    // then a fixed line, then the system's message.
    EXPECT_FALSE(s.read(dir.filePath(QStringLiteral("folder")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot read ") + dir.filePath(QStringLiteral("folder")) +
                                 QStringLiteral("\nSystem error message:\n")))
        << error.toStdString();

    // Config.ini is created as a plain file, so a path that treats it as a folder cannot be
    // written.
    writeFile("not a folder");
    const QString below = path() + QStringLiteral("/Config.ini");
    // An empty active-document name is passed, so the failure comes from the path alone.
    EXPECT_FALSE(s.write(below, {}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write to ") + below +
                                 QStringLiteral("\nSystem error message:\n")))
        << error.toStdString();
    // A failed write leaves an existing file as it was.
    EXPECT_EQ(fileBytes(), QByteArray("not a folder"));
}

TEST_F(AppSettingsTest, ConfigPathHonoursTheEnvironment) {
    // The variable is process-wide, so its old value is saved; at the end it is restored only if
    // it was non-empty.
    const QByteArray old = qgetenv("PAGELOOM_CONFIG");
    qputenv("PAGELOOM_CONFIG", path().toUtf8());
    EXPECT_EQ(TAppSettings::configPath(), path());
    qunsetenv("PAGELOOM_CONFIG");
    // Without the variable the path falls back to some other location whose file name is still
    // Config.ini.
    EXPECT_TRUE(TAppSettings::configPath().endsWith(QStringLiteral("/Config.ini")));
    EXPECT_NE(TAppSettings::configPath(), path());
    if (!old.isEmpty()) qputenv("PAGELOOM_CONFIG", old);
}

TEST(AppSettingsLanguage, MapsLanguagesToWindowsIds) {
    // Languages map to the Windows numeric language ids; an unmapped language such as Zulu falls
    // back to the English id 1033.
    EXPECT_EQ(LanguageIdFor(QLocale::English), 1033);
    EXPECT_EQ(LanguageIdFor(QLocale::German), 1031);
    EXPECT_EQ(LanguageIdFor(QLocale::French), 1036);
    EXPECT_EQ(LanguageIdFor(QLocale::Zulu), 1033);
}

TEST(AppSettingsRecentFiles, SixteenClosesKeepTheNewestFifteen) {
    TAppSettings s;
    // Each close puts its file at the front. After 16 closes the oldest, /doc0.dfm, has been
    // dropped to keep the list at 15 entries.
    for (int i = 0; i < 16; ++i)
        s.fileClosed(QStringLiteral("/doc%1.dfm").arg(i), false);
    ASSERT_EQ(s.RecentFiles.size(), 15);
    EXPECT_EQ(s.RecentFiles.first(), QStringLiteral("/doc15.dfm"));
    EXPECT_EQ(s.RecentFiles.last(), QStringLiteral("/doc1.dfm"));
}

TEST(AppSettingsRecentFiles, ReopenedFileLeavesAndReturnsToTheFront) {
    TAppSettings s;
    s.RecentFiles = {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")};
    // Opening a file takes it out of the list while it is open.
    s.fileOpened(QStringLiteral("/b"));
    EXPECT_EQ(s.RecentFiles, QStringList({QStringLiteral("/a"), QStringLiteral("/c")}));
    // Closing it puts it back at the front rather than at its old place.
    s.fileClosed(QStringLiteral("/b"), false);
    EXPECT_EQ(s.RecentFiles, QStringList({QStringLiteral("/b"), QStringLiteral("/a"), QStringLiteral("/c")}));
    // A file still in the list (saved under a listed name) keeps its place.
    s.fileClosed(QStringLiteral("/c"), false);
    // Closing /c, which is still listed, leaves the order unchanged, and an empty name is ignored.
    s.fileClosed(QString(), false);
    EXPECT_EQ(s.RecentFiles, QStringList({QStringLiteral("/b"), QStringLiteral("/a"), QStringLiteral("/c")}));
}

TEST(AppSettingsRecentFiles, ClosingAllKeepsTheClosingOrderAheadOfOlderEntries) {
    TAppSettings s;
    // Counting down leaves /old0 at the front and /old13 at the back: 14 entries.
    for (int i = 13; i >= 0; --i)
        s.fileClosed(QStringLiteral("/old%1").arg(i), false);
    // Inside a close-all round, each close passed with true goes in after the previous one rather
    // than at the very front. So x, y and z keep their closing order ahead of /old0, and the 17
    // entries are cut to 15, dropping /old12 and /old13.
    s.beginClosingAll();
    s.fileClosed(QStringLiteral("/x"), true);
    s.fileClosed(QStringLiteral("/y"), true);
    s.fileClosed(QStringLiteral("/z"), true);
    ASSERT_EQ(s.RecentFiles.size(), 15);
    EXPECT_EQ(s.RecentFiles.mid(0, 4), QStringList({QStringLiteral("/x"), QStringLiteral("/y"),
                                                    QStringLiteral("/z"), QStringLiteral("/old0")}));
    EXPECT_EQ(s.RecentFiles.last(), QStringLiteral("/old11"));

    // A new round starts at the front again.
    s.beginClosingAll();
    s.fileClosed(QStringLiteral("/w"), true);
    EXPECT_EQ(s.RecentFiles.first(), QStringLiteral("/w"));
}

TEST(AppSettingsEditState, FollowsIntoElementPainting) {
    // The edit state and test mode are copied into static state of TplCustomPanel shared by every
    // test, so the old values are saved here and put back at the end.
    const int oldForced = TplCustomPanel::forcedState();
    const bool oldLive = TplCustomPanel::liveMode();
    SetCurrentEditState(hsOverDown);
    EXPECT_EQ(CurrentEditState(), hsOverDown);
    EXPECT_EQ(TplCustomPanel::forcedState(), int(hsOverDown));
    SetTestMode(true);
    EXPECT_TRUE(TestMode());
    EXPECT_TRUE(TplCustomPanel::liveMode());
    // Overwriting the panel's statics directly, then calling ApplyEditMode, shows that it pushes
    // the stored edit state and test mode into the panel again.
    TplCustomPanel::setForcedState(-1);
    TplCustomPanel::setLiveMode(false);
    ApplyEditMode();
    EXPECT_EQ(TplCustomPanel::forcedState(), int(hsOverDown));
    EXPECT_TRUE(TplCustomPanel::liveMode());
    // Resets the settings-side state to normal before the panel statics are restored, so later
    // tests start clean.
    SetCurrentEditState(hsNormal);
    SetTestMode(false);
    TplCustomPanel::setForcedState(oldForced);
    TplCustomPanel::setLiveMode(oldLive);
}

TEST(UrlRules, FileNameForAnAddress) {
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://host/img/a%20b.png?x=1", "a b.png"},
        {"http://host/", "index.html"},
        {"http://host/a%2Fb.gif", "b.gif"},
        {"http://host/a%2fb.gif", "b.gif"},
        {"http://host/?x=1", "index.html"},
        {"http://host/a.png?b?c", "a.png"},
        {"C:\\pics\\photo.jpg", "photo.jpg"},
        {"http://h/x\"/y\".png", "x.png"},             // the quoted part goes first
        {"http://h/a%3Ab%5Cc.png", "abc.png"},         // encoded separators are dropped
        {"http://h/caf%C3%A9.png", "caf\xc3\xa9.png"}, // UTF-8 escapes
        {"http://h/caf%E9.png", "caf\xc3\xa9.png"},    // Windows code page escapes
        {"http://h/100%.png", "100%.png"},
        {"http://h/%zz%4.png", "%zz%4.png"},
        {"plain.gif", "plain.gif"},
        {"", "index.html"},
    };
    // The name is taken from the last path segment, after a quoted part and any query are removed
    // and escapes are decoded. A decoded "/" splits again, a decoded ":" or "\" is dropped, an
    // empty result gives "index.html", and malformed escapes stay as literal text.
    for (const auto& c : cases)
        EXPECT_EQ(UrlToFileName(QString::fromUtf8(c.url)), QString::fromUtf8(c.name)) << c.url;
}

TEST(UrlRules, PercentDecoding) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"file:///tmp/a%20b.png", "file:///tmp/a b.png"},
        {"/tmp/caf%C3%A9", "/tmp/caf\xc3\xa9"},
        {"/tmp/caf%e9", "/tmp/caf\xc3\xa9"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%%41", "%A"},
        {"a%2Fb", "a/b"},
    };
    // Only a "%" followed by two hex digits is decoded; in "%%41" the first "%" stays and "%41"
    // decodes. Decoded bytes are read as UTF-8 where valid, otherwise as the Windows code page, so
    // "%C3%A9" and "%e9" give the same character.
    for (const auto& c : cases)
        EXPECT_EQ(DecodePercent(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(UrlRules, UpdateRequestAddress) {
    const QString banner = QStringLiteral("PAGELOOM v4.0");
    const QDate today(2024, 2, 15);
    const struct {
        const char* base;
        bool automatic;
        QDate folder;
        QDate last;
        const char* url;
    } cases[] = {
        {"https://u.example.org/pl", true, QDate(2023, 5, 1), QDate(2024, 1, 1),
         "https://u.example.org/pl/autoupd/2023-05-01/PAGELOOM_v4.0/15"},
        {"https://u.example.org/pl/", false, QDate(), QDate(),
         "https://u.example.org/pl/upd/unknown/PAGELOOM_v4.0/-1"},
        {"https://u.example.org", true, QDate(2023, 5, 1), QDate(2024, 2, 5),
         "https://u.example.org/autoupd/2023-05-01/PAGELOOM_v4.0/-20"},
        {"", true, QDate(2023, 5, 1), QDate(), ""},
    };
    // The address is the base with a single "/" added, then "autoupd" or "upd", the folder date as
    // yyyy-MM-dd or "unknown", the banner with spaces turned into "_", and the days since the last
    // check minus 30 (-1 when never checked). For example, 2024-01-01 to 2024-02-15 is 45 days,
    // giving 15, and 2024-02-05 gives 10 - 30 = -20. An empty base gives an empty address.
    for (const auto& c : cases)
        EXPECT_EQ(UpdateRequestUrl(QString::fromUtf8(c.base), c.automatic, c.folder, banner, c.last, today),
                  QString::fromUtf8(c.url))
            << c.url;
}

TEST(UrlRules, UpdateAnswer) {
    const QString banner = QStringLiteral("PAGELOOM v4.0");
    const struct {
        const char* body;
        UpdateAnswer answer;
    } cases[] = {
        {"version=PAGELOOM v4.0\r\n", UpdateAnswer::UpToDate},
        {"name=x\nversion = PAGELOOM v4.0 \n", UpdateAnswer::UpToDate},
        {"version=PAGELOOM v4.1\n", UpdateAnswer::Newer},
        {"version=PAGELOOM v3.9", UpdateAnswer::Newer},
        {"version=\n", UpdateAnswer::Invalid},
        {"", UpdateAnswer::Invalid},
        {"<html><body>Not found</body></html>", UpdateAnswer::Invalid},
        {"oldversion=PAGELOOM v4.0\n", UpdateAnswer::Invalid},
    };
    // Only a line whose key is exactly "version" counts, with blanks and CR trimmed. A value equal
    // to the banner is up to date, while any other non-empty value, even an older one like v3.9,
    // is Newer. A missing key, an empty value or a longer key such as "oldversion" gives Invalid.
    for (const auto& c : cases)
        EXPECT_EQ(ParseUpdateResponse(QByteArray(c.body), banner), c.answer) << c.body;
}

TEST(UrlRules, AutomaticCheckIsDueAfterThirtyDays) {
    const QDate today(2024, 3, 31);
    const struct {
        bool monthly;
        QDate last;
        bool due;
    } cases[] = {
        {true, QDate(), true},
        {true, today.addDays(-30), true},
        {true, today.addDays(-29), false},
        {true, today.addDays(-400), true},
        {false, QDate(), false},
        {false, today.addDays(-400), false},
    };
    // Due only with the monthly check on and either no last date or at least 30 days since it; 29
    // days is not enough, and with the check off it is never due.
    for (const auto& c : cases) {
        TAppSettings s;
        s.MonthlyUpdateCheck = c.monthly;
        s.LastUpdateCheck = c.last;
        EXPECT_EQ(UpdateCheckDue(s, today), c.due) << c.last.toString().toStdString();
    }
}
