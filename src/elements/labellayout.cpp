#include "elements/labellayout.h"

#include "elements/labelmemo.h"
#include "elements/pllink.h"
#include "model/cssvalues.h"
#include "model/resolve.h"
#include "model/style.h"
#include "platform/hashbytes.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pl {

namespace {

constexpr int L = 0, T = 1, R = 2, B = 3; // inset indexes
const int edgeOf[4] = {3, 1, 4, 2};       // inset index -> resolution edge

bool isPlaceholder(QChar c) { return c == QChar(EmptyElementChar) || c == QChar(LineBreakChar); }

// The span (or its innermost enclosing span below the block) aligned to the
// line's top or bottom; none when the span sits on the baseline.
const TStyleTree* LineAlignedSpan(const TStyleTree& span) {
    for (const TStyleTree* s = &span; s && s->parent; s = s->isBlock ? nullptr : s->parent)
        if (s->lineAligned) return s;
    return nullptr;
}

bool isInside(const TStyleTree* s, const TStyleTree* ancestor) {
    for (const TStyleTree* a = s; a; a = a->parent)
        if (a == ancestor) return true;
    return false;
}

// Where a span's box starts on a line, against the line's top: spans on the
// baseline at their place, spans aligned to the top or bottom (and what they
// hold) moved against the line box.
int spanTop(const TStyleTree& s, const TLabelLine& line) {
    int top = s.boxTop - line.topOffset;
    if (const TStyleTree* a = LineAlignedSpan(s)) {
        const int aTop = a->lineAligned == 1 ? 0 : line.height - a->boxHeight;
        top += aTop - (a->boxTop - line.topOffset);
    }
    return top;
}

QFont spanFont(const TplCustomLabel& label, const TStyleTree& span) {
    QFont f;
    TCascaded c;
    // The face the browser picks from the list, not fontconfig's guess for its first name.
    f.setFamily(BrowserFontFamily(ResolveSpanCSS(label, span, pcFontFamily, 0, c) ? c.fontFamily : QString()));
    f.setPixelSize(std::max(1, int(std::lround(span.fontSizePx))));
    // Browsers place glyphs at fractional advances; hinted ones drift from them.
    f.setHintingPreference(QFont::PreferNoHinting);
    c = TCascaded();
    if (ResolveSpanCSS(label, span, pcFontWeight, 0, c)) {
        switch (c.fontWeight) {
        case cfwBold:
        case cfwBolder: f.setWeight(QFont::Bold); break;
        case cfwLighter: f.setWeight(QFont::Light); break;
        default:
            if (c.fontWeight >= cfw100) f.setWeight(QFont::Weight(100 * (int(c.fontWeight) - int(cfw100) + 1)));
        }
    }
    c = TCascaded();
    if (ResolveSpanCSS(label, span, pcFontStyle, 0, c)) f.setItalic(c.fontStyle == cfsItalic || c.fontStyle == cfsOblique);
    c = TCascaded();
    if (ResolveSpanCSS(label, span, pcTextDecoration, 0, c)) {
        f.setUnderline(c.textDecoration.contains(ctdUnderline));
        f.setStrikeOut(c.textDecoration.contains(ctdLineThrough));
    }
    return f;
}

// The font that shows `text` as the browser shows it: when the bold or
// italic face of the family lacks a character, the browser takes the face
// the system has for the character alone (the family's regular one, as a
// rule) and makes it bold or slanted itself, which keeps the regular face's
// advances.
QFont FaceFor(const QFont& font, QStringView text) {
    if (!font.italic() && font.weight() == QFont::Normal) return font;
    auto covers = [&](const QRawFont& raw) {
        for (int i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                ++i;
            }
            const QChar::Category k = QChar::category(c);
            if (k == QChar::Separator_Space || k == QChar::Other_Control || k == QChar::Other_Format) continue;
            if (!raw.supportsCharacter(c)) return false;
        }
        return true;
    };
    const QRawFont styled = QRawFont::fromFont(font);
    if (covers(styled)) return font;
    QFont plain = font;
    plain.setItalic(false);
    plain.setWeight(QFont::Normal);
    const QRawFont regular = QRawFont::fromFont(plain);
    return regular.familyName() == styled.familyName() && covers(regular) ? plain : font;
}

// A length from the text's styles in whole pixels, held to the geometry's
// range: a hostile value must not overflow the sums of a line.
int held(double px) {
    if (!(px == px)) return 0; // NaN
    return int(std::clamp(std::round(px), -double(GeometryLimit), double(GeometryLimit)));
}

// held(std::ceil(px)) without a call to round a whole number: it is asked at
// every character.
int heldCeil(double px) {
    if (!(px == px)) return 0; // NaN
    if (px >= double(GeometryLimit)) return GeometryLimit;
    if (px <= -double(GeometryLimit)) return -GeometryLimit;
    const int whole = int(px); // towards zero
    return whole < px ? whole + 1 : whole;
}

int spacing(const QString& value, float fontSizePx) {
    if (value.isEmpty() || value == QLatin1String("normal")) return 0;
    return held(EmLengthToPixels(value, fontSizePx));
}

// The marker of a list item: a 5-pixel figure 12 pixels before the text, or
// its number ending 10 pixels before it.
void paintMarker(const TplCustomLabel& label, const TStyleTree& item, QPainter& p, int textX, int baseline) {
    TCascaded c;
    TCSSListStyleType type = clsDisk;
    if (ResolveSpanCSS(label, item, pcListStyleType, 0, c) && c.listStyleType != clsInherit) type = c.listStyleType;
    if (type == clsNone) return;
    TCascaded col;
    TCSSColor color = (ResolveSpanCSS(label, item, pcColor, 0, col) && col.color != CSSColorUndefined) ? col.color : 0;
    if (IsSystemColor(color)) color = SystemColorToRGB(color);
    const QColor qc = QColor::fromRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF figure(textX - 12, baseline - 6, 5, 5);
    if (type == clsDisk || type == clsCircle) {
        p.setPen(type == clsCircle ? QPen(qc, 1) : Qt::NoPen);
        p.setBrush(type == clsDisk ? QBrush(qc) : Qt::NoBrush);
        p.drawEllipse(figure);
    } else if (type == clsSquare) {
        p.fillRect(figure, qc);
    } else {
        int number = 1;
        if (item.parent)
            for (std::size_t k = 0; k < item.parent->children.size(); ++k)
                if (item.parent->children[k].get() == &item) number = int(k) + 1;
        const QString text = ListMarkerText(type, number);
        p.setFont(spanFont(label, item));
        p.setPen(qc);
        const int w = QFontMetrics(p.font()).horizontalAdvance(text);
        p.drawText(QPoint(textX - 10 - w, baseline), text);
    }
    p.restore();
}

// Shaped words of one font. A key is a word with the few characters after
// it, a head (the word's length and a flag for right-to-left) and, for text
// shaped by level, the characters' levels. Keys and widths lie in two pools,
// found through an open-addressed table of their hashes: a lookup reads the
// table and the two pools, not a node, a key and a vector apart.
class WordTable {
public:
    struct Key {
        char16_t head;
        QStringView text;
        std::u16string_view levels;
        std::size_t hash() const {
            std::uint64_t h = HashBytes(text.data(), std::size_t(text.size()) * 2, head);
            if (!levels.empty()) h = HashBytes(levels.data(), levels.size() * 2, h);
            return std::size_t(h);
        }
        std::size_t length() const { return 1 + std::size_t(text.size()) + levels.size(); }
    };

