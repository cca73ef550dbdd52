// The camera of a 3-D subplot and the accessors of its 3-D and
// alternate-axis bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "figures/subplot_camera.h"
#include "figures/subplot_zoom.h"
#include "subplot_fixture.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::kPi;
using test::kInf;
using test::kNaN;

struct V3 {
  double x, y, z;
};

// The result is a copy, so a point taken before a camera call still holds the old value when the
// test compares it afterwards.
V3 Get(const double* v) { return {v[0], v[1], v[2]}; }
void Put(double* v, V3 a) {
  v[0] = a.x;
  v[1] = a.y;
  v[2] = a.z;
}

// A tolerance of 0 demands the exact value, which the tests use for vectors that a call must not
// touch. A NaN component fails at any tolerance.
void ExpectNear(const double* actual, V3 expected, double tolerance, const char* what) {
  EXPECT_NEAR(actual[0], expected.x, tolerance) << what;
  EXPECT_NEAR(actual[1], expected.y, tolerance) << what;
  EXPECT_NEAR(actual[2], expected.z, tolerance) << what;
}

double Distance(const double* a, const double* b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// A 3-D subplot with data 0..10 on each axis on the plot area x 0..400,
// y 0..300, whose camera position and target are set by hand.
SubplotRecord Scene(bool perspective, V3 position = {-3, -2, 1}, V3 target = {0, 0, 0}) {
  SubplotRecord s = test::PlainSubplot(0, 400, 0, 300);
  // Only this option bit is cleared; the others stay as PlainSubplot left them.
  s.optionWord &= ~static_cast<uint32_t>(OptionFrame);
  s.is3D = 1;
  for (int axis : {AxisX, AxisY, AxisZ}) test::SetLimits(&s, axis, 0, 10);
  s.orthographic = !perspective;
  // The automatic target and viewpoint flags are left out on purpose: with them set, the layout
  // would replace the position and target given here.
  s.cameraFlags = CameraAutoUp | CameraAutoViewAngle;
  Put(s.cameraPosition, position);
  Put(s.cameraTarget, target);
  // The layout derives the view matrix and the pixel factors from the camera, so it has to run
  // after the position, target and projection are set.
  ComputeSubplotLayout(&s);
  s.scaleValid = 1;
  return s;
}

// Each row turns one vector, with the axis given at any length. The two rows with a tiny negative
// z axis pin the length below which an axis counts as none: at 1e-15 the turn is about +z and x
// goes to +y, while at 3e-15 the axis itself is used and x goes to -y.
TEST(RotationAboutAxis, TurnsByTheRightHandRule) {
  struct Case {
    const char* name;
    V3 axis;
    double angle;
    V3 v, expected;
  } cases[] = {
      {"no axis: about z", {0, 0, 0}, kPi / 2, {1, 0, 0}, {0, 1, 0}},
      {"too short: about z", {0, 0, -1e-15}, kPi / 2, {1, 0, 0}, {0, 1, 0}},
      {"short but long enough", {0, 0, -3e-15}, kPi / 2, {1, 0, 0}, {0, -1, 0}},
      {"about x", {2, 0, 0}, kPi / 2, {0, 1, 0}, {0, 0, 1}},
      {"about y", {0, 0.5, 0}, kPi / 2, {0, 0, 1}, {1, 0, 0}},
      {"about the diagonal", {1, 1, 1}, 2 * kPi / 3, {1, 0, 0}, {0, 1, 0}},
      {"angle 0", {3, -1, 2}, 0, {3, 4, 5}, {3, 4, 5}},
      {"a half turn", {0, 0, 1}, kPi, {1, 2, 3}, {-1, -2, 3}},
  };
  for (const Case& c : cases) {
    double axis[3], rotation[9], v[3];
    Put(axis, c.axis);
    Put(v, c.v);
    RotationAboutAxis(axis, c.angle, rotation);
    MultiplyMatrixVector(rotation, v, v);  // in place
    // The margin of 8e-15 covers rounding: kPi / 2 is not exactly a right angle, and the
    // components go up to 5.
    ExpectNear(v, c.expected, 1e-15 * 8, c.name);
  }
}

TEST(RotationAboutAxis, OrthonormalAndKeepsTheAxis) {
  // The fixed seed repeats the same axes and angles on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(-5, 5);
  for (int i = 0; i < 200; ++i) {
    const double axis[3] = {uniform(random), uniform(random), uniform(random)};
    double r[9];
    RotationAboutAxis(axis, uniform(random), r);
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) {
        // The scalar product of triples a and b of the matrix: 1 for a triple with itself, 0 for
        // two different ones.
        const double dot =
            r[3 * a] * r[3 * b] + r[3 * a + 1] * r[3 * b + 1] + r[3 * a + 2] * r[3 * b + 2];
        ASSERT_NEAR(dot, a == b ? 1 : 0, 1e-14);
      }
    }
    // A reflection also has orthonormal rows, but its determinant is -1. Requiring +1 leaves only
    // true rotations.
    const double det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                       r[2] * (r[3] * r[7] - r[4] * r[6]);
    ASSERT_NEAR(det, 1, 1e-14);
    double turned[3];
    // The axis goes in unnormalized, with components up to 5, hence the wider tolerance below.
    MultiplyMatrixVector(r, axis, turned);
    ExpectNear(turned, Get(axis), 1e-13, "axis kept");
  }
}

