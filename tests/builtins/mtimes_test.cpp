// mtimes where it reduces to element-wise arithmetic: two scalars in place,
// a scalar factor, typed operands, and the refusals.
#include <gtest/gtest.h>

#include "elementwise_test_support.h"
#include "engine/status.h"

namespace oxe {
namespace {

using test::D;
using test::DComplex;
using test::DScalar;
using test::I;
using test::Int;
using test::IntScalar;

TEST(Mtimes, ScalarsAndScalarFactors) {
  test::ExpectCases(
      {
          {"3 * 4", test::Scalar(3), test::Scalar(4), kOk, DScalar(12)},
          {"(1+2i) * (3+4i)", test::Complex(1, 2), test::Complex(3, 4), kOk, DComplex(-5, 10)},
          {"real * complex grows x in place", test::Scalar(2), test::Complex(3, 4), kOk,
           DComplex(6, 8)},
          {"complex * real", test::Complex(3, 4), test::Scalar(2), kOk, DComplex(6, 8)},
          {"a real factor is not read as complex", test::Scalar(2), test::Complex(test::kInf, 1),
           kOk, DComplex(test::kInf, 2)},
          {"a zero imaginary product stays complex", test::Complex(1, 1), test::Complex(1, -1),
           kOk, DComplex(2, 0)},
          {"2 * [1 2]", test::Scalar(2), test::RowOf({1, 2}), kOk, D({1, 2}, {2, 4})},
          {"[1; 2] * 3", test::ColumnOf({1, 2}), test::Scalar(3), kOk, D({2, 1}, {3, 6})},
          {"scalar * []", test::Scalar(2), test::Matrix(0, 0, {}), kOk, test::Empty()},
          {"int8([1 2]) * int8(3)", Int("int8", {1, 2}, {1, 2}), IntScalar("int8", 3), kOk,
           I("int8", {1, 2}, {3, 6})},
          {"int8(3) * 2.5 is a double", IntScalar("int8", 3), test::Scalar(2.5), kOk,
           DScalar(7.5)},
          {"uint8 array * logical", Int("uint8", {2, 2}, {1, 2, 3, 200}), test::True(), kOk,
           I("uint8", {2, 2}, {1, 2, 3, 200})},
          {"single N-d * 2", test::Singles({1, 1, 2}, {1, 2}), test::Scalar(2), kOk,
           D({1, 1, 2}, {2, 4})},
          {"complex single * single", test::Singles({}, {1}, {1}), test::SingleScalar(2), kOk,
           test::S({}, {2}, {2})},
      },
      test::Mtimes());
}

// These rows carry a status and no value, and the status depends on which check refuses first. Two
// typed non-scalars of equal size give kBadSize, typed operands of different sizes give
// kWrongTypeBuiltin, and plain matrices get as far as the inner sizes, where 2 columns against 1
// row give kIncompatibleSize. Reordering the checks behind mtimes can therefore change a result
// here even if the same operands are still refused.
TEST(Mtimes, Refusals) {
  test::ExpectCases(
      {
          {"typed operands of different sizes", Int("int8", {1, 2}, {1, 2}),
           Int("int8", {2, 1}, {3, 4}), kWrongTypeBuiltin},
          {"two typed non-scalars", test::Singles({2, 2}, {1, 2, 3, 4}),
           test::Singles({2, 2}, {1, 2, 3, 4}), kBadSize},
          {"typed non-scalar and plain non-scalar", Int("int16", {1, 2}, {1, 2}),
           test::RowOf({1, 2}), kBadSize},
          {"a list", test::ListOfScalars({1}), test::Scalar(2), kWrongTypeBuiltin},
          {"a structure and a typed array", test::StructOneField(), IntScalar("int8", 1),
           kWrongTypeBuiltin},
          {"a plain matrix and a string", test::RowOf({1, 2}), test::Text("ab"), kBadSize},
          {"a plain scalar and an object", test::Scalar(1), test::Object(), kWrongTypeBuiltin},
          {"inner sizes differ", test::Matrix(2, 2, {1, 2, 3, 4}), test::RowOf({5, 6}),
           kIncompatibleSize},
      },
      test::Mtimes());
}

}  // namespace
}  // namespace oxe
