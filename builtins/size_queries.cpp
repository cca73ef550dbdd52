// Shapes of values, and lists joined without copying their elements.
#include "builtins/size_queries.h"

#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

struct QueriedShape {
  int ndims = 2;  // 1 for lists and structures
  int32_t dims[kMaxDims] = {0, 0};
  int numel = 0;
};

// The shape of the value at `depth`; 46 for a value without one.
int ReadQueriedShape(InterpContext* ctx, int depth, QueriedShape* s) {
  const int status = GetArraySize(ctx, depth, &s->ndims, s->dims, &s->numel);
  return status == kWrongType ? kWrongTypeBuiltin : status;
}

double Dimension(const QueriedShape& s, int j) { return ShapeDimension(s.ndims, s.dims, s.numel, j); }

}  // namespace

int NdimsBuiltin(InterpContext* ctx, BuiltinCall) {
  QueriedShape s;
  if (const int status = ReadQueriedShape(ctx, 0, &s)) return status;
  return ReplaceArgs(ctx, 1, PushRealScalar(ctx, s.ndims));
}

int SizeBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int m = call.nargout;
  if (n == 2) {
    if (m > 1) return kTooManyArgout;
    QueriedShape s;
    if (const int status = ReadQueriedShape(ctx, 1, &s)) return status;
    int32_t dim = 0;
    if (const int status = GetIntScalarArg(ctx, 0, false, &dim)) return status;
    if (dim < 1) return kBadDim;
    return ReplaceArgs(ctx, 2, PushRealScalar(ctx, Dimension(s, dim)));
  }
  QueriedShape s;
  if (const int status = ReadQueriedShape(ctx, 0, &s)) return status;
  const int known = s.ndims < 2 ? 2 : s.ndims;
  if (m <= 1) {
    double* row = nullptr;
    if (const int status = PushMatrix(ctx, 1, known, &row, nullptr)) return status;
    for (int j = 1; j <= known; ++j) row[j - 1] = Dimension(s, j);
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  // The last output deepest, the first on top; a failing push takes back
  // the outputs already pushed.
  const StackMark mark(ctx);
  for (int j = m; j >= 1; --j)
    if (const int status = PushRealScalar(ctx, Dimension(s, j))) return mark.Restore(ctx, status);
  DeleteValues(ctx, m, 1);
  return kOk;
}

int LengthBuiltin(InterpContext* ctx, BuiltinCall call) {
  double result = 0;
  const int status =
      ValueLength(*EntryAtDepth(ctx, 0), static_cast<unsigned char*>(PayloadAtDepth(ctx, 0)), call.selector != 0, &result);
  if (status != kOk) return status == kWrongType ? kWrongTypeBuiltin : status;
  return ReplaceArgs(ctx, 1, PushRealScalar(ctx, result));
}

int IsEmptyBuiltin(InterpContext* ctx, BuiltinCall) {
  bool empty = false;
  const int status = ValueIsEmpty(*EntryAtDepth(ctx, 0), static_cast<unsigned char*>(PayloadAtDepth(ctx, 0)), &empty);
  if (status != kOk) return status == kWrongType ? kWrongTypeBuiltin : status;
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, empty));
}

int JoinBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (n == 0) return PushEmptyList(ctx);
  for (int depth = 0; depth < n; ++depth) {
    const ValueEntry* e = EntryAtDepth(ctx, depth);
    if (!IsListFamily(e->flags) || (e->aux != LIST_PLAIN && e->aux != LIST_CELL))
      return kWrongTypeBuiltin;
  }
  // The arguments' payloads lie back to back: each one's element records
  // move down over the dimension element of any cell array before them, and
  // one list entry takes the place of the n.
  const int32_t first = PayloadUnitAtDepth(ctx, n - 1);
  int32_t to = first;
  for (int depth = n - 1; depth >= 0; --depth) {
    ListShape shape;
    GetListShapeArg(ctx, depth, 'c', &shape);
    const ValueEntry* e = EntryAtDepth(ctx, depth);
    auto* payload = static_cast<unsigned char*>(PayloadAtDepth(ctx, depth));
    const int64_t skip = (shape.first - payload) / 8;
    const int64_t units = e->size - skip;
    const int32_t from = PayloadUnitAtDepth(ctx, depth) + static_cast<int32_t>(skip);
    std::memmove(DataStack(ctx) + to, DataStack(ctx) + from, 8 * size_t(units));
    to += static_cast<int32_t>(units);
  }
  // Every entry above the first is gone; the first becomes the list.
  ctx->typeTop -= kEntryWords * (n - 1);
  ctx->dataUsed = to;
  *EntryAtDepth(ctx, 0) = {VAL_LIST, to - first, LIST_PLAIN};
  return kOk;
}

int JoinListWithValues(InterpContext* ctx, BuiltinCall call) {
  int count = call.nargin;
  if (count < 1) return kIllegal;
  const ValueEntry* top = EntryAtDepth(ctx, 0);
  if (!IsListFamily(top->flags) || (top->aux != LIST_PLAIN && top->aux != LIST_CELL))
    return kWrongTypeBuiltin;
  if (count == 1) return JoinBuiltin(ctx, {.nargin = 1});
  // The list goes below the values, the values become one list, which goes
  // below the list again; a refusal puts everything back.
  RollValues(ctx, count, count - 1);
  if (const int status = MakeList(ctx, count - 1, false, nullptr, 0)) {
    RollValues(ctx, count, 1);
    return status;
  }
  RollValues(ctx, 2, 1);
  return JoinBuiltin(ctx, {.nargin = 2});
}

}  // namespace oxe
