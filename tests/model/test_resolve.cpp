// Style resolution: the order in which state styles, Use chains, type
// templates and ancestors are asked, the accumulating properties, the
// defaults of the accessors, the evaluation style and the style report.
#include "documents/pagecontainer.h"
#include "model/messages.h"
#include "model/plpanel.h"
#include "model/resolve.h"
#include "model/style.h"

#include "modeltest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPointF>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

using namespace pl;

namespace {

using test::DiagnosticCapture;

// An element kind with the hooks resolution asks; `states` gives it the
// three mouse-state styles besides Style.
class Probe : public TplPanel {
  public:
    explicit Probe(bool states = true) {
        if (states) createStateStyles();
    }
    bool preferDown = false;
    bool hover = false;
    TplCustomPanel* typeTemplate = nullptr;
    int marginAdjust = 0;
    QStringList reportLines;
    std::vector<bool> evaluationChanges;

    bool PreferDownStyles() const override { return preferDown; }
    TplCustomPanel* TypeTemplate() const override { return typeTemplate; }
    bool HandlesHover() const override { return hover; }
    void AdjustMargin(int& margin, int /*edge*/) const override { margin += marginAdjust; }
    void AddStyleReport(QStringList& lines) const override { lines << reportLines; }
    void EvaluationStyleChanged(bool refresh) override { evaluationChanges.push_back(refresh); }
    void markDestroying() { beginDestroy(); }
};

// A control that is not an element (a host between elements).
class Host : public TControlBase {
  public:
    std::string_view className() const override { return "THost"; }
    ~Host() override { destroyChildren(); }
};

// Puts an element into a mouse state the way the designer's state selector
// does; the selector is reset when the guard goes.
struct ForcedState {
    ForcedState(TplCustomPanel* e, TState s) : element(e) {
        TplCustomPanel::setForcedState(int(s));
        e->ActiveStyle();
        EXPECT_EQ(e->state(), e->isTemplate() ? hsNormal : s);
    }
    ~ForcedState() {
        TplCustomPanel::setForcedState(-1);
        element->ActiveStyle(); // back to the live state
    }
    TplCustomPanel* element;
    ForcedState(const ForcedState&) = delete;
    ForcedState& operator=(const ForcedState&) = delete;
};

class Resolution : public ::testing::Test {
  protected:
    template <class T = Probe, class... A>
    T* add(TPageContainer& d, const QString& name, TControlBase* parent, A... a) {
        auto* e = new T(a...);
        e->setOwner(&d);
        e->setName(name);
        e->setParent(parent ? parent : d.mainPage());
        return e;
    }
    template <class T = Probe, class... A>
    T* add(const QString& name, TControlBase* parent = nullptr, A... a) {
        return add<T>(doc, name, parent, a...);
    }
    // Declared first so that it outlives the elements that refer to its templates.
    TPageContainer templates{QStringLiteral("Templates")};
    TPageContainer doc;
};

struct Resolved {
    bool defined;
    TCascaded value;
};
Resolved resolve(const TplCustomPanel* e, TPropChoose p, bool withAncestors = true, int edge = 0) {
    Resolved r{false, {}};
    r.defined = ResolveCSS(e, p, edge, withAncestors, r.value);
    return r;
}

const char* stateName(int i) {
    static const char* names[] = {"hsNormal", "hsOver", "hsDown", "hsOverDown"};
    return names[i & 3];
}

} // namespace

// ---------------------------------------------------------------------------
// Search order

