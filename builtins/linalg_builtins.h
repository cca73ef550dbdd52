// The eigenvalue, factorisation and norm builtins of the core library: each
// checks its arguments, pushes its results, lends its kernel scratch from the
// far end of the free data stack and leaves its outputs in place of its
// arguments, the first output on top. Nothing is allocated on the heap.
//
// A refusal for a wrong type, a wrong size or lack of room leaves the
// arguments as they were. Only a kernel's own failure (9 when an iteration
// gives up, 107 from chol for a matrix that is not positive definite) may
// leave the matrix it worked on changed.
//
// Called as records of the core library table: (context, inputs, outputs,
// selector), the counts already checked against the record.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// e = eig(A); [V, D] = eig(A).
int EigBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// B = balance(A); [T, B] = balance(A).
int BalanceBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// H = hess(A); [P, H] = hess(A).
int HessBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// T = schur(A[, option]); [U, T] = schur(A[, option]).
int SchurBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// Y = lu(A); [L, U] = lu(A); [L, U, P] = lu(A).
int LuBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// R = qr(A[, full]); [Q, R] = qr(A[, full]); [Q, R, E] = qr(A[, full]).
int QrBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// R = chol(A).
int CholBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// u = householder(x); [u, beta] = householder(x).
int HouseholderBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// B = householderapply(A, u, beta[, side]).
int HouseholderApplyBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// norm(x), norm(x, p), norm(x, "fro"), norm(x, "inf").
int NormBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
