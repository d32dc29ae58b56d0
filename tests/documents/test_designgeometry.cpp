// The designer's headless rules: snapping, handles, drag boxes, neighbour
// cones, selection candidates, search order and the insertion tools.
#include "documents/designgeometry.h"

#include "../elements/qtprint.h"
#include "../guiapp.h"
#include "documents/myreader.h"
#include "documents/pagecontainer.h"
#include "elements/pldirecthtml.h"
#include "elements/pllabel.h"
#include "elements/pllink.h"
#include "elements/plpagecontrol.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace pl;

// Readable failure messages (internal linkage: other suites may print these their own way).
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
// googletest prints QPoint and QRect in failure messages through these overloads instead of as raw
// bytes.
static void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "QPoint(" << p.x() << ", " << p.y() << ")";
}

namespace {

// A compact (x,y wxh) form used in failure messages where the full PrintTo form would be too long.
std::string str(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

// ---------------------------------------------------------------------------
// Snapping

TEST(DesignGeometrySnap, NearestGridLineWithHalvesRoundedUp) {
    // v snaps to the nearest line origin + k*grid, and halfway ties go to the higher line: 12 with
    // grid 8 becomes 16, -4 becomes 0, -12 becomes -8. With origin 3, 14 becomes 11 (since 14-3=11
    // is nearest 8). Alt, or a grid of 0 or 1, returns v unchanged.
    struct Case {
        int v, origin, grid;
        bool alt;
        int expected;
    };
    const Case cases[] = {
        {11, 0, 8, false, 8},    {12, 0, 8, false, 16},  {11, 0, 8, true, 11},    {0, 0, 8, false, 0},
        {4, 0, 8, false, 8},     {3, 0, 8, false, 0},    {-3, 0, 8, false, 0},    {-4, 0, 8, false, 0},
        {-5, 0, 8, false, -8},   {-12, 0, 8, false, -8}, {-13, 0, 8, false, -16}, {-16, 0, 8, false, -16},
        {-20, 0, 8, false, -16}, {14, 3, 8, false, 11},  {15, 3, 8, false, 19},   {-2, 3, 8, false, -5},
        {7, 0, 5, false, 5},     {8, 0, 5, false, 10},   {-8, 0, 5, false, -10},  {-7, 0, 5, false, -5},
        {13, 0, 0, false, 13},   {13, 0, 1, false, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "v=" << c.v << " origin=" << c.origin << " grid=" << c.grid);
        EXPECT_EQ(SnapCoordinate(c.v, c.origin, c.grid, c.alt), c.expected);
    }
    // x and y snap on their own grids and origins: x 11 on grid 8 gives 8; y 11 with origin 2 on
    // grid 4 is 9 from the origin, nearest 8, so 10.
    EXPECT_EQ(SnapPoint({11, 11}, {0, 2}, 8, 4, false), QPoint(8, 10));
    EXPECT_EQ(SnapPoint({11, 11}, {0, 2}, 8, 4, true), QPoint(11, 11));
}

// ---------------------------------------------------------------------------
// Handles

TEST(DesignGeometryHandles, PointsAndHitZones) {
    // Handles 1 to 4 are the corners and 5 to 8 the edge midpoints, on the box's last pixel
    // (x+w-1). The midpoints are (10+50)/2=30 and (20+50)/2=35, and each hit box is the 5x5 square
    // centred on its point.
    const QRect box(10, 20, 41, 31); // last pixel (50, 50)
    const QPoint points[] = {{10, 20}, {50, 20}, {10, 50}, {50, 50}, {30, 20}, {10, 35}, {30, 50}, {50, 35}};
    for (int h = 1; h <= HandleCount; ++h) {
        SCOPED_TRACE(h);
        const QPoint p = points[h - 1];
        EXPECT_EQ(HandlePoint(box, h), p);
        EXPECT_EQ(HandleBox(box, h), QRect(p.x() - 2, p.y() - 2, 5, 5));
        for (const QPoint d : {QPoint(0, 0), QPoint(-2, -2), QPoint(2, 2), QPoint(2, -2), QPoint(-2, 2)})
            EXPECT_EQ(HandleAt(box, p + d, false), h);
        EXPECT_EQ(HandleAt(box, p, true), 0) << "a multiple selection is never sized by mouse";
    }
    // Just outside the handle boxes, and inside the element away from them.
    for (const QPoint p : {QPoint(7, 17), QPoint(13, 20), QPoint(53, 50), QPoint(30, 53), QPoint(20, 30)})
        EXPECT_EQ(HandleAt(box, p, false), 0) << p.x() << "," << p.y();
    // Every sizing handle shows a sizing arrow that matches the edges it moves.
    for (int h = 1; h <= HandleCount; ++h) {
        // The expected cursor follows from which edges the handle moves: both axes give a diagonal
        // arrow, one axis gives the matching straight arrow.
        const bool horizontal = HandleMovesLeft(h) || HandleMovesRight(h);
        const bool vertical = HandleMovesTop(h) || HandleMovesBottom(h);
        const Qt::CursorShape c = HandleCursor(h);
        if (horizontal && vertical)
            EXPECT_TRUE(c == Qt::SizeFDiagCursor || c == Qt::SizeBDiagCursor) << h;
        else
            EXPECT_EQ(c, horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor) << h;
    }
    // Opposite corners share a diagonal, and the two diagonals differ.
    EXPECT_EQ(HandleCursor(hTopLeft), HandleCursor(hBottomRight));
    EXPECT_EQ(HandleCursor(hTopRight), HandleCursor(hBottomLeft));
    EXPECT_NE(HandleCursor(hTopLeft), HandleCursor(hTopRight));
}

// ---------------------------------------------------------------------------
// Drag boxes

TEST(DesignGeometryDrag, MovedBoxSnapsThePosition) {
    // The box moves by the delta and its top-left then snaps: 8+3=11 gives 8, 8+4=12 ties up to
    // 16, -4 ties up to 0 and -5 gives -8. In the last call, 2+5=7 is 5 from origin 2, which snaps
    // to 8, so the result is 10.
    const QRect box(8, 8, 20, 30);
    EXPECT_EQ(MovedBox(box, {3, 0}, {0, 0}, 8, 8, false), QRect(8, 8, 20, 30));
    EXPECT_EQ(MovedBox(box, {4, 9}, {0, 0}, 8, 8, false), QRect(16, 16, 20, 30));
    EXPECT_EQ(MovedBox(box, {3, 1}, {0, 0}, 8, 8, true), QRect(11, 9, 20, 30));
    EXPECT_EQ(MovedBox(box, {-12, 0}, {0, 0}, 8, 8, false), QRect(0, 8, 20, 30));
    EXPECT_EQ(MovedBox(box, {-13, 0}, {0, 0}, 8, 8, false), QRect(-8, 8, 20, 30));
    EXPECT_EQ(MovedBox(QRect(2, 2, 5, 5), {5, 5}, {2, 2}, 8, 8, false), QRect(10, 10, 5, 5));
}

// The handle's edges go to the snapped mouse position and the result is normalised. For example,
// bottom-right at (60,50) snaps to (64,48), giving 48x32, and top-right at y 12 ties up to 16, so
// the top stays put.
TEST(DesignGeometryDrag, SizedBoxMovesTheHandlesEdgesAndNormalises) {
    const QRect box(16, 16, 40, 24); // edges 16..56, 16..40
    struct Case {
        int handle;
        QPoint mouse;
        bool alt;
        QRect expected;
    };
    const Case cases[] = {
        {hBottomRight, {60, 50}, false, QRect(16, 16, 48, 32)},
        {hBottomRight, {60, 50}, true, QRect(16, 16, 44, 34)},
        {hTopLeft, {9, 3}, false, QRect(8, 0, 48, 40)},
        {hTopRight, {70, 11}, false, QRect(16, 8, 56, 32)},
        {hTopRight, {70, 12}, false, QRect(16, 16, 56, 24)},
        {hBottomLeft, {30, 61}, false, QRect(32, 16, 24, 48)},
        {hTop, {100, 7}, false, QRect(16, 8, 40, 32)},
        {hLeft, {3, 100}, false, QRect(0, 16, 56, 24)},
        {hBottom, {100, 57}, false, QRect(16, 16, 40, 40)},
        {hRight, {35, 0}, false, QRect(16, 16, 16, 24)},
        // Dragged past the opposite edge: the box turns round.
        {hTopLeft, {70, 50}, false, QRect(56, 40, 16, 8)},
        {hRight, {3, 20}, false, QRect(0, 16, 16, 24)},
        {hTop, {20, 60}, false, QRect(16, 40, 40, 24)},
        // Onto the opposite edge: an empty box, not a negative one.
        {hLeft, {56, 20}, false, QRect(56, 16, 0, 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "handle " << c.handle << " mouse " << c.mouse.x() << "," << c.mouse.y());
        // The grid origin here is (0,0); the size is never clamped, so width and height come only
        // from the snapped edges.
        const QRect r = SizedBox(box, c.handle, c.mouse, {0, 0}, 8, 8, c.alt);
        EXPECT_EQ(r, c.expected) << str(r);
    }
    // The grid starts at the container's client origin.
    EXPECT_EQ(SizedBox(QRect(3, 3, 10, 10), hBottomRight, {20, 20}, {3, 3}, 8, 8, false),
              QRect(3, 3, 16, 16));
}

TEST(DesignGeometryDrag, ClampToLimits) {
    const QRect limits(10, 20, 100, 50); // 10..109, 20..69
    // Limits clamp to the last pixel inside (x+w-1, y+h-1), not to the exclusive edge.
    EXPECT_EQ(ClampToLimits({0, 0}, limits), QPoint(10, 20));
    EXPECT_EQ(ClampToLimits({500, 500}, limits), QPoint(109, 69));
    EXPECT_EQ(ClampToLimits({50, 30}, limits), QPoint(50, 30));
}

TEST(DesignGeometryDrag, InsertionBoxFromTheRubberBand) {
    const QSize def(100, 20);
    struct Case {
        QRect band;
        QRect expected;
    };
    // A band no larger than 10 in both width and height counts as a click and gets the default
    // size at its start point; one side over 10 keeps the band as drawn, even if very thin.
    const Case cases[] = {
        {QRect(QPoint(40, 40), QSize(8, 8)), QRect(40, 40, 100, 20)},
        {QRect(QPoint(40, 40), QSize(50, 20)), QRect(40, 40, 50, 20)},
        {QRect(QPoint(40, 40), QSize(10, 10)), QRect(40, 40, 100, 20)},
        {QRect(QPoint(40, 40), QSize(11, 2)), QRect(40, 40, 11, 2)},
        {QRect(QPoint(40, 40), QSize(2, 11)), QRect(40, 40, 2, 11)},
        // Drawn up and to the left: the band, normalised; a small one starts where the drag did.
        {QRect(QPoint(90, 80), QSize(-50, -40)), QRect(40, 40, 50, 40)},
        {QRect(QPoint(45, 45), QSize(-5, -5)), QRect(45, 45, 100, 20)},
    };
    for (const Case& c : cases) {
        const QRect r = InsertionBox(c.band, def);
        EXPECT_EQ(r, c.expected) << str(c.band) << " -> " << str(r);
    }
}

TEST(DesignGeometryDrag, PlaceInsideTheParentsClientArea) {
    const QRect client(10, 10, 200, 100); // 10..210, 10..110 (exclusive)
    struct Case {
        QRect box;
        bool scrolls;
        QPoint expected;
    };
    // Without scrolling, a box that sticks out is pushed back so its far edge meets the client
    // edge: 180+50=230 passes 210, giving 160. A box larger than the client goes to the client
    // origin. With scrolling, only the left and top edges are enforced.
    const Case cases[] = {
        {QRect(50, 50, 20, 20), false, {50, 50}},    {QRect(180, 20, 50, 20), false, {160, 20}},
        {QRect(20, 100, 20, 30), false, {20, 80}},   {QRect(0, 0, 20, 20), false, {10, 10}},
        {QRect(100, 50, 300, 200), false, {10, 10}}, // larger than the parent: its origin wins
        {QRect(180, 100, 50, 30), true, {180, 100}}, {QRect(-40, 5, 50, 30), true, {10, 10}},
    };
    for (const Case& c : cases) {
        const QPoint p = PlaceInside(c.box, client, c.scrolls);
        EXPECT_EQ(p, c.expected) << str(c.box) << " -> " << p.x() << "," << p.y();
    }
}

// ---------------------------------------------------------------------------
// Nearest neighbour

namespace {

// Turns a situation told for Down into the same one for another direction.
QRect turned(const QRect& r, TDirection d) {
    // The Down case is the reference. Up mirrors y about 0, so "below" becomes "above". Right
    // swaps the axes, and Left swaps them and mirrors the new x, so one table checks all four
    // directions.
    switch (d) {
    case TDirection::Down:
        return r;
    case TDirection::Up:
        return {r.x(), -(r.y() + r.height()), r.width(), r.height()};
    case TDirection::Right:
        return {r.y(), r.x(), r.height(), r.width()};
    case TDirection::Left:
        return {-(r.y() + r.height()), r.x(), r.height(), r.width()};
    }
    return r;
}

} // namespace

TEST(DesignGeometryNeighbour, ConesInAllFourDirections) {
    const QRect element(100, 100, 50, 20); // x 100..150, y 100..120 (exclusive)
    struct Case {
        const char* what;
        std::vector<QRect> siblings;
        int expected;
    };
    // A candidate counts only if its top is at or past the element's top and it lies inside a cone
    // whose width grows by the gap on each side. A gap of 10 below y 120 widens x 100..150 to
    // 90..160, exclusive at 160. Among candidates the smallest distance between leading edges
    // wins, and the first one wins a tie.
    const std::vector<Case> cases = {
        {"straight below", {QRect(100, 130, 50, 20)}, 0},
        {"above never counts", {QRect(100, 40, 50, 20)}, -1},
        {"beside at the same top, no overlap", {QRect(200, 100, 20, 20)}, -1},
        {"overlapping, lower top: distance of the tops",
         {QRect(100, 130, 50, 20), QRect(140, 110, 50, 20)},
         1},
        {"gap 10 widens to 90..160: 160 is out", {QRect(160, 130, 20, 20)}, -1},
        {"gap 10 widens to 90..160: 159 is in", {QRect(159, 130, 20, 20)}, 0},
        {"left side of the cone", {QRect(70, 130, 21, 20)}, 0},
        {"left side of the cone, out", {QRect(70, 130, 20, 20)}, -1},
        {"touching the bottom gets no widening", {QRect(150, 120, 20, 20)}, -1},
        {"far away the cone is wide", {QRect(400, 400, 20, 20)}, 0},
        {"nearest top wins", {QRect(400, 400, 20, 20), QRect(120, 300, 20, 20), QRect(100, 200, 10, 10)}, 2},
        {"equal distance: the first", {QRect(110, 150, 10, 10), QRect(130, 150, 10, 10)}, 0},
        {"same top and overlapping: distance 0 wins", {QRect(100, 130, 50, 20), QRect(120, 100, 50, 20)}, 1},
        {"empty list", {}, -1},
    };
    for (TDirection d : {TDirection::Down, TDirection::Up, TDirection::Right, TDirection::Left}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "direction " << int(d) << ": " << c.what);
            std::vector<QRect> siblings;
            for (const QRect& r : c.siblings)
                siblings.push_back(turned(r, d));
            EXPECT_EQ(NearestNeighbour(turned(element, d), siblings, d), c.expected);
        }
    }
    // The turned situations read as intended, told directly.
    const std::vector<QRect> around = {QRect(100, 40, 50, 20), QRect(100, 130, 50, 20),
                                       QRect(20, 100, 50, 20), QRect(170, 100, 50, 20)};
    EXPECT_EQ(NearestNeighbour(element, around, TDirection::Up), 0);
    EXPECT_EQ(NearestNeighbour(element, around, TDirection::Down), 1);
    EXPECT_EQ(NearestNeighbour(element, around, TDirection::Left), 2);
    EXPECT_EQ(NearestNeighbour(element, around, TDirection::Right), 3);
}

// The optional last argument is an index in the list that is never chosen, so the element itself
// can be passed in its siblings list.
TEST(DesignGeometryNeighbour, TheElementItselfIsSkipped) {
    const QRect element(100, 100, 50, 20);
    const std::vector<QRect> all = {QRect(100, 200, 50, 20), element, QRect(100, 300, 50, 20)};
    EXPECT_EQ(NearestNeighbour(element, all, TDirection::Down, 1), 0);
    EXPECT_EQ(NearestNeighbour(element, all, TDirection::Up, 1), -1);
    // Without the skip the element finds itself at distance 0.
    EXPECT_EQ(NearestNeighbour(element, all, TDirection::Down), 1);
}

// ---------------------------------------------------------------------------
// Documents built in code

namespace {

// One GUI application serves the whole suite; each test gets a fresh TPageContainer, so element
// names and counters do not leak between tests.
class DesignGeometryDoc : public testing::Test {
  protected:
    static void SetUpTestSuite() { s_app = pl::test::MakeGuiApplication(); }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }

