// The debugger's builtins: dbframes, dbpause, dbbreak, dbunbreak, dbbreaks,
// dbresume, dbstep, dbabort, dblist and dbtrace. Arguments are read from
// the last one backward, and every check comes before anything changes.
#include <cstring>

#include "base/number_format.h"
#include "base/strings.h"
#include "compiler/debugger.h"
#include "compiler/debugger_builtins.h"
#include "compiler/debugger_support.h"
#include "compiler/source_lines.h"
#include "compiler/stages.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/descriptors/fd.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/tasks/user_break.h"

namespace oxe {
namespace {

// Room for one qualified name. Buffers for "name;line" add 16 bytes to it: the semicolon, at most
// 11 characters of a 32-bit number and the NUL need 13 of them.
constexpr int kQualifiedNameBytes = 120;

// --- Frames the commands look at --------------------------------------------------------

int FrameFunction(InterpContext* ctx, int frame) { return FrameAt(ctx, frame)[kFrameFunctionIndex]; }

// The frame a command acts for: the current one, or its caller when the
// current one is the host's command line (typed at the debugger's prompt).
int CommandFrame(InterpContext* ctx) {
  const int frame = ctx->currentFrame;
  // Without this step a command typed at the prompt would look at its own command line instead of
  // the stopped code. The result is negative when no frame is left, which the callers test for.
  return frame >= 0 && IsHostFrame(ctx, frame) ? PreviousFrame(ctx, frame) : frame;
}

// The frame whose function a listing shows: the command frame, or its
// caller when that frame runs code without a function of its own.
int ListedFrame(InterpContext* ctx) {
  const int frame = CommandFrame(ctx);
  // Only one such frame is skipped. The caller may have a negative function index as well (inline
  // code has -2), so DblistBuiltin tests the function again.
  return frame >= 0 && FrameFunction(ctx, frame) < 0 ? PreviousFrame(ctx, frame) : frame;
}

// From the current frame outward, the nearest one whose debug state is not
// 0; the outermost linked frame when none is.
int SteppedFrame(InterpContext* ctx) {
  // Stays -1 only when no frame is active; DbstepBuiltin then has nothing to mark.
  int last = -1;
  for (int frame = ctx->currentFrame; frame >= 0; frame = PreviousFrame(ctx, frame)) {
    // A state already set shows which frame is being debugged, so it wins over frames further out.
    if (FrameAt(ctx, frame)[kFrameDebugState] != kDebugRun) return frame;
    last = frame;
  }
  return last;
}

// --- Arguments -------------------------------------------------------------------------------

bool Is(const char* text, int length, const char* word) {
  return EqualStrings(text, length, word, StringLength(word), false);
}

// An option word, compared whatever its case; 108 for any other value.
int ReadOption(InterpContext* ctx, int depth, char* buffer, int* length) {
  // Every way to fail becomes the same status: a value that is no string, text that does not
  // narrow to bytes, and text the buffer cannot take. The caller gets a length and compares with
  // that, not with a NUL.
  if (!IsString(ctx, depth) || !IsByteStringArgLossless(ctx, depth)) return kUnknownOption;
  if (GetByteStringArg(ctx, depth, buffer, kDebuggerNameBytes, length) != kOk) return kUnknownOption;
  return kOk;
}

void PrintLine(InterpContext* ctx, int fd, const char* text, int length) {
  WriteToFd(ctx, fd, text, length);
  WriteNewlineToFd(ctx, fd);
}

// "qualified name;line" of a function.
int FormatPosition(InterpContext* ctx, int function, int line, char* buffer, int size) {
  int pos = 0;
  if (function == -2) {
    AppendCString(buffer, &pos, "(inline)", size);
  } else {
    FormatFunctionName(ctx, function, buffer, size, &pos);
  }
  AppendCString(buffer, &pos, ";", size);
  FormatInt32Decimal(buffer, &pos, line, false, 0, false, false, false, 1, size);
  return pos;
}

// --- dbframes -------------------------------------------------------------------------

// Calls visit(frame) for the active calls from the innermost outward that
// run a function or inline code, up to the first command line of the host
// (unless `all`) or the last linked frame.
template <typename Visit>
int ForEachListedFrame(InterpContext* ctx, bool all, Visit visit) {
  // Starting at the command frame matters: the prompt's command line is itself a host frame and
  // would end the walk at once.
  for (int frame = CommandFrame(ctx); frame >= 0; frame = PreviousFrame(ctx, frame)) {
    const int function = FrameFunction(ctx, frame);
    // Frames with another negative index are not visited, but the walk still goes on through them
    // to their callers.
    if (function >= 0 || function == -2) {
      if (const int status = visit(frame)) return status;
    }
    // Tested after the visit, so a function the host called directly is still listed before the
    // walk ends at it.
    if (!all && IsHostFrame(ctx, frame)) break;
  }
  return kOk;
}

// A column structure array with the fields "name" and "line".
int PushFrameStructs(InterpContext* ctx, bool all) {
  // When a later frame fails, the structures of the earlier ones are still on the stack; the mark
  // is what lets the last line take them off again.
  const StackMark mark(ctx);
  int nameId = 0, lineId = 0;
  if (const int status = InternIdentifier(ctx, "name", 4, kMaxNameLength, &nameId)) return status;
  if (const int status = InternIdentifier(ctx, "line", 4, kMaxNameLength, &lineId)) return status;
  int count = 0;
  int status = ForEachListedFrame(ctx, all, [&](int frame) {
    char name[kQualifiedNameBytes];
    int length = 0;
    const int function = FrameFunction(ctx, frame);
    if (function == -2) {
      std::strcpy(name, "(inline)");
      length = StringLength(name);
    } else {
      FormatFunctionName(ctx, function, name, sizeof name, &length);
    }
    const double line = FrameAt(ctx, frame)[kFrameCurrentLine];
    // Each step runs only while the ones before it succeeded, and the first failure travels
    // through s to end the walk. A field is appended right after its value is pushed, so these
    // pairs must stay together.
    int s = PushEmptyStruct(ctx);
    if (s == kOk) s = PushByteString(ctx, length, name);
    if (s == kOk) s = AppendStructField(ctx, nameId);
    if (s == kOk) s = PushRealScalar(ctx, line);
    if (s == kOk) s = AppendStructField(ctx, lineId);
    ++count;
    return s;
  });
  // The stack now holds one structure for each listed frame, innermost first. With three frames,
  // count is 3 and the three become one list, which is then turned into the structure array.
  if (status == kOk) status = MakeList(ctx, count, false, nullptr, 0);
  if (status == kOk) status = ListToStructArray(ctx);
  return status == kOk ? kOk : mark.Restore(ctx, status);
}

}  // namespace

int DbframesBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgCount(nargin, 0, 1)) return status;
  bool all = false;
  if (nargin == 1) {
    char option[kDebuggerNameBytes];
    int length = 0;
    if (ReadOption(ctx, 0, option, &length) != kOk || !Is(option, length, "all")) return kUnknownOption;
    all = true;
  }
  if (nargout > 0) return ReplaceArgs(ctx, nargin, PushFrameStructs(ctx, all));
  // This visitor returns nothing but kOk, so the walk cannot fail and its status is not looked at.
  ForEachListedFrame(ctx, all, [&](int frame) {
    char text[kQualifiedNameBytes + 16];
    const int length = FormatPosition(ctx, FrameFunction(ctx, frame),
                                      FrameAt(ctx, frame)[kFrameCurrentLine], text, sizeof text);
    PrintLine(ctx, kFdOutput, text, length);
    return kOk;
  });
  return EndWithoutResult(ctx, nargin, nargout);
}

