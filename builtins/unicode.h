// Unicode character data over the 16-bit code units, and the builtins of the
// library group that use it or convert between strings and UTF-8.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// General categories in the order of the Unicode list: 0 Lu, 1 Ll, 2 Lt, 3 Lm,
// 4 Lo, 5 Mn, 6 Mc, 7 Me, 8 Nd, 9 Nl, 10 No, 11 Pc, 12 Pd, 13 Ps, 14 Pe, 15 Pi,
// 16 Pf, 17 Po, 18 Sm, 19 Sc, 20 Sk, 21 So, 22 Zs, 23 Zl, 24 Zp, 25 Cc, 26 Cf,
// 27 Cs, 28 Co (29 Cn is never answered: unassigned units join a neighbour).
int GetUnicodeCategory(uint16_t c);
// The simple case mapping: an upper-case letter to lower case, or a lower-case
// letter to upper case when `toUpper`; every other unit (title case included)
// unchanged.
uint16_t MapUnicodeCase(uint16_t c, bool toUpper);
// The two-letter name of a category ("Lu" .. "Cn").
const char* UnicodeCategoryName(int category);

// Library record functions; each replaces its argument by its result.
// string -> uint8 row
int Utf8EncodeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// int8/uint8/logical bytes -> string
int Utf8DecodeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// one character -> "Lu" ..
int UnicodeClassBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// lower (selector 'l') and upper ('u'), in place
int UnicodeCaseBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
