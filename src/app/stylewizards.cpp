/*
 * Builds the modal style wizards (gradient, colour transparency, colorize, border radius), the
 * non-modal special-styles dialog, and the panel commands that open them. Each dialog class has
 * one shared instance held in a static QPointer and reused across calls. Its edit() fills the
 * widgets under an m_filling guard so nothing is written back, runs exec(), then drops its targets
 * or model. The gradient, transparency and radius wizards write to the selection while values
 * change and call notifyLive. liveWizard wraps such a run: on OK it runs a finish step, otherwise
 * it restores a backup and abandons the live step. Colorize writes only after OK.
 */
#include "app/stylewizards.h"

#include "app/propertypanel.h"
#include "app/valueeditors.h"
#include "model/messages.h"
#include "model/painting.h"
#include "model/plpanel.h"
#include "model/style.h"
#include "platform/codecs.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

namespace pl {

namespace {

// A checkerboard under translucent colours, as picture editors show them.
void paintChecks(QPainter& p, const QRect& r) {
    p.fillRect(r, Qt::white);
    const int cell = 6;
    // Rows step by the 6-pixel cell. Each odd row starts one cell further right, and grey squares
    // are two cells apart, so grey and white alternate like a chessboard. Example: row y = top + 6
    // is row 1, so its first grey square starts at left + 6.
    for (int y = r.top(); y <= r.bottom(); y += cell)
        for (int x = r.left() + (((y - r.top()) / cell) % 2) * cell; x <= r.right(); x += 2 * cell)
            p.fillRect(QRect(x, y, cell, cell).intersected(r), QColor(0xCC, 0xCC, 0xCC));
}

// The name given here also becomes the prefix of the name of any slider that linkedSlider attaches
// to this field.
QSpinBox* numberField(int min, int max, const char* name) {
    auto* spin = new QSpinBox;
    spin->setRange(min, max);
    spin->setAlignment(Qt::AlignRight);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setMinimumWidth(72);
    return spin;
}

// A slider that follows its number field and moves it; it never takes the focus.
QSlider* linkedSlider(QSpinBox* spin, int min, int max, int width = 120) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(min, max);
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setFixedWidth(width);
    slider->setObjectName(spin->objectName() + QStringLiteral("Slider"));
    // Slider to field: the field is set only when its value differs, so the field's valueChanged
    // fires once for each real change.
    QObject::connect(slider, &QSlider::valueChanged, spin, [spin](int v) {
        if (spin->value() != v) spin->setValue(v);
    });
    // Field to slider: the blocker keeps the slider's own valueChanged quiet, so the update never
    // loops back into the field. If the slider's range is narrower than the field's (border
    // radius: 0..200 against 0..9999), QSlider clamps and the field keeps its larger value.
    QObject::connect(spin, qOverload<int>(&QSpinBox::valueChanged), slider, [slider](int v) {
        const QSignalBlocker quiet(slider);
        slider->setValue(v);
    });
    return slider;
}

// Makes a CSS background colour opaque so pictures can be drawn over it. An undefined colour gives
// white, a colour with alpha 0 gives white, and any other colour keeps its RGB with alpha forced
// to 255. Example: a half-transparent red becomes fully opaque red.
QRgb opaque(TCSSColor c) {
    if (c == CSSColorUndefined) return 0xFFFFFFFFu;
    const QRgb rgb = ToColor32(c);
    // Drawn over nothing, a transparent background shows white.
    return qAlpha(rgb) == 0 ? 0xFFFFFFFFu : (rgb | 0xFF000000u);
}

} // namespace

// ---------------------------------------------------------------------------
// Colour button and preview

TWizardColorButton::TWizardColorButton(const QString& caption, QWidget* parent) : QToolButton(parent) {
    setText(caption);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(32, 16));
    setMinimumWidth(130);
    // Paints the first swatch and tooltip from whatever m_color holds at construction.
    setColor(m_color);
    connect(this, &QToolButton::clicked, this, &TWizardColorButton::pick);
}

// Draws a 32x16 swatch: checks first, then the colour over them, so a translucent colour lets the
// checks show through. The frame is drawn at 31x15 because drawRect's outline reaches one pixel
// further right and down.
void TWizardColorButton::setColor(QRgb c) {
    m_color = c;
    QPixmap swatch(32, 16);
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    paintChecks(p, QRect(0, 0, 32, 16));
    p.fillRect(QRect(0, 0, 32, 16), QColor::fromRgba(c));
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, 31, 15);
    p.end();
    setIcon(QIcon(swatch));
    // The tooltip names the colour in hex and includes the alpha digits only when the colour is
    // not fully opaque. Example: alpha 128 gives the #80RRGGBB form.
    setToolTip(QColor::fromRgba(c).name(qAlpha(c) < 255 ? QColor::HexArgb : QColor::HexRgb).toUpper());
}

// Runs a modal colour dialog with live feedback. Each change of the current colour repaints the
// button and emits previewed. OK emits chosen with the final colour. Cancel emits only when a
// preview had changed the colour.
void TWizardColorButton::pick() {
    const QRgb before = m_color;
    QColorDialog dialog(QColor::fromRgba(m_color), this);
    dialog.setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(text());
    connect(&dialog, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
        setColor(c.rgba());
        emit previewed(c.rgba());
    });
    if (dialog.exec() == QDialog::Accepted) {
        setColor(dialog.selectedColor().rgba());
        emit chosen(m_color);
    } else if (m_color != before) {
        setColor(before);
        emit previewed(before);
    }
}