    // The widths kept for `key` (with `count` of them; none for a word that
    // could not be shaped), or null when the key is not kept.
    const qreal* find(const Key& key, std::size_t hash, std::size_t& count) const {
        if (m_slots.empty()) return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = m_slots[i];
            if (!s.used) return nullptr;
            if (s.hash == hash && s.keyLength == key.length() && equal(s, key)) {
                count = s.widthCount;
                return m_widths.data() + s.widths;
            }
        }
    }

    // Keeps `widths` for `key` (not kept yet) and returns them as `find` would.
    const qreal* insert(const Key& key, std::size_t hash, const std::vector<qreal>& widths, std::size_t& count) {
        if ((m_count + 1) * 2 > m_slots.size()) grow();
        Slot s;
        s.used = true;
        s.hash = hash;
        s.key = m_keys.size();
        s.keyLength = key.length();
        s.widths = m_widths.size();
        s.widthCount = widths.size();
        m_keys.push_back(key.head);
        const char16_t* text = reinterpret_cast<const char16_t*>(key.text.data());
        m_keys.insert(m_keys.end(), text, text + key.text.size());
        m_keys.insert(m_keys.end(), key.levels.begin(), key.levels.end());
        m_widths.insert(m_widths.end(), widths.begin(), widths.end());
        place(s);
        ++m_count;
        count = s.widthCount;
        return m_widths.data() + s.widths;
    }

    std::size_t size() const { return m_count; }
    void clear() {
        m_slots.clear();
        m_keys.clear();
        m_widths.clear();
        m_count = 0;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        std::size_t key = 0, keyLength = 0;     // in the key pool
        std::size_t widths = 0, widthCount = 0; // in the width pool
        bool used = false;
    };
    bool equal(const Slot& s, const Key& key) const {
        const char16_t* k = m_keys.data() + s.key;
        if (*k++ != key.head) return false;
        const char16_t* text = reinterpret_cast<const char16_t*>(key.text.data());
        if (!std::equal(text, text + key.text.size(), k)) return false;
        return std::equal(key.levels.begin(), key.levels.end(), k + key.text.size());
    }
    void place(const Slot& s) {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = s.hash & mask;
        while (m_slots[i].used) i = (i + 1) & mask;
        m_slots[i] = s;
    }
    void grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot());
        for (const Slot& s : old)
            if (s.used) place(s);
    }
    std::vector<Slot> m_slots; // a power of two in size, at most half full
    std::vector<char16_t> m_keys;
    std::vector<qreal> m_widths;
    std::size_t m_count = 0;
};

class Layouter {
public:
    Layouter(TplCustomLabel& label, TLabelLayout& l) : m_label(label), m_l(l) {}

    void run(int width) {
        TLabelText& t = m_l.text;
        const int n = int(t.plain.size());
        m_l.layoutWidth = width;
        m_l.lines.clear();
        m_blockStart.assign(std::size_t(n) + 1, 0);
        m_blockEnd.assign(std::size_t(n) + 1, 0);
        markBlocks(*t.root);
        // Glyph measures do not depend on the width: measured once per parse.
        if (!m_l.measured) {
            m_l.advance.assign(std::size_t(n), 0);
            m_l.leftExtra.assign(std::size_t(n), 0);
            m_l.rightExtra.assign(std::size_t(n), 0);
            m_l.width.assign(std::size_t(n), 0);
            geometry(*t.root);
            advances();
            m_l.changes.clear();
            m_l.measured = true;
        } else {
            for (auto c = m_l.changes.rbegin(); c != m_l.changes.rend(); ++c) {
                const std::size_t k = std::size_t(c->index);
                m_l.advance[k] = c->advance;
                m_l.rightExtra[k] = c->rightExtra;
                m_l.width[k] = c->width;
            }
            m_l.changes.clear();
        }
        breakLines(width);
        placeVertically(*t.root);
        heights();
        align();
    }

private:
    // Span geometry and font metrics, root first.
    void geometry(TStyleTree& s) {
        s.answeredBy = findRepresentative(s);
        if (s.parent) {
            // A span without a style of its own takes its box from its source
            // alone (no box property inherits): spans of one source and size share it.
            const TStyleTree* same = nullptr;
            if (!s.inlineStyle && s.styleSource)
                for (const TStyleTree* b : m_boxed)
                    if (b->styleSource == s.styleSource && b->fontSizePx == s.fontSizePx) same = b;
            if (same) {
                std::copy(std::begin(same->insets), std::end(same->insets), std::begin(s.insets));
            } else {
                for (int i = 0; i < 4; ++i) s.insets[i] = held(inset(s, edgeOf[i]));
                if (!s.inlineStyle && s.styleSource) m_boxed.push_back(&s);
            }
            auto* dyn = dynamic_cast<const TplDynLabel*>(s.styleSource);
            s.hasOwnBox = dyn && dyn->EffectiveLayout() == ltButton;
        }
        if (s.isReplaced) {
            TCascaded c;
            // Without a picture: a browser's check box or radio button is 13
            // pixels square; other pictures take a placeholder's 24.
            const bool native = s.tagName.startsWith(QLatin1String("checkbox")) || s.tagName.startsWith(QLatin1String("radiobutton"));
            int w = native ? 13 : 24, h = native ? 13 : 24;
            if (ResolveCSS(s.styleSource, pcBackgroundImage, 0, false, c) && c.image && c.image->isSet()) {
                w = c.image->width();
                h = c.image->height();
            }
            s.replacedWidth = w - padding(s, 3) - padding(s, 4);
            s.fontHeight = s.fontAscent = h - padding(s, 1) - padding(s, 2) + s.insets[T] + s.insets[B];
        } else {
            const LineMetrics m = lineMetrics(fontOf(s));
            s.fontHeight = m.height;
            s.fontAscent = m.ascent;
            s.fontLeading = std::max(0, m.leading);
        }
        for (auto& c : s.children) geometry(*c);
    }

    int padding(const TStyleTree& s, int edge) const {
        TCascaded c;
        return ResolveSpanCSS(m_label, s, pcPadding, edge, c) && c.length != CSSUnset ? held(c.length) : 0;
    }

    std::int64_t inset(const TStyleTree& s, int edge) const {
        std::int64_t v = padding(s, edge);
        TCascaded c;
        if (ResolveSpanCSS(m_label, s, pcBorderStyle, edge, c) && c.borderStyle != cbsNone && c.borderStyle != cbsHidden &&
            c.borderStyle != cbsInherit) {
            TCascaded w;
            v += ResolveSpanCSS(m_label, s, pcBorderWidth, edge, w) && w.length != CSSUnset ? held(w.length) : 1;
        }
        c = TCascaded();
        if (ResolveSpanCSS(m_label, s, pcMargin, edge, c) && !c.margin.isEmpty() && c.margin != QLatin1String("auto"))
            v += held(EmLengthToPixels(c.margin, s.fontSizePx));
        return v;
    }

