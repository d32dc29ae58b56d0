/*
 * Builds the object-properties panel, a tab widget whose pages come from a registry of factories
 * keyed by tab, along with the dock window that hosts it and a plain-text dialog for label text.
 * TTabs owns the panel model, creates one scrolled page per registered tab, and after each
 * selection refresh shows, hides and bolds tabs from the model before filling only the active
 * page. Bound editors report live changes, commits and abandons back to TTabs, which keeps at most
 * one pending editor and turns these reports into Begin, Commit or Abandon record steps. Plain
 * controls go through step(), which commits any pending edit, runs the change, records a Commit
 * and refreshes. A refreshing counter blocks tab-change fills while values are pushed into
 * editors, and TPropertyDock places the panel according to the PropsAlign setting and shows it
 * only while TTabs reports it is wanted.
 */
#include "app/propertypanel.h"

#include "app/paneltabs.h"

#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/session.h"
#include "elements/pllabel.h"
#include "model/messages.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTimer>
#include <map>

namespace pl {

namespace {

// A function-local static, so the map exists on first use whichever registration function runs
// first.
std::map<TPanelTab, TPanelPageFactory>& registry() {
    static std::map<TPanelTab, TPanelPageFactory> pages;
    return pages;
}

// The fixed panel height for the horizontal arrangement and the fixed width for the vertical one,
// applied in TTabs::setArrangement.
constexpr int HorizontalHeight = 130;
constexpr int VerticalWidth = 224;

} // namespace

// A second registration for the same tab replaces the earlier factory.
void RegisterPanelPage(TPanelTab tab, TPanelPageFactory factory) { registry()[tab] = std::move(factory); }

// ---------------------------------------------------------------------------
// Pages

TPanelPage::TPanelPage(TTabs& tabs, TPanelTab tab) : m_tabs(tabs), m_tab(tab) {
    setObjectName(QStringLiteral("Page") + PanelTabCaption(tab).remove(QLatin1Char('.')));
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    // The stretch stays last; addBlock inserts before it, so blocks pack toward the start in call
    // order.
    m_layout->addStretch(1);
    setArrangement(true);
}

TPanelModel& TPanelPage::model() const { return m_tabs.model(); }

void TPanelPage::addBlock(QWidget* block) { m_layout->insertWidget(m_layout->count() - 1, block, 0, Qt::AlignTop); }

// Horizontal uses left-to-right flow, spacing 7 and margins 5,0,3,3; vertical uses top-to-bottom
// flow, spacing 5 and margins 3,5,3,3. Alignment is reset only on widget items, which leaves the
// stretch item untouched.
void TPanelPage::setArrangement(bool horizontal) {
    m_horizontal = horizontal;
    m_layout->setDirection(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(horizontal ? 7 : 5);
    m_layout->setContentsMargins(horizontal ? 5 : 3, horizontal ? 0 : 5, 3, 3);
    for (int i = 0; i < m_layout->count(); ++i)
        if (QLayoutItem* item = m_layout->itemAt(i); item->widget())
            item->setAlignment(horizontal ? Qt::AlignTop : Qt::AlignLeft);
    // Every child whose panelFlow property is true is cast to TFlowWidget, so that property must
    // only be set on such widgets.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property("panelFlow").toBool()) static_cast<panel::TFlowWidget*>(w)->setHorizontal(horizontal);
}

// Bound editors write straight to the model under their prop and are refilled by fill(); the clear
// flag is passed through to the model write.
void TPanelPage::bindEditor(TValueEditor* editor, TPanelProp prop) {
    editor->prop = prop;
    editor->ChangeReason = PanelCaption(prop);
    editor->setOwner(&m_tabs);
    editor->ValueChange = [this, editor, prop](bool clear) { model().write(prop, editor->panelValue(), clear); };
    m_bound.push_back(editor);
}

// Unlike bindEditor, the editor is not added to m_bound, so fill() never sets its value or enabled
// state; the given handler does the write.
void TPanelPage::bindCustom(TValueEditor* editor, TPanelProp prop, std::function<void(bool)> change) {
    editor->prop = prop;
    editor->ChangeReason = PanelCaption(prop);
    editor->setOwner(&m_tabs);
    editor->ValueChange = std::move(change);
}

// Pushes each bound editor's model value and enabled state in binding order; TTabs::fillPage
// raises the refreshing count around this call.
void TPanelPage::fill() {
    for (TValueEditor* e : m_bound) {
        e->setPanelValue(model().value(e->prop));
        e->widget()->setEnabled(model().enabled(e->prop));
    }
}

// ---------------------------------------------------------------------------
// Tab bar with bold captions for emphasised tabs

class TPanelTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    // Grows the flag vector on demand with false entries; an unchanged flag returns early, so no
    // relayout is triggered.
    void setBold(int index, bool bold) {
        if (int(m_bold.size()) <= index) m_bold.resize(std::size_t(index) + 1, false);
        if (m_bold[std::size_t(index)] == bold) return;
        m_bold[std::size_t(index)] = bold;
        // Geometry must be recomputed because tabSizeHint widens bold tabs.
        updateGeometry();
        update();
    }
    // Indices past the end of the vector read as not bold.
    bool bold(int index) const { return index < int(m_bold.size()) && m_bold[std::size_t(index)]; }

protected:
    QSize tabSizeHint(int index) const override {
        QSize s = QTabBar::tabSizeHint(index);
        if (bold(index)) {
            QFont f = font();
            f.setBold(true);
            // Widens the hint by the bold text's extra advance, e.g. 60 pixels bold against 54
            // regular adds 6.
            s.rwidth() += QFontMetrics(f).horizontalAdvance(tabText(index)) -
                          fontMetrics().horizontalAdvance(tabText(index));
        }
        return s;
    }
    // Draws each visible tab's shape with the style first, then its label in a per-tab font. The
    // option's font metrics are replaced so the label layout matches the bold width.
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i)) continue;
            QStyleOptionTab opt;
            initStyleOption(&opt, i);
            p.drawControl(QStyle::CE_TabBarTabShape, opt);
            QFont f = font();
            f.setBold(bold(i));
            p.setFont(f);
            opt.fontMetrics = QFontMetrics(f);
            p.drawControl(QStyle::CE_TabBarTabLabel, opt);
        }
    }

