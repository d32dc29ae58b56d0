#include "app/publishlog.h"

#include "documents/appsettings.h"
#include "documents/session.h"
#include "elements/htmlrout.h"
#include "elements/plpage.h"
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
    bool transmit(const QString& localPath, const QString& remoteName, QString& error) override {
        return call([&] { return m_inner->transmit(localPath, remoteName, error); });
    }
    void abort() override { m_inner->abort(); }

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
    m_progress->setRange(0, 0); // a transfer has no known length: a busy indicator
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
    m_host->setEditText(u.host);
    m_port->setText(u.port ? QString::number(u.port) : QString());
    m_user->setText(u.user);
    if (withPassword) m_password->setText(u.password);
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
        m_openAddresses << a;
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
    if (!BuildFtpAddress(m_host->currentText(), m_port->text(), m_user->text(), m_password->text(), m_folder->text(),
                         address, error))
        return {};
    return address;
}

QString TPublishFTP::addressText() const {
    if (m_host->currentText().trimmed().isEmpty()) return tr("[host name required]");
    const QString a = address();
    if (a.isEmpty()) return tr("[invalid port number]");
    return QStringLiteral("=> ") + MaskedFtpAddress(a);
}

void TPublishFTP::refresh() { m_result->setText(addressText()); }

bool TPublishFTP::validate(QString& address) {
    QString error;
    if (BuildFtpAddress(m_host->currentText(), m_port->text(), m_user->text(), m_password->text(), m_folder->text(),
                        address, error))
        return true;
    QMessageBox::warning(this, windowTitle(), error);
    m_port->setFocus();
    return false;
}

void TPublishFTP::accept() {
    QString address;
    if (validate(address)) QDialog::accept();
}

void TPublishFTP::openRemoteDirectory() {
    QString address;
    if (!validate(address)) return;
    // The password is left out: it would be visible in the handler's command
    // line; the FTP program asks for it.
    QString withoutPassword;
    QString error;
    BuildFtpAddress(m_host->currentText(), m_port->text(), m_user->text(), QString(), m_folder->text(), withoutPassword,
                    error);
    OpenRequest request;
    request.target = withoutPassword;
    if (!LaunchViewer(request, error)) QMessageBox::warning(this, windowTitle(), error);
}

} // namespace pl