// E uses U, U uses W. Each element's style i defines colour 0x100*(element+1)+i
// when bit i of its mask is set. `statesOf` says which elements have the
// mouse-state styles at all; a missing state style ends that state's search.
TEST_F(Resolution, StateStylesUseChainOrder) {
    struct Case {
        TState state;
        bool preferDown;
        unsigned statesOf; // bit 0 E, bit 1 U, bit 2 W
        unsigned mask[3];
        int expectElement, expectStyle; // -1: nothing defines it
    };
    const Case cases[] = {
        // Over-down: StyleOverDown first, then the preferred of down and over.
        {hsOverDown, true, 7, {0b0111, 0, 0}, 0, 2},
        {hsOverDown, false, 7, {0b0111, 0, 0}, 0, 1},
        {hsOverDown, true, 7, {0b1111, 0, 0}, 0, 3},
        {hsOverDown, false, 7, {0b1111, 0, 0}, 0, 3},
        // Each state is followed along the whole Use chain before the next state.
        {hsOverDown, true, 7, {0b0011, 0b0100, 0}, 1, 2},
        {hsOverDown, false, 7, {0b0101, 0b0010, 0}, 1, 1},
        {hsOverDown, false, 7, {0b0001, 0, 0b1000}, 2, 3},
        {hsOverDown, true, 7, {0, 0, 0b0001}, 2, 0},
        // Over and down ask only their own state, then Style.
        {hsOver, false, 7, {0b0101, 0, 0}, 0, 0},
        {hsOver, true, 7, {0b1101, 0, 0}, 0, 0},
        {hsDown, false, 7, {0b1011, 0, 0}, 0, 0},
        {hsDown, false, 7, {0b0001, 0b0100, 0}, 1, 2},
        {hsOver, false, 7, {0b0001, 0, 0b0010}, 2, 1},
        {hsNormal, false, 7, {0b1110, 0b0001, 0}, 1, 0},
        {hsNormal, false, 7, {0, 0, 0}, -1, -1},
        // U has no over style: W's over colour is not reached, E falls back
        // to Style and that Style's Use chain.
        {hsOver, false, 0b101, {0b0000, 0b0001, 0b0011}, 1, 0},
        {hsOver, false, 0b101, {0b0000, 0b0000, 0b0011}, 2, 0},
        // E itself has no over style: U's over colour is not taken.
        {hsOver, false, 0b110, {0b0001, 0b0010, 0}, 0, 0},
        {hsOverDown, true, 0b110, {0b0000, 0b1111, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        TPageContainer d;
        Probe* chain[3];
        const char* names[] = {"E", "U", "W"};
        for (int i = 0; i < 3; ++i) {
            chain[i] = add(d, QString::fromLatin1(names[i]), nullptr, bool(c.statesOf & (1u << i)));
            for (int s = 0; s < 4; ++s)
                if (c.mask[i] & (1u << s)) {
                    ASSERT_NE(chain[i]->GetStyle(s), nullptr) << "case needs state styles on " << names[i];
                    chain[i]->GetStyle(s)->setColor(TCSSColor(0x100 * (i + 1) + s));
                }
        }
        chain[0]->SetUse(chain[1]);
        chain[1]->SetUse(chain[2]);
        chain[0]->preferDown = c.preferDown;
        ForcedState forced(chain[0], c.state);
        const Resolved r = resolve(chain[0], pcColor, false);
        const std::string label = std::string(stateName(c.state)) + (c.preferDown ? " prefer-down" : "") +
                                  " masks " + std::to_string(c.mask[0]) + "/" + std::to_string(c.mask[1]) +
                                  "/" + std::to_string(c.mask[2]);
        if (c.expectElement < 0) {
            EXPECT_FALSE(r.defined) << label;
            EXPECT_EQ(r.value.source, nullptr) << label;
            continue;
        }
        EXPECT_TRUE(r.defined) << label;
        EXPECT_EQ(r.value.color, TCSSColor(0x100 * (c.expectElement + 1) + c.expectStyle)) << label;
        EXPECT_EQ(r.value.source, chain[c.expectElement]->GetStyle(c.expectStyle)) << label;
    }
}

TEST_F(Resolution, QueryStyleChainStopsAtAMissingStateStyle) {
    Probe* plain = add(QStringLiteral("Plain"), nullptr, false);
    Probe* withStates = add(QStringLiteral("WithStates"));
    Probe* sheet = add(QStringLiteral("Sheet"));
    sheet->GetStyle(1)->setColor(0x00AA00);
    sheet->style()->setColor(0x0000AA);
    plain->SetUse(sheet);
    withStates->SetUse(sheet);

    TCascaded c;
    EXPECT_FALSE(QueryStyleChain(plain, 1, pcColor, 0, c));
    EXPECT_EQ(c.source, nullptr);
    ASSERT_TRUE(QueryStyleChain(withStates, 1, pcColor, 0, c));
    EXPECT_EQ(c.color, 0x00AA00u);
    EXPECT_EQ(c.source, sheet->GetStyle(1));
    ASSERT_TRUE(QueryStyleChain(plain, 0, pcColor, 0, c));
    EXPECT_EQ(c.source, sheet->style());
}

TEST_F(Resolution, TypeTemplateComesAfterTheOwnStylesAndBeforeAncestors) {
    Probe* tmpl = add(templates, QStringLiteral("edit"), nullptr);
    Probe* tmplSheet = add(templates, QStringLiteral("editSheet"), nullptr, false);
    tmpl->SetUse(tmplSheet);
    Probe* outer = add(QStringLiteral("Outer"));
    Probe* e = add(QStringLiteral("Field"), outer);
    e->typeTemplate = tmpl;

    // The template is asked with E's state, not its own.
    tmpl->style()->setColor(0x000001);
    tmpl->GetStyle(1)->setColor(0x000002);
    {
        ForcedState over(e, hsOver);
        EXPECT_EQ(resolve(e, pcColor).value.source, tmpl->GetStyle(1));
    }
    EXPECT_EQ(resolve(e, pcColor).value.source, tmpl->style());

    // Any own style, even Style in the over state, wins over the template.
    e->style()->setColor(0x000003);
    {
        ForcedState over(e, hsOver);
        EXPECT_EQ(resolve(e, pcColor).value.color, 0x000003u);
    }
    e->style()->setColor(CSSColorUndefined);

    // The template's Use chain is followed; ancestors come only after it.
    outer->style()->setColor(0x000004);
    tmpl->style()->setColor(CSSColorUndefined);
    tmpl->GetStyle(1)->setColor(CSSColorUndefined);
    tmplSheet->style()->setColor(0x000005);
    EXPECT_EQ(resolve(e, pcColor).value.source, tmplSheet->style());
    tmplSheet->style()->setColor(CSSColorUndefined);
    EXPECT_EQ(resolve(e, pcColor).value.source, outer->style());

    // A template element ignores state styles, its own and as a type template.
    tmpl->setTemplate(true);
    tmpl->style()->setColor(0x000006);
    tmpl->GetStyle(1)->setColor(0x000007);
    {
        ForcedState over(e, hsOver);
        EXPECT_EQ(resolve(e, pcColor).value.color, 0x000006u);
    }
    EvaluationStyleScope asOver(tmpl, tmpl->GetStyle(1));
    EXPECT_EQ(resolve(tmpl, pcColor).value.color, 0x000006u);
}

TEST_F(Resolution, InheritedPropertiesComeFromAncestorsUpToTheFormFont) {
    Probe* outer = add(QStringLiteral("Outer"));
    Probe* e = add(QStringLiteral("Inner"), outer);
    outer->style()->setWhiteSpace(cwsNowrap);
    outer->style()->setTextAlign(ctaCenter);
    outer->style()->setDisplay(cdsBlock);

    // white-space and display are not inherited, text-align is.
    EXPECT_FALSE(resolve(e, pcWhiteSpace).defined);
    EXPECT_FALSE(resolve(e, pcDisplay).defined);
    EXPECT_EQ(e->resolvedDisplay(), cdsInline);
    const Resolved align = resolve(e, pcTextAlign);
    EXPECT_TRUE(align.defined);
    EXPECT_EQ(align.value.source, outer->style());
    // Without ancestors nothing is inherited.
    EXPECT_FALSE(resolve(e, pcTextAlign, false).defined);

    // Colour and the font values come from the document window's font when
    // no element defines them.
    doc.font()->setColor(0x123456);
    doc.font()->setName(QStringLiteral("Verdana"));
    doc.font()->setStyle((1 << fsBold) | (1 << fsItalic) | (1 << fsUnderline));
    struct FontCase {
        TPropChoose prop;
        QString text;
    };
    auto textOf = [](TPropChoose p, const Resolved& r) { return ResolvedValueText(p, r.value); };
    const FontCase fontCases[] = {
        {pcColor, CSSColorToText(colorToRGB(0x123456))},
        {pcFontFamily, QStringLiteral("Verdana")},
        {pcFontSize, QStringLiteral("11px")}, // the absolute font height
        {pcFontStyle, QStringLiteral("italic")},
        {pcFontWeight, QStringLiteral("bold")},
    };
    for (const FontCase& c : fontCases) {
        const Resolved r = resolve(e, c.prop);
        EXPECT_TRUE(r.defined) << CSSPropertyName(c.prop, 0).toStdString();
        EXPECT_EQ(r.value.source, nullptr);
        EXPECT_EQ(r.value.sourceControl, &doc);
        EXPECT_EQ(textOf(c.prop, r), c.text);
    }
    EXPECT_EQ(e->resolvedColor(), colorToRGB(0x123456));
    EXPECT_TRUE(e->underline());
    // The form font does not give values it has no notion of.
    EXPECT_FALSE(resolve(e, pcTextAlign, true).value.sourceControl == &doc);
    EXPECT_FALSE(resolve(e, pcFontVariant).defined);
    EXPECT_FALSE(resolve(e, pcLineHeight).defined);

    // A nearer element still wins.
    outer->style()->setColor(0x00FF00);
    EXPECT_EQ(resolve(e, pcColor).value.source, outer->style());
}

TEST_F(Resolution, HostControlsBetweenElements) {
    auto* host = new Host;
    host->setName(QStringLiteral("Frame"));
    host->setParent(doc.mainPage());
    Probe* e = add(QStringLiteral("Inside"), host);
    doc.mainPage()->style()->setTextAlign(ctaRight);
    doc.font()->setColor(0x0000AA);
    host->font()->setColor(0x00BB00);

    // A host with its own font gives the font values...
    EXPECT_EQ(resolve(e, pcColor).value.sourceControl, host);
    EXPECT_EQ(e->resolvedColor(), colorToRGB(0x00BB00));
    // ...one that takes its font from its parent is skipped...
    host->setParentFont(true);
    EXPECT_EQ(resolve(e, pcColor).value.sourceControl, &doc);
    EXPECT_EQ(e->resolvedColor(), colorToRGB(0x0000AA));
    // ...and the walk goes on to the element beyond it for other properties.
    EXPECT_EQ(resolve(e, pcTextAlign).value.source, doc.mainPage()->style());
}

TEST_F(Resolution, CursorOfAControl) {
    struct Case {
        const char* control;
        TCSSCursor expect;
    };
    const Case cases[] = {
        {"crArrow", ccuDefault},     {"crCross", ccuCrosshair}, {"crHandPoint", ccuPointer},
        {"crSizeAll", ccuMove},      {"crSizeWE", ccuEResize},  {"crSizeNESW", ccuNeResize},
        {"crSizeNWSE", ccuNwResize}, {"crSizeNS", ccuNResize},  {"crIBeam", ccuText},
        {"crHourGlass", ccuWait},    {"crHelp", ccuHelp},       {"crDrag", ccuAuto},
        {"crNo", ccuAuto},
    };
    Probe* e = add(QStringLiteral("Pointer"));
    for (const Case& c : cases) {
        const IdentMap::Entry* entry = cursorIdents().byIdent(c.control);
        ASSERT_NE(entry, nullptr) << c.control;
        doc.setCursor(int(entry->value));
        const Resolved r = resolve(e, pcCursor);
        EXPECT_TRUE(r.defined) << c.control;
        EXPECT_EQ(r.value.cursor, c.expect) << c.control;
        EXPECT_EQ(r.value.sourceControl, &doc) << c.control;
        EXPECT_EQ(e->resolvedCursor(), c.expect) << c.control;
    }
    // The platform default cursor answers "not defined": the default applies.
    doc.setCursor(0);
    EXPECT_FALSE(resolve(e, pcCursor).defined);
    EXPECT_EQ(e->resolvedCursor(), ccuAuto);
    // A host's own cursor comes before the window's; a host with the
    // default cursor is passed over.
    auto* host = new Host;
    host->setName(QStringLiteral("Frame"));
    host->setParent(doc.mainPage());
    e->setParent(host);
    doc.setCursor(int(cursorIdents().byIdent("crHelp")->value));
    EXPECT_EQ(e->resolvedCursor(), ccuHelp);
    host->setCursor(int(cursorIdents().byIdent("crIBeam")->value));
    EXPECT_EQ(e->resolvedCursor(), ccuText);
    EXPECT_EQ(resolve(e, pcCursor).value.sourceControl, host);
}

TEST_F(Resolution, DestroyedElementsAndBadPropertyNumbers) {
    Probe* outer = add(QStringLiteral("Outer"));
    Probe* e = add(QStringLiteral("Inner"), outer);
    e->style()->setPadding(0, 4);
    outer->style()->setColor(0x00FF00);
    {
        DiagnosticCapture diag;
        EXPECT_FALSE(resolve(e, TPropChoose(40)).defined);
        EXPECT_EQ(diag.lines, QStringList{QStringLiteral("TStyle.GetVal errornoues")});
    }
    // The walk stops at an ancestor that is being destroyed.
    outer->markDestroying();
    EXPECT_TRUE(resolve(e, pcPadding, true, 1).defined);
    EXPECT_FALSE(resolve(e, pcColor).defined);
    e->markDestroying();
    EXPECT_FALSE(resolve(e, pcPadding, true, 1).defined);
}

// ---------------------------------------------------------------------------
// Accumulating properties

TEST_F(Resolution, TextDecorationsAccumulateOverAncestors) {
    using D = TCSSTextDecorations;
    struct Case {
        D outer, use, ownStyle, ownOver;
        bool over;
        D expect;
    };
    const D none{ctdNone}, under{ctdUnderline}, over{ctdOverline}, through{ctdLineThrough};
    const Case cases[] = {
        {under, {}, none, {}, false, D{ctdNone, ctdUnderline}}, // as in CSS, "none" cannot remove it
        {under, {}, {}, {}, false, under},
        {through, {}, over, {}, false, D{ctdOverline, ctdLineThrough}},
        {none, {}, over, {}, false, over},                                // an ancestor's "none" adds nothing
        {{}, under, {}, {}, false, under},                                // the Use element's
        {{}, under, over, {}, false, over},                               // the own style stops the Use chain
        {through, {}, under, over, true, D{ctdOverline, ctdLineThrough}}, // the over style stops Style
        {{}, {}, under, {}, true, under},                                 // an empty over style does not
        {{}, {}, {}, {}, false, {}},
    };
    for (const Case& c : cases) {
        TPageContainer d;
        Probe* outer = add(d, QStringLiteral("Outer"), nullptr);
        Probe* sheet = add(d, QStringLiteral("Sheet"), nullptr);
        Probe* e = add(d, QStringLiteral("Inner"), outer);
        e->SetUse(sheet);
        outer->style()->setTextDecoration(c.outer);
        sheet->style()->setTextDecoration(c.use);
        e->style()->setTextDecoration(c.ownStyle);
        e->GetStyle(1)->setTextDecoration(c.ownOver);
        ForcedState state(e, c.over ? hsOver : hsNormal);
        EXPECT_EQ(e->decorations(), c.expect)
            << CSSKeyword(c.outer).toStdString() << " / " << CSSKeyword(c.use).toStdString() << " / "
            << CSSKeyword(c.ownStyle).toStdString() << " / " << CSSKeyword(c.ownOver).toStdString();
        // Never "defined": the caller reads the set.
        EXPECT_FALSE(resolve(e, pcTextDecoration).defined);
    }
    // Every ancestor adds its first decoration; the form font's underline too.
    Probe* a = add(QStringLiteral("A"));
    Probe* b = add(QStringLiteral("B"), a);
    Probe* c = add(QStringLiteral("C"), b);
    a->style()->setTextDecoration({ctdBlink});
    b->style()->setTextDecoration({ctdOverline});
    c->style()->setTextDecoration({ctdNone});
    doc.font()->setStyle(1 << fsStrikeOut);
    EXPECT_EQ(c->decorations(), (D{ctdNone, ctdOverline, ctdBlink, ctdLineThrough}));
    EXPECT_TRUE(c->overline());
    EXPECT_TRUE(c->blink());
    EXPECT_TRUE(c->lineThrough());
    EXPECT_FALSE(c->underline());
    // The element's own decoration is the source.
    EXPECT_EQ(resolve(c, pcTextDecoration).value.source, c->style());
}

// Lists nested outermost first; each list element has the template of its
// kind. A "ul" template's bullet steps once per enclosing "ul" or "ol".
TEST_F(Resolution, NestedListsStepTheBullet) {
    Probe* ul = add(templates, QStringLiteral("ul"), nullptr, false);
    Probe* ol = add(templates, QStringLiteral("ol"), nullptr, false);
    Probe* dl = add(templates, QStringLiteral("dl"), nullptr, false);
    ul->style()->setListStyleType(clsDisk);
    ol->style()->setListStyleType(clsDecimal);
    dl->style()->setListStyleType(clsNone);
    struct Case {
        std::vector<Probe*> nesting;
        TCSSListStyleType expect;
    };
    const Case cases[] = {
        {{ul}, clsDisk},           {{ul, ul}, clsCircle},
        {{ul, ul, ul}, clsSquare}, {{ul, ul, ul, ul}, clsSquare},
        {{ol, ul}, clsCircle},     {{ol, ul, ul}, clsSquare},
        {{ul, ol, ul}, clsCircle}, // an "ol" is final for the search
        {{ul, ol}, clsDecimal},    {{ol, ol}, clsDecimal},
        {{dl, ul}, clsDisk}, // other names do not step it
        {{ul, dl, ul}, clsDisk},
    };
    for (const Case& c : cases) {
        TPageContainer d;
        TControlBase* parent = d.mainPage();
        Probe* innermost = nullptr;
        std::string label;
        for (std::size_t i = 0; i < c.nesting.size(); ++i) {
            innermost = add(d, QStringLiteral("List%1").arg(i), parent);
            innermost->typeTemplate = c.nesting[i];
            parent = innermost;
            label += c.nesting[i]->name().toStdString() + " ";
        }
        EXPECT_EQ(innermost->resolvedListStyleType(), c.expect) << label;
        EXPECT_EQ(resolve(innermost, pcListStyleType).value.source, c.nesting.back()->style()) << label;
    }
    // An element's own list style is final, and nothing defined gives nothing.
    Probe* own = add(QStringLiteral("Own"));
    EXPECT_EQ(own->resolvedListStyleType(), clsInherit);
    Probe* inner = add(QStringLiteral("Inner"), own);
    inner->typeTemplate = ul;
    own->style()->setListStyleType(clsUpperRoman);
    EXPECT_EQ(own->resolvedListStyleType(), clsUpperRoman);
    EXPECT_EQ(inner->resolvedListStyleType(), clsDisk);
}

namespace {
// One source of an Effects record in the transformation tests.
struct FxSource {
    int rotation, alpha, shiftX, shiftY;
};
void setEffects(TStyle* st, const FxSource& s, bool enabled, bool useBased) {
    TTransformations* fx = st->effects();
    fx->setEnabled(enabled);
    fx->setUseBased(useBased);
    fx->setRotation(s.rotation);
    fx->setAlpha(s.alpha);
    fx->setShiftX(s.shiftX);
    fx->setShiftY(s.shiftY);
}
} // namespace

// Sources in search order for an element in the over state: its StyleOver,
// its Style, its Use element's Style, its type template's Style.
TEST_F(Resolution, TransformationsAccumulateUntilAStyleWithoutUseBasedFlag) {
    const FxSource sources[4] = {
        {5, 255, 1, 2}, {10, 102, 10, 20}, {20, 51, 100, 200}, {40, 204, 1000, 2000}};
    struct Case {
        unsigned enabled, useBased; // bit per source
        unsigned expect;            // the sources that count
    };
    const Case cases[] = {
        {0b0010, 0, 0b0010},      {0b0110, 0, 0b0010}, // only the nearest enabled Effects
        {0b0110, 0b0010, 0b0110},                      // unless it is use-based
        {0b1110, 0b0110, 0b1110},                      // on to the type template
        {0b1110, 0b0100, 0b0010}, {0b0100, 0, 0b0100}, // disabled Effects are passed over
        {0b0011, 0, 0b0001},                           // the over style ends the state search
        {0b0111, 0b0001, 0b0011}, {0b1000, 0, 0b1000}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        TPageContainer d;
        Probe* tmpl = add(d, QStringLiteral("Tmpl"), nullptr, false);
        Probe* sheet = add(d, QStringLiteral("Sheet"), nullptr, false);
        Probe* e = add(d, QStringLiteral("Fx"), nullptr);
        e->SetUse(sheet);
        e->typeTemplate = tmpl;
        TStyle* styles[4] = {e->GetStyle(1), e->style(), sheet->style(), tmpl->style()};
        for (int i = 0; i < 4; ++i)
            setEffects(styles[i], sources[i], c.enabled & (1u << i), c.useBased & (1u << i));
        ForcedState over(e, hsOver);
        const AccumulatedTransformation t = AccumulateTransformation(e);
        int rotation = 0;
        double alpha = 1, shiftX = 0, shiftY = 0;
        for (int i = 0; i < 4; ++i)
            if (c.expect & (1u << i)) {
                rotation += sources[i].rotation;
                alpha *= sources[i].alpha / 255.0;
                shiftX += sources[i].shiftX;
                shiftY += sources[i].shiftY;
            }
        const std::string label =
            "enabled " + std::to_string(c.enabled) + " use-based " + std::to_string(c.useBased);
        EXPECT_EQ(t.rotation, rotation) << label;
        EXPECT_NEAR(t.alpha, alpha, 1e-5) << label;
        EXPECT_FLOAT_EQ(t.shiftX, float(shiftX)) << label;
        EXPECT_FLOAT_EQ(t.shiftY, float(shiftY)) << label;
        // Pure rotations: a positive total turns clockwise on screen (y down).
        const double rad = rotation * std::numbers::pi / 180.0;
        const QPointF p = t.matrix.map(QPointF(1, 0));
        EXPECT_NEAR(p.x(), std::cos(rad), 1e-9) << label;
        EXPECT_NEAR(p.y(), std::sin(rad), 1e-9) << label;
        TCascaded raw;
        EXPECT_FALSE(ResolveCSS(e, pcTransformationsMatrix, 0, false, raw)) << label;
    }
}

TEST_F(Resolution, TransformationMatrixSkewsThenScalesThenRotates) {
    struct Case {
        int skewX, skewY, scaleX, scaleY, rotation;
        QPointF in, out;
    };
    const Case cases[] = {
        {0, 0, 100, 100, 90, {1, 0}, {0, 1}}, // positive Rotation turns clockwise on screen
        {0, 0, 100, 100, -90, {1, 0}, {0, -1}},     {0, 0, 100, 100, 180, {2, 3}, {-2, -3}},
        {50, 0, 100, 100, 0, {0, 10}, {5, 10}}, // SkewX: percent of y added to x
        {0, 25, 100, 100, 0, {8, 0}, {8, 2}},      {0, 0, 300, 50, 0, {1, 4}, {3, 2}},
        {50, 0, 300, 100, 90, {0, 10}, {-10, 15}}, // skew, then scale, then rotate
    };
    for (const Case& c : cases) {
        Probe* e = add(QStringLiteral("Fx%1").arg(&c - cases));
        TTransformations* fx = e->style()->effects();
        fx->setEnabled(true);
        fx->setSkewX(c.skewX);
        fx->setSkewY(c.skewY);
        fx->setScaleX(c.scaleX);
        fx->setScaleY(c.scaleY);
        fx->setRotation(c.rotation);
        const QPointF p = AccumulateTransformation(e).matrix.map(c.in);
        EXPECT_NEAR(p.x(), c.out.x(), 1e-9) << "case " << (&c - cases);
        EXPECT_NEAR(p.y(), c.out.y(), 1e-9) << "case " << (&c - cases);
    }
}

// ---------------------------------------------------------------------------
// Defaults and pixel values

TEST_F(Resolution, DefaultsWithoutAnySource) {
    // Without parent nothing is inherited either.
    Probe lone;
    lone.setName(QStringLiteral("Lone"));
    Probe* inDoc = add(QStringLiteral("InDoc"));
    for (Probe* e : {&lone, inDoc}) {
        SCOPED_TRACE(e->name().toStdString());
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(e->resolvedMargin(k), 0);
            EXPECT_EQ(e->resolvedPadding(k), 0);
            EXPECT_EQ(e->resolvedBorderWidth(k), 1);
            EXPECT_EQ(e->effectiveBorderWidth(k), 0);
            EXPECT_EQ(e->resolvedBorderStyle(k), cbsNone);
            EXPECT_EQ(e->resolvedBorderColor(k), 0u);
            EXPECT_FALSE(e->hasBorderColor(k));
            int h = -1, v = -1;
            EXPECT_FALSE(e->resolvedRadius(k, h, v));
            EXPECT_EQ(h, 0);
            EXPECT_EQ(v, 0);
        }
        EXPECT_FALSE(e->hasRoundedCorners());
        EXPECT_EQ(e->resolvedMinWidth(), 0);
        EXPECT_EQ(e->resolvedMinHeight(), 0);
        EXPECT_EQ(e->resolvedZIndex(), 0);
        EXPECT_EQ(e->resolvedBackgroundColor(), CSSColorTransparent);
        EXPECT_TRUE(e->transparent());
        EXPECT_EQ(e->resolvedBackgroundImage(), nullptr);
        EXPECT_EQ(e->resolvedBackgroundRepeat(), cbrRepeat);
        EXPECT_EQ(e->resolvedBackgroundAttachment(), cbaScroll);
        EXPECT_EQ(e->resolvedDisplay(), cdsInline);
        EXPECT_TRUE(e->cssVisible());
        EXPECT_EQ(e->resolvedCursor(), ccuAuto);
        EXPECT_EQ(e->resolvedDirection(), cdiLtr);
        EXPECT_EQ(e->resolvedFontVariant(), cfvNormal);
        EXPECT_EQ(e->resolvedEffects(), nullptr);
        EXPECT_TRUE(e->decorations().isEmpty());
    }
    // The lone element has no font to fall back on; the one in a document
    // gets the window's.
    EXPECT_EQ(lone.resolvedColor(), 0u);
    EXPECT_TRUE(lone.resolvedFontFamily().isEmpty());
    EXPECT_FLOAT_EQ(lone.FontSizePx(), 13);
    EXPECT_EQ(inDoc->resolvedFontFamily(), doc.font()->name());
    EXPECT_FLOAT_EQ(inDoc->FontSizePx(), float(std::abs(doc.font()->height())));
}

TEST_F(Resolution, BorderWidthCountsOnlyWithAVisibleStyle) {
    struct Case {
        int width; // -1: not set
        TCSSBorderStyle style;
        int resolved, effective;
    };
    const Case cases[] = {
        {3, cbsInherit, 3, 0}, {3, cbsNone, 3, 0},    {3, cbsHidden, 3, 0},
        {3, cbsSolid, 3, 3},   {-1, cbsDotted, 1, 1}, {0, cbsSolid, 0, 0},
    };
    for (const Case& c : cases) {
        Probe* e = add(QStringLiteral("Border%1").arg(&c - cases));
        if (c.width >= 0) e->style()->border(0)->setWidth(c.width);
        if (c.style != cbsInherit) e->style()->border(0)->setBorderStyle(c.style);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(e->resolvedBorderWidth(k), c.resolved) << "case " << (&c - cases);
            EXPECT_EQ(e->effectiveBorderWidth(k), c.effective) << "case " << (&c - cases);
        }
    }
    // One edge may differ from the others.
    Probe* e = add(QStringLiteral("Edges"));
    e->style()->border(0)->setWidth(2);
    e->style()->border(0)->setBorderStyle(cbsSolid);
    e->style()->border(3)->setBorderStyle(cbsNone);
    EXPECT_EQ(e->effectiveBorderWidth(1), 2);
    EXPECT_EQ(e->effectiveBorderWidth(3), 0);
}