private:
    std::vector<bool> m_bold;
};

namespace {
// Exists so the custom bar can be installed through setTabBar, which QTabWidget keeps protected.
class TPanelTabWidget : public QTabWidget {
public:
    TPanelTabWidget(TPanelTabBar* bar, QWidget* parent) : QTabWidget(parent) { setTabBar(bar); }
};
} // namespace

// ---------------------------------------------------------------------------
// The panel

TTabs::TTabs(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TTabs"));
    setWindowTitle(tr("Object Properties"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabBar = new TPanelTabBar;
    m_tabBar->setUsesScrollButtons(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(true);
    m_tabWidget = new TPanelTabWidget(m_tabBar, this);
    m_tabWidget->setObjectName(QStringLiteral("PanelTabs"));
    m_tabWidget->setDocumentMode(false);
    layout->addWidget(m_tabWidget);

    // Both registration calls run before the loop. Tabs without a factory keep a null slot in
    // m_pages and get no tab.
    RegisterBuiltinPanelPages();
    RegisterElementPanelPages();
    m_pages.assign(std::size_t(PanelTabCount), nullptr);
    for (int t = 0; t < PanelTabCount; ++t) {
        const auto it = registry().find(TPanelTab(t));
        if (it == registry().end()) continue;
        TPanelPage* page = it->second(*this);
        m_pages[std::size_t(t)] = page;
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(page);
        // This property is how tabIndex, updateTabs and refill map a tab position back to its
        // TPanelTab, because unregistered tabs leave the positions out of step with the enum.
        scroll->setProperty("panelTab", t);
        m_tabWidget->addTab(scroll, PanelTabCaption(TPanelTab(t)));
    }
    // Switching tabs fills the newly shown page, except while updateTabs is itself moving the
    // index.
    connect(m_tabWidget, &QTabWidget::currentChanged, this, [this] {
        if (!refreshing()) fillPage(activePage());
    });
    setArrangement(horizontalAlign(AppSettings().PropsAlign));
    updateTabs();
}

TTabs::~TTabs() = default;

// Null when no tab is current; otherwise the page held by the current scroll area.
TPanelPage* TTabs::activePage() const {
    auto* scroll = qobject_cast<QScrollArea*>(m_tabWidget->currentWidget());
    return scroll ? static_cast<TPanelPage*>(scroll->widget()) : nullptr;
}

// A linear search on the panelTab property; returns -1 for a tab that was never registered.
static int tabIndex(QTabWidget* w, TPanelTab tab) {
    for (int i = 0; i < w->count(); ++i)
        if (w->widget(i)->property("panelTab").toInt() == int(tab)) return i;
    return -1;
}

void TTabs::setActiveTab(TPanelTab tab) {
    const int i = tabIndex(m_tabWidget, tab);
    // A hidden tab cannot be made current.
    if (i >= 0 && m_tabWidget->isTabVisible(i)) m_tabWidget->setCurrentIndex(i);
}

bool TTabs::tabVisible(TPanelTab tab) const {
    const int i = tabIndex(m_tabWidget, tab);
    // Also false while the whole tab widget is hidden because no tab is shown.
    return i >= 0 && m_tabWidget->isTabVisible(i) && m_tabWidget->isVisible();
}

bool TTabs::tabBold(TPanelTab tab) const {
    const int i = tabIndex(m_tabWidget, tab);
    return i >= 0 && m_tabBar->bold(i);
}

// Top, Bottom and the floating Horizontal setting use the horizontal layout; every other value is
// vertical.
bool TTabs::horizontalAlign(const QString& a) {
    return a == QLatin1String("Horizontal") || a == QLatin1String("Top") || a == QLatin1String("Bottom");
}

void TTabs::setArrangement(bool horizontal) {
    m_horizontal = horizontal;
    for (TPanelPage* p : m_pages)
        if (p) p->setArrangement(horizontal);
    // A narrow panel cannot show every tab caption in one row: its tabs scroll.
    m_tabBar->setUsesScrollButtons(!horizontal);
    if (horizontal) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(HorizontalHeight);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(VerticalWidth);
    }
}

// False in test mode or with an empty selection; the dock's visibility follows this value through
// wantedChanged.
bool TTabs::wanted() const { return !TestMode() && !m_model.selection().empty(); }

// The same session is a no-op. Otherwise the open edit is committed, with its result ignored, and
// dropped, and the watch on the old lifetime object is cut. A new watch detaches the model once
// lifetime is destroyed.
void TTabs::setSession(TDocumentSession* session, QObject* lifetime) {
    if (session == m_model.session()) return;
    commitPendingEdit();
    m_pending = nullptr;
    disconnect(m_lifetime);
    if (lifetime)
        m_lifetime = connect(lifetime, &QObject::destroyed, this, [this] {
            // The session is gone already: nothing of it may be touched.
            m_pending = nullptr;
            m_model.setSession(nullptr);
            refreshSelection();
        });
    m_model.setSession(session);
    refreshSelection();
}

// A cheap poll: a different session goes through setSession. Otherwise a refresh runs only if the
// selection, the undo or redo list sizes, the edit state or test mode differ from the snapshot.
// For example, an undo moves one entry from undo to redo, both sizes change, and a refresh
// follows.
void TTabs::refreshIfChanged(TDocumentSession* session, QObject* lifetime) {
    if (session != m_model.session()) {
        setSession(session, lifetime);
        return;
    }
    std::vector<TplCustomPanel*> sel;
    std::size_t undo = 0, redo = 0;
    if (session) {
        sel = session->designer().selection();
        undo = session->history().undoList().size();
        redo = session->history().redoList().size();
    }
    if (sel == m_seenSelection && undo == m_seenUndo && redo == m_seenRedo && m_seenState == int(CurrentEditState()) &&
        m_seenTest == TestMode())
        return;
    refreshSelection();
}

void TTabs::refreshSelection() {
    // Re-entry while editors are being filled is ignored.
    if (m_refreshing) return;
    TDocumentSession* s = m_model.session();
    if (m_pending) {
        // A field still open belongs to the old selection: finish it there.
        if (!commitPendingEdit()) abandonPendingEdit();
    } else if (s && !s->pendingCaption().isEmpty()) {
        const QString open = s->pendingCaption();
        showError(msg("NONCRITICALERROR", {QStringLiteral("UpdateSel/IsLiveModified:") + open}));
        s->recordChange(open, TRecordMode::Abandon);
    }
    m_model.refreshSelection();
    // This snapshot is what refreshIfChanged compares against.
    m_seenSession = s;
    m_seenSelection = s ? s->designer().selection() : std::vector<TplCustomPanel*>{};
    m_seenUndo = s ? s->history().undoList().size() : 0;
    m_seenRedo = s ? s->history().redoList().size() : 0;
    m_seenState = int(CurrentEditState());
    m_seenTest = TestMode();
    updateTabs();
}

void TTabs::updateTabs() {
    // Raising the counter stops currentChanged from filling pages while visibility changes move
    // the index.
    ++m_refreshing;
    const int before = m_tabWidget->currentIndex();
    bool any = false;
    int lastElement = -1;
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        const auto tab = TPanelTab(m_tabWidget->widget(i)->property("panelTab").toInt());
        const bool shown = m_model.tabShown(tab);
        m_tabWidget->setTabVisible(i, shown);
        m_tabBar->setBold(i, shown && m_model.tabEmphasised(tab));
        any |= shown;
        // Tracks the last shown tab at or after Object in enum order, which becomes the fallback
        // current tab.
        if (shown && tab >= TPanelTab::Object) lastElement = i;
    }
    // If no tab was current or the previous one is now hidden, the last shown element tab becomes
    // current. If the previous tab is still visible but Qt moved the index while hiding others,
    // the index is restored.
    if (before < 0 || !m_tabWidget->isTabVisible(before)) {
        if (lastElement >= 0) m_tabWidget->setCurrentIndex(lastElement);
    } else if (m_tabWidget->currentIndex() != before) {
        m_tabWidget->setCurrentIndex(before);
    }
    // The whole tab widget hides when no tab is shown.
    m_tabWidget->setVisible(any);
    --m_refreshing;
    // The page is filled once, after visibility and the current index are settled.
    fillPage(activePage());
    const bool want = wanted();
    // wantedChanged fires only when the value actually flips.
    if (want != m_wanted) {
        m_wanted = want;
        emit wantedChanged(want);
    }
    emit refreshed();
}

void TTabs::fillPage(TPanelPage* page) {
    // Does nothing for a null page, an empty selection or a tab the model does not show.
    if (!page || m_model.selection().empty() || !m_model.tabShown(page->tab())) return;
    ++m_refreshing;
    page->fill();
    --m_refreshing;
}

// Lighter than refreshSelection: it re-bolds visible tabs and refills the active page without
// reloading the selection or tab visibility.
void TTabs::refill() {
    // Emphasis may have changed with the value.
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        const auto tab = TPanelTab(m_tabWidget->widget(i)->property("panelTab").toInt());
        m_tabBar->setBold(i, m_tabWidget->isTabVisible(i) && m_model.tabEmphasised(tab));
    }
    fillPage(activePage());
    emit refreshed();
}

