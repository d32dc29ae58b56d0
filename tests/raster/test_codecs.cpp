// Picture codecs: round trips through each format, PNG transparency kinds,
// GIF frames and their composition, damaged files, and saving by extension.
#include "platform/codecs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

using namespace pl::codecs;

namespace {

// Smooth colours; with `alpha` a ramp of alpha from 0 to 255 along x.
QImage pattern(int w, int h, bool alpha) {
    // Each channel is scaled so the last column or row reaches 255, and std::max keeps a one-pixel
    // width or height from dividing by zero. For example, w = 37 gives x * 255 / 36, so x = 36
    // maps to 255 in both red and alpha. Blue stays under 127 because x + y never reaches w + h.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           qRgba(x * 255 / std::max(w - 1, 1), y * 255 / std::max(h - 1, 1),
                                 (x + y) * 127 / (w + h), alpha ? x * 255 / std::max(w - 1, 1) : 255));
    return image;
}

// A uniform layer with no gradient, used where the tests need exact colours or plain transparent
// and opaque areas.
QImage filled(int w, int h, QRgb color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Only red, green and blue are compared, so alpha never counts. For example, (10, 20, 30) against
// (13, 15, 30) gives max(3, 5, 0) = 5.
int channelDistance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Largest colour difference over the pixels both images show opaque.
int maxColourDistance(const QImage& a, const QImage& b) {
    // The loops walk only the size of a, so b must be at least as large as a.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            worst = std::max(worst, channelDistance(a.pixel(x, y), b.pixel(x, y)));
    return worst;
}

// This uses EXPECT rather than ASSERT, so a failed decode is reported with its error text and the
// test goes on with a default picture.
DecodedPicture decoded(const QByteArray& bytes) {
    DecodedPicture picture;
    QString error;
    EXPECT_TRUE(Decode(bytes, picture, &error)) << error.toStdString();
    return picture;
}

// A file that cannot be opened reads as empty bytes, and Decode then rejects those bytes like any
// other damaged input.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- PNG files written directly with libpng, for the colour types our encoder never writes.

struct PngFile {
    // The width, height, colour type and bit depth go straight into png_set_IHDR, so they must
    // match how the packed rows are laid out.
    int width;
    int height;
    int colorType;
    int bitDepth;
    std::vector<png_byte> rows; // packed rows, all of equal length
    // Runs after the header is set and before png_write_info, so PLTE and tRNS set here land ahead
    // of the image data. It may be empty when a case needs no extra chunks.
    std::function<void(png_structp, png_infop)> chunks;
};

// libpng's write callback. The io pointer is the QByteArray that pngBytes registers, so the
// encoded bytes grow in memory.
void appendPng(png_structp png, png_bytep data, size_t n) {
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(n));
}

// libpng reports errors by longjmp back to this setjmp, which then returns false. Keeping the jump
// inside this small function confines it to state that is only read afterwards.
bool writePngRows(png_structp png, png_infop info, const PngFile* file, std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, file->width, file->height, file->bitDepth, file->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (file->chunks) file->chunks(png, info);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, info);
    return true;
}

QByteArray pngBytes(const PngFile& file) {
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, appendPng, nullptr);
    // The row stride is taken from the data, not from the header. Two 16-bit RGB pixels in 12
    // bytes over one row give a stride of 12.
    const size_t stride = file.rows.size() / size_t(file.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < file.height; ++y)
        rows.push_back(const_cast<png_bytep>(file.rows.data()) + y * stride);
    const bool ok = writePngRows(png, info, &file, &rows);
    // The structs are freed before the result is checked, so a failed write does not leak them.
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(ok);
    return bytes;
}

// ---- JPEG files of other colour spaces, written directly with libjpeg.

