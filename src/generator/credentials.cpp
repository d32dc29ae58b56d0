/*
 * Keeps publishing passwords by key, in the desktop's secret store through libsecret loaded at run
 * time, or else in a file of key-tab-base64 lines. password() asks the desktop store first when a
 * secret service already runs on the session bus, then the file. setPassword stores in the desktop
 * store when it can and drops the file's copy, otherwise it writes the file, and it records which
 * one it used for location(). Built without libsecret headers, the desktop functions become stubs
 * that find and store nothing. MovePasswordToStore moves the password out of the main page's FTP
 * address into the store, and InstallPasswordSaveHook runs that through TPageContainer's
 * before-save hook.
 */
#include "generator/credentials.h"

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#if __has_include(<libsecret/secret.h>)
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")
#define PAGELOOM_SECRET_SERVICE 1
#endif

#include "documents/pagecontainer.h"
#include "elements/plpage.h"
#include "generator/publish.h"
#include "platform/runtimelibrary.h"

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
    // A missing or unreadable file reads as empty. Lines with no tab, or with a tab first, are
    // skipped. Duplicate keys are all kept, and password() returns the first match.
    QList<std::pair<QString, QString>> entries;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return entries;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab <= 0) continue;
        // trimmed() drops a trailing carriage return or spaces before decoding.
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
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves the old file whole. Owner-only access is set before any password is written.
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
    // The permission is set again on the final path; its result is not checked.
    QFile::setPermissions(path, ownerOnly);
    return true;
}

#ifdef PAGELOOM_SECRET_SERVICE

// libsecret, with the GLib libraries it brings, loaded when the desktop's
// store is first asked: linked with the program, they were loaded by every run.
struct SecretLibrary {
    bool loaded = false;
    GDBusConnection* (*bus_get_sync)(GBusType, GCancellable*, GError**) = nullptr;
    GVariant* (*dbus_connection_call_sync)(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                                           const GVariantType*, GDBusCallFlags, gint, GCancellable*, GError**) = nullptr;
    GVariant* (*variant_new)(const gchar*, ...) = nullptr;
    void (*variant_get)(GVariant*, const gchar*, ...) = nullptr;
    void (*variant_unref)(GVariant*) = nullptr;
    const GVariantType* (*variant_type_checked)(const gchar*) = nullptr;
    void (*object_unref)(gpointer) = nullptr;
    void (*clear_error)(GError**) = nullptr;
    gchar* (*lookup_sync)(const SecretSchema*, GCancellable*, GError**, ...) = nullptr;
    gboolean (*store_sync)(const SecretSchema*, const gchar*, const gchar*, const gchar*, GCancellable*, GError**, ...) = nullptr;
    gboolean (*clear_sync)(const SecretSchema*, GCancellable*, GError**, ...) = nullptr;
    void (*password_free)(gchar*) = nullptr;
};

const SecretLibrary& secretLibrary() {
    // Built once. Each caller checks loaded before calling any pointer.
    static const SecretLibrary library = [] {
        SecretLibrary l;
        // The GLib functions are found through it too: they come with libsecret.
        RuntimeLibrary lib("libsecret-1.so.0");
        lib.bind(l.bus_get_sync, "g_bus_get_sync")
            .bind(l.dbus_connection_call_sync, "g_dbus_connection_call_sync")
            .bind(l.variant_new, "g_variant_new")
            .bind(l.variant_get, "g_variant_get")
            .bind(l.variant_unref, "g_variant_unref")
            .bind(l.variant_type_checked, "g_variant_type_checked_")
            .bind(l.object_unref, "g_object_unref")
            .bind(l.clear_error, "g_clear_error")
            .bind(l.lookup_sync, "secret_password_lookup_sync")
            .bind(l.store_sync, "secret_password_store_sync")
            .bind(l.clear_sync, "secret_password_clear_sync")
            .bind(l.password_free, "secret_password_free");
        l.loaded = lib.usable();
        return l;
    }();
    return library;
}

// Our own schema: one attribute, the credential key.
const SecretSchema* schema() {
    static const SecretSchema s = [] {
        // Zero-initialising leaves the attribute entries after the first empty, which ends the
        // list.
        SecretSchema out{};
        out.name = "org.pageloom.PublishingPassword";
        out.flags = SECRET_SCHEMA_NONE;
        out.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return out;
    }();
    return &s;
}

// Only a bus that is configured is asked: no bus is started for us.
bool sessionBusConfigured() {
    // A bus counts as configured when DBUS_SESSION_BUS_ADDRESS is set or the socket
    // $XDG_RUNTIME_DIR/bus exists.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool secretServiceRunning() {
    if (!sessionBusConfigured()) return false;
    const SecretLibrary& g = secretLibrary();
    if (!g.loaded) return false;
    GError* error = nullptr;
    // The connection is released at the unref below on every path past this point.
    GDBusConnection* bus = g.bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g.clear_error(&error);
        return false;
    }
    // A running service only: starting one could wait on a prompt nobody sees.
    GVariant* reply = g.dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "NameHasOwner", g.variant_new("(s)", "org.freedesktop.secrets"),
                                                  g.variant_type_checked("(b)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
    g.object_unref(bus);
    if (!reply) {
        g.clear_error(&error);
        return false;
    }
    gboolean owned = FALSE;
    g.variant_get(reply, "(b)", &owned);
    g.variant_unref(reply);
    return owned;
}

