// The designer of a document window: the selection, moving and sizing by
// mouse and keyboard with grid snapping, rubber bands that select or insert,
// neighbours, find and delete. Headless: the canvas feeds it mouse and key
// events in page coordinates and draws what drag() and handleBoxes() say.
#pragma once

#include "documents/designgeometry.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <Qt>
#include <vector>

namespace pl {

class TDocumentSession;
class TplCustomPanel;
class TplPage;
class TControlBase;

struct TFindRequest {
    QString text;
    bool caseSensitive = false;
    bool allElements = false; // otherwise labels only, by their plain text
    bool includeHidden = false;
    bool forward = true;
    bool fromSelection = true;
};

struct TDragView {
    bool active = false;
    int handle = 0;     // 0 move, 1..8 sizing handles
    bool band = false;  // rubber band (select or insert)
    QRect bandRect;     // page coordinates, normalised
    QPoint bandStart, bandEnd; // container coordinates, as drawn (snapped when inserting)
    std::vector<QRect> outlines; // prospective boxes, page coordinates
    QString hint;       // "<w> x <h>" or "<x>, <y>"
    QPoint mouse;       // page coordinates
};

// What the designer asks of the window around it.
class TDesignerHost {
public:
    virtual ~TDesignerHost() = default;
    virtual void contextMenu(QPoint /*pagePoint*/) {}
    virtual void editText(TplCustomPanel* /*label*/) {}
    // A tool created an element (the image tool asks for its picture here).
    virtual void elementInserted(TplCustomPanel* /*e*/, const TInsertTool& /*tool*/) {}
    virtual void selectionChanged() {}
    virtual void toolReleased() {}
    virtual void scrolled() {}
};

class TMySiz {
public:
    explicit TMySiz(TDocumentSession& session);
    ~TMySiz();
    TMySiz(const TMySiz&) = delete;
    TMySiz& operator=(const TMySiz&) = delete;

    void setHost(TDesignerHost* host) { m_host = host ? host : &m_defaultHost; }

    // ---- Selection (the first element is the primary one)
    const std::vector<TplCustomPanel*>& selection() const { return m_selection; }
    TplCustomPanel* primary() const { return m_selection.empty() ? nullptr : m_selection.front(); }
    bool isSelected(const TplCustomPanel* e) const;
    void select(TplCustomPanel* e, bool add, bool exclusive);
    void deselect(TplCustomPanel* e);
    void clearSelection();
    QStringList selectedNames() const;
    void restoreByNames(const QStringList& names);
    // 0 all, 1 above, 2 below.
    void selectAll(int mode);
    TplPage* mainPage() const;
    TplCustomPanel* pasteTarget() const;
    // Finds and selects; false (after telling SEARCHFAILED) when nothing matched.
    bool find(const TFindRequest& request);
    bool findAgain();
    // Deletes the selection after the reference check; false when nothing was deleted.
    bool deleteSelection();

    // ---- Tools
    const TInsertTool* tool() const { return m_tool; }
    void setTool(const TInsertTool* tool) { m_tool = tool; }

    // ---- Mouse and keys, in page coordinates (the main page's)
    void mouseDown(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void mouseMove(QPoint p, Qt::KeyboardModifiers mods);
    void mouseUp(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    // True when the key was used.
    bool keyPress(int key, Qt::KeyboardModifiers mods);
    void keyRelease(int key, Qt::KeyboardModifiers mods);
    void cancelDrag();

    const TDragView& drag() const { return m_drag; }
    // The handle boxes of the selection, page coordinates, clipped to the parents.
    std::vector<QRect> handleBoxes() const;
    bool multiple() const { return m_selection.size() > 1; }
    int handleAt(QPoint p) const;

    // ---- Status bar texts for the mouse at `p`
    QString statusName(QPoint p) const;
    QString statusPos(QPoint p) const;

private:
    TplCustomPanel* containerAt(QPoint p) const;
    QRect visibleArea(TControlBase* container) const;
    void updateDrag(QPoint p, Qt::KeyboardModifiers mods);
    void finishDrag(QPoint p, Qt::KeyboardModifiers mods);
    void insertElement(const QRect& band, TplCustomPanel* container);
    void moveSelectionBy(int dx, int dy, int dw, int dh);
    void selectNeighbour(TDirection d);
    void changed();

    TDocumentSession& m_session;
    TDesignerHost m_defaultHost;
    TDesignerHost* m_host = &m_defaultHost;
    std::vector<TplCustomPanel*> m_selection;
    const TInsertTool* m_tool = nullptr;
    TDragView m_drag;
    QPoint m_dragStart;
    QRect m_limits;
    TplCustomPanel* m_dragContainer = nullptr; // band container or the moved elements' parent
    std::vector<QRect> m_startBoxes;           // parent coordinates
    TplCustomPanel* m_buttonOf = nullptr;      // an element's own designer button, pressed
    int m_button = 0;
    bool m_leftStart = false;
    bool m_movedByKey = false;
    TFindRequest m_lastFind;
    bool m_haveFind = false;
    int m_observer = 0;
};

// Whether new elements may be placed inside `e`.
bool AcceptsChildren(const TplCustomPanel* e);

} // namespace pl
