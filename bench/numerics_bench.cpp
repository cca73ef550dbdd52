// Numerical builtins on large arrays, called as the virtual machine calls
// them (arguments pushed untimed, the builtin timed, its result popped
// untimed): fft of 2^20 complex points, of a million points (2^6 5^6) and
// of the prime length 100003 (a direct O(N^2) combination), and erf, gamma
// and interp1 over a million elements. The inputs are the formulas that
// bench/octave_numerics.sh gives GNU Octave, for side-by-side timings.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench_engine.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "numerics/numerics.h"

namespace oxe {
namespace {

// x(j) = sin(0.001 j) + i cos(0.0007 j), j = 0 .. n-1.
void PushSignal(InterpContext* ctx, int n, bool complex) {
  double *re = nullptr, *im = nullptr;
  if (PushMatrix(ctx, 1, n, &re, complex ? &im : nullptr) != 0) std::abort();
  for (int j = 0; j < n; ++j) {
    re[j] = std::sin(0.001 * j);
    if (im) im[j] = std::cos(0.0007 * j);
  }
}

void RunFft(benchmark::State& state, bool complex) {
  const int n = static_cast<int>(state.range(0));
  bench::Engine engine(8 * int64_t{n} + 4096);
  InterpContext* ctx = engine.ctx();
  for (auto _ : state) {
    state.PauseTiming();
    PushSignal(ctx, n, complex);
    state.ResumeTiming();
    if (FftBuiltin(ctx, 1, 1, 'f') != 0) std::abort();
    state.PauseTiming();
    DeleteValues(ctx, 0, 1);
    state.ResumeTiming();
  }
  state.SetLabel(complex ? "complex" : "real");
}
void BM_FftComplex(benchmark::State& state) { RunFft(state, true); }
void BM_FftReal(benchmark::State& state) { RunFft(state, false); }
BENCHMARK(BM_FftComplex)->Arg(1 << 12)->Arg(1 << 20)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftComplex)->Arg(100003)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftReal)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// An element-wise builtin over x(j) = 0.5 + 10 j / n (in place).
void RunElementwise(benchmark::State& state, int (*builtin)(InterpContext*, int, int, intptr_t),
                    intptr_t selector) {
  const int n = 1000000;
  bench::Engine engine(2 * int64_t{n} + 4096);
  InterpContext* ctx = engine.ctx();
  for (auto _ : state) {
    state.PauseTiming();
    double* re = nullptr;
    if (PushMatrix(ctx, 1, n, &re, nullptr) != 0) std::abort();
    for (int j = 0; j < n; ++j) re[j] = 0.5 + 10.0 * j / n;
    state.ResumeTiming();
    if (builtin(ctx, 1, 1, selector) != 0) std::abort();
    state.PauseTiming();
    DeleteValues(ctx, 0, 1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetLabel("1e6 elements; ns per element = 1e9 / items_per_second");
}
void BM_Erf(benchmark::State& state) { RunElementwise(state, ErrorFunctionBuiltin, 1); }
void BM_Gamma(benchmark::State& state) { RunElementwise(state, GammaFunctionBuiltin, 1); }
BENCHMARK(BM_Erf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gamma)->Unit(benchmark::kMillisecond);

// interp1(x, y, xi) linear: 1000 nodes x = 0 .. 999, y = sin(x / 100), and a
// million queries xi(j) = 999 j / 1e6.
void BM_Interp1(benchmark::State& state) {
  const int nodes = 1000, n = 1000000;
  bench::Engine engine(3 * int64_t{n} + 4 * nodes + 4096);
  InterpContext* ctx = engine.ctx();
  for (auto _ : state) {
    state.PauseTiming();
    double *x = nullptr, *y = nullptr, *xi = nullptr;
    if (PushMatrix(ctx, 1, nodes, &x, nullptr) != 0) std::abort();
    for (int j = 0; j < nodes; ++j) x[j] = j;
    if (PushMatrix(ctx, 1, nodes, &y, nullptr) != 0) std::abort();
    for (int j = 0; j < nodes; ++j) y[j] = std::sin(j / 100.0);
    if (PushMatrix(ctx, 1, n, &xi, nullptr) != 0) std::abort();
    for (int j = 0; j < n; ++j) xi[j] = 999.0 * j / n;
    state.ResumeTiming();
    if (Interp1Builtin(ctx, 3, 1, 0) != 0) std::abort();
    state.PauseTiming();
    DeleteValues(ctx, 0, 1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetLabel("1e6 linear queries on 1000 nodes");
}
BENCHMARK(BM_Interp1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