std::optional<QString> desktopPassword(const QString& key) {
    const SecretLibrary& g = secretLibrary();
    if (!g.loaded) return std::nullopt;
    GError* error = nullptr;
    const QByteArray k = key.toUtf8();
    // The nullptr ends the attribute list. An error and a missing entry both give null and read as
    // not found; the error is dropped.
    gchar* found = g.lookup_sync(schema(), nullptr, &error, "key", k.constData(), nullptr);
    g.clear_error(&error);
    if (!found) return std::nullopt;
    // The text is copied into a QString before libsecret frees it.
    const QString out = QString::fromUtf8(found);
    g.password_free(found);
    return out;
}

bool storeDesktopPassword(const QString& key, const QString& password, QString* why) {
    const SecretLibrary& g = secretLibrary();
    if (!g.loaded) {
        if (why) *why = QStringLiteral("The secret store's library (libsecret-1.so.0) cannot be loaded");
        return false;
    }
    GError* error = nullptr;
    const QByteArray k = key.toUtf8(), p = password.toUtf8(), label = "PAGELOOM publishing password for " + k;
    const bool ok = g.store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), p.constData(), nullptr, &error,
                                 "key", k.constData(), nullptr);
    // The GLib error message is used when one was set.
    if (!ok && why) *why = error ? QString::fromUtf8(error->message) : QStringLiteral("The secret store refused the password");
    g.clear_error(&error);
    return ok;
}

void clearDesktopPassword(const QString& key) {
    const SecretLibrary& g = secretLibrary();
    if (!g.loaded) return;
    GError* error = nullptr;
    const QByteArray k = key.toUtf8();
    g.clear_sync(schema(), nullptr, &error, "key", k.constData(), nullptr);
    g.clear_error(&error);
}

#else

// Without libsecret, the store is never running and holds nothing.
bool secretServiceRunning() { return false; }
std::optional<QString> desktopPassword(const QString&) { return std::nullopt; }
bool storeDesktopPassword(const QString&, const QString&, QString*) { return false; }
void clearDesktopPassword(const QString&) {}

#endif

} // namespace

bool CredentialStore::desktopStoreBuiltIn() {
#ifdef PAGELOOM_SECRET_SERVICE
    return true;
#else
    return false;
#endif
}

bool CredentialStore::desktopStoreAvailable() { return secretServiceRunning(); }

QString CredentialStore::location() const {
    return m_inDesktopStore ? QStringLiteral("the desktop's secret store") : m_path;
}

QString CredentialStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/credentials");
}

CredentialStore::CredentialStore(QString path) : m_path(path.isEmpty() ? defaultPath() : std::move(path)) {}

std::optional<QString> CredentialStore::password(const QString& key) const {
    // A key the desktop store lacks still falls back to the file, for example one saved there
    // before a service was running.
    if (desktopStoreAvailable())
        if (auto found = desktopPassword(key)) return found;
    for (const auto& [k, p] : readAll(m_path))
        if (k == key) return p;
    return std::nullopt;
}

bool CredentialStore::setPassword(const QString& key, const QString& password, QString* error) {
    // The file is read first so its copy can be removed once the desktop store holds the password.
    auto entries = readAll(m_path);
    // The desktop store when it takes the password; a copy left in the file would outlive it.
    if (desktopStoreAvailable() && storeDesktopPassword(key, password, nullptr)) {
        m_inDesktopStore = true;
        const auto n = entries.removeIf([&](const auto& e) { return e.first == key; });
        // When the file had no copy (n == 0), it is not rewritten.
        return n == 0 || writeAll(m_path, entries, error);
    }
    // The desktop store's refusal reason is discarded, and the file takes the password instead.
    m_inDesktopStore = false;
    bool found = false;
    // Every entry with this key is updated, duplicates included.
    for (auto& [k, p] : entries)
        if (k == key) {
            p = password;
            found = true;
        }
    if (!found) entries.append({key, password});
    return writeAll(m_path, entries, error);
}

bool CredentialStore::remove(const QString& key) {
    // The desktop store's result is ignored. The return value reports only the file: true when it
    // had no entry or was rewritten.
    if (desktopStoreAvailable()) clearDesktopPassword(key);
    auto entries = readAll(m_path);
    const auto n = entries.removeIf([&](const auto& e) { return e.first == key; });
    return n == 0 || writeAll(m_path, entries, nullptr);
}

// Returns false with nothing changed when there is no main page, no FTP URL, no password in it, or
// the store fails. The URL loses its password only after the store holds it.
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
    // Each save uses a store at the default path and ignores any failure.
    TPageContainer::setBeforeSaveHook([](TPageContainer& doc) {
        CredentialStore store;
        MovePasswordToStore(doc, store);
    });
}

} // namespace pl
