#include "elements/labelmemo.h"

#include "elements/labellayout.h"
#include "elements/pllabel.h"
#include "model/resolve.h"
#include "platform/hashbytes.h"

#include <QHash>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace pl {

namespace {

// Equal values; where they came from is left out (labels inherit the same
// value from different parents). The one layout use of a source, the font
// size of a line height's element, is a question of its own.
bool sameValue(const TCascaded& a, const TCascaded& b) {
    // A field added to TCascaded must be compared here too.
    static_assert(sizeof(TCascaded) == 472, "compare every field of TCascaded");
    auto plain = [](const TCascaded& c) {
        return std::tie(c.length, c.zIndex, c.color, c.borderStyle, c.backgroundAttachment, c.backgroundRepeat,
                        c.whiteSpace, c.direction, c.textAlign, c.textTransform, c.fontStyle, c.fontWeight,
                        c.fontVariant, c.textDecoration, c.decorationOn, c.decorationOff, c.cursor, c.display,
                        c.visibility, c.listStyleType, c.antiAliasing, c.image, c.transformations, c.totalRotation,
                        c.alphaFactor, c.shiftX, c.shiftY);
    };
    if (plain(a) != plain(b)) return false;
    // Most texts of a cascade are empty on both sides: told apart by size
    // before a comparison is called.
    static constexpr QString TCascaded::*texts[] = {
        &TCascaded::contentAfter, &TCascaded::contentBefore, &TCascaded::backgroundPosition, &TCascaded::verticalAlign,
        &TCascaded::letterSpacing, &TCascaded::wordSpacing, &TCascaded::lineHeight, &TCascaded::textIndent,
        &TCascaded::margin, &TCascaded::borderRadius, &TCascaded::fontFamily, &TCascaded::fontSize, &TCascaded::other};
    for (const auto text : texts) {
        const QString &x = a.*text, &y = b.*text;
        if (x.size() != y.size() || (!x.isEmpty() && x.constData() != y.constData() && x != y)) return false;
    }
    return a.matrix == b.matrix;
}

struct Question {
    enum Kind : std::uint8_t { Cascade, FontSize, Adorn, WrapsPreformatted, JustifiesLastLine, AutoWidth, OwnerFontSize };
    Kind kind = Cascade;
    TPropChoose prop = TPropChoose(0);
    int edge = 0;
    bool withAncestors = true;
    TCascaded input; // Cascade: what `out` held before
    bool found = false;
    TCascaded value;     // Cascade: the answer
    float number = 0;    // FontSize, OwnerFontSize; the flags as 0 or 1
    QString prefix, text, suffix; // Adorn
};

// Asks `q` of `label` again; true when the answer is the kept one.
bool answersAlike(TplCustomLabel& label, const Question& q) {
    switch (q.kind) {
    case Question::Cascade: {
        TCascaded out = q.input;
        return ResolveCSS(&label, q.prop, q.edge, q.withAncestors, out) == q.found && sameValue(out, q.value);
    }
    case Question::FontSize: return LabelAsked::fontSizePx(label) == q.number;
    case Question::Adorn: {
        QString prefix, text = label.text(), suffix;
        LabelAsked::adornText(label, prefix, text, suffix);
        return prefix == q.prefix && text == q.text && suffix == q.suffix;
    }
    case Question::WrapsPreformatted: return float(LabelAsked::wrapsPreformatted(label)) == q.number;
    case Question::JustifiesLastLine: return float(LabelAsked::justifiesLastLine(label)) == q.number;
    case Question::AutoWidth: return float(LabelAsked::autoWidth(label)) == q.number;
    case Question::OwnerFontSize: {
        TCascaded c;
        ResolveCSS(&label, q.prop, 0, true, c);
        return LabelAsked::styleOwnerFontSizePx(label, q.prop, c.source) == q.number;
    }
    }
    return false;
}

// A label that laid a text out under the memo, with its questions and size.
struct Kept {
    int width = 0;
    const void* owner = nullptr;
    const std::type_info* kind = nullptr;
    std::vector<Question> questions;
    QSize size;
};
// The labels of a text met more than once: the first of them is not kept,
// the ones after are (as long as none answers alike).
struct Bucket {
    std::vector<Kept> kept;
};
// Labels of one text in different looks: a few kept, the rest laid out.
constexpr std::size_t MaxKeptPerText = 16;

thread_local LabelSizeMemo* g_memo = nullptr;

} // namespace

