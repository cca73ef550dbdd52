/*
 * Runs a plain script's text in the figure of its instance and executes the resulting bytecode
 * until it ends, fails or is cancelled by the host's poll. RunPlainScript repeats RunOnce while
 * the failure is a memory status and the block can be grown, and reads the context from holder
 * again for each attempt. RunOnce unwinds the frames and looks its records up anew, so a repeat
 * does not build on the failed attempt. PrepareScriptRun answers kSuspended when bytecode is left
 * to run.
 */
#include "framework/instances/plain_script.h"

#include "compiler/eval.h"
#include "engine/frames/frames.h"
#include "engine/status.h"
#include "engine/vm/vm.h"
#include "figures/display_list.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/vz/vz_parse_state.h"

namespace oxe {

int PrepareScriptRun(InterpContext* ictx, const char* text, int32_t length, bool sandboxed) {
  if (!sandboxed) return ExecuteCommandLine(ictx, text, length, true);
  // Sandboxed code may not run unsandboxed code: the text gets a frame of
  // its own, marked sandboxed, and the functions it defines are not kept.
  const int status = EvalText(ictx, text, length, 0, false, false, 0, true, true, true, true, true, false);
  if (status == kOk || status == kSuspended) {
    SandboxCurrentFrame(ictx);
    return kSuspended;
  }
  return status;
}

namespace {

int RunOnce(FrameworkContext** holder, int32_t instance) {
  FrameworkContext* ctx = *holder;
  InterpContext* ictx = FrameworkInterp(ctx);
  int32_t header = 0;
  if (const int status = FindInstanceHeaderRecord(ctx, instance, &header)) return status;
  // Records lie back to back: the header's offset plus its size is the offset of the next one.
  const int32_t at = header + AppRecordSizeAt(ctx, header);
  const int32_t size = AppRecordSizeAt(ctx, at);
  TextPart script{};
  if (size == 0 || AppRecordWords(ctx)[at] != kRecordScript ||
      !ReadTextPart(AppRecordWords(ctx) + at, size, 2, &script))
    return kUndefinedElement;
  InstanceRecord* record = FindInstanceRecord(ctx, instance);
  if (record == nullptr) return kNonexistentInstance;
  const bool sandboxed = record->sandbox != 0;
  UnwindFrames(ictx, 0);
  SetCurrentFigureContext(ctx, instance, 1);
  // Subplots count from 0: 2 rows of 3 columns select subplot 5, the last.
  SetCurrentSubplot(&ctx->window, record->rows * record->columns - 1);
  int status = PrepareScriptRun(ictx, script.text, script.length, sandboxed);
  if (status != kSuspended) return status;
  FindInstanceRecord(ctx, instance)->changeFlags = 0;
  // A cancel leaves the loop with kSuspended still set, which makes RunPlainScript unwind the
  // frames.
  while (status == kSuspended) {
    status = ExecuteBytecode(ictx, ctx->cancelPoll != nullptr);
    if (status == kSuspended && ctx->cancelPoll != nullptr && ctx->cancelPoll(ctx->cancelUser)) break;
  }
  return status;
}

}  // namespace

int RunPlainScript(FrameworkContext** holder, int32_t instance) {
  int status = 0;
  // Taken before the first attempt, so that each repeat starts from the same fill.
  const int32_t keptFill = (*holder)->window.fill;
  for (;;) {
    status = RunOnce(holder, instance);
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) break;
    // The repeat draws its objects again.
    if ((*holder)->window.owner == instance) (*holder)->window.fill = keptFill;
  }
  FrameworkContext* ctx = *holder;
  if (ctx->figureCall.instance == instance) ctx->figureCall.figureFlag = 0;
  SetCurrentSubplot(&ctx->window, -1);
  if (status != kOk && status != kDebugging) UnwindFrames(FrameworkInterp(ctx), -1);
  return status;
}

}  // namespace oxe
