// The step and impulse generators against a poison-guarded display-list
// window: time grids, lead-in points, options, styles and refusals.
#include <cmath>

#include "response_generators_test.h"
#include "support/console.h"

namespace oxe {
namespace {

using test::AutoSubplot;
using test::LineStyle;
using test::RunWithGrowth;
using test::TestEngine;
using test::TransferFunction;
using test::Window;

struct Response : test::GeneratorCase {
  Response() {
    generator = StepResponseData;
    lineIndex = 2;
  }
};

using test::PointTime;
using test::PointValue;

TEST(TimeResponse, StepOfAFirstOrderLag) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  SubplotRecord subplot = AutoSubplot();
  Response r;
  r.model = TransferFunction(num, den);
  r.subplot = &subplot;
  r.initial = subplot;
  const Window w = RunWithGrowth(r.Call(engine));
  ASSERT_EQ(w.At(3, 12), 203);
  EXPECT_EQ(w.fill, 3 + 2 * 203 + 13);
  EXPECT_EQ(w.At(3, 0), 1);
  EXPECT_EQ(w.At(3, 1), -1);
  EXPECT_EQ(w.At(3, 2), 2);
  EXPECT_EQ(w.At(3, 3), 2 * 203 + 9);
  // Two lead-in points, then 0, 0.05 ... 10 with 1 - e^-t, exact at the
  // grid points but for rounding: the recursion's steady state multiplies
  // the last bit of its pole by 1/(1 - e^-0.05), about 20.
  EXPECT_EQ(PointTime(w, 0), 0);
  EXPECT_EQ(PointTime(w, 1), 0);
  EXPECT_EQ(PointValue(w, 0), 0);
  EXPECT_EQ(PointValue(w, 1), 0);
  for (int k = 0; k <= 200; ++k) {
    EXPECT_DOUBLE_EQ(PointTime(w, 2 + k), k * 0.05);
    EXPECT_NEAR(PointValue(w, 2 + k), 1 - std::exp(-k * 0.05), 4e-15);
  }
  EXPECT_EQ(subplot.currentMax[AxisX], 10);
}

TEST(TimeResponse, OffsetDelayAndRange) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  Response r;
  r.model = TransferFunction(num, den);
  r.optionDepth = 0;
  test::PushOptions(engine, {test::Text("Offset"), test::Scalar(2)});
  Window w = RunWithGrowth(r.Call(engine));
  EXPECT_EQ(PointValue(w, 0), 2);
  EXPECT_EQ(PointValue(w, 1), 2);
  EXPECT_NEAR(PointValue(w, 202), 3 - std::exp(-10.0), 4e-15);
  // Delay 1: the lead-in points are (0, 0) and (1, 0), the grid runs from 1.
  test::PushOptions(engine, {test::Text("Delay"), test::Scalar(1)});
  w = RunWithGrowth(r.Call(engine));
  EXPECT_EQ(PointTime(w, 0), 0);
  EXPECT_EQ(PointTime(w, 1), 1);
  EXPECT_EQ(PointTime(w, 2), 1);
  EXPECT_DOUBLE_EQ(PointTime(w, 202), 11);
  EXPECT_NEAR(PointValue(w, 22), 1 - std::exp(-1.0), 1e-15);
  // Range [2 4]: h = 0.01, 201 points from 2, no lead-in.
  test::PushOptions(engine, {test::Text("Range"), test::Matrix(1, 2, {2, 4})});
  w = RunWithGrowth(r.Call(engine));
  ASSERT_EQ(w.At(3, 12), 201);
  EXPECT_EQ(PointTime(w, 0), 2);
  EXPECT_DOUBLE_EQ(PointTime(w, 200), 4);
  EXPECT_NEAR(PointValue(w, 0), 1 - std::exp(-2.0), 1e-14);
}

