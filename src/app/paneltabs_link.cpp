// The "Link", "Pages", "Page" and "Menu" tabs: where links point, the pages
// of a page control, a page's own settings and a menu's behaviour.
#include "app/paneltabs_kinds.h"
#include "app/pagewizard.h"

#include "documents/designer.h"
#include "documents/session.h"
#include "elements/pllink.h"
#include "elements/plmenu.h"
#include "elements/plpage.h"
#include "elements/plpagecontrol.h"
#include "model/messages.h"

#include <QListWidget>

namespace pl::panel {

namespace {

// Builds a TValueComboBox constructed with true and named from a Latin-1 literal. It is at least
// `width` pixels wide and lists up to 20 entries before scrolling.
TValueComboBox* editableCombo(const char* name, int width = 130) {
    auto* c = new TValueComboBox(true);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(width);
    c->setMaxVisibleItems(20);
    return c;
}

// ---------------------------------------------------------------------------

class TLinkPage : public TPanelPage {
public:
    // Link tab. It has four bound combos for page, anchor, URL and target, a group of down-state
    // condition bits, and radio groups for layout and form-button role.
    explicit TLinkPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Link) {
        QWidget* block;
        QFormLayout* form = formBlock(block);
        m_page = bind(editableCombo("LinkPage"), TPanelProp::LinkPage);
        m_anchor = bind(editableCombo("LinkAnchor"), TPanelProp::LinkAnchor);
        m_url = bind(editableCombo("LinkURL"), TPanelProp::LinkURL);
        // The URL combo only offers these fixed prefixes. The page and anchor lists are replaced
        // from the model on every fill instead.
        m_url->addItems({QStringLiteral("http://"), QStringLiteral("ftp://"), QStringLiteral("mailto:"),
                         QStringLiteral("javascript:alert('hi')")});
        m_target = bind(editableCombo("LinkTarget", 90), TPanelProp::LinkTarget);
        m_target->addItems(TargetNames());
        form->addRow(tr("Link to page"), m_page);
        form->addRow(tr("Within page"), m_anchor);
        form->addRow(tr("URL"), m_url);
        form->addRow(tr("Target"), m_target);
        addBlock(block);

        auto* down = new QGroupBox(tr("Down State Conditions"));
        auto* v = new QVBoxLayout(down);
        v->setContentsMargins(4, 0, 4, 0);
        v->setSpacing(0);
        // Each box stores its bit in the conditionBit property. writeConditions ORs the checked
        // bits into one number, and fill sets each box from the same number.
        const std::pair<const char*, int> boxes[] = {
            {"Automatic", lcbAutomatic},     {"Always Down", lcbAlwaysDown}, {"Mouse Click", lcbMouseClick},
            {"Link was activated", lcbActivated}, {"Mouse Over", lcbMouseOver}, {"Active Menu", lcbActiveMenu}};
        for (const auto& [caption, b] : boxes) {
            auto* c = new QCheckBox(tr(caption));
            // The object name is "Down" followed by the bit's decimal value.
            c->setObjectName(QStringLiteral("Down") + QString::number(b));
            c->setProperty("conditionBit", b);
            connect(c, &QCheckBox::clicked, this, [this] { writeConditions(); });
            v->addWidget(c);
            m_conditions.push_back(c);
        }
        // Hover and open-menu conditions are set by the designer's automatic rules.
        m_conditions[4]->hide();
        m_conditions[5]->hide();
        addBlock(down);

        // Layout ids follow the captions: Automatic 0, Text 1, Link 2, Button 3. The form role ids
        // below are None 0, Submit 1 and Reset 2.
        m_layout = propRadio(tabs, TPanelProp::LinkLayout, tr("Layout"), {"Automatic", "Text", "Link", "Button"});
        m_layout->setObjectName(QStringLiteral("LinkLayout"));
        addBlock(m_layout);
        m_form = propRadio(tabs, TPanelProp::LinkFormButton, tr("Form"), {"None", "Submit", "Reset"});
        m_form->setObjectName(QStringLiteral("LinkForm"));
        addBlock(m_form);
    }

