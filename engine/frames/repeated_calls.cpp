// Repeated calls: marking a frame and, at its returns, setting the next
// call up in it (repeated_calls.h). The frame is left as a fresh push would
// leave it: every local undefined but the inputs, no handler, no line, the
// code value's entry kept above the locals.

#include "engine/frames/repeated_calls.h"

#include <atomic>
#include <cstring>

#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/frames/frame_records.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

// The resume word of a repeated frame: any value other than 0 resumes the
// builtin, so the general return still re-enters it.
constexpr int32_t kRepeatedMark = 0x5250;


std::atomic<const RepeatedCallSteps*> gSteps[kRepeatedCallIds];

int64_t UnitsAboveWord(InterpContext* ctx, int from) {
  int64_t units = 0;
  for (int w = from; w < ctx->typeTop; w += kEntryWords)
    units += reinterpret_cast<const ValueEntry*>(TypeStack(ctx) + w)->size;
  return units;
}

// Where a code value of `units` payload units keeps its saved value (its
// code, then its text, then the record on an 8-byte boundary); 0 none.
int32_t SavedValueOffset(const unsigned char* code, int32_t units) {
  int16_t codeWords, textBytes;
  std::memcpy(&codeWords, code, 2);
  std::memcpy(&textBytes, code + kCodeLengthBytes + 2 * int64_t{codeWords}, 2);
  const int64_t at = (2 * kCodeLengthBytes + 2 * int64_t{codeWords} + textBytes + 7) / 8 * 8;
  return at + 16 <= 8 * int64_t{units} ? static_cast<int32_t>(at) : 0;
}

// The header of the compiled function whose first instruction lies at
// code-area byte offset `body`, or null.
const int16_t* FunctionStartingAt(InterpContext* ctx, int32_t body) {
  const auto* area = reinterpret_cast<const int16_t*>(CodeArea(ctx));
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t code = FunctionEntry(ctx, i)[kEntryCode];
    if (code <= 0 || code >= ctx->codeSize) continue;
    if (2 * (int64_t{code} + HeaderWordsOf(area + code)) == body) return area + code;
  }
  return nullptr;
}

bool PlainLinesEverywhere(const InterpContext* ctx) {
  return ctx->profileCounters <= 0 && ctx->debugStopFunction == -1 && ctx->breakpointCount <= 0;
}

}  // namespace

bool MarkRepeatedCall(InterpContext* ctx, RepeatedCallId id, const RepeatedCallSteps* steps,
                      RepeatedCode* code) {
  if (!FastPathsEnabled() || id < 0 || id >= kRepeatedCallIds) return false;
  const int frame = ctx->currentFrame;
  if (frame < 0) return false;
  int32_t* f = FrameAt(ctx, frame);
  if (f[kFrameResumeCaller] != 1 || f[kFrameInlineNameCount] > 0 || f[kFrameDebugState] != 0)
    return false;
  const int end = frame + static_cast<int>(SlotOffset(f[kFrameLocalCount]));
  const int16_t* header = nullptr;
  RepeatedCode c{};
  c.segmentKind = ctx->segmentKind;
  c.bodyOffset = ctx->execOffset;
  if (f[kFrameCodeOnStack] != 0) {
    // The code value's entry is the only value above the locals yet.
    if (ctx->segmentKind != SEGMENT_DATA_STACK || ctx->typeTop != end + kEntryWords) return false;
    const ValueEntry& entry = *reinterpret_cast<const ValueEntry*>(TypeStack(ctx) + end);
    const auto* payload =
        reinterpret_cast<const unsigned char*>(DataStack(ctx) + ctx->dataUsed - entry.size);
    header = reinterpret_cast<const int16_t*>(payload + kCodeLengthBytes);
    if (8 * (int64_t{ctx->dataUsed} - entry.size) + kCodeLengthBytes + 2 * int64_t{HeaderWordsOf(header)} !=
        c.bodyOffset)
      return false;
    c.savedAt = SavedValueOffset(payload, entry.size);
  } else {
    if (ctx->segmentKind != SEGMENT_CODE_AREA || ctx->typeTop != end) return false;
    header = FunctionStartingAt(ctx, c.bodyOffset);
    if (header == nullptr) return false;
    // A function called by name is the one the name gives while nothing
    // changes what names resolve to.
    c.nameGeneration = ctx->nameGeneration;
  }
  const int flags = header[kHeaderFlags];
  if (flags & (kFlagVarargin | kFlagNamedargin | kFlagDefinition)) return false;
  if (header[kHeaderVariableCount] != f[kFrameLocalCount]) return false;
  c.inputs = f[kFrameNarginCount];
  if (c.inputs < 0 || c.inputs > kMaxRepeatedInputs || c.inputs > header[kHeaderInputCount])
    return false;
  if (c.savedAt > 0 && c.inputs < 1) return false;
  // Each input has a slot of its own, which the push filled.
  const auto slots = SlotsOf(f);
  for (int i = 0; i < c.inputs; ++i) {
    const int slot = header[kCodeHeaderWords + i];
    c.slots[i] = static_cast<int16_t>(slot < 0 ? -1 : slot);
    if (slot < 0) continue;
    if (slot >= f[kFrameLocalCount] || (slots[slot] <= 0 && slots[slot] != kSlotHeldScalar)) return false;
    for (int j = 0; j < i; ++j)
      if (c.slots[j] == slot) return false;
  }
  gSteps[id].store(steps, std::memory_order_release);
  f[kFrameResumeCaller] = kRepeatedMark + id;
  *code = c;
  return true;
}