// --- dbpause, dbresume, dbstep, dbabort -------------------------------------------------

int DbpauseBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  if (ctx->currentFrame < 0) return kBadContext;
  // The value the call leaves is there when execution goes on after it.
  if (nargout < 0) {
    if (const int status = PushVoid(ctx)) return status;
  }
  // Comes after the push, so a push that fails leaves the frame unmarked. Once resumed, the frame
  // stops again at its next line marker unless the state is cleared first, as dbresume does.
  FrameAt(ctx, ctx->currentFrame)[kFrameDebugState] = kDebugStopAtLine;
  return kDebugging;
}

// The command frame of the prompt goes with the resumption: nothing is left
// for it, and the stopped code goes on with the stack as it left it.
int DbresumeBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  // Must come before the walk: it drops the frames above the stopped one, so that the search
  // begins in the stopped code. When nothing is suspended it fails here, before a debug state is
  // touched.
  if (const int status = ResumeSuspended(ctx)) return status;
  for (int frame = ctx->currentFrame; frame >= 0; frame = PreviousFrame(ctx, frame)) {
    int32_t* words = FrameAt(ctx, frame);
    // Only the nearest marked frame is cleared; states set on frames further out stay as they are.
    if (words[kFrameDebugState] != kDebugRun) {
      words[kFrameDebugState] = kDebugRun;
      break;
    }
  }
  return kOk;
}