QByteArray jpegBytes(int w, int h, J_COLOR_SPACE space, int components, const std::vector<JSAMPLE>& pixels) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // libjpeg's standard error manager handles errors by ending the process rather than returning,
    // so these helpers must only be given valid parameters.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets size when compression finishes. The bytes are
    // copied out before the buffer is freed.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are packed, so each scanline starts at next_scanline * w * components. For example,
        // 8 CMYK pixels take 32 bytes per row.
        JSAMPROW row = const_cast<JSAMPLE*>(pixels.data()) + cinfo.next_scanline * JDIMENSION(w * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// ---- GIF files written directly with giflib: frames at offsets, interlaced.

struct GifFileFrame {
    QRect rect;
    // This is giflib's disposal mode for the frame. The tests check that the decoder reports it
    // back unchanged.
    int disposal;
    int transparent; // -1 for none
    bool interlaced;
    std::vector<GifByteType> indices; // rect.width() * rect.height(), row by row
};

// giflib's output callback. It must return the count it wrote, and it appends to the QByteArray
// given to EGifOpen as user data.
int appendGif(GifFileType* gif, const GifByteType* data, int n) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
    return n;
}

// Global colours: 0 black, 1 red, 2 green, 3 blue.
const QRgb kGifColours[] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};

QByteArray gifBytes(QSize screen, const std::vector<GifFileFrame>& frames) {
    QByteArray bytes;
    int code = 0;
    GifFileType* gif = EGifOpen(&bytes, appendGif, &code);
    // Marks the file as GIF89, the version that carries the graphics control extensions written
    // for each frame below.
    EGifSetGifVersion(gif, true);
    GifColorType colours[4];
    for (int i = 0; i < 4; ++i)
        colours[i] = {GifByteType(qRed(kGifColours[i])), GifByteType(qGreen(kGifColours[i])),
                      GifByteType(qBlue(kGifColours[i]))};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // The four-entry global table serves every frame, since each image descriptor below passes no
    // local map.
    EGifPutScreenDesc(gif, screen.width(), screen.height(), 8, 0, map);
    GifFreeMapObject(map);
    for (const GifFileFrame& frame : frames) {
        // Fills disposal, no user input, a delay of 5 centiseconds and the transparent index. The
        // delay of 5 is what FramesAtOffsetsComposeByDisposal expects back for every frame.
        GraphicsControlBlock control{frame.disposal, false, 5, frame.transparent};
        GifByteType block[4];
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&control, block)), block);
        const QRect& r = frame.rect;
        // Frames may lie partly off the screen. The descriptor is written as given and is not
        // clipped.
        EGifPutImageDesc(gif, r.x(), r.y(), r.width(), r.height(), frame.interlaced, nullptr);
        std::vector<int> order;
        if (frame.interlaced) {
            // These are the four GIF interlace passes. For 11 rows the pass order is 0, 8, 4, 2,
            // 6, 10, 1, 3, 5, 7, 9.
            const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < r.height(); y += step[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < r.height(); ++y)
                order.push_back(y);
        }
        // EGifPutLine emits lines in file order, so interlaced frames are written in pass order
        // here, and the decoder must put them back in place.
        for (int y : order) {
            std::vector<GifByteType> line(frame.indices.begin() + y * r.width(),
                                          frame.indices.begin() + (y + 1) * r.width());
            EGifPutLine(gif, line.data(), r.width());
        }
    }
    EGifCloseFile(gif, &code);
    return bytes;
}

} // namespace

// Each case checks both the format that is sniffed and the extension FormatExtension gives it.
// Every Unknown result maps to an empty extension.
TEST(CodecSniff, FormatByFirstBytes) {
    struct Case {
        QByteArray bytes;
        Format format;
        const char* extension;
    };
    // In the icon header, type 1 is an icon and type 2 a cursor, so the second header is not taken
    // for an icon. A bare "GIF" is too short to match, and empty input is Unknown.
    const Case cases[] = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), Format::Png, ".png"},
        {QByteArray("GIF89a"), Format::Gif, ".gif"},
        {QByteArray("\xFF\xD8\xFF\xE0", 4), Format::Jpeg, ".jpg"},
        {QByteArray("BM6\0\0\0", 6), Format::Bmp, ".bmp"},
        {QByteArray("\0\0\1\0\1\0", 6), Format::Ico, ".ico"},
        {QByteArray("\0\0\2\0\1\0", 6), Format::Unknown, ""},
        {QByteArray("GIF"), Format::Unknown, ""},
        {QByteArray(), Format::Unknown, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SniffFormat(c.bytes), c.format) << c.bytes.toHex().constData();
        EXPECT_EQ(FormatExtension(SniffFormat(c.bytes)), QString::fromLatin1(c.extension));
    }
}

