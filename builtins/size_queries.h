// Size and shape queries: ndims, size, length, numel and isempty over every
// kind of value that has a shape (plain matrices, typed, character and
// logical arrays, lists, structures, cell arrays and structure arrays), and
// the joining of lists: join and the instruction that puts values in front
// of a list.
//
// Lists and structures have one dimension: a list of n elements is 1-by-n
// (0-by-0 when empty), a structure 1-by-1. Results are real doubles, except
// isempty (logical) and the joins (lists). Anything without a shape, or an
// object, gives 46 so that an object's own method can answer.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

int NdimsBuiltin(InterpContext* ctx, BuiltinCall call);
int SizeBuiltin(InterpContext* ctx, BuiltinCall call);  // size(x) and size(x, dim)
int LengthBuiltin(InterpContext* ctx, BuiltinCall call);  // length (0), numel (1)
int IsEmptyBuiltin(InterpContext* ctx, BuiltinCall call);
// join (74) of n lists or cell arrays: one list of all their elements.
int JoinBuiltin(InterpContext* ctx, BuiltinCall call);
// 73: the count-1 values below the list or cell array on top become the
// first elements of one list, followed by its elements.
int JoinListWithValues(InterpContext* ctx, BuiltinCall call);

}  // namespace oxe
