// Eval texts, command lines and texts prepared by the host: compiled onto the
// data stack, run in a frame of their own, against the workspace's variables
// or those of the innermost function.

#include "compiler/eval.h"

#include <cstring>

#include "base/strings.h"
#include "compiler/calls_by_name.h"
#include "compiler/compiler.h"
#include "compiler/compiler_state.h"
#include "compiler/library_source.h"
#include "compiler/scanner.h"
#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/vm/scalar_variables.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/values/text_args.h"
#include "engine/images/value_image.h"
#include "engine/status.h"
#include "engine/arguments/args.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

constexpr int kFirstReserve = 16;       // free variable slots for the first pass, doubled per pass
constexpr int kKeptFreeTypeWords = 1024;  // the table never grows into these
constexpr int kVariablesOpcode = 125;   // pushes the structure of the frame's variables
// A long text reserves about one slot per this many characters for its first
// pass, up to the largest first reserve.
constexpr int kTextBytesPerReservedName = 64;
constexpr int kLargestFirstReserve = 1024;

// The free slots the first pass asks for. A pass that fills the table is
// compiled again with twice the room: a long text naming many variables
// would be compiled once per doubling, so it starts with room in proportion
// to its length when the type stack has that room to give; otherwise with
// the small first reserve, as a short text does.
int FirstReserve(const InterpContext* ctx, int length) {
  int reserve = length / kTextBytesPerReservedName;
  if (reserve <= kFirstReserve) return kFirstReserve;
  if (reserve > kLargestFirstReserve) reserve = kLargestFirstReserve;
  const int64_t room = int64_t{ctx->typeCapacity} - ctx->typeTop - kKeptFreeTypeWords;
  return InlineTableWords(reserve) <= room ? reserve : kFirstReserve;
}

bool HasReadFunctionHook(InterpContext* ctx) {
  return FindExtensionRecord(ctx, "+readfn", nullptr, 0, nullptr) != nullptr;
}

// The frame's inline 32-byte names, after its slots.
char* InlineNames(InterpContext* ctx, int frame) {
  int32_t* f = FrameAt(ctx, frame);
  return reinterpret_cast<char*>(f + SlotOffset(f[kFrameInlineNameCount]));
}

bool IsWorkspaceFrame(InterpContext* ctx, int frame) {
  return frame == 0 && ctx->typeTop > 0 && FrameAt(ctx, 0)[kFrameCallerSegment] == kBaseFrameMark;
}

bool IsAns(const char* name) { return std::strncmp(name, "ans", kLocalNameBytes) == 0; }

// Drops the workspace's variables that hold nothing, except a first "ans".
// The slots given up become free ones again: a name compiled later takes
// such a slot as it finds it, and a word left behind there would be a copy
// of a block another variable owns, or one already given back.
void CompactVariableTable(InterpContext* ctx, int frame) {
  int32_t* f = FrameAt(ctx, frame);
  char* names = InlineNames(ctx, frame);
  const int count = f[kFrameLocalCount];
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (*SlotWord(f, i) == kSlotUndefined && !(i == 0 && IsAns(names))) continue;
    if (kept != i) {
      std::memcpy(SlotWord(f, kept), SlotWord(f, i), 4 * kSlotWords);
      std::memcpy(names + kLocalNameBytes * kept, names + kLocalNameBytes * i, kLocalNameBytes);
    }
    ++kept;
  }
  for (int i = kept; i < count; ++i) *SlotWord(f, i) = kSlotUndefined;
  std::memset(names + kLocalNameBytes * kept, 0, static_cast<size_t>(kLocalNameBytes) * (count - kept));
  f[kFrameLocalCount] = kept;
}