    // Elements are owned by the test's document and placed under the given parent with the given
    // bounds.
    template <class T> T* add(TControlBase* parent, const char* name, QRect box) {
        auto* e = new T;
        e->setOwner(&doc);
        e->setName(QString::fromLatin1(name));
        e->setParent(parent);
        e->setBounds(box.x(), box.y(), box.width(), box.height());
        return e;
    }
    TplLabel* label(TControlBase* parent, const char* name, QRect box, const QString& text) {
        auto* l = add<TplLabel>(parent, name, box);
        l->setText(text);
        // The bounds are set again after the text, so the box passed in is the one in effect for
        // the test.
        l->setBounds(box.x(), box.y(), box.width(), box.height());
        return l;
    }
    static QStringList names(const std::vector<TplCustomPanel*>& list) {
        QStringList out;
        for (auto* e : list)
            out << e->name();
        return out;
    }
    static QStringList names(const std::vector<TControlBase*>& list) {
        QStringList out;
        for (auto* e : list)
            out << e->name();
        return out;
    }

    static QGuiApplication* s_app;
    TPageContainer doc;
};
QGuiApplication* DesignGeometryDoc::s_app = nullptr;

} // namespace

TEST_F(DesignGeometryDoc, ReadingOrderByTopThenLeftDepthFirst) {
    TplPage* page = doc.mainPage();
    add<TplPanel>(page, "Right", QRect(200, 10, 50, 50));
    TplPanel* box = add<TplPanel>(page, "Box", QRect(10, 100, 300, 200));
    add<TplPanel>(page, "Left", QRect(10, 10, 50, 50));
    add<TplPanel>(box, "Inner2", QRect(0, 50, 20, 20));
    add<TplPanel>(box, "Inner1", QRect(0, 5, 20, 20));
    add<TplPanel>(page, "Bottom", QRect(0, 400, 20, 20));
    add<TplPanel>(page, "Twin", QRect(10, 10, 50, 50)); // same place as Left: child order decides
    // The order is depth first: children sort by top, then left, with exact ties kept in child
    // order (Left before Twin). A container's children follow it directly, and the main page
    // "index" comes first.
    EXPECT_EQ(names(ReadingOrder(&doc)),
              QStringList({"index", "Left", "Twin", "Right", "Box", "Inner1", "Inner2", "Bottom"}));
    EXPECT_EQ(names(ReadingOrder(box)), QStringList({"Inner1", "Inner2"}));
}

