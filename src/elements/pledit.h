// Text fields, text areas and file-upload fields.
#pragma once

#include "elements/plform.h"

namespace pl {

// What one-line fields and text areas share: a value typed in test mode,
// reset to the value the page was loaded with, and the read-only flag.
class TplTextField : public TplCustomEdit {
public:
    QString value() const { return m_value; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool v) { m_readOnly = v; }

    void GetWideText(QString& text) const override { text = m_value; }
    void CaptureInitialValue() override { m_initial = m_value; }
    void RestoreInitialValue() override { setText(m_initial); }
    QString initialValue() const { return m_initial; }

    // Test mode: typed text goes at the end (as setText takes it), Backspace
    // removes the last character; a read-only field takes neither. True when
    // the value changed.
    bool TypeText(const QString& typed);
    bool Backspace();

protected:
    QString m_value, m_initial;
    bool m_readOnly = false;
};

// A one-line text field (or password field).
class TplEdit : public TplTextField {
public:
    TplEdit();
    std::string_view className() const override { return "TplEdit"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    // Line breaks cannot be typed into a one-line field: a carriage return
    // becomes a blank and a line feed is dropped, as browsers do.
    void setText(const QString& text) override;
    bool password() const { return m_password; }
    void setPassword(bool v);

    QString DisplayMarkup() const override;

protected:
    bool m_password = false;
};

// A text area: several lines, wrapped at word starts unless Wrap is off.
class TplMemo : public TplTextField {
public:
    TplMemo();
    std::string_view className() const override { return "TplMemo"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    // Line ends are kept as line feeds (so Return types a line feed).
    void setText(const QString& text) override;
    bool wrap() const { return m_wrap; }
    void setWrap(bool v);

    QString DisplayMarkup() const override;
    QString TemplateName() const override { return QStringLiteral("memo"); }
    bool WrapsPreformatted() const override { return m_wrap; }

protected:
    SizeRule HeightRule() const override { return SizeRule::Lines; }

private:
    bool m_wrap = true;
};

// A file-upload field: the chosen file's name and, to its right, its browse
// button. The button is drawn by the field (it is no element of the
// document), so the designer never selects or saves it.
class TplFileField : public TplCustomEdit {
public:
    TplFileField();
    std::string_view className() const override { return "TplFileField"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    QString value() const { return m_value; }
    void setText(const QString& text) override;

    QString DisplayMarkup() const override;
    bool BoxIncludesBorder() const override { return true; }
    void GetWideText(QString& text) const override { text = m_value; }
    void CaptureInitialValue() override { m_initial = m_value; }
    void RestoreInitialValue() override { setText(m_initial); }

    // The browse button in the field's own coordinates: 4 pixels right of
    // the text, as high as the content area. Test mode opens a file dialog
    // titled BrowseDialogTitle when it is clicked and sets the chosen name.
    QRect BrowseButtonRect();
    static QString BrowseButtonText() { return QStringLiteral("Browse..."); }
    static QString BrowseDialogTitle() { return QStringLiteral("File Upload"); }
    void PaintContent(QPainter& p) override;

protected:
    int ExtraWidth() override;

private:
    int buttonWidth();
    QFont buttonFont();
    QString m_value, m_initial;
};

} // namespace pl
