// Contours and images under load.
//   Contour500x500: contour(z, [], 10) of a 500 x 500 grid through the
//     framework test host, clf first (target: at most 40 ms).
//   Image1000x1000: a 1000 x 1000 grey image through a 64-entry colour map,
//     bilinear, painted into a 1000 x 800 picture (target: at most 15 ms).
#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/offscreen_main.h"
#include "figures/subplot_record.h"
#include "render/image_objects.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Contour500x500(benchmark::State& state) {
  test::TestFramework fw;
  Check(fw.EnableFigureWindows() == 0);
  Check(fw.RunInFigure("[x, y] = meshgrid(linspace(-3, 3, 500)); "
                       "z = sin(x) .* cos(y) + 0.1 * x .* y; contour(z, [], 10)") == 0);
  for (auto _ : state) Check(fw.RunInFigure("clf; contour(z, [], 10)") == 0);
}
BENCHMARK(Contour500x500)->Unit(benchmark::kMillisecond);

void Image1000x1000(benchmark::State& state) {
  constexpr int kSide = 1000;
  // The object: flags (bilinear), rows, columns, extent, then the samples.
  std::vector<double> list = {10, -1, 0, 7 + kSide * kSide / 8, 4, kSide, kSide, 0, 0, 1000, 800};
  list.resize(list.size() + kSide * kSide / 8);
  auto* samples = reinterpret_cast<uint8_t*>(list.data() + 11);
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) samples[r * kSide + c] = uint8_t((r + 3 * c) & 0xFF);
  std::vector<double> map(3 * 64);
  for (int k = 0; k < 64; ++k) {
    map[k] = k / 63.0;
    map[64 + k] = 1 - k / 63.0;
    map[128 + k] = 0.5;
  }
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  const double plot[4] = {0, 1000, 0, 800};
  std::memcpy(s.plotArea, plot, sizeof plot);
  std::memcpy(s.subplotRect, plot, sizeof plot);
  s.xFactor = 1;
  s.xOffset = 0;
  s.yFactor = -1;
  s.yOffset = 800;
  s.scaleValid = 1;
  QImage image(1000, 800, QImage::Format_RGB32);
  image.fill(Qt::white);
  shell::PainterDevice device(&image);
  std::vector<double> scratch(1 << 20);
  const ListObject object{0, 10, int32_t(list.size() - 4), int32_t(list.size())};
  const ColorMap colours{map.data(), 64};
  for (auto _ : state)
    DrawImageObject(list.data(), object, &s, colours, scratch.data(), int64_t(scratch.size()),
                    &shell::ScreenDrawingCallbacks, device.user());
  Check(image.pixel(500, 400) != qRgb(255, 255, 255));
}
BENCHMARK(Image1000x1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv); }
