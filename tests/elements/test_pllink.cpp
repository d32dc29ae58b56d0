// Labels, links and the template elements: effective layout and template
// looks, mouse states, page targets and page ranges, references that survive
// deletion, reading and writing.
#include "documents/pagecontainer.h"
#include "elements/pllink.h"
#include "elements/plpagecontrol.h"
#include "elements/templates.h"
#include "generator/warnings.h"
#include "model/messages.h"
#include "model/resolve.h"

#include "qtprint.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <vector>

using namespace pl;

namespace pl {
// These overloads let gtest print TState and TLinkType values in failure messages. A state prints
// as its number, and a link type prints by its enum name.
inline void PrintTo(TState s, std::ostream* os) { *os << "state " << int(s); }
inline void PrintTo(TLinkType t, std::ostream* os) { *os << enumInfo<TLinkType>().name(t); }
} // namespace pl

namespace {

// Tests compare resolvedColor against this value to tell whether the link template's color
// applies. A link without a link look must not resolve to it.
constexpr TCSSColor Blue = 0xFF0000; // bits 16-23 are blue

// A document whose root page holds `elements` (written with LF, read with CRLF).
QByteArray document(const char* elements) {
    // Builds a container with a fixed 800 by 600 root page named index and splices `elements` in
    // just before that page closes. The elements must therefore be indented by four spaces and
    // close their own objects.
    QByteArray text = QByteArray("object PageContainer1: TPageContainer1\n"
                                 "  MarkContentBegin = True\n"
                                 "  object index: TplPage\n"
                                 "    Left = 0\n    Top = 0\n    Width = 800\n    Height = 600\n"
                                 "    AutoSizeXY = asNone\n    UseIFrame = False\n") +
                      elements + "  end\nend\n";
    // Every LF is replaced after concatenation, so fixtures can be written with plain \n. The text
    // that toText writes back is compared in this CRLF form elsewhere.
    return text.replace("\n", "\r\n");
}

// Fails the test, showing the warning text, when loading produced any warning line. Because
// ASSERT_EQ in a void helper returns only from the helper, the calling test carries on after a
// failure, and its own null checks then stop it.
void load(TPageContainer& doc, const QByteArray& text) {
    TWarnings errors;
    doc.loadFromBytes(text, errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
}

// Returns null both when no component has the name and when it is of another class. Callers check
// the result with ASSERT_TRUE before using it.
template <class T> T* get(const TPageContainer& doc, const char* name) {
    return dynamic_cast<T*>(doc.findComponent(QString::fromLatin1(name)));
}

// Creates a T with doc as owner, gives it the name, and places it under parent. That name is what
// findComponent and the pending-reference tests later match.
template <class T> T* add(TPageContainer& doc, TControlBase* parent, const char* name) {
    auto* e = new T;
    e->setOwner(&doc);
    e->setName(QString::fromLatin1(name));
    e->setParent(parent);
    return e;
}

// Tests use this to check that giving a link a target page registers it with the page control
// holding that page. They also check that clearing or losing that target removes it again.
bool registered(const TplPageControl* pc, const TplCustomPanel* link) {
    const auto& links = pc->activatingLinks();
    return std::find(links.begin(), links.end(), link) != links.end();
}

// Root page > Outer (pages O0, O1 active) ; O1 > Tabs (pages P0 active .. P5).
const char* const nestedControls = "    object Outer: TplPageControl\n"
                                   "      ActivePage = O1\n"
                                   "      object O0: TplPage\n      end\n"
                                   "      object O1: TplPage\n"
                                   "        object Tabs: TplPageControl\n"
                                   "          ActivePage = P0\n"
                                   "          object P0: TplPage\n          end\n"
                                   "          object P1: TplPage\n          end\n"
                                   "          object P2: TplPage\n          end\n"
                                   "          object P3: TplPage\n          end\n"
                                   "          object P4: TplPage\n          end\n"
                                   "          object P5: TplPage\n          end\n"
                                   "        end\n"
                                   "      end\n"
                                   "    end\n";

} // namespace

// ---- layout and template looks

TEST(LinkLayout, TemplateLookFollowsTheEffectiveLayout) {
    // Without any target, an ltAuto link resolves to ltText, has no template and shows none of the
    // link look.
    TPageContainer doc;
    auto* link = add<TplLink>(doc, doc.mainPage(), "L");
    EXPECT_EQ(link->EffectiveLayout(), ltText);
    EXPECT_EQ(link->TypeTemplate(), nullptr);
    EXPECT_NE(link->resolvedColor(), Blue);
    EXPECT_FALSE(link->underline());

    // A URL target alone moves the effective layout to ltLink. The blue color, the underline and
    // the pointer cursor then come from the "a" template.
    link->setLink(QStringLiteral("https://example.com/"));
    EXPECT_EQ(link->EffectiveLayout(), ltLink);
    EXPECT_EQ(link->TypeTemplate(), FindTemplate(QStringLiteral("a")));
    EXPECT_EQ(link->resolvedColor(), Blue);
    EXPECT_TRUE(link->underline());
    EXPECT_EQ(link->resolvedCursor(), ccuPointer);
    EXPECT_FALSE(link->CentersVertically());
    // The look comes from the template: the link's own style stays empty.
    EXPECT_EQ(link->style()->color(), CSSColorUndefined);
    EXPECT_TRUE(link->style()->textDecoration().isEmpty());

    // An explicit ltButton switches to the "button" template. Edges 1 to 4 all get an outset
    // border of width 2, the cursor is the default one, there is no underline, and the content
    // centres vertically.
    link->setLayout(ltButton);
    EXPECT_EQ(link->TypeTemplate(), FindTemplate(QStringLiteral("button")));
    EXPECT_EQ(link->resolvedCursor(), ccuDefault);
    for (int edge = 1; edge <= 4; ++edge) {
        EXPECT_EQ(link->resolvedBorderWidth(edge), 2) << edge;
        EXPECT_EQ(link->resolvedBorderStyle(edge), cbsOutset) << edge;
    }
    EXPECT_FALSE(link->underline());
    EXPECT_TRUE(link->CentersVertically());

    // Setting ltText again drops the template while the URL target remains, so a layout set on the
    // link wins over the target.
    link->setLayout(ltText);
    EXPECT_EQ(link->TypeTemplate(), nullptr);
    EXPECT_NE(link->resolvedColor(), Blue);
}

TEST(LinkLayout, UseChainGivesTheFirstLayoutSet) {
    // Chain: Link -> Middle -> Base; Middle is a link, or a panel when middle < 0.
    struct Case {
        // own is Link's layout, target says whether Link gets a URL, middle is Middle's layout or
        // -1 for a panel, base is Base's layout, and expected is Link's effective layout.
        TLinkType own;
        bool target;
        int middle;
        TLinkType base;
        TLinkType expected;
    };
    // In row two, own is ltAuto, so the chain is searched and Middle's ltText is the first layout
    // set; that wins over Base's ltButton. Row eight shows that an own layout ends the search at
    // once. Rows six and seven show that an all-ltAuto chain falls back to ltText or ltLink by the
    // target.
    const Case cases[] = {
        {ltAuto, true, ltAuto, ltButton, ltButton},
        {ltAuto, true, ltText, ltButton, ltText},
        {ltAuto, true, -1, ltButton, ltButton},   // a panel in the chain is passed over
        {ltAuto, false, ltLink, ltButton, ltText}, // a link look needs a target
        {ltAuto, true, ltLink, ltButton, ltLink},
        {ltAuto, false, ltAuto, ltAuto, ltText},   // the class default, without a target
        {ltAuto, true, ltAuto, ltAuto, ltLink},
        {ltLink, true, ltText, ltButton, ltLink},
        {ltButton, false, ltText, ltText, ltButton},
    };
    // Each row gets a fresh document, so the fixed names Base, Middle and Link never meet names
    // left over from an earlier row.
    for (const Case& c : cases) {
        TPageContainer doc;
        auto* base = add<TplLink>(doc, doc.mainPage(), "Base");
        base->setLayout(c.base);
        TplCustomPanel* middle = nullptr;
        if (c.middle < 0) {
            middle = add<TplPanel>(doc, doc.mainPage(), "Middle");
        } else {
            auto* m = add<TplLink>(doc, doc.mainPage(), "Middle");
            m->setLayout(TLinkType(c.middle));
            middle = m;
        }
        // The chain is wired from the far end: Middle uses Base, then Link uses Middle. Link's own
        // layout and target are set after its Use.
        middle->SetUse(base);
        auto* link = add<TplLink>(doc, doc.mainPage(), "Link");
        link->SetUse(middle);
        link->setLayout(c.own);
        if (c.target) link->setLink(QStringLiteral("x.html"));
        EXPECT_EQ(link->EffectiveLayout(), c.expected)
            << "own " << int(c.own) << " target " << c.target << " middle " << c.middle << " base " << int(c.base);
    }
}

// ---- mouse states

TEST(LinkStates, StateFromMouse) {
    // These are single-bit option sets. `none` clears every option, so in those rows only the Down
    // flag and the layout decide the result.
    constexpr TAnchorOptions none = 0, mouseDown = optionBit(loDownIfMouseDown), noOver = optionBit(loNoOverIfDown),
                             ifOver = optionBit(loDownIfOver);
    struct Case {
        const char* what;
        TAnchorOptions options;
        bool down;
        TLinkType layout;
        bool over, pressed;
        TState expected;
    };
    // Each row gives the options, the link's Down flag, the layout, then the over and pressed
    // arguments of StateFromMouse. A press shows down only with loDownIfMouseDown or for a button.
    // loNoOverIfDown turns any over-and-down result into plain down. With loDownIfOver, hovering
    // alone counts as down.
    const Case cases[] = {
        {"idle", DefaultLinkOptions, false, ltAuto, false, false, hsNormal},
        {"hovered", DefaultLinkOptions, false, ltAuto, true, false, hsOver},
        {"down", none, true, ltAuto, false, false, hsDown},
        {"down and hovered", none, true, ltAuto, true, false, hsOverDown},
        {"down and hovered, no over if down", noOver, true, ltAuto, true, false, hsDown},
        {"pressed with mouse-down option", mouseDown, false, ltAuto, true, true, hsOverDown},
        {"pressed outside with mouse-down option", mouseDown, false, ltAuto, false, true, hsDown},
        {"pressed without the option", none, false, ltAuto, true, true, hsOver},
        {"pressed button without the option", none, false, ltButton, true, true, hsOverDown},
        {"down if over", ifOver, false, ltAuto, true, false, hsOverDown},
        {"down if over, not hovered", ifOver, false, ltAuto, false, false, hsNormal},
        {"down if over, no over if down", ifOver | noOver, false, ltAuto, true, false, hsDown},
    };
    // Each row uses a new link, with options set before Down and layout, so no state carries over
    // between rows.
    for (const Case& c : cases) {
        TPageContainer doc;
        auto* link = add<TplLink>(doc, doc.mainPage(), "L");
        link->setOptions(c.options);
        link->setDown(c.down);
        link->setLayout(c.layout);
        EXPECT_EQ(link->StateFromMouse(c.over, c.pressed), c.expected) << c.what;
    }
}

TEST(LinkStates, EffectiveOptionsComeFromTheUseChain) {
    constexpr TAnchorOptions noAuto = optionBit(loNoAuto), ifOver = optionBit(loDownIfOver),
                             noOver = optionBit(loNoOverIfDown), url = optionBit(loDownIfURL);
    // Chain: Link -> Middle -> Base; Middle is a panel when its options are negative.
    struct Case {
        // Plain int fields let -1 mark a panel in the middle place, which no TAnchorOptions value
        // would.
        int own, middle, base, expected;
    };
    // The first link along the chain whose own options include loNoAuto supplies all of its
    // options. In row two, Link has only loDownIfURL and Middle has loNoAuto|loDownIfOver, so
    // Middle's set is the result and Base is never reached. When no link sets loNoAuto, the last
    // link of the chain gives its options.
    const Case cases[] = {
        {noAuto | url, noAuto | ifOver, ifOver, noAuto | url}, // its own, with loNoAuto
        {url, noAuto | ifOver, noAuto | noOver, noAuto | ifOver},
        {url, ifOver, noAuto | noOver, noAuto | noOver},
        {url, ifOver, noOver, noOver}, // nobody sets loNoAuto: the last link
        {url, -1, noOver, noOver},     // a panel in the chain is passed over
    };
    for (const Case& c : cases) {
        TPageContainer doc;
        auto* base = add<TplLink>(doc, doc.mainPage(), "Base");
        base->setOptions(TAnchorOptions(c.base));
        TplCustomPanel* middle = nullptr;
        if (c.middle < 0) {
            middle = add<TplPanel>(doc, doc.mainPage(), "Middle");
        } else {
            auto* m = add<TplLink>(doc, doc.mainPage(), "Middle");
            m->setOptions(TAnchorOptions(c.middle));
            middle = m;
        }
        middle->SetUse(base);
        auto* link = add<TplLink>(doc, doc.mainPage(), "Link");
        link->SetUse(middle);
        link->setOptions(TAnchorOptions(c.own));
        EXPECT_EQ(int(link->EffectiveOptions()), c.expected) << c.own << " " << c.middle << " " << c.base;
    }
}

TEST(LinkStates, HoverShowsDownWhenTheUseElementSaysSo) {
    TPageContainer doc;
    auto* base = add<TplLink>(doc, doc.mainPage(), "Base");
    // Base sets loNoAuto, so any link using it without loNoAuto of its own takes Base's
    // loDownIfDown... rather, Base's loDownIfOver, and with it over-and-down on hover.
    base->setOptions(optionBit(loNoAuto) | optionBit(loDownIfOver));
    // Three own option sets are tried: none, the defaults, and loNoOverIfDown alone. Each lacks
    // loNoAuto, so each gives way to Base.
    for (TAnchorOptions own : {TAnchorOptions(0), DefaultLinkOptions, TAnchorOptions(optionBit(loNoOverIfDown))}) {
        auto* link = add<TplLink>(doc, doc.mainPage(), "Link");
        link->SetUse(base);
        link->setOptions(own);
        EXPECT_EQ(link->StateFromMouse(true, false), hsOverDown) << int(own);
        EXPECT_EQ(link->StateFromMouse(false, false), hsNormal) << int(own);
        // Its own loNoAuto makes its own options count.
        link->setOptions(TAnchorOptions(own | optionBit(loNoAuto)));
        // With its own options counting, hovering is plain over, because none of the three own
        // sets holds loDownIfOver.
        EXPECT_EQ(link->StateFromMouse(true, false), hsOver) << int(own);
        // Each pass deletes its link before the next pass creates another one named Link.
        delete link;
    }
    // Adding loNoOverIfDown to Base turns a follower's hover result from over-and-down into plain
    // down.
    base->setOptions(TAnchorOptions(base->options() | optionBit(loNoOverIfDown)));
    auto* link = add<TplLink>(doc, doc.mainPage(), "Link");
    link->SetUse(base);
    EXPECT_EQ(link->StateFromMouse(true, false), hsDown);
}

TEST(LinkStates, UsersFollowChangesOfTheirUseElement) {
    TPageContainer doc;
    auto* base = add<TplLink>(doc, doc.mainPage(), "Base");
    auto* link = add<TplLink>(doc, doc.mainPage(), "Link");
    link->SetUse(base);
    // The mouse state is stored on the link, and state() derives the look from it. Later changes
    // made only to Base therefore show up here without touching Link.
    link->setMouseInside(true);
    link->setPressed(false);
    ASSERT_EQ(link->state(), hsOver);
    // Link has no loNoAuto of its own, since the defaults lack it. Base's new
    // loNoAuto|loDownIfOver therefore takes over, and hovering becomes over-and-down.
    base->setOptions(optionBit(loNoAuto) | optionBit(loDownIfOver));
    EXPECT_EQ(link->state(), hsOverDown);

    // Pressing shows down only for a button once the options lack loDownIfMouseDown.
    base->setOptions(optionBit(loNoAuto));
    link->setPressed(true);
    ASSERT_EQ(link->state(), hsOver);
    // Link's own layout stays ltAuto, so Base's ltButton becomes its effective layout, and the
    // press now shows down.
    base->setLayout(ltButton);
    EXPECT_EQ(link->state(), hsOverDown);

    // A change to PreferDownStyles on a Use element must repaint the links that use it, which
    // shows as a rise in Link's repaint counter.
    const int repaints = link->repaintCount();
    base->setPreferDownStyles(false);
    EXPECT_GT(link->repaintCount(), repaints);
}

TEST(LinkStates, OverAndDownStyleOrderFollowsPreferDownStyles) {
    // Three distinct colors, one per mouse style, so the resolved color tells which style supplied
    // it.
    constexpr TCSSColor over = 0x0000AA, down = 0x00BB00, overDown = 0xCC0000;
    // Chain: Link -> Middle -> Base, where Middle and Base set PreferDownStyles
    // (-1: that element is a panel, or absent for Base).
    struct Case {
        // own is Link's PreferDownStyles. middle and base are 1 or 0 for true or false, or -1 for
        // a panel in the middle place or no Base. overDownSet says whether the over-and-down style
        // gets its own color.
        bool own;
        int middle, base;
        bool overDownSet;
        TCSSColor expected;
    };
    // When the over-and-down style sets a color, that color wins. Otherwise PreferDownStyles true
    // takes the down color and false takes the over color. The value comes from the last link of
    // the chain: in row seven, Link true, Middle true and Base false give over. A panel in the
    // middle place leaves Link's own value.
    const Case cases[] = {
        {true, -1, -1, false, down},
        {false, -1, -1, false, over},
        {true, -1, -1, true, overDown},
        {false, -1, -1, true, overDown},
        {true, 0, -1, false, over},  // the Use element's value counts
        {false, 1, -1, false, down},
        {true, 1, 0, false, over},   // the last dynamic label of the chain
        {false, 0, 1, false, down},
    };
    for (const Case& c : cases) {
        TPageContainer doc;
        TplLink* base = nullptr;
        if (c.base >= 0) {
            base = add<TplLink>(doc, doc.mainPage(), "Base");
            base->setPreferDownStyles(c.base == 1);
        }
        TplCustomPanel* middle = nullptr;
        if (c.middle < 0) {
            middle = add<TplPanel>(doc, doc.mainPage(), "Middle");
        } else {
            auto* m = add<TplLink>(doc, doc.mainPage(), "Middle");
            m->setPreferDownStyles(c.middle == 1);
            middle = m;
        }
        if (base) middle->SetUse(base);
        auto* link = add<TplLink>(doc, doc.mainPage(), "Link");
        link->SetUse(middle);
        link->setPreferDownStyles(c.own);
        link->GetStyle(hsOver)->setColor(over);
        link->GetStyle(hsDown)->setColor(down);
        if (c.overDownSet) link->GetStyle(hsOverDown)->setColor(overDown);
        // While the scope lives, resolvedColor is evaluated against Link's over-and-down style.
        // With that style's color unset, the rows above show the color coming from the down or the
        // over style.
        EvaluationStyleScope scope(link, link->GetStyle(hsOverDown));
        EXPECT_EQ(link->resolvedColor(), c.expected)
            << c.own << " " << c.middle << " " << c.base << " " << c.overDownSet;
    }
}

// ---- page targets

TEST(LinkPages, TargetPageIsCurrentOnlyWhenShownAllTheWayUp) {
    TPageContainer doc;
    load(doc, document(nestedControls));
    auto* outer = get<TplPageControl>(doc, "Outer");
    auto* tabs = get<TplPageControl>(doc, "Tabs");
    auto* p0 = get<TplPage>(doc, "P0");
    auto* p1 = get<TplPage>(doc, "P1");
    ASSERT_TRUE(outer && tabs && p0 && p1);
    // Three links into Tabs: First to the shown P0, Second to P1, and Range from P0 over two more
    // pages. Giving each a link page registers it with Tabs.
    auto* first = add<TplLink>(doc, doc.mainPage(), "First");
    first->setLinkPage(p0);
    auto* second = add<TplLink>(doc, doc.mainPage(), "Second");
    second->setLinkPage(p1);
    auto* range = add<TplLink>(doc, doc.mainPage(), "Range");
    range->setLinkPage(p0);
    range->setPageRange(2);
    EXPECT_TRUE(registered(tabs, first) && registered(tabs, second) && registered(tabs, range));

    EXPECT_TRUE(first->TargetPageIsCurrent());
    EXPECT_FALSE(second->TargetPageIsCurrent());
    EXPECT_FALSE(range->TargetPageIsCurrent()); // ranges count only with dynamic navigation
    EXPECT_EQ(first->state(), hsDown);          // loDownIfURL

    // Activate(nullptr) returns true and switches Tabs to P1. The states of both First and Second
    // change with it, with no further call.
    ASSERT_TRUE(second->Activate(nullptr));
    EXPECT_EQ(tabs->activePage(), p1);
    EXPECT_FALSE(first->TargetPageIsCurrent());
    EXPECT_TRUE(second->TargetPageIsCurrent());
    EXPECT_EQ(first->state(), hsNormal);
    EXPECT_EQ(second->state(), hsDown);
    // Clearing all options removes loDownIfURL, so a current target no longer makes the link look
    // down.
    second->setOptions(0);
    EXPECT_EQ(second->state(), hsNormal);

    // The outer control shows another page: nothing inside it is current.
    outer->setActivePage(get<TplPage>(doc, "O0"));
    EXPECT_FALSE(second->TargetPageIsCurrent());
    // Activating shows the way to the page through every control.
    ASSERT_TRUE(first->Activate(nullptr));
    EXPECT_EQ(outer->activePage(), get<TplPage>(doc, "O1"));
    EXPECT_EQ(tabs->activePage(), p0);
    EXPECT_TRUE(first->TargetPageIsCurrent());

    // Pages outside page controls: only the root page is current.
    auto* home = add<TplLink>(doc, doc.mainPage(), "Home");
    home->setLinkPage(doc.mainPage());
    EXPECT_TRUE(home->TargetPageIsCurrent());
    // A page directly inside the root page, not inside any page control, is never current.
    // Activate returns false for it.
    auto* nested = add<TplPage>(doc, doc.mainPage(), "Nested");
    home->setLinkPage(nested);
    EXPECT_FALSE(home->TargetPageIsCurrent());
    EXPECT_FALSE(home->Activate(nullptr));
}

TEST(LinkPages, ActivationUpdatesLinksOfEveryControlItSwitched) {
    TPageContainer doc;
    load(doc, document(nestedControls));
    // After loading, O1 is shown and holds Tabs with P0 active, so ToP0 starts down and ToO0
    // starts normal.
    auto* toO0 = add<TplLink>(doc, doc.mainPage(), "ToO0");
    auto* toP0 = add<TplLink>(doc, doc.mainPage(), "ToP0");
    auto* toP1 = add<TplLink>(doc, doc.mainPage(), "ToP1");
    toO0->setLinkPage(get<TplPage>(doc, "O0"));
    toP0->setLinkPage(get<TplPage>(doc, "P0"));
    toP1->setLinkPage(get<TplPage>(doc, "P1"));
    ASSERT_EQ(toO0->state(), hsNormal);
    ASSERT_EQ(toP0->state(), hsDown);

    // Showing O0 hides O1 and with it P0.
    toO0->Activate(nullptr);
    EXPECT_EQ(toO0->state(), hsDown);
    EXPECT_EQ(toP0->state(), hsNormal);
    // Showing P1 brings O1 back.
    toP1->Activate(nullptr);
    // One Activate of ToP1 changes all three states. It updates the links registered with Outer as
    // well as those of Tabs, the control that holds P1.
    EXPECT_EQ(toO0->state(), hsNormal);
    EXPECT_EQ(toP0->state(), hsNormal);
    EXPECT_EQ(toP1->state(), hsDown);
}

TEST(LinkPages, DynamicNavigationFollowsTheLastActivatingLink) {
    TPageContainer doc;
    load(doc, document(nestedControls));
    auto* tabs = get<TplPageControl>(doc, "Tabs");
    ASSERT_TRUE(tabs);
    // With dynamic navigation on, a shown target page is current only for the link that last
    // activated it. A range link is current on each page of its range.
    tabs->setDynamicNavigation(true);
    auto* a = add<TplLink>(doc, doc.mainPage(), "A");
    auto* b = add<TplLink>(doc, doc.mainPage(), "B");
    auto* range = add<TplLink>(doc, doc.mainPage(), "Range");
    a->setLinkPage(get<TplPage>(doc, "P1"));
    b->setLinkPage(get<TplPage>(doc, "P1"));
    range->setLinkPage(get<TplPage>(doc, "P1"));
    // This range runs from P1 over two more pages, P1 to P3.
    range->setPageRange(2);

    a->Activate(nullptr);
    EXPECT_TRUE(a->TargetPageIsCurrent());
    EXPECT_FALSE(b->TargetPageIsCurrent()); // same page, but not the link that showed it
    b->Activate(nullptr);
    EXPECT_FALSE(a->TargetPageIsCurrent());
    EXPECT_TRUE(b->TargetPageIsCurrent());
    EXPECT_EQ(a->state(), hsNormal);
    EXPECT_EQ(b->state(), hsDown);
    // A range link stays current on every page of its range.
    for (const char* shown : {"P2", "P3", "P1"}) {
        range->Activate(nullptr);
        EXPECT_EQ(tabs->activePage()->name(), QString::fromLatin1(shown));
        EXPECT_TRUE(range->TargetPageIsCurrent()) << shown;
    }
    // Showing P4 directly, outside P1 to P3, leaves the range link not current.
    tabs->setActivePage(get<TplPage>(doc, "P4"));
    EXPECT_FALSE(range->TargetPageIsCurrent());
}

TEST(LinkPages, PageRangeStepsThroughItsPagesAndWraps) {
    struct Case {
        // linkPage indexes Tabs->pages(), so P0 is 0. range is the signed page count past the link
        // page.
        int linkPage, range;
        const char* start;
        const char* end;
        std::vector<const char*> shown; // after each activation, from P0 active
    };
    // A positive range runs forward from the link page. A negative one starts |range| pages
    // further on and steps backward to the link page: page 1 with -2 starts at P3, ends at P1, and
    // clicks go P3, P2, P1, then wrap. Counts past the last page stop at P5, as 5000 and -5000
    // show. A range of 0 keeps only the link page. Every row starts with P0 shown, outside the
    // range, so the first click goes to the start.
    const std::vector<Case> cases = {
        {1, 2, "P1", "P3", {"P1", "P2", "P3", "P1", "P2"}},
        {1, 5000, "P1", "P5", {"P1", "P2", "P3", "P4", "P5", "P1"}},
        {1, -2, "P3", "P1", {"P3", "P2", "P1", "P3", "P2"}},
        {3, -5000, "P5", "P3", {"P5", "P4", "P3", "P5"}},
        {2, 0, "P2", "P2", {"P2", "P2"}},
    };
    for (const Case& c : cases) {
        TPageContainer doc;
        load(doc, document(nestedControls));
        auto* tabs = get<TplPageControl>(doc, "Tabs");
        ASSERT_TRUE(tabs);
        auto* link = add<TplLink>(doc, doc.mainPage(), "L");
        // The indexes used in the rows stay within the six pages P0 to P5.
        link->setLinkPage(tabs->pages()[std::size_t(c.linkPage)]);
        link->setPageRange(c.range);
        TplPage *start = nullptr, *end = nullptr;
        // PageRangeEnds fills both out-parameters. They start as null, so the ASSERT catches a
        // call that leaves either unset.
        link->PageRangeEnds(start, end);
        ASSERT_TRUE(start && end);
        EXPECT_EQ(start->name(), QString::fromLatin1(c.start)) << c.range;
        EXPECT_EQ(end->name(), QString::fromLatin1(c.end)) << c.range;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            ASSERT_TRUE(link->Activate(nullptr));
            EXPECT_EQ(tabs->activePage()->name(), QString::fromLatin1(c.shown[i])) << c.range << " click " << i;
        }
    }
}