// The alpha ramp runs from fully transparent to opaque, so straight alpha has to survive the
// encoder and the decoder in both directions.
TEST(CodecPng, RoundTripKeepsStraightAlphaExactly) {
    const QImage source = pattern(37, 23, true);
    const QByteArray bytes = EncodePng(source, true);
    ASSERT_EQ(SniffFormat(bytes), Format::Png);
    // In a PNG, byte 25 is the IHDR colour type: 8 signature bytes, the chunk length and type,
    // width, height, then bit depth come first.
    EXPECT_EQ(bytes[25], char(PNG_COLOR_TYPE_RGB_ALPHA));
    const DecodedPicture picture = decoded(bytes);
    EXPECT_EQ(picture.format, Format::Png);
    EXPECT_EQ(picture.size, source.size());
    EXPECT_TRUE(picture.pngAlphaChannel);
    EXPECT_FALSE(picture.pngTransparentColor);
    EXPECT_EQ(picture.image.format(), QImage::Format_ARGB32);
    // Exact equality means the colours are not premultiplied anywhere, even where alpha is 0.
    EXPECT_EQ(picture.image, source); // colours under alpha 0 included
    EXPECT_EQ(ToBitmap32(picture), source);
}

TEST(CodecPng, WithoutAlphaWritesOpaqueRgb) {
    const QImage source = pattern(16, 9, true);
    const QByteArray bytes = EncodePng(source, false);
    // Without alpha the encoder picks colour type 2, RGB, and drops the alpha channel.
    EXPECT_EQ(bytes[25], char(PNG_COLOR_TYPE_RGB));
    const DecodedPicture picture = decoded(bytes);
    EXPECT_FALSE(picture.pngAlphaChannel);
    EXPECT_FALSE(picture.pngTransparentColor);
    // Each pixel keeps its source colour with alpha forced to 255, so colours are not blended
    // against a background when alpha is dropped.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            ASSERT_EQ(picture.image.pixel(x, y), source.pixel(x, y) | 0xFF000000u) << x << "," << y;
}

// PNG has two forms of transparency: a real alpha channel, or a tRNS key colour. The decoder sets
// at most one of the two flags, and a palette tRNS counts as an alpha channel.
TEST(CodecPng, TransparencyKindsOfEveryColourType) {
    struct Case {
        const char* what;
        PngFile file;
        bool alphaChannel;
        bool transparentColor;
        std::vector<QRgb> pixels; // alpha 0 expected: only the alpha is compared
    };
    // The rows are raw packed samples. The 16-bit case holds two pixels of 6 bytes each, the 4-bit
    // palette case packs indices 0, 1, 2 into two bytes with a padding nibble, and the 1-bit gray
    // byte 0x40 gives bits 0 then 1.
    const Case cases[] = {
        {"gray key",
         {2,
          1,
          PNG_COLOR_TYPE_GRAY,
          8,
          {10, 200},
          [](png_structp png, png_infop info) {
              png_color_16 key{};
              key.gray = 200;
              png_set_tRNS(png, info, nullptr, 0, &key);
          }},
         false,
         true,
         {qRgb(10, 10, 10), 0}},
        {"16-bit rgb key",
         {2,
          1,
          PNG_COLOR_TYPE_RGB,
          16,
          {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0, 0},
          [](png_structp png, png_infop info) {
              // The second pixel is 0xFFFF, 0, 0, which equals the key, so it turns transparent.
              // The first reduces to its high bytes 0x12, 0x56 and 0x9A.
              png_color_16 key{};
              key.red = 0xFFFF;
              png_set_tRNS(png, info, nullptr, 0, &key);
          }},
         false,
         true,
         {qRgb(0x12, 0x56, 0x9A), 0}},
        {"palette with tRNS",
         {3,
          1,
          PNG_COLOR_TYPE_PALETTE,
          4,
          {0x01, 0x20},
          [](png_structp png, png_infop info) {
              // The alphas go to indices 0, 1 and 2 in order, so the blue entry becomes fully
              // transparent.
              static const png_color colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
              static const png_byte alphas[] = {255, 128, 0};
              png_set_PLTE(png, info, colours, 3);
              png_set_tRNS(png, info, alphas, 3, nullptr);
          }},
         true,
         false,
         {qRgb(255, 0, 0), qRgba(0, 255, 0, 128), 0}},
        {"palette without tRNS",
         {2,
          1,
          PNG_COLOR_TYPE_PALETTE,
          8,
          {1, 0},
          [](png_structp png, png_infop info) {
              // The rows hold indices 1 then 0, so the expected colours appear in swapped order.
              static const png_color colours[] = {{1, 2, 3}, {4, 5, 6}};
              png_set_PLTE(png, info, colours, 2);
          }},
         false,
         false,
         {qRgb(4, 5, 6), qRgb(1, 2, 3)}},
        {"gray with alpha",
         {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 77}, {}},
         true,
         false,
         {qRgba(50, 50, 50, 77)}},
        {"1-bit gray",
         {2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40}, {}},
         false,
         false,
         {qRgb(0, 0, 0), qRgb(255, 255, 255)}},
    };
    // SCOPED_TRACE labels each failure with the case name, since all cases share the same
    // assertions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedPicture picture = decoded(pngBytes(c.file));
        EXPECT_EQ(picture.pngAlphaChannel, c.alphaChannel);
        EXPECT_EQ(picture.pngTransparentColor, c.transparentColor);
        const QImage bitmap = ToBitmap32(picture);
        ASSERT_EQ(bitmap.size(), QSize(c.file.width, c.file.height));
        for (int x = 0; x < c.file.width; ++x) {
            const QRgb expected = c.pixels[size_t(x)];
            // A transparent pixel's colour is not pinned down by these cases, so only its alpha is
            // checked.
            if (qAlpha(expected) == 0)
                EXPECT_EQ(qAlpha(bitmap.pixel(x, 0)), 0) << x;
            else
                EXPECT_EQ(bitmap.pixel(x, 0), expected) << x;
        }
    }
}

