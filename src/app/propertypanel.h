// The property panel "Object Properties": a tab control whose pages show and
// edit the selected elements of the active document. The rules live in
// TPanelModel; the pages move values between their controls and the model,
// and the panel turns the value editors' notices into undo steps.
//
// A tab is a TPanelPage subclass registered with RegisterPanelPage for one
// TPanelTab; the model decides when it is shown. The style, object and
// position pages register themselves in RegisterBuiltinPanelPages; element
// pages in RegisterElementPanelPages (paneltabs_element.cpp).
#pragma once

#include "app/valueeditors.h"
#include "documents/panelmodel.h"

#include <QDialog>
#include <QDockWidget>
#include <QPointer>
#include <QTabWidget>
#include <functional>
#include <vector>

class QBoxLayout;
class QMainWindow;
class QPlainTextEdit;

namespace pl {

class TTabs;
class TplCustomLabel;

// One tab page. Its controls sit in blocks that the page lays out in a row
// (horizontal panel) or a column (vertical panel).
class TPanelPage : public QWidget {
    Q_OBJECT
public:
    TPanelPage(TTabs& tabs, TPanelTab tab);
    TPanelTab tab() const { return m_tab; }
    TTabs& tabs() const { return m_tabs; }
    TPanelModel& model() const;

    // Fills the controls from the lead (the panel holds the refresh guard).
    // The default fills every bound value editor from the model.
    virtual void fill();
    // Row or column; pages with sub-pages override it and call the base.
    virtual void setArrangement(bool horizontal);
    bool horizontal() const { return m_horizontal; }

protected:
    void addBlock(QWidget* block);
    // Binds a value editor to a model property: its caption, its value and its writes.
    template <class E> E* bind(E* editor, TPanelProp prop) {
        bindEditor(editor, prop);
        return editor;
    }
    void bindEditor(TValueEditor* editor, TPanelProp prop);
    // An editor with a write of its own (filled by the page itself).
    void bindCustom(TValueEditor* editor, TPanelProp prop, std::function<void(bool clear)> change);
    const std::vector<TValueEditor*>& bound() const { return m_bound; }

private:
    TTabs& m_tabs;
    TPanelTab m_tab;
    QBoxLayout* m_layout = nullptr;
    std::vector<TValueEditor*> m_bound;
    bool m_horizontal = true;
};

using TPanelPageFactory = std::function<TPanelPage*(TTabs&)>;
// Registers the page class of a tab (a later registration replaces an earlier one).
void RegisterPanelPage(TPanelTab tab, TPanelPageFactory factory);
void RegisterBuiltinPanelPages(); // paneltabs_style.cpp, paneltabs_object.cpp
void RegisterElementPanelPages(); // paneltabs_element.cpp

class TPanelTabBar;

class TTabs : public QWidget, public TValueEditorOwner {
    Q_OBJECT
public:
    explicit TTabs(QWidget* parent = nullptr);
    ~TTabs() override;

    TPanelModel& model() { return m_model; }
    QTabWidget* tabWidget() const { return m_tabWidget; }
    TPanelPage* page(TPanelTab tab) const { return m_pages[std::size_t(tab)]; }
    TPanelPage* activePage() const;
    void setActiveTab(TPanelTab tab);
    bool tabVisible(TPanelTab tab) const;
    bool tabBold(TPanelTab tab) const;

