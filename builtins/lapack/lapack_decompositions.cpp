// QR with and without column pivoting, Cholesky, Hessenberg reduction and
// balancing by scaling.
#include <cstdint>

#include "builtins/lapack/lapack_builtins.h"
#include "builtins/lapack/lapack_frame.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "linalg/lapack/layout.h"

namespace oxe::lapack {
namespace {


// The sizes of one qr call; q is the number of columns of Q.
struct QrShape {
  // mn is the smaller of the two sizes and so the number of reflectors the factorisation yields;
  // tau has one entry for each.
  int m = 0, n = 0, mn = 0;
  bool economy = false, pivoting = false;
  // A 5 x 2 matrix has a Q of 5 columns in full size and 2 in economy size; for a 2 x 5 matrix
  // both give 2.
  int q() const { return economy ? mn : m; }
};

// The third output of a pivoting qr: the column order as a row (economy
// size, pushed now) or as a permutation matrix (pushed before the
// factorisation, filled here); then R, Q, E in output order.
int WritePermutation(InterpContext* ctx, const QrShape& s, const Int* jpvt, double* eRe) {
  // The economy E was not kept from the placeholders, which were deleted together with the
  // argument, so it is pushed here on top of R and Q. Its entries stay 1-based, as LAPACK returns
  // them.
  if (s.economy) {
    if (const int status = PushMatrix(ctx, 1, s.n, &eRe, nullptr)) return status;
    for (int j = 0; j < s.n; ++j) eRe[j] = jpvt[j];
  } else {
    for (int64_t k = 0; k < int64_t{s.n} * s.n; ++k) eRe[k] = 0.0;
    // Column j of A*E is column jpvt[j] of A, and values are stored row by row. With n = 3 and
    // jpvt = 3, 1, 2 the ones land at offsets 6, 1 and 5.
    for (int j = 0; j < s.n; ++j) eRe[int64_t{jpvt[j] - 1} * s.n + j] = 1.0;
  }
  // Both branches arrive with R, Q and E lying in that order from the bottom. The two-output form
  // skips this function, as R below Q is already its final order.
  RollValues(ctx, 3, 2);
  return kOk;
}

}  // namespace

int QrBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, "C[i")) return status;
  // An absent second argument counts as 1, the full size; only a value equal to 0 selects the
  // economy size.
  double fullValue = 1.0;
  if (nargin == 2)
    if (const int status = GetRealScalarArg(ctx, 0, &fullValue)) return status;
  PlainMatrix a;
  if (const int status = FetchMatrix(ctx, nargin - 1, &a)) return status;
  const int outs = nargout < 1 ? 1 : nargout;
  QrShape s;
  s.m = a.rows;
  s.n = a.columns;
  s.mn = s.m < s.n ? s.m : s.n;
  s.economy = nargin == 2 && fullValue == 0.0;
  s.pivoting = outs == 3;
  // The truth value goes first; a refusal puts it back.
  if (nargin == 2) DeleteValues(ctx, 0, 1);
  // The mark is taken after the truth value was deleted, so restoring it brings back the matrix
  // alone and the value has to be pushed again.
  const auto refuse = [&](const StackMark& mark, int status) {
    mark.Restore(ctx);
    if (nargin == 2) PushRealScalar(ctx, fullValue);
    return status;
  };
  const StackMark mark(ctx);
  // An argument without rows stays in place as one result, and the loop adds the other outs - 1
  // empty ones.
  if (s.m == 0) {
    for (int k = 1; k < outs; ++k)
      if (const int status = PushEmptyMatrix(ctx)) return refuse(mark, status);
    return kOk;
  }
  const bool complex = a.complex();
  const int64_t m = s.m, n = s.n, mn = s.mn;
  double *qRe = nullptr, *qIm = nullptr, *eRe = nullptr;
  // Q's placeholder is m x m even in economy size. It holds the room below the work buffers into
  // which the final results are written.
  if (outs >= 2)
    if (const int status = PushMatrix(ctx, s.m, s.m, &qRe, complex ? &qIm : nullptr))
      return refuse(mark, status);
  if (outs == 3)
    if (const int status = PushMatrix(ctx, s.economy ? 1 : s.n, s.n, &eRe, nullptr))
      return refuse(mark, status);
  // The placeholders lie above the argument now, so it is fetched again at its new depth.
  FetchMatrix(ctx, outs - 1, &a);
  FreeArea area(ctx);
  const size_t element = complex ? sizeof(Complex) : sizeof(double);
  // Workspace: the factorisation's (n, or 3n real / 4n complex with
  // pivoting) and, with Q formed, the generator's (q columns).
  int64_t workMin = Max(s.pivoting ? (complex ? 4 : 3) * n : n, 1);
  if (outs >= 2) workMin = Max(workMin, s.q());
  // Q is formed in the same buffer and can need m columns where A has fewer: a 5 x 2 matrix takes
  // 25 elements, not 10.
  const int64_t packedCount = m * Max(m, n);
  int64_t offset = (packedCount + mn) * element;
  // The 4-byte pivot indices are rounded up to a multiple of 8 bytes, 12 becoming 16 for n = 3, so
  // that the doubles after them stay aligned. The complex routine also takes 2n doubles of rwork.
  if (s.pivoting) offset += ((4 * n + 7) & ~int64_t{7}) + (complex ? 16 * n : 0);
  int64_t required = offset + workMin * element;
  // The real form asks for room for 3n doubles of workspace even without pivoting. A 3 x 3 matrix
  // with one output needs (9 + 3 + 9) * 8 = 168 bytes.
  if (!complex) required = Max(required, (packedCount + mn + Max(3 * n, 1)) * 8);
  if (const int status = area.Require(ctx, required)) return refuse(mark, status);
  Int info = 0;
  const Int mi = s.m, ni = s.n, mni = s.mn, qi = s.q();
  if (complex) {
    Complex* packed = area.Take<Complex>(packedCount);
    Complex* tau = area.Take<Complex>(mn);
    Int* jpvt = s.pivoting ? area.Take<Int>(n) : nullptr;
    double* rwork = s.pivoting ? area.Take<double>(2 * n) : nullptr;
    // All the room left becomes workspace; taking zero elements then only yields its address.
    const Int lwork = area.Rest<Complex>();
    Complex* work = area.Take<Complex>(0);
    PackComplex(a.re, a.im, s.m, s.n, packed);
    if (s.pivoting) {
      // A zero entry leaves the column free to be exchanged; a nonzero one would make the routine
      // move that column to the front.
      for (int j = 0; j < s.n; ++j) jpvt[j] = 0;
      zgeqpf_(&mi, &ni, packed, &mi, jpvt, tau, work, rwork, &info);
    } else {
      zgeqrf_(&mi, &ni, packed, &mi, tau, work, &lwork, &info);
    }
    // One output returns the packed factorisation whole: R on and above the diagonal, the
    // reflector vectors below it.
    if (outs == 1) {
      UnpackComplex(packed, s.m, s.n, a.re, a.im);
      return kOk;
    }
    const int rRows = s.economy ? s.mn : s.m;
    // The argument and its placeholders make way for the smaller results. R (mn x n) and Q (m x
    // mn) fit where A and the m x m placeholder lay, so the pushes do not reach the factorisation
    // in the buffer.
    if (s.economy) {
      DeleteValues(ctx, 0, outs);
      if (const int status = PushMatrix(ctx, rRows, s.n, &a.re, &a.im)) return status;
      if (const int status = PushMatrix(ctx, s.m, s.mn, &qRe, &qIm)) return status;
    }
    // R has to be copied out first, because the next call overwrites the buffer with Q.
    UnpackUpperComplexLd(packed, s.m, rRows, s.n, a.re, a.im);
    zung2r_(&mi, &qi, &mni, packed, &mi, tau, work, &info);
    UnpackComplex(packed, s.m, s.q(), qRe, qIm);
    return outs == 3 ? WritePermutation(ctx, s, jpvt, eRe) : kOk;
  }
  double* packed = area.Take<double>(packedCount);
  double* tau = area.Take<double>(mn);
  Int* jpvt = s.pivoting ? area.Take<Int>(n) : nullptr;
  const Int lwork = area.Rest<double>();
  double* work = area.Take<double>(0);
  PackReal(a.re, s.m, s.n, packed);
  if (s.pivoting) {
    for (int j = 0; j < s.n; ++j) jpvt[j] = 0;
    // This routine takes no workspace length and relies on the 3n doubles counted in the request.
    dgeqpf_(&mi, &ni, packed, &mi, jpvt, tau, work, &info);
  } else {
    dgeqrf_(&mi, &ni, packed, &mi, tau, work, &lwork, &info);
  }
  if (outs == 1) {
    UnpackReal(packed, s.m, s.n, a.re);
    return kOk;
  }
  const int rRows = s.economy ? s.mn : s.m;
  if (s.economy) {
    DeleteValues(ctx, 0, outs);
    if (const int status = PushMatrix(ctx, rRows, s.n, &a.re, nullptr)) return status;
    if (const int status = PushMatrix(ctx, s.m, s.mn, &qRe, nullptr)) return status;
  }
  UnpackUpperRealLd(packed, s.m, rRows, s.n, a.re);
  // Q's qi columns are built from mni reflectors: 5 columns from 2 for a full-size 5 x 2 matrix.
  dorgqr_(&mi, &qi, &mni, packed, &mi, tau, work, &lwork, &info);
  UnpackReal(packed, s.m, s.q(), qRe);
  return outs == 3 ? WritePermutation(ctx, s, jpvt, eRe) : kOk;
}

int CholBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  PlainMatrix a;
  if (const int status = FetchSquareArgument(ctx, nargin, &a)) return status;
  const Int n = a.rows;
  if (n == 0) return kOk;
  const int64_t nn = int64_t{n} * n;
  FreeArea area(ctx);
  Int info = 0;
  // Only the upper triangle is read, and the argument changes only after
  // the factorisation succeeded.
  if (a.complex()) {
    if (const int status = area.Require(ctx, 16 * nn)) return status;
    Complex* buffer = area.Take<Complex>(nn);
    PackComplex(a.re, a.im, n, n, buffer);
    // The trailing 1 is the length of the "U" string, which Fortran expects as a hidden argument.
    zpotrf_("U", &n, buffer, &n, &info, 1);
    // A positive info is the order of the first leading minor that is not positive: for [1 2; 2 1]
    // the second pivot is 1 - 4 = -3, so info is 2.
    if (info > 0) return kBadArg;
    UnpackUpperComplex(buffer, n, n, a.re, a.im);
    return kOk;
  }
  if (const int status = area.Require(ctx, 8 * nn)) return status;
  double* buffer = area.Take<double>(nn);
  PackReal(a.re, n, n, buffer);
  dpotrf_("U", &n, buffer, &n, &info, 1);
  if (info > 0) return kBadArg;
  // The routine leaves A's old elements below the diagonal of the buffer, so only the upper
  // triangle is taken from it.
  UnpackUpperReal(buffer, n, n, a.re);
  return kOk;
}

int HessBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  PlainMatrix a;
  if (const int status = FetchSquareArgument(ctx, nargin, &a)) return status;
  const Int n = a.rows;
  const bool withP = nargout >= 2;
  if (n == 0) return withP ? PushEmptyMatrix(ctx) : kOk;
  const int64_t n64 = n, nn = n64 * n64;
  const StackMark mark(ctx);
  double *pRe = nullptr, *pIm = nullptr;
  if (withP)
    if (const int status = PushMatrix(ctx, n, n, &pRe, a.complex() ? &pIm : nullptr))
      return status;
  FetchMatrix(ctx, withP ? 1 : 0, &a);
  FreeArea area(ctx);
  // The range 1 to n reduces the whole matrix, as no balancing came before.
  const Int ilo = 1, ihi = n;
  Int info = 0;
  if (a.complex()) {
    const int64_t k = withP ? 2 : 1;
    if (const int status = area.Require(ctx, (k * nn + n64 + Max(2 * n64, 1)) * 16 + 8 * n64))
      return mark.Restore(ctx, status);
    Complex* buffer = area.Take<Complex>(nn);
    Complex* tau = area.Take<Complex>(n64 - 1);
    const Int lwork = area.Rest<Complex>();
    Complex* work = area.Take<Complex>(0);
    PackComplex(a.re, a.im, n, n, buffer);
    zgehrd_(&n, &ilo, &ihi, buffer, &n, tau, work, &lwork, &info);
    UnpackComplex(buffer, n, n, a.re, a.im);
    // The reflectors lie below the first subdiagonal and are not part of H. For n = 4 this clears
    // elements (2,0), (3,0) and (3,1), counted from 0.
    for (int i = 2; i < n; ++i)
      for (int j = 0; j < i - 1; ++j) a.re[i * n64 + j] = a.im[i * n64 + j] = 0.0;
    if (withP) {
      // P is generated from the reflectors still in the buffer; the zeros above were written to
      // the result only.
      zunghr_(&n, &ilo, &ihi, buffer, &n, tau, work, &lwork, &info);
      UnpackComplex(buffer, n, n, pRe, pIm);
    }
    return kOk;
  }
  // For n = 3 this is 9 + 3 + 3 - 1 = 14 doubles: the matrix, two reflector factors and three of
  // workspace.
  if (const int status = area.Require(ctx, (nn + n64 + Max(n64, 1) - 1) * 8))
    return mark.Restore(ctx, status);
  double* buffer = area.Take<double>(nn);
  double* tau = area.Take<double>(n64 - 1);
  const Int lwork = area.Rest<double>();
  double* work = area.Take<double>(0);
  PackReal(a.re, n, n, buffer);
  dgehrd_(&n, &ilo, &ihi, buffer, &n, tau, work, &lwork, &info);
  UnpackReal(buffer, n, n, a.re);
  for (int i = 2; i < n; ++i)
    for (int j = 0; j < i - 1; ++j) a.re[i * n64 + j] = 0.0;
  if (withP) {
    dorghr_(&n, &ilo, &ihi, buffer, &n, tau, work, &lwork, &info);
    UnpackReal(buffer, n, n, pRe);
  }
  return kOk;
}

int BalanceBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  PlainMatrix a;
  if (const int status = FetchSquareArgument(ctx, nargin, &a)) return status;
  const Int n = a.rows;
  const bool withT = nargout >= 2;
  if (n == 0) return withT ? PushEmptyMatrix(ctx) : kOk;
  const int64_t n64 = n, nn = n64 * n64;
  const StackMark mark(ctx);
  // The scale factors are real, so T has no imaginary plane even for a complex matrix.
  double* tRe = nullptr;
  if (withT)
    if (const int status = PushMatrix(ctx, n, n, &tRe, nullptr)) return status;
  FetchMatrix(ctx, withT ? 1 : 0, &a);
  FreeArea area(ctx);
  Int ilo = 0, ihi = 0, info = 0;
  double* scale = nullptr;
  // Scaling only: the balanced matrix keeps the rows and columns in place.
  if (a.complex()) {
    if (const int status = area.Require(ctx, 16 * nn + 8 * n64)) return mark.Restore(ctx, status);
    Complex* buffer = area.Take<Complex>(nn);
    scale = area.Take<double>(n64);
    PackComplex(a.re, a.im, n, n, buffer);
    zgebal_("S", &n, buffer, &n, &ilo, &ihi, scale, &info, 1);
    UnpackComplex(buffer, n, n, a.re, a.im);
  } else {
    if (const int status = area.Require(ctx, 8 * (nn + n64))) return mark.Restore(ctx, status);
    double* buffer = area.Take<double>(nn);
    scale = area.Take<double>(n64);
    PackReal(a.re, n, n, buffer);
    dgebal_("S", &n, buffer, &n, &ilo, &ihi, scale, &info, 1);
    UnpackReal(buffer, n, n, a.re);
  }
  // T is the diagonal matrix of the scale factors, and the balanced matrix equals inv(T) * A * T.
  if (withT) UnpackDiagonalReal(scale, n, n, tRe);
  return kOk;
}

}  // namespace oxe::lapack
