// The tabs of particular element kinds. Each is a TPanelPage subclass
// registered below for its TPanelTab; the panel model decides when it shows.
// "Text" is here; the others are in paneltabs_link.cpp and paneltabs_form.cpp.
#include "app/paneltabs_kinds.h"

#include "elements/pllabel.h"

namespace pl {

using namespace panel;

namespace {

class TTextPage : public TPanelPage {
public:
    explicit TTextPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Text) {
        QWidget* block;
        QFormLayout* form = formBlock(block);
        m_quick = bind(new TValueEdit, TPanelProp::LabelText);
        m_quick->setObjectName(QStringLiteral("QuickEdit"));
        m_quick->setMinimumWidth(200);
        form->addRow(tr("Quick edit:"), m_quick);
        auto* edit = smallButton(tr("Edit with formatting"));
        edit->setObjectName(QStringLiteral("EditWithFormatting"));
        QObject::connect(edit, &QPushButton::clicked, this, [this] { this->tabs().editLabelText(); });
        form->addRow(QString(), edit);
        addBlock(block);
    }

    void fill() override {
        TPanelPage::fill();
        // The field writes in the lead's font family.
        if (TplCustomPanel* lead = model().lead()) {
            QFont f = font();
            f.setFamily(lead->installedFontFamily());
            m_quick->setFont(f);
        }
    }

private:
    TValueEdit* m_quick;
};

} // namespace

void RegisterElementPanelPages() {
    RegisterPanelPage(TPanelTab::Text, [](TTabs& t) { return new TTextPage(t); });
    RegisterLinkPanelPages();
    RegisterFormPanelPages();
}

} // namespace pl
