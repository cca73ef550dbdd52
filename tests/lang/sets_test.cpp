// unique and the set operations written as OXE text: values, index outputs,
// shapes, classes, NaN, lists of strings and the refusals.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// First occurrences win; j maps every element to its value's place in u.
TEST(Sets, UniqueValuesAndIndices) {
  // The shape of u follows the input: a row gives a row, a matrix gives a column, and the 1x2x2
  // array gives a column as double but a row as int8. The outputs i and j print as rows even where
  // u is a column. For [3 1 2 1 3] the sorted values 1 2 3 first stand at places 2 3 1, and u(j)
  // with j = 3 1 2 1 3 rebuilds the input. NaN equals nothing, so each NaN stays, sorted last: in
  // the long row they keep their own places, 26 and 32.
  const test::LangCase cases[] = {
      {"x = unique([3 1 2 1 3])", "x =\n         1         2         3\n"},
      {"[u, i, j] = unique([3 1 2 1 3])",
       "u =\n         1         2         3\ni =\n         2         3         1\n"
       "j =\n         3         1         2         1         3\n"},
      {"[u, i] = unique([5 5 5])", "u =\n         5\ni =\n         1\n"},
      {"x = unique([3; 1; 3])", "x =\n         1\n         3\n"},
      {"x = unique([1 2; 2 1])", "x =\n         1\n         2\n"},
      {"[u, i, j] = unique([1 2; 2 1])",
       "u =\n         1\n         2\ni =\n         1         2\nj =\n         1         2         2         1\n"},
      {"x = unique(cat(3, [2 1], [1 3]))", "x =\n         1\n         2\n         3\n"},
      {"x = unique(int8(cat(3, [2 1], [1 3])))", "x =\n1x3 int8 array\n    1    2    3\n"},
      {"x = unique(cat(3, [2; 1], [1; 3]))", "x =\n         1\n         2\n         3\n"},
      {"x = unique(int8([2 2 1]))", "x =\n1x2 int8 array\n    1    2\n"},
      {"[u, i, j] = unique(uint16([300 7 300]))",
       "u =\n1x2 uint16 array\n     7   300\ni =\n         2         1\nj =\n         2         1         2\n"},
      {"x = unique('hello')", "x =\nehlo\n"},
      {"x = unique([true false true])", "x =\n F T\n"},
      {"x = unique(single([2 NaN 2 1]))", "x =\n1x3 single array\n         1         2       nan\n"},
      {"x = unique([NaN 1 NaN])", "x =\n         1       nan       nan\n"},
      {"[u, i, j] = unique([NaN 1 NaN])",
       "u =\n         1       nan       nan\ni =\n         2         1         3\nj =\n         2         1         3\n"},
      // Equal values keep their first: -0 and 0 are one value, and which
      // comes out shows in 1 / u; past the sort's first runs too.
      {"[u, i, j] = unique([0 -0 2 -0]); v = 1 ./ u, i, j",
       "v =\n       inf       0.5\ni =\n         1         3\nj =\n         1         1         2         1\n"},
      {"u = unique([-0 0]); v = 1 ./ u", "v =\n      -inf\n"},
      {"[u, i] = unique([5:-1:1, 5:-1:1, 5:-1:1, 5:-1:1, 5:-1:1, NaN, 5:-1:1, NaN])",
       "u =\n         1         2         3         4         5       nan       nan\n"
       "i =\n         5         4         3         2         1        26        32\n"},
      {"x = unique([])", "x =\n []\n"},
      {"[u, i, j] = unique([])", "u =\n []\ni =\n []\nj =\n []\n"},
      {"x = unique(zeros(1, 0))", "x =\n []\n"},
  };
  test::RunLangCases(cases);
}

// Complex values equal in magnitude, absolute real part and imaginary part
// are still different values: each comes out once.
TEST(Sets, UniqueComplex) {
  // 1+2i and -1+2i tie on all three of those keys, so a sort by them alone could leave the two
  // interleaved, and comparing neighbours would then count three values in the first row and five
  // in the second. Counting with numel keeps the answer independent of which of the two comes
  // first. Magnitude decides elsewhere: 1 precedes 2i, hence i = 2 1.
  const test::LangCase cases[] = {
      {"x = numel(unique([1+2i, 0-1+2i, 1+2i]))", "x =\n         2\n"},
      {"x = numel(unique([1+2i, 0-1+2i, 1+2i, 0-1+2i, 1+2i]))", "x =\n         2\n"},
      {"[u, i, j] = unique([2i, 1, 2i]); i, j", "i =\n         2         1\nj =\n         2         1         2\n"},
      {"x = unique([1+0i, 1])", "x =\n         1\n"},
  };
  test::RunLangCases(cases);
}

