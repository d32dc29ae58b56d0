// The five style tabs: "Font", "Edge", "Image", "Effect" and "Misc".
#include "app/paneltabs.h"
#include "app/elementmenu.h"
#include "app/stylewizards.h"

#include "documents/session.h"
#include "model/messages.h"
#include "model/plpanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>

namespace pl {

using namespace panel;

namespace {

// If the message lookup returns the key unchanged, it is treated as missing and the English text
// is used instead.
QString messageOr(const char* key, const char* english) {
    const QString t = messageText(key);
    return t == QLatin1String(key) ? QString::fromLatin1(english) : t;
}

// ---------------------------------------------------------------------------
// "Font"

class TFontPage : public TPanelPage {
public:
    // Builds the Font tab: family and size combos, a preview label, five style checkboxes stored
    // as one bit mask, text and background color buttons, a Transparent box and a Reset button.
    explicit TFontPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Font) {
        QWidget* block;
        QFormLayout* form = formBlock(block);
        m_family = bind(new TValueComboBox(true), TPanelProp::FontFamily);
        m_family->setObjectName(QStringLiteral("FontFamily"));
        m_family->setMinimumWidth(150);
        m_family->setMaximumWidth(170);
        form->addRow(tr("Family:"), m_family);
        m_size = bind(new TValueComboBox(true), TPanelProp::FontSize);
        m_size->setObjectName(QStringLiteral("FontSize"));
        // Sizes come from the shared list for FontSize. Completion is turned off, so a typed size
        // is not replaced by a list entry.
        m_size->addItems(PanelListItems(TPanelProp::FontSize));
        m_size->setCompletion(false);
        m_size->setMaximumWidth(70);
        form->addRow(tr("Size:"), m_size);
        m_preview = new QLabel(QStringLiteral("AaBbCc"));
        m_preview->setObjectName(QStringLiteral("FontPreview"));
        m_preview->setFixedSize(150, 30);
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setAutoFillBackground(true);
        m_preview->setFrameShape(QFrame::StyledPanel);
        form->addRow(QString(), m_preview);
        addBlock(block);

        QGridLayout* grid = gridBlock(block);
        // The index is the bit position in FontStyles: Bold 1, Italic 2, Underline 4, Line-Through
        // 8 and Overline 16.
        const char* names[] = {"Bold", "Italic", "Underline", "Line-Through", "Overline"};
        for (int i = 0; i < 5; ++i) {
            m_styles[i] = new QCheckBox(tr(names[i]));
            // The hyphen is dropped, giving the object name LineThrough.
            m_styles[i]->setObjectName(QString::fromLatin1(names[i]).remove(QLatin1Char('-')));
            grid->addWidget(m_styles[i], i % 3, i / 3);
            QObject::connect(m_styles[i], &QCheckBox::clicked, this, [this] { stylesClicked(); });
        }
        addBlock(block);

        grid = gridBlock(block);
        m_color = new TColorButton(tr("Font"));
        m_color->setObjectName(QStringLiteral("FontColor"));
        // prop tells pickColor which property the button edits.
        m_color->prop = TPanelProp::FontColor;
        m_back = new TColorButton(tr("Background"));
        m_back->setObjectName(QStringLiteral("BackgroundColor"));
        m_back->prop = TPanelProp::BackgroundColor;
        for (TColorButton* b : {m_color, m_back}) {
            b->setMinimumWidth(110);
            QObject::connect(b, &QToolButton::clicked, this, [this, b] { this->tabs().pickColor(b); });
        }
        m_transparent = new QCheckBox(tr("Transparent"));
        m_transparent->setObjectName(QStringLiteral("Transparent"));
        QObject::connect(m_transparent, &QCheckBox::clicked, this, [this](bool on) {
            TPanelValue v;
            v.number = on;
            this->tabs().plainChange(TPanelProp::Transparent, v);
        });
        auto* reset = smallButton(tr("Reset"));
        reset->setObjectName(QStringLiteral("ResetFont"));
        QObject::connect(reset, &QPushButton::clicked, this, [this] { this->tabs().resetTab(TPanelTab::Font); });
        grid->addWidget(m_color, 0, 0);
        grid->addWidget(m_back, 1, 0);
        grid->addWidget(m_transparent, 2, 0);
        grid->addWidget(reset, 2, 1);
        addBlock(block);
    }

