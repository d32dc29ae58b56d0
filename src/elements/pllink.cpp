/*
 * Links, buttons and other dynamic labels, read and written as published properties, and their
 * link targets. A dynamic label takes its layout and down-style preference from its Use chain. A
 * link keeps its target page and anchor in two forms: a live pointer registered with the target as
 * a targeter, or a pending name kept while loading or after the target was deleted, resolved later
 * by ResolvePendingUse. A link also joins the activating-links lists of the page controls it goes
 * through. Activate switches those controls, and state computation then reads those lists back to
 * decide whether the link shows as down.
 */
#include "elements/pllink.h"

#include "elements/plmenu.h"
#include "elements/plpagecontrol.h"
#include "elements/templates.h"
#include "model/messages.h"

#include <algorithm>

namespace pl {

namespace {
// Ordered as TLinkType, since writeCustom indexes it by the enum value.
constexpr std::string_view linkTypeNames[] = {"ltAuto", "ltText", "ltLink", "ltButton"};
constexpr std::string_view optionNames[] = {"loNoAuto",          "loDownIfOver", "loDownIfMenu",
                                            "loDownIfMouseDown", "loDownIfURL",  "loNoOverIfDown"};
constexpr std::string_view formButtonNames[] = {"fbNone", "fbSubmit", "fbReset"};

// Identifiers give their bytes and strings their UTF-16 text; any other kind of value throws
// PlError.
QString qstr(const stream::Value& v) {
    if (v.type == stream::ValueType::Ident) return QString::fromStdString(v.bytes);
    if (!v.isString()) throw PlError(QStringLiteral("Invalid property value"));
    const std::u16string w = v.toWide();
    return QString::fromUtf16(w.data(), qsizetype(w.size()));
}

// Strings are written in the Windows-1252 code page, converted from the QString's UTF-16 units.
stream::Value narrow(const QString& s) {
    return stream::Value::makeString(stream::utf16ToCp1252(
        std::u16string_view(reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size()))));
}
} // namespace

template <> const EnumInfo& enumInfo<TLinkType>() {
    static const EnumInfo i{"TLinkType", linkTypeNames};
    return i;
}
template <> const EnumInfo& enumInfo<TAnchorOption>() {
    static const EnumInfo i{"TAnchorOption", optionNames};
    return i;
}
template <> const EnumInfo& enumInfo<TFormButtonType>() {
    static const EnumInfo i{"TFormButtonType", formButtonNames};
    return i;
}

// Walks up the parents to the first element that is exactly a TplPage and owns its document page;
// a null element or none found gives null.
TplPage* TopLevelPage(const TControlBase* c) {
    for (; c; c = c->parent())
        if (auto* page = asExactly<TplPage>(c); page && page->ownDocumentPage())
            return const_cast<TplPage*>(page);
    return nullptr;
}

// ---- dynamic labels

TplDynLabel::TplDynLabel() {
    // Makes the mouse-state styles that the StyleOver, StyleDown and StyleOverDown properties
    // reach by index.
    createStateStyles();
    SetAutoSizeXY(asXY);
}

// An unchanged layout returns before the CSS notice, so setting the same value twice costs
// nothing.
void TplDynLabel::setLayout(TLinkType t) {
    if (t == m_layout) return;
    m_layout = t;
    // Users without a layout of their own take this one.
    if (!isLoading()) NotifyCSSChanged(ChangeAll);
}

void TplDynLabel::setPreferDownStyles(bool v) {
    if (v == m_preferDown) return;
    m_preferDown = v;
    InsetsChanged();
    if (!isLoading()) NotifyCSSChanged(ChangeAll);
}

// Each dynamic label along the chain overwrites the value, so the last one wins. Example: own
// true, Use A (dynamic, false), A's Use B (not dynamic) gives false. The walk stops after 1000
// hops, so a cyclic chain still ends.
bool TplDynLabel::PreferDownStyles() const {
    bool value = m_preferDown;
    int hops = 0;
    for (const TplCustomPanel* u = use(); u && hops < 1000; u = u->use(), ++hops)
        if (auto* d = dynamic_cast<const TplDynLabel*>(u)) value = d->m_preferDown;
    return value;
}