// ---- targets and references

TEST(LinkTargets, SettingOneTargetClearsTheOthers) {
    TPageContainer doc;
    load(doc, document(nestedControls));
    auto* p1 = get<TplPage>(doc, "P1");
    auto* tabs = get<TplPageControl>(doc, "Tabs");
    ASSERT_TRUE(p1 && tabs);
    auto* near = add<TplPanel>(doc, p1, "Near");
    auto* link = add<TplLink>(doc, doc.mainPage(), "L");

    // URL, page and anchor compete. Setting the URL after a page and an anchor clears both and
    // removes the link from Tabs' list.
    link->setLinkPage(p1);
    link->setLinkAnchor(near);
    link->setLink(QStringLiteral("https://example.com/"));
    EXPECT_EQ(link->linkPage(), nullptr);
    EXPECT_EQ(link->linkAnchor(), nullptr);
    EXPECT_FALSE(registered(tabs, link));

    // Setting an anchor clears the URL in turn.
    link->setLinkAnchor(near);
    EXPECT_TRUE(link->link().isEmpty());
    link->setLink(QStringLiteral("x.html"));
    link->setLinkAnchor(near);
    // The page clears the URL set just before, but the anchor set between them survives, because
    // Near lies inside P1.
    link->setLinkPage(p1);
    EXPECT_TRUE(link->link().isEmpty());
    EXPECT_EQ(link->linkAnchor(), near); // same top-level page: kept

    // A framed page is a document of its own: the anchor cannot stay.
    auto* frame = add<TplPage>(doc, doc.mainPage(), "Frame");
    frame->setUseIFrame(true);
    link->setLinkPage(frame);
    EXPECT_EQ(link->linkPage(), frame);
    EXPECT_EQ(link->linkAnchor(), nullptr);
    // Frame is not a page of Tabs, so moving the target there also removes the link from Tabs'
    // list.
    EXPECT_FALSE(registered(tabs, link));
}

