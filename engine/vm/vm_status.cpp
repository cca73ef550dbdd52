// The cold paths of the loop: what happens after a failed instruction,
// deferred calls, time slices and task ends, and the line markers that trace,
// profile or stop for the debugger.
#include <cstring>

#include "base/number_format.h"
#include "base/strings.h"
#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/tasks/deferred_calls.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/opcodes.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/tasks/user_break.h"
#include "engine/images/value_image.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"
#include "engine/vm/vm_internal.h"
#include "engine/descriptors/fd.h"

namespace oxe {
namespace {

constexpr int kMessageBytes = 124;
constexpr int kTraceColumns = 80;
constexpr int kTraceNameColumns = 16;
constexpr int kTraceLineColumns = 5;
constexpr int kDebugStop = 2;

bool IsDispatchStatus(int s) {
  return s == 35 || s == 37 || s == 38 || s == 39 || s == 41 || s == kWrongTypeBuiltin;
}

int32_t* CurrentFrameWords(InterpContext* ctx) {
  return ctx->currentFrame >= 0 ? FrameAt(ctx, ctx->currentFrame) : nullptr;
}

int CurrentFunction(InterpContext* ctx) {
  const int32_t* frame = CurrentFrameWords(ctx);
  return frame ? frame[kFrameFunctionIndex] : -1;
}

// The exit of a run that handled a status: a task that failed ends, a task
// that was suspended gives way to the main program.
int Finish(RunState& run, int s) {
  InterpContext* ctx = run.ctx;
  if (s != kOk && s != kSuspended && s != kWaiting && ctx->currentTask != 0)
    EndTaskNow(ctx, ctx->currentTask);
  else if (ctx->currentTask != 0)
    SwitchTaskTo(ctx, 0);
  return Leave(run, s == kWaiting ? kSuspended : s);
}

// The error's message becomes the last error; a handler that catches it
// finds it there. False when the heap had no room for it and `mayAskForRoom`:
// the host grows the block and the instruction runs again. Otherwise the
// message takes the room of the older one: a caught error never carries an
// older error's message.
bool KeepErrorMessage(InterpContext* ctx, int s, bool mayAskForRoom) {
  if (ctx->pendingError <= 0) {
    char text[kMessageBytes];
    int length = 0;
    GetErrorText(ctx, s, true, text, kMessageBytes, &length);
    // The message is made here, but the failure is where it was recorded:
    // a called function that failed to compile, not the call.
    const int32_t function = ctx->errorFunction;
    const int32_t line = ctx->errorLine;
    const int status = SetErrorMessage(ctx, s, text, length, false);
    ctx->errorFunction = function;
    ctx->errorLine = line;
    if (status != kOk) {
      if (mayAskForRoom) return false;
      ReplaceLastError(ctx, s, text, length);
      return true;
    }
  }
  TakePendingError(ctx);
  return true;
}

// --- Source lines for the debugger ------------------------------------------------------

// Line `line` of function `function`'s source, fetched into the free part of
// the type stack; false when the source is not available.
bool FindSourceLine(InterpContext* ctx, int function, int line, const char** text, int* length) {
  const int64_t freeBytes = 4 * (int64_t{ctx->typeCapacity} - ctx->typeTop);
  const auto fetch = VmServices().GetFunctionSourceText;
  if (function < 0 || freeBytes <= 0 || fetch == nullptr) return false;
  char* buffer = reinterpret_cast<char*>(TypeStack(ctx) + ctx->typeTop);
  int size = 0, first = 1;
  const int capacity = freeBytes > INT32_MAX ? INT32_MAX : static_cast<int>(freeBytes);
  if (fetch(ctx, function, buffer, capacity, &size, &first) != kOk) return false;
  if (size < 0 || size > capacity) return false;
  int at = 0;
  for (int current = first; current < line && at < size; ++current) {
    while (at < size && buffer[at] != '\r' && buffer[at] != '\n') ++at;
    if (at < size && buffer[at] == '\r' && at + 1 < size && buffer[at + 1] == '\n') ++at;
    if (at < size) ++at;
  }
  int end = at;
  while (end < size && buffer[end] != '\r' && buffer[end] != '\n') ++end;
  *text = buffer + at;
  *length = end - at;
  return true;
}

// "name             line text", cut to 80 columns, on the trace descriptor.
void TraceLine(InterpContext* ctx, int function, int line) {
  const char* source = nullptr;
  int sourceLength = 0;
  if (!FindSourceLine(ctx, function, line, &source, &sourceLength)) return;
  char out[kTraceColumns + 1];
  const int size = sizeof out;
  int pos = 0;
  const char* name = nullptr;
  int nameLength = 0;
  if (GetFunctionName(ctx, function, &name, &nameLength) == kOk)
    AppendBytes(out, &pos, name, nameLength < kTraceNameColumns ? nameLength : kTraceNameColumns, size);
  AppendRepeatedChar(out, &pos, ' ', kTraceNameColumns - pos, size);
  FormatInt32Decimal(out, &pos, line, false, kTraceLineColumns, false, false, false, 1, size);
  AppendCString(out, &pos, " ", size);
  AppendBytes(out, &pos, source, sourceLength, size);
  const int fd = ctx->debugStopMode;
  WriteToFd(ctx, fd, out, pos);
  WriteNewlineToFd(ctx, fd);
  IoControlFd(ctx, fd, kIocFlush, 0, nullptr, nullptr);
}

// "<name:line> text" on descriptor 2, where the debugger stops or steps.
void ShowPosition(InterpContext* ctx, int function, int line) {
  char head[64];
  const int size = sizeof head;
  int pos = 0;
  AppendCString(head, &pos, "<", size);
  const char* name = nullptr;
  int nameLength = 0;
  if (function >= 0 && GetFunctionName(ctx, function, &name, &nameLength) == kOk) {
    AppendBytes(head, &pos, name, nameLength < 32 ? nameLength : 32, size);
    AppendCString(head, &pos, ":", size);
  }
  FormatInt32Decimal(head, &pos, line, false, 0, false, false, false, 1, size);
  AppendCString(head, &pos, "> ", size);
  WriteToFd(ctx, kFdError, head, pos);
  const char* source = nullptr;
  int sourceLength = 0;
  if (FindSourceLine(ctx, function, line, &source, &sourceLength) && sourceLength > 0)
    WriteToFd(ctx, kFdError, source, sourceLength);
  WriteNewlineToFd(ctx, kFdError);
}

// Whether the line marker that ends just before `next` is the first one of
// the function's compiled code: a breakpoint without a line stops there.
bool IsFirstLineMarker(InterpContext* ctx, int function, const int16_t* next) {
  constexpr int kMarkerWords = 3;
  constexpr int kLongestPrologue = 64;  // instructions looked at before the first marker
  if (function < 0 || function >= ctx->functionCount) return false;
  const int32_t* entry = FunctionEntry(ctx, function);
  const int32_t code = entry[kEntryCode];
  if (!IsFunctionEntry(entry) || code <= 0 || code + kCodeHeaderWords > ctx->codeEnd) return false;
  const int16_t* area = reinterpret_cast<const int16_t*>(CodeArea(ctx));
  const int16_t* end = area + ctx->codeEnd;
  const int16_t* at = area + code + HeaderWordsOf(area + code);
  for (int i = 0; i < kLongestPrologue && at + kMarkerWords <= end; ++i) {
    if (*at == OP_LINE) return at == next - kMarkerWords;
    const int length = GetInstructionLength(at);
    if (length <= 0) return false;
    at += length;
  }
  return false;
}

bool IsBreakpoint(InterpContext* ctx, int function, int line, const int16_t* next) {
  if (ctx->breakpoints <= 0 || ctx->breakpoints >= ctx->heapCells) return false;
  const int32_t cells = static_cast<int32_t>(HeapHeaderAt(ctx, ctx->breakpoints - 1) & kHeapSizeMask);
  const int pairs = ctx->breakpointCount < cells ? ctx->breakpointCount : cells;
  const auto* words = reinterpret_cast<const int32_t*>(GetHeapCell(ctx, ctx->breakpoints));
  for (int i = 0; i < pairs; ++i) {
    if (words[2 * i] != function) continue;
    if (words[2 * i + 1] == line) return true;
    if (words[2 * i + 1] == 0 && IsFirstLineMarker(ctx, function, next)) return true;
  }
  return false;
}

}  // namespace

// --- Ends of a run -----------------------------------------------------------------------

int Leave(RunState& run, int status) {
  // Answers of the host left from an abandoned frameless call belong to
  // polls this run never came to: the next run asks the host afresh, and
  // what the host made due is due.
  run.ctx->breakAnswersToReplay = 0;
  ReleaseHeldWork(run.ctx);
  run.ctx->vmRunning = run.wasRunning;
  return status;
}

int LeaveWithoutCode(RunState& run) {
  InterpContext* ctx = run.ctx;
  ctx->segmentKind = SEGMENT_NONE;
  if (ctx->currentTask != 0) SwitchTaskTo(ctx, 0);
  return Leave(run, ctx->segmentKind != SEGMENT_NONE ? kSuspended : kOk);
}

void SwitchTaskTo(InterpContext* ctx, int task) {
  if (auto switchTask = VmServices().SwitchTask) switchTask(ctx, task);
}

void EndTaskNow(InterpContext* ctx, int task) {
  if (auto endTask = VmServices().EndTask) endTask(ctx, task);
}

bool EndReturnedTask(InterpContext* ctx) {
  if (ctx->currentTask == 0) return false;
  EndTaskNow(ctx, ctx->currentTask);
  if (ctx->currentTask != 0) SwitchTaskTo(ctx, 0);
  return GetInstructionPointer(ctx) != nullptr;
}

bool EndOfTask(InterpContext* ctx) {
  if (ctx->currentTask == 0) {
    ctx->segmentKind = SEGMENT_NONE;
    return false;
  }
  const int task = ctx->currentTask;
  SwitchTaskTo(ctx, 0);
  EndTaskNow(ctx, task);
  return GetInstructionPointer(ctx) != nullptr;
}

// --- Time slices -------------------------------------------------------------------------

bool SliceIsOver(InterpContext* ctx) {
  if (ctx->switchCallback != nullptr) return ctx->switchCallback(ctx, ctx->switchArgument) != 0;
  if (ctx->clock != nullptr) {
    const double seconds = ctx->clock(ctx->clockData, false, true);
    if (ctx->currentTask != 0) {
      auto charge = VmServices().ChargeTaskTime;
      return charge != nullptr && charge(ctx, seconds);
    }
    ctx->mainSliceTime += seconds;
    return ctx->mainSliceTime > ctx->timeSlice;
  }
  return ctx->switchArgument != 0;
}

bool SliceExpired(InterpContext* ctx) {
  SwitchTaskTo(ctx, -1);
  if (ctx->segmentKind == SEGMENT_NONE) {
    if (ctx->currentTask != 0) SwitchTaskTo(ctx, 0);
    return true;
  }
  if (ctx->switchCallback == nullptr) ctx->switchArgument = 0;
  return false;
}

// --- Deferred calls ------------------------------------------------------------------------

void RunDeferredCall(InterpContext* ctx) {
  if (ctx->deferredCount <= 0) return;
  const DeferredCall call = ctx->deferredQueue[0];
  const int count = ctx->deferredCount < kDeferredQueueSize ? ctx->deferredCount : kDeferredQueueSize;
  std::memmove(ctx->deferredQueue, ctx->deferredQueue + 1, sizeof(DeferredCall) * size_t(count - 1));
  ctx->deferredCount = count - 1;
  if (call.callback != nullptr) {
    call.callback(ctx, call.data);  // its answer is not reported
    return;
  }
  // A packed call: the count n as a double, then the images of the function
  // value and its n arguments.
  if (call.data == nullptr) return;
  const auto* at = static_cast<const unsigned char*>(call.data);
  double n = 0;
  std::memcpy(&n, at, sizeof n);
  if (!(n >= 0 && n <= kMaxDeferredArguments)) return;
  const int values = static_cast<int>(n) + 1;
  at += 8;
  int mark = 0;
  GetStackMark(ctx, &mark);
  int status = kOk;
  for (int i = 0; i < values && status == kOk; ++i) {
    ValueImage image;
    std::memcpy(&image, at, sizeof image);
    status = PushValueCopy(ctx, at);
    at += 8 * (int64_t{kValueImageHeaderUnits} + image.size);
  }
  if (status == kOk) {
    status = CallBuiltinFamily(ctx, BuiltinFamily::feval, {values, 0, 0, 0, 0});
  }
  if (status != kOk && mark > 0) {
    UnwindFrames(ctx, mark);
    if (ctx->typeTop > mark) DeleteValues(ctx, 0, (ctx->typeTop - mark) / kEntryWords);
  }
}

// --- Line markers --------------------------------------------------------------------------

int RunLineMarker(RunState& run, int function, int line, const int16_t* next) {
  InterpContext* ctx = run.ctx;
  if (ctx->currentFrame < 0) return kOk;
  ChargeProfiledLine(ctx, function, line - ctx->profiledFirstLine);
  if (ctx->debugStopFunction == -2 || (ctx->debugStopFunction >= 0 && ctx->debugStopFunction == function))
    TraceLine(ctx, function, line);
  int32_t* frame = CurrentFrameWords(ctx);
  if (ctx->breakpointCount > 0 && frame[kFrameDebugState] == 0 && IsBreakpoint(ctx, function, line, next))
    frame[kFrameDebugState] = kDebugStop;
  const int state = frame[kFrameDebugState];
  if (state == 0) return kOk;
  ShowPosition(ctx, function, line);
  if (state >= kDebugStop) {
    SetInstructionPointer(ctx, next);
    frame = CurrentFrameWords(ctx);
    frame[kFrameSuspendSegment] = ctx->segmentKind;
    frame[kFrameSuspendOffset] = ctx->execOffset;
    if (ctx->currentTask != 0) SwitchTaskTo(ctx, 0);
    ctx->errorLocationCode = kDebugging;
    return kDebugging;
  }
  if (ctx->switchCallback == nullptr) ctx->switchArgument = 1;
  return kOk;
}

// --- A failed instruction --------------------------------------------------------------------

Recovery HandleFailure(RunState& run, int s, const int16_t* instruction, const int16_t* ip,
                       int opcode, bool repeatable) {
  InterpContext* ctx = run.ctx;
  if (IsMemoryExhaustion(s) && repeatable && !ctx->growthRefused) {
    // Nothing is reported and nothing unwound: the host grows the block and
    // calls again, and the instruction runs anew. The running task stays
    // current, so that it is the one that goes on.
    SetInstructionPointer(ctx, instruction);
    return {false, Leave(run, s)};
  }
  // The host's refusal to grow answers this instruction only: when the code
  // goes on (a method or a try handler takes the error), a later lack of
  // room goes back to the host again.
  auto goOn = [ctx, refused = IsMemoryExhaustion(s) && ctx->growthRefused]() -> Recovery {
    if (refused) ctx->growthRefused = 0;
    return {true, kOk};
  };
  if (s == kYieldSlice) {
    SetInstructionPointer(ctx, instruction + GetInstructionLength(instruction));
    if (SliceExpired(ctx)) return {false, Leave(run, kOk)};
    if (ctx->currentTask != 0) return {true, kOk};
    ip = GetInstructionPointer(ctx);
    s = kSuspended;
  } else if (s == kRunAgain) {
    ip = instruction;
  } else if (s == kWaiting) {
    ip = instruction;
    if (ctx->currentTask == 0) {
      SetInstructionPointer(ctx, ip);
      if (SliceExpired(ctx)) return {false, Leave(run, kOk)};
      if (ctx->currentTask != 0) return {true, kOk};
      ip = GetInstructionPointer(ctx);
      s = kSuspended;
    }
  }
  if (s == kSuspended) s = HandleUserBreak(ctx);
  if (s == kSuspended || s == kWaiting || s == kRunAgain) {
    if (ip != nullptr) SetInstructionPointer(ctx, ip);
    return {false, Finish(run, s)};
  }
  if (s == kDebugging) {
    int32_t* frame = CurrentFrameWords(ctx);
    if (frame != nullptr && frame[kFrameDebugState] >= kDebugStop) {
      if (ip != nullptr) SetInstructionPointer(ctx, ip);
      frame[kFrameSuspendSegment] = ctx->segmentKind;
      frame[kFrameSuspendOffset] = ctx->execOffset;
    }
    return {false, Finish(run, s)};
  }

  // An error: where it happened, who raised it, a class method that can
  // stand in, a handler that catches it; otherwise the message and the
  // traceback.
  if (ctx->errorFunction < 0 && ctx->errorLine <= 0) RecordErrorLocation(ctx, s, 0);
  if (ctx->errorFunctionName[0] == '\0' && s != kUserError && s != kHalted) {
    char name[33];
    GetOpcodeName(ctx, opcode, true, name);
    name[32] = '\0';
    SetErrorFunctionName(ctx, name, -1);
  }
  if (IsDispatchStatus(s) && VmServices().DispatchToClassMethod != nullptr) {
    // Unless the dispatch moves it, execution goes on after the instruction.
    SetInstructionPointer(ctx, instruction + GetInstructionLength(instruction));
    bool reload = false;
    s = VmServices().DispatchToClassMethod(ctx, instruction, s, &reload);
    if (s == kOk) return goOn();
    if (s == kSuspended) return {false, Finish(run, s)};
    if (IsMemoryExhaustion(s) && repeatable && !ctx->growthRefused) {
      // A dispatch that lacked room left the stacks as the instruction left
      // them: after growth the instruction runs anew and dispatches again.
      SetInstructionPointer(ctx, instruction);
      return {false, Leave(run, s)};
    }
  }
  if (!KeepErrorMessage(ctx, s, repeatable && !ctx->growthRefused)) {
    SetInstructionPointer(ctx, instruction);
    return {false, Leave(run, kVarOverflow)};
  }
  if (s != kHalted) {
    ExecPosition handler{};
    if (UnwindToHandler(ctx, s == kSecurityViolation || s == kSecurityViolationGlobal, &handler)) {
      ctx->segmentKind = handler.segmentKind;
      ctx->execOffset = handler.execOffset;
      ctx->segmentFlag = 0;
      return goOn();
    }
  }
  ChargeProfiledLine(ctx, CurrentFunction(ctx), -1);
  ctx->segmentKind = SEGMENT_NONE;
  // A run inside a running machine (safe code that a builtin runs) hands the
  // error back to that builtin: its caller reports it, or catches it.
  if (s != kQuietStop && !run.wasRunning) PrintTraceback(ctx, s);
  return {false, Finish(run, s)};
}

}  // namespace oxe