// Stops at the first layout that is not ltAuto. Example: own ltAuto, Use with ltButton gives
// ltButton. A plain TplDynLabel has no target, so ltLink always falls to ltText for it.
TLinkType TplDynLabel::EffectiveLayout() const {
    TLinkType t = m_layout;
    int hops = 0;
    for (const TplCustomPanel* u = use(); t == ltAuto && u && hops < 1000; u = u->use(), ++hops)
        if (auto* d = dynamic_cast<const TplDynLabel*>(u)) t = d->m_layout;
    if (t == ltAuto) t = DefaultLayout();
    if (t == ltLink && !HasTarget()) t = ltText;
    return t;
}

// The statics hold whatever the first lookup found, null included, for the rest of the run.
TplCustomPanel* TplDynLabel::TypeTemplate() const {
    switch (EffectiveLayout()) {
    // The templates stand for the whole run: each kind's is looked up once.
    case ltLink: {
        static TplCustomPanel* const link = FindTemplate(QStringLiteral("a"));
        return link;
    }
    case ltButton: {
        static TplCustomPanel* const button = FindTemplate(QStringLiteral("button"));
        return button;
    }
    default:
        return nullptr;
    }
}

// Built once and chained to TplLabel's list. Style indices are 1 over, 2 down and 3 over-and-down,
// the same ones writeCustom reads.
const ClassProps& TplDynLabel::staticProps() {
    using C = TplDynLabel;
    static const ClassProps props = [] {
        ClassProps c{&TplLabel::staticProps(), {}};
        auto state = [](std::string_view name, int index) {
            PropDesc d;
            d.name = name;
            d.kind = PropKind::Object;
            d.object = [index](TPersistent& o) -> TPersistent* { return self<C>(o).GetStyle(index); };
            // Writing makes no style: one not made yet is empty and writes nothing.
            d.peek = [index](const TPersistent& o) -> const TPersistent* { return self<C>(o).ExistingStyle(index); };
            return d;
        };
        c.props = {state("StyleDown", 2),
                   state("StyleOver", 1),
                   state("StyleOverDown", 3),
                   eventProp("OnStateTransition"),
                   enumProp<TLinkType, C>("Layout", &C::layout, &C::setLayout, ltAuto),
                   boolProp<C>("PreferDownStyles", &C::ownPreferDownStyles, &C::setPreferDownStyles)};
        return c;
    }();
    return props;
}

// ComputedLayout is written only in generation mode and only when it differs from the default, so
// the generator sees the layout the Use chain resolves to.
void TplDynLabel::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    TplLabel::writeCustom(out, prefix);
    if (generationMode() && !isLoading()) {
        const TLinkType t = EffectiveLayout();
        if (t != DefaultLayout())
            out.push_back({prefix + "ComputedLayout", stream::Value::makeIdent(std::string(linkTypeNames[t]))});
    }
}

bool TplDynLabel::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    if (name == "ComputedLayout") return true; // computed again when written
    return TplLabel::readCustom(reader, name, value);
}

// ---- links

TplLink::TplLink() = default;

// The sub menu and this link are unhooked from each other before the menu is deleted.
TplLink::~TplLink() {
    beginDestroy();
    // The sub menu goes with its item.
    if (TplMenu* menu = m_subMenu) {
        m_subMenu = nullptr;
        menu->m_item = nullptr;
        delete menu;
    }
    // This first erases the registered control from m_listedIn, so the loop below does not
    // unregister from it a second time.
    unregisterFromPageControl();
    for (TplPageControl* pc : m_listedIn) pc->unregisterLink(this);
    m_listedIn.clear();
    if (m_linkPage) m_linkPage->removeTargeter(this);
    if (m_linkAnchor) m_linkAnchor->removeTargeter(this);
    m_linkPage = nullptr;
    m_linkAnchor = nullptr;
}