// Lets the stopped code run on with a debug state that will stop it again. The option is read and
// checked before ResumeSuspended, because that call unwinds frames and an unknown option must
// leave the suspension as it was.
int DbstepBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgCount(nargin, 0, 1)) return status;
  enum { kNext, kIn, kOut } how = kNext;
  if (nargin == 1) {
    char option[kDebuggerNameBytes];
    int length = 0;
    if (ReadOption(ctx, 0, option, &length) != kOk) return kUnknownOption;
    if (Is(option, length, "in"))
      how = kIn;
    else if (Is(option, length, "out"))
      how = kOut;
    else
      return kUnknownOption;
  }
  if (const int status = ResumeSuspended(ctx)) return status;
  // Searched only after the unwinding, when the current frame is the stopped one. If no frame has
  // a state yet, the outermost one gets it.
  const int frame = SteppedFrame(ctx);
  if (frame < 0) return kOk;
  int32_t* words = FrameAt(ctx, frame);
  switch (how) {
    case kNext:
      // The state is set on this frame alone; a function called from the line is not marked by it.
      words[kFrameDebugState] = kDebugStopAtLine;
      break;
    case kIn:
      words[kFrameDebugState] = kDebugStepIn;
      break;
    case kOut: {
      // The frame has to lose its own state, or it would stop at its next line instead of in the
      // caller.
      words[kFrameDebugState] = kDebugRun;
      const int caller = PreviousFrame(ctx, frame);
      // A caller that is inline code or has no function gets no state, so stepping out of the
      // outermost function lets execution run on.
      if (caller >= 0 && FrameFunction(ctx, caller) >= 0)
        FrameAt(ctx, caller)[kFrameDebugState] = kDebugStopAtLine;
      break;
    }
  }
  return kOk;
}

// Does not ask whether anything is suspended, and returns directly after the unwinding, without
// the EndWithoutResult of the commands that only change settings.
int DbabortBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  UnwindFrames(ctx, 0);
  return kOk;
}

// --- Breakpoints --------------------------------------------------------------------------

int DbbreakBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgCount(nargin, 1, 2)) return status;
  // Depth counts back from the last argument, which has depth 0. With a name and a line the name
  // is at depth 1, with a name alone at depth 0.
  const int nameDepth = nargin - 1;
  char name[kDebuggerNameBytes];
  int length = 0;
  if (const int status = ReadNameArg(ctx, nameDepth, name, &length)) return status;
  int line = 0;
  // This word is a switch and no function, so it has to be caught before the name is looked up. It
  // goes with no line, hence the refusal of a second argument.
  if (Is(name, length, "-interrupt")) {
    if (nargin == 2) return kTooManyArgin;
    SetBreakEntersDebugger(ctx, true);
    return EndWithoutResult(ctx, nargin, nargout);
  }
  if (nargin == 2) {
    if (const int status = ReadLineArg(ctx, 0, &line)) return status;
  }
  int function = -1;
  // Called for its refusals: a native function, or one whose source cannot be read, gets no
  // breakpoint. The index it finds is not used further, as AddBreakpoint takes the name.
  if (const int status = CheckDebugTarget(ctx, name, length, false, &function)) return status;
  if (const int status = AddBreakpoint(ctx, name, length, line)) return status;
  return EndWithoutResult(ctx, nargin, nargout);
}

int DbunbreakBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgCount(nargin, 0, 2)) return status;
  if (nargin == 0) {
    // Empties the list of breakpoints but leaves the interrupt key setting as it is.
    RemoveBreakpoint(ctx, nullptr, 0, -1);
    return EndWithoutResult(ctx, nargin, nargout);
  }
  char name[kDebuggerNameBytes];
  int length = 0;
  if (const int status = ReadNameArg(ctx, nargin - 1, name, &length)) return status;
  if (Is(name, length, "-interrupt")) {
    if (nargin == 2) return kTooManyArgin;
    SetBreakEntersDebugger(ctx, false);
    return EndWithoutResult(ctx, nargin, nargout);
  }
  int line = 0;
  if (nargin == 2) {
    if (const int status = ReadLineArg(ctx, 0, &line)) return status;
  }
  // Called only for its "Empty function name" error. The length is the first thing tested there,
  // so the null function pointer is not written through.
  if (length == 0) return CheckDebugTarget(ctx, name, length, false, nullptr);
  if (const int status = RemoveBreakpoint(ctx, name, length, line)) return status;
  return EndWithoutResult(ctx, nargin, nargout);
}

int DbbreaksBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgCount(nargin, 0, 1)) return status;
  // -1 stands for no filter; the loop compares functions only when this is 0 or more.
  int only = -1;
  if (nargin == 1) {
    char name[kDebuggerNameBytes];
    int length = 0;
    if (const int status = ReadNameArg(ctx, 0, name, &length)) return status;
    // Uses FindDebugTarget and not CheckDebugTarget, so a function whose source cannot be read is
    // accepted here.
    if (const int status = FindDebugTarget(ctx, name, length, &only, nullptr)) return status;
  } else if (GetBreakEntersDebugger(ctx)) {
    // Shown only when no name is given, since the setting belongs to no single function. The 1
    // taken off sizeof is the NUL.
    const char kInterrupt[] = "Interrupt key enters debugging mode";
    PrintLine(ctx, kFdOutput, kInterrupt, sizeof kInterrupt - 1);
  }
  for (int i = 0; i < GetBreakpointCount(ctx); ++i) {
    int function = -1, line = 0;
    if (!ReadBreakpoint(ctx, i, &function, &line) || (only >= 0 && function != only)) continue;
    char text[kQualifiedNameBytes + 16];
    const int length = FormatPosition(ctx, function, line, text, sizeof text);
    PrintLine(ctx, kFdOutput, text, length);
  }
  return EndWithoutResult(ctx, nargin, nargout);
}

// --- dblist -----------------------------------------------------------------------------------

