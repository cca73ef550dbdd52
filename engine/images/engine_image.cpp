#include "engine/images/engine_image.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/code/code_check.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/startup_names.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"
#include "engine/tasks/tasks.h"
#include "engine/values/value_check.h"

namespace oxe {

// The image's integers are the block's own 32-bit words, written as they lie.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int kLargestDisplayDigits = 99;
constexpr int kLargestDisplayWidth = 100000;
constexpr char kDisplayLetters[] = "fFgGeEnduoxb/+";

void ToImageOffsets(InterpContext* ctx, int sign) {
  const int32_t shift = CodeStart(ctx) - 1;
  for (int i = 0; i < ctx->functionCount; ++i) {
    int32_t* entry = FunctionEntry(ctx, i);
    if (OwnsCodeBlock(entry)) entry[kEntryCode] -= sign * shift;
  }
}

bool Write(ImageWriterFn writer, const void* data, int64_t length, void* user) {
  if (length < 0 || length > INT32_MAX) return false;
  return writer(data, static_cast<int>(length), user);
}

bool Read(ImageReaderFn reader, void* buffer, int64_t length, void* user) {
  if (length < 0 || length > INT32_MAX) return false;
  return reader(buffer, static_cast<int>(length), user);
}

// Whether the header's integers can describe a state of this runtime at all
// (the room is judged separately, so that the host can grow the block).
bool HeaderIsSound(InterpContext* ctx, const int32_t* h) {
  for (int field : {kImageTypeTop, kImageDataUsed, kImageHeapCells, kImageFunctionCount,
                    kImageBytecodeUnits, kImageIdentifierBytes, kImageExecOffset,
                    kImageTaskList, kImageNextTaskId, kImageSemaphoreCapacity, kImageLastSemaphoreId, kImageDisplayDigits})
    if (h[field] < 0) return false;
  if (h[kImageFunctionCount] < 1) return false;  // entry 0 is always there
  if (h[kImageIdentifierBytes] > kIdentifierTableLimit) return false;
  if (h[kImageCurrentFrame] < -1 || h[kImageCurrentFrame] >= h[kImageTypeTop]) return false;
  if (h[kImageSegmentFlag] != 0 && h[kImageSegmentFlag] != 1) return false;
  if (h[kImageSegmentKind] < 0 || h[kImageSegmentKind] > 255) return false;
  // Heap cells named by the task and semaphore fields lie in the saved heap
  // (a semaphore table of -1: none yet).
  if (h[kImageTaskList] > h[kImageHeapCells]) return false;
  if (h[kImageSemaphoreTable] < -1 || h[kImageSemaphoreTable] > h[kImageHeapCells]) return false;
  if (h[kImageDisplayDigits] > kLargestDisplayDigits) return false;
  const int32_t letter = h[kImageDisplayLetter];
  if (letter <= 0 || letter > 127 || std::strchr(kDisplayLetters, letter) == nullptr) return false;
  if (h[kImageImaginaryLetter] != 'i' && h[kImageImaginaryLetter] != 'j') return false;
  if (h[kImageDisplayLoose] != 0 && h[kImageDisplayLoose] != 1) return false;
  if (h[kImageDisplayWidth] < 1 || h[kImageDisplayWidth] > kLargestDisplayWidth) return false;
  if (h[kImageDisplayFlag] != 0 && h[kImageDisplayFlag] != 1) return false;
  const uint32_t fingerprint = static_cast<uint32_t>(h[kImageTablesFingerprint]);
  return fingerprint == 0 || fingerprint == ExtensionTablesFingerprint(ctx);
}

// The status that asks the host for room, 0 when the image fits.
int MissingRoom(InterpContext* ctx, const int32_t* h) {
  if (ctx->typeCapacity < h[kImageTypeTop]) return kStackOverflow;
  if (ctx->dataCapacity < h[kImageDataUsed]) return kDataOverflow;
  if (ctx->heapCells < h[kImageHeapCells]) return kVarOverflow;
  const int64_t functions = h[kImageFunctionCount] > ctx->functionCapacity
                                ? h[kImageFunctionCount]
                                : ctx->functionCapacity;
  const int64_t code = 8 * functions + int64_t{h[kImageBytecodeUnits]} +
                       (int64_t{h[kImageIdentifierBytes]} + 1) / 2;
  if (code > ctx->codeSize) return kCodeOverflow;
  return kOk;
}

// The saved heap cells must tile exactly into blocks.
bool HeapChainIsSound(InterpContext* ctx, int32_t saved) {
  int32_t c = 0;
  while (c < saved) {
    const uint32_t header = HeapHeaderAt(ctx, c);
    if (header & kHeapMarkBit) return false;
    const int64_t next = int64_t{c} + (header & kHeapSizeMask) + 1;
    if (next > saved) return false;
    c = static_cast<int32_t>(next);
  }
  return true;
}

// Every identifier entry (length byte and text) ends inside the table.
bool IdentifiersAreSound(InterpContext* ctx) {
  const unsigned char* end = CodeAreaEnd(ctx);
  int64_t pos = ctx->identifierFill;
  while (pos < 0) pos += int64_t{end[pos]} + 1;
  return pos == 0;
}

// A library's used-library record: its reference text ends inside it, and
// its slots lie before the code end and name libraries.
bool UsedLibraryRecordIsSound(InterpContext* ctx, int32_t record) {
  const auto* code = reinterpret_cast<const int16_t*>(CodeArea(ctx));
  if (int64_t{record} + 2 > ctx->codeEnd) return false;
  const int firstSlot = code[record + kUsedLibraryFirstSlotWord];
  const int slots = code[record + kUsedLibrarySlotCountWord];
  if (firstSlot < 3 || slots < 0 || int64_t{record} + firstSlot + slots > ctx->codeEnd) return false;
  const auto* text = reinterpret_cast<const char*>(code + record + 2);
  if (std::memchr(text, 0, 2 * size_t(firstSlot - 2)) == nullptr) return false;
  for (int s = 0; s < slots; ++s) {
    const int used = code[record + firstSlot + s];
    if (used != -1 && (used < 0 || used >= ctx->functionCount || !IsLibraryEntry(FunctionEntry(ctx, used))))
      return false;
  }
  return true;
}

// Function entries: code offsets (already absolute) lie in the bytecode;
// names, owners and qualifiers are identifiers or entries of the table, as
// each kind of entry has them; compiled code and used-library records are
// sound.
bool FunctionTableIsSound(InterpContext* ctx) {
  const int32_t codeStart = CodeStart(ctx);
  auto isNameOrNone = [ctx](int32_t id) { return id == 0 || IsIdentifier(ctx, id); };
  if (!IsLibraryEntry(FunctionEntry(ctx, 0))) return false;  // the root library
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (OwnsCodeBlock(entry) && (entry[kEntryCode] < codeStart || entry[kEntryCode] >= ctx->codeEnd))
      return false;
    if (!IsVariableEntry(entry) && entry[kEntryCode] < kCodePending) return false;
    switch (entry[kEntryKey]) {
      case kLibraryKey:
        if (!isNameOrNone(entry[kEntryOwner])) return false;
        if (entry[kEntryCode] > 0 && !UsedLibraryRecordIsSound(ctx, entry[kEntryCode])) return false;
        break;
      case kVariableKey:
        if (!IsIdentifier(ctx, entry[kEntryOwner])) return false;
        if (entry[kEntryCode] != -1 && (entry[kEntryCode] < 1 || entry[kEntryCode] >= ctx->heapCells))
          return false;
        if (entry[kEntryQualifier] < -1 || entry[kEntryQualifier] >= ctx->functionCount) return false;
        break;
      case kPrecedenceKey:
        if (!IsIdentifier(ctx, entry[kEntryOwner])) return false;
        break;
      default: {
        if (entry[kEntryKey] > 0 || !IsIdentifier(ctx, entry[kEntryKey])) return false;
        // The owning library is read by every lookup and source read.
        const int library = OwnerLibrary(entry);
        if (library >= ctx->functionCount || !IsLibraryEntry(FunctionEntry(ctx, library))) return false;
        if (!isNameOrNone(entry[kEntryQualifier])) return false;
        if (entry[kEntryCode] > 0 && !CompiledFunctionIsSound(ctx, entry[kEntryCode])) return false;
        break;
      }
    }
  }
  return true;
}

