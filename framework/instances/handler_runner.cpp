#include "framework/instances/handler_runner.h"

#include "compiler/calls_by_name.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/images/value_image.h"
#include "engine/vm/vm.h"
#include "engine/descriptors/fd.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/values/text_args.h"
#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "framework/instances/app_records.h"
#include "framework/data/exchange_text.h"
#include "framework/host_interface.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/instances/make_marks.h"
#include "framework/variables/standard_variable_builtins.h"
#include "framework/variables/standard_variables.h"
#include "framework/status.h"
#include "framework/variables/variable_store.h"
#include "textio/dump.h"

namespace oxe {

namespace {

constexpr int32_t kHandlerTimer = 1;
constexpr double kBusyDelay = 0.5;
constexpr double kBusyRefresh = 0.1;

// Output IDs with destinations of their own.
enum : int32_t {
  kParamOutput = 32,
  kXDataOutput = 38,
  kXDataTypeOutput = 39,
  kMessageOutput = 40,
  kCursorOutput = 41,
  kIdleRateOutput = 42,
  kIdleAmountOutput = 43,
};

bool BusyIndicationInstalled(const FrameworkContext* ctx) {
  return ctx->busyIndication != nullptr && ctx->clock != nullptr;
}

void HideBusyIndication(FrameworkContext* ctx) {
  if (ctx->busyIndication != nullptr && ctx->nextBusyUpdate > kBusyDelay)
    ctx->busyIndication(0, 0, ctx->busyUser);
}

int PopFirstReal(InterpContext* ictx, bool* present, double* value) {
  int rows = 0;
  int columns = 0;
  double* re = nullptr;
  double* im = nullptr;
  if (const int status = PopRealMatrix(ictx, &rows, &columns, &re, &im)) return status;
  *present = rows > 0 && columns > 0;
  if (*present) *value = re[0];
  return 0;
}

// The `_xdata` and `_xdatatype` outputs, in output order, where they lie:
// a text that does not fit fails the run before any other output is taken.
// Without a buffer and its length they go unread.
int WriteExchangeOutputs(FrameworkContext* ctx, const HandlerRun& run, const HandlerPayload& handler,
                         const ExchangeBuffer& exchange) {
  if (exchange.bytes == nullptr || exchange.length == nullptr) return 0;
  for (int32_t k = 0; k < handler.outputs; ++k) {
    const int32_t id = handler.outputIds()[k];
    int status = 0;
    if (id == kXDataTypeOutput) {
      status = WriteExchangeType(ctx, exchange, k, run.instance, run.link);
    } else if (id == kXDataOutput) {
      bool typeFollows = false;
      for (int32_t later = k + 1; later < handler.outputs; ++later)
        typeFollows = typeFollows || handler.outputIds()[later] == kXDataTypeOutput;
      status = WriteExchangeData(ctx, exchange, k, typeFollows);
    }
    if (status != 0) return status;
  }
  return 0;
}

// Takes the handler's outputs from the stack, first output on top. A
// failure removes the outputs not yet taken; one of `_msg`, `_cursor` or
// the idle outputs is no memory shortage, so the run is not repeated
// (*noRetry).
int TakeOutputs(FrameworkContext* ctx, const HandlerRun& run, const HandlerPayload& handler, bool* stored,
                bool* noRetry) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const int32_t back = run.nested && run.previousRow ? 1 : 0;
  for (int32_t k = 0; k < handler.outputs; ++k) {
    const int32_t id = handler.outputIds()[k];
    int status = 0;
    InstanceRecord* record = FindInstanceRecord(ctx, run.instance);
    if (record == nullptr) return kNonexistentInstance;
    switch (id) {
      case kParamOutput:
        status = SetSubplotParameter(ctx, run.instance, run.subplot);
        break;
      case kXDataOutput:
      case kXDataTypeOutput:
        // Written by WriteExchangeOutputs before any output was taken.
        DeleteValues(ictx, 0, 1);
        break;
      case kMessageOutput: {
        uint8_t* bytes = nullptr;
        int length = 0;
        // The bytes take the text's place; the line is ended in place.
        status = ConvertArgToByteString(ictx, 0, true, &bytes, &length);
        if (status == 0) {
          ShowInstanceMessage(ctx, run.instance, reinterpret_cast<char*>(bytes), length);
          DeleteValues(ictx, 0, 1);
        }
        break;
      }
      case kCursorOutput: {
        uint8_t on = 0;
        status = PopBool(ictx, &on);
        if (status == 0) ctx->cursorFlag = on ? 1 : 0;
        break;
      }
      case kIdleRateOutput:
      case kIdleAmountOutput: {
        bool present = false;
        double value = 0;
        status = PopFirstReal(ictx, &present, &value);
        // An empty value has no first element: no idle timing.
        if (status == 0) {
          record->idleOutput = present ? (id == kIdleRateOutput ? 1 : 2) : 0;
          if (present) record->idleValue = value;
        }
        break;
      }
      default:
        status = SetInstanceVariable(ctx, run.instance, back, id, 0);
        if (status == 0) {
          DeleteValues(ictx, 0, 1);
          FindInstanceRecord(ctx, run.instance)->changeFlags |= kChangeVariables;
          *stored = true;
        } else {
          DeleteValues(ictx, 0, handler.outputs - k);
          return status;
        }
        break;
    }
    if (status != 0) {
      *noRetry = id == kMessageOutput || id == kCursorOutput || id == kIdleRateOutput || id == kIdleAmountOutput;
      DeleteValues(ictx, 0, handler.outputs - k);
      return status;
    }
  }
  return 0;
}

// One run of the handler, from its inputs to its outputs. *noRetry when an
// output failure is not to be answered by growing the block; *growFor the
// framework status the growth is for when it is not the run's status (an
// exchange text that did not fit the free plot memory, a plot command's
// quiet shortage).
int Attempt(FrameworkContext** holder, const HandlerRun& run, bool* noRetry, int* growFor,
            bool* quietShortage) {
  FrameworkContext* ctx = *holder;
  InterpContext* ictx = FrameworkInterp(ctx);
  int32_t header = 0;
  if (const int status = FindInstanceHeaderRecord(ctx, run.instance, &header)) return status;
  InstanceRecord* record = FindInstanceRecord(ctx, run.instance);
  if (record == nullptr) return kNonexistentInstance;
  HandlerPayload handler{};
  if (const int status = ReadHandlerAt(ctx, run.instance, run.handler, &handler)) return status;
  const int library = GetInstanceLibraryIndex(ctx, run.instance);

  SetCurrentFigureContext(ctx, run.instance, 1);
  SetCurrentSubplot(&ctx->window, run.subplot);
  EventRecord& event = ctx->event;
  event.eventKind = run.eventKind;
  event.key = run.key;
  event.descriptor = run.descriptor;
  event.text = run.inOutLength ? nullptr : run.buffer;
  event.textLength = run.inOutLength ? 0 : run.bufferLength;
  ctx->cancelRequested = 0;

  const int32_t outputs = handler.outputs;
  const StackMark before(ictx);
  const uint8_t outerQuiet = ctx->plotShortageQuiet;
  ctx->plotShortageQuiet = run.retry ? 1 : 0;
  ctx->shortageNoted = 0;
  int status = PushValueCopy(ictx, GetHandlerCode(handler.words));
  if (status == 0) {
    status = CallFunctionValue(ictx, false, library, 1, outputs, false);
    if (status != 0) DeleteValues(ictx, 0, 1);
  }
  record->previousRow = run.previousRow ? 1 : 0;
  if (status == 0) {
    status = kSuspended;
    if (record->sandbox) SandboxCurrentFrame(ictx);
    while (status == kSuspended) {
      status = ExecuteBytecode(ictx, true);
      if (status != kSuspended) break;
      if (ctx->cancelPoll != nullptr && ctx->cancelPoll(ctx->cancelUser)) break;
      if (!run.nested && BusyIndicationInstalled(ctx)) {
        const double elapsed = ReadFrameworkTimer(ctx, kHandlerTimer, false);
        if (elapsed >= ctx->nextBusyUpdate) {
          ctx->busyIndication(1, elapsed, ctx->busyUser);
          ctx->nextBusyUpdate = elapsed + kBusyRefresh;
        }
      }
    }
  } else {
    PrintError(ictx, status, true);
  }
  ctx->plotShortageQuiet = outerQuiet;
  // A lack of room the machine did not report is answered by growth and a
  // new run: no message, unless growth is refused and a last run reports it.
  *quietShortage = run.retry && IsMemoryExhaustion(status) && !ictx->growthRefused;
  if (*quietShortage && ctx->shortageNoted != 0) *growFor = ctx->shortageNoted;
  ctx->shortageNoted = 0;
  if (status == kSuspended) {
    RecordErrorLocation(ictx, status, -1);
    PrintError(ictx, status, true);
  }
  // A handler's run leaves its outputs and nothing else: code read from
  // outside may leave other words (a frame) above its start, which no
  // output is to be taken from.
  const bool strayWords = status == 0 && ictx->typeTop != before.typeTop + kEntryWords * outputs;
  if (strayWords) status = kIllegal;
  if (status == kDebugging) {
    WriteToFd(ictx, 2, "Cannot step in VZ handlers.", -1);
    WriteNewlineToFd(ictx, 2);
    WriteToFd(ictx, 2, "Local variables:", -1);
    WriteNewlineToFd(ictx, 2);
    DumpVariablesToFd(ictx, 2, false, false, ictx->displayDigits);
    UnwindFrames(ictx, 0);
  } else if (status != 0 && status != kQuietStop && !*quietShortage && run.name != nullptr) {
    WriteToFd(ictx, 2, "in ", -1);
    WriteToFd(ictx, 2, run.name, -1);
    WriteToFd(ictx, 2, " handler", -1);
    WriteNewlineToFd(ictx, 2);
  }
  if (status != 0) UnwindFrames(ictx, -1);
  if (strayWords && ictx->typeTop > before.typeTop) before.Restore(ictx);
  if (run.rememberSubplot) ctx->cursorSubplot = ctx->actionSubplot;
  if (status != 0) {
    for (int32_t k = 0; k < outputs; ++k)
      if (handler.outputIds()[k] == kCursorOutput) ctx->cursorFlag = 0;
    if (status == kQuietStop && ctx->cancelRequested) status = 0;
    return status;
  }

  if (run.inOutLength) *run.inOutLength = 0;
  // The payload may have moved with nothing in between, but IDs are read
  // again after every store to be safe against growth.
  if (ReadHandlerAt(ctx, run.instance, run.handler, &handler) != 0) return kUndefinedElement;
  ExchangeBuffer exchange{run.buffer, run.bufferLength, run.inOutLength};
  if (run.plotMemorySlot != nullptr) {
    int32_t slot = 0;
    int64_t bytes = 0;
    double* pm = FrameworkPlotMemory(ctx);
    GetLargestFreePlotBlock(pm, &slot, &bytes);
    *run.plotMemorySlot = slot;
    // No free block is a buffer of no bytes: the text does not fit, and
    // the run is repeated after growth.
    exchange.bytes = reinterpret_cast<char*>(bytes > 0 ? PlotSlot(pm, slot) : pm);
    exchange.capacity = bytes <= 0 ? 0 : bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
  }
  bool stored = false;
  status = WriteExchangeOutputs(ctx, run, handler, exchange);
  if (status != 0) {
    // Growth enlarges plot memory; a buffer of the caller's stays as it is.
    if (status == kExhaustedResources && run.plotMemorySlot != nullptr) *growFor = kPlotOverflow;
    *noRetry = status == kExhaustedResources && run.plotMemorySlot == nullptr;
    DeleteValues(ictx, 0, handler.outputs);
    return status;
  }
  status = TakeOutputs(ctx, run, handler, &stored, noRetry);
  if (status != 0 || run.nested || outputs == 0) return status;
  status = InvalidateDependentVariables(ctx, run.instance, run.handler, false);
  if (status == 0 && stored && ctx->variablesChanged != nullptr)
    ctx->variablesChanged(holder, run.instance, ctx->variablesChangedUser);
  return status;
}

// After a growth the free run behind the open list is larger, or the list
// has to move to find the room: the window is committed at its restored
// fill and opened again on the list, so that the next attempt sees all the
// room there is.
int ReopenGrownWindow(FrameworkContext* ctx) {
  DisplayListWindow& window = ctx->window;
  if (window.owner < 0) return 0;
  const int32_t owner = window.owner;
  const int32_t subplot = window.currentSubplot;
  double* pm = FrameworkPlotMemory(ctx);
  CommitDisplayList(pm, &window);
  if (const int status = SelectDisplayList(pm, &window, owner, false)) return status;
  SetCurrentSubplot(&window, subplot);
  return 0;
}

}  // namespace

