// Code made for one use outside the code area: a text compiled into an
// inline-function value, and a given instruction sequence run in a frame of
// its own (the virtual machine's way to run a few instructions it builds).

#include <cstring>

#include "compiler/calls_by_name.h"
#include "compiler/compiler.h"
#include "compiler/compiler_state.h"
#include "compiler/eval.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {

int CompileToCodeValue(InterpContext* ctx, const char* text, int length, int library,
                       int nargout) {
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (int64_t{ctx->typeTop} + kEntryWords > ctx->typeCapacity) return kStackOverflow;
  const int32_t half = (ctx->dataCapacity - ctx->dataUsed) / 2;
  if (half < 2) return kDataOverflow;
  // The code is compiled in place, after the length word of the value it
  // becomes; half of the free units are reserved while the compiler runs.
  auto* value = reinterpret_cast<int16_t*>(DataStack(ctx) + ctx->dataUsed);
  const int32_t codeUnit = ctx->dataUsed;
  ctx->dataUsed += half;
  ctx->errorFunction = -2;
  int words = 0;
  const int status = CompileFunctionBody(ctx, library, text, length, false, value + 1,
                                         4 * half - 2, &words, nullptr, nullptr, 0,
                                         kModeCodeValue, 1, nargout, nullptr, false, true, false,
                                         false);
  ctx->dataUsed -= half;
  if (status != kOk) return status;
  // {int16 length n, n code words, int16 source length 0}
  const int64_t bytes = 2 * int64_t{words} + 4;
  if (bytes > 8 * int64_t{half}) return kDataOverflow;
  value = reinterpret_cast<int16_t*>(DataStack(ctx) + codeUnit);
  value[0] = static_cast<int16_t>(words);
  value[1 + words] = 0;
  // A function made by sandboxed code stays sandboxed wherever it is called.
  if (words >= kCodeHeaderWords && IsCurrentFrameSandboxed(ctx))
    value[1 + kHeaderFlags] = static_cast<int16_t>(value[1 + kHeaderFlags] | kFlagSandboxed);
  void* payload = nullptr;
  if (const int pushed = PushBlob(ctx, BLOB_INLINE, static_cast<int>(bytes), &payload))
    return pushed;
  return payload == DataStack(ctx) + codeUnit ? kOk : kIllegal;
}

int EnterCodeSequence(InterpContext* ctx, const int16_t* words, int wordCount, int nargin,
                      int nargout, int extraLocals, int library, bool saveSegment) {
  if (words == nullptr || wordCount < 0 || nargin < 0 || extraLocals < 0) return kIllegal;
  if (int64_t{kEntryWords} * nargin > ctx->typeTop) return kIllegal;
  const int64_t units = (2 * int64_t{wordCount} + 2 + 7) / 8;
  // Room for everything first, so that a failure changes nothing.
  if (int64_t{ctx->typeTop} + kFrameHeaderWords + kEntryWords + SlotAreaWords(extraLocals) >=
      ctx->typeCapacity)
    return kStackOverflow;
  if (int64_t{ctx->dataUsed} + units > ctx->dataCapacity) return kDataOverflow;
  const ExecPosition caller = CurrentPosition(ctx);
  double* re = nullptr;
  if (const int status = PushMatrix(ctx, 1, static_cast<int>(units), &re, nullptr)) return status;
  std::memset(re, 0, 8 * size_t(units));
  std::memcpy(re, words, 2 * size_t(wordCount));
  const int16_t end = OP_END;
  std::memcpy(reinterpret_cast<char*>(re) + 2 * size_t(wordCount), &end, 2);
  if (const int status = EnterCodeBelowArguments(ctx, saveSegment ? &caller : nullptr, library,
                                                 nargin, nargout < 0 ? 1 : nargout, false))
    return status;
  if (extraLocals > 0) {
    // Undefined slots at the start of the frame's slots; what lies above
    // them (the code's entry, the arguments) moves up.
    int32_t* frame = FrameAt(ctx, ctx->currentFrame);
    const int64_t words = SlotAreaWords(extraLocals);
    std::memmove(SlotWord(frame, extraLocals), SlotWord(frame, 0),
                 4 * size_t(ctx->typeTop - (ctx->currentFrame + SlotOffset(0))));
    for (int i = 0; i < extraLocals; ++i) *SlotWord(frame, i) = kSlotUndefined;
    ctx->typeTop += static_cast<int32_t>(words);
    FrameAt(ctx, ctx->currentFrame)[kFrameLocalCount] += extraLocals;
  }
  return kOk;
}

}  // namespace oxe