    // A span's spacing, line height, alignment or indent as written; asked
    // for every run and line of the span, resolved once per layout.
    QString text(const TStyleTree& s, TPropChoose p) const {
        int slot;
        switch (p) {
        case pcLetterSpacing: slot = 0; break;
        case pcWordSpacing: slot = 1; break;
        case pcLineHeight: slot = 2; break;
        case pcVerticalAlign: slot = 3; break;
        case pcTextIndent: slot = 4; break;
        default: return QString();
        }
        SpanTexts& kept = m_texts[representative(s)];
        if (kept.known & (1u << slot)) return kept.values[std::size_t(slot)];
        TCascaded c;
        QString value;
        if (ResolveSpanCSS(m_label, s, p, 0, c)) {
            const QString* field[] = {&c.letterSpacing, &c.wordSpacing, &c.lineHeight, &c.verticalAlign, &c.textIndent};
            value = *field[slot];
        }
        kept.values[std::size_t(slot)] = value;
        kept.known |= 1u << slot;
        return value;
    }

    // The x after each character of `run`, shaped as a whole. The run is
    // shaped in words (up to and including a blank, so no kerning pair is
    // broken; a few characters after the word go with it for kerning across
    // the blank) and their widths added up; a word's widths are kept per
    // font, as browsers keep shaped words, since the same words come back in
    // every label and on every page. Widths are whole 64ths of a pixel, so
    // the sums do not depend on where the run was cut. `levels` (none when
    // all reads left to right) are the characters' bidirectional levels.
    static std::vector<qreal> prefixWidths(QStringView run, const std::uint8_t* levels, const QFont& font) {
        constexpr int Piece = 160;
        std::vector<qreal> x(std::size_t(run.size()), 0);
        WordTable& words = wordWidths(font);
        qreal offset = 0;
        int start = 0;
        const int size = int(run.size());
        const QChar* chars = run.data();
        while (start < size) {
            // Words are a few characters long: a plain scan finds the blank
            // sooner than a general search sets itself up.
            int end = start;
            while (end < size && chars[end] != QLatin1Char(' ')) ++end;
            end = end < size ? end + 1 : size;
            if (end - start > Piece) {
                end = start + Piece;
                // Never split a surrogate pair.
                if (end < run.size() && run[end].isLowSurrogate()) ++end;
            }
            int context = std::min(int(run.size()), end + 3);
            if (context < run.size() && run[context].isLowSurrogate()) ++context;
            // Right-to-left text is shaped in runs of one level, as the browser
            // shapes it; its key adds the levels (and a flag in the length).
            const bool bidi = levels && std::any_of(levels + start, levels + context, [](std::uint8_t l) { return l & 1; });
            // The key: the word's length (and the flag), the word with its
            // context and, shaped by level, the levels.
            thread_local std::u16string levelKey;
            levelKey.clear();
            if (bidi)
                for (int k = start; k < context; ++k) levelKey.push_back(char16_t(levels[k]));
            const WordTable::Key key{char16_t((end - start) | (bidi ? 0x8000 : 0)), run.mid(start, context - start), levelKey};
            const std::size_t hash = key.hash();
            std::size_t count = 0;
            const qreal* w = words.find(key, hash, count);
            if (!w) {
                if (words.size() >= MaxWords) words.clear();
                const QStringView piece = run.mid(start, context - start);
                w = words.insert(key, hash,
                                 bidi ? shapeByLevel(piece, levels + start, end - start, font) : shapeWord(piece, end - start, font),
                                 count);
            }
            if (!count) return {};
            for (int k = start; k < end; ++k) x[std::size_t(k)] = offset + w[std::size_t(k - start)];
            offset = x[std::size_t(end - 1)];
            start = end;
        }
        return x;
    }

    // The x after each of the first `length` characters of `text`.
    static std::vector<qreal> shapeWord(QStringView text, int length, const QFont& font) {
        QTextLayout shaped(text.toString(), font);
        // Fractional advances of the font's design, as the browser places glyphs.
        QTextOption option;
        option.setUseDesignMetrics(true);
        shaped.setTextOption(option);
        shaped.beginLayout();
        QTextLine line = shaped.createLine();
        if (!line.isValid()) return {};
        line.setLineWidth(1e9);
        shaped.endLayout();
        std::vector<qreal> w(std::size_t(length), 0);
        for (int k = 0; k < length; ++k) w[std::size_t(k)] = line.cursorToX(k + 1);
        return w;
    }

    // The x after each of the first `length` characters of `text` in logical
    // order, each run of one level shaped on its own in its direction.
    static std::vector<qreal> shapeByLevel(QStringView text, const std::uint8_t* levels, int length, const QFont& font) {
        std::vector<qreal> w(std::size_t(length), 0);
        qreal offset = 0;
        for (int from = 0; from < length;) {
            int to = from;
            while (to < text.size() && levels[to] == levels[from]) ++to;
            const QStringView segment = text.mid(from, to - from);
            QTextLayout shaped(segment.toString(), FaceFor(font, segment));
            QTextOption option;
            option.setUseDesignMetrics(true);
            option.setTextDirection(levels[from] & 1 ? Qt::RightToLeft : Qt::LeftToRight);
            // Held at the left edge, so the run's x stays small and exact.
            option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            option.setWrapMode(QTextOption::NoWrap);
            shaped.setTextOption(option);
            shaped.beginLayout();
            QTextLine line = shaped.createLine();
            if (!line.isValid()) return {};
            shaped.endLayout();
            // A right-to-left run's x falls from its start: its widths are distances from there.
            const qreal origin = line.cursorToX(0);
            const int end = std::min(to, length);
            for (int k = from; k < end; ++k) w[std::size_t(k)] = offset + std::abs(line.cursorToX(k - from + 1) - origin);
            offset = w[std::size_t(end - 1)];
            from = to;
        }
        return w;
    }

    static constexpr std::size_t MaxWords = 1 << 16;
    // Per thread: generation may lay labels out away from the window's thread.
    static WordTable& wordWidths(const QFont& font) {
        thread_local std::unordered_map<QString, WordTable> byFont;
        // The fonts asked for last, compared rather than keyed: a label's
        // spans take turns (plain, bold, plain), and a font's key is costly.
        // Never freed: a font must not outlive the application's font database.
        thread_local auto* recent = new std::vector<std::pair<QFont, WordTable*>>();
        for (const auto& [f, words] : *recent)
            if (f == font) return *words;
        if (byFont.size() >= 256) {
            byFont.clear();
            recent->clear();
        }
        WordTable* words = &byFont[font.key()];
        if (recent->size() >= 8) recent->erase(recent->begin());
        recent->emplace_back(font, words);
        return *words;
    }

    // A font's line measures, kept per font: making them loads the face.
    struct LineMetrics {
        int height, ascent, leading;
    };
    static LineMetrics lineMetrics(const QFont& font) {
        // Never freed, as above.
        thread_local auto* known = new std::vector<std::pair<QFont, LineMetrics>>();
        for (const auto& [f, m] : *known)
            if (f == font) return m;
        const QFontMetrics m(font);
        const LineMetrics measured{m.height(), m.ascent(), m.leading()};
        if (known->size() >= 32) known->clear();
        known->emplace_back(font, measured);
        return measured;
    }