TEST_F(Resolution, MarginInPixels) {
    struct Case {
        const char* outer; // nullptr: directly on the page
        const char* middle;
        const char* name;
        const char* margin;
        const char* fontSize;
        bool isTemplate;
        int adjust;
        int expect;
    };
    const Case cases[] = {
        {nullptr, nullptr, "A", "2em", "", false, 0, 20}, // the page's 10px
        {nullptr, nullptr, "A", "1.5em", "12", false, 0, 18},
        {nullptr, nullptr, "A", "7", "30", false, 0, 7},
        {nullptr, nullptr, "A", "", "", false, 0, 0},
        {nullptr, nullptr, "ol", "1em", "", false, 0, 10},
        {"ol", nullptr, "ul", "1em", "", false, 0, 0},
        {"ul", nullptr, "ol", "7", "", false, 0, 0},
        {"dir", nullptr, "menu", "1em", "", false, 0, 0},
        {"ul", "Item", "ol", "1em", "", false, 0, 0}, // anywhere inside
        {"Box", nullptr, "ul", "1em", "", false, 0, 10},
        {"ul", nullptr, "Item", "1em", "", false, 0, 10},
        {nullptr, nullptr, "A", "1em", "", true, 0, 13}, // templates add 3
        {nullptr, nullptr, "A", "", "", true, 0, 3},
        {"ol", nullptr, "ul", "1em", "", true, 0, 3},
        {"ol", nullptr, "ul", "1em", "", true, 5, 8}, // the element kind adjusts last
        {nullptr, nullptr, "A", "2", "", false, -1, 1},
    };
    for (const Case& c : cases) {
        TPageContainer d;
        d.mainPage()->style()->setFontSize(QStringLiteral("10"));
        TControlBase* parent = d.mainPage();
        for (const char* n : {c.outer, c.middle})
            if (n) parent = add(d, QString::fromLatin1(n), parent);
        Probe* e = add(d, QString::fromLatin1(c.name), parent);
        e->style()->setMargin(0, QString::fromLatin1(c.margin));
        e->style()->setFontSize(QString::fromLatin1(c.fontSize));
        e->setTemplate(c.isTemplate);
        e->marginAdjust = c.adjust;
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(e->resolvedMargin(k), c.expect)
                << (c.outer ? c.outer : "-") << "/" << (c.middle ? c.middle : "-") << "/" << c.name
                << " margin " << c.margin << " font " << c.fontSize << (c.isTemplate ? " template" : "");
    }
}

