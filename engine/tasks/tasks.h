// engine/tasks/ holds the work that runs beside the program; this header,
// the cooperative tasks, is its entry. Also here: task_builtins.h (the task
// and semaphore builtins), deferred_calls.h (calls posted from outside the
// interpreter) and user_break.h (the host's interrupt).
//
// Cooperative tasks: several language tasks inside one context, without
// operating-system threads. Each task is a function call with its own type
// and data stacks inside one heap block; the virtual machine switches between
// the main program and the tasks at the end of time slices, when a builtin
// waits or yields, and when a task ends. Tasks share the globals, the code
// area and the heap.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace oxe {

// The saved state of the main program (in the context) and of each task (at
// the start of its heap block). Stack positions are byte offsets from the
// start of the context. Engine images hold these records: the layout is fixed.
struct TaskRecord {
  int32_t typeStack, typeCapacity, typeTop, currentFrame;
  int32_t dataStack, dataCapacity, dataUsed;
  uint32_t randState[2], randnState[2];
  int32_t segmentKind, segmentFlag, execOffset;
  int32_t errorCode, errorFunction, errorLine;
  uint8_t errorFlag;
  uint8_t padding0[3];
  char errorFunctionName[32];  // the first 32 characters
  int32_t next;                // heap cell of the next task, 0 at the end
  int32_t id;
  int32_t unused0;
  int32_t padding1;            // aligns the times
  double sliceTime, totalTime;
  int32_t accumulatedPriority, priority;
  int32_t clockState;          // offset of the task's clock state from the context
  int32_t unused1;
  double wakeDelay;            // -1: not waiting
  double lastInterval;
  uint8_t reserved[32];
};
static_assert(sizeof(TaskRecord) == kTaskRecordBytes);
static_assert(offsetof(TaskRecord, next) == 104 && offsetof(TaskRecord, sliceTime) == 120);
static_assert(offsetof(TaskRecord, accumulatedPriority) == 136 && offsetof(TaskRecord, wakeDelay) == 152);

inline constexpr int kMinTaskStackBytes = 1024;
inline constexpr int kMaxTaskStackBytes = 1 << 28;
inline constexpr int kMinTaskPriority = 1;
inline constexpr int kMaxTaskPriority = 41;
inline constexpr int kDefaultTaskPriority = 21;  // the main program's share

// Makes `task` current (0 the main program, -1 the scheduler's choice) and
// answers the record now current (the main program's in the context).
void* SwitchTask(InterpContext* ctx, int task);
// Creates a task running the function value below its n arguments (the top
// n + 1 values, taken off the stacks on success) with a stack of `stackSize`
// bytes. A failure leaves everything as it was.
int CreateTask(InterpContext* ctx, int stackSize, int libraryKey, int n, bool sandboxed,
               int priority, int* id);
// Which values a task starts from: the function value at `deepest`, then
// its arguments at the depths above it in order, leaving out the value at
// `skipped` (-1: none); `count` values in all.
struct TaskValues {
  int deepest = 0;
  int count = 0;
  int skipped = -1;
};
// The same for those values, which stay on the stacks.
int CreateTaskFrom(InterpContext* ctx, int stackSize, int libraryKey, const TaskValues& values,
                   bool sandboxed, int priority, int* id);
// Switches to the main program when the task runs, unlinks and frees it.
void EndTask(InterpContext* ctx, int task);
// True when a task has that identifier (id 0: the main program, cell 0).
bool FindTask(InterpContext* ctx, int id, int32_t* task);
// Adds the seconds to the running task's slice and total time; true when its
// slice is over.
bool ChargeTaskTime(InterpContext* ctx, double seconds);

// A copy of a task's record (0: the main program's), and writing it back.
TaskRecord ReadTaskRecord(InterpContext* ctx, int32_t task);
void WriteTaskRecord(InterpContext* ctx, int32_t task, const TaskRecord& record);

// Calls the clock on a task's own clock state (0: the main program's).
double ReadTaskClock(InterpContext* ctx, int32_t task, bool restart);

// Relocation: the heap moved by `heapShift` bytes; every task's stack and
// clock positions follow it. Called with the main program current.
void ShiftTaskPositions(InterpContext* ctx, int64_t heapShift);

}  // namespace oxe
