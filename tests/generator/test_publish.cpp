// Publishing: FTP addresses, the smart publishing register, the upload flow
// against a recording client, and a real upload to a local FTP server.
#include "documents/pagecontainer.h"
#include "generator/publish.h"
#include "generator/warnings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

namespace {

// Records the operations; folders listed in `missing` fail to be entered
// until they were made.
class RecordingClient : public FtpClient {
public:
    QStringList calls, missing;
    QString failTransmitOf;
    bool connect(const FtpAddress& a, bool passive, QString&) override {
        calls << QStringLiteral("open %1:%2 %3 %4").arg(a.host).arg(a.port).arg(a.user, passive ? "passive" : "active");
        return true;
    }
    bool changeFolder(const QString& folder, QString& error) override {
        calls << QStringLiteral("CWD ") + folder;
        for (const QString& m : missing)
            if (folder.startsWith(m) && !made.contains(m.chopped(1))) {
                error = QStringLiteral("550 No such directory");
                return false;
            }
        return true;
    }
    bool makeFolder(const QString& path, QString&) override {
        calls << QStringLiteral("MKD ") + path;
        made << path;
        return true;
    }
    bool setBinary(bool binary, QString&) override {
        calls << (binary ? QStringLiteral("TYPE I") : QStringLiteral("TYPE A"));
        return true;
    }
    bool transmit(const QString&, const QString& remoteName, QString& error) override {
        calls << QStringLiteral("STOR ") + remoteName;
        if (remoteName == failTransmitOf) {
            error = QStringLiteral("451 Disk full");
            return false;
        }
        return true;
    }
    void abort() override { calls << QStringLiteral("close"); }

private:
    QStringList made;
};

// A document whose page holds a background picture (written into "img/") and the address.
QByteArray siteDocument(const QString& address, const char* color = "16777215") {
    return QByteArray("object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
                      "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
                      "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n    FTPURL = '") +
           address.toUtf8() + "'\r\n    GeneratedImageFolder = 'img'\r\n" +
           "    object Tile: TplPanel\r\n      Left = 10\r\n      Top = 10\r\n      Width = 50\r\n      Height = 50\r\n"
           "      Style.BackgroundColor = " + color + "\r\n"
           "      Style.BackgroundImage.Path = '" + QByteArray(PAGELOOM_FIXTURES) + "/generator/images/tile.png'\r\n"
           "      AutoSizeXY = asNone\r\n    end\r\n  end\r\nend\r\n";
}

} // namespace

TEST(FtpAddresses, PartsDefaultsAndTheSettingsDialogRules) {
    const FtpAddress a = ParseFtpAddress(QStringLiteral("ftp://ann:pw@Example.com:2121/htdocs/site/"));
    EXPECT_EQ(a.host, QStringLiteral("Example.com"));
    EXPECT_EQ(a.port, 2121);
    EXPECT_EQ(a.user, QStringLiteral("ann"));
    EXPECT_EQ(a.password, QStringLiteral("pw"));
    EXPECT_EQ(a.folder, QStringLiteral("htdocs/site/"));
    EXPECT_EQ(SmartRegister::siteKey(a), QStringLiteral("example.com/htdocs/site/"));
    // Without a user: anonymous with an e-mail-like password; without a folder: the login folder.
    const FtpAddress anon = ParseFtpAddress(QStringLiteral("ftp://files.example.org/"));
    EXPECT_EQ(anon.user, QStringLiteral("anonymous"));
    EXPECT_EQ(anon.password, AnonymousFtpPassword());
    EXPECT_EQ(anon.password.size(), 13);
    EXPECT_EQ(anon.port, 21);
    EXPECT_EQ(anon.folder, QString());

    struct Case {
        const char *host, *port, *user, *password, *folder, *address;
    };
    const Case cases[] = {
        {"example.com", "", "ann", "pw", " /htdocs/site// ", "ftp://ann:pw@example.com/htdocs/site/"},
        {"example.com", "0", "", "", "", "ftp://example.com:0/"},
        {"example.com", "65535", "ann", "", "x", "ftp://ann@example.com:65535/x/"},
        {"example.com", "abc", "", "", "", nullptr},
        {"example.com", "70000", "", "", "", nullptr},
    };
    for (const Case& c : cases) {
        QString address, error;
        const bool ok = BuildFtpAddress(QString::fromLatin1(c.host), QString::fromLatin1(c.port), QString::fromLatin1(c.user),
                                        QString::fromLatin1(c.password), QString::fromLatin1(c.folder), address, error);
        EXPECT_EQ(ok, c.address != nullptr) << c.port;
        if (c.address)
            EXPECT_EQ(address, QString::fromLatin1(c.address));
        else
            EXPECT_EQ(error, QStringLiteral("\"Port\" must be emtpy (the default port 21 will be used) or must be a port "
                                            "number between 0 and 65535"));
    }
    EXPECT_EQ(MaskedFtpAddress(QStringLiteral("ftp://ann:secret@example.com/")), QStringLiteral("ftp://ann:******@example.com/"));
}

