// Square root, logarithm and powers of a complex upper-triangular matrix
// that stay right where the Parlett recurrence fails: the square-root
// recurrence divides by r_ii + r_jj, which vanishes only for two zero roots,
// and the logarithm never divides by a difference of eigenvalues at all.
#include "linalg/dense_common.h"
#include "linalg/triangular_roots.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>

#include "linalg/matrix_functions.h"

namespace oxe {
namespace {

using dense::kEps;

using Complex = std::complex<double>;

// Two coupled eigenvalues closer than this part of the larger modulus make
// the Parlett recurrence lose too much of its accuracy to be kept.
constexpr double kSeparation = 0.1;
// log(I + X) by the Pade sum is accurate to rounding for ||X|| <= 1/4.
constexpr double kLogReach = 0.25;
// Every root halves the distance of the off-diagonal part from zero (in
// log2 terms) and the logarithms of the diagonal: about 1030 roots bring
// any finite T within reach; more means T is not finite.
constexpr int kMaxRoots = 1100;

// The 8-point Gauss-Legendre rule on [-1, 1], positive half: log(I + X) is
// the integral over [0, 1] of X (I + t X)^-1, and the rule is its [8/8]
// Pade approximant.
constexpr double kNodes[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                              0.9602898564975363};
constexpr double kWeights[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                0.1012285362903763};

struct RootPlanes {
  double* re;
  double* im;
  int32_t n;
  size_t at(int32_t i, int32_t j) const { return size_t(i) * n + j; }
  Complex get(int32_t i, int32_t j) const { return {re[at(i, j)], im[at(i, j)]}; }
  void set(int32_t i, int32_t j, Complex z) const {
    re[at(i, j)] = z.real();
    im[at(i, j)] = z.imag();
  }
};

Complex Get(const double* re, const double* im, size_t k) { return {re[k], im[k]}; }

Complex Root(Complex z) {
  double re = 0, im = 0;
  PrincipalSqrt(z.real(), z.imag(), &re, &im);
  return {re, im};
}

// The largest column sum of |T - I| over the upper triangle.
double DistanceFromIdentity(const RootPlanes& t) {
  double largest = 0;
  for (int32_t j = 0; j < t.n; ++j) {
    double sum = 0;
    for (int32_t i = 0; i <= j; ++i) sum += std::abs(t.get(i, j) - (i == j ? 1.0 : 0.0));
    if (!(sum <= largest)) largest = sum;  // a NaN sticks
  }
  return largest;
}

// The 1-norm of an upper triangle.
double UpperNorm(const double* re, const double* im, int32_t n) {
  double largest = 0;
  for (int32_t j = 0; j < n; ++j) {
    double sum = 0;
    for (int32_t i = 0; i <= j; ++i) sum += std::abs(Get(re, im, size_t(i) * n + j));
    if (sum > largest) largest = sum;
  }
  return largest;
}

// The relative residual for the accuracy outputs; a zero T is matched
// exactly by a zero result.
double Clamped(double residual, double norm) {
  if (residual == 0) return kEps;
  const double relative = residual / norm;
  if (!(relative <= 1.0)) return 1.0;  // also NaN
  return relative < kEps ? kEps : relative;
}

// X := log(I + X) by the Pade sum, column by column from the last: column c
// of each (I + x X)^-1 X needs X's columns up to c only, so the result can
// replace X's columns behind the one being done. scratch: 4n doubles.
void LogOfIdentityPlus(const RootPlanes& x, double* scratch) {
  const int32_t n = x.n;
  double* yr = scratch;
  double* yi = yr + n;
  double* sr = yi + n;
  double* si = sr + n;
  for (int32_t c = n - 1; c >= 0; --c) {
    for (int32_t i = 0; i <= c; ++i) sr[i] = si[i] = 0;
    for (int node = 0; node < 8; ++node) {
      const double t = node < 4 ? (1 - kNodes[node]) / 2 : (1 + kNodes[node - 4]) / 2;
      const double w = kWeights[node < 4 ? node : node - 4] / 2;
      for (int32_t i = c; i >= 0; --i) {
        Complex sum = x.get(i, c);
        for (int32_t k = i + 1; k <= c; ++k) sum -= t * x.get(i, k) * Get(yr, yi, k);
        const Complex y = sum / (1.0 + t * x.get(i, i));
        yr[i] = y.real();
        yi[i] = y.imag();
        sr[i] += w * y.real();
        si[i] += w * y.imag();
      }
    }
    for (int32_t i = 0; i <= c; ++i) x.set(i, c, {sr[i], si[i]});
  }
}

}  // namespace

void PrincipalSqrt(double a, double b, double* re, double* im) {
  if (a == 0 && b == 0) {
    *re = 0;
    *im = 0;
    return;
  }
  const double h = std::fabs(a) >= std::fabs(b) ? std::fabs(a) * std::sqrt((b / a) * (b / a) + 1)
                                                : std::fabs(b) * std::sqrt((a / b) * (a / b) + 1);
  if (a > 0) {
    *re = std::sqrt((h + a) / 2);
    *im = b / 2 / *re;
  } else {
    double w = std::sqrt((h - a) / 2);
    if (b < 0) w = -w;
    *im = w;
    *re = b / 2 / w;
  }
}

bool ParlettSeparates(const double* Tr, const double* Ti, int32_t n, uint8_t* coupled) {
  auto at = [n](int32_t i, int32_t j) { return size_t(i) * n + j; };
  auto nonzero = [&](int32_t i, int32_t j) { return Tr[at(i, j)] != 0 || Ti[at(i, j)] != 0; };
  for (int32_t k = 1; k < n; ++k) {
    const Complex tkk = Get(Tr, Ti, at(k, k));
    for (int32_t i = 0; i < k; ++i) {
      bool linked = nonzero(i, k);
      for (int32_t m = i + 1; m < k && !linked; ++m) linked = coupled[at(i, m)] && nonzero(m, k);
      coupled[at(i, k)] = linked ? 1 : 0;
      if (!linked) continue;
      const Complex tii = Get(Tr, Ti, at(i, i));
      const double gap = std::abs(tkk - tii);
      const double larger = std::fmax(std::abs(tkk), std::abs(tii));
      if (gap == 0 || gap < kSeparation * larger) return false;
    }
  }
  return true;
}

bool TriangularSqrt(double* Tr, double* Ti, int32_t n) {
  const RootPlanes t{Tr, Ti, n};
  for (int32_t j = 0; j < n; ++j) {
    const Complex rjj = Root(t.get(j, j));
    t.set(j, j, rjj);
    for (int32_t i = j - 1; i >= 0; --i) {
      Complex sum = t.get(i, j);
      for (int32_t k = i + 1; k < j; ++k) sum -= t.get(i, k) * t.get(k, j);
      const Complex divisor = t.get(i, i) + rjj;
      if (divisor == 0.0) {
        // Two zero roots: only a zero element has a root here.
        if (sum != 0.0) return false;
        t.set(i, j, 0.0);
      } else {
        t.set(i, j, sum / divisor);
      }
    }
  }
  return true;
}

bool TriangularLog(double* Tr, double* Ti, int32_t n, double* scratch) {
  const RootPlanes t{Tr, Ti, n};
  double* logRe = scratch;
  double* logIm = scratch + n;
  for (int32_t k = 0; k < n; ++k) {
    const Complex z = t.get(k, k);
    if (z == 0.0 || !std::isfinite(z.real()) || !std::isfinite(z.imag())) return false;
    logRe[k] = std::log(std::abs(z));
    logIm[k] = std::arg(z);
  }
  int roots = 0;
  for (;;) {
    const double distance = DistanceFromIdentity(t);
    if (distance <= kLogReach) break;
    if (roots == kMaxRoots || std::isnan(distance)) return false;
    TriangularSqrt(Tr, Ti, n);  // no zero diagonal element: it cannot fail
    ++roots;
  }
  for (int32_t k = 0; k < n; ++k) Tr[t.at(k, k)] -= 1;
  LogOfIdentityPlus(t, scratch + 2 * size_t(n));
  const double scale = std::ldexp(1.0, roots);
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < j; ++i) t.set(i, j, scale * t.get(i, j));
    t.set(j, j, {logRe[j], logIm[j]});
  }
  return true;
}

