// Constants of the numeric routines, written once for every floor: pi and its double, the
// square root of two, the spacing of doubles at 1 and its square root, and
// the two special values.
#pragma once

#include <limits>

namespace oxe {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kSqrt2 = 1.4142135623730951;
inline constexpr double kEpsilon = 2.220446049250313e-16;     // 2^-52
inline constexpr double kSqrtEps = 1.4901161193847656e-08;    // 2^-26
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace oxe
