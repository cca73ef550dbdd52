// Array constructors and constants: arrays made from sizes (zeros, ones,
// eye, cell, true, false and the constants Inf, NaN, realmin, realmax),
// the constants flintmax and eps, complex and imag, magic squares, ranges
// (the colon builtin and the range literal) and integer literals.
//
// Sizes: no size gives 1-by-1; one scalar n gives n-by-n (n at most 16383);
// one vector gives its elements as dimensions (at most 16); several scalars
// give one dimension each. The product of the dimensions may not pass
// 2147483647. Every limit is checked before anything is pushed (109), and
// every empty result is 0-by-0.
//
// Ranges of doubles and singles have the element count of engine/
// range_count.h; element k is start + k*step. Ranges of integers count in
// the integer class: a step of 0 is refused (109) when the end lies beyond
// the start and gives an empty array otherwise; an end on the wrong side of
// the start gives an empty array.
//
// Like every core builtin these take their arguments from the top of the
// value stack (the last one on top), replace them by the result, and leave
// them untouched when they fail.
#pragma once

#include <cstdint>

#include "engine/values/values.h"

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// The dimensions that size arguments ask for.
struct Sizes {
  int ndims = 2;
  int32_t dims[kMaxDims] = {1, 1};
  // A size not above 0: zeros, ones, eye and cell then give the empty matrix
  // (an empty cell array for cell) whatever the class; the constants and true
  // and false give an empty array of their class.
  bool emptyAtOnce = false;
};

// Reads the `count` size arguments at depths offset .. offset+count-1 (the
// last argument at depth `offset`) without changing the stack: none, one
// scalar, one vector or several scalars, all plain doubles. 109 past the
// limits, 104 for a non-scalar among several, 45 for another kind.
int ReadSizeArguments(InterpContext* ctx, int offset, int count, Sizes* s);

// zeros 'z' (84), ones 'o' (85), eye 'e' (86), cell 'c' (75), with n size
// arguments, the last of which may be a class name ("int8" ... "uint64",
// "double", "single") for zeros, ones and eye. rand and randn answer 1000.
int ZerosBuiltin(InterpContext* ctx, BuiltinCall call);
// true 't' (13), false 'f' (14), Inf 'i' (6), NaN 'n' (7), realmin 'm' (8),
// realmax 'M' (9) over sizes, the constants with an optional last "single" or
// "double"; flintmax 'f' (10) with at most that class name.
int TrueBuiltin(InterpContext* ctx, BuiltinCall call);
int ConstantBuiltin(InterpContext* ctx, BuiltinCall call);
// eps (11): the spacing of doubles (or singles) at each element, or of 1.
int EpsBuiltin(InterpContext* ctx, BuiltinCall call);
// complex(re, im) (129) and imag(x) (131).
int ComplexBuiltin(InterpContext* ctx, BuiltinCall call);
int ImagBuiltin(InterpContext* ctx, BuiltinCall call);
// magic(n) (90).
int MagicBuiltin(InterpContext* ctx, BuiltinCall call);
// colon(start, end) and colon(start, step, end) (91).
int ColonBuiltin(InterpContext* ctx, BuiltinCall call);
// The range literal (33): a real row of doubles, or of singles.
int PushRangeLiteral(InterpContext* ctx, double start, double end, double step, int single);
// Integer literals (21-26, 29, 30): a 1-by-1 integer of `size` bytes holding
// the operand word sign-extended from 16 bits and cut to the class.
int PushIntegerLiteral(InterpContext* ctx, int size, int isUnsigned, int value);

}  // namespace oxe
