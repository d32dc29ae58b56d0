// Publishing passwords kept out of documents, one per scheme://user@host:port:
// in the desktop's secret store when a Secret Service answers on the session
// bus, else in an owner-only file in the user's configuration folder.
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

    // Whether this build can use the desktop's secret store at all.
    static bool desktopStoreBuiltIn();
    // Whether a Secret Service answers on the session bus now.
    static bool desktopStoreAvailable();

    // The desktop store first, then the file (passwords kept before the desktop store was there).
    std::optional<QString> password(const QString& key) const;
    // To the desktop store when it answers (and then out of the file), else
    // to the file, written atomically with owner-only access; false (with
    // the reason) on failure.
    bool setPassword(const QString& key, const QString& password, QString* error = nullptr);
    bool remove(const QString& key); // from both
    // The file; the desktop store has no path.
    const QString& path() const { return m_path; }
    // Where the last password set went: the desktop store's name or the file's path.
    QString location() const;

private:
    QString m_path;
    bool m_inDesktopStore = false;
};

// A main page whose address still carries a password (older documents): the
// password goes to the store and the page keeps the address without it.
// True when the page changed. A password the store cannot take stays put.
bool MovePasswordToStore(TPageContainer& doc, CredentialStore& store, QString* error = nullptr);

// Installs MovePasswordToStore as the document's before-save step, so a
// document is never written with a password in it.
void InstallPasswordSaveHook();

} // namespace pl
