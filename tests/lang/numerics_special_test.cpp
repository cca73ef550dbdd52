// The special functions written as OXE text: the error, gamma and beta
// families, nthroot, hypot and the coordinate transforms.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"
#include "numerics/builtin_support.h"

namespace oxe {
namespace {

TEST(Numerics, SpecialFunctions) {
  // Limits, domains, in-place results and sizes.
  const test::LangCase cases[] = {
      // The error functions at their limits and across the series/fraction switch
      {"x = erf([0 Inf -Inf NaN]), y = erfc(-Inf), z = erfcx([Inf -Inf])",
       "x =\n         0         1        -1       nan\ny =\n         2\nz =\n         0       inf\n"},
      {"format long; x = erf([1.5 1.5000001 3 -0.5])",
       "x =\n    0.966105146593269    0.966105159658449    0.999977909502990   -0.520499877800792\n"},
      {"x = erfinv([1 -1 1.5 0]), y = erfcinv([0 2])",
       "x =\n       inf      -inf       nan         0\ny =\n       inf      -inf\n"},
      {"x = erfinv(erf(0.3)) - 0.3",
       "x =\n         0\n"},
      // Complex arguments are read by their real parts.
      {"x = erf(1+2i) - erf(1)",
       "x =\n         0\n"},
      // Integer and character arguments run again as double; a cell stays
      // refused.
      {"x = erf(int8(1))", "x =\n    0.8427\n"},
      {"x = erf('a')", "x =\n         1\n"},
      {"x = erf({1})", "", kWrongTypeBuiltin, "Wrong type"},
      // gamma, factorial, gammaln
      {"x = gamma([5 0.5 0 -1 -2]), y = gamma(0.5)^2",
       "x =\n        24    1.7725      -inf       inf      -inf\ny =\n    3.1416\n"},
      {"format long; x = gamma(-0.5) / sqrt(pi)",
       "x =\n    -2\n"},
      // Near 0, gamma is 1/x: finite down to the smallest x whose 1/x is.
      {"x = gamma([1e-300 1e-20 -1e-20]) .* [1e-300 1e-20 -1e-20]",
       "x =\n         1         1         1\n"},
      {"x = gamma([172 NaN -Inf Inf])",
       "x =\n       inf       nan      -inf       inf\n"},
      {"x = factorial([5 2.5 -1 171 0])",
       "x =\n       120       nan       nan       inf         1\n"},
      {"x = gammaln([-1 0 1 10])",
       "x =\n       nan       inf         0   12.8018\n"},
      // Incomplete gamma and beta
      {"x = gammainc(0, 2), y = gammainc(1, NaN), z = gammainc(Inf, 2)",
       "x =\n         0\ny =\n       nan\nz =\n       nan\n"},
      {"format long; x = gammainc([0.5 1 3], 2)",
       "x =\n    0.090204010431050    0.264241117657115    0.800851726528544\n"},
      {"x = gammainc(1000, 1000)", "", kNoConvergence, "Algorithm does not converge"},
      {"x = betainc([0 1 1.2], 2, 3)",
       "x =\n         0         1       nan\n"},
      {"format long; x = betainc(0.4, [1 2], 3)",
       "x =\n    0.784000000000000    0.524800000000001\n"},
      {"x = beta(-1, 2), y = beta(0, 2), z = beta(2, 3), w = betaln(2, 3)",
       "x =\n       nan\ny =\n       inf\nz =\n 8.3333e-2\nw =\n   -2.4849\n"},
      {"x = betaln(-1, 2)",
       "x =\n       nan\n"},
      // The result takes the place of the argument that is not a scalar.
      {"x = nthroot(-27, 3), y = nthroot(-16, 4), z = nthroot([8 27], 3), w = nthroot(8, [3 1])",
       "x =\n        -3\ny =\n       nan\nz =\n         2         3\nw =\n         2         8\n"},
      {"x = beta([1 2], [1 2; 3 4])", "", kIncompatibleSize, "Incompatible size"},
      {"x = betainc(0.5, [1 2], [1 2 3])", "", kIncompatibleSize, "Incompatible size"},
      // hypot scales by the largest magnitude; an infinite part wins over NaN.
      {"x = hypot(3, 4), y = hypot(1e300, 1e300), z = hypot(0, 0), w = hypot(3i, 4)",
       "x =\n         5\ny =\n 1.4142e300\nz =\n         0\nw =\n         5\n"},
      {"x = hypot(Inf, NaN), y = hypot(NaN, Inf), z = hypot(NaN, 1)",
       "x =\n       inf\ny =\n       inf\nz =\n       nan\n"},
      {"x = hypot([3 5], [4; 12])", "", kIncompatibleSize, "Incompatible size"},
      // Coordinate transforms: only the requested outputs
      {"[t, p, r] = cart2sph(0, 0, 0)",
       "t =\n         0\np =\n         0\nr =\n         0\n"},
      {"[t, p, r] = cart2sph(0, 0, 2)",
       "t =\n         0\np =\n    1.5708\nr =\n         2\n"},
      {"[t, r] = cart2pol(1, 1)",
       "t =\n    0.7854\nr =\n    1.4142\n"},
      {"[t, r, z] = cart2pol([1 0], [0 2])",
       "t =\n         0    1.5708\nr =\n         1         2\nz =\n         0         0\n"},
      {"t = cart2pol(1, 1)",
       "t =\n    0.7854\n"},
      {"[x, y, z] = pol2cart(pi, 2, 5)",
       "x =\n        -2\ny =\n 2.4493e-16\nz =\n         5\n"},
      {"[x, y, z] = sph2cart(0, pi/2, 3)",
       "x =\n 1.837e-16\ny =\n         0\nz =\n         3\n"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