TTilePreview::TTilePreview(QWidget* parent) : QWidget(parent) {
    setFixedSize(88, 88);
    setObjectName(QStringLiteral("Preview"));
}

void TTilePreview::setTile(const QImage& tile) {
    m_tile = tile;
    update();
}

// Checks first, then the tile used as a brush, so it repeats across the whole area; a null tile
// leaves only the checks. The dotted frame is drawn inside the widget by shrinking the rect by one
// pixel.
void TTilePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintChecks(p, rect());
    if (!m_tile.isNull()) p.fillRect(rect(), QBrush(m_tile));
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------
// Modal base

TStyleWizard::TStyleWizard(QWidget* parent) : QDialog(parent) { setModal(true); }

// Returns a row holding the optional left widget, a stretch, and OK/Cancel wired to accept/reject.
// left may be null. The row is given no parent here; it is owned by the layout it is added to.
QWidget* TStyleWizard::buttonRow(QWidget* left) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 0);
    if (left) h->addWidget(left);
    h->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    h->addWidget(buttons);
    return row;
}

namespace {
// Each wizard is made once per parent window and kept.
template <class W> QPointer<W>& sharedWizard() {
    // One static pointer per wizard class. QPointer clears itself when the dialog is deleted, so
    // wizardFor then makes a new one.
    static QPointer<W> w;
    return w;
}
template <class W> W* wizardFor(QWidget* parent) {
    QPointer<W>& w = sharedWizard<W>();
    // parent is used only on creation; a later call with another parent returns the existing
    // wizard unchanged.
    if (!w) w = new W(parent);
    return w;
}
} // namespace

// ---------------------------------------------------------------------------
// Gradient wizard

