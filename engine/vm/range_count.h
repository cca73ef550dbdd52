// The element count of a range of doubles, shared by the colon builtin, the
// range literals and for loops over a range, so that the three always agree.
//
// start:step:end has floor((end - start)/step + tolerance) + 1 elements,
// element k being start + k*step. The tolerance absorbs the rounding of the
// quotient: (1 - 0)/0.1 or 0.3/0.1 lands a few units in the last place below
// the whole number the user meant, and 0:0.1:1 must still have 11 elements.
// It grows with the quotient, since the rounding error does, and stays far
// below 1 for any count a range may have.
//
// A count is computed once, before anything is pushed or run: a range that
// never ends (an infinite bound, a step too small to move the value) has a
// count beyond the limit and is refused, rather than built or looped over
// forever.
//
// The bounds themselves are read where they lie, in the common class of all
// of them, without converting anything on the stack.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/status.h"

namespace oxe {

// The most elements a range may have.
inline constexpr int64_t kMaxRangeCount = 2147483647;
// 1000 units in the last place of 1.
inline constexpr double kRangeTolerance = 1000.0 / 4503599627370496.0;

// The count of elements along a quotient q = (end - start)/step: 0 for an
// empty range (q below 0 or NaN), 109 beyond kMaxRangeCount (q infinite).
inline int CountAlongQuotient(double q, int64_t* count) {
  *count = 0;
  if (std::isnan(q)) return kOk;
  const double n = std::floor(q + (std::fabs(q) + 1) * kRangeTolerance) + 1;
  if (n > static_cast<double>(kMaxRangeCount)) return kObjectTooLarge;
  if (n >= 1) *count = static_cast<int64_t>(n);
  return kOk;
}

// start:step:end of real doubles. A step of 0 gives NaN (empty) when start
// equals end, -Inf (empty) when the end lies below the start and +Inf (109)
// when it lies beyond.
inline int CountDoubleRange(double start, double step, double end, int64_t* count) {
  return CountAlongQuotient((end - start) / step, count);
}

// A complex range runs along the step's direction for as long as the end
// lies ahead of the value: k*|step|^2 <= (end - start) . step.
inline int CountComplexRange(double startRe, double startIm, double stepRe, double stepIm,
                             double endRe, double endIm, int64_t* count) {
  const double along = (endRe - startRe) * stepRe + (endIm - startIm) * stepIm;
  return CountAlongQuotient(along / (stepRe * stepRe + stepIm * stepIm), count);
}

// start:step:end of integers, counted exactly in a width no class can
// overflow. A step of 0 would never reach an end beyond the start (109) and
// gives nothing otherwise; an end on the wrong side of the start gives
// nothing, however near it lies.
inline int CountIntegerRange(__int128 start, __int128 step, __int128 end, int64_t* count) {
  *count = 0;
  const __int128 span = end - start;
  if (step == 0) return span > 0 ? kObjectTooLarge : kOk;
  if (span != 0 && (span > 0) != (step > 0)) return kOk;
  const __int128 n = span / step + 1;
  if (n > kMaxRangeCount) return kObjectTooLarge;
  *count = static_cast<int64_t>(n);
  return kOk;
}

struct InterpContext;

// start, step (1 when there are two bounds) and end in their common class
// (double over single over the widest integer class, unsigned winning at
// equal width; characters count as uint16 and logical values as uint8).
struct RangeBounds {
  int32_t common = 0;  // element code: ELEM_DOUBLE, ELEM_SINGLE or an integer code
  // Double and single ranges: real and imaginary parts.
  double start[2] = {0, 0}, step[2] = {1, 0}, end[2] = {0, 0};
  // Integer ranges: exact values of the common class; a step that was a
  // negative signed integer keeps its sign, so that it counts down over
  // unsigned bounds.
  __int128 startInt = 0, stepInt = 1, endInt = 0;
};

// Reads the n (2 or 3) scalar bounds on top: the end at depth 0, the step at
// depth 1 when n is 3, the start at depth n-1. 46 for a bound that is not
// numeric, 104 for one of another size than one element.
int ReadRangeBounds(InterpContext* ctx, int n, RangeBounds* r);

}  // namespace oxe
