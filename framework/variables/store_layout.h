// Access to the parts of the variable store for the files that implement it:
// the directory's words, an entry's pairs and rows, heap blocks. Positions in
// the directory are word offsets from its first word.
#pragma once

#include <cstdint>

#include "framework/variables/variable_store.h"

namespace oxe::store {

inline StoreHeader* Header(uint8_t* store) { return reinterpret_cast<StoreHeader*>(store); }
inline const StoreHeader* Header(const uint8_t* store) { return reinterpret_cast<const StoreHeader*>(store); }
inline int32_t* Directory(uint8_t* store) { return reinterpret_cast<int32_t*>(store + sizeof(StoreHeader)); }
inline const int32_t* Directory(const uint8_t* store) {
  return reinterpret_cast<const int32_t*>(store + sizeof(StoreHeader));
}

inline StoreBlockHeader* Block(uint8_t* store, int32_t handle) {
  return reinterpret_cast<StoreBlockHeader*>(store + 8 * (int64_t{Header(store)->heapStart} + handle));
}
inline const StoreBlockHeader* Block(const uint8_t* store, int32_t handle) {
  return reinterpret_cast<const StoreBlockHeader*>(store + 8 * (int64_t{Header(store)->heapStart} + handle));
}

// Words of an entry's fixed part and pairs, without its rows.
inline int64_t EntryBaseWords(int64_t variables) { return 5 + 2 * variables; }
inline int64_t HistoryWords(int64_t variables) { return kHistoryDepth * (variables + 1); }

// One entry of the directory, valid until the directory changes.
struct Entry {
  int32_t offset = -1;  // word offset in the directory; -1 when absent
  int32_t* words = nullptr;

  explicit operator bool() const { return offset >= 0; }
  StoreEntryHead& head() const { return *reinterpret_cast<StoreEntryHead*>(words); }
  StoreVariablePair* pairs() const { return reinterpret_cast<StoreVariablePair*>(words + 5); }
  int32_t variables() const { return head().variableCount; }
  bool hasHistory() const { return head().length > EntryBaseWords(variables()); }
  // Row r: the action code, then one handle per variable.
  int32_t* row(int32_t r) const { return words + EntryBaseWords(variables()) + int64_t{r} * (variables() + 1); }
};

Entry FindEntry(uint8_t* store, int32_t id);
inline Entry FindEntry(const uint8_t* store, int32_t id) { return FindEntry(const_cast<uint8_t*>(store), id); }
// Words of the directory that the entries use.
int32_t DirectoryWordsUsed(const uint8_t* store);
// Moves the directory's words from `at` to the end of the last entry up by
// `words`; false when the directory has no room for them.
bool OpenDirectoryGap(uint8_t* store, int32_t at, int32_t words);
int32_t VariablePosition(const Entry& entry, int32_t variableId);  // -1 when not declared

// Releases every handle of the row and clears it (action 0, no values).
void ReleaseRow(uint8_t* store, const Entry& entry, int32_t r);
void ClearRow(const Entry& entry, int32_t r);
// Removes the first `rows` rows, moving the others down; the vacated rows
// are cleared. Their handles must have been released.
void ShiftRowsDown(const Entry& entry, int32_t rows);

// Calls visit(handle&) for every handle of every row in use of every entry.
template <class Visit>
void ForEachHandle(uint8_t* store, Visit visit) {
  int32_t* dir = Directory(store);
  const int32_t entries = Header(store)->entryCount;
  int32_t offset = 0;
  for (int32_t e = 0; e < entries; ++e) {
    Entry entry{offset, dir + offset};
    const int32_t n = entry.variables();
    if (entry.hasHistory()) {
      for (int32_t r = 0; r < entry.head().rowsInUse; ++r) {
        int32_t* handles = entry.row(r) + 1;
        for (int32_t v = 0; v < n; ++v) visit(handles[v]);
      }
    }
    offset += entry.head().length;
  }
}

// Sum of header and data cells of the blocks in use.
int64_t LiveHeapCells(const uint8_t* store);

// The header fields for an area of `size` bytes whose directory keeps at
// least `minCapacity` words and whose heap at least `minCells` cells: the
// usual split when it allows that, else the nearest that does.
struct StoreLayout {
  bool ok;
  int32_t capacity;
  int32_t heapCells;
  int32_t heapStart;
};
StoreLayout LayoutFor(int64_t size, int32_t minCapacity, int32_t minCells);
// Moves the heap to the place that LayoutFor(size, ...) gives and appends
// the new cells as one free block.
void SpreadStore(uint8_t* store, int32_t size, const StoreLayout& layout);

}  // namespace oxe::store
