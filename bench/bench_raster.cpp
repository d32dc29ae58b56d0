// Rastering: the blur, the effects of a layer, an element's whole layer, and
// the codecs that write the generated images. bench/raster_peers.sh runs the
// same work through ImageMagick for comparison.
#include "model/plpanel.h"
#include "model/rastering.h"
#include "model/style.h"
#include "platform/codecs.h"
#include "raster/blur.h"
#include "raster/effects.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

using namespace pl;

namespace {

// A 640 x 480 picture with gradients, shapes and noise, like a photo-ish
// background, so codecs and the blur get realistic work.
QImage picture(QSize size = QSize(640, 480)) {
    QImage img(size, QImage::Format_ARGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // A linear congruential step from a fixed seed makes the noise the same on every run;
            // its top four bits give n from 0 to 15.
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 28);
            // Red rises with x, green with y and blue follows a wave, each clamped to 255: at x =
            // 320 of 640, red is 127 + n.
            row[x] = qRgba(std::min(255, x * 255 / size.width() + n), std::min(255, y * 255 / size.height() + n),
                           std::min(255, 128 + int(64 * std::sin(x * 0.05) + 64 * std::cos(y * 0.07)) / 2 + n), 255);
        }
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QRect(100, 80, 220, 160));
    // The second brush has alpha 160, so the rounded rectangle blends over both the ellipse and
    // the gradient.
    p.setBrush(QColor(20, 120, 220, 160));
    p.drawRoundedRect(QRect(300, 200, 260, 200), 30, 30);
    return img;
}

// bench/raster_peers.sh gives the peer the same picture.
const bool g_pictureWritten = [] {
    // The picture is saved only when the variable is set and non-empty; this runs during static
    // initialization, before any benchmark.
    const QByteArray path = qgetenv("PAGELOOM_BENCH_PICTURE");
    return !path.isEmpty() && codecs::SaveBitmapAs(picture(), QString::fromLocal8Bit(path));
}();

void BM_BlurChannel(benchmark::State& state) {
    const QImage source = picture();
    const double radius = double(state.range(0));
    for (auto _ : state) {
        // The copy shares data until bits() detaches it, so the copy is made, and timed, on every
        // iteration, and the source stays untouched.
        QImage img = source;
        // Starting one byte into the data with a pixel step of 4 makes the blur touch a single
        // channel of each pixel.
        raster::BlurChannel(img.bits() + 1, img.width(), img.height(), int(img.bytesPerLine()), 4, radius, 0, false);
        benchmark::DoNotOptimize(img.constBits());
    }
    // Items are counted in pixels, so results for the three radii compare per pixel.
    state.SetItemsProcessed(state.iterations() * std::int64_t(source.width()) * source.height());
}
BENCHMARK(BM_BlurChannel)->Arg(3)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

// Outer shadow, inner glow and the blur effect on a 640 x 480 layer.
void BM_ApplyEffects(benchmark::State& state) {
    // A transparent layer with one opaque rounded rectangle gives the shadow and glow an edge to
    // work from.
    QImage layer(640, 480, QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(40, 160, 60));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRect(40, 40, 560, 400), 24, 24);
    }
    raster::EffectSet fx;
    fx.outerShadow = {true, 120, 6, 80, 0, 0xFF000000u, 191};
    fx.innerGlow = {true, 0, 0, 50, 0, 0xFFFFFF80u, 191};
    fx.blur = {true, 0, 0, 15, 0, 0xFF000000u, 255};
    for (auto _ : state) {
        // ApplyEffects gets fresh copies of the image and the rect each iteration, since it is
        // passed both by reference.
        QImage img = layer;
        QRect inner = img.rect();
        raster::ApplyEffects(img, fx, inner);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_ApplyEffects)->Unit(benchmark::kMillisecond);

// An element's whole layer: drawn on white and black, alpha recovered,
// rounded corners, shadow, rotation.
void BM_RenderLayer(benchmark::State& state) {
    auto e = std::make_unique<TplPanel>();
    e->setBounds(0, 0, 400, 300);
    TStyle* s = e->style();
    s->setBackgroundColor(0x3050C0);
    s->setMargin(0, QStringLiteral("12"));
    s->borderRadius()->setCorner(0, QStringLiteral("20"));
    s->effects()->setEnabled(true);
    s->effects()->outerShadow()->setEnabled(true);
    // The argument chooses between no rotation and a 15 degree one.
    if (state.range(0)) s->effects()->setRotation(15);
    for (auto _ : state) {
        const TRasterLayer layer = RenderLayer(*e, 400, 300);
        benchmark::DoNotOptimize(layer.image.constBits());
    }
}
BENCHMARK(BM_RenderLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EncodePng(benchmark::State& state) {
    const QImage img = picture();
    std::size_t bytes = 0;
    // Only the size of the last encoding is kept; every iteration encodes the same picture.
    for (auto _ : state) bytes = std::size_t(codecs::EncodePng(img, true).size());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

void BM_EncodeGif(benchmark::State& state) {
    const QImage img = picture();
    std::size_t bytes = 0;
    // The list holds one picture, so a single frame is encoded.
    for (auto _ : state) bytes = std::size_t(codecs::EncodeGif({{img, 0}}).size());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeGif)->Unit(benchmark::kMillisecond);

void BM_EncodeJpeg(benchmark::State& state) {
    const QImage img = picture();
    std::size_t bytes = 0;
    for (auto _ : state) bytes = std::size_t(codecs::EncodeJpeg(img, 90).size());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond);

void BM_DecodePng(benchmark::State& state) {
    // The PNG is encoded once, outside the loop, so only decoding is timed.
    const QByteArray png = codecs::EncodePng(picture(), true);
    for (auto _ : state) {
        codecs::DecodedPicture d;
        benchmark::DoNotOptimize(codecs::Decode(png, d));
    }
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

} // namespace