// The stacks start with the command line's base frame, as every state the
// writer sees does; the frames and values above it are checked as a whole.
bool StacksAreSound(InterpContext* ctx) {
  if (ctx->typeTop > 0 && (ctx->currentFrame < 0 || TypeStack(ctx)[0] != kBaseFrameMark))
    return false;
  return ValueStacksAreSound(ctx);
}

bool RefindStartupIdentifiers(InterpContext* ctx) {
  int32_t ids[std::size(kStartupNames)];
  for (size_t i = 0; i < std::size(kStartupNames); ++i) {
    ids[i] = FindIdentifier(ctx, kStartupNames[i].text, -1);
    if (ids[i] == 0) return false;
  }
  for (size_t i = 0; i < std::size(kStartupNames); ++i) ctx->*kStartupNames[i].field = ids[i];
  return true;
}

// A body that cannot be used leaves the context as a reset leaves it, with
// its base frame, never half restored.
// In an image the task records name their stacks and clock state relative to
// the heap; each must lie in its own block, and its stacks must hold sound
// values. Positions become the receiving context's on the way.
bool TasksAreSound(InterpContext* ctx, int32_t heapCells) {
  const int64_t clockBytes = (std::max(ctx->clockStride, 0) + 7) & ~7;
  int walked = 0;
  for (int32_t task = ctx->taskList; task != 0;) {
    if (task < 1 || task >= heapCells || ++walked > heapCells) return false;
    const uint32_t header = HeapHeaderAt(ctx, task - 1);
    const int64_t cells = header & kHeapSizeMask;
    if ((header & kHeapInUseBit) == 0 || 8 * cells < kTaskRecordBytes + 8) return false;
    TaskRecord r = ReadTaskRecord(ctx, task);
    const int64_t start = 8 * int64_t{task}, end = start + 8 * cells;
    const auto inside = [&](int64_t at, int64_t bytes, int align) {
      return bytes >= 0 && at >= start + kTaskRecordBytes && at + bytes <= end && (at - start) % align == 0;
    };
    if (r.typeCapacity <= 0 || r.dataCapacity <= 0 || !inside(r.clockState, clockBytes, 8) ||
        !inside(r.dataStack, 8 * int64_t{r.dataCapacity}, 8) ||
        !inside(r.typeStack, 4 * int64_t{r.typeCapacity}, 4) || r.typeTop < 0 ||
        r.typeTop > r.typeCapacity || r.dataUsed < 0 || r.dataUsed > r.dataCapacity ||
        r.currentFrame < -1 || r.currentFrame >= r.typeTop || r.segmentKind < 0 ||
        r.segmentKind > 255 || (r.segmentFlag != 0 && r.segmentFlag != 1) || r.id <= 0 ||
        r.priority < kMinTaskPriority || r.priority > kMaxTaskPriority)
      return false;
    r.typeStack = static_cast<int32_t>(r.typeStack + ctx->heap);
    r.dataStack = static_cast<int32_t>(r.dataStack + ctx->heap);
    r.clockState = static_cast<int32_t>(r.clockState + ctx->heap);
    WriteTaskRecord(ctx, task, r);
    SwitchTask(ctx, task);
    const bool sound = ValueStacksAreSound(ctx);
    SwitchTask(ctx, 0);
    if (!sound) return false;
    task = r.next;
  }
  const int32_t table = ctx->semaphoreTable;
  if (table > 0) {
    const uint32_t header = HeapHeaderAt(ctx, table - 1);
    if ((header & kHeapInUseBit) == 0 || ctx->semaphoreCapacity < 0 ||
        8 * int64_t{ctx->semaphoreCapacity} > 8 * int64_t{header & kHeapSizeMask})
      return false;
  }
  return true;
}

