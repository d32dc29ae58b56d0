// Menus: containers of link items forming a menu bar or, attached to a link
// (its parent item), a pop-up or inline sub menu.
#pragma once

#include "model/plpanel.h"

namespace pl {

class TplLink;

enum TMenuOption : std::uint8_t { moNoAuto, moHorizontalLayout, moInline, moSlide, moClickToOpen, moResumeOpen, moStatic };
template <> const EnumInfo& enumInfo<TMenuOption>();
using TMenuOptions = std::uint8_t; // bits by TMenuOption
constexpr TMenuOptions menuBit(TMenuOption o) { return TMenuOptions(1u << o); }

class TplMenu : public TplPanel {
public:
    TplMenu();
    ~TplMenu() override;
    std::string_view className() const override { return "TplMenu"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    TMenuOptions menuOptions() const { return m_options; }
    void setMenuOptions(TMenuOptions o);
    // The options of the first menu along the Use chain that sets moNoAuto,
    // else of the last menu in the chain.
    TMenuOptions EffectiveMenuOptions() const;
    bool isInline() const { return EffectiveMenuOptions() & menuBit(moInline); }
    int slidePixel() const { return m_slidePixel; }
    void setSlidePixel(int v);
    int reactionTime() const { return m_reactionTime; }
    void setReactionTime(int v);
    int menuLeft() const { return m_menuLeft; }
    int menuTop() const { return m_menuTop; }
    void setMenuOffset(int left, int top);

    TplLink* parentMenuItem() const { return m_item; }
    // Attaches the menu to a link (none: detaches). Throws PlError
    // (INVALIDMENUNESTING) when the link lies inside this menu.
    void setParentMenuItem(TplLink* link);
    // A menu is horizontal when one of its items is aligned left.
    bool isHorizontal() const;
    // The items: the links directly inside.
    std::vector<TplLink*> items() const;
    TplLink* AddItem();

    // Where a pop-up sub menu stands relative to its item's corner, in its parent's coordinates.
    QPoint StandardPosition() const;
    // Moves the menu where its kind puts it: a pop-up into the page above its
    // item, an inline menu right after its item.
    void Place();

    TControlBase* LogicalParent() const override;
    bool isStored() const override { return m_item == nullptr; } // written inside its item
    void loaded() override;
    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;

private:
    friend class TplLink;
    TMenuOptions m_options = 0;
    int m_slidePixel = 1, m_reactionTime = 400, m_menuLeft = 0, m_menuTop = 0;
    TplLink* m_item = nullptr;
};

} // namespace pl
