// Calls of extension records: compiled code names a record by its global
// position over the registered tables (opcode 357 + position). The record's
// group decides whether sandboxed code may call it, its class word whether it
// may be called directly, and its table position the class key it receives.

#include <cctype>
#include <cstring>

#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/code/opcodes.h"
#include "engine/frames/reentry.h"
#include "engine/status.h"

namespace oxe {
namespace {

int ClassKeyOf(const RecordLocation& at) {
  const int32_t word = at.record->classWord;
  return 128 * at.table + (word < 0 ? -word : word) + 9;
}

// Whether a sandboxed frame may call the record: the nearest group marker
// before it in its table must open a safe ("!") group.
bool InSafeGroup(const RecordLocation& at) {
  bool safe = false;
  for (int r = 0; r < at.index; ++r) {
    if (at.tableRecords[r].name[0] == '!') safe = true;
    else if (at.tableRecords[r].name[0] == '@') safe = false;
  }
  return safe;
}

bool CurrentFrameSandboxed(InterpContext* ctx) {
  return ctx->currentFrame >= 0 && FrameAt(ctx, ctx->currentFrame)[kFrameSandboxed] != 0;
}

// Names of functions begin with a letter or '_'; ASCII is decided without
// asking the locale, which every call would otherwise do.
bool StartsFunctionName(unsigned char first) {
  if (first < 0x80) return ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') || first == '_';
  return std::isalpha(first) != 0;
}

bool IsGenericHook(const char* name) {
  return std::strcmp(name, "+genericFun") == 0 || std::strcmp(name, "+genericFun0") == 0;
}

// The function this instruction's builtin called has returned: the builtin
// takes its results (the first call passed the checks of the instruction).
[[gnu::noinline]] int ReenterExtensionInstruction(InterpContext* ctx, int opcode, int nargout) {
  int results = 0;
  TakeReentry(ctx, &results);
  const int status = CallExtensionByOpcode(ctx, opcode, -1 - results, nargout);
  if (IsMemoryExhaustion(status)) RestoreReentry(ctx, results);
  ctx->refusedOnReentry = status != kOk;
  return status;
}

}  // namespace

int CallExtensionInstruction(InterpContext* ctx, int opcode, int nargin, int nargout) {
  if (ReentryPending(ctx)) return ReenterExtensionInstruction(ctx, opcode, nargout);
  ctx->refusedOnReentry = 0;
  if (opcode < kFirstExtensionOpcode) return kNotSupported;
  const RecordLocation at = LocateExtensionRecord(ctx, opcode - kFirstExtensionOpcode);
  if (at.record == nullptr) return kNotSupported;
  if (CurrentFrameSandboxed(ctx) && !InSafeGroup(at)) return kSecurityViolation;
  const ExtFunctionRecord& record = *at.record;
  if (record.classWord > 0) return kWrongTypeBuiltin;
  const bool callable = StartsFunctionName(static_cast<unsigned char>(record.name[0]));
  if (!callable && !IsGenericHook(record.name)) return kIllegal;
  // The compiler calls a function's record with as many inputs as the
  // record takes (from kAnyCount on, any number); code read from outside (an
  // image's handlers) may ask others, and the record would read values that
  // are not there, or more than it keeps room for.
  if (callable && (nargin < record.minInputs || (record.maxInputs < kAnyCount && nargin > record.maxInputs)))
    return kIncorrectNargin;
  // A placeholder of a library that is not built has no function.
  if (record.function == nullptr) return kNotSupported;
  ctx->runningClassKey = ClassKeyOf(at);
  const intptr_t cookie = RecordCookie(ctx, &record);
  if (callable) return record.function(ctx, nargin, nargout, cookie);
  return HookFunction<GenericFunctionHook>(&record)(ctx, 0, 0, 0, 1, nargin, nargout, cookie);
}

int CallExtensionByOpcode(InterpContext* ctx, int opcode, int nargin, int nargout) {
  // The position is a 16-bit quantity, as in the instruction word.
  const RecordLocation at = LocateExtensionRecord(ctx, static_cast<uint16_t>(opcode - kFirstExtensionOpcode));
  if (at.record == nullptr) return kIllegal;
  const ExtFunctionRecord& record = *at.record;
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
      ctx->runningClassKey = ClassKeyOf(RecordLocation{&records[r], records, t, r});
      return function(ctx, nargin, nargout, RecordCookie(ctx, &records[r]));
    }
  }
  return function(ctx, nargin, nargout, reinterpret_cast<intptr_t>(ctx->defaultCookie));
}

}  // namespace oxe
