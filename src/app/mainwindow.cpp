/*
 * Builds the main window: an MDI area of document windows, a property dock, menus, a palette
 * toolbar, a navigation toolbar and a status bar, and sends commands to the active document's
 * session. Commands are registered by name through addCommand. Each one runs, reports any thrown
 * exception, and then calls updateCommands, which enables actions, relabels Undo and Redo, sets
 * the state buttons and status labels, and asks the panel to refresh. addWindow connects each
 * document window's canvas signals to the status bar, the element context menu, form handling and
 * the viewer. Closing, dropping documents and pictures, downloading and the update check also pass
 * through here, and the settings and smart register are written when the window closes.
 */
#include "app/mainwindow.h"
#include "platform/savefile.h"

#include "app/canvas.h"
#include "app/docwindow.h"
#include "app/elementmenu.h"
#include "app/optionsdialog.h"
#include "app/propertypanel.h"
#include "app/publishlog.h"
#include "app/updatecheck.h"
#include "app/warningswindow.h"
#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/externalize.h"
#include "documents/session.h"
#include "documents/urlrules.h"
#include "elements/pllink.h"
#include "elements/plpage.h"
#include "generator/driver.h"
#include "generator/credentials.h"
#include "generator/publish.h"
#include "model/messages.h"
#include "model/painting.h"
#include "platform/opener.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QInputDialog>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

namespace pl {

namespace {


// An empty copy returns early, so a Cut or Copy that yields nothing leaves the clipboard as it
// was. Otherwise the elements go on the clipboard twice: as binary under the element MIME type and
// as Latin-1 text. The clipboard takes ownership of the QMimeData.
void putOnClipboard(const TClipboardData& data) {
    if (data.isEmpty()) return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(ElementsMimeType), data.binary);
    mime->setText(QString::fromLatin1(data.text));
    QGuiApplication::clipboard()->setMimeData(mime);
}

// The element MIME format takes precedence, and plain text is read only when that format is
// absent. With no MIME data at all, the returned data is empty and paste receives it as it is.
TClipboardData fromClipboard() {
    TClipboardData data;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return data;
    if (mime->hasFormat(QString::fromLatin1(ElementsMimeType)))
        data.binary = mime->data(QString::fromLatin1(ElementsMimeType));
    else if (mime->hasText())
        data.text = mime->text().toLatin1();
    return data;
}

// Captions indexed by state number. Indices 0 to 3 are the edit states used with
// SetCurrentEditState and GetStyle, and 4 is test mode. Index 3 holds a line break so its button
// shows two lines; the status bar replaces the break with a slash.
const char* const StateCaptions[] = {"normal", "over", "down", "over\ndown", "test"};

} // namespace

// Menus, toolbars and status bar are built before the property dock. The panel's rename signal and
// activation of another sub window both refill the object list. Activation also re-enables
// commands for the newly active document.
TplMainForm::TplMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TplMainForm"));
    setWindowTitle(QStringLiteral("PAGELOOM"));
    setAcceptDrops(true);
    m_area = new QMdiArea(this);
    m_area->setViewMode(QMdiArea::SubWindowView);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setBackground(QColor(0xAB, 0xAB, 0xAB));
    setCentralWidget(m_area);
    // buildToolBar reads this tool's caption and hint for the form button's first text, so it must
    // be set before buildToolBar runs.
    m_formTool = &DefaultFormTool();
    buildMenus();
    buildToolBar();
    buildStatusBar();
    m_panelDock = new TPropertyDock(this);
    m_panel = m_panelDock->tabs();
    connect(m_panel, &TTabs::renamed, this, [this] { fillObjectList(); });
    m_panelDock->relayout();
    connect(m_area, &QMdiArea::subWindowActivated, this, [this] {
        fillObjectList();
        updateCommands();
    });
    // Pushes the grid settings to pages before any document is opened, so the first canvas already
    // draws with them.
    TplPage::setDesignGrid(AppSettings().GridX, AppSettings().GridY, AppSettings().GridDisplay);
    // Read whatever the setting: a run with smart publishing off must not wipe the file at exit.
    AppSmartRegister().load(SmartRegisterPath());
    // A password still stored in a document moves to the credential store when it is saved.
    InstallPasswordSaveHook();
    resize(1100, 780);
    updateCommands();
}

TplMainForm::~TplMainForm() {
    // Closing the document windows activates others: nothing may update half-destroyed widgets.
    m_area->disconnect(this);
    // addWindow connected each document window's changed signal to documentChanged; cutting it too
    // keeps documentChanged from running during teardown.
    for (TDocWindow* w : documents()) w->disconnect(this);
}

// Returns null for a name never registered through addCommand or inserted by buildToolBar.
QAction* TplMainForm::action(const QString& objectName) const { return m_actions.value(objectName); }

// Creates an action owned by the window, adds it to `menu` and stores it in m_actions under
// `name`, so updateCommands and the element menu can find it. An empty key sequence leaves the
// action without a shortcut. When triggered, a thrown std::exception becomes an error box with its
// message. updateCommands then runs in every case, so the enabled states are current even after a
// failed command.
QAction* TplMainForm::addCommand(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key,
                                 std::function<void()> run) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
        try {
            run();
        } catch (const std::exception& e) {
            QMessageBox::critical(this, msg("DLG_ERROR"), QString::fromUtf8(e.what()));
        }
        updateCommands();
    });
    menu->addAction(a);
    m_actions.insert(name, a);
    return a;
}

