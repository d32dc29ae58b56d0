/*
 * Shows the session's main page and sends the user's input either to the designer or, in test
 * mode, to a browser-like simulation of the page. Painting goes through an off-screen frame that
 * is redrawn only in the area the page reports as dirty, or wholly after a resize, reload or mode
 * change; in design mode, drag outlines and selection handles are drawn over it. A mouse press
 * goes first to the page's scroll bar if it hits one. Otherwise design mode forwards input to the
 * session's designer, while test mode tracks the hovered element chain, a pressed link and a
 * focused form field. A destroy observer clears those pointers when an element is deleted, and the
 * canvas registers as the designer's host so the callbacks at the end reach the window as signals.
 */
#include "app/canvas.h"

#include "documents/appsettings.h"
#include "documents/session.h"
#include "elements/formsubmit.h"
#include "elements/plcheckbox.h"
#include "elements/pledit.h"
#include "elements/plform.h"
#include "elements/pllink.h"
#include "elements/plselect.h"
#include "elements/plpage.h"
#include "model/painting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

namespace pl {

// Recomputes the element's state and sends a CSS change notification only when the state actually
// changed; the notification covers every change flag except chState.
void RefreshMouseState(TplCustomPanel& e) {
    const TState old = e.state();
    e.RecomputeState();
    if (e.state() != old) e.NotifyCSSChanged(ChangeAll & ~chState);
}

TDesignCanvas::TDesignCanvas(TDocumentSession& session, QWidget* parent) : QWidget(parent), m_session(session) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // paintEvent blits a full frame over the whole widget, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_session.designer().setHost(this);
    m_hint = new QLabel(this);
    m_hint->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; border: 1px solid #767676; padding: 1px 4px; }"));
    m_hint->hide();
    // While a scroll-bar part is held, this timer repeats tpRepeat every 50 ms at the current
    // cursor position, mapped into page coordinates. It does nothing once tracking has ended or
    // there is no page.
    m_repeat = new QTimer(this);
    m_repeat->setInterval(50);
    connect(m_repeat, &QTimer::timeout, this, [this] {
        TplPage* page = m_session.document().mainPage();
        if (!page || !m_trackingBar) return;
        page->TrackScroll(tpRepeat, pageLocal(mapFromGlobal(QCursor::pos())), QDateTime::currentMSecsSinceEpoch());
        update();
    });
    // Any deleted control is removed from the hover chain and from the pressed and focused
    // pointers, so none of them dangle. The observer captures this, which is why the destructor
    // has to remove it.
    m_observer = TControlBase::addDestroyObserver([this](TControlBase* c) {
        std::erase_if(m_hovered, [c](TplCustomPanel* e) { return static_cast<TControlBase*>(e) == c; });
        if (m_pressed && static_cast<TControlBase*>(m_pressed) == c) m_pressed = nullptr;
        if (m_focusField && static_cast<TControlBase*>(m_focusField) == c) m_focusField = nullptr;
    });
}

TDesignCanvas::~TDesignCanvas() {
    TControlBase::removeDestroyObserver(m_observer);
    // Pairs with setHost(this) in the constructor.
    m_session.designer().setHost(nullptr);
}

// A new document invalidates the old element pointers. Bounds are reapplied and pages fitted
// before a full repaint.
void TDesignCanvas::reloaded() {
    m_hovered.clear();
    m_pressed = nullptr;
    m_session.document().setBounds(0, 0, width(), height());
    m_session.document().fitClientPages();
    m_fullRender = true;
    update();
}

void TDesignCanvas::refresh() { update(); }

void TDesignCanvas::modeChanged() {
    // What a visitor types or checks in test mode is not part of the document.
    if (TestMode() != m_wasTestMode) {
        // Entering test mode captures the fields' initial values, and leaving it restores them.
        m_wasTestMode = TestMode();
        m_focusField = nullptr;
        if (m_wasTestMode)
            CaptureInitialValues(m_session.document());
        else
            RestoreInitialValues(m_session.document());
    }
    // Design decorations and the shown state live in every element's cached look.
    DropCachedLooks(m_session.document().components());
    setHovered({});
    // A link still held down when the mode changes is released, so it does not stay drawn as
    // pressed.
    if (m_pressed)
        if (auto* link = dynamic_cast<TplLink*>(m_pressed)) {
            link->setPressed(false);
            RefreshMouseState(*link);
        }
    m_pressed = nullptr;
    m_fullRender = true;
    m_hint->hide();
    unsetCursor();
    update();
}

