// Work on whole arrays that takes short ways: element-wise arithmetic on
// real double matrices computed over an operand of the result's shape, two
// elements at a time; num2cell, cellfun and arrayfun over many elements.
// Each case gives what the element-by-element general path gives, and the
// operands' variables keep their values.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;

TEST(ArrayPaths, ArithmeticOverAnOperandGivesTheElementwiseResult) {
  const Case cases[] = {
      {"x = [1 2; 3 4]; y = [10 20; 30 40]; z = x.*y + 2*x, x, y",
       "z =\n        12        44\n        96       168\nx =\n         1         2\n"
       "         3         4\ny =\n        10        20\n        30        40\n"},
      // Odd lengths end with one element alone; each form beside a loop of
      // scalar operations.
      {"x = 1:7; y = 7:-1:1; z = zeros(1, 7);\n"
       "for i = 1:7, z(i) = (x(i) + 0.5) / 3 - x(i) * y(i); end\n"
       "disp(isequal((x + 0.5) / 3 - x .* y, z))",
       "true\n"},
      {"x = (1:9) / 7; y = 9:-1:1; z = zeros(1, 9);\n"
       "for i = 1:9, z(i) = 2 / x(i) - y(i) \\ x(i) + x(i) - 1; end\n"
       "disp(isequal(2 ./ x - y .\\ x + x - 1, z))",
       "true\n"},
      // Signed zeros, infinities and NaNs come out as one element at a time.
      {"x = [-0 1 Inf NaN 5]; y = [0 -1 -Inf 1 0]; a = 1 ./ (x .* y), b = x - y, c = x .\\ y",
       "a =\n      -inf        -1         0       nan       inf\n"
       "b =\n         0         2       inf       nan         5\n"
       "c =\n       nan        -1       nan       nan         0\n"},
      // A copy of a variable is a value of its own.
      {"x = [1 2 3]; y = x; y = y .* y; disp(x), disp(y)",
       "         1         2         3\n         1         4         9\n"},
      {"x = [1 2 3]; x = x + x; x = 1 - x, x = x .^ 2",
       "x =\n        -1        -3        -5\nx =\n         1         9        25\n"},
      // Operands that keep the general way: other classes and shapes, and
      // results that are complex.
      {"a = int8([1 2]) + [1 2], b = single([1 2]) .* [3 4], c = [true false] + [1 2]",
       "a =\n         2         4\nb =\n         3         8\nc =\n         2         2\n"},
      {"z = [1 2] + [1i 0]", "z =\n       1 +      1j       2         \n"},
      {"a = [1 2 3] + [1; 2]", "", kIncompatibleSize, "Incompatible size"},
      {"x = ones(2, 3); y = x(:, 1:2) .* [5 6; 7 8]", "y =\n         5         6\n         7         8\n"},
  };
  test::RunLangCases(cases);
}

TEST(ArrayPaths, CellsOfManyElements) {
  const Case cases[] = {
      {"c = num2cell(1:20000); disp(size(c)), disp(c{20000}), disp(class(c{7}))",
       "         1     20000\n     20000\ndouble\n"},
      {"c = num2cell(reshape(1:6, 2, 3)); disp(size(c)), disp(c{2, 3})", "         2         3\n         6\n"},
      {"c = num2cell(reshape(1:6, 2, 3), 1); disp(size(c)), disp(c{3})",
       "         1         3\n         3\n         6\n"},
      {"r = cellfun(@(v) v * 2, num2cell(1:5000)); disp(isequal(r, 2 * (1:5000)))", "true\n"},
      {"r = arrayfun(@(v) v + 1, reshape(1:3000, 30, 100)); disp(isequal(r, reshape(2:3001, 30, 100)))",
       "true\n"},
      {"r = cellfun(@(v) v * 2, num2cell(1:6)), q = arrayfun(@(v) v + 1, [1 2; 3 4])",
       "r =\n         2         4         6         8        10        12\n"
       "q =\n         2         3\n         4         5\n"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