TEST(LinkTargets, AnchorInAnotherTopLevelPageIsRefused) {
    TPageContainer doc;
    // Frame has UseIFrame set, so the top-level page of Inside is Frame. Near, directly on the
    // root page, has index as its top-level page.
    load(doc, document("    object Near: TplPanel\n    end\n"
                       "    object Frame: TplPage\n"
                       "      UseIFrame = True\n"
                       "      object Inside: TplPanel\n      end\n"
                       "    end\n"
                       "    object L: TplLink\n      LinkAnchor = Near\n    end\n"));
    auto* link = get<TplLink>(doc, "L");
    auto* near = get<TplPanel>(doc, "Near");
    auto* inside = get<TplPanel>(doc, "Inside");
    auto* frame = get<TplPage>(doc, "Frame");
    ASSERT_TRUE(link && near && inside && frame);
    ASSERT_EQ(link->linkAnchor(), near);
    EXPECT_EQ(TopLevelPage(inside), frame);
    EXPECT_EQ(TopLevelPage(near), doc.mainPage());

    // Returns the text of the PlError that setLinkAnchor throws, or an empty string when the
    // anchor is accepted.
    auto refusal = [&](TplCustomPanel* anchor) {
        try {
            link->setLinkAnchor(anchor);
        } catch (const PlError& e) {
            return e.text();
        }
        return QString();
    };
    // Without a target page, the anchor must sit in the link's own top-level page, index here. A
    // refused anchor leaves the previous one in place.
    EXPECT_EQ(refusal(inside), QStringLiteral("L: The LinkAnchor component must belong to form index"));
    EXPECT_EQ(link->linkAnchor(), near);
    // With a target page, the anchor belongs beside the page.
    link->setLinkPage(frame);
    EXPECT_EQ(refusal(inside), QString());
    EXPECT_EQ(link->linkAnchor(), inside);
    // The rule turns around once Frame is the target page: Near, in index, is now the one refused,
    // and Inside stays.
    EXPECT_EQ(refusal(near), QStringLiteral("L: The LinkAnchor component must belong to form Frame"));
    EXPECT_EQ(link->linkAnchor(), inside);
}

