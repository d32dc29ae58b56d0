// Local servers for the publishing tests: FTP and FTPS (python3-pyftpdlib)
// on 127.0.0.1 with a free port, a scratch home for stores and known hosts,
// the test site, and the checks that no password leaks.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace publishtest {

inline constexpr const char* kPassword = "Tr0ub4dor-pl-7731";

inline QString systemPython() {
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

inline int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// The FTP server: its settings (and the password) arrive on standard input,
// so no argument list carries them. With a certificate it speaks explicit
// TLS and prints the certificate's SHA-256 fingerprint and public-key pin,
// computed here independently of the client.
inline constexpr const char* ftpServerScript = R"PY(
import base64, hashlib, json, sys
cfg = json.loads(sys.stdin.readline())
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, TLS_FTPHandler, TLS_DTPHandler
from pyftpdlib.servers import FTPServer
tls = bool(cfg.get("cert"))
if tls:
    from OpenSSL import crypto
    key = crypto.PKey(); key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509(); cert.get_subject().CN = "127.0.0.1"; cert.set_serial_number(7)
    cert.gmtime_adj_notBefore(0); cert.gmtime_adj_notAfter(86400); cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key); cert.sign(key, "sha256")
    with open(cfg["cert"], "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key) + crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    der = crypto.dump_certificate(crypto.FILETYPE_ASN1, cert)
    spki = crypto.dump_publickey(crypto.FILETYPE_ASN1, key)
    print("fingerprint", ":".join("%02X" % b for b in hashlib.sha256(der).digest()), flush=True)
    print("pin", "sha256//" + base64.b64encode(hashlib.sha256(spki).digest()).decode(), flush=True)
authorizer = DummyAuthorizer()
authorizer.add_user(cfg["user"], cfg["password"], cfg["root"], perm="elradfmwMT")

class Data(TLS_DTPHandler if tls else ThrottledDTPHandler):
    # Clients that start the TLS handshake on the data connection before the
    # transfer command had it closed under them by pyftpdlib 1.5.7.
    def readable(self):
        if getattr(self, "_ssl_accepting", False):
            return True
        return super().readable()
    # "slow": that file is read at about 1 KB a second, so a test can stop mid-file.
    def enable_receiving(self, type, cmd):
        slow = cfg.get("slow")
        if slow and not tls and self.file_obj is not None and slow in self.file_obj.name:
            self.read_limit = 1024
            self.ac_in_buffer_size = 256
        return super().enable_receiving(type, cmd)
    def handle_read_event(self):
        super().handle_read_event()
        if getattr(self, "read_limit", 0) and self.file_obj is not None and not self.file_obj.closed:
            self.file_obj.flush()  # so the test sees the partial file grow

class Handler(TLS_FTPHandler if tls else FTPHandler):
    def ftp_STOR(self, file, mode="w"):
        drop = cfg.get("drop")
        if drop and drop in file:
            self.close()  # the connection goes away as the file starts
            return
        return super().ftp_STOR(file, mode)
Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0.1  # a wrong password is answered at once
Handler.dtp_handler = Data
if tls:
    Handler.certfile = cfg["cert"]
    Handler.tls_control_required = True
    Handler.tls_data_required = True
server = FTPServer(("127.0.0.1", 0), Handler)
print("listening on", server.address[1], flush=True)
server.serve_forever()
)PY";

struct Server {
    QProcess process;
    int port = 0;
    QString output;
    QString fingerprint, pin; // of the FTPS server's certificate
    ~Server() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QStringList arguments() const { return process.arguments(); }
};

// Points the user's home and configuration folders into `dir` for one test,
// so stores, trusted certificates and known hosts are the test's own; no
// session bus is reachable, so the desktop's secret store is left alone.
struct ScratchHome {
    QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME"), oldAgent = qgetenv("SSH_AUTH_SOCK"),
               oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS"), oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    explicit ScratchHome(const QString& dir) {
        qputenv("HOME", dir.toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir + QStringLiteral("/config")).toUtf8());
        QDir().mkpath(dir + QStringLiteral("/runtime"));
        QFile::setPermissions(dir + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (dir + QStringLiteral("/runtime")).toUtf8());
        qunsetenv("SSH_AUTH_SOCK");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ~ScratchHome() {
        restore("HOME", oldHome);
        restore("XDG_CONFIG_HOME", oldConfig);
        restore("XDG_RUNTIME_DIR", oldRuntime);
        restore("SSH_AUTH_SOCK", oldAgent);
        restore("DBUS_SESSION_BUS_ADDRESS", oldBus);
    }
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;
};

