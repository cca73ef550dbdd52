/*
 * Copies matrices between row-major planes and column-major buffers by direct index arithmetic,
 * one element at a time. Pack functions fill a buffer before a LAPACK call and unpack functions
 * spread its result back into the planes; the triangular, diagonal and eigenvector forms also
 * rebuild what LAPACK stores compactly. No state is kept between calls, so the caller owns all
 * storage and must keep source and destination apart, because elements change position while they
 * are being read. Indices are widened to 64 bits before multiplying: 50000 * 50000 would already
 * overflow a 32-bit int.
 */
#include "linalg/lapack/layout.h"

#include <limits>

namespace oxe::lapack {

// Needs ld >= m; buffer rows m to ld-1 keep their old contents. With m = 2, n = 3, ld = 4, element
// (1, 2) moves from a[5] to buffer[9].
void PackRealLd(const double* a, int m, int n, double* buffer, int ld) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) buffer[i + int64_t{ld} * j] = a[int64_t{i} * n + j];
}

void PackComplexLd(const double* re, const double* im, int m, int n, Complex* buffer, int ld) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const int64_t k = int64_t{i} * n + j;
      buffer[i + int64_t{ld} * j] = {re[k], im != nullptr ? im[k] : 0.0};
    }
}

// The buffer has n rows here, so ld must be at least n, not m.
void PackRealTransposedLd(const double* a, int m, int n, double* buffer, int ld) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) buffer[j + int64_t{ld} * i] = a[int64_t{i} * n + j];
}

void PackComplexTransposedLd(const double* re, const double* im, int m, int n,
                             Complex* buffer, int ld, bool conjugate) {
  const double sign = conjugate ? -1.0 : 1.0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const int64_t k = int64_t{i} * n + j;
      // The sign is applied only to a plane that exists, so an absent one gives +0.0 even when
      // conjugating.
      buffer[j + int64_t{ld} * i] = {re[k], im != nullptr ? sign * im[k] : 0.0};
    }
}

void PackIdentityReal(int n, double* buffer) {
  for (int64_t k = 0; k < int64_t{n} * n; ++k) buffer[k] = 0.0;
  for (int i = 0; i < n; ++i) buffer[i + int64_t{n} * i] = 1.0;
}

void PackIdentityComplex(int n, Complex* buffer) {
  for (int64_t k = 0; k < int64_t{n} * n; ++k) buffer[k] = {0.0, 0.0};
  for (int i = 0; i < n; ++i) buffer[i + int64_t{n} * i] = {1.0, 0.0};
}

void UnpackRealLd(const double* buffer, int ld, int m, int n, double* a) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a[int64_t{i} * n + j] = buffer[i + int64_t{ld} * j];
}

void UnpackComplexLd(const Complex* buffer, int ld, int m, int n, double* re, double* im) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const int64_t k = int64_t{i} * n + j;
      const Complex z = buffer[i + int64_t{ld} * j];
      re[k] = z.re;
      if (im != nullptr) im[k] = z.im;
    }
}

void UnpackRealTransposedLd(const double* buffer, int ld, int m, int n, double* a) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a[int64_t{i} * n + j] = buffer[j + int64_t{ld} * i];
}

void UnpackComplexTransposedLd(const Complex* buffer, int ld, int m, int n, double* re,
                               double* im, bool conjugate) {
  const double sign = conjugate ? -1.0 : 1.0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const int64_t k = int64_t{i} * n + j;
      const Complex z = buffer[j + int64_t{ld} * i];
      re[k] = z.re;
      if (im != nullptr) im[k] = sign * z.im;
    }
}

// Clearing comes first because the second loop writes only the diagonal: for m = 2, n = 3 that is
// a[0] and a[4].
void UnpackDiagonalReal(const double* v, int m, int n, double* a) {
  for (int64_t k = 0; k < int64_t{m} * n; ++k) a[k] = 0.0;
  for (int k = 0; k < m && k < n; ++k) a[int64_t{k} * n + k] = v[k];
}

void UnpackDiagonalComplex(const Complex* v, int m, int n, double* re, double* im) {
  for (int64_t k = 0; k < int64_t{m} * n; ++k) re[k] = im[k] = 0.0;
  for (int k = 0; k < m && k < n; ++k) {
    re[int64_t{k} * n + k] = v[k].re;
    im[int64_t{k} * n + k] = v[k].im;
  }
}

