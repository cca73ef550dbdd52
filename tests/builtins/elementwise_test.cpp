// The element-wise engine on double, single and mixed operands: the common
// class, scalar expansion and shapes, real and complex arithmetic, the
// real-scalar fast path, and every refusal (which must leave the operands
// exactly as they were).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "builtins/arithmetic.h"
#include "elementwise_test_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

using test::Case;
using test::D;
using test::DComplex;
using test::DScalar;
using test::Empty;
using test::I;
using test::Int;
using test::IntScalar;
using test::kInf;
using test::kNaN;
using test::S;

TEST(Elementwise, EdgeCasesOfSums) {
  // An empty array combined with a scalar becomes 0x0, so the 0x3 shape is lost, but the common
  // class is still applied: int8 with int8 stays int8. Two chars add their codes as uint16, 97 +
  // 98 = 195.
  test::ExpectCases(
      {
          {"1 + 2", test::Scalar(1), test::Scalar(2), kOk, DScalar(3)},
          {"[1 2 3] + 1", test::RowOf({1, 2, 3}), test::Scalar(1), kOk, D({1, 3}, {2, 3, 4})},
          {"1 + [1 2 3]", test::Scalar(1), test::RowOf({1, 2, 3}), kOk, D({1, 3}, {2, 3, 4})},
          {"[1 2; 3 4] + [10 20; 30 40]", test::Matrix(2, 2, {1, 2, 3, 4}),
           test::Matrix(2, 2, {10, 20, 30, 40}), kOk, D({2, 2}, {11, 22, 33, 44})},
          {"[] + 1", test::Matrix(0, 0, {}), test::Scalar(1), kOk, Empty()},
          {"1 + []", test::Scalar(1), test::Matrix(0, 0, {}), kOk, Empty()},
          {"[] + []", test::Matrix(0, 0, {}), test::Matrix(0, 0, {}), kOk, Empty()},
          {"int8 empty + 5 is []", Int("int8", {0, 3}, {}), test::Scalar(5), kOk, Empty()},
          {"int8 empty + int8(5)", Int("int8", {0, 3}, {}), IntScalar("int8", 5), kOk,
           I("int8", {0, 0}, {})},
          {"int8(100) + 100 is a double", IntScalar("int8", 100), test::Scalar(100), kOk,
           DScalar(200)},
          {"int8(100) + int8(100) wraps", IntScalar("int8", 100), IntScalar("int8", 100), kOk,
           I("int8", {}, {-56})},
          {"'a' + 'b' is uint16", test::Text("a"), test::Text("b"), kOk, I("uint16", {}, {195})},
          {"true + true is uint8", test::True(), test::True(), kOk, I("uint8", {}, {2})},
          {"'a' + 1 is a double", test::Text("a"), test::Scalar(1), kOk, DScalar(98)},
          {"single(1) + 1 is a double", test::SingleScalar(1), test::Scalar(1), kOk, DScalar(2)},
          {"'ab' + 1 keeps the string's shape", test::Text("ab"), test::Scalar(1), kOk,
           D({1, 2}, {98, 99})},
      },
      '+');
  // The wrapped byte is 3 - 5 + 256 = 254.
  test::ExpectCases({{"uint8(3) - uint8(5) wraps", IntScalar("uint8", 3), IntScalar("uint8", 5),
                      kOk, I("uint8", {}, {254})},
                     {"zeros(0,3) - 5 is []", test::Matrix(0, 3, {}), test::Scalar(5), kOk,
                      Empty()}},
                    '-');
}

