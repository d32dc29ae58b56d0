// Publishing: addresses, the smart publishing register, the upload flow
// against a recording client, and real uploads to local FTP, FTPS and SFTP
// servers started here, including a run stopped mid-file.
#include "documents/pagecontainer.h"
#include "generator/credentials.h"
#include "generator/driver.h"
#include "generator/publish.h"
#include "generator/warnings.h"

#include "test_publish_servers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace pl;
using namespace publishtest;

namespace {

// Records the operations; folders listed in `missing` fail to be entered
// until they were made.
class RecordingClient : public FtpClient {
public:
    QStringList calls, missing, refuseMake;
    QString failTransmitOf;
    bool connect(const FtpAddress& a, bool passive, QString&) override {
        calls << QStringLiteral("open %1:%2 %3 %4").arg(a.host).arg(a.port).arg(a.user, passive ? "passive" : "active");
        return true;
    }
    bool changeFolder(const QString& folder, QString& error) override {
        calls << QStringLiteral("CWD ") + folder;
        for (const QString& m : missing)
            if (folder.startsWith(m) && !made.contains(folder.chopped(1)) && !refuseMake.contains(folder.chopped(1))) {
                error = QStringLiteral("550 No such directory");
                return false;
            }
        return true;
    }
    bool makeFolder(const QString& path, QString& error) override {
        calls << QStringLiteral("MKD ") + path;
        if (refuseMake.contains(path)) {
            error = QStringLiteral("550 File exists");
            return false;
        }
        made << path;
        return true;
    }
    bool setBinary(bool binary, QString&) override {
        calls << (binary ? QStringLiteral("TYPE I") : QStringLiteral("TYPE A"));
        return true;
    }
    bool transmit(const QString&, const QString& remoteName, QString& error, const std::function<bool(qint64)>&) override {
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

} // namespace

TEST(PublishAddresses, SchemesPartsDefaultsAndTheSettingsDialogRules) {
    const FtpAddress a = ParseFtpAddress(QStringLiteral("ftp://ann:pw@Example.com:2121/htdocs/site/"));
    EXPECT_EQ(a.scheme, QStringLiteral("ftp"));
    EXPECT_EQ(a.host, QStringLiteral("Example.com"));
    EXPECT_EQ(a.port, 2121);
    EXPECT_EQ(a.user, QStringLiteral("ann"));
    EXPECT_EQ(a.password, QStringLiteral("pw"));
    EXPECT_EQ(a.folder, QStringLiteral("htdocs/site/"));
    EXPECT_EQ(SmartRegister::siteKey(a), QStringLiteral("example.com/htdocs/site/"));
    EXPECT_EQ(CredentialKey(a), QStringLiteral("ftp://ann@example.com:2121"));
    // Without a user: anonymous with an e-mail-like password; without a folder: the login folder.
    const FtpAddress anon = ParseFtpAddress(QStringLiteral("ftp://files.example.org/"));
    EXPECT_EQ(anon.user, QStringLiteral("anonymous"));
    EXPECT_EQ(anon.password, AnonymousFtpPassword());
    EXPECT_EQ(anon.password.size(), 13);
    EXPECT_EQ(anon.port, 21);
    EXPECT_EQ(anon.folder, QString());

    // The scheme decides the protocol and its port; anything else is refused, never sent as FTP.
    const struct {
        const char* url;
        const char* scheme;
        int port;
        bool implicitTls, refused;
    } schemes[] = {
        {"ftps://w@h/", "ftps", 21, false, false},     {"ftps://w@h:990/", "ftps", 990, true, false},
        {"sftp://w@h/x/", "sftp", 22, false, false},   {"SFTP://w@h:2222/", "sftp", 2222, false, false},
        {"http://w@h/", "http", 80, false, true},      {"scp://w@h/", "scp", 0, false, true},
    };
    for (const auto& c : schemes) {
        const FtpAddress p = ParseFtpAddress(QString::fromLatin1(c.url));
        EXPECT_EQ(p.scheme, QLatin1String(c.scheme)) << c.url;
        if (!c.refused) {
            EXPECT_EQ(p.port, c.port) << c.url;
        }
        EXPECT_EQ(p.implicitTls, c.implicitTls) << c.url;
        EXPECT_EQ(p.error.isEmpty(), !c.refused) << c.url;
    }

    struct Case {
        const char *scheme, *host, *port, *user, *folder, *address;
    };
    const Case cases[] = {
        {"ftp", "example.com", "", "ann", " /htdocs/site// ", "ftp://ann@example.com/htdocs/site/"},
        {"ftp", "example.com", "0", "", "", "ftp://example.com:0/"},
        {"sftp", "example.com", "65535", "ann", "x", "sftp://ann@example.com:65535/x/"},
        {"ftps", "example.com", "abc", "", "", nullptr},
        {"ftp", "example.com", "70000", "", "", nullptr},
    };
    for (const Case& c : cases) {
        QString address, error;
        const bool ok = BuildFtpAddress(QString::fromLatin1(c.scheme), QString::fromLatin1(c.host), QString::fromLatin1(c.port),
                                        QString::fromLatin1(c.user), QString::fromLatin1(c.folder), address, error);
        EXPECT_EQ(ok, c.address != nullptr) << c.port;
        if (c.address)
            EXPECT_EQ(address, QString::fromLatin1(c.address));
        else
            EXPECT_EQ(error, QStringLiteral("\"Port\" must be emtpy (the default port 21 will be used) or must be a port "
                                            "number between 0 and 65535"));
    }
    EXPECT_EQ(MaskedFtpAddress(QStringLiteral("ftp://ann:secret@example.com/")), QStringLiteral("ftp://ann:******@example.com/"));
    EXPECT_EQ(AddressWithoutPassword(QStringLiteral("ftps://ann:s:ecret@example.com:990/a/")),
              QStringLiteral("ftps://ann@example.com:990/a/"));
    EXPECT_EQ(AddressWithoutPassword(QStringLiteral("ftp://ann@example.com/")), QStringLiteral("ftp://ann@example.com/"));
}

TEST(PublishRegister, FileKeepsSitesAndPathsAndSkipsOtherLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SmartPublishingCRCs.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("orphan.html=0000000A\r\nexample.com/htdocs/\r\nindex.html=DEADBEEF\r\nbad line\r\nshort=12\r\n"
            "other.org/\r\nlogo.png=00C0FFEE\r\nimg/logo.png=00000002\r\n");
    f.close();
    SmartRegister reg;
    reg.load(path);
    EXPECT_TRUE(reg.unchanged(QStringLiteral("example.com/htdocs/"), QStringLiteral("index.html"), 0xDEADBEEF));
    EXPECT_FALSE(reg.unchanged(QStringLiteral("example.com/htdocs/"), QStringLiteral("index.html"), 0xDEADBEEE));
    EXPECT_FALSE(reg.unchanged(QStringLiteral("example.com/htdocs/"), QStringLiteral("orphan.html"), 0xA));
    // Same name, different folders: two entries. An old bare-name entry stands for the top-level file only.
    EXPECT_TRUE(reg.unchanged(QStringLiteral("other.org/"), QStringLiteral("logo.png"), 0xC0FFEE));
    EXPECT_FALSE(reg.unchanged(QStringLiteral("other.org/"), QStringLiteral("img/logo.png"), 0xC0FFEE));
    EXPECT_TRUE(reg.unchanged(QStringLiteral("other.org/"), QStringLiteral("img/logo.png"), 2));
    reg.record(QStringLiteral("other.org/"), QStringLiteral("new.html"), 1);
    reg.clear(QStringLiteral("example.com/htdocs/"));
    EXPECT_FALSE(reg.any(QStringLiteral("example.com/htdocs/")));
    ASSERT_TRUE(reg.save(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("example.com/htdocs/\r\nother.org/\r\nlogo.png=00C0FFEE\r\nimg/logo.png=00000002\r\n"
                                      "new.html=00000001\r\n"));
    f.close();
    reg.load(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_TRUE(reg.isEmpty());
}

TEST(PublishFlow, FoldersAreMadeByAbsolutePathAndFailedFilesAreSentAgain) {
    QTemporaryDir out;
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(siteDocument(QStringLiteral("ftp://ann:pw@example.com/htdocs/")), errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    SmartRegister reg;
    RecordingClient client;
    client.missing = {QStringLiteral("/htdocs/")};
    client.refuseMake = {QStringLiteral("/htdocs")}; // already there, say: no "Created" line for it
    client.failTransmitOf = QStringLiteral("pageloom.js");
    QStringList log;
    PublishOptions o;
    o.outputFolder = out.path();
    o.log = [&](const QString& line) { log << line; };
    const PublishResult first = Publish(doc, client, reg, o);
    EXPECT_FALSE(first.ok);
    const QStringList expected = {QStringLiteral("open example.com:21 ann passive"),
                                  QStringLiteral("TYPE A"), QStringLiteral("CWD /htdocs/img/"), QStringLiteral("MKD /htdocs"),
                                  QStringLiteral("MKD /htdocs/img"), QStringLiteral("CWD /htdocs/img/"), QStringLiteral("TYPE I"),
                                  QStringLiteral("STOR Tile_nm.png"),
                                  QStringLiteral("TYPE A"), QStringLiteral("CWD /htdocs/"), QStringLiteral("TYPE I"),
                                  QStringLiteral("STOR index.html"), QStringLiteral("STOR pageloom.js"), QStringLiteral("close")};
    EXPECT_EQ(client.calls.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    EXPECT_TRUE(log.contains(QStringLiteral("Created FTP directory /htdocs/img")));
    EXPECT_FALSE(log.contains(QStringLiteral("Created FTP directory /htdocs")));
    EXPECT_TRUE(log.contains(QStringLiteral("Uploading htdocs/img/Tile_nm.png")));
    EXPECT_EQ(log.last(), QStringLiteral("451 Disk full"));
    EXPECT_EQ(first.sent, QStringList({QStringLiteral("img/Tile_nm.png"), QStringLiteral("index.html")}));

    // The next run sends only what failed: the files sent before are in the register, by path.
    const QString site = QStringLiteral("example.com/htdocs/");
    EXPECT_FALSE(reg.unchanged(site, QStringLiteral("Tile_nm.png"), 0) || reg.any(QStringLiteral("example.com/")));
    client.calls.clear();
    client.failTransmitOf.clear();
    log.clear();
    const PublishResult second = Publish(doc, client, reg, o);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.skipped, 2);
    EXPECT_EQ(client.calls.join(QLatin1Char('|')).toStdString(),
              "open example.com:21 ann passive|TYPE A|CWD /htdocs/|TYPE I|STOR pageloom.js|close");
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

    // A top-level file of the same name as the picture does not stand for it.
    SmartRegister bare;
    QFile picture(QDir(out.path()).filePath(QStringLiteral("img/Tile_nm.png")));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    bare.record(site, QStringLiteral("Tile_nm.png"), Crc32(picture.readAll()));
    client.calls.clear();
    EXPECT_EQ(Publish(doc, client, bare, o).uploaded, 3);
}

TEST(PublishFlow, AFailedGenerationOrARefusedSchemeUploadsNothing) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char* address;
        QString output;
        const char* lastLine;
    } cases[] = {
        {"ftp://ann@example.com/", blocker.fileName() + QStringLiteral("/out"), "The site could not be generated; nothing was uploaded."},
        {"http://ann@example.com/", dir.path(), "The address scheme \"http\" is not supported for publishing; use ftp://, ftps:// or sftp://"},
    };
    for (const auto& c : cases) {
        TPageContainer doc;
        TWarnings errors;
        doc.loadFromBytes(siteDocument(QString::fromLatin1(c.address)), errors);
        RecordingClient client;
        SmartRegister reg;
        QStringList log;
        PublishOptions o;
        o.outputFolder = c.output;
        o.log = [&](const QString& line) { log << line; };
        const PublishResult r = Publish(doc, client, reg, o);
        EXPECT_FALSE(r.ok) << c.address;
        EXPECT_TRUE(client.calls.isEmpty()) << client.calls.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(reg.isEmpty());
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), QLatin1String(c.lastLine));
        EXPECT_FALSE(log.contains(QStringLiteral("Publishing was successful!")));
    }
}

namespace {

struct PublishRun {
    PublishResult result;
    QStringList log;
    QString text() const { return log.join(QLatin1Char('\n')); }
};

PublishRun publishTo(const QString& address, const QString& out, SmartRegister& reg, const char* color = "16777215",
              std::function<bool(const ServerIdentity&)> confirm = {}, std::function<void(PublishOptions&)> tune = {},
              const QString& picture = {}) {
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(picture.isEmpty() ? siteDocument(address, color) : siteDocument(address, color, picture.toUtf8()), errors);
    PublishRun run;
    PublishOptions o;
    o.outputFolder = out;
    o.log = [&](const QString& line) { run.log << line; };
    o.confirmIdentity = std::move(confirm);
    if (tune) tune(o);
    const std::unique_ptr<FtpClient> client = MakeCurlFtpClient();
    run.result = Publish(doc, *client, reg, o);
    return run;
}

} // namespace

// FTP on 127.0.0.1 (python3-pyftpdlib): nested folders, smart runs, a wrong
// password, a connection dropped mid-file, and the password moved out of the document.
TEST(PublishServers, FtpSendsNestedFoldersAndOnlyWhatChanged) {
    QTemporaryDir home, root, out;
    ScratchHome scratch(home.path());
    Server server;
    ASSERT_TRUE(startFtpServer(server, home.path(), root.path()))
        << "the FTP server did not start: " << server.output.toStdString() << " (scripts/setup installs python3-pyftpdlib)";
    // A folder tree that partly exists on the server.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("htdocs")));
    const QString base = QStringLiteral("ftp://web@127.0.0.1:%1/htdocs/site/").arg(server.port);
    QStringList allLines;

    // The password is in no document: the store has it.
    ASSERT_TRUE(CredentialStore().setPassword(CredentialKey(ParseFtpAddress(base)), QString::fromLatin1(kPassword)));
    EXPECT_EQ(QFileInfo(CredentialStore().path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    SmartRegister reg;
    const PublishRun first = publishTo(base, out.path(), reg);
    allLines << first.log;
    ASSERT_TRUE(first.result.ok) << first.text().toStdString();
    EXPECT_EQ(first.result.uploaded, 3);
    for (const char* name : {"index.html", "pageloom.js", "img/Tile_nm.png"})
        EXPECT_TRUE(sameFile(root.filePath(QStringLiteral("htdocs/site/") + QLatin1String(name)), QDir(out.path()).filePath(QLatin1String(name))))
            << name;
    EXPECT_FALSE(QDir(root.path()).exists(QStringLiteral("htdocs/site/htdocs"))) << "folders are made from the site root";
    EXPECT_TRUE(first.log.contains(QStringLiteral("Created FTP directory /htdocs/site")));
    EXPECT_TRUE(first.log.contains(QStringLiteral("Created FTP directory /htdocs/site/img")));
    EXPECT_FALSE(first.log.contains(QStringLiteral("Created FTP directory /htdocs"))) << "it was there already";

    const PublishRun second = publishTo(base, out.path(), reg);
    allLines << second.log;
    EXPECT_TRUE(second.result.ok);
    EXPECT_EQ(second.log.last(), QStringLiteral("All files are up-to-date!"));

    // A changed picture in the sub-folder: sent, the unchanged files are not.
    QImage other(QImage(QString::fromLatin1(PAGELOOM_FIXTURES "/generator/images/tile.png")).size(), QImage::Format_ARGB32);
    other.fill(Qt::green);
    const QString otherPath = home.filePath(QStringLiteral("other.png"));
    ASSERT_TRUE(other.save(otherPath));
    QFile picture(root.filePath(QStringLiteral("htdocs/site/img/Tile_nm.png")));
    const PublishRun third = publishTo(base, out.path(), reg, "16777215", {}, {}, otherPath);
    allLines << third.log;
    EXPECT_TRUE(third.result.ok) << third.text().toStdString();
    EXPECT_TRUE(third.result.sent.contains(QStringLiteral("img/Tile_nm.png"))) << third.text().toStdString();
    EXPECT_FALSE(third.result.sent.contains(QStringLiteral("pageloom.js")));
    EXPECT_TRUE(sameFile(picture.fileName(), QDir(out.path()).filePath(QStringLiteral("img/Tile_nm.png"))));

    // A wrong password: the server's answer is in the log.
    SmartRegister fresh;
    const PublishRun wrong = publishTo(base, out.path(), fresh, "16777215", {},
                                [](PublishOptions& o) { o.password = QStringLiteral("not-the-password"); });
    allLines << wrong.log;
    EXPECT_FALSE(wrong.result.ok);
    EXPECT_TRUE(wrong.log.last().contains(QStringLiteral("530"))) << wrong.text().toStdString();
    EXPECT_TRUE(fresh.isEmpty());

    // A document that still holds the password publishes, and saving moves the password to the store.
    InstallPasswordSaveHook();
    const QString legacy = QStringLiteral("ftp://web:%1@127.0.0.1:%2/old/").arg(QString::fromLatin1(kPassword)).arg(server.port);
    CredentialStore().remove(CredentialKey(ParseFtpAddress(legacy)));
    const PublishRun old = publishTo(legacy, out.path(), fresh);
    allLines << old.log;
    EXPECT_TRUE(old.result.ok) << old.text().toStdString();
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(siteDocument(legacy), errors);
    const QString saved = home.filePath(QStringLiteral("site.dfm"));
    doc.saveToFile(saved);
    TPageContainer::setBeforeSaveHook(nullptr);
    QFile savedFile(saved);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(savedFile.readAll().contains(QStringLiteral("ftp://web@127.0.0.1:%1/old/").arg(server.port).toUtf8()));
    EXPECT_EQ(CredentialStore().password(CredentialKey(ParseFtpAddress(legacy))), QString::fromLatin1(kPassword));

    expectPasswordNowhere(allLines, home.path(), server.arguments());
}

TEST(PublishServers, ADroppedConnectionRecordsOnlyWholeFiles) {
    QTemporaryDir home, root, out;
    ScratchHome scratch(home.path());
    Server server;
    ASSERT_TRUE(startFtpServer(server, home.path(), root.path(), {.drop = QStringLiteral("pageloom.js")}))
        << server.output.toStdString();
    const QString base = QStringLiteral("ftp://web@127.0.0.1:%1/").arg(server.port);
    SmartRegister reg;
    std::vector<PublishProgress> seen;
    const PublishRun cut = publishTo(base, out.path(), reg, "16777215", {}, [&](PublishOptions& o) {
        o.password = QString::fromLatin1(kPassword);
        o.progress = [&](const PublishProgress& p) { seen.push_back(p); };
    });
    EXPECT_FALSE(cut.result.ok);
    EXPECT_EQ(cut.result.sent, QStringList({QStringLiteral("img/Tile_nm.png"), QStringLiteral("index.html")}));
    const QString site = SmartRegister::siteKey(ParseFtpAddress(base));
    QFile js(QDir(out.path()).filePath(QStringLiteral("pageloom.js")));
    ASSERT_TRUE(js.open(QIODevice::ReadOnly));
    EXPECT_FALSE(reg.unchanged(site, QStringLiteral("pageloom.js"), Crc32(js.readAll())));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("pageloom.js")))) << "no half file under the real name";
    EXPECT_TRUE(sameFile(root.filePath(QStringLiteral("index.html")), QDir(out.path()).filePath(QStringLiteral("index.html"))));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().filesTotal, 3);
    EXPECT_EQ(seen.back().filesDone, 2);
    EXPECT_GT(seen.back().bytesTotal, seen.back().bytesDone);
}

