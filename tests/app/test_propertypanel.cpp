// The property panel driven through its real editors on the offscreen
// platform: how clicks, typing, Escape and leaving a field become undo steps,
// errors of refused values, which tabs a selection shows, and the steps a new
// user takes to style a panel and a label.
#include "app/canvas.h"
#include "app/docwindow.h"
#include "app/mainwindow.h"
#include "app/propertypanel.h"
#include "mainwindowtest.h"
#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/session.h"
#include "elements/pllabel.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pl;

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {


class PropertyPanel : public test::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_EQ(AppSettings().PropsAlign, QStringLiteral("Bottom"));
        doc = openCopy("editor/editor.dfm");
        ASSERT_NE(doc, nullptr);
        panel = main->propertyPanel();
        ASSERT_NE(panel, nullptr);
        panel->errorHandler = [this](const QString& text) { errors << text; };
        QCoreApplication::processEvents();
    }
    TDocumentSession& session() { return doc->session(); }
    TplCustomPanel* el(const char* name) {
        return asElementOf(session().document().findComponent(QString::fromLatin1(name)));
    }
    void select(std::initializer_list<const char*> names) {
        bool first = true;
        // The designer puts an added element first: add in reverse so the first name leads.
        std::vector<const char*> order(names);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            session().designer().select(el(*it), !first, first);
            first = false;
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(panel->model().lead(), el(*names.begin()));
    }
    template <class W> W* control(TPanelTab tab, const char* name) {
        panel->setActiveTab(tab);
        QCoreApplication::processEvents();
        auto* w = panel->page(tab)->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Moves the focus away from the panel, as clicking into the page does.
    void leaveField() {
        doc->canvas()->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    static void clickUpArrow(QSpinBox* spin) {
        QStyleOptionSpinBox opt;
        opt.initFrom(spin);
        opt.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxEditField;
        opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        opt.buttonSymbols = spin->buttonSymbols();
        opt.frame = true;
        const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, spin);
        QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, up.center());
    }
    std::size_t steps() { return session().history().undoList().size(); }
    QString lastCaption() { return session().history().undoCaption(); }

    TDocWindow* doc = nullptr;
    TTabs* panel = nullptr;
    QStringList errors;
};

TEST_F(PropertyPanel, ThreeSpinClicksThenLeavingMakeOneMarginStep) {
    select({"Box1"});
    auto* margin = control<TMySpinEdit>(TPanelTab::Edge, "Margin");
    const auto before = steps();
    for (int i = 0; i < 3; ++i) clickUpArrow(margin);
    EXPECT_EQ(margin->value(), 3);
    EXPECT_EQ(el("Box1")->style()->margin(0), QStringLiteral("3")); // applied at once
    EXPECT_EQ(steps(), before);                                      // but not a step yet
    EXPECT_EQ(session().pendingCaption(), QStringLiteral("Change Margin"));
    leaveField();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("Change Margin"));
    EXPECT_TRUE(session().pendingCaption().isEmpty());
    main->undo();
    QCoreApplication::processEvents();
    EXPECT_TRUE(el("Box1")->style()->margin(0).isEmpty());
    EXPECT_EQ(control<TMySpinEdit>(TPanelTab::Edge, "Margin")->value(), 0);
}

TEST_F(PropertyPanel, EscapeRestoresTheTypedFontSizeWithoutAStep) {
    select({"Box1"});
    auto* size = control<TValueComboBox>(TPanelTab::Font, "FontSize");
    const QString shown = size->currentText();
    const auto before = steps();
    size->setFocus(Qt::MouseFocusReason);
    size->lineEdit()->selectAll();
    QTest::keyClicks(size->lineEdit(), QStringLiteral("20"));
    EXPECT_EQ(size->currentText(), QStringLiteral("20"));
    QTest::keyClick(size->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(size->currentText(), shown);
    leaveField();
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(el("Box1")->style()->fontSize().isEmpty());
    EXPECT_TRUE(session().pendingCaption().isEmpty());
}

TEST_F(PropertyPanel, EscapeAfterSpinningPutsTheMarginBack) {
    select({"Box1"});
    auto* margin = control<TMySpinEdit>(TPanelTab::Edge, "Margin");
    const auto before = steps();
    clickUpArrow(margin);
    clickUpArrow(margin);
    ASSERT_EQ(el("Box1")->style()->margin(0), QStringLiteral("2"));
    QTest::keyClick(margin, Qt::Key_Escape);
    EXPECT_EQ(margin->value(), 0);
    // The committed value was inherited: the property goes rather than being set to 0.
    EXPECT_TRUE(el("Box1")->style()->margin(0).isEmpty());
    leaveField();
    EXPECT_EQ(steps(), before);
}

TEST_F(PropertyPanel, UndoWhileAFieldIsOpenRevertsTheField) {
    select({"Box1"});
    auto* padding = control<TMySpinEdit>(TPanelTab::Edge, "Padding");
    const auto before = steps();
    clickUpArrow(padding);
    ASSERT_EQ(el("Box1")->style()->padding(0), 1);
    main->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(el("Box1")->style()->padding(0), CSSUnset);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(panel->pendingEditor(), nullptr);
}

TEST_F(PropertyPanel, AListChoiceIsOneStep) {
    select({"Box1"});
    auto* align = control<QComboBox>(TPanelTab::Misc, "TextAlign");
    const auto before = steps();
    align->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(align, Qt::Key_Down); // from empty to the first entry
    QTest::keyClick(align, Qt::Key_Down);
    EXPECT_EQ(align->currentText(), QStringLiteral("left"));
    EXPECT_EQ(el("Box1")->style()->textAlign(), ctaLeft);
    leaveField();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("Change Text-Align"));
}

