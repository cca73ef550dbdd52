// Camera moves of a 3-D subplot and the accessors of its 3-D and
// alternate-axis bytes.
#include "figures/subplot_camera.h"

#include <cmath>

#include "figures/subplot_scale.h"
#include "figures/vec3.h"

namespace oxe {
namespace {

// Below this length an axis has no reliable direction (ten double epsilons).
constexpr double kShortestAxis = 2.220446049250313e-15;
// At or below this view angle (the square root of the double epsilon) the
// projection is orthographic.
constexpr double kSmallestViewAngle = 1.4901161193847656e-08;
constexpr double kDegreesPerHalfRadian = 114.59155902616465;  // 360 / pi
constexpr double kHalfRadiansPerDegree = 0.008726646259971648;  // pi / 360

// Lays the 3-D view out again. A 2-D subplot keeps the window transform its
// limits give: the 3-D layout's centre and factors would otherwise stay on
// its fixed axes until they are unlocked.
void LayOutView(SubplotRecord* s) {
  if (s->is3D) {
    ComputeSubplotLayout(s);
    return;
  }
  const double kept[4] = {s->xOffset, s->xFactor, s->yOffset, s->yFactor};
  ComputeSubplotLayout(s);
  s->xOffset = kept[0];
  s->xFactor = kept[1];
  s->yOffset = kept[2];
  s->yFactor = kept[3];
}

void SetFlag(SubplotRecord* s, uint32_t flag, bool on) {
  s->cameraFlags = on ? (s->cameraFlags | flag) : (s->cameraFlags & ~flag);
}

Vec3 Rotated(Vec3 axis, double angle, Vec3 v) {
  double axisValues[3], rotation[9], values[3];
  Store(axis, axisValues);
  RotationAboutAxis(axisValues, angle, rotation);
  Store(v, values);
  MultiplyMatrixVector(rotation, values, values);
  return Load(values);
}

Vec3 RightOfView(const SubplotRecord* s) { return Load(s->viewMatrix); }

// The position turned about the target: a direction is turned as it is.
void OrbitPosition(SubplotRecord* s, Vec3 axis, double angle) {
  const Vec3 position = Load(s->cameraPosition);
  if (s->orthographic) {
    Store(Rotated(axis, angle, position), s->cameraPosition);
  } else {
    const Vec3 target = Load(s->cameraTarget);
    const Vec3 fromTarget = Rotated(axis, angle, Difference(target, position));
    Store(Difference(target, fromTarget), s->cameraPosition);
  }
}

// The target turned about the position.
void TurnTarget(SubplotRecord* s, Vec3 axis, double angle) {
  const Vec3 position = Load(s->cameraPosition);
  const Vec3 view = Rotated(axis, angle, Difference(Load(s->cameraTarget), position));
  Store(Sum(position, view), s->cameraTarget);
}

void SetVector(SubplotRecord* s, double* vector, uint32_t flag, double x, double y, double z) {
  vector[0] = x;
  vector[1] = y;
  vector[2] = z;
  SetFlag(s, flag, false);
  LayOutView(s);
}

}  // namespace

// --- Limits and alternate-axis bytes ---------------------------------------------------

void GetAxisLimits(const SubplotRecord* s, double* xMin, double* xMax, double* yMin,
                   double* yMax, double* zMin, double* zMax) {
  if (xMin) *xMin = s->currentMin[AxisX];
  if (xMax) *xMax = s->currentMax[AxisX];
  if (yMin) *yMin = s->currentMin[AxisY];
  if (yMax) *yMax = s->currentMax[AxisY];
  if (zMin) *zMin = s->currentMin[AxisZ];
  if (zMax) *zMax = s->currentMax[AxisZ];
}

void SetDataToAltY(SubplotRecord* s, bool on) { s->dataToAltY = on; }

void SelectAltYScale(SubplotRecord* s, bool on) { s->altYTransform = on; }

void SetAltYAxisShown(SubplotRecord* s, bool on) {
  // The axis takes room from the plot area: the margins must be measured again.
  if ((s->altYAxisShown != 0) != on) s->metricsStale = 1;
  s->altYAxisShown = on;
}

void MarkSubplot3D(SubplotRecord* s, bool on) { s->is3D = on; }

bool IsSubplot3D(const SubplotRecord* s) { return s->is3D != 0; }

// --- Camera flags and vectors ------------------------------------------------------------

void GetCameraAutoFlags(const SubplotRecord* s, bool* autoTarget, bool* autoViewPoint,
                        bool* autoUpVector, bool* perspective) {
  if (autoTarget) *autoTarget = (s->cameraFlags & CameraAutoTarget) != 0;
  if (autoViewPoint) *autoViewPoint = (s->cameraFlags & CameraAutoViewPoint) != 0;
  if (autoUpVector) *autoUpVector = (s->cameraFlags & CameraAutoUp) != 0;
  if (perspective) *perspective = !s->orthographic;
}

void SetSubplotAutoTarget(SubplotRecord* s, bool on) { SetFlag(s, CameraAutoTarget, on); }

void SetSubplotAutoViewPoint(SubplotRecord* s, bool on) { SetFlag(s, CameraAutoViewPoint, on); }

void SetSubplotAutoUpVector(SubplotRecord* s, bool on) { SetFlag(s, CameraAutoUp, on); }

void SetSubplotPerspective(SubplotRecord* s, bool on) { s->orthographic = !on; }

bool IsPerspective(const SubplotRecord* s) { return !s->orthographic; }

void SetCameraPosition(SubplotRecord* s, double x, double y, double z) {
  SetVector(s, s->cameraPosition, CameraAutoViewPoint, x, y, z);
}

void SetCameraTarget(SubplotRecord* s, double x, double y, double z) {
  SetVector(s, s->cameraTarget, CameraAutoTarget, x, y, z);
}

void SetCameraUpVector(SubplotRecord* s, double x, double y, double z) {
  SetVector(s, s->upVector, CameraAutoUp, x, y, z);
}

// --- Camera moves ----------------------------------------------------------------------

void MoveCamera(SubplotRecord* s, const double v[3], bool keepTarget) {
  const Vec3 by = Load(v);
  if (!keepTarget) {
    Store(Sum(Load(s->cameraTarget), by), s->cameraTarget);
    SetFlag(s, CameraAutoTarget, false);
  }
  // In orthographic projection the position is a direction: it does not move.
  if (!s->orthographic) {
    Store(Sum(Load(s->cameraPosition), by), s->cameraPosition);
    SetFlag(s, CameraAutoViewPoint, false);
  }
  LayOutView(s);
}

void DollyCameraByDrag(SubplotRecord* s, double a, double b, double c, bool keepTarget) {
  const double distance =
      s->orthographic ? 1 : Length(Difference(Load(s->cameraPosition), Load(s->cameraTarget)));
  const double* m = s->viewMatrix;
  const Vec3 along = Sum(Sum(Scaled(Load(m), a), Scaled(Load(m + 4), b)), Scaled(Load(m + 8), c));
  double v[3];
  Store(Scaled(along, distance / s->xFactor), v);
  MoveCamera(s, v, keepTarget);
}

void PanCamera(SubplotRecord* s, double horizontal, double vertical) {
  LayOutView(s);
  const Vec3 right = RightOfView(s);
  if (horizontal != 0) TurnTarget(s, Load(s->upVector), horizontal);
  if (vertical != 0) TurnTarget(s, right, vertical);
  SetFlag(s, CameraAutoTarget, false);
  LayOutView(s);
}

void OrbitCamera(SubplotRecord* s, double horizontal, double vertical) {
  LayOutView(s);
  SetFlag(s, CameraAutoViewPoint, false);
  if (horizontal != 0) {
    OrbitPosition(s, Load(s->upVector), horizontal);
    LayOutView(s);
  }
  if (vertical != 0) {
    OrbitPosition(s, RightOfView(s), vertical);
    LayOutView(s);
  }
}

void RollCamera(SubplotRecord* s, double angle) {
  if (angle != 0) {
    LayOutView(s);
    // The line of sight: towards the target from the position, or against
    // the position where it is the direction towards the viewer.
    const Vec3 position = Load(s->cameraPosition);
    const Vec3 sight = s->orthographic ? Scaled(position, -1)
                                       : Difference(Load(s->cameraTarget), position);
    Store(Rotated(sight, angle, Load(s->upVector)), s->upVector);
  }
  SetFlag(s, CameraAutoUp, false);
  LayOutView(s);
}

void SetOrthographic(SubplotRecord* s, bool on) {
  if (on == (s->orthographic != 0)) return;
  if (on) {
    LayOutView(s);
    s->orthographic = 1;
  } else {
    s->orthographic = 0;
    LayOutView(s);
  }
  LayOutView(s);
}

double GetCameraDistance(const SubplotRecord* s) {
  if (!s->is3D || s->orthographic) return INFINITY;
  return Length(Difference(Load(s->cameraPosition), Load(s->cameraTarget)));
}

double GetCameraViewAngle(const SubplotRecord* s) {
  if (!s->is3D || s->orthographic) return 0;
  const double* area = s->plotArea;
  const double width = (area[1] - area[0]) - 2 * s->margins[0] * s->charWidth;
  const double height =
      std::fabs(area[2] - area[3]) - 2 * s->margins[3] * std::fabs(s->labelLineHeight);
  const double r = std::fmin(width, height) * 0.5 / s->xFactor;
  return r < 0 ? 0 : std::atan(r) * kDegreesPerHalfRadian;
}

void SetCameraViewAngle(SubplotRecord* s, double degrees) {
  if (degrees <= kSmallestViewAngle) {
    SetOrthographic(s, true);
    return;
  }
  SetOrthographic(s, false);
  const double f = std::tan(GetCameraViewAngle(s) * kHalfRadiansPerDegree) /
                   std::tan(degrees * kHalfRadiansPerDegree);
  // Without a current angle (a 2-D subplot) or for an angle that no view
  // has (NaN, 360 degrees and beyond half a turn), no factor leads there:
  // a factor of 0, a negative or a NaN one would leave a view that no later
  // angle can be derived from.
  if (f > 0 && std::isfinite(f)) ZoomCamera(s, f);
}

void ZoomCamera(SubplotRecord* s, double factor) {
  LayOutView(s);
  SetFlag(s, CameraAutoViewAngle, false);
  s->viewFactor *= factor;
  LayOutView(s);
}

// --- Rotations ---------------------------------------------------------------------------

void RotationAboutAxis(const double axis[3], double angle, double out[9]) {
  const Vec3 a = Load(axis);
  const double length = Length(a);
  const Vec3 u = length > kShortestAxis ? Scaled(a, 1 / length) : Vec3{0, 0, 1};
  // An orthonormal basis p, q, u; the rotation is the turn by angle in the
  // plane of p and q, with u kept.
  Vec3 p = std::fabs(u.x) >= std::fabs(u.y) ? Vec3{u.z, 0, -u.x} : Vec3{0, -u.z, u.y};
  p = Scaled(p, 1 / Length(p));
  const Vec3 q = Cross(u, p);
  const double c = std::cos(angle), s = std::sin(angle);
  const double pv[3] = {p.x, p.y, p.z}, qv[3] = {q.x, q.y, q.z}, uv[3] = {u.x, u.y, u.z};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      out[3 * i + j] = c * (pv[i] * pv[j] + qv[i] * qv[j]) + s * (qv[i] * pv[j] - pv[i] * qv[j]) +
                       uv[i] * uv[j];
    }
  }
}

void MultiplyMatrixVector(const double matrix[9], const double v[3], double out[3]) {
  const double x = v[0], y = v[1], z = v[2];
  for (int i = 0; i < 3; ++i) {
    out[i] = matrix[3 * i] * x + matrix[3 * i + 1] * y + matrix[3 * i + 2] * z;
  }
}

}  // namespace oxe
