// cdf, icdf and pdf written as OXE text: the distribution table, its
// defaults and statuses, and the values at the edges of each support.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"
#include "numerics/builtin_support.h"

namespace oxe {
namespace {

TEST(Numerics, Distributions) {
  // Names, parameters, quantiles and supports.
  const test::LangCase cases[] = {
      // Defaults, names and the quantiles of the table
      {"x = cdf('norm', 0), y = pdf('normal', 0), z = icdf('norm', [0 1]), w = cdf('norm', 1, 1)",
       "x =\n       0.5\ny =\n    0.3989\nz =\n      -inf       inf\nw =\n       0.5\n"},
      {"format long; x = icdf('norm', 0.975), y = icdf('t', 0.975, 3), z = icdf('chi2', 0.5, 2)",
       "x =\n    1.959963985140618\ny =\n    3.182446305283658\nz =\n    1.386294361119891\n"},
      // Far below the mean the distribution keeps its tail (the symmetry of
      // the two tails holds to the continued fraction's accuracy).
      {"x = cdf('norm', -10) / 7.6198530241605e-24, y = cdf('lognormal', exp(-20)) / 2.7536241186062e-89, "
       "z = abs(cdf('norm', -3) / (1 - cdf('norm', 3)) - 1) < 1e-7, w = cdf('norm', -Inf)",
       "x =\n         1\ny =\n         1\nz =\ntrue\nw =\n         0\n"},
      {"x = cdf('NORM', 0)", "", kUnknownOption, "Unknown option"},
      {"x = cdf('t', 1)", "", kTooFewArgin, "Too few input arguments"},
      {"x = cdf('chi2', 1, 2, 3)", "", kTooManyArgin, "Too many input arguments"},
      {"x = icdf('exp', 0.5, 1)", "", kNotSupported, "Not supported"},
      {"x = cdf(5, 0)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = cdf('norm', {0})", "", kWrongTypeBuiltin, "Wrong type"},
      // The uniform interval is closed on the left, open on the right; b < a does not converge.
      {"x = cdf('unif', 1), y = pdf('unif', 1), z = icdf('uniform', [0 0.25 1 2], 1, 3)",
       "x =\n         1\ny =\n         0\nz =\n         1       1.5         3       nan\n"},
      {"x = cdf('unif', 0.5, 2, 1)", "", kNoConvergence, "Algorithm does not converge"},
      // Student's t: the Cauchy case, integer degrees of freedom only for cdf and pdf
      {"x = cdf('t', 1, 1), y = cdf('t', 0, 5), z = pdf('t', 0, 2.5), w = cdf('t', 1, 2.5)",
       "x =\n      0.75\ny =\n       0.5\nz =\n       nan\nw =\n       nan\n"},
      {"format long; x = cdf('student', [-1 2], 4), y = pdf('t', 1, 3)",
       "x =\n    0.186950483150043    0.941941738241595\ny =\n    0.206748335783172\n"},
      // The Newton iteration for a probability of 0 stops at a small positive t.
      {"x = icdf('t', 0.5, 3); y = x > 0 && x < 1e-7",
       "y =\ntrue\n"},
      {"x = pdf('chi2', 0, 2), y = pdf('exp', 0, 2), z = pdf('f', 0, 2, 3), w = pdf('f', -1, 2, 3)",
       "x =\n         0\ny =\n       0.5\nz =\n       nan\nw =\n         0\n"},
      {"format long; x = cdf('f', 2, 3, 4), y = icdf('f', 0.5, 3, 4)",
       "x =\n    0.743612802471823\ny =\n    0.940534076367750\n"},
      {"x = cdf('beta', 1.5, 2, 3), y = cdf('beta', -1, 2, 3), z = pdf('beta', 0, 1, 1)",
       "x =\n         1\ny =\n         0\nz =\n         0\n"},
      {"format long; x = cdf('beta', 0.3, 2, 3), y = icdf('beta', 0.3483, 2, 3), z = pdf('beta', 0.5, 2, 3)",
       "x =\n    0.348300000000000\ny =\n    0.300000000000000\nz =\n    1.500000000000002\n"},
      // Below its support a distribution has no mass.
      {"x = cdf('chi', -1, 3), y = cdf('half-normal', -1, 1), z = pdf('chi', -1, 3), w = pdf('half-normal', -1, 1)",
       "x =\n         0\ny =\n         0\nz =\n         0\nw =\n         0\n"},
      {"format long; x = cdf('chi', 1, 3), y = cdf('half-normal', 1, 1)",
       "x =\n    0.198748043098800\ny =\n    0.575062516319649\n"},
      {"x = icdf('gamma', 1, 2, 3), y = icdf('gamma', 0, 2, 3), z = icdf('gamma', 1.5, 2, 3)",
       "x =\n       inf\ny =\n         0\nz =\n       nan\n"},
      {"format long; x = cdf('gamma', 2, 2, 3), y = icdf('gamma', 0.5, 2, 3)",
       "x =\n    0.144304801612347\ny =\n    5.035040970049980\n"},
      {"x = icdf('logn', 0), y = icdf('logn', 1), z = pdf('logn', 0), w = cdf('logn', 0)",
       "x =\n         0\ny =\n       inf\nz =\n       nan\nw =\n         0\n"},
      {"format long; x = cdf('weibull', 1, 2, 1), y = cdf('weibull', 1, 1.5, 2) - (1 - exp(-0.5^1.5))",
       "x =\n    0.632120558828558\ny =\n     0\n"},
      {"format long; x = cdf('exp', [-1 1], 2), y = cdf('rayl', 1, 2), z = cdf('cauchy', 1, 0, 1), w = cdf('laplace', [-1 1], 0, 1)",
       "x =\n    0.000000000000000    0.393469340287367\ny =\n    0.117503097415405\nz =\n    0.750000000000000\nw =\n    0.183939720585721    0.816060279414279\n"},
      // Integer, logical and single arguments are read as doubles.
      {"x = cdf('norm', int8(0)), y = cdf('norm', true, 1), z = pdf('norm', single(0))",
       "x =\n       0.5\ny =\n       0.5\nz =\n    0.3989\n"},
      {"x = pdf('norm', [0 1], [0; 0])", "", kIncompatibleSize, "Incompatible size"},
      {"x = pdf('norm', [0 1 2], 0, [1 2 3])",
       "x =\n    0.3989     0.176    0.1065\n"},
      {"x = cdf('norm', zeros(0, 3))",
       "x =\n []\n"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
