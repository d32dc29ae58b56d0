/*
 * Keeps one read-only, non-modal report window for the whole program. showReport makes it on first
 * use through a function-local static QPointer, then on every call replaces its text and shows,
 * raises and activates that same window. When the window is destroyed the QPointer reads null, so
 * the next showReport makes a new one. current() returns that pointer, which is null before first
 * use.
 */
#include "app/styleinfo.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pl {

namespace {
QPointer<TStyleInfoWindow>& shared() {
    static QPointer<TStyleInfoWindow> window;
    return window;
}
} // namespace

TStyleInfoWindow::TStyleInfoWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Style information"));
    setModal(false);
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("StyleReport"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(tr("Close"));
    // QDialog closes on Escape through reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    resize(520, 420);
}

void TStyleInfoWindow::setReport(const QString& text) { m_text->setPlainText(text); }

QString TStyleInfoWindow::report() const { return m_text->toPlainText(); }

TStyleInfoWindow* TStyleInfoWindow::showReport(const QString& text, QWidget* parent) {
    QPointer<TStyleInfoWindow>& w = shared();
    // The parent is used only when the window is made; a later call with another parent reuses the
    // first window as it is.
    if (!w) w = new TStyleInfoWindow(parent);
    w->setReport(text);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

TStyleInfoWindow* TStyleInfoWindow::current() { return shared(); }

} // namespace pl