TEST_F(DesignGeometryDoc, FindNextVisitsInReadingOrderWithoutWrapping) {
    TplPage* page = doc.mainPage();
    TplLabel* l1 = label(page, "L1", QRect(0, 0, 100, 20), QStringLiteral("Say <b>Hello</b> World"));
    auto* d1 = add<TplDirectHTML>(page, "D1", QRect(0, 50, 100, 20));
    d1->setInnerHTML(QStringLiteral("<p>hello world</p>"));
    TplPanel* p1 = add<TplPanel>(page, "P1", QRect(0, 100, 200, 200));
    TplLabel* l2 = label(p1, "L2", QRect(0, 0, 100, 20), QStringLiteral("hello world"));
    l2->setVisible(false);
    TplLabel* l3 = label(p1, "L3", QRect(0, 50, 100, 20), QStringLiteral("HELLO<!-- x --> WOR<i></i>LD"));
    TplLabel* l4 = label(page, "L4", QRect(0, 400, 100, 20), QStringLiteral("Fish &amp; Chips"));
    auto* link = add<TplLink>(page, "K1", QRect(0, 450, 100, 20));
    link->setText(QStringLiteral("Go"));
    link->setLink(QStringLiteral("hello-world.html"));

    const QString hw = QStringLiteral("hello world");
    // Every element by its searchable text: the label markup stays in L1 and L3.
    EXPECT_EQ(FindNext(&doc, nullptr, hw, false, true, false, true), d1);
    EXPECT_EQ(FindNext(&doc, d1, hw, false, true, false, true), nullptr);
    EXPECT_EQ(FindNext(&doc, d1, hw, false, true, true, true), l2);
    // Labels only, by their plain text.
    EXPECT_EQ(FindNext(&doc, nullptr, hw, false, false, false, true), l1);
    EXPECT_EQ(FindNext(&doc, l1, hw, false, false, false, true), l3);
    EXPECT_EQ(FindNext(&doc, l3, hw, false, false, false, true), nullptr);
    // With the fourth argument true, hidden L2 matches, but L3's capitals no longer do, so nothing
    // follows L2.
    EXPECT_EQ(FindNext(&doc, l1, hw, true, false, true, true), l2);
    EXPECT_EQ(FindNext(&doc, l2, hw, true, false, true, true), nullptr);
    // Backwards, from the end or from an element.
    EXPECT_EQ(FindNext(&doc, nullptr, hw, false, false, false, false), l3);
    EXPECT_EQ(FindNext(&doc, l3, hw, false, false, false, false), l1);
    EXPECT_EQ(FindNext(&doc, l1, hw, false, false, false, false), nullptr);
    // Character references are searched as the characters they show.
    EXPECT_EQ(FindNext(&doc, nullptr, QStringLiteral("fish & chips"), false, false, false, true), l4);
    EXPECT_EQ(FindNext(&doc, nullptr, QStringLiteral("fish & chips"), false, true, false, true), nullptr);
    // A link's target address is searched with all elements, not as label text.
    EXPECT_EQ(FindNext(&doc, nullptr, QStringLiteral("hello-world"), false, true, false, true), link);
    EXPECT_EQ(FindNext(&doc, nullptr, QStringLiteral("hello-world"), false, false, false, true), nullptr);
    // An empty text matches every element, hidden ones only when asked.
    EXPECT_EQ(FindNext(&doc, nullptr, QString(), false, false, false, true), doc.mainPage());
    EXPECT_EQ(FindNext(&doc, p1, QString(), false, false, false, true), l3);
    EXPECT_EQ(FindNext(&doc, p1, QString(), false, false, true, true), l2);
    // A hidden container hides what it holds.
    p1->setVisible(false);
    // From L1, the only labels left are inside the hidden P1, so nothing is found.
    EXPECT_EQ(FindNext(&doc, l1, hw, false, false, false, true), nullptr);
    // The filter keeps elements out of the search.
    p1->setVisible(true);
    const TElementFilter notL1 = [&](const TplCustomPanel& e) { return &e != l1; };
    EXPECT_EQ(FindNext(&doc, nullptr, hw, false, false, false, true, notL1), l3);
}