TEST_F(Resolution, ResolvedValuesTakeTheFirstSource) {
    Probe* outer = add(QStringLiteral("Outer"));
    Probe* sheet = add(QStringLiteral("Sheet"));
    Probe* e = add(QStringLiteral("Inner"), outer);
    e->SetUse(sheet);
    sheet->style()->setPadding(0, 7);
    sheet->style()->setPadding(2, 9);
    e->style()->setPadding(1, 3);
    sheet->style()->borderRadius()->setCorner(0, QStringLiteral("4"));
    outer->style()->setVisibility(cviHidden);
    outer->style()->setDirection(cdiRtl);
    outer->style()->setFontFamily(QStringLiteral("serif"));
    sheet->style()->setZIndex(-2);
    e->GetStyle(1)->setBackgroundColor(0x00FF00);
    e->style()->setBackgroundColor(0xFF0000);

    EXPECT_EQ(e->resolvedPadding(1), 3);
    EXPECT_EQ(e->resolvedPadding(2), 9);
    EXPECT_EQ(e->resolvedPadding(3), 7);
    int h = 0, v = 0;
    EXPECT_TRUE(e->resolvedRadius(2, h, v));
    EXPECT_EQ(h, 4);
    EXPECT_EQ(v, 4);
    EXPECT_TRUE(e->hasRoundedCorners());
    EXPECT_FALSE(e->cssVisible());
    EXPECT_EQ(e->resolvedDirection(), cdiRtl);
    EXPECT_EQ(e->resolvedFontFamily(), QStringLiteral("serif"));
    EXPECT_EQ(e->resolvedZIndex(), -2);
    EXPECT_FALSE(e->transparent());
    EXPECT_EQ(e->resolvedBackgroundColor(), 0xFF0000u);
    ForcedState over(e, hsOver);
    EXPECT_EQ(e->resolvedBackgroundColor(), 0x00FF00u);
}

