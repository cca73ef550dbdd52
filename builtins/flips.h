// Flips, rotations, triangles, diagonals, differences and Kronecker
// products. The flips and rot90 rearrange arrays of every numeric,
// character and logical class and list-family values (through their element
// offsets; fliplr of a plain list stays a list); tril, triu and diag keep
// the class of their input; diff and kron compute in doubles.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

int FliplrBuiltin(InterpContext* ctx, BuiltinCall call);               // 137
int FlipudBuiltin(InterpContext* ctx, BuiltinCall call);      // 138 flipud (1), 139 flipdim (0: read)
int Rot90Builtin(InterpContext* ctx, BuiltinCall call);         // 140
int DiagBuiltin(InterpContext* ctx, BuiltinCall call);          // 201
int TrilBuiltin(InterpContext* ctx, BuiltinCall call);  // 202 'l', 203 'u'
int DiffBuiltin(InterpContext* ctx, BuiltinCall call);          // 210
int KronBuiltin(InterpContext* ctx, BuiltinCall call);                 // 211

}  // namespace oxe
