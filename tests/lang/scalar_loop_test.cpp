// Operators on real scalars, which the loop does in place, against what the
// general path does: the same values, the same logical results, and every
// operand that is not a plain real double (integers, logicals, characters,
// complex numbers, matrices) still taking the general path.
#include "lang_cases.h"

namespace oxe::test {
namespace {

TEST(ScalarLoop, ArithmeticOnRealScalars) {
  const LangCase cases[] = {
      {"x = 6 * 7 - 2 .* 3 ./ 4", "x =\n      40.5\n"},
      {"x = [1 / 0, -1 / 0]", "x =\n       inf      -inf\n"},
      {"x = 0 / 0", "x =\n       nan\n"},
      // Negating zero gives minus zero, seen through a division.
      {"z = 0; y = -z; x = 1 / y", "x =\n      -inf\n"},
      {"s = 0; for i = 1:100, s = s + i * 2; end; s", "s =\n     10100\n"},
      {"k = 10; while k > 0, k = k - 3; end; k", "k =\n        -2\n"},
  };
  RunLangCases(cases);
}

TEST(ScalarLoop, ComparisonsGiveLogicalScalars) {
  const LangCase cases[] = {
      {"x = [2 < 3, 3 <= 2, 3 >= 3, 2 > 3, 2 == 2, 2 ~= 2]", "x =\n T F T F T F\n"},
      // NaN is unequal to everything, itself included.
      {"n = NaN; x = [n < 1, n > 1, n == n, n ~= n, n <= n, n >= n]", "x =\n F F F T F F\n"},
      // A logical in arithmetic counts as a number.
      {"x = (2 < 3) + 1", "x =\n         2\n"},
      {"x = 2 - 5; if x < 0, disp(1), end", "         1\n"},
  };
  RunLangCases(cases);
}

TEST(ScalarLoop, OtherOperandsTakeTheGeneralPath) {
  const LangCase cases[] = {
      {"x = int8(100) + int8(100)", "x =\n  -56int8\n"},
      {"x = -int8(-128)", "x =\n -128int8\n"},
      {"x = 1 + 2i", "x =\n       1 +      2j\n"},
      {"x = 'a' + 1", "x =\n        98\n"},
      {"x = true + true", "x =\n   2uint8\n"},
      {"x = uint8(3) < 4", "x =\ntrue\n"},
      {"x = [1 2] < 2", "x =\n T F\n"},
      {"x = 1:3; y = -x", "y =\n        -1        -2        -3\n"},
  };
  RunLangCases(cases);
}

}  // namespace
}  // namespace oxe::test
