// Complex building blocks of the elementary functions, on (re, im) pairs of
// doubles: the magnitude and the division scaled against overflow, the
// principal square root and logarithm, and the inversion.
#pragma once

#include <cmath>

#include "base/math_constants.h"

namespace oxe::complex_math {

inline constexpr double kHalfPi = 1.5707963267948966;

// A complex number as its two parts.
struct Complex {
  double re;
  double im;
};

// |x + iy| without overflow of the squares: 0 for 0; the larger part times
// sqrt(1 + ratio^2).
inline double ScaledAbs(double x, double y) {
  if (x == 0 && y == 0) return 0;
  const double a = std::fabs(x), b = std::fabs(y);
  if (a >= b) {
    const double r = y / x;
    return a * std::sqrt(1 + r * r);
  }
  const double r = x / y;
  return b * std::sqrt(1 + r * r);
}

// Principal square root, built from the larger of the two candidate parts so
// that no cancellation occurs.
inline void Sqrt(double x, double y, double* re, double* im) {
  const double r = ScaledAbs(x, y);
  if (r == 0) {
    *re = 0;
    *im = 0;
  } else if (x > 0) {
    const double s = std::sqrt((x + r) * 0.5);
    *re = s;
    *im = y * 0.5 / s;
  } else {
    double t = std::sqrt((r - x) * 0.5);
    if (y < 0) t = -t;
    *re = y * 0.5 / t;
    *im = t;
  }
}

// log|w| + i arg(w), with the scaled magnitude.
inline void Log(double x, double y, double* re, double* im) {
  *re = std::log(ScaledAbs(x, y));
  *im = std::atan2(y, x);
}

// (a + ib) / (c + id) by the ratio of the smaller to the larger part of the
// divisor. `strict` takes the first form only when |c| < |d| (the two forms
// differ in rounding only).
inline void ScaledDivide(double a, double b, double c, double d, double* re, double* im,
                         bool strict = false) {
  const bool first = strict ? std::fabs(c) < std::fabs(d) : std::fabs(c) <= std::fabs(d);
  if (first) {
    const double r = c / d, den = c * r + d;
    *re = (a * r + b) / den;
    *im = (b * r - a) / den;
  } else {
    const double r = d / c, den = d * r + c;
    *re = (b * r + a) / den;
    *im = (b - a * r) / den;
  }
}

// (a + ib) / (c + id) by the plain formula over c^2 + d^2.
inline void PlainDivide(double a, double b, double c, double d, double* re, double* im) {
  const double e = c * c + d * d;
  *re = (a * c + b * d) / e;
  *im = (b * c - a * d) / e;
}

// 1 / (x + iy), scaled; 1/0 is +Inf + 0i.
inline void Invert(double x, double y, double* re, double* im) {
  if (std::fabs(x) <= std::fabs(y)) {
    if (y == 0) {
      *re = INFINITY;
      *im = 0;
      return;
    }
    const double r = x / y, d = 1 / (r * x + y);
    *re = r * d;
    *im = -d;
  } else {
    const double r = y / x, d = 1 / (r * y + x);
    *re = d;
    *im = -r * d;
  }
}

}  // namespace oxe::complex_math
