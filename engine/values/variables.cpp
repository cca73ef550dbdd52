#include "engine/values/variables.h"

#include <cstring>

#include "base/number_format.h"
#include "base/strings.h"
#include "engine/arguments/args.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/vm/scalar_variables.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "engine/descriptors/fd.h"
#include "engine/vm/vm_calls.h"

namespace oxe {
namespace {


// A variable's block: the value record (two cells), then the payload.
// A link block: the record {8, 4, 0, 0}, then eight payload words of which
// word 1 says that word 2 is a function-table entry and word 6 names the
// local (for messages).
constexpr int kLinkPayloadUnits = 4;
constexpr int32_t kLinkToEntry = 1;
constexpr int kLinkKindWord = 1;
constexpr int kLinkEntryWord = 2;
constexpr int kLinkLocalWord = 6;
constexpr int kMaxTracebackFrames = 1000000;

struct Record {
  int32_t flags, size, aux, spare;
};

// Loads and stores are the commonest instructions: the heap and the frames
// are addressed here directly rather than through the out-of-line accessors.
bool IsBlock(InterpContext* ctx, int32_t block) { return block > 0 && block < ctx->heapCells; }

uint64_t* Cells(InterpContext* ctx, int32_t block) { return HeapBase(ctx) + block; }

Record ReadVariableRecord(InterpContext* ctx, int32_t block) {
  Record r;
  std::memcpy(&r, Cells(ctx, block), sizeof r);
  return r;
}

// The body size of a block, from the first word of its header cell.
int32_t VariableBlockCells(InterpContext* ctx, int32_t block) {
  uint32_t header;
  std::memcpy(&header, Cells(ctx, block - 1), sizeof header);
  return static_cast<int32_t>(header & kHeapSizeMask);
}

void PopTop(InterpContext* ctx) {
  ctx->typeTop -= kEntryWords;
  ctx->dataUsed -= TypeStack(ctx)[ctx->typeTop + 1];
}

// The function-table entry a link block names, or -1 when the block is no
// link (or a malformed one).
int LinkedEntry(InterpContext* ctx, int32_t block) {
  if (!IsBlock(ctx, block) || VariableBlockCells(ctx, block) < kVariableRecordCells + kLinkPayloadUnits) return -1;
  const Record r = ReadVariableRecord(ctx, block);
  if ((r.flags & VAL_REF) == 0 || r.size != kLinkPayloadUnits) return -1;
  int32_t words[2 * kLinkPayloadUnits];
  std::memcpy(words, Cells(ctx, block) + kVariableRecordCells, sizeof words);
  if (words[kLinkKindWord] != kLinkToEntry) return -1;
  const int32_t* entry = FunctionEntryAt(ctx, words[kLinkEntryWord]);
  return entry != nullptr && IsVariableEntry(entry) ? words[kLinkEntryWord] : -1;
}

[[gnu::always_inline]] inline int32_t* SlotOf(InterpContext* ctx, int index) {
  const int frame = VariableFrameOf(ctx);
  if (frame < 0) return nullptr;
  int32_t* f = TypeStack(ctx) + frame;
  if (index < 0 || index >= f[kFrameLocalCount]) return nullptr;
  return SlotWord(f, index);
}

// The word that names the value's block: the slot itself, or, for a local
// declared global or persistent, the shared word of the entry its link
// names; null for a malformed link.
[[gnu::always_inline]] inline int32_t* OperativeWord(InterpContext* ctx, int32_t* slot) {
  const int32_t block = *slot;
  if (!IsBlock(ctx, block)) return slot;
  int32_t flags;
  std::memcpy(&flags, Cells(ctx, block), sizeof flags);
  if ((flags & VAL_REF) == 0) return slot;
  const int entry = LinkedEntry(ctx, block);
  return entry < 0 ? nullptr : FunctionEntry(ctx, entry) + kEntryCode;
}

// Scalars, the common case, are copied without a call.
void CopyUnits(uint64_t* to, const uint64_t* from, int32_t units) {
  if (units == 1) *to = *from;
  else std::memcpy(to, from, 8 * size_t(units));
}

int Undefined(InterpContext* ctx, int index) {
  return RaiseDetailedError(ctx, kUndefinedVariable, index, 0, -1, nullptr);
}

// Where a frame keeps the names of its variables, checked against the area
// that holds them; null when it keeps none.
const char* NameTable(InterpContext* ctx, int frame, int count) {
  const int32_t* f = FrameAt(ctx, frame);
  const int32_t at = f[kFrameNamesAt];
  const int64_t bytes = int64_t{count} * kLocalNameBytes;
  if (at == 0) {
    const int64_t word = frame + SlotOffset(f[kFrameInlineNameCount]);
    if (4 * word + bytes > 4 * int64_t{ctx->typeCapacity}) return nullptr;
    return reinterpret_cast<const char*>(TypeStack(ctx) + word);
  }
  if (at > 0) {
    if (2 * int64_t{at} + bytes > 2 * int64_t{ctx->codeSize}) return nullptr;
    return reinterpret_cast<const char*>(CodeArea(ctx) + at);
  }
  if (at == -1) return nullptr;
  if (-int64_t{at} + bytes > 8 * int64_t{ctx->dataCapacity}) return nullptr;
  return reinterpret_cast<const char*>(DataStack(ctx)) - int64_t{at};
}

// `clear` matches a text to a stored name on at most 32 characters.
bool NameMatches(const char* name, const char* text, int length) {
  const int compared = length < kLocalNameBytes ? length : kLocalNameBytes;
  if (std::memcmp(name, text, compared) != 0) return false;
  return compared == kLocalNameBytes || name[compared] == '\0';
}

bool HasCallerInCode(const int32_t* frame) {
  return frame[kFrameCallerSegment] != 0 && frame[kFrameBackLink] >= 0;
}

// "-> lib/Class::name;line" for a frame of named or inline code.
void PrintTracebackLine(InterpContext* ctx, const int32_t* frame) {
  char line[192];
  const int size = sizeof line;
  int pos = 0;
  const int index = frame[kFrameFunctionIndex];
  AppendCString(line, &pos, "-> ", size);
  const char* text = nullptr;
  int length = 0;
  if (index == -2) {
    AppendCString(line, &pos, "(inline)", size);
  } else {
    const int32_t* entry = FunctionEntryAt(ctx, index);
    const int library = entry != nullptr ? OwnerLibrary(entry) : 0;
    if (library != 0 && GetFunctionName(ctx, library, &text, &length) == kOk) {
      AppendBytes(line, &pos, text, length, size);
      AppendCString(line, &pos, HasOwnerFlag(entry, kPrivateFunctionBit) ? "/." : "/", size);
    }
    const int classKey = frame[kFrameClassKey];
    if (classKey != 0) {
      if (classKey < 0 && GetIdentifierText(ctx, classKey, &text, &length) == kOk) {
        AppendBytes(line, &pos, text, length, size);
      } else if (const char* native = classKey > 0 ? GetClassNameOfKind(ctx, classKey) : nullptr) {
        AppendCString(line, &pos, native, size);
      }
      AppendCString(line, &pos, "::", size);
    }
    if (GetFunctionName(ctx, index, &text, &length) == kOk) AppendBytes(line, &pos, text, length, size);
  }
  AppendCString(line, &pos, ";", size);
  FormatInt32Decimal(line, &pos, frame[kFrameCurrentLine], false, 0, false, false, false, 1, size);
  WriteToFd(ctx, kFdError, line, pos);
  WriteNewlineToFd(ctx, kFdError);
}

void PrintRecursion(InterpContext* ctx, int repeats) {
  char line[48];
  int pos = 0;
  FormatInt32Decimal(line, &pos, repeats + 1, false, 0, false, false, false, 1, sizeof line);
  AppendCString(line, &pos, " recursive calls", sizeof line);
  WriteToFd(ctx, kFdError, line, pos);
  WriteNewlineToFd(ctx, kFdError);
}

// The error is shown at the outermost hidden function's call, naming that
// function, so that nothing of its implementation shows.
int HideImplementation(InterpContext* ctx, int start) {
  int hidden = -1;
  HiddenFunctionTest isHidden;
  for (int frame = ctx->currentFrame; frame >= 0; frame = PreviousFrame(ctx, frame)) {
    const int32_t* f = FrameAt(ctx, frame);
    if (f[kFrameCallerSegment] == 0) break;
    if (isHidden(ctx, f[kFrameFunctionIndex])) hidden = frame;
  }
  if (hidden < 0) return start;
  const int below = PreviousFrame(ctx, hidden);
  if (below >= 0) {
    ctx->errorFunction = FrameAt(ctx, below)[kFrameFunctionIndex];
    ctx->errorLine = FrameAt(ctx, below)[kFrameCurrentLine];
  }
  const int index = FrameAt(ctx, hidden)[kFrameFunctionIndex];
  const char* text = nullptr;
  int length = 0;
  if (index == -2) SetErrorFunctionName(ctx, "(inline)", -1);
  else if (index < 0 || GetFunctionName(ctx, index, &text, &length) != kOk) SetErrorFunctionName(ctx, nullptr, 0);
  else SetErrorFunctionName(ctx, text, length);
  return hidden;
}

// Whether the general store keeps a real scalar in its cell; off, it takes
// a block as the older form did (for checks that compare the two forms).
bool scalarsHeldInCells = true;

}  // namespace

void SetScalarsHeldInCells(bool held) { scalarsHeldInCells = held; }

int VariableFrame(InterpContext* ctx) {
  int frame = ctx->currentFrame;
  while (frame >= 0 && FrameAt(ctx, frame)[kFrameLocalCount] <= 0) frame = PreviousFrame(ctx, frame);
  return frame;
}

int32_t* FindVariableSlot(InterpContext* ctx, int index, bool followLinks) {
  int32_t* slot = SlotOf(ctx, index);
  if (slot == nullptr || !followLinks) return slot;
  return OperativeWord(ctx, slot);
}

int MaterializeCell(InterpContext* ctx, int32_t* word) {
  if (*word != kSlotHeldScalar) return kOk;
  int32_t block = 0;
  if (const int status = AllocHeapCells(ctx, kVariableRecordCells + 1, &block)) return status;
  CopyHeldScalar(word, Cells(ctx, block));
  *word = block;
  return kOk;
}

int LoadVariable(InterpContext* ctx, int index) {
  int32_t* slot = SlotOf(ctx, index);
  const int32_t* word = slot != nullptr ? OperativeWord(ctx, slot) : nullptr;
  if (word == nullptr) return kIllegal;
  const int32_t block = *word;
  const bool held = block == kSlotHeldScalar;
  if (!held && !IsBlock(ctx, block)) return Undefined(ctx, index);
  const Record r = held ? Record{VAL_REAL, 1, 1, 0} : ReadVariableRecord(ctx, block);
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity)
    return RaiseDetailedError(ctx, kStackOverflow2, index, 0, -1, nullptr);
  if (int64_t{ctx->dataUsed} + r.size >= ctx->dataCapacity)
    return RaiseDetailedError(ctx, kDataOverflow2, index, 0, -1, nullptr);
  if (held) std::memcpy(DataStack(ctx) + ctx->dataUsed, HeldScalarBytes(word), 8);
  else CopyUnits(DataStack(ctx) + ctx->dataUsed, Cells(ctx, block) + kVariableRecordCells, r.size);
  ctx->dataUsed += r.size;
  int32_t* entry = TypeStack(ctx) + ctx->typeTop;
  entry[0] = r.flags;
  entry[1] = r.size;
  entry[2] = r.aux;
  ctx->typeTop += kEntryWords;
  return kOk;
}