TEST(LinkTargets, DeletedTargetsComeBackThroughTheirNames) {
    TPageContainer doc;
    load(doc, document(nestedControls));
    auto* tabs = get<TplPageControl>(doc, "Tabs");
    ASSERT_TRUE(tabs);
    auto* anchor = add<TplPanel>(doc, get<TplPage>(doc, "P2"), "Spot");
    auto* link = add<TplLink>(doc, doc.mainPage(), "L");
    link->setLinkPage(get<TplPage>(doc, "P2"));
    link->setLinkAnchor(anchor);
    ASSERT_TRUE(registered(tabs, link));

    delete get<TplPage>(doc, "P2"); // takes the anchor with it
    EXPECT_EQ(link->linkPage(), nullptr);
    EXPECT_EQ(link->linkAnchor(), nullptr);
    // The names of the deleted targets are kept as pending references, and the link is no longer
    // listed by Tabs.
    EXPECT_EQ(link->pendingLinkPage(), QStringLiteral("P2"));
    EXPECT_EQ(link->pendingLinkAnchor(), QStringLiteral("Spot"));
    EXPECT_FALSE(registered(tabs, link));
    QStringList unresolved;
    // With a list, ResolvePendingUse reports the names it could not find, the page before the
    // anchor.
    link->ResolvePendingUse(&unresolved);
    EXPECT_EQ(unresolved, (QStringList{QStringLiteral("P2"), QStringLiteral("Spot")}));

    // Nothing of that name yet: the names wait.
    link->ResolvePendingUse(nullptr);
    EXPECT_EQ(link->pendingLinkPage(), QStringLiteral("P2"));

    // Recreating a page P2 in Tabs with a panel Spot lets the next resolve bind both, clear the
    // pending names, and register the link with Tabs again.
    auto* again = add<TplPage>(doc, tabs, "P2");
    auto* spot = add<TplPanel>(doc, again, "Spot");
    link->ResolvePendingUse(nullptr);
    EXPECT_EQ(link->linkPage(), again);
    EXPECT_EQ(link->linkAnchor(), spot);
    EXPECT_TRUE(link->pendingLinkPage().isEmpty());
    EXPECT_TRUE(link->pendingLinkAnchor().isEmpty());
    EXPECT_TRUE(registered(tabs, link));
}

