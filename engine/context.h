// The interpreter context: the record at the start of the host's memory block
// that holds the engine API table, the positions of the four areas (data stack,
// heap of variable cells, type stack, code area) and every setting of one
// interpreter.
//
// The block can move (the host grows it or saves and restores it), so nothing
// inside it stores an address of the block: the areas are found by byte
// offsets from the start of the context. The host-side pointers kept here are
// callbacks, their user data and texts that belong to the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/api.h"

namespace oxe {

struct InterpContext;

using BlockOffset = int64_t;  // byte offset from the start of the context; 0 = none

// Host callbacks.
using HostPredicateFn = bool (*)(int a, int b, void* data);
using HostNotifyFn = int (*)(InterpContext* ctx, int code, int a, int b, int c,
                             const char* text, int length, void* data);
// Seconds elapsed since the moment kept in `state` (process CPU time when
// `cpuTime`, wall-clock time otherwise); with `restart` the current moment is
// stored in `state`.
using ClockFn = double (*)(void* state, bool cpuTime, bool restart);
// Maps the target a host handed out (its own handle) to the context.
using ContextResolverFn = InterpContext* (*)(void* target);
using DeferredFn = int (*)(InterpContext* ctx, void* data);
using TaskSwitchFn = int (*)(InterpContext* ctx, int argument);
using BreakPollFn = bool (*)(void* data);
// The source character set: a byte-order-mark detector (bytes of the mark at
// the start of a text), a decoder (one character at *position, which it
// advances) and an encoder (one character's bytes at *position).
using BomDetectorFn = int (*)(const unsigned char* text, int length);
using CharDecoderFn = bool (*)(const unsigned char* bytes, uint16_t* character, int* position,
                               int length);
using CharEncoderFn = bool (*)(uint16_t character, char* buffer, int* position, int capacity);
// Gives the whole pages within [start, start + bytes) back to the system:
// the engine no longer needs their contents, and they may read as anything
// (zero, as a rule) when it uses the room again. The engine itself makes no
// system calls; a host without such pages sets none.
using RoomReleaseFn = void (*)(void* start, int64_t bytes, void* data);

struct DeferredCall {
  DeferredFn callback;
  void* data;
};

inline constexpr int kDeferredQueueSize = 16;
inline constexpr int kTaskRecordBytes = 200;
inline constexpr int kVerbatimMarkers = 8;
inline constexpr int kErrorFunctionNameBytes = 71;

// A user function that a name identifier resolved to from a library, valid
// while the context's name generation is still `generation`.
struct ResolvedName {
  int32_t nameId;  // 0: empty
  int32_t library;
  uint32_t generation;
  int32_t function;  // function-table index
};
inline constexpr int kResolvedNameSlots = 64;  // a power of two

// The operator an extension instruction's record stands for
// (operator_records.h), 0 for none, valid while the context's name
// generation (which every change of the extension tables and of a record's
// selector advances) is still `generation`: a call without a frame checks
// the records its function calls at every call.
struct OperatorOfInstruction {
  uint32_t generation;
  uint32_t opcode;  // 0: empty
  uint32_t op;
};
inline constexpr int kOperatorMemoSlots = 8;  // a power of two

// The words of a frame's header (engine/frames/frames.h names them).
inline constexpr int kFrameHeaderWords = 22;

// The global positions of the records a hook name names, in table order,
// valid while the context's name generation is still `generation` (which
// every change of the extension tables advances). Output asks its hooks at
// every write: scanning every table for them each time cost more than the
// formatting.
inline constexpr int kRememberedHookRecords = 8;
struct HookRecordMemory {
  uint32_t generation;  // 0: nothing remembered
  int32_t count;        // -1: more records than fit, look them up each time
  int32_t positions[kRememberedHookRecords];
};

inline constexpr int kInnerListMemories = 4;

// What was last learned of a list-family value held in a variable's heap
// cell (list_memory.h): how many element records it has and where its last
// element begins, so that appending to it needs no walk over its records.
struct ListMemory {
  uint64_t generation;  // 0: nothing remembered
  int32_t block;        // the variable's heap block
  int32_t offset;       // the list's record, in units from the block's start
  int32_t units;        // its size word when remembered
  int32_t records;      // its element records, a dims element not counted
  int32_t last;         // where its last element (group) begins; -1 none
};

// Where the last step of a for loop over a list or a cell array left off
// (segments.cpp), so that the next step goes on from the element it reached
// instead of walking from the first. Kept by where the loop value lies: while
// it lies there, only its own steps write there.
struct LoopListCursor {
  BlockOffset dataStack;  // the data stack's place in the block (each task has its own)
  int32_t unit;           // the loop value's payload, in units from the data stack's start
  int32_t units;          // its size
  uint32_t step;          // the step that reached the element
  int32_t at;             // the element's first record, in units from the payload
  int32_t records;        // the value's element records
  uint64_t first;         // that record's first unit, as a check
};
inline constexpr int kLoopListCursors = 4;

// The element record of the list at the root of a variable's heap cell that
// the last step into it reached (list_memory.h), so that a step to the same
// record or a later one walks on from there.
struct ReachedRecord {
  uint64_t generation;  // that of ListMemory; 0: nothing remembered
  int32_t block;        // the variable's heap block
  int32_t units;        // the root list's size word when remembered
  int32_t index;        // the record's place among the list's element records
  int32_t at;           // where it begins, in units from the block's start
  // Where the run of empty records that ends the cell begins, records []
  // of a cell array whose units are all zero (-1: not known): moving them
  // to make room before them is writing as many zero units at the end.
  int32_t emptyFrom;
};

struct InterpContext {
  EngineApi api;  // must stay first: extension libraries call through it