TEST(OrbitCamera, TurnsThePositionAboutTheTarget) {
  for (bool perspective : {true, false}) {
    SubplotRecord s = Scene(perspective);
    OrbitCamera(&s, kPi / 2, 0);
    // A quarter turn about the vertical through the origin maps (x, y) to (-y, x), so (-3, -2, 1)
    // becomes (2, -3, 1). The height stays.
    ExpectNear(s.cameraPosition, {2, -3, 1}, 1e-14, perspective ? "perspective" : "orthographic");
    ExpectNear(s.upVector, {0, 0, 1}, 0, "up not turned");
  }
  // About a target elsewhere; vertically about the view's right vector.
  SubplotRecord s = Scene(true, {0, -10, 5}, {0, 0, 5});
  // The offset from the target is (0, -10, 0). It turns to (10, 0, 0), and adding the target (0,
  // 0, 5) gives the expected position.
  OrbitCamera(&s, kPi / 2, 0);
  ExpectNear(s.cameraPosition, {10, 0, 5}, 1e-13, "about the target");
  // This continues from (10, 0, 5), so the camera now looks along -x and its right vector lies
  // along y. That is why y stays 0 while the height changes by about 7.07.
  OrbitCamera(&s, 0, kPi / 4);
  EXPECT_NEAR(Distance(s.cameraPosition, s.cameraTarget), 10, 1e-13);
  // Out of the horizontal plane by the angle, in the plane of the old
  // viewing direction and up.
  EXPECT_NEAR(std::fabs(s.cameraPosition[2] - 5), 10 * std::sin(kPi / 4), 1e-13);
  EXPECT_NEAR(s.cameraPosition[1], 0, 1e-13);
}

TEST(OrbitAndRoll, ClearTheirAutomaticFlagsEvenForAngleZero) {
  SubplotRecord s = Scene(false);
  // All four flags are set so that the last check can show which ones each call leaves alone.
  s.cameraFlags = CameraAutoTarget | CameraAutoViewPoint | CameraAutoUp | CameraAutoViewAngle;
  OrbitCamera(&s, 0, 0);
  EXPECT_EQ(s.cameraFlags & CameraAutoViewPoint, 0u);
  ExpectNear(s.cameraPosition, {-3, -2, 1}, 0, "the automatic position, kept");
  RollCamera(&s, 0);
  EXPECT_EQ(s.cameraFlags & CameraAutoUp, 0u);
  ExpectNear(s.upVector, {0, 0, 1}, 0, "up kept");
  // Orbit has cleared just the viewpoint flag and roll just the up flag. The target and view angle
  // remain automatic.
  EXPECT_EQ(s.cameraFlags, uint32_t{CameraAutoTarget | CameraAutoViewAngle});
}