bool TTabs::commitPendingEdit() {
    // True when nothing is pending; otherwise the editor's own commit result. m_pending is not
    // cleared here.
    if (!m_pending) return true;
    return m_pending->commit();
}

void TTabs::abandonPendingEdit() {
    if (m_pending) m_pending->revert();
    m_pending = nullptr;
}

void TTabs::recordStep(const QString& caption, TRecordMode mode) { m_model.record(caption, mode); }

// ---- Editor notices

void TTabs::editorLiveChange(TValueEditor& editor) {
    if (m_pending && m_pending != &editor) {
        // Another field still open: it ends first, so each field is a step of its own.
        TValueEditor* other = m_pending;
        m_pending = nullptr;
        if (!other->commit()) other->revert();
    }
    m_pending = &editor;
    // Each live change opens a Begin step under the editor's caption.
    recordStep(editor.ChangeReason, TRecordMode::Begin);
}

void TTabs::editorCommitted(TValueEditor& editor) {
    if (m_pending == &editor) m_pending = nullptr;
    recordStep(editor.ChangeReason, TRecordMode::Commit);
    if (editor.prop == TPanelProp::Name) emit renamed();
    // Moving the snapshot to the post-commit history keeps the next refreshIfChanged poll from
    // running a full refresh for this edit.
    m_seenUndo = session() ? session()->history().undoList().size() : 0;
    m_seenRedo = session() ? session()->history().redoList().size() : 0;
    refill();
}

