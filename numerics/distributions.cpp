/*
 * Computes the distribution function, its inverse and the density for one double at a time, with a
 * table that ties names to functions. A caller finds a row through FindDistribution, picks one of
 * its functions and passes x, two parameters and a place for the result. The chi-square, t, F,
 * beta and gamma inverses all end in one of the two Newton solvers at the bottom. A false return
 * makes the builtin give up the whole array, whereas a NaN stored with a true return is an
 * ordinary element. Nothing here keeps state between calls.
 */
#include "numerics/distributions.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/math_constants.h"
#include "numerics/special_functions.h"

namespace oxe {
namespace {

constexpr double kSqrtTwoPi = 2.5066282746310007;
constexpr double kNewtonTolerance = 5.684341886080802e-14;  // 2^-44
// Convergence is tested at the top of a pass, so the correction made in the last pass is never
// tested and the solver answers false.
constexpr int kNewtonSteps = 100;

double Erf(double x) { return ErfScalar(x, ErfKind::kErf); }
// exp of a quantity that may be +Inf.
double Exp(double x) { return x == kInf ? kInf : std::exp(x); }
// Lets a formula store its value and report success in one return statement. NaN stored this way
// still counts as success.
bool Done(double v, double* result) {
  *result = v;
  return true;
}
// NaN fails the first comparison, infinity the second and 2.5 the last.
bool IsPositiveInt32(double n) {
  return n > 0 && n <= 2147483647.0 && std::trunc(n) == n;
}

// (erf(t) + 1) / 2, the normal distribution function at t sqrt(2). Below
// the mean it is erfc(-t) / 2, which keeps the tail that 1 + erf(t)
// cancels (the distribution at 10 sigma below the mean was 0, not 7.6e-24);
// within 1.5 of it both are the same number.
double HalfOneAndErf(double t) { return t < 0 ? 0.5 * ErfScalar(-t, ErfKind::kErfc) : 0.5 * Erf(t) + 0.5; }

// --- normal ----------------------------------------------------------------------
bool NormCdf(double x, double mu, double sigma, double* r) {
  return Done(HalfOneAndErf((x - mu) / (sigma * kSqrt2)), r);
}
bool NormIcdf(double p, double mu, double sigma, double* r) {
  // Solves p = (1 + erf(t)) / 2 for t, then undoes the scaling of NormCdf. For p = 0.5 the inverse
  // error function gets 0 and the result is mu.
  return Done(ErfInvScalar(2 * p - 1) * sigma * kSqrt2 + mu, r);
}
bool NormPdf(double x, double mu, double sigma, double* r) {
  return Done(Exp(-(x - mu) * (x - mu) / (2 * sigma * sigma)) / (sigma * kSqrtTwoPi), r);
}

// --- uniform -----------------------------------------------------------------------
bool ValidInterval(double a, double b) { return !std::isnan(a) && !std::isnan(b) && !(b < a); }
bool UnifCdf(double x, double a, double b, double* r) {
  if (!ValidInterval(a, b)) return false;
  if (!(x >= a)) return Done(0.0, r);
  // The division is reached only when a <= x < b, so b - a is positive. With a == b, which
  // ValidInterval accepts, the function is a plain step from 0 to 1 at a.
  return Done(x < b ? (x - a) / (b - a) : 1.0, r);
}
bool UnifIcdf(double p, double a, double b, double* r) {
  if (!ValidInterval(a, b)) return false;
  if (!(p >= 0 && p <= 1)) return Done(kNaN, r);
  // The ends are returned as given: 0 times an infinite width would be NaN, and a + (b - a) can
  // round to something other than b.
  if (p == 0) return Done(a, r);
  if (p == 1) return Done(b, r);
  return Done(a + p * (b - a), r);
}
bool UnifPdf(double x, double a, double b, double* r) {
  if (!ValidInterval(a, b)) return false;
  return Done(x >= a && x < b ? 1.0 / (b - a) : 0.0, r);
}

// --- chi-square ------------------------------------------------------------------
bool Chi2Cdf(double x, double k, double, double* r) { return IncompleteGammaScalar(k / 2, x / 2, r); }
bool Chi2Icdf(double p, double k, double, double* r) {
  // Chi-square with k degrees of freedom is a gamma distribution of shape k / 2 and scale 2. The
  // solver runs at scale 1 and the result is doubled: k = 2, p = 0.5 gives ln 2 = 0.693, then
  // 1.386.
  if (!GammaInvScalar(p, k / 2, 1.0, r)) return false;
  *r *= 2;
  return true;
}
bool Chi2Pdf(double x, double k, double, double* r) {
  if (!(x > 0)) return Done(0.0, r);
  // Both the power and the exponential sit in one exponent, so neither can overflow or vanish
  // before they are combined. For k = 2, x = 2 the exponent is -1 and the density e^-1 / 2 =
  // 0.184.
  return Done(Exp((k * std::log(x / 2) - x) / 2) / (x * GammaScalar(k / 2, false)), r);
}

// --- Student's t -------------------------------------------------------------------
bool TCdf(double x, double n, double, double* r) {
  if (!IsPositiveInt32(n)) return Done(kNaN, r);
  if (n == 1) return Done(std::atan(x) / kPi + 0.5, r);
  if (x == 0) return Done(0.5, r);
  double y = 0;
  // y is the probability of lying further from 0 than |x|, on both sides together. Half of it is
  // the lower tail for negative x, and 1 - y / 2 is the answer for positive x. With n = 2 and x =
  // sqrt(2), y = 0.293 and the result is 0.854.
  if (!IncompleteBetaScalar(n / (n + x * x), n / 2, 0.5, &y)) return false;
  return Done(x > 0 ? (1 - y) * 0.5 + 0.5 : (1 - y) * -0.5 + 0.5, r);
}
bool TIcdf(double p, double n, double, double* r) {
  // Works on the upper half and restores the sign at the end, as the distribution is symmetric. 2q
  // - 1 is the mass between -t and t: p = 0.1 gives q = 0.9 and a mass of 0.8. The solver returns
  // y = t^2 / (n + t^2), which is then solved for t.
  const double q = p >= 0.5 ? p : 1 - p;
  double y = 0;
  if (!BetaInvScalar(2 * q - 1, 0.5, n / 2, &y)) return false;
  const double t = std::sqrt(n * y / (1 - y));
  return Done(p < 0.5 ? -t : t, r);
}
bool TPdf(double x, double n, double, double* r) {
  if (!IsPositiveInt32(n)) return Done(kNaN, r);
  return Done(GammaScalar((n + 1) / 2, false) /
                  (std::pow(x * x / n + 1, (n + 1) / 2) * std::sqrt(n * kPi) * GammaScalar(n / 2, false)),
              r);
}

// --- F ----------------------------------------------------------------------------------
bool FCdf(double x, double d1, double d2, double* r) {
  double y = 0;
  // The argument is the complement of d1 x / (d2 + d1 x) and the shapes are swapped to match, so y
  // is the upper tail and has to be subtracted from 1.
  if (!IncompleteBetaScalar(d2 / (d2 + d1 * x), d2 / 2, d1 / 2, &y)) return false;
  return Done(1 - y, r);
}
bool FIcdf(double p, double d1, double d2, double* r) {
  double y = 0;
  if (!BetaInvScalar(p, d1 / 2, d2 / 2, &y)) return false;
  // Undoes y = d1 x / (d2 + d1 x). With d1 = d2 = 2 and p = 0.75, y is 0.75 and x is 3.
  return Done(d2 * y / (d1 * (1 - y)), r);
}
bool FPdf(double x, double d1, double d2, double* r) {
  if (!(x >= 0)) return Done(0.0, r);
  // The beta function of the two half parameters, built from logarithms because the separate gamma
  // values overflow long before their quotient does.
  const double c = std::exp(LogGammaScalar(d1 / 2) + LogGammaScalar(d2 / 2) - LogGammaScalar((d1 + d2) / 2));
  const double s = d2 + d1 * x;
  return Done(std::pow(d1 * x / s, d1 / 2) * std::pow(d2 / s, d2 / 2) / (x * c), r);
}

// --- exponential, Rayleigh, Cauchy -----------------------------------------------------
bool ExpCdf(double x, double mu, double, double* r) { return Done(x > 0 ? 1 - std::exp(-x / mu) : 0.0, r); }
bool ExpPdf(double x, double mu, double, double* r) { return Done(x >= 0 ? std::exp(-x / mu) / mu : 0.0, r); }
bool RaylCdf(double x, double s, double, double* r) {
  return Done(x > 0 ? 1 - std::exp(-x * x / (2 * s * s)) : 0.0, r);
}
bool RaylPdf(double x, double s, double, double* r) {
  return Done(x > 0 ? std::exp(-x * x / (2 * s * s)) * x / (s * s) : 0.0, r);
}
bool CauchyCdf(double x, double x0, double g, double* r) { return Done(std::atan((x - x0) / g) / kPi + 0.5, r); }
bool CauchyPdf(double x, double x0, double g, double* r) {
  const double u = (x - x0) / g;
  return Done(1 / (g * kPi * (u * u + 1)), r);
}

// --- beta -----------------------------------------------------------------------------
bool BetaCdf(double x, double a, double b, double* r) {
  if (!(x > 0)) return Done(0.0, r);
  if (x >= 1) return Done(1.0, r);
  return IncompleteBetaScalar(x, a, b, r);
}
bool BetaIcdf(double p, double a, double b, double* r) { return BetaInvScalar(p, a, b, r); }
bool BetaPdf(double x, double a, double b, double* r) {
  if (!(x > 0 && x < 1)) return Done(0.0, r);
  return Done(std::pow(x, a - 1) * std::pow(1 - x, b - 1) / BetaScalar(a, b), r);
}

// --- chi, half-normal: no mass below 0 --------------------------------------------------
bool ChiCdf(double x, double k, double, double* r) {
  // The negated test catches NaN as well, and the inner one tells it apart: x <= 0 gives 0, NaN
  // stays NaN.
  if (!(x > 0)) return Done(x <= 0 ? 0.0 : kNaN, r);
  return IncompleteGammaScalar(k / 2, x * x / 2, r);
}
bool ChiPdf(double x, double k, double, double* r) {
  if (!(x >= 0)) return Done(x < 0 ? 0.0 : kNaN, r);
  return Done(std::pow(x, k - 1) * std::exp(-x * x / 2) / (std::pow(2, k / 2 - 1) * GammaScalar(k / 2, false)), r);
}
bool HalfNormalCdf(double x, double t, double, double* r) {
  if (!(x > 0)) return Done(x <= 0 ? 0.0 : kNaN, r);
  // The factor is 1 / sqrt(pi); differentiating this expression gives exactly the density in
  // HalfNormalPdf, so the two must change together.
  return Done(Erf(t * x * 0.5641895835477563), r);
}
bool HalfNormalPdf(double x, double t, double, double* r) {
  if (!(x >= 0)) return Done(x < 0 ? 0.0 : kNaN, r);
  return Done(std::exp(-x * x * t * t / kPi) * 2 * t / kPi, r);
}

// --- gamma ----------------------------------------------------------------------------
bool GammaCdf(double x, double a, double b, double* r) { return IncompleteGammaScalar(a, x / b, r); }
bool GammaIcdf(double p, double a, double b, double* r) { return GammaInvScalar(p, a, b, r); }
bool GammaPdf(double x, double a, double b, double* r) {
  return Done(std::exp(-x / b) * std::pow(x, a - 1) / (GammaScalar(a, false) * std::pow(b, a)), r);
}

// --- Laplace ---------------------------------------------------------------------------
bool LaplaceCdf(double x, double mu, double b, double* r) {
  const double s = x > mu ? 1.0 : -1.0;
  const double e = std::exp(-std::fabs(x - mu) / b);
  // Reduces to 1 - e / 2 above mu and e / 2 otherwise, which meet at 0.5. At a distance of b ln 2
  // from mu, e is 0.5 and the results are 0.75 and 0.25.
  return Done(((1 - e) * s + 1) / 2, r);
}
bool LaplacePdf(double x, double mu, double b, double* r) {
  return Done(std::exp(-std::fabs(x - mu) / b) / (2 * b), r);
}

// --- lognormal ------------------------------------------------------------------------
bool LognCdf(double x, double mu, double sigma, double* r) {
  return Done(HalfOneAndErf((std::log(x) - mu) / (sigma * kSqrt2)), r);
}
bool LognIcdf(double p, double mu, double sigma, double* r) {
  if (!(p >= 0 && p <= 1)) return Done(kNaN, r);
  if (p == 1) return Done(kInf, r);
  return Done(std::exp(ErfInvScalar(2 * p - 1) * sigma * kSqrt2 + mu), r);
}
bool LognPdf(double x, double mu, double sigma, double* r) {
  const double l = std::log(x) - mu;
  return Done(Exp(-l * l / (2 * sigma * sigma)) / (sigma * kSqrtTwoPi * x), r);
}

// --- Weibull --------------------------------------------------------------------------
bool WeibCdf(double x, double k, double l, double* r) { return Done(1 - std::exp(-std::pow(x / l, k)), r); }
bool WeibPdf(double x, double k, double l, double* r) {
  return Done(k * std::pow(x, k - 1) * std::exp(-std::pow(x / l, k)) / std::pow(l, k), r);
}

// The functions stand in the order of DistributionQuantity, because the builtin uses that enum as
// the index. A default is read for a parameter the user left out, so "norm" with x alone runs with
// 0 and 1. One-parameter rows still need a second default, which is passed and ignored.
const Distribution kDistributions[] = {
    {{"norm", "normal"}, 2, 0, {0, 1}, {NormCdf, NormIcdf, NormPdf}},
    {{"unif", "uniform"}, 2, 0, {0, 1}, {UnifCdf, UnifIcdf, UnifPdf}},
    {{"chi2", "chisquare"}, 1, 1, {0, 0}, {Chi2Cdf, Chi2Icdf, Chi2Pdf}},
    {{"student", "t"}, 1, 1, {0, 0}, {TCdf, TIcdf, TPdf}},
    {{"f", nullptr}, 2, 2, {0, 0}, {FCdf, FIcdf, FPdf}},
    {{"exp", "exponential"}, 1, 1, {0, 0}, {ExpCdf, nullptr, ExpPdf}},
    {{"beta", nullptr}, 2, 2, {0, 0}, {BetaCdf, BetaIcdf, BetaPdf}},
    {{"rayl", "rayleigh"}, 1, 1, {0, 0}, {RaylCdf, nullptr, RaylPdf}},
    {{"cauchy", nullptr}, 2, 2, {0, 0}, {CauchyCdf, nullptr, CauchyPdf}},
    {{"chi", nullptr}, 1, 1, {0, 0}, {ChiCdf, nullptr, ChiPdf}},
    {{"gamma", nullptr}, 2, 2, {0, 0}, {GammaCdf, GammaIcdf, GammaPdf}},
    {{"half-normal", nullptr}, 1, 1, {0, 0}, {HalfNormalCdf, nullptr, HalfNormalPdf}},
    {{"laplace", nullptr}, 2, 2, {0, 0}, {LaplaceCdf, nullptr, LaplacePdf}},
    {{"logn", "lognormal"}, 2, 0, {0, 1}, {LognCdf, LognIcdf, LognPdf}},
    {{"weib", "weibull"}, 2, 2, {0, 0}, {WeibCdf, nullptr, WeibPdf}},
};

// The length is compared first because the caller's buffer has no terminator when the name fills
// it. This also keeps "chi" from matching "chi2".
bool NameIs(const char* candidate, const char* name, int length) {
  return candidate && static_cast<int>(std::strlen(candidate)) == length &&
         std::memcmp(candidate, name, static_cast<size_t>(length)) == 0;
}

}  // namespace

const Distribution* FindDistribution(const char* name, int length) {
  for (const Distribution& d : kDistributions)
    if (NameIs(d.names[0], name, length) || NameIs(d.names[1], name, length)) return &d;
  return nullptr;
}

bool BetaInvScalar(double p, double a, double b, double* result) {
  if (!(a >= 0 && b >= 0 && p >= 0 && p <= 1)) return Done(kNaN, result);
  // Starts at the mean of the distribution, moved off 0 and 1 if needed, since the density that
  // divides each correction may be zero or infinite there.
  double x = a / (a + b);
  if (x < 1.4901e-8) x = 1.4901e-8;
  if (x > 0.999999985099) x = 0.999999985099;
  double h = 1.0;
  for (int pass = 0; pass < kNewtonSteps; ++pass) {
    if (std::fabs(h) <= kNewtonTolerance * std::fmax(x, 1.0)) return Done(x, result);
    double y = 0;
    if (!IncompleteBetaScalar(x, a, b, &y)) return false;
    // The error in the distribution function divided by the density. With a = b = 1 and p = 0.75,
    // x starts at 0.5, h is -0.25 and x lands on 0.75.
    h = BetaScalar(a, b) * (y - p) / (std::pow(x, a - 1) * std::pow(1 - x, b - 1));
    // A step that would leave the interval goes seven eighths of the way to the end it overshoots:
    // x = 0.4 with h = 0.5 becomes 0.05, and x = 0.6 with h = -0.5 becomes 0.95.
    if (x < h) x = x / 8;
    else if (x - h > 1) x = 1 - (1 - x) / 8;
    else x = x - h;
  }
  return false;
}

bool GammaInvScalar(double p, double a, double b, double* result) {
  if (!(a >= 0 && b >= 0 && p >= 0 && p <= 1)) return Done(kNaN, result);
  if (p == 0) return Done(0.0, result);
  // No finite x reaches probability 1, so the iteration could not settle on it.
  if (p == 1) return Done(kInf, result);
  double x = a > 1.1 ? a - 1 : 0.1;
  double h = 1.0;
  for (int pass = 0; pass < kNewtonSteps; ++pass) {
    if (std::fabs(h) <= kNewtonTolerance * std::fmax(x, 1.0)) return Done(x, result);
    double y = 0;
    if (!IncompleteGammaScalar(a, x / b, &y)) return false;
    // The divisor is the density as written in GammaPdf. For a = b = 1 and p = 0.5, the start 0.1
    // gives h = -0.447 and x = 0.547, on the way to ln 2.
    h = (y - p) / (std::pow(x, a - 1) * std::exp(-x / b) / (GammaScalar(a, false) * std::pow(b, a)));
    const double before = x;
    x = x - h;
    // Halving instead of crossing 0 keeps x where the fractional power in the divisor is real.
    if (x < 0) x = before / 2;
  }
  return false;
}

}  // namespace oxe