// Builds the File, Edit, Publish, Window and Tools menus. Commands with an empty body are still
// registered under a name but are disabled or hidden.
void TplMainForm::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    addCommand(file, QStringLiteral("New"), tr("&New"), {}, [this] { newDocument(); });
    // Disabled here, and updateCommands never enables it, so it shows in the menu but cannot run.
    addCommand(file, QStringLiteral("NewFromTemplate"), tr("New from &Template"), {}, [] {})->setEnabled(false);
    addCommand(file, QStringLiteral("Open"), tr("&Open..."), {}, [this] { openFromDialog(); });
    // Filled anew from the recent files each time it is about to show, so it reflects files closed
    // since the last opening.
    m_reopen = file->addMenu(tr("&Reopen"));
    connect(m_reopen, &QMenu::aboutToShow, this, &TplMainForm::fillReopenMenu);
    addCommand(file, QStringLiteral("Save"), tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { saveActive(); });
    addCommand(file, QStringLiteral("SaveAs"), tr("Save &As..."), {}, [this] { saveAs(); });
    // Needs an active document that has a main page. A cancelled dialog, or a name that is blank
    // after trimming, saves nothing.
    addCommand(file, QStringLiteral("SaveAsTemplate"), tr("Save As Te&mplate..."), {}, [this] {
        auto* w = activeDocument();
        if (!w || !w->session().document().mainPage()) return;
        bool ok = false;
        const QString name = QInputDialog::getText(this, msg("TEMPLATESAVEASCAPTION"), msg("TEMPLATESAVEASPROMPT"),
                                                   QLineEdit::Normal, QString(), &ok).trimmed();
        if (!ok || name.isEmpty()) return;
        w->session().saveAsTemplate(name, TDocumentSession::myTemplatesFolder());
    });
    addCommand(file, QStringLiteral("SaveAll"), tr("Save A&ll"), {}, [this] { saveAll(); });
    // Closes only the active sub window. With none active nothing happens, even though
    // activeDocument would fall back to a lone window.
    addCommand(file, QStringLiteral("Close"), tr("&Close"), {}, [this] {
        if (auto* sub = m_area->activeSubWindow()) sub->close();
    });
    addCommand(file, QStringLiteral("CloseAll"), tr("Close All"), {}, [this] { closeAll(); });
    file->addSeparator();
    addCommand(file, QStringLiteral("Exit"), tr("E&xit"), {}, [this] { close(); });

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    // undo() and redo() check canUndo and canRedo themselves, so a shortcut reaching them in a
    // disabled state does nothing.
    addCommand(edit, QStringLiteral("Undo"), tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undo(); });
    addCommand(edit, QStringLiteral("Redo"), tr("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
               [this] { redo(); });
    edit->addSeparator();
    // Copies without the full option and deletes only when something was copied, so a cut that
    // yields no data leaves the selection in place.
    addCommand(edit, QStringLiteral("Cut"), tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] {
        if (auto* w = activeDocument()) {
            TClipboardData data;
            const TClipboardData copied = w->session().copy(false);
            putOnClipboard(copied);
            if (!copied.isEmpty()) w->session().designer().deleteSelection();
        }
    });
    addCommand(edit, QStringLiteral("Copy"), tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] {
        if (auto* w = activeDocument()) putOnClipboard(w->session().copy(false));
    });
    // Differs from Copy only by passing true to the session's copy.
    addCommand(edit, QStringLiteral("FullCopy"), tr("&Full Copy"), {}, [this] {
        if (auto* w = activeDocument()) putOnClipboard(w->session().copy(true));
    });
    // paste receives whatever fromClipboard read: element binary first, else text, else empty
    // data.
    addCommand(edit, QStringLiteral("Paste"), tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] {
        if (auto* w = activeDocument()) w->session().paste(fromClipboard());
    });
    addCommand(edit, QStringLiteral("Delete"), tr("&Delete"), QKeySequence(Qt::Key_Delete), [this] {
        if (auto* w = activeDocument()) w->session().designer().deleteSelection();
    });
    edit->addSeparator();
    // The designer's selectAll receives 0 here, 1 for Select All Above and 2 for Select All Below.
    addCommand(edit, QStringLiteral("SelectAll"), tr("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
        if (auto* w = activeDocument()) w->session().designer().selectAll(0);
    });
    addCommand(edit, QStringLiteral("SelectAllAbove"), tr("Select All A&bove"), {}, [this] {
        if (auto* w = activeDocument()) w->session().designer().selectAll(1);
    });
    addCommand(edit, QStringLiteral("SelectAllBelow"), tr("Select All Be&low"), {}, [this] {
        if (auto* w = activeDocument()) w->session().designer().selectAll(2);
    });
    edit->addSeparator();
    // Cancel stops the search, but an accepted empty text is still passed on. allElements makes
    // the request cover all elements, and Search Again repeats the designer's last find.
    addCommand(edit, QStringLiteral("Find"), tr("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        auto* w = activeDocument();
        if (!w) return;
        bool ok = false;
        const QString text = QInputDialog::getText(this, tr("Find Text"), tr("Text to find:"), QLineEdit::Normal,
                                                   QString(), &ok);
        if (!ok) return;
        TFindRequest r;
        r.text = text;
        r.allElements = true;
        w->session().designer().find(r);
    });
    addCommand(edit, QStringLiteral("SearchAgain"), tr("Search A&gain"), QKeySequence(Qt::Key_F3), [this] {
        if (auto* w = activeDocument()) w->session().designer().findAgain();
    });
    addCommand(edit, QStringLiteral("Replace"), tr("&Replace"), QKeySequence(Qt::CTRL | Qt::Key_R), [] {})
        ->setVisible(false);

    QMenu* pub = menuBar()->addMenu(tr("&Publish"));
    addCommand(pub, QStringLiteral("Preview"), tr("Pre&view"), QKeySequence(Qt::Key_F5), [this] { preview(); });
    addCommand(pub, QStringLiteral("OpenPreviewDirectory"), tr("Open Preview &Directory"), {},
               [this] { openPreviewFolder(); });
    addCommand(pub, QStringLiteral("Publish"), tr("&Publish..."), {}, [this] { publish(); });
    addCommand(pub, QStringLiteral("ViewOnline"), tr("View &Online"), {}, [this] { viewOnline(); });
    addCommand(pub, QStringLiteral("PageProperties"), tr("Page P&roperties..."), {}, [] {})->setVisible(false);

    // The Window menu is cleared and refilled every time it opens. It gets Cascade and Tile, then
    // one checkable entry per sub window, numbered from 1, with the active one checked. Clearing
    // deletes the previous entries, and their connections go with them.
    m_windowMenu = menuBar()->addMenu(tr("&Window"));
    connect(m_windowMenu, &QMenu::aboutToShow, this, [this] {
        m_windowMenu->clear();
        m_windowMenu->addAction(tr("&Cascade"), m_area, &QMdiArea::cascadeSubWindows);
        m_windowMenu->addAction(tr("&Tile"), m_area, &QMdiArea::tileSubWindows);
        const auto subs = m_area->subWindowList();
        if (!subs.isEmpty()) m_windowMenu->addSeparator();
        int n = 0;
        for (QMdiSubWindow* sub : subs) {
            // The ampersand makes the number the entry's accelerator, for example "&2 Untitled"
            // for the second window.
            QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
            a->setCheckable(true);
            a->setChecked(sub == m_area->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, sub] { m_area->setActiveSubWindow(sub); });
        }
    });
    // The menu needs an entry to open at all before its first filling.
    m_windowMenu->addAction(tr("&Cascade"), m_area, &QMdiArea::cascadeSubWindows);

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    addCommand(tools, QStringLiteral("Options"), tr("&Options..."), {}, [this] { showOptions(); });
    addCommand(tools, QStringLiteral("ExternalizeImages"), tr("E&xternalize Images..."), {},
               [this] { externalizeImages(); });
    QMenu* guide = tools->addMenu(tr("&Guide"));
    addCommand(guide, QStringLiteral("Guide"), tr("Guide"), {}, [this] { openGuide(QStringLiteral("Guide/Guide")); });
    addCommand(guide, QStringLiteral("BasicExample"), tr("Basic Example"), {},
               [this] { openGuide(QStringLiteral("GuideExamples/GuideExample.dfm")); });
    addCommand(guide, QStringLiteral("BasicExampleFooter"), tr("Basic Example with Footer"), {},
               [this] { openGuide(QStringLiteral("GuideExamples/GuideExampleWithFooter.dfm")); });
    addCommand(guide, QStringLiteral("BasicExampleStylesheet"), tr("Basic Example with Stylesheet"), {},
               [this] { openGuide(QStringLiteral("GuideExamples/GuideExampleWithStylesheet.dfm")); });
    addCommand(guide, QStringLiteral("BasicExampleFrames"), tr("Basic Example with Frames Layout"), {},
               [this] { openGuide(QStringLiteral("GuideExamples/GuideExampleWithFramesLayout.dfm")); });
    addCommand(tools, QStringLiteral("Tutorial"), tr("&Tutorial"), {},
               [this] { openGuide(QStringLiteral("Tutorial/Tutorial")); });
    addCommand(tools, QStringLiteral("MenuTutorial"), tr("&Menu Tutorial"), {},
               [this] { openGuide(QStringLiteral("TutorialMenus/TutorialMenus")); });
    tools->addSeparator();
    // The static map is built on the first pass only. Each of the three names gets a disabled
    // command with an empty body.
    for (const char* name : {"Presets", "ObjectExplorer", "ResourceExplorer"}) {
        static const QMap<QString, QString> captions = {{QStringLiteral("Presets"), tr("&Presets")},
                                                        {QStringLiteral("ObjectExplorer"), tr("Object &Explorer")},
                                                        {QStringLiteral("ResourceExplorer"), tr("&Resource Explorer")}};
        // These windows are not built yet: shown, not offered.
        addCommand(tools, QString::fromLatin1(name), captions.value(QString::fromLatin1(name)), {}, [] {})
            ->setEnabled(false);
    }
    tools->addSeparator();
    // Opens the launch page under the update address. With no address set the command does
    // nothing, and updateCommands keeps it disabled.
    addCommand(tools, QStringLiteral("Homepage"), tr("&Homepage"), {}, [this] {
        if (!AppSettings().UpdateAddress.isEmpty()) openTarget(AppSettings().UpdateAddress + QStringLiteral("/launch/"));
    });
    // A check started here is not automatic, so errors and the up-to-date answer are both shown.
    addCommand(tools, QStringLiteral("CheckForUpdate"), tr("&Check for Update"), {}, [this] { checkForUpdate(false); });
    // The language menu has one checked entry in an exclusive group and no connection.
    QMenu* language = tools->addMenu(tr("&Language"));
    auto* languages = new QActionGroup(this);
    QAction* english = language->addAction(QStringLiteral("English"));
    english->setCheckable(true);
    english->setChecked(true);
    languages->addAction(english);
}

