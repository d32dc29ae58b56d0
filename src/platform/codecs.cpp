/*
 * Turns picture bytes into ARGB32 images and turns images back into bytes. Decode sniffs the
 * format from the leading bytes. It hands PNG, JPEG and GIF to libpng, libjpeg and giflib through
 * in-memory callbacks, and it hands BMP and ICO to Qt's image reader; every path checks sizes
 * against one shared limit. GIF keeps its frames, and ToBitmap32 composes a chosen frame on the
 * logical screen. Encoding runs the other way, with GIF frames first reduced to a palette by
 * libimagequant, and the save functions pick an encoder from the file name's extension and write
 * through SaveFileAtomic.
 */
#include "platform/codecs.h"

#include "platform/savefile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <libimagequant.h>
#include <png.h>

// The libpng and libjpeg error paths leave through longjmp. Every function
// that calls setjmp below holds only trivially destructible locals, and the
// C++ objects they fill (images, buffers) belong to their callers, so no
// destructor is ever skipped.

namespace pl::codecs {

namespace {

// Pictures larger than this are refused before any pixel memory is taken: a
// few header bytes must not be able to ask for gigabytes.
constexpr qint64 kMaxSide = 30000;
// 2^28 is 268,435,456 pixels, which is 1 GiB at four bytes per ARGB32 pixel. Since 30000 × 30000 =
// 900,000,000 exceeds it, a near-square picture hits this cap before the side limit: 20000 × 20000
// = 400,000,000 is refused.
constexpr qint64 kMaxPixels = qint64(1) << 28;

bool sizeAllowed(qint64 width, qint64 height) {
    // Each side is tested before the multiplication, and each is at most 30000, so the product
    // cannot overflow qint64. Zero or negative sides fail, so an empty picture is never accepted.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// Returns false so callers can write `return fail(...)`. A null error pointer discards the reason.
bool fail(QString* error, const QString& reason) {
    if (error) *error = reason;
    return false;
}

// The encoder form of fail: the empty array is the encoders' failure value, which SaveBitmapAs
// tests with isEmpty.
QByteArray failBytes(QString* error, const QString& reason) {
    fail(error, reason);
    return {};
}

QString tooLarge() {
    return QStringLiteral("Picture too large");
}

// An image that is already ARGB32 is returned as is, without conversion.
QImage asArgb32(const QImage& image) {
    return image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

// One row per recognised format, holding the bytes a file must start with and the extension
// written for that format. magicSize is stored explicitly because some magic strings contain NUL
// bytes.
struct FormatInfo {
    Format format;
    const char* magic;
    int magicSize;
    const char* extension;
};

// The first entry whose magic matches wins in SniffFormat, and FormatExtension takes the first
// entry for a format.
constexpr FormatInfo kFormats[] = {
    {Format::Png, "\x89PNG", 4, ".png"},   {Format::Gif, "GIF8", 4, ".gif"},
    {Format::Jpeg, "\xFF\xD8", 2, ".jpg"}, {Format::Bmp, "BM", 2, ".bmp"},
    {Format::Ico, "\0\0\1\0", 4, ".ico"},
};

// The file name's extension in lower case with its dot; ".jpeg" reads as ".jpg".
QString normalisedExtension(const QString& fileName) {
    // suffix() is the text after the last dot, so "a.tar.PNG" gives ".png". A name with no dot
    // gives an empty result, which matches no save target.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty()) return {};
    return suffix == QLatin1String("jpeg") ? QStringLiteral(".jpg") : QLatin1Char('.') + suffix;
}

// ---------------------------------------------------------------- PNG

struct PngIo {
    // PngIo is handed to libpng as both the error pointer and the I/O pointer. Reading uses data,
    // size and pos, writing appends to out, and message keeps the error text for the caller after
    // longjmp returns.
    const uchar* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    QByteArray* out = nullptr;
    // Zero-filled, so a failure without a libpng message yields empty parentheses in the reason.
    char message[160] = {};
};

// Copies the message, cut to fit, then jumps to the buffer set by whichever of pngReadHeader,
// pngReadRows or pngWriteRows is running; the error callback must not return to libpng.
void pngError(png_structp png, png_const_charp message) {
    if (auto* io = static_cast<PngIo*>(png_get_error_ptr(png)))
        qstrncpy(io->message, message, sizeof io->message);
    png_longjmp(png, 1);
}

// Warnings are ignored; only errors abort.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep target, size_t count) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    // pos only advances after this check, so it never passes size and the subtraction cannot wrap.
    // A request past the end raises a libpng error, so a cut-off file fails instead of reading
    // beyond the buffer.
    if (io->size - io->pos < count) png_error(png, "truncated data");
    std::memcpy(target, io->data + io->pos, count);
    io->pos += count;
}

// Each compressed chunk is appended straight to the caller's array. Nothing is buffered, which is
// why pngFlush is empty.
void pngWrite(png_structp png, png_bytep data, size_t count) {
    static_cast<PngIo*>(png_get_io_ptr(png))
        ->out->append(reinterpret_cast<const char*>(data), qsizetype(count));
}

void pngFlush(png_structp) {}

// Values from the header kept before the transformations change what libpng reports, so decodePng
// can tell which kind of transparency the file had.
struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colorType = 0;
    bool hasTrns = false;
};

// Reads the header and asks libpng for 8-bit pixels laid out as ARGB32 is in
// memory, whatever the file's colour type, depth or interlacing.
bool pngReadHeader(png_structp png, png_infop info, PngHeader* header) {
    // The setjmp is placed here so that the only locals a longjmp can cut short are the two ints
    // below.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    int bitDepth = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &bitDepth, &header->colorType, &interlace,
                 nullptr, nullptr);
    header->hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png); // palette to RGB, low gray depths to 8 bits, tRNS to alpha
    // 16-bit samples are scaled down to 8 bits.
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // On little-endian machines ARGB32 lies in memory as B, G, R, A. The channels are therefore
    // swapped to BGR, and when the file has no alpha an opaque 0xFF filler goes after them.
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
#else
    // On big-endian machines the bytes run A, R, G, B, so alpha moves to the front and the filler
    // goes before the colours.
    png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
#endif
    // With interlace handling on, png_read_image runs all passes itself and fills complete rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // After the update, a row must be exactly four bytes per pixel, for example 640 bytes for 160
    // pixels. Any other layout would misfill the image lines, so it is raised as an error, which
    // returns here through the setjmp above.
    if (png_get_rowbytes(png, info) != size_t(header->width) * 4) png_error(png, "unexpected pixel layout");
    return true;
}

