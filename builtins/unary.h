// The unary operators that work in place on every numeric class: uminus and
// conj, with the element kernel of conj for the operators that combine it
// with a rearrangement (the conjugate transpose).
#pragma once

#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// uminus (127), the operator -x: doubles and singles negated (both planes);
// integer, character and logical elements negated in their own width,
// wrapping, the value becoming an integer array of its element class
// (characters uint16, logical values uint8). 46 for any other value.
int UminusBuiltin(InterpContext* ctx, BuiltinCall call);

// conj (128): the imaginary plane of a complex double or single array
// negated; real, integer, character and logical arrays stay as they are. 46
// for any other value.
int ConjBuiltin(InterpContext* ctx, BuiltinCall call);

// Negates n elements of an imaginary plane.
void ConjugatePlane(double* im, int64_t n);
void ConjugatePlane(float* im, int64_t n);

}  // namespace oxe
