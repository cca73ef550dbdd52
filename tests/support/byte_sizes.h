// The units the tests of blocks, maps and memory limits write their sizes in.
#pragma once

#include <cstdint>

namespace oxe::test {

inline constexpr int64_t kMiB = int64_t{1} << 20;
inline constexpr int64_t kGiB = int64_t{1} << 30;

}  // namespace oxe::test
