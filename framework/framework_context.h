// The framework's memory block and its header record. The block holds, from
// its first byte, the FrameworkContext, then five areas without gaps: 0 the
// interpreter (its context first), 1 plot memory from the bottom and the
// instance records from the top, 2 the application records, 3 the name
// table, 4 the variable store. Only area sizes are stored, never addresses
// into the block, so the host may move the block (realloc) between
// operations; the framework then re-points the few host-side pointers below.
//
// The context itself is a host-side record: natural C++ field types, its
// reservation at the block's start sizeof rounded up to 8.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "figures/display_list.h"
#include "figures/drawing_callbacks.h"
#include "figures/styles.h"

namespace oxe {

struct FrameworkContext;
struct ExtFunctionRecord;

// --- Host callbacks (each with its user data, passed last) ---------------------

// The host may move the block: it stores the new address and byte size; true
// when the block grew. An operation that knows how much room it needs asks
// for a least size (FrameworkBlockWanted), which the host grows straight to.
using MemoryGrowthFn = bool (*)(void** block, int64_t* size, void* user);
using CancelPollFn = bool (*)(void* user);
using CreateWindowFn = bool (*)(FrameworkContext* ctx, int32_t instance, intptr_t* window,
                                void* user);
// Codes 'f' became current, 'u' repaint now, 't' title, 's' read size, 'S' resize.
using NotifyFigureFn = bool (*)(FrameworkContext* ctx, int32_t instance, int code,
                                const char* text, int32_t* size, intptr_t window, void* user);
using MessageFn = void (*)(FrameworkContext* ctx, int32_t instance, const char* text, void* user);
// The argument list follows the dialog builtin, which comes with the dialogs.
using InputPromptFn = bool (*)(InterpContext* ictx, const void* dialog, void* user);
using BusyFn = void (*)(int32_t on, double elapsed, void* user);
// The clock is the interpreter's ClockFn: (timer data, false, reset) gives
// the seconds since the timer's last restart; with reset it restarts.
using VariablesChangedFn = void (*)(FrameworkContext** holder, int32_t instance, void* user);
struct ExtensionLoaderHooks;  // host_interface.h

// The cookie of every record of the framework's tables.
struct FigureCallRecord {
  FrameworkContext* context;
  int32_t instance;    // whose code runs; -1 none
  uint8_t figureFlag;  // 1 while plot commands address a figure directly
  int32_t reserved;
};

// The record a table's cookie points to.
inline const FigureCallRecord& FigureCallOf(intptr_t cookie) {
  return *reinterpret_cast<const FigureCallRecord*>(cookie);
}

// The event a running handler sees, through the standard-variable
// builtins. Not saved with the state.
struct EventRecord {
  int32_t subplot;    // `_param` reads this subplot's parameter
  int32_t eventKind;  // kind of the handler being run; 0 when none runs
  double down[2];  // the pointer at the pick, in pixels
  double x, y;
  double x0, y0, z0;
  double windowPoint[2];  // the pointer during a drag, in pixels
  double x1, y1, z1;  // the mouse position in the subplot's data coordinates
  double dx, dy;
  double q[2];
  int32_t id;
  int32_t nb;
  int32_t ix;
  uint8_t alternateAxis;
  uint16_t key;  // 0xF700 to 0xF703 the up, down, left and right arrow keys
  int32_t descriptor;
  double controlBox[4];  // the picked control's extent in pixels
  int32_t reservedEvent;
  const char* text;  // offered to the handler (pasted or dropped data)
  int32_t textLength;
  int32_t flags;  // EventValidity
};

enum EventValidity : int32_t {
  kEventX = 0x1,
  kEventX0 = 0x2,
  kEventX1 = 0x4,
  kEventY = 0x8,
  kEventY0 = 0x10,
  kEventY1 = 0x20,
  kEventZ0 = 0x40,
  kEventZ1 = 0x80,
  kEventQ = 0x100,
  kEventQPair = 0x200,
  kEventModifier = 0x400,
  kEventId = 0x800,
  kEventNb = 0x1000,
  kEventIx = 0x2000,
  kEventDisplacement = 0x4000,
};

inline constexpr int kAreaCount = 5;
// Room for what a failure's message ends with (a name, a folder).
inline constexpr int kFailureDetailBytes = 240;
inline constexpr int32_t kInstanceRecordBytes = 30088;
inline constexpr int32_t kFrameworkDescriptorBlock = 1024;

struct FrameworkContext {
  int64_t blockSize;             // bytes of the whole block, as the host last gave it
  int32_t areaSize[kAreaCount];  // bytes of areas 0 to 4
  int32_t recordWords;           // words of area 2 in use
  uint8_t busy;                  // a top-level handler runs
  // A plot command that runs short of the framework's room inside a run that
  // will grow the block (a handler, a command line) answers as the
  // interpreter's own areas do (no report, the run is repeated after
  // growth); shortageNoted is the framework status the growth is for (plot
  // memory's, or the store's for a figure made on the way), 0 none.
  uint8_t plotShortageQuiet;
  int32_t shortageNoted;
  const char* charsetName;       // for "// charset=" in written VZ files; may be null
  int32_t lineEndMode;           // 0 CR, 1 LF, 2 CR LF
  uint8_t singleInstance;
  int32_t instanceCount;
  int32_t nextInstanceId;
  int32_t currentInstance;       // -1 none
  DisplayListWindow window;      // owner, start, capacity, fill, current subplot
  FigureCallRecord figureCall;
  int32_t commandSubplot;

