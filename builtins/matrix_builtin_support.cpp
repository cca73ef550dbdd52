// Argument reading, result pushes and result reshuffling shared by
// the matrix builtins of the core library.
#include "builtins/matrix_builtin_support.h"

#include <cstring>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"

namespace oxe::matrix_builtins {

// Wraps the engine's argument getter and matrix push so that builtins handle stack matrices as
// MatrixArg descriptors. FetchMatrix is the checked read; MatrixAt repeats it without a status,
// and PushResult uses that to describe what it has just pushed. The last three helpers work on
// bare row-major planes and never touch the stack.
int FetchMatrix(InterpContext* ctx, int depth, WrongType report, MatrixArg* a) {
  const int status = GetRealMatrixArg(ctx, depth, &a->rows, &a->columns, &a->re, &a->im);
  // Only the wrong-type status is translated; other refusals pass through under either mode.
  if (status == kWrongType && report == WrongType::kAsBuiltin) return kWrongTypeBuiltin;
  return status;
}

int FetchSquareMatrix(InterpContext* ctx, int depth, WrongType report, MatrixArg* a) {
  if (const int status = FetchMatrix(ctx, depth, report, a)) return status;
  return a->square() ? kOk : kNonSquare;
}

MatrixArg MatrixAt(InterpContext* ctx, int depth) {
  MatrixArg a;
  // The status is dropped, so the depth must hold an argument that already passed FetchMatrix or a
  // pushed matrix.
  GetRealMatrixArg(ctx, depth, &a.rows, &a.columns, &a.re, &a.im);
  return a;
}

int PushResult(InterpContext* ctx, int rows, int columns, bool complex, MatrixArg* out) {
  double *re = nullptr, *im = nullptr;
  if (const int status = PushMatrix(ctx, rows, columns, &re, complex ? &im : nullptr))
    return status;
  // Read back rather than filled from the request, since a 0-by-5 request yields a 0-by-0 matrix.
  if (out) *out = MatrixAt(ctx, 0);
  return kOk;
}

int PushZeroResult(InterpContext* ctx, int rows, int columns, bool complex, MatrixArg* out) {
  MatrixArg r;
  if (const int status = PushResult(ctx, rows, columns, complex, &r)) return status;
  // One fill from `re` covers both planes, which relies on the imaginary plane directly following
  // the real one.
  const int64_t units = r.count() * (r.complex() ? 2 : 1);
  if (units > 0) std::memset(r.re, 0, sizeof(double) * size_t(units));
  if (out) *out = r;
  return kOk;
}

void SpreadOntoDiagonal(double* a, int n) {
  for (int i = n - 1; i >= 0; --i) {
    // Saved before the clearing because row 0 is the value list itself. With n = 3, rows 2 and 1
    // fill a[6..8] and a[3..5], leaving a[0..2] intact until last.
    const double value = a[i];
    double* row = a + int64_t{i} * n;
    for (int j = n - 1; j >= 0; --j) row[j] = 0.0;
    row[i] = value;
  }
}

void SetDiagonal(double* a, int n, const double* d) {
  std::memset(a, 0, sizeof(double) * size_t(int64_t{n} * n));
  for (int i = 0; i < n; ++i) a[int64_t{i} * n + i] = d[i];
}

void CopyColumns(const double* from, int fromColumns, int first, int count, double* to,
                 int toColumns, int at, int rows) {
  // Each row's block is contiguous, so one memcpy moves it; source and target blocks must not
  // overlap.
  for (int i = 0; i < rows; ++i)
    std::memcpy(to + int64_t{i} * toColumns + at, from + int64_t{i} * fromColumns + first,
                sizeof(double) * size_t(count));
}

}  // namespace oxe::matrix_builtins