    void fill() override {
        // The candidate lists are set before the base fill runs, and each begins with an empty
        // entry. setComboItems returns at once when a list is unchanged, and otherwise keeps an
        // editable combo's text.
        setComboItems(m_page, QStringList{QString()} + model().linkPageCandidates());
        setComboItems(m_anchor, QStringList{QString()} + model().linkAnchorCandidates());
        TPanelPage::fill();
        // A target that is gone keeps its name, shown in grey.
        for (auto [combo, prop] : {std::pair{m_page, TPanelProp::LinkPage}, {m_anchor, TPanelProp::LinkAnchor}}) {
            // missingLinkName is non-empty when the named page or anchor no longer exists. The
            // combo text then turns grey, and otherwise it takes this page's own text colour.
            const bool missing = !model().missingLinkName(prop).isEmpty();
            QPalette p = combo->palette();
            p.setColor(QPalette::Text, missing ? QColor(Qt::gray) : palette().color(QPalette::Text));
            combo->setPalette(p);
        }
        // The boxes show the stored bits. While the Automatic bit is set, every box except
        // Automatic and Always Down is disabled. For example, with Automatic and Mouse Click set,
        // Mouse Click shows checked but greyed out.
        const int bits = model().value(TPanelProp::LinkConditions).number;
        for (QCheckBox* c : m_conditions) {
            const int b = c->property("conditionBit").toInt();
            c->setChecked(bits & b);
            c->setEnabled(b == lcbAutomatic || b == lcbAlwaysDown || !(bits & lcbAutomatic));
        }
        m_layout->setValue(model().value(TPanelProp::LinkLayout).number);
        m_form->setValue(model().value(TPanelProp::LinkFormButton).number);
    }

private:
    // Rebuilds the whole bit set from the checked state of all six boxes, hidden ones included,
    // and writes it as one plain change. Clearing a box simply drops its bit.
    void writeConditions() {
        TPanelValue v;
        for (QCheckBox* c : m_conditions)
            if (c->isChecked()) v.number |= c->property("conditionBit").toInt();
        tabs().plainChange(TPanelProp::LinkConditions, v);
    }

    TValueComboBox *m_page, *m_anchor, *m_url, *m_target;
    std::vector<QCheckBox*> m_conditions;
    TRadioGroup *m_layout, *m_form;
};

// ---------------------------------------------------------------------------

class TPagesPage : public TPanelPage {
public:
    // Pages tab. It lists the page control's pages beside create, delete and move buttons in a
    // grid, plus two page-control flags. Choosing a row makes that page active and selects it in
    // the designer.
    explicit TPagesPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Pages) {
        QWidget* block;
        QGridLayout* grid = gridBlock(block);
        m_list = new QListWidget;
        m_list->setObjectName(QStringLiteral("ManagedPages"));
        m_list->setFixedSize(150, 84);
        grid->addWidget(new QLabel(tr("Managed Pages:")), 0, 0);
        // The list spans grid rows 1 to 4, one row for each button beside it.
        grid->addWidget(m_list, 1, 0, 4, 1);
        m_create = smallButton(tr("Create new page"));
        m_delete = smallButton(tr("Delete page"));
        m_up = smallButton(tr("Move up"));
        m_down = smallButton(tr("Move Down"));
        m_create->setObjectName(QStringLiteral("CreatePage"));
        m_delete->setObjectName(QStringLiteral("DeletePage"));
        m_up->setObjectName(QStringLiteral("MovePageUp"));
        m_down->setObjectName(QStringLiteral("MovePageDown"));
        grid->addWidget(m_create, 1, 1);
        grid->addWidget(m_delete, 2, 1);
        grid->addWidget(m_up, 3, 1);
        grid->addWidget(m_down, 4, 1);
        addBlock(block);
        m_fixed = propCheck(tabs, TPanelProp::PagesFixedHeight, tr("Same height for all pages"));
        m_fixed->setObjectName(QStringLiteral("SameHeight"));
        m_oneHtml = propCheck(tabs, TPanelProp::PagesOneHTML, tr("One HTML page per Page object"));
        m_oneHtml->setObjectName(QStringLiteral("OneHTMLPerPage"));
        addBlock(column({m_fixed, m_oneHtml}));

        // Row changes made while the tabs are refreshing are ignored. A user change goes to
        // choosePage.
        connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
            if (this->tabs().refreshing()) return;
            choosePage(row);
        });
        connect(m_create, &QPushButton::clicked, this, [this] {
            // Creation is one "Page Control" step. The returned page, if any, becomes the only
            // selection.
            this->tabs().step(QStringLiteral("Page Control"), [this] {
                if (TplPage* p = model().addPage()) selectOnly(p);
            });
        });
        connect(m_delete, &QPushButton::clicked, this, [this] {
            TplPage* page = chosen();
            if (!page) return;
            // The page is taken before the step. The control is read before deletePage runs, so
            // the selection ends on the control rather than on the removed page.
            this->tabs().step(QStringLiteral("Page Control"), [this, page] {
                TplPageControl* pc = PagesControlOf(model().lead());
                model().deletePage(page);
                selectOnly(pc);
            });
        });
        connect(m_up, &QPushButton::clicked, this, [this] { move(-1); });
        connect(m_down, &QPushButton::clicked, this, [this] { move(1); });
    }

    // Rebuilds the list from the lead's page control and marks the active page as current. With no
    // control the list stays empty and the three buttons are disabled. Both move buttons stay
    // enabled at the ends of the list too.
    void fill() override {
        TplPageControl* pc = PagesControlOf(model().lead());
        m_list->clear();
        if (pc) {
            for (TplPage* p : pc->pages()) m_list->addItem(p->name());
            m_list->setCurrentRow(pc->pageIndexOf(pc->activePage()));
        }
        m_fixed->setChecked(model().value(TPanelProp::PagesFixedHeight).number);
        m_oneHtml->setChecked(model().value(TPanelProp::PagesOneHTML).number);
        const bool any = m_list->currentRow() >= 0;
        m_delete->setEnabled(any);
        m_up->setEnabled(any);
        m_down->setEnabled(any);
    }

