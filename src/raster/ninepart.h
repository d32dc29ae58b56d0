// Cutting a layer into nine parts around its stretchable middle strip.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <array>

namespace pl::raster {

// [left, right) x [top, bottom): rows identical to the row through the centre
// of `inner`, extended down and up from it, and columns identical to the centre
// column, extended right and left. In a direction in which the element does
// not stretch the strip is kept only when it covers at least half the layer;
// otherwise that direction becomes empty (left == right or top == bottom).
// In the rectangle returned right = x + width and bottom = y + height.
QRect FindStretchStrip(const QImage& layer, const QRect& inner, bool stretchesX, bool stretchesY);

// Suffixes of the nine parts in rows: "_topleft", "_topmiddle", "_topright",
// "_middleleft", "_middle", "_middleright", "_bottomleft", "_bottommiddle",
// "_bottomright".
extern const std::array<const char*, 9> NinePartSuffixes;

// The nine parts: columns [0, left), [left, left + 1), [right, W) and rows
// [0, top), [top, top + 1), [bottom, H); a part may be empty (null image).
std::array<QImage, 9> CutNine(const QImage& layer, const QRect& strip);

} // namespace pl::raster
