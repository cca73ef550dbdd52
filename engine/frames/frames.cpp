// Pushing frames: where a call's arguments go, the headers, and the plain
// pushes of the common calls.
#include "engine/frames/frames.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/strings.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frame_records.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/quick_frames.h"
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

constinit thread_local KeptFrames keptFrames{};

namespace {

// Where one argument's value comes from: an entry on the stack or the saved
// value of a code value.
struct Source {
  int32_t flags, size, aux;
  const unsigned char* payload;
};

Source SourceOfEntry(InterpContext* ctx, int word, int32_t unit) {
  const ValueEntry* e = EntryAtWord(ctx, word);
  return {e->flags, e->size, e->aux, reinterpret_cast<const unsigned char*>(DataStack(ctx) + unit)};
}

// The local names of a header: 32-byte names after the input slots, or null.
const char* HeaderNames(const int16_t* header) {
  if (header[kHeaderFlags] & kFlagNoNameTable) return nullptr;
  return reinterpret_cast<const char*>(header + kCodeHeaderWords + header[kHeaderInputCount]);
}

// One value going into a local slot: a plain value, or a list or structure
// assembled from several values (varargin, namedargin), or an empty list.
struct Target {
  enum Kind { kValue, kList, kStruct } kind;
  int slot;
  Source value;       // kValue
  int first, count;   // kList / kStruct: range in the sources array
  int64_t cells;      // body cells of its block
  int32_t block;
};


struct CallPlan {
  Source sources[kMaxArgs + 1];
  int names[kMaxArgs + 1];  // field identifier of each source (named arguments)
  int sourceCount = 0;
  Target targets[kMaxArgs + 2];
  int targetCount = 0;
};

int64_t PackedCells(const CallPlan& plan, int first, int count) {
  int64_t cells = 0;
  for (int i = first; i < first + count; ++i) cells += kElementHeaderUnits + plan.sources[i].size;
  return cells;
}

// Allocates every target's block; on failure frees those taken and answers 5.
int AllocateTargets(InterpContext* ctx, CallPlan& plan) {
  for (int t = 0; t < plan.targetCount; ++t) {
    Target& target = plan.targets[t];
    const int64_t cells = kRecordCells + target.cells;
    const int status = cells > INT32_MAX ? kVarOverflow
                                         : AllocHeapCells(ctx, static_cast<int>(cells), &target.block);
    if (status != kOk) {
      for (int u = 0; u < t; ++u) FreeHeapCell(ctx, plan.targets[u].block);
      return status;
    }
  }
  return kOk;
}

void FillTarget(InterpContext* ctx, const CallPlan& plan, const Target& target) {
  uint64_t* cells = GetHeapCell(ctx, target.block);
  if (target.kind == Target::kValue) {
    WriteRecord(cells, target.value.flags, target.value.size, target.value.aux, 0);
    std::memcpy(cells + kRecordCells, target.value.payload, 8 * size_t(target.value.size));
    return;
  }
  WriteRecord(cells, VAL_LIST, static_cast<int32_t>(target.cells),
              target.kind == Target::kStruct ? LIST_STRUCT : LIST_PLAIN, 0);
  uint64_t* at = cells + kRecordCells;
  for (int i = target.first; i < target.first + target.count; ++i) {
    const Source& s = plan.sources[i];
    WriteRecord(at, s.flags, s.size, s.aux, target.kind == Target::kStruct ? plan.names[i] : 0);
    std::memcpy(at + kElementHeaderUnits, s.payload, 8 * size_t(s.size));
    at += kElementHeaderUnits + s.size;
  }
}

// Variable slot of the input named like identifier `name`, or -1.
int InputNamed(InterpContext* ctx, const int16_t* header, int name) {
  const char* names = HeaderNames(header);
  const char* text = nullptr;
  int length = 0;
  if (names == nullptr || GetIdentifierText(ctx, name, &text, &length) != kOk) return -1;
  for (int j = 0; j < header[kHeaderInputCount]; ++j) {
    const int slot = header[kCodeHeaderWords + j];
    if (slot < 0) continue;
    const char* stored = names + kLocalNameBytes * slot;
    if (StoredNameLength(stored) == length && std::memcmp(stored, text, length) == 0) return slot;
  }
  return -1;
}

// Adds a target unless its slot already has one: a slot given twice (a named
// argument for an input also given by position) is refused. The plan's own
// targets are the record of the slots taken, so the check costs nothing per
// local of the function, only per argument of the call.
bool AddTarget(CallPlan& plan, const Target& target, int* status) {
  if (target.slot < 0) return true;  // an input written "~": the value is dropped
  for (int t = 0; t < plan.targetCount; ++t) {
    if (plan.targets[t].slot == target.slot) {
      *status = kNamedArgReassign;
      return false;
    }
  }
  plan.targets[plan.targetCount++] = target;
  return true;
}

// Decides where every argument goes for a function with an ordinary header.
int PlanArguments(InterpContext* ctx, const int16_t* header, CallPlan& plan, const int* positional,
                  const int* place, int p, const int* named, int m, int nargout) {
  const int flags = header[kHeaderFlags];
  const int inputs = header[kHeaderInputCount];
  const bool varargin = flags & kFlagVarargin;
  const bool namedargin = flags & kFlagNamedargin;
  if (!varargin && (namedargin ? p > inputs - 1 : p + m > inputs)) return kTooManyArgin;
  if (!(flags & kFlagVarargout) && nargout > header[kHeaderOutputCount]) return kTooManyArgout;

  auto inputSlot = [&](int j) { return j >= 0 && j < inputs ? header[kCodeHeaderWords + j] : -1; };
  int status = kOk;
  // Named arguments: gathered into the namedargin structure, or to their inputs.
  if (namedargin) {
    Target s{Target::kStruct, inputSlot(inputs - 1), {}, 0, 0, 0, 0};
    // The struct's fields are the named values in order; they are packed
    // from a contiguous run of sources built here.
    const int first = plan.sourceCount;
    for (int i = 0; i < m; ++i) {
      plan.sources[plan.sourceCount] = plan.sources[named[i]];
      plan.names[plan.sourceCount++] = plan.names[named[i]];
    }
    s.first = first;
    s.count = m;
    s.cells = PackedCells(plan, first, m);
    if (!AddTarget(plan, s, &status)) return status;
  } else {
    for (int i = 0; i < m; ++i) {
      const int slot = InputNamed(ctx, header, plan.names[named[i]]);
      if (slot < 0) return kUnknownNamedArg;
      Target t{Target::kValue, slot, plan.sources[named[i]], 0, 0, plan.sources[named[i]].size, 0};
      if (!AddTarget(plan, t, &status)) return status;
    }
  }
  // Positional arguments: the leading ones to their inputs, the rest into
  // the varargin list.
  int fixed = p;
  int vararginInput = -1;
  if (varargin) {
    vararginInput = namedargin ? inputs - 2 : inputs - 1;
    const int entries = namedargin ? p + 1 : p + 2 * m;
    const int extra = entries - inputs + 1;  // E
    if (extra >= 0) {
      fixed = namedargin ? p - extra : inputs - 1 - 2 * m;
      if (fixed < 0) fixed = 0;
      if (fixed > p) fixed = p;
    }
    const int first = plan.sourceCount;
    for (int i = fixed; i < p; ++i) plan.sources[plan.sourceCount++] = plan.sources[positional[i]];
    Target list{Target::kList, inputSlot(vararginInput), {}, first, p - fixed, 0, 0};
    list.cells = PackedCells(plan, first, p - fixed);
    if (!AddTarget(plan, list, &status)) return status;
  }
  for (int i = 0; i < fixed; ++i) {
    // Without namedargin a positional argument counts its place among all
    // entries, named pairs included.
    const int input = namedargin ? i : place[i];
    if (input >= inputs || input == vararginInput) return kTooManyArgin;
    Target t{Target::kValue, inputSlot(input), plan.sources[positional[i]], 0, 0,
             plan.sources[positional[i]].size, 0};
    if (!AddTarget(plan, t, &status)) return status;
  }
  return kOk;
}

}  // namespace


