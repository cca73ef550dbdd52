// Leaving frames: the returns, unwinding to a handler or a mark, and the
// position of execution.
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
// Leaving a frame

namespace {

// Drops the values above the frame's locals (entries and payloads).
[[gnu::always_inline]] inline void DropFrameValues(InterpContext* ctx, int frame) {
  const int end = FrameEnd(ctx, frame);
  ctx->dataUsed -= static_cast<int32_t>(UnitsAbove(ctx, end));
  ctx->typeTop = end;
}

// The count is read once: a slot's store could otherwise be the count's.
// Only the slots that name a block are touched (the others hold nothing to
// give back: an unwound recursion of scalars writes nothing).
[[gnu::always_inline]] inline void FreeSlots(InterpContext* ctx, int frame) {
  int32_t* const f = FrameAt(ctx, frame);
  const int locals = f[kFrameLocalCount];
  for (int i = 0; i < locals; ++i) {
    int32_t* const slot = SlotWord(f, i);
    if (*slot > 0) FreeSlot(ctx, slot);
  }
}

// Pops the current frame: its values, its slots' blocks, the frame itself.
// In line: an unwound recursion pops every one of its frames.
[[gnu::always_inline]] inline void PopFrame(InterpContext* ctx) {
  const int frame = ctx->currentFrame;
  DropFrameValues(ctx, frame);
  FreeSlots(ctx, frame);
  ctx->typeTop = frame;
  ctx->currentFrame = PreviousFrame(ctx, frame);
}

void RestoreCaller(InterpContext* ctx, const int32_t* frame) {
  ctx->segmentKind = frame[kFrameCallerSegment];
  ctx->execOffset = frame[kFrameCallerOffset];
  ctx->segmentFlag = 0;
}

// Element records of a list-family value stored in a block (a cell's
// dimension element skipped), and their number.
const unsigned char* BlockElements(InterpContext* ctx, int32_t block, int* count) {
  const auto* cells = reinterpret_cast<const unsigned char*>(GetHeapCell(ctx, block));
  const ListElementHeader list = ReadRecord(cells);
  const unsigned char* at = cells + 16;
  const unsigned char* end = at + 8 * int64_t{list.size};
  if (list.aux == LIST_CELL || list.aux == LIST_STRUCT_ARRAY)
    at += 8 * (kElementHeaderUnits + ReadRecord(at).size);
  int n = 0;
  for (const unsigned char* r = at; r < end; r += 8 * (kElementHeaderUnits + ReadRecord(r).size)) ++n;
  *count = n;
  return at;
}

// The block holding the value of local `slot` of the current frame, links of
// globals and persistents followed; -1 when it has none.
int32_t ValueBlock(InterpContext* ctx, int slot) {
  const int32_t* word = FindVariableSlot(ctx, slot, true);
  return word != nullptr && *word > 0 ? *word : -1;
}

// The record of output `j` of the current frame, whose slots are `slots`,
// then its payload: the slot's own block, read directly in the common case;
// a scalar held in the cell, copied into `held` as a block would hold it;
// a link to a global or persistent (and anything unusual) is left to
// ValueBlock. Null when the output has no value.
[[gnu::always_inline]] inline const unsigned char* OutputRecord(InterpContext* ctx, SlotWords<const int32_t> slots,
                                                                int locals, int j, ScalarCells& held) {
  if (j >= locals) return nullptr;
  const int32_t word = slots[j];
  if (word == kSlotHeldScalar) {
    CopyHeldScalar(&slots[j], held);
    return reinterpret_cast<const unsigned char*>(held);
  }
  if (word <= 0) return nullptr;
  if (word < ctx->heapCells) {
    int32_t flags;
    std::memcpy(&flags, HeapBase(ctx) + word, sizeof flags);
    if ((flags & VAL_REF) == 0) return reinterpret_cast<const unsigned char*>(HeapBase(ctx) + word);
  }
  const int32_t block = ValueBlock(ctx, j);
  return block > 0 ? reinterpret_cast<const unsigned char*>(HeapBase(ctx) + block) : nullptr;
}

// The common return: the outputs asked for are fixed ones (or the first,
// when no count was given), few enough that their entries stay below the
// slots, each slot holding a value of its own (no link to a global); no
// builtin to re-enter but through the marker on the results. Answers
// kNotPlain, having changed nothing, for every other return and for one
// that would fail, which the general path then makes and reports; otherwise
// does what it would, freeing the same blocks.
constexpr int kPlainReturnMaxOutputs = 4;
static_assert(kEntryWords * (kPlainReturnMaxOutputs + 1) <= kFrameHeaderWords);

//
// kOutputs, when not -1, is the count of outputs the caller is known to
// take (1: the frame asked for one, or for none in particular): the loops
// over the outputs then unroll.
template <bool kResume, int kOutputs = -1>
[[gnu::always_inline]] inline int ReturnPlain(InterpContext* ctx, int frame) {
  const int32_t* f = FrameAt(ctx, frame);
  const int requested = f[kFrameNargoutRequested];
  const int fixedOutputs = f[kFrameReturnCount];
  const int locals = f[kFrameLocalCount];
  if (f[kFrameInlineNameCount] > 0 || f[kFrameCallerSegment] == kBaseFrameMark) return kNotPlain;
  const int n = kOutputs >= 0 ? kOutputs : requested == -1 ? 1 : requested;
  if (n < 0 || n > fixedOutputs || n > locals || n > kPlainReturnMaxOutputs) return kNotPlain;
  const auto slots = SlotsOf(f);
  int32_t values[kPlainReturnMaxOutputs];
  int64_t resultUnits = 0;
  for (int j = 0; j < n; ++j) {
    const int32_t block = slots[j];
    if (block == kSlotHeldScalar) {
      values[j] = block;
      resultUnits += 1;
      continue;
    }
    if (block <= 0 || block >= ctx->heapCells) return kNotPlain;
    const ListElementHeader h = ReadRecord(HeapBase(ctx) + block);
    if (h.flags & VAL_REF) return kNotPlain;
    values[j] = block;
    resultUnits += h.size;
  }
  const int end = frame + static_cast<int>(SlotOffset(locals));
  const int32_t base = ctx->dataUsed - static_cast<int32_t>(UnitsAbove(ctx, end));
  // The general path's room: the results' entries (and the re-entry's
  // marker), and the slots kept above the results while they are written.
  // The entries need no test: at most kPlainReturnMaxOutputs + 1 of them fit
  // in the header (asserted above), and the whole header lies below the
  // type top, itself within the capacity; so the general path's test on
  // them cannot fail here.
  if (base + resultUnits + (int64_t{locals} + 1) / 2 > ctx->dataCapacity) return kNotPlain;

  RestoreCaller(ctx, f);
  ctx->currentFrame = PreviousFrame(ctx, frame);
  // The first output ends on top; the entries overwrite the header only, so
  // that a scalar is still read from its cell. The tops are kept here and
  // stored once: the context's words would be read again after every write
  // to the stacks, which may lie anywhere as far as the compiler knows.
  int32_t* const types = TypeStack(ctx);
  uint64_t* const data = DataStack(ctx);
  int top = frame;
  int32_t used = base;
  for (int j = n - 1; j >= 0; --j) {
    if (values[j] == kSlotHeldScalar) {
      std::memcpy(data + used, HeldScalarBytes(&slots[j]), 8);
      used += 1;
      const ValueEntry entry{VAL_REAL, 1, 1};
      std::memcpy(types + top, &entry, sizeof entry);
      top += kEntryWords;
      continue;
    }
    const auto* record = reinterpret_cast<const unsigned char*>(HeapBase(ctx) + values[j]);
    const ListElementHeader h = ReadRecord(record);
    uint64_t* to = data + used;
    if (h.size == 1) std::memcpy(to, record + 16, 8);
    else std::memcpy(to, record + 16, 8 * size_t(h.size));
    used += h.size;
    const ValueEntry entry{h.flags, h.size, h.aux};
    std::memcpy(types + top, &entry, sizeof entry);
    top += kEntryWords;
  }
  ctx->typeTop = top;
  ctx->dataUsed = used;
  ReleaseSlotBlocks(ctx, f, locals);
  if (kResume) ArmReentry(ctx, n);
  return kOk;
}

// Every other return: varargout, outputs left undefined or linked, a void
// value due, a builtin to re-enter. Kept out of line: its tables are large,
// and the plain return does not pay for them.
[[gnu::noinline]] int ReturnPlanned(InterpContext* ctx, int frame) {
  const int32_t* f = FrameAt(ctx, frame);
  const auto slots = SlotsOf(f);
  int requested = f[kFrameNargoutRequested];
  const int fixedOutputs = f[kFrameReturnCount];
  const int locals = f[kFrameLocalCount];

  // varargout, when the fixed outputs are not enough.
  int varargoutCount = 0;
  const unsigned char* varargout = nullptr;
  if (fixedOutputs < requested || (requested == -1 && fixedOutputs < 1)) {
    const bool inLocals = fixedOutputs >= 0 && fixedOutputs < locals;
    if (inLocals && slots[fixedOutputs] == kSlotHeldScalar) return kVarargoutNotList;
    const int32_t block = inLocals ? ValueBlock(ctx, fixedOutputs) : -1;
    if (block > 0) {
      const ListElementHeader value = ReadRecord(GetHeapCell(ctx, block));
      if (!IsListFamily(value.flags)) return kVarargoutNotList;
      varargout = BlockElements(ctx, block, &varargoutCount);
    }
    if (requested == -1 && varargoutCount >= 1) requested = 1;
  }

  if (requested > kMaxArgs) return kTooManyArgout;
  int n = 0;
  int fixed = 0;
  bool voidDue = false;
  if (requested == -2) {
    voidDue = true;
  } else if (requested == -1) {
    ScalarCells held;
    if (fixedOutputs >= 1 && OutputRecord(ctx, slots, locals, 0, held) != nullptr) n = fixed = 1;
    else voidDue = true;
  } else {
    n = requested;
    fixed = fixedOutputs < requested ? fixedOutputs : requested;
  }
  // The records of the fixed outputs' values: an output declared global or
  // persistent returns the shared value, not the link its slot holds. A
  // scalar held in its cell is copied aside, since the results' entries
  // overwrite the frame.
  const unsigned char* values[kMaxArgs + 1];
  ScalarCells held[kMaxArgs + 1];
  for (int j = 0; j < fixed; ++j) {
    values[j] = OutputRecord(ctx, slots, locals, j, held[j]);
    if (values[j] == nullptr) return RaiseDetailedError(ctx, kUndefinedVariable, j, 0, -1, nullptr);
  }
  if (varargoutCount < n - fixed) return kNotEnoughVarargout;

  // Room for the results where the frame's values are now, checked before
  // anything changes so that the host can grow the block and repeat.
  const int32_t base = ctx->dataUsed - static_cast<int32_t>(UnitsAbove(ctx, FrameEnd(ctx, frame)));
  int64_t resultUnits = 0;
  const unsigned char* element = varargout;
  for (int j = 0; j < n; ++j) {
    if (j < fixed) {
      resultUnits += ReadRecord(values[j]).size;
    } else {
      resultUnits += ReadRecord(element).size;
      element += 8 * (kElementHeaderUnits + ReadRecord(element).size);
    }
  }
  // One more entry: the void value due, or the marker of a re-entry.
  const bool resume = f[kFrameResumeCaller] != 0;
  if (int64_t{frame} + kEntryWords * (int64_t{n} + (voidDue || resume ? 1 : 0)) >=
      ctx->typeCapacity)
    return kStackOverflow;
  // The slot indices are kept above the results while the frame's words are
  // overwritten by the results' entries.
  const int64_t scratchUnits = (int64_t{locals} + 1) / 2;
  if (base + resultUnits + scratchUnits > ctx->dataCapacity) return kDataOverflow2;

  RestoreCaller(ctx, f);
  auto* kept = reinterpret_cast<int32_t*>(DataStack(ctx) + base + resultUnits);
  for (int i = 0; i < locals; ++i) kept[i] = slots[i];  // a few words, most often
  ctx->currentFrame = PreviousFrame(ctx, frame);
  ctx->typeTop = frame;
  ctx->dataUsed = base;

  // Results from the last to the first, so that the first output ends on top.
  const unsigned char* elements[kMaxArgs + 1];
  element = varargout;
  for (int j = fixed; j < n && j - fixed <= kMaxArgs; ++j) {
    elements[j - fixed] = element;
    element += 8 * (kElementHeaderUnits + ReadRecord(element).size);
  }
  for (int j = n - 1; j >= 0; --j) {
    const unsigned char* record = j < fixed ? values[j] : elements[j - fixed];
    const ListElementHeader h = ReadRecord(record);
    uint64_t* to = DataStack(ctx) + ctx->dataUsed;
    if (h.size == 1) std::memcpy(to, record + 16, 8);  // a scalar, the common result
    else std::memcpy(to, record + 16, 8 * size_t(h.size));
    ctx->dataUsed += h.size;
    *EntryAtWord(ctx, ctx->typeTop) = {h.flags, h.size, h.aux};
    ctx->typeTop += kEntryWords;
  }
  for (int i = 0; i < locals; ++i)
    if (kept[i] > 0) FreeHeapCell(ctx, kept[i]);
  if (resume && ArmReentry(ctx, n)) return kOk;
  if (voidDue) PushVoid(ctx);
  return kOk;
}

}  // namespace