int RefuseBody(InterpContext* ctx) {
  ResetEngine(ctx, false);
  ResetToBaseFrame(ctx);
  return kInit;
}

}  // namespace

uint32_t ExtensionTablesFingerprint(InterpContext* ctx) {
  uint32_t hash = 2166136261u;  // FNV-1a
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  const int tables = ExtensionTableCount(ctx);
  for (int t = 0; t < tables; ++t) {
    const ExtFunctionRecord* records = ExtensionTableRecords(ctx, t);
    const int count = reinterpret_cast<const ExtensionTableEntry*>(BlockBase(ctx) + ctx->extTables)[t].count;
    for (int r = 0; records && r < count; ++r) {
      for (const char* p = records[r].name; *p; ++p) mix(static_cast<unsigned char>(*p));
      mix(0);
    }
    for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>(count >> shift));
  }
  return hash == 0 ? 1 : hash;
}

int SaveEngineImage(InterpContext* ctx, ImageWriterFn writer, ImageSeekFn seek, void* user) {
  int64_t position = -1;
  if (seek && !seek(0, &position, user)) return kReadWriteError;
  if (ctx->currentTask != 0) SwitchTask(ctx, 0);
  const int32_t savedCells = MergeFreeHeapBlocks(ctx);

  int32_t h[kImageHeaderFields] = {};
  h[kImageTypeTop] = ctx->typeTop;
  h[kImageDataUsed] = ctx->dataUsed;
  h[kImageHeapCells] = savedCells;
  h[kImageFunctionCount] = ctx->functionCount;
  h[kImageBytecodeUnits] = ctx->codeEnd - CodeStart(ctx);
  h[kImageIdentifierBytes] = -ctx->identifierFill;
  h[kImageCurrentFrame] = ctx->currentFrame;
  h[kImageSegmentKind] = ctx->segmentKind;
  h[kImageSegmentFlag] = ctx->segmentFlag;
  h[kImageExecOffset] = ctx->execOffset;
  h[kImageTaskList] = ctx->taskList;
  h[kImageNextTaskId] = ctx->nextTaskId;
  h[kImageSemaphoreTable] = ctx->semaphoreTable;
  h[kImageSemaphoreCapacity] = ctx->semaphoreCapacity;
  h[kImageLastSemaphoreId] = ctx->lastSemaphoreId;
  h[kImageDisplayDigits] = ctx->displayDigits;
  h[kImageDisplayLetter] = ctx->displayLetter;
  h[kImageImaginaryLetter] = ctx->imaginaryLetter;
  h[kImageDisplayLoose] = ctx->displayLoose;
  h[kImageDisplayWidth] = ctx->displayWidth;
  h[kImageDisplayFlag] = ctx->displayFlag >= 0 ? 1 : 0;
  h[kImageTablesFingerprint] = static_cast<int32_t>(ExtensionTablesFingerprint(ctx));

  if (!Write(writer, h, sizeof h, user) ||
      !Write(writer, TypeStack(ctx), 4 * int64_t{ctx->typeTop}, user) ||
      !Write(writer, DataStack(ctx), 8 * int64_t{ctx->dataUsed}, user))
    return kReadWriteError;
  // Task positions are written relative to the heap, which moves.
  ShiftTaskPositions(ctx, -ctx->heap);
  const bool heapWritten = Write(writer, HeapBase(ctx), 8 * int64_t{savedCells}, user);
  ShiftTaskPositions(ctx, ctx->heap);
  if (!heapWritten) return kReadWriteError;
  ToImageOffsets(ctx, +1);
  const bool tableWritten =
      Write(writer, FunctionEntry(ctx, 0), int64_t{kFunctionEntryBytes} * ctx->functionCount, user);
  ToImageOffsets(ctx, -1);
  const int32_t trailer = static_cast<int32_t>(position);
  if (!tableWritten ||
      !Write(writer, CodeArea(ctx) + CodeStart(ctx),
             2 * int64_t{h[kImageBytecodeUnits]}, user) ||
      !Write(writer, CodeAreaEnd(ctx) + ctx->identifierFill, h[kImageIdentifierBytes], user) ||
      !Write(writer, &trailer, sizeof trailer, user))
    return kReadWriteError;
  return kOk;
}

