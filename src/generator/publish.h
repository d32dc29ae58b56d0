// Publishing: the site is generated and its files are sent to a server by
// FTP; with smart publishing, files whose content the server already has
// (by CRC, remembered per server folder) are left out.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pl {

class TPageContainer;

// The password sent when an address names none: anonymous servers ask for an
// e-mail address. A setting, so it can be changed without a new build.
QString AnonymousFtpPassword();
void SetAnonymousFtpPassword(const QString& password);

struct FtpAddress {
    QString host;
    int port = 21;
    QString user = QStringLiteral("anonymous");
    QString password;
    QString folder; // without leading "/", with one trailing "/" unless empty
    bool hasPassword = false;
};

// "ftp://" [user [":" password] "@"] host [":" port] "/" [folder "/"].
FtpAddress ParseFtpAddress(const QString& url);

// The address the settings dialog builds from its fields. A port that is not
// empty and not an integer from 0 to 65535 is refused: false with the message.
bool BuildFtpAddress(const QString& host, const QString& port, const QString& user, const QString& password,
                     const QString& folder, QString& address, QString& error);
// The address as shown: the password replaced by as many "*".
QString MaskedFtpAddress(const QString& address);

// What was uploaded where: per site (lower-case host + folder, ending with
// "/"), file names without folder and their content CRC.
class SmartRegister {
public:
    static QString siteKey(const FtpAddress& a);
    bool unchanged(const QString& site, const QString& name, std::uint32_t crc) const;
    void record(const QString& site, const QString& name, std::uint32_t crc);
    void clear(const QString& site);
    bool any(const QString& site) const;
    // "SmartPublishingCRCs.txt": a site line ending with "/", then "name=CRC" lines.
    void load(const QString& path); // unreadable or missing: empty
    bool save(const QString& path) const;
    bool isEmpty() const { return m_sites.isEmpty(); }

private:
    QStringList m_order; // sites in the order they were added
    QHash<QString, std::vector<std::pair<QString, std::uint32_t>>> m_sites;
};

// The FTP operations the flow uses; each answers whether it succeeded and,
// if not, the error text.
class FtpClient {
public:
    virtual ~FtpClient() = default;
    virtual bool connect(const FtpAddress& address, bool passive, QString& error) = 0;
    virtual bool changeFolder(const QString& folder, QString& error) = 0; // "" = the login folder
    virtual bool makeFolder(const QString& path, QString& error) = 0;
    virtual bool setBinary(bool binary, QString& error) = 0;
    virtual bool transmit(const QString& localPath, const QString& remoteName, QString& error) = 0;
    virtual void abort() = 0;
};

// A client over libcurl.
std::unique_ptr<FtpClient> MakeCurlFtpClient();

struct PublishOptions {
    bool smart = true;
    bool passive = true;
    QString outputFolder; // empty: the document's own folder
    std::function<void(const QString&)> log;
    std::function<bool()> stopRequested; // polled between operations
};

struct PublishResult {
    bool ok = false;
    int uploaded = 0, skipped = 0;
};

// Generates the document's site and uploads it to the main page's FTP address.
PublishResult Publish(TPageContainer& doc, FtpClient& client, SmartRegister& reg, const PublishOptions& options);

// The register file in the user's configuration folder.
QString SmartRegisterPath();

} // namespace pl
