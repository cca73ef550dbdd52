#include "engine/context.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/strings.h"
#include "engine/code/code_layout.h"
#include "engine/frames/code_positions.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/startup_names.h"
#include "engine/status.h"
#include "engine/tasks/tasks.h"

namespace oxe {
namespace {

constexpr char kDefaultLibraryExtension[] = "oxl";
constexpr char kDefaultHelpExtension[] = "hlp";

struct AreaSizes {
  int64_t data;   // D, 8-byte units
  int64_t heap;   // H, 8-byte cells
  int64_t type;   // T, 32-bit words
  int64_t code;   // W, 16-bit units
};

int64_t ClearLowBits(int64_t n) { return n & ~int64_t{7}; }

// The usual proportions: an eighth of the room for the data stack, three
// eighths for the heap, an eighth for the type stack and the rest for code.
AreaSizes DivideRoom(int64_t room) {
  AreaSizes s;
  s.data = ClearLowBits(room / 64);
  s.heap = ClearLowBits(3 * room / 64);
  s.type = ClearLowBits(room / 32);
  s.code = ClearLowBits((room - 8 * s.data - 8 * s.heap - 4 * s.type) / 2);
  return s;
}

int FunctionCapacityFor(int64_t codeUnits) {
  int64_t capacity = codeUnits / 256;
  if (capacity < 100) capacity = codeUnits / 128;
  return static_cast<int>(capacity);
}

void SetDisplayDefaults(InterpContext* ctx) {
  ctx->displayDigits = 4;
  ctx->displayLetter = 'g';
  ctx->imaginaryLetter = 'j';
  ctx->displayLoose = 0;
  ctx->displayWidth = 24;
  ctx->displayFlag = -1;
}

void SetRandomDefaults(InterpContext* ctx) {
  ctx->randState[0] = 0;
  ctx->randState[1] = 1;
  ctx->randnState[0] = 0;
  ctx->randnState[1] = 1;
}

void ClearErrorLocation(InterpContext* ctx, int line) {
  ctx->errorLocationCode = 0;
  ctx->errorFunction = -1;
  ctx->errorLine = line;
  ctx->errorLocationFlag = 0;
  ctx->errorFunctionName[0] = '\0';
}

// Fields that every reset drops: error records, debugger, profiler, tasks.
void DropRunState(InterpContext* ctx) {
  ctx->lastError = -1;
  ctx->pendingError = -1;
  ctx->breakpoints = -1;
  ctx->breakpointCount = 0;
  ctx->profileCounters = -1;
  ctx->profiledFunction = -1;
  ctx->debugStopFunction = -1;
  ctx->taskList = 0;
  ctx->semaphoreTable = -1;
  ctx->semaphoreCapacity = 0;
}

void EmptyStacks(InterpContext* ctx) {
  ctx->typeTop = 0;
  ctx->dataUsed = 0;
  ctx->currentFrame = -1;
}

void ClearFunctionTable(InterpContext* ctx) {
  std::memset(FunctionEntry(ctx, 0), 0, kFunctionEntryBytes);
  ctx->functionCount = 1;
  ctx->codeEnd = CodeStart(ctx);
  ctx->identifierFill = 0;
  NoteNamesChanged(ctx);
}

// The names every context knows (kStartupNames), interned in their order.
int InternStartupIdentifiers(InterpContext* ctx) {
  int status = kOk;
  for (const StartupName& name : kStartupNames) {
    const int length = StringLength(name.text);
    int id = 0;
    status = InternIdentifier(ctx, name.text, length, length, &id);
    if (status != kOk) return status;
    ctx->*name.field = id;
  }
  return status;
}

// Everything InitEngine sets besides the areas.
void SetDefaults(InterpContext* ctx) {
  ctx->currentFrame = -1;
  ctx->functionCount = 1;
  ctx->nextTaskId = 1;
  ctx->timeSlice = 0.05;
  ctx->semaphoreTable = -1;
  SetRandomDefaults(ctx);
  ClearErrorLocation(ctx, -1);
  ctx->lastError = -1;
  ctx->pendingError = -1;
  ctx->optimizationLevel = 1;
  SetDisplayDefaults(ctx);
  ctx->nextFileId = 1024;
  ctx->fdRedirect[0] = 1;
  ctx->fdRedirect[1] = 2;
  ctx->libraryExtension = kDefaultLibraryExtension;
  ctx->helpExtension = kDefaultHelpExtension;
  ctx->breakpoints = -1;
  ctx->profiledFunction = -1;
  ctx->profileCounters = -1;
  ctx->debugStopFunction = -1;
  ctx->closedFunction = -1;
}

// Lays the areas out in the order data stack, heap, type stack, code area,
// starting at byte `first` of the block, and initialises what lies in them.
int LayOutAndStart(InterpContext* ctx, BlockOffset data, BlockOffset heap, BlockOffset type,
                   BlockOffset code, const AreaSizes& s) {
  ctx->dataStack = data;
  ctx->dataCapacity = static_cast<int32_t>(s.data);
  ctx->heap = heap;
  ctx->heapCells = static_cast<int32_t>(s.heap);
  ctx->typeStack = type;
  ctx->typeCapacity = static_cast<int32_t>(s.type);
  ctx->codeArea = code;
  ctx->codeSize = static_cast<int32_t>(s.code);
  ctx->functionCapacity = FunctionCapacityFor(s.code);
  SetDefaults(ctx);
  static std::atomic<uint64_t> engines{0};
  ctx->engineSerial = ++engines;
  ctx->largestBlock = kMaximumBlockSize;
  ctx->roomWanted = 0;
  ClearFunctionTable(ctx);
  ClearHeap(ctx);
  if (const int status = InternStartupIdentifiers(ctx)) return status;
  InstallEngineApi(ctx);
  return kOk;
}

// Bytes of the extension area (table array, copied records, storage blocks)
// that lies between the context and the data stack. A redistribution keeps it
// as it is: only the areas above it are laid out anew.
int64_t ExtensionAreaBytes(const InterpContext* ctx) { return ctx->dataStack - kContextHeaderSize; }

}  // namespace

int GetContextHeaderSize() { return kContextHeaderSize; }

int InitEngine(void* block, int64_t size, InterpContext** ctx) {
  if (block == nullptr || size < kMinimumBlockSize || size > kMaximumBlockSize) return kInit;
  // Opcode-table self-check: nothing is written when the tables disagree.
  if (CheckOpcodeTable() != kOk) return kInit;
  auto* context = static_cast<InterpContext*>(block);
  std::memset(context, 0, kContextHeaderSize);
  const AreaSizes s = DivideRoom(size - kContextHeaderSize);
  const BlockOffset data = kContextHeaderSize;
  const BlockOffset heap = data + 8 * s.data;
  const BlockOffset type = heap + 8 * s.heap;
  const BlockOffset code = type + 4 * s.type;
  if (const int status = LayOutAndStart(context, data, heap, type, code, s)) return status;
  if (ctx) *ctx = context;
  return kOk;
}

int InitEngineInBlocks(void* const blocks[], const int64_t sizes[], int count,
                       InterpContext** ctx, int* used) {
  if (count < 1 || blocks == nullptr || blocks[0] == nullptr || sizes[0] < kMinimumBlockSize ||
      sizes[0] > kMaximumBlockSize)
    return kInit;
  // Opcode-table self-check: nothing is written when the tables disagree.
  if (CheckOpcodeTable() != kOk) return kInit;
  auto* context = static_cast<InterpContext*>(blocks[0]);
  const int64_t room = sizes[0] - kContextHeaderSize;
  int next = 1;
  bool passedOver = false;
  // Offers the next further block to an area that wants `share` elements of
  // `unit` bytes; answers the offset of the block when the area moves there.
  auto offer = [&](int64_t& share, int unit) -> BlockOffset {
    if (next >= count) return 0;
    const int64_t elements = sizes[next] / unit;
    if (elements > share && elements <= INT32_MAX) {
      share = elements;
      const BlockOffset offset = reinterpret_cast<intptr_t>(blocks[next]) -
                                 reinterpret_cast<intptr_t>(blocks[0]);
      ++next;
      return offset;
    }
    passedOver = true;
    return 0;
  };
  AreaSizes s;
  s.data = room / 64;
  const BlockOffset dataElsewhere = offer(s.data, 8);
  s.heap = 3 * room / 64;
  const BlockOffset heapElsewhere = offer(s.heap, 8);
  s.code = (room - (dataElsewhere ? 0 : 8 * s.data) - (heapElsewhere ? 0 : 8 * s.heap) -
            4 * (room / 32)) / 2;
  const BlockOffset codeElsewhere = offer(s.code, 2);
  s.type = (room - (dataElsewhere ? 0 : 8 * s.data) - (heapElsewhere ? 0 : 8 * s.heap) -
            (codeElsewhere ? 0 : 2 * s.code)) / 4;
  const BlockOffset typeElsewhere = offer(s.type, 4);

  std::memset(context, 0, kContextHeaderSize);
  BlockOffset cursor = kContextHeaderSize;
  auto place = [&](BlockOffset elsewhere, int64_t bytes) {
    if (elsewhere) return elsewhere;
    const BlockOffset at = cursor;
    cursor += bytes;
    return at;
  };
  const BlockOffset data = place(dataElsewhere, 8 * s.data);
  const BlockOffset heap = place(heapElsewhere, 8 * s.heap);
  const BlockOffset type = place(typeElsewhere, 4 * s.type);
  const BlockOffset code = place(codeElsewhere, 2 * s.code);
  if (const int status = LayOutAndStart(context, data, heap, type, code, s)) return status;
  if (ctx) *ctx = context;
  if (used) *used = passedOver ? -next : next;
  return kOk;
}

int InitEngineSeparate(int, int, int, int, InterpContext*, AreaAllocateFn, AreaReleaseFn) {
  return kInit;
}

void ReleaseSeparateAreas(InterpContext*, AreaReleaseFn) {
  // No context of this engine owns separately allocated areas.
}

// --- Moving and growing -----------------------------------------------------

void DetachContext(InterpContext*) {
  // The areas are kept as offsets, so a plain copy of the block moves them.
}

void SetGrowthRefused(InterpContext* ctx, bool refused) { ctx->growthRefused = refused ? 1 : 0; }

void SetLargestBlock(InterpContext* ctx, int64_t bytes) {
  ctx->largestBlock = bytes > 0 && bytes < kMaximumBlockSize ? bytes : kMaximumBlockSize;
}

namespace {

// The block size at which an area of `wanted` units of `unitBytes` bytes
// fits beside the others at their present sizes (the layout a growth for
// that area makes); -1 when no block could, the area's count being 32-bit.
int64_t BlockSizeFor(const InterpContext* ctx, int64_t wanted, int unitBytes, int64_t ownBytes) {
  if (wanted < 0 || wanted > INT32_MAX) return -1;
  const int64_t others = ExtensionAreaBytes(ctx) + 8 * int64_t{ctx->dataCapacity} +
                         8 * int64_t{ctx->heapCells} + 4 * int64_t{ctx->typeCapacity} +
                         2 * int64_t{ctx->codeSize} - ownBytes;
  return kContextHeaderSize + others + unitBytes * wanted;
}

int NoteRoomWanted(InterpContext* ctx, int64_t blockSize, int status) {
  if (blockSize < 0 || blockSize > ctx->largestBlock) return kObjectTooLarge;
  if (blockSize > ctx->roomWanted) ctx->roomWanted = blockSize;
  return status;
}

}  // namespace

int LackOfDataRoom(InterpContext* ctx, int64_t units) {
  // The pushes keep one unit free beyond what they take.
  const int64_t wanted = units < 0 || units > INT32_MAX ? -1 : int64_t{ctx->dataUsed} + units + 1;
  return NoteRoomWanted(ctx, BlockSizeFor(ctx, wanted, 8, 8 * int64_t{ctx->dataCapacity}),
                        kDataOverflow);
}

int LackOfHeapRoom(InterpContext* ctx, int64_t leastCells, int64_t growth) {
  const int64_t heapBytes = 8 * int64_t{ctx->heapCells};
  const int64_t least = BlockSizeFor(ctx, leastCells, 8, heapBytes);
  if (least < 0 || least > ctx->largestBlock) return kObjectTooLarge;
  const int64_t wanted = int64_t{ctx->heapCells} + (growth > 0 ? growth : 1);
  const int64_t size = BlockSizeFor(ctx, wanted, 8, heapBytes);
  // Past the largest block the host grows as far as it can, and the search
  // tells afterwards.
  if (size >= 0 && size > ctx->roomWanted) ctx->roomWanted = std::min(size, ctx->largestBlock);
  return kVarOverflow;
}

int64_t UsedBlockExtent(InterpContext* ctx) { return ctx->codeArea + 2 * int64_t{ctx->codeSize}; }

namespace {

void AttachMainAreas(InterpContext* ctx, int64_t newSize, int mode) {
  const int64_t room = newSize - kContextHeaderSize;
  const int64_t extension = ExtensionAreaBytes(ctx);
  AreaSizes s{ctx->dataCapacity, ctx->heapCells, ctx->typeCapacity, ctx->codeSize};
  switch (mode) {
    case kStackOverflow:
    case kStackOverflow2:
      s.type = (room - 8 * s.data - 8 * s.heap - extension - 2 * s.code) / 4;
      break;
    case kDataOverflow:
    case kDataOverflow2:
      s.data = (room - 8 * s.heap - 4 * s.type - extension - 2 * s.code) / 8;
      break;
    case kVarOverflow:
      s.heap = (room - 8 * s.data - 4 * s.type - extension - 2 * s.code) / 8;
      break;
    case kCodeOverflow:
    case kTooManyUserFunctions:
      s.code = (room - 8 * s.data - 8 * s.heap - extension - 4 * s.type) / 2;
      break;
    case kCompilationOverflow: {
      // Records on the free data stack, the generator's stacks on the free
      // type stack: each gets half of the new room.
      const int64_t spare = room - 8 * s.data - 8 * s.heap - extension - 4 * s.type - 2 * s.code;
      if (spare > 0) {
        s.data += spare / 2 / 8;
        s.type += spare / 2 / 4;
      }
      break;
    }
    default:
      s.data = room / 64;
      s.heap = 3 * room / 64;
      s.type = room / 32;
      s.code = (room - 8 * s.data - 8 * s.heap - extension - 4 * s.type) / 2;
      break;
  }
  // A layout that would shrink any area keeps the current one.
  if (s.data < ctx->dataCapacity || s.heap < ctx->heapCells || s.type < ctx->typeCapacity ||
      s.code < ctx->codeSize || s.data > INT32_MAX || s.heap > INT32_MAX ||
      s.type > INT32_MAX || s.code > INT32_MAX)
    return;

  char* base = BlockBase(ctx);
  const BlockOffset extStart = kContextHeaderSize;
  const BlockOffset data = extStart + extension;
  const BlockOffset heap = data + 8 * s.data;
  const BlockOffset type = heap + 8 * s.heap;
  const BlockOffset code = type + 4 * s.type;

  // Every area starts at or after its old place, so moving them from the last
  // one to the first never overwrites what is still to be moved.
  const int identifierBytes = -ctx->identifierFill;
  // A longer function table moves all code after it, and with it every
  // position that something executing holds; a cooperative task's saved
  // positions are not found, so that with tasks the table keeps its length.
  const int oldCapacity = ctx->functionCapacity;
  const int newCapacity =
      CodePositionsAreWalked(ctx) ? std::max(static_cast<int>(s.code / 256), oldCapacity) : oldCapacity;
  const int codeShift = kEntryCodeUnits * (newCapacity - oldCapacity);
  uint16_t* newCode = reinterpret_cast<uint16_t*>(base + code);
  std::memmove(reinterpret_cast<char*>(newCode + s.code) - identifierBytes,
               CodeAreaEnd(ctx) - identifierBytes, identifierBytes);
  const int oldStart = kEntryCodeUnits * oldCapacity;
  std::memmove(newCode + kEntryCodeUnits * newCapacity, CodeArea(ctx) + oldStart,
               2 * size_t(ctx->codeEnd - oldStart));
  std::memmove(newCode, CodeArea(ctx), kFunctionEntryBytes * size_t(ctx->functionCount));
  ctx->codeArea = code;
  ctx->codeSize = static_cast<int32_t>(s.code);
  ctx->functionCapacity = newCapacity;
  ctx->codeEnd += codeShift;
  for (int i = 0; i < ctx->functionCount; ++i) {
    int32_t* entry = FunctionEntry(ctx, i);
    if (OwnsCodeBlock(entry)) entry[kEntryCode] += codeShift;
  }

  std::memmove(base + type, TypeStack(ctx), 4 * size_t(ctx->typeTop));
  ctx->typeStack = type;
  ctx->typeCapacity = static_cast<int32_t>(s.type);
  if (codeShift != 0) {
    ShiftCodePositions(ctx, codeShift);
    // What is kept of the code by place (a frame kept for calls, a call
    // resolved) is found anew.
    NoteNamesChanged(ctx);
  }

  // The free cells that end the heap are not copied: they join the new room,
  // whose pages the system has not handed over yet.
  const int32_t heapInUse = MergeFreeHeapBlocks(ctx);
  const uint64_t* oldHeap = HeapBase(ctx);
  CopyHeapCells(oldHeap, heapInUse, reinterpret_cast<uint64_t*>(base + heap),
                static_cast<int>(s.heap));
  if (ctx->heapSearchFrom > heapInUse) ctx->heapSearchFrom = heapInUse;
  if (ctx->heapFitFrom > heapInUse) ctx->heapFitFrom = 0;
  ctx->heap = heap;
  ctx->heapCells = static_cast<int32_t>(s.heap);

  // A growth of the heap or of the areas above it leaves the data stack
  // where it is: a large value on it is not read and written again.
  if (data != ctx->dataStack) std::memmove(base + data, DataStack(ctx), 8 * size_t(ctx->dataUsed));
  ctx->dataStack = data;
  ctx->dataCapacity = static_cast<int32_t>(s.data);
}

}  // namespace

// The areas are those of the main program: a running task gives way to it
// while they move, and every task's stacks, which live in its heap block,
// follow the heap.
void AttachContext(InterpContext* ctx, int64_t newSize, int mode) {
  if (newSize <= 0 || newSize > kMaximumBlockSize) return;
  const int32_t running = ctx->currentTask;
  TaskRecord kept{};
  const double mainSlice = ctx->mainSliceTime;
  if (running != 0) {
    kept = ReadTaskRecord(ctx, running);
    SwitchTask(ctx, 0);
  }
  const BlockOffset oldHeap = ctx->heap;
  AttachMainAreas(ctx, newSize, mode);
  ShiftTaskPositions(ctx, ctx->heap - oldHeap);
  if (running != 0) {
    SwitchTask(ctx, running);
    // Moving is no switch: the task keeps its slice and its turn.
    TaskRecord r = ReadTaskRecord(ctx, running);
    r.sliceTime = kept.sliceTime;
    r.accumulatedPriority = kept.accumulatedPriority;
    WriteTaskRecord(ctx, running, r);
    ctx->mainSliceTime = mainSlice;
  }
}

// --- Resets -----------------------------------------------------------------

void SweepHeapKeepGlobals(InterpContext* ctx) {
  ForgetHeapSearchStarts(ctx);
  // Blocks are freed below without their frees' notice to list memory.
  ++ctx->listGeneration;
  EmptyStacks(ctx);
  DropRunState(ctx);
  ctx->breakEntersDebugger = 0;

  uint64_t* cells = HeapBase(ctx);
  const int32_t total = ctx->heapCells;
  auto header = [&](int32_t cell) -> uint32_t& { return *reinterpret_cast<uint32_t*>(cells + cell); };
  for (int32_t c = 0; c < total; c += static_cast<int32_t>(header(c) & kHeapSizeMask) + 1)
    header(c) &= ~kHeapMarkBit;
  // Global and persistent variables hold the first cell of the value's block
  // in their code word.
  for (int i = 1; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    const int32_t cell = entry[kEntryCode];
    if (IsVariableEntry(entry) && cell > 0 && cell <= total) header(cell - 1) |= kHeapMarkBit;
  }
  for (int32_t c = 0; c < total;) {
    const uint32_t word = header(c);
    const int32_t size = static_cast<int32_t>(word & kHeapSizeMask);
    if ((word & kHeapMarkBit) == 0) header(c) = word & kHeapSizeMask;
    c += size + 1;
  }
}

int ResetToBaseFrame(InterpContext* ctx) {
  // The base frame needs kBaseFrameTop words; refusing here (before
  // anything changes) lets the host grow the type stack and repeat.
  if (ctx->typeCapacity < kBaseFrameTop) return kStackOverflow;
  SweepHeapKeepGlobals(ctx);
  int32_t* frame = TypeStack(ctx);
  const int32_t keptCallerOffset = frame[kFrameCallerOffset];
  std::memset(frame, 0, 4 * (kFrameHeaderWords + InlineTableWords(kBaseFrameSlots)));
  frame[kFrameCallerSegment] = kBaseFrameMark;
  frame[kFrameCallerOffset] = keptCallerOffset;
  frame[kFrameBackLink] = -1;
  frame[kFrameLibraryKey] = -1;
  frame[kFrameLocalCount] = 1;
  frame[kFrameInlineNameCount] = kBaseFrameSlots;
  frame[kFrameCurrentLine] = -1;
  frame[kFrameFunctionIndex] = -1;
  for (int i = 0; i < kBaseFrameSlots; ++i) *SlotWord(frame, i) = kSlotUndefined;
  std::memcpy(frame + SlotOffset(kBaseFrameSlots), "ans", 3);
  ctx->typeTop = kBaseFrameTop;
  ctx->currentFrame = 0;
  return kOk;
}

int ResetEngine(InterpContext* ctx, bool full) {
  EmptyStacks(ctx);
  ClearHeap(ctx);
  ctx->currentTask = 0;  // back to the main program
  ClearFunctionTable(ctx);
  ctx->segmentKind = 0;
  ctx->vmRunning = 0;
  ClearErrorLocation(ctx, 0);
  DropRunState(ctx);
  const int status = InternStartupIdentifiers(ctx);
  if (!full) return status;
  SetRandomDefaults(ctx);
  ctx->bomDetector = nullptr;
  ctx->charDecoder = nullptr;
  ctx->charEncoder = nullptr;
  SetDisplayDefaults(ctx);
  std::memset(ctx->verbatimOpen, 0, sizeof ctx->verbatimOpen);
  std::memset(ctx->verbatimClose, 0, sizeof ctx->verbatimClose);
  ctx->verbatimIsOutput = 0;
  ctx->profilingAllowed = 0;
  ctx->wideStringLiterals = 0;
  ctx->optimizationLevel = 1;
  ctx->hostFlag = 0;
  ctx->privateAccess = 0;
  NoteNamesChanged(ctx);
  ctx->breakEntersDebugger = 0;
  return status;
}

void ResetStacks(InterpContext* ctx) {
  EmptyStacks(ctx);
  SetRandomDefaults(ctx);
  ctx->segmentKind = 0;
  ClearErrorLocation(ctx, 0);
}

// --- Host setters and getters ---------------------------------------------

void SetClockCallback(InterpContext* ctx, ClockFn clock, void* data, int stride) {
  ctx->clock = clock;
  ctx->clockData = data;
  ctx->clockStride = stride;
}

void SetTaskSwitchCallback(InterpContext* ctx, TaskSwitchFn callback, int argument) {
  ctx->switchCallback = callback;
  ctx->switchArgument = argument;
}

void* SetBreakPollCallback(InterpContext* ctx, BreakPollFn poll, void* data) {
  ctx->breakPoll = poll;
  ctx->breakPollData = data;
  return data;
}

void SetRoomReleaseCallback(InterpContext* ctx, RoomReleaseFn release, void* data) {
  ctx->roomRelease = release;
  ctx->roomReleaseData = data;
}

void SetContextResolver(InterpContext* ctx, ContextResolverFn resolver, void* data) {
  ctx->resolver = resolver;
  ctx->resolverData = data;
}

void EnableProfiling(InterpContext* ctx, bool allowed) { ctx->profilingAllowed = allowed; }

void SetHostSettings(InterpContext* ctx, int level, bool flag) {
  ctx->optimizationLevel = level;
  ctx->hostFlag = flag;
}
int GetOptimizationLevel(InterpContext* ctx) { return ctx->optimizationLevel; }
bool GetHostFlag(InterpContext* ctx) { return ctx->hostFlag != 0; }

void SetPrivateAccess(InterpContext* ctx, bool allowed) {
  ctx->privateAccess = allowed;
  NoteNamesChanged(ctx);
}
bool GetPrivateAccess(InterpContext* ctx) { return ctx->privateAccess != 0; }

void SetCopyTables(InterpContext* ctx, bool flag) { ctx->copyTables = flag; }

void SetHostPredicate(InterpContext* ctx, HostPredicateFn callback, void* data) {
  ctx->hostPredicate = callback;
  ctx->hostPredicateData = data;
}
bool QueryHostPredicate(InterpContext* ctx, int a, int b) {
  return ctx->hostPredicate != nullptr && ctx->hostPredicate(a, b, ctx->hostPredicateData);
}

void SetVerbatimMarkers(InterpContext* ctx, const char* open, const char* close, bool isOutput) {
  std::memset(ctx->verbatimOpen, 0, sizeof ctx->verbatimOpen);
  std::memset(ctx->verbatimClose, 0, sizeof ctx->verbatimClose);
  if (open && close && open[0] && close[0]) {
    CopyStringBounded(ctx->verbatimOpen, kVerbatimMarkers - 1, open, -1);
    CopyStringBounded(ctx->verbatimClose, kVerbatimMarkers - 1, close, -1);
  }
  ctx->verbatimIsOutput = isOutput;
}

void SetDisplayFormat(InterpContext* ctx, char letter, int digits, char imaginaryLetter,
                      bool loose, int width, bool flag) {
  ctx->displayLetter = letter;
  ctx->displayDigits = digits;
  ctx->imaginaryLetter = imaginaryLetter;
  ctx->displayLoose = loose;
  ctx->displayWidth = width;
  ctx->displayFlag = flag ? 0 : -1;
}

void GetDisplayFormat(InterpContext* ctx, char* letter, int* digits, char* imaginaryLetter,
                      bool* loose, int* width, bool* flag) {
  if (letter) *letter = ctx->displayLetter;
  if (digits) *digits = ctx->displayDigits;
  if (imaginaryLetter) *imaginaryLetter = ctx->imaginaryLetter;
  if (loose) *loose = ctx->displayLoose != 0;
  if (width) *width = ctx->displayWidth;
  if (flag) *flag = ctx->displayFlag >= 0;
}

const char* GetDefaultExtension(InterpContext* ctx, char kind) {
  if (kind == 'l') return ctx->libraryExtension;
  if (kind == 'h') return ctx->helpExtension;
  return nullptr;
}

void SetDefaultExtension(InterpContext* ctx, char kind, const char* text) {
  if (kind == 'l') ctx->libraryExtension = text;
  if (kind == 'h') ctx->helpExtension = text;
}

void* GetCurrentTaskRecord(InterpContext* ctx) {
  return ctx->currentTask == 0 ? nullptr : HeapBase(ctx) + ctx->currentTask;
}

}  // namespace oxe
