// The tabs of form fields and content elements: "Edit", "Memo", "Check",
// "Form", "Hidden", "List", "HTML", "File" and "OLE".
#include "app/paneltabs_kinds.h"

#include "documents/session.h"
#include "elements/plfile.h"
#include "elements/plolecontainer.h"
#include "elements/plselect.h"

#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>

namespace pl::panel {

namespace {

// Builds a single-line value field named from a Latin-1 literal. The width is only a minimum (160
// pixels by default), so a layout can still make the field wider.
TValueEdit* textField(const char* name, int width = 160) {
    auto* e = new TValueEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(width);
    return e;
}

// Builds a value check box with its caption and a Latin-1 object name. It binds nothing itself, so
// each caller passes the result through bind().
TValueCheckBox* valueCheck(const QString& caption, const char* name) {
    auto* c = new TValueCheckBox(caption);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Builds a multi-line value field fixed at 260 by 80 pixels. A page can call setFixedSize again
// afterwards for another size, as the HTML page does.
TValueMemo* memoField(const char* name) {
    auto* m = new TValueMemo;
    m->setObjectName(QString::fromLatin1(name));
    m->setFixedSize(260, 80);
    return m;
}

// ---------------------------------------------------------------------------

class TEditPage : public TPanelPage {
public:
    // Edit tab. The initial text field sits in an unframed form block, and the read-only and
    // password flags are stacked in a second block.
    explicit TEditPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Edit) {
        QWidget* block;
        QFormLayout* form = formBlock(block);
        form->addRow(tr("Initial Text"), bind(textField("InitialText", 200), TPanelProp::EditText));
        addBlock(block);
        addBlock(column({bind(valueCheck(tr("Read only"), "EditReadOnly"), TPanelProp::EditReadOnly),
                         bind(valueCheck(tr("Password"), "EditPassword"), TPanelProp::EditPassword)}));
    }
};

class TMemoPage : public TPanelPage {
public:
    // Memo tab. The caption is a separate label stacked above the memo in a column rather than a
    // form row, and the two flags form their own column block.
    explicit TMemoPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Memo) {
        addBlock(column({new QLabel(tr("Initial Text:")), bind(memoField("MemoText"), TPanelProp::MemoText)}));
        addBlock(column({bind(valueCheck(tr("Read only"), "MemoReadOnly"), TPanelProp::MemoReadOnly),
                         bind(valueCheck(tr("Wrap"), "MemoWrap"), TPanelProp::MemoWrap)}));
    }
};

class TCheckPage : public TPanelPage {
public:
    // The initial state radio writes CheckState through plainChange on a user click. Button ids
    // follow the caption order, so "Checked" is 0 and "Unchecked" is 1.
    explicit TCheckPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Check) {
        m_state = propRadio(tabs, TPanelProp::CheckState, tr("Initial State"), {"Checked", "Unchecked"});
        m_state->setObjectName(QStringLiteral("InitialState"));
        addBlock(m_state);
        QWidget* block;
        QFormLayout* form = formBlock(block);
        TValueEdit* value = bind(textField("SubmittedValue", 140), TPanelProp::CheckValue);
        value->LateChange = true;
        form->addRow(tr("Submitted Value"), value);
        addBlock(block);
    }
    // The base fill runs first. The radio is then set by hand, because propRadio only writes the
    // property and never reads it. A number with no button, such as -1, unchecks whatever button
    // was checked.
    void fill() override {
        TPanelPage::fill();
        m_state->setValue(model().value(TPanelProp::CheckState).number);
    }

private:
    TRadioGroup* m_state;
};

