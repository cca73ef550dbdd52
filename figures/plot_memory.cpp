/*
 * Manages a heap of figure lists inside one array of doubles, where the signed size at the head of
 * each block leads to the next one. Every lookup and merge is a walk over these sizes, so they
 * must be non-zero and add up exactly to the region's count. Writing a list takes two steps:
 * GetPlotBlockForWriting hands out a free run, and ClaimPlotBlock later turns it into a used
 * block. Between the two the list has no used block, and nothing may merge or compact, since that
 * could move the start of the run. Freed neighbours stay separate until the next merge.
 */
#include "figures/plot_memory.h"

#include <cmath>
#include <cstring>

#include "base/convert.h"
#include "base/distinct_values.h"

namespace oxe {
namespace {

int32_t Count(const double* pm) { return PlotHeader(pm)->count; }

// Sizes and IDs are whole numbers stored as doubles; memory that passed
// ValidatePlotMemory (or was written here) holds nothing else.
int32_t SizeAt(const double* pm, int32_t i) { return DoubleToInt32(*PlotSlot(pm, i)); }
void SetSize(double* pm, int32_t i, int64_t size) { *PlotSlot(pm, i) = static_cast<double>(size); }

// Answers the index of the block's size slot, or -1. The ID is compared for used blocks alone,
// because the slot after a free run's size holds leftovers or the next block.
int32_t FindUsedBlock(const double* pm, int32_t id) {
  const int32_t count = Count(pm);
  for (int32_t i = 0; i < count;) {
    const int32_t s = SizeAt(pm, i);
    if (s > 0) {
      if (DoubleToInt64(*PlotSlot(pm, i + 1)) == id) return i;
      i += s;
    } else {
      i -= s;
    }
  }
  return -1;
}

// Flipping the sign keeps the length, so walks still step over the block correctly.
void MarkFree(double* pm, int32_t block) {
  SetSize(pm, block, -SizeAt(pm, block));
  PlotHeader(pm)->compacted = 0;
}

}  // namespace

void InitPlotMemory(double* pm, int32_t n) {
  const int32_t count = n > kPlotMemoryReservedSlots ? n - kPlotMemoryReservedSlots : 0;
  PlotMemoryHeader* header = PlotHeader(pm);
  std::memset(static_cast<void*>(header), 0, sizeof *header);
  header->count = count;
  header->compacted = 1;
  // An empty region has no slot that could hold a size.
  if (count > 0) SetSize(pm, 0, -int64_t{count});
}

int ResizePlotMemory(double* pm, int32_t n) {
  const int64_t m = int64_t{n} - kPlotMemoryReservedSlots;
  const int32_t count = Count(pm);
  if (m == count) return 0;
  if (m > count) {
    // The new slots become a free run of their own: growing from 96 to 196 writes -100 at index
    // 96. A free run just before it is joined at the next merge.
    SetSize(pm, count, -(m - count));
    PlotHeader(pm)->count = static_cast<int32_t>(m);
    return 0;
  }
  // Compaction answers a data index; minus 2 it is the first slot behind the used blocks.
  const int32_t tail = CompactPlotMemory(pm) - 2;
  // Equality is refused too, so at least one slot remains for the free run's size. The blocks have
  // already been moved at this point, though the count is unchanged.
  if (tail >= m) return kExhaustedResources;
  SetSize(pm, tail, -(m - tail));
  PlotHeader(pm)->count = static_cast<int32_t>(m);
  return 0;
}

int MovePlotMemory(const double* src, double* dst, int32_t n, int32_t keep) {
  // Only the blocks up to the last one that holds something are copied: the
  // free runs behind it become one, whose slots are neither read nor
  // written, so that a growth does not touch every page of a large area.
  const int32_t count = Count(src);
  int32_t end = 0;
  for (int32_t i = 0; i < count;) {
    const int32_t s = SizeAt(src, i);
    const int32_t next = i + (s > 0 ? s : -s);
    // A free run that starts before keep holds the written part of an open window, so it is copied
    // whole.
    if (s > 0 || i < keep) end = next;
    i = next;
  }
  // The extra slot is the header; memmove because the two areas may overlap.
  if (src != dst) std::memmove(static_cast<void*>(dst), src, (size_t(end) + 1) * sizeof(double));
  // With a count of 96 and the last used block ending at 30, the 66 slots behind it become one
  // run. This must precede the resize, which walks the sizes in dst.
  if (end < count) SetSize(dst, end, -int64_t{count - end});
  return ResizePlotMemory(dst, n);
}

int32_t CompactPlotMemory(double* pm) {
  const int32_t count = Count(pm);
  int32_t w = 0;
  for (int32_t r = 0; r < count;) {
    const int32_t s = SizeAt(pm, r);
    if (s > 0) {
      // The write index never passes the read index, so blocks slide down without overwriting
      // unread ones and keep their order.
      if (r != w) std::memmove(static_cast<void*>(PlotSlot(pm, w)), PlotSlot(pm, r), size_t(s) * sizeof(double));
      w += s;
      r += s;
    } else {
      r -= s;
    }
  }
  if (w < count) SetSize(pm, w, -int64_t{count - w});
  PlotHeader(pm)->compacted = 1;
  return w + 2;
}

PlotFreeSpace MergeFreePlotBlocks(double* pm, bool compact) {
  for (;;) {
    const int32_t count = Count(pm);
    int32_t largest = -1;
    int32_t largestIndex = -1;
    int64_t total = 0;
    int32_t runStart = -1;  // the free run just seen, into which the next one merges
    for (int32_t i = 0; i < count;) {
      const int32_t s = SizeAt(pm, i);
      if (s > 0) {
        runStart = -1;
        i += s;
        continue;
      }
      const int32_t f = -s;
      total += f;
      if (runStart >= 0) {
        // Both sizes count as negative here: a run of -10 followed by 6 more free slots becomes
        // -16. The absorbed size slot is left as it is, since walks now step over it.
        SetSize(pm, runStart, int64_t{SizeAt(pm, runStart)} - f);
      } else {
        runStart = i;
      }
      const int32_t runSize = -SizeAt(pm, runStart);
      if (largest < runSize) {
        largest = runSize;
        largestIndex = runStart;
      }
      i += f;
    }
    // With a count of 800 and free runs of 30, 40 and 50, the total of 120 exceeds both 2 * 50 and
    // 800 / 8, so it compacts. That sets the compacted flag, which keeps the second pass from
    // compacting again.
    if (compact && total > 2 * int64_t{largest} && total > count / 8 && PlotHeader(pm)->compacted == 0) {
      CompactPlotMemory(pm);
      continue;
    }
    return {largestIndex + 2, largest - 2, total};
  }
}

bool ClaimPlotBlock(double* pm, int32_t id, int32_t data, int32_t n) {
  const int32_t i = data - 2;
  if (i < 0 || i >= Count(pm) || n < 0) return false;
  const int32_t s = SizeAt(pm, i);
  // The run must hold the size and ID slots besides the data.
  if (s >= 0 || int64_t{n} + 2 > -int64_t{s}) return false;
  const int32_t f = -s;
  *PlotSlot(pm, i + 1) = id;
  // The rest stays free: claiming 10 data slots from a run of 20 uses 12 and leaves -8 behind
  // them. An exact fit has no rest to write.
  if (f != n + 2) SetSize(pm, i + n + 2, -int64_t{f - n - 2});
  SetSize(pm, i, n + 2);
  return true;
}

bool FindPlotBlock(const double* pm, int32_t id, int32_t* data, int32_t* n) {
  const int32_t i = FindUsedBlock(pm, id);
  if (i < 0) return false;
  if (data) *data = i + 2;
  if (n) *n = SizeAt(pm, i) - 2;
  return true;
}

void FreePlotBlock(double* pm, int32_t id) {
  const int32_t i = FindUsedBlock(pm, id);
  if (i >= 0) MarkFree(pm, i);
}

void TruncatePlotBlock(double* pm, int32_t id, int32_t n) {
  const int32_t i = FindUsedBlock(pm, id);
  if (i < 0) return;
  const int32_t s = SizeAt(pm, i);
  if (n <= 0) {
    // Nothing to keep frees the whole block; a length at or above the present one changes nothing.
    MarkFree(pm, i);
  } else if (n < s - 2) {
    SetSize(pm, i + n + 2, -int64_t{s - n - 2});
    SetSize(pm, i, n + 2);
    PlotHeader(pm)->compacted = 0;
  }
}

int GetPlotBlockForWriting(double* pm, int32_t id, int32_t* data, int32_t* fill, int32_t* capacity) {
  // Merging first makes the space behind the list a single run, so looking at one neighbour is
  // enough.
  PlotFreeSpace space = MergeFreePlotBlocks(pm, false);
  const int64_t total = space.totalFree;
  int32_t block = FindUsedBlock(pm, id);
  if (block < 0) {
    *data = space.largestData;
    *fill = 0;
    *capacity = space.largestCapacity;
    return 0;
  }
  const int32_t s = SizeAt(pm, block);
  const int32_t n = s - 2;
  const int32_t next = block + s;
  if (next < Count(pm)) {
    const int32_t f = -SizeAt(pm, next);
    // Staying in place is preferred when it offers at least half of all free space. For 10 data
    // slots, 30 free behind them and 50 free in total, 40 >= 25 holds and the capacity becomes 40.
    if (f > 0 && int64_t{n} + f >= total / 2) {
      // Grows in place: the list and the run after it become one free run,
      // which the commit claims again.
      SetSize(pm, block, -(int64_t{s} + f));
      *data = block + 2;
      *fill = n;
      *capacity = n + f;
      return 0;
    }
  }
  if (2 * int64_t{space.largestCapacity} < total) {
    space = MergeFreePlotBlocks(pm, true);
    block = FindUsedBlock(pm, id);  // compaction may have moved it
  }
  // The list must fit the run it moves to; otherwise memory has to grow.
  if (space.largestCapacity < n) return kPlotOverflow;
  std::memmove(static_cast<void*>(PlotSlot(pm, space.largestData)), PlotSlot(pm, block + 2),
               size_t(n) * sizeof(double));
  // Freed only after the copy. The target is still a free run, so the ID is not found again until
  // the list is claimed.
  MarkFree(pm, block);
  *data = space.largestData;
  *fill = n;
  *capacity = space.largestCapacity;
  return 0;
}

void GetLargestFreePlotBlock(double* pm, int32_t* data, int64_t* bytes) {
  const PlotFreeSpace space = MergeFreePlotBlocks(pm, true);
  *data = space.largestData;
  *bytes = space.largestCapacity > 0 ? int64_t{space.largestCapacity} * 8 : 0;
}

bool ValidatePlotMemory(const double* pm, int32_t areaSlots, int32_t maxLists) {
  if (areaSlots < kPlotMemoryReservedSlots) return false;
  const PlotMemoryHeader* header = PlotHeader(pm);
  const int32_t count = header->count;
  if (count < 0 || count > areaSlots - kPlotMemoryReservedSlots) return false;
  if (header->compacted > 1) return false;
  auto whole = [](double x) { return std::isfinite(x) && x == std::trunc(x); };
  int32_t lists = 0;
  for (int32_t i = 0; i < count;) {
    const double size = *PlotSlot(pm, i);
    // Checked before the conversion: the bound makes the value fit an int32 and keeps the walk
    // inside the region, and a zero size would never advance.
    if (!whole(size) || size == 0 || std::fabs(size) > double(count - i)) return false;
    const int32_t s = static_cast<int32_t>(DoubleToInt64(size));
    if (s > 0) {
      const double id = *PlotSlot(pm, i + 1);
      // The ID of a one-slot block at the very end was read from the reserved slots, still inside
      // the area, before this refuses it.
      if (s < 2 || !whole(id) || id < double(INT32_MIN) || id > double(INT32_MAX)) return false;
      if (++lists > maxLists) return false;
      i += s;
    } else {
      i -= s;
    }
  }
  // The second walk can use the sizes unchecked because the first one has verified them all.
  return AllDistinct([pm, count](auto visit) {
    for (int32_t i = 0; i < count;) {
      const int32_t s = SizeAt(pm, i);
      if (s > 0) {
        visit(DoubleToInt32(*PlotSlot(pm, i + 1)));
        i += s;
      } else {
        i -= s;
      }
    }
  });
}

}  // namespace oxe
