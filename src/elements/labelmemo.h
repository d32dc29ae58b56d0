// Sizes of label text shared between labels that would lay it out alike.
//
// Laying out a label's text asks the label itself a few questions: its
// resolved styles, its font size, what its kind puts around the text, how
// it wraps and sizes. Everything else comes from the text, from templates
// and fonts, and from the document's names, which stay put while a document
// is placed. So two labels of one document with the same text that answer
// every question alike get the same size. Sites repeat their texts (footers,
// boxes, buttons of every page), and placing a document lays out every label
// that sizes itself.
//
// The questions go through LabelAsked: while a layout is watched, each
// question and its answer are kept, and a later label of the same text is
// asked them again instead of laying out anew.
#pragma once

#include "elements/pllabel.h"
#include "model/resolve.h"
#include "model/style.h"

#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

namespace pl {

// While one lives (placing a document after reading it), labels that size
// their text share sizes. Nothing but the placing may change the document
// meanwhile.
class LabelSizeMemo {
public:
    LabelSizeMemo();
    ~LabelSizeMemo();
    LabelSizeMemo(const LabelSizeMemo&) = delete;
    LabelSizeMemo& operator=(const LabelSizeMemo&) = delete;

    // Sizes given from the memo instead of a layout.
    int hits() const { return m_hits; }
    // Whether one lives on this thread and no label is being sized under it.
    static bool active();

    // One label's text sized at one width: the size kept for a label that
    // answers alike, or else the layout watched (from the second label of a
    // text on: a text met once is not worth the questions). While one
    // lives, the memo is not active: the label is laid out as without it.
    class Sizing {
    public:
        // For a label without a parse of its text, while a memo lives.
        Sizing(TplCustomLabel& label, int width);
        ~Sizing();
        Sizing(const Sizing&) = delete;
        Sizing& operator=(const Sizing&) = delete;
        // The kept size, if the label answers as the one it was kept for.
        bool kept(QSize& size) const {
            if (m_found) size = m_size;
            return m_found;
        }
        // The size the layout gave; kept for the labels after when watched.
        void laidOut(QSize size);

    private:
        std::unique_ptr<struct Recording> m_recording;
        LabelSizeMemo* m_memo;
        TplCustomLabel& m_label;
        int m_width;
        bool m_found = false;
        QSize m_size;
    };

private:
    struct Store;
    Store* m_store;
    LabelSizeMemo* m_outer;
    bool m_sizing = false;
    int m_hits = 0;
};

// The questions a layout asks of the label itself; each is noted with its
// answer while the label's layout is watched.
namespace LabelAsked {
namespace watched {
// Layouts being watched, on any thread: while there are none, a question
// costs what asking the label costs.
inline std::atomic<int> count{0};
bool resolve(const TplCustomLabel& label, TPropChoose prop, int edge, bool withAncestors, TCascaded& out);
void noteResolved(const TplCustomLabel& label, TPropChoose prop, int edge, const TCascaded& input, bool found,
                  const TCascaded& answer);
float fontSizePx(TplCustomLabel& label);
void adornText(const TplCustomLabel& label, QString& prefix, QString& text, QString& suffix);
bool wrapsPreformatted(const TplCustomLabel& label);
bool justifiesLastLine(const TplCustomLabel& label);
bool autoWidth(const TplCustomLabel& label);
float styleOwnerFontSizePx(const TplCustomLabel& label, TPropChoose prop, const void* source);
void notShareable(const TplCustomLabel& label);
bool watching(const TplCustomLabel& label);
} // namespace watched

inline bool any() { return watched::count.load(std::memory_order_relaxed) != 0; }

// The answers of the questions that are more than a call.
namespace direct {
inline bool autoWidth(const TplCustomLabel& label) {
    const TASXY a = label.RealAutoSize();
    return a == asX || a == asXY;
}
inline float styleOwnerFontSizePx(const TplCustomLabel& label, const void* source) {
    const TplCustomPanel* owner = source ? static_cast<const TStyle*>(source)->ownerElement() : nullptr;
    return owner && owner != &label ? const_cast<TplCustomPanel*>(owner)->FontSizePx() : -1;
}
} // namespace direct

// A property of the label's own cascade (`withAncestors` as ResolveCSS);
// `out` as ResolveCSS leaves it.
inline bool resolve(const TplCustomLabel& label, TPropChoose prop, int edge, bool withAncestors, TCascaded& out) {
    return any() ? watched::resolve(label, prop, edge, withAncestors, out)
                 : ResolveCSS(&label, prop, edge, withAncestors, out);
}
// Notes an answer of the label's cascade got elsewhere: `input` is what
// `out` held before ResolveCSS(&label, prop, edge, true, ...) made `answer`.
inline void noteResolved(const TplCustomLabel& label, TPropChoose prop, int edge, const TCascaded& input, bool found,
                         const TCascaded& answer) {
    if (any()) watched::noteResolved(label, prop, edge, input, found, answer);
}
inline float fontSizePx(TplCustomLabel& label) { return any() ? watched::fontSizePx(label) : label.FontSizePx(); }
inline void adornText(const TplCustomLabel& label, QString& prefix, QString& text, QString& suffix) {
    if (any())
        watched::adornText(label, prefix, text, suffix);
    else
        label.AdornText(prefix, text, suffix);
}
inline bool wrapsPreformatted(const TplCustomLabel& label) {
    return any() ? watched::wrapsPreformatted(label) : label.WrapsPreformatted();
}
inline bool justifiesLastLine(const TplCustomLabel& label) {
    return any() ? watched::justifiesLastLine(label) : label.JustifiesLastLine();
}
// Whether the label sizes its width to its text.
inline bool autoWidth(const TplCustomLabel& label) {
    return any() ? watched::autoWidth(label) : direct::autoWidth(label);
}
// The font size of the element whose style `source` gave the label's
// answer for `prop` (none: null), when that is not the label itself; -1
// when it is the label or no element.
inline float styleOwnerFontSizePx(const TplCustomLabel& label, TPropChoose prop, const void* source) {
    return any() ? watched::styleOwnerFontSizePx(label, prop, source) : direct::styleOwnerFontSizePx(label, source);
}
// The layout read something of the label that is not a question here (the
// elements its text names, its mouse state): it is not shared.
inline void notShareable(const TplCustomLabel& label) {
    if (any()) watched::notShareable(label);
}
// Whether a layout of the label is being watched (answers are noted).
inline bool watching(const TplCustomLabel& label) { return any() && watched::watching(label); }
} // namespace LabelAsked

} // namespace pl
