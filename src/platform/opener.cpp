#include "platform/opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrlQuery>

namespace pl {

namespace {

LaunchHook g_launchHook;

// Schemes a document may name: web pages, file transfer (a browser or file
// manager shows them) and e-mail. Anything else (javascript:, data:, vnd.*
// handlers registered by other programs) could make the desktop run code.
const QStringList allowedSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                    QStringLiteral("ftp"),  QStringLiteral("ftps"),
                                    QStringLiteral("sftp"), QStringLiteral("mailto")};

// Mail programs that honour these attach local files to the new message.
const QStringList mailtoDroppedFields = {QStringLiteral("attach"), QStringLiteral("attachment")};

// "scheme:" at the start; a single letter is a drive ("C:\..."), not a scheme.
QString schemeOf(const QString& target) {
    static const QRegularExpression re(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]+):"));
    const QRegularExpressionMatch m = re.match(target);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

bool refuse(QString& reason, const QString& why) {
    reason = why;
    return false;
}

bool checkAddress(const QString& target, const QString& scheme, QUrl& url, QString& reason) {
    QUrl u(target, QUrl::TolerantMode);
    if (!u.isValid() || (scheme != QLatin1String("mailto") && u.host().isEmpty()))
        return refuse(reason, QStringLiteral("\"%1\" is not a valid address.").arg(target));
    if (scheme == QLatin1String("mailto") && u.hasQuery()) {
        QUrlQuery query(u);
        for (const auto& item : query.queryItems())
            if (mailtoDroppedFields.contains(item.first, Qt::CaseInsensitive))
                query.removeAllQueryItems(item.first);
        u.setQuery(query);
    }
    url = u;
    return true;
}

bool checkLocal(const QString& path, const QString& fragment, const QString& outputFolder, QUrl& url,
                QString& reason) {
    if (outputFolder.isEmpty())
        return refuse(reason, QStringLiteral("\"%1\" is not opened: local files are only opened from the "
                                             "output folder.")
                                  .arg(path));
    const QString root = QFileInfo(outputFolder).canonicalFilePath();
    if (root.isEmpty())
        return refuse(reason, QStringLiteral("The output folder %1 does not exist.").arg(outputFolder));
    const QString full = QDir::isAbsolutePath(path) ? path : QDir(root).filePath(path);
    const QString canonical = QFileInfo(full).canonicalFilePath();
    if (canonical.isEmpty()) return refuse(reason, QStringLiteral("%1 does not exist.").arg(full));
    const QString rootPrefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (canonical != root && !canonical.startsWith(rootPrefix))
        return refuse(reason, QStringLiteral("%1 lies outside the output folder %2.").arg(full, root));
    const QFileInfo info(canonical);
    // Handing a program or a desktop launcher to the desktop's handler can run it.
    if (info.isFile() &&
        (info.isExecutable() || info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0))
        return refuse(reason, QStringLiteral("%1 is a program and is not opened.").arg(canonical));
    url = QUrl::fromLocalFile(canonical);
    if (!fragment.isEmpty()) url.setFragment(fragment);
    return true;
}

// The viewer as an executable file: by absolute path, or a bare name on PATH.
QString resolveViewer(const QString& viewer) {
    if (QDir::isAbsolutePath(viewer)) {
        const QFileInfo info(viewer);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    if (viewer.contains(QLatin1Char('/'))) return {};
    return QStandardPaths::findExecutable(viewer);
}

QString failureText(const QString& program, const QStringList& args, const QString& why) {
    QStringList quoted;
    for (const QString& a : args)
        quoted << QLatin1Char('"') + a + QLatin1Char('"');
    return QStringLiteral("Failed to open browser window.") + QStringLiteral("\n\nCommand was:\n") + program +
           QLatin1Char(' ') + quoted.join(QLatin1Char(' ')) +
           QStringLiteral("\n\nPlease choose a different browser application in the Options dialog.") +
           QStringLiteral("\n\nError message was:\n") + why;
}

// What goes on a command line: a local file as its path (viewers that are no
// browser understand that too), unless a fragment needs the address form. A
// password never goes there, since other users can read command lines.
QString argumentFor(QUrl url) {
    if (url.isLocalFile() && !url.hasFragment()) return url.toLocalFile();
    url.setPassword(QString());
    return url.toString(QUrl::FullyEncoded);
}

bool start(const QString& program, const QUrl& url, const QStringList& args, QString& why) {
    if (g_launchHook) return g_launchHook(program, args, why);
    if (program.isEmpty()) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            why = QStringLiteral("There is no desktop session to open it in.");
            return false;
        }
        QUrl open = url;
        open.setPassword(QString());
        if (QDesktopServices::openUrl(open)) return true;
        why = QStringLiteral("The desktop has no program for this address.");
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached()) return true;
    why = process.errorString();
    return false;
}

} // namespace

void SetLaunchHook(LaunchHook hook) {
    g_launchHook = std::move(hook);
}

bool CheckOpenTarget(const QString& target, const QString& outputFolder, QUrl& url, QString& reason) {
    const QString t = target.trimmed();
    if (t.isEmpty()) return refuse(reason, QStringLiteral("No address was given."));
    const QString scheme = schemeOf(t);
    if (scheme.isEmpty()) {
        // Stored paths may use "\" as separator.
        return checkLocal(QString(t).replace(QLatin1Char('\\'), QLatin1Char('/')), {}, outputFolder, url,
                          reason);
    }
    if (allowedSchemes.contains(scheme)) return checkAddress(t, scheme, url, reason);
    if (scheme == QLatin1String("file")) {
        const QUrl u(t, QUrl::TolerantMode);
        const QString host = u.host();
        if (!u.isValid() ||
            (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0))
            return refuse(reason, QStringLiteral("\"%1\" is not a local file.").arg(t));
        return checkLocal(u.toLocalFile(), u.fragment(), outputFolder, url, reason);
    }
    return refuse(reason,
                  QStringLiteral("\"%1\" is not opened: addresses of the kind \"%2:\" are not allowed.")
                      .arg(t, scheme));
}

bool LaunchViewer(const OpenRequest& request, QString& error) {
    QUrl url;
    QString reason;
    if (!CheckOpenTarget(request.target, request.outputFolder, url, reason)) {
        error = reason;
        return false;
    }

    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool endsAsFolder =
        request.target.endsWith(QLatin1Char('/')) || request.target.endsWith(QLatin1Char('\\'));
    // Folders (and a file to be shown in its folder) go to the file manager,
    // as does a folder-like transfer address; e-mail goes to the mail program.
    bool desktop = false;
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        if (info.isDir()) {
            desktop = true;
        } else if (request.selectInFolder) {
            url = QUrl::fromLocalFile(info.absolutePath());
            desktop = true;
        }
    } else if (scheme == QLatin1String("mailto") || (!web && (request.selectInFolder || endsAsFolder))) {
        desktop = true;
    }

    QString program;
    const QStringList args{argumentFor(url)};
    if (!desktop && !request.viewer.trimmed().isEmpty()) {
        program = resolveViewer(request.viewer.trimmed());
        if (program.isEmpty()) {
            error = failureText(request.viewer.trimmed(), args,
                                QStringLiteral("The program was not found or is not an executable file."));
            return false;
        }
    }
    QString why;
    if (start(program, url, args, why)) return true;
    error = failureText(program, args, why);
    return false;
}

} // namespace pl
