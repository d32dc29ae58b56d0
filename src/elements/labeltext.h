// The parsed text of a label: a tree of spans, one per tag, over the
// characters the label shows, each span styled by the element or template
// its tag names.
#pragma once

#include <cstdint>

#include "model/style.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace pl {

class TplCustomLabel;
class TplCustomPanel;

struct TStyleTree {
    int openPos = 0, closePos = 0; // 1-based position of the tag name in Text; 0 = outside Text
    bool isElementRef = false;     // the tag names a document element, not a template
    QString tagName;               // lower case; "#notag" for the root
    TStyleTree* parent = nullptr;
    std::vector<std::unique_ptr<TStyleTree>> children;
    const TplCustomPanel* styleSource = nullptr; // none for the root: the label itself
    std::unique_ptr<TStyle> inlineStyle;         // the tag's style attribute; before the source
    int firstChar = 0, endChar = 0;              // range of the plain text, end exclusive
    TCSSWhiteSpace whiteSpace = cwsNormal;
    bool isReplaced = false; // shows its source's picture instead of text
    bool isBlock = false;
    bool hasOwnBox = false;  // an inline button: its box encloses its content
    float fontSizePx = 16;
    int insets[4] = {0, 0, 0, 0}; // left, top, right, bottom: margin + border + padding
    int replacedWidth = 0;
    int fontHeight = 0, fontAscent = 0;
    int fontLeading = 0; // the font's line gap: part of a "normal" line height
    int boxHeight = 0, halfLeading = 0, boxTop = 0;
    // vertical-align top (1) or bottom (2): placed against the line box
    // instead of the parent's baseline; boxTop then is the baseline place.
    std::uint8_t lineAligned = 0;
    // Line geometry recorded while lines are placed.
    int blockLeft = 0, blockRight = 0;
    int paintedTop = 0;
    // The span that answers for this one's fonts and spacing (itself when
    // none), found when the text is first measured.
    const TStyleTree* answeredBy = nullptr;
};

// Characters without a glyph of their own: an empty element's place and a forced line break.
inline constexpr char16_t EmptyElementChar = 0x0002;
inline constexpr char16_t LineBreakChar = 0x000A;
// Tags nested deeper than this open no span of their own.
inline constexpr int MaxSpanDepth = 200;

struct TLabelText {
    std::unique_ptr<TStyleTree> root;
    QString plain;                         // the characters shown, 0-based
    std::vector<TStyleTree*> charSpans;    // innermost span of each character
    // Source range in Text of each character (1-based, end exclusive; 0 = outside);
    // a character standing for a tag has the range of the tag's name. Only
    // when asked for: placing a caret needs it, laying out does not.
    std::vector<std::pair<int, int>> charTrack;
    // Embedding level of each character in the bidirectional order (odd:
    // right to left); empty when every paragraph reads left to right only.
    std::vector<std::uint8_t> levels;
    // With levels: where each paragraph starts and its base level.
    std::vector<std::pair<int, std::uint8_t>> paragraphs;
};

// The base level of the paragraph holding character `index` (0 without levels).
std::uint8_t ParagraphLevel(const TLabelText& text, int index);

// The embedding levels of one paragraph of `text` whose base level is
// `baseLevel` (0 left to right, 1 right to left), by the bidirectional
// algorithm without explicit embeddings: the order browsers give text whose
// markup sets no direction of its own. `levels` holds one entry per UTF-16
// unit; the second unit of a surrogate pair takes the level of the first.
void ResolveBidiLevels(QStringView text, std::uint8_t baseLevel, std::uint8_t* levels);

// The visual order of items with the given levels, left to right: the
// indexes of `levels`, each run at a level or above reversed from the
// highest level down to the lowest odd one.
std::vector<int> VisualOrder(const std::vector<std::uint8_t>& levels);

// Whether a tag name (lower case, without attributes) is one the label text
// knows without a document element of that name: "br", a template or an
// inline tag without a look of its own. Other names show struck through.
bool IsKnownTextTag(const QString& name);

// Parses the label's text (with what its style and kind put around it);
// with `trackChars` also each character's source range.
TLabelText ParseLabelText(TplCustomLabel& label, bool trackChars = false);

// Resolves a property for the text of `span`: its style source in the state it
// shows, then, for inherited properties, the enclosing spans; the root asks
// the label itself.
bool ResolveSpanCSS(const TplCustomLabel& label, const TStyleTree& span, TPropChoose prop, int edge, TCascaded& out,
                    const TStyleTree** declaredBy = nullptr);

// While one lives, the label's own answers to span resolutions are kept:
// spans without a declaration of their own ask the label for the same few
// properties again and again. The document must not change meanwhile. Of a
// kept answer only the asked property's fields and the source are meaningful.
class LabelAnswersScope {
public:
    explicit LabelAnswersScope(const TplCustomLabel& label);
    ~LabelAnswersScope();
    LabelAnswersScope(const LabelAnswersScope&) = delete;
    LabelAnswersScope& operator=(const LabelAnswersScope&) = delete;

    // The label's resolution with its ancestors, kept or made.
    static bool resolve(const TplCustomLabel& label, TPropChoose prop, int edge, TCascaded& out);

private:
    struct Answer {
        bool found = false;
        TCascaded value;
    };
    const TplCustomLabel& m_label;
    LabelAnswersScope* m_outer;
    std::vector<Answer> m_answers;
    std::array<std::int16_t, PropChooseCount * 5> m_slots; // by property and edge: the answer's index, or -1
};

} // namespace pl
