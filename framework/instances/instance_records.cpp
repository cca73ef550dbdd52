/*
 * Keeps the instance records at the top of area 1, sharing that area with plot memory, which is
 * resized whenever a record is added or removed. Lookups go from ID to storage position by linear
 * search, and loops over the records take their bound from StoredCount. Creation must make room in
 * plot memory and fill the variable store before the count grows, while deletion releases the
 * store entry and display list before closing the gap. The remaining functions read or change
 * fields of the records found this way, chiefly the change flags through which redraws and menu
 * updates are requested.
 */
#include "framework/instances/instance_records.h"

#include <cstring>
#include <initializer_list>

#include "figures/plot_memory.h"
#include "framework/instances/app_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/variable_store.h"

namespace oxe {

namespace {

// The records a count read back from outside may address without leaving the area.
int32_t StoredCount(const FrameworkContext* ctx) {
  // Whole records that fit: an area of 100000 bytes holds 3 records of 30088 bytes, so a stored
  // count of 5 is cut to 3.
  const int32_t fitting = ctx->areaSize[1] / kInstanceRecordBytes;
  return ctx->instanceCount < fitting ? ctx->instanceCount : fitting;
}

int32_t StoragePosition(FrameworkContext* ctx, int32_t id) {
  const int32_t count = StoredCount(ctx);
  for (int32_t k = 0; k < count; ++k)
    if (InstanceRecordAt(ctx, k)->id == id) return k;
  return -1;
}

// Plot memory ends where the lowest record begins. A display-list window
// open across the change (a figure created or closed by a draw handler)
// keeps what it holds: committed first, then reopened on the same list.
int ResizePlotMemoryBeside(FrameworkContext* ctx, int32_t records, int32_t deleted) {
  // The owner and subplot are read before the commit because they are needed to reopen the window
  // after the resize.
  double* pm = FrameworkPlotMemory(ctx);
  DisplayListWindow& window = ctx->window;
  const int32_t owner = window.owner;
  const int32_t subplot = window.currentSubplot;
  CommitDisplayList(pm, &window);
  // Computed in 64 bits so that a large record count cannot overflow. With 1000000 bytes and 2
  // records, 939824 bytes remain, which is 117478 slots of 8 bytes.
  const int64_t room = int64_t{ctx->areaSize[1]} - int64_t{records} * kInstanceRecordBytes;
  int status = room < 8 * int64_t{kPlotMemoryReservedSlots}
                   ? kExhaustedResources
                   : ResizePlotMemory(pm, static_cast<int32_t>(room / 8));
  // A negative owner means no window was open, and the list of an instance being deleted must not
  // be opened again. Reopening happens even when the resize failed, and the earlier failure is the
  // status returned.
  if (owner >= 0 && owner != deleted) {
    const int reopened = SelectDisplayList(pm, &window, owner, false);
    SetCurrentSubplot(&window, subplot);
    if (status == 0) status = reopened;
  }
  return status;
}

}  // namespace

InstanceRecord* FindInstanceRecord(FrameworkContext* ctx, int32_t id) {
  const int32_t k = StoragePosition(ctx, id);
  return k < 0 ? nullptr : InstanceRecordAt(ctx, k);
}

int CreateInstanceRecord(FrameworkContext* ctx, int32_t* id) {
  const int32_t count = ctx->instanceCount;
  // Plot memory has to give up the space before anything is written there, since the new record
  // lies directly below the existing ones. On failure the second call sets the size for the old
  // count again.
  if (const int status = ResizePlotMemoryBeside(ctx, count + 1, -1)) {
    ResizePlotMemoryBeside(ctx, count, -1);
    return status;
  }
  const int32_t next = ctx->nextInstanceId;
  uint8_t* store = FrameworkVariableStore(ctx);
  int status = AddStoreEntry(store, next);
  // The first failing declaration stops the rest, and its status leads to the rollback below.
  for (const int32_t variable :
       {kLayoutVariable, kScaleSyncVariable, kPlotParametersVariable, kCameraVariable, kTitleVariable,
        kVersionVariable, kHelpVariable, kFilePathVariable, kDataPathVariable, kExchangeDataVariable})
    if (status == 0) status = DeclareStoreVariable(store, next, variable, false);
  if (status) {
    RemoveStoreEntry(store, next);
    // The room taken for the record goes back to plot memory.
    ResizePlotMemoryBeside(ctx, count, -1);
    return status;
  }
  *id = next;
  // The ID advances only on success, so a repeated attempt after a failure uses the same one.
  // Deletion does not lower it, so IDs of removed instances are not handed out again.
  ++ctx->nextInstanceId;
  ++ctx->instanceCount;
  InstanceRecord* record = InstanceRecordAt(ctx, count);
  // The bytes were plot memory until now; clearing them also gives the reserved bytes a defined
  // value for saved images. Fields whose initial value is not zero follow.
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  record->id = next;
  record->sandbox = ctx->defaultSandbox;
  record->idleEnabled = 1;
  record->previousIdleTime = -1;
  record->maximumSubplots = kInstanceSubplots;
  record->changeFlags = kChangeVariables;
  record->currentLanguage = kNoCurrentLanguage;
  record->hostWindow = -1;
  // Must come after the count and the ID are set, because the layout finds the record by searching
  // for that ID.
  InitInstanceLayout(ctx, next, true);
  return 0;
}

void InitInstanceLayout(FrameworkContext* ctx, int32_t id, bool resetExtents) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  record->rows = record->columns = 1;
  record->freeLayout = 0;
  // A restart passes false and so keeps the figure extents the instance already had.
  if (resetExtents) {
    const double extents[4] = {0, 1, 0, 1};
    std::memcpy(record->figureExtents, extents, sizeof extents);
  }
  record->hoverSubplot = record->focusSubplot = -1;
  SubplotRecord* first = &record->subplots[0];
  first->drawHandler = -2;
  for (int32_t& handler : first->mouseHandlers) handler = -2;
  InitSubplot(first);
  first->syncGroup = 0;
  first->syncMode = 1;
  ctx->commandSubplot = 0;
  // No plot chosen yet: what assigning "no plot" leaves.
  first->plot = -3;
  first->title[0] = 0;
  record->figureStyle = ctx->defaultFigureStyle;
}

