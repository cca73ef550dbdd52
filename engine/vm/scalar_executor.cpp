// The scalar tier's one executor (scalar_steps.h): loops replayed
// (scalar_runs.h) and calls of scalar functions run without frames
// (scalar_calls.h), in one dispatch over the one step set.
#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/list_memory.h"
#include "engine/code/opcodes.h"
#include "engine/extensions/operator_records.h"
#include "engine/frames/reentry.h"
#include "engine/indexing/append_plans.h"
#include "engine/indexing/cell_edit.h"
#include "engine/indexing/references.h"
#include "engine/vm/scalar_call_resolution.h"
#include "engine/vm/scalar_calls.h"
#include "engine/vm/scalar_runs.h"
#include "engine/vm/scalar_variables.h"
#include "engine/tasks/user_break.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"
#include "engine/vm/vm_internal.h"

namespace oxe {
namespace {

// At least the type-stack words and the data units a frame of a scalar
// function and the values its instructions push take.
constexpr int64_t kTypeWordsPerLevel = SlotOffset(kBodyMaxLocals) + kEntryWords * (kBodyMaxRegisters + 2);
constexpr int64_t kDataUnitsPerLevel = kBodyMaxLocals + kBodyMaxRegisters + 2;

// How far on from the element record last reached a run walks by itself;
// further, or back, the records the context marks are nearer.
constexpr int64_t kRecordsWalkedInLine = 16;

// A function whose calls come to a statement the tier cannot run (a branch
// it decoded as abandoning the call) more than a few times takes that way
// often: from then on it is no scalar function, and its calls take their
// frames at once instead of running part of the way first. (The record
// lives in the thread's tier, which the executor holds.)
inline constexpr uint16_t kAbandonsBeforeFrames = 64;
[[gnu::noinline, gnu::cold]] void NoteAbandoned(const ScalarRun* function) {
  auto* const record = const_cast<ScalarRun*>(function);
  if (++record->abandoned >= kAbandonsBeforeFrames) record->usable = false;
}

// Whether the slots of a type test's builtin and of `not`, which its
// condition applies (kStepBodyPredicate), still hold them. (Out of line, as
// below.)
[[gnu::noinline]] bool PredicateStandsForItsBuiltins(const ScalarStep& step) {
  return StandsForBuiltin(realScalarPredicates.of[step.comparison]) &&
         (step.container == 0 || StandsForBuiltin(realScalarPredicates.logicalNot));
}

// The data units past a scalar's one each of the matrices a loop's call
// step gives (`places`: the run's containers, each a MatrixPlace first).
// Out of line: most calls give numbers only.
template <typename Place>
[[gnu::noinline]] int64_t MatrixUnits(const ScalarStep& call, const Place* places) {
  const uint8_t given[3] = {call.left, call.right, call.source};
  int64_t units = 0;
  for (int k = 0; k < call.container; ++k) {
    if ((given[k] & kMatrixArgument) == 0) continue;
    const MatrixPlace& m = places[given[k] & ~kMatrixArgument];
    units += m.rows * m.columns - 1;
  }
  return units;
}

enum class Entry : uint8_t { kLoop, kLoopWithCalls, kCall };

// The one executor of the tier: a loop's body replayed (`kLoop`, or
// `kLoopWithCalls` when it has call steps) or a call of a function's body
// made from the loop (`kCall`). A call step of a loop enters its callee's
// steps in the same dispatch, as a call step of a function does; the
// arithmetic and store steps are the same for both. A loop without calls
// calls nothing while it replays, so its checks are made once, in line, and
// its state (the range, the poll counts, the frame) stays in registers; a
// loop with calls repeats them after each call of anything but a scalar
// function, in one binding kept out of line. (Each entry is made apart, so
// that each keeps what it knows out of the steps' registers.)
//
// A call's levels count the instructions the calls would have counted
// toward the poll, from `counted`: straight on up to `countLimit`, past it
// a poll after the instruction, which only a call made from the loop
// itself asks (for a loop's call the limit leaves room for the rest of its
// pass, which goes on without a poll); a call that cannot go on is
// abandoned, having written only its own doubles.
template <Entry kEntry>
auto Execute(InterpContext* ctx, ScalarTier* cache, const ScalarRun& run, const ScalarRunSetting& setting,
             int pollCount, const CallStart* start) {
  constexpr bool kLoop = kEntry != Entry::kCall;
  constexpr bool kCalls = kEntry == Entry::kLoopWithCalls;
  constexpr bool kFunctions = kEntry != Entry::kLoop;
  constexpr ReplayEnd kRefused{nullptr, 0};
  // A loop's run counts itself here; a call's was counted by RunScalarCall
  // before it found the callee.
  if constexpr (kCalls) ++cache->runSerial;
  // Everything the instructions would check, before anything changes.
  // A pass that may reach the break poll: a loop without calls watches for
  // it from the start.
  bool watchFromStart = false;
  if constexpr (kLoop) {
    if (pollCount + run.mostCounted > setting.skipLimit) {
      if (kEntry != Entry::kLoop || setting.skipLimit < 0 || pollCount > setting.skipLimit + 1 || !run.watchable ||
          ctx->breakAnswersToReplay > 0)
        return kRefused;
      watchFromStart = true;
    }
    if ((run.site - setting.begin) + run.firstJump < 0 || setting.end - run.site <= run.lastJump) return kRefused;
    if (run.yields && setting.yieldOnBackwardJump) return kRefused;
  }
  // The elements and fields the run holds, where they lie; each variable's
  // own value (no link), a real matrix with elements or a structure whose
  // field is a real scalar.
  // (A matrix's place is what a call step gives a callee's matrix input.)
  struct Held : MatrixPlace {
    uint64_t* cell;       // the variable's cell (a matrix's record, which an append changes)
    int64_t spare;        // units the cell holds past its record
    const ScalarRun* function;  // a function value's scalar function
  } held[kRunMaxContainers];
  // More of a list's, cell array's or structure array's elements (`aux`),
  // each a group of `group` records: its slot word and block, where its
  // first record lies and the one last reached (`reached`, record
  // `reachedIndex`; in units from the cell's start), where its last element
  // begins and where the run of empty records that ends it begins (-1 each
  // when not known), as list_memory.h keeps them for the instructions;
  // whether the run wrote into it. (Apart from Held, which the other steps
  // index.)
  struct Elements {
    int32_t* slot;
    int32_t block, aux;
    int64_t group, first, reachedIndex, reached, last, emptyFrom;
    bool written;
  } elements[kRunMaxContainers];
  int32_t* frame = nullptr;
  uint64_t* row = nullptr;
  // The range's start, step and count stay as they are while the run
  // replays; the count taken so far is kept here, and so are the values of
  // the variables the run stores into: both are written back when the run
  // ends (or calls), which is where anything can next read them. A variable
  // not stored in this replay is written back as it was read, bit for bit.
  double rangeStart = 0, rangeStep = 0, rangeCount = 0, rangeTaken = 0;
  uint32_t storable = 0;
  if constexpr (kLoop)
    for (int j = 0; j < run.variableCount; ++j) storable |= uint32_t{run.storable[j]} << j;
  double values[kRunValueCount];
  unsigned char* doubles[kRunMaxVariables];  // where each variable's value lies (a logical's byte)
  // Where variable j's value lies, as bind finds it; null when it is not of
  // the run's kind (a real scalar, or a logical scalar for a logical one).
  auto placeOf = [&](int j) __attribute__((always_inline)) -> unsigned char* {
    const int v = run.variables[j];
    if (run.logical[j]) return LogicalScalarAt(ctx, setting.variableFrame, v);
    return run.storable[j] ? StorableScalarAt(ctx, setting.variableFrame, v)
                           : RealScalarAt(ctx, setting.variableFrame, v);
  };
  // The variables' values read into the run, a logical's as 0 or 1.
  auto readVariables = [&]() __attribute__((always_inline)) {
    for (int j = 0; j < run.variableCount; ++j)
      values[kFirstVariableValue + j] = run.logical[j] ? double(*doubles[j] != 0) : ReadScalarAt(doubles[j]);
  };
  // Where bind found the areas, for the check after a call.
  const void* boundAt[3] = {};
  // A list's (a row of them), a cell array's or a structure array's
  // elements: the record last reached and the empty run from what
  // list_memory.h remembers of the cell, else its first element.
  auto bindElements = [&](Held& h, Elements& e, int32_t* slot, int32_t block, uint32_t blockCells,
                          const ListElementHeader& record) __attribute__((noinline)) -> bool {
    if ((record.flags & VAL_REF) != 0 || !IsListFamily(record.flags)) return false;
    auto* cell = reinterpret_cast<unsigned char*>(HeapBase(ctx) + block);
    unsigned char* payload = cell + 8 * kVariableRecordCells;
    ElementVector vector;
    int32_t records = 0, last = -1;
    if (record.aux == LIST_PLAIN) {
      Designated d;
      d.flags = record.flags, d.size = record.size, d.aux = record.aux, d.payload = payload, d.block = block;
      HeldListRecords(ctx, d, 1, &records, &last);
    }
    if (!ReadElementVector(record.aux, payload, record.size, records, &vector) || vector.group > kMostAppendedFields)
      return false;
    const int64_t first = ((record.aux == LIST_PLAIN ? payload : NextElementRecord(payload)) - cell) / 8;
    h = Held{nullptr, vector.dims[0], vector.dims[1], reinterpret_cast<uint64_t*>(cell),
             int64_t{blockCells} - kVariableRecordCells - record.size, nullptr};
    e = Elements{slot, block, record.aux, vector.group, first, 0, first, -1, -1, false};
    if (const ReachedRecord* r = ReachedInList(ctx, block, record.size)) {
      e.reachedIndex = r->index;
      e.reached = r->at;
      e.emptyFrom = r->emptyFrom;
    }
    if (record.aux == LIST_PLAIN) e.last = last;
    else if (RememberedListRecords(ctx, block, 0, record.size) == vector.numel * vector.group)
      e.last = ctx->listMemory.last;
    return true;
  };
  // What the run knows of the cells it wrote, remembered as the
  // instructions remember it (list_memory.h).
  auto syncElements = [&]() __attribute__((noinline)) {
    ForgetListMemory(ctx);
    for (int j = 0; j < run.containerCount; ++j) {
      const Held& h = held[j];
      Elements& e = elements[j];
      if (run.containers[j].field != kElementsField || !e.written) continue;
      const int32_t units = ReadElementHeader(h.cell).size;
      const int64_t records = h.rows * h.columns * e.group;
      if (e.reachedIndex < records) {
        RememberReached(ctx, e.block, units, static_cast<int32_t>(e.reachedIndex), static_cast<int32_t>(e.reached));
        if (ctx->reachedRecord.block == e.block) ctx->reachedRecord.emptyFrom = static_cast<int32_t>(e.emptyFrom);
      }
      const int64_t last = e.reachedIndex == records - e.group ? e.reached : e.last;
      if (last >= 0 && records <= INT32_MAX)
        RememberList(ctx, e.block, 0, units, static_cast<int32_t>(records), static_cast<int32_t>(last));
      e.written = false;
    }
  };
  bool elementsWritten = false;
  // What the run's calls last resolved to.
  ResolvedCall resolved;
  // Where everything the run works on lies, and the variables' values:
  // found at the start and again after each call, which may have changed
  // or moved any of it. False when anything is not the plain case.
  // The operators the extension instructions stand for are checked again
  // after a call only when it may have changed them (the tables, a record's
  // selector, the frame's sandbox).
  int refusedBy = -1;  // the variable that held no real scalar, when bind found one
  auto bind = [&](bool checkOperators) -> bool {
    if (!RoomForScalars(ctx, run.room)) return false;
    if (checkOperators)
      for (int k = 0; k < run.operatorCallCount; ++k)
        if (ScalarOperatorOfInstruction(ctx, run.operatorCalls[k]) != run.operatorOpcodes[k]) return false;
    if (run.hasLines) {
      if (!setting.plainLines || ctx->currentFrame < 0) return false;
      frame = TypeStack(ctx) + ctx->currentFrame;
      if (frame[kFrameDebugState] != 0) return false;
    }
    if (run.steps[0].kind == kStepRange || run.steps[0].kind == kStepRangeLine) {
      if (ctx->typeTop - setting.valuesStart < kEntryWords) return false;
      row = RealRowOnTop(ctx);
      if (row == nullptr) return false;
    }
    for (int j = 0; j < run.variableCount; ++j) {
      doubles[j] = placeOf(j);
      if (doubles[j] == nullptr) {
        if (!run.logical[j] && RealScalarAt(ctx, setting.variableFrame, run.variables[j]) == nullptr)
          refusedBy = run.variables[j];
        return false;
      }
    }
    for (int j = 0; j < run.containerCount; ++j) {
      const RunContainer& c = run.containers[j];
      const int frameWord = setting.variableFrame;
      if (frameWord < 0) return false;
      const int32_t* f = TypeStack(ctx) + frameWord;
      if (static_cast<uint32_t>(c.variable) >= static_cast<uint32_t>(f[kFrameLocalCount])) return false;
      const int32_t block = *SlotWord(f, c.variable);
      if (block <= 0 || block >= ctx->heapCells) return false;
      const uint32_t blockCells = HeapHeaderAt(ctx, block - 1) & kHeapSizeMask;
      auto* cell = reinterpret_cast<unsigned char*>(HeapBase(ctx) + block);
      const ListElementHeader record = ReadElementHeader(cell);
      if (record.size < 0 || kVariableRecordCells + int64_t{record.size} > blockCells) return false;
      if (c.field == kCodeValueField) {
        // A function value whose code is a scalar function's, run without a
        // frame (or, with such calls off, by the instructions).
        const VariableCode code = CodeOfVariable(ctx, frameWord, c.variable);
        if (!gScalarCallsEnabled || code.header == nullptr) return false;
        const ScalarRun* const function = FindFunction(ctx, cache, code.header, code.end);
        // (A call of a value gives its callee no matrix.)
        if (function == nullptr || function->matrixArguments != 0) return false;
        held[j] = {{nullptr, 0, 0}, nullptr, 0, function};
        continue;
      }
      unsigned char* payload = cell + 8 * kVariableRecordCells;
      if (c.field == kElementsField) {
        if (!bindElements(held[j], elements[j], SlotWord(TypeStack(ctx) + frameWord, c.variable), block, blockCells,
                          record))
          return false;
        continue;
      }
      if (c.field == 0) {
        if (record.flags != VAL_REAL || record.aux <= 0) return false;
        held[j] = {{payload, record.size / record.aux, record.aux}, reinterpret_cast<uint64_t*>(cell),
                   int64_t{blockCells} - kVariableRecordCells - record.size, nullptr};
        continue;
      }
      if (!IsListFamily(record.flags) || record.aux != LIST_STRUCT || !IsIdentifier(ctx, c.field)) return false;
      const unsigned char* end = payload + 8 * int64_t{record.size};
      unsigned char* field = nullptr;
      for (unsigned char* r = payload; r + 16 <= end; r = const_cast<unsigned char*>(NextElementRecord(r)))
        if (ReadElementHeader(r).name == c.field) {
          field = r;
          break;
        }
      if (field == nullptr || !IsRealScalarRecord(field)) return false;
      held[j] = {{field + 8 * kElementHeaderUnits, 1, 1}, nullptr, 0, nullptr};
    }
    readVariables();
    if constexpr (kCalls) {
      boundAt[0] = HeapBase(ctx);
      boundAt[1] = TypeStack(ctx);
      boundAt[2] = DataStack(ctx);
    }
    return true;
  };
  // After a plain call that left the tables bind reads as they were, what
  // bind found holds still when no area has moved and each variable's value
  // still lies where bind found it, as a real scalar (a call may store into
  // any of them, in place or anew): only the values are read again. False
  // when that is not plain to see (elements and fields too): bind then finds
  // everything again.
  auto stillBound = [&]() -> bool {
    if (run.containerCount != 0 || !RoomForScalars(ctx, run.room)) return false;
    if (HeapBase(ctx) != boundAt[0] || TypeStack(ctx) != boundAt[1] || DataStack(ctx) != boundAt[2])
      return false;
    if (run.hasLines && frame[kFrameDebugState] != 0) return false;
    if (row != nullptr && RealRowOnTop(ctx) != row) return false;
    for (int j = 0; j < run.variableCount; ++j)
      if (placeOf(j) != doubles[j]) return false;
    readVariables();
    return true;
  };
  // The range's values where bind found its row. (Kept out of bind, which
  // a run with calls does not inline, so that the steps keep them in
  // registers.)
  auto readRange = [&]() __attribute__((always_inline)) {
    if (row == nullptr) return;
    std::memcpy(&rangeStart, row, sizeof rangeStart);
    std::memcpy(&rangeStep, row + 1, sizeof rangeStep);
    std::memcpy(&rangeCount, row + 2, sizeof rangeCount);
    std::memcpy(&rangeTaken, row + 3, sizeof rangeTaken);
  };
  // What the run keeps aside, written where the instructions keep it.
  auto writeBack = [&]() __attribute__((always_inline)) {
    if (elementsWritten) {
      syncElements();
      elementsWritten = false;
    }
    if (row != nullptr) std::memcpy(row + 3, &rangeTaken, sizeof rangeTaken);
    for (uint32_t left = storable; left != 0; left &= left - 1) {
      const int j = std::countr_zero(left);
      const double x = values[kFirstVariableValue + j];
      if (run.logical[j]) *doubles[j] = x != 0;
      else WriteScalarAt(doubles[j], x);
    }
  };
  ReplayEnd result;
  bool called = false;
  bool dropRun = false;
  if constexpr (kLoop) {
    if (!bind(true)) {
      ReplayEnd refused = kRefused;
      refused.refusedBy = refusedBy;
      return refused;
    }
    readRange();
    std::memcpy(values + kFirstConstantValue, run.constants, sizeof(double) * kRunMaxConstants);
  }

  // The calls in progress: the level of the innermost, the values it works
  // on, the locals it gave a value, and the last callee's result (kept out
  // of memory while the call goes on).
  ScalarLevel* level = cache->levels;
  ScalarLevel* deepest = level;
  double* const valuesEnd = cache->values + kScalarValueRoom;
  double* v = values;
  uint64_t set = 0;
  double returned = 0;
  int counted = 0;
  int countLimit = 0;
  int answers = 0;  // the host's answers to polls, all no but perhaps the last
  bool lastAnswer = false;
  // A loop's call step while its callee runs, and the poll count before it.
  const ScalarStep* callStep = nullptr;
  int callStart = 0;
  // Where the pass's count stood before the first call of the statement in
  // progress (the callees' instructions add to it).
  int statementPassStart = 0;
  // The levels whose frames, and the values their instructions push, the
  // stacks surely have room for, `pushed` scalars (the arguments the
  // stacks do not hold yet) taken first. Deeper, the instructions might
  // fail for lack of room, and a call run without frames must not succeed
  // where they fail (nor ask the host a question they never reach): it is
  // abandoned before it enters a level beyond them, and the instructions
  // find out. (After a host refuses to grow the block, the call that ran
  // out of room runs anew, and its callee might need no level more.)
  auto levelsWithRoom = [&](int64_t pushed) __attribute__((always_inline)) {
    return std::min((ctx->typeCapacity - int64_t{ctx->typeTop} - int64_t{kEntryWords} * pushed) / kTypeWordsPerLevel,
                    (ctx->dataCapacity - int64_t{ctx->dataUsed} - pushed) / kDataUnitsPerLevel);
  };
  // The host's answer to a poll, asked only from a call the loop makes
  // itself; false when the call must be abandoned. Nothing changes between
  // polls but the call's own doubles: the state before the poll is the
  // state at the start.
  auto poll = [&]() __attribute__((noinline)) -> bool {
    if constexpr (kLoop) return false;
    const Watched watched = Watched::Of(ctx);
    if (ctx->breakPoll != nullptr) {
      ++answers;
      lastAnswer = ctx->breakPoll(ctx->breakPollData);
      if (lastAnswer) return false;
    }
    return ctx->deferredCount <= 0 && ctx->taskList == 0 && ctx->pendingError <= 0 && PlainLines(ctx) &&
           Watched::Of(ctx) == watched;
  };
  // The instructions a step counts, one by one toward the poll as the
  // loop counts them. False when the call must be abandoned.
  auto count = [&](int n) __attribute__((always_inline)) -> bool {
    if (counted + n <= countLimit + 1) {
      counted += n;
      return true;
    }
    for (int k = 0; k < n; ++k) {
      if (counted <= countLimit) {
        ++counted;
        continue;
      }
      if (!poll()) return false;
      counted = 0;
    }
    return true;
  };
  // Enters `f` with its first `n` inputs taken from `from`, at `at`.
  auto enter = [&](const ScalarRun* f, int fOwner, const void* from, int n, double* at, int nargout = 1)
                   __attribute__((always_inline)) {
    double* const constants = at + f->localCount + kBodyMaxRegisters;
    for (int k = 0; k < f->constantCount; ++k) constants[k] = f->constants[k];
    uint64_t given = 0;
    for (int k = 0; k < n; ++k) {
      std::memcpy(&at[f->inputSlots[k]], static_cast<const char*>(from) + 8 * k, sizeof(double));
      given |= uint64_t{1} << f->inputSlots[k];
    }
    level->function = f;
    level->values = at;
    level->owner = fOwner;
    level->nargin = n;
    level->nargout = nargout;
    return given;
  };
  // The level of `callee`, called by the step `call` whose instructions
  // count up to `before` (polling past `limit`), entered with `arguments`,
  // the stacks having room for `room` levels; the callee's steps are next.
  auto enterLevel = [&](const ScalarStep* call, const ScalarRun* callee, int owner, int64_t room, int before,
                        int limit, const double* arguments, int n, int nargout) __attribute__((always_inline)) {
    level = cache->levels;
    deepest = level + (std::min<int64_t>(kScalarMaxDepth, room) - 1);
    counted = before + 1;
    countLimit = limit;
    callStep = call;
    callStart = before;
    set = enter(callee, owner, arguments, n, cache->values, nargout);
    v = cache->values;
  };
  // The end of a function's straight run: the locals it loads have values,
  // its stores give them.
  auto endRun = [&](const ScalarStep* at) __attribute__((always_inline)) {
    if ((at->reads & ~set) != 0) return false;
    set |= at->stores;
    return true;
  };

  // The record of field `fieldAt` (0 for a list's or a cell array's
  // element) of element `p` of the elements `h`, walked to from the record
  // last reached, which becomes the element's first; -1 when the records
  // do not add up to the elements (the instructions then say so). A record
  // before the one last reached, or far after it, is reached as the
  // instructions reach it, from the nearest one the context knows.
  auto reachElement = [&](Held& h, Elements& e, int64_t p, int64_t fieldAt) __attribute__((always_inline)) -> int64_t {
    const uint64_t* const cell = h.cell;
    const ListElementHeader root = ReadElementHeader(cell);
    const int64_t used = kVariableRecordCells + int64_t{root.size};
    const int64_t index = p * e.group;
    if (e.reachedIndex > index || index - e.reachedIndex > kRecordsWalkedInLine) {
      e.reachedIndex = 0, e.reached = e.first;
      auto* const bytes = reinterpret_cast<unsigned char*>(const_cast<uint64_t*>(cell));
      Designated list;
      list.flags = root.flags, list.size = root.size, list.aux = root.aux;
      list.payload = bytes + 8 * kVariableRecordCells;
      list.block = e.block;
      if (const unsigned char* r = ReachHeldRecord(ctx, list, bytes + 8 * e.first, index); r != nullptr)
        e.reachedIndex = index, e.reached = (r - bytes) / 8;
    }
    while (e.reachedIndex < index && e.reached < used) {
      e.reached += kElementHeaderUnits + int64_t{ReadElementHeader(cell + e.reached).size};
      ++e.reachedIndex;
    }
    int64_t at = e.reached;
    for (int64_t f = 0; f < fieldAt && at < used; ++f)
      at += kElementHeaderUnits + int64_t{ReadElementHeader(cell + at).size};
    if (at + kElementHeaderUnits > used ||
        at + kElementHeaderUnits + int64_t{ReadElementHeader(cell + at).size} > used ||
        ReadElementHeader(cell + at).size < 0) {
      e.reachedIndex = 0, e.reached = e.first;
      return -1;
    }
    return at;
  };
  // The real scalar x in the record at `at` in place: over one unit of
  // data, or into an empty record from which only empty records follow.
  // False, nothing changed, for any other.
  auto writeInPlace = [&](Held& h, Elements& e, int64_t at, double x) __attribute__((always_inline)) -> bool {
    uint64_t* const cell = h.cell;
    ListElementHeader r = ReadElementHeader(cell + at);
    if (r.size == 0) {
      if (e.emptyFrom < 0 || e.emptyFrom > at || h.spare < 1) return false;
      ListElementHeader root = ReadElementHeader(cell);
      cell[kVariableRecordCells + int64_t{root.size}] = 0;
      root.size += 1;
      std::memcpy(cell, &root, sizeof root);
      h.spare -= 1;
      e.emptyFrom = at + kElementHeaderUnits + 1;
      if (e.last > at) e.last += 1;
    } else if (r.size != 1) {
      return false;
    }
    r.flags = VAL_REAL;
    r.size = 1;
    r.aux = 1;
    std::memcpy(cell + at, &r, sizeof r);
    std::memcpy(cell + at + kElementHeaderUnits, &x, sizeof x);
    return true;
  };
  // A group of records appended to the elements `h` of a vector, within
  // the spare room (the cell moved to a larger block when it has too
  // little): empty ones but for field `fieldAt`, the real scalar x, named
  // as the first element's in a structure array; an empty cell array grows
  // to a row when `emptyGrowsToRow`. False, no value changed, when it is
  // not that plain.
  auto append = [&](Held& h, Elements& e, int64_t fieldAt, double x, bool emptyGrowsToRow) __attribute__((always_inline)) -> bool {
    int32_t dims[2] = {static_cast<int32_t>(h.rows), static_cast<int32_t>(h.columns)}, longer[2] = {1, dims[1] + 1};
    if (e.aux != LIST_PLAIN && !LongerVector(dims, emptyGrowsToRow, longer)) return false;
    const int64_t units = kElementHeaderUnits * e.group + 1;
    if (h.spare < units) {
      // The cell moves to a block with room, as large as the instructions'
      // growth makes it: by the empty element first (a cell of one at
      // once), then by its value.
      const int64_t used = kVariableRecordCells + int64_t{ReadElementHeader(h.cell).size};
      int32_t block = e.block;
      if (MoveCellToRoomierBlock(ctx, &block, used + (emptyGrowsToRow ? units - 1 : units)) != kOk) return false;
      *e.slot = block;
      e.block = block;
      h.cell = HeapBase(ctx) + block;
      h.spare = CellBlockCells(ctx, block) - used;
      if (h.spare < units) return false;
    }
    uint64_t* const cell = h.cell;
    ListElementHeader root = ReadElementHeader(cell);
    const int64_t used = kVariableRecordCells + int64_t{root.size};
    uint64_t* to = cell + used;
    if (e.aux != LIST_STRUCT_ARRAY) {
      const ListElementHeader r{VAL_REAL, 1, 1, 0};
      std::memcpy(to, &r, sizeof r);
      std::memcpy(to + kElementHeaderUnits, &x, sizeof x);
    }
    int64_t named = e.first;  // the first element's record of the same field
    for (int64_t f = 0; f < e.group && e.aux == LIST_STRUCT_ARRAY; ++f) {
      const bool given = f == fieldAt;
      const ListElementHeader name = ReadElementHeader(cell + named);
      const ListElementHeader r{VAL_REAL, given ? 1 : 0, given ? 1 : 0, name.name};
      named += kElementHeaderUnits + int64_t{name.size};
      std::memcpy(to, &r, sizeof r);
      to += kElementHeaderUnits;
      if (given) std::memcpy(to++, &x, sizeof x);
    }
    root.size += static_cast<int32_t>(units);
    std::memcpy(cell, &root, sizeof root);
    // The dims element's values follow its header and its int32 head (a
    // structure array's field count after them stays).
    if (e.aux != LIST_PLAIN)
      std::memcpy(reinterpret_cast<unsigned char*>(cell + kVariableRecordCells) + 32, longer, sizeof longer);
    h.rows = longer[0];
    h.columns = longer[1];
    h.spare -= units;
    e.last = used;
    if (e.emptyFrom >= 0) e.emptyFrom = used + units;
    return true;
  };
  // The place of field `field` in a structure array's group, from its
  // first element's names; -1 when it has none of that name.
  auto fieldOf = [&](const Held& h, const Elements& e, int field) -> int64_t {
    int64_t r = e.first;
    for (int64_t f = 0; f < e.group; ++f) {
      const ListElementHeader record = ReadElementHeader(h.cell + r);
      if (record.name == field) return f;
      r += kElementHeaderUnits + int64_t{record.size};
    }
    return -1;
  };
  // c{i} = x, c(i) = {x} (kStepWriteElement) and r(i).f = x
  // (kStepWriteElementField), as the element step and the store through the
  // reference do them (or the assignment of a cell of one): the record
  // takes the value in place when it has one unit of data already, or none
  // where only empty records follow it to the end of the cell (they move up
  // by a unit of zeros, which reads the same); an element just past the end
  // of a vector is appended, a structure array's as a group of empty fields
  // named as the first element's, the one written given the value. False,
  // no value changed, for anything else, which the instructions do from the
  // start of the statement. (Out of line: in line, its registers crowd the
  // other steps' out.)
  auto writeElement = [&](const ScalarStep& at) __attribute__((noinline)) -> bool {
    Held& h = held[at.container];
    Elements& e = elements[at.container];
    const bool field = at.kind == kStepWriteElementField;
    if (field ? e.aux != LIST_STRUCT_ARRAY : e.aux == LIST_STRUCT_ARRAY || (at.jumpWhenTrue && e.aux != LIST_CELL))
      return false;
    const double i = values[at.left];
    const int64_t numel = h.rows * h.columns;
    if (!(i >= 1 && i <= double(numel + 1))) return false;
    const auto p = static_cast<int64_t>(i) - 1;
    if (double(p + 1) != i) return false;
    // The field's place in a group, from the first element's names.
    const int64_t fieldAt = field ? fieldOf(h, e, at.function) : 0;
    if (fieldAt < 0) return false;
    if (p < numel) {
      const int64_t record = reachElement(h, e, p, fieldAt);
      if (record < 0 || !writeInPlace(h, e, record, values[at.source])) return false;
    } else if (!append(h, e, fieldAt, values[at.source], !at.jumpWhenTrue)) {
      // (A list stays a row; a cell of one given to a list is left to the
      // instructions, above.)
      return false;
    }
    e.written = true;
    elementsWritten = true;
    return true;
  };

  // c{i} of a list or a cell array into `target`: the element, reached as a
  // write reaches it, when it is a real scalar within the elements. False,
  // nothing read, for any other.
  auto readElement = [&](const ScalarStep& at) __attribute__((noinline)) -> bool {
    Held& h = held[at.container];
    Elements& e = elements[at.container];
    if (e.aux != LIST_PLAIN && e.aux != LIST_CELL) return false;
    const double i = values[at.left];
    if (!(i >= 1 && i <= double(h.rows * h.columns))) return false;
    const auto p = static_cast<int64_t>(i) - 1;
    if (double(p + 1) != i) return false;
    const int64_t record = reachElement(h, e, p, 0);
    if (record < 0 || !IsRealScalarRecord(h.cell + record)) return false;
    std::memcpy(&values[at.target], h.cell + record + kElementHeaderUnits, sizeof(double));
    return true;
  };

  // Nothing the steps do can fail or change what was checked, so a run that
  // jumps back to its own start goes round again while the poll allows.
  static const void* const kSteps[kStepKindCount] = {
      &&add,         &&subtract,   &&multiply,    &&divide,      &&negate,      &&store,     &&store,
      &&range,       &&line,       &&branch,      &&jump,        &&read,        &&write,     &&read_field,
      &&write_field, &&end,        &&call,        &&call,        &&scalar_call, &&settle,    &&body_branch,
      &&body_jump,   &&body_call,  &&ret,         &&value_call,  &&loop_back, &&loop_back_to_range,
      &&loop_back_to_range_line, &&loop_back_to_line, &&range_line, &&write_element, &&write_element_field,
      &&kernel,      &&body_kernel, &&binary_kernel, &&body_binary_kernel, &&body_frame_count, &&body_abandon,
      &&body_predicate, &&body_short_circuit, &&call_output, &&scalar_call, &&short_circuit, &&compare_value, &&logical, &&logical_not, &&body_logical, &&body_logical_not,
      &&logical_constant, &&shape, &&read_element, &&value_test, &&binary_kernel_in_domain,
      &&body_binary_kernel_in_domain, &&body_value_test, &&body_element, &&body_shape, &&body_end,
      &&body_reduction};
  // The same while a loop without calls watches for the break poll: each
  // step is looked at first.
  static const void* const kWatchedSteps[kStepKindCount] = {
      &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch,
      &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch,
      &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch,
      &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch,
      &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch,
      &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch, &&watch};
  static_assert(std::size(kWatchedSteps) == kStepKindCount);
  static_assert(std::size(kSteps) == kStepKindCount);
  const void* const* table = watchFromStart ? kWatchedSteps : kSteps;
  // The element of held[step->container] the subscripts of a step name, as
  // ReadIndexedThroughReference and AssignScalarInPlace find it: whole
  // numbers within the matrix, else -1.
  // The matrix a function's input local `at.container` was given: its
  // place's address, which nothing moves while the call runs. Null for an
  // input not given, which holds nothing to follow.
  auto matrixInput = [&](const ScalarStep& at) __attribute__((always_inline)) -> const MatrixPlace* {
    if (((set >> at.container) & 1) == 0) return nullptr;
    const MatrixPlace* m;
    std::memcpy(&m, &v[at.container], sizeof m);
    return m;
  };
  auto element = [&](const ScalarStep& at) -> int64_t {
    const bool two = at.right != kNoSubscript;
    return ElementOf(held[at.container], values[at.left], two, two ? values[at.right] : 0.0);
  };
  // Steps count toward the poll in the order they stand; a jump forward
  // takes off what the steps it passes over count.
  int passStart = pollCount;
  int skipped = 0;
  // A poll comes after the instruction that brings the count to the poll
  // limit and one more: after the cycle start that polls, the count starts
  // again from 0.
  const int skipLimit = kLoop ? setting.skipLimit : start->skipLimit;
  const int pollAt = skipLimit + 2;
  const ScalarStep* step = run.steps;
  if constexpr (!kLoop) {
    // The call itself counts first; the caller made sure it goes straight on.
    const int64_t room = levelsWithRoom(0);
    if (room < 1) return CallRan{ScalarCallResult::kAbandoned, pollCount};
    deepest = cache->levels + (std::min<int64_t>(kScalarMaxDepth, room) - 1);
    counted = pollCount + 1;
    countLimit = skipLimit;
    set = enter(&run, start->owner, start->from, start->nin, cache->values, start->nout);
    v = cache->values;
  }
#define OXE_STEP() goto* table[step->kind]
#define OXE_NEXT_STEP() \
  ++step;               \
  OXE_STEP()
  OXE_STEP();
add:
  v[step->target] = v[step->left] + v[step->right];
  OXE_NEXT_STEP();
subtract:
  v[step->target] = v[step->left] - v[step->right];
  OXE_NEXT_STEP();
multiply:
  v[step->target] = v[step->left] * v[step->right];
  OXE_NEXT_STEP();
divide:
  v[step->target] = v[step->left] / v[step->right];
  OXE_NEXT_STEP();
negate:
  v[step->target] = -v[step->left];
  OXE_NEXT_STEP();
store:
  v[step->target] = v[step->left];
  OXE_NEXT_STEP();
kernel : {
  if constexpr (!kLoop) __builtin_unreachable();
  const RealScalarForm& form = realScalarKernels.of[step->comparison];
  if (!StandsForBuiltin(form) || !FormTakes(form, v[step->left])) goto resume;
  v[step->target] = form.kernel(v[step->left]);
  OXE_NEXT_STEP();
}
body_kernel : {
  if constexpr (!kFunctions) __builtin_unreachable();
  const RealScalarForm& form = realScalarKernels.of[step->comparison];
  if (!StandsForBuiltin(form) || !FormTakes(form, v[step->left])) goto abandon;
  v[step->target] = form.kernel(v[step->left]);
  OXE_NEXT_STEP();
}
binary_kernel : {
  if constexpr (!kLoop) __builtin_unreachable();
  const RealScalarBinaryForm& form = realScalarBinaryKernels.of[step->comparison];
  if (!StandsForBuiltin(form)) goto resume;
  v[step->target] = form.kernel(v[step->left], v[step->right]);
  OXE_NEXT_STEP();
}
body_binary_kernel : {
  if constexpr (!kFunctions) __builtin_unreachable();
  const RealScalarBinaryForm& form = realScalarBinaryKernels.of[step->comparison];
  if (!StandsForBuiltin(form)) goto abandon;
  v[step->target] = form.kernel(v[step->left], v[step->right]);
  OXE_NEXT_STEP();
}
binary_kernel_in_domain : {
  if constexpr (!kLoop) __builtin_unreachable();
  const RealScalarBinaryForm& form = realScalarBinaryKernels.of[step->comparison];
  if (!StandsForBuiltin(form) || !FormTakes(form, v[step->left], v[step->right])) goto resume;
  v[step->target] = form.kernel(v[step->left], v[step->right]);
  OXE_NEXT_STEP();
}
body_binary_kernel_in_domain : {
  if constexpr (!kFunctions) __builtin_unreachable();
  const RealScalarBinaryForm& form = realScalarBinaryKernels.of[step->comparison];
  if (!StandsForBuiltin(form) || !FormTakes(form, v[step->left], v[step->right])) goto abandon;
  v[step->target] = form.kernel(v[step->left], v[step->right]);
  OXE_NEXT_STEP();
}
body_frame_count : {
  if constexpr (!kFunctions) __builtin_unreachable();
  const FrameCountForm& form = frameCounts.of[step->comparison];
  if (!StandsForBuiltin(form)) goto abandon;
  v[step->target] = form.which == 'o' ? level->nargout : level->nargin;
  OXE_NEXT_STEP();
}
body_abandon:
  if constexpr (!kFunctions) __builtin_unreachable();
  NoteAbandoned(level->function);
  goto abandon;
body_predicate:
  // The way decided when the body was decoded: a jump, or on as a settle.
  if constexpr (!kFunctions) __builtin_unreachable();
  if (!PredicateStandsForItsBuiltins(*step)) goto abandon;
  if (step->jumpWhenTrue) goto body_jump;
  goto settle;
body_short_circuit:
  if constexpr (!kFunctions) __builtin_unreachable();
  if (!endRun(step) || !count(step->counted)) goto abandon;
  if (CompareReals(step->comparison, v[step->left], v[step->right]) != step->jumpWhenTrue) {
    OXE_NEXT_STEP();
  }
  if (!count(step->resumeCounted)) goto abandon;
  step = level->function->steps + step->to;
  OXE_STEP();
range:
  if constexpr (!kLoop) __builtin_unreachable();
  if (!(rangeTaken < rangeCount)) goto range_end;
  values[step->target] = rangeStart + rangeTaken * rangeStep;
  rangeTaken += 1;
  OXE_NEXT_STEP();
range_line:
  if constexpr (!kLoop) __builtin_unreachable();
  if (!(rangeTaken < rangeCount)) goto range_end;
  values[step->target] = rangeStart + rangeTaken * rangeStep;
  rangeTaken += 1;
  frame[kFrameFunctionIndex] = step->function;
  frame[kFrameCurrentLine] = step->line;
  OXE_NEXT_STEP();
range_end:
  if constexpr (!kLoop) __builtin_unreachable();
  result = {run.site + step->exit, passStart + step->resumeCounted - skipped};
  goto finish;
line:
  if constexpr (!kLoop) __builtin_unreachable();
  frame[kFrameFunctionIndex] = step->function;
  frame[kFrameCurrentLine] = step->line;
  OXE_NEXT_STEP();
read : {
  if constexpr (!kLoop) __builtin_unreachable();
  const int64_t p = element(*step);
  if (p < 0) goto resume;
  std::memcpy(&values[step->target], held[step->container].data + 8 * p, sizeof(double));
  OXE_NEXT_STEP();
}
write : {
  if constexpr (!kLoop) __builtin_unreachable();
  int64_t p = element(*step);
  Held& h = held[step->container];
  if (p < 0) {
    // One past the end of a vector (AssignScalarInPlace's append), within
    // the cell's spare room: the record grows by the element.
    const double i = values[step->left];
    if (step->right == kNoSubscript) {
      if (i != double(h.rows * h.columns + 1) || !(h.rows <= 1 || h.columns == 1)) goto resume;
    } else {
      if (i != double(h.rows + 1) || h.columns != 1 || values[step->right] != 1) goto resume;
    }
    if (h.spare < 1 || h.rows * h.columns == 0) goto resume;
    p = h.rows * h.columns;
    ListElementHeader r = ReadElementHeader(reinterpret_cast<const unsigned char*>(h.cell));
    r.size += 1;
    if (h.rows == 1 && step->right == kNoSubscript) {
      r.aux = static_cast<int32_t>(h.columns + 1);
      h.columns += 1;
    } else {
      h.rows += 1;
    }
    std::memcpy(h.cell, &r, sizeof r);
    h.spare -= 1;
  }
  std::memcpy(h.data + 8 * p, &values[step->source], sizeof(double));
  OXE_NEXT_STEP();
}
value_test : {
  if constexpr (!kLoop) __builtin_unreachable();
  const RealScalarTest& test = realScalarTests.of[step->comparison];
  if (!StandsForBuiltin(test)) goto resume;
  v[step->target] = RealScalarTestOf(test.which, v[step->left]);
  OXE_NEXT_STEP();
}
body_value_test : {
  if constexpr (!kFunctions) __builtin_unreachable();
  const RealScalarTest& test = realScalarTests.of[step->comparison];
  if (!StandsForBuiltin(test)) goto abandon;
  v[step->target] = RealScalarTestOf(test.which, v[step->left]);
  OXE_NEXT_STEP();
}
body_element : {
  if constexpr (!kFunctions) __builtin_unreachable();
  const MatrixPlace* const m = matrixInput(*step);
  if (m == nullptr) goto abandon;
  const bool two = step->right != kNoSubscript;
  const int64_t p = ElementOf(*m, v[step->left], two, two ? v[step->right] : 0.0);
  if (p < 0) goto abandon;
  std::memcpy(&v[step->target], m->data + 8 * p, sizeof(double));
  OXE_NEXT_STEP();
}
body_shape : {
  if constexpr (!kFunctions) __builtin_unreachable();
  const MatrixPlace* const m = matrixInput(*step);
  if (m == nullptr || !StandsForBuiltin(shapeQueries.of[step->comparison])) goto abandon;
  v[step->target] = ShapeAnswer(*m, static_cast<ShapeQuery>(step->left), step->right);
  OXE_NEXT_STEP();
}
body_end : {
  if constexpr (!kFunctions) __builtin_unreachable();
  const MatrixPlace* const m = matrixInput(*step);
  if (m == nullptr) goto abandon;
  v[step->target] = EndOf(*m, step->left, step->right);
  OXE_NEXT_STEP();
}
body_reduction : {
  if constexpr (!kFunctions) __builtin_unreachable();
  const MatrixPlace* const m = matrixInput(*step);
  const RealVectorReductionForm& form = realVectorReductions.of[step->comparison];
  if (m == nullptr || !StandsForBuiltin(form)) goto abandon;
  // A vector with elements, as the loop's reduction takes one.
  const int64_t count = m->rows * m->columns;
  if (count < 1 || (m->rows != 1 && m->columns != 1)) goto abandon;
  v[step->target] = form.kernel(reinterpret_cast<const double*>(m->data), count);
  OXE_NEXT_STEP();
}
read_element:
  if constexpr (!kLoop) __builtin_unreachable();
  if (!readElement(*step)) goto resume;
  OXE_NEXT_STEP();
write_element:
write_element_field:
  if constexpr (!kLoop) __builtin_unreachable();
  if (!writeElement(*step)) goto resume;
  OXE_NEXT_STEP();
end : {
  if constexpr (!kLoop) __builtin_unreachable();
  values[step->target] = EndOf(held[step->container], step->left, step->right);
  OXE_NEXT_STEP();
}
call:
  if constexpr (!kCalls) {
    __builtin_unreachable();
  } else {
    // Everything the callee may see as the instructions would have left it.
    writeBack();
    const int16_t* const at = run.site + step->exit;
    const bool builtin = step->kind == kStepBuiltin;
    const int nin = step->container;
    const int32_t top = ctx->typeTop;
    {
      // Pushed as PushScalarInPlace pushes them; the room for them was
      // checked with the run's registers.
      int32_t* const entries = TypeStack(ctx) + top;
      uint64_t* const data = DataStack(ctx) + ctx->dataUsed;
      auto put = [&](int k, uint8_t value) __attribute__((always_inline)) {
        std::memcpy(data + k, &values[value], sizeof(double));
        int32_t* const entry = entries + kEntryWords * k;
        entry[0] = VAL_REAL;
        entry[1] = 1;
        entry[2] = 1;
      };
      // Written out for each count: a loop over the step's three fields
      // cost more than the pushes themselves.
      switch (nin) {
        case 3: put(2, step->source); [[fallthrough]];
        case 2: put(1, step->right); [[fallthrough]];
        case 1: put(0, step->left); break;
        default: break;
      }
      ctx->typeTop = top + kEntryWords * nin;
      ctx->dataUsed += nin;
    }
    // Only a call without arguments can find a marker on top.
    if (nin == 0 && ReentryPending(ctx)) {
      // The call would take it as its own: the instruction runs by itself.
      result = {at, passStart + step->counted - 1 - skipped};
      goto finish;
    }
    // Where the dispatch of the instruction would have noted the position,
    // as SetInstructionPointer stores it: the run's segment starts at
    // setting.begin, and no area has moved since the run found it.
    if (!builtin) ctx->execOffset = static_cast<int32_t>(2 * (at + 3 - setting.begin));
    const int32_t segmentKind = ctx->segmentKind, offset = ctx->execOffset, callerFrame = ctx->currentFrame;
    const uint32_t names = ctx->nameGeneration;
    const int32_t sandboxed = callerFrame >= 0 ? FrameAt(ctx, callerFrame)[kFrameSandboxed] : 0;
    int status = kOk;
    if (builtin) {
      status = CallBuiltinOpcode(ctx, step->comparison, nin, 1, FrameWord(ctx, kFrameLibraryKey, 0));
    } else {
      auto function = VmServices().CallExtensionInstruction;
      status = function != nullptr ? function(ctx, step->comparison, nin, 1) : kNotSupported;
    }
    called = true;
    resolved.function = nullptr;
    // The plain outcome: one real scalar in place of the arguments, the
    // position, frame and area as they were, nothing due at the cycle start.
    bool plain = status == kOk && ctx->segmentKind == segmentKind && ctx->execOffset == offset &&
                 ctx->currentFrame == callerFrame && (setting.area == nullptr || *setting.area == setting.areaAt) &&
                 ctx->pendingError <= 0 && ctx->deferredCount <= 0 && ctx->taskList == 0 &&
                 ctx->typeTop == top + kEntryWords && (!run.hasLines || PlainLines(ctx)) &&
                 IsRealScalarRecord(TypeStack(ctx) + top) && SameWords<false>(run, run.site, setting.end);
    if (plain) {
      double x = 0;
      std::memcpy(&x, DataStack(ctx) + ctx->dataUsed - 1, sizeof x);
      ctx->typeTop = top;
      ctx->dataUsed -= 1;
      const bool checkOperators =
          ctx->nameGeneration != names || (callerFrame >= 0 && FrameAt(ctx, callerFrame)[kFrameSandboxed] != sandboxed);
      plain = (!checkOperators && stillBound()) || bind(checkOperators);
      if (plain) {
        readRange();
        values[step->target] = x;
      } else {
        PushScalarInPlace(ctx, x);
      }
    }
    if (!plain)
      return ReplayEnd{builtin ? at + step->line : at + 1, passStart + step->counted - 1 - skipped, true, true, status, at};
    // What the cycle start after the instruction clears.
    ctx->errorFunction = -1;
    ctx->errorLine = -1;
    ctx->errorLocationFlag = 0;
    ctx->errorFunctionName[0] = '\0';
    OXE_NEXT_STEP();
  }
scalar_call:
  if constexpr (!kCalls) {
    __builtin_unreachable();
  } else {
    if (step->statementCalls == kFirstCallOfStatement) statementPassStart = passStart;
    // The callee's instructions count from the call's on, and must leave
    // room for the rest of the pass, which goes on without a poll.
    const int before = passStart + step->counted - 1 - skipped;
    const int limit = setting.skipLimit - (run.mostCounted - step->counted) - 1;
    if (!setting.plainLines) goto resume;
    const int n = step->container;
    // The instructions would have pushed the values pending below the
    // arguments too.
    const int pushed = step->comparison + n;
    // The outputs asked for: the call's own and those its output steps take.
    int nargout = 1;
    if (step->kind == kStepScalarCallOutputs)
      while (step[nargout].kind == kStepCallOutput) ++nargout;
    int calleeOwner = -1;
    ScalarCallResult refusal = ScalarCallResult::kNotTried;
    const ScalarRun* callee = nullptr;
    if (gScalarCallsEnabled) {
      callee = Admit(ctx, cache, step->function, n, before, limit, &calleeOwner, &refusal, &resolved);
      // The instructions would push the arguments and make room for the results.
      if (callee != nullptr && !RoomForScalars(ctx, std::max(pushed, step->comparison + nargout))) callee = nullptr;
    }
    if (callee == nullptr) {
      // A call that resolves now to anything but a scalar function would
      // leave every pass here: the loop is not replayed again. (One not yet
      // resolved, before the loop's first call, is left to the instructions,
      // which resolve it.)
      if (refusal == ScalarCallResult::kNoScalarFunction ||
          (refusal == ScalarCallResult::kNotTried &&
           CalleeOfCall(ctx, step->function, n, static_cast<uint32_t>(step->reads)) == ScalarCallee::kOther))
        dropRun = true;
      goto resume;
    }
    // The callee's level entered with `arguments`, the stacks having room
    // for `room` levels; its steps are next.
    auto enterCallee = [&](int64_t room, const double* arguments) __attribute__((always_inline)) {
      enterLevel(step, callee, calleeOwner, room, before, limit, arguments, n, nargout);
      step = callee->steps;
    };
    if ((callee->matrixArguments | step->reads) != 0) [[unlikely]] {
      // Real matrices given to inputs the callee reads elements of go as
      // their places. A matrix given to an input the callee reads as a
      // number, or a number to one whose elements it reads: the
      // instructions make every such call. They would push the matrices'
      // copies.
      if (MatrixArgumentsOf(*callee, n) != step->reads) {
        dropRun = true;
        goto resume;
      }
      const int64_t units = pushed + MatrixUnits(*step, held);
      if (int64_t{ctx->dataUsed} + units >= ctx->dataCapacity) goto resume;
      const int64_t room = levelsWithRoom(units);
      if (room < 1) goto resume;
      double arguments[3];
      const uint8_t given[3] = {step->left, step->right, step->source};
      for (int k = 0; k < n; ++k) {
        if ((given[k] & kMatrixArgument) == 0) {
          arguments[k] = values[given[k]];
          continue;
        }
        const MatrixPlace* const place = &held[given[k] & ~kMatrixArgument];
        std::memcpy(&arguments[k], &place, sizeof place);
      }
      enterCallee(room, arguments);
      OXE_STEP();
    }
    const int64_t room = levelsWithRoom(pushed);
    if (room < 1) goto resume;
    const double arguments[3] = {values[step->left], values[step->right], values[step->source]};
    enterCallee(room, arguments);
    OXE_STEP();
  }
call_output:
  if constexpr (!kCalls) {
    __builtin_unreachable();
  } else {
    // The call's level, whose steps ran last, holds its outputs as its
    // first locals, and `set` what they gave a value.
    if (step->container >= cache->levels->function->outputCount || ((set >> step->container) & 1) == 0)
      goto resume;
    values[step->target] = cache->values[step->container];
    OXE_NEXT_STEP();
  }
value_call:
  if constexpr (!kCalls) {
    __builtin_unreachable();
  } else {
    if (step->statementCalls == kFirstCallOfStatement) statementPassStart = passStart;
    // As a scalar function's call by name, the callee found by the value
    // the variable holds (bind found it) rather than by a name, resolving
    // its own calls from the caller's library.
    const int before = passStart + step->counted - 1 - skipped;
    const int limit = setting.skipLimit - (run.mostCounted - step->counted) - 1;
    const ScalarRun* const callee = held[step->container].function;
    const int n = step->right == kNoSubscript ? 1 : 2;
    if (!setting.plainLines || limit < 0 || before > limit || n > callee->inputCount) goto resume;
    if (ctx->deferredCount > 0 || ctx->taskList != 0 || ctx->pendingError > 0 || ctx->breakAnswersToReplay > 0)
      goto resume;
    int calleeOwner = 0;
    if (ctx->currentFrame >= 0) {
      const int32_t* const caller = FrameAt(ctx, ctx->currentFrame);
      if (caller[kFrameDebugState] != 0) goto resume;
      calleeOwner = std::max(caller[kFrameLibraryKey], 0);
    }
    const int64_t room = levelsWithRoom(n);
    if (room < 1 || !RoomForScalars(ctx, n)) goto resume;
    const double arguments[2] = {values[step->left], n == 2 ? values[step->right] : 0.0};
    enterLevel(step, callee, calleeOwner, room, before, limit, arguments, n, 1);
    step = callee->steps;
    OXE_STEP();
  }
settle:
  if constexpr (!kFunctions) __builtin_unreachable();
  if (!endRun(step) || !count(step->counted)) goto abandon;
  OXE_NEXT_STEP();
body_branch:
  if constexpr (!kFunctions) __builtin_unreachable();
  if (!endRun(step) || !count(step->counted)) goto abandon;
  if (CompareReals(step->comparison, v[step->left], v[step->right]) != step->jumpWhenTrue) {
    OXE_NEXT_STEP();
  }
  step = level->function->steps + step->to;
  OXE_STEP();
body_jump:
  if constexpr (!kFunctions) __builtin_unreachable();
  if (!endRun(step) || !count(step->counted)) goto abandon;
  step = level->function->steps + step->to;
  OXE_STEP();
body_call:
  if constexpr (!kFunctions) {
    __builtin_unreachable();
  } else {
    // The arguments' instructions come before the call's.
    if (!endRun(step) || !count(step->counted - 1)) goto abandon;
    int calleeOwner = 0;
    const ScalarRun* callee = Resolve(ctx, cache, step->function, level->owner, &calleeOwner, &resolved);
    // (A function's call passes numbers only.)
    if (callee == nullptr || step->container > callee->inputCount || callee->matrixArguments != 0 || level == deepest)
      goto abandon;
    double* const at = v + level->function->valueCount;
    if (at + callee->valueCount > valuesEnd || !count(1)) goto abandon;
    level->resume = step;
    level->set = set;
    ++level;
    set = enter(callee, calleeOwner, v + step->left, step->container, at);
    v = at;
    step = callee->steps;
    OXE_STEP();
  }
ret:
  if constexpr (!kFunctions) {
    __builtin_unreachable();
  } else {
    // The output must have a value.
    if (!endRun(step) || (set & 1) == 0 || !count(step->counted)) goto abandon;
    returned = v[0];
    if (level == cache->levels) {
      if constexpr (!kLoop) {
        // Every output asked for must have one (the first was checked).
        const uint64_t asked = ~uint64_t{0} >> (64 - start->nout);
        if ((set & asked) != asked) goto abandon;
        goto done;
      } else {
        step = callStep;
        v = values;
        values[step->target] = returned;
        passStart += counted - (callStart + 1);
        // What the call instruction leaves noted, as a frameless call leaves it.
        ctx->execOffset = static_cast<int32_t>(2 * (run.site + step->line + 4 - setting.begin));
        ctx->segmentFlag = 0;
        ctx->errorFunction = -1;
        OXE_NEXT_STEP();
      }
    }
    --level;
    v = level->values;
    set = level->set;
    step = level->resume;
    v[step->target] = returned;
    OXE_NEXT_STEP();
  }
read_field:
  if constexpr (!kLoop) __builtin_unreachable();
  std::memcpy(&values[step->target], held[step->container].data, sizeof(double));
  OXE_NEXT_STEP();
write_field:
  if constexpr (!kLoop) __builtin_unreachable();
  std::memcpy(held[step->container].data, &values[step->source], sizeof(double));
  OXE_NEXT_STEP();
compare_value:
  v[step->target] = CompareReals(step->comparison, v[step->left], v[step->right]) ? 1 : 0;
  OXE_NEXT_STEP();
logical:
  if constexpr (!kLoop) __builtin_unreachable();
  if (!StandsForBuiltin(step->jumpWhenTrue ? realScalarPredicates.logicalOr : realScalarPredicates.logicalAnd))
    goto resume;
  v[step->target] = step->jumpWhenTrue ? (v[step->left] != 0 || v[step->right] != 0)
                                       : (v[step->left] != 0 && v[step->right] != 0);
  OXE_NEXT_STEP();
logical_not:
  if constexpr (!kLoop) __builtin_unreachable();
  if (!StandsForBuiltin(realScalarPredicates.logicalNot)) goto resume;
  v[step->target] = v[step->left] == 0;
  OXE_NEXT_STEP();
body_logical:
  if constexpr (!kFunctions) __builtin_unreachable();
  if (!StandsForBuiltin(step->jumpWhenTrue ? realScalarPredicates.logicalOr : realScalarPredicates.logicalAnd))
    goto abandon;
  v[step->target] = step->jumpWhenTrue ? (v[step->left] != 0 || v[step->right] != 0)
                                       : (v[step->left] != 0 && v[step->right] != 0);
  OXE_NEXT_STEP();
body_logical_not:
  if constexpr (!kFunctions) __builtin_unreachable();
  if (!StandsForBuiltin(realScalarPredicates.logicalNot)) goto abandon;
  v[step->target] = v[step->left] == 0;
  OXE_NEXT_STEP();
logical_constant:
  if constexpr (!kLoop) __builtin_unreachable();
  if (!StandsForBuiltin(step->jumpWhenTrue ? realScalarPredicates.logicalTrue : realScalarPredicates.logicalFalse))
    goto resume;
  v[step->target] = step->jumpWhenTrue ? 1 : 0;
  OXE_NEXT_STEP();
shape : {
  if constexpr (!kLoop) __builtin_unreachable();
  if (!StandsForBuiltin(shapeQueries.of[step->comparison])) goto resume;
  v[step->target] = ShapeAnswer(held[step->container], static_cast<ShapeQuery>(step->left), step->right);
  OXE_NEXT_STEP();
}
short_circuit:
  if constexpr (!kLoop) __builtin_unreachable();
  if (CompareReals(step->comparison, values[step->left], values[step->right]) != step->jumpWhenTrue) {
    OXE_NEXT_STEP();
  }
  // The jumps it passes ran as well.
  skipped -= step->resumeCounted;
  goto jump;
short_circuit_near_poll:
  __attribute__((unused));  // reached from the watch of a loop's steps only
  if constexpr (kEntry != Entry::kLoop) {
    __builtin_unreachable();
  } else {
    // The same where a poll would come among the jumps it passes, or right
    // after them: before the landing's first instruction, which may be a
    // line marker that no count reaches. When it decides, the instructions
    // take the condition again from its statement's start (it changed
    // nothing) and meet the poll where it falls.
    if (CompareReals(step->comparison, values[step->left], values[step->right]) != step->jumpWhenTrue) {
      OXE_NEXT_STEP();
    }
    const auto k = step - run.steps;
    result = {run.site + run.statementStart[k], passStart + run.statementCounted[k] - skipped};
    goto finish;
  }
branch:
  if constexpr (!kLoop) __builtin_unreachable();
  if (CompareReals(step->comparison, values[step->left], values[step->right]) != step->jumpWhenTrue) {
    OXE_NEXT_STEP();
  }
jump:
  if (step->to >= 0) {
    skipped += run.steps[step->to - 1].counted - step->counted;
    step = run.steps + step->to;
    OXE_STEP();
  }
  if (step->exit == 0) {
    // Back to the start: round again when the next pass, whichever way it
    // goes, still fits before the poll.
    passStart += step->counted - skipped;
    skipped = 0;
    step = run.steps;
    if (passStart + run.mostCounted <= setting.skipLimit) OXE_STEP();
    goto near_poll;
  }
  goto leave;
loop_back:
  if constexpr (!kLoop) __builtin_unreachable();
  passStart += step->counted - skipped;
  skipped = 0;
  step = run.steps;
  if (passStart + run.mostCounted <= setting.skipLimit) OXE_STEP();
  goto near_poll;
loop_back_to_range:
  if constexpr (!kLoop) __builtin_unreachable();
  passStart += step->counted - skipped;
  skipped = 0;
  step = run.steps;
  if (passStart + run.mostCounted <= setting.skipLimit) goto range;
  goto near_poll;
loop_back_to_range_line:
  if constexpr (!kLoop) __builtin_unreachable();
  passStart += step->counted - skipped;
  skipped = 0;
  step = run.steps;
  if (passStart + run.mostCounted <= setting.skipLimit) goto range_line;
  goto near_poll;
loop_back_to_line:
  if constexpr (!kLoop) __builtin_unreachable();
  passStart += step->counted - skipped;
  skipped = 0;
  step = run.steps;
  if (passStart + run.mostCounted <= setting.skipLimit) {
    // The marker counts nothing, and the poll is not near: noted here.
    frame[kFrameFunctionIndex] = step->function;
    frame[kFrameCurrentLine] = step->line;
    ++step;
    OXE_STEP();
  }
near_poll:
  // The next pass may reach the break poll. A loop without calls goes on,
  // watching each step for the poll (unless answers of the host are still
  // to be replayed, which the instructions take); any other leaves, and
  // the instructions meet the poll.
  if constexpr (kEntry == Entry::kLoop) {
    if (table == kWatchedSteps) OXE_STEP();
    if (run.watchable && ctx->breakAnswersToReplay <= 0) {
      table = kWatchedSteps;
      OXE_STEP();
    }
  }
  result = {run.site, passStart};
  goto finish;
watch:
  if constexpr (kEntry != Entry::kLoop) {
    __builtin_unreachable();
  } else {
    const auto k = step - run.steps;
    if (passStart + run.pollSure[k] - skipped < pollAt) {
      if (passStart + step->counted - skipped < pollAt) {
        if (step->kind == kStepShortCircuit && passStart + step->counted + step->resumeCounted - skipped >= pollAt)
          goto short_circuit_near_poll;
        goto* kSteps[step->kind];
      }
      // The poll comes after an instruction of the step that may fail or
      // leave the loop: the instructions meet it from the step's statement
      // on.
      result = {run.site + run.statementStart[k], passStart + run.statementCounted[k] - skipped};
      goto finish;
    }
    // The poll comes within the instructions the step surely completes:
    // the host is asked now, with the variables where the instructions
    // keep them. It answers as it would there, and the count goes on as
    // after that poll.
    writeBack();
    called = true;  // the machine forgets what it knew of the frames, as after its own poll
    resolved.function = nullptr;
    if (ctx->breakPoll != nullptr) {
      const Watched watched = Watched::Of(ctx);
      const bool answer = ctx->breakPoll(ctx->breakPollData);
      const bool plain = !answer && ctx->deferredCount <= 0 && ctx->taskList == 0 && ctx->pendingError <= 0 &&
                         PlainLines(ctx) == setting.plainLines && Watched::Of(ctx) == watched &&
                         (setting.area == nullptr || *setting.area == setting.areaAt) &&
                         SameWords<false>(run, run.site, setting.end) && bind(true);
      if (!plain) {
        // The instructions go on from the start of the step's statement
        // and take the host's answer at the poll; what the host made due
        // is held until then.
        ctx->breakAnswersToReplay = 1;
        ctx->lastBreakAnswer = answer;
        HoldDueWork(ctx);
        ReplayEnd out{run.site + run.statementStart[k], passStart + run.statementCounted[k] - skipped};
        out.called = true;
        return out;
      }
      readRange();
    }
    passStart -= pollAt;
    table = kSteps;
    goto* kSteps[step->kind];
  }
leave:
  if constexpr (!kLoop) __builtin_unreachable();
  result = {run.site + step->exit, passStart + step->counted - skipped};
  goto finish;
resume:
  if constexpr (!kLoop) __builtin_unreachable();
  // A subscript the step cannot take: from the start of its statement the
  // instructions meet it one by one. The calls the statement made so far
  // changed nothing and count nothing: the instructions make them again.
  result = {run.site + step->exit,
            (step->statementCalls == kAfterCallInStatement ? statementPassStart : passStart) + step->resumeCounted -
                skipped};
finish:
  if constexpr (kLoop) {
    writeBack();
    result.called = called;
    result.dropRun = dropRun;
    return result;
  } else {
    __builtin_unreachable();
  }
abandon:
  if constexpr (kLoop) {
    // The loop goes on from the start of the call's statement, which
    // nothing of the pass has changed yet.
    step = callStep;
    v = values;
    goto resume;
  } else {
    if (answers > 0) {
      ctx->breakAnswersToReplay = answers;
      ctx->lastBreakAnswer = lastAnswer;
      HoldDueWork(ctx);
    }
    return CallRan{ScalarCallResult::kAbandoned, pollCount};
  }
// (Reached from a call the loop makes itself only.)
[[maybe_unused]] done:
  if constexpr (kLoop) {
    __builtin_unreachable();
  } else {
    return CallRan{ScalarCallResult::kDone, counted, returned};
  }
#undef OXE_NEXT_STEP
#undef OXE_STEP
}

}  // namespace

ReplayEnd ReplayScalarRun(InterpContext* ctx, ScalarTier* cache, const ScalarRun& run,
                          const ScalarRunSetting& setting, int pollCount) {
  return run.calls ? Execute<Entry::kLoopWithCalls>(ctx, cache, run, setting, pollCount, nullptr)
                   : Execute<Entry::kLoop>(ctx, cache, run, setting, pollCount, nullptr);
}

ScalarCallEnd RunScalarCall(InterpContext* ctx, ScalarTier* cache, int nameId, int nin, int nout, int pollCount,
                            int skipLimit) {
  constexpr ScalarCallEnd kNotTried{};
  if (nout < 1) return kNotTried;
  // A new run of the executor, which the callee is found by.
  ++cache->runSerial;
  int owner = -1;
  ScalarCallResult refusal;
  const ScalarRun* function = Admit<true>(ctx, cache, nameId, nin, pollCount, skipLimit, &owner, &refusal);
  if (function == nullptr) return {refusal};
  // The instruction loop's call passes numbers only: a function reading
  // elements of an input takes its frame here.
  if (function->matrixArguments != 0) return {ScalarCallResult::kNoScalarFunction};
  // More outputs than the function has: the instructions raise the error.
  if (nout > function->outputCount) return kNotTried;
  const int32_t* const types = TypeStack(ctx);
  const int32_t firstArgument = ctx->typeTop - kEntryWords * nin;
  for (int k = 0; k < nin; ++k)
    if (!IsRealScalarRecord(types + firstArgument + kEntryWords * k)) return kNotTried;
  // Room for the results past what the arguments leave.
  if (nout > nin && !RoomForScalars(ctx, nout - nin)) return kNotTried;
  // (A call's entry reads nothing of a loop's setting: it is not made
  // anew for each call.)
  static constexpr ScalarRunSetting kNoLoop{};
  const CallStart start{owner, DataStack(ctx) + ctx->dataUsed - nin, nin, nout, skipLimit};
  const CallRan end = Execute<Entry::kCall>(ctx, cache, *function, kNoLoop, pollCount, &start);
  if (end.result == ScalarCallResult::kDone) {
    if (nout == 1 && nin > 0) {
      // The one output takes the first argument's place, whose entry
      // already reads as a real scalar's, as its push would write it.
      ctx->typeTop = firstArgument + kEntryWords;
      ctx->dataUsed -= nin - 1;
      std::memcpy(DataStack(ctx) + ctx->dataUsed - 1, &end.value, sizeof end.value);
    } else {
      ctx->typeTop = firstArgument;
      ctx->dataUsed -= nin;
      // The outputs as the return leaves them, the first on top; the call's
      // own level holds them as its first locals.
      for (int j = nout - 1; j > 0; --j) PushScalarInPlace(ctx, cache->values[j]);
      PushScalarInPlace(ctx, end.value);
    }
  }
  return {end.result, end.pollCount};
}

ScalarCallee CalleeOfCall(InterpContext* ctx, int nameId, int nin, uint32_t matrices, uint32_t* takes) {
  if (!gScalarCallsEnabled || nin < 0 || nin > kBodyMaxArguments) return ScalarCallee::kOther;
  const int library = CallingLibrary(TypeStack(ctx), ctx->currentFrame);
  int owner = -1;
  ScalarTier* const cache = ThisThreadScalarTier();
  const ScalarRun* function = Resolve(ctx, cache, nameId, library, &owner);
  if (function != nullptr && takes != nullptr && nin <= function->inputCount)
    *takes = MatrixArgumentsOf(*function, nin);
  if (function != nullptr)
    return nin <= function->inputCount && MatrixArgumentsOf(*function, nin) == matrices ? ScalarCallee::kScalar
                                                                                        : ScalarCallee::kOther;
  return owner < 0 ? ScalarCallee::kUnknown : ScalarCallee::kOther;
}

}  // namespace oxe
