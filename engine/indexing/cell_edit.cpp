// In-cell editing of variables' values through references.
#include "engine/indexing/cell_edit.h"

#include <algorithm>
#include <cstring>

#include "engine/context.h"
#include "engine/values/heap.h"
#include "engine/values/list_memory.h"
#include "engine/indexing/references.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {


int32_t* ReferenceWords(InterpContext* ctx, int depth) {
  return static_cast<int32_t*>(PayloadAtDepth(ctx, depth));
}

// A new block for a cell that needs `cells` cells: about half as large again,
// so that further growth finds room; the exact size when the heap has no
// room for that.
int AllocCellBlock(InterpContext* ctx, int64_t cells, int32_t* block) {
  if (cells > kHeapSizeMask) return kObjectTooLarge;
  const int64_t roomy = cells + cells / 2 + 2;
  if (roomy <= kHeapSizeMask && AllocHeapCells(ctx, static_cast<int>(roomy), block) == kOk)
    return kOk;
  return AllocHeapCells(ctx, static_cast<int>(cells), block);
}

// Points the variable's slot and the reference at a new block.
void Rehome(InterpContext* ctx, int refDepth, int32_t block) {
  int32_t* word = ReferenceBlockWord(ctx, refDepth);
  if (word != nullptr) *word = block;
  ReferenceWords(ctx, refDepth)[kRefBlock] = block;
}

// Records that begin past `offset` in `block` have moved by delta and the
// root list's size word reads `rootUnits`: what is remembered of the root
// list follows.
void FollowShift(InterpContext* ctx, int32_t block, int32_t offset, int32_t delta, int32_t rootUnits) {
  ListMemory& m = ctx->listMemory;
  if (ListMemoryHolds(ctx, m) && m.block == block) {
    m.units = rootUnits;
    if (m.last > offset) m.last += delta;
  }
  // A list inside the cell may have moved or grown.
  for (ListMemory& inner : ctx->innerListMemory)
    if (ListMemoryHolds(ctx, inner) && inner.block == block) inner.generation = 0;
  ReachedRecord& r = ctx->reachedRecord;
  if (r.generation != 0 && r.generation == ctx->listGeneration && r.block == block) {
    r.units = rootUnits;
    if (r.at > offset) r.at += delta;
  }
  FollowShiftInMarks(ctx, block, offset, delta, rootUnits);
}

// The run of empty records that ends the cell in `block` (see
// ReachedRecord), while what is remembered of the list at its root holds
// (its size word reads `rootUnits`): where it begins, or -1.
int64_t KnownEmptyRun(InterpContext* ctx, int32_t block, int32_t rootUnits) {
  const ReachedRecord* r = ReachedInList(ctx, block, rootUnits);
  return r != nullptr ? r->emptyFrom : -1;
}

// The same, looked for when not known: the cell's units from `recordEnd`
// (the end of a record) to `used` all zero make such a run. Only a run long
// enough to be worth the look is remembered.
int64_t EmptyRunFrom(InterpContext* ctx, int32_t block, const uint64_t* cell, int32_t rootUnits, int64_t recordEnd,
                     int64_t used) {
  constexpr int64_t kShortestRunLookedFor = 64;
  auto* r = const_cast<ReachedRecord*>(ReachedInList(ctx, block, rootUnits));
  if (r == nullptr) return -1;
  if (r->emptyFrom < 0) {
    if (used - recordEnd < kShortestRunLookedFor) return -1;
    int64_t k = used;
    while (k > recordEnd && cell[k - 1] == 0) --k;
    if (k != recordEnd) return -1;
    r->emptyFrom = static_cast<int32_t>(recordEnd);
  }
  return r->emptyFrom;
}