    // Advances per run of one span, measured as a whole so kerning is kept.
    void advances() {
        const TLabelText& t = m_l.text;
        const int n = int(t.plain.size());
        // The exact x along the line and where its whole pixels end: runs
        // continue each other's fractions, so a line of many spans is not a
        // pixel wider per span than the browser's.
        qreal exact = 0;
        int whole = 0;
        bool afterLeadingBlanks = false;
        int i = 0;
        while (i < n) {
            TStyleTree* span = t.charSpans[std::size_t(i)];
            int j = i;
            // A forced break starts a new run, and so do the blanks after it,
            // which collapse: every line measures from its own first
            // character, as the browser's lines do.
            const bool lineStart = i == 0 || t.plain[i - 1] == QLatin1Char('\n') || blockStartsAt(i) || blockEndsBefore(i);
            const bool leadingBlanks = lineStart && t.plain[i] == QLatin1Char(' ');
            while (j < n && t.charSpans[std::size_t(j)] == span && (j == i || t.plain[j - 1] != QLatin1Char('\n')) &&
                   (j == i || !(blockStartsAt(j) || blockEndsBefore(j))) && (!leadingBlanks || t.plain[j] == QLatin1Char(' ')))
                ++j;
            // Fractional advances summed and rounded up, so a box sized to the
            // text never ends a fraction of a pixel short of the browser's text.
            // One shaping of the whole run gives every prefix width.
            const int letter = spacing(text(*span, pcLetterSpacing), span->fontSizePx);
            const int word = spacing(text(*span, pcWordSpacing), span->fontSizePx);
            const QStringView run = QStringView(t.plain).mid(i, j - i);
            const std::vector<qreal> prefix = measure(run, t.levels.empty() ? nullptr : t.levels.data() + i, *span);
            // Blanks that open a line collapse: the line measures from after them.
            if (lineStart || afterLeadingBlanks) exact = 0, whole = 0;
            afterLeadingBlanks = leadingBlanks;
            for (int k = 0; k < run.size(); ++k) {
                const QChar ch = run[k];
                const std::size_t at = std::size_t(k);
                if (span->isReplaced) {
                    exact += span->replacedWidth;
                } else if (!isPlaceholder(ch)) {
                    if (!prefix.empty()) exact += prefix[at] - (k ? prefix[at - 1] : 0);
                    exact += letter + (ch == QLatin1Char(' ') ? word : 0);
                }
                const int after = heldCeil(exact - 0.01);
                m_l.advance[std::size_t(i + k)] = (isPlaceholder(ch) && !span->isReplaced) ? 0 : after - whole;
                whole = after;
            }
            i = j;
        }
        // Insets of inline spans at their first and last character.
        std::function<void(const TStyleTree&)> extras = [&](const TStyleTree& s) {
            if (s.parent && !s.isBlock && s.endChar > s.firstChar) {
                m_l.leftExtra[std::size_t(s.firstChar)] += s.insets[L];
                m_l.rightExtra[std::size_t(s.endChar - 1)] += s.insets[R];
            }
            for (const auto& c : s.children) extras(*c);
        };
        extras(*t.root);
        for (int k = 0; k < n; ++k)
            m_l.width[std::size_t(k)] = m_l.leftExtra[std::size_t(k)] + m_l.advance[std::size_t(k)] + m_l.rightExtra[std::size_t(k)];
    }

    // Fonts are resolved once per span and layout.
    // Widths at the span's exact size. Fonts take whole pixel sizes, and
    // relative sizes (<big>, <small>, em, percent) give fractions the browser
    // keeps: unhinted advances grow linearly with the size, so a fractional
    // size is measured at a large whole one and scaled down.
    std::vector<qreal> measure(QStringView run, const std::uint8_t* levels, const TStyleTree& span) {
        const QFont& font = fontOf(span);
        const qreal px = span.fontSizePx;
        if (span.isReplaced || px < 1 || std::abs(px - std::round(px)) < 0.005) return prefixWidths(run, levels, font);
        QFont large(font);
        const int size = int(std::lround(px * 8));
        large.setPixelSize(size);
        std::vector<qreal> x = prefixWidths(run, levels, large);
        for (qreal& v : x) v = v * px / size;
        return x;
    }

    // Whether the span's text is italic or oblique: its font says so when
    // this layout made it, else the style is resolved.
    bool leansItalic(const TStyleTree& s) const {
        if (const auto it = m_fonts.find(representative(s)); it != m_fonts.end()) return it->second.italic();
        TCascaded c;
        return ResolveSpanCSS(m_label, s, pcFontStyle, 0, c) && (c.fontStyle == cfsItalic || c.fontStyle == cfsOblique);
    }

    const QFont& fontOf(const TStyleTree& s) {
        const TStyleTree* r = representative(s);
        auto it = m_fonts.find(r);
        if (it == m_fonts.end()) it = m_fonts.emplace(r, spanFont(m_label, *r)).first;
        return it->second;
    }

    // The span that answers for `s`: a span without declarations of its own
    // resolves every property as the first span of its source under the
    // same parent does, since both walk the same chain (bold words of one
    // paragraph, say). Fonts also take the size, which is made of the same
    // two; a span of another size answers for itself.
    const TStyleTree* representative(const TStyleTree& s) const { return s.answeredBy ? s.answeredBy : &s; }
    // Labels have a few kinds of span: the first ones met are kept, and a
    // span of a kind past them answers for itself.
    const TStyleTree* findRepresentative(const TStyleTree& s) {
        if (!s.parent || s.inlineStyle) return &s;
        for (const TStyleTree* r : m_representatives)
            if (r->styleSource == s.styleSource && r->parent == s.parent) return r->fontSizePx == s.fontSizePx ? r : &s;
        if (m_representatives.size() < MaxRepresentatives) m_representatives.push_back(&s);
        return &s;
    }

    // Where block spans start and end, marked once per layout.
    void markBlocks(const TStyleTree& s) {
        if (s.parent && s.isBlock) {
            if (s.firstChar < int(m_blockStart.size())) m_blockStart[std::size_t(s.firstChar)] = true;
            if (s.endChar < int(m_blockEnd.size())) m_blockEnd[std::size_t(s.endChar)] = true;
        }
        for (const auto& c : s.children) markBlocks(*c);
    }

    // The spans containing a character, outermost first.
    std::vector<TStyleTree*> chain(int i) const {
        std::vector<TStyleTree*> out;
        for (TStyleTree* s = m_l.text.charSpans[std::size_t(i)]; s; s = s->parent) out.insert(out.begin(), s);
        return out;
    }

    bool blockStartsAt(int i) const { return m_blockStart[std::size_t(i)] != 0; }
    bool blockEndsBefore(int i) const { return i > 0 && m_blockEnd[std::size_t(i)] != 0; }
    bool pre(int i) const { return m_l.text.charSpans[std::size_t(i)]->whiteSpace == cwsPre; }
    bool normal(int i) const {
        const int n = int(m_l.text.plain.size());
        return i >= 0 && i < n && m_l.text.charSpans[std::size_t(i)]->whiteSpace == cwsNormal;
    }
    bool breakable(int i) const {
        const QChar c = m_l.text.plain[i];
        const bool opportunity = (c == QLatin1Char(' ') && !pre(i)) || m_l.text.charSpans[std::size_t(i)]->isReplaced;
        return opportunity && (normal(i) || normal(i - 1) || normal(i + 1));
    }