TEST(RollCamera, TurnsUpAboutTheLineOfSight) {
  // Looking along +y: a quarter turn takes up from z to x.
  SubplotRecord p = Scene(true, {0, -5, 0}, {0, 0, 0});
  RollCamera(&p, kPi / 2);
  // With the view along +y and up along z, right is x. The right-handed quarter turn about +y
  // carries z to x.
  ExpectNear(p.upVector, {1, 0, 0}, 1e-15, "perspective");
  // In orthographic projection the position is the direction towards the
  // viewer: the line of sight is against it wherever the target lies.
  SubplotRecord o = Scene(false, {0, -5, 0}, {7, 7, 7});
  RollCamera(&o, kPi / 2);
  ExpectNear(o.upVector, {1, 0, 0}, 1e-15, "orthographic");
  // The view's right vector has turned with it.
  EXPECT_NEAR(o.viewMatrix[2], -1, 1e-15);
}

TEST(PanCamera, TurnsTheTargetAboutThePosition) {
  SubplotRecord s = Scene(true, {0, -10, 0}, {0, 0, 0});
  // Set by hand, because Scene leaves the target fixed and the check that panning clears this flag
  // would otherwise prove nothing.
  s.cameraFlags |= CameraAutoTarget;
  s.currentMin[AxisX] = s.currentMax[AxisX] = 0;  // the automatic target stays the origin
  s.currentMin[AxisY] = s.currentMax[AxisY] = 0;
  s.currentMin[AxisZ] = s.currentMax[AxisZ] = 0;
  PanCamera(&s, kPi / 2, 0);
  // The line from position to target, (0, 10, 0), turns to (-10, 0, 0). Added to the position (0,
  // -10, 0), that gives (-10, -10, 0).
  ExpectNear(s.cameraTarget, {-10, -10, 0}, 1e-14, "horizontal");
  ExpectNear(s.cameraPosition, {0, -10, 0}, 0, "position kept");
  EXPECT_EQ(s.cameraFlags & CameraAutoTarget, 0u);
  SubplotRecord v = Scene(true, {0, -10, 0}, {0, 0, 0});
  PanCamera(&v, 0, kPi / 2);
  // Here the same line turns about the right vector x and becomes (0, 0, 10), so the target ends
  // up straight above the camera.
  ExpectNear(v.cameraTarget, {0, -10, 10}, 1e-14, "vertical: looks up");
}

// In orthographic projection the position is only a direction, so moving it would change the
// view's angle. With the target kept as well, nothing is left to move, as the last row expects.
TEST(MoveCamera, TargetUnlessKeptPositionOnlyInPerspective) {
  struct Case {
    bool perspective, keepTarget;
    bool targetMoves, positionMoves;
  } cases[] = {
      {true, false, true, true},
      {true, true, false, true},
      {false, false, true, false},
      {false, true, false, false},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Scene(c.perspective, {-30, -20, 10}, {5, 5, 5});
    s.cameraFlags |= CameraAutoTarget | CameraAutoViewPoint;
    // With the automatic flags set the layout gives target (5, 5, 5) and,
    // in perspective, a position of its own: take those as the start.
    ComputeSubplotLayout(&s);
    // Both are copied after the layout and before the move, since the layout may have replaced the
    // values passed to Scene.
    const V3 target = Get(s.cameraTarget), position = Get(s.cameraPosition);
    const double v[3] = {1, 2, 3};
    MoveCamera(&s, v, c.keepTarget);
    // These factors switch the shift (1, 2, 3) on or off for each point, so one pair of checks
    // serves all four rows.
    const double dt = c.targetMoves ? 1 : 0, dp = c.positionMoves ? 1 : 0;
    ExpectNear(s.cameraTarget, {target.x + dt, target.y + 2 * dt, target.z + 3 * dt}, 1e-12,
               "target");
    ExpectNear(s.cameraPosition, {position.x + dp, position.y + 2 * dp, position.z + 3 * dp},
               1e-12, "position");
    // A flag is cleared exactly when its point moves. Clearing it for a point that stayed would
    // freeze an automatic value for no reason.
    EXPECT_EQ((s.cameraFlags & CameraAutoTarget) == 0, c.targetMoves);
    EXPECT_EQ((s.cameraFlags & CameraAutoViewPoint) == 0, c.positionMoves);
  }
}