    // The family list is loaded only once, on the first fill, from the fonts that support Latin
    // script. It is sorted case-insensitively before duplicates are removed, and it is filled
    // before the base fill so the bound family value has entries to match.
    void fill() override {
        if (m_family->count() == 0) {
            QStringList families = QFontDatabase::families(QFontDatabase::Latin);
            families.sort(Qt::CaseInsensitive);
            families.removeDuplicates();
            m_family->addItems(families);
        }
        TPanelPage::fill();
        const TPanelValue styles = model().value(TPanelProp::FontStyles);
        // Bit i of the stored mask checks box i.
        for (int i = 0; i < 5; ++i) m_styles[i]->setChecked(styles.number & (1 << i));
        m_color->setColor(model().value(TPanelProp::FontColor).color);
        m_back->setColor(model().value(TPanelProp::BackgroundColor).color);
        m_transparent->setChecked(model().value(TPanelProp::Transparent).number);
        // The preview is redrawn last, from the lead's resolved values rather than the panel
        // values.
        fillPreview();
    }

private:
    // The whole mask is rebuilt from all five boxes. For example, Bold plus Underline gives 1|4 =
    // 5.
    void stylesClicked() {
        TPanelValue v;
        for (int i = 0; i < 5; ++i) v.number |= m_styles[i]->isChecked() ? (1 << i) : 0;
        tabs().plainChange(TPanelProp::FontStyles, v);
    }
    // Without a lead, the preview keeps its previous font and colors.
    void fillPreview() {
        TplCustomPanel* lead = model().lead();
        if (!lead) return;
        QFont f(lead->installedFontFamily());
        // The size is rounded and then clamped to 1..26 px so it fits the 30 px label. For
        // example, 13.6 becomes 14, 40 becomes 26, and 0.2 rounds to 0 and is raised to 1.
        f.setPixelSize(std::clamp(int(lead->FontSizePx() + 0.5f), 1, 26));
        f.setBold(lead->bold());
        f.setItalic(lead->italic());
        f.setUnderline(lead->underline());
        f.setStrikeOut(lead->lineThrough());
        f.setOverline(lead->overline());
        m_preview->setFont(f);
        QPalette pal = m_preview->palette();
        const QColor text = ToQColor(lead->textColor());
        const QColor back = ToQColor(lead->resolvedBackgroundColor());
        // An invalid text color falls back to black. A background that is invalid or fully
        // transparent falls back to white.
        pal.setColor(QPalette::WindowText, text.isValid() ? text : QColor(Qt::black));
        pal.setColor(QPalette::Window, back.isValid() && back.alpha() > 0 ? back : QColor(Qt::white));
        m_preview->setPalette(pal);
    }

