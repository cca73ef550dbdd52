// Flips, rotations, triangles, diagonals, differences and Kronecker products
// written as OXE text, over every class and over lists and cells.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// Flips reverse one dimension of any class; lists and cells through their elements.
TEST(Flips, FlipsOfEveryKind) {
  // A row holds source text and the exact print expected; an error row expects no text but a
  // status and its message. Flipping a dimension of extent one changes nothing, so flipud([1 2 3])
  // and dimension 5 of a 2x2 matrix return their input, whereas dimension 0 is refused as bad and
  // 1.5 as non-integer. The 2x1 value [{1}; {'a'}] shows which dimension moved: flipud puts 'a' at
  // c{1}, fliplr leaves 1 there.
  const test::LangCase cases[] = {
      {"x = fliplr([1 2 3])", "x =\n         3         2         1\n"},
      {"x = flipud([1 2; 3 4])", "x =\n         3         4\n         1         2\n"},
      {"x = fliplr([1 2; 3 4])", "x =\n         2         1\n         4         3\n"},
      {"x = flipud([1 2 3])", "x =\n         1         2         3\n"},
      {"x = flipdim(cat(3, [1 2], [3 4]), 3)", "x =\n1x2x2 array\n(:,:,1) =\n         3         4\n(:,:,2) =\n         1         2\n"},
      {"x = flipdim([1 2; 3 4], 5)", "x =\n         1         2\n         3         4\n"},
      {"x = flipdim([1 2; 3 4], 2)", "x =\n         2         1\n         4         3\n"},
      {"x = flipdim([1 2], 0)", "", kBadDim, "Bad dimension"},
      {"x = flipdim([1 2], 1.5)", "", kNonIntArg, "Non-integer argument"},
      {"x = fliplr(int8([1 2 3]))", "x =\n1x3 int8 array\n    3    2    1\n"},
      {"x = flipud(int8([1 2; 3 4]))", "x =\n2x2 int8 array\n    3    4\n    1    2\n"},
      {"x = fliplr('abc')", "x =\ncba\n"},
      {"x = fliplr([true false false])", "x =\n F F T\n"},
      {"x = fliplr(single([1 2]))", "x =\n1x2 single array\n     2     1\n"},
      {"x = fliplr([1+2i 3])", "x =\n       3                1 +      2j\n"},
      {"x = fliplr([])", "x =\n []\n"},
      {"x = fliplr({1, 'a', [2 3]})", "x =\n {real 1x2,'a',1}\n"},
      {"x = fliplr({})", "x =\n {}\n"},
      {"x = flipud({1, 2})", "x =\n {1,2}\n"},
      {"c = flipud([{1}; {'a'}]); x = c{1}, y = c{2}", "x =\na\ny =\n         1\n"},
      {"c = fliplr([{1}; {'a'}]); x = c{1}", "x =\n         1\n"},
      {"x = size(flipud([{1}; {'a'}]))", "x =\n         2         1\n"},
      {"s = fliplr([{a=1}, {a=2}]); x = s(1).a", "x =\n         2\n"},
  };
  test::RunLangCases(cases);
}

// rot90 turns counterclockwise by k quarter turns, -1 being clockwise.
TEST(Flips, Rotations) {
  // For an m-by-n input one quarter turn sends element (i, j) to (n + 1 - j, i), so the last
  // column becomes the first row: the 2x3 matrix turns into a 3x2 one starting 3 6. The count
  // works modulo 4: 0-1 and 3 give the same result, and 4 gives the input back. A
  // three-dimensional array turns page by page, 1x2x2 becoming 2x1x2. Where a row of two becomes a
  // column, size and the first element are checked together, because either alone would miss a
  // wrong direction or a lost shape.
  const test::LangCase cases[] = {
      {"x = rot90([1 2; 3 4])", "x =\n         2         4\n         1         3\n"},
      {"x = rot90([1 2; 3 4], 0-1)", "x =\n         3         1\n         4         2\n"},
      {"x = rot90([1 2; 3 4], 2)", "x =\n         4         3\n         2         1\n"},
      {"x = rot90([1 2; 3 4], 3)", "x =\n         3         1\n         4         2\n"},
      {"x = rot90([1 2; 3 4], 4)", "x =\n         1         2\n         3         4\n"},
      {"x = rot90([1 2 3; 4 5 6])", "x =\n         3         6\n         2         5\n         1         4\n"},
      {"x = rot90([1 2 3; 4 5 6], 3)", "x =\n         4         1\n         5         2\n         6         3\n"},
      {"x = rot90(int8([1 2 3]))", "x =\n3x1 int8 array\n    3\n    2\n    1\n"},
      {"x = rot90('ab')", "x =\nb\na\n"},
      {"x = rot90([])", "x =\n []\n"},
      {"x = rot90([1 2], 1.5)", "", kNonIntArg, "Non-integer argument"},
      {"x = rot90(cat(3, [1 2], [3 4]))", "x =\n2x1x2 array\n(:,:,1) =\n         2\n         1\n(:,:,2) =\n         4\n         3\n"},
      {"x = rot90([1+1i 2])", "x =\n       2         \n       1 +      1j\n"},
      {"c = rot90({1, 'a'}); x = size(c), y = c{1}", "x =\n         2         1\ny =\na\n"},
      {"c = rot90([{1}; {'a'}]); x = size(c), y = c{1}", "x =\n         1         2\ny =\n         1\n"},
      {"c = rot90([{1}; {'a'}], 2); x = c{1}", "x =\na\n"},
      {"s = rot90([{a=1}, {a=2}]); x = size(s), y = s(1).a", "x =\n         2         1\ny =\n         2\n"},
  };
  test::RunLangCases(cases);
}

