// Number theory, the dilogarithm and the elliptic functions written as OXE
// text.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"
#include "numerics/builtin_support.h"

namespace oxe {
namespace {

// Exact equality is used only for coefficients below 2^53, such as nchoosek(56, 28), about 7.6e15;
// nchoosek(60, 30) is about 1.2e17 and is therefore compared as a ratio. The pair 1030 and 515
// lies just past overflow, near 2^1024.7, so it catches a limit set slightly wrong, while 5000 and
// 2500 lie far beyond it. In the refused call with [2 7], the pair 5 and 2 is valid and 6 and 7 is
// not, and the argument must still print as 5 and 6 afterwards.
TEST(Numerics, NumberTheory) {
  // nchoosek, factor, isprime, gcd, lcm and inthist.
  const test::LangCase cases[] = {
      // Binomial coefficients: exact wherever a double holds them exactly,
      // within a few units in the last place beyond, infinite past the
      // largest double.
      {"x = nchoosek(5, 2), y = nchoosek(33, 16), z = nchoosek([5 6 7], 2), w = nchoosek(5, [0 5])",
       "x =\n        10\ny =\n 1166803110\nz =\n        10        15        21\nw =\n         1         1\n"},
      {"x = nchoosek(40, 20) == 137846528820, y = nchoosek(50, 25) == 126410606437752, "
       "z = nchoosek(56, 28) == 7648690600760440",
       "x =\ntrue\ny =\ntrue\nz =\ntrue\n"},
      {"x = abs(nchoosek(60, 30) / 118264581564861424 - 1) < 1e-15, y = nchoosek(1e15, 2) / 4.999999999999995e29, "
       "z = nchoosek([1030 5000], [515 2500])",
       "x =\ntrue\ny =\n         1\nz =\n       inf       inf\n"},
      {"x = nchoosek(3, 4)", "", kBadArg, "Bad argument"},
      {"x = nchoosek(-1, 0)", "", kBadArg, "Bad argument"},
      {"x = nchoosek(2.5, 1)", "", kNonIntArg, "Non-integer argument"},
      {"x = nchoosek(5, NaN)", "", kNonIntArg, "Non-integer argument"},
      // A refused element leaves the argument as it was.
      {"a = [5 6]; try, nchoosek(a, [2 7]); catch, end; a",
       "a =\n         5         6\n"},
      {"x = factor(1), y = factor(360), z = factor(97)",
       "x =\n []\ny =\n         2         2         2         3         3         5\nz =\n        97\n"},
      {"format long; x = factor(4294967291)",
       "x =\n 4294967291.000000000000000\n"},
      {"x = factor(2^31)",
       "x =\n         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2         2\n"},
      {"x = factor(0)", "", kBadArg, "Bad argument"},
      {"x = factor(-4)", "", kNonIntArg, "Non-integer argument"},
      {"x = factor(2^32)", "", kNonIntArg, "Non-integer argument"},
      {"x = factor([4 6])", "", kNonScalarArg, "Non-scalar argument"},
      {"x = factor('a')",
       "x =\n        97\n"},
      {"x = isprime([0 1 2 3 4 25 97]), y = isprime(uint8([2 9])), z = isprime(4294967291)",
       "x =\n F F T T F F T\ny =\n T F\nz =\ntrue\n"},
      {"x = isprime(zeros(2, 0))",
       "x =\n0x0 logical array\n []\n"},
      {"x = isprime(-1)", "", kOutOfRangeArg, "Argument out of range"},
      {"x = isprime(2.5)", "", kNonIntArg, "Non-integer argument"},
      {"x = isprime({2})", "", kWrongTypeBuiltin, "Wrong type"},
      // gcd and lcm: a zero argument gives the other one (gcd) or 0 (lcm); no 32-bit truncation
      {"x = gcd(12, 18), y = gcd(-12, 18), z = gcd(0, 5), w = gcd(0, 0)",
       "x =\n         6\ny =\n         6\nz =\n         5\nw =\n         0\n"},
      {"x = lcm(4, 6), y = lcm(0, 5), z = lcm(-4, 6), w = lcm([4 6], 10)",
       "x =\n        12\ny =\n         0\nz =\n       -12\nw =\n        20        30\n"},
      {"format long; x = gcd(2^40 * 3, 2^35 * 9), y = lcm(2^33, 3), z = gcd(4294967296 * 5, 4294967296 * 3)",
       "x =\n 103079215104.000000000000000\ny =\n 25769803776.000000000000000\nz =\n 4294967296.000000000000000\n"},
      {"x = gcd(1.5, 3)", "", kBadArg, "Bad argument"},
      {"x = lcm(Inf, 3)", "", kBadArg, "Bad argument"},
      // inthist counts integer values by their unsigned reading
      {"x = inthist(uint8([0 1 1 5]), 3)",
       "x =\n         1         2         0\n"},
      {"x = inthist(int8(-1), 300); y = x(256), z = sum(x)",
       "y =\n         1\nz =\n         1\n"},
      {"x = inthist(uint8(1), -2)",
       "x =\n []\n"},
      {"x = inthist('abc', 100); y = x(98:100)",
       "y =\n         1         1         1\n"},
      {"x = inthist(true(2, 2), 2)",
       "x =\n         0         4\n"},
      {"x = inthist([0 1], 3)", "", kWrongType, "Wrong type"},
      {"x = inthist(uint8(1), 1.5)", "", kNonIntArg, "Non-integer argument"},
  };
  // factor takes whole numbers from 1 up to 32 bits: 4294967291 comes back as its own only factor,
  // while 2^32 and negative values share the non-integer status and 0 has a different one. The
  // large gcd case needs more than 32 bits, since the result is 2^35 * 3 = 103079215104. lcm keeps
  // a sign where gcd drops it: -4 and 6 give -12. In inthist, value v is counted in element v + 1,
  // so int8(-1), read as 255, lands in element 256, and values beyond the last bin, such as 5 with
  // three bins, are not counted.
  test::RunLangCases(cases);
}

// The second argument is the parameter m, the square of the modulus: ellipke(0.5) is 1.8541. The
// ends of its range have closed forms that serve as checks. At m = 0 the three outputs of ellipj
// are sin, cos and 1, and at m = 1 they are tanh and twice 1/cosh, computed alongside in the same
// case. diln(x) is zero at x = 1 and equals pi^2/12, about 0.8225, at x = 2, so it is the integral
// of log(t)/(t - 1) from 1 to x and not the series function Li2(x) itself.
TEST(Numerics, EllipticFunctions) {
  // diln, ellipke, ellipj, ellipam, ellipf and ellipe.
  const test::LangCase cases[] = {
      // The dilogarithm
      {"format long; x = diln([1 2 0.5 0.25 4])",
       "x =\n    0.000000000000000    0.822467033424113   -0.582240526465012   -0.978469392930306    1.939375420766709\n"},
      {"x = diln([0 -1 NaN])",
       "x =\n       nan       nan       nan\n"},
      // Complete integrals
      {"format long; [k, e] = ellipke(0.5)",
       "k =\n    1.854074677301372\ne =\n    1.350643881047675\n"},
      {"[k, e] = ellipke([0 1])",
       "k =\n    1.5708       inf\ne =\n    1.5708         1\n"},
      {"x = ellipke(1.5)", "", kNoConvergence, "Algorithm does not converge"},
      {"x = ellipke(-0.5)", "", kNoConvergence, "Algorithm does not converge"},
      {"format long; [k, e] = ellipke(0.9, 1e-3)",
       "k =\n    2.578090576339493\ne =\n    1.104774074061455\n"},
      // A tolerance below 0 never satisfies the AGM test: the steps are bounded.
      {"x = ellipke(0.5, -1)", "", kNoConvergence, "Algorithm does not converge"},
      // Jacobi elliptic functions
      {"[s, c, d] = ellipj(0.5, 0)",
       "s =\n    0.4794\nc =\n    0.8776\nd =\n         1\n"},
      {"format long; [s, c, d] = ellipj(0.5, 1), t = tanh(0.5), h = 1 / cosh(0.5)",
       "s =\n    0.462117157260010\nc =\n    0.886818883970074\nd =\n    0.886818883970074\nt =\n    0.462117157260010\nh =\n    0.886818883970074\n"},
      {"format long; [s, c, d] = ellipj(1, 0.5)",
       "s =\n    0.803001824895644\nc =\n    0.595976567672141\nd =\n    0.823161001631596\n"},
      {"format long; x = ellipam([0 1], 0.5), y = ellipam(0, 1)",
       "x =\n    0.000000000000000    0.932315079883854\ny =\n     0\n"},
      {"x = ellipj(1, -0.5)", "", kNoConvergence, "Algorithm does not converge"},
      {"x = ellipam(1, 2)", "", kNoConvergence, "Algorithm does not converge"},
      {"x = ellipj(1, 0.5, -1)", "", kNoConvergence, "Algorithm does not converge"},
      // Incomplete integrals, with the reciprocal and imaginary-modulus transformations
      {"format long; x = ellipf(pi/2, 0.5), y = ellipe(pi/2, 0.5)",
       "x =\n    1.854074677301865\ny =\n    1.350643881047675\n"},
      {"format long; x = ellipf(-0.3, 0.7) + ellipf(0.3, 0.7), y = ellipe(-0.3, 0.7) + ellipe(0.3, 0.7)",
       "x =\n     0\ny =\n     0\n"},
      {"format long; x = ellipf(0.3, 2), y = ellipe(0.3, 2), z = ellipf(0.3, -1), w = ellipe(0.3, -1)",
       "x =\n    0.309620575625634\ny =\n    0.290911873426460\nz =\n    0.295746316750375\nw =\n    0.304363237266408\n"},
      {"format long; x = ellipf(pi/2, 1), y = ellipf(10, 0.5), z = ellipe(10, 0.5)",
       "x =\n                  inf\ny =\n   11.715622315665891\nz =\n    8.663886106525741\n"},
      // With m = 1 each half period of E adds 2.
      {"format long; x = ellipe([0.5 2 5 -2], 1)",
       "x =\n    0.479425538604203    1.090702573174318    3.041075725336861   -1.090702573174318\n"},
      {"x = ellipf([0.1 0.2], [0.1 0.2 0.3])", "", kIncompatibleSize, "Incompatible size"},
      // An integer argument runs again as double; a cell stays refused.
      {"x = ellipf(int8(1), 0.5)", "x =\n    1.0832\n"},
      {"x = ellipf({1}, 0.5)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  // ellipke, ellipj and ellipam refuse m outside 0 to 1 with the no-convergence status, whereas
  // ellipf and ellipe accept 2 and -1. With m = 2 the angle 0.3 still works because 1 -
  // 2*sin(0.3)^2 is about 0.825, so the root in the integrand stays real. For m = 1, ellipe(2) is
  // 2 - sin(2) = 1.0907 and ellipe(5) is 4 + sin(5) = 3.0411. ellipf(pi/2, 0.5) and ellipke(0.5)
  // differ after about twelve decimals, so one expected text cannot be copied to the other.
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
