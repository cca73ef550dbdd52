// Locking a subplot's axes and the limits that commands set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "figures/subplot_transforms.h"
#include "figures/subplot_zoom.h"
#include "subplot_fixture.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::Drawn;
using test::SetLimits;
using test::WindowX;
using test::WindowY;

using test::kNaN;
using test::kInf;

TEST(SetAxisLimits, ValidPairsAreSetAndFixed) {
  struct Case {
    const char* name;
    double xMin, xMax, yMin, yMax;
    bool xSet, ySet;
  } cases[] = {
      {"both", 0, 10, 0, 4, true, true},
      {"x min = x max", 5, 5, 0, 4, false, true},
      {"y decreasing", 0, 10, 4, 0, true, false},
      {"NaN", kNaN, 10, 0, kNaN, false, false},
      {"infinite", -kInf, 10, 0, kInf, false, false},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Drawn(-1, 1, -2, 2);
    const SubplotRecord before = s;
    SetAxisLimits(&s, c.xMin, c.xMax, c.yMin, c.yMax);
    if (c.xSet) {
      EXPECT_EQ(s.currentMin[AxisX], c.xMin) << c.name;
      EXPECT_EQ(s.axisState[AxisX], AxisFixed) << c.name;
      // Laid out over the whole plot area.
      EXPECT_NEAR(WindowX(s, c.xMin), 100, 1e-9) << c.name;
      // No margin is added here, unlike in Drawn: 0 to 10 over 500 pixels gives factor 50 and
      // offset 100.
      EXPECT_NEAR(WindowX(s, c.xMax), 600, 1e-9) << c.name;
    } else {
      EXPECT_EQ(s.currentMin[AxisX], before.currentMin[AxisX]) << c.name;
      EXPECT_EQ(s.currentMax[AxisX], before.currentMax[AxisX]) << c.name;
      EXPECT_EQ(s.axisState[AxisX], AxisAutomatic) << c.name;
    }
    if (c.ySet) {
      EXPECT_EQ(s.currentMax[AxisY], c.yMax) << c.name;
      EXPECT_EQ(s.axisState[AxisY], AxisFixed) << c.name;
      // The upper limit lies at the smaller window y because the device runs downwards: 0 to 4
      // gives the factor (50 - 450) / 4 = -100.
      EXPECT_NEAR(WindowY(s, c.yMax), 50, 1e-9) << c.name;
    } else {
      EXPECT_EQ(s.currentMin[AxisY], before.currentMin[AxisY]) << c.name;
      EXPECT_EQ(s.axisState[AxisY], AxisAutomatic) << c.name;
    }
    // Without any pair nothing changes, the transform included.
    if (!c.xSet && !c.ySet) {
      // The byte comparison also covers fields that no check above names, such as offsets, factors
      // and zoom flags.
      EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << c.name;
    }
  }
}

TEST(SetAxisLimits, YPairFollowsTheDataAxisAndXYZSetsZ) {
  SubplotRecord s = Drawn(-1, 1, -2, 2);
  s.dataToAltY = 1;
  // x gets 0, 0, which is no valid pair, so this call sets only the y pair, and dataToAltY sends
  // that to the alternate y.
  SetAxisLimits(&s, 0, 0, 3, 7);
  EXPECT_EQ(s.currentMin[AxisAltY], 3);
  EXPECT_EQ(s.currentMax[AxisAltY], 7);
  EXPECT_EQ(s.axisState[AxisAltY], AxisFixed);
  EXPECT_EQ(s.axisState[AxisY], AxisAutomatic);
  EXPECT_NEAR(s.altYOffset + s.altYFactor * 3, 450, 1e-9);

  // The three-axis form never goes to the alternate y.
  SetAxisLimitsXYZ(&s, 0, 0, 1, 2, -5, 5);
  EXPECT_EQ(s.currentMin[AxisY], 1);
  EXPECT_EQ(s.axisState[AxisY], AxisFixed);
  EXPECT_EQ(s.currentMin[AxisAltY], 3);
  EXPECT_EQ(s.currentMin[AxisZ], -5);
  EXPECT_EQ(s.currentMax[AxisZ], 5);
  EXPECT_EQ(s.axisState[AxisZ], AxisFixed);
  EXPECT_EQ(s.axisState[AxisX], AxisAutomatic);
}

