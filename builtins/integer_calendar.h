// Small library builtins: the limits of the integer types (intmax, intmin),
// real values scaled onto an integer type's range (map2int), calendar dates
// to and from Julian dates (cal2julian, julian2cal), and path names (joining
// parts, splitting a path, the separator).
//
// They take the library calling form fn(ctx, nargin, nargout, selector) and
// work on the top of the value stack like every builtin: the results replace
// the arguments, a refusal leaves the stacks as they were.
//
// Calendar dates are proleptic Gregorian; a Julian date counts days from
// noon, with the time of day as the fraction. julian2cal gives the seconds to
// the nearest 0.0001 s, carrying a full minute into the minute, hour and
// date, so that no second of 60 appears.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// intmax ('a') and intmin ('i') of "int8" .. "uint64" (int32 by default).
int IntmaxBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// map2int(x [, lo, hi [, type]]): x clamped to [lo, hi] (NaN to lo) and
// mapped linearly onto the whole range of the type ("uint8" by default).
// With hi not above lo every element becomes the type's smallest value.
int Map2intBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// cal2julian([y m d h mi s]) or cal2julian(y, m [, d, h, mi, s]).
int Cal2julianBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// julian2cal(jd): [y m d h mi s], or up to six separate outputs.
int Julian2calBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// JoinPathParts(p1, ..., pn): the parts joined by backslashes, none added
// after an empty part or one ending in a separator, nor after the last.
int JoinPathParts(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// SplitPathName(path): folder (with its separator), name and extension (from
// the last dot of the name that is not its first character).
int SplitPathName(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// GetPathSeparator(): the backslash.
int GetPathSeparator(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
