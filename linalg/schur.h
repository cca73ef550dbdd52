// Real and complex Schur forms: Hessenberg reduction followed by implicit
// double-shift QR sweeps until only 1-by-1 and 2-by-2 diagonal blocks
// remain, then the 2-by-2 blocks are treated directly. The iterations give
// up (false) after 100n sweeps, or at once when two adjacent subdiagonal
// elements are infinite or NaN (they can never vanish); sweeps 9, 19, ...
// (real) and 19, 39, ... (complex) use the exceptional shift 0.02 times the
// sweep number. A matrix whose largest magnitude lies outside
// [2^-500, 2^500] is iterated as an exactly scaled copy.
//
// Row-major n-by-n matrices; complex ones as a real plane and an imaginary
// plane. The only scratch is the Hessenberg reflector; nothing allocates.
#pragma once

#include <cstdint>

namespace oxe {

// A := T, quasi upper triangular with A_in = Q T Q^T; Q may be null. The
// 2-by-2 blocks that remain all have complex eigenvalues; *complexFlag (may
// be null) says whether there is one. On false A and Q hold the partial
// result and the flag is not written. scratch: n doubles.
bool RealSchur(double* A, int32_t n, double* Q, uint8_t* complexFlag, double* scratch);

// One implicit double-shift sweep over the unreduced block of rows
// b .. n-1-k, its reflectors applied to all rows and columns of A (and to Q).
void DoubleShiftSweepReal(double* A, int32_t n, int32_t b, int32_t k, double shift, double* Q);

// Turns a real Schur form T (real plane, Ti the imaginary plane written
// here) into a complex upper-triangular one, and U (may be null; Ui written
// whenever U is given) into the matching unitary factor.
void RealToComplexSchur(double* T, double* Ti, double* U, double* Ui, int32_t n);

// A := T upper triangular (up to subdiagonal elements that passed the final
// tolerance) with A_in = U T U^H; Ur may be null. scratch: 2n doubles.
bool ComplexSchur(double* Ar, double* Ai, int32_t n, double* Ur, double* Ui, double* scratch);

void DoubleShiftSweepComplex(double* Ar, double* Ai, int32_t n, int32_t b, int32_t k, double shift,
                             double* Ur, double* Ui);

}  // namespace oxe
