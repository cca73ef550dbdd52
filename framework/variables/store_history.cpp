// The history of an entry: up to kHistoryDepth rows, row 0 the oldest, the
// current row holding the live values. Snapshots share blocks by count;
// undo and redo only move the current row.
#include <cstring>

#include "framework/status.h"
#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace store {

// Word 0 of a row is its action, words 1 to n are the handles. No count is lowered here, so the
// handles must already have been released or have passed to another row.
void ClearRow(const Entry& entry, int32_t r) {
  int32_t* row = entry.row(r);
  row[0] = 0;
  const int32_t n = entry.variables();
  for (int32_t v = 1; v <= n; ++v) row[v] = kNoValue;
}

// Clearing the row after the release keeps a second release from lowering the same counts again;
// negative handles are skipped by ReleaseStoreBlock.
void ReleaseRow(uint8_t* store, const Entry& entry, int32_t r) {
  int32_t* row = entry.row(r);
  const int32_t n = entry.variables();
  for (int32_t v = 1; v <= n; ++v) ReleaseStoreBlock(store, row[v]);
  ClearRow(entry, r);
}

// The lowest `rows` rows must have been released, as they are overwritten. With 5 in use and a
// shift of 1, rows 1 to 4 become 0 to 3 and row 4 is cleared, not released, because its handles
// live on in row 3. The caller adjusts rowsInUse and currentRow.
void ShiftRowsDown(const Entry& entry, int32_t rows) {
  if (rows <= 0) return;
  const int32_t inUse = entry.head().rowsInUse;
  const size_t rowBytes = 4 * size_t(entry.variables() + 1);
  std::memmove(entry.row(0), entry.row(rows), rowBytes * size_t(inUse - rows));
  for (int32_t r = inUse - rows; r < inUse; ++r) ClearRow(entry, r);
}

}  // namespace store

namespace {

// The entry of id when its history is allocated.
store::Entry EntryWithHistory(uint8_t* store, int32_t id) {
  const store::Entry entry = store::FindEntry(store, id);
  return entry && entry.head().rowsInUse > 0 ? entry : store::Entry{};
}

// Releases the rows after the current one.
void DropRedoRows(uint8_t* store, const store::Entry& entry) {
  StoreEntryHead& head = entry.head();
  for (int32_t r = head.currentRow + 1; r < head.rowsInUse; ++r) store::ReleaseRow(store, entry, r);
  head.rowsInUse = head.currentRow + 1;
}

}  // namespace

int ResetHistory(uint8_t* store, int32_t id) {
  store::Entry entry = store::FindEntry(store, id);
  if (!entry) return kNonexistentUndoSet;
  const int32_t n = entry.variables();
  if (entry.hasHistory()) {
    // Rows past the ones in use hold no values, so releasing them as well changes no count.
    for (int32_t r = 0; r < kHistoryDepth; ++r) store::ReleaseRow(store, entry, r);
  } else {
    // The rows are allocated at the entry's end; an entry that is not the
    // last moves the ones after it.
    const int64_t words = store::HistoryWords(n);
    if (!store::OpenDirectoryGap(store, entry.offset + entry.head().length, static_cast<int32_t>(words))) {
      return kTooManyVariablesForUndo;
    }
    // The gap was opened at the old end, so the length may grow only now. Its words are leftovers
    // and not handles, which is why the new rows are cleared and not released.
    entry.head().length += static_cast<int32_t>(words);
    for (int32_t r = 0; r < kHistoryDepth; ++r) store::ClearRow(entry, r);
  }
  entry.head().rowsInUse = 1;
  entry.head().currentRow = 0;
  return 0;
}

// Needs an allocated history, so ResetHistory must have run for the instance; otherwise it fails
// as if the entry were missing.
int PushSnapshot(uint8_t* store, int32_t id, int32_t action) {
  const store::Entry entry = EntryWithHistory(store, id);
  if (!entry) return kNonexistentUndoSet;
  StoreEntryHead& head = entry.head();
  DropRedoRows(store, entry);
  // A full history gives up its oldest row. The count is lowered after the shift, which still
  // needs the old one to know how many rows to move.
  if (head.rowsInUse == kHistoryDepth) {
    store::ReleaseRow(store, entry, 0);
    store::ShiftRowsDown(entry, 1);
    head.rowsInUse = kHistoryDepth - 1;
  }
  const int32_t n = entry.variables();
  // With the redo rows gone, the last row in use is the current one, even after a shift.
  const int32_t* from = entry.row(head.rowsInUse - 1);
  int32_t* to = entry.row(head.rowsInUse);
  to[0] = action;
  for (int32_t v = 1; v <= n; ++v) {
    const int32_t handle = from[v];
    to[v] = handle;
    // Both rows now name the same block, and each needs its own count so that releasing one leaves
    // the other's value in place.
    if (handle >= 0) ++store::Block(store, handle)->count;
  }
  head.currentRow = head.rowsInUse;
  ++head.rowsInUse;
  return 0;
}