TEST(TimeResponse, OutputsAndImpulse) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 1};
  Response r;
  r.model = TransferFunction(num, den);
  Window w(10000, 3);
  ASSERT_EQ(r.Call(engine, 2)(w.data(), w.capacity, &w.fill), kOk);
  EXPECT_EQ(w.fill, 3);
  int rows = 0, columns = 0;
  double* re = nullptr;
  ASSERT_EQ(GetRealMatrixArg(engine.ctx(), 0, &rows, &columns, &re, nullptr), kOk);
  EXPECT_EQ(rows, 203);
  EXPECT_EQ(columns, 1);
  ASSERT_EQ(GetRealMatrixArg(engine.ctx(), 1, &rows, &columns, &re, nullptr), kOk);
  EXPECT_EQ(rows, 203);
  EXPECT_EQ(re[202], 10);
  // The impulse response is the step response of s/(s + 1): e^-t.
  r.generator = ImpulseResponseData;
  const Window i = RunWithGrowth(r.Call(engine));
  EXPECT_NEAR(PointValue(i, 2), 1, 1e-15);
  EXPECT_NEAR(PointValue(i, 102), std::exp(-5.0), 1e-14);
  // A pole at the origin: 1/(s (s + 1)) gives 1 - e^-t again; its final
  // time comes from the other pole alone.
  std::vector<double> integrating{1, 1, 0};
  r.model = TransferFunction(num, integrating);
  const Window j = RunWithGrowth(r.Call(engine));
  EXPECT_DOUBLE_EQ(PointTime(j, 202), 10);
  EXPECT_NEAR(PointValue(j, 202), 1 - std::exp(-10.0), 1e-13);
  // All poles at the origin: a final time of 10 all the same.
  std::vector<double> doubleIntegrator{1, 0, 0};
  r.generator = StepResponseData;
  r.model = TransferFunction(num, doubleIntegrator);
  const Window k = RunWithGrowth(r.Call(engine));
  EXPECT_DOUBLE_EQ(PointTime(k, 202), 10);
  EXPECT_NEAR(PointValue(k, 202), 50, 1e-10);
}

TEST(TimeResponse, StateSpaceOutputs) {
  TestEngine engine;
  // x' = -x + u; y = (x, 2x, 3x + 1 u).
  std::vector<double> A{-1}, B{1}, C{1, 2, 3}, D{0, 0, 1};
  Response r;
  r.model = test::StateSpace(A, B, C, &D, 1, 1, 3);
  const Window w = RunWithGrowth(r.Call(engine));
  const int32_t S = 2 * 203 + 13;
  EXPECT_EQ(w.fill, 3 + 3 * S);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(w.At(3 + j * S, 2), 2);
    EXPECT_EQ(w.At(3 + j * S, 13 + 202), 10);
  }
  EXPECT_NEAR(w.At(3 + 2 * S, 13 + 203 + 102), 1 + 3 * (1 - std::exp(-5.0)), 1e-13);
  // The impulse response C e^(At) B.
  r.generator = ImpulseResponseData;
  r.model.D = nullptr;
  const Window i = RunWithGrowth(r.Call(engine));
  EXPECT_NEAR(i.At(3 + S, 13 + 203 + 2), 2, 1e-14);
  EXPECT_NEAR(i.At(3 + S, 13 + 203 + 42), 2 * std::exp(-2.0), 1e-14);
}

TEST(TimeResponse, DiscreteSteps) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, -0.5};
  Response r;
  r.model = TransferFunction(num, den);
  r.discrete = true;
  // Final time 10/ln 2 = 14.43: kmax = 15. A line has one lead-in point.
  Window w = RunWithGrowth(r.Call(engine));
  ASSERT_EQ(w.At(3, 12), 17);
  EXPECT_EQ(PointTime(w, 0), 0);
  EXPECT_EQ(PointValue(w, 0), 0);
  const double expected[] = {0, 1, 1.5, 1.75};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(PointTime(w, 1 + k), k);
    EXPECT_EQ(PointValue(w, 1 + k), expected[k]);
  }
  EXPECT_EQ(PointTime(w, 16), 15);
  // Stairs: two lead-in points and 2 kmax + 1.
  r.styles[0] = LineStyle('-', StyleStairs);
  w = RunWithGrowth(r.Call(engine));
  ASSERT_EQ(w.At(3, 12), 33);
  EXPECT_EQ(PointTime(w, 3), 1);
  EXPECT_EQ(PointValue(w, 3), 0);
  EXPECT_EQ(PointTime(w, 4), 1);
  EXPECT_EQ(PointValue(w, 4), 1);
  // Markers only: one point per sample.
  r.styles[0] = LineStyle(0);
  w = RunWithGrowth(r.Call(engine));
  EXPECT_EQ(w.At(3, 12), 16);
  EXPECT_EQ(PointValue(w, 3), 1.75);
  // A visible range from -3.5: samples from -4 with the value Offset.
  SubplotRecord subplot = AutoSubplot();
  test::ShowX(&subplot, -3.5, 10);
  r.subplot = &subplot;
  r.initial = subplot;
  test::PushOptions(engine, {test::Text("Offset"), test::Scalar(0.25)});
  r.optionDepth = 0;
  w = RunWithGrowth(r.Call(engine));
  ASSERT_EQ(w.At(3, 12), 15);  // -4 .. 10
  EXPECT_EQ(PointTime(w, 0), -4);
  EXPECT_EQ(PointValue(w, 0), 0.25);
  EXPECT_EQ(PointValue(w, 3), 0.25);
  EXPECT_EQ(PointTime(w, 5), 1);
  EXPECT_EQ(PointValue(w, 5), 1.25);
  // A line from -3.5: the points (-3.5, Offset) and (-1, Offset) lead in.
  r.styles[0] = LineStyle();
  w = RunWithGrowth(r.Call(engine));
  EXPECT_NEAR(PointTime(w, 0), -3.5, 1e-12);
  EXPECT_EQ(PointTime(w, 1), -1);
  EXPECT_EQ(PointTime(w, 2), 0);
}

