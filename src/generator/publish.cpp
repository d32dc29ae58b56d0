#include "generator/publish.h"

#include "documents/pagecontainer.h"
#include "elements/htmlrout.h"
#include "generator/driver.h"
#include "model/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <curl/curl.h>

namespace pl {

namespace {
QString& anonymousPassword() {
    static QString p = QStringLiteral("guest@example"); // an e-mail address in form, 13 characters
    return p;
}

QString normalFolder(QString folder) {
    folder = folder.trimmed();
    while (folder.startsWith(QLatin1Char('/'))) folder.remove(0, 1);
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder.isEmpty() ? folder : folder + QLatin1Char('/');
}
} // namespace

QString AnonymousFtpPassword() { return anonymousPassword(); }
void SetAnonymousFtpPassword(const QString& password) { anonymousPassword() = password; }

FtpAddress ParseFtpAddress(const QString& url) {
    const TUrlParts u = SplitUrl(url);
    FtpAddress a;
    a.host = u.host;
    if (u.port) a.port = u.port;
    if (!u.user.isEmpty()) a.user = u.user;
    a.hasPassword = !u.password.isEmpty();
    a.password = a.hasPassword ? u.password : AnonymousFtpPassword();
    a.folder = normalFolder(u.path);
    return a;
}

bool BuildFtpAddress(const QString& host, const QString& port, const QString& user, const QString& password,
                     const QString& folder, QString& address, QString& error) {
    const QString p = port.trimmed();
    if (!p.isEmpty()) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || n < 0 || n > 65535) {
            error = msg("FTPPORTINVALID");
            return false;
        }
    }
    QString userPart = user;
    if (!password.isEmpty()) userPart += QLatin1Char(':') + password;
    address = QStringLiteral("ftp://") + userPart + (userPart.isEmpty() ? QString() : QStringLiteral("@")) + host.trimmed() +
              (p.isEmpty() ? QString() : QLatin1Char(':') + p) + QLatin1Char('/') + normalFolder(folder);
    return true;
}

QString MaskedFtpAddress(const QString& address) {
    const TUrlParts u = SplitUrl(address);
    if (u.password.isEmpty()) return address;
    QString out = address;
    const int at = out.indexOf(QLatin1Char(':') + u.password + QLatin1Char('@'));
    if (at >= 0) out.replace(at + 1, u.password.size(), QString(u.password.size(), QLatin1Char('*')));
    return out;
}

// ---- register

QString SmartRegister::siteKey(const FtpAddress& a) {
    QString key = a.host.toLower() + QLatin1Char('/') + a.folder;
    if (!key.endsWith(QLatin1Char('/'))) key += QLatin1Char('/');
    return key;
}

bool SmartRegister::unchanged(const QString& site, const QString& name, std::uint32_t crc) const {
    const auto it = m_sites.constFind(site);
    if (it == m_sites.constEnd()) return false;
    for (const auto& [n, c] : *it)
        if (n == name) return c == crc;
    return false;
}

void SmartRegister::record(const QString& site, const QString& name, std::uint32_t crc) {
    if (!m_sites.contains(site)) m_order << site;
    auto& files = m_sites[site];
    for (auto& [n, c] : files)
        if (n == name) {
            c = crc;
            return;
        }
    files.emplace_back(name, crc);
}

void SmartRegister::clear(const QString& site) {
    if (m_sites.contains(site)) m_sites[site].clear();
}

bool SmartRegister::any(const QString& site) const {
    const auto it = m_sites.constFind(site);
    return it != m_sites.constEnd() && !it->empty();
}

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
        const int eq = line.lastIndexOf(QLatin1Char('='));
        if (site.isEmpty() || eq <= 0 || line.size() - eq - 1 != 8) continue;
        bool ok = false;
        const std::uint32_t crc = line.mid(eq + 1).toUInt(&ok, 16);
        if (ok) record(site, line.left(eq), crc);
    }
}