bool ReturnToNextCall(InterpContext* ctx, int frame) {
  int32_t* f = FrameAt(ctx, frame);
  const int id = f[kFrameResumeCaller] - kRepeatedMark;
  if (id < 0 || id >= kRepeatedCallIds) return false;
  const RepeatedCallSteps* steps = gSteps[id].load(std::memory_order_acquire);
  if (steps == nullptr || (f[kFrameInlineNameCount] | f[kFrameDebugState] | f[kFrameSuspendSegment]) != 0 ||
      !PlainLinesEverywhere(ctx))
    return false;
  // A deferred call or a task due runs at the builtin's re-entry, the
  // general way.
  if (ctx->deferredCount > 0 || ctx->taskList != 0) return false;

  // The outputs asked for, each a value of its own (no link to a global).
  const int requested = f[kFrameNargoutRequested];
  const int locals = f[kFrameLocalCount];
  const int n = requested == -1 ? 1 : requested;
  if (n < 1 || n > f[kFrameReturnCount] || n > locals || n > kMaxRepeatedResults) return false;
  const auto slots = SlotsOf(f);
  uint64_t* const heap = HeapBase(ctx);
  const int32_t heapCells = ctx->heapCells;
  RepeatedReturn r;
  r.frame = frame;
  r.results = n;
  for (int j = 0; j < n; ++j) {
    const int32_t block = slots[j];
    if (block == kSlotHeldScalar) {
      // Presented as a block would hold it.
      CopyHeldScalar(&slots[j], r.heldCells[j]);
      r.records[j] = reinterpret_cast<const unsigned char*>(r.heldCells[j]);
      continue;
    }
    if (block <= 0 || block >= heapCells) return false;
    int32_t flags;
    std::memcpy(&flags, heap + block, sizeof flags);
    if (flags & VAL_REF) return false;
    r.records[j] = reinterpret_cast<const unsigned char*>(heap + block);
  }
  const int end = frame + static_cast<int>(SlotOffset(locals));
  const bool codeOnStack = f[kFrameCodeOnStack] != 0;
  ValueEntry codeEntry{};
  if (codeOnStack) {
    if (ctx->typeTop < end + kEntryWords) return false;
    std::memcpy(&codeEntry, TypeStack(ctx) + end, sizeof codeEntry);
  }
  r.belowUnit = ctx->typeTop == end + kEntryWords ? ctx->dataUsed - codeEntry.size
                                                  : ctx->dataUsed - static_cast<int32_t>(UnitsAboveWord(ctx, end));
  r.code = nullptr;
  r.arguments = 0;
  if (!steps->prepare(ctx, &r) || r.code == nullptr) return false;
  const RepeatedCode& code = *r.code;
  // The inputs in order: next[0] is the saved value of a code value.
  const int saved = code.savedAt > 0 ? 1 : 0;
  if (r.arguments + saved != code.inputs) return false;
  if (codeOnStack ? code.segmentKind != SEGMENT_DATA_STACK
                  : code.segmentKind != SEGMENT_CODE_AREA || code.nameGeneration != ctx->nameGeneration)
    return false;
  if (saved) {
    const auto* payload = reinterpret_cast<const unsigned char*>(DataStack(ctx) + r.belowUnit);
    ListElementHeader h;
    std::memcpy(&h, payload + code.savedAt, sizeof h);
    r.next[0] = {h.flags, h.size, h.aux, reinterpret_cast<const uint64_t*>(payload + code.savedAt + 16)};
  }
  const RepeatedArgument* inputs = r.next + 1 - saved;

  // The inputs' blocks, taken before anything changes. A real scalar takes
  // none: its cell holds it (kSlotHeldScalar below). An input's own block
  // of the right size is written again in place.
  int32_t blocks[kMaxRepeatedInputs];
  uint32_t kept = 0;  // bit i: input i keeps its block
  for (int i = 0; i < code.inputs; ++i) {
    const RepeatedArgument& a = inputs[i];
    if (a.flags == VAL_REAL && a.size == 1 && a.aux == 1) {
      blocks[i] = code.slots[i] >= 0 && code.slots[i] < locals ? kSlotHeldScalar : 0;
      continue;
    }
    if (i == 0 && code.inputs == 1) {
      // One input, the common case: its own block when it has the size.
      const int slot = code.slots[0];
      const int32_t own = slot >= 0 && slot < locals ? slots[slot] : 0;
      uint32_t header = 0;
      if (own > 0 && own < heapCells) std::memcpy(&header, heap + own - 1, sizeof header);
      if (own > 0 && (header & kHeapSizeMask) == int64_t{kRecordCells} + inputs[0].size) {
        blocks[0] = own;
        kept = 1;
        break;
      }
    }
    blocks[i] = 0;
    const int slot = code.slots[i];
    if (slot < 0 || slot >= locals) continue;
    const int64_t cells = int64_t{kRecordCells} + inputs[i].size;
    const int32_t own = slots[slot];
    if (own > 0 && own < heapCells) {
      uint32_t header;
      std::memcpy(&header, heap + own - 1, sizeof header);
      if ((header & kHeapSizeMask) == cells) {
        blocks[i] = own;
        kept |= 1u << i;
        continue;
      }
    }
    if (cells > INT32_MAX || AllocHeapCells(ctx, static_cast<int>(cells), &blocks[i]) != kOk) {
      for (int u = 0; u < i; ++u)
        if (blocks[u] > 0 && !((kept >> u) & 1)) FreeHeapCell(ctx, blocks[u]);
      return false;
    }
  }

  // The break poll the next call's set-up makes; a break goes the general
  // way, which polls again and halts.
  if (ctx->breakPoll != nullptr && ctx->breakPoll(ctx->breakPollData)) {
    for (int i = 0; i < code.inputs; ++i)
      if (blocks[i] > 0 && !((kept >> i) & 1)) FreeHeapCell(ctx, blocks[i]);
    return false;
  }

  // Nothing can fail from here on.
  steps->commit(ctx, r);
  for (int i = 0; i < code.inputs; ++i)
    if ((kept >> i) & 1) slots[code.slots[i]] = -1;  // kept, not freed
  for (int i = 0; i < locals; ++i) {
    if (slots[i] > 0) ReleaseHeapBlock(ctx, slots[i]);
    slots[i] = -1;
  }
  // A block written again may have held a list: nothing remembered of it stands.
  if (kept != 0) ++ctx->listGeneration;
  for (int i = 0; i < code.inputs; ++i) {
    const RepeatedArgument& a = inputs[i];
    if (blocks[i] == kSlotHeldScalar) {
      int32_t* const word = &slots[code.slots[i]];
      *word = kSlotHeldScalar;
      std::memcpy(HeldScalarBytes(word), a.payload, 8);
      continue;
    }
    if (blocks[i] <= 0) continue;
    uint64_t* to = heap + blocks[i];
    const ListElementHeader h{a.flags, a.size, a.aux, 0};
    std::memcpy(to, &h, sizeof h);
    if (a.size == 1) to[kRecordCells] = *a.payload;
    else std::memcpy(to + kRecordCells, a.payload, 8 * size_t(a.size));
    slots[code.slots[i]] = blocks[i];
  }
  f[kFrameHandlerSegment] = 0;
  f[kFrameHandlerOffset] = 0;
  f[kFrameHandlerKeep] = 0;
  f[kFrameCurrentLine] = -1;
  f[kFrameFunctionIndex] = codeOnStack ? -2 : -1;
  // The values above the locals go; a code value's entry stays there.
  ctx->typeTop = end;
  ctx->dataUsed = r.belowUnit;
  if (codeOnStack) {
    ctx->typeTop += kEntryWords;
    ctx->dataUsed += codeEntry.size;
  }
  ctx->segmentKind = code.segmentKind;
  ctx->segmentFlag = 0;
  ctx->execOffset = code.bodyOffset;
  ctx->errorFunction = -1;
  if (codeOnStack) {
    ctx->errorLine = 0;
    ctx->errorLocationFlag = 0;
  }
  return true;
}

}  // namespace oxe
