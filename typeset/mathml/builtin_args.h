// The arguments of the typesetting builtins: positional ones found among
// named ones without moving anything, so that a builtin that refuses (for
// lack of room, say) leaves its inputs as they were, and the two options of
// the number format.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// Depths of the positional arguments among the top nargin values, the first
// (deepest) first; a named argument (a marker and the value above it) is
// skipped. Answers their number (at most `capacity` depths are stored).
int PositionalArgDepths(InterpContext* ctx, int nargin, int* depths, int capacity);

// The named options Format (a one-character string, folded to lower case)
// and NPrec (an integer): 'g' and 4 when absent. 45 for a Format that is no
// one-character string of a byte, the getter's status for a bad NPrec, 130
// for any other named argument.
struct NumberFormat {
  char letter = 'g';
  int32_t precision = 4;
};
int ReadFormatOptions(InterpContext* ctx, int nargin, NumberFormat* format);

}  // namespace oxe
