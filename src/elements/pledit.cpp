/*
 * Three form fields: a single-line text field, a text area and a file field. Each normalizes line
 * breaks in setText, stores the result in m_value, and redisplays only when the value changed.
 * Each DisplayMarkup turns the value into label markup for the shared text layout. The file field
 * reserves room on the right for a browse button and paints it after the text.
 */
#include "elements/pledit.h"

#include "elements/labellayout.h"
#include "elements/markup.h"
#include "elements/templates.h"
#include "model/cssvalues.h"

#include <QFontMetrics>
#include <QPainter>

namespace pl {

namespace {

// A value shows literally; an empty one still takes a line.
QString shownValue(const QString& value) { return value.isEmpty() ? QStringLiteral(" ") : EscapeMarkup(value, true); }

// CRLF is replaced first so it becomes one line feed, not two: "a\r\nb\rc" becomes "a\nb\nc".
QString withLineFeeds(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

} // namespace

// ---- text field

TplEdit::TplEdit() { setBounds(left(), top(), 121, height()); }

void TplEdit::setText(const QString& text) {
    QString t = text;
    // "a\r\nb" becomes "a b": the CR turns into a space and the LF is dropped.
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.remove(QLatin1Char('\n'));
    if (t == m_value) return;
    m_value = t;
    Redisplay();
}

void TplEdit::setPassword(bool v) {
    if (v == m_password) return;
    m_password = v;
    Redisplay();
}

QString TplEdit::DisplayMarkup() const {
    // One asterisk per UTF-16 unit; an empty password falls through and shows as a single space.
    if (m_password && !m_value.isEmpty()) return QString(m_value.size(), QLatin1Char('*'));
    return shownValue(m_value);
}

bool TplTextField::TypeText(const QString& typed) {
    if (m_readOnly || typed.isEmpty()) return false;
    const QString before = m_value;
    setText(m_value + typed);
    // setText strips line breaks, so typing only "\n" leaves the value unchanged and returns
    // false.
    return m_value != before;
}

bool TplTextField::Backspace() {
    if (m_readOnly || m_value.isEmpty()) return false;
    setText(m_value.left(m_value.size() - 1));
    return true;
}

const ClassProps& TplEdit::staticProps() {
    using C = TplEdit;
    static const ClassProps props = [] {
        ClassProps c{&TplCustomEdit::staticProps(), {}};
        // The Text property has no plain setter; setStr calls setText, so loaded text gets the
        // same line-break handling.
        PropDesc text = strProp<C>("Text", &C::value, nullptr, true);
        text.setStr = [](TPersistent& o, const QString& v) { self<C>(o).setText(v); };
        c.props = {boolProp<C>("ReadOnly", &C::readOnly, &C::setReadOnly, false),
                   boolProp<C>("Password", &C::password, &C::setPassword, false), text};
        return c;
    }();
    return props;
}

// ---- text area

TplMemo::TplMemo() {
    // No autosize: the area stays at its 185×89 default.
    SetAutoSizeXY(asNone);
    setBounds(left(), top(), 185, 89);
}

void TplMemo::setText(const QString& text) {
    const QString t = withLineFeeds(text);
    if (t == m_value) return;
    m_value = t;
    Redisplay();
}

void TplMemo::setWrap(bool v) {
    if (v == m_wrap) return;
    m_wrap = v;
    Redisplay();
}

QString TplMemo::DisplayMarkup() const { return shownValue(m_value); }

const ClassProps& TplMemo::staticProps() {
    using C = TplMemo;
    static const ClassProps props = [] {
        ClassProps c{&TplCustomEdit::staticProps(), {}};
        PropDesc text = strProp<C>("Text", &C::value, nullptr, true);
        text.setStr = [](TPersistent& o, const QString& v) { self<C>(o).setText(v); };
        c.props = {boolProp<C>("ReadOnly", &C::readOnly, &C::setReadOnly, false), text,
                   boolProp<C>("Wrap", &C::wrap, &C::setWrap, true)};
        return c;
    }();
    return props;
}

// ---- file field

TplFileField::TplFileField() {
    SetAutoSizeXY(asXY);
    setBounds(left(), top(), 226, height());
}

void TplFileField::setText(const QString& text) {
    QString t = text;
    // Unlike the text field, CR is removed rather than turned into a space: "a\r\nb" becomes "ab".
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    if (t == m_value) return;
    m_value = t;
    Redisplay();
}

QString TplFileField::DisplayMarkup() const { return shownValue(m_value); }

QFont TplFileField::buttonFont() {
    // The button template's family at the field's size.
    QFont f = ElementFont(*this);
    // With no template, or a template without a family, the element's own font is kept.
    if (TplCustomPanel* t = FindTemplate(QStringLiteral("filebutton"))) {
        if (!t->resolvedFontFamily().isEmpty()) f.setFamily(BrowserFontFamily(t->resolvedFontFamily()));
    }
    return f;
}

int TplFileField::buttonWidth() {
    if (!CanMeasureText()) return 0;
    // Text, the template's paddings (9 each side) and its 2-pixel borders.
    return QFontMetrics(buttonFont()).horizontalAdvance(BrowseButtonText()) + 2 * 9 + 2 * 2;
}

int TplFileField::ExtraWidth() {
    const int w = buttonWidth();
    // The 4 pixels are the gap between text and button; PaintContent leaves the same gap.
    return w > 0 ? w + 4 : 0;
}

QRect TplFileField::BrowseButtonRect() {
    const int w = buttonWidth();
    const int right = width() - inset(4);
    // The button's right edge is at width() - inset(4) and its top at inset(1); its height is the
    // content height, never below zero.
    return QRect(right - w, inset(1), w, std::max(0, height() - inset(1) - inset(2)));
}

void TplFileField::PaintContent(QPainter& p) {
    TplCustomPanel::PaintContent(p);
    const QRect button = BrowseButtonRect();
    // The text area ends 4 pixels before the button.
    const QRect content(inset(3), inset(1), std::max(0, button.left() - 4 - inset(3)), button.height());
    if (TLabelLayout* layout = TextLayout(content.width())) PaintLabel(*this, *layout, p, content);
    if (button.width() <= 0 || button.height() <= 0) return;
    // A raised face with the classic 3D edges, as browsers draw it.
    p.save();
    // White top and left edges, dark bottom and right edges, and a grey line one pixel inside the
    // bottom and right.
    p.fillRect(button, QColor(0xF0, 0xF0, 0xF0));
    p.setPen(Qt::white);
    p.drawLine(button.topLeft(), button.topRight() - QPoint(1, 0));
    p.drawLine(button.topLeft(), button.bottomLeft() - QPoint(0, 1));
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawLine(button.bottomLeft(), button.bottomRight());
    p.drawLine(button.topRight(), button.bottomRight());
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(button.bottomLeft() + QPoint(1, -1), button.bottomRight() - QPoint(1, 1));
    p.drawLine(button.topRight() + QPoint(-1, 1), button.bottomRight() - QPoint(1, 1));
    p.setPen(Qt::black);
    p.setFont(buttonFont());
    p.drawText(button, Qt::AlignCenter, BrowseButtonText());
    p.restore();
}

const ClassProps& TplFileField::staticProps() {
    using C = TplFileField;
    static const ClassProps props = [] {
        ClassProps c{&TplCustomEdit::staticProps(), {}};
        PropDesc text = strProp<C>("Text", &C::value, nullptr, true);
        text.setStr = [](TPersistent& o, const QString& v) { self<C>(o).setText(v); };
        c.props = {text};
        return c;
    }();
    return props;
}

} // namespace pl
