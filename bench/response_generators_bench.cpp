// Each control-design curve generator called as a "draw" handler calls it
// while the user drags: Bode curves of 200 points, the adaptive Nyquist and
// Nichols curves, the step response of a 10-state model, root loci of
// degree 2, 6 and 10, and the simulations of lsim, dlsim and hstep, each
// into a display list with ample room.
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
      s.lineStyle = '-';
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

// lsim of the 10-state chain driven by 1000 irregular samples of a sine: the
// input is resampled and the model discretised with a first-order hold.
void BM_LsimTenStates(benchmark::State& state) {
  Call call;
  Chain chain(10);
  std::vector<double> t(1000), u(1000);
  for (size_t k = 0; k < t.size(); ++k) {
    t[k] = 0.01 * static_cast<double>(k) + (k % 3 == 0 ? 0.001 : 0.0);
    u[k] = std::sin(t[k]);
  }
  for (auto _ : state) {
    int32_t fill = 0;
    ResponseModel m = chain.Model();
    SubplotRecord s = call.subplot;
    benchmark::DoNotOptimize(LsimResponseData(nullptr, 0, call.list.data(), kCapacity, &fill, &m, 0,
                                              1000, 0.0, t.data(), u.data(), nullptr, -1,
                                              call.styles, -1, 1, &s));
  }
}
BENCHMARK(BM_LsimTenStates)->Unit(benchmark::kMicrosecond);

// dlsim of a third-order transfer function over 10,000 samples.
void BM_DlsimTf(benchmark::State& state) {
  Call call;
  std::vector<double> num{0.1, 0.05}, den{1, -1.2, 0.5, -0.1};
  std::vector<double> u(10000);
  for (size_t k = 0; k < u.size(); ++k) u[k] = (k / 50) % 2 ? 1.0 : -1.0;
  for (auto _ : state) {
    int32_t fill = 0;
    ResponseModel m = Tf(num, den);
    SubplotRecord s = call.subplot;
    benchmark::DoNotOptimize(LsimResponseData(nullptr, 0, call.list.data(), kCapacity, &fill, &m, 1,
                                              10000, 0.1, nullptr, u.data(), nullptr, -1,
                                              call.styles, -1, 1, &s));
  }
}
BENCHMARK(BM_DlsimTf)->Unit(benchmark::kMicrosecond);

// hstep of a PI controller in front of a third-order plant.
void BM_Hstep(benchmark::State& state) {
  Call call;
  std::vector<double> numD{1.5, -1}, denD{1, -1}, numG{1}, denG = Binomial(3);
  for (auto _ : state) {
    int32_t fill = 0;
    SubplotRecord s = call.subplot;
    benchmark::DoNotOptimize(HstepResponseData(call.list.data(), kCapacity, &fill, numD.data(), 1,
                                               denD.data(), 1, numG.data(), 0, denG.data(), 3, 0.5,
                                               call.styles, -1, 1, &s));
  }
}
BENCHMARK(BM_Hstep)->Unit(benchmark::kMicrosecond);

}  // namespace