namespace {

// Whether a breakpoint of `function` marks `line` (line 0 marks the first).
bool MarkedLine(InterpContext* ctx, int function, int line, int firstLine) {
  for (int i = 0; i < GetBreakpointCount(ctx); ++i) {
    int f = -1, l = 0;
    if (ReadBreakpoint(ctx, i, &f, &l) && f == function && (l == line || (l == 0 && line == firstLine)))
      return true;
  }
  return false;
}

// The function's source up to the next function header, in the free part
// of the type stack, past room for the entry of the value that is pushed
// from it.
bool ReadListedSource(InterpContext* ctx, int function, const char** text, int* length, int* firstLine) {
  constexpr int kEntryRoomWords = 16;
  // With a capacity of 1000 words and the top at 200, 784 words are free, which makes 3136 bytes
  // of text. The 64-bit type keeps the multiplication by 4 from overflowing.
  const int64_t freeWords = int64_t{ctx->typeCapacity} - ctx->typeTop - kEntryRoomWords;
  if (freeWords <= 0) return false;
  char* buffer = reinterpret_cast<char*>(TypeStack(ctx) + ctx->typeTop + kEntryRoomWords);
  const int64_t capacity = 4 * freeWords;
  int size = 0, first = 1;
  // A failed reading may raise an error of its own. Comparing with this value tells that case
  // apart, so only a new error is cleared and the caller can raise the one about missing source.
  const int pending = ctx->pendingError;
  const int status = GetFunctionSourceText(ctx, function, buffer,
                                           capacity > INT32_MAX ? INT32_MAX : static_cast<int>(capacity),
                                           &size, &first);
  if (status != kOk && ctx->pendingError != pending) SetErrorMessage(ctx, 0, nullptr, 0, false);
  // A size beyond the capacity means that the buffer does not hold the whole text, so it counts as
  // a failure too.
  if (status != kOk || size < 0 || size > capacity) return false;
  // The search begins at the second line: the first may be the function's own header, which would
  // otherwise end the listing at once.
  int end = NextSourceLineStart(buffer, size, 0);
  while (end < size && !BeginsNextFunction(ctx, buffer, size, end, true))
    end = NextSourceLineStart(buffer, size, end);
  *text = buffer;
  *length = end;
  *firstLine = first;
  // The text is not reserved on the type stack. A caller has to use it before other values are
  // pushed over it.
  return true;
}

}  // namespace

int DblistBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  int fd = kFdOutput;
  int named = 0;
  // A named argument takes two entries, the marker and its value after it, so the last entry
  // cannot be a marker and is not tested.
  for (int depth = nargin - 1; depth >= 1; --depth)
    if (IsNamedArgMarker(ctx, depth)) ++named;
  const int fdDepth = FindNamedArg(ctx, nargin, ctx->idFd);
  // One descriptor pair is the most that is accepted. A marker of another name, or a second
  // marker, pushes the count over the limit.
  if (named > (fdDepth >= 0 ? 1 : 0)) return kUnknownNamedArg;
  if (fdDepth >= 0) {
    if (const int status = GetIntScalarArg(ctx, fdDepth, false, &fd)) return status;
  }
  // A function name and one named pair make nargin 3 and named 1, which leaves 1 positional
  // argument.
  const int positional = nargin - 2 * named;
  if (const int status = CheckArgCount(positional, 0, 1)) return status;

  int function = -1;
  if (positional == 1) {
    // The name is the one argument that is no named pair.
    int depth = nargin - 1;
    while (depth >= 1 && IsNamedArgMarker(ctx, depth)) depth -= 2;
    // The name may stand before or after the pair. With three arguments it is found at depth 2
    // directly, or, when depth 2 holds a marker, at depth 0 after one jump over the pair.
    char name[kDebuggerNameBytes];
    int length = 0;
    if (const int status = ReadNameArg(ctx, depth, name, &length)) return status;
    if (const int status = CheckDebugTarget(ctx, name, length, true, &function)) return status;
  } else {
    const int frame = ListedFrame(ctx);
    if (frame >= 0) function = FrameFunction(ctx, frame);
    // With no function to show, the command ends without an error and without a listing.
    if (function < 0) return EndWithoutResult(ctx, nargin, nargout);
  }

  const char* text = nullptr;
  int length = 0, first = 1;
  if (!ReadListedSource(ctx, function, &text, &length, &first)) return RaiseNoSource(ctx, false, true);
  if (nargout > 0) return ReplaceArgs(ctx, nargin, PushCharsetString(ctx, length, text));

  // Stays -1, which marks no line, when the listed function is not the one the command acts for.
  int current = -1;
  const int frame = ListedFrame(ctx);
  if (frame >= 0 && FrameFunction(ctx, frame) == function) current = FrameAt(ctx, frame)[kFrameCurrentLine];
  // Switched back to 0 after the loop. A user break leaves the loop with break and not with
  // return, so that this still happens.
  SetFdBuffering(ctx, fd, 1);
  int line = first;
  for (int at = 0; at < length; at = NextSourceLineStart(text, length, at), ++line) {
    if (PollUserBreak(ctx)) break;
    // Holds two mark characters, the line number and a blank. Even a number of 11 characters
    // brings that to 15 bytes with the NUL.
    char prefix[16];
    int pos = 0;
    AppendCString(prefix, &pos, line == current ? ">" : " ", sizeof prefix);
    AppendCString(prefix, &pos, MarkedLine(ctx, function, line, first) ? "#" : " ", sizeof prefix);
    FormatInt32Decimal(prefix, &pos, line, false, 4, false, false, false, 1, sizeof prefix);
    AppendCString(prefix, &pos, " ", sizeof prefix);
    WriteToFd(ctx, fd, prefix, pos);
    // The newline is written separately, so a last line that has none in the source still ends
    // properly.
    const int end = SourceLineEnd(text, length, at);
    WriteToFd(ctx, fd, text + at, end - at);
    WriteNewlineToFd(ctx, fd);
  }
  SetFdBuffering(ctx, fd, 0);
  return EndWithoutResult(ctx, nargin, nargout);
}

