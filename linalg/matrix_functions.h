// Functions of square matrices: the exponential by scaling and squaring
// with the diagonal (6,6) Pade approximant, a scalar raised to a matrix as
// the exponential of log(scalar) times the matrix, and the function of an
// upper-triangular (Schur) matrix from its values on the diagonal by the
// Parlett recurrence, transformed back with the Schur vectors.
//
// Row-major n-by-n doubles. For the exponential kernels a complex matrix is
// one buffer of 2n^2 doubles, the imaginary plane after the real plane;
// TriangularMatrixFunction takes the planes as separate pointers. Scratch
// comes from the caller; nothing allocates, nothing reports failure (a
// singular Pade denominator gives infinities or NaN).
#pragma once
#include <cstdint>

namespace oxe {

// The largest row sum of magnitudes (complex: sqrt(re^2 + im^2)).
double MatrixInfNormReal(const double* A, int32_t n);
double MatrixInfNormComplex(const double* Ar, const double* Ai, int32_t n);

// F := exp(A); A is scaled in place. scratch: n + 2n^2 doubles.
void ExpmReal(double* A, int32_t n, double* F, double* scratch);
// The same for complex A and F. scratch: 2n + 4n^2 doubles.
void ExpmComplex(double* A, int32_t n, double* F, double* scratch);

// F := s^A = exp(log(s) A); a negative s gives NaN elements.
void ScalarPowerMatrixReal(double s, double* A, int32_t n, double* F, double* scratch);
// F := z^A for z = zr + i zi.
void ScalarPowerMatrixComplex(double zr, double zi, double* A, int32_t n, double* F,
                              double* scratch);

// A = U T U^H with T upper triangular (destroyed). F holds f(T[j][j]) on
// its diagonal and zeros elsewhere; it becomes f(A). Equal diagonal
// elements of T leave their elements of F at zero: for a defective A the
// result is then wrong and only the error estimate (in [2^-52, 1]) says so,
// so callers that can do better ask ParlettSeparates (triangular_roots.h)
// first. imaginaryFlag (may be null): whether the imaginary part of f(A)
// is significant. Always true.
uint8_t TriangularMatrixFunction(double* Tr, double* Ti, const double* Ur, const double* Ui,
                                 int32_t n, double* Fr, double* Fi, uint8_t* imaginaryFlag,
                                 double* errorEstimate);

// F := U F U^H, T being scratch (destroyed); imaginaryFlag as above.
void SchurTransformBack(double* Tr, double* Ti, const double* Ur, const double* Ui, int32_t n,
                        double* Fr, double* Fi, uint8_t* imaginaryFlag);

}  // namespace oxe
