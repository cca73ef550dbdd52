// framework/instances/ holds the instances and runs their handlers; this
// header is its entry. Also here: app_records.h (the record stream of every
// loaded application), instance_lifecycle.h (start, end, removal),
// instance_texts.h (title, version, help), instance_builtins.h (`vzcall`
// and the builtins naming instances), handler_runner.h (the one way a
// handler runs), make_marks.h and make_order.h (derived variables),
// languages.h, dialogs.h and plain_script.h.
//
// The instance records: one per loaded application, plain script or plain
// figure, at the top of area 1 and growing downward, the record in storage
// position k lying (k + 1) records below the area's top. State images save
// them byte for byte, so every offset and reserved byte below is part of
// that format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "framework/framework_context.h"

namespace oxe {

inline constexpr int kInstanceSubplots = 25;

// Bits of the change-flags word.
enum InstanceChangeFlags : int32_t {
  kChangeRepaint = 0x01,
  kChangeRedraw = 0x02,
  kChangeVariables = 0x04,
  kChangeRestart = 0x08,
  kChangeLanguage = 0x10,
  kChangeMenus = 0x20,
  kChangeLoading = 0x40,
};

// No "beginlanguage" record is current.
inline constexpr int32_t kNoCurrentLanguage = -2;

// The idle state of an instance whose idle handler runs.
inline constexpr int32_t kIdleActive = 2;

struct InstanceRecord {
  int32_t id;
  uint8_t application;
  uint8_t started;
  uint8_t resizeLock;
  uint8_t reserved7;
  int32_t handlerPayload;  // word position + 1 in area 2 of the handler being compiled; 0 none
  uint8_t previousRow;     // the running handler reads the row before the current one
  uint8_t plainFigure;
  uint8_t sandbox;
  uint8_t reserved15;
  int32_t idleState;
  uint8_t idleEnabled;
  uint8_t reserved21[3];
  int32_t idleOutput;
  int32_t reserved28;
  double idleValue;
  double previousIdleTime;
  int32_t userInterfaceOptions;
  int32_t reserved52;
  FigureStyleTable figureStyle;
  int32_t maximumSubplots;
  int32_t rows;
  int32_t columns;
  int32_t selection;
  uint8_t freeLayout;
  uint8_t reserved593[7];
  double figureExtents[4];
  double requestedWindowSize[2];
  uint8_t messageShown;
  uint8_t reserved649[3];
  int32_t hoverSubplot;
  int32_t focusSubplot;
  int32_t focusObject;
  int32_t selectionStart;
  int32_t selectionEnd;
  SubplotRecord subplots[kInstanceSubplots];
  double layoutSprings[kInstanceSubplots][6];
  int32_t changeFlags;
  uint8_t startFailed;
  uint8_t reserved29877[3];
  int32_t menuStateKey;
  uint8_t menuStates[64];
  uint8_t importStates[64];
  uint8_t exportStates[64];
  int32_t currentLanguage;  // relative to the header record; kNoCurrentLanguage
  int32_t hostWindow;       // an index into the host's own table, never an address; -1 none
  uint8_t firstRun;
  uint8_t scriptEventSeen;
  uint8_t reserved30086[2];
};
static_assert(sizeof(InstanceRecord) == kInstanceRecordBytes);
static_assert(offsetof(InstanceRecord, handlerPayload) == 8);
static_assert(offsetof(InstanceRecord, previousRow) == 12);
static_assert(offsetof(InstanceRecord, idleState) == 16);
static_assert(offsetof(InstanceRecord, idleOutput) == 24);
static_assert(offsetof(InstanceRecord, idleValue) == 32);
static_assert(offsetof(InstanceRecord, userInterfaceOptions) == 48);
static_assert(offsetof(InstanceRecord, figureStyle) == 56);
static_assert(offsetof(InstanceRecord, maximumSubplots) == 576);
static_assert(offsetof(InstanceRecord, freeLayout) == 592);
static_assert(offsetof(InstanceRecord, figureExtents) == 600);
static_assert(offsetof(InstanceRecord, requestedWindowSize) == 632);
static_assert(offsetof(InstanceRecord, messageShown) == 648);
static_assert(offsetof(InstanceRecord, hoverSubplot) == 652);
static_assert(offsetof(InstanceRecord, selectionEnd) == 668);
static_assert(offsetof(InstanceRecord, subplots) == 672);
static_assert(offsetof(InstanceRecord, layoutSprings) == 28672);
static_assert(offsetof(InstanceRecord, changeFlags) == 29872);
static_assert(offsetof(InstanceRecord, startFailed) == 29876);
static_assert(offsetof(InstanceRecord, menuStateKey) == 29880);
static_assert(offsetof(InstanceRecord, menuStates) == 29884);
static_assert(offsetof(InstanceRecord, importStates) == 29948);
static_assert(offsetof(InstanceRecord, exportStates) == 30012);
static_assert(offsetof(InstanceRecord, currentLanguage) == 30076);
static_assert(offsetof(InstanceRecord, hostWindow) == 30080);
static_assert(offsetof(InstanceRecord, firstRun) == 30084);

// The record in storage position k (0 to the instance count - 1); valid
// until the block moves or a record is added or removed.
inline InstanceRecord* InstanceRecordAt(FrameworkContext* ctx, int32_t k) {
  uint8_t* top = FrameworkArea(ctx, 1) + ctx->areaSize[1];
  return reinterpret_cast<InstanceRecord*>(top - int64_t{k + 1} * kInstanceRecordBytes);
}

// A linear search in storage order; null when no record has the ID.
InstanceRecord* FindInstanceRecord(FrameworkContext* ctx, int32_t id);

// --- Creation and removal ----------------------------------------------------------

// Adds an instance with the next ID: its record takes room from plot memory
// (10000 when plot memory cannot give it up), its store entry declares the
// standard variables every instance keeps (the store's 10008 or 10011).
// Memory statuses are for the caller to grow the block and repeat.
int CreateInstanceRecord(FrameworkContext* ctx, int32_t* id);
// One subplot in a 1 x 1 grid, no plot and no handlers yet.
void InitInstanceLayout(FrameworkContext* ctx, int32_t id, bool resetExtents);
// Removes the record, its store entry and its display list; the records
// stored after it keep their order. The application records stay.
void DeleteInstanceRecord(FrameworkContext* ctx, int32_t id);

// --- Queries -------------------------------------------------------------------------

// The change-flags word; null for an unknown ID.
int32_t* GetInstanceFlags(FrameworkContext* ctx, int32_t id);
void ClearAllChangeFlags(FrameworkContext* ctx);
int32_t CombinedChangeFlags(FrameworkContext* ctx);
int32_t GetInstanceCount(const FrameworkContext* ctx);
// The IDs in storage order into ids (room for the count); the count.
int32_t ListInstanceIds(FrameworkContext* ctx, int32_t* ids);
// The first instance in storage order with a header record, else -1.
int32_t FindFirstAppInstance(FrameworkContext* ctx);
// The first instance whose header name equals the name or continues it with
// a full stop; a name as long as a library name keeps (cut there) matches
// any header that starts with it. -1 when none.
int32_t FindInstanceByName(FrameworkContext* ctx, const char* name);
int SetInstanceResizeLock(FrameworkContext* ctx, int32_t id, bool lock);

// --- Change flags for the host ------------------------------------------------------

// Whether the draw handlers must run again; the loading flag ends here.
bool TakeRepaintRequest(FrameworkContext* ctx, int32_t id);
bool NeedsRepaint(FrameworkContext* ctx, int32_t id);
// The first instance stored after `after` (-1: from the start) whose view
// must be painted; -1 when none or when `after` is not stored.
int32_t NextInstanceNeedingRedraw(FrameworkContext* ctx, int32_t after);
bool IsMenuChanged(FrameworkContext* ctx, int32_t id);
void ClearMenuChanged(FrameworkContext* ctx, int32_t id);

}  // namespace oxe