  CancelPollFn cancelPoll;
  void* cancelUser;
  const DrawingCallbacks* drawing;
  void* drawingContext;
  CreateWindowFn createWindow;
  NotifyFigureFn notifyFigure;
  void* figureUser;
  MessageFn message;
  void* messageUser;
  InputPromptFn inputPrompt;
  void* inputUser;
  BusyFn busyIndication;
  void* busyUser;
  double nextBusyUpdate;
  double mouseIntervalInForce;
  double mouseInterval;
  MemoryGrowthFn memoryGrowth;
  void* growthUser;
  int64_t blockWanted;           // least size the growth in progress asks for; 0: the host's own step
  int64_t plotSlotsWanted;       // capacity a plot command that overflowed needs; 0 unknown
  ClockFn clock;
  void* timerData;
  int32_t timerStride;

  int32_t inputDataFd;
  // The remaining text served on the input data descriptor, which lies in
  // the block: a byte offset from the block's start, so that it survives a move.
  int64_t inputTextOffset;
  int32_t inputTextLength;       // bytes remaining; 0 none
  // Standard input of command lines: awaited after a read answered 503,
  // then the text the host handed over, until a read takes it.
  uint8_t standardInputAwaited;
  uint8_t standardInputReady;
  const char* standardInputText;  // the host's text, kept alive by the host until read
  int32_t standardInputLength;