TGradientWizard::TGradientWizard(QWidget* parent) : TStyleWizard(parent) {
    setObjectName(QStringLiteral("GradientWizard"));
    setWindowTitle(tr("Gradient Wizard"));
    m_direction = new QComboBox;
    m_direction->setObjectName(QStringLiteral("GradientDirection"));
    // Entries follow GradientDirectionCaptions order. direction() treats index 1 as left-to-right
    // and every other index as top-to-bottom.
    for (const char* d : GradientDirectionCaptions) m_direction->addItem(tr(d));
    m_lengthLabel = new QLabel(tr("Height:"));
    // Holds the strip's size along the gradient: height for top-to-bottom, width for
    // left-to-right. showLength relabels and refills it.
    m_length = numberField(1, 1000000, "GradientLength");
    m_lengthLabel->setBuddy(m_length);
    m_first = new TWizardColorButton(tr("First color"));
    m_first->setObjectName(QStringLiteral("FirstColor"));
    m_first->setColor(0xFFFFFFFFu);
    m_second = new TWizardColorButton(tr("Second color"));
    m_second->setObjectName(QStringLiteral("SecondColor"));
    m_second->setColor(0xFFFFFF00u);
    m_swap = new QToolButton;
    m_swap->setObjectName(QStringLiteral("SwapColors"));
    m_swap->setText(QString(QChar(0x21A8)));
    m_swap->setToolTip(tr("Exchange the colors"));
    m_swap->setFixedWidth(28);
    QFont big = m_swap->font();
    big.setPixelSize(20); // the arrow is too small to hit at the text size
    m_swap->setFont(big);
    m_swap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_preview = new TTilePreview;

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->addWidget(m_direction, 0, 0, 1, 3);
    grid->addWidget(m_lengthLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(m_length, 1, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(m_first, 2, 0, 1, 2);
    grid->addWidget(m_second, 3, 0, 1, 2);
    grid->addWidget(m_swap, 2, 2, 2, 1);
    grid->addWidget(m_preview, 0, 3, 4, 1, Qt::AlignTop);
    grid->setColumnMinimumWidth(3, 96);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttonRow());
    // The fixed size constraint sizes the dialog to its layout's size hint and keeps the user from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A direction change loads the matching outer size into the length field, and then applies.
    connect(m_direction, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { showLength(); });
    // Every length change, colour preview or colour choice re-applies, which writes live to the
    // targets while edit is running.
    connect(m_length, qOverload<int>(&QSpinBox::valueChanged), this, [this] { apply(); });
    for (TWizardColorButton* b : {m_first, m_second}) {
        connect(b, &TWizardColorButton::previewed, this, [this] { apply(); });
        connect(b, &TWizardColorButton::chosen, this, [this] { apply(); });
    }
    connect(m_swap, &QToolButton::clicked, this, &TGradientWizard::swapColors);
}

TGradientWizard* TGradientWizard::instance(QWidget* parent) { return wizardFor<TGradientWizard>(parent); }
TGradientWizard* TGradientWizard::current() { return sharedWizard<TGradientWizard>(); }

int TGradientWizard::direction() const { return m_direction->currentIndex() == 1 ? gdLeftToRight : gdTopToBottom; }
int TGradientWizard::length() const { return std::max(1, m_length->value()); }

void TGradientWizard::setDirection(int d) { m_direction->setCurrentIndex(d == gdLeftToRight ? 1 : 0); }
void TGradientWizard::setLength(int n) { m_length->setValue(n); }

void TGradientWizard::setColors(QRgb first, QRgb second) {
    m_first->setColor(first);
    m_second->setColor(second);
    apply();
}

// Goes through setColors, so one apply runs with both colours already exchanged.
void TGradientWizard::swapColors() { setColors(m_second->color(), m_first->color()); }

// The field is refilled with the element's outer width or height under a signal blocker, so the
// length signal's apply does not run first; apply runs once at the end. A length typed before the
// switch is replaced. Example: for an element of 200x50, switching to left-to-right puts 200 in
// the field.
void TGradientWizard::showLength() {
    const bool across = direction() == gdLeftToRight;
    m_lengthLabel->setText(across ? tr("Width:") : tr("Height:"));
    {
        const QSignalBlocker quiet(m_length);
        m_length->setValue(across ? m_width : m_height);
    }
    apply();
}

// Does nothing while edit fills the fields. Otherwise it always rebuilds the preview, across the
// preview's own width rather than the length. With no targets it only previews. With targets it
// writes the gradient to each of them and calls notifyLive.
void TGradientWizard::apply() {
    if (m_filling) return;
    m_preview->setTile(BuildGradient(m_first->color(), m_second->color(), m_preview->width(), direction()));
    if (m_targets.empty()) return;
    ApplyGradient(m_targets, m_first->color(), m_second->color(), length(), direction());
    notifyLive();
}

// Outer sizes are raised to at least 1. An existing gradient strip on the first target's element
// gives the colours and direction. Without a readable strip, the colours and direction from the
// previous use remain. m_filling keeps setDirection's signal chain from writing before the dialog
// is ready. Returns true on OK; the targets are dropped either way.
bool TGradientWizard::edit(const std::vector<TStyleTarget>& targets, int outerWidth, int outerHeight) {
    m_filling = true;
    m_targets = targets;
    m_width = std::max(1, outerWidth);
    m_height = std::max(1, outerHeight);
    if (!targets.empty()) {
        // An existing strip gives its colours and direction.
        const TplCustomPanel* lead = targets.front().element;
        const TLocationImage* img = lead->resolvedBackgroundImage();
        if (img && img->isSet() && img->readable())
            if (const auto strip = ReadGradientStrip(img->picture(), lead->resolvedBackgroundRepeat())) {
                m_first->setColor(strip->first);
                m_second->setColor(strip->second);
                setDirection(strip->direction);
            }
    }
    m_filling = false;
    // The first real apply: it writes the current settings to the targets before the dialog
    // appears.
    showLength();
    const bool ok = exec() == QDialog::Accepted;
    m_targets.clear();
    return ok;
}

// ---------------------------------------------------------------------------
// Transparency wizard

TTransparencyWizard::TTransparencyWizard(QWidget* parent) : TStyleWizard(parent) {
    setObjectName(QStringLiteral("TransparencyWizard"));
    setWindowTitle(tr("Color Transparency Wizard"));
    m_color = new TWizardColorButton(QString());
    m_color->setObjectName(QStringLiteral("MainColor"));
    // Black at half opacity shows what the wizard does before any colour is chosen.
    m_color->setColor(0xFF000000u);
    // Opacity is the alpha byte, 0..255, and the slider mirrors it.
    m_opacity = numberField(0, 255, "Opacity");
    m_opacity->setValue(128);
    m_opacitySlider = linkedSlider(m_opacity, 0, 255);
    // The slider is set separately because the field's value above was set before linkedSlider
    // connected the two.
    m_opacitySlider->setValue(128);
    m_preview = new TTilePreview;

    auto* opacityRow = new QHBoxLayout;
    opacityRow->addWidget(m_opacity);
    opacityRow->addWidget(m_opacitySlider);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(tr("Main color:"), m_color);
    form->addRow(tr("Opacity:"), opacityRow);
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addSpacing(8);
    top->addWidget(m_preview, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttonRow());
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_opacity, qOverload<int>(&QSpinBox::valueChanged), this, [this] { apply(); });
    // Both previews and final choices go to chooseColor, so the alpha of the picked colour takes
    // over the opacity field.
    connect(m_color, &TWizardColorButton::previewed, this, &TTransparencyWizard::chooseColor);
    connect(m_color, &TWizardColorButton::chosen, this, &TTransparencyWizard::chooseColor);
    // No targets exist yet, so this only sets the preview and the button caption.
    apply();
}

TTransparencyWizard* TTransparencyWizard::instance(QWidget* parent) {
    return wizardFor<TTransparencyWizard>(parent);
}
TTransparencyWizard* TTransparencyWizard::current() { return sharedWizard<TTransparencyWizard>(); }

int TTransparencyWizard::opacity() const { return m_opacity->value(); }

// Out-of-range values are clamped, so 300 becomes 255 and -5 becomes 0.
void TTransparencyWizard::setOpacity(int a) { m_opacity->setValue(std::clamp(a, 0, 255)); }

// m_filling is saved and restored rather than simply cleared, so a call made while edit is filling
// stays quiet.
void TTransparencyWizard::chooseColor(QRgb c) {
    // The colour's own opacity comes with it.
    m_color->setColor(c);
    const bool was = m_filling;
    m_filling = true;
    // Set under the guard so the opacity signal does not apply with a half-updated state; the
    // single apply below uses both the new colour and its alpha.
    m_opacity->setValue(qAlpha(c));
    m_filling = was;
    apply();
}

// Re-tints the button with the chosen opacity and captions it with the colour's RGB only. The
// preview is a one-pixel tile of the colour at that alpha. Example: black at opacity 128 gives a
// button colour with alpha 128 and the caption #000000. With targets, the colour and alpha are
// written live.
void TTransparencyWizard::apply() {
    if (m_filling) return;
    const QRgb c = m_color->color();
    const int a = opacity();
    m_color->setColor(qRgba(qRed(c), qGreen(c), qBlue(c), a));
    m_color->setText(QColor(c).name().toUpper());
    m_preview->setTile(TransparencyPixel(c, a));
    if (m_targets.empty()) return;
    ApplyTransparency(m_targets, c, a);
    notifyLive();
}

