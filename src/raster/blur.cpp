#include "raster/blur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pl::raster {

namespace {

constexpr int MaxTaps = 256;

// Convolves lines with the symmetric kernel. Each line is copied into a
// buffer with n - 1 zeros on either side, so the edges need no special case,
// and runs of positions whose whole window holds one value are copied rather
// than summed: they are most of a typical shadow mask, and copying keeps
// flat areas exact.
class LineBlur {
  public:
    explicit LineBlur(const BlurKernel& kernel) : m_n(int(kernel.weights.size())) {
        for (double w : kernel.weights)
            m_w.push_back(float(w));
    }

    void run(const float* in, float* out, int len) {
        const int half = m_n - 1, span = 2 * half;
        const int padded = len + span;
        m_pad.assign(std::size_t(padded), 0.0f);
        std::copy(in, in + len, m_pad.begin() + half);
        // m_runEnd[i]: last index of the run of equal values holding i.
        m_runEnd.resize(std::size_t(padded));
        m_runEnd[std::size_t(padded - 1)] = padded - 1;
        for (int i = padded - 2; i >= 0; --i)
            m_runEnd[std::size_t(i)] =
                m_pad[std::size_t(i)] == m_pad[std::size_t(i) + 1] ? m_runEnd[std::size_t(i) + 1] : i;
        const auto flat = [&](int x) { return m_runEnd[std::size_t(x)] >= x + span; };

        const float* p = m_pad.data() + half; // p[x] is in[x]; p[-half .. len + half) valid
        int x = 0;
        while (x < len) {
            if (flat(x)) {
                out[x] = p[x];
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < len && !flat(end))
                ++end;
            // Tap-major so the inner loops run over contiguous memory.
            const float w0 = m_w[0];
            for (int i = x; i < end; ++i)
                out[i] = w0 * p[i];
            for (int k = 1; k < m_n; ++k) {
                const float w = m_w[std::size_t(k)];
                const float* left = p - k;
                const float* right = p + k;
                for (int i = x; i < end; ++i)
                    out[i] += w * (left[i] + right[i]);
            }
            x = end;
        }
    }

  private:
    int m_n;
    std::vector<float> m_w;
    std::vector<float> m_pad;
    std::vector<int> m_runEnd;
};

} // namespace

BlurKernel BlurKernel::Make(double radius, double flood) {
    BlurKernel k;
    const double r = std::max(0.0, radius);
    const int n = std::min(MaxTaps, int(std::ceil(r)) + 1);
    double norm = 0;
    for (int i = 0; i < n; ++i) {
        const double w = (r + 1 - i) * (r + 1 - i);
        k.weights.push_back(w);
        norm += i == 0 ? w : 2 * w;
    }
    for (double& w : k.weights)
        w /= norm;
    const double f = std::clamp(flood, 0.0, 1.0);
    if (f > 0) {
        const double g = (r + 1) / (r + 1 - f * r);
        k.gain = g * g;
    }
    return k;
}

void BlurChannel(std::uint8_t* data, int width, int height, int stride, int step, double radius, double flood,
                 bool inverted) {
    if (!data || width <= 0 || height <= 0 || !(radius > 0)) return;
    const BlurKernel kernel = BlurKernel::Make(radius, flood);
    LineBlur line(kernel);

    // Rows first, written transposed so the column pass runs over rows too.
    const std::size_t w = std::size_t(width), h = std::size_t(height);
    std::vector<float> in(std::max(w, h)), out(std::max(w, h));
    std::vector<float> columns(w * h); // columns[x * h + y]
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = data + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const int v = src[std::ptrdiff_t(x) * step];
            in[std::size_t(x)] = float(inverted ? 255 - v : v);
        }
        line.run(in.data(), out.data(), width);
        for (std::size_t x = 0; x < w; ++x)
            columns[x * h + std::size_t(y)] = out[x];
    }

    const double gain = kernel.gain;
    for (int x = 0; x < width; ++x) {
        line.run(columns.data() + std::size_t(x) * h, out.data(), height);
        std::uint8_t* dst = data + std::ptrdiff_t(x) * step;
        for (int y = 0; y < height; ++y) {
            const double v = inverted ? 255.0 - out[std::size_t(y)] : out[std::size_t(y)];
            dst[std::ptrdiff_t(y) * stride] = std::uint8_t(std::clamp(std::lround(gain * v), 0L, 255L));
        }
    }
}

} // namespace pl::raster
