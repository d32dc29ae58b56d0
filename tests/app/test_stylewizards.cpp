// The style wizards opened from their panel buttons: each changes the
// selected elements live while it is open, Cancel (or Escape) leaves them as
// they were without a step, OK records exactly one step with its caption.
#include "app/canvas.h"
#include "app/docwindow.h"
#include "app/elementmenu.h"
#include "app/mainwindow.h"
#include "app/propertypanel.h"
#include "app/stylewizards.h"
#include "documents/designer.h"
#include "documents/session.h"
#include "mainwindowtest.h"
#include "model/plpanel.h"
#include "model/style.h"

#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pl;

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Runs `f` on the modal dialog once it is up (the click that opens it only
// returns when the dialog is closed); `f` must close it.
void whenModal(std::function<void(QDialog*)> f, int tries = 200) {
    QTimer::singleShot(0, [f, tries] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal) {
            if (tries > 0) whenModal(f, tries - 1);
            else ADD_FAILURE() << "no modal dialog appeared";
            return;
        }
        f(modal);
    });
}

void pressOk(QDialog* d) { d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }

class StyleWizards : public test::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        doc = openCopy("editor/editor.dfm");
        ASSERT_NE(doc, nullptr);
        panel = main->propertyPanel();
        panel->errorHandler = [this](const QString& text) { errors << text; };
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        MainWindowTest::TearDown();
    }
    TDocumentSession& session() { return doc->session(); }
    TplCustomPanel* el(const char* name) {
        return asElementOf(session().document().findComponent(QString::fromLatin1(name)));
    }
    void select(std::initializer_list<const char*> names) {
        std::vector<const char*> order(names);
        bool first = true;
        // The designer puts an added element first: add in reverse so the first name leads.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            session().designer().select(el(*it), !first, first);
            first = false;
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(panel->model().lead(), el(*names.begin()));
    }
    void click(TPanelTab tab, const char* name) {
        panel->setActiveTab(tab);
        QCoreApplication::processEvents();
        auto* b = panel->page(tab)->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
        QCoreApplication::processEvents();
    }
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

