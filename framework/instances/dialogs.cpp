#include "framework/instances/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compiler/eval.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/values/charset.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/values/push.h"
#include "engine/code/safe_code.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/vm/vm.h"
#include "figures/plot_memory.h"
#include "framework/figure/figure_command_line.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "textio/dump.h"

namespace oxe {
namespace {

const OptionDef kDialogOptions[] = {
    {"NPrec", kOptionReal, 0, {{15}}},
    {"Prompt", kOptionText, 0, {.text = ""}},
    {"Title", kOptionText, 0, {.text = ""}},
    {"Format", kOptionText, 1, {.text = ""}},
    {"OKIsDefault", kOptionBool, 1, {{1}}},
    {"SingleLine", kOptionBool, 1, {{0}}},
    {"NoChangeIsCancel", kOptionBool, 1, {{0}}},
    {"", kOptionEnd, 0, {{0}}},
};

constexpr int kDefaultPrecision = 15;
// A double has no more than 17 significant digits to show; fewer than one
// shows nothing.
constexpr int kLeastPrecision = 1, kMostPrecision = 17;
// The scratch block must hold at least this many bytes for the edit text.
constexpr int64_t kLeastScratchBytes = 100;
// Room (characters) a value needs before it is written, and below which
// the text ends with "...".
constexpr int64_t kValueRoom = 50, kEllipsisRoom = 30;

struct DialogSettings {
  int precision = kDefaultPrecision;
  bool okIsDefault = true;
  bool singleLine = false;
  bool noChangeIsCancel = false;
  // The title and the prompt as bytes of the selected character set, held
  // on the value stack above the arguments (null and 0: none).
  const char* title = nullptr;
  int32_t titleLength = 0;
  const char* prompt = nullptr;
  int32_t promptLength = 0;
};

// How many values ReadSettings leaves above the arguments.
constexpr int kHeldTexts = 2;

// The string on top becomes NUL-terminated bytes in place; an empty one
// stands for none.
int HoldText(InterpContext* ictx, const char** text, int32_t* length) {
  if (!IsString(ictx, 0)) return kWrongTypeBuiltin;
  uint8_t* bytes = nullptr;
  int n = 0;
  if (const int status = ConvertArgToByteString(ictx, 0, true, &bytes, &n)) return status;
  // The terminator counts among the array's elements.
  if (n > 0 && bytes[n - 1] == 0) --n;
  *text = n > 0 ? reinterpret_cast<const char*>(bytes) : nullptr;
  *length = n;
  return kOk;
}

// The prompt, or the options structure, at the depth. On success
// the title and the prompt lie on top (kHeldTexts values); on failure the
// stack is as it was.
int ReadSettings(InterpContext* ictx, int depth, DialogSettings* s) {
  const StackMark mark(ictx);
  if (IsString(ictx, depth)) {
    if (const int status = PushByteString(ictx, 0, "")) return mark.Restore(ictx, status);
    if (const int status = DuplicateValues(ictx, depth + 1, 1)) return mark.Restore(ictx, status);
    const int status = HoldText(ictx, &s->prompt, &s->promptLength);
    return status != kOk ? mark.Restore(ictx, status) : kOk;
  }
  double precision = kDefaultPrecision;
  uint8_t okDefault = 1, single = 0, noChange = 0;
  if (const int status = GetRealOption(ictx, depth, "NPrec", kDialogOptions, kDefaultPrecision, &precision))
    return status;
  if (const int status = GetBoolOption(ictx, depth, "OKIsDefault", kDialogOptions, 1, &okDefault)) return status;
  if (const int status = GetBoolOption(ictx, depth, "SingleLine", kDialogOptions, 0, &single)) return status;
  if (const int status = GetBoolOption(ictx, depth, "NoChangeIsCancel", kDialogOptions, 0, &noChange))
    return status;
  if (const int status = PushOptionValue(ictx, depth, "Title", kDialogOptions)) return mark.Restore(ictx, status);
  if (const int status = HoldText(ictx, &s->title, &s->titleLength)) return mark.Restore(ictx, status);
  if (const int status = PushOptionValue(ictx, depth + 1, "Prompt", kDialogOptions))
    return mark.Restore(ictx, status);
  if (const int status = HoldText(ictx, &s->prompt, &s->promptLength)) return mark.Restore(ictx, status);
  // A precision outside what a double can show would write nothing useful
  // (or, as an integer, wrap): it is held to 1 to 17 digits.
  if (!std::isfinite(precision)) precision = kDefaultPrecision;
  s->precision = static_cast<int>(std::clamp(std::trunc(precision), double{kLeastPrecision}, double{kMostPrecision}));
  s->okIsDefault = okDefault != 0;
  s->singleLine = single != 0;
  s->noChangeIsCancel = noChange != 0;
  return kOk;
}

// Named options after a prompt string: they become one
// structure, which takes the prompt as its Prompt option and the place of
// the first argument.
int GatherNamedOptions(InterpContext* ictx, int* nargin) {
  if (const int status = CollectOptionArgs(ictx, nargin, -1, true, kDialogOptions)) return status;
  if (HasNamedArgs(ictx, *nargin)) return kUnknownNamedArg;
  const int n = *nargin;
  if (n < 2 || !IsString(ictx, n - 1)) {
    RollValues(ictx, n, n - 1);
    return kOk;
  }
  const StackMark mark(ictx);
  if (const int status = PushByteString(ictx, 6, "Prompt")) return mark.Restore(ictx, status);
  if (const int status = DuplicateValues(ictx, n, 1)) return mark.Restore(ictx, status);
  if (const int status = BuildOptionStruct(ictx, 3, kDialogOptions)) return mark.Restore(ictx, status);
  DeleteValues(ictx, n - 1, 1);
  *nargin = n - 1;
  RollValues(ictx, n - 1, n - 2);
  return kOk;
}

// The outputs of a dialog that answered Cancel; the arguments are gone.
int AnswerCancel(InterpContext* ictx, int values, int nargout) {
  if (nargout <= 0) return nargout < 0 ? PushVoid(ictx) : kOk;
  if (nargout == values) return kQuietStop;
  for (int k = 1; k < nargout; ++k)
    if (const int status = PushEmptyMatrix(ictx)) return status;
  return PushLogicalScalar(ictx, false);
}

// The host's prompt with an active idle handler suspended around it.
bool CallPrompt(FrameworkContext* ctx, int32_t instance, InterpContext* ictx, const DialogPrompt& prompt) {
  InstanceRecord* record = instance >= 0 ? FindInstanceRecord(ctx, instance) : nullptr;
  const bool suspended = record != nullptr && record->idleState == kIdleActive;
  if (suspended) record->idleState = 0;
  const bool ok = ctx->inputPrompt(ictx, &prompt, ctx->inputUser);
  // The host's prompt runs no code of ours, but the record is found again.
  if (suspended && (record = FindInstanceRecord(ctx, instance)) != nullptr) record->idleState = kIdleActive;
  return ok;
}

DialogPrompt BasePrompt(const DialogSettings& s) {
  DialogPrompt p{};
  p.title = s.title;
  p.titleLength = s.titleLength;
  p.prompt = s.prompt;
  p.promptLength = s.promptLength;
  p.okIsDefault = s.okIsDefault;
  return p;
}

// The values at depths values-1 .. 0 written as source text into
// the scratch block, as bytes from its start; the byte length.
int WriteEditText(InterpContext* ictx, int lineEnd, const DialogSettings& s, int values, uint8_t* block,
                  int64_t bytes, int32_t* length) {
  const int64_t room = bytes / 5 - 1;
  auto* chars = reinterpret_cast<uint16_t*>(block + ((bytes - 2 * room) & ~int64_t{1}));
  DumpRequest request;
  request.buffer = chars;
  request.capacity = room;
  request.oneLine = s.singleLine || values > 1;
  request.precision = s.precision;
  bool cut = false;
  for (int k = 0; k < values; ++k) {
    if (room - request.position < kValueRoom) {
      cut = true;
      break;
    }
    if (k > 0) {
      chars[request.position++] = ',';
      chars[request.position++] = ' ';
    }
    const int64_t before = request.position;
    const int status = DumpValue(ictx, values - 1 - k + kHeldTexts, &request);
    if (status == kDataOverflow) {
      // The value's text runs beyond the block: what fitted stays, cut off.
      request.position = std::max(before, std::min(request.position, room));
      cut = true;
      break;
    }
    if (status != kOk) return status;
  }
  if (cut || room - request.position < kEllipsisRoom) {
    const int64_t at = std::min(request.position, room - 3);
    for (int64_t k = 0; k < 3; ++k) chars[at + k] = '.';
    request.position = at + 3;
  }
  int written = 0;
  const auto capacity = static_cast<int>(std::min<int64_t>(3 * room + 1, INT32_MAX / 2));
  if (!EncodeOutputText(ictx, lineEnd, chars, static_cast<int>(request.position), reinterpret_cast<char*>(block),
                        capacity, &written))
    return kExhaustedResources;
  *length = written;
  return kOk;
}

enum class Evaluation { kDone, kAgain, kFailed };

// A confirmed text: compiled, counted, checked and run; on
// success the N values lie on top in text order. Anything else leaves the
// stacks and the execution position as they were. A lack of memory is the
// caller's to report: the block grows and the handler runs again.
Evaluation EvaluateEditedText(InterpContext* ictx, const char* text, int32_t length, int values, int* status) {
  const StackMark mark(ictx);
  int32_t segment = 0, offset = 0;
  GetExecPosition(ictx, &segment, &offset);
  const bool sandboxed = IsCurrentFrameSandboxed(ictx);
  const int callerFrame = ictx->currentFrame;
  const auto undo = [&](int cause) {
    while (ictx->currentFrame > callerFrame) {
      const int frame = ictx->currentFrame;
      AbortCall(ictx);
      if (ictx->currentFrame == frame) break;
    }
    SetExecPosition(ictx, segment, offset);
    mark.Restore(ictx, cause);
    ClearErrorLocation(ictx);
    *status = cause;
    return IsMemoryExhaustion(cause) || cause == kExhaustedResources ? Evaluation::kFailed : Evaluation::kAgain;
  };
  int count = 0;
  int result = PrepareEvalText(ictx, text, length, &count);
  if (result != kOk) return undo(result);
  if (sandboxed) SandboxCurrentFrame(ictx);
  if (count != values) return undo(count < values ? kTooManyArgout : kTooFewArgout);
  if (!IsSafeCode(ictx)) return undo(kBadArg);
  ClearErrorLocation(ictx);
  result = ExecuteBytecode(ictx, false);
  if (result != kOk) return undo(result);
  SetExecPosition(ictx, segment, offset);
  return Evaluation::kDone;
}

int ShowMessage(FrameworkContext* ctx, int32_t instance, InterpContext* ictx, const DialogSettings& s, int nargin,
                int nargout) {
  DialogPrompt p = BasePrompt(s);
  p.showCancel = nargout == 1;
  const bool ok = CallPrompt(ctx, instance, ictx, p);
  DeleteValues(ictx, 0, nargin + kHeldTexts);
  if (nargout == 1) return PushLogicalScalar(ictx, ok);
  return nargout < 0 ? PushVoid(ictx) : kOk;
}

int EditValues(FrameworkContext* ctx, int32_t instance, InterpContext* ictx, const DialogSettings& s, int values,
               int nargout) {
  void* address = nullptr;
  int64_t bytes = 0;
  GetFreePlotMemory(ctx, &address, &bytes);
  // The offsets and lengths the host sees are 32-bit.
  bytes = std::min<int64_t>(bytes, int64_t{1} << 28) & ~int64_t{7};
  if (address == nullptr || bytes < kLeastScratchBytes) return kPlotOverflow;
  auto* block = static_cast<uint8_t*>(address);
  int32_t length = 0;
  if (const int status = WriteEditText(ictx, ctx->lineEndMode, s, values, block, bytes, &length)) return status;
  int32_t capacity = static_cast<int32_t>(3 * (bytes / 5 - 1));
  // With NoChangeIsCancel the initial text stays in front of the edit text.
  const char* initial = nullptr;
  const int32_t initialLength = length;
  char* text = reinterpret_cast<char*>(block);
  if (s.noChangeIsCancel) {
    if (2 * int64_t{length} + 2 > bytes) return kPlotOverflow;
    capacity = static_cast<int32_t>(std::min<int64_t>(capacity, bytes - 2 * int64_t{length} - 2));
    std::memmove(block + length + 1, block, static_cast<size_t>(length) + 1);
    initial = text;
    text += length + 1;
  }
  for (;;) {
    DialogPrompt p = BasePrompt(s);
    p.editText = text;
    p.editCapacity = capacity;
    p.editLength = &length;
    p.showCancel = true;
    bool ok = CallPrompt(ctx, instance, ictx, p);
    // A host that reports more than the field holds is held to it.
    length = std::clamp(length, 0, capacity);
    text[length] = '\0';
    if (ok && initial != nullptr && length == initialLength &&
        std::memcmp(initial, text, static_cast<size_t>(length)) == 0)
      ok = false;
    if (!ok) break;
    int status = kOk;
    switch (EvaluateEditedText(ictx, text, length, values, &status)) {
      case Evaluation::kFailed:
        return status;
      case Evaluation::kAgain:
        continue;
      case Evaluation::kDone:
        // The values come in text order; a builtin leaves its first output on top.
        ReverseValues(ictx, values);
        DeleteValues(ictx, values, values + 1 + kHeldTexts);
        return nargout == values + 1 ? PushLogicalScalar(ictx, true) : kOk;
    }
  }
  DeleteValues(ictx, 0, values + 1 + kHeldTexts);
  return AnswerCancel(ictx, values, nargout);
}

}  // namespace

const OptionDef* DialogOptionTable() { return kDialogOptions; }

int DialogBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie) {
  if (HasNamedArgs(ictx, nargin)) {
    if (const int status = GatherNamedOptions(ictx, &nargin)) return status;
  }
  if (const int status = CheckArgCount(nargin, 1, kUnboundedArgs)) return status;
  const int values = nargin - 1;
  if (nargout < 0 && nargin == 2) nargout = 1;
  if (values > 0 && nargout < values) return kTooFewArgout;
  if (nargout > nargin) return kTooManyArgout;
  if (const int status = CheckArgSignature(ictx, nargin, nullptr)) return status;
  const auto* call = reinterpret_cast<const FigureCallRecord*>(cookie);
  FrameworkContext* ctx = call->context;
  if (ctx->inputPrompt == nullptr) {
    DeleteValues(ictx, 0, nargin);
    return AnswerCancel(ictx, values, nargout);
  }
  if (!IsString(ictx, nargin - 1) && !IsOptionStructure(ictx, nargin - 1, kDialogOptions)) return kWrongTypeBuiltin;
  DialogSettings settings;
  if (const int status = ReadSettings(ictx, nargin - 1, &settings)) return status;
  if (values == 0) return ShowMessage(ctx, call->instance, ictx, settings, nargin, nargout);
  return EditValues(ctx, call->instance, ictx, settings, values, nargout);
}

int DialogsetBuiltin(InterpContext* ictx, int nargin, int, intptr_t) {
  return BuildOptionStruct(ictx, nargin, kDialogOptions);
}

}  // namespace oxe
