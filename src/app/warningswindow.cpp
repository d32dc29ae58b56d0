/*
 * Shows warning lines in a single non-modal, stay-on-top dialog with a read-only text view.
 * addLines appends lines and showWarnings replaces them, and both then call present, which centres
 * a hidden window over the main window and raises it. A double-click on a line runs that line
 * through elementNameOf and emits elementRequested when it yields an identifier. Closing goes
 * through done, which clears the text, so each new showing starts empty.
 */
#include "app/warningswindow.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace pl {

TFormWarnings* TFormWarnings::instance(QWidget* mainWindow) {
    // The QPointer turns null when the window is deleted, so a later call builds a new one; the
    // parent argument matters only on calls that create it.
    static QPointer<TFormWarnings> window;
    if (!window) window = new TFormWarnings(mainWindow);
    return window;
}

TFormWarnings::TFormWarnings(QWidget* mainWindow) : QDialog(mainWindow) {
    setWindowTitle(tr("Warnings"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);

    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The filter is installed on the viewport because mouse events are delivered there, not to the
    // edit itself.
    m_text->viewport()->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(this);
    m_close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    m_close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    resize(560, 320);
}

void TFormWarnings::addLines(const QStringList& lines) {
    if (!lines.isEmpty()) {
        // An empty view takes the joined lines as its whole text; otherwise they are added after
        // the last line as new paragraphs.
        if (m_text->document()->isEmpty())
            m_text->setPlainText(lines.join(QLatin1Char('\n')));
        else
            m_text->appendPlainText(lines.join(QLatin1Char('\n')));
    }
    // Runs even when no lines are given, so the window is still shown and raised.
    present();
}

void TFormWarnings::showWarnings(const QStringList& lines) {
    m_text->setPlainText(lines.join(QLatin1Char('\n')));
    present();
}

QStringList TFormWarnings::lines() const {
    const QString text = m_text->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QString TFormWarnings::elementNameOf(const QString& line) {
    // The scan stops at the first blank, colon or dot: "Label1: too wide" gives "Label1", while "3
    // warnings" gives "3", which the digit check turns into an empty name.
    qsizetype end = 0;
    while (end < line.size() && line[end] != QLatin1Char(' ') && line[end] != QLatin1Char(':') &&
           line[end] != QLatin1Char('.'))
        ++end;
    const QString word = line.left(end);
    // Element names are identifiers; the count line starts with a number.
    if (word.isEmpty() || !(word[0].isLetter() || word[0] == QLatin1Char('_'))) return {};
    for (const QChar c : word)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return {};
    return word;
}

void TFormWarnings::done(int result) {
    // The text lives until the window is closed; the next opening starts afresh.
    m_text->clear();
    QDialog::done(result);
}

bool TFormWarnings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // The click point is mapped to the nearest text position, and its block is the whole line
        // that was clicked.
        const QString name = elementNameOf(m_text->cursorForPosition(me->position().toPoint()).block().text());
        if (!name.isEmpty()) emit elementRequested(name);
    }
    // The event is not consumed here; the base class's filter decides what happens to it next.
    return QDialog::eventFilter(watched, event);
}

void TFormWarnings::present() {
    if (!isVisible()) {
        // This runs only while the window is hidden, so a window the user has moved keeps its
        // place until it is closed.
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
            QRect r = geometry();
            r.moveCenter(main->geometry().center());
            move(r.topLeft());
        }
        show();
    }
    raise();
    activateWindow();
}

} // namespace pl
