// any, all, the statistics from sum to kurtosis, cumsum, cumprod, nnz and cov
// as a user meets them: OXE text with exactly what it prints, and the status
// of each refusal.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// Defaults, empty inputs and the shape of a result.
TEST(Reductions, DefaultsAndEmptyInputs) {
  // With no dimension given, the reduction runs along the first dimension whose size is not 1: [1;
  // 2; 3] sums to 6, [1 2; 3 4] gives the column sums 1+3=4 and 2+4=6, and a 2x3x4 array becomes
  // 1x3x4. Naming a dimension changes the empty case: sum([]) is 0 but sum([], 1) is []. A
  // dimension past the last has size 1, so the value comes back unchanged, even for 2147483647,
  // the largest 32-bit int; the work must therefore not grow with the dimension number.
  const test::LangCase cases[] = {
      {"x = sum([]), y = prod([]), z = mean([])", "x =\n         0\ny =\n         1\nz =\n       nan\n"},
      {"x = sum([], 1)", "x =\n []\n"},
      {"x = median([]), y = var([]), z = kurtosis([])", "x =\n       nan\ny =\n       nan\nz =\n       nan\n"},
      {"x = any([]), y = all([])", "x =\nfalse\ny =\ntrue\n"},
      {"x = any(zeros(0, 3)), y = all(zeros(0, 3))", "x =\nfalse\ny =\ntrue\n"},
      {"x = sum([1 2; 3 4])", "x =\n         4         6\n"},
      {"x = sum([1 2; 3 4], 2)", "x =\n         3\n         7\n"},
      {"x = sum([1 2; 3 4], 3)", "x =\n         1         2\n         3         4\n"},
      {"x = sum([1 2], 2147483647), y = max([1 2], [], 2147483647), z = median([1 2], 2147483647)", "x =\n         1         2\ny =\n         1         2\nz =\n         1         2\n"},
      {"x = sum([1; 2; 3]), y = sum(5), z = sum(5, 2)", "x =\n         6\ny =\n         5\nz =\n         5\n"},
      {"x = size(mean(ones([2 3 4]), 3))", "x =\n         2         3\n"},
      {"x = size(sum(ones([2 3 4])))", "x =\n         1         3         4\n"},
      {"x = size(sum(ones([2 3 4]), 2))", "x =\n         2         1         4\n"},
      {"x = mean([1 2; 3 4]), y = prod([1 2 3 4])", "x =\n         2         3\ny =\n        24\n"},
      {"x = mean([1+2i 3]), y = prod([1i 1i])", "x =\n       2 +      1j\ny =\n      -1         \n"},
      {"x = sum([1+1i 2-3i])", "x =\n       3 -      2j\n"},
  };
  // A complex result keeps its complex layout when the imaginary part is zero: 1i*1i prints as -1
  // followed by blanks, so the trailing spaces in the expected text matter.
  test::RunLangCases(cases);
}

// The median is real for complex data and the first NaN met for a vector
// holding one; var(5) is 0/0; kurtosis is not reduced by 3.
TEST(Reductions, MedianVarianceAndMoments) {
  // var and std divide by n-1 by default and by n when the flag is set: [1 2 3 4] has mean 2.5 and
  // squared deviations adding to 5, so 5/3=1.6667 or 5/4=1.25. For complex data var uses the
  // squared magnitude of each deviation, while moment uses plain powers, so moment([1i -1i], 2) is
  // -1. For [1 2 3 10] the mean is 4 and the deviations are -3 -2 -1 6; their cubes add to 180,
  // and 180/4=45.
  const test::LangCase cases[] = {
      {"x = median([3 1 2]), y = median([4 1 3 2])", "x =\n         2\ny =\n       2.5\n"},
      {"x = median([1 NaN 3]), y = sum([1 NaN])", "x =\n       nan\ny =\n       nan\n"},
      {"x = median([5 3; 1 4])", "x =\n         3       3.5\n"},
      // The middle two values are halved before their sum overflows.
      {"x = median([1e308 1.5e308]) / 1e308, y = median([-1e308 -1e308 Inf Inf]), z = median([-Inf Inf])",
       "x =\n      1.25\ny =\n       inf\nz =\n       nan\n"},
      {"x = median([1+5i, 2-1i, 3])", "x =\n         2\n"},
      {"x = median(cumsum(ones(1, 41))), y = median(ones(1, 40)), z = median(-cumsum(ones(1, 40)))", "x =\n        21\ny =\n         1\nz =\n     -20.5\n"},
      {"x = median([1 2; 3 4], 3)", "x =\n         1         2\n         3         4\n"},
      {"x = var([1 2 3 4]), y = var([1 2 3 4], true)", "x =\n    1.6667\ny =\n      1.25\n"},
      {"x = var(5), y = std(5), z = var(5, 1)", "x =\n       nan\ny =\n       nan\nz =\n         0\n"},
      {"x = var([1 2; 3 5], 0, 2)", "x =\n       0.5\n         2\n"},
      {"x = std([1+1i, 1-1i])", "x =\n    1.4142\n"},
      {"x = std([2 4 4 4 5 5 7 9], 1)", "x =\n         2\n"},
      {"x = moment([1 2 3 4], 0), y = moment([1 2 3 4], 1), z = moment([1 2 3 4], 2)", "x =\n         1\ny =\n         0\nz =\n      1.25\n"},
      {"x = moment([1 2 3 10], 3)", "x =\n        45\n"},
      {"x = skewness([1 2 3 10]), y = kurtosis([1 2 3 10])", "x =\n    1.0182\ny =\n    2.2304\n"},
      {"x = kurtosis([-1 1]), y = skewness([1 2 3])", "x =\n         1\ny =\n         0\n"},
      {"x = moment([1i -1i], 2)", "x =\n      -1         \n"},
      {"x = moment([1 2 3], -1)", "", kOutOfRangeArg, "Argument out of range 'moment'"},
  };
  // skewness and kurtosis divide by powers of the second moment taken over n. For [1 2 3 10] that
  // moment is 50/4=12.5, so skewness is 45/12.5^1.5=1.0182 and kurtosis is 348.5/12.5^2=2.2304.
  test::RunLangCases(cases);
}

