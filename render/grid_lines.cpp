/*
 * Draws a subplot's grid, its polar axes, and lines and circles given in data units, through the
 * polyline and ellipse callbacks. Automatic grid lines start as tick values: the visible range is
 * multiplied by the tick value factor, the tick functions choose the steps, and each tick is
 * divided by the factor again before it becomes a window position. Single straight lines end in
 * DrawSegment, which limits far coordinates and drops what is not finite. On a subplot that is not
 * polar, DrawGridLines skips an axis with custom ticks, and DrawCustomGridLines draws at positions
 * its caller supplies.
 */
#include "render/grid_lines.h"

#include <cmath>

#include "figures/drawing_callbacks.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"
#include "base/math_constants.h"
#include "render/axis_decoration.h"
#include "render/axis_ticks.h"
#include "render/line_objects.h"

namespace oxe {

namespace {

// These two bits of the option word also steer the polar grid, where the x bit stands for the
// spokes and the y bit for the circles.
constexpr uint32_t kXGrid = 0x4;
constexpr uint32_t kYGrid = 0x80;
// Scales on which a straight data line is not straight in the window.
constexpr uint32_t kBentScales = ScaleLogX | ScaleLogY | ScaleDbX | ScaleDbY;

bool Finite(double v) { return std::isfinite(v); }

// A 2-point polyline, when both ends are finite; ends far outside are
// pulled in to the subplot's coordinate limit.
void DrawSegment(const SubplotRecord* s, double xa, double ya, double xb, double yb,
                 const StyleRecord* style, const DrawingCallbacks* cb, void* user) {
  double x[2] = {xa, xb}, y[2] = {ya, yb};
  const double limit = CoordinateLimit(s);
  ClampToLimit(limit, &x[0], &y[0]);
  ClampToLimit(limit, &x[1], &y[1]);
  // Checked after the clamp: a plot area that is not finite has no limit.
  if (!Finite(x[0]) || !Finite(y[0]) || !Finite(x[1]) || !Finite(y[1])) return;
  cb->polyline(x, y, 2, style, user);
}

// Vertical and horizontal lines over the whole plot area at window x or y.
void DrawWindowVertical(const SubplotRecord* s, double X, const StyleRecord* style,
                        const DrawingCallbacks* cb, void* user) {
  DrawSegment(s, X, s->plotArea[3], X, s->plotArea[2], style, cb, user);
}
void DrawWindowHorizontal(const SubplotRecord* s, double Y, const StyleRecord* style,
                          const DrawingCallbacks* cb, void* user) {
  DrawSegment(s, s->plotArea[0], Y, s->plotArea[1], Y, style, cb, user);
}

// Vertical lines at the minor x ticks the axes draw.
void DrawXGrid(const SubplotRecord* s, double xmin, double xmax, const StyleRecord* style,
               const DrawingCallbacks* cb, void* user) {
  // Ticks are chosen in displayed units, which are data units times fx, so that the lines fall on
  // round displayed values. The absolute value of xFactor is enough here because it only measures
  // spacing; WindowXOf does the placing.
  const double fx = s->tickValueFactors[0], factor = std::fabs(s->xFactor);
  const double minpx = s->minTickSpacing;
  auto lineAt = [&](double v) { DrawWindowVertical(s, WindowXOf(s, v / fx), style, cb, user); };
  if (!(s->scaleFlags & ScaleLogX)) {
    // The smallest allowed step is minpx window units converted to displayed units. With minpx 10,
    // a factor of 50 window units per data unit and fx = 1000, that is 1000 * 10 / 50 = 200.
    double first, step, major, majorStep;
    if (!ComputeLinearTicks(fx * xmin, fx * xmax, fx * xmax, fx * minpx / factor, 0, &first, &step,
                            &major, &majorStep, nullptr, nullptr)) {
      return;
    }
    WalkTicks(first, step, fx * xmax, lineAt);
    return;
  }
  double base;
  const double *ticks, *majors, *labels;
  // On a log scale equal window distances are equal ratios, so the spacing limit is a ratio too.
  // With minpx 10 and factor 100 neighbouring ticks must differ by at least exp(0.1), about 1.105.
  if (!ComputeLogTicks(fx * xmin, fx * xmax, fx * xmax, std::exp(minpx / factor), 1, &base, &ticks,
                       &majors, &labels)) {
    return;
  }
  WalkLogSequence(base, ticks, fx * xmax, [&](double v) {
    // The range is tested in data units, so a tick of the log sequence outside the visible range
    // draws no line.
    if (v / fx >= xmin && v / fx <= xmax) lineAt(v);
  });
}

// Horizontal lines at the minor ticks of the main y axis (s has it selected).
void DrawYGrid(const SubplotRecord* s, double ymin, double ymax, const StyleRecord* style,
               const DrawingCallbacks* cb, void* user) {
  // The sign of yFactor is kept because the dB branch multiplies by it to place lines; spacing
  // calculations take its absolute value.
  const double fy = s->tickValueFactors[1], factor = s->yFactor;
  const double minpx = s->minTickSpacing;
  double first, step, major, majorStep;
  if (s->scaleFlags & ScaleDbY) {
    if (!(ymax > 0)) return;
    // Multiplying a value by fy adds a constant in dB, which is g: fy = 10 shifts the ticks by 20
    // dB. lnf is the same shift as a natural logarithm and is taken off again when a line is
    // placed.
    const double ln10 = std::log(10.0), g = 20 * std::log10(fy), lnf = std::log(fy);
    // Window units per dB, as the factor applies to natural logarithms. A factor of 100 gives
    // about 11.5 per dB, so a minpx of 23 asks for steps of about 2 dB or more.
    const double perDb = ln10 * factor / 20;
    if (!ComputeLinearTicks(20 * std::log10(ymin) + g, 20 * std::log10(ymax) + g, 0,
                            minpx / std::fabs(perDb), 0, &first, &step, &major, &majorStep,
                            nullptr, nullptr)) {
      return;
    }
    const double top = std::log(fy * ymax);
    // Ticks count in dB while top is a natural logarithm, hence the conversion by ln10 / 20: v =
    // 20 becomes 2.303, the logarithm of 10. The comparison is strict, so the walk ends before a
    // tick that equals top.
    WalkTicksWhile(
        first, step, [&](double v) { return v * ln10 / 20 < top; },
        [&](double v) {
          DrawWindowHorizontal(s, (v * ln10 / 20 - lnf) * factor + s->yOffset, style, cb, user);
        });
    return;
  }
  auto lineAt = [&](double v) { DrawWindowHorizontal(s, WindowYOf(s, v / fy), style, cb, user); };
  if (!(s->scaleFlags & ScaleLogY)) {
    if (!ComputeLinearTicks(fy * ymin, fy * ymax, fy * ymax, fy * minpx / std::fabs(factor), 0,
                            &first, &step, &major, &majorStep, nullptr, nullptr)) {
      return;
    }
    WalkTicks(first, step, fy * ymax, lineAt);
    return;
  }
  double base;
  const double *ticks, *majors, *labels;
  // The ratio limit needs the absolute factor: with a negative one the exponential would fall
  // below 1 and set no spacing.
  if (!ComputeLogTicks(fy * ymin, fy * ymax, fy * ymax, std::exp(minpx / std::fabs(factor)), 1,
                       &base, &ticks, &majors, &labels)) {
    return;
  }
  WalkLogSequence(base, ticks, fy * ymax, [&](double v) {
    if (v / fy >= ymin && v / fy <= ymax) lineAt(v);
  });
}

// Spokes every 15 degrees and circles at the minor steps of the radius up to
// the farthest corner.
void DrawPolarGrid(const SubplotRecord* s, double xmin, double xmax, double ymin, double ymax,
                   const StyleRecord* style, const DrawingCallbacks* cb, void* user) {
  const uint32_t options = s->optionWord;
  if (options & kXGrid) {
    // Each line passes through the origin and so supplies two opposite spokes: 12 lines make 24
    // spokes. The angle is that of the line's normal, so k = 0 gives the vertical line x = 0.
    for (int k = 0; k < 12; ++k) {
      const double angle = k * kPi / 12;
      DrawLineAcrossPlot(s, style, std::cos(angle), std::sin(angle), 0, cb, user);
    }
  }
  if ((options & kYGrid) && cb->ellipse) {
    const double fy = s->tickValueFactors[1], factor = std::fabs(s->xFactor);
    // The larger square is taken on each axis, whatever the sign of the edge. A view of -3..3 by
    // -4..2 gives sqrt(9 + 16) = 5, the distance to its farthest corner.
    const double R = std::sqrt(std::fmax(xmin * xmin, xmax * xmax) +
                               std::fmax(ymin * ymin, ymax * ymax));
    double first, step, major, majorStep, label, labelStep;
    if (!ComputeLinearTicks(0, fy * R, 0, fy * s->minTickSpacing / factor,
                            fy * 6 * s->charWidth / factor, &first, &step, &major, &majorStep,
                            &label, &labelStep)) {
      return;
    }
    // The walk starts at step instead of first, since a tick at 0 would be a circle without
    // radius.
    WalkTicks(step, step, fy * R,
              [&](double v) { DrawDataCircle(s, style, 0, 0, v / fy, cb, user); });
  }
}

}  // namespace

void DrawGridLines(const SubplotRecord* subplot, const StyleRecord* style,
                   const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline) return;
  const uint32_t options = subplot->optionWord;
  // Custom x ticks switch the automatic x lines off, because these would follow ticks other than
  // the ones given.
  const bool xGrid = (options & kXGrid) && !(options & kXCustomTicks);
  if (!xGrid && !(options & (kYGrid | kYCustomTicks))) return;
  // The grid follows the main y axis whatever the alternate-y bytes say: a
  // copy with both cleared leaves the caller's record as it was.
  SubplotRecord s = *subplot;
  s.dataToAltY = s.altYTransform = 0;
  double xmin, xmax, ymin, ymax;
  GetVisibleXRange(&s, &xmin, &xmax);
  GetVisibleYRange(&s, &ymin, &ymax);
  if (s.polar) {
    DrawPolarGrid(&s, xmin, xmax, ymin, ymax, style, cb, user);
    return;
  }
  if (xGrid) DrawXGrid(&s, xmin, xmax, style, cb, user);
  if ((options & kYGrid) && !(options & kYCustomTicks)) DrawYGrid(&s, ymin, ymax, style, cb, user);
}

