// Plot commands through the framework test host, as a command window and a
// drag loop run them: the frame, the worker, the bounds and, where the
// block is new, its growth.
//   PlotMillionPoints: plot(1:1e6, rand(1, 1e6)) typed in a command window
//     (target: at most 20 ns per point with bounds and growth).
//   FourSubplotFrame: a frame of four subplots, each with a curve of 10,000
//     points, appended to a fresh list, as one redraw of a drag rebuilds it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/figure_bench.h"
#include "framework/figure/figure_command_line.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

constexpr double kPoints = 1e6;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Each run in a new framework, so that the block grows for the curve.
void PlotMillionPointsGrowing(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto fw = std::make_unique<TestFramework>();
    Check(fw->EnableFigureWindows() == 0);
    state.ResumeTiming();
    Check(fw->RunInFigure("plot(1:1e6, rand(1, 1e6))") == 0);
    state.PauseTiming();
    state.counters["growths"] = fw->growths();
    state.counters["MiB"] = static_cast<double>(fw->blockSize()) / 1048576.0;
    fw.reset();
    state.ResumeTiming();
  }
  state.counters["per point"] = benchmark::Counter(
      kPoints * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PlotMillionPointsGrowing)->Unit(benchmark::kMillisecond);

// Into a block that has grown already: clf, then the curve again.
void PlotMillionPoints(benchmark::State& state) {
  TestFramework fw;
  Check(fw.EnableFigureWindows() == 0);
  Check(fw.RunInFigure("plot(1:1e6, rand(1, 1e6))") == 0);
  for (auto _ : state) Check(fw.RunInFigure("clf; plot(1:1e6, rand(1, 1e6))") == 0);
  state.counters["per point"] = benchmark::Counter(
      kPoints * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PlotMillionPoints)->Unit(benchmark::kMillisecond);

void FourSubplotFrame(benchmark::State& state) {
  TestFramework fw;
  bench::OpenFourSubplotFigure(fw, "figure; x = 1:10000; y = sin(x / 100);");
  for (auto _ : state) bench::FillFourSubplots(fw, "plot(x, y)");
}
BENCHMARK(FourSubplotFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace oxe
