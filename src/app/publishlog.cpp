/*
 * Runs publishing from the editor and edits the FTP address it goes to. TPublishLog::start
 * generates the site on this window's thread, then hands the PublishJob and a new FTP client to a
 * worker thread. Log lines, progress and trust questions come back as queued calls, and finish
 * joins the worker, reports the result and emits publishFinished. The window and the worker share
 * one atomic stop flag, and m_busy keeps a second run from starting while one is under way.
 * TPublishFTP rebuilds its address label on every edit and keeps the password out of the address,
 * storing it in the credential store on OK.
 */
#include "app/publishlog.h"

#include "documents/appsettings.h"
#include "documents/session.h"
#include "elements/htmlrout.h"
#include "elements/plpage.h"
#include "generator/credentials.h"
#include "generator/publish.h"
#include "model/messages.h"
#include "platform/opener.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <future>
#include <thread>

namespace pl {

SmartRegister& AppSmartRegister() {
    // The editor sets the register up as it starts; that is also when saving
    // learns to keep passwords out of documents.
    static const bool hooked = [] {
        // A function-local static is initialised once, on the first call, so the hook is installed
        // exactly once and before the register itself is built.
        InstallPasswordSaveHook();
        return true;
    }();
    (void)hooked;
    static SmartRegister reg;
    return reg;
}

namespace {

// A message of the table, or `fallback` while the table lacks the key.
QString text(const char* key, const char* fallback) {
    // A result equal to the key counts as missing: if messageText("FTPLOG_FAILED") returns
    // "FTPLOG_FAILED", the caller gets "Publishing failed!".
    const QString t = messageText(key);
    return t == QLatin1String(key) ? QString::fromLatin1(fallback) : t;
}

} // namespace

// ---- TPublishLog

// One run's transfer: the job, its client, and the worker thread that uses both.
struct TPublishLog::Transfer {
    // The client is added only after prepare succeeds. The worker must be joined before the
    // Transfer is destroyed, because destroying a joinable std::thread terminates the program;
    // finish and the destructor both join first.
    explicit Transfer(PublishOptions options) : job(std::move(options)) {}
    PublishJob job;
    std::unique_ptr<FtpClient> client;
    std::thread worker;
};

TPublishLog::TPublishLog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Log"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Non-modal, so the editor stays usable during a transfer; Close is a reject role, so it only
    // hides the window.
    setModal(false);

    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("RichEdit1"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0); // until the sizes are known: a busy indicator
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(14);
    m_progress->setVisible(false);

    auto* buttons = new QDialogButtonBox(this);
    m_stop = buttons->addButton(tr("Stop!"), QDialogButtonBox::ActionRole);
    m_stop->setObjectName(QStringLiteral("bStopTransfer"));
    // Shown and enabled only while busy, through setBusy.
    m_stop->setVisible(false);
    connect(m_stop, &QPushButton::clicked, this, &TPublishLog::stop);
    m_close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(m_log, 1);
    layout->addLayout(bottom);
    resize(560, 340);
}

