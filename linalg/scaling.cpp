// Power-of-two scaling of matrices with extreme magnitudes.
#include "linalg/scaling.h"

#include <cmath>

namespace oxe {

namespace {

constexpr double kSmallest = 0x1.0p-500;
constexpr double kLargest = 0x1.0p+500;

double LargestMagnitude(const double* a, ptrdiff_t count, double largest) {
  for (ptrdiff_t i = 0; i < count; ++i) {
    const double m = std::fabs(a[i]);
    if (std::isnan(m)) return m;
    if (m > largest) largest = m;
  }
  return largest;
}

}  // namespace

double ExtremeScaleFactor(const double* re, const double* im, ptrdiff_t count) {
  double largest = LargestMagnitude(re, count, 0.0);
  if (im != nullptr && !std::isnan(largest)) largest = LargestMagnitude(im, count, largest);
  if (!std::isfinite(largest) || largest == 0.0) return 1.0;
  if (largest >= kSmallest && largest <= kLargest) return 1.0;
  int exponent = 0;
  std::frexp(largest, &exponent);  // largest = f * 2^exponent, f in [0.5, 1)
  // A subnormal largest magnitude would need a factor beyond 2^1023; that
  // cap still lifts it well inside the range.
  const int power = 1 - exponent < 1023 ? 1 - exponent : 1023;
  return std::ldexp(1.0, power);
}

void ScaleElements(double* a, ptrdiff_t count, double factor) {
  for (ptrdiff_t i = 0; i < count; ++i) a[i] *= factor;
}

}  // namespace oxe
