// The block's layout, the framework's initialisation and reset, and the
// growth of the block when an area runs out.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "compiler/compiler.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/status.h"
#include "figures/plot_memory.h"
#include "framework/framework_context.h"
#include "framework/status.h"
#include "framework/variables/name_table.h"
#include "framework/variables/standard_variables.h"
#include "framework/variables/variable_store.h"
#include "textio/embedded_files.h"

namespace oxe {
namespace {

// The bytes the five areas share: what lies beyond the header, in whole
// granules, kept within what 32-bit area sizes can add up to.
int64_t SharedBytes(int64_t blockSize) {
  int64_t shared = blockSize - kFrameworkHeaderBytes;
  shared = std::min<int64_t>(shared, INT32_MAX);
  return shared < 0 ? 0 : shared - shared % kAreaGranule;
}

// Areas 0 and 1 three eighths each, areas 2 and 3 a thirty-second each, the
// rest to the variable store; exact, since shared is a multiple of 2048.
void ProportionalSplit(int64_t shared, int32_t sizes[kAreaCount]) {
  sizes[0] = sizes[1] = static_cast<int32_t>(3 * (shared / 8));
  sizes[2] = sizes[3] = static_cast<int32_t>(shared / 32);
  sizes[4] = static_cast<int32_t>(shared - 2 * int64_t{sizes[0]} - 2 * int64_t{sizes[2]});
}

// The proportional split, except that no area gets less than it has: after
// one area grew on its own (a plot or a record that needed room) the
// proportions can fall below its size, and refusing that split would end
// every later growth of the block. Such an area keeps its size and the
// others share what remains in their proportions (in 64-byte steps, the
// rest to the variable store or the last area that takes a share).
void SplitWithoutShrinking(int64_t shared, const int32_t current[kAreaCount], int32_t sizes[kAreaCount]) {
  ProportionalSplit(shared, sizes);
  constexpr int64_t kThirtySeconds[kAreaCount] = {12, 12, 1, 1, 6};
  bool kept[kAreaCount] = {};
  for (int round = 0; round < kAreaCount; ++round) {
    bool changed = false;
    for (int k = 0; k < kAreaCount; ++k) {
      if (!kept[k] && sizes[k] < current[k]) kept[k] = changed = true;
    }
    if (!changed) return;
    int64_t rest = shared, weight = 0;
    for (int k = 0; k < kAreaCount; ++k) {
      if (kept[k]) {
        sizes[k] = current[k];
        rest -= current[k];
      } else {
        weight += kThirtySeconds[k];
      }
    }
    if (rest < 0 || weight == 0) return;  // no room for it: the split is refused
    int64_t given = 0;
    int last = -1;
    for (int k = 0; k < kAreaCount; ++k) {
      if (kept[k]) continue;
      sizes[k] = static_cast<int32_t>((rest * kThirtySeconds[k] / weight) & ~int64_t{63});
      given += sizes[k];
      last = k;
    }
    const int remainder = kept[4] ? last : 4;
    sizes[remainder] += static_cast<int32_t>(rest - given);
  }
}

// Painting without a device: no function slots, the device's default metrics.
const DrawingCallbacks kNoDrawing = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, {0, 0, 0, 0}, {1, 1}, {8, 8}, 20, 0, 0,
};

InterpContext* ResolveInterp(void* holder) {
  return FrameworkInterp(*static_cast<FrameworkContext**>(holder));
}

void ResetInteraction(FrameworkContext* ctx) {
  ctx->busy = 0;
  ctx->actionSubplot = -1;
  ctx->cursorFlag = 1;
  ctx->cursorSubplot = -1;
  ctx->selectionState = 0;
  std::fill(std::begin(ctx->dragRectangle), std::end(ctx->dragRectangle), 0.0);
  ctx->rectangleSelection = 0;
  ctx->rectangleShown = 0;
  ctx->cancelRequested = 0;
  ctx->dragSubplot = -1;
  ctx->offsetActive = 0;
  ctx->offset[0] = ctx->offset[1] = 0.0;
}

// The context's own, re-pointed after every move of the block.
void ReattachInterp(FrameworkContext* ctx, int32_t area0, int status) {
  ctx->figureCall.context = ctx;
  InterpContext* ictx = FrameworkInterp(ctx);
  AttachContext(ictx, area0, status);
  SetHookCookie(ictx, &ctx->figureCall);
}

// Which area a status asks to grow; -1: every area anew in proportion.
int AreaForStatus(int status) {
  if (status <= 9999) return 0;
  switch (status) {
    case kPlotOverflow: return 1;
    case kRecordsAreaTooSmall: return 2;
    // A full directory and a full heap are both the store's: growing the
    // other areas with it would spend most of the block where it is not
    // needed and stop a long declaration at the host's limit.
    case kTooManyVariablesForUndo:
    case kVariableTooLargeForUndo: return 4;
    default: return -1;
  }
}

void FormatSize(char* text, size_t size, int64_t bytes) {
  if (bytes >= 1048576)
    std::snprintf(text, size, "VZ memory expanded to %.1f MB", static_cast<double>(bytes) / 1048576.0);
  else
    std::snprintf(text, size, "VZ memory expanded to %.0f KB", static_cast<double>(bytes) / 1024.0);
}

// Moves the areas to their new sizes, none smaller than before, in a block
// that holds them all.
void MoveAreas(FrameworkContext* ctx, const int32_t sizes[kAreaCount]) {
  // Old and new starts of every area; the areas only move upwards, so the
  // highest moves first and nothing is overwritten before it is moved.
  int32_t oldSize[kAreaCount];
  uint8_t* oldStart[kAreaCount];
  for (int k = 0; k < kAreaCount; ++k) {
    oldSize[k] = ctx->areaSize[k];
    oldStart[k] = FrameworkArea(ctx, k);
  }
  std::copy(sizes, sizes + kAreaCount, ctx->areaSize);
  uint8_t* newStart[kAreaCount];
  for (int k = 0; k < kAreaCount; ++k) newStart[k] = FrameworkArea(ctx, k);

  // Only the parts in use are copied: the room behind them is written before
  // it is read, and copying it would touch every page of a large block.
  MoveVariableStore(oldStart[4], newStart[4], sizes[4]);
  std::memmove(newStart[3], oldStart[3], NameTableBytes(oldStart[3]));
  ResizeNameTable(newStart[3], sizes[3]);
  std::memmove(newStart[2], oldStart[2], oldSize[2]);
  // The instance records stay at the top of area 1, plot memory at its bottom.
  const int32_t records = kInstanceRecordBytes * ctx->instanceCount;
  std::memmove(newStart[1] + sizes[1] - records, oldStart[1] + oldSize[1] - records, records);
  const DisplayListWindow& window = ctx->window;
  MovePlotMemory(reinterpret_cast<const double*>(oldStart[1]), reinterpret_cast<double*>(newStart[1]),
                 PlotMemorySlots(ctx), window.owner >= 0 ? window.start + window.fill : 0);
}

}  // namespace

