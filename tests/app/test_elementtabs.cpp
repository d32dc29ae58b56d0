// The element tabs driven through their real controls: what they show for a
// fixture form, and a new user's steps to point a link at a page and build a
// form, each one undo step with its caption.
#include "app/docwindow.h"
#include "app/elementmenu.h"
#include "app/styleinfo.h"
#include "app/canvas.h"
#include "app/mainwindow.h"
#include "app/propertypanel.h"
#include "mainwindowtest.h"
#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/session.h"
#include "elements/pledit.h"
#include "elements/plform.h"
#include "elements/pllink.h"
#include "elements/plmenu.h"
#include "elements/plselect.h"

#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pl;

// Lets googletest print QString values as quoted text in failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class ElementTabs : public test::MainWindowTest {
protected:
    // Opens a copy of forms/form.dfm as form.dfm and sends the panel's error messages to `errors`,
    // so the tests can check them. The property layout must be "Bottom".
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_EQ(AppSettings().PropsAlign, QStringLiteral("Bottom"));
        doc = openCopy("forms/form.dfm", "form.dfm");
        ASSERT_NE(doc, nullptr);
        panel = main->propertyPanel();
        panel->errorHandler = [this](const QString& text) { errors << text; };
        QCoreApplication::processEvents();
    }
    TDocumentSession& session() { return doc->session(); }
    // Null when the name is unknown or the element is not a T.
    template <class T = TplCustomPanel> T* el(const char* name) {
        return dynamic_cast<T*>(asElementOf(session().document().findComponent(QString::fromLatin1(name))));
    }
    // Selects the element through the designer, flushes events so the panel can rebuild, then
    // asserts that the panel's lead is that element.
    void select(const char* name) {
        session().designer().select(el(name), false, true);
        QCoreApplication::processEvents();
        ASSERT_EQ(panel->model().lead(), el(name));
    }
    // Activates the tab before the search, so the control is looked up on the page that is
    // showing. A missing name is reported but still returns null.
    template <class W> W* control(TPanelTab tab, const char* name) {
        panel->setActiveTab(tab);
        QCoreApplication::processEvents();
        auto* w = panel->page(tab)->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Moves focus to the canvas so the field being edited loses it; the tests read committed
    // values only after this call.
    void leaveField() {
        doc->canvas()->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    // Line edits have their text selected first, so typing replaces it; other widgets, such as the
    // memo, receive the keys at the cursor.
    void typeInto(QWidget* w, const QString& text) {
        w->setFocus(Qt::MouseFocusReason);
        if (auto* l = qobject_cast<QLineEdit*>(w)) l->selectAll();
        QTest::keyClicks(w, text);
    }
    // Size of the undo list, compared with a starting count to prove how many steps an action
    // added.
    std::size_t steps() { return session().history().undoList().size(); }
    QString lastCaption() { return session().history().undoCaption(); }
    void undo() {
        main->undo();
        QCoreApplication::processEvents();
    }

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
    // The third item is listed with " (selected)" appended to its text.
    EXPECT_EQ(items->item(2)->text(), QStringLiteral("L (selected)"));
    auto* type = control<QWidget>(TPanelTab::List, "SelectType");
    // The second radio button of the select type group is the one checked for this fixture.
    EXPECT_TRUE(type->findChildren<QRadioButton*>().at(1)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(TPanelTab::List, "AllowMultiple")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(TPanelTab::List, "AllowMultiple")->isEnabled());

    select("Order");
    EXPECT_EQ(control<QLineEdit>(TPanelTab::Form, "FormURL")->text(), QStringLiteral("http://example.com/send?old=1"));
    EXPECT_EQ(control<QComboBox>(TPanelTab::Form, "FormTarget")->currentText(), QStringLiteral("_blank"));
}

TEST_F(ElementTabs, ANewUserLinksAPageAndBuildsAFormStepByStep) {
    // Seven actions follow, one undo step each: link page, input text, memo text, add item, item
    // label, request method and button type.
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
    // Color has three items before, so "New Item" makes four; the label that is typed next goes to
    // that new last item.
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
    // The second radio button of the group switches the method from the default fmtGet to fmtPost.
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
    // The panel reports exactly one "Invalid value", puts back the previous entry and adds no undo
    // step.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid value")});
    EXPECT_EQ(page->currentText(), before);
    EXPECT_EQ(steps(), start);
}

TEST_F(ElementTabs, CreateSubmenuGivesTheLinkAVisibleMenuWithOneItem) {
    select("Send");
    const auto start = steps();
    // Adds one undo step: a visible menu with a single item, whose parent item is the link.
    CreateSubmenu(*panel);
    TplMenu* menu = el<TplLink>("Send")->subMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->visible());
    EXPECT_EQ(menu->parentMenuItem(), el<TplLink>("Send"));
    EXPECT_EQ(menu->items().size(), 1u);
    EXPECT_EQ(lastCaption(), QStringLiteral("Add Sub Menu"));
    EXPECT_EQ(steps(), start + 1);
    undo();
    EXPECT_EQ(el<TplLink>("Send")->subMenu(), nullptr);
}