// tril and triu keep the class; the row offset is computed in 64 bits.
TEST(Flips, Triangles) {
  // With row i, column j and offset k, tril keeps elements where j - i <= k and triu those where j
  // - i >= k; triu with k = 1 therefore keeps 2, 3 and 6 of the 3x3 matrix. The offsets of
  // 2147483647 guard the index arithmetic: 1 + 2147483647 no longer fits a signed 32-bit integer,
  // and a wrapped sum could clear a matrix that must be kept whole. The status for a
  // three-dimensional input depends on its class: double gives the wrong-type error, int8 the
  // bad-dimension one.
  const test::LangCase cases[] = {
      {"x = tril([1 2 3; 4 5 6; 7 8 9])", "x =\n         1         0         0\n         4         5         0\n         7         8         9\n"},
      {"x = triu([1 2 3; 4 5 6; 7 8 9], 1)", "x =\n         0         2         3\n         0         0         6\n         0         0         0\n"},
      {"x = tril([1 2 3; 4 5 6; 7 8 9], 0-1)", "x =\n         0         0         0\n         4         0         0\n         7         8         0\n"},
      {"x = triu([1 2 3; 4 5 6; 7 8 9])", "x =\n         1         2         3\n         0         5         6\n         0         0         9\n"},
      {"x = tril([1 2 3; 4 5 6], 1)", "x =\n         1         2         0\n         4         5         6\n"},
      {"x = triu([1 2; 3 4; 5 6], 0-1)", "x =\n         1         2\n         3         4\n         0         6\n"},
      {"x = tril([1 2; 3 4], 2147483647)", "x =\n         1         2\n         3         4\n"},
      {"x = triu([1 2; 3 4], 2147483647)", "x =\n         0         0\n         0         0\n"},
      {"x = tril([1 2; 3 4], 0-2147483647)", "x =\n         0         0\n         0         0\n"},
      {"x = tril(int8([1 2; 3 4]))", "x =\n2x2 int8 array\n    1    0\n    3    4\n"},
      {"x = triu([1+1i 2; 3 4i])", "x =\n       1 +      1j       2         \n       0                0 +      4j\n"},
      {"x = double(tril('ab'))", "x =\n        97         0\n"},
      {"x = tril([])", "x =\n []\n"},
      {"x = tril(zeros(2, 2, 2))", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = tril(int8(zeros(2, 2, 2)))", "", kBadDim, "Bad dimension"},
      {"x = tril({1})", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = tril([1 2], 0.5)", "", kNonIntArg, "Non-integer argument"},
  };
  test::RunLangCases(cases);
}

// A vector becomes a diagonal; a matrix gives its diagonal as a column.
TEST(Flips, Diagonals) {
  // A vector of n elements with offset k fills a square of side n + |k|: [1 2] with offset 1 gives
  // 3x3, with 1 at (1, 2) and 2 at (2, 3), while a negative offset moves the elements down
  // instead. Reading a matrix, the diagonal stops at the nearer edge, so the 2x3 input yields 1
  // and 5, and offset 2 yields just 3. An offset beyond the matrix gives an empty result, not an
  // error. Character results pass through double to make the zero fill visible.
  const test::LangCase cases[] = {
      {"x = diag([1 2])", "x =\n         1         0\n         0         2\n"},
      {"x = diag([1 2], 1)", "x =\n         0         1         0\n         0         0         2\n         0         0         0\n"},
      {"x = diag([1; 2], 0-1)", "x =\n         0         0         0\n         1         0         0\n         0         2         0\n"},
      {"x = diag([1 2; 3 4])", "x =\n         1\n         4\n"},
      {"x = diag([1 2; 3 4], 1)", "x =\n         2\n"},
      {"x = diag([1 2; 3 4], 0-1)", "x =\n         3\n"},
      {"x = diag([1 2; 3 4], 5)", "x =\n []\n"},
      {"x = diag([])", "x =\n []\n"},
      {"x = diag(int8([1 2]))", "x =\n2x2 int8 array\n    1    0\n    0    2\n"},
      {"x = double(diag('ab'))", "x =\n        97         0\n         0        98\n"},
      {"x = diag([1+1i 2])", "x =\n       1 +      1j       0         \n       0                2         \n"},
      {"x = diag([1 2 3; 4 5 6])", "x =\n         1\n         5\n"},
      {"x = diag([1 2 3; 4 5 6], 2)", "x =\n         3\n"},
      {"x = diag(zeros(2, 2, 2))", "", kBadDim, "Bad dimension"},
      {"x = diag({1})", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// diff works on doubles along the first non-singleton dimension by default.
TEST(Flips, Differences) {
  // Each order takes one more pass of neighbour differences and shortens the dimension by one: 1 4
  // 9 16 gives 3 5 7, then 2 2. Three passes over three elements leave nothing, as does one pass
  // over a scalar or along dimension 3 of a matrix, whose extent there is one. An empty order
  // counts as 1, and 1.7 acts as 1 rather than being refused like a fractional flip dimension. The
  // int8 input prints without a class header because its result is double.
  const test::LangCase cases[] = {
      {"x = diff([1 4 9 16])", "x =\n         3         5         7\n"},
      {"x = diff([1 4 9 16], 2)", "x =\n         2         2\n"},
      {"x = diff([1 4 9], 3)", "x =\n []\n"},
      {"x = diff([1 4 9], 0)", "x =\n         1         4         9\n"},
      {"x = diff([1 4 9], [])", "x =\n         3         5\n"},
      {"x = diff(int8([1 2]))", "x =\n         1\n"},
      {"x = diff({1})", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = diff([1 2; 4 8])", "x =\n         3         6\n"},
      {"x = diff([1 2; 4 8], 1, 2)", "x =\n         1\n         4\n"},
      {"x = diff([1 2; 4 8], 1, 3)", "x =\n []\n"},
      // Of order 0 along a dimension past the last, however far: x itself.
      {"x = diff([1 4 9], 0, 3), y = diff([1 4 9], 0, 17), z = size(diff(ones(2, 3, 4), 0, 1000))",
       "x =\n         1         4         9\ny =\n         1         4         9\nz =\n         2         3         4\n"},
      {"x = diff([1 2], 0-1)", "", kOutOfRangeArg, "Argument out of range"},
      {"x = diff([1 2], [1 2])", "", kBadSize, "Bad size"},
      {"x = diff([1 2], 1, 0)", "", kBadDim, "Bad dimension"},
      {"x = diff([1+1i 3])", "x =\n       2 -      1j\n"},
      {"x = diff(5)", "x =\n []\n"},
      {"x = diff([1 4 9], 1.7)", "x =\n         3         5\n"},
  };
  test::RunLangCases(cases);
}

// Each element of the first operand scales a whole copy of the second, so the sizes multiply: a
// 2x2 with a 1x2 gives 2x4, its first row being 1*[1 10] followed by 2*[1 10].
TEST(Flips, KroneckerProducts) {
  // The product 1i * 1i is -1 but is still printed in the complex layout, with blanks where the
  // imaginary part would stand. An empty operand makes the product empty. Since 'a' has code 97,
  // kron(2, 'a') gives 194.
  const test::LangCase cases[] = {
      {"x = kron([1 2], [1; 1])", "x =\n         1         2\n         1         2\n"},
      {"x = kron([1 2; 3 4], [1 10])", "x =\n         1        10         2        20\n         3        30         4        40\n"},
      {"x = kron(1i, 1i)", "x =\n      -1         \n"},
      {"x = kron([1 2], 1i)", "x =\n       0 +      1j       0 +      2j\n"},
      {"x = kron([], [1 2])", "x =\n []\n"},
      // Integer and character operands run again as double; a cell stays
      // refused.
      {"x = kron(int8(1), 2)", "x =\n         2\n"},
      {"x = kron(2, 'a')", "x =\n       194\n"},
      {"x = kron(2, {1})", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
