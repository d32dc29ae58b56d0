// The page properties dialog "Page Properties": title, the root page's
// folders and addresses, meta tags, extra HTML and the names of generated
// files, for one or several pages at once. Made on first use and kept, so
// that it opens on the tab last shown.
#pragma once

#include <QDialog>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace pl {

class TplPage;
class TTabs;

// "More.." of the panel's "Page" tab: the dialog for the selected pages;
// OK writes them as the one step "Edit Page Properties".
void EditPageProperties(TTabs& panel);

// Whether the panel offers the dialog for the page: a page with a file of
// its own (the root page or a framed page).
bool HasPageProperties(const TplPage* page);

// What the read-only FTP field shows: an "ftp://", "ftps://" or "sftp://"
// address without its user name and password; any other text as it is.
QString FtpDisplayAddress(const QString& address);

// The image folder of `page` when its own setting is `setting`: the folders
// of the enclosing pages from the outermost inwards (without "./"), then its own.
QString EffectiveImageFolder(const TplPage& page, const QString& setting);

class TPageWizard : public QDialog {
    Q_OBJECT
public:
    explicit TPageWizard(QWidget* parent = nullptr);
    // The dialog, made on the first call with `parent`.
    static TPageWizard* instance(QWidget* parent);

    // Shows the dialog filled from the first page; true on OK. Writes nothing.
    bool ask(const std::vector<TplPage*>& pages);
    // ask, then on OK the values go into every page of the list.
    bool execute(const std::vector<TplPage*>& pages);

    void fill(const TplPage& page);
    // Writes the fields into the pages in list order; the root-page fields
    // only into root pages, and only when their panel was shown.
    void apply(const std::vector<TplPage*>& pages) const;

    // The full FTP address (the field shows it without user and password).
    QString ftpAddress() const { return m_ftpAddress; }
    void setFtpAddress(const QString& address);
    bool rootPanelShown() const { return m_rootShown; }

    // The "..." buttons.
    void editFtpAddress();
    void browseLocalDirectory();

private:
    QLineEdit* line(const char* name);
    QLabel* arrowLabel(const char* name);
    QPlainTextEdit* htmlText(const char* name);
    void updateArrows();

    QTabWidget* m_tabs;
    QWidget* m_rootPanel;
    QLineEdit *m_title, *m_localDir, *m_ftp, *m_http;
    QLineEdit *m_author, *m_keywords, *m_description, *m_forwardUrl;
    QSpinBox* m_forwardDelay;
    QPlainTextEdit *m_head, *m_body, *m_top;
    QLineEdit *m_imageFolder, *m_scriptFile, *m_cssFile;
    QLabel *m_imageArrow, *m_scriptArrow, *m_cssArrow;
    QString m_ftpAddress;
    QString m_imagePrefix; // the enclosing pages' image folders
    bool m_rootShown = false;
};

} // namespace pl
