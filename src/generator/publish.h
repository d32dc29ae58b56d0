// Publishing: the site is generated and its files are sent to a server by
// FTP, FTPS or SFTP; with smart publishing, files whose content the server
// already has (by CRC, remembered per server folder) are left out.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pl {

class TPageContainer;

// The password sent when an address names none: anonymous servers ask for an
// e-mail address. A setting, so it can be changed without a new build.
QString AnonymousFtpPassword();
void SetAnonymousFtpPassword(const QString& password);

struct FtpAddress {
    QString scheme = QStringLiteral("ftp"); // "ftp", "ftps" or "sftp" when supported
    QString host;
    int port = 21;
    QString user = QStringLiteral("anonymous");
    QString password;
    QString folder; // without leading "/", with one trailing "/" unless empty
    bool hasPassword = false; // the address itself carries one (older documents)
    bool hasUser = false;
    bool implicitTls = false; // "ftps://" on port 990: TLS from the first byte
    QString error;            // why the address cannot be used (an unsupported scheme); empty when it can
};

// scheme "://" [user [":" password] "@"] host [":" port] "/" [folder "/"],
// scheme one of "ftp" (port 21), "ftps" (explicit TLS on 21, implicit on 990)
// and "sftp" (22). Any other scheme sets `error`: it is never sent as FTP.
FtpAddress ParseFtpAddress(const QString& url);
QStringList SupportedPublishSchemes();

// The address the settings dialog builds from its fields; it never holds a
// password (that goes to the credential store). A port that is not empty and
// not an integer from 0 to 65535 is refused: false with the message.
bool BuildFtpAddress(const QString& scheme, const QString& host, const QString& port, const QString& user,
                     const QString& folder, QString& address, QString& error);
// The address as shown: the password replaced by as many "*".
QString MaskedFtpAddress(const QString& address);
// The address with any password left out (what a document keeps).
QString AddressWithoutPassword(const QString& address);
// The name a password is kept under: scheme://user@host:port.
QString CredentialKey(const FtpAddress& a);

// What was uploaded where: per site (lower-case host + folder, ending with
// "/"), file paths relative to the site root ("img/logo.png") and their
// content CRC. Older files hold bare names; those still match top-level files.
class SmartRegister {
public:
    static QString siteKey(const FtpAddress& a);
    bool unchanged(const QString& site, const QString& path, std::uint32_t crc) const;
    void record(const QString& site, const QString& path, std::uint32_t crc);
    void clear(const QString& site);
    bool any(const QString& site) const;
    // "SmartPublishingCRCs.txt": a site line ending with "/", then "name=CRC" lines.
    void load(const QString& path); // unreadable or missing: empty
    bool save(const QString& path, QString* error = nullptr) const; // false: the old file stays
    bool isEmpty() const { return m_sites.isEmpty(); }

private:
    QStringList m_order; // sites in the order they were added
    QHash<QString, std::vector<std::pair<QString, std::uint32_t>>> m_sites;
};

// A server identity the client could not verify: a TLS certificate outside
// the system store, or an SSH host key not in ~/.ssh/known_hosts.
struct ServerIdentity {
    enum Kind { None, Certificate, HostKey } kind = None;
    QString site;        // host:port
    QString fingerprint; // what the user compares ("SHA256:...")
    QString key;         // what is remembered once accepted (certificate pin, host key)
    int keyType = 0;     // host keys: the key type
};

