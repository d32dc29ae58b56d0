/*
 * Runs a page file in headless Firefox and returns what the page reports back. runInFirefox serves
 * the page's folder through SiteServer on the loopback address, writes a throwaway profile with
 * prefs and a window stylesheet, and starts Firefox in kiosk mode in a session of its own at the
 * page's URL. A page carrying reportProbeScript posts its viewport size and the probe element's
 * text to /probe-result; until that post arrives, the deadline passes or Firefox exits, the loop
 * alternates serve() with an exit check. Firefox and every process it left behind are then killed
 * before the result is judged. Failures come back as text starting with '!', and success as the
 * probe text without its size line.
 */
#include "firefox.h"

#include "browsertest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace pl::test {

// The first line says the viewport's size, so a page is never compared
// in a window of another size.
const QByteArray reportProbeScript =
    "<script type=\"text/javascript\">(function(){function send(){var p=document.getElementById('probe');"
    "if(!p){setTimeout(send,10);return;}var x=new XMLHttpRequest();x.open('POST','/probe-result',false);"
    "x.setRequestHeader('Content-Type','text/plain;charset=UTF-8');"
    "x.send(innerWidth+'x'+innerHeight+'\\n'+p.textContent);}send();})();</script>";

namespace {

// A fresh profile that starts straight into the page and reaches for
// nothing but the test's server; one content process and no add-ons keep a
// start cheap.
const char* const userPrefs = R"JS(
// No first-run, welcome, session or default-browser pages.
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.page", 0);
user_pref("browser.startup.blankWindow", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.newtab.preload", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("toolkit.startup.max_resumed_crashes", -1);
// No updates, add-ons from outside the profile, telemetry or studies.
user_pref("app.update.enabled", false);
user_pref("app.update.auto", false);
user_pref("app.normandy.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("extensions.enabledScopes", 5);
user_pref("extensions.autoDisableScopes", 15);
user_pref("extensions.startupScanScopes", 0);
user_pref("browser.search.update", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.unified", false);
user_pref("browser.discovery.enabled", false);
// No network traffic of its own: prefetches, safe browsing, portal checks.
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("network.prefetch-next", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.http.speculative-parallel-limit", 0);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
// Few processes, little disk work.
user_pref("network.process.enabled", false);
user_pref("dom.ipc.processCount", 1);
user_pref("dom.ipc.processPrelaunch.enabled", false);
user_pref("dom.ipc.forkserver.enable", false);
user_pref("fission.autostart", false);
user_pref("browser.tabs.remote.separatePrivilegedContentProcess", false);
user_pref("media.rdd-process.enabled", false);
user_pref("media.utility-process.enabled", false);
user_pref("gfx.webrender.software", true);
user_pref("places.history.enabled", false);
user_pref("browser.cache.disk.enable", false);
// Reads windowChrome below.
user_pref("toolkit.legacyUserProfileCustomizations.stylesheets", true);
)JS";

// The browser window keeps a minimum size (500 x 120 px) that would widen a
// smaller page's viewport.
const char* const windowChrome = "#main-window, :root { min-width: 0 !important; min-height: 0 !important; }\n";

// Matched against the lower-cased suffix, so "PAGE.HTML" is also served as text/html.
const struct {
    const char* suffix;
    const char* type;
} contentTypes[] = {
    {"html", "text/html"}, {"htm", "text/html"},  {"css", "text/css"},  {"js", "text/javascript"},
    {"png", "image/png"},  {"gif", "image/gif"},  {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
    {"svg", "image/svg+xml"},
};

QByteArray contentType(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    for (const auto& t : contentTypes)
        if (suffix == QLatin1String(t.suffix)) return t.type;
    // A suffix missing from the table, or no suffix at all, falls back to a generic binary type.
    return "application/octet-stream";
}

// HTTP/1.0 over 127.0.0.1: GET serves the files below one folder, a POST to
// /probe-result is the page's answer. Plain sockets: the suite links no
// network module, and one browser needs no more.
class SiteServer {
public:
    // canonicalPath is empty for a folder that does not exist, which listen reports. It is also
    // the resolved prefix that answer checks every file against.
    explicit SiteServer(const QString& folder) : m_root(QDir(folder).canonicalPath()) {}
    // A copy would close the same descriptors again in its destructor.
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;
    ~SiteServer() {
        for (const Client& c : m_clients) ::close(c.fd);
        if (m_listener >= 0) ::close(m_listener);
    }

    // An error text, empty when listening.
    QString listen() {
        if (m_root.isEmpty()) return QStringLiteral("no such folder");
        // Non-blocking so that the accept loop in serve stops once the queue is empty. The address
        // keeps port 0, so bind picks a free port, and getsockname reads it back into the same
        // struct.
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        auto* at = reinterpret_cast<sockaddr*>(&address);
        // Any failing step returns errno's text; an open descriptor is left for the destructor to
        // close.
        if (m_listener < 0 || ::bind(m_listener, at, size) != 0 || ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, at, &size) != 0)
            return QString::fromLocal8Bit(::strerror(errno));
        m_port = ntohs(address.sin_port);
        return QString();
    }
    quint16 port() const { return m_port; }
    bool arrived() const { return m_arrived; }
    const QByteArray& result() const { return m_result; }

    // Answers what comes within `waitMs`.
    void serve(int waitMs) {
        // Slot 0 is always the listener, so client i sits at fds[i + 1].
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        for (const Client& c : m_clients) fds.push_back({c.fd, POLLIN, 0});
        // On a timeout or poll error there is nothing to do this round; the caller's loop calls
        // again.
        if (::poll(fds.data(), fds.size(), waitMs) <= 0) return;
        // Walks the clients backwards so that erasing one does not shift the indices still to
        // visit.
        for (size_t i = m_clients.size(); i-- > 0;)
            if (fds[i + 1].revents && !receive(m_clients[i])) {
                ::close(m_clients[i].fd);
                m_clients.erase(m_clients.begin() + qsizetype(i));
            }
        // Accepts until accept4 fails, which on the non-blocking listener means the queue is
        // empty. New clients are polled from the next call on.
        if (fds[0].revents & POLLIN)
            for (int fd; (fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
                m_clients.push_back({fd, {}, false});
    }

private:
    // received gathers bytes until a request is whole; once answered is set, later bytes on the
    // connection are read and dropped.
    struct Client {
        int fd;
        QByteArray received;
        bool answered;
    };

    // Reads what the client sent and answers a whole request; false when
    // the connection is over.
    bool receive(Client& c) {
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
            // Zero bytes means the peer closed, so the caller closes the socket and forgets it.
            if (n == 0) return false;
            if (n < 0) {
                if (errno == EINTR) continue;
                // EAGAIN means everything available has been read and the connection stays; any
                // other error ends it.
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
            if (!c.answered) c.received.append(chunk, n);
            // Keeps reading until the headers and Content-Length bytes of body are in. For
            // example, 120 bytes of headers ending in the blank line plus Content-Length: 9 need
            // 129 bytes.
            if (c.answered || !complete(c)) continue;
            c.answered = true;
            // Whole answers: the rest of the file is sent before the close.
            ::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL) & ~O_NONBLOCK);
            // Blocking mode lets reply's send loop push a large file out completely. Shutting down
            // writes then marks the end of the response, and the socket returns to non-blocking
            // for the following recv.
            answer(c.fd, c.received);
            ::shutdown(c.fd, SHUT_WR);
            ::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL) | O_NONBLOCK);
        }
    }

    // Offset just past the blank line that ends the headers, or -1 while that line has not
    // arrived.
    static qsizetype bodyStart(const QByteArray& request) {
        const qsizetype end = request.indexOf("\r\n\r\n");
        return end < 0 ? -1 : end + 4;
    }

    // Looks only in the header part and matches the name case-insensitively; mid(15) skips the 15
    // characters of "content-length:". A missing header, or a value that does not parse, counts as
    // 0.
    static qsizetype contentLength(const QByteArray& request) {
        for (const QByteArray& line : request.left(bodyStart(request)).split('\n'))
            if (line.toLower().startsWith("content-length:")) return line.mid(15).trimmed().toLongLong();
        return 0;
    }

    static bool complete(const Client& c) {
        const qsizetype start = bodyStart(c.received);
        return start >= 0 && c.received.size() >= start + contentLength(c.received);
    }

    void answer(int fd, const QByteArray& request) {
        // The request line must split into exactly method, path and version, e.g. "GET /page.html
        // HTTP/1.1"; anything else is answered with 400.
        const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
        if (line.size() != 3) return reply(fd, "400 Bad Request", "text/plain", "bad request");
        const QByteArray& method = line[0];
        QByteArray path = line[1];
        // The query is dropped, so /page.html?x=1 serves page.html.
        if (const qsizetype cut = path.indexOf('?'); cut >= 0) path.truncate(cut);
        if (method == "POST" && path == "/probe-result") {
            reply(fd, "204 No Content", "text/plain", {});
            // Only the first probe post is kept; later ones are acknowledged but ignored.
            if (!m_arrived) m_result = request.mid(bodyStart(request), contentLength(request));
            m_arrived = true;
            return;
        }
        if (method != "GET") return reply(fd, "405 Method Not Allowed", "text/plain", "GET only");
        // Only files inside the served folder, whatever the address says.
        const QString file =
            QFileInfo(m_root + QString::fromUtf8(QByteArray::fromPercentEncoding(path))).canonicalFilePath();
        // canonicalFilePath resolves .. and symlinks and is empty for a missing file, so a path
        // climbing above the root ends up outside m_root.
        QFile f(file);
        // The added slash keeps a sibling folder whose name extends the root's from passing the
        // prefix test. Folders and unreadable files also get 404.
        if (file.isEmpty() || !file.startsWith(m_root + QLatin1Char('/')) || !QFileInfo(file).isFile() ||
            !f.open(QIODevice::ReadOnly))
            return reply(fd, "404 Not Found", "text/plain", "not found");
        reply(fd, "200 OK", contentType(file), f.readAll());
    }

    // Uses HTTP/1.0 with an exact Content-Length and Connection: close. MSG_NOSIGNAL makes a
    // closed peer an error return instead of a SIGPIPE that would end the test process.
    static void reply(int fd, const QByteArray& status, const QByteArray& type, const QByteArray& body) {
        const QByteArray data = "HTTP/1.0 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                                QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        for (qsizetype sent = 0; sent < data.size();) {
            const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return; // the browser went away
            sent += n;
        }
    }

    QString m_root;
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<Client> m_clients;
    // Body of the first probe post; m_arrived tells runInFirefox's loop to stop serving.
    QByteArray m_result;
    bool m_arrived = false;
};

// Firefox's processes: its own process group, and its crash helper, which
// leaves the group but names Firefox's pid on its command line.
QList<pid_t> processesOf(pid_t firefoxPid) {
    QList<pid_t> found;
    const QByteArray pidText = QByteArray::number(firefoxPid);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // After the command name in parentheses: state, parent, process group.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Zombies stay in /proc until they are reaped and cannot be killed again, so counting them
        // would keep the list from ever emptying.
        if (fields.size() < 3 || fields[0] == "Z") continue;
        // Because Firefox starts with setsid, its pid is also its process group id. Any process it
        // forked without changing group therefore matches here.
        if (fields[2].toInt() == firefoxPid) {
            found << pid;
            continue;
        }
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        // cmdline holds NUL-separated arguments. The helper is recognized by a program path ending
        // in /crashhelper with Firefox's pid as its first argument.
        if (args.size() > 1 && args[0].endsWith("/crashhelper") && args[1] == pidText) found << pid;
    }
    return found;
}