int StoreVariable(InterpContext* ctx, int index) {
  int32_t* slot = SlotOf(ctx, index);
  int32_t* word = slot != nullptr ? OperativeWord(ctx, slot) : nullptr;
  if (word == nullptr) return kIllegal;
  const ValueEntry* top = EntryAtDepth(ctx, 0);
  if (top->flags == VAL_VOID) {
    PopTop(ctx);
    return kOk;
  }
  if (IsListFamily(top->flags) && top->aux == LIST_FIELD_VALUES) {
    int count = 0;
    GetListArg(ctx, 0, &count, nullptr);
    if (count != 1) return kFreeListAssignment;
    if (const int status = ExpandList(ctx, &count)) return status;
    word = FindVariableSlot(ctx, index, true);
  }
  const ValueEntry value = *EntryAtDepth(ctx, 0);
  // A real scalar goes into the cell of an own local that holds no block:
  // nothing to take, nothing to give up. (A global's or persistent's shared
  // word, reached through a link, always names a block.)
  if (word == slot && !IsBlock(ctx, *word) && value.flags == VAL_REAL && value.size == 1 && value.aux == 1 &&
      scalarsHeldInCells) {
    double x;
    std::memcpy(&x, DataStack(ctx) + ctx->dataUsed - 1, sizeof x);
    HoldScalar(word, x);
    PopTop(ctx);
    return kOk;
  }
  const int64_t cells = int64_t{kVariableRecordCells} + value.size;
  int32_t block = *word;
  if (!IsBlock(ctx, block) || VariableBlockCells(ctx, block) != cells) {
    // The new block is taken before the old one is given up, so that a
    // refusal leaves the variable as it was.
    int32_t fresh = 0;
    if (cells > kHeapSizeMask) return kObjectTooLarge;
    if (const int status = AllocHeapCells(ctx, static_cast<int>(cells), &fresh)) return status;
    word = FindVariableSlot(ctx, index, true);
    if (IsBlock(ctx, *word)) FreeHeapCell(ctx, *word);
    *word = fresh;
    block = fresh;
  } else {
    // Written over in place: a list it held is gone as if freed.
    uint32_t header;
    std::memcpy(&header, HeapBase(ctx) + block - 1, sizeof header);
    if (HeldValueIsList(ctx, block, header)) ++ctx->listGeneration;
  }
  uint64_t* cell = Cells(ctx, block);
  const Record r{value.flags, value.size, value.aux, 0};
  std::memcpy(cell, &r, sizeof r);
  MoveTopPayload(ctx, cell + kVariableRecordCells, value.size);
  PopTop(ctx);
  return kOk;
}

