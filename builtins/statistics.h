// The statistics of one vector, for the reductions: sum, product, mean,
// median, variance and standard deviation, central moments, skewness and
// kurtosis, of real or complex doubles.
#pragma once

#include <cstdint>

namespace oxe::statistics {

struct Options {
  char selector = 's';     // 's' 'p' 'm' 'd' 'v' 't' 'M' 'e' 'k', as the sum family
  int32_t order = 0;       // of a moment
  bool normalize = false;  // var and std divide by n instead of n - 1
};

// n elements re[0], re[stride], ...; im null for a real vector. The median
// reorders the real parts.
struct Vector {
  double* re;
  double* im;
  int64_t n;
  int64_t stride;
};

struct Value {
  double re;
  double im;
};

// n must be at least 1.
Value Compute(const Vector& v, const Options& options);

}  // namespace oxe::statistics
