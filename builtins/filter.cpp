// filter: the direct form II transposed filter along one dimension of a
// double or single signal. The normalised coefficients live in a work value
// and the state in a new matrix, both pushed with the output above the
// arguments, so that nothing is converted or changed where it lies.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/complex_math.h"
#include "builtins/reduction_walk.h"
#include "builtins/signal.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// Coefficients: one row with elements.
int ReadCoefficients(InterpContext* ctx, int depth, ArrayView* v) {
  // Depth counts down from the top of the stack, and the status of a failed read is passed on
  // unchanged, so an argument's class is judged before its shape.
  if (const int status = ReadArrayArg(ctx, depth, v)) return status;
  if (v->nd != 2 || v->dims[0] != 1) return v->numel == 0 ? kBadSize : kNonScalarArg;
  return kOk;
}

using complex_math::Complex;

// The filter of one signal: n samples at x[i * step], outputs at y[i * step],
// states z(i) at z[i * zStep].
struct Coefficients {
  const double* bRe;
  const double* bIm;  // null when the coefficients and state are real
  // Both kernels start reading a at element 1: after Normalise its first element stands for 1, so
  // the output needs no division.
  const double* aRe;
  const double* aIm;
  // states is max(lb, la) - 1; a pure gain has none, and the kernels then never touch the state
  // pointers, which may be null.
  int64_t lb, la, states;
};

// Each sample gives y = b(1) x + z(1), then every state takes its successor plus the next b term
// minus the next a term. With b = [1], a = [1 -0.5] and x = 1, 0, 0 from a zero state, the outputs
// are 1, 0.5, 0.25. The state is updated in place, so on return it holds the final state of the
// signal.
template <typename T>
void FilterReal(const Coefficients& c, const T* x, T* y, int64_t n, int64_t step, double* z,
                int64_t zStep) {
  const int64_t states = c.states;
  for (int64_t s = 0; s < n; ++s) {
    const double xv = x[s * step];
    const double yv = c.bRe[0] * xv + (states > 0 ? z[0] : 0.0);
    // The order must ascend: state i reads state i + 1 while that still holds the previous
    // sample's value.
    for (int64_t i = 0; i < states; ++i) {
      // The shorter coefficient row counts as padded with zeros, and the last state has no
      // successor.
      const double fromB = i + 1 < c.lb ? c.bRe[i + 1] * xv : 0.0;
      const double next = i + 1 < states ? z[(i + 1) * zStep] : 0.0;
      const double fromA = i + 1 < c.la ? c.aRe[i + 1] * yv : 0.0;
      z[i * zStep] = fromB + next - fromA;
    }
    // Only the stored output is rounded to T; the feedback above used the double value, so a
    // single signal does not collect rounding in its state.
    y[s * step] = static_cast<T>(yv);
  }
}

Complex Times(double ar, double ai, double br, double bi) {
  return {ar * br - ai * bi, ar * bi + ai * br};
}

// The same recurrence as FilterReal with each product taken in complex arithmetic. It needs the
// imaginary coefficient planes even when only the signal is complex; xIm alone may be null, which
// reads as zero.
template <typename T>
void FilterComplex(const Coefficients& c, const T* xRe, const T* xIm, T* yRe, T* yIm, int64_t n,
                   int64_t step, double* zRe, double* zIm, int64_t zStep) {
  const int64_t states = c.states;
  for (int64_t s = 0; s < n; ++s) {
    const double xr = xRe[s * step], xi = xIm ? static_cast<double>(xIm[s * step]) : 0.0;
    const Complex b0 = Times(c.bRe[0], c.bIm[0], xr, xi);
    const double yr = b0.re + (states > 0 ? zRe[0] : 0.0);
    const double yi = b0.im + (states > 0 ? zIm[0] : 0.0);
    for (int64_t i = 0; i < states; ++i) {
      const Complex fromB =
          i + 1 < c.lb ? Times(c.bRe[i + 1], c.bIm[i + 1], xr, xi) : Complex{0, 0};
      const Complex next = i + 1 < states ? Complex{zRe[(i + 1) * zStep], zIm[(i + 1) * zStep]}
                                          : Complex{0, 0};
      const Complex fromA =
          i + 1 < c.la ? Times(c.aRe[i + 1], c.aIm[i + 1], yr, yi) : Complex{0, 0};
      zRe[i * zStep] = fromB.re + next.re - fromA.re;
      zIm[i * zStep] = fromB.im + next.im - fromA.im;
    }
    yRe[s * step] = static_cast<T>(yr);
    yIm[s * step] = static_cast<T>(yi);
  }
}

