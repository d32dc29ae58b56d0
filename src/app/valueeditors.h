// The property panel's value editors: fields that apply their value to the
// selection while the user works in them and turn a whole series of changes
// into one undo step when they are left (or none, when Escape reverts them).
#pragma once

#include "documents/panelmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <functional>

class QSlider;

namespace pl {

class TValueEditor;

// Who hears an editor's notices: the panel, or a dialog that uses the editors.
class TValueEditorOwner {
public:
    virtual ~TValueEditorOwner() = default;
    // Set while the owner fills its controls: editors then apply nothing.
    virtual bool refreshing() const = 0;
    virtual void editorLiveChange(TValueEditor& editor) = 0;
    virtual void editorCommitted(TValueEditor& editor) = 0;
    virtual void editorAbandoned(TValueEditor& editor) = 0;
    virtual void editorFailed(TValueEditor& editor, const QString& text) = 0;
};

class TValueEditor {
public:
    explicit TValueEditor(QWidget* widget);
    virtual ~TValueEditor() = default;
    TValueEditor(const TValueEditor&) = delete;
    TValueEditor& operator=(const TValueEditor&) = delete;

    // The caption of the undo step the editor produces.
    QString ChangeReason;
    // Applies the control's value; `clear` removes the property instead
    // (reverting to a committed value that was inherited). May raise PlError.
    std::function<void(bool clear)> ValueChange;
    // The property the editor shows (panel pages fill it from the model).
    TPanelProp prop = TPanelProp::Count;

    void setOwner(TValueEditorOwner* owner) { m_owner = owner; }
    QWidget* widget() const { return m_widget; }

    // Setting from the program: stored as committed, not modified, no events.
    void setCommitted(const QString& text, bool inherited);
    QString committedText() const { return m_committed; }
    bool committedInherited() const { return m_committedInherited; }
    bool isModified() const { return m_modified; }

    // The control's value as the model takes it, and back.
    virtual TPanelValue panelValue() const = 0;
    virtual void setPanelValue(const TPanelValue& v) = 0;

    // Applies what is still only typed, then tells the owner; false when the apply failed.
    bool commit();
    // Back to the committed value; tells the owner when a change was under way.
    void revert();

protected:
    virtual QString editorText() const = 0;
    virtual void showText(const QString& text) = 0; // no events
    bool refreshing() const { return m_busy || (m_owner && m_owner->refreshing()); }
    // Applies the control's value to the selection and sends the live-change notice.
    bool apply();
    // The value was typed but is not applied yet (it is applied on commit).
    void markTyped();
    bool isTyped() const { return m_typed; }
    void handleFocusOut(Qt::FocusReason reason);
    bool m_busy = false; // the editor sets its own control

private:
    QWidget* m_widget;
    TValueEditorOwner* m_owner = nullptr;
    QString m_committed;
    bool m_committedInherited = false;
    bool m_modified = false;
    bool m_typed = false;
    bool m_touched = false; // an apply was attempted since the last commit
};

// Combo box: editable, or a fixed list (positions are the values; a first
// "*CLEAR VALUE*" entry means "not set").
class TValueComboBox : public QComboBox, public TValueEditor {
    Q_OBJECT
public:
    TValueComboBox(bool editable, QWidget* parent = nullptr);
    TPanelValue panelValue() const override;
    void setPanelValue(const TPanelValue& v) override;
    // Editable combos whose entries are numbers do not complete typed digits.
    void setCompletion(bool on);

protected:
    QString editorText() const override;
    void showText(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Number field with an optional linked slider.
class TMySpinEdit : public QSpinBox, public TValueEditor {
    Q_OBJECT
public:
    TMySpinEdit(int min, int max, QWidget* parent = nullptr);
    // The linked slider: moving it sets the field; it never takes the focus.
    void setTrackBar(QSlider* slider);
    QSlider* TrackBar() const { return m_slider; }
    // The value wraps into 0..359 (angles) while typing or spinning.
    void setWrapDegrees(bool on) { m_wrap = on; }
    TPanelValue panelValue() const override;
    void setPanelValue(const TPanelValue& v) override;

protected:
    QString editorText() const override { return QString::number(value()); }
    void showText(const QString& text) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void changed(int v);
    QSlider* m_slider = nullptr;
    bool m_wrap = false;
};

// Text field; with LateChange it applies only on Enter (and when left).
class TValueEdit : public QLineEdit, public TValueEditor {
    Q_OBJECT
public:
    explicit TValueEdit(QWidget* parent = nullptr);
    bool LateChange = false;
    TPanelValue panelValue() const override;
    void setPanelValue(const TPanelValue& v) override;

protected:
    QString editorText() const override { return text(); }
    void showText(const QString& text) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// Multi-line text; Enter inserts a line break.
class TValueMemo : public QPlainTextEdit, public TValueEditor {
    Q_OBJECT
public:
    explicit TValueMemo(QWidget* parent = nullptr);
    TPanelValue panelValue() const override;
    void setPanelValue(const TPanelValue& v) override;

protected:
    QString editorText() const override { return toPlainText(); }
    void showText(const QString& text) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class TValueCheckBox : public QCheckBox, public TValueEditor {
    Q_OBJECT
public:
    explicit TValueCheckBox(const QString& caption, QWidget* parent = nullptr);
    TPanelValue panelValue() const override;
    void setPanelValue(const TPanelValue& v) override;

protected:
    QString editorText() const override { return isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }
    void showText(const QString& text) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// A colour picker button: shows its colour; the panel opens the dialog.
class TColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit TColorButton(const QString& caption, QWidget* parent = nullptr);
    TCSSColor color() const { return m_color; }
    void setColor(TCSSColor c);
    TPanelProp prop = TPanelProp::Count;

private:
    TCSSColor m_color = CSSColorUndefined;
};

// Colours between the style record and Qt: alpha 0 is the transparent colour,
// an undefined colour is an invalid QColor.
QColor ToQColor(TCSSColor c);
TCSSColor FromQColor(const QColor& c);

} // namespace pl
