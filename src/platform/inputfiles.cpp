/*
 * Keeps one process-wide record: RecordInputFiles(true) clears it and starts noting, NoteInputFile
 * adds each new non-empty path once, and RecordedInputFiles returns them in first-noted order.
 */
#include "platform/inputfiles.h"

#include <QSet>

namespace pl {

namespace {
struct Recorder {
    bool on = false;
    QStringList paths;
    QSet<QString> seen;
};
Recorder& recorder() {
    static Recorder r;
    return r;
}
} // namespace

void NoteInputFile(const QString& path) {
    Recorder& r = recorder();
    // Paths noted while recording is off are dropped, not kept for later.
    if (!r.on || path.isEmpty() || r.seen.contains(path)) return;
    r.seen.insert(path);
    r.paths << path;
}

void RecordInputFiles(bool on) {
    Recorder& r = recorder();
    r.on = on;
    // Turning recording off keeps the list, so it can still be read afterwards.
    if (on) {
        r.paths.clear();
        r.seen.clear();
    }
}

QStringList RecordedInputFiles() { return recorder().paths; }

} // namespace pl