private:
    // Maps the current row to its page. Returns null when there is no control or the row is out of
    // range, for example -1 when nothing is chosen.
    TplPage* chosen() const {
        TplPageControl* pc = PagesControlOf(model().lead());
        const int row = m_list->currentRow();
        return pc && row >= 0 && row < pc->pageCount() ? pc->pages()[std::size_t(row)] : nullptr;
    }
    // Selects e alone in the session's designer. Does nothing without a session or an element.
    void selectOnly(TplCustomPanel* e) {
        if (TDocumentSession* s = tabs().session(); s && e) s->designer().select(e, false, true);
    }
    // The pending edit must commit before switching pages, or the change is dropped. Then the page
    // becomes active, is selected alone, and the panel is refreshed for the new selection.
    void choosePage(int row) {
        TplPageControl* pc = PagesControlOf(model().lead());
        if (!pc || row < 0 || row >= pc->pageCount() || !tabs().commitPendingEdit()) return;
        TplPage* page = pc->pages()[std::size_t(row)];
        pc->setActivePage(page);
        selectOnly(page);
        tabs().refreshSelection();
    }
    void move(int delta) {
        TplPage* page = chosen();
        if (!page) return;
        // The move runs as one "Page Control" step. Afterwards the row is looked up again through
        // the page's own control.
        tabs().step(QStringLiteral("Page Control"), [this, page, delta] {
            if (TplPageControl* pc = PagesControlOf(model().lead())) MovePage(*pc, page, delta);
        });
        // The moved page stays chosen.
        if (TplPageControl* pc = page->pageControl()) m_list->setCurrentRow(pc->pageIndexOf(page));
    }

    QListWidget* m_list;
    QPushButton *m_create, *m_delete, *m_up, *m_down;
    QCheckBox *m_fixed, *m_oneHtml;
};

// ---------------------------------------------------------------------------

