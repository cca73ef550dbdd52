/*
 * Keeps the host's callbacks and settings in the framework context and hands the rest to the
 * interpreter that belongs to it. A setter overwrites what was there, so the last call wins, and
 * callback tables and user data are held as bare pointers that must outlive their use. The cancel
 * poll and the clock are needed on both sides, so their setters update the context and the
 * interpreter together. Functions that take an instance ID look its record up afresh on each call
 * and hold no record pointer between calls.
 */
#include "framework/host_interface.h"

#include "engine/values/charset.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/status.h"
#include "framework/framework_tables.h"
#include "framework/instances/instance_records.h"
#include "textio/dump.h"

namespace oxe {
namespace {

// The stride counts bytes, hence the char pointer: with a stride of 8, timer 0 lies at byte 24 and
// timer 2 at byte 40. Widening to 64 bits keeps the product from overflowing an int. The range of
// timer is checked by ReadFrameworkTimer, not here.
void* TimerData(FrameworkContext* ctx, int timer) {
  return static_cast<char*>(ctx->timerData) + (3 + timer) * int64_t{ctx->timerStride};
}

}  // namespace

void SetMemoryGrowthCallback(FrameworkContext* ctx, MemoryGrowthFn fn, void* user) {
  ctx->memoryGrowth = fn;
  ctx->growthUser = user;
}

void SetVariablesChangedCallback(FrameworkContext* ctx, VariablesChangedFn fn, void* user) {
  ctx->variablesChanged = fn;
  ctx->variablesChangedUser = user;
}

// Both copies must change together, or the framework and the interpreter would poll different
// functions.
void SetCancelCallback(FrameworkContext* ctx, CancelPollFn fn, void* user) {
  ctx->cancelPoll = fn;
  ctx->cancelUser = user;
  SetBreakPollCallback(FrameworkInterp(ctx), fn, user);
}

void SetMessageCallback(FrameworkContext* ctx, MessageFn fn, void* user) {
  ctx->message = fn;
  ctx->messageUser = user;
}

void SetInputCallback(FrameworkContext* ctx, InputPromptFn fn, void* user) {
  ctx->inputPrompt = fn;
  ctx->inputUser = user;
}

void SetBusyCallback(FrameworkContext* ctx, BusyFn fn, void* user) {
  ctx->busyIndication = fn;
  ctx->busyUser = user;
}

int SetFigureCallbacks(FrameworkContext* ctx, CreateWindowFn create, NotifyFigureFn notify,
                       void* user) {
  // The figure table keeps its place in front whether or not windows can be
  // made (vzload then answers that they cannot); registered once.
  InterpContext* ictx = FrameworkInterp(ctx);
  bool registered = false;
  // Tables are matched by address, not by content.
  for (int k = 0; k < ExtensionTableCount(ictx); ++k)
    registered = registered || ExtensionTableRecords(ictx, k) == FigureTable();
  // The scan is still needed when createWindow is null, because an earlier call with a null create
  // has already registered the table.
  if (ctx->createWindow == nullptr && !registered) {
    // A failed registration returns before the assignments below, so the previous callbacks stay
    // in force.
    if (const int status = AddExtensionTable(ictx, FigureTable(), true)) return status;
  }
  ctx->createWindow = create;
  ctx->notifyFigure = notify;
  ctx->figureUser = user;
  return kOk;
}

void SetTimerCallback(FrameworkContext* ctx, ClockFn clock, void* data, int32_t stride) {
  ctx->clock = clock;
  ctx->timerData = data;
  ctx->timerStride = stride;
  SetClockCallback(FrameworkInterp(ctx), clock, data, stride);
  // Runs last because ReadFrameworkTimer uses the clock, data and stride stored above. The
  // readings are dropped, as only the restart matters; with a null clock the loop does nothing.
  for (int timer = 0; timer < 3; ++timer) ReadFrameworkTimer(ctx, timer, true);
}

double ReadFrameworkTimer(FrameworkContext* ctx, int timer, bool restart) {
  // The range check keeps TimerData within slots 3 to 5. A result of 0.0 can therefore also mean
  // that there was no clock or no such timer.
  if (ctx->clock == nullptr || timer < 0 || timer > 2) return 0.0;
  return ctx->clock(TimerData(ctx, timer), false, restart);
}

void SetDrawingCallbacks(FrameworkContext* ctx, const DrawingCallbacks* table) { ctx->drawing = table; }
void SetDrawingContext(FrameworkContext* ctx, void* drawingContext) {
  ctx->drawingContext = drawingContext;
}
void* GetDrawingContext(const FrameworkContext* ctx) { return ctx->drawingContext; }
void SetDefaultSandbox(FrameworkContext* ctx, bool flag) { ctx->defaultSandbox = flag ? 1 : 0; }
bool GetDefaultSandbox(const FrameworkContext* ctx) { return ctx->defaultSandbox != 0; }

void SetInstanceSandbox(FrameworkContext* ctx, int32_t instance, bool flag) {
  InstanceRecord* record = FindInstanceRecord(ctx, instance);
  // Setting the value it already has leaves changeFlags alone, so only a real change is reported.
  if (record == nullptr || (record->sandbox != 0) == flag) return;
  record->sandbox = flag ? 1 : 0;
  // Or-ed in, so that other changes still pending on the record are kept.
  record->changeFlags |= kChangeVariables;
}

// False does not tell an unknown instance from one that is not sandboxed.
bool GetInstanceSandbox(FrameworkContext* ctx, int32_t instance) {
  const InstanceRecord* record = FindInstanceRecord(ctx, instance);
  return record != nullptr && record->sandbox != 0;
}

void SetInstanceWindow(FrameworkContext* ctx, int32_t instance, int32_t window) {
  if (InstanceRecord* record = FindInstanceRecord(ctx, instance)) record->hostWindow = window;
}

int32_t GetInstanceWindow(FrameworkContext* ctx, int32_t instance, int32_t* window) {
  // Comes before the -1 test so that it overrides any ID: if the only record has ID 7, asking for
  // 3 or -1 returns 7. The count test also ensures that record 0 exists before its ID is read.
  if (ctx->singleInstance && ctx->instanceCount == 1) instance = InstanceRecordAt(ctx, 0)->id;
  if (instance == -1) instance = ctx->currentInstance;
  const InstanceRecord* record = FindInstanceRecord(ctx, instance);
  if (record == nullptr) return -1;
  // A caller that wants only the resolved ID may pass null for window.
  if (window != nullptr) *window = record->hostWindow;
  return instance;
}
// Points into the context itself, so writes through it change the default directly, and it is
// valid only while the context stays where it is.
FigureStyleTable* GetDefaultFigureStyle(FrameworkContext* ctx) { return &ctx->defaultFigureStyle; }
void SetInteractiveHighlight(FrameworkContext* ctx, bool flag) {
  ctx->interactiveHighlight = flag ? 1 : 0;
}
void SetMouseEventInterval(FrameworkContext* ctx, double seconds) { ctx->mouseInterval = seconds; }

// Compiled code calls records by their position over all tables, so the order of registration
// matters.
int RegisterExtensionTable(FrameworkContext* ctx, const ExtFunctionRecord* table) {
  return AddExtensionTable(FrameworkInterp(ctx), table, true);
}
void SetExtensionSelector(FrameworkContext* ctx, ExtFn function, intptr_t selector) {
  SetRecordSelector(FrameworkInterp(ctx), function, selector);
}
void SetCharacterSet(FrameworkContext* ctx, char letter) {
  SetSourceCharset(FrameworkInterp(ctx), letter);
}
void SetCompilerOptions(FrameworkContext* ctx, int level, bool flag) {
  SetHostSettings(FrameworkInterp(ctx), level, flag);
}
void SetPrivateFunctionAccess(FrameworkContext* ctx, bool flag) {
  SetPrivateAccess(FrameworkInterp(ctx), flag);
}
void SetNumberFormat(FrameworkContext* ctx, char letter, int digits, char imaginaryLetter,
                     bool loose, int width, bool compact) {
  SetDisplayFormat(FrameworkInterp(ctx), letter, digits, imaginaryLetter, loose, width, compact);
}
void GetNumberFormat(FrameworkContext* ctx, char* letter, int* digits, char* imaginaryLetter,
                     bool* loose, int* width, bool* compact) {
  GetDisplayFormat(FrameworkInterp(ctx), letter, digits, imaginaryLetter, loose, width, compact);
}
int ReserveFileDescriptors(FrameworkContext* ctx, int count) {
  return AllocateFds(FrameworkInterp(ctx), count);
}
int CreateHostVariable(FrameworkContext* ctx, const char* name, int bytes, void** data) {
  return GetExtensionStorage(FrameworkInterp(ctx), name, bytes, data);
}
int DumpVariables(FrameworkContext* ctx, int fd, bool mark, bool globalsOnly, int precision) {
  return DumpVariablesToFd(FrameworkInterp(ctx), fd, mark, globalsOnly, precision);
}
int GetFrameworkErrorLocation(FrameworkContext* ctx, char* name, int nameSize, char* raiser,
                              int raiserSize) {
  return GetErrorLocation(FrameworkInterp(ctx), name, nameSize, raiser, raiserSize);
}
// Passing null hooks takes the loader out again, after which the two functions below answer
// kNotSupported.
void SetExtensionLoader(FrameworkContext* ctx, const ExtensionLoaderHooks* hooks, void* user) {
  ctx->extensionLoader = hooks;
  ctx->extensionLoaderUser = user;
}
int LoadExtensions(FrameworkContext* ctx, int version, const char* folder, const char* singleFile,
                   const char* filter, int filterLength, ExtensionLoadedFn callback, void* data) {
  if (ctx->extensionLoader == nullptr) return kNotSupported;
  return ctx->extensionLoader->load(ctx, version, folder, singleFile, filter, filterLength, callback, data,
                                    ctx->extensionLoaderUser);
}
// The hook returns nothing, so 0 says only that it was called. The loader stays installed
// afterwards.
int ShutdownExtensions(FrameworkContext* ctx) {
  if (ctx->extensionLoader == nullptr) return kNotSupported;
  ctx->extensionLoader->shutdown(ctx, ctx->extensionLoaderUser);
  return 0;
}

}  // namespace oxe