// A 1x1 background picture on the first target's element is read as an earlier result: its single
// pixel gives the colour and the opacity. Any other picture leaves the previous settings. The
// fields are filled quietly, then one apply writes to the targets before exec.
bool TTransparencyWizard::edit(const std::vector<TStyleTarget>& targets) {
    m_targets = targets;
    if (!targets.empty()) {
        const TLocationImage* img = targets.front().element->resolvedBackgroundImage();
        if (img && img->isSet() && img->readable() && img->picture().size() == QSize(1, 1)) {
            const QRgb px = img->picture().pixel(0, 0);
            m_filling = true;
            m_color->setColor(px);
            m_opacity->setValue(qAlpha(px));
            m_filling = false;
        }
    }
    apply();
    const bool ok = exec() == QDialog::Accepted;
    m_targets.clear();
    return ok;
}

// ---------------------------------------------------------------------------
// Colorize dialog

// The variants' list: its edit area shows the current result instead of an entry.
class TVariantCombo : public QComboBox {
public:
    // The face is the picture drawn in the edit area in place of the current entry.
    void setFace(const QImage& face) {
        m_face = QPixmap::fromImage(face);
        update();
    }

protected:
    // Draws the frame and arrow without the current item's icon and text. The face is then centred
    // in the edit field, scaled down to fit but never scaled up. Example: a 64x64 face in a 40x20
    // field is drawn at 20x20.
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        opt.currentIcon = QIcon();
        opt.currentText.clear();
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        if (m_face.isNull()) return;
        const QSize s = m_face.size().scaled(field.size(), Qt::KeepAspectRatio).boundedTo(m_face.size());
        QRect r(QPoint(), s);
        r.moveCenter(field.center());
        p.drawPixmap(r, m_face);
    }

private:
    QPixmap m_face;
};

namespace {
// Each variant drawn as large as the picture, within bounds that keep the
// list usable for one-pixel strips and for pictures larger than a screen.
QImage shownPicture(const QImage& image) {
    QImage shown = image;
    // A picture larger than 256 on either side shrinks to fit 256x256 and keeps its aspect.
    // Example: 1024x512 becomes 256x128.
    if (shown.width() > 256 || shown.height() > 256)
        shown = shown.scaled(QSize(256, 256), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Each side is then raised to at least 16 without keeping the aspect, using nearest pixels.
    // Example: a 1x200 strip becomes 16x200.
    const QSize least = shown.size().expandedTo(QSize(16, 16));
    if (least != shown.size()) shown = shown.scaled(least, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return shown.convertToFormat(QImage::Format_ARGB32);
}
} // namespace

TColorizeDialog::TColorizeDialog(QWidget* parent) : TStyleWizard(parent) {
    setObjectName(QStringLiteral("ColorizeDialog"));
    setWindowTitle(tr("Colorize Image"));
    m_variants = new TVariantCombo;
    m_variants->setObjectName(QStringLiteral("Variants"));
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    struct Row {
        const char* caption;
        const char* name;
        int max;
    };
    // Saturation and lightness run from 0 to 1000; hue runs from 0 to 360 degrees.
    const Row rows[3] = {{"Saturation:", "Saturation", 1000}, {"Lightness:", "Lightness", 1000}, {"Hue:", "Hue", 360}};
    for (int i = 0; i < 3; ++i) {
        m_spin[i] = numberField(0, rows[i].max, rows[i].name);
        m_slider[i] = linkedSlider(m_spin[i], 0, rows[i].max, 200);
        auto* h = new QHBoxLayout;
        h->addWidget(m_slider[i]);
        h->addWidget(m_spin[i]);
        form->addRow(tr(rows[i].caption), h);
        // Ignored while filling. Saturation and lightness (i < 2) rebuild the twelve hue variants,
        // because every variant uses them. Hue alone only refreshes the face and the statistics.
        connect(m_spin[i], qOverload<int>(&QSpinBox::valueChanged), this, [this, i] {
            if (m_filling) return;
            if (i < 2) rebuildVariants();
            updateResult();
        });
    }
    m_statistics = new QLabel;
    m_statistics->setObjectName(QStringLiteral("Statistics"));
    auto* reset = new QPushButton(tr("Reset"));
    reset->setObjectName(QStringLiteral("ResetColorize"));
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, &TColorizeDialog::reset);
    // activated fires only when the user picks an entry, not when entries are set from code.
    connect(m_variants, qOverload<int>(&QComboBox::activated), this, &TColorizeDialog::chooseVariant);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_variants, 0, Qt::AlignLeft);
    layout->addLayout(form);
    layout->addWidget(m_statistics);
    layout->addWidget(buttonRow(reset));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Starts from the default settings. Rebuilding and the result do nothing until edit supplies a
    // picture.
    setSettings(TColorizeSettings());
}

TColorizeDialog* TColorizeDialog::instance(QWidget* parent) { return wizardFor<TColorizeDialog>(parent); }
TColorizeDialog* TColorizeDialog::current() { return sharedWizard<TColorizeDialog>(); }

TColorizeSettings TColorizeDialog::settings() const {
    TColorizeSettings s;
    s.saturation = m_spin[0]->value();
    s.lightness = m_spin[1]->value();
    s.hue = m_spin[2]->value();
    return s;
}

