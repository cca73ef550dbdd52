// Magnitude, phase and sign, rounding, roundn, the exponential and logarithm
// family and its real-only variants, element by element in place.
#include <cmath>
#include <cstdint>
#include <limits>

#include "builtins/complex_math.h"
#include "builtins/elementary.h"
#include "builtins/elementary_internal.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

using complex_math::ScaledAbs;
using elementary::FetchTop;
using elementary::PromoteWhen;

// The half factors pair with LogOfSquaredModulus, which is already twice the logarithm of the
// modulus. The pi factors are the imaginary part of log10 and log2 of a negative real.
constexpr double kInvLn10 = 0.4342944819032518;
constexpr double kInvLn2 = 1.4426950408889634;
constexpr double kHalfInvLn10 = 0.2171472409516259;
constexpr double kHalfInvLn2 = 0.7213475204444817;
constexpr double kPiOverLn10 = 1.3643763538418412;
constexpr double kPiOverLn2 = 4.532360141827194;

// --- Exponential and logarithms ------------------------------------------------------

// log(x*x + y*y), twice the logarithm of |x + iy| that the complex
// logarithms take; where the squares' sum overflows or falls below the
// normal numbers (|z| beyond about 1e154 or below 1e-154), from the
// modulus found without squaring, so that log(1e200 + 1e200i) is finite.
double LogOfSquaredModulus(double x, double y) {
  const double sum = x * x + y * y;
  // A NaN sum fails both tests and reaches the plain logarithm. Infinite parts and a zero z are
  // kept out too, since log(Inf) and log(0) already give Inf and -Inf. For 1e200 + 1e200i the sum
  // is Inf, so the result is 2 * log(1.414e200), about 921.7.
  if ((std::isinf(sum) || sum < std::numeric_limits<double>::min()) && std::isfinite(x) && std::isfinite(y) &&
      (x != 0 || y != 0))
    return 2 * std::log(std::hypot(x, y));
  return std::log(sum);
}

// Real element x; *im is written only for an element outside the real domain
// (the caller has given the array its imaginary plane then).
void RealExpFamily(char sel, double x, double* re, double* im) {
  // The default case is the square root, so an unlisted letter would be computed as one;
  // ExpBuiltin checks the letter with IsExpSelector first.
  switch (sel) {
    case 'e':
      *re = std::exp(x);
      return;
    case 'E': {
      if (x == INFINITY) {
        *re = x;
        return;
      }
      // For small x, u - 1 loses most of its digits, but log(u) carries the same rounding error of
      // u, so the quotient (u - 1) / log(u) stays accurate. When u rounds to 1 that quotient would
      // be 0 / 0, and x itself is the answer.
      const double u = std::exp(x);
      if (u - 1 == -1)
        *re = -1;
      else if (u == 1.0)
        *re = x;
      else
        *re = (u - 1) * x / std::log(u);
      return;
    }
    case 'l':
    case '1':
    case '2': {
      const double scale = sel == 'l' ? 1.0 : sel == '1' ? kInvLn10 : kInvLn2;
      // A negative x has angle pi, scaled to the base: log10(-100) gives 2 + 1.3644i. A NaN fails
      // x >= 0 as well and takes the branch that writes *im.
      const double imag = sel == 'l' ? kPi : sel == '1' ? kPiOverLn10 : kPiOverLn2;
      if (x >= 0) {
        *re = sel == 'l' ? std::log(x) : std::log(x) * scale;
      } else {
        *re = sel == 'l' ? std::log(-x) : std::log(-x) * scale;
        *im = imag;
      }
      return;
    }
    case 'L': {
      // The same correction as in expm1: x / (u - 1) makes up for the digits of x lost in forming
      // 1 + x. If x vanishes in the sum, u is 1 and x is returned instead of 0 / 0.
      const double u = x + 1;
      if (x == INFINITY) {  // Inf * log(Inf) / Inf would be NaN
        *re = x;
        return;
      }
      if (x >= -1) {
        *re = u == 1.0 ? x : std::log(u) * x / (u - 1);
      } else {
        // Below -1 the logarithm is log(-u) + pi*i, and both parts take the correction x / d. For
        // x = -3, u is -2 and d is -3, giving log(2) + pi*i.
        const double d = u - 1;
        *re = std::log(-u) * x / d;
        *im = x * kPi / d;
      }
      return;
    }
    default:  // 's'
      if (x >= 0) {
        *re = std::sqrt(x);
      } else {
        *re = 0;
        *im = std::sqrt(-x);
      }
  }
}