// This function needs its own setjmp because the jump buffer set in pngReadHeader belongs to a
// frame that has already returned.
bool pngReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

QString pngReason(const PngIo& io) {
    return QStringLiteral("Invalid PNG file (%1)").arg(QString::fromLatin1(io.message));
}

bool decodePng(const QByteArray& bytes, DecodedPicture& out, QString* error) {
    PngIo io;
    io.data = reinterpret_cast<const uchar*>(bytes.constData());
    io.size = size_t(bytes.size());
    // io serves as the error pointer here and, after png_set_read_fn, as the read pointer too.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, pngError, pngWarning);
    if (!png) return fail(error, QStringLiteral("Out of memory"));
    png_infop info = png_create_info_struct(png);
    // The guard is declared after info is created, which may have failed, so both structs are
    // destroyed on every return. The destructor passes null for info when creation failed.
    struct Guard {
        png_structp png;
        png_infop info;
        ~Guard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } guard{png, info};
    if (!info) return fail(error, QStringLiteral("Out of memory"));
    png_set_read_fn(png, &io, pngRead);
    // libpng refuses a wider or taller picture while reading the header, and sizeAllowed then adds
    // the pixel-count check.
    png_set_user_limits(png, png_uint_32(kMaxSide), png_uint_32(kMaxSide));

    PngHeader header;
    if (!pngReadHeader(png, info, &header)) return fail(error, pngReason(io));
    if (!sizeAllowed(header.width, header.height)) return fail(error, tooLarge());
    // ARGB32 lines hold width × 4 bytes, the row size that pngReadHeader required.
    QImage image(int(header.width), int(header.height), QImage::Format_ARGB32);
    if (image.isNull()) return fail(error, QStringLiteral("Out of memory"));
    // Each row pointer is a line of the image, so libpng decodes straight into it without a
    // staging copy.
    std::vector<png_bytep> rows(header.height);
    for (int y = 0; y < image.height(); ++y)
        rows[size_t(y)] = image.scanLine(y);
    if (!pngReadRows(png, rows.data())) return fail(error, pngReason(io));

    // The flags follow the original colour type. An alpha channel, or a palette with tRNS, gives
    // per-pixel alpha, while tRNS on grey or RGB marks a single transparent colour; RGB with tRNS,
    // for example, sets only pngTransparentColor.
    const bool palette = header.colorType == PNG_COLOR_TYPE_PALETTE;
    out.format = Format::Png;
    out.size = image.size();
    out.pngAlphaChannel = (header.colorType & PNG_COLOR_MASK_ALPHA) || (palette && header.hasTrns);
    out.pngTransparentColor = !palette && header.hasTrns && !(header.colorType & PNG_COLOR_MASK_ALPHA);
    out.image = std::move(image);
    return true;
}

// Converts each ARGB32 line into packed R, G, B and optional A bytes in `row`, which must hold
// width × 3 or width × 4 bytes, and writes it. The setjmp covers every libpng call that can fail.
bool pngWriteRows(png_structp png, png_infop info, const uchar* bits, qsizetype bytesPerLine, int width,
                  int height, bool withAlpha, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 9 is zlib's strongest compression.
    png_set_compression_level(png, 9);
    // Every filter tried per row, the smallest kept: libpng's own choice for
    // 8-bit RGB(A); a single fixed filter saves little time at level 9 and
    // costs size on drawn pictures.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Reading whole QRgb values and splitting them with qRed and its kin gives the same bytes
        // on either byte order.
        const QRgb* source = reinterpret_cast<const QRgb*>(bits + y * bytesPerLine);
        png_bytep target = row;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = source[x];
            *target++ = png_byte(qRed(pixel));
            *target++ = png_byte(qGreen(pixel));
            *target++ = png_byte(qBlue(pixel));
            if (withAlpha) *target++ = png_byte(qAlpha(pixel));
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
    // pub must stay the first member: libjpeg only knows the jpeg_error_mgr pointer, and the
    // callbacks cast it back to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The message is formatted into the struct before the jump, because the caller reads it only after
// the jump.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings about damaged data are tolerated, except the data ending before
// the picture does: libjpeg would fill the rest with grey and call it done.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    // Non-negative levels are trace messages. Negative ones are warnings and are counted in
    // num_warnings.
    if (level >= 0) return;
    ++cinfo->err->num_warnings;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
        auto* error = reinterpret_cast<JpegError*>(cinfo->err);
        // The text is set by hand, because format_message is not called on this path.
        qstrncpy(error->message, "truncated data", sizeof error->message);
        std::longjmp(error->jump, 1);
    }
}

// Nothing is printed; messages reach the caller only through JpegError::message.
void jpegOutputMessage(j_common_ptr) {}

// Installs the standard handlers, then replaces the three that would print or exit. message starts
// empty, so a failure before any formatting yields empty parentheses.
void initJpegError(JpegError& error) {
    jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    error.pub.emit_message = jpegEmitMessage;
    error.pub.output_message = jpegOutputMessage;
    error.message[0] = '\0';
}