TEST(DollyCameraByDrag, MovesByTheDataDistanceThePixelsShowAtTheTarget) {
  for (bool perspective : {true, false}) {
    SubplotRecord s = Scene(perspective, {-30, -20, 10}, {5, 5, 5});
    // Data units per pixel at the target. In perspective they grow with the distance from the
    // camera; in orthographic projection the distance plays no part, so 1 stands in for it.
    const double scale =
        (perspective ? Distance(s.cameraPosition, s.cameraTarget) : 1) / s.xFactor;
    // The first three elements of the view matrix are the right vector. They are read before the
    // drag, which lays the view out anew.
    const V3 right = Get(s.viewMatrix), target = Get(s.cameraTarget);
    DollyCameraByDrag(&s, 10, 0, 0, false);
    ExpectNear(s.cameraTarget,
               {target.x + 10 * scale * right.x, target.y + 10 * scale * right.y,
                target.z + 10 * scale * right.z},
               1e-12, perspective ? "perspective" : "orthographic");
  }
  // Along the viewing direction, keeping the target.
  SubplotRecord s = Scene(true, {-30, -20, 10}, {5, 5, 5});
  const double before = Distance(s.cameraPosition, s.cameraTarget);
  const double step = before / s.xFactor;
  DollyCameraByDrag(&s, 0, 0, -20, true);
  ExpectNear(s.cameraTarget, {5, 5, 5}, 0, "target kept");
  // A negative third amount moves the camera towards the target, here by 20 pixels' worth. The
  // difference equals the new distance only while xFactor is above 20; beyond that the camera
  // would pass the target.
  EXPECT_NEAR(Distance(s.cameraPosition, s.cameraTarget), before - 20 * step, 1e-9);
}

TEST(CameraViewAngle, SetThenRead) {
  for (double degrees : {1.0, 5.0, 30.0, 60.0, 120.0, 170.0}) {
    SubplotRecord s = Scene(true, {-30, -20, 10}, {5, 5, 5});
    SetCameraViewAngle(&s, degrees);
    // The tolerance is relative, so 1 degree is held to 1e-9 and 170 degrees to 1.7e-7.
    EXPECT_NEAR(GetCameraViewAngle(&s), degrees, 1e-9 * degrees) << degrees;
    EXPECT_EQ(s.cameraFlags & CameraAutoViewAngle, 0u) << degrees;
    EXPECT_EQ(s.orthographic, 0) << degrees;
  }
  // From orthographic, the angle switches to perspective first.
  SubplotRecord o = Scene(false);
  SetCameraViewAngle(&o, 20);
  EXPECT_TRUE(IsPerspective(&o));
  EXPECT_NEAR(GetCameraViewAngle(&o), 20, 1e-9);
}

TEST(CameraViewAngle, OrthographicAtAngleZero) {
  struct Case {
    double degrees;
    bool orthographic;
  } cases[] = {{0, true}, {-5, true}, {1.4901161193847656e-08, true}, {2e-8, false}};
  // Angles up to and including the third row's value count as zero and select the orthographic
  // projection, negative ones too. The next row, 2e-8, is just above the limit and stays in
  // perspective.
  for (const Case& c : cases) {
    SubplotRecord s = Scene(true);
    SetCameraViewAngle(&s, c.degrees);
    EXPECT_EQ(s.orthographic != 0, c.orthographic) << c.degrees;
    if (c.orthographic) {
      EXPECT_EQ(GetCameraViewAngle(&s), 0);
      EXPECT_EQ(GetCameraDistance(&s), kInf);
    } else {
      EXPECT_NEAR(GetCameraViewAngle(&s), c.degrees, 1e-6 * c.degrees);
    }
  }
  SubplotRecord p = Scene(true, {0, -10, 0}, {0, 0, 0});
  EXPECT_DOUBLE_EQ(GetCameraDistance(&p), 10);
  // Without the 3-D byte the same camera reports an infinite distance and angle 0, as an
  // orthographic one does.
  p.is3D = 0;
  EXPECT_EQ(GetCameraDistance(&p), kInf);
  EXPECT_EQ(GetCameraViewAngle(&p), 0);
}

