#include "elements/labeltext.h"
#include "platform/findtext.h"


#include <algorithm>
#include <functional>
#include <numeric>

#include "elements/inlinestyle.h"
#include "elements/labelmemo.h"
#include "elements/markup.h"
#include "elements/pllink.h"
#include "elements/templates.h"
#include "model/resolve.h"

namespace pl {

namespace {

// Bidirectional classes of characters, as far as text without explicit
// embeddings needs them.
enum BidiClass : std::uint8_t { bdL, bdR, bdAL, bdEN, bdES, bdET, bdAN, bdCS, bdNSM, bdBN, bdB, bdS, bdWS, bdON };

BidiClass bidiClassOf(char32_t c) {
    // An element's place shows as an object in the page: a neutral.
    if (c == EmptyElementChar) return bdON;
    switch (QChar::direction(c)) {
    case QChar::DirL: return bdL;
    case QChar::DirR: return bdR;
    case QChar::DirAL: return bdAL;
    case QChar::DirEN: return bdEN;
    case QChar::DirES: return bdES;
    case QChar::DirET: return bdET;
    case QChar::DirAN: return bdAN;
    case QChar::DirCS: return bdCS;
    case QChar::DirNSM: return bdNSM;
    case QChar::DirB: return bdB;
    case QChar::DirS: return bdS;
    case QChar::DirWS: return bdWS;
    // Embedding and override codes are passed over like other format characters.
    case QChar::DirBN:
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF: return bdBN;
    default: return bdON; // other neutrals, isolates among them
    }
}

bool isNeutral(BidiClass c) { return c == bdB || c == bdS || c == bdWS || c == bdON; }

// The strong direction a class gives the neutrals beside it: numbers count as right to left.
BidiClass strongOf(BidiClass c) {
    if (c == bdL) return bdL;
    return (c == bdR || c == bdAL || c == bdEN || c == bdAN) ? bdR : bdON;
}

// Two spellings of the angle brackets pair with each other.
char32_t canonicalBracket(char32_t c) {
    if (c == 0x2329) return 0x3008;
    if (c == 0x232A) return 0x3009;
    return c;
}

// Paired brackets take the direction of what they enclose, or of the text
// before them when they enclose only the other direction.
void resolveBrackets(QStringView text, const std::vector<int>& at, std::vector<BidiClass>& t,
                     const std::vector<BidiClass>& original, BidiClass e) {
    struct Pair {
        int open, close;
    };
    std::vector<Pair> pairs;
    std::vector<std::pair<char32_t, int>> open; // the closing bracket awaited, where its opener is
    for (int k = 0; k < int(at.size()); ++k) {
        const QChar c = text[at[k]];
        if (t[k] != bdON || !c.hasMirrored()) continue;
        if (c.category() == QChar::Punctuation_Open) {
            if (open.size() == 63) break; // nesting deeper than this pairs nothing further
            open.emplace_back(canonicalBracket(c.mirroredChar().unicode()), k);
        } else if (c.category() == QChar::Punctuation_Close) {
            const char32_t close = canonicalBracket(c.unicode());
            for (int s = int(open.size()) - 1; s >= 0; --s)
                if (open[std::size_t(s)].first == close) {
                    pairs.push_back({open[std::size_t(s)].second, k});
                    open.resize(std::size_t(s));
                    break;
                }
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.open < b.open; });
    for (const Pair& pair : pairs) {
        bool embedding = false, opposite = false;
        for (int k = pair.open + 1; k < pair.close; ++k) {
            const BidiClass strong = strongOf(t[std::size_t(k)]);
            if (strong == e) embedding = true;
            else if (strong != bdON) opposite = true;
        }
        if (!embedding && !opposite) continue;
        BidiClass dir = e;
        if (!embedding) {
            BidiClass before = e;
            for (int k = pair.open - 1; k >= 0; --k)
                if (strongOf(t[std::size_t(k)]) != bdON) {
                    before = strongOf(t[std::size_t(k)]);
                    break;
                }
            dir = before;
        }
        for (const int k : {pair.open, pair.close}) {
            t[std::size_t(k)] = dir;
            for (std::size_t m = std::size_t(k) + 1; m < at.size() && original[m] == bdNSM; ++m) t[m] = dir;
        }
    }
}

// The state a span's source shows: a state-dependent label passes its own;
// elsewhere the source computes it (a link that is down stays down).
TState sourceState(const TplCustomLabel& label, const TplCustomPanel* source) {
    if (!source || source->isTemplate()) return hsNormal;
    LabelAsked::notShareable(label);
    if (label.HasMouseStates()) return label.state();
    return source->StateFromMouse(false, false);
}

// One character with the source range it came from.
struct Tracked {
    QChar c;
    int from, to;
};

class Parser {
public:
    Parser(TplCustomLabel& label, TLabelText& out, bool track) : m_label(label), m_out(out), m_track(track) {}