  BlockOffset typeStack;  // 32-bit words
  int32_t typeCapacity;
  int32_t typeTop;
  int32_t currentFrame;  // word index of the innermost call frame, -1 none

  BlockOffset dataStack;  // 8-byte units
  int32_t dataCapacity;
  int32_t dataUsed;

  BlockOffset heap;  // first 8-byte cell
  int32_t heapCells;

  BlockOffset codeArea;  // 16-bit units
  int32_t codeSize;
  int32_t functionCapacity;  // 16-byte function-table entries at the start
  int32_t functionCount;
  int32_t codeEnd;         // end of the bytecode, in units from the base
  int32_t identifierFill;  // minus the bytes used by identifiers at the end

  HostPredicateFn hostPredicate;
  void* hostPredicateData;

  BlockOffset extTables;  // array of extension-table entries, 0 none
  int32_t extTableCount;
  int32_t runningClassKey;
  // Set when an extension instruction's refusal came from its builtin's
  // re-entry: the values on the stack are then the builtin's work state,
  // not the instruction's operands, so nothing may dispatch or retry on them.
  uint8_t refusedOnReentry;
  void* defaultCookie;
  uint8_t copyTables;
  BlockOffset copiedRecords;
  int32_t copiedRecordCount;
  BlockOffset extStorage;
  int32_t extStorageUnits;

  HostNotifyFn hostNotify;
  void* hostNotifyData;

  ClockFn clock;
  void* clockData;
  int32_t clockStride;

  ContextResolverFn resolver;
  void* resolverData;

  DeferredCall deferredQueue[kDeferredQueueSize];
  int32_t deferredCount;

  uint8_t mainTaskState[kTaskRecordBytes];
  int32_t currentTask;
  int32_t taskList;
  int32_t nextTaskId;
  double mainSliceTime;
  double timeSlice;
  TaskSwitchFn switchCallback;
  int32_t switchArgument;
  int32_t semaphoreTable;
  int32_t semaphoreCapacity;
  int32_t lastSemaphoreId;

  char verbatimOpen[kVerbatimMarkers];
  char verbatimClose[kVerbatimMarkers];
  uint8_t verbatimIsOutput;

  uint32_t randState[2];
  uint32_t randnState[2];

  int32_t segmentKind;
  uint8_t segmentFlag;
  int32_t execOffset;
  uint8_t vmRunning;

  int32_t errorLocationCode;
  int32_t errorFunction;
  int32_t errorLine;
  uint8_t errorLocationFlag;
  char errorFunctionName[kErrorFunctionNameBytes];
  int32_t lastError;
  int32_t pendingError;

  uint8_t profilingAllowed;
  uint8_t wideStringLiterals;
  int32_t optimizationLevel;
  uint8_t hostFlag;
  uint8_t privateAccess;

  BreakPollFn breakPoll;
  void* breakPollData;

  RoomReleaseFn roomRelease;  // null: the room stays as it is
  void* roomReleaseData;

  BomDetectorFn bomDetector;
  CharDecoderFn charDecoder;
  CharEncoderFn charEncoder;

