// The 3-D view of a subplot: data aspect, camera, view matrix and the
// transform that fits the scene into the plot area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"

namespace oxe {
namespace {

// A 3-D subplot on the plot area x 0..400, y 0 (title side) .. 300.
SubplotRecord BoxScene(double xSpan, double ySpan, double zSpan) {
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  s.optionWord &= ~static_cast<uint32_t>(OptionMargin | OptionFrame);
  SetSubplotViewport(&s, 0, 400, 0, 300);
  s.is3D = 1;
  const double spans[3] = {xSpan, ySpan, zSpan};
  for (int i = 0; i < 3; ++i) {
    s.currentMin[i] = 0;
    s.currentMax[i] = spans[i];
    s.axisState[i] = AxisAutomatic;
  }
  ComputeSubplotLayout(&s);
  return s;
}

TEST(SubplotView, RoundAspectRatio) {
  struct Case {
    double ratio, expected;
  } cases[] = {
      {2.03, 2},    {4.7, 4.7},  {6.3, 6},     {5, 5},         {5.5, 6},     {4.97, 4.97},
      {1.22, 1.2},  // 1.25 is also within 0.05: the first match wins
      {1.3, 4.0 / 3}, {1.7, 5.0 / 3}, {1.72, 1.75}, {0.97, 1},  {1.05, 1.05},  // strict test
      {4.46, 4.5},  {3.2, 3.2},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundAspectRatio(c.ratio), c.expected) << c.ratio;
}

TEST(SubplotView, DataAspectFromSpans) {
  struct Case {
    double x, y, z;
    double ax, ay, az;
  } cases[] = {
      {10, 20.3, 10, 1, 2, 1},
      {10, 47, 10, 1, 4.7, 1},
      {10, 63, 10, 1, 6, 1},
      {20, 10, 10, 2, 1, 1},
  };
  for (const Case& c : cases) {
    const SubplotRecord s = BoxScene(c.x, c.y, c.z);
    EXPECT_DOUBLE_EQ(s.dataAspect[0], c.ax) << c.y;
    EXPECT_DOUBLE_EQ(s.dataAspect[1], c.ay) << c.y;
    EXPECT_DOUBLE_EQ(s.dataAspect[2], c.az) << c.y;
    EXPECT_DOUBLE_EQ(s.inverseDataAspect[1], 1 / c.ay) << c.y;
  }
  // Equal scales, or an axis without data, give (1, 1, 1).
  SubplotRecord e = BoxScene(10, 63, 10);
  e.scaleFlags = ScaleEqual;
  ComputeSubplotLayout(&e);
  EXPECT_EQ(e.dataAspect[1], 1);
  SubplotRecord n = BoxScene(10, 63, 10);
  n.axisState[AxisZ] = 0;
  ComputeSubplotLayout(&n);
  EXPECT_EQ(n.dataAspect[1], 1);
  // A given aspect is kept.
  const double given[3] = {1, 3, 1};
  SetSubplotDataAspect(&n, given);
  EXPECT_EQ(n.dataAspect[1], 3);
}

// The rotation rows of the view matrix are orthonormal and right-handed.
void ExpectOrthonormal(const SubplotRecord& s) {
  const double* m = s.viewMatrix;
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      const double dot = m[4 * a] * m[4 * b] + m[4 * a + 1] * m[4 * b + 1] + m[4 * a + 2] * m[4 * b + 2];
      EXPECT_NEAR(dot, a == b ? 1 : 0, 1e-12) << a << b;
    }
  }
  EXPECT_EQ(m[12], 0);
  EXPECT_EQ(m[15], 1);
}

TEST(SubplotView, OrthographicCamera) {
  const SubplotRecord s = BoxScene(10, 10, 10);
  ExpectOrthonormal(s);
  EXPECT_EQ(s.viewMatrix[11], -1);
  EXPECT_EQ(s.cameraTarget[0], 5);
  EXPECT_EQ(s.cameraPosition[0], -3);
  // Viewing direction along the position; up is the screen's up.
  const double n = std::sqrt(14.0);
  EXPECT_NEAR(s.viewMatrix[8], -3 / n, 1e-15);
  EXPECT_GT(s.viewMatrix[6], 0);  // the true up vector points up in z
  // The box's centre is at the window centre, its diagonal fills the
  // smaller side: factor 300 / sqrt(300).
  EXPECT_EQ(s.xOffset, 200);
  EXPECT_EQ(s.yOffset, 150);
  EXPECT_DOUBLE_EQ(s.xFactor, 300 / std::sqrt(300.0));
  double wx, wy, depth;
  ProjectToWindow3D(&s, 5, 5, 5, &wx, &wy, &depth);
  EXPECT_NEAR(wx, 200, 1e-12);
  EXPECT_NEAR(wy, 150, 1e-12);
  // The top of the box appears above its bottom on a y-down device.
  double topY, bottomY;
  ProjectToWindow3D(&s, 5, 5, 10, &wx, &topY, &depth);
  ProjectToWindow3D(&s, 5, 5, 0, &wx, &bottomY, &depth);
  EXPECT_LT(topY, bottomY);
}

