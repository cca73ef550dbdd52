// Elementary, trigonometric and hyperbolic functions as OXE text: real,
// complex and out-of-domain elements, the digits where the algorithm decides
// them, and the class refusals.
#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;

// Hands a test's whole table to RunLangCases. Each row is OXE source and the text it must print,
// and a refusal row leaves the text empty and adds a status. Negative numbers are mostly spelled
// as a subtraction from 0, and the expected text includes the column padding, so a change in
// number layout breaks rows here even when the values stay right. Both macros are undefined at the
// end, so they do not reach another test file joined into the same translation unit.
#define RUN_CASES(cases) test::RunLangCases(cases)

// Seventeen significant digits: the exact double.
// The difference from the expected double: 0 when every digit is right.
#define DIFF(expr, value) "x = " expr " - " value

// 0 * (0-1) makes a negative zero, which must print as a plain 0. The sign of a complex number is
// the number over its magnitude: 3-4j has magnitude 5 and gives 0.6 - 0.8j. Angles follow the real
// axis, so -Inf gives pi and Inf gives 0, and a NaN in an array spoils its own element and leaves
// its neighbours alone. With a NaN in one part, sign answers NaN in both.
TEST(ElementaryLanguage, MagnitudePhaseAndSign) {
  const Case cases[] = {
      {"x = abs(0 * (0-1))", "x =\n         0\n"},
      {"x = abs(3+4j)", "x =\n         5\n"},
      {"x = abs(1e300 + 1e300j)", "x =\n 1.4142e300\n"},
      {"x = abs(0-2.5)", "x =\n       2.5\n"},
      {"x = angle(0-2)", "x =\n    3.1416\n"},
      {"x = angle(0)", "x =\n         0\n"},
      {"x = angle(0-1j)", "x =\n   -1.5708\n"},
      // NaN has neither sign nor phase.
      {"x = angle(NaN)", "x =\n       nan\n"},
      {"x = angle([-Inf NaN Inf])", "x =\n    3.1416       nan         0\n"},
      {"x = angle(single(NaN))", "x =\n       nan\n"},
      {"x = sign(0 * (0-1))", "x =\n         0\n"},
      {"x = sign(0-3)", "x =\n        -1\n"},
      {"x = sign(NaN)", "x =\n       nan\n"},
      {"x = sign([-Inf NaN 0 Inf])", "x =\n        -1       nan         0         1\n"},
      {"x = sign(NaN + 1j)", "x =\n     nan +    nanj\n"},
      {"x = sign(3-4j)", "x =\n     0.6 -    0.8j\n"},
      // The magnitude is scaled, so the squares do not overflow.
      {"x = sign(1e300+1e300j)", "x =\n  0.7071 + 0.7071j\n"},
  };
  RUN_CASES(cases);
}

// 0.49999999999999994 is the double just below one half, but adding 0.5 rounds the sum to exactly
// 1, so the answer is 1. The second argument of roundn is a power of ten: -2 keeps two decimals
// and 2 rounds 1234 to 1200. 10^311 is beyond the range of double, so the answers at 311 and -311
// are fixed as 0 and the unchanged 5, where plain scaling could end in NaN. A fractional or
// complex power has its own status, apart from the one for a cell.
TEST(ElementaryLanguage, Rounding) {
  const Case cases[] = {
      {"x = round(2.5)", "x =\n         3\n"},
      // Halves go toward +Inf: floor(x + 0.5).
      {"x = round(0-2.5)", "x =\n        -2\n"},
      {"x = round(0-0.5)", "x =\n         0\n"},
      {"x = round(0.49999999999999994)", "x =\n         1\n"},
      {"x = fix(0-2.7)", "x =\n        -2\n"},
      {"x = fix(2.7)", "x =\n         2\n"},
      {"x = floor(2.5+3.7j)", "x =\n       2 +      3j\n"},
      {"x = ceil(0-2.5)", "x =\n        -2\n"},
      {"x = roundn(pi, 0-2)", "x =\n      3.14\n"},
      {"x = roundn(1234, 2)", "x =\n      1200\n"},
      {"x = roundn(5, 311)", "x =\n         0\n"},
      {"x = roundn(5, 0-311)", "x =\n         5\n"},
      {"x = roundn(5, 0.5)", "", kNonIntArg},
      {"x = roundn(5, 1j)", "", kNonIntArg},
      {"x = roundn('a', 1)", "x =\n       100\n"},
      {"x = roundn({1}, 1)", "", kWrongTypeBuiltin},
  };
  RUN_CASES(cases);
}

