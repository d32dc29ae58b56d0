// Check boxes and radio buttons: labels with a box (or circle) before or
// after their text.
#pragma once

#include "elements/plform.h"

#include <vector>

namespace pl {

enum TLeftRight : std::uint8_t { taLeftJustify, taRightJustify };
template <> const EnumInfo& enumInfo<TLeftRight>();

class TplCheckBox : public TplLabel, public IFormField {
public:
    TplCheckBox();
    std::string_view className() const override { return "TplCheckBox"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    // taRightJustify: the box before the text; taLeftJustify: after it.
    TLeftRight alignment() const { return m_alignment; }
    void setAlignment(TLeftRight a);
    bool checked() const { return m_checked; }
    virtual void setChecked(bool v);
    QString value() const { return m_value; }
    void setValue(const QString& v) { m_value = v; }

    // The template tag of the box for a state.
    virtual QString GlyphTag(bool checked) const {
        return checked ? QStringLiteral("checkboxdown") : QStringLiteral("checkboxnormal");
    }
    // Test mode: a click toggles a check box (and checks a radio button).
    virtual void Click() { setChecked(!m_checked); }

    // The square the box (or circle) is drawn in, in the element's
    // coordinates; empty when the text leaves it no room.
    QRect GlyphRect();

    void AdornText(QString& prefix, QString& text, QString& suffix) const override;
    void PaintContent(QPainter& p) override;
    void CaptureInitialValue() override { m_initial = m_checked; }
    void RestoreInitialValue() override { setChecked(m_initial); }
    void loaded() override;

protected:
    void redisplay();
    // Where every box tag of the laid-out text is drawn.
    std::vector<QRect> GlyphSquares();

private:
    TLeftRight m_alignment = taRightJustify;
    bool m_checked = false, m_initial = false;
    QString m_value;
};

// Checking a radio button unchecks the other radio buttons of the same parent.
class TplRadioButton : public TplCheckBox {
public:
    std::string_view className() const override { return "TplRadioButton"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }
    void setChecked(bool v) override;
    QString GlyphTag(bool checked) const override {
        return checked ? QStringLiteral("radiobuttondown") : QStringLiteral("radiobuttonnormal");
    }
    void Click() override { setChecked(true); }
};

} // namespace pl
