/*
 * Runs a typed line against the current figure and repeats it whenever memory runs short. Each
 * pass reloads the context, opens the figure's display list, executes the line and commits the
 * list. When the status asks for memory, the pass is first undone from values saved at its start,
 * then the block grows and the loop starts over. Growth may move the block, so no pointer into it
 * lives from one pass to the next.
 */
#include "framework/figure_command_line.h"

#include <algorithm>

#include "compiler/eval.h"
#include "engine/frames.h"
#include "engine/status.h"
#include "engine/vm.h"
#include "figures/display_list.h"
#include "framework/framework_context.h"
#include "framework/instance_records.h"
#include "framework/status.h"

namespace oxe {

int PrepareCurrentFigure(FrameworkContext* ctx) {
  const int32_t id = ctx->currentInstance;
  SetCurrentFigureContext(ctx, id, 1);
  if (id == -1) return kOk;
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  if (const int status = SelectDisplayList(FrameworkPlotMemory(ctx), &ctx->window, id, false))
    return status;
  // Subplot indices start at 0: in a 2 x 3 grid the last is 5, so a command subplot of 7 or -1
  // becomes 5. An empty grid gives 0.
  const int32_t last = std::max(record->rows * record->columns - 1, 0);
  if (ctx->commandSubplot < 0 || ctx->commandSubplot > last) ctx->commandSubplot = last;
  SetCurrentSubplot(&ctx->window, ctx->commandSubplot);
  return kOk;
}

int RunFigureCommandLine(FrameworkContext** holder, const char* text, int32_t length) {
  for (;;) {
    FrameworkContext* ctx = *holder;
    const int32_t firstNewId = ctx->nextInstanceId;
    const int32_t keptCurrent = ctx->currentInstance;
    const int32_t keptSubplot = ctx->commandSubplot;
    int status = PrepareCurrentFigure(ctx);
    // Copied after the list is opened, so its fill marks where this line's own objects begin.
    const DisplayListWindow kept = ctx->window;
    if (status == kOk) {
      InterpContext* interp = FrameworkInterp(ctx);
      status = ExecuteCommandLine(interp, text, length, true);
      while (status == kSuspended) status = ExecuteBytecode(interp, false);
      // A debugging stop keeps its frames, since execution is still inside them.
      if (status != kOk && status != kDebugging) UnwindFrames(interp, -1);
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
    if (repeat && GrowFrameworkMemory(holder, status)) continue;
    return status;
  }
}

}  // namespace oxe