class TPagePage : public TPanelPage {
public:
    // Page tab. It has title, language and output directory fields, the scrolling and
    // implementation radios, and a group whose button opens the page properties editor.
    explicit TPagePage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Page) {
        QWidget* block;
        QFormLayout* form = formBlock(block);
        m_title = bind(new TValueEdit, TPanelProp::PageTitle);
        m_title->LateChange = true;
        m_title->setObjectName(QStringLiteral("PageTitle"));
        m_title->setMinimumWidth(180);
        // The language the page's file declares; empty: the enclosing page's, else "en".
        m_language = bind(new TValueEdit, TPanelProp::PageLanguage);
        m_language->LateChange = true;
        m_language->setObjectName(QStringLiteral("PageLanguage"));
        m_language->setMaximumWidth(80);
        m_dir = bind(new TValueEdit, TPanelProp::PageOutputDirectory);
        m_dir->LateChange = true;
        m_dir->setObjectName(QStringLiteral("LocalDirectory"));
        m_dir->setMinimumWidth(180);
        m_dirLabel = new QLabel(tr("Local directory:"));
        form->addRow(tr("Title:"), m_title);
        form->addRow(tr("Language:"), m_language);
        form->addRow(m_dirLabel, m_dir);
        addBlock(block);
        // Scrollbar ids follow the captions: auto 0, yes 1, no 2. Implementation ids are 0 for div
        // and 1 for iframe.
        m_scroll = propRadio(tabs, TPanelProp::PageScrolling, tr("Show Scrollbars"), {"auto", "yes", "no"});
        m_scroll->setObjectName(QStringLiteral("ShowScrollbars"));
        addBlock(m_scroll);
        m_impl = propRadio(tabs, TPanelProp::PageIFrame, tr("Implementation"),
                           {"<div>", "<iframe> (without margin/border)"});
        m_impl->setObjectName(QStringLiteral("Implementation"));
        addBlock(m_impl);
        m_props = new QGroupBox(tr("Page Properties"));
        auto* v = new QVBoxLayout(m_props);
        v->setContentsMargins(4, 0, 4, 2);
        m_more = smallButton(tr("More.."));
        m_more->setObjectName(QStringLiteral("MorePageProperties"));
        v->addWidget(m_more);
        addBlock(m_props);
        connect(m_more, &QPushButton::clicked, this, [this] { EditPageProperties(this->tabs()); });
    }

    void fill() override {
        TPanelPage::fill();
        auto* page = dynamic_cast<TplPage*>(model().lead());
        // The directory row shows only when the lead is a TplPage with its own document page. Any
        // other lead hides it.
        const bool own = page && page->ownDocumentPage();
        m_dir->setVisible(own);
        m_dirLabel->setVisible(own);
        m_scroll->setValue(model().value(TPanelProp::PageScrolling).number);
        m_scroll->setEnabled(model().enabled(TPanelProp::PageScrolling));
        m_impl->setValue(model().value(TPanelProp::PageIFrame).number);
        m_impl->setEnabled(model().enabled(TPanelProp::PageIFrame));
        // HasPageProperties receives the lead as a TplPage, which is null when the lead is not a
        // page.
        m_props->setEnabled(HasPageProperties(page));
    }

private:
    TValueEdit *m_title, *m_language, *m_dir;
    QLabel* m_dirLabel;
    TRadioGroup *m_scroll, *m_impl;
    QGroupBox* m_props;
    QPushButton* m_more;
};

// ---------------------------------------------------------------------------

class TMenuPage : public TPanelPage {
public:
    // Menu tab. Every option box holds one menu bit, and all of them share the single MenuOptions
    // number. A click on any box gathers every box's bit and writes the result as one step.
    explicit TMenuPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Menu) {
        m_auto = box(tr("Automatic"), mcbAutomatic, "Menu", "MenuAutomatic");
        m_inline = box(tr("Inline Menu"), mcbInline, "Menu", "MenuInline");
        m_resume = box(tr("Continue Opened Menu"), mcbResumeOpen, "Menu", "MenuResume");
        m_horizontal = box(tr("Horizontal Orientation"), mcbHorizontal, "Menu", "MenuHorizontal");
        m_static = box(tr("Static Menu"), mcbStatic, "Menu", "MenuStatic");
        // Hidden boxes still add their bits in changed and are set from the model in fill.
        m_horizontal->hide();
        m_static->hide();
        addBlock(column({m_auto, m_inline, m_resume, m_horizontal, m_static}));

        m_sliding = new QGroupBox(tr("Menu Sliding"));
        auto* sv = new QVBoxLayout(m_sliding);
        sv->setContentsMargins(4, 0, 4, 0);
        m_slide = box(tr("Enable"), mcbSlide, "Sliding", "MenuSlide");
        sv->addWidget(m_slide);
        TMySpinEdit* slide;
        sv->addWidget(labelled(tr("Pixel to slide"), spinRow(slide, 1, 9999), 70));
        m_slidePixel = bind(slide, TPanelProp::MenuSlidePixel);
        // The sliding group is built and bound but stays hidden, and its Enable box still takes
        // part in the option bits.
        m_sliding->hide();
        addBlock(m_sliding);

        QWidget* block;
        QGridLayout* grid = gridBlock(block);
        m_opener = new QComboBox;
        m_opener->setObjectName(QStringLiteral("OpenMenuBy"));
        m_opener->setMinimumWidth(120);
        grid->addWidget(new QLabel(tr("Open Menu By:")), 0, 0, 1, 3);
        grid->addWidget(m_opener, 1, 0, 1, 3);
        m_after = box(tr("after"), mcbAfter, "Popup Delay", "MenuAfter");
        TMySpinEdit* delay;
        QWidget* delayRow = spinRow(delay, 0, 9999);
        m_delay = bind(delay, TPanelProp::MenuDelay);
        m_delay->setObjectName(QStringLiteral("MenuDelay"));
        grid->addWidget(m_after, 2, 0);
        grid->addWidget(delayRow, 2, 1);
        grid->addWidget(new QLabel(tr("msec")), 2, 2);
        addBlock(block);
        // The opener is a plain QComboBox and is not bound. activated fires only on a user choice,
        // which is written as an "Opened By" step through setMenuOpener.
        connect(m_opener, &QComboBox::activated, this, [this] {
            const QString name = m_opener->currentText();
            this->tabs().step(QStringLiteral("Opened By"), [this, name] { model().setMenuOpener(name); });
        });
    }

    void fill() override {
        TPanelPage::fill();
        // Each box is checked from its bit. When the model disables MenuOptions, only Automatic
        // stays enabled.
        const int bits = model().value(TPanelProp::MenuOptions).number;
        const bool options = model().enabled(TPanelProp::MenuOptions);
        for (QCheckBox* c : {m_auto, m_inline, m_resume, m_horizontal, m_static, m_slide, m_after}) {
            c->setChecked(bits & c->property("menuBit").toInt());
            c->setEnabled(c == m_auto || options);
        }
        // After the list is refreshed, the menu's parent item's name is looked up. If it is not
        // found (findText gives -1) or there is no parent item, entry 0 is chosen.
        setComboItems(m_opener, model().menuOpenerCandidates());
        TplMenu* menu = MenuOf(model().lead());
        const TplLink* item = menu ? menu->parentMenuItem() : nullptr;
        m_opener->setCurrentIndex(std::max(0, m_opener->findText(item ? item->name() : QString())));
    }