// The rows follow one ranking: double beats single, single beats the integers, and among integers
// the wider class wins. At equal width the unsigned class wins. Char ranks as uint16 and logical
// as uint8, which is why char with int16 gives uint16 but char with int32 gives int32.
TEST(Elementwise, CommonClassOfEveryPair) {
  struct Row {
    const char* what;
    test::Build x, y;
    const char* cls;
  };
  // The mixed int8/uint8 and uint8/int16 pairs appear in both orders, since the class must not
  // depend on which operand comes first.
  const Row rows[] = {
      {"int8 + uint8", IntScalar("int8", 1), IntScalar("uint8", 1), "uint8"},
      {"uint8 + int8", IntScalar("uint8", 1), IntScalar("int8", 1), "uint8"},
      {"uint8 + int16", IntScalar("uint8", 1), IntScalar("int16", 1), "int16"},
      {"int16 + uint8", IntScalar("int16", 1), IntScalar("uint8", 1), "int16"},
      {"int8 + char", IntScalar("int8", 1), test::Text("a"), "uint16"},
      {"char + int16", test::Text("a"), IntScalar("int16", 1), "uint16"},
      {"char + int32", test::Text("a"), IntScalar("int32", 1), "int32"},
      {"logical + int8", test::True(), IntScalar("int8", 1), "uint8"},
      {"logical + int16", test::True(), IntScalar("int16", 1), "int16"},
      {"int32 + uint32", IntScalar("int32", 1), IntScalar("uint32", 1), "uint32"},
      {"int64 + uint32", IntScalar("int64", 1), IntScalar("uint32", 1), "int64"},
      {"uint64 + int64", IntScalar("uint64", 1), IntScalar("int64", 1), "uint64"},
      {"int16 + single", IntScalar("int16", 1), test::SingleScalar(1), "single"},
      {"single + int64", test::SingleScalar(1), IntScalar("int64", 1), "single"},
      {"single + char", test::SingleScalar(1), test::Text("a"), "single"},
      {"single + logical", test::SingleScalar(1), test::True(), "single"},
      {"single + double", test::SingleScalar(1), test::Scalar(1), "double"},
      {"int64 + double", IntScalar("int64", 1), test::Scalar(1), "double"},
      {"logical + double", test::True(), test::Scalar(1), "double"},
      {"char + double", test::Text("a"), test::Scalar(1), "double"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const test::Outcome out = test::RunBinary(row.x, row.y, test::Elementwise('+'));
    EXPECT_EQ(out.status, kOk);
    // Only the class is compared; the sums themselves are left to the other tests.
    EXPECT_EQ(out.value.cls, row.cls);
  }
}

TEST(Elementwise, OperandsMeetInTheCommonClassByTheirOwnSignedness) {
  // Widening follows the source class, not the target: int8 -1 is sign-extended to 65535 in
  // uint16, while uint8 200 stays 200 in int16. The single row uses 2^24 + 1, the first whole
  // number single cannot hold, which rounds to 16777216. The uint64 maximum must convert as
  // unsigned and rounds up to 2^64; read as signed it would give -1.
  test::ExpectCases(
      {
          {"int8(-1) widened to uint16 by its sign", IntScalar("int8", -1),
           IntScalar("uint16", 0), kOk, I("uint16", {}, {65535})},
          {"uint8(200) widened to int16 by zeros", IntScalar("uint8", 200),
           IntScalar("int16", 0), kOk, I("int16", {}, {200})},
          {"int8(-1) keeps its bits as uint8", IntScalar("int8", -1), IntScalar("uint8", 0), kOk,
           I("uint8", {}, {255})},
          {"int32(-1) becomes uint32 max, and + 1 wraps", IntScalar("int32", -1),
           IntScalar("uint32", 1), kOk, I("uint32", {}, {0})},
          {"int64(-1) widened into uint64", IntScalar("int64", -1), IntScalar("uint64", 1), kOk,
           I("uint64", {}, {0})},
          {"int32 16777217 rounds to single before the sum", IntScalar("int32", 16777217),
           test::SingleScalar(0), kOk, S({}, {16777216})},
          {"uint64 max as double", IntScalar("uint64", -1), test::Scalar(0), kOk,
           DScalar(18446744073709551616.0)},
          {"int64 max as double", IntScalar("int64", INT64_MAX), test::Scalar(0), kOk,
           DScalar(9223372036854775808.0)},
          {"logical array + double", test::Logicals({1, 3}, {1, 0, 1}), test::Scalar(0.5), kOk,
           D({1, 3}, {1.5, 0.5, 1.5})},
      },
      '+');
}

TEST(Elementwise, ShapesMustMatchUnlessOneIsAScalar) {
  // Equal element counts are not enough: 1x6 with 2x3 and 2x2x2 with 2x4 are both refused. An
  // empty operand does not expand either, so [] with a 1x2 row fails even though [] with a scalar
  // succeeds. The accepted rows check that all dimensions survive, including the leading ones of
  // 1x1x2.
  test::ExpectCases(
      {
          {"[1 2] + [1; 2]", test::RowOf({1, 2}), test::ColumnOf({1, 2}), kIncompatibleSize},
          {"ones(2,3) + ones(3,2)", test::Matrix(2, 3, {1, 1, 1, 1, 1, 1}),
           test::Matrix(3, 2, {1, 1, 1, 1, 1, 1}), kIncompatibleSize},
          {"[] + [1 2]: an empty operand is no scalar", test::Matrix(0, 0, {}),
           test::RowOf({1, 2}), kIncompatibleSize},
          {"1x6 + 2x3", test::RowOf({1, 2, 3, 4, 5, 6}), test::Matrix(2, 3, {1, 2, 3, 4, 5, 6}),
           kIncompatibleSize},
          {"2x2x2 + 2x4", test::Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}),
           test::Matrix(2, 4, {1, 2, 3, 4, 5, 6, 7, 8}), kIncompatibleSize},
          {"int8 1x2 + int8 2x1", Int("int8", {1, 2}, {1, 2}), Int("int8", {2, 1}, {1, 2}),
           kIncompatibleSize},
          {"single 1x3 + 'ab'", test::Singles({1, 3}, {1, 2, 3}), test::Text("ab"),
           kIncompatibleSize},
          {"2x2x2 + 2x2x2 stays N-dimensional", test::Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}),
           test::Doubles({2, 2, 2}, {8, 7, 6, 5, 4, 3, 2, 1}), kOk,
           D({2, 2, 2}, {9, 9, 9, 9, 9, 9, 9, 9})},
          {"2x2x2 + 1", test::Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}), test::Scalar(1), kOk,
           D({2, 2, 2}, {2, 3, 4, 5, 6, 7, 8, 9})},
          {"single 1x1x2 + int8 scalar", test::Singles({1, 1, 2}, {1, 2}), IntScalar("int8", 3),
           kOk, S({1, 1, 2}, {4, 5})},
          {"'ab' + [1 2]", test::Text("ab"), test::RowOf({1, 2}), kOk, D({1, 2}, {98, 100})},
      },
      '+');
}