// expm1 and log1p are tested at 1e-20 because 1 + 1e-20 rounds to 1, so going through exp or log
// would lose the whole answer. A negative real leaves the real line with imaginary part pi divided
// by the log of the base: log10(-100) is 2 + 3.1416/2.3026j, that is 1.3644j. reallog and realsqrt
// answer NaN there instead, and reallog takes the real part of a complex argument, so 1+2j gives
// log(1) = 0. The 1.2246e-16 in exp(1j*pi) comes from pi being a rounded double.
TEST(ElementaryLanguage, ExponentialAndLogarithms) {
  const Case cases[] = {
      {DIFF("exp(1)", "2.718281828459045"), "x =\n         0\n"},
      {"x = exp(Inf)", "x =\n       inf\n"},
      {"x = exp(0-Inf)", "x =\n         0\n"},
      {"x = exp(1j*pi)", "x =\n      -1 +1.2246e-16j\n"},
      {DIFF("expm1(1e-20)", "1e-20"), "x =\n         0\n"},
      {"x = expm1(0-Inf)", "x =\n        -1\n"},
      {"x = expm1(Inf)", "x =\n       inf\n"},
      {"x = log(0)", "x =\n      -inf\n"},
      {"x = log(0-1)", "x =\n       0 + 3.1416j\n"},
      // A NaN is outside the domain too.
      {"x = log(NaN)", "x =\n     nan         \n"},
      {"x = log10(0-100)", "x =\n       2 + 1.3644j\n"},
      {"x = log2(0-2)", "x =\n       1 + 4.5324j\n"},
      {DIFF("log10(1000)", "3"), "x =\n         0\n"},
      {DIFF("log1p(1e-20)", "1e-20"), "x =\n         0\n"},
      {"x = log1p(0-1)", "x =\n      -inf\n"},
      {"x = log1p(0-2)", "x =\n       0 + 3.1416j\n"},
      {"x = log(1j)", "x =\n       0 + 1.5708j\n"},
      // The modulus of a large or small complex number is not squared into
      // an overflow or 0.
      {"x = real(log(1e300 + 1e300j)) - log(sqrt(2)*1e300), y = real(log10(3e-200 + 4e-200j)) - log10(5e-200), "
       "z = real(log2(1e200j)) - log2(1e200)",
       "x =\n         0\ny =\n         0\nz =\n         0\n"},
      {"x = sqrt(0-4)", "x =\n       0 +      2j\n"},
      {"x = sqrt(4)", "x =\n         2\n"},
      {"x = sqrt(2j)", "x =\n       1 +      1j\n"},
      {"x = sqrt(0-4 - 0j)", "x =\n       0 +      2j\n"},
      {"x = reallog(0-1)", "x =\n       nan\n"},
      {"x = realsqrt(0-1)", "x =\n       nan\n"},
      {"x = reallog(1+2j)", "x =\n         0\n"},
  };
  RUN_CASES(cases);
}

// The inverse functions must agree on one branch: acos(x) is pi/2 - asin(x), so asin(2) = 1.5708 -
// 1.317j goes with acos(2) = 0 + 1.317j, and asec(0.5) equals acos(2). sinc(x) is sin(pi*x)/(pi*x)
// with 1 at zero, and sinc(1) keeps the residue 1.2246e-16/pi = 3.8982e-17. For z = 1e-20 +
// 1e-20j, z squared is 2e-40j, so cos(z) has imaginary part -1e-40. At 800j sinh and cosh both
// overflow, and their plain quotient would be NaN. A zero imaginary part prints as blanks, as in
// cos(1j).
TEST(ElementaryLanguage, CircularFunctions) {
  const Case cases[] = {
      {"x = sin(0)", "x =\n         0\n"},
      {"x = cos(pi)", "x =\n        -1\n"},
      {"x = sec(0)", "x =\n         1\n"},
      {"x = csc(0)", "x =\n       inf\n"},
      {"x = cot(0)", "x =\n       inf\n"},
      {DIFF("acot(0)", "1.5707963267948966"), "x =\n         0\n"},
      {DIFF("acsc(2)", "0.5235987755982989"), "x =\n         0\n"},
      {"x = asin(2)", "x =\n  1.5708 -  1.317j\n"},
      {"x = asin(0-2)", "x =\n -1.5708 +  1.317j\n"},
      {"x = acos(2)", "x =\n       0 +  1.317j\n"},
      {"x = acos(0-2)", "x =\n  3.1416 -  1.317j\n"},
      {"x = asec(0.5)", "x =\n       0 +  1.317j\n"},
      {"x = asin(NaN)", "x =\n       nan\n"},
      {"x = sinc(0)", "x =\n         1\n"},
      {DIFF("sinc(0.5)", "0.6366197723675814"), "x =\n         0\n"},
      {"x = sinc(1)", "x =\n 3.8982e-17\n"},
      {"x = sin(1j)", "x =\n       0 + 1.1752j\n"},
      {"x = cos(1j)", "x =\n  1.5431         \n"},
      {"x = tan(1+1j)", "x =\n  0.2718 + 1.0839j\n"},
      // Small arguments keep their digits; far up the imaginary axis tan
      // has reached i.
      {"z = 1e-20 + 1e-20j; x = [sin(z) tan(z)] / 1e-20, y = imag(cos(z)) / 1e-40",
       "x =\n       1 +      1j       1 +      1j\ny =\n        -1\n"},
      {"x = tan(1 + 800j), y = tan(1 - 800j)", "x =\n       0 +      1j\ny =\n       0 -      1j\n"},
      {"z = 1e-20 + 1e-20j; x = [asin(z) atan(z)] / 1e-20, y = imag(acos(z)) / 1e-20",
       "x =\n       1 +      1j       1 +      1j\ny =\n        -1\n"},
      {"x = asin(2j)", "x =\n       0 + 1.4436j\n"},
      {"x = atan(0.5j)", "x =\n       0 + 0.5493j\n"},
      {"x = csc(0j)", "x =\n       inf\n"},
      {DIFF("atan2(1, 0-1)", "2.356194490192345"), "x =\n         0\n"},
      {DIFF("atan2(1, 1)", "0.7853981633974483"), "x =\n         0\n"},
      // Imaginary parts are ignored.
      {DIFF("atan2(1+2j, 1)", "0.7853981633974483"), "x =\n         0\n"},
      {"x = atan2('a', 1)", "x =\n    1.5605\n"},
      {"x = atan2({1}, 1)", "", kWrongTypeBuiltin},
  };
  RUN_CASES(cases);
}

