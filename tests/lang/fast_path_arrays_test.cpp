// The builtins of one or two real scalars with an in-place form (sin,
// exp, sqrt, abs, floor ..., max, min, mod, rem, atan2, .^) applied by the
// loop to each element of a small real array where it lies, beside the
// builtins themselves: every table runs with the fast paths on and off, and
// both must write the same text, to the last bit of every element (printed
// with 17 digits), with the same status. The builtin keeps every case its
// kernel does not cover: an element outside the domain (the answer is
// complex), another class, an empty or long array, shapes that do not
// match, and the matrix power.
#include <gtest/gtest.h>

#include "engine/code/builtin_table.h"
#include "engine/status.h"
#include "fast_path_functions.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/stand_ins.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// Each builtin of one input over rows of signed zeros, infinities, NaN, a
// subnormal and numbers far apart; domains met at their edges; a matrix, a
// column; 256 elements (the most done in place) beside 257; an array that
// is complex in every other pass of a loop.
TEST(FastPathArrays, BuiltinsOfOneInputOverRealArrays) {
  const test::LangCase cases[] = {
      {"x = [-2.5 -1 -0 0 0.5 1 3 1e300 -1e-310 Inf -Inf NaN]; t = sprintf('%.17g ', [sin(x) cos(x) tan(x) "
       "atan(x)])",
       "t =\n"
       "-0.59847214410395655 -0.8414709848078965 0 0 0.47942553860420301 0.8414709848078965 "
       "0.14112000805986721 -0.81788191211590855 -1e-310 nan nan nan -0.8011436155469337 "
       "0.54030230586813977 1 1 0.87758256189037276 0.54030230586813977 -0.98999249660044542 "
       "-0.57538611195754907 1 nan nan nan 0.74702229723866032 -1.55740772465490229 0 0 0.54630248984379048 "
       "1.55740772465490229 -0.1425465430742778 1.42144882387472449 -1e-310 nan nan nan "
       "-1.19028994968253166 -0.78539816339744828 0 0 0.46364760900080609 0.78539816339744828 "
       "1.24904577239825443 1.57079632679489656 -1e-310 1.57079632679489656 -1.57079632679489656 nan \n"},
      {"x = [-2.5 -1 -0 0 0.5 1 3 1e300 -1e-310 Inf -Inf NaN]; t = sprintf('%.17g ', [sinh(x) cosh(x) "
       "tanh(x) asinh(x)])",
       "t =\n"
       "-6.05020448103978747 -1.17520119364380138 0 0 0.52109530549374738 1.17520119364380138 "
       "10.0178749274099026 inf -1e-310 inf -inf nan 6.13228947966368576 1.54308063481524371 1 1 "
       "1.1276259652063807 1.54308063481524371 10.06766199577776533 inf 1 inf inf nan -0.98661429815143042 "
       "-0.76159415595576485 0 0 0.46211715726000974 0.76159415595576485 0.99505475368673058 1 -1e-310 1 -1 nan "
       "-1.6472311463710958 -0.88137358701954294 0 0 0.48121182505960347 0.88137358701954294 "
       "1.81844645923206683 691.46867507877357184 -1e-310 inf -inf nan \n"},
      {"u = [-1 -0.5 -0 0 0.3 0.99 1]; p = [1 1.5 2 3 1e10 Inf]; t = sprintf('%.17g ', [asin(u) acos(u) "
       "atanh(u) acosh(p)])",
       "t =\n"
       "-1.57079632679489656 -0.52359877559829893 0 0 0.30469265401539752 1.42925685347046927 "
       "1.57079632679489656 3.14159265358979312 2.09439510239319571 1.57079632679489656 1.57079632679489656 "
       "1.2661036727794992 0.14153947332442729 0 -inf -0.54930614433405478 0 0 0.30951960420311175 "
       "2.64665241236224569 inf 0 0.96242365011920694 1.31695789692481657 1.7627471740390861 "
       "23.71899811050040086 inf \n"},
      {"x = [-2.5 -1 -0 0 0.5 1 3 1e300 -1e-310 Inf -Inf NaN]; p = [0 0.5 1 2 1e10 Inf]; t = sprintf('%.17g "
       "', [exp(x) expm1(x) sqrt(p) log(p) log10(p) log2(p) log1p(p)])",
       "t =\n"
       "8.20849986238988e-2 0.36787944117144233 1 1 1.64872127070012819 2.71828182845904509 "
       "20.08553692318766792 inf 1 inf 0 nan -0.91791500137610116 -0.63212055882855767 0 0 "
       "0.64872127070012819 1.71828182845904509 19.08553692318766792 nan -1e-310 inf -1 nan 0 "
       "0.70710678118654757 1 1.41421356237309515 100000 inf -inf -0.69314718055994529 0 "
       "0.69314718055994529 23.02585092994045723 inf -inf -0.3010299956639812 0 0.3010299956639812 10 inf "
       "-inf -1 0 1 33.21928094887362448 inf 0 0.40546510810816438 0.69314718055994529 1.09861228866810978 "
       "23.02585093004045547 inf \n"},
      {"x = [-2.5 -1.5 -0 0 0.5 1 3 1e300 -1e-310 Inf -Inf NaN]; t = sprintf('%.17g ', [abs(x) sign(x) "
       "fix(x) floor(x) ceil(x) round(x)])",
       "t =\n"
       "2.5 1.5 0 0 0.5 1 3 1e300 1e-310 inf inf nan -1 -1 0 0 1 1 1 1 -1 1 -1 nan -2 -1 0 0 0 1 3 1e300 0 "
       "inf -inf nan -3 -2 0 0 0 1 3 1e300 -1 inf -inf nan -2 -1 0 0 1 1 3 1e300 0 inf -inf nan -2 -1 0 0 1 "
       "1 3 1e300 0 inf -inf nan \n"},
      {"z = 1 ./ [abs([-0 0]) sign([-0 0]) fix([-0.5 0.5]) ceil([-0.5 -0]) round([-0.4 0.4]) sin([-0 0]) "
       "sqrt([-0 0])]",
       "z =\n"
       "       inf       inf       inf       inf      -inf       inf      -inf      -inf       inf       "
       "inf      -inf       inf      -inf       inf\n"},
      {"y = sqrt([4 -4]), z = asin([0.5 2]), w = log([-1 1]), a = acosh([0.5 2]), b = atanh([0.5 -2])",
       "y =\n       2                0 +      2j\nz =\n  0.5236           1.5708 -  1.317j\nw =\n"
       "       0 + 3.1416j       0         \na =\n       0 + 1.0472j   1.317         \nb =\n"
       "  0.5493          -0.5493 + 1.5708j\n"},
      {"b = sin([1 2; 3 4]), c = exp([1; 2]), e = sin(zeros(1, 0)), f = abs(int8([-3 4])), g = "
       "class(abs(single([-1 2]))), h = sin(true(1, 2)), k = abs([3+4i 3]), m = floor('ab')",
       "b =\n    0.8415    0.9093\n    0.1411   -0.7568\nc =\n    2.7183\n    7.3891\ne =\n []\nf =\n"
       "         3         4\ng =\ndouble\nh =\n    0.8415    0.8415\nk =\n         5         3\nm =\n"
       "        97        98\n"},
      {"x = (1:257) / 7; a = sin(x(1:256)); b = sin(x); t = sprintf('%.17g ', [a(256) b(256) b(257) sum(a) "
       "sum(b)])",
       "t =\n"
       "-0.90342130829660472 -0.90342130829660472 -0.83317595085307761 3.54020891428266182 "
       "2.70703296342958399 \n"},
      {"v = [1 2 3]; c = {v, -v}; s = 0; for k = 1:600, w = c{mod(k, 2) + 1}; s = s + sum(sqrt(w)); end, s",
       "s =\n 1243.8793 +1243.8793j\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// max, min, mod, rem, atan2 and .^ of an array and a scalar on either side,
// or of two arrays of one shape: ties of signed zeros, NaN skipped by max
// and min, powers of negative bases to whole exponents; in a loop long
// enough that the poll falls on every instruction.
TEST(FastPathArrays, BuiltinsOfTwoInputsOverRealArrays) {
  const test::LangCase cases[] = {
      {"x = [-2.5 -1 -0 0 0.5 1 3 1e300 -1e-310 Inf -Inf NaN]; t = sprintf('%.17g ', [max(x, 0) min(x, -0) "
       "max(0, x) min(1, x) max(x, fliplr(x)) min(x, fliplr(x))])",
       "t =\n"
       "0 0 0 0 0.5 1 3 1e300 0 inf 0 0 -2.5 -1 0 0 0 0 0 0 -1e-310 0 -inf 0 0 0 0 0 0.5 1 3 1e300 0 inf 0 "
       "0 -2.5 -1 0 0 0.5 1 1 1 -1e-310 1 -inf 1 -2.5 -1 inf 0 1e300 3 3 1e300 0 inf -1 -2.5 -2.5 -inf 0 "
       "-1e-310 0.5 1 1 0.5 -1e-310 0 -inf -2.5 \n"},
      {"z = 1 ./ [max([-0 0], -0) max(-0, [0 -0]) min([0 -0], 0) min(0, [-0 0]) max([-0 0], [0 -0])]",
       "z =\n"
       "      -inf      -inf       inf      -inf       inf       inf      -inf       inf       inf      "
       "-inf\n"},
      {"x = [-2.5 -1 -0 0 0.5 1 3 1e300 -1e-310 Inf -Inf NaN]; t = sprintf('%.17g ', [mod(x, 3) rem(x, -2) "
       "mod(7, [0.5 1 2 1e10 Inf]) rem(x, fliplr(x))])",
       "t =\n"
       "0.5 2 0 0 0.5 1 0 0 0 nan nan nan -0.5 -1 0 0 0.5 1 1 0 -1e-310 nan nan nan 0 0 1 7 nan nan -1 0 0 "
       "0.5 1 0 0 nan nan nan nan \n"},
      {"x = [-2.5 -1 -0 0 0.5 1 3 1e300 -1e-310 Inf -Inf NaN]; t = sprintf('%.17g ', [atan2(x, 2) atan2(1, "
       "x) atan2(x, fliplr(x))])",
       "t =\n"
       "-0.89605538457134393 -0.46364760900080609 0 0 0.24497866312686414 0.46364760900080609 "
       "0.98279372324732905 1.57079632679489656 -5e-311 1.57079632679489656 -1.57079632679489656 nan "
       "2.76108627647742821 2.35619449019234484 1.57079632679489656 1.57079632679489656 1.10714871779409041 "
       "0.78539816339744828 0.32175055439664219 1e-300 1.57079632679489656 0 3.14159265358979312 nan nan "
       "-3.14159265358979312 0 3.14159265358979312 5e-301 0.32175055439664219 1.24904577239825443 "
       "1.57079632679489656 -1.57079632679489656 1.57079632679489656 -1.57079632679489656 nan \n"},
      {"x = [-2.5 -1 -0 0 0.5 1 3 1e300 -1e-310 Inf -Inf NaN]; t = sprintf('%.17g ', [x .^ 2 x .^ 3 x .^ -1 "
       "x .^ 0 2 .^ x x .^ NaN x .^ Inf [0 0.5 2 Inf] .^ 0.5 x .^ fliplr(round(x)) power(x, 2)])",
       "t =\n"
       "6.25 1 0 0 0.25 1 9 inf 0 inf inf nan -15.625 -1 0 0 0.125 1 27 inf 0 inf -inf nan -0.4 -1 -inf inf "
       "2 1 0.33333333333333331 1e-300 -inf 0 0 nan 1 1 1 1 1 1 1 1 1 1 1 1 0.17677669529663689 0.5 1 1 "
       "1.41421356237309515 2 8 inf 1 inf 0 nan nan 1 nan nan nan 1 nan nan nan nan nan nan inf 1 0 0 0 1 "
       "inf inf 0 inf inf nan 0 0.70710678118654757 1.41421356237309515 inf nan 1 0 1 0 1 3 1e300 1 1 0 nan "
       "6.25 1 0 0 0.25 1 9 inf 0 inf inf nan \n"},
      {"s = 0; for i = 1:3000, v = [i -i 0.5] / 7; s = s + sum(abs(v) .^ 2) + max(sin(v)) + sum(mod(v, 2)) "
       "+ sum(max(v, 0.1)); end, t = sprintf('%.17g', s)",
       "t =\n368182020.45216292142868042\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// What the builtins keep: a power whose answer is complex, the matrix power
// (A ^ 2, 2 ^ A), integers, singles, complex values, logicals, texts, an
// empty array, and operands whose shapes do not match.
TEST(FastPathArrays, ArraysTheBuiltinsKeep) {
  const test::LangCase cases[] = {
      {"q = [4 -4] .^ 0.5, r = (-2) .^ [0.5 2], s = [-8 8] .^ (1/3)",
       "q =\n       2          1.2246e-16 +      2j\nr =\n 8.6596e-17 + 1.4142j       4         \ns =\n"
       "       1 + 1.7321j       2         \n"},
      {"A = [1 2; 3 4]; m = A ^ 2, x = 2 ^ [1 0; 0 1], n = A .^ 2, o = 2 .^ A, p = A .^ [1 0; 2 -1], c = [1; 2] .^ [2; 3], w = "
       "mod([5 7; 9 11], [2 3; 4 5])",
       "m =\n         7        10\n        15        22\nx =\n         2         0\n         0         2\nn =\n         1         4\n         9        16\n"
       "o =\n         2         4\n         8        16\np =\n         1         1\n         9      0.25\n"
       "c =\n         1\n         8\nw =\n         1         1\n         1         1\n"},
      {"i = int8([2 3]) .^ 2, s = class(single([2 3]) .^ 2), c = [1+1i 2] .^ 2, l = true(1, 2) .^ 2, t = "
       "'ab' .^ 1, e = zeros(1, 0) .^ 2, f = max(int8([1 5]), 3)",
       "i =\n         4         9\ns =\ndouble\nc =\n       0 +      2j       4         \nl =\n"
       "         1         1\nt =\n        97        98\ne =\n []\nf =\n         3         5\n"},
      {"a = [1 2 3] .^ [1 2], ",
       "", kIncompatibleSize, "Incompatible size '.^'"},
      {"b = max([1 2 3], [1 2])",
       "", kIncompatibleSize, "Incompatible size 'max'"},
      {"c = atan2([1 2 3], [1; 2; 3])",
       "", kIncompatibleSize, "Incompatible size 'atan2'"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A stand-in in the slot of sin, of the element-wise operators (.^ among
// them) or of min and max is called where the loop applied the kernel to
// each element.
TEST(FastPathArrays, StandInsAreCalledForArrays) {
  const char* const loop =
      "v = [1 2 3]; s = 0; for i = 1:300, v(1) = i; w = sin(v) + v .^ 2 + max(v, 2); s = s + w(1); end, "
      "t = sprintf('%.17g', s)";
  struct Expected {
    BuiltinFamily family;
    int calls;
  };
  for (const Expected expected : {Expected{BuiltinFamily::sin, 300}, Expected{BuiltinFamily::plus, 900},
                                  Expected{BuiltinFamily::min, 300}}) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    EXPECT_EQ(session.Run("v = [1 2 3]; w = sin(v) + v .^ 2 + max(v, 2);").status, kOk);
    const test::CountedStandIn standIn(expected.family);
    EXPECT_EQ(session.Run(loop).out, "t =\n9090201.43558973260223866\n");
    EXPECT_EQ(standIn.calls(), expected.calls);
  }
}

}  // namespace
}  // namespace oxe
