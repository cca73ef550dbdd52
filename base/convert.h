// The one conversion of a double to an integer that the whole system uses.
// NaN and values outside the 64-bit range give the most negative 64-bit
// integer, the value programs and stored files have always met for them;
// narrower integers keep the low bytes of that result. Written out so that no
// conversion is undefined.
#pragma once

#include <cmath>
#include <cstdint>

namespace oxe {

// 2^63 and 2^64, the first doubles past the signed and the unsigned 64-bit
// ranges; both exactly representable.
inline constexpr double kPastInt64 = 9223372036854775808.0;
inline constexpr double kPastUint64 = 18446744073709551616.0;

inline int64_t DoubleToInt64(double x) {
  // Every double below 2^63 (and >= -2^63) truncates into range.
  if (!(x >= -kPastInt64 && x < kPastInt64)) return INT64_MIN;
  return static_cast<int64_t>(x);
}

inline int32_t DoubleToInt32(double x) { return static_cast<int32_t>(static_cast<uint32_t>(DoubleToInt64(x))); }
inline int16_t DoubleToInt16(double x) { return static_cast<int16_t>(static_cast<uint16_t>(DoubleToInt64(x))); }
inline int8_t DoubleToInt8(double x) { return static_cast<int8_t>(static_cast<uint8_t>(DoubleToInt64(x))); }
// The unsigned 64-bit class also holds [2^63, 2^64), which has no signed
// 64-bit form: those doubles convert exactly; all others as above.
inline uint64_t DoubleToUint64(double x) {
  if (x >= kPastInt64 && x < kPastUint64) return static_cast<uint64_t>(x);
  return static_cast<uint64_t>(DoubleToInt64(x));
}

// A double as an element of an integer class: the low bytes of this value.
inline int64_t DoubleToIntegerClass(double x, int width, bool isUnsigned) {
  return width == 8 && isUnsigned ? static_cast<int64_t>(DoubleToUint64(x)) : DoubleToInt64(x);
}

}  // namespace oxe
