#include "shell/extensions/extension_options.h"

#include <vector>

#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// The field names of the structure at `depth`, in order.
int FieldIds(InterpContext* ctx, int depth, std::vector<int>* ids) {
  ListShape shape;
  if (!IsStruct(ctx, depth) || EntryAtDepth(ctx, depth)->aux != LIST_STRUCT) return kWrongType;
  if (const int status = GetListShapeArg(ctx, depth, 's', &shape)) return status;
  ids->clear();
  const unsigned char* r = shape.first;
  for (int i = 0; i < shape.records; ++i, r = NextElementRecord(r)) ids->push_back(ReadElementHeader(r).name);
  return kOk;
}

// The value just pushed (when the push succeeded) goes into the structure
// below it as field `id`; on failure the new structure is taken back too.
int AppendPushedField(InterpContext* ctx, int pushed, int id) {
  int status = pushed;
  if (status == kOk) {
    status = AppendStructField(ctx, id);
    if (status != kOk) DeleteValues(ctx, 0, 1);
  }
  if (status != kOk) DeleteValues(ctx, 0, 1);
  return status;
}

// The structure on top becomes one whose field `id` holds a copy of the
// value at `valueDepth` (counted with the structure on top): in the
// field's place, or appended when it has no such field.
int ReplaceField(InterpContext* ctx, int id, int valueDepth) {
  std::vector<int> ids;
  if (const int status = FieldIds(ctx, 0, &ids)) return status;
  if (const int status = PushEmptyStruct(ctx)) return status;
  bool placed = false;
  for (const int field : ids) {
    // The new structure is on top, the old one below it.
    const bool replaced = field == id && !placed;
    placed = placed || replaced;
    const int pushed = replaced ? DuplicateValues(ctx, valueDepth + 1, 1) : PushStructField(ctx, 1, field);
    if (const int status = AppendPushedField(ctx, pushed, field)) return status;
  }
  if (!placed)
    if (const int status = AppendPushedField(ctx, DuplicateValues(ctx, valueDepth + 1, 1), id)) return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int ApplyPairs(::ExtensionApi* api, InterpContext* ctx, int firstArg, int pairs) {
  std::vector<int> defaults;
  if (const int status = FieldIds(ctx, 1, &defaults)) return status;
  for (int p = 0; p < pairs; ++p) {
    // With the working copy on top, argument k lies one deeper than usual.
    const int nameK = firstArg + 2 * p;
    const int nameDepth = api->nargin + api->pushed + 1 - nameK;
    char* text = nullptr;
    int length = 0;
    if (const int status = GetByteStringInPlace(ctx, nameDepth, &text, &length)) return status;
    int id = 0;
    if (const int status = InternIdentifier(ctx, text, length, kMaxNameLength, &id)) return status;
    bool known = false;
    for (const int field : defaults) known = known || field == id;
    if (!known) return kUnknownOption;
    if (const int status = ReplaceField(ctx, id, nameDepth - 1)) return status;
  }
  return kOk;
}

}  // namespace

int ApplyOptionArgs(::ExtensionApi* api, int n) {
  auto* ctx = static_cast<InterpContext*>(api->context);
  if (n < 0 || n > api->nargin || api->pushed < 1 || api->stringLength >= 0) return kIllegal;
  int firstArg = api->nargin - n + 1;
  if (!IsStruct(ctx, 0) || EntryAtDepth(ctx, 0)->aux != LIST_STRUCT) return kWrongType;
  // The working copy is of the options structure argument, or of D; the
  // arguments stay where they are, so that their numbers keep holding.
  int status = kOk;
  if (n % 2 == 1) {
    const int depth = api->nargin + api->pushed - firstArg;
    if (!IsStruct(ctx, depth) || EntryAtDepth(ctx, depth)->aux != LIST_STRUCT) return kWrongType;
    status = DuplicateValues(ctx, depth, 1);
    ++firstArg;
  } else {
    status = DuplicateValues(ctx, 0, 1);
  }
  if (status != kOk) return status;
  status = ApplyPairs(api, ctx, firstArg, n / 2);
  if (status != kOk) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

}  // namespace oxe
