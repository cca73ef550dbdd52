// References to variables and to elements inside them: pushing one, finding
// the element it designates again, resolving it to a copy.
#include "engine/indexing/references.h"

#include <cstring>

#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frame_records.h"
#include "engine/values/heap.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"

namespace oxe {
namespace {


int32_t* Words(InterpContext* ctx, int depth) {
  return static_cast<int32_t*>(PayloadAtDepth(ctx, depth));
}

// The word that names the variable's block, found from the reference's
// location words; null when they name nothing valid.
int32_t* BlockWord(InterpContext* ctx, const int32_t* ref) {
  if (ref[kRefLocation] == kRefInTypeStack) {
    const int32_t at = ref[kRefSlot];
    if (at < 0 || at >= ctx->typeTop) return nullptr;
    return TypeStack(ctx) + at;
  }
  if (ref[kRefLocation] == kRefInFunctionEntry) {
    const int32_t entry = ref[kRefSlot];
    if (entry < 0 || entry >= ctx->functionCount) return nullptr;
    return FunctionEntry(ctx, entry) + 2;  // the entry's code word holds the block
  }
  return nullptr;
}

uint32_t ReferencedBlockCells(InterpContext* ctx, int32_t block) {
  uint32_t header;
  std::memcpy(&header, HeapBase(ctx) + block - 1, sizeof header);
  return header & kHeapSizeMask;
}

}  // namespace

bool IsReference(InterpContext* ctx, int depth) {
  const ValueEntry* v = EntryAtDepth(ctx, depth);
  return v->flags == VAL_REF && v->size == kReferenceUnits && v->aux == 0;
}

int32_t* ReferenceBlockWord(InterpContext* ctx, int depth) {
  return BlockWord(ctx, Words(ctx, depth));
}

int FindDesignated(InterpContext* ctx, int depth, Designated* out) {
  int32_t* ref = Words(ctx, depth);
  int32_t* word = BlockWord(ctx, ref);
  if (word == nullptr) return kIllegal;
  // The variable may have been stored into since the reference was taken,
  // and now hold a scalar in its cell.
  if (const int status = MaterializeCell(ctx, word)) return status;
  const int32_t block = *word;
  if ((block <= 0 || block >= ctx->heapCells) && ref[kRefCreate] != 0 && ref[kRefOffset] == 0) {
    // A variable that the assignment is to create: an open empty list until
    // the first edit that succeeds gives it a cell.
    static uint64_t nothing = 0;
    *out = Designated{};
    out->flags = VAL_LIST;
    out->aux = LIST_PLAIN;
    out->payload = reinterpret_cast<unsigned char*>(&nothing);
    out->block = 0;
    out->variable = ref[kRefVariable];
    ref[kRefBlock] = 0;
    ref[kRefOpen] = 1;
    return kOk;
  }
  if (block <= 0 || block >= ctx->heapCells) return kIllegal;
  ref[kRefBlock] = block;
  const int64_t cells = ReferencedBlockCells(ctx, block);
  const int32_t offset = ref[kRefOffset];
  if (offset < 0 || offset + int64_t{kRecordCells} > cells) return kIllegal;
  const auto* record = reinterpret_cast<unsigned char*>(HeapBase(ctx) + block + offset);
  ListElementHeader h;
  std::memcpy(&h, record, sizeof h);
  if (h.size < 0 || offset + int64_t{kRecordCells} + h.size > cells) return kIllegal;
  out->flags = h.flags;
  out->size = h.size;
  out->aux = h.aux;
  out->payload = const_cast<unsigned char*>(record) + 8 * kRecordCells;
  out->block = block;
  out->offset = offset;
  out->variable = ref[kRefVariable];
  return kOk;
}

void MoveReference(InterpContext* ctx, int depth, const Designated& cell,
                   const unsigned char* record) {
  const auto* start = reinterpret_cast<const unsigned char*>(HeapBase(ctx) + cell.block);
  Words(ctx, depth)[kRefOffset] = static_cast<int32_t>((record - start) / 8);
}

int PushReference(InterpContext* ctx, int variable, bool create) {
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity)
    return RaiseDetailedError(ctx, kStackOverflow2, variable, 0, -1, nullptr);
  if (int64_t{ctx->dataUsed} + kReferenceUnits > ctx->dataCapacity)
    return RaiseDetailedError(ctx, kDataOverflow2, variable, 0, -1, nullptr);
  int32_t* slot = FindVariableSlot(ctx, variable, false);
  if (slot == nullptr) return kIllegal;
  // A reference names the variable's block: a scalar held in its cell gets
  // one (the value is the same; a refusal leaves the cell as it was).
  if (const int status = MaterializeCell(ctx, slot)) return status;
  // Only a block holding a link (a reference record) leads elsewhere.
  int32_t* word = slot;
  if (*slot > 0 && *slot < ctx->heapCells) {
    int32_t flags;
    std::memcpy(&flags, HeapBase(ctx) + *slot, sizeof flags);
    if (flags & VAL_REF) word = FindVariableSlot(ctx, variable, true);
    if (word == nullptr) return kIllegal;
  }
  int32_t location = kRefInTypeStack;
  int32_t where = static_cast<int32_t>(slot - TypeStack(ctx));
  if (word != slot) {
    // A global or persistent variable: its value lives with a function-table
    // entry, named by index so that it survives redistribution of the areas.
    location = kRefInFunctionEntry;
    where = static_cast<int32_t>((word - 2 - FunctionEntry(ctx, 0)) / 4);
  }
  int32_t block = *word;
  int32_t open = 0;
  if (block <= 0 || block >= ctx->heapCells) {
    if (!create) return RaiseDetailedError(ctx, kUndefinedVariable, variable, 0, -1, nullptr);
    // The variable is not created yet: the first edit that succeeds creates
    // it, so that a failing assignment leaves it undefined.
    block = 0;
    open = 1;
  } else if (create) {
    // A value without data ([], {}, a new global) takes the type that the
    // assignment needs, as a created one does.
    ListElementHeader h;
    std::memcpy(&h, HeapBase(ctx) + block, sizeof h);
    open = h.size == 0 ? 1 : 0;
  }
  const int32_t words[2 * kReferenceUnits] = {create ? 1 : 0, location, where, block, 0,
                                              open, variable, 0};
  std::memcpy(DataStack(ctx) + ctx->dataUsed, words, sizeof words);
  ctx->dataUsed += kReferenceUnits;
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {VAL_REF, kReferenceUnits, 0};
  ctx->typeTop += kEntryWords;
  return kOk;
}

