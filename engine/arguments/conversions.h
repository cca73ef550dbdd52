// Argument signatures and numeric conversions: the check of all of a
// builtin's arguments against a short signature, the class conversions in
// place (to double or single, to an integer class, to logical), the common
// class of several numeric arguments, the gathering of element-wise operands
// with scalar expansion, and adding or dropping an imaginary part.
//
// Numeric arguments are double arrays (plain matrices or typed arrays of
// codes 64 and 65), single arrays (66, 67), and integer, character and
// logical arrays, which read as unsigned 16-bit and unsigned 8-bit integers.
// A conversion replaces its argument at the same depth; one that fails leaves
// that argument as it was (a conversion of several arguments keeps those it
// finished). Statuses: 45 a kind the operation does not take, 46 a signature
// mismatch, 102 and 103 a checked integer conversion of a non-integer or
// out-of-range value, 20 element-wise shapes that differ, 1 and 3 no room.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/values/values.h"

namespace oxe {

struct InterpContext;
struct BuiltinCall;

// --- Signatures ------------------------------------------------------------------
// One letter per argument, the first argument first:
//   ?  anything                      A a  double array (a: real)
//   B b  single array (b: real)      C c  plain numeric (c: scalar)
//   R r  real plain double (r: scalar)
//   I i  real plain double whose every element is a 32-bit integer (i: scalar)
//   j  integer, character or logical array       L  logical array
//   S  character array     s  character array of one element
//   f  inline function or function reference
//   l  list   e  cell array   E  list or cell array
//   t  structure   T  structure or structure array
// Controls: '*' accepts the rest unchecked, '[' makes the rest optional, '+'
// checks every further argument against the letter before it, and '$' in
// first place skips named arguments (a marker and the value above it).
// Arguments beyond the signature are not checked. A null signature only
// refuses objects of user and native classes. 46 on a mismatch.
int CheckArgSignature(InterpContext* ctx, int nargs, const char* signature);

// --- Class conversions in place -----------------------------------------------------
// depth >= 0: the argument at that depth; depth = -n: each of the top n
// arguments. Integer, character, logical and single arguments become double,
// or, with `toSingle`, integer, character, logical and double arguments become
// single. *changed (optional) is set when at least one argument was converted.
int ConvertArgToFloat(InterpContext* ctx, int depth, bool toSingle, uint8_t* changed);
// To an integer class of `elementSize` bytes (1, 2, 4, 8). A double or single
// element is truncated toward zero through a 64-bit integer and keeps the low
// bytes; an integer element is extended by its own signedness and truncated.
// `checked` refuses non-integers (102) and values outside the class (103).
int ConvertArgToInteger(InterpContext* ctx, int depth, int elementSize, bool isUnsigned,
                        bool checked);
// Each element becomes 1 when it is nonzero (a NaN counts as zero). Single
// arrays are refused.
int ConvertArgToLogical(InterpContext* ctx, int depth);

// --- The common class ---------------------------------------------------------------
// Element code of the common class of two numeric classes: double over single
// over the widest integer class, unsigned when an operand of that width is
// unsigned. Characters are 130 (uint16) and logical values 129 (uint8); a
// complex code counts as its real code, and the answer is always real.
int32_t CommonElementCode(int32_t a, int32_t b);
// Converts the top n arguments to their common class; 45 (nothing converted)
// when one of them is not numeric.
int ConvertArgsToCommonType(InterpContext* ctx, int n);

// --- Element-wise operands ----------------------------------------------------------
// Checks that the top n arguments have one shape, arguments of exactly one
// element expanding, and hands out each one's data. Entry i of every
// per-argument array describes the argument at depth i; every array is
// optional. An argument is read as a double array (when re or im is given, or
// no integer output is), else as a single array (when singleRe or singleIm is
// given), else as an integer array; the outputs of the other readings are set
// to null and 0. dims needs room for 16 values. 45 for an argument no reading
// takes, 20 when two non-scalar arguments differ in shape.
int GetElementwiseArgs(InterpContext* ctx, int n, int* ndims, int32_t* dims, int* numel,
                       double** re, double** im, float** singleRe, float** singleIm,
                       void** integers, int* elementSizes, uint8_t* isUnsigned,
                       int* nonScalar);

// --- Imaginary parts ----------------------------------------------------------------
// Gives the top double or single value a zero imaginary part unless it has
// one, and hands out the address of that part (double* or float*).
int MakeTopComplex(InterpContext* ctx, void** imaginary);
// Removes the imaginary part of the top double or single value.
int DropImaginaryPart(InterpContext* ctx);

// The builtins over these two (vm_builtins.cpp): real (130), and the integer
// types (217-224: selector the element size, variant 1 unsigned).
int RealBuiltin(InterpContext* ctx, BuiltinCall call);
int IntegerTypeBuiltin(InterpContext* ctx, BuiltinCall call);

// --- Integer elements ---------------------------------------------------------------
// An element of `width` bytes extended to 64 bits by its signedness (an
// unsigned 64-bit element keeps its bit pattern).
inline int64_t LoadIntegerElement(const unsigned char* p, int width, bool isUnsigned) {
  switch (width) {
    case 1:
      return isUnsigned ? int64_t{p[0]} : int64_t{static_cast<int8_t>(p[0])};
    case 2: {
      uint16_t u;
      std::memcpy(&u, p, 2);
      return isUnsigned ? int64_t{u} : int64_t{static_cast<int16_t>(u)};
    }
    case 4: {
      uint32_t u;
      std::memcpy(&u, p, 4);
      return isUnsigned ? int64_t{u} : int64_t{static_cast<int32_t>(u)};
    }
    default: {
      int64_t v;
      std::memcpy(&v, p, 8);
      return v;
    }
  }
}

// Stores the low `width` bytes of v (the stacks are little-endian).
inline void StoreIntegerElement(unsigned char* p, int width, int64_t v) {
  std::memcpy(p, &v, static_cast<size_t>(width));
}

// v reduced to an integer class: its low bytes, extended again by the class's
// signedness, so that the result is the class's value as a 64-bit integer.
inline int64_t WrapToIntegerClass(int64_t v, int width, bool isUnsigned) {
  unsigned char bytes[8];
  StoreIntegerElement(bytes, width, v);
  return LoadIntegerElement(bytes, width, isUnsigned);
}

}  // namespace oxe
