// The root-locus and root-plot generators against a poison-guarded
// display-list window, and the branch matching underneath.
#include <cmath>

#include "engine/values/lists.h"
#include "numerics/control/root_locus.h"
#include "response_generators_test.h"

namespace oxe {
namespace {

using test::AutoSubplot;
using test::LineStyle;
using test::RunWithGrowth;
using test::TestEngine;
using test::TransferFunction;
using test::Window;

struct Locus : test::GeneratorCase {
  Locus() {
    generator = RootLocusPlotData;
    id = 4;
  }
};

struct Branch {
  std::vector<double> re, im;
};

// The branches of the type-9 object at slot 3.
std::vector<Branch> Branches(const Window& w) {
  std::vector<Branch> out;
  EXPECT_EQ(w.At(3, 0), 9);
  int32_t at = 3 + 8;
  while (w.slots[static_cast<size_t>(at)] >= 0) {
    const int c = static_cast<int>(w.slots[static_cast<size_t>(at)]);
    Branch b;
    for (int k = 0; k < c; ++k) {
      b.re.push_back(w.slots[static_cast<size_t>(at + 1 + k)]);
      b.im.push_back(w.slots[static_cast<size_t>(at + 1 + c + k)]);
    }
    out.push_back(b);
    at += 2 * c + 1;
  }
  EXPECT_EQ(w.At(3, 3), at + 1 - 3 - 4);
  return out;
}

bool Passes(const Branch& b, double x, double y, double tolerance) {
  for (size_t k = 0; k < b.re.size(); ++k)
    if (std::fabs(b.re[k] - x) < tolerance && std::fabs(b.im[k] - y) < tolerance) return true;
  return false;
}

TEST(RootLocus, TwoPolesMeetAndPart) {
  TestEngine engine;
  // 1/(s (s + 2)): branches from 0 and -2 meet at -1 and leave as a pair.
  std::vector<double> num{1}, den{1, 2, 0};
  SubplotRecord subplot = AutoSubplot();
  Locus l;
  l.model = TransferFunction(num, den);
  l.subplot = &subplot;
  l.initial = subplot;
  const Window w = test::RunAmple(l.Call(engine));
  const std::vector<Branch> branches = Branches(w);
  ASSERT_EQ(branches.size(), 2u);
  // The meeting point is completed on the axis in both branches.
  EXPECT_TRUE(Passes(branches[0], -1, 0, 1e-12));
  EXPECT_TRUE(Passes(branches[1], -1, 0, 1e-12));
  // One starts at 0, the other at -2; each keeps only the ends of its stretch
  // along the axis before the meeting.
  const double s0 = branches[0].re[0], s1 = branches[1].re[0];
  EXPECT_EQ(std::fmin(s0, s1), -2);
  EXPECT_EQ(std::fmax(s0, s1), 0);
  for (const Branch& b : branches) {
    EXPECT_EQ(b.im[0], 0);
    EXPECT_EQ(b.re[1], -1);
    EXPECT_EQ(b.im[1], 0);
    // Then off the axis on the vertical line Re s = -1, up or down.
    for (size_t k = 2; k < b.re.size(); ++k) EXPECT_NEAR(b.re[k], -1, 1e-9);
    EXPECT_GT(std::fabs(b.im.back()), 2);  // out beyond the visible box
  }
  EXPECT_GT(branches[0].im.back() * branches[1].im.back(), -1e300);
  EXPECT_LT(branches[0].im.back() * branches[1].im.back(), 0);
  // The poles widened the bounds.
  EXPECT_EQ(subplot.currentMin[AxisX], -2);
}

// An automatic view holds what was traced: for 1/(s (s + 1) (s + 2)) the
// pair that leaves the axis crosses the imaginary axis at +-sqrt(2), beyond
// the poles' own box (y 0, shown as -1..1), and the view reaches past it.
// Traced about the poles rather than within the last view, the bounds are
// the same when the locus is drawn again.
TEST(RootLocus, AutomaticViewHoldsTheBranches) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 3, 2, 0};
  SubplotRecord subplot = AutoSubplot();
  Locus l;
  l.model = TransferFunction(num, den);
  l.subplot = &subplot;
  l.initial = subplot;
  const Window w = test::RunAmple(l.Call(engine));
  const std::vector<Branch> branches = Branches(w);
  ASSERT_EQ(branches.size(), 3u);
  double top = 0, bottom = 0;
  for (const Branch& b : branches) {
    for (size_t k = 0; k < b.im.size(); ++k) {
      top = std::fmax(top, b.im[k]);
      bottom = std::fmin(bottom, b.im[k]);
    }
  }
  EXPECT_GT(top, std::sqrt(2.0));
  EXPECT_LT(bottom, -std::sqrt(2.0));
  EXPECT_GE(subplot.currentMax[AxisY], top);
  EXPECT_LE(subplot.currentMin[AxisY], bottom);
  const double bounds[4] = {subplot.currentMin[AxisX], subplot.currentMax[AxisX],
                            subplot.currentMin[AxisY], subplot.currentMax[AxisY]};
  l.initial = subplot;
  test::RunAmple(l.Call(engine));
  EXPECT_EQ(subplot.currentMin[AxisX], bounds[0]);
  EXPECT_EQ(subplot.currentMax[AxisX], bounds[1]);
  EXPECT_EQ(subplot.currentMin[AxisY], bounds[2]);
  EXPECT_EQ(subplot.currentMax[AxisY], bounds[3]);
}

