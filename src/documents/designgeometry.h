// The designer's rules without widgets: grid snapping, sizing handles, the
// boxes a drag produces, neighbour search for the arrow keys, the candidates
// of "select all", the reading order of a search, the insertion tools and the
// status texts. The stateful designer overlay calls these; they keep no state.
//
// Coordinates: unless a function says otherwise, every rectangle and point is
// in one coordinate system chosen by the caller (usually the client area of
// the container the drag happens in).
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

#include <QtCore/qnamespace.h>

namespace pl {

class TControlBase;
class TplCustomPanel;
class TPageContainer;

// ---------------------------------------------------------------------------
// Grid snapping

// The grid line nearest to `v` (halves round up) on a grid of step `grid`
// starting at `origin`. Alt held, or a step below 1, disables snapping.
int SnapCoordinate(int v, int origin, int grid, bool altHeld);
QPoint SnapPoint(QPoint p, QPoint origin, int gx, int gy, bool altHeld);

// ---------------------------------------------------------------------------
// Sizing handles

// 0 moves the element; 1..8 size it.
enum THandle : int {
    hNone = 0, // also: the move drag
    hTopLeft = 1,
    hTopRight = 2,
    hBottomLeft = 3,
    hBottomRight = 4,
    hTop = 5,
    hLeft = 6,
    hBottom = 7,
    hRight = 8,
};
constexpr int HandleCount = 8;

// The point a handle sits on: corners at the first and last pixel of the box
// (width - 1, height - 1), middles at width div 2 / height div 2.
QPoint HandlePoint(const QRect& box, int handle);
// The 5 x 5 square around the handle's point (2 pixels each side).
QRect HandleBox(const QRect& box, int handle);
// The handle under `p`, corners before middles; 0 when none. A multiple
// selection shows only corner handles, and none can be dragged, so it
// always answers 0.
int HandleAt(const QRect& box, QPoint p, bool multiple);
// Sizing arrows along the edges a handle moves; the arrow for 0.
Qt::CursorShape HandleCursor(int handle);
// Whether a handle moves the left/top/right/bottom edge.
bool HandleMovesLeft(int handle);
bool HandleMovesTop(int handle);
bool HandleMovesRight(int handle);
bool HandleMovesBottom(int handle);

// ---------------------------------------------------------------------------
// Drag geometry

// A move: the box's position plus the mouse offset, snapped to the grid of
// the container whose client area starts at `containerOrigin`. The size stays.
QRect MovedBox(const QRect& box, QPoint delta, QPoint containerOrigin, int gx, int gy, bool alt);
// A sizing drag: each edge the handle moves goes to the snapped mouse
// position (a right or bottom edge is the exclusive one, so the box ends on
// the grid line); a box turned inside out is normalised. `mouse` is in
// container coordinates and already clamped to the drag limits.
QRect SizedBox(const QRect& box, int handle, QPoint mouse, QPoint origin, int gx, int gy, bool alt);
// The point moved into `limits` (edges included).
QPoint ClampToLimits(QPoint p, const QRect& limits);

// The box of a new element from the rubber band: the band (normalised) when
// it is wider or higher than 10 pixels, else `defaultSize` at the band's
// start. `band` is QRect(start, QSize(mouse - start)): its topLeft() is the
// drag's start point and its size may be negative (drawn up or left).
QRect InsertionBox(const QRect& band, QSize defaultSize);

// Where a pasted element goes: moved left and up so that it lies inside the
// parent's client area (not when the parent scrolls its content), and never
// left of or above the client area's origin. Returns the new top-left.
QPoint PlaceInside(const QRect& box, const QRect& parentClient, bool parentScrolls);

// ---------------------------------------------------------------------------
// Nearest neighbour (arrow keys)

enum class TDirection { Left, Up, Right, Down };

// The index in `siblings` of the element's nearest neighbour in direction
// `d`, or -1. Told for Down: a sibling counts when its top is at or below the
// element's top and its horizontal extent overlaps the element's, widened on
// both sides by the gap between the element's bottom and the sibling's top
// (a cone opening away from the element); the smallest distance between the
// two tops wins. The other directions are the same rotated or mirrored (Up
// measures bottoms, Right lefts, Left rights). Edges are exclusive (bottom =
// top + height), so boxes that only touch do not overlap. `skip` is the index
// of the element itself when the caller passes all children (-1: none). Of
// equally near siblings the first in the list wins.
int NearestNeighbour(const QRect& element, const std::vector<QRect>& siblings, TDirection d, int skip = -1);

// ---------------------------------------------------------------------------
// Selection and search over the element tree

// Which elements the designer may pick (the designer excludes its own
// overlay). An empty filter accepts every element.
using TElementFilter = std::function<bool(const TplCustomPanel&)>;

enum TSelectAllMode : int { saAll = 0, saAbove = 1, saBelow = 2 };

// The elements "select all" (mode 0), "select all above" (1) or "below" (2)
// adds to the selection: the primary element's siblings, or the main page's
// children when the primary element is the main page and has some; only
// visible ones the filter accepts. Above: top at or above the primary's top;
// below: top at or below it. The primary element is never in the list: it
// stays selected and stays the primary one. In child order.
std::vector<TControlBase*> SelectAllCandidates(TControlBase* primary, int mode, TControlBase* mainPage,
                                               const TElementFilter& designTime = {});

// Every element under `root` (not root itself), depth first, the children of
// each container by OrderTop, then left (ties keep the child order).
std::vector<TplCustomPanel*> ReadingOrder(TControlBase* root);

// The text a search looks at: the element's GetWideText, or, when only
// labels are searched, a label's text without its markup (tags and comments
// dropped, character references decoded); other elements then have none.
// `hasText` is false when the element is not searched at all.
QString SearchText(const TplCustomPanel& e, bool allElements, bool* hasText = nullptr);

// The next element in reading order after `start` (before it when
// searching backwards; from the first or last element when `start` is null)
// whose search text contains `text`. An empty text matches every element.
// Hidden elements (or those inside a hidden container) are passed over
// unless `includeHidden`. Null at the end: the search does not wrap around.
TplCustomPanel* FindNext(TControlBase* root, TplCustomPanel* start, const QString& text, bool caseSensitive,
                         bool allElements, bool includeHidden, bool forward,
                         const TElementFilter& filter = {});

// ---------------------------------------------------------------------------
// Insertion tools

struct TInsertTool {
    const char* id;        // stable key (configuration, tests)
    const char* caption;   // menu caption / palette hint, without "&"
    const char* hint;      // palette button hint
    const char* className; // the element class created
    const char* baseName;  // the new element's name = base name + number
    bool available;        // the class is registered (else shown disabled)
    bool formElement;      // offered by the form-element menu
    // Settings a new element of this tool gets at once (may be null).
    void (*setup)(TplCustomPanel*);
    // Run by PlaceFromTool once the parent is set, instead of giving the
    // element the box (may be null): a page control needs its parent before
    // it can make its first page, and that page takes the box.
    void (*placed)(TplCustomPanel*, const QRect& box);
    // Whether an element of className is of this tool's kind, when several
    // tools create the same class (may be null: every element of the class).
    bool (*matches)(const TplCustomPanel&);
};

// Every tool of the palette and the form-element menu; `available` reflects
// the classes registered now.
const std::vector<TInsertTool>& InsertTools();
// The tool with this id (case ignored); null when none.
const TInsertTool* FindTool(const QString& id);
// The form-element menu's default choice.
const TInsertTool& DefaultFormTool();
// A new element of the tool's kind, owned by `doc`, named
// doc.UniqueName(baseName), with the tool's settings; no parent yet. Null
// when the class is not available. The caller places it (PlaceFromTool).
TplCustomPanel* CreateFromTool(const TInsertTool& tool, TPageContainer& doc);
// Gives the new element its parent and box and finishes what needs them: a
// page control makes its first page, which takes the box, and keeps its own
// glyph size at the box's corner.
void PlaceFromTool(const TInsertTool& tool, TplCustomPanel& element, TControlBase& parent, const QRect& box);

// ---------------------------------------------------------------------------
// Status bar and hint texts

// The caption of the tool that inserts this kind of element, without "&";
// pages give "Page", the main page nothing. A kind no tool makes gives its
// class name.
QString ElementKindCaption(const TplCustomPanel& e, bool isMainPage);
// " Pos: (<x>, <y>)  Size: <w> x <h>" (status bar panel 4).
QString PosSizeText(QPoint posInPage, QSize size);
// "<name>: <kind>" (status bar panel 3).
QString StatusNameText(const TplCustomPanel& e, bool isMainPage);
// The drag hint: "<w> x <h>" while sizing or drawing a band, "<x>, <y>" while moving.
QString SizeHintText(QSize size);
QString PosHintText(QPoint pos);

// ---------------------------------------------------------------------------
// Handle colour

// Whether the average HSL lightness (0..1) of the canvas pixels under the
// handle boxes is at most 0.2: handles are then drawn grey instead of black.
// Boxes are clipped to the canvas; no pixel at all counts as light.
bool DarkUnderHandles(const QImage& canvas, const std::vector<QRect>& handleBoxes);

} // namespace pl
