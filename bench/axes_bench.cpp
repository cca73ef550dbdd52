// Axes of a full figure painted into a picture: a 4 x 4 grid of framed
// subplots with linear and logarithmic axes, tick labels and axis titles on
// a 1000 x 800 picture.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>

#include "bench/offscreen_main.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "render/axes.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"

namespace {

using namespace oxe;
using namespace oxe::shell;

constexpr int kColumns = 4, kRows = 4, kWidth = 1000, kHeight = 800;

// Subplot k of the grid: linear, logarithmic x, logarithmic y, or both, in
// turn along each row.
void SetUpSubplot(SubplotRecord* s, int k, const FigureStyleTable& style,
                  const DrawingCallbacks* callbacks, void* user) {
  std::memset(s, 0, sizeof *s);
  InitSubplot(s);
  const double w = double(kWidth) / kColumns, h = double(kHeight) / kRows;
  const int column = k % kColumns, row = k / kColumns;
  UpdateSubplotMetrics(s, &style.fonts[1], &style.fonts[0], callbacks, user);
  SetSubplotViewport(s, column * w, (column + 1) * w, row * h, (row + 1) * h);
  const bool logX = k % 2 == 1, logY = (k / 2) % 2 == 1;
  s->scaleFlags = (logX ? ScaleLogX : 0) | (logY ? ScaleLogY : 0);
  s->currentMin[AxisX] = logX ? 1 : 0;
  s->currentMax[AxisX] = logX ? 1e4 : 10;
  s->currentMin[AxisY] = logY ? 1e-3 : -1;
  s->currentMax[AxisY] = logY ? 10 : 1;
  s->axisState[AxisX] = s->axisState[AxisY] = AxisAutomatic;
  ComputeScaleFactors(s, true, kAutomaticMargin);
  SetSubplotLabels(s, "time [s]", -1, "amplitude", -1, "", 0);
}

void AxesOf4x4Subplots(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  PainterDevice device(&image);
  const DrawingCallbacks* callbacks = &ScreenDrawingCallbacks;
  FigureStyleTable style;
  CopyDefaultFigureStyles(&style);
  SubplotRecord subplots[kColumns * kRows];
  for (int k = 0; k < kColumns * kRows; ++k) {
    SetUpSubplot(&subplots[k], k, style, callbacks, device.user());
  }
  const StyleRecord* frame = &style.styles[6];
  const FontRecord* labelFont = &style.fonts[1];
  for (auto _ : state) {
    for (SubplotRecord& s : subplots) {
      DrawAxes(&s, frame, labelFont, nullptr, nullptr, callbacks, device.user());
    }
  }
  state.counters["subplots"] = kColumns * kRows;
}
BENCHMARK(AxesOf4x4Subplots)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv); }