TEST_F(StyleWizards, GradientWizardCancelRestoresEveryElementWithoutAStep) {
    select({"Box1", "Box2"});
    const auto before = steps();
    bool seen = false;
    whenModal([&](QDialog* d) {
        auto* w = qobject_cast<TGradientWizard*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Gradient Wizard"));
        // Opened on Box1 (200 by 120): the length is its height, and both elements show the strip at once.
        EXPECT_EQ(w->length(), 120);
        for (const char* name : {"Box1", "Box2"}) {
            EXPECT_EQ(el(name)->imageType(), bitTile) << name;
            EXPECT_EQ(el(name)->style()->backgroundRepeat(), cbrRepeatX) << name;
            EXPECT_EQ(el(name)->style()->backgroundImage()->picture().size(), QSize(1, 120)) << name;
        }
        w->setLength(30);
        EXPECT_EQ(el("Box2")->style()->backgroundImage()->picture().size(), QSize(1, 30));
        seen = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    click(TPanelTab::Image, "ImageFromGradient");
    EXPECT_TRUE(seen);
    for (const char* name : {"Box1", "Box2"}) {
        EXPECT_EQ(el(name)->imageType(), bitInherit) << name;
        EXPECT_TRUE(el(name)->style()->isBackgroundEmpty()) << name;
    }
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(session().pendingCaption().isEmpty());
}

TEST_F(StyleWizards, GradientWizardOkIsOneStepAndReadsItsStripBack) {
    select({"Box1", "Box2"});
    const auto before = steps();
    whenModal([&](QDialog* d) {
        auto* w = static_cast<TGradientWizard*>(d);
        w->setDirection(gdLeftToRight);
        EXPECT_EQ(w->length(), 200); // the width now
        w->setColors(0xFF000000, 0xFFFFFFFF);
        w->swapColors();
        EXPECT_EQ(w->firstColor(), 0xFFFFFFFFu);
        pressOk(w);
    });
    click(TPanelTab::Image, "ImageFromGradient");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("Image From Gradient"));
    const QImage strip = el("Box1")->style()->backgroundImage()->picture();
    ASSERT_EQ(strip.size(), QSize(200, 1));
    EXPECT_EQ(strip.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(strip.pixel(199, 0), 0xFF000000u);
    EXPECT_EQ(el("Box1")->style()->backgroundRepeat(), cbrRepeatY);
    EXPECT_EQ(el("Box2")->style()->backgroundImage()->pictureData(),
              el("Box1")->style()->backgroundImage()->pictureData());

    // Opened again, the wizard starts from the strip the element has.
    select({"Box1"});
    whenModal([&](QDialog* d) {
        auto* w = static_cast<TGradientWizard*>(d);
        EXPECT_EQ(w->direction(), gdLeftToRight);
        EXPECT_EQ(w->firstColor(), 0xFFFFFFFFu);
        EXPECT_EQ(w->secondColor(), 0xFF000000u);
        w->reject();
    });
    click(TPanelTab::Image, "ImageFromGradient");
    EXPECT_EQ(steps(), before + 1);

    undo();
    EXPECT_TRUE(el("Box1")->style()->isBackgroundEmpty());
    EXPECT_TRUE(el("Box2")->style()->isBackgroundEmpty());
}

TEST_F(StyleWizards, TransparencyWizardStoresOnePixelAndTakesItBack) {
    select({"Box1"});
    const auto before = steps();
    whenModal([&](QDialog* d) {
        auto* w = qobject_cast<TTransparencyWizard*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Color Transparency Wizard"));
        EXPECT_EQ(w->opacity(), 128); // as first made
        w->chooseColor(0xFFFF0000);
        EXPECT_EQ(w->opacity(), 255); // an opaque colour brings its own opacity
        w->setOpacity(128);
        EXPECT_EQ(el("Box1")->style()->backgroundImage()->picture().pixel(0, 0), qRgba(255, 0, 0, 128));
        pressOk(w);
    });
    click(TPanelTab::Image, "ImageFromColor");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("Image From Color"));
    const TStyle* st = el("Box1")->style();
    EXPECT_TRUE(st->backgroundImage()->pictureData().startsWith(QByteArray("\x0ATPNGObject\x89PNG")));
    EXPECT_EQ(st->backgroundRepeat(), cbrRepeat);
    EXPECT_EQ(el("Box1")->imageType(), bitTile);

    whenModal([&](QDialog* d) {
        auto* w = static_cast<TTransparencyWizard*>(d);
        EXPECT_EQ(qRgb(qRed(w->mainColor()), qGreen(w->mainColor()), qBlue(w->mainColor())), qRgb(255, 0, 0));
        EXPECT_EQ(w->opacity(), 128);
        w->setOpacity(10);
        w->reject();
    });
    click(TPanelTab::Image, "ImageFromColor");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(el("Box1")->style()->backgroundImage()->picture().pixel(0, 0), qRgba(255, 0, 0, 128));
}

TEST_F(StyleWizards, BorderRadiusWizardWritesTheChosenCornerLive) {
    select({"Box1"});
    const auto before = steps();
    whenModal([&](QDialog* d) {
        auto* w = qobject_cast<TBorderRadiusWizard*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Border Radius"));
        w->chooseCorner(rcTopLeft);
        w->findChild<QCheckBox*>(QStringLiteral("BothRadii"))->click();
        w->setRadii(10, 20);
        EXPECT_EQ(el("Box1")->style()->borderRadius()->corner(1), QStringLiteral("10 20"));
        pressOk(w);
    });
    click(TPanelTab::Edge, "EditBorderRadius");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("Change Border-Radius"));
    EXPECT_EQ(el("Box1")->style()->borderRadius()->corner(1), QStringLiteral("10 20"));

    whenModal([&](QDialog* d) {
        auto* w = static_cast<TBorderRadiusWizard*>(d);
        EXPECT_EQ(w->corner(), rcTopLeft); // the wizard keeps its corner
        EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("ResetRadius"))->isEnabled());
        w->resetCorner();
        w->chooseCorner(rcAll);
        w->setRadii(7, 7);
        EXPECT_EQ(el("Box1")->style()->borderRadius()->corner(0), QStringLiteral("7"));
        EXPECT_TRUE(el("Box1")->style()->borderRadius()->corner(1).isEmpty());
        QTest::keyClick(w, Qt::Key_Escape);
    });
    click(TPanelTab::Edge, "EditBorderRadius");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_TRUE(el("Box1")->style()->borderRadius()->corner(0).isEmpty());
    EXPECT_EQ(el("Box1")->style()->borderRadius()->corner(1), QStringLiteral("10 20"));
}