class TFormPage : public TPanelPage {
public:
    // Request method ids follow the captions, so Get is 0 and Post is 1. Each is written as a
    // number through plainChange.
    explicit TFormPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Form) {
        m_method = propRadio(tabs, TPanelProp::FormMethod, tr("Request Method"), {"Get", "Post"});
        m_method->setObjectName(QStringLiteral("RequestMethod"));
        addBlock(m_method);
        QWidget* block;
        QFormLayout* form = formBlock(block);
        form->addRow(tr("URL"), bind(textField("FormURL", 220), TPanelProp::FormAction));
        // The target combo gets the fixed names of TargetNames() before it is bound to FormTarget.
        auto* target = new TValueComboBox(true);
        target->setObjectName(QStringLiteral("FormTarget"));
        target->addItems(TargetNames());
        form->addRow(tr("Target"), bind(target, TPanelProp::FormTarget));
        addBlock(block);
    }
    // As on the Check page, the radio is set from the model after the base fill, because nothing
    // else reads the value into it.
    void fill() override {
        TPanelPage::fill();
        m_method->setValue(model().value(TPanelProp::FormMethod).number);
    }

private:
    TRadioGroup* m_method;
};

class THiddenPage : public TPanelPage {
public:
    // Hidden tab. It has one text field bound to HiddenValue and no control outside bind(), so it
    // needs no fill override.
    explicit THiddenPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Hidden) {
        QWidget* block;
        QFormLayout* form = formBlock(block);
        form->addRow(tr("Hidden field value"), bind(textField("HiddenValue", 200), TPanelProp::HiddenValue));
        addBlock(block);
    }
};

class THTMLPage : public TPanelPage {
public:
    explicit THTMLPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::HTML) {
        // The shared memo builder fixes the size at 260 by 80. This page widens its memo to 360 by
        // setting the fixed size again after binding.
        TValueMemo* memo = bind(memoField("DirectHTML"), TPanelProp::HTMLText);
        memo->setFixedSize(360, 80);
        addBlock(column({new QLabel(tr("Type HTML:")), memo}));
        m_container = propCheck(tabs, TPanelProp::HTMLContainer, tr("Generate containing HTML element"));
        m_container->setObjectName(QStringLiteral("GenerateContainer"));
        addBlock(m_container);
    }
    void fill() override {
        TPanelPage::fill();
        // The container box only writes on a click, so fill sets it from the model. Any nonzero
        // number shows as checked.
        m_container->setChecked(model().value(TPanelProp::HTMLContainer).number);
    }

private:
    QCheckBox* m_container;
};

// ---------------------------------------------------------------------------

