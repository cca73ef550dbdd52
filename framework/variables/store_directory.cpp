// The store's directory: one entry per instance, its variables, and the
// growth of an entry, which moves the entries after it.
#include <cstring>

#include "framework/status.h"
#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace store {

// Steps from entry to entry by their length words. The result points straight into the directory,
// so a gap opened or an entry removed before it makes it stale; an unknown id gives an empty Entry
// that tests false.
Entry FindEntry(uint8_t* store, int32_t id) {
  int32_t* dir = Directory(store);
  const int32_t entries = Header(store)->entryCount;
  int32_t offset = 0;
  for (int32_t e = 0; e < entries; ++e) {
    Entry entry{offset, dir + offset};
    if (entry.head().instanceId == id) return entry;
    offset += entry.head().length;
  }
  return {};
}

// An entry's first word is its length, so the sum is also the offset at which the next new entry
// goes.
int32_t DirectoryWordsUsed(const uint8_t* store) {
  const int32_t* dir = Directory(store);
  const int32_t entries = Header(store)->entryCount;
  int32_t offset = 0;
  for (int32_t e = 0; e < entries; ++e) offset += dir[offset];
  return offset;
}

// With 20 words in use, at 12 and words 7, words 12 to 19 move to 19 to 26. The gap keeps its old
// contents: the caller must fill it and add it to an entry's length, or later walks go astray. On
// false nothing has moved.
bool OpenDirectoryGap(uint8_t* store, int32_t at, int32_t words) {
  const int32_t used = DirectoryWordsUsed(store);
  if (int64_t{used} + words > Header(store)->directoryCapacity) return false;
  int32_t* dir = Directory(store);
  std::memmove(dir + at + words, dir + at, 4 * size_t(used - at));
  return true;
}

int32_t VariablePosition(const Entry& entry, int32_t variableId) {
  const StoreVariablePair* pairs = entry.pairs();
  const int32_t n = entry.variables();
  for (int32_t i = 0; i < n; ++i) {
    if (pairs[i].variableId == variableId) return i;
  }
  return -1;
}

}  // namespace store

namespace {

// Room an entry keeps for its own rows, and the directory for entries still
// to come.
constexpr int64_t kDirectoryReserve = 128;

}  // namespace

// The caller must know that id has no entry yet: nothing here checks, and FindEntry stops at the
// first match.
int AddStoreEntry(uint8_t* store, int32_t id) {
  const int32_t used = store::DirectoryWordsUsed(store);
  if (store::Header(store)->directoryCapacity < used + kDirectoryReserve) return kTooManyVariablesForUndo;
  StoreEntryHead* head = reinterpret_cast<StoreEntryHead*>(store::Directory(store) + used);
  *head = {5, id, 0, 0, 0};
  ++store::Header(store)->entryCount;
  return 0;
}

int RemoveStoreEntry(uint8_t* store, int32_t id) {
  const store::Entry entry = store::FindEntry(store, id);
  if (!entry) return kNonexistentUndoSet;
  // Lower the block counts while the rows can still be reached; once the entry is gone, its blocks
  // would stay counted as in use.
  if (entry.hasHistory()) {
    for (int32_t r = 0; r < entry.head().rowsInUse; ++r) store::ReleaseRow(store, entry, r);
  }
  const int32_t used = store::DirectoryWordsUsed(store);
  const int32_t end = entry.offset + entry.head().length;
  int32_t* dir = store::Directory(store);
  std::memmove(dir + entry.offset, dir + end, 4 * size_t(used - end));
  --store::Header(store)->entryCount;
  return 0;
}

int SetStoreEntryId(uint8_t* store, int32_t id, int32_t newId) {
  const store::Entry entry = store::FindEntry(store, id);
  if (!entry) return kNonexistentUndoSet;
  entry.head().instanceId = newId;
  return 0;
}

