// Shared steps of the matrix operators: reading plain operands, the rule for
// typed operands, pivot room on the type stack, and division through "pinv".
#include <cstdint>

#include "builtins/arithmetic.h"
#include "builtins/matrix_ops_internal.h"
#include "engine/code/builtin_table.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/extensions/extensions.h"
#include "engine/extensions/not_built.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe::matrix_ops {

bool IsPlain(InterpContext* ctx, int depth) {
  return IsPlainNumeric(EntryAtDepth(ctx, depth)->flags);
}

Plain ReadPlain(InterpContext* ctx, int depth) {
  Plain p;
  GetRealMatrixArg(ctx, depth, &p.rows, &p.columns, &p.re, &p.im);
  return p;
}

int TypedOperands(InterpContext* ctx, char selector, bool (*refuse)(bool x, bool y)) {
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
  if (refuse(nonScalar[1] != 0, nonScalar[0] != 0)) return kBadSize;
  return PlusBuiltin(ctx, {.nargin = 2, .selector = selector});
}

int32_t* PivotRoom(InterpContext* ctx, int n, int extraWords) {
  if (int64_t{ctx->typeCapacity} - ctx->typeTop < int64_t{n} + extraWords) return nullptr;
  return TypeStack(ctx) + ctx->typeTop + extraWords;
}

int DivideThroughPinv(InterpContext* ctx, bool pinvOfX) {
  int visited = 0;
  const ExtFunctionRecord* record = FindExtensionRecord(ctx, "pinv", nullptr, 0, &visited);
  if (record == nullptr || record->function == nullptr || record->function == &NotBuiltExtension)
    return kNonSquare;
  // x y -> x y x' y': the copies are consumed, the operands stay until the
  // end.
  if (const int status = DuplicateValues(ctx, 0, 2)) return status;
  if (pinvOfX) RollValues(ctx, 2, 1);  // the copy of x on top
  int status = record->function(ctx, 1, 1, RecordCookie(ctx, record));
  if (status == kOk) {
    if (pinvOfX) RollValues(ctx, 2, 1);  // pinv(x) below the copy of y again
    status = MtimesBuiltin(ctx, {.nargin = 2});
    if (status == kOk) {
      DeleteValues(ctx, 1, 2);
      return kOk;
    }
  }
  DeleteValues(ctx, 0, 2);
  return status;
}

}  // namespace oxe::matrix_ops