void TTabs::editorAbandoned(TValueEditor& editor) {
    if (m_pending == &editor) m_pending = nullptr;
    recordStep(editor.ChangeReason, TRecordMode::Abandon);
    // Ending a live change may have rebuilt the tree from the last snapshot.
    refreshSelection();
}

void TTabs::editorFailed(TValueEditor&, const QString& text) { showError(text); }

void TTabs::showError(const QString& text) {
    // When an errorHandler is set, it replaces the message box.
    if (errorHandler) {
        errorHandler(text);
        return;
    }
    QMessageBox::critical(this, msg("DLG_ERROR"), text);
}

bool TTabs::askYesNo(const QString& text) {
    // When a questionHandler is set, it replaces the dialog.
    if (questionHandler) return questionHandler(text);
    return QMessageBox::question(this, msg("DLG_CONFIRMATION"), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// ---- Plain controls

void TTabs::step(const QString& caption, const std::function<void()>& change) {
    // Ignored during a refresh or with no selection. If the pending edit cannot commit, the change
    // is not applied and the page is refilled from the model.
    if (refreshing() || m_model.selection().empty()) return;
    if (!commitPendingEdit()) {
        refill();
        return;
    }
    // An error from the change is shown, but the Commit step is still recorded and the selection
    // refreshed.
    try {
        change();
    } catch (const PlError& e) {
        showError(e.text());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    recordStep(caption, TRecordMode::Commit);
    refreshSelection();
}

void TTabs::plainChange(TPanelProp prop, const TPanelValue& value) {
    step(PanelCaption(prop), [&] { m_model.write(prop, value); });
}

void TTabs::resetTab(TPanelTab tab) {
    step(PanelResetCaption(tab), [&] { m_model.reset(tab); });
}

void TTabs::applyColor(TPanelProp prop, TCSSColor color) {
    TPanelValue v;
    v.color = color;
    plainChange(prop, v);
}

void TTabs::pickColor(TColorButton* button) {
    // Colours are backed up first and each preview goes into the selection under a Begin step.
    // After the dialog the backup is always restored and any preview is abandoned, so an accepted
    // colour is applied as one ordinary step and a cancel only refreshes.
    if (refreshing() || m_model.selection().empty() || !commitPendingEdit()) return;
    const TPanelProp prop = button->prop;
    const QString caption = PanelCaption(prop);
    m_model.backupColors(prop);
    // An invalid button colour opens the dialog on white.
    QColorDialog dialog(ToQColor(button->color()).isValid() ? ToQColor(button->color()) : QColor(Qt::white), this);
    dialog.setOption(QColorDialog::ShowAlphaChannel);
    dialog.setWindowTitle(button->text());
    bool previewed = false;
    connect(&dialog, &QColorDialog::currentColorChanged, this, [&](const QColor& c) {
        // Each preview colour goes into every selected object at once.
        m_model.previewColor(prop, FromQColor(c));
        recordStep(caption, TRecordMode::Begin);
        previewed = true;
    });
    const bool ok = dialog.exec() == QDialog::Accepted;
    m_model.restoreColors();
    if (previewed) recordStep(caption, TRecordMode::Abandon);
    m_model.refreshSelection();
    if (ok) applyColor(prop, FromQColor(dialog.selectedColor()));
    else refreshSelection();
}

// ---- Images and texts

void TTabs::defineImage(const QString& path) {
    // An empty path is ignored; with a session, the path is stored relative to it.
    if (path.isEmpty()) return;
    step(QStringLiteral("Define Image"), [&] {
        m_model.defineImage(session() ? session()->makeRelative(path) : path);
    });
}

void TTabs::editLabelText(TplCustomLabel* label) {
    // A null label falls back to the lead object when that object is a label.
    if (!label) label = dynamic_cast<TplCustomLabel*>(m_model.lead());
    if (!label || !commitPendingEdit()) return;
    // When the label is the lead, the write covers the whole selection. Otherwise the selection is
    // narrowed to this label for the write and restored afterwards.
    const bool forSelection = label == m_model.lead();
    QString text = label->text();
    bool ok = false;
    if (textEditHandler) {
        // The handler edits the text in place and returns whether it was accepted.
        ok = textEditHandler(text);
    } else {
        TTextEditDialog dialog(text, window());
        ok = dialog.exec() == QDialog::Accepted;
        text = dialog.text();
    }
    // A cancel or unchanged text records nothing.
    if (!ok || text == label->text()) return;
    // The dialog edits the label it was opened for, or the selected labels with it.
    const auto shown = m_model.selection();
    if (!forSelection) m_model.setSelection({label});
    TPanelValue v;
    v.text = text;
    // Only PlError is caught here, and the selection restore and Commit record still run after it.
    try {
        m_model.write(TPanelProp::LabelText, v);
    } catch (const PlError& e) {
        showError(e.text());
    }
    m_model.setSelection(shown);
    recordStep(PanelCaption(TPanelProp::LabelText), TRecordMode::Commit);
    refreshSelection();
}

// ---------------------------------------------------------------------------
// The panel's window

TPropertyDock::TPropertyDock(QMainWindow* main) : QDockWidget(main), m_main(main) {
    setObjectName(QStringLiteral("PropertyPanel"));
    setWindowTitle(tr("Object Properties"));
    m_tabs = new TTabs(this);
    setWidget(m_tabs);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    connect(m_tabs, &TTabs::wantedChanged, this, &TPropertyDock::follow);
    connect(m_tabs->tabWidget(), &QTabWidget::currentChanged, this, [this] {
        if (isFloating()) fitFloating();
    });
    hide();
}

void TPropertyDock::relayout() {
    m_tabs->commitPendingEdit();
    const QString a = AppSettings().PropsAlign;
    // Top, Bottom, Left and Right dock at that side, while Horizontal and Vertical float with
    // horizontal and vertical layouts. Any other value gives a vertical layout docked at the
    // bottom.
    const bool horizontal = TTabs::horizontalAlign(a);
    const bool floating = a == QLatin1String("Horizontal") || a == QLatin1String("Vertical");
    m_tabs->setArrangement(horizontal);
    Qt::DockWidgetArea area = Qt::BottomDockWidgetArea;
    if (a == QLatin1String("Top")) area = Qt::TopDockWidgetArea;
    else if (a == QLatin1String("Left")) area = Qt::LeftDockWidgetArea;
    else if (a == QLatin1String("Right") || a == QLatin1String("Vertical")) area = Qt::RightDockWidgetArea;
    m_main->addDockWidget(area, this, horizontal ? Qt::Horizontal : Qt::Vertical);
    setFloating(floating);
    if (floating) {
        // Stays above the main window: a tool window of it.
        const QRect r = m_main->centralWidget() ? m_main->centralWidget()->geometry() : m_main->rect();
        const QPoint origin = m_main->mapToGlobal(r.topLeft());
        fitFloating();
        if (horizontal)
            move(origin.x(), origin.y() + r.height() - height());
        else
            move(origin.x() + r.width() - width(), origin.y());
    }
    follow(m_tabs->wanted());
}

void TPropertyDock::fitFloating() {
    // Horizontal: the width is the page hint plus 12, at least 400. Vertical: the height is the
    // page hint plus the tab bar plus 6, at most 700. Without a page 200x100 is assumed, e.g. a
    // 500-wide page gives width 512.
    if (!isFloating()) return;
    TPanelPage* page = m_tabs->activePage();
    const QSize content = page ? page->sizeHint() : QSize(200, 100);
    const int bar = m_tabs->tabWidget()->tabBar()->sizeHint().height();
    if (m_tabs->horizontal())
        resize(std::max(content.width() + 12, 400), m_tabs->height());
    else
        resize(m_tabs->width(), std::min(content.height() + bar + 6, 700));
}

void TPropertyDock::follow(bool shown) {
    // Visibility is touched only on a real change.
    if (shown == isVisible()) return;
    setVisible(shown);
}

void TPropertyDock::closeEvent(QCloseEvent* e) {
    // The panel is never closed: a floating one docks at the bottom.
    e->ignore();
    // A docked panel ignores close outright. A floating one switches the setting to Bottom and
    // defers relayout to the event loop, after the close event has been handled.
    if (isFloating()) {
        AppSettings().PropsAlign = QStringLiteral("Bottom");
        QTimer::singleShot(0, this, &TPropertyDock::relayout);
    }
}

// ---------------------------------------------------------------------------
// Text dialog

TTextEditDialog::TTextEditDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Edit Text"));
    auto* layout = new QVBoxLayout(this);
    m_edit = new QPlainTextEdit(this);
    m_edit->setPlainText(text);
    m_edit->setObjectName(QStringLiteral("TextEdit"));
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A starting size; the text area grows with the dialog through the layout.
    resize(480, 300);
}

// The edited text is read from the dialog after exec returns, whether or not it was accepted.
QString TTextEditDialog::text() const { return m_edit->toPlainText(); }

} // namespace pl
