// Passwords in the desktop's secret store: a private session bus with
// gnome-keyring's Secret Service, and `pageloom publish` run against a local
// FTP server. The password leaves the document for the secret store, not the
// file, and a later run logs in with it.
#include "generator/credentials.h"

#include "test_publish_servers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;
using namespace publishtest;

namespace {

// A process of the test's own, ended with it.
struct Daemon {
    // Holds the child process so the destructor below ends it on every way out of the test,
    // including an ASSERT that returns early.
    QProcess process;
    // Declared after the temporary directories in the test, each Daemon is destroyed first: the
    // process is killed and waited for, up to five seconds, before those directories are removed.
    ~Daemon() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// Asks the bus daemon itself whether any connection owns the Secret Service name. The result is
// true only when dbus-send finishes within five seconds and its reply contains "boolean true"; a
// failed start, a hang or a false reply all give false.
bool secretServiceOwned(const QString& dbusSend, const QProcessEnvironment& env) {
    QProcess q;
    q.setProcessEnvironment(env);
    // --session makes dbus-send use DBUS_SESSION_BUS_ADDRESS from env, so the query goes to the
    // test's own bus.
    q.start(dbusSend, {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                       QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                       QStringLiteral("string:org.freedesktop.secrets")});
    return q.waitForFinished(5000) && QString::fromUtf8(q.readAllStandardOutput()).contains(QLatin1String("boolean true"));
}

} // namespace

TEST(PublishSecrets, ThePasswordGoesToTheDesktopStoreAndServesTheNextRun) {
    if (!CredentialStore::desktopStoreBuiltIn()) GTEST_SKIP() << "built without libsecret (scripts/setup installs libsecret-1-dev)";
    const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                  keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")),
                  dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (busDaemon.isEmpty() || keyring.isEmpty() || dbusSend.isEmpty())
        GTEST_SKIP() << "no Secret Service to test with: dbus-daemon, dbus-send and gnome-keyring-daemon are needed "
                        "(scripts/setup installs gnome-keyring and dbus-daemon)";
    if (!QFileInfo::exists(QStringLiteral(PAGELOOM_BINARY))) GTEST_SKIP() << "build the pageloom target first";

    QTemporaryDir home, serverDir, root, out;
    // A session bus of the test's own, and the keyring on it, unlocked with a password of its own.
    Daemon bus;
    // --print-address=1 writes the new bus address to standard output, which is read below;
    // --nofork keeps the daemon as this child, so Daemon can kill it.
    bus.process.start(busDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.process.waitForStarted(10000));
    QString address;
    // Polls up to 100 times, waiting at most 100 ms each time, which is about ten seconds in all;
    // readLine yields an empty string until a full line has arrived.
    for (int i = 0; i < 100 && address.isEmpty(); ++i) {
        bus.process.waitForReadyRead(100);
        address = QString::fromUtf8(bus.process.readLine()).trimmed();
    }
    ASSERT_FALSE(address.isEmpty()) << "the session bus did not start";
    // Carries only the bus address and is handed to both pageloom runs; the keyring gets the full
    // system environment with this address merged in.
    QProcessEnvironment env;
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    QProcessEnvironment keyringEnv = QProcessEnvironment::systemEnvironment();
    keyringEnv.insert(env);
    // HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR all point into the temporary home, so the keyring's
    // files are written there.
    keyringEnv.insert(QStringLiteral("HOME"), home.path());
    keyringEnv.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    // The XDG base directory rules require the runtime directory to be owner-only, mode 0700.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    keyringEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    Daemon secrets;
    secrets.process.setProcessEnvironment(keyringEnv);
    secrets.process.start(keyring, {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    ASSERT_TRUE(secrets.process.waitForStarted(10000));
    // --unlock reads the keyring password from standard input; closing the channel ends that
    // input.
    secrets.process.write("keyring-unlock-7");
    secrets.process.closeWriteChannel();
    bool owned = false;
    // Up to 50 tries; waitForFinished(100) acts as a 100 ms pause between tries and returns early
    // if the daemon exits.
    for (int i = 0; i < 50 && !owned; ++i) {
        owned = secretServiceOwned(dbusSend, keyringEnv);
        if (!owned) secrets.process.waitForFinished(100);
    }
    ASSERT_TRUE(owned) << "gnome-keyring did not take the Secret Service name: "
                       << secrets.process.readAllStandardError().toStdString();

    Server server;
    // This is plain FTP with no certificate option, so no trusted-certificate entry is needed
    // here.
    ASSERT_TRUE(startFtpServer(server, serverDir.path(), root.path())) << server.output.toStdString();
    const QString doc = home.filePath(QStringLiteral("site.dfm"));
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(siteDocument(QStringLiteral("ftp://web:%1@127.0.0.1:%2/www/").arg(QString::fromLatin1(kPassword)).arg(server.port)));
    }
    const QStringList args = {QStringLiteral("publish"), doc, QStringLiteral("-o"), out.path(), QStringLiteral("--batch"),
                              QStringLiteral("--no-smart")};
    // The first run finds the password in the document's address and should move it to the secret
    // store.
    const CliRun first = runPageloom(args, home.path(), env);
    EXPECT_EQ(first.code, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_FALSE(fileBytes(doc).contains(kPassword));
    const QString file = home.filePath(QStringLiteral("config/pageloom/credentials"));
    // The check looks for the base64 form of the password in the credentials file.
    EXPECT_FALSE(fileBytes(file).contains(QByteArray(kPassword).toBase64())) << "the file store is not used";

    // Nothing in the document or the file now: only the secret store can log this run in.
    QFile::remove(root.filePath(QStringLiteral("www/index.html")));
    const CliRun second = runPageloom(args, home.path(), env);
    EXPECT_EQ(second.code, 0) << second.out.toStdString() << second.err.toStdString();
    EXPECT_TRUE(sameFile(root.filePath(QStringLiteral("www/index.html")), QDir(out.path()).filePath(QStringLiteral("index.html"))));

    // The keyring's own file holds it encrypted; nothing else holds it.
    EXPECT_EQ(first.leaks + second.leaks, QStringList());
    expectPasswordNowhere({first.out, first.err, second.out, second.err}, home.path(), args);
}