TEST_F(DesignGeometryDoc, SelectAllAboveAndBelow) {
    TplPage* page = doc.mainPage();
    add<TplPanel>(page, "A", QRect(0, 10, 20, 20));
    TplPanel* b = add<TplPanel>(page, "B", QRect(0, 50, 20, 20));
    add<TplPanel>(page, "C", QRect(50, 50, 20, 20))->setVisible(false);
    add<TplPanel>(page, "D", QRect(50, 50, 20, 20));
    TplPanel* e = add<TplPanel>(page, "E", QRect(0, 90, 100, 100));
    TplPanel* x = add<TplPanel>(e, "X", QRect(0, 0, 20, 20));

    // Candidates are the visible siblings other than B. Above keeps tops up to B's top 50 and
    // below keeps tops from 50 on, so D, at the same top, is in both; X has no siblings.
    EXPECT_EQ(names(SelectAllCandidates(b, saAll, page)), QStringList({"A", "D", "E"}));
    EXPECT_EQ(names(SelectAllCandidates(b, saAbove, page)), QStringList({"A", "D"}));
    EXPECT_EQ(names(SelectAllCandidates(b, saBelow, page)), QStringList({"D", "E"}));
    EXPECT_EQ(names(SelectAllCandidates(x, saAll, page)), QStringList());
    // The main page with children: its children.
    EXPECT_EQ(names(SelectAllCandidates(page, saAll, page)), QStringList({"A", "B", "D", "E"}));
    const TElementFilter notD = [](const TplCustomPanel& el) { return el.name() != QLatin1String("D"); };
    EXPECT_EQ(names(SelectAllCandidates(b, saAll, page, notD)), QStringList({"A", "E"}));
}

