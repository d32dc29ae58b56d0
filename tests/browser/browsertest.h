// What the browser suites share.
#pragma once

#include <QStandardPaths>
#include <QString>

namespace pl::test {

// The installed Chromium, empty when there is none.
inline QString chromium() {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) return path;
    }
    return QString();
}

} // namespace pl::test
