// Dense linear algebra and element-wise functions: the elimination solve of
// A x = b (the kernel alone, and A\b through the builtin), the product A*B of
// square matrices, and sin and exp over a million doubles against a plain
// loop of the C library's function. The solve and the product are the
// straightforward O(n^3) algorithms (partial pivoting; the product in tiles
// of four by four kept in registers), not tuned library routines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench_engine.h"
#include "builtins/arithmetic.h"
#include "builtins/elementary.h"
#include "builtins/matrix_ops.h"
#include "engine/code/builtin_table.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "linalg/elimination.h"

namespace oxe {
namespace {

std::vector<double> RandomValues(size_t count, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(count);
  for (double& x : v) x = dist(gen);
  return v;
}

void PushCopy(InterpContext* ctx, int rows, int columns, const std::vector<double>& values) {
  double* re = nullptr;
  if (PushMatrix(ctx, rows, columns, &re, nullptr) != 0) std::abort();
  std::copy(values.begin(), values.end(), re);
}

// SolveLeftReal on a fresh copy of A and b each time (copies untimed).
void BM_SolveLeftKernel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a0 = RandomValues(size_t(n) * n, 1), b0 = RandomValues(n, 2);
  std::vector<double> a(a0.size()), b(b0.size());
  std::vector<int32_t> perm(n);
  for (auto _ : state) {
    state.PauseTiming();
    a = a0;
    b = b0;
    state.ResumeTiming();
    SolveLeftReal(a.data(), b.data(), n, 1, perm.data(), 0);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetLabel("naive O(n^3) elimination");
}
BENCHMARK(BM_SolveLeftKernel)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// A\b through mldivide, the operands copied on the stack outside the timing.
void BM_Mldivide(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::Engine engine(4 * int64_t{n} * n + 16 * n);
  InterpContext* ctx = engine.ctx();
  PushCopy(ctx, n, n, RandomValues(size_t(n) * n, 1));
  PushCopy(ctx, n, 1, RandomValues(n, 2));
  for (auto _ : state) {
    state.PauseTiming();
    DuplicateValues(ctx, 0, 2);
    state.ResumeTiming();
    if (MldivideBuiltin(ctx, {.nargin = 2}) != 0) std::abort();
    state.PauseTiming();
    DeleteValues(ctx, 0, 1);
    state.ResumeTiming();
  }
  state.SetLabel("naive O(n^3) elimination");
}
BENCHMARK(BM_Mldivide)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// A*B through mtimes.
void BM_Mtimes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::Engine engine(6 * int64_t{n} * n + 16);
  InterpContext* ctx = engine.ctx();
  PushCopy(ctx, n, n, RandomValues(size_t(n) * n, 3));
  PushCopy(ctx, n, n, RandomValues(size_t(n) * n, 4));
  for (auto _ : state) {
    state.PauseTiming();
    DuplicateValues(ctx, 0, 2);
    state.ResumeTiming();
    if (MtimesBuiltin(ctx, {.nargin = 2}) != 0) std::abort();
    state.PauseTiming();
    DeleteValues(ctx, 0, 1);
    state.ResumeTiming();
  }
  state.SetLabel("naive O(n^3) product in register tiles");
}
BENCHMARK(BM_Mtimes)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

constexpr int kCount = 1000000;

// A one-argument function over 1e6 doubles in [-10, 10], in place on a fresh
// copy each time (copy untimed). Items are elements: the rate gives ns per
// element.
template <int (*Fn)(InterpContext*)>
void BM_ElementFunction(benchmark::State& state) {
  bench::Engine engine(3 * int64_t{kCount});
  InterpContext* ctx = engine.ctx();
  std::vector<double> values = RandomValues(kCount, 5);
  for (double& v : values) v *= 10;
  PushCopy(ctx, 1, kCount, values);
  for (auto _ : state) {
    state.PauseTiming();
    DuplicateValues(ctx, 0, 1);
    state.ResumeTiming();
    if (Fn(ctx) != 0) std::abort();
    state.PauseTiming();
    DeleteValues(ctx, 0, 1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
int Sin(InterpContext* ctx) { return SinBuiltin(ctx, {.nargin = 1, .selector = 's'}); }
int Exp(InterpContext* ctx) { return ExpBuiltin(ctx, {.nargin = 1, .selector = 'e'}); }
BENCHMARK(BM_ElementFunction<Sin>)->Name("BM_SinBuiltin")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementFunction<Exp>)->Name("BM_ExpBuiltin")->Unit(benchmark::kMillisecond);

// The reference: a plain loop of the C library's function over the same
// values.
template <double (*Fn)(double)>
void BM_PlainLoop(benchmark::State& state) {
  std::vector<double> values = RandomValues(kCount, 5);
  for (double& v : values) v *= 10;
  std::vector<double> out(kCount);
  for (auto _ : state) {
    for (int k = 0; k < kCount; ++k) out[k] = Fn(values[k]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
double CSin(double x) { return std::sin(x); }
double CExp(double x) { return std::exp(x); }
BENCHMARK(BM_PlainLoop<CSin>)->Name("BM_SinPlainLoop")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop<CExp>)->Name("BM_ExpPlainLoop")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