class TListPage : public TPanelPage {
public:
    // List tab. It shows the select's items with four buttons beside them, a group that edits the
    // chosen item, and the select's type and multiple flags. m_item is the only link between the
    // list row and the item group.
    explicit TListPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::List) {
        m_list = new QListWidget;
        m_list->setObjectName(QStringLiteral("Items"));
        m_list->setFixedSize(150, 90);
        auto* buttons = new QWidget;
        auto* bv = new QVBoxLayout(buttons);
        bv->setContentsMargins(0, 0, 0, 0);
        bv->setSpacing(2);
        m_new = smallButton(tr("New item"));
        m_delete = smallButton(tr("Delete item"));
        m_up = smallButton(tr("Move up"));
        m_down = smallButton(tr("Move down"));
        // Each button is paired with its object name. The buttons stack top to bottom in this
        // order.
        for (auto [b, name] : {std::pair{m_new, "NewItem"}, {m_delete, "DeleteItem"}, {m_up, "MoveItemUp"},
                               {m_down, "MoveItemDown"}}) {
            b->setObjectName(QString::fromLatin1(name));
            bv->addWidget(b);
        }
        bv->addStretch(1);
        auto* items = new QWidget;
        auto* ih = new QHBoxLayout(items);
        ih->setContentsMargins(0, 0, 0, 0);
        ih->addWidget(m_list);
        ih->addWidget(buttons);
        addBlock(items);

        // The item group is enabled only while fillList finds a chosen item. Its check box is
        // wired by hand below, not bound.
        m_props = new QGroupBox(tr("Item properties"));
        auto* form = new QFormLayout(m_props);
        form->setContentsMargins(4, 0, 4, 0);
        form->setVerticalSpacing(2);
        m_label = textField("ItemLabel", 120);
        m_value = textField("ItemValue", 120);
        // The label and value fields use custom writers that change just one part of item m_item.
        // The null pointers leave the other text and the selected flag untouched. The bool
        // argument is ignored.
        bindCustom(m_label, TPanelProp::SelectType, [this](bool) {
            const QString t = m_label->text();
            model().setSelectItem(m_item, &t, nullptr, nullptr);
        });
        bindCustom(m_value, TPanelProp::SelectType, [this](bool) {
            const QString t = m_value->text();
            model().setSelectItem(m_item, nullptr, &t, nullptr);
        });
        m_label->ChangeReason = QStringLiteral("Edit Label");
        m_value->ChangeReason = QStringLiteral("Edit Value");
        m_selected = new QCheckBox(tr("Initially selected"));
        m_selected->setObjectName(QStringLiteral("InitiallySelected"));
        form->addRow(tr("Label"), m_label);
        form->addRow(tr("Value"), m_value);
        form->addRow(QString(), m_selected);
        addBlock(m_props);

        // The type radio has no title and a flat frame. Its ids are 0 for a drop-down list and 1
        // for a list box.
        m_type = propRadio(tabs, TPanelProp::SelectType, QString(), {"As drop-down list", "As list box"});
        m_type->setObjectName(QStringLiteral("SelectType"));
        m_type->setFlat(true);
        m_multiple = propCheck(tabs, TPanelProp::SelectMultiple, tr("Allow multiple selection"));
        m_multiple->setObjectName(QStringLiteral("AllowMultiple"));
        addBlock(column({m_type, m_multiple}));

        // Row changes made while the tabs are refreshing are ignored. On a user change, any
        // pending field edit is committed first, so text typed for the old item goes to that item
        // and not to the new one. Then the row is stored and the whole panel is refilled.
        connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
            if (this->tabs().refreshing()) return;
            this->tabs().commitPendingEdit();
            m_item = row;
            this->tabs().refill();
        });
        // Adding an item is one "Add Item" step. The model returns the new item's index, which
        // becomes the chosen row. Focus then moves to the label field so a caption can be typed
        // straight away.
        connect(m_new, &QPushButton::clicked, this, [this] {
            this->tabs().step(QStringLiteral("Add Item"), [this] { m_item = model().addSelectItem(); });
            m_label->setFocus(Qt::OtherFocusReason);
        });
        connect(m_delete, &QPushButton::clicked, this, [this] {
            // The model's returned index becomes the chosen row. fillList later clamps it if it
            // lies past the last item.
            this->tabs().step(QStringLiteral("Delete Item"), [this] { m_item = model().deleteSelectItem(m_item); });
        });
        connect(m_up, &QPushButton::clicked, this, [this] {
            // Moves pass -1 or +1, and the model returns the item's new index so the same item
            // stays chosen. fillList disables whichever button would move past an end.
            this->tabs().step(QStringLiteral("Move Item Up"), [this] { m_item = model().moveSelectItem(m_item, -1); });
        });
        connect(m_down, &QPushButton::clicked, this, [this] {
            this->tabs().step(QStringLiteral("Move Item Down"), [this] { m_item = model().moveSelectItem(m_item, 1); });
        });
        connect(m_selected, &QCheckBox::clicked, this, [this](bool on) {
            // Taken into the next step: the flag records none of its own.
            if (!this->tabs().commitPendingEdit()) return;
            // Only the selected flag is passed. fillList then rebuilds the captions so the "
            // (selected)" suffix follows the change.
            model().setSelectItem(m_item, nullptr, nullptr, &on);
            fillList();
        });
    }

    // The list and item fields are rebuilt first. The type and multiple controls are not bound, so
    // they are set here. The multiple box also follows the model's enabled state.
    void fill() override {
        TPanelPage::fill();
        fillList();
        const int type = model().value(TPanelProp::SelectType).number;
        m_type->setValue(type);
        m_multiple->setChecked(model().value(TPanelProp::SelectMultiple).number);
        m_multiple->setEnabled(model().enabled(TPanelProp::SelectMultiple));
    }

    int chosenItem() const { return m_item; }