// Gives the frame (the current one, with its names inline) `extra` more
// variable slots; the values above it move up with the type-stack top.
// False when the type stack would keep too few free words.
bool EnlargeVariableTable(InterpContext* ctx, int frame, int extra) {
  int32_t* f = FrameAt(ctx, frame);
  const int capacity = f[kFrameInlineNameCount];
  const int64_t grow = InlineTableWords(extra);
  if (int64_t{ctx->typeTop} + grow + kKeptFreeTypeWords > ctx->typeCapacity) return false;
  int32_t* oldNames = f + SlotOffset(capacity);
  int32_t* oldValues = oldNames + kLocalNameWords * capacity;
  int32_t* top = TypeStack(ctx) + ctx->typeTop;
  std::memmove(oldValues + grow, oldValues, 4 * static_cast<size_t>(top - oldValues));
  int32_t* newNames = f + SlotOffset(capacity + extra);
  std::memmove(newNames, oldNames, 4 * static_cast<size_t>(kLocalNameWords * capacity));
  for (int i = capacity; i < capacity + extra; ++i) *SlotWord(f, i) = kSlotUndefined;
  std::memset(newNames + kLocalNameWords * capacity, 0, 4 * static_cast<size_t>(kLocalNameWords * extra));
  f[kFrameInlineNameCount] = capacity + extra;
  f[kFrameNamesAt] = 0;
  ctx->typeTop += static_cast<int32_t>(grow);
  return true;
}

// Makes "ans" the frame's first variable.
void InsertAns(InterpContext* ctx, int frame) {
  int32_t* f = FrameAt(ctx, frame);
  char* names = InlineNames(ctx, frame);
  const int count = f[kFrameLocalCount];
  if (count > 0 && IsAns(names)) return;
  std::memmove(SlotWord(f, 1), SlotWord(f, 0), 4 * static_cast<size_t>(SlotAreaWords(count)));
  std::memmove(names + kLocalNameBytes, names, static_cast<size_t>(kLocalNameBytes) * count);
  *SlotWord(f, 0) = kSlotUndefined;
  std::memset(names, 0, kLocalNameBytes);
  std::memcpy(names, "ans", 3);
  f[kFrameLocalCount] = count + 1;
}

struct CompileTarget {
  char* names = nullptr;
  int count = 0;
  int capacity = 0;
  int frame = -1;  // whose table grows with new names, -1 none
};

// Compiles into half of the free data stack, which stays reserved while the
// compiler uses the rest as scratch; *units receives the code's start.
int CompileOnDataStack(InterpContext* ctx, int library, const char* text, int length,
                       CompileTarget& target, int nargout, bool ansMode, bool lateBinding,
                       bool skipDefinitions, int* resultCount, int capacityMargin,
                       int* codeUnit, int* codeLength) {
  const int32_t half = (ctx->dataCapacity - ctx->dataUsed) / 2;
  *codeUnit = ctx->dataUsed;
  ctx->segmentKind = SEGMENT_DATA_STACK;
  ctx->segmentFlag = 0;
  ctx->execOffset = 8 * ctx->dataUsed;
  ctx->errorFunction = -1;
  auto* buffer = reinterpret_cast<int16_t*>(DataStack(ctx) + ctx->dataUsed);
  ctx->dataUsed += half;
  int count = target.count;
  const int status = CompileFunctionBody(
      ctx, library, text, length, false, buffer, 4 * half - capacityMargin, codeLength,
      target.names, &count, target.capacity, kModeScript, 1, nargout, resultCount, ansMode,
      lateBinding, skipDefinitions, false);
  ctx->dataUsed -= half;
  if (status == kOk && target.frame >= 0) FrameAt(ctx, target.frame)[kFrameLocalCount] = count;
  return status;
}

// Leaves the code where it was compiled as a code value of `kind` above the
// current frame.
int CommitCode(InterpContext* ctx, int codeUnit, int codeLength, bool asBlob) {
  void* payload = nullptr;
  int status;
  if (asBlob) {
    status = PushBlob(ctx, BLOB_CODE, 2 * codeLength, &payload);
  } else {
    double* re = nullptr;
    status = PushMatrix(ctx, 1, (2 * codeLength + 7) / 8, &re, nullptr);
    payload = re;
  }
  if (status != kOk) return status;
  // The push took the units the code was compiled into; nothing moved.
  if (payload != DataStack(ctx) + codeUnit) return kIllegal;
  ctx->segmentKind = SEGMENT_DATA_STACK;
  ctx->segmentFlag = 0;
  ctx->execOffset = 8 * codeUnit;
  return kOk;
}

// A memory status that the host will answer by growing the block, unless it
// said that it can give no more.
bool AnsweredToHost(InterpContext* ctx, int status) {
  return IsMemoryExhaustion(status) && !ctx->growthRefused;
}

void ResetErrorLocation(InterpContext* ctx) {
  ctx->errorFunction = -1;
  ctx->errorLine = 0;
  ctx->errorLocationFlag = 0;
}