void DrawPolarAxes(const SubplotRecord* s, const StyleRecord* style, const DrawingCallbacks* cb,
                   void* user) {
  if (!cb || !s->polar) return;
  double xmin, xmax, ymin, ymax;
  GetVisibleXRange(s, &xmin, &xmax);
  GetVisibleYRange(s, &ymin, &ymax);
  const uint32_t options = s->optionWord;
  // The polar axes are the lines y = 0 and x = 0. The two helpers do not test the callback
  // themselves, so polyline is checked here.
  if ((options & kXTicks) && cb->polyline) {
    DrawHorizontalDataLine(s, style, 0, cb, user);
    DrawVerticalDataLine(s, style, 0, cb, user);
  }
  // With the y grid on, DrawPolarGrid already draws circles, so no separate axis circle is added.
  if (!(options & kYTicks) || (options & kYGrid) || !cb->ellipse) return;
  // The largest circle about the origin that the view shows whole; with the
  // origin outside the view, the farther upper edge.
  const bool originInside = xmin < 0 && xmax > 0 && ymin < 0 && ymax > 0;
  // A view of -5..4 by -3..6 contains the origin and gives 3, the distance to its nearest edge. A
  // view of 1..4 by 2..6 does not, and gives 6.
  const double extent =
      originInside ? std::fmin(std::fmin(-xmin, xmax), std::fmin(-ymin, ymax))
                   : std::fmax(std::fabs(xmax), std::fabs(ymax));
  const double fy = s->tickValueFactors[1];
  double tickStep, labelStep;
  // Spacing follows the axis whose upper edge is farther out. Along x a label needs room for six
  // characters, along y for two line heights.
  if (xmax > ymax) {
    const double factor = std::fabs(s->xFactor);
    tickStep = fy * s->minTickSpacing / factor;
    labelStep = fy * 6 * s->charWidth / factor;
  } else {
    const double factor = std::fabs(s->yFactor);
    tickStep = fy * s->minTickSpacing / factor;
    labelStep = fy * 2 * std::fabs(s->labelLineHeight / s->yFactor);
  }
  double first, step, major, majorStep, label, chosenLabelStep;
  double radius = extent;
  if (ComputeLinearTicks(0, fy * extent, fy * extent, tickStep, labelStep, &first, &step, &major,
                         &majorStep, &label, &chosenLabelStep)) {
    // Rounds down to a labelled radius: with fy = 1, an extent of 4.7 and a label step of 2 the
    // circle gets radius 4. When no ticks can be computed the radius stays at the full extent.
    radius = std::floor(fy * extent / chosenLabelStep) * chosenLabelStep / fy;
  }
  // In a view fitted to the data (up to its margin), a labelled radius
  // well inside the view would cut through the data: the circle then goes
  // round the view.
  const bool fitted = !IsFixedAxisState(s->axisState[AxisX]) && !IsFixedAxisState(s->axisState[AxisY]);
  // The factor just below 1 keeps a radius that equals the data's reach up to rounding from being
  // taken as too small.
  const double dataReach = (1 - kAutomaticMargin) * extent * (1 - 1e-9);
  if (fitted && originInside && radius < dataReach) radius = extent;
  DrawDataCircle(s, style, 0, 0, radius, cb, user);
}

