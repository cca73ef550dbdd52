// Polynomial kernels: a polynomial from its roots, the characteristic
// polynomial of a square matrix, and the product of two polynomials added
// into a third. A polynomial is its coefficients in descending powers (c[0]
// multiplies x^n); a complex one is a real and an imaginary array, a null
// imaginary array meaning zero. The kernels allocate nothing: outputs and
// scratch come from the caller in the amounts stated.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// coeffs (n + 1 doubles) = prod (x - roots[i]).
void PolyFromRootsReal(const double* roots, int32_t n, double* coeffs);

// The same for complex roots (n each) into two planes of n + 1 doubles.
// True when every non-real root has its exact conjugate among the later
// roots, so that the coefficients are real and coeffsIm may be dropped. The
// first n bytes of coeffsRe serve as marks while the roots are paired.
bool PolyFromRootsComplex(const double* rootsRe, const double* rootsIm, int32_t n,
                          double* coeffsRe, double* coeffsIm);

// det(xI - A) of a real n-by-n matrix (overwritten) through its eigenvalues:
// coeffs receives n + 1 doubles; scratch holds 4n + 1 doubles. Answers the
// pairing test of PolyFromRootsComplex; *converged (may be null) says
// whether the eigenvalue iteration converged (the coefficients are not
// meaningful otherwise).
bool CharPolyReal(double* matrix, int32_t n, double* coeffs, double* scratch,
                  bool* converged = nullptr);

// det(xI - A) of a complex n-by-n matrix (both planes overwritten) by
// similarity reduction to companion form. A zero pivot (a column with only
// zeros below the subdiagonal, as in a diagonal matrix) switches to the
// eigenvalues of the complex Schur form of the matrix reached so far. False
// only when that Schur iteration did not converge. scratch: 4n doubles.
bool CharPolyComplex(double* matrixRe, double* matrixIm, int32_t n, double* coeffsRe,
                     double* coeffsIm, double* scratch);

// z += x * y, with degX + 1, degY + 1 and degX + degY + 1 coefficients; zIm
// must be given when xIm or yIm is. A negative degree adds nothing.
void PolyMultiplyAdd(const double* x, const double* xIm, int32_t degX, const double* y,
                     const double* yIm, int32_t degY, double* z, double* zIm);

// Pushes a 1-by-(degree + 1) row of zeros, complex when im is asked for; a
// negative degree pushes the empty 0-by-0 matrix (planes then null).
int PushZeroPolynomial(InterpContext* ctx, int32_t degree, double** re, double** im);

}  // namespace oxe