// ---------------------------------------------------------------------------
// Pushing a frame

namespace {

// The fields of a frame header that vary from call to call.
struct FrameFields {
  const ExecPosition* caller;
  const int16_t* header;
  bool definition;
  int libraryKey, classKey;
  int variables, nargoutRequested, narginCount, returnCount, inlineNames;
  bool codeOnStack, resumeCaller;
  const char* names;  // the header's local names, or null
};

// Writes the header of the frame at `frameWord`, the frame `current` being
// the one below it.
[[gnu::always_inline]] inline void WriteFrameHeader(InterpContext* ctx, int frameWord, int current,
                                                 const FrameFields& in) {
  // Written in a local copy first, then as one block: fixed-size copies stay
  // in line where a memset of the header was a call.
  int32_t frame[kFrameHeaderWords] = {};
  frame[kFrameCallerSegment] = in.caller ? in.caller->segmentKind : 0;
  frame[kFrameCallerOffset] = in.caller ? in.caller->execOffset : 0;
  frame[kFrameBackLink] = current >= 0 ? frameWord - current : frameWord + 1;
  frame[kFrameCodeOnStack] = in.codeOnStack;
  frame[kFrameLibraryKey] = in.libraryKey;
  frame[kFrameClassKey] = in.classKey;
  frame[kFrameLocalCount] = in.variables;
  frame[kFrameNargoutRequested] = in.nargoutRequested;
  frame[kFrameNarginCount] = in.narginCount;
  frame[kFrameReturnCount] = in.returnCount;
  frame[kFrameInlineNameCount] = in.inlineNames;
  frame[kFrameResumeCaller] = in.resumeCaller;
  frame[kFrameSandboxed] = in.caller && current >= 0 ? FrameAt(ctx, current)[kFrameSandboxed] : 0;
  frame[kFrameCurrentLine] = -1;
  frame[kFrameFunctionIndex] = in.codeOnStack ? -2 : -1;
  if (in.header && !in.definition && current >= 0 &&
      FrameAt(ctx, current)[kFrameDebugState] == kDebugStepInto &&
      !((in.header[kHeaderFlags] & kFlagHidden) && !ctx->privateAccess))
    frame[kFrameDebugState] = kDebugStopAtNextLine;
  // Where the names of the locals are.
  int32_t namesAt = in.names ? -1 : 0;
  if (in.names) {
    const auto* codeBase = reinterpret_cast<const char*>(CodeArea(ctx));
    const auto* dataBase = reinterpret_cast<const char*>(DataStack(ctx));
    if (in.names >= codeBase && in.names < codeBase + 2 * int64_t{ctx->codeSize})
      namesAt = static_cast<int32_t>((in.names - codeBase) / 2);
    else if (in.codeOnStack && in.names >= dataBase)
      namesAt = -static_cast<int32_t>(in.names - dataBase);
    if (namesAt == 0 || namesAt == -1) namesAt = -1;  // no usable place
  }
  if (in.inlineNames > 0) namesAt = 0;
  frame[kFrameNamesAt] = namesAt;
  std::memcpy(FrameAt(ctx, frameWord), frame, sizeof frame);
}

constexpr int kPlainCallMaxArgs = 16;

// The frame of the common call: a function with an ordinary header and no
// varargin or namedargin, given at most its inputs by position. Answers
// kNotPlain, having changed nothing, for every other call (and for every
// call that would fail other than for want of room), so that the general
// path decides and reports it; otherwise does what that path would, with
// the same blocks taken in the same order, without planning.
//
// With kCodeValue, the code runs from a code value lying just below the
// arguments (`header` inside its payload) that carries no saved value: the
// frame takes the value's entry's place, and the entry moves above the
// locals, as the planned frame of a code value has it. With kRefuseObjects,
// an object of a user class among the arguments is refused too.
//
// kArgs, when not -1, is the argument count known where the call is made
// (it equals nargin): the loops over the arguments then unroll.
template <bool kCodeValue = false, bool kRefuseObjects = false, int kArgs = -1>
[[gnu::always_inline]] inline int PushPlainFrame(InterpContext* ctx, const ExecPosition* caller,
                                                 const int16_t* header, int libraryKey,
                                                 int classKey, int nargout, int nargin,
                                                 bool resumeCaller, int32_t codeWord = 0) {
  if constexpr (kArgs >= 0) nargin = kArgs;
  const int flags = header[kHeaderFlags];
  const int inputs = header[kHeaderInputCount];
  const int outputs = header[kHeaderOutputCount];
  const int variables = header[kHeaderVariableCount];
  if (flags & (kFlagVarargin | kFlagNamedargin | kFlagDefinition)) return kNotPlain;
  if (nargin > inputs || nargin > kPlainCallMaxArgs) return kNotPlain;
  if (!(flags & kFlagVarargout) && nargout > outputs) return kNotPlain;
  // The areas and the tops, read once: the stores below would otherwise
  // make every later use read them again.
  int32_t* const types = TypeStack(ctx);
  const uint64_t* const data = DataStack(ctx);
  const int argsWord = ctx->typeTop - kEntryWords * nargin;
  const int frameWord = kCodeValue ? argsWord - kEntryWords : argsWord;
  const int64_t frameTop =
      frameWord + SlotOffset(variables) + (kCodeValue ? kEntryWords : 0);
  if (frameTop > ctx->typeCapacity) return kNotPlain;
  // The arguments' payloads lie in order below the data top: their total
  // places the first. A named argument, or two inputs sharing a slot, go the
  // general way.
  const int16_t* const inputSlots = header + kCodeHeaderWords;
  const int32_t* const args = types + argsWord;
  int64_t argUnits = 0;
  uint64_t given = 0;  // the slots below 64 that an argument goes to
  for (int i = 0; i < nargin; ++i) {
    const int32_t* e = args + kEntryWords * i;
    if (IsNamedMarker(e[0])) return kNotPlain;
    if (kRefuseObjects && IsListFamily(e[0]) && IsUserClassAux(e[2])) return kNotPlain;
    argUnits += e[1];
    const int slot = inputSlots[i];
    if (slot >= variables) return kNotPlain;
    if (static_cast<unsigned>(slot) < 64) {
      if ((given >> slot) & 1) return kNotPlain;
      given |= uint64_t{1} << slot;
    } else if (slot >= 64) {
      for (int j = 0; j < i; ++j)
        if (inputSlots[j] == slot) return kNotPlain;
    }
  }
  const int32_t frameData = ctx->dataUsed - static_cast<int32_t>(argUnits);

  // Each argument's block, filled as soon as it is taken, in the order of
  // the arguments: a later refusal gives back the blocks taken, whatever
  // they hold. A real scalar takes none: its cell will hold it.
  int32_t blocks[kPlainCallMaxArgs];
  uint64_t scalars[kPlainCallMaxArgs] = {};  // read only where blocks[i] says held
  const uint64_t* from = data + frameData;
  for (int i = 0; i < nargin; ++i) {
    ValueEntry e;
    std::memcpy(&e, args + kEntryWords * i, sizeof e);
    const uint64_t* payload = from;
    from += e.size;
    if (inputSlots[i] < 0) continue;  // an input written "~": the value is dropped
    if (e.flags == VAL_REAL && e.size == 1 && e.aux == 1) {
      blocks[i] = kSlotHeldScalar;
      scalars[i] = *payload;
      continue;
    }
    const int64_t cells = int64_t{kRecordCells} + e.size;
    const int status = cells > INT32_MAX ? kVarOverflow
                                         : AllocHeapCells(ctx, static_cast<int>(cells), &blocks[i]);
    if (status != kOk) {
      for (int u = 0; u < i; ++u)
        if (inputSlots[u] >= 0 && blocks[u] > 0) FreeHeapCell(ctx, blocks[u]);
      return status;
    }
    uint64_t* to = HeapBase(ctx) + blocks[i];
    WriteRecord(to, e.flags, e.size, e.aux, 0);
    if (e.size == 1) to[kRecordCells] = *payload;  // a scalar, the common argument
    else std::memcpy(to + kRecordCells, payload, 8 * size_t(e.size));
  }

  // Nothing can fail from here on. The header is written word by word where
  // the arguments' entries were (they are read): every word once, as
  // WriteFrameHeader would write it for this call.
  ValueEntry codeEntry{};
  if (kCodeValue) std::memcpy(&codeEntry, types + frameWord, sizeof codeEntry);
  const int current = ctx->currentFrame;
  const int nargoutRequested = nargout >= 0 ? nargout : (outputs > 0 ? -1 : -2);
  const int returnCount = (flags & kFlagVarargout) ? outputs - 1
                          : nargoutRequested < 0 ? 1 : nargoutRequested;
  const int32_t* below = current >= 0 ? types + current : nullptr;
  const bool stepInto = below != nullptr && below[kFrameDebugState] == kDebugStepInto &&
                        !((flags & kFlagHidden) && !ctx->privateAccess);
  const int32_t sandboxed = caller && below != nullptr ? below[kFrameSandboxed] : 0;
  // The names follow the header in the code area (or nowhere usable).
  int32_t namesAt = 0;
  if (codeWord > 0 && !(flags & kFlagNoNameTable)) {
    namesAt = codeWord + kCodeHeaderWords + inputs;
  } else if (const char* names = HeaderNames(header)) {
    const auto* codeBase = reinterpret_cast<const char*>(CodeArea(ctx));
    const auto* dataBase = reinterpret_cast<const char*>(data);
    namesAt = names >= codeBase && names < codeBase + 2 * int64_t{ctx->codeSize}
                  ? static_cast<int32_t>((names - codeBase) / 2)
              : kCodeValue && names >= dataBase ? -static_cast<int32_t>(names - dataBase)
                                                : -1;
    if (namesAt == 0 || namesAt == -1) namesAt = -1;
  }
  // Stored in place, word by word: built in a local array first, the header
  // was written twice.
  int32_t* const frame = types + frameWord;
  frame[kFrameCallerSegment] = caller ? caller->segmentKind : 0;
  frame[kFrameCallerOffset] = caller ? caller->execOffset : 0;
  frame[kFrameBackLink] = current >= 0 ? frameWord - current : frameWord + 1;
  frame[kFrameHandlerSegment] = 0;  // no handler
  frame[kFrameHandlerOffset] = 0;
  frame[kFrameHandlerKeep] = 0;
  frame[kFrameCodeOnStack] = kCodeValue;
  frame[kFrameSuspendSegment] = 0;  // not suspended
  frame[kFrameSuspendOffset] = 0;
  frame[kFrameLibraryKey] = libraryKey;
  frame[kFrameClassKey] = classKey;
  frame[kFrameLocalCount] = variables;
  frame[kFrameNargoutRequested] = nargoutRequested;
  frame[kFrameNarginCount] = nargin;
  frame[kFrameReturnCount] = returnCount;
  frame[kFrameInlineNameCount] = 0;
  frame[kFrameResumeCaller] = resumeCaller;
  frame[kFrameSandboxed] = sandboxed;
  frame[kFrameCurrentLine] = -1;
  frame[kFrameFunctionIndex] = kCodeValue ? -2 : -1;
  frame[kFrameDebugState] = stepInto ? kDebugStopAtNextLine : 0;
  frame[kFrameNamesAt] = namesAt;
  static_assert(kFrameNamesAt == kFrameHeaderWords - 1);
  // Every local starts undefined; the arguments' cells then get their
  // blocks or hold their scalars.
  for (int i = 0; i < variables; ++i) *SlotWord(frame, i) = kSlotUndefined;
  for (int i = 0; i < nargin; ++i) {
    if (inputSlots[i] < 0) continue;
    int32_t* const word = SlotWord(frame, inputSlots[i]);
    *word = blocks[i];
    if (blocks[i] == kSlotHeldScalar) std::memcpy(HeldScalarBytes(word), &scalars[i], 8);
  }
  ctx->typeTop = frameWord + static_cast<int>(SlotOffset(variables));
  ctx->dataUsed = frameData;
  if (kCodeValue) {
    std::memcpy(types + ctx->typeTop, &codeEntry, sizeof codeEntry);
    ctx->typeTop += kEntryWords;
  }
  ctx->currentFrame = frameWord;
  return kOk;
}

// Where the saved value of a code value of `units` payload units lies in
// it ({int16 code length, code, int16 text length, text}, then the record
// on an 8-byte boundary), or 0 when the value carries none.
int64_t SavedValueAt(const unsigned char* code, int32_t units) {
  int16_t codeLength, textLength;
  std::memcpy(&codeLength, code, 2);
  std::memcpy(&textLength, code + 2 + 2 * codeLength, 2);
  const int64_t savedAt = (4 + 2 * int64_t{codeLength} + textLength + 7) / 8 * 8;
  return savedAt + 16 <= 8 * int64_t{units} ? savedAt : 0;
}

// The plain frame of a code value (see PushPlainFrame), when its value
// carries no saved value; kNotPlain otherwise, having changed nothing.
int PushPlainCodeFrame(InterpContext* ctx, const ExecPosition* caller, int libraryKey,
                       int classKey, int nargout, int nargin, bool resumeCaller) {
  const int codeWord = ctx->typeTop - kEntryWords * (nargin + 1);
  if (nargin > kPlainCallMaxArgs || codeWord < 0) return kNotPlain;
  const int32_t* types = TypeStack(ctx);
  int64_t argUnits = 0;
  for (int w = codeWord + kEntryWords; w < ctx->typeTop; w += kEntryWords) argUnits += types[w + 1];
  const ValueEntry codeEntry = *EntryAtWord(ctx, codeWord);
  const auto* code = reinterpret_cast<const unsigned char*>(DataStack(ctx) + ctx->dataUsed - argUnits -
                                                            codeEntry.size);
  const auto* header = reinterpret_cast<const int16_t*>(code + 2);
  if (header[kHeaderFlags] & kFlagDefinition) return kNotPlain;
  if (SavedValueAt(code, codeEntry.size) > 0) return kNotPlain;
  return nargin == 1 ? PushPlainFrame<true, false, 1>(ctx, caller, header, libraryKey, classKey, nargout,
                                                     1, resumeCaller)
                     : PushPlainFrame<true>(ctx, caller, header, libraryKey, classKey, nargout, nargin,
                                            resumeCaller);
}

// Every other frame: the arguments are planned into their slots (named
// arguments, varargin, namedargin, code values, variables from a list).
// Kept out of line: its plan is large, and the plain call does not pay for it.
[[gnu::noinline]] int PushPlannedFrame(InterpContext* ctx, const ExecPosition* caller,
                                       const int16_t* header, int libraryKey, int classKey,
                                       int nargout, int nargin, bool codeOnStack,
                                       bool varsFromList, bool resumeCaller) {
  CallPlan plan;

  // The arguments' sources, in order, with the saved value of a code value first.
  const int argsWord = ctx->typeTop - kEntryWords * nargin;
  int32_t unit = ctx->dataUsed - static_cast<int32_t>(UnitsAbove(ctx, argsWord));
  int frameWord = argsWord;
  int32_t frameData = unit;  // where the data stack ends once the arguments are gone
  ValueEntry codeEntry{};
  // A constant definition returns its one value whether it is called by
  // name or as a code value.
  bool definition = header != nullptr && (header[kHeaderFlags] & kFlagDefinition) != 0;
  int narginTotal = nargin;
  if (codeOnStack) {
    frameWord = argsWord - kEntryWords;
    codeEntry = *EntryAtWord(ctx, frameWord);
    const auto* code = reinterpret_cast<const unsigned char*>(DataStack(ctx) + unit - codeEntry.size);
    header = reinterpret_cast<const int16_t*>(code + 2);
    definition = header[kHeaderFlags] & kFlagDefinition;
    const int64_t savedAt = SavedValueAt(code, codeEntry.size);
    if (!definition && savedAt > 0) {
      ListElementHeader saved = ReadRecord(code + savedAt);
      plan.sources[plan.sourceCount] = {saved.flags, saved.size, saved.aux, code + savedAt + 16};
      plan.names[plan.sourceCount++] = 0;
      ++narginTotal;
    }
  }
  // positional[i]: source of the i-th positional argument; place[i]: its
  // position among all entries, named markers and values included.
  int positional[kMaxArgs + 1], place[kMaxArgs + 1], named[kMaxArgs + 1];
  int p = 0, m = 0;
  const int firstEntry = plan.sourceCount;  // 1 when a saved value comes first
  if (plan.sourceCount == 1) {
    place[p] = 0;
    positional[p++] = 0;
  }
  for (int i = 0; i < nargin; ++i) {
    const int word = argsWord + kEntryWords * i;
    const ValueEntry* e = EntryAtWord(ctx, word);
    if (IsNamedMarker(e->flags)) {
      if (i + 1 >= nargin) return kIllegal;  // a marker without its value
      const int32_t valueUnit = unit;        // markers have no payload
      plan.sources[plan.sourceCount] = SourceOfEntry(ctx, word + kEntryWords, valueUnit);
      plan.names[plan.sourceCount] = e->aux;
      named[m++] = plan.sourceCount++;
      unit += EntryAtWord(ctx, word + kEntryWords)->size;
      ++i;
      continue;
    }
    plan.sources[plan.sourceCount] = SourceOfEntry(ctx, word, unit);
    plan.names[plan.sourceCount] = 0;
    place[p] = firstEntry + i;
    positional[p++] = plan.sourceCount++;
    unit += e->size;
  }

  int variables = 0;
  int inlineNames = 0;
  int narginCount = narginTotal - 2 * m;
  int nargoutRequested = nargout;
  int returnCount = 0;
  const char* names = nullptr;

  if (varsFromList) {
    // The variables are the elements of the list on top; their names are the
    // fields' names.
    frameWord = ctx->typeTop - kEntryWords;
    const ValueEntry list = *EntryAtWord(ctx, frameWord);
    if (!IsListFamily(list.flags) || (list.aux != LIST_PLAIN && list.aux != LIST_STRUCT))
      return kWrongType;
    frameData = ctx->dataUsed - list.size;
    const auto* at = reinterpret_cast<const unsigned char*>(DataStack(ctx) + frameData);
    const unsigned char* end = at + 8 * int64_t{list.size};
    for (; at < end; at += 8 * (kElementHeaderUnits + ReadRecord(at).size)) {
      if (plan.sourceCount > kMaxArgs) return kTooManyArgin;
      const ListElementHeader h = ReadRecord(at);
      plan.sources[plan.sourceCount] = {h.flags, h.size, h.aux, at + 16};
      plan.names[plan.sourceCount] = h.name;
      Target t{Target::kValue, plan.sourceCount, plan.sources[plan.sourceCount], 0, 0, h.size, 0};
      plan.targets[plan.targetCount++] = t;
      ++plan.sourceCount;
    }
    variables = inlineNames = plan.sourceCount;
    narginCount = 0;
    nargoutRequested = nargout >= 0 ? nargout : -2;
    returnCount = nargout >= 0 ? nargout : 1;
  } else if (header == nullptr || definition) {
    // Code without variables that returns one value (or script code).
    if (narginTotal > 0) return kTooManyArgin;
    if (nargout < 0) nargout = 1;
    if (definition && nargout != 1) return kTooManyArgout;
    nargoutRequested = nargout;
    returnCount = nargout;
    narginCount = 0;
  } else {
    if (const int status = PlanArguments(ctx, header, plan, positional, place, p, named, m, nargout))
      return status;
    variables = header[kHeaderVariableCount];
    names = HeaderNames(header);
    const int outputs = header[kHeaderOutputCount];
    nargoutRequested = nargout >= 0 ? nargout : (outputs > 0 ? -1 : -2);
    if (header[kHeaderFlags] & kFlagVarargout) returnCount = outputs - 1;
    else returnCount = nargoutRequested < 0 ? 1 : nargoutRequested;
  }

  // Room: the frame (and the code value's entry) on the type stack.
  const int slotsWords =
      static_cast<int>(inlineNames > 0 ? InlineTableWords(inlineNames) : SlotAreaWords(variables));
  const int64_t frameTop = int64_t{frameWord} + kFrameHeaderWords + slotsWords +
                           (codeOnStack ? kEntryWords : 0);
  if (frameTop > ctx->typeCapacity) return kStackOverflow;
  for (int t = 0; t < plan.targetCount; ++t)
    if (plan.targets[t].slot >= variables) return kTooManyArgin;
  if (const int status = AllocateTargets(ctx, plan)) return status;

  // Nothing can fail from here on.
  for (int t = 0; t < plan.targetCount; ++t) FillTarget(ctx, plan, plan.targets[t]);
  WriteFrameHeader(ctx, frameWord, ctx->currentFrame,
                   {caller, header, definition, libraryKey, classKey, variables,
                    nargoutRequested, narginCount, returnCount, inlineNames, codeOnStack,
                    resumeCaller, names});

  const auto slots = SlotsOf(FrameAt(ctx, frameWord));
  for (int i = 0; i < variables; ++i) slots[i] = kSlotUndefined;
  for (int t = 0; t < plan.targetCount; ++t) slots[plan.targets[t].slot] = plan.targets[t].block;
  if (inlineNames > 0) {
    char* nameTable = reinterpret_cast<char*>(FrameAt(ctx, frameWord) + SlotOffset(inlineNames));
    std::memset(nameTable, 0, size_t(kLocalNameBytes) * inlineNames);
    for (int i = 0; i < inlineNames; ++i) {
      const char* text = nullptr;
      int length = 0;
      if (plan.names[i] != 0 && GetIdentifierText(ctx, plan.names[i], &text, &length) == kOk)
        std::memcpy(nameTable + kLocalNameBytes * i, text, length > 32 ? 32 : length);
    }
  }
  // A variable without an argument of a varargin function gets its empty list
  // from the plan; every other slot stays undefined.
  ctx->typeTop = frameWord + kFrameHeaderWords + slotsWords;
  ctx->dataUsed = frameData;
  if (codeOnStack) {
    *EntryAtWord(ctx, ctx->typeTop) = codeEntry;
    ctx->typeTop += kEntryWords;
  }
  ctx->currentFrame = frameWord;
  return kOk;
}

}  // namespace