TEST(TimeResponse, DiscreteImpulseStateSpaceAndLimits) {
  TestEngine engine;
  test::Console console(engine);
  // x(k+1) = 0.5 x + u, y = x + u: impulse 1, 1, 0.5, 0.25.
  std::vector<double> A{0.5}, B{1}, C{1}, D{1};
  Response r;
  r.generator = ImpulseResponseData;
  r.model = test::StateSpace(A, B, C, &D, 1, 1, 1);
  r.discrete = true;
  r.styles[0] = LineStyle(0);
  Window w = RunWithGrowth(r.Call(engine));
  EXPECT_EQ(PointValue(w, 0), 1);
  EXPECT_EQ(PointValue(w, 1), 1);
  EXPECT_EQ(PointValue(w, 2), 0.5);
  EXPECT_EQ(PointValue(w, 3), 0.25);
  // Too many samples.
  test::PushOptions(engine, {test::Text("Range"), test::Matrix(1, 2, {0, 2e6}), test::Text("Delay"),
                             test::Scalar(1)});
  r.optionDepth = 0;
  Window big(10000, 3);
  EXPECT_EQ(r.Call(engine)(big.data(), big.capacity, &big.fill), kObjectTooLarge);
  EXPECT_EQ(big.fill, 3);
  EXPECT_TRUE(big.GuardIntact());
  EXPECT_EQ(console.out(2), "Delay option is ignored for discrete-time responses.\n");
}

TEST(TimeResponse, FreeResponseFromAnInitialState) {
  TestEngine engine;
  // x' = -x, y = (x, 2x), x(0) = 2: the outputs 2 e^(-t) and 4 e^(-t); the
  // model's own B and D play no part.
  std::vector<double> A{-1}, B{5}, C{1, 2}, D{7, 7}, x0{2}, work(3, test::kPoison);
  Response r;
  r.generator = ImpulseResponseData;
  r.model = InitialStateModel(test::StateSpace(A, B, C, &D, 1, 1, 2), x0.data(), false, work.data());
  const Window w = RunWithGrowth(r.Call(engine));
  const int32_t S = 2 * 203 + 13;
  EXPECT_EQ(w.fill, 3 + 2 * S);
  for (int j = 0; j < 2; ++j) {
    EXPECT_NEAR(w.At(3 + j * S, 13 + 203 + 2), 2 * (j + 1), 1e-14);
    EXPECT_NEAR(w.At(3 + j * S, 13 + 203 + 42), 2 * (j + 1) * std::exp(-2.0), 1e-14);
  }
  EXPECT_EQ(work[0], test::kPoison);
  // x(k+1) = 0.5 x, y = x, x(0) = 4: C A^k x0 = 4, 2, 1, 0.5 from k = 0.
  std::vector<double> Ad{0.5}, Cd{1};
  x0[0] = 4;
  r.model = InitialStateModel(test::StateSpace(Ad, B, Cd, &D, 1, 1, 1), x0.data(), true, work.data());
  r.discrete = true;
  r.styles[0] = LineStyle(0);
  const Window d = RunWithGrowth(r.Call(engine));
  const double expected[] = {4, 2, 1, 0.5};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(PointValue(d, k), expected[k]) << k;
}

}  // namespace
}  // namespace oxe
