/*
 * Publishes a generated site over FTP, FTPS or SFTP. ParseFtpAddress turns the main page's address
 * into an FtpAddress; PublishJob::prepare generates the site, takes a CRC per file and in smart
 * mode drops files the SmartRegister already records with the same CRC, then finds the password.
 * PublishJob::transfer connects through an FtpClient, offers a refused server identity to the user
 * once, walks the uploads changing folder when it differs, and reports each confirmed file through
 * a callback that Publish uses to update the register. CurlFtpClient implements FtpClient over
 * libcurl loaded at run time, uploading each file under a temporary name and renaming it once
 * sent. prepare must run before transfer; they share m_uploads, m_progress, m_address and
 * m_result.
 */
#include "generator/publish.h"

#include "documents/pagecontainer.h"
#include "elements/htmlrout.h"
#include "generator/credentials.h"
#include "generator/driver.h"
#include "model/messages.h"
#include "platform/runtimelibrary.h"
#include "platform/savefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
// Calls go through the table below: no type-checking macros around them.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

namespace pl {

namespace {
// One function-local string for the whole process; AnonymousFtpPassword and
// SetAnonymousFtpPassword read and write it.
QString& anonymousPassword() {
    static QString p = QStringLiteral("guest@example"); // an e-mail address in form, 13 characters
    return p;
}

// Trims blanks, strips every leading and trailing slash and adds one trailing slash: " /www/site//
// " gives "www/site/", while an empty or all-slash folder gives an empty string, the login folder
// itself.
QString normalFolder(QString folder) {
    folder = folder.trimmed();
    while (folder.startsWith(QLatin1Char('/'))) folder.remove(0, 1);
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder.isEmpty() ? folder : folder + QLatin1Char('/');
}
} // namespace

QString AnonymousFtpPassword() { return anonymousPassword(); }
void SetAnonymousFtpPassword(const QString& password) { anonymousPassword() = password; }

namespace {
// A scheme publishing accepts and the port used when the address names none; ftps shares port 21
// with ftp, TLS on port 990 is told apart in ParseFtpAddress.
struct SchemeInfo {
    const char* name;
    int port;
};
// The schemes publishing speaks, with their default ports.
constexpr SchemeInfo schemes[] = {{"ftp", 21}, {"ftps", 21}, {"sftp", 22}};
// Exact, case-sensitive match, so callers pass the scheme in lower case; an unknown scheme gives
// null.
const SchemeInfo* schemeInfo(const QString& name) {
    for (const SchemeInfo& s : schemes)
        if (name == QLatin1String(s.name)) return &s;
    return nullptr;
}
} // namespace

QStringList SupportedPublishSchemes() {
    QStringList out;
    for (const SchemeInfo& s : schemes) out << QString::fromLatin1(s.name);
    return out;
}

FtpAddress ParseFtpAddress(const QString& url) {
    const TUrlParts u = SplitUrl(url.trimmed());
    FtpAddress a;
    // An address without scheme is an FTP address, as older documents wrote them.
    const bool hasScheme = url.contains(QLatin1String("://"));
    a.scheme = hasScheme ? u.protocol.toLower() : QStringLiteral("ftp");
    const SchemeInfo* info = schemeInfo(a.scheme);
    // The error is set but the other fields are still filled, so callers check error before using
    // the address.
    if (!info)
        a.error = QStringLiteral("The address scheme \"%1\" is not supported for publishing; use ftp://, ftps:// or sftp://")
                      .arg(a.scheme);
    a.host = u.host;
    // The address's port wins, then the scheme's default, then 21 for an unknown scheme.
    a.port = u.port ? u.port : (info ? info->port : 21);
    a.implicitTls = a.scheme == QLatin1String("ftps") && a.port == 990;
    a.hasUser = !u.user.isEmpty();
    if (a.hasUser)
        a.user = u.user;
    else if (a.scheme == QLatin1String("sftp"))
        a.user = qEnvironmentVariable("USER");
    a.hasPassword = !u.password.isEmpty();
    // Anonymous FTP takes an e-mail-like password; SFTP never logs in anonymously.
    a.password = a.hasPassword ? u.password : (a.hasUser || a.scheme == QLatin1String("sftp") ? QString() : AnonymousFtpPassword());
    a.folder = normalFolder(u.path);
    return a;
}

bool BuildFtpAddress(const QString& scheme, const QString& host, const QString& port, const QString& user,
                     const QString& folder, QString& address, QString& error) {
    // An empty port is allowed and means the scheme default; anything else must be a whole number
    // from 0 to 65535.
    const QString p = port.trimmed();
    if (!p.isEmpty()) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || n < 0 || n > 65535) {
            error = msg("FTPPORTINVALID");
            return false;
        }
    }
    const QString s = scheme.isEmpty() ? QStringLiteral("ftp") : scheme.toLower();
    if (!schemeInfo(s)) {
        // Parsing a dummy address with the bad scheme reuses ParseFtpAddress's message, so both
        // report the same text.
        error = ParseFtpAddress(s + QStringLiteral("://x/")).error;
        return false;
    }
    address = s + QStringLiteral("://") + user + (user.isEmpty() ? QString() : QStringLiteral("@")) + host.trimmed() +
              (p.isEmpty() ? QString() : QLatin1Char(':') + p) + QLatin1Char('/') + normalFolder(folder);
    return true;
}

// Replaces the password with as many stars as it has characters, found as the literal text
// ":password@"; if that text is not found, the address comes back unchanged.
QString MaskedFtpAddress(const QString& address) {
    const TUrlParts u = SplitUrl(address);
    if (u.password.isEmpty()) return address;
    QString out = address;
    const int at = out.indexOf(QLatin1Char(':') + u.password + QLatin1Char('@'));
    if (at >= 0) out.replace(at + 1, u.password.size(), QString(u.password.size(), QLatin1Char('*')));
    return out;
}

