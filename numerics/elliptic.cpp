/*
 * Evaluates elliptic functions and integrals, and the dilogarithm, for single values. The elliptic
 * kernels share one scheme: a and b start at 1 and sqrt(1 - m) and are replaced by their
 * arithmetic and geometric means until c, half their difference, no longer matters. The Jacobi
 * kernel stores that sequence and walks it backwards, while the incomplete integrals carry the
 * angle forward with it. Those two first map m into [0, 1] through Reduce and undo the mapping in
 * their final switch. A kernel that answers false has written no results.
 */
#include "numerics/elliptic.h"
#include "base/math_constants.h"

#include <cmath>
#include <limits>

namespace oxe {
namespace {

constexpr double kHalfPi = 1.5707963267948966;
// Relative size below which a Landen step changes nothing any more.
constexpr double kLandenTolerance = 1.1102230246251565e-15;
constexpr int kCompleteSteps = 64;

// The reduction of any m to [0, 1]: kind 0 as is, kind 1 reciprocal (m > 1),
// kind 2 imaginary modulus (m < 0, and NaN).
struct ReducedParameter {
  int kind = 0;
  double d = 1.0;
  double phi;
  double m;
};

ReducedParameter Reduce(double phi, double m) {
  ReducedParameter r{0, 1.0, phi, m};
  if (m > 1.0) {
    r.kind = 1;
    r.d = std::sqrt(m);
    // For m = 4 and phi = pi / 6 this gives asin(1) = pi / 2 with m = 0.25. Where sqrt(m)
    // |sin(phi)| exceeds 1, asin yields NaN, which runs through to the result.
    r.phi = std::asin(r.d * std::sin(phi));
    r.m = 1.0 / m;
  } else if (!(m >= 0.0)) {
    r.kind = 2;
    r.d = std::sqrt(1.0 - m);
    r.phi = kHalfPi - phi;
    // m = -3 becomes 0.75 with d = 2. A NaN stays NaN, meets neither exit of the loops in F and E,
    // and ends there as false at the pass limit.
    r.m = m / (m - 1.0);
  }
  return r;
}

}  // namespace

bool JacobiEllipticScalar(double u, double m, double tolerance, double* am, double* sn,
                          double* cn, double* dn, double* scratch, int scratchSize) {
  if (m == 1.0) {
    if (am) *am = 2.0 * std::atan(std::exp(u)) - kHalfPi;
    if (sn) *sn = std::tanh(u);
    if (cn) *cn = 1.0 / std::cosh(u);
    if (dn) *dn = 1.0 / std::cosh(u);
    return true;
  }
  if (!(m >= 0.0 && m <= 1.0)) return false;
  const int n = scratchSize / 4;
  if (n < 1) return false;
  double* a = scratch;
  double* b = scratch + n;
  double* c = scratch + 2 * n;
  double* phi = scratch + 3 * n;
  a[0] = 1.0;
  b[0] = std::sqrt(1.0 - m);
  c[0] = std::sqrt(m);
  int i = 0;
  // m = 0 takes no step at all, so the amplitude is simply u folded by fmod. The bound is checked
  // before a row is written, which keeps the four arrays from running into each other.
  while (std::fabs(c[i]) > tolerance) {
    if (++i >= n) return false;
    a[i] = (a[i - 1] + b[i - 1]) / 2.0;
    b[i] = std::sqrt(a[i - 1] * b[i - 1]);
    c[i] = (a[i - 1] - b[i - 1]) / 2.0;
  }
  phi[i] = std::ldexp(a[i] * u, i);
  // Each step back roughly halves the angle. Only the sine's argument is folded; the added phi[j +
  // 1] must stay whole, or the count of turns would be lost.
  for (int j = i - 1; j >= 0; --j)
    phi[j] = (std::asin(c[j + 1] * std::sin(std::fmod(phi[j + 1], kTwoPi)) / a[j + 1]) + phi[j + 1]) / 2.0;
  const double amplitude = std::fmod(phi[0], kTwoPi);
  const double s = std::sin(amplitude);
  if (am) *am = amplitude;
  if (sn) *sn = s;
  if (cn) *cn = std::cos(amplitude);
  if (dn) *dn = std::sqrt(1.0 - m * s * s);
  return true;
}

bool EllipticFScalar(double phi0, double m0, double* result) {
  const ReducedParameter r = Reduce(phi0, m0);
  double phi = r.phi;
  double a = 0.0, f;
  if (r.m == 1.0) {
    const double s = std::sin(phi);
    f = std::log((1.0 + s) / (1.0 - s)) / 2.0;
  } else {
    // The sign is split off because F is odd in phi. It then doubles with every pass and so also
    // holds the power of two by which the angle has grown.
    double sign = phi > 0 ? 1.0 : -1.0;
    phi = std::fabs(phi);
    a = 1.0;
    double b = std::sqrt(1.0 - r.m);
    for (int pass = 1;; ++pass) {
      const double c = (a - b) / 2.0;
      if (c == 0.0) break;
      const double w = (phi + kHalfPi) / kPi;
      const double k = std::floor(w);
      if (k == w) phi *= 1.000000000000222;  // tan(phi) would be infinite
      // atan returns only the principal branch, and k restores the half turns it drops: phi = 2
      // gives w = 1.14 and k = 1.
      phi = phi + std::atan(std::tan(phi) * b / a) + kPi * k;
      sign *= 2.0;
      const double next = a - c;
      if ((std::fabs(a) + std::fabs(next)) * kLandenTolerance > std::fabs(c)) break;
      b = std::sqrt(a * b);
      a = next;
      if (pass >= 102) return false;
    }
    f = phi / (sign * a);
  }
  switch (r.kind) {
    case 0: *result = f; break;
    case 1: *result = f / r.d; break;
    // pi / (2a) is the complete integral for the reduced m, from which the part up to the
    // complementary angle is taken away.
    default: *result = (kPi / (2.0 * a) - f) / r.d; break;
  }
  return true;
}

bool EllipticEScalar(double phi0, double m0, double* result) {
  const ReducedParameter r = Reduce(phi0, m0);
  double phi = r.phi;
  double e, f = 0.0, q = 0.0, a = 1.0;
  if (r.m == 1.0) {
    // |cos| integrates to 2k + (-1)^k sin(phi) on the k-th half period.
    const double k = std::floor((phi + kHalfPi) / kPi);
    const bool odd = std::fmod(std::fabs(k), 2.0) == 1.0;
    e = 2.0 * k + (odd ? -std::sin(phi) : std::sin(phi));
  } else {
    const double sign = phi > 0 ? 1.0 : -1.0;
    phi = std::fabs(phi);
    double b = std::sqrt(1.0 - r.m);
    // Ends as the ratio E / K of the complete integrals, so q * f below is the part of E
    // proportional to F, and sum is the periodic rest.
    q = 1.0 - r.m / 2.0;
    double sum = 0.0, p = 1.0;
    for (int pass = 1;; ++pass) {
      const double c = (a - b) / 2.0;
      if (c == 0.0) break;
      const double t = std::tan(phi);
      // The sign of the tangent tells which side of a multiple of pi phi is on. Either offset then
      // keeps the floor away from a whole number, where rounding could change the count.
      const double offset = t > 0 ? 1.2566370614359172 : 1.8849555921538759;  // 0.4 pi, 0.6 pi
      phi = phi + std::atan(t * b / a) + kPi * std::floor((phi + offset) / kPi);
      sum += c * std::sin(phi);
      q -= p * c * c;
      p *= 2.0;
      const double next = a - c;
      if ((std::fabs(a) + std::fabs(next)) * kLandenTolerance > std::fabs(c)) break;
      b = std::sqrt(a * b);
      a = next;
      if (pass >= 101) return false;
    }
    f = sign * phi / (p * a);
    e = q * f + sign * sum;
  }
  switch (r.kind) {
    case 0: *result = e; break;
    case 1: *result = (e - (1.0 - r.m) * f) * r.d; break;
    default: *result = (q * kHalfPi / a - e) * r.d; break;
  }
  return true;
}

bool CompleteEllipticKE(double m, double tolerance, double* k, double* e) {
  if (m == 1.0) {
    *k = kInf;
    if (e) *e = 1.0;
    return true;
  }
  if (!(m >= 0.0 && m < 1.0)) return false;
  double a = 1.0, b = std::sqrt(1.0 - m), s = m, p = 1.0;
  for (int step = 0;; ++step) {
    if (step >= kCompleteSteps) return false;
    const double nextA = (a + b) / 2.0, nextB = std::sqrt(a * b), c = (a - b) / 2.0;
    p *= 2.0;
    const double t = p * c * c;
    s += t;
    a = nextA;
    b = nextB;
    // Tested after a and b have advanced, so the last term is included. For m = 0 the first term
    // is 0 and both integrals are pi / 2.
    if (!(t > tolerance)) break;
  }
  *k = kPi / (2.0 * a);
  if (e) *e = (1.0 - s / 2.0) * *k;
  return true;
}

double DilogarithmScalar(double x) {
  if (std::isnan(x)) return kNaN;
  // Through both reductions Li2(1 - original x) = c + s Li2(1 - x) holds. The order matters: x = 4
  // becomes 0.25 and then 0.75. For x <= 0 the logarithms make c NaN, which reaches the result.
  double c = 0.0, s = 1.0;
  if (x > 1.0) {
    const double l = std::log(x);
    c = -l * l / 2.0;
    s = -1.0;
    x = 1.0 / x;
  }
  if (x < 0.5) {
    c = s * (1.6449340668482264 - std::log(x) * std::log(1.0 - x)) + c;
    s = -s;
    x = 1.0 - x;
  }
  if (!(x >= 0.5)) return kNaN;  // x was negative
  // Enough terms of sum (1 - x)^j / j^2, 1 - x <= 1/2, for the remainder to
  // fall below 2^-56 of the sum's first term.
  const double r = 1.0 - x;
  int terms = 1;
  for (double t = r; terms < 56 && t > 1.3877787807814457e-17 * terms * terms; t *= r) ++terms;
  double h = 0.0;
  // Sums from the smallest term by nested multiplication, which gives each term its power of 1 - x
  // and limits rounding.
  for (int j = terms; j >= 1; --j) h = (h + 1.0 / (double(j) * j)) * (1.0 - x);
  return -c - s * h;
}

}  // namespace oxe