// DIFF pastes its value in without parentheses, so the negative one brings its own; without them
// the asinh(-1) row would compute -0.8814 - 0 - 0.8814 = -1.7627. Outside [-1, 1] atanh keeps
// +pi/2 as its imaginary part on both sides, so there atanh(-2) is not the negative of atanh(2).
// acoth(2) is atanh(0.5) and asech(2) is acosh(0.5). The row at 1e-10 allows a relative error of
// 1e-15, while the one at 1e-20 shows the rounded ratios.
TEST(ElementaryLanguage, HyperbolicFunctions) {
  const Case cases[] = {
      {DIFF("asinh(0-1)", "(0-0.8813735870195429)"), "x =\n         0\n"},
      {"x = acosh(0.5)", "x =\n       0 + 1.0472j\n"},
      {"x = acosh(1)", "x =\n         0\n"},
      // Below -1 the real part is negative.
      {"x = acosh(0-2)", "x =\n  -1.317 + 3.1416j\n"},
      {"x = atanh(2)", "x =\n  0.5493 + 1.5708j\n"},
      {"x = atanh(0-2)", "x =\n -0.5493 + 1.5708j\n"},
      {"x = atanh(1)", "x =\n       inf\n"},
      {"x = cosh(Inf)", "x =\n       inf\n"},
      {"x = sinh(Inf)", "x =\n       inf\n"},
      {"x = sinh(0-Inf)", "x =\n      -inf\n"},
      // Saturated beyond the range of exp, not inf/inf.
      {"x = tanh(800)", "x =\n         1\n"},
      {"x = tanh(0-800)", "x =\n        -1\n"},
      {"x = tanh(Inf)", "x =\n         1\n"},
      {"x = tanh(800 + 1j)", "x =\n       1         \n"},
      {"z = 1e-20 + 1e-20j; x = [asinh(z) atanh(z)] / 1e-20", "x =\n       1 +      1j       1 +      1j\n"},
      {"z = 1e-20 + 1e-20j; x = [sinh(z) tanh(z)] / 1e-20, y = imag(cosh(z)) / 1e-40",
       "x =\n       1 +      1j       1 +      1j\ny =\n         1\n"},
      {"x = tanh(NaN)", "x =\n       nan\n"},
      // Small arguments keep their digits: each function is x to first order
      // (and acoth of a small x is x + pi/2 i, through atanh of 1/x).
      {"x = max(abs([sinh(1e-10) tanh(1e-10) asinh(1e-10) atanh(1e-10) real(acoth(1e-10))] / 1e-10 - 1)) < 1e-15, "
       "y = [sinh(-1e-20) tanh(1e-20) asinh(-1e-20) atanh(1e-20) real(acoth(1e-20))] / 1e-20, "
       "z = real(acoth(0))",
       "x =\ntrue\n"
       "y =\n        -1         1        -1         1         1\nz =\n         0\n"},
      {"x = sech(0)", "x =\n         1\n"},
      {"x = coth(0)", "x =\n       inf\n"},
      {"x = acoth(2)", "x =\n    0.5493\n"},
      {"x = asech(2)", "x =\n       0 + 1.0472j\n"},
      {"x = sinh(1j)", "x =\n       0 + 0.8415j\n"},
      {"x = cosh(1j)", "x =\n  0.5403         \n"},
      {"x = asinh(2j)", "x =\n   1.317 + 1.5708j\n"},
      {"x = atanh(0.5j)", "x =\n       0 + 0.4636j\n"},
  };
  RUN_CASES(cases);
}

