// Hessenberg reduction and QR factorisation by Householder reflectors, real
// and complex. The zeros a reflector produces are written as exact zeros
// (below the subdiagonal at once, below the diagonal of R at the end)
// instead of being left as rounding residue.
#include "linalg/dense_common.h"
#include "linalg/householder.h"
#include "linalg/scaling.h"

#include <algorithm>
#include <cstddef>

namespace oxe {

namespace {

using dense::At;

void SetIdentity(double* Q, int32_t n) {
  std::fill(Q, Q + static_cast<ptrdiff_t>(n) * n, 0.0);
  for (int32_t i = 0; i < n; ++i) Q[At(n, i, i)] = 1.0;
}

void SetZero(double* A, int32_t rows, int32_t columns) {
  std::fill(A, A + static_cast<ptrdiff_t>(rows) * columns, 0.0);
}

// Exchanges columns a and b of a rows-by-columns matrix.
void SwapColumns(double* A, int32_t rows, int32_t columns, int32_t a, int32_t b) {
  for (int32_t i = 0; i < rows; ++i) std::swap(A[At(columns, i, a)], A[At(columns, i, b)]);
}

// The column among r .. n-1 with the largest stored squared norm (the first
// of equal ones), or -1 when that largest value is zero or NaN.
int32_t PivotColumn(const double* norms, int32_t r, int32_t n) {
  int32_t best = r;
  for (int32_t s = r + 1; s < n; ++s) {
    if (norms[s] > norms[best]) best = s;
  }
  const double largest = norms[best];
  if (largest == 0.0 || largest != largest) return -1;
  return best;
}

}  // namespace

void HessenbergReal(double* A, int32_t n, double* Q, double* scratch) {
  if (Q != nullptr) SetIdentity(Q, n);
  double* v = scratch;
  for (int32_t a = 0; a + 2 < n; ++a) {
    double beta;
    HouseholderVectorReal(A + At(n, a + 1, a), n - a - 1, n, v, &beta);
    ApplyHouseholderLeftReal(A, n, n, v, beta, a + 1, n);
    for (int32_t i = a + 2; i < n; ++i) A[At(n, i, a)] = 0.0;
    ApplyHouseholderRightReal(A, n, n, v, beta, a + 1, n);
    if (Q != nullptr) ApplyHouseholderRightReal(Q, n, n, v, beta, a + 1, n);
  }
}

void HessenbergComplex(double* Ar, double* Ai, int32_t n, double* Qr, double* Qi,
                       double* scratch) {
  if (Qr != nullptr) {
    SetIdentity(Qr, n);
    SetZero(Qi, n, n);
  }
  double* vr = scratch;
  double* vi = scratch + n;
  for (int32_t a = 0; a + 2 < n; ++a) {
    double beta;
    HouseholderVectorComplex(Ar + At(n, a + 1, a), Ai + At(n, a + 1, a), n - a - 1, n, vr, vi,
                             &beta);
    ApplyHouseholderLeftComplex(Ar, Ai, n, n, vr, vi, beta, a + 1, n);
    for (int32_t i = a + 2; i < n; ++i) {
      Ar[At(n, i, a)] = 0.0;
      Ai[At(n, i, a)] = 0.0;
    }
    ApplyHouseholderRightComplex(Ar, Ai, n, n, vr, vi, beta, a + 1, n);
    if (Qr != nullptr) ApplyHouseholderRightComplex(Qr, Qi, n, n, vr, vi, beta, a + 1, n);
  }
}

// The squared column norms of pivoted QR under- or overflow for matrices of
// extreme magnitude (a tiny matrix would look like a zero one and stop at
// once); such a matrix is factored as an exactly scaled copy, and R scaled
// back. Q and the pivot order are the same for both.
template <typename Factor>
static void FactorScaled(double* Ar, double* Ai, int32_t m, int32_t n, Factor factor) {
  const ptrdiff_t size = static_cast<ptrdiff_t>(m) * n;
  const double scale = ExtremeScaleFactor(Ar, Ai, size);
  if (scale != 1.0) {
    ScaleElements(Ar, size, scale);
    if (Ai != nullptr) ScaleElements(Ai, size, scale);
  }
  factor();
  if (scale != 1.0) {
    ScaleElements(Ar, size, 1.0 / scale);
    if (Ai != nullptr) ScaleElements(Ai, size, 1.0 / scale);
  }
}

static void QrRealUnscaled(double* A, int32_t m, int32_t n, double* Q, int32_t* perm,
                           double* scratch) {
  if (Q != nullptr) SetIdentity(Q, m);
  double* v = scratch;
  double* norms = scratch + m;
  if (perm != nullptr) {
    for (int32_t j = 0; j < n; ++j) {
      perm[j] = j;
      double sum = 0.0;
      for (int32_t i = 0; i < m; ++i) sum += A[At(n, i, j)] * A[At(n, i, j)];
      norms[j] = sum;
    }
  }
  const int32_t steps = std::min(m, n);
  for (int32_t r = 0; r < steps; ++r) {
    if (perm != nullptr) {
      const int32_t pivot = PivotColumn(norms, r, n);
      if (pivot < 0) break;
      if (pivot != r) {
        std::swap(perm[r], perm[pivot]);
        std::swap(norms[r], norms[pivot]);
        SwapColumns(A, m, n, r, pivot);
      }
    }
    double beta;
    HouseholderVectorReal(A + At(n, r, r), m - r, n, v, &beta);
    ApplyHouseholderLeftReal(A, m, n, v, beta, r, m);
    // The norms are downdated, not recomputed: a slightly negative result of
    // cancellation stays a candidate.
    if (perm != nullptr) {
      for (int32_t s = r + 1; s < n; ++s) norms[s] -= A[At(n, r, s)] * A[At(n, r, s)];
    }
    if (Q != nullptr) ApplyHouseholderRightReal(Q, m, m, v, beta, r, m);
  }
  for (int32_t i = 1; i < m; ++i) {
    for (int32_t j = 0; j < std::min(i, n); ++j) A[At(n, i, j)] = 0.0;
  }
}

static void QrComplexUnscaled(double* Ar, double* Ai, int32_t m, int32_t n, double* Qr,
                              double* Qi, int32_t* perm, double* scratch) {
  if (Qr != nullptr) {
    SetIdentity(Qr, m);
    SetZero(Qi, m, m);
  }
  double* vr = scratch;
  double* vi = scratch + m;
  double* norms = scratch + 2 * static_cast<ptrdiff_t>(m);
  if (perm != nullptr) {
    for (int32_t j = 0; j < n; ++j) {
      perm[j] = j;
      double sum = 0.0;
      for (int32_t i = 0; i < m; ++i) {
        const double re = Ar[At(n, i, j)], im = Ai[At(n, i, j)];
        sum += re * re + im * im;
      }
      norms[j] = sum;
    }
  }
  const int32_t steps = std::min(m, n);
  for (int32_t r = 0; r < steps; ++r) {
    if (perm != nullptr) {
      const int32_t pivot = PivotColumn(norms, r, n);
      if (pivot < 0) break;
      if (pivot != r) {
        std::swap(perm[r], perm[pivot]);
        std::swap(norms[r], norms[pivot]);
        SwapColumns(Ar, m, n, r, pivot);
        SwapColumns(Ai, m, n, r, pivot);
      }
    }
    double beta;
    HouseholderVectorComplex(Ar + At(n, r, r), Ai + At(n, r, r), m - r, n, vr, vi, &beta);
    ApplyHouseholderLeftComplex(Ar, Ai, m, n, vr, vi, beta, r, m);
    if (perm != nullptr) {
      for (int32_t s = r + 1; s < n; ++s) {
        const double re = Ar[At(n, r, s)], im = Ai[At(n, r, s)];
        norms[s] -= re * re + im * im;
      }
    }
    if (Qr != nullptr) ApplyHouseholderRightComplex(Qr, Qi, m, m, vr, vi, beta, r, m);
  }
  for (int32_t i = 1; i < m; ++i) {
    for (int32_t j = 0; j < std::min(i, n); ++j) {
      Ar[At(n, i, j)] = 0.0;
      Ai[At(n, i, j)] = 0.0;
    }
  }
}

void QrReal(double* A, int32_t m, int32_t n, double* Q, int32_t* perm, double* scratch) {
  FactorScaled(A, nullptr, m, n, [&] { QrRealUnscaled(A, m, n, Q, perm, scratch); });
}

void QrComplex(double* Ar, double* Ai, int32_t m, int32_t n, double* Qr, double* Qi, int32_t* perm,
               double* scratch) {
  FactorScaled(Ar, Ai, m, n, [&] { QrComplexUnscaled(Ar, Ai, m, n, Qr, Qi, perm, scratch); });
}

}  // namespace oxe
