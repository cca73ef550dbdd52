// The integer builtins nchoosek, factor, isprime, gcd, lcm and inthist.
// Arguments are checked in full before any element is written, so that a
// refusal leaves them as they were.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "numerics/builtin_support.h"
#include "numerics/number_theory.h"
#include "numerics/numerics.h"

namespace oxe {
namespace {

bool IsIntegerValued(double x) { return std::floor(x) == x; }

// C(n, k) from C(n, k) = C(n, k - 1) (n - k + 1) / k with the smaller of k
// and n - k, upward: each partial product C(n - k + i, i) is a whole
// number, exact while it and its next product stay below 2^53 (every
// coefficient that a double holds exactly is exact); beyond, each step
// rounds, a few units in the last place in all, as no sum of log-gammas
// can give. A coefficient of more steps than a double's exponent reaches
// is at least 2^k, and overflows.
constexpr double kStepsBeforeOverflow = 1024;
double BinomialCoefficient(double n, double k) {
  k = std::min(k, n - k);
  if (k > kStepsBeforeOverflow) return std::numeric_limits<double>::infinity();
  double c = 1.0;
  for (double i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return std::floor(c + 0.5);
}

// One element of an isprime argument as an unsigned 32-bit value: 102 for a
// non-integer, 103 outside [0, 2^32).
int ToUnsigned32(double v, uint32_t* out) {
  if (!IsIntegerValued(v)) return kNonIntArg;  // NaN included; infinities below
  if (!(v >= 0.0 && v <= 4294967295.0)) return kOutOfRangeArg;
  *out = static_cast<uint32_t>(v);
  return kOk;
}

}  // namespace

int NchoosekBuiltin(InterpContext* ctx, int, int, intptr_t) {
  ElementwiseOperands ops;
  if (const int status = GetElementwiseOperands(ctx, 2, &ops)) return status;
  for (int i = 0; i < ops.numel; ++i) {
    const double n = ops.Arg(0, i), k = ops.Arg(1, i);
    if (!IsIntegerValued(n) || !IsIntegerValued(k)) return kNonIntArg;
    if (!(n >= 0 && k >= 0 && k <= n) || std::isinf(n)) return kBadArg;
  }
  double* out = ops.x[ops.target];
  for (int i = 0; i < ops.numel; ++i) out[i] = BinomialCoefficient(ops.Arg(0, i), ops.Arg(1, i));
  return KeepTargetOperand(ctx, ops);
}

int FactorBuiltin(InterpContext* ctx, int, int, intptr_t) {
  int ndims = 0, numel = 0;
  int32_t dims[16];
  if (GetArraySize(ctx, 0, &ndims, dims, &numel) == kOk && numel != 1) return kNonScalarArg;
  int32_t value = 0;
  if (const int status = GetIntScalarArg(ctx, 0, true, &value)) return AsBuiltinStatus(status);
  const auto n = static_cast<uint32_t>(value);
  if (n == 0) return kBadArg;
  uint32_t factors[32];
  const int count = FactorInteger(n, factors);
  double* row = nullptr;
  const int status = count == 0 ? PushEmptyMatrix(ctx) : PushMatrix(ctx, 1, count, &row, nullptr);
  if (status != kOk) return status;
  for (int i = 0; i < count; ++i) row[i] = factors[i];
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int IsprimeBuiltin(InterpContext* ctx, int, int, intptr_t) {
  ArrayView e;
  if (const int status = ReadArrayArg(ctx, 0, &e)) return AsBuiltinStatus(status);
  uint32_t v = 0;
  for (int64_t i = 0; i < e.numel; ++i)
    if (const int status = ToUnsigned32(ElementAsDouble(e, i), &v)) return status;
  uint8_t* truth = nullptr;
  if (const int status = PushLogicalArray(ctx, e.nd, e.dims, &truth)) return status;
  ReadArrayArg(ctx, 1, &e);
  for (int64_t i = 0; i < e.numel; ++i) {
    ToUnsigned32(ElementAsDouble(e, i), &v);
    truth[i] = FactorInteger(v, nullptr) == 1 ? 1 : 0;
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int GcdLcmBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  if (selector != 'd' && selector != 'm') return kIllegal;
  ElementwiseOperands ops;
  if (const int status = GetElementwiseOperands(ctx, 2, &ops)) return status;
  for (int i = 0; i < ops.numel; ++i) {
    const double a = ops.Arg(0, i), b = ops.Arg(1, i);
    if (!IsIntegerValued(a) || !IsIntegerValued(b) || std::isinf(a) || std::isinf(b))
      return kBadArg;
  }
  double* out = ops.x[ops.target];
  for (int i = 0; i < ops.numel; ++i) {
    const double a = ops.Arg(0, i), b = ops.Arg(1, i);
    const double g = GcdOfIntegers(a, b);
    // lcm keeps the signs of the arguments; a zero argument gives 0.
    out[i] = selector == 'd' ? g : (g == 0.0 ? 0.0 : a / g * b);
  }
  return KeepTargetOperand(ctx, ops);
}

int InthistBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (CheckArgSignature(ctx, nargin, nullptr) != kOk) return kWrongTypeBuiltin;
  int numel = 0, width = 0;
  uint8_t isUnsigned = 0;
  void* data = nullptr;
  if (const int status = GetIntegerArrayArg(ctx, 1, nullptr, nullptr, &numel, &width, &isUnsigned, &data))
    return status;
  int32_t bins = 0;
  if (const int status = GetIntScalarArg(ctx, 0, false, &bins)) return status;
  if (bins < 0) bins = 0;
  double* row = nullptr;
  if (const int status = PushMatrix(ctx, 1, bins, &row, nullptr)) return status;
  if (bins > 0) std::memset(row, 0, sizeof(double) * static_cast<size_t>(bins));
  GetIntegerArrayArg(ctx, 2, nullptr, nullptr, &numel, &width, &isUnsigned, &data);
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (int i = 0; i < numel; ++i) {
    // Read as an unsigned integer of its width: -1 in int8 is bin 255.
    const auto v = static_cast<uint64_t>(
        LoadIntegerElement(bytes + static_cast<size_t>(i) * width, width, true));
    if (v < static_cast<uint64_t>(bins)) row[v] += 1.0;
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace oxe
