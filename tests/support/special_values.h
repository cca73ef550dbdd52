// The special doubles the tests write into their tables of cases.
#pragma once

#include <limits>

namespace oxe::test {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();

}  // namespace oxe::test
