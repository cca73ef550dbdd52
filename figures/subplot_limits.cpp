// Locking a subplot's axes and the limits that commands set.
#include <cmath>

#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"
#include "figures/subplot_zoom.h"

namespace oxe {
namespace {

// A pair that can become an axis's limits: increasing, and finite so that
// the transform laid out from it is finite.
bool IsLimitPair(double lo, double hi) {
  return lo < hi && std::isfinite(lo) && std::isfinite(hi);
}

// The limits given for up to three axes (x, a y axis, z); an axis index of
// -1 takes no part.
struct LimitRequest {
  int axis[3];
  double lo[3], hi[3];
};

// Sets the valid pairs, lays the axes out over the whole plot area and fixes
// the axes that were set. Without any valid pair nothing changes, so that
// automatic axes keep their margin.
void SetAndFix(SubplotRecord* s, const LimitRequest& r) {
  bool set[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    if (r.axis[i] < 0 || !IsLimitPair(r.lo[i], r.hi[i])) continue;
    s->currentMin[r.axis[i]] = r.lo[i];
    s->currentMax[r.axis[i]] = r.hi[i];
    s->axisState[r.axis[i]] = AxisCommanded;
    set[i] = true;
  }
  if (!set[0] && !set[1] && !set[2]) return;
  ComputeScaleFactors(s, false, 0);
  for (int i = 0; i < 3; ++i) {
    if (set[i]) s->axisState[r.axis[i]] = AxisFixed;
  }
}

}  // namespace

void LockAxes(SubplotRecord* s) {
  if (!s->scaleValid) return;
  for (int32_t& state : s->axisState) state = AxisFixed;
}

void UnlockAxes(SubplotRecord* s) {
  for (int32_t& state : s->axisState) {
    if (state == AxisFixed) state = AxisCommanded;
  }
  s->cameraFlags |= CameraAutoViewAngle;
}

bool AxesLocked(const SubplotRecord* s) {
  return s->axisState[AxisX] == AxisFixed && s->axisState[AxisY] == AxisFixed;
}

bool XAxisLocked(const SubplotRecord* s) { return s->axisState[AxisX] == AxisFixed; }

void GetFixedLimits(const SubplotRecord* s, double* xMin, double* xMax, double* yMin,
                    double* yMax) {
  // A press marks every axis temporary; a handler's redraw during the press
  // saves the layout, and a fixed axis must still read as fixed then, or
  // the undo row taken next would forget the user's zoom.
  const auto fixed = [s](int axis) { return (s->axisState[axis] & ~AxisDragFlag) == AxisFixed; };
  if (xMin && xMax) {
    *xMin = *xMax = 0;
    if (fixed(AxisX)) GetVisibleXRange(s, xMin, xMax);
  }
  if (yMin && yMax) {
    *yMin = *yMax = 0;
    if (fixed(DataYAxis(s))) GetVisibleYRange(s, yMin, yMax);
  }
}

void SetAxisLimits(SubplotRecord* s, double xMin, double xMax, double yMin, double yMax) {
  SetAndFix(s, {{AxisX, DataYAxis(s), -1}, {xMin, yMin, 0}, {xMax, yMax, 0}});
}

void SetAxisLimitsXYZ(SubplotRecord* s, double xMin, double xMax, double yMin, double yMax,
                      double zMin, double zMax) {
  SetAndFix(s, {{AxisX, AxisY, AxisZ}, {xMin, yMin, zMin}, {xMax, yMax, zMax}});
}

void ApplyScaleLimits(SubplotRecord* s, double xMin, double xMax, double yMin, double yMax,
                      double zMin, double zMax) {
  const int axes[3] = {AxisX, DataYAxis(s), AxisZ};
  const double lo[3] = {xMin, yMin, zMin}, hi[3] = {xMax, yMax, zMax};
  bool valid[3];
  for (int i = 0; i < 3; ++i) {
    valid[i] = IsLimitPair(lo[i], hi[i]);
    const int axis = axes[i];
    if (!valid[i] || s->axisState[axis] >= AxisFixed) continue;
    s->currentMin[axis] = lo[i];
    s->currentMax[axis] = hi[i];
    s->axisState[axis] = AxisCommanded;
    // New limits start a new zoom history.
    if (i == 0) s->xZoomLimitsRecorded = 0;
    if (i == 1) s->yZoomLimitsRecorded = 0;
  }
  // Axes without limits in the command keep their view through the
  // recomputation; afterwards every state is what it was.
  int32_t states[4];
  for (int i = 0; i < 4; ++i) states[i] = s->axisState[i];
  for (int i = 0; i < 3; ++i) {
    if (!valid[i]) s->axisState[axes[i]] = AxisFixed;
  }
  ComputeScaleFactors(s, true, kAutomaticMargin);
  for (int i = 0; i < 4; ++i) s->axisState[i] = states[i];
}

}  // namespace oxe