int ResolveReference(InterpContext* ctx) {
  const ValueEntry* top = EntryAtDepth(ctx, 0);
  if (IsBlob(top->flags) && top->aux == BLOB_BOUND_CALL) return kNotSupported;
  if (!IsReference(ctx, 0)) return kOk;
  Designated e;
  if (const int status = FindDesignated(ctx, 0, &e)) return status;
  // The reference's own units are given back first.
  if (int64_t{ctx->dataUsed} - kReferenceUnits + e.size > ctx->dataCapacity) return kDataOverflow;
  ctx->typeTop -= kEntryWords;
  ctx->dataUsed -= kReferenceUnits;
  std::memcpy(DataStack(ctx) + ctx->dataUsed, e.payload, 8 * size_t(e.size));
  ctx->dataUsed += e.size;
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {e.flags, e.size, e.aux};
  ctx->typeTop += kEntryWords;
  return kOk;
}

int GetIndexedClassId(InterpContext* ctx, int depth) {
  int32_t flags, aux;
  if (IsReference(ctx, depth)) {
    Designated e;
    if (FindDesignated(ctx, depth, &e) != kOk) return 0;
    flags = e.flags, aux = e.aux;
  } else {
    const ValueEntry* v = EntryAtDepth(ctx, depth);
    flags = v->flags, aux = v->aux;
  }
  if (!IsListFamily(flags)) return 0;
  return aux < 0 || aux > LIST_FIELD_VALUES ? aux : 0;
}

int GetIndexedBlobKind(InterpContext* ctx, int depth) {
  if (IsReference(ctx, depth)) {
    Designated e;
    if (FindDesignated(ctx, depth, &e) != kOk) return 0;
    return IsBlob(e.flags) ? e.aux : 0;
  }
  return EntryAtDepth(ctx, depth)->aux;
}

}  // namespace oxe
