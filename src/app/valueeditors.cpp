/*
 * These are the value editors' shared protocol and its versions for combo box, spin box, line
 * edit, plain-text edit and check box, plus the colour conversion between style records and
 * QColor. User changes go either to apply, which calls ValueChange at once and sends a live
 * notice, or to markTyped, which leaves the text pending until commit. Leaving a control commits,
 * and the owner then records one step. Escape reverts to the committed text and re-applies it.
 * m_busy wraps every showText call, so signals the control raises while being set apply nothing.
 */
#include "app/valueeditors.h"

#include "model/messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSlider>

namespace pl {

// ---------------------------------------------------------------------------
// Shared protocol

TValueEditor::TValueEditor(QWidget* widget) : m_widget(widget) {}

// Clearing every flag discards a pending edit without telling the owner. m_busy makes the
// control's own change signals pass through refreshing() and do nothing.
void TValueEditor::setCommitted(const QString& text, bool inherited) {
    m_committed = text;
    m_committedInherited = inherited;
    m_modified = m_typed = m_touched = false;
    m_busy = true;
    showText(text);
    m_busy = false;
}

bool TValueEditor::apply() {
    if (refreshing()) return true;
    // Set before ValueChange runs, so a revert re-applies the committed value even when this
    // attempt throws.
    m_touched = true;
    try {
        m_busy = true;
        if (ValueChange) ValueChange(false);
        m_busy = false;
    } catch (const PlError& e) {
        m_busy = false;
        // The focus widget is taken before the owner reports the failure, so the focus can be
        // handed back after the report and the revert.
        QWidget* focus = m_widget->window() ? m_widget->window()->focusWidget() : nullptr;
        if (m_owner) m_owner->editorFailed(*this, e.text());
        revert();
        if (focus) focus->setFocus();
        return false;
    } catch (const std::exception& e) {
        m_busy = false;
        if (m_owner) m_owner->editorFailed(*this, QString::fromUtf8(e.what()));
        revert();
        return false;
    }
    // On success the text is applied: it is no longer only typed, but still uncommitted.
    m_typed = false;
    m_modified = true;
    if (m_owner) m_owner->editorLiveChange(*this);
    return true;
}

void TValueEditor::markTyped() {
    if (refreshing()) return;
    m_typed = true;
    m_modified = true;
    if (m_owner) m_owner->editorLiveChange(*this);
}

bool TValueEditor::commit() {
    // A typed value is applied first. If that apply fails, it has already reverted, and commit
    // returns false without a commit notice.
    if (m_typed && !apply()) return false;
    if (!m_modified) return true;
    m_modified = m_touched = false;
    // The control's current text becomes the committed value, and it is the field's own value, not
    // an inherited one.
    m_committed = editorText();
    m_committedInherited = false;
    if (m_owner) m_owner->editorCommitted(*this);
    return true;
}

void TValueEditor::revert() {
    // Taken before the flags are cleared, because the notice below depends on it.
    const bool changing = m_modified || m_touched;
    m_busy = true;
    showText(m_committed);
    // The selection is restored only when an apply was attempted, since typed-only text never
    // reached it. An inherited committed value passes clear=true, which removes the property.
    if (m_touched && ValueChange) {
        try {
            ValueChange(m_committedInherited);
        } catch (const std::exception&) {
            // The committed value was accepted before; nothing better to restore.
        }
    }
    m_busy = false;
    m_modified = m_typed = m_touched = false;
    if (changing && m_owner) m_owner->editorAbandoned(*this);
}

void TValueEditor::handleFocusOut(Qt::FocusReason reason) {
    // Opening a popup (the combo's list, a menu) does not leave the field.
    if (reason == Qt::PopupFocusReason || refreshing()) return;
    commit();
}

// ---------------------------------------------------------------------------
// Combo box

TValueComboBox::TValueComboBox(bool editable, QWidget* parent) : QComboBox(parent), TValueEditor(this) {
    setEditable(editable);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    installEventFilter(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
        // Leaving an editable combo re-selects the entry matching its text: not a change.
        if (!isModified() && editorText() == committedText()) return;
        apply();
    });
    if (editable) {
        lineEdit()->installEventFilter(this);
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { markTyped(); });
        // Enter applies what was typed (a key the combo also passes on must not apply twice).
        connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
            if (isTyped()) apply();
        });
    }
}

