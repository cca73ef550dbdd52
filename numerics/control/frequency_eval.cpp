/*
 * Evaluates rational and state-space models at one complex point, and builds default frequency
 * ranges and stability margins on top of such evaluations and of pole locations. A state-space
 * evaluation first solves for C (sI - A)^-1 and then multiplies by B and adds D. The margin search
 * first reduces the closed-loop polynomial to decide stability, and scans the unit circle only
 * after that test passes. The continuous margins map the loop onto the discrete search and turn
 * its angles back into frequencies. Nothing is kept between calls: the caller's work buffer is
 * carved into consecutive regions, so the size formulas and the pointer offsets must change
 * together.
 */
#include "numerics/control/frequency_eval.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "linalg/eigen.h"
#include "linalg/elimination.h"
#include "linalg/poly_roots.h"
#include "linalg/svd.h"
#include "numerics/control/lti_kernels.h"
#include "base/math_constants.h"

namespace oxe {

void EvalRationalAtComplex(const double* num, int32_t nn, const double* den, int32_t dd, double x,
                           double y, double* re, double* im) {
  double pr = num[0], pi = 0.0;
  for (int32_t i = 1; i <= nn; ++i) {
    const double t = pr * x - pi * y + num[i];
    pi = pr * y + pi * x;
    pr = t;
  }
  double qr = den[0], qi = 0.0;
  for (int32_t i = 1; i <= dd; ++i) {
    const double t = qr * x - qi * y + den[i];
    qi = qr * y + qi * x;
    qr = t;
  }
  // Dividing by the larger component of q keeps |r| <= 1 and avoids squaring q, which could
  // overflow. For p = 1 and q = 3 + 4j the second branch runs: r = 0.75, f = 1/6.25 = 0.16, giving
  // 0.12 - 0.16j.
  if (std::fabs(qi) < std::fabs(qr)) {
    const double r = qi / qr, f = 1.0 / (qr + r * qi);
    *re = f * (pr + r * pi);
    *im = f * (pi - r * pr);
  } else if (qi != 0.0) {
    const double r = qr / qi, f = 1.0 / (qi + r * qr);
    *re = f * (r * pr + pi);
    *im = f * (r * pi - pr);
  } else if (pi == 0.0) {
    *re = pr / qr;
    *im = 0.0;
  } else {
    *re = *im = std::numeric_limits<double>::quiet_NaN();
  }
}

namespace {

// X = C (sI - A)^-1 as two planes of ny x n in one buffer; work 2 n^2 + n.
void ResolventRows(const double* A, const double* C, int32_t n, int32_t ny, double x, double y,
                   double* X, double* work) {
  const int64_t nn = int64_t{n} * n;
  double* M = work;
  // The pivots follow both planes of M; the n doubles reserved there have room for n 32-bit
  // integers.
  auto* perm = reinterpret_cast<int32_t*>(M + 2 * nn);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      M[int64_t{i} * n + j] = (i == j ? x : 0.0) - A[int64_t{i} * n + j];
      M[nn + int64_t{i} * n + j] = i == j ? y : 0.0;
    }
  const int64_t xn = int64_t{ny} * n;
  std::memcpy(X, C, static_cast<size_t>(xn) * sizeof(double));
  // C is real, so the right-hand side starts with a zero imaginary plane; the solve then replaces
  // C by X in place.
  std::memset(X + xn, 0, static_cast<size_t>(xn) * sizeof(double));
  if (n > 0) SolveRightComplex(M, X, n, ny, perm);
}

}  // namespace

int64_t EvalStateSpaceWorkSize(int32_t n, int32_t ny) {
  // Two planes of M, two planes of X and n slots for pivots: n = 3 and ny = 2 need 18 + 12 + 3 =
  // 33 doubles.
  return 2 * int64_t{n} * n + 2 * int64_t{n} * ny + n;
}

void EvalStateSpaceAtComplex(const double* A, const double* B, const double* C, const double* D,
                             int32_t n, int32_t ny, double x, double y, double* re, double* im,
                             double* work) {
  double* X = work;
  const int64_t xn = int64_t{ny} * n;
  ResolventRows(A, C, n, ny, x, y, X, X + 2 * xn);
  for (int32_t j = 0; j < ny; ++j) {
    double sr = D ? D[j] : 0.0, si = 0.0;
    for (int32_t k = 0; k < n; ++k) {
      sr += X[int64_t{j} * n + k] * B[k];
      si += X[xn + int64_t{j} * n + k] * B[k];
    }
    re[j] = sr;
    im[j] = si;
  }
}

