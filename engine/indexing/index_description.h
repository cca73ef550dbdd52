// The run-time index description that subsref and subsasgn take: a
// structure with the fields "type" ("()", "{}" or ".") and "subs".
#pragma once

namespace oxe {

struct InterpContext;

enum class IndexType { kParen, kBrace, kField };

// The type string on top, popped on success; 108 for an unknown type.
int PopIndexType(InterpContext* ctx, IndexType* type);
// Replaces the subscripts on top (one value, or a list or cell array of
// them) by the index values; the string ":" becomes bit k of *mask, any
// other string is refused (27). *count receives the index positions.
int ExpandSubscripts(InterpContext* ctx, IndexType type, int* count, int* mask);
// Replaces the description on top by its subscripts and gives its type. A
// description that is no structure is the subscripts themselves; its type
// follows from the value indexed, `valueDepth` deep: "." for a structure,
// "{}" for another list or cell, "()" otherwise. On failure what was pushed
// may remain: callers restore their stack marks.
int TakeIndexDescription(InterpContext* ctx, int valueDepth, IndexType* type);

}  // namespace oxe
