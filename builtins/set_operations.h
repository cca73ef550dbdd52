// unique and the set operations union, intersect, setdiff, setxor and
// ismember over numeric, character and logical arrays and over lists and
// cell arrays of strings.
//
// Elements are compared as values: numbers by value (complex: both parts),
// strings by length and code units; every NaN is an element of its own and
// sorts after all numbers. Positions count elements in storage order and are
// 1-based; index outputs are double rows (0x0 when empty). The two-argument
// operations first join their operands as columns, so that the class of the
// result is that of the concatenation; results of strings are lists. Every
// result is sized and pushed before the arguments go, so a refusal leaves
// them as they were.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

int UniqueBuiltin(InterpContext* ctx, BuiltinCall call);
int UnionBuiltin(InterpContext* ctx, BuiltinCall call);
int IntersectBuiltin(InterpContext* ctx, BuiltinCall call);
int SetdiffBuiltin(InterpContext* ctx, BuiltinCall call);
int SetxorBuiltin(InterpContext* ctx, BuiltinCall call);
int IsmemberBuiltin(InterpContext* ctx, BuiltinCall call);

// Replaces the two top values by one: two lists or cell arrays by the list of
// their elements, anything else by the vertical join of both as columns.
int JoinAsColumns(InterpContext* ctx);

}  // namespace oxe