// The record that ended at `recordEnd` has grown (or shrunk) by delta: the
// run of empty records after it moves with it, or, when it was in the run,
// begins after it.
void FollowEmptyRun(InterpContext* ctx, int32_t block, int32_t rootUnits, int64_t recordEnd, int32_t delta) {
  auto* r = const_cast<ReachedRecord*>(ReachedInList(ctx, block, rootUnits));
  if (r == nullptr || r->emptyFrom < 0) return;
  r->emptyFrom = static_cast<int32_t>(recordEnd <= r->emptyFrom ? r->emptyFrom + delta : recordEnd + delta);
}

// The record at `offset`, inside the remembered list record at `list` (or
// that record itself), which ended at `listEnd`, grew by delta: the records
// that enclose the list grow with it, and what is remembered follows. Of
// the other lists inside the cell, one after the list moved, one that
// encloses it grew, one before it stayed, and one inside it is forgotten;
// so is the list itself unless `keepList` (its element records then stayed
// as many).
void GrowRememberedInnerList(InterpContext* ctx, int32_t block, uint64_t* cell, int32_t offset, int32_t list,
                             int64_t listEnd, int32_t delta, bool keepList) {
  AdjustEnclosingSizes(cell, list, delta);
  // As they were: the shift below forgets the lists inside the cell.
  ListMemory kept[kInnerListMemories];
  std::copy(std::begin(ctx->innerListMemory), std::end(ctx->innerListMemory), kept);
  FollowShift(ctx, block, offset, delta, ReadElementHeader(cell).size);
  for (int i = 0; i < kInnerListMemories; ++i) {
    ListMemory m = kept[i];
    if (!ListMemoryHolds(ctx, m) || m.block != block) continue;
    const int64_t mEnd = int64_t{m.offset} + kElementHeaderUnits + m.units;
    if (m.offset == list) {
      if (!keepList) continue;
      m.units += delta;
    } else if (m.offset >= listEnd) {
      m.offset += delta;
      if (m.last >= 0) m.last += delta;
    } else if (m.offset < list && list < mEnd) {
      m.units += delta;
      if (m.last > list) m.last += delta;
    } else if (mEnd > list) {
      continue;
    }
    ctx->innerListMemory[i] = m;
  }
}

// Adds delta to the size words of the records that enclose the record at
// `offset`. When that record is an element record of the list at the root
// of the block, known as the record last reached or as one of the group of
// the list's remembered last element (list_memory.h), the root is the only
// one, found without walking the list, and what is remembered follows the
// new size; when it is one of the group of the remembered last element of
// a list inside the cell, that list and the records down to it are, found
// without walking its elements; otherwise the records are walked and the
// memory is forgotten.
void AdjustEnclosing(InterpContext* ctx, int32_t block, uint64_t* cell, int32_t offset, int32_t delta) {
  bool rootOnly = IsReachedRecord(ctx, block, offset) && ctx->reachedRecord.units == ReadElementHeader(cell).size;
  int32_t group = 0, list = 0;
  if (!rootOnly && offset > 0 && InRememberedLastElement(ctx, block, offset, &group, &list)) {
    const ListElementHeader h = ReadElementHeader(cell + list);
    const int64_t end = list + kElementHeaderUnits + int64_t{h.size};
    int64_t at = group;
    while (at < offset && at < end) at += kElementHeaderUnits + int64_t{ReadElementHeader(cell + at).size};
    // (The list's size word still reads what is remembered of it.)
    if (at == offset && list > 0 && RememberedList(ctx, block, list, h.size) != nullptr) {
      // One of the last element's group of a list inside the cell (s.f{end + 1}
      // = v): that list and the records that enclose it grow, found by
      // walking down to it, not along its elements; what is remembered of it
      // follows.
      ListElementHeader grown = h;
      grown.size += delta;
      std::memcpy(cell + list, &grown, sizeof grown);
      GrowRememberedInnerList(ctx, block, cell, offset, list, end, delta, true);
      return;
    }
    rootOnly = at == offset;
  }
  if (rootOnly) {
    ListElementHeader root = ReadElementHeader(cell);
    root.size += delta;
    std::memcpy(cell, &root, sizeof root);
    FollowShift(ctx, block, offset, delta, root.size);
    return;
  }
  // A remembered list inside the cell that grew itself (an element
  // appended to it, which the append remembers anew): only the records down
  // to it grow, and the other lists remembered follow.
  for (const ListMemory& m : ctx->innerListMemory) {
    if (offset == 0 || delta < 0 || !ListMemoryHolds(ctx, m) || m.block != block || m.offset != offset ||
        ReadElementHeader(cell + offset).size != int64_t{m.units} + delta)
      continue;
    GrowRememberedInnerList(ctx, block, cell, offset, offset, int64_t{offset} + kElementHeaderUnits + m.units, delta,
                            false);
    return;
  }
  AdjustEnclosingSizes(cell, offset, delta);
  ForgetListMemory(ctx);
}

