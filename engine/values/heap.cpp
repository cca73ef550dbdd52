#include "engine/values/heap.h"

#include <cstring>

#include "engine/context.h"
#include "engine/status.h"

namespace oxe {
namespace {

uint32_t& HeaderWord(uint64_t* cells, int32_t cell) {
  return *reinterpret_cast<uint32_t*>(cells + cell);
}

void WriteFreeHeader(uint64_t* cells, int32_t cell, uint32_t size) {
  cells[cell] = 0;
  HeaderWord(cells, cell) = size & kHeapSizeMask;
}

// Where a walk of the heap that looks for free blocks may start: every
// block before the allocator's search start is in use.
int32_t FirstBlockThatMayBeFree(const InterpContext* ctx) {
  const int32_t from = ctx->heapSearchFrom;
  return from > 0 && from <= ctx->heapCells ? from : 0;
}

// A block of n cells that no free run holds: what the heap must grow by to
// give it one (a growth extends the run of free blocks that ends the heap),
// and the fewest cells a heap that holds it can have (the blocks in use
// never move).
int LackOfRoomFor(InterpContext* ctx, int n) {
  const uint64_t* cells = HeapBase(ctx);
  const int32_t total = ctx->heapCells;
  const int32_t from = FirstBlockThatMayBeFree(ctx);
  int64_t runStart = total, inUse = from;
  for (int64_t c = from; c < total;) {
    const uint32_t header = *reinterpret_cast<const uint32_t*>(cells + c);
    const int64_t size = int64_t{header & kHeapSizeMask} + 1;
    if (header & kHeapInUseBit) {
      runStart = total;
      inUse += size;
    } else if (runStart == total) {
      runStart = c;
    }
    c += size;
  }
  return LackOfHeapRoom(ctx, inUse + n + 1, int64_t{n} + 1 - (total - runStart));
}

}  // namespace

uint32_t& HeapHeaderAt(InterpContext* ctx, int32_t cell) { return HeaderWord(HeapBase(ctx), cell); }

void ClearHeap(InterpContext* ctx) {
  ForgetHeapSearchStarts(ctx);
  if (ctx->heapCells > 0) WriteFreeHeader(HeapBase(ctx), 0, ctx->heapCells - 1);
}

int SearchHeapCells(InterpContext* ctx, int n, int32_t* index) {
  if (n == 0) {
    *index = 0;
    return kOk;
  }
  if (n < 0) return kIllegal;
  // A block larger than the size field can describe can never be served,
  // however far the host grows the block.
  if (static_cast<uint32_t>(n) > kHeapSizeMask) return kObjectTooLarge;
  uint64_t* cells = HeapBase(ctx);
  const int32_t total = ctx->heapCells;
  // First fit. The search starts where the run of blocks in use from the
  // start of the heap ends, so that a heap filled from its start (deep
  // recursion) is not walked from the start at every allocation, nor at the
  // allocation that finds it full.
  int32_t c = FirstBlockThatMayBeFree(ctx);
  bool prefixInUse = true;  // every block before c is in use
  // Every free run before c is smaller than this; none before where the
  // search starts.
  int32_t smallerThan = n;
  const int32_t fit = ctx->heapFitFrom;
  if (fit > c && fit < total && n >= ctx->heapFitCells) {
    c = fit;
    prefixInUse = false;
    smallerThan = ctx->heapFitCells;
  }
  while (c < total) {
    const uint32_t header = HeaderWord(cells, c);
    const int32_t d = static_cast<int32_t>(header & kHeapSizeMask);
    const bool inUse = (header & kHeapInUseBit) != 0;
    const int32_t g = c + d + 1;
    // A free block that is large enough is taken as it is: folding its
    // free neighbours in first would only enlarge what is left over, at
    // the same index (the next search folds them).
    if (!inUse && g < total && d < n) {
      const uint32_t next = HeaderWord(cells, g);
      const int64_t nextSize = next & kHeapSizeMask;
      // Fold a free neighbour in before judging the block, so that a run of
      // free blocks is seen as one.
      if ((next & kHeapInUseBit) == 0 && int64_t{c} + d + nextSize + 2 <= total) {
        WriteFreeHeader(cells, c, static_cast<uint32_t>(d + nextSize + 1));
        continue;
      }
    }
    if (inUse || d < n) {
      if (!inUse) prefixInUse = false;
      if (prefixInUse) ctx->heapSearchFrom = g;
      c = g;
      continue;
    }
    TakeHeapBlock(cells, c, d, n);
    if (prefixInUse) ctx->heapSearchFrom = c + n + 1;
    // Every free block passed was folded with its free neighbours and was
    // still too small, and the walk reaches c only from a block in use.
    ctx->heapFitFrom = c;
    ctx->heapFitCells = smallerThan;
    *index = c + 1;
    return kOk;
  }
  return LackOfRoomFor(ctx, n);
}

int AllocHeapBytes(InterpContext* ctx, int bytes, int32_t* index) {
  return AllocHeapCells(ctx, static_cast<int>((int64_t{bytes} + 7) / 8), index);
}

uint64_t* GetHeapCell(InterpContext* ctx, int32_t index) { return HeapBase(ctx) + index; }

void FreeHeapCell(InterpContext* ctx, int32_t index) {
  if (index > 0) ReleaseHeapBlock(ctx, index);
}

bool IsHeapBlockInUse(InterpContext* ctx, int32_t index, int bytes) {
  uint64_t* cells = HeapBase(ctx);
  const int32_t total = ctx->heapCells;
  for (int64_t c = 0; c < total && c < index;) {
    const uint32_t header = HeaderWord(cells, static_cast<int32_t>(c));
    const int64_t size = header & kHeapSizeMask;
    if (c + 1 == index)
      return (header & kHeapInUseBit) != 0 && size * 8 >= bytes && c + 1 + size <= total;
    c += size + 1;
  }
  return false;
}

int GetHeapUsage(InterpContext* ctx) {
  uint64_t* cells = HeapBase(ctx);
  int used = 0;
  for (int32_t c = 0; c < ctx->heapCells;) {
    const uint32_t header = HeaderWord(cells, c);
    const int32_t d = static_cast<int32_t>(header & kHeapSizeMask);
    if (header & kHeapInUseBit) used += d + 1;
    c += d + 1;
  }
  return used;
}

int32_t MergeFreeHeapBlocks(InterpContext* ctx) {
  uint64_t* cells = HeapBase(ctx);
  const int32_t total = ctx->heapCells;
  int32_t kept = total;
  // The blocks before the search start are in use: nothing there merges, and
  // a growth of a heap filled by a deep recursion walks only its free end.
  for (int32_t c = FirstBlockThatMayBeFree(ctx); c < total;) {
    uint32_t& header = HeaderWord(cells, c);
    const int32_t size = static_cast<int32_t>(header & kHeapSizeMask);
    const int32_t next = c + size + 1;
    if ((header & kHeapInUseBit) == 0) {
      if (next < total && (HeaderWord(cells, next) & kHeapInUseBit) == 0) {
        const int32_t nextSize = static_cast<int32_t>(HeaderWord(cells, next) & kHeapSizeMask);
        header = static_cast<uint32_t>(size + nextSize + 1);
        continue;
      }
      if (next >= total) kept = c;
    }
    c = next;
  }
  return kept;
}

void CopyHeapCells(const uint64_t* source, int used, uint64_t* destination, int destinationCells) {
  std::memmove(destination, source, sizeof(uint64_t) * used);
  if (destinationCells > used)
    WriteFreeHeader(destination, used, static_cast<uint32_t>(destinationCells - used - 1));
}

}  // namespace oxe