TEST(Elementwise, RealDoubleArithmetic) {
  // One vector holds both signs, a fraction, Inf and NaN, so each operator below meets the special
  // values together with ordinary ones.
  const std::vector<double> x = {7, -7, 0.5, kInf, kNaN};
  auto row = [](std::vector<double> v) { return test::RowOf(v); };
  // Subtraction is not commutative, so the scalar is tried on both sides: Inf - 2 stays Inf, but 2
  // - Inf is -Inf.
  test::ExpectCases({{"-", row(x), test::Scalar(2), kOk, D({1, 5}, {5, -9, -1.5, kInf, kNaN})},
                     {"- with x scalar", test::Scalar(2), row(x), kOk,
                      D({1, 5}, {-5, 9, 1.5, -kInf, kNaN})}},
                    '-');
  // The negative factor flips the sign of Inf, and squaring the vector needs no expansion because
  // both operands are arrays.
  test::ExpectCases({{".*", row(x), test::Scalar(-2), kOk, D({1, 5}, {-14, 14, -1, -kInf, kNaN})},
                     {".* of two arrays", row(x), row(x), kOk,
                      D({1, 5}, {49, 49, 0.25, kInf, kNaN})}},
                    '*');
  // Division by zero follows IEEE rules for doubles: 1 / 0 is Inf, -1 / 0 is -Inf and 0 / 0 is
  // NaN.
  test::ExpectCases({{"./", row(x), test::Scalar(2), kOk, D({1, 5}, {3.5, -3.5, 0.25, kInf, kNaN})},
                     {"./ by zero", test::RowOf({1, -1, 0}), test::Scalar(0), kOk,
                      D({1, 3}, {kInf, -kInf, kNaN})},
                     {"./ with x scalar", test::Scalar(1), test::RowOf({2, 4}), kOk,
                      D({1, 2}, {0.5, 0.25})}},
                    '/');
  test::ExpectCases({{"2 .\\ 6", test::Scalar(2), test::Scalar(6), kOk, DScalar(3)},
                     {"[2 4] .\\ 8", test::RowOf({2, 4}), test::Scalar(8), kOk,
                      D({1, 2}, {4, 2})},
                     {"int16(2) .\\ int16(7)", IntScalar("int16", 2), IntScalar("int16", 7), kOk,
                      I("int16", {}, {3})}},
                    '\\');
}

TEST(Elementwise, RemainderAndModulus) {
  // The remainder keeps the sign of x and may be fractional: 5.5 by 2 leaves 1.5. A zero divisor
  // gives NaN, unlike the integer classes, which give 0; an infinite divisor leaves a finite x
  // unchanged.
  test::ExpectCases(
      {
          {"rem(5, 0) is NaN", test::Scalar(5), test::Scalar(0), kOk, DScalar(kNaN)},
          {"rem(-7, 3) has the sign of x", test::Scalar(-7), test::Scalar(3), kOk, DScalar(-1)},
          {"rem(7, -3)", test::Scalar(7), test::Scalar(-3), kOk, DScalar(1)},
          {"rem(Inf, 3)", test::Scalar(kInf), test::Scalar(3), kOk, DScalar(kNaN)},
          {"rem(5, Inf) is 5", test::Scalar(5), test::Scalar(kInf), kOk, DScalar(5)},
          {"rem over an array", test::RowOf({5, -5, 5.5}), test::Scalar(2), kOk,
           D({1, 3}, {1, -1, 1.5})},
          {"rem of singles", test::Singles({1, 2}, {5.5f, -5.5f}), test::SingleScalar(2), kOk,
           S({1, 2}, {1.5, -1.5})},
      },
      '%');
  // A zero divisor returns x, and this is decided per element: {4, 4} by {0, 3} gives 4 and 1. The
  // sign follows the divisor, so -1 by 3 gives 2 and 1 by -3 gives -2.
  test::ExpectCases(
      {
          {"mod(5, 0) is 5", test::Scalar(5), test::Scalar(0), kOk, DScalar(5)},
          {"mod(-1, 3) is 2", test::Scalar(-1), test::Scalar(3), kOk, DScalar(2)},
          {"mod(1, -3) is -2", test::Scalar(1), test::Scalar(-3), kOk, DScalar(-2)},
          {"mod(5, NaN) is NaN", test::Scalar(5), test::Scalar(kNaN), kOk, DScalar(kNaN)},
          {"mod over an array", test::RowOf({-1, 5, 0, -6}), test::Scalar(3), kOk,
           D({1, 4}, {2, 2, 0, 0})},
          {"mod with a zero divisor element", test::RowOf({4, 4}), test::RowOf({0, 3}), kOk,
           D({1, 2}, {4, 1})},
          {"mod of singles", test::Singles({1, 2}, {-1, 7}), test::SingleScalar(3), kOk,
           S({1, 2}, {2, 1})},
      },
      'o');
}

