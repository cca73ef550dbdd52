// Reshaping, permuting, replicating, grids, ranges, index conversion,
// transposition, trace and vector products written as OXE text.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// Elements keep their storage order, which runs along rows.
TEST(Reshaping, ReshapeAndSqueeze) {
  // One size may be [] and is worked out from the count: 6 elements with 3 columns leave 2 rows.
  // Two are ambiguous, and a lone [] is refused too. Each size needs its own sign check, because
  // -2 times -3 is 6 and would pass a test of the product alone. Three sizes of 2^31-1 multiply to
  // about 9.9e27, past 64 bits, so the product must not be allowed to wrap. Trailing sizes of 1
  // are dropped, and with no sizes or just one the result is a column.
  const test::LangCase cases[] = {
      {"x = reshape(1:6, 2, 3)", "x =\n         1         2         3\n         4         5         6\n"},
      {"x = reshape([1 2 3 4 5 6], 3, 2)", "x =\n         1         2\n         3         4\n         5         6\n"},
      {"x = reshape(1:6, [], 3)", "x =\n         1         2         3\n         4         5         6\n"},
      {"x = reshape(1:6, 3, [])", "x =\n         1         2\n         3         4\n         5         6\n"},
      {"x = reshape(1:6, [3 2])", "x =\n         1         2\n         3         4\n         5         6\n"},
      {"x = reshape(1:6, 4, [])", "", kBadSize, "Bad size"},
      {"x = reshape(1:6, [], [])", "", kBadArg, "Bad argument"},
      {"x = reshape(1:6, 0-2, 0-3)", "", kBadSize, "Bad size"},
      {"x = reshape(1:6, 4, 2)", "", kBadSize, "Bad size"},
      {"x = reshape(1:6, [2 0-3])", "", kBadSize, "Bad size"},
      {"x = reshape(1:6, 2.5, 2)", "", kNonIntArg, "Non-integer argument"},
      {"x = reshape(1:6, 1:17)", "", kOutOfRangeArg, "Argument out of range"},
      // Sizes whose product passes any count: a bad size, whatever their
      // order; an empty array stays the empty array.
      {"x = reshape(1:6, 2^31-1, 2^31-1, 2^31-1)", "", kBadSize, "Bad size"},
      {"x = reshape(1:6, 2^31-1, 2^31-1, 2^31-1, 0)", "", kBadSize, "Bad size"},
      {"x = reshape(1:6, 1e6, 1e6, 2^31-1, [])", "", kBadSize, "Bad size"},
      {"x = size(reshape([], 2^31-1, 2^31-1, 2^31-1, []))", "x =\n         0         0\n"},
      {"x = reshape(zeros(0, 3), 3, 0)", "x =\n []\n"},
      {"x = reshape([], 0, [])", "x =\n []\n"},
      {"x = reshape([1 2; 3 4])", "x =\n         1\n         2\n         3\n         4\n"},
      {"x = reshape(1:8, 2, 2, 2)", "x =\n2x2x2 array\n(:,:,1) =\n         1         2\n         3         4\n(:,:,2) =\n         5         6\n         7         8\n"},
      {"x = reshape(1:4, 2, 2, 1, 1)", "x =\n         1         2\n         3         4\n"},
      {"x = reshape(int8(1:4), 2, 2)", "x =\n2x2 int8 array\n    1    2\n    3    4\n"},
      {"x = reshape('abcd', 2, 2)", "x =\nab\ncd\n"},
      {"x = reshape([1+1i 2 3 4], 2, 2)", "x =\n       1 +      1j       2         \n       3                4         \n"},
      {"c = reshape({1, 2, 3, 4}, 2, 2); x = size(c), y = c{3}", "x =\n         2         2\ny =\n         3\n"},
      {"x = reshape(1:6, 6)", "x =\n         1\n         2\n         3\n         4\n         5\n         6\n"},
      {"x = squeeze([1 2 3])", "x =\n         1\n         2\n         3\n"},
      {"x = squeeze(reshape(1:4, 1, 1, 4))", "x =\n         1\n         2\n         3\n         4\n"},
      {"x = squeeze(reshape(1:4, 2, 1, 2))", "x =\n         1         2\n         3         4\n"},
      {"x = squeeze(5)", "x =\n         5\n"},
      {"x = squeeze([])", "x =\n []\n"},
      {"x = squeeze({1, 2})", "x =\n2x1 cell array\n"},
      {"x = reshape({1, 2}, 2, 1)", "x =\n2x1 cell array\n"},
      {"x = reshape({1, 2}, 3, 1)", "", kBadSize, "Bad size"},
      {"x = reshape({1, 2}, 2)", "x =\n2x1 cell array\n"},
      {"x = reshape({1}, [])", "", kBadSize, "Bad size"},
      {"x = reshape(5, [])", "", kBadSize, "Bad size"},
  };
  // squeeze moves no element in storage, it only drops sizes of 1: a 2x1x2 array storing 1 2 3 4
  // becomes a 2x2 matrix with 1 2 in its first row. When one dimension is left the result is a
  // column, so even a plain row turns into a column.
  test::RunLangCases(cases);
}

