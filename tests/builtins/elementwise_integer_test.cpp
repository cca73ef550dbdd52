// Integer element-wise arithmetic: wrap-around in every class at the ends of
// its range, truncating division, the signs of rem and mod, division by zero
// and the most negative value divided by -1, which never trap.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "elementwise_test_support.h"
#include "engine/status.h"

namespace oxe {
namespace {

using test::Case;
using test::I;
using test::Int;
using test::IntScalar;

// One operation on two scalars of one class.
struct IntegerCase {
  // Both operands and the expected value take this class, so no row here converts between classes.
  const char* cls;
  // A uint64 value from 2^63 up does not fit int64_t and is given as the signed number with the
  // same bits: -1 for 2^64 - 1, INT64_MIN for 2^63.
  int64_t x;
  // The selector handed to the engine: '\\' divides y by x, '%' takes the remainder and 'o' the
  // modulus.
  char op;
  int64_t y;
  int64_t expected;
};

// Runs each row as a pair of scalars. The trace spells out the operation, because a failed check
// would otherwise report the same source line for every row.
void ExpectRows(const std::vector<IntegerCase>& rows) {
  for (const IntegerCase& r : rows) {
    SCOPED_TRACE(std::string(r.cls) + " " + std::to_string(r.x) + " " + r.op + " " +
                 std::to_string(r.y));
    const test::Outcome out =
        test::RunBinary(IntScalar(r.cls, r.x), IntScalar(r.cls, r.y), test::Elementwise(r.op));
    EXPECT_EQ(out.status, kOk);
    EXPECT_EQ(out.value, I(r.cls, {}, {r.expected}));
  }
}

// The exact result is reduced by multiples of 2^bits until it fits the class. For int16, 300 * 300
// is 90000, less 65536 gives 24464; for int8, 100 + 100 is 200, less 256 gives -56.
TEST(ElementwiseInteger, SumsDifferencesAndProductsWrap) {
  ExpectRows({
      {"int8", 127, '+', 1, -128},
      {"int8", -128, '-', 1, 127},
      {"int8", 100, '+', 100, -56},
      {"int8", 16, '*', 16, 0},
      {"int8", -128, '*', -1, -128},
      {"uint8", 255, '+', 1, 0},
      {"uint8", 3, '-', 5, 254},
      {"uint8", 16, '*', 17, 16},
      {"int16", 32767, '+', 1, -32768},
      {"int16", 300, '*', 300, 24464},
      {"uint16", 0, '-', 1, 65535},
      {"int32", INT32_MAX, '+', 1, INT32_MIN},
      {"int32", 65536, '*', 65536, 0},
      {"int32", INT32_MIN, '-', 1, INT32_MAX},
      {"uint32", 0, '-', 1, 4294967295},
      {"uint32", 65536, '*', 65537, 65536},
      {"int64", INT64_MAX, '+', 1, INT64_MIN},
      {"int64", INT64_MIN, '-', 1, INT64_MAX},
      {"int64", INT64_MIN, '*', -1, INT64_MIN},
      {"int64", 3037000500, '*', 3037000500, -9223372036709301616},
      {"uint64", 0, '-', 1, -1},  // 2^64 - 1
      {"uint64", INT64_MIN, '*', 2, 0},  // 2^63 * 2
      {"uint64", -1, '+', 2, 1},
  });
}

// Quotients round towards zero, so -7 / 2 is -3 and not -4, and a zero divisor gives 0 whatever
// the sign of x. For int8, -128 / -1 would be 128, which wraps back to -128.
TEST(ElementwiseInteger, DivisionTruncatesAndNeverTraps) {
  ExpectRows({
      {"int16", 7, '/', 2, 3},
      {"int16", -7, '/', 2, -3},
      {"int16", 7, '/', -2, -3},
      {"int16", 5, '/', 0, 0},
      {"int16", -5, '/', 0, 0},
      {"int8", -128, '/', -1, -128},
      {"int32", INT32_MIN, '/', -1, INT32_MIN},
      {"int64", INT64_MIN, '/', -1, INT64_MIN},
      {"int64", INT64_MIN, '/', 2, INT64_MIN / 2},
      {"uint8", 255, '/', 2, 127},
      {"uint8", 7, '/', 0, 0},
      {"uint64", -1, '/', 2, INT64_MAX},  // (2^64 - 1) / 2
      {"int16", 2, '\\', 7, 3},
      {"int16", 0, '\\', 7, 0},
  });
}

// A zero divisor gives 0 here, not the dividend. INT64_MIN % INT64_MAX is -1 because -2^63 is
// -(2^63 - 1) - 1.
TEST(ElementwiseInteger, RemainderHasTheSignOfTheDividend) {
  ExpectRows({
      {"int8", -7, '%', 3, -1},
      {"int8", 7, '%', -3, 1},
      {"int8", 7, '%', 0, 0},
      {"int8", -128, '%', -1, 0},
      {"int32", INT32_MIN, '%', -1, 0},
      {"int64", INT64_MIN, '%', -1, 0},
      {"int64", INT64_MIN, '%', INT64_MAX, -1},
      {"uint8", 200, '%', 7, 4},
      {"uint8", 5, '%', 0, 0},
      {"uint64", -1, '%', 10, 5},  // 18446744073709551615 mod 10
  });
}

// A nonzero remainder whose sign differs from the divisor's has the divisor added: -128 by 127
// leaves -1, and -1 + 127 is 126. With a zero divisor the int8 rows return the dividend, while the
// uint8 row returns 0.
TEST(ElementwiseInteger, ModulusHasTheSignOfTheDivisor) {
  ExpectRows({
      {"int8", -7, 'o', 3, 2},
      {"int8", 7, 'o', -3, -2},
      {"int8", -7, 'o', -3, -1},
      {"int8", 6, 'o', -3, 0},
      {"int8", 5, 'o', 0, 5},
      {"int8", -128, 'o', 0, -128},
      {"int8", -128, 'o', -1, 0},
      {"int8", -128, 'o', 127, 126},
      {"int8", 127, 'o', -128, -1},
      {"int64", INT64_MIN, 'o', INT64_MAX, INT64_MAX - 1},
      {"int64", INT64_MAX, 'o', INT64_MIN, -1},
      {"int64", INT64_MIN, 'o', -1, 0},
      {"uint8", 5, 'o', 0, 0},
      {"uint8", 250, 'o', 7, 5},
      {"uint64", -1, 'o', 10, 5},
  });
}

TEST(ElementwiseInteger, ArraysExpandScalarsOnEitherSide) {
  // Subtraction shows a swapped operand order, which a sum would hide. In the char row the common
  // class is uint16: -1 becomes 65535, less 97 for 'a' gives 65438.
  test::ExpectCases(
      {
          {"int16 array - scalar", Int("int16", {1, 3}, {1, 2, 3}), IntScalar("int16", 1),
           kOk, I("int16", {1, 3}, {0, 1, 2})},
          {"scalar - int16 array", IntScalar("int16", 10), Int("int16", {1, 3}, {1, 2, 3}),
           kOk, I("int16", {1, 3}, {9, 8, 7})},
          {"two arrays", Int("int16", {2, 2}, {1, 2, 3, 4}), Int("int16", {2, 2}, {4, 3, 2, 1}),
           kOk, I("int16", {2, 2}, {-3, -1, 1, 3})},
          {"uint8 - logical array", IntScalar("uint8", 0), test::Logicals({1, 2}, {1, 0}),
           kOk, I("uint8", {1, 2}, {255, 0})},
          {"int8 array - char scalar is uint16", Int("int8", {1, 2}, {-1, 100}), test::Text("a"),
           kOk, I("uint16", {1, 2}, {65438, 3})},
          {"three-dimensional", Int("uint32", {1, 2, 2}, {1, 2, 3, 4}), IntScalar("uint32", 2),
           kOk, I("uint32", {1, 2, 2}, {4294967295, 0, 1, 2})},
      },
      '-');
  // The zero divisor affects its own element only: 100 over {3, -3, 0, 7} gives 33, -33, 0 and 14.
  test::ExpectCases(
      {
          {"scalar ./ array", IntScalar("int32", 100), Int("int32", {1, 4}, {3, -3, 0, 7}), kOk,
           I("int32", {1, 4}, {33, -33, 0, 14})},
          {"array ./ array", Int("int32", {1, 3}, {-9, 9, 1}), Int("int32", {1, 3}, {2, -2, 0}),
           kOk, I("int32", {1, 3}, {-4, -4, 0})},
      },
      '/');
  // One negative dividend meets all three kinds of divisor: -7 has remainder -1, which becomes 2
  // for 3, stays -1 for -3, and a zero divisor returns -7 itself.
  test::ExpectCases({{"scalar mod array", IntScalar("int16", -7), Int("int16", {1, 3}, {3, -3, 0}),
                      kOk, I("int16", {1, 3}, {2, -1, -7})}},
                    'o');
}

TEST(ElementwiseInteger, IntegersWithFloatsComputeInTheFloatClass) {
  // The product is neither truncated nor wrapped to int8: -3 * 2.5 stays -7.5, and 100 * 3 reaches
  // 300, beyond the int8 range.
  test::ExpectCases(
      {
          {"int8 .* 2.5 is a double", Int("int8", {1, 2}, {1, -3}), test::Scalar(2.5), kOk,
           test::D({1, 2}, {2.5, -7.5})},
          {"int8 .* single", IntScalar("int8", 100), test::SingleScalar(3), kOk,
           test::S({}, {300})},
      },
      '*');
  // The double divisor decides the rule for zero: 5 / 0 is Inf here, whereas two int16 operands
  // would give 0.
  test::ExpectCases({{"int16 ./ 0 as doubles", IntScalar("int16", 5), test::Scalar(0), kOk,
                      test::DScalar(test::kInf)}},
                    '/');
}

}  // namespace
}  // namespace oxe