bool SmartRegister::save(const QString& path) const {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray out;
    for (const QString& site : m_order) {
        out += site.toUtf8() + "\r\n";
        for (const auto& [name, crc] : m_sites.value(site))
            out += name.toUtf8() + '=' + QByteArray::number(crc, 16).toUpper().rightJustified(8, '0') + "\r\n";
    }
    f.write(out);
    return f.commit();
}

QString SmartRegisterPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/SmartPublishingCRCs.txt");
}

// ---- libcurl client

namespace {

class CurlFtpClient : public FtpClient {
public:
    CurlFtpClient() {
        static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
        if (initialised) m_curl = curl_easy_init();
    }
    ~CurlFtpClient() override { abort(); }

    bool connect(const FtpAddress& a, bool passive, QString& error) override {
        if (!m_curl) {
            error = QStringLiteral("The FTP client cannot start");
            return false;
        }
        m_base = QStringLiteral("ftp://%1:%2/").arg(a.host).arg(a.port);
        curl_easy_reset(m_curl);
        m_user = a.user.toUtf8();
        m_password = a.password.toUtf8();
        curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, 30L);
        if (!passive) curl_easy_setopt(m_curl, CURLOPT_FTPPORT, "-");
        return request(m_base, true, error);
    }

    bool changeFolder(const QString& folder, QString& error) override {
        if (!request(m_base + encoded(folder), true, error)) return false;
        m_folder = folder;
        return true;
    }

    bool makeFolder(const QString& path, QString& error) override {
        QByteArray command = "MKD " + path.toUtf8();
        curl_slist* quote = curl_slist_append(nullptr, command.constData());
        curl_easy_setopt(m_curl, CURLOPT_QUOTE, quote);
        const bool ok = request(m_base, true, error);
        curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(quote);
        return ok;
    }

    bool setBinary(bool binary, QString&) override {
        // Uploads always go as images; text mode only frames a change of folder.
        m_binary = binary;
        return true;
    }

    bool transmit(const QString& localPath, const QString& remoteName, QString& error) override {
        QFile f(localPath);
        if (!f.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot read ") + localPath;
            return false;
        }
        curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, &CurlFtpClient::readFile);
        curl_easy_setopt(m_curl, CURLOPT_READDATA, &f);
        curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(f.size()));
        const bool ok = request(m_base + encoded(m_folder + remoteName), false, error);
        curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(m_curl, CURLOPT_READDATA, nullptr);
        return ok;
    }

    void abort() override {
        if (m_curl) curl_easy_cleanup(m_curl);
        m_curl = nullptr;
    }

private:
    static size_t readFile(char* buffer, size_t size, size_t count, void* data) {
        auto* f = static_cast<QFile*>(data);
        const qint64 n = f->read(buffer, qint64(size * count));
        return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
    }

    static QString encoded(const QString& path) {
        return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    }

    bool request(const QString& url, bool noBody, QString& error) {
        if (!m_curl) {
            error = QStringLiteral("The connection was closed");
            return false;
        }
        const QByteArray u = url.toUtf8();
        m_error[0] = 0;
        curl_easy_setopt(m_curl, CURLOPT_URL, u.constData());
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, noBody ? 1L : 0L);
        const CURLcode rc = curl_easy_perform(m_curl);
        if (rc == CURLE_OK) return true;
        error = m_error[0] ? QString::fromUtf8(m_error) : QString::fromUtf8(curl_easy_strerror(rc));
        return false;
    }

    CURL* m_curl = nullptr;
    char m_error[CURL_ERROR_SIZE] = {};
    QByteArray m_user, m_password;
    QString m_base, m_folder;
    bool m_binary = true;
};

} // namespace

std::unique_ptr<FtpClient> MakeCurlFtpClient() { return std::make_unique<CurlFtpClient>(); }

// ---- the flow

