// Elements that scroll their children: ranges, bars, positions and tracking.
#include "documents/pagecontainer.h"

#include <gtest/gtest.h>

using namespace pl;

namespace {

// Overrides the bar policy with a per-instance field, so each case can combine sbBarsInFrame with
// the always or never flags.
class Scroller : public TplPanel {
public:
    int policy = sbBarsInFrame;
    int ScrollBarPolicy() const override { return policy; }
};

struct Fixture {
    TPageContainer doc;
    Scroller* box = nullptr;
    // Builds a 100x100 scrolling box with one child sized to the content under test; AlignControls
    // runs last, so the scroll state is computed from the final bounds.
    Fixture(int contentW, int contentH, int policy = sbBarsInFrame) {
        box = new Scroller;
        box->policy = policy;
        box->setOwner(&doc);
        box->setName(QStringLiteral("Box"));
        box->setParent(doc.mainPage());
        box->setScrolling(true);
        box->setBounds(0, 0, 100, 100);
        auto* child = new TplPanel;
        child->setOwner(&doc);
        child->setName(QStringLiteral("Content"));
        child->setParent(box);
        child->setBounds(0, 0, contentW, contentH);
        box->AlignControls();
    }
};

} // namespace

TEST(BarGeometry, ThumbAndTrack) {
    struct Case {
        int length, content, viewport, position;
        TBarGeometry expect;
    };
    // First row traced: two 16-pixel arrows leave a 68-pixel track starting at 16, the thumb is
    // 68*100/200 = 34, and position 100 of range 100 puts it at the free end, 68-34 = 34. Third
    // row: 68*100/110 truncates to 61, leaving 7 free pixels. In the 30-pixel row each arrow gets
    // half the length, 15.
    const Case cases[] = {
        {100, 200, 100, 0, {16, 68, 0, 34}},
        {100, 200, 100, 100, {16, 68, 34, 34}},
        {100, 110, 100, 10, {16, 68, 7, 61}},
        {100, 100000, 100, 0, {16, 68, 0, 11}}, // never thinner than 11
        {40, 1000, 100, 0, {16, 8, 0, 0}},      // a track under 12 has no thumb
        {30, 1000, 100, 0, {15, 0, 0, 0}},      // shorter than both arrows: the track collapses
    };
    for (const Case& c : cases) {
        const TBarGeometry g = BarGeometry(c.length, c.content, c.viewport, c.position);
        EXPECT_EQ(g.trackStart, c.expect.trackStart) << c.length << "/" << c.content;
        EXPECT_EQ(g.trackLength, c.expect.trackLength) << c.length << "/" << c.content;
        EXPECT_EQ(g.thumbOffset, c.expect.thumbOffset) << c.length << "/" << c.content;
        EXPECT_EQ(g.thumbLength, c.expect.thumbLength) << c.length << "/" << c.content;
    }
}

TEST(Scrolling, BarsFollowTheContent) {
    struct Case {
        int w, h, policy;
        bool hBar, vBar;
    };
    // In the fourth row the vertical bar leaves 84 pixels of width, less than the 90-pixel
    // content, so the horizontal bar appears too.
    const Case cases[] = {
        {50, 50, sbBarsInFrame, false, false},
        {50, 150, sbBarsInFrame, false, true},
        {150, 50, sbBarsInFrame, true, false},
        {90, 150, sbBarsInFrame, true, true},  // the vertical bar makes the content too wide
        {90, 90, sbBarsInFrame | sbAlwaysVertical, true, true},
        {150, 150, sbBarsInFrame | sbNeverHorizontal, false, true},
    };
    for (const Case& c : cases) {
        Fixture f(c.w, c.h, c.policy);
        EXPECT_EQ(f.box->scrollState().hBar, c.hBar) << c.w << "x" << c.h;
        EXPECT_EQ(f.box->scrollState().vBar, c.vBar) << c.w << "x" << c.h;
        EXPECT_EQ(f.box->scrollState().viewW, 100 - (c.vBar ? 16 : 0));
    }
}