  int32_t displayDigits;
  char displayLetter;
  char imaginaryLetter;
  uint8_t displayLoose;
  int32_t displayWidth;
  int32_t displayFlag;  // 0 when the last flag of SetDisplayFormat was set, else -1

  int32_t nextFileId;
  int32_t fdRedirect[2];
  uint8_t fdRedirectTee[2];
  char* captureBuffer;
  int32_t captureCapacity;
  int32_t* captureLength;

  const char* libraryExtension;
  const char* helpExtension;
  const char* errorMessagePrefix;  // the host's; null: none

  int32_t idDim, idFd, idId, idTol, idType, idSubs, idThrowAsCaller;

  int32_t breakpoints;
  int32_t breakpointCount;
  uint8_t breakEntersDebugger;
  uint8_t breakPending;

  int32_t profiledFunction;
  int32_t profiledFirstLine;
  uint8_t profilingOn;
  int32_t profileCounters;
  int32_t profileLineCount;
  int32_t profileLine;

  int32_t debugStopFunction;
  int32_t debugStopMode;

  // Set by the host while it repeats an operation for the last time because
  // it can give no more room: a memory status is then an error like any
  // other (the virtual machine reports it or a try handler catches it).
  uint8_t growthRefused;
  // The largest block the host will grow to (SetLargestBlock), and the block
  // size an operation that ran out of room for a request of known size
  // asked for (LackOfDataRoom, LackOfHeapRoom); 0 when none did. The host
  // reads it when it grows and sets it back to 0.
  int64_t largestBlock;
  int64_t roomWanted;

  // Where the allocator's first-fit search starts: every heap block before
  // this cell is in use (0: search from the start). Whatever frees or splits
  // a block lowers it, and the check of the stacks verifies it: a search
  // from here that finds nothing is final.
  int32_t heapSearchFrom;
  // Where a search for at least `heapFitCells` cells may start (0: no such
  // place known): every free run before this block is smaller, and the
  // block before it is in use. A block freed before it forgets it. Without
  // it, a small hole early in a heap filled by a deep recursion made every
  // allocation walk all the blocks in use after the hole.
  int32_t heapFitFrom;
  int32_t heapFitCells;

  // Calls by name remember what a name resolved to, per name identifier.
  // Every change that can make a name resolve to another user function (the
  // function table, the libraries' lists of used libraries, private access,
  // the extension tables) advances the generation, which makes every
  // remembered resolution stale.
  uint32_t nameGeneration;
  ResolvedName resolvedNames[kResolvedNameSlots];
  OperatorOfInstruction operatorsOfInstructions[kOperatorMemoSlots];
  // A function that is not re-entrant (-1: none): while a frame runs it, no
  // name, reference or call by name reaches it, as if it did not exist. The
  // host sets it for a generated function that runs outside text, which
  // could otherwise call itself until the block is at its largest.
  int32_t closedFunction;
  HookRecordMemory writeHooks;      // the "+write" records
  HookRecordMemory bufferingHooks;  // the "+iocbuffering" records

  // The by-name index of the extension records that serves this table set
  // (engine/extensions/extension_index.h): the name generation it was found at, its
  // slot in the thread's cache and the build number the slot had then.
  uint32_t extIndexGeneration;
  int32_t extIndexSlot;
  uint64_t extIndexBuild;
  // Advanced by every change that may move element records in a cell
  // without list_memory.h knowing; a remembered list of an older
  // generation is forgotten.
  uint64_t listGeneration;
  // This engine among all the engines of the process, for what is kept of
  // it outside its block (the marks of lists, list_memory.cpp); 0: none.
  uint64_t engineSerial;
  ListMemory listMemory;  // of the list that is a variable's value
  // Of lists inside one (s.f, c{k}), kept apart: a few, the oldest replaced first.
  ListMemory innerListMemory[kInnerListMemories];
  int32_t nextInnerListMemory;
  ReachedRecord reachedRecord;
  // Loops nest: a few cursors, the oldest replaced first.
  LoopListCursor loopListCursors[kLoopListCursors];
  int32_t nextLoopListCursor;