QString AddressWithoutPassword(const QString& address) {
    const TUrlParts u = SplitUrl(address);
    if (u.password.isEmpty()) return address;
    const int scheme = address.indexOf(QLatin1String("://"));
    const int start = scheme < 0 ? 0 : scheme + 3;
    const int slash = address.indexOf(QLatin1Char('/'), start);
    const int at = address.lastIndexOf(QLatin1Char('@'), slash < 0 ? -1 : slash);
    const int colon = address.indexOf(QLatin1Char(':'), start);
    if (at < 0 || colon < 0 || colon > at) return address;
    return address.left(colon) + address.mid(at);
}

// Scheme, user, lower-case host and port, without folder or password, so one stored password
// serves every folder of the same login.
QString CredentialKey(const FtpAddress& a) {
    return a.scheme + QStringLiteral("://") + a.user + QLatin1Char('@') + a.host.toLower() + QLatin1Char(':') +
           QString::number(a.port);
}

// ---- register

QString SmartRegister::siteKey(const FtpAddress& a) {
    // Host in lower case plus folder, always ending with "/": host "Example" with an empty folder
    // gives "example/". load recognises site lines by that trailing slash.
    QString key = a.host.toLower() + QLatin1Char('/') + a.folder;
    if (!key.endsWith(QLatin1Char('/'))) key += QLatin1Char('/');
    return key;
}

// An unknown site or a name not listed counts as changed, so that file is sent.
bool SmartRegister::unchanged(const QString& site, const QString& name, std::uint32_t crc) const {
    // `name` is the path below the site root; entries of older files hold bare
    // names and so stand for top-level files only.
    const auto it = m_sites.constFind(site);
    if (it == m_sites.constEnd()) return false;
    for (const auto& [n, c] : *it)
        if (n == name) return c == crc;
    return false;
}

void SmartRegister::record(const QString& site, const QString& name, std::uint32_t crc) {
    // m_order keeps sites in first-seen order, which save writes back.
    if (!m_sites.contains(site)) m_order << site;
    auto& files = m_sites[site];
    // At most one entry per name: a name already listed has its CRC replaced in place.
    for (auto& [n, c] : files)
        if (n == name) {
            c = crc;
            return;
        }
    files.emplace_back(name, crc);
}

// The site keeps its place in m_order with an empty file list.
void SmartRegister::clear(const QString& site) {
    if (m_sites.contains(site)) m_sites[site].clear();
}

bool SmartRegister::any(const QString& site) const {
    const auto it = m_sites.constFind(site);
    return it != m_sites.constEnd() && !it->empty();
}

// Reads the format save writes: a line ending in "/" opens a site, and every other line must be
// name=CRC with exactly 8 hex digits after the last "=". A missing file leaves the register empty,
// and lines before any site line or malformed ones are skipped.
void SmartRegister::load(const QString& path) {
    m_order.clear();
    m_sites.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    QString site;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.endsWith(QLatin1Char('/'))) {
            site = line;
            if (!m_sites.contains(site)) {
                m_order << site;
                m_sites.insert(site, {});
            }
            continue;
        }
        // The last "=" splits the line, so names holding "=" still load; eq <= 0 drops lines with
        // an empty name.
        const int eq = line.lastIndexOf(QLatin1Char('='));
        if (site.isEmpty() || eq <= 0 || line.size() - eq - 1 != 8) continue;
        bool ok = false;
        const std::uint32_t crc = line.mid(eq + 1).toUInt(&ok, 16);
        if (ok) record(site, line.left(eq), crc);
    }
}

// Lines end in CRLF, which load's trim removes again; each CRC is written as 8 upper-case hex
// digits, so 0x1a2b becomes "00001A2B", the width load requires.
bool SmartRegister::save(const QString& path, QString* error) const {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray out;
    for (const QString& site : m_order) {
        out += site.toUtf8() + "\r\n";
        for (const auto& [name, crc] : m_sites.value(site))
            out += name.toUtf8() + '=' + QByteArray::number(crc, 16).toUpper().rightJustified(8, '0') + "\r\n";
    }
    return SaveFileAtomic(path, out, error);
}

QString SmartRegisterPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/SmartPublishingCRCs.txt");
}

// ---- libcurl client

