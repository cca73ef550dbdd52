// Moving one root of a real polynomial (a zero or pole of a transfer
// function) to a new place with the leading coefficient kept: what a drag
// handler of a root-locus or pole-zero plot does with the root it holds.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// movezero(polynomial, old root, new root) → polynomial [, new root].
int MovezeroBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

// The polynomial's n coefficients (highest power first) divided by the
// monic factor x^d + f[0] x^(d-1) + ... (d = 1 or 2) and multiplied by the
// monic factor g of the same degree, in place. Too short for the factor:
// unchanged.
void ReplaceMonicFactor(double* c, int32_t n, int degree, const double* f, const double* g);

}  // namespace oxe
