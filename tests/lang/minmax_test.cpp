// min, max and find as a user meets them: the NaN and tie rules with their
// index, complex and mixed-class comparisons, empty inputs, find with every
// output count and both directions, and the status of each refusal.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// Ties keep the first index; NaN elements are skipped; complex values compare
// by modulus; an empty input gives [] and reads nothing.
TEST(MinMax, ReductionForm) {
  // The index counts positions in the input, skipped NaNs included: max([NaN 4 NaN 4 3 NaN]) gives
  // 4 at 2, the first of the two fours. With nothing but NaN the result is nan at index 1. A
  // matrix without a dimension is reduced down its columns, so [1 2; 0 4] gives 0 and 2. Along
  // dimension 3 each element of a matrix stands alone and comes back with index 1. For [3 -4i 4]
  // the moduli are 3, 4 and 4, so -4i at 2 wins the tie.
  const test::LangCase cases[] = {
      {"x = min([3 1 2])", "x =\n         1\n"},
      {"[m, i] = max([1 5 5 2])", "m =\n         5\ni =\n         2\n"},
      {"[m, i] = min([NaN 2 1])", "m =\n         1\ni =\n         3\n"},
      {"[m, i] = max([NaN 4 NaN 4 3 NaN]), [n, j] = min(single([NaN NaN -1 -1]))", "m =\n         4\ni =\n         2\nn =\n    -1single\nj =\n         3\n"},
      {"[m, i] = max([NaN NaN])", "m =\n       nan\ni =\n         1\n"},
      {"x = min([1 2; 0 4])", "x =\n         0         2\n"},
      {"x = min([1 2; 0 4], [], 2)", "x =\n         1\n         0\n"},
      {"[m, i] = max([1 2; 3 0], [], 2)", "m =\n         2\n         3\ni =\n         2\n         1\n"},
      {"[m, i] = max([1 2; 3 4], [], 3)", "m =\n         1         2\n         3         4\ni =\n         1         1\n         1         1\n"},
      {"x = max([1i -1]), y = min([1i -1])", "x =\n       0 +      1j\ny =\n       0 +      1j\n"},
      {"[m, i] = max([3 -4i 4])", "m =\n       0 -      4j\ni =\n         2\n"},
      {"x = min(int8([5 -3 7])), y = max('abc')", "x =\n   -3int8\ny =\n    99uint16\n"},
      {"x = max([true false]), y = min(uint64([5 3]))", "x =\n   1uint8\ny =\n                    3uint64\n"},
      {"[m, i] = min(single([NaN 2 1]))", "m =\n     1single\ni =\n         3\n"},
      {"x = max(zeros(0, 1)), y = min([])", "x =\n []\ny =\n []\n"},
      {"[m, i] = min(zeros(0, 3))", "m =\n []\ni =\n []\n"},
      {"x = max(zeros(0, 3), [], 1)", "x =\n []\n"},
  };
  // The element class survives the reduction for int8, uint64 and single, while characters come
  // back as uint16 codes ('c' is 99) and logicals as uint8.
  test::RunLangCases(cases);
}