// ---------------------------------------------------------------------------
// The evaluation style

TEST_F(Resolution, EvaluationStyleReplacesTheLiveState) {
    Probe* e = add(QStringLiteral("Link"));
    for (int s = 0; s < 4; ++s)
        e->GetStyle(s)->setColor(TCSSColor(s + 1));
    for (int s = 0; s < 4; ++s) {
        EvaluationStyleScope scope(e, e->GetStyle(s));
        EXPECT_EQ(e->evaluationStyle(), e->GetStyle(s));
        EXPECT_EQ(e->resolvedColor(), TCSSColor(s + 1)) << stateName(s);
    }
    EXPECT_EQ(e->evaluationStyle(), nullptr);
    EXPECT_EQ(e->resolvedColor(), 1u);
    // It also wins over a forced state, and the state order still applies.
    ForcedState down(e, hsDown);
    EXPECT_EQ(e->resolvedColor(), 3u);
    e->GetStyle(3)->setColor(CSSColorUndefined);
    e->preferDown = true;
    SetEvaluationStyle(e, e->GetStyle(3), true);
    EXPECT_EQ(e->resolvedColor(), 3u);
    SetEvaluationStyle(e, nullptr, true);
    EXPECT_EQ(e->evaluationStyle(), nullptr);
    EXPECT_TRUE(e->evaluationChanges.empty()); // quiet
}

TEST_F(Resolution, EvaluationStyleChangeAsksForARefreshOnlyForAnotherState) {
    struct Case {
        int style;
        bool handlesHover;
        bool refresh;
    };
    const Case cases[] = {{1, true, true}, {0, true, false}, {1, false, false}, {3, true, true}};
    for (const Case& c : cases) {
        TPageContainer d;
        Probe* e = add(d, QStringLiteral("Link"), nullptr);
        e->hover = c.handlesHover;
        SetEvaluationStyle(e, e->GetStyle(c.style), false);
        SetEvaluationStyle(e, nullptr, false);
        EXPECT_EQ(e->evaluationChanges, (std::vector<bool>{c.refresh, c.refresh}))
            << "style " << c.style << (c.handlesHover ? " hover" : "");
    }
}

// ---------------------------------------------------------------------------
// Text forms and the style report