namespace {

// Changes to a folder, creating the path one level at a time when it is
// missing; a folder that cannot be made may exist already, so only the final
// change decides.
bool changeFolder(FtpClient& client, const QString& folder, const std::function<void(const QString&)>& log, QString& error) {
    if (client.changeFolder(folder, error)) return true;
    for (int at = folder.indexOf(QLatin1Char('/'), 1); at > 0; at = folder.indexOf(QLatin1Char('/'), at + 1)) {
        const QString path = folder.left(at);
        QString ignored;
        client.makeFolder(path, ignored);
        log(msg("FTPLOG_CREATEDDIR", {path}));
    }
    return client.changeFolder(folder, error);
}

} // namespace

PublishResult Publish(TPageContainer& doc, FtpClient& client, SmartRegister& reg, const PublishOptions& options) {
    PublishResult result;
    auto log = [&](const QString& line) {
        if (options.log) options.log(line);
    };
    auto stopped = [&] { return options.stopRequested && options.stopRequested(); };
    TplPage* page = doc.mainPage();
    if (!page || page->ftpURL().isEmpty()) {
        log(QStringLiteral("The main page has no FTP address."));
        return result;
    }
    const FtpAddress address = ParseFtpAddress(page->ftpURL());
    if (address.host.isEmpty()) {
        log(QStringLiteral("The FTP address names no host."));
        return result;
    }
    log(doc.fileName().isEmpty() ? msg("FPTLOG_GENERATE") : msg("FPTLOG_GENERATEFOR", {QFileInfo(doc.fileName()).fileName()}));
    GenerationOptions g;
    g.outputFolder = options.outputFolder;
    const GenerationResult generated = Generate(doc, g);
    if (!generated.ok) {
        log(generated.error);
        return result;
    }
    log(msg("FTPLOG_GENERATED"));
    if (generated.files.isEmpty()) {
        log(msg("FTPLOG_EMPTYUPLOAD"));
        return result;
    }

    // The files to send, with their content CRC.
    struct Upload {
        QString path, name;
        std::uint32_t crc;
    };
    std::vector<Upload> list;
    const QString site = SmartRegister::siteKey(address);
    for (const QString& path : generated.files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const Upload u{path, QFileInfo(path).fileName(), Crc32(f.readAll())};
        if (options.smart && reg.unchanged(site, u.name, u.crc)) {
            ++result.skipped;
            continue;
        }
        list.push_back(u);
    }
    if (result.skipped)
        log(msg("FTPLOG_SAVING", {QString::number(result.skipped), QString::number(generated.files.size())}));
    if (list.empty()) {
        log(msg("FTPLOG_EMPTYSMARTUPLOAD"));
        result.ok = true;
        return result;
    }

    log(msg("FTPLOG_CONNECTINGTO", {address.host}));
    QString error;
    struct Closer {
        FtpClient& c;
        ~Closer() { c.abort(); }
    } closer{client};
    if (!client.connect(address, options.passive, error)) {
        log(error);
        return result;
    }
    log(msg("FTPLOG_LOGGEDIN"));
    const QDir output(generated.outputFolder);
    QString current;
    bool haveCurrent = false;
    for (const Upload& u : list) {
        if (stopped()) return result;
        QString relative = output.relativeFilePath(u.path);
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const int slash = relative.lastIndexOf(QLatin1Char('/'));
        const QString folder = address.folder + (slash >= 0 ? relative.left(slash + 1) : QString());
        if (!haveCurrent || folder != current) {
            // Every change of folder goes in text mode, every file in binary mode.
            if (!client.setBinary(false, error) || !changeFolder(client, folder, log, error)) {
                log(error);
                return result;
            }
            current = folder;
            haveCurrent = true;
            if (!client.setBinary(true, error)) {
                log(error);
                return result;
            }
        }
        log(msg("FTPLOG_UPLOAD", {folder + u.name}));
        if (!client.transmit(u.path, u.name, error)) {
            log(error);
            return result;
        }
        if (options.smart) reg.record(site, u.name, u.crc);
        ++result.uploaded;
    }
    log(msg("FTPLOG_SUCCESS"));
    result.ok = true;
    return result;
}

} // namespace pl