// Builds two rows. The palette row holds checkable actions in an exclusive-optional group, so at
// most one is checked and a second click unchecks it. The navigation row holds the object list,
// back and forward, and the state buttons.
void TplMainForm::buildToolBar() {
    QToolBar* bar = addToolBar(tr("Tools"));
    bar->setObjectName(QStringLiteral("Palette"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* group = new QActionGroup(this);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    static const char* const paletteOrder[] = {"PageControl", "Page", "Panel", "Label", "Link", "Image",
                                              "StyleSheet", "DirectHTML", "Menu", "OleContainer", "File"};
    // paletteOrder fixes the order of the buttons. An id that FindTool does not know adds no
    // button, and a tool not marked available stays disabled.
    for (const char* id : paletteOrder) {
        const TInsertTool* tool = FindTool(QString::fromLatin1(id));
        if (!tool) continue;
        QAction* a = bar->addAction(QString::fromLatin1(tool->caption));
        a->setObjectName(QStringLiteral("Tool") + QString::fromLatin1(tool->id));
        a->setToolTip(QString::fromLatin1(tool->hint));
        a->setCheckable(true);
        a->setEnabled(tool->available);
        // The OLE container has no place on Linux.
        if (QString::fromLatin1(id) == QLatin1String("OleContainer")) a->setVisible(false);
        group->addAction(a);
        // Maps each tool to its button so that chooseTool can check exactly the chosen one.
        m_toolActions.insert(tool, a);
        // Checking a button chooses its tool, and unchecking it chooses none (a null tool).
        connect(a, &QAction::triggered, this, [this, tool, a](bool on) { chooseTool(on ? tool : nullptr); Q_UNUSED(a); });
    }
    // The form-element button shows the kind last chosen from its menu.
    m_formButton = new QToolButton(bar);
    // MenuButtonPopup splits the button: its main part toggles the remembered form tool, and its
    // arrow opens the menu of form kinds.
    m_formButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_formButton->setCheckable(true);
    auto* formMenu = new QMenu(m_formButton);
    // Lists every insert tool flagged formElement. Choosing one makes it the button's tool,
    // caption and hint, checks the button and chooses the tool at once.
    for (const TInsertTool& t : InsertTools()) {
        if (!t.formElement) continue;
        QAction* a = formMenu->addAction(QString::fromLatin1(t.caption));
        a->setEnabled(t.available);
        connect(a, &QAction::triggered, this, [this, tool = &t] {
            m_formTool = tool;
            m_formButton->setText(QString::fromLatin1(tool->caption));
            m_formButton->setToolTip(QString::fromLatin1(tool->hint));
            m_formButton->setChecked(true);
            chooseTool(tool);
        });
    }
    m_formButton->setMenu(formMenu);
    m_formButton->setText(QString::fromLatin1(m_formTool->caption));
    m_formButton->setToolTip(QString::fromLatin1(m_formTool->hint));
    m_formButton->setObjectName(QStringLiteral("FormElementButton"));
    // When the remembered form tool is unavailable, the click's checked state is undone and no
    // tool is chosen.
    connect(m_formButton, &QToolButton::clicked, this, [this](bool on) {
        if (!m_formTool->available) {
            m_formButton->setChecked(false);
            return;
        }
        chooseTool(on ? m_formTool : nullptr);
    });
    bar->addWidget(m_formButton);
    addToolBarBreak();
    bar = addToolBar(tr("Navigation"));
    bar->setObjectName(QStringLiteral("Navigation"));
    bar->setMovable(false);

    // textActivated fires only for the user's choice. selectFromObjectList also ignores calls
    // while m_fillingObjects is set.
    m_objectList = new QComboBox(bar);
    m_objectList->setObjectName(QStringLiteral("ObjectList"));
    m_objectList->setToolTip(tr("Object List"));
    m_objectList->setMinimumWidth(160);
    connect(m_objectList, &QComboBox::textActivated, this, &TplMainForm::selectFromObjectList);
    bar->addWidget(m_objectList);
    bar->addSeparator();
    // Back and forward are not made by addCommand, so they are inserted into m_actions by hand for
    // updateCommands to enable them. Their triggers do not call updateCommands themselves.
    auto* back = bar->addAction(QStringLiteral("◀"));
    back->setObjectName(QStringLiteral("GoBack"));
    back->setToolTip(tr("Go back"));
    connect(back, &QAction::triggered, this, [this] {
        if (auto* w = activeDocument()) w->session().goBack();
    });
    m_actions.insert(back->objectName(), back);
    auto* fwd = bar->addAction(QStringLiteral("▶"));
    fwd->setObjectName(QStringLiteral("GoForward"));
    fwd->setToolTip(tr("Go forward"));
    connect(fwd, &QAction::triggered, this, [this] {
        if (auto* w = activeDocument()) w->session().goForward();
    });
    m_actions.insert(fwd->objectName(), fwd);
    bar->addSeparator();
    // test, normal, over, down, over-down
    for (int i : {4, 0, 1, 2, 3}) {
        // The object name is "State" followed by the state number. updateCommands reads the number
        // back with mid(5), so "State3" gives 3, and the five-letter prefix must stay.
        auto* b = new QToolButton(bar);
        b->setText(QString::fromLatin1(StateCaptions[i]));
        b->setObjectName(QStringLiteral("State") + QString::number(i));
        b->setCheckable(true);
        b->setAutoRaise(true);
        // The two-line over-down caption needs a smaller font to fit the button.
        if (i == 3) b->setStyleSheet(QStringLiteral("QToolButton { font-size: 8pt; }"));
        connect(b, &QToolButton::clicked, this, [this, i] { setEditState(i); });
        // QToolBar::addWidget returns the action that controls the widget's visibility.
        // updateCommands hides buttons through m_stateActions, because hiding the button itself
        // would not free its place on the toolbar.
        m_stateActions.append(bar->addWidget(b));
        m_stateButtons.append(b);
    }
}

// Four labels: 0 shows the edit state, 1 the modified mark, and 2 and 3 the canvas's name and
// position texts. Only the last one stretches (factor 1) to fill the bar.
void TplMainForm::buildStatusBar() {
    const int widths[4] = {80, 80, 160, 50};
    for (int i = 0; i < 4; ++i) {
        m_status[i] = new QLabel(this);
        m_status[i]->setObjectName(QStringLiteral("Status%1").arg(i + 1));
        m_status[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(m_status[i], i == 3 ? 1 : 0);
    }
}

// ---- Documents

TDocWindow* TplMainForm::addWindow(TDocWindow* w) {
    // The sub window is deleted when closed. Status texts from the canvas go to labels 2 and 3,
    // and a released tool clears the palette. Text-edit and context-menu requests first point the
    // panel at this window's session. The window receives the current tool before it is shown
    // maximized and focused.
    QMdiSubWindow* sub = m_area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    connect(w, &TDocWindow::changed, this, &TplMainForm::documentChanged);
    connect(w->canvas(), &TDesignCanvas::statusTexts, this, [this](const QString& name, const QString& pos) {
        m_status[2]->setText(name);
        m_status[3]->setText(pos);
    });
    connect(w->canvas(), &TDesignCanvas::toolWasReleased, this, &TplMainForm::toolReleased);
    connect(w->canvas(), &TDesignCanvas::textEditRequested, this, [this, w](TplCustomPanel* e) {
        // A request from a window that is not active is ignored, so the panel edits only elements
        // of the active document. The cast gives null for an element that is not a TplCustomLabel.
        if (!m_panel || activeDocument() != w) return;
        m_panel->setSession(&w->session(), w);
        m_panel->editLabelText(dynamic_cast<TplCustomLabel*>(e));
    });
    connect(w->canvas(), &TDesignCanvas::contextMenuRequested, this, [this, w](QPoint global) {
        // The edit commands follow the main menu's state.
        updateCommands();
        // These follow the order the hooks expect: Cut, Copy, Paste, Delete, then Full Copy.
        TElementMenuHooks hooks;
        for (const char* name : {"Cut", "Copy", "Paste", "Delete", "FullCopy"})
            hooks.editActions.push_back(action(QString::fromLatin1(name)));
        hooks.objectsChanged = [this] { fillObjectList(); };
        m_panel->setSession(&w->session(), w);
        ShowElementMenu(this, global, w->session(), *m_panel, hooks);
    });
    // A GET opens the address in the viewer. Any other method only shows the method, the address
    // and the first 2000 bytes of the body.
    connect(w->canvas(), &TDesignCanvas::formSubmitted, this,
            [this](const QString& method, const QString& address, const QByteArray& body) {
                if (method == QLatin1String("GET")) {
                    openTarget(address);
                    return;
                }
                // A browser cannot be asked to post data from outside a page: show what would be sent.
                QMessageBox::information(this, msg("DLG_INFORMATION"),
                                         tr("The form sends a %1 request to\n%2\n\nwith the data:\n%3")
                                             .arg(method, address, QString::fromUtf8(body.left(2000))));
            });
    // Targets open with the main page's preview folder, PreviewBaseFolder/PAGELOOM_ plus the page
    // name, as output folder. Without a main page the folder is empty.
    connect(w->canvas(), &TDesignCanvas::openRequested, this, [this, w](const QString& target) {
        TplPage* page = w->session().document().mainPage();
        const QString folder = page ? QDir(PreviewBaseFolder()).filePath(QStringLiteral("PAGELOOM_") + page->name())
                                    : QString();
        openTarget(target, folder);
    });
    // The refresh is queued so it runs once the destruction has finished, not while the window is
    // still being torn down.
    connect(w, &QObject::destroyed, this, [this] { QMetaObject::invokeMethod(this, [this] {
        fillObjectList();
        updateCommands();
    }, Qt::QueuedConnection); });
    w->session().designer().setTool(m_tool);
    sub->showMaximized();
    w->canvas()->setFocus();
    fillObjectList();
    updateCommands();
    return w;
}

// Opens an untitled window and selects its current page when it has one.
TDocWindow* TplMainForm::newDocument() {
    auto* w = new TDocWindow(this);
    addWindow(w);
    TDocumentSession& s = w->session();
    if (TplPage* page = s.currentPage()) s.designer().select(page, false, true);
    return w;
}

// The path is made absolute before comparing, so the same file named two ways finds the same
// window. Unless asCopy is set, a file that is already open only activates its window, which is
// returned. The main page is selected after a successful open.
TDocWindow* TplMainForm::openDocument(const QString& path, bool asCopy) {
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!asCopy)
        for (TDocWindow* w : documents())
            if (w->session().fileName() == full) {
                m_area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
                return w;
            }
    auto* w = new TDocWindow(this);
    addWindow(w);
    // The window is added before the file is read. On failure its sub window is closed, and being
    // delete-on-close it takes the window with it.
    if (!w->session().open(full, asCopy)) {
        w->parentWidget()->close();
        return nullptr;
    }
    if (TplPage* page = w->session().document().mainPage()) w->session().designer().select(page, false, true);
    fillObjectList();
    updateCommands();
    return w;
}

// When no sub window is active, a lone sub window still counts as the active document. With two or
// more and none active, the result is null. It is also null when the sub window's widget is not a
// TDocWindow.
TDocWindow* TplMainForm::activeDocument() const {
    QMdiSubWindow* sub = m_area->activeSubWindow();
    if (!sub) {
        const auto subs = m_area->subWindowList();
        if (subs.size() == 1) sub = subs.front();
    }
    return sub ? qobject_cast<TDocWindow*>(sub->widget()) : nullptr;
}

// Only sub windows whose widget is a TDocWindow are listed, in the area's order.
QList<TDocWindow*> TplMainForm::documents() const {
    QList<TDocWindow*> list;
    for (QMdiSubWindow* sub : m_area->subWindowList())
        if (auto* w = qobject_cast<TDocWindow*>(sub->widget())) list.append(w);
    return list;
}

// File names are compared exactly, and the session passed in is skipped, so a session never counts
// as open elsewhere because of itself.
bool TplMainForm::isOpenElsewhere(const QString& path, const TDocumentSession& self) const {
    for (TDocWindow* w : documents())
        if (&w->session() != &self && w->session().fileName() == path) return true;
    return false;
}

// Each chosen file opens in turn, and files already open are only activated.
void TplMainForm::openFromDialog() {
    const QStringList files = QFileDialog::getOpenFileNames(this, tr("Open"), QString(), QStringLiteral("*.dfm"));
    for (const QString& f : files) openDocument(f);
}

// Returns false both with no active document and when the save fails.
bool TplMainForm::saveActive() {
    auto* w = activeDocument();
    return w && w->session().save();
}

void TplMainForm::saveAs() {
    if (auto* w = activeDocument()) w->session().saveAs();
}

// Saves only modified documents and stops at the first failed save; later documents are not tried.
void TplMainForm::saveAll() {
    for (TDocWindow* w : documents())
        if (w->session().modified() && !w->session().save()) return;
}

// Works in two passes. Every document's closeQuery is asked first, and a single refusal leaves all
// windows open. Only then are the sub windows deleted directly: each titled file is recorded as
// closed with the closing-all flag, and the session's host is detached before deletion.
void TplMainForm::closeAll() {
    for (TDocWindow* w : documents())
        if (!w->session().closeQuery()) return;
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        auto* w = qobject_cast<TDocWindow*>(sub->widget());
        // Already asked: close without asking again.
        if (w && !w->session().untitled()) AppSettings().fileClosed(w->session().fileName(), m_closingAll);
        if (w) w->session().setHost(nullptr);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        delete sub;
    }
    updateCommands();
}

// Entries are numbered from 1 in upper-case hexadecimal, so the tenth file shows "A" and the
// sixteenth "10". An empty list shows one disabled placeholder.
void TplMainForm::fillReopenMenu() {
    m_reopen->clear();
    const QStringList& files = AppSettings().RecentFiles;
    if (files.isEmpty()) {
        m_reopen->addAction(QStringLiteral("*EMPTY*"))->setEnabled(false);
        return;
    }
    int n = 0;
    for (const QString& f : files) {
        QAction* a = m_reopen->addAction(QString::number(++n, 16).toUpper() + QLatin1Char(' ') + f);
        connect(a, &QAction::triggered, this, [this, f] { openDocument(f); });
    }
}

// Looks in resources beside the executable, then one level up, then ../share/pageloom. It returns
// the first existing path with ".." parts cleaned, or an empty string when none exists.
QString TplMainForm::resourcePath(const QString& relative) const {
    const QString app = QCoreApplication::applicationDirPath();
    for (const QString& base : {app + QStringLiteral("/resources"), app + QStringLiteral("/../resources"),
                                app + QStringLiteral("/../share/pageloom")}) {
        const QString p = QDir(base).filePath(relative);
        if (QFileInfo::exists(p)) return QDir::cleanPath(p);
    }
    return QString();
}

void TplMainForm::openGuide(const QString& relative) {
    QString path;
    if (relative.endsWith(QLatin1String(".dfm"))) {
        path = resourcePath(relative);
    } else {
        path = resourcePath(relative + QString::number(AppSettings().LanguageId) + QStringLiteral(".dfm"));
        if (path.isEmpty()) path = resourcePath(relative + QStringLiteral(".dfm"));
    }
    if (path.isEmpty()) {
        QMessageBox::critical(this, msg("DLG_ERROR"), msg("READFROMERROR", {relative}));
        return;
    }
    // Shipped documents are read-only: they open as copies.
    openDocument(path, true);
}

// ---- Commands

bool TplMainForm::commitPendingEdit() { return m_panel ? m_panel->commitPendingEdit() : true; }

// Discards the panel's pending edit instead of committing it. commitPendingEdit above counts a
// missing panel as committed.
void TplMainForm::cancelPendingEdit() {
    if (m_panel) m_panel->abandonPendingEdit();
}

// Acts on the active document only, and only when its session can undo.
void TplMainForm::undo() {
    if (auto* w = activeDocument(); w && w->session().canUndo()) w->session().undo();
}

void TplMainForm::redo() {
    if (auto* w = activeDocument(); w && w->session().canRedo()) w->session().redo();
}

// The warnings window is fetched and connected once. Choosing a name in it selects that element of
// the active document when the name resolves to a TplCustomPanel.
TFormWarnings* TplMainForm::warningsWindow() {
    if (!m_warnings) {
        m_warnings = TFormWarnings::instance(this);
        connect(m_warnings, &TFormWarnings::elementRequested, this, [this](const QString& name) {
            auto* w = activeDocument();
            if (!w) return;
            if (auto* e = dynamic_cast<TplCustomPanel*>(w->session().document().findComponent(name)))
                w->session().designer().select(e, false, true);
        });
    }
    return m_warnings;
}

void TplMainForm::appendWarnings(const QStringList& lines) { warningsWindow()->addLines(lines); }

// Hands the target and optional output folder to the viewer set in the settings. A failed launch
// shows its reason in a plain box titled with the application name and returns false.
bool TplMainForm::openTarget(const QString& target, const QString& outputFolder) {
    OpenRequest r;
    r.target = target;
    r.viewer = AppSettings().Viewer;
    r.outputFolder = outputFolder;
    QString error;
    if (LaunchViewer(r, error)) return true;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("PAGELOOM"), error, QMessageBox::Ok, this);
    box.exec();
    return false;
}

