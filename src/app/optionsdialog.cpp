/*
 * Edits the application settings through a modal dialog with six tabs, writing every change back
 * at once. The make*Tab builders create the member widgets. fill() copies the settings into them
 * while m_filling is set, so the signals those setters fire store nothing. After that, each user
 * edit goes through changed(), which writes every control into AppSettings() through store() and
 * then runs an optional follow-up member. The anonymous helpers treat the page upload cache and
 * the application smart register as one cache, and store() empties both whenever smart publishing
 * is off.
 */
#include "app/optionsdialog.h"

#include "app/publishlog.h"
#include "documents/appsettings.h"
#include "model/rastering.h"
#include "documents/session.h"
#include "elements/plpage.h"
#include "generator/publish.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <span>

namespace pl {

namespace {

// Setting values and captions of the two radio groups, in display order.
struct Choice {
    // The untranslated string kept in the settings and matched by checkByValue and store().
    const char* value;
    // The text passed through tr() and shown on the radio button.
    const char* caption;
};
// Laid out in two columns, so entry i goes to row i/2, column i%2: "Horizontal" (i = 4) lands at
// row 2, column 0.
constexpr Choice TabPositions[] = {{"Top", "Top"},
                                   {"Bottom", "Bottom"},
                                   {"Left", "Left"},
                                   {"Right", "Right"},
                                   {"Horizontal", "Floating Horizontal"},
                                   {"Vertical", "Floating Vertical"}};
// Laid out in one column, one row per entry.
constexpr Choice StartUpActions[] = {
    {"Choice", "Show Selection Window"}, {"Last", "Open Last Recently File"}, {"None", "No Action"}};

// The order matters: the combo box index is the integer GridDisplay setting, so "Checked" is 2.
const char* const GridDisplays[] = {"None", "Dotted", "Checked", "Lined"};
// These are only the first items of an editable combo box; any typed text is stored as the viewer
// as well.
const char* const Viewers[] = {"firefox", "chromium", "xdg-open"};

// The upload cache is what publishing consults (the smart-publishing
// register) together with the pages' upload cache; the options act on both
// so that a cleared cache really makes the next publish send every file.
QString siteOf(const TplPage& page) { return SmartRegister::siteKey(ParseFtpAddress(page.ftpURL())); }

// Only the smart register is consulted here, not the page upload cache.
bool cacheHoldsAny() { return !AppSmartRegister().isEmpty(); }

// True when either the upload cache answers the "*" lookup for this page or the register has an
// entry for the page's site.
bool cacheHolds(const TplPage& page) {
    return UploadCache::lookup(page, QStringLiteral("*"), 0) || AppSmartRegister().any(siteOf(page));
}

// Empties the upload cache and replaces the register with a default-constructed one.
void clearCache() {
    UploadCache::clear();
    AppSmartRegister() = SmartRegister();
}

// Acts on one page only: stores "*" with 0 in its upload cache and drops the register entries for
// its site.
void clearCache(const TplPage& page) {
    UploadCache::store(page, QStringLiteral("*"), 0);
    AppSmartRegister().clear(siteOf(page));
}

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QLabel* noteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // A disabled label keeps its greyed look at all times, whatever the state of the controls next
    // to it.
    label->setEnabled(false); // greyed: an explanation, not a control
    return label;
}

// Null when nothing in the group is checked; store() relies on this to keep the old setting.
QRadioButton* checkedIn(const QButtonGroup* group) { return qobject_cast<QRadioButton*>(group->checkedButton()); }

// Matches the "value" property that makeAppearanceTab sets on each radio button.
void checkByValue(QButtonGroup* group, const QString& value) {
    for (QAbstractButton* b : group->buttons())
        if (b->property("value").toString() == value) {
            b->setChecked(true);
            return;
        }
    // An unknown value ("x") leaves what the group showed before.
}

} // namespace

