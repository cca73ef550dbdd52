// Matrix division, inverse and determinant on the elimination kernels.
// Solutions overwrite the right-hand side where it lies; the matrix that is
// factored is destroyed and removed. Every room the work needs (pivots on the
// type stack, an imaginary plane, a result) is taken before the first
// element changes, so a refusal leaves the operands as they were.
#include <cstdint>
#include <cstring>

#include "builtins/arithmetic.h"
#include "builtins/matrix_ops.h"
#include "builtins/matrix_ops_internal.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/arguments/builtin_support.h"
#include "linalg/elimination.h"

namespace oxe {
namespace {

using matrix_ops::IsPlain;
using matrix_ops::Plain;
using matrix_ops::PivotRoom;
using matrix_ops::ReadPlain;

// num / den of two plain scalars in x's place (mrdivide: x / y; mldivide:
// y / x), by the plain formula over c^2 + d^2.
void DivideScalarsInPlace(InterpContext* ctx, bool left) {
  const Plain x = ReadPlain(ctx, 1), y = ReadPlain(ctx, 0);
  const Plain& num = left ? y : x;
  const Plain& den = left ? x : y;
  const double a = num.re[0], b = num.im ? num.im[0] : 0;
  const double c = den.re[0];
  double re, im = 0;
  if (!den.im) {
    re = a / c;
    im = b / c;
  } else {
    const double d = den.im[0], e = c * c + d * d;
    if (num.im) {
      re = (a * c + b * d) / e;
      im = (b * c - a * d) / e;
    } else {
      re = a * c / e;
      im = -a * d / e;
    }
  }
  matrix_ops::ReplaceTopTwoByScalar(ctx, re, im, x.im || y.im);
}

void SetIdentity(double* re, int n) {
  for (int64_t k = 0; k < n; ++k) re[k * n + k] = 1;
}

}  // namespace

int MrdivideBuiltin(InterpContext* ctx, BuiltinCall) {
  if (!IsPlain(ctx, 1) || !IsPlain(ctx, 0))
    return matrix_ops::TypedOperands(ctx, '/', [](bool, bool yNonScalar) { return yNonScalar; });
  const Plain x = ReadPlain(ctx, 1), y = ReadPlain(ctx, 0);
  if (x.scalar() && y.scalar()) {
    DivideScalarsInPlace(ctx, false);
    return kOk;
  }
  if (y.scalar()) return PlusBuiltin(ctx, {.nargin = 2, .selector = '/'});
  if (!y.square()) {
    // x / y takes as many columns in x as in y (a scalar x among them: the
    // product with the pseudo-inverse would expand it instead).
    if (x.columns != y.columns && x.columns > 0) return kIncompatibleSize;
    return matrix_ops::DivideThroughPinv(ctx, false);
  }
  const int f = y.rows;
  if (x.rows > 0 && x.columns != f) return kIncompatibleSize;
  if (x.rows == 0) {
    DeleteValues(ctx, 0, 1);
    return kOk;
  }
  if (y.im && !x.im) {
    // A real dividend meets a complex divisor: the solution is built in a
    // complex copy of x pushed above both.
    if (!PivotRoom(ctx, f, kEntryWords)) return kStackOverflow;
    double *re = nullptr, *im = nullptr;
    if (const int status = PushMatrix(ctx, x.rows, f, &re, &im)) return status;
    const Plain x1 = ReadPlain(ctx, 2), y1 = ReadPlain(ctx, 1);
    const int64_t count = int64_t{x.rows} * f;
    std::memcpy(re, x1.re, sizeof(double) * count);
    std::memset(im, 0, sizeof(double) * count);
    SolveRightComplex(y1.re, re, f, x.rows, PivotRoom(ctx, f));
    DeleteValues(ctx, 1, 2);
    return kOk;
  }
  int32_t* pivots = PivotRoom(ctx, f);
  if (!pivots) return kStackOverflow;
  if (y.im)
    SolveRightComplex(y.re, x.re, f, x.rows, pivots);
  else  // a complex x is solved as its two planes stacked
    SolveRightReal(y.re, x.re, f, x.im ? 2 * x.rows : x.rows, pivots);
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int MldivideBuiltin(InterpContext* ctx, BuiltinCall) {
  if (!IsPlain(ctx, 1) || !IsPlain(ctx, 0))
    return matrix_ops::TypedOperands(ctx, '\\', [](bool xNonScalar, bool) { return xNonScalar; });
  const Plain x = ReadPlain(ctx, 1), y = ReadPlain(ctx, 0);
  if (x.scalar() && y.scalar()) {
    DivideScalarsInPlace(ctx, true);
    return kOk;
  }
  if (x.scalar()) return PlusBuiltin(ctx, {.nargin = 2, .selector = '\\'});
  if (!x.square()) {
    // x \ y takes as many rows in y as in x.
    if (y.rows != x.rows && y.rows > 0) return kIncompatibleSize;
    return matrix_ops::DivideThroughPinv(ctx, true);
  }
  const int d = x.rows;
  if (y.columns > 0 && y.rows != d) return kIncompatibleSize;
  if (y.columns == 0) {
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  int32_t* pivots = PivotRoom(ctx, d);
  if (!pivots) return kStackOverflow;
  if (x.im) {
    if (const int status = MakeTopComplex(ctx, nullptr)) return status;
    const Plain y1 = ReadPlain(ctx, 0);
    SolveLeftComplex(x.re, y1.re, d, y1.columns, pivots);
  } else {
    SolveLeftReal(x.re, y.re, d, y.columns, pivots, y.im != nullptr);
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int InvBuiltin(InterpContext* ctx, BuiltinCall) {
  if (!IsPlain(ctx, 0)) return kWrongTypeBuiltin;
  const Plain x = ReadPlain(ctx, 0);
  if (!x.square()) return kNonSquare;
  const int n = x.rows;
  if (n == 0) return kOk;  // inv([]) is []
  if (n == 1) {
    const double a = x.re[0];
    if (!x.im) {
      x.re[0] = 1 / a;
    } else {
      const double b = x.im[0], e = a * a + b * b;
      x.re[0] = a / e;
      x.im[0] = -b / e;
    }
    return kOk;
  }
  if (!PivotRoom(ctx, n, kEntryWords)) return kStackOverflow;
  if (const int status = PushZeroMatrix(ctx, n, n, x.im != nullptr)) return status;
  const Plain inverse = ReadPlain(ctx, 0), x1 = ReadPlain(ctx, 1);
  SetIdentity(inverse.re, n);
  int32_t* pivots = PivotRoom(ctx, n);
  if (x1.im)
    SolveLeftComplex(x1.re, inverse.re, n, n, pivots);
  else
    SolveLeftReal(x1.re, inverse.re, n, n, pivots, 0);
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int DetBuiltin(InterpContext* ctx, BuiltinCall) {
  if (!IsPlain(ctx, 0)) return kWrongTypeBuiltin;
  const Plain x = ReadPlain(ctx, 0);
  if (!x.square()) return kIncompatibleSize;
  const int n = x.rows;
  if (n == 1) return kOk;  // the value itself
  if (n == 0) {
    return ReplaceArgs(ctx, 1, PushRealScalar(ctx, 1));
  }
  int32_t* pivots = PivotRoom(ctx, n);
  if (!pivots) return kStackOverflow;
  double re = 0, im = 0;
  if (x.im)
    DeterminantComplex(x.re, x.im, &re, &im, n, pivots);
  else
    DeterminantReal(x.re, &re, n, pivots);
  // x held at least four units: the scalar pushed in its place always fits.
  DeleteValues(ctx, 0, 1);
  return x.im ? PushComplexScalar(ctx, re, im) : PushRealScalar(ctx, re);
}

}  // namespace oxe
