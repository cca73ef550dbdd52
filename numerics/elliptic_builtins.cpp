// The builtins of the dilogarithm and the elliptic functions. diln writes
// over its argument; the others push one new real array per requested
// output (the last output first, so that the first ends on top) and then
// delete their inputs. An element that does not converge takes the pushed
// outputs away again: the arguments stay as they were.
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "numerics/builtin_support.h"
#include "numerics/elliptic.h"
#include "numerics/numerics.h"

namespace oxe {
namespace {

constexpr double kDefaultTolerance = 2.220446049250313e-16;  // 2^-52
// Room for the AGM steps of ellipam and ellipj: far more than any parameter
// in [0, 1) needs at double precision.
constexpr int kAgmSteps = 64;

// Pushes `outputs` real arrays shaped like the operands; out[k] is output k.
int PushOutputs(InterpContext* ctx, ElementwiseOperands* ops, int outputs, double** out) {
  const StackMark mark(ctx);
  for (int k = outputs - 1; k >= 0; --k)
    if (const int status = PushDoubleArray(ctx, ops->ndims, ops->dims, nullptr, nullptr))
      return mark.Restore(ctx, status);
  RefetchOperands(ctx, outputs, ops);
  for (int k = 0; k < outputs; ++k)
    GetDoubleArrayArg(ctx, k, nullptr, nullptr, nullptr, &out[k], nullptr);
  return kOk;
}

int ClampOutputs(int nargout, int most) { return nargout < 1 ? 1 : (nargout > most ? most : nargout); }

}  // namespace

int DilnBuiltin(InterpContext* ctx, int, int, intptr_t) {
  ElementwiseOperands ops;
  if (const int status = GetElementwiseOperands(ctx, 1, &ops)) return status;
  for (int i = 0; i < ops.numel; ++i) ops.x[0][i] = DilogarithmScalar(ops.x[0][i]);
  return DropImaginaryPart(ctx);
}

int JacobiEllipticBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  if (selector != 'a' && selector != 'j') return kIllegal;
  ElementwiseOperands ops;
  if (const int status = GetElementwiseOperands(ctx, nargin, &ops)) return status;
  const int outputs = selector == 'a' ? 1 : ClampOutputs(nargout, 3);
  const StackMark mark(ctx);
  double* out[3] = {};
  if (const int status = PushOutputs(ctx, &ops, outputs, out)) return status;
  void* scratch = nullptr;
  if (TakeScratch(ctx, 4 * kAgmSteps, &scratch) != kOk)
    return mark.Restore(ctx, kDataOverflow);
  for (int i = 0; i < ops.numel; ++i) {
    const double tolerance = nargin == 3 ? ops.Arg(2, i) : kDefaultTolerance;
    double* am = selector == 'a' ? out[0] + i : nullptr;
    double* sn = selector == 'j' ? out[0] + i : nullptr;
    double* cn = selector == 'j' && out[1] ? out[1] + i : nullptr;
    double* dn = selector == 'j' && out[2] ? out[2] + i : nullptr;
    if (!JacobiEllipticScalar(ops.Arg(0, i), ops.Arg(1, i), tolerance, am, sn, cn, dn,
                              static_cast<double*>(scratch), 4 * kAgmSteps))
      return mark.Restore(ctx, kNoConvergence);
  }
  DeleteValues(ctx, outputs, nargin);
  return kOk;
}

int EllipticIntegralBuiltin(InterpContext* ctx, int nargin, int, intptr_t selector) {
  if (selector != 'e' && selector != 'f') return kIllegal;
  ElementwiseOperands ops;
  if (const int status = GetElementwiseOperands(ctx, nargin, &ops)) return status;
  const StackMark mark(ctx);
  double* out[1] = {};
  if (const int status = PushOutputs(ctx, &ops, 1, out)) return status;
  const auto kernel = selector == 'e' ? &EllipticEScalar : &EllipticFScalar;
  for (int i = 0; i < ops.numel; ++i)
    if (!kernel(ops.Arg(0, i), ops.Arg(1, i), out[0] + i)) return mark.Restore(ctx, kNoConvergence);
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

int EllipkeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  ElementwiseOperands ops;
  if (const int status = GetElementwiseOperands(ctx, nargin, &ops)) return status;
  const int outputs = ClampOutputs(nargout, 2);
  const StackMark mark(ctx);
  double* out[2] = {};
  if (const int status = PushOutputs(ctx, &ops, outputs, out)) return status;
  for (int i = 0; i < ops.numel; ++i) {
    const double tolerance = nargin == 2 ? ops.Arg(1, i) : kDefaultTolerance;
    if (!CompleteEllipticKE(ops.Arg(0, i), tolerance, out[0] + i, out[1] ? out[1] + i : nullptr))
      return mark.Restore(ctx, kNoConvergence);
  }
  DeleteValues(ctx, outputs, nargin);
  return kOk;
}

}  // namespace oxe
