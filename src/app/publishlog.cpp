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

namespace pl {

SmartRegister& AppSmartRegister() {
    // The editor sets the register up as it starts; that is also when saving
    // learns to keep passwords out of documents.
    static const bool hooked = [] {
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
    const QString t = messageText(key);
    return t == QLatin1String(key) ? QString::fromLatin1(fallback) : t;
}

// Runs each FTP operation on a worker thread while the event loop goes on,
// so the editor keeps painting and answering during slow network calls. Only
// the network work moves; the flow itself (and generation, which reads the
// elements) stays on this thread, and one operation runs at a time.
class BesideEventLoopClient : public FtpClient {
public:
    explicit BesideEventLoopClient(std::unique_ptr<FtpClient> inner) : m_inner(std::move(inner)) {}

    bool connect(const FtpAddress& a, bool passive, QString& error) override {
        return call([&] { return m_inner->connect(a, passive, error); });
    }
    bool changeFolder(const QString& folder, QString& error) override {
        return call([&] { return m_inner->changeFolder(folder, error); });
    }
    bool makeFolder(const QString& path, QString& error) override {
        return call([&] { return m_inner->makeFolder(path, error); });
    }
    bool setBinary(bool binary, QString& error) override {
        return call([&] { return m_inner->setBinary(binary, error); });
    }
    bool transmit(const QString& localPath, const QString& remoteName, QString& error,
                  const std::function<bool(qint64)>& progress) override {
        return call([&] { return m_inner->transmit(localPath, remoteName, error, progress); });
    }
    void abort() override { m_inner->abort(); }
    QString rootFolder() const override { return m_inner->rootFolder(); }
    ServerIdentity refusedIdentity() const override { return m_inner->refusedIdentity(); }
    void trust(const ServerIdentity& identity) override { m_inner->trust(identity); }

private:
    template <class F>
    bool call(F operation) {
        if (!QCoreApplication::instance()) return operation();
        bool ok = false;
        QEventLoop loop;
        std::unique_ptr<QThread> worker(QThread::create([&] { ok = operation(); }));
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        worker->start();
        loop.exec();
        worker->wait(); // the loop may also end because the application quits
        return ok;
    }

    std::unique_ptr<FtpClient> m_inner;
};

} // namespace

// ---- TPublishLog

TPublishLog::TPublishLog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Log"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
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
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

void TPublishLog::addLine(const QString& line) {
    if (m_log->document()->isEmpty())
        m_log->setPlainText(line);
    else
        m_log->appendPlainText(line);
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    // Generation runs here without returning to the event loop: let the line show first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
    if (!m_busy) return;
    m_stopRequested = true;
    if (m_stopFlag) m_stopFlag->store(true); // also ends a transfer under way
    m_stop->setEnabled(false); // the operation under way ends first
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
        if (!TPublishFTP::edit(parentWidget() ? parentWidget() : this, address, openAddresses)) return;
        page->setFtpURL(address);
        session.recordChange(tr("FTP Settings"));
    }
    run(session);
}

bool TPublishLog::run(TDocumentSession& session) {
    if (m_busy) {
        present();
        return false;
    }
    if (!m_log->document()->isEmpty()) addLine(QString());
    present();
    setBusy(true);
    m_stopRequested = false;

    // The window may go away while the network work lets events through.
    QPointer<TPublishLog> self(this);
    QString last;
    PublishOptions options;
    options.smart = AppSettings().SmartPublishing;
    options.passive = AppSettings().PassiveFTP;
    options.log = [self, &last](const QString& line) {
        last = line;
        if (self) self->addLine(line);
    };
    options.stopRequested = [self] { return !self || self->m_stopRequested; };
    m_stopFlag = options.stop;
    // Progress comes from the transfer's thread: shown through the event loop.
    options.progress = [self](const PublishProgress& p) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, p] {
                if (!self) return;
                // In kilobytes, so large sites fit the bar's int range.
                self->m_progress->setRange(0, int(std::max<qint64>(1, p.bytesTotal / 1024)));
                self->m_progress->setValue(int(p.bytesDone / 1024));
                self->m_progress->setFormat(QStringLiteral("%1 / %2 files").arg(p.filesDone).arg(p.filesTotal));
                self->m_progress->setTextVisible(true);
            },
            Qt::QueuedConnection);
    };
    options.askPassword = [self](const FtpAddress& a) {
        bool ok = false;
        const QString password = QInputDialog::getText(self, tr("Password"),
                                                       tr("Password for %1@%2:").arg(a.user, a.host), QLineEdit::Password, {}, &ok);
        if (ok && !password.isEmpty()) CredentialStore().setPassword(CredentialKey(a), password);
        return ok ? password : QString();
    };
    options.confirmIdentity = [self](const ServerIdentity& id) {
        const QString what = id.kind == ServerIdentity::HostKey
                                 ? tr("The SSH host key of %1 is not known.\n\nFingerprint: %2\n\nTrust this key and remember it?")
                                 : tr("The certificate of %1 cannot be verified.\n\nSHA-256 fingerprint: %2\n\nTrust this "
                                      "certificate for this site and remember it?");
        return QMessageBox::warning(self, tr("Publish"), what.arg(id.site, id.fingerprint), QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    };

    PublishResult result;
    try {
        BesideEventLoopClient client(MakeCurlFtpClient());
        TUnscrolled unscrolled(session.document());
        result = Publish(session.document(), client, AppSmartRegister(), options);
    } catch (const PlError& e) {
        options.log(e.text());
    } catch (const std::exception& e) {
        options.log(QString::fromLocal8Bit(e.what()));
    }
    if (!self) return result.ok;
    m_stopFlag.reset();
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);

    // Publishing that did not finish says so: the log never ends on a line
    // that reads like success after an error. An empty site is its own answer.
    if (!result.ok && last != msg("FTPLOG_EMPTYUPLOAD"))
        addLine(m_stopRequested ? text("FTPLOG_STOPPED", "Publishing was stopped.")
                                : text("FTPLOG_FAILED", "Publishing failed!"));
    setBusy(false);
    emit publishFinished(result.ok);
    return result.ok;
}