private:
    // Rebuilds from the lead only when it is a TplSelect, and clamps m_item to the last row. For
    // example, 3 items and m_item 5 give 2, while no items or no select give -1, which leaves no
    // row current.
    void fillList() {
        auto* s = dynamic_cast<TplSelect*>(model().lead());
        const int count = s ? int(s->items().size()) : 0;
        if (m_item >= count) m_item = count - 1;
        {
            // Signals are blocked while the list is cleared and refilled, so currentRowChanged
            // cannot reach the handler above and change m_item in mid-rebuild.
            const QSignalBlocker block(m_list);
            m_list->clear();
            if (s)
                for (const TSelectOption& o : s->items())
                    m_list->addItem(o.selected ? o.text + tr(" (selected)") : o.text);
            m_list->setCurrentRow(m_item);
        }
        const bool has = m_item >= 0 && s;
        m_props->setEnabled(has);
        m_delete->setEnabled(has);
        // Move up needs a row above and Move down a row below. With 4 items and row 3 chosen, 3 +
        // 1 < 4 fails, so Move down is disabled.
        m_up->setEnabled(has && m_item > 0);
        m_down->setEnabled(has && m_item + 1 < count);
        // The default-constructed values clear the label and value fields when no item is chosen.
        TPanelValue text, value;
        if (has) {
            text.text = s->items()[std::size_t(m_item)].text;
            value.text = s->items()[std::size_t(m_item)].value;
            m_selected->setChecked(s->items()[std::size_t(m_item)].selected);
        } else {
            m_selected->setChecked(false);
        }
        m_label->setPanelValue(text);
        m_value->setPanelValue(value);
    }

    QListWidget* m_list;
    QPushButton *m_new, *m_delete, *m_up, *m_down;
    QGroupBox* m_props;
    TValueEdit *m_label, *m_value;
    QCheckBox* m_selected;
    TRadioGroup* m_type;
    QCheckBox* m_multiple;
    // Row of the chosen item in the lead's item list, or -1 for none. It persists across refills,
    // and fillList clamps it each time.
    int m_item = -1;
};

// ---------------------------------------------------------------------------

class TFilePage : public TPanelPage {
public:
    // File tab. It has a load button, the linked flag, the usage radio with the loop flag, and a
    // rich-text information label. Loading goes through LoadFileCommand with this page as the
    // dialog's parent.
    explicit TFilePage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::File) {
        auto* load = smallButton(tr("Load from file"));
        load->setObjectName(QStringLiteral("LoadFromFile"));
        m_linked = propCheck(tabs, TPanelProp::FileLinked, tr("Linked"));
        m_linked->setObjectName(QStringLiteral("FileLinked"));
        addBlock(column({load, m_linked}));
        m_usage = propRadio(tabs, TPanelProp::FileUsage, tr("Use as"),
                            {"Linkable File", "Flash", "Background Music", "Javascript"});
        m_usage->setObjectName(QStringLiteral("FileUsage"));
        m_loop = propCheck(tabs, TPanelProp::FileLoop, tr("Loop"));
        m_loop->setObjectName(QStringLiteral("FileLoop"));
        addBlock(column({m_usage, m_loop}));
        m_info = new QLabel;
        m_info->setObjectName(QStringLiteral("FileInformation"));
        m_info->setTextFormat(Qt::RichText);
        m_info->setWordWrap(true);
        m_info->setMinimumWidth(260);
        m_info->setFrameShape(QFrame::StyledPanel);
        m_info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        addBlock(m_info);
        connect(load, &QPushButton::clicked, this, [this] { LoadFileCommand(this->tabs(), this); });
    }

    void fill() override {
        // The lead is read as a TplFile. When the lead is not a file element, every flag is
        // cleared and the linked, loop and information controls are hidden.
        auto* f = dynamic_cast<TplFile*>(model().lead());
        m_linked->setChecked(f && f->linked());
        // The linked box is shown only while the file is not yet linked.
        m_linked->setVisible(f && !f->linked());
        m_usage->setValue(model().value(TPanelProp::FileUsage).number);
        m_loop->setChecked(f && f->loop());
        // Loop is offered only when the file is used as Flash or music. For any other usage it is
        // hidden.
        m_loop->setVisible(f && (f->usage() == fuFlash || f->usage() == fuMusic));
        m_info->setVisible(f && !f->fileName().isEmpty());
        // The information text is rebuilt only when a file name is set. Otherwise the label is
        // hidden and keeps its previous text.
        if (f && !f->fileName().isEmpty()) m_info->setText(FileInformationHtml(*f));
    }

