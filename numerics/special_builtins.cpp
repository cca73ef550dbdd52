// The element-wise builtins of the error, gamma and beta functions, nthroot,
// hypot and the coordinate transforms. The special functions write their
// results over one of their arguments (see ElementwiseOperands::target);
// hypot and the transforms push new arrays. Only real planes are read
// (hypot excepted); results are real.
#include <cmath>
#include <limits>

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "numerics/builtin_support.h"
#include "base/math_constants.h"
#include "numerics/numerics.h"
#include "numerics/special_functions.h"

namespace oxe {
namespace {


// Replaces every element of the top double array by f(element), in place.
template <typename F>
int MapTopInPlace(InterpContext* ctx, F f) {
  ElementwiseOperands ops;
  if (const int status = GetElementwiseOperands(ctx, 1, &ops)) return status;
  double* x = ops.x[0];
  for (int i = 0; i < ops.numel; ++i) x[i] = f(x[i]);
  return DropImaginaryPart(ctx);
}

// f(first, second) over the top two arguments, written over the target.
// f answers false to stop with 9 (the elements before stay written).
template <typename F>
int MapPairInPlace(InterpContext* ctx, F f) {
  ElementwiseOperands ops;
  if (const int status = GetElementwiseOperands(ctx, 2, &ops)) return status;
  double* out = ops.x[ops.target];
  for (int i = 0; i < ops.numel; ++i) {
    double r = 0.0;
    if (!f(ops.Arg(0, i), ops.Arg(1, i), &r)) return kNoConvergence;
    out[i] = r;
  }
  return KeepTargetOperand(ctx, ops);
}

double LogBeta(double a, double b) {
  if (!(a >= 0) || !(b >= 0)) return kNaN;
  return LogGammaScalar(a) + LogGammaScalar(b) - LogGammaScalar(a + b);
}

bool IsOddInteger(double n) {
  // n must equal its truncation to a 32-bit integer.
  if (!(n >= -2147483648.0 && n <= 2147483647.0) || std::trunc(n) != n) return false;
  return (static_cast<int64_t>(n) & 1) != 0;
}

// sqrt of the sum of squares of the magnitudes, scaled by the largest one;
// an infinite magnitude gives +Inf even beside a NaN.
double ScaledNorm(const double* c, int count) {
  double m = c[0];
  bool infinite = false;
  for (int k = 0; k < count; ++k) {
    if (std::isinf(c[k])) infinite = true;
    if (c[k] > m) m = c[k];
  }
  if (infinite) return kInf;
  if (m == 0.0 || !std::isfinite(m)) return m;
  double sum = 0.0;
  for (int k = 0; k < count; ++k) sum += (c[k] / m) * (c[k] / m);
  return m * std::sqrt(sum);
}

}  // namespace

int ErrorFunctionBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  switch (selector) {
    case 1: return MapTopInPlace(ctx, [](double x) { return ErfScalar(x, ErfKind::kErf); });
    case 2: return MapTopInPlace(ctx, [](double x) { return ErfScalar(x, ErfKind::kErfc); });
    case 3: return MapTopInPlace(ctx, [](double x) { return ErfScalar(x, ErfKind::kErfcx); });
    case 11: return MapTopInPlace(ctx, [](double x) { return ErfInvScalar(x); });
    case 12: return MapTopInPlace(ctx, [](double x) { return ErfInvScalar(1.0 - x); });
    default: return kIllegal;
  }
}

int GammaFunctionBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  switch (selector) {
    case 1: return MapTopInPlace(ctx, [](double x) { return GammaScalar(x, false); });
    case 2:
      return MapTopInPlace(ctx, [](double x) { return x >= 0 ? LogGammaScalar(x) : kNaN; });
    case 3: return MapTopInPlace(ctx, [](double x) { return GammaScalar(x, true); });
    default: return kIllegal;
  }
}

int BetaFunctionBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  if (selector == 1)
    return MapPairInPlace(ctx, [](double a, double b, double* r) {
      *r = BetaScalar(a, b);
      return true;
    });
  if (selector == 2)
    return MapPairInPlace(ctx, [](double a, double b, double* r) {
      *r = LogBeta(a, b);
      return true;
    });
  return kIllegal;
}