private:
    // Makes a check box that stores bit b as menuBit. The undo literal is kept as a pointer and
    // becomes the step caption on each click.
    QCheckBox* box(const QString& caption, int b, const char* undo, const char* name) {
        auto* c = new QCheckBox(caption);
        c->setObjectName(QString::fromLatin1(name));
        c->setProperty("menuBit", b);
        connect(c, &QCheckBox::clicked, this, [this, b, undo] { changed(b, QString::fromLatin1(undo)); });
        return c;
    }
    // Gathers the bits of all seven boxes after the click. In one step it then writes them, or
    // instead duplicates the menu effects without writing when Automatic was just cleared, other
    // menus follow this one and the user agrees.
    void changed(int b, const QString& caption) {
        int bits = 0;
        for (QCheckBox* c : {m_auto, m_inline, m_resume, m_horizontal, m_static, m_slide, m_after})
            if (c->isChecked()) bits |= c->property("menuBit").toInt();
        tabs().step(caption, [this, b, bits] {
            // When msg returns text starting with "DUPLICATE", the fixed English question is asked
            // instead of that text.
            if (b == mcbAutomatic && !(bits & mcbAutomatic) && !model().menusFollowingOthers().empty() &&
                tabs().askYesNo(msg("DUPLICATEEFFECTS").startsWith(QLatin1String("DUPLICATE"))
                                    ? QStringLiteral("Do you want to duplicate the existing effects?")
                                    : msg("DUPLICATEEFFECTS"))) {
                model().duplicateMenuEffects();
                return;
            }
            TPanelValue v;
            v.number = bits;
            model().write(TPanelProp::MenuOptions, v);
        });
    }

    QCheckBox *m_auto, *m_inline, *m_resume, *m_horizontal, *m_static, *m_slide, *m_after;
    QGroupBox* m_sliding;
    TMySpinEdit *m_slidePixel, *m_delay;
    QComboBox* m_opener;
};

} // namespace

// Registers the factories for the four tabs built in this file.
void RegisterLinkPanelPages() {
    RegisterPanelPage(TPanelTab::Link, [](TTabs& t) { return new TLinkPage(t); });
    RegisterPanelPage(TPanelTab::Pages, [](TTabs& t) { return new TPagesPage(t); });
    RegisterPanelPage(TPanelTab::Page, [](TTabs& t) { return new TPagePage(t); });
    RegisterPanelPage(TPanelTab::Menu, [](TTabs& t) { return new TMenuPage(t); });
}

} // namespace pl::panel
