// The element-wise engine: the builtin behind + - .* ./ .\ rem mod .^ and
// realpow. Two real double scalars are combined in place; everything else
// goes the general way: the operands' common class and shape are found, every
// refusal is decided, the result is pushed, computed block by block from the
// operands where they lie, and the operands are removed below it.
#include <cmath>
#include <cstdint>
#include <utility>

#include "builtins/arithmetic.h"
#include "builtins/elementwise_internal.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

using elementwise::Gathered;
using elementwise::IsRealDoubleScalar;
using elementwise::Operand;
using elementwise::ResultPlanes;

// The common case of scalar arithmetic in loops: no service, no allocation.
// Answers false for the selectors that take the general way.
bool CombineRealScalars(InterpContext* ctx, char selector) {
  double* y = reinterpret_cast<double*>(DataStack(ctx) + ctx->dataUsed - 1);
  double* x = y - 1;
  const double a = *x, b = *y;
  switch (selector) {
    case '+': *x = a + b; break;
    case '-': *x = a - b; break;
    case '*': *x = a * b; break;
    case '/': *x = a / b; break;
    case '\\': *x = b / a; break;
    case '%': *x = RemainderOfReals(a, b); break;
    case 'o': *x = ModulusOfReals(a, b); break;
    default: return false;
  }
  // y is popped.
  ctx->typeTop -= kEntryWords;
  ctx->dataUsed -= 1;
  return true;
}

bool IsKnownSelector(char selector) {
  switch (selector) {
    case '+': case '-': case '*': case '/': case '\\': case '%': case 'o': case '^': case 'r':
      return true;
    default:
      return false;
  }
}

// The depth of an operand whose place the result can take: a plain double
// matrix of the result's shape, real or complex as the result is (x first,
// so that the result stays where it is); -1 when neither is one.
int InPlaceOperand(InterpContext* ctx, const Gathered& g, bool complex) {
  if (g.numel < 2 || g.ndims != 2) return -1;
  const int32_t flags = complex ? VAL_COMPLEX : VAL_REAL;
  const int64_t units = int64_t{g.numel} * (complex ? 2 : 1);
  for (int depth = 1; depth >= 0; --depth) {
    const ValueEntry* e = EntryAtDepth(ctx, depth);
    if (e->flags == flags && e->size == units && e->aux == g.dims[1] && g.nonScalar[depth] &&
        (!complex || g.im[depth] != nullptr))
      return depth;
  }
  return -1;
}

int ComputeGeneral(InterpContext* ctx, char selector) {
  Gathered g;
  if (const int status = elementwise::Gather(ctx, &g)) return status == kWrongType ? kWrongTypeBuiltin : status;
  Operand x = g.At(1), y = g.At(0);
  const int32_t common = CommonElementCode(x.code, y.code);
  const bool floatClass = common == ELEM_DOUBLE || common == ELEM_SINGLE;
  const bool single = common == ELEM_SINGLE;
  const bool isPower = selector == '^' || selector == 'r';

  // Every refusal is decided before anything is written.
  if ((selector == '%' || selector == 'o') && (x.im || y.im)) return kWrongType;
  if (isPower && !floatClass) return kBadArg;

  char op = selector;
  if (op == '\\') {
    std::swap(x, y);
    op = '/';
  }
  if (op == 'r') x.im = y.im = nullptr;  // realpow works on the real parts
  const bool complexOperands = x.im || y.im;
  const bool complex =
      complexOperands ||
      (op == '^' && elementwise::RealPowerNeedsComplex(x, y, g.numel, single));

  // A double result the size of one of its operands, and complex only when
  // that operand is, is computed over that operand: the operands on the
  // stack are the expression's own temporaries, so nothing else sees the
  // change, and no new array is pushed and moved down. Every kernel reads an
  // element's parts before it writes them. Every refusal was decided above.
  const bool complexInPlace = complex && !isPower && FastPathsEnabled();
  const int over =
      common == ELEM_DOUBLE && (!complex || complexInPlace) ? InPlaceOperand(ctx, g, complex) : -1;
  if (over >= 0 && complex) {
    elementwise::RunFloat(elementwise::ArithmeticKernel(op, complexOperands), x, y, g.numel, false,
                          {g.re[over], g.im[over]});
    DeleteValues(ctx, 1 - over, 1);
    return kOk;
  }
  if (over == 0 && !isPower && FastPathsEnabled() && IsRealDoubleScalar(EntryAtDepth(ctx, 1))) {
    // A scalar below the matrix (`2*x`, `1 - x`): the result is written from
    // where the scalar lies, one unit below the matrix, so that removing
    // the scalar moves nothing. The kernel reads every element before it
    // writes the one below it, and the scalar is read aside first.
    auto* out = static_cast<double*>(PayloadAtDepth(ctx, 1));
    const double held = *out;
    (x.step == 0 ? x : y).re = &held;
    elementwise::RunFloat(elementwise::ArithmeticKernel(op, false), x, y, g.numel, false, {out, nullptr});
    ValueEntry* below = EntryAtDepth(ctx, 1);
    *below = *EntryAtDepth(ctx, 0);
    ctx->typeTop -= kEntryWords;
    ctx->dataUsed -= 1;
    return kOk;
  }
  if (over >= 0) {
    auto* payload = static_cast<double*>(PayloadAtDepth(ctx, over));
    elementwise::RunFloat(isPower ? elementwise::PowerKernel(op, false, true)
                                  : elementwise::ArithmeticKernel(op, false),
                          x, y, g.numel, false, {payload, nullptr});
    DeleteValues(ctx, 1 - over, 1);
    return kOk;
  }

  ResultPlanes result = {nullptr, nullptr};
  int status = kOk;
  if (common == ELEM_DOUBLE) {
    double *re = nullptr, *im = nullptr;
    status = PushDoubleArray(ctx, g.ndims, g.dims, &re, complex ? &im : nullptr);
    result = {re, im};
  } else if (single) {
    float *re = nullptr, *im = nullptr;
    status = PushSingleArray(ctx, g.ndims, g.dims, &re, complex ? &im : nullptr);
    result = {re, im};
  } else {
    status = PushIntegerArray(ctx, g.ndims, g.dims, common & 0x7F, (common & 128) != 0,
                              &result.re);
  }
  if (status != kOk) return status;

  // The operands lie below the result and stay where they are while it is
  // filled.
  if (g.numel > 0) {
    if (floatClass) {
      const elementwise::FloatKernel kernel =
          isPower ? elementwise::PowerKernel(op, complexOperands, !single)
                  : elementwise::ArithmeticKernel(op, complexOperands);
      elementwise::RunFloat(kernel, x, y, g.numel, single, result);
    } else {
      elementwise::RunInteger(op, x, y, g.numel, common, result.re);
    }
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace

int PlusBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  if (IsRealDoubleScalar(EntryAtDepth(ctx, 0)) && IsRealDoubleScalar(EntryAtDepth(ctx, 1)) &&
      CombineRealScalars(ctx, selector))
    return kOk;
  if (!IsKnownSelector(selector)) return kBadArg;
  return ComputeGeneral(ctx, selector);
}

}  // namespace oxe
