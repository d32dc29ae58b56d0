/*
 * Implements a page control that keeps a list of pages placed beside it under the same parent,
 * shows only its active page, and makes the other pages follow the active page's position and
 * size. Pages join through attach, which AddPage and child insertion both call, and leave through
 * detach or RemovePage. Switching or resizing the active page copies bounds to the other pages and
 * grows or shrinks the ancestors by the height difference, with m_switching stopping the copies
 * from feeding back into activeBoundsChanged. Registered links, and the owner's link-capable
 * components, recompute their state whenever the shown page changes. While loading, the active
 * page is remembered by name and only resolved in loaded().
 */
#include "elements/plpagecontrol.h"

#include "documents/pagecontainer.h"
#include "elements/pllink.h"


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
    const std::vector<TplCustomPanel*> links = m_links;
    m_links.clear();
    for (TplCustomPanel* l : links) l->ReplaceReference(this, nullptr, true);
}

void TplPageControl::registerLink(TplCustomPanel* link) {
    // Duplicates are ignored, so each link appears at most once.
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end()) m_links.push_back(link);
}
void TplPageControl::unregisterLink(TplCustomPanel* link) {
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}
void TplPageControl::moveLinkToEnd(TplCustomPanel* link) {
    // Removing and then appending keeps the list free of duplicates. An unregistered link is
    // simply added last.
    unregisterLink(link);
    m_links.push_back(link);
}
int TplPageControl::pageIndexOf(const TplPage* page) const {
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    // Returns -1 for a page that is not attached.
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

void TplPageControl::attach(TplPage* page) {
    // Attaching the same page twice has no effect.
    if (std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end()) return;
    m_pages.push_back(page);
    page->m_pageControl = this;
    // A tab page lives beside its control, not inside it.
    if (page->parent() != parent()) page->setParent(parent());
}

void TplPageControl::detach(TplPage* page) {
    // Detaching neither hides nor deletes the page. The back pointer is cleared only when it
    // points to this control.
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
    if (page->m_pageControl == this) page->m_pageControl = nullptr;
    if (m_active == page) m_active = nullptr;
}

void TplPageControl::childInserted(TControlBase* c) {
    // Only pages are attached; other inserted children are ignored.
    if (auto* page = dynamic_cast<TplPage*>(c)) attach(page);
}

void TplPageControl::setActivePage(TplPage* page) {
    // A page of another control is ignored. Passing null hides the current page and leaves none
    // shown.
    if (page && page->m_pageControl != this) return;
    TplPage* old = m_active;
    if (old == page) {
        if (page) page->setVisible(true);
        return;
    }
    m_active = page;
    if (old) old->setVisible(false);
    if (!page) return;
    page->setVisible(true);
    // With no previous page, the new page keeps its own bounds, and neither ancestor growth nor a
    // link refresh happens.
    if (!old) return;
    // For example, a new page of height 200 replacing one of 150 gives d = 50, so the ancestors
    // grow by 50. With a fixed height, d is 0 and the page takes the old height.
    const int d = m_fixedHeight ? 0 : page->height() - old->height();
    // Set around the bound changes so that activeBoundsChanged, which returns early on
    // m_switching, does not react to them.
    m_switching = true;
    page->setAlign(old->align());
    page->setAnchors(old->anchors());
    page->setBounds(old->left(), old->top(), old->width(), m_fixedHeight ? old->height() : page->height());
    m_switching = false;
    growAncestors(d);
    refreshLinks();
}

// Which page is shown decides which links look down, here and in the page
// controls around and inside this one: every link computes its state again.
void TplPageControl::refreshLinks() {
    // Iterates over a copy, so links that register or unregister during RecomputeState do not
    // disturb the loop.
    if (isLoading()) return;
    const std::vector<TplCustomPanel*> links = m_links;
    for (TplCustomPanel* l : links) l->RecomputeState();
    if (!owner()) return;
    for (TControlBase* c : owner()->components())
        if (auto* e = dynamic_cast<TplCustomPanel*>(c); e && e->IsLinkCapable() && !e->isLoading()) e->RecomputeState();
}

TplPage* TplPageControl::AddPage() {
    auto* page = new TplPage;
    QString name = QStringLiteral("Page1");
    // Outside a page container the name stays "Page1" and is not made unique.
    if (auto* doc = dynamic_cast<TPageContainer*>(owner())) name = doc->UniqueName(QStringLiteral("Page"));
    page->setOwner(owner());
    page->setName(name);
    page->setParent(parent());
    attach(page);
    // The new page copies the active page's bounds, so in setActivePage the height difference is 0
    // unless the height is fixed.
    if (m_active) {
        page->SetUse(m_active->use());
        page->setBounds(m_active->left(), m_active->top(), m_active->width(), m_active->height());
    } else {
        page->setBounds(left(), top(), 100, 100);
    }
    setActivePage(page);
    // Needed when there was no active page before, because setActivePage then returns before
    // refreshing the links.
    refreshLinks();
    return page;
}

void TplPageControl::RemovePage(TplPage* page, bool designing) {
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end()) return;
    TplPage* next = nullptr;
    // The page after the removed one is chosen, wrapping round: removing C from A, B, C shows A.
    // Outside the designer, removing the active page leaves no page active.
    if (designing && m_pages.size() > 1) next = (it + 1 == m_pages.end()) ? m_pages.front() : *(it + 1);
    const bool wasActive = m_active == page;
    detach(page);
    delete page; // links to it keep its name, so a page of that name takes them back
    if (wasActive && next) setActivePage(next);
    refreshLinks();
}

