// Flips, rotations, triangles, diagonals, differences and Kronecker
// products. The flips and rot90 rearrange arrays of every numeric,
// character and logical class and list-family values (through their element
// offsets; fliplr of a plain list stays a list); tril, triu and diag keep
// the class of their input; diff and kron compute in doubles.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

int FliplrBuiltin(InterpContext* ctx, BuiltinCall call);
int FlipudBuiltin(InterpContext* ctx, BuiltinCall call);  // flipud (1), flipdim (0: read)
int Rot90Builtin(InterpContext* ctx, BuiltinCall call);
int DiagBuiltin(InterpContext* ctx, BuiltinCall call);
int TrilBuiltin(InterpContext* ctx, BuiltinCall call);  // tril, triu
int DiffBuiltin(InterpContext* ctx, BuiltinCall call);
int KronBuiltin(InterpContext* ctx, BuiltinCall call);

}  // namespace oxe
