// Numbers as fractions: the continued-fraction approximation shared by the
// rational display format and the rat builtin.
#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "base/number_format.h"
#include "base/strings.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "textio/display.h"
#include "textio/textio.h"

namespace oxe {
namespace {

constexpr int kDisplayTerms = 9;  // terms of a fraction in the display
constexpr int kRatTerms = 21;     // terms of the rat builtin
// Beyond them a term has no more meaningful digits than a double.
constexpr int kMaxTermDigits = 17;

void AppendDenominator(InterpContext* ctx, char* buf, int* pos, double q, int bufSize) {
  if (q == 1) return;
  AppendCString(buf, pos, "/", bufSize);
  AppendFractionTerm(ctx, buf, pos, q, false, bufSize);
}

// The arguments of rat: x, an optional positional tolerance and the named
// argument tol, found without changing the stack.
struct RatArgs {
  int xDepth = -1;
  double tol = -1;
};

int ReadRatArgs(InterpContext* ctx, int nargs, RatArgs* args) {
  int positional[3];
  int count = 0;
  int tolDepth = -1;
  // From the first argument on; a marker is followed by its value.
  for (int depth = nargs - 1; depth >= 0; --depth) {
    if (depth >= 1 && IsNamedArgMarker(ctx, depth)) {
      if (EntryAtDepth(ctx, depth)->aux != ctx->idTol || ctx->idTol == 0) return kUnknownNamedArg;
      tolDepth = --depth;
      continue;
    }
    if (count == 2) return kTooManyArgin;
    positional[count++] = depth;
  }
  if (const int status = CheckArgCount(count, 1, kUnboundedArgs)) return status;
  if (tolDepth >= 0) {
    if (const int status = GetRealScalarArg(ctx, tolDepth, &args->tol)) return status;
  }
  if (count == 2) {
    if (const int status = GetRealScalarArg(ctx, positional[1], &args->tol)) return status;
  }
  args->xDepth = positional[0];
  return kOk;
}

}  // namespace

void AppendFractionTerm(InterpContext* ctx, char* buf, int* pos, double x, bool space,
                        int bufSize) {
  // Written as a 64-bit integer while it fits.
  if (std::fabs(x) < kPastInt64) {
    FormatInt64Decimal(buf, pos, static_cast<int64_t>(x), false, 0, false, false, space, 1,
                       bufSize);
  } else {
    // With the display's digits: a mantissa cut to its units digit made
    // 1.5e20 read 2e20.
    const int digits = std::clamp(ctx->displayDigits, 0, kMaxTermDigits);
    FormatReal(buf, pos, x, digits, 'g', 0, false, false, false, space, false, false, bufSize);
  }
}

void ApproximateRational(double x, double tol, double* p, double* q, double* scratch,
                         int maxTerms) {
  if (x == 0 || !std::isfinite(x)) {
    *p = x == 0 ? 0 : x;
    *q = 1;
    return;
  }
  if (maxTerms < 1) maxTerms = 1;
  const double target = std::fabs(x);
  double v = target;
  int last = 0;
  for (int i = 0; i < maxTerms; ++i) {
    scratch[i] = std::floor(v);
    last = i;
    double value = scratch[i];  // the continued fraction, from the inside out
    for (int j = i - 1; j >= 0; --j) value = scratch[j] + 1 / value;
    if (std::fabs(value - target) < tol) break;
    // An exact fraction, or a rest too small to invert, ends the expansion
    // rather than feeding infinities into the next terms.
    const double rest = v - scratch[i];
    if (rest == 0 || !std::isfinite(1 / rest)) break;
    v = 1 / rest;
  }
  double num = scratch[last], den = 1;
  for (int j = last - 1; j >= 0; --j) {
    const double next = scratch[j] * num + den;
    den = num;
    num = next;
  }
  *p = x < 0 ? -num : num;
  *q = den;
}

double RationalToleranceShare(double x) { return std::isfinite(x) ? std::fabs(x) : 0; }

void FormatRational(InterpContext* ctx, char* buf, int* pos, double re, double im, double tol,
                    bool space, int bufSize) {
  if (tol < 0) {
    tol = kRationalRelativeTolerance * (RationalToleranceShare(re) + RationalToleranceShare(im));
  }
  double scratch[kDisplayTerms];
  double pRe = 0, qRe = 1, pIm = 0, qIm = 1;
  ApproximateRational(re, tol, &pRe, &qRe, scratch, kDisplayTerms);
  if (im != 0) ApproximateRational(im, tol, &pIm, &qIm, scratch, kDisplayTerms);
  if (pRe == 0 && pIm == 0) {
    AppendCString(buf, pos, "0", bufSize);
    return;
  }
  if (pRe != 0) {
    AppendFractionTerm(ctx, buf, pos, pRe, space && pRe >= 0, bufSize);
    AppendDenominator(ctx, buf, pos, qRe, bufSize);
  }
  if (im == 0) return;
  // A NaN imaginary part takes the '+' too, or it would run into the real
  // part ("1nanj").
  if (pRe != 0 && !(im < 0)) AppendCString(buf, pos, "+", bufSize);
  AppendFractionTerm(ctx, buf, pos, pIm, false, bufSize);
  const char letter[2] = {ctx->imaginaryLetter, '\0'};
  AppendCString(buf, pos, letter, bufSize);
  AppendDenominator(ctx, buf, pos, qIm, bufSize);
}

int RatBuiltin(InterpContext* ctx, BuiltinCall call) {
  int nargin = call.nargin;
  int nargout = call.nargout;
  RatArgs args;
  if (const int status = ReadRatArgs(ctx, nargin, &args)) return status;
  ArrayView x;
  if (const int status = ReadArrayArg(ctx, args.xDepth, &x)) return status;
  double tol = args.tol;
  if (tol < 0) {  // not given, or negative
    double sum = 0;
    for (int64_t k = 0; k < x.numel; ++k) sum += RationalToleranceShare(ElementAsDouble(x, k));
    tol = kRationalRelativeTolerance * sum;
  }

  // The results are new double arrays of x's shape: the numerators and the
  // denominators (x's imaginary part stays with the denominators), or the
  // approximation itself with x's imaginary part.
  const bool split = nargout >= 2;
  const bool complex = x.im != nullptr;
  double *re = nullptr, *im = nullptr;
  if (const int status = PushDoubleArray(ctx, x.nd, x.dims, &re, complex ? &im : nullptr))
    return status;
  const int pushed = split ? 2 : 1;
  if (split) {
    if (const int status = PushDoubleArray(ctx, x.nd, x.dims, &re, nullptr)) {
      DeleteValues(ctx, 0, 1);
      return status;
    }
  }
  // Everything fetched after the pushes: x now lies below the results.
  double *first = nullptr, *firstIm = nullptr, *numerators = nullptr;
  GetDoubleArrayArg(ctx, pushed - 1, nullptr, nullptr, nullptr, &first, &firstIm);
  if (split) GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &numerators, nullptr);
  ReadArrayArg(ctx, args.xDepth + pushed, &x);
  double scratch[kRatTerms];
  for (int64_t k = 0; k < x.numel; ++k) {
    double p = 0, q = 1;
    ApproximateRational(ElementAsDouble(x, k), tol, &p, &q, scratch, kRatTerms);
    if (split) {
      numerators[k] = p;
      first[k] = q;
    } else {
      first[k] = p / q;
    }
    if (firstIm) firstIm[k] = ImaginaryAsDouble(x, k);
  }
  DeleteValues(ctx, pushed, nargin);
  return kOk;
}

}  // namespace oxe