    void run() {
        QString prefix, text = m_label.text(), suffix;
        TCascaded c;
        if (LabelAsked::resolve(m_label, pcContentBefore, 0, false, c)) prefix = c.contentBefore;
        c = TCascaded();
        if (LabelAsked::resolve(m_label, pcContentAfter, 0, false, c)) suffix = c.contentAfter;
        QString before, after;
        LabelAsked::adornText(m_label, before, text, after);
        prefix += before;
        suffix = after + suffix;
        m_textStart = int(prefix.size());
        m_textLength = int(m_label.text().size());
        const QString all = BlankComments(prefix + text + suffix, QChar(EmptyElementChar));
        m_all = &all;

        // At most a character per character of the source, and a few for the label's own tags.
        const qsizetype most = all.size() + 8;
        m_out.plain.reserve(most);
        m_out.charSpans.reserve(std::size_t(most));
        if (m_track) m_out.charTrack.reserve(std::size_t(most));
        m_out.root = std::make_unique<TStyleTree>();
        TStyleTree* root = m_out.root.get();
        root->tagName = QStringLiteral("#notag");
        root->isBlock = true;
        root->fontSizePx = LabelAsked::fontSizePx(m_label);
        root->whiteSpace = whiteSpaceOf(*root);
        m_current = root;

        int cursor = 0;
        TTagScan tag;
        while (true) {
            const int pieceStart = cursor;
            const bool found = ScanTag(all, cursor, tag);
            piece(tag.before, pieceStart);
            if (!found) break;
            this->tag(tag);
        }
        while (m_current) close(m_current, 0);
        m_all = nullptr;
        // An empty label outside the top alignment still shows one line.
        if (m_out.plain.isEmpty() && m_label.text().isEmpty() && text == QLatin1String(" ")) {
            append(QLatin1Char(' '), root, 0, 0);
            root->endChar = 1;
        }
    }

private:
    int textPos(int index) const {
        const int p = index - m_textStart;
        return (p >= 0 && p < m_textLength) ? p + 1 : 0;
    }

    // The source range of a tag's name starting at text position `pos` (0: outside the text).
    std::pair<int, int> nameRange(int pos, int length) const {
        if (!pos) return {0, 0};
        return {pos, std::min(pos + length, m_textLength + 1)};
    }

    TCSSWhiteSpace whiteSpaceOf(const TStyleTree& span) const {
        TCascaded c;
        if (ResolveSpanCSS(m_label, span, pcWhiteSpace, 0, c) && c.whiteSpace != cwsInherit) return c.whiteSpace;
        return cwsNormal;
    }

    bool hidden() const {
        for (const TStyleTree* s = m_current; s; s = s->parent)
            if (s->parent) {
                TCascaded c;
                if (ResolveSpanCSS(m_label, *s, pcDisplay, 0, c) && c.display == cdsNone) return true;
            }
        return false;
    }

    void append(QChar ch, TStyleTree* span, int from, int to) {
        m_out.plain += ch;
        m_out.charSpans.push_back(span);
        if (m_track) m_out.charTrack.emplace_back(from, to);
    }

    bool atBlockStart() const {
        const int at = int(m_out.plain.size());
        for (const TStyleTree* s = m_current; s && s->firstChar == at; s = s->parent)
            if (s->isBlock) return true;
        return false;
    }