int LoadEngineImage(InterpContext* ctx, ImageReaderFn reader, void* user) {
  int32_t h[kImageHeaderFields] = {};
  if (!Read(reader, h, sizeof h, user)) return kEndOfFile;
  if (!HeaderIsSound(ctx, h)) return kInit;
  if (const int room = MissingRoom(ctx, h)) return room;

  // From here the areas are overwritten: any fault resets the context.
  if (!Read(reader, TypeStack(ctx), 4 * int64_t{h[kImageTypeTop]}, user) ||
      !Read(reader, DataStack(ctx), 8 * int64_t{h[kImageDataUsed]}, user) ||
      !Read(reader, HeapBase(ctx), 8 * int64_t{h[kImageHeapCells]}, user))
    return RefuseBody(ctx);
  if (!HeapChainIsSound(ctx, h[kImageHeapCells])) return RefuseBody(ctx);
  if (h[kImageHeapCells] < ctx->heapCells) {
    uint64_t* cell = HeapBase(ctx) + h[kImageHeapCells];
    *cell = 0;
    *reinterpret_cast<uint32_t*>(cell) =
        static_cast<uint32_t>(ctx->heapCells - h[kImageHeapCells] - 1) & kHeapSizeMask;
  }
  ForgetHeapSearchStarts(ctx);
  // What was remembered of lists knew the heap just overwritten.
  ++ctx->listGeneration;
  // The loops' cursors knew the stacks just overwritten.
  std::memset(ctx->loopListCursors, 0, sizeof ctx->loopListCursors);

  if (ctx->functionCapacity < h[kImageFunctionCount]) ctx->functionCapacity = h[kImageFunctionCount];
  if (!Read(reader, FunctionEntry(ctx, 0), int64_t{kFunctionEntryBytes} * h[kImageFunctionCount],
            user))
    return RefuseBody(ctx);
  ctx->functionCount = h[kImageFunctionCount];
  // Offsets are relative to the bytecode plus one; bring them back without
  // letting a hostile one overflow.
  const int64_t shift = int64_t{kEntryCodeUnits} * ctx->functionCapacity - 1;
  for (int i = 0; i < ctx->functionCount; ++i) {
    int32_t* entry = FunctionEntry(ctx, i);
    if (!OwnsCodeBlock(entry)) continue;
    const int64_t absolute = entry[kEntryCode] + shift;
    if (absolute > INT32_MAX) return RefuseBody(ctx);
    entry[kEntryCode] = static_cast<int32_t>(absolute);
  }
  ctx->codeEnd = h[kImageBytecodeUnits] + CodeStart(ctx);
  ctx->identifierFill = -h[kImageIdentifierBytes];
  int32_t trailer = 0;
  if (!Read(reader, CodeArea(ctx) + CodeStart(ctx), 2 * int64_t{h[kImageBytecodeUnits]},
            user) ||
      !Read(reader, CodeAreaEnd(ctx) + ctx->identifierFill, h[kImageIdentifierBytes], user) ||
      !Read(reader, &trailer, sizeof trailer, user))
    return RefuseBody(ctx);
  ctx->typeTop = h[kImageTypeTop];
  ctx->dataUsed = h[kImageDataUsed];
  ctx->currentFrame = h[kImageCurrentFrame];
  if (!IdentifiersAreSound(ctx) || !FunctionTableIsSound(ctx) || !RefindStartupIdentifiers(ctx) ||
      !StacksAreSound(ctx))
    return RefuseBody(ctx);

  ctx->segmentKind = h[kImageSegmentKind];
  ctx->segmentFlag = static_cast<uint8_t>(h[kImageSegmentFlag]);
  ctx->execOffset = h[kImageExecOffset];
  ctx->currentTask = 0;
  ctx->taskList = h[kImageTaskList];
  ctx->nextTaskId = h[kImageNextTaskId];
  ctx->semaphoreTable = h[kImageSemaphoreTable];
  ctx->semaphoreCapacity = h[kImageSemaphoreCapacity];
  ctx->lastSemaphoreId = h[kImageLastSemaphoreId];
  if (!TasksAreSound(ctx, h[kImageHeapCells])) return RefuseBody(ctx);
  ctx->displayDigits = h[kImageDisplayDigits];
  ctx->displayLetter = static_cast<char>(h[kImageDisplayLetter]);
  ctx->imaginaryLetter = static_cast<char>(h[kImageImaginaryLetter]);
  ctx->displayLoose = static_cast<uint8_t>(h[kImageDisplayLoose]);
  ctx->displayWidth = h[kImageDisplayWidth];
  ctx->displayFlag = h[kImageDisplayFlag] != 0 ? 0 : -1;
  NoteNamesChanged(ctx);  // a whole new function table
  return kOk;
}

