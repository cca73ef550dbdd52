// The principal matrix logarithm and square root: the complex Schur form
// A = Z T Z^H, f(T) by the Parlett recurrence and X = Z f(T) Z^H, with an
// estimate of the accuracy from the separation of the eigenvalues.
#include <cmath>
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


// An exact zero times an infinity counts as zero, as in the core's products:
// a zero eigenvalue's infinite logarithm must not spread NaN over the result.
double Times(double x, double y) {
  const double p = x * y;
  if (p != p && ((x == 0.0 && std::isinf(y)) || (y == 0.0 && std::isinf(x)))) return 0.0;
  return p;
}

Complex Mul(Complex x, Complex y) {
  return {Times(x.re, y.re) - Times(x.im, y.im), Times(x.re, y.im) + Times(x.im, y.re)};
}
Complex Sub(Complex x, Complex y) { return {x.re - y.re, x.im - y.im}; }
Complex Add(Complex x, Complex y) { return {x.re + y.re, x.im + y.im}; }

// x / y scaled by the larger part of y.
Complex Div(Complex x, Complex y) {
  if (std::fabs(y.re) >= std::fabs(y.im)) {
    const double r = y.im / y.re, d = y.re + y.im * r;
    return {(x.re + x.im * r) / d, (x.im - x.re * r) / d};
  }
  const double r = y.re / y.im, d = y.im + y.re * r;
  return {(x.re * r + x.im) / d, (x.im * r - x.re) / d};
}

Complex Log(Complex t) { return {std::log(std::hypot(t.re, t.im)), std::atan2(t.im, t.re)}; }

// The principal square root, its real part never negative.
Complex Sqrt(Complex t) {
  if (t.re == 0.0 && t.im == 0.0) return {0.0, t.im};
  const double r = std::sqrt(0.5 * (std::hypot(t.re, t.im) + std::fabs(t.re)));
  if (t.re >= 0.0) return {r, t.im / (2.0 * r)};
  return {std::fabs(t.im) / (2.0 * r), std::copysign(r, t.im)};
}

double Abs2(Complex x) { return x.re * x.re + x.im * x.im; }

bool AllFinite(const Complex* x, int64_t count) {
  for (int64_t k = 0; k < count; ++k)
    if (!std::isfinite(x[k].re) || !std::isfinite(x[k].im)) return false;
  return true;
}

// c = a * op(b), op the conjugate transpose when asked, every product with
// the zero-times-infinity rule (column-major n-by-n).
void ProductKeepingZeros(const Complex* a, const Complex* b, bool conjugateB, int64_t n,
                         Complex* c) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      Complex sum = {0.0, 0.0};
      for (int64_t k = 0; k < n; ++k) {
        Complex y = conjugateB ? b[j + n * k] : b[k + n * j];
        if (conjugateB) y.im = -y.im;
        sum = Add(sum, Mul(a[i + n * k], y));
      }
      c[i + n * j] = sum;
    }
}

// F = f(T) for the upper triangular T; returns the smallest squared
// separation of the diagonal, starting from |T(0, 0)|^2.
double Parlett(const Complex* t, int64_t n, bool logarithm, Complex* f) {
  const auto at = [n](int64_t i, int64_t j) { return i + n * j; };
  for (int64_t k = 0; k < n * n; ++k) f[k] = {0.0, 0.0};
  for (int64_t i = 0; i < n; ++i)
    f[at(i, i)] = logarithm ? Log(t[at(i, i)]) : Sqrt(t[at(i, i)]);
  double sep = Abs2(t[0]);
  for (int64_t d = 1; d < n; ++d)
    for (int64_t i = 0; i + d < n; ++i) {
      const int64_t j = i + d;
      Complex s = Mul(Sub(f[at(j, j)], f[at(i, i)]), t[at(i, j)]);
      for (int64_t k = i + 1; k < j; ++k)
        s = Add(s, Sub(Mul(t[at(i, k)], f[at(k, j)]), Mul(f[at(i, k)], t[at(k, j)])));
      const Complex delta = Sub(t[at(j, j)], t[at(i, i)]);
      f[at(i, j)] = (delta.re != 0.0 || delta.im != 0.0) ? Div(s, delta) : s;
      const double gap = Abs2(delta);
      if (gap < sep) sep = gap;
    }
  return sep;
}

