// Saving and restoring the whole framework; the field order and the header
// are described in state_image.h.
#include "framework/data/state_image.h"

#include <cstring>

#include "base/distinct_values.h"
#include "compiler/compiler.h"
#include "engine/code/code_check.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "engine/images/value_image.h"
#include "engine/values/values.h"
#include "figures/plot_memory.h"
#include "framework/figure/redraw.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/name_table.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

bool WriteField(ImageWriterFn write, const void* data, int64_t length, void* user) {
  if (length < 0 || length > INT32_MAX) return false;
  return write(data, static_cast<int>(length), user);
}

bool ReadField(ImageReaderFn read, void* data, int64_t length, void* user) {
  if (length < 0 || length > INT32_MAX) return false;
  return read(data, static_cast<int>(length), user);
}

// The store reads and writes through the image's callbacks.
struct StoreChannel {
  ImageWriterFn write;
  ImageReaderFn read;
  void* user;
};
bool WriteStorePart(const void* bytes, size_t count, void* channel) {
  auto* c = static_cast<StoreChannel*>(channel);
  return WriteField(c->write, bytes, static_cast<int64_t>(count), c->user);
}
bool ReadStorePart(void* bytes, size_t count, void* channel) {
  auto* c = static_cast<StoreChannel*>(channel);
  return ReadField(c->read, bytes, static_cast<int64_t>(count), c->user);
}

// Calls visit(id) for each instance in storage order, taking the ID again
// at each step: what visit runs may grow the block.
template <class Visit>
void ForEachInstance(FrameworkContext** holder, Visit visit) {
  for (int32_t k = 0; k < (*holder)->instanceCount; ++k) visit(InstanceRecordAt(*holder, k)->id);
}

// Runs the handlers of the kind of every instance, redrawing each whose
// handlers ran; a failing handler stops only its own instance's.
void RunHandlersAndRedraw(FrameworkContext** holder, int32_t kind, const char* name) {
  ForEachInstance(holder, [&](int32_t id) {
    int ran = 0;
    RunHandlersOfKind(holder, id, kind, name, &ran);
    if (ran > 0) RedrawInstance(holder, id);
  });
}

// The extension names of every application instance, each once and each
// followed by ";"; false when they do not fit the list's limit.
bool BuildExtensionList(FrameworkContext* ctx, char* list, int32_t* length) {
  *length = 0;
  for (int32_t k = 0; k < ctx->instanceCount; ++k) {
    const int32_t id = InstanceRecordAt(ctx, k)->id;
    if (!HasApplicationRecords(ctx, id)) continue;
    const char* name = nullptr;
    int32_t n = 0;
    for (int32_t index = 0; GetInstanceExtensionName(ctx, id, index, &name, &n) == 0; ++index) {
      bool listed = false;
      for (int32_t at = 0; at < *length && !listed;) {
        const char* end = static_cast<const char*>(std::memchr(list + at, ';', size_t(*length - at)));
        const int32_t m = static_cast<int32_t>(end - (list + at));
        listed = m == n && std::memcmp(list + at, name, size_t(n)) == 0;
        at += m + 1;
      }
      if (listed || n == 0) continue;
      if (int64_t{*length} + n + 1 > kLongestExtensionList) return false;
      std::memcpy(list + *length, name, size_t(n));
      *length += n;
      list[(*length)++] = ';';
    }
  }
  return true;
}

uint32_t HeaderFingerprint(const StateImageHeader& h) {
  uint32_t value = 0;
  std::memcpy(&value, h.tablesFingerprint, sizeof value);
  return value;
}

}  // namespace

