// The affine transformation of a layer with Lanczos resampling.
#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>

namespace pl::raster {

// Transforms `layer` by `matrix`; the bounding box of the transformed layer
// rectangle is centred on `centreOn` and moved by `shift`; the result is a
// new transparent layer of `outSize` into which the layer is resampled with a
// Lanczos (a = 3) filter. A degenerate matrix leaves the result empty
// (transparent).
QImage TransformLayer(const QImage& layer, const QTransform& matrix, QSize outSize, const QRectF& centreOn,
                      QPointF shift);

// Whether the matrix swaps or mirrors the axes: diagonal 0 and off-diagonal
// non-zero, or the reverse, within 0.001.
bool SwapsOrMirrors(const QTransform& matrix);

// Whether the matrix exchanges the axes: diagonal 0 and off-diagonal non-zero,
// within 0.001 (the box to centre on is then the swapped one).
bool SwapsAxes(const QTransform& matrix);

} // namespace pl::raster
