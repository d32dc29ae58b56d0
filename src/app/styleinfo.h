// The style information window: the report of why an element's style looks
// the way it does, read-only. Not modal; made on first use and kept.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace pl {

class TStyleInfoWindow : public QDialog {
public:
    explicit TStyleInfoWindow(QWidget* parent = nullptr);
    void setReport(const QString& text);
    QString report() const;

    // The window shared by the editor, made on first use; shows `text`.
    static TStyleInfoWindow* showReport(const QString& text, QWidget* parent);
    // The shared window when it was made (tests).
    static TStyleInfoWindow* current();

private:
    QPlainTextEdit* m_text;
};

} // namespace pl