TEST_F(Resolution, ValueTexts) {
    struct Case {
        TPropChoose prop;
        std::function<void(TCascaded&)> fill;
        QString text;
    };
    TStyle holder(nullptr, 0);
    TLocationImage* file = holder.backgroundImage();
    file->setPath(QStringLiteral("/images/back.png"));
    const Case cases[] = {
        {pcBorderWidth, [](TCascaded& c) { c.length = 3; }, QStringLiteral("3px")},
        {pcPadding, [](TCascaded& c) { c.length = 0; }, QStringLiteral("0px")},
        {pcZIndex, [](TCascaded& c) { c.zIndex = -4; }, QStringLiteral("-4")},
        {pcFontSize, [](TCascaded& c) { c.fontSize = QStringLiteral("12"); }, QStringLiteral("12px")},
        {pcFontSize, [](TCascaded& c) { c.fontSize = QStringLiteral("1.2em"); }, QStringLiteral("1.2em")},
        {pcLineHeight, [](TCascaded& c) { c.lineHeight = QStringLiteral("150%"); }, QStringLiteral("150%")},
        {pcMargin, [](TCascaded& c) { c.margin = QStringLiteral("2"); }, QStringLiteral("2")},
        {pcColor, [](TCascaded& c) { c.color = 0x0000FF; }, CSSColorToText(0x0000FF)},
        {pcCursor, [](TCascaded& c) { c.cursor = ccuNeResize; }, QStringLiteral("ne-resize")},
        {pcTextDecoration,
         [](TCascaded& c) {
             c.textDecoration = {ctdUnderline, ctdNone};
         },
         QStringLiteral("none underline")},
        {pcEffects, [](TCascaded&) {}, QStringLiteral("(defined)")},
        {pcAntiAliasing, [](TCascaded&) {}, QStringLiteral("(yes)")},
        {pcBackgroundImage, [&](TCascaded& c) { c.image = file; }, QStringLiteral("(/images/back.png)")},
    };
    for (const Case& c : cases) {
        TCascaded v;
        c.fill(v);
        EXPECT_EQ(ResolvedValueText(c.prop, v), c.text) << CSSPropertyName(c.prop, 0).toStdString();
    }
    // An embedded picture: the graphic's class name, then its file.
    struct Embedded {
        QByteArray file;
        QString text;
    };
    const Embedded pictures[] = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), QStringLiteral("(PNG image)")},
        {QByteArray("\xFF\xD8\xFF\xE0", 4), QStringLiteral("(JPG image)")},
        {QByteArray("GIF89a"), QStringLiteral("(GIF image)")},
        {QByteArray("BM\x36\0\0\0", 6), QStringLiteral("(BMP image)")},
        {QByteArray("????"), QStringLiteral("(image)")},
    };
    TStyle holder2(nullptr, 0);
    for (const Embedded& p : pictures) {
        holder2.backgroundImage()->setPictureData(QByteArray("\x07Picture") + p.file);
        TCascaded v;
        v.image = holder2.backgroundImage();
        EXPECT_EQ(ResolvedValueText(pcBackgroundImage, v), p.text);
    }
}

namespace {
// Golden report texts live in tests/fixtures/styles. Run the test with
// PAGELOOM_UPDATE_GOLDEN=1 to rewrite them from the current output, then
// review the difference before committing it.
void expectGolden(const QString& text, const char* name) {
    const QString path = QStringLiteral(PAGELOOM_FIXTURES "/styles/") + QString::fromLatin1(name);
    QFile f(path);
    if (qEnvironmentVariableIsSet("PAGELOOM_UPDATE_GOLDEN")) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << name;
}
} // namespace

// The over style of an element with own values, a Use element and values
// from the page and the window.
TEST_F(Resolution, StyleReportOwnUseAndParents) {
    doc.mainPage()->style()->setFontSize(QStringLiteral("16"));
    doc.mainPage()->style()->setTextAlign(ctaCenter);
    Probe* sheet = add(QStringLiteral("Sheet"), nullptr, false);
    sheet->style()->setFontFamily(QStringLiteral("Arial"));
    sheet->style()->setCursor(ccuPointer);
    sheet->style()->setWhiteSpace(cwsNowrap);
    sheet->style()->setColor(0x0000FF);
    Probe* box = add(QStringLiteral("Box"));
    box->SetUse(sheet);
    box->style()->setBackgroundColor(0xFFFFFF);
    box->style()->setPadding(0, 4);
    box->style()->setPadding(1, 6);
    box->style()->border(0)->setWidth(2);
    box->style()->border(0)->setBorderStyle(cbsSolid);
    box->style()->setMargin(0, QStringLiteral("1em"));
    box->GetStyle(1)->setColor(0x00FF00);
    box->GetStyle(1)->setTextDecoration({ctdUnderline});
    Probe* caption = add(QStringLiteral("Caption"));
    box->addInlineUser(caption);

    const QString over = StyleReport(*box->GetStyle(1));
    EXPECT_EQ(box->evaluationStyle(), nullptr);
    expectGolden(over, "own_use_parents_over.txt");
    // The style sheet element lists its users.
    expectGolden(StyleReport(*sheet->style()), "own_use_parents_sheet.txt");
    box->removeInlineUser(caption);
}

// An element without own values inside a host control, with a type template
// from another document, a generated image name and kind-specific lines.
TEST_F(Resolution, StyleReportTypeTemplateAndHost) {
    Probe* edit = add(templates, QStringLiteral("edit"), nullptr, false);
    edit->setTemplate(true);
    edit->style()->border(0)->setBorderStyle(cbsInset);
    edit->style()->setPadding(0, 2);
    edit->style()->borderRadius()->setCorner(1, QStringLiteral("3"));
    edit->style()->effects()->setEnabled(true);
    edit->style()->effects()->setRotation(15);
    auto* host = new Host;
    host->setName(QStringLiteral("Frame"));
    host->setParent(doc.mainPage());
    host->font()->setStyle(1 << fsUnderline);
    host->setCursor(int(cursorIdents().byIdent("crHelp")->value));
    doc.mainPage()->style()->setVisibility(cviVisible);
    Probe* field = add(QStringLiteral("Field"), host);
    field->typeTemplate = edit;
    field->reportLines = {QStringLiteral("Value: (empty)"), QString()};
    field->style()->gen().GenImageName = QStringLiteral("field_n.png");
    expectGolden(StyleReport(*field->style()), "type_template_host.txt");
}

// Nested lists with a decoration switched off below an underlined list.
TEST_F(Resolution, StyleReportNestedList) {
    Probe* ul = add(templates, QStringLiteral("ul"), nullptr, false);
    ul->setTemplate(true);
    ul->style()->setListStyleType(clsDisk);
    ul->style()->setMargin(1, QStringLiteral("1em"));
    Probe* outer = add(QStringLiteral("Outer"));
    outer->typeTemplate = ul;
    outer->style()->setTextDecoration({ctdUnderline});
    Probe* inner = add(QStringLiteral("Inner"), outer);
    inner->typeTemplate = ul;
    inner->style()->setTextDecoration({ctdNone});
    inner->GetStyle(2)->setFontWeight(cfwBold);
    expectGolden(StyleReport(*inner->GetStyle(2)), "nested_list_down.txt");
}

// While a layout pass holds resolved insets, every change that moves them is
// seen at once: a style of the element or along its Use chain, a new Use, the
// state, the evaluation style; after the pass nothing is held.
TEST_F(Resolution, InsetsHeldByALayoutPassFollowEveryChange) {
    Probe* e = add(QStringLiteral("E"));
    Probe* u = add(QStringLiteral("U"));
    Probe* w = add(QStringLiteral("W"));
    e->SetUse(u);
    u->style()->setPadding(1, 4);
    const TplCustomPanel::LayoutPass pass;
    EXPECT_EQ(e->inset(1), 4);
    u->style()->setPadding(1, 7); // along the Use chain
    EXPECT_EQ(e->inset(1), 7);
    e->style()->setMargin(1, QStringLiteral("2")); // the element's own
    EXPECT_EQ(e->inset(1), 9);
    w->style()->setPadding(1, 20);
    e->SetUse(w); // another chain
    EXPECT_EQ(e->inset(1), 22);
    e->GetStyle(1)->setPadding(1, 30);
    {
        ForcedState over(e, hsOver); // the state's own style comes first
        EXPECT_EQ(e->inset(1), 32);
    }
    EXPECT_EQ(e->inset(1), 22);
    {
        EvaluationStyleScope scope(e, e->GetStyle(1), true);
        EXPECT_EQ(e->inset(1), 32);
    }
    EXPECT_EQ(e->inset(1), 22);
    EXPECT_EQ(e->inset(3), 0); // edges are held apart
}