struct LabelSizeMemo::Store {
    // Texts met more than once.
    QHash<QString, Bucket> texts;
    // Hashes of the texts met, open addressing (0: free): most texts of a
    // document are met once and cost no more than this (a node-based set
    // costs an allocation per text).
    std::vector<std::uint64_t> met = std::vector<std::uint64_t>(1024, 0);
    std::size_t metCount = 0;

    // Notes a text met; true when it was met before (or shares its hash with one that was).
    bool metBefore(const QString& text) {
        const std::uint64_t hash = HashBytes(text.constData(), std::size_t(text.size()) * sizeof(QChar), 0) | 1;
        for (std::size_t i = slot(hash);; i = (i + 1) & (met.size() - 1)) {
            if (met[i] == hash) return true;
            if (met[i]) continue;
            met[i] = hash;
            if (++metCount * 2 > met.size()) {
                std::vector<std::uint64_t> old(met.size() * 2, 0);
                old.swap(met);
                for (const std::uint64_t h : old)
                    if (h) {
                        std::size_t j = slot(h);
                        while (met[j]) j = (j + 1) & (met.size() - 1);
                        met[j] = h;
                    }
            }
            return false;
        }
    }
    std::size_t slot(std::uint64_t hash) const { return std::size_t(hash) & (met.size() - 1); }
};

// The layout of one label being watched.
struct Recording {
    const TplCustomLabel* label = nullptr;
    std::vector<Question> questions;
    bool shareable = true;
    Recording* outer = nullptr;
};

namespace {
thread_local Recording* g_recording = nullptr;

Recording* recordingOf(const TplCustomLabel& label) {
    return g_recording && g_recording->label == &label ? g_recording : nullptr;
}

// Notes a question without an input; asked once per layout is enough (the
// label does not change while it is laid out).
void noteOnce(const TplCustomLabel& label, Question::Kind kind, float number, TPropChoose prop = TPropChoose(0)) {
    Recording* r = recordingOf(label);
    if (!r) return;
    for (const Question& q : r->questions)
        if (q.kind == kind && q.prop == prop) return;
    Question q;
    q.kind = kind;
    q.prop = prop;
    q.number = number;
    r->questions.push_back(std::move(q));
}
} // namespace

LabelSizeMemo::LabelSizeMemo() : m_store(new Store), m_outer(g_memo) { g_memo = this; }

LabelSizeMemo::~LabelSizeMemo() {
    g_memo = m_outer;
    delete m_store;
}

bool LabelSizeMemo::active() { return g_memo && !g_memo->m_sizing; }

LabelSizeMemo::Sizing::Sizing(TplCustomLabel& label, int width) : m_memo(g_memo), m_label(label), m_width(width) {
    LabelSizeMemo* memo = m_memo;
    if (!memo) return;
    memo->m_sizing = true;
    // A label shown in a state or evaluated in another style answers its
    // cascade on another way; it is laid out as always.
    if (label.evaluationStyle() || label.state() != hsNormal) return;
    Store& store = *memo->m_store;
    const QString text = label.text();
    if (!store.metBefore(text)) return;
    Bucket& bucket = store.texts[text];
    for (const Kept& k : bucket.kept) {
        if (k.width != width || k.owner != label.owner() || *k.kind != typeid(label)) continue;
        bool alike = true;
        for (const Question& q : k.questions)
            if (!answersAlike(label, q)) {
                alike = false;
                break;
            }
        if (alike) {
            m_found = true;
            m_size = k.size;
            ++memo->m_hits;
            return;
        }
    }
    if (bucket.kept.size() >= MaxKeptPerText) return;
    m_recording = std::make_unique<Recording>();
    m_recording->label = &label;
    m_recording->outer = g_recording;
    g_recording = m_recording.get();
    LabelAsked::watched::count.fetch_add(1, std::memory_order_relaxed);
}