// ---- TPublishFTP

TPublishFTP::TPublishFTP(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("FTP Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_scheme = new QComboBox(this);
    m_scheme->setObjectName(QStringLiteral("eProtocol"));
    m_scheme->addItem(tr("FTP"), QStringLiteral("ftp"));
    m_scheme->addItem(tr("FTPS (FTP over TLS)"), QStringLiteral("ftps"));
    m_scheme->addItem(tr("SFTP (SSH)"), QStringLiteral("sftp"));
    connect(m_scheme, &QComboBox::currentIndexChanged, this, &TPublishFTP::refresh);
    m_host = new QComboBox(this);
    m_host->setObjectName(QStringLiteral("eHost"));
    m_host->setEditable(true);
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
    refresh();
}

bool TPublishFTP::edit(QWidget* parent, QString& address, const QStringList& openAddresses) {
    TPublishFTP dialog(parent);
    dialog.setAddress(address, openAddresses);
    if (dialog.exec() != QDialog::Accepted) return false;
    address = dialog.address();
    return true;
}

void TPublishFTP::fillFrom(const QString& address, bool withPassword) {
    const TUrlParts u = SplitUrl(address);
    const FtpAddress a = ParseFtpAddress(address);
    const int scheme = m_scheme->findData(a.scheme);
    m_scheme->setCurrentIndex(scheme < 0 ? 0 : scheme);
    // A password the address does not carry may be in the store.
    QString password = u.password;
    if (withPassword && password.isEmpty() && !address.isEmpty() && a.error.isEmpty() && a.hasUser)
        password = CredentialStore().password(CredentialKey(a)).value_or(QString());
    m_host->setEditText(u.host);
    m_port->setText(u.port ? QString::number(u.port) : QString());
    m_user->setText(u.user);
    if (withPassword) m_password->setText(password);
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
    m_password->clear();
}

void TPublishFTP::extractFromUrl(const QString& url) { fillFrom(url.trimmed(), true); }

void TPublishFTP::reset() {
    m_host->setEditText(QString());
    for (QLineEdit* e : {m_port, m_user, m_password, m_folder}) e->clear();
}

QString TPublishFTP::address() const {
    QString address, error;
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
    QMessageBox::warning(this, windowTitle(), error);
    m_port->setFocus();
    return false;
}

void TPublishFTP::accept() {
    QString address;
    if (!validate(address)) return;
    // The address goes into the document; the password only to the user's store.
    const QString password = m_password->text();
    if (!password.isEmpty()) {
        QString error;
        if (!CredentialStore().setPassword(CredentialKey(ParseFtpAddress(address)), password, &error)) {
            QMessageBox::warning(this, windowTitle(), error);
            return;
        }
    }
    QDialog::accept();
}

void TPublishFTP::openRemoteDirectory() {
    QString address;
    if (!validate(address)) return;
    // The address never holds the password: it would be visible in the
    // handler's command line; the FTP program asks for it.
    OpenRequest request;
    request.target = address;
    QString error;
    if (!LaunchViewer(request, error)) QMessageBox::warning(this, windowTitle(), error);
}

} // namespace pl
