// Builtins over the singular value decomposition: svd, cond, rank, orth and
// null. The outputs are pushed above the arguments before the room is
// measured, or fall into the storage of the deleted arguments when they are
// no larger, so that no result is written over a buffer still to be read.
#include <cstdint>
#include <limits>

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

constexpr double kInfinity = std::numeric_limits<double>::infinity();

int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }

// The sizes every builtin here derives from an m-by-n argument.
struct SvdSizes {
  int64_t m = 0, n = 0, mn = 0, mx = 0;
  explicit SvdSizes(const PlainMatrix& a)
      : m(a.rows), n(a.columns), mn(Min(a.rows, a.columns)), mx(Max(a.rows, a.columns)) {}
  // The real workspace the routine documents as its minimum.
  int64_t realWork() const { return Max(Max(3 * mn + mx, 5 * mn), 1); }
  // ZGESVD's real work array: the routine documents 5 mn doubles.
  int64_t complexRealWork() const { return Max(5 * mn, 1); }
  // The room of a complex call with all of A's copy, U and VT counted.
  int64_t complexFull() const {
    return (mx + 2 * mn + m * (m + n) + n * n) * 16 + (mn + complexRealWork()) * 8;
  }
};

// One call of the routine on a packed copy of A. The singular values and the
// asked-for vectors stay in the free area for the caller to copy out.
struct SvdCall {
  char jobu = 'N', jobvt = 'N';
  int64_t uColumns = 0;  // columns of U kept in the buffer (0 when not computed)
  bool vtFull = false;   // VT n-by-n in the buffer
  double* s = nullptr;
  void* u = nullptr;
  void* vt = nullptr;
};

// Lays out and runs DGESVD or ZGESVD after `required` bytes were granted.
int RunSvd(InterpContext* ctx, const PlainMatrix& a, int64_t required, SvdCall* call) {
  const SvdSizes z(a);
  FreeArea area(ctx);
  if (const int status = area.Require(ctx, required)) return status;
  const Int m = a.rows, n = a.columns;
  const Int ldu = m, ldvt = call->vtFull ? n : static_cast<Int>(Max(z.mn, 1));
  const char jobu[2] = {call->jobu, 0}, jobvt[2] = {call->jobvt, 0};
  Int info = 0;
  if (a.complex()) {
    Complex* copy = area.Take<Complex>(z.m * z.n);
    call->s = area.Take<double>(z.mn);
    Complex* u = area.Take<Complex>(z.m * call->uColumns);
    Complex* vt = area.Take<Complex>(call->vtFull ? z.n * z.n : 0);
    double* rwork = area.Take<double>(z.complexRealWork());
    const Int lwork = area.Rest<Complex>();
    Complex* work = area.Take<Complex>(0);
    PackComplex(a.re, a.im, m, n, copy);
    zgesvd_(jobu, jobvt, &m, &n, copy, &m, call->s, u, &ldu, vt, &ldvt, work, &lwork, rwork,
            &info, 1, 1);
    call->u = u;
    call->vt = vt;
  } else {
    double* copy = area.Take<double>(z.m * z.n);
    call->s = area.Take<double>(z.mn);
    double* u = area.Take<double>(z.m * call->uColumns);
    double* vt = area.Take<double>(call->vtFull ? z.n * z.n : 0);
    const Int lwork = area.Rest<double>();
    double* work = area.Take<double>(0);
    PackReal(a.re, m, n, copy);
    dgesvd_(jobu, jobvt, &m, &n, copy, &m, call->s, u, &ldu, vt, &ldvt, work, &lwork, &info, 1,
            1);
    call->u = u;
    call->vt = vt;
  }
  return info > 0 ? kNoConvergence : kOk;
}

// The number of leading singular values above the tolerance (the default,
// mx * s1 * eps, when tol is negative or NaN).
int64_t CountAbove(const SvdSizes& z, const double* s, double tol) {
  if (z.mn == 0) return 0;
  if (!(tol >= 0.0)) tol = static_cast<double>(z.mx) * s[0] * kEpsilon;
  int64_t k = 0;
  while (k < z.mn && s[k] > tol) ++k;
  return k;
}