// No view factor leads to an angle that no view has, nor to any angle from a
// subplot without one: the view factor is then left as it is.
TEST(CameraViewAngle, AnglesWithoutAViewLeaveTheViewFactor) {
  for (double degrees : {kNaN, 270.0, 360.0}) {
    SubplotRecord s = Scene(true);
    // While the view angle is automatic, the layout resets the factor to 1, which would hide
    // whether 1.5 was kept.
    s.cameraFlags &= ~static_cast<uint32_t>(CameraAutoViewAngle);
    s.viewFactor = 1.5;
    SetCameraViewAngle(&s, degrees);
    EXPECT_EQ(s.viewFactor, 1.5) << degrees;
  }
  SubplotRecord flat = test::Drawn(0, 10, 0, 4);
  SetCameraViewAngle(&flat, 30);
  // The switch to perspective still happens on a flat subplot; just the view factor is held back.
  EXPECT_TRUE(IsPerspective(&flat));
  EXPECT_EQ(flat.viewFactor, 1);
}

TEST(ZoomCamera, MultipliesTheViewFactor) {
  SubplotRecord s = Scene(true);
  s.viewFactor = 7;  // the automatic view angle puts it back to 1 first
  ComputeSubplotLayout(&s);
  const double base = s.xFactor;
  ZoomCamera(&s, 2);
  // The result is 1 * 2, not 7 * 2, because the layout above has reset the factor.
  EXPECT_EQ(s.viewFactor, 2);
  EXPECT_EQ(s.cameraFlags & CameraAutoViewAngle, 0u);
  EXPECT_DOUBLE_EQ(s.xFactor, 2 * base);
  ZoomCamera(&s, 0.25);
  // The first zoom made the view angle fixed, so this one builds on its result: 2 * 0.25 = 0.5.
  EXPECT_EQ(s.viewFactor, 0.5);
  // Unlocking makes the view angle automatic again.
  UnlockAxes(&s);
  ComputeSubplotLayout(&s);
  EXPECT_EQ(s.viewFactor, 1);
}

TEST(SetOrthographic, SwitchesOnlyOnChange) {
  SubplotRecord s = Scene(true);
  const SubplotRecord before = s;
  SetOrthographic(&s, false);
  // Comparing the whole record shows that a call asking for the current projection changes no
  // field at all, flags and layout included.
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  SetOrthographic(&s, true);
  EXPECT_EQ(s.orthographic, 1);
  // This element of the view matrix is -1 in orthographic projection and differs in this
  // perspective view, so it shows that the matrix was rebuilt with the byte.
  EXPECT_EQ(s.viewMatrix[11], -1);
  SetOrthographic(&s, false);
  EXPECT_EQ(s.orthographic, 0);
  EXPECT_NE(s.viewMatrix[11], -1);
}

TEST(CameraVectors, SetClearsTheFlagAndLaysTheViewOut) {
  SubplotRecord s = Scene(true);
  s.cameraFlags = CameraAutoTarget | CameraAutoViewPoint | CameraAutoUp | CameraAutoViewAngle;
  SetCameraTarget(&s, 1, 2, 3);
  SetCameraPosition(&s, 1, -8, 3);
  SetCameraUpVector(&s, 1, 0, 0);
  ExpectNear(s.cameraTarget, {1, 2, 3}, 0, "target");
  ExpectNear(s.cameraPosition, {1, -8, 3}, 0, "position");
  ExpectNear(s.upVector, {1, 0, 0}, 0, "up");
  EXPECT_EQ(s.cameraFlags, uint32_t{CameraAutoViewAngle});
  // The camera looks along +y from (1, -8, 3) to (1, 2, 3), yet the third row holds (0, -1, 0): it
  // points from the target back to the viewer.
  ExpectNear(s.viewMatrix + 8, {0, -1, 0}, 1e-15, "viewing direction");
  // The up vector given is already perpendicular to the line of sight, so the true up equals it.
  ExpectNear(s.viewMatrix + 4, {1, 0, 0}, 1e-15, "true up");
}