void TColorizeDialog::setSettings(const TColorizeSettings& s) {
    m_filling = true;
    m_spin[0]->setValue(s.saturation);
    m_spin[1]->setValue(s.lightness);
    m_spin[2]->setValue(s.hue);
    m_filling = false;
    rebuildVariants();
    updateResult();
}

void TColorizeDialog::reset() { setSettings(TColorizeSettings()); }

// Only entries 0..11 map to hues 0, 30, ..., 330; the hue field's signal then updates the result.
// Example: entry 4 gives hue 120.
void TColorizeDialog::chooseVariant(int k) {
    if (k < 0 || k >= 12) return;
    m_spin[2]->setValue(30 * k);
}

QString TColorizeDialog::statistics() const { return m_statistics->text(); }

// Colorizes the full-size picture, not the reduced copy used for display.
QImage TColorizeDialog::result() const { return Colorize(m_image, settings()); }

// Makes twelve icons from the shown copy at hues 0 to 330 in steps of 30. Each icon uses the
// current saturation and lightness and is laid over the background colour. The list is refilled
// only when it does not hold exactly twelve entries, as after edit clears it. Otherwise icons are
// replaced in place, so the list keeps its entries.
void TColorizeDialog::rebuildVariants() {
    if (m_shown.isNull()) return;
    TColorizeSettings s = settings();
    const QSize size = m_shown.size();
    const bool fresh = m_variants->count() != 12;
    if (fresh) m_variants->clear();
    for (int k = 0; k < 12; ++k) {
        s.hue = 30 * k;
        const QIcon icon(QPixmap::fromImage(OverBackground(Colorize(m_shown, s), m_background)));
        if (fresh) {
            m_variants->addItem(icon, QString());
            m_variants->setItemData(k, tr("Hue %1°").arg(30 * k), Qt::ToolTipRole);
        } else {
            m_variants->setItemIcon(k, icon);
        }
    }
    m_variants->setIconSize(size);
}

// The face is drawn from the shown copy. The statistics come from colorizing the full picture, so
// they describe what result() returns.
void TColorizeDialog::updateResult() {
    if (m_image.isNull()) return;
    const TColorizeSettings s = settings();
    m_variants->setFace(OverBackground(Colorize(m_shown, s), m_background));
    m_statistics->setText(ColorizeStatisticsText(ColorizeStatistics(Colorize(m_image, s))));
}

// Converts the picture to ARGB32, makes the shown copy, and clears the list so rebuildVariants
// makes twelve fresh entries. Settings from an earlier use stay. Returns true on OK; nothing is
// written to any element here.
bool TColorizeDialog::edit(const QImage& image, QRgb background) {
    m_image = image.convertToFormat(QImage::Format_ARGB32);
    m_shown = shownPicture(m_image);
    m_background = background;
    m_variants->clear();
    // As wide as the picture and its arrow, entries as high as the picture,
    // as many dropped down as the screen holds.
    const int entry = m_shown.height();
    // Adds 22 pixels for the arrow and 8 for the frame. Example: a 64x64 shown copy gives a combo
    // of 86x72.
    m_variants->setFixedSize(m_shown.width() + 22, entry + 8);
    m_variants->view()->setMinimumWidth(m_shown.width() + 22);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, 600 pixels are assumed.
    const int room = screen ? screen->availableGeometry().height() : 600;
    // Screen height divided by the entry height plus 2, and at least 1. Example: 1040 pixels
    // available and entries 64 high give 15 visible entries.
    m_variants->setMaxVisibleItems(std::max(1, room / std::max(1, entry + 2)));
    rebuildVariants();
    updateResult();
    const bool ok = exec() == QDialog::Accepted;
    return ok;
}

// ---------------------------------------------------------------------------
// Border radius wizard

TBorderRadiusWizard::TBorderRadiusWizard(QWidget* parent) : TStyleWizard(parent) {
    setObjectName(QStringLiteral("BorderRadiusWizard"));
    setWindowTitle(tr("Border Radius"));
    auto* corners = new QGridLayout;
    corners->setSpacing(2);
    // x is the grid column and y the row, so All sits in the centre cell with the four corners
    // around it.
    const QPoint cells[rcCount] = {{1, 1}, {0, 0}, {2, 0}, {0, 2}, {2, 2}}; // All, TL, TR, BL, BR
    const char* names[rcCount] = {"CornerAll", "CornerTopLeft", "CornerTopRight", "CornerBottomLeft",
                                  "CornerBottomRight"};
    for (int k = 0; k < rcCount; ++k) {
        m_corners[k] = new QToolButton;
        m_corners[k]->setText(tr(RadiusCornerCaptions[k]));
        m_corners[k]->setObjectName(QString::fromLatin1(names[k]));
        m_corners[k]->setCheckable(true);
        m_corners[k]->setFixedWidth(96);
        corners->addWidget(m_corners[k], cells[k].y(), cells[k].x());
        // Clicking a corner selects it and reloads the fields from the lead.
        connect(m_corners[k], &QToolButton::clicked, this, [this, k] { chooseCorner(TRadiusCorner(k)); });
    }
    m_both = new QCheckBox(tr("Define vertical and horizontal radius"));
    m_both->setObjectName(QStringLiteral("BothRadii"));
    m_h = numberField(0, 9999, "HorizontalRadius");
    m_v = numberField(0, 9999, "VerticalRadius");
    // The sliders cover 0..200 while the fields accept up to 9999; above 200 the slider rests at
    // its end.
    m_hSlider = linkedSlider(m_h, 0, 200, 160);
    m_vSlider = linkedSlider(m_v, 0, 200, 160);
    m_hLabel = new QLabel(tr("Radius:"));
    m_vLabel = new QLabel(tr("Vert. Radius:"));
    m_hLabel->setMinimumWidth(80);
    m_vLabel->setMinimumWidth(80);
    for (QLabel* l : {m_hLabel, m_vLabel}) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto row = [](QLabel* label, QSpinBox* spin, QSlider* slider) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(label);
        h->addWidget(spin);
        h->addWidget(slider);
        h->addStretch(1);
        return w;
    };
    QWidget* hRow = row(m_hLabel, m_h, m_hSlider);
    m_vRow = row(m_vLabel, m_v, m_vSlider);
    m_reset = new QPushButton(tr("Reset"));
    m_reset->setObjectName(QStringLiteral("ResetRadius"));
    m_reset->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(corners);
    layout->addSpacing(4);
    layout->addWidget(m_both);
    layout->addWidget(hRow);
    layout->addWidget(m_vRow);
    layout->addWidget(buttonRow(m_reset));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_both, &QCheckBox::toggled, this, [this](bool on) { setBoth(on); });
    // Each radius change writes to the selection unless the fields are being filled.
    for (QSpinBox* s : {m_h, m_v}) connect(s, qOverload<int>(&QSpinBox::valueChanged), this, [this] { write(); });
    connect(m_reset, &QPushButton::clicked, this, &TBorderRadiusWizard::resetCorner);
    // Starts with a single radius; write returns at once because no model is set yet.
    setBoth(false);
}