// The real scalar result above the arguments, which go only when the push
// succeeded: a refusal leaves them.
int ReplaceArgumentsByScalar(InterpContext* ctx, int nargin, double x) {
  if (const int status = PushRealScalar(ctx, x)) return status;
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

}  // namespace

int SvdBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = RequireSpareTypeEntry(ctx)) return status;
  if (const int status = CheckArgSignature(ctx, nargin, "C[i")) return status;
  bool economy = false;
  if (nargin == 2) {
    uint8_t full = 1;
    if (const int status = GetBoolArg(ctx, 0, &full)) return status;
    economy = full == 0;
  }
  PlainMatrix a;
  if (const int status = FetchMatrix(ctx, nargin - 1, &a)) return status;
  const int outs = nargout < 1 ? 1 : nargout;
  const StackMark mark(ctx);
  if (a.empty()) {
    // The argument itself is the deepest output.
    for (int k = 1; k < outs; ++k)
      if (const int status = PushEmptyMatrix(ctx)) return mark.Restore(ctx, status);
    if (nargin == 2) DeleteValues(ctx, outs - 1, 1);
    return kOk;
  }
  const SvdSizes z(a);
  const bool complex = a.complex();
  const int uColumns = static_cast<int>(economy ? z.mn : z.m);
  const int vColumns = static_cast<int>(economy ? z.mn : z.n);
  const int sRows = static_cast<int>(economy ? z.mn : z.m);
  double *vRe = nullptr, *vIm = nullptr, *sRe = nullptr, *uRe = nullptr, *uIm = nullptr;
  if (outs == 3)
    if (const int status = PushMatrix(ctx, a.columns, vColumns, &vRe, complex ? &vIm : nullptr))
      return mark.Restore(ctx, status);
  if (outs >= 2) {
    if (const int status = PushMatrix(ctx, sRows, vColumns, &sRe, nullptr))
      return mark.Restore(ctx, status);
    if (const int status = PushMatrix(ctx, a.rows, uColumns, &uRe, complex ? &uIm : nullptr))
      return mark.Restore(ctx, status);
  }
  FetchMatrix(ctx, (outs >= 2 ? outs : 0) + nargin - 1, &a);
  SvdCall call;
  if (outs >= 2) {
    call.jobu = economy ? 'S' : 'A';
    call.uColumns = uColumns;
  }
  if (outs == 3) {
    call.jobvt = 'A';
    call.vtFull = true;
  }
  // The real room counts S too, which the arrays of A, U and VT leave out.
  const int64_t required =
      complex ? z.complexFull()
              : 4 * z.n +
                    (Max(3 * z.mn + z.mx, 5 * z.mn) + z.mn + z.m * (z.m + z.n) + z.n * z.n) * 8;
  if (const int status = RunSvd(ctx, a, required, &call)) return mark.Restore(ctx, status);
  const int m = a.rows, n = a.columns, mn = static_cast<int>(z.mn);
  if (outs == 1) {
    // The column is no larger than A, so it falls into A's storage, below
    // the buffers.
    DeleteValues(ctx, 0, nargin);
    double* column = nullptr;
    if (const int status = PushMatrix(ctx, mn, 1, &column, nullptr)) return status;
    for (int k = 0; k < mn; ++k) column[k] = call.s[k];
    return kOk;
  }
  if (complex)
    UnpackComplex(static_cast<const Complex*>(call.u), m, uColumns, uRe, uIm);
  else
    UnpackReal(static_cast<const double*>(call.u), m, uColumns, uRe);
  UnpackDiagonalReal(call.s, sRows, vColumns, sRe);
  if (outs == 3) {
    if (complex)
      UnpackComplexConjTransposedLd(static_cast<const Complex*>(call.vt), n, n, vColumns, vRe,
                                    vIm);
    else
      UnpackRealTransposedLd(static_cast<const double*>(call.vt), n, n, vColumns, vRe);
  }
  DeleteValues(ctx, outs, nargin);
  return kOk;
}

