// Autoscale of automatic axes and the transforms between data and window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::kNaN;
using test::kInf;

// A fresh 2-D subplot, plot area x 100..600, y 50 (title side) .. 450, whose
// axes start as a plot command finds them.
SubplotRecord Plotting(uint32_t scaleFlags = 0) {
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  s.optionWord &= ~static_cast<uint32_t>(OptionMargin);
  SetSubplotViewport(&s, 100, 600, 50, 450);
  s.scaleFlags = scaleFlags;
  ResetAxisLimits(&s, true);
  return s;
}

struct Limits {
  double lo, hi;
};
Limits Of(const SubplotRecord& s, int axis) { return {s.currentMin[axis], s.currentMax[axis]}; }

TEST(AccumulateDataBounds, Widening) {
  SubplotRecord s = Plotting();
  const double x[] = {0, 10, 20}, y[] = {1, 2, 3};
  EXPECT_TRUE(AccumulateDataBounds(&s, x, y, nullptr, 3));
  EXPECT_EQ(Of(s, AxisX).lo, 0);
  EXPECT_EQ(Of(s, AxisX).hi, 20);
  EXPECT_EQ(Of(s, AxisY).lo, 1);
  EXPECT_EQ(Of(s, AxisY).hi, 3);
  EXPECT_EQ(Of(s, AxisZ).lo, 0);  // no z data: z widened to 0
  EXPECT_EQ(Of(s, AxisZ).hi, 0);
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(s.axisState[axis], 1) << axis;
  EXPECT_EQ(s.scaleValid, 1);
  EXPECT_DOUBLE_EQ(s.xFactor, 24);  // 0..20 with the automatic margin
  // A second command widens further.
  const double x2[] = {-5}, z2[] = {7};
  AccumulateDataBounds(&s, x2, nullptr, z2, 1);
  EXPECT_EQ(Of(s, AxisX).lo, -5);
  EXPECT_EQ(Of(s, AxisY).hi, 3);
  EXPECT_EQ(Of(s, AxisZ).hi, 7);
}

TEST(AccumulateDataBounds, Filters) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    int32_t yState;
    Limits x_expected, y_expected;
  } cases[] = {
      // y fixed to 0..2: only points whose y lies within count for x.
      {"fixed y", {20, 5, 7}, {3, 1, 2}, AxisFixed, {5, 7}, {0, 2}},
      {"commanded y", {20, 5}, {3, 0}, AxisCommanded, {5, 5}, {0, 2}},
      {"trailing NaN", {1, 2, kNaN}, {4, 5, kNaN}, AxisAutomatic, {1, 2}, {4, 5}},
      {"leading NaN", {kNaN, 2, 3}, {kNaN, 5, 6}, AxisAutomatic, {2, 3}, {5, 6}},
      {"infinite values", {1, kInf, -kInf, 2}, {kInf, 3, 4, -kInf}, AxisAutomatic, {1, 2}, {3, 4}},
      {"NaN y under a fixed y", {1, 2}, {kNaN, 1}, AxisFixed, {2, 2}, {0, 2}},
      // An axis without data holds the empty interval (1e30, -1e30): data
      // beyond it replace it rather than widen it.
      {"all above 1e30", {2e31, 5e31}, {1e200, 3e200}, AxisAutomatic, {2e31, 5e31}, {1e200, 3e200}},
      {"all below -1e30", {-5e40, -2e40}, {-3e31, -1e31}, AxisAutomatic, {-5e40, -2e40}, {-3e31, -1e31}},
      {"no finite value: still empty", {kNaN, kInf}, {kNaN, kNaN}, AxisAutomatic, {1e30, -1e30}, {1e30, -1e30}},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Plotting();
    if (c.yState != AxisAutomatic) {
      s.currentMin[AxisY] = 0;
      s.currentMax[AxisY] = 2;
      s.axisState[AxisY] = c.yState;
    }
    AccumulateDataBounds(&s, c.x.data(), c.y.data(), nullptr, int(c.x.size()));
    EXPECT_EQ(Of(s, AxisX).lo, c.x_expected.lo) << c.name;
    EXPECT_EQ(Of(s, AxisX).hi, c.x_expected.hi) << c.name;
    EXPECT_EQ(Of(s, AxisY).lo, c.y_expected.lo) << c.name;
    EXPECT_EQ(Of(s, AxisY).hi, c.y_expected.hi) << c.name;
    EXPECT_TRUE(std::isfinite(s.xFactor)) << c.name;
  }
  // With x fixed, only the points whose x lies within the x limits widen y.
  SubplotRecord s = Plotting();
  s.currentMin[AxisX] = 0;
  s.currentMax[AxisX] = 10;
  s.axisState[AxisX] = AxisFixed;
  const double x[] = {-1, 5, 11}, y[] = {100, 3, -100};
  AccumulateDataBounds(&s, x, y, nullptr, 3);
  EXPECT_EQ(Of(s, AxisY).lo, 3);
  EXPECT_EQ(Of(s, AxisY).hi, 3);
  EXPECT_EQ(Of(s, AxisX).hi, 10);
}