int RunHandler(FrameworkContext** holder, const HandlerRun& run) {
  FrameworkContext* ctx = *holder;
  if (!run.nested) {
    if (BusyIndicationInstalled(ctx)) {
      ReadFrameworkTimer(ctx, kHandlerTimer, true);
      ctx->nextBusyUpdate = kBusyDelay;
    }
    int status = 0;
    if (!ctx->busy) {
      for (;;) {
        status = RunMakeHandlers(holder, run.instance, run.handler, run.previousRow, run.retry);
        if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) break;
      }
    }
    ctx = *holder;
    if (status != 0 || ctx->busy) {
      HideBusyIndication(ctx);
      return status != 0 ? status : kQuietStop;
    }
    ctx->busy = 1;
    // Data a vzcall left behind (its handler failed) is not offered to a
    // later run, which reads its own pasted or dropped text.
    uint8_t* store = FrameworkVariableStore(ctx);
    if (HasStoredValue(store, run.instance, 0, kExchangeDataVariable))
      MarkStoredValue(store, run.instance, 0, kExchangeDataVariable, false);
  }

  const DisplayListWindow kept = ctx->window;
  int status = 0;
  bool refusedPass = false;
  for (;;) {
    (*holder)->window.fill = kept.fill;
    bool noRetry = false;
    int growFor = 0;  // the status itself
    bool quietShortage = false;
    // The notes of how much room was lacking describe this attempt alone: a
    // note left by a refused request (kept at its size, as the largest
    // lack) would make the next handler's growth ask for it again.
    FrameworkInterp(*holder)->roomWanted = 0;
    (*holder)->plotSlotsWanted = 0;
    status = Attempt(holder, run, &noRetry, &growFor, &quietShortage);
    if (noRetry || !run.retry || !IsFrameworkMemoryStatus(status) || refusedPass) break;
    if (GrowFrameworkMemory(holder, growFor != 0 ? growFor : status)) {
      (*holder)->window.fill = kept.fill;
      if ((status = ReopenGrownWindow(*holder))) break;
      continue;
    }
    if (!quietShortage) break;
    // The block is at its limit: a last run with growth refused reports
    // the lack of room where it arose.
    refusedPass = true;
    SetGrowthRefused(FrameworkInterp(*holder), true);
  }
  ctx = *holder;
  if (refusedPass) SetGrowthRefused(FrameworkInterp(ctx), false);
  // What did not fit leaves nothing half drawn: the list is as it was
  // before the handler.
  if (run.retry && IsFrameworkMemoryStatus(status) && ctx->window.owner >= 0 && ctx->window.owner == kept.owner)
    ctx->window.fill = kept.fill;
  // Every ending, a failed `_msg`, `_cursor` or idle output included,
  // leaves no handler context behind for the next command.
  ctx = *holder;
  SetCurrentFigureContext(ctx, -1, 0);
  SetCurrentSubplot(&ctx->window, -1);
  ctx->event.eventKind = 0;
  if (run.nested) return status;
  // Whatever ended the run, the next handler may start.
  ctx->busy = 0;
  HideBusyIndication(ctx);
  return status;
}