    TValueComboBox* m_family;
    TValueComboBox* m_size;
    QLabel* m_preview;
    QCheckBox* m_styles[5];
    TColorButton* m_color;
    TColorButton* m_back;
    QCheckBox* m_transparent;
};

// ---------------------------------------------------------------------------
// "Edge"

// The lead's resolved borders, drawn small.
class TEdgeSample : public QWidget {
public:
    // A fixed 56x56 widget. show() stores a pointer it does not own and schedules a repaint.
    TEdgeSample() { setFixedSize(56, 56); }
    void show(TplCustomPanel* e) {
        m_element = e;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        if (!m_element) return;
        // The 8 px inset leaves a 40x40 box inside the 56 px widget.
        const QRect box = rect().adjusted(8, 8, -8, -8);
        p.fillRect(box, QColor(0xF0, 0xF0, 0xF0));
        // Top, bottom, left, right.
        for (int edge = 1; edge <= 4; ++edge) {
            // Edges are numbered 1 to 4. Drawn widths are capped at 8, so a 12 px border is drawn
            // 8 px wide, and a zero or negative width draws nothing.
            const int w = std::min(m_element->effectiveBorderWidth(edge), 8);
            if (w <= 0) continue;
            QColor c = ToQColor(m_element->resolvedBorderColor(edge));
            if (!c.isValid()) c = Qt::black;
            QRect r;
            switch (edge) {
            case 1: r = QRect(box.left(), box.top(), box.width(), w); break;
            // box.bottom() is the last pixel row, so the strip starts at bottom()-w+1. For box
            // rows 8..47 and w=3, it covers rows 45..47.
            case 2: r = QRect(box.left(), box.bottom() - w + 1, box.width(), w); break;
            case 3: r = QRect(box.left(), box.top(), w, box.height()); break;
            // Case 4 draws the right edge, using the same end-inclusive offset as the bottom edge.
            default: r = QRect(box.right() - w + 1, box.top(), w, box.height()); break;
            }
            p.fillRect(r, c);
        }
    }

private:
    TplCustomPanel* m_element = nullptr;
};

// Builds the Edge tab. A five-button picker chooses which edge the margin, padding, width, style
// and color editors address. The model keeps the chosen edge, and fill() marks it checked and
// bolds every edge that has its own definition.
class TEdgePage : public TPanelPage {
public:
    explicit TEdgePage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Edge) {
        QWidget* block;
        QGridLayout* grid = gridBlock(block);
        grid->setHorizontalSpacing(1);
        grid->setVerticalSpacing(1);
        // Each QPoint is (column, row), so the y value is passed as the grid row. All sits in the
        // centre, with the four edges around it.
        const QPoint cells[] = {{1, 1}, {1, 0}, {1, 2}, {0, 1}, {2, 1}}; // All, Top, Bottom, Left, Right
        for (int i = 0; i < 5; ++i) {
            m_edges[i] = new QToolButton;
            m_edges[i]->setText(tr(EdgeCaptions[i]));
            m_edges[i]->setObjectName(QStringLiteral("Edge") + QString::fromLatin1(EdgeCaptions[i]));
            m_edges[i]->setCheckable(true);
            m_edges[i]->setFixedWidth(52);
            grid->addWidget(m_edges[i], cells[i].y(), cells[i].x());
            // The button is checkable, so a click toggles its check state before chooseEdge runs.
            // chooseEdge always ends by refilling, which sets the check states again from the
            // model.
            QObject::connect(m_edges[i], &QToolButton::clicked, this, [this, i] { chooseEdge(i); });
        }
        addBlock(block);

        QFormLayout* form = formBlock(block);
        form->addRow(tr("Margin:"), spinRow(m_margin, 0, 3000, 0, 20));
        form->addRow(tr("Padding:"), spinRow(m_padding, 0, 3000, 0, 20));
        form->addRow(tr("Width:"), spinRow(m_width, 0, 3000, 0, 20));
        // bind is called after spinRow has created the three spins.
        bind(m_margin, TPanelProp::Margin)->setObjectName(QStringLiteral("Margin"));
        bind(m_padding, TPanelProp::Padding)->setObjectName(QStringLiteral("Padding"));
        bind(m_width, TPanelProp::BorderWidth)->setObjectName(QStringLiteral("BorderWidth"));
        addBlock(block);

        grid = gridBlock(block);
        m_style = bind(new TValueComboBox(false), TPanelProp::BorderStyle);
        m_style->setObjectName(QStringLiteral("BorderStyle"));
        m_style->addItems(PanelListItems(TPanelProp::BorderStyle));
        m_style->setMinimumWidth(90);
        m_color = new TColorButton(tr("Color"));
        m_color->setObjectName(QStringLiteral("BorderColor"));
        m_color->prop = TPanelProp::BorderColor;
        QObject::connect(m_color, &QToolButton::clicked, this, [this] { this->tabs().pickColor(m_color); });
        auto* reset = smallButton(tr("Reset"));
        reset->setObjectName(QStringLiteral("ResetEdge"));
        QObject::connect(reset, &QPushButton::clicked, this, [this] { this->tabs().resetTab(TPanelTab::Edge); });
        m_radius = smallButton(tr("Edit Border Radius"));
        m_radius->setObjectName(QStringLiteral("EditBorderRadius"));
        QObject::connect(m_radius, &QPushButton::clicked, this, [this] { editRadius(); });
        grid->addWidget(m_style, 0, 0);
        grid->addWidget(m_color, 0, 1);
        grid->addWidget(m_radius, 1, 0, 1, 2);
        grid->addWidget(reset, 2, 0);
        addBlock(block);

        m_sample = new TEdgeSample;
        addBlock(m_sample);
    }

    void fill() override {
        TPanelPage::fill();
        for (int i = 0; i < 5; ++i) {
            // Only the model's current edge stays checked, whichever button was clicked.
            m_edges[i]->setChecked(i == model().edge());
            setBoldFont(m_edges[i], model().edgeDefined(i));
        }
        setBoldFont(m_radius, model().leadDefinesRadius());
        m_color->setColor(model().value(TPanelProp::BorderColor).color);
        m_sample->show(model().lead());
    }

private:
    // A pending edit must be committed before the edge switches, because the editors are about to
    // show another edge's values. If the commit fails, refill only restores the buttons to the
    // unchanged edge.
    void chooseEdge(int i) {
        if (!tabs().commitPendingEdit()) {
            tabs().refill();
            return;
        }
        model().setEdge(i);
        tabs().refill();
    }
    void editRadius() { EditBorderRadius(tabs()); }

