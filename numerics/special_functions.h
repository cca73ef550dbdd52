// Scalar kernels of the error, gamma and beta functions: plain functions of
// doubles, no context, no status. The iterative ones answer false when they
// reach their iteration limit. They are the building blocks of the
// element-wise special-function builtins, the probability distributions and
// the binomial coefficient.
#pragma once

namespace oxe {

enum class ErfKind { kErf = 0, kErfc = 1, kErfcx = 2 };

// erf(x), erfc(x) or erfcx(x) = exp(x^2) erfc(x): a power series of
// trunc(9|x|) + 3 terms for |x| <= 1.5, else a continued fraction of the
// normal tail with trunc(32/|x|) + 3 terms.
double ErfScalar(double x, ErfKind kind);
// The inverse error function: a rational first estimate and two Newton
// steps; +-Inf at +-1, NaN beyond.
double ErfInvScalar(double y);
// Gamma(x) (Cody's rational approximation and Stirling's series); with
// `factorial`, x! for non-negative integers x (NaN otherwise), rounded to an
// integer. Infinite at 0 and the negative integers.
double GammaScalar(double x, bool factorial);
// ln Gamma(x) for x > 0 (six-term Lanczos series); no domain test.
double LogGammaScalar(double x);
// The regularized lower incomplete gamma function P(a, x): a series of at
// most 100 terms when a + 1 > x, else a continued fraction (modified Lentz)
// of at most 99 steps.
bool IncompleteGammaScalar(double a, double x, double* out);
// B(a, b) = exp(lnG(a) + lnG(b) - lnG(a + b)); NaN for negative arguments.
double BetaScalar(double a, double b);
// The regularized incomplete beta function I_x(a, b): NaN outside [0, 1]
// (answer true); a continued fraction of at most 99 steps.
bool IncompleteBetaScalar(double x, double a, double b, double* out);

}  // namespace oxe
