/*
 * Resolves a document's output folder setting against a base folder, unifying separators and
 * refusing relative settings that climb out of the base.
 */
#include "generator/outputpath.h"

#include "model/messages.h"

#include <QDir>

namespace pl {

QString ResolveOutputDirectory(const QString& base, const QString& setting) {
    QString dir = setting;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    const bool absolute = dir.startsWith(QLatin1Char('/')) || (dir.size() > 1 && dir[1] == QLatin1Char(':'));
    if (absolute) return dir;
    const QString root = QDir::cleanPath(QDir(base).absolutePath());
    const QString folder = QDir::cleanPath(root + QLatin1Char('/') + dir);
    const QString rootSlash = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    // Comparing with the root plus "/" keeps a sibling like "/srv/site2" (from "../site2" with
    // root "/srv/site") from passing as lying below "/srv/site".
    if (folder != root && !folder.startsWith(rootSlash))
        throw PlError(QStringLiteral("The output folder \"%1\" lies outside %2; name a folder below it or an "
                                     "absolute folder")
                          .arg(setting, rootSlash));
    return folder == root ? rootSlash : folder + QLatin1Char('/');
}

} // namespace pl