// Makes sure the failure has a message and makes it the last error; the
// location the compiler recorded stays.
void KeepAsLastError(InterpContext* ctx, int status) {
  if (ctx->pendingError <= 0) {
    // Without room the older message gives way: never an older one.
    ReplaceLastError(ctx, status, nullptr, -1);
    return;
  }
  TakePendingError(ctx);
}

}  // namespace

int CallHostNotify(InterpContext* ctx, int code, int a, int b, const char* text, int length) {
  return NotifyHost(ctx, code, a, b, text, length);
}

int EvalText(InterpContext* ctx, const char* text, int length, int nargout,
             bool variablesFromList, bool returnVariables, int library, bool newFrame,
             bool loadPending, bool lateBinding, bool ansMode, bool skipDefinitions,
             bool saveSegment) {
  length = TextLength(text, length);
  lateBinding = lateBinding || !loadPending || HasReadFunctionHook(ctx);
  const ExecPosition caller = CurrentPosition(ctx);
  const int frameOutputs = returnVariables ? 1 : nargout;
  int pushed = -1;  // the frame this call pushed

  // A failure leaves the execution position where the call found it: the
  // running code that called eval goes on from there, to repeat the call
  // after the block has grown or to reach a try handler.
  auto restorePosition = [&] {
    ctx->segmentKind = caller.segmentKind;
    ctx->segmentFlag = caller.segmentFlag;
    ctx->execOffset = caller.execOffset;
  };
  auto fail = [&](int status) {
    if (pushed >= 0) UnwindFrames(ctx, pushed);
    // A lack of room is no error yet: the host grows the block and repeats
    // the call, and the last error stays what it was. Running code that
    // called eval takes an error as one of its own instruction's: with its
    // message still pending and located where the eval was called.
    if (!AnsweredToHost(ctx, status)) {
      if (saveSegment) ResetErrorLocation(ctx);
      else KeepAsLastError(ctx, status);
    }
    restorePosition();
    return status;
  };

  if (newFrame) {
    if (const int status = PushCallFrame(ctx, saveSegment ? &caller : nullptr, nullptr, library,
                                         0, frameOutputs, 0, false, variablesFromList, false))
      return fail(status);
    pushed = ctx->currentFrame;
  }

  int status = kOk;
  int codeUnit = 0;
  int codeLength = 0;
  // The reserve doubles with every pass, so that a text with many new
  // variables costs a few passes, not one per handful of names.
  for (int reserve = FirstReserve(ctx, length);; reserve = reserve <= INT32_MAX / 2 ? 2 * reserve : INT32_MAX) {
    const int frame = ctx->currentFrame;
    const bool ownTable = newFrame || IsWorkspaceFrame(ctx, frame);
    // Code compiled from a command line runs in a frame without variables of
    // its own, over the workspace's: a text it evaluates may name new
    // variables in the workspace's free slots (the table cannot grow while
    // frames lie above it).
    const bool workspaceBelow = !ownTable && IsWorkspaceFrame(ctx, VariableFrameOf(ctx));
    if (!newFrame && IsWorkspaceFrame(ctx, frame)) CompactVariableTable(ctx, frame);
    bool lastPass = !ownTable;
    CompileTarget target;
    if (ownTable) {
      const int32_t* f = FrameAt(ctx, frame);
      const int free = f[kFrameInlineNameCount] - f[kFrameLocalCount];
      if (free < reserve && !EnlargeVariableTable(ctx, frame, reserve - free)) lastPass = true;
      const int32_t* g = FrameAt(ctx, frame);
      if (newFrame && ansMode && g[kFrameLocalCount] < g[kFrameInlineNameCount])
        InsertAns(ctx, frame);
      target.names = InlineNames(ctx, frame);
      target.count = g[kFrameLocalCount];
      target.capacity = g[kFrameInlineNameCount];
      target.frame = frame;
    } else if (workspaceBelow) {
      const int32_t* w = FrameAt(ctx, 0);
      target.names = InlineNames(ctx, 0);
      target.count = w[kFrameLocalCount];
      target.capacity = w[kFrameInlineNameCount];
      target.frame = 0;
    } else {
      const char* names = nullptr;
      GetVariableTable(ctx, &names, &target.count);
      target.names = const_cast<char*>(names);  // room 0: only read
    }
    if (int64_t{ctx->typeTop} + length + kFrameHeaderWords >= ctx->typeCapacity) {
      status = kStackOverflow;
      break;
    }
    if (!newFrame) {
      status = PushCallFrame(ctx, saveSegment ? &caller : nullptr, nullptr, library, 0,
                             frameOutputs, 0, false, false, false);
      if (status != kOk) break;
      pushed = ctx->currentFrame;
    }
    status = CompileOnDataStack(ctx, library, text, length, target,
                                returnVariables ? 0 : nargout, ansMode, lateBinding,
                                skipDefinitions, nullptr, 1, &codeUnit, &codeLength);
    // A table that could not be given room at all looks like an unknown
    // name to the compiler: it is a full table all the same.
    if (status == kVarNotFound && ownTable && target.count >= target.capacity)
      status = kVarTableOverflow;
    if (status == kOk || status != kVarTableOverflow) break;
    // The table is full: another pass with more room or, when the type
    // stack has none to give, a larger block from the host.
    if (lastPass) {
      status = ownTable ? kStackOverflow : kVarTableOverflow;
      break;
    }
    if (!newFrame) {
      UnwindFrames(ctx, pushed);
      pushed = -1;
    }
  }
  if (status != kOk) return fail(status);

  if (returnVariables) {
    // The code ends by pushing its variables (room for the extra word was
    // kept when compiling).
    int16_t* code = reinterpret_cast<int16_t*>(DataStack(ctx) + codeUnit);
    if (codeLength < 1 || code[codeLength - 1] != OP_END) return fail(kIllegal);
    code[codeLength - 1] = kVariablesOpcode;
    code[codeLength++] = OP_END;
  }
  if (const int commit = CommitCode(ctx, codeUnit, codeLength, true)) return fail(commit);
  // The frame owns its code: leaving it removes the code value too.
  FrameAt(ctx, ctx->currentFrame)[kFrameCodeOnStack] = 1;

  if (loadPending) {
    status = LoadPendingFunctions(ctx, false);
    if (status != kOk && status != kFunctionNotFound) {
      UnwindFrames(ctx, pushed);
      restorePosition();
      return status;
    }
  }
  return kOk;
}