int64_t SingularValuesWorkSize(int32_t n, int32_t nu, int32_t ny) {
  const int64_t g = int64_t{ny} * nu;
  // The terms are X, the resolvent's work, G and the work of the singular value routine. The
  // second and last are used one after the other from the same start, `rest`.
  return 2 * int64_t{n} * ny + (2 * int64_t{n} * n + n) + 2 * g + (4 * g + 5 * int64_t{nu} + 1);
}

void SingularValuesAtComplex(const double* A, const double* B, const double* C, const double* D,
                             int32_t n, int32_t nu, int32_t ny, double x, double y, double* values,
                             double* work) {
  const int64_t xn = int64_t{ny} * n, g = int64_t{ny} * nu;
  double* X = work;
  double* G = X + 2 * xn;
  double* rest = G + 2 * g;
  // This must finish before the singular value call below, which overwrites `rest`; by then only G
  // is still needed.
  ResolventRows(A, C, n, ny, x, y, X, rest);
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t k = 0; k < nu; ++k) {
      double sr = D ? D[int64_t{j} * nu + k] : 0.0, si = 0.0;
      for (int32_t l = 0; l < n; ++l) {
        sr += X[int64_t{j} * n + l] * B[int64_t{l} * nu + k];
        si += X[xn + int64_t{j} * n + l] * B[int64_t{l} * nu + k];
      }
      G[int64_t{j} * nu + k] = sr;
      G[g + int64_t{j} * nu + k] = si;
    }
  SingularValuesComplex(G, G + g, ny, nu, values, rest);
}

namespace {

// The range from the squared moduli of the poles (re, im).
void RangeFromPoles(const double* re, const double* im, int32_t count, int32_t degree,
                    bool logarithmic, double* lower, double* upper) {
  double lo = 1e30, hi = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    const double m = re[i] * re[i] + im[i] * im[i];
    if (m > hi) hi = m;
    if (m < lo) lo = m;
  }
  // With every pole at the origin there is no scale to derive, so 0 to 10 is used. Otherwise the
  // ends lie a decade outside the smallest and largest modulus, except that a high degree with a
  // modulus above 1e6 gets a fixed upper end.
  if (hi == 0.0) {
    hi = 10.0;
    lo = 0.0;
  } else if (degree > 6 && hi > 1e12) {
    hi = 1e6;
    lo = 0.0;
  } else {
    lo = std::sqrt(lo) / 10.0;
    hi = 10.0 * std::sqrt(hi);
  }
  // Poles at -1 and -1000 give 0.1 to 10000, a ratio of 1e5, so the logarithmic lower end rises to
  // 1. A zero lower end makes the ratio infinite and is replaced the same way. The linear range
  // drops to 0.
  if (logarithmic) {
    if (std::fabs(hi / lo) > 1e4) lo = hi / 1e4;
  } else if (std::fabs(hi / lo) > 10.0) {
    lo = 0.0;
  }
  *lower = lo;
  *upper = hi;
}

}  // namespace

void DefaultFrequencyRangeTf(const double* den, int32_t dd, bool logarithmic, double* work,
                             double* lower, double* upper) {
  *lower = 1.0;
  *upper = 10.0;
  if (dd <= 0) return;
  double* copy = work;
  double* re = copy + dd + 1;
  double* im = re + dd;
  std::memcpy(copy, den, static_cast<size_t>(dd + 1) * sizeof(double));
  PolyRootsBairstow(copy, dd, re, im);
  RangeFromPoles(re, im, dd, dd, logarithmic, lower, upper);
}

void DefaultFrequencyRangeSs(const double* A, int32_t n, bool logarithmic, double* work,
                             double* lower, double* upper) {
  *lower = 1.0;
  *upper = 10.0;
  if (n <= 0) return;
  const int64_t nn = int64_t{n} * n;
  double* copy = work;
  double* re = copy + nn;
  double* im = re + n;
  auto* ints = reinterpret_cast<int32_t*>(im + n);
  std::memcpy(copy, A, static_cast<size_t>(nn) * sizeof(double));
  // If the eigenvalues cannot be found, the range stays at the 1 to 10 set above.
  if (!EigenvaluesReal(copy, n, ints, re, im)) return;
  RangeFromPoles(re, im, n, n, logarithmic, lower, upper);
}