// Long runs are scanned in several lanes at once: the bounds are still
// those of the finite values, and of two equal zeros the first one counts.
TEST(AccumulateDataBounds, LongRunsGiveTheBoundsOfTheFiniteValuesInOrder) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1000, 1000);
  for (const int n : {1, 63, 64, 65, 1001}) {
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    double lo = 1e30, hi = -1e30;
    for (int i = 0; i < n; ++i) {
      x[size_t(i)] = i;
      y[size_t(i)] = i % 7 == 3 ? kNaN : i % 11 == 5 ? (i % 2 ? kInf : -kInf) : value(random);
      if (std::isfinite(y[size_t(i)])) {
        lo = std::min(lo, y[size_t(i)]);
        hi = std::max(hi, y[size_t(i)]);
      }
    }
    SubplotRecord s = Plotting();
    AccumulateDataBounds(&s, x.data(), y.data(), nullptr, n);
    EXPECT_EQ(Of(s, AxisY).lo, lo) << n;
    EXPECT_EQ(Of(s, AxisY).hi, hi) << n;
    EXPECT_EQ(Of(s, AxisX).hi, n - 1) << n;
  }
  for (const bool negativeFirst : {true, false}) {
    std::vector<double> x(200), y(200, 5.0);
    y[3] = negativeFirst ? -0.0 : 0.0;
    y[130] = negativeFirst ? 0.0 : -0.0;
    SubplotRecord s = Plotting();
    AccumulateDataBounds(&s, x.data(), y.data(), nullptr, 200);
    EXPECT_EQ(Of(s, AxisY).lo, 0);
    EXPECT_EQ(std::signbit(Of(s, AxisY).lo), negativeFirst);
  }
}

TEST(AccumulateDataBounds, AlternateYAxis) {
  SubplotRecord s = Plotting();
  s.dataToAltY = 1;
  const double x[] = {0, 1}, y[] = {50, 60};
  AccumulateDataBounds(&s, x, y, nullptr, 2);
  EXPECT_EQ(Of(s, AxisAltY).lo, 50);
  EXPECT_EQ(Of(s, AxisAltY).hi, 60);
  EXPECT_EQ(s.axisState[AxisAltY], 1);
  EXPECT_EQ(Of(s, AxisY).lo, 1e30);  // untouched
  s.altYTransform = 1;
  double wy[2];
  DataToWindow(&s, nullptr, y, nullptr, 2, nullptr, wy, nullptr);
  EXPECT_NEAR(wy[0], 442, 1e-9);
  EXPECT_NEAR(wy[1], 58, 1e-9);
}

TEST(IncludeBaselineInBounds, Baselines) {
  struct Case {
    uint32_t flags;
    double lo, hi;
    Limits y_expected;
  } cases[] = {
      {ScaleLogY, 10, 100, {1, 100}},
      {0, 10, 100, {0, 100}},
      {0, -5, -2, {-5, 0}},
      {ScaleLogY, 0.1, 0.5, {0.1, 1}},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Plotting(c.flags);
    const double x[] = {1, 2}, y[] = {c.lo, c.hi};
    AccumulateDataBounds(&s, x, y, nullptr, 2);
    IncludeBaselineInBounds(&s, false, true, true);
    EXPECT_EQ(Of(s, AxisY).lo, c.y_expected.lo) << c.lo;
    EXPECT_EQ(Of(s, AxisY).hi, c.y_expected.hi) << c.lo;
    EXPECT_EQ(Of(s, AxisX).lo, 1) << c.lo;
  }
  // x on a logarithmic x goes to 1; z to 0; a fixed axis is left alone.
  SubplotRecord s = Plotting(ScaleLogX);
  s.currentMin[AxisZ] = 3;
  s.currentMax[AxisZ] = 4;
  s.currentMin[AxisY] = 5;
  s.currentMax[AxisY] = 6;
  s.axisState[AxisY] = AxisFixed;
  const double x[] = {10, 20};
  AccumulateDataBounds(&s, x, nullptr, nullptr, 2);
  IncludeBaselineInBounds(&s, true, true, true);
  EXPECT_EQ(Of(s, AxisX).lo, 1);
  EXPECT_EQ(Of(s, AxisZ).lo, 0);
  EXPECT_EQ(Of(s, AxisY).lo, 5);
  // The alternate y follows its own logarithm flag.
  SubplotRecord a = Plotting(ScaleLogAltY);
  a.dataToAltY = 1;
  const double ya[] = {10, 20};
  AccumulateDataBounds(&a, x, ya, nullptr, 2);
  IncludeBaselineInBounds(&a, false, true, false);
  EXPECT_EQ(Of(a, AxisAltY).lo, 1);
}

