#include "elements/htmlrout.h"
#include "platform/inputfiles.h"

#include "model/messages.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cctype>

namespace pl {

namespace {

bool isSep(QChar c) {
    return c == u'/' || c == u'\\';
}

qsizetype firstSep(const QString& s, qsizetype from) {
    for (qsizetype i = std::max<qsizetype>(from, 0); i < s.size(); ++i)
        if (isSep(s[i])) return i;
    return -1;
}

qsizetype lastSep(const QString& s, qsizetype from, qsizetype downTo) {
    for (qsizetype i = from; i >= downTo; --i)
        if (isSep(s[i])) return i;
    return -1;
}

// "%XX" escapes as UTF-8. A "%" that starts no escape stays, and so does
// "%00", which no name may hold; text whose escapes do not form UTF-8 is left
// as it is rather than garbled.
QString percentDecoded(const QString& s) {
    if (!s.contains(u'%')) return s;
    const QByteArray in = s.toUtf8();
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && std::isxdigit(uchar(in[i + 1])) &&
            std::isxdigit(uchar(in[i + 2])) && !(in[i + 1] == '0' && in[i + 2] == '0')) {
            bytes.append(char(QByteArray(in.constData() + i + 1, 2).toInt(nullptr, 16)));
            i += 2;
        } else {
            bytes.append(in[i]);
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes);
    return utf8.hasError() ? s : decoded;
}

enum class NameKind { Url, Windows, Local };

NameKind kindOf(const QString& s) {
    if (s.contains(QLatin1String("://"))) return NameKind::Url;
    if (IsWindowsPath(s) || (s.size() >= 2 && s[1] == u':')) return NameKind::Windows;
    return NameKind::Local;
}

// The separator that starts the path proper, which ".." never climbs above:
// the first one after a URL's host, the one after a drive, a Linux name's
// leading one. s.size() when there is no path.
qsizetype pathStart(const QString& s, NameKind kind) {
    switch (kind) {
    case NameKind::Url: {
        const qsizetype at = firstSep(s, s.indexOf(QLatin1String("://")) + 3);
        return at < 0 ? s.size() : at;
    }
    case NameKind::Windows: {
        const qsizetype drive = s.indexOf(QLatin1String(":\\"));
        return drive >= 0 ? drive + 1 : 2;
    }
    case NameKind::Local:
        break;
    }
    return 0;
}

// A separator at i followed by `dots` dots and then a separator or `end`.
bool dotSegmentAt(const QString& s, qsizetype i, qsizetype end, int dots) {
    if (!isSep(s[i])) return false;
    for (int k = 1; k <= dots; ++k)
        if (i + k >= end || s[i + k] != u'.') return false;
    const qsizetype after = i + dots + 1;
    return after == end || (after < end && isSep(s[after]));
}

// Resolves "." and ".." segments from `start` on; a ".." at `start` is
// dropped, so the text never climbs above it. A URL's query and fragment are
// left alone.
void removeDotSegments(QString& s, qsizetype start, bool url) {
    const auto end = [&] {
        if (!url) return s.size();
        qsizetype e = s.size();
        for (QChar stop : {u'?', u'#'}) {
            const qsizetype at = s.indexOf(stop, start);
            if (at >= 0) e = std::min(e, at);
        }
        return e;
    };
    for (qsizetype i = start; i < end();) {
        const qsizetype e = end();
        if (dotSegmentAt(s, i, e, 1))
            s.remove(i + 1, i + 2 == e ? 1 : 2);
        else
            ++i;
    }
    for (qsizetype i = start; i < end();) {
        const qsizetype e = end();
        if (!dotSegmentAt(s, i, e, 2)) {
            ++i;
            continue;
        }
        const qsizetype cut = i + 3 == e ? 2 : 3; // ".." or "../"
        const qsizetype prev = i > start ? lastSep(s, i - 1, start) : -1;
        if (prev < 0) {
            s.remove(i + 1, cut);
        } else {
            s.remove(prev + 1, i + 1 + cut - (prev + 1));
            i = prev;
        }
    }
}

QString withSeparators(const QString& s, NameKind kind) {
    return kind == NameKind::Windows ? ToBackslashes(s) : ToForwardSlashes(s);
}

// Letters, digits, "+", "-" and ".", starting with a letter: a scheme or a drive.
bool isSchemeText(const QString& s) {
    if (s.isEmpty() || s[0].unicode() >= 128 || !s[0].isLetter()) return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'+' || c == u'-' || c == u'.';
    });
}

// An early colon alone would take "//host:21/x", "./a:b" and "x?p=C:\y" for
// schemes; what stands before it must be able to be one.
bool referenceHasScheme(const QString& ref) {
    return HasScheme(ref) && isSchemeText(ref.left(ref.indexOf(u':')));
}

} // namespace

// ---------------------------------------------------------------------------
// Tests and conversions

bool HasScheme(const QString& s) {
    return s.left(9).contains(u':');
}