TEST(LinkTargets, DestroyingAPageControlLeavesItsLinksUsable) {
    TPageContainer doc;
    load(doc, document(nestedControls));
    auto* link = add<TplLink>(doc, doc.mainPage(), "L");
    auto* range = add<TplLink>(doc, doc.mainPage(), "Range");
    link->setLinkPage(get<TplPage>(doc, "P1"));
    range->setLinkPage(get<TplPage>(doc, "P4"));
    // Range covers P4 back over three pages. It is activated before Tabs is deleted, so Tabs has
    // been switched by it.
    range->setPageRange(-3);
    range->Activate(nullptr);

    // Deleting Tabs takes its pages with it. Both links then lose their page and report no current
    // page, a refused activation and a normal state.
    delete get<TplPageControl>(doc, "Tabs");
    EXPECT_EQ(doc.findComponent(QStringLiteral("P1")), nullptr); // the pages went with it
    for (TplLink* l : {link, range}) {
        EXPECT_EQ(l->linkPage(), nullptr);
        EXPECT_FALSE(l->TargetPageIsCurrent());
        EXPECT_FALSE(l->Activate(nullptr));
        EXPECT_EQ(l->StateFromMouse(false, false), hsNormal);
    }
    // The lost page's name stays pending, so a later page named P1 could be bound again.
    EXPECT_EQ(link->pendingLinkPage(), QStringLiteral("P1"));
    // Link and Outer are then deleted in turn, with Tabs already gone.
    delete link;
    delete get<TplPageControl>(doc, "Outer");
}