    QToolButton* m_edges[5];
    TMySpinEdit* m_margin;
    TMySpinEdit* m_padding;
    TMySpinEdit* m_width;
    TValueComboBox* m_style;
    TColorButton* m_color;
    QPushButton* m_radius;
    TEdgeSample* m_sample;
};

// ---------------------------------------------------------------------------
// "Image"

class TImagePage : public TPanelPage {
public:
    // Builds the Image tab: source buttons, a preview with a context menu, type and never-scroll
    // settings, and a Tile block. In that block, each of the two X/Y spin-plus-unit pairs writes
    // one combined ImagePosition text.
    explicit TImagePage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Image) {
        QWidget* block;
        QGridLayout* grid = gridBlock(block);
        auto* file = smallButton(tr("File.."));
        file->setObjectName(QStringLiteral("ImageFile"));
        QObject::connect(file, &QPushButton::clicked, this, [this] { chooseFile(); });
        auto* gradient = smallButton(tr("From gradient.."));
        gradient->setObjectName(QStringLiteral("ImageFromGradient"));
        QObject::connect(gradient, &QPushButton::clicked, this, [this] { EditImageFromGradient(this->tabs()); });
        auto* color = smallButton(tr("From color.."));
        color->setObjectName(QStringLiteral("ImageFromColor"));
        QObject::connect(color, &QPushButton::clicked, this, [this] { EditImageFromColor(this->tabs()); });
        m_preview = new QLabel;
        m_preview->setObjectName(QStringLiteral("ImagePreview"));
        m_preview->setFixedSize(72, 72);
        m_preview->setFrameShape(QFrame::StyledPanel);
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is built fresh each time and shown where the preview was right-clicked.
        QObject::connect(m_preview, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            QMenu menu(m_preview);
            BuildImagePreviewMenu(menu, this->tabs(), window());
            menu.exec(m_preview->mapToGlobal(at));
        });
        grid->addWidget(file, 0, 0);
        grid->addWidget(gradient, 1, 0);
        grid->addWidget(color, 2, 0);
        // The preview spans the three rows taken by the source buttons.
        grid->addWidget(m_preview, 0, 1, 3, 1);
        addBlock(block);

        QFormLayout* form = formBlock(block);
        m_type = bind(new TValueComboBox(false), TPanelProp::ImageType);
        m_type->setObjectName(QStringLiteral("ImageType"));
        m_type->addItems(PanelListItems(TPanelProp::ImageType));
        form->addRow(tr("Type:"), m_type);
        m_fixed = new QCheckBox(tr("Never scroll image"));
        m_fixed->setObjectName(QStringLiteral("NeverScroll"));
        QObject::connect(m_fixed, &QCheckBox::clicked, this, [this](bool on) {
            TPanelValue v;
            v.number = on;
            this->tabs().plainChange(TPanelProp::ImageAttachment, v);
        });
        form->addRow(m_fixed);
        auto* reset = smallButton(tr("Reset"));
        reset->setObjectName(QStringLiteral("ResetImage"));
        QObject::connect(reset, &QPushButton::clicked, this, [this] { this->tabs().resetTab(TPanelTab::Image); });
        form->addRow(reset);
        addBlock(block);

        form = formBlock(m_tile, tr("Tile"));
        m_repeat = bind(new TValueComboBox(false), TPanelProp::ImageRepeat);
        m_repeat->setObjectName(QStringLiteral("ImageRepeat"));
        m_repeat->addItems(PanelListItems(TPanelProp::ImageRepeat));
        form->addRow(tr("In direction"), m_repeat);
        for (int k = 0; k < 2; ++k) {
            auto* row = spinRow(m_pos[k], -3000, 3000, 0, 100);
            m_pos[k]->setObjectName(k ? QStringLiteral("ImageY") : QStringLiteral("ImageX"));
            m_unit[k] = new TValueComboBox(false);
            m_unit[k]->setObjectName(k ? QStringLiteral("ImageYUnit") : QStringLiteral("ImageXUnit"));
            m_unit[k]->addItems({QStringLiteral("px"), QStringLiteral("%")});
            // The unit combo goes into the spin row's horizontal layout at index 2.
            static_cast<QHBoxLayout*>(row->layout())->insertWidget(2, m_unit[k]);
            form->addRow(k ? tr("Y:") : tr("X:"), row);
            for (TValueEditor* ed : {static_cast<TValueEditor*>(m_pos[k]), static_cast<TValueEditor*>(m_unit[k])})
                bindCustom(ed, TPanelProp::ImagePosition, [this](bool clear) { writePosition(clear); });
        }
        addBlock(m_tile);
    }

    // The position text is split into parts. Each of the four editors gets its part along with the
    // inherited flag, so they all show the same inherited state.
    void fill() override {
        TPanelPage::fill();
        m_fixed->setChecked(model().value(TPanelProp::ImageAttachment).number);
        const TPanelValue pos = model().value(TPanelProp::ImagePosition);
        const TBackgroundPositionParts parts = SplitBackgroundPosition(pos.text);
        m_pos[0]->setCommitted(QString::number(parts.x), pos.inherited);
        m_pos[1]->setCommitted(QString::number(parts.y), pos.inherited);
        m_unit[0]->setCommitted(parts.xUnit ? QStringLiteral("%") : QStringLiteral("px"), pos.inherited);
        m_unit[1]->setCommitted(parts.yUnit ? QStringLiteral("%") : QStringLiteral("px"), pos.inherited);
        m_tile->setEnabled(model().enabled(TPanelProp::ImagePosition));
        QPixmap shown;
        // The lead's resolved background image is scaled to the label size minus 4 px each way,
        // ignoring aspect ratio. With no lead or no picture, the label shows "(none)".
        if (TplCustomPanel* lead = model().lead())
            if (const TLocationImage* img = lead->resolvedBackgroundImage(); img && !img->picture().isNull())
                shown = QPixmap::fromImage(img->picture().scaled(m_preview->size() - QSize(4, 4), Qt::IgnoreAspectRatio,
                                                                 Qt::SmoothTransformation));
        m_preview->setPixmap(shown);
        m_preview->setText(shown.isNull() ? tr("(none)") : QString());
    }

