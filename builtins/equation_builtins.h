// The matrix-equation builtins of the core library: the algebraic Riccati
// equations (care, dare) by the Schur method, the Sylvester and Lyapunov
// equations (lyap, dlyap) and linear programs (linprog) over the engine's
// own kernels.
//
// Every room a builtin needs is taken before anything is written, and the
// kernels that may give up work on copies or on working values of their
// own, so that a refusal of any kind leaves the arguments as they were.
//
// Called as records of the core library table: (context, inputs, outputs,
// selector); care and dare share one function told apart by the selector
// ('c', 'd').
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// [X, L, K] = care(A, B, Q[, R[, S]]); [X, L] = care(A, G, Q, true);
// [X, L, K] = dare(A, B, Q[, R]).
int RiccatiBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// X = lyap(A, C): A X + X A' + C = 0; X = lyap(A, B, C): A X + X B + C = 0.
int LyapBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// X = dlyap(A, C): A X A' - X + C = 0.
int DlyapBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// x = linprog(c, A, b[, xlb[, xub]]): minimises c x subject to A x <= b and
// the bounds.
int LinprogBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