int PushCallFrame(InterpContext* ctx, const ExecPosition* caller, const int16_t* header,
                  int libraryKey, int classKey, int nargout, int nargin, bool codeOnStack,
                  bool varsFromList, bool resumeCaller) {
  if (varsFromList && (codeOnStack || nargin != 0)) return kIllegal;
  if (nargin < 0 || nargin > kMaxArgs) return kTooManyArgin;
  if (header != nullptr && !codeOnStack && !varsFromList) {
    const int status = PushPlainFrame(ctx, caller, header, libraryKey, classKey, nargout, nargin,
                                      resumeCaller);
    if (status != kNotPlain) return status;
  } else if (codeOnStack && FastPathsEnabled()) {
    const int status = PushPlainCodeFrame(ctx, caller, libraryKey, classKey, nargout, nargin,
                                          resumeCaller);
    if (status != kNotPlain) return status;
  }
  return PushPlannedFrame(ctx, caller, header, libraryKey, classKey, nargout, nargin, codeOnStack,
                          varsFromList, resumeCaller);
}

namespace {

// The frame just pushed for the function at `code` runs it: sandboxed or
// trusted as its header says, from its first instruction.
[[gnu::always_inline]] inline void StartFunctionFrame(InterpContext* ctx, int32_t code) {
  const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + code;
  int32_t* frame = FrameAt(ctx, ctx->currentFrame);
  if (header[kHeaderFlags] & kFlagSandboxTrust) frame[kFrameSandboxed] = 0;
  else if (header[kHeaderFlags] & kFlagSandboxed) frame[kFrameSandboxed] = 1;
  ctx->segmentKind = SEGMENT_CODE_AREA;
  ctx->segmentFlag = 0;
  ctx->execOffset = 2 * (code + HeaderWordsOf(header));
  ctx->errorFunction = -1;
}

}  // namespace

