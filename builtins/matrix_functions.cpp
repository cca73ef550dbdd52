// expm, sqrtm and logm.
#include <cmath>
#include <cstring>

#include "builtins/matrix_builtin_support.h"
#include "builtins/matrix_function_builtins.h"
#include "engine/context.h"
#include "engine/conversions.h"
#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "linalg/matrix_functions.h"
#include "linalg/schur.h"

namespace oxe {
namespace {

using matrix_builtins::FetchMatrix;
using matrix_builtins::FetchSquareMatrix;
using matrix_builtins::MatrixArg;
using matrix_builtins::MatrixAt;
using matrix_builtins::PushZeroResult;
using matrix_builtins::TakeScratch;
using matrix_builtins::WrongType;

// The principal square root of a + ib, its modulus taken without overflow.
void ComplexSqrt(double a, double b, double* re, double* im) {
  if (a == 0 && b == 0) {
    *re = 0;
    *im = 0;
    return;
  }
  const double h = std::fabs(a) >= std::fabs(b) ? std::fabs(a) * std::sqrt((b / a) * (b / a) + 1)
                                                : std::fabs(b) * std::sqrt((a / b) * (a / b) + 1);
  if (a > 0) {
    *re = std::sqrt((h + a) / 2);
    *im = b / 2 / *re;
  } else {
    double w = std::sqrt((h - a) / 2);
    if (b < 0) w = -w;
    *im = w;
    *re = b / 2 / w;
  }
}

// The principal logarithm of a + ib.
void ComplexLog(double a, double b, double* re, double* im) {
  *re = std::log(a * a + b * b) / 2;
  *im = std::atan2(b, a);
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

int SchurFunctionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  MatrixArg a;
  if (const int status = FetchSquareMatrix(ctx, nargin - 1, WrongType::kPassOn, &a))
    return status;
  const int n = a.rows;
  const int64_t nn = int64_t{n} * n;
  const StackMark mark(ctx);
  // e (with two outputs) and then X: X ends on top.
  if (nargout >= 2)
    if (const int status = PushRealScalar(ctx, 0)) return status;
  if (n == 0) {
    if (nargout >= 2) RollValues(ctx, 2, 1);
    return kOk;
  }
  MatrixArg f;
  if (const int status = PushZeroResult(ctx, n, n, true, &f)) return mark.Restore(ctx, status);
  // T and U (complex) beyond the top, then the Schur kernel's 2n.
  double* tr = nullptr;
  if (const int status = TakeScratch(ctx, 4 * nn + 2 * n, &tr)) return mark.Restore(ctx, status);
  double* ti = tr + nn;
  double* ur = ti + nn;
  double* ui = ur + nn;
  a = MatrixAt(ctx, nargout >= 2 ? 2 : 1);
  std::memcpy(tr, a.re, sizeof(double) * size_t(nn));
  if (a.complex())
    std::memcpy(ti, a.im, sizeof(double) * size_t(nn));
  else
    std::memset(ti, 0, sizeof(double) * size_t(nn));
  if (!ComplexSchur(tr, ti, n, ur, ui, ui + nn)) return mark.Restore(ctx, kNoConvergence);
  const auto scalarFunction = selector == 's' ? &ComplexSqrt : &ComplexLog;
  for (int64_t k = 0; k < n; ++k)
    scalarFunction(tr[k * n + k], ti[k * n + k], &f.re[k * n + k], &f.im[k * n + k]);
  uint8_t imaginary = 1;
  double estimate = 0;
  if (!TriangularMatrixFunction(tr, ti, ur, ui, n, f.re, f.im, &imaginary,
                                nargout >= 2 ? &estimate : nullptr))
    return mark.Restore(ctx, kNoConvergence);
  if (!imaginary) DropImaginaryPart(ctx);
  if (nargout >= 2) MatrixAt(ctx, 1).re[0] = estimate;
  DeleteValues(ctx, nargout >= 2 ? 2 : 1, 1);
  return kOk;
}

}  // namespace oxe
