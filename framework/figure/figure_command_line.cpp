#include "framework/figure/figure_command_line.h"

#include <algorithm>
#include <cstring>

#include "compiler/debugger.h"
#include "compiler/eval.h"
#include "engine/context.h"
#include "engine/descriptors/fd.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/status.h"
#include "engine/values/stack_ops.h"
#include "engine/vm/vm.h"
#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "framework/figure/redraw.h"
#include "framework/framework_context.h"
#include "framework/framework_hooks.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "textio/textio.h"

namespace oxe {

int PrepareCurrentFigure(FrameworkContext* ctx) {
  const int32_t id = ctx->currentInstance;
  SetCurrentFigureContext(ctx, id, 1);
  if (id == -1) return kOk;
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  if (const int status = SelectDisplayList(FrameworkPlotMemory(ctx), &ctx->window, id, false))
    return status;
  const int32_t last = std::max(record->rows * record->columns - 1, 0);
  if (ctx->commandSubplot < 0 || ctx->commandSubplot > last) ctx->commandSubplot = last;
  SetCurrentSubplot(&ctx->window, ctx->commandSubplot);
  return kOk;
}

int RunFigureCommandLine(FrameworkContext** holder, const char* text, int32_t length) {
  bool refusedPass = false;
  for (;;) {
    FrameworkContext* ctx = *holder;
    const int32_t firstNewId = ctx->nextInstanceId;
    const int32_t keptCurrent = ctx->currentInstance;
    const int32_t keptSubplot = ctx->commandSubplot;
    int status = PrepareCurrentFigure(ctx);
    const DisplayListWindow kept = ctx->window;
    if (status == kOk) {
      InterpContext* interp = FrameworkInterp(ctx);
      // A plot that runs short of room is repeated in a grown block, as a
      // lack of the interpreter's own room is: neither is reported when the
      // repeat succeeds, and the caller reports the status when it fails.
      const uint8_t outerQuiet = ctx->plotShortageQuiet;
      ctx->plotShortageQuiet = 1;
      ctx->shortageNoted = 0;
      status = ExecuteCommandLine(interp, text, length, true);
      while (status == kSuspended) status = ExecuteBytecode(interp, false);
      ctx->plotShortageQuiet = outerQuiet;
      // A line waiting for standard input goes on when the host hands it over.
      if (status != kOk && status != kDebugging && status != kRunAgain) UnwindFrames(interp, -1);
    }
    const bool repeat = IsFrameworkMemoryStatus(status);
    // The attempt's objects go: the repeat appends them again.
    if (repeat && ctx->window.owner >= 0 && ctx->window.owner == kept.owner)
      ctx->window.fill = kept.fill;
    CommitDisplayList(FrameworkPlotMemory(ctx), &ctx->window);
    SetCurrentSubplot(&ctx->window, -1);
    if (repeat) {
      // So do the figures it made: the repeat makes them again, with the
      // same IDs.
      for (int32_t id = firstNewId; id < ctx->nextInstanceId; ++id) DeleteInstanceRecord(ctx, id);
      ctx->nextInstanceId = firstNewId;
      ctx->currentInstance = keptCurrent;
      ctx->commandSubplot = keptSubplot;
      SetCurrentFigureContext(ctx, keptCurrent, 1);
    }
    // A plot's quiet shortage asks its own area to grow; when the block
    // cannot, a last run reports it.
    const int noted = repeat ? ctx->shortageNoted : 0;
    ctx->shortageNoted = 0;
    if (repeat && !refusedPass && GrowFrameworkMemory(holder, noted != 0 ? noted : status)) continue;
    if (repeat && !refusedPass && noted != 0) {
      // The block is at its limit: a last run with growth refused reports
      // the lack of room where it arose.
      refusedPass = true;
      SetGrowthRefused(FrameworkInterp(*holder), true);
      continue;
    }
    if (refusedPass) SetGrowthRefused(FrameworkInterp(*holder), false);
    return status;
  }
}

namespace {

// Runs suspended code on: in slices while the host can cancel, so that it
// is asked between them. Code still suspended after a cancel reports where
// it stopped.
int ContinueSuspended(FrameworkContext* ctx) {
  InterpContext* interp = FrameworkInterp(ctx);
  int status = kSuspended;
  const bool sliced = ctx->cancelPoll != nullptr;
  while (status == kSuspended) {
    status = ExecuteBytecode(interp, sliced);
    if (status == kSuspended && sliced && ctx->cancelPoll(ctx->cancelUser)) break;
  }
  if (status == kSuspended) {
    RecordErrorLocation(interp, status, -1);
    PrintError(interp, status, true);
  }
  return status;
}

bool EndsWithUpdates(int status) { return status == kOk || status == kRunAgain || status == kDebugging; }

}  // namespace

int SubmitCommandLine(FrameworkContext** holder, const char* text, int32_t length) {
  FrameworkContext* ctx = *holder;
  if (!IsStandardInputAwaited(ctx)) {
    const int status = RunFigureCommandLine(holder, text, length);
    return EndsWithUpdates(status) ? ProcessPendingUpdates(holder) : status;
  }
  if (const int status = PrepareCurrentFigure(ctx)) return status;
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  SubmitStandardInput(ctx, text, length);
  // The change flags stay as they are: a restart or redraw asked for before
  // the input came is still owed.
  int status = ContinueSuspended(ctx);
  CommitDisplayList(FrameworkPlotMemory(ctx), &ctx->window);
  SetCurrentSubplot(&ctx->window, -1);
  if (EndsWithUpdates(status)) return ProcessPendingUpdates(holder);
  UnwindFrames(FrameworkInterp(ctx), -1);
  if (IsFrameworkMemoryStatus(status)) GrowFrameworkMemory(holder, status);
  return status;
}

int ExecuteCommandInFigure(FrameworkContext** holder, const char* text, int32_t length,
                           CommandOutputCallback output, void* user) {
  if (const int status = PrepareCurrentFigure(*holder)) return status;
  int results = 0;
  int status = PrepareEvalText(FrameworkInterp(*holder), text, length, &results);
  if (status == kOk && results > 1) {
    UnwindFrames(FrameworkInterp(*holder), -1);
    status = kTooManyArgout;
  } else if (status == kOk) {
    // The change flags stay as they are, as for a command line: a restart
    // or redraw asked for before the text ran is still owed.
    status = ContinueSuspended(*holder);
  }
  // The result stays on the stack until it is shown.
  bool resultHeld = status == kOk && results == 1;
  if (status == kOk) status = ProcessPendingUpdates(holder);
  FrameworkContext* ctx = *holder;
  InterpContext* interp = FrameworkInterp(ctx);
  if (status == kOk && resultHeld) {
    // The display goes into the largest free run of plot memory, which
    // nothing else uses until the list is committed.
    void* scratch = nullptr;
    int64_t bytes = 0;
    GetFreePlotMemory(ctx, &scratch, &bytes);
    int32_t shown = 0;
    SetOutputCapture(interp, static_cast<char*>(scratch),
                     static_cast<int>(std::min<int64_t>(bytes, INT32_MAX)), &shown);
    status = DisplayValue(interp, kFdCapture, true);
    SetOutputCapture(interp, nullptr, 0, nullptr);
    resultHeld = status != kOk;
    if (status == kOk && output != nullptr)
      status = output(interp, 1, static_cast<const char*>(scratch), shown, user);
  }
  if (resultHeld) DeleteValues(interp, 0, 1);
  if (status != kOk && status != kDebugging) UnwindFrames(interp, -1);
  CommitDisplayList(FrameworkPlotMemory(ctx), &ctx->window);
  SetCurrentSubplot(&ctx->window, -1);
  if (IsFrameworkMemoryStatus(status)) GrowFrameworkMemory(holder, status);
  return status;
}

int ResumeExecution(FrameworkContext* ctx) { return ExecuteBytecode(FrameworkInterp(ctx), false); }

bool IsDebugging(FrameworkContext* ctx) { return IsSuspended(FrameworkInterp(ctx)); }

void ShowCommandPrompt(FrameworkContext* ctx) {
  if (IsStandardInputAwaited(ctx)) return;
  WriteToFd(FrameworkInterp(ctx), 3, IsDebugging(ctx) ? "D> " : "> ", -1);
}

void GetFreePlotMemory(FrameworkContext* ctx, void** address, int64_t* bytes) {
  double* pm = FrameworkPlotMemory(ctx);
  int32_t data = 0;
  *bytes = 0;
  GetLargestFreePlotBlock(pm, &data, bytes);
  *address = *bytes > 0 ? PlotSlot(pm, data) : nullptr;
  if (*address == nullptr) *bytes = 0;
}

}  // namespace oxe
