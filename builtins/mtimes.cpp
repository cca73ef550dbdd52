// The matrix product where it reduces to element-wise arithmetic: a scalar
// factor, or typed operands (single, integer, character, logical,
// N-dimensional), which have no matrix product. The product of two
// non-scalar plain matrices is not part of this build.
#include <cstdint>

#include "builtins/arithmetic.h"
#include "engine/context.h"
#include "engine/conversions.h"
#include "engine/status.h"
#include "engine/values.h"

namespace oxe {
namespace {

bool IsPlainScalar(const ValueEntry* e) {
  return IsPlainNumeric(e->flags) && e->aux == 1 && e->size == (IsComplexFlag(e->flags) ? 2 : 1);
}

// x * y of two plain scalars, computed in place: y is popped and x holds the
// product, complex when either factor is.
void MultiplyScalarsInPlace(InterpContext* ctx) {
  ValueEntry* xEntry = EntryAtDepth(ctx, 1);
  const ValueEntry* yEntry = EntryAtDepth(ctx, 0);
  const bool xc = IsComplexFlag(xEntry->flags), yc = IsComplexFlag(yEntry->flags);
  double* x = reinterpret_cast<double*>(PayloadAtDepth(ctx, 1));
  const double* y = x + xEntry->size;
  const double a = x[0], b = xc ? x[1] : 0, c = y[0], d = yc ? y[1] : 0;
  double re = a * c, im = 0;
  if (xc && yc) {
    re = a * c - b * d;
    im = a * d + b * c;
  } else if (xc) {
    im = b * c;  // a real factor multiplies both parts
  } else if (yc) {
    im = a * d;
  }
  // Popping y leaves at least the one unit that a real x needs to become
  // complex: y then had two.
  const int32_t ySize = yEntry->size;
  ctx->typeTop -= kEntryWords;
  ctx->dataUsed -= ySize;
  x[0] = re;
  if (xc || yc) {
    x[1] = im;
    ctx->dataUsed += 2 - xEntry->size;
    xEntry->flags = VAL_COMPLEX;
    xEntry->size = 2;
  }
}

}  // namespace

int MtimesBuiltin(InterpContext* ctx) {
  const ValueEntry* x = EntryAtDepth(ctx, 1);
  const ValueEntry* y = EntryAtDepth(ctx, 0);
  if (IsPlainNumeric(x->flags) && IsPlainNumeric(y->flags)) {
    const bool xScalar = IsPlainScalar(x), yScalar = IsPlainScalar(y);
    if (xScalar && yScalar) {
      MultiplyScalarsInPlace(ctx);
      return kOk;
    }
    if (xScalar || yScalar) return PlusBuiltin(ctx, '*');
    return kNotSupported;
  }
  // Typed operands: only the steps matter; any numeric class is taken.
  double* re[2];
  double* im[2];
  float* singleRe[2];
  float* singleIm[2];
  void* integers[2];
  int sizes[2];
  uint8_t isUnsigned[2];
  int nonScalar[2];
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  if (GetElementwiseArgs(ctx, 2, &ndims, dims, &numel, re, im, singleRe, singleIm, integers,
                         sizes, isUnsigned, nonScalar) != kOk)
    return kWrongTypeBuiltin;
  if (nonScalar[0] && nonScalar[1]) return kBadSize;
  return PlusBuiltin(ctx, '*');
}

}  // namespace oxe
