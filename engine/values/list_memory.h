// What the engine remembers of one list-family value held in a variable's
// heap cell (a list, a cell array or a structure array): how many element
// records it has and where its last element begins. Appending to such a
// value one element at a time (c{end+1} = v, c(i) = {v}, s(i).f = v) then
// finds its length and its end without walking its records, and the edit of
// the element just appended knows that only the list encloses it, so that
// each append costs the same however long the list is.
//
// The memory holds while the context's list generation stays the same and
// the list's size word still reads what it read: every block that held a
// list and is freed or written over in place, and every edit of a cell that
// these paths do not follow, advances the generation (ForgetListMemory), so
// that nothing remembered outlives a change it did not see. A block that
// held no list has nothing remembered of it (HeldValueIsList): its frees
// leave the memory, so that a loop storing a text or a row while it steps
// through a cell array keeps it. The instructions that edit
// cells do so through cell_edit.h, which keeps the memory in step; all
// others change a variable only by storing a new value into it, which frees
// or writes over its block, so that the memory outlives them (a builtin
// called in a loop over a cell array).
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/context.h"
#include "engine/values/heap.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {

inline void ForgetListMemory(InterpContext* ctx) { ++ctx->listGeneration; }

inline bool ListMemoryHolds(const InterpContext* ctx, const ListMemory& m) {
  return m.generation != 0 && m.generation == ctx->listGeneration;
}

// What is remembered of the list record at `offset` of `block` whose size
// word reads `units`; null when nothing is. A variable's own value (offset
// 0) and a few lists inside values are remembered apart, so that an append
// into a list inside a list (c{k}{end + 1} = v), which steps into both, and
// appends to two fields in turn (s.x{end + 1} = x; s.y{end + 1} = y) keep
// what they know.
inline const ListMemory* RememberedList(const InterpContext* ctx, int32_t block, int32_t offset, int32_t units) {
  auto serves = [&](const ListMemory& m) {
    return ListMemoryHolds(ctx, m) && m.block == block && m.offset == offset && m.units == units;
  };
  if (offset == 0) return serves(ctx->listMemory) ? &ctx->listMemory : nullptr;
  for (const ListMemory& m : ctx->innerListMemory)
    if (serves(m)) return &m;
  return nullptr;
}

// The remembered record count of the list record at `offset` of `block`
// whose size word reads `units`, or -1.
inline int32_t RememberedListRecords(const InterpContext* ctx, int32_t block, int32_t offset, int32_t units) {
  const ListMemory* m = RememberedList(ctx, block, offset, units);
  return m != nullptr ? m->records : -1;
}

// Where the list record at `offset` of `block` is remembered: in the place
// of what was remembered of it, else of what no longer holds, else of the
// oldest.
inline ListMemory& PlaceForList(InterpContext* ctx, int32_t block, int32_t offset) {
  if (offset == 0) return ctx->listMemory;
  ListMemory* place = nullptr;
  for (ListMemory& m : ctx->innerListMemory) {
    if (ListMemoryHolds(ctx, m) && m.block == block && m.offset == offset) return m;
    if (place == nullptr && !ListMemoryHolds(ctx, m)) place = &m;
  }
  if (place != nullptr) return *place;
  const int32_t next = ctx->nextInnerListMemory >= 0 && ctx->nextInnerListMemory < kInnerListMemories
                           ? ctx->nextInnerListMemory : 0;
  ctx->nextInnerListMemory = (next + 1) % kInnerListMemories;
  return ctx->innerListMemory[next];
}

// Remembers the list record at `offset` of `block`: its size word, its
// records and where its last element begins (-1: not known).
inline void RememberList(InterpContext* ctx, int32_t block, int32_t offset, int32_t units, int32_t records,
                         int32_t last) {
  // Where the fast paths are off (to compare), nothing is remembered.
  if (!FastPathsEnabled()) return;
  if (ctx->listGeneration == 0) ctx->listGeneration = 1;
  PlaceForList(ctx, block, offset) = ListMemory{ctx->listGeneration, block, offset, units, records, last};
}