int ReturnFromCall(InterpContext* ctx) {
  const int frame = ctx->currentFrame;
  if (frame < 0) {
    ctx->segmentKind = 0;
    return kOk;
  }
  // A return to a builtin to re-enter is checked beside the general one
  // with fast paths off.
  const int32_t* f = FrameAt(ctx, frame);
  const bool one = f[kFrameNargoutRequested] == 1 || f[kFrameNargoutRequested] == -1;
  const int resume = f[kFrameResumeCaller];
  // A call from code, the common return, is told apart first.
  if (resume == 0) {
    const int status = one ? ReturnPlain<false, 1>(ctx, frame) : ReturnPlain<false>(ctx, frame);
    return status != kNotPlain ? status : ReturnPlanned(ctx, frame);
  }
  // A repeated call's frame may go on with the next call instead.
  if (resume > 1 && ReturnToNextCall(ctx, frame)) return kOk;
  const int status = !FastPathsEnabled() ? kNotPlain
                     : one               ? ReturnPlain<true, 1>(ctx, frame)
                                         : ReturnPlain<true>(ctx, frame);
  if (status != kNotPlain) return status;
  return ReturnPlanned(ctx, frame);
}

int ReturnFromInlineCall(InterpContext* ctx) {
  const int frame = ctx->currentFrame;
  if (frame < 0) {
    ctx->segmentKind = 0;
    return kOk;
  }
  int32_t* f = FrameAt(ctx, frame);
  RestoreCaller(ctx, f);
  const int end = FrameEnd(ctx, frame);
  const int values = (ctx->typeTop - end) / kEntryWords;
  const bool resume = f[kFrameResumeCaller] != 0;
  int keep = f[kFrameNargoutRequested];
  if (keep < 0) keep = 0;
  if (keep > values) keep = values;
  FreeSlots(ctx, frame);
  // The kept values move down onto the frame, entries and payloads.
  const int keptWord = ctx->typeTop - kEntryWords * keep;
  const int64_t keptUnits = UnitsAbove(ctx, keptWord);
  const int32_t base = ctx->dataUsed - static_cast<int32_t>(UnitsAbove(ctx, end));
  std::memmove(DataStack(ctx) + base, DataStack(ctx) + ctx->dataUsed - keptUnits, 8 * size_t(keptUnits));
  ctx->currentFrame = PreviousFrame(ctx, frame);
  std::memmove(TypeStack(ctx) + frame, TypeStack(ctx) + keptWord, 4 * size_t(kEntryWords) * keep);
  ctx->typeTop = frame + kEntryWords * keep;
  ctx->dataUsed = base + static_cast<int32_t>(keptUnits);
  // The frame's header leaves room for the marker.
  if (resume) ArmReentry(ctx, keep);
  return kOk;
}