TEST(CodecJpeg, RoundTripIsCloseAndOpaque) {
    const QImage source = pattern(64, 48, true);
    const QByteArray bytes = EncodeJpeg(source, 90);
    ASSERT_EQ(SniffFormat(bytes), Format::Jpeg);
    const DecodedPicture picture = decoded(bytes);
    EXPECT_EQ(picture.size, source.size());
    // Alpha is ignored here. A tolerance of 12 per channel allows for JPEG loss at quality 90 on a
    // smooth pattern.
    EXPECT_LE(maxColourDistance(picture.image, source), 12);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            ASSERT_EQ(qAlpha(picture.image.pixel(x, y)), 255);
    // Quality matters: the lowest quality makes a smaller file.
    EXPECT_LT(EncodeJpeg(source, 5).size(), bytes.size());
}

// An 8 by 8 image is one full JPEG block. Sampling at 3, 3 reads the inside of a uniform block,
// which is why a tolerance of 3 is enough.
TEST(CodecJpeg, GrayAndCmykFilesDecodeToTheirColours) {
    struct Case {
        const char* what;
        J_COLOR_SPACE space;
        int components;
        std::vector<JSAMPLE> pixel;
        QRgb expected;
    };
    // CMYK as Adobe writes it (inverted), which libjpeg marks with an Adobe segment.
    const Case cases[] = {
        {"gray", JCS_GRAYSCALE, 1, {90}, qRgb(90, 90, 90)},
        {"cmyk red", JCS_CMYK, 4, {255, 0, 0, 255}, qRgb(255, 0, 0)},
        {"cmyk dark", JCS_CMYK, 4, {255, 255, 255, 64}, qRgb(64, 64, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<JSAMPLE> pixels;
        // The one pixel's samples are repeated 64 times to fill the packed 8 by 8 buffer.
        for (int i = 0; i < 8 * 8; ++i)
            pixels.insert(pixels.end(), c.pixel.begin(), c.pixel.end());
        const DecodedPicture picture = decoded(jpegBytes(8, 8, c.space, c.components, pixels));
        ASSERT_EQ(picture.image.size(), QSize(8, 8));
        // In the inverted form, stored 255 means no ink. So 255, 0, 0, 255 is full magenta and
        // yellow with no cyan or black, which is red. And 255, 255, 255, 64 leaves only black at
        // stored 64, which gives gray 64.
        EXPECT_LE(channelDistance(picture.image.pixel(3, 3), c.expected), 3);
        EXPECT_EQ(qAlpha(picture.image.pixel(3, 3)), 255);
    }
}

// GIF has one transparent index and a palette of at most 256 entries. So any alpha above 0 comes
// back as 255, alpha 0 as transparent, and colours come back within a tolerance set per case.
TEST(CodecGif, TransparentPixelsStayTransparentAndColoursClose) {
    struct Case {
        const char* what;
        QImage image;
        int tolerance;
    };
    // Few colours come back as they were; a gradient of thousands closely.
    QImage flat = filled(40, 30, qRgb(200, 30, 60));
    // Rows 10 to 19 hold an opaque left half and a right half with alpha 90. The right half must
    // come back fully opaque.
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            flat.setPixel(x, y, x < 20 ? qRgb(20, 120, 240) : qRgba(250, 250, 0, 90));
    QImage gradient = pattern(64, 64, false);
    // Every third diagonal pixel is set to 0, transparent black, so the gradient carries some
    // transparent pixels too.
    for (int y = 0; y < 64; y += 3)
        gradient.setPixel(y, y, 0);
    // The gradient holds far more than 256 colours and has to be cut down to a palette, hence the
    // wider tolerance of 24 against 3.
    const Case cases[] = {{"flat colours", flat, 3}, {"gradient", gradient, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = EncodeGif({GifFrameOut{c.image, 0}});
        ASSERT_EQ(SniffFormat(bytes), Format::Gif);
        const DecodedPicture picture = decoded(bytes);
        ASSERT_EQ(picture.frames.size(), 1u);
        EXPECT_EQ(picture.loopCount, -1);
        const QImage& back = picture.image;
        ASSERT_EQ(back.size(), c.image.size());
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) {
                const QRgb want = c.image.pixel(x, y);
                const QRgb got = back.pixel(x, y);
                // With no loop count passed, loopCount reads -1. The animation test gets 0 and 7
                // when counts are passed.
                ASSERT_EQ(qAlpha(got), qAlpha(want) == 0 ? 0 : 255) << x << "," << y;
                if (qAlpha(want) != 0) {
                    ASSERT_LE(channelDistance(got, want), c.tolerance) << x << "," << y;
                }
            }
    }
}

TEST(CodecGif, AnimationKeepsFramesDelaysAndLoops) {
    // Red, then green with a transparent left half, then blue with a
    // transparent top half: each frame shows alone, nothing of the one before.
    std::vector<GifFrameOut> frames{{filled(8, 6, qRgb(255, 0, 0)), 10},
                                    {filled(8, 6, qRgb(0, 255, 0)), 20},
                                    {filled(8, 6, qRgb(0, 0, 255)), 30}};
    // Cleared pixels are 0, transparent black, which is exactly what the decoded frame must match.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            if (x < 4) frames[1].image.setPixel(x, y, 0);
            if (y < 3) frames[2].image.setPixel(x, y, 0);
        }
    // A loop count of 0 is passed in and comes back as 0, separate from the -1 seen when none is
    // given.
    const DecodedPicture picture = decoded(EncodeGif(frames, 0));
    EXPECT_EQ(picture.size, QSize(8, 6));
    EXPECT_EQ(picture.loopCount, 0);
    ASSERT_EQ(picture.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(picture.frames[i].delayCs, frames[i].delayCs);
        EXPECT_EQ(picture.frames[i].rect, QRect(0, 0, 8, 6));
        // Exact equality means the transparent halves of frames 1 and 2 show no pixels from the
        // frame before.
        EXPECT_EQ(ToBitmap32(picture, int(i)), frames[i].image);
    }
    EXPECT_EQ(picture.image, frames[0].image);
    // Loop counts other than 0 also survive the round trip.
    EXPECT_EQ(decoded(EncodeGif(frames, 7)).loopCount, 7);
}

TEST(CodecGif, FramesAtOffsetsComposeByDisposal) {
    // 4 x 3 screen. Frame 0 fills it red and stays; frame 1 (2 x 2 at 2,1,
    // interlaced, index 0 transparent) is restored after showing; frame 2
    // draws one green pixel; frame 3 sticks out of the screen.
    const std::vector<GifFileFrame> frames{
        {QRect(0, 0, 4, 3), 1, -1, false, std::vector<GifByteType>(12, 1)},
        {QRect(2, 1, 2, 2), 2, 0, true, {3, 0, 0, 3}},
        {QRect(1, 0, 1, 1), 0, -1, false, {2}},
        {QRect(3, 2, 2, 2), 1, -1, false, {3, 3, 3, 3}},
    };
    // The expected pixels follow the same colour indices that gifBytes writes.
    const QRgb R = kGifColours[1], G = kGifColours[2], B = kGifColours[3];
    // Each row is one composed frame of 12 pixels, read row by row. In row 1 the frame-1 pixels at
    // 2,1 and 3,2 turn blue, and its transparent index leaves the red showing. In row 2 that area
    // is red again and only 1,0 is green. In row 3 only 3,2 of the overhanging frame falls on the
    // screen.
    const std::vector<std::vector<QRgb>> expected{
        {R, R, R, R, R, R, R, R, R, R, R, R},
        {R, R, R, R, R, R, B, R, R, R, R, B},
        {R, G, R, R, R, R, R, R, R, R, R, R},
        {R, G, R, R, R, R, R, R, R, R, R, B},
    };
    // gifBytes is used here because EncodeGif is only given whole-screen frames, while offsets,
    // interlacing and disposal modes need a hand-built file.
    const DecodedPicture picture = decoded(gifBytes(QSize(4, 3), frames));
    ASSERT_EQ(picture.frames.size(), frames.size());
    EXPECT_EQ(picture.loopCount, -1);
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(picture.frames[i].rect, frames[i].rect);
        EXPECT_EQ(picture.frames[i].disposal, frames[i].disposal);
        // gifBytes writes a delay of 5 centiseconds for every frame.
        EXPECT_EQ(picture.frames[i].delayCs, 5);
        const QImage bitmap = ToBitmap32(picture, int(i));
        ASSERT_EQ(bitmap.size(), QSize(4, 3));
        for (int p = 0; p < 12; ++p)
            EXPECT_EQ(bitmap.pixel(p % 4, p / 4), expected[i][size_t(p)]) << p;
    }
    // A frame's own image is not composed onto frame 0, so this pixel reads transparent rather
    // than red.
    EXPECT_EQ(qAlpha(picture.frames[1].image.pixel(1, 0)), 0);
    // A frame index past the last frame gives a null image rather than an error.
    EXPECT_TRUE(ToBitmap32(picture, 4).isNull());

    // Interlaced rows come back in their places.
    std::vector<GifByteType> rows;
    // Row y holds colour index y % 4. With 11 rows all four interlace passes carry at least one
    // row.
    for (int y = 0; y < 11; ++y)
        rows.push_back(GifByteType(y % 4));
    // A single interlaced column is written in pass order. Each row must decode back to its own
    // colour.
    const DecodedPicture tall = decoded(gifBytes(QSize(1, 11), {{QRect(0, 0, 1, 11), 0, -1, true, rows}}));
    ASSERT_EQ(tall.image.size(), QSize(1, 11));
    for (int y = 0; y < 11; ++y)
        EXPECT_EQ(tall.image.pixel(0, y), kGifColours[y % 4]) << y;
}

