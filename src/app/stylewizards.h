// The style wizards the property panel opens: "Gradient Wizard", "Color
// Transparency Wizard", "Colorize Image", "Border Radius" and "Special
// Styles". Each is made on first use and kept. The modal ones change the
// selection live while they are open; the panel backs up before, records one
// step after OK and restores its copies after Cancel. The rules live in
// documents/stylewizards.h.
#pragma once

#include "documents/stylewizards.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace pl {

class TTabs;
class TValueEditor;

// The commands of the panel's buttons and menus; each carries out the whole
// undo protocol around its dialog.
void EditImageFromGradient(TTabs& panel); // "From gradient.."
void EditImageFromColor(TTabs& panel);    // "From color.."
void EditBorderRadius(TTabs& panel);      // "Edit Border Radius"
void ChangeImageColors(TTabs& panel);     // "Change Colors" of the image preview's menu
void ShowSpecialStyles(TTabs& panel);     // "Special Styles.."

// A button showing a colour with its alpha; clicking opens the colour dialog,
// whose provisional colours arrive as previews. Cancelling the dialog
// brings the colour before it back through a preview.
class TWizardColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit TWizardColorButton(const QString& caption, QWidget* parent = nullptr);
    QRgb color() const { return m_color; }
    void setColor(QRgb c); // no signal

signals:
    void previewed(QRgb c); // while the dialog is open, and the old colour after Cancel
    void chosen(QRgb c);    // OK in the colour dialog

private:
    void pick();
    QRgb m_color = 0xFFFFFFFFu;
};

// A square showing a picture tiled across it, framed by a dotted line.
class TTilePreview : public QWidget {
public:
    explicit TTilePreview(QWidget* parent = nullptr);
    void setTile(const QImage& tile);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_tile;
};

// Base of the modal wizards: OK and Cancel, Escape cancels, and a hook the
// panel hears after every live change.
class TStyleWizard : public QDialog {
    Q_OBJECT
public:
    explicit TStyleWizard(QWidget* parent);
    std::function<void()> liveChanged;

protected:
    void notifyLive() {
        if (liveChanged) liveChanged();
    }
    QWidget* buttonRow(QWidget* left = nullptr);
};

class TGradientWizard : public TStyleWizard {
    Q_OBJECT
public:
    explicit TGradientWizard(QWidget* parent);
    // Shows the wizard for the targets (the lead first) and the lead's outer
    // size; true after OK. The targets change live.
    bool edit(const std::vector<TStyleTarget>& targets, int outerWidth, int outerHeight);
    // The shared wizard (made on first use) and, for tests, whether it exists.
    static TGradientWizard* instance(QWidget* parent);
    static TGradientWizard* current();

    int direction() const;
    int length() const;
    QRgb firstColor() const { return m_first->color(); }
    QRgb secondColor() const { return m_second->color(); }
    void setDirection(int d);
    void setLength(int n);
    void setColors(QRgb first, QRgb second);
    void swapColors();

private:
    void apply();
    void showLength();
    QComboBox* m_direction;
    QLabel* m_lengthLabel;
    QSpinBox* m_length;
    TWizardColorButton* m_first;
    TWizardColorButton* m_second;
    QToolButton* m_swap;
    TTilePreview* m_preview;
    std::vector<TStyleTarget> m_targets;
    int m_width = 1, m_height = 1;
    bool m_filling = false;
};

class TTransparencyWizard : public TStyleWizard {
    Q_OBJECT
public:
    explicit TTransparencyWizard(QWidget* parent);
    bool edit(const std::vector<TStyleTarget>& targets);
    static TTransparencyWizard* instance(QWidget* parent);
    static TTransparencyWizard* current();

    QRgb mainColor() const { return m_color->color(); }
    int opacity() const;
    // A chosen main colour: its own alpha becomes the opacity.
    void chooseColor(QRgb c);
    void setOpacity(int a);

private:
    void apply();
    TWizardColorButton* m_color;
    QSpinBox* m_opacity;
    QSlider* m_opacitySlider;
    TTilePreview* m_preview;
    std::vector<TStyleTarget> m_targets;
    bool m_filling = false;
};

class TVariantCombo;

class TColorizeDialog : public TStyleWizard {
    Q_OBJECT
public:
    explicit TColorizeDialog(QWidget* parent);
    // Shows the picture's variants over the background colour; true after OK.
    bool edit(const QImage& image, QRgb background);
    // The recoloured picture with the current settings.
    QImage result() const;
    static TColorizeDialog* instance(QWidget* parent);
    static TColorizeDialog* current();

    TColorizeSettings settings() const;
    void setSettings(const TColorizeSettings& s);
    void chooseVariant(int k);
    QString statistics() const;
    void reset();

private:
    void rebuildVariants();
    void updateResult();
    QImage m_image, m_shown;
    QRgb m_background = 0xFFFFFFFFu;
    TVariantCombo* m_variants;
    QSpinBox* m_spin[3];
    QSlider* m_slider[3];
    QLabel* m_statistics;
    bool m_filling = false;
};

class TBorderRadiusWizard : public TStyleWizard {
    Q_OBJECT
public:
    explicit TBorderRadiusWizard(QWidget* parent);
    // Edits the corners of the panel's selection; true after OK.
    bool edit(TPanelModel& model);
    static TBorderRadiusWizard* instance(QWidget* parent);
    static TBorderRadiusWizard* current();

    TRadiusCorner corner() const { return m_corner; }
    void chooseCorner(TRadiusCorner c);
    void setBoth(bool on);
    void setRadii(int horizontal, int vertical);
    void resetCorner();

private:
    void fill();
    void write();
    TPanelModel* m_model = nullptr;
    TRadiusCorner m_corner = rcAll;
    QToolButton* m_corners[rcCount];
    QCheckBox* m_both;
    QLabel* m_hLabel;
    QLabel* m_vLabel;
    QWidget* m_vRow;
    QSpinBox* m_h;
    QSpinBox* m_v;
    QSlider* m_hSlider;
    QSlider* m_vSlider;
    QPushButton* m_reset;
    bool m_filling = false;
};

// Not modal: its editors report to the panel, so each change is a step of its own.
class TSpecialStylesDialog : public QDialog {
    Q_OBJECT
public:
    TSpecialStylesDialog(TTabs& panel, QWidget* parent);
    static TSpecialStylesDialog* instance(TTabs& panel, QWidget* parent);
    static TSpecialStylesDialog* current();
    // Fills the controls from the panel's lead.
    void fill();
    TValueEditor* editor(TSpecialStyle s) const { return m_editors[std::size_t(s)]; }
    // Closing commits a pending edit first and stays open when that fails.
    void done(int r) override;
    TTabs* panel() const { return m_panel; }

private:
    QPointer<TTabs> m_panel;
    std::vector<TValueEditor*> m_editors;
    QPushButton* m_reset;
};

} // namespace pl
