/*
 * Finds what lies under the pointer by walking one subplot's part of the display list in order and
 * testing each object in window pixels. PickInList resets the event, converts the pointer to data
 * units, then passes each object to a routine for its type; these share a Walk holding the best
 * distance and the rank of the current hit. Curve points outrank lines and circles, which outrank
 * filled areas, so the outcome depends on rank as well as distance. Settings objects met on the
 * way change how later objects are read, so the order of the list matters. Each routine checks
 * counts against the object's length and the scratch size before it uses them.
 */
#include "render/hit_test.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>

#include "figures/frame_commands.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "figures/text_control_commands.h"
#include "numerics/control/frequency_eval.h"
#include "render/control_rows.h"
#include "render/display_list_walk.h"

namespace oxe {

namespace {

// Bits a picked point or object sets.
constexpr int32_t kPickedPoint = 0x3812, kPickedObject = 0x1812;

int32_t SlotInt(double v) { return SlotToInt(v); }

// Bit k (from 0) of an integer, 0 past the word.
int32_t Bit(int32_t k) { return k >= 0 && k < 31 ? int32_t{1} << k : 0; }

// The walk's state beside the event.
struct Walk {
  const PickList* part;
  SubplotRecord* s;
  // Pointer position and reach, all in window pixels.
  double x, y, d;
  // Distance of the current hit. It starts at 1000 times the reach, so the first candidate within
  // reach beats it.
  double best;
  // Rank of the current hit: 2 for nothing yet or a filled area, 1 for a line, circle or transfer
  // function, 0 for a curve point, bar end or control. Routines for weaker kinds return early when
  // a stronger hit is held.
  int level = 2;
  uint8_t altScale = 0;
  // Points into the list itself, at the latest tab stops object; null until one is met.
  const double* tabs = nullptr;
  int32_t tabCount = 0;
  bool vertical = false;
};

// One axis of n values (null: the indices 1, 2, ...) to pixels, through
// small buffers so that only `out` comes from the scratch memory.
void TransformAxis(const SubplotRecord* s, bool yAxis, const double* in, int32_t n, double* out) {
  constexpr int kChunk = 64;
  double a[kChunk], other[kChunk], ox[kChunk], oy[kChunk];
  // The coordinate that is not wanted still needs a value; 1.0 also has a logarithm, which 0 would
  // not.
  std::fill(std::begin(other), std::end(other), 1.0);
  for (int32_t at = 0; at < n; at += kChunk) {
    // The last chunk may be short: 130 values go through as 64, 64 and 2.
    const int m = static_cast<int>(std::min<int32_t>(kChunk, n - at));
    for (int k = 0; k < m; ++k) a[k] = in != nullptr ? in[at + k] : double(at + k + 1);
    if (yAxis)
      DataToWindow(s, other, a, nullptr, m, ox, oy, nullptr);
    else
      DataToWindow(s, a, other, nullptr, m, ox, oy, nullptr);
    for (int k = 0; k < m; ++k) out[at + k] = yAxis ? oy[k] : ox[k];
  }
}

// Even-odd crossing count of the polygon at (x, y).
bool InsidePolygon(const double* px, const double* py, int32_t n, double x, double y) {
  bool inside = false;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = k + 1 < n ? k + 1 : 0;
    const double ya = py[k], yb = py[j];
    // A level edge cannot be crossed by a level ray, and skipping it also keeps yb - ya from being
    // zero below.
    if (ya == yb) continue;
    // Each edge owns its lower end but not its upper one, so a ray through a shared vertex is not
    // counted twice. A NaN ordinate fails both tests and the edge is ignored.
    if (!((y >= ya && y < yb) || (y >= yb && y < ya))) continue;
    const double xe = px[k] + (px[j] - px[k]) * (y - ya) / (yb - ya);
    // Counts the crossings left of the point. For the square from (0, 0) to (10, 10) and the point
    // (5, 5), only the edge at x = 0 toggles, leaving true.
    if (x > xe) inside = !inside;
  }
  return inside;
}

// Adds bits to the flags instead of replacing them, so the validity bits PickInList set for the
// pointer's data position survive.
void TakeObject(Walk& w, const double* o, PickEvent* e, int32_t bits) {
  e->id = SlotInt(o[1]);
  e->nb = SlotInt(o[2]);
  e->flags |= bits;
  e->alternateScale = w.altScale;
}

// Curves: points by city-block distance.
void PickCurve(Walk& w, const ListObject& ob, const double* o, PickEvent* e) {
  // Types 2 and 15 store a third array after x and y, so their length must cover three values per
  // point.
  const int k = ob.type == 2 || ob.type == 15 ? 3 : 2;
  int32_t n = 0;
  // The length counts slots from o[4], so 9 of them reach the count in o[12]; the values follow
  // from o[13].
  if (ob.length < 9 || !ReadSlotCount(o[12], (ob.length - 9) / k, &n)) return;
  // The product is formed in 64 bits because twice a large 32-bit count would overflow.
  if (int64_t{2} * n > w.part->scratchSize) return;
  double* sx = w.part->scratch;
  double* sy = sx + n;
  const double* xs = o + 13;
  const double* ys = xs + n;
  const double* third = ys + n;
  DataToWindow(w.s, xs, ys, ob.type == 15 ? third : nullptr, n, sx, sy, nullptr);
  // The last two stored points of type 4 are transformed but cannot be picked.
  const int32_t shown = ob.type == 4 ? std::max(0, n - 2) : n;
  for (int32_t i = 0; i < shown; ++i) {
    const double dist = std::fabs(w.x - sx[i]) + std::fabs(w.y - sy[i]);
    if (!(dist < w.d) || !(w.level > 0 || dist < w.best)) continue;
    TakeObject(w, o, e, kPickedPoint);
    e->ix = i + 1;
    e->x0 = xs[i];
    e->y0 = ys[i];
    if (ob.type == 2) {
      e->q[0] = third[i];
      e->flags |= 0x100;
    } else if (ob.type == 15) {
      e->z0 = third[i];
      e->flags |= 0x40;
    }
    w.best = dist;
    w.level = 0;
  }
}

void PickStraightLine(Walk& w, const ListObject& ob, const double* o, PickEvent* e) {
  if (w.level < 1 || ob.length < 7) return;
  double a = 0, b = 0, c = 0;
  LineWindowToData(w.s, o[8], o[9], o[10], &a, &b, &c);
  const double norm = a * a + b * b;
  // The signed residual gives both distance and foot. For 3x + 4y = 0 and the pointer (3, 4), r is
  // 25 and norm is 25, so the distance is 25 / 5 = 5 and the foot is (0, 0).
  const double r = a * w.x + b * w.y - c;
  const double dist = std::fabs(r) / std::sqrt(norm);
  // If a and b are both zero the distance is infinite or NaN, and this form of the test rejects
  // both.
  if (!(dist < w.d && dist < w.best)) return;
  TakeObject(w, o, e, kPickedObject);
  // The foot of the perpendicular from the pointer.
  WindowToData(w.s, w.x - a * r / norm, w.y - b * r / norm, &e->x0, &e->y0);
  w.best = dist;
  w.level = 1;
}

void PickCircles(Walk& w, const ListObject& ob, const double* o, PickEvent* e) {
  int32_t n = 0;
  if (w.level < 1 || ob.length < 5 || !ReadSlotCount(o[8], (ob.length - 5) / 3, &n)) return;
  if (int64_t{4} * n > w.part->scratchSize) return;
  double* cx = w.part->scratch;
  double* cy = cx + n;
  double* rx = cy + n;
  double* ry = rx + n;
  // The layout is n centre abscissas, n ordinates, then n radii, hence three slots per circle in
  // the count's bound.
  const double* radii = o + 9 + 2 * n;
  DataToWindow(w.s, o + 9, o + 9 + n, nullptr, n, cx, cy, nullptr);
  ProjectPoints3D(w.s, radii, radii, nullptr, n, rx, ry);
  for (int32_t i = 0; i < n; ++i) {
    const double u = (w.x - cx[i]) / rx[i], v = (w.y - cy[i]) / ry[i];
    const double r = std::sqrt(u * u + v * v);
    // Dividing the offset by r moves the pointer along its ray from the centre onto the ellipse.
    // With centre (100, 100), radii 50 and 25 and the pointer at (140, 100), r is 0.8, the outline
    // point is (150, 100) and the distance is 10. At the centre itself 0 / 0 gives NaN and nothing
    // is picked.
    const double ex = cx[i] + (w.x - cx[i]) / r, ey = cy[i] + (w.y - cy[i]) / r;
    const double dist = std::fabs(w.x - ex) + std::fabs(w.y - ey);
    if (!(dist < w.d && dist < w.best)) continue;
    TakeObject(w, o, e, kPickedObject);
    // Replaces the number TakeObject copied from o[2] with the circle's own, counted from 1.
    e->nb = i + 1;
    e->ix = 1;
    WindowToData(w.s, ex, ey, &e->x0, &e->y0);
    w.best = dist;
    w.level = 1;
  }
}

void PickBars(Walk& w, const ListObject& ob, const double* o, PickEvent* e) {
  if (ob.length < 7) return;
  const int32_t flags = SlotInt(o[8]);
  const bool horizontal = (flags & 1) != 0, ownBase = (flags & 2) != 0;
  int32_t n = 0;
  if (!ReadSlotCount(o[10], (ob.length - 7) / (ownBase ? 3 : 2), &n)) return;
  if (int64_t{4} * n > w.part->scratchSize) return;
  const double* pos = o + 11;
  const double* val = pos + n;
  const double* base = val + n;
  double half = std::fabs(o[9] / 2), hx = 0, hy = 0;
  ProjectPoints3D(w.s, &half, &half, nullptr, 1, &hx, &hy);
  // The projected size may be negative when an axis runs the other way; the half width must be
  // positive for the strip test below.
  const double hw = std::fabs(horizontal ? hy : hx);
  double* across = w.part->scratch;  // pixel positions
  double* ends = across + n;         // pixel value ends
  double* bases = ends + n;
  // Receives the bar positions that the base transform yields a second time, so that across is
  // left alone.
  double* spare = bases + n;
  if (horizontal) {
    DataToWindow(w.s, val, pos, nullptr, n, ends, across, nullptr);
    if (ownBase) DataToWindow(w.s, base, pos, nullptr, n, bases, spare, nullptr);
  } else {
    DataToWindow(w.s, pos, val, nullptr, n, across, ends, nullptr);
    if (ownBase) DataToWindow(w.s, pos, base, nullptr, n, spare, bases, nullptr);
  }
  const double along = horizontal ? w.x : w.y, side = horizontal ? w.y : w.x;
  for (int32_t i = 0; i < n; ++i) {
    if (!(side > across[i] - hw && side < across[i] + hw)) continue;
    const double d1 = std::fabs(along - ends[i]);
    // Without stored bases this lies beyond the reach, so only the value end can be hit.
    const double d2 = ownBase ? std::fabs(along - bases[i]) : 2 * w.d;
    if (!((d1 < w.d && d1 < w.best) || (d2 < w.d && d2 < w.best))) continue;
    TakeObject(w, o, e, kPickedPoint);
    e->ix = i + 1;
    double value = val[i];
    // With stored bases the nearer end decides the value reported, and a tie goes to the base.
    if (ownBase && !(d1 < d2)) {
      value = base[i];
    } else if (ownBase) {
      // Tells the two ends apart: the value end reports o[2] + 1, the base end o[2]. The increment
      // is dropped at the largest integer to avoid overflow.
      e->nb = SlotInt(o[2]) + (e->nb < 2147483647 ? 1 : 0);
    }
    (horizontal ? e->x0 : e->y0) = value;
    (horizontal ? e->y0 : e->x0) = pos[i];
    w.best = d1;
    w.level = 0;
  }
}

void PickImage(Walk& w, const ListObject& ob, const double* o, PickEvent* e) {
  if (w.level != 2 || ob.length < 7) return;
  double cx = 0, cy = 0, sw = 0, sh = 0;
  DataToWindow(w.s, o + 7, o + 8, nullptr, 1, &cx, &cy, nullptr);
  ProjectPoints3D(w.s, o + 9, o + 10, nullptr, 1, &sw, &sh);
  // Accepts the bounds in either order, since the projected width or height can be negative.
  const auto between = [](double v, double a, double b) { return (v > a && v < b) || (v > b && v < a); };
  if (!between(w.x, cx, cx + sw) || !between(w.y, cy, cy + sh)) return;
  TakeObject(w, o, e, kPickedObject);
  e->x0 = e->x;
  e->y0 = e->y;
  // The rank stays 2, so a later image, grid or region can still replace this one and so can a
  // curve point, but no line or circle has a distance below 0.
  w.best = 0;
}

// The interval of v (pixels at p, n of them), first from the start; -1 none.
int32_t FindInterval(const double* p, int32_t n, double v) {
  // Works for rising and falling positions alike; a value on a shared boundary goes to the earlier
  // interval.
  for (int32_t i = 1; i < n; ++i)
    if ((v >= p[i - 1] && v <= p[i]) || (v >= p[i] && v <= p[i - 1])) return i;
  return -1;
}

void PickColourGrid(Walk& w, const ListObject& ob, const double* o, PickEvent* e) {
  if (w.level != 2 || ob.length < 7) return;
  const int32_t flags = SlotInt(o[8]);
  int32_t rows = 0, cols = 0;
  if (!ReadSlotCount(o[9], ob.length, &rows) || !ReadSlotCount(o[10], ob.length, &cols)) return;
  const bool xGiven = (flags & 3) != 0, xMatrix = (flags & 2) != 0;
  const bool yGiven = (flags & 12) != 0, yMatrix = (flags & 8) != 0;
  const int64_t cells = int64_t{rows} * cols;
  // Matrix coordinates have one value per grid corner; otherwise x has one per column and y one
  // per row.
  const int64_t nx = xMatrix ? cells : cols, ny = yMatrix ? cells : rows;
  const int64_t stored = (xGiven ? nx : 0) + (yGiven ? ny : 0);
  // Fewer than two rows or columns enclose no cell. Only coordinates present in the list count
  // towards the length, but generated indices need scratch room too.
  if (rows < 2 || cols < 2 || stored > ob.length - 7 || nx + ny > w.part->scratchSize) return;
  double* px = w.part->scratch;
  double* py = px + nx;
  const double* data = o + 11;
  TransformAxis(w.s, false, xGiven ? data : nullptr, static_cast<int32_t>(nx), px);
  TransformAxis(w.s, true, yGiven ? data + (xGiven ? nx : 0) : nullptr, static_cast<int32_t>(ny), py);
  int32_t ci = -1, cj = -1;
  if (xMatrix || yMatrix) {
    // Corner (r, c) of the cell grid, each coordinate by its own shape.
    const auto cx = [&](int32_t r, int32_t c) { return xMatrix ? px[int64_t{r} * cols + c] : px[c]; };
    const auto cy = [&](int32_t r, int32_t c) { return yMatrix ? py[int64_t{r} * cols + c] : py[r]; };
    // Matrix coordinates can bend the cells into any quadrilateral, so each is tested as a
    // polygon, and the first that holds the pointer ends both loops.
    for (int32_t i = 1; i < rows && ci < 0; ++i)
      for (int32_t j = 1; j < cols; ++j) {
        const double qx[] = {cx(i - 1, j - 1), cx(i - 1, j), cx(i, j), cx(i, j - 1)};
        const double qy[] = {cy(i - 1, j - 1), cy(i - 1, j), cy(i, j), cy(i, j - 1)};
        if (InsidePolygon(qx, qy, 4, w.x, w.y)) {
          ci = i;
          cj = j;
          break;
        }
      }
  } else {
    const auto within = [](double v, double a, double b) { return (v >= a && v <= b) || (v >= b && v <= a); };
    if (within(w.x, px[0], px[cols - 1]) && within(w.y, py[0], py[rows - 1])) {
      ci = FindInterval(py, rows, w.y);
      cj = FindInterval(px, cols, w.x);
    }
  }
  if (ci < 1 || cj < 1) return;
  e->id = SlotInt(o[1]);
  // The number, from 1, of the cell's first corner in row order. Rows advance by cols and not by
  // cols - 1: with 4 columns, ci = 2 and cj = 3 give 7.
  e->ix = static_cast<int32_t>(int64_t{ci - 1} * cols + cj);
  e->flags |= 0x2800;
  e->alternateScale = w.altScale;
  w.best = 0;
  w.level = 2;
}

void PickActiveRegion(Walk& w, const ListObject& ob, const double* o, PickEvent* e) {
  int32_t n = 0;
  // A region is considered only while no point or line is held; a later region replaces an earlier
  // one.
  if (w.level != 2 || ob.length < 1 || !ReadSlotCount(o[4], (ob.length - 1) / 2, &n)) return;
  if (int64_t{2} * n > w.part->scratchSize) return;
  double* px = w.part->scratch;
  double* py = px + n;
  DataToWindow(w.s, o + 5, o + 5 + n, nullptr, n, px, py, nullptr);
  if (!InsidePolygon(px, py, n, w.x, w.y)) return;
  e->id = SlotInt(o[1]);
  e->flags |= 0x800;
  e->alternateScale = w.altScale;
  w.best = 0;
  w.level = 2;
}

void PickTransferFunction(Walk& w, const ListObject& ob, const double* o, PickEvent* e) {
  // The curve is evaluated at the pointer's data x, which exists only if PickInList found the
  // scale valid and set bit 0x1.
  if (w.level < 1 || (e->flags & 0x1) == 0) return;
  const bool discrete = ob.type >= 25;
  // Discrete types keep an extra factor in o[4], which moves the two degrees and the coefficients
  // up by one slot.
  const int first = discrete ? 5 : 4;
  int32_t dn = 0, dd = 0;
  // The counts are degrees, so the polynomials hold dn + 1 and dd + 1 coefficients; that is the
  // extra 2 in the length test.
  if (ob.length < first - 1 || !ReadSlotCount(o[first], ob.length, &dn) ||
      !ReadSlotCount(o[first + 1], ob.length, &dd) || int64_t{dn} + dd + 2 > ob.length - (first - 2))
    return;
  const double* num = o + first + 2;
  const double* den = num + dn + 1;
  double re = 0, im = 0;
  // Discrete functions are evaluated on the unit circle at angle x * o[4], continuous ones on the
  // imaginary axis at x.
  if (discrete)
    EvalRationalAtComplex(num, dn, den, dd, std::cos(e->x * o[4]), std::sin(e->x * o[4]), &re, &im);
  else
    EvalRationalAtComplex(num, dn, den, dd, 0, e->x, &re, &im);
  const bool phase = ob.type == 22 || ob.type == 26;
  double value = phase ? std::atan2(im, re) : std::hypot(re, im);
  double wx = 0, wy = 0;
  DataToWindow(w.s, &e->x, &value, nullptr, 1, &wx, &wy, nullptr);
  // Only the vertical gap counts, because the curve point was computed at the pointer's own x.
  const double dist = std::fabs(w.y - wy);
  if (!(dist < w.d && dist < w.best)) return;
  TakeObject(w, o, e, kPickedObject);
  e->x0 = e->x;
  e->y0 = value;
  w.best = dist;
  w.level = 1;
}

// The slider's rule: the nearest thumb within the track's box.
bool PickSliderThumb(const double* o, int32_t thumbs, bool logarithmic, double along, double across,
                     PickEvent* e) {
  const double start = o[7], end = o[8], centre = o[9], half = o[10];
  const double lo = o[4], hi = o[5];
  // The track may run either way, hence min and max. The box reaches half a thickness past both
  // ends, so a thumb at an end can be taken by its outer side.
  if (thumbs < 1 || std::fabs(across - centre) > half || along < std::min(start, end) - half ||
      along > std::max(start, end) + half)
    return false;
  int32_t nearest = -1;
  double bestDistance = 1e30;
  for (int32_t k = 0; k < thumbs; ++k) {
    const double v = o[12 + k];
    // Fraction of the track, by ratio on a logarithmic slider: from 1 to 100, the value 10 lies at
    // 0.5.
    const double f = logarithmic ? std::log(v / lo) / std::log(hi / lo) : (v - lo) / (hi - lo);
    const double dist = std::fabs(along - (start + (end - start) * f));
    if (dist < bestDistance) {
      bestDistance = dist;
      nearest = k;
    }
  }
  // Still -1 if every distance was NaN, as when the range has no extent and the thumb sits on it.
  if (nearest < 0) return false;
  e->ix = nearest + 1;
  e->x0 = o[12 + nearest];
  // A logarithmic slider reports the value under the pointer, a linear one the thumb's own value.
  // From 1 to 100 on a track from 0 to 200, a press at 100 gives 10.
  e->x = logarithmic ? lo * std::exp(std::log(hi / lo) * (along - start) / (end - start)) : e->x0;
  return true;
}

// A control (check box, push button) under the pointer: 1 taken, 0 not,
// -1 never drawn.
int PickControl(Walk& w, const ListObject& ob, double* o, int32_t subplot, bool apply, PickEvent* e,
                PickEffects* fx) {
  const double* area = w.s->plotArea;
  if (ob.type == 66 || ob.type == 67) {
    int32_t thumbs = 0;
    if (ob.length < 8 || !ReadSlotCount(o[11], ob.length - 8, &thumbs)) return 0;
    if (w.vertical ? o[9] == o[10] : o[7] == o[8]) return -1;
    const double along = w.vertical ? w.y : w.x, across = w.vertical ? w.x : w.y;
    if (!PickSliderThumb(o, thumbs, ob.type == 67, along, across, e)) return 0;
    e->id = SlotInt(o[1]);
    e->nb = SlotInt(o[2]);
    e->flags = 0x3803;
    std::copy(o + 7, o + 11, e->controlBox);
    return 1;
  }
  // Past this point only horizontal layouts are handled; in vertical mode sliders alone respond.
  if (w.vertical) return 0;
  if (ob.type == 71) {
    int32_t items = 0;
    if (ob.length < 13 || !ReadSlotCount(o[6], int32_t{1} << 20, &items)) return 0;
    if (o[9] == o[10]) return -1;
    // Column 0 is not an item, so column 1 becomes item 0; a miss becomes -2 and is rejected
    // below.
    int32_t item = FindTabColumn(w.x, area[0], area[1], items, w.tabs, w.tabCount) - 1;
    // Anywhere else inside the drawn box counts as the first item.
    if ((item < 0 || item >= items) && w.x >= o[9] && w.x < o[10]) item = 0;
    if (!(w.y >= o[11] && w.y <= o[12] && item >= 0 && item < items)) return 0;
    e->x = item + 1;
    e->x0 = o[4];
    e->id = SlotInt(o[1]);
    e->flags = 0x803;
    if (apply) {
      o[5] = o[4];
      std::fill(o + 13, o + 17, 0.0);
      fx->releaseIdle = fx->changed = true;
    }
    return 1;
  }
  if (ob.type == 72) {
    if (ob.length < 4 || !(w.x >= o[4] && w.x <= o[5] && w.y >= o[6] && w.y < o[7])) return 0;
    e->id = SlotInt(o[1]);
    e->nb = SlotInt(o[2]);
    e->flags |= 0x1800;
    if (apply) {
      fx->focusText = fx->releaseIdle = true;
      fx->focusObject = ob.at;
    }
    return 1;
  }
  // Button rows.
  int32_t columns = 0;
  if (ob.length < 5 || !ReadSlotCount(o[6], int32_t{1} << 20, &columns)) return 0;
  if (o[7] == o[8]) return -1;
  const int32_t c = FindTabColumn(w.x, area[0], area[1], columns, w.tabs, w.tabCount);
  // Column 0 is not a button, so valid buttons run from 1 to columns - 1.
  if (!(w.y >= o[7] && w.y <= o[8] && c >= 1 && c <= columns - 1)) return 0;
  if (ob.type == 68) {
    e->flags = 0x3800;
    e->ix = c;
    e->x = c;
  } else {
    // For type 69 the event gets the whole set of states with the pressed one flipped: o[4] = 5
    // and column 2 give 5 ^ 2 = 7. Type 70 reports just the column.
    e->x = ob.type == 70 ? c : double(SlotInt(o[4]) ^ Bit(c - 1));
    e->x0 = o[4];
    e->flags = 0x1803;
  }
  e->id = SlotInt(o[1]);
  e->nb = SlotInt(o[2]);
  e->controlBox[0] = o[7];
  e->controlBox[1] = o[8];
  if (apply) {
    // The second exclusive or leaves only the flipped bit, 5 ^ 7 = 2 in that case. The value in
    // o[4] is not touched here.
    o[5] = ob.type == 69 ? double(SlotInt(o[4]) ^ SlotInt(e->x)) : e->x;
    fx->releaseIdle = fx->changed = true;
  }
  (void)subplot;
  return 1;
}

}  // namespace