TEST(SubplotView, YFactorSignFollowsTheDevice) {
  SubplotRecord s = BoxScene(10, 10, 10);
  EXPECT_EQ(s.yFactor, -s.xFactor);
  s.plotArea[2] = 300;
  s.plotArea[3] = 0;
  ComputeSubplotLayout(&s);
  EXPECT_EQ(s.yFactor, s.xFactor);
  EXPECT_GT(s.xFactor, 0);
}

TEST(SubplotView, PerspectiveCamera) {
  SubplotRecord s = BoxScene(10, 10, 10);
  s.orthographic = 0;
  ComputeSubplotLayout(&s);
  ExpectOrthonormal(s);
  const double d = std::sqrt(300.0);
  EXPECT_DOUBLE_EQ(s.cameraPosition[0], 5 - 7.8 * d);
  EXPECT_DOUBLE_EQ(s.cameraPosition[2], 5 + 2.6 * d);
  const double distance = d * std::sqrt(7.8 * 7.8 + 5.2 * 5.2 + 2.6 * 2.6);
  EXPECT_NEAR(s.xFactor, 300 * distance / d, 1e-9);
  // The target lies ahead of the eye (negative depth), at the window centre.
  double wx, wy, depth;
  EXPECT_TRUE(ProjectToWindow3D(&s, 5, 5, 5, &wx, &wy, &depth));
  EXPECT_NEAR(depth, -distance, 1e-9);
  EXPECT_NEAR(wx, 200, 1e-9);
  EXPECT_NEAR(wy, 150, 1e-9);
}

TEST(SubplotView, UpParallelToTheViewingDirection) {
  // Camera straight above the target in orthographic projection: V = (0, 0, 1).
  SubplotRecord s = BoxScene(10, 10, 10);
  s.cameraFlags = CameraAutoTarget;
  s.cameraPosition[0] = 0;
  s.cameraPosition[1] = 0;
  s.cameraPosition[2] = 5;
  s.upVector[0] = 0;
  s.upVector[1] = 0;
  s.upVector[2] = 1;
  ComputeSubplotLayout(&s);
  // V = (0, 0, 1) and |up.x| + |up.y| < |up.z|: R = (V.z, 0, -V.x) = (1, 0, 0).
  EXPECT_EQ(s.viewMatrix[0], 1);
  EXPECT_EQ(s.viewMatrix[1], 0);
  EXPECT_EQ(s.viewMatrix[2], 0);
  ExpectOrthonormal(s);
  // Up along y with the camera straight along y: the other replacement.
  s.cameraPosition[0] = 0;
  s.cameraPosition[1] = 4;
  s.cameraPosition[2] = 0;
  s.upVector[1] = 2;
  s.upVector[2] = 0;
  ComputeSubplotLayout(&s);
  // V = (0, 1, 0): R = (-V.y, V.x, 0) = (-1, 0, 0).
  EXPECT_EQ(s.viewMatrix[0], -1);
  EXPECT_EQ(s.viewMatrix[1], 0);
  ExpectOrthonormal(s);
  for (double v : s.viewMatrix) EXPECT_TRUE(std::isfinite(v));
}

TEST(SubplotView, FrameMarginsReduceTheSize) {
  SubplotRecord s = BoxScene(10, 10, 10);
  const double withoutFrame = s.xFactor;
  s.margins[0] = 5;  // 5 character widths of 12 on each side
  s.margins[3] = 2;  // 2 label lines of 20 above and below
  ComputeSubplotLayout(&s);
  EXPECT_EQ(s.xFactor, withoutFrame);
  s.optionWord |= OptionFrame;
  ComputeSubplotLayout(&s);
  // min(400 - 120, 300 - 80) = 220 instead of 300.
  EXPECT_DOUBLE_EQ(s.xFactor, withoutFrame * 220 / 300);
}

