// A randomised run of every store operation against a plain model of
// entries, rows and values. After each step the store must pass its own
// check (every block's count equals the handles naming it) and hold exactly
// the model's rows, each value with its own contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "framework/status.h"
#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"
#include "support/randomised_model.h"
#include "tests/framework/store_fixture.h"

namespace oxe {
namespace {

using test::Put;
using test::StoreArea;
using test::ValueCell;

// A value in the model: the serial of a put (its block) or a negative handle.
using Value = int64_t;

// One instance as the model sees it. variables and nondumpable run in parallel. rows is empty
// until Reset, then has kHistoryDepth rows, and those from rowsInUse on are cleared.
struct ModelEntry {
  int32_t id;
  std::vector<int32_t> variables;
  std::vector<bool> nondumpable;
  bool history = false;
  int32_t rowsInUse = 0;
  int32_t current = 0;
  std::vector<std::vector<Value>> rows;  // kHistoryDepth rows: action, then one value per variable

  // The variable's place in a row (after the action code); 0 when it is
  // not declared.
  size_t RowSlot(int32_t variable) const {
    // Slot 0 is the action code, so it can stand for a variable that is not declared. With
    // variables 111 and 109, in that order, 109 has slot 2.
    const auto at = std::find(variables.begin(), variables.end(), variable);
    return at == variables.end() ? 0 : size_t(at - variables.begin()) + 1;
  }
  int64_t Words() const {
    const int64_t n = int64_t(variables.size());
    // Five head words, two per variable, and with a history all rows at once, used or not: two
    // variables make 5 + 4 + 16 * 3 = 57 words.
    return 5 + 2 * n + (history ? kHistoryDepth * (n + 1) : 0);
  }
  std::vector<Value> ClearedRow() const {
    std::vector<Value> row(variables.size() + 1, kNoValue);
    row[0] = 0;
    return row;
  }
  // Closes the gap and appends a cleared row, so the number of rows stays at kHistoryDepth.
  // rowsInUse and current are left for the caller to adjust.
  void DropRow(int32_t r) {
    rows.erase(rows.begin() + r);
    rows.push_back(ClearedRow());
  }
  // Needs a started history: without one, current is 0 and this would set rowsInUse to 1. Push and
  // CollapseEntry test for that first.
  void DropRedo() {
    for (int32_t r = current + 1; r < rowsInUse; ++r) rows[size_t(r)] = ClearedRow();
    rowsInUse = current + 1;
  }
};

// Applies random operations to the real store and to entries_, asserting the status the model
// predicts, then compares both in Check. Model values are serials, not handles, so blocks may move
// in the heap without the model changing, and two rows with the same serial must share one block.
class StoreModel {
 public:
  explicit StoreModel(uint32_t seed) : random_(seed) {
    size_ = 16000 + Pick(16000);
    area_ = std::make_unique<StoreArea>(kBufferBytes, false);
    EXPECT_EQ(InitVariableStore(s(), size_), 0);
  }

  void Step() {
    const int op = Pick(100);
    if (op < 6) Add();
    else if (op < 7) Remove();
    else if (op < 8) Rename();
    else if (op < 11) Declare();
    else if (op < 14) Reset();
    else if (op < 26) Push();
    else if (op < 28) Collapse();
    else if (op < 29) CollapseAll();
    else if (op < 32) Drop();
    else if (op < 35) RemoveRow();
    else if (op < 42) Back();
    else if (op < 46) Forward();
    else if (op < 81) PutValue();
    else if (op < 86) Mark();
    else if (op < 88) ClearMarks();
    else if (op < 91) CompactStoreHeap(s());
    else if (op < 93) Grow();
    else if (op < 94) SaveAndLoad();
    else if (op < 97) UndoThenPut();
    else Nothing();
    Check();
  }

 private:
  static constexpr int32_t kBufferBytes = 200000;

  int32_t Pick(int32_t n) { return int32_t(random_() % uint32_t(n)); }
  uint8_t* s() { return area_->s(); }
  const StoreHeader& header() { return *store::Header(s()); }

