// HTML forms: the form container and what every form field shares (a value
// that test mode may change and a reset restores, size snapping to text
// lines and columns, a displayed markup laid out like a label's text).
#pragma once

#include "elements/pllabel.h"

#include <QFont>

namespace pl {

enum TFormMethod : std::uint8_t { fmtGet, fmtPost };
template <> const EnumInfo& enumInfo<TFormMethod>();

class TplHTMLForm : public TplPanel {
public:
    std::string_view className() const override { return "TplHTMLForm"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    QString action() const { return m_action; }
    void setAction(const QString& v) { m_action = v; }
    TFormMethod method() const { return m_method; }
    void setMethod(TFormMethod m) { m_method = m; }
    QString target() const { return m_target; }
    void setTarget(const QString& v) { m_target = v; }
    // Whether a file field lies inside, at any depth (the form must send multipart data).
    bool HasFileUpload() const;

    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;

private:
    QString m_action, m_target;
    TFormMethod m_method = fmtGet;
};

// A field whose value test mode may change: the value seen after loading (or
// when test mode starts) is kept, so that a reset or the end of test mode
// puts it back and using the controls never changes the document.
class IFormField {
public:
    virtual ~IFormField() = default;
    virtual void CaptureInitialValue() = 0;
    virtual void RestoreInitialValue() = 0;
};

// The base of text fields, text areas, file fields and selects: a label whose
// text is computed from the value.
class TplCustomEdit : public TplCustomLabel, public IFormField {
public:
    TplCustomEdit();
    static const ClassProps& staticProps();

    // The markup the designer lays out for the current value.
    virtual QString DisplayMarkup() const = 0;
    // The template whose look the field takes.
    virtual QString TemplateName() const { return QStringLiteral("edit"); }
    // Rows and columns from the current size; 0 where the kind has none.
    virtual int RowCount();
    virtual int ColumnCount();

    TplCustomPanel* TypeTemplate() const override;
    void AdornText(QString& prefix, QString& text, QString& suffix) const override;
    void AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) override;
    void loaded() override;
    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;

protected:
    // How the automatic sizes are found (see the kinds).
    enum class SizeRule : std::uint8_t { OneLine, Lines, Natural, Columns };
    virtual SizeRule HeightRule() const { return SizeRule::OneLine; }
    virtual SizeRule WidthRule() const { return SizeRule::Columns; }
    // Extra natural width beside the text (a file field's button).
    virtual int ExtraWidth() { return 0; }
    // The value changed: lay out and paint again.
    void Redisplay();
};

// SnapToUnit: the count of units that fits `size` best after `insets`; the
// size becomes insets + unit * count.
int SnapToUnit(int unit, int insets, int& size);

// The font an element's own text is shown in.
QFont ElementFont(TplCustomPanel& e);
// Line height ("Wg") and column width ("X") in that font; 0 without a GUI.
QSize TextUnits(TplCustomPanel& e);

// The nearest form around an element (none outside forms).
TplHTMLForm* EnclosingForm(const TControlBase* c);
// Every field below `root`: keeps its value as the initial one, or puts the
// initial one back (a form reset, the end of test mode).
void CaptureInitialValues(TControlBase& root);
void RestoreInitialValues(TControlBase& root);

// The children of `parent` in reading order, as the generated page has them:
// children that overlap another one keep their stacking order in groups,
// top-aligned children come first, others go by top, then by left.
std::vector<TControlBase*> ReadingOrder(const TControlBase& parent);

} // namespace pl
