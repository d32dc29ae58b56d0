// `pageloom publish` run as a user would, against a local FTPS server whose
// certificate no authority signed: refused in batch mode with its
// fingerprint, sent once that certificate is among the accepted ones, and
// the password kept out of the document, the output, the files written and
// every process's argument list.
#include "generator/credentials.h"
#include "generator/publish.h"

#include "test_publish_servers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;
using namespace publishtest;

TEST(PublishCli, FtpsSendsTheSiteOnlyToAnAcceptedCertificateAndKeepsThePasswordOut) {
    if (!QFileInfo::exists(QStringLiteral(PAGELOOM_BINARY))) GTEST_SKIP() << "build the pageloom target first";
    QTemporaryDir home, serverDir, root, out;
    Server server;
    ASSERT_TRUE(startFtpServer(server, serverDir.path(), root.path(), {.cert = serverDir.filePath(QStringLiteral("server.pem"))}))
        << "the FTPS server did not start (python3-pyftpdlib, python3-openssl): " << server.output.toStdString();
    ASSERT_FALSE(server.fingerprint.isEmpty());
    ASSERT_TRUE(server.pin.startsWith(QLatin1String("sha256//")));

    // An older document that still carries the password in its address.
    const QString address = QStringLiteral("ftps://web@127.0.0.1:%1/www/").arg(server.port);
    const QString withPassword = QStringLiteral("ftps://web:%1@127.0.0.1:%2/www/").arg(QString::fromLatin1(kPassword)).arg(server.port);
    const QString doc = home.filePath(QStringLiteral("site.dfm"));
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(siteDocument(withPassword));
    }
    const QStringList args = {QStringLiteral("publish"), doc, QStringLiteral("-o"), out.path(), QStringLiteral("--batch")};

    // Nobody to ask: the unknown certificate is refused, with the fingerprint
    // the user can compare; nothing is sent. The password leaves the document.
    const CliRun refused = runPageloom(args, home.path());
    EXPECT_NE(refused.code, 0);
    EXPECT_TRUE((refused.out + refused.err).contains(QStringLiteral("certificate SHA-256 fingerprint ") + server.fingerprint))
        << refused.out.toStdString() << refused.err.toStdString();
    EXPECT_FALSE((refused.out + refused.err).contains(QStringLiteral("Publishing was successful!")));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("www"))));
    const QByteArray saved = fileBytes(doc);
    EXPECT_FALSE(saved.contains(kPassword));
    EXPECT_TRUE(saved.contains(address.toUtf8())) << saved.constData();
    const QString store = home.filePath(QStringLiteral("config/pageloom/credentials"));
    EXPECT_TRUE(refused.err.contains(QStringLiteral("The password was moved from the document to ") + store)) << refused.err.toStdString();
    EXPECT_EQ(CredentialStore(store).password(CredentialKey(ParseFtpAddress(address))), QString::fromLatin1(kPassword));
    EXPECT_EQ(QFileInfo(store).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                  QFileDevice::WriteUser),
              QFileDevice::Permissions());

    // The user accepted this certificate before: its key is among the accepted ones.
    {
        QFile trusted(home.filePath(QStringLiteral("config/pageloom/trusted-certificates")));
        ASSERT_TRUE(trusted.open(QIODevice::WriteOnly));
        trusted.write(QStringLiteral("127.0.0.1:%1 %2\n").arg(server.port).arg(server.pin).toUtf8());
    }
    const CliRun sent = runPageloom(args, home.path());
    EXPECT_EQ(sent.code, 0) << sent.out.toStdString() << sent.err.toStdString();
    EXPECT_TRUE(sent.out.trimmed().endsWith(QStringLiteral("Publishing was successful!"))) << sent.out.toStdString();
    int files = 0;
    QDirIterator generated(out.path(), QDir::Files, QDirIterator::Subdirectories);
    while (generated.hasNext()) {
        const QString local = generated.next();
        const QString relative = QDir(out.path()).relativeFilePath(local);
        EXPECT_EQ(fileBytes(root.filePath(QStringLiteral("www/") + relative)), fileBytes(local)) << relative.toStdString();
        ++files;
    }
    EXPECT_EQ(files, 3);
    EXPECT_EQ(leftoverParts(root.path()), QStringList());
    EXPECT_TRUE(fileBytes(home.filePath(QStringLiteral("config/pageloom/SmartPublishingCRCs.txt"))).contains("index.html="));

    // The password went to the server and to the store, nowhere else.
    EXPECT_EQ(refused.leaks + sent.leaks, QStringList());
    expectPasswordNowhere({refused.out, refused.err, sent.out, sent.err, server.output}, home.path(), server.arguments() + args);
    expectPasswordNowhere({}, root.path(), {});
    expectPasswordNowhere({}, out.path(), {});
}
