// Householder reflectors and the orthogonal reductions built from them: the
// reflector of a vector, its application to a block of rows or columns, the
// reduction of a square matrix to upper Hessenberg form and the QR
// factorisation with optional column pivoting, each for real matrices and for
// complex matrices held as a real plane and an imaginary plane.
//
// Matrices are row-major (element (i, j) of a matrix with c columns at
// i*c + j). A reflector is a vector v and a factor beta standing for
// H = I - beta v v^T (v v^H in the complex case), beta = 2 / (v^H v) unless
// v is zero, in which case beta is 1 and H = I. Scratch comes from the
// caller; nothing allocates, checks sizes or reports a status.
#pragma once

#include <cstdint>

namespace oxe {

// v (count doubles) and beta of the reflector that maps x (element k at
// x[k*stride]) onto -sign(x[0]) ||x|| e1, sign(0) being +.
void HouseholderVectorReal(const double* x, int32_t count, int32_t stride, double* v, double* beta);

// The same for a complex vector; H x = -(phase of x[0]) ||x|| e1.
void HouseholderVectorComplex(const double* xr, const double* xi, int32_t count, int32_t stride,
                              double* vr, double* vi, double* beta);

// Rows first .. end-1 of A (all columns) := H times them; v[k] pairs with
// row first + k.
void ApplyHouseholderLeftReal(double* A, int32_t rows, int32_t columns, const double* v,
                              double beta, int32_t first, int32_t end);

// Columns first .. end-1 of A (all rows) := them times H.
void ApplyHouseholderRightReal(double* A, int32_t rows, int32_t columns, const double* v,
                               double beta, int32_t first, int32_t end);

void ApplyHouseholderLeftComplex(double* Ar, double* Ai, int32_t rows, int32_t columns,
                                 const double* vr, const double* vi, double beta, int32_t first,
                                 int32_t end);
void ApplyHouseholderRightComplex(double* Ar, double* Ai, int32_t rows, int32_t columns,
                                  const double* vr, const double* vi, double beta, int32_t first,
                                  int32_t end);

// A := Q^T A Q upper Hessenberg, with exact zeros below the subdiagonal; Q
// (n-by-n, may be null) receives the accumulated factor. scratch: n doubles.
void HessenbergReal(double* A, int32_t n, double* Q, double* scratch);

// A := Q^H A Q; Qr null means no factor (Qi is then ignored).
// scratch: 2n doubles.
void HessenbergComplex(double* Ar, double* Ai, int32_t n, double* Qr, double* Qi, double* scratch);

// A (m-by-n) := R with A_in P = Q R. Q (m-by-m) and perm (n entries,
// perm[j] = the input column that ends in column j) may each be null.
// Pivoting takes the first of the largest remaining squared column norms
// (downdated, not recomputed) and stops when that largest value is exactly
// zero. A matrix of extreme magnitude is factored as an exactly scaled copy.
// scratch: m doubles, plus n when perm is given.
void QrReal(double* A, int32_t m, int32_t n, double* Q, int32_t* perm, double* scratch);

// scratch: 2m doubles, plus n when perm is given.
void QrComplex(double* Ar, double* Ai, int32_t m, int32_t n, double* Qr, double* Qi, int32_t* perm,
               double* scratch);

}  // namespace oxe
