// Class and shape tests: each replaces its argument by a logical scalar.
#include <cstdint>

#include "builtins/types.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// Answers questions about the class and shape of the value on top of the stack. Class tests look
// at the entry's kind or ask whether an engine getter accepts the value, while shape tests first
// read its dimensions through ReadArrayShape. The answer is computed while the argument is still
// at depth 0, then pushed, and ReplaceArgs receives the push's status along with the count of one
// argument.
bool IsBlobOfKind(InterpContext* ctx, int kind) {
  const ValueEntry* e = EntryAtDepth(ctx, 0);
  return IsBlob(e->flags) && e->aux == kind;
}

bool IsDoubleArray(InterpContext* ctx) {
  // Null outputs ask for nothing but the status: acceptance by the getter is the test.
  return GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, nullptr, nullptr) == kOk;
}
bool IsSingleArray(InterpContext* ctx) {
  return GetSingleArrayArg(ctx, 0, nullptr, nullptr, nullptr, nullptr, nullptr) == kOk;
}
bool IsIntegerArray(InterpContext* ctx) {
  return GetIntegerArrayArg(ctx, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == kOk;
}

// The shape of a numeric, character or logical array, read by the getters in
// the order double, single, integer.
int ReadArrayShape(InterpContext* ctx, int* ndims, int32_t* dims, int* numel) {
  // The caller's dims must have room for kMaxDims entries. A value no getter accepts yields
  // kWrongTypeBuiltin, so the shape tests refuse it instead of answering false.
  if (GetDoubleArrayArg(ctx, 0, ndims, dims, numel, nullptr, nullptr) == kOk) return kOk;
  if (GetSingleArrayArg(ctx, 0, ndims, dims, numel, nullptr, nullptr) == kOk) return kOk;
  if (GetIntegerArrayArg(ctx, 0, ndims, dims, numel, nullptr, nullptr, nullptr) == kOk) return kOk;
  return kWrongTypeBuiltin;
}

}  // namespace

int IscharBuiltin(InterpContext* ctx, BuiltinCall) {
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, IsBlobOfKind(ctx, BLOB_CHAR)));
}

int IslogicalBuiltin(InterpContext* ctx, BuiltinCall) {
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, IsBlobOfKind(ctx, BLOB_LOGICAL)));
}

int IsnumericBuiltin(InterpContext* ctx, BuiltinCall) {
  // Blobs of character or logical kind fail both halves, although the integer getter used by
  // isinteger accepts them.
  const bool numeric = IsPlainNumeric(ctx, 0) || IsBlobOfKind(ctx, BLOB_ARRAY);
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, numeric));
}

int IsfloatBuiltin(InterpContext* ctx, BuiltinCall) {
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, IsDoubleArray(ctx) || IsSingleArray(ctx)));
}

int IsintegerBuiltin(InterpContext* ctx, BuiltinCall) {
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, IsIntegerArray(ctx)));
}

int IsscalarBuiltin(InterpContext* ctx, BuiltinCall) {
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  if (const int status = ReadArrayShape(ctx, &ndims, dims, &numel)) return status;
  // Only the element count matters, so a 1-by-1 array passes and an empty one does not.
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, numel == 1));
}

int ShapeTestBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  // Checked before the argument is read, so an unknown selector gives kIllegal whatever the value
  // is.
  if (selector != 'v' && selector != 'c' && selector != 'r' && selector != 'm') return kIllegal;
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  if (const int status = ReadArrayShape(ctx, &ndims, dims, &numel)) return status;
  const bool matrix = ndims == 2;
  // At most one row, so zero rows count too: 0-by-0 is both row and column, while 0-by-3 is a row
  // but no column. More than two dimensions make both false.
  const bool row = matrix && dims[0] <= 1;
  const bool column = matrix && dims[1] <= 1;
  bool answer = false;
  switch (selector) {
    case 'v': answer = row || column; break;
    case 'c': answer = column; break;
    case 'r': answer = row; break;
    // Only 'm' can arrive here, given the selector check above.
    default: answer = matrix; break;
  }
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, answer));
}

}  // namespace oxe
