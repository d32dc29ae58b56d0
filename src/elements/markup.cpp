/*
 * Works on a label's markup one character at a time. It scans tags, blanks out comments, escapes
 * and decodes character references, maps letter case, applies text transforms and renames tags.
 * Named references and letter case both rest on one fixed table of entity names, which three
 * sorted indexes search: one by exact name for decoding, one by code for naming and case, and one
 * by name ignoring case for finding case partners. Outside ASCII, a character has a letter case
 * only when the table names it and another entry's name differs from that name in case alone.
 * RenameTags works over a copy with comments blanked out and repeats ScanTag until it returns
 * false.
 */
#include "elements/markup.h"
#include "platform/findtext.h"

#include <QLatin1String>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <vector>

namespace pl {

namespace {

// One named character: an ASCII name, matched with exact case, and the code point it stands for.
struct TEntity {
    const char* name;
    char32_t code;
};

// The names a label's text may use for characters: the Latin-1 letters and
// signs, the Greek letters and symbols, typographic marks, and "apos".
constexpr TEntity kEntities[] = {
    {"quot", 34},      {"amp", 38},      {"lt", 60},       {"gt", 62},

    {"nbsp", 160},     {"iexcl", 161},   {"cent", 162},    {"pound", 163},   {"curren", 164},
    {"yen", 165},      {"brvbar", 166},  {"sect", 167},    {"uml", 168},     {"copy", 169},
    {"ordf", 170},     {"laquo", 171},   {"not", 172},     {"shy", 173},     {"reg", 174},
    {"macr", 175},     {"deg", 176},     {"plusmn", 177},  {"sup2", 178},    {"sup3", 179},
    {"acute", 180},    {"micro", 181},   {"para", 182},    {"middot", 183},  {"cedil", 184},
    {"sup1", 185},     {"ordm", 186},    {"raquo", 187},   {"frac14", 188},  {"frac12", 189},
    {"frac34", 190},   {"iquest", 191},  {"Agrave", 192},  {"Aacute", 193},  {"Acirc", 194},
    {"Atilde", 195},   {"Auml", 196},    {"Aring", 197},   {"AElig", 198},   {"Ccedil", 199},
    {"Egrave", 200},   {"Eacute", 201},  {"Ecirc", 202},   {"Euml", 203},    {"Igrave", 204},
    {"Iacute", 205},   {"Icirc", 206},   {"Iuml", 207},    {"ETH", 208},     {"Ntilde", 209},
    {"Ograve", 210},   {"Oacute", 211},  {"Ocirc", 212},   {"Otilde", 213},  {"Ouml", 214},
    {"times", 215},    {"Oslash", 216},  {"Ugrave", 217},  {"Uacute", 218},  {"Ucirc", 219},
    {"Uuml", 220},     {"Yacute", 221},  {"THORN", 222},   {"szlig", 223},   {"agrave", 224},
    {"aacute", 225},   {"acirc", 226},   {"atilde", 227},  {"auml", 228},    {"aring", 229},
    {"aelig", 230},    {"ccedil", 231},  {"egrave", 232},  {"eacute", 233},  {"ecirc", 234},
    {"euml", 235},     {"igrave", 236},  {"iacute", 237},  {"icirc", 238},   {"iuml", 239},
    {"eth", 240},      {"ntilde", 241},  {"ograve", 242},  {"oacute", 243},  {"ocirc", 244},
    {"otilde", 245},   {"ouml", 246},    {"divide", 247},  {"oslash", 248},  {"ugrave", 249},
    {"uacute", 250},   {"ucirc", 251},   {"uuml", 252},    {"yacute", 253},  {"thorn", 254},
    {"yuml", 255},

    {"fnof", 402},

    {"Alpha", 913},    {"Beta", 914},    {"Gamma", 915},   {"Delta", 916},   {"Epsilon", 917},
    {"Zeta", 918},     {"Eta", 919},     {"Theta", 920},   {"Iota", 921},    {"Kappa", 922},
    {"Lambda", 923},   {"Mu", 924},      {"Nu", 925},      {"Xi", 926},      {"Omicron", 927},
    {"Pi", 928},       {"Rho", 929},     {"Sigma", 931},   {"Tau", 932},     {"Upsilon", 933},
    {"Phi", 934},      {"Chi", 935},     {"Psi", 936},     {"Omega", 937},   {"alpha", 945},
    {"beta", 946},     {"gamma", 947},   {"delta", 948},   {"epsilon", 949}, {"zeta", 950},
    {"eta", 951},      {"theta", 952},   {"iota", 953},    {"kappa", 954},   {"lambda", 955},
    {"mu", 956},       {"nu", 957},      {"xi", 958},      {"omicron", 959}, {"pi", 960},
    {"rho", 961},      {"sigmaf", 962},  {"sigma", 963},   {"tau", 964},     {"upsilon", 965},
    {"phi", 966},      {"chi", 967},     {"psi", 968},     {"omega", 969},   {"thetasym", 977},
    {"upsih", 978},    {"piv", 982},

    {"bull", 8226},    {"hellip", 8230}, {"prime", 8242},  {"Prime", 8243},  {"oline", 8254},
    {"frasl", 8260},   {"weierp", 8472}, {"image", 8465},  {"real", 8476},   {"trade", 8482},
    {"alefsym", 8501}, {"larr", 8592},   {"uarr", 8593},   {"rarr", 8594},   {"darr", 8595},
    {"harr", 8596},    {"crarr", 8629},  {"lArr", 8656},   {"uArr", 8657},   {"rArr", 8658},
    {"dArr", 8659},    {"hArr", 8660},   {"forall", 8704}, {"part", 8706},   {"exist", 8707},
    {"empty", 8709},   {"nabla", 8711},  {"isin", 8712},   {"notin", 8713},  {"ni", 8715},
    {"prod", 8719},    {"sum", 8721},    {"minus", 8722},  {"lowast", 8727}, {"radic", 8730},
    {"prop", 8733},    {"infin", 8734},  {"ang", 8736},    {"and", 8743},    {"or", 8744},
    {"cap", 8745},     {"cup", 8746},    {"int", 8747},    {"there4", 8756}, {"sim", 8764},
    {"cong", 8773},    {"asymp", 8776},  {"ne", 8800},     {"equiv", 8801},  {"le", 8804},
    {"ge", 8805},      {"sub", 8834},    {"sup", 8835},    {"nsub", 8836},   {"sube", 8838},
    {"supe", 8839},    {"oplus", 8853},  {"otimes", 8855}, {"perp", 8869},   {"sdot", 8901},
    {"lceil", 8968},   {"rceil", 8969},  {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001},
    {"rang", 9002},    {"loz", 9674},    {"spades", 9824}, {"clubs", 9827},  {"hearts", 9829},
    {"diams", 9830},

    {"OElig", 338},    {"oelig", 339},   {"Scaron", 352},  {"scaron", 353},  {"Yuml", 376},
    {"circ", 710},     {"tilde", 732},   {"ensp", 8194},   {"emsp", 8195},   {"thinsp", 8201},
    {"zwnj", 8204},    {"zwj", 8205},    {"lrm", 8206},    {"rlm", 8207},    {"ndash", 8211},
    {"mdash", 8212},   {"lsquo", 8216},  {"rsquo", 8217},  {"sbquo", 8218},  {"ldquo", 8220},
    {"rdquo", 8221},   {"bdquo", 8222},  {"dagger", 8224}, {"Dagger", 8225}, {"permil", 8240},
    {"lsaquo", 8249},  {"rsaquo", 8250}, {"euro", 8364},

    {"apos", 39},
};

constexpr int kEntityCount = int(std::size(kEntities));

// Lowers only A–Z, so case folding here is ASCII folding, which is enough because every table name
// is ASCII.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Compares like strcmp after lowering A–Z and returns negative, zero or positive, stopping at the
// first difference or at the shared terminator; "Alpha" and "alpha" compare equal, so a sort by
// this order puts case partners next to each other.
int compareFolded(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char x = asciiLower(*a), y = asciiLower(*b);
        if (x != y || x == 0) return int(uchar(x)) - int(uchar(y));
    }
}

// The lookups over the table, built once on first use.
struct TEntityIndex {
    std::vector<int> byName;       // exact case, for decoding
    std::vector<int> byFoldedName; // ignoring case, for finding case partners
    std::vector<int> byCode;       // one record per code, the first in table order
    std::array<int, 256> direct;   // record of a code below 256, or -1