inline QString jsonString(const QString& s) {
    QString out = s;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

struct FtpServerOptions {
    QString cert = {}; // where the FTPS server writes its certificate; empty: plain FTP
    QString drop = {}; // the connection closes when a file whose name holds this starts
    QString slow = {}; // a file whose name holds this is received slowly
};

// Starts pyftpdlib on 127.0.0.1, user "web" with kPassword, serving `root`;
// its script is written into `dir`.
inline bool startFtpServer(Server& s, const QString& dir, const QString& root, const FtpServerOptions& o = {}) {
    const QString script = dir + QStringLiteral("/ftpserver.py");
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(ftpServerScript);
    f.close();
    s.process.setProcessChannelMode(QProcess::MergedChannels);
    s.process.start(systemPython(), {script});
    if (!s.process.waitForStarted(10000)) return false;
    s.process.write(QStringLiteral("{\"user\": \"web\", \"password\": %1, \"root\": %2, \"cert\": %3, \"drop\": %4, \"slow\": %5}\n")
                        .arg(jsonString(QString::fromLatin1(kPassword)), jsonString(root), jsonString(o.cert), jsonString(o.drop),
                             jsonString(o.slow))
                        .toUtf8());
    const QRegularExpression started(QStringLiteral("listening on (\\d+)"));
    for (int i = 0; i < 100; ++i) {
        s.process.waitForReadyRead(100);
        s.output += QString::fromUtf8(s.process.readAll());
        const QRegularExpressionMatch m = started.match(s.output);
        if (m.hasMatch()) {
            s.port = m.captured(1).toInt();
            s.fingerprint = QRegularExpression(QStringLiteral("fingerprint (\\S+)")).match(s.output).captured(1);
            s.pin = QRegularExpression(QStringLiteral("pin (\\S+)")).match(s.output).captured(1);
            return true;
        }
        if (s.process.state() == QProcess::NotRunning) break;
    }
    return false;
}

// A document whose page holds a background picture (written into "img/") and the address.
inline QByteArray siteDocument(const QString& address, const char* color = "16777215",
                               const QByteArray& picture = QByteArray(PAGELOOM_FIXTURES) + "/generator/images/tile.png") {
    return QByteArray("object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
                      "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
                      "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n    FTPURL = '") +
           address.toUtf8() + "'\r\n    GeneratedImageFolder = 'img'\r\n" +
           "    object Tile: TplPanel\r\n      Left = 10\r\n      Top = 10\r\n      Width = 50\r\n      Height = 50\r\n"
           "      Style.BackgroundColor = " + color + "\r\n"
           "      Style.BackgroundImage.Path = '" + picture + "'\r\n"
           "      AutoSizeXY = asNone\r\n    end\r\n  end\r\nend\r\n";
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool sameFile(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fa.readAll() == fb.readAll();
}

// Files below `dir` whose names end with the temporary upload suffix.
inline QStringList leftoverParts(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".pageloom-part"))) out << path;
    }
    return out;
}

// Nothing the tests write or run holds the password: logs, argument lists,
// files below `dir` other than the password store itself.
inline void expectPasswordNowhere(const QStringList& lines, const QString& dir, const QStringList& arguments) {
    const QString pw = QString::fromLatin1(kPassword);
    for (const QString& l : lines) EXPECT_FALSE(l.contains(pw)) << l.toStdString();
    for (const QString& a : arguments) EXPECT_FALSE(a.contains(pw)) << a.toStdString();
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("/credentials"))) continue; // the store itself
        EXPECT_FALSE(fileBytes(path).contains(kPassword)) << path.toStdString();
    }
}

struct CliRun {
    int code = -1;
    QString out, err;
    QStringList leaks; // processes whose argument list or environment held the password
};

// Processes (of any program) whose argument list or environment holds `secret`.
inline QStringList processesHolding(const QByteArray& secret) {
    QStringList hits;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit()) continue;
        for (const char* what : {"cmdline", "environ"}) {
            const QString path = QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(what));
            if (fileBytes(path).contains(secret))
                hits << path + QStringLiteral(" (") + QString::fromUtf8(fileBytes(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed() +
                            QLatin1Char(')');
        }
    }
    return hits;
}

// Runs the pageloom binary headless with `home` as its home, configuration
// and runtime folder (no session bus unless `extra` names one), and reads
// every process's argument list and environment while it runs.
inline CliRun runPageloom(const QStringList& args, const QString& home, const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SSH_AUTH_SOCK", "DBUS_SESSION_BUS_ADDRESS"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(extra);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PAGELOOM_BINARY), args);
    p.closeWriteChannel();
    CliRun run;
    for (int i = 0; i < 3000 && !p.waitForFinished(20); ++i) run.leaks << processesHolding(kPassword);
    EXPECT_EQ(p.state(), QProcess::NotRunning);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    run.code = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

} // namespace publishtest