// The diagonal is copied from the buffer, so an implied unit diagonal must be stored there
// beforehand. Entries above it are never read, and whatever a factorisation left there stays out
// of the result.
void UnpackLowerReal(const double* buffer, int ld, int m, int n, double* a) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a[int64_t{i} * n + j] = j <= i ? buffer[i + int64_t{ld} * j] : 0.0;
}

void UnpackLowerComplex(const Complex* buffer, int ld, int m, int n, double* re, double* im) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const int64_t k = int64_t{i} * n + j;
      const Complex z = j <= i ? buffer[i + int64_t{ld} * j] : Complex{0.0, 0.0};
      re[k] = z.re;
      im[k] = z.im;
    }
}

// Skips the part below the diagonal, where factorisations such as QR keep their reflectors.
void UnpackUpperRealLd(const double* buffer, int ld, int m, int n, double* a) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a[int64_t{i} * n + j] = j >= i ? buffer[i + int64_t{ld} * j] : 0.0;
}

void UnpackUpperComplexLd(const Complex* buffer, int ld, int m, int n, double* re, double* im) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const int64_t k = int64_t{i} * n + j;
      const Complex z = j >= i ? buffer[i + int64_t{ld} * j] : Complex{0.0, 0.0};
      re[k] = z.re;
      im[k] = z.im;
    }
}

// Rows are scattered, not gathered, so perm must hold each of 0 to n-1 once; a repeated value
// would overwrite one row and leave another unset. With perm from PivotsToPermutation, the result
// times U gives the unpivoted input.
void UnpackLowerPermutedReal(const double* buffer, int n, const int32_t* perm, double* a) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      a[int64_t{perm[i]} * n + j] = j <= i ? buffer[i + int64_t{n} * j] : 0.0;
}

void UnpackLowerPermutedComplex(const Complex* buffer, int n, const int32_t* perm, double* re,
                                double* im) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int64_t k = int64_t{perm[i]} * n + j;
      const Complex z = j <= i ? buffer[i + int64_t{n} * j] : Complex{0.0, 0.0};
      re[k] = z.re;
      im[k] = z.im;
    }
}

void FillInfinity(double* a, int64_t count) {
  for (int64_t k = 0; k < count; ++k) a[k] = std::numeric_limits<double>::infinity();
}

void UnpackEigenvectorPairs(const double* vr, const double* wi, int n, double* re, double* im) {
  // The step depends on the column: with wi = {0, 2, -2}, column 0 is copied as real, then columns
  // 1 and 2 are written together.
  for (int j = 0; j < n;) {
    const double* v = vr + int64_t{n} * j;
    // The bound on j + 1 keeps w from pointing past the last column.
    if (wi[j] != 0.0 && j + 1 < n) {
      const double* w = v + n;
      for (int i = 0; i < n; ++i) {
        const int64_t row = int64_t{i} * n;
        re[row + j] = v[i];
        im[row + j] = w[i];
        // The second vector is the conjugate of the first, so wi[j + 1] is not consulted.
        re[row + j + 1] = v[i];
        im[row + j + 1] = -w[i];
      }
      j += 2;
    } else {
      for (int i = 0; i < n; ++i) {
        re[int64_t{i} * n + j] = v[i];
        im[int64_t{i} * n + j] = 0.0;
      }
      j += 1;
    }
  }
}

void PivotsToPermutation(const Int* ipiv, int n, int32_t* perm) {
  for (int i = 0; i < n; ++i) perm[i] = i;
  // Interchanges must be replayed in ascending order, as each acts on the outcome of those before.
  // For ipiv = {3, 3, 3}, perm goes from {0, 1, 2} to {2, 1, 0}, then {2, 0, 1}, and the last swap
  // changes nothing. Each ipiv entry must lie in 1 to n.
  for (int i = 0; i < n; ++i) {
    const int32_t other = ipiv[i] - 1;
    const int32_t t = perm[i];
    perm[i] = perm[other];
    perm[other] = t;
  }
}

}  // namespace oxe::lapack
