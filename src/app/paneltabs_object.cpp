// The "Object" and "Pos." tabs.
#include "app/paneltabs.h"

#include "documents/designgeometry.h"
#include "documents/designer.h"
#include "documents/session.h"
#include "elements/pllink.h"
#include "model/plpanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

namespace pl {

using namespace panel;

namespace {

// Builds the Object tab. It has an ID and tooltip block, a style-source block with a Down/Over
// preference, and a four-way image format choice. Bound editors write their own properties. The
// radio groups send their button id through tabs().plainChange, and fill() copies model values
// back into every widget.
class TObjectPage : public TPanelPage {
public:
    explicit TObjectPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Object) {
        QWidget* block;
        QFormLayout* form = formBlock(block);
        // bind registers the editor for the Name property, so TPanelPage::fill() sets its value
        // and its edits reach the model without any code here.
        m_name = bind(new TValueEdit, TPanelProp::Name);
        m_name->setObjectName(QStringLiteral("ObjectID"));
        m_name->LateChange = true;
        m_tooltip = bind(new TValueEdit, TPanelProp::Tooltip);
        m_tooltip->setObjectName(QStringLiteral("Tooltip"));
        m_tooltip->LateChange = true;
        // The cast gives both pointers one type so they fit a single initializer list. Both edits
        // get the same 150 px width.
        for (QLineEdit* e : {static_cast<QLineEdit*>(m_name), static_cast<QLineEdit*>(m_tooltip)}) e->setFixedWidth(150);
        form->addRow(tr("ID"), m_name);
        form->addRow(tr("Tooltip"), m_tooltip);
        m_type = new QLabel;
        m_type->setObjectName(QStringLiteral("ObjectType"));
        form->addRow(tr("Type"), m_type);
        addBlock(block);

        form = formBlock(m_styles, tr("Style Management"));
        // The true argument is the same flag that the Misc tab fills from its "editable" column.
        m_use = bind(new TValueComboBox(true), TPanelProp::Use);
        m_use->setObjectName(QStringLiteral("UseStylesFrom"));
        m_use->setFixedWidth(150);
        form->addRow(tr("Use styles from"), m_use);
        m_preferDown = new QRadioButton(tr("Prefer Down styles to Over styles"));
        m_preferOver = new QRadioButton(tr("Prefer Over styles to Down styles"));
        auto* prefer = new QButtonGroup(this);
        // The button ids are the numbers written to PreferDown: Down is 1 and Over is 0. fill()
        // reads that number back as a bool.
        prefer->addButton(m_preferDown, 1);
        prefer->addButton(m_preferOver, 0);
        QObject::connect(prefer, &QButtonGroup::idClicked, this, [this](int id) {
            TPanelValue v;
            v.number = id;
            this->tabs().plainChange(TPanelProp::PreferDown, v);
        });
        form->addRow(m_preferDown);
        form->addRow(m_preferOver);
        addBlock(m_styles);

        // The array index is the ImageFormat number: 0 Automatic, 1 GIF, 2 PNG, 3 JPEG. The click
        // handler writes the id, and fill() checks the button whose index equals the stored
        // number.
        const char* formats[] = {"Automatic", "GIF", "Semi-transparent PNG", "JPEG"};
        auto* group = new QButtonGroup(this);
        for (int i = 0; i < 4; ++i) {
            m_formats[i] = new QRadioButton(tr(formats[i]));
            group->addButton(m_formats[i], i);
        }
        // The four radios are passed in two pairs, Automatic with GIF and PNG with JPEG.
        m_format = columnsGroup(tr("Image Generation Format"),
                                {{m_formats[0], m_formats[1]}, {m_formats[2], m_formats[3]}});
        QObject::connect(group, &QButtonGroup::idClicked, this, [this](int id) {
            TPanelValue v;
            v.number = id;
            this->tabs().plainChange(TPanelProp::ImageFormat, v);
        });
        addBlock(m_format);
    }

