// The designer's context menu for the selected elements: element commands,
// the edit commands of the main window, alignment, order, navigation and
// style transfer.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace pl {

class TDocumentSession;
class TTabs;
class TplCustomPanel;

struct TElementMenuHooks {
    // "Cut", "Copy", "Paste", "Delete", "Full Copy" of the main window.
    std::vector<QAction*> editActions;
    // Called after the order of objects changed (the object explorer refreshes).
    std::function<void()> objectsChanged;
};

// Fills `menu` for the session's selection; the panel carries out the commands.
void BuildElementMenu(QMenu& menu, TDocumentSession& session, TTabs& panel, const TElementMenuHooks& hooks);
// Builds the menu and shows it at `global`.
void ShowElementMenu(QWidget* parent, QPoint global, TDocumentSession& session, TTabs& panel,
                     const TElementMenuHooks& hooks);

// The element commands, for the menu and for tests. Each records its step.
enum class TAlignEdge { Left, Right, Top, Bottom };
void AlignEdges(TTabs& panel, TAlignEdge edge);
void EqualizeDistances(TTabs& panel, bool horizontal);
void AlignToGrid(TTabs& panel);
// `command`: "Get styles from Use object", "Push styles to Use object", "Clear styles",
// "Clear all styles", "Exchange Down<->Over Styles", "Copy Over Styles to Down Styles".
void StyleCommand(TTabs& panel, const QString& command);
void OrderCommand(TTabs& panel, bool toFront);

} // namespace pl
