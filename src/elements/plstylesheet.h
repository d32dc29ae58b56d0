// Style sheets: containers of labels and links whose styles other elements
// adopt through Use. They are not page content.
#pragma once

#include "model/plpanel.h"

namespace pl {

class TplPage;

class TplStyleSheet : public TplCustomPanel {
public:
    TplStyleSheet();
    std::string_view className() const override { return "TplStyleSheet"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    bool expanded() const { return m_expanded; }
    // Collapsing keeps the size to restore and shrinks the sheet to its glyph.
    void setExpanded(bool v);
    int vertPosition() const { return m_vertPosition; }
    void setVertPosition(int v) { m_vertPosition = v; }
    int horzPosition() const { return m_horzPosition; }
    void setHorzPosition(int v) { m_horzPosition = v; }
    QSize expandedSize() const { return m_expandedSize; }

    // Adds a style element ("TplLabel" or "TplLink") below the others.
    // Throws PlError when the sheet comes from a frame.
    TplCustomPanel* AddStyleElement(std::string_view kind);
    void setFromFrame(bool v) { m_fromFrame = v; }

    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;
    void loaded() override;
    bool EffectsMayRaster() const override { return false; }
    void setBounds(int left, int top, int width, int height) override;
    bool LaysOutChildren() const override { return m_expanded; }
    bool ShowsWhileDesigning() const override { return true; }
    bool ShowsChildren() const override { return m_expanded; }
    void PaintContent(QPainter& p) override;
    bool HitTest(QPoint point) override;
    int DesignButtonAt(QPoint point) const override;
    void SetDesignButtonPressed(int button) override;
    QString DesignButtonClicked(int button) override;

    // The title bar's buttons, and the collapsed glyph.
    enum DesignButton { dbNone, dbCollapse, dbAddLabel, dbAddLink, dbExpand };

    static constexpr int GlyphSize = 28;
    static constexpr int TitleBarHeight = 27;

protected:
    void childInserted(TControlBase* c) override;

private:
    bool m_expanded = true, m_fromFrame = false;
    int m_pressed = dbNone;
    int m_vertPosition = 0, m_horzPosition = 0;
    QSize m_expandedSize{100, 100};
};

// The nearest style sheet among the element's logical ancestors, or none.
TplStyleSheet* EnclosingStyleSheet(const TplCustomPanel* element);

// Whether `candidate` may be the Use element of `element`: another element in
// a style sheet of the same top-level page, above the element's document or tab page.
bool CanServeAsStyle(const TplCustomPanel* candidate, const TplCustomPanel* element);

} // namespace pl
