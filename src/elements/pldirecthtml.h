// Raw HTML or script that the generator copies into the page as it is.
#pragma once

#include "model/plpanel.h"

namespace pl {

class TplDirectHTML : public TplPanel {
public:
    TplDirectHTML();
    std::string_view className() const override { return "TplDirectHTML"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    QString innerHTML() const { return m_innerHTML; }
    void setInnerHTML(const QString& html);
    // Whether the HTML gets an element box of its own in the page.
    bool generateContainer() const { return m_generateContainer; }
    void setGenerateContainer(bool v) { m_generateContainer = v; }
    void GetWideText(QString& text) const override { text = m_innerHTML; }
    // Autosized, it is as big as its placeholder in the designer.
    void AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) override;

private:
    QString m_innerHTML;
    bool m_generateContainer = true;
};

} // namespace pl