QString jpegReason(const JpegError& error) {
    return QStringLiteral("Invalid JPEG file (%1)").arg(QString::fromLatin1(error.message));
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// These colour spaces match ARGB32 as it lies in memory. The X forms are used for writing, where
// libjpeg ignores the fourth byte.
constexpr J_COLOR_SPACE kJpegArgb = JCS_EXT_BGRA;
constexpr J_COLOR_SPACE kJpegXrgb = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kJpegArgb = JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kJpegXrgb = JCS_EXT_XRGB;
#endif

bool jpegReadHeader(jpeg_decompress_struct* cinfo, JpegError* error, const uchar* data, unsigned long size) {
    // jpeg_create_decompress also sits inside the setjmp scope, so a failure there returns false
    // as well. decodeJpeg zeroes the struct beforehand so that its guard can run in every case.
    if (setjmp(error->jump)) return false;
    jpeg_create_decompress(cinfo);
    // The source reads the caller's bytes in place, so they must stay alive until decoding ends.
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    return true;
}

// CMYK rows arrive in `cmykRow` and are converted; all others are decoded
// straight into the image's lines.
bool jpegReadRows(jpeg_decompress_struct* cinfo, JpegError* error, uchar* bits, qsizetype bytesPerLine,
                  uchar* cmykRow) {
    // jpeg_start_decompress needs its own setjmp because the one in jpegReadHeader belongs to a
    // frame that has already returned.
    if (setjmp(error->jump)) return false;
    jpeg_start_decompress(cinfo);
    const bool inverted = cinfo->saw_Adobe_marker; // Adobe writes CMYK inverted
    for (JDIMENSION y = 0; y < cinfo->output_height; ++y) {
        uchar* line = bits + qsizetype(y) * bytesPerLine;
        JSAMPROW row = cmykRow ? cmykRow : line;
        // A short read becomes a libjpeg error, so it ends at the setjmp above instead of leaving
        // rows unfilled.
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) ERREXIT(cinfo, JERR_INPUT_EOF);
        if (!cmykRow) continue;
        QRgb* target = reinterpret_cast<QRgb*>(line);
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x) {
            const uchar* p = cmykRow + x * 4;
            const int c = inverted ? p[0] : 255 - p[0];
            const int m = inverted ? p[1] : 255 - p[1];
            const int ye = inverted ? p[2] : 255 - p[2];
            const int k = inverted ? p[3] : 255 - p[3];
            // Each colour is scaled by the black term. Inverted bytes {255, 128, 0, 255} give red
            // 255, green 128×255/255 = 128 and blue 0. A k of 128 would instead give red
            // 255×128/255 = 128.
            target[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
        }
    }
    return true;
}

bool decodeJpeg(const QByteArray& bytes, DecodedPicture& out, QString* error) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegError jerr;
    initJpegError(jerr);
    cinfo.err = &jerr.pub;
    // The guard destroys the struct on every return, including after a failure inside
    // jpegReadHeader.
    struct Guard {
        jpeg_decompress_struct* cinfo;
        ~Guard() { jpeg_destroy_decompress(cinfo); }
    } guard{&cinfo};
    if (!jpegReadHeader(&cinfo, &jerr, reinterpret_cast<const uchar*>(bytes.constData()),
                        (unsigned long)bytes.size()))
        return fail(error, jpegReason(jerr));
    // The dimensions are known once the header is read, so an oversized picture is refused before
    // any pixel memory is taken.
    if (!sizeAllowed(cinfo.image_width, cinfo.image_height)) return fail(error, tooLarge());
    // YCCK is requested as CMYK so libjpeg converts it, and both then take the per-row conversion
    // path.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : kJpegArgb;
    QImage image(int(cinfo.image_width), int(cinfo.image_height), QImage::Format_ARGB32);
    if (image.isNull()) return fail(error, QStringLiteral("Out of memory"));
    // A scratch row of four bytes per pixel, left empty for pictures that are not CMYK.
    std::vector<uchar> cmykRow(cmyk ? size_t(cinfo.image_width) * 4 : 0);
    if (!jpegReadRows(&cinfo, &jerr, image.bits(), image.bytesPerLine(), cmyk ? cmykRow.data() : nullptr))
        return fail(error, jpegReason(jerr));
    out.format = Format::Jpeg;
    out.size = image.size();
    out.image = std::move(image);
    return true;
}

// Compressed bytes go straight into a QByteArray, so no buffer of libjpeg's
// own outlives an error.
struct JpegDestination {
    // pub must stay the first member, since libjpeg hands back only cinfo->dest and the callbacks
    // cast it to the whole struct. The 16 KiB buffer is emptied into out each time it fills and
    // once more at the end.
    jpeg_destination_mgr pub;
    QByteArray* out;
    JOCTET buffer[16384];
};

void jpegInitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
}

boolean jpegEmptyOutput(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    // libjpeg calls this only when the buffer is full, so the whole buffer is appended. Returning
    // TRUE lets compression continue.
    dest->out->append(reinterpret_cast<const char*>(dest->buffer), qsizetype(sizeof dest->buffer));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
    return TRUE;
}

void jpegTermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    // Only the used part is appended; with 10000 bytes still free, 16384 − 10000 = 6384 bytes go
    // out.
    dest->out->append(reinterpret_cast<const char*>(dest->buffer),
                      qsizetype(sizeof dest->buffer - dest->pub.free_in_buffer));
}

bool jpegWriteRows(jpeg_compress_struct* cinfo, JpegError* error, JpegDestination* dest, const uchar* bits,
                   qsizetype bytesPerLine, int width, int height, int quality) {
    // Everything from creation to finish sits under one setjmp. Rows are read straight from the
    // image lines, and libjpeg advances next_scanline as the row counter.
    if (setjmp(error->jump)) return false;
    jpeg_create_compress(cinfo);
    cinfo->dest = &dest->pub;
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 4;
    cinfo->in_color_space = kJpegXrgb; // the alpha byte is skipped
    // jpeg_set_defaults must come after in_color_space, because its choices depend on that value.
    // Quality and optimize_coding are set after it so the defaults do not overwrite them.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    // Builds Huffman tables fitted to this picture, giving a smaller file for extra time.
    cinfo->optimize_coding = TRUE;
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        // The const_cast exists only because JSAMPROW is non-const; libjpeg reads these rows.
        JSAMPROW row = const_cast<uchar*>(bits + qsizetype(cinfo->next_scanline) * bytesPerLine);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

// ---------------------------------------------------------------- GIF

struct GifReader {
    // A read cursor over the caller's bytes, used by giflib's input callback.
    const uchar* data;
    qsizetype size;
    qsizetype pos;
};

int gifRead(GifFileType* gif, GifByteType* target, int count) {
    auto* reader = static_cast<GifReader*>(gif->UserData);
    // Copies only what remains, and nothing for a negative count: with 10 bytes left and 16 asked,
    // 10 are copied and 10 is returned to giflib.
    const int n = int(std::min<qsizetype>(std::max(count, 0), reader->size - reader->pos));
    if (n > 0) std::memcpy(target, reader->data + reader->pos, size_t(n));
    reader->pos += n;
    return n;
}

int gifWrite(GifFileType* gif, const GifByteType* data, int count) {
    // UserData here is the output QByteArray given to EGifOpen, and the full count is reported as
    // written.
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), count);
    return count;
}

