// The store's area: formatting, the split into header, directory and heap,
// and growth into a larger area.
#include <algorithm>
#include <cstring>

#include "framework/status.h"
#include "framework/store_layout.h"
#include "framework/variable_store.h"

namespace oxe {
namespace store {

// The usual split gives the directory about an eighth of the area:
// capacity (size - 36) / 32 words, and the heap the cells after it, ending
// at the area's last whole cell. The 8 bytes beyond the header cover that
// rounding, so the directory always ends at or before the heap's start.
StoreLayout LayoutFor(int64_t size, int32_t minCapacity, int32_t minCells) {
  int64_t capacity = std::max<int64_t>((size - 36) / 32, minCapacity);
  int64_t cells = (size - 4 * capacity - 36) / 8;
  if (cells < minCells) cells = minCells;
  const int64_t start = size / 8 - cells;
  // A heap kept at its old size may leave less room to the directory.
  if (8 * start < int64_t{sizeof(StoreHeader)} + 4 * capacity) {
    capacity = (8 * start - int64_t{sizeof(StoreHeader)}) / 4;
  }
  const bool ok = start >= 0 && capacity >= minCapacity && capacity >= 0 && cells >= 1 && size <= INT32_MAX;
  return {ok, static_cast<int32_t>(capacity), static_cast<int32_t>(cells), static_cast<int32_t>(start)};
}

void SpreadStore(uint8_t* store, int32_t size, const StoreLayout& layout) {
  StoreHeader* header = Header(store);
  const int32_t oldCells = header->heapCells;
  if (layout.heapStart != header->heapStart) {
    std::memmove(store + 8 * int64_t{layout.heapStart}, store + 8 * int64_t{header->heapStart}, 8 * size_t(oldCells));
  }
  header->size = size;
  header->directoryCapacity = layout.capacity;
  header->heapStart = layout.heapStart;
  header->heapCells = layout.heapCells;
  if (layout.heapCells > oldCells) *Block(store, oldCells) = {0, layout.heapCells - oldCells - 1};
}

}  // namespace store

using namespace store;

int InitVariableStore(uint8_t* area, int32_t size) {
  if (size < kMinStoreBytes) return kTooSmallUndoBuffer;
  const StoreLayout layout = LayoutFor(size, 0, 1);
  StoreHeader* header = Header(area);
  std::memset(static_cast<void*>(header), 0, sizeof *header);
  header->size = size;
  header->depth = kHistoryDepth;
  header->directoryCapacity = layout.capacity;
  header->entryCount = 0;
  header->heapCells = layout.heapCells;
  header->heapStart = layout.heapStart;
  header->compact = 1;
  *Block(area, 0) = {0, layout.heapCells - 1};
  return 0;
}

int ResizeVariableStore(uint8_t* store, int32_t newSize) {
  const StoreHeader* header = Header(store);
  if (newSize < header->size) return kTooSmallUndoBuffer;
  if (newSize == header->size) return 0;
  // The directory keeps its entries in place and the heap every cell it has;
  // both only grow.
  const StoreLayout layout = LayoutFor(newSize, header->directoryCapacity, header->heapCells);
  if (!layout.ok) return kTooSmallUndoBuffer;
  SpreadStore(store, newSize, layout);
  return 0;
}

}  // namespace oxe