int EnterCompiledFunction(InterpContext* ctx, int index, int classKey, int nargout, int nargin,
                          const ExecPosition* caller, bool resumeCaller) {
  const int32_t* entry = FunctionEntry(ctx, index);
  const int32_t code = entry[kEntryCode];
  const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + code;
  const int status = PushCallFrame(ctx, caller, header, OwnerLibrary(entry), classKey, nargout, nargin,
                                   false, false, resumeCaller);
  if (status != kOk) return status;
  StartFunctionFrame(ctx, code);
  return kOk;
}

namespace {

// A block holding a copy of the argument whose entry is {flags, size, aux}
// and whose payload is at `payload`; 0 when the heap has none ready. Out of
// line: the scalar argument, held in its cell, never takes one, and its push
// keeps its values in registers without this path's call.
[[gnu::noinline]] int32_t ArgumentBlock(InterpContext* ctx, int32_t flags, int32_t size, int32_t aux,
                                        const uint64_t* payload) {
  const int64_t cells = int64_t{kRecordCells} + size;
  int32_t block = 0;
  if (cells > INT32_MAX || AllocHeapCells(ctx, static_cast<int>(cells), &block) != kOk) return 0;
  uint64_t* to = HeapBase(ctx) + block;
  WriteRecord(to, flags, size, aux, 0);
  std::memcpy(to + kRecordCells, payload, 8 * size_t(size));
  return block;
}

// The header of a frame that EnterWithOneArgument or EnterWithHeldArguments
// pushes for `nargin` arguments at word `frameWord`, every word where
// PushPlainFrame and StartFunctionFrame would put it.
[[gnu::always_inline]] inline int32_t* WriteEnteredHeader(InterpContext* ctx, int32_t* types, int frameWord,
                                                          const int16_t* header, int32_t code, int owner,
                                                          int nargout, int nargin) {
  const int flags = header[kHeaderFlags];
  const int inputs = header[kHeaderInputCount];
  const int outputs = header[kHeaderOutputCount];
  const int variables = header[kHeaderVariableCount];
  const int current = ctx->currentFrame;
  const int32_t* const below = CallerFrame(types, current);
  const int nargoutRequested = nargout >= 0 ? nargout : (outputs > 0 ? -1 : -2);
  int32_t* const frame = types + frameWord;
  frame[kFrameCallerSegment] = ctx->segmentKind;
  frame[kFrameCallerOffset] = ctx->execOffset;
  frame[kFrameBackLink] = current >= 0 ? frameWord - current : frameWord + 1;
  frame[kFrameHandlerSegment] = 0;  // no handler
  frame[kFrameHandlerOffset] = 0;
  frame[kFrameHandlerKeep] = 0;
  frame[kFrameCodeOnStack] = 0;
  frame[kFrameSuspendSegment] = 0;  // not suspended
  frame[kFrameSuspendOffset] = 0;
  frame[kFrameLibraryKey] = owner;
  frame[kFrameClassKey] = 0;
  frame[kFrameLocalCount] = variables;
  frame[kFrameNargoutRequested] = nargoutRequested;
  frame[kFrameNarginCount] = nargin;
  frame[kFrameReturnCount] = (flags & kFlagVarargout) ? outputs - 1
                             : nargoutRequested < 0   ? 1
                                                      : nargoutRequested;
  frame[kFrameInlineNameCount] = 0;
  frame[kFrameResumeCaller] = 0;
  // Sandboxed as the caller's frame is, unless the function's header says.
  frame[kFrameSandboxed] = (flags & kFlagSandboxTrust) ? 0
                           : (flags & kFlagSandboxed)  ? 1
                                                       : below[kFrameSandboxed];
  frame[kFrameCurrentLine] = -1;
  frame[kFrameFunctionIndex] = -1;
  frame[kFrameDebugState] = below[kFrameDebugState] == kDebugStepInto &&
                                    !((flags & kFlagHidden) && !ctx->privateAccess)
                                ? kDebugStopAtNextLine
                                : 0;
  frame[kFrameNamesAt] = (flags & kFlagNoNameTable) ? 0 : code + kCodeHeaderWords + inputs;
  return frame;
}

// Makes the frame just written at `frameWord`, with `variables` cells and
// its values beginning at data unit `frameData`, the current one, and the
// start of its code the position.
[[gnu::always_inline]] inline void MakeEnteredFrameCurrent(InterpContext* ctx, int frameWord, int variables,
                                                           int32_t frameData, int32_t code, const int16_t* header) {
  ctx->typeTop = frameWord + static_cast<int>(SlotOffset(variables));
  ctx->dataUsed = frameData;
  ctx->currentFrame = frameWord;
  ctx->segmentKind = SEGMENT_CODE_AREA;
  ctx->segmentFlag = 0;
  ctx->execOffset = 2 * (code + HeaderWordsOf(header));
  ctx->errorFunction = -1;
}

// The frame of the commonest call of all, one argument given to a plain
// function of any count of locals whose input has a slot of its
// own, pushed as PushPlainFrame pushes it, with the same block taken, and
// started as StartFunctionFrame starts it. Apart from the general push,
// whose loops and plan keep more values live than there are registers: here
// every word is computed where it is stored. kNotPlain, nothing changed,
// for every other case (and when the heap has no block ready), which the
// general push then makes.
// kHeld: the argument is a real scalar, held in its cell. That push calls
// nothing, so that its values stay in registers across it; an argument that
// takes a block has a push of its own, out of line, around the allocation.
template <bool kHeld>
[[gnu::always_inline]] inline int EnterWithOneArgument(InterpContext* ctx, int32_t code, int owner,
                                                       int nargout) {
  const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + code;
  const int flags = header[kHeaderFlags];
  const int inputs = header[kHeaderInputCount];
  const int outputs = header[kHeaderOutputCount];
  const int variables = header[kHeaderVariableCount];
  const int slot = header[kCodeHeaderWords];  // the first input's slot
  if (flags & (kFlagVarargin | kFlagNamedargin | kFlagDefinition)) return kNotPlain;
  if (inputs < 1 || slot < 0 || slot >= variables) return kNotPlain;
  if (!(flags & kFlagVarargout) && nargout > outputs) return kNotPlain;
  const int frameWord = ctx->typeTop - kEntryWords;
  if (frameWord + SlotOffset(variables) > ctx->typeCapacity) return kNotPlain;
  int32_t* const types = TypeStack(ctx);
  // The argument's entry, word by word: a copy of the record would go
  // through memory.
  const int32_t argFlags = types[frameWord], argSize = kHeld ? 1 : types[frameWord + 1],
                argAux = types[frameWord + 2];
  if (!kHeld && (IsNamedMarker(argFlags) || (IsListFamily(argFlags) && IsUserClassAux(argAux))))
    return kNotPlain;
  const int32_t frameData = ctx->dataUsed - argSize;
  const uint64_t* payload = DataStack(ctx) + frameData;
  // A real scalar, the commonest argument, is held in its cell: no block.
  int32_t block = kSlotHeldScalar;
  uint64_t scalar = 0;
  if constexpr (kHeld) {
    scalar = *payload;
  } else {
    block = ArgumentBlock(ctx, argFlags, argSize, argAux, payload);
    if (block <= 0) return kNotPlain;
  }

  // Nothing can fail from here on.
  int32_t* const frame = WriteEnteredHeader(ctx, types, frameWord, header, code, owner, nargout, 1);
  for (int i = 0; i < variables; ++i) *SlotWord(frame, i) = kSlotUndefined;
  int32_t* const word = SlotWord(frame, slot);
  *word = block;
  if constexpr (kHeld) std::memcpy(HeldScalarBytes(word), &scalar, 8);
  MakeEnteredFrameCurrent(ctx, frameWord, variables, frameData, code, header);
  return kOk;
}

// The template (quick_frames.h) made from the frame just pushed for a call
// of `nameId` from `library` with `nargin` arguments, each in a slot of its
// own (its inputs' slots the first of the header's), for the next such
// call. A start past the code is kept by no template.
void KeepTemplate(InterpContext* ctx, int32_t code, int nargin, int nargout, int nameId, int library) {
  EnteredFrameTemplate& t = KeptFrameOf(nameId);
  const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + code;
  const int flags = header[kHeaderFlags];
  // As unsigned, a negative offset is past any size.
  const uint64_t start = static_cast<uint64_t>(int64_t{ctx->execOffset});
  const bool startsInCode = (start & 1) == 0 && start / 2 < static_cast<uint64_t>(int64_t{ctx->codeSize});
  // Counts beyond a 16-bit word (no call's operands) keep no template.
  const bool countsFit = nargout >= INT16_MIN && nargout <= INT16_MAX;
  t.engine = startsInCode && countsFit ? ctx->engineSerial : 0;
  t.generation = ctx->nameGeneration;
  t.call = KeptCall(nameId, nargin, nargout);
  t.library = library;
  for (int k = 0; k < nargin; ++k) t.inputSlots[k] = header[kCodeHeaderWords + k];
  t.inheritsSandbox = !(flags & (kFlagSandboxTrust | kFlagSandboxed));
  t.hidden = (flags & kFlagHidden) != 0;
  t.startOffset = ctx->execOffset;
  std::memcpy(t.words, TypeStack(ctx) + ctx->currentFrame, sizeof t.words);
  t.words[kFrameDebugState] = 0;  // set per call from the frame below
}

// The one-argument push of a real scalar in full, and then the template
// made from the frame it pushed.
[[gnu::noinline]] int EnterAndKeepTemplate(InterpContext* ctx, int32_t code, int owner, int nargout, int nameId,
                                           int library) {
  const int status = EnterWithOneArgument<true>(ctx, code, owner, nargout);
  if (status != kOk) return status;
  KeepTemplate(ctx, code, 1, nargout, nameId, library);
  return kOk;
}

// The same push for kArgs arguments, every one a real scalar held in its
// cell (the top values, checked by the caller): the small functions of
// arithmetic take two or three, and some none. A function of its own
// rather than the one-argument push made general: that push, written for
// any count, compiled to more instructions for one.
template <int kArgs>
[[gnu::noinline]] int EnterWithHeldArguments(InterpContext* ctx, int32_t code, int owner, int nargout) {
  const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + code;
  const int flags = header[kHeaderFlags];
  const int inputs = header[kHeaderInputCount];
  const int outputs = header[kHeaderOutputCount];
  const int variables = header[kHeaderVariableCount];
  std::array<int, kArgs> slots;  // the inputs' slots
  for (int i = 0; i < kArgs; ++i) slots[i] = header[kCodeHeaderWords + i];
  if (flags & (kFlagVarargin | kFlagNamedargin | kFlagDefinition)) return kNotPlain;
  if (inputs < kArgs) return kNotPlain;
  for (int i = 0; i < kArgs; ++i) {
    if (slots[i] < 0 || slots[i] >= variables) return kNotPlain;
    for (int j = 0; j < i; ++j)
      if (slots[j] == slots[i]) return kNotPlain;
  }
  if (!(flags & kFlagVarargout) && nargout > outputs) return kNotPlain;
  const int frameWord = ctx->typeTop - kEntryWords * kArgs;
  if (frameWord + SlotOffset(variables) > ctx->typeCapacity) return kNotPlain;
  int32_t* const types = TypeStack(ctx);
  const int32_t frameData = ctx->dataUsed - kArgs;
  const uint64_t* payload = DataStack(ctx) + frameData;
  std::array<uint64_t, kArgs> scalars;
  for (int i = 0; i < kArgs; ++i) scalars[i] = payload[i];

  // Nothing can fail from here on.
  int32_t* const frame = WriteEnteredHeader(ctx, types, frameWord, header, code, owner, nargout, kArgs);
  for (int i = 0; i < variables; ++i) *SlotWord(frame, i) = kSlotUndefined;
  for (int i = 0; i < kArgs; ++i) {
    int32_t* const word = SlotWord(frame, slots[i]);
    *word = kSlotHeldScalar;
    std::memcpy(HeldScalarBytes(word), &scalars[i], 8);
  }
  MakeEnteredFrameCurrent(ctx, frameWord, variables, frameData, code, header);
  return kOk;
}

// The one-argument push of an argument that takes a block, and then the
// template made from the frame it pushed.
[[gnu::noinline]] int EnterWithOneBlockArgument(InterpContext* ctx, int32_t code, int owner, int nargout, int nameId,
                                                int library) {
  const int status = EnterWithOneArgument<false>(ctx, code, owner, nargout);
  if (status != kOk) return status;
  KeepTemplate(ctx, code, 1, nargout, nameId, library);
  return kOk;
}

// Any other plain call of EnterRememberedFunction, made by the general
// plain push.
[[gnu::noinline]] int EnterGeneralFrame(InterpContext* ctx, int32_t code, int owner, int nargin,
                                        int nargout) {
  const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + code;
  const ExecPosition caller{ctx->segmentKind, ctx->segmentFlag, ctx->execOffset};
  // An object of a user class among the arguments brings its class's
  // methods in: the general call decides.
  const int status = PushPlainFrame<false, true>(ctx, &caller, header, owner, 0, nargout, nargin, false, code);
  if (status != kOk) return kNotPlainCall;
  StartFunctionFrame(ctx, code);
  return kOk;
}

// Any call of EnterRememberedFunction but the one-argument pushes. Out of
// line, so that the one-argument push keeps its values in registers; and
// calling the pushes only, so that it saves no registers of its own: a
// call that the pushes of real scalars would refuse anyway (varargin, more
// arguments than inputs, other values) reaches the general push for a few
// tests.
[[gnu::noinline]] int EnterPlainFrame(InterpContext* ctx, int32_t code, int owner, int nargin, int nargout,
                                      int nameId, int library) {
  if (nargin > kKeptFrameMostArguments) return EnterGeneralFrame(ctx, code, owner, nargin, nargout);
  const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + code;
  const int16_t* const inputSlots = header + kCodeHeaderWords;
  bool plain = !(header[kHeaderFlags] & (kFlagVarargin | kFlagNamedargin | kFlagDefinition)) &&
               nargin <= header[kHeaderInputCount];
  for (int k = 0; k < nargin; ++k) plain = plain && inputSlots[k] >= 0;
  if (plain && nargin != 1 && TopAreRealScalars(ctx, nargin) &&
      (nargin == 0   ? EnterWithHeldArguments<0>(ctx, code, owner, nargout)
       : nargin == 2 ? EnterWithHeldArguments<2>(ctx, code, owner, nargout)
                     : EnterWithHeldArguments<3>(ctx, code, owner, nargout)) == kOk) {
    KeepTemplate(ctx, code, nargin, nargout, nameId, library);
    return kOk;
  }
  const int status = EnterGeneralFrame(ctx, code, owner, nargin, nargout);
  // A frame of arguments that take blocks is a template too: the general
  // push wrote every word as the pushes above write them (two inputs
  // sharing a slot it refuses; an input written "~", whose value is
  // dropped, has no slot, and no template).
  if (status == kOk && plain) KeepTemplate(ctx, code, nargin, nargout, nameId, library);
  return status;
}

}  // namespace