TEST(RootLocus, ZeroAndDoublePole) {
  TestEngine engine;
  // (s + 1)/s^2: a pair from 0 returns to the axis at -2; one branch ends at
  // the zero -1, the other runs to -infinity along the axis.
  std::vector<double> num{1, 1}, den{1, 0, 0};
  // A view of [-3, 1] x [-2, 2] at 250 pixels a unit: a resolution of
  // (0.1 + 10/250 + 10/250) / 5.
  SubplotRecord view = AutoSubplot();
  test::ShowX(&view, -3, 1);
  view.axisState[AxisX] = view.axisState[AxisY] = AxisFixed;
  view.plotArea[2] = 0;
  view.plotArea[3] = 1000;
  view.yFactor = -250;
  view.yOffset = 500;
  view.currentMin[AxisY] = -2;
  view.currentMax[AxisY] = 2;
  Locus l;
  l.model = TransferFunction(num, den);
  l.subplot = &view;
  l.initial = view;
  const Window w = test::RunAmple(l.Call(engine));
  const std::vector<Branch> branches = Branches(w);
  ASSERT_EQ(branches.size(), 2u);
  // The pair meets the axis next to the double root at -2, within the last
  // halved step.
  EXPECT_TRUE(Passes(branches[0], -2, 0, 1e-3));
  EXPECT_TRUE(Passes(branches[1], -2, 0, 1e-3));
  const double end0 = branches[0].re.back(), end1 = branches[1].re.back();
  EXPECT_NEAR(std::fmax(end0, end1), -1, 1e-6);
  EXPECT_LT(std::fmin(end0, end1), -10);
  // The stretch along the axis towards -infinity keeps only its ends.
  const Branch& far = end0 < end1 ? branches[0] : branches[1];
  const size_t n = far.re.size();
  ASSERT_GE(n, 2u);
  EXPECT_EQ(far.im[n - 1], 0);
  EXPECT_NE(far.im[n - 3], 0);
}

TEST(RootLocus, ExchangedRolesAndOutputs) {
  TestEngine engine;
  // s (s + 2) over 1 traces the paths of 1/(s (s + 2)) with the roles of
  // poles and zeros exchanged.
  std::vector<double> one{1}, quadratic{1, 2, 0};
  Locus l;
  l.model = TransferFunction(quadratic, one);
  const Window w = test::RunAmple(l.Call(engine));
  const std::vector<Branch> branches = Branches(w);
  ASSERT_EQ(branches.size(), 2u);
  EXPECT_TRUE(Passes(branches[0], -1, 0, 1e-12));
  // Outputs: a list with one complex row per branch; nothing appended.
  l.model = TransferFunction(one, quadratic);
  Window o(20000, 3);
  ASSERT_EQ(l.Call(engine, 1)(o.data(), o.capacity, &o.fill), kOk);
  EXPECT_EQ(o.fill, 3);
  ASSERT_EQ(TakeLastElements(engine.ctx(), 2), kOk);
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  ASSERT_EQ(GetRealMatrixArg(engine.ctx(), 1, &rows, &columns, &re, &im), kOk);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(columns, static_cast<int>(branches[0].re.size()));
  ASSERT_NE(im, nullptr);
}