private:
    // Unit index 0 means px and any other index means %. For example, X 10 px and Y 50 % give the
    // parts {10, 0, 50, 1} before they are joined. The clear flag is passed through to the model.
    void writePosition(bool clear) {
        TBackgroundPositionParts p;
        p.x = m_pos[0]->value();
        p.y = m_pos[1]->value();
        p.xUnit = m_unit[0]->currentIndex() == 0 ? 0 : 1;
        p.yUnit = m_unit[1]->currentIndex() == 0 ? 0 : 1;
        TPanelValue v;
        v.text = JoinBackgroundPosition(p);
        model().write(TPanelProp::ImagePosition, v, clear);
    }
    void chooseFile() {
        // Nothing happens with an empty selection, or when the pending edit cannot be committed.
        if (model().selection().empty() || !tabs().commitPendingEdit()) return;
        const QString path = QFileDialog::getOpenFileName(
            window(), tr("Open Picture"), QString(),
            tr("Pictures (*.png *.gif *.jpg *.jpeg *.bmp *.ico);;All files (*)"));
        // The dialog returns an empty string when cancelled, and that string is passed on
        // unchanged.
        tabs().defineImage(path);
    }

    QLabel* m_preview;
    TValueComboBox* m_type;
    QCheckBox* m_fixed;
    QWidget* m_tile;
    TValueComboBox* m_repeat;
    TMySpinEdit* m_pos[2];
    TValueComboBox* m_unit[2];
};

// ---------------------------------------------------------------------------
// "Effect"