QString gifReason(int code) {
    // A null text is replaced, so the reason always has words in it.
    const char* text = GifErrorString(code);
    return QStringLiteral("Invalid GIF file (%1)").arg(QString::fromLatin1(text ? text : "unknown error"));
}

// Closes the decoder on every return from decodeGif. The close result is not used.
struct GifReadCloser {
    GifFileType* gif;
    ~GifReadCloser() {
        int code = 0;
        if (gif) DGifCloseFile(gif, &code);
    }
};

// Graphic control extension as it applies to the next image.
struct GifControl {
    // The defaults mean no delay, no disposal given and no transparent index. decodeGif resets to
    // them after each image, so a control block affects only the image that follows it.
    int delayCs = 0;
    int disposal = 0;
    int transparent = -1;
};

// Reads one extension; a graphic control block lands in `control`, the loop
// count of an application extension for animations in `loopCount`.
bool gifReadExtension(GifFileType* gif, GifControl& control, int& loopCount) {
    int code = 0;
    GifByteType* block = nullptr;
    // block points to a length byte followed by that many data bytes, and giflib sets it to null
    // after the last sub-block, which ends the loop.
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    bool first = true;
    bool looping = false;
    while (block) {
        const int length = block[0];
        const GifByteType* data = block + 1;
        // Only the first sub-block of a graphic control extension counts, and only if it has four
        // bytes: flags, a little-endian delay in hundredths of a second, and a transparent index.
        // Flags 0x09 give disposal (0x09 >> 2) & 7 = 2 with transparency on.
        if (code == GRAPHICS_EXT_FUNC_CODE && first && length >= 4) {
            control.disposal = (data[0] >> 2) & 0x07;
            control.delayCs = data[1] | (data[2] << 8);
            control.transparent = (data[0] & 0x01) ? data[3] : -1;
        } else if (code == APPLICATION_EXT_FUNC_CODE) {
            // The first sub-block names the application. A later sub-block starting with 1 carries
            // the little-endian loop count, so bytes 1, 0x10, 0x00 give 16.
            if (first)
                looping = length == 11 && (std::memcmp(data, "NETSCAPE2.0", 11) == 0 ||
                                           std::memcmp(data, "ANIMEXTS1.0", 11) == 0);
            else if (looping && length >= 3 && data[0] == 1)
                loopCount = data[1] | (data[2] << 8);
        }
        first = false;
        // Every sub-block is fetched even when it is ignored, which moves giflib on to the next
        // record.
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// Reads one image's palette indices, then maps them to ARGB32 using the pending control block.
// pixelBudget is shared across frames and shrinks by each frame's area before any memory for that
// frame is taken.
bool gifReadFrame(GifFileType* gif, const GifControl& control, qint64& pixelBudget, GifFrame& frame,
                  QString* error) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return fail(error, gifReason(gif->Error));
    const GifImageDesc& desc = gif->Image;
    if (!sizeAllowed(desc.Width, desc.Height)) return fail(error, tooLarge());
    const qint64 pixels = qint64(desc.Width) * desc.Height;
    // Under the 2^28 budget, 268 frames of 1000×1000 fit; only 435,456 pixels remain after them,
    // so a 269th frame of that size is refused.
    if (pixels > pixelBudget) return fail(error, tooLarge());
    pixelBudget -= pixels;
    // A local colour table takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return fail(error, QStringLiteral("Invalid GIF file (no colour table)"));

    const int width = desc.Width;
    const int height = desc.Height;
    // pixels is at most 2^28 here, so the size_t cast and the row offsets stay in range.
    std::vector<GifPixelType> indices(static_cast<size_t>(pixels));
    auto readLine = [&](int y) {
        return DGifGetLine(gif, indices.data() + qsizetype(y) * width, width) != GIF_ERROR;
    };
    if (desc.Interlace) {
        // Interlaced rows arrive as every 8th row from 0, every 8th from 4, every 4th from 2 and
        // every 2nd from 1, and each is put back at its true row. A height of 5 reads rows 0, 4,
        // 2, 1, 3.
        static constexpr int kOffset[] = {0, 4, 2, 1};
        static constexpr int kJump[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kOffset[pass]; y < height; y += kJump[pass])
                if (!readLine(y)) return fail(error, gifReason(gif->Error));
    } else {
        for (int y = 0; y < height; ++y)
            if (!readLine(y)) return fail(error, gifReason(gif->Error));
    }

    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return fail(error, QStringLiteral("Out of memory"));
    for (int y = 0; y < height; ++y) {
        const GifPixelType* source = indices.data() + qsizetype(y) * width;
        QRgb* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int index = source[x];
            // Transparency is tested first, so a transparent index past the table's end is still
            // transparent. The value −1 never matches an index.
            if (index == control.transparent)
                target[x] = 0;
            else if (index < map->ColorCount)
                target[x] = qRgb(map->Colors[index].Red, map->Colors[index].Green, map->Colors[index].Blue);
            else
                target[x] = qRgb(0, 0, 0); // an index past the table: drawn black
        }
    }
    frame.image = std::move(image);
    // rect keeps the frame's own position on the logical screen, which ToBitmap32 uses when
    // composing.
    frame.rect = QRect(desc.Left, desc.Top, width, height);
    frame.delayCs = control.delayCs;
    frame.disposal = control.disposal;
    return true;
}

