// The variables builtin: the calling function's variables gathered into a
// structure, one field per variable that has a value.
#include <cstring>

#include "engine/args.h"
#include "engine/frames.h"
#include "engine/identifiers.h"
#include "engine/lists.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/variables.h"
#include "textio/dump.h"

namespace oxe {

int VariablesBuiltin(InterpContext* ctx, int /*nargout*/) {
  const char* names = nullptr;
  int count = 0;
  GetVariableTable(ctx, &names, &count);
  if (const int status = PushEmptyStruct(ctx)) return status;
  for (int i = 0; i < count; ++i) {
    // The name is copied before anything is pushed.
    GetVariableTable(ctx, &names, &count);
    char name[kLocalNameBytes + 1] = {};
    std::memcpy(name, names + static_cast<int64_t>(i) * kLocalNameBytes, kLocalNameBytes);
    const int length = static_cast<int>(strnlen(name, kLocalNameBytes));
    // Asked first, so that a variable without a value raises nothing.
    int status = IsVariableDefined(ctx, i);
    uint8_t defined = 0;
    if (status == kOk) {
      GetBoolArg(ctx, 0, &defined);
      DeleteValues(ctx, 0, 1);
    }
    if (status == kOk && !defined) continue;
    int id = 0;
    if (status == kOk) status = InternIdentifier(ctx, name, length, kMaxNameLength, &id);
    if (status == kOk) status = LoadVariable(ctx, i);
    if (status == kOk) {
      status = AppendStructField(ctx, id);
      if (status != kOk) DeleteValues(ctx, 0, 1);
    }
    if (status != kOk) {
      DeleteValues(ctx, 0, 1);
      return status;
    }
  }
  return kOk;
}

}  // namespace oxe
