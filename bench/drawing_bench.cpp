// The picture device under the load of a figure: a long curve and many
// labels on a 1000 x 800 picture.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "bench/offscreen_main.h"
#include "figures/styles.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"

namespace {

using namespace oxe;
using namespace oxe::shell;

// The picture, device, points and style are set up once, so the timed loop holds only the drawing
// call; each pass paints over the last.
void Polyline10000Points(benchmark::State& state) {
  QImage image(1000, 800, QImage::Format_RGB32);
  image.fill(Qt::white);
  PainterDevice device(&image);
  std::vector<double> x(10000), y(10000);
  for (int i = 0; i < 10000; ++i) {
    // x runs from 0 to 999.9, about ten points per pixel column, and y stays within 80 to 720, so
    // the curve fits the picture.
    x[i] = i * 0.1;
    y[i] = 400 + 300 * std::sin(i * 0.01) + 20 * std::sin(i * 0.37);
  }
  StyleRecord style;
  InitStyleRecord(&style);
  style.color = 0xFFFF0000;
  for (auto _ : state) PainterPolyline(x.data(), y.data(), 10000, &style, device.user());
}
BENCHMARK(Polyline10000Points)->Unit(benchmark::kMillisecond);

// An iteration draws all 1000 labels, so its time in milliseconds reads as microseconds per label.
void Text1000Calls(benchmark::State& state) {
  QImage image(1000, 800, QImage::Format_RGB32);
  image.fill(Qt::white);
  PainterDevice device(&image);
  std::vector<std::string> labels;
  // Made before the loop to keep number formatting untimed; i = 1 gives "tick 0.250000".
  for (int i = 0; i < 1000; ++i) labels.push_back("tick " + std::to_string(i * 0.25));
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const std::string& s = labels[i];
      // Twenty labels per row, 50 rows: i = 999 lands in column 19, row 49, at (932, 755).
      PainterText(20 + (i % 20) * 48, 20 + (i / 20) * 15, s.data(), int(s.size()), 1 | 4, nullptr,
              device.user());
    }
  }
}
BENCHMARK(Text1000Calls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv); }