// Frees the block *block whose cell now lies in block `fresh`, which takes
// its place: what is remembered of the cell moves with it (freeing the old
// block would forget it).
void FreeMovedCell(InterpContext* ctx, int32_t* block, int32_t fresh) {
  const uint64_t generation = ctx->listGeneration;
  FreeHeapCell(ctx, *block);
  const bool listMoves = ctx->listMemory.block == *block && ctx->listMemory.generation == generation;
  bool innerMoves = false;
  for (const ListMemory& inner : ctx->innerListMemory)
    innerMoves = innerMoves || (inner.block == *block && inner.generation == generation);
  const bool reachedMoves = ctx->reachedRecord.block == *block && ctx->reachedRecord.generation == generation;
  // (Read while the generation is still the one they were made in.)
  ctx->listGeneration = generation;
  const bool marksMove = MoveMarks(ctx, *block, fresh);
  if (!(listMoves || innerMoves || reachedMoves || marksMove)) ForgetListMemory(ctx);
  if (listMoves) ctx->listMemory.block = fresh;
  for (ListMemory& inner : ctx->innerListMemory)
    if (inner.block == *block && inner.generation == generation) inner.block = fresh;
  if (reachedMoves) ctx->reachedRecord.block = fresh;
  *block = fresh;
}

}  // namespace

uint64_t* CellOf(InterpContext* ctx, int32_t block) { return HeapBase(ctx) + block; }

int MoveCellToRoomierBlock(InterpContext* ctx, int32_t* block, int64_t cells) {
  if (*block <= 0) return kIllegal;
  const int64_t used = kElementHeaderUnits + int64_t{ReadElementHeader(CellOf(ctx, *block)).size};
  if (cells < used) cells = used;
  if (cells > kHeapSizeMask) return kObjectTooLarge;
  int32_t fresh = 0;
  if (const int status = AllocCellBlock(ctx, cells, &fresh)) return status;
  std::memcpy(CellOf(ctx, fresh), CellOf(ctx, *block), 8 * size_t(used));
  FreeMovedCell(ctx, block, fresh);
  return kOk;
}

int64_t CellBlockCells(InterpContext* ctx, int32_t block) {
  return HeapHeaderAt(ctx, block - 1) & kHeapSizeMask;
}

void AdjustEnclosingSizes(uint64_t* cell, int32_t offset, int32_t delta) {
  int64_t at = 0;  // the record walked down from the root
  while (at != offset) {
    ListElementHeader h = ReadElementHeader(cell + at);
    // Only list-family records hold element records; a reference always
    // designates one of those, so anything else ends the walk.
    if (!IsListFamily(h.flags) || offset < at || offset >= at + kElementHeaderUnits + h.size) return;
    h.size += delta;
    std::memcpy(cell + at, &h, sizeof h);
    // The child record whose extent holds the target (sizes below are
    // still the old ones, except the target's own which is not read).
    int64_t child = at + kElementHeaderUnits;
    for (;;) {
      if (child == offset) break;
      const int32_t size = ReadElementHeader(cell + child).size;
      if (size < 0) return;
      const int64_t next = child + kElementHeaderUnits + size;
      if (offset < next) break;
      child = next;
    }
    at = child;
  }
}