namespace {

// The extent the areas of a block of `blockSize` bytes may reach: the split
// hands out whole granules only.
int64_t SplittableExtent(int64_t blockSize) { return kFrameworkHeaderBytes + SharedBytes(blockSize); }

// The bytes the areas take with the header: the block's size, less what a
// growth that could not serve its request left in reserve.
int64_t AreasExtent(const FrameworkContext* ctx) {
  int64_t bytes = kFrameworkHeaderBytes;
  for (const int32_t size : ctx->areaSize) bytes += size;
  return bytes;
}

// What a growth for the operation that answered `status` asks, when it said
// how much room it lacks: the interpreter notes the size of its own block
// that holds the request, a plot command the capacity its list needs.
struct BlockWanted {
  int64_t least = 0;  // the areas' extent at which it fits; 0 unknown
  int64_t size = 0;   // what the block grows to for it
};

// The area that ran out gets all of a growth, so the block grows by what
// that area lacks and an eighth more, so that the small requests that follow
// (the next push, a call's frame) find room as well. Unknown: the host takes
// its own step. Either note is used once; an operation that runs out again
// notes afresh.
BlockWanted BlockWantedFor(FrameworkContext* ctx, int status) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const int64_t engineWanted = ictx->roomWanted;
  const int64_t plotSlots = ctx->plotSlotsWanted;
  ictx->roomWanted = 0;
  ctx->plotSlotsWanted = 0;
  int64_t lacking = 0;
  const int area = AreaForStatus(status);
  if (area == 0) lacking = engineWanted - ctx->areaSize[0];
  // The list and what the command appends move into the free run at the
  // end of plot memory, which the new slots join; its size slot and the ID
  // come on top, and a granule for the rounding of the areas.
  if (area == 1 && plotSlots > 0) lacking = 8 * (plotSlots + 2) + kAreaGranule;
  if (lacking <= 0) return {};
  const int64_t extent = AreasExtent(ctx);
  return {extent + lacking, extent + lacking + extent / 8};
}

// The notice of a growth on the error descriptor ("VZ memory expanded to ...").
void ReportGrowth(FrameworkContext* ctx, int64_t size) {
  char text[64];
  FormatSize(text, sizeof text, size);
  InterpContext* ictx = FrameworkInterp(ctx);
  WriteToFd(ictx, 2, text, -1);
  WriteNewlineToFd(ictx, 2);
}

}  // namespace

