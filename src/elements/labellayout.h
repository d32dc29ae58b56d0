// Lines of a label's parsed text, laid out with the inline rules labels
// support, measured in the fonts the browser would use, and painted.
#pragma once

#include "elements/labeltext.h"

#include <QRect>
#include <climits>

class QPainter;

namespace pl {

inline constexpr int UnboundedWidth = INT_MAX;

struct TLabelLine {
    int x = 0, y = 0;
    int insets[4] = {0, 0, 0, 0}; // left, top, right, bottom
    int indent = 0;
    int availWidth = UnboundedWidth;
    int topOffset = 0, height = 0;
    int contentWidth = 0;
    int firstChar = 0, endChar = 0;
    std::vector<TStyleTree*> spans; // outermost first
    bool softBreak = false;
    int bottom = 0;
};

struct TLabelLayout {
    TLabelText text;
    bool parsed = false;
    std::vector<int> advance, leftExtra, rightExtra, width;
    bool measured = false;
    // What line breaking and alignment changed in the measures (blanks
    // dropped, italic overhang, justification), each with the values before;
    // undone for the next width, so the measures are kept once.
    struct Change {
        int index, advance, rightExtra, width;
    };
    std::vector<Change> changes;
    std::vector<TLabelLine> lines;
    int layoutWidth = -1;
    int naturalWidth = 0, totalHeight = 0;
};

// Whether text can be measured (fonts need the GUI application).
bool CanMeasureText();

// Parses when needed and lays out for `width` (UnboundedWidth: no wrapping);
// lines for the same width are reused. False when text cannot be measured.
bool LayoutLabel(TplCustomLabel& label, TLabelLayout& layout, int width);

// Paints the laid-out text into the label's content box `content`.
void PaintLabel(TplCustomLabel& label, TLabelLayout& layout, QPainter& p, const QRect& content);

// The text of a list item's marker for its number: "1.", "iv.", "AA." ...;
// empty for the figures (disc, circle, square) and for none.
QString ListMarkerText(TCSSListStyleType type, int number);

// The character under `point` (content coordinates of the laid-out text), or -1.
int CharacterAt(const TLabelLayout& layout, QPoint point);
// The spans under `point`, innermost first (the root last); empty when none.
std::vector<const TStyleTree*> SpansAt(const TLabelLayout& layout, QPoint point);

} // namespace pl