    // Each index holds record positions into kEntities, not copies of the records.
    TEntityIndex() {
        std::vector<int> all(kEntityCount);
        for (int i = 0; i < kEntityCount; ++i)
            all[i] = i;

        // Sorted with strcmp, the same order that EntityCode's lower_bound searches with; changing
        // only one of the two comparisons would break name lookups.
        byName = all;
        std::sort(byName.begin(), byName.end(),
                  [](int a, int b) { return std::strcmp(kEntities[a].name, kEntities[b].name) < 0; });
        byFoldedName = all;
        std::sort(byFoldedName.begin(), byFoldedName.end(),
                  [](int a, int b) { return compareFolded(kEntities[a].name, kEntities[b].name) < 0; });

        // Stable, so that among records of one code the first in the table stays.
        byCode = all;
        std::stable_sort(byCode.begin(), byCode.end(),
                         [](int a, int b) { return kEntities[a].code < kEntities[b].code; });
        // unique keeps the first record of each run of equal codes, so a code with several names
        // answers with the name listed first.
        byCode.erase(std::unique(byCode.begin(), byCode.end(),
                                 [](int a, int b) { return kEntities[a].code == kEntities[b].code; }),
                     byCode.end());

        // Codes below 256 are answered without a search; -1 marks a code with no name, such as
        // every ASCII letter.
        direct.fill(-1);
        for (int i : byCode)
            if (kEntities[i].code < direct.size()) direct[kEntities[i].code] = i;
    }
};

const TEntityIndex& entityIndex() {
    // A function-local static is built on the first call, and the language makes concurrent first
    // calls build it only once.
    static const TEntityIndex index;
    return index;
}

// The record holding the name for `code`, or -1.
int recordOfCode(char32_t code) {
    const TEntityIndex& index = entityIndex();
    // Small codes come from the direct array; larger ones come from a binary search of byCode,
    // which is sorted by code.
    if (code < index.direct.size()) return index.direct[code];
    const auto at = std::lower_bound(index.byCode.begin(), index.byCode.end(), code,
                                     [](int i, char32_t c) { return kEntities[i].code < c; });
    return at != index.byCode.end() && kEntities[*at].code == code ? *at : -1;
}

// The other-case partner's code: the record whose name differs from the
// character's name in letter case alone.
std::optional<char32_t> casePartner(char32_t code) {
    // equal_range with the record itself as the key gives every name equal to it ignoring case;
    // the record itself is skipped by the exact comparison. Code 945 "alpha" gives the range
    // {Alpha, alpha} and so 913; a name with no partner gives a range of one and nullopt.
    const int record = recordOfCode(code);
    if (record < 0) return std::nullopt;
    const char* name = kEntities[record].name;
    const std::vector<int>& folded = entityIndex().byFoldedName;
    const auto range = std::equal_range(folded.begin(), folded.end(), record, [](int a, int b) {
        return compareFolded(kEntities[a].name, kEntities[b].name) < 0;
    });
    for (auto it = range.first; it != range.second; ++it)
        if (std::strcmp(kEntities[*it].name, name) != 0) return kEntities[*it].code;
    return std::nullopt;
}

// Capital is judged from the first letter of the name alone: "AElig" counts as capital and "aelig"
// does not; a code without a name is never capital.
bool nameIsCapital(char32_t code) {
    const int record = recordOfCode(code);
    return record >= 0 && kEntities[record].name[0] >= 'A' && kEntities[record].name[0] <= 'Z';
}

bool isAsciiUpper(QChar c) {
    return c >= u'A' && c <= u'Z';
}

bool isAsciiLower(QChar c) {
    return c >= u'a' && c <= u'z';
}

// Codes above 0xFFFF become a surrogate pair: 0x10000 gives 0xD800 followed by 0xDC00.
void appendCode(QString& out, char32_t code) {
    if (code > 0xFFFF) {
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
    } else {
        out += QChar(char16_t(code));
    }
}

// The code of a numeric reference's body ("#65", "#x41"); nullopt when the
// digits are missing or malformed or the value is past the last code point.
std::optional<char32_t> numericCode(QStringView body) {
    // Drops the "#"; an "x" or "X" after it switches to hex. "#x41" gives 4*16+1 = 65; "#x" alone
    // is empty and gives nullopt; "#12a" gives nullopt because "a" is no decimal digit.
    body = body.mid(1);
    int base = 10;
    if (!body.isEmpty() && (body[0] == u'x' || body[0] == u'X')) {
        base = 16;
        body = body.mid(1);
    }
    if (body.isEmpty()) return std::nullopt;
    char32_t value = 0;
    for (QChar c : body) {
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        if (d < 0) return std::nullopt;
        value = value * base + char32_t(d);
        // Checked at every digit, so the value never overflows.
        if (value > 0x10FFFF) return std::nullopt;
    }
    return value;
}

// The end of the processing instruction starting at `at` (just after "?>"),
// or -1 when none starts there or it is unterminated.
qsizetype instructionEnd(const QString& text, qsizetype at) {
    // The search for "?>" starts after "<?", so the "?" of "<?>" cannot close its own instruction.
    if (at + 1 >= text.size() || text[at] != u'<' || text[at + 1] != u'?') return -1;
    const qsizetype close = text.indexOf(QLatin1String("?>"), at + 2);
    return close < 0 ? -1 : close + 2;
}

} // namespace