TEST_F(DesignGeometryDoc, SelectAllOnAnEmptyMainPageTakesItsSiblings) {
    TplPage* page = doc.mainPage();
    auto* overlay = add<TplPanel>(&doc, "Overlay", QRect(0, 0, 10, 10));
    auto* other = add<TplPanel>(&doc, "Other", QRect(0, 0, 10, 10));
    // An empty main page has nothing inside it to select, so its siblings under the document are
    // taken instead, still subject to the filter.
    EXPECT_EQ(names(SelectAllCandidates(page, saAll, page)), QStringList({"Overlay", "Other"}));
    const TElementFilter designTime = [&](const TplCustomPanel& el) { return &el != overlay; };
    EXPECT_EQ(SelectAllCandidates(page, saAll, page, designTime), std::vector<TControlBase*>{other});
}

// ---------------------------------------------------------------------------
// Insertion tools

TEST_F(DesignGeometryDoc, EveryAvailableToolMakesItsKindWithNumberedNames) {
    const std::vector<TInsertTool>& tools = InsertTools();
    // The tool count is fixed, ids must be unique ignoring case, FindTool ignores case, and a tool
    // is available exactly when its class is registered; an unavailable tool creates nothing.
    ASSERT_EQ(tools.size(), 22u);
    QSet<QString> ids;
    int available = 0;
    for (const TInsertTool& t : tools) {
        SCOPED_TRACE(t.id);
        ids.insert(QString::fromLatin1(t.id).toLower());
        EXPECT_EQ(FindTool(QString::fromLatin1(t.id).toUpper()), &t);
        EXPECT_EQ(t.available, isRegisteredClass(QString::fromLatin1(t.className)));
        if (!t.available) {
            EXPECT_EQ(CreateFromTool(t, doc), nullptr);
            continue;
        }
        ++available;
        // A document of its own, so that tools sharing a base name do not
        // continue each other's numbers.
        TPageContainer fresh;
        const QString base = QString::fromLatin1(t.baseName);
        TplCustomPanel* e1 = CreateFromTool(t, fresh);
        ASSERT_NE(e1, nullptr);
        TplCustomPanel* e2 = CreateFromTool(t, fresh);
        ASSERT_NE(e2, nullptr);
        EXPECT_EQ(e1->className(), std::string_view(t.className));
        // Each new element takes the next free number after the tool's base name in its document,
        // starting at 1.
        EXPECT_EQ(e1->name(), base + QStringLiteral("1"));
        EXPECT_EQ(e2->name(), base + QStringLiteral("2"));
        // The status bar names the kind by the tool that makes it.
        EXPECT_EQ(ElementKindCaption(*e1, false), QString::fromLatin1(t.caption));
        EXPECT_EQ(StatusNameText(*e1, false),
                  e1->name() + QStringLiteral(": ") + QString::fromLatin1(t.caption));
        // Both elements are placed into the fresh main page at separate boxes.
        PlaceFromTool(t, *e1, *fresh.mainPage(), QRect(8, 8, 40, 40));
        PlaceFromTool(t, *e2, *fresh.mainPage(), QRect(8, 80, 40, 40));
    }
    EXPECT_EQ(ids.size(), qsizetype(tools.size()));
    EXPECT_GE(available, 11);
    // Kinds without an element class yet are listed, disabled.
    for (const char* id : {"OleContainer", "Form", "Edit", "Memo", "ComboBox", "ListBox", "HiddenField"})
        ASSERT_NE(FindTool(QString::fromLatin1(id)), nullptr) << id;
    EXPECT_EQ(FindTool(QStringLiteral("nosuch")), nullptr);
    EXPECT_EQ(QString::fromLatin1(DefaultFormTool().caption), QStringLiteral("Form"));
}

