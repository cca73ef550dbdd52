// Delaunay triangulation and scattered-data interpolation as the virtual
// machine calls them (arguments pushed untimed, the builtin timed, the result
// popped untimed): delaunayn of 1e3 and 1e4 points in 2-D and 3-D, and
// griddata of 1e4 points at 1e4 queries. Every insertion scans all current
// simplices and every query is tested against the simplices in order, so the
// figures show what a point-location structure would save. The points are
// the quasi-random sequence that bench/octave_triangulation.sh gives GNU
// Octave, for side-by-side timings.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "bench_engine.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "numerics/triangulation.h"

namespace oxe {
namespace {

// Coordinate k of point j (1-based): frac(j * a_k), a_k from the plastic number.
constexpr double kSteps[3] = {0.7548776662466927, 0.5698402909980532, 0.4301597090019468};
double Coordinate(int j, int k) { return std::fmod(j * kSteps[k], 1.0); }

void PushPoints(InterpContext* ctx, int n, int d) {
  double* p = nullptr;
  if (PushMatrix(ctx, n, d, &p, nullptr) != 0) std::abort();
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < d; ++k) p[j * d + k] = Coordinate(j + 1, k);
}

void BM_Delaunayn(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), d = static_cast<int>(state.range(1));
  bench::Engine engine(int64_t{n} * 64 * d * d + (1 << 16));
  InterpContext* ctx = engine.ctx();
  for (auto _ : state) {
    state.PauseTiming();
    PushPoints(ctx, n, d);
    state.ResumeTiming();
    if (DelaunaynBuiltin(ctx, 1, 1, 0) != 0) std::abort();
    state.PauseTiming();
    DeleteValues(ctx, 0, 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Delaunayn)->Args({1000, 2})->Args({1000, 3})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delaunayn)->Args({10000, 2})->Args({10000, 3})->Iterations(1)->Unit(benchmark::kMillisecond);

// griddata(x, y, z, xi, yi) with z = x^2 - y on the points and queries at
// a 100-by-100 grid over [0.005, 0.995]^2.
void BM_Griddata(benchmark::State& state) {
  const int n = 10000, side = 100;
  bench::Engine engine(int64_t{n} * 512 + (1 << 16));
  InterpContext* ctx = engine.ctx();
  for (auto _ : state) {
    state.PauseTiming();
    double *x = nullptr, *y = nullptr, *z = nullptr, *xi = nullptr, *yi = nullptr;
    if (PushMatrix(ctx, 1, n, &x, nullptr) != 0) std::abort();
    for (int j = 0; j < n; ++j) x[j] = Coordinate(j + 1, 0);
    if (PushMatrix(ctx, 1, n, &y, nullptr) != 0) std::abort();
    for (int j = 0; j < n; ++j) y[j] = Coordinate(j + 1, 1);
    if (PushMatrix(ctx, n, 1, &z, nullptr) != 0) std::abort();
    for (int j = 0; j < n; ++j) z[j] = Coordinate(j + 1, 0) * Coordinate(j + 1, 0) - Coordinate(j + 1, 1);
    if (PushMatrix(ctx, side, side, &xi, nullptr) != 0) std::abort();
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) xi[r * side + c] = 0.005 + 0.01 * c;
    if (PushMatrix(ctx, side, side, &yi, nullptr) != 0) std::abort();
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) yi[r * side + c] = 0.005 + 0.01 * r;
    state.ResumeTiming();
    if (ScatteredXYBuiltin(ctx, 5, 1, 'g') != 0) std::abort();
    state.PauseTiming();
    DeleteValues(ctx, 0, 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Griddata)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
