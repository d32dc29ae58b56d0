// Elements whose look CSS cannot express are drawn into a layer with alpha:
// why an element is rastered, and the rendering of its layer.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace pl {

class TplCustomPanel;

enum TRasterReason {
    rrNone,
    rrEffects,          // the whole element
    rrRoundedCorners,   // from here on only the background and box
    rrRGBAColors,
    rrSemiTransparentImage,
    rrStretchImage,
    rrSplitImage,
    rrEffectsBesideText,
};

// The reason's text in the style report ("enabled Effects", ...).
QString RasterReasonText(int reason);

// With CSS3 on, rounded corners and colours with alpha are left to the
// browser. A process-wide setting (the editor's options, the CLI's switch).
bool CSS3Enabled();
void setCSS3Enabled(bool on);

// Why `e` is rastered (0 when it is not). For generation an element inside a
// style sheet element is never rastered.
int RasterReason(const TplCustomPanel& e, bool forGeneration);

struct TRasterLayer {
    QImage image; // ARGB32, straight alpha; null when nothing could be drawn
    QRect inner;  // the part effects and corners left alone; empty when unknown
};

// The element's look with alpha, `width` x `height`, with its rounded
// corners, effects, transformation and alpha applied.
TRasterLayer RenderLayer(TplCustomPanel& e, int width, int height);

} // namespace pl
