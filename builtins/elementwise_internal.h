// What the parts of the element-wise engine share, and the comparisons with
// them: operands as the kernels see them, their gathering from the stack, the
// readers of a block of elements in a common class, and the two computing
// loops (floating and integer) that run over the elements in blocks.
//
// Operands are never converted on the stack: a block of elements is read in
// the common class into a local buffer (or used where it lies, for a double
// operand of a double operation), computed, and stored into the result. So a
// refusal changes nothing, and a double operand is read exactly once.
#pragma once

#include <cstdint>

#include "engine/arguments/conversions.h"
#include "engine/values/values.h"

namespace oxe::elementwise {

// A plain real double of one element: the operand of the fast paths.
inline bool IsRealDoubleScalar(const ValueEntry* e) {
  return e->flags == VAL_REAL && e->size == 1 && e->aux == 1;
}

// One operand: its class and planes as it lies on the stack.
struct Operand {
  int32_t code;     // ELEM_DOUBLE, ELEM_SINGLE or an integer code (the real code)
  const void* re;   // the real plane, or the integer elements
  const void* im;   // the imaginary plane of a complex double or single; null when real
  int step;         // 0 for a scalar, which applies to every element; else 1
};

// Two operands as GetElementwiseArgs hands them out; entry 0 is y (on top),
// entry 1 is x.
struct Gathered {
  int ndims;
  int32_t dims[kMaxDims];
  int numel;
  double* re[2];
  double* im[2];
  float* singleRe[2];
  float* singleIm[2];
  void* integers[2];
  int sizes[2];
  uint8_t isUnsigned[2];
  int nonScalar[2];

  Operand At(int depth) const {
    const int step = nonScalar[depth];
    if (re[depth]) return {ELEM_DOUBLE, re[depth], im[depth], step};
    if (singleRe[depth]) return {ELEM_SINGLE, singleRe[depth], singleIm[depth], step};
    const int32_t code = sizes[depth] | (isUnsigned[depth] ? 128 : 0);
    return {code, integers[depth], nullptr, step};
  }
};

// The top two values as operands: 45 when one is not numeric, character or
// logical, 20 when both have several elements and their shapes differ.
inline int Gather(InterpContext* ctx, Gathered* g) {
  return GetElementwiseArgs(ctx, 2, &g->ndims, g->dims, &g->numel, g->re, g->im, g->singleRe,
                            g->singleIm, g->integers, g->sizes, g->isUnsigned, g->nonScalar);
}

// The result's planes, as its push handed them out.
struct ResultPlanes {
  void* re;
  void* im;  // null for a real result
};

// Elements per block: large enough that the loop overhead vanishes, small
// enough for the block buffers to stay in the first-level cache.
inline constexpr int kBlock = 512;

// One block of a floating computation, in double: element i of an operand is
// at [i * step]; out planes hold n elements (outIm null for a real result).
struct FloatBlock {
  const double* xr;
  const double* xi;  // null when x is real
  int xs;
  const double* yr;
  const double* yi;  // null when y is real
  int ys;
  double* outRe;
  double* outIm;
  int n;
};

using FloatKernel = void (*)(const FloatBlock& block);

// The kernel of selector '+', '-', '*', '/', '%' or 'o' (ldivide is '/' with
// the operands exchanged) for real operands, or for operands of which one is
// complex.
FloatKernel ArithmeticKernel(char op, bool complex);
// The kernels of power and realpow. `doubleClass` allows the shortcuts that
// only double operands take.
FloatKernel PowerKernel(char op, bool complex, bool doubleClass);
// True when a real power needs an imaginary part: a negative base meets an
// exponent that is not integer-valued.
bool RealPowerNeedsComplex(const Operand& x, const Operand& y, int numel, bool single);

// Elements [start, start + n) of one plane of an operand as doubles: a double
// operand's own elements where they lie, others converted into `buffer` (of
// kBlock elements), rounded to single first in a single operation. A scalar
// gives its one element. Null for a missing plane.
const double* ReadPlane(const Operand& o, const void* plane, int start, int n, bool single,
                        double* buffer);

// Runs the kernel over numel elements in the double or single class, reading
// each operand in that class and storing into the result's planes.
void RunFloat(FloatKernel kernel, const Operand& x, const Operand& y, int numel, bool single,
              const ResultPlanes& result);

// Elements [start, start + n) of an integer operand converted to the integer
// class `code` (extended by the operand's own signedness, then reduced to the
// class), as 64-bit values: an unsigned 64-bit value keeps its bit pattern. A
// scalar gives its one element.
void ReadIntegerBlock(const Operand& o, int32_t code, int start, int n, int64_t* out);

// Integer operation '+', '-', '*', '/', '%' or 'o' in the class of `code`,
// wrapping in two's complement.
void RunInteger(char op, const Operand& x, const Operand& y, int numel, int32_t code,
                void* result);

}  // namespace oxe::elementwise