TEST_F(ElementTabs, StylesFromAnEmptyClipboardChangeNothing) {
    select("Customer");
    TStyle* st = TPanelModel::editedStyle(el("Customer"));
    const QString family = st->fontFamily();
    // The first pass clears the clipboard and the second puts plain text on it; both must give the
    // same message and leave the style as it was.
    for (const char* text : {"", "just some words"}) {
        if (*text) QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        else QGuiApplication::clipboard()->clear();
        const auto start = steps();
        QStringList told;
        GetStylesFromClipboard(*panel, [&](const QString& t) { told << t; });
        EXPECT_EQ(told, QStringList{QStringLiteral("No objects in clipboard")}) << text;
        EXPECT_EQ(steps(), start) << text;
        EXPECT_EQ(TPanelModel::editedStyle(el("Customer"))->fontFamily(), family);
    }
}

// Secret gets Courier and blue; Customer gets no font family but its own green, so the merge can
// show that only unset values are filled.
TEST_F(ElementTabs, StylesFromACopiedElementMergeWhereUnset) {
    TStyle* source = TPanelModel::editedStyle(el("Secret"));
    source->setFontFamily(QStringLiteral("Courier"));
    source->setColor(0x0000FFu);
    TStyle* target = TPanelModel::editedStyle(el("Customer"));
    target->setFontFamily(QString());
    target->setColor(0x00FF00u);
    select("Secret");
    const TClipboardData data = session().copy(false);
    ASSERT_FALSE(data.binary.isEmpty());
    // Allocated on the heap because QClipboard::setMimeData takes ownership of the object.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(ElementsMimeType), data.binary);
    QGuiApplication::clipboard()->setMimeData(mime);

    select("Customer");
    const auto start = steps();
    QStringList told;
    GetStylesFromClipboard(*panel, [&](const QString& t) { told << t; });
    EXPECT_TRUE(told.isEmpty());
    // Fetched again after the paste rather than reusing the earlier pointer.
    target = TPanelModel::editedStyle(el("Customer"));
    EXPECT_EQ(target->fontFamily(), QStringLiteral("Courier"));
    EXPECT_EQ(target->color(), 0x00FF00u); // its own value stays
    EXPECT_EQ(lastCaption(), QStringLiteral("Styles"));
    EXPECT_EQ(steps(), start + 1);
    // Undo takes Customer's font family back to empty.
    undo();
    EXPECT_TRUE(TPanelModel::editedStyle(el("Customer"))->fontFamily().isEmpty());

    // The report of the window describes the lead's style.
    const QString report = LeadStyleReport(*panel);
    EXPECT_FALSE(report.isEmpty());
    ShowStyleInformation(*panel, main.get());
    ASSERT_NE(TStyleInfoWindow::current(), nullptr);
    EXPECT_EQ(TStyleInfoWindow::current()->report(), report);
    TStyleInfoWindow::current()->close();
}

TEST_F(ElementTabs, BackgroundColorOfTheBottomLeftPixelBecomesTransparent) {
    select("Customer");
    const auto start = steps();
    // With no image defined, the call returns false and adds no step.
    EXPECT_FALSE(SetBackgroundTransparent(*panel)) << "no image yet";
    EXPECT_EQ(steps(), start);

    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    // A 3x2 blue image with red at (0,1), the bottom-left pixel, and also at (2,0); every pixel of
    // that color becomes transparent, not only the corner.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(blue);
    picture.setPixel(0, 1, red); // bottom left
    picture.setPixel(2, 0, red);
    const QString path = dir.filePath(QStringLiteral("dot.png"));
    ASSERT_TRUE(picture.save(path));
    panel->defineImage(path);
    ASSERT_FALSE(PreviewImage(*panel).isNull());

    EXPECT_TRUE(SetBackgroundTransparent(*panel));
    EXPECT_EQ(lastCaption(), QStringLiteral("Change Image Colors"));
    // Two steps: defining the image and then changing its colors.
    EXPECT_EQ(steps(), start + 2);
    const QImage result = PreviewImage(*panel).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(result.size(), QSize(3, 2));
    EXPECT_EQ(qAlpha(result.pixel(0, 1)), 0);
    EXPECT_EQ(qAlpha(result.pixel(2, 0)), 0);
    EXPECT_EQ(result.pixel(1, 0), QColor(blue).rgba());
    EXPECT_EQ(result.pixel(0, 0), QColor(blue).rgba());

    // The image became a GIF: saved as GIF its bytes go out unchanged, as PNG
    // it is converted and keeps its transparent pixels.
    QString error;
    // The .gif file must begin with the GIF signature; the .png one must keep alpha 0 where red
    // was and the blue unchanged.
    EXPECT_TRUE(SavePreviewImage(*panel, dir.filePath(QStringLiteral("out.gif")), error)) << error.toStdString();
    QFile gif(dir.filePath(QStringLiteral("out.gif")));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gif.readAll().startsWith("GIF8"));
    EXPECT_TRUE(SavePreviewImage(*panel, dir.filePath(QStringLiteral("out.png")), error)) << error.toStdString();
    const QImage png = QImage(dir.filePath(QStringLiteral("out.png"))).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(png.pixel(0, 1)), 0);
    EXPECT_EQ(png.pixel(1, 0), QColor(blue).rgba());
}

} // namespace