TEST(LinkTargets, ActivationThroughOuterControlsIsForgottenWithTheLink) {
    TPageContainer doc;
    load(doc, document(nestedControls));
    auto* outer = get<TplPageControl>(doc, "Outer");
    ASSERT_TRUE(outer);
    // With O0 shown, reaching P3 also means switching Outer, so Activate leaves the link as the
    // last entry of Outer's activating links.
    outer->setActivePage(get<TplPage>(doc, "O0"));
    auto* link = add<TplLink>(doc, doc.mainPage(), "L");
    link->setLinkPage(get<TplPage>(doc, "P3"));
    ASSERT_TRUE(link->Activate(nullptr));
    EXPECT_EQ(outer->activatingLinks().back(), link);

    // Deleting the link takes it out of Outer's list, which is left empty.
    delete link;
    EXPECT_TRUE(outer->activatingLinks().empty());
    delete outer; // must not reach the deleted link
}

// ---- reading and writing

TEST(LinkReading, ReferencesResolveAfterLoadingAndComputedNamesAreSkipped) {
    // The links come before the pages they name.
    TPageContainer doc;
    // Early names P1 and Spot before either is read and also carries a set of computed properties.
    // Lost uses the quoted SLinkPage and SLinkAnchor forms, naming elements that never exist in
    // this document.
    load(doc, document("    object Early: TplLink\n"
                       "      Text = 'Early'\n"
                       "      LinkPage = P1\n"
                       "      LinkAnchor = Spot\n"
                       "      NeedJS = True\n      NeedID = True\n      Linked = True\n"
                       "      RealLastPage = 'P1'\n      RealLinkPage = 'P1'\n      NotIfUrl = True\n"
                       "      TabTarget = 'x'\n      Href = 'x'\n      IfUrl = 'x'\n      IfDown = True\n"
                       "      IsLine = False\n      ComputedLayout = ltButton\n"
                       "    end\n"
                       "    object Lost: TplLink\n"
                       "      SLinkPage = 'Gone'\n      SLinkAnchor = 'Away'\n"
                       "    end\n"
                       "    object Tabs: TplPageControl\n"
                       "      ActivePage = P1\n"
                       "      object P0: TplPage\n      end\n"
                       "      object P1: TplPage\n"
                       "        object Spot: TplPanel\n        end\n"
                       "      end\n"
                       "    end\n"));
    auto* early = get<TplLink>(doc, "Early");
    auto* lost = get<TplLink>(doc, "Lost");
    auto* tabs = get<TplPageControl>(doc, "Tabs");
    ASSERT_TRUE(early && lost && tabs);
    // Once loading ends, Early's names are bound to the elements, its pending name is empty, and
    // it is registered with Tabs.
    EXPECT_EQ(early->linkPage(), get<TplPage>(doc, "P1"));
    EXPECT_EQ(early->linkAnchor(), get<TplPanel>(doc, "Spot"));
    EXPECT_TRUE(registered(tabs, early));
    EXPECT_EQ(early->EffectiveLayout(), ltLink); // ComputedLayout is not the layout
    EXPECT_EQ(early->pendingLinkPage(), QString());
    // Names that match nothing stay pending and leave the link without a page.
    EXPECT_EQ(lost->linkPage(), nullptr);
    EXPECT_EQ(lost->pendingLinkPage(), QStringLiteral("Gone"));
    EXPECT_EQ(lost->pendingLinkAnchor(), QStringLiteral("Away"));

    // Writing back leaves out every computed property that was read. Bound targets are written as
    // bare names and pending ones as quoted S-properties, each pair in that order.
    const std::string text = doc.toText();
    for (const char* skipped : {"NeedJS", "NeedID", "Linked", "RealLastPage", "RealLinkPage", "NotIfUrl", "TabTarget",
                                "Href", "IfUrl", "IfDown", "IsLine", "ComputedLayout"})
        EXPECT_EQ(text.find(skipped), std::string::npos) << skipped;
    EXPECT_NE(text.find("      LinkPage = P1\r\n      LinkAnchor = Spot\r\n"), std::string::npos);
    EXPECT_NE(text.find("      SLinkPage = 'Gone'\r\n      SLinkAnchor = 'Away'\r\n"), std::string::npos);
}

