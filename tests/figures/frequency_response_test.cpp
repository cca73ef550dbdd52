// The Bode and singular-value generators against a poison-guarded
// display-list window: ranges, grids, phases, outputs and refusals.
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

struct Bode : test::GeneratorCase {
  Bode() {
    generator = BodeMagResponseData;
    id = 5;
  }
};

TEST(FrequencyResponse, MagnitudeOfAFirstOrderLag) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  SubplotRecord subplot = AutoSubplot();
  Bode b;
  b.model = TransferFunction(num, den);
  b.subplot = &subplot;
  b.initial = subplot;
  const Window w = RunWithGrowth(b.Call(engine));
  // One object of 200 points after the three slots already there.
  EXPECT_EQ(w.fill, 3 + 2 * 200 + 13);
  EXPECT_EQ(w.At(3, 0), 1);
  EXPECT_EQ(w.At(3, 1), 5);
  EXPECT_EQ(w.At(3, 2), 1);
  EXPECT_EQ(w.At(3, 3), 2 * 200 + 9);
  EXPECT_EQ(w.At(3, 12), 200);
  // The default range of s + 1 on a linear axis: from 0 to 10.
  EXPECT_EQ(w.At(3, 13), 0);
  EXPECT_EQ(w.At(3, 13 + 199), 10);
  EXPECT_NEAR(w.At(3, 14), 10.0 / 199, 1e-15);
  EXPECT_EQ(w.At(3, 213), 1);
  for (int k = 1; k < 200; ++k) {
    const double omega = w.At(3, 13 + k);
    EXPECT_NEAR(w.At(3, 213 + k), 1 / std::sqrt(1 + omega * omega), 1e-15);
    EXPECT_LT(w.At(3, 213 + k), w.At(3, 212 + k));
  }
  EXPECT_EQ(subplot.currentMax[AxisX], 10);
  EXPECT_EQ(subplot.currentMax[AxisY], 1);
}

TEST(FrequencyResponse, OutputsAppendNothing) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  Bode b;
  b.model = TransferFunction(num, den);
  Window w(10000, 3);
  ASSERT_EQ(b.Call(engine, 2)(w.data(), w.capacity, &w.fill), kOk);
  EXPECT_EQ(w.fill, 3);
  // The first output, the magnitudes, ends on top; the frequencies below.
  int rows = 0, columns = 0;
  double* re = nullptr;
  ASSERT_EQ(GetRealMatrixArg(engine.ctx(), 0, &rows, &columns, &re, nullptr), kOk);
  EXPECT_EQ(rows, 200);
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(re[0], 1);
  ASSERT_EQ(GetRealMatrixArg(engine.ctx(), 1, &rows, &columns, &re, nullptr), kOk);
  EXPECT_EQ(rows, 200);
  EXPECT_EQ(re[199], 10);
}

TEST(FrequencyResponse, StateSpaceCurvesAndSingularValues) {
  TestEngine engine;
  // Three outputs of one input: x' = -x + u, y = (x, 2x, 3x).
  std::vector<double> A{-1}, B{1}, C{1, 2, 3};
  Bode b;
  b.model = test::StateSpace(A, B, C, nullptr, 1, 1, 3);
  const Window w = RunWithGrowth(b.Call(engine));
  const int32_t S = 2 * 200 + 13;
  EXPECT_EQ(w.fill, 3 + 3 * S);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(w.At(3 + j * S, 2), 1);  // one line index for every output
    EXPECT_EQ(w.At(3 + j * S, 213), j + 1.0);
  }
  // The styles follow the outputs.
  StyleRecord second;
  ReadObjectStyle(w.slots.data(), 3 + S, false, nullptr, &second);
  EXPECT_EQ(second.lineStyle, ':');
  // Two inputs: two singular values, the larger first.
  std::vector<double> A2{-1, 0, 0, -2}, B2{1, 0, 0, 1}, C2{1, 0, 0, 1};
  Bode sigma;
  sigma.generator = SigmaResponseData;
  sigma.model = test::StateSpace(A2, B2, C2, nullptr, 2, 2, 2);
  const Window s = RunWithGrowth(sigma.Call(engine));
  EXPECT_EQ(s.fill, 3 + 2 * S);
  EXPECT_NEAR(s.At(3, 213), 1, 1e-14);
  EXPECT_NEAR(s.At(3 + S, 213), 0.5, 1e-14);
}

