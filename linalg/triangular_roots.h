// Functions of a complex upper-triangular (Schur) matrix that hold for every
// T, also where diagonal elements coincide or nearly do (a defective matrix)
// and the Parlett recurrence has nothing sound to divide by: the principal
// square root by its own recurrence, the principal logarithm by inverse
// scaling and squaring, and powers as the exponential of p times the
// logarithm. ParlettSeparates tells when the Parlett recurrence is exact
// enough to keep.
//
// Row-major n-by-n doubles, a complex matrix as two planes; only the upper
// triangle of T is read. Scratch comes from the caller; nothing allocates.
#pragma once

#include <cstdint>

namespace oxe {

// The principal square root of a + ib (real part >= 0, and an imaginary part
// >= 0 on the negative real axis), its modulus taken without overflow.
void PrincipalSqrt(double a, double b, double* re, double* im);

// True when the Parlett recurrence is sound for T: any two diagonal elements
// that T couples (a chain of non-zero elements above the diagonal leads from
// the one's row to the other's column) differ by at least a tenth of the
// larger modulus. Equal elements that nothing couples are harmless: the
// recurrence leaves zero between them, which is then the right value.
// scratch: n*n bytes.
bool ParlettSeparates(const double* Tr, const double* Ti, int32_t n, uint8_t* scratch);

// In place: T := its principal square root R (upper triangular, R R = T),
// column by column from r_ij (r_ii + r_jj) = t_ij - sum r_ik r_kj. False
// when T has none (a zero diagonal element coupled to another zero one);
// T is then partly overwritten.
bool TriangularSqrt(double* Tr, double* Ti, int32_t n);

// In place: T := its principal logarithm. Square roots are taken until T is
// within 1/4 of the identity (1-norm), log(I + X) there by the 8-point
// Gauss-Legendre (Pade) sum, scaled back by 2 per root; the diagonal is the
// exact logarithm of T's own. False when a diagonal element is zero or not
// finite, or the roots do not approach the identity. scratch: 6n doubles.
bool TriangularLog(double* Tr, double* Ti, int32_t n, double* scratch);

// F := T^p = exp(p log T) for T given as one buffer of two planes
// (destroyed). F, one buffer of two planes, holds t_kk^p on its diagonal
// and keeps those values exactly; its other elements are written. False as
// TriangularLog. scratch: 4n^2 + 4n doubles.
bool TriangularPower(double* T, int32_t n, double pr, double pi, double* F, double* scratch);

// How well R is the square root of T, and L the logarithm: the 1-norm of
// R R - T (of exp(L) - T) over that of T, clamped to [2^-52, 1]. Upper
// triangles only. TriangularLogResidual's scratch: 8n^2 + 2n doubles.
double TriangularSqrtResidual(const double* Tr, const double* Ti, const double* Rr,
                              const double* Ri, int32_t n);
double TriangularLogResidual(const double* Tr, const double* Ti, const double* Lr,
                             const double* Li, int32_t n, double* scratch);

}  // namespace oxe
