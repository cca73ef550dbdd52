// The singular-value builtins of the core library: svd, rank, cond, pinv,
// orth and null over the engine's own singular value kernels. Each checks its
// arguments, pushes its results before the kernel runs, lends the kernel
// scratch from the far end of the free data stack and leaves its outputs in
// place of its arguments, the first output on top.
//
// A refusal of any kind (wrong type or size, no room, a kernel that gives
// up) leaves the arguments as they were: kernels that may give up work on
// copies in the scratch.
//
// Called as records of the core library table: (context, inputs, outputs,
// selector), the counts already checked against the record; rank, pinv,
// orth and null take the named argument tol= and count their inputs
// themselves.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// s = svd(A); [U, S, V] = svd(A); [U, S, V] = svd(A, full) (false: economy
// size). Other call shapes: 127.
int SvdBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// rank(A[, tol]), rank(A, tol=t).
int RankBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// cond(A): the ratio of the largest to the smallest singular value.
int CondBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// pinv(A[, tol]), pinv(A, tol=t).
int PinvBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// orth(A[, tol=t]) and null(A[, tol=t]): orthonormal bases of the range and
// of the null space; null with no input is the null value.
int OrthBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int NullBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