TEST(ClipLimits, RestrictTheAxisInUse) {
  SubplotRecord s = Plotting();
  const double x[] = {-10, 10}, y[] = {-3, 3};
  AccumulateDataBounds(&s, x, y, nullptr, 2);
  ClipXLimits(&s, -2, 20);
  EXPECT_EQ(Of(s, AxisX).lo, -2);
  EXPECT_EQ(Of(s, AxisX).hi, 10);
  ClipYLimits(&s, -1, 1);
  EXPECT_EQ(Of(s, AxisY).lo, -1);
  EXPECT_EQ(Of(s, AxisY).hi, 1);
  s.dataToAltY = 1;
  s.currentMin[AxisAltY] = -9;
  s.currentMax[AxisAltY] = 9;
  ClipYLimits(&s, 0, 5);
  EXPECT_EQ(Of(s, AxisAltY).lo, 0);
  EXPECT_EQ(Of(s, AxisAltY).hi, 5);
  EXPECT_EQ(Of(s, AxisY).lo, -1);
}

// x 0..10 on 100..600 and y 0..4 on 450..50, margin 0.
SubplotRecord Mapped(uint32_t flags, double xlo, double xhi, double ylo, double yhi) {
  SubplotRecord s = Plotting(flags);
  s.currentMin[AxisX] = xlo;
  s.currentMax[AxisX] = xhi;
  s.currentMin[AxisY] = ylo;
  s.currentMax[AxisY] = yhi;
  s.currentMin[AxisAltY] = ylo * 10;
  s.currentMax[AxisAltY] = yhi * 10;
  ComputeScaleFactors(&s, false, 0);
  return s;
}

TEST(DataToWindow, TwoDimensional) {
  SubplotRecord s = Mapped(0, 0, 10, 0, 4);
  double x[] = {0, 5, 10}, y[] = {0, 2, 4};
  double wx[3], wy[3], depth[3] = {9, 9, 9};
  DataToWindow(&s, x, y, nullptr, 3, wx, wy, depth);
  EXPECT_EQ(wx[0], 100);
  EXPECT_EQ(wx[1], 350);
  EXPECT_EQ(wx[2], 600);
  EXPECT_EQ(wy[0], 450);
  EXPECT_EQ(wy[1], 250);
  EXPECT_EQ(wy[2], 50);
  EXPECT_EQ(depth[2], 0);
  // In place, and with x alone.
  DataToWindow(&s, x, y, nullptr, 3, x, y, nullptr);
  EXPECT_EQ(x[1], 350);
  EXPECT_EQ(y[1], 250);
  double only[] = {10};
  DataToWindow(&s, only, nullptr, nullptr, 1, only, nullptr, nullptr);
  EXPECT_EQ(only[0], 600);
}

TEST(DataToWindow, LogarithmicXRepeatsThePreviousPointForNonPositiveValues) {
  SubplotRecord s = Mapped(ScaleLogX, 1, 1000, 0, 4);
  double x[] = {10, 0, 100, -1};
  DataToWindow(&s, x, nullptr, nullptr, 4, x, nullptr, nullptr);
  EXPECT_NEAR(x[0], 100 + 500.0 / 3, 1e-9);
  EXPECT_EQ(x[1], x[0]);
  EXPECT_NEAR(x[2], 100 + 1000.0 / 3, 1e-9);
  EXPECT_EQ(x[3], x[2]);
  // A first value 0 has an infinite window x, passed on as it is; the next
  // non-positive value repeats it.
  double first[] = {0, -2, 10};
  double out[3];
  DataToWindow(&s, first, nullptr, nullptr, 3, out, nullptr, nullptr);
  EXPECT_EQ(out[0], -kInf);
  EXPECT_EQ(out[1], -kInf);
  EXPECT_TRUE(std::isfinite(out[2]));
}