// A refused commit of the panel's pending edit cancels the preview. Errors are shown and stop
// here. Warnings open the warnings window, and the generated main page opens in the viewer with
// its output folder.
void TplMainForm::preview() {
    auto* w = activeDocument();
    if (!w || !commitPendingEdit()) return;
    GenerationOptions options;
    options.compact = AppSettings().Compress;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    statusBar()->showMessage(tr("Generating..."));
    GenerationResult result;
    {
        // TUnscrolled lives only for this block, so whatever it changes in the document is undone
        // as soon as Generate returns and before any dialog is shown.
        TUnscrolled unscrolled(w->session().document());
        result = Generate(w->session().document(), options);
    }
    statusBar()->clearMessage();
    QApplication::restoreOverrideCursor();
    if (!result.ok) {
        QMessageBox::critical(this, msg("DLG_ERROR"), result.error);
        return;
    }
    if (result.warnings.lineCount() > 0) warningsWindow()->showWarnings(result.warnings.lines());
    m_lastPreview = result.mainPage;
    openTarget(result.mainPage, result.outputFolder);
}

// The folder is created when missing, so the viewer always has something to open.
void TplMainForm::openPreviewFolder() {
    auto* w = activeDocument();
    TplPage* page = w ? w->session().document().mainPage() : nullptr;
    if (!page) return;
    const QString folder = QDir(PreviewBaseFolder()).filePath(QStringLiteral("PAGELOOM_") + page->name());
    QDir().mkpath(folder);
    openTarget(folder, folder);
}

