/*
 * Check boxes and radio buttons are labels whose markup gets one self-closing box tag added by
 * AdornText, which the label layout then places like any other character. GlyphSquares walks the
 * laid-out lines and sums character widths to find where each box tag sits, and PaintContent
 * paints the label before drawing the box into those squares. Each setter stores the new state and
 * calls redisplay, which drops the cached layout so the next layout sees the tag for the new
 * state. A radio button's setChecked also unchecks the other radio buttons of its parent.
 */
#include "elements/plcheckbox.h"

#include "elements/labellayout.h"

#include <QPainter>

namespace pl {

namespace {

// Names of the TLeftRight values in declaration order: index 0 is taLeftJustify, index 1 is
// taRightJustify.
constexpr std::string_view leftRightNames[] = {"taLeftJustify", "taRightJustify"};

// The square a box is drawn in: at most 13 pixels, centred in its cell.
QRect glyphSquare(const QRect& cell) {
    // Example: a 20×16 cell gives size 13, placed 3 pixels in from the left and 1 pixel down from
    // the top; any size below 5 gives an empty rect, which paintGlyph skips.
    const int size = std::min({13, cell.width(), cell.height()});
    if (size < 5) return QRect();
    return QRect(cell.left() + (cell.width() - size) / 2, cell.top() + (cell.height() - size) / 2, size, size);
}

// The box of a check box or radio button, as browsers draw it.
void paintGlyph(QPainter& p, const QRect& square, bool radio, bool checked) {
    if (square.isEmpty()) return;
    // With a one-pixel pen, a w×h outline covers w+1 by h+1 pixels, so shrinking by one keeps the
    // outline inside the square.
    const QRect box = square.adjusted(0, 0, -1, -1);
    p.save();
    // Only the circle is antialiased, so the square's edges stay on whole pixels; the check mark
    // turns antialiasing on for itself further down.
    p.setRenderHint(QPainter::Antialiasing, radio);
    p.setPen(QColor(0x76, 0x76, 0x76));
    p.setBrush(Qt::white);
    if (radio) {
        p.drawEllipse(box);
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x33, 0x33, 0x33));
            // For a 13-pixel square the box is 12 across, so the dot is 5 across.
            p.drawEllipse(QRectF(box).adjusted(3.5, 3.5, -3.5, -3.5));
        }
    } else {
        p.drawRect(box);
        if (checked) {
            QPen pen(QColor(0x33, 0x33, 0x33), 2);
            p.setPen(pen);
            p.setRenderHint(QPainter::Antialiasing, true);
            const QRectF b(box);
            // The mark runs from the left middle down to a point 42% across near the bottom, then
            // up to the top right.
            p.drawPolyline(QPolygonF({QPointF(b.left() + 2.5, b.center().y()), QPointF(b.left() + b.width() * 0.42, b.bottom() - 3),
                                      QPointF(b.right() - 2.5, b.top() + 3)}));
        }
    }
    p.restore();
}

} // namespace

template <> const EnumInfo& enumInfo<TLeftRight>() {
    static const EnumInfo i{"TLeftRight", leftRightNames};
    return i;
}

TplCheckBox::TplCheckBox() { SetAutoSizeXY(asXY); }

void TplCheckBox::redisplay() {
    // The layout must be dropped before the recompute so it is rebuilt with the current tag; while
    // loading, nothing is recomputed here.
    DropTextLayout();
    if (!isLoading()) CSSToWinControl(chSize | chContent | chTextLayout | chRepaintAll);
}

void TplCheckBox::setAlignment(TLeftRight a) {
    if (a == m_alignment) return;
    m_alignment = a;
    redisplay();
}

void TplCheckBox::setChecked(bool v) {
    if (v == m_checked) return;
    m_checked = v;
    redisplay();
}

void TplCheckBox::loaded() {
    // The base runs first so the loaded Checked property is in place before it is captured as the
    // value that RestoreInitialValue returns to.
    TplLabel::loaded();
    CaptureInitialValue();
}

