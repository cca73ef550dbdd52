// The Nyquist and Nichols generators against a poison-guarded display-list
// window: the sampled curves, their frequencies, options, outputs and
// refusals.
#include <cmath>

#include "response_generators_test.h"
#include "support/console.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::AutoSubplot;
using test::LineStyle;
using test::RunWithGrowth;
using test::TestEngine;
using test::TransferFunction;
using test::Window;

using test::kPi;

struct Curve : test::GeneratorCase {
  Curve() {
    generator = NyquistResponseData;
    id = 7;
  }
};

int N(const Window& w) { return static_cast<int>(w.At(3, 12)); }
double X(const Window& w, int k) { return w.At(3, 13 + k); }
double NyquistY(const Window& w, int k) { return w.At(3, 13 + N(w) + k); }
double F(const Window& w, int k) { return w.At(3, 13 + 2 * N(w) + k); }

TEST(NyquistCurve, FirstOrderLag) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  SubplotRecord subplot = AutoSubplot();
  Curve c;
  c.model = TransferFunction(num, den);
  c.subplot = &subplot;
  c.initial = subplot;
  const Window w = RunWithGrowth(c.Call(engine), 20000);
  const int n = N(w);
  ASSERT_GT(n, 5);
  EXPECT_EQ(w.At(3, 0), 2);
  EXPECT_EQ(w.At(3, 1), 7);
  EXPECT_EQ(w.At(3, 3), 3 * n + 1 + 8);
  EXPECT_EQ(w.fill, 3 + 12 + 3 * n + 1);
  // From (1, 0) at frequency 0 to the origin at infinity, on the circle
  // |G - 1/2| = 1/2 and below the axis.
  EXPECT_EQ(X(w, 0), 1);
  EXPECT_EQ(NyquistY(w, 0), 0);
  EXPECT_EQ(F(w, 0), 0);
  EXPECT_NEAR(X(w, n - 1), 0, 1e-15);
  EXPECT_EQ(F(w, n - 1), HUGE_VAL);
  for (int k = 1; k < n - 1; ++k) {
    EXPECT_NEAR(std::hypot(X(w, k) - 0.5, NyquistY(w, k)), 0.5, 1e-12);
    EXPECT_LT(NyquistY(w, k), 0);
    EXPECT_GT(F(w, k), F(w, k - 1));
    EXPECT_NEAR(X(w, k), 1 / (1 + F(w, k) * F(w, k)), 1e-12);
  }
  // The bounds hold the curve: x from the origin to 1, y from the circle's
  // lowest point -1/2 up to 0.
  EXPECT_NEAR(subplot.currentMin[AxisX], 0, 1e-15);
  EXPECT_EQ(subplot.currentMax[AxisX], 1);
  EXPECT_NEAR(subplot.currentMin[AxisY], -0.5, 1e-3);
  EXPECT_EQ(subplot.currentMax[AxisY], 0);
}

// A curve that runs off to infinity (an integrator) widens the bounds no
// further than 5 from the origin.
TEST(NyquistCurve, UnboundedCurveStopsAtTheViewBox) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1, 0};
  Curve c;
  c.model = TransferFunction(num, den);
  SubplotRecord subplot = AutoSubplot();
  c.subplot = &subplot;
  RunWithGrowth(c.Call(engine), 20000);
  EXPECT_EQ(subplot.currentMin[AxisY], -5);
  EXPECT_LE(subplot.currentMax[AxisX], 5);
  EXPECT_GE(subplot.currentMin[AxisX], -5);
}