// (p / L) where p = (u - 1) * z or Log(u) * z, by the plain division.
void ComplexExpFamily(char sel, double x, double y, double* re, double* im) {
  // x and y arrive by value, so re and im may point at the very element they were read from, as
  // they do in ExpBuiltin.
  switch (sel) {
    case 'e': {
      const double e = std::exp(x);
      *re = e * std::cos(y);
      *im = e * std::sin(y);
      return;
    }
    case 'l':
      *re = 0.5 * LogOfSquaredModulus(x, y);
      *im = std::atan2(y, x);
      return;
    case '1':
    case '2': {
      // The real part takes the half factor because its logarithm is of the squared modulus, while
      // the angle takes the full one. For 100i under log10: 9.2103 * 0.21715 = 2 and 1.5708 *
      // 0.43429 = 0.6822.
      const bool ten = sel == '1';
      *re = LogOfSquaredModulus(x, y) * (ten ? kHalfInvLn10 : kHalfInvLn2);
      *im = std::atan2(y, x) * (ten ? kInvLn10 : kInvLn2);
      return;
    }
    case 'E': {
      const double e = std::exp(x);
      const double ur = e * std::cos(y), ui = e * std::sin(y);
      if (ur - 1 == -1 && ui == 0) {
        *re = -1;
        *im = 0;
        return;
      }
      // With u exactly 1, both u - 1 and Log(u) are zero and the division below would be 0 / 0.
      if (ur == 1 && ui == 0) {
        *re = x;
        *im = y;
        return;
      }
      const double pr = (ur - 1) * x - ui * y, pi = (ur - 1) * y + ui * x;
      const double lr = 0.5 * std::log(ur * ur + ui * ui), li = std::atan2(ui, ur);
      complex_math::PlainDivide(pr, pi, lr, li, re, im);
      return;
    }
    case 'L': {
      const double ur = 1 + x, ui = y;
      if (ur == 1 && ui == 0) {
        *re = x;
        *im = y;
        return;
      }
      const double lr = 0.5 * std::log(ur * ur + ui * ui), li = std::atan2(ui, ur);
      // The product Log(u) * z, then divided by u - 1 as in the real log1p. For z = i: u = 1 + i,
      // Log(u) = 0.3466 + 0.7854i, the product is -0.7854 + 0.3466i, and dividing by i gives
      // 0.3466 + 0.7854i.
      const double pr = lr * x - li * y, pi = lr * y + li * x;
      complex_math::PlainDivide(pr, pi, ur - 1, ui, re, im);
      return;
    }
    default:  // 's'
      complex_math::Sqrt(x, y, re, im);
  }
}

// Must list the same letters as the cases of RealExpFamily and ComplexExpFamily, plus 's', which
// they handle as their default.
bool IsExpSelector(char sel) {
  switch (sel) {
    case 'e': case 'E': case 'l': case '1': case 'L': case '2': case 's': return true;
    default: return false;
  }
}

// --- Rounding ------------------------------------------------------------------------------

template <typename Round>
void RoundPlane(double* p, int n, Round round) {
  for (int i = 0; i < n; ++i) p[i] = round(p[i]);
}

double FloorOf(double v) { return std::floor(v); }
double CeilOf(double v) { return std::ceil(v); }
// -2.7 goes to -2 and 2.7 to 2. A NaN fails the comparison and passes through ceil unchanged.
double TowardZero(double v) { return v >= 0 ? std::floor(v) : std::ceil(v); }
// Halves toward +Inf, the sum in double.
double RoundHalfUp(double v) { return std::floor(v + 0.5); }

// The letter is examined once per plane, not per element. Anything unlisted rounds as 'r', so
// FixBuiltin refuses other letters beforehand.
void RoundPlane(char sel, double* p, int n) {
  switch (sel) {
    case 'f': return RoundPlane(p, n, [](double v) { return FloorOf(v); });
    case 'c': return RoundPlane(p, n, [](double v) { return CeilOf(v); });
    case 't': return RoundPlane(p, n, [](double v) { return TowardZero(v); });
    default: return RoundPlane(p, n, [](double v) { return RoundHalfUp(v); });  // 'r'
  }
}

double AbsOfReal(double x) { return std::fabs(x); }
double ExpOfReal(double x) { return std::exp(x); }
template <char kSelector>
double ExpFamilyOfReal(double x) {
  double re = 0, im = 0;
  // The imaginary part is discarded, so this is right only for x inside the domain given next to
  // the kernel in ElementaryRealScalarKernel.
  RealExpFamily(kSelector, x, &re, &im);
  return re;
}
// Where the logarithms and the square root stay real (a NaN is outside, as
// the builtin takes it).
bool NotNegative(double x) { return x >= 0; }
// -1 itself belongs to the domain: log1p gives -Inf there, which is still real.
bool NotBelowMinusOne(double x) { return x >= -1; }
double SignOfReal(double x) { return x > 0 ? 1 : x < 0 ? -1 : x == 0 ? 0 : x; }  // NaN stays NaN

}  // namespace

