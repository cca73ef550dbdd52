// LU-based builtins: lu, inv, det and rcond, and the pseudo-inverse by
// least squares against the identity.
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


// A null im makes the output real, so the real P can be pushed beside complex factors.
int PushOutput(InterpContext* ctx, int n, bool complex, double** re, double** im) {
  return PushMatrix(ctx, n, n, re, complex ? im : nullptr);
}

// The scalar result pushed above the argument, which goes only when the push
// succeeded: a refusal leaves the argument.
int ReplaceByScalar(InterpContext* ctx, double re, double im) {
  // The push lands in the space where the scratch buffers lie, so the result comes in as plain
  // doubles, already read out of them.
  if (const int status = PushComplexScalar(ctx, re, im)) return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

}  // namespace

// Results end with L on top (or the packed factors when one output is asked for), then U, then P
// at the bottom. info is not read after the factorization: a positive value reports an exactly
// zero pivot, and getrf has still completed the factors.
int LuBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  PlainMatrix a;
  if (const int status = FetchSquareArgument(ctx, nargin, &a)) return status;
  const int n = a.rows;
  const int outs = nargout < 1 ? 1 : nargout;
  // A refusal below drops the results pushed so far through this mark. The argument is still
  // intact then, because its storage is written or deleted after the last step that can refuse.
  const StackMark mark(ctx);
  if (n == 0) {
    // The empty argument itself stands as one result, so outs - 1 more are pushed.
    for (int k = 1; k < outs; ++k)
      if (const int status = PushEmptyMatrix(ctx)) return mark.Restore(ctx, status);
    return kOk;
  }
  // The product is formed in 64 bits because n * n leaves the int range from n = 46341 on.
  const int64_t nn = int64_t{n} * n;
  double *pRe = nullptr, *uRe = nullptr, *uIm = nullptr, *lRe = nullptr, *lIm = nullptr;
  if (a.complex()) {
    if (outs == 3)
      if (const int status = PushOutput(ctx, n, false, &pRe, nullptr))
        return mark.Restore(ctx, status);
    if (outs >= 2)
      if (const int status = PushOutput(ctx, n, true, &uRe, &uIm))
        return mark.Restore(ctx, status);
    if (const int status = PushOutput(ctx, n, true, &lRe, &lIm)) return mark.Restore(ctx, status);
    // The argument now lies under outs results, so its planes are fetched again at that depth.
    FetchMatrix(ctx, outs, &a);
    FreeArea area(ctx);
    // The matrix takes 16 bytes per element; the 16n bytes beside it cover two 4-byte index arrays
    // and the alignment between them. For n = 3 that is 192 bytes, of which 172 are used.
    if (const int status = area.Require(ctx, (2 * int64_t{n} + 2 * nn) * 8))
      return mark.Restore(ctx, status);
    Complex* buffer = area.Take<Complex>(nn);
    Int* ipiv = area.Take<Int>(n);
    int32_t* perm = area.Take<int32_t>(n);
    PackComplex(a.re, a.im, n, n, buffer);
    Int info = 0;
    zgetrf_(&n, &n, buffer, &n, ipiv, &info);
    if (outs == 1) {
      UnpackComplex(buffer, n, n, lRe, lIm);
    } else {
      PivotsToPermutation(ipiv, n, perm);
      UnpackUpperComplex(buffer, n, n, uRe, uIm);
      // getrf leaves U's diagonal in the buffer and does not store the ones of L. U must be copied
      // out first, because this overwrites its diagonal so that the unpacking of L finds ones
      // there.
      for (int i = 0; i < n; ++i) buffer[i + int64_t{n} * i] = {1.0, 0.0};
      if (outs == 2) {
        UnpackLowerPermutedComplex(buffer, n, perm, lRe, lIm);
      } else {
        UnpackLowerComplex(buffer, n, n, n, lRe, lIm);
        for (int64_t k = 0; k < nn; ++k) pRe[k] = 0.0;
        // Each i sets a single one: with n = 2 and perm = {1, 0}, elements 1 and 2 are set.
        for (int i = 0; i < n; ++i) pRe[int64_t{i} * n + perm[i]] = 1.0;
      }
    }
    DeleteValues(ctx, outs, 1);
    return kOk;
  }
  // A real matrix's own storage takes the deepest result.
  if (outs == 3)
    if (const int status = PushOutput(ctx, n, false, &uRe, nullptr))
      return mark.Restore(ctx, status);
  if (outs >= 2)
    if (const int status = PushOutput(ctx, n, false, &lRe, nullptr))
      return mark.Restore(ctx, status);
  // The argument's storage will take P for three outputs, U for two and the packed factors for
  // one, so outs - 1 results lie above it.
  FetchMatrix(ctx, outs - 1, &a);
  FreeArea area(ctx);
  if (const int status = area.Require(ctx, (2 * int64_t{n} + nn) * 8))
    return mark.Restore(ctx, status);
  double* buffer = area.Take<double>(nn);
  Int* ipiv = area.Take<Int>(n);
  int32_t* perm = area.Take<int32_t>(n);
  // Once the values are copied into the buffer, a.re is free to be overwritten by a result.
  PackReal(a.re, n, n, buffer);
  Int info = 0;
  dgetrf_(&n, &n, buffer, &n, ipiv, &info);
  if (outs == 1) {
    UnpackReal(buffer, n, n, a.re);
    return kOk;
  }
  PivotsToPermutation(ipiv, n, perm);
  if (outs == 2) {
    UnpackUpperReal(buffer, n, n, a.re);
    for (int i = 0; i < n; ++i) buffer[i + int64_t{n} * i] = 1.0;
    UnpackLowerPermutedReal(buffer, n, perm, lRe);
    return kOk;
  }
  UnpackLowerReal(buffer, n, n, n, lRe);
  // The buffer's diagonal must survive for U, which is copied out next, so the ones go straight
  // into L.
  for (int i = 0; i < n; ++i) lRe[int64_t{i} * n + i] = 1.0;
  UnpackUpperReal(buffer, n, n, uRe);
  for (int64_t k = 0; k < nn; ++k) a.re[k] = 0.0;
  for (int i = 0; i < n; ++i) a.re[int64_t{i} * n + perm[i]] = 1.0;
  return kOk;
}

int InvBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  PlainMatrix a;
  if (const int status = FetchSquareArgument(ctx, nargin, &a)) return status;
  const int n = a.rows;
  if (n == 0) return kOk;
  const int64_t nn = int64_t{n} * n;
  FreeArea area(ctx);
  Int info = 0;
  if (a.complex()) {
    if (const int status = area.Require(ctx, 32 * nn + 4 * int64_t{n})) return status;
    Complex* matrix = area.Take<Complex>(nn);
    Complex* identity = area.Take<Complex>(nn);
    Int* ipiv = area.Take<Int>(n);
    PackComplex(a.re, a.im, n, n, matrix);
    PackIdentityComplex(n, identity);
    zgesv_(&n, &n, matrix, &n, ipiv, identity, &n, &info);
    // A positive info means an exactly zero pivot: gesv then computes no solution, and the result
    // is a matrix of infinities.
    if (info <= 0) {
      UnpackComplex(identity, n, n, a.re, a.im);
      return kOk;
    }
    // The infinities fill the real plane alone, so the imaginary plane is dropped and a singular
    // complex matrix gives a real result.
    FillInfinity(a.re, nn);
    return DropImaginaryPart(ctx);
  }
  if (const int status = area.Require(ctx, 16 * nn + 4 * int64_t{n})) return status;
  double* matrix = area.Take<double>(nn);
  double* identity = area.Take<double>(nn);
  Int* ipiv = area.Take<Int>(n);
  PackReal(a.re, n, n, matrix);
  PackIdentityReal(n, identity);
  dgesv_(&n, &n, matrix, &n, ipiv, identity, &n, &info);
  if (info <= 0)
    UnpackReal(identity, n, n, a.re);
  else
    FillInfinity(a.re, nn);
  return kOk;
}