  // Answers of the host to break polls that a call run without a frame
  // asked for and then abandoned (scalar_calls.h): the instructions that
  // run the call again take these instead of asking again, all no but the
  // last, which is `lastBreakAnswer`.
  int32_t breakAnswersToReplay;
  uint8_t lastBreakAnswer;
  // Deferred calls and tasks the host made due while it answered those
  // polls: for the instructions they become due only after the last
  // replayed answer, where the host made them so (ReleaseHeldWork).
  int32_t heldDeferredCount;
  int32_t heldTaskList;
};

// Bytes the context takes at the start of the block, rounded up to 8 so that
// the data stack that follows is aligned for doubles.
inline constexpr int32_t kContextHeaderSize =
    static_cast<int32_t>((sizeof(InterpContext) + 7) & ~size_t{7});
// The smallest block the engine accepts: the header plus room for the minimum
// areas (data stack 96 units, heap 288 cells, type stack 192 words, code 1152
// units).
inline constexpr int64_t kMinimumBlockSize = kContextHeaderSize + 6144;
// The area sizes are 32-bit counts; a block whose size does not fit one is
// refused.
inline constexpr int64_t kMaximumBlockSize = INT32_MAX;

// --- Where the areas are -------------------------------------------------
// Addresses computed from the offsets. Never keep one across an operation that
// can grow or move the block.

inline char* BlockBase(InterpContext* ctx) { return reinterpret_cast<char*>(ctx); }
inline int32_t* TypeStack(InterpContext* ctx) {
  return reinterpret_cast<int32_t*>(BlockBase(ctx) + ctx->typeStack);
}
inline uint64_t* DataStack(InterpContext* ctx) {
  return reinterpret_cast<uint64_t*>(BlockBase(ctx) + ctx->dataStack);
}
inline uint64_t* HeapBase(InterpContext* ctx) {
  return reinterpret_cast<uint64_t*>(BlockBase(ctx) + ctx->heap);
}
inline uint16_t* CodeArea(InterpContext* ctx) {
  return reinterpret_cast<uint16_t*>(BlockBase(ctx) + ctx->codeArea);
}
// One past the last byte of the code area; identifiers are found from here.
inline unsigned char* CodeAreaEnd(InterpContext* ctx) {
  return reinterpret_cast<unsigned char*>(CodeArea(ctx) + ctx->codeSize);
}

// The user function that name identifier `nameId` resolved to from
// `library`, while that resolution is remembered and still stands; -1
// otherwise.
inline int RememberedFunction(const InterpContext* ctx, int nameId, int library) {
  const ResolvedName& known = ctx->resolvedNames[static_cast<uint32_t>(nameId) & (kResolvedNameSlots - 1)];
  if (known.nameId != nameId || known.library != library || known.generation != ctx->nameGeneration ||
      known.function >= ctx->functionCount)
    return -1;
  return known.function;
}

// Makes every remembered name resolution stale (see nameGeneration). A
// generation that comes round again after 2^32 changes starts a clean memory.
inline void NoteNamesChanged(InterpContext* ctx) {
  for (OperatorOfInstruction& slot : ctx->operatorsOfInstructions) slot = OperatorOfInstruction{};
  if (++ctx->nameGeneration == 0) {
    for (ResolvedName& slot : ctx->resolvedNames) slot = ResolvedName{};
    ctx->writeHooks = HookRecordMemory{};
    ctx->bufferingHooks = HookRecordMemory{};
    ctx->nameGeneration = 1;
  }
}

// --- Creation -------------------------------------------------------------

int GetContextHeaderSize();
// Lays out a context in `block` of `size` bytes and stores it in *ctx.
int InitEngine(void* block, int64_t size, InterpContext** ctx);
// The same, with areas optionally placed in further blocks. Every area is
// addressed relative to the context, so the further blocks must lie above the
// first one; *used receives the number of blocks used, negated when a block
// was offered and passed over.
int InitEngineInBlocks(void* const blocks[], const int64_t sizes[], int count,
                       InterpContext** ctx, int* used);
// Disabled in this engine: always 600, touches nothing.
using AreaAllocateFn = void* (*)(size_t bytes);
using AreaReleaseFn = void (*)(void* area);
int InitEngineSeparate(int typeWords, int dataUnits, int heapCells, int codeUnits,
                       InterpContext* ctx, AreaAllocateFn allocate, AreaReleaseFn release);
void ReleaseSeparateAreas(InterpContext* ctx, AreaReleaseFn release);

// --- Moving and growing the block ---------------------------------------
// The host moves the block with a plain copy (positions are offsets); after
// copying it into a larger block it calls AttachContext with the new size and
// the status that ran out of room as the mode, so that the exhausted area gets
// the new space. Any other mode lays the areas out afresh.
//
// The modes: 1 and 2 give the room to the type stack, 3 and 4 to the data
// stack, 5 to the heap, 6 and 205 to the code area (the function table lives
// there), 185 to the two stacks, whose free parts the compiler uses; any
// other mode lays the areas out afresh. A layout that would shrink an area
// is not applied: the areas keep their sizes.
void DetachContext(InterpContext* ctx);
void AttachContext(InterpContext* ctx, int64_t newSize, int mode);
// A host that can grow the block no further sets this before it repeats the
// failed operation one last time, and clears it afterwards: the operation
// then reports its memory status as an error instead of answering it. The
// virtual machine clears it itself when a try handler (or a class method)
// took that error and the code went on: a memory status it answers after
// that comes from a later instruction, and the host may try again.
void SetGrowthRefused(InterpContext* ctx, bool refused);
// The largest block the host will grow to (the engine's largest unless
// set). A request of known size that would not fit even there is refused at
// once with 109 "Object too large", instead of after the host has grown the
// block to its end.
void SetLargestBlock(InterpContext* ctx, int64_t bytes);
// What an operation answers when it needs `units` free units on the data
// stack and finds fewer: 3, with the block size that would hold them noted
// in roomWanted, so that the host grows straight to it; 109 when not even
// the host's largest block would, all other areas kept as they are.
int LackOfDataRoom(InterpContext* ctx, int64_t units);
// Whether `units` more units fit on the data stack.
inline bool HasDataRoom(const InterpContext* ctx, int64_t units) {
  return ctx->dataUsed + units <= ctx->dataCapacity;
}
// The same for a heap block that no free run holds, which `growth` more heap
// cells would give one: 5, or 109 when a heap of `leastCells` cells, fewer
// than no heap can hold it in (the blocks in use, which never move, and the
// new one), does not fit the host's largest block.
int LackOfHeapRoom(InterpContext* ctx, int64_t leastCells, int64_t growth);
// Total bytes the areas reach to (end of the code area) from the block start.
int64_t UsedBlockExtent(InterpContext* ctx);

// --- Resets -------------------------------------------------------------
void SweepHeapKeepGlobals(InterpContext* ctx);
// Writes the base frame of the command line; 1 when the type stack has no
// room for its words (nothing is changed then).
int ResetToBaseFrame(InterpContext* ctx);
int ResetEngine(InterpContext* ctx, bool full);
void ResetStacks(InterpContext* ctx);

// --- Host setters and getters -------------------------------------------
void SetClockCallback(InterpContext* ctx, ClockFn clock, void* data, int stride);
void SetTaskSwitchCallback(InterpContext* ctx, TaskSwitchFn callback, int argument);
void* SetBreakPollCallback(InterpContext* ctx, BreakPollFn poll, void* data);
// The host's way of taking back the pages of a large value the engine has
// moved off the data stack (null: none); see RoomReleaseFn.
void SetRoomReleaseCallback(InterpContext* ctx, RoomReleaseFn release, void* data);
void SetContextResolver(InterpContext* ctx, ContextResolverFn resolver, void* data);
void EnableProfiling(InterpContext* ctx, bool allowed);
void SetHostSettings(InterpContext* ctx, int level, bool flag);
int GetOptimizationLevel(InterpContext* ctx);
bool GetHostFlag(InterpContext* ctx);
void SetPrivateAccess(InterpContext* ctx, bool allowed);
bool GetPrivateAccess(InterpContext* ctx);
void SetCopyTables(InterpContext* ctx, bool flag);
void SetHostPredicate(InterpContext* ctx, HostPredicateFn callback, void* data);
bool QueryHostPredicate(InterpContext* ctx, int a, int b);
void SetVerbatimMarkers(InterpContext* ctx, const char* open, const char* close, bool isOutput);
void SetDisplayFormat(InterpContext* ctx, char letter, int digits, char imaginaryLetter,
                      bool loose, int width, bool flag);
void GetDisplayFormat(InterpContext* ctx, char* letter, int* digits, char* imaginaryLetter,
                      bool* loose, int* width, bool* flag);
const char* GetDefaultExtension(InterpContext* ctx, char kind);
void SetDefaultExtension(InterpContext* ctx, char kind, const char* text);
void* GetCurrentTaskRecord(InterpContext* ctx);

}  // namespace oxe
