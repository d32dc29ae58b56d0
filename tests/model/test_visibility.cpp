// Hidden elements skip layout work; showing them catches up.
#include "documents/pagecontainer.h"

#include <gtest/gtest.h>

using namespace pl;

TEST(Visibility, ShowingAnElementAppliesWhatItSkipped) {
    TPageContainer doc;
    auto* p = new TplPanel;
    p->setOwner(&doc);
    p->setName(QStringLiteral("Box"));
    p->setParent(doc.mainPage());
    p->setBounds(10, 10, 20, 20);
    p->setVisible(false);
    p->style()->setMinWidth(60); // not applied while hidden
    EXPECT_EQ(p->width(), 20);
    const int repaints = p->repaintCount();
    p->setVisible(true);
    EXPECT_EQ(p->width(), 60);
    EXPECT_GT(p->repaintCount(), repaints);
    // Hiding repaints the area it leaves.
    const int before = p->repaintCount();
    p->setVisible(false);
    EXPECT_GT(p->repaintCount(), before);
}