void TplLink::setOptions(TAnchorOptions o) {
    if (o == m_options) return;
    m_options = o;
    // Users may take their options from this link.
    if (!isLoading()) NotifyCSSChanged(ChangeAll);
}

// The walk starts at this link itself. Example: this lacks loNoAuto and its Use link L sets it,
// giving L's options. If no link sets loNoAuto, the options of the deepest link in the chain
// apply.
TAnchorOptions TplLink::EffectiveOptions() const {
    const TplLink* last = this;
    int hops = 0;
    for (const TplCustomPanel* u = this; u && hops < 1000; u = u->use(), ++hops)
        if (auto* l = dynamic_cast<const TplLink*>(u)) {
            if (l->m_options & optionBit(loNoAuto)) return l->m_options;
            last = l;
        }
    return last->m_options;
}

// While loading, the state is left to be computed once loading ends.
void TplLink::setDown(bool v) {
    if (v == m_down) return;
    m_down = v;
    if (!isLoading()) RecomputeState();
}

// Unlike setDown there is no early return, so every press or release recomputes the state.
void TplLink::setPressed(bool v) {
    m_pressed = v;
    RecomputeState();
}

// Removes every entry for the control and drops the registration if it was the one.
void TplLink::forgetPageControl(const TplPageControl* pc) {
    m_listedIn.erase(std::remove(m_listedIn.begin(), m_listedIn.end(), pc), m_listedIn.end());
    if (m_registeredWith == pc) m_registeredWith = nullptr;
}

void TplLink::unregisterFromPageControl() {
    if (!m_registeredWith) return;
    m_registeredWith->unregisterLink(this);
    forgetPageControl(m_registeredWith);
}

// Unregisters first, so a link is registered with at most one control: the one of its current
// target page. That control is added to m_listedIn only once.
void TplLink::registerWithPageControl() {
    unregisterFromPageControl();
    if (m_linkPage && m_linkPage->pageControl()) {
        m_registeredWith = m_linkPage->pageControl();
        m_registeredWith->registerLink(this);
        if (std::find(m_listedIn.begin(), m_listedIn.end(), m_registeredWith) == m_listedIn.end())
            m_listedIn.push_back(m_registeredWith);
    }
}

// Only a non-empty address clears the page and anchor targets; an empty one leaves them as they
// are.
void TplLink::setLink(const QString& v) {
    m_link = v;
    if (!v.isEmpty()) {
        setLinkPage(nullptr);
        setLinkAnchor(nullptr);
    }
    if (!isLoading()) CSSToWinControl(ChangeAll);
}

// A live target replaces any pending name. The old target's targeter list loses this link before
// the new one gains it.
void TplLink::setLinkPage(TplPage* page) {
    if (m_linkPage) m_linkPage->removeTargeter(this);
    m_linkPage = page;
    m_pendingLinkPage.clear();
    if (page) {
        page->addTargeter(this);
        m_link.clear();
        // An anchor stays only when it lies beside the new target.
        if (m_linkAnchor && TopLevelPage(m_linkAnchor) != TopLevelPage(page)) setLinkAnchor(nullptr);
    }
    registerWithPageControl();
    if (!isLoading()) {
        CSSToWinControl(ChangeAll);
        RecomputeState();
    }
}

// The check runs before anything changes, so a refused anchor leaves the link as it was. It is
// skipped while loading and for a null anchor.
void TplLink::setLinkAnchor(TplCustomPanel* anchor) {
    if (anchor && !isLoading()) {
        const TplPage* top = TopLevelPage(m_linkPage ? static_cast<const TControlBase*>(m_linkPage) : this);
        if (TopLevelPage(anchor) != top)
            throw PlError(name() + QStringLiteral(": The LinkAnchor component must belong to form ") +
                          (top ? top->name() : QString()));
    }
    // The anchor is compared with the target page's top-level page, or with the link's own when
    // there is no target page.
    if (m_linkAnchor) m_linkAnchor->removeTargeter(this);
    m_linkAnchor = anchor;
    m_pendingLinkAnchor.clear();
    if (anchor) {
        anchor->addTargeter(this);
        m_link.clear();
    }
    if (!isLoading()) CSSToWinControl(ChangeAll);
}