namespace {

// libcurl, loaded when a client first starts. Linked with the program, it
// and the thirty libraries it needs are loaded by every run, a quarter of
// the start of one that publishes nothing.
struct CurlLibrary {
    // True only when RuntimeLibrary reported every bound function usable; connect creates a handle
    // only from a loaded and initialised library, and the other calls go through that handle.
    bool loaded = false;
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    void (*easy_reset)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
};

const CurlLibrary& curl() {
    // A function-local static: the library is opened and bound once, on the first call, and every
    // later call gets the same table.
    static const CurlLibrary library = [] {
        CurlLibrary l;
        RuntimeLibrary lib("libcurl.so.4");
        lib.bind(l.global_init, "curl_global_init")
            .bind(l.easy_init, "curl_easy_init")
            .bind(l.easy_setopt, "curl_easy_setopt")
            .bind(l.easy_perform, "curl_easy_perform")
            .bind(l.easy_getinfo, "curl_easy_getinfo")
            .bind(l.easy_cleanup, "curl_easy_cleanup")
            .bind(l.easy_reset, "curl_easy_reset")
            .bind(l.easy_strerror, "curl_easy_strerror")
            .bind(l.slist_append, "curl_slist_append")
            .bind(l.slist_free_all, "curl_slist_free_all");
        l.loaded = lib.usable();
        return l;
    }();
    return library;
}

// DER: the header length and content length of the item at `pos`.
bool derItem(const QByteArray& d, qsizetype pos, qsizetype& header, qsizetype& length) {
    // An item needs at least a tag byte and a length byte.
    if (pos + 2 > d.size()) return false;
    const auto first = static_cast<unsigned char>(d[pos + 1]);
    // Short form: a length byte below 0x80 is the length itself. Long form: its low bits count 1
    // to 4 following length bytes, so 30 82 01 0A gives header 4 and length 266.
    if (first < 0x80) {
        header = 2;
        length = first;
    } else {
        const int n = first & 0x7f;
        if (n < 1 || n > 4 || pos + 2 + n > d.size()) return false;
        length = 0;
        for (int i = 0; i < n; ++i) length = (length << 8) | static_cast<unsigned char>(d[pos + 2 + i]);
        header = 2 + n;
    }
    // An item whose content runs past the buffer is refused.
    return pos + header + length <= d.size();
}

// The subjectPublicKeyInfo of a DER certificate: what a certificate pin hashes.
QByteArray publicKeyInfo(const QByteArray& der) {
    qsizetype h = 0, n = 0;
    if (!derItem(der, 0, h, n)) return {};
    // Steps past the outer Certificate header into its first item, tbsCertificate.
    qsizetype p = h; // tbsCertificate
    if (!derItem(der, p, h, n)) return {};
    p += h;
    // The explicit [0] version field is optional, so it is skipped only when its tag byte is
    // there.
    if (p < der.size() && static_cast<unsigned char>(der[p]) == 0xA0) { // version
        if (!derItem(der, p, h, n)) return {};
        p += h + n;
    }
    for (int skip = 0; skip < 5; ++skip) { // serial, signature, issuer, validity, subject
        if (!derItem(der, p, h, n)) return {};
        p += h + n;
    }
    if (!derItem(der, p, h, n)) return {};
    // The whole item, header included, since the pin hashes the full subjectPublicKeyInfo.
    return der.mid(p, h + n);
}

QString hexFingerprint(const QByteArray& hash) {
    QStringList parts;
    // Each byte as two upper-case hex digits joined by colons: bytes 0xAB 0x01 give "AB:01".
    for (char c : hash) parts << QStringLiteral("%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

QString defaultTrustFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/trusted-certificates");
}

// "host:port pin" per line: certificates the user accepted, by public key.
QString trustedPin(const QString& file, const QString& site) {
    // An unreadable file means no pin for any site.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // The first line whose site matches exactly, as "host:port", gives the pin.
        if (parts.size() == 2 && QString::fromUtf8(parts[0]) == site) return QString::fromUtf8(parts[1]);
    }
    return {};
}

bool rememberPin(const QString& file, const QString& site, const QString& pin) {
    QByteArray out;
    QFile in(file);
    if (in.open(QIODevice::ReadOnly))
        for (const QByteArray& line : in.readAll().split('\n'))
            if (!line.trimmed().isEmpty() && !line.startsWith((site + QLatin1Char(' ')).toUtf8())) out += line.trimmed() + '\n';
    out += (site + QLatin1Char(' ') + pin).toUtf8() + '\n';
    QDir().mkpath(QFileInfo(file).absolutePath());
    return SaveFileAtomic(file, out);
}

class CurlFtpClient : public FtpClient {
public:
    // An empty trust file path means the default file in the application's configuration folder.
    explicit CurlFtpClient(QString trustFile) : m_trustFile(trustFile.isEmpty() ? defaultTrustFile() : std::move(trustFile)) {
        // libcurl's global setup runs once per process; if loading or setup fails, no client in
        // this process becomes ready.
        static const bool initialised = [] { return curl().loaded && curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
        m_ready = initialised;
    }
    ~CurlFtpClient() override { abort(); }

    bool connect(const FtpAddress& a, bool passive, QString& error) override {
        // The refused identity and key state are reset for each attempt, so they describe only
        // this connect.
        m_refused = {};
        m_changedKey = false;
        m_freshNext = false;
        if (!a.error.isEmpty()) {
            error = a.error;
            return false;
        }
        // One handle serves all connects of a client until abort frees it.
        if (!m_curl && m_ready) m_curl = curl().easy_init();
        if (!m_curl) {
            error = curl().loaded ? QStringLiteral("The FTP client cannot start")
                                  : QStringLiteral("The FTP client cannot start: libcurl (libcurl.so.4) cannot be loaded");
            return false;
        }
        m_address = a;
        m_passive = passive;
        m_sftp = a.scheme == QLatin1String("sftp");
        // An IPv6 literal host is bracketed: "::1" on port 22 gives "[::1]:22". m_site is also the
        // name pins and trusted identities are stored under.
        const QString host = a.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + a.host + QLatin1Char(']') : a.host;
        m_site = host + QLatin1Char(':') + QString::number(a.port);
        m_base = (m_sftp ? QStringLiteral("sftp://") : a.implicitTls ? QStringLiteral("ftps://") : QStringLiteral("ftp://")) + m_site;
        // Resets all handle options before each connect, so options from an earlier address do not
        // carry over.
        setCommonOptions();
        // SFTP starts in the user's home folder, as FTP starts in the login folder.
        if (!request(m_sftp ? m_base + QStringLiteral("/~/") : m_base + QLatin1Char('/'), true, error)) {
            // A changed known key is reported before an unknown one; the certificate probe runs
            // only for an FTPS verification failure, adding the fingerprint to curl's message.
            if (m_changedKey)
                error = QStringLiteral("The host key of %1 does not match the one in ~/.ssh/known_hosts; the connection was refused")
                            .arg(m_site);
            else if (m_refused.kind == ServerIdentity::HostKey)
                error = QStringLiteral("The host key of %1 is not known (%2); the connection was refused").arg(m_site, m_refused.fingerprint);
            else if (m_lastCode == CURLE_PEER_FAILED_VERIFICATION && !m_sftp) {
                probeCertificate();
                error += m_refused.kind == ServerIdentity::Certificate
                             ? QStringLiteral(" (certificate SHA-256 fingerprint %1)").arg(m_refused.fingerprint)
                             : QString();
            }
            return false;
        }
        char* entry = nullptr;
        m_root = QStringLiteral("/");
        // An sftp:// path is absolute, as ssh tools read it; FTP folders start at the login folder.
        if (!m_sftp && curl().easy_getinfo(m_curl, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && entry[0] == '/')
            m_root = QString::fromUtf8(entry);
        if (!m_root.endsWith(QLatin1Char('/'))) m_root += QLatin1Char('/');
        return true;
    }

    QString rootFolder() const override { return m_root; }
    ServerIdentity refusedIdentity() const override { return m_refused; }

    // A host key is held only in memory for the next connect, where hostKey accepts it and adds it
    // to known_hosts; a certificate is also written to the trust file, so later clients pin it
    // too.
    void trust(const ServerIdentity& identity) override {
        m_trusted = identity;
        if (identity.kind == ServerIdentity::Certificate) rememberPin(m_trustFile, identity.site, identity.key);
    }

    void interruptWith(std::shared_ptr<const std::atomic<bool>> flag) override { m_interrupt = std::move(flag); }

    // m_folder is kept only when the request succeeds; transmit prefixes file names with it, so it
    // must be an absolute path ending in "/".
    bool changeFolder(const QString& folder, QString& error) override {
        // SFTP has no current folder: a listing tells whether the folder is there.
        if (!request(url(folder), !m_sftp, error)) return false;
        m_folder = folder;
        return true;
    }

    bool makeFolder(const QString& path, QString& error) override {
        // SFTP quote commands take quoted paths, FTP's MKD the bare path.
        return commands({m_sftp ? "mkdir " + quoted(path) : "MKD " + path.toUtf8()}, error);
    }

    bool setBinary(bool, QString&) override {
        // Uploads always go as images; text mode only framed a change of folder.
        return true;
    }

    bool transmit(const QString& localPath, const QString& remoteName, QString& error,
                  const std::function<bool(qint64)>& progress) override {
        QFile f(localPath);
        if (!f.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot read ") + localPath;
            return false;
        }
        if (!m_curl) {
            error = QStringLiteral("The connection was closed");
            return false;
        }
        // The file goes under a name of its own and takes its real name only
        // once the server has it whole: a stop or a broken connection never
        // leaves half a page where the site had a whole one.
        const QString target = m_folder + remoteName, part = target + QStringLiteral(".pageloom-part");
        // The rename runs as post-transfer commands, after the upload request.
        const QList<QByteArray> rename = m_sftp ? QList<QByteArray>{"rename " + quoted(part) + ' ' + quoted(target)}
                                                : QList<QByteArray>{"RNFR " + part.toUtf8(), "RNTO " + target.toUtf8()};
        // The list must outlive the request that uses it, so it is freed only when transmit
        // returns.
        CommandList after(rename);
        curl().easy_setopt(m_curl, CURLOPT_POSTQUOTE, after.list);
        m_progress = progress;
        curl().easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        curl().easy_setopt(m_curl, CURLOPT_READFUNCTION, &CurlFtpClient::readFile);
        curl().easy_setopt(m_curl, CURLOPT_READDATA, &f);
        curl().easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(f.size()));
        const bool ok = request(url(part), false, error);
        // Upload, file and rename options are reset, so later folder changes and commands do not
        // upload or rename again.
        curl().easy_setopt(m_curl, CURLOPT_UPLOAD, 0L);
        curl().easy_setopt(m_curl, CURLOPT_READDATA, nullptr);
        curl().easy_setopt(m_curl, CURLOPT_POSTQUOTE, nullptr);
        m_progress = {};
        if (ok) return true;
        // A quote error here means the rename failed after the upload; a stopped run skips the
        // retry.
        if (m_lastCode == CURLE_QUOTE_ERROR && !interrupted()) {
            // Sent whole, but the server keeps an existing file from being
            // renamed onto (OpenSSH's SFTP server does): replace it.
            QList<QByteArray> replace = {(m_sftp ? "*rm " + quoted(target) : "*DELE " + target.toUtf8())};
            replace += rename;
            QString retry;
            // The retry's own error is dropped; if it fails, the temporary file is removed and the
            // upload's error is returned.
            if (commands(replace, retry)) return true;
        }
        removeQuietly(part);
        return false;
    }

    // Also run by the destructor; the next connect makes a new handle.
    void abort() override {
        if (m_curl) curl().easy_cleanup(m_curl);
        m_curl = nullptr;
    }

private:
    // A list of server commands for CURLOPT_QUOTE or CURLOPT_POSTQUOTE, freed with it.
    struct CommandList {
        // Owned list, freed with the object; copying is deleted so it is freed once.
        curl_slist* list = nullptr;
        explicit CommandList(const QList<QByteArray>& commands) {
            for (const QByteArray& c : commands) list = curl().slist_append(list, c.constData());
        }
        ~CommandList() { curl().slist_free_all(list); }
        CommandList(const CommandList&) = delete;
        CommandList& operator=(const CommandList&) = delete;
    };

    // An SFTP path as the quote commands read it.
    static QByteArray quoted(const QString& path) { return '"' + path.toUtf8() + '"'; }

    // Runs server commands with absolute paths; a command starting with "*" may fail.
    bool commands(const QList<QByteArray>& list, QString& error) {
        // Commands run before a body-less request for the start folder, so no file is fetched.
        CommandList quote(list);
        curl().easy_setopt(m_curl, CURLOPT_QUOTE, quote.list);
        const bool ok = request(m_sftp ? m_base + QStringLiteral("/~/") : m_base + QLatin1Char('/'), true, error);
        curl().easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
        return ok;
    }

    // Removes what a failed or stopped transfer left under its temporary name.
    // Also after a stop, and briefly: a server that does not answer is left alone.
    void removeQuietly(const QString& path) {
        // A failure code saved and restored around the cleanup, so callers still see the
        // transfer's code; interrupts are ignored so the cleanup runs even after a stop.
        if (!m_curl) return;
        const CURLcode code = m_lastCode;
        m_ignoreInterrupt = true;
        curl().easy_setopt(m_curl, CURLOPT_TIMEOUT, 5L);
        QString ignored;
        commands({(m_sftp ? "*rm " + quoted(path) : "*DELE " + path.toUtf8())}, ignored);
        curl().easy_setopt(m_curl, CURLOPT_TIMEOUT, 0L);
        m_ignoreInterrupt = false;
        m_lastCode = code;
    }

    // A stop flag set by the caller is seen before each request and during transfers.
    bool interrupted() const { return !m_ignoreInterrupt && m_interrupt && m_interrupt->load(); }

    // The user and password bytes are kept in members for the handle's use; a password is set only
    // when there is one.
    void setCommonOptions() {
        curl().easy_reset(m_curl);
        m_user = m_address.user.toUtf8();
        m_password = m_address.password.toUtf8();
        curl().easy_setopt(m_curl, CURLOPT_USERNAME, m_user.constData());
        if (!m_password.isEmpty()) curl().easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
        curl().easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
        // A connect attempt gives up after 30 seconds.
        curl().easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, 30L);
        curl().easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &CurlFtpClient::reply);
        curl().easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
        curl().easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CurlFtpClient::discard);
        curl().easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &CurlFtpClient::onProgress);
        curl().easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
        // Always on: it is also where a stop reaches a connection attempt.
        curl().easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
        // A server that stops answering mid-transfer ends the transfer rather than hanging it.
        curl().easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Below 1 byte per second for 60 seconds the transfer is ended.
        curl().easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, 60L);
        if (m_sftp) {
            const QString ssh = QDir::homePath() + QStringLiteral("/.ssh");
            // The .ssh folder is made so an accepted host key can be added to known_hosts.
            QDir().mkpath(ssh);
            m_knownHosts = (ssh + QStringLiteral("/known_hosts")).toUtf8();
            curl().easy_setopt(m_curl, CURLOPT_SSH_KNOWNHOSTS, m_knownHosts.constData());
            curl().easy_setopt(m_curl, CURLOPT_SSH_KEYFUNCTION, &CurlFtpClient::hostKey);
            curl().easy_setopt(m_curl, CURLOPT_SSH_KEYDATA, this);
            curl().easy_setopt(m_curl, CURLOPT_SSH_AUTH_TYPES,
                             long(CURLSSH_AUTH_PUBLICKEY | CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_AGENT | CURLSSH_AUTH_KEYBOARD));
            // The user's own key, as ssh would pick it.
            for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
                const QString key = ssh + QLatin1Char('/') + QLatin1String(name);
                if (!QFile::exists(key)) continue;
                m_privateKey = key.toUtf8();
                curl().easy_setopt(m_curl, CURLOPT_SSH_PRIVATE_KEYFILE, m_privateKey.constData());
                if (QFile::exists(key + QStringLiteral(".pub"))) {
                    m_publicKey = (key + QStringLiteral(".pub")).toUtf8();
                    curl().easy_setopt(m_curl, CURLOPT_SSH_PUBLIC_KEYFILE, m_publicKey.constData());
                }
                break;
            }
            return;
        }
        // One change of folder per operation instead of one per path part.
        curl().easy_setopt(m_curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        // Active mode; "-" lets libcurl choose the local address.
        if (!m_passive) curl().easy_setopt(m_curl, CURLOPT_FTPPORT, "-");
        if (m_address.scheme == QLatin1String("ftps")) {
            // TLS is required on both the control and the data connection.
            curl().easy_setopt(m_curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            // A certificate outside the system store that the user accepted: that key and no other.
            QString pin = trustedPin(m_trustFile, m_site);
            if (pin.isEmpty() && m_trusted.kind == ServerIdentity::Certificate && m_trusted.site == m_site) pin = m_trusted.key;
            if (!pin.isEmpty()) {
                m_pin = pin.toUtf8();
                // With a pin, the system store check is off and libcurl accepts only the pinned
                // public key.
                curl().easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 0L);
                curl().easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 0L);
                curl().easy_setopt(m_curl, CURLOPT_PINNEDPUBLICKEY, m_pin.constData());
            }
        }
    }

    // Fetches the certificate that failed verification, to show it to the
    // user: no login, so nothing secret reaches an unverified server.
    void probeCertificate() {
        // A separate handle with anonymous empty credentials and verification off: it only reads
        // the certificate.
        CURL* probe = curl().easy_init();
        if (!probe) return;
        const QByteArray u = (m_base + QLatin1Char('/')).toUtf8();
        curl().easy_setopt(probe, CURLOPT_URL, u.constData());
        curl().easy_setopt(probe, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl().easy_setopt(probe, CURLOPT_SSL_VERIFYPEER, 0L);
        curl().easy_setopt(probe, CURLOPT_SSL_VERIFYHOST, 0L);
        curl().easy_setopt(probe, CURLOPT_CERTINFO, 1L);
        curl().easy_setopt(probe, CURLOPT_CONNECT_ONLY, 1L);
        curl().easy_setopt(probe, CURLOPT_USERNAME, "anonymous");
        curl().easy_setopt(probe, CURLOPT_PASSWORD, "");
        curl().easy_setopt(probe, CURLOPT_CONNECTTIMEOUT, 30L);
        curl().easy_setopt(probe, CURLOPT_HEADERFUNCTION, &CurlFtpClient::untilLogin);
        curl().easy_perform(probe);
        curl_certinfo* info = nullptr;
        // The first certificate of the chain is taken as the server's.
        if (curl().easy_getinfo(probe, CURLINFO_CERTINFO, &info) == CURLE_OK && info && info->num_of_certs > 0) {
            for (curl_slist* s = info->certinfo[0]; s; s = s->next) {
                const QByteArray field(s->data);
                if (!field.startsWith("Cert:")) continue;
                QByteArray pem = field.mid(5);
                // The PEM body lies between the end of the BEGIN line and the END marker; begin +
                // 6 skips the "-----\n" itself.
                const int begin = pem.indexOf("-----\n"), end = pem.indexOf("-----END");
                if (begin < 0 || end < begin) break;
                const QByteArray der = QByteArray::fromBase64(pem.mid(begin + 6, end - begin - 6));
                const QByteArray spki = publicKeyInfo(der);
                if (spki.isEmpty()) break;
                m_refused.kind = ServerIdentity::Certificate;
                m_refused.site = m_site;
                // The shown fingerprint hashes the whole certificate, while the stored key hashes
                // only its public key info, in libcurl's "sha256//" base64 pin form.
                m_refused.fingerprint = hexFingerprint(QCryptographicHash::hash(der, QCryptographicHash::Sha256));
                m_refused.key = QStringLiteral("sha256//") +
                                QString::fromLatin1(QCryptographicHash::hash(spki, QCryptographicHash::Sha256).toBase64());
                break;
            }
        }
        curl().easy_cleanup(probe);
    }

    // A known matching key passes; a changed key is always refused; an unknown key passes only
    // when the user trusted exactly this key for this site, and is then added to known_hosts.
    static int hostKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch match, void* data) {
        auto* self = static_cast<CurlFtpClient*>(data);
        if (match == CURLKHMATCH_OK) return CURLKHSTAT_FINE;
        // A key length of zero means the key is given as base64 text.
        const QByteArray raw = found->len ? QByteArray(found->key, qsizetype(found->len)) : QByteArray::fromBase64(found->key);
        if (match == CURLKHMATCH_MISMATCH) {
            self->m_changedKey = true;
            return CURLKHSTAT_REJECT;
        }
        const QString key = QString::fromLatin1(raw.toBase64());
        if (self->m_trusted.kind == ServerIdentity::HostKey && self->m_trusted.site == self->m_site && self->m_trusted.key == key)
            return CURLKHSTAT_FINE_ADD_TO_FILE;
        self->m_refused.kind = ServerIdentity::HostKey;
        self->m_refused.site = self->m_site;
        self->m_refused.key = key;
        self->m_refused.keyType = int(found->keytype);
        self->m_refused.fingerprint =
            QStringLiteral("SHA256:") +
            QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toBase64(QByteArray::OmitTrailingEquals));
        return CURLKHSTAT_REJECT;
    }

    static size_t readFile(char* buffer, size_t size, size_t count, void* data) {
        auto* f = static_cast<QFile*>(data);
        const qint64 n = f->read(buffer, qint64(size * count));
        // A read error aborts the upload; a read of 0 at the end of the file ends it.
        return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
    }
    // Bodies, such as SFTP folder listings, are thrown away.
    static size_t discard(char*, size_t size, size_t count, void*) { return size * count; }
    // The probe ends at the first reply after the greeting and AUTH: the
    // certificate is known by then, and no login attempt is needed.
    static size_t untilLogin(char* buffer, size_t size, size_t count, void*) {
        const QByteArray line(buffer, qsizetype(size * count));
        // Only the 220 greeting and the 234 AUTH reply pass; returning 0 for any other line makes
        // libcurl stop before the login.
        return line.startsWith("220") || line.startsWith("234") ? size * count : 0;
    }
    static size_t reply(char* buffer, size_t size, size_t count, void* data) {
        const QByteArray line = QByteArray(buffer, qsizetype(size * count)).trimmed();
        // Server replies only; the client's own commands never pass here.
        if (!line.isEmpty()) static_cast<CurlFtpClient*>(data)->m_lastReply = QString::fromUtf8(line);
        return size * count;
    }
    static int onProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
        auto* self = static_cast<CurlFtpClient*>(data);
        // A nonzero return aborts the transfer; the last argument is the count of bytes uploaded
        // so far.
        if (self->interrupted()) return 1;
        return self->m_progress && !self->m_progress(qint64(sent)) ? 1 : 0;
    }

    // An absolute path on the server as an address: FTP marks it absolute with "%2F".
    QString url(const QString& path) const {
        // The path must start with "/": FTP "/www/my page.html" gives base +
        // "/%2Fwww/my%20page.html", SFTP gives base + "/www/my%20page.html".
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(path.mid(1), "/"));
        return m_base + (m_sftp ? QStringLiteral("/") : QStringLiteral("/%2F")) + encoded;
    }

    bool request(const QString& address, bool noBody, QString& error) {
        if (!m_curl) {
            error = QStringLiteral("The connection was closed");
            return false;
        }
        // A stop seen before starting gives the same code a stop during the transfer would.
        if (interrupted()) {
            m_lastCode = CURLE_ABORTED_BY_CALLBACK;
            error = QStringLiteral("Stopped");
            return false;
        }
        const QByteArray u = address.toUtf8();
        m_error[0] = 0;
        m_lastReply.clear();
        curl().easy_setopt(m_curl, CURLOPT_URL, u.constData());
        curl().easy_setopt(m_curl, CURLOPT_NOBODY, noBody ? 1L : 0L);
        // A failed request may leave the control connection out of step
        // with the server (a reply still under way): the next one starts afresh.
        curl().easy_setopt(m_curl, CURLOPT_FRESH_CONNECT, m_freshNext ? 1L : 0L);
        m_lastCode = curl().easy_perform(m_curl);
        // Only FTP failures force a new connection for the next request.
        m_freshNext = m_lastCode != CURLE_OK && !m_sftp;
        if (m_lastCode == CURLE_OK) return true;
        // libcurl's detailed message comes first; the generic text for the code only if the buffer
        // stayed empty.
        error = m_error[0] ? QString::fromUtf8(m_error) : QString::fromUtf8(curl().easy_strerror(m_lastCode));
        // The server's own words say most (a refused login, a full disk).
        if (!m_sftp && !m_lastReply.isEmpty() && (m_lastReply.startsWith(QLatin1Char('4')) || m_lastReply.startsWith(QLatin1Char('5'))))
            error += QStringLiteral(" (server: %1)").arg(m_lastReply);
        return false;
    }

    bool m_ready = false;
    CURL* m_curl = nullptr;
    // Given to libcurl as its error buffer and cleared before each request.
    char m_error[CURL_ERROR_SIZE] = {};
    CURLcode m_lastCode = CURLE_OK;
    FtpAddress m_address;
    // m_freshNext carries a failure into the next request; m_ignoreInterrupt is set only while
    // removeQuietly runs.
    bool m_passive = true, m_sftp = false, m_changedKey = false, m_freshNext = false, m_ignoreInterrupt = false;
    std::shared_ptr<const std::atomic<bool>> m_interrupt;
    QByteArray m_user, m_password, m_pin, m_knownHosts, m_privateKey, m_publicKey;
    QString m_base, m_site, m_folder, m_root = QStringLiteral("/"), m_lastReply, m_trustFile;
    ServerIdentity m_refused, m_trusted;
    std::function<bool(qint64)> m_progress;
};

} // namespace