    // ---- Operations other parts use
    // The session whose selection the panel shows (none: empty panel);
    // `lifetime` is the object whose destruction ends the session (its window).
    void setSession(TDocumentSession* session, QObject* lifetime = nullptr);
    TDocumentSession* session() const { return m_model.session(); }
    // Rebuilds everything from the designer's selection.
    void refreshSelection();
    // Refreshes when the session, its selection or its undo lists changed since the last refresh.
    void refreshIfChanged(TDocumentSession* session, QObject* lifetime = nullptr);
    bool commitPendingEdit();
    void abandonPendingEdit();
    TValueEditor* pendingEditor() const { return m_pending; }
    // Forwards to the session's undo: Begin (1), Commit (2), Abandon (0).
    void recordStep(const QString& caption, TRecordMode mode);
    // Links the edited style's background image to the file.
    void defineImage(const QString& path);
    // The text editor of a label (F2, Alt+click); null: the selected labels
    // ("Edit with formatting"), starting from the lead's text.
    void editLabelText(TplCustomLabel* label = nullptr);
    // Horizontal arrangement ("Horizontal", "Top", "Bottom") or vertical.
    static bool horizontalAlign(const QString& propsAlign);
    void setArrangement(bool horizontal);
    bool horizontal() const { return m_horizontal; }
    // Whether the panel should be shown now (not in test mode, something selected).
    bool wanted() const;
    // Fills the active page again under the refresh guard.
    void refill();

    // ---- What pages use
    // A plain control's change: commit a pending edit, write, record the caption with kind 2, refill.
    void plainChange(TPanelProp prop, const TPanelValue& value);
    // Runs `change` as one step with `caption` (commit first, errors shown, refill after).
    void step(const QString& caption, const std::function<void()>& change);
    void resetTab(TPanelTab tab);
    // Colour picker: opens the colour dialog with live previews.
    void pickColor(TColorButton* button);
    // The OK path of the colour dialog without the dialog.
    void applyColor(TPanelProp prop, TCSSColor color);
    void showError(const QString& text);
    bool askYesNo(const QString& text);
    // Tests and headless use replace the message boxes.
    std::function<void(const QString&)> errorHandler;
    std::function<bool(const QString&)> questionHandler;
    // Replaces the text editor dialog (tests): returns false when cancelled.
    std::function<bool(QString&)> textEditHandler;

    // TValueEditorOwner
    bool refreshing() const override { return m_refreshing > 0; }
    void editorLiveChange(TValueEditor& editor) override;
    void editorCommitted(TValueEditor& editor) override;
    void editorAbandoned(TValueEditor& editor) override;
    void editorFailed(TValueEditor& editor, const QString& text) override;

signals:
    // The panel wants to be shown or hidden (selection, test mode).
    void wantedChanged(bool shown);
    // The lead's name changed (the main window rebuilds its object list).
    void renamed();
    // The panel filled its controls again (dialogs that show the lead follow).
    void refreshed();

private:
    void updateTabs();
    void fillPage(TPanelPage* page);

    TPanelModel m_model;
    QTabWidget* m_tabWidget = nullptr;
    TPanelTabBar* m_tabBar = nullptr;
    std::vector<TPanelPage*> m_pages;
    TValueEditor* m_pending = nullptr;
    int m_refreshing = 0;
    bool m_horizontal = true;
    bool m_wanted = false;
    // What the last refresh saw.
    TDocumentSession* m_seenSession = nullptr;
    std::vector<TplCustomPanel*> m_seenSelection;
    std::size_t m_seenUndo = 0, m_seenRedo = 0;
    int m_seenState = -1;
    bool m_seenTest = false;
    QMetaObject::Connection m_lifetime;
};

// The panel's window: a dock widget of the main window, docked at an edge or
// floating, as the PropsAlign setting says.
class TPropertyDock : public QDockWidget {
    Q_OBJECT
public:
    explicit TPropertyDock(QMainWindow* main);
    TTabs* tabs() const { return m_tabs; }
    // Places the panel as PropsAlign says.
    void relayout();
    // Shows or hides it as the panel wants.
    void follow(bool shown);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void fitFloating();
    QMainWindow* m_main;
    TTabs* m_tabs;
};

// A plain multi-line editor of a label's markup text.
class TTextEditDialog : public QDialog {
    Q_OBJECT
public:
    TTextEditDialog(const QString& text, QWidget* parent = nullptr);
    QString text() const;

private:
    QPlainTextEdit* m_edit;
};

} // namespace pl
