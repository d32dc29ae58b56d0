// One generation run: output folder, snapshot, page files, style sheets, the
// script library, and the output cache that skips unchanged files.
#pragma once

#include "generator/warnings.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace pl {

class TPageContainer;

struct GenerationOptions {
    bool compact = false;
    QString outputFolder; // empty: the preview folder of the document
    // The run is the process's last work: the object tree and the page keys
    // go with the process rather than being taken apart node by node.
    bool leaveTreeToProcess = false;
};

struct GenerationResult {
    bool ok = false;
    QString error;
    QString outputFolder;
    QString mainPage;       // full path of the main page file
    QStringList written;    // files written in this run (full paths)
    QStringList reused;     // files that were already up to date
    QStringList files;      // every file of the site, written or reused, in the order they were produced
    int pagesBuilt = 0;     // page texts built in this run
    int pagesKept = 0;      // pages whose inputs were unchanged: their files were kept, no text built
    TWarnings warnings;
};

GenerationResult Generate(TPageContainer& doc, const GenerationOptions& options = {});

// Drops what this process remembers of the pages it built, as a new process
// starts: the output folder's page index is all a later run has then.
void ForgetPageRecords();

// The per-user folder previews go to ("PAGELOOM_" + page name below it).
QString PreviewBaseFolder();

// The hook elements register their images and files with: the final name
// relative to the output folder, and whether the caller must write it.
struct SinkAnswer {
    QString name;
    bool mustWrite = false;
    bool result = true;
};
using ImageSinkFn = SinkAnswer (*)(std::uint32_t crc, const QString& proposedName, bool nameBound,
                                   const QString& comparisonName, bool compare);
ImageSinkFn ImageSink(); // nullptr outside a run
void ImageWritten();
// The file the sink last asked for could not be written: the run forgets it,
// so no page names it and no later run takes it as written.
void ImageNotWritten();

// Writes a generated file under a temporary name beside it and renames it
// into place, without a sync of its own: the run makes its files durable
// together with SyncGeneratedFolder at its end. False (with the reason) on failure.
bool WriteGeneratedFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Flushes what was written below `folder` to the disk.
bool SyncGeneratedFolder(const QString& folder);

// Adds a line to the warnings of the running generation (nothing outside a run).
void AddGenerationWarning(const QString& element, const QString& message);
QString GenerationOutputFolder(); // with a trailing "/"; empty outside a run

// CRC-32 as zlib computes it, continued from `previous`.
std::uint32_t Crc32(const QByteArray& data, std::uint32_t previous = 0);

// The 43-byte transparent pixel.
QByteArray OneByOneGif();

} // namespace pl