TEST(CameraAccessors, FlagsAndBytes) {
  SubplotRecord s = Scene(false);
  s.cameraFlags = 0;
  SetSubplotAutoTarget(&s, true);
  SetSubplotAutoUpVector(&s, true);
  // Set and then cleared, so that false below comes from the setter and not from the zeroed flags.
  SetSubplotAutoViewPoint(&s, true);
  SetSubplotAutoViewPoint(&s, false);
  SetSubplotPerspective(&s, true);
  bool target, viewPoint, up, perspective;
  GetCameraAutoFlags(&s, &target, &viewPoint, &up, &perspective);
  EXPECT_TRUE(target);
  EXPECT_FALSE(viewPoint);
  EXPECT_TRUE(up);
  EXPECT_TRUE(perspective);
  EXPECT_TRUE(IsPerspective(&s));
  // Each output is optional; a call with all of them null must simply return.
  GetCameraAutoFlags(&s, nullptr, nullptr, nullptr, nullptr);

  MarkSubplot3D(&s, false);
  EXPECT_FALSE(IsSubplot3D(&s));
  SetDataToAltY(&s, true);
  SelectAltYScale(&s, true);
  EXPECT_EQ(s.dataToAltY, 1);
  EXPECT_EQ(s.altYTransform, 1);

  double xMin, yMax, zMax;
  // Differs from the y maximum of 10, so a mix-up of the two axes would show.
  s.currentMax[AxisZ] = 12;
  GetAxisLimits(&s, &xMin, nullptr, nullptr, &yMax, nullptr, &zMax);
  EXPECT_EQ(xMin, 0);
  EXPECT_EQ(yMax, 10);
  EXPECT_EQ(zMax, 12);

  // Metrics go stale only when the alternate axis appears or disappears.
  s.metricsStale = 0;
  SetAltYAxisShown(&s, false);
  EXPECT_EQ(s.metricsStale, 0);
  SetAltYAxisShown(&s, true);
  EXPECT_EQ(s.metricsStale, 1);
  s.metricsStale = 0;
  SetAltYAxisShown(&s, true);
  EXPECT_EQ(s.metricsStale, 0);
}

// The camera of a 2-D subplot can be set (its builtins accept any subplot),
// but its window transform stays the one its limits give.
TEST(CameraOn2DSubplot, KeepsTheWindowTransform) {
  SubplotRecord s = test::Drawn(0, 10, 0, 4);
  ZoomToRectangle(&s, 150, 400, 100, 300);
  // Taken after the zoom, so the window transform compared below is not the one Drawn started
  // with.
  const SubplotRecord before = s;
  ZoomCamera(&s, 2);
  OrbitCamera(&s, 0.5, 0.2);
  RollCamera(&s, 0.3);
  PanCamera(&s, 0.1, 0.1);
  SetOrthographic(&s, false);
  SetCameraViewAngle(&s, 30);
  SetCameraPosition(&s, 1, 2, 3);
  const double v[3] = {1, 1, 1};
  MoveCamera(&s, v, false);
  EXPECT_EQ(s.xOffset, before.xOffset);
  EXPECT_EQ(s.xFactor, before.xFactor);
  EXPECT_EQ(s.yOffset, before.yOffset);
  EXPECT_EQ(s.yFactor, before.yFactor);
  // Just ZoomCamera has changed the factor, from 1 to 2. The 30 degrees set later leave it alone
  // because the subplot is flat.
  EXPECT_EQ(s.viewFactor, 2);
}

}  // namespace
}  // namespace oxe