bool IsSchurStable(double* p, int32_t degree) {
  int32_t skip = 0;
  while (skip <= degree && p[skip] == 0.0) ++skip;
  if (skip > degree) return true;
  p += skip;
  int32_t d = degree - skip;
  // Negating the polynomial keeps its roots and makes the leading coefficient positive, which the
  // sign test in the loop relies on.
  if (p[0] < 0)
    for (int32_t i = 0; i <= d; ++i) p[i] = -p[i];
  while (d >= 1) {
    // Subtracting b times the reversed polynomial cancels the last coefficient and turns p[0] into
    // p[0](1 - b^2), positive only while |b| < 1. For z^2 + 0.25, b = 0.25 and p[0] becomes
    // 0.9375; for z - 2, b = -2 and p[0] becomes -3, so the test fails.
    const double b = p[d] / p[0];
    for (int32_t i = 0; i < d - i; ++i) {
      const double low = p[i], high = p[d - i];
      p[i] = low - b * high;
      p[d - i] = high - b * low;
    }
    // For an even degree the middle coefficient is its own mirror image, and the pairwise loop
    // stops short of it.
    if (d % 2 == 0) p[d / 2] = (1.0 - b) * p[d / 2];
    --d;
    if (!(p[0] > 0.0)) return false;
  }
  return true;
}

namespace {

constexpr double kScanStep = 0.015707963267948967;  // pi / 200
// Running past pi lets the scan examine the interval that contains pi even when the steps do not
// land on it.
constexpr double kScanEnd = 3.173008580125691;      // pi + 2 step
// Twenty halvings shrink one scan step to about 1.5e-8 radians.
constexpr int kBisections = 20;

struct Loop {
  const double* num;
  int32_t nn;
  const double* den;
  int32_t dd;
  void At(double theta, double* re, double* im) const {
    EvalRationalAtComplex(num, nn, den, dd, std::cos(theta), std::sin(theta), re, im);
  }
};

// A crossing of the real axis at re (angle theta): the critical gain -1/re
// widens the margins.
void UpdateGainMargins(double re, double theta, bool* set, StabilityMargins* m) {
  const double k = -1.0 / re;
  if (!*set) {
    m->gain[0] = m->gain[1] = k;
    m->gainAngle[0] = m->gainAngle[1] = theta;
    *set = true;
    return;
  }
  // Comparing positions on the axis instead of gains lets an infinite margin stand for a crossing
  // at 0. From gain[1] = infinity, re = -0.5 passes 0 > -0.5 and -0.5 > -1, so gain[1] becomes 2;
  // a later re = -0.1 leaves it at 2.
  if (-1.0 / m->gain[1] > re && (re > -1.0 || m->gain[1] < 1.0)) {
    m->gain[1] = k;
    m->gainAngle[1] = theta;
  } else if (-1.0 / m->gain[0] < re && (m->gain[0] > 1.0 || re < 1.0)) {
    m->gain[0] = k;
    m->gainAngle[0] = theta;
  }
}

}  // namespace