  public:
    // HTML's inline tags without a look of their own: the browser shows
    // their text as the text around it.
    static bool neutralTag(const QString& name) {
        static const QStringList names = {QStringLiteral("span"),  QStringLiteral("font"), QStringLiteral("abbr"),
                                          QStringLiteral("acronym"), QStringLiteral("var"), QStringLiteral("q"),
                                          QStringLiteral("bdo"),   QStringLiteral("mark"), QStringLiteral("time"),
                                          QStringLiteral("data"),  QStringLiteral("label")};
        return names.contains(name);
    }

  private:
    void tag(const TTagScan& scanned) {
        // A tag with attributes ("p style=...") is the tag its first word
        // names, as the browser reads it in the page; the attributes are the
        // page's business.
        TTagScan t = scanned;
        const QString trimmed = t.name.trimmed();
        const qsizetype blank = FirstBlank(trimmed);
        // The tag as written (names are lower-cased, attribute values are not).
        const QString written = t.namePos >= 0 && m_all ? m_all->mid(t.namePos, t.name.size()) : t.name;
        bool neutralLink = false;
        if (blank > 0 && (FindTemplate(trimmed.left(blank)) || neutralTag(trimmed.left(blank)))) t.name = trimmed.left(blank);
        // An "a" without an address is no link: the browser shows its text
        // as the text around it.
        if (!t.closing && t.name == QLatin1String("a") && !TagAttribute(written, QStringLiteral("href"))) neutralLink = true;
        const int nameAt = t.namePos;
        // "br" in any of its forms, also written "<br />".
        if (t.name.trimmed() == QLatin1String("br") || t.name.trimmed() == QLatin1String("/br")) {
            // A break is no text piece: a blank before it still drops a leading one after it.
            if (!hidden()) {
                const auto [from, to] = nameRange(textPos(nameAt), 2);
                append(QChar(LineBreakChar), m_current, from, to);
            }
            return;
        }
        if (t.closing) {
            if (m_current->parent && m_current->tagName == t.name) close(m_current, textPos(nameAt));
            return;
        }
        // Nesting deeper than any page needs is left out: the span tree and
        // everything that walks it stay within bounds on hostile text.
        int depth = 0;
        for (const TStyleTree* a = m_current; a; a = a->parent) ++depth;
        if (depth >= MaxSpanDepth) return;
        auto span = std::make_unique<TStyleTree>();
        TStyleTree* s = span.get();
        s->tagName = t.name;
        s->openPos = textPos(nameAt);
        s->parent = m_current;
        s->firstChar = int(m_out.plain.size());
        TplCustomPanel* element = nullptr;
        if (TComponentOwner* owner = m_label.owner())
            element = dynamic_cast<TplCustomPanel*>(owner->findComponent(t.name));
        if (blank > 0)
            if (const auto declarations = TagAttribute(written, QStringLiteral("style")))
                s->inlineStyle = ParseInlineStyle(*declarations);
        if (element && !element->isDestroying()) {
            s->isElementRef = true;
            s->styleSource = element;
            LabelAsked::notShareable(m_label);
            m_label.NoteReference(element);
        } else if (neutralLink) {
            s->styleSource = nullptr;
        } else if (TplCustomPanel* tmpl = FindTemplate(t.name)) {
            s->styleSource = tmpl;
        } else if (neutralTag(t.name)) {
            s->styleSource = nullptr; // takes everything from around it
        } else {
            s->styleSource = FindTemplate(QStringLiteral("unknown_element"));
        }
        m_current->children.push_back(std::move(span));
        // Font sizes are relative to the enclosing span's, never inherited by resolution.
        TCascaded c;
        QString size;
        if (s->inlineStyle && !s->inlineStyle->fontSize().isEmpty()) {
            size = s->inlineStyle->fontSize();
        } else if (s->styleSource) {
            EvaluationStyleScopeIfFree scope(s->styleSource, sourceState(m_label, s->styleSource));
            if (ResolveCSS(s->styleSource, pcFontSize, 0, false, c)) size = c.fontSize;
        }
        s->fontSizePx = FontSizeToPixels(size, s->parent->fontSizePx);
        s->isReplaced = s->styleSource && EffectiveImageType(s->styleSource) == bitImage;
        c = TCascaded();
        s->isBlock = ResolveSpanCSS(m_label, *s, pcDisplay, 0, c) && (c.display == cdsBlock || c.display == cdsListItem);
        s->whiteSpace = whiteSpaceOf(*s);
        m_current = s;
        if (t.empty || s->isReplaced) {
            if (!hidden()) {
                const auto [from, to] = nameRange(s->openPos, int(s->tagName.size()));
                append(QChar(EmptyElementChar), s, from, to);
            }
            close(s, 0);
        }
    }