// Kills Firefox with every process it started; lists those that survive.
QString endFirefox(QProcess& process, pid_t pid) {
    // Without a pid Firefox never ran, so there is nothing to end.
    if (pid <= 0) return QString();
    ::kill(-pid, SIGKILL);
    // Lets QProcess collect Firefox's own exit before the survivors are counted.
    process.waitForFinished(10000);
    QList<pid_t> left;
    // Up to 100 rounds 50 ms apart, about 5 s, for stragglers such as a crash helper that left the
    // group and so escaped the group kill.
    for (int attempt = 0; attempt < 100; ++attempt) {
        left = processesOf(pid);
        if (left.isEmpty()) return QString();
        for (pid_t p : left) ::kill(p, SIGKILL);
        QThread::msleep(50);
    }
    QStringList ids;
    for (pid_t p : left) ids << QString::number(p);
    return QStringLiteral("firefox processes still running: ") + ids.join(QLatin1Char(' '));
}

} // namespace

QString runInFirefox(const QString& pageFile, QSize viewport, int timeoutMs) {
    const QString program = firefox();
    // Failures are marked by a leading '!'.
    if (program.isEmpty()) return QLatin1Char('!') + notInstalled(Engine::Firefox);
    const QFileInfo page(pageFile);
    // Serves the page's whole folder so that files referenced beside the page load too.
    SiteServer server(page.absolutePath());
    if (const QString error = server.listen(); !error.isEmpty())
        return QStringLiteral("!cannot serve the page: ") + error;
    // A fresh profile for every run; the temporary folder is removed when the function returns.
    QTemporaryDir profile;
    QFile prefs(profile.filePath(QStringLiteral("user.js")));
    if (!profile.isValid() || !prefs.open(QIODevice::WriteOnly) || prefs.write(userPrefs) < 0 ||
        !prefs.flush())
        return QStringLiteral("!cannot write the Firefox profile");
    prefs.close();
    QFile chrome(profile.filePath(QStringLiteral("chrome/userChrome.css")));
    // userChrome.css has to sit in the profile's chrome folder, where the legacy-stylesheet pref
    // in userPrefs lets Firefox read it.
    if (!QDir(profile.path()).mkdir(QStringLiteral("chrome")) || !chrome.open(QIODevice::WriteOnly) ||
        chrome.write(windowChrome) < 0 || !chrome.flush())
        return QStringLiteral("!cannot write the Firefox profile");
    chrome.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Headless Firefox takes its screen size from here; in kiosk mode the
    // page's viewport is the whole screen, as Chromium's window is.
    env.insert(QStringLiteral("MOZ_HEADLESS"), QStringLiteral("1"));
    env.insert(QStringLiteral("MOZ_HEADLESS_WIDTH"), QString::number(viewport.width()));
    env.insert(QStringLiteral("MOZ_HEADLESS_HEIGHT"), QString::number(viewport.height()));
    env.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    // A group of its own, so its content processes end with it.
    process.setChildProcessModifier([] { ::setsid(); });
    // The file name is percent-encoded so that spaces and similar characters survive in the URL;
    // answer decodes it again before looking up the file.
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.port()) +
                        QString::fromLatin1(QUrl::toPercentEncoding(page.fileName()));
    // --no-remote and --new-instance keep the URL from being handed to a Firefox that is already
    // running.
    process.start(program, {QStringLiteral("--headless"), QStringLiteral("--kiosk"),
                            QStringLiteral("--no-remote"), QStringLiteral("--new-instance"),
                            QStringLiteral("--profile"), profile.path(), url});
    if (!process.waitForStarted(30000))
        return QStringLiteral("!cannot start firefox: ") + process.errorString();
    // Taken now for the later kill, because processId is zero once the process has finished.
    const pid_t pid = pid_t(process.processId());

    const QDeadlineTimer deadline(timeoutMs);
    bool exited = false;
    // Each round serves for up to 100 ms and then checks without blocking whether Firefox has
    // quit, so an early exit ends the wait before the deadline.
    while (!server.arrived() && !deadline.hasExpired() && !exited) {
        server.serve(100);
        exited = process.state() == QProcess::NotRunning || process.waitForFinished(0);
    }
    // Runs in every case, even after a result, so no browser outlives the call; any survivors turn
    // the outcome into an error.
    const QString left = endFirefox(process, pid);
    if (!left.isEmpty()) return QLatin1Char('!') + left;
    if (server.arrived()) {
        const QString result = QString::fromUtf8(server.result());
        const qsizetype lineEnd = result.indexOf(QLatin1Char('\n'));
        // The first line must match the requested size exactly, e.g. an 800 by 600 viewport needs
        // "800x600". Without a newline, left(-1) yields the whole text, which is then compared and
        // reported.
        const QString wanted = QStringLiteral("%1x%2").arg(viewport.width()).arg(viewport.height());
        if (lineEnd < 0 || result.left(lineEnd) != wanted)
            return QStringLiteral("!firefox's viewport is %1, not %2").arg(result.left(lineEnd), wanted);
        // Everything after the size line is the probe element's text.
        return result.mid(lineEnd + 1);
    }
    const QString why = exited
                            ? QStringLiteral("firefox exited with code %1").arg(process.exitCode())
                            : QStringLiteral("no probe result from firefox within %1 s").arg(timeoutMs / 1000);
    // Firefox's stderr is appended to help tell why it stopped or stalled.
    return QLatin1Char('!') + why + QStringLiteral("; stderr: ") +
           QString::fromUtf8(process.readAllStandardError());
}

} // namespace pl::test
