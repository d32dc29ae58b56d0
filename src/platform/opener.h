// The one way the editor opens what a document names (links clicked in test
// mode, "View Online", publish folders, dropped addresses, previews): checked
// against an allow-list, started without a shell.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace pl {

struct OpenRequest {
    QString target;              // an address, a file: address or a path (relative: to outputFolder)
    QString viewer;              // the configured viewer program; empty: the desktop's default handler
    QString outputFolder;        // local targets must lie inside it
    bool selectInFolder = false; // show the target in the file manager rather than open it
};

// Allowed: http, https, ftp, ftps, sftp and mailto addresses, and existing
// local files and folders (plain paths or file: addresses) that lie inside
// `outputFolder` once links and ".." are resolved; an executable file never.
// On success `url` is what to open (local targets as canonical file: addresses);
// otherwise returns false with `reason`.
bool CheckOpenTarget(const QString& target, const QString& outputFolder, QUrl& url, QString& reason);

// Checks the target and opens it: with a viewer program as its one argument
// (no shell), else with the desktop's handler; folders, and files to be shown
// in their folder, go to the desktop's file manager. A refused target returns
// false with the reason; a failed start with the "Failed to open browser
// window." text.
bool LaunchViewer(const OpenRequest& request, QString& error);

// Lets tests see what would be started instead of starting it: `program` is
// empty for the desktop's handler. An empty hook starts things for real.
using LaunchHook = std::function<bool(const QString& program, const QStringList& args, QString& error)>;
void SetLaunchHook(LaunchHook hook);

} // namespace pl