bool IsWindowsPath(const QString& s) {
    return s.contains(QLatin1String(":\\"));
}

bool IsAbsoluteName(const QString& s) {
    return (s.size() >= 2 && s[1] == u':') || (!s.isEmpty() && isSep(s[0]));
}

QString ToForwardSlashes(const QString& s) {
    QString r = s;
    return r.replace(u'\\', u'/');
}

QString ToBackslashes(const QString& s) {
    QString r = s;
    return r.replace(u'/', u'\\');
}

QString ToNativeSeparators(const QString& s) {
    return IsWindowsPath(s) ? ToBackslashes(s) : ToForwardSlashes(s);
}

QString AsFolder(const QString& s) {
    if (s.isEmpty()) return s;
    return ToBackslashes(isSep(s.back()) ? s : s + u'\\');
}

QString FileNamePart(const QString& s) {
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (isSep(s[i]) || s[i] == u':') return s.mid(i + 1);
    return s;
}

QString NativePath(const QString& stored) {
    return ToForwardSlashes(stored);
}

QString FileUrlToPath(const QString& s) {
    QString t = s;
    const qsizetype title = t.indexOf(QString(2, QChar(1)));
    if (title >= 0) t = t.mid(title + 3);

    QString local;
    if (t.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive))
        local = t.mid(8);
    else if (t.startsWith(QLatin1String("file://localhost/"), Qt::CaseInsensitive))
        local = t.mid(17);
    else if (t.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return t.mid(7);
    else
        return t;

    local = percentDecoded(local);
    // A drive name keeps its form; a Linux name keeps the root it hangs from.
    if (!(local.size() >= 2 && local[1] == u':')) local.prepend(u'/');
    return ToBackslashes(local);
}

QString ResolveReference(const QString& base, const QString& reference) {
    const NameKind kind = kindOf(base);
    Q_ASSERT_X(FileNamePart(base).isEmpty() && (HasScheme(base) || IsAbsoluteName(base)), "htmlrout",
               "the base is not an absolute folder");
    if (referenceHasScheme(reference)) return reference;

    const bool rooted = !reference.isEmpty() && isSep(reference[0]);
    const bool twoSlashes = rooted && reference.size() >= 2 && isSep(reference[1]);
    QString result;
    switch (kind) {
    case NameKind::Url: {
        const qsizetype afterScheme = base.indexOf(QLatin1String("://")) + 3;
        if (twoSlashes) {
            result = base.left(afterScheme) + reference.mid(2);
        } else if (rooted) {
            const qsizetype path = firstSep(base, afterScheme);
            result = (path < 0 ? base + u'/' : base.left(path + 1)) + reference.mid(1);
        } else {
            result = base + reference;
        }
        break;
    }
    case NameKind::Windows:
        // "\\server\share" is a name of its own; "\x" hangs from the base.
        if (twoSlashes) return reference;
        result = rooted ? base + reference.mid(1) : base + reference;
        break;
    case NameKind::Local:
        if (rooted) return reference;
        result = base + reference;
        break;
    }
    removeDotSegments(result, pathStart(result, kind), kind == NameKind::Url);
    // The base decides: a ":\" in a URL's query must not turn its slashes.
    return withSeparators(result, kind);
}

bool ResolveInside(const QString& folder, const QString& relativeName, QString& out, const QString* knownRealRoot) {
    const QString name = NativePath(relativeName);
    if (IsAbsoluteName(name) || name.contains(QChar(0))) return false;

    QStringList segments;
    for (const QString& segment : name.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == QLatin1String(".")) continue;
        if (segment == QLatin1String("..")) {
            if (segments.isEmpty()) return false;
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }

    const QString root = folder.isEmpty() ? QStringLiteral(".") : QDir::cleanPath(folder);
    // A link inside the folder may point anywhere: follow each one that exists
    // and keep only those that stay inside. Components that do not exist yet
    // are created by the caller inside whatever the walk reached.
    const QString realRoot = knownRealRoot ? *knownRealRoot : QFileInfo(root).canonicalFilePath();
    if (!realRoot.isEmpty()) {
        const QString prefix = realRoot.endsWith(u'/') ? realRoot : realRoot + u'/';
        QString walked = root;
        for (const QString& segment : segments) {
            walked += u'/' + segment;
            const QFileInfo info(walked);
            if (!info.isSymLink()) continue;
            const QString target = info.canonicalFilePath();
            if (target.isEmpty()) return false; // dangling: a write would land at its target
            if (target != realRoot && !target.startsWith(prefix)) return false;
        }
    }

    if (segments.isEmpty())
        out = root;
    else
        out = (root == QLatin1String("/") ? root : root + u'/') + segments.join(u'/');
    return true;
}

// ---------------------------------------------------------------------------
// Files

QByteArray ReadWholeFile(const QString& name) {
    NoteInputFile(name);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw PlError(QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PlError(QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()));
    return bytes;
}

