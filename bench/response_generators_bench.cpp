// Each control-design curve generator called as a "draw" handler calls it
// while the user drags: Bode curves of 200 points, the adaptive Nyquist and
// Nichols curves, the step response of a 10-state model and root loci of
// degree 2, 6 and 10, each into a display list with ample room.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "figures/response_generators.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"

namespace {

using namespace oxe;

constexpr int32_t kCapacity = 400000;

struct Call {
  std::vector<double> list = std::vector<double>(kCapacity);
  StyleRecord styles[10];
  SubplotRecord subplot;
  Call() {
    for (StyleRecord& s : styles) {
      InitStyleRecord(&s);
      s.LineStyle = '-';
    }
    std::memset(&subplot, 0, sizeof subplot);
    InitSubplot(&subplot);
    SetSubplotViewport(&subplot, 0, 800, 0, 600);
  }
  int Run(PlotDataGenerator generator, ResponseModel model, bool withSubplot = true) {
    int32_t fill = 0;
    SubplotRecord s = subplot;
    return generator(nullptr, 0, list.data(), kCapacity, &fill, &model, 0, 1.0, -1, nullptr, 0,
                     styles, -1, 1, withSubplot ? &s : nullptr);
  }
};

ResponseModel Tf(std::vector<double>& num, std::vector<double>& den) {
  ResponseModel m;
  m.num = num.data();
  m.den = den.data();
  m.numDegree = static_cast<int32_t>(num.size()) - 1;
  m.denDegree = static_cast<int32_t>(den.size()) - 1;
  return m;
}

// A chain of n first-order lags with poles -1 ... -n and light coupling.
struct Chain {
  int32_t n;
  std::vector<double> A, B, C;
  explicit Chain(int32_t n) : n(n), A(static_cast<size_t>(n * n)), B(static_cast<size_t>(n)), C(static_cast<size_t>(n)) {
    for (int32_t i = 0; i < n; ++i) {
      A[static_cast<size_t>(i * n + i)] = -(i + 1);
      if (i > 0) A[static_cast<size_t>(i * n + i - 1)] = 1;
      C[static_cast<size_t>(i)] = i == n - 1 ? 1 : 0;
    }
    B[0] = 1;
  }
  ResponseModel Model() {
    ResponseModel m;
    m.kind = 1;
    m.A = A.data();
    m.B = B.data();
    m.C = C.data();
    m.n = n;
    m.nu = 1;
    m.ny = 1;
    return m;
  }
};

// (s + 1)^degree.
std::vector<double> Binomial(int degree) {
  std::vector<double> p{1};
  for (int k = 0; k < degree; ++k) {
    p.push_back(0);
    for (size_t i = p.size() - 1; i > 0; --i) p[i] += p[i - 1];
  }
  return p;
}

void BM_BodeMagnitudeTf(benchmark::State& state) {
  Call call;
  std::vector<double> num{4}, den = Binomial(3);
  for (auto _ : state) benchmark::DoNotOptimize(call.Run(BodeMagResponseData, Tf(num, den)));
}
BENCHMARK(BM_BodeMagnitudeTf)->Unit(benchmark::kMicrosecond);

void BM_BodePhaseTenStates(benchmark::State& state) {
  Call call;
  for (auto _ : state) {
    Chain chain(10);  // balancing rewrites the model
    benchmark::DoNotOptimize(call.Run(BodePhaseResponseData, chain.Model()));
  }
}
BENCHMARK(BM_BodePhaseTenStates)->Unit(benchmark::kMicrosecond);

void BM_Nyquist(benchmark::State& state) {
  Call call;
  std::vector<double> num{4}, den = Binomial(3);
  for (auto _ : state) benchmark::DoNotOptimize(call.Run(NyquistResponseData, Tf(num, den), false));
}
BENCHMARK(BM_Nyquist)->Unit(benchmark::kMicrosecond);

void BM_Nichols(benchmark::State& state) {
  Call call;
  std::vector<double> num{1}, den{1, 1, 0};
  for (auto _ : state) benchmark::DoNotOptimize(call.Run(NicholsResponseData, Tf(num, den), false));
}
BENCHMARK(BM_Nichols)->Unit(benchmark::kMicrosecond);

void BM_StepTenStates(benchmark::State& state) {
  Call call;
  Chain chain(10);
  for (auto _ : state) benchmark::DoNotOptimize(call.Run(StepResponseData, chain.Model()));
}
BENCHMARK(BM_StepTenStates)->Unit(benchmark::kMicrosecond);

void BM_RootLocus(benchmark::State& state) {
  Call call;
  const int degree = static_cast<int>(state.range(0));
  std::vector<double> num{1, 3}, den = Binomial(degree);
  den.back() = 0;  // a pole at the origin
  for (auto _ : state) benchmark::DoNotOptimize(call.Run(RootLocusPlotData, Tf(num, den), false));
}
BENCHMARK(BM_RootLocus)->Arg(2)->Arg(6)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