RealScalarKernelOf ElementaryRealScalarKernel(BuiltinFamily family, int selector, int variant) {
  if (variant != 0) return {};
  switch (family) {
    case BuiltinFamily::exp:
      switch (selector) {
        case 'e': return {ExpOfReal};
        case 'E': return {ExpFamilyOfReal<'E'>};
        // The second member is the domain test. Without it sqrt(-4) would come back as 0, the real
        // part alone.
        case 's': return {ExpFamilyOfReal<'s'>, NotNegative};
        case 'l': return {ExpFamilyOfReal<'l'>, NotNegative};
        case '1': return {ExpFamilyOfReal<'1'>, NotNegative};
        case '2': return {ExpFamilyOfReal<'2'>, NotNegative};
        case 'L': return {ExpFamilyOfReal<'L'>, NotBelowMinusOne};
        default: return {};
      }
    case BuiltinFamily::sin:
    case BuiltinFamily::sinh: return CircularRealScalarKernel(family, selector, variant);
    case BuiltinFamily::abs: return {AbsOfReal};
    case BuiltinFamily::sign: return {SignOfReal};
    case BuiltinFamily::fix:
      switch (selector) {
        case 'f': return {FloorOf};
        case 'c': return {CeilOf};
        case 't': return {TowardZero};
        case 'r': return {RoundHalfUp};
        default: return {};
      }
    default: return {};
  }
}

int AbsBuiltin(InterpContext* ctx, BuiltinCall) {
  DoubleArrayView a;
  if (const int status = FetchTop(ctx, &a)) return status;
  if (a.im) {
    // The modulus needs both planes, so the imaginary one is dropped only after the loop.
    for (int i = 0; i < a.numel; ++i) a.re[i] = ScaledAbs(a.re[i], a.im[i]);
    return DropImaginaryPart(ctx);
  }
  for (int i = 0; i < a.numel; ++i) a.re[i] = AbsOfReal(a.re[i]);
  return kOk;
}

int AngleBuiltin(InterpContext* ctx, BuiltinCall) {
  DoubleArrayView a;
  if (const int status = FetchTop(ctx, &a)) return status;
  if (a.im) {
    for (int i = 0; i < a.numel; ++i) a.re[i] = std::atan2(a.im[i], a.re[i]);
    return DropImaginaryPart(ctx);
  }
  // NaN has no direction: its angle is NaN.
  for (int i = 0; i < a.numel; ++i) {
    const double x = a.re[i];
    // Negative zero passes x >= 0 and gives 0.
    a.re[i] = x >= 0 ? 0 : x < 0 ? kPi : x;
  }
  return kOk;
}

int SignBuiltin(InterpContext* ctx, BuiltinCall) {
  DoubleArrayView a;
  if (const int status = FetchTop(ctx, &a)) return status;
  if (!a.im) {
    for (int i = 0; i < a.numel; ++i) {
      a.re[i] = SignOfReal(a.re[i]);
    }
    return kOk;
  }
  for (int i = 0; i < a.numel; ++i) {
    const double x = a.re[i], y = a.im[i];
    // A zero element has no direction, and dividing by its magnitude would give NaN.
    if (x == 0 && y == 0) {
      a.re[i] = a.im[i] = 0;
      continue;
    }
    // The scaled magnitude: an element whose squared magnitude overflows
    // still has a unit sign.
    const double r = ScaledAbs(x, y);
    // 3 + 4i has r = 5 and becomes 0.6 + 0.8i. The array keeps its imaginary plane.
    a.re[i] = x / r;
    a.im[i] = y / r;
  }
  return kOk;
}

int FixBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  if (selector != 't' && selector != 'f' && selector != 'c' && selector != 'r') return kIllegal;
  DoubleArrayView a;
  if (const int status = FetchTop(ctx, &a)) return status;
  RoundPlane(selector, a.re, a.numel);
  if (a.im) RoundPlane(selector, a.im, a.numel);
  return kOk;
}