void TplLink::setFormButtonType(TFormButtonType t) {
    m_formButtonType = t;
    if (!isLoading()) CSSToWinControl(ChangeAll);
}

// A form button counts as a target even with no address, page or anchor, so it keeps the ltLink
// layout.
bool TplLink::HasTarget() const {
    return !m_link.isEmpty() || m_linkAnchor || m_linkPage || m_formButtonType != fbNone;
}

// Without an owner, or while loading, the name waits for ResolvePendingUse. Otherwise a component
// that is not a page casts to null and clears the target page.
void TplLink::setLinkPageName(const QString& n) {
    if (isLoading() || !owner()) {
        m_pendingLinkPage = n;
        return;
    }
    setLinkPage(dynamic_cast<TplPage*>(owner()->findComponent(n)));
}

void TplLink::setLinkAnchorName(const QString& n) {
    if (isLoading() || !owner()) {
        m_pendingLinkAnchor = n;
        return;
    }
    setLinkAnchor(dynamic_cast<TplCustomPanel*>(owner()->findComponent(n)));
}

// With a report, the unresolved names are only listed and nothing changes. The page is resolved
// before the anchor, so the anchor is checked against the new page's top level. A name that finds
// nothing stays pending.
void TplLink::ResolvePendingUse(QStringList* report) {
    TplDynLabel::ResolvePendingUse(report);
    if (report) {
        if (!m_pendingLinkPage.isEmpty()) report->append(m_pendingLinkPage);
        if (!m_pendingLinkAnchor.isEmpty()) report->append(m_pendingLinkAnchor);
        return;
    }
    if (!owner()) return;
    if (!m_pendingLinkPage.isEmpty())
        if (auto* page = dynamic_cast<TplPage*>(owner()->findComponent(m_pendingLinkPage))) setLinkPage(page);
    if (!m_pendingLinkAnchor.isEmpty())
        if (auto* e = dynamic_cast<TplCustomPanel*>(owner()->findComponent(m_pendingLinkAnchor))) {
            // A stored anchor in another page is dropped rather than refused.
            if (TopLevelPage(e) == TopLevelPage(m_linkPage ? static_cast<const TControlBase*>(m_linkPage) : this))
                setLinkAnchor(e);
        }
}

// Only a call with flag set does the cleanup below.
void TplLink::ReplaceReference(TplCustomPanel* old, TplCustomPanel* replacement, bool flag) {
    TplDynLabel::ReplaceReference(old, replacement, flag);
    if (!flag) return;
    // A page control going away has emptied its list already.
    for (TplPageControl* pc : m_listedIn)
        if (static_cast<TplCustomPanel*>(pc) == old) {
            // Erasing invalidates the loop's iterators, hence the break right after.
            forgetPageControl(pc);
            break;
        }
    // A deleted target keeps its name, so that undoing the deletion restores it.
    if (m_linkPage && static_cast<TplCustomPanel*>(m_linkPage) == old) {
        const QString n = old->name();
        // The deleted page's control loses this link before the pointer is cleared.
        unregisterFromPageControl();
        m_linkPage = nullptr;
        m_pendingLinkPage = n;
        if (!isDestroying()) RecomputeState();
    }
    if (m_linkAnchor == old) {
        m_pendingLinkAnchor = old->name();
        m_linkAnchor = nullptr;
    }
}

void TplLink::AfterAlignChildren() {
    TplDynLabel::AfterAlignChildren();
    // Only a pop-up menu is placed here; an inline menu is left as it is, and nothing is placed
    // while loading.
    if (m_subMenu && !isLoading() && !m_subMenu->isInline()) m_subMenu->Place();
}

