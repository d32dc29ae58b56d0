// The application settings and their file "Config.ini", the recent-files
// list, and the process-wide edit state and test mode.
#pragma once

#include "model/style.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace pl {

// The Windows language id (LCID) of a language, as "LANGID" and the language
// files count them; 1033 (English) for a language the table does not know.
int LanguageIdFor(QLocale::Language language);
// The id of the system's language (QLocale::system()).
int SystemLanguageId();

class TAppSettings {
  public:
    int GridX = 8;
    int GridY = 8;
    int GridDisplay = 0; // 0 none, 1 dotted, 2 checked, 3 lined
    QString Viewer;      // empty: the desktop's default handler
    bool SmartPublishing = true;
    bool PassiveFTP = true;
    bool Compress = false;
    bool CSS3 = false;
    QString DefaultFontName = QStringLiteral("Arial");
    int DefaultFontSize = 12;
    int DefaultFontStyle = 0; // bold 1, italic 2, underline 4, strike-out 8
    int LanguageId = SystemLanguageId();
    QString PropsAlign = QStringLiteral("Bottom");    // Horizontal Top Bottom Left Right Vertical x
    QString StartUpAction = QStringLiteral("Choice"); // Choice Last None
    bool MonthlyUpdateCheck = true;
    QDate LastUpdateCheck;    // null: never
    QStringList RecentFiles;  // newest first, at most 15
    QStringList CustomColors; // "ColorA=..." lines
    // Where "Check for Update" asks; a setting so that no address is built in.
    // Empty: no update check is possible.
    QString UpdateAddress;

    // The file the settings live in: the path in PAGELOOM_CONFIG when set (tests,
    // CI), else "Config.ini" beside the program when it exists (portable use),
    // else "Config.ini" in the user's configuration folder.
    static QString configPath();

    // Reads `path`; a missing file gives the defaults. Returns false with
    // `error` when the file exists but cannot be read.
    bool read(const QString& path, QString* error = nullptr);
    // Writes the whole file anew (unknown keys do not survive), atomically.
    // `lastFile` is the active document at exit (empty: none).
    bool write(const QString& path, const QString& lastFile = QString(), QString* error = nullptr) const;

    // ---- Recent files
    // A document opened from a file leaves the list.
    void fileOpened(const QString& path);
    // A titled document closed: at the front, or, while the main window closes
    // all documents, after those closed before it in this closing round.
    void fileClosed(const QString& path, bool closingAll);
    // Starts a new closing round (the main window is about to close everything).
    void beginClosingAll() { m_closingInsert = 0; }

    static constexpr int MaxRecentFiles = 15;

  private:
    int m_closingInsert = 0;
};

// The process-wide settings.
TAppSettings& AppSettings();

// The current edit state (which state style is edited and shown) and test mode.
// Setting either also tells element painting (the forced state, live mode).
// Both start as normal / off; element painting is left alone until they are
// first set, so headless runs that never open the editor keep its own default.
TState CurrentEditState();
void SetCurrentEditState(TState s);
bool TestMode();
void SetTestMode(bool on);
// Pushes the current edit state and test mode to element painting; the main
// window calls it once when it is created.
void ApplyEditMode();

} // namespace pl
