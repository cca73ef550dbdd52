// Singular values, matrix exponential, Sylvester equations and the simplex
// method on dense random matrices. The matrices are uniform in [-1, 1) from
// a splitmix64 stream (seed 1 for the real plane, seed 2 for the imaginary
// plane), the same stream that bench/octave_linalg.sh svd generates for its
// reference timings of svd and expm (best of five runs; compare with the
// "min" aggregate of --benchmark_repetitions=5).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_data.h"
#include "linalg/lyapunov.h"
#include "linalg/matrix_functions.h"
#include "linalg/simplex.h"
#include "linalg/svd.h"

namespace oxe {
namespace {

std::vector<double> RandomMatrix(int rows, int cols, uint64_t seed) {
  return bench::RandomValues(static_cast<size_t>(rows) * cols, seed);
}

void BM_SvdRealValues(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> input = RandomMatrix(n, n, 1);
  std::vector<double> a, w(n), scratch(2 * n);
  for (auto _ : state) {
    a = input;
    SvdReal(a.data(), n, n, w.data(), nullptr, scratch.data());
    benchmark::DoNotOptimize(w.data());
  }
}
BENCHMARK(BM_SvdRealValues)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_SvdRealWithVectors(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> input = RandomMatrix(n, n, 1);
  std::vector<double> a, w(n), v(size_t(n) * n), scratch(2 * n);
  for (auto _ : state) {
    a = input;
    SvdReal(a.data(), n, n, w.data(), v.data(), scratch.data());
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_SvdRealWithVectors)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_SvdComplexWithVectors(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> re = RandomMatrix(n, n, 1), im = RandomMatrix(n, n, 2);
  std::vector<double> ar, ai, s(n), ur(size_t(n) * n), ui(size_t(n) * n), vr(size_t(n) * n),
      vi(size_t(n) * n), scratch(size_t(SvdComplexScratchSize(n, n, n, n)));
  for (auto _ : state) {
    ar = re;
    ai = im;
    if (!SvdComplex(ar.data(), ai.data(), n, n, s.data(), ur.data(), ui.data(), n, vr.data(),
                    vi.data(), n, scratch.data())) {
      state.SkipWithError("no convergence");
    }
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_SvdComplexWithVectors)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_SingularValuesComplex(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> re = RandomMatrix(n, n, 1), im = RandomMatrix(n, n, 2);
  std::vector<double> s(n), scratch(4 * size_t(n) * n + 5 * n + 1);
  for (auto _ : state) {
    SingularValuesComplex(re.data(), im.data(), n, n, s.data(), scratch.data());
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_SingularValuesComplex)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ExpmReal(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> input = RandomMatrix(n, n, 1);
  std::vector<double> a, f(size_t(n) * n), scratch(n + 2 * size_t(n) * n);
  for (auto _ : state) {
    a = input;
    ExpmReal(a.data(), n, f.data(), scratch.data());
    benchmark::DoNotOptimize(f.data());
  }
}
BENCHMARK(BM_ExpmReal)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// A X + X B + C = 0 with A and B shifted apart; one dense elimination of
// order n (or 2n) per column, so the cost grows as n^4 by design.
void BM_SylvesterSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> a0 = RandomMatrix(n, n, 1), b0 = RandomMatrix(n, n, 2);
  for (int i = 0; i < n; ++i) {
    a0[size_t(i) * n + i] += n;
    b0[size_t(i) * n + i] += n;
  }
  const std::vector<double> c0 = RandomMatrix(n, n, 3);
  std::vector<double> a, b, c, scratch(size_t(LyapunovWorkspaceSize(n, n)));
  for (auto _ : state) {
    a = a0;
    b = b0;
    c = c0;
    if (!SylvesterSolve(a.data(), n, b.data(), n, c.data(), scratch.data())) {
      state.SkipWithError("no convergence");
    }
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_SylvesterSolve)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// max c x with A x <= b, x >= 0, A >= 0 and b > 0 (feasible and bounded).
void BM_SimplexSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), m = n;
  std::vector<double> A = RandomMatrix(m, n, 1), b = RandomMatrix(m, 1, 2),
                      c = RandomMatrix(1, n, 3), lower(n, 0.0), x(n);
  for (double& v : A) v = (v + 1) / 2;
  for (double& v : b) v = 2 + v;
  std::vector<double> scratch(size_t(SimplexScratchSize(m, n)));
  for (auto _ : state) {
    if (!SimplexSolve(A.data(), b.data(), c.data(), m, n, lower.data(), n, nullptr, 0, x.data(),
                      scratch.data())) {
      state.SkipWithError("iteration limit");
    }
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_SimplexSolve)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
