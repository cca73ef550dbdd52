/*
 * Keeps a list of tasks and moves the interpreter between them. A task is one heap cell holding
 * its record, clock state, data stack and type stack; the main program is task 0, with its record
 * in the context. The running task's state lives in the context, so its record is out of date
 * until SwitchTask saves it. CreateTaskFrom builds a task by switching to it and back, ChooseTask
 * picks the next by accumulated priority, and ChargeTaskTime tells when a slice is used up.
 */
#include "engine/tasks/tasks.h"

#include <algorithm>
#include <cstring>

#include "engine/arguments/builtin_support.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/tasks/user_break.h"
#include "engine/images/value_image.h"
#include "engine/values/values.h"
#include "engine/vm/vm_calls.h"

namespace oxe {
namespace {

// Records are copied in and out: the main program's lies in a byte array of
// the context, whose alignment does not suit the doubles.
void* RecordAddress(InterpContext* ctx, int32_t task) {
  return task == 0 ? static_cast<void*>(ctx->mainTaskState) : static_cast<void*>(GetHeapCell(ctx, task));
}

// Stack positions are kept as byte offsets from the context, so they stay valid when the whole
// block moves.
int64_t ContextOffset(InterpContext* ctx, const void* at) {
  return static_cast<const char*>(at) - reinterpret_cast<const char*>(ctx);
}

// Fills only the fields that mirror the context. The id, next, priority and times are the record's
// own, so a caller must read the record first and write it back whole.
void SaveState(InterpContext* ctx, TaskRecord* r) {
  r->typeStack = static_cast<int32_t>(ctx->typeStack);
  r->typeCapacity = ctx->typeCapacity;
  r->typeTop = ctx->typeTop;
  r->currentFrame = ctx->currentFrame;
  r->dataStack = static_cast<int32_t>(ctx->dataStack);
  r->dataCapacity = ctx->dataCapacity;
  r->dataUsed = ctx->dataUsed;
  std::memcpy(r->randState, ctx->randState, sizeof r->randState);
  std::memcpy(r->randnState, ctx->randnState, sizeof r->randnState);
  r->segmentKind = ctx->segmentKind;
  r->segmentFlag = ctx->segmentFlag;
  r->execOffset = ctx->execOffset;
  r->errorCode = ctx->errorLocationCode;
  r->errorFunction = ctx->errorFunction;
  r->errorLine = ctx->errorLine;
  r->errorFlag = ctx->errorLocationFlag;
  std::memcpy(r->errorFunctionName, ctx->errorFunctionName, sizeof r->errorFunctionName);
}

void LoadState(InterpContext* ctx, const TaskRecord& r) {
  ctx->typeStack = r.typeStack;
  ctx->typeCapacity = r.typeCapacity;
  ctx->typeTop = r.typeTop;
  ctx->currentFrame = r.currentFrame;
  ctx->dataStack = r.dataStack;
  ctx->dataCapacity = r.dataCapacity;
  ctx->dataUsed = r.dataUsed;
  std::memcpy(ctx->randState, r.randState, sizeof r.randState);
  std::memcpy(ctx->randnState, r.randnState, sizeof r.randnState);
  ctx->segmentKind = r.segmentKind;
  ctx->segmentFlag = static_cast<uint8_t>(r.segmentFlag);
  ctx->execOffset = r.execOffset;
  ctx->errorLocationCode = r.errorCode;
  ctx->errorFunction = r.errorFunction;
  ctx->errorLine = r.errorLine;
  ctx->errorLocationFlag = r.errorFlag;
  std::memset(ctx->errorFunctionName, 0, sizeof ctx->errorFunctionName);
  std::memcpy(ctx->errorFunctionName, r.errorFunctionName, sizeof r.errorFunctionName);
}

// Whether a waiting task's delay has passed.
bool IsAwake(InterpContext* ctx, int32_t task, const TaskRecord& r) {
  // A negative delay means that the task is not waiting. Without a clock a waiting task stays
  // asleep.
  if (r.wakeDelay < 0) return true;
  return ctx->clock != nullptr && ReadTaskClock(ctx, task, false) >= r.wakeDelay;
}

// The task to run next: the one with code to run whose accumulated priority
// is the greatest and above the main program's (ties to the head of the
// list); every task's accumulated priority grows on the way. The main program
// waits its turn like a task of the default priority: were its share never to
// grow, two busy tasks would take turns and starve it for ever.
int32_t ChooseTask(InterpContext* ctx) {
  // With the main program at 0 and two tasks of priority 21 both at 21, the head is chosen, as the
  // second is not above 21. Both then hold 42, and the switch resets the chosen one to 0, so the
  // other is ahead of it next time.
  int best = ReadTaskRecord(ctx, 0).accumulatedPriority;
  int32_t choice = 0;
  for (int32_t task = ctx->taskList; task != 0;) {
    TaskRecord r = ReadTaskRecord(ctx, task);
    // The running task's record still has the segment kind of its last save, so the live value is
    // used. Kind 0 takes a task out of the choice and stops its priority growing.
    const int kind = task == ctx->currentTask ? ctx->segmentKind : r.segmentKind;
    if (kind != 0 && r.accumulatedPriority > best && IsAwake(ctx, task, r)) {
      choice = task;
      best = r.accumulatedPriority;
    }
    if (kind != 0) {
      r.accumulatedPriority += r.priority;
      WriteTaskRecord(ctx, task, r);
    }
    task = r.next;
  }
  if (choice != 0) {
    TaskRecord main = ReadTaskRecord(ctx, 0);
    main.accumulatedPriority += kDefaultTaskPriority;
    WriteTaskRecord(ctx, 0, main);
  }
  return choice;
}

// The depth of value i (0 the function value) of a task's values.
int DepthOf(const TaskValues& v, int i) {
  // For f, options, a, b, deepest is 3, skipped 2 and count 3: i = 0, 1, 2 give depths 3, 1, 0.
  const int depth = v.deepest - i;
  return v.skipped >= 0 && depth <= v.skipped ? depth - 1 : depth;
}

// The values as images one after the other, deepest first, held at the far
// end of the free data stack while the stacks change: the task's stacks
// are loaded in their place.
int CopyValues(InterpContext* ctx, const TaskValues& values, HeldScratch* images) {
  int64_t total = 0;
  for (int i = 0; i < values.count; ++i) {
    int units = 0;
    if (const int status = GetValueCopySize(ctx, DepthOf(values, i), &units)) return status;
    total += units;
  }
  if (const int status = images->Take(total)) return status;
  int64_t at = 0;
  for (int i = 0; i < values.count; ++i) {
    int units = 0;
    GetValueCopySize(ctx, DepthOf(values, i), &units);
    if (const int status = CopyValueOut(ctx, DepthOf(values, i), images->Data() + at)) return status;
    at += units;
  }
  return kOk;
}

}  // namespace

TaskRecord ReadTaskRecord(InterpContext* ctx, int32_t task) {
  TaskRecord r;
  std::memcpy(&r, RecordAddress(ctx, task), sizeof r);
  return r;
}

void WriteTaskRecord(InterpContext* ctx, int32_t task, const TaskRecord& record) {
  std::memcpy(RecordAddress(ctx, task), &record, sizeof record);
}

double ReadTaskClock(InterpContext* ctx, int32_t task, bool restart) {
  if (ctx->clock == nullptr) return 0;
  // A clock that asked for no room of its own per state keeps one state.
  void* state = ctx->clockData;
  if (task != 0 && ctx->clockStride > 0)
    state = reinterpret_cast<char*>(ctx) + ReadTaskRecord(ctx, task).clockState;
  return ctx->clock(state, false, restart);
}

void* SwitchTask(InterpContext* ctx, int task) {
  if (task == -1) {
    if (ctx->taskList == 0) return RecordAddress(ctx, ctx->currentTask);
    task = ChooseTask(ctx);
    // The pause is over once the task is chosen; a delay left in place would be tested again at a
    // later choice.
    TaskRecord chosen = ReadTaskRecord(ctx, task);
    chosen.wakeDelay = -1;
    WriteTaskRecord(ctx, task, chosen);
  }
  if (task == ctx->currentTask) return RecordAddress(ctx, task);
  TaskRecord current = ReadTaskRecord(ctx, ctx->currentTask);
  SaveState(ctx, &current);
  WriteTaskRecord(ctx, ctx->currentTask, current);
  TaskRecord next = ReadTaskRecord(ctx, task);
  LoadState(ctx, next);
  // A task that gets the turn starts a new slice and has spent its accumulated priority. A task
  // that was already running returned above and keeps both.
  next.sliceTime = 0;
  next.accumulatedPriority = 0;
  WriteTaskRecord(ctx, task, next);
  ctx->currentTask = task;
  if (task == 0) ctx->mainSliceTime = 0;
  return RecordAddress(ctx, task);
}

int CreateTaskFrom(InterpContext* ctx, int stackSize, int libraryKey, const TaskValues& values,
                   bool sandboxed, int priority, int* id) {
  const int count = values.count;
  if (count < 1) return kBadArg;
  stackSize = std::clamp(stackSize, kMinTaskStackBytes, kMaxTaskStackBytes);
  // Rounds up to 8 bytes (12 becomes 16); a negative stride counts as 0. With stackSize 8192 and
  // 16 clock bytes the data stack gets (4096 - 16) / 8 = 510 units and the type stack 1024 words.
  const int clockBytes = (std::max(ctx->clockStride, 0) + 7) & ~7;
  const int dataUnits = (stackSize / 2 - clockBytes) / 8;
  const int typeWords = (stackSize / 2) / 4;
  if (dataUnits < 16) return kBadArg;
  HeldScratch images(ctx);
  // The images must be made while the caller's stacks are loaded. No task exists yet, so a memory
  // status here or from the allocation below can be answered by repeating the call.
  if (const int status = CopyValues(ctx, values, &images)) return status;

  int32_t task = 0;
  const int cells = (stackSize + kTaskRecordBytes) / 8 + 1;
  if (const int status = AllocHeapCells(ctx, cells, &task)) return status;
  const int64_t record = ContextOffset(ctx, GetHeapCell(ctx, task));
  TaskRecord r{};
  r.typeCapacity = typeWords;
  r.dataCapacity = dataUnits;
  r.clockState = static_cast<int32_t>(record + kTaskRecordBytes);
  r.dataStack = static_cast<int32_t>(record + kTaskRecordBytes + clockBytes);
  r.typeStack = static_cast<int32_t>(r.dataStack + 8 * int64_t{dataUnits});
  r.currentFrame = -1;
  r.priority = std::clamp(priority, kMinTaskPriority, kMaxTaskPriority);
  r.wakeDelay = -1;
  WriteTaskRecord(ctx, task, r);

  const int32_t previous = ctx->currentTask;
  // The push and call routines work on the stacks in the context, so the new task is made current
  // until its first frame stands.
  SwitchTask(ctx, task);
  ResetStacks(ctx);
  int status = kOk;
  int64_t at = 0;
  for (int i = 0; i < count && status == kOk; ++i) {
    // Images lie deepest first, so the function value ends up below its arguments. The size in
    // each header gives the step to the next image.
    const uint64_t* image = images.Data() + at;
    ValueImage head;
    std::memcpy(&head, image, sizeof head);
    at += kValueImageHeaderUnits + int64_t{head.size};
    status = PushValueCopy(ctx, image);
  }
  // The task's stacks cannot grow: what does not fit them is too large.
  if (IsMemoryExhaustion(status)) status = kObjectTooLarge;
  if (status == kOk) {
    auto call = VmServices().CallFunctionValue;
    status = call ? call(ctx, false, libraryKey, count, 0, true) : kNotSupported;
  }
  // Must precede the switch back: the new task's frame is the current one only until then.
  if (status == kOk && sandboxed) SandboxCurrentFrame(ctx);
  SwitchTask(ctx, previous);
  // The task is not in the list yet, so freeing its cell is enough to undo it.
  if (status != kOk) {
    FreeHeapCell(ctx, task);
    return status;
  }
  ReleaseHeldWork(ctx);
  // Read again because the switch back saved the task's stack tops and frame into the record;
  // writing the older copy would lose them.
  r = ReadTaskRecord(ctx, task);
  r.id = ctx->nextTaskId++;
  r.next = ctx->taskList;
  r.sliceTime = r.totalTime = 0;
  r.accumulatedPriority = 0;
  r.wakeDelay = -1;
  r.lastInterval = 0;
  WriteTaskRecord(ctx, task, r);
  ctx->taskList = task;
  // Comes after the record is written, since the clock state is found through it. A first periodic
  // pause measures from here.
  ReadTaskClock(ctx, task, true);
  *id = r.id;
  return kOk;
}

int CreateTask(InterpContext* ctx, int stackSize, int libraryKey, int n, bool sandboxed,
               int priority, int* id) {
  if (n < 0 || n + 1 > ctx->typeTop / kEntryWords) return kBadArg;
  const int status =
      CreateTaskFrom(ctx, stackSize, libraryKey, TaskValues{n, n + 1, -1}, sandboxed, priority, id);
  // On failure the values stay, so that the call can be repeated after a memory status.
  if (status == kOk) DeleteValues(ctx, 0, n + 1);
  return status;
}

// Takes a heap position, not an id. Zero and negative values are ignored, and a position that is
// not in the list frees nothing.
void EndTask(InterpContext* ctx, int task) {
  if (task <= 0) return;
  // The running task's stacks lie in the cell about to be freed, so the main program is loaded
  // first.
  if (ctx->currentTask == task) SwitchTask(ctx, 0);
  if (ctx->taskList == task) {
    ctx->taskList = ReadTaskRecord(ctx, task).next;
    FreeHeapCell(ctx, task);
    return;
  }
  for (int32_t t = ctx->taskList; t != 0;) {
    TaskRecord r = ReadTaskRecord(ctx, t);
    if (r.next == task) {
      r.next = ReadTaskRecord(ctx, task).next;
      WriteTaskRecord(ctx, t, r);
      FreeHeapCell(ctx, task);
      return;
    }
    t = r.next;
  }
}

bool FindTask(InterpContext* ctx, int id, int32_t* task) {
  if (id == 0) {
    *task = 0;
    return true;
  }
  for (int32_t t = ctx->taskList; t != 0; t = ReadTaskRecord(ctx, t).next) {
    if (ReadTaskRecord(ctx, t).id == id) {
      *task = t;
      return true;
    }
  }
  return false;
}

// The answer turns true once the slice is exceeded, not when it is exactly reached. The main
// program has its slice time in the context and no total.
bool ChargeTaskTime(InterpContext* ctx, double seconds) {
  if (ctx->currentTask == 0) {
    ctx->mainSliceTime += seconds;
    return ctx->mainSliceTime > ctx->timeSlice;
  }
  TaskRecord r = ReadTaskRecord(ctx, ctx->currentTask);
  r.sliceTime += seconds;
  r.totalTime += seconds;
  WriteTaskRecord(ctx, ctx->currentTask, r);
  return r.sliceTime > ctx->timeSlice;
}

// Corrects the stored offsets when the heap moves within the block. The links in next are heap
// positions, not offsets from the context, and stay as they are.
void ShiftTaskPositions(InterpContext* ctx, int64_t heapShift) {
  if (heapShift == 0) return;
  for (int32_t t = ctx->taskList; t != 0;) {
    TaskRecord r = ReadTaskRecord(ctx, t);
    r.typeStack = static_cast<int32_t>(r.typeStack + heapShift);
    r.dataStack = static_cast<int32_t>(r.dataStack + heapShift);
    r.clockState = static_cast<int32_t>(r.clockState + heapShift);
    WriteTaskRecord(ctx, t, r);
    t = r.next;
  }
}

}  // namespace oxe
