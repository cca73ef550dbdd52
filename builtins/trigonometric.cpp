// The circular and hyperbolic families with their inverses and reciprocals,
// sinc and atan2, element by element in place.
#include <cmath>
#include <complex>
#include <cstdint>

#include "builtins/complex_math.h"
#include "builtins/elementary.h"
#include "builtins/elementary_internal.h"
#include "engine/arguments/args.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

using complex_math::kHalfPi;
using complex_math::ScaledAbs;
using elementary::FetchTop;
using elementary::PromoteWhen;

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Below this magnitude e and 1/e (e = exp(v): sinh, tanh and the sines and
// cosines of complex arguments), or sqrt(x*x + 1) and |x| against 1
// (asinh), or 1 + x and 1 - x (atanh) are so close that the formulas'
// difference or logarithm cancels the digits of v: sinh(1e-10) was wrong in
// its eighth digit, sinh(1e-17) and the imaginary part of sin(1e-20 +
// 1e-20i) were 0. There the run-time library's functions, which do not
// cancel, give them.
constexpr double kCancellingBelow = 1;

// e - 1/e for e = exp(v), that is 2 sinh(v).
double TwiceSinh(double v, double e) { return std::fabs(v) < kCancellingBelow ? 2 * std::sinh(v) : e - 1 / e; }

// An inverse function of x + iy from the run-time library's complex form
// (asin, acos, atan, asinh, atanh) when z lies inside the unit circle,
// away from every branch cut, where the formulas' log|v| rounds away the
// digits of a small part; false, nothing written, outside it.
template <class Inverse>
bool InverseInsideUnitCircle(double x, double y, Inverse inverse, double* re, double* im) {
  if (!(std::hypot(x, y) < kCancellingBelow)) return false;
  const std::complex<double> w = inverse(std::complex<double>(x, y));
  *re = w.real();
  *im = w.imag();
  return true;
}

// --- Circular family -------------------------------------------------------------------

bool AsinOutside(double x) { return x < -1 || x > 1; }

// Real element; *im is written only for an element outside the real domain.
double RealCircular(char sel, double x, double* im) {
  switch (sel) {
    case 's': return std::sin(x);
    case 'c': return std::cos(x);
    case 't': return std::tan(x);
    case 'T': return std::atan(x);
    case 'n': return x == 0 ? 1 : std::sin(x * kPi) / (kPi * x);
    case 'S':
      if (!AsinOutside(x)) return std::asin(x);
      *im = -std::log(std::fabs(std::sqrt(x * x - 1) + x));
      return x > 0 ? kHalfPi : -kHalfPi;
    default:  // 'C'
      if (!AsinOutside(x)) return std::acos(x);
      *im = -std::log(std::fabs(x - std::sqrt(x * x - 1)));
      return x < 0 ? kPi : 0;
  }
}

void ComplexSine(double x, double y, double* re, double* im) {
  const double e = std::exp(y);
  *re = std::sin(x) * (1 / e + e) / 2;
  *im = std::cos(x) * TwiceSinh(y, e) / 2;
}

void ComplexCircular(char sel, double x, double y, double* re, double* im) {
  switch (sel) {
    case 's':
      return ComplexSine(x, y, re, im);
    case 'c': {
      const double e = std::exp(y);
      *re = std::cos(x) * (1 / e + e) / 2;
      *im = std::sin(x) * -TwiceSinh(y, e) / 2;
      return;
    }
    case 't': {
      const double e = std::exp(y), c = std::cos(x), s = std::sin(x), d = TwiceSinh(y, e);
      complex_math::ScaledDivide((1 / e + e) * s, -(-d * c), (1 / e + e) * c, -(d * s), re, im, true);
      if (std::isnan(*re) && std::isfinite(x) && std::isfinite(y)) {
        // Beyond the range of exp, tan has reached i or -i (as tanh
        // reaches 1 or -1).
        *re = 0;
        *im = std::copysign(1.0, y);
      }
      return;
    }
    case 'n': {
      const double wr = x * kPi, wi = y * kPi;
      const double m2 = wr * wr + wi * wi;
      if (m2 == 0) {
        *re = 1;
        *im = 0;
        return;
      }
      double sr, si;
      ComplexSine(wr, wi, &sr, &si);
      const double ir = wr / m2, ii = -wi / m2;
      *re = sr * ir - si * ii;
      *im = sr * ii + si * ir;
      return;
    }
    case 'S':
    case 'C': {
      const auto inverse = [sel](std::complex<double> z) { return sel == 'S' ? std::asin(z) : std::acos(z); };
      if (InverseInsideUnitCircle(x, y, inverse, re, im)) return;
      double wr, wi;
      complex_math::Sqrt(y * y + (1 - x * x), -2 * x * y, &wr, &wi);
      const double vr = sel == 'S' ? wr - y : x - wi;
      const double vi = sel == 'S' ? wi + x : y + wr;
      *re = std::atan2(vi, vr);
      *im = -std::log(ScaledAbs(vr, vi));
      return;
    }
    default: {  // 'T'
      if (InverseInsideUnitCircle(x, y, [](std::complex<double> z) { return std::atan(z); }, re, im)) return;
      const double d = (1 - x * x) - y * y;
      *re = std::atan2(2 * x, d) / 2;
      *im = (std::log(x * x + (y + 1) * (y + 1)) - std::log((2 * x) * (2 * x) + d * d) / 2) / 2;
    }
  }
}

// --- Hyperbolic family -------------------------------------------------------------------

bool AcoshOutside(double x) { return x < 1; }

// Above this magnitude x*x overflows.
constexpr double kSquareOverflow = 1.3407807929942596e154;
constexpr double kLn2 = 0.6931471805599453;

double RealHyperbolic(char sel, double x, double* im) {
  if (std::fabs(x) < kCancellingBelow) {
    switch (sel) {
      case 's': return std::sinh(x);
      case 't': return std::tanh(x);
      case 'S': return std::asinh(x);
      case 'T': return std::atanh(x);
      default: break;
    }
  }
  switch (sel) {
    case 's':
    case 'c':
    case 't': {
      const double e = std::exp(x);
      if (sel == 's') return (e - 1 / e) / 2;
      if (sel == 'c') return (1 / e + e) / 2;
      const double t = (e - 1 / e) / (1 / e + e);
      // Beyond |x| of about 710 one of e and 1/e is infinite and the
      // quotient NaN; the function has long reached its limit there.
      return std::isnan(t) && !std::isnan(x) ? std::copysign(1.0, x) : t;
    }
    case 'S':
      // Where x*x overflows, sqrt(x*x + 1) is |x| to the last bit long
      // before: log(2|x|) is what the formula gives below the overflow.
      if (std::fabs(x) > kSquareOverflow && std::isfinite(x))
        return std::copysign(std::log(std::fabs(x)) + kLn2, x);
      if (x < 0) return -std::log(std::sqrt(x * x + 1) - x);
      return std::log(std::sqrt(x * x + 1) + x);
    case 'C': {
      if (x > kSquareOverflow && std::isfinite(x)) return std::log(x) + kLn2;
      if (!AcoshOutside(x)) return std::log(x + std::sqrt(x * x - 1));
      const double d = x * x - 1;
      double wr = 0, wi = 0;
      if (d < 0)
        wi = std::sqrt(-d);
      else if (d > 0)
        wr = std::sqrt(d);
      const double vr = wr + x, vi = wi;
      *im = std::atan2(vi, vr);
      return std::log(ScaledAbs(vr, vi));
    }
    default:  // 'T'
      if (!AsinOutside(x)) return std::log((1 + x) / (1 - x)) / 2;
      *im = kHalfPi;
      // (x + 1)/(x - 1) is 1 + 2/(x - 1): its logarithm from the small
      // part, which the quotient would round away for a large |x| (acoth
      // of a small argument).
      return std::log1p(2 / (x - 1)) / 2;
  }
}

void ComplexHyperbolic(char sel, double x, double y, double* re, double* im) {
  switch (sel) {
    case 's':
    case 'c': {
      const double e = std::exp(x);
      if (sel == 's') {
        *re = std::cos(y) * TwiceSinh(x, e) / 2;
        *im = std::sin(y) * (1 / e + e) / 2;
      } else {
        *re = std::cos(y) * (1 / e + e) / 2;
        *im = std::sin(y) * TwiceSinh(x, e) / 2;
      }
      return;
    }
    case 't': {
      const double e = std::exp(x), c = std::cos(y), s = std::sin(y), d = TwiceSinh(x, e);
      complex_math::ScaledDivide(d * c, (1 / e + e) * s, (1 / e + e) * c, d * s, re, im);
      if (std::isnan(*re) && std::isfinite(x) && std::isfinite(y)) {
        // Saturated as in the real case.
        *re = std::copysign(1.0, x);
        *im = 0;
      }
      return;
    }
    case 'S':
    case 'C': {
      if (sel == 'S' &&
          InverseInsideUnitCircle(x, y, [](std::complex<double> z) { return std::asinh(z); }, re, im))
        return;
      double wr, wi;
      const double pr = sel == 'S' ? (x * x + 1) - y * y : (x * x - y * y) - 1;
      complex_math::Sqrt(pr, 2 * x * y, &wr, &wi);
      complex_math::Log(wr + x, wi + y, re, im);
      return;
    }
    default: {  // 'T'
      if (InverseInsideUnitCircle(x, y, [](std::complex<double> z) { return std::atanh(z); }, re, im)) return;
      const double d = (1 - x * x) - y * y;
      *re = (std::log((2 * y) * (2 * y) + d * d) / 2 - std::log(y * y + (1 - x) * (1 - x))) / 2;
      *im = std::atan2(2 * y, d) / 2;
    }
  }
}

// --- The shared driver ----------------------------------------------------------------------

using RealFn = double (*)(char sel, double x, double* im);
using ComplexFn = void (*)(char sel, double x, double y, double* re, double* im);
using OutsideFn = bool (*)(double x);

int Apply(InterpContext* ctx, char sel, bool reciprocal, RealFn realFn, ComplexFn complexFn,
          OutsideFn outside) {
  DoubleArrayView a;
  if (const int status = FetchTop(ctx, &a)) return status;
  const bool invertBefore = reciprocal && IsUpper(sel);
  const bool invertAfter = reciprocal && !IsUpper(sel);
  // A real argument takes the real formulas even after it has been given
  // its imaginary plane.
  const bool complexArgument = a.im != nullptr;
  if (!complexArgument && outside) {
    const int status = invertBefore
                           ? PromoteWhen(ctx, &a, [&](double x) { return outside(1 / x); })
                           : PromoteWhen(ctx, &a, outside);
    if (status != kOk) return status;
  }
  if (complexArgument) {
    for (int i = 0; i < a.numel; ++i) {
      double x = a.re[i], y = a.im[i];
      if (invertBefore) complex_math::Invert(x, y, &x, &y);
      complexFn(sel, x, y, &x, &y);
      if (invertAfter) complex_math::Invert(x, y, &x, &y);
      a.re[i] = x;
      a.im[i] = y;
    }
    return kOk;
  }
  if (!reciprocal && sel == 's' && realFn == RealCircular) {
    // sin of a real array is the common case: no dispatch per element.
    for (int i = 0; i < a.numel; ++i) a.re[i] = std::sin(a.re[i]);
    return kOk;
  }
  // im stays 0 for elements inside the domain: their plane is already zero.
  double unused = 0;
  for (int i = 0; i < a.numel; ++i) {
    double x = a.re[i];
    if (invertBefore) x = 1 / x;
    x = realFn(sel, x, a.im ? &a.im[i] : &unused);
    if (invertAfter) x = 1 / x;
    a.re[i] = x;
  }
  return kOk;
}

// One element of a real argument, as Apply computes it without a
// reciprocal.
template <char kSelector>
double CircularOfReal(double x) {
  double unused = 0;
  return RealCircular(kSelector, x, &unused);
}
template <char kSelector>
double HyperbolicOfReal(double x) {
  double unused = 0;
  return RealHyperbolic(kSelector, x, &unused);
}
// Where the inverse functions stay real, as the builtins take it (a NaN is
// inside).
bool InsideUnit(double x) { return !AsinOutside(x); }
bool NotBelowOne(double x) { return !AcoshOutside(x); }

}  // namespace

