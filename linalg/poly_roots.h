// All roots of a polynomial with real or complex coefficients: one at a
// time by Laguerre's method with deflation, or as the eigenvalues of the
// companion matrix with the iterative finder as fallback.
//
// A polynomial of degree n is n + 1 doubles in descending powers (c[0] is
// the coefficient of x^n); a complex one is a real and an imaginary array.
// Roots come as two arrays of n doubles (real parts, imaginary parts): zero
// roots from trailing zero coefficients at the highest indices, the others
// from index n - 1 downwards in the order found. Coefficients are deflated
// in place. Each root search makes at most 30 starts of at most 200 steps;
// the roots that no start finds are NaN. A zero leading coefficient gives
// infinite or NaN roots (callers strip leading zeros).
#pragma once
#include <cstdint>

namespace oxe {

// True when a complex-conjugate pair was found.
uint8_t PolyRootsBairstow(double* c, int32_t n, double* re, double* im);

// One root from (x, y); y < 0 starts in real mode. Afterwards y < 0 marks a
// real root x, y >= 0 the pair x +- iy. True when converged in 200 steps.
uint8_t LaguerreRoot(const double* c, int32_t n, double* x, double* y, double tolerance);

void PolyRootsComplexLaguerre(double* cr, double* ci, int32_t n, double* re, double* im);

uint8_t LaguerreRootComplex(const double* cr, const double* ci, int32_t n, double* x, double* y,
                            double tolerance);

// Eigenvalues of the companion matrix. c is overwritten only on fallback.
// True when some root has a non-zero or NaN imaginary part.
// scratch: n^2 + n doubles.
uint8_t PolyRootsCompanionReal(double* c, int32_t n, double* re, double* im, double* scratch);

// scratch: 2n^2 + 2n doubles.
void PolyRootsCompanionComplex(double* cr, double* ci, int32_t n, double* re, double* im,
                               double* scratch);

}  // namespace oxe