TEST(FrequencyResponse, RangesChosenInOrder) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  SubplotRecord subplot = AutoSubplot();
  test::ShowX(&subplot, -1, 20);
  Bode b;
  b.model = TransferFunction(num, den);
  b.subplot = &subplot;
  b.initial = subplot;
  Window w = RunWithGrowth(b.Call(engine));
  EXPECT_NEAR(w.At(3, 13), 0, 1e-12);  // [-1, 20] starts at 0
  EXPECT_NEAR(w.At(3, 212), 20, 1e-12);
  test::ShowX(&subplot, -5, 20);
  b.initial = subplot;
  w = RunWithGrowth(b.Call(engine));
  EXPECT_NEAR(w.At(3, 13), -5, 1e-12);  // [-5, 20] keeps -5
  // Range [1 100] overrides the visible range; [100 1] is ignored.
  test::PushOptions(engine, {test::Text("Range"), test::Matrix(1, 2, {1, 100})});
  b.optionDepth = 0;
  w = RunWithGrowth(b.Call(engine));
  EXPECT_EQ(w.At(3, 13), 1);
  EXPECT_EQ(w.At(3, 212), 100);
  test::PushOptions(engine, {test::Text("Range"), test::Matrix(1, 2, {100, 1})});
  w = RunWithGrowth(b.Call(engine));
  EXPECT_NEAR(w.At(3, 13), -5, 1e-12);
  // A discrete model on a logarithmic axis: pi/(1000 Ts) to pi/Ts.
  SubplotRecord logAxis = AutoSubplot(ScaleLogX);
  Bode d;
  d.model = TransferFunction(num, den);
  d.discrete = true;
  d.Ts = 0.5;
  d.subplot = &logAxis;
  d.initial = logAxis;
  w = RunWithGrowth(d.Call(engine));
  EXPECT_NEAR(w.At(3, 13), kPi / 500, 1e-15);
  EXPECT_EQ(w.At(3, 212), kPi / 0.5);
  EXPECT_NEAR(w.At(3, 14) / w.At(3, 13), std::pow(1000.0, 1.0 / 199), 1e-12);
  // A range with three values is refused.
  test::PushOptions(engine, {test::Text("Range"), test::Matrix(1, 3, {1, 2, 3})});
  Window bad(10000, 3);
  EXPECT_EQ(b.Call(engine)(bad.data(), bad.capacity, &bad.fill), kBadSize);
  EXPECT_EQ(bad.fill, 3);
}

TEST(FrequencyResponse, Phases) {
  TestEngine engine;
  test::PushOptions(engine, {test::Text("Range"), test::Matrix(1, 2, {0.01, 100})});
  SubplotRecord logAxis = AutoSubplot(ScaleLogX);
  // 1/(s + 1)^3: from about 0 down to about -3 pi/2 without a jump at -pi.
  std::vector<double> num{1}, den{1, 3, 3, 1};
  Bode b;
  b.generator = BodePhaseResponseData;
  b.model = TransferFunction(num, den);
  b.optionDepth = 0;
  b.subplot = &logAxis;
  b.initial = logAxis;
  Window w = RunWithGrowth(b.Call(engine));
  EXPECT_NEAR(w.At(3, 213), -0.03, 1e-3);
  EXPECT_NEAR(w.At(3, 412), -1.5 * kPi, 0.04);
  for (int k = 1; k < 200; ++k) {
    EXPECT_LT(w.At(3, 213 + k), w.At(3, 212 + k));
    EXPECT_LT(std::fabs(w.At(3, 213 + k) - w.At(3, 212 + k)), 0.1);
  }
  // 1/s^3 is +pi/2 everywhere: exactly pi above the reference -pi/2.
  std::vector<double> cube{1, 0, 0, 0};
  b.model = TransferFunction(num, cube);
  w = RunWithGrowth(b.Call(engine));
  for (int k = 0; k < 200; ++k) EXPECT_EQ(w.At(3, 213 + k), kPi / 2);
}

