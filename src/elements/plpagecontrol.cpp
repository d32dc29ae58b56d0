#include "elements/plpagecontrol.h"

#include <algorithm>

namespace pl {

TplPageControl::TplPageControl() {
    // A non-visual controller: a small glyph in the designer, nothing on the page.
    setVisible(false);
    setBounds(0, 0, 24, 24);
}

TplPageControl::~TplPageControl() {
    // The pages go with their control.
    const std::vector<TplPage*> pages = m_pages;
    m_pages.clear();
    for (TplPage* p : pages) {
        p->m_pageControl = nullptr;
        delete p;
    }
}

void TplPageControl::attach(TplPage* page) {
    if (std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end()) return;
    m_pages.push_back(page);
    page->m_pageControl = this;
    // A tab page lives beside its control, not inside it.
    if (page->parent() != parent()) page->setParent(parent());
}

void TplPageControl::detach(TplPage* page) {
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
    if (page->m_pageControl == this) page->m_pageControl = nullptr;
    if (m_active == page) m_active = nullptr;
}

void TplPageControl::childInserted(TControlBase* c) {
    if (auto* page = dynamic_cast<TplPage*>(c)) attach(page);
}

void TplPageControl::setActivePage(TplPage* page) {
    if (page && page->m_pageControl != this) return;
    TplPage* old = m_active;
    m_active = page;
    if (old && old != page) old->setVisible(false);
    if (page) {
        page->setVisible(true);
        if (old && old != page) {
            // Pages share the active page's place and width.
            page->setBounds(old->left(), old->top(), old->width(), m_fixedHeight ? old->height() : page->height());
        }
    }
}

void TplPageControl::setActivePageName(const QString& name) {
    if (isLoading()) {
        m_pendingActive = name;
        return;
    }
    TplPage* found = nullptr;
    for (TplPage* p : m_pages)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0) found = p;
    setActivePage(found);
}

void TplPageControl::setFixedHeight(bool v) {
    m_fixedHeight = v;
    if (v && m_active && !isLoading())
        for (TplPage* p : m_pages) p->setBounds(m_active->left(), m_active->top(), m_active->width(), m_active->height());
}

TplPage* TplPageControl::initiallySelected() const {
    if (m_selectFirstTab && !m_pages.empty()) return m_pages.front();
    return m_active;
}

void TplPageControl::loaded() {
    TplCustomPanel::loaded();
    if (!m_pendingActive.isEmpty()) {
        for (TplPage* p : m_pages)
            if (p->name().compare(m_pendingActive, Qt::CaseInsensitive) == 0) m_active = p;
        m_pendingActive.clear();
    }
    for (TplPage* p : m_pages) p->setVisible(p == m_active);
}

std::vector<const TControlBase*> TplPageControl::streamedChildren() const {
    std::vector<const TControlBase*> out = TplCustomPanel::streamedChildren();
    for (const TplPage* p : m_pages) out.push_back(p);
    return out;
}

const ClassProps& TplPageControl::staticProps() {
    using C = TplPageControl;
    static const ClassProps props = [] {
        ClassProps c{&TplCustomPanel::staticProps(), {}};
        PropDesc anchors = intProp<C, TAnchors>("Anchors", &C::anchors, &C::setAnchors, DefaultAnchors);
        anchors.kind = PropKind::Set;
        anchors.info = &enumInfo<TAnchorKind>();
        PropDesc active;
        active.name = "ActivePage";
        active.kind = PropKind::Reference;
        active.getStr = [](const TPersistent& o) { return self<C>(o).activePageName(); };
        active.setStr = [](TPersistent& o, const QString& v) { self<C>(o).setActivePageName(v); };
        active.stored = [](const TPersistent& o) { return self<C>(o).activePage() != nullptr; };
        PropDesc count;
        count.name = "PageCount";
        count.kind = PropKind::Integer;
        count.getInt = [](const TPersistent& o) { return std::int64_t(self<C>(o).pageCount()); };
        count.setInt = [](TPersistent&, std::int64_t) {}; // read only
        count.neverStored = true;
        c.props = {anchors,
                   active,
                   count,
                   boolProp<C>("SelectFirstTab", &C::selectFirstTab, &C::setSelectFirstTab, true),
                   boolProp<C>("FixedHeight", &C::fixedHeight, &C::setFixedHeight),
                   boolProp<C>("DynamicNavigation", &C::dynamicNavigation, &C::setDynamicNavigation, false)};
        return c;
    }();
    return props;
}

} // namespace pl
