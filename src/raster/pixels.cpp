/*
 * Straight-alpha pixel arithmetic on ARGB32 layers, plus CRC-32 checksums of image content. Each
 * entry point converts its inputs to ARGB32 first, then walks the scanlines as QRgb arrays.
 * BlendOver applies BlendPixelOver to each overlapping pixel, and MultiplyAlpha applies ScaleAlpha
 * to every pixel. ImageCrc feeds the extension, the width and the pixel rows into Crc32. On x86-64
 * with a GCC-compatible compiler, Crc32 passes whole 16-byte blocks to a carry-less-multiplication
 * fold when the processor reports PCLMUL and SSE4.1, and gives the rest to zlib.
 */
#include "raster/pixels.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <zlib.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PL_FOLDED_CRC 1
#endif

namespace pl::raster {

namespace {

// An image already in ARGB32 is returned as it is, so through Qt's implicit sharing no pixels are
// copied.
QImage AsArgb32(const QImage& image) {
    return image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

// The in-place form for images that are written to: after it, scanLine gives ARGB32 rows.
void MakeArgb32(QImage& image) {
    if (image.format() != QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QRgb BlendPixelOver(QRgb lower, QRgb upper) {
    const unsigned ua = qAlpha(upper);
    if (ua == 255) return upper;
    if (ua == 0) return lower;
    const unsigned la = qAlpha(lower);
    // Everything scaled by 255 so that the division happens once, at the end:
    // the largest term is 255^3, well inside 32 bits.
    const unsigned wu = ua * 255, wl = la * (255 - ua), sum = wu + wl;
    auto channel = [&](unsigned cu, unsigned cl) { return (cu * wu + cl * wl + sum / 2) / sum; };
    return qRgba(int(channel(qRed(upper), qRed(lower))), int(channel(qGreen(upper), qGreen(lower))),
                 int(channel(qBlue(upper), qBlue(lower))), int((sum + 127) / 255));
}

QRgb ScaleAlpha(QRgb pixel, int overall) {
    // Fixed point with 24 fractional bits; the + 1 lets 255 keep every alpha.
    const std::uint64_t m = std::uint64_t(std::clamp(overall, 0, 255)) * (1u << 24) / 255 + 1;
    const auto a = unsigned((std::uint64_t(qAlpha(pixel)) * m) >> 24);
    // Only the top byte is replaced; the three colour bytes pass through unchanged.
    return (pixel & 0x00FFFFFFu) | (QRgb(a) << 24);
}

QImage NewLayer(QSize size) {
    // Negative sizes become 0; fill(0) makes every pixel transparent black.
    QImage layer(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32);
    layer.fill(0);
    return layer;
}

QImage RecoverAlpha(const QImage& onWhite, const QImage& onBlack) {
    Q_ASSERT(onWhite.size() == onBlack.size());
    const QImage white = AsArgb32(onWhite), black = AsArgb32(onBlack);
    // In release builds, where the assert is gone, unequal sizes fall back to the overlap.
    const int width = std::min(white.width(), black.width()),
              height = std::min(white.height(), black.height());
    QImage out = NewLayer(QSize(width, height));
    for (int y = 0; y < height; ++y) {
        const auto* w = reinterpret_cast<const QRgb*>(white.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(black.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int bc[3] = {qRed(b[x]), qGreen(b[x]), qBlue(b[x])};
            const int wc[3] = {qRed(w[x]), qGreen(w[x]), qBlue(w[x])};
            if (wc[0] < bc[0] || wc[1] < bc[1] || wc[2] < bc[2]) {
                // Not a pair one drawing can give (e.g. a drawing that
                // depends on the background): the black one stands.
                o[x] = b[x];
                continue;
            }
            int a[3], c[3];
            bool transparent = false;
            for (int i = 0; i < 3; ++i) {
                // A pixel of colour c and alpha a lies at c*a on black and c*a + (255 - a) on
                // white, so w - b = 255 - a. E.g. b = 64, w = 191 gives a = 128 and c = 128.
                a[i] = 255 - (wc[i] - bc[i]);
                // The loop stops at the first channel with alpha 0, before its colour is computed;
                // the transparent result then never reads c.
                if (a[i] == 0) {
                    transparent = true;
                    break;
                }
                // b <= a here, so the colour stays within 255.
                c[i] = (bc[i] * 255 + a[i] / 2) / a[i];
            }
            // The alpha is the truncated mean of the three channel alphas.
            o[x] = transparent ? 0 : qRgba(c[0], c[1], c[2], (a[0] + a[1] + a[2]) / 3);
        }
    }
    return out;
}

void BlendOver(QImage& lower, const QImage& upper, QPoint at) {
    if (lower.isNull() || upper.isNull()) return;
    MakeArgb32(lower);
    const QImage up = AsArgb32(upper);
    // Only the overlap is blended, so a negative `at` or an oversized upper image is clipped; with
    // no overlap the rectangle is empty and the loop does not run.
    const QRect area = QRect(at, up.size()) & lower.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The row pointer is moved back by at.x() so that u[x] takes the same x coordinate as the
        // lower image.
        const auto* u = reinterpret_cast<const QRgb*>(up.constScanLine(y - at.y())) - at.x();
        auto* l = reinterpret_cast<QRgb*>(lower.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            l[x] = BlendPixelOver(l[x], u[x]);
    }
}

void MultiplyAlpha(QImage& layer, double factor) {
    if (layer.isNull()) return;
    // The factor is rounded after clamping: 0.5 gives 128.
    const int overall = int(std::lround(std::clamp(factor, 0.0, 1.0) * 255));
    // ScaleAlpha with 255 keeps every alpha, so the conversion and the scan are skipped.
    if (overall == 255) return;
    MakeArgb32(layer);
    for (int y = 0; y < layer.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x)
            p[x] = ScaleAlpha(p[x], overall);
    }
}

QImage OverOpaque(const QImage& layer, std::uint32_t rgb) {
    const QImage in = AsArgb32(layer);
    QImage out(in.size(), QImage::Format_ARGB32);
    const unsigned bg[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    for (int y = 0; y < in.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < in.width(); ++x) {
            const unsigned a = qAlpha(s[x]);
            // Rounded linear mix: alpha 0 gives the background, alpha 255 the pixel's own colour.
            auto mix = [a](unsigned c, unsigned b) { return int((c * a + b * (255 - a) + 127) / 255); };
            o[x] = qRgb(mix(qRed(s[x]), bg[0]), mix(qGreen(s[x]), bg[1]), mix(qBlue(s[x]), bg[2]));
        }
    }
    return out;
}

QSize TrimmedSize(const QImage& layer) {
    const QImage in = AsArgb32(layer);
    // E.g. a layer whose only visible pixel is at (3,7) gives 4x8; transparent columns and rows on
    // the left and at the top are kept.
    int right = -1, bottom = -1; // last column and row with any alpha
    for (int y = 0; y < in.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = in.width() - 1; x >= 0; --x)
            if (qAlpha(p[x]) != 0) {
                right = std::max(right, x);
                bottom = y;
                break;
            }
    }
    if (right < 0) return QSize(0, 0);
    return QSize(right + 1, bottom + 1);
}

#ifdef PL_FOLDED_CRC
namespace {

// The instruction sets are enabled for these functions alone; canFoldCrc checks at run time that
// the processor has them before any of these functions is called.
#define PL_CLMUL __attribute__((target("pclmul,sse4.1")))

PL_CLMUL inline __m128i load(const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// One lane folded forward over 128 bits (or 512 with k1k2) and the next block added.
PL_CLMUL inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

// CRC-32 (the reflected polynomial 0xEDB88320) of whole 16-byte blocks, at
// least four, by carry-less multiplication: four lanes folded 64 bytes at a
// time, folded into one, reduced to 32 bits by Barrett reduction. `crc` and
// the result are the register as it stands, without zlib's inversions.
PL_CLMUL std::uint32_t foldedCrc(const unsigned char* p, std::size_t len,
                                std::uint32_t crc) {
    alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};
    // The incoming register is XORed into the low 32 bits of the first block. The caller must pass
    // at least 64 bytes in whole 16-byte blocks, because four blocks are loaded here without a
    // check.
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    len -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    // Four independent accumulators each take one 16-byte block of every 64-byte stride, so the
    // multiplications of different lanes do not wait on each other.
    for (; len >= 64; p += 64, len -= 64) {
        x1 = fold(x1, k, load(p));
        x2 = fold(x2, k, load(p + 16));
        x3 = fold(x3, k, load(p + 32));
        x4 = fold(x4, k, load(p + 48));
    }
    // Fewer than 64 bytes are left now; the lanes are merged, then single blocks are folded until
    // none remain.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = fold(x1, k, x2);
    x1 = fold(x1, k, x3);
    x1 = fold(x1, k, x4);
    for (; len >= 16; p += 16, len -= 16) x1 = fold(x1, k, load(p));
    // 128 bits to 64.
    __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x00), _mm_srli_si128(x, 4));
    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), k, 0x00);
    // The reduced register ends up in the second 32-bit element.
    return std::uint32_t(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool canFoldCrc() {
    // The static local is initialised once, on first use, in a thread-safe way; later calls only
    // read it.
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return yes;
}

} // namespace
#endif

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const Bytef*>(data);
#ifdef PL_FOLDED_CRC
    // Pages and keys run to kilobytes: the folded form takes the whole
    // 16-byte blocks in a small part of zlib's time, zlib the rest.
    if (size >= 64 && canFoldCrc()) {
        // E.g. size 1000: the folded path takes 992 bytes and zlib the last 8. The complements
        // convert between zlib's inverted form and the bare register that foldedCrc works on.
        const std::size_t blocks = size & ~std::size_t(15);
        crc = ~foldedCrc(bytes, blocks, ~crc);
        bytes += blocks;
        size -= blocks;
        if (size == 0) return crc;
    }
#endif
    // zlib takes the length as uInt; feed larger blocks in pieces.
    constexpr std::size_t chunk = std::numeric_limits<uInt>::max() / 2;
    do {
        const std::size_t n = std::min(size, chunk);
        crc = std::uint32_t(crc32(uLong(crc), bytes, uInt(n)));
        bytes += n;
        size -= n;
    } while (size > 0);
    return crc;
}

std::uint32_t ImageCrc(const QString& extension, const QImage& pixels, QSize size, std::uint32_t start) {
    // RGB32 is taken as it is: Qt stores it as 0xFFRRGGBB, so the alpha byte that is hashed is
    // 255.
    const QImage in = pixels.format() == QImage::Format_ARGB32 || pixels.format() == QImage::Format_RGB32
                          ? pixels
                          : pixels.convertToFormat(QImage::Format_ARGB32);
    // The size is limited to the image and made non-negative, so the row and column loops never
    // leave the image.
    const QSize used = size.boundedTo(in.size()).expandedTo(QSize(0, 0));
    const QByteArray ext = extension.toLatin1();
    std::uint32_t crc = Crc32(start, ext.constData(), std::size_t(ext.size()));
    // Bytes are written out explicitly, lowest first, so the checksum does not depend on the
    // host's byte order.
    const auto le = [](std::uint32_t v, unsigned char* out) {
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<unsigned char>(v >> (8 * i));
    };
    unsigned char head[4];
    // Only the width goes into the header; the height shows only as the number of row bytes that
    // follow.
    le(std::uint32_t(used.width()), head);
    crc = Crc32(crc, head, 4);
    // One buffer is reused for every row, with one Crc32 call per row.
    std::vector<unsigned char> row(std::size_t(used.width()) * 4);
    for (int y = 0; y < used.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = 0; x < used.width(); ++x)
            le(p[x], &row[std::size_t(x) * 4]);
        crc = Crc32(crc, row.data(), row.size());
    }
    return crc;
}

} // namespace pl::raster
