// The blur of shadows, glows and the blur effect: a separable kernel with
// quadratic weights and a flood gain.
#pragma once

#include <cstdint>
#include <vector>

namespace pl::raster {

struct BlurKernel {
    std::vector<double> weights; // tap 0 (centre) .. n-1, normalised
    double gain = 1;             // flood gain
    // Raw weight of tap i is (r + 1 - i)^2 with n = ceil(r) + 1 taps (at most
    // 256); normalised by w0 + 2 * (w1 + ... + wn-1). Gain
    // ((r + 1) / (r + 1 - f * r))^2, 1 for flood 0.
    static BlurKernel Make(double radius, double flood);
    // First weight divided by the gain (used by inner effects).
    double weightRatio() const { return weights.empty() ? 0 : weights[0] / gain; }
};

// Blurs one 8-bit channel in place: rows then columns, values outside count
// as 0, a window of equal values keeps its value. Output round(gain * v)
// limited to 255; inverted: the input is 255 - v and the output
// round(gain * (255 - v)) limited to 0..255. Radius 0 does nothing.
// `stride` is the distance in bytes between rows, `step` between pixels
// (4 to blur one channel of a 32-bit bitmap).
void BlurChannel(std::uint8_t* data, int width, int height, int stride, int step, double radius, double flood,
                 bool inverted);

} // namespace pl::raster
