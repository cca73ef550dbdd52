/*
 * Runs an instance's "idle" handler when its time has come and works out when it is due next.
 * OnIdleStep turns a tick away while the framework is busy; RunIdleHandler then checks time and
 * state, runs the handler, updates the timing fields of the instance record and may run the draw
 * handlers. The record carries the schedule from one tick to the next, and setting its idleState
 * to 0 ends the cycle.
 */
#include "framework/events/idle_handler.h"

#include "engine/status.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/host_interface.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"

namespace oxe {

namespace {

// Idle states: 2 started with an "idle" handler.
constexpr int32_t kIdleRunning = 2;
// Without a timing output the handler runs again this much later.
constexpr double kDefaultIdleInterval = 0.1;

// Outputs of the handler: none, `_idlerate`, `_idleamount`.
enum : int32_t { kIdleNoOutput = 0, kIdleRate = 1, kIdleAmount = 2 };

}  // namespace

int OnIdleStep(FrameworkContext** holder, int32_t id) {
  if ((*holder)->busy) return kIdleNotDue;
  return RunIdleHandler(holder, id, true);
}

int RunIdleHandler(FrameworkContext** holder, int32_t id, bool redraw) {
  FrameworkContext* ctx = *holder;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  const double now = ReadFrameworkTimer(ctx, 0, false);
  // Before the run idleValue is a point in time; the handler may replace it with an output, which
  // the switch below turns into a time again. A value of 0 or less means due at once.
  if (record->idleValue > 0 && now > 0 && now < record->idleValue) return kIdleNotDue;
  if (!record->idleEnabled || record->idleState != kIdleRunning) return kIdleNotDue;
  int32_t header = 0;
  if (const int status = FindInstanceHeaderRecord(ctx, id, &header)) return status;
  int32_t p = -1;
  const int found = NextAppRecordOfKind(ctx, id, &p, kRecordIdle);
  if (found == kUndefinedElement) return 0;
  if (found) return found;
  // Cleared before each run, so that an output of an earlier run is not taken for one of this run.
  record->idleOutput = kIdleNoOutput;
  HandlerRun run;
  run.instance = id;
  // The payload of an idle record begins two words after the record's start.
  run.handler = p + 2 - header;
  run.eventKind = kRecordIdle;
  run.name = "idle";
  const int status = RunHandler(holder, run);
  // The run may have replaced the context or removed the instance, so both pointers are fetched
  // again before they are used.
  ctx = *holder;
  record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  switch (record->idleOutput) {
    case kIdleRate:
      // A rate is an interval counted from the start of this run: at time 12.0 an output of 0.5
      // makes the handler due at 12.5.
      record->idleValue = now + record->idleValue;
      break;
    case kIdleAmount:
      // An amount that divides nothing would stop idle processing for good.
      record->idleValue = record->previousIdleTime == -1 || !(record->idleValue > 0)
                              ? now + kDefaultIdleInterval
                              : (now - record->previousIdleTime) / record->idleValue;
      break;
    default:
      record->idleValue = now + kDefaultIdleInterval;
      break;
  }
  record->previousIdleTime = now;
  const bool cancelled = ctx->cancelRequested != 0;
  // A single subplot without a plot has nothing to draw, so the draw handlers are skipped.
  const bool nothingShown = record->rows * record->columns == 1 && record->subplots[0].plot < 0;
  if (status == 0 && redraw && !cancelled && !nothingShown) {
    if (RunDrawHandlers(holder, id) != 0)
      if ((record = FindInstanceRecord(*holder, id))) record->idleState = 0;
    return 0;
  }
  // Any non-zero status ends idle processing, kQuietStop included, although that one is reported
  // as 0.
  if (status != 0) record->idleState = 0;
  return status == kQuietStop ? 0 : status;
}

double GetIdleValue(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  return record == nullptr ? -1 : record->idleValue;
}

}  // namespace oxe
