// Transposition, trace and vector products: transpose (.'), ctranspose ('),
// trace, cross and dot. Transposition takes every class and kind of array: a
// two-dimensional numeric, character or logical array through TransposeTop,
// anything else (N-dimensional arrays, cell arrays, lists, structure
// arrays) as the permutation that exchanges the first two dimensions.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

int TransposeBuiltin(InterpContext* ctx, BuiltinCall call);
int CtransposeBuiltin(InterpContext* ctx, BuiltinCall call);  // transpose, then the conjugate
int TraceBuiltin(InterpContext* ctx, BuiltinCall call);  // sum of the diagonal
int CrossBuiltin(InterpContext* ctx, BuiltinCall call);  // cross(a, b [, dim])
int DotBuiltin(InterpContext* ctx, BuiltinCall call);  // dot(a, b [, dim])

}  // namespace oxe