// The tab builders create every member control, so fill() can only run after this constructor.
TOptions::TOptions(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(makeGridTab(), tr("Grid"));
    m_tabs->addTab(makeFontTab(), tr("Font"));
    m_tabs->addTab(makeOutputTab(), tr("Output"));
    m_tabs->addTab(makePublishTab(), tr("Publish"));
    m_tabs->addTab(makeAppearanceTab(), tr("Appearance"));
    m_tabs->addTab(makeUpdateTab(), tr("Update"));

    auto* buttons = new QDialogButtonBox(this);
    // The only button is Close with the reject role: there is nothing to confirm, because edits
    // are already stored.
    m_close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    m_close->setDefault(true);
    m_close->setAutoDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);
    resize(500, 380);
}

QWidget* TOptions::makeGridTab() {
    auto* page = new QWidget;
    m_gridX = new QSpinBox(page);
    m_gridY = new QSpinBox(page);
    for (QSpinBox* s : {m_gridX, m_gridY}) {
        // QSpinBox clamps setValue to this range, so a stored GridX of 150 shows as 100 and is
        // saved as 100 on the next change.
        s->setRange(1, 100);
        s->setSuffix(tr(" px"));
        // This also fires from fill(), where the m_filling check in changed() stops it.
        connect(s, &QSpinBox::valueChanged, this, [this] { changed(&TOptions::emitGridChanged); });
    }
    m_gridDisplay = new QComboBox(page);
    // Items are added in GridDisplays order, so currentIndex maps straight to the setting.
    for (const char* d : GridDisplays) m_gridDisplay->addItem(tr(d));
    connect(m_gridDisplay, &QComboBox::currentIndexChanged, this, [this] { changed(&TOptions::emitGridChanged); });

    auto* form = new QFormLayout;
    form->addRow(tr("Grid X:"), m_gridX);
    form->addRow(tr("Grid Y:"), m_gridY);
    form->addRow(tr("Grid Display:"), m_gridDisplay);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(
        tr("Objects are aligned to a grid when positioned. (Hold down the ALT key to bypass grid-positioning.)"), page));
    layout->addSpacing(6);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

QWidget* TOptions::makeFontTab() {
    auto* page = new QWidget;
    m_chooseFont = new QPushButton(tr("Choose default font.."), page);
    m_applyFont = new QPushButton(tr("Apply default font to current document"), page);
    m_fontSample = new QLabel(page);
    m_fontSample->setFrameShape(QFrame::StyledPanel);
    m_fontSample->setMinimumHeight(40);
    m_fontSample->setAlignment(Qt::AlignCenter);
    connect(m_chooseFont, &QPushButton::clicked, this, &TOptions::chooseFont);
    // This button only emits a signal; fill() enables it only while an active document is set.
    connect(m_applyFont, &QPushButton::clicked, this, [this] { emit applyDefaultFontRequested(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_chooseFont);
    buttons->addWidget(m_applyFont);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(tr("Define a default font which is applied to new created documents. Objects "
                                      "defining their own font will overwrite this setting."),
                                   page));
    layout->addSpacing(6);
    layout->addWidget(m_fontSample);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return page;
}

QWidget* TOptions::makeOutputTab() {
    auto* page = new QWidget;
    m_compress = new QCheckBox(tr("Compress"), page);
    connect(m_compress, &QCheckBox::toggled, this, [this] { changed(); });
    m_css3 = new QCheckBox(tr("CSS3"), page);
    m_css3Warning = new QLabel(tr("Attention: Most browsers do not support CSS3 yet!"), page);
    m_css3Warning->setStyleSheet(QStringLiteral("color: red"));
    m_css3Warning->setVisible(false);
    // The warning visibility follows the box even during fill(), where changed() returns early.
    connect(m_css3, &QCheckBox::toggled, this, [this](bool on) {
        changed();
        m_css3Warning->setVisible(on);
    });

    m_viewer = new QComboBox(page);
    m_viewer->setEditable(true);
    // Typed text stays as edit text and is never added as an item; editTextChanged stores on every
    // keystroke.
    m_viewer->setInsertPolicy(QComboBox::NoInsert);
    m_viewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (const char* v : Viewers) m_viewer->addItem(QString::fromLatin1(v));
    connect(m_viewer, &QComboBox::editTextChanged, this, [this] { changed(); });
    auto* browse = new QToolButton(page);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(tr("Choose a program"));
    connect(browse, &QToolButton::clicked, this, &TOptions::chooseViewer);

    auto* css3Row = new QHBoxLayout;
    css3Row->addWidget(m_css3);
    css3Row->addSpacing(12);
    css3Row->addWidget(m_css3Warning);
    css3Row->addStretch(1);
    auto* viewerRow = new QHBoxLayout;
    viewerRow->addWidget(m_viewer, 1);
    viewerRow->addWidget(browse);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_compress);
    auto* compressNote =
        wrappedLabel(tr("If compression is enabled, superfluous whitespaces are cut from generated HTML files."), page);
    compressNote->setContentsMargins(22, 0, 0, 0);
    layout->addWidget(compressNote);
    layout->addSpacing(6);
    layout->addLayout(css3Row);
    layout->addSpacing(12);
    layout->addWidget(wrappedLabel(tr("You can select a program which is invoked for a preview (if left blank, the "
                                      "default HTML viewer is started):"),
                                   page));
    layout->addLayout(viewerRow);
    layout->addStretch(1);
    return page;
}

