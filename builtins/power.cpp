// Powers: power (.^) on real and complex operands, realpow, and the complex
// power they fall back on. A real power stays real unless a negative base
// meets an exponent that is not integer-valued; then the whole result is
// complex.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "builtins/arithmetic.h"
#include "builtins/elementwise_internal.h"

namespace oxe {

void ComplexPower(double a, double b, double c, double d, double* re, double* im) {
  // A NaN is no zero in these tests: a NaN exponent or base gives NaN.
  if (c == 0 && d == 0) {
    *re = 1;
    *im = 0;
    return;
  }
  // A zero base: 0 for an exponent with a positive real part, and infinite
  // for a negative one, as a real zero base gives (0 ^ -0.5 is Inf).
  if (a == 0 && b == 0) {
    *re = c < 0 ? HUGE_VAL : 0;
    *im = 0;
    return;
  }
  // A negative real base to an integer power is real, its sign from the
  // parity: the angle pi times the power would leave a rounding residue in
  // the imaginary part (Inf times it, once the modulus overflows).
  if (b == 0 && d == 0 && a < 0 && std::isfinite(c) && std::floor(c) == c) {
    const double m = std::pow(-a, c);
    *re = std::fmod(c, 2) == 0 ? m : -m;
    *im = 0;
    return;
  }
  // The principal logarithm r + ti of the base; a real base takes the exact
  // angle 0 or pi.
  double r = 0, t = 0;
  if (b != 0) {  // also when b is NaN
    r = std::log(a * a + b * b) / 2;
    t = std::atan2(b, a);
  } else if (a >= 0) {
    r = std::log(a);
  } else {
    r = std::log(-a);
    t = std::numbers::pi;
  }
  // A real base to a real power takes its modulus from pow, which rounds
  // once and overflows to Inf (exp(1024 log 2) would stop at realmax). A
  // term of the angle whose factor is zero is zero, also beside an infinite
  // logarithm or exponent (a NaN stays NaN), and a zero angle leaves the
  // imaginary part exactly zero rather than Inf * 0.
  const auto term = [](double factor, double x) {
    return factor == 0 && std::isinf(x) ? 0.0 : factor * x;
  };
  const double m = b == 0 && d == 0 ? std::pow(std::fabs(a), c) : std::exp(r * c - t * d);
  const double p = term(d, r) + term(t, c);
  if (p == 0) {
    *re = m;
    *im = 0;
    return;
  }
  *re = m * std::cos(p);
  *im = m * std::sin(p);
}

namespace elementwise {
namespace {

// x^y for real x and y. A negative base (not a NaN one) with an exponent that
// is not integer-valued gives the complex power; the others stay real.
void RealPowerElement(double x, double y, double* re, double* im) {
  *im = 0;
  if (x >= 0) {
    *re = std::pow(x, y);
  } else if (IsIntegerValuedOrNaN(y)) {
    const double magnitude = std::pow(std::fabs(x), y);
    *re = IsEvenPower(y) ? magnitude : -magnitude;
  } else if (x < 0) {
    ComplexPower(x, 0, y, 0, re, im);
  } else {
    *re = std::pow(x, y);  // NaN
  }
}

template <bool kDoubleClass>
void RealPowerKernel(const FloatBlock& b) {
  const int n = b.n;
  if (kDoubleClass && b.ys == 0) {
    // One exponent for the whole array: squares and integer powers need no
    // test per element.
    const double y = b.yr[0];
    if (y == 2) {
      for (int i = 0; i < n; ++i) {
        const double x = b.xr[i * b.xs];
        b.outRe[i] = x * x;
      }
      if (b.outIm) std::fill(b.outIm, b.outIm + n, 0.0);
      return;
    }
    if (IsIntegerValuedOrNaN(y)) {
      const bool even = IsEvenPower(y);
      for (int i = 0; i < n; ++i) {
        const double x = b.xr[i * b.xs];
        b.outRe[i] = even ? std::pow(std::fabs(x), y) : x >= 0 ? std::pow(x, y) : -std::pow(-x, y);
      }
      if (b.outIm) std::fill(b.outIm, b.outIm + n, 0.0);
      return;
    }
  }
  for (int i = 0; i < n; ++i) {
    double im = 0;
    RealPowerElement(b.xr[i * b.xs], b.yr[i * b.ys], &b.outRe[i], &im);
    if (b.outIm) b.outIm[i] = im;
  }
}

template <bool kDoubleClass>
void ComplexPowerKernel(const FloatBlock& b) {
  const bool xc = b.xi != nullptr, yc = b.yi != nullptr;
  if (kDoubleClass && xc && !yc && b.ys == 0 && b.yr[0] == 2) {
    // Squares of a complex double array, multiplied out.
    for (int i = 0; i < b.n; ++i) {
      const double a = b.xr[i * b.xs], c = b.xi[i * b.xs];
      b.outRe[i] = a * a - c * c;
      b.outIm[i] = 2 * a * c;
    }
    return;
  }
  for (int i = 0; i < b.n; ++i) {
    const int j = i * b.xs, k = i * b.ys;
    ComplexPower(b.xr[j], xc ? b.xi[j] : 0.0, b.yr[k], yc ? b.yi[k] : 0.0, &b.outRe[i],
                 &b.outIm[i]);
  }
}

// realpow: the real power of the real parts; NaN where it has no real value.
void RealpowKernel(const FloatBlock& b) {
  for (int i = 0; i < b.n; ++i) b.outRe[i] = std::pow(b.xr[i * b.xs], b.yr[i * b.ys]);
}

}  // namespace

FloatKernel PowerKernel(char op, bool complex, bool doubleClass) {
  if (op == 'r') return &RealpowKernel;
  if (complex) return doubleClass ? &ComplexPowerKernel<true> : &ComplexPowerKernel<false>;
  return doubleClass ? &RealPowerKernel<true> : &RealPowerKernel<false>;
}

bool RealPowerNeedsComplex(const Operand& x, const Operand& y, int numel, bool single) {
  double xBuffer[kBlock], yBuffer[kBlock];
  for (int start = 0; start < numel; start += kBlock) {
    const int n = std::min(kBlock, numel - start);
    const double* xr = ReadPlane(x, x.re, start, n, single, xBuffer);
    const double* yr = ReadPlane(y, y.re, start, n, single, yBuffer);
    for (int i = 0; i < n; ++i)
      if (xr[i * x.step] < 0 && !IsIntegerValuedOrNaN(yr[i * y.step])) return true;
  }
  return false;
}

}  // namespace elementwise
}  // namespace oxe
