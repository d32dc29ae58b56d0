// Rastering of one state style during generation: the layer is saved as
// image files through the run's image sink.
#pragma once

#include "model/style.h"

#include <QSize>
#include <QString>
#include <functional>

namespace pl {

class TplCustomPanel;

// The image folder of the element's page followed by its image base name.
QString ImageNameBase(const TplCustomPanel& e);

// The state suffix of a generated image: "_nm", "_ov", "_dn", "_od".
const char* StateImageSuffix(int stateIndex);

// The generated figures of the first state `style` falls back to (normal for
// over and down; for over-down the preferred of over and down, the other,
// then normal) for which `has` holds; none when no such state exists. A state
// style not made yet resolves as the normal state: its figures are the normal
// state's, with no image and no box of its own. The figures hold until the
// next call.
const TStyle::Generated* FallbackFigures(const TStyle& style, const std::function<bool(const TStyle::Generated&)>& has);

// Rasters the element of `style` in that state and sets the style's
// GenImageName (a file name, or the nine parts and border sizes of a split
// image, each followed by "|"). False when no image resulted or the image
// equals the fallback state's, so the state names none of its own. `size`
// replaces the element's natural size (a tab page's file shows its ancestors
// at other heights).
bool RasterState(TStyle& style, const QString& extraSuffix = QString(), QSize size = QSize());

} // namespace pl