QWidget* TOptions::makePublishTab() {
    auto* page = new QWidget;
    m_smart = new QCheckBox(tr("Use Smart Publishing"), page);
    // Unchecking makes store() clear both caches, and refill then runs after the store.
    connect(m_smart, &QCheckBox::toggled, this, [this] { changed(&TOptions::refill); });

    auto* entire = new QGroupBox(tr("Entire Upload Cache"), page);
    m_clearAll = new QPushButton(tr("Clear"), entire);
    connect(m_clearAll, &QPushButton::clicked, this, &TOptions::clearEntireCache);
    auto* entireLayout = new QHBoxLayout(entire);
    entireLayout->addStretch(1);
    entireLayout->addWidget(m_clearAll);

    auto* directory = new QGroupBox(tr("Upload Cache for FTP directory:"), page);
    m_directory = new QLineEdit(directory);
    // Shows the destination key of the active document's main page; it is empty when there is
    // none.
    m_directory->setReadOnly(true);
    m_directory->setFrame(false);
    m_clearDirectory = new QPushButton(tr("Clear"), directory);
    connect(m_clearDirectory, &QPushButton::clicked, this, &TOptions::clearDirectoryCache);
    auto* directoryLayout = new QHBoxLayout(directory);
    directoryLayout->addWidget(m_directory, 1);
    directoryLayout->addWidget(m_clearDirectory);

    m_passive = new QCheckBox(tr("Use Passive FTP transfers"), page);
    connect(m_passive, &QCheckBox::toggled, this, [this] { changed(); });

    auto* smartRow = new QHBoxLayout;
    smartRow->addWidget(m_smart);
    smartRow->addWidget(noteLabel(tr("(only modified files are uploaded)"), page));
    smartRow->addStretch(1);
    auto* passiveRow = new QHBoxLayout;
    passiveRow->addWidget(m_passive);
    passiveRow->addWidget(noteLabel(tr("(often required behind a firewall)"), page));
    passiveRow->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(smartRow);
    layout->addWidget(entire);
    layout->addWidget(directory);
    layout->addSpacing(6);
    layout->addLayout(passiveRow);
    layout->addStretch(1);
    return page;
}

