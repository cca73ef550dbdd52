// Polynomial roots by Laguerre's method with deflation, and through the
// eigenvalues of the companion matrix.
#include "linalg/dense_common.h"
#include "linalg/poly_roots.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "linalg/eigen.h"
#include "linalg/schur.h"

namespace oxe {
namespace {

using dense::kNaN;

// Coefficients are stored highest power first, c[0] being the leading one. The iterative finders
// run Laguerre steps from several starts, divide out the root found and go on with the shorter
// polynomial, filling re and im from the end towards the front. The companion finders take
// eigenvalues instead and fall back on the iterative ones when the matrix is not finite or its
// reduction fails. A start counts as failed when it does not converge or ends at NaN, and roots
// that stay unknown are set to NaN.
constexpr int kMaxRootSteps = 200;
constexpr int kMaxStarts = 30;
constexpr double kStartTolerance = 1e-7;

struct ComplexPair {
  double re;
  double im;
};

ComplexPair Mul(ComplexPair a, ComplexPair b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// u / w, scaled by the larger part of w.
ComplexPair Div(ComplexPair u, ComplexPair w) {
  // The ratio r is at most 1 in size and no part of w is squared, which avoids needless overflow.
  // A zero w takes the second branch, where 0/0 makes both parts NaN; ComplexStep relies on this
  // to notice a vanished denominator.
  if (std::fabs(w.re) > std::fabs(w.im)) {
    const double r = w.im / w.re, d = w.re + w.im * r;
    return {(u.re + u.im * r) / d, (u.im - u.re * r) / d};
  }
  const double r = w.re / w.im, d = w.im + w.re * r;
  return {(u.re * r + u.im) / d, (u.im * r - u.re) / d};
}

// The tolerance shrinks with the degree down to a floor of 1e-9. With kStartTolerance, degree 4
// gives about 1.8e-9, and from degree 5 on the floor applies.
double ToleranceFor(double tolerance, int32_t n) {
  const double eps = tolerance * std::exp(-double(n));
  return eps < 1e-9 ? 1e-9 : eps;
}

// sqrt of D, the sign chosen so that p' + s has the larger magnitude.
ComplexPair LaguerreRootTerm(ComplexPair D, ComplexPair dp) {
  ComplexPair s{0.0, 0.0};
  // A zero D keeps s at zero, since the divisions below would be 0/0. Otherwise the larger part of
  // the root comes from the square root, free of cancellation, and the other from D.im: D = 3 + 4i
  // has mag 5 and gives 2 + i.
  if (D.re != 0.0 || D.im != 0.0) {
    const double mag = std::hypot(D.re, D.im);
    if (D.re >= 0.0) {
      s.re = std::sqrt((mag + D.re) / 2.0);
      s.im = D.im / (2.0 * s.re);
    } else {
      s.im = std::sqrt((mag - D.re) / 2.0);
      s.re = D.im / (2.0 * s.im);
    }
  }
  // The sum is the real part of p' times the conjugate of s; when it is negative, p' and s point
  // apart and adding them would shrink the step's denominator.
  if (dp.re * s.re + dp.im * s.im < 0.0) s = {-s.re, -s.im};
  return s;
}

// p, p', p'' at z for complex coefficients (ci may be null).
void Evaluate(const double* cr, const double* ci, int32_t n, ComplexPair z, ComplexPair& p, ComplexPair& dp,
              ComplexPair& d2p) {
  p = {cr[0], ci ? ci[0] : 0.0};
  dp = {0.0, 0.0};
  ComplexPair half{0.0, 0.0};
  for (int32_t k = 1; k <= n; ++k) {
    // Horner's scheme for p, p' and p''/2 together. The three products use the old values, and the
    // updates run from half to p because each adds the previous value of the next one. For x^2 at
    // z = 3 this ends with p = 9, p' = 6 and half = 1.
    const ComplexPair h = Mul(half, z), d = Mul(dp, z), q = Mul(p, z);
    half = {h.re + dp.re, h.im + dp.im};
    dp = {d.re + p.re, d.im + p.im};
    p = {q.re + cr[k], q.im + (ci ? ci[k] : 0.0)};
  }
  d2p = {2.0 * half.re, 2.0 * half.im};
}

// One complex Laguerre step from z; true when converged.
bool ComplexStep(int32_t n, ComplexPair p, ComplexPair dp, ComplexPair s, double eps, ComplexPair& z) {
  const ComplexPair a = Div({n * p.re, n * p.im}, {dp.re + s.re, dp.im + s.im});
  if (std::isnan(a.re) || std::isnan(a.im)) {
    // The iteration cannot go on; the point becomes NaN so that the start
    // counts as failed instead of leaving the start point as a root.
    z = {kNaN, kNaN};
    return true;
  }
  // A step below eps in both parts ends the iteration without being applied.
  if (std::fabs(a.re) < eps && std::fabs(a.im) < eps) return true;
  z = {z.re - a.re, z.im - a.im};
  return false;
}

// The quantity under the square root of the Laguerre step n p / (p' + s). For x^2 - 1 at x = 2, p
// = 3, p' = 4 and p'' = 2 give 16 - 12 = 4, so s = 2 and the step is 6/6 = 1, which lands on the
// root 1.
ComplexPair LaguerreTerm(int32_t n, ComplexPair p, ComplexPair dp, ComplexPair d2p) {
  const double m = n - 1.0;
  const ComplexPair dp2 = Mul(dp, dp), pp = Mul(p, d2p);
  return {m * (m * dp2.re - n * pp.re), m * (m * dp2.im - n * pp.im)};
}

void FillNaN(double* re, double* im, int32_t count) {
  for (int32_t i = 0; i < count; ++i) re[i] = im[i] = kNaN;
}

}  // namespace

// The sign of y on entry selects the mode: negative starts in real arithmetic at x, anything else
// starts in complex arithmetic at x + iy. The callers here read a negative y on return as a single
// real root.
uint8_t LaguerreRoot(const double* c, int32_t n, double* x, double* y, double tolerance) {
  const double eps = ToleranceFor(tolerance, n);
  bool complexMode = !(*y < 0.0);
  ComplexPair z{*x, *y};
  bool converged = false;
  for (int step = 0; step < kMaxRootSteps && !converged; ++step) {
    ComplexPair p, dp, d2p;
    if (!complexMode) {
      Evaluate(c, nullptr, n, {z.re, 0.0}, p, dp, d2p);
      const double D = LaguerreTerm(n, p, dp, d2p).re;
      // The square root is imaginary, so real arithmetic cannot go on; the rest of this run stays
      // complex.
      if (D < 0.0) {
        complexMode = true;
        converged = ComplexStep(n, {p.re, 0.0}, {dp.re, 0.0}, {0.0, std::sqrt(-D)}, eps, z);
        continue;
      }
      // s takes the sign of p', so the two cannot cancel. Their sum is zero only when both are,
      // and the step is then set to 0 instead of dividing by zero.
      const double s = dp.re < 0.0 ? -std::sqrt(D) : std::sqrt(D);
      const double a = dp.re + s == 0.0 ? 0.0 : n * p.re / (dp.re + s);
      if (std::fabs(a) < eps) {
        converged = true;
      } else {
        z.re -= a;
      }
      continue;
    }
    Evaluate(c, nullptr, n, z, p, dp, d2p);
    const ComplexPair s = LaguerreRootTerm(LaguerreTerm(n, p, dp, d2p), dp);
    converged = ComplexStep(n, p, dp, s, eps, z);
  }
  *x = z.re;
  *y = z.im;
  if (complexMode && std::fabs(*y) >= eps) {
    // The classification of a complex point as a conjugate pair.
    const double r = *x * *x + *y * *y;
    double b = c[0], a = c[1];
    for (int32_t j = 0; j <= n - 2; ++j) {
      const double previous = b;
      a = c[j + 2] - r * previous;
      b = c[j + 1] + 2.0 * *x * previous;
    }
    if (std::fabs(a) + std::fabs(b) >= 1e-9 * c[0]) {
      *y = std::fabs(*y);
    } else {
      *y = -1.0;
    }
  } else {
    *y = -1.0;
  }
  return converged ? 1 : 0;
}

// Here y is a plain coordinate, not a flag, so a start with y = -1 is the point x - i. Roots of
// complex coefficients need not come in conjugate pairs, so x and y are returned as they stand.
uint8_t LaguerreRootComplex(const double* cr, const double* ci, int32_t n, double* x, double* y,
                            double tolerance) {
  const double eps = ToleranceFor(tolerance, n);
  ComplexPair z{*x, *y};
  bool converged = false;
  for (int step = 0; step < kMaxRootSteps && !converged; ++step) {
    ComplexPair p, dp, d2p;
    Evaluate(cr, ci, n, z, p, dp, d2p);
    const ComplexPair s = LaguerreRootTerm(LaguerreTerm(n, p, dp, d2p), dp);
    converged = ComplexStep(n, p, dp, s, eps, z);
  }
  *x = z.re;
  *y = z.im;
  return converged ? 1 : 0;
}

// Destroys c. Returns 1 when a conjugate pair was stored, otherwise 0.
uint8_t PolyRootsBairstow(double* c, int32_t n, double* re, double* im) {
  if (n <= 0) return 0;
  for (int32_t k = 1; k <= n; ++k) c[k] /= c[0];
  c[0] = 1.0;
  // A zero constant term means a root at 0, and dropping it divides by x. For x^3 - x^2 this fills
  // slots 2 and 1 with zeros and leaves x - 1.
  while (n > 0 && c[n] == 0.0) {
    re[n - 1] = im[n - 1] = 0.0;
    --n;
  }
  uint8_t pair = 0;
  while (n > 2) {
    double x = 1.0, y = -1.0;
    bool found = false;
    for (int start = 0; start < kMaxStarts && !found; ++start) {
      x = start == 0 ? 1.0 : double(start);
      y = -1.0;
      // The NaN test on x is needed even after success: ComplexStep reports a NaN point as
      // converged, and LaguerreRoot then returns -1 in y.
      found = LaguerreRoot(c, n, &x, &y, kStartTolerance) && !std::isnan(x) && !std::isnan(y);
    }
    if (!found) {
      // No start converged: the roots left are unknown.
      FillNaN(re, im, n);
      return pair;
    }
    if (y >= 0.0) {
      re[n - 1] = re[n - 2] = x;
      im[n - 1] = y;
      im[n - 2] = -y;
      pair = 1;
      const double r = x * x + y * y;
      // Divides by t^2 - 2x t + r in place; k must ascend because c[k] has to be a finished
      // quotient coefficient. For 1, -2, 1, -2 and the pair 0 +- i the quotient is 1, -2; the last
      // two entries hold the remainder and drop out with n.
      for (int32_t k = 0; k <= n - 2; ++k) {
        c[k + 1] += 2.0 * x * c[k];
        c[k + 2] -= r * c[k];
      }
      n -= 2;
    } else {
      re[n - 1] = x;
      im[n - 1] = 0.0;
      // Synthetic division by t - x: 1, -6, 11, -6 with x = 1 becomes 1, -5, 6 and remainder 0.
      for (int32_t k = 0; k <= n - 1; ++k) c[k + 1] += x * c[k];
      n -= 1;
    }
  }
  if (n == 1) {
    re[0] = -c[1] / c[0];
    im[0] = 0.0;
  } else if (n == 2) {
    const double D = c[1] * c[1] - 4.0 * c[0] * c[2];
    if (D >= 0.0) {
      re[0] = (-c[1] + std::sqrt(D)) / (2.0 * c[0]);
      re[1] = (-c[1] - std::sqrt(D)) / (2.0 * c[0]);
      im[0] = im[1] = 0.0;
    } else {
      re[0] = re[1] = -c[1] / (2.0 * c[0]);
      const double s = std::sqrt(-D);
      // A root of -D below 1e-7 is taken as rounding noise, and the two roots become one double
      // real root.
      if (s >= 1e-7) {
        im[0] = s / (2.0 * c[0]);
        im[1] = -s / (2.0 * c[0]);
        pair = 1;
      } else {
        im[0] = im[1] = 0.0;
      }
    }
  }
  return pair;
}

void PolyRootsComplexLaguerre(double* cr, double* ci, int32_t n, double* re, double* im) {
  if (n <= 0) return;
  bool real = true;
  // An imaginary part too small to change the real part when added counts as zero, for example
  // 1e-17 beside 1. A zero real part needs an exactly zero imaginary part.
  for (int32_t k = 0; k <= n && real; ++k) real = cr[k] + ci[k] == cr[k];
  if (real) {
    PolyRootsBairstow(cr, n, re, im);
    return;
  }
  while (n > 0 && cr[n] == 0.0 && ci[n] == 0.0) {
    re[n - 1] = im[n - 1] = 0.0;
    --n;
  }
  while (n > 1) {
    double x = 1.0, y = -1.0;
    bool found = false;
    for (int start = 0; start < kMaxStarts && !found; ++start) {
      x = start == 0 ? 1.0 : double(start);
      y = -1.0;
      found = LaguerreRootComplex(cr, ci, n, &x, &y, kStartTolerance) && !std::isnan(x) &&
              !std::isnan(y);
    }
    if (!found) {
      FillNaN(re, im, n);
      return;
    }
    re[n - 1] = x;
    im[n - 1] = y;
    // Divides by t - (x + iy), with k ascending so that c[k] is final when used. The leading
    // coefficient stays as given, which is why the last root below divides by it.
    for (int32_t k = 0; k <= n - 1; ++k) {
      const ComplexPair t = Mul({x, y}, {cr[k], ci[k]});
      cr[k + 1] += t.re;
      ci[k + 1] += t.im;
    }
    --n;
  }
  if (n == 1) {
    const ComplexPair r = Div({-cr[1], -ci[1]}, {cr[0], ci[0]});
    re[0] = r.re;
    im[0] = r.im;
  }
}

// scratch holds the n-by-n matrix followed by the integer work area of the eigenvalue routine.
// Returns 1 when a root has a nonzero or NaN imaginary part.
uint8_t PolyRootsCompanionReal(double* c, int32_t n, double* re, double* im, double* scratch) {
  while (n > 0 && c[n] == 0.0) {
    re[n - 1] = im[n - 1] = 0.0;
    --n;
  }
  if (n <= 0) return 0;
  if (n == 1) {
    re[0] = -c[1] / c[0];
    im[0] = 0.0;
    return 0;
  }
  double* A = scratch;
  std::memset(A, 0, sizeof(double) * size_t(n) * n);
  // The first row and the ones below the diagonal give a matrix whose characteristic polynomial is
  // p / c[0]. For 1, -5, 6 it is [5 -6; 1 0], with trace 5 and determinant 6, so the eigenvalues
  // are 2 and 3.
  for (int32_t i = 0; i < n; ++i) A[i] = -c[i + 1] / c[0];
  for (int32_t i = 0; i + 1 < n; ++i) A[size_t(i + 1) * n + i] = 1.0;
  // A zero leading coefficient or non-finite coefficients make the
  // eigenvalues meaningless; the iterative finder reports them as such.
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(A[i])) return PolyRootsBairstow(c, n, re, im);
  }
  // c has not been changed so far, so the iterative finder starts from the caller's coefficients,
  // and the zero roots already stored beyond n stay.
  if (!EigenvaluesReal(A, n, reinterpret_cast<int32_t*>(A + size_t(n) * n), re, im)) {
    return PolyRootsBairstow(c, n, re, im);
  }
  for (int32_t i = 0; i < n; ++i) {
    if (im[i] != 0.0) return 1;  // also NaN
  }
  return 0;
}