bool ReadWholeFile(const QString& name, QByteArray& bytes) {
    NoteInputFile(name);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray read = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    bytes = std::move(read);
    return true;
}

void WriteWholeFile(const QString& name, const QByteArray& bytes) {
    QString why;
    if (!SaveFileAtomic(name, bytes, &why)) throw PlError(QStringLiteral("Cannot write %1: %2").arg(name, why));
}

// ---------------------------------------------------------------------------
// URL splitting

namespace {

void splitAuthority(const QString& rest, TUrlParts& parts) {
    qsizetype pathAt = rest.size();
    for (QChar stop : {u'/', u'?'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0) pathAt = std::min(pathAt, at);
    }
    QString authority = rest.left(pathAt);
    parts.path = rest.mid(pathAt);

    // The last "@" ends the user part: a host has none.
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        const qsizetype colon = userInfo.indexOf(u':');
        parts.user = percentDecoded(colon < 0 ? userInfo : userInfo.left(colon));
        if (colon >= 0) parts.password = percentDecoded(userInfo.mid(colon + 1));
        authority = authority.mid(at + 1);
    }

    // A bracketed IPv6 host holds colons of its own.
    const qsizetype hostEnd = authority.startsWith(u'[') ? authority.indexOf(u']') + 1 : 0;
    const qsizetype colon = authority.indexOf(u':', hostEnd);
    parts.host = colon < 0 ? authority : authority.left(colon);
    if (colon >= 0) {
        bool ok = false;
        const int port = authority.mid(colon + 1).toInt(&ok);
        parts.port = ok && port > 0 && port <= 65535 ? port : 0;
    }
}

} // namespace

TUrlParts SplitUrl(const QString& url, const QString& basePath) {
    TUrlParts parts;
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    if (schemeEnd > 0 && isSchemeText(url.left(schemeEnd))) {
        parts.protocol = url.left(schemeEnd).toLower();
        splitAuthority(url.mid(schemeEnd + 3), parts);
    } else if (url.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        parts.protocol = QStringLiteral("mailto");
        parts.path = url.mid(7);
    } else if (url.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)) {
        parts.protocol = QStringLiteral("http");
        splitAuthority(url.mid(5), parts);
    } else {
        if (url.startsWith(u'/')) parts.protocol = QStringLiteral("http");
        parts.path = url;
    }

    if (parts.path.startsWith(QLatin1String("./")) || parts.path.startsWith(QLatin1String("../"))) {
        QString folder = basePath.startsWith(u'/') ? basePath : u'/' + basePath;
        if (!folder.endsWith(u'/')) folder += u'/';
        QString path = folder + parts.path;
        removeDotSegments(path, 0, true);
        parts.path = path;
    }
    return parts;
}

// ---------------------------------------------------------------------------
// HTML text

bool IsHtmlWhiteSpace(QChar c) {
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ';
}

qsizetype TagEnd(const QString& text, qsizetype lt) {
    if (lt < 0) return 0;
    for (qsizetype i = lt + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'>') return i + 1;
        if (c != u'=') continue;
        qsizetype j = i + 1;
        while (j < text.size() && IsHtmlWhiteSpace(text[j]))
            ++j;
        if (j < text.size() && (text[j] == u'"' || text[j] == u'\'')) {
            const qsizetype close = text.indexOf(text[j], j + 1);
            if (close < 0) return 0;
            j = close + 1;
        }
        i = j - 1;
    }
    return 0;
}

bool TTextCursor::start(qsizetype position) {
    if (position < 0 || position > m_text.size()) return false;
    m_position = position;
    return true;
}

void TTextCursor::skipWhiteSpace() {
    while (m_position < m_text.size() && IsHtmlWhiteSpace(m_text[m_position]))
        ++m_position;
}

void TTextCursor::skipWhiteSpaceBack() {
    while (m_position > 0 && IsHtmlWhiteSpace(m_text[m_position - 1]))
        --m_position;
}

bool TTextCursor::startsWith(const QString& literal, Qt::CaseSensitivity cs) const {
    return QStringView(m_text).mid(m_position).startsWith(literal, cs);
}

bool TTextCursor::consume(const QString& literal, Qt::CaseSensitivity cs) {
    if (!startsWith(literal, cs)) return false;
    m_mark = m_position;
    m_position += literal.size();
    return true;
}

bool TTextCursor::skipPast(const QString& literal, Qt::CaseSensitivity cs) {
    const qsizetype at = m_text.indexOf(literal, m_position, cs);
    if (at < 0) return false;
    m_mark = m_position;
    m_position = at + literal.size();
    return true;
}

bool TTextCursor::textUpTo(const QString& literal, QString& between, Qt::CaseSensitivity cs) {
    if (!skipPast(literal, cs)) return false;
    between = m_text.mid(m_mark, m_position - literal.size() - m_mark);
    return true;
}

QString TTextCursor::peek(qsizetype n) const {
    return m_text.mid(m_position, std::clamp<qsizetype>(n, 0, 1000));
}

} // namespace pl