// Strings sort by character code, not by length or letter: '' comes first, 'ab' precedes 'b', and
// 'A' precedes 'a' as a different value.
TEST(Sets, UniqueOfStrings) {
  // Lists stacked with semicolons still come back as one flat list. The two refusals have
  // different statuses: a list holding a number gives kWrongType, while an argument that is no
  // list of strings at all, {a=1}, gives kWrongTypeBuiltin.
  const test::LangCase cases[] = {
      {"x = unique({'b', 'a', 'b'})", "x =\n {'a','b'}\n"},
      {"[u, i, j] = unique({'b', 'a', 'b'})",
       "u =\n {'a','b'}\ni =\n         2         1\nj =\n         2         1         2\n"},
      {"x = unique([{'b'}; {'ab'}; {'b'}])", "x =\n {'ab','b'}\n"},
      {"x = islist(unique([{'b'}; {'a'}]))", "x =\ntrue\n"},
      {"x = unique({'a', 'A', ''})", "x =\n {'','A','a'}\n"},
      {"x = unique({})", "x =\n {}\n"},
      {"x = unique({'a', 1})", "", kWrongType, "Wrong type"},
      {"x = unique({a=1})", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Numeric and character results are columns even when both inputs are rows. A value found in both
// inputs of a union is credited to the first, so ib lists just what the second one adds: for [1 2]
// and [2 3] that is 3, at place 2.
TEST(Sets, UnionAndIntersect) {
  // The indices follow the order of c and name first occurrences: intersecting [1 2 2 3] with [3 2
  // 5] gives 2 and 3, at places 2 4 and 2 1. An int8 operand makes the union int8, and 300 wraps
  // to 300 - 256 = 44. NaN never matches, so a union keeps both and an intersection keeps none.
  const test::LangCase cases[] = {
      {"[c, ia, ib] = union([1 2], [2 3])",
       "c =\n         1\n         2\n         3\nia =\n         1         2\nib =\n         2\n"},
      {"x = union([3 1], [])", "x =\n         1\n         3\n"},
      {"x = union([], [])", "x =\n []\n"},
      {"x = union(int8([1 2]), [2 300])", "x =\n3x1 int8 array\n    1\n    2\n   44\n"},
      {"x = union([NaN 1], NaN)", "x =\n         1\n       nan\n       nan\n"},
      {"[c, ia, ib] = union({'b', 'a'}, {'c', 'a'})",
       "c =\n {'a','b','c'}\nia =\n         2         1\nib =\n         1\n"},
      {"[c, ia, ib] = intersect([1 2 2 3], [3 2 5])",
       "c =\n         2\n         3\nia =\n         2         4\nib =\n         2         1\n"},
      {"x = intersect([1 2], [3 4])", "x =\n []\n"},
      {"[c, ia, ib] = intersect([1 2], [3 4])", "c =\n []\nia =\n []\nib =\n []\n"},
      {"x = intersect([NaN 1], [NaN 1])", "x =\n         1\n"},
      {"x = intersect('hello', 'yellow')", "x =\ne\nl\no\n"},
      {"[c, ia, ib] = intersect({'x', 'y'}, {'y', 'z', 'x'})",
       "c =\n {'x','y'}\nia =\n         1         2\nib =\n         3         1\n"},
      {"x = intersect({'a'}, [1 2])", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = union({'a', 2}, {'b'})", "", kWrongType, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Unlike union, setdiff keeps the orientation of its first input, a row for a row and a column for
// a column. It has no third output to give, since nothing in its result comes from the second
// input.
TEST(Sets, SetdiffSetxorIsmember) {
  // Duplicates collapse to their first place: setxor of [4 1 2] and [2 3 3] leaves 1 3 4, with 1
  // and 4 at places 2 1 of the first input and 3 at place 2 of the second. The answer of ismember
  // has the shape of its first argument, down to a 0x0 logical array for [].
  const test::LangCase cases[] = {
      {"[c, ia] = setdiff([5 1 5 3], [1])", "c =\n         3         5\nia =\n         4         1\n"},
      {"x = setdiff([5; 1; 5; 3], [1])", "x =\n         3\n         5\n"},
      {"x = setdiff([1 2], [1 2])", "x =\n []\n"},
      {"x = setdiff([NaN 2], [NaN])", "x =\n         2       nan\n"},
      {"x = setdiff({'a', 'b', 'a'}, {'b'})", "x =\n {'a'}\n"},
      {"[c, ia, ib] = setdiff([1 2], 1)", "", kTooManyArgout, "Too many output arguments"},
      {"x = setxor([1 2], [2 3])", "x =\n         1\n         3\n"},
      {"[c, ia, ib] = setxor([4 1 2], [2 3 3])",
       "c =\n         1\n         3\n         4\nia =\n         2         1\nib =\n         2\n"},
      {"x = setxor({'a', 'b'}, {'b', 'c'})", "x =\n {'a','c'}\n"},
      {"x = ismember([1 5; 2 1], [1 2])", "x =\n T F\n T T\n"},
      {"x = ismember([NaN 1], [NaN 1])", "x =\n F T\n"},
      {"x = ismember(int8([1 2]), [2 3])", "x =\n F T\n"},
      {"x = ismember({'a', 'q'}, {'q'})", "x =\n F T\n"},
      {"x = ismember([], [1 2])", "x =\n0x0 logical array\n []\n"},
      {"x = ismember(3, [])", "x =\nfalse\n"},
      {"x = ismember(cat(3, 1, 2), 2)",
       "x =\n1x1x2 logical array\n(:,:,1) =\nfalse\n(:,:,2) =\ntrue\n"},
      {"[c, ia, ib] = setxor({'a', 'b'}, num2cell('bc'))",
       "c =\n {'a','c'}\nia =\n         1\nib =\n         2\n"},
      {"x = union('ba', 'cb')", "x =\na\nb\nc\n"},
      {"x = ismember([1 2], {'a'})", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