int SaveStateImage(FrameworkContext** holder, int32_t memorySize, const char* hostText, int32_t hostTextLength,
                   bool collapseHistory, ImageWriterFn write, ImageSeekFn position, void* user) {
  // Functions still pending would need their sources after the restore,
  // which has none; one whose source is missing already stays pending.
  for (;;) {
    const int status = LoadPendingFunctions(FrameworkInterp(*holder), false);
    if (status == kOk || status == kFunctionNotFound) break;
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) return status;
  }
  RunHandlersAndRedraw(holder, kRecordBeforeDump, "beforedump");
  FrameworkContext* ctx = *holder;
  if (ctx->notifyFigure != nullptr) {
    for (int32_t k = 0; k < ctx->instanceCount; ++k) {
      InstanceRecord* record = InstanceRecordAt(ctx, k);
      int32_t size[2] = {0, 0};
      if (ctx->notifyFigure(ctx, record->id, 's', nullptr, size, record->hostWindow, ctx->figureUser)) {
        record->requestedWindowSize[0] = size[0];
        record->requestedWindowSize[1] = size[1];
      }
    }
  }
  if (collapseHistory) CollapseAllHistories(FrameworkVariableStore(ctx));
  if (write == nullptr) return 0;
  if (hostTextLength < 0 || hostTextLength > kLongestHostText || (hostTextLength > 0 && hostText == nullptr))
    return kReadWriteError;

  int64_t start = -1;
  if (position != nullptr && !position(0, &start, user)) return kReadWriteError;
  if (start > INT32_MAX) return kReadWriteError;

  double* pm = FrameworkPlotMemory(ctx);
  const int64_t plotBytes = 8 * (int64_t{CompactPlotMemory(pm)} + 1);
  uint8_t* store = FrameworkVariableStore(ctx);
  const StoreImageSizes storeSizes = MeasureVariableStore(store);

  StateImageHeader h{};
  h.memorySize = memorySize;
  h.hostTextBytes = hostTextLength;
  h.plotBytes = static_cast<int32_t>(plotBytes);
  h.instanceCount = ctx->instanceCount;
  h.recordWords = ctx->recordWords;
  h.nameTableBytes = NameTableBytes(FrameworkNameTable(ctx));
  h.storeAreaBytes = ctx->areaSize[4];
  h.storeHeadBytes = storeSizes.headBytes;
  h.storeDataCells = storeSizes.dataCells;
  h.storeEntries = storeSizes.entryCount;
  h.currentInstance = ctx->currentInstance;
  h.nextInstanceId = ctx->nextInstanceId;
  h.defaultSandbox = ctx->defaultSandbox;
  h.interactionMode = ctx->interactionMode;
  h.defaultFigureStyle = ctx->defaultFigureStyle;
  h.interactiveHighlight = ctx->interactiveHighlight;
  h.rectangleShown = ctx->rectangleShown;
  const uint32_t fingerprint = ExtensionTablesFingerprint(FrameworkInterp(ctx));
  std::memcpy(h.tablesFingerprint, &fingerprint, sizeof fingerprint);
  if (!WriteField(write, &h, sizeof h, user)) return kReadWriteError;

  char list[kLongestExtensionList];
  int32_t listLength = 0;
  if (!BuildExtensionList(ctx, list, &listLength)) return kReadWriteError;
  if (!WriteField(write, &listLength, 4, user) || (listLength > 0 && !WriteField(write, list, listLength, user)))
    return kReadWriteError;
  if (const int status = SaveEngineImage(FrameworkInterp(ctx), write, position, user)) return status;

  const int64_t recordBytes = int64_t{kInstanceRecordBytes} * ctx->instanceCount;
  const void* records = ctx->instanceCount > 0 ? static_cast<void*>(InstanceRecordAt(ctx, ctx->instanceCount - 1))
                                               : static_cast<void*>(pm);
  StoreChannel channel{write, nullptr, user};
  const int32_t trailer = static_cast<int32_t>(start);
  if (!WriteField(write, pm, plotBytes, user) || !WriteField(write, records, recordBytes, user) ||
      !WriteField(write, AppRecordWords(ctx), 4 * int64_t{ctx->recordWords}, user) ||
      !WriteField(write, FrameworkNameTable(ctx), h.nameTableBytes, user) ||
      SaveVariableStore(store, storeSizes, &WriteStorePart, &channel) != 0 ||
      !WriteField(write, hostText, hostTextLength, user) || !WriteField(write, &trailer, 4, user))
    return kReadWriteError;

  RunHandlersAndRedraw(holder, kRecordRestore, "restore");
  return 0;
}