    void close(TStyleTree* span, int closePos) {
        // An element with nothing inside still gets a place, so its box is laid out.
        if (span->parent && span->firstChar == int(m_out.plain.size()) && !hidden()) {
            const auto [from, to] = nameRange(span->openPos, int(span->tagName.size()));
            append(QChar(EmptyElementChar), span, from, to);
        }
        span->endChar = int(m_out.plain.size());
        span->closePos = closePos;
        m_current = span->parent;
        if (!m_current) span->endChar = int(m_out.plain.size());
    }

    // A run of text between tags, from position `start` of the whole text.
    void piece(const QString& raw, int start) {
        if (raw.isEmpty() || hidden()) return;
        std::vector<Tracked> chars;
        chars.reserve(std::size_t(raw.size()));
        const bool pre = m_current->whiteSpace == cwsPre;
        for (int i = 0; i < raw.size(); ++i) {
            QChar ch = raw[i];
            const int from = textPos(start + i), to = from ? from + 1 : 0;
            if (ch == QChar(EmptyElementChar)) { // a comment: gone, but still counted
                extendLast(chars, to);
                continue;
            }
            if (!pre) {
                if (ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) ch = QLatin1Char(' ');
                const bool lastBlank = chars.empty() ? (m_lastBlank || atBlockStart() || m_out.plain.isEmpty())
                                                     : chars.back().c == QLatin1Char(' ');
                if (ch == QLatin1Char(' ') && lastBlank) {
                    extendLast(chars, to);
                    continue;
                }
            }
            chars.push_back({ch, from, to});
        }
        decode(chars);
        if (chars.empty()) return;
        transform(chars);
        TCascaded c;
        const bool smallCaps = ResolveSpanCSS(m_label, *m_current, pcFontVariant, 0, c) && c.fontVariant == cfvSmallCaps;
        if (!smallCaps) {
            // The piece goes in whole, all in the current span.
            const qsizetype at = m_out.plain.size();
            m_out.plain.resize(at + qsizetype(chars.size()));
            QChar* to = m_out.plain.data() + at;
            for (const Tracked& t : chars) *to++ = t.c;
            m_out.charSpans.insert(m_out.charSpans.end(), chars.size(), m_current);
            if (m_track)
                for (const Tracked& t : chars) m_out.charTrack.emplace_back(t.from, t.to);
        } else {
            TStyleTree* caps = nullptr;
            for (const Tracked& t : chars) {
                QChar ch = t.c;
                TStyleTree* span = m_current;
                if (IsCaseLetter(ch) && !IsUpperLetter(ch)) {
                    // Lower-case letters show as smaller capitals.
                    if (!caps || caps->endChar != int(m_out.plain.size())) caps = smallCapsSpan();
                    span = caps;
                    ch = ToUpperLetter(ch);
                    caps->endChar = int(m_out.plain.size()) + 1;
                }
                append(ch, span, t.from, t.to);
            }
        }
        m_lastBlank = !pre && chars.back().c == QLatin1Char(' ');
    }