TBorderRadiusWizard* TBorderRadiusWizard::instance(QWidget* parent) {
    return wizardFor<TBorderRadiusWizard>(parent);
}
TBorderRadiusWizard* TBorderRadiusWizard::current() { return sharedWizard<TBorderRadiusWizard>(); }

void TBorderRadiusWizard::chooseCorner(TRadiusCorner c) {
    m_corner = c;
    fill();
}

// The checkbox is set with its toggled signal blocked, which would otherwise call setBoth again.
// The label and the vertical row follow the flag, then write runs. When fill calls this, m_filling
// makes write do nothing.
void TBorderRadiusWizard::setBoth(bool on) {
    {
        const QSignalBlocker quiet(m_both);
        m_both->setChecked(on);
    }
    m_hLabel->setText(on ? tr("Horz. Radius:") : tr("Radius:"));
    m_vRow->setVisible(on);
    write();
}

// Both fields are set quietly, then one write sends the pair.
void TBorderRadiusWizard::setRadii(int horizontal, int vertical) {
    m_filling = true;
    m_h->setValue(horizontal);
    m_v->setValue(vertical);
    m_filling = false;
    write();
}

// Checks the chosen corner, and makes bold every corner that the lead defines itself. It loads
// that corner's resolved radius and whether it holds two values, and enables Reset only when the
// lead defines the corner. All of this runs under m_filling, so nothing is written back. With no
// model the lead is null, so no corner is bold and Reset is off.
void TBorderRadiusWizard::fill() {
    TplCustomPanel* lead = m_model ? m_model->lead() : nullptr;
    m_filling = true;
    for (int k = 0; k < rcCount; ++k) {
        m_corners[k]->setChecked(k == m_corner);
        QFont f = m_corners[k]->font();
        f.setBold(lead && DefinesRadius(lead, TRadiusCorner(k)));
        m_corners[k]->setFont(f);
    }
    const TRadiusValue r = ResolvedRadius(lead, m_corner);
    m_h->setValue(r.horizontal);
    m_v->setValue(r.vertical);
    setBoth(r.two);
    m_reset->setEnabled(lead && DefinesRadius(lead, m_corner));
    m_filling = false;
}

// Returns at once while filling, without a model, or with an empty selection. Otherwise it writes
// the chosen corner's radius text to the selection and repaints each selected element. Bold and
// Reset are refreshed for the written corner only.
void TBorderRadiusWizard::write() {
    if (m_filling || !m_model || m_model->selection().empty()) return;
    m_model->setBorderRadius(RadiusCornerIndex(m_corner), RadiusText(m_h->value(), m_v->value(), m_both->isChecked()));
    for (TplCustomPanel* e : m_model->selection()) InvalidateElement(*e);
    TplCustomPanel* lead = m_model->lead();
    QFont f = m_corners[m_corner]->font();
    f.setBold(DefinesRadius(lead, m_corner));
    m_corners[m_corner]->setFont(f);
    m_reset->setEnabled(DefinesRadius(lead, m_corner));
    notifyLive();
}

void TBorderRadiusWizard::resetCorner() {
    if (!m_model || m_model->selection().empty()) return;
    // Empty text removes the corner's own radius from the selection; fill then shows the value the
    // lead now resolves to.
    m_model->setBorderRadius(RadiusCornerIndex(m_corner), QString());
    for (TplCustomPanel* e : m_model->selection()) InvalidateElement(*e);
    fill();
    notifyLive();
}

bool TBorderRadiusWizard::edit(TPanelModel& model) {
    // The model is held only for the length of exec and set back to null afterwards, so later
    // signals write nothing.
    m_model = &model;
    fill();
    const bool ok = exec() == QDialog::Accepted;
    m_model = nullptr;
    return ok;
}

// ---------------------------------------------------------------------------
// Special styles dialog

namespace {
QPointer<TSpecialStylesDialog>& sharedSpecial() {
    static QPointer<TSpecialStylesDialog> w;
    return w;
}
} // namespace