std::unique_ptr<FtpClient> MakeCurlFtpClient(const QString& trustFile) { return std::make_unique<CurlFtpClient>(trustFile); }

// ---- the flow

PublishJob::PublishJob(PublishOptions options) : m_options(std::move(options)) {}

void PublishJob::log(const QString& line) const {
    if (m_options.log) m_options.log(line);
}

bool PublishJob::stopped() const {
    // Either the shared flag or the callback can request a stop.
    return (m_options.stop && m_options.stop->load()) || (m_options.stopRequested && m_options.stopRequested());
}

void PublishJob::endStopped() {
    m_result.stopped = true;
    log(msg("FTPLOG_STOPPED"));
}

// Returns true only when there is something to send; with every file unchanged it returns false
// with m_result.ok set, which transfer also checks.
bool PublishJob::prepare(TPageContainer& doc, const SmartRegister& reg) {
    m_result = {};
    m_uploads.clear();
    m_progress = {};
    TplPage* page = doc.mainPage();
    // No main page, an empty address, a bad scheme or a missing host end the job before anything
    // is generated.
    if (!page || page->ftpURL().isEmpty()) {
        log(QStringLiteral("The main page has no FTP address."));
        return false;
    }
    m_address = ParseFtpAddress(page->ftpURL());
    if (!m_address.error.isEmpty()) {
        log(m_address.error);
        return false;
    }
    if (m_address.host.isEmpty()) {
        log(QStringLiteral("The FTP address names no host."));
        return false;
    }
    log(doc.fileName().isEmpty() ? msg("FPTLOG_GENERATE") : msg("FPTLOG_GENERATEFOR", {QFileInfo(doc.fileName()).fileName()}));
    GenerationOptions g;
    g.outputFolder = m_options.outputFolder;
    // The site is generated anew for each publish, into the folder from the options.
    const GenerationResult generated = Generate(doc, g);
    if (!generated.ok) {
        log(generated.error);
        log(QStringLiteral("The site could not be generated; nothing was uploaded."));
        return false;
    }
    log(msg("FTPLOG_GENERATED"));
    if (generated.files.isEmpty()) {
        log(msg("FTPLOG_EMPTYUPLOAD"));
        return false;
    }

    // The files to send, with their path below the site root and content CRC.
    m_site = SmartRegister::siteKey(m_address);
    const QDir output(generated.outputFolder);
    for (const QString& path : generated.files) {
        QFile f(path);
        // A generated file that cannot be read is neither sent nor counted as skipped.
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        QString relative = output.relativeFilePath(path);
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Its CRC is over the bytes just read, the same value sent passes to the register.
        const Upload u{path, relative, Crc32(bytes), bytes.size()};
        // In smart mode a file recorded for this site with the same CRC is skipped.
        if (m_options.smart && reg.unchanged(m_site, u.relative, u.crc)) {
            ++m_result.skipped;
            continue;
        }
        m_uploads.push_back(u);
        m_progress.bytesTotal += u.size;
    }
    m_progress.filesTotal = int(m_uploads.size());
    if (m_result.skipped)
        log(msg("FTPLOG_SAVING", {QString::number(m_result.skipped), QString::number(generated.files.size())}));
    // Nothing changed: the job succeeds with nothing sent, and no connection is made.
    if (m_uploads.empty()) {
        log(msg("FTPLOG_EMPTYSMARTUPLOAD"));
        m_result.ok = true;
        return false;
    }

    // The password: the address (older documents), the store, or the user.
    if (m_options.password)
        m_address.password = *m_options.password;
    else if (!m_address.hasPassword) {
        // Options password first, then one in the address, then the credential store, then asking
        // the user; an anonymous FTP address already holds the anonymous password, so the user is
        // not asked.
        if (const auto stored = CredentialStore(m_options.credentialFile).password(CredentialKey(m_address)))
            m_address.password = *stored;
        else if (m_address.password.isEmpty() && m_options.askPassword)
            m_address.password = m_options.askPassword(m_address);
    }
    return true;
}

