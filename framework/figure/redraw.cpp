/*
 * Rebuilds an instance's display list and works off the change flags that ask for it. A rebuild
 * frees the old block of plot memory, opens a list under the instance's id, runs the handlers or
 * the script that append to it, commits it and then makes room for the painter. The list window
 * belongs to the framework context, so one list is committed before another is opened. Handlers
 * and memory growth work through the holder, so context and record pointers are fetched again
 * after them.
 */
#include "framework/figure/redraw.h"

#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "framework/figure/layout_variables.h"
#include "framework/figure/plot_choice.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/instances/plain_script.h"
#include "framework/status.h"
#include "framework/variables/variable_store.h"

namespace oxe {

// The result and *failed tell different things: a failing handler or a vanished instance gives
// true with a status in *failed, a full list gives false with *failed still 0. The callers here
// read only *failed.
bool DrawSubplotRange(FrameworkContext** holder, int32_t id, int32_t from, int32_t to, bool rememberSubplot,
                      bool markDrawn, int* failed) {
  *failed = 0;
  for (int32_t i = from; i < to; ++i) {
    FrameworkContext* ctx = *holder;
    InstanceRecord* record = FindInstanceRecord(ctx, id);
    if (record == nullptr) {
      *failed = kNonexistentInstance;
      return true;
    }
    DisplayListWindow& window = ctx->window;
    SetCurrentSubplot(&window, i);
    // A full list ends the drawing quietly: what fits is shown.
    if (!AppendSubplotMarker(DisplayListWindowSlots(FrameworkPlotMemory(ctx), window), window.capacity,
                             &window.fill, i))
      return false;
    SubplotRecord* s = &record->subplots[i];
    // Comes before the handler, so limits left by the previous drawing do not carry over.
    ResetAxisLimits(s, false);
    if (s->drawHandler != kNoHandler) {
      HandlerRun run;
      run.instance = id;
      run.handler = s->drawHandler;
      run.subplot = i;
      run.eventKind = kRecordDraw;
      run.rememberSubplot = rememberSubplot;
      run.name = "draw";
      if (const int status = RunHandler(holder, run)) {
        *failed = status;
        return true;
      }
      record = FindInstanceRecord(*holder, id);
      if (record == nullptr) {
        *failed = kNonexistentInstance;
        return true;
      }
      s = &record->subplots[i];
    }
    if (markDrawn) s->drawn = 1;
  }
  return true;
}

namespace {

// The painter draws from scratch room beside the list, the largest free
// run of plot memory: a curve of n points takes 3n slots there, a 3-D
// scene half of it. Twice the list's slots hold what any of its objects
// asks, so plot memory grows with the figure's content (within the block's
// limit; without room the painter leaves out what does not fit, as before).
constexpr int64_t kScratchPerListSlot = 2;

// Measures again after each growth until the largest free run suffices: a list of 1000 slots wants
// 2000, a run of 16000 bytes. It must follow the commit, because it returns at once while a list
// is open.
void GrowForPainting(FrameworkContext** holder, int32_t id) {
  for (;;) {
    FrameworkContext* ctx = *holder;
    double* pm = FrameworkPlotMemory(ctx);
    int32_t data = 0, n = 0;
    if (ctx->window.owner >= 0 || !FindPlotBlock(pm, id, &data, &n)) return;
    const int64_t wanted = kScratchPerListSlot * n;
    int64_t bytes = 0;
    GetLargestFreePlotBlock(pm, &data, &bytes);
    if (bytes / 8 >= wanted) return;
    ctx->plotSlotsWanted = wanted;
    if (!GrowFrameworkMemory(holder, kPlotOverflow)) return;
  }
}

int32_t GridCells(const InstanceRecord* record) {
  // The product is taken in 64 bits, as 70000 by 70000 would overflow 32, and is then cut to
  // kInstanceSubplots. A negative product gives 0 and draws nothing.
  const int64_t cells = int64_t{record->rows} * record->columns;
  return cells < 0 ? 0 : cells > kInstanceSubplots ? kInstanceSubplots : static_cast<int32_t>(cells);
}

int RedrawPlainScript(FrameworkContext** holder, int32_t id) {
  FrameworkContext* ctx = *holder;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  for (SubplotRecord& s : record->subplots) ResetAxisLimits(&s, false);
  if (const int status = SelectDisplayList(FrameworkPlotMemory(ctx), &ctx->window, id, true)) return status;
  const int status = RunPlainScript(holder, id);
  ctx = *holder;
  // Committed whatever the script's status, so what it drew before an error stays in the list.
  CommitDisplayList(FrameworkPlotMemory(ctx), &ctx->window);
  GrowForPainting(holder, id);
  ctx = *holder;
  record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  record->firstRun = 0;
  record->scriptEventSeen = 0;
  // The redraw bit goes off after a failed script too, or the next ProcessPendingUpdates would run
  // it again.
  record->changeFlags = (record->changeFlags & ~kChangeRedraw) | kChangeRepaint;
  return status;
}

}  // namespace

int RedrawInstance(FrameworkContext** holder, int32_t id) {
  FrameworkContext* ctx = *holder;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  // The redraw bit stays set, so the drawing is only postponed: ProcessPendingUpdates clears the
  // loading bit before calling this again.
  if (record->changeFlags & kChangeLoading) return 0;
  record->focusSubplot = -1;
  int32_t header = 0;
  if (FindInstanceHeaderRecord(ctx, id, &header) != 0) {
    // A plain figure has no handlers: its list is what commands drew.
    record->changeFlags = (record->changeFlags & ~kChangeRedraw) | kChangeRepaint;
    return 0;
  }
  const bool script = IsScriptInstance(ctx, id);
  if (!script && CountAppRecords(ctx, id, kRecordFigure) == 0) {
    // Nothing to draw: the application is only started, once.
    if (record->started) return 0;
    return StartInstance(holder, id);
  }
  FreePlotBlock(FrameworkPlotMemory(ctx), id);
  if (script) return RedrawPlainScript(holder, id);
  if (!record->started) {
    // The start ends with a redraw of its own; the one below follows it.
    if (const int status = StartInstance(holder, id)) return status;
    ctx = *holder;
    FreePlotBlock(FrameworkPlotMemory(ctx), id);
  }
  if (const int status = SelectDisplayList(FrameworkPlotMemory(ctx), &ctx->window, id, true)) return status;
  record = FindInstanceRecord(ctx, id);
  int failed = 0;
  // The cell count is fixed before the first handler runs, so a handler that changes the grid does
  // not change this pass.
  DrawSubplotRange(holder, id, 0, GridCells(record), true, true, &failed);
  ctx = *holder;
  // The commit has to precede GrowForPainting, which gives up while the window has an owner.
  CommitDisplayList(FrameworkPlotMemory(ctx), &ctx->window);
  SetCurrentSubplot(&ctx->window, -1);
  GrowForPainting(holder, id);
  ctx = *holder;
  SaveFigureLayoutVariables(ctx, id);
  record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  record->changeFlags = (record->changeFlags & ~kChangeRedraw) | kChangeRepaint | kChangeVariables;
  return failed;
}

int RunDrawHandlers(FrameworkContext** holder, int32_t id) {
  FrameworkContext* ctx = *holder;
  FreePlotBlock(FrameworkPlotMemory(ctx), id);
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  if (const int status = SelectDisplayList(FrameworkPlotMemory(ctx), &ctx->window, id, true)) return status;
  int failed = 0;
  DrawSubplotRange(holder, id, 0, GridCells(record), false, false, &failed);
  ctx = *holder;
  CommitDisplayList(FrameworkPlotMemory(ctx), &ctx->window);
  SetCurrentSubplot(&ctx->window, -1);
  GrowForPainting(holder, id);
  return failed;
}

int RunWatchHandlers(FrameworkContext** holder, int32_t id) {
  int32_t header = 0;
  if (const int status = FindInstanceHeaderRecord(*holder, id, &header)) return status;
  // p is the cursor of the walk, starting before the first record. Being an index and not a
  // pointer, it does not dangle when a handler makes the framework memory move.
  for (int32_t p = -1;;) {
    FrameworkContext* ctx = *holder;
    int status = NextAppRecordOfKind(ctx, id, &p, kRecordWatch);
    if (status == kUndefinedElement) return 0;
    if (status) return status;
    if ((status = FindInstanceHeaderRecord(ctx, id, &header))) return status;
    const int32_t size = AppRecordSizeAt(ctx, p);
    const int32_t* words = AppRecordWords(ctx) + p;
    HandlerPayload handler{};
    if (!ReadRecordHandler(words, size, &handler)) continue;
    // words[2] counts the watched variables, whose ids start at words[3]: a count of 2 checks
    // words[3] and words[4], stopping at the first with a stored value.
    const int32_t watched = words[2];
    bool due = watched == 0;
    for (int32_t k = 0; !due && k < watched; ++k)
      due = HasStoredValue(FrameworkVariableStore(ctx), id, 0, words[3 + k]);
    if (!due) continue;
    HandlerRun run;
    run.instance = id;
    // The handler's position counts from the instance header: words at index 540 with the header
    // at 500 give 40.
    run.handler = static_cast<int32_t>(handler.words - AppRecordWords(ctx)) - header;
    run.eventKind = kRecordWatch;
    run.name = "watch";
    if ((status = RunHandler(holder, run))) return status;
  }
}

int ProcessPendingUpdates(FrameworkContext** holder) {
  FrameworkContext* ctx = *holder;
  if ((CombinedChangeFlags(ctx) & (kChangeRedraw | kChangeRestart | kChangeLanguage)) == 0) return 0;
  // A list still open is closed first, since the redraws below open their own in the same window.
  CommitDisplayList(FrameworkPlotMemory(ctx), &ctx->window);
  // Handlers may add or remove instances: the walk goes by position and
  // reads each record afresh.
  for (int32_t k = 0; k < GetInstanceCount(*holder); ++k) {
    ctx = *holder;
    InstanceRecord* record = InstanceRecordAt(ctx, k);
    const int32_t id = record->id;
    record->changeFlags &= ~kChangeLoading;
    if (record->changeFlags & kChangeRestart) {
      // Cleared before the start, so a failing start is not repeated by this flag and a restart
      // requested meanwhile is not wiped out.
      record->changeFlags &= ~kChangeRestart;
      if (const int status = StartInstance(holder, id)) return status;
    } else if (record->changeFlags & kChangeLanguage) {
      RerunLanguageInitHandlers(holder, id);
    }
    record = FindInstanceRecord(*holder, id);
    // The flags are read afresh, so a redraw requested by the restart or the init handlers happens
    // in this pass.
    if (record != nullptr && (record->changeFlags & kChangeRedraw))
      if (const int status = RedrawInstance(holder, id)) return status;
  }
  return 0;
}

}  // namespace oxe
