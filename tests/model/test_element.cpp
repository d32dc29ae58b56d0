/*
 * Exercises panel elements inside a page container: Use references with their usedBy back-lists,
 * cycle refusal and pending names; name rules and case-blind lookup; old sizing properties; which
 * position properties are saved; change propagation and its guards; stacking; and the style
 * transfer commands. Elements are made through the fixture's add helper, or read from text built
 * by documentWith and loaded with loadFromBytes. Results are checked through the saved text
 * (toText with elementLines), the usedBy lists and repaint counts. A repaint count that rises
 * shows that a change reached that element's display.
 */
#include "documents/pagecontainer.h"
#include "generator/warnings.h"
#include "model/messages.h"
#include "model/plpanel.h"
#include "model/style.h"

#include "modeltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace pl;

namespace {

using test::DiagnosticCapture;

// Builds the exact message expected when SetUse would close a loop; the quoted name is that of the
// value being assigned, not of the element receiving it.
QString circular(const QString& name) {
    return QStringLiteral("\"%1\" is not a valid value due to causing a circular reference").arg(name);
}

// "object <name>: <class>" blocks with their property lines, in a document.
struct Obj {
    QString name;
    QStringList lines;
    // Defaults to TplPanel, so a case only names a class when it needs another kind.
    QString cls = QStringLiteral("TplPanel");
};
// Wraps the objects in a PageContainer1 root holding one page named index, with each object at
// four spaces, its properties at six and a closing end. For example, one object A with "Use = B"
// gives the lines "object PageContainer1: TPageContainer1", "  object index: TplPage", "    object
// A: TplPanel", "      Use = B", "    end", "  end", "end", joined by CRLF.
QByteArray documentWith(const std::vector<Obj>& objects) {
    QStringList text{QStringLiteral("object PageContainer1: TPageContainer1"),
                     QStringLiteral("  object index: TplPage")};
    for (const Obj& o : objects) {
        text << QStringLiteral("    object %1: %2").arg(o.name, o.cls);
        for (const QString& l : o.lines)
            text << QStringLiteral("      ") + l;
        text << QStringLiteral("    end");
    }
    // The trailing empty string makes the joined text end with a CRLF after the last end.
    text << QStringLiteral("  end") << QStringLiteral("end") << QString();
    return text.join(QStringLiteral("\r\n")).toUtf8();
}

using test::elementLines;
using test::hasLineStarting;

// An element kind with the four state styles.
class StatePanel : public TplPanel {
  public:
    // Creating the state styles makes GetStyle answer for indexes 1 to 3; a plain TplPanel gives
    // nullptr there.
    StatePanel() { createStateStyles(); }
};

// An element kind whose ApplyCSS re-enters change propagation.
class ReentrantPanel : public TplPanel {
  public:
    // Runs after the base ApplyCSS has finished its own work but while the outer propagation is
    // still on the stack; that nesting is the re-entry being checked.
    std::function<void(ReentrantPanel&)> onApply;
    int applied = 0;
    void ApplyCSS(ChangeSet set) override {
        // Counted before the base call, so every entry into ApplyCSS is seen, including one that a
        // re-entrant call might cause.
        ++applied;
        TplPanel::ApplyCSS(set);
        if (onApply) onApply(*this);
    }
};

class Elements : public ::testing::Test {
  protected:
    // The parent defaults to the main page when none is given, so most elements are siblings on
    // that page in creation order.
    template <class T = TplPanel> T* add(const QString& name, TControlBase* parent = nullptr) {
        auto* e = new T;
        e->setOwner(&doc);
        e->setName(name);
        e->setParent(parent ? parent : doc.mainPage());
        return e;
    }
    TplPanel* find(TPageContainer& d, const QString& name) {
        // The cast yields nullptr both for an unknown name and for a component that is not a
        // TplPanel, which is why callers assert on the result before using it.
        return dynamic_cast<TplPanel*>(d.findComponent(name));
    }
    // Returns how many repaints the element had while f ran; zero means the change never reached
    // it.
    static int repaintsDuring(TplCustomPanel* e, const std::function<void()>& f) {
        const int before = e->repaintCount();
        f();
        return e->repaintCount() - before;
    }
    TPageContainer doc;
};

using Users = std::vector<TplCustomPanel*>;

} // namespace

// ---------------------------------------------------------------------------
// Use references