// The largest sum of |T(i, j)| above the diagonal of a column.
double OffDiagonalNorm(const Complex* t, int64_t n) {
  double largest = 0.0;
  for (int64_t j = 1; j < n; ++j) {
    double sum = 0.0;
    for (int64_t i = 0; i < j; ++i) sum += std::hypot(t[i + n * j].re, t[i + n * j].im);
    if (sum > largest) largest = sum;
  }
  return largest;
}

}  // namespace

int MatrixFunctionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  if (const int status = RequireSpareTypeEntry(ctx)) return status;
  PlainMatrix a;
  if (const int status = FetchSquareArgument(ctx, nargin, &a)) return status;
  const Int n = a.rows;
  const bool withError = nargout >= 2;
  if (n == 0) {
    if (!withError) return kOk;
    if (const int status = PushRealScalar(ctx, 0.0)) return status;
    RollValues(ctx, 2, 1);
    return kOk;
  }
  const bool addedPlane = !a.complex();
  if (addedPlane)
    if (const int status = MakeTopComplex(ctx, nullptr)) return status;
  const StackMark mark(ctx);
  const auto refuse = [&](int status) {
    mark.Restore(ctx);
    if (addedPlane) DropImaginaryPart(ctx);
    return status;
  };
  if (withError)
    if (const int status = PushRealScalar(ctx, 0.0)) return refuse(status);
  FetchMatrix(ctx, withError ? 1 : 0, &a);
  const int64_t n64 = n, nn = n64 * n64;
  FreeArea area(ctx);
  if (const int status = area.Require(ctx, 16 * n64 * (3 * n64 + 3) + 8 * n64))
    return refuse(status);
  Complex* t = area.Take<Complex>(nn);
  Complex* w = area.Take<Complex>(n64);
  Complex* z = area.Take<Complex>(nn);
  Complex* f = area.Take<Complex>(nn);
  const Int lwork = area.Rest<Complex>(8 * n64);
  Complex* work = area.Take<Complex>(lwork);
  double* rwork = area.Take<double>(n64);
  Int info = 0, sdim = 0, bwork = 0;
  PackComplex(a.re, a.im, n, n, t);
  zgees_("V", "N", nullptr, &n, t, &n, &sdim, w, z, &n, work, &lwork, rwork, &bwork, &info, 1,
         1);
  if (info > 0) return refuse(kNoConvergence);
  const double sep = Parlett(t, n64, selector == 'l', f);
  double e = kEpsilon / std::sqrt(sep) * OffDiagonalNorm(t, n64);
  e = e >= kEpsilon ? (e < 1.0 ? e : 1.0) : kEpsilon;
  // X = Z F Z^H, through T as the intermediate.
  if (AllFinite(f, nn)) {
    const Complex one = {1.0, 0.0}, zero = {0.0, 0.0};
    zgemm_("N", "N", &n, &n, &n, &one, z, &n, f, &n, &zero, t, &n, 1, 1);
    zgemm_("N", "C", &n, &n, &n, &one, t, &n, z, &n, &zero, f, &n, 1, 1);
  } else {
    ProductKeepingZeros(z, f, false, n64, t);
    ProductKeepingZeros(t, z, true, n64, f);
  }
  // Real when the imaginary parts are negligible against the real ones,
  // column sums compared, or all zero (logm(1) is a real 0).
  double largestRe = 0.0, largestIm = 0.0;
  for (int64_t j = 0; j < n64; ++j) {
    double sumRe = 0.0, sumIm = 0.0;
    for (int64_t i = 0; i < n64; ++i) {
      sumRe += std::fabs(f[i + n64 * j].re);
      sumIm += std::fabs(f[i + n64 * j].im);
    }
    if (sumRe > largestRe) largestRe = sumRe;
    if (sumIm > largestIm) largestIm = sumIm;
  }
  const bool real = largestIm == 0.0 || 10.0 * n64 * kEpsilon * largestRe > largestIm;
  // The results are no larger than the complex A and the placeholder, and
  // fall into their storage, below the buffers.
  DeleteValues(ctx, 0, withError ? 2 : 1);
  if (withError)
    if (const int status = PushRealScalar(ctx, e)) return status;
  double *re = nullptr, *im = nullptr;
  if (const int status = PushMatrix(ctx, n, n, &re, real ? nullptr : &im)) return status;
  UnpackComplex(f, n, n, re, im);
  return kOk;
}

}  // namespace oxe::lapack
