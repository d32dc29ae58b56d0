/*
 * Implements the OLE container element. It reads every binary property into m_data in stream order
 * and writes them back unchanged after the label's own properties. It paints a hatched placeholder
 * showing its content size instead of the object. Changes to transparency or usage repaint it
 * unless it is loading.
 */
#include "elements/plolecontainer.h"

#include <QFontMetrics>
#include <QPainter>

namespace pl {

namespace {
constexpr std::string_view usageNames[] = {"ouDisplay", "ouReference", "ouGraphic"};
}

template <> const EnumInfo& enumInfo<TOleUsage>() {
    static const EnumInfo i{"TOleUsage", usageNames};
    return i;
}

TplOleContainer::TplOleContainer() {
    SetAutoSizeXY(asNone);
    // No auto-sizing, and a default width of 226.
    setBounds(left(), top(), 226, height());
}

void TplOleContainer::setTransparentWhite(bool v) {
    if (v == m_transparentWhite) return;
    m_transparentWhite = v;
    if (!isLoading()) CSSToWinControl(chRepaintAll);
}

void TplOleContainer::setUsage(TOleUsage u) {
    if (u == m_usage) return;
    m_usage = u;
    if (!isLoading()) CSSToWinControl(chRepaintAll);
}

void TplOleContainer::AutoResize(bool, bool, int& width, int& height) {
    TplCustomPanel::AutoResize(false, false, width, height); // minimum sizes only
}

void TplOleContainer::PaintContent(QPainter& p) {
    TplCustomPanel::PaintContent(p);
    const QRect content(inset(3), inset(1), width() - inset(3) - inset(4), height() - inset(1) - inset(2));
    // Nothing is drawn when the area inside the insets is 2 pixels or less in either direction.
    if (content.width() <= 2 || content.height() <= 2) return;
    p.save();
    p.setClipRect(content);
    p.fillRect(content, QColor(0xEE, 0xEE, 0xEE));
    p.fillRect(content, QBrush(QColor(0xDD, 0xDD, 0xDD), Qt::BDiagPattern));
    p.setPen(QColor(0x99, 0x99, 0x99));
    p.drawRect(content.adjusted(0, 0, -1, -1));
    p.setPen(QColor(0x55, 0x55, 0x55));
    // Two lines: for example, OLE object above 200 x 120 for a content area of that size.
    const QString caption = PlaceholderText() + QLatin1Char('\n') +
                            QStringLiteral("%1 x %2").arg(content.width()).arg(content.height());
    p.drawText(content, Qt::AlignCenter, caption);
    p.restore();
}

bool TplOleContainer::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    // Link is consumed and not kept, so it is never written back.
    if (name == "Link") return true; // generation only
    // The object's data in whatever form its host wrote it: kept as it is.
    if (value.type == stream::ValueType::Binary) {
        m_data.emplace_back(std::string(name), value.bytes);
        return true;
    }
    return TplCustomLabel::readCustom(reader, name, value);
}

void TplOleContainer::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    TplCustomLabel::writeCustom(out, prefix);
    // Binary data never reaches the generator; the object's link (its source
    // file on the author's disk) is not published either.
    for (const auto& [name, bytes] : m_data) out.push_back({prefix + name, stream::Value::makeBinary(bytes)});
}

const ClassProps& TplOleContainer::staticProps() {
    using C = TplOleContainer;
    static const ClassProps props = [] {
        ClassProps c{&LabelProps(), {}};
        c.props = {boolProp<C>("TransparentWhite", &C::transparentWhite, &C::setTransparentWhite, true),
                   enumProp<TOleUsage, C>("Usage", &C::usage, &C::setUsage, ouDisplay)};
        return c;
    }();
    return props;
}

} // namespace pl