    TStyleTree* smallCapsSpan() {
        auto span = std::make_unique<TStyleTree>();
        TStyleTree* s = span.get();
        s->tagName = QStringLiteral("for_small_caps");
        s->parent = m_current;
        s->styleSource = FindTemplate(QStringLiteral("for_small_caps"));
        s->firstChar = int(m_out.plain.size());
        s->endChar = s->firstChar;
        TCascaded c;
        QString size;
        if (s->styleSource && ResolveCSS(s->styleSource, pcFontSize, 0, false, c)) size = c.fontSize;
        s->fontSizePx = FontSizeToPixels(size, m_current->fontSizePx);
        s->whiteSpace = m_current->whiteSpace;
        m_current->children.push_back(std::move(span));
        return s;
    }

    void extendLast(std::vector<Tracked>& chars, int to) {
        if (!to) return;
        if (!chars.empty()) {
            chars.back().to = std::max(chars.back().to, to);
        } else if (!m_out.charTrack.empty() && m_out.charTrack.back().first) {
            m_out.charTrack.back().second = std::max(m_out.charTrack.back().second, to);
        }
    }

    // Character references and processing instructions, keeping source ranges.
    static void decode(std::vector<Tracked>& chars) {
        // Most pieces hold neither: nothing to decode, nothing to copy.
        if (std::none_of(chars.cbegin(), chars.cend(),
                         [](const Tracked& t) { return t.c == QLatin1Char('<') || t.c == QLatin1Char('&'); }))
            return;
        std::vector<Tracked> out;
        out.reserve(chars.size());
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const QChar ch = chars[i].c;
            if (ch == QLatin1Char('<') && i + 1 < chars.size() && chars[i + 1].c == QLatin1Char('?')) {
                for (std::size_t j = i + 2; j + 1 < chars.size(); ++j)
                    if (chars[j].c == QLatin1Char('?') && chars[j + 1].c == QLatin1Char('>')) {
                        out.push_back({QLatin1Char('?'), chars[i].from, chars[j + 1].to});
                        i = j + 1;
                        goto next;
                    }
            }
            if (ch == QLatin1Char('&')) {
                for (std::size_t j = i + 1; j < chars.size() && j <= i + 11; ++j) {
                    if (chars[j].c == QLatin1Char('&')) break;
                    if (chars[j].c != QLatin1Char(';')) continue;
                    QString ref;
                    for (std::size_t k = i; k <= j; ++k) ref += chars[k].c;
                    const QString decoded = DecodeEntities(ref);
                    if (decoded != ref) {
                        for (int k = 0; k < decoded.size(); ++k)
                            out.push_back({decoded[k], chars[i].from, k + 1 == decoded.size() ? chars[j].to : 0});
                        i = j;
                        goto next;
                    }
                    break;
                }
            }
            out.push_back(chars[i]);
        next:;
        }
        chars = std::move(out);
    }

    void transform(std::vector<Tracked>& chars) {
        TCascaded c;
        TextTransform t = TextTransform::None;
        if (ResolveSpanCSS(m_label, *m_current, pcTextTransform, 0, c)) {
            if (c.textTransform == cttUppercase) t = TextTransform::Uppercase;
            if (c.textTransform == cttLowercase) t = TextTransform::Lowercase;
            if (c.textTransform == cttCapitalize) t = TextTransform::Capitalize;
        }
        if (t == TextTransform::None) return;
        QString s;
        for (const Tracked& ch : chars) s += ch.c;
        const QChar previous = m_out.plain.isEmpty() ? QChar() : m_out.plain.back();
        s = TransformText(s, t, previous);
        for (std::size_t i = 0; i < chars.size() && int(i) < s.size(); ++i) chars[i].c = s[qsizetype(i)];
    }

    // Resolution in the state a source shows, unless it is already being
    // evaluated in one (a label naming itself).
    struct EvaluationStyleScopeIfFree {
        EvaluationStyleScopeIfFree(const TplCustomPanel* e, TState s) {
            auto* element = const_cast<TplCustomPanel*>(e);
            TStyle* style = element->GetStyle(int(s));
            if (s != hsNormal && style && !element->evaluationStyle()) {
                m_element = element;
                SetEvaluationStyle(element, style, true);
            }
        }
        ~EvaluationStyleScopeIfFree() {
            if (m_element) SetEvaluationStyle(m_element, nullptr, true);
        }
        TplCustomPanel* m_element = nullptr;
    };
    friend bool pl::ResolveSpanCSS(const TplCustomLabel&, const TStyleTree&, TPropChoose, int, TCascaded&, const TStyleTree**);

