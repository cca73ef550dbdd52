// Cholesky factorisation row by row into the strict lower triangle, then
// moved to the upper one so that the lower part of A never has to be valid
// input.
#include "linalg/cholesky.h"

#include <cmath>
#include <cstddef>

namespace oxe {
namespace {

// Moves the strict lower triangle to the upper one (without conjugation)
// and clears the lower one.
void MoveLowerToUpper(double* A, int32_t n) {
  for (int32_t i = 1; i < n; ++i) {
    for (int32_t j = 0; j < i; ++j) {
      A[size_t(j) * n + i] = A[size_t(i) * n + j];
      A[size_t(i) * n + j] = 0.0;
    }
  }
}

}  // namespace

uint8_t CholeskyReal(double* A, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    double* rowI = A + size_t(i) * n;
    double d2 = rowI[i];
    for (int32_t j = 0; j < i; ++j) d2 -= rowI[j] * rowI[j];
    if (!(d2 > 0.0)) return 0;
    const double d = std::sqrt(d2);
    for (int32_t k = i + 1; k < n; ++k) {
      double* rowK = A + size_t(k) * n;
      double v = rowI[k];
      for (int32_t l = 0; l < i; ++l) v -= rowI[l] * rowK[l];
      rowK[i] = v / d;
    }
    rowI[i] = d;
  }
  MoveLowerToUpper(A, n);
  return 1;
}

uint8_t CholeskyComplex(double* Ar, double* Ai, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    double* rI = Ar + size_t(i) * n;
    double* iI = Ai + size_t(i) * n;
    double d2 = rI[i];
    for (int32_t j = 0; j < i; ++j) d2 -= rI[j] * rI[j] + iI[j] * iI[j];
    if (!(d2 > 0.0)) return 0;
    const double d = std::sqrt(d2);
    for (int32_t k = i + 1; k < n; ++k) {
      double* rK = Ar + size_t(k) * n;
      double* iK = Ai + size_t(k) * n;
      double vr = rI[k], vi = iI[k];
      for (int32_t l = 0; l < i; ++l) {
        // conj(L[i][l]) * L[k][l]
        vr -= rI[l] * rK[l] + iI[l] * iK[l];
        vi -= rI[l] * iK[l] - iI[l] * rK[l];
      }
      rK[i] = vr / d;
      iK[i] = vi / d;
    }
    rI[i] = d;
  }
  MoveLowerToUpper(Ar, n);
  MoveLowerToUpper(Ai, n);
  return 1;
}

}  // namespace oxe