QWidget* TOptions::makeAppearanceTab() {
    auto* page = new QWidget;
    // Builds one radio group: button id i, grid cell (i/columns, i%columns), and the setting
    // string in its "value" property. The group is an out-parameter so the member pointer gets
    // set.
    auto makeGroup = [this, page](const QString& title, std::span<const Choice> choices, QButtonGroup*& group,
                                  int columns) {
        auto* box = new QGroupBox(title, page);
        auto* grid = new QGridLayout(box);
        group = new QButtonGroup(this);
        int i = 0;
        for (const Choice& c : choices) {
            auto* b = new QRadioButton(tr(c.caption), box);
            b->setProperty("value", QString::fromLatin1(c.value));
            group->addButton(b, i);
            grid->addWidget(b, i / columns, i % columns);
            ++i;
        }
        // A switch toggles two buttons, one off and one on; the on filter makes the reaction run
        // once. Both groups share this reaction, the start-up group included.
        connect(group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
            if (on) changed(&TOptions::emitPropsAlignChanged);
        });
        return box;
    };
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(makeGroup(tr("Position of Tabs"), TabPositions, m_tabPosition, 2));
    layout->addWidget(makeGroup(tr("Action at Program Start-Up"), StartUpActions, m_startUp, 1));
    layout->addStretch(1);
    return page;
}

