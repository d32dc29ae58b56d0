/*
 * Turns mouse and key events into selection changes, moves, resizes and inserts on a document's
 * elements. mouseDown chooses a rubber band, a sizing handle, an element's own design button, or a
 * move. It then records the start point, the drag container and the start boxes. updateDrag
 * recomputes the snapped outlines and the hint into m_drag on each move. mouseUp runs finishDrag,
 * which applies the boxes, selects or inserts, and records the change with the session.
 * m_selection (front element primary) and m_startBoxes stay index-paired, every change ends in
 * changed(), and a destroy observer drops pointers to elements that go away.
 */
#include "documents/designer.h"

#include "documents/appsettings.h"
#include "documents/session.h"
#include "elements/pldirecthtml.h"
#include "elements/plfile.h"
#include "elements/pllabel.h"
#include "elements/plpage.h"
#include "elements/plpagecontrol.h"
#include "elements/plstylesheet.h"
#include "model/messages.h"
#include "model/painting.h"

#include <algorithm>

namespace pl {

namespace {

// The container's top-left in page coordinates; a non-panel gives (0,0). Callers subtract it to
// turn page points into container points and add it back for drawing.
QPoint pageOrigin(const TControlBase* c) {
    if (auto* e = dynamic_cast<const TplCustomPanel*>(c)) return VisualRect(*e).topLeft();
    return QPoint(0, 0);
}

// The client origin of a container, in its own coordinates: where the grid starts.
QPoint clientOrigin(const TControlBase* c) {
    if (auto* e = dynamic_cast<const TplCustomPanel*>(c)) return e->ContentRect().topLeft();
    return QPoint(0, 0);
}

// Every element of the document is a design-time object, also those written
// inside another's block (tab pages, sub menus).
bool designTime(const TplCustomPanel&) { return true; }

} // namespace

// Null gives false, as do labels, page controls, direct HTML and file elements; any other panel
// accepts children. containerAt and pasteTarget climb the parents until this holds.
bool AcceptsChildren(const TplCustomPanel* e) {
    if (!e) return false;
    if (dynamic_cast<const TplCustomLabel*>(e) || dynamic_cast<const TplPageControl*>(e) ||
        dynamic_cast<const TplDirectHTML*>(e) || dynamic_cast<const TplFile*>(e))
        return false;
    return true;
}

TMySiz::TMySiz(TDocumentSession& session) : m_session(session) {
    // Matches the dying object by address only, then removes it from the selection and drops a
    // drag that uses it as container, so later drag steps never touch a freed element.
    m_observer = TControlBase::addDestroyObserver([this](TControlBase* c) {
        auto* e = static_cast<TplCustomPanel*>(nullptr);
        for (TplCustomPanel* s : m_selection)
            if (static_cast<TControlBase*>(s) == c) e = s;
        if (e) m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), e), m_selection.end());
        if (m_dragContainer && static_cast<TControlBase*>(m_dragContainer) == c) {
            m_dragContainer = nullptr;
            m_drag = TDragView();
        }
    });
}

// Unregisters the observer, whose lambda captures this, so it cannot run after the designer is
// gone.
TMySiz::~TMySiz() { TControlBase::removeDestroyObserver(m_observer); }

// Notifies the designer host first, then the session's host; every selection or geometry change
// ends here.
void TMySiz::changed() {
    m_host->selectionChanged();
    m_session.host().sessionChanged(m_session);
}

TplPage* TMySiz::mainPage() const { return m_session.document().mainPage(); }

// ---- Selection

bool TMySiz::isSelected(const TplCustomPanel* e) const {
    return std::find(m_selection.begin(), m_selection.end(), e) != m_selection.end();
}