    TplCustomLabel& m_label;
    TLabelText& m_out;
    const bool m_track;
    TStyleTree* m_current = nullptr;
    const QString* m_all = nullptr; // the whole text while it is parsed
    int m_textStart = 0, m_textLength = 0;
    bool m_lastBlank = false;
};

} // namespace

bool IsKnownTextTag(const QString& name) {
    return name == QLatin1String("br") || FindTemplate(name) || Parser::neutralTag(name);
}

void ResolveBidiLevels(QStringView text, std::uint8_t baseLevel, std::uint8_t* levels) {
    const int n = int(text.size());
    // The characters taking part (format characters and second halves of pairs do not) and their classes.
    std::vector<int> at;
    std::vector<BidiClass> t;
    at.reserve(std::size_t(n));
    t.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) continue;
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        const BidiClass b = bidiClassOf(c);
        if (b == bdBN) continue;
        at.push_back(i);
        t.push_back(b);
    }
    const std::size_t m = at.size();
    const BidiClass e = (baseLevel & 1) ? bdR : bdL; // the embedding direction, also before and after the text
    const std::vector<BidiClass> original = t;
    // Marks take the class of what they mark.
    for (std::size_t k = 0; k < m; ++k)
        if (t[k] == bdNSM) t[k] = k ? t[k - 1] : e;
    // European digits after Arabic letters are Arabic numbers; Arabic letters are right to left.
    BidiClass strong = e;
    for (std::size_t k = 0; k < m; ++k) {
        if (t[k] == bdL || t[k] == bdR || t[k] == bdAL) strong = t[k];
        else if (t[k] == bdEN && strong == bdAL) t[k] = bdAN;
    }
    for (BidiClass& c : t)
        if (c == bdAL) c = bdR;
    // One separator between numbers of one kind joins them.
    for (std::size_t k = 1; k + 1 < m; ++k) {
        if (t[k] == bdES && t[k - 1] == bdEN && t[k + 1] == bdEN) t[k] = bdEN;
        else if (t[k] == bdCS && (t[k - 1] == bdEN || t[k - 1] == bdAN) && t[k + 1] == t[k - 1]) t[k] = t[k - 1];
    }
    // Terminators next to European numbers belong to them.
    for (std::size_t k = 0; k < m;) {
        if (t[k] != bdET) {
            ++k;
            continue;
        }
        std::size_t j = k;
        while (j < m && t[j] == bdET) ++j;
        if ((k > 0 && t[k - 1] == bdEN) || (j < m && t[j] == bdEN)) std::fill(t.begin() + long(k), t.begin() + long(j), bdEN);
        k = j;
    }
    for (BidiClass& c : t)
        if (c == bdES || c == bdET || c == bdCS) c = bdON;
    // European numbers in left-to-right text are left to right.
    strong = e;
    for (std::size_t k = 0; k < m; ++k) {
        if (t[k] == bdL || t[k] == bdR) strong = t[k];
        else if (t[k] == bdEN && strong == bdL) t[k] = bdL;
    }
    resolveBrackets(text, at, t, original, e);
    // Neutrals between text of one direction take it; others the embedding direction.
    for (std::size_t k = 0; k < m;) {
        if (!isNeutral(t[k])) {
            ++k;
            continue;
        }
        std::size_t j = k;
        while (j < m && isNeutral(t[j])) ++j;
        const BidiClass before = k ? strongOf(t[k - 1]) : e, after = j < m ? strongOf(t[j]) : e;
        std::fill(t.begin() + long(k), t.begin() + long(j), before == after ? before : e);
        k = j;
    }
    std::size_t next = 0;
    std::uint8_t previous = baseLevel;
    for (int i = 0; i < n; ++i) {
        if (next < m && at[next] == i) {
            const BidiClass c = t[next++];
            std::uint8_t level = baseLevel;
            if (!(baseLevel & 1)) level += c == bdR ? 1 : (c == bdAN || c == bdEN) ? 2 : 0;
            else if (c == bdL || c == bdEN || c == bdAN) level += 1;
            previous = level;
        }
        levels[i] = previous; // what takes no part goes with the character before it
    }
    // Tabs, paragraph ends and the blanks before them, and blanks ending the
    // paragraph, are at the paragraph's level.
    bool trailing = true;
    for (int i = n - 1; i >= 0; --i) {
        const BidiClass c = bidiClassOf(text[i].unicode());
        if (c == bdS || c == bdB) {
            trailing = true;
            levels[i] = baseLevel;
        } else if (trailing && (c == bdWS || c == bdBN)) {
            levels[i] = baseLevel;
        } else {
            trailing = false;
        }
    }
}

