// Interpolation kernels: the search for the interval of a monotonic
// coordinate vector that holds a value, and the method codes of the
// interpolation builtins.
#pragma once

#include <cstdint>

namespace oxe {

enum class InterpMethod { kNearest = 0, kLinear = 1, kCubic = 3, kShapePreserving = -3, kPrevious = 10, kNext = 11 };

// The method named by the first character of a method string ('l'/'1'
// linear, 'n'/'0' nearest, '<' previous, '>' next, 'c'/'3' cubic, 'p'
// shape-preserving cubic; no character: linear). False for any other.
bool InterpMethodFromChar(int c, InterpMethod* method);

// The 0-based k with coords[k] <= value <= coords[k + 1] (ascending) or
// coords[k] >= value >= coords[k + 1] (descending), -1 outside and for NaN.
// A value equal to the last coordinate lies in the last interval. Null
// coords stand for 1, 2, ..., n, where n itself lies outside.
int32_t BracketSearch(const double* coords, int32_t n, double value);

}  // namespace oxe
