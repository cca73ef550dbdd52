// The window transform of a subplot: one offset and factor per axis computed
// from the axis limits and the plot area, the plot area itself from the
// subplot rectangle and margins, and the 3-D view (data aspect, camera, view
// matrix) from which a 3-D subplot's transform follows.
// Window coordinate = offset + factor × u, u the value or its natural
// logarithm on a logarithmic axis.
#pragma once

#include "figures/subplot_record.h"

namespace oxe {

// The data range fills 1 - margin of the plot area.
inline constexpr double kAutomaticMargin = 0.04;

// Whether x, y or the alternate y is drawn on a logarithmic scale (dB counts
// as logarithmic); z never is.
inline bool IsLogarithmicAxis(const SubplotRecord* s, int axis) {
  switch (axis) {
    case AxisX: return (s->scaleFlags & ScaleAnyLogX) != 0;
    case AxisY: return (s->scaleFlags & ScaleAnyLogY) != 0;
    case AxisAltY: return (s->scaleFlags & ScaleAnyLogAltY) != 0;
    default: return false;
  }
}

// Axes in state 3 and above (the mouse bit included) keep their transform.
inline bool IsFixedAxisState(int32_t state) { return state > AxisCommanded; }

// Half the range an axis shows about its one value c: a unit, or a small
// part of c where a unit is lost in c's rounding (past about 1e13), so that
// a constant of any size has its line and its ticks.
inline constexpr double kSingleValueRelativeHalfSpan = 1e-13;
inline double SingleValueHalfSpan(double c) {
  const double relative = c * kSingleValueRelativeHalfSpan;
  return relative > 1 ? relative : relative < -1 ? -relative : 1;
}

// The limits a 3-D subplot shows on each axis, in lo[3] and hi[3]: its
// current limits, but an axis with data whose limits hold one value shows
// that value with room about it, as a 2-D axis does, and one whose data had
// no finite value shows -1 to 1, so that the box, its ticks and the view
// never collapse to a plane, a line or a point.
void GetShownLimits3D(const SubplotRecord* s, double lo[3], double hi[3]);

// Recomputes the transform of every axis that is not fixed. False when there
// is nothing to show (x maximum below x minimum): the transform then shrinks
// everything and the scale stays invalid.
bool ComputeScaleFactors(SubplotRecord* s, bool automatic, double margin);
// Equal magnitudes of the x and y factors, about the plot area's centre.
void EqualizeScales(SubplotRecord* s);
// One data unit per pixel on x and y, about the plot area's centre.
void PixelScales(SubplotRecord* s);

// New subplot rectangle and plot area; fixed axes keep their visible range.
void SetSubplotViewport(SubplotRecord* s, double x0, double x1, double y0, double y1);
void SetSubplotMargins(SubplotRecord* s, double left, double right, double titleSide,
                       double labelSide);
void GetSubplotMarginTotals(const SubplotRecord* s, double* width, double* height);
void GetSubplotViewport(const SubplotRecord* s, double* x0, double* x1, double* y0, double* y1);
void GetSubplotWindowRect(const SubplotRecord* s, double* x0, double* x1, double* y0,
                          double* y1);
bool IsWindowYAscending(const SubplotRecord* s);

// A ratio snapped to a nice value: integers from 5 up, else the first of a
// table of fractions within 0.05, else unchanged.
double RoundAspectRatio(double ratio);
// Data aspect, automatic camera, view matrix and the 3-D window transform.
void ComputeSubplotLayout(SubplotRecord* s);

}  // namespace oxe