// Walks the records up to the terminator. Extensions update the pending control block and the loop
// count, and each image becomes a frame that consumes the pending control.
bool decodeGif(const QByteArray& bytes, DecodedPicture& out, QString* error) {
    GifReader reader{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), 0};
    int code = 0;
    GifReadCloser closer{DGifOpen(&reader, gifRead, &code)};
    GifFileType* gif = closer.gif;
    if (!gif) return fail(error, gifReason(code));
    QSize screen(gif->SWidth, gif->SHeight);
    // A non-empty screen is checked here; an empty one is derived later from the frames.
    if (!screen.isEmpty() && !sizeAllowed(screen.width(), screen.height())) return fail(error, tooLarge());

    // All frames together get the budget of one picture.
    qint64 pixelBudget = kMaxPixels;
    std::vector<GifFrame> frames;
    // −1 means the file gave no loop count.
    int loopCount = -1;
    GifControl control;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return fail(error, gifReason(gif->Error));
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!gifReadExtension(gif, control, loopCount)) return fail(error, gifReason(gif->Error));
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            GifFrame frame;
            if (!gifReadFrame(gif, control, pixelBudget, frame, error)) return false;
            frames.push_back(std::move(frame));
            // A control block applies to one image only.
            control = GifControl();
        } else {
            return fail(error, QStringLiteral("Invalid GIF file (unknown record)"));
        }
    }
    if (frames.empty()) return fail(error, QStringLiteral("Invalid GIF file (no image)"));
    if (screen.isEmpty()) {
        // A zero logical screen: the canvas is what the frames cover.
        QRect covered;
        for (const GifFrame& frame : frames)
            covered |= frame.rect;
        // right() + 1 and bottom() + 1 include the origin, so a 20×20 frame at (10, 10) gives a
        // 30×30 screen, not 20×20.
        screen = QSize(std::max(covered.right() + 1, 1), std::max(covered.bottom() + 1, 1));
        if (!sizeAllowed(screen.width(), screen.height())) return fail(error, tooLarge());
    }

    out.format = Format::Gif;
    out.size = screen;
    out.frames = std::move(frames);
    out.loopCount = loopCount;
    // The still image is frame 0 composed on the screen, so callers that ignore frames still get a
    // picture of the screen's size.
    out.image = ToBitmap32(out, 0);
    if (out.image.isNull()) return fail(error, QStringLiteral("Out of memory"));
    return true;
}

// Draws a frame's opaque pixels on the canvas; its transparent ones leave
// the canvas as it is.
void drawGifFrame(QImage& canvas, const GifFrame& frame) {
    // The source is clipped to the smaller of the image and its rect, then to the canvas. A 40×40
    // frame at (80, 0) on a 100×100 canvas therefore writes canvas columns 80 to 99 from its own
    // columns 0 to 19.
    const QRect source(frame.rect.topLeft(), frame.image.size().boundedTo(frame.rect.size()));
    const QRect area = source.intersected(canvas.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Offsets subtract the source's top-left, because the frame image starts at its own (0,
        // 0).
        const QRgb* from = reinterpret_cast<const QRgb*>(frame.image.constScanLine(y - source.top())) +
                           (area.left() - source.left());
        QRgb* to = reinterpret_cast<QRgb*>(canvas.scanLine(y)) + area.left();
        for (int x = 0; x < area.width(); ++x)
            if (qAlpha(from[x]) != 0) to[x] = from[x];
    }
}

// libimagequant's speed by picture size: its default (4) takes seconds on
// big pictures, where the faster settings lose little visible quality.
struct QuantSpeed {
    // The entries are scanned in order, and the first whose maxPixels is not below the pixel count
    // gives the speed.
    qint64 maxPixels;
    int speed;
};
constexpr QuantSpeed kQuantSpeeds[] = {
    {qint64(256) * 256, 4},
    {qint64(1024) * 1024, 8},
    {kMaxPixels, 10},
};

int quantSpeed(qint64 pixels) {
    // 256 × 256 = 65,536, so a 200×200 picture gets speed 4, 500×500 = 250,000 gets 8 and
    // 2000×2000 gets 10.
    for (const QuantSpeed& entry : kQuantSpeeds)
        if (pixels <= entry.maxPixels) return entry.speed;
    return 10;
}

// A quantised frame: a palette of at most 256 colours, one index per pixel in row order, and the
// palette slot of alpha-0 pixels, or −1 if there is none.
struct IndexedFrame {
    std::vector<GifColorType> palette;
    std::vector<GifPixelType> indices;
    int transparent = -1;
};

struct LiqDeleter {
    // One deleter for the three libimagequant handle types, chosen by overload, so each unique_ptr
    // frees its handle on every return.
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

// Reduces the frame to at most 256 colours with Floyd-Steinberg dithering.
// Pixels with alpha 0 get a palette entry of their own, reserved before
// quantising, so the picture keeps up to 255 colours; any other alpha counts
// as opaque.
bool quantise(const QImage& argb, IndexedFrame& result, QString* error) {
    const int width = argb.width();
    const int height = argb.height();
    const size_t count = size_t(width) * size_t(height);
    // clear records which pixels had alpha 0, so that after remapping they can be forced to the
    // transparent slot.
    std::vector<uchar> rgba(count * 4);
    std::vector<bool> clear(count);
    bool anyClear = false;
    for (int y = 0; y < height; ++y) {
        const QRgb* source = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            uchar* p = rgba.data() + i * 4;
            if (qAlpha(source[x]) == 0) {
                p[0] = p[1] = p[2] = p[3] = 0;
                clear[i] = true;
                anyClear = true;
            } else {
                p[0] = uchar(qRed(source[x]));
                p[1] = uchar(qGreen(source[x]));
                p[2] = uchar(qBlue(source[x]));
                p[3] = 255;
            }
        }
    }

    const QString reason = QStringLiteral("Colour reduction failed");
    std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
    if (!attr) return fail(error, reason);
    liq_set_max_colors(attr.get(), 256);
    liq_set_speed(attr.get(), quantSpeed(qint64(count)));
    std::unique_ptr<liq_image, LiqDeleter> image(
        liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0));
    if (!image) return fail(error, reason);
    if (anyClear && liq_image_add_fixed_color(image.get(), liq_color{0, 0, 0, 0}) != LIQ_OK)
        return fail(error, reason);
    liq_result* raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw) return fail(error, reason);
    std::unique_ptr<liq_result, LiqDeleter> quantised(raw);
    // Full dithering, set on the result before remapping, which is when it is applied.
    liq_set_dithering_level(quantised.get(), 1.0f);
    result.indices.resize(count);
    if (liq_write_remapped_image(quantised.get(), image.get(), result.indices.data(), count) != LIQ_OK)
        return fail(error, reason);
    const liq_palette* palette = liq_get_palette(quantised.get());
    // A palette outside 1 to 256 entries could not be written as a GIF colour table, so it counts
    // as failure.
    if (!palette || palette->count == 0 || palette->count > 256) return fail(error, reason);

    result.palette.clear();
    result.transparent = -1;
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        result.palette.push_back(GifColorType{c.r, c.g, c.b});
        // The first entry with alpha 0 becomes the transparent slot, so a zero-alpha colour
        // returned at index 3 gives transparent 3.
        if (anyClear && c.a == 0 && result.transparent < 0) result.transparent = int(i);
    }
    // If no entry came back with alpha 0, a black slot is appended. A palette already holding 256
    // entries leaves no room, which fails.
    if (anyClear && result.transparent < 0) {
        if (result.palette.size() >= 256) return fail(error, reason);
        result.transparent = int(result.palette.size());
        result.palette.push_back(GifColorType{0, 0, 0});
    }
    if (!anyClear) return true;

    // The transparent entry is for alpha-0 pixels only: a visible pixel the
    // remapping put there takes the nearest visible entry instead.
    auto nearestVisible = [&](size_t i) {
        // Uses squared RGB distance over fully opaque entries only, and a tie keeps the lower
        // index. Pixel (10, 10, 10) is 300 away from both (0, 0, 0) and (20, 20, 20), so the first
        // of them wins.
        const uchar* p = rgba.data() + i * 4;
        int best = 0;
        int bestDistance = INT_MAX;
        for (int k = 0; k < int(palette->count); ++k) {
            const liq_color& c = palette->entries[k];
            if (c.a < 255) continue;
            const int dr = c.r - p[0], dg = c.g - p[1], db = c.b - p[2];
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) bestDistance = distance, best = k;
        }
        return GifPixelType(best);
    };
    // Clear pixels always take the transparent slot, wherever dithering had put them.
    for (size_t i = 0; i < count; ++i) {
        const int index = result.indices[i];
        if (clear[i])
            result.indices[i] = GifPixelType(result.transparent);
        else if (index == result.transparent || palette->entries[index].a < 255)
            result.indices[i] = nearestVisible(i);
    }
    return true;
}