TEST_F(StyleWizards, ChangeColorsRecoloursTheImageInOneStep) {
    select({"Box1"});
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(255, 0, 0, 255));
    picture.setPixel(0, 0, qRgba(0, 0, 255, 0));
    const QString path = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(picture.save(path));
    panel->defineImage(path);
    const auto before = steps();

    QMenu menu;
    BuildImagePreviewMenu(menu, *panel, main.get());
    QAction* change = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == QStringLiteral("Change Colors")) change = a;
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->isEnabled());
    whenModal([&](QDialog* d) {
        auto* w = qobject_cast<TColorizeDialog*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Colorize Image"));
        EXPECT_EQ(w->statistics(), QStringLiteral("Average Saturation = 100% Average Lightness = 50%"));
        w->chooseVariant(4);
        EXPECT_EQ(w->settings().hue, 120);
        w->setSettings({0, 100, 120});
        EXPECT_EQ(w->statistics(), QStringLiteral("Average Saturation = 0% Average Lightness = 50%"));
        pressOk(w);
    });
    change->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("Change Image Colors"));
    const TLocationImage* img = el("Box1")->style()->backgroundImage();
    EXPECT_TRUE(img->path().isEmpty());
    EXPECT_TRUE(img->pictureData().startsWith(QByteArray("\x0ATPNGObject")));
    const QImage result = img->picture();
    EXPECT_EQ(result.pixel(1, 0), qRgba(128, 128, 128, 255));
    EXPECT_EQ(qAlpha(result.pixel(0, 0)), 0);

    // Cancel changes nothing.
    whenModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    change->trigger();
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(StyleWizards, SpecialStylesAreStepsOfTheirOwn) {
    select({"Box1", "Box2"});
    const auto before = steps();
    click(TPanelTab::Misc, "SpecialStyles");
    TSpecialStylesDialog* d = TSpecialStylesDialog::current();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Special Styles"));
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("ResetSpecial"))->isEnabled());

    auto* lineHeight = d->findChild<TValueComboBox*>(QStringLiteral("LineHeight"));
    ASSERT_NE(lineHeight, nullptr);
    lineHeight->setFocus();
    lineHeight->lineEdit()->selectAll();
    QTest::keyClicks(lineHeight->lineEdit(), QStringLiteral("20px"));
    QTest::keyClick(lineHeight->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(el("Box2")->style()->lineHeight(), QStringLiteral("20")); // live
    EXPECT_EQ(steps(), before);
    // Closing commits the field first.
    d->findChild<QPushButton*>(QStringLiteral("CloseSpecial"))->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("Change Line-Height"));

    click(TPanelTab::Misc, "SpecialStyles");
    EXPECT_EQ(TSpecialStylesDialog::current(), d); // made once and kept
    EXPECT_EQ(lineHeight->currentText(), QStringLiteral("20"));
    EXPECT_TRUE(d->findChild<QPushButton*>(QStringLiteral("ResetSpecial"))->isEnabled());
    EXPECT_TRUE(panel->page(TPanelTab::Misc)->findChild<QPushButton*>(QStringLiteral("SpecialStyles"))->font().bold());
    auto* visibility = d->findChild<TValueComboBox*>(QStringLiteral("Visibility"));
    visibility->setCurrentIndex(1);
    emit visibility->activated(1);
    EXPECT_TRUE(panel->commitPendingEdit());
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(lastCaption(), QStringLiteral("Change Visibility"));
    EXPECT_EQ(el("Box2")->style()->visibility(), cviHidden);

    d->findChild<QPushButton*>(QStringLiteral("ResetSpecial"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(steps(), before + 3);
    EXPECT_EQ(lastCaption(), QStringLiteral("Reset Misc"));
    EXPECT_TRUE(el("Box1")->style()->lineHeight().isEmpty());
    EXPECT_EQ(el("Box2")->style()->visibility(), cviInherit);
    EXPECT_TRUE(lineHeight->currentText().isEmpty()); // the open dialog follows
    d->close();
}

} // namespace
