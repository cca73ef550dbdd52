// Conversions between the engine's matrices (row-major planes, element
// (i, j) of an m-by-n matrix at i*n + j, the imaginary plane apart and
// possibly absent) and LAPACK's buffers (column-major, element (i, j) at
// i + ld*j, complex elements interleaved). Every conversion walks rows
// i < m and columns j < n of the engine matrix; none allocates or checks
// sizes. A transposed member keeps the memory order, so that the other side
// sees the transpose; a conjugated one negates imaginary parts. A null
// imaginary source reads as zeros; a null imaginary destination takes
// nothing.
#pragma once

#include <cstdint>

#include "linalg/lapack/lapack_interface.h"

namespace oxe::lapack {

// --- Engine to buffer ----------------------------------------------------------
void PackRealLd(const double* a, int m, int n, double* buffer, int ld);
inline void PackReal(const double* a, int m, int n, double* buffer) {
  PackRealLd(a, m, n, buffer, m);
}
void PackComplexLd(const double* re, const double* im, int m, int n, Complex* buffer, int ld);
inline void PackComplex(const double* re, const double* im, int m, int n, Complex* buffer) {
  PackComplexLd(re, im, m, n, buffer, m);
}
// buffer(j, i) = A[i][j]: the buffer holds the n-by-m transpose.
void PackRealTransposedLd(const double* a, int m, int n, double* buffer, int ld);
inline void PackRealTransposed(const double* a, int m, int n, double* buffer) {
  PackRealTransposedLd(a, m, n, buffer, n);
}
void PackComplexTransposedLd(const double* re, const double* im, int m, int n,
                             Complex* buffer, int ld, bool conjugate);
inline void PackComplexTransposed(const double* re, const double* im, int m, int n,
                                  Complex* buffer) {
  PackComplexTransposedLd(re, im, m, n, buffer, n, false);
}
inline void PackComplexConjTransposedLd(const double* re, const double* im, int m, int n,
                                        Complex* buffer, int ld) {
  PackComplexTransposedLd(re, im, m, n, buffer, ld, true);
}
inline void PackComplexConjTransposed(const double* re, const double* im, int m, int n,
                                      Complex* buffer) {
  PackComplexTransposedLd(re, im, m, n, buffer, n, true);
}
void PackIdentityReal(int n, double* buffer);
void PackIdentityComplex(int n, Complex* buffer);

// --- Buffer to engine ------------------------------------------------------------
void UnpackRealLd(const double* buffer, int ld, int m, int n, double* a);
inline void UnpackReal(const double* buffer, int m, int n, double* a) {
  UnpackRealLd(buffer, m, m, n, a);
}
void UnpackComplexLd(const Complex* buffer, int ld, int m, int n, double* re, double* im);
inline void UnpackComplex(const Complex* buffer, int m, int n, double* re, double* im) {
  UnpackComplexLd(buffer, m, m, n, re, im);
}
// The m-by-n engine matrix is the transpose of the buffer's n-by-m matrix:
// engine(i, j) = buffer(j, i).
void UnpackRealTransposedLd(const double* buffer, int ld, int m, int n, double* a);
inline void UnpackRealTransposed(const double* buffer, int m, int n, double* a) {
  UnpackRealTransposedLd(buffer, n, m, n, a);
}
void UnpackComplexTransposedLd(const Complex* buffer, int ld, int m, int n, double* re,
                               double* im, bool conjugate);
inline void UnpackComplexTransposed(const Complex* buffer, int m, int n, double* re,
                                    double* im) {
  UnpackComplexTransposedLd(buffer, n, m, n, re, im, false);
}
inline void UnpackComplexConjTransposedLd(const Complex* buffer, int ld, int m, int n,
                                          double* re, double* im) {
  UnpackComplexTransposedLd(buffer, ld, m, n, re, im, true);
}
inline void UnpackComplexConjTransposed(const Complex* buffer, int m, int n, double* re,
                                        double* im) {
  UnpackComplexTransposedLd(buffer, n, m, n, re, im, true);
}
// m-by-n zeros with v[k] on (k, k) for k < min(m, n).
void UnpackDiagonalReal(const double* v, int m, int n, double* a);
void UnpackDiagonalComplex(const Complex* v, int m, int n, double* re, double* im);
// The triangle with the diagonal, zeros elsewhere.
void UnpackLowerReal(const double* buffer, int ld, int m, int n, double* a);
void UnpackLowerComplex(const Complex* buffer, int ld, int m, int n, double* re, double* im);
void UnpackUpperRealLd(const double* buffer, int ld, int m, int n, double* a);
inline void UnpackUpperReal(const double* buffer, int m, int n, double* a) {
  UnpackUpperRealLd(buffer, m, m, n, a);
}
void UnpackUpperComplexLd(const Complex* buffer, int ld, int m, int n, double* re, double* im);
inline void UnpackUpperComplex(const Complex* buffer, int m, int n, double* re, double* im) {
  UnpackUpperComplexLd(buffer, m, m, n, re, im);
}
// Row i of the lower triangle goes to engine row perm[i] (square n-by-n).
void UnpackLowerPermutedReal(const double* buffer, int n, const int32_t* perm, double* a);
void UnpackLowerPermutedComplex(const Complex* buffer, int n, const int32_t* perm, double* re,
                                double* im);
void FillInfinity(double* a, int64_t count);

// Eigenvectors of a real matrix (n-by-n column-major, ld n) with the
// imaginary parts wi of their eigenvalues: a column pair j, j+1 of a
// conjugate pair gives v + iw and v - iw.
void UnpackEigenvectorPairs(const double* vr, const double* wi, int n, double* re, double* im);

// LAPACK's 1-based interchange sequence of an n-row factorisation as a
// permutation: row i of the factored matrix is row perm[i] of the input.
void PivotsToPermutation(const Int* ipiv, int n, int32_t* perm);

}  // namespace oxe::lapack
