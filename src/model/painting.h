// Painting of elements in the editor: per-element caches of what lies behind,
// the composite, and the element's own layer.
#pragma once

#include <QImage>

namespace pl {

struct TPaintCaches {
    QImage behind, composite, layer;
    bool behindValid = false, compositeValid = false;
};

} // namespace pl
