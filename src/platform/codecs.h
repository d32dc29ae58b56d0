// Picture codecs over libpng, libjpeg-turbo, giflib and libimagequant.
//
// Bitmaps here are QImage::Format_ARGB32 with straight (not premultiplied)
// alpha: the pixel layout every rastering step and the image CRCs use.
// Pictures above 30000 pixels on a side or 2^28 pixels in all (for a GIF:
// all frames together) are refused before any pixel memory is taken. Files
// cut off are refused too; only a PNG may lack what follows its pixel data.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

namespace pl::codecs {

enum class Format { Unknown, Png, Gif, Jpeg, Bmp, Ico };

// The format by the file's first bytes.
Format SniffFormat(const QByteArray& bytes);
// ".png", ".gif", ".jpg", ".bmp", ".ico"; empty for Unknown.
QString FormatExtension(Format f);

// One frame of a GIF as stored: its rectangle on the logical screen.
struct GifFrame {
    QImage image;     // ARGB32, the frame rectangle's size; transparent index -> alpha 0
    QRect rect;       // on the logical screen
    int delayCs = 0;  // hundredths of a second
    int disposal = 0; // as in the graphic control extension (0..7 as stored; 0 without one)
};

struct DecodedPicture {
    Format format = Format::Unknown;
    QSize size;                       // PNG/JPEG/BMP/ICO image size; GIF logical screen
    QImage image;                     // ARGB32: PNG/JPEG/BMP/ICO pixels; GIF: frame 0 composed
    bool pngAlphaChannel = false;     // PNG colour type with alpha, or a palette PNG with a tRNS chunk
    bool pngTransparentColor = false; // PNG with a tRNS colour key (all alpha 0 or 255)
    std::vector<GifFrame> frames;     // GIF only, in file order
    int loopCount = -1;               // GIF NETSCAPE2.0 loop count; -1 when the file has none
};

// False (with a short reason) when the bytes are no picture of a known format.
bool Decode(const QByteArray& bytes, DecodedPicture& out, QString* error = nullptr);

// The picture as a 32-bit bitmap with alpha. For a GIF: a transparent canvas
// of the logical screen on which frames 0..frame-1 are drawn in order,
// skipping frames whose disposal is above 1, then `frame` itself; a frame's
// pixels with alpha 0 leave the canvas as it is, the others replace it. A null
// image for a frame number the GIF does not have.
QImage ToBitmap32(const DecodedPicture& picture, int frame = 0);

// Encoders. Each returns the file's bytes, empty with `error` set on failure.
// PNG: zlib level 9, every row filter tried; with `withAlpha` an RGBA file,
// else RGB.
QByteArray EncodePng(const QImage& argb, bool withAlpha, QString* error = nullptr);
// JPEG from the opaque colours (alpha ignored).
QByteArray EncodeJpeg(const QImage& argb, int quality = 90, QString* error = nullptr);

struct GifFrameOut {
    QImage image;    // ARGB32; pixels with alpha 0 become the transparent index
    int delayCs = 0; // written in a graphic control extension when non-zero or transparent
};
// GIF: 256-colour palette per frame (libimagequant, Floyd-Steinberg
// dithering), a transparent index when some pixel has alpha 0 (any other
// alpha counts as opaque), the loop extension before the first frame when
// `loopCount` >= 0. Frames are placed whole at (0, 0) on a screen as large as
// the largest. In an animation every frame carries a control extension: with
// transparency anywhere each frame is disposed (2) before the next, so none
// shows through another's transparent pixels; otherwise frames stay (1).
QByteArray EncodeGif(const std::vector<GifFrameOut>& frames, int loopCount = -1, QString* error = nullptr);

// Saves a bitmap by the file name's lower-case extension: ".png" (with alpha),
// ".gif", ".jpg"/".jpeg"; anything else a BMP. Missing folders are created.
bool SaveBitmapAs(const QImage& argb, const QString& fileName, QString* error = nullptr);
// Saves picture file bytes under `fileName`: unchanged when the extension is
// the picture's own (".jpeg" counts as ".jpg"), else ToBitmap32 of frame 0
// saved with SaveBitmapAs (an animated GIF to GIF keeps its frames). Missing
// folders are created here too.
bool SaveGraphicAs(const QByteArray& bytes, const QString& fileName, QString* error = nullptr);

// The bitmap's pixels with any alpha made opaque and none made 0: colours
// kept, alpha 255 where it was above 0, else 0.
QImage AlphaMask(const QImage& argb);

} // namespace pl::codecs