void DrawCustomGridLines(const SubplotRecord* s, const StyleRecord* style, int axis, int count,
                         const double* positions, const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline || axis < 0 || axis > 1) return;
  const uint32_t bit = axis == 0 ? kXGrid : kYGrid;
  if (!(s->optionWord & bit)) return;
  // Ticks of the alternate y axis have their own scale: no grid for them.
  if (s->altYAxisShown && s->altYTransform) return;
  double lo, hi;
  if (axis == 0) {
    GetVisibleXRange(s, &lo, &hi);
  } else {
    GetVisibleYRange(s, &lo, &hi);
  }
  for (int i = 0; i < count; ++i) {
    const double p = positions[i];
    // Positions on the edges of the view are skipped, and so is one that is not a number, because
    // the condition is written as a negated range test.
    if (!(lo < p && p < hi)) continue;
    if (axis == 0) {
      DrawWindowVertical(s, WindowXOf(s, p), style, cb, user);
    } else {
      DrawWindowHorizontal(s, WindowYOf(s, p), style, cb, user);
    }
  }
}

void DrawScaleOverviewBox(const SubplotRecord* s, const StyleRecord* style,
                          const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline || !s->overviewShown || s->is3D) return;
  const double* o = s->overview;
  double X[2], Y[2];
  const double x[2] = {o[0], o[1]}, y[2] = {o[2], o[3]};
  DataToWindow(s, x, y, nullptr, 2, X, Y, nullptr);
  // Equal ends mean no limit on that axis, so the box spans the plot area there: an overview of 2,
  // 4, 0, 0 gives a strip from x = 2 to x = 4 over the full height. The replacement comes before
  // the finite test, so the transformed value of an unlimited axis cannot suppress the box.
  if (o[0] == o[1]) {
    X[0] = s->plotArea[0];
    X[1] = s->plotArea[1];
  }
  if (o[2] == o[3]) {
    Y[0] = s->plotArea[2];
    Y[1] = s->plotArea[3];
  }
  const double limit = CoordinateLimit(s);
  for (int k = 0; k < 2; ++k) {
    if (!Finite(X[k]) || !Finite(Y[k])) return;
    ClampToLimit(limit, &X[k], &Y[k]);
    if (!Finite(X[k]) || !Finite(Y[k])) return;
  }
  const double bx[5] = {X[0], X[1], X[1], X[0], X[0]};
  const double by[5] = {Y[0], Y[0], Y[1], Y[1], Y[0]};
  cb->polyline(bx, by, 5, style, user);
}

