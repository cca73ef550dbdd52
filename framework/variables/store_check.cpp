// The store's invariants, checked on a loaded image (whose bytes may be
// hostile) and by the tests after every operation.
#include <algorithm>

#include "base/distinct_values.h"
#include "engine/images/value_image.h"
#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"

namespace oxe {

namespace {

bool LayoutIsSound(const StoreHeader& h) {
  return h.size >= kMinStoreBytes && h.depth == kHistoryDepth && h.directoryCapacity >= 0 && h.entryCount >= 0 &&
         h.heapCells >= 1 && h.heapStart >= 0 && h.compact <= 1 &&
         int64_t{sizeof(StoreHeader)} + 4 * int64_t{h.directoryCapacity} <= 8 * int64_t{h.heapStart} &&
         int64_t{h.heapStart} + h.heapCells <= h.size / 8;
}

// Blocks cover the heap exactly and the last one is free.
bool HeapIsSound(const uint8_t* store) {
  const int32_t cells = store::Header(store)->heapCells;
  bool lastFree = false;
  for (int32_t h = 0; h < cells;) {
    const StoreBlockHeader* block = store::Block(store, h);
    if (block->cells < 0 || int64_t{h} + 1 + block->cells > cells) return false;
    lastFree = block->count < 1;
    h += 1 + block->cells;
  }
  return lastFree;
}

bool HandleIsSound(int32_t handle, int32_t heapCells) { return handle >= kMarkedValue && handle < heapCells; }

// Entries lie inside the directory with consistent lengths and rows, each
// variable declared once; handles are in range, rows past the ones in use
// hold no values.
bool DirectoryIsSound(const uint8_t* store) {
  const StoreHeader& header = *store::Header(store);
  const int32_t* dir = store::Directory(store);
  int64_t offset = 0;
  for (int32_t e = 0; e < header.entryCount; ++e) {
    if (offset + 5 > header.directoryCapacity) return false;
    const store::Entry entry{static_cast<int32_t>(offset), const_cast<int32_t*>(dir + offset)};
    const StoreEntryHead& head = entry.head();
    const int64_t n = head.variableCount;
    if (n < 0 || head.length < 5 || offset + head.length > header.directoryCapacity) return false;
    if (head.length == store::EntryBaseWords(n)) {
      if (head.rowsInUse != 0 || head.currentRow != 0) return false;
    } else if (head.length == store::EntryBaseWords(n) + store::HistoryWords(n)) {
      if (head.rowsInUse < 1 || head.rowsInUse > kHistoryDepth || head.currentRow < 0 ||
          head.currentRow >= head.rowsInUse) {
        return false;
      }
      for (int32_t r = 0; r < kHistoryDepth; ++r) {
        const int32_t* handles = entry.row(r) + 1;
        for (int64_t v = 0; v < n; ++v) {
          if (r < head.rowsInUse ? !HandleIsSound(handles[v], header.heapCells) : handles[v] != kNoValue) return false;
        }
      }
    } else {
      return false;
    }
    const StoreVariablePair* pairs = entry.pairs();
    for (int64_t v = 0; v < n; ++v) {
      if (pairs[v].flags & ~kNondumpable) return false;
    }
    const bool distinct = AllDistinct([pairs, n](auto visit) {
      for (int64_t v = 0; v < n; ++v) visit(pairs[v].variableId);
    });
    if (!distinct) return false;
    offset += head.length;
  }
  return true;
}

// Every handle names the header of a block in use, and every block's count
// equals the handles naming it. The blocks are taken in chunks that fit on
// the stack; each chunk covers a stretch of the heap, and every handle in
// that stretch must be one of the chunk's blocks.
bool CountsAreSound(const uint8_t* store) {
  constexpr int kChunk = 1024;
  int32_t positions[kChunk];
  int32_t references[kChunk];
  const int32_t heapCells = store::Header(store)->heapCells;
  uint8_t* writable = const_cast<uint8_t*>(store);  // visited, never written
  for (int32_t from = 0; from < heapCells;) {
    int blocks = 0;
    int32_t h = from;
    for (; h < heapCells && blocks < kChunk; h += 1 + store::Block(store, h)->cells) {
      if (store::Block(store, h)->count >= 1) {
        positions[blocks] = h;
        references[blocks++] = 0;
      }
    }
    const int32_t to = h;
    bool sound = true;
    store::ForEachHandle(writable, [&](int32_t& handle) {
      if (handle < from || handle >= to) return;
      const int32_t* found = std::lower_bound(positions, positions + blocks, handle);
      if (found == positions + blocks || *found != handle) {
        sound = false;
      } else {
        ++references[found - positions];
      }
    });
    if (!sound) return false;
    for (int i = 0; i < blocks; ++i) {
      if (store::Block(store, positions[i])->count != references[i]) return false;
    }
    from = to;
  }
  return true;
}

}  // namespace

bool CheckVariableStore(const uint8_t* store) {
  return LayoutIsSound(*store::Header(store)) && HeapIsSound(store) && DirectoryIsSound(store) && CountsAreSound(store);
}

bool StoredValuesAreSound(const uint8_t* store) {
  bool sound = true;
  store::ForEachHandle(const_cast<uint8_t*>(store), [&](int32_t& handle) {  // visited, never written
    if (handle < 0 || !sound) return;
    const StoreBlockHeader* block = store::Block(store, handle);
    // A block of no cells holds the empty matrix.
    sound = block->cells == 0 || ValueImageIsSound(block + 1, block->cells);
  });
  return sound;
}

}  // namespace oxe
