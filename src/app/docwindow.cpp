/*
 * Hosts one document session in a widget. The window owns the session through a unique pointer and
 * the canvas as a child widget, and answers the session's questions with message boxes and file
 * dialogs. Pending edits, warnings and the open-elsewhere check go on to the main form, with
 * fallbacks when there is none. A session change updates the title, refreshes the canvas and emits
 * changed, and a reload redraws the canvas. Closing asks the session first, and the file is
 * recorded in the settings only when the session agrees.
 */
#include "app/docwindow.h"

#include "app/canvas.h"
#include "app/mainwindow.h"
#include "documents/appsettings.h"
#include "documents/designer.h"
#include "model/messages.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QVBoxLayout>

namespace pl {

TDocWindow::TDocWindow(TplMainForm* main, QWidget* parent) : QWidget(parent), m_main(main) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The session is created with this window as its host, and it must exist before the canvas,
    // which keeps a reference to it.
    m_session = std::make_unique<TDocumentSession>(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_canvas = new TDesignCanvas(*m_session, this);
    layout->addWidget(m_canvas);
    updateTitle();
}

TDocWindow::~TDocWindow() {
    // The canvas refers to the session: it goes first.
    delete m_canvas;
    m_canvas = nullptr;
    // The session is destroyed after this body, with m_session, so it is told now that it has no
    // host.
    m_session->setHost(nullptr);
}

void TDocWindow::updateTitle() {
    const QString title = m_session->caption() + (m_session->modified() ? QStringLiteral(" *") : QString());
    if (windowTitle() != title) setWindowTitle(title);
}

// Without a main form there is no pending edit to commit, so the commit counts as done.
bool TDocWindow::commitPendingEdit() { return m_main ? m_main->commitPendingEdit() : true; }

void TDocWindow::cancelPendingEdit() {
    if (m_main) m_main->cancelPendingEdit();
}

TSessionHost::Answer TDocWindow::askYesNoCancel(const QString& text) {
    const auto b = QMessageBox::question(this, msg("DLG_CONFIRMATION"), text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Yes and No map directly; any other result, such as closing the box, becomes Cancel.
    return b == QMessageBox::Yes ? Answer::Yes : b == QMessageBox::No ? Answer::No : Answer::Cancel;
}

bool TDocWindow::askYesNo(const QString& text) {
    return QMessageBox::question(this, msg("DLG_CONFIRMATION"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TDocWindow::showError(const QString& text) { QMessageBox::critical(this, msg("DLG_ERROR"), text); }

void TDocWindow::showInformation(const QString& text) {
    QMessageBox::information(this, msg("DLG_INFORMATION"), text);
}

void TDocWindow::showWarnings(const QStringList& lines) {
    if (m_main) m_main->appendWarnings(lines);
}

QString TDocWindow::askSaveFileName(const QString& current) {
    QString path = QFileDialog::getSaveFileName(this, tr("Save As"), current, QStringLiteral("*.dfm"));
    // A name without an extension gets ".dfm", so "page" becomes "page.dfm", while "page.txt"
    // stays as it is.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".dfm");
    return path;
}

void TDocWindow::sessionChanged(TDocumentSession&) {
    // A nested call that arrives while this one refreshes the canvas or emits changed returns at
    // once, so it cannot recurse.
    if (m_notifying) return;
    m_notifying = true;
    updateTitle();
    if (m_canvas) m_canvas->refresh();
    emit changed(this);
    m_notifying = false;
}

void TDocWindow::sessionReloaded(TDocumentSession&) {
    if (m_canvas) m_canvas->reloaded();
}

bool TDocWindow::isOpenElsewhere(const QString& path, const TDocumentSession& self) {
    return m_main && m_main->isOpenElsewhere(path, self);
}

void TDocWindow::closeEvent(QCloseEvent* e) {
    if (!m_session->closeQuery()) {
        e->ignore();
        return;
    }
    // Untitled sessions have no file to record; the second argument says whether the main form is
    // closing all windows.
    if (!m_session->untitled()) AppSettings().fileClosed(m_session->fileName(), m_main && m_main->closingAll());
    e->accept();
}

} // namespace pl
