// Matrix product, division, powers, inverse and determinant as OXE text.
#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;

// Forwards the table to the shared runner. A macro ignores namespaces, so it is undefined again
// after the closing braces at the end.
#define RUN_CASES(cases) test::RunLangCases(cases)

// Inner dimensions must agree, as [1 2] * [3 4] fails on 2 against 1, but an empty operand is
// exempt: zeros(0,3) * ones(4,5) gives [] although 3 and 4 differ. The int8 vector product prints
// 1*3 + 2*4 = 11 without an int8 header because the second attempt runs in double.
TEST(MatrixLanguage, Products) {
  const Case cases[] = {
      {"x = [1 2; 3 4] * [5; 6]", "x =\n        17\n        39\n"},
      {"x = [1 2] * [3 4]", "", kIncompatibleSize},
      {"x = 2 * [1 2]", "x =\n         2         4\n"},
      {"x = zeros(0,3) * ones(4,5)", "x =\n []\n"},
      {"x = [1 2; 3 4] * [1i; 1]", "x =\n       2 +      1j\n       4 +      3j\n"},
      {"x = int8([1 2]) * int8(3)", "x =\n1x2 int8 array\n    3    6\n"},
      // The integer path takes only a scalar factor; its refusal runs the
      // product again in double.
      {"x = int8([1 2]) * int8([3; 4])", "x =\n        11\n"},
      {"x = int8([1 2]) * {1}", "", kWrongTypeBuiltin},
      {"x = single([1 2; 3 4]) * single([1 2; 3 4])", "", kBadSize},
  };
  RUN_CASES(cases);
}

// Left division solves a*x = b and needs equal row counts; right division solves x*a = b and needs
// equal column counts. With ones(2,3) the least-squares fit of 1 and 2 is 1.5, spread evenly as
// three times 0.5.
TEST(MatrixLanguage, Division) {
  // The magic(4) row is sensitive to the order of elimination. That matrix is singular, so 1/34 in
  // each place solves the system and so does any multiple of [1 3 -3 -1] added to it; rounding
  // picks the multiple, here about 0.0919.
  const Case cases[] = {
      {"x = [2 0; 0 4] \\ [2; 4]", "x =\n         1\n         1\n"},
      {"x = [1 2] / [1 2; 3 4]", "x =\n         1         0\n"},
      {"x = [1+2i, 3] / [2 0; 0 2]", "x =\n     0.5 +      1j     1.5         \n"},
      {"x = [1 2; 3 4] \\ [1+1i; 2]", "x =\n       0 -      2j\n     0.5 +    1.5j\n"},
      {"x = [1i 0; 0 2] \\ [1; 2]", "x =\n       0 -      1j\n       1         \n"},
      {"x = 1/3", "x =\n    0.3333\n"},
      {"x = 3 \\ 6", "x =\n         2\n"},
      {"x = (1+2i) / (3-4i)", "x =\n    -0.2 +    0.4j\n"},
      // No singularity check: the zero pivots give Inf and NaN.
      {"x = [0 0; 0 0] \\ [1; 1]", "x =\n       nan\n       inf\n"},
      {"x = magic(4) \\ ones(4, 1)", "x =\n    0.1213\n    0.3051\n   -0.2463\n  -6.25e-2\n"},
      // A non-square matrix goes through pinv.
      {"x = ones(2,3) \\ [1; 2]", "x =\n       0.5\n       0.5\n       0.5\n"},
      {"x = [1 2] / ones(2,3)", "", kIncompatibleSize},
      {"x = [1 2 3] / [1 2; 3 4]", "", kIncompatibleSize},
      {"x = [1 2; 3 4] \\ [1 2 3]", "", kIncompatibleSize},
      {"x = int8([1 2]) / int8([1 2])", "", kBadSize},
  };
  RUN_CASES(cases);
}

