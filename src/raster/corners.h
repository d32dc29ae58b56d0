// Rounded corners of a layer: exact elliptical coverage and the border
// redrawn along the curve.
#pragma once

#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>

namespace pl::raster {

enum Corner { TopLeft, BottomLeft, TopRight, BottomRight };

struct CornerRadii {
    std::array<int, 4> h{}, v{};     // by Corner
    std::array<bool, 4> twoValues{}; // the corner's text gave two radii
    bool any() const;
};

struct BoxBorder {
    // The border box inside the layer (the layer minus the margins).
    QRect box;
    // Widths and colours (0xAARRGGBB) of the edges: top, right, bottom, left.
    std::array<int, 4> width{};
    std::array<std::uint32_t, 4> color{};
    std::array<bool, 4> visible{}; // the edge's style draws something
};

// Limits the radii to the box: along each side two radii that add up to more
// than the side become side - smaller (and both half the side when that is
// still smaller than the other); a single-valued corner changes its other
// radius by the same amount. Then each corner is limited to the box's width
// (height) minus the opposite border.
void LimitRadii(CornerRadii& r, const BoxBorder& border);

// Multiplies every pixel of each corner box by the exact fraction of its area
// inside the elliptical quarter, redraws the border along the curve and
// shrinks `inner` to exclude the corner boxes (in a direction where nothing
// is left it becomes an empty span at its middle). Pixels cut away entirely
// become plain transparent (0).
void ApplyRoundedCorners(QImage& layer, const CornerRadii& r, const BoxBorder& border, QRect& inner);

} // namespace pl::raster