int ClearVariable(InterpContext* ctx, int index) {
  int32_t* slot = FindVariableSlot(ctx, index, false);
  if (slot == nullptr) return kIllegal;
  const int entry = IsBlock(ctx, *slot) ? LinkedEntry(ctx, *slot) : -1;
  if (entry >= 0) {
    int32_t* shared = FunctionEntry(ctx, entry) + kEntryCode;
    if (IsBlock(ctx, *shared)) FreeHeapCell(ctx, *shared);
    *shared = -1;
  }
  if (IsBlock(ctx, *slot)) FreeHeapCell(ctx, *slot);
  *slot = -1;
  return kOk;
}

int IsVariableDefined(InterpContext* ctx, int index) {
  const int32_t* word = FindVariableSlot(ctx, index, true);
  if (word == nullptr) return kIllegal;
  return PushLogicalScalar(ctx, *word == kSlotHeldScalar || IsBlock(ctx, *word));
}

int StepVariable(InterpContext* ctx, int index, double step) {
  int32_t* word = FindVariableSlot(ctx, index, true);
  if (word == nullptr) return kIllegal;
  const int32_t block = *word;
  if (block == kSlotHeldScalar) {
    HoldScalar(word, ReadHeldScalar(word) + step);
    return kOk;
  }
  if (!IsBlock(ctx, block)) return Undefined(ctx, index);
  const Record r = ReadVariableRecord(ctx, block);
  if (!IsPlainNumeric(r.flags)) return RaiseDetailedError(ctx, kWrongVarType, index, 0, -1, nullptr);
  // The real plane: every unit of a real matrix, the first half of a complex one.
  const int32_t elements = IsComplexFlag(r.flags) ? r.size / 2 : r.size;
  unsigned char* data = reinterpret_cast<unsigned char*>(GetHeapCell(ctx, block) + kVariableRecordCells);
  for (int32_t i = 0; i < elements; ++i) {
    double x;
    std::memcpy(&x, data + 8 * size_t(i), 8);
    x += step;
    std::memcpy(data + 8 * size_t(i), &x, 8);
  }
  return kOk;
}