// The two functions refuse a non-square matrix with different statuses, kNonSquare for inv and
// kIncompatibleSize for det. The determinant of [] is the empty product, 1.
TEST(MatrixLanguage, InverseAndDeterminant) {
  const Case cases[] = {
      {"x = inv([2 0; 0 4])", "x =\n       0.5         0\n         0      0.25\n"},
      {"x = inv([1 2; 3 4])", "x =\n        -2         1\n       1.5      -0.5\n"},
      {"x = inv(ones(2,3))", "", kNonSquare},
      // Characters run again as double, a row that is not square.
      {"x = inv('ab')", "", kNonSquare, "Non-square matrix 'inv'"},
      {"x = inv({1})", "", kWrongTypeBuiltin},
      {"x = det(ones(2,3))", "", kIncompatibleSize},
      {"x = det([])", "x =\n         1\n"},
      {"x = det(5)", "x =\n         5\n"},
      {"x = det([1 2; 3 4])", "x =\n        -2\n"},
      {"x = det([1i 2; 3 4])", "x =\n      -6 +      4j\n"},
      // A singular matrix whose determinant the elimination leaves nonzero.
      {"x = det(magic(4))", "x =\n -3.6238e-13\n"},
  };
  RUN_CASES(cases);
}

// The status for a non-square base depends on the exponent: 2 gives kNonSquare, 0.5 gives
// kIncompatibleSize. A negative scalar with a fractional exponent takes the principal root, so
// (-8) ^ (1/3) is 2*(cos 60° + i sin 60°), not -2.
TEST(MatrixLanguage, Powers) {
  const Case cases[] = {
      {"x = [1 1; 0 1] ^ 3", "x =\n         1         3\n         0         1\n"},
      {"x = [1 1; 0 1] ^ -1", "x =\n         1        -1\n         0         1\n"},
      {"x = [1 2; 3 4] ^ 0", "x =\n         1         0\n         0         1\n"},
      {"x = [2 1; 1 2] ^ -2", "x =\n    0.5556   -0.4444\n   -0.4444    0.5556\n"},
      {"x = ones(2,3) ^ 2", "", kNonSquare},
      {"x = ones(2,3) ^ 0.5", "", kIncompatibleSize},
      {"x = (-8) ^ (1/3)", "x =\n       1 + 1.7321j\n"},
      {"x = (-2) ^ 3", "x =\n        -8\n"},
      {"x = 2 ^ 3", "x =\n         8\n"},
      {"x = 2 ^ [0 0; 0 0]", "x =\n         1         0\n         0         1\n"},
      {"x = [4 0; 0 9] ^ 0.5", "x =\n         2         0\n         0         3\n"},
      {"x = [-1 0; 0 1] ^ 0.5",
       "x =\n 6.1232e-17 +      1j       0         \n       0                1         \n"},
  };
  RUN_CASES(cases);
}

// One element outside the real domain makes the whole result complex, as -4 does for sqrt([4 -4]).
TEST(MatrixLanguage, ElementaryFunctionsOfArrays) {
  // Rounding sends halves upward, matching floor(x + 0.5): -2.5 gives -2, not -3. The last
  // element, just below 0.5, gives 1 because adding 0.5 already rounds to 1 in double; std::round
  // would change both.
  const Case cases[] = {
      {"x = sqrt([4 -4])", "x =\n       2                0 +      2j\n"},
      {"x = asin([0.5 2])", "x =\n  0.5236           1.5708 -  1.317j\n"},
      {"x = round([2.5 -2.5 -0.5 0.49999999999999994])",
       "x =\n         3        -2         0         1\n"},
      {"x = roundn([1.25 2.5], [-1 0])", "x =\n       1.3         3\n"},
      {"x = atan2([1 -1], 0)", "x =\n    1.5708   -1.5708\n"},
      {"x = atan2([1 2], [1 2 3])", "", kIncompatibleSize},
      {"x = sqrt(complex(-4, 0))", "x =\n       0 +      2j\n"},
      {"x = abs(complex(NaN, 0))", "x =\n       nan\n"},
      {"x = csc(complex(0, 0))", "x =\n     inf         \n"},
      {"x = tanh([800 Inf])", "x =\n         1         1\n"},
      // Other numeric arrays run again as double.
      {"x = abs(int8(3))", "x =\n         3\n"},
      {"x = floor(single(2.5))", "x =\n         2\n"},
      {"x = sin(true)", "x =\n    0.8415\n"},
  };
  RUN_CASES(cases);
}

}  // namespace
}  // namespace oxe

#undef RUN_CASES
