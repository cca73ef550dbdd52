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

void DrawPolylineObject(const double* list, const ListObject& object, const LineDrawing& d);
void DrawInfiniteLineObject(const double* list, const ListObject& object, const LineDrawing& d);
void DrawCircleObject(const double* list, const ListObject& object, const LineDrawing& d);
void DrawBarObject(const double* list, const ListObject& object, const LineDrawing& d);
void DrawPolylineListObject(const double* list, const ListObject& object, const LineDrawing& d);

}  // namespace oxe