int DeclareGlobalVariable(InterpContext* ctx, int index, int key) {
  if (FindVariableSlot(ctx, index, false) == nullptr) return kIllegal;
  const char* names = nullptr;
  int count = 0;
  GetVariableTable(ctx, &names, &count);
  if (names == nullptr || index >= count) return kIllegal;
  char name[kLocalNameBytes];
  std::memcpy(name, names + int64_t{index} * kLocalNameBytes, kLocalNameBytes);
  int id = 0;
  if (const int status = InternIdentifier(ctx, name, StoredNameLength(name), kMaxNameLength, &id))
    return status;
  int entry = -1;
  for (int i = 0; i < ctx->functionCount && entry < 0; ++i) {
    const int32_t* e = FunctionEntry(ctx, i);
    if (IsVariableEntry(e) && e[kEntryOwner] == id && e[kEntryQualifier] == key) entry = i;
  }
  if (entry < 0) return kIllegal;

  // Both blocks are taken before anything changes, so that a refusal leaves
  // the local and the global as they were.
  int32_t link = 0;
  if (const int status = AllocHeapCells(ctx, kVariableRecordCells + kLinkPayloadUnits, &link)) return status;
  int32_t empty = 0;
  const bool firstDeclaration = !IsBlock(ctx, FunctionEntry(ctx, entry)[kEntryCode]);
  if (firstDeclaration) {
    if (const int status = AllocHeapCells(ctx, kVariableRecordCells, &empty)) {
      FreeHeapCell(ctx, link);
      return status;
    }
    const Record r{VAL_REAL, 0, 0, 0};
    std::memcpy(GetHeapCell(ctx, empty), &r, sizeof r);
    FunctionEntry(ctx, entry)[kEntryCode] = empty;
  }
  uint64_t* cells = GetHeapCell(ctx, link);
  const Record r{VAL_REF, kLinkPayloadUnits, 0, 0};
  std::memcpy(cells, &r, sizeof r);
  int32_t words[2 * kLinkPayloadUnits] = {};
  words[kLinkKindWord] = kLinkToEntry;
  words[kLinkEntryWord] = entry;
  words[kLinkLocalWord] = index;
  std::memcpy(cells + kVariableRecordCells, words, sizeof words);
  int32_t* slot = FindVariableSlot(ctx, index, false);
  if (IsBlock(ctx, *slot)) FreeHeapCell(ctx, *slot);
  *slot = link;
  return kOk;
}