namespace {

// --- Restoring ------------------------------------------------------------------

// Whether the header's counts can describe an image at all: each one
// non-negative, consistent with the others, and every area's size within
// 32 bits. The room is judged later, so that the block can grow.
bool HeaderIsSound(const StateImageHeader& h) {
  if (h.memorySize < 0 || h.hostTextBytes < 0 || h.hostTextBytes > kLongestHostText) return false;
  // Plot memory holds at least its header slot and the slots after the
  // blocks that a compacted memory always keeps.
  if (h.plotBytes < 24 || h.plotBytes % 8 != 0) return false;
  if (h.instanceCount < 0 || h.recordWords < 0 || h.storeAreaBytes < 0) return false;
  if (int64_t{kInstanceRecordBytes} * (h.instanceCount + 1) + h.plotBytes + 8 > INT32_MAX) return false;
  if (4 * int64_t{h.recordWords} > INT32_MAX) return false;
  if (h.nameTableBytes < 8 || (h.nameTableBytes - 8) % 32 != 0) return false;
  if (h.storeHeadBytes < int32_t{sizeof(StoreHeader)} || h.storeHeadBytes % 4 != 0) return false;
  if (h.storeDataCells < 0 || h.storeEntries != h.instanceCount) return false;
  if (int64_t{h.storeHeadBytes} + 8 + 8 * int64_t{h.storeDataCells} > INT32_MAX) return false;
  if (h.nextInstanceId < h.instanceCount || h.currentInstance < -1 || h.currentInstance >= h.nextInstanceId)
    return false;
  if (h.defaultSandbox > 1 || h.interactiveHighlight > 1 || h.rectangleShown > 1) return false;
  return h.interactionMode >= 0 && h.interactionMode <= 5;
}

// The tables registered before the extension loader ran, to take back what
// it registered when the image is refused.
struct TableList {
  static constexpr int kLongest = 64;
  const ExtFunctionRecord* tables[kLongest];
  int count;
  bool Contains(const ExtFunctionRecord* table) const {
    for (int k = 0; k < count; ++k)
      if (tables[k] == table) return true;
    return count == kLongest;  // too many to tell: keep it
  }
};

TableList ListTables(InterpContext* ictx) {
  TableList list{};
  const int count = ExtensionTableCount(ictx);
  list.count = count < TableList::kLongest ? count : TableList::kLongest;
  for (int k = 0; k < list.count; ++k) list.tables[k] = ExtensionTableRecords(ictx, k);
  return list;
}

// New tables sit in front of the old ones or after them.
void RemoveTablesAddedSince(InterpContext* ictx, const TableList& before) {
  int front = 0;
  while (front < ExtensionTableCount(ictx) && !before.Contains(ExtensionTableRecords(ictx, front))) ++front;
  if (front > 0) RemoveExtensionTable(ictx, ExtensionTableRecords(ictx, front - 1), true);
  const int count = ExtensionTableCount(ictx);
  int back = count;
  while (back > 0 && !before.Contains(ExtensionTableRecords(ictx, back - 1))) --back;
  if (back < count) RemoveExtensionTable(ictx, ExtensionTableRecords(ictx, back), false);
}

struct Restore {
  FrameworkContext** holder;
  const StateImageSource& source;
  TableList tablesBefore;
  bool changed = false;  // areas or the interpreter overwritten