// Null e means the current primary. add without exclusive moves e to the front, making it primary;
// exclusive (with or without add) leaves only e; neither flag removes e. Example: selection [A,B],
// select(C,true,false) gives [C,A,B].
void TMySiz::select(TplCustomPanel* e, bool add, bool exclusive) {
    if (!e) e = primary();
    // An element already inside a multiple selection keeps its place; the call then does nothing,
    // not even changed() or scrolling.
    if (add && !exclusive && e && isSelected(e) && m_selection.size() > 1) return;
    if (exclusive) m_selection.clear();
    if (add) {
        if (e) {
            m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), e), m_selection.end());
            m_selection.insert(m_selection.begin(), e);
        }
    } else if (e) {
        if (exclusive) {
            m_selection.push_back(e);
        } else {
            m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), e), m_selection.end());
        }
    }
    // Make the element reachable: its page shown, scrolled into view.
    if (e && !TestMode()) {
        // Walks every ancestor so each enclosing tab page, nested ones too, becomes its page
        // control's active page.
        for (TControlBase* c = e; c; c = c->parent())
            if (auto* page = dynamic_cast<TplPage*>(c))
                if (TplPageControl* pc = page->pageControl())
                    if (pc->activePage() != page) pc->setActivePage(page);
        // Only a page with scroll ranges may scroll: moving the children of
        // one without would move the elements themselves.
        if (TplPage* main = mainPage(); main && e != main && !main->isDestroying() && main->isScrolling()) {
            // The element's rectangle relative to the main page's top-left; scroll ranges are
            // refreshed first so ScrollIntoView works on current content.
            const QRect r = VisualRect(*e).translated(-VisualRect(*main).topLeft());
            main->RefreshScrollRanges();
            main->ScrollIntoView(r);
        }
    }
    changed();
}

void TMySiz::deselect(TplCustomPanel* e) {
    // A null element clears the whole selection instead.
    if (!e) {
        clearSelection();
        return;
    }
    m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), e), m_selection.end());
    changed();
}

void TMySiz::clearSelection() {
    // Nothing to clear means no notification.
    if (m_selection.empty()) return;
    m_selection.clear();
    changed();
}

QStringList TMySiz::selectedNames() const {
    QStringList names;
    for (TplCustomPanel* e : m_selection) names << e->name();
    return names;
}

// Keeps the order of `names`, so the first found name becomes primary; unknown names are skipped,
// and a found tab page is made active. changed() runs even when nothing was found.
void TMySiz::restoreByNames(const QStringList& names) {
    m_selection.clear();
    for (const QString& n : names) {
        auto* e = dynamic_cast<TplCustomPanel*>(m_session.document().findComponent(n));
        if (!e) continue;
        if (auto* page = dynamic_cast<TplPage*>(e))
            if (TplPageControl* pc = page->pageControl()) pc->setActivePage(page);
        m_selection.push_back(e);
    }
    changed();
}

// Uses the primary element, or the main page when nothing is selected; mode 0 all, 1 above, 2
// below. Candidates are appended behind the current selection, so the primary stays first unless
// it is the main page.
void TMySiz::selectAll(int mode) {
    TplCustomPanel* p = primary();
    if (!p) p = mainPage();
    if (!p) return;
    // Only siblings of the primary element stay.
    std::erase_if(m_selection, [p](TplCustomPanel* e) { return e->parent() != p->parent(); });
    // When no sibling survived, p itself is kept so the candidate list has an anchor.
    if (m_selection.empty()) m_selection.push_back(p);
    for (TControlBase* c : SelectAllCandidates(p, mode, mainPage(), designTime))
        if (auto* e = dynamic_cast<TplCustomPanel*>(c))
            if (!isSelected(e)) m_selection.push_back(e);
    // Select all on the main page means its children, not the page itself.
    if (p == mainPage() && m_selection.size() > 1)
        m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), p), m_selection.end());
    changed();
}

// With exactly one selected element, the nearest element at or above it that accepts children (a
// label inside a panel gives the panel); otherwise, including an empty or multiple selection, the
// main page.
TplCustomPanel* TMySiz::pasteTarget() const {
    if (m_selection.size() == 1) {
        for (TControlBase* c = m_selection.front(); c; c = c->parent())
            if (auto* e = dynamic_cast<TplCustomPanel*>(c))
                if (AcceptsChildren(e)) return e;
    }
    return mainPage();
}

bool TMySiz::find(const TFindRequest& request) {
    // The request is remembered even when nothing matches, so findAgain can repeat it.
    m_lastFind = request;
    m_haveFind = true;
    // Without fromSelection no start element is passed to FindNext.
    TplCustomPanel* start = request.fromSelection ? primary() : nullptr;
    TplCustomPanel* hit = FindNext(&m_session.document(), start, request.text, request.caseSensitive,
                                   request.allElements, request.includeHidden, request.forward, designTime);
    if (!hit) {
        m_session.host().showInformation(msg("SEARCHFAILED", {request.text}));
        return false;
    }
    select(hit, false, true);
    return true;
}