int RoundnBuiltin(InterpContext* ctx, BuiltinCall) {
  int ndims = 0, numel = 0, nonScalar[2];
  int32_t dims[kMaxDims];
  double* re[2];
  double* im[2];
  if (const int status =
          GetElementwiseArgs(ctx, 2, &ndims, dims, &numel, re, im, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nonScalar))
    return status == kWrongType ? kWrongTypeBuiltin : status;
  // Depth 1 is x, depth 0 is n.
  int xCount = 0, nCount = 0;
  // numel counts the common shape, so the operands' own element counts are asked for separately.
  GetDoubleArrayArg(ctx, 1, nullptr, nullptr, &xCount, nullptr, nullptr);
  GetDoubleArrayArg(ctx, 0, nullptr, nullptr, &nCount, nullptr, nullptr);
  // An empty n has no element to read, hence no check.
  const int checked = nonScalar[0] ? nCount : nCount == 1 ? 1 : 0;
  for (int i = 0; i < checked; ++i) {
    const double n = re[0][i];
    // Written as a negated equality so that a NaN is refused. An infinite n passes and is caught
    // by the range tests below.
    if (!(std::floor(n + 0.5) == n) || (im[0] && im[0][i] != 0)) return kNonIntArg;
  }
  const bool xComplex = im[1] != nullptr;
  if (!nonScalar[0] && nCount == 1) {
    const double n = re[0][0];
    if (n < -310) {  // nothing to round: x itself is the result
      // Removes only n from the top, leaving x in place as the result.
      DeleteValues(ctx, 0, 1);
      return kOk;
    }
    if (n > 310) {
      double* out = nullptr;
      if (const int status = PushDoubleArray(ctx, ndims, dims, &out, nullptr)) return status;
      for (int i = 0; i < numel; ++i) out[i] = 0;
      DeleteValues(ctx, 1, 2);
      return kOk;
    }
  }
  double *outRe = nullptr, *outIm = nullptr;
  if (const int status =
          PushDoubleArray(ctx, ndims, dims, &outRe, xComplex && numel > 0 ? &outIm : nullptr))
    return status;
  // These flags serve as index steps: 0 keeps a scalar at its single element while i runs over the
  // result.
  const int xs = nonScalar[1], ns = nonScalar[0];
  for (int i = 0; i < numel; ++i) {
    const double n = re[0][i * ns];
    const double x = re[1][i * xs];
    const double y = xComplex ? im[1][i * xs] : 0;
    double r, s;
    // n may be an array, so its range is tested again for each element.
    if (n > 310) {
      r = s = 0;
    } else if (n < -310) {
      r = x;
      s = y;
    } else {
      const double g = std::pow(10.0, n);
      // roundn(1234.567, 2): g = 100, floor(12.34567 + 0.5) = 12, giving 1200. Halves go up: -250
      // with n = 2 gives -200.
      r = std::floor(x / g + 0.5) * g;
      s = std::floor(y / g + 0.5) * g;
    }
    outRe[i] = r;
    if (outIm) outIm[i] = s;
  }
  // The operands were read while the result was filled above them, so they are removed last.
  DeleteValues(ctx, 1, 2);
  return kOk;
}

int ExpBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  if (!IsExpSelector(selector)) return kIllegal;
  DoubleArrayView a;
  if (const int status = FetchTop(ctx, &a)) return status;
  if (a.im) {
    for (int i = 0; i < a.numel; ++i)
      ComplexExpFamily(selector, a.re[i], a.im[i], &a.re[i], &a.im[i]);
    return kOk;
  }
  // A NaN is outside every domain here: it is not >= 0.
  int status = kOk;
  // PromoteWhen reads the view again after adding the plane, so a.re and a.im are current in the
  // loops below.
  if (selector == 'L')
    status = PromoteWhen(ctx, &a, [](double x) { return !(x >= -1); });
  else if (selector != 'e' && selector != 'E')
    status = PromoteWhen(ctx, &a, [](double x) { return !(x >= 0); });
  if (status != kOk) return status;
  if (selector == 'e') {  // the common case, without the dispatch per element
    for (int i = 0; i < a.numel; ++i) a.re[i] = std::exp(a.re[i]);
    return kOk;
  }
  // Without a plane no element lies outside the domain and nothing is written here. With one,
  // elements inside the domain keep their zero: sqrt of [4 -9] gives 2 + 0i and 0 + 3i.
  double unused = 0;
  for (int i = 0; i < a.numel; ++i)
    RealExpFamily(selector, a.re[i], &a.re[i], a.im ? &a.im[i] : &unused);
  return kOk;
}

int ReallogBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  if (selector != 'l' && selector != 's') return kIllegal;
  DoubleArrayView a;
  if (const int status = FetchTop(ctx, &a)) return status;
  if (a.im) {
    // The view is not read again after the drop, so the loops rely on the real plane staying where
    // a.re points.
    if (const int status = DropImaginaryPart(ctx)) return status;
  }
  if (selector == 'l')
    for (int i = 0; i < a.numel; ++i) a.re[i] = std::log(a.re[i]);
  else
    for (int i = 0; i < a.numel; ++i) a.re[i] = std::sqrt(a.re[i]);
  return kOk;
}

}  // namespace oxe
