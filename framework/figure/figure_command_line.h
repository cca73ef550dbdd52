// Command lines typed for the current figure: the figure they address is
// made ready first (its display list open for appending, its command
// subplot current), so that plot commands append to what it shows, and its
// list is committed when the line has run.
#pragma once

#include <cstdint>

namespace oxe {

struct FrameworkContext;
struct InterpContext;

// Points the figure-call record at the current instance (figure flag 1)
// and, when there is one, opens its list and makes its command subplot
// (kept inside its grid) current. 10042 when the instance has no record.
int PrepareCurrentFigure(FrameworkContext* ctx);

// Prepares the current figure, runs the line (length -1: NUL-terminated)
// until it ends, unwinds after an error and commits the list. On a memory
// status the block grows and the line runs again, with what the failed
// attempt appended and the figures it made taken back first, so that the
// lists are built once. (The host is asked for the windows of those figures
// again, under the same IDs.)
int RunFigureCommandLine(FrameworkContext** holder, const char* text, int32_t length);

// A line of the command window: the answer to a pending input request
// (the suspended code goes on with it), else a command line as
// RunFigureCommandLine runs it. After a success, a wait for input or a
// stop in the debugger, the restarts and redraws the line asked for are
// done (ProcessPendingUpdates).
int SubmitCommandLine(FrameworkContext** holder, const char* text, int32_t length);
// Receives the displayed result of ExecuteCommandInFigure: kind 1, the
// text and its length (not NUL-terminated); its status is the call's.
using CommandOutputCallback = int (*)(InterpContext* interp, int kind, const char* text,
                                      int32_t length, void* user);
// Evaluates a list of expressions in the current figure (made ready as for
// a command line, also when there is none) and hands the one result's
// display to `output`. 126 for a text of more than one result; a failure
// unwinds all frames; a memory status grows the block once. The restarts
// and redraws the text asked for are done before the result is shown.
int ExecuteCommandInFigure(FrameworkContext** holder, const char* text, int32_t length,
                           CommandOutputCallback output, void* user);
// Continues suspended code once, without slices (the host's frame timer).
int ResumeExecution(FrameworkContext* ctx);
// The interpreter holds a suspended execution position.
bool IsDebugging(FrameworkContext* ctx);
// "D> " while debugging, else "> ", on descriptor 3; nothing while input
// is awaited.
void ShowCommandPrompt(FrameworkContext* ctx);
// The largest free run of plot memory as scratch space: its address (good
// until plot memory changes) and size; null and 0 when none.
void GetFreePlotMemory(FrameworkContext* ctx, void** address, int64_t* bytes);

}  // namespace oxe