struct GifWriteCloser {
    // Closes the encoder on early returns. EncodeGif clears gif before its own checked close, so
    // the file is closed once.
    GifFileType* gif;
    ~GifWriteCloser() {
        int code = 0;
        if (gif) EGifCloseFile(gif, &code);
    }
};

bool gifPutLoop(GifFileType* gif, int loopCount) {
    // The count is capped at 16 bits. 70000 becomes 0xFFFF and is stored little-endian after the
    // sub-block id 1.
    const int count = std::min(loopCount, 0xFFFF);
    const GifByteType loop[3] = {1, GifByteType(count & 0xFF), GifByteType(count >> 8)};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
           EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_ERROR &&
           EGifPutExtensionBlock(gif, 3, loop) != GIF_ERROR && EGifPutExtensionTrailer(gif) != GIF_ERROR;
}

// Writes an optional control block, then the image at (0, 0) with its own local colour table, one
// line at a time.
bool gifPutFrame(GifFileType* gif, const IndexedFrame& frame, int width, int height, int delayCs,
                 int disposal, bool withControl) {
    // A control block is written for animated files, or when this frame needs a delay or a
    // transparent index; a plain still picture gets none.
    if (withControl || delayCs != 0 || frame.transparent >= 0) {
        GraphicsControlBlock control;
        control.DisposalMode = disposal;
        control.UserInputFlag = false;
        // The delay is in hundredths of a second and must fit in 16 bits.
        control.DelayTime = std::clamp(delayCs, 0, 0xFFFF);
        control.TransparentColor = frame.transparent >= 0 ? frame.transparent : NO_TRANSPARENT_COLOR;
        GifByteType block[4];
        const size_t length = EGifGCBToExtension(&control, block);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block) == GIF_ERROR) return false;
    }
    // Colour tables hold a power of two entries, at least 2.
    int tableSize = 2;
    // 5 colours give a table of 8 and 200 give 256. The unused slots stay black.
    while (tableSize < int(frame.palette.size()))
        tableSize *= 2;
    std::vector<GifColorType> table(size_t(tableSize), GifColorType{0, 0, 0});
    std::copy(frame.palette.begin(), frame.palette.end(), table.begin());
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(tableSize, table.data()),
                                                                   GifFreeMapObject);
    if (!map) return false;
    // Every frame sits at the top-left corner, and EncodeGif makes the screen as large as the
    // largest frame.
    if (EGifPutImageDesc(gif, 0, 0, width, height, false, map.get()) == GIF_ERROR) return false;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        // giflib masks the line in place, hence the copy.
        std::copy_n(frame.indices.begin() + qsizetype(y) * width, width, line.begin());
        if (EGifPutLine(gif, line.data(), width) == GIF_ERROR) return false;
    }
    return true;
}

// ---------------------------------------------------------------- BMP, ICO

// Qt fills the missing rows of a cut-off bitmap with black and reports
// success; for uncompressed bitmaps the header tells how long the pixel data
// must be. Run-length data is left to Qt's reader.
bool bmpTruncated(const QByteArray& bytes) {
    // Header fields are little-endian at fixed offsets. The 12-byte core header stores 16-bit
    // sizes; larger headers store 32-bit sizes and a compression field.
    const uchar* d = reinterpret_cast<const uchar*>(bytes.constData());
    // Fewer than 26 bytes cannot hold the fields read below, so the file counts as cut off.
    if (bytes.size() < 26) return true;
    const qint64 offset = qFromLittleEndian<quint32>(d + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(d + 14);
    qint64 width = 0, height = 0, bits = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = qFromLittleEndian<quint16>(d + 18);
        height = qFromLittleEndian<qint16>(d + 20);
        bits = qFromLittleEndian<quint16>(d + 24);
    } else {
        // 34 bytes are needed to reach the end of the compression field, which starts at offset
        // 30.
        if (bytes.size() < 34) return true;
        width = qFromLittleEndian<qint32>(d + 18);
        height = qFromLittleEndian<qint32>(d + 22);
        bits = qFromLittleEndian<quint16>(d + 28);
        compression = qFromLittleEndian<quint32>(d + 30);
    }
    height = std::abs(height); // negative: rows stored top-down
    // Only these three compression values take the length check; any other value goes to Qt
    // unchecked.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed || !sizeAllowed(width, height) || bits < 1 || bits > 64)
        return false; // Qt judges these
    // Rows are padded to four bytes. Width 3 at 24 bits gives (72 + 31) / 32 × 4 = 12 bytes, so 10
    // rows need offset + 120 bytes.
    const qint64 stride = (width * bits + 31) / 32 * 4;
    // stride is at most 240,000 and height at most 30000, so the sum fits easily in qint64.
    return bytes.size() < offset + stride * height;
}