TEST(ApplyScaleLimits, SetsFreeAxesAndLeavesThemCommanded) {
  SubplotRecord s = Drawn(-1, 1, -2, 2);
  EnsureNonEmptyLimits(&s, true);
  // Checked first, since the zeros expected after ApplyScaleLimits would prove nothing if the
  // flags had never been set.
  ASSERT_EQ(s.xZoomLimitsRecorded, 1);
  ApplyScaleLimits(&s, 0, 10, 0, 4, 1, 2);
  EXPECT_EQ(s.axisState[AxisX], AxisCommanded);
  EXPECT_EQ(s.axisState[AxisY], AxisCommanded);
  EXPECT_EQ(s.axisState[AxisZ], AxisCommanded);
  EXPECT_EQ(s.currentMax[AxisZ], 2);
  EXPECT_EQ(s.xZoomLimitsRecorded, 0);
  EXPECT_EQ(s.yZoomLimitsRecorded, 0);
  // Laid out with the automatic margin: 0 to 10 on 100..600 is 110..590.
  EXPECT_DOUBLE_EQ(s.xFactor, 48);
  EXPECT_DOUBLE_EQ(s.xOffset, 110);
}

TEST(ApplyScaleLimits, AxesWithoutLimitsKeepTheirViewAndState) {
  SubplotRecord s = Drawn(-1, 1, -2, 2);
  const SubplotRecord before = s;
  s.currentMax[AxisY] = 100;  // data since the last layout: not shown yet
  s.yZoomLimitsRecorded = 1;
  ApplyScaleLimits(&s, 0, 10, 0, 0, 0, 0);
  EXPECT_EQ(s.axisState[AxisX], AxisCommanded);
  EXPECT_EQ(s.axisState[AxisY], AxisAutomatic);
  EXPECT_EQ(s.axisState[AxisZ], AxisNoLimits);
  EXPECT_EQ(s.yOffset, before.yOffset);
  // Laying y out again for -2 to 100 would shrink its factor from -96 to about -3.8, so equal
  // values prove that the transform was not recomputed.
  EXPECT_EQ(s.yFactor, before.yFactor);
  EXPECT_EQ(s.yZoomLimitsRecorded, 1);

  // A fixed axis is not set, its pair valid or not.
  SubplotRecord f = Drawn(-1, 1, -2, 2);
  ZoomToRectangle(&f, 150, 400, 100, 300);
  f.xZoomLimitsRecorded = 1;
  const SubplotRecord zoomed = f;
  // The x pair is valid, so only the fixed state left by the zoom can keep it out. The recorded
  // zoom limits stay too, because they are dropped only for an axis that is set.
  ApplyScaleLimits(&f, 0, 10, 0, 4, 0, 0);
  EXPECT_EQ(f.currentMin[AxisX], zoomed.currentMin[AxisX]);
  EXPECT_EQ(f.axisState[AxisX], AxisFixed);
  EXPECT_EQ(f.xFactor, zoomed.xFactor);
  EXPECT_EQ(f.xZoomLimitsRecorded, 1);

  // The y pair goes to the alternate y while data go there.
  SubplotRecord a = Drawn(-1, 1, -2, 2);
  a.dataToAltY = 1;
  a.yZoomLimitsRecorded = 1;
  ApplyScaleLimits(&a, 0, 0, 5, 6, 0, 0);
  EXPECT_EQ(a.currentMin[AxisAltY], 5);
  EXPECT_EQ(a.axisState[AxisAltY], AxisCommanded);
  EXPECT_EQ(a.axisState[AxisY], AxisAutomatic);
  // The y flag is cleared although the pair went to the alternate y: it covers whichever y axis
  // took the limits.
  EXPECT_EQ(a.yZoomLimitsRecorded, 0);
}

