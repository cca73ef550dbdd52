// The heap of variable cells: a flat run of 8-byte cells managed first-fit,
// with lazy merging of free neighbours. A block is one header cell and n body
// cells, named by the index of its first body cell (never by address), so the
// heap survives moves of the block. Index 0 means "no block".
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/context.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {

// First word of a header cell: bit 31 mark (reset sweep), bit 30 in use,
// bits 0-29 the body size in cells.
inline constexpr uint32_t kHeapMarkBit = 0x80000000u;
inline constexpr uint32_t kHeapInUseBit = 0x40000000u;
inline constexpr uint32_t kHeapSizeMask = 0x3FFFFFFFu;

// The whole first-fit search for n body cells (AllocHeapCells without its
// shortcut); n = 0 gives index 0. 5 when nothing fits.
int SearchHeapCells(InterpContext* ctx, int n, int32_t* index);

// Takes n body cells of free block c of d body cells (d >= n); what is left,
// if anything, stays a free block after them.
[[gnu::always_inline]] inline void TakeHeapBlock(uint64_t* cells, int32_t c, int32_t d, int n) {
  if (d != n) {
    const uint32_t rest = static_cast<uint32_t>(d - n - 1) & kHeapSizeMask;
    cells[c + n + 1] = 0;
    std::memcpy(cells + c + n + 1, &rest, sizeof rest);
  }
  const uint32_t taken = static_cast<uint32_t>(n) | kHeapInUseBit;
  cells[c] = 0;
  std::memcpy(cells + c, &taken, sizeof taken);
}

// A free block now begins at header cell `cell` (a block given up, the rest
// of one shrunk): the places where the searches start must not pass it.
[[gnu::always_inline]] inline void NoteFreeHeapHeader(InterpContext* ctx, int32_t cell) {
  if (cell < ctx->heapSearchFrom) ctx->heapSearchFrom = cell;
  if (cell < ctx->heapFitFrom) ctx->heapFitFrom = 0;
}
// Forgets where the searches may start: any block may be free (a reset, a
// heap written anew).
inline void ForgetHeapSearchStarts(InterpContext* ctx) {
  ctx->heapSearchFrom = 0;
  ctx->heapFitFrom = 0;
}

// Allocates n body cells; n = 0 gives index 0. 5 when nothing fits. In line,
// the common cases of every call: the block where the search starts (every
// block before it is in use) is free and large enough, or it is in use and
// the block after it is (two values given up in turn, a call's argument
// and the variable its result replaced), and is taken as the search would
// take it.
[[gnu::always_inline]] inline int AllocHeapCells(InterpContext* ctx, int n, int32_t* index) {
  int32_t c = ctx->heapSearchFrom;
  const int32_t total = ctx->heapCells;
  if (n > 0 && c > 0 && c < total) {
    uint64_t* cells = HeapBase(ctx);
    uint32_t header;
    std::memcpy(&header, cells + c, sizeof header);
    if ((header & kHeapInUseBit) != 0) {
      // The search would step over it, and start there next time.
      const int32_t next = c + static_cast<int32_t>(header & kHeapSizeMask) + 1;
      if (next >= total) return SearchHeapCells(ctx, n, index);
      ctx->heapSearchFrom = c = next;
      std::memcpy(&header, cells + c, sizeof header);
    }
    const int32_t d = static_cast<int32_t>(header & kHeapSizeMask);
    if ((header & kHeapInUseBit) == 0 && d >= n) {
      TakeHeapBlock(cells, c, d, n);
      ctx->heapSearchFrom = c + n + 1;
      *index = c + 1;
      return kOk;
    }
  }
  return SearchHeapCells(ctx, n, index);
}
int AllocHeapBytes(InterpContext* ctx, int bytes, int32_t* index);
// Address of cell `index` (no check).
uint64_t* GetHeapCell(InterpContext* ctx, int32_t index);
// Clears the in-use bit; index 0 does nothing.
void FreeHeapCell(InterpContext* ctx, int32_t index);
// Whether block `index` (its header word `header`) holds a value of the
// list family, the only values of which anything is remembered: a block
// that holds another kind, or no value, is freed or written over without
// what is remembered of lists elsewhere being forgotten (a loop that stores
// a text or a row into a variable while it walks a cell array).
[[gnu::always_inline]] inline bool HeldValueIsList(InterpContext* ctx, int32_t index, uint32_t header) {
  if ((header & kHeapSizeMask) < 1) return false;
  int32_t flags;
  std::memcpy(&flags, HeapBase(ctx) + index, sizeof flags);
  return IsListFamily(flags);
}
// The same for an index known to name a block (> 0), in line: the frees of
// a call's return.
[[gnu::always_inline]] inline void ReleaseHeapBlock(InterpContext* ctx, int32_t index) {
  uint32_t header;
  std::memcpy(&header, HeapBase(ctx) + index - 1, sizeof header);
  // The block may come back holding another value: nothing remembered of
  // lists in cells (list_memory.h) stands, when it held one.
  if (HeldValueIsList(ctx, index, header)) ++ctx->listGeneration;
  header &= ~kHeapInUseBit;
  std::memcpy(HeapBase(ctx) + index - 1, &header, sizeof header);
  NoteFreeHeapHeader(ctx, index - 1);
}
// Whether `index` names a block in use of at least `bytes` bytes: the heap is
// walked from its start, so an index kept by outside code (a handle inside a
// value) is never trusted to point at a header.
bool IsHeapBlockInUse(InterpContext* ctx, int32_t index, int bytes);
// Cells of the blocks in use, headers included.
int GetHeapUsage(InterpContext* ctx);
// Merges runs of free blocks and answers the cells in use up to a trailing
// free block (the whole heap when the last block is in use): what a copy of
// the heap must keep.
int32_t MergeFreeHeapBlocks(InterpContext* ctx);
// Copies `used` cells; the rest of a larger destination becomes one free block.
void CopyHeapCells(const uint64_t* source, int used, uint64_t* destination, int destinationCells);

// Header word of the cell at `cell` (header positions, not block indices).
uint32_t& HeapHeaderAt(InterpContext* ctx, int32_t cell);
// Writes the whole heap as one free block (a fresh or reset heap).
void ClearHeap(InterpContext* ctx);

}  // namespace oxe