bool IsFrameworkMemoryStatus(int status) {
  switch (status) {
    case kExhaustedResources:
    case kPlotOverflow:
    case kNoMoreNameSlot:
    case kRecordsAreaTooSmall:
    case kTooManyVariablesForUndo:
    case kVariableTooLargeForUndo:
      return true;
    default:
      return IsMemoryExhaustion(status);
  }
}

void SetCurrentFigureContext(FrameworkContext* ctx, int32_t instance, uint8_t figureFlag) {
  ctx->figureCall = FigureCallRecord{ctx, instance, figureFlag, 0};
}

int InitFramework(FrameworkContext** holder, void* block, int64_t size, bool copyTables,
                  bool singleInstance, const char* charsetName, int32_t lineEndMode,
                  const ExtFunctionRecord* mainTable) {
  *holder = nullptr;
  if (block == nullptr || size < kLeastFrameworkBlock) return kTooSmallFrameworkBlock;
  auto* ctx = static_cast<FrameworkContext*>(block);
  *holder = ctx;
  std::memset(static_cast<void*>(ctx), 0, kFrameworkHeaderBytes);
  new (ctx) FrameworkContext{};
  ctx->blockSize = size;
  ProportionalSplit(SharedBytes(size), ctx->areaSize);

  InterpContext* ictx = nullptr;
  if (const int status = InitEngine(FrameworkArea(ctx, 0), ctx->areaSize[0], &ictx)) {
    *holder = nullptr;
    return status;
  }
  SetCopyTables(ictx, copyTables);
  SetCurrentFigureContext(ctx, -1, 0);
  ResetEmbeddedFiles();
  if (const int status = AddExtensionTable(ictx, mainTable, true)) return status;
  SetHookCookie(ictx, &ctx->figureCall);
  SetLibraryFlag(ictx, "Vizimath", 1);
  SetContextResolver(ictx, &ResolveInterp, holder);
  EnableProfiling(ictx, true);
  SetHostSettings(ictx, 4, false);
  if (const int status = ResetToBaseFrame(ictx)) return status;

  ctx->drawing = &kNoDrawing;
  ctx->charsetName = charsetName;
  ctx->lineEndMode = lineEndMode;
  ctx->singleInstance = singleInstance ? 1 : 0;
  ctx->inputDataFd = AllocateFds(ictx, kFrameworkDescriptorBlock);
  ctx->interactionMode = 1;
  ctx->interactiveHighlight = 1;
  CopyDefaultFigureStyles(&ctx->defaultFigureStyle);
  ctx->window = DisplayListWindow{};
  return ResetFramework(ctx, true);
}

int ResetFramework(FrameworkContext* ctx, bool resetFunctions) {
  const int names = InitNameTable(FrameworkNameTable(ctx), ctx->areaSize[3]);
  const int store = InitVariableStore(FrameworkVariableStore(ctx), ctx->areaSize[4]);
  if (names != 0) return names;
  if (store != 0) return store;
  for (const StandardVariableEntry* e = StandardVariableTable(); e->id != -1; ++e)
    if (const int status = AddName(FrameworkNameTable(ctx), e->id, e->name, 0)) return status;
  // The window on the old lists would point into the formatted memory.
  ctx->window = DisplayListWindow{};
  InitPlotMemory(FrameworkPlotMemory(ctx), PlotMemorySlots(ctx));
  ctx->nextInstanceId = 0;
  ctx->currentInstance = -1;
  ctx->instanceCount = 0;
  ctx->recordWords = 0;
  if (resetFunctions) ClearFunctionTable(FrameworkInterp(ctx));
  ResetInteraction(ctx);
  return 0;
}

bool ResizeAreas(FrameworkContext* ctx, int64_t newSize, int status) {
  int32_t sizes[kAreaCount];
  std::copy(std::begin(ctx->areaSize), std::end(ctx->areaSize), sizes);
  int64_t old = kFrameworkHeaderBytes;
  for (int32_t s : sizes) old += s;
  bool grown = newSize > old;
  if (grown) {
    const int64_t shared = SharedBytes(newSize);
    const int area = AreaForStatus(status);
    if (area < 0) {
      SplitWithoutShrinking(shared, ctx->areaSize, sizes);
    } else {
      int64_t others = 0;
      for (int k = 0; k < kAreaCount; ++k)
        if (k != area) others += sizes[k];
      sizes[area] = static_cast<int32_t>(std::max<int64_t>(shared - others, 0));
    }
    // No area may shrink (it would cut off what it holds), and a split that
    // gives nothing more would have the caller repeat its operation forever.
    bool larger = false;
    for (int k = 0; k < kAreaCount; ++k) {
      if (sizes[k] < ctx->areaSize[k]) grown = false;
      if (sizes[k] > ctx->areaSize[k]) larger = true;
    }
    grown = grown && larger && shared > 0;
  }
  if (!grown) {
    ReattachInterp(ctx, 0, status);
    return false;
  }

  MoveAreas(ctx, sizes);
  ReattachInterp(ctx, sizes[0], status);
  return true;
}

