// Reading and writing the values of a history row.
#include "framework/status.h"
#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"

namespace oxe {

namespace {

struct RowSlot {
  int status;
  store::Entry entry;
  int32_t row = 0;
  int32_t variable = 0;  // position among the entry's variables
};

// The row current - back of id's entry and the variable's position in it.
// A negative back means row 0 where allowed, and is refused elsewhere, so
// that no row outside the ones in use is addressed.
RowSlot FindRowSlot(const uint8_t* store, int32_t id, int32_t back, bool negativeIsRowZero) {
  const store::Entry entry = store::FindEntry(store, id);
  if (!entry || entry.head().rowsInUse == 0) return {kNonexistentUndoSet, {}};
  const int32_t current = entry.head().currentRow;
  if (back < 0) {
    if (!negativeIsRowZero) return {kNonexistentUndoSet, {}};
    back = current;
  } else if (back > current) {
    return {kNonexistentUndoSet, {}};
  }
  return {0, entry, current - back, 0};
}

RowSlot FindVariableSlot(const uint8_t* store, int32_t id, int32_t back, int32_t variableId, bool negativeIsRowZero) {
  RowSlot slot = FindRowSlot(store, id, back, negativeIsRowZero);
  if (slot.status) return slot;
  slot.variable = store::VariablePosition(slot.entry, variableId);
  if (slot.variable < 0) slot.status = kVariableNotFound;
  return slot;
}

int32_t& HandleAt(const RowSlot& slot) { return slot.entry.row(slot.row)[1 + slot.variable]; }

// The room a put can win, tried in the order in which it gives up rows,
// without changing anything until the value is certain to fit: the counts of
// the blocks that the released handles name are lowered as it goes (a block
// whose count reaches 0 is room), and raised again when it gives up.
class RoomPlan {
 public:
  RoomPlan(uint8_t* store, int32_t cells)
      : store_(store),
        live_(store::LiveHeapCells(store)),
        limit_(int64_t{store::Header(store)->heapCells} - cells - 2) {}

  // After compaction the heap is its live blocks and one free block, which
  // must keep cells + 1 data cells: the rule of AllocateStoreBlock.
  bool Fits() const { return live_ <= limit_; }
  bool Released() const { return released_; }

  void Release(int32_t handle) {
    if (handle < 0) return;
    StoreBlockHeader* block = store::Block(store_, handle);
    if (--block->count == 0) live_ -= 1 + block->cells;
    released_ = true;
  }
  void ReleaseRow(const store::Entry& entry, int32_t r) {
    const int32_t* row = entry.row(r);
    for (int32_t v = 1; v <= entry.variables(); ++v) Release(row[v]);
  }
  void Restore(int32_t handle) {
    if (handle >= 0) ++store::Block(store_, handle)->count;
  }
  void RestoreRow(const store::Entry& entry, int32_t r) {
    const int32_t* row = entry.row(r);
    for (int32_t v = 1; v <= entry.variables(); ++v) Restore(row[v]);
  }

 private:
  uint8_t* store_;
  int64_t live_;
  int64_t limit_;
  bool released_ = false;
};

}  // namespace

int GetStoredValue(uint8_t* store, int32_t id, int32_t back, int32_t variableId, int32_t* cells, void** data) {
  const RowSlot slot = FindVariableSlot(store, id, back, variableId, false);
  if (slot.status) return slot.status;
  const int32_t handle = HandleAt(slot);
  if (handle < 0) {
    *cells = 0;
    *data = nullptr;
    return 0;
  }
  StoreBlockHeader* block = store::Block(store, handle);
  *cells = block->cells;
  *data = block + 1;
  return 0;
}

int PutStoredValue(uint8_t* store, int32_t id, int32_t back, int32_t variableId, int32_t cells, void** data) {
  *data = nullptr;
  const RowSlot slot = FindVariableSlot(store, id, back, variableId, true);
  if (slot.status) return slot.status;
  const store::Entry& entry = slot.entry;
  StoreEntryHead& head = entry.head();
  const int32_t old = HandleAt(slot);
  if (cells < 1) {
    ReleaseStoreBlock(store, old);
    HandleAt(slot) = kEmptyValue;
    return 0;
  }
  if (int64_t{cells} + 2 > store::Header(store)->heapCells) return kVariableTooLargeForUndo;

  // The price of room: the old value, then for a nondumpable variable every
  // row before the target (it cannot be undone past its write), then the
  // oldest rows while the row before the target stays, then the redo rows.
  RoomPlan plan(store, cells);
  plan.Release(old);
  const int32_t target = slot.row;
  int32_t oldest = 0;  // rows given up from the start
  if (entry.pairs()[slot.variable].flags & kNondumpable) {
    for (; oldest < target; ++oldest) plan.ReleaseRow(entry, oldest);
  }
  while (!plan.Fits() && target - oldest >= 2) plan.ReleaseRow(entry, oldest++);
  int32_t newest = 0;  // redo rows given up from the end
  while (!plan.Fits() && head.rowsInUse - 1 - newest > head.currentRow) {
    plan.ReleaseRow(entry, head.rowsInUse - 1 - newest++);
  }
  if (!plan.Fits()) {
    plan.Restore(old);
    for (int32_t r = 0; r < oldest; ++r) plan.RestoreRow(entry, r);
    for (int32_t k = 0; k < newest; ++k) plan.RestoreRow(entry, head.rowsInUse - 1 - k);
    return kVariableTooLargeForUndo;
  }

  // Certain to fit: make the releases real.
  if (plan.Released()) store::Header(store)->compact = 0;
  HandleAt(slot) = kNoValue;
  for (int32_t r = 0; r < oldest; ++r) store::ClearRow(entry, r);
  store::ShiftRowsDown(entry, oldest);
  head.rowsInUse -= oldest;
  head.currentRow -= oldest;
  for (int32_t k = 0; k < newest; ++k) store::ClearRow(entry, head.rowsInUse - 1 - k);
  head.rowsInUse -= newest;

  int32_t handle = kNoValue;
  if (const int status = AllocateStoreBlock(store, cells, &handle)) return status;
  entry.row(target - oldest)[1 + slot.variable] = handle;
  *data = store::Block(store, handle) + 1;
  return 0;
}

int MarkStoredValue(uint8_t* store, int32_t id, int32_t back, int32_t variableId, bool mark) {
  const RowSlot slot = FindVariableSlot(store, id, back, variableId, false);
  if (slot.status) return slot.status;
  ReleaseStoreBlock(store, HandleAt(slot));
  HandleAt(slot) = mark ? kMarkedValue : kNoValue;
  return 0;
}

bool HasStoredValue(const uint8_t* store, int32_t id, int32_t back, int32_t variableId) {
  const RowSlot slot = FindVariableSlot(store, id, back, variableId, false);
  return slot.status == 0 && HandleAt(slot) >= kEmptyValue;
}

bool IsStoredValueMarked(const uint8_t* store, int32_t id, int32_t back, int32_t variableId) {
  const RowSlot slot = FindVariableSlot(store, id, back, variableId, false);
  return slot.status == 0 && HandleAt(slot) == kMarkedValue;
}

int ClearStoredValueMarks(uint8_t* store, int32_t id, int32_t back) {
  const RowSlot slot = FindRowSlot(store, id, back, false);
  if (slot.status) return slot.status;
  int32_t* row = slot.entry.row(slot.row);
  for (int32_t v = 1; v <= slot.entry.variables(); ++v) {
    if (row[v] == kMarkedValue) row[v] = kNoValue;
  }
  return 0;
}

}  // namespace oxe