// The second operand wins on equality; a real operand wins over a complex one
// of equal modulus; both operands meet in their common class.
TEST(MinMax, ElementwiseForm) {
  // Swapped operands keep the two tie rules apart: max(1i, -1) gives -1 under either rule, but
  // min(-1, 1i) gives -1 only because a real operand beats a later complex one. The sign of a zero
  // shows only in its reciprocal: max(0, -0) returns the second operand, -0, hence -inf. NaN loses
  // on either side.
  const test::LangCase cases[] = {
      {"x = max(3, [1 5 2])", "x =\n         3         5         3\n"},
      {"x = min(NaN, 2), y = min(2, NaN)", "x =\n         2\ny =\n         2\n"},
      {"x = max(1i, -1), y = min(-1, 1i)", "x =\n      -1         \ny =\n      -1         \n"},
      {"x = max(1+1i, 1), y = min(1+1i, 1)", "x =\n       1 +      1j\ny =\n       1         \n"},
      {"x = max([1i 2], [-1 1i])", "x =\n      -1                2         \n"},
      {"x = min(int8(5), 2.5)", "x =\n       2.5\n"},
      {"x = max(uint8(200), int8(-1))", "x =\n 255uint8\n"},
      {"x = max(int16(300), int8(5)), y = min(true, 2)", "x =\n    300int16\ny =\n         1\n"},
      {"x = max('a', 'b')", "x =\n    98uint16\n"},
      {"x = 1 ./ max(0, -0), y = 1 ./ min(-0, 0)", "x =\n      -inf\ny =\n       inf\n"},
      {"x = min(single(2), 3)", "x =\n         2\n"},
      {"x = max(int64(9007199254740993), int64(9007199254740992)) == int64(9007199254740993)", "x =\ntrue\n"},
  };
  // The common class is settled before comparing. int8(5) with 2.5 meets in double, so 2.5 is not
  // rounded; with uint8(200) and int8(-1) the -1 turns into 255 as uint8 and becomes the maximum.
  test::RunLangCases(cases);
}

// Complex moduli whose squares overflow to Inf or vanish to 0 still order
// the values: a tie there would keep the wrong element.
TEST(MinMax, ComplexModuliBeyondTheSquaresRange) {
  // In double, 1e200 squared exceeds the largest finite value, about 1.8e308, and 1e-200 squared
  // vanishes; in single, 1e20 squared already overflows. The operand order makes a false tie
  // visible: the reductions put the expected element second, since a tie would keep the first, and
  // the elementwise calls put it where the second or the real operand would win instead.
  const test::LangCase cases[] = {
      {"[m, i] = max([1e200i 2e200i]), [n, j] = min([2e200i 1e200i])",
       "m =\n       0 +  2e200j\ni =\n         2\nn =\n       0 +  1e200j\nj =\n         2\n"},
      {"[m, i] = min([3e200i -2e200 4e200])", "m =\n  -2e200         \ni =\n         2\n"},
      {"[m, i] = max([1e-200i 2e-200i]), [n, j] = min([-2e-200 1e-200i])",
       "m =\n       0 + 2e-200j\ni =\n         2\nn =\n       0 + 1e-200j\nj =\n         2\n"},
      {"[m, i] = max(single([1e20i 2e20i])), [n, j] = min(single([-3e20i 2e20i]))",
       "m =\n       0 +   2e20j (single)\ni =\n         2\nn =\n       0 +   2e20j (single)\nj =\n         2\n"},
      {"x = min(1e200i, 2e200i), y = max(2e200i, 1e200i)",
       "x =\n       0 +  1e200j\ny =\n       0 +  2e200j\n"},
      {"x = min(-2e-200, 1e-200i), y = max(-2e200, 3e200i)",
       "x =\n       0 + 1e-200j\ny =\n       0 +  3e200j\n"},
  };
  test::RunLangCases(cases);
}

// A dimension of 0 and one of 1.5 end with different statuses, and each message names the builtin
// that was called.
TEST(MinMax, Refusals) {
  // The index output belongs to the reduction form, so two operands with two outputs are refused.
  // A dimension goes with [] as second argument; with 5 there it is a size error. A cell is
  // refused in either operand position.
  const test::LangCase cases[] = {
      {"x = min([1 2], [], 0)", "", kBadDim, "Bad dimension 'min'"},
      {"[a, b] = min(1, 2)", "", kTooManyArgout, "Too many output arguments 'min'"},
      {"x = min([1 2], 5, 1)", "", kBadSize, "Bad size 'min'"},
      {"x = min([1 2], [1 2 3])", "", kIncompatibleSize, "Incompatible size 'min'"},
      {"x = max({1})", "", kWrongTypeBuiltin, "Wrong type 'max'"},
      {"x = max(1, {1})", "", kWrongTypeBuiltin, "Wrong type 'max'"},
      {"x = min([1 2], [], 1.5)", "", kNonIntArg, "Non-integer argument 'min'"},
  };
  test::RunLangCases(cases);
}

