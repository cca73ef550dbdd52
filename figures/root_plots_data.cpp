// Roots in the complex plane: the roots of one polynomial as a type-1 object
// (plotroots), and the root locus of a transfer function as a type-9 object
// or a list of branches (rlocus).
#include <cmath>
#include <cstring>

#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/plot_memory.h"
#include "figures/response_generators.h"
#include "figures/response_objects.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "linalg/poly_roots.h"
#include "numerics/control/root_locus.h"

namespace oxe {

int RootsPlotData(double* list, int32_t capacity, int32_t* fill, const double* re,
                  const double* im, int32_t degree, const StyleRecord* style, double id,
                  double lineIndex, SubplotRecord* subplot) {
  const int32_t start = *fill;
  const int64_t n = degree > 0 ? degree : 0;
  // The object, the copied coefficients and the root finder's work (at the
  // end of the buffer) must all fit without meeting.
  const int64_t copies = (im ? 2 : 1) * (n + 1);
  const int64_t work = im ? 2 * n * n + 2 * n : n * n + n;
  if (start + 2 * n + 13 + copies + work >= capacity) return kPlotOverflow;
  double* o = list + start;
  o[12] = static_cast<double>(n);
  double* coefficients = o + 2 * n + 13;
  std::memcpy(coefficients, re, static_cast<size_t>(n + 1) * sizeof(double));
  double* scratch = list + capacity - work;
  if (n > 0) {
    if (im) {
      double* ci = coefficients + n + 1;
      std::memcpy(ci, im, static_cast<size_t>(n + 1) * sizeof(double));
      PolyRootsCompanionComplex(coefficients, ci, static_cast<int32_t>(n), o + 13, o + 13 + n, scratch);
    } else {
      PolyRootsCompanionReal(coefficients, static_cast<int32_t>(n), o + 13, o + 13 + n, scratch);
    }
  }
  WriteCurveHeader(list, start, kCurveType, id, lineIndex, style, static_cast<int32_t>(2 * n + 9));
  WidenBounds(subplot, o + 13, o + 13 + n, static_cast<int32_t>(n), style);
  *fill = start + static_cast<int32_t>(2 * n + 13);
  return kOk;
}

namespace {

// The visible range of one axis widened by 5 % on each side, and the
// resolution it adds (ten pixels); [-2, 2] without a subplot that shows it.
void LocusAxis(const SubplotRecord* subplot, int axis, double* lo, double* hi,
               double* resolution) {
  if (!subplot || subplot->axisState[axis] < AxisAutomatic) {
    *lo = -2;
    *hi = 2;
    return;
  }
  if (axis == AxisX) GetVisibleXRange(subplot, lo, hi);
  else GetVisibleYRange(subplot, lo, hi);
  *hi += 0.05 * (*hi - *lo);
  *lo -= 0.05 * (*hi - *lo);
  *resolution += 10 / std::fabs(axis == AxisX ? subplot->xFactor : subplot->yFactor);
}

// Widens the bounds with the roots of a polynomial of the given degree,
// worked out at `at` (3 degree + 1 slots), and the box with their finite
// places (with subplot null only the box).
void WidenWithRoots(SubplotRecord* subplot, const double* p, int32_t degree, double* at,
                    const StyleRecord* style, LocusBox* roots) {
  if (degree <= 0) return;
  std::memcpy(at, p, static_cast<size_t>(degree + 1) * sizeof(double));
  double* re = at + degree + 1;
  double* im = re + degree;
  PolyRootsBairstow(at, degree, re, im);
  if (subplot) WidenBounds(subplot, re, im, degree, style);
  for (int32_t k = 0; k < degree; ++k) {
    if (!std::isfinite(re[k]) || !std::isfinite(im[k])) continue;
    roots->xmin = std::fmin(roots->xmin, re[k]);
    roots->xmax = std::fmax(roots->xmax, re[k]);
    roots->ymin = std::fmin(roots->ymin, im[k]);
    roots->ymax = std::fmax(roots->ymax, im[k]);
  }
}

// Where an automatic axis traces the locus: a square about the poles and
// zeros, twice as wide as they lie apart (at least 2), so that the branches
// show where they leave the roots and cross the axes; the view then widens
// to what was traced. Tracing within the previous view instead would widen
// the view a little more at every redraw.
void AutomaticLocusAxes(const SubplotRecord* subplot, const LocusBox& roots, LocusBox* box,
                        double* resolution) {
  if (!(roots.xmin <= roots.xmax)) return;
  const double half = std::fmax(
      1.0, std::fmax(roots.xmax - roots.xmin, roots.ymax - roots.ymin));
  const double cx = (roots.xmin + roots.xmax) / 2, cy = (roots.ymin + roots.ymax) / 2;
  if (subplot->axisState[AxisX] < AxisCommanded) {
    box->xmin = cx - half;
    box->xmax = cx + half;
  }
  if (subplot->axisState[AxisY] < AxisCommanded) {
    box->ymin = cy - half;
    box->ymax = cy + half;
  }
  // About ten pixels of a 500-pixel plot.
  *resolution = std::fmax(*resolution, 0.1 + half / 25);
}

// Widens the bounds with every point of the traced branches.
void WidenWithLocus(SubplotRecord* subplot, const double* area, const StyleRecord* style) {
  for (int64_t at = 0; area[at] >= 0;) {
    const auto c = static_cast<int32_t>(area[at]);
    WidenBounds(subplot, area + at + 1, area + at + 1 + c, c, style);
    at += 2 * int64_t{c} + 1;
  }
}

}  // namespace

int RootLocusPlotData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                      int32_t* fill, ResponseModel* model, uint8_t, double, int32_t, const double*,
                      int32_t, const StyleRecord* styles, double id, double lineIndex,
                      SubplotRecord* subplot) {
  const ResponseModel& m = *model;
  const int32_t start = *fill;
  // The larger degree sizes the root finding of the poles and zeros.
  const int32_t d = m.denDegree > m.numDegree ? m.denDegree : m.numDegree;
  if (int64_t{start} + 4 * int64_t{d} + 11 >= capacity) return kPlotOverflow;
  const bool autoScaled =
      !subplot || subplot->axisState[AxisX] < AxisCommanded || subplot->axisState[AxisY] < AxisCommanded;
  const bool widens = autoScaled && nargout <= 0 && subplot;
  LocusBox roots{INFINITY, -INFINITY, INFINITY, -INFINITY};
  if (widens) {
    WidenWithRoots(subplot, m.den, m.denDegree, list + start, &styles[0], &roots);
    WidenWithRoots(subplot, m.num, m.numDegree, list + start, &styles[0], &roots);
  }
  double resolution = 0.1;
  LocusBox box{};
  LocusAxis(subplot, AxisX, &box.xmin, &box.xmax, &resolution);
  LocusAxis(subplot, AxisY, &box.ymin, &box.ymax, &resolution);
  if (widens) AutomaticLocusAxes(subplot, roots, &box, &resolution);
  resolution *= 0.2;
  const int64_t room = int64_t{capacity} - start - 8;
  const int64_t max = room < 1000 * int64_t{d} ? room / 2 : 500 * int64_t{d};
  double* area = list + start + 8;
  const int32_t slots = TraceRootLocus(m.den, m.denDegree, m.num, m.numDegree, resolution, box,
                                       area, static_cast<int32_t>(room), static_cast<int32_t>(max));
  if (nargout > 0) {
    const StackMark mark(ctx);
    if (const int status = PushEmptyList(ctx)) return status;
    for (int64_t at = 0; area[at] >= 0;) {
      const auto c = static_cast<int32_t>(area[at]);
      double *re = nullptr, *im = nullptr;
      if (const int status = PushMatrix(ctx, 1, c, &re, &im)) return mark.Restore(ctx, status);
      if (c > 0) {
        std::memcpy(re, area + at + 1, static_cast<size_t>(c) * sizeof(double));
        std::memcpy(im, area + at + 1 + c, static_cast<size_t>(c) * sizeof(double));
      }
      if (const int status = MakeList(ctx, 1, true, nullptr, 0)) return mark.Restore(ctx, status);
      at += 2 * int64_t{c} + 1;
    }
    return kOk;
  }
  if (widens) WidenWithLocus(subplot, area, &styles[0]);
  double* o = list + start;
  o[0] = kRootLocusType;
  o[1] = id;
  o[2] = lineIndex;
  o[3] = slots + 4;
  WriteObjectStyle(list, start, &styles[0], true);
  *fill = start + slots + 8;
  return EndAppending(ctx, nargout);
}

}  // namespace oxe
