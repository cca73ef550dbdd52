// Real Schur form: Hessenberg reduction, implicit double-shift QR sweeps on
// the lowest unreduced block of at least three rows, then the remaining
// 2-by-2 blocks with real eigenvalues are rotated to upper-triangular form.
// The sweeps apply their reflectors to all rows and columns; deflated parts
// are not treated separately. Also the conversion of a real Schur form into
// a complex upper-triangular one.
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

constexpr double kRealFinalTolerance = 4.440892098500626e-16;  // 2^-51

// Whether subdiagonal element r (A[r][r-1]) is exactly zero.
inline bool SubdiagonalZero(const double* A, int32_t n, int32_t r) {
  return A[At(n, r, r - 1)] == 0.0;
}

// Columns j-1, j of rows 0 .. rows-1 := (sn col j + cs col j-1,
// cs col j - sn col j-1).
void RotateColumns(double* A, int32_t n, int32_t j, int32_t rows, double cs, double sn) {
  for (int32_t i = 0; i < rows; ++i) {
    double& left = A[At(n, i, j - 1)];
    double& right = A[At(n, i, j)];
    const double l0 = left, r0 = right;
    right = cs * r0 - sn * l0;
    left = sn * r0 + cs * l0;
  }
}

}  // namespace

void DoubleShiftSweepReal(double* A, int32_t n, int32_t b, int32_t k, double shift, double* Q) {
  auto a = [A, n](int32_t i, int32_t j) { return A[At(n, i, j)]; };
  const int32_t e = n - 1 - k;
  const double s1 = a(e - 1, e - 1) + a(e, e) + shift;
  const double s2 = a(e - 1, e - 1) * a(e, e) - a(e - 1, e) * a(e, e - 1) + shift;
  // The first column of (A - s_1)(A - s_2), from its three nonzero elements.
  double first[3];
  first[0] = a(b, b + 1) * a(b + 1, b) + (a(b, b) - s1) * a(b, b) + s2;
  first[1] = (a(b, b) + a(b + 1, b + 1) - s1) * a(b + 1, b);
  first[2] = a(b + 1, b) * a(b + 2, b + 1);
  double v[3];
  double beta;
  for (int32_t j = 0; j <= e - b - 1; ++j) {
    const int32_t top = b + j;
    const int32_t count = top + 3 > e + 1 ? 2 : 3;
    if (j == 0) {
      HouseholderVectorReal(first, 3, 1, v, &beta);
    } else {
      HouseholderVectorReal(A + At(n, top, top - 1), count, n, v, &beta);
    }
    ApplyHouseholderLeftReal(A, n, n, v, beta, top, top + count);
    if (j > 0 && shift == 0.0) {
      for (int32_t i = top + 1; i < top + count; ++i) A[At(n, i, top - 1)] = 0.0;
    }
    ApplyHouseholderRightReal(A, n, n, v, beta, top, top + count);
    if (Q != nullptr) ApplyHouseholderRightReal(Q, n, n, v, beta, top, top + count);
  }
}

// RealSchur proper, on a matrix of moderate magnitude.
static bool RealSchurUnscaled(double* A, int32_t n, double* Q, uint8_t* complexFlag, double* scratch);

bool RealSchur(double* A, int32_t n, double* Q, uint8_t* complexFlag, double* scratch) {
  // The shifts and the 2-by-2 treatment multiply elements in pairs: a
  // matrix of extreme magnitude is iterated as an exactly scaled copy, and T
  // scaled back (Q is the same for both).
  const ptrdiff_t size = static_cast<ptrdiff_t>(n) * n;
  const double factor = ExtremeScaleFactor(A, nullptr, size);
  if (factor == 1.0) return RealSchurUnscaled(A, n, Q, complexFlag, scratch);
  ScaleElements(A, size, factor);
  const bool converged = RealSchurUnscaled(A, n, Q, complexFlag, scratch);
  ScaleElements(A, size, 1.0 / factor);
  return converged;
}

static bool RealSchurUnscaled(double* A, int32_t n, double* Q, uint8_t* complexFlag, double* scratch) {
  HessenbergReal(A, n, Q, scratch);
  auto a = [A, n](int32_t i, int32_t j) -> double& { return A[At(n, i, j)]; };
  const int64_t limit = 100 * static_cast<int64_t>(n);
  bool settled = false;
  for (int64_t sweep = 0; sweep < limit; ++sweep) {
    for (int32_t j = 1; j < n; ++j) {
      if (std::fabs(a(j, j - 1)) < kEps * (std::fabs(a(j - 1, j - 1)) + std::fabs(a(j, j)))) {
        a(j, j - 1) = 0.0;
      }
    }
    const int32_t k = CountSettledRows(n, [A, n](int32_t r) { return SubdiagonalZero(A, n, r); });
    if (k == n) {
      settled = true;
      break;
    }
    if (HasStuckPair(n, [A, n](int32_t r) { return !std::isfinite(A[At(n, r, r - 1)]); })) {
      return false;
    }
    const int32_t e = n - 1 - k;
    int32_t b = e;
    while (b > 0 && a(b, b - 1) != 0.0) --b;
    const double shift = sweep % 10 == 9 ? 0.02 * static_cast<double>(sweep) : 0.0;
    DoubleShiftSweepReal(A, n, b, k, shift, Q);
  }
  if (!settled) return false;

  // Standardisation of the 2-by-2 blocks: those with real eigenvalues are
  // rotated to upper-triangular form, the larger-magnitude root of the
  // block's characteristic polynomial going first.
  bool hasComplexBlock = false;
  for (int32_t j = 1; j < n;) {
    const double p0 = a(j - 1, j - 1), b0 = a(j - 1, j), c0 = a(j, j - 1), d0 = a(j, j);
    if (std::fabs(c0) <= kRealFinalTolerance * (std::fabs(p0) + std::fabs(d0))) {
      a(j, j - 1) = 0.0;
      ++j;
      continue;
    }
    const double p = p0 - d0;
    const double disc = p * p + 4.0 * b0 * c0;
    if (disc < 0.0) {
      hasComplexBlock = true;
    } else {
      const double root = (p + (p < 0.0 ? -1.0 : 1.0) * std::sqrt(disc)) / 2.0;
      const double inverseNorm = 1.0 / std::sqrt(root * root + c0 * c0);
      const double cs = root * inverseNorm;
      const double sn = c0 * inverseNorm;
      RotateColumns(A, n, j, j + 1, cs, sn);
      for (int32_t col = j - 1; col < n; ++col) {
        double& upper = a(j - 1, col);
        double& lower = a(j, col);
        const double u0 = upper, l0 = lower;
        lower = cs * l0 - sn * u0;
        upper = sn * l0 + cs * u0;
      }
      a(j, j - 1) = 0.0;
      if (Q != nullptr) RotateColumns(Q, n, j, n, cs, sn);
    }
    if (j + 1 < n) a(j + 1, j) = 0.0;
    j += 2;
  }
  for (int32_t i = 2; i < n; ++i) {
    for (int32_t j = 0; j + 1 < i; ++j) a(i, j) = 0.0;
  }
  if (complexFlag != nullptr) *complexFlag = hasComplexBlock ? 1 : 0;
  return true;
}

