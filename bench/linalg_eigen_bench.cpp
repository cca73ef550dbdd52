// Eigenvalues and Schur forms of dense random matrices of 200 and 500 rows.
// The matrices are uniform in [-1, 1) from a splitmix64 stream (seed 1 for
// the real plane, seed 2 for the imaginary plane), the same stream that
// bench/octave_linalg.sh eig generates for its reference timings. That script
// reports the best of five runs; with --benchmark_repetitions=5 these report
// a "min" aggregate to compare with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/bench_data.h"
#include "linalg/eigen.h"
#include "linalg/schur.h"

namespace oxe {
namespace {

using bench::Fastest;
using bench::RandomMatrix;

// The symmetric matrix (A + A^T) / 2 of the same stream.
std::vector<double> RandomSymmetric(int n) {
  std::vector<double> a = RandomMatrix(n, 1);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      const double s = (a[i * n + j] + a[j * n + i]) / 2;
      a[i * n + j] = a[j * n + i] = s;
    }
  }
  return a;
}

void BM_EigenvaluesReal(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> input = RandomMatrix(n, 1);
  std::vector<double> a, wr(n), wi(n);
  std::vector<int32_t> scratch(n);
  for (auto _ : state) {
    a = input;
    if (!EigenvaluesReal(a.data(), n, scratch.data(), wr.data(), wi.data())) {
      state.SkipWithError("no convergence");
    }
    benchmark::DoNotOptimize(wr.data());
  }
}
BENCHMARK(BM_EigenvaluesReal)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

void BM_EigenSymmetricJacobi(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> input = RandomSymmetric(n);
  std::vector<double> a, d(n), v(static_cast<size_t>(n) * n), scratch(2 * n);
  for (auto _ : state) {
    a = input;
    EigenSymmetricJacobi(a.data(), n, d.data(), v.data(), scratch.data());
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_EigenSymmetricJacobi)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

void BM_RealSchur(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> input = RandomMatrix(n, 1);
  std::vector<double> a, q(static_cast<size_t>(n) * n), scratch(n);
  uint8_t complexFlag = 0;
  for (auto _ : state) {
    a = input;
    if (!RealSchur(a.data(), n, q.data(), &complexFlag, scratch.data())) {
      state.SkipWithError("no convergence");
    }
    benchmark::DoNotOptimize(q.data());
  }
}
BENCHMARK(BM_RealSchur)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

void BM_ComplexSchur(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> inputRe = RandomMatrix(n, 1), inputIm = RandomMatrix(n, 2);
  std::vector<double> re, im, ur(static_cast<size_t>(n) * n), ui(static_cast<size_t>(n) * n),
      scratch(2 * n);
  for (auto _ : state) {
    re = inputRe;
    im = inputIm;
    if (!ComplexSchur(re.data(), im.data(), n, ur.data(), ui.data(), scratch.data())) {
      state.SkipWithError("no convergence");
    }
    benchmark::DoNotOptimize(ur.data());
  }
}
BENCHMARK(BM_ComplexSchur)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace oxe
