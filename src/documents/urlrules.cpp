#include "documents/urlrules.h"

#include "documents/appsettings.h"
#include "stream/objectstream.h"

#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace pl {

namespace {

// A piece of a name being rebuilt: a character as written, or a byte that an
// escape encoded (decoded together with its neighbours at the end).
struct Piece {
    bool isByte;
    char16_t ch;
    unsigned char byte;
};

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// The byte of the escape at `i` ("%" and two hexadecimal digits), or -1.
int escapeAt(const QString& s, qsizetype i) {
    if (i + 2 >= s.size() || s[i] != QLatin1Char('%')) return -1;
    const int hi = hexValue(s[i + 1]);
    const int lo = hexValue(s[i + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

QString decodeBytes(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromStdU16String(
        stream::cp1252ToUtf16(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

QString joinPieces(const std::vector<Piece>& pieces) {
    QString out;
    QByteArray run;
    for (const Piece& p : pieces) {
        if (p.isByte) {
            run.append(char(p.byte));
            continue;
        }
        if (!run.isEmpty()) {
            out += decodeBytes(run);
            run.clear();
        }
        out += QChar(p.ch);
    }
    if (!run.isEmpty()) out += decodeBytes(run);
    return out;
}

// Characters that cannot be part of a file name: what comes before them is a
// folder, a drive or a scheme.
bool isNameSeparator(char16_t c) {
    switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '\\':
    case '|':
        return true;
    default:
        return false;
    }
}

QString withoutQuotedParts(const QString& s) {
    QString out;
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] == QLatin1Char('"')) {
            const qsizetype close = s.indexOf(QLatin1Char('"'), i + 1);
            if (close >= 0) {
                i = close + 1;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

} // namespace

QString UrlToFileName(const QString& url) {
    const QString s = withoutQuotedParts(url);
    // Scanned from the end, so the pieces come in reverse order.
    std::vector<Piece> rev;
    qsizetype query = -1; // index in `rev` of the leftmost "?"
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const char16_t c = s[i].unicode();
        if (isNameSeparator(c)) break;
        const int byte = escapeAt(s, i);
        if (byte >= 0) {
            // Its two digits were taken as characters a moment ago.
            rev.resize(rev.size() - 2);
            if (byte == '/') break; // an encoded "/" still ends the folder part
            if (byte < 0x80 && isNameSeparator(char16_t(byte))) continue;
            rev.push_back({true, 0, static_cast<unsigned char>(byte)});
            continue;
        }
        if (c == '?') query = qsizetype(rev.size());
        rev.push_back({false, c, 0});
    }
    std::reverse(rev.begin(), rev.end());
    // The query goes before the empty test: "http://host/?x=1" would
    // otherwise propose a file without a name.
    if (query >= 0) rev.resize(rev.size() - 1 - size_t(query));
    const QString name = joinPieces(rev);
    return name.isEmpty() ? QStringLiteral("index.html") : name;
}

QString DecodePercent(const QString& text) {
    std::vector<Piece> pieces;
    pieces.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = escapeAt(text, i);
        if (byte >= 0) {
            pieces.push_back({true, 0, static_cast<unsigned char>(byte)});
            i += 2;
        } else {
            pieces.push_back({false, text[i].unicode(), 0});
        }
    }
    return joinPieces(pieces);
}

QString UpdateRequestUrl(const QString& base, bool automatic, const QDate& folderDate, const QString& banner,
                         const QDate& lastCheck, const QDate& today) {
    QString root = base.trimmed();
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (root.isEmpty()) return {};
    QString banner_ = banner;
    banner_.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString date =
        folderDate.isValid() ? folderDate.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("unknown");
    const qint64 days = lastCheck.isValid() ? lastCheck.daysTo(today) - 30 : -1;
    return root + (automatic ? QStringLiteral("/autoupd/") : QStringLiteral("/upd/")) + date +
           QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(banner_)) + QLatin1Char('/') +
           QString::number(days);
}

UpdateAnswer ParseUpdateResponse(const QByteArray& body, const QString& banner) {
    const QString text = QString::fromUtf8(body);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.left(eq).trimmed() != QLatin1String("version")) continue;
        const QStringView value = line.mid(eq + 1).trimmed();
        if (value.isEmpty()) return UpdateAnswer::Invalid;
        return value == banner ? UpdateAnswer::UpToDate : UpdateAnswer::Newer;
    }
    return UpdateAnswer::Invalid;
}

bool UpdateCheckDue(const TAppSettings& settings, QDate today) {
    if (!settings.MonthlyUpdateCheck) return false;
    if (!settings.LastUpdateCheck.isValid()) return true;
    return settings.LastUpdateCheck.daysTo(today) - 30 >= 0;
}

} // namespace pl
