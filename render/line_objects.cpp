#include "render/line_objects.h"

#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "figures/display_list.h"
#include "figures/drawing_callbacks.h"
#include "figures/object_types.h"
#include "figures/styles.h"
#include "figures/subplot_transforms.h"
#include "render/grid_lines.h"
#include "render/styled_lines.h"

namespace oxe {

namespace {


bool Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// True when every point is finite and within the limit: the common curve,
// which needs neither cutting nor clamping. One pass without early exit, so
// that it vectorises; NaN fails both comparisons.
bool AllWithinLimit(const double* X, const double* Y, int32_t n, double limit) {
  bool inside = true;
  for (int32_t i = 0; i < n; ++i)
    inside &= (std::fabs(X[i]) <= limit) & (std::fabs(Y[i]) <= limit);
  return inside;
}

void ClampRun(double limit, double* X, double* Y, int32_t n) {
  for (int32_t i = 0; i < n; ++i) ClampToLimit(limit, &X[i], &Y[i]);
}

// An area whose curve has gaps (a NaN or an infinite value): its two last
// points close only the whole curve down to the base, which would join the
// pieces across the gaps and fill the chords of the others. Each piece of
// the curve is drawn as an area of its own, closed down to the base below
// its own ends. False, nothing drawn, when the curve has no gap or the base
// has no place (the pieces are then drawn as any curve's).
bool DrawAreaPieces(double* X, double* Y, int32_t n, const StyleRecord& style, const LineDrawing& d) {
  const int32_t curve = n - 2;
  if (curve < 1 || !Finite(X[curve], Y[curve]) || !Finite(X[n - 1], Y[n - 1])) return false;
  int32_t finite = 0;
  for (int32_t i = 0; i < curve; ++i) finite += Finite(X[i], Y[i]);
  if (finite == curve) return false;
  const double baseY = Y[curve];
  // A piece ends before a gap or at the curve's end, so the two points
  // after it exist: they are set aside while they carry the piece's base.
  ForEachFiniteRun(X, Y, curve, [&](int32_t first, int32_t count) {
    const int32_t end = first + count;
    const double kept[4] = {X[end], Y[end], X[end + 1], Y[end + 1]};
    X[end] = X[end - 1];
    Y[end] = baseY;
    X[end + 1] = X[first];
    Y[end + 1] = baseY;
    ClampRun(d.limit, X + first, Y + first, count + 2);
    DrawStyledPolyline(X + first, Y + first, count + 2, &style, d.callbacks, d.user);
    X[end] = kept[0];
    Y[end] = kept[1];
    X[end + 1] = kept[2];
    Y[end + 1] = kept[3];
  });
  return true;
}

// A window coordinate beyond the edges `a` and `b` of the plot area (the
// logarithm of a base at 0 is infinite) put one plot's width beyond the
// edge on its side: far enough to be out of sight, near enough to be drawn.
double FoldOutside(double value, double a, double b) {
  const double low = std::min(a, b), high = std::max(a, b);
  if (value < low) return 2 * low - high;
  if (value > high) return 2 * high - low;
  return value;
}

// The window point of one data point taken on its own: a value at or below 0
// on a logarithmic axis gives its infinite logarithm, where a curve's
// transform repeats the previous point's coordinate for it.
void PointToWindow(const SubplotRecord* s, double x, double y, double* windowX, double* windowY) {
  DataToWindow(s, &x, &y, nullptr, 1, windowX, windowY, nullptr);
}

// An area's two closing points lie on its base. On a logarithmic axis a base
// at or below 0 lies below every value: each closing point is placed beyond
// the plot's edge on its own, where the curve's transform repeated the last
// value's coordinate for them and closed the area along that value, filling
// the wrong side of the curve.
void PlaceAreaBase(const SubplotRecord* s, const double* x, const double* y, int32_t n, double* X, double* Y) {
  const double* area = s->plotArea;
  for (int32_t k = n - 2; k < n; ++k) {
    double wx, wy;
    PointToWindow(s, x[k], y[k], &wx, &wy);
    if (std::isinf(wx)) X[k] = FoldOutside(wx, area[0], area[1]);
    if (std::isinf(wy)) Y[k] = FoldOutside(wy, area[2], area[3]);
  }
}

bool LogX(const SubplotRecord* s) { return (s->scaleFlags & ScaleAnyLogX) != 0; }
bool LogY(const SubplotRecord* s) { return (s->scaleFlags & ScaleAnyLogY) != 0; }

// Stems of one run: from the baseline (or, in a polar plot, from the
// baseline point itself) to each point, in the object's line style without
// its marker.
void DrawStems(const double* X, const double* Y, int32_t n, const StyleRecord& style,
               const LineDrawing& d) {
  const SubplotRecord* s = d.subplot;
  double baseX = LogX(s) ? 1 : 0, baseY = LogY(s) ? 1 : 0;
  DataToWindow(s, &baseX, &baseY, nullptr, 1, &baseX, &baseY, nullptr);
  StyleRecord stem = style;
  stem.marker = 0;
  for (int32_t i = 0; i < n; ++i) {
    double x[2] = {s->polar ? baseX : X[i], X[i]};
    double y[2] = {baseY, Y[i]};
    if (!Finite(x[0], y[0])) continue;
    ClampToLimit(d.limit, &x[0], &y[0]);
    d.callbacks->polyline(x, y, 2, &stem, d.user);
  }
}

}  // namespace

double CoordinateLimit(const SubplotRecord* s) {
  return 100 * (std::fabs(s->plotArea[1] - s->plotArea[0]) +
                std::fabs(s->plotArea[3] - s->plotArea[2]));
}

void ClampToLimit(double limit, double* x, double* y) {
  const double ax = std::fabs(*x), ay = std::fabs(*y);
  if (ax <= limit && ay <= limit) return;
  if (ax <= limit) {
    *y = std::copysign(limit, *y);
  } else if (ay <= limit) {
    *x = std::copysign(limit, *x);
  } else {
    // Both beyond: onto |x| + |y| = limit; the sum of two doubles past the
    // limit stays finite unless both are near the largest double.
    const double k = limit / (ax + ay);
    if (std::isfinite(k) && k > 0) {
      *x *= k;
      *y *= k;
    } else {
      const double h = limit / 2;
      *x = std::copysign(h, *x);
      *y = std::copysign(h, *y);
    }
  }
}

bool ClipSegmentToLimit(double limit, double* x0, double* y0, double* x1, double* y1) {
  enum : int { kLeft = 1, kRight = 2, kBelow = 4, kAbove = 8 };
  const auto code = [&](double x, double y) {
    return (x < -limit ? kLeft : x > limit ? kRight : 0) | (y < -limit ? kBelow : y > limit ? kAbove : 0);
  };
  int c0 = code(*x0, *y0), c1 = code(*x1, *y1);
  // Each pass puts one end on one more side's line: four passes at most.
  for (int pass = 0; pass < 4 && (c0 | c1) != 0; ++pass) {
    if ((c0 & c1) != 0) return false;
    // Of two ends outside the farther moves first, measured from the nearer:
    // the fewer digits the sum loses.
    const bool moveFirst = c1 == 0 || (c0 != 0 && std::fmax(std::fabs(*x0), std::fabs(*y0)) >=
                                                      std::fmax(std::fabs(*x1), std::fabs(*y1)));
    double& x = moveFirst ? *x0 : *x1;
    double& y = moveFirst ? *y0 : *y1;
    const double ox = moveFirst ? *x1 : *x0, oy = moveFirst ? *y1 : *y0;
    const int c = moveFirst ? c0 : c1;
    if (c & (kLeft | kRight)) {
      const double side = c & kLeft ? -limit : limit;
      y = oy + (side - ox) * ((y - oy) / (x - ox));
      x = side;
    } else {
      const double side = c & kBelow ? -limit : limit;
      x = ox + (side - oy) * ((x - ox) / (y - oy));
      y = side;
    }
    // Ends near the largest doubles overflow the difference: no part.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    (moveFirst ? c0 : c1) = code(x, y);
  }
  return (c0 | c1) == 0;
}

void DrawPolylineObject(const double* list, const ListObject& object, const LineDrawing& d) {
  if (object.length < kFullStyleSlots + 1) return;
  const double* o = list + object.at;
  const int dims = object.type == 15 ? 3 : 2;
  int32_t n = 0;
  if (!ReadSlotCount(o[kFullDataSlot], (object.length - kFullStyleSlots - 1) / dims, &n)) return;
  StyleRecord style;
  ReadObjectStyle(list, object.at, false, nullptr, &style);
  if (3 * int64_t{n} > d.scratchSize) return;
  double* X = d.scratch;
  double* Y = X + n;
  double* Z = Y + n;
  const double* x = o + kFullDataSlot + 1;
  const double* y = x + n;
  const double* z = dims == 3 ? y + n : nullptr;
  DataToWindow(d.subplot, x, y, z, n, X, Y, z ? Z : nullptr);
  if (object.type == kAreaType && n >= 3 && (LogX(d.subplot) || LogY(d.subplot)) && !d.subplot->is3D)
    PlaceAreaBase(d.subplot, x, y, n, X, Y);
  if (d.callbacks->polyline == nullptr) return;

  const bool stems = (style.flags & StyleStems) != 0;
  StyleRecord markersOnly = style;
  markersOnly.lineStyle = 0;
  const auto drawRun = [&](int32_t first, int32_t count) {
    if (stems) {
      DrawStems(X + first, Y + first, count, style, d);
      DrawStyledPolyline(X + first, Y + first, count, &markersOnly, d.callbacks, d.user);
    } else {
      DrawStyledPolyline(X + first, Y + first, count, &style, d.callbacks, d.user);
    }
  };
  if (n > 0 && AllWithinLimit(X, Y, n, d.limit)) {
    drawRun(0, n);
  } else if (object.type == kAreaType && DrawAreaPieces(X, Y, n, style, d)) {
    return;
  } else {
    const bool plainCurve = (style.flags & (StyleFill | StyleStairs | StyleStems)) == 0;
    ForEachFiniteRun(X, Y, n, [&](int32_t first, int32_t count) {
      if (plainCurve && count >= 2) {
        ForEachClippedStretch(X + first, Y + first, count, d.limit, [&](const double* x, const double* y, int32_t k) {
          DrawStyledPolyline(x, y, k, &style, d.callbacks, d.user);
        });
        return;
      }
      ClampRun(d.limit, X + first, Y + first, count);
      drawRun(first, count);
    });
  }
  if (n < 2) return;
  if ((style.flags & StyleArrowStart) && Finite(X[0], Y[0]) && Finite(X[1], Y[1]))
    DrawArrowHead(X[0], Y[0], X[1], Y[1], &style, d.callbacks, d.user);
  if ((style.flags & StyleArrowEnd) && Finite(X[n - 1], Y[n - 1]) && Finite(X[n - 2], Y[n - 2]))
    DrawArrowHead(X[n - 1], Y[n - 1], X[n - 2], Y[n - 2], &style, d.callbacks, d.user);
}

void DrawInfiniteLineObject(const double* list, const ListObject& object, const LineDrawing& d) {
  if (object.length < kShortStyleSlots + 3) return;
  const double* o = list + object.at;
  const double a = o[kShortDataSlot], b = o[kShortDataSlot + 1], c = o[kShortDataSlot + 2];
  StyleRecord style;
  ReadObjectStyle(list, object.at, true, nullptr, &style);
  const SubplotRecord* s = d.subplot;
  double x[4], y[4];
  const bool alongY = LineEndsAcrossPlot(s, a, b, c, x, y);
  if (LogX(s) && !(x[0] > 0 && x[1] > 0)) return;
  if (LogY(s) && !(y[0] > 0 && y[1] > 0)) return;
  DataToWindow(s, x, y, nullptr, 2, x, y, nullptr);
  // a = b = 0 (or a visible range that is not finite) leaves no line to
  // draw: its ends are NaN or infinite.
  if (!Finite(x[0], y[0]) || !Finite(x[1], y[1])) return;
  int n = 2;
  if (style.flags & StyleFill) {
    // The side where a x + b y < c with both axes the usual way round.
    if (alongY) {
      const double e = a <= 0 ? s->plotArea[1] : s->plotArea[0];
      x[2] = x[3] = e;
      y[2] = y[1];
      y[3] = y[0];
    } else {
      const double e = b <= 0 ? s->plotArea[2] : s->plotArea[3];
      y[2] = y[3] = e;
      x[2] = x[1];
      x[3] = x[0];
    }
    n = 4;
  }
  if (d.callbacks->polyline) d.callbacks->polyline(x, y, n, &style, d.user);
}

void DrawCircleObject(const double* list, const ListObject& object, const LineDrawing& d) {
  const SubplotRecord* s = d.subplot;
  // A radius has no length on a logarithmic axis.
  if (LogX(s) || LogY(s) || d.callbacks->ellipse == nullptr) return;
  if (object.length < kShortStyleSlots + 1) return;
  const double* o = list + object.at;
  int32_t n = 0;
  if (!ReadSlotCount(o[kShortDataSlot], (object.length - kShortStyleSlots - 1) / 3, &n)) return;
  StyleRecord style;
  ReadObjectStyle(list, object.at, true, nullptr, &style);
  if (4 * int64_t{n} > d.scratchSize) return;
  double* X = d.scratch;
  double* Y = X + n;
  double* RX = Y + n;
  double* RY = RX + n;
  const double* x = o + kShortDataSlot + 1;
  const double* y = x + n;
  const double* r = y + n;
  DataToWindow(s, x, y, nullptr, n, X, Y, nullptr);
  ProjectPoints3D(s, r, r, nullptr, n, RX, RY);
  for (int32_t i = 0; i < n; ++i) {
    const double rx = std::fabs(RX[i]), ry = std::fabs(RY[i]);
    if (!Finite(X[i], Y[i]) || !Finite(rx, ry)) continue;
    d.callbacks->ellipse(X[i], Y[i], rx, ry, &style, d.user);
  }
}

void DrawBarObject(const double* list, const ListObject& object, const LineDrawing& d) {
  if (object.length < kShortStyleSlots + 3) return;
  const double* o = list + object.at;
  const int32_t flags = DoubleToInt32(o[kShortDataSlot]);
  const bool horizontal = flags & 1, bases = flags & 2;
  const double h = o[kShortDataSlot + 1] / 2;
  int32_t n = 0;
  const int arrays = bases ? 3 : 2;
  if (!ReadSlotCount(o[kShortDataSlot + 2], (object.length - kShortStyleSlots - 3) / arrays, &n))
    return;
  if (d.callbacks->polyline == nullptr) return;
  StyleRecord style;
  ReadObjectStyle(list, object.at, true, nullptr, &style);
  const double* p = o + kShortDataSlot + 3;
  const double* v = p + n;
  const double* b = bases ? v + n : nullptr;
  const SubplotRecord* s = d.subplot;
  const double* area = s->plotArea;
  for (int32_t j = 0; j < n; ++j) {
    const double base = b ? b[j] : 0;
    double across0 = p[j] - h, across1 = p[j] + h;
    const double left = horizontal ? base : across0, right = horizontal ? v[j] : across1;
    const double bottom = horizontal ? across0 : base, top = horizontal ? across1 : v[j];
    // Two opposite corners, each on its own: a base at 0 on a logarithmic
    // axis repeated the previous corner's coordinate in a curve's
    // transform, which folded a horizontal bar into two of its edges.
    double x0, y0, x1, y1;
    PointToWindow(s, left, bottom, &x0, &y0);
    PointToWindow(s, right, top, &x1, &y1);
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) continue;
    x0 = FoldOutside(x0, area[0], area[1]), x1 = FoldOutside(x1, area[0], area[1]);
    y0 = FoldOutside(y0, area[2], area[3]), y1 = FoldOutside(y1, area[2], area[3]);
    double x[5] = {x0, x1, x1, x0, x0}, y[5] = {y0, y0, y1, y1, y0};
    // A transform that is not finite itself (a plot area without numbers)
    // leaves corners without a place; such a bar is not drawn.
    bool finite = true;
    for (int k = 0; k < 5; ++k) finite = finite && Finite(x[k], y[k]);
    if (!finite) continue;
    DrawStyledPolyline(x, y, 5, &style, d.callbacks, d.user);
  }
}