// Multiplies the diagonal of U and flips the sign for an odd number of row interchanges. A
// singular matrix needs no test of info, because its zero pivot enters the product.
int DetBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  PlainMatrix a;
  if (const int status = FetchSquareArgument(ctx, nargin, &a)) return status;
  const int n = a.rows;
  if (n == 0) return ReplaceByScalar(ctx, 1.0, 0.0);
  const int64_t nn = int64_t{n} * n;
  FreeArea area(ctx);
  Int info = 0;
  if (a.complex()) {
    if (const int status = area.Require(ctx, 16 * nn + 4 * int64_t{n})) return status;
    Complex* buffer = area.Take<Complex>(nn);
    Int* ipiv = area.Take<Int>(n);
    PackComplex(a.re, a.im, n, n, buffer);
    zgetrf_(&n, &n, buffer, &n, ipiv, &info);
    double re = 1.0, im = 0.0;
    int swaps = 0;
    for (int i = 0; i < n; ++i) {
      const Complex d = buffer[i + int64_t{n} * i];
      // The new real part waits in r because the next line still needs the old re.
      const double r = re * d.re - im * d.im;
      im = re * d.im + im * d.re;
      re = r;
      if (ipiv[i] != i + 1) ++swaps;
    }
    if (swaps % 2 != 0) {
      re = -re;
      im = -im;
    }
    return ReplaceByScalar(ctx, re, im);
  }
  if (const int status = area.Require(ctx, 8 * nn + 4 * int64_t{n})) return status;
  double* buffer = area.Take<double>(nn);
  Int* ipiv = area.Take<Int>(n);
  PackReal(a.re, n, n, buffer);
  dgetrf_(&n, &n, buffer, &n, ipiv, &info);
  double d = 1.0;
  int swaps = 0;
  for (int i = 0; i < n; ++i) {
    d *= buffer[i + int64_t{n} * i];
    // Pivots count from 1, so row i stayed in place when ipiv[i] is i + 1. For the 2-by-2 matrix
    // with rows 0 1 and 1 0, ipiv is {2, 2}: one swap, a diagonal product of 1 and a determinant
    // of -1.
    if (ipiv[i] != i + 1) ++swaps;
  }
  if (swaps % 2 != 0) d = -d;
  return ReplaceByScalar(ctx, d, 0.0);
}

// Estimates the reciprocal condition number in the 1-norm from the LU factors. The norm must be
// taken before getrf, which overwrites the matrix with its factors.
int RcondBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  PlainMatrix a;
  if (const int status = FetchSquareArgument(ctx, nargin, &a)) return status;
  const int n = a.rows;
  if (n == 0) return ReplaceByScalar(ctx, 1.0, 0.0);
  const int64_t nn = int64_t{n} * n;
  FreeArea area(ctx);
  Int info = 0;
  double rcond = 0.0;
  const char* norm = "1";
  if (a.complex()) {
    // The n + 3 counts the matrix, 2n complex work elements and 2n doubles, which equal n complex
    // elements; the last term is the pivots.
    if (const int status = area.Require(ctx, 16 * int64_t{n} * (n + 3) + 4 * int64_t{n}))
      return status;
    Complex* buffer = area.Take<Complex>(nn);
    Complex* work = area.Take<Complex>(2 * int64_t{n});
    double* rwork = area.Take<double>(2 * int64_t{n});
    Int* ipiv = area.Take<Int>(n);
    PackComplex(a.re, a.im, n, n, buffer);
    const double anorm = zlange_(norm, &n, &n, buffer, &n, rwork, 1);
    zgetrf_(&n, &n, buffer, &n, ipiv, &info);
    zgecon_(norm, &n, buffer, &n, &anorm, &rcond, work, rwork, &info, 1);
  } else {
    if (const int status = area.Require(ctx, 8 * int64_t{n} * (n + 4) + 4 * int64_t{n}))
      return status;
    double* buffer = area.Take<double>(nn);
    double* work = area.Take<double>(4 * int64_t{n});
    Int* ipiv = area.Take<Int>(n);
    PackReal(a.re, n, n, buffer);
    const double anorm = dlange_(norm, &n, &n, buffer, &n, work, 1);
    dgetrf_(&n, &n, buffer, &n, ipiv, &info);
    // gecon takes no pivots, so their array serves here as its integer workspace. The trailing 1
    // is the hidden length of the character argument.
    dgecon_(norm, &n, buffer, &n, &anorm, &rcond, work, ipiv, &info, 1);
  }
  return ReplaceByScalar(ctx, rcond, 0.0);
}

int PinvBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, "C[r")) return status;
  // A negative value stands for no tolerance given and selects the default below; an explicit 0 is
  // kept.
  double tol = -1.0;
  if (nargin == 2)
    if (const int status = GetRealScalarArg(ctx, 0, &tol)) return status;
  // The tolerance, when present, lies on top, which puts the matrix at depth 1 instead of 0.
  const int depth = nargin - 1;
  PlainMatrix a;
  if (const int status = FetchMatrix(ctx, depth, &a)) return status;
  const int m = a.rows, n = a.columns;
  if (a.empty()) {
    DeleteValues(ctx, 0, depth);
    return kOk;
  }
  // A wide matrix is passed as its (conjugate) transpose, so gelss always gets mx rows and mn
  // columns. The solution is transposed back on unpacking: a 2-by-3 argument is solved as 3-by-2.
  const int mx = m > n ? m : n, mn = m < n ? m : n;
  const bool wide = m < n;
  // A NaN tolerance fails the comparison and takes the default.
  const double rcondLimit = tol >= 0.0 ? tol : mx * kEpsilon;
  const int64_t mx64 = mx, mn64 = mn;
  // The result goes above the arguments before the room is measured, so
  // that a refusal at any point leaves them.
  const StackMark mark(ctx);
  double *pRe = nullptr, *pIm = nullptr;
  if (const int status = PushMatrix(ctx, n, m, &pRe, a.complex() ? &pIm : nullptr))
    return status;
  FetchMatrix(ctx, depth + 1, &a);
  FreeArea area(ctx);
  Int rank = 0, info = 0;
  if (a.complex()) {
    // RWORK holds 5 mn doubles, as the routine documents.
    if (const int status = area.Require(ctx, 16 * mx64 * (mx64 + mn64 + 1) + 80 * mn64))
      return mark.Restore(ctx, status);
    Complex* matrix = area.Take<Complex>(mx64 * mn64);
    Complex* b = area.Take<Complex>(mx64 * mx64);
    double* s = area.Take<double>(mn64);
    double* rwork = area.Take<double>(5 * mn64);
    // The length is read before the empty Take, which yields the workspace's address without
    // reserving anything. For mx = 3 and mn = 2, the required 448 bytes leave 112 after the other
    // arrays: 7 complex elements, the routine's minimum 2 * mn + mx.
    const Int lwork = area.Rest<Complex>();
    Complex* work = area.Take<Complex>(0);
    if (wide)
      PackComplexConjTransposed(a.re, a.im, m, n, matrix);
    else
      PackComplex(a.re, a.im, m, n, matrix);
    PackIdentityComplex(mx, b);
    zgelss_(&mx, &mn, &mx, matrix, &mx, b, &mx, s, &rcondLimit, &rank, work, &lwork, rwork,
            &info);
    // A positive info means the singular value iteration did not converge; the pushed result is
    // dropped and the arguments stay.
    if (info > 0) return mark.Restore(ctx, kNoConvergence);
    if (wide)
      UnpackComplexConjTransposedLd(b, mx, n, m, pRe, pIm);
    else
      UnpackComplexLd(b, mx, n, m, pRe, pIm);
    DeleteValues(ctx, 1, nargin);
    return kOk;
  }
  // gelss needs at least 3 * mn + wmin doubles of workspace. The 4 * mn in the request covers that
  // 3 * mn and the mn singular values.
  const int64_t wmin = 2 * mn64 > mx64 ? 2 * mn64 : mx64;
  if (const int status = area.Require(ctx, (wmin + mx64 * (mx64 + mn64) + 4 * mn64) * 8))
    return mark.Restore(ctx, status);
  double* matrix = area.Take<double>(mx64 * mn64);
  double* b = area.Take<double>(mx64 * mx64);
  double* s = area.Take<double>(mn64);
  const Int lwork = area.Rest<double>();
  double* work = area.Take<double>(0);
  if (wide)
    PackRealTransposed(a.re, m, n, matrix);
  else
    PackReal(a.re, m, n, matrix);
  PackIdentityReal(mx, b);
  dgelss_(&mx, &mn, &mx, matrix, &mx, b, &mx, s, &rcondLimit, &rank, work, &lwork, &info);
  if (info > 0) return mark.Restore(ctx, kNoConvergence);
  if (wide)
    UnpackRealTransposedLd(b, mx, n, m, pRe);
  else
    UnpackRealLd(b, mx, n, m, pRe);
  // The result is on top, so the nargin arguments are removed from depth 1 down.
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

}  // namespace oxe::lapack