// Every input must make Decode return false and set an error. The picture it was given must stay
// unchanged.
TEST(CodecDamaged, BrokenFilesFailWithAReason) {
    const QImage source = pattern(40, 30, true);
    const QByteArray png = EncodePng(source, true);
    const QByteArray gif = EncodeGif({GifFrameOut{source, 0}});
    const QByteArray jpeg = EncodeJpeg(source);
    QByteArray bmp, ico;
    {
        QBuffer b(&bmp), i(&ico);
        b.open(QIODevice::WriteOnly);
        i.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&b, "BMP"));
        ASSERT_TRUE(source.save(&i, "ICO"));
    }
    // A PNG claiming 40000 columns, its header checksum made right again.
    QByteArray widePng = png;
    // IHDR width is the big-endian word at offset 16. Its CRC covers the 17 bytes of type and data
    // starting at 12, and is stored at 29, so the fake width passes the checksum.
    qToBigEndian<quint32>(40000, widePng.data() + 16);
    // crc32 from zlib uses the same CRC-32 as PNG chunk checksums.
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(widePng.constData() + 12), 17)),
                          widePng.data() + 29);
    // A GIF screen of 65535 x 65535.
    QByteArray hugeGif = gif;
    // GIF bytes 6 to 9 are the little-endian screen width and height, so all four set to 0xFF
    // gives 65535 by 65535.
    hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = char(0xFF);
    // A JPEG frame header of 40000 x 40000.
    QByteArray hugeJpeg = jpeg;
    const qsizetype sof = hugeJpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    // Inside a baseline SOF0 segment, the height sits 5 bytes after the marker and the width 7
    // bytes after it: marker, length and precision come first.
    for (int i = 5; i < 9; i += 2)
        qToBigEndian<quint16>(40000, hugeJpeg.data() + sof + i);
    QByteArray badPngCrc = png;
    // Flipping bits inside the compressed data either breaks the chunk CRC or the zlib stream.
    // Either way decoding has to fail.
    badPngCrc[45] = char(badPngCrc[45] ^ 0x55); // inside the first IDAT

    // Cuts and forged headers cover each format, including sizes too large to allocate. BMP and
    // ICO go through Qt, so only cuts are tried for them.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("hello, world")},
        {"png head", png.left(30)},
        {"png half", png.left(png.size() / 2)},
        {"png wide", widePng},
        {"png checksum", badPngCrc},
        {"gif head", gif.left(10)},
        {"gif half", gif.left(gif.size() / 2)},
        {"gif huge screen", hugeGif},
        {"jpeg magic only", jpeg.left(2)},
        {"jpeg half", jpeg.left(jpeg.size() / 2)},
        {"jpeg huge", hugeJpeg},
        {"bmp head", bmp.left(20)},
        {"bmp half", bmp.left(bmp.size() / 2)},
        {"ico head", ico.left(8)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        DecodedPicture picture;
        // The 99 marks whether a failed Decode writes into the picture.
        picture.loopCount = 99;
        QString error;
        EXPECT_FALSE(Decode(bytes, picture, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(picture.loopCount, 99);     // untouched on failure
        // A null error pointer must be accepted on the failure path too.
        EXPECT_FALSE(Decode(bytes, picture)); // no error holder: still no crash
    }
    // The undamaged originals decode, the small formats by Qt included.
    for (const QByteArray& bytes : {png, gif, jpeg, bmp, ico})
        EXPECT_EQ(decoded(bytes).size, source.size());
    // In the pattern, x = 39 of 40 columns gives alpha 39 * 255 / 39 = 255. So this pixel is
    // opaque, and premultiplying in the icon format does not change it.
    EXPECT_EQ(decoded(ico).image.pixel(39, 5),
              source.pixel(39, 5)); // icons store premultiplied: opaque exact
}

// SaveGraphicAs picks the target format from the extension without regard to case. It copies the
// bytes unchanged when the source is already in that format and re-encodes them otherwise.
TEST(CodecSave, SameExtensionKeepsBytesOtherwiseConverts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage source = pattern(20, 10, true);
    const QByteArray png = EncodePng(source, true);
    const QByteArray jpeg = EncodeJpeg(source);
    QImage second = source;
    second.fill(qRgb(0, 0, 255));
    const QByteArray animated = EncodeGif({{source, 5}, {second, 5}}, 0);
    struct Case {
        QByteArray bytes;
        const char* name;
        Format written;
    };
    // Each case lists the format expected on disk for the given bytes and file name.
    const Case cases[] = {
        {png, "a.png", Format::Png},      {png, "b.PNG", Format::Png},  {png, "c.gif", Format::Gif},
        {png, "d.jpeg", Format::Jpeg},    {png, "e.bmp", Format::Bmp},  {jpeg, "f.JPEG", Format::Jpeg},
        {jpeg, "g.jpg", Format::Jpeg},    {jpeg, "h.png", Format::Png}, {animated, "i.gif", Format::Gif},
        {animated, "j.png", Format::Png},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QString error;
        ASSERT_TRUE(SaveGraphicAs(c.bytes, path, &error)) << error.toStdString();
        const QByteArray written = readFile(path);
        EXPECT_EQ(SniffFormat(written), c.written);
        // Bytes that are already in the target format must be written as they are, and any
        // conversion must change them.
        EXPECT_EQ(written == c.bytes, SniffFormat(c.bytes) == c.written);
    }
    // The PNG became a GIF with its alpha-0 pixels transparent, the others opaque.
    const DecodedPicture gif = decoded(readFile(dir.filePath("c.gif")));
    // In row 4 the ramp gives x = 0 alpha 0, so it turns transparent, while every later column has
    // some alpha and turns opaque.
    for (int x = 0; x < source.width(); ++x)
        EXPECT_EQ(qAlpha(gif.image.pixel(x, 4)), qAlpha(source.pixel(x, 4)) == 0 ? 0 : 255) << x;
    // The animation as PNG is its first frame.
    EXPECT_EQ(decoded(readFile(dir.filePath("j.png"))).image, decoded(animated).image);
    QString error;
    // Undecodable bytes fail with a reason and must not leave a file behind.
    EXPECT_FALSE(SaveGraphicAs(QByteArray("not a picture"), dir.filePath("x.png"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
}

// SaveBitmapAs creates any missing folders. Extensions other than png, gif and jpg/jpeg, or no
// extension at all, produce BMP.
TEST(CodecSave, BitmapByExtensionIntoNewFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage source = pattern(12, 8, true);
    // Mixed-case extensions check that matching ignores case. The txt and bare names check the BMP
    // fallback.
    const std::pair<const char*, Format> cases[] = {
        {"new/deeper/a.png", Format::Png}, {"new/b.GIF", Format::Gif}, {"other/c.jpg", Format::Jpeg},
        {"other/d.Jpeg", Format::Jpeg},    {"x/y/e.bmp", Format::Bmp}, {"x/f.txt", Format::Bmp},
        {"x/noextension", Format::Bmp},
    };
    for (const auto& [name, format] : cases) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        QString error;
        ASSERT_TRUE(SaveBitmapAs(source, path, &error)) << error.toStdString();
        const DecodedPicture picture = decoded(readFile(path));
        EXPECT_EQ(picture.format, format);
        EXPECT_EQ(picture.size, source.size());
    }
    // PNG keeps the alpha; the bitmap is opaque with the colours kept.
    EXPECT_EQ(decoded(readFile(dir.filePath("new/deeper/a.png"))).image, source);
    const QImage bmp = decoded(readFile(dir.filePath("x/y/e.bmp"))).image;
    // Column 0 has alpha 0 in the pattern, yet its colour must survive with alpha forced to 255,
    // so it is not blended away.
    EXPECT_EQ(bmp.pixel(0, 3), source.pixel(0, 3) | 0xFF000000u);
    // A folder that cannot be made fails with a reason.
    QFile blocker(dir.filePath("file"));
    // A regular file named "file" blocks creating the folder "file/sub", so the save must fail
    // while making folders.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(SaveBitmapAs(source, dir.filePath("file/sub/a.png"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Only alpha 0 counts as clear. Any other alpha, even 1, becomes fully opaque.
TEST(CodecAlphaMask, AnyAlphaOpaqueNoneClear) {
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 0));
    image.setPixel(1, 0, qRgba(10, 20, 30, 1));
    image.setPixel(2, 0, qRgba(40, 50, 60, 255));
    const QImage mask = AlphaMask(image);
    // A clear pixel keeps its colour channels; only its alpha stays 0.
    EXPECT_EQ(mask.pixel(0, 0), qRgba(10, 20, 30, 0));
    // Alpha 1 becomes 255 with red, green and blue unchanged.
    EXPECT_EQ(mask.pixel(1, 0), qRgb(10, 20, 30));
    EXPECT_EQ(mask.pixel(2, 0), qRgb(40, 50, 60));
    EXPECT_EQ(image.pixel(1, 0), qRgba(10, 20, 30, 1)); // the source is left alone
}
