// Derived setters: the own value is only set when inheritance does not
// already give the requested value.
#include "documents/pagecontainer.h"

#include <gtest/gtest.h>

using namespace pl;

namespace {
struct Fixture {
    TPageContainer doc;
    TplPanel* outer = add(doc.mainPage(), "Outer");
    TplPanel* inner = add(outer, "Inner");
    TplPanel* add(TControlBase* parent, const char* name) {
        auto* p = new TplPanel;
        p->setOwner(&doc);
        p->setName(QString::fromLatin1(name));
        p->setParent(parent);
        return p;
    }
};
} // namespace

TEST(DerivedSetters, BoldAndItalicSetOnlyWhatInheritanceLacks) {
    struct Case {
        TCSSFontWeight outerWeight, innerOwn;
        bool request;
        TCSSFontWeight expectOwn;
    };
    const Case cases[] = {
        {cfwBold, cfwInherit, true, cfwInherit}, // inherited already: nothing stored
        {cfwBold, cfwInherit, false, cfwNormal}, // must override the ancestor
        {cfwInherit, cfwInherit, true, cfwBold},
        {cfwBold, cfwBold, true, cfwBold},       // already so: untouched
        {cfw700, cfwNormal, true, cfwInherit},   // dropping the own value is enough
        {cfwInherit, cfwBold, false, cfwInherit},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.outer->style()->setFontWeight(c.outerWeight);
        f.inner->style()->setFontWeight(c.innerOwn);
        f.inner->setBold(c.request);
        EXPECT_EQ(f.inner->bold(), c.request);
        EXPECT_EQ(f.inner->style()->fontWeight(), c.expectOwn) << int(c.outerWeight) << " " << int(c.innerOwn);
    }
    Fixture f;
    f.outer->style()->setFontStyle(cfsOblique);
    EXPECT_TRUE(f.inner->italic());
    f.inner->setItalic(false);
    EXPECT_EQ(f.inner->style()->fontStyle(), cfsNormal);
}

TEST(DerivedSetters, DecorationsAccumulateAndNoneStopsThem) {
    Fixture f;
    f.outer->style()->setTextDecoration({ctdUnderline});
    EXPECT_TRUE(f.inner->underline());
    // Adding overline keeps the inherited underline without storing it again.
    f.inner->setDecorations(true, true, false, false);
    EXPECT_EQ(f.inner->decorations(), (TCSSTextDecorations{ctdUnderline, ctdOverline}));
    // Turning everything off stores "none"; as in CSS, the ancestor's
    // underline still reaches the accumulated set.
    f.inner->setDecorations(false, false, false, false);
    EXPECT_EQ(f.inner->style()->textDecoration(), TCSSTextDecorations{ctdNone});
    EXPECT_EQ(f.inner->decorations(), (TCSSTextDecorations{ctdNone, ctdUnderline}));
    EXPECT_TRUE(f.inner->underline());
}

TEST(DerivedSetters, TransparentAndColours) {
    Fixture f;
    f.outer->style()->setBackgroundColor(0x00FF00);
    // Without a colour of its own an element is already transparent.
    EXPECT_TRUE(f.inner->transparent());
    // Opaque: the colour that showed through.
    f.inner->setTransparent(false);
    EXPECT_FALSE(f.inner->transparent());
    EXPECT_EQ(f.inner->style()->backgroundColor(), 0x00FF00u);
    // Transparent again: dropping the own colour is enough.
    f.inner->setTransparent(true);
    EXPECT_TRUE(f.inner->transparent());
    EXPECT_EQ(f.inner->style()->backgroundColor(), CSSColorUndefined);
    // A Use element's colour must be overridden explicitly.
    f.outer->style()->setBackgroundColor(0x0000FF);
    f.inner->SetUse(f.outer);
    f.inner->setTransparent(true);
    EXPECT_EQ(f.inner->style()->backgroundColor(), CSSColorTransparent);

    f.outer->style()->setColor(0x123456);
    f.inner->setTextColor(0x123456);
    EXPECT_EQ(f.inner->style()->color(), CSSColorUndefined);
    f.inner->setTextColor(0x654321);
    EXPECT_EQ(f.inner->style()->color(), 0x654321u);
    f.outer->style()->setFontSize(QStringLiteral("12"));
    f.inner->setFontSizeValue(QStringLiteral("12"));
    EXPECT_TRUE(f.inner->style()->fontSize().isEmpty());
}
