// subsasgn: assignment with a run-time index description. The assignment
// runs on the values themselves, as an indexed assignment to a variable
// would, and answers the modified copy; the first argument stays as it was.
#include <cstring>

#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/indexing/index_arith.h"
#include "engine/indexing/index_assign.h"
#include "engine/indexing/index_description.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

bool Assignable(const ValueEntry& v) {
  if (v.flags == VAL_REAL || v.flags == VAL_COMPLEX) return true;
  if (IsBlob(v.flags)) return v.aux == BLOB_ARRAY || v.aux == BLOB_CHAR || v.aux == BLOB_LOGICAL;
  if (IsListFamily(v.flags)) return v.aux == LIST_PLAIN || v.aux == LIST_CELL || v.aux == LIST_STRUCT;
  return false;
}

// Pushes a copy of the structure at `sDepth` with field `field` set to the
// value at `vDepth` (appended when the structure lacks it).
int PushWithField(InterpContext* ctx, int sDepth, int vDepth, int field) {
  const ValueEntry s = *EntryAtDepth(ctx, sDepth);
  const ValueEntry v = *EntryAtDepth(ctx, vDepth);
  const auto* data = static_cast<const unsigned char*>(PayloadAtDepth(ctx, sDepth));
  const unsigned char* end = data + 8 * int64_t{s.size};
  const unsigned char* found = nullptr;
  for (const unsigned char* r = data; r < end; r += 8 * (kElementHeaderUnits + ReadElementHeader(r).size))
    if (ReadElementHeader(r).name == field) found = r;
  const int64_t old = found ? ReadElementHeader(found).size : -kElementHeaderUnits;
  const int64_t units = int64_t{s.size} - old + v.size;
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity) return kStackOverflow;
  if (ctx->dataUsed + units > ctx->dataCapacity) return kDataOverflow;
  auto* out = reinterpret_cast<unsigned char*>(DataStack(ctx) + ctx->dataUsed);
  const auto* value = static_cast<const unsigned char*>(PayloadAtDepth(ctx, vDepth));
  const ListElementHeader h{v.flags, v.size, v.aux, field};
  const unsigned char* split = found ? found : end;
  std::memmove(out, data, size_t(split - data));
  out += split - data;
  std::memcpy(out, &h, sizeof h);
  std::memmove(out + 8 * kElementHeaderUnits, value, 8 * size_t(v.size));
  out += 8 * (kElementHeaderUnits + size_t(v.size));
  if (found) {
    const unsigned char* rest = found + 8 * (kElementHeaderUnits + ReadElementHeader(found).size);
    std::memmove(out, rest, size_t(end - rest));
  }
  ctx->dataUsed += static_cast<int32_t>(units);
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {VAL_LIST, static_cast<int32_t>(units), LIST_STRUCT};
  ctx->typeTop += kEntryWords;
  return kOk;
}

}  // namespace

int subsasgn(InterpContext* ctx, BuiltinCall) {
  if (!Assignable(*EntryAtDepth(ctx, 2))) return kWrongTypeBuiltin;
  const StackMark mark(ctx);
  auto fail = [&](int status) { return mark.Restore(ctx, status); };
  // A copy of s becomes the type and the subscripts.
  if (const int status = DuplicateValues(ctx, 1, 1)) return status;
  IndexType type;
  if (const int status = TakeIndexDescription(ctx, 3, &type)) return fail(status);
  int count = 0, mask = 0;
  if (const int status = ExpandSubscripts(ctx, type, &count, &mask)) return fail(status);
  // a, s, b, the subscripts (m values; the field name for ".").
  int status = kOk;
  if (type == IndexType::kField) {
    char* text = nullptr;
    int length = 0, id = 0;
    if (EntryAtDepth(ctx, 3)->aux != LIST_STRUCT || !IsListFamily(EntryAtDepth(ctx, 3)->flags))
      return fail(kWrongTypeBuiltin);
    status = GetByteStringInPlace(ctx, 0, &text, &length);
    if (status == kOk && length == 0) status = kNullName;
    if (status == kOk) status = InternIdentifier(ctx, text, length, kMaxNameLength, &id);
    if (status == kOk) status = PushWithField(ctx, 3, 1, id);
    if (status != kOk) return fail(status);
  } else {
    int m = 0;
    if (const int status = CheckIndexArguments(ctx, count, mask, &m, false)) return fail(status);
    if (type == IndexType::kBrace) {
      // c{i} = b stores b itself: it is assigned as the one element of a list.
      const ValueEntry* a = EntryAtDepth(ctx, m + 2);
      if (!IsListFamily(a->flags) || (a->aux != LIST_PLAIN && a->aux != LIST_CELL))
        return fail(kElementOfNonList);
      status = DuplicateValues(ctx, m, 1);
      if (status == kOk) status = MakeList(ctx, 1, false, nullptr, 0);
      if (status == kOk) status = AssignIndexedValue(ctx, 0, m + 3, 1, count, mask, -1);
      if (status != kOk) return fail(status);
      DeleteValues(ctx, 1, 1);
    } else {
      status = AssignIndexedValue(ctx, m, m + 2, 0, count, mask, -1);
      if (status != kOk) return fail(status);
    }
    DeleteValues(ctx, 1, m);
  }
  if (type == IndexType::kField) DeleteValues(ctx, 1, 1);
  // a, s, b, result: the result replaces the three arguments.
  DeleteValues(ctx, 1, 3);
  return kOk;
}

}  // namespace oxe