int GammaincBuiltin(InterpContext* ctx, int, int, intptr_t) {
  return MapPairInPlace(ctx, [](double x, double a, double* r) {
    return IncompleteGammaScalar(a, x, r);
  });
}

int BetaincBuiltin(InterpContext* ctx, int, int, intptr_t) {
  ElementwiseOperands ops;
  if (const int status = GetElementwiseOperands(ctx, 3, &ops)) return status;
  double* out = ops.x[ops.target];
  for (int i = 0; i < ops.numel; ++i) {
    double r = 0.0;
    if (!IncompleteBetaScalar(ops.Arg(0, i), ops.Arg(1, i), ops.Arg(2, i), &r))
      return kNoConvergence;
    out[i] = r;
  }
  return KeepTargetOperand(ctx, ops);
}

int NthrootBuiltin(InterpContext* ctx, int, int, intptr_t) {
  return MapPairInPlace(ctx, [](double x, double n, double* r) {
    *r = x < 0 && IsOddInteger(n) ? -std::pow(-x, 1.0 / n) : std::pow(x, 1.0 / n);
    return true;
  });
}

int HypotBuiltin(InterpContext* ctx, int, int, intptr_t) {
  ElementwiseOperands ops;
  if (const int status = GetElementwiseOperands(ctx, 2, &ops, true)) return status;
  double* out = nullptr;
  if (const int status = PushDoubleArray(ctx, ops.ndims, ops.dims, &out, nullptr)) return status;
  RefetchOperands(ctx, 1, &ops);
  for (int i = 0; i < ops.numel; ++i) {
    double c[4];
    int count = 0;
    c[count++] = std::fabs(ops.Arg(1, i));
    c[count++] = std::fabs(ops.Arg(0, i));
    if (ops.im[1]) c[count++] = std::fabs(ops.im[1][i * ops.step[1]]);
    if (ops.im[0]) c[count++] = std::fabs(ops.im[0][i * ops.step[0]]);
    out[i] = ScaledNorm(c, count);
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

int CoordinateTransformBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  if (selector != 'p' && selector != 's' && selector != 'P' && selector != 'S') return kIllegal;
  ElementwiseOperands ops;
  if (const int status = GetElementwiseOperands(ctx, nargin, &ops)) return status;
  const int outputs = nargout < 1 ? 1 : (nargout > 3 ? 3 : nargout);
  const StackMark mark(ctx);
  for (int k = outputs - 1; k >= 0; --k) {  // the last output first
    if (const int status = PushDoubleArray(ctx, ops.ndims, ops.dims, nullptr, nullptr))
      return mark.Restore(ctx, status);
  }
  RefetchOperands(ctx, outputs, &ops);
  double* out[3] = {};
  for (int k = 0; k < outputs; ++k)
    GetDoubleArrayArg(ctx, k, nullptr, nullptr, nullptr, &out[k], nullptr);
  const auto third = [&](int i) { return nargin == 3 ? ops.Arg(2, i) : 0.0; };
  for (int i = 0; i < ops.numel; ++i) {
    const double a = ops.Arg(0, i), b = ops.Arg(1, i), c = third(i);
    double r[3];
    switch (selector) {
      case 'p':  // x, y, z -> theta, rho, z
        r[0] = std::atan2(b, a);
        r[1] = std::sqrt(a * a + b * b);
        r[2] = c;
        break;
      case 's': {  // x, y, z -> theta, phi, r
        r[0] = std::atan2(b, a);
        const double phi = std::atan(c / std::sqrt(a * a + b * b));
        r[1] = std::isnan(phi) ? 0.0 : phi;
        r[2] = std::sqrt(a * a + b * b + c * c);
        break;
      }
      case 'P':  // theta, rho, z -> x, y, z
        r[0] = b * std::cos(a);
        r[1] = b * std::sin(a);
        r[2] = c;
        break;
      default: {  // theta, phi, r -> x, y, z
        const double t = c * std::cos(b);
        r[0] = t * std::cos(a);
        r[1] = t * std::sin(a);
        r[2] = c * std::sin(b);
        break;
      }
    }
    // Output k (0 = first) lies at depth k.
    for (int k = 0; k < outputs; ++k)
      if (out[k]) out[k][i] = r[k];
  }
  DeleteValues(ctx, outputs, nargin);
  return kOk;
}

}  // namespace oxe
