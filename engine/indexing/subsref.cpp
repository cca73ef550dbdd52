// subsref: indexing with a run-time description, a structure with the fields
// "type" ("()", "{}" or ".") and "subs" (the subscripts, or the field name).
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/indexing/index_arith.h"
#include "engine/indexing/index_description.h"
#include "engine/indexing/index_read.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// Structure arrays are lists too, but their kind is not among the three accepted here, so subsref
// refuses them along with every other kind not named.
bool Indexable(const ValueEntry& v) {
  if (IsPlainNumeric(v.flags)) return true;
  if (IsBlob(v.flags)) return v.aux == BLOB_ARRAY || v.aux == BLOB_CHAR || v.aux == BLOB_LOGICAL;
  if (IsListFamily(v.flags)) return v.aux == LIST_PLAIN || v.aux == LIST_CELL || v.aux == LIST_STRUCT;
  return false;
}

}  // namespace

// Takes the type string off the top only once it is recognised; on any failure the string stays
// where it was, and the caller restores the stack.
int PopIndexType(InterpContext* ctx, IndexType* type) {
  char text[4] = {};
  int length = 0;
  if (!IsString(ctx, 0)) return kWrongType;
  // The longest valid type has two characters, so a string too large for the buffer is reported as
  // an unknown option, like any other misspelt type.
  if (const int status = GetByteStringArg(ctx, 0, text, sizeof text, &length)) {
    return status == kObjectTooLarge ? kUnknownOption : status;
  }
  if (length == 2 && std::memcmp(text, "()", 2) == 0) *type = IndexType::kParen;
  else if (length == 2 && std::memcmp(text, "{}", 2) == 0) *type = IndexType::kBrace;
  else if (length == 1 && text[0] == '.') *type = IndexType::kField;
  else return kUnknownOption;
  DeleteValues(ctx, 0, 1);
  return kOk;
}

namespace {

bool IsColonString(InterpContext* ctx, int depth) {
  char text[2] = {};
  int length = 0;
  return IsString(ctx, depth) && GetByteStringArg(ctx, depth, text, sizeof text, &length) == kOk &&
         length == 1 && text[0] == ':';
}

}  // namespace

// Spreads the subscripts on top of the stack and answers how many positions they fill. Colons are
// counted in count but leave no value, so count less the bits in mask is what remains. For {2,
// ":", 3}, 3 stays (kept 1), the colon at depth 1 is deleted and sets bit 1, then 2 stays: count
// 3, mask 2, two values left.
int ExpandSubscripts(InterpContext* ctx, IndexType type, int* count, int* mask) {
  *count = 1;
  *mask = 0;
  const ValueEntry* subs = EntryAtDepth(ctx, 0);
  if (type != IndexType::kField && IsListFamily(subs->flags) &&
      (subs->aux == LIST_PLAIN || subs->aux == LIST_CELL)) {
    if (const int status = ExpandList(ctx, count)) return status;
  }
  if (type == IndexType::kField) return kOk;
  // Checked before the loop, since each position needs its own bit in mask.
  if (*count > kMaxIndexPositions) return kOutOfRangeArg;
  // From the last subscript down: a colon string leaves the stack and sets
  // its bit; any other string is refused.
  int kept = 0;
  for (int k = *count - 1; k >= 0; --k) {
    if (IsColonString(ctx, kept)) {
      DeleteValues(ctx, kept, 1);
      *mask |= 1 << k;
    } else if (IsString(ctx, kept)) {
      return 27;  // bad index type
    } else {
      ++kept;
    }
  }
  return kOk;
}

namespace {

// The name must leave the stack before the read, so that the structure lies on top for ReadField.
int ReadFieldByName(InterpContext* ctx) {
  int id = 0;
  if (const int status = FieldNameOnTop(ctx, &id)) return status;
  DeleteValues(ctx, 0, 1);
  return ReadField(ctx, id, 0);
}

}  // namespace

// Replaces the description on top by its subscripts. valueDepth is counted with the description
// still on top: subsref passes 1, subsasgn 3. A description that is no structure serves as the
// subscripts itself, and the indexed value then decides the type.
int TakeIndexDescription(InterpContext* ctx, int valueDepth, IndexType* type) {
  const ValueEntry s = *EntryAtDepth(ctx, 0);
  if (IsListFamily(s.flags) && (s.aux == LIST_STRUCT || s.aux == LIST_STRUCT_ARRAY)) {
    if (const int status = PushStructArrayField(ctx, 0, 1, ctx->idType)) return status;
    if (const int status = PopIndexType(ctx, type)) return status;
    // The type string is gone by now, so the description is at depth 0 again; it is deleted once
    // its subscripts lie above it.
    if (const int status = PushStructArrayField(ctx, 0, 1, ctx->idSubs)) return status;
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  const ValueEntry a = *EntryAtDepth(ctx, valueDepth);
  *type = !IsListFamily(a.flags) ? IndexType::kParen
          : a.aux == LIST_STRUCT ? IndexType::kField
                                 : IndexType::kBrace;
  return kOk;
}

// With the copies the stack holds a, s, a, s. The steps reduce the upper pair to the result, and
// the last deletion removes the two arguments beneath it.
int subsref(InterpContext* ctx, BuiltinCall) {
  if (!Indexable(*EntryAtDepth(ctx, 1))) return kWrongTypeBuiltin;
  // The work runs on copies of a and s, so that a failure leaves both.
  const StackMark mark(ctx);
  auto fail = [&](int status) { return mark.Restore(ctx, status); };
  if (const int status = DuplicateValues(ctx, 0, 2)) return status;
  IndexType type;
  if (const int status = TakeIndexDescription(ctx, 1, &type)) return fail(status);
  int count = 0, mask = 0;
  if (const int status = ExpandSubscripts(ctx, type, &count, &mask)) return fail(status);
  int status = kOk;
  switch (type) {
    case IndexType::kParen: status = ReadIndexed(ctx, count, mask, false, 0, 1); break;
    case IndexType::kBrace: status = StepIntoElement(ctx, false, count, mask, 0); break;
    case IndexType::kField: status = ReadFieldByName(ctx); break;
  }
  if (status != kOk) return fail(status);
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace oxe