TEST(RootLocus, RefusesWithoutRoomAndKeepsFixedAxes) {
  TestEngine engine;
  std::vector<double> num{1}, den{1, 2, 0};
  Locus l;
  l.model = TransferFunction(num, den);
  for (int32_t capacity = 3; capacity < 30; ++capacity) {
    Window w(capacity, 3);
    const int status = l.Call(engine)(w.data(), w.capacity, &w.fill);
    EXPECT_TRUE(w.GuardIntact());
    EXPECT_EQ(status, capacity < 3 + 4 * 2 + 12 ? int{kPlotOverflow} : int{kOk}) << capacity;
  }
  // The larger degree counts: 1/s^0 with a numerator of degree 5.
  std::vector<double> high{1, 0, 0, 0, 0, 1}, constant{1};
  l.model = TransferFunction(high, constant);
  Window small(3 + 4 * 5 + 10, 3);
  EXPECT_EQ(l.Call(engine)(small.data(), small.capacity, &small.fill), kPlotOverflow);
  EXPECT_TRUE(small.GuardIntact());
  // Fixed axes: the poles do not widen the bounds.
  SubplotRecord fixed = AutoSubplot();
  test::ShowX(&fixed, -1, 1);
  fixed.axisState[AxisY] = AxisCommanded;
  fixed.currentMin[AxisY] = -1;
  fixed.currentMax[AxisY] = 1;
  l.model = TransferFunction(num, den);
  l.subplot = &fixed;
  l.initial = fixed;
  test::RunAmple(l.Call(engine));
  EXPECT_EQ(fixed.currentMin[AxisX], -1);
}

TEST(RootsPlot, RootsOfAPolynomial) {
  const double p[] = {1, 0, 1};
  StyleRecord style = LineStyle(0);
  style.marker = 'x';
  SubplotRecord subplot = AutoSubplot();
  const SubplotRecord initial = subplot;
  const Window w = RunWithGrowth([&](double* list, int32_t capacity, int32_t* fill) {
    subplot = initial;
    return RootsPlotData(list, capacity, fill, p, nullptr, 2, &style, 3, 1, &subplot);
  });
  EXPECT_EQ(w.fill, 3 + 2 * 2 + 13);
  EXPECT_EQ(w.At(3, 0), 1);
  EXPECT_EQ(w.At(3, 3), 2 * 2 + 9);
  EXPECT_EQ(w.At(3, 12), 2);
  EXPECT_NEAR(w.At(3, 13), 0, 1e-15);
  EXPECT_NEAR(w.At(3, 14), 0, 1e-15);
  EXPECT_NEAR(std::fabs(w.At(3, 15)), 1, 1e-15);
  EXPECT_NEAR(w.At(3, 15) + w.At(3, 16), 0, 1e-15);
  StyleRecord read;
  ReadObjectStyle(w.slots.data(), 3, false, nullptr, &read);
  EXPECT_EQ(read.marker, 'x');
  EXPECT_EQ(read.lineStyle, 0);
  EXPECT_EQ(subplot.currentMax[AxisY], 1);
  // Complex coefficients: (z - j)(z - 2) = z^2 - (2 + j) z + 2j.
  const double cre[] = {1, -2, 0}, cim[] = {0, -1, 2};
  const Window c = RunWithGrowth([&](double* list, int32_t capacity, int32_t* fill) {
    return RootsPlotData(list, capacity, fill, cre, cim, 2, &style, 3, 1, nullptr);
  });
  const double r0 = c.At(3, 13), r1 = c.At(3, 14), i0 = c.At(3, 15), i1 = c.At(3, 16);
  EXPECT_NEAR(std::fmin(r0, r1), 0, 1e-12);
  EXPECT_NEAR(std::fmax(r0, r1), 2, 1e-12);
  EXPECT_NEAR(i0 + i1, 1, 1e-12);
}

TEST(BranchMatching, NearestAndConjugate) {
  const double pr[] = {0, -1, -1}, pi[] = {0, 1, -1};
  const double nr[] = {-1.1, -1.1, 0.1}, ni[] = {-0.9, 0.9, 0};
  double assign[3], taken[3], work[3], partial[3], largest = 0;
  const double total = MatchLocusBranches(pr, pi, 3, nr, ni, 3, assign, work, partial, &largest);
  EXPECT_EQ(assign[0], 2);
  EXPECT_EQ(assign[1], 1);
  EXPECT_EQ(assign[2], 0);
  EXPECT_NEAR(total, 0.5, 1e-15);
  EXPECT_NEAR(largest, 0.2, 1e-15);
  // Not a number anywhere: the identity, and a total that is not a number.
  const double bad[] = {NAN, 0, 0};
  EXPECT_TRUE(std::isnan(MatchRootsGreedy(pr, pi, 3, bad, ni, 3, assign, taken, nullptr)));
  EXPECT_EQ(assign[1], 1);
  EXPECT_EQ(MatchRootsGreedy(pr, pi, 3, nr, ni, 0, assign, taken, &largest), 0);
}

TEST(BranchMatching, LocusPolynomial) {
  const double P[] = {1, 2, 0}, Q[] = {-2, 4};
  double r[3];
  // (1 - x) P + (x/|q0|) Q aligned at the low end.
  FormLocusPolynomial(P, 2, Q, 1, 0.5, r);
  EXPECT_EQ(r[0], 0.5);
  EXPECT_EQ(r[1], 1 - 0.5);
  EXPECT_EQ(r[2], 1);
}

}  // namespace
}  // namespace oxe
