// Complex Schur form: Hessenberg reduction, implicit double-shift QR sweeps
// in complex arithmetic on the lowest unreduced block of at least three rows,
// then each remaining 2-by-2 block is triangularised by one unitary
// transformation built from its own eigenvector.
#include <cmath>
#include <cstddef>

#include "linalg/dense_common.h"
#include "linalg/householder.h"
#include "linalg/scaling.h"
#include "linalg/schur.h"
#include "linalg/schur_blocks.h"

namespace oxe {

namespace {

using dense::At;
using dense::kEps;

constexpr double kComplexFinalTolerance = 4.440892098500626e-13;  // 2000 eps

// Plain complex arithmetic, written out so that every operation is the
// textbook formula (no special handling of infinities).
struct Cx {
  double re;
  double im;
};
inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator*(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cx operator*(double s, Cx a) { return {s * a.re, s * a.im}; }
inline Cx operator-(Cx a) { return {-a.re, -a.im}; }
inline Cx Conj(Cx a) { return {a.re, -a.im}; }
inline double Abs2(Cx a) { return a.re * a.re + a.im * a.im; }
inline double Abs1(Cx a) { return std::fabs(a.re) + std::fabs(a.im); }

// Element (i, j) of a matrix held as two planes.
struct SchurPlanes {
  double* re;
  double* im;
  int32_t n;
  Cx Get(int32_t i, int32_t j) const { return {re[At(n, i, j)], im[At(n, i, j)]}; }
  void Set(int32_t i, int32_t j, Cx v) const {
    re[At(n, i, j)] = v.re;
    im[At(n, i, j)] = v.im;
  }
  bool IsFinite(int32_t i, int32_t j) const {
    return std::isfinite(re[At(n, i, j)]) && std::isfinite(im[At(n, i, j)]);
  }
  bool IsZero(int32_t i, int32_t j) const {
    return re[At(n, i, j)] == 0.0 && im[At(n, i, j)] == 0.0;
  }
};

// The principal square root, with the modulus computed without overflow.
Cx CxPrincipalSqrt(Cx z) {
  const double ar = std::fabs(z.re), ai = std::fabs(z.im);
  double m = 0.0;
  if (ar >= ai) {
    if (ar != 0.0) m = ar * std::sqrt(1.0 + (ai / ar) * (ai / ar));
  } else {
    m = ai * std::sqrt(1.0 + (ar / ai) * (ar / ai));
  }
  if (m == 0.0) return {0.0, 0.0};
  Cx s;
  if (z.re > 0.0) {
    s.re = std::sqrt((m + z.re) / 2.0);
    s.im = (z.im / 2.0) / s.re;
  } else {
    s.im = std::sqrt((m - z.re) / 2.0);
    if (z.im < 0.0) s.im = -s.im;
    s.re = (z.im / 2.0) / s.im;
  }
  return s;
}

// Columns j-1, j of all rows := (e col j-1 + conj(g) col j, -g col j-1 +
// conj(e) col j).
void TransformColumns(const SchurPlanes& M, int32_t j, Cx e, Cx g) {
  for (int32_t i = 0; i < M.n; ++i) {
    const Cx left = M.Get(i, j - 1), right = M.Get(i, j);
    M.Set(i, j - 1, e * left + Conj(g) * right);
    M.Set(i, j, -g * left + Conj(e) * right);
  }
}

// Triangularises the 2-by-2 block at rows and columns j-1, j: the new first
// basis vector is the block's eigenvector (E, conj(c)) / N, E chosen as the
// larger-magnitude root so that nothing cancels.
void TriangulariseBlock(const SchurPlanes& A, const SchurPlanes* U, int32_t j) {
  const Cx a = A.Get(j - 1, j - 1), b = A.Get(j - 1, j), c = A.Get(j, j - 1), d = A.Get(j, j);
  // w = conj(c) / c, a number of modulus one.
  Cx w;
  const double cr2 = c.re * c.re, ci2 = c.im * c.im;
  w.re = (cr2 - ci2) / (cr2 + ci2);
  w.im = (c.re == 0.0 || c.im == 0.0) ? 0.0 : -2.0 / (c.im / c.re + c.re / c.im);
  const Cx D = (a - d) * w;
  const Cx P = Conj(c) * w;
  const Cx delta = D * D + 4.0 * (P * b);
  const Cx S = CxPrincipalSqrt(delta);
  const Cx E = D.re < 0.0 ? 0.5 * (D - S) : 0.5 * (D + S);
  const double norm = std::sqrt(Abs2(E) + Abs2(c));
  const Cx e = {E.re / norm, E.im / norm};
  const Cx g = {c.re / norm, c.im / norm};
  TransformColumns(A, j, e, g);
  for (int32_t col = 0; col < A.n; ++col) {
    const Cx upper = A.Get(j - 1, col), lower = A.Get(j, col);
    A.Set(j - 1, col, Conj(e) * upper + g * lower);
    A.Set(j, col, -Conj(g) * upper + e * lower);
  }
  if (U != nullptr) TransformColumns(*U, j, e, g);
}

}  // namespace

void DoubleShiftSweepComplex(double* Ar, double* Ai, int32_t n, int32_t b, int32_t k, double shift,
                             double* Ur, double* Ui) {
  const SchurPlanes A{Ar, Ai, n};
  const int32_t e = n - 1 - k;
  const Cx shiftValue = {shift, 0.0};
  const Cx s1 = A.Get(e - 1, e - 1) + A.Get(e, e) + shiftValue;
  const Cx s2 =
      A.Get(e - 1, e - 1) * A.Get(e, e) - A.Get(e - 1, e) * A.Get(e, e - 1) + shiftValue;
  const Cx x =
      A.Get(b, b + 1) * A.Get(b + 1, b) + (A.Get(b, b) - s1) * A.Get(b, b) + s2;
  const Cx y = (A.Get(b, b) + A.Get(b + 1, b + 1) - s1) * A.Get(b + 1, b);
  const Cx z = A.Get(b + 1, b) * A.Get(b + 2, b + 1);
  const double firstRe[3] = {x.re, y.re, z.re};
  const double firstIm[3] = {x.im, y.im, z.im};
  double vr[3], vi[3];
  double beta;
  for (int32_t j = 0; j <= e - b - 1; ++j) {
    const int32_t top = b + j;
    const int32_t count = top + 3 > e + 1 ? 2 : 3;
    if (j == 0) {
      HouseholderVectorComplex(firstRe, firstIm, 3, 1, vr, vi, &beta);
    } else {
      HouseholderVectorComplex(Ar + At(n, top, top - 1), Ai + At(n, top, top - 1), count, n, vr,
                               vi, &beta);
    }
    ApplyHouseholderLeftComplex(Ar, Ai, n, n, vr, vi, beta, top, top + count);
    if (j > 0) {
      for (int32_t i = top + 1; i < top + count; ++i) A.Set(i, top - 1, {0.0, 0.0});
    }
    ApplyHouseholderRightComplex(Ar, Ai, n, n, vr, vi, beta, top, top + count);
    if (Ur != nullptr) ApplyHouseholderRightComplex(Ur, Ui, n, n, vr, vi, beta, top, top + count);
  }
}

// ComplexSchur proper, on a matrix of moderate magnitude.
static bool ComplexSchurUnscaled(double* Ar, double* Ai, int32_t n, double* Ur, double* Ui,
                                 double* scratch);

bool ComplexSchur(double* Ar, double* Ai, int32_t n, double* Ur, double* Ui, double* scratch) {
  // As for the real form: a matrix of extreme magnitude is iterated as an
  // exactly scaled copy.
  const ptrdiff_t size = static_cast<ptrdiff_t>(n) * n;
  const double factor = ExtremeScaleFactor(Ar, Ai, size);
  if (factor == 1.0) return ComplexSchurUnscaled(Ar, Ai, n, Ur, Ui, scratch);
  ScaleElements(Ar, size, factor);
  ScaleElements(Ai, size, factor);
  const bool converged = ComplexSchurUnscaled(Ar, Ai, n, Ur, Ui, scratch);
  ScaleElements(Ar, size, 1.0 / factor);
  ScaleElements(Ai, size, 1.0 / factor);
  return converged;
}

static bool ComplexSchurUnscaled(double* Ar, double* Ai, int32_t n, double* Ur, double* Ui,
                                 double* scratch) {
  HessenbergComplex(Ar, Ai, n, Ur, Ui, scratch);
  const SchurPlanes A{Ar, Ai, n};
  const int64_t limit = 100 * static_cast<int64_t>(n);
  bool settled = false;
  for (int64_t sweep = 0; sweep < limit; ++sweep) {
    for (int32_t j = 1; j < n; ++j) {
      if (Abs1(A.Get(j, j - 1)) < kEps * (Abs1(A.Get(j - 1, j - 1)) + Abs1(A.Get(j, j)))) {
        A.Set(j, j - 1, {0.0, 0.0});
      }
    }
    const int32_t k = CountSettledRows(n, [&A](int32_t r) { return A.IsZero(r, r - 1); });
    if (k == n) {
      settled = true;
      break;
    }
    if (HasStuckPair(n, [&A](int32_t r) { return !A.IsFinite(r, r - 1); })) return false;
    const int32_t e = n - 1 - k;
    int32_t b = e;
    while (b > 0 && !A.IsZero(b, b - 1)) --b;
    const double shift = sweep % 20 == 19 ? 0.02 * static_cast<double>(sweep) : 0.0;
    DoubleShiftSweepComplex(Ar, Ai, n, b, k, shift, Ur, Ui);
  }
  if (!settled) return false;

  // Subdiagonal elements that pass the final tolerance keep their value;
  // the others mark 2-by-2 blocks, each triangularised directly.
  const SchurPlanes U{Ur, Ui, n};
  for (int32_t j = 1; j < n;) {
    if (Abs1(A.Get(j, j - 1)) <= kComplexFinalTolerance * (Abs1(A.Get(j - 1, j - 1)) + Abs1(A.Get(j, j)))) {
      ++j;
      continue;
    }
    TriangulariseBlock(A, Ur != nullptr ? &U : nullptr, j);
    if (j + 1 < n) A.Set(j + 1, j, {0.0, 0.0});
    j += 2;
  }
  return true;
}

}  // namespace oxe