// Positions run row by row; 'last' still lists them in increasing order.
TEST(MinMax, Find) {
  // Positions are (row - 1) * columns + column: in [0 2; 3 0; 0 4] the nonzeros sit at 2, 3 and 6.
  // A row input gives a row, a matrix a column. A limit of 0 finds nothing, while -1 finds
  // everything. NaN counts as nonzero and -0 as zero. The third output keeps the class of the
  // input, and the blank in 'a b' is found too, its code being 32.
  const test::LangCase cases[] = {
      {"x = find([0 3 0 5])", "x =\n         2         4\n"},
      {"x = find([0; 3])", "x =\n         2\n"},
      {"x = find([0 1; 1 0])", "x =\n         2\n         3\n"},
      {"[r, c] = find([0 1; 1 0])", "r =\n         1\n         2\nc =\n         2\n         1\n"},
      {"[r, c, v] = find([0 7; -2 0])", "r =\n         1\n         2\nc =\n         2\n         1\nv =\n         7\n        -2\n"},
      {"x = find([1 1 1 1], 2), y = find([1 1 1 1], 2, 'last')", "x =\n         1         2\ny =\n         3         4\n"},
      {"x = find([1 0 1], 1, ''), y = find([1 0 1], 1, 'l'), z = find([1 0 1], 1, 'first')", "x =\n         1\ny =\n         3\nz =\n         1\n"},
      {"x = find([1 1 1], 0), y = find([1 1 1], -1)", "x =\n []\ny =\n         1         2         3\n"},
      {"x = find([0 NaN]), y = find([])", "x =\n         2\ny =\n []\n"},
      {"[r, c, v] = find(int8([0 5]))", "r =\n         1\nc =\n         2\nv =\n    5int8\n"},
      {"[r, c, v] = find('a b')", "r =\n         1         1         1\nc =\n         1         2         3\nv =\na b\n"},
      {"[r, c, v] = find([0 1i])", "r =\n         1\nc =\n         2\nv =\n       0 +      1j\n"},
      {"[r, c, v] = find(logical([0 1]))", "r =\n         1\nc =\n         2\nv =\ntrue\n"},
      {"x = size(find(ones(2, 2, 2)))", "x =\n         8         1\n"},
      {"[r, c] = find(zeros(1, 3))", "r =\n []\nc =\n []\n"},
      {"x = find([1 0 1 1], 2, 'last')", "x =\n         3         4\n"},
      // One output, over each class: a loop of its own per class.
      {"x = find(single([0 2 0 -1]))", "x =\n         2         4\n"},
      {"x = find(int16([0 -3 0 0 7]))", "x =\n         2         5\n"},
      {"x = find(uint32([4 0 0 1]))", "x =\n         1         4\n"},
      {"x = find(int64([0 0 -1])), y = find(uint64([0 1]))", "x =\n         3\ny =\n         2\n"},
      {"x = find(int8([0 -128 0]))", "x =\n         2\n"},
      {"x = find([0 -0 3])", "x =\n         3\n"},
      {"x = find(single([0 1i 0]))", "x =\n         2\n"},
      {"x = find([0 0 1i 2])", "x =\n         3         4\n"},
      {"x = find(logical([1 0 0 1 1]), 2)", "x =\n         1         4\n"},
      {"x = find('a' == 'abca')", "x =\n         1         4\n"},
      {"x = find([0 0 0], 2)", "x =\n []\n"},
      {"x = find(single(NaN))", "x =\n         1\n"},
      {"x = find([0 2; 3 0; 0 4])", "x =\n         2\n         3\n         6\n"},
      {"x = find([1 1], 1, 'middle')", "", kUnknownOption, "Unknown option 'find'"},
      {"[r, c] = find(ones(2, 2, 2))", "", kBadSize, "Bad size 'find'"},
      {"x = find([1 1], 1, 5)", "", kWrongTypeBuiltin, "Wrong type 'find'"},
      {"x = find({1})", "", kWrongTypeBuiltin, "Wrong type 'find'"},
  };
  // With one output a 2x2x2 array is numbered straight through, giving 8 positions; asking for row
  // and column of the same array is a size error.
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
