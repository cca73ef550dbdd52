/*
 * Both kernels run on remainders: one divides primes out of a shrinking cofactor, the other
 * reduces a pair until its second member is zero.
 */
#include "numerics/number_theory.h"

#include <cmath>

namespace oxe {

int FactorInteger(uint32_t n, uint32_t* out) {
  if (n <= 1) return 0;
  constexpr int kMaxFactors = 32;
  int count = 0;
  uint64_t rest = n;
  uint64_t d = 2;
  int nextStep = 2;  // after 5: +2, +4, +2, ... skips the multiples of 3
  // The 64-bit d keeps d * d from wrapping once d passes 65535.
  while (count < kMaxFactors && d * d <= rest) {
    if (rest % d == 0) {
      if (out) out[count] = static_cast<uint32_t>(d);
      ++count;
      rest /= d;
      // Retrying the same d records multiplicity: 12 gives 2, 2, then leaves 3.
      continue;
    }
    if (d < 5) {
      d = d == 2 ? 3 : 5;
    } else {
      d += static_cast<uint64_t>(nextStep);
      nextStep = 6 - nextStep;
    }
  }
  // No divisor up to its root remains, so a rest above 1 is prime.
  if (rest > 1 && count < kMaxFactors) {
    if (out) out[count] = static_cast<uint32_t>(rest);
    ++count;
  }
  return count;
}

double GcdOfIntegers(double a, double b) {
  double x = std::fabs(a), y = std::fabs(b);
  // Below 2^63 in integers; beyond, the remainders of fmod are exact too.
  constexpr double kWordLimit = 9223372036854775808.0;
  if (x < kWordLimit && y < kWordLimit) {
    uint64_t u = static_cast<uint64_t>(x), v = static_cast<uint64_t>(y);
    // If u < v the first pass just swaps them: (12, 18), (18, 12), (12, 6), (6, 0).
    while (v != 0) {
      const uint64_t r = u % v;
      u = v;
      v = r;
    }
    return static_cast<double>(u);
  }
  while (y != 0.0) {
    const double r = std::fmod(x, y);
    x = y;
    y = r;
  }
  return x;
}

}  // namespace oxe
