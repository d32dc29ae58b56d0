#include "elements/labeltext.h"

#include <QRegularExpression>

#include "elements/inlinestyle.h"
#include "elements/markup.h"
#include "elements/pllink.h"
#include "elements/templates.h"
#include "model/resolve.h"

namespace pl {

namespace {

// The state a span's source shows: a state-dependent label passes its own;
// elsewhere the source computes it (a link that is down stays down).
TState sourceState(const TplCustomLabel& label, const TplCustomPanel* source) {
    if (!source || source->isTemplate()) return hsNormal;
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
    Parser(TplCustomLabel& label, TLabelText& out) : m_label(label), m_out(out) {}

    void run() {
        QString prefix, text = m_label.text(), suffix;
        TCascaded c;
        if (ResolveCSS(&m_label, pcContentBefore, 0, false, c)) prefix = c.contentBefore;
        c = TCascaded();
        if (ResolveCSS(&m_label, pcContentAfter, 0, false, c)) suffix = c.contentAfter;
        QString before, after;
        m_label.AdornText(before, text, after);
        prefix += before;
        suffix = after + suffix;
        m_textStart = int(prefix.size());
        m_textLength = int(m_label.text().size());
        const QString all = BlankComments(prefix + text + suffix, QChar(EmptyElementChar));
        m_all = &all;

        m_out.root = std::make_unique<TStyleTree>();
        TStyleTree* root = m_out.root.get();
        root->tagName = QStringLiteral("#notag");
        root->isBlock = true;
        root->fontSizePx = m_label.FontSizePx();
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
        m_out.charTrack.emplace_back(from, to);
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
        static const QRegularExpression space(QStringLiteral("\\s"));
        const qsizetype blank = trimmed.indexOf(space);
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
        TStyleTree* caps = nullptr;
        for (const Tracked& t : chars) {
            TStyleTree* span = m_current;
            QChar ch = t.c;
            if (smallCaps && IsCaseLetter(ch) && !IsUpperLetter(ch)) {
                // Lower-case letters show as smaller capitals.
                if (!caps || caps->endChar != int(m_out.plain.size())) caps = smallCapsSpan();
                span = caps;
                ch = ToUpperLetter(ch);
                caps->endChar = int(m_out.plain.size()) + 1;
            }
            append(ch, span, t.from, t.to);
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
    TStyleTree* m_current = nullptr;
    const QString* m_all = nullptr; // the whole text while it is parsed
    int m_textStart = 0, m_textLength = 0;
    bool m_lastBlank = false;
};

} // namespace

bool IsKnownTextTag(const QString& name) {
    return name == QLatin1String("br") || FindTemplate(name) || Parser::neutralTag(name);
}

TLabelText ParseLabelText(TplCustomLabel& label) {
    label.ForgetReferences(); // the text names what it names now
    TLabelText out;
    Parser(label, out).run();
    return out;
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
            const bool found = ResolveCSS(&label, prop, edge, true, out);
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
