// What the element tabs share: plain check boxes and radio groups that write
// one property of the selection as a single undo step.
#pragma once

#include "app/paneltabs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

namespace pl::panel {

// A titled group of radio buttons whose position is the property's value.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& title, std::initializer_list<const char*> captions, bool inRow = false)
        : QGroupBox(title) {
        QBoxLayout* box = inRow ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
        box->setContentsMargins(4, 0, 4, 0);
        box->setSpacing(inRow ? 8 : 0);
        m_group = new QButtonGroup(this);
        int id = 0;
        for (const char* c : captions) {
            auto* b = new QRadioButton(QObject::tr(c));
            m_group->addButton(b, id++);
            box->addWidget(b);
        }
    }
    QButtonGroup* group() const { return m_group; }
    QAbstractButton* button(int id) const { return m_group->button(id); }
    void setValue(int id) {
        if (QAbstractButton* b = m_group->button(id)) b->setChecked(true);
        else if (QAbstractButton* c = m_group->checkedButton()) {
            m_group->setExclusive(false);
            c->setChecked(false);
            m_group->setExclusive(true);
        }
    }
    int value() const { return m_group->checkedId(); }

private:
    QButtonGroup* m_group;
};

// A radio group writing `prop` on a click (by the user only).
inline TRadioGroup* propRadio(TTabs& tabs, TPanelProp prop, const QString& title,
                              std::initializer_list<const char*> captions, bool inRow = false) {
    auto* g = new TRadioGroup(title, captions, inRow);
    QObject::connect(g->group(), &QButtonGroup::idClicked, g, [&tabs, prop](int id) {
        TPanelValue v;
        v.number = id;
        tabs.plainChange(prop, v);
    });
    return g;
}

// A check box writing `prop` (0 or 1) on a click.
inline QCheckBox* propCheck(TTabs& tabs, TPanelProp prop, const QString& caption) {
    auto* c = new QCheckBox(caption);
    QObject::connect(c, &QCheckBox::clicked, c, [&tabs, prop](bool on) {
        TPanelValue v;
        v.number = on ? 1 : 0;
        tabs.plainChange(prop, v);
    });
    return c;
}

// The fixed target names the "Target" combos offer.
inline QStringList TargetNames() {
    return {QStringLiteral("_blank"), QStringLiteral("_parent"), QStringLiteral("_search"), QStringLiteral("_self"),
            QStringLiteral("_top")};
}

// Refills a combo's list without touching its shown text.
inline void setComboItems(QComboBox* combo, const QStringList& items) {
    if (combo->count() == items.size()) {
        bool same = true;
        for (int i = 0; i < items.size() && same; ++i) same = combo->itemText(i) == items[i];
        if (same) return;
    }
    const QString text = combo->currentText();
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    if (combo->isEditable()) combo->setEditText(text);
}

// "Load from file" of the "File" tab and the element menu: asks for the file
// unless `path` is given and loads it into every selected file element.
bool LoadFileCommand(TTabs& tabs, QWidget* parent, QString path = QString());

void RegisterLinkPanelPages(); // "Link", "Pages", "Page", "Menu"
void RegisterFormPanelPages(); // "Edit", "Memo", "Check", "Form", "Hidden", "List", "HTML", "File", "OLE"

} // namespace pl::panel
