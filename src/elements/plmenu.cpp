/*
 * Implements menus: panels whose direct link children are their items, shown either as a menu bar
 * or, attached to a link, as a sub menu that pops up in the nearest document or tab page or sits
 * inline after the link. A menu and its item point at each other through m_item and the link's
 * m_subMenu, and setParentMenuItem and the destructor keep both ends in step. Options come from
 * the Use chain and decide how Place moves the menu. writeCustom adds computed positions for the
 * generator, and readCustom drops them when they are read back.
 */
#include "elements/plmenu.h"

#include "documents/pagecontainer.h"
#include "elements/pllink.h"
#include "elements/plpagecontrol.h"
#include "model/messages.h"

namespace pl {

namespace {
constexpr std::string_view menuOptionNames[] = {"moNoAuto",      "moHorizontalLayout", "moInline", "moSlide",
                                                "moClickToOpen", "moResumeOpen",       "moStatic"};

// True when container is c itself or one of its ancestors; a null c gives false.
bool inside(const TControlBase* c, const TControlBase* container) {
    for (; c; c = c->parent())
        if (c == container) return true;
    return false;
}
} // namespace

template <> const EnumInfo& enumInfo<TMenuOption>() {
    static const EnumInfo i{"TMenuOption", menuOptionNames};
    return i;
}

TplMenu::TplMenu() {
    setVisible(false);
    SetAutoSizeXY(asXY);
}

TplMenu::~TplMenu() {
    beginDestroy();
    // Clears the link's back-pointer so the item no longer refers to this menu once it is gone.
    if (m_item) m_item->m_subMenu = nullptr;
    m_item = nullptr;
}

void TplMenu::setMenuOptions(TMenuOptions o) {
    if (o == m_options) return;
    m_options = o;
    if (isLoading()) return;
    // An inline menu follows its item's alignment; a pop-up floats.
    if (m_item) {
        // isInline reads the effective options from the Use chain, so the new value set here may
        // not be the one that decides.
        setAlign(isInline() ? m_item->align() : alNone);
        Place();
    }
    NotifyCSSChanged(ChangeAll);
}

// Walks this menu and then each panel it uses. The first menu with moNoAuto wins at once;
// otherwise the last menu met decides. Example: A uses B, which uses C, and none sets moNoAuto:
// C's options. If B sets moNoAuto: B's options. Panels that are not menus are passed over, and the
// walk stops after 1000 steps so that a cyclic chain ends.
TMenuOptions TplMenu::EffectiveMenuOptions() const {
    const TplMenu* last = this;
    int hops = 0;
    for (const TplCustomPanel* u = this; u && hops < 1000; u = u->use(), ++hops)
        if (auto* m = dynamic_cast<const TplMenu*>(u)) {
            if (m->m_options & menuBit(moNoAuto)) return m->m_options;
            last = m;
        }
    return last->m_options;
}

void TplMenu::setSlidePixel(int v) {
    if (v < 1 || v > 9999) raiseInvalidValue(QString::number(v));
    m_slidePixel = v;
}

void TplMenu::setReactionTime(int v) {
    if (v < 0 || v > 9999) raiseInvalidValue(QString::number(v));
    m_reactionTime = v;
}

void TplMenu::setMenuOffset(int left, int top) {
    m_menuLeft = left;
    m_menuTop = top;
    // Only an attached pop-up moves at once; Place ignores the offsets for an inline menu.
    if (!isLoading() && m_item && !isInline()) Place();
}

void TplMenu::setParentMenuItem(TplLink* link) {
    if (link == m_item) return;
    // Refuses a link that lies inside this menu, where the menu would open from one of its own
    // items; the error names both.
    if (link && inside(link, this))
        throw PlError(msg("INVALIDMENUNESTING", {name(), link->name()}));
    // When attaching, the menu is hidden while it changes item and is shown again only if it was
    // visible before; detaching leaves visibility as it is.
    const bool wasVisible = visible();
    if (link) setVisible(false);
    if (TplLink* old = m_item) {
        old->m_subMenu = nullptr;
        m_item = nullptr;
        old->RecomputeState();
    }
    if (link) {
        // A link opens at most one menu: a menu attached to it before is detached, but it is
        // neither hidden nor moved.
        if (TplMenu* previous = link->m_subMenu) {
            previous->m_item = nullptr;
            link->m_subMenu = nullptr;
        }
        m_item = link;
        link->m_subMenu = this;
        setVisible(wasVisible);
        Place();
    }
}

bool TplMenu::isHorizontal() const {
    // One left-aligned item makes the whole menu horizontal. An empty menu takes the orientation
    // of the menu it uses; otherwise it is vertical.
    for (const TplLink* item : items())
        if (item->align() == alLeft) return true;
    if (items().empty())
        if (auto* u = dynamic_cast<const TplMenu*>(use())) return u->isHorizontal();
    return false;
}

std::vector<TplLink*> TplMenu::items() const {
    std::vector<TplLink*> out;
    for (TControlBase* c : children())
        if (auto* l = dynamic_cast<TplLink*>(c)) out.push_back(l);
    return out;
}

TplLink* TplMenu::AddItem() {
    auto* link = new TplLink;
    QString name = QStringLiteral("Link1");
    if (auto* doc = dynamic_cast<TPageContainer*>(owner())) name = doc->UniqueName(QStringLiteral("Link"));
    // Orientation and the far edges are taken before the new link joins, so the link goes past
    // every existing item. In a horizontal menu whose items end at x 60 and 130, it starts at
    // (130, 0) and aligns left; in a vertical menu it starts below the lowest item and aligns top.
    const bool horizontal = isHorizontal();
    int left = 0, top = 0;
    for (const TplLink* item : items()) {
        left = std::max(left, item->left() + item->width());
        top = std::max(top, item->top() + item->height());
    }
    link->setOwner(owner());
    link->setName(name);
    link->setText(name);
    link->setBounds(horizontal ? left : 0, horizontal ? 0 : top, link->width(), link->height());
    link->setParent(this);
    link->setAlign(horizontal ? alLeft : alTop);
    return link;
}

QPoint TplMenu::StandardPosition() const {
    if (!m_item) return QPoint(m_menuLeft, m_menuTop);
    const auto* itemMenu = dynamic_cast<const TplMenu*>(m_item->parent());
    // Below the item when the item's menu is horizontal, to its right otherwise; an item outside a
    // menu decides by its own alignment.
    const bool horizontalItem = itemMenu ? itemMenu->isHorizontal() : m_item->align() == alLeft;
    QPoint corner = horizontalItem ? QPoint(0, m_item->height()) : QPoint(m_item->width(), 0);
    // Shifts the menu by its left and top inset less its margins, so that its inner edge, not its
    // frame, meets the corner.
    corner -= QPoint(inset(3) - resolvedMargin(3), inset(1) - resolvedMargin(1));
    // From the item's coordinates to those of this menu's parent.
    for (const TControlBase* c = m_item; c && c != parent(); c = c->parent()) corner += c->boundsRect().topLeft();
    // Example: an 80x20 item at (10,0) in a horizontal bar at (0,30) of the menu's page, no insets
    // or margins, offsets (5,0): (0,20) plus (10,0) and (0,30) gives (10,50), returned as (15,50).
    return corner + QPoint(m_menuLeft, m_menuTop);
}

void TplMenu::Place() {
    if (!m_item) return;
    if (isInline()) {
        TControlBase* p = m_item->parent();
        if (!p) return;
        if (parent() != p) setParent(p);
        // One pixel past the item's top or left edge is enough for that order; other alignments
        // keep the current bounds.
        const TAlign a = m_item->align();
        if (align() != a) setAlign(a);
        // Right after the item in the alignment order.
        if (a == alTop)
            setBounds(left(), m_item->top() + 1, width(), height());
        else if (a == alLeft)
            setBounds(m_item->left() + 1, top(), width(), height());
        return;
    }
    // A pop-up floats in the nearest page that is a document or a tab page.
    TControlBase* page = nullptr;
    // Pages that are neither their own document nor a tab page are passed over; with no such page
    // above the item, the menu stays where it is.
    for (TControlBase* c = m_item->parent(); c && !page; c = c->parent())
        if (auto* pg = dynamic_cast<TplPage*>(c); pg && (pg->ownDocumentPage() || pg->IsPagedPage())) page = pg;
    if (!page) return;
    if (parent() != page) setParent(page);
    if (align() != alNone) setAlign(alNone);
    const QPoint at = StandardPosition();
    setBounds(at.x(), at.y(), width(), height());
}

void TplMenu::loaded() {
    TplPanel::loaded();
    // A menu bar shows; a sub menu only while open.
    setVisible(m_item == nullptr);
    if (m_item) Place();
}

TControlBase* TplMenu::LogicalParent() const { return m_item ? static_cast<TControlBase*>(m_item) : parent(); }

bool TplMenu::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    if (name == "MenuLeft" || name == "MenuTop") {
        if (!value.isInteger()) throw PlError(QStringLiteral("Invalid property value"));
        (name == "MenuLeft" ? m_menuLeft : m_menuTop) = int(value.integer);
        return true;
    }
    // Computed for the generator.
    for (std::string_view skipped : {"RealMenuLeft", "RealMenuTop", "OnlyIf", "padw", "AlPos"})
        if (name == skipped) return true;
    return TplPanel::readCustom(reader, name, value);
}