// Whole numbers are divided as integers: every pair, signed zeros and the
// bounds of that path among them, gives fmod's bits (the remainder's and the
// floored modulus's definitions in fmod), and so does every pair that
// takes fmod itself.
TEST(Elementwise, RemainderAndModulusOfWholeNumbersGiveFmodsBits) {
  // From 2^52 up, neighbouring doubles are at least 1 apart and have no fractional part. The
  // values sit just below, on and above this limit, in both signs for the first two.
  const double bound = 0x1p52;
  // Both signed zeros are listed because each can be a dividend and a divisor. The fractions,
  // 1e300, the infinities and NaN cover operands that are not small whole numbers.
  const double values[] = {0.0,       -0.0,      1,          -1,          2,           -2,          3,
                           -3,        6,         -6,         7,           -7,          12,          -12,
                           1e6 + 3,   -1e6 - 3,  bound - 1,  -(bound - 1), bound,      -bound,      bound + 2,
                           0x1p53,    2.5,       -7.5,       1e300,       kInf,        -kInf,       kNaN};
  // Compares bytes rather than using ==, which would accept 0.0 for -0.0. Two NaNs count as equal
  // whatever their bits, since x != x holds for NaN alone.
  auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0 || (x != x && y != y); };
  for (const double a : values) {
    for (const double b : values) {
      // fmod gives a zero remainder the sign of a, so rem(-6, 3) must be -0.0 and not 0.0.
      const double remainder = std::fmod(a, b);
      // Adding b and reducing again moves the remainder to the divisor's sign: for -7 and 3, -1
      // becomes 2; for 7 and 3, 1 becomes 4 and then 1 again. The test for zero comes first
      // because fmod(a, 0) is NaN, and it also catches -0.0. An infinite b ends as fmod(Inf, Inf),
      // which is NaN, unlike the remainder.
      const double modulus = b == 0 ? a : std::fmod(std::fmod(a, b) + b, b);
      // These functions are called directly, without pushing operands on a stack, so a mismatch
      // lies in the arithmetic itself.
      EXPECT_TRUE(same(RemainderOfReals(a, b), remainder)) << "rem(" << a << ", " << b << ")";
      EXPECT_TRUE(same(ModulusOfReals(a, b), modulus)) << "mod(" << a << ", " << b << ")";
    }
  }
}

TEST(Elementwise, SingleArithmeticRoundsEachResult) {
  // Rounded to single first, so that the expected sum starts from the values the two operands hold
  // and not from the doubles 0.1 and 0.2.
  const double a = static_cast<float>(0.1), b = static_cast<float>(0.2);
  // The overflow row adds 3e38 twice: 6e38 fits a double easily but exceeds the largest single,
  // about 3.4e38, so the result must be Inf.
  test::ExpectCases(
      {
          {"single(0.1) + single(0.2)", test::SingleScalar(0.1), test::SingleScalar(0.2), kOk,
           S({}, {a + b})},
          {"single overflow to Inf", test::SingleScalar(3e38), test::SingleScalar(3e38), kOk,
           S({}, {kInf})},
          {"single + int8 array", test::SingleScalar(0.5), Int("int8", {1, 2}, {1, -1}), kOk,
           S({1, 2}, {1.5, -0.5})},
      },
      '+');
  test::ExpectCases({{"single(1) ./ single(3)", test::SingleScalar(1), test::SingleScalar(3), kOk,
                      S({}, {1.0 / 3.0})}},
                    '/');
}

