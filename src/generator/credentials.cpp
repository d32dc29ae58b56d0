#include "generator/credentials.h"

#include "documents/pagecontainer.h"
#include "elements/plpage.h"
#include "generator/publish.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace pl {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// "key<TAB>base64(password)" per line. Base64 only keeps odd characters on
// one line; the protection is the file's owner-only access.
QList<std::pair<QString, QString>> readAll(const QString& path) {
    QList<std::pair<QString, QString>> entries;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return entries;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab <= 0) continue;
        entries.append({QString::fromUtf8(line.left(tab)), QString::fromUtf8(QByteArray::fromBase64(line.mid(tab + 1).trimmed()))});
    }
    return entries;
}

bool writeAll(const QString& path, const QList<std::pair<QString, QString>>& entries, QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("Cannot create ") + folder;
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(ownerOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    QByteArray out;
    for (const auto& [key, password] : entries) out += key.toUtf8() + '\t' + password.toUtf8().toBase64() + '\n';
    f.write(out);
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    QFile::setPermissions(path, ownerOnly);
    return true;
}

} // namespace

QString CredentialStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/credentials");
}

CredentialStore::CredentialStore(QString path) : m_path(path.isEmpty() ? defaultPath() : std::move(path)) {}

std::optional<QString> CredentialStore::password(const QString& key) const {
    for (const auto& [k, p] : readAll(m_path))
        if (k == key) return p;
    return std::nullopt;
}

bool CredentialStore::setPassword(const QString& key, const QString& password, QString* error) {
    auto entries = readAll(m_path);
    bool found = false;
    for (auto& [k, p] : entries)
        if (k == key) {
            p = password;
            found = true;
        }
    if (!found) entries.append({key, password});
    return writeAll(m_path, entries, error);
}

bool CredentialStore::remove(const QString& key) {
    auto entries = readAll(m_path);
    const auto n = entries.removeIf([&](const auto& e) { return e.first == key; });
    return n == 0 || writeAll(m_path, entries, nullptr);
}

bool MovePasswordToStore(TPageContainer& doc, CredentialStore& store, QString* error) {
    TplPage* page = doc.mainPage();
    if (!page || page->ftpURL().isEmpty()) return false;
    const FtpAddress a = ParseFtpAddress(page->ftpURL());
    if (!a.hasPassword) return false;
    if (!store.setPassword(CredentialKey(a), a.password, error)) return false;
    page->setFtpURL(AddressWithoutPassword(page->ftpURL()));
    return true;
}

void InstallPasswordSaveHook() {
    TPageContainer::setBeforeSaveHook([](TPageContainer& doc) {
        CredentialStore store;
        MovePasswordToStore(doc, store);
    });
}

} // namespace pl
