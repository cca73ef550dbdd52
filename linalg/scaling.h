// Power-of-two scaling of whole matrices for the iterations whose products
// of two or four elements would underflow or overflow: a matrix whose
// largest magnitude lies outside [2^-500, 2^500] is scaled exactly into
// [1, 2) before the iteration and back afterwards. Matrices inside the range
// are not touched, so their results keep every bit.
#pragma once

#include <cstddef>

namespace oxe {

// The factor 2^k that brings the largest magnitude of the count elements of
// each plane (im may be null) into [1, 2) when it lies outside
// [2^-500, 2^500]; 1 otherwise, and for zero, infinite or NaN elements.
double ExtremeScaleFactor(const double* re, const double* im, ptrdiff_t count);

// Multiplies the count elements by factor (a power of two: exact unless the
// result under- or overflows).
void ScaleElements(double* a, ptrdiff_t count, double factor);

}  // namespace oxe