// Every push of EnterRememberedFunction but the one from a template: out of
// line, so that the push from a template calls nothing and saves no
// registers.
[[gnu::noinline]] int EnterRememberedInFull(InterpContext* ctx, int nameId, int nargin, int nargout) {
  const int library = CallingLibrary(TypeStack(ctx), ctx->currentFrame);
  const int index = RememberedFunction(ctx, nameId, library);
  if (index < 0 || nargin < 0 || nargin > kPlainCallMaxArgs) return kNotPlainCall;
  const int32_t* entry = FunctionEntry(ctx, index);
  const int32_t code = entry[kEntryCode];
  if (code <= 0) return kNotPlainCall;
  const int owner = OwnerLibrary(entry);
  // One argument, the most common count, has a push of its own.
  if (nargin == 1) {
    const int status = TopAreRealScalars(ctx, 1)
                           ? EnterAndKeepTemplate(ctx, code, owner, nargout, nameId, library)
                           : EnterWithOneBlockArgument(ctx, code, owner, nargout, nameId, library);
    if (status == kOk) return kOk;
  }
  return EnterPlainFrame(ctx, code, owner, nargin, nargout, nameId, library);
}

template <int kArgs>
bool EnterKeptFrameWithBlocks(InterpContext* ctx, const EnteredFrameTemplate& t) {
  static_assert(kArgs >= 1 && kArgs <= kKeptFrameMostArguments);
  const int argsWord = ctx->typeTop - kEntryWords * kArgs;
  if (!RoomForTemplateFrame(ctx, t, argsWord)) return false;
  // Everything is read before anything is taken or written.
  ValueEntry entries[kArgs];
  int64_t units = 0;
  for (int i = 0; i < kArgs; ++i) {
    ValueEntry& e = entries[i];
    std::memcpy(&e, TypeStack(ctx) + argsWord + kEntryWords * i, sizeof e);
    if (!PlainArgument(e)) return false;
    units += e.size;
  }
  const int32_t frameData = ctx->dataUsed - static_cast<int32_t>(units);
  // Each argument's block, taken in order as the general push takes them;
  // a real scalar is held in its cell.
  int32_t blocks[kArgs];
  uint64_t scalars[kArgs] = {};
  const uint64_t* from = DataStack(ctx) + frameData;
  for (int i = 0; i < kArgs; ++i) {
    const ValueEntry& e = entries[i];
    const uint64_t* const payload = from;
    from += e.size;
    if (e.flags == VAL_REAL && e.size == 1 && e.aux == 1) {
      blocks[i] = kSlotHeldScalar;
      scalars[i] = *payload;
      continue;
    }
    if (!CopyIntoNewBlock(ctx, e, payload, &blocks[i])) {
      for (int u = 0; u < i; ++u)
        if (blocks[u] > 0) FreeHeapCell(ctx, blocks[u]);
      return false;
    }
  }
  // Nothing can fail from here on: the room was checked.
  PushFrameFromTemplate<0>(ctx, t, argsWord, frameData, nullptr, ctx->execOffset);
  int32_t* const frame = TypeStack(ctx) + argsWord;
  for (int i = 0; i < kArgs; ++i) {
    int32_t* const word = SlotWord(frame, t.inputSlots[i]);
    *word = blocks[i];
    if (blocks[i] == kSlotHeldScalar) std::memcpy(HeldScalarBytes(word), &scalars[i], 8);
  }
  return true;
}
template bool EnterKeptFrameWithBlocks<1>(InterpContext*, const EnteredFrameTemplate&);
template bool EnterKeptFrameWithBlocks<2>(InterpContext*, const EnteredFrameTemplate&);
template bool EnterKeptFrameWithBlocks<3>(InterpContext*, const EnteredFrameTemplate&);

int EnterRememberedFunction(InterpContext* ctx, int nameId, int nargin, int nargout) {
  // At most three real scalars to a function called before with as many
  // and the same count of outputs, the commonest calls: the frame from its
  // template.
  if (EnterKeptFrame(ctx, nameId, nargin, nargout)) return kOk;
  return EnterRememberedInFull(ctx, nameId, nargin, nargout);
}

}  // namespace oxe
