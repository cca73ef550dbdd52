// The lsim and dlsim generator against a poison-guarded display-list window:
// discrete simulations on the user's samples, continuous ones on a regular
// or resampled grid, tOnly, Delay, initial states, outputs and refusals.
#include <cmath>

#include "response_generators_test.h"

namespace oxe {
namespace {

using test::LineStyle;
using test::RunWithGrowth;
using test::StateSpace;
using test::TestEngine;
using test::TransferFunction;
using test::Window;

struct Lsim {
  ResponseModel model;
  bool discrete = false;
  double Ts = 0.0;
  std::vector<double> times;   // one per sample
  std::vector<double> inputs;  // one row of nu values per sample
  std::vector<double>* x0 = nullptr;
  int32_t optionDepth = -1;
  SubplotRecord* subplot = nullptr;
  StyleRecord styles[3] = {LineStyle(), LineStyle(':'), LineStyle('_')};

  test::GeneratorCall Call(TestEngine& engine, int nargout = 0) {
    return [this, &engine, nargout](double* list, int32_t capacity, int32_t* fill) {
      ResponseModel m = model;
      std::vector<double> state = x0 ? *x0 : std::vector<double>{};
      const int32_t samples = static_cast<int32_t>(inputs.size() / (m.kind == 0 ? 1 : m.nu));
      return LsimResponseData(engine.ctx(), nargout, list, capacity, fill, &m, discrete, samples,
                              Ts, times.data(), inputs.data(), x0 ? state.data() : nullptr,
                              optionDepth, styles, -1, 4, subplot);
    };
  }
};

using test::PointCount;
using test::PointTime;
using test::PointValue;

std::vector<double> Evenly(int n, double step, double from = 0.0) {
  std::vector<double> t(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) t[static_cast<size_t>(k)] = from + k * step;
  return t;
}

TEST(Lsim, DiscreteTransferFunctionRunsOnTheGivenSamples) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, -0.5};
  Lsim r;
  r.model = TransferFunction(num, den);
  r.discrete = true;
  r.Ts = 1;
  r.inputs = {1, 1, 1, 1};
  const Window w = RunWithGrowth(r.Call(engine));
  ASSERT_EQ(PointCount(w), 4);
  EXPECT_EQ(w.fill, 3 + 13 + 2 * 4);
  EXPECT_EQ(w.At(3, 0), 1);
  EXPECT_EQ(w.At(3, 2), 4);  // the caller's line index
  EXPECT_EQ(w.At(3, 3), 9 + 2 * 4);
  const double expected[] = {0, 1, 1.5, 1.75};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(PointTime(w, k), k);
    EXPECT_EQ(PointValue(w, k), expected[k]);
  }
  // The stairs style doubles every point.
  r.styles[0] = LineStyle('-', StyleStairs);
  const Window s = RunWithGrowth(r.Call(engine));
  ASSERT_EQ(PointCount(s), 8);
  EXPECT_EQ(PointTime(s, 2), 1);
  EXPECT_EQ(PointTime(s, 3), 2);
  EXPECT_EQ(PointValue(s, 3), 1);
}

TEST(Lsim, StateSpaceOutputsAreNumberedFromOne) {
  TestEngine engine;
  // Two decoupled states, three outputs: x1, x2, x1 + x2.
  std::vector<double> A{0.5, 0, 0, 0.25}, B{1, 1}, C{1, 0, 0, 1, 1, 1};
  Lsim r;
  r.model = StateSpace(A, B, C, nullptr, 2, 1, 3);
  r.discrete = true;
  r.Ts = 0.5;
  r.inputs = {1, 0, 0};
  const Window w = RunWithGrowth(r.Call(engine));
  const int32_t N = PointCount(w);
  ASSERT_EQ(N, 3);
  const int64_t stride = 2 * N + 13;
  EXPECT_EQ(w.fill, 3 + 3 * stride);
  const double x1[] = {0, 1, 0.5}, x2[] = {0, 1, 0.25};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(w.At(static_cast<int32_t>(3 + j * stride), 2), j + 1);
    EXPECT_EQ(PointCount(w, stride, j), N);
    for (int k = 0; k < N; ++k) {
      EXPECT_EQ(PointTime(w, k, stride, j), 0.5 * k);
      const double y = j == 0 ? x1[k] : j == 1 ? x2[k] : x1[k] + x2[k];
      EXPECT_EQ(PointValue(w, k, stride, j), y) << "output " << j << " point " << k;
    }
  }
}

// A ramp through 1/(s + 1): the first-order hold is exact for inputs that
// are linear between samples, so the curve is t - 1 + e^-t at every point.
TEST(Lsim, ContinuousRegularInputIsTheGrid) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  Lsim r;
  r.model = TransferFunction(num, den);
  r.times = Evenly(300, 0.01);
  r.inputs = r.times;
  const Window w = RunWithGrowth(r.Call(engine));
  const int32_t N = PointCount(w);
  ASSERT_GE(N, 300);
  EXPECT_LE(N, 301);
  for (int k = 0; k < 300; ++k) {
    EXPECT_NEAR(PointTime(w, k), k * 0.01, 1e-12);
    EXPECT_NEAR(PointValue(w, k), PointTime(w, k) - 1 + std::exp(-PointTime(w, k)), 1e-12) << k;
  }
  // One spacing of 0.0101 instead: the input is resampled on a grid of
  // (tmax - tmin) / 200, still following the ramp.
  r.times[150] += 0.0001;
  for (size_t k = 151; k < r.times.size(); ++k) r.times[k] += 0.0001;
  r.inputs = r.times;
  const Window v = RunWithGrowth(r.Call(engine));
  const double h = (r.times.back() - r.times.front()) / 200;
  EXPECT_NEAR(PointTime(v, 1) - PointTime(v, 0), h, 1e-15);
  EXPECT_EQ(PointCount(v), 201);
  for (int k = 0; k < 201; ++k)
    EXPECT_NEAR(PointValue(v, k), PointTime(v, k) - 1 + std::exp(-PointTime(v, k)), 1e-12) << k;
}

