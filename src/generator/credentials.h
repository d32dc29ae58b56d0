// Publishing passwords kept out of documents: an owner-only file in the
// user's configuration folder, one password per scheme://user@host:port.
#pragma once

#include <QString>
#include <optional>

namespace pl {

class TPageContainer;

class CredentialStore {
public:
    // "credentials" in the user's configuration folder.
    static QString defaultPath();
    explicit CredentialStore(QString path = {});

    std::optional<QString> password(const QString& key) const;
    // Written atomically with owner-only access; false (with the reason) on failure.
    bool setPassword(const QString& key, const QString& password, QString* error = nullptr);
    bool remove(const QString& key);
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// A main page whose address still carries a password (older documents): the
// password goes to the store and the page keeps the address without it.
// True when the page changed. A password the store cannot take stays put.
bool MovePasswordToStore(TPageContainer& doc, CredentialStore& store, QString* error = nullptr);

// Installs MovePasswordToStore as the document's before-save step, so a
// document is never written with a password in it.
void InstallPasswordSaveHook();

} // namespace pl
