/*
 * Gathers one to three stack arguments of an element-wise builtin into one struct whose steps let
 * a loop treat scalars and arrays alike, and afterwards leaves just the argument that took the
 * result. After pushes only the plane pointers are fetched again; sizes, steps and target stay as
 * first read.
 */
#include "numerics/builtin_support.h"

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/stack_ops.h"

namespace oxe {

int GetElementwiseOperands(InterpContext* ctx, int n, ElementwiseOperands* ops,
                           bool imaginary) {
  double* re[kMaxElementwiseArgs] = {};
  double* im[kMaxElementwiseArgs] = {};
  int nonScalar[kMaxElementwiseArgs] = {};
  ops->n = n;
  const int status = GetElementwiseArgs(ctx, n, &ops->ndims, ops->dims, &ops->numel, re, imaginary ? im : nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nonScalar);
  if (status != kOk) return AsBuiltinStatus(status);
  ops->target = 0;
  bool targetFound = false;
  for (int k = 0; k < n; ++k) {
    // The stack counts from the top, the operands from the first argument: for n = 3, k = 0 is
    // depth 2.
    const int depth = n - 1 - k;
    ops->x[k] = re[depth];
    ops->im[k] = im[depth];
    ops->step[k] = nonScalar[depth] ? 1 : 0;
    if (!targetFound && nonScalar[depth]) {
      ops->target = k;
      targetFound = true;
    }
  }
  return kOk;
}

void RefetchOperands(InterpContext* ctx, int pushed, ElementwiseOperands* ops) {
  for (int k = 0; k < ops->n; ++k) {
    const int depth = pushed + ops->n - 1 - k;
    double* im = nullptr;
    GetDoubleArrayArg(ctx, depth, nullptr, nullptr, nullptr, &ops->x[k], ops->im[k] ? &im : nullptr);
    if (ops->im[k]) ops->im[k] = im;
  }
}

int KeepTargetOperand(InterpContext* ctx, const ElementwiseOperands& ops) {
  const int above = ops.n - 1 - ops.target;
  // Deleting the values above brings the target to the top, so those beneath it then start at
  // depth 1.
  if (above > 0) DeleteValues(ctx, 0, above);
  if (ops.target > 0) DeleteValues(ctx, 1, ops.target);
  return DropImaginaryPart(ctx);
}

}  // namespace oxe
