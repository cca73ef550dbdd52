// Trigonometry with angles in degrees: sind, cosd, tand and their
// reciprocals cscd, secd, cotd; the inverses asind, acosd, atand, acscd,
// asecd, acotd; and atan2d. The one-argument functions work element by
// element in place on a double array, real or complex: the argument on the
// stack becomes the result.
//
// Selector letters: 'c' cosine, 's' sine, 't' tangent; 'C', 'S', 'T' the
// same family with the reciprocal taken (after a direct function, before an
// inverse one). Other selectors answer 12.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// Real angles keep exact zeros at multiples of 180 degrees (sine, tangent)
// and odd multiples of 90 (cosine); complex angles get none.
int DegreeTrigBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// Real arguments outside [-1, 1] of the inverse cosine and sine (and of the
// inverse secant and cosecant after the reciprocal) turn the result complex.
int InverseDegreeTrigBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// atan2d(y, x) in (-180, 180], real parts, with scalar expansion.
int Atan2dBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