// Complex arguments of every function, checked against the principal values
// of the complex functions (to the digits shown).
TEST(ElementaryLanguage, ComplexArgumentsOfEveryFunction) {
  // The rows can be checked against one another. asin and acos add up to 0.6662 + 0.9046 = 1.5708
  // with the imaginary parts cancelling, and so do acsc and asec. exp exceeds expm1 by exactly 1
  // in the real part. At 1+1i the parts of tan and tanh change places, so a swapped part shows up
  // at once. The input may spell the unit i or j, but the output prints j.
  const Case cases[] = {
      {"x = expm1(1+1i)", "x =\n  0.4687 + 2.2874j\n"},
      {"x = log1p(1+1i)", "x =\n  0.8047 + 0.4636j\n"},
      {"x = log10(1+1i)", "x =\n  0.1505 + 0.3411j\n"},
      {"x = log2(1+1i)", "x =\n     0.5 + 1.1331j\n"},
      {"x = sec(1+1i)", "x =\n  0.4983 + 0.5911j\n"},
      {"x = csc(1+1i)", "x =\n  0.6215 - 0.3039j\n"},
      {"x = cot(1+1i)", "x =\n  0.2176 -  0.868j\n"},
      {"x = acot(1+1i)", "x =\n  0.5536 - 0.4024j\n"},
      {"x = acsc(1+1i)", "x =\n  0.4523 - 0.5306j\n"},
      {"x = asec(1+1i)", "x =\n  1.1185 + 0.5306j\n"},
      {"x = sinc(0.5+0.5i)", "x =\n  0.7987 - 0.7987j\n"},
      {"x = acos(1+1i)", "x =\n  0.9046 - 1.0613j\n"},
      {"x = asin(1+1i)", "x =\n  0.6662 + 1.0613j\n"},
      {"x = csch(1+1i)", "x =\n  0.3039 - 0.6215j\n"},
      {"x = sech(1+1i)", "x =\n  0.4983 - 0.5911j\n"},
      {"x = coth(1+1i)", "x =\n   0.868 - 0.2176j\n"},
      {"x = acosh(1+1i)", "x =\n  1.0613 + 0.9046j\n"},
      {"x = asinh(1+1i)", "x =\n  1.0613 + 0.6662j\n"},
      {"x = atanh(1+1i)", "x =\n  0.4024 + 1.0172j\n"},
      {"x = acsch(1+1i)", "x =\n  0.5306 - 0.4523j\n"},
      {"x = asech(1+1i)", "x =\n  0.5306 - 1.1185j\n"},
      {"x = acoth(1+1i)", "x =\n  0.4024 - 0.5536j\n"},
      {"x = tan(1+1i)", "x =\n  0.2718 + 1.0839j\n"},
      {"x = tanh(1+1i)", "x =\n  1.0839 + 0.2718j\n"},
      {"x = exp(1+1i)", "x =\n  1.4687 + 2.2874j\n"},
      {"x = sign(3+4i)", "x =\n     0.6 +    0.8j\n"},
  };
  RUN_CASES(cases);
}

// The functions take double arrays only: characters run again as their
// codes, and what is no numeric array stays refused.
TEST(ElementaryLanguage, OtherArraysRunAgainAsDouble) {
  // The domain rules apply to the code and not to the class: 'a' is 97, which lies outside the
  // real domain of atanh, so the answer is complex. A cell and null have no codes to run with and
  // get the wrong-type status.
  const Case cases[] = {
      {"x = abs('a')", "x =\n        97\n"},
      {"x = floor('a')", "x =\n        97\n"},
      {"x = sqrt('a')", "x =\n    9.8489\n"},
      {"x = sin('a')", "x =\n    0.3796\n"},
      {"x = reallog('a')", "x =\n    4.5747\n"},
      {"x = asinh('a')", "x =\n    5.2679\n"},
      {"x = atanh('a')", "x =\n 1.031e-2 + 1.5708j\n"},
      {"x = abs({1})", "", kWrongTypeBuiltin},
      {"x = sin(null)", "", kWrongTypeBuiltin},
  };
  RUN_CASES(cases);
}

}  // namespace
}  // namespace oxe

#undef RUN_CASES
#undef DIFF
