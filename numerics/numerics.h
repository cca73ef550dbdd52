// The numerical builtins of the core library group: polynomials, Fourier
// transforms, special functions, probability distributions, number theory
// and elliptic functions, and interpolation. Each is an extension function
// fn(ctx, nargin, nargout, selector) over the top of the value stack: on
// success its results replace its arguments (the first output on top); a
// refusal for lack of room leaves the stacks as they were, so that the host
// can grow the block and repeat the call. Work space comes from the free
// data stack; nothing touches the process heap.
//
// The scalar kernels underneath have headers of their own:
// polynomials.h, fft.h, special_functions.h, distributions.h,
// number_theory.h, elliptic.h and interpolation.h.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// --- Polynomials (coefficients in descending powers) ---------------------------
// polyval(p, x): p evaluated at every element of x (Horner).
int PolyvalBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// roots(p [, dim]): the roots of every column (dim 1; a row vector is one
// polynomial when dim is not given) or row (dim 2), one column of roots each.
int RootsBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// poly(a): the polynomial of the roots in vector a, or the characteristic
// polynomial of the square matrix a.
int PolyBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// polyder(a), polyder(a, b) (derivative of a*b), [n, d] = polyder(a, b)
// (derivative of a/b; d = b*b).
int PolyderBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// polyint(p [, k]): the integral with constant k (0).
int PolyintBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// --- Fourier transforms ----------------------------------------------------------
// fft 'f' and ifft 'i' of (x [, n [, dim]]): along one dimension, x brought
// to length n first (n = [] for none).
int FftBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// fft2 '2', ifft2 'I' (first two dimensions), fftn 'f', ifftn 'i' (all).
int FftMultiBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// --- Error, gamma and beta functions (element-wise, real parts) ---------------
// erf 1, erfc 2, erfcx 3, erfinv 11, erfcinv 12; the result replaces x.
int ErrorFunctionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// gamma 1, gammaln 2, factorial 3.
int GammaFunctionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// beta(a, b) 1, betaln(a, b) 2.
int BetaFunctionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// gammainc(x, a) = P(a, x); 9 when an element does not converge.
int GammaincBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// betainc(x, a, b) = I_x(a, b); 9 when an element does not converge.
int BetaincBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// nthroot(x, n): the real n-th root (negative x with odd integer n).
int NthrootBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// hypot(a, b): sqrt(|a|^2 + |b|^2) without overflow, complex parts included.
int HypotBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// cart2pol 'p', cart2sph 's', pol2cart 'P', sph2cart 'S'.
int CoordinateTransformBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// --- Number theory and elliptic functions -----------------------------------
// nchoosek(n, k) element-wise: 102 for non-integers, 107 unless 0 <= k <= n.
int NchoosekBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// factor(n): the prime factors of an unsigned 32-bit n as a row ([] for 1).
int FactorBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// isprime(x): a logical array; elements must be integers in [0, 2^32).
int IsprimeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// gcd 'd' and lcm 'm' of integer-valued arrays (107 otherwise).
int GcdLcmBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// inthist(data, n): counts of the integer values 0 .. n-1 as a 1-by-n row.
int InthistBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// diln(x): the dilogarithm, in place.
int DilnBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// ellipam 'a' (am) and ellipj 'j' ([sn, cn, dn]) of (u, m [, tol]).
int JacobiEllipticBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// ellipe 'e' and ellipf 'f' of (phi, m).
int EllipticIntegralBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// [K, E] = ellipke(m [, tol]).
int EllipkeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// --- Probability distributions ----------------------------------------------
// cdf 'c', icdf 'i', pdf 'p' of (name, x [, p1 [, p2]]).
int DistributionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// --- Interpolation ------------------------------------------------------------
// interpn(x1, ..., xd, V, xi1, ..., xid [, method [, extrap]]): on a
// rectilinear grid of up to 16 dimensions (linear, nearest, '<', '>').
int InterpnBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// interp1([x,] y, xi [, method [, extrap]]): vectors, columns, pages.
int Interp1Builtin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// unwrap(p [, tol [, dim]]): jumps above tol (at least pi) removed, in place.
int UnwrapBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