    void fill() override {
        // The list first: filling the value would otherwise pick an old entry.
        m_use->clear();
        // The leading empty entry gives an unset Use value an item to match.
        m_use->addItem(QString());
        m_use->addItems(model().useCandidates());
        TPanelPage::fill();
        QPalette pal = m_use->palette();
        // The combo text turns gray when the model reports the named style source as missing;
        // otherwise it uses the page's normal text color.
        pal.setColor(QPalette::Text, model().useNameMissing() ? QColor(Qt::gray) : palette().color(QPalette::Text));
        m_use->setPalette(pal);
        TplCustomPanel* lead = model().lead();
        // The lead counts as the main page only when there is a lead, a session, and the
        // designer's main page is that same element.
        const bool mainPage = lead && model().session() && lead == model().session()->designer().mainPage();
        m_type->setText(lead ? ElementKindCaption(*lead, mainPage) : QString());
        // When the kind caption comes back empty for the main page, "Page" is shown instead.
        if (m_type->text().isEmpty() && mainPage) m_type->setText(tr("Page"));
        // Any nonzero number means Down, so exactly one of the two radios ends up checked.
        const bool down = model().value(TPanelProp::PreferDown).number;
        m_preferDown->setChecked(down);
        m_preferOver->setChecked(!down);
        // Both radios follow the enabled state of the single PreferDown property.
        m_preferDown->setEnabled(model().enabled(TPanelProp::PreferDown));
        m_preferOver->setEnabled(model().enabled(TPanelProp::PreferDown));
        const int format = model().value(TPanelProp::ImageFormat).number;
        // A format outside 0..3 leaves all four radios unchecked.
        for (int i = 0; i < 4; ++i) m_formats[i]->setChecked(i == format);
    }

private:
    TValueEdit* m_name;
    TValueEdit* m_tooltip;
    QLabel* m_type;
    // The style-management block widget, which formBlock fills in.
    QWidget* m_styles;
    TValueComboBox* m_use;
    QRadioButton* m_preferDown;
    QRadioButton* m_preferOver;
    // The container that columnsGroup returns for the format radios.
    QWidget* m_format;
    QRadioButton* m_formats[4];
};

// Builds the Pos. tab: four position and size spins, six alignment radios, four anchor checkboxes,
// and the auto-width and auto-height boxes. Anchors and auto-size are stored as one combined
// number each, so every click rebuilds the whole value from all of the related boxes.
class TPosPage : public TPanelPage {
public:
    explicit TPosPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Pos) {
        QWidget* block;
        QGridLayout* grid = gridBlock(block);
        const std::pair<const char*, TPanelProp> fields[] = {{"Left", TPanelProp::Left},
                                                             {"Top", TPanelProp::Top},
                                                             {"Width", TPanelProp::Width},
                                                             {"Height", TPanelProp::Height}};
        int n = 0;
        for (auto [caption, prop] : fields) {
            const bool position = prop == TPanelProp::Left || prop == TPanelProp::Top;
            // Left and Top may go negative down to -999999. Width and Height stay between 0 and
            // 999999.
            auto* spin = bind(new TMySpinEdit(position ? -999999 : 0, 999999), prop);
            spin->setObjectName(QStringLiteral("Pos") + QString::fromLatin1(caption));
            spin->setFixedWidth(66);
            // Left and width side by side, top and height below them.
            const int row = n % 2, col = n / 2 * 2;
            auto* label = new QLabel(tr(caption));
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(label, row, col);
            grid->addWidget(spin, row, col + 1);
            ++n;
        }
        addBlock(block);

        grid = gridBlock(block, tr("Alignment"));
        // Radio order and the alignment each stands for.
        const std::pair<const char*, TAlign> aligns[] = {{"None", alNone},   {"Top", alTop},
                                                         {"Right", alRight}, {"Bottom", alBottom},
                                                         {"Full Parent", alClient}, {"Left", alLeft}};
        auto* group = new QButtonGroup(this);
        int i = 0;
        for (auto [caption, align] : aligns) {
            auto* r = new QRadioButton(tr(caption));
            // The space is removed, so "Full Parent" gets the object name AlignFullParent.
            r->setObjectName(QStringLiteral("Align") + QString::fromLatin1(caption).remove(QLatin1Char(' ')));
            // The button id is the TAlign value itself. It is written unchanged as the Alignment
            // number and compared the same way in fill().
            group->addButton(r, int(align));
            m_align.push_back(r);
            // Three per column: None, Top and Right in column 0, then Bottom, Full Parent and Left
            // in column 1.
            grid->addWidget(r, i % 3, i / 3);
            ++i;
        }
        QObject::connect(group, &QButtonGroup::idClicked, this, [this](int id) {
            TPanelValue v;
            v.number = id;
            this->tabs().plainChange(TPanelProp::Alignment, v);
        });
        addBlock(block);

        const std::pair<const char*, TAnchorKind> anchors[] = {{"Top parent edge", akTop},
                                                               {"Right parent edge", akRight},
                                                               {"Bottom parent edge", akBottom},
                                                               {"Left parent edge", akLeft}};
        for (auto [caption, kind] : anchors) {
            auto* c = new QCheckBox(tr(caption));
            // The anchor kind is stored on the box so that both the click handler and fill() can
            // map each box to its bit.
            c->setProperty("anchor", int(kind));
            m_anchors.push_back(c);
            // Each click ORs the bits of every checked box into one mask, instead of toggling a
            // single bit.
            QObject::connect(c, &QCheckBox::clicked, this, [this] {
                TPanelValue v;
                for (QCheckBox* box : m_anchors)
                    if (box->isChecked()) v.number |= anchorBit(TAnchorKind(box->property("anchor").toInt()));
                this->tabs().plainChange(TPanelProp::Anchors, v);
            });
        }
        m_anchorBox = columnsGroup(tr("Keep distance constant to"),
                                   {{m_anchors[0], m_anchors[1]}, {m_anchors[2], m_anchors[3]}});
        addBlock(m_anchorBox);

        m_autoWidth = new QCheckBox(tr("Auto Width"));
        m_autoHeight = new QCheckBox(tr("Auto Height"));
        m_autoWidth->setObjectName(QStringLiteral("AutoWidth"));
        m_autoHeight->setObjectName(QStringLiteral("AutoHeight"));
        for (QCheckBox* c : {m_autoWidth, m_autoHeight})
            QObject::connect(c, &QCheckBox::clicked, this, [this] {
                TPanelValue v;
                const bool w = m_autoWidth->isChecked(), h = m_autoHeight->isChecked();
                // Both boxes checked gives asXY, only width gives asX, only height gives asY, and
                // neither gives asNone.
                v.number = w && h ? asXY : w ? asX : h ? asY : asNone;
                this->tabs().plainChange(TPanelProp::AutoSize, v);
            });
        addBlock(column({m_autoWidth, m_autoHeight}));
    }