// permute and ipermute are inverse to each other.
TEST(Reshaping, Permutations) {
  // Dimension k of the result is dimension p(k) of the input. A 2x3 matrix counts as 2x3x1, so [3
  // 1 2] gives 1x2x3 and its first page holds column one, 1 and 4. For a 2x3x4 array the same
  // order gives 4x2x3, while ipermute sends the sizes back to the places named: 2 to place 3, 3 to
  // place 1 and 4 to place 2, which is 3x4x2. An empty input is returned before the order is
  // checked, so [7 7] passes there.
  const test::LangCase cases[] = {
      {"x = permute([1 2 3; 4 5 6], [2 1])", "x =\n         1         4\n         2         5\n         3         6\n"},
      {"x = size(permute([1 2 3; 4 5 6], [3 1 2]))", "x =\n         1         2         3\n"},
      {"x = permute([1 2 3; 4 5 6], [3 1 2])", "x =\n1x2x3 array\n(:,:,1) =\n         1         4\n(:,:,2) =\n         2         5\n(:,:,3) =\n         3         6\n"},
      {"x = permute([1 2], [1 1])", "", 106, "Not a permutation of consecutive integers"},
      {"x = permute([1 2], [1 3])", "", 106, "Not a permutation of consecutive integers"},
      {"x = permute([1 2], [0 1])", "", 106, "Not a permutation of consecutive integers"},
      {"x = permute([1 2], 1:17)", "", kOutOfRangeArg, "Argument out of range"},
      {"x = permute([], [7 7])", "x =\n []\n"},
      {"A = reshape(1:24, 2, 3, 4); x = isequal(ipermute(permute(A, [3 1 2]), [3 1 2]), A)", "x =\ntrue\n"},
      {"A = reshape(1:24, 2, 3, 4); x = size(permute(A, [3 1 2])), y = size(ipermute(A, [3 1 2]))", "x =\n         4         2         3\ny =\n         3         4         2\n"},
      {"A = reshape(1:24, 2, 3, 4); B = permute(A, [2 3 1]); x = B(3, 4, 2) == A(2, 3, 4)", "x =\ntrue\n"},
      {"x = permute(int8([1 2; 3 4]), [2 1])", "x =\n2x2 int8 array\n    1    3\n    2    4\n"},
      {"x = permute('ab', [2 1])", "x =\na\nb\n"},
      {"c = permute({1, 'a'}, [2 1]); x = size(c), y = c{2}", "x =\n         2         1\ny =\na\n"},
      // Characters run again as their codes, which permute nothing here.
      {"x = permute([1 2], 'ab')", "", 106, "Not a permutation of consecutive integers"},
      {"x = permute([1 2], {1})", "", kWrongTypeBuiltin, "Wrong type"},
  };
  // The order must use each number from 1 up exactly once; a repeat, a gap and a zero are each
  // refused. 1:17 is a valid permutation, so its refusal is about length, and it has a different
  // status.
  test::RunLangCases(cases);
}