TEST(SmartPublishing, RegisterFileKeepsSitesAndSkipsOtherLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SmartPublishingCRCs.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("orphan.html=0000000A\r\nexample.com/htdocs/\r\nindex.html=DEADBEEF\r\nbad line\r\nshort=12\r\n"
            "other.org/\r\nlogo.png=00C0FFEE\r\n");
    f.close();
    SmartRegister reg;
    reg.load(path);
    EXPECT_TRUE(reg.unchanged(QStringLiteral("example.com/htdocs/"), QStringLiteral("index.html"), 0xDEADBEEF));
    EXPECT_FALSE(reg.unchanged(QStringLiteral("example.com/htdocs/"), QStringLiteral("index.html"), 0xDEADBEEE));
    EXPECT_FALSE(reg.unchanged(QStringLiteral("example.com/htdocs/"), QStringLiteral("orphan.html"), 0xA));
    EXPECT_TRUE(reg.unchanged(QStringLiteral("other.org/"), QStringLiteral("logo.png"), 0xC0FFEE));
    reg.record(QStringLiteral("other.org/"), QStringLiteral("new.html"), 1);
    reg.clear(QStringLiteral("example.com/htdocs/"));
    EXPECT_FALSE(reg.any(QStringLiteral("example.com/htdocs/")));
    ASSERT_TRUE(reg.save(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("example.com/htdocs/\r\nother.org/\r\nlogo.png=00C0FFEE\r\nnew.html=00000001\r\n"));
    // A missing file leaves the register empty.
    reg.load(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_TRUE(reg.isEmpty());
}

TEST(SmartPublishing, FoldersAreMadeWhenMissingAndFailedFilesAreSentAgain) {
    QTemporaryDir out;
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(siteDocument(QStringLiteral("ftp://ann:pw@example.com/htdocs/")), errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    SmartRegister reg;
    RecordingClient client;
    client.missing = {QStringLiteral("htdocs/")};
    client.failTransmitOf = QStringLiteral("pageloom.js");
    QStringList log;
    PublishOptions o;
    o.outputFolder = out.path();
    o.log = [&](const QString& line) { log << line; };
    const PublishResult first = Publish(doc, client, reg, o);
    EXPECT_FALSE(first.ok);
    // Each change of folder in text mode, each file in binary mode; a missing
    // folder is made level by level, then entered again. The picture was
    // written first, so it goes first.
    const QStringList expected = {QStringLiteral("open example.com:21 ann passive"),
                                  QStringLiteral("TYPE A"), QStringLiteral("CWD htdocs/img/"), QStringLiteral("MKD htdocs"),
                                  QStringLiteral("MKD htdocs/img"), QStringLiteral("CWD htdocs/img/"), QStringLiteral("TYPE I"),
                                  QStringLiteral("STOR Tile_nm.png"),
                                  QStringLiteral("TYPE A"), QStringLiteral("CWD htdocs/"), QStringLiteral("TYPE I"),
                                  QStringLiteral("STOR index.html"), QStringLiteral("STOR pageloom.js"), QStringLiteral("close")};
    EXPECT_EQ(client.calls.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    EXPECT_TRUE(log.contains(QStringLiteral("Created FTP directory htdocs/img")));
    EXPECT_TRUE(log.contains(QStringLiteral("Uploading htdocs/img/Tile_nm.png")));
    EXPECT_EQ(log.last(), QStringLiteral("451 Disk full"));

    // The next run sends only what failed: the files sent before are in the register.
    client.calls.clear();
    client.failTransmitOf.clear();
    log.clear();
    const PublishResult second = Publish(doc, client, reg, o);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.skipped, 2);
    EXPECT_EQ(client.calls.join(QLatin1Char('|')).toStdString(),
              "open example.com:21 ann passive|TYPE A|CWD htdocs/|TYPE I|STOR pageloom.js|close");
    EXPECT_EQ(log.last(), QStringLiteral("Publishing was successful!"));

    // Nothing changed: nothing is sent.
    client.calls.clear();
    log.clear();
    const PublishResult third = Publish(doc, client, reg, o);
    EXPECT_TRUE(third.ok);
    EXPECT_TRUE(client.calls.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("All files are up-to-date!"));
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("3 from 3 files will not be uploaded to the server because they have not "
                                                  "changed since last upload. You can disable or clear the upload cache in "
                                                  "Options | Publish | Smart Publishing."));
}

// A real server on 127.0.0.1 (python3-pyftpdlib, installed by scripts/setup).
TEST(SmartPublishing, UploadsToARealServerOnlyWhatChanged) {
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                            : QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty());
    QTemporaryDir root, out;
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(python, {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("-p"), QStringLiteral("0"), QStringLiteral("-w"), QStringLiteral("-d"), root.path(),
                          QStringLiteral("-u"), QStringLiteral("web"), QStringLiteral("-P"), QStringLiteral("secret")});
    ASSERT_TRUE(server.waitForStarted(10000));
    struct Stop {
        QProcess& p;
        ~Stop() {
            p.kill();
            p.waitForFinished(5000);
        }
    } stop{server};
    QString banner;
    const QRegularExpression started(QStringLiteral("starting FTP server on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch m;
    for (int i = 0; i < 100 && !(m = started.match(banner)).hasMatch(); ++i) {
        server.waitForReadyRead(100);
        banner += QString::fromUtf8(server.readAll());
    }
    ASSERT_TRUE(m.hasMatch()) << "the FTP server did not start: " << banner.toStdString()
                              << " (is python3-pyftpdlib installed? scripts/setup installs it)";
    const QString address = QStringLiteral("ftp://web:secret@127.0.0.1:%1/htdocs/site/").arg(m.captured(1));

    SmartRegister reg;
    PublishOptions o;
    o.outputFolder = out.path();
    QStringList log;
    o.log = [&](const QString& line) { log << line; };
    auto publish = [&](const char* color) {
        TPageContainer doc;
        TWarnings errors;
        doc.loadFromBytes(siteDocument(address, color), errors);
        const std::unique_ptr<FtpClient> client = MakeCurlFtpClient();
        log.clear();
        return Publish(doc, *client, reg, o);
    };
    const PublishResult first = publish("16777215");
    EXPECT_TRUE(first.ok) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(first.uploaded, 3);
    for (const char* name : {"index.html", "pageloom.js", "img/Tile_nm.png"}) {
        QFile sent(root.filePath(QStringLiteral("htdocs/site/") + QLatin1String(name)));
        QFile local(QDir(out.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(sent.open(QIODevice::ReadOnly) && local.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(sent.readAll(), local.readAll()) << name;
    }
    // A changed colour changes the page only.
    const PublishResult second = publish("255");
    EXPECT_TRUE(second.ok) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(second.uploaded, 1);
    EXPECT_EQ(second.skipped, 2);
    EXPECT_TRUE(log.contains(QStringLiteral("Uploading htdocs/site/index.html")));
    QFile page(root.filePath(QStringLiteral("htdocs/site/index.html")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("background-color:Red"));
}