TEST_F(DesignGeometryDoc, LinkToolsSetTheirKind) {
    auto make = [&](const char* id) {
        const TInsertTool* t = FindTool(QString::fromLatin1(id));
        // Image, Submit, Reset and Link all create a TplLink that differs only in its settings, so
        // dynamic_cast must succeed for each.
        auto* l = dynamic_cast<TplLink*>(CreateFromTool(*t, doc));
        EXPECT_NE(l, nullptr) << id;
        if (l) l->setParent(doc.mainPage());
        return l;
    };
    TplLink* image = make("Image");
    TplLink* submit = make("Submit");
    TplLink* reset = make("Reset");
    TplLink* link = make("Link");
    ASSERT_TRUE(image && submit && reset && link);
    EXPECT_EQ(image->name(), QStringLiteral("Image1"));
    EXPECT_EQ(image->imageType(), bitImage);
    EXPECT_EQ(submit->formButtonType(), fbSubmit);
    EXPECT_EQ(submit->layout(), ltButton);
    EXPECT_EQ(reset->formButtonType(), fbReset);
    EXPECT_EQ(reset->layout(), ltButton);
    EXPECT_EQ(link->formButtonType(), fbNone);
    EXPECT_EQ(link->imageType(), bitInherit);
    // The caption follows the settings, not the name.
    link->setFormButtonType(fbReset);
    EXPECT_EQ(ElementKindCaption(*link, false), QStringLiteral("Reset button"));
}