namespace {

// Changes to an absolute folder, creating what is missing below the site
// root one level at a time; a folder that cannot be made may exist already,
// so only the final change decides.
bool enterFolder(FtpClient& client, const QString& root, const QString& folder, const std::function<void(const QString&)>& log,
                 QString& error) {
    // A folder that already exists is entered at once, without creation attempts.
    if (client.changeFolder(folder, error)) return true;
    const QString below = folder.mid(root.size());
    // Each prefix below the root is made in turn: root "/home/u/" and folder "/home/u/www/img/"
    // make "/home/u/www" then "/home/u/www/img".
    for (int at = below.indexOf(QLatin1Char('/')); at > 0; at = below.indexOf(QLatin1Char('/'), at + 1)) {
        const QString path = root + below.left(at);
        QString ignored;
        if (client.makeFolder(path, ignored)) log(msg("FTPLOG_CREATEDDIR", {path}));
    }
    return client.changeFolder(folder, error);
}

} // namespace

void PublishJob::transfer(FtpClient& client,
                          const std::function<void(const QString&, const QString&, std::uint32_t)>& sent) {
    // Nothing to do if prepare found no uploads or already ended ok.
    if (m_uploads.empty() || m_result.ok) return;
    const auto logLine = [this](const QString& line) { log(line); };
    // An operation that failed because of a stop ends the run as stopped, not as failed.
    const auto fail = [this](const QString& error) {
        // The error is logged only when the run was not stopped.
        if (stopped())
            endStopped();
        else
            log(error);
    };
    if (stopped()) return endStopped();
    client.interruptWith(m_options.stop);
    log(msg("FTPLOG_CONNECTINGTO", {m_address.host}));
    QString error;
    // Closes the connection on every return path, failed, stopped or done.
    struct Closer {
        FtpClient& c;
        ~Closer() { c.abort(); }
    } closer{client};
    // After a refused identity the user is asked once; if accepted and not stopped, a single new
    // connect follows.
    bool connected = client.connect(m_address, m_options.passive, error);
    if (!connected && !stopped()) {
        const ServerIdentity identity = client.refusedIdentity();
        if (identity.kind != ServerIdentity::None && m_options.confirmIdentity && m_options.confirmIdentity(identity) &&
            !stopped()) {
            client.trust(identity);
            connected = client.connect(m_address, m_options.passive, error);
        }
    }
    if (!connected) return fail(error);
    log(msg("FTPLOG_LOGGEDIN"));
    QString root = client.rootFolder();
    // root must end with "/" so the folders joined to it below form valid paths.
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    QString current;
    bool haveCurrent = false;
    if (m_options.progress) m_options.progress(m_progress);
    for (const Upload& u : m_uploads) {
        if (stopped()) return endStopped();
        const int slash = u.relative.lastIndexOf(QLatin1Char('/'));
        const QString name = u.relative.mid(slash + 1);
        // The address folder plus the file's folder: address folder "www/" and relative
        // "img/a.png" give folder "www/img/" and name "a.png".
        const QString folder = m_address.folder + u.relative.left(slash + 1); // below the login folder
        // The folder is changed only when it differs from the previous file's, and always before
        // the first file.
        if (!haveCurrent || folder != current) {
            // Every change of folder goes in text mode, every file in binary mode.
            if (!client.setBinary(false, error) || !enterFolder(client, root, root + folder, logLine, error)) return fail(error);
            current = folder;
            haveCurrent = true;
            if (!client.setBinary(true, error)) return fail(error);
        }
        log(msg("FTPLOG_UPLOAD", {folder + name}));
        const qint64 before = m_progress.bytesDone;
        // Progress counts from the bytes done before this file; returning false asks the client to
        // stop the transfer.
        const auto onBytes = [&](qint64 bytes) {
            m_progress.bytesDone = before + bytes;
            if (m_options.progress) m_options.progress(m_progress);
            return !(m_options.stop && m_options.stop->load());
        };
        if (!client.transmit(u.path, name, error, onBytes)) return fail(error);
        // Recorded only once the server confirmed the whole file.
        if (sent) sent(m_site, u.relative, u.crc);
        m_result.sent << u.relative;
        ++m_result.uploaded;
        // Set to the exact file size, whatever the last progress call reported.
        m_progress.bytesDone = before + u.size;
        ++m_progress.filesDone;
        if (m_options.progress) m_options.progress(m_progress);
    }
    log(msg("FTPLOG_SUCCESS"));
    m_result.ok = true;
}

PublishResult Publish(TPageContainer& doc, FtpClient& client, SmartRegister& reg, const PublishOptions& options) {
    PublishJob job(options);
    if (job.prepare(doc, reg))
        job.transfer(client, [&](const QString& site, const QString& path, std::uint32_t crc) {
            if (options.smart) reg.record(site, path, crc);
        });
    return job.result();
}

} // namespace pl