    void breakLines(int layoutWidth) {
        const TLabelText& t = m_l.text;
        const int n = int(t.plain.size());
        int pending = 0; // collapsible vertical margin
        bool blockStart = true;
        int start = 0;
        while (start < n || (start == 0 && n == 0)) {
            TLabelLine line;
            line.firstChar = start;
            if (n == 0) {
                m_l.lines.push_back(line);
                break;
            }
            // Insets of the blocks this line lies in.
            const std::vector<TStyleTree*> spans = chain(start);
            for (TStyleTree* s : spans) {
                if (!s->parent || !s->isBlock) continue;
                if (s->firstChar < start) {
                    line.insets[L] = s->blockLeft;
                    line.insets[R] = s->blockRight;
                    continue;
                }
                const int mt = margin(*s, 1);
                const int bt = s->insets[T] - mt;
                if (mt > pending) line.insets[T] = held(double(line.insets[T]) + (mt - pending));
                pending = std::max(pending, mt);
                if (bt) {
                    line.insets[T] = held(double(line.insets[T]) + (bt));
                    pending = 0;
                }
                line.insets[L] = held(double(line.insets[L]) + (s->insets[L]));
                line.insets[R] = held(double(line.insets[R]) + (s->insets[R]));
                s->blockLeft = line.insets[L];
                s->blockRight = line.insets[R];
                blockStart = true;
            }
            if (blockStart) {
                TStyleTree* block = innermostBlock(spans);
                const QString indent = text(*block, pcTextIndent);
                line.indent = indent.isEmpty() ? 0 : held(EmLengthToPixels(indent, block->fontSizePx));
            }
            blockStart = false;
            line.availWidth = layoutWidth == UnboundedWidth ? UnboundedWidth
                                                            : layoutWidth - line.indent - line.insets[L] - line.insets[R];
            int w = 0, end = start, next = n;
            bool hard = false;
            for (int i = start; i < n; ++i) {
                if (i > start && (blockStartsAt(i) || blockEndsBefore(i))) {
                    end = next = i;
                    hard = true;
                    blockStart = true;
                    break;
                }
                w += m_l.width[std::size_t(i)];
                if (t.plain[i] == QChar(LineBreakChar)) {
                    end = next = i + 1;
                    hard = true;
                    break;
                }
                if (line.availWidth != UnboundedWidth && w > line.availWidth) {
                    int at = -1;
                    if (LabelAsked::wrapsPreformatted(m_label)) {
                        // A wrapping text area breaks before a word, else cuts the word.
                        for (int j = i; j > start && at < 0; --j)
                            if (t.plain[j] != QLatin1Char(' ') && t.plain[j - 1] == QLatin1Char(' ')) at = j;
                        if (at < 0 && i > start) at = i;
                    } else {
                        for (int j = i; j > start; --j)
                            if (breakable(j)) {
                                at = j;
                                break;
                            }
                    }
                    if (at >= 0) {
                        end = next = at;
                        line.softBreak = true;
                        hard = true;
                        break;
                    }
                }
                end = i + 1;
            }
            if (!hard) next = n;
            // Trailing collapsible blanks stay out of the line (also before a
            // forced break); the next line skips its leading ones.
            while (end > start && t.plain[end - 1] == QLatin1Char(' ') && !pre(end - 1)) --end;
            if (end > start && t.plain[end - 1] == QChar(LineBreakChar))
                for (int k = end - 2; k >= start && t.plain[k] == QLatin1Char(' ') && !pre(k); --k) {
                    change(k);
                    m_l.width[std::size_t(k)] = m_l.advance[std::size_t(k)] = 0;
                }
            const int cut = next; // where the line ended, before blanks of the next one are skipped
            while (next < n && t.plain[next] == QLatin1Char(' ') && !pre(next)) ++next;
            line.endChar = end;
            // Margins of empty blocks collapse through their line.
            const bool emptyElement = end - start == 1 && t.plain[start] == QChar(EmptyElementChar) &&
                                      !t.charSpans[std::size_t(start)]->isReplaced;
            if (!emptyElement) pending = 0;
            for (TStyleTree* s : chain(std::max(start, cut - 1))) {
                if (!s->parent || !s->isBlock || s->endChar != cut) continue;
                const int mb = margin(*s, 2);
                const int bb = s->insets[B] - mb;
                if (bb) {
                    line.insets[B] = held(double(line.insets[B]) + (bb));
                    pending = 0;
                }
                if (mb > pending) line.insets[B] = held(double(line.insets[B]) + (mb - pending));
                pending = std::max(pending, mb);
            }
            // Italic text leans out of its last cell.
            int last = end - 1;
            while (last >= start && t.plain[last] == QChar(LineBreakChar)) --last;
            if (last >= start && !isPlaceholder(t.plain[last])) {
                const TStyleTree* s = t.charSpans[std::size_t(last)];
                if (leansItalic(*s)) {
                    const int extra = int(std::lround(s->fontHeight / 4.65));
                    change(last);
                    m_l.rightExtra[std::size_t(last)] += extra;
                    m_l.width[std::size_t(last)] += extra;
                }
            }
            for (int i = start; i < end; ++i) line.contentWidth += m_l.width[std::size_t(i)];
            const TStyleTree* previous = nullptr;
            for (int i = start; i < std::max(end, start + 1) && i < n; ++i) {
                if (t.charSpans[std::size_t(i)] == previous) continue; // same spans as the character before
                previous = t.charSpans[std::size_t(i)];
                for (TStyleTree* s : chain(i))
                    if (std::find(line.spans.begin(), line.spans.end(), s) == line.spans.end()) line.spans.push_back(s);
            }
            m_l.lines.push_back(line);
            if (next <= start) next = start + 1; // always progress
            start = next;
        }
        m_l.naturalWidth = 0;
        for (const TLabelLine& line : m_l.lines)
            m_l.naturalWidth = std::max(m_l.naturalWidth, line.indent + line.contentWidth + line.insets[L] + line.insets[R]);
        // Browsers shape text with slightly different fractional advances; a
        // box sized to its text gets one pixel to spare so no word wraps there.
        if (layoutWidth == UnboundedWidth && m_l.naturalWidth > 0) ++m_l.naturalWidth;
    }

    // Notes the measures of character `k` before line breaking changes them.
    void change(int k) {
        const std::size_t i = std::size_t(k);
        m_l.changes.push_back({k, m_l.advance[i], m_l.rightExtra[i], m_l.width[i]});
    }

    int margin(const TStyleTree& s, int edge) const {
        TCascaded c;
        if (!ResolveSpanCSS(m_label, s, pcMargin, edge, c) || c.margin.isEmpty() || c.margin == QLatin1String("auto")) return 0;
        return held(EmLengthToPixels(c.margin, s.fontSizePx));
    }

    static TStyleTree* innermostBlock(const std::vector<TStyleTree*>& spans) {
        TStyleTree* block = spans.front();
        for (TStyleTree* s : spans)
            if (s->isBlock) block = s;
        return block;
    }

