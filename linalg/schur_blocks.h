// Shared by the real and complex Schur iterations: where the unreduced
// block at the bottom lies, and when the iteration can never finish. The
// predicates take a subdiagonal index r, meaning element (r, r-1).
#pragma once

#include <cstdint>

namespace oxe {

// The number k of rows at the bottom below the lowest pair of consecutive
// nonzero subdiagonal elements; n when no such pair remains.
template <typename IsZero>
int32_t CountSettledRows(int32_t n, IsZero isZero) {
  int32_t k = 0;
  while (k < n) {
    const int32_t r = n - 1 - k;
    if (k >= n - 2 || isZero(r) || isZero(r - 1)) {
      ++k;
    } else {
      break;
    }
  }
  return k;
}

// Whether two consecutive subdiagonal elements are infinite or NaN. Such an
// element never becomes zero again (every update subtracts from it, and the
// negligibility test fails), so such a pair keeps the iteration from ever
// reaching the block structure: it would only use up the budget of sweeps,
// which for a large matrix takes minutes.
template <typename NonFinite>
bool HasStuckPair(int32_t n, NonFinite nonFinite) {
  for (int32_t r = 2; r < n; ++r) {
    if (nonFinite(r) && nonFinite(r - 1)) return true;
  }
  return false;
}

}  // namespace oxe
