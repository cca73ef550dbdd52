// The matrix power x ^ y: scalars directly, square matrices to integer
// powers by repeated squaring (negative powers from the inverse), in two
// work matrices beyond the data stack's top.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "builtins/arithmetic.h"
#include "builtins/matrix_ops.h"
#include "builtins/matrix_ops_internal.h"
#include "builtins/matrix_product.h"
#include "engine/context.h"
#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/values.h"
#include "linalg/elimination.h"

namespace oxe {
namespace {

using matrix_ops::IsPlain;
using matrix_ops::Plain;
using matrix_ops::ReadPlain;

bool IsIntegerValued(double y) { return std::floor(y + 0.5) == y; }

int ScalarPower(InterpContext* ctx, const Plain& x, const Plain& y) {
  const double a = x.re[0], b = y.re[0];
  if (!x.im && !y.im) {
    bool real = true;
    double r = 0;
    if (b == 2) {
      r = a * a;
    } else if (a >= 0) {
      r = std::pow(a, b);
    } else if (IsIntegerValued(b)) {  // a negative or NaN base
      const double p = std::pow(std::fabs(a), b);
      r = std::fmod(b, 2) == 0 ? p : -p;
    } else {
      real = false;
    }
    if (real) {
      x.re[0] = r;
      DeleteValues(ctx, 0, 1);
      return kOk;
    }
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
  if (const int status = GetScratchSpace(ctx, static_cast<int>(2 * units), &scratch))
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

}  // namespace

int MpowerBuiltin(InterpContext* ctx) {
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
    return kNotSupported;  // exp(log(x) y) needs the matrix-function kernels
  }
  if (y.scalar() && !y.im) {
    const double e = y.re[0];
    if (IsIntegerValued(e) && e >= -1023 && e <= 1023) return IntegerPower(ctx, static_cast<int>(e));
  }
  if (!y.scalar()) return kIncompatibleSize;
  if (!x.square()) return kIncompatibleSize;
  return kNotSupported;  // other powers go through the complex Schur form
}

}  // namespace oxe