TEST_F(DesignGeometryDoc, PageControlStartsWithItsFirstPageInTheBox) {
    const TInsertTool* t = FindTool(QStringLiteral("PageControl"));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->available);
    auto* pc = dynamic_cast<TplPageControl*>(CreateFromTool(*t, doc));
    ASSERT_NE(pc, nullptr);
    PlaceFromTool(*t, *pc, *doc.mainPage(), QRect(16, 24, 200, 120));
    // Placing a new page control gives it one visible page named Page1 whose bounds are the drawn
    // box, while the control itself is moved to that box's top-left.
    ASSERT_EQ(pc->pageCount(), 1);
    TplPage* page = pc->pages().front();
    EXPECT_EQ(page->name(), QStringLiteral("Page1"));
    EXPECT_EQ(page->boundsRect(), QRect(16, 24, 200, 120));
    EXPECT_TRUE(page->visible());
    EXPECT_EQ(pc->boundsRect().topLeft(), QPoint(16, 24));
    EXPECT_EQ(ElementKindCaption(*page, false), QStringLiteral("Page"));
    EXPECT_EQ(ElementKindCaption(*pc, false), QStringLiteral("Page control"));
}

TEST_F(DesignGeometryDoc, StatusTexts) {
    TplLabel* l = label(doc.mainPage(), "Label7", QRect(0, 0, 10, 10), QStringLiteral("x"));
    EXPECT_EQ(StatusNameText(*l, false), QStringLiteral("Label7: Label"));
    // With the second argument true the main page has no kind caption, so its status text is just
    // the name and ": ".
    EXPECT_EQ(ElementKindCaption(*doc.mainPage(), true), QString());
    EXPECT_EQ(StatusNameText(*doc.mainPage(), true), QStringLiteral("index: "));
    // The position/size text begins with a space and has two spaces between its parts; negative
    // coordinates are shown as they are.
    EXPECT_EQ(PosSizeText({12, -3}, {100, 20}), QStringLiteral(" Pos: (12, -3)  Size: 100 x 20"));
    EXPECT_EQ(SizeHintText({50, 20}), QStringLiteral("50 x 20"));
    EXPECT_EQ(PosHintText({8, 16}), QStringLiteral("8, 16"));
}