    // Line boxes and the vertical offsets of the spans from their line.
    void placeVertically(TStyleTree& s) {
        // A percentage or em line height is computed on the span that sets
        // it; the spans inside inherit the pixels, as CSS inherits it.
        TCascaded c;
        const TStyleTree* declaredBy = &s;
        const QString lh = ResolveSpanCSS(m_label, s, pcLineHeight, 0, c, &declaredBy) ? c.lineHeight : QString();
        float basePx = declaredBy ? declaredBy->fontSizePx : s.fontSizePx;
        if (declaredBy && !declaredBy->parent) {
            // Set outside the label: on the element whose style holds it.
            const float ownerPx = LabelAsked::styleOwnerFontSizePx(m_label, pcLineHeight, c.source);
            if (ownerPx >= 0) basePx = ownerPx;
        }
        if (s.isReplaced) {
            s.boxHeight = s.fontHeight;
        } else if (lh.isEmpty() || lh == QLatin1String("normal")) {
            // The browser's normal line height adds the font's line gap.
            s.boxHeight = s.fontHeight + s.fontLeading;
        } else if (lh.endsWith(QLatin1Char('%'))) {
            s.boxHeight = held(ParseDecimal(lh.left(lh.size() - 1)) * basePx / 100.0);
        } else {
            s.boxHeight = held(EmLengthToPixels(lh, basePx));
        }
        s.halfLeading = s.isReplaced ? 0 : (s.boxHeight - s.fontHeight) / 2;
        if (!s.parent) {
            s.boxTop = 0;
        } else {
            const TStyleTree& p = *s.parent;
            const int pTextTop = p.boxTop + p.halfLeading, pHeight = p.fontHeight;
            s.boxTop = pTextTop + p.fontAscent - (s.halfLeading + s.fontAscent);
            const QString va = text(s, pcVerticalAlign);
            if (va == QLatin1String("sub")) s.boxTop = pTextTop + pHeight / 2;
            else if (va == QLatin1String("super")) s.boxTop = pTextTop + pHeight / 2 - s.boxHeight;
            else if (va == QLatin1String("text-top")) s.boxTop = pTextTop;
            else if (va == QLatin1String("text-bottom")) s.boxTop = pTextTop + pHeight - s.boxHeight;
            else if (va == QLatin1String("middle")) s.boxTop = pTextTop + pHeight / 2 - s.boxHeight / 2;
            else if (va == QLatin1String("top")) s.lineAligned = 1;
            else if (va == QLatin1String("bottom")) s.lineAligned = 2;
            else if (va.endsWith(QLatin1Char('%'))) s.boxTop -= held(ParseDecimal(va.left(va.size() - 1)) * s.fontSizePx / 100.0);
            else if (!va.isEmpty() && va != QLatin1String("baseline")) s.boxTop -= held(EmLengthToPixels(va, s.fontSizePx));
        }
        for (auto& c : s.children) placeVertically(*c);
    }

    void heights() {
        const TLabelText& t = m_l.text;
        int y = 0;
        m_l.totalHeight = 0;
        for (TLabelLine& line : m_l.lines) {
            int top = INT_MAX, bottom = INT_MIN, aligned = 0;
            const TStyleTree* measured = nullptr; // what a character adds, its span decides
            for (int i = line.firstChar; i < std::max(line.endChar, line.firstChar + 1) && i < int(t.plain.size()); ++i) {
                // A line that holds only a forced break still has the height of a line.
                const bool visible = !isPlaceholder(t.plain[i]) || t.charSpans[std::size_t(i)]->isReplaced ||
                                     t.plain[i] == QChar(LineBreakChar);
                if (!visible || t.charSpans[std::size_t(i)] == measured) continue;
                measured = t.charSpans[std::size_t(i)];
                // The line box is made of the innermost block's strut and the
                // inline spans inside it; the blocks around it take no part.
                // Spans aligned to the line's top or bottom (and what they
                // hold) only ask for their height.
                const TStyleTree* aligner = LineAlignedSpan(*t.charSpans[std::size_t(i)]);
                for (TStyleTree* s = t.charSpans[std::size_t(i)]; s; s = (s->isBlock ? nullptr : s->parent)) {
                    // A button's box holds its border and padding.
                    const int above = s->hasOwnBox ? s->insets[T] : 0, below = s->hasOwnBox ? s->insets[B] : 0;
                    if (aligner && (s == aligner || isInside(s, aligner))) {
                        if (s == aligner) aligned = std::max(aligned, s->boxHeight + above + below);
                        continue;
                    }
                    top = std::min(top, s->boxTop - above);
                    bottom = std::max(bottom, s->boxTop + s->boxHeight + below);
                }
            }
            if (top == INT_MAX) {
                line.topOffset = 0;
                line.height = aligned;
            } else {
                line.topOffset = top;
                line.height = std::max(bottom - top, aligned);
            }
            line.y = y + line.insets[T];
            y = line.y + line.height + line.insets[B];
            line.bottom = y;
        }
        m_l.totalHeight = y;
    }

    void align() {
        const TLabelText& t = m_l.text;
        const bool autoWidth = LabelAsked::autoWidth(m_label);
        for (TLabelLine& line : m_l.lines) {
            TStyleTree* block = innermostBlock(line.spans.empty() ? std::vector<TStyleTree*>{t.root.get()} : line.spans);
            TCascaded c;
            TCSSTextAlign a = ctaInherit;
            if (ResolveSpanCSS(m_label, *block, pcTextAlign, 0, c)) a = c.textAlign;
            if (a == ctaInherit) {
                TCascaded d;
                a = (ResolveSpanCSS(m_label, *block, pcDirection, 0, d) && d.direction == cdiRtl) ? ctaRight : ctaLeft;
            }
            if (a == ctaJustify && autoWidth) a = ctaLeft;
            const int d = line.availWidth == UnboundedWidth ? 0 : line.availWidth - line.contentWidth;
            line.x = 0;
            if (a == ctaRight) line.x = std::max(d, 0);
            if (a == ctaCenter) line.x = std::max(d / 2, 0);
            if (a == ctaJustify && (line.softBreak || LabelAsked::justifiesLastLine(m_label)) && d > 0) {
                std::vector<int> blanks;
                for (int i = line.firstChar; i < line.endChar - 1; ++i)
                    if (t.plain[i] == QLatin1Char(' ')) blanks.push_back(i);
                const int count = int(blanks.size());
                for (int k = 1; k <= count; ++k) {
                    const int extra = int(std::lround(double(d) * k / count)) - int(std::lround(double(d) * (k - 1) / count));
                    change(blanks[std::size_t(k - 1)]);
                    m_l.width[std::size_t(blanks[std::size_t(k - 1)])] += extra;
                    m_l.advance[std::size_t(blanks[std::size_t(k - 1)])] += extra;
                }
                if (count) line.contentWidth = line.availWidth;
            }
            line.x += line.indent;
        }
    }

    TplCustomLabel& m_label;
    TLabelLayout& m_l;
    std::vector<const TStyleTree*> m_boxed; // spans whose insets came from their source alone
    std::unordered_map<const TStyleTree*, QFont> m_fonts; // by representative span
    static constexpr std::size_t MaxRepresentatives = 16;
    std::vector<const TStyleTree*> m_representatives; // while measuring
    struct SpanTexts {
        unsigned known = 0; // a bit per value below
        QString values[5];
    };
    mutable std::unordered_map<const TStyleTree*, SpanTexts> m_texts;
    std::vector<char> m_blockStart, m_blockEnd; // bytes: read at every character
};

} // namespace