class TEffectPage : public TPanelPage {
public:
    // Builds the Effect tab: an Enabled box, three sub-page toggles, and a stacked widget holding
    // the Text, Blur and Transform pages. Each toggle's group id is its stack index, so a click
    // switches the page directly.
    explicit TEffectPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Effect) {
        auto* nav = new TFlowWidget(true);
        nav->layout()->setSpacing(1);
        m_enabled = new QCheckBox(tr("Enabled"));
        m_enabled->setObjectName(QStringLiteral("EffectsEnabled"));
        QObject::connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) { enableEffects(on); });
        nav->add(m_enabled);
        const char* subs[] = {"Text", "Blur", "Transform"};
        auto* group = new QButtonGroup(this);
        for (int i = 0; i < 3; ++i) {
            m_nav[i] = new QToolButton;
            m_nav[i]->setText(tr(subs[i]));
            m_nav[i]->setObjectName(QStringLiteral("Effects") + QString::fromLatin1(subs[i]));
            m_nav[i]->setCheckable(true);
            m_nav[i]->setFixedWidth(72);
            group->addButton(m_nav[i], i);
            nav->add(m_nav[i]);
        }
        // Blur starts out selected. The stack's starting index below must match this.
        m_nav[1]->setChecked(true);
        addBlock(nav);
        auto* reset = smallButton(tr("Reset"));
        reset->setObjectName(QStringLiteral("ResetEffects"));
        QObject::connect(reset, &QPushButton::clicked, this, [this] { this->tabs().resetTab(TPanelTab::Effect); });

        m_stack = new QStackedWidget;
        QObject::connect(group, &QButtonGroup::idClicked, m_stack, &QStackedWidget::setCurrentIndex);
        // Pages are added in the same order as the button ids 0, 1, 2.
        m_stack->addWidget(textPage());
        m_stack->addWidget(blurPage());
        m_stack->addWidget(transformPage());
        m_stack->setCurrentIndex(1);
        addBlock(m_stack);
        addBlock(reset);
    }

    void fill() override {
        TPanelPage::fill();
        const bool on = model().value(TPanelProp::EffectsEnabled).number;
        m_enabled->setChecked(on);
        // The sub-pages are editable only while effects are enabled.
        m_stack->setEnabled(on);
        m_antiAliasing->setChecked(model().value(TPanelProp::EffectsAntiAliasing).number);
        const int text = model().value(TPanelProp::EffectsText).number;
        // etInclude leaves both text boxes unchecked.
        m_textOnly->setChecked(text == etOnly);
        m_textExclude->setChecked(text == etExclude);
        for (int i = 0; i < 5; ++i) {
            // The model's blur choice is checked, and each choice that is enabled is shown bold.
            m_blurButtons[i]->setChecked(i == int(model().blurChoice()));
            setBoldFont(m_blurButtons[i], model().blurEnabled(TBlurChoice(i)));
        }
        bool anyBlur = false;
        for (int i = 0; i < 5; ++i) anyBlur |= model().blurEnabled(TBlurChoice(i));
        setBoldFont(m_nav[0], model().effectTextNonDefault());
        // The Blur toggle is bold when any of the five blur choices is enabled.
        setBoldFont(m_nav[1], anyBlur);
        setBoldFont(m_nav[2], model().effectTransformNonDefault());
        m_blurEnabled->setChecked(model().value(TPanelProp::BlurEnabled).number);
        m_blurColor->setColor(model().value(TPanelProp::BlurColor).color);
        // Blur rows whose property is not enabled are hidden.
        for (auto [row, prop] : m_blurRows) row->setVisible(model().enabled(prop));
        // The stack's size follows the largest sub-page; keep the panel compact.
        m_stack->adjustSize();
    }

    void setArrangement(bool horizontal) override { TPanelPage::setArrangement(horizontal); }

