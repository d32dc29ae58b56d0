// The options dialog: edits the application settings and the upload cache.
// Every change is stored at once; "Close" and Escape undo nothing.
#pragma once

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace pl {

class TDocumentSession;

class TOptions : public QDialog {
    Q_OBJECT
public:
    explicit TOptions(QWidget* parent);

    // Fills the controls from the settings for `active` (may be null), then
    // shows the dialog modally. The tab last shown is kept between openings.
    void open(TDocumentSession* active);
    // The document the font and directory controls refer to (null: none).
    void setActiveSession(TDocumentSession* active) { m_active = active; }
    // Sets every control from the settings and the upload cache.
    void fill();
    // Reads every control back into the settings; with smart publishing off,
    // the whole upload cache is emptied.
    void store();
    // The font dialog's answer: name and size become the default font's; its
    // style stays as it was.
    void applyChosenFont(const QFont& chosen);

    // The controls, for the main window's tests and for tests of their own.
    QTabWidget* tabs() const { return m_tabs; }
    QSpinBox* gridX() const { return m_gridX; }
    QSpinBox* gridY() const { return m_gridY; }
    QComboBox* gridDisplay() const { return m_gridDisplay; }
    QPushButton* chooseFontButton() const { return m_chooseFont; }
    QPushButton* applyFontButton() const { return m_applyFont; }
    QCheckBox* compress() const { return m_compress; }
    QCheckBox* css3() const { return m_css3; }
    QLabel* css3Warning() const { return m_css3Warning; }
    QComboBox* viewer() const { return m_viewer; }
    QCheckBox* smartPublishing() const { return m_smart; }
    QPushButton* clearEntireCacheButton() const { return m_clearAll; }
    QLineEdit* directoryKey() const { return m_directory; }
    QPushButton* clearDirectoryButton() const { return m_clearDirectory; }
    QCheckBox* passiveFtp() const { return m_passive; }
    // By value: "Top", "Bottom", "Left", "Right", "Horizontal", "Vertical".
    QAbstractButton* tabPositionButton(const QString& value) const;
    // By value: "Choice", "Last", "None".
    QAbstractButton* startUpButton(const QString& value) const;
    QCheckBox* monthlyUpdateCheck() const { return m_monthly; }
    QPushButton* closeButton() const { return m_close; }

signals:
    // The grid changed: every document window repaints.
    void gridChanged();
    // "Position of Tabs" or "Action at Program Start-Up" changed: the property
    // panel is laid out again.
    void propsAlignChanged();
    // "Apply default font to current document": the main window repaints the
    // document windows, commits the pending edit, gives the active document
    // the default font and records the undo step "default font".
    void applyDefaultFontRequested();

private:
    QWidget* makeGridTab();
    QWidget* makeFontTab();
    QWidget* makeOutputTab();
    QWidget* makePublishTab();
    QWidget* makeAppearanceTab();
    QWidget* makeUpdateTab();
    void chooseFont();
    void chooseViewer();
    void clearEntireCache();
    void clearDirectoryCache();
    // Stores unless the controls are being filled; then runs `reaction`.
    void changed(void (TOptions::*reaction)() = nullptr);
    void refill() { fill(); }
    void emitGridChanged() { emit gridChanged(); }
    void emitPropsAlignChanged() { emit propsAlignChanged(); }
    void showFont();

    TDocumentSession* m_active = nullptr;
    bool m_filling = false;

    QTabWidget* m_tabs;
    QSpinBox* m_gridX = nullptr;
    QSpinBox* m_gridY = nullptr;
    QComboBox* m_gridDisplay = nullptr;
    QPushButton* m_chooseFont = nullptr;
    QPushButton* m_applyFont = nullptr;
    QLabel* m_fontSample = nullptr;
    QCheckBox* m_compress = nullptr;
    QCheckBox* m_css3 = nullptr;
    QLabel* m_css3Warning = nullptr;
    QComboBox* m_viewer = nullptr;
    QCheckBox* m_smart = nullptr;
    QPushButton* m_clearAll = nullptr;
    QLineEdit* m_directory = nullptr;
    QPushButton* m_clearDirectory = nullptr;
    QCheckBox* m_passive = nullptr;
    QButtonGroup* m_tabPosition = nullptr;
    QButtonGroup* m_startUp = nullptr;
    QCheckBox* m_monthly = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace pl