int clear(InterpContext* ctx, int nargin) {
  const char* names = nullptr;
  int count = 0;
  GetVariableTable(ctx, &names, &count);
  if (nargin <= 0) {
    for (int i = 0; i < count; ++i) ClearVariable(ctx, i);
    return kOk;
  }
  // Every argument is checked before any is narrowed in place, so that a
  // refusal leaves them all as they were.
  for (int depth = 0; depth < nargin; ++depth)
    if (!IsString(ctx, depth)) return kWrongType;
  for (int depth = nargin - 1; depth >= 0; --depth) {
    // A string that bytes cannot hold names no variable: narrowed, it could
    // spell another one.
    const bool isName = IsByteStringArgLossless(ctx, depth);
    char* text = nullptr;
    int length = 0;
    if (const int status = GetByteStringInPlace(ctx, depth, &text, &length)) return status;
    if (nargin == 1 && length >= 2 && text[0] == '-' && text[1] == 'f') {
      if (IsInFunction(ctx)) return kBadContext;
      const auto drop = VmServices().DeleteFunctionCode;
      if (drop == nullptr) return kNotSupported;
      for (int i = 0; i < ctx->functionCount; ++i)
        if (IsFunctionEntry(FunctionEntry(ctx, i))) drop(ctx, i);
      break;
    }
    if (!isName) continue;
    GetVariableTable(ctx, &names, &count);
    for (int i = 0; i < count; ++i) {
      if (NameMatches(names + int64_t{i} * kLocalNameBytes, text, length)) {
        ClearVariable(ctx, i);
        break;
      }
    }
  }
  DeleteValues(ctx, 0, nargin);
  return kOk;
}