private:
    QWidget* textPage() {
        m_antiAliasing = new QCheckBox(tr("Anti-Aliasing"));
        m_textOnly = new QCheckBox(tr("Apply effects only to text"));
        m_textExclude = new QCheckBox(tr("Do not apply effects to text"));
        m_antiAliasing->setObjectName(QStringLiteral("AntiAliasing"));
        QObject::connect(m_antiAliasing, &QCheckBox::clicked, this, [this](bool on) {
            TPanelValue v;
            v.number = on;
            tabs().plainChange(TPanelProp::EffectsAntiAliasing, v);
        });
        // The two exclude each other.
        QObject::connect(m_textOnly, &QCheckBox::clicked, this, [this](bool on) {
            TPanelValue v;
            v.number = on ? etOnly : etInclude;
            tabs().plainChange(TPanelProp::EffectsText, v);
        });
        QObject::connect(m_textExclude, &QCheckBox::clicked, this, [this](bool on) {
            TPanelValue v;
            v.number = on ? etExclude : etInclude;
            tabs().plainChange(TPanelProp::EffectsText, v);
        });
        return column({m_antiAliasing, m_textOnly, m_textExclude});
    }

    // The blur page: five blur-choice buttons followed by bound fields. Each field row is recorded
    // in m_blurRows together with its property, so fill() can hide it.
    QWidget* blurPage() {
        auto* page = new TFlowWidget;
        auto* buttons = new QWidget;
        auto* grid = new QGridLayout(buttons);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(1);
        for (int i = 0; i < 5; ++i) {
            m_blurButtons[i] = new QToolButton;
            m_blurButtons[i]->setText(tr(BlurCaptions[i]));
            m_blurButtons[i]->setCheckable(true);
            m_blurButtons[i]->setFixedWidth(92);
            grid->addWidget(m_blurButtons[i], i % 3, i / 3);
            QObject::connect(m_blurButtons[i], &QToolButton::clicked, this, [this, i] {
                // The choice changes only after the pending edit commits, because the fields will
                // show another choice's values.
                if (!tabs().commitPendingEdit()) return;
                model().setBlurChoice(TBlurChoice(i));
                tabs().refill();
            });
        }
        page->add(buttons);
        m_blurEnabled = new QCheckBox(tr("Enabled"));
        m_blurEnabled->setObjectName(QStringLiteral("BlurEnabled"));
        QObject::connect(m_blurEnabled, &QCheckBox::clicked, this, [this](bool on) {
            TPanelValue v;
            v.number = on;
            tabs().plainChange(TPanelProp::BlurEnabled, v);
        });
        m_blurColor = new TColorButton(tr("Color"));
        m_blurColor->prop = TPanelProp::BlurColor;
        QObject::connect(m_blurColor, &QToolButton::clicked, this, [this] { tabs().pickColor(m_blurColor); });
        auto number = [this](const QString& caption, TPanelProp prop, int min, int max, int smin = 0, int smax = 0) {
            TMySpinEdit* spin;
            QWidget* row = labelled(caption, spinRow(spin, min, max, smin, smax), 52);
            bind(spin, prop);
            m_blurRows.push_back({row, prop});
            return row;
        };
        QWidget* colorRow = column({m_blurColor});
        // The color row is registered under BlurColor so it hides along with the other rows.
        m_blurRows.push_back({colorRow, TPanelProp::BlurColor});
        page->add(column({m_blurEnabled, colorRow, number(tr("Radius"), TPanelProp::BlurRadius, 0, 250, 0, 100)}));
        page->add(column({number(tr("Opacity"), TPanelProp::BlurOpacity, 0, 255),
                          number(tr("Overflow"), TPanelProp::BlurOverflow, 0, 100)}));
        QWidget* degree = number(tr("Degree"), TPanelProp::BlurDegree, -3600, 3600);
        page->add(column({number(tr("Distance"), TPanelProp::BlurDistance, 0, 3000, 0, 20), degree}));
        // The Degree lambda returns the row widget, not the spin, so the spin is found among the
        // bound editors to turn on degree wrapping.
        for (TValueEditor* e : bound())
            if (e->prop == TPanelProp::BlurDegree) static_cast<TMySpinEdit*>(e)->setWrapDegrees(true);
        return page;
    }

    QWidget* transformPage() {
        auto* page = new TFlowWidget;
        auto number = [this](const QString& caption, TPanelProp prop, int min, int max, int smin, int smax,
                             int spage = 0) {
            TMySpinEdit* spin;
            QWidget* row = labelled(caption, spinRow(spin, min, max, smin, smax, spage), 52);
            bind(spin, prop);
            // Rotation is the only transform spin that wraps degrees and gets an object name.
            if (prop == TPanelProp::Rotation) {
                spin->setWrapDegrees(true);
                spin->setObjectName(QStringLiteral("Rotation"));
            }
            return row;
        };
        page->add(column({number(tr("Shift X"), TPanelProp::ShiftX, -5000, 5000, -50, 50),
                          number(tr("Shift Y"), TPanelProp::ShiftY, -5000, 5000, -50, 50),
                          number(tr("Rotation"), TPanelProp::Rotation, -3600, 3600, 0, 359, 45)}));
        page->add(column({number(tr("Opacity"), TPanelProp::Opacity, 0, 255, 0, 255, 25),
                          number(tr("Skew X"), TPanelProp::SkewX, -10000, 10000, -200, 200, 50),
                          number(tr("Skew Y"), TPanelProp::SkewY, -10000, 10000, -200, 200, 50)}));
        page->add(column({number(tr("Scale X"), TPanelProp::ScaleX, -10000, 10000, 0, 200, 50),
                          number(tr("Scale Y"), TPanelProp::ScaleY, -10000, 10000, 0, 200, 50)}));
        return page;
    }

    // Turning effects on is refused, with an error, when not every selected element can carry
    // effects. The refill then clears the checkbox again. Turning effects off skips both checks.
    void enableEffects(bool on) {
        if (on && !model().allCarryEffects()) {
            tabs().showError(messageOr("UNSUPPORTEDSTYLE", "This style is not supported for this kind of object."));
            tabs().refill();
            return;
        }
        // The duplicate question and the write run inside one named step.
        tabs().step(PanelCaption(TPanelProp::EffectsEnabled), [&] {
            // Inherited effects are copied only when enabling, when some element inherits them,
            // and when the user answers yes.
            if (on && model().someInheritEffects() &&
                tabs().askYesNo(messageOr("DUPLICATEEFFECTS", "Do you want to duplicate the existing effects?")))
                model().duplicateInheritedEffects();
            TPanelValue v;
            v.number = on;
            model().write(TPanelProp::EffectsEnabled, v);
        });
    }

    QCheckBox* m_enabled;
    QToolButton* m_nav[3];
    QStackedWidget* m_stack;
    QCheckBox* m_antiAliasing;
    QCheckBox* m_textOnly;
    QCheckBox* m_textExclude;
    QToolButton* m_blurButtons[5];
    QCheckBox* m_blurEnabled;
    TColorButton* m_blurColor;
    // Each blur field row paired with the property that decides whether it is visible.
    std::vector<std::pair<QWidget*, TPanelProp>> m_blurRows;
};

