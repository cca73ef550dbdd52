// Large data through an application's draw handler: the whole redraw (the
// handler computing and plotting N points) and the paint into a 1000 x 800
// picture, after the first redraw has grown the block to what the figure
// needs; N = 1e5 and 1e6 (the argument).
#include <benchmark/benchmark.h>

#include <QImage>
#include <string>

#include "bench/figure_bench.h"
#include "bench/offscreen_main.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/redraw.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/vz/vz_parser.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

// vzrun's largest block.
constexpr int64_t kLargestBlock = int64_t{128} << 20;

std::string SineApplication(int64_t points) {
  return "title \"large\"\nfunctions {@\nfunction show\n  x = linspace(0, 100, " + std::to_string(points) +
         ");\n  plot(x, sin(x), 'b');\n@}\nfigure \"Large\"\ndraw show\n";
}

void RedrawLargeCurve(benchmark::State& state) {
  TestFramework fw;
  fw.setLargestBlock(kLargestBlock);
  int32_t id = -1;
  const std::string text = SineApplication(state.range(0));
  bench::CheckFigure(LoadAppText(fw.holder(), &id, "large", -1, nullptr, text.data(),
                                 static_cast<int32_t>(text.size()), nullptr, 0, false, nullptr, nullptr) == 0);
  ResizeInstanceView(fw.holder(), id, 0, 1000, 0, 800);
  bench::CheckFigure(StartInstance(fw.holder(), id) == 0);
  QImage image(1000, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    bench::CheckFigure(RedrawInstance(fw.holder(), id) == 0);
    shell::PainterDevice device(&image);
    PaintFigureOn(fw.ctx(), id, &shell::ScreenDrawingCallbacks, device.user());
  }
  state.counters["block MiB"] = double(fw.blockSize()) / 1048576.0;
  state.counters["growths"] = fw.growths();
}
BENCHMARK(RedrawLargeCurve)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The paint alone, the list made once.
void PaintLargeCurve(benchmark::State& state) {
  TestFramework fw;
  fw.setLargestBlock(kLargestBlock);
  int32_t id = -1;
  const std::string text = SineApplication(state.range(0));
  bench::CheckFigure(LoadAppText(fw.holder(), &id, "large", -1, nullptr, text.data(),
                                 static_cast<int32_t>(text.size()), nullptr, 0, false, nullptr, nullptr) == 0);
  ResizeInstanceView(fw.holder(), id, 0, 1000, 0, 800);
  bench::CheckFigure(StartInstance(fw.holder(), id) == 0);
  QImage image(1000, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    shell::PainterDevice device(&image);
    PaintFigureOn(fw.ctx(), id, &shell::ScreenDrawingCallbacks, device.user());
  }
}
BENCHMARK(PaintLargeCurve)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv); }
