// Labels: elements that show a small HTML-like markup text. Its tags name
// other elements of the document or template elements whose styles apply to
// the tagged text.
#pragma once

#include "model/plpanel.h"

namespace pl {

class TplCustomLabel : public TplCustomPanel {
public:
    TplCustomLabel();
    QString text() const { return m_text; }
    // Carriage returns are dropped; a new text is laid out and painted again.
    virtual void setText(const QString& text);
    // The text a search and the server-code test look at.
    void GetWideText(QString& text) const override { text = m_text; }

    // What surrounds the text: an empty text outside a top-aligned label is one blank.
    virtual void AdornText(QString& prefix, QString& text, QString& suffix) const;
    virtual bool WrapsPreformatted() const { return false; }
    virtual bool CentersVertically() const { return false; }
    virtual bool JustifiesLastLine() const { return false; }

protected:
    QString m_text;
};

class TplLabel : public TplCustomLabel {
public:
    std::string_view className() const override { return "TplLabel"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }
    bool noSiblingsBackground() const { return m_noSiblingsBackground; }
    void setNoSiblingsBackground(bool v) { m_noSiblingsBackground = v; }
    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;

protected:
    void nameChanged(const QString& oldName) override;

private:
    bool m_noSiblingsBackground = false;
};

// The published properties every label kind shares (the panel's list and the text).
const ClassProps& LabelProps();

} // namespace pl
