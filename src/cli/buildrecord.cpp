/*
 * Keeps a record of each successful build in the user's cache folder, one file per absolute
 * document path and options text, named by their CRC-32. BuildKey combines the path, options,
 * stamps of the program and settings files, and the document bytes into one CRC. RememberBuild
 * writes the key, the printed lines and stamps of every input and output file through QDataStream.
 * UnchangedBuild reads the record back and returns it only when the magic, version, key and every
 * stamp still match.
 */
#include "cli/buildrecord.h"

#include "documents/appsettings.h"
#include "generator/driver.h"
#include "platform/savefile.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace pl {

namespace {

// Every record file begins with these two values, and a file with others is ignored, so any change
// to the stream layout needs a new Version.
constexpr quint32 Magic = 0x504C4252; // "PLBR"
constexpr quint32 Version = 1;

// Size and modification time, or "missing": a file that appears counts as a change too.
QByteArray stampOf(const QString& path) {
    qint64 modified = 0, size = 0;
    // "-" can never equal a size-and-time stamp, so a file that has appeared or vanished since the
    // record was written counts as changed.
    if (!FileStamp(path, modified, &size)) return QByteArrayLiteral("-");
    return QByteArray::number(size) + ' ' + QByteArray::number(modified);
}

QString recordPath(const QString& docPath, const QString& options) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) return QString();
    // The newline keeps the path and the options text from running into each other before they are
    // hashed.
    const QByteArray id = (QFileInfo(docPath).absoluteFilePath() + QLatin1Char('\n') + options).toUtf8();
    return base + QStringLiteral("/pageloom/builds/") + QString::number(Crc32(id), 16) + QStringLiteral(".rec");
}

} // namespace

std::uint32_t BuildKey(const QString& docPath, const QByteArray& docBytes, const QString& options) {
    QByteArray what = QFileInfo(docPath).absoluteFilePath().toUtf8() + '\n' + options.toUtf8() + '\n';
    what += stampOf(QCoreApplication::applicationFilePath()) + '\n';
    what += stampOf(TAppSettings::configPath()) + '\n';
    return Crc32(docBytes, Crc32(what));
}

std::optional<BuildRecord> UnchangedBuild(std::uint32_t key, const QString& docPath, const QString& options) {
    const QString path = recordPath(docPath, options);
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    QDataStream in(&f);
    // A fixed stream version makes reading match the writer's encoding.
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, stored = 0;
    BuildRecord r;
    QList<QByteArray> inputStamps, outputStamps;
    in >> magic >> version >> stored >> r.errLines >> r.outLine >> r.inputs >> inputStamps >> r.outputs >> outputStamps;
    // A truncated or foreign file leaves the stream status not Ok and is rejected.
    if (in.status() != QDataStream::Ok || magic != Magic || version != Version || stored != key) return std::nullopt;
    // Mismatched list lengths, or a record with no outputs, never count as an unchanged build.
    if (inputStamps.size() != r.inputs.size() || outputStamps.size() != r.outputs.size() || r.outputs.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < r.inputs.size(); ++i)
        if (stampOf(r.inputs[i]) != inputStamps[i]) return std::nullopt;
    for (qsizetype i = 0; i < r.outputs.size(); ++i)
        if (stampOf(r.outputs[i]) != outputStamps[i]) return std::nullopt;
    r.key = key;
    return r;
}

void RememberBuild(const BuildRecord& record, const QString& docPath, const QString& options) {
    const QString path = recordPath(docPath, options);
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) return;
    QList<QByteArray> inputStamps, outputStamps;
    for (const QString& p : record.inputs) inputStamps << stampOf(p);
    for (const QString& p : record.outputs) outputStamps << stampOf(p);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << Magic << Version << quint32(record.key) << record.errLines << record.outLine << record.inputs << inputStamps
        << record.outputs << outputStamps;
    // The write's result is ignored: a record that is not kept only means the next build runs in
    // full.
    SaveFileAtomic(path, bytes, nullptr, false);
}

} // namespace pl
