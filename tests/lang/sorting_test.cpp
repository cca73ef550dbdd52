// sort written as OXE text: directions, dimensions, index outputs, ties, NaN,
// every class and string lists, with the refusals and their messages.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// The direction is the first letter of a last string input; anything else refuses.
TEST(Sorting, DirectionsAndRefusals) {
  // Each row holds the program text, its expected display, then for a refusal the status and
  // message; rows expected to succeed leave the last two out. Only the first letter of the
  // direction counts, so 'dx' sorts downwards, while the test is case-sensitive and 'D' is
  // refused. An empty string means ascending. What follows the array decides the error: a string
  // that is not the last input gives "Unknown option", as in 'd', 1, but two numbers give "Too
  // many input arguments". A dimension below 1, a fractional one and a vector each have their own
  // status.
  const test::LangCase cases[] = {
      {"x = sort([3 1 2])", "x =\n         1         2         3\n"},
      {"x = sort([3 1 2], 'descend')", "x =\n         3         2         1\n"},
      {"x = sort([3 1 2], 'ascend')", "x =\n         1         2         3\n"},
      {"x = sort([3 1 2], '')", "x =\n         1         2         3\n"},
      {"x = sort([3 1 2], 'dx')", "x =\n         3         2         1\n"},
      {"x = sort([3 1 2], 'x')", "", kUnknownOption, "Unknown option"},
      {"x = sort([3 1 2], 'A')", "", kUnknownOption, "Unknown option"},
      {"x = sort([3 1 2], 'D')", "", kUnknownOption, "Unknown option"},
      {"x = sort([3 1 2], 'd', 1)", "", kUnknownOption, "Unknown option"},
      {"x = sort([3 1 2], 'a', 'd')", "", kUnknownOption, "Unknown option"},
      {"x = sort([3 1 2], 1, 2)", "", kTooManyArgin, "Too many input arguments"},
      {"x = sort([3 1 2], 0)", "", kBadDim, "Bad dimension"},
      {"x = sort([3 1 2], -1)", "", kBadDim, "Bad dimension"},
      {"x = sort([3 1 2], 1.5)", "", kNonIntArg, "Non-integer argument"},
      {"x = sort([3 1 2], [1 2])", "", kWrongType, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Columns by default, rows with 2; a dimension beyond the array moves nothing.
TEST(Sorting, DimensionsAndIndexOutputs) {
  // An index output counts positions within the vector being sorted, not within the whole array.
  // In [1 3; 2 0] the second column is 3, 0; it becomes 0, 3 and its indices are 2, 1. Without a
  // dimension a row vector is still sorted along its length, not down its one-element columns.
  // Along dimension 5 each element is a vector of its own, so the values stay put and each index
  // is 1. Sorting along 3 pairs elements across pages: 3 with 2 and 1 with 4, giving pages 2 1 and
  // 3 4. Empty input yields an empty index too.
  const test::LangCase cases[] = {
      {"x = sort([1 3; 2 0])", "x =\n         1         0\n         2         3\n"},
      {"x = sort([1 3; 2 0], 2)", "x =\n         1         3\n         0         2\n"},
      {"[s, i] = sort([1 3; 2 0])", "s =\n         1         0\n         2         3\ni =\n         1         2\n         2         1\n"},
      {"[s, i] = sort([1 3; 2 0], 2, 'descend')", "s =\n         3         1\n         2         0\ni =\n         2         1\n         1         2\n"},
      {"[s, i] = sort([1 3; 2 0], 5)", "s =\n         1         3\n         2         0\ni =\n         1         1\n         1         1\n"},
      {"x = sort([3; 1; 2])", "x =\n         1\n         2\n         3\n"},
      {"x = sort(5)", "x =\n         5\n"},
      {"[s, i] = sort(5)", "s =\n         5\ni =\n         1\n"},
      {"x = sort([])", "x =\n []\n"},
      {"[s, i] = sort([])", "s =\n []\ni =\n []\n"},
      {"x = sort(zeros(0, 3))", "x =\n []\n"},
      {"x = sort(cat(3, [3 1], [2 4]), 3)", "x =\n1x2x2 array\n(:,:,1) =\n         2         1\n(:,:,2) =\n         3         4\n"},
      {"[s, i] = sort(cat(3, [3 1; 5 0], [2 4; 1 1]))", "s =\n2x2x2 array\n(:,:,1) =\n         3         0\n         5         1\n(:,:,2) =\n         1         1\n         2         4\ni =\n2x2x2 array\n(:,:,1) =\n         1         2\n         2         1\n(:,:,2) =\n         2         2\n         1         1\n"},
  };
  test::RunLangCases(cases);
}

// Equal elements keep their input order in both directions; NaN goes last in both.
TEST(Sorting, StableTiesAndNaN) {
  // Descending order can't be had by reversing an ascending result: for [2 1 2 1] that would give
  // indices 3 1 4 2, where 1 3 2 4 is expected, and it would also bring NaN to the front. The NaNs
  // keep their input order among themselves as well, hence the trailing 1 3. Here z is negative
  // zero, which compares equal to zero and must not be moved before or after it. Both display as
  // 0, so the rows with 1 ./ tell them apart by the sign of the infinity. For single input the
  // index output still displays as an ordinary double.
  const test::LangCase cases[] = {
      {"[s, i] = sort([2 1 2 1])", "s =\n         1         1         2         2\ni =\n         2         4         1         3\n"},
      {"[s, i] = sort([2 1 2 1], 'descend')", "s =\n         2         2         1         1\ni =\n         1         3         2         4\n"},
      {"x = sort([NaN 1 NaN 0])", "x =\n         0         1       nan       nan\n"},
      {"x = sort([NaN 1 NaN 0], 'descend')", "x =\n         1         0       nan       nan\n"},
      {"[s, i] = sort([NaN 1 NaN 0], 'descend')", "s =\n         1         0       nan       nan\ni =\n         2         4         1         3\n"},
      {"[s, i] = sort([Inf NaN 0-Inf 0])", "s =\n      -inf         0       inf       nan\ni =\n         3         4         1         2\n"},
      {"z = 0 * (0 - 1); [s, i] = sort([0 z 0 z])", "s =\n         0         0         0         0\ni =\n         1         2         3         4\n"},
      {"z = 0 * (0 - 1); x = 1 ./ sort([0 z 0 z])", "x =\n       inf      -inf       inf      -inf\n"},
      {"z = 0 * (0 - 1); x = 1 ./ sort([z 0], 'descend')", "x =\n      -inf       inf\n"},
      {"[s, i] = sort([3 3 3 1 1 1])", "s =\n         1         1         1         3         3         3\ni =\n         4         5         6         1         2         3\n"},
      {"[s, i] = sort([5 4 3 2 1 1 2 3 4 5], 'descend')", "s =\n         5         5         4         4         3         3         2         2         1         1\ni =\n         1        10         2         9         3         8         4         7         5         6\n"},
      {"x = sort(single([NaN 1 NaN 0]))", "x =\n1x4 single array\n         0         1       nan       nan\n"},
      {"x = sort(single([NaN 1 NaN 0]), 'descend')", "x =\n1x4 single array\n         1         0       nan       nan\n"},
      {"[s, i] = sort(single([2 1 2 1]), 'descend')", "s =\n1x4 single array\n     2     2     1     1\ni =\n         1         3         2         4\n"},
  };
  test::RunLangCases(cases);
}

// Every class stays itself; integers compare by value over their whole range.
TEST(Sorting, IntegerCharacterAndLogicalClasses) {
  // The values are picked so that a comparison in the wrong type changes the order. Read as
  // signed, uint8 200, uint32 2147483648 and uint64 9.3e18 (above 2^63, about 9.22e18) would turn
  // negative and sort before the small values. Cut to 32 bits, 4294967296 would become 0 and come
  // before 3. Read as unsigned, int64 -1 would land last. Characters sort by code and false comes
  // before true; the results still display as text and as T or F.
  const test::LangCase cases[] = {
      {"x = sort(int8([5 -3 0]))", "x =\n1x3 int8 array\n   -3    0    5\n"},
      {"[s, i] = sort(int8([2 1 2 1]), 'descend')", "s =\n1x4 int8 array\n    2    2    1    1\ni =\n         1         3         2         4\n"},
      {"x = sort(uint8([200 3 255 0]))", "x =\n1x4 uint8 array\n   0   3 200 255\n"},
      {"x = sort(int16([-300 300 0]), 'descend')", "x =\n1x3 int16 array\n    300      0   -300\n"},
      {"x = sort(uint16([60000 1]))", "x =\n1x2 uint16 array\n     1 60000\n"},
      {"x = sort(int32([-2147483648 2147483647 0]))", "x =\n1x3 int32 array\n -2147483648           0  2147483647\n"},
      {"x = sort(uint32([4294967295 0 2147483648]))", "x =\n1x3 uint32 array\n          0 2147483648 4294967295\n"},
      {"x = sort(uint64([5e9 3 4294967296]))", "x =\n1x3 uint64 array\n                    3           4294967296           5000000000\n"},
      {"x = sort(uint64([1.8e19 1 9.3e18]))", "x =\n1x3 uint64 array\n                    1  9300000000000000000 18000000000000000000\n"},
      {"x = sort(int64([-5e9 3 -1 5e9]))", "x =\n1x4 int64 array\n           -5000000000                    -1                     3            5000000000\n"},
      {"x = sort('hello')", "x =\nehllo\n"},
      {"x = sort('hello', 'descend')", "x =\nollhe\n"},
      {"x = sort(['ba'; 'ab'], 2)", "x =\nab\nab\n"},
      {"x = sort([true false true])", "x =\n F T T\n"},
      {"[s, i] = sort([true false true], 'descend')", "s =\n T T F\ni =\n         1         3         2\n"},
  };
  test::RunLangCases(cases);
}

// By squared magnitude, then absolute real part, then imaginary part.
TEST(Sorting, ComplexValues) {
  // In [-2, 1+1i, 2i, 1] the squared magnitudes are 4, 2, 4 and 1, so -2 comes last although it is
  // the only negative real. It ties with 2i, and the absolute real parts, 2 against 0, put 2i
  // first. The sign of the real part plays no role: 1+2i and -1+2i tie on all three keys and keep
  // their input order, while 1-2i precedes them by its imaginary part. The last row does for
  // double what the single rows do: 3e200 squared exceeds the double range and 1e-200 squared
  // becomes 0, yet the order must hold.
  const test::LangCase cases[] = {
      {"x = sort([-2, 1+1i, 2i, 1])", "x =\n       1                1 +      1j       0 +      2j      -2         \n"},
      {"x = sort([-2, 2i])", "x =\n       0 +      2j      -2         \n"},
      {"x = sort([-2, 2i], 'descend')", "x =\n      -2                0 +      2j\n"},
      {"[s, i] = sort([1+2i, -1+2i, 1-2i])", "s =\n       1 -      2j       1 +      2j      -1 +      2j\ni =\n         3         1         2\n"},
      {"[s, i] = sort([1i, 1i, 0-1i], 'descend')", "s =\n       0 +      1j       0 +      1j       0 -      1j\ni =\n         1         2         3\n"},
      {"x = sort(single([-2, 1+1i, 2i, 1]))", "x =\n1x4 complex single array\n   1        1 +  1j   0 +  2j  -2     \n"},
      // Single precision squares overflow past 1e19 and vanish below 1e-19:
      // the moduli still decide, and so do the real parts after them.
      {"[s, i] = sort(single([-3e20i 2e20i 1]), 'descend')",
       "s =\n1x3 complex single array\n       0 -   3e20j       0 +   2e20j       1         \ni =\n         1         2         3\n"},
      {"x = sort(single([-2e-30i 1e-30i]))", "x =\n1x2 complex single array\n       0 +  1e-30j       0 -  2e-30j\n"},
      {"[s, i] = sort(single([4e20+3e20i 3e20+4e20i]))",
       "s =\n1x2 complex single array\n    3e20 +   4e20j    4e20 +   3e20j\ni =\n         2         1\n"},
      {"x = sort([-3e200i 2e200i 1e-200i -2e-200])",
       "x =\n       0 + 1e-200j -2e-200                0 +  2e200j       0 -  3e200j\n"},
  };
  test::RunLangCases(cases);
}

// A list or cell array of strings sorts into a list; the index is a row.
TEST(Sorting, StringLists) {
  // Strings compare by character code, so capitals precede small letters, and a string comes
  // before any longer one it begins: '' first, then 'a' before 'ab'. Equal strings stay in input
  // order in both directions, as the indices 2 4 1 3 and 1 3 2 4 show. A column of cells comes
  // back as a flat list, so its shape is lost. Unlike arrays, lists take a direction but no
  // dimension, and 2 is refused as a wrong type. One element that is not a string refuses the
  // whole list. An empty list gives {} for the values but [] for the index.
  const test::LangCase cases[] = {
      {"x = sort({'b', 'a', 'ab'})", "x =\n {'a','ab','b'}\n"},
      {"[s, i] = sort({'b', 'a', 'ab'})", "s =\n {'a','ab','b'}\ni =\n         2         3         1\n"},
      {"x = sort({'b', 'a', 'ab'}, 'descend')", "x =\n {'b','ab','a'}\n"},
      {"[s, i] = sort({'x', 'a', 'x', 'a'})", "s =\n {'a','a','x','x'}\ni =\n         2         4         1         3\n"},
      {"[s, i] = sort({'x', 'a', 'x', 'a'}, 'd')", "s =\n {'x','x','a','a'}\ni =\n         1         3         2         4\n"},
      {"x = sort({'B', 'a', 'A', ''})", "x =\n {'','A','B','a'}\n"},
      {"x = sort([{'b'}; {'a'}])", "x =\n {'a','b'}\n"},
      {"x = sort({})", "x =\n {}\n"},
      {"[s, i] = sort({})", "s =\n {}\ni =\n []\n"},
      {"x = sort({'b', 1})", "", kWrongType, "Wrong type"},
      {"x = sort({'b', 'a'}, 2)", "", kWrongType, "Wrong type"},
      {"x = sort({'b', 'a'}, 'x')", "", kUnknownOption, "Unknown option"},
      {"x = sort({a=1})", "", kWrongType, "Wrong type"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