bool DiscreteStabilityMargins(const double* den, int32_t dd, const double* num, int32_t nn,
                              StabilityMargins* margins, double* work) {
  std::memcpy(work, den, static_cast<size_t>(dd + 1) * sizeof(double));
  // Forms den + num, the closed-loop polynomial, aligned at the constant term. nn <= dd is
  // required or the index goes negative; with dd = 2 and nn = 0, num[0] is added to work[2].
  for (int32_t i = 0; i <= nn; ++i) work[dd - nn + i] += num[i];
  // The test consumes `work`, and a refusal here leaves *margins unwritten.
  if (!IsSchurStable(work, dd)) return false;
  const Loop loop{num, nn, den, dd};
  StabilityMargins m;
  bool set = false;
  double sum = 0.0, sumAbs = 0.0;
  for (int32_t i = 0; i <= dd; ++i) {
    sum += den[i];
    sumAbs += std::fabs(den[i]);
  }
  // Starting one step before zero makes theta = 0 the first scanned point, where the response is
  // real and counts as a crossing.
  double theta = -kScanStep;
  // The coefficient sum is den(1), judged relative to the coefficients' size: z - 1 gives 0/2,
  // while z - 0.5 gives 0.5/1.5.
  if (std::fabs(sum) / sumAbs < 1e-6) {
    // A pole at z = 1: the gain is unbounded at zero frequency.
    theta = kScanStep;
    m.gain[0] = -std::numeric_limits<double>::infinity();
    m.gain[1] = std::numeric_limits<double>::infinity();
    m.gainAngle[0] = 0.0;
    m.gainAngle[1] = kPi;
    set = true;
  }
  double re = 0.0, im = 0.0;
  loop.At(theta, &re, &im);
  bool negative = im < 0;
  bool inside = re * re + im * im < 1;
  for (theta += kScanStep; theta <= kScanEnd; theta += kScanStep) {
    loop.At(theta, &re, &im);
    // The sign changes only once im has passed zero by kEpsilon, so rounding noise along the real
    // axis is not taken for a string of crossings.
    const double threshold = negative ? kEpsilon : -kEpsilon;
    const bool negativeNow = im < threshold;
    const bool insideNow = re * re + im * im < 1;
    if (negativeNow != negative || im == 0.0) {
      double at = theta;
      if (im == 0.0) {
        // Exactly on the axis: this point is the crossing.
      } else if (theta >= kPi) {
        // z = -1 is entered exactly, since the sine of the rounded pi is not zero.
        at = kPi;
        EvalRationalAtComplex(num, nn, den, dd, -1.0, 0.0, &re, &im);
      } else {
        double lo = theta - kScanStep, hi = theta;
        for (int k = 0; k < kBisections; ++k) {
          const double mid = (lo + hi) / 2;
          double r = 0.0, i = 0.0;
          loop.At(mid, &r, &i);
          // `hi` keeps the sign seen at the end of the step and `lo` the earlier one, so the
          // crossing stays between them.
          if ((i < 0) == negativeNow) hi = mid;
          else lo = mid;
        }
        at = (lo + hi) / 2;
        loop.At(at, &re, &im);
      }
      UpdateGainMargins(re, at, &set, &m);
    }
    if (insideNow != inside) {
      double lo = theta - kScanStep, hi = theta;
      for (int k = 0; k < kBisections; ++k) {
        const double mid = (lo + hi) / 2;
        double r = 0.0, i = 0.0;
        loop.At(mid, &r, &i);
        if ((r * r + i * i < 1) == insideNow) hi = mid;
        else lo = mid;
      }
      const double at = (lo + hi) / 2;
      double r = 0.0, i = 0.0;
      loop.At(at, &r, &i);
      // The angle between the response and -1: a response of -j gives pi/2. It is at most pi, so
      // the first crossing found replaces the initial 10.
      const double c = std::fabs(std::atan2(-i, -r));
      if (c < m.phaseMargin) {
        m.phaseMargin = c;
        m.phaseAngle = at;
      }
    }
    negative = negativeNow;
    inside = insideNow;
  }
  EvalRationalAtComplex(num, nn, den, dd, -1.0, 0.0, &re, &im);
  UpdateGainMargins(re, kPi, &set, &m);
  const double inf = std::numeric_limits<double>::infinity();
  // A crossing at re = 0 gives an infinity whose sign follows the sign of that zero; the two ends
  // are set to a fixed sign here.
  if (std::isinf(m.gain[0])) m.gain[0] = -inf;
  if (std::isinf(m.gain[1])) m.gain[1] = inf;
  for (double& g : m.gain)
    if (std::isfinite(g) && std::fabs(g) < kEpsilon * den[0] && std::fabs(g) < kEpsilon) g = 0.0;
  *margins = m;
  return true;
}

bool ContinuousStabilityMargins(const double* den, int32_t dd, const double* num, int32_t nn,
                                StabilityMargins* margins, double* work) {
  double* denz = work + dd + 1;
  double* numz = denz + dd + 1;
  SubstitutePolynomialMobius(num, nn, den, dd, 1.0, -1.0, 1.0, 1.0, true, numz, denz, work);
  // Both mapped polynomials have dd + 1 coefficients, hence dd as the numerator's degree too.
  // `work` was scratch for the mapping and is now free for the closed-loop polynomial.
  if (!DiscreteStabilityMargins(denz, dd, numz, dd, margins, work)) return false;
  margins->phaseAngle = std::tan(margins->phaseAngle / 2);
  // On the circle s = j tan(theta/2), so pi/2 becomes frequency 1. Pi is caught by comparison
  // because tan of the rounded pi/2 is a large finite number, not infinity.
  for (double& a : margins->gainAngle)
    a = a == kPi ? std::numeric_limits<double>::infinity() : std::tan(a / 2);
  return true;
}

}  // namespace oxe