std::vector<int> VisualOrder(const std::vector<std::uint8_t>& levels) {
    const int n = int(levels.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    int highest = 0, lowestOdd = 256;
    for (const std::uint8_t l : levels) {
        highest = std::max(highest, int(l));
        if (l & 1) lowestOdd = std::min(lowestOdd, int(l));
    }
    for (int level = highest; level >= lowestOdd; --level)
        for (int k = 0; k < n;) {
            if (levels[std::size_t(order[std::size_t(k)])] < level) {
                ++k;
                continue;
            }
            int j = k;
            while (j < n && levels[std::size_t(order[std::size_t(j)])] >= level) ++j;
            std::reverse(order.begin() + k, order.begin() + j);
            k = j;
        }
    return order;
}

namespace {
// Embedding levels, paragraph by paragraph (a block or a forced break ends
// one), each from its block's direction; none when all reads left to right.
void resolveLevels(const TplCustomLabel& label, TLabelText& out) {
    const int n = int(out.plain.size());
    const QChar* plain = out.plain.constData();
    bool rightToLeft = false;
    for (int i = 0; i < n && !rightToLeft; ++i) {
        char32_t c = plain[i].unicode();
        if (c < 0x0590) continue; // no right-to-left script below Hebrew
        if (plain[i].isHighSurrogate() && i + 1 < n && plain[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(plain[i], plain[i + 1]);
        const QChar::Direction d = QChar::direction(c);
        rightToLeft = d == QChar::DirR || d == QChar::DirAL;
    }
    std::vector<char> cut(std::size_t(n) + 1, 0);
    std::function<void(const TStyleTree&)> mark = [&](const TStyleTree& s) {
        if (s.parent && s.isBlock) {
            cut[std::size_t(std::clamp(s.firstChar, 0, n))] = true;
            cut[std::size_t(std::clamp(s.endChar, 0, n))] = true;
        }
        for (const auto& c : s.children) mark(*c);
    };
    mark(*out.root);
    for (int i = 0; i < n; ++i)
        if (plain[i] == QChar(LineBreakChar)) cut[std::size_t(i) + 1] = true;
    std::vector<std::pair<int, std::uint8_t>> paragraphs; // start and base level
    for (int i = 0; i < n; ++i) {
        if (i && !cut[std::size_t(i)]) continue;
        const TStyleTree* block = out.charSpans[std::size_t(i)];
        while (block->parent && !block->isBlock) block = block->parent;
        TCascaded c;
        const bool rtl = ResolveSpanCSS(label, *block, pcDirection, 0, c) && c.direction == cdiRtl;
        rightToLeft = rightToLeft || rtl;
        paragraphs.emplace_back(i, std::uint8_t(rtl ? 1 : 0));
    }
    if (!rightToLeft) return;
    out.levels.assign(std::size_t(n), 0);
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const int from = paragraphs[p].first, to = p + 1 < paragraphs.size() ? paragraphs[p + 1].first : n;
        ResolveBidiLevels(QStringView(out.plain).mid(from, to - from), paragraphs[p].second, out.levels.data() + from);
    }
    out.paragraphs = std::move(paragraphs);
}
} // namespace

std::uint8_t ParagraphLevel(const TLabelText& text, int index) {
    const auto after = std::upper_bound(text.paragraphs.cbegin(), text.paragraphs.cend(), index,
                                        [](int i, const std::pair<int, std::uint8_t>& p) { return i < p.first; });
    return after == text.paragraphs.cbegin() ? 0 : std::prev(after)->second;
}

TLabelText ParseLabelText(TplCustomLabel& label, bool trackChars) {
    label.ForgetReferences(); // the text names what it names now
    TLabelText out;
    Parser(label, out, trackChars).run();
    resolveLevels(label, out);
    return out;
}

namespace {
thread_local LabelAnswersScope* g_answers = nullptr;
} // namespace

LabelAnswersScope::LabelAnswersScope(const TplCustomLabel& label) : m_label(label), m_outer(g_answers) {
    m_slots.fill(-1);
    g_answers = this;
}

LabelAnswersScope::~LabelAnswersScope() { g_answers = m_outer; }

bool LabelAnswersScope::resolve(const TplCustomLabel& label, TPropChoose prop, int edge, TCascaded& out) {
    LabelAnswersScope* kept = g_answers;
    // Accumulating properties add to what `out` holds; a label shown in
    // another state answers anew.
    if (!kept || &kept->m_label != &label || prop == pcTextDecoration || prop == pcTransformationsMatrix ||
        label.evaluationStyle() || label.state() != hsNormal || unsigned(prop) >= unsigned(PropChooseCount) || unsigned(edge) > 4)
        return LabelAsked::resolve(label, prop, edge, true, out);
    std::int16_t& slot = kept->m_slots[std::size_t(prop) * 5 + std::size_t(edge)];
    if (slot < 0) {
        Answer a;
        a.found = ResolveCSS(&label, prop, edge, true, a.value);
        if (LabelAsked::watching(label)) LabelAsked::noteResolved(label, prop, edge, TCascaded(), a.found, a.value);
        slot = std::int16_t(kept->m_answers.size());
        kept->m_answers.push_back(std::move(a));
    }
    const Answer& a = kept->m_answers[std::size_t(slot)];
    if (a.found) {
        out = a.value;
    } else {
        // Nothing else of an unanswered resolution is read.
        out.source = a.value.source;
        out.sourceControl = a.value.sourceControl;
    }
    return a.found;
}

bool ResolveSpanCSS(const TplCustomLabel& label, const TStyleTree& span, TPropChoose prop, int edge, TCascaded& out,
                    const TStyleTree** declaredBy) {
    // Among spans white-space inherits too (between elements it does not).
    const bool inherited = propInfo(prop).inherited || prop == pcWhiteSpace;
    TCSSTextDecorations decorations;
    for (const TStyleTree* s = &span; s; s = s->parent) {
        if (declaredBy) *declaredBy = s;
        bool ownDecoration = false;
        if (s->inlineStyle) {
            // The tag's own declarations come before its source's.
            TCascaded c;
            if (prop == pcTextDecoration) {
                const TCSSTextDecorations d = s->inlineStyle->textDecoration();
                decorations = decorations | d.without(ctdNone);
                ownDecoration = !d.isEmpty();
            } else if (s->inlineStyle->GetVal(prop, edge, c)) {
                out = c;
                return true;
            }
        }
        if (!s->parent) {
            const bool found = LabelAnswersScope::resolve(label, prop, edge, out);
            if (prop == pcTextDecoration) {
                // Resolution collects decorations without calling them defined.
                out.textDecoration = out.textDecoration | decorations;
                return found || !out.textDecoration.isEmpty();
            }
            return found;
        }
        if (!s->styleSource) continue;
        TCascaded c;
        bool found;
        {
            Parser::EvaluationStyleScopeIfFree scope(s->styleSource, sourceState(label, s->styleSource));
            found = ResolveCSS(s->styleSource, prop, edge, false, c);
        }
        if (prop == pcTextDecoration) {
            // Decorations of enclosing spans carry on into the text inside.
            if (!ownDecoration) decorations = decorations | c.textDecoration;
            continue;
        }
        if (found) {
            out = c;
            return true;
        }
        if (!inherited) return false;
    }
    return false;
}

} // namespace pl
