// The matrix power x ^ y: scalars directly, square matrices to integer
// powers by repeated squaring (negative powers from the inverse), in two
// work matrices beyond the data stack's top; other powers of a matrix
// through its complex Schur form, and a scalar raised to a matrix as the
// exponential of log(scalar) times the matrix.
//
// Every room a path needs (the result pushed, the work matrices beyond the
// top) is taken before an operand changes, so a refusal leaves both
// operands as they were and the host can grow the block and repeat.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "builtins/arithmetic.h"
#include "builtins/matrix_ops.h"
#include "builtins/matrix_ops_internal.h"
#include "builtins/matrix_product.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "linalg/elimination.h"
#include "linalg/matrix_functions.h"
#include "linalg/schur.h"
#include "linalg/triangular_roots.h"

namespace oxe {
namespace {

using matrix_ops::IsPlain;
using matrix_ops::Plain;
using matrix_ops::ReadPlain;

bool IsIntegerValued(double y) { return std::floor(y + 0.5) == y; }

int ScalarPower(InterpContext* ctx, const Plain& x, const Plain& y) {
  const double a = x.re[0], b = y.re[0];
  if (!x.im && !y.im && HasRealPower(a, b)) {
    x.re[0] = RealPowerOfReals(a, b);
    DeleteValues(ctx, 0, 1);
    return kOk;
  }
  double re = 0, im = 0;
  ComplexPower(a, x.im ? x.im[0] : 0, b, y.im ? y.im[0] : 0, &re, &im);
  // Two scalars popped leave the room of the complex one pushed.
  DeleteValues(ctx, 0, 2);
  return PushComplexScalar(ctx, re, im);
}

// dst = a * b for n-by-n matrices (complex: both planes), from zero.
void Product(const double* a, const double* b, double* dst, int n, bool complex) {
  const int64_t units = int64_t{n} * n * (complex ? 2 : 1);
  std::memset(dst, 0, sizeof(double) * units);
  if (complex)
    MultiplyComplexMatrices(n, n, n, a, b, dst);
  else
    MultiplyRealMatrices(n, n, n, a, b, dst);
}

// Scratch units clamped to the most a block's data stack may count: too many
// is then a data-stack refusal like any other shortage, 109 as no block
// could give them.
int ScratchUnits(int64_t units) {
  return units > INT32_MAX ? INT32_MAX : static_cast<int>(units);
}

int IntegerPower(InterpContext* ctx, int s) {
  const Plain x = ReadPlain(ctx, 1);
  if (x.rows == 0) {
    DeleteValues(ctx, 0, 1);
    return kOk;
  }
  if (!x.square()) return kNonSquare;
  const int n = x.rows;
  if (s == 0) {  // the real identity, also for a complex x
    if (const int status = PushZeroMatrix(ctx, n, n, false)) return status;
    double* id = static_cast<double*>(PayloadAtDepth(ctx, 0));
    for (int64_t k = 0; k < n; ++k) id[k * n + k] = 1;
    DeleteValues(ctx, 1, 2);
    return kOk;
  }
  if (s == 1) {
    DeleteValues(ctx, 0, 1);
    return kOk;
  }
  const bool complex = x.im != nullptr;
  const int64_t units = x.units();
  void* scratch = nullptr;
  if (const int status = TakeScratch(ctx, ScratchUnits(2 * units), &scratch))
    return status;
  int32_t* pivots = nullptr;
  if (s < 0 && !(pivots = matrix_ops::PivotRoom(ctx, n))) return kStackOverflow;
  // Nothing can fail from here on.
  double* w = static_cast<double*>(scratch);
  double* f = w + units;
  if (s < 0) {
    // x := inv(x): F is a copy of x that the elimination destroys, W the
    // identity that becomes the inverse.
    std::memcpy(f, x.re, sizeof(double) * units);
    std::memset(w, 0, sizeof(double) * units);
    for (int64_t k = 0; k < n; ++k) w[k * n + k] = 1;
    if (complex)
      SolveLeftComplex(f, w, n, n, pivots);
    else
      SolveLeftReal(f, w, n, n, pivots, 0);
    std::memcpy(x.re, w, sizeof(double) * units);
    s = -s;
  }
  if (s > 1) {
    std::memcpy(w, x.re, sizeof(double) * units);
    int bit = 30;
    while (!(s >> bit & 1)) --bit;
    for (--bit; bit >= 0; --bit) {
      Product(w, w, f, n, complex);
      if (s >> bit & 1)
        Product(f, x.re, w, n, complex);
      else
        std::swap(w, f);
    }
    std::memcpy(x.re, w, sizeof(double) * units);
  }
  DeleteValues(ctx, 0, 1);
  return kOk;
}

// x ^ y for a scalar x and a non-empty square y: exp(log(x) y). A negative
// real x takes the complex logarithm, so that (-2) ^ eye(2) is -2 eye(2)
// (up to rounding in the imaginary part) rather than NaN.
int ScalarToMatrix(InterpContext* ctx, const Plain& x0, const Plain& y0) {
  const int n = y0.rows;
  const double xr = x0.re[0], xi = x0.im ? x0.im[0] : 0;
  const bool complex = x0.im || y0.im || xr < 0;
  const bool yToComplex = complex && !y0.im;  // a complex copy of a real y
  const int64_t nn = int64_t{n} * n;
  const int64_t kernelUnits = complex ? 4 * nn + 2 * n : 2 * nn + n;
  const int64_t scratchUnits = kernelUnits + (yToComplex ? 2 * nn : 0);
  // The result and the scratch beyond it must both fit before the push
  // writes anything.
  if (const int status =
          TakeScratch(ctx, ScratchUnits(nn * (complex ? 2 : 1) + scratchUnits), nullptr))
    return status;
  if (const int status = PushZeroMatrix(ctx, n, n, complex)) return status;
  void* scratch = nullptr;
  if (const int status = TakeScratch(ctx, ScratchUnits(scratchUnits), &scratch)) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  // Nothing can fail from here on; y is consumed by the kernel.
  const Plain y = ReadPlain(ctx, 1);
  double* f = static_cast<double*>(PayloadAtDepth(ctx, 0));
  double* work = static_cast<double*>(scratch);
  double* a = y.re;
  if (yToComplex) {
    a = work;
    work += 2 * nn;
    std::memcpy(a, y.re, sizeof(double) * nn);
    std::memset(a + nn, 0, sizeof(double) * nn);
  }
  if (complex)
    ScalarPowerMatrixComplex(xr, xi, a, n, f, work);
  else
    ScalarPowerMatrixReal(xr, a, n, f, work);
  DeleteValues(ctx, 1, 2);
  return kOk;
}

// x ^ y for a square x and a scalar y that is not a small integer: with
// x = U T U^H (complex Schur form), x ^ y = U (T ^ y) U^H. When T's coupled
// eigenvalues are well apart, T ^ y is completed from its diagonal
// T[k][k] ^ y by the Parlett recurrence; otherwise (a defective x, or one
// close to it) by the square-root recurrence for y = 1/2 and as
// exp(y log T) for other powers, which never divide by a difference of
// eigenvalues. A power that does not exist (a fractional power of a
// nilpotent part) is refused with 107. T, U, the Schur scratch and the room
// of the other paths live beyond the data stack's top above the result F,
// so x is never changed.
int SchurPower(InterpContext* ctx, const Plain& x0, const Plain& y0) {
  const int n = x0.rows;
  if (n == 0) {
    DeleteValues(ctx, 0, 1);
    return kOk;
  }
  const double yr = y0.re[0], yi = y0.im ? y0.im[0] : 0;
  const int64_t nn = int64_t{n} * n;
  // The coupling table (n^2 bytes) and then TriangularPower's scratch.
  const int64_t pathUnits = 4 * nn + 4 * n;
  const int64_t scratchUnits = 4 * nn + 2 * n + pathUnits;
  if (const int status = TakeScratch(ctx, ScratchUnits(2 * nn + scratchUnits), nullptr))
    return status;
  if (const int status = PushZeroMatrix(ctx, n, n, true)) return status;
  void* scratch = nullptr;
  if (const int status = TakeScratch(ctx, ScratchUnits(scratchUnits), &scratch)) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  const Plain x = ReadPlain(ctx, 2);
  double* tr = static_cast<double*>(scratch);
  double* ti = tr + nn;
  double* ur = ti + nn;
  double* ui = ur + nn;
  double* work = ui + nn;
  double* path = work + 2 * n;
  std::memcpy(tr, x.re, sizeof(double) * nn);
  if (x.im)
    std::memcpy(ti, x.im, sizeof(double) * nn);
  else
    std::memset(ti, 0, sizeof(double) * nn);
  if (!ComplexSchur(tr, ti, n, ur, ui, work)) {
    DeleteValues(ctx, 0, 1);
    return kNoConvergence;
  }
  double* fr = static_cast<double*>(PayloadAtDepth(ctx, 0));
  double* fi = fr + nn;
  for (int64_t k = 0; k < n; ++k)
    ComplexPower(tr[k * n + k], ti[k * n + k], yr, yi, &fr[k * n + k], &fi[k * n + k]);
  uint8_t imaginary = 1;
  if (ParlettSeparates(tr, ti, n, reinterpret_cast<uint8_t*>(path))) {
    double estimate = 0;
    if (!TriangularMatrixFunction(tr, ti, ur, ui, n, fr, fi, &imaginary, &estimate)) {
      DeleteValues(ctx, 0, 1);
      return kNoConvergence;
    }
  } else {
    bool exists = false;
    if (yr == 0.5 && yi == 0) {
      exists = TriangularSqrt(tr, ti, n);
      for (int64_t i = 0; exists && i < n; ++i) {
        std::memcpy(fr + i * n + i, tr + i * n + i, sizeof(double) * size_t(n - i));
        std::memcpy(fi + i * n + i, ti + i * n + i, sizeof(double) * size_t(n - i));
      }
    } else {
      exists = TriangularPower(tr, n, yr, yi, fr, path);
    }
    if (!exists) {
      DeleteValues(ctx, 0, 1);
      return kBadArg;
    }
    SchurTransformBack(tr, ti, ur, ui, n, fr, fi, &imaginary);
  }
  if (!imaginary) DropImaginaryPart(ctx);
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace

int MpowerBuiltin(InterpContext* ctx, BuiltinCall) {
  if (!IsPlain(ctx, 1) || !IsPlain(ctx, 0))
    return matrix_ops::TypedOperands(ctx, '^', [](bool xNonScalar, bool yNonScalar) {
      return xNonScalar || yNonScalar;
    });
  const Plain x = ReadPlain(ctx, 1), y = ReadPlain(ctx, 0);
  if (x.scalar() && y.scalar()) return ScalarPower(ctx, x, y);
  if (x.scalar()) {
    if (y.rows == 0) {
      DeleteValues(ctx, 1, 1);
      return kOk;
    }
    if (!y.square()) return kNonSquare;
    return ScalarToMatrix(ctx, x, y);
  }
  if (y.scalar() && !y.im) {
    const double e = y.re[0];
    if (IsIntegerValued(e) && e >= -1023 && e <= 1023) return IntegerPower(ctx, static_cast<int>(e));
  }
  if (!y.scalar()) return kIncompatibleSize;
  if (!x.square()) return kIncompatibleSize;
  return SchurPower(ctx, x, y);
}

}  // namespace oxe