TEST(Elementwise, ComplexArithmetic) {
  // A result whose imaginary part is zero is still complex: (1+2i) - 2i gives 1+0i, not a real 1.
  // When x is real, the imaginary part of y changes sign, so 5 - (1+2i) is 4-2i.
  test::ExpectCases(
      {
          {"(1+2i) - 2i keeps its imaginary plane", test::Complex(1, 2), test::Complex(0, 2), kOk,
           DComplex(1, 0)},
          {"real x minus complex y negates d", test::Scalar(5), test::Complex(1, 2), kOk,
           DComplex(4, -2)},
          {"complex x minus real y keeps b", test::Complex(1, -0.0), test::Scalar(1), kOk,
           DComplex(0, -0.0)},
          {"scalar minus complex array", test::Scalar(2),
           test::Matrix(1, 2, {1, 2}, {1, -1}), kOk, D({1, 2}, {1, 0}, {-1, 1})},
      },
      '-');
  // A real operand must not be treated as having a zero imaginary part: -0.0 + 0.0 is 0.0, so the
  // first row would lose its sign. In the last two rows the class follows the usual ranking and
  // the imaginary parts are carried into it.
  test::ExpectCases(
      {
          {"real + complex takes d as it is", test::Scalar(1), test::Complex(1, -0.0), kOk,
           DComplex(2, -0.0)},
          {"complex array + real scalar", test::Matrix(1, 2, {1, 2}, {3, 4}), test::Scalar(1),
           kOk, D({1, 2}, {2, 3}, {3, 4})},
          {"complex single + int16", test::Singles({}, {1}, {2}), IntScalar("int16", 3), kOk,
           S({}, {4}, {2})},
          {"complex single + complex double", test::Singles({}, {1}, {2}), test::Complex(1, 1),
           kOk, DComplex(2, 3)},
      },
      '+');
  // (1+2i)(3+4i) is (3 - 8) + (4 + 6)i = -5+10i. With a real factor each part is multiplied
  // separately. The full formula applied to 2+0i and Inf+1i would add 0 * Inf to the imaginary
  // part and turn the expected 2 into NaN.
  test::ExpectCases(
      {
          {"(1+2i) .* (3+4i)", test::Complex(1, 2), test::Complex(3, 4), kOk, DComplex(-5, 10)},
          {"a real factor multiplies both parts", test::Scalar(2), test::Complex(3, 4), kOk,
           DComplex(6, 8)},
          {"a real factor is not read as complex", test::Scalar(2), test::Complex(kInf, 1), kOk,
           DComplex(kInf, 2)},
          {"nor a real divisor's factor", test::Complex(kInf, 1), test::Scalar(2), kOk,
           DComplex(kInf, 2)},
          {"complex scalar .* real array", test::Complex(1, 1), test::RowOf({2, 3}), kOk,
           D({1, 2}, {2, 3}, {2, 3})},
          {"(1+1i) .* (1-1i) stays complex", test::Complex(1, 1), test::Complex(1, -1), kOk,
           DComplex(2, 0)},
      },
      '*');
  // Zero divisors differ by kind: a real 0 divides each part and gives Inf+Infi, a complex 0+0i
  // makes a complex dividend NaN in both parts, and a real 1 over 0+0i gives Inf+0i. The row
  // (4+2i) ./ (1+1i) has divisor parts of equal size, the boundary case when the larger is chosen:
  // (4+2i)(1-1i) / 2 is 3-1i.
  test::ExpectCases(
      {
          {"(1+2i) ./ 0 is Inf+Infi", test::Complex(1, 2), test::Scalar(0), kOk,
           DComplex(kInf, kInf)},
          {"(1+2i) ./ (0+0i) is NaN+NaNi", test::Complex(1, 2), test::Complex(0, 0), kOk,
           DComplex(kNaN, kNaN)},
          {"1 ./ (0+0i) is Inf+0i", test::Scalar(1), test::Complex(0, 0), kOk,
           DComplex(kInf, 0)},
          {"(4+2i) ./ (1+1i): |d| not below |c|", test::Complex(4, 2), test::Complex(1, 1), kOk,
           DComplex(3, -1)},
          {"(10+0i) ./ (2+0i)", test::Complex(10, 0),
           test::Complex(2, 0), kOk, DComplex(5, 0)},
          {"Smith's method does not overflow", test::Complex(1e300, 1e300),
           test::Complex(1e300, 1e300), kOk, DComplex(1, 0)},
          {"a NaN divisor part", test::Complex(1, 1), test::Complex(kNaN, 1), kOk,
           DComplex(kNaN, kNaN)},
          {"complex ./ real divides both parts", test::Matrix(1, 2, {2, 4}, {6, 8}),
           test::Scalar(2), kOk, D({1, 2}, {1, 2}, {3, 4})},
      },
      '/');
  // The same quotient as in the block above with its operands swapped, so it must give the same
  // 3-1i.
  test::ExpectCases({{"(1+1i) .\\ (4+2i)", test::Complex(1, 1), test::Complex(4, 2), kOk,
                      DComplex(3, -1)}},
                    '\\');
}

