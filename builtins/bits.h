// Numbers as bit patterns: single bits, bitwise logic, complement, shifts and
// Gray code. A double is truncated toward zero through the system's
// double-to-integer conversion and used as the unsigned 32-bit pattern of its
// low bits (Gray code: all 64); the result is a double. Integer arrays (and
// character and logical arrays, as uint16 and uint8) use their own width and
// signedness, and the result is an integer array of that width and
// signedness. Bits are numbered from 1, the least significant.
//
// Element-wise: scalars expand to the other arguments' size; other sizes that
// differ give 20. Bit numbers, shifts and widths must be representable as
// 32-bit integers (103). Single-precision and complex arguments give 45.
// Every check is made before anything is pushed; on failure the arguments
// stay as they were.
//
// Each is a library record's function: the record's call passes the input
// and output counts and the record's selector.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// bitget(x, b); b outside 1..width: 29
int BitgetBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// bitset(x, b [, v])
int BitsetBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// selector '&' bitand, '|' bitor, '^' bitxor: the arguments meet in their common
// class (an integer class over double; the wider integer class, unsigned
// when the wider one is).
int BitLogicBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// bitcmp(x): integer x only (45 for a double). bitcmp(x, n): the complement
// of the low n bits; n = 0 gives 0, n at or beyond the width keeps all.
int BitcmpBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// bitshift(x, n [, w]): left for n > 0, right for n < 0 (arithmetic for
// signed classes); a shift at or beyond the width gives 0 (-1 for a negative
// value shifted right arithmetically). With w only the low w bits remain (w
// at or beyond the width keeps all, w = 0 keeps none, w < 0 gives 103).
int BitshiftBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// selector '&' bitall, '|' bitany (x [, dim]): the elements along a dimension
// (the first longer than 1 by default) combined; an empty one gives all ones
// or 0. dim below 1: 34; beyond 16: 103.
int BitReduceBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// selector 'g' graycode, 'i' igraycode (its inverse).
int GraycodeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