// Fills the work area: b then a, real planes then imaginary planes, each
// divided by a(1) unless it is exactly 1.
void Normalise(const ArrayView& b, const ArrayView& a, bool complex, double* work) {
  // The imaginary planes start after all lb + la real values, and exist only when `complex` is
  // set; otherwise im points past the work area and must not be used.
  const int64_t lb = b.numel, la = a.numel, total = lb + la;
  double* re = work;
  double* im = work + total;
  for (int64_t k = 0; k < lb; ++k) {
    re[k] = ElementAsDouble(b, k);
    if (complex) im[k] = ImaginaryAsDouble(b, k);
  }
  for (int64_t k = 0; k < la; ++k) {
    re[lb + k] = ElementAsDouble(a, k);
    if (complex) im[lb + k] = ImaginaryAsDouble(a, k);
  }
  // The divisor is copied out first because the loops below overwrite the plane it comes from.
  const double a1r = re[lb], a1i = complex ? im[lb] : 0;
  if (a1r == 1 && (!a.im || a1i == 0)) return;
  // A complex a always comes with `complex` set, so im is valid here. The quotient multiplies by
  // the conjugate of a(1): 2+4i over 1+1i has e = 2 and gives (2+4)/2 = 3 and (4-2)/2 = 1.
  if (a.im) {
    const double e = a1r * a1r + a1i * a1i;
    for (int64_t k = 0; k < total; ++k) {
      if (k == lb) continue;
      const double p = re[k], q = im[k];
      re[k] = (p * a1r + q * a1i) / e;
      im[k] = (q * a1r - p * a1i) / e;
    }
    re[lb] = 1, im[lb] = 0;
    return;
  }
  // A real a(1) scales both planes by its reciprocal: b = [4], a = [2 1] become 2 and 1, 0.5.
  const double r = 1 / a1r;
  for (int64_t k = 0; k < total; ++k) {
    re[k] *= r;
    if (complex) im[k] *= r;
  }
}

}  // namespace

