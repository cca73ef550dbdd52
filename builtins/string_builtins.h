// The string builtins the virtual machine runs by opcode: ASCII character
// classes (isletter, isdigit, isspace), ASCII case mapping (upper, lower),
// comparison (strcmp, strcmpi), search and replacement (strfind, strrep,
// strmatch), tokens (strtok) and blank removal (deblank, strtrim).
//
// A string is a character array of 16-bit code units of any shape, read as
// one flat sequence in storage order; nothing here knows Unicode beyond
// ASCII. Like every core builtin these replace their arguments by their
// results and leave the stacks untouched when they refuse (46 for a wrong
// kind, 3 when a result does not fit).
#pragma once

#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// The index of the first of `count` characters that is (wantMember) or is
// not (!wantMember) among the `setCount` characters of `set`; count when
// there is none.
int FindCharInSet(const uint16_t* chars, int count, const uint16_t* set, int setCount,
                  bool wantMember);

// isletter 'l' (236), isdigit 'd' (238), isspace 's' (239): a logical array
// of the argument's shape.
int IsletterBuiltin(InterpContext* ctx, BuiltinCall call);
// upper 'u' (240), lower 'l' (241): ASCII letters mapped in place.
int UpperBuiltin(InterpContext* ctx, BuiltinCall call);
// strcmp (0, 242) and strcmpi (1, 243) over a, b and an optional count n.
int StrcmpBuiltin(InterpContext* ctx, BuiltinCall call);
// strfind(text, pattern) (244): the 1-based starts of every match,
// overlapping ones included; [] when there is none.
int StrfindBuiltin(InterpContext* ctx, BuiltinCall call);
// strrep(text, pattern, replacement) (246): matches taken left to right,
// never overlapping.
int StrrepBuiltin(InterpContext* ctx, BuiltinCall call);
// strmatch(s, strs [, 'exact']) (245): the index of the first row or element
// that begins with s (is exactly s), 0 for none.
int StrmatchBuiltin(InterpContext* ctx, BuiltinCall call);
// deblank (0, 247), strtrim (1, 248): a row without trailing (and leading)
// blanks.
int DeblankBuiltin(InterpContext* ctx, BuiltinCall call);
// strtok(s [, delimiters]) (249): the first token, and with two outputs the
// remainder from the delimiter that ended it.
int StrtokBuiltin(InterpContext* ctx, BuiltinCall call);

// split(s, sep): the list of the non-empty pieces of s between occurrences
// of sep (matched from the left, never overlapping); an empty sep gives s
// whole. A library record's function.
int SplitBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