// Stopped from another thread while the server is still receiving a file:
// what the server had under that name stays whole, the partial copy goes,
// the register holds only the files that arrived, and the log says so.
TEST(PublishServers, AStopMidFileKeepsTheOldFileAndRecordsOnlyWhatArrived) {
    QTemporaryDir home, root, out;
    ScratchHome scratch(home.path());
    Server server;
    ASSERT_TRUE(startFtpServer(server, home.path(), root.path(), {.slow = QStringLiteral("pageloom.js")}))
        << server.output.toStdString();
    const QByteArray previous = "// the version published before\n";
    {
        QFile f(root.filePath(QStringLiteral("pageloom.js")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(previous);
    }
    const QString base = QStringLiteral("ftp://web@127.0.0.1:%1/").arg(server.port);
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(siteDocument(base), errors);
    SmartRegister reg;
    QStringList log;
    PublishOptions o;
    o.outputFolder = out.path();
    o.password = QString::fromLatin1(kPassword);
    o.log = [&](const QString& line) { log << line; }; // the worker's only, until it is joined
    PublishJob job(o);
    ASSERT_TRUE(job.prepare(doc, reg));
    const std::unique_ptr<FtpClient> client = MakeCurlFtpClient();
    std::thread worker([&] {
        job.transfer(*client, [&](const QString& site, const QString& path, std::uint32_t crc) { reg.record(site, path, crc); });
    });
    const QString part = root.filePath(QStringLiteral("pageloom.js.pageloom-part"));
    bool receiving = false;
    for (int i = 0; i < 1000 && !receiving; ++i) {
        receiving = QFileInfo(part).size() > 0;
        if (!receiving) QThread::msleep(10);
    }
    job.options().stop->store(true);
    worker.join();
    ASSERT_TRUE(receiving) << log.join(QLatin1Char('\n')).toStdString();

    EXPECT_TRUE(job.result().stopped);
    EXPECT_FALSE(job.result().ok);
    EXPECT_EQ(job.result().sent, QStringList({QStringLiteral("img/Tile_nm.png"), QStringLiteral("index.html")}));
    EXPECT_EQ(fileBytes(root.filePath(QStringLiteral("pageloom.js"))), previous) << "the old file stays whole";
    EXPECT_EQ(leftoverParts(root.path()), QStringList());
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("Publishing was stopped."));
    // The register claims a file exactly when the server has it as generated.
    const QString site = SmartRegister::siteKey(ParseFtpAddress(base));
    for (const char* name : {"index.html", "pageloom.js", "img/Tile_nm.png"}) {
        const QString local = QDir(out.path()).filePath(QLatin1String(name));
        EXPECT_EQ(reg.unchanged(site, QLatin1String(name), Crc32(fileBytes(local))),
                  sameFile(root.filePath(QLatin1String(name)), local))
            << name;
    }
}

// FTPS with a certificate the test makes: refused until the user accepts it, then remembered.
TEST(PublishServers, FtpsVerifiesTheCertificateAndRemembersAnAcceptedOne) {
    QTemporaryDir home, root, out;
    ScratchHome scratch(home.path());
    Server server;
    ASSERT_TRUE(startFtpServer(server, home.path(), root.path(), {.cert = home.filePath(QStringLiteral("server.pem"))}))
        << "the FTPS server did not start (python3-pyftpdlib, python3-openssl): " << server.output.toStdString();
    const QString base = QStringLiteral("ftps://web@127.0.0.1:%1/www/").arg(server.port);
    ASSERT_TRUE(CredentialStore().setPassword(CredentialKey(ParseFtpAddress(base)), QString::fromLatin1(kPassword)));
    SmartRegister reg;
    QStringList allLines;
    // Unknown certificate and nobody to ask: refused, nothing sent.
    const PublishRun refused = publishTo(base, out.path(), reg);
    allLines << refused.log;
    EXPECT_FALSE(refused.result.ok);
    EXPECT_TRUE(refused.log.last().contains(QStringLiteral("certificate SHA-256 fingerprint"))) << refused.text().toStdString();
    EXPECT_FALSE(QDir(root.path()).exists(QStringLiteral("www")));
    // Accepted once: sent, and the next run needs no question.
    int asked = 0;
    const PublishRun accepted = publishTo(base, out.path(), reg, "16777215", [&](const ServerIdentity& id) {
        ++asked;
        return id.kind == ServerIdentity::Certificate && id.site == QStringLiteral("127.0.0.1:%1").arg(server.port);
    });
    allLines << accepted.log;
    EXPECT_EQ(asked, 1);
    // The pinned certificate carries the login and the encrypted data connections.
    EXPECT_TRUE(accepted.result.ok) << accepted.text().toStdString() << server.output.toStdString();
    EXPECT_TRUE(accepted.log.contains(QStringLiteral("Created FTP directory /www/img"))) << accepted.text().toStdString();
    for (const char* name : {"index.html", "pageloom.js", "img/Tile_nm.png"})
        EXPECT_TRUE(sameFile(root.filePath(QStringLiteral("www/") + QLatin1String(name)), QDir(out.path()).filePath(QLatin1String(name))))
            << name;
    QDirIterator find(home.path(), {QStringLiteral("trusted-certificates")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(find.hasNext()) << "the accepted certificate is remembered";
    // Remembered: no question, no refusal; the changed page replaces the one on the server.
    const PublishRun again = publishTo(base, out.path(), reg, "255");
    allLines << again.log;
    EXPECT_TRUE(again.result.ok) << again.text().toStdString();
    EXPECT_EQ(again.result.sent, QStringList({QStringLiteral("index.html")}));
    EXPECT_TRUE(sameFile(root.filePath(QStringLiteral("www/index.html")), QDir(out.path()).filePath(QStringLiteral("index.html"))));
    EXPECT_EQ(leftoverParts(root.path()), QStringList());
    expectPasswordNowhere(allLines, home.path(), server.arguments());
}

// SFTP against OpenSSH's server run on a free port with a host key made here.
TEST(PublishServers, SftpChecksTheHostKeyAndSendsTheSite) {
    const QString sshd = QStringLiteral("/usr/sbin/sshd"), keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
    if (!QFile::exists(sshd) || keygen.isEmpty()) GTEST_SKIP() << "openssh-server is not installed (scripts/setup installs it)";
    QTemporaryDir home, out;
    ScratchHome scratch(home.path());
    const QString ssh = home.filePath(QStringLiteral(".ssh"));
    QDir().mkpath(ssh);
    auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(run(keygen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
                             QStringLiteral("-f"), home.filePath(QStringLiteral("host_key"))}));
    ASSERT_TRUE(run(keygen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
                             QStringLiteral("-f"), ssh + QStringLiteral("/id_ed25519")}));
    QFile::copy(ssh + QStringLiteral("/id_ed25519.pub"), home.filePath(QStringLiteral("authorized_keys")));
    if (::geteuid() == 0) QDir().mkpath(QStringLiteral("/run/sshd")); // privilege separation wants it when run as root
    const int port = freePort();
    ASSERT_GT(port, 0);
    QFile config(home.filePath(QStringLiteral("sshd_config")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    QTextStream(&config) << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey " << home.filePath(QStringLiteral("host_key"))
                         << "\nPidFile " << home.filePath(QStringLiteral("sshd.pid")) << "\nAuthorizedKeysFile "
                         << home.filePath(QStringLiteral("authorized_keys"))
                         << "\nUsePAM no\nStrictModes no\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                            "PubkeyAuthentication yes\nSubsystem sftp internal-sftp\n";
    config.close();
    Server server;
    server.process.setProcessChannelMode(QProcess::MergedChannels);
    server.process.start(sshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config.fileName()});
    ASSERT_TRUE(server.process.waitForStarted(10000));
    bool listening = false;
    for (int i = 0; i < 100 && !listening; ++i) {
        server.process.waitForReadyRead(100);
        server.output += QString::fromUtf8(server.process.readAll());
        listening = server.output.contains(QStringLiteral("Server listening"));
        if (server.process.state() == QProcess::NotRunning) break;
    }
    ASSERT_TRUE(listening) << server.output.toStdString();

    const QString site = home.filePath(QStringLiteral("www"));
    const QString base = QStringLiteral("sftp://%1@127.0.0.1:%2%3/").arg(qEnvironmentVariable("USER", QStringLiteral("root"))).arg(port).arg(site);
    SmartRegister reg;
    // Unknown host key in batch mode (nobody to ask): refused before any login.
    const PublishRun refused = publishTo(base, out.path(), reg);
    EXPECT_FALSE(refused.result.ok);
    EXPECT_TRUE(refused.log.last().contains(QStringLiteral("host key"))) << refused.text().toStdString();
    EXPECT_FALSE(QDir(site).exists());
    // Accepted: added to known_hosts, and the site goes into nested folders.
    const PublishRun accepted = publishTo(base, out.path(), reg, "16777215", [](const ServerIdentity& id) {
        return id.kind == ServerIdentity::HostKey && id.fingerprint.startsWith(QStringLiteral("SHA256:"));
    });
    EXPECT_TRUE(accepted.result.ok) << accepted.text().toStdString() << server.output.toStdString();
    for (const char* name : {"index.html", "pageloom.js", "img/Tile_nm.png"})
        EXPECT_TRUE(sameFile(site + QLatin1Char('/') + QLatin1String(name), QDir(out.path()).filePath(QLatin1String(name)))) << name;
    QFile known(ssh + QStringLiteral("/known_hosts"));
    ASSERT_TRUE(known.open(QIODevice::ReadOnly));
    EXPECT_TRUE(known.readAll().contains("127.0.0.1"));
    // Known now: a changed page goes without a question.
    const PublishRun again = publishTo(base, out.path(), reg, "255");
    EXPECT_TRUE(again.result.ok) << again.text().toStdString();
    EXPECT_EQ(again.result.sent, QStringList({QStringLiteral("index.html")}));
    // The server would not rename onto the old page: it was replaced all the same.
    EXPECT_TRUE(sameFile(site + QStringLiteral("/index.html"), QDir(out.path()).filePath(QStringLiteral("index.html"))));
    EXPECT_EQ(leftoverParts(site), QStringList());
}