private:
    QCheckBox *m_linked, *m_loop;
    TRadioGroup* m_usage;
    QLabel* m_info;
};

// ---------------------------------------------------------------------------

class TOlePage : public TPanelPage {
public:
    // OLE tab. It has three object command buttons and a transparency box. Every button takes its
    // enabled state and tooltip from the container's static queries.
    explicit TOlePage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::OLE) {
        auto* edit = smallButton(tr("Edit OLE Content"));
        auto* props = smallButton(tr("Properties"));
        auto* save = smallButton(tr("Save"));
        for (QPushButton* b : {edit, props, save}) {
            // The hosting platform offers no object editing here.
            b->setEnabled(TplOleContainer::ObjectCommandsAvailable());
            b->setToolTip(TplOleContainer::UnavailableReason());
        }
        addBlock(column({edit, props, save}));
        m_transparent = new QCheckBox(tr("White area is transparent"));
        m_transparent->setObjectName(QStringLiteral("OleTransparent"));
        addBlock(m_transparent);
        connect(m_transparent, &QCheckBox::clicked, this, [this](bool on) {
            // Changes the lead only and records no step.
            TPanelValue v;
            v.number = on;
            model().write(TPanelProp::OleTransparent, v);
        });
    }
    // fill only sets the box from the model. A click writes the value back through model().write
    // rather than through plainChange.
    void fill() override { m_transparent->setChecked(model().value(TPanelProp::OleTransparent).number); }

private:
    QCheckBox* m_transparent;
};

} // namespace

// Returns false when the lead is not a file element, when the pending edit fails to commit, or
// when no path was given and the dialog is cancelled. The dialog opens at the lead's absolute file
// name. Its filter follows the usage: Javascript and Flash get a pattern, and every other usage
// gets an empty filter.
bool LoadFileCommand(TTabs& tabs, QWidget* parent, QString path) {
    auto* lead = dynamic_cast<TplFile*>(tabs.model().lead());
    if (!lead || !tabs.commitPendingEdit()) return false;
    QString filter;
    if (lead->usage() == fuJavascript) filter = QStringLiteral("Javascript (*.js*)");
    else if (lead->usage() == fuFlash) filter = QStringLiteral("Flash (*.swf*)");
    if (path.isEmpty())
        path = QFileDialog::getOpenFileName(parent, QObject::tr("Load from file"), lead->absoluteFileName(), filter);
    if (path.isEmpty()) return false;
    // The load runs as one "Load File Contents" step, and renamed is emitted on the tabs only
    // after it.
    tabs.step(QStringLiteral("Load File Contents"), [&] { tabs.model().loadFile(path); });
    emit tabs.renamed();
    return true;
}

// Each registration maps one TPanelTab to a factory that builds its page from the tabs object.
// Nine tabs are registered here.
void RegisterFormPanelPages() {
    RegisterPanelPage(TPanelTab::Edit, [](TTabs& t) { return new TEditPage(t); });
    RegisterPanelPage(TPanelTab::Memo, [](TTabs& t) { return new TMemoPage(t); });
    RegisterPanelPage(TPanelTab::Check, [](TTabs& t) { return new TCheckPage(t); });
    RegisterPanelPage(TPanelTab::Form, [](TTabs& t) { return new TFormPage(t); });
    RegisterPanelPage(TPanelTab::Hidden, [](TTabs& t) { return new THiddenPage(t); });
    RegisterPanelPage(TPanelTab::HTML, [](TTabs& t) { return new THTMLPage(t); });
    RegisterPanelPage(TPanelTab::List, [](TTabs& t) { return new TListPage(t); });
    RegisterPanelPage(TPanelTab::File, [](TTabs& t) { return new TFilePage(t); });
    RegisterPanelPage(TPanelTab::OLE, [](TTabs& t) { return new TOlePage(t); });
}

} // namespace pl::panel