LabelSizeMemo::Sizing::~Sizing() {
    if (m_memo) m_memo->m_sizing = false;
    if (!m_recording) return;
    g_recording = m_recording->outer;
    LabelAsked::watched::count.fetch_sub(1, std::memory_order_relaxed);
}

void LabelSizeMemo::Sizing::laidOut(QSize size) {
    if (!m_recording || !m_recording->shareable) return;
    Kept k;
    k.width = m_width;
    k.owner = m_label.owner();
    k.kind = &typeid(m_label);
    k.questions = std::move(m_recording->questions);
    k.size = size;
    m_memo->m_store->texts[m_label.text()].kept.push_back(std::move(k));
    // Kept once: the questions are gone.
    m_recording->shareable = false;
}

namespace LabelAsked::watched {

namespace {
// Notes a question of the label's cascade: the same question with the same
// input has the same answer.
void noteCascade(Recording& r, TPropChoose prop, int edge, bool withAncestors, const TCascaded& input, bool found,
                 const TCascaded& answer) {
    for (const Question& q : r.questions)
        if (q.kind == Question::Cascade && q.prop == prop && q.edge == edge && q.withAncestors == withAncestors &&
            sameValue(q.input, input))
            return;
    Question q;
    q.prop = prop;
    q.edge = edge;
    q.withAncestors = withAncestors;
    q.input = input;
    q.found = found;
    q.value = answer;
    r.questions.push_back(std::move(q));
}
} // namespace

bool resolve(const TplCustomLabel& label, TPropChoose prop, int edge, bool withAncestors, TCascaded& out) {
    Recording* r = recordingOf(label);
    if (!r) return ResolveCSS(&label, prop, edge, withAncestors, out);
    const TCascaded input = out;
    const bool found = ResolveCSS(&label, prop, edge, withAncestors, out);
    noteCascade(*r, prop, edge, withAncestors, input, found, out);
    return found;
}

void noteResolved(const TplCustomLabel& label, TPropChoose prop, int edge, const TCascaded& input, bool found,
                  const TCascaded& answer) {
    if (Recording* r = recordingOf(label)) noteCascade(*r, prop, edge, true, input, found, answer);
}

float fontSizePx(TplCustomLabel& label) {
    const float px = label.FontSizePx();
    noteOnce(label, Question::FontSize, px);
    return px;
}

void adornText(const TplCustomLabel& label, QString& prefix, QString& text, QString& suffix) {
    label.AdornText(prefix, text, suffix);
    Recording* r = recordingOf(label);
    if (!r) return;
    for (const Question& q : r->questions)
        if (q.kind == Question::Adorn) return;
    Question q;
    q.kind = Question::Adorn;
    q.prefix = prefix;
    q.text = text;
    q.suffix = suffix;
    r->questions.push_back(std::move(q));
}

bool wrapsPreformatted(const TplCustomLabel& label) {
    const bool wraps = label.WrapsPreformatted();
    noteOnce(label, Question::WrapsPreformatted, float(wraps));
    return wraps;
}

bool justifiesLastLine(const TplCustomLabel& label) {
    const bool justifies = label.JustifiesLastLine();
    noteOnce(label, Question::JustifiesLastLine, float(justifies));
    return justifies;
}

bool autoWidth(const TplCustomLabel& label) {
    const bool automatic = direct::autoWidth(label);
    noteOnce(label, Question::AutoWidth, float(automatic));
    return automatic;
}

float styleOwnerFontSizePx(const TplCustomLabel& label, TPropChoose prop, const void* source) {
    const float px = direct::styleOwnerFontSizePx(label, source);
    noteOnce(label, Question::OwnerFontSize, px, prop);
    return px;
}

void notShareable(const TplCustomLabel& label) {
    if (Recording* r = recordingOf(label)) r->shareable = false;
}

bool watching(const TplCustomLabel& label) { return recordingOf(label) != nullptr; }

} // namespace LabelAsked::watched

} // namespace pl