TEST(NyquistCurve, NegativeFrequenciesAndOutputs) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  Curve c;
  c.model = TransferFunction(num, den);
  const Window plain = RunWithGrowth(c.Call(engine), 20000);
  test::PushOptions(engine, {test::Text("NegFreq"), test::Scalar(1)});
  c.optionDepth = 0;
  const Window mirrored = RunWithGrowth(c.Call(engine), 20000);
  ASSERT_EQ(N(mirrored), N(plain));
  for (int k = 0; k < N(plain); ++k) {
    EXPECT_EQ(X(mirrored, k), X(plain, k));
    EXPECT_EQ(NyquistY(mirrored, k), -NyquistY(plain, k));
    EXPECT_EQ(F(mirrored, k), -F(plain, k));
  }
  // [re, im]: two columns of equal length, nothing appended; w alone: the
  // frequencies.
  c.optionDepth = -1;
  Window w(20000, 3);
  ASSERT_EQ(c.Call(engine, 2)(w.data(), w.capacity, &w.fill), kOk);
  EXPECT_EQ(w.fill, 3);
  int rows = 0, columns = 0, rows2 = 0;
  double* re = nullptr;
  ASSERT_EQ(GetRealMatrixArg(engine.ctx(), 0, &rows, &columns, &re, nullptr), kOk);
  EXPECT_EQ(re[0], 1);
  ASSERT_EQ(GetRealMatrixArg(engine.ctx(), 1, &rows2, &columns, &re, nullptr), kOk);
  EXPECT_EQ(rows, rows2);
  EXPECT_EQ(rows, N(plain));
  ASSERT_EQ(c.Call(engine, 1)(w.data(), w.capacity, &w.fill), kOk);
  ASSERT_EQ(GetRealMatrixArg(engine.ctx(), 0, &rows, &columns, &re, nullptr), kOk);
  EXPECT_EQ(re[0], 0);
  EXPECT_EQ(re[rows - 1], HUGE_VAL);
}

TEST(NyquistCurve, ConstantsGivenFrequenciesAndDiscreteTime) {
  TestEngine engine;
  test::Console console(engine);
  // A constant: an empty curve is appended.
  std::vector<double> two{2}, one{1};
  Curve c;
  c.model = TransferFunction(two, one);
  Window w = RunWithGrowth(c.Call(engine));
  EXPECT_EQ(N(w), 0);
  EXPECT_EQ(w.fill, 3 + 12 + 1);
  // Given frequencies, with the delay applied: e^(-j w) / (j w + 1).
  std::vector<double> num{1}, den{1, 1};
  const double freqs[] = {0, 1, 2};
  test::PushOptions(engine, {test::Text("Delay"), test::Scalar(1)});
  c.model = TransferFunction(num, den);
  c.optionDepth = 0;
  c.freqs = freqs;
  c.nFreqs = 3;
  w = RunWithGrowth(c.Call(engine));
  ASSERT_EQ(N(w), 3);
  EXPECT_EQ(w.At(3, 3), 3 * 3 + 1 + 8);
  const double g1re = (std::cos(1.0) - std::sin(1.0)) / 2, g1im = -(std::sin(1.0) + std::cos(1.0)) / 2;
  EXPECT_NEAR(X(w, 1), g1re, 1e-15);
  EXPECT_NEAR(NyquistY(w, 1), g1im, 1e-15);
  EXPECT_EQ(F(w, 2), 2);
  // dnyquist samples theta from 0 to pi and says that the delay is ignored.
  console.clear();
  std::vector<double> dden{1, -0.5};
  c.model = TransferFunction(num, dden);
  c.discrete = true;
  c.freqs = nullptr;
  c.nFreqs = 0;
  w = RunWithGrowth(c.Call(engine), 20000);
  EXPECT_EQ(F(w, 0), 0);
  EXPECT_EQ(F(w, N(w) - 1), kPi);
  EXPECT_EQ(X(w, 0), 2);
  EXPECT_NEAR(X(w, N(w) - 1), -1 / 1.5, 1e-15);
  EXPECT_NE(console.out(2).find("Delay option is ignored for discrete-time responses.\n"),
            std::string::npos);
}