// The area comes from the page's dirty rect, replaced by the whole widget on a full render. A null
// area leaves it unchanged, while a non-null area is merged into the bounding rect of both. For
// example, dirty (0,0,10x10) and area (100,100,5x5) give (0,0,105x105). The result is then clipped
// to the widget.
void TDesignCanvas::renderDirty(const QRect& area) {
    TplPage* page = m_session.document().mainPage();
    // A reallocated frame has undefined contents, so it must be fully redrawn.
    if (m_frame.size() != size()) {
        m_frame = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_fullRender = true;
    }
    QRect dirty = page ? TakeDirtyRect(*page) : QRect();
    if (m_fullRender) dirty = rect();
    dirty &= area.isNull() ? rect() : (area | dirty);
    dirty &= rect();
    m_fullRender = false;
    m_lastRepaint = dirty;
    if (dirty.isEmpty()) return;
    QPainter p(&m_frame);
    p.setClipRect(dirty);
    // Grey background under the page, left visible wherever the page does not paint.
    p.fillRect(dirty, QColor(0x80, 0x80, 0x80));
    if (page) PaintWindowTree(*page, p, dirty);
}

void TDesignCanvas::paintEvent(QPaintEvent*) {
    // A null area redraws only the page's dirty region or a pending full render. Overlays below
    // are painted on the widget, not into m_frame, so they never need erasing from the cached
    // image.
    renderDirty(QRect());
    QPainter p(this);
    p.drawImage(0, 0, m_frame);
    if (TestMode()) return;
    const TMySiz& d = m_session.designer();
    const TDragView& drag = d.drag();
    if (drag.active) {
        if (drag.band) {
            QPen pen(Qt::black, 1, Qt::DotLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // Shrunk by one pixel so that a 1-pixel pen stays inside the band's own width and
            // height.
            p.drawRect(drag.bandRect.adjusted(0, 0, -1, -1));
        }
        // Inverted outlines stay visible on any background.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        for (const QRect& r : drag.outlines) p.drawRect(r.adjusted(1, 1, -1, -1));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const std::vector<QRect> boxes = d.handleBoxes();
    if (!boxes.empty()) {
        // Handles turn grey when several elements are selected or the frame beneath them is dark;
        // otherwise they are black.
        const bool dark = DarkUnderHandles(m_frame, boxes);
        const QColor c = (d.multiple() || dark) ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black);
        for (const QRect& b : boxes) p.fillRect(b, c);
    }
}

void TDesignCanvas::resizeEvent(QResizeEvent*) {
    m_session.document().setBounds(0, 0, width(), height());
    // Only marks a full render; renderDirty sees the size change and allocates the new frame.
    m_fullRender = true;
}

void TDesignCanvas::updateHint() {
    const TDragView& drag = m_session.designer().drag();
    if (!drag.active || drag.hint.isEmpty()) {
        m_hint->hide();
        return;
    }
    // Text and size are only recomputed when the hint changes; the label then follows the mouse 20
    // pixels below it.
    if (m_hint->text() != drag.hint) {
        m_hint->setText(drag.hint);
        m_hint->adjustSize();
    }
    m_hint->move(drag.mouse + QPoint(0, 20));
    m_hint->show();
    m_hint->raise();
}

// Subtracts the page's visual top-left; with the page at (10,30), a point (50,50) becomes (40,20).
// Without a page, the point is returned unchanged.
QPoint TDesignCanvas::pageLocal(QPoint p) const {
    TplPage* page = m_session.document().mainPage();
    return page ? p - VisualRect(*page).topLeft() : p;
}

bool TDesignCanvas::scrollBarPress(QPoint p) {
    TplPage* page = m_session.document().mainPage();
    if (!page || !page->isScrolling()) return false;
    // Ranges are refreshed before hit-testing. A true result means the press is consumed in both
    // design and test mode.
    page->RefreshScrollRanges();
    if (page->ScrollPartAt(pageLocal(p)) == spNone) return false;
    m_trackingBar = true;
    page->TrackScroll(tpBegin, pageLocal(p), QDateTime::currentMSecsSinceEpoch());
    m_repeat->start();
    update();
    return true;
}

void TDesignCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus();
    const QPoint p = e->position().toPoint();
    // Checked before the mode branch, so the scroll bar works the same way in both modes.
    if (e->button() == Qt::LeftButton && scrollBarPress(p)) return;
    if (TestMode()) {
        if (e->button() == Qt::LeftButton) testMousePress(p);
        return;
    }
    m_session.designer().mouseDown(p, e->button(), e->modifiers());
    updateHint();
    update();
}

void TDesignCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // While a bar is tracked, every move goes to it and nothing reaches the designer or the test
    // simulation.
    if (m_trackingBar) {
        if (TplPage* page = m_session.document().mainPage())
            page->TrackScroll(tpMove, pageLocal(p), QDateTime::currentMSecsSinceEpoch());
        update();
        return;
    }
    if (TestMode()) {
        testMouseMove(p);
        return;
    }
    TMySiz& d = m_session.designer();
    if (d.drag().active) {
        d.mouseMove(p, e->modifiers());
        updateHint();
        update();
        return;
    }
    // A positive handle index picks a resize cursor. Status texts are sent on each design-mode
    // move without a drag.
    const int h = d.handleAt(p);
    if (h > 0)
        setCursor(HandleCursor(h));
    else
        unsetCursor();
    emit statusTexts(d.statusName(p), d.statusPos(p));
}

void TDesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // Only the left button ends tracking; other buttons fall through to normal handling.
    if (m_trackingBar && e->button() == Qt::LeftButton) {
        m_trackingBar = false;
        m_repeat->stop();
        if (TplPage* page = m_session.document().mainPage())
            page->TrackScroll(tpEnd, pageLocal(p), QDateTime::currentMSecsSinceEpoch());
        update();
        return;
    }
    if (TestMode()) {
        if (e->button() == Qt::LeftButton) testMouseRelease(p);
        return;
    }
    m_session.designer().mouseUp(p, e->button(), e->modifiers());
    updateHint();
    update();
}

void TDesignCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click is two presses for the designer, nothing more.
    if (!TestMode() && e->button() == Qt::LeftButton) return;
    // Reached in test mode and for non-left buttons; Qt's base handler passes the event on as
    // another press.
    QWidget::mouseDoubleClickEvent(e);
}

void TDesignCanvas::wheelEvent(QWheelEvent* e) {
    TplPage* page = m_session.document().mainPage();
    if (!page) return;
    page->RefreshScrollRanges();
    // Repaints only when Wheel reports that the page scrolled.
    if (page->Wheel(e->angleDelta().y())) update();
}