// The FTP operations the flow uses; each answers whether it succeeded and,
// if not, the error text. Folders and paths are absolute ("/srv/www/img/").
// One thread at a time uses a client; only `interruptWith`'s flag is shared.
class FtpClient {
public:
    virtual ~FtpClient() = default;
    virtual bool connect(const FtpAddress& address, bool passive, QString& error) = 0;
    // The absolute login folder, known after connect ("/" when the server does not say).
    virtual QString rootFolder() const { return QStringLiteral("/"); }
    virtual bool changeFolder(const QString& folder, QString& error) = 0;
    virtual bool makeFolder(const QString& path, QString& error) = 0;
    virtual bool setBinary(bool binary, QString& error) = 0;
    // `progress` gets the bytes sent so far and answers false to stop the transfer.
    // A file arrives whole under `remoteName` or not at all: a transfer that
    // fails or is stopped leaves what was there before.
    virtual bool transmit(const QString& localPath, const QString& remoteName, QString& error,
                          const std::function<bool(qint64)>& progress = {}) = 0;
    virtual void abort() = 0;
    // After a failed connect: the identity that was refused, if that was the reason.
    virtual ServerIdentity refusedIdentity() const { return {}; }
    // Trusts an identity the user confirmed; the next connect accepts it and remembers it.
    virtual void trust(const ServerIdentity&) {}
    // Once `flag` is set (from any thread), the operation under way ends as
    // soon as it can and fails, as do the ones after it.
    virtual void interruptWith(std::shared_ptr<const std::atomic<bool>>) {}
};

// A client over libcurl. Certificates the user accepted are remembered in
// `trustFile` (default: "trusted-certificates" in the configuration folder).
std::unique_ptr<FtpClient> MakeCurlFtpClient(const QString& trustFile = {});

struct PublishProgress {
    int filesDone = 0, filesTotal = 0;
    qint64 bytesDone = 0, bytesTotal = 0;
};

struct PublishOptions {
    bool smart = true;
    bool passive = true;
    QString outputFolder; // empty: the document's own folder
    // Called on the thread of the step that logs: preparing, then transferring.
    std::function<void(const QString&)> log;
    std::function<bool()> stopRequested; // polled between operations, on the flow's thread
    // Set from any thread to stop, also within a transfer or a connection attempt.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // Called on the thread that runs the transfer (may be a worker).
    std::function<void(const PublishProgress&)> progress;
    // A password given for this run (read from standard input): wins over the store.
    std::optional<QString> password;
    // The password when neither the address nor the credential store has one;
    // empty answer: none (SFTP then relies on the SSH agent and key files).
    std::function<QString(const FtpAddress&)> askPassword;
    // Asks whether to trust an unknown server identity; unset: refused.
    // Called on the thread that runs the transfer.
    std::function<bool(const ServerIdentity&)> confirmIdentity;
    // Where passwords are looked up; empty: the user's store.
    QString credentialFile;
};

struct PublishResult {
    bool ok = false;
    bool stopped = false;
    int uploaded = 0, skipped = 0;
    QStringList sent; // relative paths that arrived whole
};

// One run in two steps. `prepare` reads the document (generation, the files
// to send, the password) and so runs where the document lives; `transfer`
// only talks to the server and may run on a worker thread. The register is
// read while preparing and written by the caller, from `sent`.
class PublishJob {
public:
    explicit PublishJob(PublishOptions options);

    // Generates the site and lists what to send. False when there is nothing
    // to transfer: result() then says whether that was success.
    bool prepare(TPageContainer& doc, const SmartRegister& reg);
    // Connects and uploads the listed files; `sent` hears of each file the
    // server confirmed whole (site key, path below the site root, CRC).
    void transfer(FtpClient& client,
                  const std::function<void(const QString& site, const QString& path, std::uint32_t crc)>& sent = {});
    const PublishResult& result() const { return m_result; }
    const PublishOptions& options() const { return m_options; }

private:
    struct Upload {
        QString path, relative;
        std::uint32_t crc;
        qint64 size;
    };
    void log(const QString& line) const;
    bool stopped() const;
    void endStopped();

    PublishOptions m_options;
    PublishResult m_result;
    FtpAddress m_address;
    QString m_site;
    std::vector<Upload> m_uploads;
    PublishProgress m_progress;
};

// Generates the document's site and uploads it to the main page's address,
// both on this thread. A generation that fails uploads nothing.
PublishResult Publish(TPageContainer& doc, FtpClient& client, SmartRegister& reg, const PublishOptions& options);

// The register file in the user's configuration folder.
QString SmartRegisterPath();

} // namespace pl