TEST(Scrolling, ScrollToLimitsAndMovesChildren) {
    Fixture f(50, 300);
    TControlBase* child = f.box->children()[0];
    const int top = child->top();
    // A 300-pixel content in a 100-pixel view allows offsets 0 to 200, so 1000 clamps to 200 and
    // the child moves up by that offset.
    f.box->ScrollTo(0, 1000);
    EXPECT_EQ(f.box->scrollState().v, 300 - 100); // content - viewport
    EXPECT_EQ(child->top(), top - 200);
    f.box->ScrollTo(0, -5);
    EXPECT_EQ(f.box->scrollState().v, 0);
    EXPECT_EQ(child->top(), top);
    // A negative delta scrolls down by its size; the return value says whether the position
    // changed.
    EXPECT_TRUE(f.box->Wheel(-40));
    EXPECT_EQ(f.box->scrollState().v, 40);
    f.box->ScrollTo(0, 0);
    EXPECT_FALSE(f.box->Wheel(40)); // already at the top
}

TEST(Scrolling, PartsUnderTheMouseAndTracking) {
    Fixture f(50, 1000);
    const QRect bar = f.box->verticalBarRect();
    // A 50-pixel content width needs no horizontal bar, so the vertical bar spans the full height
    // at x = 100-16 = 84.
    ASSERT_EQ(bar, QRect(84, 0, 16, 100));
    // A 1000-pixel content gives a thumb under the 11-pixel minimum, so at position 0 the thumb
    // covers y 16 to 27.
    EXPECT_EQ(f.box->ScrollPartAt(QPoint(90, 5)), spUpArrow);
    EXPECT_EQ(f.box->ScrollPartAt(QPoint(90, 95)), spDownArrow);
    EXPECT_EQ(f.box->ScrollPartAt(QPoint(90, 20)), spVertThumb);
    EXPECT_EQ(f.box->ScrollPartAt(QPoint(90, 60)), spTrackBelow);
    EXPECT_EQ(f.box->ScrollPartAt(QPoint(40, 40)), spNone);

    // Pressing the down arrow acts at once, then after 200 ms, then every 30 ms.
    const QPoint down(90, 95);
    // Times are milliseconds given by the caller: the first repeat is due 200 after tpBegin, later
    // ones 30 apart, and each step moves 10.
    f.box->TrackScroll(tpBegin, down, 1000);
    EXPECT_EQ(f.box->scrollState().v, 10);
    f.box->TrackScroll(tpRepeat, down, 1199);
    EXPECT_EQ(f.box->scrollState().v, 10);
    f.box->TrackScroll(tpRepeat, down, 1200);
    EXPECT_EQ(f.box->scrollState().v, 20);
    f.box->TrackScroll(tpRepeat, down, 1229);
    EXPECT_EQ(f.box->scrollState().v, 20);
    f.box->TrackScroll(tpRepeat, down, 1230);
    EXPECT_EQ(f.box->scrollState().v, 30);
    // Off the part, the repeat does nothing; release ends tracking.
    f.box->TrackScroll(tpRepeat, QPoint(40, 40), 1260);
    EXPECT_EQ(f.box->scrollState().v, 30);
    // After tpEnd, repeats are ignored even over the arrow.
    f.box->TrackScroll(tpEnd, down, 1270);
    f.box->TrackScroll(tpRepeat, down, 1300);
    EXPECT_EQ(f.box->scrollState().v, 30);

    // Dragging the thumb maps the mouse movement onto the content range.
    f.box->ScrollTo(0, 0);
    f.box->TrackScroll(tpBegin, QPoint(90, 20), 0);
    // The free track is 68-11 = 57 pixels, so a 57-pixel drag covers the whole range, 1000-100 =
    // 900.
    f.box->TrackScroll(tpMove, QPoint(90, 20 + 57), 10); // the whole free track
    EXPECT_EQ(f.box->scrollState().v, 900);
    f.box->TrackScroll(tpEnd, QPoint(90, 77), 20);
}

TEST(Scrolling, ScrollIntoView) {
    Fixture f(300, 300);
    const QRect cr = f.box->ContentRect();
    // Both axes overflow, so both bars show and each view side is 84. The target's bottom edge
    // (220) and right edge (170) are scrolled just into view, giving 220-84 = 136 and 170-84 = 86.
    f.box->ScrollIntoView(QRect(cr.left() + 150, cr.top() + 200, 20, 20));
    EXPECT_EQ(f.box->scrollState().v, 220 - f.box->scrollState().viewH);
    EXPECT_EQ(f.box->scrollState().h, 170 - f.box->scrollState().viewW);
}