namespace {

// A piece of a line drawn at once: one character, or a word that needs
// shaping as a whole (right-to-left text, marks, joiners).
struct TDrawUnit {
    int from = 0, to = 0; // characters, end exclusive
    std::uint8_t level = 0;
    bool shaped = false;
    int x = 0, width = 0; // from the line's start
};

bool needsShaping(QChar c) {
    const QChar::Category k = c.category();
    return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing ||
           k == QChar::Other_Format;
}

// The units of a line, left to right as they show, with their places.
std::vector<TDrawUnit> LineUnits(const TLabelLayout& layout, const TLabelLine& line) {
    const TLabelText& t = layout.text;
    const bool bidi = !t.levels.empty();
    std::vector<TDrawUnit> units;
    for (int i = line.firstChar; i < line.endChar;) {
        const QChar ch = t.plain[i];
        const TStyleTree* span = t.charSpans[std::size_t(i)];
        const std::uint8_t level = bidi ? t.levels[std::size_t(i)] : 0;
        int j = i + 1;
        if (!isPlaceholder(ch) && ch != QLatin1Char(' ') && !span->isReplaced) {
            while (j < line.endChar && t.charSpans[std::size_t(j)] == span && t.plain[j] != QLatin1Char(' ') &&
                   !isPlaceholder(t.plain[j]) && (!bidi || t.levels[std::size_t(j)] == level))
                ++j;
            if ((level & 1) || std::any_of(t.plain.cbegin() + i, t.plain.cbegin() + j, needsShaping)) {
                units.push_back({i, j, level, true});
                i = j;
                continue;
            }
        }
        // Other text is drawn character by character in its cells.
        for (; i < j; ++i) units.push_back({i, i + 1, level, false});
    }
    if (bidi) {
        // Blanks ending the line stay at the paragraph's side.
        const std::uint8_t base = ParagraphLevel(t, line.firstChar);
        for (auto u = units.rbegin(); u != units.rend() && t.plain[u->from].isSpace(); ++u) u->level = base;
        std::vector<std::uint8_t> levels;
        levels.reserve(units.size());
        for (const TDrawUnit& u : units) levels.push_back(u.level);
        const std::vector<int> order = VisualOrder(levels);
        std::vector<TDrawUnit> visual;
        visual.reserve(units.size());
        for (const int k : order) visual.push_back(units[std::size_t(k)]);
        units = std::move(visual);
    }
    int x = 0;
    for (TDrawUnit& u : units) {
        u.x = x;
        for (int k = u.from; k < u.to; ++k) u.width += layout.width[std::size_t(k)];
        x += u.width;
    }
    return units;
}

// The left edge of each character's cell, from the line's start: in
// right-to-left words the characters run from the right.
std::vector<int> CellsOf(const TLabelLayout& layout, const TLabelLine& line, const std::vector<TDrawUnit>& units) {
    std::vector<int> cells(std::size_t(std::max(0, line.endChar - line.firstChar)), 0);
    for (const TDrawUnit& u : units) {
        const bool rtl = u.shaped && (u.level & 1);
        int x = rtl ? u.x + u.width : u.x;
        for (int k = u.from; k < u.to; ++k) {
            const int w = layout.width[std::size_t(k)];
            if (rtl) x -= w;
            cells[std::size_t(k - line.firstChar)] = x;
            if (!rtl) x += w;
        }
    }
    return cells;
}

// Draws a word shaped as a whole in the direction of its level, against the
// start side of its place (the right side for right-to-left text).
void drawShaped(QPainter& p, const QString& text, const QFont& font, bool rtl, int left, int width, int baseline) {
    const QFont face = FaceFor(font, text);
    QTextLayout shaped(text, face);
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    shaped.setTextOption(option);
    shaped.beginLayout();
    QTextLine line = shaped.createLine();
    shaped.endLayout();
    if (!line.isValid()) return;
    // Whole pixels, as left-to-right text starts in its cells.
    const qreal x = rtl ? std::round(left + width - line.horizontalAdvance()) : left;
    if (font.italic() && !face.italic()) {
        // A face without its slanted form is slanted here, as the browser does.
        p.save();
        p.translate(x, baseline);
        p.setTransform(QTransform(1, 0, -0.25, 1, 0, 0), true);
        shaped.draw(&p, QPointF(0, -line.ascent()));
        p.restore();
    } else {
        shaped.draw(&p, QPointF(x, baseline - line.ascent()));
    }
}

} // namespace