// Checks every argument before pushing anything, then pushes work area, state and output, filters
// signal by signal into the new values, and finally removes what the caller did not ask for.
int FilterBuiltin(InterpContext* ctx, BuiltinCall call) {
  int nargin = call.nargin;
  int nargout = call.nargout;
  if (const int status = CheckArgCount(nargin, 3, 5)) return status;
  if (nargout > 2) return kTooManyArgout;
  const int outputs = nargout == 2 ? 2 : 1;
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  // The last argument lies on top at depth 0, so zi moves from depth 0 to 1 when a dimension
  // follows it.
  const int bDepth = nargin - 1, aDepth = nargin - 2, xDepth = nargin - 3, ziDepth = nargin - 4;

  // Classes first, as a conversion of every argument would find them.
  ArrayView b, a, x, zi, dimArg;
  if (const int status = ReadArrayArg(ctx, bDepth, &b)) return status;
  if (const int status = ReadArrayArg(ctx, aDepth, &a)) return status;
  if (nargin >= 4)
    if (const int status = ReadArrayArg(ctx, ziDepth, &zi)) return status;
  if (nargin == 5)
    if (const int status = ReadArrayArg(ctx, 0, &dimArg)) return status;
  if (ReadArrayArg(ctx, xDepth, &x) != kOk ||
      !(IsDoubleView(x) || IsSingleView(x)))
    return kWrongType;
  if (const int status = ReadCoefficients(ctx, bDepth, &b)) return status;
  if (const int status = ReadCoefficients(ctx, aDepth, &a)) return status;

  int dim = -1;
  if (nargin == 5) {
    if (dimArg.numel != 1) return kNonScalarArg;
    if (ImaginaryAsDouble(dimArg, 0) != 0) return kWrongType;
    const double d = ElementAsDouble(dimArg, 0);
    // The negated comparison also refuses NaN. Infinity passes both tests and is clamped below
    // before any cast to int.
    if (!(d >= 1) || d != std::floor(d)) return kBadDim;
    // Any dimension beyond the last gives signals of one sample.
    dim = d > kMaxDims ? kMaxDims : static_cast<int>(d) - 1;
  }
  const reduction::Walk w = reduction::DescribeWalk(x.nd, x.dims, dim);
  const int64_t signals = w.outer * w.stride;
  const int64_t states = std::max(b.numel, a.numel) - 1;
  // An empty zi means a zero state, which lets a caller name a dimension without giving a state.
  const bool hasZi = nargin >= 4 && zi.numel > 0;
  int32_t stateRows = static_cast<int32_t>(states), stateColumns = static_cast<int32_t>(signals);
  if (hasZi) {
    if (zi.nd != 2) return kIncompatibleSize;
    int64_t rows = zi.dims[0], columns = zi.dims[1];
    // One signal takes its state from a row as from a column.
    if (signals == 1 && rows == 1) std::swap(rows, columns);
    if (columns != signals || rows != states) return kIncompatibleSize;
    stateRows = zi.dims[0], stateColumns = zi.dims[1];
  }
  if (states * signals > kMaxFloatElements) return kObjectTooLarge;
  // One complex operand sends the whole computation through the complex kernel and makes the
  // output complex.
  const bool complex = x.im || a.im || b.im || (hasZi && zi.im);

  // Work area, state, output: taken back in reverse order on a refusal.
  const int64_t coefficients = b.numel + a.numel;
  // Doubled for the imaginary planes, this bound keeps the byte count, at most 16 per coefficient,
  // within kMaxFloatElements before it is narrowed to int.
  if (coefficients * 2 > kMaxFloatElements / 8) return kObjectTooLarge;
  if (const int status =
          PushBlob(ctx, BLOB_WORK, static_cast<int>(8 * coefficients * (complex ? 2 : 1)), nullptr))
    return status;
  int status = PushZeroMatrix(ctx, stateRows, stateColumns, complex && states > 0);
  if (status == kOk) {
    const bool single = IsSingleView(x);
    if (single) {
      float *re = nullptr, *im = nullptr;
      status = PushSingleArray(ctx, x.nd, x.dims, &re, complex ? &im : nullptr);
    } else {
      double *re = nullptr, *im = nullptr;
      status = PushDoubleArray(ctx, x.nd, x.dims, &re, complex ? &im : nullptr);
    }
    // A failed push leaves nothing of its own to remove: here the state and the work area go, in
    // the branch below only the work area.
    if (status != kOk) DeleteValues(ctx, 0, 2);
  } else {
    DeleteValues(ctx, 0, 1);
  }
  if (status != kOk) return status;

  // Everything where it lies now: the arguments three values deeper.
  ReadArrayArg(ctx, bDepth + 3, &b);
  ReadArrayArg(ctx, aDepth + 3, &a);
  ReadArrayArg(ctx, xDepth + 3, &x);
  auto* work = static_cast<double*>(PayloadAtDepth(ctx, 2));
  // Coefficients are normalised in the work area, so the caller's b and a keep their values.
  Normalise(b, a, complex, work);
  double *zRe = nullptr, *zIm = nullptr;
  GetRealMatrixArg(ctx, 1, nullptr, nullptr, &zRe, &zIm);
  if (hasZi) {
    ReadArrayArg(ctx, ziDepth + 3, &zi);
    // The given state is copied because the kernels overwrite it; a null zIm means there is no
    // imaginary plane to fill.
    for (int64_t k = 0; k < zi.numel; ++k) {
      zRe[k] = ElementAsDouble(zi, k);
      if (zIm) zIm[k] = ImaginaryAsDouble(zi, k);
    }
  }
  ArrayView y;
  ReadArrayArg(ctx, 0, &y);
  const Coefficients c{work, complex ? work + coefficients : nullptr, work + b.numel,
                       complex ? work + coefficients + b.numel : nullptr, b.numel, a.numel,
                       states};
  const bool single = IsSingleView(x);
  // An empty signal array runs no kernel, so the state is returned as it started.
  for (int64_t o = 0; o < w.outer && x.numel > 0; ++o)
    for (int64_t t = 0; t < w.stride; ++t) {
      // Offset of the signal's first sample; its later samples follow at steps of w.stride in
      // input and output alike, since both have the same shape.
      const int64_t first = w.At(o, 0, t), signal = o * w.stride + t;
      double* sRe = zRe ? zRe + signal : nullptr;
      double* sIm = zIm ? zIm + signal : nullptr;
      if (single) {
        const float* xr = reinterpret_cast<const float*>(x.re) + first;
        float* yr = reinterpret_cast<float*>(y.re) + first;
        if (!complex) {
          FilterReal(c, xr, yr, w.length, w.stride, sRe, signals);
        } else {
          const float* xi = x.im ? reinterpret_cast<const float*>(x.im) + first : nullptr;
          FilterComplex(c, xr, xi, yr, reinterpret_cast<float*>(y.im) + first, w.length, w.stride,
                        sRe, sIm, signals);
        }
      } else {
        const double* xr = reinterpret_cast<const double*>(x.re) + first;
        double* yr = reinterpret_cast<double*>(y.re) + first;
        if (!complex) {
          FilterReal(c, xr, yr, w.length, w.stride, sRe, signals);
        } else {
          const double* xi = x.im ? reinterpret_cast<const double*>(x.im) + first : nullptr;
          FilterComplex(c, xr, xi, yr, reinterpret_cast<double*>(y.im) + first, w.length,
                        w.stride, sRe, sIm, signals);
        }
      }
    }
  if (outputs == 2) {
    // With the work area gone the arguments move up to depth 2, so the second call starts there as
    // well. The output stays on top with the final state beneath it.
    DeleteValues(ctx, 2, 1);
    DeleteValues(ctx, 2, nargin);
  } else {
    // Removes the state, the work area and the arguments in one go, leaving the output alone.
    DeleteValues(ctx, 1, nargin + 2);
  }
  return kOk;
}

}  // namespace oxe