void DeleteInstanceRecord(FrameworkContext* ctx, int32_t id) {
  const int32_t k = StoragePosition(ctx, id);
  if (k < 0) return;
  RemoveStoreEntry(FrameworkVariableStore(ctx), id);
  FreePlotBlock(FrameworkPlotMemory(ctx), id);
  // With 4 records and k = 1, record 2 moves to place 1 and record 3 to place 2. Going upward in j
  // reads each record before it is overwritten.
  const int32_t count = StoredCount(ctx);
  // Records lie downward in storage order: those after k move up one place.
  for (int32_t j = k + 1; j < count; ++j)
    std::memmove(static_cast<void*>(InstanceRecordAt(ctx, j - 1)), InstanceRecordAt(ctx, j),
                 kInstanceRecordBytes);
  ctx->instanceCount = count - 1;
  // Passing the ID keeps the window from being reopened on the display list just freed.
  ResizePlotMemoryBeside(ctx, count - 1, id);
  if (ctx->currentInstance == id) ctx->currentInstance = -1;
}

int32_t* GetInstanceFlags(FrameworkContext* ctx, int32_t id) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  // The pointer leads into the record itself, so it becomes stale when the block moves or records
  // are added or removed.
  return record ? &record->changeFlags : nullptr;
}

void ClearAllChangeFlags(FrameworkContext* ctx) {
  for (int32_t k = 0, count = StoredCount(ctx); k < count; ++k) InstanceRecordAt(ctx, k)->changeFlags = 0;
}