void DrawPolylineListObject(const double* list, const ListObject& object, const LineDrawing& d) {
  if (d.callbacks->polyline == nullptr) return;
  if (object.length < kShortStyleSlots) return;
  StyleRecord style;
  ReadObjectStyle(list, object.at, true, nullptr, &style);
  const double* o = list + object.at;
  const int32_t end = object.length + 4;  // slots of the object
  int32_t at = kShortDataSlot;
  while (at < end) {
    const double count = o[at];
    if (count < 0) break;
    int32_t k = 0;
    if (!ReadSlotCount(count, (end - at - 1) / 2, &k)) break;
    if (2 * int64_t{k} > d.scratchSize) break;
    double* X = d.scratch;
    double* Y = X + k;
    DataToWindow(d.subplot, o + at + 1, o + at + 1 + k, nullptr, k, X, Y, nullptr);
    const auto draw = [&](const double* x, const double* y, int32_t n) { d.callbacks->polyline(x, y, n, &style, d.user); };
    ForEachFiniteRun(X, Y, k, [&](int32_t first, int32_t n) {
      if ((style.flags & StyleFill) == 0 && n >= 2) {
        ForEachClippedStretch(X + first, Y + first, n, d.limit, draw);
        return;
      }
      ClampRun(d.limit, X + first, Y + first, n);
      draw(X + first, Y + first, n);
    });
    at += 2 * k + 1;
  }
}

}  // namespace oxe