TEST(Elementwise, SmithDivisionOfHugeParts) {
  // The plain formula would square the divisor's parts and overflow.
  const test::Outcome out = test::RunBinary(test::Complex(1e300, 1e300),
                                            test::Complex(1e300, 0.5e300), test::Elementwise('/'));
  // Assertions that stop the test come first: without a complex value there is no imaginary
  // element to index.
  ASSERT_EQ(out.status, kOk);
  ASSERT_TRUE(out.value.complex);
  // Scaled by 1e300 this is (1+1i) / (1+0.5i). With the ratio 0.5 the denominator is 1 + 0.5 * 0.5
  // = 1.25, so the parts are 1.5 / 1.25 = 1.2 and 0.5 / 1.25 = 0.4. The tolerance allows for
  // rounding in these steps.
  EXPECT_NEAR(out.value.re[0], 1.2, 1e-15);
  EXPECT_NEAR(out.value.im[0], 0.4, 1e-15);
}

TEST(Elementwise, RefusalsLeaveTheOperandsUntouched) {
  // One value of each kind that has no numeric class; none of them may reach the arithmetic.
  const test::Build nonNumeric[] = {
      test::ListOfScalars({1, 2}), test::StructOneField(), test::Cell2x2(), test::Null(),
      test::FunctionReference(),  test::Object(),          test::Void(),    test::NativeObject(),
  };
  // The power selectors '^' and 'r' are included, so type and shape are refused in the same way
  // for every operator listed.
  for (char selector : {'+', '-', '*', '/', '\\', '%', 'o', '^', 'r'}) {
    SCOPED_TRACE(std::string(1, selector));
    for (const test::Build& odd : nonNumeric) {
      // The odd value is tried on each side, here as x and below as y, because checking one
      // operand alone would miss half the cases.
      EXPECT_EQ(test::RunBinary(odd, test::Scalar(1), test::Elementwise(selector)).status,
                kWrongTypeBuiltin);
      EXPECT_EQ(test::RunBinary(test::RowOf({1, 2}), odd, test::Elementwise(selector)).status,
                kWrongTypeBuiltin);
    }
    // Both operands are real doubles, so the shapes are the only reason left to refuse.
    EXPECT_EQ(test::RunBinary(test::RowOf({1, 2}), test::ColumnOf({1, 2}),
                              test::Elementwise(selector))
                  .status,
              kIncompatibleSize);
  }
  // Checks that come after the class is known.
  test::ExpectCases({{"rem(1+2i, 2)", test::Complex(1, 2), test::Scalar(2), kWrongType},
                     {"rem(2, [1 1+1i])", test::Scalar(2), test::Matrix(1, 2, {1, 1}, {0, 1}),
                      kWrongType},
                     {"rem of a complex single", test::Singles({}, {1}, {1}), test::Scalar(2),
                      kWrongType}},
                    '%');
  // Complex operands have no modulus. The status is kWrongType, not the kWrongTypeBuiltin given
  // above for values that are not numeric.
  test::ExpectCases({{"mod(1+2i, 2)", test::Complex(1, 2), test::Scalar(2), kWrongType}}, 'o');
  // Powers are refused when the common class is an integer one. Char with logical falls under this
  // too, since their common class is uint16.
  test::ExpectCases({{"int8(2) .^ int8(2)", IntScalar("int8", 2), IntScalar("int8", 2), kBadArg},
                     {"'a' .^ true", test::Text("a"), test::True(), kBadArg}},
                    '^');
  test::ExpectCases({{"realpow(int16, int16)", IntScalar("int16", 2), IntScalar("int16", 2),
                      kBadArg}},
                    'r');
  // The operands are valid and their shapes expand, so only the selector can cause this status.
  test::ExpectCases({{"an unknown selector", test::RowOf({1, 2}), test::Scalar(1), kBadArg}}, 'q');
}