void TplMenu::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    TplPanel::writeCustom(out, prefix);
    if (m_menuLeft) out.push_back({prefix + "MenuLeft", stream::Value::makeInt(m_menuLeft)});
    if (m_menuTop) out.push_back({prefix + "MenuTop", stream::Value::makeInt(m_menuTop)});
    if (!generationMode() || isLoading()) return;
    const TMenuOptions o = EffectiveMenuOptions();
    if (m_item && !(o & menuBit(moInline))) {
        // Relative to the item, as the script places it.
        QPoint at = StandardPosition() - QPoint(m_menuLeft, m_menuTop);
        for (const TControlBase* c = m_item; c && c != parent(); c = c->parent()) at -= c->boundsRect().topLeft();
        at += QPoint(m_menuLeft, m_menuTop);
        // Each panel from the item's parent upward that is not top-aligned adds its left and top
        // border width; the walk stops at the first ancestor that is not a panel.
        for (const TControlBase* c = m_item->parent(); c; c = c->parent()) {
            auto* e = dynamic_cast<const TplCustomPanel*>(c);
            if (!e) break;
            if (e->align() != alTop) at += QPoint(e->effectiveBorderWidth(3), e->effectiveBorderWidth(1));
        }
        at -= QPoint(m_item->resolvedMargin(3), m_item->resolvedMargin(1));
        out.push_back({prefix + "RealMenuLeft", stream::Value::makeInt(at.x())});
        out.push_back({prefix + "RealMenuTop", stream::Value::makeInt(at.y())});
    }
    // An inline sub menu whose item links to a tab page in a control without dynamic navigation is
    // tied to that page by name.
    if (m_item && (o & menuBit(moInline)))
        if (TplPage* page = m_item->linkPage(); page && page->pageControl() && !page->pageControl()->dynamicNavigation())
            out.push_back({prefix + "OnlyIf", stream::Value::makeString(page->name().toStdString())});
    if (o & menuBit(moSlide))
        out.push_back({prefix + "padw", stream::Value::makeInt(effectiveBorderWidth(3) + effectiveBorderWidth(4) +
                                                               resolvedPadding(3) + resolvedPadding(4))});
    // The same one-pixel-after value that Place gives a top-aligned inline menu.
    if (m_item && (o & menuBit(moInline)) && align() == alTop)
        out.push_back({prefix + "AlPos", stream::Value::makeInt(m_item->top() + 1)});
}

const ClassProps& TplMenu::staticProps() {
    using C = TplMenu;
    static const ClassProps props = [] {
        ClassProps c{&TplPanel::staticProps(), {}};
        PropDesc options = intProp<C, TMenuOptions>("MenuOptions", &C::menuOptions, &C::setMenuOptions);
        options.kind = PropKind::Set;
        options.info = &enumInfo<TMenuOption>();
        PropDesc item;
        item.name = "ParentMenuItem";
        item.kind = PropKind::Reference;
        item.getStr = [](const TPersistent& o) {
            const TplLink* l = self<C>(o).parentMenuItem();
            return l ? l->name() : QString();
        };
        item.setStr = [](TPersistent&, const QString&) {}; // the block a menu is written in says it
        item.neverStored = true;
        c.props = {never(boolProp<TControlBase>("Visible", &TControlBase::visible, &TControlBase::setVisible)),
                   options,
                   item,
                   intProp<C, int>("SlidePixel", &C::slidePixel, &C::setSlidePixel, 1),
                   intProp<C, int>("ReactionTime", &C::reactionTime, &C::setReactionTime)};
        return c;
    }();
    return props;
}

} // namespace pl