// repmat repeats along each dimension; counts below 1 give an empty value of the class.
TEST(Reshaping, Replication) {
  // A single count n means n by n, so repmat([1 2], 2) is 2x4 and not 2x2. A list of counts gives
  // one per dimension and may add pages, as [1 1 2] does; an empty list or one of 17 entries is
  // out of range. The size must be checked before memory is requested: 2147483647 squared is about
  // 4.6e18 elements, which still fits 64 bits, but at 8 bytes each the byte count does not. The
  // code of 'a' is 97, hence 97 rows.
  const test::LangCase cases[] = {
      {"x = repmat([1 2], 2, 2)", "x =\n         1         2         1         2\n         1         2         1         2\n"},
      {"x = repmat([1 2], 2)", "x =\n         1         2         1         2\n         1         2         1         2\n"},
      {"x = repmat([1 2], [2 2])", "x =\n         1         2         1         2\n         1         2         1         2\n"},
      {"x = repmat([1 2], 0, 3)", "x =\n []\n"},
      // Counts past an int's range saturate: no copy below, too large above.
      {"x = size(repmat([1 2], [-Inf 2])), y = size(repmat(1, -1e300)), z = size(repmat(1, [2 -5]))",
       "x =\n         0         0\ny =\n         0         0\nz =\n         0         0\n"},
      {"x = repmat(1, [Inf 1e300])", "", kObjectTooLarge, "Object too large"},
      {"x = repmat('ab', 1, 2)", "x =\nabab\n"},
      {"x = repmat(int8(7), 2, 3)", "x =\n2x3 int8 array\n    7    7    7\n    7    7    7\n"},
      {"x = repmat([1; 2], [1 1 2])", "x =\n2x1x2 array\n(:,:,1) =\n         1\n         2\n(:,:,2) =\n         1\n         2\n"},
      {"x = repmat({1, 'a'}, 2, 1)", "x =\n2x2 cell array\n"},
      {"x = size(repmat({1, 'a'}, 2, 1))", "x =\n         2         2\n"},
      {"x = repmat({1}, 0, 1)", "x =\n {}\n"},
      {"x = repmat([1 2], [])", "", kOutOfRangeArg, "Argument out of range"},
      {"x = repmat([1 2], 1:17)", "", kOutOfRangeArg, "Argument out of range"},
      // A character count runs again as its code.
      {"x = size(repmat([1 2], 'a', 1))", "x =\n        97         2\n"},
      {"x = repmat([1 2], {1}, 1)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = repmat(1, 2147483647, 2147483647)", "", kObjectTooLarge, "Object too large"},
      {"x = repmat([1+1i 2], 1, 2)", "x =\n       1 +      1j       2                1 +      1j       2         \n"},
      {"x = repmat([], 2, 2)", "x =\n []\n"},
      {"x = repmat({a=1}, 0, 1)", "x =\n (empty struct)\n"},
      {"s = repmat({a=1}, 1, 3); x = size(s), y = s(3).a", "x =\n         1         3\ny =\n         1\n"},
  };
  // Cells and structures are replicated like numbers. With no copies each prints its own empty
  // form, {} for a cell array and (empty struct) for a structure, which shows that the class is
  // kept.
  test::RunLangCases(cases);
}