// The statistics and running sums take only doubles: other numeric arrays
// run again as double, anything else stays refused. any, all and nnz take
// integers, characters and logical values themselves.
TEST(Reductions, ClassesAndDimensions) {
  // A cell array as data gives kWrongTypeBuiltin, while a vector passed as the dimension gives
  // kWrongType, so the two statuses are not interchangeable. Dimensions count from 1, hence
  // kBadDim for 0. NaN is nonzero to any and nnz: [0 NaN 1] counts 2. A space is nonzero too, so
  // 'a b' counts 3. In var([1 2], 'a') the character acts as a set flag: the squared deviations
  // add to 0.5, and 0.5/2=0.25.
  const test::LangCase cases[] = {
      {"x = sum(int8([1 2]))", "x =\n         3\n"},
      {"x = sum([true false])", "x =\n         1\n"},
      {"x = mean('ab')", "x =\n      97.5\n"},
      {"x = median(single([1 2]))", "x =\n       1.5\n"},
      {"x = kurtosis(uint8(1))", "x =\n       nan\n"},
      {"x = cumsum(int8([1 2]))", "x =\n         1         3\n"},
      {"x = sum({1})", "", kWrongTypeBuiltin, "Wrong type 'sum'"},
      {"x = mean({1})", "", kWrongTypeBuiltin, "Wrong type 'mean'"},
      {"x = sum([1 2], 0)", "", kBadDim, "Bad dimension 'sum'"},
      {"x = sum([1 2], 1.5)", "", kNonIntArg, "Non-integer argument 'sum'"},
      {"x = sum([1 2], [1 2])", "", kWrongType, "Wrong type 'sum'"},
      {"x = var([1 2], 'a')", "x =\n      0.25\n"},
      {"x = any([0 NaN]), y = nnz([0 NaN 1])", "x =\ntrue\ny =\n         2\n"},
      {"x = nnz(int8([0 1 2])), y = nnz('a b'), z = nnz(1i)", "x =\n         2\ny =\n         3\nz =\n         1\n"},
      {"x = nnz({1})", "", kWrongTypeBuiltin, "Wrong type 'nnz'"},
      {"x = any([0 0; 0 1]), y = all([1 1; 0 1])", "x =\n F T\ny =\n F T\n"},
      {"x = any([0 0; 0 1], 2)", "x =\n F\n T\n"},
      {"x = any(int8([0 0])), y = all('ab'), z = any([0 1i])", "x =\nfalse\ny =\ntrue\nz =\ntrue\n"},
      {"x = any(single(1))", "x =\ntrue\n"},
      {"x = any([1 2], 0)", "", kBadDim, "Bad dimension 'any'"},
      {"x = all(ones(2, 2), 5)", "x =\n T T\n T T\n"},
  };
  // A single logical prints as true or false, an array of them as T and F. Dimension 5 of a 2x2
  // matrix has size 1, so all keeps the 2x2 shape and tests each element alone.
  test::RunLangCases(cases);
}

