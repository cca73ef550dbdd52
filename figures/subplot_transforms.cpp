// Autoscale of the automatic axes and the transforms between data and
// window coordinates.
#include "figures/subplot_transforms.h"

#include <cmath>

#include "figures/subplot_scale.h"

namespace oxe {
namespace {

bool LogX(const SubplotRecord* s) { return IsLogarithmicAxis(s, AxisX); }

// An axis without data holds the empty interval (+1e30, -1e30), which the
// first data replace: were it widened, data beyond 1e30 (all of them above
// it, or all below -1e30) would keep 1e30 as a bound.
bool IsEmptyInterval(double low, double high) { return low > high; }

void Widen(SubplotRecord* s, int axis, double value) {
  if (IsEmptyInterval(s->currentMin[axis], s->currentMax[axis])) {
    s->currentMin[axis] = s->currentMax[axis] = value;
    return;
  }
  if (value < s->currentMin[axis]) s->currentMin[axis] = value;
  if (value > s->currentMax[axis]) s->currentMax[axis] = value;
}

// Widens [*low, *high] with the finite values in order, without branches:
// v - v is 0 only for finite v. Of equal values (0 and -0) the first stays.
void WidenInOrder(const double* values, int n, double* low, double* high) {
  double l = *low, h = *high;
  for (int i = 0; i < n; ++i) {
    const double v = values[i];
    const bool finite = v - v == 0;
    l = finite && v < l ? v : l;
    h = finite && v > h ? v : h;
  }
  *low = l;
  *high = h;
}

// The same over a long run: four bounds over every fourth value break the
// chain of comparisons, so that they run side by side. Which of two equal
// zeros they keep may differ from the order of the values, so a bound that
// comes out as zero is found again in order.
void WidenFinite(const double* values, int n, double* low, double* high) {
  constexpr int kLanes = 4;
  if (n < 16 * kLanes) return WidenInOrder(values, n, low, high);
  double l[kLanes], h[kLanes];
  for (int k = 0; k < kLanes; ++k) {
    l[k] = *low;
    h[k] = *high;
  }
  const int whole = n - n % kLanes;
  for (int i = 0; i < whole; i += kLanes) {
    for (int k = 0; k < kLanes; ++k) {
      const double v = values[i + k];
      const bool finite = v - v == 0;
      l[k] = finite && v < l[k] ? v : l[k];
      h[k] = finite && v > h[k] ? v : h[k];
    }
  }
  double bounds[2] = {l[0], h[0]};
  for (int k = 1; k < kLanes; ++k) {
    bounds[0] = l[k] < bounds[0] ? l[k] : bounds[0];
    bounds[1] = h[k] > bounds[1] ? h[k] : bounds[1];
  }
  WidenInOrder(values + whole, n - whole, &bounds[0], &bounds[1]);
  if (bounds[0] == 0 || bounds[1] == 0) return WidenInOrder(values, n, low, high);
  *low = bounds[0];
  *high = bounds[1];
}

}  // namespace

bool FiniteRange(const double* values, int n, double* low, double* high) {
  double l = INFINITY, h = -INFINITY;
  WidenFinite(values, n, &l, &h);
  if (l > h) return false;
  *low = l;
  *high = h;
  return true;
}

namespace {

// Bounds of the finite values, optionally only of points whose other
// coordinate lies within [lo, hi]. Infinite values are left out like NaN:
// one of them would squeeze the whole subplot onto one pixel.
void WidenWith(SubplotRecord* s, int axis, const double* values, const double* filter, double lo,
               double hi, int n) {
  const bool empty = IsEmptyInterval(s->currentMin[axis], s->currentMax[axis]);
  double low = empty ? INFINITY : s->currentMin[axis], high = empty ? -INFINITY : s->currentMax[axis];
  if (!filter) {
    WidenFinite(values, n, &low, &high);
  } else {
    for (int i = 0; i < n; ++i) {
      const double v = values[i];
      if (!std::isfinite(v) || !(filter[i] >= lo && filter[i] <= hi)) continue;
      low = v < low ? v : low;
      high = v > high ? v : high;
    }
  }
  // No finite value: the interval stays as it was.
  if (empty && IsEmptyInterval(low, high)) return;
  s->currentMin[axis] = low;
  s->currentMax[axis] = high;
}

// Linear, or logarithmic where a value at or below 0 repeats the previous
// window coordinate (the first one's logarithm is taken all the same). A
// missing value (NaN) stays missing, a gap in the curve as on a linear
// axis: repeating the previous coordinate drew it as a value.
void MapAxis(const double* in, double* out, int n, double offset, double factor,
             bool logarithmic) {
  if (!logarithmic) {
    for (int i = 0; i < n; ++i) out[i] = offset + factor * in[i];
    return;
  }
  for (int i = 0; i < n; ++i) {
    const double v = in[i];
    out[i] = (v > 0 || i == 0 || std::isnan(v)) ? offset + factor * std::log(v) : out[i - 1];
  }
}

double ToWindow(double value, double offset, double factor, bool logarithmic) {
  return offset + factor * (logarithmic ? std::log(value) : value);
}

double ToData(double window, double offset, double factor, bool logarithmic) {
  const double u = (window - offset) / factor;
  return logarithmic ? std::exp(u) : u;
}

}  // namespace

bool AccumulateDataBounds(SubplotRecord* s, const double* x, const double* y, const double* z,
                          int n) {
  if (n < 0) n = 0;
  const int yAxis = DataYAxis(s);
  if (x && s->axisState[AxisX] <= AxisAutomatic) {
    const bool byY = y && s->axisState[yAxis] >= AxisCommanded;
    WidenWith(s, AxisX, x, byY ? y : nullptr, s->currentMin[yAxis], s->currentMax[yAxis], n);
    s->axisState[AxisX] = AxisAutomatic;
  }
  if (y && s->axisState[yAxis] <= AxisAutomatic) {
    const bool byX = x && s->axisState[AxisX] > AxisAutomatic;
    WidenWith(s, yAxis, y, byX ? x : nullptr, s->currentMin[AxisX], s->currentMax[AxisX], n);
    s->axisState[yAxis] = AxisAutomatic;
  }
  if (s->axisState[AxisZ] <= AxisAutomatic) {
    if (z) {
      WidenWith(s, AxisZ, z, nullptr, 0, 0, n);
    } else {
      Widen(s, AxisZ, 0);
    }
    s->axisState[AxisZ] = AxisAutomatic;
  }
  return ComputeScaleFactors(s, true, kAutomaticMargin);
}

bool IncludeBaselineInBounds(SubplotRecord* s, bool x, bool y, bool z) {
  if (x && s->axisState[AxisX] <= AxisAutomatic) {
    Widen(s, AxisX, LogX(s) ? 1 : 0);
    s->axisState[AxisX] = AxisAutomatic;
  }
  const int yAxis = DataYAxis(s);
  if (y && s->axisState[yAxis] <= AxisAutomatic) {
    const uint32_t logBits = yAxis == AxisAltY ? ScaleAnyLogAltY : ScaleAnyLogY;
    Widen(s, yAxis, (s->scaleFlags & logBits) ? 1 : 0);
    s->axisState[yAxis] = AxisAutomatic;
  }
  if (z && s->axisState[AxisZ] <= AxisAutomatic) {
    Widen(s, AxisZ, 0);
    s->axisState[AxisZ] = AxisAutomatic;
  }
  return ComputeScaleFactors(s, true, kAutomaticMargin);
}

void ClipXLimits(SubplotRecord* s, double a, double b) {
  if (s->currentMin[AxisX] < a) s->currentMin[AxisX] = a;
  if (s->currentMax[AxisX] > b) s->currentMax[AxisX] = b;
}

void ClipYLimits(SubplotRecord* s, double a, double b) {
  const int axis = DataYAxis(s);
  if (s->currentMin[axis] < a) s->currentMin[axis] = a;
  if (s->currentMax[axis] > b) s->currentMax[axis] = b;
}

void DataToWindow(const SubplotRecord* s, const double* x, const double* y, const double* z,
                  int n, double* outX, double* outY, double* outDepth) {
  if (s->is3D) {
    if (!x || !y) return;
    for (int i = 0; i < n; ++i) {
      double wx, wy, depth;
      ProjectToWindow3D(s, x[i], y[i], z ? z[i] : 0, &wx, &wy, &depth);
      outX[i] = wx;
      outY[i] = wy;
      if (outDepth) outDepth[i] = depth;
    }
    return;
  }
  if (x) MapAxis(x, outX, n, s->xOffset, s->xFactor, LogX(s));
  if (y) {
    const YWindowTransform t = DrawnYTransform(s);
    MapAxis(y, outY, n, t.offset, t.factor, t.logarithmic);
  }
  if (outDepth) {
    for (int i = 0; i < n; ++i) outDepth[i] = 0;
  }
}

void ProjectPoints3D(const SubplotRecord* s, const double* x, const double* y, const double* z,
                     int n, double* outX, double* outY) {
  if (s->is3D) {
    if (!x || !y || !z) return;
    const double* m = s->viewMatrix;
    const double* inv = s->inverseDataAspect;
    for (int i = 0; i < n; ++i) {
      const double X = x[i] * inv[0], Y = y[i] * inv[1], Z = z[i] * inv[2];
      const double vx = m[0] * X + m[1] * Y + m[2] * Z + m[3];
      const double vy = m[4] * X + m[5] * Y + m[6] * Z + m[7];
      const double h = s->orthographic ? m[11] : m[8] * X + m[9] * Y + m[10] * Z + m[11];
      outX[i] = vx * s->xFactor / h;
      outY[i] = vy * s->yFactor / h;
    }
    return;
  }
  if (x) {
    const bool logarithmic = LogX(s);
    for (int i = 0; i < n; ++i) outX[i] = s->xFactor * (logarithmic ? std::log(x[i]) : x[i]);
  }
  if (y) {
    const YWindowTransform t = DrawnYTransform(s);
    for (int i = 0; i < n; ++i) outY[i] = t.factor * (t.logarithmic ? std::log(y[i]) : y[i]);
  }
}

void LineWindowToData(const SubplotRecord* s, double a, double b, double c, double* outA,
                      double* outB, double* outC) {
  const YWindowTransform t = DrawnYTransform(s);
  double na, nb, nc;
  if (a == 0) {
    na = 0;
    nb = 1;
    nc = ToWindow(c / b, t.offset, t.factor, t.logarithmic);
  } else if (b != 0) {
    na = a / s->xFactor;
    nb = b / t.factor;
    nc = c + na * s->xOffset + nb * t.offset;
  } else {
    na = 1;
    nb = 0;
    nc = ToWindow(c / a, s->xOffset, s->xFactor, LogX(s));
  }
  if (outA) *outA = na;
  if (outB) *outB = nb;
  if (outC) *outC = nc;
}

void WindowToData(const SubplotRecord* s, double windowX, double windowY, double* x, double* y) {
  if (x) *x = ToData(windowX, s->xOffset, s->xFactor, LogX(s));
  if (y) {
    const YWindowTransform t = DrawnYTransform(s);
    *y = ToData(windowY, t.offset, t.factor, t.logarithmic);
  }
}

void WindowDeltaToData(const SubplotRecord* s, double dx, double dy, double* x, double* y) {
  if (x) *x = LogX(s) ? std::exp(-dx / s->xFactor) : dx / s->xFactor;
  if (y) {
    const YWindowTransform t = DrawnYTransform(s);
    *y = t.logarithmic ? std::exp(-dy / t.factor) : dy / t.factor;
  }
}

void GetVisibleXRange(const SubplotRecord* s, double* minimum, double* maximum) {
  double lo = s->currentMin[AxisX], hi = s->currentMax[AxisX];
  if (!(std::fabs(s->xFactor) > 1e9)) {
    const double a = ToData(s->plotArea[0], s->xOffset, s->xFactor, LogX(s));
    const double b = ToData(s->plotArea[1], s->xOffset, s->xFactor, LogX(s));
    if (!std::isnan(a)) lo = a;
    if (!std::isnan(b)) hi = b;
  }
  if (minimum) *minimum = lo;
  if (maximum) *maximum = hi;
}

void GetVisibleYRange(const SubplotRecord* s, double* minimum, double* maximum) {
  const bool alternate = s->dataToAltY != 0;
  const int axis = alternate ? AxisAltY : AxisY;
  const double offset = alternate ? s->altYOffset : s->yOffset;
  const double factor = alternate ? s->altYFactor : s->yFactor;
  const bool logarithmic = (s->scaleFlags & (alternate ? ScaleAnyLogAltY : ScaleAnyLogY)) != 0;
  double lo = s->currentMin[axis], hi = s->currentMax[axis];
  if (!(std::fabs(factor) > 1e9)) {
    const double a = ToData(s->plotArea[3], offset, factor, logarithmic);
    const double b = ToData(s->plotArea[2], offset, factor, logarithmic);
    if (!std::isnan(a)) lo = a;
    if (!std::isnan(b)) hi = b;
  }
  if (minimum) *minimum = lo;
  if (maximum) *maximum = hi;
}

}  // namespace oxe