// A result that does not fit is refused before anything is written; the host
// grows the block and the repeated call succeeds.
TEST(Elementwise, RefusalForRoomThenSuccessAfterGrowth) {
  // Each row gives the room left once both operands are on the stack, the status of the first call
  // and the value the repeated call must produce.
  struct Row {
    const char* what;
    test::Build x, y;
    char selector;
    int typeWords, dataUnits;  // room left
    int status;
    test::NumericValue expected;
  };
  // In the power row -1 to the 0.5 is cos(pi/2) + i sin(pi/2). M_PI / 2 is not exactly pi/2, so
  // the real part is a tiny nonzero number, and the expected value is computed with the same
  // cosine instead of being written as 0.
  const Row rows[] = {
      {"no data room for the imaginary plane of a real power",
       test::RowOf({-1, -1, -1, -1}), test::Scalar(0.5), '^', 100, 5, kDataOverflow,
       D({1, 4}, std::vector<double>(4, std::cos(M_PI / 2)), std::vector<double>(4, 1.0))},
      {"no data room for an integer result", Int("int64", {1, 4}, {1, 2, 3, 4}),
       IntScalar("int64", 1), '*', 100, 4, kDataOverflow, I("int64", {1, 4}, {1, 2, 3, 4})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new engine for each row keeps the limited room of one case from affecting the next.
    test::TestEngine engine;
    ASSERT_EQ(engine.Run(row.x), kOk);
    ASSERT_EQ(engine.Run(row.y), kOk);
    // The limit is set after the operands are pushed; set earlier, it could make the pushes fail
    // instead of the call under test.
    test::LimitRoom(engine, row.typeWords, row.dataUnits);
    InterpContext* ctx = engine.ctx();
    // Taken just before the call, so that Differences reports only what the refused call changed.
    const test::StackSnapshot before(ctx);
    // Called directly and not through engine.Run, so the overflow status is seen here before
    // anything grows the stacks.
    EXPECT_EQ(PlusBuiltin(ctx, {.nargin = 2, .selector = row.selector}), row.status);
    EXPECT_EQ(before.Differences(ctx), "");
    // No operand is pushed again: the repeated call uses the ones the refusal left in place, which
    // is why they must be intact.
    EXPECT_EQ(engine.Run([&](InterpContext* c) { return PlusBuiltin(c, {.nargin = 2, .selector = row.selector}); }), kOk);
    EXPECT_EQ(test::ReadNumeric(engine.ctx(), 0), row.expected);
    EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
  }
}

// A real double result of an operand's shape is computed over that operand,
// so it needs no room of its own: with no type-stack word or data unit to
// spare the call still succeeds, with the general path's result.
TEST(Elementwise, RealResultOfAnOperandsShapeNeedsNoRoom) {
  const std::vector<double> ten(10, 1.0);
  // Each shortage is tried alone: few type-stack words with plenty of data units, then the
  // reverse. Nine data units are one fewer than the ten elements of the result.
  for (const auto& [typeWords, dataUnits] : {std::pair{3, 100}, std::pair{100, 9}}) {
    test::TestEngine engine;
    ASSERT_EQ(engine.Run(test::RowOf(ten)), kOk);
    ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
    test::LimitRoom(engine, typeWords, dataUnits);
    // The direct call matters: through engine.Run, a refusal followed by growth could pass for
    // success.
    EXPECT_EQ(PlusBuiltin(engine.ctx(), {.nargin = 2, .selector = '+'}), kOk);
    EXPECT_EQ(test::ReadNumeric(engine.ctx(), 0), D({1, 10}, std::vector<double>(10, 2.0)));
    EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
  }
}

// Two real double scalars are combined in place; the result must be the one
// the general path gives for the same elements.
TEST(Elementwise, FastPathAgreesWithTheGeneralPath) {
  // Signed zeros, infinities and NaN are where a shortcut is most likely to differ, and 1e308
  // overflows when added to itself or multiplied by 2.5.
  const double values[] = {0, -0.0, 1, -1, 2.5, -7, 1e308, kInf, -kInf, kNaN};
  for (char selector : {'+', '-', '*', '/', '\\', '%', 'o'}) {
    for (double a : values) {
      for (double b : values) {
        SCOPED_TRACE(std::string(1, selector) + " " + std::to_string(a) + " " + std::to_string(b));
        test::TestEngine engine;
        InterpContext* ctx = engine.ctx();
        // Recorded before the operands are pushed, so the check after the call shows that two
        // entries were replaced by exactly one.
        const int32_t top = ctx->typeTop;
        ASSERT_EQ(PushRealScalar(ctx, a), kOk);
        ASSERT_EQ(PushRealScalar(ctx, b), kOk);
        ASSERT_EQ(PlusBuiltin(ctx, {.nargin = 2, .selector = selector}), kOk);
        ASSERT_EQ(ctx->typeTop, top + kEntryWords);
        const test::NumericValue fast = test::ReadNumeric(ctx, 0);
        EXPECT_EQ(CheckValueStacks(ctx), "");
        // [a a] against b goes the general way.
        const test::Outcome general =
            test::RunBinary(test::RowOf({a, a}), test::Scalar(b), test::Elementwise(selector));
        ASSERT_EQ(general.status, kOk);
        // Both elements of [a a] give the same result, so the first one is enough. It is compared
        // as a scalar, because only the element and not the 1x2 shape should agree. NaN results
        // occur here, so the comparison must count two NaNs as equal.
        EXPECT_EQ(fast, D({}, {general.value.re[0]}));
      }
    }
  }
}

// A complex result the size of a complex operand is written over that
// operand; with the fast paths off it is pushed apart. Both must agree, for
// every operand order, scalars among them, and the values whose parts
// decide signs and NaNs.
TEST(Elementwise, ComplexInPlaceAgreesWithTheGeneralPath) {
  // The three lists are combined position by position, which sets zeros of both signs, infinities
  // and NaN against one another in the real and imaginary parts.
  const std::vector<double> re = {0, -0.0, 1, -2.5, kInf, kNaN, 3};
  const std::vector<double> im = {-0.0, 0, -1, kInf, 2, 0.5, kNaN};
  const std::vector<double> other = {2, -0.0, 0, 1e308, -kInf, 4, -1};
  // Complex and real rows, a complex and a real scalar, and a 7x1 complex column. The column does
  // not match the 1x7 rows, so those pairs check that both paths also refuse alike.
  const test::Build operands[] = {
      test::Matrix(1, 7, re, im),       test::Matrix(1, 7, other, re),
      test::Matrix(1, 7, other),        test::Complex(2, -3),
      test::Scalar(-0.5),               test::Matrix(7, 1, im, other),
  };
  // One engine for every case: each result is read and removed.
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  // Pushes x and y, makes one call with the fast paths on or off, and leaves the shared stack as
  // it found it.
  auto run = [&](const test::Build& x, const test::Build& y, char selector, bool fast) {
    test::Outcome out;
    // ADD_FAILURE is used because this lambda returns a value, and the ASSERT macros can only be
    // used in functions returning void.
    if (engine.Run(x) != kOk || engine.Run(y) != kOk) {
      ADD_FAILURE() << "operands not pushed";
      return out;
    }
    SetFastPathsEnabled(fast);
    out.status = PlusBuiltin(ctx, {.nargin = 2, .selector = selector});
    // Switched back on straight after the call, so the setting does not carry over into the next
    // case or a later test.
    SetFastPathsEnabled(true);
    EXPECT_EQ(CheckValueStacks(ctx), "");
    if (out.status == kOk) out.value = test::ReadNumeric(ctx, 0);
    // A successful call leaves one result, while a refused one leaves both operands. Removing the
    // wrong number would shift every later case on this engine.
    DeleteValues(ctx, 0, out.status == kOk ? 1 : 2);
    return out;
  };
  // Remainder and modulus are left out because they refuse complex operands.
  for (char selector : {'+', '-', '*', '/', '\\'}) {
    for (size_t i = 0; i < std::size(operands); ++i) {
      // Runs over ordered pairs, so each operand is tried as x and as y, and also against an equal
      // copy of itself.
      for (size_t j = 0; j < std::size(operands); ++j) {
        SCOPED_TRACE(std::string(1, selector) + " " + std::to_string(i) + " " + std::to_string(j));
        const test::Outcome fast = run(operands[i], operands[j], selector, true);
        const test::Outcome general = run(operands[i], operands[j], selector, false);
        EXPECT_EQ(fast.status, general.status);
        // Values are compared only when both calls succeeded; after a refusal neither outcome
        // holds a result.
        if (fast.status == kOk && general.status == kOk) {
          EXPECT_EQ(fast.value, general.value);
        }
      }
    }
  }
}

TEST(Elementwise, LargeArraysCrossBlockBoundaries) {
  // Sizes around the engine's block of elements, mixed classes so that every
  // block is converted.
  for (int n : {511, 512, 513, 1500}) {
    // One element short of 512, exactly 512, one more, and 1500, which is two runs of 512 and a
    // remainder of 476.
    SCOPED_TRACE(n);
    std::vector<double> x(n), expected(n);
    std::vector<int64_t> y(n);
    for (int k = 0; k < n; ++k) {
      x[k] = 0.5 * k;
      // Cycles through -100 to 99, which fits int8, so no element wraps on its way into the array.
      // A block converted from the wrong offset would show up as wrong differences.
      y[k] = (k % 200) - 100;
      // Multiples of 0.5 less whole numbers are exact in double, so the comparison needs no
      // tolerance. At k = 513, x is 256.5 and y is 113 - 100 = 13, giving 243.5.
      expected[k] = x[k] - static_cast<double>(static_cast<int8_t>(y[k]));
    }
    const test::Outcome out =
        test::RunBinary(test::RowOf(x), Int("int8", {1, n}, y), test::Elementwise('-'));
    ASSERT_EQ(out.status, kOk);
    EXPECT_EQ(out.value, D({1, n}, expected));
  }
}

}  // namespace
}  // namespace oxe
