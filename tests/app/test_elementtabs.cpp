// The element tabs driven through their real controls: what they show for a
// fixture form, and a new user's steps to point a link at a page and build a
// form, each one undo step with its caption.
#include "app/docwindow.h"
#include "app/canvas.h"
#include "app/mainwindow.h"
#include "app/propertypanel.h"
#include "appfixture.h"
#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/session.h"
#include "elements/pledit.h"
#include "elements/plform.h"
#include "elements/pllink.h"
#include "elements/plselect.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pl;

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class ElementTabs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::MakeApplication(); }
    void SetUp() override {
        AppSettings() = TAppSettings();
        AppSettings().PropsAlign = QStringLiteral("Bottom");
        SetTestMode(false);
        SetCurrentEditState(hsNormal);
        main = std::make_unique<TplMainForm>();
        main->resize(1100, 800);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        main->activateWindow();
        (void)QTest::qWaitForWindowActive(main.get());
        const QString path = dir.filePath(QStringLiteral("form.dfm"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PAGELOOM_FIXTURES "/forms/form.dfm"), path));
        doc = main->openDocument(path);
        ASSERT_NE(doc, nullptr);
        panel = main->propertyPanel();
        panel->errorHandler = [this](const QString& text) { errors << text; };
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        for (TDocWindow* w : main->documents()) w->session().setHost(nullptr);
        main.reset();
    }
    TDocumentSession& session() { return doc->session(); }
    template <class T = TplCustomPanel> T* el(const char* name) {
        return dynamic_cast<T*>(asElementOf(session().document().findComponent(QString::fromLatin1(name))));
    }
    void select(const char* name) {
        session().designer().select(el(name), false, true);
        QCoreApplication::processEvents();
        ASSERT_EQ(panel->model().lead(), el(name));
    }
    template <class W> W* control(TPanelTab tab, const char* name) {
        panel->setActiveTab(tab);
        QCoreApplication::processEvents();
        auto* w = panel->page(tab)->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void leaveField() {
        doc->canvas()->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    void typeInto(QWidget* w, const QString& text) {
        w->setFocus(Qt::MouseFocusReason);
        if (auto* l = qobject_cast<QLineEdit*>(w)) l->selectAll();
        QTest::keyClicks(w, text);
    }
    std::size_t steps() { return session().history().undoList().size(); }
    QString lastCaption() { return session().history().undoCaption(); }
    void undo() {
        main->undo();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<TplMainForm> main;
    TDocWindow* doc = nullptr;
    TTabs* panel = nullptr;
    QStringList errors;
};

TEST_F(ElementTabs, TabsShowTheFixtureFormsValues) {
    select("Secret");
    EXPECT_TRUE(panel->tabVisible(TPanelTab::Edit));
    EXPECT_FALSE(panel->tabVisible(TPanelTab::List));
    EXPECT_EQ(control<QLineEdit>(TPanelTab::Edit, "InitialText")->text(), QStringLiteral("abc"));
    EXPECT_TRUE(control<QCheckBox>(TPanelTab::Edit, "EditPassword")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(TPanelTab::Edit, "EditReadOnly")->isChecked());

    select("Sizes");
    auto* items = control<QListWidget>(TPanelTab::List, "Items");
    ASSERT_EQ(items->count(), 3);
    EXPECT_EQ(items->item(0)->text(), QStringLiteral("S"));
    EXPECT_EQ(items->item(2)->text(), QStringLiteral("L (selected)"));
    auto* type = control<QWidget>(TPanelTab::List, "SelectType");
    EXPECT_TRUE(type->findChildren<QRadioButton*>().at(1)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(TPanelTab::List, "AllowMultiple")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(TPanelTab::List, "AllowMultiple")->isEnabled());

    select("Order");
    EXPECT_EQ(control<QLineEdit>(TPanelTab::Form, "FormURL")->text(), QStringLiteral("http://example.com/send?old=1"));
    EXPECT_EQ(control<QComboBox>(TPanelTab::Form, "FormTarget")->currentText(), QStringLiteral("_blank"));
}

TEST_F(ElementTabs, ANewUserLinksAPageAndBuildsAFormStepByStep) {
    const auto start = steps();
    // 1. The link points to a page.
    select("Send");
    auto* page = control<TValueComboBox>(TPanelTab::Link, "LinkPage");
    EXPECT_TRUE(page->findText(QStringLiteral("index")) >= 0);
    typeInto(page->lineEdit(), QStringLiteral("index"));
    QTest::keyClick(page->lineEdit(), Qt::Key_Return);
    leaveField();
    EXPECT_EQ(el<TplLink>("Send")->linkPage(), el("index"));
    EXPECT_EQ(lastCaption(), QStringLiteral("Edit Link"));
    EXPECT_EQ(steps(), start + 1);

    // 2. A text field, a text area and a select get their contents.
    select("Customer");
    typeInto(control<QLineEdit>(TPanelTab::Edit, "InitialText"), QStringLiteral("Name"));
    leaveField();
    EXPECT_EQ(el<TplEdit>("Customer")->value(), QStringLiteral("Name"));
    EXPECT_EQ(lastCaption(), QStringLiteral("Input Text"));

    select("Notes");
    typeInto(control<QPlainTextEdit>(TPanelTab::Memo, "MemoText"), QStringLiteral("!"));
    leaveField();
    EXPECT_EQ(lastCaption(), QStringLiteral("Edit Memo Text"));

    select("Color");
    QTest::mouseClick(control<QPushButton>(TPanelTab::List, "NewItem"), Qt::LeftButton);
    EXPECT_EQ(el<TplSelect>("Color")->items().size(), 4u);
    EXPECT_EQ(lastCaption(), QStringLiteral("Add Item"));
    auto* label = control<QLineEdit>(TPanelTab::List, "ItemLabel");
    EXPECT_TRUE(label->isEnabled());
    typeInto(label, QStringLiteral("Blue"));
    leaveField();
    EXPECT_EQ(el<TplSelect>("Color")->items().back().text, QStringLiteral("Blue"));
    EXPECT_EQ(lastCaption(), QStringLiteral("Edit Label"));

    // 3. The form posts and the button submits.
    select("Order");
    control<QWidget>(TPanelTab::Form, "RequestMethod")->findChildren<QRadioButton*>().at(1)->click();
    EXPECT_EQ(el<TplHTMLForm>("Order")->method(), fmtPost);
    EXPECT_EQ(lastCaption(), QStringLiteral("Change Form Request Method"));
    select("Send");
    control<QWidget>(TPanelTab::Link, "LinkForm")->findChildren<QRadioButton*>().at(1)->click();
    EXPECT_EQ(el<TplLink>("Send")->formButtonType(), fbSubmit);
    EXPECT_EQ(lastCaption(), QStringLiteral("Link"));
    EXPECT_EQ(steps(), start + 7);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();

    // 4. Each step undoes on its own.
    const QStringList captions = {"Link", "Change Form Request Method", "Edit Label", "Add Item",
                                  "Edit Memo Text", "Input Text", "Edit Link"};
    for (const QString& c : captions) {
        EXPECT_EQ(lastCaption(), c);
        undo();
    }
    EXPECT_EQ(steps(), start);
    EXPECT_EQ(el<TplSelect>("Color")->items().size(), 3u);
    EXPECT_EQ(el<TplHTMLForm>("Order")->method(), fmtGet);
    EXPECT_EQ(el<TplLink>("Send")->linkPage(), nullptr);
    EXPECT_NE(el<TplEdit>("Customer")->value(), QStringLiteral("Name"));
}

TEST_F(ElementTabs, AnUnknownPageNameIsRefusedAndTheEntryRestored) {
    select("Send");
    auto* page = control<TValueComboBox>(TPanelTab::Link, "LinkPage");
    const QString before = page->currentText();
    const auto start = steps();
    typeInto(page->lineEdit(), QStringLiteral("Nowhere"));
    QTest::keyClick(page->lineEdit(), Qt::Key_Return);
    leaveField();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid value")});
    EXPECT_EQ(page->currentText(), before);
    EXPECT_EQ(steps(), start);
}

} // namespace
