// The singular-value builtins: svd, rank, cond, pinv, orth and null.
//
// The real kernel overwrites its matrix with the left factor and is always
// run on something that may be destroyed: a copy in the scratch when the
// argument must survive (svd), or the argument itself once every push and
// every scratch unit is secured and the argument is deleted afterwards
// anyway (rank, cond, pinv). The complex kernel may give up, so it always
// works on a copy: a refusal then finds the arguments as they were.
#include "builtins/singular_value_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "builtins/matrix_builtin_support.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "linalg/svd.h"

namespace oxe {
namespace {

using matrix_builtins::FetchMatrix;
using matrix_builtins::MatrixArg;
using matrix_builtins::MatrixAt;
using matrix_builtins::PushResult;
using matrix_builtins::PushZeroResult;
using matrix_builtins::WrongType;

// Default tolerances relative to max(m, n) * s[0].
constexpr double kRankTolerance = 1e-12;
constexpr double kPinvTolerance = 1.1102230246251565e-12;  // 5000 * 2^-52

// The arguments of rank, pinv, orth and null: positional ones by depth, the
// first first, and the tolerance given by position or as tol= (-1 when
// neither).
struct TolArgs {
  int depth[2] = {-1, -1};
  int count = 0;  // positional arguments
  double tol = -1;
};

// Walks the arguments, skipping each named argument (its marker, then its
// value just above). tol= is read first; any other named argument is 130,
// more than `maxPositional` positional ones 124; a positional tolerance
// overrides the named one.
int ReadTolArgs(InterpContext* ctx, int nargin, int maxPositional, TolArgs* args) {
  const auto isMarker = [&](int depth) {
    return depth >= 1 && IsNamedMarker(EntryAtDepth(ctx, depth)->flags);
  };
  const int tolName = ctx->idTol;
  int tolDepth = -1;
  for (int depth = nargin - 1; depth >= 0; --depth)
    if (isMarker(depth)) {
      if (tolDepth < 0 && tolName != 0 && EntryAtDepth(ctx, depth)->aux == tolName)
        tolDepth = depth - 1;
      --depth;
    }
  if (tolDepth >= 0)
    if (const int status = GetRealScalarArg(ctx, tolDepth, &args->tol)) return status;
  for (int depth = nargin - 1; depth >= 0; --depth) {
    if (isMarker(depth)) {
      if (depth - 1 != tolDepth) return kUnknownNamedArg;
      --depth;
      continue;
    }
    if (args->count < 2) args->depth[args->count] = depth;
    ++args->count;
  }
  if (const int status = CheckArgCount(args->count, 1, maxPositional)) return status;
  if (args->count == 2)
    if (const int status = GetRealScalarArg(ctx, args->depth[1], &args->tol)) return status;
  return kOk;
}

// The list of n singular values of the m-by-n matrix at `depth`, descending,
// zeros for the missing ones when m < n, in scratch taken here (so: after
// every push). The real kernel destroys the matrix.
int SingularValueList(InterpContext* ctx, int depth, double** values) {
  const MatrixArg a = MatrixAt(ctx, depth);
  const int64_t m = a.rows, n = a.columns;
  const int64_t units = a.complex() ? n + 4 * m * n + 5 * n + 1 : 2 * n;
  double* s = nullptr;
  if (const int status = TakeScratch(ctx, units, &s)) return status;
  if (m == 0)
    std::fill(s, s + n, 0.0);
  else if (a.complex())
    SingularValuesComplex(a.re, a.im, a.rows, a.columns, s, s + n);
  else
    SvdReal(a.re, a.rows, a.columns, s, nullptr, s + n);
  *values = s;
  return kOk;
}

double DefaultTolerance(int m, int n, const double* values, double factor) {
  return m == 0 || n == 0 ? 0.0 : std::max(m, n) * values[0] * factor;
}

// The leading columns of the identity into `to` (rows-by-columns).
void IdentityColumns(double* to, int rows, int columns) {
  std::fill(to, to + int64_t{rows} * columns, 0.0);
  for (int i = 0; i < std::min(rows, columns); ++i) to[int64_t{i} * columns + i] = 1;
}

// [U, S, V] of the m-by-n matrix at depth `nargin - 1`, economy size when
// asked: V (n-by-d), S (c-by-d) and U (m-by-c) pushed in that order, then
// the arguments deleted below them.
int SvdFactors(InterpContext* ctx, int nargin, bool economy) {
  const MatrixArg a0 = MatrixAt(ctx, nargin - 1);
  const int m = a0.rows, n = a0.columns;
  const bool complex = a0.complex();
  const int c = economy && n < m ? n : m;  // columns of U
  const int d = economy && m < n ? m : n;  // columns of V
  const StackMark mark(ctx);
  MatrixArg v, s, u;
  if (const int status = PushResult(ctx, n, d, complex, &v)) return status;
  if (const int status = PushZeroResult(ctx, c, d, false, &s)) return mark.Restore(ctx, status);
  if (const int status = PushResult(ctx, m, c, complex, &u)) return mark.Restore(ctx, status);
  const int k = std::min(c, d);
  if (m == 0 || n == 0) {
    // No values: the factors are the leading columns of identities.
    if (u.count() > 0) {
      IdentityColumns(u.re, u.rows, u.columns);
      if (complex) std::fill(u.im, u.im + u.count(), 0.0);
    }
    if (v.count() > 0) {
      IdentityColumns(v.re, v.rows, v.columns);
      if (complex) std::fill(v.im, v.im + v.count(), 0.0);
    }
    DeleteValues(ctx, 3, nargin);
    return kOk;
  }
  const int64_t mn = int64_t{m} * n;
  double* values = nullptr;
  if (complex) {
    if (const int status =
            TakeScratch(ctx, n + 2 * mn + SvdComplexScratchSize(m, n, c, d), &values))
      return mark.Restore(ctx, status);
    const MatrixArg a = MatrixAt(ctx, nargin + 2);
    double* copy = values + n;
    std::memcpy(copy, a.re, sizeof(double) * size_t(2 * mn));
    if (!SvdComplex(copy, copy + mn, m, n, values, u.re, u.im, c, v.re, v.im, d, copy + 2 * mn))
      return mark.Restore(ctx, kNoConvergence);
  } else {
    // The kernel sees no more rows than columns: a tall matrix is taken
    // transposed, and its factors trade places.
    const bool transposed = n < m;
    const int r = std::min(m, n), g = std::max(m, n);
    const int64_t gg = int64_t{g} * g;
    if (const int status = TakeScratch(ctx, gg + 3 * int64_t{g} + IntUnits(g) + mn, &values))
      return mark.Restore(ctx, status);
    double* w = values + g;           // right factor, g-by-g
    double* left = w + gg;            // the copy, r-by-g, becomes the left factor
    double* work = left + mn;         // g doubles, then g integers
    const MatrixArg a = MatrixAt(ctx, nargin + 2);
    if (transposed) {
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) left[int64_t{j} * m + i] = a.re[int64_t{i} * n + j];
    } else {
      std::memcpy(left, a.re, sizeof(double) * size_t(mn));
    }
    SvdReal(left, r, g, values, w, work);
    double* fromU = transposed ? w : left;
    double* fromV = transposed ? left : w;
    matrix_builtins::CopyColumns(fromU, g, 0, c, u.re, c, 0, m);
    matrix_builtins::CopyColumns(fromV, g, 0, d, v.re, d, 0, n);
  }
  for (int i = 0; i < k; ++i) s.re[int64_t{i} * d + i] = values[i];
  DeleteValues(ctx, 3, nargin);
  return kOk;
}

// Replaces the `nargin` arguments by one real scalar computed from the
// singular value list of the matrix at `depth`: the scalar is pushed first,
// so that nothing can refuse once the kernel has run.
template <typename FromValues>
int ScalarOfValues(InterpContext* ctx, int nargin, int depth, FromValues fromValues) {
  const StackMark mark(ctx);
  if (const int status = PushRealScalar(ctx, 0)) return status;
  const MatrixArg a = MatrixAt(ctx, depth + 1);
  double* values = nullptr;
  if (a.rows > 0 && a.columns > 0)
    if (const int status = SingularValueList(ctx, depth + 1, &values))
      return mark.Restore(ctx, status);
  MatrixAt(ctx, 0).re[0] = fromValues(a.rows, a.columns, values);
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

bool IsMinusOneExactly(double x) {
  const double minusOne = -1.0;
  return std::memcmp(&x, &minusOne, sizeof x) == 0;
}

// orth (range) and null (null space) from the full decomposition of a copy
// of the argument: the columns of U of the values above tol, or the columns
// of V of the others.
int RangeOrNullBasis(InterpContext* ctx, int nargin, bool range) {
  TolArgs args;
  if (const int status = ReadTolArgs(ctx, nargin, 1, &args)) return status;
  const StackMark mark(ctx);
  if (const int status = DuplicateValues(ctx, args.depth[0], 1)) return status;
  if (const int status = SvdBuiltin(ctx, 1, 3, 0)) return mark.Restore(ctx, status);
  // V, S, U with U on top.
  const MatrixArg s = MatrixAt(ctx, 1);
  double tol = args.tol;
  if (IsMinusOneExactly(tol) && s.count() > 0)
    tol = std::max(s.rows, s.columns) * s.re[0] * kRankTolerance;
  int r = 0;
  while (r < s.rows && r < s.columns && s.re[int64_t{r} * s.columns + r] > tol) ++r;
  const int from = range ? 0 : 2;  // U or V
  const MatrixArg f = MatrixAt(ctx, from);
  const int first = range ? 0 : r;
  const int count = range ? r : f.columns - r;
  MatrixArg basis;
  if (const int status = PushResult(ctx, f.rows, count, f.complex(), &basis))
    return mark.Restore(ctx, status);
  if (basis.count() > 0) {
    const MatrixArg g = MatrixAt(ctx, from + 1);
    matrix_builtins::CopyColumns(g.re, g.columns, first, count, basis.re, count, 0, g.rows);
    if (g.complex())
      matrix_builtins::CopyColumns(g.im, g.columns, first, count, basis.im, count, 0, g.rows);
  }
  DeleteValues(ctx, 1, 3 + nargin);
  return kOk;
}

}  // namespace

int SvdBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (!((nargin == 1 && nargout <= 1) || nargout == 3)) return kTooFewArgout;
  if (const int status = CheckArgSignature(ctx, nargin, "C*")) return status;
  bool economy = false;
  if (nargin == 2) {
    uint8_t full = 1;
    if (const int status = GetBoolArg(ctx, 0, &full)) return status;
    economy = !full;
  }
  MatrixArg a;
  if (const int status = FetchMatrix(ctx, nargin - 1, WrongType::kPassOn, &a)) return status;
  if (nargout == 3) return SvdFactors(ctx, nargin, economy);
  // The values alone: the min(m, n) leading entries of the list.
  const int k = std::min(a.rows, a.columns);
  const StackMark mark(ctx);
  MatrixArg s;
  if (const int status = PushResult(ctx, k, 1, false, &s)) return status;
  if (k > 0) {
    double* values = nullptr;
    if (const int status = SingularValueList(ctx, 1, &values)) return mark.Restore(ctx, status);
    std::memcpy(MatrixAt(ctx, 0).re, values, sizeof(double) * size_t(k));
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int RankBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, "$C[r")) return status;
  TolArgs args;
  if (const int status = ReadTolArgs(ctx, nargin, 2, &args)) return status;
  MatrixArg a;
  if (const int status = FetchMatrix(ctx, args.depth[0], WrongType::kPassOn, &a)) return status;
  double tol = args.tol;
  return ScalarOfValues(ctx, nargin, args.depth[0], [&](int m, int n, const double* values) {
    if (!(tol >= 0)) tol = DefaultTolerance(m, n, values, kRankTolerance);
    double count = 0;
    for (int i = 0; i < n && m > 0; ++i)
      if (values[i] > tol) ++count;
    return count;
  });
}

int CondBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  MatrixArg a;
  if (const int status = FetchMatrix(ctx, 0, WrongType::kAsBuiltin, &a)) return status;
  return ScalarOfValues(ctx, nargin, 0, [](int m, int n, const double* values) {
    if (m == 0 || n == 0) return 0.0;
    const double smallest = values[n - 1];
    if (smallest == 0 || std::isnan(smallest)) return std::numeric_limits<double>::infinity();
    return values[0] / smallest;
  });
}

int PinvBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, "$C[r")) return status;
  TolArgs args;
  if (const int status = ReadTolArgs(ctx, nargin, 2, &args)) return status;
  MatrixArg a;
  if (const int status = FetchMatrix(ctx, args.depth[0], WrongType::kPassOn, &a)) return status;
  const int m = a.rows, n = a.columns;
  const bool complex = a.complex();
  const StackMark mark(ctx);
  MatrixArg p;
  if (const int status = PushZeroResult(ctx, n, m, complex, &p)) return status;
  if (m == 0 || n == 0) {
    DeleteValues(ctx, 1, nargin);
    return kOk;
  }
  const int depthA = args.depth[0] + 1;
  const int64_t mn = int64_t{m} * n;
  // U (m-by-k) and V (n-by-k) with their row strides, k the columns formed.
  const int k = complex ? std::min(m, n) : n;
  double *values = nullptr, *ur = nullptr, *ui = nullptr, *vr = nullptr, *vi = nullptr;
  if (complex) {
    const int64_t factors = 2 * int64_t{k} * (m + n);
    if (const int status = TakeScratch(
            ctx, n + factors + 2 * mn + SvdComplexScratchSize(m, n, k, k), &values))
      return mark.Restore(ctx, status);
    ur = values + n;
    ui = ur + int64_t{m} * k;
    vr = ui + int64_t{m} * k;
    vi = vr + int64_t{n} * k;
    double* copy = vi + int64_t{n} * k;
    const MatrixArg a1 = MatrixAt(ctx, depthA);
    std::memcpy(copy, a1.re, sizeof(double) * size_t(2 * mn));
    if (!SvdComplex(copy, copy + mn, m, n, values, ur, ui, k, vr, vi, k, copy + 2 * mn))
      return mark.Restore(ctx, kNoConvergence);
  } else {
    if (const int status =
            TakeScratch(ctx, 2 * int64_t{n} + int64_t{n} * n + IntUnits(n), &values))
      return mark.Restore(ctx, status);
    vr = values + n;
    // The argument goes anyway: its storage takes the left factor.
    ur = MatrixAt(ctx, depthA).re;
    SvdReal(ur, m, n, values, vr, vr + int64_t{n} * n);
  }
  double tol = args.tol;
  if (!(tol >= 0)) tol = DefaultTolerance(m, n, values, kPinvTolerance);
  int q = 0;
  while (q < k && values[q] > tol) {
    values[q] = 1 / values[q];
    ++q;
  }
  // P = V diag(1/s) U^H over the first q columns: each row of V scaled by
  // the reciprocals, then dotted with each row of U.
  p = MatrixAt(ctx, 0);
  for (int r = 0; r < n; ++r) {
    double* vRe = vr + int64_t{r} * k;
    double* vIm = complex ? vi + int64_t{r} * k : nullptr;
    for (int j = 0; j < q; ++j) {
      vRe[j] *= values[j];
      if (vIm) vIm[j] *= values[j];
    }
    for (int c = 0; c < m; ++c) {
      const double* uRe = ur + int64_t{c} * k;
      double re = 0;
      if (!complex) {
        for (int j = 0; j < q; ++j) re += vRe[j] * uRe[j];
        p.re[int64_t{r} * m + c] = re;
        continue;
      }
      const double* uIm = ui + int64_t{c} * k;
      double im = 0;
      for (int j = 0; j < q; ++j) {
        re += vRe[j] * uRe[j] + vIm[j] * uIm[j];
        im += vIm[j] * uRe[j] - vRe[j] * uIm[j];
      }
      p.re[int64_t{r} * m + c] = re;
      p.im[int64_t{r} * m + c] = im;
    }
  }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

int OrthBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  return RangeOrNullBasis(ctx, nargin, true);
}

int NullBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (nargin == 0) return PushNull(ctx);
  return RangeOrNullBasis(ctx, nargin, false);
}

}  // namespace oxe