// Whether the record at `offset` of `block` lies in the last element of a
// remembered list: then that list's record and the records that enclose it
// are the only ones that enclose the element's group, and a record of the
// group at `offset` is found by walking the group alone. *group is set to
// where the group begins, *list to where the list's record does (0: the
// root record of the block).
inline bool InRememberedLastElement(const InterpContext* ctx, int32_t block, int32_t offset, int32_t* group,
                                    int32_t* list) {
  // The inner lists first: their last elements may lie in the root's.
  const ListMemory* memories[kInnerListMemories + 1];
  for (int i = 0; i < kInnerListMemories; ++i) memories[i] = &ctx->innerListMemory[i];
  memories[kInnerListMemories] = &ctx->listMemory;
  for (const ListMemory* m : memories) {
    if (!ListMemoryHolds(ctx, *m) || m->block != block || m->last < 0 || offset < m->last) continue;
    // A list inside the cell ends where its size word says; the root's end is the cell's.
    if (m->offset != 0 && offset >= int64_t{m->offset} + kElementHeaderUnits + m->units) continue;
    *group = m->last;
    *list = m->offset;
    return true;
  }
  return false;
}

// The element record the last step into the list at the root of `block`
// reached, when that list's size word still reads `units`; null otherwise.
inline const ReachedRecord* ReachedInList(const InterpContext* ctx, int32_t block, int32_t units) {
  const ReachedRecord& r = ctx->reachedRecord;
  if (r.generation == 0 || r.generation != ctx->listGeneration || r.block != block || r.units != units)
    return nullptr;
  return &r;
}

// Remembers that a step reached element record `index`, at `at`, of the list
// at the root of `block` whose size word reads `units`.
inline void RememberReached(InterpContext* ctx, int32_t block, int32_t units, int32_t index, int32_t at) {
  if (!FastPathsEnabled()) return;
  if (ctx->listGeneration == 0) ctx->listGeneration = 1;
  const ReachedRecord* known = ReachedInList(ctx, block, units);
  const int32_t emptyFrom = known != nullptr ? known->emptyFrom : -1;
  ctx->reachedRecord = ReachedRecord{ctx->listGeneration, block, units, index, at, emptyFrom};
}

// Whether the record at `offset` of `block` is the one remembered as
// reached: an element record of the list at the root, which is then the
// only record that encloses it.
inline bool IsReachedRecord(const InterpContext* ctx, int32_t block, int32_t offset) {
  const ReachedRecord& r = ctx->reachedRecord;
  return r.generation != 0 && r.generation == ctx->listGeneration && r.block == block && r.at == offset &&
         offset > 0;
}

struct Designated;

// The element records of the list-family element `e` (designated through a
// reference: it lies in a variable's cell), a cell's or structure array's
// dims element not counted, and where its last element group of `group`
// records begins (-1 when it has none): from memory, or from one walk over
// its records, which is then remembered.
void HeldListRecords(InterpContext* ctx, const Designated& e, int group, int32_t* records, int32_t* last);

// Element record `index` (a dims element not counted) of the list-family
// element `e`, whose first element record is `first`: walked from the
// nearest record known at or before it when `e` is the root of its cell
// (the one a step last reached, the one a step into this list last
// reached, or a mark; see list_memory.cpp), else from the first; remembered as
// reached. Null past the end.
const unsigned char* ReachHeldRecord(InterpContext* ctx, const Designated& e, const unsigned char* first,
                                     int64_t index);

// Records that begin past `offset` in `block`, whose root list's size word
// now reads `rootUnits`, have moved by `delta` units: the marks of that list
// follow (those past `offset` are dropped, to be noted again by the walks
// that pass them).
void FollowShiftInMarks(InterpContext* ctx, int32_t block, int32_t offset, int32_t delta, int32_t rootUnits);

// The list at the root of `block` has lost its element records from
// `cut` on, the units from `cut` being no longer its own (its size word now
// reads `rootUnits`): its marks before the cut follow, the others and a
// record last reached past the cut are let go.
void FollowCutInMarks(InterpContext* ctx, int32_t block, int32_t cut, int32_t rootUnits);

// The cell of `block` now lies in block `fresh`: its marks move with it.
// True when there were any.
bool MoveMarks(InterpContext* ctx, int32_t block, int32_t fresh);

}  // namespace oxe
