// expm, sqrtm, logm and funm.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "builtins/matrix_builtin_support.h"
#include "builtins/matrix_function_builtins.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/vm/vm_calls.h"
#include "linalg/matrix_functions.h"
#include "linalg/schur.h"
#include "linalg/triangular_roots.h"

namespace oxe {
namespace {

using matrix_builtins::FetchMatrix;
using matrix_builtins::FetchSquareMatrix;
using matrix_builtins::MatrixArg;
using matrix_builtins::MatrixAt;
using matrix_builtins::PushZeroResult;
using matrix_builtins::WrongType;

// The principal logarithm of a + ib.
void ComplexLog(double a, double b, double* re, double* im) {
  *re = std::log(a * a + b * b) / 2;
  *im = std::atan2(b, a);
}

// Beyond T, U and the Schur kernel's 2n: the coupling table (n^2 bytes) and
// TriangularLog's 6n, or for the logarithm's accuracy TriangularLogResidual's
// scratch, which holds both.
int64_t OtherPathUnits(int64_t n, bool logarithm, bool withEstimate) {
  const int64_t nn = n * n;
  if (logarithm && withEstimate) return 8 * nn + 2 * n;
  return (nn + 7) / 8 + 6 * n;
}

}  // namespace

int ExpmBuiltin(InterpContext* ctx, int, int, intptr_t) {
  MatrixArg a;
  if (const int status = FetchMatrix(ctx, 0, WrongType::kAsBuiltin, &a)) return status;
  if (a.empty()) return kOk;
  if (!a.square()) return kNonSquare;
  const int n = a.rows;
  const int64_t nn = int64_t{n} * n;
  const StackMark mark(ctx);
  MatrixArg e;
  if (const int status = PushZeroResult(ctx, n, n, a.complex(), &e)) return status;
  double* scratch = nullptr;
  const int64_t units = a.complex() ? 4 * nn + 2 * n : 2 * nn + n;
  if (const int status = TakeScratch(ctx, units, &scratch)) return mark.Restore(ctx, status);
  // The kernels cannot fail: they may scale the argument in place.
  a = MatrixAt(ctx, 1);
  if (a.complex())
    ExpmComplex(a.re, n, e.re, scratch);
  else
    ExpmReal(a.re, n, e.re, scratch);
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// X = U F U^H from the complex Schur form A = U T U^H. F = f(T) by the
// Parlett recurrence when T's coupled eigenvalues are well apart; otherwise
// (a defective A, or one close to it) by the square-root recurrence or by
// inverse scaling and squaring, with the relative residual of R R = T or
// exp(L) = T as the accuracy output. A root or logarithm that does not
// exist (a zero eigenvalue with a nilpotent part) is refused with 107.
int SchurFunctionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  MatrixArg a;
  if (const int status = FetchSquareMatrix(ctx, nargin - 1, WrongType::kPassOn, &a))
    return status;
  const int n = a.rows;
  const int64_t nn = int64_t{n} * n;
  const bool squareRoot = selector == 's';
  const bool withEstimate = nargout >= 2;
  const StackMark mark(ctx);
  // e (with two outputs) and then X: X ends on top.
  if (withEstimate)
    if (const int status = PushRealScalar(ctx, 0)) return status;
  if (n == 0) {
    if (withEstimate) RollValues(ctx, 2, 1);
    return kOk;
  }
  MatrixArg f;
  if (const int status = PushZeroResult(ctx, n, n, true, &f)) return mark.Restore(ctx, status);
  double* tr = nullptr;
  const int64_t units = 4 * nn + 2 * n + OtherPathUnits(n, !squareRoot, withEstimate);
  if (const int status = TakeScratch(ctx, units, &tr)) return mark.Restore(ctx, status);
  double* ti = tr + nn;
  double* ur = ti + nn;
  double* ui = ur + nn;
  double* path = ui + nn + 2 * n;
  a = MatrixAt(ctx, withEstimate ? 2 : 1);
  std::memcpy(tr, a.re, sizeof(double) * size_t(nn));
  if (a.complex())
    std::memcpy(ti, a.im, sizeof(double) * size_t(nn));
  else
    std::memset(ti, 0, sizeof(double) * size_t(nn));
  if (!ComplexSchur(tr, ti, n, ur, ui, ui + nn)) return mark.Restore(ctx, kNoConvergence);
  uint8_t imaginary = 1;
  double estimate = 0;
  if (ParlettSeparates(tr, ti, n, reinterpret_cast<uint8_t*>(path))) {
    const auto scalarFunction = squareRoot ? &PrincipalSqrt : &ComplexLog;
    for (int64_t k = 0; k < n; ++k)
      scalarFunction(tr[k * n + k], ti[k * n + k], &f.re[k * n + k], &f.im[k * n + k]);
    if (!TriangularMatrixFunction(tr, ti, ur, ui, n, f.re, f.im, &imaginary,
                                  withEstimate ? &estimate : nullptr))
      return mark.Restore(ctx, kNoConvergence);
  } else {
    for (int64_t i = 0; i < n; ++i) {
      std::memcpy(f.re + i * n + i, tr + i * n + i, sizeof(double) * size_t(n - i));
      std::memcpy(f.im + i * n + i, ti + i * n + i, sizeof(double) * size_t(n - i));
    }
    const bool exists =
        squareRoot ? TriangularSqrt(f.re, f.im, n) : TriangularLog(f.re, f.im, n, path);
    if (!exists) return mark.Restore(ctx, kBadArg);
    if (withEstimate)
      estimate = squareRoot ? TriangularSqrtResidual(tr, ti, f.re, f.im, n)
                            : TriangularLogResidual(tr, ti, f.re, f.im, n, path);
    SchurTransformBack(tr, ti, ur, ui, n, f.re, f.im, &imaginary);
  }
  if (!imaginary) DropImaginaryPart(ctx);
  if (withEstimate) MatrixAt(ctx, 1).re[0] = estimate;
  DeleteValues(ctx, withEstimate ? 2 : 1, 1);
  return kOk;
}

// --- funm ------------------------------------------------------------------------
// The diagonal values come from the user's function, one call per element;
// the builtin is re-entered after each call with the value on top. All of
// its state is on the stack above the arguments A and fun, so funm nests
// (inside fun too): T (A's complex Schur form), U, F, the 1-based index k of
// the element being evaluated, and the pending call's argument t_kk, which
// the call replaces by its value.
namespace {

constexpr int kFunDepth = 5;  // fun below T, U, F, k and the argument
constexpr int kNonVectorResult = 22;  // "Non-vector array"

// The value t = T[k-1][k-1] as the argument of the call: a real scalar when
// its imaginary part is exactly zero.
struct Element {
  double re = 0, im = 0;
  bool complex() const { return im != 0; }
};

// Calls fun on the argument on top; funm is called again when it returns.
// Calls of function values are the compiler's, reached through the engine.
int CallFun(InterpContext* ctx) {
  const auto call = VmServices().CallFunctionArg;
  return call != nullptr ? call(ctx, kFunDepth, 1, 1, true) : kNotSupported;
}

Element DiagonalOf(const MatrixArg& t, int k) {
  const int64_t at = int64_t{k - 1} * t.rows + (k - 1);
  return {t.re[at], t.im[at]};
}

// The top value, a 1-by-1 double, becomes `value` (its imaginary plane made
// or dropped to suit); 3 when it must grow and cannot (nothing changed).
int SetTopScalar(InterpContext* ctx, const Element& value) {
  const bool isComplex = MatrixAt(ctx, 0).complex();
  if (value.complex() && !isComplex) {
    void* im = nullptr;
    if (const int status = MakeTopComplex(ctx, &im)) return status;
  } else if (!value.complex() && isComplex) {
    DropImaginaryPart(ctx);
  }
  const MatrixArg top = MatrixAt(ctx, 0);
  top.re[0] = value.re;
  if (top.im) top.im[0] = value.im;
  return kOk;
}

// Re-entered with fun's value on top of A fun T U F k.
int FunmResume(InterpContext* ctx, int results, int outputs) {
  if (results != 1) return kNonVectorResult;
  MatrixArg r;
  if (const int status = FetchMatrix(ctx, 0, WrongType::kPassOn, &r)) return status;
  if (r.rows != 1 || r.columns != 1) return kNonVectorResult;
  double index = 0;
  if (const int status = GetRealScalarArg(ctx, 1, &index)) return status;
  const int k = static_cast<int>(index);
  const MatrixArg f = MatrixAt(ctx, 2);
  const int n = f.rows;
  if (k < 1 || k > n) return kBadArg;  // not funm's own state
  const Element value{r.re[0], r.im ? r.im[0] : 0.0};
  const int64_t at = int64_t{k - 1} * n + (k - 1);
  f.re[at] = value.re;
  f.im[at] = value.im;
  if (k < n) {
    // k and the value become k + 1 and the next argument, in place.
    if (const int status = SetTopScalar(ctx, DiagonalOf(MatrixAt(ctx, 4), k + 1)))
      return status;
    MatrixAt(ctx, 1).re[0] = k + 1;
    const int status = CallFun(ctx);
    if (status != kOk) {  // back as it was, for a repeat after growth
      MatrixAt(ctx, 1).re[0] = k;
      SetTopScalar(ctx, value);
    }
    return status;
  }
  // The last value: complete F by the recurrence and take it back.
  const bool withEstimate = outputs >= 2;
  if (withEstimate)
    if (const int status = PushRealScalar(ctx, 0)) return status;
  const int above = withEstimate ? 1 : 0;
  const MatrixArg t = MatrixAt(ctx, 4 + above);
  const MatrixArg u = MatrixAt(ctx, 3 + above);
  const MatrixArg fx = MatrixAt(ctx, 2 + above);
  uint8_t imaginary = 1;
  double estimate = 0;
  if (!TriangularMatrixFunction(t.re, t.im, u.re, u.im, n, fx.re, fx.im, &imaginary,
                                withEstimate ? &estimate : nullptr))
    return kNoConvergence;
  if (withEstimate) MatrixAt(ctx, 0).re[0] = estimate;
  DeleteValues(ctx, above, 2);           // k and the value
  if (withEstimate) RollValues(ctx, 2, 1);  // F on top of e
  if (!imaginary) DropImaginaryPart(ctx);
  DeleteValues(ctx, above + 1, 2);  // T and U
  DeleteValues(ctx, outputs, 2);    // A and fun
  return kOk;
}

}  // namespace

int FunmBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  const int outputs = std::max(nargout, 1);
  if (nargin < 0) return FunmResume(ctx, -1 - nargin, outputs);
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  MatrixArg a;
  if (const int status = FetchSquareMatrix(ctx, 1, WrongType::kPassOn, &a)) return status;
  const int n = a.rows;
  if (n == 0) {
    if (outputs >= 2) {
      if (const int status = PushRealScalar(ctx, 0)) return status;
      DeleteValues(ctx, 1, 1);  // fun
      RollValues(ctx, 2, 1);
    } else {
      DeleteValues(ctx, 0, 1);
    }
    return kOk;
  }
  const int64_t nn = int64_t{n} * n;
  const StackMark mark(ctx);
  MatrixArg t;
  if (const int status = PushZeroResult(ctx, n, n, true, &t)) return status;
  if (const int status = PushZeroResult(ctx, n, n, true, nullptr)) return mark.Restore(ctx, status);
  if (const int status = PushZeroResult(ctx, n, n, true, nullptr)) return mark.Restore(ctx, status);
  double* work = nullptr;
  if (const int status = TakeScratch(ctx, 2 * int64_t{n}, &work)) return mark.Restore(ctx, status);
  a = MatrixAt(ctx, 4);
  t = MatrixAt(ctx, 2);
  const MatrixArg u = MatrixAt(ctx, 1);
  std::memcpy(t.re, a.re, sizeof(double) * size_t(nn));
  if (a.complex()) std::memcpy(t.im, a.im, sizeof(double) * size_t(nn));
  if (!ComplexSchur(t.re, t.im, n, u.re, u.im, work)) return mark.Restore(ctx, kNoConvergence);
  const Element first = DiagonalOf(t, 1);
  if (const int status = PushRealScalar(ctx, 1)) return mark.Restore(ctx, status);
  if (const int status = PushComplexScalar(ctx, first.re, first.im))
    return mark.Restore(ctx, status);
  if (const int status = CallFun(ctx))
    return mark.Restore(ctx, status);
  return kOk;
}

}  // namespace oxe