void TplPageControl::shareBounds(TplPage& page, bool withHeight) {
    // Nothing happens without an active page or for the active page itself. With withHeight false,
    // the page keeps its own height.
    if (!m_active || &page == m_active) return;
    const QRect r = m_active->boundsRect();
    if (page.align() != m_active->align()) page.setAlign(m_active->align());
    if (page.anchors() != m_active->anchors()) page.setAnchors(m_active->anchors());
    page.setBounds(r.left(), r.top(), r.width(), withHeight ? r.height() : page.height());
}

void TplPageControl::activeBoundsChanged(const QRect& old) {
    if (m_switching || isLoading() || isDestroying()) return;
    m_switching = true;
    for (TplPage* p : m_pages) shareBounds(*p, m_fixedHeight);
    m_switching = false;
    // Grows or shrinks the ancestors by the active page's change in height. A move without a
    // resize gives 0 and does nothing.
    growAncestors(m_active->height() - old.height());
}

void TplPageControl::growAncestors(int d) {
    if (d == 0 || m_fixedHeight || isLoading() || isDestroying()) return;
    // Controls aligned left, right or client do not pass their growth upward.
    if (align() == alLeft || align() == alRight || align() == alClient) return;
    // The walk grows every ancestor itself: a growing ancestor that is the
    // active page of another control must not start a walk of its own.
    static bool walking = false;
    if (walking) return;
    walking = true;
    for (TControlBase* a = parent(); a; a = a->parent()) {
        auto* e = dynamic_cast<TplCustomPanel*>(a);
        // The walk stops at the first ancestor that is not a panel, or that is scrolling or being
        // destroyed, or is a page without a control, or is anchored both top and bottom.
        if (!e || e->isScrolling() || e->isDestroying()) break;
        auto* page = dynamic_cast<TplPage*>(e);
        if (page && !page->pageControl()) break; // a root or nested page keeps its size
        const TAnchors an = e->effectiveAnchors();
        if ((an & anchorBit(akTop)) && (an & anchorBit(akBottom))) break;
        e->setBounds(e->left(), e->top(), e->width(), e->height() + d);
        // An inactive page of an enclosing control grows but ends the walk. An active one passes
        // the growth further up.
        if (page && page->pageControl()->activePage() != page) break;
    }
    walking = false;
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
    // Turning the fixed height off changes no bounds. Turning it on gives every page the active
    // page's full bounds at once.
    if (!v || !m_active || isLoading()) return;
    m_switching = true;
    for (TplPage* p : m_pages) shareBounds(*p, true);
    m_switching = false;
}

TplPage* TplPageControl::initiallySelected() const {
    // With SelectFirstTab this is the first attached page; otherwise it is the active page, which
    // may be null.
    if (m_selectFirstTab && !m_pages.empty()) return m_pages.front();
    return m_active;
}

void TplPageControl::loaded() {
    TplCustomPanel::loaded();
    for (TplPage* p : m_pages)
        if (p->hasLegacyPosition()) {
            p->clearLegacyPosition();
            // Legacy positions are relative to the control: a page at (10,20) under a control at
            // (100,50) becomes (110,70).
            p->setBounds(p->left() + left(), p->top() + top(), p->width(), p->height());
        }
    if (!m_pendingActive.isEmpty()) {
        for (TplPage* p : m_pages)
            if (p->name().compare(m_pendingActive, Qt::CaseInsensitive) == 0) m_active = p;
        m_pendingActive.clear();
    }
    for (TplPage* p : m_pages) p->setVisible(p == m_active);
    // The page's script makes the last link of the first shown page (in
    // document order, without a range) the one that showed it: the editor
    // starts from the same one.
    if (m_dynamicNavigation) {
        // Matching links are moved to the end in their original order, so the last matching link
        // in document order ends up last.
        const std::vector<TplCustomPanel*> links = m_links;
        for (TplCustomPanel* l : links)
            if (auto* link = dynamic_cast<TplLink*>(l); link && link->linkPage() == initiallySelected() && !link->pageRange())
                moveLinkToEnd(l);
    }
    // Links read before the control computed their state without its page.
    refreshLinks();
}

std::vector<const TControlBase*> TplPageControl::streamedChildren() const {
    std::vector<const TControlBase*> out = TplCustomPanel::streamedChildren();
    // Pages are appended after the base children, so they are written inside the control's block
    // even though they are its siblings.
    for (const TplPage* p : m_pages) out.push_back(p);
    return out;
}

const ClassProps& TplPageControl::staticProps() {
    using C = TplPageControl;
    static const ClassProps props = [] {
        ClassProps c{&TplCustomPanel::staticProps(), {}};
        // Anchors is declared again here as a set property over TAnchorKind.
        PropDesc anchors = intProp<C, TAnchors>("Anchors", &C::anchors, &C::setAnchors, DefaultAnchors);
        anchors.kind = PropKind::Set;
        anchors.info = &enumInfo<TAnchorKind>();
        PropDesc active;
        active.name = "ActivePage";
        active.kind = PropKind::Reference;
        active.getStr = [](const TPersistent& o) { return self<C>(o).activePageName(); };
        active.setStr = [](TPersistent& o, const QString& v) { self<C>(o).setActivePageName(v); };
        // ActivePage is written as the page's name, and only when a page is active. PageCount is
        // read-only and never written.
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