// meshgrid varies its first output along the columns; ndgrid along the rows.
TEST(Reshaping, Grids) {
  // For meshgrid the second vector sets the rows and the first the columns, while ndgrid takes
  // them in order. So [1 2 3] with [4 5] and ndgrid's [1 2] with [3 4 5] both give 2x3. A single
  // vector serves for both outputs when two are requested, but ndgrid with one vector and one
  // output returns a column, not a square. With several vectors, asking for more outputs than
  // vectors is an error. In the 2x3x2 case C varies along the pages, so C(2, 3, 2) is the third
  // vector's second value, 2.
  const test::LangCase cases[] = {
      {"[X, Y] = meshgrid([1 2 3], [4 5])", "X =\n         1         2         3\n         1         2         3\nY =\n         4         4         4\n         5         5         5\n"},
      {"[X, Y] = meshgrid([1 2])", "X =\n         1         2\n         1         2\nY =\n         1         1\n         2         2\n"},
      {"X = meshgrid([1 2 3], [4 5])", "X =\n         1         2         3\n         1         2         3\n"},
      {"[A, B] = ndgrid([1 2], [3 4 5])", "A =\n         1         1         1\n         2         2         2\nB =\n         3         4         5\n         3         4         5\n"},
      {"[A, B] = ndgrid([1 2])", "A =\n         1         1\n         2         2\nB =\n         1         2\n         1         2\n"},
      {"A = ndgrid([1 2], [3 4 5])", "A =\n         1         1         1\n         2         2         2\n"},
      {"A = ndgrid([1 2 3])", "A =\n         1\n         2\n         3\n"},
      {"[A, B, C] = ndgrid([1 2], [3 4 5])", "", kTooManyArgout, "Too many output arguments"},
      {"[A, B, C] = ndgrid(1:2, 1:3, 1:2); x = size(C), y = C(2, 3, 2)", "x =\n         2         3         2\ny =\n         2\n"},
      {"[X, Y] = meshgrid(int8([1 2]), [3 4])", "X =\n2x2 int8 array\n    1    2\n    1    2\nY =\n         3         3\n         4         4\n"},
      {"[X, Y] = meshgrid([], [1 2])", "X =\n []\nY =\n []\n"},
      {"[X, Y] = meshgrid({1}, [1 2])", "", kWrongTypeBuiltin, "Wrong type"},
  };
  // Each grid keeps the class of its own vector, so X may be int8 while Y is double. One empty
  // vector empties both outputs, although the other has elements.
  test::RunLangCases(cases);
}

// The ends are exact; an empty row is 0-by-0.
TEST(Reshaping, LinearlyAndLogarithmicallySpacedRows) {
  // The step is the difference of the ends over n-1: from 0 to 1 in 5 points it is 0.25. One point
  // leaves no step and gives the first end. Without a count there are 50 points, which is why
  // element 50 of logspace(1, 2) is 10^2=100. A count below 1 gives an empty row, but a fractional
  // count is refused, not rounded. Complex ends are allowed: 10^1i is cos(ln 10) + 1i*sin(ln 10),
  // or -0.6682 + 0.744j.
  const test::LangCase cases[] = {
      {"x = linspace(0, 1, 5)", "x =\n         0      0.25       0.5      0.75         1\n"},
      {"x = linspace(1, 2, 1)", "x =\n         1\n"},
      {"x = linspace(0, 1, 0)", "x =\n []\n"},
      {"x = size(linspace(0, 1))", "x =\n         1        50\n"},
      {"x = linspace(0, 1, 0-3)", "x =\n []\n"},
      {"x = linspace(1i, 3i, 3)", "x =\n       0 +      1j       0 +      2j       0 +      3j\n"},
      {"x = linspace(0, 1, 2.5)", "", kNonIntArg, "Non-integer argument"},
      {"x = linspace([1 2], 3)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = linspace(0, 1, 3) == [0 0.5 1]", "x =\n T T T\n"},
      {"x = linspace(3, 1, 3)", "x =\n         3         2         1\n"},
      {"x = logspace(0, 2, 3)", "x =\n         1        10       100\n"},
      {"x = logspace(0, 1, 1)", "x =\n         1\n"},
      {"x = logspace(0, 1i, 2)", "x =\n       1          -0.6682 +  0.744j\n"},
      {"x = logspace(1, 2)(50)", "x =\n       100\n"},
  };
  // The first end may be the larger one: from 3 to 1 in 3 points the step is -1. The comparison
  // with [0 0.5 1] checks the values themselves, which printed text would round.
  test::RunLangCases(cases);
}

