// The push and the return of the commonest frames, in line where the loop of
// the virtual machine makes them: a call of up to three real scalars to a
// function whose frame was kept from its last such call, and the return of
// one real scalar held in its cell. Each answers false, having changed
// nothing, for every other case, which EnterRememberedFunction and
// ReturnFromCall then make; when it succeeds, it has done what they would
// do, word for word.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/code/identifiers.h"
#include "engine/context.h"
#include "engine/frames/frame_records.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/values/values.h"
#include "engine/vm/scalar_variables.h"
#include "engine/vm/vm.h"

namespace oxe {

// The frame the last call of a user function with at most three real
// scalars pushed, kept for each of a few names, each name in the place its
// identifier picks: the next call of the same name from a frame of the same
// library, with as many arguments and the same count of outputs, copies its
// header and writes only the words that differ per call. The engine, the
// name and the library decide the function while the engine's name
// generation (which every change of the code area and the function table
// advances) is still `generation`; engine 0: empty. Kept by the thread,
// outside the engines' blocks, which hold only what images and moves carry
// (as list_memory.h keeps its marks).
inline constexpr int kKeptFrameMostArguments = 3;
inline constexpr int kKeptFrameBits = 3;
inline constexpr int kKeptFrames = 1 << kKeptFrameBits;
struct EnteredFrameTemplate {
  uint64_t engine;      // the engine's serial
  uint64_t call;        // the name called and the counts (KeptCall)
  uint32_t generation;
  int32_t library;      // the library it was called from (0 for the base frame's)
  int32_t inputSlots[kKeptFrameMostArguments];
  int32_t startOffset;  // the position of the function's first instruction
  bool inheritsSandbox;
  bool hidden;
  int32_t words[kFrameHeaderWords];
};
struct KeptFrames {
  EnteredFrameTemplate of[kKeptFrames];
};
extern constinit thread_local KeptFrames keptFrames;

// The name identifier called and the counts of arguments and outputs of a
// call, in one word that a call compares at once. The counts are operands
// of the call's instruction, 16-bit words.
[[gnu::always_inline]] inline uint64_t KeptCall(int nameId, int nargin, int nargout) {
  return uint64_t{static_cast<uint32_t>(nameId)} | uint64_t{static_cast<uint16_t>(nargin)} << 32 |
         uint64_t{static_cast<uint16_t>(nargout)} << 48;
}

// The frame kept for calls of name identifier `nameId`.
[[gnu::always_inline]] inline EnteredFrameTemplate& KeptFrameOf(int nameId) {
  return keptFrames.of[IdentifierPlace(nameId, kKeptFrameBits)];
}

// Whether the type stack has room for the template's frame at type-stack
// word `frameWord`, its header and its slots.
[[gnu::always_inline]] inline bool RoomForTemplateFrame(const InterpContext* ctx, const EnteredFrameTemplate& t,
                                                        int frameWord) {
  return frameWord + SlotOffset(t.words[kFrameLocalCount]) <= ctx->typeCapacity;
}

// The template's push of a frame at type-stack word `frameWord`, its values
// beginning at data unit `frameData`, holding `scalars` (the bits of its
// kArgs real scalars) in its inputs' cells, as the push in full pushes the
// same call; the caller goes on at `callerOffset` of its segment. The
// caller has found room for it (RoomForTemplateFrame). The context's words
// are read before anything is written: the stacks lie in the same block, so
// that after a write the compiler would read them again.
template <int kArgs>
[[gnu::always_inline]] inline void PushFrameFromTemplate(InterpContext* ctx, const EnteredFrameTemplate& t,
                                                         int frameWord, int32_t frameData, const uint64_t* scalars,
                                                         int32_t callerOffset) {
  const int variables = t.words[kFrameLocalCount];
  int32_t* const types = TypeStack(ctx);
  const int current = ctx->currentFrame;
  const int32_t callerSegment = ctx->segmentKind;
  const int32_t* const below = CallerFrame(types, current);
  const int32_t sandboxed = t.inheritsSandbox ? below[kFrameSandboxed] : t.words[kFrameSandboxed];
  const bool stepInto = below[kFrameDebugState] == kDebugStepInto && !(t.hidden && !ctx->privateAccess);
  int32_t* const frame = types + frameWord;
  // In pieces of four words: a copy of the whole, left to the compiler,
  // became a string move, slow to start for so few words.
  static_assert(kFrameHeaderWords == 22, "five pieces of four words and one of two");
  std::memcpy(frame, t.words, 16);
  std::memcpy(frame + 4, t.words + 4, 16);
  std::memcpy(frame + 8, t.words + 8, 16);
  std::memcpy(frame + 12, t.words + 12, 16);
  std::memcpy(frame + 16, t.words + 16, 16);
  std::memcpy(frame + 20, t.words + 20, 8);
  frame[kFrameCallerSegment] = callerSegment;
  frame[kFrameCallerOffset] = callerOffset;
  frame[kFrameBackLink] = current >= 0 ? frameWord - current : frameWord + 1;
  frame[kFrameSandboxed] = sandboxed;
  if (stepInto) frame[kFrameDebugState] = kDebugStopAtNextLine;
  // Few functions have many variables: the slots of the first four are
  // marked without a loop.
  int32_t* const slots = SlotWord(frame, 0);
  switch (variables) {
    default:
      for (int i = 4; i < variables; ++i) *SlotWord(frame, i) = kSlotUndefined;
      [[fallthrough]];
    case 4: slots[3 * kSlotWords] = kSlotUndefined; [[fallthrough]];
    case 3: slots[2 * kSlotWords] = kSlotUndefined; [[fallthrough]];
    case 2: slots[kSlotWords] = kSlotUndefined; [[fallthrough]];
    case 1: slots[0] = kSlotUndefined; [[fallthrough]];
    case 0: break;
  }
  for (int k = 0; k < kArgs; ++k) {
    int32_t* const word = SlotWord(frame, t.inputSlots[k]);
    *word = kSlotHeldScalar;
    std::memcpy(HeldScalarBytes(word), &scalars[k], 8);
  }
  ctx->typeTop = frameWord + static_cast<int>(SlotOffset(variables));
  ctx->dataUsed = frameData;
  ctx->currentFrame = frameWord;
  ctx->segmentKind = SEGMENT_CODE_AREA;
  ctx->segmentFlag = 0;
  ctx->execOffset = t.startOffset;
  ctx->errorFunction = -1;
}

// The same push, false having changed nothing when the type stack has no
// room for the frame.
template <int kArgs>
[[gnu::always_inline]] inline bool EnterFromTemplate(InterpContext* ctx, const EnteredFrameTemplate& t,
                                                     int frameWord, int32_t frameData, const uint64_t* scalars,
                                                     int32_t callerOffset) {
  if (!RoomForTemplateFrame(ctx, t, frameWord)) return false;
  PushFrameFromTemplate<kArgs>(ctx, t, frameWord, frameData, scalars, callerOffset);
  return true;
}

// Whether the template was made for a call of `nameId` with `nargin`
// arguments and `nargout` outputs from the current frame: the same name
// called from a frame of the same library while the names stand.
[[gnu::always_inline]] inline bool TemplateServes(InterpContext* ctx, const EnteredFrameTemplate& t, int nameId,
                                                  int nargin, int nargout) {
  return t.call == KeptCall(nameId, nargin, nargout) && t.generation == ctx->nameGeneration &&
         t.engine == ctx->engineSerial && CallingLibrary(TypeStack(ctx), ctx->currentFrame) == t.library;
}

// An argument of at most this many units is copied into its block word by
// word: a call of memcpy costs more than so few words.
inline constexpr int32_t kUnitsCopiedInLine = 8;

// A copy of the value {e, payload} in a block of its own taken for it, as
// the push in full copies an argument; false, nothing taken, when the heap
// has no block ready.
[[gnu::always_inline]] inline bool CopyIntoNewBlock(InterpContext* ctx, const ValueEntry& e,
                                                    const uint64_t* payload, int32_t* block) {
  const int64_t cells = int64_t{kRecordCells} + e.size;
  if (cells > INT32_MAX || AllocHeapCells(ctx, static_cast<int>(cells), block) != kOk) return false;
  uint64_t* const to = HeapBase(ctx) + *block;
  WriteRecord(to, e.flags, e.size, e.aux, 0);
  if (e.size > kUnitsCopiedInLine) {
    std::memcpy(to + kRecordCells, payload, 8 * size_t(e.size));
    return true;
  }
  // Few units, the common argument, copied without a call or a loop.
  uint64_t* const units = to + kRecordCells;
  static_assert(kUnitsCopiedInLine == 8, "one case for each count of units copied in line");
  switch (e.size) {
    case 8: units[7] = payload[7]; [[fallthrough]];
    case 7: units[6] = payload[6]; [[fallthrough]];
    case 6: units[5] = payload[5]; [[fallthrough]];
    case 5: units[4] = payload[4]; [[fallthrough]];
    case 4: units[3] = payload[3]; [[fallthrough]];
    case 3: units[2] = payload[2]; [[fallthrough]];
    case 2: units[1] = payload[1]; [[fallthrough]];
    case 1: units[0] = payload[0]; [[fallthrough]];
    default: break;
  }
  return true;
}

// Whether the push in full takes argument `e` as any value: an object of a
// user class brings its class's methods in, and a named argument is
// matched by name, which the general call decides.
[[gnu::always_inline]] inline bool PlainArgument(const ValueEntry& e) {
  return !IsNamedMarker(e.flags) && !(IsListFamily(e.flags) && IsUserClassAux(e.aux));
}

// The template's push of a call of kArgs arguments, the top values, some
// of which are no real scalars: each of those is copied into a block of its
// own, as the push in full copies it. False, nothing changed, for an
// argument that the push in full refuses, or when the heap has no block
// ready. Out of line: it allocates.
template <int kArgs>
bool EnterKeptFrameWithBlocks(InterpContext* ctx, const EnteredFrameTemplate& t);

// The call of `nameId` with kArgs arguments, the top values, and `nargout`
// outputs, pushed from the template when the template serves it (real
// scalars held in the inputs' cells, other values in blocks).
template <int kArgs>
[[gnu::always_inline]] inline bool EnterKeptFrameOf(InterpContext* ctx, int nameId, int nargout) {
  const EnteredFrameTemplate& t = KeptFrameOf(nameId);
  if (!TemplateServes(ctx, t, nameId, kArgs, nargout)) return false;
  if constexpr (kArgs > 0) {
    if (!TopAreRealScalars(ctx, kArgs)) return EnterKeptFrameWithBlocks<kArgs>(ctx, t);
  }
  uint64_t scalars[kArgs > 0 ? kArgs : 1];
  std::memcpy(scalars, DataStack(ctx) + ctx->dataUsed - kArgs, sizeof(uint64_t) * kArgs);
  return EnterFromTemplate<kArgs>(ctx, t, ctx->typeTop - kEntryWords * kArgs, ctx->dataUsed - kArgs, scalars,
                                  ctx->execOffset);
}

// The same for `nargin` arguments, none to three.
[[gnu::always_inline]] inline bool EnterKeptFrame(InterpContext* ctx, int nameId, int nargin, int nargout) {
  switch (nargin) {
    case 0: return EnterKeptFrameOf<0>(ctx, nameId, nargout);
    case 1: return EnterKeptFrameOf<1>(ctx, nameId, nargout);
    case 2: return EnterKeptFrameOf<2>(ctx, nameId, nargout);
    case 3: return EnterKeptFrameOf<3>(ctx, nameId, nargout);
    default: return false;
  }
}

// The same call of the real scalar `x`, not yet pushed, made at `callerOffset`
// (the position after the call, not yet stored: a refusal leaves the
// position as it was): the frame is pushed where the value's push and the
// frame's would have left it, when there is room for both.
[[gnu::always_inline]] inline bool EnterKeptFrameWith(InterpContext* ctx, int nameId, int nargout, double x,
                                                      int32_t callerOffset) {
  const EnteredFrameTemplate& t = KeptFrameOf(nameId);
  // The value's entry would have needed room on the type stack too: the
  // frame's header, longer, is checked for it.
  if (!TemplateServes(ctx, t, nameId, 1, nargout) || ctx->dataUsed + 1 >= ctx->dataCapacity) return false;
  uint64_t scalar;
  std::memcpy(&scalar, &x, sizeof scalar);
  return EnterFromTemplate<1>(ctx, t, ctx->typeTop, ctx->dataUsed, &scalar, callerOffset);
}

// The same call of the value the variable whose slot word is `word`
// (VariableWordOf; null for none) holds in a block of its own, not yet
// loaded (the v of f(v), no real scalar): copied straight
// into the block the callee's input takes, as the load's push and the push
// of its frame would copy it twice, when the load would have pushed it as
// it is and the template serves the call. False, nothing changed,
// otherwise. In line, unlike the pushes of arguments from the stack: its
// one caller, the load, has its operands at hand, and a call's entry and
// exit cost a tenth of it.
[[gnu::always_inline]] inline bool EnterKeptFrameWithVariable(InterpContext* ctx, int nameId, int nargout,
                                                              const int32_t* word, int32_t callerOffset) {
  if (word == nullptr) return false;
  const EnteredFrameTemplate& t = KeptFrameOf(nameId);
  if (!TemplateServes(ctx, t, nameId, 1, nargout)) return false;
  const int32_t block = *word;
  if (block <= 0 || block >= ctx->heapCells) return false;
  const uint64_t* const cells = HeapBase(ctx) + block;
  const ListElementHeader record = ReadRecord(cells);
  const ValueEntry e{record.flags, record.size, record.aux};
  // The load's refusals (a link to a global or persistent value) and its
  // room, then the push's: a real scalar is held in its cell, which the
  // push of a scalar does.
  if ((e.flags & VAL_REF) != 0 || e.size < 0 || !PlainArgument(e) || (e.flags == VAL_REAL && e.size == 1 && e.aux == 1))
    return false;
  const int frameWord = ctx->typeTop;
  if (frameWord + kEntryWords >= ctx->typeCapacity || int64_t{ctx->dataUsed} + e.size >= ctx->dataCapacity ||
      !RoomForTemplateFrame(ctx, t, frameWord))
    return false;
  int32_t copy;
  if (!CopyIntoNewBlock(ctx, e, cells + kRecordCells, &copy)) return false;
  // Nothing can fail from here on: the room was checked.
  PushFrameFromTemplate<0>(ctx, t, frameWord, ctx->dataUsed, nullptr, callerOffset);
  *SlotWord(TypeStack(ctx) + frameWord, t.inputSlots[0]) = copy;
  return true;
}


// The count of variables of function frame `frame`, the current one (its
// words at `f`), when its return is the plainest: called from code for one
// output (or none in particular), no builtin to re-enter, no names inside,
// no value above its slots, at most sixteen variables; -1 otherwise.
inline constexpr int kQuickReturnMaxVariables = 16;
[[gnu::always_inline]] inline int QuickReturnLocals(InterpContext* ctx, const int32_t* f, int frame) {
  const int requested = f[kFrameNargoutRequested];
  const int locals = f[kFrameLocalCount];
  // A builtin to re-enter, or names inside: the general return.
  if ((f[kFrameResumeCaller] | f[kFrameInlineNameCount]) != 0 || (requested != 1 && requested != -1) ||
      f[kFrameReturnCount] < 1 || f[kFrameCallerSegment] == kBaseFrameMark)
    return -1;
  if (static_cast<uint32_t>(locals - 1) >= kQuickReturnMaxVariables || ctx->typeTop != frame + SlotOffset(locals))
    return -1;
  return locals;
}

// The same for a call that asks for no output (a call made as a statement
// inside a function), which takes nothing from the frame: its variables may
// be none.
[[gnu::always_inline]] inline int QuickProcedureReturnLocals(InterpContext* ctx, const int32_t* f, int frame) {
  const int locals = f[kFrameLocalCount];
  if ((f[kFrameResumeCaller] | f[kFrameInlineNameCount] | f[kFrameNargoutRequested]) != 0 ||
      f[kFrameReturnCount] < 0 || f[kFrameCallerSegment] == kBaseFrameMark)
    return -1;
  if (static_cast<uint32_t>(locals) > kQuickReturnMaxVariables || ctx->typeTop != frame + SlotOffset(locals))
    return -1;
  return locals;
}

// The plainest return's pop, once its result is taken: the other slots'
// blocks given back (the first one's result is the caller's now) and the
// caller's position and frame restored. Everything is read before anything
// is written (see EnterFromTemplate): the slots lie above the frame's first
// words, which the result's entry may take.
[[gnu::always_inline]] inline void PopQuickReturnFrame(InterpContext* ctx, int32_t* f, int frame, int locals) {
  const int32_t callerSegment = f[kFrameCallerSegment], callerOffset = f[kFrameCallerOffset];
  const int32_t backLink = f[kFrameBackLink];
  const auto slots = SlotsOf(f);
  VisitSlots(locals, [&](int i) __attribute__((always_inline)) {
    if (i > 0 && slots[i] > 0) ReleaseHeapBlock(ctx, slots[i]);
  });
  ctx->segmentKind = callerSegment;
  ctx->execOffset = callerOffset;
  ctx->segmentFlag = 0;
  ctx->currentFrame = backLink > 0 && frame - backLink >= 0 ? frame - backLink : -1;
  ctx->typeTop = frame;
}

// The return of function frame `frame`, the current one (its words at `f`),
// when it is the plainest (`locals` from QuickReturnLocals, asked once for
// both forms below) and its output a real scalar held in its cell. Pops the
// frame as the plain return in full would, freeing the same blocks, and
// answers the scalar in *result: the caller pushes it, or stores it where
// the instruction after the call would have stored it. The stacks have room
// for it.
[[gnu::always_inline]] inline bool PopHeldScalarFrame(InterpContext* ctx, int32_t* f, int frame, int locals,
                                                      double* result) {
  if (SlotsOf(f)[0] != kSlotHeldScalar) return false;
  // The general path's room: the result and the slots kept above it while
  // the frame's words are overwritten.
  if (ctx->dataUsed + 1 + (locals + 1) / 2 > ctx->dataCapacity) return false;
  std::memcpy(result, HeldScalarBytes(&SlotsOf(f)[0]), sizeof *result);
  PopQuickReturnFrame(ctx, f, frame, locals);
  return true;
}

// The same return when the output lies in a block of its own (a matrix, a
// text, a cell array; no link to a global or persistent value): the frame is
// popped and the block handed to the caller in *block, to become the block
// of the variable the store after the call names (TakeReturnedBlock), or to
// be pushed and given back (PushReturnedBlock), for which the stacks have
// the room the general return would have asked for. What is remembered of a
// list (list_memory.h) is remembered of its block, which holds it still.
[[gnu::always_inline]] inline bool PopBlockFrame(InterpContext* ctx, int32_t* f, int frame, int locals,
                                                 int32_t* block) {
  const int32_t output = SlotsOf(f)[0];
  if (output <= 0 || output >= ctx->heapCells) return false;
  const uint64_t* const cells = HeapBase(ctx) + output;
  int32_t record[3];
  std::memcpy(record, cells, sizeof record);
  if ((record[0] & VAL_REF) != 0 || record[1] < 0) return false;
  if (int64_t{ctx->dataUsed} + record[1] + (locals + 1) / 2 > ctx->dataCapacity) return false;
  *block = output;
  PopQuickReturnFrame(ctx, f, frame, locals);
  return true;
}

// The return of function frame `frame`, the current one (its words at
// `f`), to a call that asks for no output (`locals` from
// QuickProcedureReturnLocals): the frame popped as the plain return in full
// pops it, every variable's block given back, nothing left on the stack.
// False, nothing changed, when the stacks lack the room the general path
// would ask for.
[[gnu::always_inline]] inline bool PopProcedureFrame(InterpContext* ctx, int32_t* f, int frame, int locals) {
  if (ctx->dataUsed + (locals + 1) / 2 > ctx->dataCapacity) return false;
  const int32_t first = locals > 0 ? SlotsOf(f)[0] : 0;
  PopQuickReturnFrame(ctx, f, frame, locals);
  if (first > 0) ReleaseHeapBlock(ctx, first);
  return true;
}

// `to = from` where the function's plainest return comes right after it
// (the last statement of function frame `frame`, the current one; `source`:
// the slot word of `from`, VariableWordOf): the block
// `from` holds becomes the block of `to`, and `from` is left without a
// value, where the copy would have been written and `from`'s block given
// back by the pop. Nothing runs between the store and the return (the
// caller asks that the return's dispatch comes without a cycle start), and
// the plainest return reads no variable but the first, which `from` is not:
// what the function hands back and frees is the same, one copy less (a
// function ending in `y = result` hands its result over as it lies). The
// value is one a variable holds in a block (HeldAsBlock: a matrix, a text,
// a cell array, a structure, of any size, as nothing goes through the
// stack), and the room the load's push would have asked is asked all the
// same. False, nothing changed, otherwise.
[[gnu::always_inline]] inline bool MoveVariableBeforeReturn(InterpContext* ctx, int frame, int32_t* source, int from,
                                                            int to) {
  if (from == to || from == 0 || frame != ctx->currentFrame) return false;
  int32_t* const f = TypeStack(ctx) + frame;
  if (QuickReturnLocals(ctx, f, frame) < 0 || f[kFrameDebugState] != 0) return false;
  if (source == nullptr || *source <= 0 || *source >= ctx->heapCells) return false;
  int32_t entry[3];
  std::memcpy(entry, HeapBase(ctx) + *source, sizeof entry);
  if ((entry[0] & VAL_REF) != 0 || !HeldAsBlock(entry)) return false;
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity || int64_t{ctx->dataUsed} + entry[1] >= ctx->dataCapacity)
    return false;
  int32_t* const target = UnlinkedWordOf(ctx, frame, to);
  if (target == nullptr) return false;
  if (*target > 0) ReleaseHeapBlock(ctx, *target);
  *target = *source;
  *source = kSlotUndefined;
  return true;
}

// A block PopBlockFrame handed over, pushed as the general return pushes
// its value, and given back.
[[gnu::always_inline]] inline void PushReturnedBlock(InterpContext* ctx, int32_t block) {
  const uint64_t* const cells = HeapBase(ctx) + block;
  int32_t record[3];
  std::memcpy(record, cells, sizeof record);
  std::memcpy(DataStack(ctx) + ctx->dataUsed, cells + kVariableRecordCells, 8 * size_t(record[1]));
  std::memcpy(TypeStack(ctx) + ctx->typeTop, record, sizeof record);
  ctx->typeTop += kEntryWords;
  ctx->dataUsed += record[1];
  ReleaseHeapBlock(ctx, block);
}

}  // namespace oxe
