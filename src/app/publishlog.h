// Publishing from the editor: the log window that runs the flow and shows its
// messages, and the dialog that builds a page's FTP address.
#pragma once

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pl {

class SmartRegister;
class TDocumentSession;

// The smart-publishing register of this run of the editor: the main window
// loads it at start and saves it when it closes; publishing records into it
// and the options dialog clears it.
SmartRegister& AppSmartRegister();

class TPublishLog : public QDialog {
    Q_OBJECT
public:
    explicit TPublishLog(QWidget* parent);
    // A transfer under way is stopped and waited for.
    ~TPublishLog() override;

    // A transfer is running (the publish command then only shows the window).
    bool busy() const { return m_busy; }

    // The publish command for a document: shows the window while busy;
    // otherwise, when the main page has no FTP address, asks for one (the
    // addresses of `openAddresses` are offered by host; Cancel stops) and
    // records it as a document change, then starts publishing.
    void publish(TDocumentSession& session, const QStringList& openAddresses = {});
    // Generates the site here (generation reads the elements), then uploads
    // it to the main page's address on a worker thread, so the editor stays
    // usable; lines, progress and questions come back through the event
    // loop. publishFinished tells the end. The document may change or close
    // meanwhile: the transfer needs only the generated files.
    void start(TDocumentSession& session);
    // start, then waits for the end; whether the site was published (or was up to date).
    bool run(TDocumentSession& session);
    // Ends the transfer as soon as it can; a file under way is not kept.
    void stop();

    QStringList lines() const;
    QPlainTextEdit* logView() const { return m_log; }
    QPushButton* stopButton() const { return m_stop; }
    QProgressBar* progress() const { return m_progress; }

signals:
    void publishFinished(bool ok);

private:
    struct Transfer;

    void addLine(const QString& line);
    void logLine(const QString& line);
    void showProgress(qint64 done, qint64 total, int filesDone, int filesTotal);
    bool askTrust(const QString& site, const QString& fingerprint, bool hostKey);
    void finish();
    void setBusy(bool busy);
    void present();

    QPlainTextEdit* m_log;
    QProgressBar* m_progress;
    QPushButton* m_stop;
    QPushButton* m_close;
    bool m_busy = false;
    bool m_preparing = false; // generation runs here: lines show at once
    QString m_lastLine;
    std::shared_ptr<std::atomic<bool>> m_stopFlag;
    std::unique_ptr<Transfer> m_transfer;
};

// The FTP settings: host, port, user, password and folder of an address.
class TPublishFTP : public QDialog {
    Q_OBJECT
public:
    explicit TPublishFTP(QWidget* parent);

    // Asks for an address, starting from `address`; false on Cancel.
    static bool edit(QWidget* parent, QString& address, const QStringList& openAddresses = {});

    // Fills the fields from `address`; the hosts of `openAddresses` are offered
    // in the host list.
    void setAddress(const QString& address, const QStringList& openAddresses = {});
    // The address built from the fields (empty while the port is invalid).
    QString address() const;
    // What the label shows: "=> " and the address with its password masked,
    // or why there is none yet.
    QString addressText() const;
    // Fills the fields from an address the user typed.
    void extractFromUrl(const QString& url);
    void reset();
    // Validates like OK, then opens the folder with the desktop's FTP handler.
    void openRemoteDirectory();
    void accept() override;

    QComboBox* schemeField() const { return m_scheme; }
    QComboBox* hostField() const { return m_host; }
    QLineEdit* portField() const { return m_port; }
    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* folderField() const { return m_folder; }
    QLabel* addressLabel() const { return m_result; }

private:
    bool validate(QString& address);
    void refresh();
    void pickHost(int index);
    void fillFrom(const QString& address, bool withPassword);

    QComboBox* m_scheme;
    QComboBox* m_host;
    QLineEdit* m_port;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_folder;
    QLabel* m_result;
    QStringList m_openAddresses; // parallel to the host list's entries
};

} // namespace pl