// --- dbtrace ------------------------------------------------------------------------------------

int DbtraceBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgCount(nargin, 1, 3)) return status;
  // A last integer of two or more arguments is the descriptor.
  int fd = kFdError;
  int rest = nargin;
  // A single number is the state and not a descriptor, hence the test for two arguments. With a
  // name, "on" and 2, rest becomes 2, the state is at depth 1 and the name at depth 2. A name
  // followed by just a number also loses the number to the descriptor, and the name is then read
  // as the state.
  if (nargin >= 2 && IsPlainNumeric(ctx, 0) && GetIntScalarArg(ctx, 0, false, &fd) == kOk)
    rest = nargin - 1;
  else
    fd = kFdError;
  // Checked again without the descriptor: three arguments whose last one is no integer are refused
  // here.
  if (const int status = CheckArgCount(rest, 1, 2)) return status;
  const int depth = nargin - rest;  // the state, just before the descriptor
  bool on = false;
  if (IsString(ctx, depth)) {
    char option[kDebuggerNameBytes];
    int length = 0;
    if (ReadOption(ctx, depth, option, &length) != kOk) return kUnknownOption;
    if (EqualStrings(option, length, "on", 2, true))
      on = true;
    else if (!EqualStrings(option, length, "off", 3, true))
      return kUnknownOption;
  } else {
    uint8_t truth = 0;
    // The general type error is replaced by the one for builtins; other failures pass through
    // unchanged.
    if (const int status = GetBoolArg(ctx, depth, &truth)) return status == kWrongType ? kWrongTypeBuiltin : status;
    on = truth != 0;
  }
  char name[kDebuggerNameBytes];
  int length = 0;
  if (rest == 2) {
    if (const int status = ReadNameArg(ctx, depth + 1, name, &length)) return status;
  }
  // A null name selects every function. The state and the name have been read by now, so a bad
  // argument leaves the tracing as it was.
  if (const int status = SetDebugStopFunction(ctx, on, rest == 2 ? name : nullptr, length, fd)) return status;
  return EndWithoutResult(ctx, nargin, nargout);
}

}  // namespace oxe
