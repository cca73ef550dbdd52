// The store in a state image: its head (header and directory) and the used
// part of its compacted heap, read back into an area of any larger size.
#include "engine/status.h"
#include "framework/status.h"
#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"

namespace oxe {

StoreImageSizes MeasureVariableStore(uint8_t* store) {
  CompactStoreHeap(store);
  const int32_t heapCells = store::Header(store)->heapCells;
  int32_t lastFree = heapCells;
  for (int32_t h = 0; h < heapCells; h += 1 + store::Block(store, h)->cells) {
    if (store::Block(store, h)->count < 1) lastFree = h;
  }
  const int32_t headBytes = static_cast<int32_t>(sizeof(StoreHeader)) + 4 * store::DirectoryWordsUsed(store);
  return {headBytes, lastFree, store::Header(store)->entryCount};
}

int SaveVariableStore(uint8_t* store, const StoreImageSizes& sizes, StoreWriter writer, void* user) {
  // The saved header describes the saved store, not the area.
  StoreHeader* header = store::Header(store);
  const int32_t size = header->size;
  const int32_t heapCells = header->heapCells;
  header->size = sizes.headBytes + 8 * sizes.dataCells;
  header->heapCells = sizes.dataCells;
  const bool written = writer(store, size_t(sizes.headBytes), user) &&
                       writer(store::Block(store, 0), 8 * size_t(sizes.dataCells), user);
  header->size = size;
  header->heapCells = heapCells;
  return written ? 0 : kReadWriteError;
}

namespace {

// The saved head starts the area; the saved heap follows it at the next
// whole cell.
int64_t SavedHeapStart(int32_t headBytes) { return (int64_t{headBytes} + 7) / 8; }

// The layout the loaded store spreads to: its directory whole, and its heap
// one cell more than the saved cells, for the free block every heap ends in.
store::StoreLayout LoadedLayout(int32_t areaSize, const StoreImageSizes& sizes) {
  const int32_t words = (sizes.headBytes - static_cast<int32_t>(sizeof(StoreHeader))) / 4;
  if (int64_t{areaSize} / 8 < SavedHeapStart(sizes.headBytes) + sizes.dataCells) return {false, 0, 0, 0};
  return store::LayoutFor(areaSize, words, sizes.dataCells + 1);
}

}  // namespace

int LoadVariableStore(uint8_t* area, const StoreImageSizes& sizes, StoreReader reader, void* user) {
  const int32_t size = store::Header(area)->size;
  if (sizes.headBytes < int32_t{sizeof(StoreHeader)} || sizes.headBytes % 4 != 0 || sizes.headBytes > size ||
      sizes.dataCells < 0 || sizes.entryCount < 0) {
    return kInit;
  }
  const store::StoreLayout layout = LoadedLayout(size, sizes);
  if (!layout.ok) return kVariableTooLargeForUndo;
  if (!reader) return 0;

  auto fail = [area, size] {
    InitVariableStore(area, size);
    return kInit;
  };
  if (!reader(area, size_t(sizes.headBytes), user)) return fail();
  StoreHeader* header = store::Header(area);
  if (header->depth != kHistoryDepth || header->entryCount != sizes.entryCount) return fail();
  // The fields that place the parts come from the sizes, not from the bytes.
  const int64_t heapStart = SavedHeapStart(sizes.headBytes);
  header->directoryCapacity = (sizes.headBytes - static_cast<int32_t>(sizeof(StoreHeader))) / 4;
  header->heapStart = static_cast<int32_t>(heapStart);
  header->heapCells = sizes.dataCells;
  header->size = static_cast<int32_t>(8 * (heapStart + sizes.dataCells));
  if (!reader(area + 8 * heapStart, 8 * size_t(sizes.dataCells), user)) return fail();
  header->compact = 1;
  store::SpreadStore(area, size, layout);
  if (!CheckVariableStore(area)) return fail();
  return 0;
}

}  // namespace oxe