void TplCheckBox::AdornText(QString& prefix, QString& text, QString& suffix) const {
    TplLabel::AdornText(prefix, text, suffix);
    // For example "<checkboxdown/>"; with taRightJustify it goes at the end of the prefix, so the
    // box comes before the text, otherwise it goes at the front of the suffix, so the box follows
    // the text.
    const QString glyph = QLatin1Char('<') + GlyphTag(m_checked) + QStringLiteral("/>");
    if (m_alignment == taRightJustify)
        prefix += glyph;
    else
        suffix = glyph + suffix;
}

std::vector<QRect> TplCheckBox::GlyphSquares() {
    std::vector<QRect> squares;
    // Horizontally inset(3) and inset(4) are taken off, vertically inset(1) and inset(2); the
    // width passed to the layout is never below zero.
    const QRect content(inset(3), inset(1), width() - inset(3) - inset(4), height() - inset(1) - inset(2));
    const TLabelLayout* layout = TextLayout(std::max(0, content.width()));
    if (!layout) return squares;
    const QString tag = GlyphTag(m_checked);
    for (const TLabelLine& line : layout->lines) {
        // x moves one character at a time by its width; a box's cell starts at x plus the
        // character's leftExtra, is advance wide, and is trimmed vertically by the span's insets 1
        // and 3.
        int x = content.left() + line.x + line.insets[0];
        const int lineTop = content.top() + line.y;
        for (int k = line.firstChar; k < line.endChar; ++k) {
            const TStyleTree* span = layout->text.charSpans[std::size_t(k)];
            // Only the tag for the current state is matched.
            if (span->tagName == tag) {
                const int cellX = x + layout->leftExtra[std::size_t(k)];
                const int top = lineTop + span->boxTop - line.topOffset + span->insets[1];
                squares.push_back(glyphSquare(QRect(cellX, top, layout->advance[std::size_t(k)],
                                                    span->boxHeight - span->insets[1] - span->insets[3])));
            }
            x += layout->width[std::size_t(k)];
        }
    }
    return squares;
}

QRect TplCheckBox::GlyphRect() {
    const std::vector<QRect> squares = GlyphSquares();
    if (squares.empty()) return QRect();
    // The box goes before the text, or after it.
    return m_alignment == taRightJustify ? squares.front() : squares.back();
}

void TplCheckBox::PaintContent(QPainter& p) {
    TplLabel::PaintContent(p);
    // The box template has no picture of its own: draw it into its place.
    const bool radio = GlyphTag(m_checked).startsWith(QLatin1String("radio"));
    for (const QRect& square : GlyphSquares()) paintGlyph(p, square, radio, m_checked);
}

const ClassProps& TplCheckBox::staticProps() {
    using C = TplCheckBox;
    static const ClassProps props = [] {
        ClassProps c{&TplLabel::staticProps(), {}};
        c.props = {enumProp<TLeftRight, C>("Alignment", &C::alignment, &C::setAlignment, taRightJustify),
                   boolProp<C>("Checked", &C::checked, &C::setChecked, false),
                   strProp<C>("Value", &C::value, &C::setValue, true)};
        return c;
    }();
    return props;
}

// ---- radio buttons

void TplRadioButton::setChecked(bool v) {
    // Without this, re-checking a button that is already checked would still uncheck its siblings.
    if (v == checked()) return;
    TplCheckBox::setChecked(v);
    // Unchecking a sibling passes false, which stops here, so the loop does not recurse; while
    // loading, the stored states are kept as they are.
    if (!v || isLoading() || !parent()) return;
    for (TControlBase* sibling : parent()->children())
        if (auto* other = dynamic_cast<TplRadioButton*>(sibling); other && other != this) other->setChecked(false);
}

// Radio buttons have the same properties as check boxes.
const ClassProps& TplRadioButton::staticProps() { return TplCheckBox::staticProps(); }

} // namespace pl