bool LineEndsAcrossPlot(const SubplotRecord* s, double a, double b, double c, double x[2],
                        double y[2]) {
  // The line is a*x + b*y = c, solved by dividing by the coefficient of larger magnitude, which
  // avoids a zero divisor as long as a and b are not both zero. For a = 1, b = 2, c = 4 and x from
  // 0 to 10 the ends are y = 2 and y = -3. The result tells whether y was the given coordinate.
  const bool alongY = std::fabs(b) <= std::fabs(a);
  if (alongY) {
    GetVisibleYRange(s, &y[0], &y[1]);
    x[0] = (c - b * y[0]) / a;
    x[1] = (c - b * y[1]) / a;
  } else {
    GetVisibleXRange(s, &x[0], &x[1]);
    y[0] = (c - a * x[0]) / b;
    y[1] = (c - a * x[1]) / b;
  }
  return alongY;
}

void DrawLineAcrossPlot(const SubplotRecord* s, const StyleRecord* style, double a, double b,
                        double c, const DrawingCallbacks* cb, void* user) {
  if (!cb || !cb->polyline || (s->scaleFlags & kBentScales)) return;
  double x[2], y[2];
  LineEndsAcrossPlot(s, a, b, c, x, y);
  // The same arrays serve as input and output: from here on x and y hold window coordinates.
  DataToWindow(s, x, y, nullptr, 2, x, y, nullptr);
  DrawSegment(s, x[0], y[0], x[1], y[1], style, cb, user);
}

