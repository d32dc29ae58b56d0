#pragma once

#include <QLatin1String>
#include <QStringView>
#include <algorithm>

namespace pl {

// Where `c` first occurs in `text` at or after `from` (not below 0), or -1.
// Short texts (names, option sets, values) are searched in line: a call of
// the vectorised search costs more than reading them.
inline qsizetype FindChar(QStringView text, QChar c, qsizetype from = 0) {
    from = std::max<qsizetype>(from, 0);
    if (text.size() - from > 32) return text.indexOf(c, from);
    const QChar* p = text.data();
    for (qsizetype i = from; i < text.size(); ++i)
        if (p[i] == c) return i;
    return -1;
}

// Where `needle` first occurs in `text` at or after `from` (not below 0),
// or -1; case-sensitive. For the short needles of markup and option sets:
// the first character is found with Qt's vectorised character search and
// the rest compared in place, where a general search hashes every position.
inline qsizetype FindText(QStringView text, QLatin1String needle, qsizetype from = 0) {
    const qsizetype n = needle.size();
    from = std::max<qsizetype>(from, 0);
    if (n == 0) return from <= text.size() ? from : -1;
    const QChar first = QLatin1Char(needle.front());
    for (qsizetype at = from; at + n <= text.size(); ++at) {
        at = FindChar(text, first, at);
        if (at < 0 || at + n > text.size()) return -1;
        qsizetype k = 1;
        while (k < n && text[at + k] == QLatin1Char(needle[k])) ++k;
        if (k == n) return at;
    }
    return -1;
}

inline bool ContainsText(QStringView text, QLatin1String needle) { return FindText(text, needle) >= 0; }

// Where the first ASCII blank (tab, line feed, vertical tab, form feed,
// carriage return, space: a regular expression's "\s") is, or -1.
inline qsizetype FirstBlank(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ' || (c >= u'\t' && c <= u'\r')) return i;
    }
    return -1;
}

} // namespace pl