int32_t CombinedChangeFlags(FrameworkContext* ctx) {
  int32_t flags = 0;
  for (int32_t k = 0, count = StoredCount(ctx); k < count; ++k) flags |= InstanceRecordAt(ctx, k)->changeFlags;
  return flags;
}

int32_t GetInstanceCount(const FrameworkContext* ctx) { return StoredCount(ctx); }

int32_t ListInstanceIds(FrameworkContext* ctx, int32_t* ids) {
  const int32_t count = StoredCount(ctx);
  for (int32_t k = 0; k < count; ++k) ids[k] = InstanceRecordAt(ctx, k)->id;
  return count;
}

int32_t FindFirstAppInstance(FrameworkContext* ctx) {
  for (int32_t k = 0, count = StoredCount(ctx); k < count; ++k) {
    const int32_t id = InstanceRecordAt(ctx, k)->id;
    int32_t position = 0;
    // Instances without a header record, such as plain scripts, are passed over.
    if (FindInstanceHeaderRecord(ctx, id, &position) == 0) return id;
  }
  return -1;
}

int32_t FindInstanceByName(FrameworkContext* ctx, const char* name) {
  const size_t length = strnlen(name, kInstanceNameBytes);
  for (int32_t k = 0, count = StoredCount(ctx); k < count; ++k) {
    const int32_t id = InstanceRecordAt(ctx, k)->id;
    int32_t position = 0;
    if (FindInstanceHeaderRecord(ctx, id, &position) != 0) continue;
    const char* header = nullptr;
    int32_t headerLength = 0;
    GetInstanceName(ctx, id, &header, &headerLength);
    const size_t n = static_cast<size_t>(headerLength);
    // Checking the length first keeps the comparison inside the header's name. For the name
    // "plot", the headers "plot" and "plot.two" match, while "plotter" fails below because its
    // fifth character is not a full stop.
    if (n < length || std::memcmp(header, name, length) != 0) continue;
    // Equal, or the header continues the name with a full stop; a name cut
    // at the bytes compared matches any header that starts with it.
    if (n == length || length >= kAppLibraryNameBytes || header[length] == '.') return id;
  }
  return -1;
}

int SetInstanceResizeLock(FrameworkContext* ctx, int32_t id, bool lock) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  record->resizeLock = lock ? 1 : 0;
  return 0;
}

bool TakeRepaintRequest(FrameworkContext* ctx, int32_t id) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return false;
  // Only the loading bit is cleared; the redraw bit stays set, so asking again gives the same
  // answer until something else clears it.
  record->changeFlags &= ~kChangeLoading;
  return (record->changeFlags & kChangeRedraw) != 0;
}

bool NeedsRepaint(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  return record != nullptr && (record->changeFlags & kChangeRepaint) != 0;
}

int32_t NextInstanceNeedingRedraw(FrameworkContext* ctx, int32_t after) {
  int32_t k = 0;
  // Passing each returned ID back as `after` walks through the flagged instances in storage order.
  // If that instance has been removed meanwhile, the walk ends with -1.
  if (after != -1) {
    k = StoragePosition(ctx, after);
    if (k < 0) return -1;
    ++k;
  }
  for (const int32_t count = StoredCount(ctx); k < count; ++k) {
    const InstanceRecord* record = InstanceRecordAt(ctx, k);
    // Tests the repaint bit, as NeedsRepaint does, and not the redraw bit that TakeRepaintRequest
    // reports.
    if (record->changeFlags & kChangeRepaint) return record->id;
  }
  return -1;
}

bool IsMenuChanged(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  return record != nullptr && (record->changeFlags & kChangeMenus) != 0;
}

void ClearMenuChanged(FrameworkContext* ctx, int32_t id) {
  if (InstanceRecord* record = FindInstanceRecord(ctx, id)) record->changeFlags &= ~kChangeMenus;
}

}  // namespace oxe