void PolyRootsCompanionComplex(double* cr, double* ci, int32_t n, double* re, double* im,
                               double* scratch) {
  while (n > 0 && cr[n] == 0.0 && ci[n] == 0.0) {
    re[n - 1] = im[n - 1] = 0.0;
    --n;
  }
  if (n <= 0) return;
  if (n == 1) {
    const ComplexPair r = Div({-cr[1], -ci[1]}, {cr[0], ci[0]});
    re[0] = r.re;
    im[0] = r.im;
    return;
  }
  const size_t nn = size_t(n) * n;
  double* Ar = scratch;
  double* Ai = scratch + nn;
  // Clears both planes at once; the ones below the diagonal are real, so the imaginary plane gets
  // nothing outside its first row.
  std::memset(scratch, 0, sizeof(double) * 2 * nn);
  for (int32_t i = 0; i < n; ++i) {
    const ComplexPair v = Div({-cr[i + 1], -ci[i + 1]}, {cr[0], ci[0]});
    Ar[i] = v.re;
    Ai[i] = v.im;
  }
  for (int32_t i = 0; i + 1 < n; ++i) Ar[size_t(i + 1) * n + i] = 1.0;
  bool finite = true;
  for (int32_t i = 0; i < n; ++i) finite = finite && std::isfinite(Ar[i]) && std::isfinite(Ai[i]);
  // No Schur vectors are requested, as the roots need only the triangular factor. Its work area
  // starts after the two planes.
  if (!finite || !ComplexSchur(Ar, Ai, n, nullptr, nullptr, scratch + 2 * nn)) {
    PolyRootsComplexLaguerre(cr, ci, n, re, im);
    return;
  }
  // The eigenvalues of a triangular matrix are its diagonal elements.
  for (int32_t i = 0; i < n; ++i) {
    re[i] = Ar[size_t(i) * n + i];
    im[i] = Ai[size_t(i) * n + i];
  }
}

}  // namespace oxe