// ---------------------------------------------------------------------------
// "Misc"

class TMiscPage : public TPanelPage {
public:
    // Builds the Misc tab from a 3x3 table. Each group of three becomes one form block of combos,
    // filled from the shared list for that property. The captions are used untranslated.
    explicit TMiscPage(TTabs& tabs) : TPanelPage(tabs, TPanelTab::Misc) {
        struct Row {
            const char* caption;
            TPanelProp prop;
            bool editable;
            const char* name;
        };
        // The fields are caption, property, whether the combo accepts typed text, and object name.
        const Row rows[3][3] = {
            {{"cursor", TPanelProp::Cursor, false, "Cursor"},
             {"z-index", TPanelProp::ZIndex, true, "ZIndex"},
             {"direction", TPanelProp::Direction, false, "Direction"}},
            {{"vertical-align", TPanelProp::VerticalAlign, true, "VerticalAlign"},
             {"text-align", TPanelProp::TextAlign, false, "TextAlign"},
             {"text-indent", TPanelProp::TextIndent, true, "TextIndent"}},
            {{"text-transform", TPanelProp::TextTransform, false, "TextTransform"},
             {"white-space", TPanelProp::WhiteSpace, false, "WhiteSpace"},
             {"font-variant", TPanelProp::FontVariant, false, "FontVariant"}},
        };
        for (const auto& group : rows) {
            QWidget* block;
            QFormLayout* form = formBlock(block);
            for (const Row& r : group) {
                auto* combo = bind(new TValueComboBox(r.editable), r.prop);
                combo->setObjectName(QString::fromLatin1(r.name));
                combo->addItems(PanelListItems(r.prop));
                combo->setFixedWidth(110);
                // Typed numbers are not completed from the list.
                if (r.prop == TPanelProp::ZIndex || r.prop == TPanelProp::TextIndent) combo->setCompletion(false);
                form->addRow(QString::fromLatin1(r.caption), combo);
            }
            addBlock(block);
        }
        QWidget* block;
        QGridLayout* grid = gridBlock(block);
        auto* reset = smallButton(tr("Reset"));
        reset->setObjectName(QStringLiteral("ResetMisc"));
        QObject::connect(reset, &QPushButton::clicked, this, [this] { this->tabs().resetTab(TPanelTab::Misc); });
        m_special = smallButton(tr("Special Styles.."));
        m_special->setObjectName(QStringLiteral("SpecialStyles"));
        QObject::connect(m_special, &QPushButton::clicked, this, [this] { ShowSpecialStyles(this->tabs()); });
        grid->addWidget(reset, 0, 0);
        grid->addWidget(m_special, 1, 0);
        addBlock(block);
    }

    void fill() override {
        TPanelPage::fill();
        // The Special Styles button is shown bold when special styles are set.
        setBoldFont(m_special, model().specialStylesSet());
    }

private:
    QPushButton* m_special;
};

} // namespace

// Registers the five style tabs, then the Object and Pos. tabs.
void RegisterBuiltinPanelPages() {
    RegisterPanelPage(TPanelTab::Font, [](TTabs& t) { return new TFontPage(t); });
    RegisterPanelPage(TPanelTab::Edge, [](TTabs& t) { return new TEdgePage(t); });
    RegisterPanelPage(TPanelTab::Image, [](TTabs& t) { return new TImagePage(t); });
    RegisterPanelPage(TPanelTab::Effect, [](TTabs& t) { return new TEffectPage(t); });
    RegisterPanelPage(TPanelTab::Misc, [](TTabs& t) { return new TMiscPage(t); });
    panel::RegisterObjectPanelPages();
}

} // namespace pl
