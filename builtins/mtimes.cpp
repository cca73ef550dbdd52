// The matrix product: two scalars in place, a scalar factor or typed
// operands (single, integer, character, logical, N-dimensional) through the
// element-wise engine, and the product of two plain matrices into a result
// pushed above them.
#include <cstdint>

#include "builtins/arithmetic.h"
#include "builtins/matrix_ops_internal.h"
#include "builtins/matrix_product.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/arguments/builtin_support.h"

namespace oxe {
namespace {

using matrix_ops::Plain;
using matrix_ops::ReadPlain;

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
  matrix_ops::ReplaceTopTwoByScalar(ctx, re, im, xc || yc);
}

}  // namespace

namespace matrix_ops {

void ReplaceTopTwoByScalar(InterpContext* ctx, double re, double im, bool complex) {
  ValueEntry* xEntry = EntryAtDepth(ctx, 1);
  double* x = reinterpret_cast<double*>(PayloadAtDepth(ctx, 1));
  // Popping y leaves at least the one unit that a real x needs to become
  // complex: y then had two.
  const int32_t ySize = EntryAtDepth(ctx, 0)->size;
  ctx->typeTop -= kEntryWords;
  ctx->dataUsed -= ySize;
  x[0] = re;
  if (complex) {
    x[1] = im;
    ctx->dataUsed += 2 - xEntry->size;
    xEntry->flags = VAL_COMPLEX;
    xEntry->size = 2;
  }
}

int MultiplyTop(InterpContext* ctx) {
  const Plain x0 = ReadPlain(ctx, 1), y0 = ReadPlain(ctx, 0);
  if (x0.rows == 0 || y0.columns == 0) {
    return ReplaceArgs(ctx, 2, PushEmptyMatrix(ctx));
  }
  if (x0.columns != y0.rows) return kIncompatibleSize;
  const bool complex = x0.im || y0.im;
  const int m = x0.rows, n = x0.columns, p = y0.columns;
  if (const int status = PushZeroMatrix(ctx, m, p, complex)) return status;
  // The operands stay where they were below the result.
  const Plain x = ReadPlain(ctx, 2), y = ReadPlain(ctx, 1);
  double* c = static_cast<double*>(PayloadAtDepth(ctx, 0));
  double* cIm = c + int64_t{m} * p;
  if (x.im && y.im) {
    MultiplyComplexMatrices(m, n, p, x.re, y.re, c);
  } else if (y.im) {
    MultiplyRealMatrices(m, n, p, x.re, y.re, c);
    MultiplyRealMatrices(m, n, p, x.re, y.im, cIm);
  } else if (x.im) {
    MultiplyRealMatrices(m, n, p, x.re, y.re, c);
    MultiplyRealMatrices(m, n, p, x.im, y.re, cIm);
  } else {
    MultiplyRealMatrices(m, n, p, x.re, y.re, c);
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace matrix_ops

int MtimesBuiltin(InterpContext* ctx, BuiltinCall) {
  const ValueEntry* x = EntryAtDepth(ctx, 1);
  const ValueEntry* y = EntryAtDepth(ctx, 0);
  if (IsPlainNumeric(x->flags) && IsPlainNumeric(y->flags)) {
    const bool xScalar = IsPlainScalar(x), yScalar = IsPlainScalar(y);
    if (xScalar && yScalar) {
      MultiplyScalarsInPlace(ctx);
      return kOk;
    }
    if (xScalar || yScalar) return PlusBuiltin(ctx, {.nargin = 2, .selector = '*'});
    return matrix_ops::MultiplyTop(ctx);
  }
  // Typed operands: only the steps matter; any numeric class is taken.
  return matrix_ops::TypedOperands(ctx, '*', [](bool xNonScalar, bool yNonScalar) {
    return xNonScalar && yNonScalar;
  });
}

}  // namespace oxe