// cov of one row is the zero matrix of its column count.
TEST(Reductions, RunningSumsAndCovariance) {
  // cov treats rows as observations and columns as variables. For [1 2; 3 4; 5 6] both columns
  // deviate by -2 0 2, so each entry is 8/(3-1)=4. With complex data the factor from the row's
  // variable is conjugated: for [1 1i; 2 2i] entry (1,2) is 0.25i+0.25i=0.5i and entry (2,1) is
  // its conjugate. The running builtins keep the input's shape.
  const test::LangCase cases[] = {
      {"x = cumsum([1 2 3])", "x =\n         1         3         6\n"},
      {"x = cumprod([1 2; 3 4])", "x =\n         1         2\n         3         8\n"},
      {"x = cumsum([1 2; 3 4], 2)", "x =\n         1         3\n         3         7\n"},
      {"x = cumsum([1 2], 3)", "x =\n         1         2\n"},
      {"x = cumprod([1i 1i 1i])", "x =\n       0 +      1j      -1                0 -      1j\n"},
      {"x = cumsum([])", "x =\n []\n"},
      {"x = cov([1 2; 3 4; 5 6])", "x =\n         4         4\n         4         4\n"},
      {"x = cov([1 2 3])", "x =\n         0         0         0\n         0         0         0\n         0         0         0\n"},
      {"x = cov([1; 2; 3; 4]), y = cov([1; 2; 3; 4], 1)", "x =\n    1.6667\ny =\n      1.25\n"},
      {"x = cov([1 1i; 2 2i])", "x =\n     0.5                0 +    0.5j\n       0 -    0.5j     0.5         \n"},
      {"x = cov('ab')", "x =\n         0         0\n         0         0\n"},
      // Doubles that are refused leave nothing to convert: the refusal stands.
      {"x = cov([1 2], [1 2])", "", kWrongTypeBuiltin, "Wrong type 'cov'"},
  };
  // A row vector gets no special treatment in cov: [1 2 3] is one observation of three variables
  // and gives 3x3 zeros, not the variance of 1, 2 and 3.
  test::RunLangCases(cases);
}

// Three dimensions: pages lie outside the rows and columns, and each builtin
// walks along the dimension it is given.
TEST(Reductions, AlongFurtherDimensions) {
  // x holds 1 to 8 in storage order, so each value equals its linear index and expected results
  // are easy to derive. Along dimension 3, 1 pairs with 5: the sum is 6, the median 3 and the
  // variance (4+4)/1=8. The second output of max and min is the position along the reduced
  // dimension: 2 means the second page for max(x, [], 3), and 1 the first row for min(x). filter
  // with denominator [1 -1] adds the previous output, so it must equal cumsum.
  const test::LangCase cases[] = {
      {"x = cat(3, [1 2; 3 4], [5 6; 7 8]); a = sum(x, 3), b = sum(x)", "a =\n         6         8\n        10        12\nb =\n1x2x2 array\n(:,:,1) =\n         4         6\n(:,:,2) =\n        12        14\n"},
      {"x = cat(3, [1 2; 3 4], [5 6; 7 8]); [m, i] = max(x, [], 3)", "m =\n         5         6\n         7         8\ni =\n         2         2\n         2         2\n"},
      {"x = cat(3, [1 2; 3 4], [5 6; 7 8]); [m, i] = min(x)", "m =\n1x2x2 array\n(:,:,1) =\n         1         2\n(:,:,2) =\n         5         6\ni =\n1x2x2 array\n(:,:,1) =\n         1         1\n(:,:,2) =\n         1         1\n"},
      {"x = cat(3, [1 2; 3 4], [5 6; 7 8]); c = cumsum(x, 3)", "c =\n2x2x2 array\n(:,:,1) =\n         1         2\n         3         4\n(:,:,2) =\n         6         8\n        10        12\n"},
      {"x = cat(3, [1 2; 3 4], [5 6; 7 8]); d = any(x > 6, 3), e = median(x, 3)", "d =\n F F\n T T\ne =\n         3         4\n         5         6\n"},
      {"x = cat(3, [1 2; 3 4], [5 6; 7 8]); h = mean(x, 2), k = var(x, 0, 3)", "h =\n2x1x2 array\n(:,:,1) =\n       1.5\n       3.5\n(:,:,2) =\n       5.5\n       7.5\nk =\n         8         8\n         8         8\n"},
      {"x = cat(3, [1 2; 3 4], [5 6; 7 8]); f = filter(1, [1 -1], x, [], 3)", "f =\n2x2x2 array\n(:,:,1) =\n         1         2\n         3         4\n(:,:,2) =\n         6         8\n        10        12\n"},
      {"x = cat(3, [1 2; 3 4], [5 6; 7 8]); g = find(x > 3), n = nnz(x > 2)", "g =\n         4\n         5\n         6\n         7\n         8\nn =\n         6\n"},
  };
  // find returns linear indices that run through page one and then on into page two, so x > 3
  // yields 4 to 8.
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