void DrawDataCircle(const SubplotRecord* s, const StyleRecord* style, double x, double y,
                    double r, const DrawingCallbacks* cb, void* user) {
  double cx, cy, rx, ry;
  DataToWindow(s, &x, &y, nullptr, 1, &cx, &cy, nullptr);
  // The radius is projected apart from the centre, once per axis, so unequal axis scales turn the
  // circle into an ellipse. The absolute values are needed because an axis may run against the
  // window direction. Callers must have checked the ellipse callback.
  ProjectPoints3D(s, &r, &r, nullptr, 1, &rx, &ry);
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (!Finite(cx) || !Finite(cy) || !Finite(rx) || !Finite(ry)) return;
  cb->ellipse(cx, cy, rx, ry, style, user);
}

void DrawUnitCircle(const SubplotRecord* s, const StyleRecord* style, const DrawingCallbacks* cb,
                    void* user) {
  if (!cb || !cb->ellipse || (s->scaleFlags & (ScaleLogX | ScaleLogY))) return;
  double x = 0, y = 0, cx, cy;
  DataToWindow(s, &x, &y, nullptr, 1, &cx, &cy, nullptr);
  // One data unit measures |xFactor| by |yFactor| window units, so the factors themselves are the
  // radii. This does not hold on a logarithmic axis, which is why those scales return early.
  const double rx = std::fabs(s->xFactor), ry = std::fabs(s->yFactor);
  if (!Finite(cx) || !Finite(cy) || !Finite(rx) || !Finite(ry)) return;
  cb->ellipse(cx, cy, rx, ry, style, user);
}

void DrawHorizontalDataLine(const SubplotRecord* s, const StyleRecord* style, double y,
                            const DrawingCallbacks* cb, void* user) {
  // No callback is tested on this path, so cb and its polyline entry must be present.
  DrawWindowHorizontal(s, WindowYOf(s, y), style, cb, user);
}

void DrawVerticalDataLine(const SubplotRecord* s, const StyleRecord* style, double x,
                          const DrawingCallbacks* cb, void* user) {
  DrawWindowVertical(s, WindowXOf(s, x), style, cb, user);
}

void DrawDataPolyline(const SubplotRecord* s, const StyleRecord* style, const double* x,
                      const double* y, int n, double shift, const DrawingCallbacks* cb,
                      void* user) {
  // The window coordinates go into fixed arrays on the stack, so points beyond their size are not
  // drawn.
  if (n > kDataPolylinePoints) n = kDataPolylinePoints;
  double X[kDataPolylinePoints], Y[kDataPolylinePoints];
  DataToWindow(s, x, y, nullptr, n, X, Y, nullptr);
  const double limit = CoordinateLimit(s);
  // The shift is in window units, which is why it is added after the transform; it moves the line
  // sideways by the same distance on any scale.
  for (int i = 0; i < n; ++i) X[i] += shift;
  // A point that is not finite splits the line instead of discarding it, and a run of one point
  // draws nothing. Each run is then cut at the coordinate limit, so one run may reach the device
  // as several polylines.
  ForEachFiniteRun(X, Y, n, [&](int32_t first, int32_t count) {
    if (count < 2) return;
    ForEachClippedStretch(X + first, Y + first, count, limit, [&](const double* x, const double* y, int32_t k) {
      cb->polyline(x, y, k, style, user);
    });
  });
}

}  // namespace oxe