TEST_F(Elements, CircularUseIsRefusedWithAMessage) {
    TplPanel* a = add(QStringLiteral("A"));
    TplPanel* b = add(QStringLiteral("B"));
    TplPanel* c = add(QStringLiteral("C"));
    // Builds the chain A to B to C, so any of the following assignments would close a loop.
    a->SetUse(b);
    b->SetUse(c);

    // Each case gives the element, the value assigned to it and the Use it must still have
    // afterwards. For example, C.Use = A would make C to A to B to C, and B.Use = A would make B
    // to A to B.
    struct Case {
        TplPanel* element;
        TplPanel* value;
        TplPanel* useBefore;
    } cases[] = {
        {c, a, nullptr}, // C -> A -> B -> C
        {b, a, c},       // B -> A -> B
        {a, a, b},       // itself
        {c, c, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message()
                     << k.element->name().toStdString() << ".Use = " << k.value->name().toStdString());
        DiagnosticCapture diag;
        const int repaints = repaintsDuring(k.element, [&] { k.element->SetUse(k.value); });
        // Exactly one diagnostic line, naming the refused value.
        EXPECT_EQ(diag.lines, QStringList{circular(k.value->name())});
        EXPECT_EQ(k.element->use(), k.useBefore);
        // A refused assignment must not reach the display either.
        EXPECT_EQ(repaints, 0);
    }
    // After all refusals, the back-lists still mirror the original chain.
    EXPECT_EQ(a->usedBy(), Users{});
    EXPECT_EQ(b->usedBy(), Users{a});
    EXPECT_EQ(c->usedBy(), Users{b});
}

TEST_F(Elements, UsedByListsFollowTheUseReference) {
    TplPanel* a = add(QStringLiteral("A"));
    TplPanel* b = add(QStringLiteral("B"));
    TplPanel* c = add(QStringLiteral("C"));
    TplPanel* d = add(QStringLiteral("D"));
    a->SetUse(c);
    b->SetUse(c);
    a->SetUse(c); // the same again: no second entry
    // usedBy keeps the order of assignment, a before b.
    EXPECT_EQ(c->usedBy(), (Users{a, b}));
    EXPECT_EQ(a->use(), c);

    // Switching a to another element repaints a, moves a out of c's list and into d's.
    EXPECT_GE(repaintsDuring(a, [&] { a->SetUse(d); }), 1);
    EXPECT_EQ(c->usedBy(), Users{b});
    EXPECT_EQ(d->usedBy(), Users{a});

    // A null value clears the reference and its entry in d's list.
    a->SetUse(nullptr);
    EXPECT_EQ(a->use(), nullptr);
    EXPECT_EQ(d->usedBy(), Users{});

    // A deleted user leaves the list.
    delete b;
    // Deleting a user removes it from the list of the element it used.
    EXPECT_EQ(c->usedBy(), Users{});
}

TEST_F(Elements, SetUseClearsThePendingName) {
    TplPanel* a = add(QStringLiteral("A"));
    TplPanel* b = add(QStringLiteral("B"));
    // A pending name stands for a Use that could not be connected to an element.
    a->setPendingUse(QStringLiteral("Gone"));
    // Setting a real Use replaces the pending name.
    a->SetUse(b);
    EXPECT_EQ(a->pendingUse(), QString());
    a->setPendingUse(QStringLiteral("Gone"));
    a->SetUse(b); // unchanged value still forgets the lost name
    EXPECT_EQ(a->pendingUse(), QString());
}

TEST_F(Elements, DeletingAUsedElementKeepsItsNameForTheUsers) {
    TplPanel* a = add(QStringLiteral("A"));
    TplPanel* c = add(QStringLiteral("C"));
    TplPanel* b = add(QStringLiteral("B"));
    a->SetUse(b);
    c->SetUse(b);
    // Deleting the used element disconnects both users, but each keeps the deleted element's name
    // as a pending name.
    delete b;
    for (TplPanel* user : {a, c}) {
        EXPECT_EQ(user->use(), nullptr);
        EXPECT_EQ(user->pendingUse(), QStringLiteral("B"));
        const QStringList lines = elementLines(doc.toText(), user->name());
        // While unresolved, the reference is saved as the quoted string property SUse, never as
        // Use.
        EXPECT_TRUE(lines.contains(QStringLiteral("SUse = 'B'")));
        EXPECT_FALSE(hasLineStarting(lines, QStringLiteral("Use =")));
    }

    // An element of that name comes back: the next load reconnects.
    add(QStringLiteral("B"));
    TPageContainer reloaded;
    TWarnings warnings;
    // Reloading from the saved text must produce no warnings.
    reloaded.loadFromBytes(QByteArray::fromStdString(doc.toText()), warnings);
    EXPECT_EQ(warnings.lines(), QStringList());
    TplPanel* a2 = find(reloaded, QStringLiteral("A"));
    TplPanel* b2 = find(reloaded, QStringLiteral("B"));
    ASSERT_NE(a2, nullptr);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(a2->use(), b2);
    EXPECT_EQ(a2->pendingUse(), QString());
    // The users are listed in the order they appear in the saved text: A, then C, with B last
    // since it was recreated.
    EXPECT_EQ(b2->usedBy(), (Users{a2, find(reloaded, QStringLiteral("C"))}));
    const QStringList lines = elementLines(reloaded.toText(), QStringLiteral("A"));
    // Once resolved, the reference is saved as Use again and SUse disappears.
    EXPECT_TRUE(lines.contains(QStringLiteral("Use = B")));
    EXPECT_FALSE(hasLineStarting(lines, QStringLiteral("SUse")));
}