void ClearUnusedSpace(InterpContext* ctx) {
  std::memset(TypeStack(ctx) + ctx->typeTop, 0, 4 * size_t(ctx->typeCapacity - ctx->typeTop));
  std::memset(DataStack(ctx) + ctx->dataUsed, 0, 8 * size_t(ctx->dataCapacity - ctx->dataUsed));
  MergeFreeHeapBlocks(ctx);
  uint64_t* cells = HeapBase(ctx);
  for (int32_t c = 0; c < ctx->heapCells;) {
    const uint32_t header = HeapHeaderAt(ctx, c);
    const int32_t size = static_cast<int32_t>(header & kHeapSizeMask);
    if ((header & kHeapInUseBit) == 0) std::memset(cells + c + 1, 0, 8 * size_t(size));
    c += size + 1;
  }
  std::memset(FunctionEntry(ctx, ctx->functionCount), 0,
              size_t{kFunctionEntryBytes} * (ctx->functionCapacity - ctx->functionCount));
  // The gap between the bytecode and the identifiers, less the last unit
  // before them (it may hold half of an odd identifier byte run).
  const int32_t lowestIdentifierUnit = ctx->codeSize - (1 - ctx->identifierFill) / 2;
  if (lowestIdentifierUnit - 1 > ctx->codeEnd)
    std::memset(CodeArea(ctx) + ctx->codeEnd, 0,
                2 * size_t(lowestIdentifierUnit - 1 - ctx->codeEnd));
}

}  // namespace oxe
