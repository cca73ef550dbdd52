#include "compiler/sandbox.h"

#include <cstring>

#include "compiler/calls_by_name.h"
#include "compiler/compiler.h"
#include "compiler/eval.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"

namespace oxe {
namespace {


// A value copied out of the stacks whole, so that a refusal can put it back.
struct HeldValue {
  ValueEntry entry{};
  int32_t unit = 0;  // where its payload copy lies in the data stack
};

HeldValue HoldValue(InterpContext* ctx, int depth, int32_t at) {
  HeldValue held{*EntryAtDepth(ctx, depth), at};
  std::memmove(DataStack(ctx) + at, PayloadAtDepth(ctx, depth), 8 * size_t(held.entry.size));
  return held;
}

// Pushes a held value back; its room was there before it was taken away.
void PushHeldValue(InterpContext* ctx, const HeldValue& held) {
  std::memmove(DataStack(ctx) + ctx->dataUsed, DataStack(ctx) + held.unit,
               8 * size_t(held.entry.size));
  ctx->dataUsed += held.entry.size;
  *EntryAtDepth(ctx, -1) = held.entry;
  ctx->typeTop += kEntryWords;
}

}  // namespace

int SandboxBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (nargin < 1 || nargin > 2) return kBadArg;
  if (nargout > 1) return kTooManyArgout;
  const int codeDepth = nargin - 1;
  const bool withVariables = nargin == 2;
  if (withVariables && !IsListFamily(EntryAtDepth(ctx, 0)->flags)) return kWrongTypeBuiltin;

  // The text's bytes, and copies of both arguments, go to the top end of
  // the free data stack, out of reach while the capacity is lowered: the
  // compiler works in the free space below them.
  int length = 0;
  if (const int status = EncodeSourceTextArg(ctx, codeDepth, ctx->dataUsed, &length)) return status;
  const int32_t textUnits = (length + 7) / 8;
  const int32_t codeUnits = EntryAtDepth(ctx, codeDepth)->size;
  const int32_t variableUnits = withVariables ? EntryAtDepth(ctx, 0)->size : 0;
  const int64_t held = int64_t{textUnits} + codeUnits + variableUnits;
  if (held > ctx->dataCapacity - ctx->dataUsed) return kDataOverflow;
  if (nargout < 0 && ctx->typeTop + kEntryWords > ctx->typeCapacity) return kStackOverflow;
  const int32_t textUnit = ctx->dataCapacity - textUnits;
  std::memmove(DataStack(ctx) + textUnit, DataStack(ctx) + ctx->dataUsed, size_t(length));
  const HeldValue code = HoldValue(ctx, codeDepth, textUnit - codeUnits);
  HeldValue variables;
  if (withVariables) variables = HoldValue(ctx, 0, textUnit - codeUnits - variableUnits);
  const int32_t savedCapacity = ctx->dataCapacity;
  ctx->dataCapacity -= static_cast<int32_t>(held);

  // Called for no output, the call yields nothing: a void value under the
  // arguments stays when the code's frame returns none.
  if (nargout < 0) {
    PushVoid(ctx);
    RollValues(ctx, nargin + 1, nargin);
  }
  DeleteValues(ctx, codeDepth, 1);
  const int markTop = ctx->typeTop;
  const char* text = reinterpret_cast<const char*>(DataStack(ctx) + textUnit);
  // A refusal ends the prepared run; the caller's position must survive it.
  const int32_t segmentKind = ctx->segmentKind, execOffset = ctx->execOffset;
  const int status = EvalText(ctx, text, length, 0, withVariables, nargout >= 1,
                              GetCurrentLibrary(ctx), true, true, false, true, true, true);
  ctx->dataCapacity = savedCapacity;
  if (status == kOk) {
    SandboxCurrentFrame(ctx);
    return kOk;
  }
  // Refused: the position and the arguments come back as they were.
  ctx->segmentKind = segmentKind;
  ctx->execOffset = execOffset;
  if (withVariables && ctx->typeTop < markTop) PushHeldValue(ctx, variables);
  PushHeldValue(ctx, code);
  if (withVariables) RollValues(ctx, 2, 1);
  if (nargout < 0) DeleteValues(ctx, nargin, 1);
  return status;
}

int SandboxTrustBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (nargin != 1) return kBadArg;
  if (nargout > 0) return kTooManyArgout;
  if (nargout < 0 && ctx->typeTop + kEntryWords > ctx->typeCapacity) return kStackOverflow;
  char name[kNameBufferBytes] = {};
  int length = 0;
  int library = GetCurrentLibrary(ctx);
  const ValueEntry& e = *EntryAtDepth(ctx, 0);
  if (IsBlob(e.flags) && e.aux == BLOB_FUNCREF) {
    const auto* data = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 0));
    const char* text = nullptr;
    GetFunctionRefText(data, 8 * e.size, &text, &length);
    if (text == nullptr) return kBadFunRef;
    if (length > kMaxNameLength) length = kMaxNameLength;
    std::memcpy(name, text, size_t(length));
    int16_t own = 0;
    std::memcpy(&own, data + 2, 2);
    library = own < 0 ? 0 : own;
  } else {
    const int status = GetNameStringArg(ctx, 0, ":", name, kNameBufferBytes, &length);
    if (status == kWrongType) return kWrongTypeBuiltin;
    // Anything but a function's name names no function.
    if (status != kOk || length > kMaxNameLength) return RaiseDetailedError(ctx, kUndefinedFunction, -1, 0, -1, nullptr);
    name[length] = '\0';
  }
  const int index = FindQualifiedFunction(ctx, name, length, library);
  if (index < 0) return RaiseDetailedError(ctx, kUndefinedFunction, -1, 0, -1, name);
  if (FunctionEntry(ctx, index)[kEntryCode] <= 0) {
    if (const int status = CompileFunctionEntry(ctx, index, nullptr, 0, true, 1, false))
      return status;
  }
  auto* header = reinterpret_cast<int16_t*>(CodeArea(ctx)) + FunctionEntry(ctx, index)[kEntryCode];
  header[kHeaderFlags] = static_cast<int16_t>(header[kHeaderFlags] | kFlagSandboxTrust);
  return EndWithoutResult(ctx, 1, nargout);
}

void ApplyCodeTrust(InterpContext* ctx, int16_t headerFlags) {
  if (ctx->currentFrame < 0) return;
  int32_t* frame = FrameAt(ctx, ctx->currentFrame);
  if (headerFlags & kFlagSandboxTrust) frame[kFrameSandboxed] = 0;
  else if (headerFlags & kFlagSandboxed) frame[kFrameSandboxed] = 1;
}

bool CheckExtensionBarrier(InterpContext* ctx) {
  // The barrier: the first opcode of the marker record, else one past the
  // last record.
  int barrier = kFirstExtensionOpcode;
  bool found = false;
  const int tables = ExtensionTableCount(ctx);
  for (int t = 0; t < tables && !found; ++t) {
    const ExtFunctionRecord* records = ExtensionTableRecords(ctx, t);
    for (int r = 0; records[r].name[0] != '\0'; ++r, ++barrier) {
      if (std::strncmp(records[r].name, "&&extUsageCheckBarrier", kRecordNameBytes) == 0) {
        found = true;
        break;
      }
    }
  }
  const auto* code = reinterpret_cast<const int16_t*>(CodeArea(ctx));
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (!IsFunctionEntry(entry) || entry[kEntryCode] <= 0) continue;
    const int64_t start = entry[kEntryCode];
    if (start + kCodeHeaderWords > ctx->codeEnd) continue;
    const int16_t* header = code + start;
    const int64_t end = ctx->codeEnd;
    int64_t at = start + HeaderWordsOf(header);
    int64_t farthest = at;  // the farthest jump target seen
    while (at < end) {
      const int16_t* ip = code + at;
      const int opcode = static_cast<uint16_t>(ip[0]);
      if (opcode >= kFirstExtensionOpcode && opcode < barrier) return false;
      const int length = GetInstructionLength(ip);
      if (length <= 0 || length > end - at) break;
      const bool jumps = (opcode >= 330 && opcode <= 332) || (opcode >= 334 && opcode <= 336) ||
                         opcode == 339 || opcode == 340;
      if (jumps && length >= 2) {
        const int64_t target = at + 2 + ip[1];
        if (target > farthest) farthest = target;
      }
      if ((opcode == OP_RETURN || opcode == OP_END) && farthest <= at) break;
      at += length;
    }
  }
  return true;
}

}  // namespace oxe
