// Links and buttons: labels with a style per mouse state and a target (an
// address, a page, an element to scroll to, or a form action).
#pragma once

#include "elements/pllabel.h"

namespace pl {

class TplMenu;
class TplPage;
class TplPageControl;

enum TLinkType : std::uint8_t { ltAuto, ltText, ltLink, ltButton };
template <> const EnumInfo& enumInfo<TLinkType>();

enum TAnchorOption : std::uint8_t { loNoAuto, loDownIfOver, loDownIfMenu, loDownIfMouseDown, loDownIfURL, loNoOverIfDown };
template <> const EnumInfo& enumInfo<TAnchorOption>();
using TAnchorOptions = std::uint8_t; // bits by TAnchorOption
constexpr TAnchorOptions optionBit(TAnchorOption o) { return TAnchorOptions(1u << o); }
constexpr TAnchorOptions DefaultLinkOptions =
    optionBit(loDownIfMenu) | optionBit(loDownIfMouseDown) | optionBit(loDownIfURL);

enum TFormButtonType : std::uint8_t { fbNone, fbSubmit, fbReset };
template <> const EnumInfo& enumInfo<TFormButtonType>();

// A label with over, down and over-and-down styles and a layout: text, link or button.
class TplDynLabel : public TplLabel {
public:
    TplDynLabel();
    static const ClassProps& staticProps();

    TLinkType layout() const { return m_layout; }
    void setLayout(TLinkType t);
    bool ownPreferDownStyles() const { return m_preferDown; }
    void setPreferDownStyles(bool v);
    // The value of the last dynamic label along the Use chain, else its own.
    bool PreferDownStyles() const override;
    bool HasMouseStates() const override { return true; }
    virtual bool HasTarget() const { return false; }
    virtual TLinkType DefaultLayout() const { return ltText; }
    // Own layout, else the first one set along the Use chain, else the
    // default; a link without a target shows as text.
    TLinkType EffectiveLayout() const;
    TplCustomPanel* TypeTemplate() const override;
    bool CentersVertically() const override { return EffectiveLayout() == ltButton; }
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;
    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;

private:
    TLinkType m_layout = ltAuto;
    bool m_preferDown = true;
};

class TplLink : public TplDynLabel {
public:
    TplLink();
    ~TplLink() override;
    std::string_view className() const override { return "TplLink"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    TAnchorOptions options() const { return m_options; }
    void setOptions(TAnchorOptions o);
    // The options of the first link along the Use chain that sets loNoAuto,
    // else of the last link in the chain.
    TAnchorOptions EffectiveOptions() const;
    bool down() const { return m_down; }
    void setDown(bool v);
    QString link() const { return m_link; }
    void setLink(const QString& v);
    TplPage* linkPage() const { return m_linkPage; }
    // Clears Link; an anchor in another top-level page than the new target is dropped.
    void setLinkPage(TplPage* page);
    TplCustomPanel* linkAnchor() const { return m_linkAnchor; }
    // Refused (PlError) when the anchor lies in another top-level page than
    // the target page (or the link, without one); clears Link.
    void setLinkAnchor(TplCustomPanel* anchor);
    QString target() const { return m_target; }
    void setTarget(const QString& v) { m_target = v; }
    int pageRange() const { return m_pageRange; }
    void setPageRange(int v) { m_pageRange = v; }
    TFormButtonType formButtonType() const { return m_formButtonType; }
    void setFormButtonType(TFormButtonType t);
    QString pendingLinkPage() const { return m_pendingLinkPage; }
    QString pendingLinkAnchor() const { return m_pendingLinkAnchor; }

    bool HasTarget() const override;
    TLinkType DefaultLayout() const override { return ltLink; }
    // Pressed by the left mouse button (test mode or a label span).
    void setPressed(bool v);
    TState StateFromMouse(bool over, bool pressed) const override;
    TState ComputeState() const override;
    // Whether the target page is the page shown now.
    bool TargetPageIsCurrent() const;
    // The first and last page a page range steps through (both LinkPage without a range).
    void PageRangeEnds(TplPage*& start, TplPage*& end) const;
    // Shows the target page (stepping through a page range); false when nothing happened.
    bool Activate(TplCustomPanel* sourceLabel) override;
    bool IsLinkCapable() const override { return true; }
    TplMenu* subMenu() const { return m_subMenu; }
    std::vector<const TControlBase*> streamedChildren() const override;

    void GetWideText(QString& text) const override { text = m_text + m_link; }
    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;
    void ResolvePendingUse(QStringList* report) override;
    void ReplaceReference(TplCustomPanel* old, TplCustomPanel* replacement, bool flag) override;
    // Its place is final once its menu bar has aligned it: a pop-up follows.
    void AfterAlignChildren() override;

protected:
    void childInserted(TControlBase* c) override;

private:
    friend class TplMenu;
    TplMenu* m_subMenu = nullptr;
    void setLinkPageName(const QString& name);
    void setLinkAnchorName(const QString& name);
    void registerWithPageControl();
    void unregisterFromPageControl();
    void forgetPageControl(const TplPageControl* pc);
    TAnchorOptions m_options = DefaultLinkOptions;
    bool m_down = false, m_pressed = false;
    QString m_link, m_target, m_pendingLinkPage, m_pendingLinkAnchor;
    TplPage* m_linkPage = nullptr;
    TplCustomPanel* m_linkAnchor = nullptr;
    TplPageControl* m_registeredWith = nullptr;
    // Every page control whose activating links list this link: the one of
    // the target page and those above it that an activation went through.
    std::vector<TplPageControl*> m_listedIn;
    int m_pageRange = 0;
    TFormButtonType m_formButtonType = fbNone;
};

// The top-level page an element lies in (the root page of its document, or a framed page).
TplPage* TopLevelPage(const TControlBase* c);

} // namespace pl
