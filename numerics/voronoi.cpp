// Voronoi diagrams from the Delaunay triangulation: the vertices are the
// simplices' circumcentres, and a point's cell gathers the centres of the
// simplices it belongs to, with the vertex at infinity for points on the
// boundary.
#include <cmath>
#include <cstring>

#include "base/sorts.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/tasks/user_break.h"
#include "numerics/builtin_support.h"
#include "base/math_constants.h"
#include "numerics/triangulation.h"

namespace oxe {
namespace {

// Sorts the vertex at infinity after every finite angle in [0, 2 pi).
constexpr double kInfiniteVertexAngle = 10;

// The cell on top, its vertices counter-clockwise around the point (px, py)
// from the positive x direction; an open cell gets its vertex at infinity in
// the widest angular gap, the first gap of at least pi.
void OrderCell(double* cell, int n, const double* v, int d, double px, double py,
               double* angles) {
  for (int k = 0; k < n; ++k) {
    const int row = static_cast<int>(cell[k]);
    if (row == 1) {
      angles[k] = kInfiniteVertexAngle;
      continue;
    }
    const double* c = v + int64_t{row - 1} * d;
    double a = std::atan2(c[1] - py, c[0] - px);
    if (a < 0) a += kTwoPi;
    angles[k] = a;
  }
  ShellSortDoublesWithIndex(angles, cell, n, 1, false);
  if (n < 2 || angles[n - 1] != kInfiniteVertexAngle) return;
  int j = 1;
  while (j < n - 1 && angles[j] - angles[j - 1] < M_PI) ++j;
  std::memmove(cell + j + 1, cell + j, sizeof(double) * static_cast<size_t>(n - 1 - j));
  cell[j] = 1;
}

// With X, the hull mask and T on top, pushes V and, for two outputs, C
// below it; the three stay. On a refusal the stacks are as they were.
int PushVoronoi(InterpContext* ctx, int nargout, bool orderCells) {
  const StackMark mark(ctx);
  int m = 0, d = 0, s = 0, columns = 0;
  double *x = nullptr, *t = nullptr;
  GetRealMatrixArg(ctx, 2, &m, &d, &x, nullptr);
  GetRealMatrixArg(ctx, 0, &s, &columns, &t, nullptr);
  // Fewer than d + 1 points (or points of no volume) span no simplex.
  if (columns != d + 1 || s == 0) return kIncompatibleSize;
  double* v = nullptr;
  int status = PushMatrix(ctx, s + 1, d, &v, nullptr);
  if (status != kOk) return status;
  const int64_t sphereUnits = CircumsphereScratchDoubles(d) + (d + 2) / 2;
  void* scratch = nullptr;
  if (TakeScratch(ctx, sphereUnits, &scratch) != kOk)
    return mark.Restore(ctx, kDataOverflow);
  GetRealMatrixArg(ctx, 3, nullptr, nullptr, &x, nullptr);
  GetRealMatrixArg(ctx, 1, nullptr, nullptr, &t, nullptr);
  auto* sphere = static_cast<double*>(scratch);
  auto* vertices = reinterpret_cast<int32_t*>(sphere + CircumsphereScratchDoubles(d));
  for (int j = 0; j < d; ++j) v[j] = INFINITY;
  for (int k = 0; k < s; ++k) {
    for (int j = 0; j <= d; ++j) vertices[j] = static_cast<int32_t>(t[int64_t{k} * (d + 1) + j]) - 1;
    SimplexCircumsphere(x, d, vertices, v + int64_t{k + 1} * d, nullptr, sphere);
  }
  if (nargout < 2) return kOk;

  // Per point: its simplex count, a fill count and a start offset, then the
  // simplex numbers grouped by point, in increasing order.
  const int64_t entries = int64_t{s} * (d + 1);
  const int64_t listUnits = (3 * int64_t{m} + entries) / 2 + 1;
  if (TakeScratch(ctx, listUnits, &scratch) != kOk)
    return mark.Restore(ctx, kDataOverflow);
  auto* count = static_cast<int32_t*>(scratch);
  int32_t* fill = count + m;
  int32_t* start = fill + m;
  int32_t* list = start + m;
  std::memset(count, 0, sizeof(int32_t) * 2 * static_cast<size_t>(m));
  for (int64_t e = 0; e < entries; ++e) ++count[static_cast<int>(t[e]) - 1];
  for (int p = 0, sum = 0; p < m; ++p) {
    start[p] = sum;
    sum += count[p];
  }
  for (int k = 0; k < s; ++k)
    for (int j = 0; j <= d; ++j) {
      const int p = static_cast<int>(t[int64_t{k} * (d + 1) + j]) - 1;
      list[start[p] + fill[p]++] = k;
    }
  const int64_t scratchBytes = 8 * listUnits;
  for (int p = 0; p < m; ++p) {
    const uint8_t* hull = nullptr;
    void* bytes = nullptr;
    int size = 0;
    GetIntegerArrayArg(ctx, 2 + p, nullptr, nullptr, nullptr, &size, nullptr, &bytes);
    hull = static_cast<const uint8_t*>(bytes);
    const int open = hull[p] ? 1 : 0;
    const int n = count[p] + open;
    // The row and, when ordering, its angles must stay clear of the lists.
    int freeBytes = 0;
    GetFreeDataSpace(ctx, &freeBytes, nullptr);
    if (int64_t{freeBytes} - scratchBytes < 16 * int64_t{n} + 64)
      return mark.Restore(ctx, kDataOverflow);
    double* row = nullptr;
    status = PushMatrix(ctx, 1, n, &row, nullptr);
    if (status != kOk) return mark.Restore(ctx, status);
    if (open) row[0] = 1;
    for (int k = 0; k < count[p]; ++k) row[open + k] = list[start[p] + k] + 2.0;
    if (orderCells && d == 2 && n > 0) {
      void* angles = nullptr;
      GetFreeDataSpace(ctx, &freeBytes, &angles);
      GetRealMatrixArg(ctx, 1 + p, nullptr, nullptr, &v, nullptr);
      GetRealMatrixArg(ctx, 4 + p, nullptr, nullptr, &x, nullptr);
      OrderCell(row, n, v, d, x[2 * p], x[2 * p + 1], static_cast<double*>(angles));
    }
    if (PollUserBreak(ctx)) return mark.Restore(ctx, kHalted);
  }
  status = MakeList(ctx, m, false, nullptr, 0);
  if (status != kOk) return mark.Restore(ctx, status);
  RollValues(ctx, 2, 1);
  return kOk;
}

}  // namespace

int VoronoinBuiltin(InterpContext* ctx, int, int nargout, intptr_t) {
  int status = CheckArgSignature(ctx, 1, nullptr);
  if (status != kOk) return status;
  if (GetRealMatrixArg(ctx, 0, nullptr, nullptr, nullptr, nullptr) != kOk) return kWrongTypeBuiltin;
  const StackMark mark(ctx);
  status = DelaunaynTriangulation(ctx);
  if (status != kOk) return status;
  status = PushVoronoi(ctx, nargout, false);
  if (status != kOk) return mark.Restore(ctx, status);
  DeleteValues(ctx, nargout >= 2 ? 2 : 1, 3);
  return kOk;
}

int VoronoiBuiltin(InterpContext* ctx, int, int nargout, intptr_t) {
  const StackMark mark(ctx);
  int status = PushPointsFromXY(ctx, 1, 0);
  if (status != kOk) return status;
  status = DelaunaynTriangulation(ctx);
  if (status == kOk) status = PushVoronoi(ctx, nargout, true);
  if (status != kOk) return mark.Restore(ctx, status);
  DeleteValues(ctx, nargout >= 2 ? 2 : 1, 5);
  return kOk;
}

}  // namespace oxe