// The publish log is created on first use and kept. While it is busy, a second request only brings
// the log to the front instead of starting another run.
void TplMainForm::publish() {
    auto* w = activeDocument();
    TplPage* page = w ? w->session().currentPage() : nullptr;
    if (!page || !commitPendingEdit()) return;
    if (!m_publishLog) m_publishLog = new TPublishLog(this);
    if (m_publishLog->busy()) {
        m_publishLog->show();
        m_publishLog->raise();
        return;
    }
    m_publishLog->publish(w->session());
}

// Uses the current page's HTTP address and explains instead of opening when none is set.
void TplMainForm::viewOnline() {
    auto* w = activeDocument();
    TplPage* page = w ? w->session().currentPage() : nullptr;
    if (!page) return;
    if (page->httpURL().isEmpty()) {
        QMessageBox::information(this, msg("DLG_INFORMATION"),
                                 tr("The page has no online address yet. Set its HTTP address in the page "
                                    "properties."));
        return;
    }
    openTarget(page->httpURL());
}

// The dialog is built and connected once. A grid change reapplies the grid to pages and redraws
// every canvas. A property-alignment change relayouts the dock. The default-font request writes
// the settings' font into the active document as one recorded step.
void TplMainForm::showOptions() {
    if (!m_options) {
        m_options = new TOptions(this);
        connect(m_options, &TOptions::gridChanged, this, [this] {
            TplPage::setDesignGrid(AppSettings().GridX, AppSettings().GridY, AppSettings().GridDisplay);
            for (TDocWindow* w : documents()) w->canvas()->modeChanged();
        });
        connect(m_options, &TOptions::propsAlignChanged, this, [this] {
            if (m_panelDock) m_panelDock->relayout();
        });
        connect(m_options, &TOptions::applyDefaultFontRequested, this, [this] {
            auto* w = activeDocument();
            if (!w || !commitPendingEdit()) return;
            TFont* f = w->session().document().font();
            f->setName(AppSettings().DefaultFontName);
            f->setSize(AppSettings().DefaultFontSize);
            // Only the low four bits of the stored style value are applied.
            f->setStyle(AppSettings().DefaultFontStyle & 15);
            w->session().recordChange(QStringLiteral("default font"));
            w->canvas()->modeChanged();
        });
    }
    auto* w = activeDocument();
    m_options->open(w ? &w->session() : nullptr);
}

