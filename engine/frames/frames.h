// engine/frames/ holds the call frames; this header is its entry. Also here:
// frame_records.h and frame_slots.h (the value entries and variable slots a
// frame reads and writes), quick_frames.h (the commonest call and return,
// made in line by the loop of the virtual machine), reentry.h (library
// builtins that call functions) and repeated_calls.h (one function called
// on many arguments in turn).
//
// Call frames. Every activation of compiled code (a function, a code value,
// an evaluated text, the command line) runs in a frame written on the type
// stack between the caller's values and its own: a 22-word header, then a
// cell per local variable (frame_slots.h: undefined, a real scalar held in
// the cell, or the index of a heap block), then, for frames that carry
// their names, one 32-byte name per cell. Frames link to one another
// through the type stack only; `currentFrame` holds the innermost one.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace oxe {

struct InterpContext;

enum FrameHeaderWord : int {
  kFrameCallerSegment = 0,  // segment to return to; 0 the host, 6 marks the base frame
  kFrameCallerOffset = 1,
  kFrameBackLink = 2,       // this frame's index minus the previous frame's
  kFrameHandlerSegment = 3, // error handler of the active try block; 0 none
  kFrameHandlerOffset = 4,
  kFrameHandlerKeep = 5,    // values above the locals kept when the handler runs
  kFrameCodeOnStack = 6,    // the frame's code is a code value just above the locals
  kFrameSuspendSegment = 7, // where execution stopped for debugging; 0 running
  kFrameSuspendOffset = 8,
  kFrameLibraryKey = 9,
  kFrameClassKey = 10,
  kFrameLocalCount = 11,
  kFrameNargoutRequested = 12,  // -1 unspecified with outputs, -2 unspecified without
  kFrameNarginCount = 13,
  kFrameReturnCount = 14,
  kFrameInlineNameCount = 15,   // slots whose names follow them inside the frame
  kFrameResumeCaller = 16,
  kFrameSandboxed = 17,
  kFrameCurrentLine = 18,
  kFrameFunctionIndex = 19,     // -1 initially, -2 code value
  kFrameDebugState = 20,
  kFrameNamesAt = 21,  // 0 inside; > 0 word offset in the code area; < -1 minus the
                       // byte offset from the data-stack base; -1 none
};

// kFrameDebugState values: the debugger stops at the frame's next line; it
// stops in the next function the frame calls.
inline constexpr int kDebugStopAtNextLine = 2;
inline constexpr int kDebugStepInto = 3;
inline constexpr int32_t kBaseFrameMark = 6;
inline constexpr int kLocalNameBytes = 32;
inline constexpr int kLocalNameWords = kLocalNameBytes / 4;

// Length of a stored name: up to its first NUL, all its bytes when it has none.
inline int StoredNameLength(const char* name) {
  int n = 0;
  while (n < kLocalNameBytes && name[n] != '\0') ++n;
  return n;
}

// An execution position: segment kind, safe-code flag and byte offset.
struct ExecPosition {
  int32_t segmentKind;
  int32_t segmentFlag;
  int32_t execOffset;
};

// The header of the frame at type-stack word `frame` (in line: every call,
// return and variable access asks for it).
inline int32_t* FrameAt(InterpContext* ctx, int frame) { return TypeStack(ctx) + frame; }
// The frame that was current when `frame` was pushed; -1 when there is none.
// In line: every return asks for it, and the walks over the frames of a deep
// recursion take one step per frame.
inline int PreviousFrame(InterpContext* ctx, int frame) {
  const int32_t backLink = FrameAt(ctx, frame)[kFrameBackLink];
  if (backLink <= 0) return -1;
  const int previous = frame - backLink;
  return previous >= 0 ? previous : -1;
}

// The header words a frame pushed with no frame below it inherits from: not
// sandboxed, not stepping, the root library.
inline constexpr int32_t kNoCallerFrame[kFrameHeaderWords] = {};

// The header of frame `current` of the type stack `types` (kNoCallerFrame
// when there is none), read without a test at each of the words a push
// inherits from it.
[[gnu::always_inline]] inline const int32_t* CallerFrame(const int32_t* types, int current) {
  return current >= 0 ? types + current : kNoCallerFrame;
}

// The library a call from frame `current` resolves names from: the frame's
// own, the root library (0) for the base frame (key -1) and outside frames.
[[gnu::always_inline]] inline int CallingLibrary(const int32_t* types, int current) {
  const int library = CallerFrame(types, current)[kFrameLibraryKey];
  return library < 0 ? 0 : library;
}

// Whether function-table entry `index` is a function marked hidden (false
// for a code value, -2, and any index that names no function).
bool IsHiddenFunctionIndex(InterpContext* ctx, int index);
// The same, remembering the last answer: a walk over a deep recursion meets
// the same function frame after frame, and looks its entry up once.
class HiddenFunctionTest {
 public:
  bool operator()(InterpContext* ctx, int index) {
    if (index != index_) {
      index_ = index;
      hidden_ = IsHiddenFunctionIndex(ctx, index);
    }
    return hidden_;
  }