void TValueComboBox::setCompletion(bool on) {
    if (isEditable()) lineEdit()->setCompleter(on ? completer() : nullptr);
    // Turning completion off removes the completer from the combo as well as from its line edit.
    if (!on) setCompleter(nullptr);
}

QString TValueComboBox::editorText() const {
    const QString t = QComboBox::currentText();
    // The "*CLEAR VALUE*" entry reads as empty text, meaning "not set".
    return t == ClearValueItem ? QString() : t;
}

void TValueComboBox::showText(const QString& text) {
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(text.isEmpty() ? -1 : findText(text));
}

TPanelValue TValueComboBox::panelValue() const {
    TPanelValue v;
    v.text = editorText();
    // An editable combo reports where its text sits in the list, or -1 when the text is not an
    // entry.
    v.number = isEditable() ? findText(v.text) : currentIndex();
    return v;
}

void TValueComboBox::setPanelValue(const TPanelValue& v) {
    if (isEditable())
        setCommitted(v.text, v.inherited);
    else
        setCommitted(v.number >= 0 && v.number < count() ? itemText(v.number) : QString(), v.inherited);
}

bool TValueComboBox::eventFilter(QObject* watched, QEvent* e) {
    // While the popup is open, Escape is left to close the popup. Otherwise it reverts the field
    // and is swallowed.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && !view()->isVisible()) {
        revert();
        return true;
    }
    if (e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // The combo and its line edit pass the focus between them.
        QWidget* now = QApplication::focusWidget();
        // Focus passing from the combo to its own line edit, or back, is not leaving the field.
        if (now != this && (!isEditable() || now != lineEdit())) handleFocusOut(reason);
    }
    return QComboBox::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------
// Number field

TMySpinEdit::TMySpinEdit(int min, int max, QWidget* parent) : QSpinBox(parent), TValueEditor(this) {
    setRange(min, max);
    setAlignment(Qt::AlignRight);
    setAccelerated(true);
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this, &TMySpinEdit::changed);
}

void TMySpinEdit::setTrackBar(QSlider* slider) {
    m_slider = slider;
    slider->setFocusPolicy(Qt::NoFocus);
    connect(slider, &QSlider::valueChanged, this, [this](int v) {
        if (m_busy) return;
        setValue(v);
    });
}

void TMySpinEdit::changed(int v) {
    if (m_busy) return;
    // Wrapping only happens when the range allows values outside 0..359. For example, -10 becomes
    // (-10 + 360) % 360 = 350, and 370 becomes (10 + 360) % 360 = 10. m_busy makes the nested
    // valueChanged do nothing, so apply runs once with the wrapped value.
    if (m_wrap && (v < 0 || v > 359)) {
        m_busy = true;
        setValue(((v % 360) + 360) % 360);
        m_busy = false;
    }
    if (m_slider) {
        // m_busy keeps the slider's own valueChanged from setting the field back.
        m_busy = true;
        m_slider->setValue(value());
        m_busy = false;
    }
    apply();
}

void TMySpinEdit::showText(const QString& text) {
    // Text that is not a number shows as 0. Callers hold m_busy, so neither the field's signal nor
    // the slider's applies anything.
    setValue(text.toInt());
    if (m_slider) m_slider->setValue(value());
}

TPanelValue TMySpinEdit::panelValue() const {
    TPanelValue v;
    v.number = value();
    v.text = QString::number(v.number);
    return v;
}

void TMySpinEdit::setPanelValue(const TPanelValue& v) { setCommitted(QString::number(v.number), v.inherited); }

void TMySpinEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        revert();
        return;
    }
    QSpinBox::keyPressEvent(e);
}

void TMySpinEdit::focusOutEvent(QFocusEvent* e) {
    // Text that is no number is never applied: leaving shows the committed value again.
    if (!hasAcceptableInput()) {
        m_busy = true;
        showText(committedText());
        m_busy = false;
    }
    QSpinBox::focusOutEvent(e);
    handleFocusOut(e->reason());
}

// ---------------------------------------------------------------------------
// Text field

TValueEdit::TValueEdit(QWidget* parent) : QLineEdit(parent), TValueEditor(this) {
    connect(this, &QLineEdit::textEdited, this, [this] {
        // With LateChange, each keystroke only marks the text as typed. Without it, every
        // keystroke applies live.
        if (LateChange)
            markTyped();
        else
            apply();
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // Enter applies only text that is still pending, so a second Enter applies nothing again.
        if (LateChange && isTyped()) apply();
    });
}

void TValueEdit::showText(const QString& text) { setText(text); }

