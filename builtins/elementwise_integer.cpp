// Integer element-wise arithmetic. Each operand is read into the common class
// (extended by its own signedness, then taken modulo the class), the
// operation is done on 64-bit values and the result keeps the class's low
// bytes: two's complement wrap-around, never saturation. Division truncates
// toward zero and never traps: x/0 is 0, and the most negative value divided
// by -1 wraps to itself.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "builtins/elementwise_internal.h"
#include "engine/values/values.h"

namespace oxe::elementwise {
namespace {

// --- Reading operands into the class T ---------------------------------------------------

// Elements [first, first + count) of S converted to T, held as 64-bit values
// (an unsigned 64-bit value keeps its bit pattern).
template <typename T, typename S>
void ReadAs(const void* elements, int first, int count, int64_t* out) {
  const S* p = static_cast<const S*>(elements) + first;
  for (int k = 0; k < count; ++k) out[k] = static_cast<int64_t>(static_cast<T>(p[k]));
}

template <typename T>
void ReadBlock(const Operand& o, int start, int n, int64_t* out) {
  const int first = start * o.step;
  const int count = o.step ? n : 1;
  switch (o.code) {
    case ELEM_INT8: return ReadAs<T, int8_t>(o.re, first, count, out);
    case ELEM_INT16: return ReadAs<T, int16_t>(o.re, first, count, out);
    case ELEM_INT32: return ReadAs<T, int32_t>(o.re, first, count, out);
    case ELEM_INT64: return ReadAs<T, int64_t>(o.re, first, count, out);
    case ELEM_UINT8: return ReadAs<T, uint8_t>(o.re, first, count, out);
    case ELEM_UINT16: return ReadAs<T, uint16_t>(o.re, first, count, out);
    case ELEM_UINT32: return ReadAs<T, uint32_t>(o.re, first, count, out);
    default: return ReadAs<T, uint64_t>(o.re, first, count, out);
  }
}

// --- Operations --------------------------------------------------------------------------
// x and y are values of the class T; W is the 64-bit type of T's signedness.
// Sums, differences and products are formed in unsigned 64-bit arithmetic,
// whose low bytes are those of the exact result.

template <typename T>
using Wide = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;

template <typename T>
T IntegerAdd(Wide<T> x, Wide<T> y) {
  return static_cast<T>(static_cast<uint64_t>(x) + static_cast<uint64_t>(y));
}
template <typename T>
T IntegerSubtract(Wide<T> x, Wide<T> y) {
  return static_cast<T>(static_cast<uint64_t>(x) - static_cast<uint64_t>(y));
}
template <typename T>
T IntegerMultiply(Wide<T> x, Wide<T> y) {
  return static_cast<T>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y));
}
template <typename T>
T IntegerDivide(Wide<T> x, Wide<T> y) {
  if (y == 0) return 0;
  if constexpr (std::is_signed_v<T>) {
    if (y == -1) return static_cast<T>(0 - static_cast<uint64_t>(x));  // wraps at the minimum
  }
  return static_cast<T>(x / y);
}
// The remainder of the truncating division, with the sign of x.
template <typename T>
T IntegerRemainder(Wide<T> x, Wide<T> y) {
  if (y == 0) return 0;
  if constexpr (std::is_signed_v<T>) {
    if (y == -1) return 0;
  }
  return static_cast<T>(x % y);
}
// The remainder of the floored division, zero or with the sign of y; x when y
// is 0. For unsigned classes it is the remainder, and 0 when y is 0.
template <typename T>
T IntegerModulus(Wide<T> x, Wide<T> y) {
  if constexpr (std::is_signed_v<T>) {
    if (y == 0) return static_cast<T>(x);
    if (y == -1) return 0;
    Wide<T> r = x % y;
    if (r != 0 && (r < 0) != (y < 0)) r += y;  // opposite signs: no overflow
    return static_cast<T>(r);
  } else {
    return IntegerRemainder<T>(x, y);
  }
}

template <typename T, T (*Op)(Wide<T>, Wide<T>)>
void IntegerLoop(const int64_t* x, int xs, const int64_t* y, int ys, T* out, int n) {
  using W = Wide<T>;
  if (xs && ys) {
    for (int i = 0; i < n; ++i) out[i] = Op(static_cast<W>(x[i]), static_cast<W>(y[i]));
  } else if (xs) {
    const W b = static_cast<W>(y[0]);
    for (int i = 0; i < n; ++i) out[i] = Op(static_cast<W>(x[i]), b);
  } else {
    const W a = static_cast<W>(x[0]);
    for (int i = 0; i < n; ++i) out[i] = Op(a, static_cast<W>(y[i * ys]));
  }
}

template <typename T>
void RunIn(char op, const Operand& x, const Operand& y, int numel, T* result) {
  using Loop = void (*)(const int64_t*, int, const int64_t*, int, T*, int);
  Loop loop = nullptr;
  switch (op) {
    case '+': loop = &IntegerLoop<T, &IntegerAdd<T>>; break;
    case '-': loop = &IntegerLoop<T, &IntegerSubtract<T>>; break;
    case '*': loop = &IntegerLoop<T, &IntegerMultiply<T>>; break;
    case '/': loop = &IntegerLoop<T, &IntegerDivide<T>>; break;
    case '%': loop = &IntegerLoop<T, &IntegerRemainder<T>>; break;
    default: loop = &IntegerLoop<T, &IntegerModulus<T>>; break;
  }
  int64_t xBuffer[kBlock], yBuffer[kBlock];
  for (int start = 0; start < numel; start += kBlock) {
    const int n = std::min(kBlock, numel - start);
    ReadBlock<T>(x, start, n, xBuffer);
    ReadBlock<T>(y, start, n, yBuffer);
    loop(xBuffer, x.step, yBuffer, y.step, result + start, n);
  }
}

}  // namespace

void ReadIntegerBlock(const Operand& o, int32_t code, int start, int n, int64_t* out) {
  switch (code) {
    case ELEM_INT8: return ReadBlock<int8_t>(o, start, n, out);
    case ELEM_INT16: return ReadBlock<int16_t>(o, start, n, out);
    case ELEM_INT32: return ReadBlock<int32_t>(o, start, n, out);
    case ELEM_INT64: return ReadBlock<int64_t>(o, start, n, out);
    case ELEM_UINT8: return ReadBlock<uint8_t>(o, start, n, out);
    case ELEM_UINT16: return ReadBlock<uint16_t>(o, start, n, out);
    case ELEM_UINT32: return ReadBlock<uint32_t>(o, start, n, out);
    default: return ReadBlock<uint64_t>(o, start, n, out);
  }
}

void RunInteger(char op, const Operand& x, const Operand& y, int numel, int32_t code,
                void* result) {
  switch (code) {
    case ELEM_INT8: return RunIn(op, x, y, numel, static_cast<int8_t*>(result));
    case ELEM_INT16: return RunIn(op, x, y, numel, static_cast<int16_t*>(result));
    case ELEM_INT32: return RunIn(op, x, y, numel, static_cast<int32_t*>(result));
    case ELEM_INT64: return RunIn(op, x, y, numel, static_cast<int64_t*>(result));
    case ELEM_UINT8: return RunIn(op, x, y, numel, static_cast<uint8_t*>(result));
    case ELEM_UINT16: return RunIn(op, x, y, numel, static_cast<uint16_t*>(result));
    case ELEM_UINT32: return RunIn(op, x, y, numel, static_cast<uint32_t*>(result));
    default: return RunIn(op, x, y, numel, static_cast<uint64_t*>(result));
  }
}

}  // namespace oxe::elementwise
