// The 2-D window transform from the axis limits, and the plot area from the
// subplot rectangle and margins.
#include "figures/subplot_scale.h"

#include <cmath>
#include <initializer_list>

namespace oxe {
namespace {

// The room a logarithmic axis shows on either side of its one value.
constexpr double kDecade = 10;

// The smallest linear span for limits lo..hi: h itself for data of
// magnitude 1 and above, h times the magnitude below it, so that data far
// smaller than h still fills the plot instead of lying flat in a box of h.
double SmallestLinearSpan(double lo, double hi, double h) {
  const double magnitude = std::fmax(std::fabs(lo), std::fabs(hi));
  const double relative = h * std::fmin(1.0, magnitude);
  return relative > 0 ? relative : h;
}

// The transform of one axis mapping its limits onto W0..W1, leaving the
// fraction m of the span free (half on each side); h is the smallest
// relative range of a logarithmic axis and the smallest linear span of data
// of magnitude 1 (SmallestLinearSpan).
void AxisTransform(double lo, double hi, bool logarithmic, double w0, double w1, double m,
                   double h, double* offset, double* factor) {
  const double usable = (1 - m) * (w1 - w0);
  const double start = (1 - m / 2) * w0 + (m / 2) * w1;
  if (logarithmic) {
    double a = std::fmax(lo, hi * h);
    double b = std::fmax(hi, a * 1.000001);
    // One value: a decade on either side, as a linear axis shows room
    // about its one value (its data lay on the frame's edge).
    if (hi == lo && lo / kDecade > 0 && std::isfinite(hi * kDecade)) {
      a = lo / kDecade;
      b = hi * kDecade;
    }
    *factor = usable / std::log(b / a);
    *offset = start - *factor * std::log(a);
  } else if (hi > lo) {
    const double b = std::fmax(hi, lo + SmallestLinearSpan(lo, hi, h));
    *factor = usable / (b - lo);
    // Only an overflowing factor is replaced: a large finite one (data of
    // size 1e-15 fill 500 pixels with 1e17) places the data as any other.
    if (!std::isfinite(*factor)) {
      *factor = 1e6;
      *offset = 0;
    } else {
      *offset = start - *factor * lo;
    }
  } else {
    // Nothing (-1 to 1) or a single value, with room about it.
    const double half = hi == lo ? SingleValueHalfSpan(lo) : 1;
    const double c = hi == lo ? lo - half : -1;
    *factor = usable / (2 * half);
    *offset = start - *factor * c;
  }
}

double NonZero(double factor) { return factor == 0 ? 1e-30 : factor; }

// Lays one axis out from its limits over the plot area: x from x0 to x1, y
// and the alternate y with their smallest value on the label side (y1).
void FitAxisToLimits(SubplotRecord* s, int axis, double m, double h) {
  const double* area = s->plotArea;
  const double lo = s->currentMin[axis], hi = s->currentMax[axis];
  const bool logarithmic = IsLogarithmicAxis(s, axis);
  switch (axis) {
    case AxisX:
      AxisTransform(lo, hi, logarithmic, area[0], area[1], m, h, &s->xOffset, &s->xFactor);
      break;
    case AxisY:
      AxisTransform(lo, hi, logarithmic, area[3], area[2], m, h, &s->yOffset, &s->yFactor);
      break;
    case AxisAltY:
      AxisTransform(lo, hi, logarithmic, area[3], area[2], m, h, &s->altYOffset, &s->altYFactor);
      break;
  }
}

// The factor of one axis replaced, keeping the data value at the centre c.
void ChangeFactorAbout(double c, double newFactor, double* offset, double* factor) {
  *offset = c - (newFactor / *factor) * (c - *offset);
  *factor = newFactor;
}

}  // namespace

void GetShownLimits3D(const SubplotRecord* s, double lo[3], double hi[3]) {
  for (int axis : {AxisX, AxisY, AxisZ}) {
    lo[axis] = s->currentMin[axis];
    hi[axis] = s->currentMax[axis];
    if (s->axisState[axis] <= 0 || hi[axis] > lo[axis]) continue;
    if (hi[axis] == lo[axis]) {
      const double half = SingleValueHalfSpan(lo[axis]);
      lo[axis] -= half;
      hi[axis] += half;
    } else {
      lo[axis] = -1;
      hi[axis] = 1;
    }
  }
}

bool ComputeScaleFactors(SubplotRecord* s, bool automatic, double margin) {
  const double h = automatic ? 1e-6 : 1e-24;
  if (s->currentMax[AxisX] < s->currentMin[AxisX]) {
    s->xOffset = 0;
    s->xFactor = 1e-9;
    s->yOffset = 0;
    s->yFactor = 1e-9;
    s->altYOffset = 0;
    s->altYFactor = 0;
    return false;
  }
  if (s->is3D && !IsFixedAxisState(s->axisState[AxisZ])) {
    ComputeSubplotLayout(s);
    s->scaleValid = 1;
    return true;
  }
  for (int axis : {AxisX, AxisY, AxisAltY}) {
    if (!IsFixedAxisState(s->axisState[axis])) FitAxisToLimits(s, axis, margin, h);
  }
  s->xFactor = NonZero(s->xFactor);
  s->yFactor = NonZero(s->yFactor);
  s->altYFactor = NonZero(s->altYFactor);
  s->scaleValid = 1;
  if (s->scaleFlags & ScaleEqual) EqualizeScales(s);
  if (s->scaleFlags & ScalePixel) PixelScales(s);
  return true;
}

void EqualizeScales(SubplotRecord* s) {
  if (IsFixedAxisState(s->axisState[AxisX]) || IsFixedAxisState(s->axisState[AxisY])) return;
  const double* area = s->plotArea;
  if (std::fabs(s->yFactor) >= std::fabs(s->xFactor)) {
    ChangeFactorAbout((area[2] + area[3]) / 2, std::copysign(s->xFactor, s->yFactor),
                      &s->yOffset, &s->yFactor);
  } else {
    ChangeFactorAbout((area[0] + area[1]) / 2, std::copysign(s->yFactor, s->xFactor),
                      &s->xOffset, &s->xFactor);
  }
}

void PixelScales(SubplotRecord* s) {
  if (IsFixedAxisState(s->axisState[AxisX]) || IsFixedAxisState(s->axisState[AxisY])) return;
  const double* area = s->plotArea;
  ChangeFactorAbout((area[0] + area[1]) / 2, std::copysign(1.0, s->xFactor), &s->xOffset,
                    &s->xFactor);
  ChangeFactorAbout((area[2] + area[3]) / 2, std::copysign(1.0, s->yFactor), &s->yOffset,
                    &s->yFactor);
}

void SetSubplotViewport(SubplotRecord* s, double x0, double x1, double y0, double y1) {
  const bool flipped = y0 > y1;
  if (flipped != (s->labelLineHeight < 0)) {
    s->labelLineHeight = -s->labelLineHeight;
    s->titleLineHeight = -s->titleLineHeight;
  }
  double area[4] = {x0, x1, y0, y1};
  if (s->optionWord & OptionMargin) {
    const double right = s->altYAxisShown ? s->margins[0] : s->margins[1];
    area[0] = x0 + s->charWidth * s->margins[0];
    area[1] = x1 - s->charWidth * right;
    area[2] = y0 + s->titleLineHeight * s->margins[2];
    area[3] = y1 - s->labelLineHeight * s->margins[3];
  }
  const double* old = s->plotArea;
  double sx, sy;
  if (s->scaleFlags & ScaleEqual) {
    const double g = (std::fabs(area[1] - area[0]) + std::fabs(area[3] - area[2])) /
                     (std::fabs(old[1] - old[0]) + std::fabs(old[3] - old[2]));
    sx = std::copysign(g, (area[1] - area[0]) * (old[1] - old[0]));
    sy = std::copysign(g, (area[2] - area[3]) * (old[2] - old[3]));
  } else {
    sx = (area[1] - area[0]) / (old[1] - old[0]);
    sy = (area[3] - area[2]) / (old[3] - old[2]);
  }
  const double oldCx = (old[0] + old[1]) / 2, oldCy = (old[2] + old[3]) / 2;
  const double cx = (area[0] + area[1]) / 2, cy = (area[2] + area[3]) / 2;
  if (IsFixedAxisState(s->axisState[AxisX])) s->xOffset = cx - (oldCx - s->xOffset) * sx;
  if (IsFixedAxisState(s->axisState[AxisY])) s->yOffset = cy - (oldCy - s->yOffset) * sy;
  if (IsFixedAxisState(s->axisState[AxisAltY])) s->altYOffset = cy - (oldCy - s->altYOffset) * sy;
  s->xFactor *= sx;
  s->yFactor *= sy;
  s->altYFactor *= sy;
  for (int i = 0; i < 4; ++i) {
    s->plotArea[i] = area[i];
  }
  s->subplotRect[0] = x0;
  s->subplotRect[1] = x1;
  s->subplotRect[2] = y0;
  s->subplotRect[3] = y1;
  // An old plot area without width or height has no ratio: a fixed axis
  // would keep NaN factors for good, so it is laid out from its limits.
  if (!std::isfinite(sx) && IsFixedAxisState(s->axisState[AxisX])) {
    FitAxisToLimits(s, AxisX, 0, 1e-24);
    s->xFactor = NonZero(s->xFactor);
  }
  if (!std::isfinite(sy) && IsFixedAxisState(s->axisState[AxisY])) {
    FitAxisToLimits(s, AxisY, 0, 1e-24);
    s->yFactor = NonZero(s->yFactor);
  }
  if (!std::isfinite(sy) && IsFixedAxisState(s->axisState[AxisAltY])) {
    FitAxisToLimits(s, AxisAltY, 0, 1e-24);
    s->altYFactor = NonZero(s->altYFactor);
  }
  ComputeScaleFactors(s, true, kAutomaticMargin);
}

void SetSubplotMargins(SubplotRecord* s, double left, double right, double titleSide,
                       double labelSide) {
  s->margins[0] = left;
  s->margins[1] = right;
  s->margins[2] = titleSide;
  s->margins[3] = labelSide;
  const double* r = s->subplotRect;
  SetSubplotViewport(s, r[0], r[1], r[2], r[3]);
  s->metricsStale = 0;
}

void GetSubplotMarginTotals(const SubplotRecord* s, double* width, double* height) {
  if (width) *width = 2 * (s->margins[0] + s->margins[1]) * s->charWidth;
  if (height) {
    *height = 2 * (std::fabs(s->titleLineHeight) * s->margins[2] +
                   std::fabs(s->labelLineHeight) * s->margins[3]);
  }
}

void GetSubplotViewport(const SubplotRecord* s, double* x0, double* x1, double* y0, double* y1) {
  if (x0) *x0 = s->subplotRect[0];
  if (x1) *x1 = s->subplotRect[1];
  if (y0) *y0 = s->subplotRect[2];
  if (y1) *y1 = s->subplotRect[3];
}

void GetSubplotWindowRect(const SubplotRecord* s, double* x0, double* x1, double* y0,
                          double* y1) {
  if (x0) *x0 = s->plotArea[0];
  if (x1) *x1 = s->plotArea[1];
  if (y0) *y0 = s->plotArea[2];
  if (y1) *y1 = s->plotArea[3];
}

bool IsWindowYAscending(const SubplotRecord* s) { return s->plotArea[2] <= s->plotArea[3]; }

}  // namespace oxe