QString ListMarkerText(TCSSListStyleType type, int number) {
    static const char* hundreds[] = {"", "c", "cc", "ccc", "cd", "d", "dc", "dcc", "dccc", "cm"};
    static const char* tens[] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"};
    static const char* units[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
    QString text;
    switch (type) {
    case clsDecimal: text = QString::number(number); break;
    case clsLowerRoman:
    case clsUpperRoman: {
        const int n = ((number % 1000) + 1000) % 1000; // the tables stop at the hundreds
        text = QLatin1String(hundreds[n / 100]) + QLatin1String(tens[n / 10 % 10]) + QLatin1String(units[n % 10]);
        if (type == clsUpperRoman) text = text.toUpper();
        break;
    }
    case clsLowerAlpha:
    case clsUpperAlpha: {
        for (int n = std::max(number, 1); n > 0; n = (n - 1) / 26) text.prepend(QChar(u'A' + (n - 1) % 26));
        if (type == clsLowerAlpha) text = text.toLower();
        break;
    }
    default: return QString();
    }
    return text + QLatin1Char('.');
}

int CharacterAt(const TLabelLayout& layout, QPoint point) {
    for (auto line = layout.lines.rbegin(); line != layout.lines.rend(); ++line) {
        if (point.y() < line->y || point.y() >= line->y + line->height) continue;
        const int x = line->x + line->insets[L];
        const std::vector<int> cells = CellsOf(layout, *line, LineUnits(layout, *line));
        for (int i = line->firstChar; i < line->endChar; ++i) {
            const int left = x + cells[std::size_t(i - line->firstChar)], w = layout.width[std::size_t(i)];
            if (point.x() >= left && point.x() < left + w) return i;
        }
    }
    return -1;
}

std::vector<const TStyleTree*> SpansAt(const TLabelLayout& layout, QPoint point) {
    std::vector<const TStyleTree*> out;
    const int i = CharacterAt(layout, point);
    if (i < 0) return out;
    for (const TStyleTree* s = layout.text.charSpans[std::size_t(i)]; s; s = s->parent) out.push_back(s);
    return out;
}

bool CanMeasureText() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

bool LayoutLabel(TplCustomLabel& label, TLabelLayout& layout, int width) {
    if (!CanMeasureText()) return false;
    const LabelAnswersScope answers(label);
    if (!layout.parsed) {
        layout.text = ParseLabelText(label);
        layout.parsed = true;
        layout.measured = false;
        layout.layoutWidth = -1;
    }
    if (layout.layoutWidth == width && !layout.lines.empty()) return true;
    Layouter(label, layout).run(width);
    return true;
}

namespace {
// The border of an inline button drawn around its box (`box` is its margin
// box on the line): each edge a band of its width and colour.
void paintSpanBorder(const TplCustomLabel& label, const TStyleTree& s, QPainter& p, QRect box) {
    int width[4] = {0, 0, 0, 0};
    QColor color[4];
    for (int i = 0; i < 4; ++i) {
        TCascaded m;
        if (ResolveSpanCSS(label, s, pcMargin, edgeOf[i], m) && !m.margin.isEmpty() && m.margin != QLatin1String("auto")) {
            const int px = held(EmLengthToPixels(m.margin, s.fontSizePx));
            if (i == L) box.setLeft(box.left() + px);
            if (i == T) box.setTop(box.top() + px);
            if (i == R) box.setRight(box.right() - px);
            if (i == B) box.setBottom(box.bottom() - px);
        }
        TCascaded st, w, c;
        if (!ResolveSpanCSS(label, s, pcBorderStyle, edgeOf[i], st) || st.borderStyle == cbsNone ||
            st.borderStyle == cbsHidden || st.borderStyle == cbsInherit)
            continue;
        width[i] = ResolveSpanCSS(label, s, pcBorderWidth, edgeOf[i], w) && w.length != CSSUnset ? w.length : 1;
        color[i] = QColor::fromRgba(ToColor32(ResolveSpanCSS(label, s, pcBorderColor, edgeOf[i], c) ? c.color : 0));
    }
    if (width[L]) p.fillRect(QRect(box.left(), box.top(), width[L], box.height()), color[L]);
    if (width[R]) p.fillRect(QRect(box.right() + 1 - width[R], box.top(), width[R], box.height()), color[R]);
    if (width[T]) p.fillRect(QRect(box.left(), box.top(), box.width(), width[T]), color[T]);
    if (width[B]) p.fillRect(QRect(box.left(), box.bottom() + 1 - width[B], box.width(), width[B]), color[B]);
}
} // namespace

void PaintLabel(TplCustomLabel& label, TLabelLayout& layout, QPainter& p, const QRect& content) {
    if (!LayoutLabel(label, layout, std::max(0, content.width()))) return;
    const TLabelText& t = layout.text;
    const int shift = label.CentersVertically() ? (content.height() - layout.totalHeight) / 2 : 0;
    p.save();
    p.setClipRect(content);
    for (const TLabelLine& line : layout.lines) {
        const int x = content.left() + line.x + line.insets[L];
        const int lineTop = content.top() + shift + line.y;
        const bool bidi = !t.levels.empty();
        const std::vector<TDrawUnit> units = LineUnits(layout, line);
        const std::vector<int> cells = CellsOf(layout, line, units);
        // Backgrounds of blocks behind their lines, across the block's width
        // (its padding and border in; its margins out).
        for (TStyleTree* s : line.spans) {
            if (!s->parent || !s->isBlock) continue;
            TCascaded c;
            if (!ResolveSpanCSS(label, *s, pcBackgroundColor, 0, c) || c.color == CSSColorUndefined ||
                c.color == CSSColorTransparent)
                continue;
            auto marginOf = [&](int edge) {
                TCascaded m;
                if (!ResolveSpanCSS(label, *s, pcMargin, edge, m) || m.margin.isEmpty() || m.margin == QLatin1String("auto"))
                    return 0;
                return held(EmLengthToPixels(m.margin, s->fontSizePx));
            };
            const int left = content.left() + s->blockLeft - s->insets[L] + marginOf(3);
            const int right = content.right() + 1 - s->blockRight + s->insets[R] - marginOf(4);
            int top = lineTop, bottom = lineTop + line.height;
            if (line.firstChar == s->firstChar) top -= s->insets[T] - marginOf(1);
            if (line.endChar >= s->endChar) bottom += s->insets[B] - marginOf(2);
            if (right > left && bottom > top) p.fillRect(QRect(left, top, right - left, bottom - top), QColor::fromRgba(ToColor32(c.color)));
        }
        // Backgrounds of inline spans behind their part of the line.
        for (TStyleTree* s : line.spans) {
            if (!s->parent || s->isBlock) continue;
            TCascaded c;
            const bool filled = ResolveSpanCSS(label, *s, pcBackgroundColor, 0, c) && c.color != CSSColorUndefined &&
                                c.color != CSSColorTransparent;
            if (!filled && !s->hasOwnBox) continue;
            int from = x, to = x;
            for (int k = line.firstChar; k < line.endChar; ++k) {
                const TStyleTree* owner = t.charSpans[std::size_t(k)];
                bool inside = false;
                for (const TStyleTree* a = owner; a; a = a->parent)
                    if (a == s) inside = true;
                if (!inside) continue;
                const int cx = x + cells[std::size_t(k - line.firstChar)];
                if (bidi && to > from) {
                    // Its characters may lie apart: the box spans them all.
                    from = std::min(from, cx);
                    to = std::max(to, cx + layout.width[std::size_t(k)]);
                    continue;
                }
                if (from == to) from = cx;
                to = cx + layout.width[std::size_t(k)];
            }
            if (to > from) {
                // System colours and colours with alpha as the browser shows them;
                // a button's box takes its padding and border in.
                const int above = s->hasOwnBox ? s->insets[T] : 0, below = s->hasOwnBox ? s->insets[B] : 0;
                const QRect box(from, lineTop + spanTop(*s, line) - above, to - from, s->boxHeight + above + below);
                if (filled) p.fillRect(box, QColor::fromRgba(ToColor32(c.color)));
                if (s->hasOwnBox) paintSpanBorder(label, *s, p, box);
            }
        }
        // List markers at the first line of each list item.
        for (TStyleTree* s : line.spans) {
            if (!s->parent || s->firstChar != line.firstChar) continue;
            TCascaded d;
            if (!ResolveSpanCSS(label, *s, pcDisplay, 0, d) || d.display != cdsListItem) continue;
            paintMarker(label, *s, p, x, lineTop + spanTop(*s, line) + s->halfLeading + s->fontAscent);
        }
        // The text in runs of one span, unit by unit as they show.
        for (std::size_t r = 0; r < units.size();) {
            TStyleTree* span = t.charSpans[std::size_t(units[r].from)];
            std::size_t q = r;
            while (q < units.size() && t.charSpans[std::size_t(units[q].from)] == span) ++q;
            TCascaded vis;
            const bool hidden = ResolveSpanCSS(label, *span, pcVisibility, 0, vis) && vis.visibility == cviHidden;
            const QFont font = spanFont(label, *span);
            p.setFont(font);
            TCascaded c;
            TCSSColor color = 0;
            if (ResolveSpanCSS(label, *span, pcColor, 0, c) && c.color != CSSColorUndefined) color = c.color;
            if (IsSystemColor(color)) color = SystemColorToRGB(color);
            p.setPen(QColor::fromRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
            const int spanY = lineTop + spanTop(*span, line);
            const int baseline = spanY + span->halfLeading + span->fontAscent;
            TCascaded deco;
            const bool overline = ResolveSpanCSS(label, *span, pcTextDecoration, 0, deco) && deco.textDecoration.contains(ctdOverline);
            const int runStart = x + units[r].x;
            for (; r < q; ++r) {
                const TDrawUnit& u = units[r];
                const int k = u.from;
                const QChar ch = t.plain[k];
                const int cell = x + u.x + layout.leftExtra[std::size_t(k)];
                if (hidden) {
                } else if (u.shaped) {
                    const int width = u.width - layout.leftExtra[std::size_t(k)] - layout.rightExtra[std::size_t(u.to - 1)];
                    drawShaped(p, t.plain.mid(k, u.to - k), font, u.level & 1, cell, width, baseline);
                } else if (span->isReplaced) {
                    // An image-like span shows its source's picture in its cell.
                    TCascaded img;
                    if (ResolveCSS(span->styleSource, pcBackgroundImage, 0, false, img) && img.image && img.image->isSet())
                        p.drawImage(QRect(cell, spanY, span->replacedWidth, span->boxHeight), img.image->picture());
                } else if (ch.isHighSurrogate() && k + 1 < line.endChar && t.charSpans[std::size_t(k + 1)] == span &&
                           t.plain[k + 1].isLowSurrogate()) {
                    // A character beyond the basic plane is one glyph.
                    p.drawText(QPoint(cell, baseline), t.plain.mid(k, 2));
                } else if (!isPlaceholder(ch) && !ch.isLowSurrogate()) {
                    p.drawText(QPoint(cell, baseline), QString(ch));
                }
            }
            const int runEnd = x + units[q - 1].x + units[q - 1].width;
            if (overline && !hidden)
                p.fillRect(QRect(runStart, spanY + span->halfLeading, runEnd - runStart, 1), p.pen().color());
        }
    }
    p.restore();
}

} // namespace pl