TEST(FrequencyResponse, IntegratorFromZero) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 0};
  SubplotRecord subplot = AutoSubplot();
  test::ShowX(&subplot, 0, 199);
  Bode b;
  b.model = TransferFunction(num, den);
  b.subplot = &subplot;
  b.initial = subplot;
  Window w = RunWithGrowth(b.Call(engine));
  // The first magnitude is infinite and left out of the bounds.
  EXPECT_EQ(w.At(3, 213), HUGE_VAL);
  EXPECT_TRUE(std::isfinite(subplot.currentMax[AxisY]));
  // Ten points from step/10 to step, then steps of 1 up to 180, then of 2.
  const double step = 1.0;
  for (int k = 1; k <= 10; ++k) EXPECT_NEAR(w.At(3, 13 + k), k * step / 10, 1e-12);
  EXPECT_NEAR(w.At(3, 13 + 189), 180, 1e-9);
  EXPECT_NEAR(w.At(3, 13 + 190), 182, 1e-9);
  EXPECT_NEAR(w.At(3, 13 + 198), 198, 1e-9);
  EXPECT_NEAR(w.At(3, 13 + 199), 199, 1e-9);
  // The phase at zero frequency is -pi/2.
  b.generator = BodePhaseResponseData;
  w = RunWithGrowth(b.Call(engine));
  EXPECT_NEAR(w.At(3, 213), -kPi / 2, 1e-9);
}

TEST(FrequencyResponse, DelayAndItsNotice) {
  TestEngine engine;
  test::Console console(engine);
  test::PushOptions(engine, {test::Text("Delay"), test::Scalar(0.5)});
  std::vector<double> num{1}, den{1, 1};
  Bode b;
  b.generator = BodePhaseResponseData;
  b.model = TransferFunction(num, den);
  b.optionDepth = 0;
  Window w = RunWithGrowth(b.Call(engine));
  for (int k = 0; k < 200; k += 37) {
    const double omega = w.At(3, 13 + k);
    EXPECT_NEAR(w.At(3, 213 + k), -std::atan(omega) - 0.5 * omega, 1e-12);
  }
  // Discrete time: the phase is unaffected and the notice is written once per
  // call.
  console.clear();
  b.discrete = true;
  Window d(10000, 3);
  ResponseModel m = b.model;
  ASSERT_EQ(BodePhaseResponseData(engine.ctx(), 0, d.data(), d.capacity, &d.fill, &m, 1, 1.0, 0,
                                  nullptr, 0, b.styles, 5, 1, nullptr),
            kOk);
  EXPECT_EQ(console.out(2), "Delay option is ignored for discrete-time responses.\n");
  EXPECT_NEAR(d.At(3, 213 + 100), -std::atan2(std::sin(d.At(3, 113)), std::cos(d.At(3, 113)) + 1), 1e-12);
}

TEST(FrequencyResponse, GivenFrequencies) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  const double freqs[] = {3, 0, 1};  // unsorted, kept as given
  Bode b;
  b.model = TransferFunction(num, den);
  b.freqs = freqs;
  b.nFreqs = 3;
  const Window w = RunWithGrowth(b.Call(engine));
  EXPECT_EQ(w.fill, 3 + 2 * 3 + 13);
  EXPECT_EQ(w.At(3, 13), 3);
  EXPECT_EQ(w.At(3, 14), 0);
  EXPECT_NEAR(w.At(3, 16), 1 / std::sqrt(10), 1e-15);
  EXPECT_EQ(w.At(3, 17), 1);
}

}  // namespace
}  // namespace oxe
