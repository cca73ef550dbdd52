/*
 * Takes an instance from start to removal by running the handlers found in its application
 * records. RunHandlersOfKind is the loop shared by the start, the terminate step and the language
 * rerun. StartInstance lays out the figure, runs the "init" handlers, imports the data and then
 * redraws, so each step can rely on the earlier ones. Handlers may move the memory block or remove
 * the instance, so the record is looked up again by ID after calls that may run them.
 */
#include "framework/instances/instance_lifecycle.h"

#include "figures/plot_memory.h"
#include "framework/data/data_import.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/variable_store.h"

namespace oxe {

// Positions are absolute words of the stream, which a handler's run leaves
// in place.
int RunHandlersOfKind(FrameworkContext** holder, int32_t id, int32_t kind, const char* name, int* ran) {
  // Starting at -1 makes the search begin at the first record; p then serves as the cursor, so the
  // next pass continues after the handler just run.
  for (int32_t p = -1;;) {
    int status = NextAppRecordOfKind(*holder, id, &p, kind);
    if (status == kUndefinedElement) return 0;
    if (status) return status;
    int32_t header = 0;
    if ((status = FindInstanceHeaderRecord(*holder, id, &header))) return status;
    HandlerRun run;
    run.instance = id;
    // Handlers are addressed relative to the header record, two words into their own record: with
    // the header at word 10 and the record at word 40, the handler is 32.
    run.handler = p + 2 - header;
    // The language query selects a subset of "init" handlers, which still run as ordinary init
    // events.
    run.eventKind = kind == kLanguageInitQuery ? kRecordInit : kind;
    run.name = name;
    // Counted before the run, so a handler that fails is included.
    if (ran != nullptr) ++*ran;
    if ((status = RunHandler(holder, run))) return status;
  }
}

int StartInstance(FrameworkContext** holder, int32_t id) {
  InstanceRecord* record = FindInstanceRecord(*holder, id);
  if (record == nullptr) return kNonexistentInstance;
  if (record->startFailed) return kInstanceInitFailed;
  if (IsScriptInstance(*holder, id)) {
    record->application = 0;
    record->firstRun = 1;
    InitInstanceLayout(*holder, id, false);
    const int status = RedrawInstance(holder, id);
    // The redraw may have invalidated the pointer, hence the second lookup before the failure is
    // recorded.
    if (status != 0)
      if ((record = FindInstanceRecord(*holder, id))) record->startFailed = 1;
    return status;
  }
  record->application = 1;
  int32_t header = 0;
  if (const int status = FindInstanceHeaderRecord(*holder, id, &header)) {
    record->startFailed = 1;
    return status;
  }
  record->idleState = 1;
  record->idleValue = -1;
  record->previousIdleTime = -1;
  int status = 0;
  // On a restart the old run ends first; if that fails, the steps guarded by a zero status are
  // skipped and the start is marked as failed below.
  if (record->started) status = RunTerminateHandlers(holder, id);
  record = FindInstanceRecord(*holder, id);
  if (record == nullptr) return kNonexistentInstance;
  if (status == 0) {
    record->selection = 0;
    status = ResetHistory(FrameworkVariableStore(*holder), id);
    InitInstanceLayout(*holder, id, false);
  }
  // The first plot definition is what the figure shows at first.
  int32_t figure = -1;
  // Without a figure record the layout keeps the "no plot" state that InitInstanceLayout gave it.
  if (status == 0 && NextAppRecordOfKind(*holder, id, &figure, kRecordFigure) == 0)
    status = AssignPlot(*holder, id, -1, -1, figure - header, true);
  record = FindInstanceRecord(*holder, id);
  if (record == nullptr) return kNonexistentInstance;
  if (status == 0) {
    int32_t p = -1;
    if (NextAppRecordOfKind(*holder, id, &p, kRecordUserInterface) == 0 && AppRecordSizeAt(*holder, p) >= 3)
      record->userInterfaceOptions = AppRecordWords(*holder)[p + 2];
    status = RunHandlersOfKind(holder, id, kRecordInit, "init");
  }
  // The data overrides what the "init" handlers gave.
  if (status == 0) status = ImportInstanceData(holder, id);
  // The first redraw starts from an empty list.
  FreePlotBlock(FrameworkPlotMemory(*holder), id);
  record = FindInstanceRecord(*holder, id);
  if (record == nullptr) return kNonexistentInstance;
  record->idleOutput = 0;
  if (status != 0) {
    record->idleState = 0;
    record->startFailed = 1;
    return status;
  }
  // Set once init and import have succeeded, so a failed start has no "terminate" handlers to run
  // later.
  record->started = 1;
  record->idleState = CountAppRecords(*holder, id, kRecordIdle) > 0 ? 2 : 0;
  // A failing "draw" handler leaves the instance started: the next
  // redraw tries again.
  return RedrawInstance(holder, id);
}

int RunTerminateHandlers(FrameworkContext** holder, int32_t id) {
  InstanceRecord* record = FindInstanceRecord(*holder, id);
  if (record == nullptr) return kNonexistentInstance;
  if (!record->started) return 0;
  int32_t header = 0;
  if (const int status = FindInstanceHeaderRecord(*holder, id, &header)) return status;
  // Cleared before the handlers run, so a second call, even after a failure, returns 0 without
  // running them again.
  record->started = 0;
  record->idleState = 0;
  return RunHandlersOfKind(holder, id, kRecordTerminate, "terminate");
}

int CloseInstance(FrameworkContext** holder, int32_t id) {
  if (FindInstanceRecord(*holder, id) == nullptr) return kNonexistentInstance;
  // The status is kept for the caller, but removal goes ahead even when a "terminate" handler
  // fails.
  const int status = RunTerminateHandlers(holder, id);
  RemoveInstanceRecords(*holder, id);
  DeleteInstanceRecord(*holder, id);
  return status;
}

void RerunLanguageInitHandlers(FrameworkContext** holder, int32_t id) {
  int ran = 0;
  RunHandlersOfKind(holder, id, kLanguageInitQuery, "init", &ran);
  InstanceRecord* record = FindInstanceRecord(*holder, id);
  if (record == nullptr) return;
  // What the handlers computed in the new language must be drawn again.
  if (ran > 0) record->changeFlags |= kChangeRedraw;
  // For example, flags 0x14 with one handler run become 0x16 above, then 0x06 without the language
  // bit and 0x26 with the menus bit.
  record->changeFlags = (record->changeFlags & ~kChangeLanguage) | kChangeMenus;
}

}  // namespace oxe