  // Nothing of the image stays: once its areas were read, the framework
  // and interpreter start again empty; the tables it brought in go.
  int Refuse(int status) {
    InterpContext* ictx = FrameworkInterp(*holder);
    RemoveTablesAddedSince(ictx, tablesBefore);
    if (changed) {
      ResetEngine(ictx, false);
      ResetToBaseFrame(ictx);
      ResetFramework(*holder, true);
    }
    return status;
  }
};

// The framework status that names the area a saved part does not fit, 0
// when all fit; 600 for sizes the store cannot take at all.
int MissingArea(FrameworkContext* ctx, const StateImageHeader& h) {
  // The name table's growth spreads the block over all areas anew, which
  // an area grown on its own before would refuse: it comes first.
  if (ctx->areaSize[3] < h.nameTableBytes) return kNoMoreNameSlot;
  // The records at the area's top, plot memory below them with its spare
  // slots after the saved ones.
  if (ctx->areaSize[1] < int64_t{kInstanceRecordBytes} * h.instanceCount + h.plotBytes + 8) return kPlotOverflow;
  if (ctx->areaSize[2] < 4 * int64_t{h.recordWords}) return kRecordsAreaTooSmall;
  const StoreImageSizes sizes{h.storeHeadBytes, h.storeDataCells, h.storeEntries};
  return LoadVariableStore(FrameworkVariableStore(ctx), sizes, nullptr, nullptr);
}

bool IsInterpreterRoomStatus(int status) {
  return status == kStackOverflow || status == kDataOverflow || status == kVarOverflow || status == kCodeOverflow;
}

// A handler runs its compiled code with the application's rights, and the
// virtual machine trusts code it is given to hold together: the code must
// be an inline function value whose body passes the check that compiled
// functions of an engine image pass.
bool HandlerCodeIsSound(InterpContext* ictx, const HandlerPayload& handler) {
  const int32_t* code = GetHandlerCode(handler.words);
  ValueImage image{};
  std::memcpy(&image, code, sizeof image);
  if (image.flags != VAL_BLOB || image.aux != BLOB_INLINE) return false;
  return InlineCodeIsSound(ictx, code + sizeof image / 4, 8 * int64_t{image.size});
}

// Every record lies whole within the words in use, each instance's header
// names a distinct ID, and every handler's counts and code lie inside its
// record, the code sound.
bool RecordsHoldTogether(FrameworkContext* ctx) {
  const int32_t used = ctx->recordWords;
  const int32_t* words = AppRecordWords(ctx);
  for (int32_t p = 0; p < used;) {
    const int32_t size = AppRecordSizeAt(ctx, p);
    if (size == 0) return false;
    const int32_t kind = words[p];
    if (kind == kRecordInstance && size < kInstanceHeaderWords) return false;
    HandlerPayload handler{};
    if (IsHandlerRecordKind(kind) &&
        (!ReadRecordHandler(words + p, size, &handler) || !HandlerCodeIsSound(FrameworkInterp(ctx), handler)))
      return false;
    p += size;
  }
  return AllDistinct([used, words](auto visit) {
    for (int32_t p = 0; p < used; p += words[p + 1])
      if (words[p] == kRecordInstance) visit(words[p + 2]);
  });
}

// Where an instance's records end: the next header or the words in use.
int32_t InstanceRecordsEnd(FrameworkContext* ctx, int32_t header) {
  const int32_t* words = AppRecordWords(ctx);
  int32_t p = header + words[header + 1];
  while (p < ctx->recordWords && words[p] != kRecordInstance) p += words[p + 1];
  return p;
}

// A reference relative to the instance's header: none (negative, down to
// the marks), or a word inside the instance's records.
bool ReferenceInside(int32_t reference, int32_t header, int32_t end) {
  if (reference < 0) return reference >= -3;
  return header >= 0 && int64_t{header} + reference < end;
}

// A subplot's handler: none (negative, down to the marks), or the payload
// of a handler record among the instance's records, where a run reads it.
bool HandlerReferenceIsSound(FrameworkContext* ctx, int32_t reference, int32_t header, int32_t end) {
  if (reference < 0) return reference >= -3;
  if (header < 0) return false;
  const int32_t* words = AppRecordWords(ctx);
  bool found = false;
  ForEachInstanceRecord(ctx, header, [&](int32_t p, int32_t kind, int32_t size) {
    HandlerPayload handler{};
    found = p < end && IsHandlerRecordKind(kind) && ReadRecordHandler(words + p, size, &handler) &&
            handler.words - words == int64_t{header} + reference;
    return p < end && !found;
  });
  return found;
}

bool InstanceRecordIsSound(FrameworkContext* ctx, const InstanceRecord& r) {
  if (r.id < 0 || r.id >= ctx->nextInstanceId) return false;
  if (r.rows < 0 || r.columns < 0 || r.rows > kInstanceSubplots || r.columns > kInstanceSubplots ||
      r.rows * r.columns > kInstanceSubplots)
    return false;
  if (r.maximumSubplots < 0 || r.maximumSubplots > kInstanceSubplots) return false;
  for (int32_t subplot : {r.selection, r.hoverSubplot, r.focusSubplot})
    if (subplot < -1 || subplot >= kInstanceSubplots) return false;
  if (r.handlerPayload < 0 || r.handlerPayload > ctx->recordWords) return false;
  int32_t header = -1;
  int32_t end = 0;
  if (FindInstanceHeaderRecord(ctx, r.id, &header) == 0) end = InstanceRecordsEnd(ctx, header);
  if (r.currentLanguage != kNoCurrentLanguage && !ReferenceInside(r.currentLanguage, header, end)) return false;
  // The subplots of the grid run their handlers; the others are set
  // afresh when the grid grows over them.
  for (int32_t k = 0; k < kInstanceSubplots; ++k) {
    const SubplotRecord& s = r.subplots[k];
    const bool inGrid = k < r.rows * r.columns;
    const auto handlerIsSound = [&](int32_t handler) {
      return inGrid ? HandlerReferenceIsSound(ctx, handler, header, end) : ReferenceInside(handler, header, end);
    };
    if (!ReferenceInside(s.plot, header, end) || !handlerIsSound(s.drawHandler)) return false;
    for (int32_t handler : s.mouseHandlers)
      if (!handlerIsSound(handler)) return false;
  }
  return true;
}

bool InstancesHoldTogether(FrameworkContext* ctx, int32_t currentInstance) {
  const int32_t count = ctx->instanceCount;
  bool currentFound = currentInstance == -1;
  for (int32_t k = 0; k < count; ++k) {
    const InstanceRecord* record = InstanceRecordAt(ctx, k);
    if (!InstanceRecordIsSound(ctx, *record)) return false;
    // Its variables live in its store entry.
    if (StoreVariableCount(FrameworkVariableStore(ctx), record->id) < 0) return false;
    currentFound = currentFound || record->id == currentInstance;
  }
  return currentFound && AllDistinct([ctx, count](auto visit) {
           for (int32_t k = 0; k < count; ++k) visit(InstanceRecordAt(ctx, k)->id);
         });
}

bool NameTableHoldsTogether(const uint8_t* table, int32_t bytes) {
  NameTableHeader header{};
  std::memcpy(&header, table, sizeof header);
  return header.count == (bytes - 8) / 32 && header.capacity >= header.count;
}

// After the header and the tables: the areas, read over the ones the
// framework had.
int ReadAreas(Restore& restore, const StateImageHeader& h) {
  FrameworkContext* ctx = *restore.holder;
  const StateImageSource& source = restore.source;
  if (ResetFramework(ctx, false) != 0) return kInit;
  double* pm = FrameworkPlotMemory(ctx);
  if (!ReadField(source.read, pm, h.plotBytes, source.user)) return kInit;
  const int32_t usedSlots = h.plotBytes / 8 - 3;
  PlotHeader(pm)->count = usedSlots;
  if (!ValidatePlotMemory(pm, usedSlots + kPlotMemoryReservedSlots, h.instanceCount)) return kInit;
  ctx->instanceCount = h.instanceCount;
  if (ResizePlotMemory(pm, PlotMemorySlots(ctx)) != 0) return kInit;

  // Without records the field is empty, read like any other.
  void* records = h.instanceCount > 0 ? static_cast<void*>(InstanceRecordAt(ctx, h.instanceCount - 1))
                                      : static_cast<void*>(pm);
  if (!ReadField(source.read, records, int64_t{kInstanceRecordBytes} * h.instanceCount, source.user)) return kInit;
  ctx->recordWords = h.recordWords;
  if (!ReadField(source.read, AppRecordWords(ctx), 4 * int64_t{h.recordWords}, source.user)) return kInit;
  uint8_t* names = FrameworkNameTable(ctx);
  if (!ReadField(source.read, names, h.nameTableBytes, source.user) ||
      !NameTableHoldsTogether(names, h.nameTableBytes) || ResizeNameTable(names, ctx->areaSize[3]) != 0)
    return kInit;
  StoreChannel channel{nullptr, source.read, source.user};
  const StoreImageSizes sizes{h.storeHeadBytes, h.storeDataCells, h.storeEntries};
  if (LoadVariableStore(FrameworkVariableStore(ctx), sizes, &ReadStorePart, &channel) != 0 ||
      !StoredValuesAreSound(FrameworkVariableStore(ctx)))
    return kInit;

  ctx->nextInstanceId = h.nextInstanceId;
  ctx->currentInstance = h.currentInstance;
  ctx->defaultSandbox = h.defaultSandbox;
  ctx->interactionMode = h.interactionMode;
  ctx->defaultFigureStyle = h.defaultFigureStyle;
  ctx->interactiveHighlight = h.interactiveHighlight;
  ctx->rectangleShown = h.rectangleShown;
  if (!RecordsHoldTogether(ctx) || !InstancesHoldTogether(ctx, h.currentInstance)) return kInit;

  if (source.hostText != nullptr) {
    char* text = source.hostText(h.hostTextBytes, source.hostTextUser);
    if (text == nullptr || !ReadField(source.read, text, h.hostTextBytes, source.user)) return kInit;
    text[h.hostTextBytes] = '\0';
  }
  return 0;
}

}  // namespace

