// OLE objects: documents of other applications embedded in a page. There is
// no OLE on this system: the element keeps the object's stored data exactly
// as read, so that saving writes it back unchanged, and draws a neutral
// placeholder of its size; the object's own commands are unavailable.
#pragma once

#include "elements/pllabel.h"

#include <utility>

namespace pl {

enum TOleUsage : std::uint8_t { ouDisplay, ouReference, ouGraphic };
template <> const EnumInfo& enumInfo<TOleUsage>();

class TplOleContainer : public TplCustomLabel {
public:
    TplOleContainer();
    std::string_view className() const override { return "TplOleContainer"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    bool transparentWhite() const { return m_transparentWhite; }
    void setTransparentWhite(bool v);
    TOleUsage usage() const { return m_usage; }
    void setUsage(TOleUsage u);

    // The object's stored data: binary properties in the order read.
    using StoredData = std::vector<std::pair<std::string, std::string>>;
    const StoredData& storedData() const { return m_data; }
    bool hasObject() const { return !m_data.empty(); }

    // Editing the content, its properties and saving it need an OLE host.
    static bool ObjectCommandsAvailable() { return false; }
    static QString UnavailableReason() { return QStringLiteral("OLE objects cannot be opened on this system."); }
    static QString PlaceholderText() { return QStringLiteral("OLE object"); }

    // A graphic is shown as a picture in the page.
    bool AlwaysRaster() const override { return m_usage == ouGraphic; }
    // Without an object to measure, the element keeps the size it was given.
    void AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) override;
    void PaintContent(QPainter& p) override;

    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;

private:
    bool m_transparentWhite = true;
    TOleUsage m_usage = ouDisplay;
    StoredData m_data;
};

} // namespace pl
