// Convolution, polynomial division and addition, and the digital filter, on
// coefficient vectors and matrices of doubles (real or complex).
//
// Each builtin checks all its arguments before it changes anything, and works
// into new values pushed above them: a refusal leaves the stacks as they
// were. Shape options of conv and conv2: '', 'f', 'full'; 's', 'same' (the
// central part of the first operand's size); 'v', 'valid' (where the second
// operand lies wholly inside the first); any other gives 108.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// conv(a, b [, dim | shape]) (260): each column (dim 1) or row (dim 2) of a
// convolved with the matching one of b, a single column or row serving all.
// Without dim, two rows are convolved along the rows, anything else down the
// columns. Statuses: 46 operands not plain matrices; 34 dim not 1 or 2; 20
// counts across the dimension that differ; 108 an unknown shape.
int ConvBuiltin(InterpContext* ctx, BuiltinCall call);

// conv2(A, K [, shape]) (261): two-dimensional convolution. Polls the user
// break after each row of the result and answers 501, leaving its
// arguments, when one was asked for.
int Conv2Builtin(InterpContext* ctx, BuiltinCall call);

// [q, r] = deconv(y, a) (262): polynomial division, highest power first.
// A dividend shorter than the divisor gives an empty quotient and a
// remainder of the dividend behind zeros. 20 for operands that are not
// vectors (an empty divisor included).
int DeconvBuiltin(InterpContext* ctx, BuiltinCall call);

// [y, zf] = filter(b, a, x [, zi [, dim]]) (263): the direct form II
// transposed filter along a dimension of a double or single signal, from the
// initial state zi (one column per signal, max(length(a), length(b)) - 1
// rows). Statuses: 45 a signal neither double nor single, or coefficients
// that are not numeric; 104 coefficients that are not one row; 21 an empty
// one; 34 a bad dimension; 20 a state of the wrong size; 46 objects.
int FilterBuiltin(InterpContext* ctx, BuiltinCall call);

// addpol(p, q) (264): the sum of two polynomials, or matrices of row
// polynomials, aligned on their last row and column.
int AddpolBuiltin(InterpContext* ctx, BuiltinCall call);

}  // namespace oxe
