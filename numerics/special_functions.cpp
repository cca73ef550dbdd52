/*
 * Evaluates the error, gamma and beta functions on single doubles, choosing a series, a rational
 * approximation or a continued fraction by the size of the argument. LogGammaScalar supplies the
 * scale factors of the complete beta and of both incomplete functions, so products that could
 * overflow are formed as sums of logarithms. ErfInvScalar refines its first estimate through
 * ErfScalar. The two incomplete functions return false without writing *out when their loop runs
 * out, so a caller must test the answer before reading the result.
 */
#include "base/math_constants.h"
#include "numerics/special_functions.h"

#include <cmath>
#include <limits>

namespace oxe {
namespace {

constexpr double kTwoOverSqrtPi = 1.1283791670955126;
constexpr double kSqrtTwoOverPi = 0.7978845608028654;
// Lentz's guard against a zero denominator: the smallest normal double.
constexpr double kFpMin = 2.2251e-308;
constexpr int kSeriesLimit = 100;
constexpr int kFractionLimit = 99;

// The replacement is positive whatever the sign of v; a NaN passes through, since its comparison
// is false.
double GuardTiny(double v) { return std::fabs(v) < kFpMin ? kFpMin : v; }

}  // namespace

double ErfScalar(double x, ErfKind kind) {
  const double a = std::fabs(x);
  if (!(a > 1.5)) {
    const int terms = a <= 1.5 ? static_cast<int>(9.0 * a) + 3 : 3;  // NaN: any length gives NaN
    double h = 1.0;
    // Nested from the last term inwards, so no powers or factorials are formed: the factor is the
    // ratio of term n to term n - 1, which is -x^2/3 for n = 1.
    for (int n = terms; n >= 1; --n) h = 1.0 + h * x * x * (0.5 - n) / (n * (n + 0.5));
    const double s = kTwoOverSqrtPi * h * x;
    switch (kind) {
      case ErfKind::kErf: return s;
      case ErfKind::kErfc: return 1.0 - s;
      case ErfKind::kErfcx: return std::exp(x * x) * (1.0 - s);
    }
  }
  // The continued fraction of the normal tail gives erfcx(|x|) directly;
  // at |x| = Inf it is 0 after the first step.
  const int terms = static_cast<int>(32.0 / a) + 3;
  double h = 0.0;
  // Evaluated from the innermost level outwards; |x| = 2 takes 32/2 + 3 = 19 levels and larger
  // values take fewer.
  for (int n = terms; n >= 1; --n) h = 1.0 / (n * h + kSqrt2 * a);
  const double r = kSqrtTwoOverPi * h;
  // A negative x goes through erfc(-a) = 2 - erfc(a), here multiplied by exp(a^2).
  if (kind == ErfKind::kErfcx) return x > 0 ? r : 2.0 * std::exp(x * x) - r;
  const double e = std::exp(-x * x) * r;  // erfc(|x|)
  if (kind == ErfKind::kErf) return x > 0 ? 1.0 - e : e - 1.0;
  return x > 0 ? e : 2.0 - e;
}

double ErfInvScalar(double y) {
  // At the two ends z below would be infinite and the quotient NaN, so they are answered first.
  if (y == 1.0) return std::numeric_limits<double>::infinity();
  if (y == -1.0) return -std::numeric_limits<double>::infinity();
  if (!(y > -1.0 && y < 1.0)) return std::numeric_limits<double>::quiet_NaN();
  double x;
  if (std::fabs(y) < 0.7) {
    const double z = y * y;
    x = y * (((-0.140543331 * z + 0.914624893) * z - 1.645349621) * z + 0.886226899) /
        ((((0.012229801 * z - 0.329097515) * z + 1.442710462) * z - 2.118377725) * z + 1.0);
  } else {
    // Stretches the steep end near |y| = 1: y = 0.9 gives z = sqrt(-ln 0.05) = 1.731 and a first x
    // of about 1.163.
    const double z = std::sqrt(-std::log((1.0 - std::fabs(y)) / 2.0));
    x = (((1.641345311 * z + 3.429567803) * z - 1.624906493) * z - 1.970840454) /
        ((1.6370678 * z + 3.5438892) * z + 1.0);
    if (y < 0) x = -x;
  }
  // Newton on erf(x) - y, dividing by the derivative of erf at x.
  for (int step = 0; step < 2; ++step)
    x -= (ErfScalar(x, ErfKind::kErf) - y) / (kTwoOverSqrtPi * std::exp(-x * x));
  return x;
}

double GammaScalar(double x, bool factorial) {
  static constexpr double P[8] = {-1.716185138865495,  24.76565080557592,  -379.80425647094563,
                                  629.3311553128184,   866.9662027904133,  -31451.272968848367,
                                  -36144.413418691176, 66456.14382024054};
  static constexpr double Q[8] = {-30.840230011973897, 315.35062697960416, -1015.1563674902192,
                                  -3107.771671572311,  22538.11842098015,  4755.846277527881,
                                  -134659.9598649693,  -115132.25967555349};
  static constexpr double C[7] = {-0.001910444077728,      0.00084171387781295,
                                  -0.0005952379913043012,  0.0007936507935003503,
                                  -0.0027777777777776816,  0.08333333333333333,
                                  0.0057083835261};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (!std::isfinite(x)) {
    if (!factorial) return x;
    return std::isnan(x) || x < 0 ? nan : x;
  }
  if (factorial) {
    // x! is computed as Gamma(x + 1): 5 becomes 6 and ends as 120.
    if (!(x >= 0) || std::floor(x + 0.5) != x) return nan;
    x += 1.0;
  }
  bool reflected = false;
  double r = 0.0;
  if (x <= 0) {
    const double y = -x;
    const double f = std::floor(y);
    // Reflection: Gamma(x) = pi / (sin(pi x) Gamma(1 - x)). Taking the sine of the fraction of y
    // alone keeps it exactly 0 at integers, where r becomes infinite; the parity of f restores the
    // sign. For x = -0.5, r = -pi and x becomes 1.5.
    r = kPi / std::sin(kPi * (y - f));
    if (std::fmod(f, 2.0) == 0) r = -r;
    x = y + 1.0;
    reflected = true;
  }
  // Below 1, Γ(x) = Γ(x + 1) / x, divided by x itself: x + 1 - 1 loses the
  // digits of a small x (all of them below 1e-16, which made Γ infinite).
  const double belowOneBy = x < 1.0 ? x : 0.0;
  if (x < 1.0) x += 1.0;
  double g;
  if (x < 12.0) {
    // Shifts x into [1, 2) and multiplies the steps back afterwards: 4.5 gives n = 3 and x = 1.5,
    // then g is multiplied by 1.5, 2.5 and 3.5.
    int n = static_cast<int>(std::floor(x) - 1.0);
    x -= n;
    const double z = x - 1.0;
    double num = 0.0, den = 1.0;
    for (int i = 0; i < 8; ++i) {
      num = (num + P[i]) * z;
      den = den * z + Q[i];
    }
    g = num / den + 1.0;
    if (belowOneBy != 0.0) g /= belowOneBy;
    for (; n > 0; --n) {
      g *= x;
      x += 1.0;
    }
  } else {
    // Stirling's series sums the logarithm, so only the final exp can overflow, to infinity; a
    // reflected result then becomes zero.
    const double x2 = x * x;
    double s = C[6];
    for (int i = 0; i < 6; ++i) s = s / x2 + C[i];
    s = s / x - x + 0.9189385332046728 + (x - 0.5) * std::log(x);
    g = std::exp(s);
  }
  if (factorial) return std::floor(g + 0.5);
  return reflected ? r / g : g;
}

double LogGammaScalar(double x) {
  const double t = (x + 0.5) * std::log(x + 5.5) - x - 5.5;
  const double s = 1.000000000190015 + 76.18009172947146 / (x + 1) - 86.50532032941677 / (x + 2) +
                   24.01409824083091 / (x + 3) - 1.231739572450155 / (x + 4) +
                   0.1208650973866179e-2 / (x + 5) - 0.5395239384953e-5 / (x + 6);
  return std::log(2.5066282746310007 / x * s) + t;
}

bool IncompleteGammaScalar(double a, double x, double* out) {
  const double factor = std::exp(-x + a * std::log(x) - LogGammaScalar(a));
  // The series suits small x. For a = x = 1 it sums 1 + 1/2 + 1/6 + ... = e - 1, and the factor
  // 1/e makes that 0.632.
  if (a + 1.0 > x) {
    double del = 1.0 / a, sum = del, ap = a;
    for (int n = 0; n < kSeriesLimit; ++n) {
      ap += 1.0;
      del *= x / ap;
      sum += del;
      if (std::fabs(sum) * kEpsilon > std::fabs(del)) {
        *out = sum * factor;
        return true;
      }
    }
    return false;
  }
  // The fraction yields the upper tail, hence 1 - factor * h at the end. The huge c stands for an
  // infinite start, so that an / c vanishes in the first step.
  double b = x + 1.0 - a, c = 1.0 / kFpMin, d = 1.0 / b, h = d;
  for (int i = 1; i <= kFractionLimit; ++i) {
    const double an = i * (a - i);
    b += 2.0;
    d = 1.0 / GuardTiny(an * d + b);
    c = GuardTiny(b + an / c);
    const double del = d * c;
    h *= del;
    if (!(std::fabs(del - 1.0) >= kEpsilon)) {  // a NaN step stops as well
      *out = 1.0 - factor * h;
      return true;
    }
  }
  return false;
}

double BetaScalar(double a, double b) {
  if (!(a >= 0) || !(b >= 0)) return std::numeric_limits<double>::quiet_NaN();
  return std::exp(LogGammaScalar(a) + LogGammaScalar(b) - LogGammaScalar(a + b));
}

bool IncompleteBetaScalar(double x, double a, double b, double* out) {
  if (!(x >= 0.0 && x <= 1.0)) {
    *out = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  // The logarithms would be infinite at 0 and 1; a zero factor gives exactly 0 there, or 1 after
  // the swap.
  const double bt = x == 0.0 || x == 1.0
                        ? 0.0
                        : std::exp(LogGammaScalar(a + b) - LogGammaScalar(a) - LogGammaScalar(b) +
                                   a * std::log(x) + b * std::log(1.0 - x));
  // Uses I_x(a, b) = 1 - I_(1-x)(b, a) where the fraction would converge slowly: x = 0.9, a = 2, b
  // = 3 exceeds 3/7 and becomes 0.1, 3, 2. The factor bt is symmetric under this swap, so it stays
  // valid.
  const bool swapped = x >= (a + 1.0) / (a + b + 2.0);
  if (swapped) {
    x = 1.0 - x;
    const double t = a;
    a = b;
    b = t;
  }
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0;
  double d = 1.0 / GuardTiny(1.0 - qab * x / qap);
  double h = d;
  for (int m = 1; m <= kFractionLimit; ++m) {
    const int m2 = 2 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 / GuardTiny(1.0 + aa * d);
    c = GuardTiny(1.0 + aa / c);
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 / GuardTiny(1.0 + aa * d);
    c = GuardTiny(1.0 + aa / c);
    // Each round applies two coefficients of the fraction, and only the second one's correction
    // decides whether to stop.
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < kEpsilon) {
      const double v = bt * h / a;
      *out = swapped ? 1.0 - v : v;
      return true;
    }
  }
  return false;
}

}  // namespace oxe
