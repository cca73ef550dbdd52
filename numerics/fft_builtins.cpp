// fft, ifft, fft2, ifft2, fftn and ifftn. The argument stays untouched until
// the result is complete: the transform works on a copy brought to the
// requested lengths (zeros appended or elements dropped) and writes a new
// complex array, with the free data stack as scratch; the copy serves as the
// kernel's second buffer.
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/indexing/index_arith.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/values/values.h"
#include "engine/arguments/builtin_support.h"
#include "numerics/builtin_support.h"
#include "numerics/fft.h"
#include "numerics/numerics.h"

namespace oxe {
namespace {

struct Shape {
  int nd = 2;
  int32_t dims[kMaxDims] = {1, 1};
  int64_t Numel() const {
    int64_t n = 1;
    for (int k = 0; k < nd; ++k) n *= dims[k];
    return n;
  }
};

// The shape with dimension d (0-based) set to n, padded with 1s up to d.
void SetLength(Shape* s, int d, int32_t n) {
  while (s->nd <= d) s->dims[s->nd++] = 1;
  s->dims[d] = n;
}

bool IsEmptyPlainMatrix(InterpContext* ctx, int depth) {
  int rows = 0, columns = 0;
  return GetRealMatrixArg(ctx, depth, &rows, &columns, nullptr, nullptr) == kOk &&
         (rows == 0 || columns == 0);
}

// Copies the array at `depth` (shape `from`) into the planes of an array of
// shape `to`: common elements copied, new ones 0.
void CopyResized(InterpContext* ctx, int depth, const Shape& from, const Shape& to, double* re,
                 double* im) {
  double *srcRe = nullptr, *srcIm = nullptr;
  GetDoubleArrayArg(ctx, depth, nullptr, nullptr, nullptr, &srcRe, &srcIm);
  const int64_t count = to.Numel();
  bool same = from.nd == to.nd;
  for (int k = 0; same && k < to.nd; ++k) same = from.dims[k] == to.dims[k];
  if (same) {
    std::memcpy(re, srcRe, sizeof(double) * count);
    if (im) {
      if (srcIm) std::memcpy(im, srcIm, sizeof(double) * count);
      else std::memset(im, 0, sizeof(double) * count);
    }
    return;
  }
  const int nd = from.nd > to.nd ? from.nd : to.nd;
  int32_t fromDims[kMaxDims], toDims[kMaxDims], sub[kMaxDims];
  for (int k = 0; k < nd; ++k) {
    fromDims[k] = k < from.nd ? from.dims[k] : 1;
    toDims[k] = k < to.nd ? to.dims[k] : 1;
  }
  for (int64_t i = 0; i < count; ++i) {
    LinearIndexToSubscripts(nd, toDims, i, sub);
    bool inside = true;
    for (int k = 0; inside && k < nd; ++k) inside = sub[k] < fromDims[k];
    double r = 0.0, m = 0.0;
    if (inside) {
      const int64_t e = SubscriptsToLinearIndex(nd, fromDims, nd, sub);
      r = srcRe[e];
      m = srcIm ? srcIm[e] : 0.0;
    }
    re[i] = r;
    if (im) im[i] = m;
  }
}

// The transform of x (at `depth`) along dimension d, of a power-of-two
// length, read straight from the argument, pushed on top.
int TransformArgument(InterpContext* ctx, int depth, const Shape& shape, int d, bool inverse) {
  const StackMark mark(ctx);
  double *outRe = nullptr, *outIm = nullptr;
  if (const int status = PushDoubleArray(ctx, shape.nd, shape.dims, &outRe, &outIm)) return status;
  DimensionStrides strides{};
  GetDimensionStrides(shape.nd, shape.dims, &d, &strides);
  int freeBytes = 0;
  void* scratch = nullptr;
  GetFreeDataSpace(ctx, &freeBytes, &scratch);
  if (freeBytes / 8 < FftScratchUnits(strides.length)) return mark.Restore(ctx, kDataOverflow);
  double *xRe = nullptr, *xIm = nullptr;
  GetDoubleArrayArg(ctx, depth + 1, nullptr, nullptr, nullptr, &xRe, &xIm);
  for (int64_t o = 0; o < strides.outer; ++o) {
    const int64_t base = o * strides.stride * strides.length;
    const FftResult result =
        FftMixedRadix(xRe + base, xIm ? xIm + base : nullptr, strides.length, strides.stride, strides.stride,
                      1, outRe + base, outIm + base, inverse, static_cast<double*>(scratch), freeBytes / 8, ctx);
    if (result != FftResult::kDone) return mark.Restore(ctx, result == FftResult::kInterrupted ? kHalted : kDataOverflow);
  }
  return kOk;
}

// Transforms x (at depth `depth`, shape `from`) brought to `shape` along the
// dimensions listed, leaving the complex result on top above the arguments
// (which the caller then deletes) and nothing else.
int TransformResized(InterpContext* ctx, int depth, const Shape& from, const Shape& shape,
                     const int* transformDims, int count, bool inverse) {
  const StackMark mark(ctx);
  double* xIm = nullptr;
  GetDoubleArrayArg(ctx, depth, nullptr, nullptr, nullptr, nullptr, &xIm);
  // A real copy suffices when one dimension is transformed with paired real
  // lines (an even number of interleaved lines).
  DimensionStrides first{1, 1, 1};
  int d0 = count > 0 ? transformDims[0] : 0;
  GetDimensionStrides(shape.nd, shape.dims, &d0, &first);
  const bool pairReal = !xIm && count == 1 && first.stride % 2 == 0;
  bool sameShape = from.nd == shape.nd;
  for (int k = 0; sameShape && k < shape.nd; ++k) sameShape = from.dims[k] == shape.dims[k];
  // One power-of-two dimension reads its input without writing it: the
  // argument itself serves, without a copy.
  if (count == 1 && sameShape && (xIm || pairReal) && (first.length & (first.length - 1)) == 0)
    return TransformArgument(ctx, depth, shape, transformDims[0], inverse);
  double *workRe = nullptr, *workIm = nullptr;
  if (const int status = PushDoubleArray(ctx, shape.nd, shape.dims, &workRe, pairReal ? nullptr : &workIm))
    return status;
  CopyResized(ctx, depth + 1, from, shape, workRe, workIm);
  double *outRe = nullptr, *outIm = nullptr;
  if (const int status = PushDoubleArray(ctx, shape.nd, shape.dims, &outRe, &outIm))
    return mark.Restore(ctx, status);
  int64_t need = 0;
  for (int r = 0; r < count; ++r) {
    const int64_t units = FftScratchUnits(shape.dims[transformDims[r]]);
    if (units > need) need = units;
  }
  int freeBytes = 0;
  void* scratch = nullptr;
  GetFreeDataSpace(ctx, &freeBytes, &scratch);
  if (freeBytes / 8 < need) return mark.Restore(ctx, kDataOverflow);
  const int64_t units = freeBytes / 8;
  GetDoubleArrayArg(ctx, 1, nullptr, nullptr, nullptr, &workRe, pairReal ? nullptr : &workIm);
  // Transformed back and forth between the two arrays: the result of the
  // last dimension is in the top array when the count is odd.
  double* planes[2][2] = {{workRe, workIm}, {outRe, outIm}};
  for (int r = 0; r < count; ++r) {
    double** src = planes[r % 2];
    double** dst = planes[(r + 1) % 2];
    int d = transformDims[r];
    DimensionStrides strides{};
    GetDimensionStrides(shape.nd, shape.dims, &d, &strides);
    const bool real = r == 0 && pairReal;
    for (int64_t o = 0; o < strides.outer; ++o) {
      const int64_t base = o * strides.stride * strides.length;
      const FftResult result =
          FftMixedRadix(src[0] + base, real ? nullptr : src[1] + base, strides.length, strides.stride,
                        strides.stride, 1, dst[0] + base, dst[1] + base, inverse,
                        static_cast<double*>(scratch), units, ctx);
      if (result == FftResult::kInterrupted) return mark.Restore(ctx, kHalted);
      if (result == FftResult::kScratchTooSmall) return mark.Restore(ctx, kDataOverflow);
    }
  }
  if (count % 2 == 0) DeleteValues(ctx, 0, 1);  // the result is in the copy
  else DeleteValues(ctx, 1, 1);
  return kOk;
}

int GetShape(InterpContext* ctx, int depth, Shape* s) {
  int numel = 0;
  return AsBuiltinStatus(GetDoubleArrayArg(ctx, depth, &s->nd, s->dims, &numel, nullptr, nullptr));
}

}  // namespace

int FftBuiltin(InterpContext* ctx, int nargin, int, intptr_t selector) {
  const bool inverse = selector == 'i';
  const int depth = nargin - 1;
  Shape shape;
  if (const int status = GetShape(ctx, depth, &shape)) return status;
  int dim = -1;
  if (nargin == 3) {
    int32_t d = 0;
    if (const int status = GetIntScalarArg(ctx, 0, false, &d)) return status;
    if (d < 1) return kBadDim;
    dim = d - 1;
  }
  bool hasLength = false;
  int32_t length = 0;
  if (nargin >= 2 && !IsEmptyPlainMatrix(ctx, nargin - 2)) {
    if (const int status = GetIntScalarArg(ctx, nargin - 2, false, &length)) return status;
    hasLength = true;
    if (length < 1) length = 0;
  }
  if (shape.dims[0] == 0) {  // no rows: the argument itself
    DeleteValues(ctx, 0, nargin - 1);
    return kOk;
  }
  if (dim >= kMaxDims) return kBadDim;
  const Shape from = shape;
  if (dim < 0) {
    // With a length, the first dimension that is not 1; else the first
    // longer than 1; else the first.
    for (int k = 0; k < shape.nd && dim < 0; ++k)
      if (hasLength ? shape.dims[k] != 1 : shape.dims[k] > 1) dim = k;
    if (dim < 0) dim = 0;
  }
  if (hasLength) {
    if (length == 0) {
      return ReplaceArgs(ctx, nargin, PushEmptyMatrix(ctx));
    }
    SetLength(&shape, dim, length);
  }
  if (const int status = TransformResized(ctx, depth, from, shape, &dim, 1, inverse)) return status;
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

int FftMultiBuiltin(InterpContext* ctx, int nargin, int, intptr_t selector) {
  const bool inverse = selector == 'i' || selector == 'I';
  const bool twoDims = selector == '2' || selector == 'I';
  if (CheckArgSignature(ctx, nargin, "A[Rr") != kOk) return kWrongTypeBuiltin;
  const int depth = nargin - 1;
  Shape shape;
  if (const int status = GetShape(ctx, depth, &shape)) return status;
  int k = 0;
  int32_t sizes[kMaxDims] = {};
  if (nargin == 2) {
    int rows = 0, columns = 0;
    double* values = nullptr;
    if (const int status = GetRealMatrixArg(ctx, 0, &rows, &columns, &values, nullptr))
      return AsBuiltinStatus(status);
    const int count = rows * columns;
    if (twoDims ? count > 2 : count < shape.nd) return kBadSize;
    if (count > kMaxDims) return kObjectTooLarge;
    for (int r = 0; r < count; ++r) {
      const double v = values[r];
      if (std::floor(v) != v) return kNonIntArg;
      sizes[r] = v < 1 ? 0 : (v > 2147483647.0 ? 2147483647 : static_cast<int32_t>(v));
    }
    k = count;
    if (k == 1) {
      sizes[1] = sizes[0];
      k = 2;
    }
  } else if (nargin == 3) {
    if (!twoDims) return kTooManyArgin;
    int32_t m = 0, n = 0;
    if (const int status = GetIntScalarArg(ctx, 0, false, &n)) return status;
    if (const int status = GetIntScalarArg(ctx, 1, false, &m)) return status;
    sizes[0] = m < 1 ? 0 : m;
    sizes[1] = n < 1 ? 0 : n;
    k = 2;
  }
  const Shape from = shape;
  for (int r = 0; r < k; ++r) {
    if (sizes[r] == 0) {
      return ReplaceArgs(ctx, nargin, PushEmptyMatrix(ctx));
    }
    SetLength(&shape, r, sizes[r]);
  }
  if (shape.dims[0] == 0) {
    DeleteValues(ctx, 0, nargin - 1);
    return kOk;
  }
  int transformDims[kMaxDims];
  int count = 0;
  const int last = twoDims ? (shape.nd < 2 ? shape.nd : 2) : shape.nd;
  for (int r = 0; r < last; ++r)
    if (shape.dims[r] > 1) transformDims[count++] = r;
  if (const int status = TransformResized(ctx, depth, from, shape, transformDims, count, inverse))
    return status;
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

}  // namespace oxe