// Both ends advance by index whatever the sign of the range. Example: six pages, LinkPage at index
// 2, range 2 gives last 4, so start is page 2 and end page 4. Range -2 gives the same pages
// swapped: start page 4, end page 2. Range 10 clamps last to 5.
void TplLink::PageRangeEnds(TplPage*& start, TplPage*& end) const {
    start = end = m_linkPage;
    if (!m_linkPage || !m_linkPage->pageControl() || m_pageRange == 0) return;
    const TplPageControl* pc = m_linkPage->pageControl();
    const int first = pc->pageIndexOf(m_linkPage);
    // The cap of 1000 keeps first plus steps from overflowing for a huge range.
    const int steps = std::min(std::abs(m_pageRange), 1000);
    const int last = std::min(first + steps, pc->pageCount() - 1);
    start = m_pageRange > 0 ? m_linkPage : pc->pages()[std::size_t(last)];
    end = m_pageRange > 0 ? pc->pages()[std::size_t(last)] : m_linkPage;
}

// A page outside any page control is current only when it is the root page. Under dynamic
// navigation only the last link to activate the control counts, and without it a range is never
// current. Example: target index 2 with range -2 is current for active indices 2 to 4.
bool TplLink::TargetPageIsCurrent() const {
    const TplPage* page = m_linkPage;
    if (!page) return false;
    const TplPageControl* pc = page->pageControl();
    if (!pc) return page->isRootPage();
    if (pc->activatingLinks().empty()) return false;
    if (pc->dynamicNavigation()) {
        if (pc->activatingLinks().back() != this) return false;
    } else if (m_pageRange != 0) {
        return false;
    }
    const TplPage* active = pc->activePage();
    if (!active) return false;
    if (m_pageRange == 0) {
        if (active != page) return false;
    } else {
        const int a = pc->pageIndexOf(active), p = pc->pageIndexOf(page);
        if (a < p || a > p + std::abs(m_pageRange)) return false;
    }
    // Every page control above must show the page holding this one.
    for (const TControlBase* c = page->parent(); c; c = c->parent())
        if (auto* outer = dynamic_cast<const TplPage*>(c); outer && outer->pageControl())
            if (outer->pageControl()->activePage() != outer) return false;
    return true;
}

// Example: default options, the mouse over the link and its target page current: loDownIfURL makes
// it down, and without loNoOverIfDown it shows hsOverDown. A button is down while pressed even
// without loDownIfMouseDown, but a link with a sub menu never goes down from a press.
TState TplLink::StateFromMouse(bool over, bool pressed) const {
    const TAnchorOptions o = EffectiveOptions();
    const bool down = m_down || (over && (o & optionBit(loDownIfOver))) ||
                      ((o & optionBit(loDownIfURL)) && TargetPageIsCurrent()) ||
                      (!m_subMenu && pressed && ((o & optionBit(loDownIfMouseDown)) || EffectiveLayout() == ltButton)) ||
                      (m_subMenu && m_subMenu->visible() && (o & optionBit(loDownIfMenu)));
    if (!down) return over ? hsOver : hsNormal;
    return (!over || (o & optionBit(loNoOverIfDown))) ? hsDown : hsOverDown;
}

TState TplLink::ComputeState() const {
    // The link counts as hovered when the base state says over or the mouse lies inside it.
    return StateFromMouse(TplDynLabel::ComputeState() == hsOver || mouseInside(), m_pressed);
}