int PrepareEvalText(InterpContext* ctx, const char* text, int length, int* resultCount) {
  length = TextLength(text, length);
  CompileTarget target;
  const char* names = nullptr;
  GetVariableTable(ctx, &names, &target.count);
  target.names = const_cast<char*>(names);  // room 0: no new variables
  if (int64_t{ctx->typeTop} + length + kFrameHeaderWords >= ctx->typeCapacity)
    return kStackOverflow;
  if (const int status = PushCallFrame(ctx, nullptr, nullptr, 0, 0, 1, 0, false, false, false))
    return status;
  int count = 0;
  int codeUnit = 0;
  int codeLength = 0;
  int status = CompileOnDataStack(ctx, 0, text, length, target, 1, false, HasReadFunctionHook(ctx),
                                  false, &count, 0, &codeUnit, &codeLength);
  if (status == kOk) status = CommitCode(ctx, codeUnit, codeLength, false);
  if (status != kOk) {
    ResetErrorLocation(ctx);
    AbortCall(ctx);
    return status;
  }
  int32_t* frame = FrameAt(ctx, ctx->currentFrame);
  frame[kFrameNargoutRequested] = count;
  frame[kFrameReturnCount] = count;
  if (resultCount != nullptr) *resultCount = count;
  return kOk;
}

namespace {

// Reports a failure of the command line on descriptor 2: the pending error
// when there is one (it becomes the last error); otherwise the last error
// when the failure already made it so, else the status's own message. A
// lack of room is not reported: the host grows the block and repeats the
// line (unless it can give no more room).
void ReportCommandError(InterpContext* ctx, int status, bool lastErrorIsCurrent) {
  if (AnsweredToHost(ctx, status)) return;
  if (ctx->pendingError > 0 || !lastErrorIsCurrent) KeepAsLastError(ctx, status);
  PrintError(ctx, status, false);
}

bool IsBlankLine(InterpContext* ctx, const char* text, int length) {
  int position = 0;
  while (position < length &&
         SkipBlanksAndComments(ctx, text, length, &position, true, true, nullptr) != kSkippedNothing) {
  }
  return position >= length;
}

}  // namespace