int AbortCall(InterpContext* ctx) {
  // An abandoned call gives nothing and re-enters no builtin.
  if (ctx->currentFrame >= 0) {
    FrameAt(ctx, ctx->currentFrame)[kFrameNargoutRequested] = 0;
    FrameAt(ctx, ctx->currentFrame)[kFrameResumeCaller] = 0;
  }
  return ReturnFromInlineCall(ctx);
}

int UnwindFrames(InterpContext* ctx, int target) {
  if (target == 0) ctx->segmentKind = 0;
  // The tops are kept in locals while frames of scalars go (a runaway
  // recursion unwinds millions of them), and stored before a block is given
  // back and at the end.
  int frame = ctx->currentFrame;
  int top = ctx->typeTop;
  int64_t used = ctx->dataUsed;
  while (frame >= 0) {
    int32_t* const f = FrameAt(ctx, frame);
    if (f[kFrameCallerSegment] == kBaseFrameMark && f[kFrameBackLink] < 0) break;
    if (target == -1 && f[kFrameSuspendSegment] != 0) break;
    if (target > 0 && frame < target) break;
    const bool last = f[kFrameBackLink] <= 0;
    // The values above the locals, then the slots' blocks.
    const int end = FrameEnd(ctx, frame);
    for (int w = end; w < top; w += kEntryWords) used -= EntryAtWord(ctx, w)->size;
    const int locals = f[kFrameLocalCount];
    auto freeSlot = [&](int i) __attribute__((always_inline)) {
      int32_t* const slot = SlotWord(FrameAt(ctx, frame), i);
      if (*slot <= 0) return;
      ctx->typeTop = end;
      ctx->dataUsed = static_cast<int32_t>(used);
      ctx->currentFrame = frame;
      FreeSlot(ctx, slot);
    };
    VisitSlots(locals, freeSlot);  // in the order the return looks at them
    top = frame;
    frame = PreviousFrame(ctx, frame);
    if (last) break;
  }
  ctx->typeTop = top;
  ctx->dataUsed = static_cast<int32_t>(used);
  ctx->currentFrame = frame;
  return kOk;
}