  // The pointer goes into entries_, so adding or erasing an entry ends its use; Add therefore
  // passes the ID on to Declare and Reset.
  ModelEntry* Find(int32_t id) {
    for (ModelEntry& e : entries_) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
  int64_t WordsUsed() const {
    int64_t words = 0;
    for (const ModelEntry& e : entries_) words += e.Words();
    return words;
  }
  int32_t SomeId() { return 1 + Pick(3); }
  int32_t SomeVariable() { return 109 + Pick(6); }
  int32_t SomeBack(const ModelEntry* e) {
    const int32_t current = e ? e->current : 0;
    const int32_t kind = Pick(10);
    // One time in ten -1 to -3, five in ten the current row, else 0 to current + 1, where the last
    // is one row too far and has to be refused.
    return kind == 0 ? -1 - Pick(3) : kind < 6 ? 0 : Pick(current + 2);
  }

  void Add() {
    const int32_t id = SomeId();
    if (Find(id)) return;  // the framework gives every instance its own ID
    const int expected = header().directoryCapacity < WordsUsed() + 128 ? kTooManyVariablesForUndo : 0;
    ASSERT_EQ(AddStoreEntry(s(), id), expected);
    if (expected) return;
    entries_.push_back({id, {}, {}, false, 0, 0, {}});
    // Most instances declare their variables and start their history at once.
    if (Pick(4) == 0) return;
    for (int32_t k = Pick(5); k > 0; --k) Declare(id);
    Reset(id);
  }
  void Remove() {
    const int32_t id = SomeId();
    ModelEntry* e = Find(id);
    ASSERT_EQ(RemoveStoreEntry(s(), id), e ? 0 : kNonexistentUndoSet);
    // Erasing keeps the order of the other entries, which matters because Check walks entries_ and
    // the directory side by side.
    if (e) entries_.erase(entries_.begin() + (e - entries_.data()));
  }
  void Rename() {
    const int32_t id = SomeId(), to = SomeId();
    ModelEntry* e = Find(id);
    if (!e || Find(to)) return;
    ASSERT_EQ(SetStoreEntryId(s(), id, to), 0);
    e->id = to;
  }
  void Declare() { Declare(SomeId()); }
  // The tests follow the order of the store's answers: missing instance, duplicate, then room.
  // Room is asked for a full set of rows plus 128 words, with or without a history: 16 * 4 + 128 =
  // 192 words for an entry that has three variables.
  void Declare(int32_t id) {
    const int32_t variable = SomeVariable();
    const bool nondumpable = Pick(5) == 0;
    ModelEntry* e = Find(id);
    int expected = 0;
    if (!e) {
      expected = kNonexistentUndoSet;
    } else if (e->RowSlot(variable) != 0) {
      expected = kVariableDuplicate;
    } else if (header().directoryCapacity <
               WordsUsed() + kHistoryDepth * (int64_t(e->variables.size()) + 1) + 128) {
      expected = kTooManyVariablesForUndo;
    }
    ASSERT_EQ(DeclareStoreVariable(s(), id, variable, nondumpable), expected);
    if (expected) return;
    e->variables.push_back(variable);
    e->nondumpable.push_back(nondumpable);
    for (auto& row : e->rows) row.push_back(kNoValue);
  }
  void Reset() { Reset(SomeId()); }
  void Reset(int32_t id) {
    ModelEntry* e = Find(id);
    int expected = e ? 0 : kNonexistentUndoSet;
    // The first reset adds the rows to the entry; a later one clears rows that are already there
    // and needs no more room.
    if (e && !e->history &&
        WordsUsed() + kHistoryDepth * (int64_t(e->variables.size()) + 1) > header().directoryCapacity) {
      expected = kTooManyVariablesForUndo;
    }
    ASSERT_EQ(ResetHistory(s(), id), expected);
    if (expected) return;
    e->history = true;
    e->rows.assign(kHistoryDepth, e->ClearedRow());
    e->rowsInUse = 1;
    e->current = 0;
  }
  void Push() {
    const int32_t id = SomeId(), action = 1 + Pick(13);
    ModelEntry* e = Find(id);
    const bool ok = e && e->rowsInUse > 0;
    ASSERT_EQ(PushSnapshot(s(), id, action), ok ? 0 : kNonexistentUndoSet);
    if (!ok) return;
    e->DropRedo();
    // With 16 rows in use the oldest goes and the count falls to 15. The former row 15 is then row
    // 14, and its copy becomes row 15 and current. Copying the serials means that both rows name
    // the same blocks.
    if (e->rowsInUse == kHistoryDepth) {
      e->DropRow(0);
      --e->rowsInUse;
    }
    std::vector<Value> row = e->rows[size_t(e->rowsInUse - 1)];
    row[0] = action;
    e->rows[size_t(e->rowsInUse)] = row;
    e->current = e->rowsInUse++;
  }
  void CollapseEntry(ModelEntry& e) {
    if (e.rowsInUse == 0) return;
    e.DropRedo();
    if (e.rowsInUse <= 1) return;
    e.rows[0] = e.rows[size_t(e.current)];
    for (int32_t r = 1; r < kHistoryDepth; ++r) e.rows[size_t(r)] = e.ClearedRow();
    e.rowsInUse = 1;
    e.current = 0;
  }
  void Collapse() {
    const int32_t id = SomeId();
    ModelEntry* e = Find(id);
    ASSERT_EQ(CollapseHistory(s(), id), e ? 0 : kNonexistentUndoSet);
    if (e) CollapseEntry(*e);
  }
  void CollapseAll() {
    CollapseAllHistories(s());
    for (ModelEntry& e : entries_) CollapseEntry(e);
  }
  void Drop() {
    const int32_t id = SomeId();
    ModelEntry* e = Find(id);
    const bool ok = e && e->rowsInUse >= 2;
    ASSERT_EQ(DropSnapshot(s(), id), ok ? 0 : kNonexistentUndoSet);
    if (!ok) return;
    e->rows[size_t(--e->rowsInUse)] = e->ClearedRow();
    // The newest row goes, whether it is current or a redo row. Of three rows with current 2, two
    // remain and current becomes 1; with current 0 it stays.
    e->current = std::min(e->current, e->rowsInUse - 1);
  }
  void RemoveRow() {
    const int32_t id = SomeId(), k = Pick(6) - 1;
    ModelEntry* e = Find(id);
    const bool ok = e && e->rowsInUse >= 2 && k >= 0 && k < e->rowsInUse;
    ASSERT_EQ(RemoveHistoryRow(s(), id, k), ok ? 0 : kNonexistentUndoSet);
    if (!ok) return;
    // k counts back from the newest row: of five rows, k = 1 is row 3, and current 4 then becomes
    // 3. If the current row itself is removed, the next newer row takes its place, or the one
    // before it when there is none.
    const int32_t j = e->rowsInUse - 1 - k;
    e->DropRow(j);
    if (e->current > j) --e->current;
    --e->rowsInUse;
    e->current = std::min(e->current, e->rowsInUse - 1);
  }
  void Back() {
    const int32_t id = SomeId();
    ModelEntry* e = Find(id);
    const int expected = !e ? kNonexistentUndoSet : e->current == 0 ? kCannotUndo : 0;
    ASSERT_EQ(StepHistoryBack(s(), id), expected);
    if (!expected) --e->current;
  }
  void Forward() {
    const int32_t id = SomeId();
    ModelEntry* e = Find(id);
    const int expected = !e ? kNonexistentUndoSet : e->current + 1 >= e->rowsInUse ? kCannotRedo : 0;
    ASSERT_EQ(StepHistoryForward(s(), id), expected);
    if (!expected) ++e->current;
  }

  // The rows a put gives up, found from the values alive in the model.
  void PutValue() {
    const int32_t id = SomeId(), variable = SomeVariable();
    ModelEntry* e = Find(id);
    int32_t back = SomeBack(e);
    // About two thirds are values of 1 to 60 cells; the others have 200 to 2699 cells, or 0 to 2.
    // The largest take 21592 bytes, more than a store of 16000 bytes has in all.
    const int32_t cells = Pick(8) == 0 ? Pick(3) : Pick(4) == 0 ? 200 + Pick(2500) : 1 + Pick(60);
    const int64_t serial = nextSerial_++;
    const int status = Put(s(), id, back, variable, cells, serial);
    if (!e || e->rowsInUse == 0) {
      ASSERT_EQ(status, kNonexistentUndoSet);
      return;
    }
    // A negative back means the oldest row here; Mark and ClearMarks expect it to be refused.
    if (back < 0) back = e->current;
    if (back > e->current) {
      ASSERT_EQ(status, kNonexistentUndoSet);
      return;
    }
    const size_t v = e->RowSlot(variable);
    if (v == 0) {
      ASSERT_EQ(status, kVariableNotFound);
      return;
    }
    const int32_t target = e->current - back;
    // An empty value is a handle without a block, so no rows are given up for it, even for a
    // nondumpable variable.
    if (cells < 1) {
      ASSERT_EQ(status, 0);
      e->rows[size_t(target)][v] = kEmptyValue;
      return;
    }
    std::map<Value, int64_t> references;
    for (const ModelEntry& other : entries_) {
      for (int32_t r = 0; r < other.rowsInUse; ++r) {
        for (size_t k = 1; k < other.rows[size_t(r)].size(); ++k) {
          if (other.rows[size_t(r)][k] >= 0) ++references[other.rows[size_t(r)][k]];
        }
      }
    }
    int64_t live = 0;
    for (const auto& [value, count] : references) live += 1 + sizes_[value];
    // The new block needs its cells and a header, and one more cell is kept for the free block
    // that ends the heap. With 1000 heap cells and 60 to store, up to 938 may stay live.
    const int64_t limit = int64_t(header().heapCells) - cells - 2;
    // A shared value frees its cells with its last handle, so giving up a row may gain no room at
    // all.
    auto release = [&](Value value) {
      if (value >= 0 && --references[value] == 0) live -= 1 + sizes_[value];
    };
    auto releaseRow = [&](int32_t r) {
      for (size_t k = 1; k < e->rows[size_t(r)].size(); ++k) release(e->rows[size_t(r)][k]);
    };
    release(e->rows[size_t(target)][v]);
    // These count the rows given up at either end. A nondumpable variable drops the rows before
    // the target whether or not room is short. While room is still short, old rows go first, as
    // long as one stays before the target, and then redo rows from the newest down. The store must
    // choose the same rows, or Check fails.
    int32_t oldest = 0, newest = 0;
    if (e->nondumpable[v - 1]) {
      while (oldest < target) releaseRow(oldest++);
    }
    while (live > limit && target - oldest >= 2) releaseRow(oldest++);
    while (live > limit && e->rowsInUse - 1 - newest > e->current) releaseRow(e->rowsInUse - 1 - newest++);
    // Nothing has touched the entry yet, so a refused put leaves the model unchanged.
    if (live > limit) {
      ASSERT_EQ(status, kVariableTooLargeForUndo);
      return;
    }
    ASSERT_EQ(status, 0);
    for (int32_t r = 0; r < oldest; ++r) e->DropRow(0);
    e->rowsInUse -= oldest;
    e->current -= oldest;
    for (int32_t k = 0; k < newest; ++k) e->rows[size_t(--e->rowsInUse)] = e->ClearedRow();
    // Dropping old rows has shifted the target down: target 3 with two rows dropped is now row 1.
    e->rows[size_t(target - oldest)][v] = serial;
    sizes_[serial] = cells;
  }
  // A value written after undo steps, where the redo rows are room too.
  void UndoThenPut() {
    for (int32_t k = Pick(8); k > 0; --k) Back();
    PutValue();
  }
  void Mark() {
    const int32_t id = SomeId(), variable = SomeVariable();
    const bool mark = Pick(3) != 0;
    ModelEntry* e = Find(id);
    const int32_t back = SomeBack(e);
    const int status = MarkStoredValue(s(), id, back, variable, mark);
    if (!e || e->rowsInUse == 0 || back < 0 || back > e->current) {
      ASSERT_EQ(status, kNonexistentUndoSet);
      return;
    }
    const size_t v = e->RowSlot(variable);
    if (v == 0) {
      ASSERT_EQ(status, kVariableNotFound);
      return;
    }
    ASSERT_EQ(status, 0);
    // Marking and unmarking both replace the handle, so the row gives up the value it held.
    e->rows[size_t(e->current - back)][v] = mark ? kMarkedValue : kNoValue;
  }
  void ClearMarks() {
    const int32_t id = SomeId();
    ModelEntry* e = Find(id);
    const int32_t back = SomeBack(e);
    const int status = ClearStoredValueMarks(s(), id, back);
    if (!e || e->rowsInUse == 0 || back < 0 || back > e->current) {
      ASSERT_EQ(status, kNonexistentUndoSet);
      return;
    }
    ASSERT_EQ(status, 0);
    for (Value& value : e->rows[size_t(e->current - back)]) {
      if (value == kMarkedValue) value = kNoValue;
    }
  }
  void Grow() {
    const int32_t size = size_ + Pick(3000);
    if (size > kBufferBytes) return;
    ASSERT_EQ(ResizeVariableStore(s(), size), 0);
    size_ = size;
  }
  // Saved (with or without history) and read back into an area of its size
  // or larger.
  void SaveAndLoad() {
    if (Pick(3) == 0) CollapseAll();
    const StoreImageSizes sizes = MeasureVariableStore(s());
    std::vector<uint8_t> bytes;
    ASSERT_EQ(SaveVariableStore(s(), sizes, test::AppendImageBytes, &bytes), 0);
    const int32_t size = std::min(kBufferBytes, size_ + (Pick(2) ? 0 : Pick(5000)));
    // Loads into a second area, and area_ is replaced only after the load has succeeded. The
    // model's rows are not touched by this, so Check then compares them with the loaded store.
    auto area = std::make_unique<StoreArea>(kBufferBytes, false);
    ASSERT_EQ(InitVariableStore(area->s(), size), 0);
    ASSERT_EQ(LoadVariableStore(area->s(), sizes, nullptr, nullptr), 0);
    test::ImageSource source{&bytes};
    ASSERT_EQ(LoadVariableStore(area->s(), sizes, test::ReadImageBytes, &source), 0);
    area_ = std::move(area);
    size_ = size;
  }
  void Nothing() {
    const int32_t id = SomeId();
    const ModelEntry* e = Find(id);
    ASSERT_EQ(HistoryCanStepBack(s(), id), e && e->current > 0);
    ASSERT_EQ(HistoryCanStepForward(s(), id), e && e->current < e->rowsInUse - 1);
    ASSERT_EQ(GetSnapshotAction(s(), id), e && e->rowsInUse ? e->rows[size_t(e->current)][0] : 0);
    ASSERT_EQ(GetRedoAction(s(), id), e && e->current + 1 < e->rowsInUse ? e->rows[size_t(e->current + 1)][0] : 0);
  }

  void Check() {
    ASSERT_TRUE(CheckVariableStore(s()));
    ASSERT_EQ(header().size, size_);
    ASSERT_EQ(header().entryCount, int32_t(entries_.size()));
    std::map<Value, int32_t> handles;  // one block per value
    int32_t offset = 0;
    for (const ModelEntry& e : entries_) {
      const store::Entry entry{offset, store::Directory(s()) + offset};
      const StoreEntryHead& head = entry.head();
      ASSERT_EQ(head.instanceId, e.id);
      ASSERT_EQ(head.variableCount, int32_t(e.variables.size()));
      ASSERT_EQ(head.length, e.Words());
      ASSERT_EQ(head.rowsInUse, e.rowsInUse);
      ASSERT_EQ(head.currentRow, e.current);
      for (size_t v = 0; v < e.variables.size(); ++v) {
        ASSERT_EQ(entry.pairs()[v].variableId, e.variables[v]);
        ASSERT_EQ(entry.pairs()[v].flags, e.nondumpable[v] ? kNondumpable : 0);
      }
      for (int32_t r = 0; r < e.rowsInUse; ++r) {
        const int32_t* row = entry.row(r);
        ASSERT_EQ(row[0], e.rows[size_t(r)][0]);
        for (size_t v = 1; v <= e.variables.size(); ++v) {
          const Value value = e.rows[size_t(r)][v];
          if (value < 0) {
            ASSERT_EQ(row[v], value) << "entry " << e.id << " row " << r;
            continue;
          }
          ASSERT_GE(row[v], 0);
          // The first row with a serial records its handle, and emplace leaves that record alone
          // on later sightings, so a copy in a second block fails the comparison.
          const auto [it, first] = handles.emplace(value, row[v]);
          ASSERT_EQ(it->second, row[v]) << "a value in two blocks";
          const StoreBlockHeader* block = store::Block(s(), row[v]);
          ASSERT_EQ(block->cells, sizes_[value]);
          const uint64_t* data = reinterpret_cast<const uint64_t*>(block + 1);
          for (int32_t k = 0; k < block->cells; ++k) ASSERT_EQ(data[k], ValueCell(value, k));
        }
      }
      offset += head.length;
    }
    // Each distinct value counts once, with its header cell. A block that lost its last handle but
    // was not freed would make the store's count larger.
    int64_t live = 0;
    for (const auto& named : handles) live += 1 + sizes_[named.first];
    ASSERT_EQ(store::LiveHeapCells(s()), live) << "blocks no handle names";
  }

  std::mt19937 random_;
  std::unique_ptr<StoreArea> area_;
  int32_t size_;
  std::vector<ModelEntry> entries_;
  // Cells by serial, written when a put of at least one cell succeeds. Serials are not reused,
  // even after a refused put, so a size recorded here stays right.
  std::map<Value, int32_t> sizes_;
  int64_t nextSerial_ = 1;
};

TEST(StoreModel, RandomisedOperationsKeepCountsAndValues) {
  test::RunRandomisedModel<StoreModel>(30, 1500);
}

}  // namespace
}  // namespace oxe