// Returns false without changing anything when the target page has no page control.
bool TplLink::Activate(TplCustomPanel*) {
    if (!m_linkPage || !m_linkPage->pageControl()) return false;
    TplPageControl* pc = m_linkPage->pageControl();
    TplPage* show = m_linkPage;
    if (m_pageRange != 0) {
        TplPage *start = nullptr, *end = nullptr;
        PageRangeEnds(start, end);
        const int d = m_pageRange > 0 ? 1 : -1;
        const int a = pc->pageIndexOf(pc->activePage());
        const int s = pc->pageIndexOf(start), e = pc->pageIndexOf(end);
        // Step through the range and wrap to its start.
        const bool outside = d > 0 ? (a < s || a >= e) : (a > s || a <= e);
        show = outside ? start : pc->pages()[std::size_t(a + d)];
    }
    // The page and every page control above it show the way to it.
    TplPage* page = show;
    while (page && page->pageControl()) {
        TplPageControl* control = page->pageControl();
        // Moving this link to the end lets TargetPageIsCurrent, which checks the last activating
        // link, treat it as the one that chose the page.
        control->moveLinkToEnd(this);
        // Listed there now, so it must leave that list when it goes.
        if (std::find(m_listedIn.begin(), m_listedIn.end(), control) == m_listedIn.end())
            m_listedIn.push_back(control);
        control->setActivePage(page);
        page = nullptr;
        // Climbs to the nearest enclosing page that belongs to a page control, so the outer
        // control shows the page holding this one next.
        for (TControlBase* c = control->parent(); c; c = c->parent())
            if (auto* outer = dynamic_cast<TplPage*>(c); outer && outer->pageControl()) {
                page = outer;
                break;
            }
    }
    // The anchor's parent scrolls so that the anchor's bounds come into view.
    if (m_linkAnchor)
        if (auto* p = dynamic_cast<TplCustomPanel*>(m_linkAnchor->parent()))
            p->ScrollIntoView(m_linkAnchor->boundsRect());
    // Outer controls switched too: links to their pages, and to pages inside
    // the pages they showed or hid, may have changed their state.
    if (owner()) {
        const std::vector<TControlBase*> all = owner()->components();
        for (TControlBase* c : all)
            if (auto* link = dynamic_cast<TplLink*>(c)) link->RecomputeState();
    }
    return true;
}

// The sub menu is streamed as a child of the link, and childInserted hooks it back up when it is
// read.
std::vector<const TControlBase*> TplLink::streamedChildren() const {
    std::vector<const TControlBase*> out = TplDynLabel::streamedChildren();
    if (m_subMenu) out.push_back(m_subMenu);
    return out;
}

void TplLink::childInserted(TControlBase* c) {
    TplDynLabel::childInserted(c);
    // A menu read inside a link is its sub menu.
    if (auto* menu = dynamic_cast<TplMenu*>(c); menu && menu->m_item != this) menu->setParentMenuItem(this);
}

const ClassProps& TplLink::staticProps() {
    using C = TplLink;
    static const ClassProps props = [] {
        ClassProps c{&TplDynLabel::staticProps(), {}};
        // Options is published as a set over TAnchorOption, using optionBit's bit order.
        PropDesc options = intProp<C, TAnchorOptions>("Options", &C::options, &C::setOptions);
        options.kind = PropKind::Set;
        options.info = &enumInfo<TAnchorOption>();
        // Reference properties are written as the target's name and stored only while a live
        // target exists. Reading goes through the name setters, so a name read while loading stays
        // pending.
        auto reference = [](std::string_view name, auto get, auto set) {
            PropDesc d;
            d.name = name;
            d.kind = PropKind::Reference;
            d.getStr = [get](const TPersistent& o) {
                const TControlBase* t = get(self<C>(o));
                return t ? t->name() : QString();
            };
            d.setStr = [set](TPersistent& o, const QString& v) { set(self<C>(o), v); };
            d.stored = [get](const TPersistent& o) { return get(self<C>(o)) != nullptr; };
            return d;
        };
        c.props = {options,
                   boolProp<C>("Down", &C::down, &C::setDown, false),
                   strProp<C>("Link", &C::link, &C::setLink),
                   reference(
                       "LinkPage", [](const C& l) -> const TControlBase* { return l.linkPage(); },
                       [](C& l, const QString& v) { l.setLinkPageName(v); }),
                   reference(
                       "LinkAnchor", [](const C& l) -> const TControlBase* { return l.linkAnchor(); },
                       [](C& l, const QString& v) { l.setLinkAnchorName(v); }),
                   strProp<C>("Target", &C::target, &C::setTarget),
                   intProp<C, int>("PageRange", &C::pageRange, &C::setPageRange, 0),
                   enumProp<TFormButtonType, C>("FormButtonType", &C::formButtonType, &C::setFormButtonType, fbNone)};
        return c;
    }();
    return props;
}