namespace {

void Collapse(uint8_t* store, const store::Entry& entry) {
  StoreEntryHead& head = entry.head();
  // Without this, DropRedoRows would set rowsInUse to 1 on an entry that has no rows.
  if (head.rowsInUse == 0) return;
  DropRedoRows(store, entry);
  if (head.rowsInUse <= 1) return;
  const int32_t current = head.currentRow;
  for (int32_t r = 0; r < current; ++r) store::ReleaseRow(store, entry, r);
  // The current row's handles pass to row 0 with their counts.
  std::memcpy(entry.row(0), entry.row(current), 4 * size_t(entry.variables() + 1));
  // This includes the old current row, whose handles now belong to row 0; releasing it would take
  // away counts that row 0 relies on.
  for (int32_t r = 1; r < head.rowsInUse; ++r) store::ClearRow(entry, r);
  head.rowsInUse = 1;
  head.currentRow = 0;
}

}  // namespace

int CollapseHistory(uint8_t* store, int32_t id) {
  const store::Entry entry = store::FindEntry(store, id);
  if (!entry) return kNonexistentUndoSet;
  Collapse(store, entry);
  return 0;
}

void CollapseAllHistories(uint8_t* store) {
  const int32_t entries = store::Header(store)->entryCount;
  int32_t offset = 0;
  for (int32_t e = 0; e < entries; ++e) {
    const store::Entry entry{offset, store::Directory(store) + offset};
    Collapse(store, entry);
    // Collapsing empties rows but leaves the entry's length alone, so the walk stays in step.
    offset += entry.head().length;
  }
}

// Drops the newest row, whichever is current, and never the only one. With 3 rows, current row 2
// becomes 1, while current row 0 stays.
int DropSnapshot(uint8_t* store, int32_t id) {
  const store::Entry entry = store::FindEntry(store, id);
  if (!entry || entry.head().rowsInUse < 2) return kNonexistentUndoSet;
  StoreEntryHead& head = entry.head();
  store::ReleaseRow(store, entry, head.rowsInUse - 1);
  --head.rowsInUse;
  if (head.currentRow >= head.rowsInUse) head.currentRow = head.rowsInUse - 1;
  return 0;
}

int RemoveHistoryRow(uint8_t* store, int32_t id, int32_t k) {
  const store::Entry entry = store::FindEntry(store, id);
  if (!entry) return kNonexistentUndoSet;
  StoreEntryHead& head = entry.head();
  // The only row stays: an allocated history always has one.
  if (k < 0 || k >= head.rowsInUse || head.rowsInUse < 2) return kNonexistentUndoSet;
  // k counts back from the newest row: with 4 rows, k = 1 removes row 2, row 3 moves into its
  // place, and a current row of 3 becomes 2.
  const int32_t j = head.rowsInUse - 1 - k;
  store::ReleaseRow(store, entry, j);
  const size_t rowBytes = 4 * size_t(entry.variables() + 1);
  std::memmove(entry.row(j), entry.row(j + 1), rowBytes * size_t(head.rowsInUse - 1 - j));
  store::ClearRow(entry, head.rowsInUse - 1);
  // The current row keeps pointing at the same state when it lay above.
  if (head.currentRow > j) --head.currentRow;
  --head.rowsInUse;
  // Applies when the removed row was both the newest and the current one; the state before it
  // becomes current.
  if (head.currentRow >= head.rowsInUse) head.currentRow = head.rowsInUse - 1;
  return 0;
}

// 0 also stands for a missing instance or history, and a row fresh from ResetHistory has action 0
// too.
int32_t GetSnapshotAction(const uint8_t* store, int32_t id) {
  const store::Entry entry = store::FindEntry(store, id);
  if (!entry || entry.head().rowsInUse == 0) return 0;
  return entry.row(entry.head().currentRow)[0];
}

int32_t GetRedoAction(const uint8_t* store, int32_t id) {
  const store::Entry entry = store::FindEntry(store, id);
  if (!entry || entry.head().currentRow + 1 >= entry.head().rowsInUse) return 0;
  return entry.row(entry.head().currentRow + 1)[0];
}

// No counts change, since each row holds its own references. An entry without history has
// currentRow 0 and so gives kCannotUndo.
int StepHistoryBack(uint8_t* store, int32_t id) {
  const store::Entry entry = store::FindEntry(store, id);
  if (!entry) return kNonexistentUndoSet;
  if (entry.head().currentRow <= 0) return kCannotUndo;
  --entry.head().currentRow;
  return 0;
}

int StepHistoryForward(uint8_t* store, int32_t id) {
  const store::Entry entry = store::FindEntry(store, id);
  if (!entry) return kNonexistentUndoSet;
  // Also true without a history, where rowsInUse is 0.
  if (entry.head().currentRow + 1 >= entry.head().rowsInUse) return kCannotRedo;
  ++entry.head().currentRow;
  return 0;
}

bool HistoryCanStepBack(const uint8_t* store, int32_t id) {
  const store::Entry entry = store::FindEntry(store, id);
  return entry && entry.head().currentRow > 0;
}

bool HistoryCanStepForward(const uint8_t* store, int32_t id) {
  const store::Entry entry = store::FindEntry(store, id);
  return entry && entry.head().currentRow < entry.head().rowsInUse - 1;
}

}  // namespace oxe
