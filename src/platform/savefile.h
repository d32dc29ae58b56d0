// Replacing a file as a whole: the new content goes to a temporary file
// beside it, and only when every byte reached the disk (write, flush to the
// device and close all succeeded) is it renamed over the old one. On any
// failure the old file stays as it was.
#pragma once

#include <QByteArray>
#include <QString>

namespace pl {

// False with the system's reason in `error` (when given) on failure. A file
// that is replaced keeps its permissions; a symbolic link keeps pointing at
// the file it names, which is the one replaced.
// `syncNow` false leaves making the data durable to the caller (a batch of
// files synced once at its end); the rename still happens only after every
// byte was written and the file closed without error.
bool SaveFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr, bool syncNow = true);

// When a file (a link followed) last changed, in milliseconds since the epoch,
// and its size: one stat, as the caches of written files compare them.
// False when there is no such file.
bool FileStamp(const QString& path, qint64& modified, qint64* size = nullptr);

} // namespace pl
