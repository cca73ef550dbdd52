/*
 * Lets language code start, end and pause tasks and guard shared work with semaphores. The task
 * builtins decode their arguments, then leave the work to CreateTaskFrom, EndTask and the task
 * record. Semaphores live in one heap table, found through the context and searched by id.
 * TaskStartFn and SemaphoreLockFn keep their arguments on the stack until the outcome is settled,
 * because a memory status or kWaiting means that the same call runs again.
 */
#include "engine/tasks/task_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/tasks/tasks.h"
#include "engine/values/values.h"

namespace oxe {

const OptionDef kTaskOptions[] = {
    {"Priority", kOptionReal, 0, {{0}}},
    {"Running", kOptionBool, 1, {{1}}},
    {"Sandbox", kOptionBool, 0, {{0}}},
    {"StackSize", kOptionReal, 0, {{8192}}},
    {"", kOptionEnd, 0, {{0}}},
};

namespace {

constexpr int kInvalidId = 100;
constexpr int kSemaphoreAlreadyUnlocked = 101;
constexpr int kFirstSemaphoreSlots = 8;

struct TaskSettings {
  double stackSize = 8192, priority = 0;
  uint8_t sandbox = 0;
};

// Reads one named option's value at `depth`.
int ReadNamedOption(InterpContext* ctx, const char* name, int depth, TaskSettings* s) {
  if (std::strcmp(name, "Sandbox") == 0 || std::strcmp(name, "Running") == 0) {
    uint8_t truth = 0;
    if (GetBoolArg(ctx, depth, &truth) != kOk) return kWrongTypeBuiltin;
    // Running is checked for its type, but its value is not kept.
    if (name[0] == 'S') s->sandbox = truth;
    return kOk;
  }
  double x = 0;
  if (GetRealScalarArg(ctx, depth, &x) != kOk) return kWrongTypeBuiltin;
  (name[0] == 'P' ? s->priority : s->stackSize) = x;
  return kOk;
}

}  // namespace

// The options come as trailing named arguments or as a structure in second
// position; they are read where they stand, so that a refusal or a memory
// status leaves every argument as it was.
int TaskStartFn(InterpContext* ctx, int nargin, int nargout) {
  if (const int status = CheckArgCount(nargin, 1, kUnboundedArgs)) return status;
  TaskSettings settings;
  int trailing = 0;  // named-argument pairs at the top
  // A pair is a name marker with its value above it, so pair k from the top has its value at depth
  // 2k and its marker at 2k + 1. For f, x, Priority=5 nargin is 4: the marker at depth 1 counts,
  // the loop stops at f in depth 3, and positional becomes 2.
  while (2 * trailing + 1 < nargin && IsNamedArgMarker(ctx, 2 * trailing + 1)) {
    const char* text = nullptr;
    int length = 0;
    GetIdentifierText(ctx, EntryAtDepth(ctx, 2 * trailing + 1)->aux, &text, &length);
    char name[33] = {};
    std::memcpy(name, text, static_cast<size_t>(std::min(length, 32)));
    if (FindOption(kTaskOptions, name, -1) < 0) return kUnknownNamedArg;
    ++trailing;
  }
  const int positional = nargin - 2 * trailing;
  const bool optionStruct = positional >= 2 && IsStruct(ctx, nargin - 2);
  if (optionStruct) {
    const int depth = nargin - 2;
    // The second letter tells the three names apart: a for Sandbox, r for Priority, t for
    // StackSize.
    for (const char* name : {"Priority", "Sandbox", "StackSize"}) {
      uint8_t truth = 0;
      const int status = name[1] == 'a'
          ? GetBoolOption(ctx, depth, name, kTaskOptions, 0, &truth)
          : GetRealOption(ctx, depth, name, kTaskOptions, 0,
                          name[1] == 'r' ? &settings.priority : &settings.stackSize);
      if (status != kOk) return status;
      if (name[1] == 'a') settings.sandbox = truth;
    }
  }
  // Done after the structure has been read, so a named argument also overrides a field of the same
  // name.
  for (int k = trailing - 1; k >= 0; --k) {  // later pairs win
    const char* text = nullptr;
    int length = 0;
    GetIdentifierText(ctx, EntryAtDepth(ctx, 2 * k + 1)->aux, &text, &length);
    char name[33] = {};
    std::memcpy(name, text, static_cast<size_t>(std::min(length, 32)));
    if (const int status = ReadNamedOption(ctx, name, 2 * k, &settings)) return status;
  }
  // std::clamp lets NaN through, and converting NaN to int is undefined, so this test must come
  // before the conversions below. Infinite values are refused here too rather than clamped.
  if (!std::isfinite(settings.stackSize) || !std::isfinite(settings.priority)) return kBadArg;

  // The function value, then its arguments (the options structure skipped).
  const TaskValues values{nargin - 1, nargin - 2 * trailing - (optionStruct ? 1 : 0),
                          optionStruct ? nargin - 2 : -1};
  const int32_t* frame = ctx->currentFrame >= 0 ? FrameAt(ctx, ctx->currentFrame) : nullptr;
  const int libraryKey = frame ? frame[kFrameLibraryKey] : 0;
  // A task has no caller to inherit the sandbox from: one started from
  // sandboxed code is sandboxed whatever its options say.
  const bool sandboxed = settings.sandbox != 0 || (frame && frame[kFrameSandboxed] != 0);
  // A negative size becomes 0 here; CreateTaskFrom then raises it to its own minimum.
  const double stack = std::clamp(settings.stackSize, 0.0, double{kMaxTaskStackBytes});
  // Shifts the option's scale of -20 to 20 onto 1 to 41: 0 gives 21, and 30 is cut to 41.
  const int priority = static_cast<int>(std::clamp(settings.priority + 21, 1.0, 41.0));
  int id = 0;
  if (const int status =
          CreateTaskFrom(ctx, static_cast<int>(stack), libraryKey, values, sandboxed, priority, &id))
    return status;
  if (nargout == 0) {
    DeleteValues(ctx, 0, nargin);
    return kOk;
  }
  if (const int status = PushRealScalar(ctx, id)) return status;
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

int TaskKillFn(InterpContext* ctx, int nargin, int nargout) {
  if (nargin != 1) return kTooFewArgin;
  int32_t id = 0;
  if (GetIntScalarArg(ctx, 0, false, &id) != kOk) return kWrongTypeBuiltin;
  int32_t task = 0;
  // Id 0 is refused first because FindTask answers it with the main program, which cannot be
  // ended.
  if (id == 0 || !FindTask(ctx, id, &task)) return kInvalidId;
  // The argument goes while this task's stacks are still loaded: EndTask switches to the main
  // program when a task ends itself.
  DeleteValues(ctx, 0, 1);
  EndTask(ctx, task);
  return EndWithoutResult(ctx, 0, nargout);
}

int TaskPauseFn(InterpContext* ctx, int nargin, int nargout) {
  if (const int status = CheckArgCount(nargin, 1, kUnboundedArgs)) return status;
  double seconds = 0, periodic = 0;
  if (GetRealScalarArg(ctx, nargin - 1, &seconds) != kOk) return kWrongTypeBuiltin;
  if (nargin >= 2 && GetRealScalarArg(ctx, 0, &periodic) != kOk) return kWrongTypeBuiltin;
  DeleteValues(ctx, 0, nargin);
  const int32_t task = ctx->currentTask;
  // Written as a negation so that NaN also counts as no pause. The main program does not sleep,
  // and without a clock a delay could not run out.
  if (!(seconds > 0) || task == 0 || ctx->clock == nullptr) return EndWithoutResult(ctx, 0, nargout);
  TaskRecord r = ReadTaskRecord(ctx, task);
  // The clock has run since the previous pause, or since the task was created. With lastInterval
  // 1, seconds 1 and 1.3 on the clock, the delay is 0.7; a result below 0, after a late return,
  // counts as awake at once.
  if (periodic != 0) {
    // Measured from the last wake-up: successive pauses keep a regular beat.
    r.wakeDelay = seconds + r.lastInterval - ReadTaskClock(ctx, task, false);
  } else {
    r.wakeDelay = seconds;
  }
  r.lastInterval = seconds;
  WriteTaskRecord(ctx, task, r);
  // Must follow the reading above: the new wakeDelay is measured from this restart.
  ReadTaskClock(ctx, task, true);
  if (const int status = EndWithoutResult(ctx, 0, nargout)) return status;
  return kYieldSlice;
}

int TaskOptionsFn(InterpContext* ctx, int nargin, int) {
  return BuildOptionStruct(ctx, nargin, kTaskOptions);
}

// --- Semaphores ------------------------------------------------------------------------

namespace {

// An id of 0 marks a free slot, which is why FindSemaphore rejects 0. The count is 0 when unlocked
// and 1 when locked.
struct SemaphoreSlot {
  int32_t id;
  int32_t count;
};

SemaphoreSlot* SemaphoreSlots(InterpContext* ctx) { return reinterpret_cast<SemaphoreSlot*>(GetHeapCell(ctx, ctx->semaphoreTable)); }

SemaphoreSlot* FindSemaphore(InterpContext* ctx, int32_t id) {
  if (ctx->semaphoreTable <= 0 || id == 0) return nullptr;
  SemaphoreSlot* slots = SemaphoreSlots(ctx);
  for (int i = 0; i < ctx->semaphoreCapacity; ++i)
    if (slots[i].id == id) return &slots[i];
  return nullptr;
}

// The table with at least one free slot: made or doubled as needed.
int FreeSemaphoreSlot(InterpContext* ctx, int* index) {
  if (ctx->semaphoreTable > 0) {
    SemaphoreSlot* slots = SemaphoreSlots(ctx);
    for (int i = 0; i < ctx->semaphoreCapacity; ++i)
      if (slots[i].id == 0) {
        *index = i;
        return kOk;
      }
  }
  // Reached when there is no table or no free slot. A full table of 8 gives 16 slots: the old
  // eight are copied, the rest stay zero and index 8 is returned.
  const int old = ctx->semaphoreTable > 0 ? ctx->semaphoreCapacity : 0;
  const int capacity = old == 0 ? kFirstSemaphoreSlots : 2 * old;
  int32_t table = 0;
  // Allocated before the context changes, so a failure leaves the old table in use.
  if (const int status = AllocHeapBytes(ctx, capacity * static_cast<int>(sizeof(SemaphoreSlot)), &table)) return status;
  auto* fresh = reinterpret_cast<SemaphoreSlot*>(GetHeapCell(ctx, table));
  std::memset(fresh, 0, sizeof(SemaphoreSlot) * static_cast<size_t>(capacity));
  if (old > 0) {
    std::memcpy(fresh, SemaphoreSlots(ctx), sizeof(SemaphoreSlot) * static_cast<size_t>(old));
    FreeHeapCell(ctx, ctx->semaphoreTable);
  }
  ctx->semaphoreTable = table;
  ctx->semaphoreCapacity = capacity;
  *index = old;
  return kOk;
}

int SemaphoreArg(InterpContext* ctx, int nargin, SemaphoreSlot** slot) {
  if (nargin != 1) return kTooFewArgin;
  int32_t id = 0;
  if (GetIntScalarArg(ctx, 0, false, &id) != kOk) return kWrongTypeBuiltin;
  *slot = FindSemaphore(ctx, id);
  return *slot ? kOk : kInvalidId;
}

}  // namespace

int SemaphoreNewFn(InterpContext* ctx, int, int) {
  int index = 0;
  if (const int status = FreeSemaphoreSlot(ctx, &index)) return status;
  // The new id is stored only after the push has succeeded, so a repeated call tries the same id
  // again.
  const int32_t id = ctx->lastSemaphoreId + 1;
  if (const int status = PushRealScalar(ctx, id)) return status;  // the slot stays free
  SemaphoreSlots(ctx)[index] = {id, 0};
  ctx->lastSemaphoreId = id;
  return kOk;
}

// A locked semaphore can be deleted too; a task waiting for it then gets kInvalidId when its lock
// call runs again.
int SemaphoreDeleteFn(InterpContext* ctx, int nargin, int nargout) {
  SemaphoreSlot* slot = nullptr;
  if (const int status = SemaphoreArg(ctx, nargin, &slot)) return status;
  *slot = {0, 0};
  return EndWithoutResult(ctx, 1, nargout);
}

// With one output the call never waits and reports the outcome as a logical; otherwise it waits
// for the lock. Where a result is pushed, that happens before count is set, so a failed push
// leaves the semaphore unlocked for the repeat.
int SemaphoreLockFn(InterpContext* ctx, int nargin, int nargout) {
  SemaphoreSlot* slot = nullptr;
  if (const int status = SemaphoreArg(ctx, nargin, &slot)) return status;
  if (slot->count != 0) {
    if (nargout == 1) {
      if (const int status = PushLogicalScalar(ctx, false)) return status;
      DeleteValues(ctx, 1, 1);
      return kOk;
    }
    // The argument stays: the instruction runs again after other tasks ran.
    return kWaiting;
  }
  if (nargout == 1) {
    // Pushing moves nothing in the heap: the slot stays where it is.
    if (const int status = PushLogicalScalar(ctx, true)) return status;
    slot->count = 1;
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  if (nargout < 0) {
    if (const int status = PushVoid(ctx)) return status;
    slot->count = 1;
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  slot->count = 1;
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int SemaphoreUnlockFn(InterpContext* ctx, int nargin, int nargout) {
  SemaphoreSlot* slot = nullptr;
  if (const int status = SemaphoreArg(ctx, nargin, &slot)) return status;
  // No owner is recorded, so a task other than the one that locked may unlock. The test keeps the
  // count from going below 0.
  if (slot->count == 0) return kSemaphoreAlreadyUnlocked;
  --slot->count;
  return EndWithoutResult(ctx, 1, nargout);
}

}  // namespace oxe