void GetVariableTable(InterpContext* ctx, const char** names, int* count) {
  *names = nullptr;
  *count = 0;
  int frame = ctx->currentFrame;
  const bool baseFrameBelow = ctx->typeTop >= kFrameHeaderWords && TypeStack(ctx)[kFrameCallerSegment] == kBaseFrameMark;
  if (frame < 1 && baseFrameBelow) {
    frame = 0;
  } else {
    while (frame >= 0 && FrameAt(ctx, frame)[kFrameLocalCount] < 1) frame = PreviousFrame(ctx, frame);
    if (frame < 0) return;
  }
  const int n = FrameAt(ctx, frame)[kFrameLocalCount];
  *names = n > 0 ? NameTable(ctx, frame, n) : nullptr;
  if (n > 0 && *names == nullptr) return;
  *count = n;
}

int GetVariableListKind(InterpContext* ctx, int index) {
  const int32_t* word = FindVariableSlot(ctx, index, true);
  if (word == nullptr || !IsBlock(ctx, *word)) return 0;
  const Record r = ReadVariableRecord(ctx, *word);
  return IsListFamily(r.flags) ? r.aux : 0;
}

int GetVariableBlobKind(InterpContext* ctx, int index) {
  const int32_t* word = FindVariableSlot(ctx, index, true);
  if (word == nullptr || !IsBlock(ctx, *word)) return 0;
  const Record r = ReadVariableRecord(ctx, *word);
  return IsBlob(r.flags) ? r.aux : 0;
}

void PrintTraceback(InterpContext* ctx, int status) {
  int start = ctx->currentFrame;
  if (ctx->errorLocationFlag && start >= 0 && HasCallerInCode(FrameAt(ctx, start)))
    start = PreviousFrame(ctx, start);
  if (!ctx->privateAccess) start = HideImplementation(ctx, start);
  if (start < 0 || !HasCallerInCode(FrameAt(ctx, start))) {
    PrintError(ctx, status, false);
    return;
  }
  int frame = PreviousFrame(ctx, start);
  PrintError(ctx, status, false);
  int repeats = 0;
  int lastFunction = 0, lastLine = 0;
  bool first = true;
  for (int visited = 0; frame >= 0 && visited < kMaxTracebackFrames; ++visited) {
    const int32_t* f = FrameAt(ctx, frame);
    if (f[kFrameCallerSegment] == 0) break;
    const int function = f[kFrameFunctionIndex], line = f[kFrameCurrentLine];
    if (!first && function == lastFunction && line == lastLine) {
      ++repeats;
    } else {
      if (repeats > 0) PrintRecursion(ctx, repeats);
      repeats = 0;
      if (function >= 0 || function == -2) PrintTracebackLine(ctx, f);
    }
    first = false;
    lastFunction = function;
    lastLine = line;
    frame = PreviousFrame(ctx, frame);
  }
  if (repeats > 0) PrintRecursion(ctx, repeats);
}

int InspectVariable(InterpContext* ctx, int index, ValueEntry* entry,
                    const unsigned char** payload) {
  int32_t* slot = SlotOf(ctx, index);
  if (slot != nullptr && *slot == kSlotHeldScalar) {
    // The cell's double is only 4-byte aligned: a copy is handed out.
    static thread_local uint64_t copy;
    std::memcpy(&copy, HeldScalarBytes(slot), sizeof copy);
    if (entry) *entry = ValueEntry{VAL_REAL, 1, 1};
    if (payload) *payload = reinterpret_cast<const unsigned char*>(&copy);
    return 2;
  }
  if (slot == nullptr || !IsBlock(ctx, *slot)) return 0;
  const Record r = ReadVariableRecord(ctx, *slot);
  if (r.flags & VAL_REF) return LinkedEntry(ctx, *slot) >= 0 ? 1 : 0;
  if (entry) *entry = ValueEntry{r.flags, r.size, r.aux};
  if (payload) *payload = reinterpret_cast<const unsigned char*>(Cells(ctx, *slot) + kVariableRecordCells);
  return 2;
}

}  // namespace oxe