bool GrowFrameworkMemory(FrameworkContext** holder, int status) {
  FrameworkContext* ctx = *holder;
  if (ctx->memoryGrowth == nullptr) return false;
  void* block = ctx;
  int64_t size = ctx->blockSize;
  const BlockWanted wanted = BlockWantedFor(ctx, status);
  // Room a growth left in reserve serves first, as far as the split can
  // hand it out: a block the host sized to the byte keeps less than a
  // granule that no area ever gets, and a request lacking less than that
  // is no request the reserve answers.
  const bool inReserve = wanted.least > 0 && wanted.least <= SplittableExtent(ctx->blockSize);
  bool answered = false;
  if (!inReserve) {
    ctx->blockWanted = wanted.size;
    DetachContext(FrameworkInterp(ctx));
    answered = ctx->memoryGrowth(&block, &size, ctx->growthUser);
    *holder = ctx = static_cast<FrameworkContext*>(block);
    ctx->blockWanted = 0;
  }
  // Whatever the split makes of it, the block now has the size the host gave.
  if (answered && size > ctx->blockSize) ctx->blockSize = size;
  if (wanted.least > SplittableExtent(ctx->blockSize)) {
    // No block the host gives holds the request: it is refused, and what
    // the block grew by stays in reserve instead of going to the one area
    // (where nothing else could use it), for later requests of any area.
    ReattachInterp(ctx, 0, status);
    if (answered) ReportGrowth(ctx, size);
    return false;
  }
  // Of a reserve, what the request asks; otherwise the whole block.
  const int64_t newSize = wanted.least > 0 ? std::min(wanted.size, ctx->blockSize) : ctx->blockSize;
  if (!ResizeAreas(ctx, newSize, status)) return false;
  if (answered) ReportGrowth(ctx, size);
  return true;
}

}  // namespace oxe

namespace oxe {

bool GrowFrameworkMemoryFor(FrameworkContext** holder, const FrameworkRoom& room) {
  FrameworkContext* ctx = *holder;
  const auto rounded = [](int64_t bytes) {
    return bytes <= 0 ? int64_t{0} : (bytes + kAreaGranule - 1) / kAreaGranule * kAreaGranule;
  };
  // The interpreter's areas grow one after the other, each by its own mode;
  // the code area and the heap in whole 8-byte units.
  const int64_t type = rounded(room.type), data = rounded(room.data), code = rounded(room.code),
                heap = rounded(room.heap);
  int64_t sizes[kAreaCount];
  for (int k = 0; k < kAreaCount; ++k) sizes[k] = ctx->areaSize[k];
  sizes[0] += type + data + code + heap;
  sizes[2] += rounded(room.records);
  sizes[4] += rounded(room.store);
  int64_t wanted = kFrameworkHeaderBytes;
  for (int k = 0; k < kAreaCount; ++k) {
    if (sizes[k] > INT32_MAX) return false;
    wanted += sizes[k];
  }
  if (wanted <= ctx->blockSize || wanted - kFrameworkHeaderBytes > INT32_MAX || ctx->memoryGrowth == nullptr)
    return false;

  void* block = ctx;
  int64_t size = ctx->blockSize;
  DetachContext(FrameworkInterp(ctx));
  ctx->blockWanted = wanted;
  const bool answered = ctx->memoryGrowth(&block, &size, ctx->growthUser);
  *holder = ctx = static_cast<FrameworkContext*>(block);
  ctx->blockWanted = 0;
  if (answered && size > ctx->blockSize) ctx->blockSize = size;
  if (!answered || size < wanted) {
    // Less than asked: spread whatever came as a growth of no one area does.
    if (!ResizeAreas(ctx, answered ? size : 0, kExhaustedResources)) return false;
  } else {
    // What the granules leave over goes to the store.
    sizes[4] += SharedBytes(size) - (wanted - kFrameworkHeaderBytes);
    int32_t exact[kAreaCount];
    for (int k = 0; k < kAreaCount; ++k) exact[k] = static_cast<int32_t>(sizes[k]);
    const int64_t area0 = ctx->areaSize[0];
    MoveAreas(ctx, exact);
    ReattachInterp(ctx, area0 + type, kStackOverflow);
    InterpContext* ictx = FrameworkInterp(ctx);
    AttachContext(ictx, area0 + type + data, kDataOverflow);
    AttachContext(ictx, area0 + type + data + code, kCodeOverflow);
    AttachContext(ictx, area0 + type + data + code + heap, kVarOverflow);
  }
  ReportGrowth(ctx, size);
  return answered;
}

}  // namespace oxe
