// The embedded pairs of ode45 and ode23 and the arithmetic of one step:
// the conditions every consistent pair meets, the continuous extension
// meeting the step's ends, and the orders seen on y' = y.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/solvers/runge_kutta.h"

namespace oxe {
namespace {

const RungeKuttaTableau& Pair(int selector) { return *TableauOfSelector(selector); }

TEST(RungeKutta, SelectorsName) {
  EXPECT_NE(TableauOfSelector(45), nullptr);
  EXPECT_NE(TableauOfSelector(23), nullptr);
  EXPECT_EQ(TableauOfSelector(0), nullptr);
  EXPECT_EQ(Pair(45).s, 5);
  EXPECT_EQ(Pair(23).s, 2);
  EXPECT_EQ(Pair(45).refine, 4);
  EXPECT_EQ(Pair(23).refine, 1);
}

// Weights sum to 1, error weights to 0, each stage's coefficients to its
// node, and the continuous extension at theta = 1 gives the weights.
TEST(RungeKutta, PairsAreConsistent) {
  for (int selector : {45, 23}) {
    const RungeKuttaTableau& t = Pair(selector);
    double b = 0, e = 0;
    for (int j = 0; j <= t.s; ++j) b += t.b[j];
    for (int j = 0; j < t.s + 2; ++j) e += t.e[j];
    EXPECT_NEAR(b, 1, 1e-15) << selector;
    EXPECT_NEAR(e, 0, 1e-15) << selector;
    for (int k = 0; k < t.s; ++k) {
      double row = 0;
      for (int j = 0; j <= k; ++j) row += t.a[j][k];
      EXPECT_NEAR(row, t.c[k], 1e-14) << selector << " stage " << k + 2;
    }
    for (int j = 0; j < t.s + 2; ++j) {
      double at1 = 0;
      for (int q = 0; q < t.m; ++q) at1 += t.dense[j][q];
      EXPECT_NEAR(at1, j <= t.s ? t.b[j] : 0, 1e-14) << selector << " weight " << j;
    }
  }
}

// One step of y' = y from y = 1 with h: the stages by hand, then the
// propagated value against e^h (local error of order p + 1), the dense
// value at theta = 0 and 1 against the step's ends, and at 1/2 against
// e^(h/2).
struct StepOutcome {
  double yNew, err, mid, start, end;
};

StepOutcome StepOfExponential(int selector, double h) {
  const RungeKuttaTableau& t = Pair(selector);
  StepShape shape{&t, 1, 1, 1};
  std::vector<double> K(2 * (t.s + 2), 0.0);
  double y[2] = {1, 0}, point[2] = {0, 0}, yNew[2] = {0, 0};
  K[0] = 1;  // y' at y = 1
  for (int k = 1; k <= t.s; ++k) {
    StageArgument(shape, k, h, y, K.data(), point);
    K[k] = point[0];
  }
  PropagatedState(shape, h, y, K.data(), yNew);
  K[t.s + 1] = yNew[0];
  StepOutcome o{};
  o.yNew = yNew[0];
  o.err = StepError(shape, h, K.data(), yNew, 1e-3, false);
  DenseState(shape, h, 0.5, y, K.data(), point);
  o.mid = point[0];
  DenseState(shape, h, 0, y, K.data(), point);
  o.start = point[0];
  DenseState(shape, h, 1, y, K.data(), point);
  o.end = point[0];
  return o;
}

TEST(RungeKutta, OrdersOnTheExponential) {
  for (int selector : {45, 23}) {
    const int order = selector == 45 ? 5 : 3;
    const StepOutcome a = StepOfExponential(selector, 0.1), b = StepOfExponential(selector, 0.05);
    // Halving h divides the local error by about 2^(order + 1).
    const double ratio = std::fabs(a.yNew - std::exp(0.1)) / std::fabs(b.yNew - std::exp(0.05));
    EXPECT_NEAR(std::log2(ratio), order + 1, 0.3) << selector;
    EXPECT_GT(a.err, 0) << selector;
    EXPECT_EQ(a.start, 1) << selector;
    EXPECT_NEAR(a.end, a.yNew, 1e-15) << selector;
    EXPECT_NEAR(a.mid, std::exp(0.05), selector == 45 ? 1e-7 : 1e-5) << selector;
  }
}

TEST(RungeKutta, StepFactorIsBounded) {
  EXPECT_EQ(StepFactor(1e-3, 0, 0.2), 1.6);
  EXPECT_EQ(StepFactor(1e-3, 1e3, 0.2), 0.5);
  EXPECT_EQ(StepFactor(1e-3, NAN, 0.2), 0.5);
  EXPECT_DOUBLE_EQ(StepFactor(1e-3, 1e-3, 0.2), 0.8);
}

// A NaN in one state makes the step fail rather than vanish from the maximum.
TEST(RungeKutta, NaNErrorFailsTheStep) {
  const RungeKuttaTableau& t = Pair(23);
  StepShape shape{&t, 2, 2, 1};
  std::vector<double> K(2 * 2 * (t.s + 2), 0.0);
  K[1] = NAN;  // stage 1 of the second state
  const double yNew[4] = {1, 1, 0, 0};
  EXPECT_FALSE(StepError(shape, 0.1, K.data(), yNew, 1e-3, false) < 1e-3);
}

}  // namespace
}  // namespace oxe
