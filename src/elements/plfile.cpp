/*
 * Implements a document element that carries a file, either embedded as bytes or linked by path.
 * The path is kept as entered. absoluteFileName resolves a relative name against the document's
 * folder, or the current directory, each time it is used. storedFileName turns the path back into
 * a folder-relative name when it lies below that folder. The linked flag decides where contents
 * and fileSize read from: the file on disk when linked, the embedded m_data otherwise. Changing
 * the flag after loading moves bytes between the two, and embedded bytes travel in a custom Data
 * property that starts with a 4-byte little-endian length.
 */
#include "elements/plfile.h"
#include "platform/inputfiles.h"

#include "model/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace pl {

namespace {
// Order matches the TFileUsage enumerators, so a value's index gives its stream name.
constexpr std::string_view usageNames[] = {"fuPure", "fuFlash", "fuMusic", "fuJavascript"};
}

template <> const EnumInfo& enumInfo<TFileUsage>() {
    static const EnumInfo i{"TFileUsage", usageNames};
    return i;
}

TplFile::TplFile() {
    SetAutoSizeXY(asXY);
    // 226 pixels is only the starting width; with both axes autosized, AutoResize computes the box
    // from the insets.
    setBounds(left(), top(), 226, height());
}

void TplFile::setFileName(const QString& path) { m_fileName = path; }

QString TplFile::absoluteFileName() const {
    QString path = m_fileName;
    // Backslashes become slashes first, so names stored with backslash separators are split into
    // folders by QDir and QFileInfo.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty()) return path;
    if (QFileInfo(path).isAbsolute()) {
        NoteInputFile(path);
        return path;
    }
    // Relative names are kept as read and resolved when used: the document's
    // folder is known only once it is loaded.
    const QString folder = documentFolder();
    // Example: file name img/a.swf with document folder /site gives /site/img/a.swf; with an empty
    // folder the current directory is the base.
    const QString full = QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(path);
    NoteInputFile(full);
    return full;
}

QString TplFile::storedFileName() const {
    const QString absolute = absoluteFileName();
    const QString folder = documentFolder();
    // Without a resolvable path or a document folder, the name is kept exactly as entered.
    if (absolute.isEmpty() || folder.isEmpty()) return m_fileName;
    const QString relative = QDir(folder).relativeFilePath(absolute);
    // A name that would climb out of the folder is stored absolute: for folder /site,
    // /site/img/a.swf stores as img/a.swf, while /other/a.swf stays /other/a.swf.
    return relative.startsWith(QLatin1String("..")) ? absolute : relative;
}

void TplFile::setStoredFileName(const QString& stored) { m_fileName = stored; }

void TplFile::setLinked(bool v) {
    if (v == m_linked) return;
    m_linked = v;
    // While loading, the embedded bytes come from the Data property, so nothing is dropped or read
    // here; with no file name there is nothing to read.
    if (isLoading() || m_fileName.isEmpty()) return;
    if (v) {
        m_data.clear();
    } else {
        QFile f(absoluteFileName());
        if (f.open(QIODevice::ReadOnly)) m_data = f.readAll();
    }
}

bool TplFile::contents(QByteArray& bytes) const {
    if (!m_linked) {
        bytes = m_data;
        // Embedded: success means a file name is set, even when the embedded bytes are empty.
        return !m_fileName.isEmpty();
    }
    QFile f(absoluteFileName());
    if (!f.open(QIODevice::ReadOnly)) return false;
    bytes = f.readAll();
    return true;
}

qint64 TplFile::fileSize() const {
    if (!m_linked) return m_data.size();
    const QFileInfo info(absoluteFileName());
    // -1 marks a linked file that does not exist, unlike 0 for an empty one.
    return info.exists() ? info.size() : -1;
}

void TplFile::AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) {
    // Called with both flags false only to apply the panel's minimum sizes to width and height.
    TplPanel::AutoResize(false, false, width, height); // minimum sizes
    // Autosized, it is as big as its placeholder in the designer.
    const int insH = inset(3) + inset(4), insV = inset(1) + inset(2);
    // Example: insets of 2 on each side give width max(4+21, 27) = 27 and height max(4+16, 22) =
    // 22; the floors of 27 and 22 win until the insets on an axis add up to more than 6.
    if (widthFlag) width = std::max(insH + 21, 27);
    if (heightFlag) height = std::max(insV + 16, 22);
}

bool TplFile::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    if (name == "Data") {
        if (value.type != stream::ValueType::Binary) throw PlError(QStringLiteral("Invalid property value"));
        const QByteArray raw(value.bytes.data(), qsizetype(value.bytes.size()));
        if (raw.size() < 4) throw PlError(QStringLiteral("Invalid property value"));
        // The first four bytes hold the payload length in little-endian order, as writeCustom
        // writes it.
        const quint32 length = qFromLittleEndian<quint32>(raw.constData());
        // A length beyond the bytes present is a damaged stream: keep what is there.
        m_data = raw.mid(4, qsizetype(std::min<quint64>(length, quint64(raw.size() - 4))));
        return true;
    }
    return TplPanel::readCustom(reader, name, value);
}

void TplFile::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    TplPanel::writeCustom(out, prefix);
    // Linked files and elements without a file name write no Data, so only embedded bytes go into
    // the stream.
    if (!m_fileName.isEmpty() && !m_linked) {
        QByteArray raw(4, '\0');
        qToLittleEndian<quint32>(quint32(m_data.size()), raw.data());
        raw += m_data;
        out.push_back({prefix + "Data", stream::Value::makeBinary(std::string_view(raw.constData(), std::size_t(raw.size())))});
    }
}

const ClassProps& TplFile::staticProps() {
    using C = TplFile;
    static const ClassProps props = [] {
        ClassProps c{&TplPanel::staticProps(), {}};
        PropDesc loop = boolProp<C>("Loop", &C::loop, &C::setLoop);
        // Loop is written only when usage is fuFlash or fuMusic; other usages keep it out of the
        // stream.
        loop.stored = [](const TPersistent& o) { return self<C>(o).usage() == fuFlash || self<C>(o).usage() == fuMusic; };
        // FileName goes through storedFileName and setStoredFileName, so the stream holds the
        // folder-relative form where there is one.
        c.props = {strProp<C>("FileName", &C::storedFileName, &C::setStoredFileName),
                   enumProp<TFileUsage, C>("Usage", &C::usage, &C::setUsage, fuPure),
                   loop,
                   boolProp<C>("Linked", &C::linked, &C::setLinked)};
        return c;
    }();
    return props;
}

} // namespace pl
