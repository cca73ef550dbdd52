// What the frames tell: values counted, sandboxes, the names of locals,
// inputs, and values kept in heap blocks.
#include "engine/frames/frames.h"

#include <cstring>

#include "base/strings.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frame_records.h"
#include "engine/frames/frame_slots.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/push.h"
#include "engine/frames/reentry.h"
#include "engine/frames/repeated_calls.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "engine/vm/vm.h"

namespace oxe {

// ---------------------------------------------------------------------------
// Queries

int CountFrameValues(InterpContext* ctx) {
  if (ctx->currentFrame < 0) return 0;
  return (ctx->typeTop - FrameEnd(ctx, ctx->currentFrame)) / kEntryWords;
}

void SandboxCurrentFrame(InterpContext* ctx) {
  if (ctx->currentFrame >= 0) FrameAt(ctx, ctx->currentFrame)[kFrameSandboxed] = 1;
}

bool IsCurrentFrameSandboxed(InterpContext* ctx) {
  return ctx->currentFrame >= 0 && FrameAt(ctx, ctx->currentFrame)[kFrameSandboxed] != 0;
}

SandboxedCallScope::SandboxedCallScope(InterpContext* ctx, bool active) : ctx_(ctx) {
  if (!active || ctx->currentFrame < 0) return;
  frame_ = ctx->currentFrame;
  saved_ = FrameAt(ctx, frame_)[kFrameSandboxed];
  FrameAt(ctx, frame_)[kFrameSandboxed] = 1;
}

SandboxedCallScope::~SandboxedCallScope() {
  if (frame_ >= 0) FrameAt(ctx_, frame_)[kFrameSandboxed] = saved_;
}

bool IsWithinSandbox(InterpContext* ctx) {
  // Every frame down to the first, at each error: the stack's place is read
  // once.
  const int32_t* const types = TypeStack(ctx);
  for (int frame = ctx->currentFrame; frame >= 0;) {
    const int32_t* const f = types + frame;
    if (f[kFrameSandboxed] != 0) return true;
    const int32_t backLink = f[kFrameBackLink];
    frame = backLink > 0 && frame - backLink >= 0 ? frame - backLink : -1;  // PreviousFrame
  }
  return false;
}

bool IsInFunction(InterpContext* ctx) {
  int frame = ctx->currentFrame;
  while (frame >= 0) {
    const int32_t* f = FrameAt(ctx, frame);
    const bool isBase = f[kFrameCallerSegment] == kBaseFrameMark && f[kFrameBackLink] < 0;
    if (isBase) return false;
    if (f[kFrameLocalCount] > 0) return true;
    frame = PreviousFrame(ctx, frame);
  }
  return false;
}

bool IsHiddenFunctionIndex(InterpContext* ctx, int index) {
  if (index < 0) return false;
  const int32_t* entry = FunctionEntryAt(ctx, index);
  return entry != nullptr && IsFunctionEntry(entry) && HasOwnerFlag(entry, kHiddenFunctionBit);
}

bool IsInHiddenFunction(InterpContext* ctx) {
  if (ctx->privateAccess) return false;
  HiddenFunctionTest isHidden;
  for (int frame = ctx->currentFrame; frame >= 0; frame = PreviousFrame(ctx, frame)) {
    const int32_t* f = FrameAt(ctx, frame);
    if (isHidden(ctx, f[kFrameFunctionIndex])) return true;
    const bool isBase = f[kFrameCallerSegment] == kBaseFrameMark && f[kFrameBackLink] < 0;
    if (isBase || f[kFrameCallerSegment] == 0) break;
  }
  return false;
}

namespace {

// The frame whose locals a name query sees: outward from the current frame,
// the first with locals, unless a frame without locals that runs a function
// or a code value hides the ones below it.
int FrameWithLocals(InterpContext* ctx) {
  for (int frame = ctx->currentFrame; frame >= 0; frame = PreviousFrame(ctx, frame)) {
    const int32_t* f = FrameAt(ctx, frame);
    if (f[kFrameLocalCount] >= 1) return frame;
    if (f[kFrameFunctionIndex] >= 0 || f[kFrameFunctionIndex] == -2) return -1;
  }
  return -1;
}

// The 32-byte name of local `slot` of `frame`, wherever the frame keeps its
// names; null when it keeps none or the name would lie outside its area.
const char* NameInFrame(InterpContext* ctx, int frame, int slot) {
  const int32_t* f = FrameAt(ctx, frame);
  if (slot < 0 || slot >= f[kFrameLocalCount]) return nullptr;
  const int64_t offset = int64_t{slot} * kLocalNameBytes;
  const int32_t at = f[kFrameNamesAt];
  if (at == 0) {  // inside the frame, after its slots
    const int inlineNames = f[kFrameInlineNameCount];
    if (slot >= inlineNames) return nullptr;
    const int64_t table = frame + SlotOffset(inlineNames);
    if (4 * table + offset + kLocalNameBytes > 4 * int64_t{ctx->typeCapacity}) return nullptr;
    return reinterpret_cast<const char*>(TypeStack(ctx) + table) + offset;
  }
  if (at > 0) {  // in the code area, at a word offset
    const int64_t byte = 2 * int64_t{at} + offset;
    if (byte + kLocalNameBytes > 2 * int64_t{ctx->codeSize}) return nullptr;
    return reinterpret_cast<const char*>(CodeArea(ctx)) + byte;
  }
  if (at == -1) return nullptr;
  // In a code value on the data stack, at minus a byte offset.
  const int64_t byte = -int64_t{at} + offset;
  if (byte + kLocalNameBytes > 8 * int64_t{ctx->dataUsed}) return nullptr;
  return reinterpret_cast<const char*>(DataStack(ctx)) + byte;
}

}  // namespace

const char* GetLocalNameEntry(InterpContext* ctx, int slot) {
  int frame = ctx->currentFrame;
  while (frame >= 0 && FrameAt(ctx, frame)[kFrameLocalCount] <= 0) frame = PreviousFrame(ctx, frame);
  return frame >= 0 ? NameInFrame(ctx, frame, slot) : nullptr;
}

const char* LocalNameSlot(InterpContext* ctx, int slot) {
  const int frame = FrameWithLocals(ctx);
  return frame >= 0 ? NameInFrame(ctx, frame, slot) : nullptr;
}

int GetLocalName(InterpContext* ctx, int slot, const char** text, int* length) {
  const int frame = FrameWithLocals(ctx);
  if (frame < 0 || slot < 0 || slot >= FrameAt(ctx, frame)[kFrameLocalCount]) return kIndexOutOfRange;
  // Names kept in a code value on the data stack are not handed out: they
  // move with the stack.
  if (FrameAt(ctx, frame)[kFrameNamesAt] < -1) return kIndexOutOfRange;
  const char* name = NameInFrame(ctx, frame, slot);
  if (name == nullptr) return kIndexOutOfRange;
  if (text) *text = name;
  if (length) *length = StoredNameLength(name);
  return kOk;
}

int PushLocalVariable(InterpContext* ctx, int slot) {
  const int frame = FrameWithLocals(ctx);
  if (frame < 0 || slot < 0 || slot >= FrameAt(ctx, frame)[kFrameLocalCount]) return kIndexOutOfRange;
  const int32_t* word = SlotWord(FrameAt(ctx, frame), slot);
  int status = kOk;
  if (*word == kSlotHeldScalar) {
    ScalarCells held;
    CopyHeldScalar(word, held);
    status = PushRecordValue(ctx, held);
  } else {
    if (*word <= 0) return kUndefinedVariable;
    status = PushBlockValue(ctx, *word);
  }
  return status == kDataOverflow ? kDataOverflow2 : status;
}

namespace {

// Whether code header `h`, lying within `words` 16-bit words, lists `slot`
// among its inputs.
bool HeaderHasInput(const int16_t* h, int64_t words, int slot) {
  if (words < kCodeHeaderWords) return false;
  const int inputs = h[kHeaderInputCount];
  if (inputs < 0 || kCodeHeaderWords + int64_t{inputs} > words) return false;
  for (int j = 0; j < inputs; ++j)
    if (h[kCodeHeaderWords + j] == slot) return true;
  return false;
}

// The header of the compiled function whose name table lies at code word
// `namesAt` and which has `variables` variables; null when none has.
const int16_t* FunctionWithNames(InterpContext* ctx, int index, int32_t namesAt, int variables,
                                 int64_t* words) {
  const int32_t* entry = FunctionEntryAt(ctx, index);
  if (entry == nullptr || !IsFunctionEntry(entry) || entry[kEntryCode] <= 0) return nullptr;
  const int64_t code = entry[kEntryCode];
  if (code + kCodeHeaderWords > ctx->codeSize) return nullptr;
  const auto* h = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + code;
  if ((h[kHeaderFlags] & kFlagNoNameTable) || h[kHeaderVariableCount] != variables ||
      code + kCodeHeaderWords + h[kHeaderInputCount] != namesAt)
    return nullptr;
  *words = ctx->codeSize - code;
  return h;
}

}  // namespace

bool IsInputOfCurrentFunction(InterpContext* ctx, int slot) {
  const int frame = ctx->currentFrame;
  if (frame < 0 || slot < 0) return false;
  const int32_t* f = FrameAt(ctx, frame);
  if (slot >= f[kFrameLocalCount] || f[kFrameInlineNameCount] > 0) return false;
  if (f[kFrameCodeOnStack]) {
    // The code value just above the locals carries the header after its
    // code length.
    const int end = FrameEnd(ctx, frame);
    if (end + kEntryWords > ctx->typeTop) return false;
    const ValueEntry* e = EntryAtWord(ctx, end);
    const int64_t unit = ctx->dataUsed - UnitsAbove(ctx, end);
    const auto* code = reinterpret_cast<const int16_t*>(DataStack(ctx) + unit);
    return HeaderHasInput(code + 1, 4 * int64_t{e->size} - 1, slot);
  }
  // A compiled function: the one whose name table the frame uses. The
  // function the line markers named is tried first, then the whole table.
  const int32_t namesAt = f[kFrameNamesAt];
  if (namesAt <= 0) return false;
  const int variables = f[kFrameLocalCount];
  int64_t words = 0;
  const int16_t* h = FunctionWithNames(ctx, f[kFrameFunctionIndex], namesAt, variables, &words);
  for (int i = 0; h == nullptr && i < ctx->functionCount; ++i)
    h = FunctionWithNames(ctx, i, namesAt, variables, &words);
  return h != nullptr && HeaderHasInput(h, words, slot);
}

int FrameArgCount(InterpContext* ctx, char which) {
  if (ctx->currentFrame < 0) return 0;
  const int32_t* f = FrameAt(ctx, ctx->currentFrame);
  const int count = which == 'o' ? f[kFrameNargoutRequested] : f[kFrameNarginCount];
  return count < 0 ? 0 : count;
}

int PushFrameArgCount(InterpContext* ctx, char which) { return PushRealScalar(ctx, FrameArgCount(ctx, which)); }

void GatherNamedArgs(InterpContext* ctx, int n) {
  int depth = n - 1;
  int remaining = n;
  while (remaining > 0) {
    if (depth >= 1 && IsNamedMarker(EntryAtDepth(ctx, depth)->flags)) {
      // The pair goes to the top; the values above it slide down into its place.
      RollValues(ctx, depth + 1, 2);
      remaining -= 2;
    } else {
      --depth;
      --remaining;
    }
  }
}

// ---------------------------------------------------------------------------
// Values in heap blocks

int StoreTopInBlock(InterpContext* ctx, int32_t* block) {
  const ValueEntry top = *EntryAtDepth(ctx, 0);
  int32_t index = 0;
  if (const int status = AllocHeapCells(ctx, kRecordCells + top.size, &index)) return status;
  uint64_t* cells = GetHeapCell(ctx, index);
  WriteRecord(cells, top.flags, top.size, top.aux, 0);
  std::memcpy(cells + kRecordCells, DataStack(ctx) + ctx->dataUsed - top.size, 8 * size_t(top.size));
  DeleteValues(ctx, 0, 1);
  *block = index;
  return kOk;
}

int PushBlockValue(InterpContext* ctx, int32_t block) { return PushRecordValue(ctx, GetHeapCell(ctx, block)); }

int PushRecordValue(InterpContext* ctx, const uint64_t* cells) {
  const ListElementHeader h = ReadRecord(cells);
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity) return kStackOverflow;
  if (ctx->dataUsed + int64_t{h.size} > ctx->dataCapacity) return kDataOverflow;
  std::memcpy(DataStack(ctx) + ctx->dataUsed, cells + kRecordCells, 8 * size_t(h.size));
  ctx->dataUsed += h.size;
  *EntryAtWord(ctx, ctx->typeTop) = {h.flags, h.size, h.aux};
  ctx->typeTop += kEntryWords;
  return kOk;
}

}  // namespace oxe
