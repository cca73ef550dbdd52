// Calls of extension records: compiled code names a record by its global
// position over the registered tables (opcode 357 + position). The record's
// group decides whether sandboxed code may call it, its class word whether it
// may be called directly, and its table position the class key it receives.

#include <cctype>
#include <cstring>

#include "engine/context.h"
#include "engine/extensions.h"
#include "engine/frames.h"
#include "engine/opcodes.h"
#include "engine/reentry.h"
#include "engine/status.h"

namespace oxe {
namespace {

struct Located {
  const ExtFunctionRecord* records = nullptr;  // the record's table
  int table = -1;
  int index = -1;  // within its table
};

// The record at global position g over the registered tables.
Located LocateRecord(InterpContext* ctx, int g) {
  Located at;
  if (g < 0) return at;
  const int tables = ExtensionTableCount(ctx);
  // Each table's record count was taken when it was registered.
  for (int t = 0; t < tables; ++t) {
    const int count = ExtensionTableSize(ctx, t);
    if (g < count) return Located{ExtensionTableRecords(ctx, t), t, g};
    g -= count;
  }
  return at;
}

int ClassKeyOf(const Located& at) {
  const int32_t word = at.records[at.index].classWord;
  return 128 * at.table + (word < 0 ? -word : word) + 9;
}

// Whether a sandboxed frame may call the record: the nearest group marker
// before it in its table must open a safe ("!") group.
bool InSafeGroup(const Located& at) {
  bool safe = false;
  for (int r = 0; r < at.index; ++r) {
    if (at.records[r].name[0] == '!') safe = true;
    else if (at.records[r].name[0] == '@') safe = false;
  }
  return safe;
}

bool CurrentFrameSandboxed(InterpContext* ctx) {
  return ctx->currentFrame >= 0 && FrameAt(ctx, ctx->currentFrame)[kFrameSandboxed] != 0;
}

bool IsGenericHook(const char* name) {
  return std::strcmp(name, "+genericFun") == 0 || std::strcmp(name, "+genericFun0") == 0;
}

}  // namespace

int CallExtensionInstruction(InterpContext* ctx, int opcode, int nargin, int nargout) {
  // The function this instruction's builtin called has returned: the
  // builtin takes its results (the first call passed the checks below).
  int results = 0;
  if (TakeReentry(ctx, &results)) {
    const int status = CallExtensionByOpcode(ctx, opcode, -1 - results, nargout);
    if (IsMemoryExhaustion(status)) RestoreReentry(ctx, results);
    ctx->refusedOnReentry = status != kOk;
    return status;
  }
  ctx->refusedOnReentry = 0;
  if (opcode < kFirstExtensionOpcode || ExtensionTableCount(ctx) == 0) return kNotSupported;
  const Located at = LocateRecord(ctx, opcode - kFirstExtensionOpcode);
  if (at.records == nullptr) return kNotSupported;
  if (CurrentFrameSandboxed(ctx) && !InSafeGroup(at)) return kSecurityViolation;
  const ExtFunctionRecord& record = at.records[at.index];
  if (record.classWord > 0) return kWrongTypeBuiltin;
  const unsigned char first = static_cast<unsigned char>(record.name[0]);
  const bool callable = std::isalpha(first) || first == '_';
  if (!callable && !IsGenericHook(record.name)) return kIllegal;
  // A placeholder of a library that is not built has no function.
  if (record.function == nullptr) return kNotSupported;
  ctx->runningClassKey = ClassKeyOf(at);
  const intptr_t cookie = RecordCookie(ctx, &record);
  if (callable) return record.function(ctx, nargin, nargout, cookie);
  return HookFunction<GenericFunctionHook>(&record)(ctx, 0, 0, 0, 1, nargin, nargout, cookie);
}

int CallExtensionByOpcode(InterpContext* ctx, int opcode, int nargin, int nargout) {
  // The position is a 16-bit quantity, as in the instruction word.
  const Located at = LocateRecord(ctx, static_cast<uint16_t>(opcode - kFirstExtensionOpcode));
  if (at.records == nullptr) return kIllegal;
  const ExtFunctionRecord& record = at.records[at.index];
  if (record.function == nullptr) return kIllegal;
  ctx->runningClassKey = ClassKeyOf(at);
  return record.function(ctx, nargin, nargout, RecordCookie(ctx, &record));
}

int CallExtensionFunction(InterpContext* ctx, ExtFn function, int nargin, int nargout) {
  if (function == nullptr) return kIllegal;
  const int tables = ExtensionTableCount(ctx);
  for (int t = 0; t < tables; ++t) {
    const ExtFunctionRecord* records = ExtensionTableRecords(ctx, t);
    for (int r = 0; records[r].name[0] != '\0'; ++r) {
      if (records[r].function != function) continue;
      ctx->runningClassKey = ClassKeyOf(Located{records, t, r});
      return function(ctx, nargin, nargout, RecordCookie(ctx, &records[r]));
    }
  }
  return function(ctx, nargin, nargout, reinterpret_cast<intptr_t>(ctx->defaultCookie));
}

}  // namespace oxe