// Makes one editor per special style, in TSpecialStyle order. names[] is indexed by the same i, so
// it must follow that order.
TSpecialStylesDialog::TSpecialStylesDialog(TTabs& panel, QWidget* parent) : QDialog(parent), m_panel(&panel) {
    setObjectName(QStringLiteral("SpecialStylesDialog"));
    setWindowTitle(tr("Special Styles"));
    setModal(false);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    const char* names[] = {"LineHeight",    "Visibility",  "OtherCSS",      "HtmlAttributes", "Display",
                           "LetterSpacing", "WordSpacing", "ContentBefore", "ContentAfter"};
    for (int i = 0; i < int(TSpecialStyle::Count); ++i) {
        const auto s = TSpecialStyle(i);
        const TSpecialStyleInfo& info = SpecialStyleInfo(s);
        TValueEditor* editor;
        QWidget* field;
        // Styles with a list or with free typing get a combo box; every other style gets a
        // TValueEdit.
        if (info.list || info.editable) {
            auto* combo = new TValueComboBox(info.editable);
            combo->addItems(SpecialStyleItems(s));
            // Typed lengths are not completed from the list.
            if (info.editable && s != TSpecialStyle::HtmlAttributes) combo->setCompletion(false);
            combo->setMinimumWidth(s == TSpecialStyle::HtmlAttributes ? 300 : 140);
            editor = combo;
            field = combo;
        } else {
            auto* edit = new TValueEdit;
            edit->LateChange = true;
            edit->setMinimumWidth(300);
            editor = edit;
            field = edit;
        }
        field->setObjectName(QString::fromLatin1(names[i]));
        editor->ChangeReason = QString::fromLatin1(info.caption);
        editor->setOwner(&panel);
        // On a change, the editor's value, or an empty value when the field was cleared, is
        // written to the whole current selection. Nothing is written when m_panel is null.
        editor->ValueChange = [this, s, editor](bool clear) {
            if (!m_panel) return;
            WriteSpecialStyle(m_panel->model().selection(), s, clear ? TPanelValue{} : editor->panelValue());
        };
        // The position in m_editors equals the style index, and fill relies on that.
        m_editors.push_back(editor);
        form->addRow(tr(info.label), field);
        if (s == TSpecialStyle::ContentBefore || s == TSpecialStyle::ContentAfter) {
            // Kept for documents that set them, but not offered.
            form->labelForField(field)->hide();
            field->hide();
        }
    }
    m_reset = new QPushButton(tr("Reset"));
    m_reset->setObjectName(QStringLiteral("ResetSpecial"));
    m_reset->setAutoDefault(false);
    auto* close = new QPushButton(tr("Close"));
    close->setObjectName(QStringLiteral("CloseSpecial"));
    close->setAutoDefault(false);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (!m_panel) return;
        // Reset runs as one named panel step over the whole selection.
        m_panel->step(QStringLiteral("Reset Misc"), [this] { ResetSpecialStyles(m_panel->model().selection()); });
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Refreshes refill the dialog only while it is visible, which is why ShowSpecialStyles fills
    // it before showing it.
    connect(&panel, &TTabs::refreshed, this, [this] {
        if (isVisible()) fill();
    });
    // Editors must not report to a panel that is gone.
    connect(&panel, &QObject::destroyed, this, [this] {
        for (TValueEditor* e : m_editors) e->setOwner(nullptr);
    });
}

TSpecialStylesDialog* TSpecialStylesDialog::instance(TTabs& panel, QWidget* parent) {
    QPointer<TSpecialStylesDialog>& w = sharedSpecial();
    // A dialog bound to another panel is deleted, so its QPointer reads null and a new dialog is
    // made for this panel.
    if (w && w->panel() != &panel) delete w;
    if (!w) w = new TSpecialStylesDialog(panel, parent);
    return w;
}

TSpecialStylesDialog* TSpecialStylesDialog::current() { return sharedSpecial(); }

// Fields are enabled only with a lead and while the Misc tab is shown; otherwise they get an empty
// value with number -1. The editor the panel reports as pending keeps its text. Reset is on only
// when the lead sets some special style.
void TSpecialStylesDialog::fill() {
    if (!m_panel) return;
    TPanelModel& model = m_panel->model();
    TplCustomPanel* lead = model.lead();
    const bool usable = lead && model.tabShown(TPanelTab::Misc);
    for (int i = 0; i < int(m_editors.size()); ++i) {
        TValueEditor* e = m_editors[std::size_t(i)];
        e->widget()->setEnabled(usable);
        // A field the user is still in keeps what it shows.
        if (e == m_panel->pendingEditor()) continue;
        TPanelValue v = usable ? SpecialStyleValue(lead, TSpecialStyle(i)) : TPanelValue{};
        if (!usable) v.number = -1;
        e->setPanelValue(v);
    }
    m_reset->setEnabled(usable && SpecialStylesSet(lead));
}

void TSpecialStylesDialog::done(int r) {
    // Close, Escape and the window's close all end here. If committing the pending edit fails, the
    // dialog stays open.
    if (m_panel && !m_panel->commitPendingEdit()) return;
    QDialog::done(r);
}

// ---------------------------------------------------------------------------
// Commands