// Linear indices count along rows; sub2ind does not check ranges and ind2sub wraps.
TEST(Reshaping, IndexConversion) {
  // In a 2x3 matrix the index is (i-1)*3 + j, so (2, 1) is 4 and the out-of-range (5, 5) is
  // 4*3+5=17. Pages add 6 each in a 2x3x4 array: (2, 3, 4) is 3+3+18=24. A single size means a
  // square, so sub2ind(3, 2, 2) is 3+2=5. ind2sub wraps over the 6 elements: 7 returns to (1, 1)
  // and 0 to (2, 3). For 2^40+5 with sizes of 2^16, a page holds 2^32 elements, so 2^40 spans 256
  // pages and k is 257, with 4 left over for j=5.
  const test::LangCase cases[] = {
      {"x = sub2ind([2 3], 2, 1)", "x =\n         4\n"},
      {"x = sub2ind([2 3], [1 2], 3)", "x =\n         3         6\n"},
      {"x = sub2ind([2 3], 5, 5)", "x =\n        17\n"},
      {"x = sub2ind([2 3 4], 2, 3, 4)", "x =\n        24\n"},
      {"x = sub2ind([2 3], [1 2; 2 1], [1 1; 3 3])", "x =\n         1         4\n         6         3\n"},
      {"x = sub2ind([2 3], [1 2], [1 2 3])", "", kIncompatibleSize, "Incompatible size"},
      {"x = sub2ind(3, 2, 2)", "x =\n         5\n"},
      {"x = sub2ind([2 3 4], 1, 1)", "", kTooFewArgin, "Too few input arguments"},
      {"x = sub2ind([2 3], 7)", "x =\n         7\n"},
      // Indices past 2^63 keep their value instead of wrapping.
      {"x = sub2ind([2^31-1 2^31-1 2^31-1], 2^31-1, 2^31-1, 2^31-1)", "x =\n 9.9035e27\n"},
      {"x = sub2ind([1e6 1e6 1e6 1e6], 1e6, 1e6, 1e6, 1e6) == 1e24", "x =\ntrue\n"},
      {"x = sub2ind([2 3])", "", kTooFewArgin, "Too few input arguments"},
      {"x = sub2ind({2}, 1, 1)", "", kWrongType, "Wrong type"},
      {"[i, j] = ind2sub([2 3], 4)", "i =\n         2\nj =\n         1\n"},
      {"[i, j] = ind2sub([2 3], [1 2 3 4 5 6])", "i =\n         1         1         1         2         2         2\nj =\n         1         2         3         1         2         3\n"},
      {"x = ind2sub([2 3], 4)", "", kTooFewArgout, "Too few output arguments"},
      {"[i, j] = ind2sub([2 3], 7)", "i =\n         1\nj =\n         1\n"},
      {"[i, j] = ind2sub([2 3], 0)", "i =\n         2\nj =\n         3\n"},
      {"[i, j, k] = ind2sub([2 3], 5)", "i =\n         2\nj =\n         2\nk =\n         1\n"},
      {"[i, j, k] = ind2sub([2 3 4], 24)", "i =\n         2\nj =\n         3\nk =\n         4\n"},
      {"[i, j] = ind2sub(3, 5)", "i =\n         2\nj =\n         2\n"},
      {"[i, j] = ind2sub([2 3], NaN)", "", kOutOfRangeArg, "Argument out of range"},
      // Dimensions whose product passes 2^63 still divide the index.
      {"[i, j, k, l] = ind2sub([2^16 2^16 2^16 2^16], 2^40 + 5)",
       "i =\n         1\nj =\n         5\nk =\n       257\nl =\n         1\n"},
      {"[i, j, k, l] = ind2sub([2^16 2^16 2^16 2^16], 1.5 * 2^63); s = [i j k l]; x = all(s >= 1 & s <= 2^16)",
       "x =\ntrue\n"},
      {"A = [0 5 0; 7 0 9]; x = A(sub2ind(size(A), 2, 1)), y = A(4)", "x =\n         7\ny =\n         7\n"},
      {"A = [0 5 0; 7 0 9]; [i, j] = ind2sub(size(A), 2); x = A(i, j) == A(2)", "x =\ntrue\n"},
      {"A = reshape(1:24, 2, 3, 4); [i, j, k] = ind2sub(size(A), 17); x = A(i, j, k), y = sub2ind(size(A), i, j, k)", "x =\n        17\ny =\n        17\n"},
  };
  // The last cases tie the conversion to real indexing. Index 17 in 2x3x4 leaves 16 after
  // subtracting 1: two full pages of 6 and a rest of 4, which is row 2, column 2, page 3. Going
  // back must give 17 again, and because A stores 1 to 24 in order the element there is 17 as
  // well.
  test::RunLangCases(cases);
}