// A plan made without a folder first checks that the document has any image at all. The folder
// dialog starts at the document's folder, or at home for an untitled one. The real plan is then
// made for the chosen folder.
void TplMainForm::externalizeImages() {
    auto* w = activeDocument();
    if (!w) return;
    TDocumentSession& s = w->session();
    if (!PlanExternalize(s.document(), QString()).anyImage()) {
        QMessageBox::information(this, msg("DLG_INFORMATION"), msg("NOIMAGETOEXTERNALIZE"));
        return;
    }
    const QString start = s.untitled() ? QDir::homePath() : QFileInfo(s.fileName()).absolutePath();
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Externalize Images"), start);
    if (folder.isEmpty()) return;
    const TExternalizePlan plan = PlanExternalize(s.document(), folder);
    bool copy = false;
    // Files linked from elsewhere are copied only when the user agrees. With nothing embedded and
    // no copying, there is nothing to write.
    if (plan.anyLinkedElsewhere())
        copy = QMessageBox::question(this, msg("DLG_CONFIRMATION"), msg("COPYEXISTINGFILES")) == QMessageBox::Yes;
    if (!plan.anyEmbedded() && !copy) {
        QMessageBox::information(this, msg("DLG_INFORMATION"), msg("NOIMAGETOEXTERNALIZE"));
        return;
    }
    for (const QString& target : ExternalizeConflicts(plan, copy))
        if (QMessageBox::question(this, msg("DLG_CONFIRMATION"), msg("EXTERNALIZEDIMAGEALREADYEXISTS", {target})) !=
            QMessageBox::Yes)
            return;
    if (!commitPendingEdit()) return;
    QString error;
    const bool ok = ExecuteExternalize(plan, copy, error, [&s](const QString& p) { return s.makeRelative(p); });
    // What was written stays linked, so the step is recorded even after a failure.
    s.recordChange(QStringLiteral("Externalize Images"));
    if (!ok) QMessageBox::critical(this, msg("DLG_ERROR"), error);
}

// Makes `tool` (null for none) current everywhere: its palette button is checked and the others
// unchecked. The form button is checked only for a form tool, and every document's designer
// receives the tool.
void TplMainForm::chooseTool(const TInsertTool* tool) {
    m_tool = tool;
    for (auto it = m_toolActions.begin(); it != m_toolActions.end(); ++it) it.value()->setChecked(it.key() == tool);
    m_formButton->setChecked(tool && tool->formElement);
    for (TDocWindow* w : documents()) w->session().designer().setTool(tool);
    // Choosing a tool while in test mode reapplies the current edit state, which leaves test mode.
    if (TestMode() && tool) setEditState(int(CurrentEditState()));
}

// When a canvas releases its tool, no tool stays chosen in any window.
void TplMainForm::toolReleased() { chooseTool(nullptr); }

// A pending panel edit must commit first, or nothing changes. State 4 enters test mode: it clears
// the tool, cancels any drag and resets each canvas's cursor. States 0 to 3 leave test mode and
// become the edit state. Every element's mouse state is then refreshed and every canvas redrawn.
void TplMainForm::setEditState(int state) {
    if (!commitPendingEdit()) return;
    if (state == 4) {
        SetTestMode(true);
        chooseTool(nullptr);
        for (TDocWindow* w : documents()) {
            w->session().designer().cancelDrag();
            w->canvas()->unsetCursor();
        }
    } else {
        SetTestMode(false);
        SetCurrentEditState(TState(state));
    }
    if (m_panel) m_panel->refreshSelection();
    // Every element shows the state it should now.
    for (TDocWindow* w : documents()) {
        for (TControlBase* c : w->session().document().components())
            if (auto* e = dynamic_cast<TplCustomPanel*>(c)) RefreshMouseState(*e);
        w->canvas()->modeChanged();
    }
    fillObjectList();
    updateCommands();
}

// Changes in background windows do not touch the commands, which describe only the active
// document.
void TplMainForm::documentChanged(TDocWindow* w) {
    if (w == activeDocument()) updateCommands();
}

// Lists the names of all named TplCustomPanel components of the active document, sorted
// case-insensitively. In test mode or with no document the list stays empty. m_fillingObjects
// marks the refill so selectFromObjectList ignores it.
void TplMainForm::fillObjectList() {
    m_fillingObjects = true;
    m_objectList->clear();
    auto* w = activeDocument();
    if (w && !TestMode()) {
        QStringList names;
        for (TControlBase* c : w->session().document().components())
            if (!c->name().isEmpty() && dynamic_cast<TplCustomPanel*>(c)) names << c->name();
        names.sort(Qt::CaseInsensitive);
        m_objectList->addItems(names);
        const auto& sel = w->session().designer().selection();
        // The first selected element becomes current. An empty selection, or a name findText
        // cannot find (-1), leaves no item current.
        m_objectList->setCurrentIndex(sel.empty() ? -1 : m_objectList->findText(sel.front()->name()));
    }
    m_fillingObjects = false;
}

// Selects the named element, then gives focus back to the canvas so keys act on it.
void TplMainForm::selectFromObjectList(const QString& name) {
    if (m_fillingObjects) return;
    auto* w = activeDocument();
    if (!w) return;
    if (auto* e = dynamic_cast<TplCustomPanel*>(w->session().document().findComponent(name))) {
        w->session().designer().select(e, false, true);
        w->canvas()->setFocus();
    }
}

