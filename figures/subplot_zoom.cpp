// Zoom and pan of a subplot's x and y axes, and the copy of another
// subplot's range for scale synchronisation.
#include "figures/subplot_zoom.h"

#include <cmath>

#include "figures/subplot_camera.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"

namespace oxe {
namespace {

// A dragged rectangle or interval counts as a click when a side is smaller
// than a fiftieth of the plot area's side; a click zooms by 2.
constexpr double kClickDivisor = 50;
// Zooming stops a little before the recorded spans, so that rounding never
// lets the span step past them.
constexpr double kZoomInMargin = 0.99, kZoomOutMargin = 1.01;

struct Range {
  double lo, hi;
};

Range Ordered(double a, double b) { return a <= b ? Range{a, b} : Range{b, a}; }

bool IsFinite(Range r) { return std::isfinite(r.lo) && std::isfinite(r.hi); }

double DataX(const SubplotRecord* s, double windowX) {
  double x;
  WindowToData(s, windowX, 0, &x, nullptr);
  return x;
}

double DataY(const SubplotRecord* s, double windowY) {
  double y;
  WindowToData(s, 0, windowY, nullptr, &y);
  return y;
}

bool IsClick(double a, double b, double areaFrom, double areaTo) {
  return std::fabs(a - b) * kClickDivisor < std::fabs(areaTo - areaFrom);
}

// Each limit halfway to p: on the logarithmic scale for a logarithmic axis.
Range HalvedAbout(Range r, double p, bool logarithmic) {
  if (logarithmic) return Ordered(std::sqrt(p * r.lo), std::sqrt(p * r.hi));
  return Ordered((p + r.lo) / 2, (p + r.hi) / 2);
}

// Each limit's distance from p divided by f (on the logarithmic scale for a
// logarithmic axis).
Range ScaledAbout(Range r, double p, double f, bool logarithmic) {
  if (logarithmic) {
    const double lp = std::log(p);
    return Ordered(std::exp((std::log(r.lo) - lp) / f + lp),
                   std::exp((std::log(r.hi) - lp) / f + lp));
  }
  return Ordered(p + (r.lo - p) / f, p + (r.hi - p) / f);
}

// The range shown reflected about p, so that every distance from p doubles;
// on a logarithmic axis each limit's distance on the logarithmic scale.
Range DoubledAbout(Range limits, Range shown, double p, bool logarithmic) {
  if (logarithmic) return Ordered(limits.lo * limits.lo / p, limits.hi * limits.hi / p);
  return Ordered(2 * shown.lo - p, 2 * shown.hi - p);
}

Range Limits(const SubplotRecord* s, int axis) {
  return {s->currentMin[axis], s->currentMax[axis]};
}

// The new limits of the chosen axes, laid out over the whole plot area and
// then fixed. Limits that are not finite (halfway points of a logarithmic
// axis whose limits reach below 0, values read from a damaged record) would
// fix the axis on a transform of NaN: the zoom is then not made at all.
void ZoomAxesTo(SubplotRecord* s, const Range* x, const Range* y) {
  if ((x && !IsFinite(*x)) || (y && !IsFinite(*y))) return;
  if (x) {
    s->currentMin[AxisX] = x->lo;
    s->currentMax[AxisX] = x->hi;
    s->axisState[AxisX] = AxisCommanded;
  }
  if (y) {
    s->currentMin[AxisY] = y->lo;
    s->currentMax[AxisY] = y->hi;
    s->axisState[AxisY] = AxisCommanded;
  }
  ComputeScaleFactors(s, false, 0);
  if (x) s->axisState[AxisX] = AxisFixed;
  if (y) s->axisState[AxisY] = AxisFixed;
}

// Records the spans zooming starts from (once per axis, while it is in use)
// and answers whether the span may still shrink or grow.
bool SpanAllows(SubplotRecord* s, int index, int32_t state, double span, bool zoomIn) {
  uint8_t& recorded = index == 0 ? s->xZoomLimitsRecorded : s->yZoomLimitsRecorded;
  if (!recorded && state > AxisNoLimits) {
    s->smallestSpan[index] = kSmallestZoomSpan * span;
    s->largestSpan[index] = kLargestZoomSpan * span;
    recorded = 1;
  }
  if (!recorded) return true;
  return zoomIn ? span * kZoomInMargin > s->smallestSpan[index]
                : span * kZoomOutMargin < s->largestSpan[index];
}

// Moves both limits of an axis by the window displacement d, so that each
// keeps its window position once the offset has moved by d.
void ShiftLimits(SubplotRecord* s, int axis, double d, double factor) {
  if (IsLogarithmicAxis(s, axis)) {
    const double ratio = std::exp(-d / factor);
    s->currentMin[axis] *= ratio;
    s->currentMax[axis] *= ratio;
  } else {
    const double delta = d / factor;
    s->currentMin[axis] -= delta;
    s->currentMax[axis] -= delta;
  }
}

}  // namespace

bool EnsureNonEmptyLimits(SubplotRecord* s, bool zoomIn) {
  const double* area = s->plotArea;
  // Equal limits have no span: the range shown takes their place here.
  Range x = Limits(s, AxisX);
  if (x.lo == x.hi) x = {DataX(s, area[0]), DataX(s, area[1])};
  Range y = Limits(s, AxisY);
  if (y.lo == y.hi) y = {DataY(s, area[3]), DataY(s, area[2])};
  const bool xAllows = SpanAllows(s, 0, s->axisState[AxisX], x.hi - x.lo, zoomIn);
  const bool yAllows = SpanAllows(s, 1, s->axisState[AxisY], y.hi - y.lo, zoomIn);
  return xAllows && yAllows;
}

bool CanZoom(SubplotRecord* s, bool zoomIn) {
  return SpanAllows(s, 0, s->axisState[AxisX], s->currentMax[AxisX] - s->currentMin[AxisX],
                    zoomIn);
}

void ZoomToRectangle(SubplotRecord* s, double a, double b, double c, double d) {
  if (!s->scaleValid || !EnsureNonEmptyLimits(s, true)) return;
  const double* area = s->plotArea;
  const bool click = IsClick(a, b, area[0], area[1]) || IsClick(c, d, area[2], area[3]);
  if (s->is3D) {
    if (click) ZoomCamera(s, 2);
    return;
  }
  Range x, y;
  if (click) {
    double px, py;
    WindowToData(s, (a + b) / 2, (c + d) / 2, &px, &py);
    x = HalvedAbout(Limits(s, AxisX), px, IsLogarithmicAxis(s, AxisX));
    y = HalvedAbout(Limits(s, AxisY), py, IsLogarithmicAxis(s, AxisY));
  } else {
    x = Ordered(DataX(s, a), DataX(s, b));
    y = Ordered(DataY(s, c), DataY(s, d));
  }
  ZoomAxesTo(s, &x, &y);
}

void ZoomXToInterval(SubplotRecord* s, double a, double b) {
  if (!s->scaleValid || !CanZoom(s, true)) return;
  const bool click = IsClick(a, b, s->plotArea[0], s->plotArea[1]);
  if (s->is3D) {
    if (click) ZoomCamera(s, 2);
    return;
  }
  const Range x = click ? HalvedAbout(Limits(s, AxisX), DataX(s, (a + b) / 2),
                                      IsLogarithmicAxis(s, AxisX))
                        : Ordered(DataX(s, a), DataX(s, b));
  ZoomAxesTo(s, &x, nullptr);
}

void ScaleXLimitsAbout(SubplotRecord* s, double windowX, double windowY, double f) {
  if (!s->scaleValid) return;
  double px, py;
  WindowToData(s, windowX, windowY, &px, &py);
  const Range x = ScaledAbout(Limits(s, AxisX), px, f, IsLogarithmicAxis(s, AxisX));
  const Range y = ScaledAbout(Limits(s, AxisY), py, f, IsLogarithmicAxis(s, AxisY));
  ZoomAxesTo(s, &x, &y);
}

void ZoomOutAtPoint(SubplotRecord* s, double windowX, double windowY) {
  if (!s->scaleValid || !EnsureNonEmptyLimits(s, false)) return;
  if (s->is3D) {
    ZoomCamera(s, 0.5);
    return;
  }
  const double* area = s->plotArea;
  double px, py, ax, ay, bx, by;
  WindowToData(s, windowX, windowY, &px, &py);
  WindowToData(s, area[0], area[3], &ax, &ay);
  WindowToData(s, area[1], area[2], &bx, &by);
  const Range x = DoubledAbout(Limits(s, AxisX), {ax, bx}, px, IsLogarithmicAxis(s, AxisX));
  const Range y = DoubledAbout(Limits(s, AxisY), {ay, by}, py, IsLogarithmicAxis(s, AxisY));
  ZoomAxesTo(s, &x, &y);
}

void ZoomOutXAtPoint(SubplotRecord* s, double windowX) {
  if (!s->scaleValid || !CanZoom(s, false)) return;
  if (s->is3D) {
    ZoomCamera(s, 0.5);
    return;
  }
  const Range shown = {DataX(s, s->plotArea[0]), DataX(s, s->plotArea[1])};
  const Range x =
      DoubledAbout(Limits(s, AxisX), shown, DataX(s, windowX), IsLogarithmicAxis(s, AxisX));
  ZoomAxesTo(s, &x, nullptr);
}

// No recomputation: the offsets and the limits move together, and a
// recomputation would only bring rounding in.
void PanSubplot(SubplotRecord* s, double dx, double dy) {
  if (!s->scaleValid) return;
  s->xOffset += dx;
  ShiftLimits(s, AxisX, dx, s->xFactor);
  s->yOffset += dy;
  ShiftLimits(s, AxisY, dy, s->yFactor);
  s->altYOffset += dy;
  ShiftLimits(s, AxisAltY, dy, s->altYFactor);
  s->axisState[AxisX] = AxisFixed;
  s->axisState[AxisY] = AxisFixed;
  s->axisState[AxisAltY] = AxisFixed;
}

void PanSubplotX(SubplotRecord* s, double dx) {
  if (!s->scaleValid) return;
  // Equal and pixel scales tie y to x.
  if (s->scaleFlags & (ScaleEqual | ScalePixel)) {
    PanSubplot(s, dx, 0);
    return;
  }
  s->xOffset += dx;
  ShiftLimits(s, AxisX, dx, s->xFactor);
  s->axisState[AxisX] = AxisFixed;
}

void SyncSubplotScale(SubplotRecord* s, const SubplotRecord* source, bool x, bool y) {
  // A 3-D subplot's scale follows its camera and data aspect: it neither
  // lends its x and y ranges nor takes a 2-D one (its next drawing would
  // turn the copied limits into another view).
  if (source->is3D || s->is3D) return;
  bool synced[2] = {false, false};
  for (int index = 0; index < 2; ++index) {
    if (!(index == 0 ? x : y)) continue;
    const int axis = index == 0 ? AxisX : AxisY;
    const double* overview = source->overview + 2 * index;
    Range range;
    int32_t state;
    if (source->overviewShown && overview[0] != overview[1]) {
      range = {overview[0], overview[1]};
      state = source->overviewState;
    } else {
      if (index == 0) {
        GetVisibleXRange(source, &range.lo, &range.hi);
      } else {
        GetVisibleYRange(source, &range.lo, &range.hi);
      }
      state = source->axisState[axis];
    }
    // An automatic source has nothing to impose; a range that is not finite
    // would leave this subplot on a transform of NaN.
    if (state <= AxisAutomatic || !IsFinite(range)) continue;
    synced[index] = true;
    if (s->overviewShown) {
      s->overviewState = state;
      s->overview[2 * index] = range.lo;
      s->overview[2 * index + 1] = range.hi;
    } else {
      s->axisState[axis] = state;
      s->currentMin[axis] = range.lo;
      s->currentMax[axis] = range.hi;
    }
  }
  // A subplot showing an overview marks the other's range in it and keeps
  // its own scale.
  if (s->overviewShown) {
    s->overviewState = AxisFixed;
    return;
  }
  // Nothing copied: the automatic axes keep their margin.
  if (!synced[0] && !synced[1]) return;
  if (synced[0]) s->axisState[AxisX] = AxisCommanded;
  if (synced[1]) s->axisState[AxisY] = AxisCommanded;
  ComputeScaleFactors(s, false, 0);
  if (synced[0]) s->axisState[AxisX] = AxisFixed;
  if (synced[1]) s->axisState[AxisY] = AxisFixed;
}

}  // namespace oxe