void ShrinkCellBlock(InterpContext* ctx, int32_t block, int32_t cells) {
  const int64_t have = CellBlockCells(ctx, block);
  if (cells >= have) return;
  // The remainder needs a header cell of its own.
  HeapHeaderAt(ctx, block - 1) = static_cast<uint32_t>(cells) | kHeapInUseBit;
  uint64_t* rest = HeapBase(ctx) + block + cells;
  *rest = 0;
  *reinterpret_cast<uint32_t*>(rest) = static_cast<uint32_t>(have - cells - 1) & kHeapSizeMask;
  // The allocator's search starts at the first block that may be free.
  NoteFreeHeapHeader(ctx, block + cells);
}

int GrowRecordInBlock(InterpContext* ctx, int32_t* block, int32_t offset, int32_t n, int32_t gapAt) {
  if (n < 0 || *block <= 0) return kIllegal;
  uint64_t* cell = CellOf(ctx, *block);
  const ListElementHeader root = ReadElementHeader(cell);
  const ListElementHeader target = ReadElementHeader(cell + offset);
  const int64_t used = kElementHeaderUnits + int64_t{root.size};
  const int64_t needed = used + n;
  const int64_t recordEnd = offset + kElementHeaderUnits + int64_t{target.size};
  const int64_t gap = offset + kElementHeaderUnits + (gapAt < 0 ? target.size : gapAt);
  if (needed > kHeapSizeMask) return kObjectTooLarge;
  if (needed <= CellBlockCells(ctx, *block)) {
    const int64_t emptyFrom = EmptyRunFrom(ctx, *block, cell, root.size, recordEnd, used);
    if (emptyFrom >= 0 && emptyFrom <= gap) {
      // Everything from the gap on is zero units: moved, it reads the same
      // but for n more zero units at the end.
      std::memset(cell + used, 0, 8 * size_t(n));
    } else {
      std::memmove(cell + gap + n, cell + gap, 8 * size_t(used - gap));
    }
  } else {
    int32_t fresh = 0;
    if (const int status = AllocCellBlock(ctx, needed, &fresh)) return status;
    uint64_t* from = CellOf(ctx, *block);
    uint64_t* to = CellOf(ctx, fresh);
    std::memcpy(to, from, 8 * size_t(gap));
    std::memcpy(to + gap + n, from + gap, 8 * size_t(used - gap));
    FreeMovedCell(ctx, block, fresh);
    cell = to;
  }
  FollowEmptyRun(ctx, *block, root.size, recordEnd, n);
  ListElementHeader h = ReadElementHeader(cell + offset);
  h.size += n;
  std::memcpy(cell + offset, &h, sizeof h);
  AdjustEnclosing(ctx, *block, cell, offset, n);
  return kOk;
}

int GrowElementInCell(InterpContext* ctx, int refDepth, int32_t offset, int32_t n,
                      int32_t gapAt) {
  if (n < 0) return kIllegal;
  Designated e;
  if (const int status = FindDesignated(ctx, refDepth, &e)) return status;
  if (e.block == 0) return kIllegal;
  int32_t block = e.block;
  if (const int status = GrowRecordInBlock(ctx, &block, offset, n, gapAt)) return status;
  if (block != e.block) Rehome(ctx, refDepth, block);
  return kOk;
}

