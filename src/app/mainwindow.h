// The main window: document area, menus, the tool bar with the element
// palette, the mouse-state buttons, the status bar, recent files, preview,
// publishing, dropping of documents and pictures, and the settings file.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMimeData;
class QNetworkAccessManager;
class QNetworkReply;
class QToolButton;

namespace pl {

class TDocWindow;
class TplCustomPanel;
class TDocumentSession;
class TFormWarnings;
class TOptions;
class TPublishLog;
class TPropertyDock;
class TTabs;
class TUpdateCheck;
struct TInsertTool;

class TplMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TplMainForm(QWidget* parent = nullptr);
    ~TplMainForm() override;

    // ---- Documents
    TDocWindow* newDocument();
    // Opens `path`; with asCopy the window stays untitled. A document already
    // open under that name is brought to the front instead.
    TDocWindow* openDocument(const QString& path, bool asCopy = false);
    TDocWindow* activeDocument() const;
    QList<TDocWindow*> documents() const;
    bool isOpenElsewhere(const QString& path, const TDocumentSession& self) const;
    bool closingAll() const { return m_closingAll; }

    // ---- Shared with document windows and panels
    bool commitPendingEdit();
    // Undo while a panel field is still open: the field reverts.
    void cancelPendingEdit();
    TTabs* propertyPanel() const { return m_panel; }
    TPropertyDock* propertyDock() const { return m_panelDock; }
    void appendWarnings(const QStringList& lines);
    TFormWarnings* warningsWindow();
    // Opens an address or file a document names, through the safe opener.
    bool openTarget(const QString& target, const QString& outputFolder = QString());
    // Comes to the front (a second start handed over), keeping the warnings window above.
    void raiseWithTools();
    // Runs the start-up action (command-line document, else the setting).
    void startUp(const QStringList& documents);

    // ---- Commands (also reachable through the menus)
    void preview();
    bool saveActive();
    void undo();
    void redo();
    void setEditState(int state); // 0..3, 4 test mode
    void chooseTool(const TInsertTool* tool);
    const TInsertTool* chosenTool() const { return m_tool; }
    void checkForUpdate(bool automatic);

    // A drop at `pos` (main window coordinates): documents open as copies,
    // pictures become the background of the element under the mouse. False when refused.
    bool handleDrop(const QMimeData* data, QPoint pos);

    // Where the last preview went (tests).
    QString lastPreviewPage() const { return m_lastPreview; }
    QAction* action(const QString& objectName) const;

public slots:
    void updateCommands();

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    QAction* addCommand(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key,
                        std::function<void()> run);
    TDocWindow* addWindow(TDocWindow* w);
    void fillReopenMenu();
    void fillObjectList();
    void selectFromObjectList(const QString& name);
    void openFromDialog();
    void saveAs();
    void saveAll();
    void closeAll();
    void publish();
    void viewOnline();
    void openPreviewFolder();
    void openGuide(const QString& relative);
    void showOptions();
    void externalizeImages();
    void documentChanged(TDocWindow* w);
    void toolReleased();
    bool acceptsDrop(const QMimeData* data, QPoint pos, QString& dropText, QString& dropFile) const;
    void takeOverFile(const QString& path, bool fromNetwork, const QString& source);
    void download(const QString& url);
    TplCustomPanel* elementAtDrop(QPoint mainWindowPos) const;
    void dropPicture(const QString& text, const QString& file, TplCustomPanel* target);
    QString resourcePath(const QString& relative) const;

    QMdiArea* m_area = nullptr;
    QMap<QString, QAction*> m_actions;
    QMenu* m_reopen = nullptr;
    QMenu* m_windowMenu = nullptr;
    QComboBox* m_objectList = nullptr;
    QList<QToolButton*> m_stateButtons;
    QList<QAction*> m_stateActions; // tool bar widgets are shown and hidden through their actions
    QMap<const TInsertTool*, QAction*> m_toolActions;
    QToolButton* m_formButton = nullptr;
    const TInsertTool* m_formTool = nullptr;
    const TInsertTool* m_tool = nullptr;
    QLabel* m_status[4] = {};
    QPointer<TFormWarnings> m_warnings;
    QPointer<TOptions> m_options;
    QPointer<TPublishLog> m_publishLog;
    QNetworkAccessManager* m_net = nullptr;
    TUpdateCheck* m_update = nullptr;
    QPointer<QNetworkReply> m_downloadReply;
    bool m_closingAll = false;
    bool m_fillingObjects = false;
    QString m_lastPreview;
    TPropertyDock* m_panelDock = nullptr;
    TTabs* m_panel = nullptr;
};

// The editor: the single-instance guard, the application and its main window.
int RunEditor(int argc, char** argv);

} // namespace pl
