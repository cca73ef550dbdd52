// The window transform from axis limits and plot area, and the plot area
// from the subplot rectangle and margins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "subplot_fixture.h"

namespace oxe {
namespace {

// A 2-D subplot whose plot area is x 100..600 and y 50 (title side) .. 450.
SubplotRecord Area() {
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  s.optionWord &= ~static_cast<uint32_t>(OptionMargin);
  SetSubplotViewport(&s, 100, 600, 50, 450);
  return s;
}

using test::SetLimits;

double LinearWindowX(const SubplotRecord& s, double u) { return s.xOffset + s.xFactor * u; }
double LinearWindowY(const SubplotRecord& s, double u) { return s.yOffset + s.yFactor * u; }

TEST(SubplotScaleFactors, LinearAxes) {
  struct Case {
    double lo, hi, margin;
    double factor, offset;
  } cases[] = {
      {0, 10, 0.04, 48, 110},
      {0, 10, 0, 50, 100},
      {-5, 5, 0, 50, 350},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Area();
    SetLimits(&s, AxisX, c.lo, c.hi);
    EXPECT_TRUE(ComputeScaleFactors(&s, true, c.margin));
    EXPECT_DOUBLE_EQ(s.xFactor, c.factor) << c.lo << " " << c.hi << " " << c.margin;
    EXPECT_DOUBLE_EQ(s.xOffset, c.offset) << c.lo << " " << c.hi << " " << c.margin;
    EXPECT_EQ(s.scaleValid, 1);
  }
}

// What each axis shows: the data values at the two ends of the area used.
TEST(SubplotScaleFactors, DegenerateLimitsShowTwoUnits) {
  SubplotRecord s = Area();
  SetLimits(&s, AxisX, 5, 5);
  ComputeScaleFactors(&s, true, 0);
  EXPECT_DOUBLE_EQ(LinearWindowX(s, 4), 100);
  EXPECT_DOUBLE_EQ(LinearWindowX(s, 6), 600);
  ComputeScaleFactors(&s, true, 0.04);
  EXPECT_DOUBLE_EQ(LinearWindowX(s, 4), 110);
  EXPECT_DOUBLE_EQ(LinearWindowX(s, 6), 590);

  // A constant too large for a unit to count in its rounding shows a small
  // part of itself about it: the data lie in the middle, not off the area.
  const double constants[] = {1e13, 1e20, -6.022e23, 1e300};
  for (double c : constants) {
    SetLimits(&s, AxisX, c, c);
    ComputeScaleFactors(&s, true, 0);
    const double half = std::fmax(1.0, std::fabs(c) * 1e-13);
    EXPECT_NEAR(LinearWindowX(s, c), 350, 1) << c;
    EXPECT_NEAR(LinearWindowX(s, c + half), 600, 1) << c;
  }

  // y without data while x has some: -1 at the label side, 1 at the title side.
  SetLimits(&s, AxisX, 0, 10);
  ComputeScaleFactors(&s, true, 0);
  EXPECT_DOUBLE_EQ(LinearWindowY(s, -1), 450);
  EXPECT_DOUBLE_EQ(LinearWindowY(s, 1), 50);
}

TEST(SubplotScaleFactors, SmallestSpans) {
  // Automatic: a linear span below 1e-6 of data of magnitude 1 is widened to
  // 1e-6 from the minimum.
  SubplotRecord s = Area();
  SetLimits(&s, AxisX, 1, 1 + 1e-9);
  ComputeScaleFactors(&s, true, 0);
  EXPECT_NEAR(LinearWindowX(s, 1), 100, 1e-4);
  EXPECT_NEAR(LinearWindowX(s, 1 + 1e-6), 600, 1e-4);
  // For data smaller than 1 the smallest span shrinks with the data's
  // magnitude: spans of 2e-7, 6e-9 and smaller fill the axis, however large
  // their factor (1e17 for 2e-15 over 500 pixels); a span far below its
  // data's magnitude still gets the relative minimum.
  struct Small {
    double lo, hi, shownTo;
  } const small[] = {{0, 2e-7, 2e-7},        {-3e-9, 3e-9, 3e-9},         {0.01, 0.01 + 1e-12, 0.01 + 1e-8},
                     {1e-15, 3e-15, 3e-15},  {-1e-18, 1e-18, 1e-18},      {1e-300, 3e-300, 3e-300}};
  for (const Small& c : small) {
    SetLimits(&s, AxisX, c.lo, c.hi);
    ComputeScaleFactors(&s, true, 0);
    EXPECT_NEAR(LinearWindowX(s, c.lo), 100, 1e-4) << c.hi;
    EXPECT_NEAR(LinearWindowX(s, c.shownTo), 600, 1e-4) << c.hi;
  }
  // User operations allow spans down to 1e-24 of data of magnitude 1.
  SetLimits(&s, AxisX, 0, 1e-20);
  ComputeScaleFactors(&s, false, 0);
  EXPECT_NEAR(LinearWindowX(s, 0), 100, 1e-4);
  EXPECT_NEAR(LinearWindowX(s, 1e-20), 600, 1e-4);
  // Only a factor that overflows is replaced, by 1e6 with offset 0.
  SetLimits(&s, AxisX, 1e-300, 1e-300 * (1 + 1e-12));
  ComputeScaleFactors(&s, true, 0);
  EXPECT_EQ(s.xFactor, 1e6);
  EXPECT_EQ(s.xOffset, 0);
}

TEST(SubplotScaleFactors, LogarithmicAxes) {
  struct Case {
    double lo, hi;
    bool automatic;
    double shownLo, shownHi;
  } cases[] = {
      {0, 100, true, 1e-4, 100},    // relative minimum 1e-6
      {0, 100, false, 1e-22, 100},  // 1e-24 for user operations
      {10, 1000, true, 10, 1000},
      // Upper bound at least 1.000001 times the lower.
      {10, 10 * (1 + 1e-9), true, 10, 10.00001},
      // One value: a decade on either side (it lay on the frame's edge),
      // unless a decade above it overflows.
      {10, 10, true, 1, 100},
      {1e-300, 1e-300, true, 1e-301, 1e-299},
      {1e308, 1e308, true, 1e308, 1e308 * 1.000001},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Area();
    s.scaleFlags = ScaleLogX;
    SetLimits(&s, AxisX, c.lo, c.hi);
    ComputeScaleFactors(&s, c.automatic, 0);
    EXPECT_NEAR(LinearWindowX(s, std::log(c.shownLo)), 100, 1e-4) << c.lo << " " << c.hi;
    EXPECT_NEAR(LinearWindowX(s, std::log(c.shownHi)), 600, 1e-4) << c.lo << " " << c.hi;
  }
  // dB on y transforms like a logarithmic y.
  SubplotRecord s = Area();
  s.scaleFlags = ScaleDbY;
  SetLimits(&s, AxisX, 0, 1);
  SetLimits(&s, AxisY, 1, 100);
  ComputeScaleFactors(&s, true, 0);
  EXPECT_NEAR(LinearWindowY(s, std::log(100)), 50, 1e-9);
}

TEST(SubplotScaleFactors, NothingToShowFixedAxesAndZeroFactors) {
  SubplotRecord s = Area();
  EXPECT_FALSE(ComputeScaleFactors(&s, true, 0.04));  // x maximum below minimum
  EXPECT_EQ(s.xFactor, 1e-9);
  EXPECT_EQ(s.yFactor, 1e-9);
  EXPECT_EQ(s.altYFactor, 0);
  EXPECT_EQ(s.xOffset, 0);
  EXPECT_EQ(s.scaleValid, 0);

  // A fixed axis keeps its transform; the alternate y follows its own limits.
  SetLimits(&s, AxisX, 0, 10);
  SetLimits(&s, AxisY, 0, 1, AxisFixed);
  SetLimits(&s, AxisAltY, 0, 4);
  s.yOffset = 7;
  s.yFactor = 3;
  ComputeScaleFactors(&s, true, 0);
  EXPECT_EQ(s.yOffset, 7);
  EXPECT_EQ(s.yFactor, 3);
  EXPECT_DOUBLE_EQ(s.altYOffset + s.altYFactor * 4, 50);
  EXPECT_DOUBLE_EQ(s.altYOffset, 450);

  // An area without width gives factor 0, which becomes 1e-30.
  SubplotRecord z = Area();
  z.plotArea[1] = z.plotArea[0];
  SetLimits(&z, AxisX, 0, 10);
  ComputeScaleFactors(&z, true, 0);
  EXPECT_EQ(z.xFactor, 1e-30);
}

TEST(SubplotScaleFactors, EqualAndPixelScales) {
  SubplotRecord s = Area();
  s.scaleFlags = ScaleEqual;
  SetLimits(&s, AxisX, 0, 10);  // 50 pixels per unit
  SetLimits(&s, AxisY, 0, 40);  // -10 pixels per unit
  ComputeScaleFactors(&s, true, 0);
  EXPECT_DOUBLE_EQ(s.xFactor, 10);
  EXPECT_DOUBLE_EQ(s.yFactor, -10);
  EXPECT_DOUBLE_EQ(LinearWindowX(s, 5), 350);  // the centre keeps its data value
  EXPECT_DOUBLE_EQ(LinearWindowY(s, 20), 250);

  SetLimits(&s, AxisY, 0, 4);  // -100 pixels per unit: y gives way
  ComputeScaleFactors(&s, true, 0);
  EXPECT_DOUBLE_EQ(s.yFactor, -50);
  EXPECT_DOUBLE_EQ(LinearWindowY(s, 2), 250);

  s.scaleFlags = ScalePixel;
  ComputeScaleFactors(&s, true, 0);
  EXPECT_EQ(s.xFactor, 1);
  EXPECT_EQ(s.yFactor, -1);
  EXPECT_DOUBLE_EQ(LinearWindowX(s, 5), 350);
  EXPECT_DOUBLE_EQ(LinearWindowY(s, 2), 250);

  // Neither applies while x or y is fixed.
  s.scaleFlags = ScaleEqual;
  s.axisState[AxisY] = AxisFixed;
  s.yFactor = -100;
  ComputeScaleFactors(&s, true, 0);
  EXPECT_DOUBLE_EQ(s.xFactor, 50);
  EXPECT_EQ(s.yFactor, -100);
}

TEST(SubplotScaleFactors, ThreeDimensionalUsesTheView) {
  SubplotRecord s = Area();
  s.is3D = 1;
  SetLimits(&s, AxisX, 0, 10);
  SetLimits(&s, AxisY, 0, 10);
  SetLimits(&s, AxisZ, 0, 10);
  EXPECT_TRUE(ComputeScaleFactors(&s, true, 0.04));
  EXPECT_EQ(s.scaleValid, 1);
  EXPECT_EQ(s.xOffset, 350);  // the view's window centre
  EXPECT_EQ(s.yOffset, 250);
  // A fixed z makes it a 2-D transform of x and y.
  s.axisState[AxisZ] = AxisFixed;
  ComputeScaleFactors(&s, true, 0);
  EXPECT_DOUBLE_EQ(s.xFactor, 50);
}

TEST(SubplotViewport, FixedAxesKeepTheirVisibleRange) {
  SubplotRecord s = Area();
  SetLimits(&s, AxisX, 0, 10);
  SetLimits(&s, AxisY, 0, 4);
  ComputeScaleFactors(&s, false, 0);
  s.axisState[AxisX] = AxisFixed;
  s.currentMax[AxisX] = 99;  // a fixed axis follows its transform, not its limits
  SetSubplotViewport(&s, 200, 400, 0, 100);
  EXPECT_DOUBLE_EQ(LinearWindowX(s, 0), 200);
  EXPECT_DOUBLE_EQ(LinearWindowX(s, 10), 400);
  // The automatic y is laid out again with the automatic margin.
  EXPECT_DOUBLE_EQ(LinearWindowY(s, 0), 98);
  EXPECT_DOUBLE_EQ(LinearWindowY(s, 4), 2);
  EXPECT_EQ(s.subplotRect[1], 400);
  EXPECT_EQ(s.plotArea[3], 100);
}

TEST(SubplotViewport, ZeroSizedOldAreaLaysFixedAxesOutFromTheirLimits) {
  SubplotRecord s = Area();
  SetLimits(&s, AxisX, 0, 10, AxisFixed);
  SetLimits(&s, AxisY, 0, 4, AxisFixed);
  s.plotArea[1] = s.plotArea[0];
  s.plotArea[3] = s.plotArea[2];
  SetSubplotViewport(&s, 0, 500, 0, 400);
  EXPECT_DOUBLE_EQ(s.xFactor, 50);
  EXPECT_DOUBLE_EQ(s.xOffset, 0);
  EXPECT_DOUBLE_EQ(LinearWindowY(s, 0), 400);
  EXPECT_DOUBLE_EQ(LinearWindowY(s, 4), 0);
  EXPECT_TRUE(std::isfinite(s.altYFactor));
}

TEST(SubplotViewport, EqualScalesResizeByTheSumOfSides) {
  SubplotRecord s = Area();  // 500 + 400
  s.scaleFlags = ScaleEqual;
  SetLimits(&s, AxisX, 0, 10, AxisFixed);
  s.xFactor = 50;
  s.xOffset = 100;
  s.yFactor = -50;
  s.yOffset = 450;
  s.axisState[AxisY] = AxisFixed;
  SetSubplotViewport(&s, 0, 1000, 0, 800);  // 1800: twice as large
  EXPECT_DOUBLE_EQ(s.xFactor, 100);
  EXPECT_DOUBLE_EQ(s.yFactor, -100);
  EXPECT_DOUBLE_EQ(LinearWindowX(s, 5), 500);
}

TEST(SubplotViewport, MarginsAndAccessors) {
  SubplotRecord s = Area();
  s.optionWord |= OptionMargin;
  s.metricsStale = 1;
  SetSubplotMargins(&s, 5, 0.5, 2, 1.5);
  EXPECT_EQ(s.metricsStale, 0);
  double x0, x1, y0, y1;
  GetSubplotWindowRect(&s, &x0, &x1, &y0, &y1);
  EXPECT_EQ(x0, 160);
  EXPECT_EQ(x1, 594);
  EXPECT_EQ(y0, 90);
  EXPECT_EQ(y1, 420);
  GetSubplotViewport(&s, &x0, nullptr, nullptr, &y1);
  EXPECT_EQ(x0, 100);
  EXPECT_EQ(y1, 450);
  double width, height;
  GetSubplotMarginTotals(&s, &width, &height);
  EXPECT_EQ(width, 132);
  EXPECT_EQ(height, 140);
  GetSubplotMarginTotals(&s, nullptr, &height);
  EXPECT_TRUE(IsWindowYAscending(&s));
  // The alternate y axis takes the left margin on the right as well.
  s.altYAxisShown = 1;
  SetSubplotMargins(&s, 5, 0.5, 2, 1.5);
  EXPECT_EQ(s.plotArea[1], 540);
  // A rectangle with y upwards: the margins still go inwards.
  SetSubplotViewport(&s, 100, 600, 450, 50);
  EXPECT_FALSE(IsWindowYAscending(&s));
  EXPECT_EQ(s.plotArea[2], 410);
  EXPECT_EQ(s.plotArea[3], 80);
}

}  // namespace
}  // namespace oxe
