// Hidden form fields: a name and a value sent with the form, nothing shown
// in the page; the designer shows a small glyph in its place.
#pragma once

#include "model/plpanel.h"

namespace pl {

class TplHiddenField : public TplCustomPanel {
public:
    TplHiddenField();
    std::string_view className() const override { return "TplHiddenField"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    QString value() const { return m_value; }
    void setValue(const QString& v) { m_value = v; }
    void GetWideText(QString& text) const override { text = m_value; }

    // The glyph's size is its natural size.
    static constexpr int GlyphSize = 24;
    void AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) override;
    void PaintContent(QPainter& p) override;

private:
    QString m_value;
};

} // namespace pl