// '.' exchanges rows and columns of any value; ' also conjugates.
TEST(Reshaping, Transposition) {
  // Beyond two dimensions the first two are exchanged within each page, so 2x3x4 becomes 3x2x4. A
  // quote directly after a closing bracket or parenthesis is the operator and not the start of a
  // string, as ('abc')' shows. Conjugation changes only complex values; characters, integers,
  // logical values, lists and structures just move. For lists and structure arrays the elements
  // themselves stay as they are, only their positions change.
  const test::LangCase cases[] = {
      {"x = [1 2 3 4].'", "x =\n         1\n         2\n         3\n         4\n"},
      {"x = [1 2; 3 4].'", "x =\n         1         3\n         2         4\n"},
      {"x = [1+2i 3].'", "x =\n       1 +      2j\n       3         \n"},
      {"x = [1+2i 3]'", "x =\n       1 -      2j\n       3         \n"},
      {"x = [1+2i 3; 4 5i]'", "x =\n       1 -      2j       4         \n       3                0 -      5j\n"},
      {"x = 'abc'.'", "x =\na\nb\nc\n"},
      {"x = size(('abc')')", "x =\n         3         1\n"},
      {"x = ['ab'; 'cd']'", "x =\nac\nbd\n"},
      {"x = int8([1 2; 3 4])'", "x =\n2x2 int8 array\n    1    3\n    2    4\n"},
      {"x = [true false]'", "x =\n T\n F\n"},
      {"x = single([1+1i 2])'", "x =\n2x1 complex single array\n   1 -  1j\n   2     \n"},
      {"x = size(reshape(1:24, 2, 3, 4).')", "x =\n         3         2         4\n"},
      {"A = reshape(1:24, 2, 3, 4); B = A.'; x = B(3, 1, 2) == A(1, 3, 2)", "x =\ntrue\n"},
      {"A = reshape(1:8, 2, 2, 2) + 1i; B = A'; x = B(1, 2, 2)", "x =\n       7 -      1j\n"},
      {"c = {1, 'a'}'; x = size(c), y = c{2}", "x =\n         2         1\ny =\na\n"},
      {"x = size([{1}; {'a'}].')", "x =\n         1         2\n"},
      {"s = [{a=1}, {a=2}]'; x = size(s), y = s(2).a", "x =\n         2         1\ny =\n         2\n"},
      {"x = transpose({a=1})", "x =\na: 1\n"},
      {"x = []'", "x =\n []\n"},
      {"x = transpose([1 2])", "x =\n         1\n         2\n"},
      {"x = ctranspose(1i)", "x =\n       0 -      1j\n"},
  };
  // In the paged complex case, B(1, 2, 2) comes from A(2, 1, 2). The second page is 5 6; 7 8
  // before 1i is added, so the element is 7+1i and its conjugate prints as 7 - 1j.
  test::RunLangCases(cases);
}