// Repeats the last request, continuing from the current selection; false when no find has run yet.
bool TMySiz::findAgain() {
    if (!m_haveFind) return false;
    TFindRequest r = m_lastFind;
    r.fromSelection = true;
    return find(r);
}

bool TMySiz::deleteSelection() {
    // A pending text edit must commit first; if it cannot, nothing is deleted.
    if (m_selection.empty() || !m_session.host().commitPendingEdit()) return false;
    std::vector<TplCustomPanel*> set;
    // Depth-first collection of the selection and all its descendants without duplicates, so
    // CheckReferences can judge each reference against everything that goes.
    std::vector<TControlBase*> stack(m_selection.begin(), m_selection.end());
    while (!stack.empty()) {
        TControlBase* c = stack.back();
        stack.pop_back();
        if (auto* e = dynamic_cast<TplCustomPanel*>(c))
            if (std::find(set.begin(), set.end(), e) == set.end()) set.push_back(e);
        stack.insert(stack.end(), c->children().begin(), c->children().end());
    }
    for (TplCustomPanel* e : set) {
        QString message;
        if (!e->CheckReferences(set, message)) {
            // Only the first failing element asks; yes ends the checks and deletes, no aborts with
            // nothing deleted.
            if (!m_session.host().askYesNo(message + QStringLiteral(".\r\n") + msg("CONFIRMDELETE"))) return false;
            break;
        }
    }
    // The main page is never deleted; a selection of only the main page returns false.
    TplPage* main = mainPage();
    std::vector<TplCustomPanel*> doomed;
    for (TplCustomPanel* e : m_selection)
        if (e != main) doomed.push_back(e);
    if (doomed.empty()) return false;
    // A child of another doomed element goes with its parent.
    std::erase_if(doomed, [&](TplCustomPanel* e) {
        for (TControlBase* p = e->parent(); p; p = p->parent())
            if (std::find(doomed.begin(), doomed.end(), p) != doomed.end()) return true;
        return false;
    });
    // Taken before deleting, since the doomed elements are gone afterwards; this parent, when a
    // panel, becomes the new selection.
    TControlBase* parent = doomed.back()->parent();
    // Cleared before deleting so the selection never holds a deleted element.
    m_selection.clear();
    for (TplCustomPanel* e : doomed) {
        auto* container = dynamic_cast<TplCustomPanel*>(e->parent());
        // The area is read before delete and then repainted on the container the element stood in.
        const QRect area = VisualRect(*e);
        delete e;
        if (container) InvalidateArea(*container, area);
    }
    if (auto* p = dynamic_cast<TplCustomPanel*>(parent)) m_selection.push_back(p);
    m_session.recordChange(QStringLiteral("Delete Object"));
    changed();
    return true;
}

// ---- Mouse

TplCustomPanel* TMySiz::containerAt(QPoint p) const {
    // The element under p, then its ancestors until one accepts children; null when p is off every
    // element.
    TplPage* main = mainPage();
    if (!main) return nullptr;
    TplCustomPanel* e = ElementAt(*main, p);
    while (e && !AcceptsChildren(e)) e = dynamic_cast<TplCustomPanel*>(e->parent());
    return e;
}

// The main page's rectangle cut by the container and each panel above it; an empty result makes
// updateDrag leave the mouse unclamped.
QRect TMySiz::visibleArea(TControlBase* container) const {
    TplPage* main = mainPage();
    QRect area = main ? VisualRect(*main) : QRect();
    for (TControlBase* c = container; c; c = c->parent())
        if (auto* e = dynamic_cast<TplCustomPanel*>(c)) area &= VisualRect(*e);
    return area;
}

int TMySiz::handleAt(QPoint p) const {
    // Handles exist only for a single selection; 0 means no handle under p.
    if (m_selection.size() != 1) return 0;
    return HandleAt(VisualRect(*m_selection.front()), p, false);
}

// Handles 1 to 4 for a multiple selection, 1 to 8 for a single one, each clipped to its parent's
// visible area; fully hidden boxes are dropped.
std::vector<QRect> TMySiz::handleBoxes() const {
    std::vector<QRect> boxes;
    const bool multi = m_selection.size() > 1;
    for (TplCustomPanel* e : m_selection) {
        const QRect box = VisualRect(*e);
        const QRect clip = visibleArea(e->parent());
        for (int h = 1; h <= (multi ? 4 : 8); ++h) {
            const QRect hb = HandleBox(box, h) & clip;
            if (!hb.isEmpty()) boxes.push_back(hb);
        }
    }
    return boxes;
}

