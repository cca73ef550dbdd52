// Probability distributions: the cumulative distribution function, its
// inverse and the density of fifteen named continuous distributions, as
// scalar functions found by name, and the two Newton inverses they need.
#pragma once

namespace oxe {

enum class DistributionQuantity { kCdf, kIcdf, kPdf };

// One scalar function: (x, p1, p2, result) -> false when an iteration did
// not converge or the parameters are invalid. One-parameter distributions
// ignore p2.
using DistributionFn = bool (*)(double x, double p1, double p2, double* result);

struct Distribution {
  const char* names[2];    // the second may be null
  int parameters;          // 1 or 2
  int required;            // parameters without a default
  double defaults[2];
  DistributionFn functions[3];  // cdf, icdf, pdf; null when not supported
};

// The distribution named exactly (case included) `name`, or null.
const Distribution* FindDistribution(const char* name, int length);

// The x with I_x(a, b) = p, and the x with P(a, x / b) = p (shape a, scale
// b), by Newton's method (at most 100 steps; false when it did not settle).
bool BetaInvScalar(double p, double a, double b, double* result);
bool GammaInvScalar(double p, double a, double b, double* result);

}  // namespace oxe
