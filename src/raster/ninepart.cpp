/*
 * Finds the band of rows and columns that repeat a layer's centre row and centre column, then cuts
 * the layer into a 3x3 grid around that band. FindStretchStrip returns the band as a rectangle.
 * CutNine uses the rectangle's edges as cut lines and keeps only the band's first row and first
 * column as the one-pixel middle of the grid. The pixels that repeat them are left out. CutNine
 * fills its array in the same row-by-row order as NinePartSuffixes.
 */
#include "raster/ninepart.h"

#include <algorithm>
#include <cstring>

namespace pl::raster {

const std::array<const char*, 9> NinePartSuffixes{"_topleft",    "_topmiddle",    "_topright",
                                                  "_middleleft", "_middle",       "_middleright",
                                                  "_bottomleft", "_bottommiddle", "_bottomright"};

QRect FindStretchStrip(const QImage& layer, const QRect& inner, bool stretchesX, bool stretchesY) {
    if (layer.isNull()) return {};
    const QImage img =
        layer.format() == QImage::Format_ARGB32 ? layer : layer.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    // The centre is clamped into the image so that an inner rectangle lying partly off the layer
    // still names a valid row and column; e.g. inner (4,4) 10x6 gives cx = 9, cy = 7.
    const int cx = std::clamp(inner.left() + inner.width() / 2, 0, w - 1);
    const int cy = std::clamp(inner.top() + inner.height() / 2, 0, h - 1);

    // Rows are compared as raw bytes, which works because img is ARGB32: the first w * 4 bytes of
    // a scanline are exactly its pixels.
    const std::size_t rowBytes = std::size_t(w) * sizeof(QRgb);
    auto sameRow = [&](int y) {
        return std::memcmp(img.constScanLine(y), img.constScanLine(cy), rowBytes) == 0;
    };
    auto sameColumn = [&](int x) {
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            if (line[x] != line[cx]) return false;
        }
        return true;
    };

    // The strip starts one pixel wide and high at the centre and grows in each direction
    // separately; rows are compared over the full width and columns over the full height.
    int top = cy, bottom = cy + 1, left = cx, right = cx + 1;
    while (bottom < h && sameRow(bottom))
        ++bottom;
    while (top > 0 && sameRow(top - 1))
        --top;
    while (right < w && sameColumn(right))
        ++right;
    while (left > 0 && sameColumn(left - 1))
        --left;

    // A short strip in a direction the element keeps its size in is not worth cutting.
    if (!stretchesX && 2 * (right - left) < w) right = left;
    if (!stretchesY && 2 * (bottom - top) < h) bottom = top;
    return QRect(left, top, right - left, bottom - top);
}

std::array<QImage, 9> CutNine(const QImage& layer, const QRect& strip) {
    std::array<QImage, 9> parts;
    if (layer.isNull()) return parts;
    const int w = layer.width(), h = layer.height();
    const int left = strip.x(), right = strip.x() + strip.width();
    const int top = strip.y(), bottom = strip.y() + strip.height();
    // E.g. w = 20 and a strip at x = 5 of width 8 gives columns [0,5), [5,6), [13,20); columns
    // 6..12 repeat column 5 and are dropped.
    const std::array<std::pair<int, int>, 3> columns{{{0, left}, {left, left + 1}, {right, w}}};
    const std::array<std::pair<int, int>, 3> rows{{{0, top}, {top, top + 1}, {bottom, h}}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Clamping and the emptiness test leave a null image for a missing part, e.g. the left
            // column when the strip starts at x = 0.
            const int x0 = std::max(columns[c].first, 0), x1 = std::min(columns[c].second, w);
            const int y0 = std::max(rows[r].first, 0), y1 = std::min(rows[r].second, h);
            if (x1 > x0 && y1 > y0) parts[r * 3 + c] = layer.copy(x0, y0, x1 - x0, y1 - y0);
        }
    }
    return parts;
}

} // namespace pl::raster