int RunMakeHandlers(FrameworkContext** holder, int32_t instance, int32_t handler, bool previousRow, bool retry) {
  const int32_t back = previousRow ? 1 : 0;
  while (MarkMissingVariables(*holder, instance, handler, previousRow)) {
    FrameworkContext* ctx = *holder;
    uint8_t* store = FrameworkVariableStore(ctx);
    int32_t header = 0;
    if (const int status = FindInstanceHeaderRecord(ctx, instance, &header)) return status;
    int32_t chosen = -1;
    for (int32_t p = -1; chosen < 0 && NextAppRecordOfKind(ctx, instance, &p, kRecordMake) == 0;) {
      HandlerPayload make{};
      if (!ReadRecordHandler(AppRecordWords(ctx) + p, AppRecordSizeAt(ctx, p), &make)) continue;
      bool wanted = false;
      for (int32_t k = 0; k < make.outputs; ++k)
        wanted = wanted || IsStoredValueMarked(store, instance, back, make.outputIds()[k]);
      bool ready = wanted;
      for (int32_t k = 0; ready && k < make.inputs; ++k) {
        const int32_t input = make.inputIds()[k];
        ready = IsConstantId(input) || HasStoredValue(store, instance, back, input);
      }
      if (ready) chosen = p + 2 - header;
    }
    // What is missing cannot be made: the handler reads [] for it.
    if (chosen < 0) {
      ClearStoredValueMarks(store, instance, back);
      return 0;
    }
    ClearStoredValueMarks(store, instance, back);
    HandlerRun make;
    make.instance = instance;
    make.handler = chosen;
    make.previousRow = previousRow;
    make.retry = retry;
    make.nested = true;
    make.eventKind = kRecordMake;
    make.descriptor = -1;
    make.name = "make";
    if (const int status = RunHandler(holder, make)) return status;
  }
  return 0;
}

int CommitHostChanges(FrameworkContext** holder, int32_t instance) {
  int status = 0;
  for (;;) {
    status = RunMakeHandlers(holder, instance, -1, false, true);
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) break;
  }
  if (status) return status;
  return RemoveHistoryRow(FrameworkVariableStore(*holder), instance, 1);
}

}  // namespace oxe