// Recomputes every command from the active document. Save All needs any modified document. Publish
// and View Online need a current page. Homepage and Check for Update need an update address.
void TplMainForm::updateCommands() {
    auto* w = activeDocument();
    const bool doc = w != nullptr;
    const bool test = TestMode();
    const bool hasSel = doc && !w->session().designer().selection().empty();
    auto enable = [this](const char* name, bool on) {
        if (QAction* a = m_actions.value(QString::fromLatin1(name))) a->setEnabled(on);
    };
    enable("Save", doc);
    enable("SaveAs", doc);
    enable("SaveAsTemplate", doc);
    bool anyModified = false;
    for (TDocWindow* d : documents()) anyModified |= d->session().modified();
    enable("SaveAll", anyModified);
    enable("Close", doc);
    enable("CloseAll", doc);
    enable("Undo", doc && w->session().canUndo());
    enable("Redo", doc && w->session().canRedo());
    // Paste, like Cut and Copy, is enabled only with a selection and outside test mode.
    for (const char* n : {"Cut", "Copy", "FullCopy", "Paste", "Delete", "SelectAll", "SelectAllAbove", "SelectAllBelow"})
        enable(n, hasSel && !test);
    enable("Find", doc && !test);
    enable("SearchAgain", doc && !test);
    enable("Preview", doc);
    enable("OpenPreviewDirectory", doc);
    const bool page = doc && w->session().currentPage();
    enable("Publish", page);
    enable("ViewOnline", page);
    enable("ExternalizeImages", doc);
    enable("Homepage", !AppSettings().UpdateAddress.isEmpty());
    enable("CheckForUpdate", !AppSettings().UpdateAddress.isEmpty());
    enable("GoBack", doc && w->session().canGoBack());
    enable("GoForward", doc && w->session().canGoForward());
    // The undo caption is appended only when the history gives a non-empty one.
    if (QAction* u = m_actions.value(QStringLiteral("Undo")))
        u->setText(doc && w->session().canUndo() && !w->session().history().undoCaption().isEmpty()
                       ? tr("&Undo %1").arg(w->session().history().undoCaption())
                       : tr("&Undo"));
    if (QAction* r = m_actions.value(QStringLiteral("Redo")))
        r->setText(doc && w->session().canRedo() ? tr("&Redo %1").arg(w->session().history().redoCaption())
                                                 : tr("&Redo"));

    // State buttons: over, down and over-down only for elements with mouse states.
    const int current = test ? 4 : int(CurrentEditState());
    // True only when there is a selection and every selected element is a TplDynLabel. One element
    // of another kind hides over, down and over-down.
    bool dyn = hasSel;
    if (hasSel)
        for (TplCustomPanel* e : w->session().designer().selection()) dyn &= dynamic_cast<TplDynLabel*>(e) != nullptr;
    TplCustomPanel* first = hasSel ? w->session().designer().selection().front() : nullptr;
    for (int k = 0; k < m_stateButtons.size(); ++k) {
        QToolButton* b = m_stateButtons[k];
        const int i = b->objectName().mid(5).toInt();
        b->setChecked(i == current);
        // Normal and test always show. The current state stays visible even when the selection
        // cannot use it, so the checked button never disappears.
        m_stateActions[k]->setVisible(i == 0 || i == 4 || dyn || i == current);
        QFont f = b->font();
        // A button is bold when the first selected element has a non-empty style for that state.
        // Test (4) is never bold.
        f.setBold(first && i < 4 && first->GetStyle(i) && !first->GetStyle(i)->IsStyleEmpty());
        b->setFont(f);
    }
    // For example, state 3 shows "over/down".
    m_status[0]->setText(doc ? QString::fromLatin1(StateCaptions[current]).replace(QLatin1Char('\n'), QLatin1Char('/'))
                             : QString());
    m_status[1]->setText(doc && w->session().modified() ? msg("MODIFIEDSTATE") : QString());
    if (!doc) {
        m_status[2]->clear();
        m_status[3]->clear();
    }
    if (doc) {
        w->updateTitle();
        const auto& sel = w->session().designer().selection();
        // Moves the object list to the first selected element under the filling guard, so the
        // change does not trigger a second selection.
        if (!m_fillingObjects && !sel.empty() && m_objectList->currentText() != sel.front()->name()) {
            m_fillingObjects = true;
            m_objectList->setCurrentIndex(m_objectList->findText(sel.front()->name()));
            m_fillingObjects = false;
        }
    }
    // The panel refreshes itself only when the document, its selection or its steps changed.
    if (m_panel) m_panel->refreshIfChanged(doc ? &w->session() : nullptr, w);
}

// ---- Update check

void TplMainForm::checkForUpdate(bool automatic) {
    // The checker is created and connected once. Automatic checks stay silent on errors and when
    // already up to date. A newer version is always offered, and accepting opens the update page.
    if (!m_update) {
        m_update = new TUpdateCheck(this);
        connect(m_update, &TUpdateCheck::finished, this, [this](UpdateAnswer answer, const QString& error) {
            // automatic() is read when the answer arrives, so it reflects the most recent start.
            const bool quiet = m_update->automatic();
            const QString caption = tr("Check for Update");
            if (!error.isEmpty() || answer == UpdateAnswer::Invalid) {
                if (!quiet)
                    QMessageBox::critical(this, msg("DLG_ERROR"),
                                          caption + QStringLiteral(":\n") + (error.isEmpty() ? tr("Invalid answer") : error));
                return;
            }
            if (answer == UpdateAnswer::Newer) {
                if (QMessageBox::question(this, msg("DLG_CONFIRMATION"), msg("NEWVERSIONAVAILABLE")) == QMessageBox::Yes)
                    openTarget(AppSettings().UpdateAddress + QStringLiteral("/update.html"));
            } else if (!quiet) {
                QMessageBox::information(this, msg("DLG_INFORMATION"), msg("STILLUPTODATE"));
            }
        });
    }
    m_update->start(automatic);
}

// ---- Start-up and closing

void TplMainForm::raiseWithTools() {
    // After raising and activating the main window, a visible warnings window is raised too, so it
    // stays above it.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (m_warnings && m_warnings->isVisible()) m_warnings->raise();
}

// Only arguments ending in .dfm, in any case, are opened, and repainting is off meanwhile. If none
// of them opened, StartUpAction decides: "Choice" makes a new document, "Last" opens the most
// recent file when there is one, and any other value opens nothing.
void TplMainForm::startUp(const QStringList& docs) {
    setUpdatesEnabled(false);
    bool opened = false;
    for (const QString& d : docs)
        if (d.endsWith(QLatin1String(".dfm"), Qt::CaseInsensitive)) opened |= openDocument(d) != nullptr;
    if (!opened) {
        const QString action = AppSettings().StartUpAction;
        if (action == QLatin1String("Choice")) {
            // The start-up dialog is not built yet: a new document is its most common answer.
            newDocument();
        } else if (action == QLatin1String("Last") && !AppSettings().RecentFiles.isEmpty()) {
            openDocument(AppSettings().RecentFiles.front());
        }
    }
    setUpdatesEnabled(true);
    // The automatic update check runs only when no document came from the arguments and a check is
    // due today.
    if (!opened && UpdateCheckDue(AppSettings(), QDate::currentDate())) checkForUpdate(true);
}

// m_closingAll is set while the sub windows close, and the first refused close cancels the whole
// exit and resets the flag. The active document's file name is taken before closing, so the
// settings can store it. A running publish is stopped. The settings and the smart register are
// then written, each failure reported without stopping the exit.
void TplMainForm::closeEvent(QCloseEvent* e) {
    m_closingAll = true;
    AppSettings().beginClosingAll();
    const QString last = activeDocument() ? activeDocument()->session().fileName() : QString();
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        if (!sub->close()) {
            m_closingAll = false;
            e->ignore();
            return;
        }
    }
    m_closingAll = false;
    if (m_publishLog && m_publishLog->busy()) m_publishLog->stop();
    QString error;
    if (!AppSettings().write(TAppSettings::configPath(), last, &error))
        QMessageBox::critical(this, msg("DLG_ERROR"), error);
    if (!AppSmartRegister().save(SmartRegisterPath()))
        QMessageBox::critical(this, msg("DLG_ERROR"), msg("SAVETOERROR", {SmartRegisterPath()}));
    e->accept();
}