bool TriangularPower(double* T, int32_t n, double pr, double pi, double* F, double* scratch) {
  const size_t nn = size_t(n) * n;
  const RootPlanes t{T, T + nn, n};
  const RootPlanes f{F, F + nn, n};
  double* diagonal = scratch;  // F's given diagonal, n complex values
  for (int32_t k = 0; k < n; ++k) {
    diagonal[k] = F[f.at(k, k)];
    diagonal[n + k] = F[nn + f.at(k, k)];
  }
  double* work = scratch + 2 * size_t(n);
  if (!TriangularLog(t.re, t.im, n, work)) return false;
  const Complex p{pr, pi};
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) t.set(i, j, j < i ? Complex{} : p * t.get(i, j));
  }
  ExpmComplex(T, n, F, work);
  for (int32_t k = 0; k < n; ++k) {
    F[f.at(k, k)] = diagonal[k];
    F[nn + f.at(k, k)] = diagonal[n + k];
    for (int32_t j = 0; j < k; ++j) f.set(k, j, 0.0);  // exp keeps T triangular
  }
  return true;
}

double TriangularSqrtResidual(const double* Tr, const double* Ti, const double* Rr,
                              const double* Ri, int32_t n) {
  double largest = 0;
  for (int32_t j = 0; j < n; ++j) {
    double sum = 0;
    for (int32_t i = 0; i <= j; ++i) {
      Complex square = 0;
      for (int32_t k = i; k <= j; ++k)
        square += Get(Rr, Ri, size_t(i) * n + k) * Get(Rr, Ri, size_t(k) * n + j);
      sum += std::abs(square - Get(Tr, Ti, size_t(i) * n + j));
    }
    if (!(sum <= largest)) largest = sum;
  }
  return Clamped(largest, UpperNorm(Tr, Ti, n));
}

double TriangularLogResidual(const double* Tr, const double* Ti, const double* Lr,
                             const double* Li, int32_t n, double* scratch) {
  const size_t nn = size_t(n) * n;
  double* l = scratch;  // L as one buffer, upper triangle only
  double* e = l + 2 * nn;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const size_t k = size_t(i) * n + j;
      l[k] = j < i ? 0 : Lr[k];
      l[nn + k] = j < i ? 0 : Li[k];
    }
  }
  ExpmComplex(l, n, e, e + 2 * nn);
  double largest = 0;
  for (int32_t j = 0; j < n; ++j) {
    double sum = 0;
    for (int32_t i = 0; i <= j; ++i) {
      const size_t k = size_t(i) * n + j;
      sum += std::abs(Get(e, e + nn, k) - Get(Tr, Ti, k));
    }
    if (!(sum <= largest)) largest = sum;
  }
  return Clamped(largest, UpperNorm(Tr, Ti, n));
}

}  // namespace oxe