int32_t SlotToInt(double v) {
  if (!(v == v)) return -1;
  // Both bounds are tested before the cast because converting an out-of-range double to an integer
  // is undefined.
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

bool InsideHalfBox(double x, double y, double cx, double cy, double hw, double hh) {
  return std::fabs(x - cx) < hw && std::fabs(y - cy) < hh;
}

double TabColumnEnd(double x0, double x1, int32_t columns, const double* tabs, int32_t tabCount, int32_t k) {
  return ControlColumnX(x0, x1, columns, tabs, tabCount, k);
}

int32_t FindTabColumn(double x, double x0, double x1, int32_t columns, const double* tabs, int32_t tabCount) {
  if (x < x0) return -1;
  // Column i ends where column i + 1 begins, so an x exactly on a boundary belongs to the column
  // on its right.
  for (int32_t i = 0; i < columns; ++i)
    if (x < TabColumnEnd(x0, x1, columns, tabs, tabCount, i + 1)) return i;
  return -1;
}

void SetEventDelta(double dx, double dy, PickEvent* event) {
  event->dx = dx;
  event->dy = dy;
  event->flags |= 0x4000;
}

bool PickInList(const PickList& part, SubplotRecord* s, int32_t subplot, double x, double y, double distance,
                bool modifier, bool apply, PickEvent* e, PickEffects* effects) {
  // Gives PickControl somewhere to write when the caller passed no effects.
  PickEffects ignored;
  PickEffects* fx = effects != nullptr ? effects : &ignored;
  e->subplot = subplot;
  e->downX = x;
  e->downY = y;
  e->id = e->nb = e->ix = -1;
  e->flags = 0;
  e->alternateScale = 0;
  std::fill(std::begin(e->controlBox), std::end(e->controlBox), 0.0);
  if (s->scaleValid) {
    WindowToData(s, x, y, &e->x, &e->y);
    e->x1 = e->x;
    e->y1 = e->y;
    e->flags = 0x2D;
  }
  Walk w{&part, s, x, y, distance, 1000 * distance};
  ListObject ob;
  // An unreadable marker counts as nothing picked; false is kept for a control that has no box
  // yet.
  if (!ReadListObject(part.list, part.count, part.marker, &ob)) return true;
  int32_t at = ob.next;
  bool drawn = true;
  while (drawn && ReadListObject(part.list, part.count, at, &ob)) {
    double* o = part.list + ob.at;
    // The next subplot's marker ends this part.
    if (IsSubplotMarkerType(o[0])) break;
    at = ob.next;
    switch (ob.type) {
      case kLegendObjectType:
        // The legend wins over everything met so far and ends the walk at once, before the
        // modifier bit is considered.
        if ((s->optionWord & OptionLegend) && ob.length >= 6 && InsideHalfBox(x, y, o[6], o[7], o[8], o[9])) {
          e->x0 = o[6] - o[8];
          e->y0 = s->plotArea[2] >= s->plotArea[3] ? o[7] + o[9] : o[7] - o[9];
          // Offset from the pointer to the legend's centre, taken at the press.
          e->dx = o[6] - x;
          e->dy = o[7] - y;
          e->flags |= 0x10012;
          SelectAltYScale(s, false);
          return true;
        }
        continue;
      case kAltScaleObjectType:
        if (ob.length >= 1) {
          w.altScale = o[4] != 0 ? 1 : 0;
          // The choice is kept in the subplot record and applies to every following object until
          // the next switch, so both ways out of the loop must set it back.
          SelectAltYScale(s, w.altScale != 0);
        }
        continue;
      case kSetTabsType: {
        int32_t k = 0;
        if (ob.length >= 1 && ReadSlotCount(o[4], ob.length - 1, &k)) {
          w.tabs = o + 5;
          w.tabCount = k;
        }
        continue;
      }
      case kVertControlsType:
        if (ob.length >= 1) w.vertical = o[4] != 0;
        continue;
      default:
        break;
    }
    // Objects with a negative or NaN id cannot be picked. The settings objects above are handled
    // first, so they take effect whatever their id.
    if (!(o[1] >= 0)) continue;
    switch (ob.type) {
      case 1: case 2: case 4: case 15: PickCurve(w, ob, o, e); break;
      case 5: PickStraightLine(w, ob, o, e); break;
      case 6: PickCircles(w, ob, o, e); break;
      case 8: PickBars(w, ob, o, e); break;
      case 10: case 11: PickImage(w, ob, o, e); break;
      case 12: PickColourGrid(w, ob, o, e); break;
      case 14: PickActiveRegion(w, ob, o, e); break;
      case 21: case 22: case 25: case 26: PickTransferFunction(w, ob, o, e); break;
      case kSliderType: case kLogSliderType: case kPushButtonType: case kCheckBoxType:
      case kRadioButtonType: case kPopupMenuType: case kTextFieldType: {
        const int taken = PickControl(w, ob, o, subplot, apply, e, fx);
        if (taken < 0) drawn = false;
        // Rank 0 keeps later lines, circles and filled areas from replacing the control.
        if (taken > 0) w.level = 0;
        break;
      }
      default: break;
    }
  }
  SelectAltYScale(s, false);
  if (!drawn) return false;
  if (modifier) e->flags |= 0x400;
  return true;
}

}  // namespace oxe