    // Runs the base fill for the bound spins first, then sets the widgets this page manages by
    // hand.
    void fill() override {
        TPanelPage::fill();
        const int align = model().value(TPanelProp::Alignment).number;
        for (QRadioButton* r : m_align) {
            auto* group = r->group();
            // Only the radio whose group id equals the stored TAlign is checked. If no radio
            // matches, all six are cleared.
            r->setChecked(group && group->id(r) == align);
        }
        const int anchors = model().value(TPanelProp::Anchors).number;
        // Each box is checked when its kind's bit is set in the stored mask.
        for (QCheckBox* c : m_anchors) c->setChecked(anchors & anchorBit(TAnchorKind(c->property("anchor").toInt())));
        // The whole anchor group is enabled or disabled as one unit.
        m_anchorBox->setEnabled(model().enabled(TPanelProp::Anchors));
        const int autoSize = model().value(TPanelProp::AutoSize).number;
        // This reverses the click mapping: asXY checks both boxes.
        m_autoWidth->setChecked(autoSize == asX || autoSize == asXY);
        m_autoHeight->setChecked(autoSize == asY || autoSize == asXY);
        m_autoWidth->setEnabled(model().enabled(TPanelProp::AutoSize));
        m_autoHeight->setEnabled(model().enabled(TPanelProp::AutoSize));
    }

private:
    std::vector<QRadioButton*> m_align;
    QWidget* m_anchorBox;
    std::vector<QCheckBox*> m_anchors;
    QCheckBox* m_autoWidth;
    QCheckBox* m_autoHeight;
};

} // namespace

// Registers factories for both tabs. RegisterBuiltinPanelPages calls it after the style tabs are
// registered.
void panel::RegisterObjectPanelPages() {
    RegisterPanelPage(TPanelTab::Object, [](TTabs& t) { return new TObjectPage(t); });
    RegisterPanelPage(TPanelTab::Pos, [](TTabs& t) { return new TPosPage(t); });
}

} // namespace pl