// ---- Dropping

namespace {
bool isPictureName(const QString& name) {
    const QString lower = QUrl(name).path().toLower();
    for (const char* ext : {".gif", ".jpg", ".jpeg", ".png", ".bmp"})
        if (lower.endsWith(QLatin1String(ext))) return true;
    return false;
}
} // namespace

// Maps the drop position from main-window coordinates into the active canvas and looks up the
// element there, measured from the main page's visual top-left. Returns null in test mode, outside
// the canvas, or with no main page.
TplCustomPanel* TplMainForm::elementAtDrop(QPoint pos) const {
    auto* w = activeDocument();
    if (!w || TestMode()) return nullptr;
    const QPoint local = w->canvas()->mapFrom(this, pos);
    if (!w->canvas()->rect().contains(local)) return nullptr;
    TplPage* page = w->session().document().mainPage();
    return page ? ElementAt(*page, local - VisualRect(*page).topLeft()) : nullptr;
}

// Both outputs are cleared, then filled from the first URL; dropFile is set only for a local one.
// A .dfm path, local or remote, is always accepted. A picture is accepted only when it lands on an
// element of the active document in design mode.
bool TplMainForm::acceptsDrop(const QMimeData* data, QPoint pos, QString& dropText, QString& dropFile) const {
    dropText.clear();
    dropFile.clear();
    if (data->hasUrls() && !data->urls().isEmpty()) {
        const QUrl u = data->urls().front();
        dropFile = u.isLocalFile() ? u.toLocalFile() : QString();
        dropText = u.isLocalFile() ? u.toLocalFile() : u.toString();
    }
    // The first line of any dropped text overrides the URL's text, while dropFile keeps the local
    // file.
    if (data->hasText()) dropText = data->text().split(QLatin1Char('\n')).value(0);
    dropText = dropText.trimmed();
    dropFile = dropFile.trimmed();
    // A local file offered as text comes as its address; compare it as a path.
    if (dropText.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) dropText = QUrl(dropText).toLocalFile();
    QString path = QUrl(dropText).path();
    if (path.isEmpty()) path = dropText;
    if (path.endsWith(QLatin1String(".dfm"), Qt::CaseInsensitive)) return true;
    // Pictures go onto an element of a document in design mode.
    return (isPictureName(dropFile) || isPictureName(dropText)) && elementAtDrop(pos);
}

// Entering and moving both rerun the full check, so a picture is accepted only while over an
// element.
void TplMainForm::dragEnterEvent(QDragEnterEvent* e) {
    QString text, file;
    if (acceptsDrop(e->mimeData(), e->position().toPoint(), text, file)) e->acceptProposedAction();
    else e->ignore();
}

void TplMainForm::dragMoveEvent(QDragMoveEvent* e) {
    QString text, file;
    if (acceptsDrop(e->mimeData(), e->position().toPoint(), text, file)) e->acceptProposedAction();
    else e->ignore();
}

void TplMainForm::dropEvent(QDropEvent* e) {
    if (handleDrop(e->mimeData(), e->position().toPoint()))
        e->acceptProposedAction();
    else
        e->ignore();
}

bool TplMainForm::handleDrop(const QMimeData* data, QPoint pos) {
    QString text, file;
    if (!acceptsDrop(data, pos, text, file)) return false;
    if (!text.endsWith(QLatin1String(".dfm"), Qt::CaseInsensitive) &&
        !QUrl(text).path().endsWith(QLatin1String(".dfm"), Qt::CaseInsensitive)) {
        dropPicture(text, file, elementAtDrop(pos));
        return true;
    }
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        download(text);
        return true;
    }
    QString path = text;
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) path = QUrl(path).toLocalFile();
    else path = DecodePercent(path);
    takeOverFile(path, false, QString());
    return true;
}

// Needs an active document and a target element. The picture goes into the target's style for the
// current edit state, or into its base style when that state has none. Embedded data is cleared,
// the path is stored relative to the document, and the change is recorded as one step.
void TplMainForm::dropPicture(const QString& text, const QString& file, TplCustomPanel* target) {
    auto* w = activeDocument();
    if (!w || !target) return;
    QString source = file.isEmpty() ? text : file;
    // A picture dragged out of a browser brings its address as text and a cached copy as file:
    // the user chooses where the picture is kept.
    if (!file.isEmpty() && !text.isEmpty() && file != text) {
        const QString chosen = QFileDialog::getSaveFileName(this, tr("Save Picture"), UrlToFileName(text));
        if (chosen.isEmpty()) return;
        // QFile::copy does not overwrite, so any existing file at the chosen place is removed
        // first.
        QFile::remove(chosen);
        if (!QFile::copy(file, chosen)) {
            QMessageBox::critical(this, msg("DLG_ERROR"), msg("SAVETOERROR", {chosen}));
            return;
        }
        source = chosen;
    }
    if (source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) source = QUrl(source).toLocalFile();
    if (!QFileInfo(source).isFile()) return; // addresses of pictures are not fetched here
    TDocumentSession& s = w->session();
    s.designer().select(target, false, true);
    TStyle* style = target->GetStyle(int(CurrentEditState()));
    if (!style) style = target->style();
    style->backgroundImage()->setPictureData(QByteArray());
    style->backgroundImage()->setPath(s.makeRelative(QFileInfo(source).absoluteFilePath()));
    s.recordChange(QStringLiteral("Define Image"));
}

// The save location is asked before any request is made. A new download aborts an unfinished one.
// When the reply finishes, it is released later. A network error or a failed atomic write is
// reported; otherwise the saved file opens as a copy.
void TplMainForm::download(const QString& url) {
    const QString proposed = UrlToFileName(url);
    const QString target = QFileDialog::getSaveFileName(this, tr("Save downloaded document"), proposed,
                                                        QStringLiteral("*.dfm"));
    if (target.isEmpty()) return;
    if (!m_net) m_net = new QNetworkAccessManager(this);
    // Aborting makes the earlier reply finish with an error, which its own handler reports.
    if (m_downloadReply) m_downloadReply->abort();
    QNetworkReply* reply = m_net->get(QNetworkRequest(QUrl(url)));
    m_downloadReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, target, url] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            QMessageBox::critical(this, msg("DLG_ERROR"), reply->errorString());
            return;
        }
        QString why;
        if (!SaveFileAtomic(target, reply->readAll(), &why)) {
            QMessageBox::critical(this, msg("DLG_ERROR"), msg("SAVETOERROR", {target}) + QStringLiteral(":\n") + why);
            return;
        }
        // The file stays where the user saved it.
        takeOverFile(target, true, url);
    });
}

// Only .dfm paths are taken, and they always open as copies. A downloaded one adds a note naming
// its source address.
void TplMainForm::takeOverFile(const QString& path, bool fromNetwork, const QString& source) {
    if (!path.endsWith(QLatin1String(".dfm"), Qt::CaseInsensitive)) return;
    TDocWindow* w = openDocument(path, true);
    if (w && fromNetwork)
        QMessageBox::information(this, msg("DLG_INFORMATION"), msg("DOWNLOADEDDOCUMENT", {source}));
}

} // namespace pl
