// cdf, icdf and pdf: cdf(name, x, p1, p2) and the like. The name picks a
// distribution and one of its scalar functions, which is applied to every
// element of the numeric arguments combined element-wise (integer, single,
// character and logical arguments are read as doubles). The result is a new
// real array of the common size.
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "numerics/builtin_support.h"
#include "numerics/distributions.h"
#include "numerics/numerics.h"

namespace oxe {
namespace {

constexpr int kLongestName = 16;
// Three numeric arguments, and the result read back beside them.
constexpr int kMaxOperands = 4;

// The name as bytes; false when it cannot be any distribution's name.
bool ReadName(const uint16_t* chars, int length, char* name) {
  if (length > kLongestName) return false;
  for (int i = 0; i < length; ++i) {
    if (chars[i] == 0 || chars[i] > 127) return false;
    name[i] = static_cast<char>(chars[i]);
  }
  return true;
}

struct NumericOperands {
  int n = 0;
  int ndims = 2;
  int32_t dims[16] = {1, 1};
  int numel = 1;
  ArrayView arg[kMaxOperands];
  int step[kMaxOperands] = {};
  double At(int k, int i) const { return ElementAsDouble(arg[k], int64_t{i} * step[k]); }
};

// The top n numeric arguments, in argument order, with scalar expansion.
int GetNumericOperands(InterpContext* ctx, int n, NumericOperands* ops) {
  // Read as doubles, singles or integers, whichever each one is.
  double* re[kMaxOperands] = {};
  float* single[kMaxOperands] = {};
  void* integers[kMaxOperands] = {};
  int nonScalar[kMaxOperands] = {};
  ops->n = n;
  const int status = GetElementwiseArgs(ctx, n, &ops->ndims, ops->dims, &ops->numel, re, nullptr,
                                        single, nullptr, integers, nullptr, nullptr, nonScalar);
  if (status != kOk) return AsBuiltinStatus(status);
  for (int k = 0; k < n; ++k) {
    const int depth = n - 1 - k;
    ReadArrayArg(ctx, depth, &ops->arg[k]);
    ops->step[k] = nonScalar[depth] ? 1 : 0;
  }
  return kOk;
}

DistributionQuantity QuantityOf(intptr_t selector) {
  if (selector == 'i') return DistributionQuantity::kIcdf;
  if (selector == 'p') return DistributionQuantity::kPdf;
  return DistributionQuantity::kCdf;
}

}  // namespace

int DistributionBuiltin(InterpContext* ctx, int nargin, int, intptr_t selector) {
  if (selector != 'c' && selector != 'i' && selector != 'p') return kIllegal;
  uint16_t* chars = nullptr;
  int length = 0;
  if (const int status = GetStringArg(ctx, nargin - 1, &chars, &length)) return AsBuiltinStatus(status);
  char name[kLongestName] = {};
  const bool readable = ReadName(chars, length, name);
  const int numeric = nargin - 1;
  NumericOperands ops;
  if (const int status = GetNumericOperands(ctx, numeric, &ops)) return status;
  const Distribution* d = readable ? FindDistribution(name, length) : nullptr;
  if (!d) return kUnknownOption;
  const int given = numeric - 1;
  if (const int status = CheckArgCount(given, d->required, kUnboundedArgs)) return status;
  const DistributionFn fn = d->functions[static_cast<int>(QuantityOf(selector))];
  if (!fn) return kNotSupported;
  if (const int status = CheckArgCount(given, 0, d->parameters)) return status;
  const StackMark mark(ctx);
  double* out = nullptr;
  if (const int status = PushDoubleArray(ctx, ops.ndims, ops.dims, &out, nullptr)) return status;
  GetNumericOperands(ctx, numeric + 1, &ops);  // the result counts as one more operand
  for (int i = 0; i < ops.numel; ++i) {
    const double x = ops.At(0, i);
    const double p1 = given >= 1 ? ops.At(1, i) : d->defaults[0];
    const double p2 = given >= 2 ? ops.At(2, i) : d->defaults[1];
    if (!fn(x, p1, p2, out + i)) return mark.Restore(ctx, kNoConvergence);
  }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

}  // namespace oxe
