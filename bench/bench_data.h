// Data shared by the benchmarks: reproducible random matrices and the
// fastest of repeated timings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace oxe::bench {

// `count` values in [-1, 1) from a splitmix64 sequence, the same for the
// same seed on every machine (bench/octave_linalg.sh generates the same).
inline std::vector<double> RandomValues(size_t count, uint64_t seed) {
  std::vector<double> a(count);
  uint64_t state = seed;
  for (double& x : a) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    x = static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
  }
  return a;
}

// An n×n matrix of such values.
inline std::vector<double> RandomMatrix(int n, uint64_t seed) {
  return RandomValues(static_cast<size_t>(n) * n, seed);
}

inline double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

}  // namespace oxe::bench