bool TplLink::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    // Pending names are kept raw here and looked up later by ResolvePendingUse.
    if (name == "SLinkPage") {
        m_pendingLinkPage = qstr(value);
        return true;
    }
    if (name == "SLinkAnchor") {
        m_pendingLinkAnchor = qstr(value);
        return true;
    }
    // Computed for the generator, or kept by older versions.
    for (std::string_view skipped : {"NeedJS", "NeedID", "Linked", "RealLastPage", "RealLinkPage", "NotIfUrl",
                                     "TabTarget", "Href", "IfUrl", "IfDown", "IsLine"})
        if (name == skipped) return true;
    return TplDynLabel::readCustom(reader, name, value);
}

void TplLink::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    TplDynLabel::writeCustom(out, prefix);
    // The flags below go to the generator only. NeedJS marks states or menus that need scripting,
    // such as loNoOverIfDown, a press-driven down state on a non-button, a non-static sub menu,
    // dynamic navigation or a z-index in a hover style.
    if (generationMode() && !isLoading()) {
        const TAnchorOptions o = EffectiveOptions();
        const TplPageControl* pc = m_linkPage ? m_linkPage->pageControl() : nullptr;
        const bool dynamic = pc && pc->dynamicNavigation();
        const bool otherTop = m_linkPage && TopLevelPage(this) != TopLevelPage(m_linkPage);
        const bool range = pc && m_pageRange != 0;
        auto yes = [&](const char* n) { out.push_back({prefix + n, stream::Value::makeBool(true)}); };
        const TStyle* over = ExistingStyle(1);
        const TStyle* overDown = ExistingStyle(3);
        const bool zOver = (over && over->zIndex() != CSSUnset) || (overDown && overDown->zIndex() != CSSUnset);
        const bool scriptedMenu = m_subMenu && !(m_subMenu->EffectiveMenuOptions() & menuBit(moStatic));
        if ((o & optionBit(loNoOverIfDown)) || ((o & optionBit(loDownIfMouseDown)) && EffectiveLayout() != ltButton) ||
            scriptedMenu || (pc && dynamic) || zOver)
            yes("NeedJS");
        if (m_subMenu) yes("NeedID");
        // Linked is set when the target is its control's initially selected page, there is no
        // range, and the target lies in another top-level page or uses dynamic navigation.
        if (pc && pc->initiallySelected() == m_linkPage && !range && (otherTop || dynamic)) yes("Linked");
        TplPage *start = nullptr, *end = nullptr;
        PageRangeEnds(start, end);
        // Being set means pc is non-null, so end comes from a real page range.
        if (range && dynamic && !otherTop)
            out.push_back({prefix + "RealLastPage", narrow(m_pageRange > 0 ? end->name() : m_linkPage->name())});
        if (m_linkPage && dynamic && !otherTop)
            // A backward range starts at its far end and steps back to the linked page.
            out.push_back({prefix + "RealLinkPage", narrow(m_pageRange >= 0 ? m_linkPage->name() : start->name())});
        // NotIfUrl marks a link that must not show as down for the current address.
        if (m_linkPage && !(o & optionBit(loDownIfURL)) && (otherTop || dynamic)) yes("NotIfUrl");
    }
    // Names still pending are saved, so an unresolved or deleted target's name survives a save and
    // load.
    if (!m_pendingLinkPage.isEmpty()) out.push_back({prefix + "SLinkPage", narrow(m_pendingLinkPage)});
    if (!m_pendingLinkAnchor.isEmpty()) out.push_back({prefix + "SLinkAnchor", narrow(m_pendingLinkAnchor)});
}

} // namespace pl