// ---------------------------------------------------------------------------
// Handle colour

TEST(DesignGeometryHandleColour, AverageLightnessUnderTheBoxes) {
    QImage canvas(100, 100, QImage::Format_ARGB32_Premultiplied);
    // The top half of the canvas (y 0..49) is black and the rest white; the "top" boxes lie only
    // on black and the "bottom" ones only on white.
    canvas.fill(Qt::white);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            canvas.setPixel(x, y, qRgb(0, 0, 0));
    const std::vector<QRect> top = {QRect(0, 0, 5, 5), QRect(90, 10, 5, 5)};
    const std::vector<QRect> bottom = {QRect(0, 60, 5, 5), QRect(90, 90, 5, 5)};
    EXPECT_TRUE(DarkUnderHandles(canvas, top));
    EXPECT_FALSE(DarkUnderHandles(canvas, bottom));
    // Half dark, half light averages to 0.5.
    EXPECT_FALSE(DarkUnderHandles(canvas, {QRect(0, 0, 5, 5), QRect(0, 60, 5, 5)}));
    // Boxes reaching off the canvas count only their pixels on it.
    EXPECT_TRUE(DarkUnderHandles(canvas, {QRect(-2, -2, 5, 5)}));
    EXPECT_FALSE(DarkUnderHandles(canvas, {QRect(-20, -20, 5, 5)}));
    // Around the threshold of 0.2.
    QImage grey(10, 10, QImage::Format_ARGB32_Premultiplied);
    grey.fill(QColor(48, 48, 48));
    // 48/255 is about 0.19, just under the 0.2 threshold, and 56/255 is about 0.22, just over it.
    EXPECT_TRUE(DarkUnderHandles(grey, {QRect(0, 0, 5, 5)}));
    grey.fill(QColor(56, 56, 56));
    EXPECT_FALSE(DarkUnderHandles(grey, {QRect(0, 0, 5, 5)}));
    // Lightness, not value: saturated blue is not dark.
    grey.fill(QColor(0, 0, 255));
    // Pure blue has an HSL lightness of (255+0)/2/255, which is 0.5, so it is not dark.
    EXPECT_FALSE(DarkUnderHandles(grey, {QRect(0, 0, 5, 5)}));
}
