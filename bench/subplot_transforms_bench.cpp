// The transforms the renderer and the drag loop run on every paint: data to
// window of a million points on 2-D linear, logarithmic and 3-D perspective
// subplots, and the autoscale bounds of a million points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"

namespace {

using namespace oxe;

// `Points` owns the input coordinates and the output buffers, and `Subplot` turns a set of points
// into a record whose limits come from those points. `Run` builds both before the clock starts and
// then times the transform alone, over an unchanging record. The bounds benchmark instead times
// the reset and accumulation that `Subplot` does once as preparation.
constexpr int kPoints = 1000000;

struct Points {
  std::vector<double> x, y, z, outX, outY, depth;
  Points() : x(kPoints), y(kPoints), z(kPoints), outX(kPoints), outY(kPoints), depth(kPoints) {
    for (int i = 0; i < kPoints; ++i) {
      // x runs from 1 to 1000.999 and y stays within 1 to 3, so both are positive, as logarithmic
      // axes require.
      x[i] = 1 + i * 1e-3;
      y[i] = 2 + std::sin(i * 1e-3);
      z[i] = std::cos(i * 7e-4);
    }
  }
};

SubplotRecord Subplot(uint32_t flags, bool perspective, const Points& p) {
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  SetSubplotViewport(&s, 0, 1000, 0, 800);
  s.scaleFlags = flags;
  s.is3D = perspective;
  s.orthographic = !perspective;
  // The scale flags and the 3-D mode are set before the limits are reset and the points
  // accumulated, so both calls see the final axis settings.
  ResetAxisLimits(&s, true);
  AccumulateDataBounds(&s, p.x.data(), p.y.data(), perspective ? p.z.data() : nullptr, kPoints);
  return s;
}

void Run(benchmark::State& state, uint32_t flags, bool perspective) {
  Points p;
  const SubplotRecord s = Subplot(flags, perspective, p);
  for (auto _ : state) {
    DataToWindow(&s, p.x.data(), p.y.data(), perspective ? p.z.data() : nullptr, kPoints,
                 p.outX.data(), p.outY.data(), perspective ? p.depth.data() : nullptr);
    benchmark::DoNotOptimize(p.outX.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  // Inverting the rate gives seconds per point: 10 iterations in 0.05 s are 1e7 points, or 2e8 a
  // second, hence 5e-9 s, which is 5 ns.
  state.counters["ns_per_point"] = benchmark::Counter(
      double(state.iterations()) * kPoints, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DataToWindowLinear(benchmark::State& state) { Run(state, 0, false); }
void DataToWindowLogarithmic(benchmark::State& state) { Run(state, ScaleLogX | ScaleLogY, false); }
void DataToWindowPerspective(benchmark::State& state) { Run(state, 0, true); }

void AccumulateBounds(benchmark::State& state) {
  Points p;
  SubplotRecord s = Subplot(0, false, p);
  for (auto _ : state) {
    // The reset belongs to the timed work: without it, later passes would start from limits that
    // already cover every point.
    ResetAxisLimits(&s, true);
    AccumulateDataBounds(&s, p.x.data(), p.y.data(), nullptr, kPoints);
    benchmark::DoNotOptimize(s.currentMax[0]);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(DataToWindowLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(DataToWindowLogarithmic)->Unit(benchmark::kMillisecond);
BENCHMARK(DataToWindowPerspective)->Unit(benchmark::kMillisecond);
BENCHMARK(AccumulateBounds)->Unit(benchmark::kMillisecond);

}  // namespace
