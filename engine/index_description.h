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

}  // namespace oxe