void TDesignCanvas::keyPressEvent(QKeyEvent* e) {
    TplPage* page = m_session.document().mainPage();
    if (TestMode()) {
        // A focused form field gets the key first; arrows scroll only when it does not take the
        // key.
        if (formFieldKey(e)) {
            update();
            return;
        }
        // Browsing: the arrow keys scroll the page.
        int dx = 0, dy = 0;
        switch (e->key()) {
        case Qt::Key_Up: dy = -19; break;
        case Qt::Key_Down: dy = 19; break;
        case Qt::Key_Left: dx = -19; break;
        case Qt::Key_Right: dx = 19; break;
        default: QWidget::keyPressEvent(e); return;
        }
        if (page) {
            page->RefreshScrollRanges();
            // Scrolls by 19 pixels per key press; for example, Right with h = 100 asks for h =
            // 119.
            page->ScrollTo(page->scrollState().h + dx, page->scrollState().v + dy);
            update();
        }
        return;
    }
    // In design mode, Alt only triggers a repaint, on both press and release.
    if (e->key() == Qt::Key_Alt) {
        update();
        return;
    }
    if (m_session.designer().keyPress(e->key(), e->modifiers())) {
        updateHint();
        update();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TDesignCanvas::keyReleaseEvent(QKeyEvent* e) {
    // Auto-repeat releases are dropped, so the designer sees one release per physical key press.
    if (e->isAutoRepeat()) return;
    if (!TestMode()) m_session.designer().keyRelease(e->key(), e->modifiers());
    if (e->key() == Qt::Key_Alt) update();
}

void TDesignCanvas::leaveEvent(QEvent*) {
    if (TestMode()) setHovered({});
    emit statusTexts(QString(), QString());
}

bool TDesignCanvas::event(QEvent* e) {
    // Tab and Backtab are designer keys too, not focus moves.
    if (e->type() == QEvent::ShortcutOverride && !TestMode()) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Accepting the override for Escape, F2, and arrows with Ctrl or Shift delivers them to
        // keyPressEvent instead of any shortcut.
        if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_F2 ||
            ((k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) &&
             (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up ||
              k->key() == Qt::Key_Down))) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

// ---- Test mode: the page behaves as in the browser.

void TDesignCanvas::setHovered(std::vector<TplCustomPanel*> chain) {
    // Elements leaving the chain lose mouse-inside and elements entering it gain it. Those in both
    // lists are left alone, so their state is not recomputed.
    for (TplCustomPanel* e : m_hovered)
        if (std::find(chain.begin(), chain.end(), e) == chain.end()) {
            e->setMouseInside(false);
            RefreshMouseState(*e);
        }
    for (TplCustomPanel* e : chain)
        if (std::find(m_hovered.begin(), m_hovered.end(), e) == m_hovered.end()) {
            e->setMouseInside(true);
            RefreshMouseState(*e);
        }
    m_hovered = std::move(chain);
    update();
}

void TDesignCanvas::testMouseMove(QPoint p) {
    TplPage* page = m_session.document().mainPage();
    std::vector<TplCustomPanel*> chain;
    // Builds the chain from the innermost element under the point outward; it stops at the first
    // parent that is not a TplCustomPanel. front() is therefore the innermost element.
    if (page)
        for (TplCustomPanel* e = ElementAt(*page, p); e; e = dynamic_cast<TplCustomPanel*>(e->parent()))
            chain.push_back(e);
    if (chain != m_hovered) setHovered(std::move(chain));
    TplCustomPanel* top = m_hovered.empty() ? nullptr : m_hovered.front();
    TplLink* link = nullptr;
    for (TplCustomPanel* e : m_hovered)
        if ((link = dynamic_cast<TplLink*>(e))) break;
    // The innermost link in the chain decides the cursor; it becomes the hand only when that link
    // has a target.
    if (link && link->HasTarget())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    Q_UNUSED(top);
}

bool TDesignCanvas::formFieldPress(TplCustomPanel* e, QPoint p, Qt::KeyboardModifiers mods) {
    // Hit tests use coordinates relative to the element's visual rect. Check boxes and file fields
    // take no keyboard focus, while selects, edits and memos do.
    const QPoint local = p - VisualRect(*e).topLeft();
    if (auto* box = dynamic_cast<TplCheckBox*>(e)) {
        m_focusField = nullptr;
        box->Click();
        return true;
    }
    if (auto* file = dynamic_cast<TplFileField*>(e)) {
        m_focusField = nullptr;
        if (file->BrowseButtonRect().contains(local)) {
            const QString chosen = QFileDialog::getOpenFileName(this, TplFileField::BrowseDialogTitle());
            if (!chosen.isEmpty()) file->setText(chosen);
        }
        return true;
    }
    if (auto* select = dynamic_cast<TplSelect*>(e)) {
        m_focusField = select;
        if (select->selectType() == stList) {
            const int i = select->OptionAt(local);
            // In list mode, Ctrl adds to the selection; a click outside any option (index -1)
            // changes nothing.
            if (i >= 0) select->SelectOption(i, mods & Qt::ControlModifier);
            return true;
        }
        // The drop-down's list, as a menu below the field.
        QMenu menu(this);
        const TSelectOptions& items = select->items();
        for (int i = 0; i < int(items.size()); ++i) {
            QAction* a = menu.addAction(items[std::size_t(i)].text);
            a->setCheckable(true);
            a->setChecked(items[std::size_t(i)].selected);
            // Each action captures its own index and selects only that option; exec blocks until
            // the menu closes.
            connect(a, &QAction::triggered, this, [select, i] { select->SelectOption(i, false); });
        }
        menu.setMinimumWidth(VisualRect(*select).width());
        menu.exec(mapToGlobal(VisualRect(*select).bottomLeft() + QPoint(0, 1)));
        return true;
    }
    // Returns false for any other element, so the press falls through to link handling.
    if (dynamic_cast<TplEdit*>(e) || dynamic_cast<TplMemo*>(e)) {
        m_focusField = e;
        return true;
    }
    return false;
}

bool TDesignCanvas::formFieldKey(QKeyEvent* k) {
    if (!m_focusField) return false;
    // Backspace and Enter (typed as "\r") go to the field; otherwise only text starting with a
    // printable character is typed. The field's result decides whether the key counts as used.
    auto typeInto = [k](auto* field) {
        if (k->key() == Qt::Key_Backspace) return field->Backspace();
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return field->TypeText(QStringLiteral("\r"));
        return !k->text().isEmpty() && k->text().at(0).isPrint() && field->TypeText(k->text());
    };
    if (auto* edit = dynamic_cast<TplEdit*>(m_focusField)) {
        // Enter is swallowed in a one-line edit, so it neither types nor scrolls the page.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return true; // one line
        return typeInto(edit);
    }
    if (auto* memo = dynamic_cast<TplMemo*>(m_focusField)) return typeInto(memo);
    if (auto* select = dynamic_cast<TplSelect*>(m_focusField)) {
        // Up and Down step the selection; other keys return false and fall through to scrolling.
        if (k->key() == Qt::Key_Up) select->SelectNext(-1);
        else if (k->key() == Qt::Key_Down) select->SelectNext(1);
        else return false;
        return true;
    }
    return false;
}

void TDesignCanvas::formButton(TplCustomPanel* link) {
    // A reset button resets its enclosing form, if it has one. Anything else builds a submit
    // request that is emitted only when valid.
    if (IsResetButton(*link)) {
        if (TplHTMLForm* form = EnclosingForm(link)) ResetForm(*form);
        return;
    }
    const TSubmitRequest r = BuildSubmitRequest(*link);
    if (!r.valid) return;
    emit formSubmitted(r.method, QString::fromUtf8(r.address), r.body);
}

void TDesignCanvas::testMousePress(QPoint p) {
    // The hover chain is updated first so it reflects the press point. Only the innermost element
    // is tried as a form field.
    testMouseMove(p);
    if (!m_hovered.empty() && formFieldPress(m_hovered.front(), p, QGuiApplication::keyboardModifiers())) {
        update();
        return;
    }
    m_focusField = nullptr;
    // Otherwise the innermost link in the chain becomes the pressed one.
    for (TplCustomPanel* e : m_hovered)
        if (auto* link = dynamic_cast<TplLink*>(e)) {
            m_pressed = link;
            link->setPressed(true);
            RefreshMouseState(*link);
            break;
        }
    update();
}

void TDesignCanvas::testMouseRelease(QPoint p) {
    TplCustomPanel* pressed = m_pressed;
    m_pressed = nullptr;
    // The link is released before hover is recomputed, so its state is refreshed even when the
    // release lands elsewhere.
    auto* link = dynamic_cast<TplLink*>(pressed);
    if (link) {
        link->setPressed(false);
        RefreshMouseState(*link);
    }
    testMouseMove(p);
    // Acts only if the pressed link is still in the chain at the release point, meaning the
    // release is over that link or inside it. Checks run in order: form buttons, then page or
    // anchor targets, then an external address.
    if (link && std::find(m_hovered.begin(), m_hovered.end(), link) != m_hovered.end()) {
        if (IsSubmitButton(*link) || IsResetButton(*link)) {
            formButton(link);
        } else if (link->linkPage() || link->linkAnchor()) {
            // The session records a navigation step before the link is activated.
            m_session.pushNavigation();
            // A page of its own (not a tab page) is a separate file: the preview shows it.
            link->Activate(nullptr);
        } else if (!link->link().isEmpty()) {
            emit openRequested(link->link());
        }
    }
    update();
}

// ---- Designer host

void TDesignCanvas::contextMenu(QPoint pagePoint) { emit contextMenuRequested(mapToGlobal(pagePoint)); }
// These designer-host callbacks either turn into signals for the window or just repaint;
// contextMenu above maps the page point to screen coordinates.
void TDesignCanvas::editText(TplCustomPanel* label) { emit textEditRequested(label); }
void TDesignCanvas::elementInserted(TplCustomPanel* e, const TInsertTool& tool) {
    // The tool id is converted to a QString as Latin-1.
    emit insertedElement(e, QString::fromLatin1(tool.id));
}
void TDesignCanvas::selectionChanged() { update(); }
void TDesignCanvas::toolReleased() { emit toolWasReleased(); }
void TDesignCanvas::scrolled() { update(); }

} // namespace pl
