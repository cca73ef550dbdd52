// The debugger's state operations: breakpoints, resuming a suspended
// execution, the interrupt key's mode and line tracing.
#include "compiler/debugger.h"

#include <cstring>

#include "base/number_format.h"
#include "base/strings.h"
#include "compiler/calls_by_name.h"
#include "compiler/stages.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/status.h"

namespace oxe {
namespace {

constexpr int kBreakpointGrowth = 8;  // pairs added whenever the list is full
constexpr int kLongestDebugName = 63;      // longer names resolve to nothing
constexpr int kPlainNameRoom = 32;    // room up to which a plain name is given

// Pair i is {function index, line} at words 2i and 2i + 1. The pointer belongs to the current
// block and must be fetched again after the list has been replaced.
int32_t* BreakpointPairs(InterpContext* ctx) {
  return reinterpret_cast<int32_t*>(GetHeapCell(ctx, ctx->breakpoints));
}

// Pairs the list's block has room for (one 8-byte cell each).
int BreakpointRoom(InterpContext* ctx) {
  // With no list the room is 0, which makes the first AddBreakpoint allocate one.
  if (ctx->breakpoints <= 0) return 0;
  return static_cast<int>(HeapHeaderAt(ctx, ctx->breakpoints - 1) & kHeapSizeMask);
}

void FreeBreakpoints(InterpContext* ctx) {
  if (ctx->breakpoints > 0) FreeHeapCell(ctx, ctx->breakpoints);
  ctx->breakpoints = -1;
  ctx->breakpointCount = 0;
}

// Keeps the pairs for which `keep` answers true, in their order.
template <typename Keep>
void FilterBreakpoints(InterpContext* ctx, Keep keep) {
  // Compaction is in place: kept never passes i, so a pair is read before its place is
  // overwritten. `keep` sees the index from before the removal. When nothing is left, the block
  // itself is freed.
  int32_t* pairs = BreakpointPairs(ctx);
  int kept = 0;
  for (int i = 0; i < ctx->breakpointCount; ++i) {
    if (!keep(i, pairs[2 * i], pairs[2 * i + 1])) continue;
    pairs[2 * kept] = pairs[2 * i];
    pairs[2 * kept + 1] = pairs[2 * i + 1];
    ++kept;
  }
  ctx->breakpointCount = kept;
  if (kept == 0) FreeBreakpoints(ctx);
}

// A name that resolves to nothing raises 121 with the name.
int RaiseUndefined(InterpContext* ctx, const char* name, int nameLength) {
  char text[kLongestDebugName + 1];
  const int n = nameLength < kLongestDebugName ? nameLength : kLongestDebugName;
  std::memcpy(text, name, static_cast<size_t>(n > 0 ? n : 0));
  text[n > 0 ? n : 0] = '\0';
  return RaiseDetailedError(ctx, kUndefinedFunction, -1, 0, -1, text);
}

}  // namespace

// Turns a name into a function-table index, resolving it from the current library. A native
// function has no such index: it raises the undefined-function error but sets *isNative, so that a
// caller can tell the case apart. On failure *function stays -1.
int FindDebugTarget(InterpContext* ctx, const char* name, int nameLength, int* function,
                    bool* isNative) {
  *function = -1;
  if (isNative) *isNative = false;
  // A NUL inside the name is refused because the copy below would then resolve as a shorter name.
  if (name == nullptr || nameLength <= 0 || nameLength > kLongestDebugName ||
      std::memchr(name, '\0', static_cast<size_t>(nameLength)) != nullptr)
    return RaiseUndefined(ctx, name, nameLength < 0 ? 0 : nameLength);
  char text[kLongestDebugName + 1];
  std::memcpy(text, name, static_cast<size_t>(nameLength));
  text[nameLength] = '\0';
  int index = -1, opcode = 0;
  const ExtFunctionRecord* record = nullptr;
  const BuiltinRecord* builtin = nullptr;
  const int status = ResolveFunctionName(ctx, text, GetCurrentLibrary(ctx), 0, -1, &index, nullptr,
                                         &record, &opcode, &builtin);
  // A record that refused the counts is a native function all the same.
  if (status == kIncorrectNargin || status == kIncorrectNargout || (status == kOk && index < 0)) {
    if (isNative) *isNative = true;
    return RaiseUndefined(ctx, name, nameLength);
  }
  if (status != kOk) return status;
  *function = index;
  return kOk;
}

bool HasFunctionSource(InterpContext* ctx, int function) {
  const int64_t freeBytes = 4 * (int64_t{ctx->typeCapacity} - ctx->typeTop);
  if (freeBytes <= 0) return false;
  // The free part of the type stack serves as scratch space; typeTop does not move, so the text is
  // discarded on return.
  char* buffer = reinterpret_cast<char*>(TypeStack(ctx) + ctx->typeTop);
  int length = 0, first = 1;
  const int capacity = freeBytes > INT32_MAX ? INT32_MAX : static_cast<int>(freeBytes);
  const int pending = ctx->pendingError;
  const int status = GetFunctionSourceText(ctx, function, buffer, capacity, &length, &first);
  // A failed reading may have raised its error: it is not this caller's.
  if (status != kOk && ctx->pendingError != pending) SetErrorMessage(ctx, 0, nullptr, 0, false);
  // Not knowing (no room to read it) counts as having it.
  return status == kOk || IsMemoryExhaustion(status);
}

// --- Suspension ------------------------------------------------------------------------------

bool IsSuspended(InterpContext* ctx) {
  return ctx->currentFrame >= 0 && FrameAt(ctx, ctx->currentFrame)[kFrameSuspendSegment] != 0;
}

// Puts the saved position of a suspended frame back into the context; it runs nothing itself. The
// suspension is checked after UnwindFrames, so that it concerns the frame that is current by then.
int ResumeSuspended(InterpContext* ctx) {
  UnwindFrames(ctx, -1);
  if (ctx->currentFrame < 0 || !IsSuspended(ctx)) return kBadContext;
  int32_t* frame = FrameAt(ctx, ctx->currentFrame);
  ctx->segmentKind = frame[kFrameSuspendSegment];
  ctx->segmentFlag = 0;
  ctx->execOffset = frame[kFrameSuspendOffset];
  // Clearing the mark ends the suspension: IsSuspended no longer holds for this frame, and
  // resuming it a second time answers kBadContext.
  frame[kFrameSuspendSegment] = 0;
  return kOk;
}

// --- Breakpoints -------------------------------------------------------------------------------

int AddBreakpoint(InterpContext* ctx, const char* name, int nameLength, int line) {
  int function = -1;
  if (const int status = FindDebugTarget(ctx, name, nameLength, &function, nullptr)) return status;
  // The first breakpoint asks for 8 cells; once a block of 8 is full, the ninth asks for 16. If
  // the allocation fails, the old list stays in use.
  if (ctx->breakpointCount >= BreakpointRoom(ctx)) {
    // A larger list first; the old one goes only when the new one exists.
    const int room = ctx->breakpointCount + kBreakpointGrowth;
    int32_t grown = 0;
    if (const int status = AllocHeapCells(ctx, room, &grown)) return status;
    if (ctx->breakpointCount > 0)
      std::memcpy(GetHeapCell(ctx, grown), BreakpointPairs(ctx), 8 * size_t(ctx->breakpointCount));
    if (ctx->breakpoints > 0) FreeHeapCell(ctx, ctx->breakpoints);
    ctx->breakpoints = grown;
  }
  // A pair that is already listed is added again; removing it by name and line later takes out
  // both.
  int32_t* pairs = BreakpointPairs(ctx);
  pairs[2 * ctx->breakpointCount] = function;
  pairs[2 * ctx->breakpointCount + 1] = line;
  ++ctx->breakpointCount;
  return kOk;
}

// Without a name, a negative line clears the whole list and any other line is taken as an index
// into it. With a name, that function's breakpoints go, at the given line or, when it is negative,
// at every line. An empty list answers kOk before the name is even resolved.
int RemoveBreakpoint(InterpContext* ctx, const char* name, int nameLength, int line) {
  if (ctx->breakpointCount <= 0 || ctx->breakpoints <= 0) return kOk;
  const bool named = name != nullptr && nameLength > 0;
  if (!named && line < 0) {
    FreeBreakpoints(ctx);
    return kOk;
  }
  if (!named) {
    if (line >= ctx->breakpointCount) return kOutOfRangeArg;
    FilterBreakpoints(ctx, [line](int i, int32_t, int32_t) { return i != line; });
    return kOk;
  }
  int function = -1;
  if (const int status = FindDebugTarget(ctx, name, nameLength, &function, nullptr)) return status;
  FilterBreakpoints(ctx, [function, line](int, int32_t f, int32_t l) {
    return !(f == function && (line < 0 || l == line));
  });
  return kOk;
}

int GetBreakpointCount(InterpContext* ctx) { return ctx->breakpointCount; }

bool ReadBreakpoint(InterpContext* ctx, int index, int* function, int* line) {
  // Without a list the room is 0, so this returns before the block is touched, and the outputs
  // keep their values.
  if (index < 0 || index >= ctx->breakpointCount || index >= BreakpointRoom(ctx)) return false;
  const int32_t* pairs = BreakpointPairs(ctx);
  *function = pairs[2 * index];
  *line = pairs[2 * index + 1];
  return true;
}

int GetBreakpoint(InterpContext* ctx, int index, bool withLine, char* buffer, int size, int* line) {
  int function = -1, at = 0;
  if (index >= 0) {
    if (!ReadBreakpoint(ctx, index, &function, &at)) return kOutOfRangeArg;
  } else {
    // A negative index asks where execution is suspended. One host frame on top is stepped over,
    // and the frame then reached must carry a suspension mark.
    int frame = ctx->currentFrame;
    if (frame >= 0 && IsHostFrame(ctx, frame)) frame = PreviousFrame(ctx, frame);
    if (frame < 0 || FrameAt(ctx, frame)[kFrameSuspendSegment] == 0) return kBadArg;
    function = FrameAt(ctx, frame)[kFrameFunctionIndex];
    at = FrameAt(ctx, frame)[kFrameCurrentLine];
  }
  if (line) *line = at;
  if (buffer == nullptr || size <= 0) return kOk;
  int pos = 0;
  if (size > kPlainNameRoom) {
    FormatFunctionName(ctx, function, buffer, size, &pos);
  } else {
    const char* name = nullptr;
    int length = 0;
    if (GetFunctionName(ctx, function, &name, &length) == kOk)
      AppendBytes(buffer, &pos, name, length < size - 1 ? length : size - 1, size);
  }
  if (withLine && (index < 0 || at > 0)) {
    AppendCString(buffer, &pos, ";", size);
    FormatInt32Decimal(buffer, &pos, at, false, 0, false, false, false, 1, size - 1);
  }
  buffer[pos < size ? pos : size - 1] = '\0';
  return kOk;
}

// --- The interrupt key and tracing --------------------------------------------------------

int SetBreakEntersDebugger(InterpContext* ctx, bool flag) {
  ctx->breakEntersDebugger = flag ? 1 : 0;
  // A break still pending is dropped on each call, so it does not carry over into the mode just
  // set.
  ctx->breakPending = 0;
  return kOk;
}

bool GetBreakEntersDebugger(InterpContext* ctx) { return ctx->breakEntersDebugger != 0; }

// Disabling stores -1, and enabling without a name selects every function. A name that fails to
// resolve returns before either field is written, so the previous setting stays in force.
int SetDebugStopFunction(InterpContext* ctx, bool enable, const char* name, int nameLength,
                         int descriptor) {
  if (!enable) {
    ctx->debugStopFunction = -1;
    return kOk;
  }
  int function = kTraceEveryFunction;
  if (name != nullptr && nameLength > 0) {
    if (const int status = FindDebugTarget(ctx, name, nameLength, &function, nullptr)) return status;
  }
  ctx->debugStopFunction = function;
  ctx->debugStopMode = descriptor;
  return kOk;
}

// --- Frames ---------------------------------------------------------------------------------

bool IsHostFrame(InterpContext* ctx, int frame) {
  // The sign test comes first so that FrameAt is not asked for a frame that does not exist.
  return frame >= 0 && FrameAt(ctx, frame)[kFrameCallerSegment] == 0;
}

}  // namespace oxe
