// The warnings window: what a preview could not do well, and what went wrong
// while reading or pasting elements.
#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace pl {

class TFormWarnings : public QDialog {
    Q_OBJECT
public:
    // The one window, made on first use and kept; `mainWindow` (its parent)
    // is taken on the first call only.
    static TFormWarnings* instance(QWidget* mainWindow);

    explicit TFormWarnings(QWidget* mainWindow);

    // Appends below what the window already shows, then shows it.
    void addLines(const QStringList& lines);
    // Replaces the text (the warnings of one preview), then shows it.
    void showWarnings(const QStringList& lines);

    QStringList lines() const;
    int lineCount() const { return lines().size(); }
    QPlainTextEdit* textEdit() const { return m_text; }

    // The element a line names: its first word, up to a blank, ":" or ".";
    // empty when that word cannot be an element name (the count line).
    static QString elementNameOf(const QString& line);

    void done(int result) override;

signals:
    // A line was double-clicked; the receiver selects the element if it exists.
    void elementRequested(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present();

    QPlainTextEdit* m_text;
    QPushButton* m_close;
};

} // namespace pl
