// Cholesky factorisation of a symmetric (Hermitian) positive definite
// matrix in place: A := R upper triangular with R^T R = A (R^H R = A).
// Only the diagonal and the upper triangle are read. False at the first
// pivot that is not strictly positive (or NaN); A is then partly
// overwritten. Row-major n-by-n; nothing allocates.
#pragma once
#include <cstdint>

namespace oxe {

uint8_t CholeskyReal(double* A, int32_t n);

// The imaginary parts of the diagonal are neither read nor written.
uint8_t CholeskyComplex(double* Ar, double* Ai, int32_t n);

}  // namespace oxe
