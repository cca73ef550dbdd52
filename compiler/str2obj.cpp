#include "compiler/str2obj.h"

#include <cstring>

#include "compiler/eval.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/code/safe_code.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/vm/vm.h"

namespace oxe {

int Str2objBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgCount(nargin, 1, 1)) return status;
  if (!IsString(ctx, 0)) return kWrongTypeBuiltin;
  // The text is encoded as source text into the free data stack, then moved
  // to its far end and held there while it is compiled: compiling pushes.
  int length = 0;
  if (const int status = EncodeSourceTextArg(ctx, 0, ctx->dataUsed, &length)) return status;
  HeldScratch held(ctx);
  if (const int status = held.Take(ByteUnits(int64_t{length} + 1))) return status;
  char* text = held.Data<char>();
  std::memmove(text, DataStack(ctx) + ctx->dataUsed, static_cast<size_t>(length));
  text[length] = '\0';
  const int wanted = nargout < 1 ? 1 : nargout;

  int32_t segment = 0, offset = 0;
  GetExecPosition(ctx, &segment, &offset);
  // The text's frame has the caller's rights and no more: from inside a
  // sandbox, nothing it reaches runs unsandboxed.
  const bool sandboxed = IsCurrentFrameSandboxed(ctx);
  const int callerFrame = ctx->currentFrame;
  int count = 0;
  int status = PrepareEvalText(ctx, text, length, &count);
  held.GiveBack();
  if (status != kOk) {
    SetExecPosition(ctx, segment, offset);
    return status;
  }
  if (sandboxed) SandboxCurrentFrame(ctx);
  if (count != wanted || !IsSafeCode(ctx)) {
    AbortCall(ctx);
    SetExecPosition(ctx, segment, offset);
    return count != wanted ? (wanted < count ? kTooFewArgout : kTooManyArgout) : kBadArg;
  }
  ClearErrorLocation(ctx);
  status = ExecuteBytecode(ctx, false);
  if (status != kOk) {
    // Nothing of the run stays: the frame and whatever it left go (a failed
    // run leaves its frame behind), and the text is there for a repeat after
    // growth or for the caller's handler.
    while (ctx->currentFrame > callerFrame) {
      const int frame = ctx->currentFrame;
      AbortCall(ctx);
      if (ctx->currentFrame == frame) break;
    }
    SetExecPosition(ctx, segment, offset);
    return status;
  }
  SetExecPosition(ctx, segment, offset);
  // The values come in text order; a builtin leaves its first output on top.
  ReverseValues(ctx, wanted);
  DeleteValues(ctx, wanted, 1);
  return kOk;
}

}  // namespace oxe