TEST_F(PropertyPanel, ARefusedUseNameShowsInvalidValueAndRestoresTheName) {
    select({"Box2"});
    auto* use = control<TValueComboBox>(TPanelTab::Object, "UseStylesFrom");
    const auto before = steps();
    use->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(use->lineEdit(), QStringLiteral("Nowhere"));
    QTest::keyClick(use->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid value")});
    EXPECT_TRUE(use->currentText().isEmpty());
    leaveField();
    EXPECT_EQ(steps(), before) << lastCaption().toStdString();
    EXPECT_EQ(el("Box2")->use(), nullptr);
}

TEST_F(PropertyPanel, TabsAndThePanelFollowTheSelection) {
    select({"Caption1"});
    EXPECT_TRUE(panel->tabVisible(TPanelTab::Text));
    EXPECT_TRUE(panel->tabVisible(TPanelTab::Font));
    EXPECT_TRUE(main->propertyDock()->isVisible());
    select({"Box2"});
    EXPECT_FALSE(panel->tabVisible(TPanelTab::Text));
    EXPECT_TRUE(panel->tabBold(TPanelTab::Font)); // Box2 has a background colour of its own
    EXPECT_FALSE(panel->tabBold(TPanelTab::Effect));
    session().designer().clearSelection();
    QCoreApplication::processEvents();
    EXPECT_FALSE(main->propertyDock()->isVisible());
    select({"Box1"});
    main->setEditState(4);
    EXPECT_FALSE(main->propertyDock()->isVisible());
    main->setEditState(0);
}

// The steps of the first session: a panel with a background colour, a border
// and rounded corners, a label with a font and a text; each undone in turn.
TEST_F(PropertyPanel, ANewUserStylesAPanelAndALabelAndUndoesEachStep) {
    const auto start = steps();
    select({"Box2"});
    panel->setActiveTab(TPanelTab::Font);
    panel->applyColor(TPanelProp::BackgroundColor, 0x3366FF);
    EXPECT_EQ(el("Box2")->style()->backgroundColor(), 0x3366FFu);

    auto* style = control<QComboBox>(TPanelTab::Edge, "BorderStyle");
    style->setFocus(Qt::MouseFocusReason);
    const int solid = style->findText(QStringLiteral("solid"));
    while (style->currentIndex() < solid) QTest::keyClick(style, Qt::Key_Down);
    auto* width = control<TMySpinEdit>(TPanelTab::Edge, "BorderWidth");
    width->setFocus(Qt::MouseFocusReason); // leaving the list commits it
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("3"));
    leaveField();
    EXPECT_EQ(el("Box2")->style()->border(0)->borderStyle(), cbsSolid);
    EXPECT_EQ(el("Box2")->style()->border(0)->width(), 3);

    panel->step(QStringLiteral("Change Border-Radius"), [&] { panel->model().setBorderRadius(0, QStringLiteral("8")); });
    EXPECT_TRUE(el("Box2")->hasRoundedCorners());

    select({"Caption1"});
    auto* family = control<TValueComboBox>(TPanelTab::Font, "FontFamily");
    family->setFocus(Qt::MouseFocusReason);
    family->lineEdit()->selectAll();
    QTest::keyClicks(family->lineEdit(), QStringLiteral("Courier New"));
    QTest::keyClick(family->lineEdit(), Qt::Key_Return);
    leaveField();
    EXPECT_EQ(el("Caption1")->style()->fontFamily(), QStringLiteral("Courier New"));

    panel->textEditHandler = [](QString& text) {
        text = QStringLiteral("<b>Welcome</b>\nto the page");
        return true;
    };
    doc->canvas()->textEditRequested(el("Caption1"));
    auto* label = dynamic_cast<TplCustomLabel*>(el("Caption1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("<b>Welcome</b>\nto the page"));

    const QStringList expected = {"Edit Text", "Change Font Family", "Change Border-Radius", "Border Width",
                                  "Border Style", "Change Background Color"};
    EXPECT_EQ(steps(), start + std::size_t(expected.size()));
    for (const QString& caption : expected) {
        EXPECT_EQ(lastCaption(), caption);
        main->undo();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(steps(), start);
    EXPECT_EQ(el("Box2")->style()->backgroundColor(), 14737632u);
    EXPECT_TRUE(el("Box2")->style()->border(0)->isEmpty());
    EXPECT_EQ(dynamic_cast<TplCustomLabel*>(el("Caption1"))->text(), QStringLiteral("<b>Hello</b> editor"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PropertyPanel, VerticalArrangementIsNarrowAndFloatingKeepsTheActiveTab) {
    select({"Box1"});
    panel->setActiveTab(TPanelTab::Misc);
    AppSettings().PropsAlign = QStringLiteral("Vertical");
    main->propertyDock()->relayout();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->propertyDock()->isFloating());
    EXPECT_EQ(panel->width(), 224);
    EXPECT_EQ(panel->activePage()->tab(), TPanelTab::Misc);
    AppSettings().PropsAlign = QStringLiteral("Left");
    main->propertyDock()->relayout();
    QCoreApplication::processEvents();
    EXPECT_FALSE(main->propertyDock()->isFloating());
    EXPECT_EQ(main->dockWidgetArea(main->propertyDock()), Qt::LeftDockWidgetArea);
}

} // namespace
