// Autoscale and the data-to-window transforms of a subplot. Plot commands
// widen the limits of automatic axes with their data; the renderer and the
// mouse code map points between data and window pixels. Output arrays may be
// the input arrays: each element is read before it is written.
#pragma once

#include "figures/subplot_record.h"

namespace oxe {

// The y axis that plot data and their limits go to.
inline int DataYAxis(const SubplotRecord* s) { return s->dataToAltY ? AxisAltY : AxisY; }

// The y transform the drawing uses: the alternate one while it is selected.
struct YWindowTransform {
  double offset, factor;
  bool logarithmic;
};

inline YWindowTransform DrawnYTransform(const SubplotRecord* s) {
  if (s->altYTransform) {
    return {s->altYOffset, s->altYFactor, (s->scaleFlags & ScaleAnyLogAltY) != 0};
  }
  return {s->yOffset, s->yFactor, (s->scaleFlags & ScaleAnyLogY) != 0};
}

// Widens the limits of automatic axes with the finite values (NaN and Inf
// never move a bound), then recomputes the transform; returns whether the
// scale is valid.
bool AccumulateDataBounds(SubplotRecord* s, const double* x, const double* y, const double* z,
                          int n);
// The smallest and largest finite values of the n values into *low and
// *high (of 0 and -0 the first); false, both untouched, when none is finite.
// A NaN or an infinite value has no place in a picture: counted, one of
// them would take a colour range, a level or a spacing with it.
bool FiniteRange(const double* values, int n, double* low, double* high);
// Widens the chosen automatic axes to their baseline (1 on a logarithmic
// axis, else 0; z always 0), then recomputes the transform.
bool IncludeBaselineInBounds(SubplotRecord* s, bool x, bool y, bool z);
void ClipXLimits(SubplotRecord* s, double a, double b);
void ClipYLimits(SubplotRecord* s, double a, double b);

// Window points of n data points. z and depth may be null. Non-finite
// results are kept: the logarithm of a first value 0, and NaN (depth too)
// for a point at or behind a perspective camera.
void DataToWindow(const SubplotRecord* s, const double* x, const double* y, const double* z,
                  int n, double* outX, double* outY, double* outDepth);
// The window point of one data point under the 3-D projection: scaled by
// the inverse data aspect, turned by the view matrix, divided by the depth in
// perspective (by the matrix's fixed entry in orthographic projection).
// False, with NaN results, for a point at or behind a perspective camera.
inline bool ProjectToWindow3D(const SubplotRecord* s, double x, double y, double z,
                              double* windowX, double* windowY, double* depth) {
  const double* m = s->viewMatrix;
  const double* inv = s->inverseDataAspect;
  const double X = x * inv[0], Y = y * inv[1], Z = z * inv[2];
  const double vx = m[0] * X + m[1] * Y + m[2] * Z + m[3];
  const double vy = m[4] * X + m[5] * Y + m[6] * Z + m[7];
  const double w = m[8] * X + m[9] * Y + m[10] * Z + m[11];
  if (!s->orthographic && !(w < 0)) {
    *windowX = *windowY = *depth = __builtin_nan("");
    return false;
  }
  const double k = s->orthographic ? m[11] : w;
  *windowX = s->xOffset - vx * s->xFactor / k;
  *windowY = s->yOffset - vy * s->yFactor / k;
  *depth = w;
  return true;
}

// Data lengths to pixel lengths (factors only, no window offsets).
void ProjectPoints3D(const SubplotRecord* s, const double* x, const double* y, const double* z,
                     int n, double* outX, double* outY);
// The data line a x + b y = c as a window line a' X + b' Y = c'.
void LineWindowToData(const SubplotRecord* s, double a, double b, double c, double* outA,
                      double* outB, double* outC);
void WindowToData(const SubplotRecord* s, double windowX, double windowY, double* x, double* y);
void WindowDeltaToData(const SubplotRecord* s, double dx, double dy, double* x, double* y);
void GetVisibleXRange(const SubplotRecord* s, double* minimum, double* maximum);
void GetVisibleYRange(const SubplotRecord* s, double* minimum, double* maximum);

}  // namespace oxe
