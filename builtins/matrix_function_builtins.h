// The matrix-function builtins of the core library: expm by scaling and
// squaring, and sqrtm and logm through the complex Schur form, the scalar
// function put on the diagonal of the triangular factor and completed by the
// Parlett recurrence. Results are pushed before the kernels run; the Schur
// reduction works on a copy in the scratch, so that a refusal of any kind
// leaves the argument as it was.
//
// Called as records of the core library table: (context, inputs, outputs,
// selector); sqrtm and logm share one function told apart by the selector
// ('s', 'l').
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// expm(A).
int ExpmBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// X = sqrtm(A), [X, e] = sqrtm(A); X = logm(A), [X, e] = logm(A): e is the
// kernel's estimate of the relative error, a real scalar.
int SchurFunctionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// X = funm(A, fun), [X, e] = funm(A, fun): fun gives the value of the
// function at each eigenvalue; the builtin is re-entered after each call
// (a negative input count) and keeps its state on the stack.
int FunmBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
