// Pixel operations on layers: 32-bit bitmaps with straight alpha
// (QImage::Format_ARGB32), the form rastering works in.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <cstddef>
#include <cstdint>

namespace pl::raster {

// A new transparent layer of the given size.
QImage NewLayer(QSize size);

// Colour and alpha of a drawing recovered from the same drawing made once on
// opaque white and once on opaque black (both ARGB32/RGB32 of equal size).
// Per pixel (b black, w white): if any channel has w < b, b is kept as it is;
// else per channel alpha = 255 - (w - b); any channel alpha 0 gives a fully
// transparent pixel; else colour = b * 255 / that channel's alpha (rounded)
// and alpha = (red alpha + green alpha + blue alpha) div 3. Sizes that differ
// are a caller's fault (asserted); only the common part is recovered.
QImage RecoverAlpha(const QImage& onWhite, const QImage& onBlack);

// One pixel of `upper` over one of `lower` (Porter-Duff over, straight alpha):
// alpha au + al * (1 - au), colour weighted by au and al * (1 - au). An opaque
// upper pixel comes out unchanged, a transparent one leaves the lower as is.
QRgb BlendPixelOver(QRgb lower, QRgb upper);

// Normal alpha blending of `upper` over `lower` at `at` (Porter-Duff over,
// straight alpha); the part of `upper` outside `lower` is dropped.
void BlendOver(QImage& lower, const QImage& upper, QPoint at = QPoint());

// The pixel with `overall` (0..255) multiplied into its alpha the way
// MultiplyAlpha does it; the colour stays.
QRgb ScaleAlpha(QRgb pixel, int overall);

// Multiplies round(factor * 255) into every pixel's alpha:
// alpha * (overall * 2^24 / 255 + 1) >> 24. Factors outside 0..1 are limited.
void MultiplyAlpha(QImage& layer, double factor);

// The layer drawn over an opaque colour (0xRRGGBB), as an opaque ARGB32.
QImage OverOpaque(const QImage& layer, std::uint32_t rgb);

// The size left after cutting trailing columns on the right and rows at the
// bottom whose pixels all have alpha 0 (0 x 0 when nothing is left).
QSize TrimmedSize(const QImage& layer);

// CRC-32 as zlib computes it, chained from `crc` (start with 0); carry-less
// multiplication takes the bulk where the processor has it.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// The content CRC of a generated image: the CRC-32 of `extension` (".gif"),
// then the width as 4 little-endian bytes, then for each of the first
// `size.height()` rows the first `size.width()` pixels as little-endian ARGB.
// `pixels` is what the format stores: for GIF the opaque image with the alpha
// reduced to a mask, for PNG the layer, for JPEG the opaque image. A size
// larger than `pixels` is cut to it.
std::uint32_t ImageCrc(const QString& extension, const QImage& pixels, QSize size, std::uint32_t start = 0);

} // namespace pl::raster
