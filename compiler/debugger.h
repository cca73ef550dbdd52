// The debugger's state: breakpoints (a heap block of {function, line}
// pairs), where execution stopped, stepping through the frames' debug states
// and tracing the lines of a function. The virtual machine acts on this state
// at every line marker; the commands (dbbreak, dbstep, ...) are builtins
// built on these operations (debugger_builtins.h).
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// A frame's debug state.
enum DebugState : int32_t {
  kDebugRun = 0,
  kDebugShowLines = 1,   // show each line without stopping
  kDebugStopAtLine = 2,  // stop at the next line marker
  kDebugStepIn = 3,      // stop in the next function called
};

// debugStopFunction: every function is traced.
inline constexpr int32_t kTraceEveryFunction = -2;

// --- Functions by name ------------------------------------------------------------

// The user function `name` (not NUL-terminated) resolves to as a call from
// the current frame's library would. 121 (raised with the name) when
// nothing or only a native function has that name; *isNative then tells
// which (may be null).
int FindDebugTarget(InterpContext* ctx, const char* name, int nameLength, int* function,
                    bool* isNative);
// Whether the source text of user function `function` can be read (the
// scratch reading leaves no pending error behind).
bool HasFunctionSource(InterpContext* ctx, int function);

// --- Suspension ---------------------------------------------------------------------

bool IsSuspended(InterpContext* ctx);
// Unwinds to the innermost suspended frame and makes its saved position the
// execution position; the host (or the running machine) then runs on. 400
// when nothing is suspended.
int ResumeSuspended(InterpContext* ctx);

// --- Breakpoints ---------------------------------------------------------------------

// Appends {function of `name`, line}; line 0 stands for the function's first
// line. 5 when the heap has no room (the list is unchanged).
int AddBreakpoint(InterpContext* ctx, const char* name, int nameLength, int line);
// No name and line < 0: removes all. A name: its pairs whose line is `line`
// (line < 0: all of its pairs). No name and line >= 0: the pair at that
// position (103 beyond the count). The others keep their order.
int RemoveBreakpoint(InterpContext* ctx, const char* name, int nameLength, int line);
int GetBreakpointCount(InterpContext* ctx);
// The function and line of breakpoint `index`; false beyond the count.
bool ReadBreakpoint(InterpContext* ctx, int index, int* function, int* line);
// Describes breakpoint `index` (>= 0), or with index < 0 where execution
// stopped (the current frame, or its caller when the current frame is a
// host's command line): the qualified name when size > 32, else the plain
// name cut to the room, and with withLine ";" and the line. NUL-terminated.
// 103 beyond the count; 107 when nothing is stopped.
int GetBreakpoint(InterpContext* ctx, int index, bool withLine, char* buffer, int size, int* line);

// --- The interrupt key and tracing ---------------------------------------------------

int SetBreakEntersDebugger(InterpContext* ctx, bool flag);
bool GetBreakEntersDebugger(InterpContext* ctx);
// With `enable`, traces the named function (no name: every function) onto
// `descriptor`; without, tracing stops.
int SetDebugStopFunction(InterpContext* ctx, bool enable, const char* name, int nameLength,
                         int descriptor);

// --- Frames --------------------------------------------------------------------------

// Whether a frame returns to the host: a command line or a call the host made.
bool IsHostFrame(InterpContext* ctx, int frame);

}  // namespace oxe