TEST(SubplotView, FillFitsTheProjectedBox) {
  SubplotRecord s = BoxScene(10, 10, 10);
  s.cameraFlags |= CameraFill;
  ComputeSubplotLayout(&s);
  double largestX = 0, largestY = 0;
  for (int corner = 0; corner < 8; ++corner) {
    double wx, wy, depth;
    ProjectToWindow3D(&s, corner & 1 ? 10 : 0, corner & 2 ? 10 : 0, corner & 4 ? 10 : 0, &wx,
                      &wy, &depth);
    largestX = std::fmax(largestX, std::fabs(wx - 200));
    largestY = std::fmax(largestY, std::fabs(wy - 150));
  }
  // One direction touches its half size, the other stays inside.
  EXPECT_TRUE(std::fabs(largestX - 200) < 1e-9 || std::fabs(largestY - 150) < 1e-9);
  EXPECT_LE(largestX, 200 + 1e-9);
  EXPECT_LE(largestY, 150 + 1e-9);

  // A box seen edge-on has no vertical extent (no z data): the horizontal
  // one decides.
  SubplotRecord e = BoxScene(10, 0, 0);
  e.axisState[AxisZ] = 0;
  e.cameraFlags = CameraAutoTarget | CameraFill;
  const double side[3] = {0, -1, 0}, up[3] = {0, 0, 1};
  std::memcpy(e.cameraPosition, side, sizeof side);
  std::memcpy(e.upVector, up, sizeof up);
  ComputeSubplotLayout(&e);
  EXPECT_DOUBLE_EQ(e.xFactor, 40);  // half the width over half the x span
  EXPECT_DOUBLE_EQ(e.yFactor, -40);

  // A box with no extent at all (no data on any axis) leaves the factors as
  // they were, finite.
  SubplotRecord p = BoxScene(0, 0, 0);
  for (int axis : {AxisX, AxisY, AxisZ}) p.axisState[axis] = 0;
  ComputeSubplotLayout(&p);
  const double before = p.xFactor;
  p.cameraFlags |= CameraFill;
  ComputeSubplotLayout(&p);
  EXPECT_EQ(p.xFactor, before);
  EXPECT_TRUE(std::isfinite(p.yFactor));
}

// An axis whose data hold one value shows it with room about it, as a 2-D
// axis does, and one whose data had no finite value shows -1 to 1: the box,
// its ticks and the view keep three dimensions (a flat surface, one point, a
// vertical line). An axis without data keeps its limits.
TEST(SubplotView, ShownLimitsGiveRoomToASingleValue) {
  struct Case {
    const char* what;
    double lo, hi;
    int32_t state;
    double shownLo, shownHi;
  } cases[] = {
      {"a span", 2, 7, AxisAutomatic, 2, 7},
      {"one value", 5, 5, AxisAutomatic, 4, 6},
      {"one large value", 1e20, 1e20, AxisAutomatic, 1e20 - 1e7, 1e20 + 1e7},
      {"no finite value", 1e30, -1e30, AxisAutomatic, -1, 1},
      {"a fixed value", 3, 3, AxisCommanded, 2, 4},
      {"no data", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SubplotRecord s = BoxScene(10, 10, 10);
    s.currentMin[AxisZ] = c.lo;
    s.currentMax[AxisZ] = c.hi;
    s.axisState[AxisZ] = c.state;
    double lo[3], hi[3];
    GetShownLimits3D(&s, lo, hi);
    EXPECT_EQ(lo[AxisZ], c.shownLo) << c.what;
    EXPECT_EQ(hi[AxisZ], c.shownHi) << c.what;
    EXPECT_EQ(lo[AxisX], 0) << c.what;
    EXPECT_EQ(hi[AxisX], 10) << c.what;
  }

  // A flat surface at height 5: the camera looks at 5 and the z axis has a
  // span, so the data aspect and the box follow from it.
  SubplotRecord flat = BoxScene(4, 4, 0);
  flat.currentMin[AxisZ] = flat.currentMax[AxisZ] = 5;
  flat.autoDataAspect = 1;
  ComputeSubplotLayout(&flat);
  EXPECT_DOUBLE_EQ(flat.cameraTarget[AxisZ], 5 * flat.inverseDataAspect[AxisZ]);
  EXPECT_DOUBLE_EQ(flat.dataAspect[AxisX], 2);
  EXPECT_DOUBLE_EQ(flat.dataAspect[AxisZ], 1);
  EXPECT_TRUE(std::isfinite(flat.xFactor) && flat.xFactor > 0);
}

TEST(SubplotView, AutomaticViewAngleResetsTheViewFactor) {
  SubplotRecord s = BoxScene(10, 10, 10);
  s.viewFactor = 2;
  ComputeSubplotLayout(&s);
  EXPECT_EQ(s.viewFactor, 1);
  const double base = s.xFactor;
  s.cameraFlags &= ~static_cast<uint32_t>(CameraAutoViewAngle);
  s.viewFactor = 2;
  ComputeSubplotLayout(&s);
  EXPECT_DOUBLE_EQ(s.xFactor, 2 * base);
}

}  // namespace
}  // namespace oxe