RealScalarKernelOf CircularRealScalarKernel(BuiltinFamily family, int selector, int variant) {
  if (variant != 0) return {};
  if (family == BuiltinFamily::sin) {
    switch (selector) {
      case 's': return {CircularOfReal<'s'>};
      case 'c': return {CircularOfReal<'c'>};
      case 't': return {CircularOfReal<'t'>};
      case 'T': return {CircularOfReal<'T'>};
      case 'n': return {CircularOfReal<'n'>};
      case 'S': return {CircularOfReal<'S'>, InsideUnit};
      case 'C': return {CircularOfReal<'C'>, InsideUnit};
      default: return {};
    }
  }
  if (family == BuiltinFamily::sinh) {
    switch (selector) {
      case 's': return {HyperbolicOfReal<'s'>};
      case 'c': return {HyperbolicOfReal<'c'>};
      case 't': return {HyperbolicOfReal<'t'>};
      case 'S': return {HyperbolicOfReal<'S'>};
      case 'C': return {HyperbolicOfReal<'C'>, NotBelowOne};
      case 'T': return {HyperbolicOfReal<'T'>, InsideUnit};
      default: return {};
    }
  }
  return {};
}

int SinBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  int reciprocal = call.variant;
  switch (selector) {
    case 's': case 'c': case 't': case 'T': case 'n':
      return Apply(ctx, selector, reciprocal != 0, RealCircular, ComplexCircular, nullptr);
    case 'S': case 'C':
      return Apply(ctx, selector, reciprocal != 0, RealCircular, ComplexCircular, AsinOutside);
    default:
      return kIllegal;
  }
}

int SinhBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  int reciprocal = call.variant;
  switch (selector) {
    case 's': case 'c': case 't': case 'S':
      return Apply(ctx, selector, reciprocal != 0, RealHyperbolic, ComplexHyperbolic, nullptr);
    case 'C':
      return Apply(ctx, selector, reciprocal != 0, RealHyperbolic, ComplexHyperbolic,
                   AcoshOutside);
    case 'T':
      return Apply(ctx, selector, reciprocal != 0, RealHyperbolic, ComplexHyperbolic,
                   AsinOutside);
    default:
      return kIllegal;
  }
}

double Atan2OfReals(double y, double x) { return std::atan2(y, x); }

int Atan2Builtin(InterpContext* ctx, BuiltinCall) {
  int ndims = 0, numel = 0, nonScalar[2];
  int32_t dims[kMaxDims];
  double* re[2];
  if (const int status = GetElementwiseArgs(ctx, 2, &ndims, dims, &numel, re, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nonScalar))
    return status == kWrongType ? kWrongTypeBuiltin : status;
  double* out = nullptr;
  if (const int status = PushDoubleArray(ctx, ndims, dims, &out, nullptr)) return status;
  // y is the first argument (depth 1), x the second.
  const double* y = re[1];
  const double* x = re[0];
  const int ys = nonScalar[1], xs = nonScalar[0];
  for (int i = 0; i < numel; ++i) out[i] = Atan2OfReals(y[i * ys], x[i * xs]);
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace oxe