int ReplaceRecordInBlock(InterpContext* ctx, int32_t* block, int32_t offset, const ValueEntry& value,
                         const void* payload) {
  const int32_t size = ReadElementHeader(CellOf(ctx, *block) + offset).size;
  const int32_t delta = value.size - size;
  if (delta > 0)
    if (const int status = GrowRecordInBlock(ctx, block, offset, delta, -1)) return status;
  uint64_t* cell = CellOf(ctx, *block);
  if (delta < 0) {
    const int32_t rootUnits = ReadElementHeader(cell).size;
    const int64_t used = kElementHeaderUnits + int64_t{rootUnits};
    const int64_t end = offset + kElementHeaderUnits + int64_t{size};
    const int64_t emptyFrom = KnownEmptyRun(ctx, *block, rootUnits);
    if (emptyFrom >= 0 && emptyFrom <= end) {
      // What follows is zero units: moved back, it reads the same once the
      // units it comes to cover are zero.
      std::memset(cell + end + delta, 0, 8 * size_t(-delta));
    } else {
      std::memmove(cell + end + delta, cell + end, 8 * size_t(used - end));
    }
    FollowEmptyRun(ctx, *block, rootUnits, end, delta);
    AdjustEnclosing(ctx, *block, cell, offset, delta);
    // Spare room stays unless the block has become much too large.
    const int64_t now = used + delta;
    if (CellBlockCells(ctx, *block) > 2 * now + 16)
      ShrinkCellBlock(ctx, *block, static_cast<int32_t>(now));
  }
  // A value put in place of the remembered list, or of a record that
  // encloses it, may hold another number of records.
  int32_t group = 0, list = 0;
  if (offset == 0 ||
      (!IsReachedRecord(ctx, *block, offset) && !InRememberedLastElement(ctx, *block, offset, &group, &list)))
    ForgetListMemory(ctx);
  // A list remembered inside the record replaced is another value now.
  const int64_t replacedEnd = int64_t{offset} + kElementHeaderUnits + value.size;
  for (ListMemory& inner : ctx->innerListMemory)
    if (ListMemoryHolds(ctx, inner) && inner.block == *block && inner.offset >= offset && inner.offset < replacedEnd)
      inner.generation = 0;
  // The value's record is no longer part of a run of empty records.
  if (auto* r = const_cast<ReachedRecord*>(ReachedInList(ctx, *block, ReadElementHeader(cell).size));
      r != nullptr && r->emptyFrom >= 0)
    r->emptyFrom = static_cast<int32_t>(std::max<int64_t>(r->emptyFrom, offset + kElementHeaderUnits + int64_t{value.size}));
  ListElementHeader h = ReadElementHeader(cell + offset);
  h.flags = value.flags;
  h.size = value.size;
  h.aux = value.aux;
  std::memcpy(cell + offset, &h, sizeof h);
  std::memcpy(cell + offset + kElementHeaderUnits, payload, 8 * size_t(value.size));
  return kOk;
}

int ReplaceDesignated(InterpContext* ctx, int refDepth, int valueDepth) {
  return ReplaceDesignatedWith(ctx, refDepth, *EntryAtDepth(ctx, valueDepth), PayloadAtDepth(ctx, valueDepth));
}

int ReplaceDesignatedWith(InterpContext* ctx, int refDepth, const ValueEntry& value, const void* payload) {
  Designated e;
  if (const int status = FindDesignated(ctx, refDepth, &e)) return status;
  if (e.block == 0) {
    // The variable comes to exist with its first successful edit.
    int32_t fresh = 0;
    if (const int status = AllocCellBlock(ctx, kElementHeaderUnits + int64_t{value.size}, &fresh))
      return status;
    uint64_t* cell = CellOf(ctx, fresh);
    const ListElementHeader h{value.flags, value.size, value.aux, 0};
    std::memcpy(cell, &h, sizeof h);
    std::memcpy(cell + kElementHeaderUnits, payload, 8 * size_t(value.size));
    Rehome(ctx, refDepth, fresh);
    ReferenceWords(ctx, refDepth)[kRefOffset] = 0;
    ReferenceWords(ctx, refDepth)[kRefOpen] = 0;
    // Should the assignment fail later on, the variable goes again.
    ReferenceWords(ctx, refDepth)[kRefCreated] = 1;
    return kOk;
  }
  int32_t block = e.block;
  const int status = ReplaceRecordInBlock(ctx, &block, e.offset, value, payload);
  if (block != e.block) Rehome(ctx, refDepth, block);
  if (status != kOk) return status;
  ReferenceWords(ctx, refDepth)[kRefOpen] = 0;
  return kOk;
}

}  // namespace oxe