// Runs the BMP length test, then Qt's reader with an explicit format. The size is checked as
// announced by the header, when Qt reports one, and again as actually read.
bool decodeWithQt(const QByteArray& bytes, Format format, const char* qtFormat, const char* name,
                  DecodedPicture& out, QString* error) {
    if (format == Format::Bmp && bmpTruncated(bytes))
        return fail(error, QStringLiteral("Invalid BMP file (truncated data)"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormat);
    // size() comes from the header, so an oversized picture can be refused before Qt decodes it.
    const QSize announced = reader.size();
    if (announced.isValid() && !sizeAllowed(announced.width(), announced.height()))
        return fail(error, tooLarge());
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return fail(error,
                    QStringLiteral("Invalid %1 file (%2)").arg(QLatin1String(name), reader.errorString()));
    if (!sizeAllowed(image.width(), image.height())) return fail(error, tooLarge());
    out.format = format;
    // The result is stored as ARGB32, like every other decoder's.
    out.image = asArgb32(image);
    out.size = out.image.size();
    return true;
}

QByteArray encodeBmp(const QImage& argb, QString* error) {
    // The opaque form: colours kept, alpha dropped.
    QImage opaque = asArgb32(argb).copy();
    // Setting the top byte makes every pixel opaque, so that relabelling the image as RGB32 needs
    // no conversion.
    for (int y = 0; y < opaque.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(opaque.scanLine(y));
        for (int x = 0; x < opaque.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    opaque.reinterpretAsFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!opaque.save(&buffer, "BMP")) return failBytes(error, QStringLiteral("Could not write the bitmap"));
    return bytes;
}

// Adapters that give each save target the shared signature: PNG keeps alpha, GIF is a single frame
// with no loop extension, and JPEG uses quality 90.
QByteArray encodePngWithAlpha(const QImage& argb, QString* error) {
    return EncodePng(argb, true, error);
}
QByteArray encodeGifSingle(const QImage& argb, QString* error) {
    return EncodeGif({GifFrameOut{argb, 0}}, -1, error);
}
QByteArray encodeJpegDefault(const QImage& argb, QString* error) {
    return EncodeJpeg(argb, 90, error);
}

struct SaveTarget {
    const char* extension; // normalised: lower case, ".jpeg" as ".jpg"
    QByteArray (*encode)(const QImage&, QString*);
};
// Extensions not listed here, including none at all, fall back to BMP in SaveBitmapAs.
constexpr SaveTarget kSaveTargets[] = {
    {".png", encodePngWithAlpha},
    {".gif", encodeGifSingle},
    {".jpg", encodeJpegDefault},
};

// The folder is created first, with any missing parents, and then the bytes are written through
// SaveFileAtomic.
bool writeFile(const QString& fileName, const QByteArray& bytes, QString* error) {
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("Could not create the folder %1").arg(folder));
    return SaveFileAtomic(fileName, bytes, error);
}

} // namespace

// Compares the leading bytes with each magic in table order. Input shorter than a magic skips that
// entry, so empty input gives Unknown.
Format SniffFormat(const QByteArray& bytes) {
    for (const FormatInfo& info : kFormats)
        if (bytes.size() >= info.magicSize &&
            std::memcmp(bytes.constData(), info.magic, size_t(info.magicSize)) == 0)
            return info.format;
    return Format::Unknown;
}

// Returns the extension with its dot, or an empty string for a format with no table entry, such as
// Unknown.
QString FormatExtension(Format f) {
    for (const FormatInfo& info : kFormats)
        if (info.format == f) return QString::fromLatin1(info.extension);
    return {};
}

// Decodes into a local picture and moves it into out only on success. decodeGif fills its argument
// before its last check, so this keeps out untouched on failure.
bool Decode(const QByteArray& bytes, DecodedPicture& out, QString* error) {
    DecodedPicture picture;
    bool ok = false;
    switch (SniffFormat(bytes)) {
    case Format::Png:
        ok = decodePng(bytes, picture, error);
        break;
    case Format::Gif:
        ok = decodeGif(bytes, picture, error);
        break;
    case Format::Jpeg:
        ok = decodeJpeg(bytes, picture, error);
        break;
    case Format::Bmp:
        ok = decodeWithQt(bytes, Format::Bmp, "BMP", "BMP", picture, error);
        break;
    case Format::Ico:
        ok = decodeWithQt(bytes, Format::Ico, "ICO", "ICO", picture, error);
        break;
    case Format::Unknown:
        return fail(error, QStringLiteral("Unknown graphics format"));
    }
    if (ok) out = std::move(picture);
    return ok;
}

// For GIF, draws frames 0 to frame − 1 whose disposal is 0 or 1 onto a transparent canvas, then
// the requested frame; frames with other disposals are skipped. Frame 2 with disposals {1, 2, …}
// draws frame 0, skips frame 1 and then draws frame 2.
QImage ToBitmap32(const DecodedPicture& picture, int frame) {
    if (picture.format != Format::Gif) return asArgb32(picture.image);
    // An out-of-range frame or an empty screen yields a null image.
    if (frame < 0 || size_t(frame) >= picture.frames.size() || picture.size.isEmpty()) return {};
    QImage canvas(picture.size, QImage::Format_ARGB32);
    if (canvas.isNull()) return {};
    canvas.fill(0);
    for (int i = 0; i < frame; ++i)
        if (picture.frames[size_t(i)].disposal <= 1) drawGifFrame(canvas, picture.frames[size_t(i)]);
    drawGifFrame(canvas, picture.frames[size_t(frame)]);
    return canvas;
}

// Uses the same error callbacks as decoding, while pngWriteRows holds the setjmp.
QByteArray EncodePng(const QImage& argb, bool withAlpha, QString* error) {
    const QImage image = asArgb32(argb);
    if (image.isNull()) return failBytes(error, QStringLiteral("No picture to write"));
    if (!sizeAllowed(image.width(), image.height())) return failBytes(error, tooLarge());
    QByteArray bytes;
    PngIo io;
    io.out = &bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, pngError, pngWarning);
    if (!png) return failBytes(error, QStringLiteral("Out of memory"));
    png_infop info = png_create_info_struct(png);
    struct Guard {
        png_structp png;
        png_infop info;
        ~Guard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
    } guard{png, info};
    if (!info) return failBytes(error, QStringLiteral("Out of memory"));
    png_set_write_fn(png, &io, pngWrite, pngFlush);
    // One row buffer is reused for every line.
    std::vector<png_byte> row(size_t(image.width()) * (withAlpha ? 4 : 3));
    if (!pngWriteRows(png, info, image.constBits(), image.bytesPerLine(), image.width(), image.height(),
                      withAlpha, row.data()))
        return failBytes(error,
                         QStringLiteral("Could not write PNG (%1)").arg(QString::fromLatin1(io.message)));
    return bytes;
}

