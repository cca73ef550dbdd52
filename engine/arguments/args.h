// engine/arguments/ is what a builtin does with its arguments; this header
// is its entry. Also here: conversions.h (signatures, element-wise operands
// and class conversions in place) and builtin_support.h (the argument count,
// array arguments, results and scratch from the block).
//
// Reading and popping arguments: the type checks at the boundary of every
// library. A getter finds the value at a depth (0 = the top), checks its kind
// and hands out its shape, the addresses of its data or a converted scalar; it
// never changes the stacks. A pop reads the top value and removes it, only
// when the read succeeded.
//
// Statuses: 45 wrong type, 104 not a scalar, 102 not integer-valued, 44 not
// usable as a condition. Output addresses may be null; they are written only
// on success. Addresses handed out point into the data stack and stay valid
// until the next operation that pushes, pops, moves or converts a value at or
// below that depth; a popped payload stays in place until the next push.
//
// In the zero and equality tests on doubles a NaN counts as zero, except in
// conditions, where a NaN element is true.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct ValueEntry;

// --- Arrays and shapes -----------------------------------------------------------
// `dims` needs room for 16 values and receives at least two.
int GetArraySize(InterpContext* ctx, int depth, int* ndims, int32_t* dims, int* numel);
// The same for the value {entry, payload} wherever it lies (a variable's
// cell as well as the stack).
int GetValueSize(const ValueEntry& entry, unsigned char* payload, int* ndims, int32_t* dims, int* numel);
// What numel (`numel`) or length answers for that value, and whether
// isempty holds: the builtins' answers, and the loop's for a variable read
// where it lies. 46 for a value without a shape.
int ValueLength(const ValueEntry& entry, unsigned char* payload, bool numel, double* answer);
int ValueIsEmpty(const ValueEntry& entry, unsigned char* payload, bool* empty);
// Dimension `j` (from 1) of a shape as size reports it: beyond its
// dimensions, 1 when it has elements and 0 when empty (lists and
// structures count as [1 n], or [0 0]).
double ShapeDimension(int ndims, const int32_t* dims, int numel, int j);
// The same for a value wherever it lies; 46 for a value without a shape.
int ValueDimension(const ValueEntry& entry, unsigned char* payload, int j, double* answer);
// Plain matrices only; the imaginary plane is null for a real matrix.
int GetRealMatrixArg(InterpContext* ctx, int depth, int* rows, int* columns, double** re,
                     double** im);
int PopRealMatrix(InterpContext* ctx, int* rows, int* columns, double** re, double** im);
// Plain matrices and typed double arrays.
int GetDoubleArrayArg(InterpContext* ctx, int depth, int* ndims, int32_t* dims, int* numel,
                      double** re, double** im);
int GetSingleArrayArg(InterpContext* ctx, int depth, int* ndims, int32_t* dims, int* numel,
                      float** re, float** im);
// Integer arrays, and character and logical arrays read as unsigned integers.
int GetIntegerArrayArg(InterpContext* ctx, int depth, int* ndims, int32_t* dims, int* numel,
                       int* elementSize, uint8_t* isUnsigned, void** elements);
// The 16-bit characters of a character array of any shape, and their number.
int GetStringArg(InterpContext* ctx, int depth, uint16_t** chars, int* length);
// The code words and source text of an inline function, and the saved value
// image that it carries (null when it carries none).
int GetInlineFunctionArg(InterpContext* ctx, int depth, uint16_t** code, char** text,
                         int* textLength, void** savedValue);

// --- Scalars ---------------------------------------------------------------------
int GetRealScalarArg(InterpContext* ctx, int depth, double* x);
int PopRealScalar(InterpContext* ctx, double* x);
// pair[0] real part, pair[1] imaginary part (0 for a real value).
int GetComplexScalarArg(InterpContext* ctx, int depth, double* pair);
int PopComplexScalar(InterpContext* ctx, double* re, double* im);
// A double, single, integer, character or logical scalar whose value is an
// integer that fits 32 bits (unsigned ones when `isUnsigned`).
int GetIntScalarArg(InterpContext* ctx, int depth, bool isUnsigned, int32_t* value);
int PopIntScalar(InterpContext* ctx, bool isUnsigned, int32_t* value);
// A numeric scalar as a truth value: 1 when nonzero.
int GetBoolArg(InterpContext* ctx, int depth, uint8_t* truth);
int PopBool(InterpContext* ctx, uint8_t* truth);
// The truth of a value used as the condition of if and while: true when it
// has elements and all are nonzero; null is false.
int GetConditionArg(InterpContext* ctx, int depth, uint8_t* truth);
int PopCondition(InterpContext* ctx, uint8_t* truth);

// --- Kind tests --------------------------------------------------------------------
bool IsPlainNumeric(InterpContext* ctx, int depth);
bool IsString(InterpContext* ctx, int depth);
bool IsLogical(InterpContext* ctx, int depth);
bool IsNamedArgMarker(InterpContext* ctx, int depth);

}  // namespace oxe