TEST(LinkReading, StateIsComputedAfterTheWholeDocumentIsRead) {
    // The page control is read after the link's target name; the link's
    // state follows once the active page is known.
    const char* tabs = "    object Tabs: TplPageControl\n"
                       "      ActivePage = P1\n"
                       "      object P0: TplPage\n      end\n"
                       "      object P1: TplPage\n      end\n"
                       "    end\n";
    const char* link = "    object Tab: TplLink\n      LinkPage = P1\n    end\n";
    const char* other = "    object Other: TplLink\n      LinkPage = P0\n      Down = True\n    end\n";
    // Both orders are tried, page control before the links and after them, and the results must be
    // the same.
    for (bool linkFirst : {false, true}) {
        TPageContainer doc;
        const QByteArray elements =
            linkFirst ? QByteArray(link) + other + tabs : QByteArray(tabs) + link + other;
        load(doc, document(elements.constData()));
        auto* tab = get<TplLink>(doc, "Tab");
        auto* otherLink = get<TplLink>(doc, "Other");
        ASSERT_TRUE(tab && otherLink);
        EXPECT_TRUE(tab->TargetPageIsCurrent()) << linkFirst;
        // Other targets P0, which Tabs does not show, yet Down = True still makes it look down.
        EXPECT_FALSE(otherLink->TargetPageIsCurrent()) << linkFirst;
        EXPECT_EQ(otherLink->state(), hsDown) << linkFirst;
        // Tab's target P1 is the active page, and the default options include loDownIfURL, so it
        // looks down even when it was read before Tabs.
        EXPECT_EQ(tab->state(), hsDown) << linkFirst;
    }
}

TEST(LinkReading, DocumentWithLinksIsWrittenBackAsRead) {
    // The fixture is in the exact form toText writes, with the properties the writer emits in its
    // order. Item uses Menu before Menu is read, Jump in the framed page names P2 and Menu, and
    // Lost keeps a pending page.
    const QByteArray text = R"(object PageContainer1: TPageContainer1
  Left = 200
  Top = 100
  Width = 800
  Height = 600
  Caption = 'Untitled'
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  MarkContentBegin = True
  object index: TplPage
    Left = 0
    Top = 0
    Width = 800
    Height = 600
    AutoSizeXY = asNone
    UseIFrame = False
    object Item: TplLink
      Left = 0
      Top = 0
      Width = 100
      Height = 20
      Use = Menu
      AutoSizeXY = asXY
      Text = 'A'#10'B'
      PreferDownStyles = True
      Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
      Down = True
      Link = 'https://example.com/'
      Target = '_blank'
    end
    object Tabs: TplPageControl
      Left = 0
      Top = 0
      Width = 24
      Height = 24
      ActivePage = P1
      FixedHeight = False
      DynamicNavigation = True
      object P0: TplPage
        Left = 0
        Top = 30
        Width = 300
        Height = 100
        AutoSizeXY = asNone
        UseIFrame = False
      end
      object P1: TplPage
        Left = 0
        Top = 30
        Width = 300
        Height = 100
        AutoSizeXY = asNone
        UseIFrame = False
      end
      object P2: TplPage
        Left = 0
        Top = 30
        Width = 300
        Height = 100
        AutoSizeXY = asNone
        UseIFrame = False
      end
    end
    object Frame: TplPage
      Left = 0
      Top = 200
      Width = 400
      Height = 100
      AutoSizeXY = asNone
      UseIFrame = True
      object Jump: TplLink
        Left = 0
        Top = 0
        Width = 100
        Height = 20
        AutoSizeXY = asXY
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        LinkPage = P2
        LinkAnchor = Menu
        FormButtonType = fbSubmit
      end
      object Lost: TplLink
        Left = 0
        Top = 20
        Width = 100
        Height = 20
        AutoSizeXY = asXY
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        SLinkPage = 'Gone'
      end
    end
    object Menu: TplLink
      Left = 0
      Top = 300
      Width = 100
      Height = 20
      AutoSizeXY = asXY
      Text = 'Next'
      StyleDown.Color = 65280
      StyleOver.Color = 255
      StyleOverDown.Color = 1193046
      Layout = ltButton
      PreferDownStyles = False
      Options = [loNoAuto, loDownIfOver, loNoOverIfDown]
      LinkPage = P1
      PageRange = -2
    end
    object Note: TplLabel
      Left = 0
      Top = 320
      Width = 100
      Height = 20
      AutoSizeXY = asY
      Text = '<Item>x</Item>'
      NoSiblingsBackground = True
    end
  end
end
)";
    // Line ends become CRLF, as in document(), to match what toText writes.
    const QByteArray fixture = QByteArray(text).replace("\n", "\r\n");
    TPageContainer doc;
    load(doc, fixture);
    // One round trip must give back the fixture byte for byte, and loading that output again must
    // write the same text.
    const std::string first = doc.toText();
    EXPECT_EQ(first, fixture.toStdString());
    TPageContainer again;
    load(again, QByteArray::fromStdString(first));
    EXPECT_EQ(again.toText(), first);
}

// ---- labels

TEST(Labels, TextDropsCarriageReturns) {
    TPageContainer doc;
    auto* label = add<TplLabel>(doc, doc.mainPage(), "Label1");
    // Carriage returns are dropped in every form. A CR LF pair becomes LF, and a lone CR vanishes,
    // which joins "two" and "three".
    label->setText(QStringLiteral("one\r\ntwo\rthree"));
    EXPECT_EQ(label->text(), QStringLiteral("one\ntwothree"));
    auto* link = add<TplLink>(doc, doc.mainPage(), "Link1");
    link->setText(QStringLiteral("a\r\nb"));
    link->setLink(QStringLiteral("c.html"));
    EXPECT_EQ(link->text(), QStringLiteral("a\nb"));
    QString wide;
    // GetWideText gives the link's text directly followed by its URL, with nothing between them.
    link->GetWideText(wide);
    EXPECT_EQ(wide, QStringLiteral("a\nbc.html"));
}

