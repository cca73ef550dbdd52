// Figures drawn from their display lists.
//   MillionPointCurve: one part holding a curve of 1e6 points, through
//     DrawSubplotItems, on a device whose Polyline returns at once: the
//     renderer's own cost (target: at most 5 ns per point).
//   FourCurvesIntoPicture: a 2 x 2 figure of 10,000-point curves painted
//     whole (window background, parts, axes) into a 1000 x 800 picture
//     (target: at most 10 ms).
//   GridsAndLegendIntoPicture: a 2 x 2 figure of decorations painted whole
//     into a 1000 x 800 picture: linear x and y grids with a 10-entry
//     legend, a logarithmic x and y grid, a polar plot with both grids, and
//     full z-plane and Nichols grid objects (target: at most 5 ms).
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "bench/figure_bench.h"
#include "bench/offscreen_main.h"
#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/subplot_layout.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "render_bench: check at line %d failed\n", line);
  std::abort();
}

// Calls with the whole curve.
int polylineCalls = 0;

void MillionPointCurve(benchmark::State& state) {
  constexpr double kPoints = 1e6;
  TestFramework fw(int64_t{256} << 20);
  fw.setLargestBlock(int64_t{1} << 30);
  Check(fw.EnableFigureWindows() == 0);
  const int plotted = fw.RunInFigure("plot(1:1e6, sin((1:1e6) / 1000))");
  if (plotted != 0) std::fprintf(stderr, "%d %s\n", plotted, fw.err().c_str());
  Check(plotted == 0);
  const int32_t id = fw.ctx()->currentInstance;
  ResizeInstanceView(fw.holder(), id, 0, 1000, 0, 800);
  DrawingCallbacks device{};
  device.Polyline = [](const double*, const double*, int n, const StyleRecord*, void*) {
    if (n == 1000000) ++polylineCalls;
  };
  int32_t data = 0;
  int64_t bytes = 0;
  GetLargestFreePlotBlock(FrameworkPlotMemory(fw.ctx()), &data, &bytes);
  state.counters["scratch MiB"] = double(bytes) / 1048576.0;
  polylineCalls = 0;
  for (auto _ : state) {
    int32_t index = 0;
    DrawSubplotItems(fw.ctx(), id, &index, false, &device, nullptr);
    Check(index > 0);
  }
  // The curve must have been drawn, not skipped for lack of scratch.
  Check(polylineCalls == int(state.iterations()));
  state.counters["per point"] = benchmark::Counter(
      kPoints * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(MillionPointCurve)->Unit(benchmark::kMillisecond);

void FourCurvesIntoPicture(benchmark::State& state) {
  TestFramework fw;
  bench::OpenFourSubplotFigure(fw, "figure; x = 1:10000; y = sin(x / 100) + 0.1 * sin(x / 3);");
  bench::FillFourSubplots(fw, "plot(x, y)");
  ResizeInstanceView(fw.holder(), 0, 0, 1000, 0, 800);
  QImage image(1000, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    shell::PainterDevice device(&image);
    PaintFigureParts(fw.ctx(), 0, &shell::ScreenDrawingCallbacks, device.user());
  }
}
BENCHMARK(FourCurvesIntoPicture)->Unit(benchmark::kMillisecond);

// Appends a grid object (type 49 to 52: a header and a short style) to the
// display list being written.
void AppendGridObject(FrameworkContext* c, int type) {
  DisplayListWindow& w = c->window;
  Check(w.fill + 8 <= w.capacity);
  double* base = DisplayListWindowSlots(FrameworkPlotMemory(c), w);
  double* object = base + w.fill;
  object[0] = type;
  object[1] = object[2] = -1;
  object[3] = 4;
  StyleRecord style;
  InitStyleRecord(&style);
  WriteObjectStyle(base, w.fill, &style, true);
  w.fill += 8;
}

void GridsAndLegendIntoPicture(benchmark::State& state) {
  TestFramework fw;
  bench::OpenFourSubplotFigure(fw, "figure; x = 1:100; t = linspace(0, 6.28, 100);");
  const char* parts[4] = {
      "plot(x, sin(x / 10)); plotoption('xgrid'); plotoption('ygrid'); plotoption('legend');"
      "legend([sprintf('entry %d\\n', 1:9) 'entry 10'])",
      "scale('loglog'); plot(x, x .^ 2); plotoption('xgrid'); plotoption('ygrid')",
      "polar(t, 1 + t); plotoption('xgrid'); plotoption('ygrid')",
      "plot([-10 1.5], [-1.5 5]); plotoption('fullgrid')",
  };
  // Every part starts as a new figure's first part does.
  InstanceRecord* record = FindInstanceRecord(fw.ctx(), 0);
  for (int s = 1; s < 4; ++s) InitSubplot(&record->subplots[s]);
  bench::WriteFourSubplots(fw, parts);
  AppendGridObject(fw.ctx(), 49);
  AppendGridObject(fw.ctx(), 52);
  CommitDisplayList(FrameworkPlotMemory(fw.ctx()), &fw.ctx()->window);
  ResizeInstanceView(fw.holder(), 0, 0, 1000, 0, 800);
  QImage image(1000, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    shell::PainterDevice device(&image);
    PaintFigureParts(fw.ctx(), 0, &shell::ScreenDrawingCallbacks, device.user());
  }
}
BENCHMARK(GridsAndLegendIntoPicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv); }