void TMySiz::mouseDown(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    // A pending text edit that cannot commit stops the click; any earlier drag or pressed button
    // is then cancelled.
    if (!m_session.host().commitPendingEdit()) return;
    cancelDrag();
    TplPage* main = mainPage();
    if (!main) return;
    m_dragStart = p;
    m_leftStart = false;
    // A tool, or Ctrl with the left button, starts a band in the container under the mouse: an
    // insert with a tool, a selection without.
    if (button == Qt::LeftButton && (m_tool || (mods & Qt::ControlModifier))) {
        TplCustomPanel* container = containerAt(p);
        if (!container) {
            if (m_tool) m_session.host().showInformation(msg("NOINSERTOUTSIDEBODY"));
            return;
        }
        // The band starts from an empty selection; finishDrag appends what it covers.
        m_selection.clear();
        changed();
        m_dragContainer = container;
        m_limits = visibleArea(container);
        m_drag = TDragView();
        m_drag.active = true;
        m_drag.band = true;
        m_drag.handle = 4;
        updateDrag(p, mods);
        return;
    }
    if (button == Qt::LeftButton && m_selection.size() == 1) {
        const int h = handleAt(p);
        if (h > 0) {
            TplCustomPanel* e = m_selection.front();
            m_dragContainer = dynamic_cast<TplCustomPanel*>(e->parent());
            m_limits = visibleArea(e->parent());
            // Sizing keeps one start box, in parent coordinates.
            m_startBoxes = {e->boundsRect()};
            m_drag = TDragView();
            m_drag.active = true;
            m_drag.handle = h;
            updateDrag(p, mods);
            return;
        }
    }
    TplCustomPanel* e = ElementAt(*main, p);
    if (!e || !designTime(*e)) return;
    // An element's own buttons (a style sheet's title bar) act on release.
    if (button == Qt::LeftButton && !(mods & (Qt::ShiftModifier | Qt::AltModifier)))
        if (const int b = e->DesignButtonAt(p - VisualRect(*e).topLeft())) {
            if (!isSelected(e)) select(e, false, true);
            m_buttonOf = e;
            m_button = b;
            e->SetDesignButtonPressed(b);
            return;
        }
    // Shift toggles membership; a plain click on an unselected element selects only it, while one
    // on a selected element keeps the group so it can be dragged together.
    if (mods & Qt::ShiftModifier) {
        if (isSelected(e))
            deselect(e);
        else
            select(e, true, false);
    } else if (!isSelected(e)) {
        select(e, false, true);
    }
    // A right click only changes the selection; mouseUp opens the menu.
    if (button != Qt::LeftButton) return;
    if ((mods & Qt::AltModifier) && dynamic_cast<TplCustomLabel*>(e)) {
        m_host->editText(e);
        return;
    }
    // No move drag with Shift or Alt, an empty selection, or the main page as primary.
    if ((mods & (Qt::ShiftModifier | Qt::AltModifier)) || m_selection.empty() || primary() == main) return;
    m_dragContainer = dynamic_cast<TplCustomPanel*>(primary()->parent());
    m_limits = visibleArea(primary()->parent());
    m_startBoxes.clear();
    // One start box per selected element, same index, in parent coordinates.
    for (TplCustomPanel* s : m_selection) m_startBoxes.push_back(s->boundsRect());
    m_drag = TDragView();
    m_drag.active = true;
    m_drag.handle = 0;
    updateDrag(p, mods);
}