  uint8_t defaultSandbox;
  int32_t interactionMode;       // 1 manipulate, 2 zoom, 3 zoom x, 4 drag, 5 select
  FigureStyleTable defaultFigureStyle;
  uint8_t interactiveHighlight;
  int32_t mouseAction;
  int32_t actionSubplot;
  uint8_t cursorFlag;
  int32_t cursorSubplot;
  int32_t selectionState;
  double dragRectangle[4];
  int32_t rectangleSelection;
  uint8_t rectangleShown;
  uint8_t cancelRequested;
  int32_t dragSubplot;
  uint8_t offsetActive;
  double offset[2];
  // Select mode in a fixed grid: the cell the dragged subplot was last
  // moved to; -1 while it has not left its own.
  int32_t targetCell;
  VariablesChangedFn variablesChanged;
  void* variablesChangedUser;
  const ExtensionLoaderHooks* extensionLoader;  // the host's; null: none
  void* extensionLoaderUser;
  EventRecord event;
  // The last failure that said what it was about (the word, the variable,
  // the menu item, the library): its status and the words its message then
  // ends with; status 0: none.
  int32_t detailedStatus;
  char failureDetail[kFailureDetailBytes];
};

// What the context reserves at the block's start.
inline constexpr int32_t kFrameworkHeaderBytes =
    static_cast<int32_t>((sizeof(FrameworkContext) + 7) & ~size_t{7});
// Below this the block is refused at once (10004).
inline constexpr int64_t kLeastFrameworkBlock = 8192;
// The five areas share the block's bytes beyond the header in multiples of this.
inline constexpr int32_t kAreaGranule = 2048;

// --- Where things are (valid until the block next moves) --------------------------

inline uint8_t* FrameworkArea(FrameworkContext* ctx, int area) {
  uint8_t* p = reinterpret_cast<uint8_t*>(ctx) + kFrameworkHeaderBytes;
  for (int k = 0; k < area; ++k) p += ctx->areaSize[k];
  return p;
}
inline InterpContext* FrameworkInterp(FrameworkContext* ctx) {
  return reinterpret_cast<InterpContext*>(FrameworkArea(ctx, 0));
}
inline double* FrameworkPlotMemory(FrameworkContext* ctx) {
  return reinterpret_cast<double*>(FrameworkArea(ctx, 1));
}
inline uint8_t* FrameworkNameTable(FrameworkContext* ctx) { return FrameworkArea(ctx, 3); }
inline uint8_t* FrameworkVariableStore(FrameworkContext* ctx) { return FrameworkArea(ctx, 4); }
// Plot memory's slots beside the instance records at the top of area 1.
inline int32_t PlotMemorySlots(const FrameworkContext* ctx) {
  return (ctx->areaSize[1] - kInstanceRecordBytes * ctx->instanceCount) / 8;
}

// --- Memory and context -------------------------------------------------------------

// Lays out the block, creates the interpreter in area 0, registers the main
// table (`mainTable`, 440 records; the library floor assembles it) and
// resets the framework. *holder receives the context, and is cleared when
// the block is refused or the interpreter cannot be created.
int InitFramework(FrameworkContext** holder, void* block, int64_t size, bool copyTables,
                  bool singleInstance, const char* charsetName, int32_t lineEndMode,
                  const ExtFunctionRecord* mainTable);
// Forgets every instance and all application state.
int ResetFramework(FrameworkContext* ctx, bool resetFunctions);
// Spreads a grown block of newSize bytes over the areas; status names the
// area that ran out. Re-attaches the interpreter whatever the answer.
bool ResizeAreas(FrameworkContext* ctx, int64_t newSize, int status);
// Asks the host for a larger block and spreads it; true when it grew.
bool GrowFrameworkMemory(FrameworkContext** holder, int status);
// Room an operation of known size needs beyond what is free now, in bytes:
// the records area, the variable store, and the interpreter's type stack,
// data stack, code area and heap.
struct FrameworkRoom {
  int64_t records = 0;
  int64_t store = 0;
  int64_t type = 0;
  int64_t data = 0;
  int64_t code = 0;
  int64_t heap = 0;
};
// Grows the block once, straight to a size that gives each of those areas
// that much more room (the others keep theirs), so that the operation runs
// once instead of again after every growth on the way. False when nothing
// is asked for or the host does not give that much: the caller then grows
// step by step as usual.
bool GrowFrameworkMemoryFor(FrameworkContext** holder, const FrameworkRoom& room);
// What GrowFrameworkMemoryFor asks the host for; 0 for the host's own step.
inline int64_t FrameworkBlockWanted(const FrameworkContext* ctx) { return ctx->blockWanted; }

// The statuses a caller answers by growing the block and repeating the
// operation: the interpreter's 1 to 6, 185 and 205 and the framework's 10000,
// 10001, 10003, 10006, 10008 and 10009.
bool IsFrameworkMemoryStatus(int status);

// Setters of the figure-call record.
void SetCurrentFigureContext(FrameworkContext* ctx, int32_t instance, uint8_t figureFlag);

}  // namespace oxe
