// Balancing by a diagonal similarity D^-1 A D whose factors are powers of
// two: every scaling is exact, so the eigenvalues and the diagonal of the
// matrix are unchanged. Each index is scaled until its column sum and row sum
// are within a factor of two of each other (or a factor bound is reached).
#include <cmath>
#include <cstddef>

#include "linalg/dense_common.h"
#include "linalg/eigen.h"

namespace oxe {

namespace {

using dense::At;

constexpr double kLow = 1.0 / 562949953421312.0;  // 2^-49
constexpr double kHigh = 562949953421312.0;       // 2^49

// A balancing sweep reduces the off-diagonal sum strictly, so the sweeps end
// on their own; the cap only guards against a cycle through rounding in the
// sums of extreme inputs.
constexpr int kMaxBalanceSweeps = 1000;

// Adds |value| to sum and raises largest to it.
inline void Accumulate(double value, double& sum, double& largest) {
  const double a = std::fabs(value);
  sum += a;
  if (a > largest) largest = a;
}

}  // namespace

void BalanceMatrix(double* Ar, double* Ai, int32_t n, double* d) {
  for (int32_t i = 0; i < n; ++i) d[i] = 1.0;
  bool changed = true;
  for (int sweep = 0; changed && sweep < kMaxBalanceSweeps; ++sweep) {
    changed = false;
    for (int32_t i = 0; i < n; ++i) {
      double c = 0.0, cMax = 0.0, r = 0.0, rMax = 0.0;
      for (int32_t j = 0; j < n; ++j) {
        Accumulate(Ar[At(n, j, i)], c, cMax);
        Accumulate(Ar[At(n, i, j)], r, rMax);
        if (Ai != nullptr) {
          Accumulate(Ai[At(n, j, i)], c, cMax);
          Accumulate(Ai[At(n, i, j)], r, rMax);
        }
      }
      if (c == 0.0 || r == 0.0 || std::isnan(c) || std::isnan(r)) continue;
      double g = 1.0;
      if (c < r) {
        while (2.0 * c < r && g < kHigh && c < kHigh && rMax > kLow) {
          g *= 2.0;
          c *= 2.0;
          r /= 2.0;
          rMax /= 2.0;
        }
      } else {
        while (2.0 * r < c && g > kLow && cMax > kLow && r < kHigh) {
          g /= 2.0;
          c /= 2.0;
          cMax /= 2.0;
          r *= 2.0;
        }
      }
      if (g == 1.0) continue;
      const double scaled = g * d[i];
      if (!(scaled > kLow && scaled < kHigh)) continue;
      d[i] = scaled;
      const double gInverse = 1.0 / g;
      for (int32_t j = 0; j < n; ++j) {
        Ar[At(n, j, i)] *= g;
        Ar[At(n, i, j)] *= gInverse;
        if (Ai != nullptr) {
          Ai[At(n, j, i)] *= g;
          Ai[At(n, i, j)] *= gInverse;
        }
      }
      changed = true;
    }
  }
}

}  // namespace oxe
