// The store's heap: reference-counted blocks of 8-byte cells, one after the
// other from the heap's start, always ending in a free block.
#include <cstring>

#include "framework/status.h"
#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace store {

int64_t LiveHeapCells(const uint8_t* store) {
  const int32_t cells = Header(store)->heapCells;
  int64_t live = 0;
  for (int32_t h = 0; h < cells;) {
    const StoreBlockHeader* block = Block(store, h);
    const int32_t size = 1 + block->cells;
    if (block->count >= 1) live += size;
    h += size;
  }
  return live;
}

}  // namespace store

int AllocateStoreBlock(uint8_t* store, int32_t cells, int32_t* handle) {
  if (cells <= 0) {
    *handle = kNoValue;
    return 0;
  }
  for (;;) {
    const int32_t heapCells = store::Header(store)->heapCells;
    for (int32_t h = 0; h < heapCells;) {
      StoreBlockHeader* block = store::Block(store, h);
      if (block->count < 1) {
        for (int32_t next = h + 1 + block->cells; next < heapCells && store::Block(store, next)->count < 1;
             next = h + 1 + block->cells) {
          block->cells += store::Block(store, next)->cells + 1;
        }
        // Taking a block always leaves a free header behind it, so a block
        // of exactly the size asked for is not enough.
        if (block->cells > cells) {
          const int32_t free = block->cells;
          *block = {1, cells};
          *store::Block(store, h + 1 + cells) = {0, free - cells - 1};
          *handle = h;
          return 0;
        }
      }
      h += 1 + block->cells;
    }
    if (store::Header(store)->compact) return kVariableTooLargeForUndo;
    CompactStoreHeap(store);
  }
}

void ReleaseStoreBlock(uint8_t* store, int32_t handle) {
  if (handle < 0) return;
  --store::Block(store, handle)->count;
  store::Header(store)->compact = 0;
}

// Four passes, each linear: give every block in use its new place (kept for
// the moment in its count field, as place + 1 so that it still reads as in
// use), rewrite the handles to the new places, slide the blocks down, then
// count the handles again.
void CompactStoreHeap(uint8_t* store) {
  const int32_t heapCells = store::Header(store)->heapCells;
  int32_t w = 0;
  for (int32_t r = 0; r < heapCells;) {
    StoreBlockHeader* block = store::Block(store, r);
    const int32_t size = 1 + block->cells;
    if (block->count >= 1) {
      block->count = w + 1;
      w += size;
    }
    r += size;
  }
  store::ForEachHandle(store, [store](int32_t& handle) {
    if (handle >= 0) handle = store::Block(store, handle)->count - 1;
  });
  // Blocks in use that lie side by side move together, by one copy.
  for (int32_t r = 0; r < heapCells;) {
    const StoreBlockHeader* block = store::Block(store, r);
    if (block->count < 1) {
      r += 1 + block->cells;
      continue;
    }
    const int32_t to = block->count - 1;
    int32_t end = r;
    while (end < heapCells && store::Block(store, end)->count >= 1) end += 1 + store::Block(store, end)->cells;
    if (to != r) std::memmove(store::Block(store, to), block, 8 * size_t(end - r));
    for (int32_t c = to; c < to + (end - r); c += 1 + store::Block(store, c)->cells) store::Block(store, c)->count = 0;
    r = end;
  }
  store::ForEachHandle(store, [store](int32_t& handle) {
    if (handle >= 0) ++store::Block(store, handle)->count;
  });
  if (w < heapCells) *store::Block(store, w) = {0, heapCells - w - 1};
  store::Header(store)->compact = 1;
}

}  // namespace oxe
