// What the numerical builtins share in reading their arguments: the
// element-wise operands of the builtins that write their result over one
// argument. An array of any class is read with ReadArrayArg
// (engine/arguments/builtin_support.h); a getter's status becomes a builtin's with
// AsBuiltinStatus (engine/status.h).
#pragma once

#include <cstdint>

#include "engine/arguments/builtin_support.h"
#include "engine/status.h"

namespace oxe {

struct InterpContext;

// Statuses of the numerical builtins that the engine's list does not name.
inline constexpr int kNonVector = 22;  // "Non-vector array"

inline constexpr int kMaxElementwiseArgs = 3;

// The real planes of the top n arguments combined element-wise, indexed in
// argument order (0 = the first argument, the deepest). A scalar has step 0.
struct ElementwiseOperands {
  int n = 0;
  int ndims = 2;
  int32_t dims[16] = {1, 1};
  int numel = 0;
  double* x[kMaxElementwiseArgs] = {};
  double* im[kMaxElementwiseArgs] = {};  // read only when asked for; null when real
  int step[kMaxElementwiseArgs] = {};
  // The argument that receives the result: the first non-scalar one, or the
  // first when all are scalars.
  int target = 0;
  double Arg(int k, int i) const { return x[k][i * step[k]]; }
};

// Reads the top n (1 .. 3) double arrays (with their imaginary planes when
// `imaginary`); 46 for other kinds, 20 for non-scalar arguments of
// different sizes.
int GetElementwiseOperands(InterpContext* ctx, int n, ElementwiseOperands* ops,
                           bool imaginary = false);
// Finds the planes again after `pushed` values were pushed above them.
void RefetchOperands(InterpContext* ctx, int pushed, ElementwiseOperands* ops);

// Leaves the target argument alone on the stack, real: the others are
// deleted and its imaginary plane dropped.
int KeepTargetOperand(InterpContext* ctx, const ElementwiseOperands& ops);

}  // namespace oxe
