/*
 * Turns mouse positions, boxes and the element tree into the designer's answers without holding
 * any state of its own. Grid snapping feeds both drag results: a move snaps the box's new
 * top-left, while a sizing drag snaps the mouse and moves the edges named by one table row per
 * handle. Neighbour search rewrites every box as seen along the direction of travel, so one rule
 * for Down serves all four arrow keys. Select all, reading order and find walk the control tree.
 * The insertion tools live in one static table that creates, names and places elements and also
 * supplies the captions the status texts show.
 */
#include "documents/designgeometry.h"
#include "elements/plselect.h"

#include "documents/myreader.h"
#include "documents/pagecontainer.h"
#include "elements/markup.h"
#include "elements/pllabel.h"
#include "elements/pllink.h"
#include "elements/plpage.h"
#include "elements/plpagecontrol.h"

#include <QColor>
#include <algorithm>

namespace pl {

// ---------------------------------------------------------------------------
// Grid snapping

int SnapCoordinate(int v, int origin, int grid, bool altHeld) {
    // With a step of 1 the rounding below has no effect: n = v - origin, q = n, and v comes back
    // unchanged.
    const int g = (altHeld || grid < 1) ? 1 : grid;
    // Adding half a step before flooring picks the nearest line: v = 13, grid 8, origin 0 gives n
    // = 17, q = 2, result 16; v = 12 gives n = 16 and also 16, so halves go up.
    const int n = v - origin + g / 2;
    // Floor division, so that negative offsets round like positive ones
    // (halves up): -12 on a grid of 8 snaps to -8, not -16.
    int q = n / g;
    // C++ division truncates toward zero, so a negative remainder means q is one too high: n = -9,
    // g = 8 gives q = -1, corrected to -2, and v = -13 snaps to -16.
    if (n % g != 0 && n < 0) --q;
    return origin + q * g;
}

// Each axis is snapped on its own with its own step; Alt turns off snapping on both.
QPoint SnapPoint(QPoint p, QPoint origin, int gx, int gy, bool altHeld) {
    return {SnapCoordinate(p.x(), origin.x(), gx, altHeld), SnapCoordinate(p.y(), origin.y(), gy, altHeld)};
}

// ---------------------------------------------------------------------------
// Sizing handles

namespace {

// One row per handle value: which edges a drag of that handle moves, and the cursor shown over it.
struct THandleInfo {
    bool left, top, right, bottom;
    Qt::CursorShape cursor;
};

// Index 0 is the move drag.
constexpr THandleInfo HandleTable[HandleCount + 1] = {
    {false, false, false, false, Qt::ArrowCursor},   // 0
    {true, true, false, false, Qt::SizeFDiagCursor}, // 1 top-left
    {false, true, true, false, Qt::SizeBDiagCursor}, // 2 top-right
    {true, false, false, true, Qt::SizeBDiagCursor}, // 3 bottom-left
    {false, false, true, true, Qt::SizeFDiagCursor}, // 4 bottom-right
    {false, true, false, false, Qt::SizeVerCursor},  // 5 top
    {true, false, false, false, Qt::SizeHorCursor},  // 6 left
    {false, false, false, true, Qt::SizeVerCursor},  // 7 bottom
    {false, false, true, false, Qt::SizeHorCursor},  // 8 right
};

// Any value outside 0..HandleCount reads row 0, so an unknown handle such as -1 or 9 moves no edge
// and shows the arrow, exactly like the move drag.
const THandleInfo& handleInfo(int handle) {
    return HandleTable[(handle < 0 || handle > HandleCount) ? 0 : handle];
}

} // namespace

// These edge queries and HandleCursor only read the table row, so they share handleInfo's fallback
// for invalid handles.
bool HandleMovesLeft(int handle) {
    return handleInfo(handle).left;
}
bool HandleMovesTop(int handle) {
    return handleInfo(handle).top;
}
bool HandleMovesRight(int handle) {
    return handleInfo(handle).right;
}
bool HandleMovesBottom(int handle) {
    return handleInfo(handle).bottom;
}
Qt::CursorShape HandleCursor(int handle) {
    return handleInfo(handle).cursor;
}

QPoint HandlePoint(const QRect& box, int handle) {
    const int l = box.left(), t = box.top();
    // Right and bottom are the last pixels inside the box: box (10, 20, 100, 50) gives r = 109, b
    // = 69, mx = 60, my = 45.
    const int r = l + box.width() - 1, b = t + box.height() - 1;
    const int mx = l + box.width() / 2, my = t + box.height() / 2;
    switch (handle) {
    case hTopLeft:
        return {l, t};
    case hTopRight:
        return {r, t};
    case hBottomLeft:
        return {l, b};
    case hBottomRight:
        return {r, b};
    case hTop:
        return {mx, t};
    case hLeft:
        return {l, my};
    case hBottom:
        return {mx, b};
    case hRight:
        return {r, my};
    // hNone and any other value answer the top-left corner.
    default:
        return {l, t};
    }
}

QRect HandleBox(const QRect& box, int handle) {
    // Two pixels on each side of the point: the bottom-right handle of box (10, 20, 100, 50) sits
    // at (109, 69), so its square is (107, 67, 5, 5), covering x 107..111.
    const QPoint p = HandlePoint(box, handle);
    return {p.x() - 2, p.y() - 2, 5, 5};
}

int HandleAt(const QRect& box, QPoint p, bool multiple) {
    if (multiple) return hNone;
    // The first square containing p wins, and the enum puts the four corners before the middles,
    // so on a box small enough for the squares to overlap the corner is chosen.
    for (int h = 1; h <= HandleCount; ++h)
        if (HandleBox(box, h).contains(p)) return h;
    return hNone;
}

// ---------------------------------------------------------------------------
// Drag geometry

QRect MovedBox(const QRect& box, QPoint delta, QPoint containerOrigin, int gx, int gy, bool alt) {
    // The new top-left is what snaps, not the mouse: a box at (13, 5) moved by (10, 0) on an 8 by
    // 8 grid from origin (0, 0) lands at (24, 8), keeping its size.
    const QPoint topLeft = SnapPoint(box.topLeft() + delta, containerOrigin, gx, gy, alt);
    return {topLeft, box.size()};
}

QRect SizedBox(const QRect& box, int handle, QPoint mouse, QPoint origin, int gx, int gy, bool alt) {
    // The mouse is snapped against the caller's origin before any edge takes it, so every edge the
    // handle moves lies on a grid line.
    const QPoint s = SnapPoint(mouse, origin, gx, gy, alt);
    // Exclusive edges: a right edge dragged onto a grid line ends the box there.
    int l = box.left(), t = box.top(), r = box.left() + box.width(), b = box.top() + box.height();
    const THandleInfo& h = handleInfo(handle);
    if (h.left) l = s.x();
    if (h.top) t = s.y();
    if (h.right) r = s.x();
    if (h.bottom) b = s.y();
    // An edge dragged past the opposite one turns the box inside out, and swapping restores the
    // order. Box (10, 10, 20, 20), bottom-right handle, mouse (5, 5), grid 1: r = 5, b = 5,
    // swapped to (5, 5, 5, 5). A mouse exactly on the fixed edge leaves a width or height of 0.
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return {l, t, r - l, b - t};
}

QPoint ClampToLimits(QPoint p, const QRect& limits) {
    // std::clamp needs its lower bound not above the upper one. Raising the upper bound to left or
    // top keeps that true for an inverted limits rectangle, whose points then clamp to its left or
    // top.
    return {std::clamp(p.x(), limits.left(), std::max(limits.left(), limits.right())),
            std::clamp(p.y(), limits.top(), std::max(limits.top(), limits.bottom()))};
}

QRect InsertionBox(const QRect& band, QSize defaultSize) {
    const QRect n = band.normalized();
    // Size is judged on the normalised band, so a band drawn up or left counts by its absolute
    // extent. One dimension over 10 is enough, so a 200 by 3 band stays 200 by 3.
    if (n.width() > 10 || n.height() > 10) return n;
    // A click or a tiny band keeps the drag's start point, not the normalised corner, and takes
    // the default size there.
    return {band.topLeft(), defaultSize};
}

QPoint PlaceInside(const QRect& box, const QRect& parentClient, bool parentScrolls) {
    int x = box.left(), y = box.top();
    if (!parentScrolls) {
        // Overshoot past the client area's exclusive right and bottom edges: client (0, 0, 100,
        // 100) and box (80, 90, 40, 20) give overX = 20 and overY = 10, so the box moves to (60,
        // 80).
        const int overX = x + box.width() - (parentClient.left() + parentClient.width());
        const int overY = y + box.height() - (parentClient.top() + parentClient.height());
        if (overX > 0) x -= overX;
        if (overY > 0) y -= overY;
    }
    // Applied after the shift, this clamp wins when the box is larger than the client area: its
    // left and top edges stay inside and the right or bottom part sticks out.
    return {std::max(x, parentClient.left()), std::max(y, parentClient.top())};
}

// ---------------------------------------------------------------------------
// Nearest neighbour

namespace {

// A box seen along the direction of the search: `near`/`far` are its edges
// across the direction of travel (near first when travelling), `lo`/`hi` its
// extent along the perpendicular axis; all exclusive-ended. Mirrored
// directions negate the axis, so Down's rule serves all four.
struct TOriented {
    int near, far, lo, hi;
};

// Up and Left negate the coordinates, which also swaps the edges. Going Up, near is minus the
// bottom, so a box higher on the page has a larger near value, just as a lower box does going
// Down.
TOriented orient(const QRect& r, TDirection d) {
    const int l = r.left(), t = r.top(), rr = l + r.width(), b = t + r.height();
    switch (d) {
    case TDirection::Down:
        return {t, b, l, rr};
    case TDirection::Up:
        return {-b, -t, l, rr};
    case TDirection::Right:
        return {l, rr, t, b};
    case TDirection::Left:
        return {-rr, -l, t, b};
    }
    // Only a value outside the four enumerators reaches this; it is treated as Down.
    return {t, b, l, rr};
}

} // namespace

int NearestNeighbour(const QRect& element, const std::vector<QRect>& siblings, TDirection d, int skip) {
    const TOriented e = orient(element, d);
    // best < 0 marks that nothing has matched yet, so bestDistance's starting 0 is never compared.
    int best = -1;
    long long bestDistance = 0;
    for (int i = 0; i < int(siblings.size()); ++i) {
        if (i == skip) continue;
        const TOriented s = orient(siblings[std::size_t(i)], d);
        // The sibling's near edge must be at or beyond the element's near edge. For Down, its top
        // must be at or below the element's top, so overlapping siblings can still qualify.
        if (s.near < e.near) continue;
        // The cone widens by how far the sibling starts beyond the element.
        const long long widen = s.near > e.far ? (long long)s.near - e.far : 0;
        // Overlap test on the perpendicular axis with widened bounds: element (0, 0, 10, 10) going
        // Down and sibling (30, 50, 10, 10) give widen = 50 - 10 = 40; 30 < 10 + 40 and 40 > 0 -
        // 40, so it counts at distance 50.
        if (!(s.lo < e.hi + widen && s.hi > e.lo - widen)) continue;
        // Differences are taken in long long so that far-apart int coordinates cannot overflow.
        const long long distance = (long long)s.near - e.near;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Selection and search

std::vector<TControlBase*> SelectAllCandidates(TControlBase* primary, int mode, TControlBase* mainPage,
                                               const TElementFilter& designTime) {
    std::vector<TControlBase*> out;
    if (!primary) return out;
    const TControlBase* container = primary->parent();
    // The main page with children searches its own children instead; a main page without children
    // falls back to its parent like any other element.
    if (primary == mainPage && !primary->children().empty()) container = primary;
    // A parentless primary that is not such a main page yields an empty list.
    if (!container) return out;
    for (TControlBase* c : container->children()) {
        if (c == primary || !c->visible()) continue;
        auto* e = dynamic_cast<TplCustomPanel*>(c);
        // Only panel elements are offered. Other controls among the children, and panels the
        // filter rejects, are passed over.
        if (!e || (designTime && !designTime(*e))) continue;
        // Tops are compared in the parent's coordinates, and an equal top passes both the above
        // and the below test.
        if (mode == saAbove && c->top() > primary->top()) continue;
        if (mode == saBelow && c->top() < primary->top()) continue;
        out.push_back(c);
    }
    return out;
}

namespace {

// Panels sort by OrderTop, other controls by their plain top.
int orderTop(const TControlBase* c) {
    auto* e = dynamic_cast<const TplCustomPanel*>(c);
    return e ? e->OrderTop() : c->top();
}

void collectReadingOrder(const TControlBase* container, std::vector<TplCustomPanel*>& out) {
    // A copy of the children is sorted, so the tree's own order is not touched; stable_sort leaves
    // children with equal order top and left in child order.
    std::vector<TControlBase*> kids = container->children();
    std::stable_sort(kids.begin(), kids.end(), [](const TControlBase* a, const TControlBase* b) {
        const int ta = orderTop(a), tb = orderTop(b);
        return ta != tb ? ta < tb : a->left() < b->left();
    });
    // Each panel comes before its own descendants. Non-panel children are left out of the list but
    // still descended into, so panels nested under them appear.
    for (TControlBase* c : kids) {
        if (auto* e = dynamic_cast<TplCustomPanel*>(c)) out.push_back(e);
        collectReadingOrder(c, out);
    }
}

// Hidden itself or inside a hidden container below `root`.
bool hiddenBelow(const TControlBase* c, const TControlBase* root) {
    // The walk stops before root, so root's own visibility never counts; a c that is not under
    // root is checked against all of its ancestors.
    for (; c && c != root; c = c->parent())
        if (!c->visible()) return true;
    return false;
}

// The characters a label shows: its markup without tags and comments, with
// the character references decoded.
QString plainLabelText(const QString& markup) {
    const QChar filler(0xFFFF); // a noncharacter: never part of a text
    // Comments are blanked with the filler before tags are scanned, and whatever filler reaches
    // the collected text is removed before decoding.
    const QString text = BlankComments(markup, filler);
    QString out;
    int cursor = 0;
    TTagScan scan;
    // Each tag found contributes the text before it; the tag itself is dropped.
    while (ScanTag(text, cursor, scan))
        out += scan.before;
    // The scan that ends the loop still leaves text in scan.before, so the text after the last tag
    // is kept.
    out += scan.before;
    out.remove(filler);
    // Decoding comes last so that a decoded < or > cannot be taken for a tag.
    return DecodeEntities(out);
}

} // namespace

std::vector<TplCustomPanel*> ReadingOrder(TControlBase* root) {
    std::vector<TplCustomPanel*> out;
    // A null root gives an empty order.
    if (root) collectReadingOrder(root, out);
    return out;
}

QString SearchText(const TplCustomPanel& e, bool allElements, bool* hasText) {
    QString text;
    if (allElements) {
        e.GetWideText(text);
        // In this mode every element counts as searched, even one with empty text.
        if (hasText) *hasText = true;
        return text;
    }
    auto* label = dynamic_cast<const TplCustomLabel*>(&e);
    // Outside all-elements mode only labels are searched; any other element gets an empty text and
    // hasText false.
    if (hasText) *hasText = label != nullptr;
    return label ? plainLabelText(label->text()) : QString();
}

TplCustomPanel* FindNext(TControlBase* root, TplCustomPanel* start, const QString& text, bool caseSensitive,
                         bool allElements, bool includeHidden, bool forward, const TElementFilter& filter) {
    // The order is rebuilt on every call, so it reflects the tree as it is now.
    const std::vector<TplCustomPanel*> order = ReadingOrder(root);
    const int n = int(order.size());
    int i = forward ? 0 : n - 1;
    if (start) {
        const auto it = std::find(order.begin(), order.end(), start);
        // The search starts one step past start, so start itself is never returned. A start not in
        // the order is treated like null. Searching backwards from the first element starts at -1
        // and finds nothing.
        if (it != order.end()) i = int(it - order.begin()) + (forward ? 1 : -1);
    }
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (; i >= 0 && i < n; i += forward ? 1 : -1) {
        TplCustomPanel* e = order[std::size_t(i)];
        if (filter && !filter(*e)) continue;
        if (!includeHidden && hiddenBelow(e, root)) continue;
        // An empty text returns the first element that passes the filter and the hidden test.
        if (text.isEmpty()) return e;
        bool searched = false;
        const QString own = SearchText(*e, allElements, &searched);
        // Elements without search text are skipped.
        if (searched && own.contains(text, cs)) return e;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Insertion tools

namespace {

TplLink* asLink(TplCustomPanel* e) {
    return dynamic_cast<TplLink*>(e);
}
const TplLink* asLink(const TplCustomPanel& e) {
    return dynamic_cast<const TplLink*>(&e);
}

void setupImage(TplCustomPanel* e) {
    e->setImageType(bitImage);
}

void setupButton(TplCustomPanel* e, TFormButtonType type) {
    // Anything that is not a link gets no settings.
    if (TplLink* l = asLink(e)) {
        l->setFormButtonType(type);
        l->setLayout(ltButton);
    }
}
void setupSubmit(TplCustomPanel* e) {
    setupButton(e, fbSubmit);
}
void setupReset(TplCustomPanel* e) {
    setupButton(e, fbReset);
}

// A page control is a small glyph beside its pages: its first page takes the
// box the user drew, the control keeps its glyph size at the box's corner.
void placePageControl(TplCustomPanel* e, const QRect& box) {
    e->setBounds(box.left(), box.top(), e->width(), e->height());
    auto* pc = dynamic_cast<TplPageControl*>(e);
    // Only a page control without pages gets a first page. One that already has pages keeps them
    // unchanged, and other classes only take the position.
    if (!pc || pc->pageCount() > 0) return;
    TplPage* page = pc->AddPage();
    page->setBounds(box.left(), box.top(), box.width(), box.height());
}

// Links come as plain links, images and form buttons: exactly one of these holds.
bool isPlainLink(const TplCustomPanel& e) {
    const TplLink* l = asLink(e);
    return l && l->formButtonType() == fbNone && l->imageType() != bitImage;
}
bool isImageLink(const TplCustomPanel& e) {
    const TplLink* l = asLink(e);
    return l && l->formButtonType() == fbNone && l->imageType() == bitImage;
}
void setupListBox(TplCustomPanel* e) {
    if (auto* s = dynamic_cast<TplSelect*>(e)) s->setSelectType(stList);
}
bool isDropDown(const TplCustomPanel& e) {
    auto* s = dynamic_cast<const TplSelect*>(&e);
    return s && s->selectType() == stDropDown;
}
bool isListBox(const TplCustomPanel& e) {
    auto* s = dynamic_cast<const TplSelect*>(&e);
    return s && s->selectType() == stList;
}

// Submit and reset buttons are told apart by form button type alone, whatever their image type.
bool isSubmitLink(const TplCustomPanel& e) {
    const TplLink* l = asLink(e);
    return l && l->formButtonType() == fbSubmit;
}
bool isResetLink(const TplCustomPanel& e) {
    const TplLink* l = asLink(e);
    return l && l->formButtonType() == fbReset;
}

// Each entry follows TInsertTool's field order: id, caption, hint, class, base name, available,
// form element, then the setup, placed and matches hooks. available starts false and is filled in
// by InsertTools. Four tools create TplLink and two create TplSelect; their matches hooks tell
// them apart.
std::vector<TInsertTool> makeTools() {
    // Palette order first, then the form-element menu's order. The select
    // kinds get their select type once that class exists.
    return {
        {"PageControl", "Page control", "Page control", "TplPageControl", "PageControl", false, false,
         nullptr, placePageControl, nullptr},
        {"Page", "Page", "Page", "TplPage", "Page", false, false, nullptr, nullptr, nullptr},
        {"Panel", "Panel", "Panel", "TplPanel", "Panel", false, false, nullptr, nullptr, nullptr},
        {"Label", "Label", "Label", "TplLabel", "Label", false, false, nullptr, nullptr, nullptr},
        {"Link", "Link", "Link", "TplLink", "Link", false, false, nullptr, nullptr, isPlainLink},
        {"Image", "Image", "Image", "TplLink", "Image", false, false, setupImage, nullptr, isImageLink},
        {"StyleSheet", "Stylesheet", "Stylesheet", "TplStyleSheet", "StyleSheet", false, false, nullptr,
         nullptr, nullptr},
        {"DirectHTML", "Direct HTML/Script", "Direct HTML/Script", "TplDirectHTML", "DirectHTML", false,
         false, nullptr, nullptr, nullptr},
        {"Menu", "DHTML Menu", "DHTML Menu", "TplMenu", "Menu", false, false, nullptr, nullptr, nullptr},
        {"OleContainer", "OLE Container", "OLE Container", "TplOleContainer", "OleContainer", false, false,
         nullptr, nullptr, nullptr},
        {"File", "External File", "External File", "TplFile", "File", false, false, nullptr, nullptr,
         nullptr},
        {"Form", "Form", "Form", "TplHTMLForm", "Form", false, true, nullptr, nullptr, nullptr},
        {"CheckBox", "Check box", "Check box", "TplCheckBox", "CheckBox", false, true, nullptr, nullptr,
         nullptr},
        {"RadioButton", "Radio button", "Radio button", "TplRadioButton", "RadioButton", false, true, nullptr,
         nullptr, nullptr},
        {"Edit", "Edit field", "Edit field", "TplEdit", "Edit", false, true, nullptr, nullptr, nullptr},
        {"Memo", "Text area", "Text area", "TplMemo", "Memo", false, true, nullptr, nullptr, nullptr},
        {"ComboBox", "Combo box", "Combo box", "TplSelect", "Select", false, true, nullptr, nullptr, isDropDown},
        {"ListBox", "List box", "List box", "TplSelect", "Select", false, true, setupListBox, nullptr, isListBox},
        {"FileField", "File field", "File field", "TplFileField", "FileField", false, true, nullptr, nullptr,
         nullptr},
        {"Submit", "Submit button", "Submit button", "TplLink", "Submit", false, true, setupSubmit, nullptr,
         isSubmitLink},
        {"Reset", "Reset button", "Reset button", "TplLink", "Reset", false, true, setupReset, nullptr,
         isResetLink},
        {"HiddenField", "Hidden field", "Hidden field", "TplHiddenField", "HiddenField", false, true, nullptr,
         nullptr, nullptr},
    };
}

} // namespace

const std::vector<TInsertTool>& InsertTools() {
    // Built once on the first call. Later calls change only the available flags and never resize
    // the vector, so references and pointers handed out by FindTool stay valid.
    static std::vector<TInsertTool> tools = makeTools();
    // Element kinds register themselves as they arrive; ask each time.
    for (TInsertTool& t : tools)
        t.available = isRegisteredClass(QString::fromLatin1(t.className));
    return tools;
}

const TInsertTool* FindTool(const QString& id) {
    for (const TInsertTool& t : InsertTools())
        if (id.compare(QLatin1String(t.id), Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const TInsertTool& DefaultFormTool() {
    // The table always contains a Form entry, so this lookup does not come back null.
    return *FindTool(QStringLiteral("Form"));
}

TplCustomPanel* CreateFromTool(const TInsertTool& tool, TPageContainer& doc) {
    TControlBase* c = createElement(QString::fromLatin1(tool.className));
    auto* e = dynamic_cast<TplCustomPanel*>(c);
    // A null result, or any control that is not a panel, is deleted and null is returned.
    if (!e) {
        delete c;
        return nullptr;
    }
    // If owning, naming or setup throws, the half-built element is deleted before the exception
    // goes on, so the caller never receives it.
    try {
        e->setOwner(&doc);
        e->setName(doc.UniqueName(QString::fromLatin1(tool.baseName)));
        if (tool.setup) tool.setup(e);
    } catch (...) {
        delete e;
        throw;
    }
    return e;
}

void PlaceFromTool(const TInsertTool& tool, TplCustomPanel& element, TControlBase& parent, const QRect& box) {
    element.setParent(&parent);
    // Without a placed hook the element simply takes the box as its bounds.
    if (tool.placed)
        tool.placed(&element, box);
    else
        element.setBounds(box.left(), box.top(), box.width(), box.height());
}

// ---------------------------------------------------------------------------
// Status bar and hint texts

QString ElementKindCaption(const TplCustomPanel& e, bool isMainPage) {
    if (isMainPage) return {};
    // Checked before the table, so every page, whatever its class, reads Page.
    if (dynamic_cast<const TplPage*>(&e)) return QStringLiteral("Page");
    const QLatin1String cls(e.className().data(), qsizetype(e.className().size()));
    for (const TInsertTool& t : InsertTools())
        if (cls == QLatin1String(t.className) && (!t.matches || t.matches(e)))
            return QString::fromLatin1(t.caption).remove(QLatin1Char('&'));
    return QString(cls);
}

QString PosSizeText(QPoint posInPage, QSize size) {
    return QStringLiteral(" Pos: (%1, %2)  Size: %3 x %4")
        .arg(posInPage.x())
        .arg(posInPage.y())
        .arg(size.width())
        .arg(size.height());
}

QString StatusNameText(const TplCustomPanel& e, bool isMainPage) {
    // For the main page the kind is empty, so the text ends in ": ".
    return e.name() + QStringLiteral(": ") + ElementKindCaption(e, isMainPage);
}

QString SizeHintText(QSize size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}
QString PosHintText(QPoint pos) {
    return QStringLiteral("%1, %2").arg(pos.x()).arg(pos.y());
}

// ---------------------------------------------------------------------------
// Handle colour

bool DarkUnderHandles(const QImage& canvas, const std::vector<QRect>& handleBoxes) {
    double sum = 0;
    long long count = 0;
    for (const QRect& box : handleBoxes) {
        // Clipping keeps pixel() inside the image, and a box entirely off the canvas adds nothing.
        // Pixels under overlapping boxes are counted once per box.
        const QRect r = box.intersected(canvas.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                sum += QColor(canvas.pixel(x, y)).lightnessF();
                ++count;
            }
    }
    // The average is taken over all boxes together, so a larger visible box weighs more than a
    // smaller one.
    return count > 0 && sum / double(count) <= 0.2;
}

} // namespace pl