TEST(DataToWindow, ThreeDimensional) {
  SubplotRecord s = Plotting();
  s.is3D = 1;
  const double x0[] = {0, 10}, y0[] = {0, 10}, z0[] = {0, 10};
  AccumulateDataBounds(&s, x0, y0, z0, 2);
  // Orthographic: the box centre at the window centre.
  double x[] = {5, 5}, y[] = {5, 5}, z[] = {5, 10}, depth[2];
  DataToWindow(&s, x, y, z, 2, x, y, depth);
  EXPECT_NEAR(x[0], 350, 1e-9);
  EXPECT_NEAR(y[0], 250, 1e-9);
  EXPECT_LT(y[1], y[0]);
  // Depth along the viewing direction (-3, -2, 1) / sqrt(14), whose fixed
  // entry is -1 in orthographic projection.
  EXPECT_NEAR(depth[0], -20 / std::sqrt(14.0) - 1, 1e-12);
  // Without z the points lie on z = 0; without y nothing is written.
  double a[] = {5}, b[] = {5}, untouched[] = {-7};
  DataToWindow(&s, a, b, nullptr, 1, a, b, nullptr);
  EXPECT_GT(b[0], 250);
  DataToWindow(&s, untouched, nullptr, nullptr, 1, untouched, untouched, nullptr);
  EXPECT_EQ(untouched[0], -7);

  // Perspective: a point behind the camera is NaN, its depth too.
  s.orthographic = 0;
  ComputeSubplotLayout(&s);
  const double far = -1e4;  // far behind the camera at (-7.8, -5.2, 2.6) x diagonal
  double px[] = {5, far}, py[] = {5, far}, pz[] = {5, 5}, pd[2];
  DataToWindow(&s, px, py, pz, 2, px, py, pd);
  EXPECT_NEAR(px[0], 350, 1e-9);
  EXPECT_LT(pd[0], 0);
  EXPECT_TRUE(std::isnan(px[1]));
  EXPECT_TRUE(std::isnan(py[1]));
  EXPECT_TRUE(std::isnan(pd[1]));
}

// WindowToData undoes DataToWindow on linear, logarithmic and alternate axes.
TEST(WindowToData, RoundTrip) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool alternate;
    double xlo, xhi, ylo, yhi;
  } cases[] = {
      {"linear", 0, false, -50, 30, -1e-3, 2e-3},
      {"logarithmic", ScaleLogX | ScaleLogY, false, 1e-3, 1e5, 0.5, 8},
      {"dB", ScaleDbX | ScaleDbY, false, 1, 1e4, 1e-2, 1},
      {"alternate y", ScaleLogAltY, true, 0, 1, 1, 100},
  };
  std::mt19937_64 random(51);
  for (const Case& c : cases) {
    SubplotRecord s = Mapped(c.flags, c.xlo, c.xhi, c.ylo, c.yhi);
    s.altYTransform = c.alternate;
    const bool logX = c.flags & ScaleAnyLogX;
    const bool logY = c.flags & (c.alternate ? ScaleAnyLogAltY : ScaleAnyLogY);
    const double ylo = c.alternate ? c.ylo * 10 : c.ylo, yhi = c.alternate ? c.yhi * 10 : c.yhi;
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 200; ++i) {
      const double t = unit(random), u = unit(random);
      const double x = logX ? c.xlo * std::pow(c.xhi / c.xlo, t) : c.xlo + t * (c.xhi - c.xlo);
      const double y = logY ? ylo * std::pow(yhi / ylo, u) : ylo + u * (yhi - ylo);
      double wx, wy, bx, by;
      DataToWindow(&s, &x, &y, nullptr, 1, &wx, &wy, nullptr);
      WindowToData(&s, wx, wy, &bx, &by);
      EXPECT_NEAR(bx, x, 1e-9 * std::fmax(1, std::fabs(x))) << c.name;
      EXPECT_NEAR(by, y, 1e-9 * std::fmax(1, std::fabs(y))) << c.name;
    }
    double only;
    WindowToData(&s, 350, 250, &only, nullptr);
    WindowToData(&s, 350, 250, nullptr, nullptr);
  }
}