 private:
  int index_ = -1;  // no function: not hidden
  bool hidden_ = false;
};
// FrameEnd, the word just after a frame's slots, is in frame_slots.h.

// Pushes a frame for code whose FunctionCodeHeader is `header` (null: code
// without one), moving the top `nargin` arguments into local slots. A failed
// call leaves the stacks and the heap as they were.
int PushCallFrame(InterpContext* ctx, const ExecPosition* caller, const int16_t* header,
                  int libraryKey, int classKey, int nargout, int nargin, bool codeOnStack,
                  bool varsFromList, bool resumeCaller);
// Calls compiled user function `index` (its entry's code is compiled) on
// the top `nargin` values: pushes its frame (PushCallFrame), marks the frame
// sandboxed or trusted as its header says, and moves the position to its
// first instruction.
int EnterCompiledFunction(InterpContext* ctx, int index, int classKey, int nargout, int nargin,
                          const ExecPosition* caller, bool resumeCaller);
// The call-by-name instruction's common case in one step: the name's
// resolution from the current frame's library is remembered and stands, the
// function is compiled, no argument is an object of a user class and the
// frame is a plain one (no varargin, no named arguments, at most the
// inputs). Then the call is made as EnterCompiledFunction makes it, the
// caller's position being the current one (one argument, the commonest
// call, and two or three real scalars have pushes of their own). Otherwise
// answers kNotPlainCall, having changed nothing: the general call decides,
// and reports what fails.
inline constexpr int kNotPlainCall = -1;
int EnterRememberedFunction(InterpContext* ctx, int nameId, int nargin, int nargout);
// Leaves a function frame, pushing its outputs with the first one on top. A
// refusal for lack of room changes nothing, so that it can be repeated.
int ReturnFromCall(InterpContext* ctx);
// Leaves a frame keeping its top values as results.
int ReturnFromInlineCall(InterpContext* ctx);
// Ends the current call without outputs, as the end of its code does.
int AbortCall(InterpContext* ctx);
// Pops frames: target 0 all of them (and the position goes to the host), -1
// down to the innermost suspended one, > 0 those at or above that word.
int UnwindFrames(InterpContext* ctx, int target);
int GetStackMark(InterpContext* ctx, int* mark);
// Finds the innermost try handler that counts; with a position, enters it.
bool UnwindToHandler(InterpContext* ctx, bool skipSandboxed, ExecPosition* position);
int GetExecPosition(InterpContext* ctx, int32_t* segmentKind, int32_t* execOffset);
int SetExecPosition(InterpContext* ctx, int32_t segmentKind, int32_t execOffset);

int CountFrameValues(InterpContext* ctx);
void SandboxCurrentFrame(InterpContext* ctx);
bool IsCurrentFrameSandboxed(InterpContext* ctx);
// Whether any frame of the stack is sandboxed: code runs on behalf of a
// sandbox, in it or in a trusted function it called.
bool IsWithinSandbox(InterpContext* ctx);
// While it lives (when `active`), the current frame counts as sandboxed:
// a call set up meanwhile pushes a frame that inherits the mark, as if
// sandboxed code had made it (a trusted function still clears the mark for
// itself). The frame's own mark comes back at the end.
class SandboxedCallScope {
 public:
  SandboxedCallScope(InterpContext* ctx, bool active);
  ~SandboxedCallScope();
  SandboxedCallScope(const SandboxedCallScope&) = delete;
  SandboxedCallScope& operator=(const SandboxedCallScope&) = delete;

 private:
  InterpContext* ctx_;
  int frame_ = -1;
  int32_t saved_ = 0;
};
bool IsInFunction(InterpContext* ctx);
bool IsInHiddenFunction(InterpContext* ctx);
// Address of the 32-byte name of local `slot` of the innermost frame with
// locals, or null.
const char* GetLocalNameEntry(InterpContext* ctx, int slot);
// The same for the frame whose locals name queries see (a frame running a
// function or code value without locals hides the frames below it), wherever
// that frame keeps its names; used for error messages.
const char* LocalNameSlot(InterpContext* ctx, int slot);
int GetLocalName(InterpContext* ctx, int slot, const char** text, int* length);
int PushLocalVariable(InterpContext* ctx, int slot);
// Whether local `slot` of the current frame is an input of the function or
// code value the frame runs (an undefined input is reported as such).
bool IsInputOfCurrentFunction(InterpContext* ctx, int slot);
// nargin ('i') or nargout ('o') of the current frame: 0 outside a function,
// and for outputs not counted by the caller.
int FrameArgCount(InterpContext* ctx, char which);
// Pushes it.
int PushFrameArgCount(InterpContext* ctx, char which);
// Among the top n values, moves every named pair above the positional values.
void GatherNamedArgs(InterpContext* ctx, int n);

// The heap block of a variable holds its value record {flags, size, aux, 0}
// and then the payload. These move values between the stacks and blocks.
int StoreTopInBlock(InterpContext* ctx, int32_t* block);
int PushBlockValue(InterpContext* ctx, int32_t block);
// Pushes the value whose record and payload lie at `cells` (a block's, or a
// copy laid out as one).
int PushRecordValue(InterpContext* ctx, const uint64_t* cells);

}  // namespace oxe
