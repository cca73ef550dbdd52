// The 2-D line and area objects of a subplot: curves (codes 1, 2, 4, 15),
// the straight line a x + b y = c (5), circles (6), bars (8) and lists of
// polylines (9). Each action gets the object's place in the list, checked by
// the walker, and checks the counts inside it against its length; an object
// whose counts do not fit is not drawn. Transformed points live in the
// renderer's scratch memory; an object that needs more is skipped.
//
// Devices only ever receive finite coordinates: curves are cut into runs at
// points that are NaN or infinite after the transform, and the segments of a
// run are cut where they meet the coordinate limit (the points of filled,
// stair and stem curves, whose shapes a cut would change, are pulled in to
// it), so that a device never has to cope with 1e300 either.
#pragma once

#include <cmath>
#include <cstdint>

#include "render/display_list_walk.h"

namespace oxe {

struct DrawingCallbacks;
struct SubplotRecord;

// What every line action needs besides its object.
struct LineDrawing {
  const SubplotRecord* subplot;
  double* scratch;
  int64_t scratchSize;  // doubles
  double limit;         // largest window coordinate handed to the device
  const DrawingCallbacks* callbacks;
  void* user;
};

// draw(first, count) for every maximal run of points with finite X and Y.
template <class Draw>
void ForEachFiniteRun(const double* X, const double* Y, int32_t n, Draw draw) {
  const auto finite = [&](int32_t i) { return std::isfinite(X[i]) && std::isfinite(Y[i]); };
  int32_t i = 0;
  while (i < n) {
    while (i < n && !finite(i)) ++i;
    const int32_t first = i;
    while (i < n && finite(i)) ++i;
    if (i > first) draw(first, i - first);
  }
}

// The limit of a subplot: 100 times the plot area's width plus height.
double CoordinateLimit(const SubplotRecord* s);

// Pulls a window point in to the limit: one coordinate beyond it is set to
// the limit with its sign; both beyond it scale the point onto the diamond
// |x| + |y| = limit, keeping its direction.
void ClampToLimit(double limit, double* x, double* y);

// Cuts segment (x0, y0)-(x1, y1) to the square |x|, |y| <= limit: each end
// outside is moved onto the side the segment crosses, along the segment and
// measured from its other end (of two ends outside, the farther first, from
// the nearer), so that an end far beyond costs no digits when the other is
// near. False when no part of it lies inside.
bool ClipSegmentToLimit(double limit, double* x0, double* y0, double* x1, double* y1);

// draw(x, y, n) for each stretch of a run of finite window points, some of
// them beyond the limit, that lies within the limit's square: each segment
// is cut to the square and the parts inside are drawn, each stretch as one
// polyline, so that what shows of a segment lies where it lies (pulling a
// far end in to the limit would turn the segment). For open curves only: a
// filled outline or a stair or stem curve changes its shape when cut.
// Built in place: a stretch begins where its entry replaces the outside
// point before it, and the outside point after it, which the next segment
// starts from, is set aside while it carries the exit.
template <class Draw>
void ForEachClippedStretch(double* X, double* Y, int32_t count, double limit, Draw draw) {
  const auto within = [&](int32_t i) { return std::fabs(X[i]) <= limit && std::fabs(Y[i]) <= limit; };
  int32_t start = -1, end = 0;  // the stretch being built: [start, end)
  const auto flush = [&] {
    if (start >= 0 && end - start >= 2) draw(X + start, Y + start, end - start);
    start = -1;
  };
  for (int32_t k = 0; k + 1 < count; ++k) {
    const bool from = within(k), to = within(k + 1);
    if (from && to) {
      if (start < 0) start = k;
      end = k + 2;
      continue;
    }
    double x0 = X[k], y0 = Y[k], x1 = X[k + 1], y1 = Y[k + 1];
    if (!ClipSegmentToLimit(limit, &x0, &y0, &x1, &y1)) continue;
    if (!from) {
      // Entering: the outside point k is not needed again.
      X[k] = x0;
      Y[k] = y0;
      start = k;
    } else if (start < 0) {
      start = k;
    }
    end = k + 2;
    if (to) continue;
    // Leaving: point k + 1 carries the exit while the stretch is drawn.
    const double keptX = X[k + 1], keptY = Y[k + 1];
    X[k + 1] = x1;
    Y[k + 1] = y1;
    flush();
    X[k + 1] = keptX;
    Y[k + 1] = keptY;
  }
  flush();
}

void DrawPolylineObject(const double* list, const ListObject& object, const LineDrawing& d);
void DrawInfiniteLineObject(const double* list, const ListObject& object, const LineDrawing& d);
void DrawCircleObject(const double* list, const ListObject& object, const LineDrawing& d);
void DrawBarObject(const double* list, const ListObject& object, const LineDrawing& d);
void DrawPolylineListObject(const double* list, const ListObject& object, const LineDrawing& d);

}  // namespace oxe