TEST(Lsim, TOnlyGivesOnePointPerSample) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  Lsim r;
  r.model = TransferFunction(num, den);
  r.times = {0, 0.3, 0.35, 1, 2.5};
  r.inputs = r.times;
  r.optionDepth = 0;
  test::PushOptions(engine, {test::Text("tOnly"), test::Scalar(1)});
  const Window w = RunWithGrowth(r.Call(engine));
  ASSERT_EQ(PointCount(w), 5);
  EXPECT_EQ(w.fill, 3 + 13 + 2 * 5);
  EXPECT_EQ(w.At(3, 3), 9 + 2 * 5);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(PointTime(w, k), r.times[static_cast<size_t>(k)]);
    // Interpolated from a grid of 2.5 / 200: close to the exact ramp.
    const double t = r.times[static_cast<size_t>(k)];
    EXPECT_NEAR(PointValue(w, k), t - 1 + std::exp(-t), 1e-5) << k;
  }
}

// An input at time tau acts on the output from tau + Delay on.
TEST(Lsim, DelayShiftsTheResponse) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  Lsim r;
  r.model = TransferFunction(num, den);
  r.times = Evenly(201, 0.05);
  r.inputs = r.times;
  r.optionDepth = 0;
  test::PushOptions(engine, {test::Text("Delay"), test::Scalar(1)});
  const Window w = RunWithGrowth(r.Call(engine));
  for (int k = 0; k < PointCount(w); ++k) {
    const double t = PointTime(w, k) - 1;
    EXPECT_NEAR(PointValue(w, k), t <= 0 ? 0.0 : t - 1 + std::exp(-t), 1e-12) << k;
  }
  EXPECT_NEAR(PointTime(w, PointCount(w) - 1), 10, 1e-9);
}

TEST(Lsim, InitialStateOfAContinuousModel) {
  TestEngine engine;
  // x' = -x, y = x from x0 = 2 with no input: 2 e^-t.
  std::vector<double> A{-1}, B{1}, C{1};
  std::vector<double> x0{2};
  Lsim r;
  r.model = StateSpace(A, B, C, nullptr, 1, 1, 1);
  r.times = Evenly(11, 0.5);
  r.inputs.assign(11, 0.0);
  r.x0 = &x0;
  const Window w = RunWithGrowth(r.Call(engine));
  const int32_t N = PointCount(w);
  ASSERT_GT(N, 10);
  EXPECT_EQ(w.At(3, 2), 1);
  for (int k = 0; k < N; ++k)
    EXPECT_NEAR(PointValue(w, k), 2 * std::exp(-PointTime(w, k)), 1e-12) << k;
  EXPECT_NEAR(PointTime(w, N - 1), 5, 1e-9);
}

TEST(Lsim, OutputsArePushedAndNothingIsAppended) {
  TestEngine engine;
  std::vector<double> A{0.5, 0, 0, 0.25}, B{1, 1}, C{1, 0, 0, 1};
  Lsim r;
  r.model = StateSpace(A, B, C, nullptr, 2, 1, 2);
  r.discrete = true;
  r.Ts = 1;
  r.inputs = {1, 0, 0, 0};
  Window w(10000, 3);
  ASSERT_EQ(r.Call(engine, 2)(w.data(), w.capacity, &w.fill), kOk);
  EXPECT_EQ(w.fill, 3);
  int rows = 0, columns = 0;
  double* re = nullptr;
  ASSERT_EQ(GetRealMatrixArg(engine.ctx(), 1, &rows, &columns, &re, nullptr), kOk);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(re[3], 3);
  ASSERT_EQ(GetRealMatrixArg(engine.ctx(), 0, &rows, &columns, &re, nullptr), kOk);
  EXPECT_EQ(rows, 4);
  ASSERT_EQ(columns, 2);
  EXPECT_EQ(re[2 * 2 + 0], 0.5);  // x1 at k = 2
  EXPECT_EQ(re[2 * 2 + 1], 0.25);
}

TEST(Lsim, Refusals) {
  TestEngine engine;
  std::vector<double> improper{1, 0, 0}, den{1, 1};
  Lsim r;
  r.model = TransferFunction(improper, den);
  r.times = {0, 1};
  r.inputs = {1, 1};
  Window w(10000, 3);
  EXPECT_EQ(r.Call(engine)(w.data(), w.capacity, &w.fill), kIncompatibleSize);
  EXPECT_EQ(w.fill, 3);
  // A grid no display list could hold: from 0 to a Range far away.
  std::vector<double> num{1};
  r.model = TransferFunction(num, den);
  r.optionDepth = 0;
  test::PushOptions(engine, {test::Text("Range"), test::Matrix(1, 2, {1e12, 1e12 + 1})});
  EXPECT_EQ(r.Call(engine)(w.data(), w.capacity, &w.fill), kObjectTooLarge);
  EXPECT_EQ(w.fill, 3);
  EXPECT_TRUE(w.GuardIntact());
}

}  // namespace
}  // namespace oxe