TEST_F(Elements, UnresolvedUseNamesSurviveLoadingAndSaving) {
    TWarnings warnings;
    // A quoted SUse that matches nothing and a Use naming an absent element both load without
    // aborting and stay as pending names.
    doc.loadFromBytes(documentWith({{QStringLiteral("A"), {QStringLiteral("SUse = 'Missing'")}},
                                    {QStringLiteral("B"), {QStringLiteral("Use = Later")}}}),
                      warnings);
    TplPanel* a = find(doc, QStringLiteral("A"));
    TplPanel* b = find(doc, QStringLiteral("B"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->use(), nullptr);
    EXPECT_EQ(a->pendingUse(), QStringLiteral("Missing"));
    EXPECT_EQ(b->use(), nullptr);
    EXPECT_EQ(b->pendingUse(), QStringLiteral("Later"));
    EXPECT_TRUE(elementLines(doc.toText(), QStringLiteral("A")).contains(QStringLiteral("SUse = 'Missing'")));
    // Both are written back as SUse, whichever form they were read from.
    EXPECT_TRUE(elementLines(doc.toText(), QStringLiteral("B")).contains(QStringLiteral("SUse = 'Later'")));

    // Asking for a report lists the names and resolves nothing.
    TplPanel* later = add(QStringLiteral("Later"));
    QStringList report;
    // With a report list, the pending name is only collected; the Use stays null even though
    // "Later" now exists.
    b->ResolvePendingUse(&report);
    EXPECT_EQ(report, QStringList{QStringLiteral("Later")});
    EXPECT_EQ(b->use(), nullptr);
    // With no report list, the name is resolved and the pending name is cleared.
    b->ResolvePendingUse(nullptr);
    EXPECT_EQ(b->use(), later);
    EXPECT_EQ(b->pendingUse(), QString());
}

TEST_F(Elements, UseMayNameAnElementDefinedLaterInTheDocument) {
    TWarnings warnings;
    // A names B before B is read, so the reference must be connected only after the whole document
    // is read.
    doc.loadFromBytes(
        documentWith({{QStringLiteral("A"), {QStringLiteral("Use = B")}}, {QStringLiteral("B"), {}}}),
        warnings);
    EXPECT_EQ(warnings.lines(), QStringList());
    TplPanel* a = find(doc, QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->use(), find(doc, QStringLiteral("B")));
}

// ---------------------------------------------------------------------------
// Names

TEST_F(Elements, NamesMustBeIdentifiers) {
    // A valid name starts with a letter and continues with ASCII letters, digits or underscores.
    // Leading digits or underscores, the empty name, hyphens, spaces and the two non-ASCII cases
    // are refused.
    TplPanel* a = add(QStringLiteral("A"));
    struct Case {
        QString name;
        bool valid;
    } cases[] = {
        {QStringLiteral("1abc"), false},
        {QStringLiteral("_abc"), false},
        {QString(), false},
        {QStringLiteral("a-b"), false},
        {QStringLiteral("a b"), false},
        {QString::fromUtf8("\xC3\xA4x"), false},
        {QStringLiteral("x\xE9"), false},
        {QStringLiteral("Panel_2x"), true},
        {QStringLiteral("b"), true},
        {QStringLiteral("Z9_9_"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString before = a->name();
        QString raised;
        try {
            // A refused name raises PlError instead of returning an error value.
            a->setName(c.name);
        } catch (const PlError& e) {
            raised = e.text();
        }
        if (c.valid) {
            EXPECT_EQ(raised, QString());
            EXPECT_EQ(a->name(), c.name);
            // A valid name is found through the document at once.
            EXPECT_EQ(doc.findComponent(c.name), a);
        } else {
            EXPECT_EQ(raised, QStringLiteral("\"%1\" is not a valid value").arg(c.name));
            // A refused name leaves the previous one in place.
            EXPECT_EQ(a->name(), before);
        }
    }
}

TEST_F(Elements, NamesAreFoundWithoutRegardToCaseThroughRenamesAndFreeing) {
    TplPanel* a = add(QStringLiteral("Header"));
    TplPanel* b = add(QStringLiteral("footer_2"));
    TplPanel* c = add(QStringLiteral("Mid"));
    // Lookup ignores case in every position.
    for (const char* n : {"header", "HEADER", "HeAdEr"}) EXPECT_EQ(doc.findComponent(QString::fromLatin1(n)), a) << n;
    EXPECT_EQ(doc.findComponent(QStringLiteral("FOOTER_2")), b);
    // Only whole names match; a longer name that starts with a known one finds nothing.
    EXPECT_EQ(doc.findComponent(QStringLiteral("Header2")), nullptr);
    // A name that differs only in case is taken.
    EXPECT_THROW(b->setName(QStringLiteral("HEADER")), PlError);
    // A rename in case only keeps the element found; the old name is freed on a real rename.
    a->setName(QStringLiteral("HEADER"));
    EXPECT_EQ(doc.findComponent(QStringLiteral("header")), a);
    a->setName(QStringLiteral("Top"));
    // After a real rename the old name no longer finds the element.
    EXPECT_EQ(doc.findComponent(QStringLiteral("header")), nullptr);
    EXPECT_EQ(doc.findComponent(QStringLiteral("top")), a);
    // Freeing an element out of creation order leaves the others listed and found.
    delete c;
    EXPECT_EQ(doc.findComponent(QStringLiteral("mid")), nullptr);
    EXPECT_EQ(doc.findComponent(QStringLiteral("Footer_2")), b);
    const auto& all = doc.components();
    // The document's component list keeps a and no longer holds the freed c.
    EXPECT_NE(std::find(all.begin(), all.end(), a), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), static_cast<TControlBase*>(c)), all.end());
    // The main page's children close up after the deletion, with b still directly after a.
    EXPECT_EQ(doc.mainPage()->childIndex(b), doc.mainPage()->childIndex(a) + 1);
}

// ---------------------------------------------------------------------------
// Custom properties of old documents

TEST_F(Elements, OldSizingPropertiesAreTranslatedOrSkipped) {
    // Each case loads element A with old property lines and checks the resulting autoSizeXY.
    // AutoSize = True gives asXY, a later AutoSize = False resets an earlier asX to asNone, and
    // AutoSizeVerticalOnly gives asY whether True or False. The Explicit, TabOrder, Center and
    // multi-line DesignSize properties are read past without effect.
    struct Case {
        QStringList lines;
        TASXY expected;
    } cases[] = {
        {{"AutoSize = True"}, asXY},
        {{"AutoSizeXY = asX", "AutoSize = False"}, asNone},
        {{"AutoSizeVerticalOnly = True"}, asY},
        {{"AutoSizeVerticalOnly = False"}, asY},
        {{"ExplicitLeft = 10", "ExplicitTop = 20", "ExplicitWidth = 30", "ExplicitHeight = 40",
          "TabOrder = 3", "Center = True", "DesignSize = (", "  100", "  50)"},
         asNone},
        {{"AutoSizeXY = asX", "ExplicitWidth = 5"}, asX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(QStringLiteral("; ")).toStdString());
        TPageContainer d;
        TWarnings warnings;
        d.loadFromBytes(documentWith({{QStringLiteral("A"), c.lines}}), warnings);
        // Old properties are accepted silently, with no warnings.
        EXPECT_EQ(warnings.lines(), QStringList());
        TplPanel* a = find(d, QStringLiteral("A"));
        ASSERT_NE(a, nullptr);
        // ExplicitLeft = 10 must not move the element; left stays 0.
        EXPECT_EQ(a->autoSizeXY(), c.expected);
        EXPECT_EQ(a->left(), 0);
        const QStringList written = elementLines(d.toText(), QStringLiteral("A"));
        // None of the old properties are ever written back.
        for (const char* never :
             {"AutoSize =", "AutoSizeVerticalOnly", "Explicit", "TabOrder", "Center", "DesignSize"})
            EXPECT_FALSE(hasLineStarting(written, QString::fromLatin1(never))) << never;
        // AutoSizeXY is written in every case, even when it is asNone.
        EXPECT_TRUE(hasLineStarting(written, QStringLiteral("AutoSizeXY = ")));
    }
}

TEST_F(Elements, AnErrorInsideACustomPropertyAbortsTheRead) {
    // Each line gives an old property a value of the wrong type: a number for a boolean, a string
    // for a boolean, a number for a string.
    for (const char* line : {"AutoSize = 5", "AutoSizeVerticalOnly = 'yes'", "SUse = 12"}) {
        SCOPED_TRACE(line);
        TPageContainer d;
        TWarnings warnings;
        QString raised;
        try {
            d.loadFromBytes(documentWith({{QStringLiteral("A"), {QString::fromLatin1(line)}}}), warnings);
        } catch (const PlError& e) {
            raised = e.text();
        }
        // The first word of the line is the property name, which the error text must contain.
        const QString property = QString::fromLatin1(line).section(QLatin1Char(' '), 0, 0);
        EXPECT_TRUE(raised.contains(property)) << raised.toStdString();
        // A half-read document is not kept.
        EXPECT_EQ(d.findComponent(QStringLiteral("A")), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Stored position properties

TEST_F(Elements, PositionIsStoredByTheEffectiveAnchors) {
    // Each case sets anchors and an image type and records which of the six position properties
    // are saved. The table amounts to this per axis: the near edge is saved if anchored there. The
    // far edge is saved if anchored there, unless the near edge is also anchored and the image
    // type is bitImage. The size is saved unless both edges are anchored and the image type is not
    // bitImage. bitTile and bitStretch behave like bitInherit.
    const TAnchors L = anchorBit(akLeft), T = anchorBit(akTop), R = anchorBit(akRight),
                   B = anchorBit(akBottom);
    struct Case {
        TAnchors anchors;
        TImageType imageType;
        QStringList written; // of Left, Top, Width, Height, Right, Bottom
    } cases[] = {
        {TAnchors(L | T), bitInherit, {"Left", "Top", "Width", "Height"}},
        {TAnchors(L | R), bitInherit, {"Left", "Height", "Right"}},
        {TAnchors(L | R), bitImage, {"Left", "Width", "Height"}},
        {TAnchors(L | R | T), bitTile, {"Left", "Top", "Height", "Right"}},
        {TAnchors(T | B), bitInherit, {"Top", "Width", "Bottom"}},
        {TAnchors(T | B), bitImage, {"Top", "Width", "Height"}},
        {TAnchors(0), bitInherit, {"Width", "Height"}},
        {TAnchors(R | B), bitImage, {"Width", "Height", "Right", "Bottom"}},
        {TAnchors(L | T | R | B), bitStretch, {"Left", "Top", "Right", "Bottom"}},
        {TAnchors(L | T | R | B), bitImage, {"Left", "Top", "Width", "Height"}},
    };
    // A fixed order, so the saved and expected lists can be compared as joined strings.
    const QStringList all{"Left", "Top", "Width", "Height", "Right", "Bottom"};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "anchors " << int(c.anchors) << " image type " << int(c.imageType));
        TPageContainer d;
        auto* a = new TplPanel;
        a->setOwner(&d);
        a->setName(QStringLiteral("A"));
        a->setParent(d.mainPage());
        // Every position property gets a distinct value before the anchors and image type are
        // applied.
        a->setBounds(11, 12, 13, 14);
        a->setRight(15);
        a->setBottom(16);
        a->setAnchors(c.anchors);
        a->setImageType(c.imageType);
        const QStringList lines = elementLines(d.toText(), QStringLiteral("A"));
        QStringList written;
        for (const QString& p : all)
            if (hasLineStarting(lines, p + QStringLiteral(" = "))) written << p;
        EXPECT_EQ(written.join(QLatin1Char(' ')).toStdString(),
                  c.written.join(QLatin1Char(' ')).toStdString())
            << lines.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(Elements, RightAndBottomFollowTheBounds) {
    TplPanel* a = add(QStringLiteral("A"));
    // Anchored right and bottom only, so the far edges are what is stored.
    a->setAnchors(TAnchors(anchorBit(akRight) | anchorBit(akBottom)));
    a->setBounds(10, 20, 30, 40);
    const QSize ref = a->parent()->boundsRect().size();
    // Right is the parent's width minus left plus width: with left 10 and width 30 it is the width
    // minus 40. Bottom likewise subtracts top 20 plus height 40, that is 60.
    EXPECT_EQ(a->right(), ref.width() - 40);
    EXPECT_EQ(a->bottom(), ref.height() - 60);
    QStringList lines = elementLines(doc.toText(), QStringLiteral("A"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Right = %1").arg(ref.width() - 40)));
    // With only a right anchor, Left is not saved.
    EXPECT_FALSE(hasLineStarting(lines, QStringLiteral("Left =")));
    // Setting Right moves the element, which keeps its width.
    a->setRight(0);
    // With Right 0 the element moves flush to the parent's right edge: left becomes the width
    // minus 30, and the width stays 30.
    EXPECT_EQ(a->left(), ref.width() - 30);
    EXPECT_EQ(a->width(), 30);
    lines = elementLines(doc.toText(), QStringLiteral("A"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Right = 0")));
}

// ---------------------------------------------------------------------------
// Change propagation

TEST_F(Elements, ChangesReachUsersAndDescendants) {
    // Base is used by User, which is used by UserOfUser. Child and GrandChild sit under Base, and
    // Bystander is related to nothing.
    TplPanel* base = add(QStringLiteral("Base"));
    TplPanel* user = add(QStringLiteral("User"));
    TplPanel* userOfUser = add(QStringLiteral("UserOfUser"));
    TplPanel* child = add(QStringLiteral("Child"), base);
    TplPanel* grandChild = add(QStringLiteral("GrandChild"), child);
    TplPanel* bystander = add(QStringLiteral("Bystander"));
    user->SetUse(base);
    userOfUser->SetUse(user);

    // Each case makes one change and lists elements that must repaint and elements that must not;
    // elements in neither list are not checked.
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<TplPanel*> reached, notReached;
    } cases[] = {
        {"style colour", [&] { base->style()->setColor(0x00FF00); }, {base, user, userOfUser}, {bystander}},
        {"whole style",
         [&] { base->style()->clear(); },
         {base, user, userOfUser, child, grandChild},
         {bystander}},
        {"no users",
         [&] { base->NotifyCSSChanged(ChangeSet(chChildren | chNoUsers)); },
         {base, child, grandChild},
         {user, userOfUser, bystander}},
        {"image type", [&] { base->setImageType(bitTile); }, {base, user}, {child, bystander}},
    };
    std::vector<TplPanel*> everyone{base, user, userOfUser, child, grandChild, bystander};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Repaint counts are snapshotted in the order of everyone, and delta finds an element's
        // slot by its position in that vector.
        std::vector<int> before;
        for (TplPanel* e : everyone)
            before.push_back(e->repaintCount());
        c.change();
        auto delta = [&](TplPanel* e) {
            const auto i = std::size_t(std::find(everyone.begin(), everyone.end(), e) - everyone.begin());
            return e->repaintCount() - before[i];
        };
        for (TplPanel* e : c.reached)
            EXPECT_GE(delta(e), 1) << e->name().toStdString();
        for (TplPanel* e : c.notReached)
            EXPECT_EQ(delta(e), 0) << e->name().toStdString();
    }
}

TEST_F(Elements, NothingIsAppliedWhileLoadingOrSuspended) {
    TplPanel* a = add(QStringLiteral("A"));
    // While loading, neither a style change nor a direct CSSToWinControl repaints the element.
    a->setLoading(true);
    EXPECT_EQ(repaintsDuring(a, [&] { a->style()->setColor(0x00FF00); }), 0);
    EXPECT_EQ(repaintsDuring(a, [&] { a->CSSToWinControl(ChangeAll); }), 0);
    a->setLoading(false);
    a->suspendNotifications(true);
    EXPECT_EQ(repaintsDuring(a, [&] { a->style()->setColor(0x0000FF); }), 0);
    a->suspendNotifications(false);
    // Once notifications resume, a single colour change gives exactly one repaint.
    EXPECT_EQ(repaintsDuring(a, [&] { a->style()->setColor(0x000080); }), 1);
}

TEST_F(Elements, ReentrantPropagationIsReportedAndSkipped) {
    // Each case starts a propagation whose ApplyCSS hook tries to start another. The first case
    // nests CSSToWinControl in itself. The second changes a style during ApplyCSS, which
    // NotifyCSSChanged refuses with a message naming element R.
    struct Case {
        const char* name;
        std::function<void(ReentrantPanel&)> reenter;
        std::function<void(ReentrantPanel&)> start;
        QString diagnostic;
    } cases[] = {
        {"CSSToWinControl", [](ReentrantPanel& p) { p.CSSToWinControl(chFont); },
         [](ReentrantPanel& p) { p.CSSToWinControl(chSize); },
         QStringLiteral("Already executing CSSToWinControl!")},
        {"style change inside ApplyCSS", [](ReentrantPanel& p) { p.style()->setCursor(ccuHelp); },
         [](ReentrantPanel& p) { p.style()->setFontSize(QStringLiteral("12")); },
         QStringLiteral("NotifyCSSChanged:R ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPageContainer d;
        auto* p = new ReentrantPanel;
        p->setOwner(&d);
        p->setName(QStringLiteral("R"));
        p->setParent(d.mainPage());
        p->onApply = c.reenter;
        DiagnosticCapture diag;
        const int applied = p->applied, repaints = p->repaintCount();
        c.start(*p);
        EXPECT_EQ(diag.lines, QStringList{c.diagnostic});
        // The nested attempt is refused, so ApplyCSS ran once and the element repainted once.
        EXPECT_EQ(p->applied - applied, 1);
        EXPECT_EQ(p->repaintCount() - repaints, 1);
        // The hook is removed first, or the follow-up call would re-enter again and log.
        p->onApply = nullptr;
        // The guard is released afterwards.
        diag.lines.clear();
        // No message here shows that the guard was released when the first propagation ended.
        p->CSSToWinControl(chFont);
        EXPECT_EQ(diag.lines, QStringList());
    }
}

// ---------------------------------------------------------------------------
// Stacking

TEST_F(Elements, StackKeyFormula) {
    // Gives ZBase its own z-index of 2, which a Use of it passes on.
    TplPanel* zBase = add(QStringLiteral("ZBase"));
    zBase->style()->setZIndex(2);
    // The expected keys follow index, plus count unless the element is top aligned or has no
    // parent, plus 8 times count times z-index. Examples: plain 2 + 5 = 7; z-index 3 gives 1 + 4 +
    // 3*4*8 = 101; z-index -1 top aligned gives 1 - 1*4*8 = -31; z-index 2 through Use gives 0 + 3
    // + 2*3*8 = 51.
    struct Case {
        const char* name;
        TAlign align;
        bool parented;
        std::function<void(TplPanel&)> z;
        int index, count, expected;
    } cases[] = {
        {"plain", alNone, true, nullptr, 2, 5, 7},
        {"top aligned", alTop, true, nullptr, 2, 5, 2},
        {"without parent", alNone, false, nullptr, 2, 5, 2},
        {"bottom aligned", alBottom, true, nullptr, 0, 3, 3},
        {"z-index 3", alNone, true, [](TplPanel& e) { e.style()->setZIndex(3); }, 1, 4, 1 + 4 + 96},
        {"z-index -1 top aligned", alTop, true, [](TplPanel& e) { e.style()->setZIndex(-1); }, 1, 4, 1 - 32},
        {"z-index through Use", alNone, true, [&](TplPanel& e) { e.SetUse(zBase); }, 0, 3, 0 + 3 + 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* e = new TplPanel;
        e->setOwner(&doc);
        // The case's position in the array makes each name distinct, since a taken name would
        // raise PlError.
        e->setName(QStringLiteral("S") + QString::number(&c - cases));
        if (c.parented) e->setParent(doc.mainPage());
        e->setAlign(c.align);
        if (c.z) c.z(*e);
        EXPECT_EQ(e->StackKey(c.index, c.count), c.expected);
        // Only the unparented elements are deleted here.
        if (!c.parented) delete e;
    }
}

TEST_F(Elements, ZIndexChangeRestacksAmongSiblings) {
    TplPanel* p1 = add(QStringLiteral("P1"));
    TplPanel* p2 = add(QStringLiteral("P2"));
    TplPanel* p3 = add(QStringLiteral("P3"));
    TplPanel* page = doc.mainPage();
    ASSERT_EQ(page->childIndex(p1), 0);
    // With z-index 1, P1's key exceeds its siblings', so it moves from first to last and the
    // others shift down.
    p1->style()->setZIndex(1);
    EXPECT_EQ(page->childIndex(p2), 0);
    EXPECT_EQ(page->childIndex(p3), 1);
    EXPECT_EQ(page->childIndex(p1), 2);
    // A negative z-index goes below the siblings with a greater key.
    p3->style()->setZIndex(-1);
    EXPECT_EQ(page->childIndex(p3), 0);
    // -2 sorts below P3's -1, so P2 goes first.
    p2->style()->setZIndex(-2);
    EXPECT_EQ(page->childIndex(p2), 0);
    EXPECT_EQ(page->childIndex(p3), 1);
    EXPECT_EQ(page->childIndex(p1), 2);
}

// ---------------------------------------------------------------------------
// Style transfer commands

TEST_F(Elements, PushStylesToUseMovesOwnValuesUpAndUsersAlong) {
    // Base holds a colour and a padding; A, which uses Base and is used by UserOfA, holds its own
    // colour, font size and image type.
    TplPanel* base = add(QStringLiteral("Base"));
    TplPanel* a = add(QStringLiteral("A"));
    TplPanel* userOfA = add(QStringLiteral("UserOfA"));
    a->SetUse(base);
    userOfA->SetUse(a);
    base->style()->setColor(0xFF0000);
    base->style()->setPadding(0, 3);
    a->style()->setColor(0x0000FF);
    a->style()->setFontSize(QStringLiteral("12"));
    a->setImageType(bitTile);

    const int baseRepaints = base->repaintCount();
    // A's own values overwrite Base's. The colour is replaced, the font size is added and the
    // padding, which A lacked, is kept. A's image type moves too, A is left empty with bitInherit,
    // and A's users now use Base directly.
    a->PushStylesToUse();
    EXPECT_GT(base->repaintCount(), baseRepaints);
    EXPECT_EQ(base->style()->color(), 0x0000FFu);
    EXPECT_EQ(base->style()->fontSize(), QStringLiteral("12"));
    EXPECT_EQ(base->style()->padding(0), 3);
    EXPECT_EQ(base->imageType(), bitTile);
    EXPECT_TRUE(a->style()->IsStyleEmpty());
    EXPECT_EQ(a->imageType(), bitInherit);
    EXPECT_EQ(a->use(), base);
    EXPECT_EQ(userOfA->use(), base);
    EXPECT_EQ(a->usedBy(), Users{});
    // UserOfA is appended to Base's list after A.
    EXPECT_EQ(base->usedBy(), (Users{a, userOfA}));

    // An inherited image type does not overwrite the Use element's.
    a->PushStylesToUse();
    EXPECT_EQ(base->imageType(), bitTile);
}

TEST_F(Elements, AbsorbUseFillsOwnGapsAndSkipsALink) {
    TplPanel* root = add(QStringLiteral("Root"));
    TplPanel* mid = add(QStringLiteral("Mid"));
    TplPanel* a = add(QStringLiteral("A"));
    mid->SetUse(root);
    a->SetUse(mid);
    mid->style()->setColor(0xFF0000);
    mid->style()->setFontSize(QStringLiteral("14"));
    mid->setImageType(bitStretch);
    a->style()->setColor(0x0000FF);

    // A keeps its own colour and takes only what it lacks from Mid, the font size and the image
    // type. A's Use then moves one link up to Mid's own Use, Root.
    a->AbsorbUse();
    EXPECT_EQ(a->style()->color(), 0x0000FFu);
    EXPECT_EQ(a->style()->fontSize(), QStringLiteral("14"));
    EXPECT_EQ(a->imageType(), bitStretch);
    EXPECT_EQ(a->use(), root);
    EXPECT_EQ(mid->usedBy(), Users{});
    // A leaves Mid's list and joins Root's after Mid.
    EXPECT_EQ(root->usedBy(), (Users{mid, a}));
    // Mid itself is untouched.
    EXPECT_EQ(mid->style()->color(), 0xFF0000u);

    TplPanel* b = add(QStringLiteral("B"));
    b->setImageType(bitSplit);
    b->SetUse(mid);
    // B already has its own image type, so absorbing does not replace it.
    b->AbsorbUse();
    EXPECT_EQ(b->imageType(), bitSplit);
}

TEST_F(Elements, ClearStylesOptionallyDropsUse) {
    // Each pass uses a fresh document, so the two modes do not affect each other.
    for (bool alsoUse : {false, true}) {
        SCOPED_TRACE(alsoUse);
        TPageContainer d;
        auto make = [&](const char* name) {
            auto* e = new StatePanel;
            e->setOwner(&d);
            e->setName(QString::fromLatin1(name));
            e->setParent(d.mainPage());
            return e;
        };
        StatePanel* base = make("Base");
        StatePanel* a = make("A");
        a->SetUse(base);
        // The four state styles are indexes 0 to 3; each gets a value so clearing can be seen in
        // all of them.
        for (int i = 0; i < 4; ++i)
            a->GetStyle(i)->setCursor(ccuWait);
        a->setImageType(bitImage);
        const int repaints = a->repaintCount();
        // Clears all four state styles and the image type; the Use is dropped only when asked.
        a->ClearStyles(alsoUse);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(a->GetStyle(i)->IsStyleEmpty()) << i;
        EXPECT_EQ(a->imageType(), bitInherit);
        EXPECT_EQ(a->use(), alsoUse ? nullptr : base);
        EXPECT_EQ(base->usedBy(), alsoUse ? Users{} : Users{a});
        // Clearing repaints in both modes.
        EXPECT_GT(a->repaintCount(), repaints);
    }
}

TEST_F(Elements, CopyStateStyleReplacesTheTarget) {
    auto* e = add<StatePanel>(QStringLiteral("E"));
    e->GetStyle(0)->setColor(0xFF0000);
    e->GetStyle(0)->border(1)->setColor(0x00FF00);
    e->GetStyle(1)->setFontSize(QStringLiteral("20"));
    e->GetStyle(1)->setColor(0x0000FF);
    e->GetStyle(1)->border(0)->setColor(0x123456);
    const int repaints = e->repaintCount();
    // Copying 0 into 1 replaces the target as a whole: the target's own font size and border 0
    // colour do not survive, since the two styles then compare equal.
    e->CopyStateStyle(0, 1);
    EXPECT_TRUE(*e->GetStyle(1) == *e->GetStyle(0));
    // Equality holds while the state indexes still differ, and the target keeps index 1.
    EXPECT_EQ(e->GetStyle(1)->stateIndex(), 1);
    EXPECT_GT(e->repaintCount(), repaints);

    // Kinds without state styles have nothing to copy into.
    TplPanel* plain = add(QStringLiteral("Plain"));
    plain->style()->setColor(0xFF0000);
    // A plain panel has no style at index 1, so the copy does nothing and its style at index 0 is
    // unchanged.
    plain->CopyStateStyle(0, 1);
    EXPECT_EQ(plain->GetStyle(1), nullptr);
    EXPECT_EQ(plain->style()->color(), 0xFF0000u);
}

TEST_F(Elements, SwapOverDownExchangesStylesAndIndexes) {
    auto* e = add<StatePanel>(QStringLiteral("E"));
    TStyle* over = e->GetStyle(1);
    TStyle* down = e->GetStyle(2);
    over->setColor(0x000001);
    down->setColor(0x000002);
    // The style objects themselves change slots, with no copying of values, and each takes the
    // index of its new slot.
    e->SwapOverDown();
    EXPECT_EQ(e->GetStyle(1), down);
    EXPECT_EQ(e->GetStyle(2), over);
    EXPECT_EQ(down->stateIndex(), 1);
    EXPECT_EQ(over->stateIndex(), 2);
}