int RestoreStateImage(FrameworkContext** holder, const StateImageSource& source, int32_t* memorySize,
                      int32_t* hostTextLength) {
  StateImageHeader h{};
  if (!ReadField(source.read, &h, sizeof h, source.user)) return kEndOfFile;
  if (!HeaderIsSound(h)) return kInit;
  int32_t listLength = 0;
  if (!ReadField(source.read, &listLength, 4, source.user)) return kEndOfFile;
  if (listLength < 0 || listLength > kLongestExtensionList) return kInit;
  char list[kLongestExtensionList];
  if (listLength > 0 && !ReadField(source.read, list, listLength, source.user)) return kEndOfFile;
  if (listLength > 0 && source.loadExtension == nullptr) return kIllegal;

  Restore restore{holder, source, ListTables(FrameworkInterp(*holder))};
  // A name ends at ";" or at the list's end.
  for (int32_t at = 0; at < listLength;) {
    const char* end = static_cast<const char*>(std::memchr(list + at, ';', size_t(listLength - at)));
    const int32_t n = end != nullptr ? static_cast<int32_t>(end - (list + at)) : listLength - at;
    // A listed library that is missing or refused leaves its table out, and
    // every call compiled behind that table would reach another record.
    if (n > 0) {
      const int loaded = source.loadExtension(*holder, list + at, n, source.loaderData);
      if (loaded != 0) return restore.Refuse(loaded);
    }
    at += n + 1;
  }
  // The compiled code calls table records by position: other tables than
  // the image's would send its calls to other records.
  const uint32_t fingerprint = HeaderFingerprint(h);
  if (fingerprint != 0 && fingerprint != ExtensionTablesFingerprint(FrameworkInterp(*holder)))
    return restore.Refuse(kInit);

  int64_t mark = -1;
  const bool canReturn = source.seek != nullptr && source.seek(0, &mark, source.user);
  for (;;) {
    int status = MissingArea(*holder, h);
    if (status == kInit) return restore.Refuse(kInit);
    if (status == 0) {
      status = LoadEngineImage(FrameworkInterp(*holder), source.read, source.user);
      if (status == 0) break;
      if (!IsInterpreterRoomStatus(status) || !canReturn) {
        restore.changed = status == kInit;
        return restore.Refuse(status);
      }
      // The interpreter's header was read: grow, go back and read it again.
      if (!GrowFrameworkMemory(holder, status)) return restore.Refuse(status);
      if (!source.seek(1, &mark, source.user)) return restore.Refuse(kInit);
      continue;
    }
    if (!GrowFrameworkMemory(holder, status)) return restore.Refuse(status);
  }
  restore.changed = true;
  if (const int status = ReadAreas(restore, h)) return restore.Refuse(status);

  if (memorySize != nullptr) *memorySize = h.memorySize;
  if (hostTextLength != nullptr) *hostTextLength = h.hostTextBytes;
  ForEachInstance(holder, [holder](int32_t id) { RunHandlersOfKind(holder, id, kRecordRestore, "restore"); });
  FrameworkContext* ctx = *holder;
  for (int32_t k = 0; k < ctx->instanceCount; ++k) {
    InstanceRecord* record = InstanceRecordAt(ctx, k);
    record->idleState = CountAppRecords(ctx, record->id, kRecordIdle) > 0 ? 2 : 0;
    record->idleValue = -1;
    record->previousIdleTime = -1;
    record->idleOutput = 0;
  }
  return 0;
}

}  // namespace oxe
