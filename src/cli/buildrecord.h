// What a successful `build` needed and printed, kept per document and
// options: a later `build` whose document bytes, options, program, settings,
// outside files and output files are all as they were prints the same and
// does nothing else, without even reading the document.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pl {

struct BuildRecord {
    std::uint32_t key = 0;
    QStringList errLines; // what the build said on stderr, in order
    QString outLine;      // the main page, on stdout
    QStringList inputs;   // files outside the document that were read or looked for
    QStringList outputs;  // every file of the site
};

// The key of a build: the document's bytes and path, the options and the
// program and settings files as they are now.
std::uint32_t BuildKey(const QString& docPath, const QByteArray& docBytes, const QString& options);

// The record of the last build with this key, when every input and output
// file is as the record found it; nullopt otherwise.
std::optional<BuildRecord> UnchangedBuild(std::uint32_t key, const QString& docPath, const QString& options);

// Keeps the record (stamps of its files taken now); failures to keep it are silent.
void RememberBuild(const BuildRecord& record, const QString& docPath, const QString& options);

} // namespace pl
