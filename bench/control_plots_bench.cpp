// The control-design plot commands as a "draw" handler runs them during a
// drag, through the framework's test host:
//   ControlDrawHandler: a figure of four subplots rebuilt at once, with
//     bodemag and bodephase of a 6th-order transfer function, its nyquist
//     curve and the step response of a 10-state model (target: 5 ms).
//   ResponseCommandOneFrequency / GeneratorOneFrequency: bodemag at a single
//     frequency with an output, the command against its generator alone; the
//     difference is the command's argument handling (target: 5 us).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/figure_bench.h"
#include "figures/response_generators.h"
#include "figures/styles.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

// 6th-order transfer function, a chain of 10 lags.
constexpr const char* kModels =
    "figure; num = [1 2 3]; den = poly([-1 -2 -3 -0.5+1i -0.5-1i -4]); "
    "A = diag(-(1:10)) + diag(ones(1, 9), -1); B = [1; zeros(9, 1)]; C = [zeros(1, 9) 1]; D = 0;";

constexpr const char* kHandlers[4] = {"bodemag(num, den)", "bodephase(num, den)",
                                      "nyquist(num, den)", "step(A, B, C, D)"};

void ControlDrawHandler(benchmark::State& state) {
  TestFramework fw;
  bench::OpenFourSubplotFigure(fw, kModels);
  for (auto _ : state) {
    bench::WriteFourSubplots(fw, kHandlers);
    state.counters["slots"] = fw.ctx()->window.fill;
    CommitDisplayList(FrameworkPlotMemory(fw.ctx()), &fw.ctx()->window);
  }
}
BENCHMARK(ControlDrawHandler)->Unit(benchmark::kMillisecond);

constexpr double kCalls = 1000;

void ResponseCommandOneFrequency(benchmark::State& state) {
  TestFramework fw;
  bench::CheckFigure(fw.EnableFigureWindows() == 0);
  bench::CheckFigure(fw.RunInFigure("figure; num = [1 2]; den = [1 3 2];") == 0);
  for (auto _ : state)
    bench::CheckFigure(fw.Eval("for k = 1:1000, m = bodemag(num, den, 1); end") == 0);
  state.counters["per call"] = benchmark::Counter(
      kCalls * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ResponseCommandOneFrequency)->Unit(benchmark::kMicrosecond);

// The same loop with a builtin of two arguments and one output, to take the
// interpreter's own share out of the command's.
void LoopWithPlainBuiltin(benchmark::State& state) {
  TestFramework fw;
  bench::CheckFigure(fw.EnableFigureWindows() == 0);
  bench::CheckFigure(fw.RunInFigure("figure; num = [1 2]; den = [1 3 2];") == 0);
  for (auto _ : state)
    bench::CheckFigure(fw.Eval("for k = 1:1000, m = max(num, 1); end") == 0);
  state.counters["per call"] = benchmark::Counter(
      kCalls * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(LoopWithPlainBuiltin)->Unit(benchmark::kMicrosecond);

void GeneratorOneFrequency(benchmark::State& state) {
  std::vector<double> list(4096);
  double num[] = {1, 2}, den[] = {1, 3, 2}, w = 1;
  StyleRecord style;
  InitStyleRecord(&style);
  ResponseModel model;
  model.num = num;
  model.den = den;
  model.numDegree = 1;
  model.denDegree = 2;
  for (auto _ : state) {
    int32_t fill = 0;
    bench::CheckFigure(BodeMagResponseData(nullptr, 0, list.data(), 4096, &fill, &model, 0, 1.0,
                                           -1, &w, 1, &style, -1, 1, nullptr) == 0);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(GeneratorOneFrequency)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace oxe