namespace {

QWidget* dialogParent(TTabs& panel) { return panel.window(); }

// Runs a live wizard between the panel's Begin and its Commit or Abandon:
// `run` shows it and answers OK; `restore` puts the copies back; `finish`
// is the OK step's own change.
void liveWizard(TTabs& panel, const QString& caption, TStyleWizard* wizard, const std::function<bool()>& run,
                const std::function<void()>& restore, const std::function<void()>& finish) {
    bool live = false;
    // Each liveChanged call records a Begin step and marks the run live. The lambda holds
    // references to this call's locals, so it is cleared below before they go out of scope.
    wizard->liveChanged = [&] {
        panel.recordStep(caption, TRecordMode::Begin);
        live = true;
    };
    bool ok = false;
    // An error thrown while the wizard runs is shown to the user and counts as a cancel.
    try {
        ok = run();
    } catch (const PlError& e) {
        panel.showError(e.text());
    } catch (const std::exception& e) {
        panel.showError(QString::fromUtf8(e.what()));
    }
    wizard->liveChanged = nullptr;
    // OK: finish runs as a named panel step and nothing is restored.
    if (ok) {
        panel.step(caption, finish);
        return;
    }
    // Cancel or error: the backup goes back, a started live step is abandoned, and the selection
    // is refreshed in every such case.
    restore();
    if (live) panel.recordStep(caption, TRecordMode::Abandon);
    panel.refreshSelection();
}

} // namespace

void EditImageFromGradient(TTabs& panel) {
    TplCustomPanel* lead = panel.model().lead();
    // Needs a lead, and any pending field edit must commit first.
    if (!lead || !panel.commitPendingEdit()) return;
    const std::vector<TStyleTarget> targets = EditedStyleTargets(panel.model().selection());
    if (targets.empty()) return;
    // Taken before the wizard writes live, so a cancel can put every target back.
    const TStyleBackup backup(targets);
    TGradientWizard* wizard = TGradientWizard::instance(dialogParent(panel));
    liveWizard(
        panel, QStringLiteral("Image From Gradient"), wizard,
        [&] { return wizard->edit(targets, lead->width(), lead->height()); }, [&] { backup.restore(); },
        [&] { CopyBackgroundFromLead(targets); });
}

void EditImageFromColor(TTabs& panel) {
    TplCustomPanel* lead = panel.model().lead();
    if (!lead || !panel.commitPendingEdit()) return;
    const std::vector<TStyleTarget> targets = EditedStyleTargets(panel.model().selection());
    if (targets.empty()) return;
    const TStyleBackup backup(targets);
    // Same flow as the gradient command: live writes while the dialog is open, a backup for
    // cancel, and a background copy from the lead on OK.
    TTransparencyWizard* wizard = TTransparencyWizard::instance(dialogParent(panel));
    liveWizard(
        panel, QStringLiteral("Image From Color"), wizard, [&] { return wizard->edit(targets); },
        [&] { backup.restore(); }, [&] { CopyBackgroundFromLead(targets); });
}

void EditBorderRadius(TTabs& panel) {
    TPanelModel& model = panel.model();
    if (model.selection().empty() || !panel.commitPendingEdit()) return;
    // The radius backup comes from the model. Cancel restores it and repaints the selection. The
    // OK step is empty because write has already changed the model.
    const auto backup = model.radiusBackup();
    TBorderRadiusWizard* wizard = TBorderRadiusWizard::instance(dialogParent(panel));
    liveWizard(
        panel, QStringLiteral("Change Border-Radius"), wizard, [&] { return wizard->edit(model); },
        [&] {
            model.restoreRadius(backup);
            for (TplCustomPanel* e : model.selection()) InvalidateElement(*e);
        },
        [] {});
}

void ChangeImageColors(TTabs& panel) {
    TplCustomPanel* lead = panel.model().lead();
    const TLocationImage* img = lead ? lead->resolvedBackgroundImage() : nullptr;
    // Works only on the lead's background picture, and only when it is set and readable.
    if (!img || !img->isSet() || !img->readable()) return;
    // The format is sniffed from the file bytes and passed to ColorizedPictureData as the gif
    // flag.
    const bool gif = codecs::SniffFormat(img->fileBytes()) == codecs::Format::Gif;
    const QImage source = img->picture();
    TColorizeDialog* dialog = TColorizeDialog::instance(dialogParent(panel));
    // Variants and face are drawn over the lead's background colour made opaque. Cancel returns
    // before anything is committed or changed.
    if (!dialog->edit(source, opaque(lead->resolvedBackgroundColor()))) return;
    // The pending edit is committed only after the dialog; if that commit fails, the colorized
    // result is dropped.
    if (!panel.commitPendingEdit()) return;
    const QByteArray data = ColorizedPictureData(dialog->result(), gif);
    if (data.isEmpty()) {
        panel.showError(QObject::tr("The image could not be converted."));
        return;
    }
    // Done inside one step: the first target's own background image is cleared and given the new
    // data, then copied to the other targets. With no targets the step changes nothing.
    panel.step(QStringLiteral("Change Image Colors"), [&] {
        const std::vector<TStyleTarget> targets = EditedStyleTargets(panel.model().selection());
        if (targets.empty()) return;
        TLocationImage* own = targets.front().style->backgroundImage();
        own->clear();
        own->setPictureData(data);
        InvalidateElement(*targets.front().element);
        // The other selected elements take the lead's image, as the "Image" tab copies.
        CopyBackgroundFromLead(targets);
    });
}

void ShowSpecialStyles(TTabs& panel) {
    if (!panel.model().lead()) return;
    TSpecialStylesDialog* dialog = TSpecialStylesDialog::instance(panel, dialogParent(panel));
    // Filled before showing, because refreshes refill the dialog only while it is visible; then it
    // is shown, raised and activated without blocking.
    dialog->fill();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace pl