TEST(WindowToData, DeltasAndLines) {
  SubplotRecord s = Mapped(0, 0, 10, 0, 4);  // 50 and -100 pixels per unit
  double dx, dy;
  WindowDeltaToData(&s, 25, 50, &dx, &dy);
  EXPECT_EQ(dx, 0.5);
  EXPECT_EQ(dy, -0.5);
  SubplotRecord l = Mapped(ScaleLogX, 1, 100, 0, 4);
  WindowDeltaToData(&l, l.xFactor * std::log(10.0), 0, &dx, nullptr);
  EXPECT_NEAR(dx, 0.1, 1e-15);

  struct Case {
    double a, b, c;
    double ea, eb, ec;
  } cases[] = {
      {0, 1, 2, 0, 1, 250},        // y = 2
      {0, 2, 2, 0, 1, 350},        // y = 1
      {1, 0, 4, 1, 0, 300},        // x = 4
      {2, 0, 4, 1, 0, 200},        // x = 2
      {1, 1, 0, 0.02, -0.01, -2.5},  // x + y = 0
  };
  for (const Case& c : cases) {
    double a, b, cc;
    LineWindowToData(&s, c.a, c.b, c.c, &a, &b, &cc);
    EXPECT_DOUBLE_EQ(a, c.ea) << c.a << c.b << c.c;
    EXPECT_DOUBLE_EQ(b, c.eb) << c.a << c.b << c.c;
    EXPECT_DOUBLE_EQ(cc, c.ec) << c.a << c.b << c.c;
  }
  // The window line of x + y = 0 holds the window points of that line.
  double a, b, c;
  LineWindowToData(&s, 1, 1, 0, &a, &b, &c);
  double px[] = {-1, 3}, py[] = {1, -3};
  DataToWindow(&s, px, py, nullptr, 2, px, py, nullptr);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(a * px[i] + b * py[i], c, 1e-12);
}

TEST(ProjectPoints3D, LengthsInPixels) {
  SubplotRecord s = Mapped(0, 0, 10, 0, 4);
  double x[] = {2}, y[] = {1};
  ProjectPoints3D(&s, x, y, nullptr, 1, x, y);
  EXPECT_EQ(x[0], 100);
  EXPECT_EQ(y[0], -100);
  SubplotRecord l = Mapped(ScaleLogX, 1, 100, 0, 4);
  double ratio[] = {10};
  ProjectPoints3D(&l, ratio, nullptr, nullptr, 1, ratio, nullptr);
  EXPECT_NEAR(ratio[0], 250, 1e-9);

  SubplotRecord t = Plotting();
  t.is3D = 1;
  const double box[] = {0, 10};
  AccumulateDataBounds(&t, box, box, box, 2);
  double px[] = {7}, py[] = {-9};
  ProjectPoints3D(&t, px, py, nullptr, 1, px, py);  // z missing: nothing
  EXPECT_EQ(px[0], 7);
  double qx[] = {5}, qy[] = {5}, qz[] = {5};
  ProjectPoints3D(&t, qx, qy, qz, 1, qx, qy);
  EXPECT_NEAR(qx[0], 0, 1e-9);  // the target: no extent from the view axis
  EXPECT_NEAR(qy[0], 0, 1e-9);
}

TEST(VisibleRange, FromThePlotArea) {
  SubplotRecord s = Mapped(0, 0, 10, 0, 4);
  double lo, hi;
  GetVisibleXRange(&s, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 0);
  EXPECT_DOUBLE_EQ(hi, 10);
  GetVisibleYRange(&s, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 0);
  EXPECT_DOUBLE_EQ(hi, 4);
  GetVisibleYRange(&s, nullptr, nullptr);
  // The alternate y is the axis in use when data go to it.
  s.dataToAltY = 1;
  GetVisibleYRange(&s, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 0);
  EXPECT_DOUBLE_EQ(hi, 40);
  // Factors beyond 1e9 return the limits; a NaN result is replaced by them.
  s.xFactor = 1e10;
  s.currentMin[AxisX] = 3;
  s.currentMax[AxisX] = 4;
  GetVisibleXRange(&s, &lo, &hi);
  EXPECT_EQ(lo, 3);
  EXPECT_EQ(hi, 4);
  s.xFactor = 50;
  s.xOffset = kNaN;
  GetVisibleXRange(&s, &lo, &hi);
  EXPECT_EQ(lo, 3);
  EXPECT_EQ(hi, 4);
  SubplotRecord l = Mapped(ScaleLogX, 1, 100, 0, 4);
  GetVisibleXRange(&l, &lo, &hi);
  EXPECT_NEAR(lo, 1, 1e-12);
  EXPECT_NEAR(hi, 100, 1e-10);
}

}  // namespace
}  // namespace oxe
