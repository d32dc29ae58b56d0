// Where a document's output folder setting puts its site.
#pragma once

#include <QString>

namespace pl {

// The folder `setting` (a page's OutputDirectory; "\" or "/" separators)
// names, ending with "/". An absolute setting ("/x", or a drive form "C:\x")
// is taken as it is: the user chose that folder. A relative one lies below
// `base` and may not leave it: ".." that climbs out of `base` throws PlError,
// so a document from elsewhere cannot write outside the preview folder.
QString ResolveOutputDirectory(const QString& base, const QString& setting);

} // namespace pl
