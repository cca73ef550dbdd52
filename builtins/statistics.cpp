// The statistics of one vector and the median selection.
#include "builtins/complex_math.h"
#include "builtins/statistics.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "builtins/reductions.h"

namespace oxe {
namespace statistics {
namespace {

using complex_math::Complex;

Complex Mean(const Vector& v) {
  double re = 0, im = 0;
  for (int64_t i = 0; i < v.n; ++i) re += v.re[i * v.stride];
  if (v.im)
    for (int64_t i = 0; i < v.n; ++i) im += v.im[i * v.stride];
  return {re / static_cast<double>(v.n), v.im ? im / static_cast<double>(v.n) : 0};
}

Complex Product(const Vector& v) {
  double re = 1, im = 0;
  for (int64_t i = 0; i < v.n; ++i) {
    const double c = v.re[i * v.stride];
    if (!v.im) {
      re *= c;
      continue;
    }
    const double d = v.im[i * v.stride];
    const double a = re, b = im;
    re = a * c - b * d;
    im = a * d + b * c;
  }
  return {re, im};
}

// Sum of the squared distances from the mean (moduli for complex values).
double SquaredDeviations(const Vector& v, Complex m) {
  double s = 0;
  for (int64_t i = 0; i < v.n; ++i) {
    const double d = v.re[i * v.stride] - m.re;
    if (!v.im) {
      s += d * d;
      continue;
    }
    const double e = v.im[i * v.stride] - m.im;
    s += d * d + e * e;
  }
  return s;
}

// Sum of (x - m)^k over real elements, odd powers keeping the sign.
double RealPowerSum(const Vector& v, double m, int k) {
  double s = 0;
  for (int64_t i = 0; i < v.n; ++i) {
    const double x = v.re[i * v.stride];
    const double p = std::pow(std::fabs(x - m), k);
    s += (k % 2 != 0 && !(x >= m)) ? -p : p;
  }
  return s;
}

// Sum of (x - m)^k over complex elements, each power taken in polar form.
Complex ComplexPowerSum(const Vector& v, Complex m, int k) {
  double re = 0, im = 0;
  for (int64_t i = 0; i < v.n; ++i) {
    const double a = v.re[i * v.stride] - m.re, b = v.im[i * v.stride] - m.im;
    const double r = std::exp(0.5 * k * std::log(a * a + b * b));
    const double theta = std::atan2(b, a);
    re += r * std::cos(k * theta);
    im += r * std::sin(k * theta);
  }
  return {re, im};
}

// The principal square root, with the modulus taken without overflow.
Complex SquareRoot(Complex z) {
  const double x = std::fabs(z.re), y = std::fabs(z.im);
  const double big = std::fmax(x, y), small = std::fmin(x, y);
  if (big == 0) return {0, 0};
  const double modulus = big * std::sqrt(1 + (small / big) * (small / big));
  if (z.re > 0) {
    const double re = std::sqrt((modulus + z.re) / 2);
    return {re, z.im / (2 * re)};
  }
  double im = std::sqrt((modulus - z.re) / 2);
  if (z.im < 0) im = -im;
  return {z.im / (2 * im), im};
}

// Scaled division: the part of larger magnitude divides the other first.
Complex Divide(Complex p, Complex q) {
  if (std::fabs(q.re) >= std::fabs(q.im)) {
    const double r = q.im / q.re, d = q.re + q.im * r;
    return {(p.re + p.im * r) / d, (p.im - p.re * r) / d};
  }
  const double r = q.re / q.im, d = q.re * r + q.im;
  return {(p.re * r + p.im) / d, (p.im * r - p.re) / d};
}

Value Moment(const Vector& v, const Options& o) {
  const double n = static_cast<double>(v.n);
  const Complex m = Mean(v);
  if (o.selector == 'M') {
    if (o.order == 0) return {n / n, 0};
    if (o.order == 1) return {0, 0};
    if (!v.im) return {RealPowerSum(v, m.re, o.order) / n, 0};
    const Complex s = ComplexPowerSum(v, m, o.order);
    return {s.re / n, s.im / n};
  }
  const int k = o.selector == 'e' ? 3 : 4;
  if (!v.im) {
    const double m2 = RealPowerSum(v, m.re, 2) / n;
    const double s = RealPowerSum(v, m.re, k);
    const double divisor = k == 3 ? std::sqrt(m2 * m2 * m2) : m2 * m2;
    return {(s / divisor) / n, 0};
  }
  const Complex s2 = ComplexPowerSum(v, m, 2);
  const Complex m2 = {s2.re / n, s2.im / n};
  Complex divisor;
  if (k == 3) {
    const Complex r = SquareRoot(m2);
    const double a = r.re, b = r.im;
    divisor = {a * a * a - 3 * a * b * b, 3 * a * a * b - b * b * b};
  } else {
    const double a = m2.re, b = m2.im;
    divisor = {a * a - b * b, 2 * a * b};
  }
  const Complex q = Divide(ComplexPowerSum(v, m, k), divisor);
  return {q.re / n, q.im / n};
}

}  // namespace

Value Compute(const Vector& v, const Options& o) {
  const double n = static_cast<double>(v.n);
  switch (o.selector) {
    case 's': {
      double re = 0, im = 0;
      for (int64_t i = 0; i < v.n; ++i) re += v.re[i * v.stride];
      if (v.im)
        for (int64_t i = 0; i < v.n; ++i) im += v.im[i * v.stride];
      return {re, im};
    }
    case 'p': {
      const Complex p = Product(v);
      return {p.re, p.im};
    }
    case 'm': {
      const Complex m = Mean(v);
      return {m.re, m.im};
    }
    case 'd':
      return {MedianOfVector(v.re, v.n, v.stride), 0};
    case 'v':
    case 't': {
      const double s = SquaredDeviations(v, Mean(v)) / (o.normalize ? n : n - 1);
      return {o.selector == 't' ? std::sqrt(s) : s, 0};
    }
    default:
      return Moment(v, o);
  }
}

}  // namespace statistics

namespace {

// A small generator of pivot positions: a fixed seed keeps results
// repeatable, and no order of the data can line up with it by accident the
// way sorted or constant data line up with a fixed pivot position.
uint64_t NextRandom(uint64_t* state) {
  uint64_t x = *state;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  *state = x;
  return x;
}

// Reorders the elements so that position k holds the element a sort would
// put there, every element before it no larger and every one after it no
// smaller, and answers it. Three-way partitioning keeps runs of equal values
// from costing more than one pass.
double SelectInPlace(double* p, int64_t n, int64_t stride, int64_t k) {
  auto at = [p, stride](int64_t i) -> double& { return p[i * stride]; };
  uint64_t state = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(n);
  int64_t lo = 0, hi = n - 1;
  while (lo < hi) {
    const double pivot = at(lo + static_cast<int64_t>(NextRandom(&state) %
                                                      static_cast<uint64_t>(hi - lo + 1)));
    int64_t less = lo, i = lo, greater = hi;
    while (i <= greater) {
      const double x = at(i);
      if (x < pivot) std::swap(at(less++), at(i++));
      else if (x > pivot) std::swap(at(i), at(greater--));
      else ++i;
    }
    if (k < less) hi = less - 1;
    else if (k > greater) lo = greater + 1;
    else return at(k);
  }
  return at(k);
}

}  // namespace

double MedianOfVector(double* p, int64_t n, int64_t stride) {
  if (n <= 0) return 0;
  if (n == 1) return p[0];
  for (int64_t i = 0; i < n; ++i)
    if (std::isnan(p[i * stride])) return p[i * stride];
  const int64_t k = n / 2;
  const double upper = SelectInPlace(p, n, stride, k);
  if (n % 2 != 0) return upper;
  double lower = p[0];
  for (int64_t i = 1; i < k; ++i) lower = std::fmax(lower, p[i * stride]);
  // Halved first where the sum overflows (two values of 1e308 have the
  // median 1e308); elsewhere the sum halved is the same number, and keeps
  // the last bit of two subnormal values.
  const double middle = (lower + upper) / 2;
  return std::isinf(middle) && std::isfinite(lower) && std::isfinite(upper) ? lower / 2 + upper / 2 : middle;
}

}  // namespace oxe
