#include "raster/transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace pl::raster {

namespace {

constexpr double LobeCount = 3.0;

double Lanczos(double x) {
    x = std::abs(x);
    if (x < 1e-12) return 1.0;
    if (x >= LobeCount) return 0.0;
    const double px = std::numbers::pi * x;
    return LobeCount * std::sin(px) * std::sin(px / LobeCount) / (px * px);
}

// The weights of the source samples around position `at` (in pixel-centre
// coordinates) along one axis, the kernel widened by `scale` when shrinking.
struct Taps {
    int first = 0;
    std::vector<double> weight;
    double total = 0; // including the taps that fall outside the layer

    void build(double at, double scale, int size) {
        const double reach = LobeCount * scale;
        const int lo = int(std::ceil(at - reach)), hi = int(std::floor(at + reach));
        weight.clear();
        total = 0;
        first = std::max(lo, 0);
        for (int k = lo; k <= hi; ++k) {
            const double w = Lanczos((k - at) / scale);
            total += w;
            if (k >= 0 && k < size) weight.push_back(w); // outside the layer is transparent
        }
    }
};

int Clamp255(double v) {
    return std::clamp(int(std::lround(v)), 0, 255);
}

} // namespace

bool SwapsOrMirrors(const QTransform& m) {
    constexpr double eps = 0.001;
    auto zero = [](double v) { return std::abs(v) < eps; };
    const bool diagonalZero = zero(m.m11()) && zero(m.m22());
    const bool offDiagonalZero = zero(m.m12()) && zero(m.m21());
    return (diagonalZero && !zero(m.m12()) && !zero(m.m21())) ||
           (offDiagonalZero && !zero(m.m11()) && !zero(m.m22()));
}

bool SwapsAxes(const QTransform& m) {
    constexpr double eps = 0.001;
    auto zero = [](double v) { return std::abs(v) < eps; };
    return zero(m.m11()) && zero(m.m22()) && !zero(m.m12()) && !zero(m.m21());
}

QImage TransformLayer(const QImage& layer, const QTransform& matrix, QSize outSize, const QRectF& centreOn,
                      QPointF shift) {
    QImage out(outSize.expandedTo(QSize(0, 0)), QImage::Format_ARGB32);
    out.fill(0);
    if (out.isNull() || layer.isNull()) return out;

    // Only the affine part counts; a projective matrix is not expected here.
    const double a = matrix.m11(), b = matrix.m21(), c = matrix.m12(), d = matrix.m22();
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::abs(det) < 1e-9) return out;

    const QImage src =
        layer.format() == QImage::Format_ARGB32 ? layer : layer.convertToFormat(QImage::Format_ARGB32);
    const int w = src.width(), h = src.height();

    // Forward: p' = (a x + b y + dx, c x + d y + dy) + offset, where the offset
    // centres the mapped rectangle's bounding box and then adds the shift.
    const QRectF bounds = matrix.mapRect(QRectF(0, 0, w, h));
    const QPointF offset = centreOn.center() - bounds.center() + shift;
    const double tx = matrix.dx() + offset.x(), ty = matrix.dy() + offset.y();
    // Inverse of the linear part.
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;

    // Kernel widening per source axis: how far one output pixel steps in it.
    const double scaleX = std::max(1.0, std::hypot(ia, ib));
    const double scaleY = std::max(1.0, std::hypot(ic, id));
    const double reachX = LobeCount * scaleX, reachY = LobeCount * scaleY;

    // Premultiplied source in floating point so colour never bleeds from
    // transparent pixels and the identity reproduces the input exactly.
    std::vector<std::array<double, 4>> pre(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            const double al = qAlpha(p) / 255.0;
            pre[std::size_t(y) * w + x] = {qRed(p) * al, qGreen(p) * al, qBlue(p) * al, double(qAlpha(p))};
        }
    }

    Taps tapsX, tapsY;
    for (int oy = 0; oy < out.height(); ++oy) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(oy));
        for (int ox = 0; ox < out.width(); ++ox) {
            const double px = ox + 0.5 - tx, py = oy + 0.5 - ty;
            const double sx = ia * px + ib * py - 0.5, sy = ic * px + id * py - 0.5;
            if (sx <= -reachX || sy <= -reachY || sx >= w - 1 + reachX || sy >= h - 1 + reachY) continue;
            tapsX.build(sx, scaleX, w);
            tapsY.build(sy, scaleY, h);
            if (tapsX.weight.empty() || tapsY.weight.empty()) continue;
            const double norm = tapsX.total * tapsY.total;
            if (std::abs(norm) < 1e-12) continue;

            double acc[4] = {0, 0, 0, 0};
            for (std::size_t j = 0; j < tapsY.weight.size(); ++j) {
                const auto* row = &pre[std::size_t(tapsY.first + int(j)) * w + tapsX.first];
                double racc[4] = {0, 0, 0, 0};
                for (std::size_t i = 0; i < tapsX.weight.size(); ++i)
                    for (int k = 0; k < 4; ++k)
                        racc[k] += row[i][k] * tapsX.weight[i];
                for (int k = 0; k < 4; ++k)
                    acc[k] += racc[k] * tapsY.weight[j];
            }
            const double alpha = std::clamp(acc[3] / norm, 0.0, 255.0);
            const int outAlpha = Clamp255(alpha);
            if (outAlpha == 0) continue;
            // Unpremultiply; the kernel's negative lobes may overshoot.
            auto colour = [&](int k) {
                return Clamp255(std::clamp(acc[k] / norm, 0.0, alpha) * 255.0 / alpha);
            };
            line[ox] = qRgba(colour(0), colour(1), colour(2), outAlpha);
        }
    }
    return out;
}

} // namespace pl::raster
