/*
 * Turns tree values (HTML text) back into plain text, escapes plain text for attributes, script
 * strings, CSS strings, URLs and font family lists, and turns page text into file bytes.
 * PlainText, AttributeValue and ScriptString go through outsideServerCode, which cuts the text at
 * "<?" … "?>" and applies the change only between those spans, so server code reaches the page
 * untouched. PageFileBytes is the final step for a whole page: it restores held-back quotes,
 * writes CR LF line ends and encodes UTF-8.
 */
#include "generator/htmltext.h"
#include "platform/findtext.h"

#include "elements/markup.h"
#include "model/cssvalues.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <QStringList>
#include <functional>

namespace pl {

namespace {

// Applies `f` to the text outside server code, which is copied unchanged.
QString outsideServerCode(const QString& s, const std::function<QString(const QString&)>& f) {
    // With no "<?" the whole text goes to `f` at once, and no parts are cut or joined.
    if (!ContainsText(s, QLatin1String("<?"))) return f(s);
    QString out;
    qsizetype at = 0;
    while (at < s.size()) {
        const qsizetype open = FindText(s, QLatin1String("<?"), at);
        if (open < 0) {
            out += f(s.mid(at));
            break;
        }
        out += f(s.mid(at, open - at));
        // A "<?" with no "?>" runs to the end, so the rest of the text is copied as server code,
        // unchanged.
        const qsizetype close = FindText(s, QLatin1String("?>"), open + 2);
        const qsizetype end = close < 0 ? s.size() : close + 2;
        out += s.mid(open, end - open);
        at = end;
    }
    return out;
}

} // namespace

QString PlainText(const QString& htmlText) {
    // Without "&" the text holds no character reference, so it is returned as it is, not rebuilt.
    if (!htmlText.contains(QLatin1Char('&'))) return htmlText;
    return outsideServerCode(htmlText, [](const QString& part) { return DecodeEntities(part); });
}

QString AttributeValue(const QString& plain) {
    // Most values (names, addresses, numbers) need nothing escaped: they
    // stand as they are, and without a "<" they hold no server code either.
    if (std::none_of(plain.cbegin(), plain.cend(), [](QChar c) {
            const char16_t u = c.unicode();
            return u == u'&' || u == u'"' || u == u'<' || u == u'>' || u >= 128;
        }))
        return plain;
    return outsideServerCode(plain, [](const QString& part) {
        QString out;
        out.reserve(part.size() + 8);
        for (qsizetype i = 0; i < part.size(); ++i) {
            const QChar c = part[i];
            switch (c.unicode()) {
            case '&': out += QLatin1String("&amp;"); break;
            case '"': out += QLatin1String("&quot;"); break;
            case '<': out += QLatin1String("&lt;"); break;
            case '>': out += QLatin1String("&gt;"); break;
            default:
                if (c.unicode() < 128) {
                    out += c;
                } else {
                    char32_t code = c.unicode();
                    // A surrogate pair becomes one reference to its code point: U+1F600 gives
                    // "&#x1F600;". An unpaired surrogate gets a reference to its own unit.
                    if (c.isHighSurrogate() && i + 1 < part.size() && part[i + 1].isLowSurrogate())
                        code = QChar::surrogateToUcs4(c, part[++i]);
                    out += QStringLiteral("&#x") + QString::number(quint32(code), 16).toUpper() + QLatin1Char(';');
                }
            }
        }
        return out;
    });
}

QString ScriptString(const QString& plain) {
    return outsideServerCode(plain, [](const QString& part) {
        QString out;
        out.reserve(part.size() + 4);
        for (QChar c : part) {
            switch (c.unicode()) {
            case '\\': out += QLatin1String("\\\\"); break;
            case '\'': out += QLatin1String("\\'"); break;
            case '\n': out += QLatin1String("\\n"); break;
            case '\r': out += QLatin1String("\\r"); break;
            default: out += c;
            }
        }
        return out;
    });
}

namespace {

// A quote of the kind in use and a backslash take a backslash. Line ends become hex escapes
// followed by a space, which ends the escape so that a hex digit after it is not read into it. "<"
// becomes "\3c " so "</style>" cannot appear.
QString cssEscaped(const QString& plain, QChar quote) {
    QString out;
    out.reserve(plain.size() + 4);
    for (QChar c : plain) {
        if (c == quote || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\a ");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\d ");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("\\3c ");
        else
            out += c;
    }
    return out;
}

} // namespace

QString CssString(const QString& plain) {
    return QLatin1Char('"') + cssEscaped(plain, QLatin1Char('"')) + QLatin1Char('"');
}

QString CssUrl(const QString& plain) {
    return QStringLiteral("url('") + cssEscaped(plain, QLatin1Char('\'')) + QStringLiteral("')");
}

QString CssFontFamilies(const QString& list, bool quoteBlanks) {
    // `words` matches names that may stand bare. `quoted` matches a name already in quotes whose
    // inside has no quote of its kind, no backslash, no "<" and no line end, so it keeps its
    // quotes.
    static const QRegularExpression words(QStringLiteral("^[A-Za-z0-9_ -]+$"));
    static const QRegularExpression quoted(QStringLiteral("^(\"[^\"\\\\<\\n\\r]*\"|'[^'\\\\<\\n\\r]*')$"));
    QStringList out;
    for (QString f : WithGenericFamily(list).split(QLatin1Char(','))) {
        f = f.trimmed();
        if (f.isEmpty()) continue;
        if (words.match(f).hasMatch()) {
            if (quoteBlanks && f.contains(QLatin1Char(' '))) f = QLatin1Char('"') + f + QLatin1Char('"');
        } else if (!quoted.match(f).hasMatch()) {
            // Any other name loses matching outer quotes before it is quoted anew. For example,
            // "a\b" in double quotes becomes a\b, which CssString writes as "a\\b".
            if (f.size() >= 2 && (f.front() == QLatin1Char('"') || f.front() == QLatin1Char('\'')) && f.back() == f.front())
                f = f.mid(1, f.size() - 2);
            f = CssString(f);
        }
        out << f;
    }
    return out.join(QLatin1Char(','));
}

// One pass: pages are long, and most of their text is ASCII, taken eight
// characters at a time.
QByteArray PageFileBytes(const QString& text) {
    // At most three bytes per character: UTF-8 of the basic plane, two for a
    // line end, four for a surrogate pair of two.
    QByteArray out(text.size() * 3, Qt::Uninitialized);
    char* d = out.data();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    while (p < end) {
#if defined(__SSE2__)
        // The eight units are taken in one step only when each is below 0x80 and is neither a line
        // end nor U+0001. Otherwise the loop breaks, and the per-unit code below handles the unit
        // that stopped it.
        const __m128i beyondAscii = _mm_set1_epi16(short(0xFF80));
        const __m128i lineEnd = _mm_set1_epi16(short(u'\n')), quote = _mm_set1_epi16(1);
        while (end - p >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, beyondAscii), _mm_setzero_si128());
            const __m128i special = _mm_or_si128(_mm_cmpeq_epi16(v, lineEnd), _mm_cmpeq_epi16(v, quote));
            // movemask gives two bits per 16-bit lane, so 0xFFFF means all eight lanes are plain
            // ASCII.
            if (_mm_movemask_epi8(_mm_andnot_si128(special, ascii)) != 0xFFFF) break;
            // packus narrows the eight units to bytes, and storel writes only the low eight.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
            d += 8;
            p += 8;
        }
        // Fewer than eight units are left, or a special unit is next.
        if (p == end) break;
#endif
        const char16_t c = *p;
        if (c == u'\n') {
            *d++ = '\r';
            *d++ = '\n';
            ++p;
        } else if (c == 1) {
            *d++ = '"';
            ++p;
        } else if (c < 0x80) {
            *d++ = char(c);
            ++p;
        } else {
            // A stretch beyond ASCII goes through the codec, which also
            // handles surrogate pairs and unpaired surrogates.
            const char16_t* wide = p;
            while (p < end && *p >= 0x80) ++p;
            const QByteArray bytes = QStringView(wide, p - wide).toUtf8();
            std::memcpy(d, bytes.constData(), std::size_t(bytes.size()));
            d += bytes.size();
        }
    }
    // Drops the unused part of the buffer, which was sized for the worst case.
    out.truncate(d - out.constData());
    return out;
}

} // namespace pl
