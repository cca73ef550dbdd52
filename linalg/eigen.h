// Eigenvalues of dense real matrices and balancing: the cyclic Jacobi method
// for symmetric matrices, the eigenvalues of a general matrix by elementary
// reduction to Hessenberg form and Francis double-shift QR iterations, and
// the balancing of a real or complex matrix by a diagonal similarity whose
// factors are powers of two.
//
// Row-major n-by-n matrices; eigenvalues of a real matrix as two arrays of n
// doubles (real parts, imaginary parts). Scratch comes from the caller;
// nothing allocates or checks sizes.
#pragma once

#include <cstdint>

namespace oxe {

// Reads the diagonal and the strict upper triangle of A (never the lower
// one) and destroys them. d: the eigenvalues, unsorted; V (may be null): the
// eigenvectors as its columns. At most 50 sweeps; without convergence the
// current approximation is returned silently. scratch: 2n doubles.
void EigenSymmetricJacobi(double* A, int32_t n, double* d, double* V, double* scratch);

// Eigenvalues of a general real matrix (A is destroyed). False when the
// budget of 30n double-shift steps ran out, or as soon as nothing can deflate
// any more because of NaNs (wr, wi then partly filled). Complex pairs come
// positive imaginary part first; every eigenvalue is stored at the diagonal
// position where it deflated. A matrix of extreme magnitude (outside
// [2^-500, 2^500]) is worked on as an exactly scaled copy. scratch: n
// integers.
bool EigenvaluesReal(double* A, int32_t n, int32_t* scratch, double* wr, double* wi);

// Gaussian elimination with interchanges, as a similarity: afterwards the
// Hessenberg part of A is similar to the input (the multipliers stay below
// the subdiagonal). perm[1 .. n-2] record the row chosen at each step.
void ElementaryHessenberg(double* A, int32_t n, int32_t* perm);

// The double-shift QR iterations on the Hessenberg part of H (destroyed),
// with eps as the deflation tolerance.
bool HessenbergEigenvalues(double* H, int32_t n, double eps, double* wr, double* wi);

// A := D^-1 A D in place (Ai null for a real matrix), d = the diagonal of D,
// every factor a power of two in (2^-49, 2^49): the eigenvalues and the
// diagonal are unchanged exactly.
void BalanceMatrix(double* Ar, double* Ai, int32_t n, double* d);

}  // namespace oxe