TEST(NyquistCurve, LeavingAndComingBack) {
  TestEngine engine;
  // 1/(s (s + 1)) runs far outside a small visible box before it enters.
  std::vector<double> num{1}, den{1, 1, 0};
  SubplotRecord subplot = AutoSubplot();
  subplot.axisState[AxisX] = subplot.axisState[AxisY] = AxisFixed;
  test::ShowX(&subplot, -2, 1);
  subplot.axisState[AxisX] = AxisFixed;
  subplot.plotArea[2] = 0;
  subplot.plotArea[3] = 1000;
  subplot.yFactor = -1000 / 3.0;
  subplot.yOffset = 1000 / 3.0;  // y from -2 (window 1000) to 1 (window 0)
  subplot.currentMin[AxisY] = -2;
  subplot.currentMax[AxisY] = 1;
  Curve c;
  c.model = TransferFunction(num, den);
  c.subplot = &subplot;
  c.initial = subplot;
  const Window w = RunWithGrowth(c.Call(engine), 40000);
  const int n = N(w);
  int outside = 0;
  for (int k = 0; k < n; ++k)
    if (X(w, k) < -2 || X(w, k) > 1 || NyquistY(w, k) < -2 || NyquistY(w, k) > 1) ++outside;
  // The stretch outside costs a handful of points; the rest lies inside.
  EXPECT_LE(outside, 4);
  EXPECT_GT(n - outside, 20);
  // The fixed axes did not move.
  EXPECT_EQ(subplot.currentMin[AxisX], -2);
}

TEST(NicholsCurve, IntegratorAndDelay) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1, 0};
  SubplotRecord subplot = AutoSubplot();
  Curve c;
  c.generator = NicholsResponseData;
  c.model = TransferFunction(num, den);
  c.subplot = &subplot;
  c.initial = subplot;
  Window w = test::RunAmple(c.Call(engine));
  const int n = N(w);
  ASSERT_GT(n, 5);
  // Phases from -pi/2 down towards -pi, magnitudes falling from infinity.
  for (int k = 1; k < n - 1; ++k) {
    EXPECT_LT(X(w, k), -kPi / 2);
    EXPECT_GT(X(w, k), -kPi);
    EXPECT_NEAR(NyquistY(w, k), 1 / (F(w, k) * std::sqrt(1 + F(w, k) * F(w, k))), 1e-9);
  }
  // A pole at zero frequency: the y bounds run from the smallest magnitude
  // to 5.
  EXPECT_GE(subplot.currentMax[AxisY], 5);
  EXPECT_LT(subplot.currentMax[AxisY], 6);
  // Delay 1 lowers the phase by omega; the last point repeats the previous
  // phase.
  std::vector<double> lag{1, 1};
  c.model = TransferFunction(num, lag);
  const Window plain = test::RunAmple(c.Call(engine));
  test::PushOptions(engine, {test::Text("Delay"), test::Scalar(1)});
  c.optionDepth = 0;
  w = test::RunAmple(c.Call(engine));
  for (int k = 1; k < N(w) - 1; ++k) {
    const double omega = F(w, k);
    double expected = -std::atan(omega) - omega;
    if (omega < 1e6) {
      EXPECT_NEAR(std::remainder(X(w, k) - expected, 2 * kPi), 0, 1e-9) << omega;
    }
  }
  EXPECT_EQ(X(w, N(w) - 1), X(w, N(w) - 2));
  EXPECT_GT(N(plain), 2);
}

TEST(NicholsCurve, RefusesWithoutRoom) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  Curve c;
  c.generator = NicholsResponseData;
  c.model = TransferFunction(num, den);
  // Below the header, the count and the sampler's stacks: 10001; the
  // mapped polynomials of a continuous model need 3 (d + 1) more. Above
  // that, a window too small for five points gives an empty curve.
  for (int32_t capacity = 3; capacity < 400; ++capacity) {
    Window w(capacity, 3);
    const int status = c.Call(engine)(w.data(), w.capacity, &w.fill);
    EXPECT_TRUE(w.GuardIntact()) << capacity;
    if (capacity < 3 + 12 + 1 + 32 + 6) {
      EXPECT_EQ(status, kPlotOverflow) << capacity;
      EXPECT_EQ(w.fill, 3);
    } else {
      EXPECT_EQ(status, kOk) << capacity;
      EXPECT_EQ(w.fill, 3 + 12 + 3 * static_cast<int32_t>(w.At(3, 12)) + 1);
    }
  }
}

}  // namespace
}  // namespace oxe
