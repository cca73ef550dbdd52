// The squared magnitude re^2 + im^2 of a complex number, kept as
// mantissa * 2^exponent so that the squares of large or tiny parts neither
// overflow to Inf nor vanish to 0: values that differ in magnitude keep
// comparing as different. The parts are scaled by a power of two first,
// which changes no rounding, so wherever the plain sum of squares is finite
// and normal the comparison answers as that sum would, ties included.
//
// The sum is formed in the parts' own precision: single precision values
// compare as their single precision squares do.
#pragma once

#include <climits>
#include <cmath>

namespace oxe {

struct SquaredMagnitude {
  int exponent;
  double mantissa;  // in [0.5, 1); 0 for the magnitude 0
};

// Parts that are not NaN; an infinite part gives the largest magnitude, the
// same for every such value.
template <typename T>
SquaredMagnitude SquaredMagnitudeOf(T re, T im) {
  const T larger = std::fmax(std::fabs(re), std::fabs(im));
  if (larger == 0) return {INT_MIN, 0};
  if (std::isinf(larger)) return {INT_MAX, 0.5};
  const int scale = std::ilogb(larger);
  const T scaledRe = std::scalbn(re, -scale);
  const T scaledIm = std::scalbn(im, -scale);
  int exponent = 0;
  const T mantissa = std::frexp(static_cast<T>(scaledRe * scaledRe + scaledIm * scaledIm), &exponent);
  return {exponent + 2 * scale, static_cast<double>(mantissa)};
}

// -1, 0 or 1 as a is smaller than, equal to or larger than b.
inline int CompareMagnitudes(const SquaredMagnitude& a, const SquaredMagnitude& b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  if (a.mantissa != b.mantissa) return a.mantissa < b.mantissa ? -1 : 1;
  return 0;
}

// The range of plain sums of squares that compare as the scaled ones do: at
// or below the top nothing overflowed, and at or above the bottom a part
// whose square fell below the normal numbers is under half a unit of the
// sum's last place, so that it changed no rounding. Most values lie there,
// and their comparison costs two products and a sum each.
template <typename T>
struct PlainSquaresRange;
template <>
struct PlainSquaresRange<double> {
  static constexpr double kBottom = 0x1p-960, kTop = 0x1p1000;
};
template <>
struct PlainSquaresRange<float> {
  static constexpr float kBottom = 0x1p-96f, kTop = 0x1p120f;
};

// The same comparison of re^2 + im^2 for two numbers whose parts are not
// NaN, made on the plain sums wherever both lie in that range.
template <typename T>
int CompareSquaredModuli(T ar, T ai, T br, T bi) {
  const T a = ar * ar + ai * ai, b = br * br + bi * bi;
  using Range = PlainSquaresRange<T>;
  if (a >= Range::kBottom && a <= Range::kTop && b >= Range::kBottom && b <= Range::kTop)
    return a < b ? -1 : a > b ? 1 : 0;
  return CompareMagnitudes(SquaredMagnitudeOf(ar, ai), SquaredMagnitudeOf(br, bi));
}

}  // namespace oxe