// ---------------------------------------------------------------------------
// Tags

bool ScanTag(const QString& text, int& cursor, TTagScan& scan) {
    // Finds the next tag at or after cursor. The text before it goes to scan.before, and cursor
    // moves just past its ">". With no tag, the whole rest becomes before, cursor moves to the end
    // and the result is false.
    scan = TTagScan();
    const qsizetype size = text.size();
    const qsizetype from = std::clamp<qsizetype>(cursor, 0, size);

    qsizetype lt = text.indexOf(u'<', from);
    // Terminated processing instructions are stepped over whole and never taken as tags; an
    // unterminated "<?" stops the loop, leaving lt at its "<".
    for (qsizetype end; lt >= 0 && (end = instructionEnd(text, lt)) >= 0;)
        lt = text.indexOf(u'<', end);
    // A lone "<" near the end, or one no ">" follows, is a plain "less than".
    const qsizetype gt = lt >= 0 && lt + 2 < size ? text.indexOf(u'>', lt + 1) : -1;
    if (gt < 0) {
        scan.before = text.mid(from);
        cursor = int(size);
        return false;
    }

    scan.before = text.mid(from, lt - from);
    qsizetype nameStart = lt + 1;
    qsizetype nameEnd = gt;
    // A "/" right after "<" makes a closing tag. Otherwise a "/" just before ">" makes an empty
    // tag and is left out of the name: "<br/>" gives the name "br".
    if (text[nameStart] == u'/') {
        scan.closing = true;
        ++nameStart;
    } else if (text[gt - 1] == u'/') {
        scan.empty = true;
        --nameEnd;
    }
    // The name is lower-cased and runs up to ">", attributes included; namePos is the 0-based
    // index in text of its first character.
    scan.name = text.mid(nameStart, nameEnd - nameStart).toLower();
    scan.namePos = int(nameStart);
    cursor = int(gt + 1);
    return true;
}

