// What the dense routines share: the index of an element of a row-major
// matrix and the machine epsilon their tolerances are built on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace oxe::dense {

// Element (i, j) of a row-major matrix of `columns` columns.
inline ptrdiff_t At(int32_t columns, int32_t i, int32_t j) {
  return static_cast<ptrdiff_t>(i) * columns + j;
}

inline constexpr double kEps = 2.220446049250313e-16;  // 2^-52

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace oxe::dense