// The box of all four edges from one walk of the cascade answers as the
// margin, border and padding accessors do edge by edge, and the corners as
// the radius accessor does corner by corner, over random
// documents: values on single edges and on all, in every state style,
// along Use chains (one long enough to be resolved one by one), with type
// templates, template elements, nested lists, margins in
// em and huge ones, in forced states and evaluation styles.
TEST_F(Resolution, BoxEdgesAndCornersAnswerAsTheAccessorsOneByOne) {
    std::mt19937 random(20261214);
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    const QString margins[] = {QString(), QStringLiteral("2"), QStringLiteral("-3"), QStringLiteral("1.5em"),
                               QStringLiteral("0.25em"), QStringLiteral("2147483647")};
    const TCSSBorderStyle styles[] = {cbsInherit, cbsNone, cbsHidden, cbsSolid, cbsDashed};
    const QString radii[] = {QString(), QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("0 3"),
                             QStringLiteral("5 0")};
    DiagnosticCapture refused; // Use that would close a circle is refused with a message
    for (int round = 0; round < 30; ++round) {
        TPageContainer tdoc{QStringLiteral("Templates")};
        TPageContainer d;
        d.mainPage()->style()->setFontSize(QStringLiteral("10"));
        std::vector<Probe*> all;
        const char* names[] = {"ul", "ol", "Box", "Item"};
        for (int i = 0; i < 40; ++i) {
            TControlBase* parent = all.empty() || below(3) == 0 ? static_cast<TControlBase*>(d.mainPage())
                                                                : all[std::size_t(below(int(all.size())))];
            const QString name = below(4) == 0 ? QStringLiteral("%1%2").arg(QLatin1String(names[below(4)])).arg(i)
                                               : QStringLiteral("E%1").arg(i);
            Probe* e = add(d, below(5) == 0 ? QLatin1String(names[below(2)]) + QString() : name, parent, below(3) != 0);
            if (e->name() != name && d.findComponent(name) == nullptr) e->setName(name);
            all.push_back(e);
        }
        std::vector<Probe*> tmpls;
        for (int i = 0; i < 3; ++i) {
            tmpls.push_back(add(tdoc, QStringLiteral("T%1").arg(i), nullptr, below(2) == 0));
            tmpls.back()->setTemplate(below(3) == 0);
        }
        auto fill = [&](Probe* e) {
            for (int s = 0; s < 4; ++s) {
                TStyle* st = s == 0 ? e->style() : (e->HasStateStyles() ? e->GetStyle(s) : nullptr);
                if (!st) continue;
                for (int n = below(4); n > 0; --n) {
                    const int edge = below(5);
                    switch (below(5)) {
                    case 4: st->borderRadius()->setCorner(edge, radii[below(5)]); break;
                    case 0: st->setPadding(edge, below(4) == 0 ? TCSSCardinal(CSSUnset) : TCSSCardinal(below(9))); break;
                    case 1: st->setMargin(edge, margins[below(6)]); break;
                    case 2: st->border(edge)->setBorderStyle(styles[below(5)]); break;
                    default: st->border(edge)->setWidth(below(4) == 0 ? TCSSCardinal(CSSUnset) : TCSSCardinal(below(7)));
                    }
                }
                if (below(6) == 0) st->setFontSize(QStringLiteral("12"));
            }
        };
        for (Probe* e : all) fill(e);
        for (Probe* t : tmpls) fill(t);
        for (Probe* e : all) {
            if (below(3) == 0) e->SetUse(all[std::size_t(below(int(all.size())))]);
            if (below(4) == 0) e->typeTemplate = tmpls[std::size_t(below(3))];
            e->preferDown = below(2) == 0;
            e->marginAdjust = below(3) - 1;
            e->setTemplate(below(10) == 0);
        }
        // A chain longer than one walk keeps: 40 elements each using the next.
        if (round % 5 == 0)
            for (std::size_t i = 0; i + 1 < all.size(); ++i) all[i]->SetUse(all[i + 1]);
        for (Probe* e : all) {
            for (int state = 0; state < 4; ++state) {
                auto check = [&](const char* how) {
                    const BoxEdges box = ResolveBoxEdges(*e);
                    const BoxEdges borders = ResolveBoxEdges(*e, BoxEdges::Border); // a part alone
                    for (int k = 1; k <= 4; ++k) {
                        const std::string at = std::string(how) + " round " + std::to_string(round) + " " +
                                               e->name().toStdString() + " state " + std::to_string(state) +
                                               " edge " + std::to_string(k);
                        ASSERT_EQ(box.margin[k], e->resolvedMargin(k)) << at;
                        ASSERT_EQ(box.border[k], e->effectiveBorderWidth(k)) << at;
                        ASSERT_EQ(box.padding[k], e->resolvedPadding(k)) << at;
                        ASSERT_EQ(borders.border[k], box.border[k]) << at;
                        ASSERT_EQ(borders.margin[k] | borders.padding[k], 0) << at;
                        ASSERT_EQ(e->inset(k), ClampGeometry(std::int64_t(box.margin[k]) + box.border[k] + box.padding[k]))
                            << at;
                    }
                    bool rounded = false;
                    for (int k = 1; k <= 4; ++k) {
                        int h = 0, v = 0;
                        rounded = rounded || e->resolvedRadius(k, h, v);
                    }
                    ASSERT_EQ(e->hasRoundedCorners(), rounded) << how << " round " << round << " " << e->name().toStdString();
                    const QMargins client = e->clientInsets();
                    ASSERT_EQ(client.top(), ClampGeometry(std::int64_t(box.margin[1]) + box.border[1]));
                    ASSERT_EQ(client.left(), ClampGeometry(std::int64_t(box.margin[3]) + box.border[3]));
                };
                {
                    ForcedState forced(e, TState(state));
                    check("forced");
                }
                if (e->HasStateStyles()) {
                    EvaluationStyleScope scope(e, e->GetStyle(state), true);
                    check("evaluated");
                }
            }
        }
    }
}

TEST_F(Resolution, InsetsAreNotHeldOutsideALayoutPass) {
    Probe* e = add(QStringLiteral("E"));
    {
        const TplCustomPanel::LayoutPass pass;
        e->style()->setPadding(2, 3);
        EXPECT_EQ(e->inset(2), 3);
    }
    e->marginAdjust = 5; // a change no style reports
    EXPECT_EQ(e->inset(2), 8);
}