namespace {

// With `fresh` the duplicate scan is skipped and the caller vouches that the variable is new. A
// failure returns before anything has changed.
int AddStoreVariable(uint8_t* store, int32_t id, int32_t variableId, bool nondumpable, bool fresh) {
  store::Entry entry = store::FindEntry(store, id);
  if (!entry) return kNonexistentUndoSet;
  if (!fresh && store::VariablePosition(entry, variableId) >= 0) return kVariableDuplicate;
  const int32_t n = entry.variables();
  // Enough for this pair and, later, the rows of every variable declared so far.
  const int64_t needed = int64_t{store::DirectoryWordsUsed(store)} + store::HistoryWords(n) + kDirectoryReserve;
  if (store::Header(store)->directoryCapacity < needed) return kTooManyVariablesForUndo;
  const bool history = entry.hasHistory();
  const int32_t growth = 2 + (history ? kHistoryDepth : 0);
  // The gap fits without a look at the result: the check above left room for HistoryWords(n), at
  // least one word per row, plus the reserve.
  store::OpenDirectoryGap(store, entry.offset + entry.head().length, growth);
  if (history) {
    // Every row gains a word: move them apart from the last one down, each
    // two words further for the new pair; the new variable has no value.
    int32_t* oldRows = entry.words + store::EntryBaseWords(n);
    // With n = 2, row r goes from word 3r to word 4r + 2, counted from the old rows' start. Row 1
    // lands on words 6 to 9, where row 2 began, so row 2 must have moved first.
    int32_t* newRows = oldRows + 2;
    for (int32_t r = kHistoryDepth - 1; r >= 0; --r) {
      int32_t* to = newRows + int64_t{r} * (n + 2);
      std::memmove(to, oldRows + int64_t{r} * (n + 1), 4 * size_t(n + 1));
      to[n + 1] = kNoValue;
    }
  }
  // The new pair takes the words where row 0 began, so it can only be written after the rows have
  // moved.
  entry.pairs()[n] = {variableId, nondumpable ? kNondumpable : 0};
  entry.head().variableCount = n + 1;
  entry.head().length += growth;
  return 0;
}

}  // namespace

int DeclareStoreVariable(uint8_t* store, int32_t id, int32_t variableId, bool nondumpable) {
  return AddStoreVariable(store, id, variableId, nondumpable, false);
}

int DeclareNewStoreVariable(uint8_t* store, int32_t id, int32_t variableId, bool nondumpable) {
  return AddStoreVariable(store, id, variableId, nondumpable, true);
}

bool StoreHasVariable(const uint8_t* store, int32_t id, int32_t variableId) {
  const store::Entry entry = store::FindEntry(store, id);
  return entry && store::VariablePosition(entry, variableId) >= 0;
}

int GetStoreVariableId(const uint8_t* store, int32_t id, int32_t index, bool dumpableOnly, int32_t* variableId) {
  const store::Entry entry = store::FindEntry(store, id);
  if (!entry) return kNonexistentUndoSet;
  const int32_t n = entry.variables();
  if (index < 0 || index >= n) return kVariableNotFound;
  const StoreVariablePair* pairs = entry.pairs();
  if (!dumpableOnly) {
    *variableId = pairs[index].variableId;
    return 0;
  }
  // Here index counts dumpable variables only. If the second of three is nondumpable, index 1
  // gives the third, while index 2 passes the range check above and still finds nothing.
  for (int32_t i = 0; i < n; ++i) {
    if (pairs[i].flags & kNondumpable) continue;
    if (index-- == 0) {
      *variableId = pairs[i].variableId;
      return 0;
    }
  }
  return kVariableNotFound;
}

// A missing instance and an undeclared variable give the same error, and the output stays
// untouched.
int FindStoreVariable(const uint8_t* store, int32_t id, int32_t variableId, int32_t* index) {
  const int32_t i = StoreVariableIndex(store, id, variableId);
  if (i < 0) return kVariableNotFound;
  *index = i;
  return 0;
}

// -1 means no such instance; 0 is an instance without variables.
int32_t StoreVariableCount(const uint8_t* store, int32_t id) {
  const store::Entry entry = store::FindEntry(store, id);
  return entry ? entry.variables() : -1;
}

int32_t StoreVariableIndex(const uint8_t* store, int32_t id, int32_t variableId) {
  const store::Entry entry = store::FindEntry(store, id);
  return entry ? store::VariablePosition(entry, variableId) : -1;
}

}  // namespace oxe
