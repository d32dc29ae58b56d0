// Small helpers the raster tests share.
#pragma once

#include <QImage>

namespace pl::raster::test {

// A layer of one straight-alpha colour.
inline QImage Filled(QSize size, QRgb pixel) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(pixel);
    return image;
}

} // namespace pl::raster::test
