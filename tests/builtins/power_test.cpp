// power (.^) and realpow: real powers that stay real, real powers that turn
// the whole result complex, complex powers, and ComplexPower itself.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "builtins/arithmetic.h"
#include "elementwise_test_support.h"
#include "engine/status.h"

namespace oxe {
namespace {

using test::D;
using test::DComplex;
using test::DScalar;
using test::IntScalar;
using test::kInf;
using test::kNaN;
using test::S;

using test::kPi;
// The modulus of (-2)^0.5. The mixed row of the complex test multiplies it by cos(pi/2) and by
// sin(pi/2) = 1 to get the two expected parts.
const double kRootTwo = std::sqrt(2.0);

// Each row holds a label, the base, the exponent, the expected status and the expected value. D
// and S get no imaginary part here, which leaves their complex flag false, and NumericValue
// equality compares that flag: a result carrying a stored imaginary part of zeros would be a
// different value.
TEST(Power, RealPowersThatStayReal) {
  test::ExpectCases(
      {
          {"(-2) .^ 3 stays real", test::Scalar(-2), test::Scalar(3), kOk, DScalar(-8)},
          {"0 .^ 0", test::Scalar(0), test::Scalar(0), kOk, DScalar(1)},
          {"squares", test::RowOf({-3, 0.5, kNaN}), test::Scalar(2), kOk,
           D({1, 3}, {9, 0.25, kNaN})},
          {"odd power of negatives", test::RowOf({-2, -1, 0, 1, 2}), test::Scalar(3), kOk,
           D({1, 5}, {-8, -1, 0, 1, 8})},
          {"even power of negatives", test::RowOf({-2, 3}), test::Scalar(4), kOk,
           D({1, 2}, {16, 81})},
          {"negative integer exponent", test::RowOf({-2, 4}), test::Scalar(-1), kOk,
           D({1, 2}, {-0.5, 0.25})},
          {"NaN base, integer exponents", test::Scalar(kNaN), test::Scalar(0), kOk, DScalar(1)},
          {"a NaN exponent counts as an even integer", test::Scalar(-2), test::Scalar(kNaN), kOk,
           DScalar(kNaN)},
          {"an infinite exponent counts as even", test::Scalar(-2), test::Scalar(kInf), kOk,
           DScalar(kInf)},
          {"non-integer exponent of positives", test::RowOf({4, 0}), test::Scalar(0.5), kOk,
           D({1, 2}, {2, 0})},
          {"NaN base, non-integer exponent", test::Scalar(kNaN), test::Scalar(0.5), kOk,
           DScalar(kNaN)},
          {"exponent array: rule by element", test::Scalar(-2), test::RowOf({2, 3, 0}), kOk,
           D({1, 3}, {4, -8, 1})},
          {"2 .^ [1 2 3]", test::Scalar(2), test::RowOf({1, 2, 3}), kOk, D({1, 3}, {2, 4, 8})},
          {"int8(2) .^ 2 computes in double", IntScalar("int8", 2), test::Scalar(2), kOk,
           DScalar(4)},
          {"single(2) .^ 3", test::SingleScalar(2), test::SingleScalar(3), kOk, S({}, {8})},
          {"single negatives, integer exponent", test::Singles({1, 2}, {-2, -3}),
           test::SingleScalar(3), kOk, S({1, 2}, {-8, -27})},
      },
      '^');
}

// A negative base has the angle pi, so a non-integer exponent c gives |a|^c * (cos(c pi) + i sin(c
// pi)). A single such element is enough to give every element of the result an imaginary part.
TEST(Power, NegativeBaseWithNonIntegerExponentTurnsTheResultComplex) {
  // (-8)^(1/3) = exp((log 8 + pi i) / 3) = 2 (cos(pi/3) + i sin(pi/3)).
  const test::Outcome cube = test::RunBinary(test::Scalar(-8), test::Scalar(1.0 / 3), test::Elementwise('^'));
  ASSERT_EQ(cube.status, kOk);
  // The im vector is filled only for a complex value, so this has to stop the test before im[0] is
  // read below.
  ASSERT_TRUE(cube.value.complex);
  // 1.0 / 3 is not exactly a third, and the logarithm, exponential and cosine round as well, so
  // the parts are compared within a few units of the last place instead of exactly.
  EXPECT_NEAR(cube.value.re[0], 1.0, 1e-15);
  EXPECT_NEAR(cube.value.im[0], std::sqrt(3.0), 1e-15);

  // A non-empty imaginary list makes D and S set the complex flag. For [-1 4] .^ 0.5 the first
  // element has modulus 1 and angle pi/2, giving cos(pi/2) + 1i, and the second is 2 + 0i.
  test::ExpectCases(
      {
          // cos(pi/2) is about 6.1e-17, not 0; the second element keeps a zero
          // imaginary part.
          {"[-1 4] .^ 0.5", test::RowOf({-1, 4}), test::Scalar(0.5), kOk,
           D({1, 2}, {std::cos(kPi / 2), 2}, {1, 0})},
          {"earlier real elements keep imaginary part 0", test::RowOf({4, 9, -1}),
           test::Scalar(0.5), kOk, D({1, 3}, {2, 3, std::cos(kPi / 2)}, {0, 0, 1})},
          // |-2|^0.5 is taken as pow(2, 0.5), rounded once.
          {"(-2) .^ [2 3 0.5]", test::Scalar(-2), test::RowOf({2, 3, 0.5}), kOk,
           D({1, 3}, {4, -8, kRootTwo * std::cos(kPi / 2)}, {0, 0, kRootTwo})},
          {"single -1 .^ 0.5 is complex single", test::SingleScalar(-1), test::SingleScalar(0.5),
           kOk, S({}, {std::cos(kPi / 2)}, {1})},
      },
      '^');
}

// The zero exponent is settled before the zero base, so 0^0 is 1 while 0^(1+i) is 0. An exponent
// of 2 is exact, since (1+2i)^2 = (1 - 4) + 4i, but an exponent of 1 has no such short cut and i^1
// keeps the rounded cos(pi/2) as its real part.
TEST(Power, ComplexPowers) {
  test::ExpectCases(
      {
          {"complex zero to a complex zero is 1", test::Complex(0, 0), test::Complex(0, 0), kOk,
           DComplex(1, 0)},
          {"zero base to a complex power is 0", test::Scalar(0), test::Complex(1, 1), kOk,
           DComplex(0, 0)},
          {"(1+2i) .^ 2 multiplied out", test::Complex(1, 2), test::Scalar(2), kOk,
           DComplex(-3, 4)},
          {"complex array squared", test::Matrix(1, 2, {1, 0}, {1, 3}), test::Scalar(2), kOk,
           D({1, 2}, {0, -9}, {2, 0})},
          {"real base, complex exponent 0+0i", test::Scalar(5), test::Complex(0, 0), kOk,
           DComplex(1, 0)},
          {"i .^ 1 through the logarithm", test::Complex(0, 1), test::Scalar(1), kOk,
           DComplex(std::cos(kPi / 2), 1)},
          {"a NaN exponent", test::Complex(1, 1), test::Complex(kNaN, 0), kOk,
           DComplex(kNaN, kNaN)},
      },
      '^');
}

// Opcode letter 'r' selects realpow, which never turns complex: a negative base with a non-integer
// exponent yields NaN for that element alone. Imaginary parts of the inputs are ignored, so 4+3i
// to the power 0.5+7i is 4^0.5 = 2.
TEST(Power, Realpow) {
  test::ExpectCases(
      {
          {"realpow(-8, 1/3) is NaN", test::Scalar(-8), test::Scalar(1.0 / 3), kOk,
           DScalar(kNaN)},
          {"realpow(-2, 3)", test::Scalar(-2), test::Scalar(3), kOk, DScalar(-8)},
          {"realpow of the real parts", test::Complex(4, 3), test::Complex(0.5, 7), kOk,
           DScalar(2)},
          {"realpow of singles", test::Singles({1, 2}, {4, -1}), test::SingleScalar(0.5), kOk,
           S({1, 2}, {2, kNaN})},
          {"realpow with int8 and double", IntScalar("int8", 3), test::Scalar(2), kOk,
           DScalar(9)},
      },
      'r');
}

TEST(Power, ComplexPowerFunction) {
  struct Row {
    const char* what;
    // The base is a + bi and the exponent is c + di.
    double a, b, c, d;
    double re, im;
  };
  // For i^i the logarithm of i is i pi/2, and i times that is -pi/2, so the result is the real
  // number exp(-pi/2).
  const Row rows[] = {
      {"zero exponent, zero base", 0, 0, 0, 0, 1, 0},
      {"zero exponent", 3, 4, 0, 0, 1, 0},
      {"zero base", 0, 0, 2, 1, 0, 0},
      {"negative real base takes the angle pi", -1, 0, 0.5, 0, std::cos(kPi / 2), 1},
      {"positive real base", 4, 0, 0.5, 0, 2, 0},
      {"(3+4i)^1", 3, 4, 1, 0, 3, 4},
      {"(3+4i)^2", 3, 4, 2, 0, -7, 24},
      {"i^i is real", 0, 1, 0, 1, std::exp(-kPi / 2), 0},
      {"a NaN exponent is no zero", 2, 0, kNaN, 0, kNaN, kNaN},
      // Overflow: Inf, not the largest double, and no Inf * 0 in the
      // imaginary part.
      {"2^1024 overflows", 2, 0, 1024, 0, HUGE_VAL, 0},
      {"(-2)^1025 overflows", -2, 0, 1025, 0, -HUGE_VAL, 0},
      {"an infinite base squared", HUGE_VAL, 0, 2, 0, HUGE_VAL, 0},
      {"0.5^Inf", 0.5, 0, HUGE_VAL, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // No row expects -1, so a part that ComplexPower leaves unwritten does not match by chance.
    double re = -1, im = -1;
    ComplexPower(r.a, r.b, r.c, r.d, &re, &im);
    // A NaN can match only through SameDouble, because the comparison with the tolerance is false
    // for it. Other values may differ by a relative 1e-14.
    EXPECT_TRUE(test::NumericValue::SameDouble(re, r.re) ||
                std::fabs(re - r.re) <= 1e-14 * std::fabs(r.re))
        << re;
    // The tolerance scales with the expected part, so it shrinks to nothing when that part is 0:
    // then only a zero passes, though of either sign.
    EXPECT_TRUE(test::NumericValue::SameDouble(im, r.im) ||
                std::fabs(im - r.im) <= 1e-14 * std::fabs(r.im))
        << im;
  }
}

}  // namespace
}  // namespace oxe