TPanelValue TValueEdit::panelValue() const {
    TPanelValue v;
    v.text = text();
    return v;
}

void TValueEdit::setPanelValue(const TPanelValue& v) { setCommitted(v.text, v.inherited); }

void TValueEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        revert();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TValueEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    handleFocusOut(e->reason());
}

// ---------------------------------------------------------------------------
// Memo

TValueMemo::TValueMemo(QWidget* parent) : QPlainTextEdit(parent), TValueEditor(this) {
    // Every edit applies at once. setPlainText from showText also raises textChanged, but m_busy
    // makes that call do nothing.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { apply(); });
}

void TValueMemo::showText(const QString& text) { setPlainText(text); }

TPanelValue TValueMemo::panelValue() const {
    TPanelValue v;
    v.text = toPlainText();
    return v;
}

void TValueMemo::setPanelValue(const TPanelValue& v) { setCommitted(v.text, v.inherited); }

void TValueMemo::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        revert();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TValueMemo::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    handleFocusOut(e->reason());
}

// ---------------------------------------------------------------------------
// Check box

TValueCheckBox::TValueCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent), TValueEditor(this) {
    // clicked comes only from the user, not from setChecked, so showText applies nothing.
    connect(this, &QCheckBox::clicked, this, [this] { apply(); });
}

// Only "1" checks the box; any other text leaves it unchecked.
void TValueCheckBox::showText(const QString& text) { setChecked(text == QLatin1String("1")); }

TPanelValue TValueCheckBox::panelValue() const {
    TPanelValue v;
    v.number = isChecked();
    return v;
}

void TValueCheckBox::setPanelValue(const TPanelValue& v) {
    setCommitted(v.number ? QStringLiteral("1") : QStringLiteral("0"), v.inherited);
}

void TValueCheckBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        revert();
        return;
    }
    QCheckBox::keyPressEvent(e);
}

void TValueCheckBox::focusOutEvent(QFocusEvent* e) {
    QCheckBox::focusOutEvent(e);
    handleFocusOut(e->reason());
}

// ---------------------------------------------------------------------------
// Colours

QColor ToQColor(TCSSColor c) {
    // The undefined and transparent sentinels are handled before unpacking. A style colour keeps
    // red in the low byte, then green, then blue, and its top byte is inverted alpha. For example,
    // 0x800000FF gives red 255 with alpha 255 - 128 = 127, and a top byte of 0 is opaque.
    if (c == CSSColorUndefined) return QColor();
    if (c == CSSColorTransparent) return QColor(0, 0, 0, 0);
    if (IsSystemColor(c)) c = SystemColorToRGB(c);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), 255 - int((c >> 24) & 0xFF));
}

TCSSColor FromQColor(const QColor& q) {
    if (!q.isValid()) return CSSColorUndefined;
    // Any fully transparent QColor becomes the transparent sentinel, so its RGB is lost.
    if (q.alpha() == 0) return CSSColorTransparent;
    return TCSSColor(q.red()) | TCSSColor(q.green()) << 8 | TCSSColor(q.blue()) << 16 |
           TCSSColor(255 - q.alpha()) << 24;
}

TColorButton::TColorButton(const QString& caption, QWidget* parent) : QToolButton(parent) {
    setText(caption);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(false);
    setColor(CSSColorUndefined);
}

void TColorButton::setColor(TCSSColor c) {
    m_color = c;
    QPixmap swatch(16, 16);
    // A 16x16 swatch on a transparent background becomes the button's icon.
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    const QColor q = ToQColor(c);
    // An undefined or transparent colour has nothing to paint, so a grey box with a diagonal
    // stroke is drawn instead.
    if (!q.isValid() || q.alpha() == 0) {
        // No colour of its own: a crossed box.
        p.setPen(Qt::gray);
        p.drawRect(1, 1, 13, 13);
        p.drawLine(1, 14, 14, 1);
    } else {
        // White goes under the colour, so a partly transparent colour is shown against white.
        p.fillRect(QRect(1, 1, 14, 14), Qt::white);
        p.fillRect(QRect(1, 1, 14, 14), q);
        p.setPen(Qt::darkGray);
        p.drawRect(1, 1, 13, 13);
    }
    p.end();
    setIcon(QIcon(swatch));
    // An undefined colour has no tooltip, while transparent gets its colour text.
    setToolTip(q.isValid() ? CSSColorToText(c) : QString());
}

} // namespace pl