QByteArray EncodeJpeg(const QImage& argb, int quality, QString* error) {
    const QImage image = asArgb32(argb);
    if (image.isNull()) return failBytes(error, QStringLiteral("No picture to write"));
    if (!sizeAllowed(image.width(), image.height())) return failBytes(error, tooLarge());
    QByteArray bytes;
    // dest lives on the heap, which keeps its 16 KiB buffer off the stack.
    auto dest = std::make_unique<JpegDestination>();
    dest->pub.init_destination = jpegInitDestination;
    dest->pub.empty_output_buffer = jpegEmptyOutput;
    dest->pub.term_destination = jpegTermDestination;
    dest->out = &bytes;
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegError jerr;
    initJpegError(jerr);
    cinfo.err = &jerr.pub;
    // The guard destroys the struct on every return, including after a failure inside
    // jpegWriteRows.
    struct Guard {
        jpeg_compress_struct* cinfo;
        ~Guard() { jpeg_destroy_compress(cinfo); }
    } guard{&cinfo};
    if (!jpegWriteRows(&cinfo, &jerr, dest.get(), image.constBits(), image.bytesPerLine(), image.width(),
                       image.height(), std::clamp(quality, 1, 100)))
        return failBytes(error,
                         QStringLiteral("Could not write JPEG (%1)").arg(QString::fromLatin1(jerr.message)));
    return bytes;
}

// Converts and checks every frame, quantises each one, chooses one disposal for all, then writes
// the screen, the optional loop extension and the frames. The screen takes the largest width and
// the largest height, so frames of 100×50 and 60×80 give 100×80.
QByteArray EncodeGif(const std::vector<GifFrameOut>& frames, int loopCount, QString* error) {
    if (frames.empty()) return failBytes(error, QStringLiteral("No picture to write"));
    QSize screen;
    std::vector<QImage> images;
    for (const GifFrameOut& frame : frames) {
        images.push_back(asArgb32(frame.image));
        const QImage& image = images.back();
        if (image.isNull()) return failBytes(error, QStringLiteral("No picture to write"));
        if (!sizeAllowed(image.width(), image.height())) return failBytes(error, tooLarge());
        screen = screen.expandedTo(image.size());
    }

    std::vector<IndexedFrame> indexed(frames.size());
    bool anyTransparent = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!quantise(images[i], indexed[i], error)) return {};
        anyTransparent = anyTransparent || indexed[i].transparent >= 0;
    }
    // Each frame is a whole picture: in an animation with transparency every
    // frame is cleared before the next, so no frame shows through another's
    // transparent pixels; without transparency frames simply cover each other.
    const bool animated = frames.size() > 1;
    // A still picture gets 0; an animation with any transparent frame gets 2, otherwise 1.
    const int disposal = !animated ? 0 : anyTransparent ? 2 : 1;

    QByteArray bytes;
    int code = 0;
    GifWriteCloser closer{EGifOpen(&bytes, gifWrite, &code)};
    GifFileType* gif = closer.gif;
    const QString reason = QStringLiteral("Could not write GIF");
    if (!gif) return failBytes(error, reason);
    // Selects the newer GIF version, which the extension blocks need.
    EGifSetGifVersion(gif, true);
    // The screen has 8 bits of colour resolution and no global colour table, since every frame
    // carries its own.
    if (EGifPutScreenDesc(gif, screen.width(), screen.height(), 8, 0, nullptr) == GIF_ERROR)
        return failBytes(error, reason);
    if (loopCount >= 0 && !gifPutLoop(gif, loopCount)) return failBytes(error, reason);
    for (size_t i = 0; i < frames.size(); ++i)
        if (!gifPutFrame(gif, indexed[i], images[i].width(), images[i].height(), frames[i].delayCs, disposal,
                         animated))
            return failBytes(error, reason);
    // The closer is disarmed so the close result can be checked here, and this close writes the
    // file's final bytes.
    closer.gif = nullptr;
    if (EGifCloseFile(gif, &code) == GIF_ERROR) return failBytes(error, reason);
    return bytes;
}

// Picks the encoder by extension, with BMP as the default, and writes only if encoding produced
// bytes. An encoder failure has already set error.
bool SaveBitmapAs(const QImage& argb, const QString& fileName, QString* error) {
    const QString extension = normalisedExtension(fileName);
    QByteArray (*encode)(const QImage&, QString*) = encodeBmp;
    for (const SaveTarget& target : kSaveTargets)
        if (extension == QLatin1String(target.extension)) encode = target.encode;
    const QByteArray bytes = encode(argb, error);
    return !bytes.isEmpty() && writeFile(fileName, bytes, error);
}

// When the extension matches the sniffed format, the bytes are written unchanged. Otherwise they
// are decoded and re-encoded from frame 0, so an animated GIF saved under another extension keeps
// only its first frame.
bool SaveGraphicAs(const QByteArray& bytes, const QString& fileName, QString* error) {
    const Format format = SniffFormat(bytes);
    if (format == Format::Unknown) return fail(error, QStringLiteral("Unknown graphics format"));
    if (normalisedExtension(fileName) == FormatExtension(format)) return writeFile(fileName, bytes, error);
    DecodedPicture picture;
    if (!Decode(bytes, picture, error)) return false;
    return SaveBitmapAs(ToBitmap32(picture, 0), fileName, error);
}

// Any pixel with nonzero alpha becomes fully opaque and alpha-0 pixels stay fully transparent,
// with RGB kept in both cases: 0x80112233 becomes 0xFF112233, and 0x00112233 is unchanged.
QImage AlphaMask(const QImage& argb) {
    QImage mask = asArgb32(argb).copy();
    for (int y = 0; y < mask.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            line[x] = qAlpha(line[x]) ? (line[x] | 0xFF000000u) : (line[x] & 0x00FFFFFFu);
    }
    return mask;
}

} // namespace pl::codecs
