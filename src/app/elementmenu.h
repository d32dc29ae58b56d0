// The designer's context menu for the selected elements: element commands,
// the edit commands of the main window, alignment, order, navigation and
// style transfer.
#pragma once

#include <QImage>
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
// Gives each selected link a sub menu (a new one with one item when it has
// none) and shows it.
void CreateSubmenu(TTabs& panel);
// Merges the styles of the first element on the clipboard, and of its Use
// chain, into every selected element. `inform` shows "No objects in
// clipboard" (none: a message box).
void GetStylesFromClipboard(TTabs& panel, const std::function<void(const QString&)>& inform = {});
// The report of the lead's edited style; empty without an element lead.
QString LeadStyleReport(TTabs& panel);
void ShowStyleInformation(TTabs& panel, QWidget* parent);

// ---- The context menu of the "Image" tab's preview.
// The picture the preview shows: the lead's resolved background image (null: none).
QImage PreviewImage(TTabs& panel);
void BuildImagePreviewMenu(QMenu& menu, TTabs& panel, QWidget* parent);
// Makes every pixel of the bottom-left pixel's colour transparent and gives
// the result to the lead's edited style (and the other selected elements).
// False when there is no image.
bool SetBackgroundTransparent(TTabs& panel);
// Writes the preview's picture to `path`: the file's own bytes when the
// extension keeps its format, else converted. False with the reason in `error`.
bool SavePreviewImage(TTabs& panel, const QString& path, QString& error);
// Asks for an address, downloads it into a file the user names and defines
// that file as the image.
void LoadImageFromHttp(TTabs& panel, QWidget* parent);

} // namespace pl
