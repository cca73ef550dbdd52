// The matrix operators beyond the product: / and \ (mrdivide 253, mldivide
// 254), ^ (mpower 265), inv (268) and det (188). They work on plain double
// matrices, real or complex; a scalar operand, or a typed one (single,
// integer, character, logical, N-dimensional), goes to the element-wise
// engine or is refused with 21. Square systems are solved by the engine's
// own elimination kernels, without a singularity check (a singular matrix
// gives infinities or NaN); a non-square divisor is handed to the function
// registered as "pinv" (26 when there is none).
//
// A refusal leaves the operands as they were: the pivot room on the type
// stack (1), an added imaginary plane and the work matrices (3) are taken or
// checked before anything changes.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

int MrdivideBuiltin(InterpContext* ctx, BuiltinCall call);
int MldivideBuiltin(InterpContext* ctx, BuiltinCall call);
// Integer powers of square matrices (-1023 .. 1023) by repeated squaring;
// powers that need the Schur form, and scalars raised to matrices, answer
// 1000 in this build.
int MpowerBuiltin(InterpContext* ctx, BuiltinCall call);
int InvBuiltin(InterpContext* ctx, BuiltinCall call);  // 26 for a non-square matrix
int DetBuiltin(InterpContext* ctx, BuiltinCall call);  // 20 for a non-square matrix

}  // namespace oxe