QWidget* TOptions::makeUpdateTab() {
    auto* page = new QWidget;
    m_monthly = new QCheckBox(tr("Monthly check for updates"), page);
    connect(m_monthly, &QCheckBox::toggled, this, [this] { changed(&TOptions::refill); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_monthly);
    layout->addStretch(1);
    return page;
}

// A linear search by the "value" property; it returns null for an unknown value.
QAbstractButton* TOptions::tabPositionButton(const QString& value) const {
    for (QAbstractButton* b : m_tabPosition->buttons())
        if (b->property("value").toString() == value) return b;
    return nullptr;
}

QAbstractButton* TOptions::startUpButton(const QString& value) const {
    for (QAbstractButton* b : m_startUp->buttons())
        if (b->property("value").toString() == value) return b;
    return nullptr;
}

// Runs modally; m_active is only valid between fill() and the end of exec().
void TOptions::open(TDocumentSession* active) {
    m_active = active;
    fill();
    exec();
    m_active = nullptr; // the document may close before the next opening
}

void TOptions::fill() {
    // Keeps the setters below from writing half-filled controls back into the settings.
    m_filling = true;
    const TAppSettings& s = AppSettings();
    m_gridX->setValue(s.GridX);
    m_gridY->setValue(s.GridY);
    // An out-of-range setting is clamped, so 7 selects "Lined" (3) and -1 selects "None".
    m_gridDisplay->setCurrentIndex(qBound(0, s.GridDisplay, 3));
    m_compress->setChecked(s.Compress);
    m_css3->setChecked(s.CSS3);
    m_css3Warning->setVisible(s.CSS3);
    m_viewer->setEditText(s.Viewer);
    m_smart->setChecked(s.SmartPublishing);
    m_passive->setChecked(s.PassiveFTP);
    // An unknown stored value leaves whichever button was checked from the previous opening.
    checkByValue(m_tabPosition, s.PropsAlign);
    checkByValue(m_startUp, s.StartUpAction);
    m_monthly->setChecked(s.MonthlyUpdateCheck);
    showFont();

    m_applyFont->setEnabled(m_active != nullptr);
    // Clear All depends only on the register, and Clear Directory also needs an active main page.
    m_clearAll->setEnabled(cacheHoldsAny());
    const TplPage* main = m_active ? m_active->document().mainPage() : nullptr;
    m_directory->setText(main ? DestinationKey(*main) : QString());
    m_directory->setCursorPosition(0);
    m_clearDirectory->setEnabled(main && cacheHolds(*main));
    m_filling = false;
}

// Writes every control, not only the one that changed, so a single edit saves the whole dialog
// state.
void TOptions::store() {
    TAppSettings& s = AppSettings();
    s.GridX = m_gridX->value();
    s.GridY = m_gridY->value();
    s.GridDisplay = m_gridDisplay->currentIndex();
    s.Compress = m_compress->isChecked();
    s.CSS3 = m_css3->isChecked();
    setCSS3Enabled(s.CSS3); // decides what the next generation rasters
    s.Viewer = m_viewer->currentText();
    s.SmartPublishing = m_smart->isChecked();
    s.PassiveFTP = m_passive->isChecked();
    // A group with nothing checked (the value "x") keeps the setting.
    if (const QRadioButton* b = checkedIn(m_tabPosition)) s.PropsAlign = b->property("value").toString();
    if (const QRadioButton* b = checkedIn(m_startUp)) s.StartUpAction = b->property("value").toString();
    s.MonthlyUpdateCheck = m_monthly->isChecked();
    // While smart publishing is off, every store empties both caches again, even after an
    // unrelated edit such as the grid size.
    if (!s.SmartPublishing) clearCache();
}

// With a null reaction it only stores; nothing at all happens while m_filling is set.
void TOptions::changed(void (TOptions::*reaction)()) {
    if (m_filling) return;
    store();
    if (reaction) (this->*reaction)();
}

void TOptions::showFont() {
    const TAppSettings& s = AppSettings();
    QFont f(s.DefaultFontName);
    // The style is a bit set (1 bold, 2 italic, 4 underline, 8 strike-out), so 5 means bold and
    // underlined. The sample uses at least 1 point, but the caption shows the raw stored size.
    f.setPointSize(qMax(1, s.DefaultFontSize));
    f.setBold(s.DefaultFontStyle & 1);
    f.setItalic(s.DefaultFontStyle & 2);
    f.setUnderline(s.DefaultFontStyle & 4);
    f.setStrikeOut(s.DefaultFontStyle & 8);
    m_fontSample->setFont(f);
    m_fontSample->setText(QStringLiteral("%1, %2").arg(s.DefaultFontName).arg(s.DefaultFontSize));
}

void TOptions::chooseFont() {
    bool ok = false;
    // Starts from the sample's font and lists scalable fonts only.
    const QFont chosen = QFontDialog::getFont(&ok, m_fontSample->font(), this, tr("Font"), QFontDialog::ScalableFonts);
    if (ok) applyChosenFont(chosen);
}

void TOptions::applyChosenFont(const QFont& chosen) {
    TAppSettings& s = AppSettings();
    s.DefaultFontName = chosen.family();
    // pointSize() is -1 for a pixel-sized font, and in that case the stored size is kept.
    if (chosen.pointSize() > 0) s.DefaultFontSize = chosen.pointSize();
    showFont();
    // The font fields are written above, outside store(), which leaves them untouched; changed()
    // then saves the other controls.
    changed();
}

void TOptions::chooseViewer() {
    QFileDialog dialog(this, tr("Viewer"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Only programs: files with the executable bit (and folders to walk through).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The non-native dialog is needed so this Executable filter hides non-program files.
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    const QFileInfo current(m_viewer->currentText());
    // The dialog starts in the folder of an absolute path only: "/usr/bin/firefox" opens
    // "/usr/bin", while "firefox" keeps the dialog's default folder.
    if (current.isAbsolute()) dialog.setDirectory(current.absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QFileInfo chosen(dialog.selectedFiles().constFirst());
    // Rejects folders and files without execute permission even if the dialog returned them.
    if (!chosen.isFile() || !chosen.isExecutable()) return;
    m_viewer->setEditText(chosen.absoluteFilePath()); // stores through editTextChanged
}

void TOptions::clearEntireCache() {
    // Clears first, then stores and refills so the Clear buttons reflect the emptied cache.
    clearCache();
    changed(&TOptions::refill);
}

void TOptions::clearDirectoryCache() {
    // With no active document or main page, nothing is cleared and only the store and refill run.
    if (const TplPage* main = m_active ? m_active->document().mainPage() : nullptr) clearCache(*main);
    changed(&TOptions::refill);
}

} // namespace pl
