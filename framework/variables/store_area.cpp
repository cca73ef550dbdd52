// The store's area: formatting, the split into header, directory and heap,
// and growth into a larger area.
#include <algorithm>
#include <cstring>

#include "framework/status.h"
#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"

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

int InitVariableStore(uint8_t* area, int32_t size) {
  if (size < kMinStoreBytes) return kTooSmallUndoBuffer;
  const store::StoreLayout layout = store::LayoutFor(size, 0, 1);
  StoreHeader* header = store::Header(area);
  std::memset(static_cast<void*>(header), 0, sizeof *header);
  header->size = size;
  header->depth = kHistoryDepth;
  header->directoryCapacity = layout.capacity;
  header->entryCount = 0;
  header->heapCells = layout.heapCells;
  header->heapStart = layout.heapStart;
  header->compact = 1;
  *store::Block(area, 0) = {0, layout.heapCells - 1};
  return 0;
}

int ResizeVariableStore(uint8_t* store, int32_t newSize) {
  const StoreHeader* header = store::Header(store);
  if (newSize < header->size) return kTooSmallUndoBuffer;
  if (newSize == header->size) return 0;
  // The directory keeps its entries in place and the heap every cell it has;
  // both only grow.
  const store::StoreLayout layout = store::LayoutFor(newSize, header->directoryCapacity, header->heapCells);
  if (!layout.ok) return kTooSmallUndoBuffer;
  store::SpreadStore(store, newSize, layout);
  return 0;
}

namespace {

// The cells of the heap up to the header of a free block that ends it (all
// of them when the last block is in use): nothing reads a free block's
// cells, and copying them would touch pages that hold nothing.
int32_t HeapCellsToCopy(const uint8_t* store) {
  const int32_t cells = store::Header(store)->heapCells;
  int32_t last = 0;
  for (int32_t h = 0; h < cells;) {
    const StoreBlockHeader* block = store::Block(store, h);
    if (block->cells < 0) return cells;
    last = h;
    h += 1 + block->cells;
  }
  return store::Block(store, last)->count >= 1 ? cells : last + 1;
}

}  // namespace

int MoveVariableStore(const uint8_t* from, uint8_t* to, int32_t newSize) {
  const StoreHeader* header = store::Header(from);
  // A store whose area keeps its size (another area grew) keeps its layout.
  const store::StoreLayout layout =
      newSize == header->size
          ? store::StoreLayout{true, header->directoryCapacity, header->heapCells, header->heapStart}
          : store::LayoutFor(newSize, header->directoryCapacity, header->heapCells);
  if (newSize < header->size || !layout.ok || layout.heapStart < header->heapStart) {
    // As a plain copy of the whole store, which then keeps its layout.
    std::memmove(to, from, size_t(header->size));
    return ResizeVariableStore(to, newSize);
  }
  // Only the entries of the directory and the heap's blocks before its
  // last free one hold anything (what a saved store keeps). The heap lies
  // above the directory and moves up at least as far, so it goes first and
  // the directory's copy cannot overwrite it.
  const int32_t oldCells = header->heapCells;
  const int32_t oldStart = header->heapStart;
  const int64_t directoryBytes = int64_t{sizeof(StoreHeader)} + 4 * int64_t{store::DirectoryWordsUsed(from)};
  std::memmove(to + 8 * int64_t{layout.heapStart}, from + 8 * int64_t{oldStart}, 8 * size_t(HeapCellsToCopy(from)));
  std::memmove(to, from, size_t(directoryBytes));
  StoreHeader* moved = store::Header(to);
  moved->size = newSize;
  moved->directoryCapacity = layout.capacity;
  moved->heapStart = layout.heapStart;
  moved->heapCells = layout.heapCells;
  if (layout.heapCells > oldCells) *store::Block(to, oldCells) = {0, layout.heapCells - oldCells - 1};
  return 0;
}

}  // namespace oxe
