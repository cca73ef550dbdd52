// Class and shape tests, and conversions between classes.
//
// int8 ... uint64 are the engine's integer conversion itself, called by the
// virtual machine directly.
//
// The tests (ischar, islogical, isnumeric, isfloat, isinteger, isscalar and
// the shape tests) replace their argument by a logical scalar. The
// conversions (double, single, char, logical, not, uplus, swapbytes, cast,
// typecast) replace their arguments by the converted value. A double becomes
// an integer by truncation toward zero through a 64-bit integer, keeping the
// low bytes (NaN and values beyond the 64-bit range give -2^63 first); the
// unsigned 64-bit class takes doubles in [2^63, 2^64) exactly.
//
// A builtin that refuses leaves its arguments exactly as they were.
#pragma once

#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// --- Tests (never refused but for room) ---------------------------------------------
int IscharBuiltin(InterpContext* ctx, BuiltinCall call);  // a character array
int IslogicalBuiltin(InterpContext* ctx, BuiltinCall call);  // a logical array
// 225: a double, single or integer array (characters and logical values are not).
int IsnumericBuiltin(InterpContext* ctx, BuiltinCall call);
int IsfloatBuiltin(InterpContext* ctx, BuiltinCall call);  // a double or single array
// 227: an integer array, characters and logical values included.
int IsintegerBuiltin(InterpContext* ctx, BuiltinCall call);

// isscalar (228) and the shape tests isvector 'v' (229), iscolumn 'c' (230),
// isrow 'r' (231), ismatrix 'm' (232) of a numeric, character or logical
// array; 46 for any other value, 12 an unknown selector. The empty array is a
// row, a column and a vector.
int IsscalarBuiltin(InterpContext* ctx, BuiltinCall call);
int ShapeTestBuiltin(InterpContext* ctx, BuiltinCall call);

// --- Conversions ---------------------------------------------------------------------
// double (215) and single (216) of a numeric, character or logical array (46
// otherwise); an imaginary part stays.
int DoubleBuiltin(InterpContext* ctx, BuiltinCall call);
int SingleBuiltin(InterpContext* ctx, BuiltinCall call);
// char with n arguments (214), setstr (213, one argument): each argument's
// elements become 16-bit codes by the integer rule; one argument keeps its
// shape, several are stacked as rows padded with spaces. 21 for several
// arguments of which one has more than two dimensions; 46 objects, and
// 45 (46 for the last argument) a value that is not numeric.
int CharBuiltin(InterpContext* ctx, BuiltinCall call);
// logical (negate 0, opcode 292) and not (negate 1, 281): nonzero elements
// (a NaN counting as zero) become true; 46 for single arrays and non-numeric
// values.
int NotBuiltin(InterpContext* ctx, BuiltinCall call);
// uplus (126): characters become uint16 and logical values uint8; numeric
// values stay; 46 otherwise.
int UplusBuiltin(InterpContext* ctx, BuiltinCall call);
// swapbytes (233): the bytes of every element reversed (a floating value
// loses its imaginary part first); 46 for non-numeric values.
int SwapbytesBuiltin(InterpContext* ctx, BuiltinCall call);
// cast(x, name) (reinterpret 0, opcode 234) converts the values;
// typecast(x, name) (reinterpret 1, 235) reinterprets x's bytes as elements
// of the class, a row when x is a row and a column otherwise. Names: "double",
// "single", "char", "logical", "int8" ... "uint64", case-sensitive; 108 for
// another, 46 when x is no array or the name no string, 21 when typecast's
// byte count is no multiple of the element size.
int CastBuiltin(InterpContext* ctx, BuiltinCall call);

// The class name of an element code ("int8" ... "uint64", "double",
// "single"); null for any other code.
const char* ElementClassName(int32_t code);

}  // namespace oxe
