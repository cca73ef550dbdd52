// Cyclic Jacobi method for real symmetric matrices.
//
// Only the diagonal and the strict upper triangle of A are read. The
// diagonal is tracked in d, with the rotations of a sweep gathered in z and
// folded into b (and d) at the end of the sweep, which keeps the updates of
// the diagonal from accumulating rounding. The first four sweeps rotate only
// elements above a threshold; from the sixth sweep on, elements that are
// negligible against both diagonal neighbours are set to zero unrotated.
#include <cmath>
#include <cstddef>
#include <utility>

#include "linalg/dense_common.h"
#include "linalg/eigen.h"

namespace oxe {

namespace {

using dense::At;

constexpr int kMaxJacobiSweeps = 50;

// A NaN anywhere in the part read, or an infinite element off the diagonal,
// leaves the eigenvalues undefined: no rotation could remove it, and the
// diagonal alone would pass for an answer.
bool HasUndefinedEigenvalues(const double* A, int32_t n) {
  for (int32_t p = 0; p < n; ++p) {
    if (std::isnan(A[At(n, p, p)])) return true;
    for (int32_t q = p + 1; q < n; ++q) {
      if (!std::isfinite(A[At(n, p, q)])) return true;
    }
  }
  return false;
}

inline void Rotate(double& g, double& h, double sn, double tau) {
  const double g0 = g, h0 = h;
  g = g0 - sn * (h0 + g0 * tau);
  h = h0 + sn * (g0 - h0 * tau);
}

}  // namespace

void EigenSymmetricJacobi(double* A, int32_t n, double* d, double* V, double* scratch) {
  if (n <= 0) return;
  if (HasUndefinedEigenvalues(A, n)) {
    for (int32_t i = 0; i < n; ++i) d[i] = NAN;
    if (V != nullptr) {
      for (ptrdiff_t k = 0; k < static_cast<ptrdiff_t>(n) * n; ++k) V[k] = NAN;
    }
    return;
  }
  double* b = scratch;
  double* z = scratch + n;
  // The eigenvectors are gathered as the rows of V^T, so that each rotation
  // runs along memory; V is transposed into place at the end.
  double* Vt = V;
  if (Vt != nullptr) {
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < n; ++j) Vt[At(n, i, j)] = i == j ? 1.0 : 0.0;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    d[i] = b[i] = A[At(n, i, i)];
    z[i] = 0.0;
  }
  for (int sweep = 0; sweep < kMaxJacobiSweeps; ++sweep) {
    double offDiagonal = 0.0;
    for (int32_t p = 0; p < n - 1; ++p) {
      for (int32_t q = p + 1; q < n; ++q) offDiagonal += std::fabs(A[At(n, p, q)]);
    }
    if (offDiagonal == 0.0 || std::isnan(offDiagonal)) break;
    const double threshold =
        sweep < 4 ? 0.2 * offDiagonal / (static_cast<double>(n) * static_cast<double>(n)) : 0.0;
    for (int32_t p = 0; p < n - 1; ++p) {
      for (int32_t q = p + 1; q < n; ++q) {
        double& apq = A[At(n, p, q)];
        const double g = 100.0 * std::fabs(apq);
        if (sweep >= 5 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
            std::fabs(d[q]) + g == std::fabs(d[q])) {
          apq = 0.0;
          continue;
        }
        if (!(std::fabs(apq) > threshold)) continue;
        double h = d[q] - d[p];
        double t;
        if (std::fabs(h) + g == std::fabs(h)) {
          t = apq / h;
        } else {
          const double theta = 0.5 * h / apq;
          t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
          if (theta < 0.0) t = -t;
        }
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double sn = t * c;
        const double tau = sn / (1.0 + c);
        h = t * apq;
        z[p] -= h;
        z[q] += h;
        d[p] -= h;
        d[q] += h;
        apq = 0.0;
        for (int32_t l = 0; l < p; ++l) Rotate(A[At(n, l, p)], A[At(n, l, q)], sn, tau);
        for (int32_t l = p + 1; l < q; ++l) Rotate(A[At(n, p, l)], A[At(n, l, q)], sn, tau);
        double* rowP = A + At(n, p, 0);
        double* rowQ = A + At(n, q, 0);
        for (int32_t l = q + 1; l < n; ++l) Rotate(rowP[l], rowQ[l], sn, tau);
        if (Vt != nullptr) {
          double* vp = Vt + At(n, p, 0);
          double* vq = Vt + At(n, q, 0);
          for (int32_t l = 0; l < n; ++l) Rotate(vp[l], vq[l], sn, tau);
        }
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      b[i] += z[i];
      d[i] = b[i];
      z[i] = 0.0;
    }
  }
  if (Vt != nullptr) {
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = i + 1; j < n; ++j) std::swap(Vt[At(n, i, j)], Vt[At(n, j, i)]);
    }
  }
}

}  // namespace oxe
