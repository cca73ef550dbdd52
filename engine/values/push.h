// Pushing values: scalars, matrices, N-dimensional arrays of every element
// class, blobs and the three markers (void, named argument, resume).
//
// A reserving push writes the value's entry, takes its payload from the top of
// the data stack and hands out the payload's address for the caller to fill
// before it pushes or pops anything else. Every push brings its result into
// the normal form of values and checks for room before it writes anything: a
// refusal (1 for the type stack, 3 for the data stack) leaves both stacks as
// they were, so that the host can grow the block and repeat the push.
//
// Output addresses may be null when the caller does not want them; on a
// refusal they are not written.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// --- Markers and the empty matrix ------------------------------------------
int PushEmptyMatrix(InterpContext* ctx);
int PushVoid(InterpContext* ctx);
int PushNamedArgMarker(InterpContext* ctx, int name);
// A builtin that must wait leaves this above its arguments with a state word
// recording its progress, and answers 502.
int PushResumeMarker(InterpContext* ctx, int state);
// True when the value at `depth` has the resume bit; its state goes to *state.
bool GetResumeMarker(InterpContext* ctx, int depth, int* state);

// --- Scalars ------------------------------------------------------------------
int PushRealScalar(InterpContext* ctx, double x);
int PushInf(InterpContext* ctx);
int PushNaN(InterpContext* ctx);
// A real scalar when `im` is 0 or NaN; the room of a complex one is asked for
// either way.
int PushComplexScalar(InterpContext* ctx, double re, double im);
int PushLogicalScalar(InterpContext* ctx, bool value);

// --- Matrices and N-dimensional arrays ---------------------------------------
// Rows or columns of 0 or less give the empty matrix.
int PushZeroMatrix(InterpContext* ctx, int rows, int columns, bool complex);
// Uninitialised m-by-n matrix; complex when `im` is asked for and the matrix
// is not empty. The imaginary plane follows the real one.
int PushMatrix(InterpContext* ctx, int rows, int columns, double** re, double** im);
// A plain matrix when at most two dimensions remain after dropping trailing
// ones, else a typed array of code 64 (65 when `im` is asked for).
int PushDoubleArray(InterpContext* ctx, int ndims, const int32_t* dims, double** re,
                    double** im);
int PushSingleArray(InterpContext* ctx, int ndims, const int32_t* dims, float** re,
                    float** im);
// elementSize 1, 2, 4 or 8 (45 otherwise).
int PushIntegerArray(InterpContext* ctx, int ndims, const int32_t* dims, int elementSize,
                     bool isUnsigned, void** elements);
int PushCharArray(InterpContext* ctx, int ndims, const int32_t* dims, uint16_t** chars);
// A 1-by-n character array; 0-by-0 when n <= 0.
int PushString(InterpContext* ctx, int length, uint16_t** chars);
int PushLogicalArray(InterpContext* ctx, int ndims, const int32_t* dims, uint8_t** bytes);

// Reserves a blob of `kind` holding `bytes` bytes in whole units; the bytes
// after the requested length are zero.
int PushBlob(InterpContext* ctx, int kind, int bytes, void** payload);

}  // namespace oxe
