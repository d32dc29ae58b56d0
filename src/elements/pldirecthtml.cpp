/*
 * Holds a raw HTML string and the flag for its own container. The setter asks for a content
 * repaint only when the text changes and the control is not loading. When autosized, the control
 * keeps a fixed placeholder size.
 */
#include "elements/pldirecthtml.h"

namespace pl {

TplDirectHTML::TplDirectHTML() { SetAutoSizeXY(asXY); }

void TplDirectHTML::setInnerHTML(const QString& html) {
    if (html == m_innerHTML) return;
    m_innerHTML = html;
    if (!isLoading()) CSSToWinControl(chContent | chRepaintAll);
}

void TplDirectHTML::AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) {
    // The base call is made only for its minimum sizes; the flagged dimensions are then
    // overwritten. Example: insets of 2 on each side give width max(20, 20) = 20, and insets of 5
    // give 26.
    TplPanel::AutoResize(false, false, width, height); // minimum sizes
    const int insH = inset(3) + inset(4), insV = inset(1) + inset(2);
    if (widthFlag) width = std::max(insH + 16, 20);
    if (heightFlag) height = std::max(insV + 15, 19);
}

const ClassProps& TplDirectHTML::staticProps() {
    using C = TplDirectHTML;
    static const ClassProps props = [] {
        ClassProps c{&TplPanel::staticProps(), {}};
        c.props = {strProp<C>("InnerHTML", &C::innerHTML, &C::setInnerHTML, true),
                   boolProp<C>("GenerateContainer", &C::generateContainer, &C::setGenerateContainer, true)};
        return c;
    }();
    return props;
}

} // namespace pl
