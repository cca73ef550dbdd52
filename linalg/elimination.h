// Dense elimination kernels: square systems A X = B and X A = B solved by
// Gaussian elimination with partial pivoting, determinants by the same
// elimination, and the row-pivoted factorisation P A = L U of a rectangular
// matrix.
//
// Matrices are row-major doubles (element (i, j) of a c-column matrix at
// i*c + j); a complex matrix is a real plane and an imaginary plane of the
// same shape. Permutation vectors are caller scratch of n (LU: m) 32-bit
// integers. Nothing is allocated and nothing is checked: a zero pivot gives
// infinities or NaN in a solution, and callers that care test the result.
//
// Pivoting takes the first of equal largest magnitudes (|x|, or re^2 + im^2
// for complex data) and never a NaN while another candidate compares. The
// solvers and determinants never move rows or columns in memory; they reach
// them through the permutation vector and reorder the solution once at the
// end, borrowing the first n doubles of A's real plane for that. Every
// kernel that takes A by a non-const pointer destroys it.
#pragma once

#include <cstdint>

namespace oxe {

// B := A^-1 B; A n-by-n, B n-by-m. With `complexB` B holds two planes of
// n*m doubles each (real, then imaginary) and both are solved.
void SolveLeftReal(double* a, double* b, int n, int m, int32_t* perm, uint8_t complexB);
// B := A^-1 B for a complex A (planes a, a + n*n) and a complex B (planes b,
// b + n*m).
void SolveLeftComplex(double* a, double* b, int n, int m, int32_t* perm);
// B := B A^-1, that is X A = B; A n-by-n, B m-by-n.
void SolveRightReal(double* a, double* b, int n, int m, int32_t* perm);
// The same for complex A (planes a, a + n*n) and B (planes b, b + m*n).
void SolveRightComplex(double* a, double* b, int n, int m, int32_t* perm);
// det(A) into *det; an exact zero pivot ends the elimination (det keeps the
// sign of the product so far, -0.0 after an odd number of exchanges).
void DeterminantReal(double* a, double* det, int n, int32_t* perm);
void DeterminantComplex(double* aRe, double* aIm, double* detRe, double* detIm, int n,
                        int32_t* perm);
// P A = L U in place for A m-by-n: the strictly lower part holds L without
// its unit diagonal, the rest U; row i of the result is row perm[i] of the
// input. Rows are exchanged in memory.
void LuFactorReal(double* a, int m, int n, int32_t* perm);
void LuFactorComplex(double* aRe, double* aIm, int m, int n, int32_t* perm);

}  // namespace oxe