QStringList TPublishLog::lines() const {
    const QString t = m_log->toPlainText();
    // Splitting an empty QString would give one empty line, so an empty log returns an empty list
    // instead.
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

TPublishLog::~TPublishLog() {
    // The worker posts to this window: it ends before the window does.
    if (m_stopFlag) m_stopFlag->store(true);
    // The flag is set first so the worker's waits, such as the 100 ms trust-question poll, return
    // and the join can end.
    if (m_transfer && m_transfer->worker.joinable()) m_transfer->worker.join();
}

void TPublishLog::addLine(const QString& line) {
    if (m_log->document()->isEmpty())
        m_log->setPlainText(line);
    else
        m_log->appendPlainText(line);
    // Keeps the newest line in view.
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    // Generation runs here without returning to the event loop: let the line show first.
    if (m_preparing) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TPublishLog::logLine(const QString& line) {
    // finish compares this last line against the empty-upload message; addLine alone does not
    // update it.
    m_lastLine = line;
    addLine(line);
}

void TPublishLog::showProgress(qint64 done, qint64 total, int filesDone, int filesTotal) {
    // In kilobytes, so large sites fit the bar's int range.
    m_progress->setRange(0, int(std::max<qint64>(1, total / 1024)));
    m_progress->setValue(int(done / 1024));
    m_progress->setFormat(QStringLiteral("%1 / %2 files").arg(filesDone).arg(filesTotal));
    m_progress->setTextVisible(true);
}

bool TPublishLog::askTrust(const QString& site, const QString& fingerprint, bool hostKey) {
    const QString what = hostKey ? tr("The SSH host key of %1 is not known.\n\nFingerprint: %2\n\nTrust this key and remember it?")
                                 : tr("The certificate of %1 cannot be verified.\n\nSHA-256 fingerprint: %2\n\nTrust this "
                                      "certificate for this site and remember it?");
    // No is the default, so pressing Enter declines to trust.
    return QMessageBox::warning(this, tr("Publish"), what.arg(site, fingerprint), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

void TPublishLog::setBusy(bool busy) {
    m_busy = busy;
    m_stop->setVisible(busy);
    m_stop->setEnabled(busy);
    m_progress->setVisible(busy);
}

void TPublishLog::present() {
    show();
    raise();
    activateWindow();
}

void TPublishLog::stop() {
    // Ignored when idle. Disabling the button makes repeated clicks do nothing; setBusy(true)
    // re-enables it for the next run.
    if (!m_busy) return;
    if (m_stopFlag) m_stopFlag->store(true); // also ends a transfer or a connection attempt under way
    m_stop->setEnabled(false);
}

void TPublishLog::publish(TDocumentSession& session, const QStringList& openAddresses) {
    if (m_busy) {
        present();
        return;
    }
    TplPage* page = session.document().mainPage();
    if (!page) return;
    if (page->ftpURL().isEmpty()) {
        QString address;
        // Cancel leaves the document unchanged and starts nothing; the new address is stored on
        // the page and recorded under the "FTP Settings" caption before publishing starts.
        if (!TPublishFTP::edit(parentWidget() ? parentWidget() : this, address, openAddresses)) return;
        page->setFtpURL(address);
        session.recordChange(tr("FTP Settings"));
    }
    start(session);
}

bool TPublishLog::run(TDocumentSession& session) {
    if (m_busy) {
        present();
        return false;
    }
    // Waits in a nested event loop so callers get a result. done is checked because start can
    // finish synchronously, for example when generation fails, which emits publishFinished before
    // the loop would run.
    bool ok = false, done = false;
    QEventLoop loop;
    const auto finished = connect(this, &TPublishLog::publishFinished, &loop, [&](bool published) {
        ok = published;
        done = true;
        loop.quit();
    });
    // Quits the loop if the window is destroyed while waiting; self then tells not to disconnect,
    // and ok stays false.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    QPointer<TPublishLog> self(this);
    start(session);
    if (!done && self) loop.exec();
    if (self) disconnect(finished);
    return ok;
}

void TPublishLog::start(TDocumentSession& session) {
    if (m_busy) {
        present();
        return;
    }
    // A blank line separates this run from the previous one's output.
    if (!m_log->document()->isEmpty()) addLine(QString());
    present();
    setBusy(true);
    m_lastLine.clear();

    PublishOptions options;
    options.smart = AppSettings().SmartPublishing;
    options.passive = AppSettings().PassiveFTP;
    m_stopFlag = options.stop;
    // A const copy for the worker's trust question, so the flag stays alive even after finish
    // resets m_stopFlag.
    const std::shared_ptr<const std::atomic<bool>> stopFlag = options.stop;
    // Lines come from this thread while generating, then from the worker.
    // The worker only posts to this window, which waits for it before it goes.
    options.log = [this, here = thread()](const QString& line) {
        // On this thread the line is logged directly, so it shows during generation; from the
        // worker it is queued to this window.
        if (QThread::currentThread() == here)
            logLine(line);
        else
            QMetaObject::invokeMethod(this, [this, line] { logLine(line); }, Qt::QueuedConnection);
    };
    options.progress = [this](const PublishProgress& p) {
        // Always queued, so showProgress runs on this window's thread whichever thread reports.
        QMetaObject::invokeMethod(
            this, [this, p] { showProgress(p.bytesDone, p.bytesTotal, p.filesDone, p.filesTotal); }, Qt::QueuedConnection);
    };
    // Asked while generating, here.
    options.askPassword = [this](const FtpAddress& a) {
        bool ok = false;
        const QString password =
            QInputDialog::getText(this, tr("Password"), tr("Password for %1@%2:").arg(a.user, a.host), QLineEdit::Password, {}, &ok);
        // Only a confirmed, non-empty password is stored; Cancel and an empty entry both return an
        // empty string.
        if (ok && !password.isEmpty()) CredentialStore().setPassword(CredentialKey(a), password);
        return ok ? password : QString();
    };
    // Asked from the worker: the question goes to this thread and the worker
    // waits for the answer, or for a stop.
    options.confirmIdentity = [this, stopFlag](const ServerIdentity& id) {
        // The promise is shared with the queued call, so it outlives the worker if the worker
        // stops waiting.
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> asked = answer->get_future();
        const bool hostKey = id.kind == ServerIdentity::HostKey;
        QMetaObject::invokeMethod(
            this, [this, answer, site = id.site, fingerprint = id.fingerprint, hostKey] {
                answer->set_value(askTrust(site, fingerprint, hostKey));
            },
            Qt::QueuedConnection);
        // Polls every 100 ms so a stop ends the wait with No, even while the question is still
        // open.
        while (asked.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            if (stopFlag->load()) return false;
        try {
            return asked.get();
        } catch (const std::future_error&) {
            return false;
        }
    };

    m_transfer = std::make_unique<Transfer>(options);
    // Generation pumps events through addLine, which can destroy this window; self tells whether
    // members may still be touched afterwards.
    QPointer<TPublishLog> self(this);
    bool ready = false;
    m_preparing = true;
    try {
        TUnscrolled unscrolled(session.document());
        ready = m_transfer->job.prepare(session.document(), AppSmartRegister());
    } catch (const PlError& e) {
        // Errors become log lines and leave ready false, so the run ends through finish like any
        // failed preparation.
        logLine(e.text());
    } catch (const std::exception& e) {
        logLine(QString::fromLocal8Bit(e.what()));
    }
    if (!self) return;
    m_preparing = false;
    if (!ready) {
        finish();
        return;
    }
    m_transfer->client = MakeCurlFtpClient();
    Transfer* t = m_transfer.get();
    // The raw Transfer pointer stays valid because m_transfer is reset only after the worker is
    // joined.
    t->worker = std::thread([this, t, smart = options.smart] {
        try {
            t->job.transfer(*t->client, [smart](const QString& site, const QString& path, std::uint32_t crc) {
                // The register belongs to the editor's thread; it learns of each file as it arrives.
                if (smart)
                    QMetaObject::invokeMethod(
                        qApp, [site, path, crc] { AppSmartRegister().record(site, path, crc); }, Qt::QueuedConnection);
            });
        } catch (const std::exception& e) {
            const QString why = QString::fromLocal8Bit(e.what());
            QMetaObject::invokeMethod(this, [this, why] { logLine(why); }, Qt::QueuedConnection);
        }
        // Posted as the worker's last action, after any queued log lines, so finish runs on this
        // window's thread once all earlier lines have shown.
        QMetaObject::invokeMethod(this, &TPublishLog::finish, Qt::QueuedConnection);
    });
}

void TPublishLog::finish() {
    // The guard makes a second call do nothing once the transfer is gone.
    if (!m_transfer) return;
    if (m_transfer->worker.joinable()) m_transfer->worker.join();
    // The result is read before the Transfer, and with it the job, is destroyed.
    const PublishResult result = m_transfer->job.result();
    m_transfer.reset();
    m_stopFlag.reset();
    // Returns the bar to a busy indicator for the next run's start.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    // Publishing that did not finish says so: the log never ends on a line
    // that reads like success after an error. A stop and an empty site say so themselves.
    if (!result.ok && !result.stopped && m_lastLine != msg("FTPLOG_EMPTYUPLOAD")) addLine(text("FTPLOG_FAILED", "Publishing failed!"));
    setBusy(false);
    // Emitted after setBusy(false), so a handler may start another run at once.
    emit publishFinished(result.ok);
}

// ---- TPublishFTP

TPublishFTP::TPublishFTP(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("FTP Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_scheme = new QComboBox(this);
    m_scheme->setObjectName(QStringLiteral("eProtocol"));
    // The item data ("ftp", "ftps", "sftp") is what findData matches and what BuildFtpAddress
    // receives.
    m_scheme->addItem(tr("FTP"), QStringLiteral("ftp"));
    m_scheme->addItem(tr("FTPS (FTP over TLS)"), QStringLiteral("ftps"));
    m_scheme->addItem(tr("SFTP (SSH)"), QStringLiteral("sftp"));
    connect(m_scheme, &QComboBox::currentIndexChanged, this, &TPublishFTP::refresh);
    m_host = new QComboBox(this);
    m_host->setObjectName(QStringLiteral("eHost"));
    m_host->setEditable(true);
    // NoInsert keeps typed hosts out of the list, so list indexes stay parallel to
    // m_openAddresses, which pickHost relies on.
    m_host->setInsertPolicy(QComboBox::NoInsert);
    m_port = new QLineEdit(this);
    m_port->setObjectName(QStringLiteral("ePort"));
    m_port->setPlaceholderText(QStringLiteral("21"));
    m_port->setMaximumWidth(90);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("eUser"));
    m_user->setPlaceholderText(QStringLiteral("anonymous"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("ePsw"));
    m_password->setEchoMode(QLineEdit::Password);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("eDir"));
    m_result = new QLabel(this);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);

    connect(m_host, &QComboBox::editTextChanged, this, &TPublishFTP::refresh);
    connect(m_host, &QComboBox::activated, this, &TPublishFTP::pickHost);
    // Every field edit rebuilds the address label.
    for (QLineEdit* e : {m_port, m_user, m_password, m_folder}) connect(e, &QLineEdit::textChanged, this, &TPublishFTP::refresh);

    auto* form = new QFormLayout;
    form->addRow(tr("Protocol:"), m_scheme);
    form->addRow(tr("Host:"), m_host);
    form->addRow(tr("Port:"), m_port);
    form->addRow(tr("User:"), m_user);
    form->addRow(tr("Password:"), m_password);
    form->addRow(tr("Directory:"), m_folder);

    auto* extract = new QPushButton(tr("Extract from URL"), this);
    connect(extract, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString url = QInputDialog::getText(this, tr("Extract from URL"), tr("URL:"), QLineEdit::Normal, {}, &ok);
        if (ok) extractFromUrl(url);
    });
    auto* reset = new QPushButton(tr("Reset"), this);
    connect(reset, &QPushButton::clicked, this, &TPublishFTP::reset);
    auto* open = new QPushButton(tr("Open remote FTP directory"), this);
    connect(open, &QPushButton::clicked, this, &TPublishFTP::openRemoteDirectory);
    auto* tools = new QHBoxLayout;
    tools->addWidget(extract);
    tools->addWidget(reset);
    tools->addStretch(1);
    tools->addWidget(open);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TPublishFTP::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addLayout(form);
    layout->addWidget(m_result);
    layout->addLayout(tools);
    layout->addWidget(buttons);
    setMinimumWidth(440);
    // Shows the initial state, "[host name required]", before any field is filled.
    refresh();
}

bool TPublishFTP::edit(QWidget* parent, QString& address, const QStringList& openAddresses) {
    TPublishFTP dialog(parent);
    dialog.setAddress(address, openAddresses);
    // The caller's address changes only on OK.
    if (dialog.exec() != QDialog::Accepted) return false;
    address = dialog.address();
    return true;
}

void TPublishFTP::fillFrom(const QString& address, bool withPassword) {
    const TUrlParts u = SplitUrl(address);
    const FtpAddress a = ParseFtpAddress(address);
    const int scheme = m_scheme->findData(a.scheme);
    // A scheme not in the list falls back to the first item, FTP.
    m_scheme->setCurrentIndex(scheme < 0 ? 0 : scheme);
    // A password the address does not carry may be in the store.
    QString password = u.password;
    // The store is asked only for a parseable address with a user and no password of its own.
    if (withPassword && password.isEmpty() && !address.isEmpty() && a.error.isEmpty() && a.hasUser)
        password = CredentialStore().password(CredentialKey(a)).value_or(QString());
    m_host->setEditText(u.host);
    m_port->setText(u.port ? QString::number(u.port) : QString());
    m_user->setText(u.user);
    if (withPassword) m_password->setText(password);
    // Slashes are stripped at both ends: "/www/site/" becomes "www/site".
    QString folder = u.path;
    while (folder.startsWith(QLatin1Char('/'))) folder.remove(0, 1);
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    m_folder->setText(folder);
}

void TPublishFTP::setAddress(const QString& address, const QStringList& openAddresses) {
    m_host->clear();
    m_openAddresses.clear();
    for (const QString& a : openAddresses) {
        const QString host = SplitUrl(a).host;
        // MatchFixedString compares case-insensitively, so a host appears once. A skipped address
        // joins neither list, which keeps both parallel.
        if (host.isEmpty() || m_host->findText(host, Qt::MatchFixedString) >= 0) continue;
        m_host->addItem(host);
        m_openAddresses << AddressWithoutPassword(a); // another document's password stays with it
    }
    fillFrom(address, true);
    refresh();
}

void TPublishFTP::pickHost(int index) {
    // Another document's server, folder and user; its password stays with it.
    if (index < 0 || index >= m_openAddresses.size()) return;
    fillFrom(m_openAddresses[index], false);
    // Clears whatever password the previous address had shown.
    m_password->clear();
}

void TPublishFTP::extractFromUrl(const QString& url) { fillFrom(url.trimmed(), true); }

void TPublishFTP::reset() {
    // The protocol choice is kept; only the text fields are emptied.
    m_host->setEditText(QString());
    for (QLineEdit* e : {m_port, m_user, m_password, m_folder}) e->clear();
}

QString TPublishFTP::address() const {
    QString address, error;
    // The builder's error text is dropped here; an empty string stands for any failure.
    if (!BuildFtpAddress(m_scheme->currentData().toString(), m_host->currentText(), m_port->text(), m_user->text(),
                         m_folder->text(), address, error))
        return {};
    return address;
}

QString TPublishFTP::addressText() const {
    if (m_host->currentText().trimmed().isEmpty()) return tr("[host name required]");
    const QString a = address();
    if (a.isEmpty()) return tr("[invalid port number]");
    return QStringLiteral("=> ") + a;
}

void TPublishFTP::refresh() { m_result->setText(addressText()); }

bool TPublishFTP::validate(QString& address) {
    QString error;
    if (BuildFtpAddress(m_scheme->currentData().toString(), m_host->currentText(), m_port->text(), m_user->text(),
                        m_folder->text(), address, error))
        return true;
    // Shows the builder's error and focuses the port field.
    QMessageBox::warning(this, windowTitle(), error);
    m_port->setFocus();
    return false;
}

void TPublishFTP::accept() {
    QString address;
    if (!validate(address)) return;
    // The address goes into the document; the password only to the user's store.
    const QString password = m_password->text();
    // An empty password leaves the store untouched.
    if (!password.isEmpty()) {
        QString error;
        if (!CredentialStore().setPassword(CredentialKey(ParseFtpAddress(address)), password, &error)) {
            // A store failure keeps the dialog open, so the password is not lost.
            QMessageBox::warning(this, windowTitle(), error);
            return;
        }
    }
    QDialog::accept();
}

void TPublishFTP::openRemoteDirectory() {
    QString address;
    // Validates without storing the password and without closing the dialog.
    if (!validate(address)) return;
    // The address never holds the password: it would be visible in the
    // handler's command line; the FTP program asks for it.
    OpenRequest request;
    request.target = address;
    QString error;
    if (!LaunchViewer(request, error)) QMessageBox::warning(this, windowTitle(), error);
}

} // namespace pl