void RealToComplexSchur(double* T, double* Ti, double* U, double* Ui, int32_t n) {
  const ptrdiff_t size = static_cast<ptrdiff_t>(n) * n;
  for (ptrdiff_t i = 0; i < size; ++i) Ti[i] = 0.0;
  if (U != nullptr) {
    for (ptrdiff_t i = 0; i < size; ++i) Ui[i] = 0.0;
  }
  // The rotations do not change when T is scaled; a T of extreme magnitude
  // is transformed as an exactly scaled copy.
  const double factor = ExtremeScaleFactor(T, nullptr, size);
  if (factor != 1.0) ScaleElements(T, size, factor);
  auto t = [T, n](int32_t i, int32_t j) -> double& { return T[At(n, i, j)]; };
  // Columns j-1, j of rows 0 .. rows-1 of (Mr + i Mi) := (w col j-1 + s col j,
  // -s col j-1 + conj(w) col j).
  auto transformColumns = [n](double* Mr, double* Mi, int32_t j, int32_t rows, double wr,
                              double wi, double s) {
    for (int32_t i = 0; i < rows; ++i) {
      double& lr = Mr[At(n, i, j - 1)];
      double& li = Mi[At(n, i, j - 1)];
      double& rr = Mr[At(n, i, j)];
      double& ri = Mi[At(n, i, j)];
      const double lr0 = lr, li0 = li, rr0 = rr, ri0 = ri;
      lr = wr * lr0 - wi * li0 + s * rr0;
      li = wr * li0 + wi * lr0 + s * ri0;
      rr = -s * lr0 + wr * rr0 + wi * ri0;
      ri = -s * li0 + wr * ri0 - wi * rr0;
    }
  };
  for (int32_t j = 1; j < n;) {
    const double a0 = t(j - 1, j - 1), b0 = t(j - 1, j), c0 = t(j, j - 1), d0 = t(j, j);
    if (std::fabs(c0) <= kRealFinalTolerance * (std::fabs(a0) + std::fabs(d0))) {
      t(j, j - 1) = 0.0;
      ++j;
      continue;
    }
    const double p = a0 - d0;
    const double disc = p * p + 4.0 * b0 * c0;
    double wr, wi, s;
    if (disc >= 0.0) {
      const double e = (p + (p < 0.0 ? -1.0 : 1.0) * std::sqrt(disc)) / 2.0;
      const double norm = std::sqrt(e * e + c0 * c0);
      wr = e / norm;
      wi = 0.0;
      s = c0 / norm;
    } else {
      const double e = p / 2.0;
      const double o = std::sqrt(-disc) / 2.0;
      const double norm = std::sqrt(e * e + o * o + c0 * c0);
      wr = e / norm;
      wi = o / norm;
      s = c0 / norm;
    }
    transformColumns(T, Ti, j, j + 1, wr, wi, s);
    for (int32_t col = j - 1; col < n; ++col) {
      double& ur = T[At(n, j - 1, col)];
      double& ui = Ti[At(n, j - 1, col)];
      double& lr = T[At(n, j, col)];
      double& li = Ti[At(n, j, col)];
      const double ur0 = ur, ui0 = ui, lr0 = lr, li0 = li;
      // row j-1 := conj(w) row j-1 + s row j; row j := -s row j-1 + w row j
      ur = wr * ur0 + wi * ui0 + s * lr0;
      ui = wr * ui0 - wi * ur0 + s * li0;
      lr = -s * ur0 + wr * lr0 - wi * li0;
      li = -s * ui0 + wr * li0 + wi * lr0;
    }
    T[At(n, j, j - 1)] = 0.0;
    Ti[At(n, j, j - 1)] = 0.0;
    if (U != nullptr) transformColumns(U, Ui, j, n, wr, wi, s);
    if (j + 1 < n) t(j + 1, j) = 0.0;
    j += 2;
  }
  if (factor != 1.0) {
    ScaleElements(T, size, 1.0 / factor);
    ScaleElements(Ti, size, 1.0 / factor);
  }
}

}  // namespace oxe