void TMySiz::updateDrag(QPoint p, Qt::KeyboardModifiers mods) {
    const bool alt = mods & Qt::AltModifier;
    // Grid steps are floored at 1 so a zero setting never reaches the snapping.
    const int gx = std::max(1, AppSettings().GridX), gy = std::max(1, AppSettings().GridY);
    const QPoint mouse = m_limits.isEmpty() ? p : ClampToLimits(p, m_limits);
    m_drag.mouse = mouse;
    m_drag.outlines.clear();
    const QPoint base = pageOrigin(m_dragContainer);
    const QPoint origin = clientOrigin(m_dragContainer);
    if (m_drag.band) {
        // Example: start (100,50), mouse (60,90), base (20,10): a=(80,40), b=(40,80), bandRect
        // normalises to left 60, top 50, right 100, bottom 90, hint 40 x 40. Only an insert band
        // snaps.
        QPoint a = m_dragStart - base, b = mouse - base;
        if (m_tool) {
            a = SnapPoint(a, origin, gx, gy, alt);
            b = SnapPoint(b, origin, gx, gy, alt);
        }
        m_drag.bandStart = a;
        m_drag.bandEnd = b;
        m_drag.bandRect = QRect(a + base, b + base).normalized();
        m_drag.hint = SizeHintText(QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
        return;
    }
    // On the first real movement, elements that are not siblings of the primary leave the
    // selection together with their start boxes, keeping the indexes paired.
    if (p != m_dragStart && !m_leftStart) {
        m_leftStart = true;
        // Only siblings of the primary element move together.
        TControlBase* parent = primary() ? primary()->parent() : nullptr;
        std::vector<QRect> kept;
        std::vector<TplCustomPanel*> sel;
        for (std::size_t i = 0; i < m_selection.size(); ++i)
            if (m_selection[i]->parent() == parent) {
                sel.push_back(m_selection[i]);
                kept.push_back(m_startBoxes[i]);
            }
        if (sel.size() != m_selection.size()) {
            m_selection = sel;
            m_startBoxes = kept;
            changed();
        }
    }
    // The container's own area; outlines are clipped to it, then moved into page coordinates.
    const QRect parentClip = m_dragContainer ? QRect(QPoint(0, 0), m_dragContainer->boundsRect().size()) : QRect();
    for (std::size_t i = 0; i < m_selection.size() && i < m_startBoxes.size(); ++i) {
        // Moving uses the mouse offset since the press; sizing uses the mouse in container
        // coordinates with the chosen handle.
        QRect box = m_drag.handle == 0
                        ? MovedBox(m_startBoxes[i], mouse - m_dragStart, origin, gx, gy, alt)
                        : SizedBox(m_startBoxes[i], m_drag.handle, mouse - base, origin, gx, gy, alt);
        QRect shown = parentClip.isNull() ? box : (box & parentClip);
        m_drag.outlines.push_back(shown.translated(base));
    }
    // The hint follows the first (primary) box: its page position when moving, its size when
    // sizing.
    if (m_drag.handle == 0 && !m_selection.empty() && !m_startBoxes.empty()) {
        const QRect first = MovedBox(m_startBoxes[0], mouse - m_dragStart, origin, gx, gy, alt);
        m_drag.hint = PosHintText(first.topLeft() + base);
    } else if (!m_startBoxes.empty()) {
        const QRect first = SizedBox(m_startBoxes[0], m_drag.handle, mouse - base, origin, gx, gy, alt);
        m_drag.hint = SizeHintText(first.size());
    }
}

void TMySiz::mouseMove(QPoint p, Qt::KeyboardModifiers mods) {
    // While a design button is held, it shows pressed only while the mouse is over that same
    // button.
    if (m_buttonOf) {
        const bool over = m_buttonOf->DesignButtonAt(p - VisualRect(*m_buttonOf).topLeft()) == m_button;
        m_buttonOf->SetDesignButtonPressed(over ? m_button : 0);
        return;
    }
    if (m_drag.active) updateDrag(p, mods);
}

void TMySiz::mouseUp(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    // Releasing the right button drops any drag and opens the context menu at p.
    if (button == Qt::RightButton) {
        cancelDrag();
        m_host->contextMenu(p);
        return;
    }
    if (m_buttonOf && button == Qt::LeftButton) {
        TplCustomPanel* e = m_buttonOf;
        const int b = m_button;
        m_buttonOf = nullptr;
        m_button = 0;
        e->SetDesignButtonPressed(0);
        // The button acts only when released over the button that was pressed.
        if (e->DesignButtonAt(p - VisualRect(*e).topLeft()) != b) return;
        try {
            // Children before the click, so any child the button added can be found and selected.
            const std::vector<TControlBase*> before = e->children();
            const QString caption = e->DesignButtonClicked(b);
            // An element the button added is the selection.
            for (TControlBase* c : e->children())
                if (std::find(before.begin(), before.end(), c) == before.end())
                    if (auto* added = dynamic_cast<TplCustomPanel*>(c)) select(added, false, true);
            if (!caption.isEmpty()) m_session.recordChange(caption);
        } catch (const PlError& error) {
            m_session.host().showError(error.text());
        }
        changed();
        return;
    }
    if (!m_drag.active || button != Qt::LeftButton) return;
    // One last update so finishDrag works from the release point.
    updateDrag(p, mods);
    finishDrag(p, mods);
}

void TMySiz::finishDrag(QPoint, Qt::KeyboardModifiers mods) {
    // The drag state is copied and cleared before acting, so host callbacks during the commit see
    // no active drag.
    const TDragView d = m_drag;
    TplCustomPanel* container = m_dragContainer;
    const std::vector<QRect> startBoxes = m_startBoxes;
    m_drag = TDragView();
    m_dragContainer = nullptr;
    if (!container) return;
    const QPoint base = pageOrigin(container);
    if (d.band) {
        // The band in container coordinates, to test against the children's bounds.
        const QRect band = d.bandRect.translated(-base);
        if (m_tool) {
            // The band as drawn: its start is where a default-sized element goes.
            insertElement(QRect(d.bandStart, QSize(d.bandEnd.x() - d.bandStart.x(), d.bandEnd.y() - d.bandStart.y())),
                          container);
            return;
        }
        // Adds visible design-time direct children touched by the band, behind those already
        // selected.
        for (TControlBase* c : container->children()) {
            auto* e = dynamic_cast<TplCustomPanel*>(c);
            if (e && designTime(*e) && e->visible() && e->boundsRect().intersects(band) && !isSelected(e))
                m_selection.push_back(e);
        }
        changed();
        return;
    }
    // A click that never moved the mouse selects; it does not snap the element.
    if (d.handle == 0 && !m_leftStart) {
        changed();
        return;
    }
    const bool alt = mods & Qt::AltModifier;
    const int gx = std::max(1, AppSettings().GridX), gy = std::max(1, AppSettings().GridY);
    const QPoint origin = clientOrigin(container);
    bool any = false;
    for (std::size_t i = 0; i < m_selection.size() && i < startBoxes.size(); ++i) {
        // The same formulas as updateDrag, so the result matches the last outline; unchanged boxes
        // are skipped.
        const QRect box = d.handle == 0 ? MovedBox(startBoxes[i], d.mouse - m_dragStart, origin, gx, gy, alt)
                                        : SizedBox(startBoxes[i], d.handle, d.mouse - base, origin, gx, gy, alt);
        TplCustomPanel* e = m_selection[i];
        if (box == e->boundsRect()) continue;
        e->setBounds(box.left(), box.top(), box.width(), box.height());
        any = true;
    }
    // One undo step for the whole drag, only when some box really changed.
    if (any) m_session.recordChange(d.handle == 0 ? QStringLiteral("Position") : QStringLiteral("Resize"));
    changed();
}

void TMySiz::insertElement(const QRect& band, TplCustomPanel* container) {
    // The tool is single-use: it is cleared and the host told before the element is created,
    // keeping a local pointer for the rest.
    const TInsertTool* tool = m_tool;
    m_tool = nullptr;
    m_host->toolReleased();
    TplCustomPanel* e = CreateFromTool(*tool, m_session.document());
    // When no element could be made, nothing is recorded.
    if (!e) return;
    const QRect box = InsertionBox(band, e->boundsRect().size());
    PlaceFromTool(*tool, *e, *container, box);
    m_selection.clear();
    m_selection.push_back(e);
    m_host->elementInserted(e, *tool);
    m_session.recordChange(QStringLiteral("Add Object"));
    changed();
}

void TMySiz::cancelDrag() {
    // A pressed design button is always released; changed() runs only when a drag was active.
    if (m_buttonOf) m_buttonOf->SetDesignButtonPressed(0);
    m_buttonOf = nullptr;
    m_button = 0;
    if (!m_drag.active) return;
    m_drag = TDragView();
    m_dragContainer = nullptr;
    changed();
}

// ---- Keys

void TMySiz::moveSelectionBy(int dx, int dy, int dw, int dh) {
    TplPage* main = mainPage();
    bool any = false;
    for (TplCustomPanel* e : m_selection) {
        // The main page never moves or resizes.
        if (e == main) continue;
        // Sizes are floored at 0; for example width 3 with dw -5 gives 0.
        e->setBounds(e->left() + dx, e->top() + dy, std::max(0, e->width() + dw), std::max(0, e->height() + dh));
        any = true;
    }
    if (any) {
        // The undo step waits for keyRelease, so a held, repeating arrow key records one
        // "Position".
        m_movedByKey = true;
        changed();
    }
}

void TMySiz::selectNeighbour(TDirection d) {
    TplCustomPanel* p = primary();
    // Without a primary element or its parent there are no siblings to choose from.
    if (!p || !p->parent()) return;
    std::vector<QRect> boxes;
    std::vector<TplCustomPanel*> siblings;
    for (TControlBase* c : p->parent()->children()) {
        auto* e = dynamic_cast<TplCustomPanel*>(c);
        // Candidates are the visible siblings; boxes and siblings stay index-paired for
        // NearestNeighbour, whose -1 means none lies that way.
        if (!e || e == p || !e->visible() || !designTime(*e)) continue;
        siblings.push_back(e);
        boxes.push_back(e->boundsRect());
    }
    const int i = NearestNeighbour(p->boundsRect(), boxes, d);
    if (i >= 0) select(siblings[std::size_t(i)], false, true);
}

bool TMySiz::keyPress(int key, Qt::KeyboardModifiers mods) {
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    int dx = 0, dy = 0;
    TDirection dir = TDirection::Down;
    switch (key) {
    case Qt::Key_Left: dx = -1; dir = TDirection::Left; break;
    case Qt::Key_Right: dx = 1; dir = TDirection::Right; break;
    case Qt::Key_Up: dy = -1; dir = TDirection::Up; break;
    case Qt::Key_Down: dy = 1; dir = TDirection::Down; break;
    default: break;
    }
    if (dx || dy) {
        // Ctrl+Shift moves by one grid step (GridX 8: Left moves 8 to the left), Ctrl by one
        // pixel, Shift resizes by one pixel, a plain arrow selects a neighbour.
        if (ctrl && shift)
            moveSelectionBy(dx * std::max(1, AppSettings().GridX), dy * std::max(1, AppSettings().GridY), 0, 0);
        else if (ctrl)
            moveSelectionBy(dx, dy, 0, 0);
        else if (shift)
            moveSelectionBy(0, 0, dx, dy);
        else
            selectNeighbour(dir);
        return true;
    }
    TplPage* main = mainPage();
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
        // Home and End need Ctrl; a page that does not scroll still takes the key.
        if (!ctrl || !main) return false;
        if (!main->isScrolling()) return true;
        main->RefreshScrollRanges();
        // Keeps the horizontal position and goes to the top (0) or to the content height.
        main->ScrollTo(main->scrollState().h, key == Qt::Key_Home ? 0 : main->scrollState().contentH);
        m_host->scrolled();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!main) return false;
        if (!main->isScrolling()) return true;
        main->RefreshScrollRanges();
        // Moves by one view height, at least 1.
        main->ScrollTo(main->scrollState().h, main->scrollState().v + (key == Qt::Key_PageUp ? -1 : 1) *
                                                                     std::max(1, main->scrollState().viewH));
        m_host->scrolled();
        return true;
    case Qt::Key_Escape:
        // Escape first cancels a drag; otherwise it selects the primary element's parent.
        if (m_drag.active) {
            cancelDrag();
            return true;
        }
        if (TplCustomPanel* p = primary())
            if (auto* parent = dynamic_cast<TplCustomPanel*>(p->parent())) select(parent, false, true);
        return true;
    case Qt::Key_F2:
        if (auto* label = dynamic_cast<TplCustomLabel*>(primary())) m_host->editText(label);
        return true;
    case Qt::Key_Delete:
        deleteSelection();
        return true;
    default:
        return false;
    }
}

void TMySiz::keyRelease(int key, Qt::KeyboardModifiers) {
    // Records the "Position" step left by arrow moves, once, when an arrow key is released.
    if (!m_movedByKey) return;
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        m_movedByKey = false;
        m_session.recordChange(QStringLiteral("Position"));
    }
}

// ---- Status

QString TMySiz::statusName(QPoint p) const {
    TplPage* main = mainPage();
    // No status texts while a drag is active.
    if (!main || m_drag.active) return {};
    TplCustomPanel* e = ElementAt(*main, p);
    return e ? StatusNameText(*e, e == main) : QString();
}

QString TMySiz::statusPos(QPoint p) const {
    TplPage* main = mainPage();
    if (!main || m_drag.active) return {};
    TplCustomPanel* e = ElementAt(*main, p);
    if (!e) return {};
    const QRect r = VisualRect(*e);
    // Position relative to the main page's top-left, with the element's size.
    return PosSizeText(r.topLeft() - VisualRect(*main).topLeft(), r.size());
}

} // namespace pl
