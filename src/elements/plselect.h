// Selects: a drop-down or list of options, one or (lists) several of them
// selected.
#pragma once

#include "elements/plform.h"

#include <functional>

namespace pl {

enum TSelectType : std::uint8_t { stDropDown, stList };
template <> const EnumInfo& enumInfo<TSelectType>();

struct TSelectOption {
    QString text, value;
    bool selected = false;
    bool operator==(const TSelectOption&) const = default;
};
using TSelectOptions = std::vector<TSelectOption>;

class TplSelect : public TplCustomEdit {
public:
    TplSelect();
    std::string_view className() const override { return "TplSelect"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    const TSelectOptions& items() const { return m_items; }
    // Unless several may be selected, exactly the first selected option stays selected.
    void setItems(const TSelectOptions& items);
    TSelectType selectType() const { return m_selectType; }
    // Resizes to four lines (list) or one (drop-down) plus the vertical insets.
    void setSelectType(TSelectType t);
    bool multiple() const { return m_multiple; }
    void setMultiple(bool v);
    // Several options may be selected: a list with Multiple.
    bool MultiSelect() const { return m_selectType == stList && m_multiple; }

    // Lets the editor change the text each option shows (not what is generated).
    std::function<void(const TplSelect&, int index, QString& text)> onGetDisplayText;

    QString DisplayMarkup() const override;
    QString TemplateName() const override { return QStringLiteral("listbox"); }
    bool BoxIncludesBorder() const override { return true; }
    void CaptureInitialValue() override;
    void RestoreInitialValue() override;
    void loaded() override;
    void GetWideText(QString& text) const override;

    // The generated option markup: "<option value=.. selected=..>text</option>" each.
    QString HTMLOptions() const;
    // The options a browser submits: the selected ones; a drop-down with none
    // selected submits its first (the one it shows).
    std::vector<int> SubmittedOptions() const;

    // Test mode. Selecting makes an option the only selected one; with
    // `toggle` (Control held, lists with Multiple) it flips that option alone.
    void SelectOption(int index, bool toggle = false);
    // Up and Down keys: the option before or after the (first) selected one.
    void SelectNext(int step);
    // The option under `point` (element coordinates) of a shown list, or -1.
    int OptionAt(QPoint point);

    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;

protected:
    SizeRule HeightRule() const override { return m_selectType == stList ? SizeRule::Lines : SizeRule::OneLine; }
    SizeRule WidthRule() const override { return SizeRule::Natural; }

private:
    void normalise();
    TSelectOptions m_items;
    std::vector<bool> m_initial;
    TSelectType m_selectType = stDropDown;
    bool m_multiple = false;
};

// The pop-up list of a drop-down in test mode: a list select as wide as the
// drop-down, placed below it (above it when the screen ends below). It
// belongs to its select and lives only while open.
class TplPopupDataList : public TplSelect {
public:
    explicit TplPopupDataList(TplSelect& owner);
    std::string_view className() const override { return "TplPopupDataList"; }
    QString TemplateName() const override { return QStringLiteral("menupopup"); }
    TplSelect& dropDown() const { return m_owner; }
    // Where the pop-up goes, in the coordinates `selectRect` is given in.
    static QRect PlaceBelowOrAbove(const QRect& selectRect, int popupHeight, int screenBottom);
    // Hovering selects the option under the mouse.
    void Hover(QPoint point);
    // Releasing inside takes the selected option into the drop-down; true when it did.
    bool Release(bool inside);
    void CaptureInitialValue() override {}
    void RestoreInitialValue() override {}

private:
    TplSelect& m_owner;
};

} // namespace pl
