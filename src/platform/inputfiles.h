// The files outside the document that went into a piece of work (pictures,
// linked files, included HTML), found or not: a build that records them can
// tell later that nothing it read has changed.
#pragma once

#include <QString>
#include <QStringList>

namespace pl {

// Notes a path that was read or looked for, while recording.
void NoteInputFile(const QString& path);
// Starts recording afresh; stops when `on` is false.
void RecordInputFiles(bool on);
// The paths noted since recording started, each once, in order.
QStringList RecordedInputFiles();

} // namespace pl
