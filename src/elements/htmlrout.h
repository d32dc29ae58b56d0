// String routines on file paths, URLs and HTML text shared by the elements,
// the generator and the publisher. Documents store paths in the backslash
// form; the routines tell Windows paths, URLs and Linux paths apart from the
// text itself, and NativePath/ResolveInside give the file system its form.
#pragma once

#include <QByteArray>
#include <QString>

namespace pl {

// ---------------------------------------------------------------------------
// Tests

// A ":" among the first 9 characters: a URL scheme or a drive letter.
bool HasScheme(const QString& s);
// The text contains ":\".
bool IsWindowsPath(const QString& s);
// With "\" seen as "/": a drive ("X:...") or, as Linux names are, a leading "/".
bool IsAbsoluteName(const QString& s);

// ---------------------------------------------------------------------------
// Conversions

QString ToForwardSlashes(const QString& s);
QString ToBackslashes(const QString& s);
// Backslashes for a Windows path, forward slashes for anything else.
QString ToNativeSeparators(const QString& s);
// A folder name in the stored form, ending in "\". An empty name stays empty:
// it stands for the current folder, and a lone "\" would be the root.
QString AsFolder(const QString& s);
// The text after the last "/", "\" or ":" (empty for a folder name).
QString FileNamePart(const QString& s);
// The name the file system sees for a stored path: every "\" becomes "/".
// A drive name has no Linux form and is left as it is (IsAbsoluteName tells).
QString NativePath(const QString& stored);

// A dropped file URL as a path in the stored form. A title the drop carries
// before two U+0001 characters is removed first. "file:///" local names lose
// their percent escapes and get backslashes ("file:///C:/a" -> "C:\a",
// "file:///home/a" -> "\home\a"); "file://server/..." leaves the rest as it is.
QString FileUrlToPath(const QString& s);

// A reference as seen from an absolute base folder (a URL, a Windows folder
// or a Linux folder): ".", ".." and root-relative references resolved, never
// above the root, with the base's kind of separators. A reference with its
// own scheme or drive, or a Linux absolute name against a Linux base, is the
// result unchanged.
QString ResolveReference(const QString& base, const QString& reference);

// The place a name from a document denotes inside `folder` (a native path),
// with separators turned native and "." and ".." segments resolved. False,
// with `out` untouched, when the name would leave the folder: climbing above
// it, an absolute or drive name, a NUL character, or an existing symbolic link
// on the way (dangling, or leading outside the folder). The links are checked
// when called; the caller writes right after. A caller resolving many names
// in one folder may pass the folder's canonical path, found once (`realRoot`).
bool ResolveInside(const QString& folder, const QString& relativeName, QString& out,
                   const QString* realRoot = nullptr);

// ---------------------------------------------------------------------------
// Files (native names)

// The file's bytes; throws PlError with the system's reason when it cannot be
// opened or read.
QByteArray ReadWholeFile(const QString& name);
// The same, answering false instead of throwing.
bool ReadWholeFile(const QString& name, QByteArray& bytes);
// Creates or replaces the file with the bytes. The old contents stay until
// the new ones are complete. Throws PlError with the system's reason.
void WriteWholeFile(const QString& name, const QByteArray& bytes);

// ---------------------------------------------------------------------------
// URL splitting

struct TUrlParts {
    QString protocol; // lower case; empty when the address has none
    QString user;
    QString password;
    QString host;
    int port = 0; // 0 when the address gives none
    QString path; // from the first "/" or "?" after the host
};

// Splits an address: "scheme://user:password@host:port/path?query". An
// address starting with "/" or "http:" is "http"; "mailto:" keeps the mail
// address as its path. A path starting with "./" or "../" is resolved against
// `basePath` (a folder path such as "/a/b/").
TUrlParts SplitUrl(const QString& url, const QString& basePath = {});

// ---------------------------------------------------------------------------
// HTML text

// Tab, line feed, form feed, carriage return and blank.
bool IsHtmlWhiteSpace(QChar c);

// The position just after the ">" that ends the tag whose "<" is at `lt`, or
// 0 when the text ends first. A ">" inside a quoted attribute value does not
// end the tag.
qsizetype TagEnd(const QString& text, qsizetype lt);

// A cursor over a text for the generator's parsing. Positions are gaps
// between characters: 0 is before the first, size() after the last. The mark
// keeps the position an operation started from.
class TTextCursor {
  public:
    explicit TTextCursor(const QString& text = {}) : m_text(text) {}

    const QString& text() const { return m_text; }
    qsizetype position() const { return m_position; }
    qsizetype mark() const { return m_mark; }
    bool atEnd() const { return m_position >= m_text.size(); }

    // Moves to `position`; false (and no move) when it lies outside the text.
    bool start(qsizetype position);
    // Past the white space after the position / before it.
    void skipWhiteSpace();
    void skipWhiteSpaceBack();
    bool startsWith(const QString& literal, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // Past the literal when it starts at the position; the mark keeps the old position.
    bool consume(const QString& literal, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    // Past the next occurrence of the literal; the mark keeps the old
    // position. On failure nothing moves.
    bool skipPast(const QString& literal, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    // As skipPast, giving the text between the old position and the literal.
    bool textUpTo(const QString& literal, QString& between, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    // The next n characters (at most 1000) without moving.
    QString peek(qsizetype n) const;

  private:
    QString m_text;
    qsizetype m_position = 0;
    qsizetype m_mark = 0;
};

} // namespace pl
