// Bowyer-Watson triangulation: points enter one by one; every simplex whose
// circumsphere strictly holds the new point is removed, and the hole is
// filled with simplices joining the point to the hole's boundary facets.
//
// Every simplex lists its vertices in the one global order in which they
// entered (the enclosing simplex's vertices first, then the points in index
// order), so two simplices sharing a facet list it as the same sequence and
// facets match by plain comparison.
#include "numerics/triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/tasks/user_break.h"
#include "linalg/svd.h"
#include "numerics/builtin_support.h"

namespace oxe {
namespace {

// Singular values below this share of the largest (times d^2) count as zero.
constexpr double kRankTolerance = 1.1102230246251565e-12;  // 5000 * 2^-52

// The simplex records and the boundary list, laid out in the free data
// stack above the values of the call.
struct Work {
  int d = 0;
  int64_t capacity = 0;  // simplex records, and boundary facets
  double* scratch = nullptr;
  double* centres = nullptr;
  double* radii = nullptr;
  int32_t* vertices = nullptr;
  int32_t* facets = nullptr;
  int64_t simplices = 0;
  int64_t facetCount = 0;

  int32_t* Vertices(int64_t s) const { return vertices + s * (d + 1); }
  int32_t* Facet(int64_t f) const { return facets + f * d; }
};

bool LayOutWork(InterpContext* ctx, int d, int64_t needed, Work* w) {
  int bytes = 0;
  void* address = nullptr;
  GetFreeDataSpace(ctx, &bytes, &address);
  const int64_t scratchBytes = 8 * CircumsphereScratchDoubles(d);
  if (bytes < scratchBytes) return false;
  int64_t capacity = (bytes - scratchBytes) / (16 * int64_t{d} + 12);
  // Indices of the records stay within 32 bits.
  capacity = std::min<int64_t>(capacity, INT32_MAX / (d + 1));
  if (capacity < needed) return false;
  auto* base = static_cast<double*>(address);
  w->d = d;
  w->capacity = capacity;
  w->scratch = base;
  w->centres = base + CircumsphereScratchDoubles(d);
  w->radii = w->centres + capacity * d;
  w->vertices = reinterpret_cast<int32_t*>(w->radii + capacity);
  w->facets = w->vertices + capacity * (d + 1);
  return true;
}

// Appends the facet, or removes it when it is already there: a facet seen
// twice lies between two removed simplices, inside the hole.
bool ToggleFacet(Work* w, const int32_t* facet) {
  const int d = w->d;
  for (int64_t f = 0; f < w->facetCount; ++f) {
    if (std::memcmp(w->Facet(f), facet, sizeof(int32_t) * d) == 0) {
      std::memmove(w->Facet(f), w->Facet(f + 1), sizeof(int32_t) * d * (w->facetCount - f - 1));
      --w->facetCount;
      return true;
    }
  }
  if (w->facetCount >= w->capacity) return false;
  std::memcpy(w->Facet(w->facetCount++), facet, sizeof(int32_t) * d);
  return true;
}

// The simplex that encloses every point: a corner far below the points and
// d further vertices far along each axis. A coordinate of no spread gives it
// zero height along that axis; the circumspheres still come out finite.
void EncloseAll(double* points, int m, int d, Work* w) {
  for (int j = 0; j < d; ++j) {
    double lo = points[j], hi = points[j];
    for (int i = 1; i < m; ++i) {
      const double x = points[int64_t{i} * d + j];
      if (x < lo) lo = x;
      if (x > hi) hi = x;
    }
    const double low = lo - 100000 * (hi - lo);
    const double high = hi + 3 * (hi - low);
    for (int k = 0; k <= d; ++k)
      points[int64_t{m + k} * d + j] = k == j ? low + d * (high - low) : low;
    w->centres[j] = (low + high) / 2;
  }
  for (int k = 0; k <= d; ++k) w->vertices[k] = m + k;
  w->radii[0] = INFINITY;
  w->simplices = 1;
}

// Inserts point i; 3 when the records run out, 501 when the user asks to
// stop afterwards.
int InsertPoint(InterpContext* ctx, const double* points, int i, Work* w) {
  const int d = w->d;
  const double* x = points + int64_t{i} * d;
  w->facetCount = 0;
  // The circumsphere scratch is idle while the hole is cut: it holds the facet.
  auto* f = reinterpret_cast<int32_t*>(w->scratch);
  for (int64_t s = 0; s < w->simplices; ++s) {
    const double* c = w->centres + s * d;
    double sum = 0;
    for (int j = 0; j < d; ++j) sum += (x[j] - c[j]) * (x[j] - c[j]);
    if (!(sum < w->radii[s])) continue;
    int32_t* v = w->Vertices(s);
    for (int k = 0; k <= d; ++k) {
      // Facet k leaves out vertex k and keeps the others' order.
      for (int t = 0, n = 0; t <= d; ++t)
        if (t != k) f[n++] = v[t];
      if (!ToggleFacet(w, f)) return kDataOverflow;
    }
    v[0] = -1;  // removed
  }
  int64_t kept = 0;
  for (int64_t s = 0; s < w->simplices; ++s) {
    if (w->Vertices(s)[0] < 0) continue;
    if (kept != s) {
      std::memcpy(w->Vertices(kept), w->Vertices(s), sizeof(int32_t) * (d + 1));
      std::memcpy(w->centres + kept * d, w->centres + s * d, sizeof(double) * d);
      w->radii[kept] = w->radii[s];
    }
    ++kept;
  }
  w->simplices = kept;
  for (int64_t f = 0; f < w->facetCount; ++f) {
    if (w->simplices >= w->capacity) return kDataOverflow;
    int32_t* v = w->Vertices(w->simplices);
    std::memcpy(v, w->Facet(f), sizeof(int32_t) * d);
    v[d] = i;
    SimplexCircumsphere(points, d, v, w->centres + w->simplices * d, w->radii + w->simplices,
                        w->scratch);
    ++w->simplices;
  }
  return PollUserBreak(ctx) ? kHalted : kOk;
}

// Triangulates the m points of X (at depth 0) and pushes T, and the hull
// mask below it when asked; X stays. On a refusal the stacks are as before.
int Triangulate(InterpContext* ctx, bool withHull) {
  int m = 0, d = 0;
  double* x = nullptr;
  int status = GetRealMatrixArg(ctx, 0, &m, &d, &x, nullptr);
  if (status != kOk) return AsBuiltinStatus(status);
  const StackMark mark(ctx);
  if (withHull) {
    const int32_t dims[2] = {m, 1};
    uint8_t* hull = nullptr;
    status = PushLogicalArray(ctx, 2, dims, &hull);
    if (status != kOk) return mark.Restore(ctx, status);
    if (m > 0) std::memset(hull, 0, static_cast<size_t>(m));
  }
  if (m == 0 || d == 0 || m < d + 1) {
    status = PushEmptyMatrix(ctx);
    return status == kOk ? kOk : mark.Restore(ctx, status);
  }
  // The points followed by the vertices of the enclosing simplex.
  double* points = nullptr;
  if (int64_t{m} + d + 1 > INT32_MAX / d) return mark.Restore(ctx, kObjectTooLarge);
  status = PushMatrix(ctx, m + d + 1, d, &points, nullptr);
  if (status != kOk) return mark.Restore(ctx, status);
  GetRealMatrixArg(ctx, withHull ? 2 : 1, nullptr, nullptr, &x, nullptr);
  std::memcpy(points, x, sizeof(double) * m * d);
  Work w;
  if (!LayOutWork(ctx, d, int64_t{m} + d, &w)) return mark.Restore(ctx, kDataOverflow);
  EncloseAll(points, m, d, &w);
  for (int i = 0; i < m; ++i) {
    status = InsertPoint(ctx, points, i, &w);
    if (status != kOk) return mark.Restore(ctx, status);
  }
  // Simplices touching the enclosing simplex go; their points are the hull.
  uint8_t* hull = nullptr;
  if (withHull) {
    void* bytes = nullptr;
    int size = 0;
    GetIntegerArrayArg(ctx, 1, nullptr, nullptr, nullptr, &size, nullptr, &bytes);
    hull = static_cast<uint8_t*>(bytes);
  }
  int64_t kept = 0;
  for (int64_t s = 0; s < w.simplices; ++s) {
    const int32_t* v = w.Vertices(s);
    bool outer = false;
    for (int k = 0; k <= d; ++k) outer = outer || v[k] >= m;
    if (outer) {
      for (int k = 0; k <= d && hull; ++k)
        if (v[k] < m) hull[v[k]] = 1;
      continue;
    }
    std::memmove(w.Vertices(kept++), v, sizeof(int32_t) * (d + 1));
  }
  // The surviving vertex lists move to the far end of the free space, out
  // of the way of T, which is pushed in place of the extended points.
  int freeBytes = 0;
  void* freeAddress = nullptr;
  const size_t listBytes = sizeof(int32_t) * static_cast<size_t>(kept) * (d + 1);
  GetFreeDataSpace(ctx, &freeBytes, &freeAddress);
  auto* lists = reinterpret_cast<int32_t*>(static_cast<unsigned char*>(freeAddress) + freeBytes -
                                           listBytes);
  std::memmove(lists, w.vertices, listBytes);
  DeleteValues(ctx, 0, 1);
  if (kept == 0) {
    status = PushEmptyMatrix(ctx);
    return status == kOk ? kOk : mark.Restore(ctx, status);
  }
  GetFreeDataSpace(ctx, &freeBytes, &freeAddress);
  const int64_t tBytes = 8 * kept * (d + 1);
  if (tBytes + 64 > static_cast<int64_t>(freeBytes) - static_cast<int64_t>(listBytes))
    return mark.Restore(ctx, kDataOverflow);
  double* t = nullptr;
  status = PushMatrix(ctx, static_cast<int>(kept), d + 1, &t, nullptr);
  if (status != kOk) return mark.Restore(ctx, status);
  for (int64_t s = 0; s < kept; ++s)
    for (int k = 0; k <= d; ++k) t[s * (d + 1) + k] = lists[s * (d + 1) + k] + 1.0;
  return kOk;
}

}  // namespace

int64_t CircumsphereScratchDoubles(int d) {
  const int64_t n = d;
  return n / 2 + 1 + n * n + 2 * n + (n + 1) * n * (n + 1) / 2;
}

void SimplexCircumsphere(const double* points, int d, const int32_t* vertices, double* centre,
                         double* squaredRadius, double* scratch) {
  const int rows = (d + 1) * d / 2;
  double* a = scratch;
  double* rhs = a + int64_t{rows} * d;
  double* sigma = rhs + rows;
  double* v = sigma + d;
  double* svdScratch = v + int64_t{d} * d;
  // (p_a - p_b) . c = (|p_a|^2 - |p_b|^2) / 2 for every pair of vertices.
  int row = 0;
  for (int i = 0; i <= d; ++i) {
    for (int k = i + 1; k <= d; ++k, ++row) {
      const double* p = points + int64_t{vertices[i]} * d;
      const double* q = points + int64_t{vertices[k]} * d;
      double sum = 0;
      for (int j = 0; j < d; ++j) {
        a[int64_t{row} * d + j] = p[j] - q[j];
        sum += (p[j] + q[j]) * (p[j] - q[j]);
      }
      rhs[row] = sum / 2;
    }
  }
  SvdReal(a, rows, d, sigma, v, svdScratch);
  const double cut = d * sigma[0] * d * kRankTolerance;
  int rank = 0;
  while (rank < d && sigma[rank] > cut) ++rank;
  for (int j = 0; j < d; ++j) centre[j] = 0;
  for (int k = 0; k < rank; ++k) {
    double t = 0;
    for (int r = 0; r < rows; ++r) t += a[int64_t{r} * d + k] * rhs[r];
    t /= sigma[k];
    for (int j = 0; j < d; ++j) centre[j] += v[int64_t{j} * d + k] * t;
  }
  if (squaredRadius) {
    const double* p = points + int64_t{vertices[0]} * d;
    double sum = 0;
    for (int j = 0; j < d; ++j) sum += (centre[j] - p[j]) * (centre[j] - p[j]);
    *squaredRadius = sum;
  }
}

int PushPointsFromXY(InterpContext* ctx, int depthX, int depthY) {
  int nx = 0, ny = 0;
  double *x = nullptr, *y = nullptr;
  int status = GetDoubleArrayArg(ctx, depthX, nullptr, nullptr, &nx, &x, nullptr);
  if (status == kOk) status = GetDoubleArrayArg(ctx, depthY, nullptr, nullptr, &ny, &y, nullptr);
  if (status != kOk) return AsBuiltinStatus(status);
  if (nx != ny) return kIncompatibleSize;
  double* xy = nullptr;
  status = PushMatrix(ctx, nx, 2, &xy, nullptr);
  if (status != kOk) return status;
  GetDoubleArrayArg(ctx, depthX + 1, nullptr, nullptr, nullptr, &x, nullptr);
  GetDoubleArrayArg(ctx, depthY + 1, nullptr, nullptr, nullptr, &y, nullptr);
  for (int i = 0; i < nx; ++i) {
    xy[2 * i] = x[i];
    xy[2 * i + 1] = y[i];
  }
  return kOk;
}

int DelaunaynTriangulation(InterpContext* ctx) { return Triangulate(ctx, true); }

int DelaunaynBuiltin(InterpContext* ctx, int, int nargout, intptr_t) {
  const int status = Triangulate(ctx, nargout >= 2);
  if (status != kOk) return status;
  DeleteValues(ctx, nargout >= 2 ? 2 : 1, 1);
  return kOk;
}

int DelaunayBuiltin(InterpContext* ctx, int, int nargout, intptr_t) {
  const StackMark mark(ctx);
  int status = PushPointsFromXY(ctx, 1, 0);
  if (status != kOk) return status;
  status = Triangulate(ctx, nargout >= 2);
  if (status != kOk) return mark.Restore(ctx, status);
  const int outputs = nargout >= 2 ? 2 : 1;
  DeleteValues(ctx, outputs, 3);
  return kOk;
}

}  // namespace oxe