// A new style defines nothing; setting any one value makes it define something.
TEST_F(Resolution, AStyleDefinesNothingUntilAValueIsSet) {
    Probe* e = add(QStringLiteral("E"));
    TStyle* st = e->GetStyle(1);
    ASSERT_TRUE(st->definesNothing());
    for (int p = 0; p < 40; ++p)
        for (int edge = 0; edge <= 4; ++edge) {
            TCascaded c;
            EXPECT_FALSE(st->GetVal(TPropChoose(p), edge, c)) << p << " edge " << edge;
        }
    const std::vector<std::pair<const char*, std::function<void(TStyle&)>>> setters = {
        {"border width", [](TStyle& s) { s.border(2)->setWidth(1); }},
        {"border style", [](TStyle& s) { s.border(0)->setBorderStyle(cbsSolid); }},
        {"border colour", [](TStyle& s) { s.border(3)->setColor(0xff); }},
        {"other", [](TStyle& s) { s.setOther(QStringLiteral("float:left")); }},
        {"content before", [](TStyle& s) { s.setContentBefore(QStringLiteral("x")); }},
        {"content after", [](TStyle& s) { s.setContentAfter(QStringLiteral("y")); }},
        {"text indent", [](TStyle& s) { s.setTextIndent(QStringLiteral("3")); }},
        {"vertical align", [](TStyle& s) { s.setVerticalAlign(QStringLiteral("top")); }},
        {"letter spacing", [](TStyle& s) { s.setLetterSpacing(QStringLiteral("1")); }},
        {"word spacing", [](TStyle& s) { s.setWordSpacing(QStringLiteral("2")); }},
        {"background colour", [](TStyle& s) { s.setBackgroundColor(0x10); }},
        {"background image", [](TStyle& s) { s.backgroundImage()->setPath(QStringLiteral("a.png")); }},
        {"background position", [](TStyle& s) { s.setBackgroundPosition(QStringLiteral("left")); }},
        {"background repeat", [](TStyle& s) { s.setBackgroundRepeat(cbrNoRepeat); }},
        {"background attachment", [](TStyle& s) { s.setBackgroundAttachment(cbaFixed); }},
        {"padding", [](TStyle& s) { s.setPadding(4, 1); }},
        {"margin", [](TStyle& s) { s.setMargin(1, QStringLiteral("2")); }},
        {"font size", [](TStyle& s) { s.setFontSize(QStringLiteral("12")); }},
        {"font family", [](TStyle& s) { s.setFontFamily(QStringLiteral("Arial")); }},
        {"font style", [](TStyle& s) { s.setFontStyle(cfsItalic); }},
        {"font weight", [](TStyle& s) { s.setFontWeight(cfwBold); }},
        {"font variant", [](TStyle& s) { s.setFontVariant(cfvSmallCaps); }},
        {"colour", [](TStyle& s) { s.setColor(0x20); }},
        {"text decoration", [](TStyle& s) { s.setTextDecoration({ctdUnderline}); }},
        {"text align", [](TStyle& s) { s.setTextAlign(ctaCenter); }},
        {"white space", [](TStyle& s) { s.setWhiteSpace(cwsNowrap); }},
        {"direction", [](TStyle& s) { s.setDirection(cdiRtl); }},
        {"text transform", [](TStyle& s) { s.setTextTransform(cttUppercase); }},
        {"cursor", [](TStyle& s) { s.setCursor(ccuPointer); }},
        {"z-index", [](TStyle& s) { s.setZIndex(3); }},
        {"min width", [](TStyle& s) { s.setMinWidth(10); }},
        {"min height", [](TStyle& s) { s.setMinHeight(10); }},
        {"line height", [](TStyle& s) { s.setLineHeight(QStringLiteral("20")); }},
        {"display", [](TStyle& s) { s.setDisplay(cdsBlock); }},
        {"visibility", [](TStyle& s) { s.setVisibility(cviHidden); }},
        {"list style", [](TStyle& s) { s.setListStyleType(clsSquare); }},
        {"radius", [](TStyle& s) { s.borderRadius()->setCorner(1, QStringLiteral("4")); }},
        {"effects", [](TStyle& s) { s.effects()->setEnabled(true); }},
    };
    for (const auto& [what, set] : setters) {
        TStyle& s = *e->GetStyle(2);
        s.clear();
        ASSERT_TRUE(s.definesNothing());
        set(s);
        EXPECT_FALSE(s.definesNothing()) << what;
    }
}

// A state resolves as the normal one exactly when no style the cascade reads
// for it defines anything; where it says so, every property agrees.
TEST_F(Resolution, StatesThatResolveAsNormal) {
    Probe* tmpl = add(templates, QStringLiteral("kind"), nullptr);
    tmpl->setTemplate(true);
    tmpl->GetStyle(1)->setColor(0x1); // a template's states are never read
    Probe* plainKind = add(QStringLiteral("PlainKind"));
    Probe* noStates = add<Probe>(QStringLiteral("NoStates"), nullptr, false);
    Probe* far = add(QStringLiteral("Far"));
    far->GetStyle(1)->setPadding(0, 9); // behind a Use without states: not reached
    noStates->SetUse(far);
    Probe* overUse = add(QStringLiteral("OverUse"));
    overUse->GetStyle(1)->setBackgroundColor(0x30);

    struct Case {
        const char* name;
        std::function<void(Probe&)> setUp;
        std::array<bool, 4> asNormal;
    };
    const std::vector<Case> cases = {
        {"empty states", [](Probe&) {}, {true, true, true, true}},
        {"own over", [](Probe& e) { e.GetStyle(1)->setColor(0x2); }, {true, false, true, false}},
        {"own over and down", [](Probe& e) { e.GetStyle(3)->setFontWeight(cfwBold); }, {true, true, true, false}},
        {"over along Use", [&](Probe& e) { e.SetUse(overUse); }, {true, false, true, false}},
        {"Use without states", [&](Probe& e) { e.SetUse(noStates); }, {true, true, true, true}},
        {"template kind", [&](Probe& e) { e.typeTemplate = tmpl; }, {true, true, true, true}},
        {"kind with a down state",
         [&](Probe& e) {
             plainKind->GetStyle(2)->setMargin(1, QStringLiteral("3"));
             e.typeTemplate = plainKind;
         },
         {true, true, false, false}},
    };
    int n = 0;
    for (const Case& c : cases) {
        Probe* e = add(QStringLiteral("E%1").arg(++n));
        e->style()->setColor(0x40);
        e->style()->setPadding(0, 2);
        c.setUp(*e);
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(StateResolvesAsNormal(*e, s), c.asNormal[std::size_t(s)]) << c.name << " " << stateName(s);
            if (!StateResolvesAsNormal(*e, s)) continue;
            for (int p = 0; p < 40; ++p)
                for (int edge = 0; edge <= 4; ++edge) {
                    Resolved normal, inState;
                    {
                        EvaluationStyleScope scope(e, e->GetStyle(0), true);
                        normal = resolve(e, TPropChoose(p), true, edge);
                    }
                    {
                        EvaluationStyleScope scope(e, e->GetStyle(s), true);
                        inState = resolve(e, TPropChoose(p), true, edge);
                    }
                    EXPECT_EQ(inState.defined, normal.defined) << c.name << " " << stateName(s) << " prop " << p;
                    EXPECT_EQ(ResolvedValueText(TPropChoose(p), inState.value),
                              ResolvedValueText(TPropChoose(p), normal.value))
                        << c.name << " " << stateName(s) << " prop " << p << " edge " << edge;
                }
        }
    }
}

// Minimum sizes and effects are held by a layout pass as the insets are, and
// follow every change the same way: the element's style, its Use, its state.
TEST_F(Resolution, SizingValuesHeldByALayoutPassFollowChanges) {
    Probe* e = add(QStringLiteral("E"));
    Probe* u = add(QStringLiteral("U"));
    const TplCustomPanel::LayoutPass pass;
    EXPECT_EQ(e->resolvedMinWidth(), 0);
    EXPECT_EQ(e->resolvedEffects(), nullptr);
    e->style()->setMinWidth(40);
    e->style()->setMinHeight(12);
    EXPECT_EQ(e->resolvedMinWidth(), 40);
    EXPECT_EQ(e->resolvedMinHeight(), 12);
    u->style()->effects()->setEnabled(true);
    e->SetUse(u);
    EXPECT_EQ(e->resolvedEffects(), u->style()->effects());
    e->GetStyle(1)->setMinWidth(90);
    {
        EvaluationStyleScope scope(e, e->GetStyle(1), true);
        EXPECT_EQ(e->resolvedMinWidth(), 90);
    }
    EXPECT_EQ(e->resolvedMinWidth(), 40);
    u->style()->effects()->setEnabled(false);
    EXPECT_EQ(e->resolvedEffects(), nullptr);
}