// The result has the same length as text, so positions in one hold for the other; an unterminated
// comment is blanked up to the end.
QString BlankComments(const QString& text, QChar filler) {
    QString result = text;
    for (qsizetype at = FindText(text, QLatin1String("<!--")); at >= 0;) {
        // Searching past the opening keeps "<!-->" from closing itself.
        const qsizetype close = FindText(text, QLatin1String("-->"), at + 4);
        const qsizetype end = close < 0 ? text.size() : close + 3;
        std::fill(result.begin() + at, result.begin() + end, filler);
        // The next search starts after this comment's end, so a "<!--" inside a comment starts no
        // new one.
        at = FindText(text, QLatin1String("<!--"), end);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Character references

QString EscapeMarkup(const QString& text, bool keepApostrophes) {
    // Each character is handled once, so the "&" of an inserted reference is never escaped again;
    // with keepApostrophes, "'" passes through unchanged.
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            result += QLatin1String("&amp;");
            break;
        case u'"':
            result += QLatin1String("&quot;");
            break;
        case u'\'':
            if (keepApostrophes)
                result += c;
            else
                result += QLatin1String("&apos;");
            break;
        case u'<':
            result += QLatin1String("&lt;");
            break;
        case u'>':
            result += QLatin1String("&gt;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

// ASCII bytes pass through unchanged; any other code becomes a hex reference with lower-case
// digits: é (233) gives "&#xe9;".
QByteArray EncodeNonAscii(const QString& text) {
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (code < 128) {
            result += char(code);
            continue;
        }
        // One reference for the whole code point; a lone surrogate gets its own.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        result += "&#x" + QByteArray::number(uint(code), 16) + ';';
    }
    return result;
}

// Each terminated processing instruction becomes a single "?". References with a known name or a
// valid number become their character, and anything else, an unknown name included, is copied one
// character at a time.
QString DecodeEntities(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'<') {
            const qsizetype end = instructionEnd(text, i);
            if (end >= 0) {
                result += u'?';
                i = end;
                continue;
            }
        } else if (c == u'&') {
            // The ";" within 10 characters; another "&" first means this one is literal.
            qsizetype semicolon = -1;
            // k reaches i+11 at most, so a body may be up to 10 characters long: "&thetasym;" has
            // a body of 8 and is decoded.
            for (qsizetype k = i + 1; k < text.size() && k <= i + 11 && text[k] != u'&'; ++k)
                if (text[k] == u';') {
                    semicolon = k;
                    break;
                }
            if (semicolon >= 0) {
                const QString body = text.mid(i + 1, semicolon - i - 1);
                const std::optional<char32_t> code =
                    body.startsWith(u'#') ? numericCode(body) : EntityCode(body);
                if (code) {
                    appendCode(result, *code);
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        result += c;
        ++i;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Entity table

int EntityCount() {
    return kEntityCount;
}

std::optional<QString> EntityNameOf(char32_t code) {
    const int record = recordOfCode(code);
    if (record < 0) return std::nullopt;
    return QString::fromLatin1(kEntities[record].name);
}

std::optional<char32_t> EntityCode(const QString& name) {
    // Empty, non-ASCII and NUL-holding names are refused, so the Latin-1 key passed to strcmp
    // holds the whole name and nothing else.
    if (name.isEmpty()) return std::nullopt;
    for (QChar c : name)
        if (c.unicode() >= 128 || c.unicode() == 0) return std::nullopt;
    const QByteArray key = name.toLatin1();
    const std::vector<int>& byName = entityIndex().byName;
    // Searches byName in the same strcmp order it was sorted with, so "Alpha" and "alpha" are two
    // distinct keys.
    const auto at = std::lower_bound(byName.begin(), byName.end(), key, [](int i, const QByteArray& k) {
        return std::strcmp(kEntities[i].name, k.constData()) < 0;
    });
    if (at == byName.end() || std::strcmp(kEntities[*at].name, key.constData()) != 0) return std::nullopt;
    return kEntities[*at].code;
}

// ---------------------------------------------------------------------------
// Letter case

bool IsCaseLetter(QChar c) {
    // Beyond ASCII, only a character whose table name has a partner differing in case alone counts
    // as a letter; a named sign such as "copy" does not, nor does any unnamed character.
    return isAsciiUpper(c) || isAsciiLower(c) || casePartner(c.unicode()).has_value();
}

bool IsUpperLetter(QChar c) {
    // Beyond ASCII, a character is upper case when its table name starts with a capital; unnamed
    // characters never are.
    if (c.unicode() < 128) return isAsciiUpper(c);
    return nameIsCapital(c.unicode());
}

// "alpha" (945) has the capital partner "Alpha", so 913 is returned; a character that is already
// capital, or is unnamed, comes back as it is.
QChar ToUpperLetter(QChar c) {
    if (isAsciiLower(c)) return QChar(char16_t(c.unicode() - u'a' + u'A'));
    if (c.unicode() < 128 || nameIsCapital(c.unicode())) return c;
    // Pairs such as larr/lArr have no capital name on either side and stay.
    const std::optional<char32_t> partner = casePartner(c.unicode());
    return partner && nameIsCapital(*partner) ? QChar(char16_t(*partner)) : c;
}

// The mirror of ToUpperLetter: "Agrave" (192) gives its partner "agrave" (224).
QChar ToLowerLetter(QChar c) {
    if (isAsciiUpper(c)) return QChar(char16_t(c.unicode() - u'A' + u'a'));
    if (c.unicode() < 128 || !nameIsCapital(c.unicode())) return c;
    const std::optional<char32_t> partner = casePartner(c.unicode());
    return partner && !nameIsCapital(*partner) ? QChar(char16_t(*partner)) : c;
}

QString TransformText(const QString& piece, TextTransform t, QChar previousChar) {
    QString result = piece;
    switch (t) {
    case TextTransform::None:
        break;
    case TextTransform::Uppercase:
        for (QChar& c : result)
            c = ToUpperLetter(c);
        break;
    case TextTransform::Lowercase:
        for (QChar& c : result)
            c = ToLowerLetter(c);
        break;
    // A word starts after a character that is neither a case letter nor a digit; previousChar lets
    // a piece continue a word from the piece before it. With a space before, "o'neil" gives
    // "O'Neil", while "3rd" stays unchanged.
    case TextTransform::Capitalize: {
        QChar previous = previousChar;
        for (QChar& c : result) {
            const QChar original = c;
            const bool wordStart = !IsCaseLetter(previous) && !previous.isDigit();
            if (wordStart && IsCaseLetter(c) && !IsUpperLetter(c)) c = ToUpperLetter(c);
            previous = original;
        }
        break;
    }
    }
    return result;
}

QString RenameTags(const QString& text, const QString& oldName, const QString& newName) {
    // Returns quickly when the old name appears nowhere; the key is lower-cased because the lookup
    // uses lower-cased names.
    if (oldName.isEmpty() || !text.contains(oldName, Qt::CaseInsensitive)) return text;
    return RenameTags(text, QHash<QString, QString>{{oldName.toLower(), newName}});
}

// The keys of renames must be lower case, since each tag's name is lower-cased before the lookup.
QString RenameTags(const QString& text, const QHash<QString, QString>& renames) {
    if (renames.isEmpty() || !text.contains(QLatin1Char('<'))) return text;
    const QString blanked = BlankComments(text, QChar(2)); // same length: positions carry over
    struct At {
        int pos, length;
        QString name;
    };
    std::vector<At> at;
    int cursor = 0;
    TTagScan tag;
    while (ScanTag(blanked, cursor, tag)) {
        if (tag.namePos < 0) continue;
        // ScanTag's name carries any attributes and a trailing "/": "<b class=x>" and "<b/>" both
        // come down to "b", while a closing tag's name already starts after its "/".
        QString name = tag.name.trimmed();
        const qsizetype blank = name.indexOf(QLatin1Char(' '));
        if (blank > 0) name = name.left(blank);
        if (name.endsWith(QLatin1Char('/'))) name.chop(1);
        const auto it = renames.constFind(name.toLower());
        // The name must stand at the start of the tag as written.
        if (it != renames.constEnd() && blanked.mid(tag.namePos, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            at.push_back({tag.namePos, int(name.size()), *it});
    }
    QString out = text;
    // Replacing from the last match back to the first keeps the positions of the matches not yet
    // replaced valid, even when the new name has a different length.
    for (auto it = at.rbegin(); it != at.rend(); ++it) out.replace(it->pos, it->length, it->name);
    return out;
}

} // namespace pl
