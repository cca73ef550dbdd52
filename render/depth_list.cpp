#include "render/depth_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "render/box_grid.h"

namespace oxe {

struct DepthItem {
  int32_t kind;
  int32_t count;  // vertices: 1, 2 or 3
  float x[3], y[3], z[3];
  int32_t codes[3];
  float xmin, xmax, ymin, ymax;
  int32_t moved;
  int32_t object;
  int32_t data;
  int32_t value;
  int32_t unused;
};

struct DepthList {
  int32_t count;
  int32_t active;
  int32_t capacity;
  int32_t yAscending;
  int32_t clip;
  float xmin, xmax, ymin, ymax;
  int32_t unused[3];
};

static_assert(sizeof(DepthList) == kDepthHeaderBytes);
static_assert(sizeof(DepthItem) + sizeof(int32_t) == kDepthItemBytes);

namespace {

DepthItem* Items(DepthList* l) {
  return reinterpret_cast<DepthItem*>(reinterpret_cast<unsigned char*>(l) + kDepthHeaderBytes);
}
int32_t* Order(DepthList* l) { return reinterpret_cast<int32_t*>(Items(l) + l->capacity); }

void ComputeBox(DepthItem* it) {
  it->xmin = it->xmax = it->x[0];
  it->ymin = it->ymax = it->y[0];
  for (int k = 1; k < it->count; ++k) {
    it->xmin = std::fmin(it->xmin, it->x[k]);
    it->xmax = std::fmax(it->xmax, it->x[k]);
    it->ymin = std::fmin(it->ymin, it->y[k]);
    it->ymax = std::fmax(it->ymax, it->y[k]);
  }
}

void SwapVertices(DepthItem* it, int i, int j) {
  std::swap(it->x[i], it->x[j]);
  std::swap(it->y[i], it->y[j]);
  std::swap(it->z[i], it->z[j]);
}

// Vertices by depth, largest first; the codes travel with them.
void Normalise(DepthItem* it) {
  if (it->count == 2) {
    if (it->z[0] < it->z[1]) {
      SwapVertices(it, 0, 1);
      std::swap(it->codes[0], it->codes[1]);
    }
  } else if (it->count == 3) {
    // Swapping vertices i and j swaps the codes of the edges leaving i + 1
    // and j + 1: those are the two edges whose ends changed.
    const auto step = [&](int i, int j) {
      if (it->z[i] < it->z[j]) {
        SwapVertices(it, i, j);
        std::swap(it->codes[(i + 1) % 3], it->codes[(j + 1) % 3]);
      }
    };
    step(0, 1);
    step(1, 2);
    step(0, 1);
  }
}

// Infinite coordinates are dropped with the ones that are not numbers: no
// plane, cut or device can use them.
bool AllFinite(const float* v, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

bool Clipped(const DepthList* l, const float* x, const float* y, int n) {
  if (!l->clip) return false;
  bool left = true, right = true, below = true, above = true;
  for (int k = 0; k < n; ++k) {
    left = left && x[k] < l->xmin;
    right = right && x[k] > l->xmax;
    below = below && y[k] < l->ymin;
    above = above && y[k] > l->ymax;
  }
  return left || right || below || above;
}

DepthItem* NextItem(DepthList* l, int32_t kind, int32_t count, int32_t object, int32_t data,
                    int32_t value) {
  DepthItem* it = Items(l) + l->count++;
  std::memset(it, 0, sizeof *it);
  it->kind = kind;
  it->count = count;
  it->object = object;
  it->data = data;
  it->value = value;
  return it;
}

// The plane of a triangle, its normal turned towards the viewer.
struct Plane {
  float a, b, c, d, tolerance;
  float At(float x, float y, float z) const { return a * x + b * y + c * z + d; }
  float DepthAt(float x, float y) const { return -(a * x + b * y + d) / c; }
};

Plane PlaneOf(const DepthItem& t) {
  const float ux = t.x[1] - t.x[0], uy = t.y[1] - t.y[0], uz = t.z[1] - t.z[0];
  const float vx = t.x[2] - t.x[0], vy = t.y[2] - t.y[0], vz = t.z[2] - t.z[0];
  Plane p;
  p.a = uy * vz - uz * vy;
  p.b = uz * vx - ux * vz;
  p.c = ux * vy - uy * vx;
  if (p.c < 0) {
    p.a = -p.a;
    p.b = -p.b;
    p.c = -p.c;
  }
  p.d = -(p.a * t.x[0] + p.b * t.y[0] + p.c * t.z[0]);
  p.tolerance = 0.0001f * (std::fabs(p.a) + std::fabs(p.b) + std::fabs(p.c) + std::fabs(p.d));
  return p;
}

bool IsTriangle(const DepthItem& it) { return it.count == 3; }

// Parameters s (on a) and t (on b) of the crossing of two segments; false
// for parallel ones.
bool CrossParameters(const float* ax, const float* ay, const float* bx, const float* by, float* s,
                     float* t) {
  const float rx = ax[1] - ax[0], ry = ay[1] - ay[0];
  const float qx = bx[1] - bx[0], qy = by[1] - by[0];
  const float det = rx * qy - ry * qx;
  if (det == 0) return false;
  const float wx = bx[0] - ax[0], wy = by[0] - ay[0];
  *s = (wx * qy - wy * qx) / det;
  *t = (wx * ry - wy * rx) / det;
  return true;
}

bool Inside(float v) { return v > 0.0001f && v < 0.9999f; }

bool SegmentsCross(const DepthItem& a, const DepthItem& b) {
  float s = 0, t = 0;
  return CrossParameters(a.x, a.y, b.x, b.y, &s, &t) && Inside(s) && Inside(t);
}

bool PointInTriangle(float px, float py, const DepthItem& t) {
  const float* x = t.x;
  const float* y = t.y;
  const float area2 = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (std::fabs(area2) < 0.0001f) return false;
  float tolerance = std::fabs(px) + std::fabs(py);
  for (int k = 0; k < 3; ++k) tolerance += std::fabs(x[k]) + std::fabs(y[k]);
  tolerance *= 0.0001f;
  for (int k = 0; k < 3; ++k) {
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const float sub = (x[i] - px) * (y[j] - py) - (x[j] - px) * (y[i] - py);
    if (!(sub / area2 > tolerance)) return false;
  }
  return true;
}

float TriangleArea(const DepthItem& t) {
  return std::fabs((t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0])) /
         2;
}

// The edge lines of a triangle as a x + b y + c, positive inside.
void EdgeLines(const DepthItem& t, float lines[3][3]) {
  const float orient =
      (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
  const float sign = orient < 0 ? -1.0f : 1.0f;
  for (int k = 0; k < 3; ++k) {
    const int n = (k + 1) % 3;
    const float a = -(t.y[n] - t.y[k]) * sign;
    const float b = (t.x[n] - t.x[k]) * sign;
    lines[k][0] = a;
    lines[k][1] = b;
    lines[k][2] = -(a * t.x[k] + b * t.y[k]);
  }
}

// The squared length of the segment clipped to a triangle; its midpoint.
float ClipSegment(float x0, float y0, float x1, float y1, const DepthItem& t, float* mx,
                  float* my) {
  float lines[3][3];
  EdgeLines(t, lines);
  for (const auto& e : lines) {
    const float f0 = e[0] * x0 + e[1] * y0 + e[2];
    const float f1 = e[0] * x1 + e[1] * y1 + e[2];
    if (f0 <= 0 && f1 <= 0) return 0;
    if (f0 <= 0 || f1 <= 0) {
      const float u = f0 / (f0 - f1);
      const float cx = x0 + u * (x1 - x0), cy = y0 + u * (y1 - y0);
      if (f0 <= 0) {
        x0 = cx;
        y0 = cy;
      } else {
        x1 = cx;
        y1 = cy;
      }
    }
  }
  *mx = (x0 + x1) / 2;
  *my = (y0 + y1) / 2;
  return (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
}

// The area of P clipped by Q, and the average of what remains.
float ClipTriangle(const DepthItem& p, const DepthItem& q, float* mx, float* my) {
  float px[9], py[9], nx[9], ny[9];
  int n = 3;
  for (int k = 0; k < 3; ++k) {
    px[k] = p.x[k];
    py[k] = p.y[k];
  }
  float lines[3][3];
  EdgeLines(q, lines);
  for (const auto& e : lines) {
    int m = 0;
    bool anyInside = false;
    for (int k = 0; k < n && m < 8; ++k) {
      const int l = (k + 1) % n;
      const float fk = e[0] * px[k] + e[1] * py[k] + e[2];
      const float fl = e[0] * px[l] + e[1] * py[l] + e[2];
      if (fk > 0) {
        anyInside = true;
        nx[m] = px[k];
        ny[m++] = py[k];
      }
      if ((fk > 0) != (fl > 0) && m < 8) {
        const float u = fk / (fk - fl);
        nx[m] = px[k] + u * (px[l] - px[k]);
        ny[m++] = py[k] + u * (py[l] - py[k]);
      }
    }
    if (!anyInside || m == 0) return 0;
    n = m > 6 ? 6 : m;
    for (int k = 0; k < n; ++k) {
      px[k] = nx[k];
      py[k] = ny[k];
    }
  }
  float twice = 0, sx = 0, sy = 0;
  for (int k = 0; k < n; ++k) {
    const int l = (k + 1) % n;
    twice += px[k] * py[l] - px[l] * py[k];
    sx += px[k];
    sy += py[k];
  }
  *mx = sx / n;
  *my = sy / n;
  return std::fabs(twice) / 2;
}

bool ProjectionsOverlap(const DepthItem& p, const DepthItem& q, float* ox, float* oy) {
  const int a = p.count, b = q.count;
  if (a == 1 && b == 3) return PointInTriangle(p.x[0], p.y[0], q);
  if (a == 3 && b == 1) return PointInTriangle(q.x[0], q.y[0], p);
  if (a == 2 && b == 2) return SegmentsCross(p, q);
  if (a == 2 && b == 3) return ClipSegment(p.x[0], p.y[0], p.x[1], p.y[1], q, ox, oy) >
                               0.001f * TriangleArea(q);
  if (a == 3 && b == 2) return ClipSegment(q.x[0], q.y[0], q.x[1], q.y[1], p, ox, oy) >
                               0.001f * TriangleArea(p);
  if (a == 3 && b == 3)
    return ClipTriangle(p, q, ox, oy) > 0.001f * (TriangleArea(p) + TriangleArea(q));
  return false;
}

// Q in front of P where the two lines cross.
bool LineInFront(const DepthItem& p, const DepthItem& q) {
  float s = 0, t = 0;
  if (!CrossParameters(p.x, p.y, q.x, q.y, &s, &t) || !Inside(s) || !Inside(t)) return false;
  const float dp = p.z[0] + s * (p.z[1] - p.z[0]);
  const float dq = q.z[0] + t * (q.z[1] - q.z[0]);
  return dq > dp;
}

// Shell sort of positions from..active-1 by largest depth, largest first;
// clears the moved flags of the sorted items.
void SortPositions(DepthList* l, int32_t from) {
  DepthItem* items = Items(l);
  int32_t* order = Order(l) + from;
  const int32_t n = l->active - from;
  if (n <= 0) return;
  for (int32_t k = 0; k < n; ++k) items[order[k]].moved = 0;
  int64_t h = 1;
  while (h < n) h = 3 * h + 1;
  for (int64_t gap = h / 3 > 0 ? h / 3 : 1;; gap /= 3) {
    for (int64_t i = gap; i < n; ++i) {
      const int32_t v = order[i];
      const float key = items[v].z[0];
      int64_t j = i;
      while (j >= gap && items[order[j - gap]].z[0] <= key) {
        order[j] = order[j - gap];
        j -= gap;
      }
      order[j] = v;
    }
    if (gap == 1) break;
  }
}

// What the ordering keeps beside the list while it runs: the position of
// every item in the order (kNowhere once it left the active range), and the
// grid that finds the items whose boxes may overlap an item's. A pair whose
// boxes do not overlap is never tested further, so searching the neighbours
// in the order of their positions reaches the decisions a scan of every
// position would.
constexpr int32_t kNowhere = INT32_MAX;

// Cuts a scene may make beyond one for each of its pieces (DrawDepthList).
constexpr int64_t kSpareCuts = 64;

struct Ordering {
  DepthList* list;
  std::vector<int32_t> position;
  BoxGrid grid;
  std::vector<int32_t> near;

  Ordering(DepthList* l, float xmin, float xmax, float ymin, float ymax)
      : list(l),
        position(size_t(l->capacity), kNowhere),
        grid(xmin, xmax, ymin, ymax, l->count, l->capacity) {}

  void Place(int32_t from, int32_t to) {
    const int32_t* order = Order(list);
    for (int32_t k = from; k < to; ++k) position[size_t(order[k])] = k;
  }
  void Forget(int32_t from, int32_t to) {
    const int32_t* order = Order(list);
    for (int32_t k = from; k < to; ++k) position[size_t(order[k])] = kNowhere;
  }
  void List(int32_t number) {
    const DepthItem& it = Items(list)[number];
    grid.Add(number, it.xmin, it.xmax, it.ymin, it.ymax);
  }
};

int32_t AppendPiece(DepthList* l, const DepthItem& piece, Ordering* o) {
  const int32_t number = l->count++;
  DepthItem* it = Items(l) + number;
  *it = piece;
  it->moved = 0;
  ComputeBox(it);
  Normalise(it);
  o->position[size_t(number)] = l->active;
  Order(l)[l->active++] = number;
  o->List(number);
  return number;
}

void Lerp(const DepthItem& t, int from, int to, float u, float* x, float* y, float* z) {
  *x = t.x[from] + u * (t.x[to] - t.x[from]);
  *y = t.y[from] + u * (t.y[to] - t.y[from]);
  *z = t.z[from] + u * (t.z[to] - t.z[from]);
}

int Sign(float v, float tolerance) { return v > tolerance ? 1 : v < -tolerance ? -1 : 0; }

// The vertex alone on its side of the plane, or -1.
int LoneVertex(const int s[3]) {
  if (s[0] == 0 && s[1] * s[2] < 0) return 1;
  if (s[0] * s[1] < 0) return s[0] * s[2] > 0 ? 1 : 0;
  if (s[0] * s[2] < 0) return 2;
  return -1;
}

// Cuts triangle B along the plane of triangle A, when A's plane passes
// through B.
bool CutTriangle(DepthList* l, const DepthItem* a, DepthItem* b, bool forced, Ordering* o) {
  const Plane plane = PlaneOf(*a);
  float value[3];
  int sign[3];
  for (int k = 0; k < 3; ++k) {
    value[k] = plane.At(b->x[k], b->y[k], b->z[k]);
    sign[k] = Sign(value[k], plane.tolerance);
  }
  const int k = LoneVertex(sign);
  if (k < 0) return false;
  if (l->capacity - l->count < 3) return false;
  const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
  const float u1 = value[k] / (value[k] - value[k1]);
  const float u2 = value[k] / (value[k] - value[k2]);
  float x1, y1, z1, x2, y2, z2;
  Lerp(*b, k, k1, u1, &x1, &y1, &z1);
  Lerp(*b, k, k2, u2, &x2, &y2, &z2);
  if (!forced) {
    float mx = 0, my = 0;
    if (ClipSegment(x1, y1, x2, y2, *a, &mx, &my) < 0.001f * TriangleArea(*a)) return false;
  }
  const DepthItem old = *b;
  b->x[k1] = x1;
  b->y[k1] = y1;
  b->z[k1] = z1;
  b->x[k2] = x2;
  b->y[k2] = y2;
  b->z[k2] = z2;
  b->codes[k1] = kEdgeHidden;
  b->moved = 0;
  ComputeBox(b);
  Normalise(b);

  DepthItem first = old;
  first.x[0] = old.x[k1];
  first.y[0] = old.y[k1];
  first.z[0] = old.z[k1];
  first.x[1] = old.x[k2];
  first.y[1] = old.y[k2];
  first.z[1] = old.z[k2];
  first.x[2] = x1;
  first.y[2] = y1;
  first.z[2] = z1;
  first.codes[0] = old.codes[k1];
  first.codes[1] = kEdgeHidden;
  first.codes[2] = old.codes[k];
  if (sign[k2] == 0) {
    AppendPiece(l, first, o);
    return true;
  }
  DepthItem second = old;
  second.x[0] = x2;
  second.y[0] = y2;
  second.z[0] = z2;
  second.x[1] = x1;
  second.y[1] = y1;
  second.z[1] = z1;
  second.x[2] = old.x[k2];
  second.y[2] = old.y[k2];
  second.z[2] = old.z[k2];
  second.codes[0] = kEdgeHidden;
  second.codes[1] = kEdgeHidden;
  second.codes[2] = old.codes[k2];
  AppendPiece(l, first, o);
  AppendPiece(l, second, o);
  return true;
}

// B cut along A's plane; where A's plane passes B by, a forced cut cuts A
// along B's plane instead. Each item keeps its place in the list: what is
// tried and fails changes nothing.
bool SplitTriangle(DepthList* l, DepthItem* a, DepthItem* b, bool forced, Ordering* o) {
  return CutTriangle(l, a, b, forced, o) || (forced && CutTriangle(l, b, a, forced, o));
}

bool SplitLine(DepthList* l, const DepthItem& a, DepthItem* b, bool forced, Ordering* o) {
  const Plane plane = PlaneOf(a);
  const float along = plane.a * (b->x[0] - b->x[1]) + plane.b * (b->y[0] - b->y[1]) +
                      plane.c * (b->z[0] - b->z[1]);
  const float t = plane.At(b->x[0], b->y[0], b->z[0]) / along;
  if (!Inside(t)) return false;
  float x, y, z;
  Lerp(*b, 0, 1, t, &x, &y, &z);
  if (!forced && !PointInTriangle(x, y, a)) return false;
  DepthItem piece = *b;
  piece.x[0] = x;
  piece.y[0] = y;
  piece.z[0] = z;
  piece.codes[0] = kEndCut;
  piece.codes[1] = b->codes[1];
  b->x[1] = x;
  b->y[1] = y;
  b->z[1] = z;
  b->codes[1] = kEndCut;
  b->moved = 0;
  ComputeBox(b);
  Normalise(b);
  AppendPiece(l, piece, o);
  return true;
}

bool SplitDepthItem(DepthList* l, int32_t an, int32_t bn, bool forced, Ordering* o) {
  DepthItem* items = Items(l);
  DepthItem* a = items + an;
  DepthItem* b = items + bn;
  if (a->count == 1 || b->count == 1) return false;
  if (a->count == 2 && b->count == 2) return false;
  if (l->capacity - l->count < 2) return false;
  if (a->count == 2) std::swap(a, b);
  if (b->count == 2) return SplitLine(l, *a, b, forced, o);
  return SplitTriangle(l, a, b, forced, o);
}

// Whether P at position r may lie over Q; false when the tests show it
// cannot. `overlapX`, `overlapY`: a point inside the overlap of two
// triangles.
bool MayObscure(const DepthItem& p, const Plane* pp, const DepthItem& q, float* ox, float* oy) {
  if (p.z[0] <= q.z[q.count - 1]) return false;
  if (!(p.xmin < q.xmax && p.xmax > q.xmin && p.ymin < q.ymax && p.ymax > q.ymin)) return false;
  if (pp) {
    bool viewerSide = true;
    for (int k = 0; k < q.count && viewerSide; ++k)
      viewerSide = pp->At(q.x[k], q.y[k], q.z[k]) >= -pp->tolerance;
    if (viewerSide) return false;
  }
  if (IsTriangle(q)) {
    const Plane qp = PlaneOf(q);
    bool behind = true;
    for (int k = 0; k < p.count && behind; ++k)
      behind = qp.At(p.x[k], p.y[k], p.z[k]) <= qp.tolerance;
    if (behind) return false;
  }
  if (p.count == 2 && q.count == 2 && LineInFront(p, q)) return false;
  return ProjectionsOverlap(p, q, ox, oy);
}

void DrawItem(const DepthItem& it, DepthPointFunction point, DepthLineFunction line,
              DepthTriangleFunction triangle, void* user) {
  switch (it.count) {
    case 1:
      if (point) point(user, it.object, it.data, it.value, it.x[0], it.y[0], it.z[0]);
      break;
    case 2:
      if (line) line(user, it.object, it.data, it.value, it.x, it.y, it.z, it.codes);
      break;
    default:
      if (triangle)
        triangle(user, it.object, it.data, it.value, it.x, it.y, it.z, it.codes,
                 it.kind == kDepthFacing);
      break;
  }
}

}  // namespace

DepthList* InitDepthList(void* memory, int64_t bytes, bool yAscending) {
  if (memory == nullptr || bytes < kDepthHeaderBytes) return nullptr;
  auto* l = static_cast<DepthList*>(memory);
  std::memset(l, 0, sizeof *l);
  const int64_t capacity = DepthListCapacity(bytes);
  l->capacity = static_cast<int32_t>(capacity > INT32_MAX ? INT32_MAX : capacity);
  l->yAscending = yAscending ? 1 : 0;
  return l;
}

void SetDepthListClip(DepthList* l, float xmin, float xmax, float ymin, float ymax) {
  if (l == nullptr) return;
  l->clip = 1;
  l->xmin = xmin;
  l->xmax = xmax;
  l->ymin = ymin;
  l->ymax = ymax;
}

int32_t DepthItemCount(const DepthList* l) { return l ? l->count : 0; }
int32_t DepthListCapacityOf(const DepthList* l) { return l ? l->capacity : 0; }

int AddDepthPoint(DepthList* l, int32_t object, int32_t data, int32_t value, float x, float y,
                  float z) {
  if (l == nullptr) return kDepthNoList;
  const float v[3] = {x, y, z};
  if (!AllFinite(v, 3)) return kDepthAdded;
  if (l->count >= l->capacity) return kDepthFull;
  if (l->clip && !(x >= l->xmin && x <= l->xmax && y >= l->ymin && y <= l->ymax))
    return kDepthAdded;
  DepthItem* it = NextItem(l, kDepthPoint, 1, object, data, value);
  it->x[0] = x;
  it->y[0] = y;
  it->z[0] = z;
  ComputeBox(it);
  return kDepthAdded;
}

int AddDepthLine(DepthList* l, int32_t object, int32_t data, int32_t value, float x0, float y0,
                 float z0, float x1, float y1, float z1) {
  if (l == nullptr) return kDepthNoList;
  const float v[6] = {x0, y0, z0, x1, y1, z1};
  if (!AllFinite(v, 6)) return kDepthAdded;
  if (l->count >= l->capacity) return kDepthFull;
  const float xs[2] = {x0, x1}, ys[2] = {y0, y1};
  if (Clipped(l, xs, ys, 2)) return kDepthAdded;
  DepthItem* it = NextItem(l, kDepthLine, 2, object, data, value);
  it->x[0] = x0;
  it->y[0] = y0;
  it->z[0] = z0;
  it->x[1] = x1;
  it->y[1] = y1;
  it->z[1] = z1;
  it->codes[0] = 0;
  it->codes[1] = 1;
  ComputeBox(it);
  return kDepthAdded;
}

int AddDepthTriangle(DepthList* l, int32_t object, int32_t data, int32_t value, const float v0[3],
                     const float v1[3], const float v2[3], bool keepFacing, bool keepBackFacing,
                     int edgeFlags) {
  if (l == nullptr) return kDepthNoList;
  if (!AllFinite(v0, 3) || !AllFinite(v1, 3) || !AllFinite(v2, 3)) return kDepthAdded;
  const float xs[3] = {v0[0], v1[0], v2[0]}, ys[3] = {v0[1], v1[1], v2[1]};
  if (Clipped(l, xs, ys, 3)) return kDepthAdded;
  const float cross = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
  const bool facing = l->yAscending ? cross < 0 : cross >= 0;
  if (facing ? !keepFacing : !keepBackFacing) return kDepthAdded;
  if (l->count >= l->capacity) return kDepthFull;
  DepthItem* it = NextItem(l, facing ? kDepthFacing : kDepthBackFacing, 3, object, data, value);
  const float* v[3] = {v0, v1, v2};
  for (int k = 0; k < 3; ++k) {
    it->x[k] = v[k][0];
    it->y[k] = v[k][1];
    it->z[k] = v[k][2];
    it->codes[k] = (edgeFlags >> k) & 1 ? kEdgeDrawn : kEdgeHidden;
  }
  ComputeBox(it);
  return kDepthAdded;
}

int AddDepthQuad(DepthList* l, int32_t object, int32_t data, int32_t value, const float v0[3],
                 const float v1[3], const float v2[3], const float v3[3], bool keepFacing,
                 bool keepBackFacing, int edgeFlags) {
  const int first = AddDepthTriangle(l, object, data, value, v0, v1, v2, keepFacing,
                                     keepBackFacing, edgeFlags & 3);
  if (first == kDepthNoList || first == kDepthFull) return first;
  const int second = ((edgeFlags >> 2) & 1) << 1 | ((edgeFlags >> 3) & 1) << 2;
  return AddDepthTriangle(l, object, data, value, v0, v2, v3, keepFacing, keepBackFacing, second);
}

void DrawDepthList(DepthList* l, DepthPointFunction point, DepthLineFunction line,
                   DepthTriangleFunction triangle, void* user) {
  if (l == nullptr) return;
  DepthItem* items = Items(l);
  int32_t* order = Order(l);
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (int32_t k = 0; k < l->count; ++k) {
    Normalise(items + k);
    order[k] = k;
    const DepthItem& it = items[k];
    xmin = k == 0 ? it.xmin : std::fmin(xmin, it.xmin);
    xmax = k == 0 ? it.xmax : std::fmax(xmax, it.xmax);
    ymin = k == 0 ? it.ymin : std::fmin(ymin, it.ymin);
    ymax = k == 0 ? it.ymax : std::fmax(ymax, it.ymax);
  }
  Ordering o(l, xmin, xmax, ymin, ymax);
  for (int32_t k = 0; k < l->count; ++k) o.List(k);
  l->active = l->count;
  SortPositions(l, 0);
  o.Place(0, l->active);
  int32_t lowest = l->active;
  int32_t r = l->active - 1;
  // Cuts the scene may make: as many as it has pieces, and a few more for
  // the smallest. A scene whose pieces lie in (nearly) one another's planes
  // would otherwise find cycles again and again, each cut starting the scan
  // anew and a forced cut trying every pair, until the list is full; past
  // the budget a cycle is drawn in the order reached, as on a full list.
  int64_t cutsLeft = int64_t{l->count} + kSpareCuts;
  const auto split = [&](int32_t an, int32_t bn, bool forced) {
    if (cutsLeft <= 0 || !SplitDepthItem(l, an, bn, forced, &o)) return false;
    --cutsLeft;
    return true;
  };

  // After a split the scan starts again from the end of the active range.
  const auto restartAfterSplit = [&](int32_t a, int32_t b) {
    r = l->active - 1;
    const int32_t from = a < b ? a : b;
    SortPositions(l, from);
    o.Place(from, l->active);
    lowest = l->active;
  };

  // The items P may lie over: those at positions below r whose boxes
  // overlap P's, nearest position first.
  std::vector<int32_t>& near = o.near;
  const auto findNear = [&](const DepthItem& p) {
    near.clear();
    if (!o.grid.Near(p.xmin, p.xmax, p.ymin, p.ymax, &near))
      for (int32_t j = 0; j < r; ++j) near.push_back(order[j]);
    const auto below = [&](int32_t q) {
      const DepthItem& it = items[q];
      return o.position[size_t(q)] < r && p.xmin < it.xmax && p.xmax > it.xmin &&
             p.ymin < it.ymax && p.ymax > it.ymin;
    };
    near.erase(std::remove_if(near.begin(), near.end(), [&](int32_t q) { return !below(q); }),
               near.end());
    std::sort(near.begin(), near.end(), [&](int32_t a, int32_t b) {
      return o.position[size_t(a)] > o.position[size_t(b)];
    });
  };

  while (r >= 0) {
    const int32_t pn = order[r];
    DepthItem& p = items[pn];
    Plane pp{};
    if (IsTriangle(p)) pp = PlaneOf(p);
    int32_t obscured = -1;
    bool restarted = false;
    findNear(p);
    for (const int32_t qn : near) {
      const DepthItem& q = items[qn];
      float ox = 0, oy = 0;
      if (!MayObscure(p, IsTriangle(p) ? &pp : nullptr, q, &ox, &oy)) continue;
      if (split(pn, qn, false)) {
        restartAfterSplit(pn, qn);
        restarted = true;
        break;
      }
      if (IsTriangle(p) && IsTriangle(q)) {
        const Plane qp = PlaneOf(q);
        if (qp.DepthAt(ox, oy) >= pp.DepthAt(ox, oy)) continue;
      }
      obscured = o.position[size_t(qn)];
      break;
    }
    if (restarted) continue;

    if (obscured >= 0) {
      const int32_t j = obscured;
      const int32_t qn = order[j];
      if (!items[qn].moved) {
        if (j < lowest) lowest = j;
        for (int32_t k = j; k < r; ++k) order[k] = order[k + 1];
        order[r] = qn;
        o.Place(j, r + 1);
        p.moved = 1;
        continue;
      }
      // A cycle: cut it, or draw P as it is.
      bool cut = false;
      for (int32_t k = j; k >= 0 && !cut && cutsLeft > 0; --k) {
        const int32_t other = order[k];
        if (items[other].moved && split(pn, other, true)) {
          restartAfterSplit(pn, other);
          cut = true;
        }
      }
      // Else a cut of any two pieces of the cycle (those from Q's position
      // on): a cut of pieces outside it leaves it as it is.
      for (int32_t a = r - 1; a >= j && !cut && cutsLeft > 0; --a)
        for (int32_t b = a - 1; b >= j && !cut; --b) {
          const int32_t an = order[a], bn = order[b];
          if (split(an, bn, true)) {
            restartAfterSplit(an, bn);
            cut = true;
          }
        }
      if (cut) continue;
    }

    // A drawn item leaves the active range, so that the scan a cut starts
    // again never reaches it: it would be drawn again, and every cut would
    // draw everything drawn before it once more.
    DrawItem(items[order[r]], point, line, triangle, user);
    o.Forget(r, l->active);
    l->active = r;
    if (lowest < r) {
      SortPositions(l, lowest);
      o.Place(lowest, l->active);
    }
    lowest = l->active;
    --r;
  }
}

}  // namespace oxe