TEST(LockAxes, LockAndUnlock) {
  struct Case {
    int32_t state, unlocked;
  } cases[] = {
      {AxisFixed, AxisCommanded},
      {AxisCommanded, AxisCommanded},
      {AxisAutomatic, AxisAutomatic},
      {AxisNoLimits, AxisNoLimits},
      {AxisFixed | AxisDragFlag, AxisFixed | AxisDragFlag},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Drawn(0, 1, 0, 1);
    for (int32_t& state : s.axisState) state = c.state;
    s.cameraFlags = 0;
    UnlockAxes(&s);
    // Only a state of exactly AxisFixed is unlocked. With AxisDragFlag added it no longer matches
    // and stays as it is.
    for (int32_t state : s.axisState) EXPECT_EQ(state, c.unlocked) << c.state;
    EXPECT_EQ(s.cameraFlags, uint32_t{CameraAutoViewAngle});
    // Locking starts from what UnlockAxes left, and overwrites even AxisNoLimits and the drag
    // flag, because the subplot has a valid scale.
    LockAxes(&s);
    for (int32_t state : s.axisState) EXPECT_EQ(state, AxisFixed) << c.state;
  }
  // Nothing to lock before a scale is valid.
  SubplotRecord empty = test::PlainSubplot();
  LockAxes(&empty);
  EXPECT_EQ(empty.axisState[AxisX], AxisNoLimits);
}

TEST(LockAxes, LockedQueries) {
  struct Case {
    int32_t x, y;
    bool axes, xAxis;
  } cases[] = {
      {AxisFixed, AxisFixed, true, true},
      {AxisFixed, AxisCommanded, false, true},
      {AxisCommanded, AxisFixed, false, false},
      {AxisFixed | AxisDragFlag, AxisFixed, false, false},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Drawn(0, 1, 0, 1);
    s.axisState[AxisX] = c.x;
    s.axisState[AxisY] = c.y;
    // Both queries compare the whole state, so a fixed axis with the drag flag does not count as
    // locked. AxesLocked needs x and y, XAxisLocked looks at x alone.
    EXPECT_EQ(AxesLocked(&s), c.axes) << c.x << " " << c.y;
    EXPECT_EQ(XAxisLocked(&s), c.xAxis) << c.x << " " << c.y;
  }
}

TEST(GetFixedLimits, VisibleRangesOfFixedAxes) {
  SubplotRecord s = Drawn(0, 10, 0, 4);
  double x0, x1;
  // Read before fixing x, to compare with later. The automatic margin makes this range wider than
  // the limits: (100 - 110) / 48 is about -0.21 and (600 - 110) / 48 about 10.21.
  GetVisibleXRange(&s, &x0, &x1);
  s.axisState[AxisX] = AxisFixed;
  double xMin = -1, xMax = -1, yMin = -1, yMax = -1;
  GetFixedLimits(&s, &xMin, &xMax, &yMin, &yMax);
  EXPECT_EQ(xMin, x0);
  EXPECT_EQ(xMax, x1);
  EXPECT_EQ(yMin, 0);  // y follows its data
  // A y that is not fixed is reported as 0, 0 instead of leaving the -1 in place, the same pair
  // that SetAxisLimits ignores.
  EXPECT_EQ(yMax, 0);
  // A pair is written only when both outputs are given.
  double only = -1;
  GetFixedLimits(&s, &only, nullptr, nullptr, &only);
  EXPECT_EQ(only, -1);
  // The y axis in use decides: the alternate y while data go there.
  s.dataToAltY = 1;
  SetLimits(&s, AxisAltY, 1, 2, AxisFixed);
  s.altYFactor = -200;
  s.altYOffset = 650;
  GetFixedLimits(&s, nullptr, nullptr, &yMin, &yMax);
  EXPECT_DOUBLE_EQ(yMin, 1);
  // The range comes from the transform, not from the limits 1 to 2: (450 - 650) / -200 = 1 and (50
  // - 650) / -200 = 3.
  EXPECT_DOUBLE_EQ(yMax, 3);
}

}  // namespace
}  // namespace oxe
