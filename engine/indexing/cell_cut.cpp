// Cutting a value held by a variable short in its cell (see cell_cut.h).
#include "engine/indexing/cell_cut.h"

#include <cstring>

#include "engine/context.h"
#include "engine/indexing/append_plans.h"
#include "engine/indexing/array_view.h"
#include "engine/indexing/cell_edit.h"
#include "engine/indexing/references.h"
#include "engine/status.h"
#include "engine/values/list_memory.h"
#include "engine/values/stack_ops.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

// A block keeps its spare room until it holds more than twice what it uses
// and this many cells besides.
constexpr int64_t kSpareCellsKept = 16;

// The 0-based position of the first element that `index` deletes from a
// vector of `numel` elements when its values are a run k, k + 1, ..., numel
// of real numbers; -1 for any other index.
int64_t FirstOfEndRun(const ArrayView& index, int64_t numel) {
  if (index.kind == BLOB_LOGICAL || index.im != nullptr || index.numel < 1 || index.numel > numel) return -1;
  const int64_t first = numel - index.numel;
  for (int64_t q = 0; q < index.numel; ++q)
    if (ElementAsDouble(index, q) != static_cast<double>(first + q + 1)) return -1;
  return first;
}

// What the engine remembers of the list at the root of `block`, whose
// records from `cut` on are gone and whose size word now reads `rootUnits`:
// the list itself, `kept` records long, its last element at `last` (-1: not
// known); the record last reached, when it lies before the cut, and the run
// of empty records that ends the cell, when it begins before it; no list
// inside a deleted element.
void FollowCut(InterpContext* ctx, int32_t block, int32_t cut, int32_t rootUnits, int32_t kept, int32_t last) {
  RememberList(ctx, block, 0, rootUnits, kept, last);
  for (ListMemory& inner : ctx->innerListMemory)
    if (ListMemoryHolds(ctx, inner) && inner.block == block && inner.offset >= cut) inner.generation = 0;
  ReachedRecord& r = ctx->reachedRecord;
  if (r.generation != 0 && r.generation == ctx->listGeneration && r.block == block) {
    if (r.at >= cut) {
      r.generation = 0;
    } else {
      r.units = rootUnits;
      if (r.emptyFrom >= cut) r.emptyFrom = -1;
    }
  }
  FollowCutInMarks(ctx, block, cut, rootUnits);
}

}  // namespace

void GiveBackSpareRoom(InterpContext* ctx, int32_t block, int64_t used) {
  if (CellBlockCells(ctx, block) > 2 * used + kSpareCellsKept) ShrinkCellBlock(ctx, block, static_cast<int32_t>(used));
}

bool CutListEndInPlace(InterpContext* ctx, const Designated& e, int n, int mask, int m, int* status) {
  // Where the fast paths are off (to compare), the general path does it all.
  if (!FastPathsEnabled() || n != 1 || mask != 0 || e.offset != 0 || e.block == 0 || !IsListFamily(e.flags) ||
      (e.aux != LIST_PLAIN && e.aux != LIST_CELL))
    return false;
  const ValueEntry* rhs = EntryAtDepth(ctx, m + 1);
  ArrayView empty, index;
  if (DescribeArray(rhs->flags, rhs->size, rhs->aux, static_cast<unsigned char*>(PayloadAtDepth(ctx, m + 1)),
                    &empty) != kOk ||
      empty.numel != 0)
    return false;
  const ValueEntry* top = EntryAtDepth(ctx, 0);
  if (DescribeArray(top->flags, top->size, top->aux, static_cast<unsigned char*>(PayloadAtDepth(ctx, 0)), &index) !=
      kOk)
    return false;
  // The shape, and the element records, from memory when it holds (each cut
  // remembers the list anew), which a cell array's must fill.
  int32_t records = 0, last = -1;
  int32_t dims[2] = {1, 0};
  const unsigned char* first = e.payload;
  if (e.aux == LIST_CELL) {
    if (!ReadDims(e.payload, e.size, 2, dims) || (dims[0] != 1 && dims[1] != 1)) return false;
    first = NextElementRecord(e.payload);
  } else {
    HeldListRecords(ctx, e, 1, &records, &last);
    dims[1] = records;
  }
  const int64_t numel = int64_t{dims[0]} * dims[1];
  const int64_t kept = FirstOfEndRun(index, numel);
  if (kept < 1) return false;
  if (e.aux == LIST_CELL) {
    HeldListRecords(ctx, e, 1, &records, &last);
    if (records != numel) return false;
  }
  auto* cell = reinterpret_cast<unsigned char*>(CellOf(ctx, e.block));
  const unsigned char* end = e.payload + 8 * int64_t{e.size};
  // The first element deleted: the last one, as remembered (an append
  // remembers it; where the new last one begins is then looked for by the
  // next cut that needs it), or the one after the last kept, walked to from
  // the nearest record the engine knows.
  const unsigned char* cut = nullptr;
  int32_t lastAt = -1;
  if (kept == records - 1 && last >= 0) {
    cut = cell + 8 * int64_t{last};
  } else {
    const unsigned char* lastKept = ReachHeldRecord(ctx, e, first, kept - 1);
    if (lastKept == nullptr) return false;
    cut = NextElementRecord(lastKept);
    lastAt = static_cast<int32_t>((lastKept - cell) / 8);
  }
  if (cut <= first || cut >= end) return false;
  const auto cutAt = static_cast<int32_t>((cut - cell) / 8);
  ListElementHeader root = ReadElementHeader(cell);
  root.size = static_cast<int32_t>((cut - e.payload) / 8);
  std::memcpy(cell, &root, sizeof root);
  if (e.aux == LIST_CELL) {
    // A column stays a column, anything else is a row, as a deletion by one
    // index leaves them.
    const bool column = dims[1] == 1;
    const int32_t shorter[2] = {column ? static_cast<int32_t>(kept) : 1, column ? 1 : static_cast<int32_t>(kept)};
    std::memcpy(e.payload + 32, shorter, sizeof shorter);
  }
  FollowCut(ctx, e.block, cutAt, root.size, static_cast<int32_t>(kept), lastAt);
  GiveBackSpareRoom(ctx, e.block, cutAt);
  DeleteValues(ctx, 0, m + 2);
  *status = kOk;
  return true;
}

}  // namespace oxe