int ExecuteCommandLine(InterpContext* ctx, const char* text, int length, bool ansMode) {
  length = TextLength(text, length);
  int library = 0;
  const int current = ctx->currentFrame;
  if (current >= 0 && FrameAt(ctx, current)[kFrameSuspendSegment] != 0) {
    // Stopped in the debugger: the line runs in the stopped function's
    // library, and an empty line steps.
    library = FrameAt(ctx, current)[kFrameLibraryKey];
    if (library < 0) library = 0;
    if (IsBlankLine(ctx, text, length)) {
      text = "dbstep";
      length = 6;
    }
  } else {
    int cli = 0;
    int status = FindOrAddLibrary(ctx, "_cli", -1, true, &cli);
    if (status == kOk)
      status = RegisterLibrarySource(ctx, cli, text, length, nullptr, 1, false, false);
    if (status == kOk) status = ApplyUseDirectives(ctx, 0, text, length, nullptr, 1, false, true);
    // The command line's own text is located as the base's.
    const auto notInCli = [&] {
      if (ctx->errorFunction == cli) ctx->errorFunction = -1;
    };
    if (status != kOk && status != kExpectedFunHeader) {
      notInCli();
      ReportCommandError(ctx, status, false);
      return status;
    }
    status = LoadLibraryText(ctx, cli, text, length, nullptr, 1, false, true, true);
    if (status == kFunctionNotFound) status = kOk;
    if (status == kOk && !LibraryUsesLibrary(ctx, cli, 0))
      status = ApplyUseDirectives(ctx, 0, "use _cli", 8, nullptr, 1, false, true);
    if (status != kOk) {
      notInCli();
      ReportCommandError(ctx, status, false);
      return status;
    }
  }

  int status = EvalText(ctx, text, length, 0, false, false, library, false, true, true, ansMode,
                        true, false);
  if (status != kOk) {
    if (ctx->errorFunction < 0 && ctx->errorLine <= 0) RecordErrorLocation(ctx, status, 0);
    UnwindFrames(ctx, -1);
  } else {
    status = kSuspended;
  }
  if (status != kOk && status != kSuspended && status != kDebugging) {
    ReportCommandError(ctx, status, true);
    UnwindFrames(ctx, -1);
  }
  if (status == kOk || status == kSuspended) ctx->errorLocationCode = 0;
  return status;
}

int EvalBuiltin(InterpContext* ctx, BuiltinCall call) {
  int library = call.key;
  int nargout = call.nargout;
  if (ctx->typeTop < kEntryWords) return kIllegal;
  if (!IsString(ctx, 0)) return kWrongTypeBuiltin;
  // The text is compiled as source text: its bytes, first written at the
  // bottom of the free data stack, and the argument's image for a refusal
  // go to the free end of the data stack, which is closed while the text is
  // compiled.
  int length = 0;
  if (const int status = EncodeSourceTextArg(ctx, 0, ctx->dataUsed, &length)) return status;
  int imageUnits = 0;
  if (const int status = GetValueCopySize(ctx, 0, &imageUnits)) return status;
  const int64_t textUnits = (int64_t{length} + 8) / 8;
  const int64_t keptUnits = imageUnits + textUnits;
  if (ctx->dataCapacity - int64_t{ctx->dataUsed} < keptUnits) return kDataOverflow;
  const int32_t keptAt = ctx->dataCapacity - static_cast<int32_t>(keptUnits);
  auto* text = reinterpret_cast<char*>(DataStack(ctx) + keptAt + imageUnits);
  std::memmove(text, DataStack(ctx) + ctx->dataUsed, static_cast<size_t>(length));
  text[length] = '\0';
  if (const int status = CopyValueOut(ctx, 0, DataStack(ctx) + keptAt)) return status;

  const int32_t capacity = ctx->dataCapacity;
  ctx->dataCapacity = keptAt;
  DeleteValues(ctx, 0, 1);
  // Without a fixed number of outputs the text gives none, and the call's
  // one value is void. The argument's entry left the room for it.
  if (nargout < 0) PushVoid(ctx);
  const int status = EvalText(ctx, text, length, nargout < 0 ? 0 : nargout, false, false, library,
                              false, true, true, nargout <= 0, true, true);
  ctx->dataCapacity = capacity;
  if (status != kOk) {
    if (nargout < 0) DeleteValues(ctx, 0, 1);
    PushValueCopy(ctx, DataStack(ctx) + keptAt);
  }
  return status;
}

}  // namespace oxe