int GetStackMark(InterpContext* ctx, int* mark) {
  if (mark) *mark = ctx->typeTop;
  return kOk;
}

bool UnwindToHandler(InterpContext* ctx, bool skipSandboxed, ExecPosition* position) {
  int frame = ctx->currentFrame;
  int passed = 0;
  while (frame >= 0) {
    const int32_t* f = FrameAt(ctx, frame);
    const bool isBase = f[kFrameCallerSegment] == kBaseFrameMark && f[kFrameBackLink] < 0;
    const bool counts = f[kFrameHandlerSegment] != 0 && !(skipSandboxed && f[kFrameSandboxed]);
    if (isBase || f[kFrameCallerSegment] == 0 || counts) break;
    frame = PreviousFrame(ctx, frame);
    ++passed;
  }
  if (frame < 0) return false;
  const int32_t* stop = FrameAt(ctx, frame);
  if (stop[kFrameHandlerSegment] == 0 || (skipSandboxed && stop[kFrameSandboxed])) return false;
  if (position == nullptr) return true;
  // Only now, with a handler to enter, are the frames in between popped.
  for (int i = 0; i < passed; ++i) PopFrame(ctx);
  const int32_t* f = FrameAt(ctx, frame);
  const int keepValues = f[kFrameCodeOnStack] + f[kFrameHandlerKeep];
  const int end = FrameEnd(ctx, frame);
  const int values = (ctx->typeTop - end) / kEntryWords;
  if (values > keepValues) DeleteValues(ctx, 0, values - keepValues);
  position->segmentKind = f[kFrameHandlerSegment];
  position->segmentFlag = 0;
  position->execOffset = f[kFrameHandlerOffset];
  return true;
}

int GetExecPosition(InterpContext* ctx, int32_t* segmentKind, int32_t* execOffset) {
  if (segmentKind) *segmentKind = ctx->segmentKind;
  if (execOffset) *execOffset = ctx->execOffset;
  return kOk;
}

int SetExecPosition(InterpContext* ctx, int32_t segmentKind, int32_t execOffset) {
  ctx->segmentKind = segmentKind;
  ctx->execOffset = execOffset;
  ctx->segmentFlag = 0;
  return kOk;
}

}  // namespace oxe