TEST(Labels, TextThatIsTheNameFollowsARename) {
    TPageContainer doc;
    auto* label = add<TplLabel>(doc, doc.mainPage(), "Label1");
    auto* link = add<TplLink>(doc, doc.mainPage(), "Link1");
    auto* other = add<TplLabel>(doc, doc.mainPage(), "Label2");
    // A text equal to the element's current name follows a rename, for labels and links alike. Any
    // other text stays as it is.
    label->setText(QStringLiteral("Label1"));
    link->setText(QStringLiteral("Link1"));
    other->setText(QStringLiteral("Hello"));
    label->setName(QStringLiteral("Title"));
    link->setName(QStringLiteral("Home"));
    other->setName(QStringLiteral("Greeting"));
    EXPECT_EQ(label->text(), QStringLiteral("Title"));
    EXPECT_EQ(link->text(), QStringLiteral("Home"));
    EXPECT_EQ(other->text(), QStringLiteral("Hello"));

    // Not while the document is being read.
    doc.setLoading(true);
    label->setName(QStringLiteral("Heading"));
    doc.setLoading(false);
    // The rename made during loading left the text at Title; it did not follow to Heading.
    EXPECT_EQ(label->text(), QStringLiteral("Title"));
}

TEST(Labels, LegacyCaptionIsReadIntoTextAndNeitherIsWrittenBack) {
    TPageContainer doc;
    // The legacy Caption and HTMLText properties are still read. Caption becomes Text, with its CR
    // LF pair reduced to LF, and HTMLText leaves no trace.
    load(doc, document("    object Old: TplLabel\n"
                       "      Caption = 'Line'#13#10'two'\n"
                       "      HTMLText = '<div>Line two</div>'\n"
                       "    end\n"
                       "    object OldLink: TplLink\n"
                       "      Caption = 'Go'\n"
                       "      HTMLText = '<a>Go</a>'\n"
                       "    end\n"));
    auto* old = get<TplLabel>(doc, "Old");
    auto* oldLink = get<TplLink>(doc, "OldLink");
    ASSERT_TRUE(old && oldLink);
    EXPECT_EQ(old->text(), QStringLiteral("Line\ntwo"));
    EXPECT_EQ(oldLink->text(), QStringLiteral("Go"));
    // Only Text is written back, with the line break as #10.
    const std::string text = doc.toText();
    EXPECT_EQ(text.find("Caption = 'Line"), std::string::npos);
    EXPECT_EQ(text.find("HTMLText"), std::string::npos);
    EXPECT_NE(text.find("      Text = 'Line'#10'two'\r\n"), std::string::npos);
}

TEST(Labels, NewLabelsAndLinks) {
    // A fresh label sizes in height only, is 100 wide, has a style only at index 0, and has no
    // mouse states.
    TplLabel label;
    EXPECT_EQ(label.autoSizeXY(), asY);
    EXPECT_EQ(label.width(), 100);
    EXPECT_NE(label.GetStyle(0), nullptr);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(label.GetStyle(i), nullptr) << i;
    EXPECT_FALSE(label.HasMouseStates());

    // A fresh link sizes in both directions, prefers down styles, and has exactly loDownIfMenu,
    // loDownIfMouseDown and loDownIfURL set. It has a style for each of states 1 to 3, and each
    // style knows its own state index.
    TplLink link;
    EXPECT_EQ(link.autoSizeXY(), asXY);
    EXPECT_TRUE(link.ownPreferDownStyles());
    EXPECT_TRUE(link.PreferDownStyles());
    EXPECT_EQ(link.options(), optionBit(loDownIfMenu) | optionBit(loDownIfMouseDown) | optionBit(loDownIfURL));
    EXPECT_EQ(link.layout(), ltAuto);
    for (int i = 1; i < 4; ++i) {
        ASSERT_NE(link.GetStyle(i), nullptr) << i;
        EXPECT_EQ(link.GetStyle(i)->stateIndex(), i);
    }
}

// ---- template elements

TEST(Templates, AreFoundByNameWithoutRegardToCase) {
    // FindTemplate ignores case, while name() keeps the lowercase form. The style sheet component
    // read with the templates is not itself a template.
    TplCustomPanel* a = FindTemplate(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(FindTemplate(QStringLiteral("A")), a);
    EXPECT_EQ(a->name(), QStringLiteral("a"));
    EXPECT_EQ(FindTemplate(QStringLiteral("plStyleSheet1")), nullptr);
    EXPECT_EQ(FindTemplate(QStringLiteral("nosuchtag")), nullptr);
    // Templates have their own Use chains: ol uses ul, and button uses filebutton.
    EXPECT_EQ(FindTemplate(QStringLiteral("ol"))->use(), FindTemplate(QStringLiteral("ul")));
    EXPECT_EQ(FindTemplate(QStringLiteral("button"))->use(), FindTemplate(QStringLiteral("filebutton")));

    // TemplateNames gives 58 names in case-insensitive order, and FindTemplate resolves each of
    // them to an element marked as a template.
    const QStringList names = TemplateNames();
    EXPECT_EQ(names.size(), 58);
    for (const char* n : {"p", "li", "ul", "h1", "a", "button", "edit", "unknown_element", "menupopup", "hidden"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n;
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);
    for (const QString& n : names) {
        TplCustomPanel* t = FindTemplate(n);
        ASSERT_NE(t, nullptr) << n.toStdString();
        EXPECT_TRUE(t->isTemplate()) << n.toStdString();
    }
}

TEST(Templates, ResourceReadsWithoutErrors) {
    // The templates are read from a Qt resource into a container named BasicHTMLElements. The load
    // must give no warnings and must yield plStyleSheet1.
    QFile file(QStringLiteral(":/templates.dfm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TPageContainer frame(QStringLiteral("BasicHTMLElements"));
    load(frame, file.readAll());
    EXPECT_NE(frame.findComponent(QStringLiteral("plStyleSheet1")), nullptr);
}

// After loading, a script-switched page control's link of the shown page
// looks down, as the browser shows it once the page has loaded.
TEST(LinkPages, ScriptSwitchedTabOfTheShownPageIsDownAfterLoading) {
    TPageContainer doc;
    TWarnings errors;
    // Loads a fixture file from the PAGELOOM_FIXTURES directory and checks for warnings as load()
    // does.
    doc.loadFromFile(QStringLiteral(PAGELOOM_FIXTURES "/generator/states.dfm"), errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    // Gives an element's state as a number, or -1 when the name is missing or names no panel, so a
    // missing element fails the checks below.
    auto state = [&](const char* name) {
        auto* e = dynamic_cast<TplCustomPanel*>(doc.findComponent(QString::fromLatin1(name)));
        return e ? int(e->state()) : -1;
    };
    EXPECT_EQ(state("Tab1"), int(hsDown));
    EXPECT_EQ(state("Tab2"), int(hsNormal));
}