int CondRankBuiltin(InterpContext* ctx, int nargin, int, intptr_t selector) {
  if (const int status = CheckArgSignature(ctx, nargin, "C[r")) return status;
  double tol = -1.0;
  if (nargin == 2)
    if (const int status = GetRealScalarArg(ctx, 0, &tol)) return status;
  PlainMatrix a;
  if (const int status = FetchMatrix(ctx, nargin - 1, &a)) return status;
  const bool cond = selector == 'c';
  if (a.empty()) return ReplaceArgumentsByScalar(ctx, nargin, cond ? kInfinity : 0.0);
  const SvdSizes z(a);
  const int64_t required =
      a.complex() ? z.complexFull()
                  : 4 * z.n + (z.m * z.n + z.mn + Max(3 * z.mn + z.mx, 5 * z.mn)) * 8;
  SvdCall call;
  if (const int status = RunSvd(ctx, a, required, &call)) return status;
  const double* s = call.s;
  const double result =
      cond ? s[0] / s[z.mn - 1] : static_cast<double>(CountAbove(z, s, tol));
  return ReplaceArgumentsByScalar(ctx, nargin, result);
}

int OrthBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = RequireSpareTypeEntry(ctx)) return status;
  if (const int status = CheckArgSignature(ctx, nargin, "C")) return status;
  PlainMatrix a;
  if (const int status = FetchMatrix(ctx, 0, &a)) return status;
  if (a.empty()) return kOk;
  const SvdSizes z(a);
  const int64_t required =
      a.complex() ? (z.mx + 2 * z.mn + z.m * (z.n + z.mn)) * 16 + (z.mn + z.complexRealWork()) * 8
                  : (z.mn + z.realWork() + z.m * (z.n + z.mn)) * 8;
  SvdCall call;
  call.jobu = 'S';
  call.uColumns = z.mn;
  if (const int status = RunSvd(ctx, a, required, &call)) return status;
  const int r = static_cast<int>(CountAbove(z, call.s, -1.0));
  const bool complex = a.complex();
  // m-by-r is no larger than A: the result falls into A's storage.
  DeleteValues(ctx, 0, 1);
  double *re = nullptr, *im = nullptr;
  if (const int status = PushMatrix(ctx, a.rows, r, &re, complex ? &im : nullptr)) return status;
  if (r == 0) return kOk;
  if (complex)
    UnpackComplex(static_cast<const Complex*>(call.u), a.rows, r, re, im);
  else
    UnpackReal(static_cast<const double*>(call.u), a.rows, r, re);
  return kOk;
}

int NullBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = RequireSpareTypeEntry(ctx)) return status;
  if (const int status = CheckArgSignature(ctx, nargin, "C")) return status;
  PlainMatrix a;
  if (const int status = FetchMatrix(ctx, 0, &a)) return status;
  if (a.rows == 0) return kOk;
  const StackMark mark(ctx);
  if (a.columns == 0) {
    if (const int status = PushEmptyMatrix(ctx)) return status;
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  // The basis can be larger than A (n-by-n at most): a placeholder of that
  // size is pushed first, so that the result never reaches the buffer of V
  // while it is being read.
  const bool complex = a.complex();
  const int n = a.columns;
  double *holdRe = nullptr, *holdIm = nullptr;
  if (const int status = PushMatrix(ctx, n, n, &holdRe, complex ? &holdIm : nullptr))
    return status;
  FetchMatrix(ctx, 1, &a);
  const SvdSizes z(a);
  const int64_t required =
      complex ? (z.mx + 2 * z.mn + z.n * (z.m + z.n)) * 16 + (z.mn + z.complexRealWork()) * 8
              : (z.mn + z.realWork() + z.n * (z.m + z.n)) * 8;
  SvdCall call;
  call.jobvt = 'A';
  call.vtFull = true;
  if (const int status = RunSvd(ctx, a, required, &call)) return mark.Restore(ctx, status);
  const int r = static_cast<int>(CountAbove(z, call.s, -1.0));
  DeleteValues(ctx, 0, 2);
  double *re = nullptr, *im = nullptr;
  if (const int status = PushMatrix(ctx, n, n - r, &re, complex ? &im : nullptr)) return status;
  if (r == n) return kOk;
  if (complex)
    UnpackComplexConjTransposedLd(static_cast<const Complex*>(call.vt) + r, n, n, n - r, re, im);
  else
    UnpackRealTransposedLd(static_cast<const double*>(call.vt) + r, n, n, n - r, re);
  return kOk;
}

}  // namespace oxe::lapack
