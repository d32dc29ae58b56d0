// A page control groups pages of which one is shown at a time. Its pages are
// siblings of it in the element tree, stacked at one place; in documents they
// are written inside the page control's block.
#pragma once

#include "elements/plpage.h"

namespace pl {

class TplPageControl final : public TplCustomPanel {
public:
    static constexpr std::string_view ClassName = "TplPageControl";
    TplPageControl();
    ~TplPageControl() override;
    std::string_view className() const override { return ClassName; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    const std::vector<TplPage*>& pages() const { return m_pages; }
    int pageCount() const { return int(m_pages.size()); }
    TplPage* activePage() const { return m_active; }
    void setActivePage(TplPage* page);
    QString activePageName() const { return m_active ? m_active->name() : QString(); }
    void setActivePageName(const QString& name);
    bool selectFirstTab() const { return m_selectFirstTab; }
    void setSelectFirstTab(bool v) { m_selectFirstTab = v; }
    bool fixedHeight() const { return m_fixedHeight; }
    void setFixedHeight(bool v);
    bool dynamicNavigation() const { return m_dynamicNavigation; }
    void setDynamicNavigation(bool v) { m_dynamicNavigation = v; }
    // The page the generated page starts with.
    TplPage* initiallySelected() const;

    // Links whose target is one of the pages; the one that showed a page last comes last.
    const std::vector<TplCustomPanel*>& activatingLinks() const { return m_links; }
    void registerLink(TplCustomPanel* link);
    void unregisterLink(TplCustomPanel* link);
    void moveLinkToEnd(TplCustomPanel* link);
    int pageIndexOf(const TplPage* page) const;

    // A new page named after the document's free "Page" names, placed like
    // the active page (or at the control with 100 by 100), shown at once.
    TplPage* AddPage();
    // Removes and destroys a page; in the designer the next page (wrapping
    // round) is shown, elsewhere none.
    void RemovePage(TplPage* page, bool designing);

    void attach(TplPage* page);
    void detach(TplPage* page);
    // The active page moved or was resized: the other pages follow it and,
    // when it grew or shrank, so do the ancestors.
    void activeBoundsChanged(const QRect& old);
    // Grows (d > 0) or shrinks the ancestors of the control by d.
    void growAncestors(int d);
    void loaded() override;
    std::vector<const TControlBase*> streamedChildren() const override;
    bool EffectsMayRaster() const override { return false; }

protected:
    void childInserted(TControlBase* c) override;

private:
    std::vector<TplPage*> m_pages;
    std::vector<TplCustomPanel*> m_links;
    TplPage* m_active = nullptr;
    QString m_pendingActive;
    void shareBounds(TplPage& page, bool withHeight);
    void refreshLinks();
    bool m_selectFirstTab = true, m_fixedHeight = false, m_dynamicNavigation = false;
    bool m_switching = false;
};

} // namespace pl