// cross and dot pair two vectors of equal length whatever their orientation, but matrices must
// agree in shape, not only in element count.
TEST(Reshaping, TraceCrossAndDot) {
  // cross works along the first dimension of size 3 and takes its shape from the first argument.
  // In the 3x4 case column one is 1 5 9, and crossed with ones it gives 5-9, 9-1 and 1-5. dot
  // conjugates its first argument: (1-1i)*3 + 2*4i is 3+5i, where conjugating the second would
  // give 3-5i. Without a dimension, dot adds down the columns of a matrix, 1+9=10, but across the
  // pages of the 2x2x2 array, 1+5=6. A dimension past the last adds nothing up and leaves the
  // products.
  const test::LangCase cases[] = {
      {"x = trace([1 2; 3 4])", "x =\n         5\n"},
      {"x = trace([1 2 3; 4 5 6])", "x =\n         6\n"},
      {"x = trace([])", "x =\n         0\n"},
      {"x = trace([1+1i 2; 3 4])", "x =\n       5 +      1j\n"},
      {"x = trace([1i 0; 0 0-1i])", "x =\n         0\n"},
      {"x = trace(int8(1))", "x =\n         1\n"},
      {"x = trace({1})", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = cross([1 0 0], [0 1 0])", "x =\n         0         0         1\n"},
      {"x = cross([1 0 0], [0; 1; 0])", "x =\n         0         0         1\n"},
      {"x = cross([1; 0; 0], [0 1 0])", "x =\n         0\n         0\n         1\n"},
      {"x = cross(reshape(1:12, 3, 4), ones(3, 4))", "x =\n        -4        -4        -4        -4\n         8         8         8         8\n        -4        -4        -4        -4\n"},
      {"x = cross(reshape(1:12, 4, 3), ones(4, 3))", "x =\n        -1         2        -1\n        -1         2        -1\n        -1         2        -1\n        -1         2        -1\n"},
      {"x = cross([1 2; 3 4], [1 2; 3 4])", "", kBadSize, "Bad size"},
      {"x = cross([1 0 0; 0 1 0], [0 1 0; 0 0 1], 2)", "x =\n         0         0         1\n         1         0         0\n"},
      {"x = cross([1 0 0], [0 1 0], 1)", "", kBadSize, "Bad size"},
      {"x = cross([1 0 0], [0 1 0], 0)", "", kBadDim, "Bad dimension"},
      {"x = cross([1 0 0], [0 1 0 0])", "", kIncompatibleSize, "Incompatible size"},
      {"x = cross(1i, [1 2 3])", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = dot([1 2 3], [4; 5; 6])", "x =\n        32\n"},
      {"x = dot([1 2; 3 4], [1 2; 3 4])", "x =\n        10        20\n"},
      {"x = dot([1i], [1i])", "x =\n       1         \n"},
      {"x = dot([1 2; 3 4], [1 2; 3 4], 2)", "x =\n         5\n        25\n"},
      {"x = dot([1+1i 2], [3 4i])", "x =\n       3 +      5j\n"},
      {"x = dot([1 2], [1 2 3])", "", kIncompatibleSize, "Incompatible size"},
      {"x = dot([1 2; 3 4], [1 2 3 4])", "", kIncompatibleSize, "Incompatible size"},
      {"x = dot([1 2], [3 4], 0)", "", kBadDim, "Bad dimension"},
      // Along a dimension past the last, however far: the products.
      {"x = dot([1 2; 3 4], [1 2; 3 4], 3), y = dot(1:3, 1:3, 17), z = size(dot(ones(2, 3, 4), ones(2, 3, 4), 1000))",
       "x =\n         1         4\n         9        16\ny =\n         1         4         9\nz =\n         2         3         4\n"},
      {"x = size(dot(ones(2, 3, 4), ones(2, 3, 4), 3)), y = size(dot(ones(2, 3, 4), ones(2, 3, 4), 2))",
       "x =\n         2         3\ny =\n         2         1         4\n"},
      {"x = dot(reshape(1:8, 2, 2, 2), ones(2, 2, 2))", "x =\n         6         8\n        10        12\n"},
      {"x = dot('ab', [1 1])", "x =\n       195\n"},
      {"x = dot({1}, 1)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = dot([], [])", "x =\n         0\n"},
  };
  // A zero imaginary part prints differently in the two builtins: the trace of [1i 0; 0 0-1i]
  // appears as a plain real 0, while dot([1i], [1i]) keeps the complex layout with trailing
  // blanks.
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
