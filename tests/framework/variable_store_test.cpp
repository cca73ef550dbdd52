// The variable store: formatting and growth, entries and variables, the
// history, values and their handles, the price of room, the heap.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/status.h"
#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"
#include "tests/framework/store_fixture.h"

namespace oxe {
namespace {

using test::Put;
using test::SerialOf;
using test::StoreArea;

// Serials of the variable's value in every row in use (see SerialOf).
std::vector<int64_t> Rows(uint8_t* store, int32_t id, int32_t variable) {
  // The entry is looked up once and its head read again on each use, because the step calls below
  // change currentRow in the store itself. An absent entry gives an empty list, just as an entry
  // without rows does.
  const store::Entry entry = store::FindEntry(store, id);
  std::vector<int64_t> rows;
  if (!entry) return rows;
  // Kept so that the helper can put the history back where it found it; callers compare currentRow
  // and redo state right after reading the rows.
  const int32_t current = entry.head().currentRow;
  const int32_t inUse = entry.head().rowsInUse;
  // Rows after the current one are read by stepping forward and back again.
  for (int32_t r = 0; r < inUse; ++r) {
    while (entry.head().currentRow < r) StepHistoryForward(store, id);
    // SerialOf counts rows back from the current one, so row r is currentRow - r back. With three
    // rows and row 1 current, the offsets are 1 and 0, then a step forward to row 2 and offset 0
    // again. Offsets below zero would not reach a redo row, hence the stepping.
    rows.push_back(SerialOf(store, id, entry.head().currentRow - r, variable));
  }
  while (entry.head().currentRow > current) StepHistoryBack(store, id);
  return rows;
}

// Both helpers use the entry without testing it, so the id must exist in the store.
int32_t CurrentRow(uint8_t* store, int32_t id) { return store::FindEntry(store, id).head().currentRow; }
int32_t RowsInUse(uint8_t* store, int32_t id) { return store::FindEntry(store, id).head().rowsInUse; }

// An entry with its history and the given variables.
void MakeEntry(uint8_t* store, int32_t id, std::vector<int32_t> variables, std::vector<int32_t> nondumpable = {}) {
  // A failing ASSERT leaves only this helper, not the test that called it, so the caller goes on
  // with a half-built entry. The plain variables are declared before the nondumpable ones, which
  // fixes their indexes.
  ASSERT_EQ(AddStoreEntry(store, id), 0);
  for (int32_t v : variables) ASSERT_EQ(DeclareStoreVariable(store, id, v, false), 0);
  for (int32_t v : nondumpable) ASSERT_EQ(DeclareStoreVariable(store, id, v, true), 0);
  // Runs after the declarations so that the rows are laid out once for all the variables. It
  // leaves the entry with a single row, row 0, in which no variable has a value yet.
  ASSERT_EQ(ResetHistory(store, id), 0);
}

// Checks the smallest size accepted and the exact split of that size between directory and heap.
// Later tests compute with these numbers, above all the 254 directory words and the 892 heap
// cells.
TEST(VariableStore, FormattingNeedsEightKilobytes) {
  StoreArea small(8191, false);
  // One byte under the limit is refused. The area is built with false so that the test makes the
  // formatting call itself and sees its status.
  EXPECT_EQ(InitVariableStore(small.s(), 8191), kTooSmallUndoBuffer);
  StoreArea a(8192);
  const StoreHeader& h = a.header();
  EXPECT_EQ(h.size, 8192);
  EXPECT_EQ(h.depth, 16);
  EXPECT_EQ(h.directoryCapacity, 254);
  EXPECT_EQ(h.entryCount, 0);
  // Heap sizes and positions count cells of 8 bytes: the heap starts at cell 132 and has 892
  // cells, and 132 + 892 = 1024 cells = 8192 bytes.
  EXPECT_EQ(h.heapCells, 892);
  EXPECT_EQ(h.heapStart, 132);
  EXPECT_EQ(h.compact, 1);
  EXPECT_EQ(store::Block(a.s(), 0)->count, 0);
  // A block spends one cell of the heap on its own header, so the single free block of an empty
  // heap offers 892 - 1 = 891 cells. A count of 0 is what marks it as free.
  EXPECT_EQ(store::Block(a.s(), 0)->cells, 891);
  EXPECT_TRUE(CheckVariableStore(a.s()));
}

// Runs the calls that take an entry id against id 2 in a store that holds only entry 1. Calls with
// a status report kNonexistentUndoSet, except FindStoreVariable, which reports kVariableNotFound;
// the plain queries answer 0, false or -1.
TEST(VariableStore, AnAbsentEntryAnswersNonexistentOrNothing) {
  StoreArea a(32768);
  MakeEntry(a.s(), 1, {109});
  ASSERT_EQ(Put(a.s(), 1, 0, 109, 3, 5), 0);
  uint8_t* s = a.s();
  int32_t out = 0;
  int32_t cells = 0;
  void* data = nullptr;
  struct Case {
    const char* what;
    std::function<int()> call;
    int expected;
  } cases[] = {
      {"RemoveStoreEntry", [&] { return RemoveStoreEntry(s, 2); }, kNonexistentUndoSet},
      {"SetStoreEntryId", [&] { return SetStoreEntryId(s, 2, 3); }, kNonexistentUndoSet},
      {"DeclareStoreVariable", [&] { return DeclareStoreVariable(s, 2, 109, false); }, kNonexistentUndoSet},
      {"GetStoreVariableId", [&] { return GetStoreVariableId(s, 2, 0, false, &out); }, kNonexistentUndoSet},
      {"FindStoreVariable", [&] { return FindStoreVariable(s, 2, 109, &out); }, kVariableNotFound},
      {"ResetHistory", [&] { return ResetHistory(s, 2); }, kNonexistentUndoSet},
      {"PushSnapshot", [&] { return PushSnapshot(s, 2, 1); }, kNonexistentUndoSet},
      {"CollapseHistory", [&] { return CollapseHistory(s, 2); }, kNonexistentUndoSet},
      {"DropSnapshot", [&] { return DropSnapshot(s, 2); }, kNonexistentUndoSet},
      {"RemoveHistoryRow", [&] { return RemoveHistoryRow(s, 2, 0); }, kNonexistentUndoSet},
      {"StepHistoryBack", [&] { return StepHistoryBack(s, 2); }, kNonexistentUndoSet},
      {"StepHistoryForward", [&] { return StepHistoryForward(s, 2); }, kNonexistentUndoSet},
      {"GetStoredValue", [&] { return GetStoredValue(s, 2, 0, 109, &cells, &data); }, kNonexistentUndoSet},
      {"PutStoredValue", [&] { return PutStoredValue(s, 2, 0, 109, 1, &data); }, kNonexistentUndoSet},
      {"MarkStoredValue", [&] { return MarkStoredValue(s, 2, 0, 109, true); }, kNonexistentUndoSet},
      {"ClearStoredValueMarks", [&] { return ClearStoredValueMarks(s, 2, 0); }, kNonexistentUndoSet},
      {"StoreHasVariable", [&] { return int(StoreHasVariable(s, 2, 109)); }, 0},
      {"StoreVariableIndex", [&] { return StoreVariableIndex(s, 2, 109); }, -1},
      {"GetSnapshotAction", [&] { return GetSnapshotAction(s, 2); }, 0},
      {"GetRedoAction", [&] { return GetRedoAction(s, 2); }, 0},
      {"HistoryCanStepBack", [&] { return int(HistoryCanStepBack(s, 2)); }, 0},
      {"HistoryCanStepForward", [&] { return int(HistoryCanStepForward(s, 2)); }, 0},
      {"HasStoredValue", [&] { return int(HasStoredValue(s, 2, 0, 109)); }, 0},
      {"IsStoredValueMarked", [&] { return int(IsStoredValueMarked(s, 2, 0, 109)); }, 0},
  };
  // A copy of the whole area, compared after each call, so that a refused call may not change even
  // one cell, be it in the header, the directory or the heap.
  const std::vector<uint64_t> before = a.cells;
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_TRUE(a.cells == before) << c.what;
  }
  // Entry 1 has the same variable 109 that the calls asked for under id 2, so a lookup that
  // ignored the id would have shown up here or in the comparisons above.
  EXPECT_EQ(SerialOf(s, 1, 0, 109), 5);
}

// Checks that room in the directory is held back when entries and variables are added, so that
// filling it with one kind of thing does not block the other.
TEST(VariableStore, EntriesAndDeclarationsKeepRoomForRowsAndNewEntries) {
  StoreArea a(8192);  // a directory of 254 words
  int added = 0;
  while (AddStoreEntry(a.s(), 100 + added) == 0) ++added;
  // The 26th entry is admitted while 25 * 5 = 125 words are taken, since 125 + 128 = 253 fits in
  // 254. A 27th would start from 130 words, and 130 + 128 = 258 does not fit.
  EXPECT_EQ(added, 26);  // 25 entries of 5 words + 128 spare words
  EXPECT_EQ(a.header().entryCount, 26);

  StoreArea b(8192);
  ASSERT_EQ(AddStoreEntry(b.s(), 1), 0);
  int declared = 0;
  while (DeclareStoreVariable(b.s(), 1, 109 + declared, false) == 0) ++declared;
  EXPECT_EQ(declared, 6);  // a seventh would leave less than its rows and 128 words
  EXPECT_EQ(DeclareStoreVariable(b.s(), 1, 200, false), kTooManyVariablesForUndo);
  // The store has no room for another variable at this point, yet a repeated id gets the duplicate
  // status: that test comes before the one for room.
  EXPECT_EQ(DeclareStoreVariable(b.s(), 1, 110, false), kVariableDuplicate);
  // Succeeds because the declarations were accepted only while the rows for them still fitted.
  // Without that reserve an entry could hold variables and never get a history.
  EXPECT_EQ(ResetHistory(b.s(), 1), 0);
  EXPECT_TRUE(CheckVariableStore(b.s()));
}

// The declarations mix both kinds so that an index over all variables and an index over the
// dumpable ones differ from the first position on.
TEST(VariableStore, VariablesAreEnumeratedAllOrDumpableOnly) {
  StoreArea a(32768);
  ASSERT_EQ(AddStoreEntry(a.s(), 1), 0);
  const struct {
    int32_t id;
    bool nondumpable;
  } declared[] = {{120, true}, {109, false}, {121, true}, {110, false}, {111, false}, {122, true}};
  for (const auto& d : declared) ASSERT_EQ(DeclareStoreVariable(a.s(), 1, d.id, d.nondumpable), 0);
  // Walks the indexes from 0 until the call refuses one, the way a caller enumerates without
  // knowing the count. With dumpableOnly the index counts dumpable variables alone: index 0 is
  // then 109, although 109 was declared second.
  auto list = [&](bool dumpableOnly) {
    std::vector<int32_t> ids;
    int32_t id = 0;
    int status = 0;
    for (int32_t i = 0; (status = GetStoreVariableId(a.s(), 1, i, dumpableOnly, &id)) == 0; ++i) ids.push_back(id);
    // The loop ends on any status but 0, so this makes sure it ended because the variables ran out
    // and not for another reason.
    EXPECT_EQ(status, kVariableNotFound);
    return ids;
  };
  EXPECT_EQ(list(false), (std::vector<int32_t>{120, 109, 121, 110, 111, 122}));
  EXPECT_EQ(list(true), (std::vector<int32_t>{109, 110, 111}));
  int32_t id = 0;
  EXPECT_EQ(GetStoreVariableId(a.s(), 1, -1, false, &id), kVariableNotFound);
  int32_t index = -1;
  EXPECT_EQ(FindStoreVariable(a.s(), 1, 121, &index), 0);
  // The index found follows the order of declaration and counts nondumpable variables too: 120 is
  // 0, 109 is 1 and 121 is 2.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(FindStoreVariable(a.s(), 1, 999, &index), kVariableNotFound);
  EXPECT_EQ(StoreVariableIndex(a.s(), 1, 122), 5);
  EXPECT_TRUE(StoreHasVariable(a.s(), 1, 110));
  EXPECT_FALSE(StoreHasVariable(a.s(), 1, 112));
  // Only the id changes; the variables stay with the entry, which from now on answers to 7 and no
  // longer to 1.
  EXPECT_EQ(SetStoreEntryId(a.s(), 1, 7), 0);
  EXPECT_TRUE(StoreHasVariable(a.s(), 7, 110));
  EXPECT_FALSE(StoreHasVariable(a.s(), 1, 110));
}

// Entry 1 lies before two entries that already have rows and values, so each time it gains a
// variable or its rows, or is removed, the later entries must shift in the directory with their
// handles, current rows and actions intact.
TEST(VariableStore, AnEntryThatIsNotTheLastGrowsByMovingTheOthers) {
  StoreArea a(32768);
  ASSERT_EQ(AddStoreEntry(a.s(), 1), 0);
  ASSERT_EQ(DeclareStoreVariable(a.s(), 1, 109, false), 0);
  MakeEntry(a.s(), 2, {200, 201});
  ASSERT_EQ(Put(a.s(), 2, 0, 200, 4, 20), 0);
  ASSERT_EQ(PushSnapshot(a.s(), 2, 3), 0);
  // Written after the snapshot, so variable 201 has a value in row 1 only; row 0 reads -2, the
  // answer for a value never written. Variable 200 was written before it and the snapshot carried
  // it over, hence 20 in both rows.
  ASSERT_EQ(Put(a.s(), 2, 0, 201, 2, 21), 0);
  MakeEntry(a.s(), 3, {300});
  ASSERT_EQ(Put(a.s(), 3, 0, 300, 1, 30), 0);
  // Called after each change to entry 1 and compares entries 2 and 3 with the state they were
  // built in; step names the change in a failure message.
  auto othersIntact = [&](const char* step) {
    EXPECT_TRUE(CheckVariableStore(a.s())) << step;
    EXPECT_EQ(Rows(a.s(), 2, 200), (std::vector<int64_t>{20, 20})) << step;
    EXPECT_EQ(Rows(a.s(), 2, 201), (std::vector<int64_t>{-2, 21})) << step;
    EXPECT_EQ(GetSnapshotAction(a.s(), 2), 3) << step;
    EXPECT_EQ(Rows(a.s(), 3, 300), (std::vector<int64_t>{30})) << step;
  };
  ASSERT_EQ(DeclareStoreVariable(a.s(), 1, 110, true), 0);
  othersIntact("declared without rows");
  ASSERT_EQ(ResetHistory(a.s(), 1), 0);
  othersIntact("rows allocated");
  ASSERT_EQ(Put(a.s(), 1, 0, 109, 2, 10), 0);
  ASSERT_EQ(PushSnapshot(a.s(), 1, 4), 0);
  ASSERT_EQ(Put(a.s(), 1, 0, 109, 3, 11), 0);
  // A value of zero cells is still a value: it reads as -1, while row 0, never written for this
  // variable, reads as -2.
  ASSERT_EQ(Put(a.s(), 1, 0, 110, 0, 0), 0);
  // A variable declared after the rows: every row gains a handle without value.
  ASSERT_EQ(DeclareStoreVariable(a.s(), 1, 111, false), 0);
  othersIntact("declared with rows");
  EXPECT_EQ(Rows(a.s(), 1, 109), (std::vector<int64_t>{10, 11}));
  EXPECT_EQ(Rows(a.s(), 1, 110), (std::vector<int64_t>{-2, -1}));
  EXPECT_EQ(Rows(a.s(), 1, 111), (std::vector<int64_t>{-2, -2}));
  EXPECT_EQ(GetSnapshotAction(a.s(), 1), 4);
  // Writes through a handle that was added to an existing row, which shows that the widened rows
  // can be used and not just read.
  ASSERT_EQ(Put(a.s(), 1, 0, 111, 1, 12), 0);
  ASSERT_EQ(RemoveStoreEntry(a.s(), 1), 0);
  // Removal shifts the others the opposite way, towards the start, and the same state must be
  // found again.
  othersIntact("first entry removed");
  EXPECT_FALSE(StoreHasVariable(a.s(), 1, 109));
}

// A declaration holds room for the rows of its own entry, not for the rows of all entries at once.
// Three entries can therefore be declared side by side and still be unable to have rows together.
TEST(VariableStore, GrowthRefusedForLackOfDirectoryRoomChangesNothing) {
  // 254 words: A with six variables, B and C with five each; A's rows fit,
  // B's no longer do.
  StoreArea a(8192);
  ASSERT_EQ(AddStoreEntry(a.s(), 1), 0);
  for (int32_t v = 0; v < 6; ++v) ASSERT_EQ(DeclareStoreVariable(a.s(), 1, 109 + v, false), 0);
  for (int32_t id = 2; id <= 3; ++id) {
    ASSERT_EQ(AddStoreEntry(a.s(), id), 0);
    for (int32_t v = 0; v < 5; ++v) ASSERT_EQ(DeclareStoreVariable(a.s(), id, 109 + v, false), 0);
  }
  EXPECT_EQ(DeclareStoreVariable(a.s(), 2, 120, false), kTooManyVariablesForUndo);
  ASSERT_EQ(ResetHistory(a.s(), 1), 0);
  // Taken once entry 1 has its rows, so the comparison covers a directory in which entries with
  // and without rows lie side by side. A refused growth must find out that it does not fit before
  // it shifts anything.
  const std::vector<uint64_t> before = a.cells;
  EXPECT_EQ(ResetHistory(a.s(), 2), kTooManyVariablesForUndo);
  EXPECT_TRUE(a.cells == before);
  EXPECT_EQ(PushSnapshot(a.s(), 2, 1), kNonexistentUndoSet);  // no rows to copy
  EXPECT_TRUE(CheckVariableStore(a.s()));
}

// Fills the history past its depth of 16 rows. Each value equals the number of its snapshot, so
// the list of serials shows directly which rows are left.
TEST(VariableStore, TheSeventeenthSnapshotDropsTheOldestRow) {
  StoreArea a(32768);
  MakeEntry(a.s(), 1, {109});
  ASSERT_EQ(Put(a.s(), 1, 0, 109, 2, 0), 0);
  for (int32_t k = 1; k <= 17; ++k) {
    ASSERT_EQ(PushSnapshot(a.s(), 1, k), 0);
    ASSERT_EQ(Put(a.s(), 1, 0, 109, 2, k), 0);
    std::vector<int64_t> expected;
    // Up to k = 15 the rows 0 to 15 fit, 16 in all. At k = 16 the list starts at 1 and at k = 17
    // at 2, so from then on each snapshot costs one row at the old end.
    for (int32_t s = std::max(0, k - 15); s <= k; ++s) expected.push_back(s);
    EXPECT_EQ(Rows(a.s(), 1, 109), expected) << k;
    // Once the history is full the current row stays at 15: the rows move down by one and the new
    // state takes the last place again.
    EXPECT_EQ(CurrentRow(a.s(), 1), int32_t(expected.size()) - 1);
    EXPECT_EQ(GetSnapshotAction(a.s(), 1), k);
    EXPECT_TRUE(CheckVariableStore(a.s()));
  }
  // The released values left nothing behind: 16 blocks of 3 cells are live.
  EXPECT_EQ(store::LiveHeapCells(a.s()), 16 * 3);
}

// Moves back and forth over three rows with the actions 0, 11 and 12. GetSnapshotAction answers
// for the current row and GetRedoAction for the row after it, so at row 1 they give 11 and 12.
TEST(VariableStore, UndoAndRedoMoveTheCurrentRow) {
  StoreArea a(32768);
  MakeEntry(a.s(), 1, {109});
  EXPECT_EQ(StepHistoryBack(a.s(), 1), kCannotUndo);
  EXPECT_EQ(StepHistoryForward(a.s(), 1), kCannotRedo);
  ASSERT_EQ(Put(a.s(), 1, 0, 109, 1, 0), 0);
  for (int32_t k = 1; k <= 2; ++k) {
    ASSERT_EQ(PushSnapshot(a.s(), 1, 10 + k), 0);
    ASSERT_EQ(Put(a.s(), 1, 0, 109, 1, k), 0);
  }
  struct Case {
    std::function<int(uint8_t*, int32_t)> step;
    int status;
    int32_t current;
    int64_t value;
    int32_t action, redo;
  } cases[] = {
      {StepHistoryForward, kCannotRedo, 2, 2, 12, 0},
      {StepHistoryBack, 0, 1, 1, 11, 12},
      {StepHistoryBack, 0, 0, 0, 0, 11},
      {StepHistoryBack, kCannotUndo, 0, 0, 0, 11},
      {StepHistoryForward, 0, 1, 1, 11, 12},
      {StepHistoryBack, 0, 0, 0, 0, 11},
  };
  // The cases share one store and depend on their order: each starts from the row the one before
  // it left. The refused steps at both ends must leave the current row where it is.
  for (const Case& c : cases) {
    EXPECT_EQ(c.step(a.s(), 1), c.status);
    EXPECT_EQ(CurrentRow(a.s(), 1), c.current);
    EXPECT_EQ(SerialOf(a.s(), 1, 0, 109), c.value);
    EXPECT_EQ(GetSnapshotAction(a.s(), 1), c.action);
    EXPECT_EQ(GetRedoAction(a.s(), 1), c.redo);
    EXPECT_EQ(HistoryCanStepBack(a.s(), 1), c.current > 0);
    EXPECT_EQ(HistoryCanStepForward(a.s(), 1), c.current < 2);
  }
  // A snapshot after two undo steps gives up the two redo rows and their values.
  ASSERT_EQ(PushSnapshot(a.s(), 1, 9), 0);
  EXPECT_EQ(Rows(a.s(), 1, 109), (std::vector<int64_t>{0, 0}));
  EXPECT_FALSE(HistoryCanStepForward(a.s(), 1));
  EXPECT_EQ(GetRedoAction(a.s(), 1), 0);
  // Both rows hold the value 0 through a single block, since a snapshot shares blocks instead of
  // copying them: one cell of value and one of header make 2. Without sharing there would be 4.
  EXPECT_EQ(store::LiveHeapCells(a.s()), 2);
  EXPECT_TRUE(CheckVariableStore(a.s()));
}

// Offsets count back from the current row, not from the newest, and the calls differ on an offset
// below zero: reading and marking refuse it, while writing takes it as row 0.
TEST(VariableStore, ValuesAddressRowsBackFromTheCurrentOne) {
  StoreArea a(32768);
  MakeEntry(a.s(), 1, {109});
  ASSERT_EQ(Put(a.s(), 1, 0, 109, 1, 0), 0);
  for (int32_t k = 1; k <= 3; ++k) {
    ASSERT_EQ(PushSnapshot(a.s(), 1, 1), 0);
    ASSERT_EQ(Put(a.s(), 1, 0, 109, 1, k), 0);
  }
  // With row 2 current, offset 2 is row 0 and the last one that exists, and offset 3 lies before
  // the history. Row 3 is a redo row, which no offset reaches.
  ASSERT_EQ(StepHistoryBack(a.s(), 1), 0);  // current row 2, one redo row
  int32_t cells = 0;
  void* data = nullptr;
  struct Case {
    const char* what;
    std::function<int()> call;
    int status;
    std::vector<int64_t> rows;
  } cases[] = {
      {"get the current row", [&] { return GetStoredValue(a.s(), 1, 0, 109, &cells, &data); }, 0, {0, 1, 2, 3}},
      {"get two rows back", [&] { return GetStoredValue(a.s(), 1, 2, 109, &cells, &data); }, 0, {0, 1, 2, 3}},
      {"get before row 0", [&] { return GetStoredValue(a.s(), 1, 3, 109, &cells, &data); }, kNonexistentUndoSet, {0, 1, 2, 3}},
      {"get with a negative offset", [&] { return GetStoredValue(a.s(), 1, -1, 109, &cells, &data); }, kNonexistentUndoSet, {0, 1, 2, 3}},
      {"get an undeclared variable", [&] { return GetStoredValue(a.s(), 1, 0, 110, &cells, &data); }, kVariableNotFound, {0, 1, 2, 3}},
      {"put one row back", [&] { return Put(a.s(), 1, 1, 109, 1, 7); }, 0, {0, 7, 2, 3}},
      {"put with a negative offset: row 0", [&] { return Put(a.s(), 1, -5, 109, 1, 8); }, 0, {8, 7, 2, 3}},
      {"put before row 0", [&] { return Put(a.s(), 1, 3, 109, 1, 9); }, kNonexistentUndoSet, {8, 7, 2, 3}},
      {"put an undeclared variable", [&] { return Put(a.s(), 1, 0, 110, 1, 9); }, kVariableNotFound, {8, 7, 2, 3}},
      {"mark with a negative offset", [&] { return MarkStoredValue(a.s(), 1, -1, 109, true); }, kNonexistentUndoSet, {8, 7, 2, 3}},
      {"clear marks before row 0", [&] { return ClearStoredValueMarks(a.s(), 1, 3); }, kNonexistentUndoSet, {8, 7, 2, 3}},
  };
  // The writes add up from case to case, so the expected rows of a refused call are those left by
  // the last write that succeeded.
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.status) << c.what;
    EXPECT_EQ(Rows(a.s(), 1, 109), c.rows) << c.what;
    EXPECT_TRUE(CheckVariableStore(a.s())) << c.what;
  }
  EXPECT_FALSE(HasStoredValue(a.s(), 1, -1, 109));
}

// Takes one variable through the states a handle can be in. A value of zero cells counts as
// present, whereas a marked variable counts as having none, and clearing the mark does not bring
// the earlier value back.
TEST(VariableStore, HandlesBelowZeroMarkEmptyMissingAndMarkedValues) {
  StoreArea a(32768);
  MakeEntry(a.s(), 1, {109, 110});
  struct Case {
    const char* what;
    std::function<int()> call;
    int64_t serial;  // as SerialOf reads it
    bool has, marked;
  } cases[] = {
      {"never written", [] { return 0; }, -2, false, false},
      {"a value", [&] { return Put(a.s(), 1, 0, 109, 4, 3); }, 3, true, false},
      {"zero cells", [&] { return Put(a.s(), 1, 0, 109, 0, 0); }, -1, true, false},
      {"marked", [&] { return MarkStoredValue(a.s(), 1, 0, 109, true); }, -3, false, true},
      {"marks cleared", [&] { return ClearStoredValueMarks(a.s(), 1, 0); }, -2, false, false},
      {"a value again", [&] { return Put(a.s(), 1, 0, 109, 2, 4); }, 4, true, false},
      {"unmarked, without value", [&] { return MarkStoredValue(a.s(), 1, 0, 109, false); }, -2, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(SerialOf(a.s(), 1, 0, 109), c.serial) << c.what;
    EXPECT_EQ(HasStoredValue(a.s(), 1, 0, 109), c.has) << c.what;
    EXPECT_EQ(IsStoredValueMarked(a.s(), 1, 0, 109), c.marked) << c.what;
    // Variable 110 is never touched, so it shows that a change to one handle of a row does not
    // spill over to its neighbour.
    EXPECT_EQ(SerialOf(a.s(), 1, 0, 110), -2) << c.what;
    EXPECT_TRUE(CheckVariableStore(a.s())) << c.what;
  }
  // The last case took the mark off a variable that held two cells, which dropped the value.
  // Together with the earlier replacements this leaves no block in use, so the heap counts 0 live
  // cells.
  EXPECT_EQ(store::LiveHeapCells(a.s()), 0);  // every block released
  EXPECT_EQ(MarkStoredValue(a.s(), 1, 0, 111, true), kVariableNotFound);
}

// Writing a nondumpable variable into a row gives up the rows before that row, so that no undo can
// go back past the write. Rows after the target stay.
TEST(VariableStore, ANondumpableWriteCannotBeUndone) {
  struct Case {
    const char* what;
    int32_t back;
    std::vector<int64_t> rows109, rows110;
    int32_t current;
  } cases[] = {
      {"current row: every row before it goes", 0, {3}, {50}, 0},
      {"one row back: the rows before that one go", 1, {2, 3}, {50, -2}, 1},
      {"row 0: nothing goes", -1, {0, 1, 2, 3}, {50, -2, -2, -2}, 3},
  };
  // A fresh store for each case, since the write removes rows. With rows 0 to 3, one row back is
  // row 2: rows 0 and 1 go, rows 2 and 3 become 0 and 1, and the current row drops from 3 to 1.
  for (const Case& c : cases) {
    StoreArea a(32768);
    MakeEntry(a.s(), 1, {109}, {110});
    ASSERT_EQ(Put(a.s(), 1, 0, 109, 1, 0), 0);
    for (int32_t k = 1; k <= 3; ++k) {
      ASSERT_EQ(PushSnapshot(a.s(), 1, 1), 0);
      ASSERT_EQ(Put(a.s(), 1, 0, 109, 1, k), 0);
    }
    EXPECT_EQ(Put(a.s(), 1, c.back, 110, 1, 50), 0) << c.what;
    EXPECT_EQ(Rows(a.s(), 1, 109), c.rows109) << c.what;
    EXPECT_EQ(Rows(a.s(), 1, 110), c.rows110) << c.what;
    EXPECT_EQ(CurrentRow(a.s(), 1), c.current) << c.what;
    EXPECT_EQ(HistoryCanStepBack(a.s(), 1), c.current > 0) << c.what;
    EXPECT_TRUE(CheckVariableStore(a.s())) << c.what;
  }
}

// The same kind of write, but with a value that cannot fit. The check for room has to come before
// any row is given up, or a failed write would cost the undo steps.
TEST(VariableStore, ARefusedNondumpableWriteGivesUpNoRow) {
  StoreArea a(8192);
  MakeEntry(a.s(), 1, {109}, {110});
  // Row 0 is the only row here, so this nondumpable write has nothing before it to give up. The
  // snapshots that follow carry the value on into rows 1 and 2.
  ASSERT_EQ(Put(a.s(), 1, 0, 110, 10, 0), 0);
  for (int32_t k = 1; k <= 2; ++k) {
    ASSERT_EQ(PushSnapshot(a.s(), 1, 1), 0);
    ASSERT_EQ(Put(a.s(), 1, 0, 109, 10, k), 0);
  }
  // A value of 891 cells would need 893 with its header and the header of the free block behind
  // it, and the heap has 892, so no amount of freed rows could help.
  EXPECT_EQ(Put(a.s(), 1, 0, 110, 891, 5), kVariableTooLargeForUndo);
  EXPECT_EQ(Rows(a.s(), 1, 110), (std::vector<int64_t>{0, 0, 0}));
  EXPECT_EQ(Rows(a.s(), 1, 109), (std::vector<int64_t>{-2, 1, 2}));
  EXPECT_EQ(CurrentRow(a.s(), 1), 2);
  EXPECT_TRUE(HistoryCanStepBack(a.s(), 1));
  EXPECT_TRUE(CheckVariableStore(a.s()));
}

// A store of 8192 bytes has a heap of 892 cells; a value of c cells fits
// when the cells of the live blocks stay at most 892 - c - 2.
TEST(VariableStore, ALargeValueCostsTheOldestRowsThenTheRedoRows) {
  StoreArea a(8192);
  MakeEntry(a.s(), 1, {109});
  ASSERT_EQ(Put(a.s(), 1, 0, 109, 150, 0), 0);
  for (int32_t k = 1; k <= 3; ++k) {
    ASSERT_EQ(PushSnapshot(a.s(), 1, 1), 0);
    ASSERT_EQ(Put(a.s(), 1, 0, 109, 150, k), 0);
  }
  ASSERT_EQ(Rows(a.s(), 1, 109), (std::vector<int64_t>{0, 1, 2, 3}));  // 604 live cells
  // The new row shares the block of the row before it, so five rows still use 604 cells: four
  // blocks of 150 cells and a header each.
  ASSERT_EQ(PushSnapshot(a.s(), 1, 1), 0);
  struct Case {
    const char* what;
    int32_t back, cells;
    int64_t serial;
    int status;
    std::vector<int64_t> rows;
    int32_t current;
  } cases[] = {
      {"room from the oldest row", 0, 400, 10, 0, {1, 2, 3, 10}, 3},
      {"then the next ones, never the row before the target; refused, nothing lost", 0, 800, 11,
       kVariableTooLargeForUndo, {1, 2, 3, 10}, 3},
      {"a size that two old rows pay for", 0, 600, 12, 0, {3, 12}, 1},
  };
  // 400 cells need at most 490 live: dropping row 0 takes 604 to 453. 800 cells allow 90, but the
  // row before the target keeps its 151, so the call is refused. For 600 the limit is 290: the
  // target's old 401 cells count as released, which leaves 453, and two dropped rows bring that to
  // 151.
  for (const Case& c : cases) {
    EXPECT_EQ(Put(a.s(), 1, c.back, 109, c.cells, c.serial), c.status) << c.what;
    EXPECT_EQ(Rows(a.s(), 1, 109), c.rows) << c.what;
    EXPECT_EQ(CurrentRow(a.s(), 1), c.current) << c.what;
    EXPECT_TRUE(CheckVariableStore(a.s())) << c.what;
  }
  // Undo twice more than possible, then a value into row 0 with redo rows.
  ASSERT_EQ(PushSnapshot(a.s(), 1, 1), 0);
  ASSERT_EQ(Put(a.s(), 1, 0, 109, 100, 13), 0);  // rows 3, 12, 13: 151 + 601 + 101 live
  // Two steps back make row 0 current. There is no older row to give up now, so room can come only
  // from the redo rows that hold 12 and 13.
  ASSERT_EQ(StepHistoryBack(a.s(), 1), 0);
  ASSERT_EQ(StepHistoryBack(a.s(), 1), 0);
  struct RedoCase {
    const char* what;
    int32_t cells;
    int64_t serial;
    int status;
    std::vector<int64_t> rows;
  } redo[] = {
      {"every redo row given would not make room: refused, nothing lost", 891, 14, kVariableTooLargeForUndo,
       {3, 12, 13}},
      {"the newest redo row first", 250, 15, 0, {15, 12}},
      {"then the next one", 800, 16, 0, {16}},
      {"nothing left to give", 891, 17, kVariableTooLargeForUndo, {16}},
  };
  // 250 cells allow 640 live. Of 853, the replaced value of row 0 returns 151, which leaves 702,
  // and dropping the newest row returns 101 more, which leaves 601. 800 cells then allow 90, so
  // the row with 12 goes too. 891 cells fit not even into an empty heap.
  for (const RedoCase& c : redo) {
    EXPECT_EQ(Put(a.s(), 1, 0, 109, c.cells, c.serial), c.status) << c.what;
    EXPECT_EQ(Rows(a.s(), 1, 109), c.rows) << c.what;
    EXPECT_EQ(CurrentRow(a.s(), 1), 0) << c.what;
    EXPECT_TRUE(CheckVariableStore(a.s())) << c.what;
  }
}

// A block is cut from the front of a free one and a header must remain for the rest, so a request
// fits only if it is at least one cell smaller than the free block.
TEST(VariableStore, AFreeBlockOfExactlyTheSizeAskedForIsNotUsed) {
  StoreArea a(8192);  // one free block of 891 cells
  int32_t h = 0;
  EXPECT_EQ(AllocateStoreBlock(a.s(), 891, &h), kVariableTooLargeForUndo);
  EXPECT_EQ(AllocateStoreBlock(a.s(), 0, &h), 0);
  // No block is taken for zero cells; the caller gets kNoValue in place of a position in the heap.
  EXPECT_EQ(h, kNoValue);
  ASSERT_EQ(AllocateStoreBlock(a.s(), 890, &h), 0);
  EXPECT_EQ(h, 0);
  // The block takes its header and 890 cells, that is cells 0 to 890. The last cell of the heap,
  // 891, is left as the header of a free block with nothing in it.
  EXPECT_EQ(store::Block(a.s(), 891)->count, 0);  // a free block of no cells
  EXPECT_EQ(store::Block(a.s(), 891)->cells, 0);

  StoreArea b(8192);
  int32_t first = 0, second = 0;
  ASSERT_EQ(AllocateStoreBlock(b.s(), 10, &first), 0);
  ASSERT_EQ(AllocateStoreBlock(b.s(), 10, &second), 0);
  ReleaseStoreBlock(b.s(), first);
  // The released block leaves a hole in front of the second one, so the heap no longer counts as
  // compact.
  EXPECT_EQ(b.header().compact, 0);
  struct Case {
    int32_t cells, handle;
  } cases[] = {{10, 22}, {9, 0}};  // the freed block of 10 cells takes 9, not 10
  // Handles are positions in the heap. Two blocks of 10 cells fill cells 0 to 21 with their
  // headers, so a third request for 10 goes to 22. A request for 9 fits the hole at 0 and leaves
  // cell 10 as an empty free block.
  for (const Case& c : cases) {
    ASSERT_EQ(AllocateStoreBlock(b.s(), c.cells, &h), 0);
    EXPECT_EQ(h, c.handle) << c.cells;
  }
}

// Builds a heap with holes, blocks of several sizes and blocks shared between rows, then checks
// that after compaction each row of both entries still reads the same values.
TEST(VariableStore, CompactionMovesBlocksAndRewritesEveryHandle) {
  StoreArea a(32768);
  MakeEntry(a.s(), 1, {109, 110, 111});
  MakeEntry(a.s(), 2, {109});
  int64_t serial = 0;
  for (int32_t k = 0; k < 6; ++k) {
    // The sizes run from 1 to 4 cells, so blocks move by different distances and a handle
    // corrected by a fixed amount would read a wrong value.
    for (int32_t v = 109; v <= 111; ++v) ASSERT_EQ(Put(a.s(), 1, 0, v, 1 + (k + v) % 4, serial++), 0);
    ASSERT_EQ(Put(a.s(), 2, 0, 109, 3, serial++), 0);
    ASSERT_EQ(PushSnapshot(a.s(), 1, 1), 0);
    // Entry 2 gets a snapshot only in every second round, so in the rounds between its value is
    // replaced within the same row. That releases a block in the middle of the heap and makes the
    // holes.
    if (k % 2) {
      ASSERT_EQ(PushSnapshot(a.s(), 2, 1), 0);
    }
  }
  // Leaves entry 1 with a redo row, so that compaction has to correct the handles of rows after
  // the current one as well.
  ASSERT_EQ(StepHistoryBack(a.s(), 1), 0);
  std::vector<std::vector<int64_t>> before;
  for (int32_t v = 109; v <= 111; ++v) before.push_back(Rows(a.s(), 1, v));
  before.push_back(Rows(a.s(), 2, 109));
  EXPECT_EQ(a.header().compact, 0);
  // Live cells include the headers, so after compaction this number is also the position of the
  // free block that follows, and that block has heapCells - live - 1 cells.
  const int64_t live = store::LiveHeapCells(a.s());
  CompactStoreHeap(a.s());
  EXPECT_EQ(a.header().compact, 1);
  EXPECT_TRUE(CheckVariableStore(a.s()));
  // The live blocks come first, then one free block.
  EXPECT_EQ(store::Block(a.s(), int32_t(live))->count, 0);
  EXPECT_EQ(store::Block(a.s(), int32_t(live))->cells, a.header().heapCells - live - 1);
  std::vector<std::vector<int64_t>> after;
  for (int32_t v = 109; v <= 111; ++v) after.push_back(Rows(a.s(), 1, v));
  after.push_back(Rows(a.s(), 2, 109));
  EXPECT_EQ(after, before);
}

// Covers the ways a history loses rows, and where the current row ends up in each.
// RemoveHistoryRow counts back from the newest row, unlike the value calls, which count from the
// current one.
TEST(VariableStore, RowsAreDroppedRemovedAndCollapsed) {
  // Gives five rows with the values 0 to 4 and then steps back undo times, so the current row is 4
  // - undo and undo redo rows lie after it.
  auto build = [](StoreArea& a, int32_t undo) {
    MakeEntry(a.s(), 1, {109});
    ASSERT_EQ(Put(a.s(), 1, 0, 109, 1, 0), 0);
    for (int32_t k = 1; k <= 4; ++k) {
      ASSERT_EQ(PushSnapshot(a.s(), 1, k), 0);
      ASSERT_EQ(Put(a.s(), 1, 0, 109, 1, k), 0);
    }
    for (int32_t k = 0; k < undo; ++k) ASSERT_EQ(StepHistoryBack(a.s(), 1), 0);
  };
  struct Case {
    const char* what;
    int32_t undo;
    std::function<int(uint8_t*)> call;
    int status;
    std::vector<int64_t> rows;
    int32_t current;
  } cases[] = {
      {"drop the newest, current", 0, [](uint8_t* s) { return DropSnapshot(s, 1); }, 0, {0, 1, 2, 3}, 3},
      {"drop the newest, a redo row", 2, [](uint8_t* s) { return DropSnapshot(s, 1); }, 0, {0, 1, 2, 3}, 2},
      {"remove the row before the newest", 0, [](uint8_t* s) { return RemoveHistoryRow(s, 1, 1); }, 0,
       {0, 1, 2, 4}, 3},
      {"remove the newest while current", 0, [](uint8_t* s) { return RemoveHistoryRow(s, 1, 0); }, 0,
       {0, 1, 2, 3}, 3},
      {"remove a row below the current one, which keeps its state", 0,
       [](uint8_t* s) { return RemoveHistoryRow(s, 1, 3); }, 0, {0, 2, 3, 4}, 3},
      {"remove the oldest under a redo row", 1, [](uint8_t* s) { return RemoveHistoryRow(s, 1, 4); }, 0,
       {1, 2, 3, 4}, 2},
      {"remove the current row, not the newest", 2, [](uint8_t* s) { return RemoveHistoryRow(s, 1, 2); }, 0,
       {0, 1, 3, 4}, 2},
      {"remove past the oldest", 0, [](uint8_t* s) { return RemoveHistoryRow(s, 1, 5); }, kNonexistentUndoSet,
       {0, 1, 2, 3, 4}, 4},
      {"remove with a negative offset", 0, [](uint8_t* s) { return RemoveHistoryRow(s, 1, -1); },
       kNonexistentUndoSet, {0, 1, 2, 3, 4}, 4},
      {"collapse at the newest", 0, [](uint8_t* s) { return CollapseHistory(s, 1); }, 0, {4}, 0},
      {"collapse under redo rows", 3, [](uint8_t* s) { return CollapseHistory(s, 1); }, 0, {1}, 0},
      {"collapse at row 0", 4, [](uint8_t* s) { return CollapseHistory(s, 1); }, 0, {0}, 0},
  };
  // Removing a row below the current one lowers currentRow by one, so the same state stays
  // current: with one undo, offset 4 is row 0 and current goes from 3 to 2. If the current row
  // itself goes, the next one takes its place, or the one before if it was the newest.
  for (const Case& c : cases) {
    StoreArea a(32768);
    build(a, c.undo);
    EXPECT_EQ(c.call(a.s()), c.status) << c.what;
    EXPECT_EQ(Rows(a.s(), 1, 109), c.rows) << c.what;
    EXPECT_EQ(CurrentRow(a.s(), 1), c.current) << c.what;
    EXPECT_TRUE(CheckVariableStore(a.s())) << c.what;
    // Each row was written after its snapshot and has a block of its own, one cell and a header.
    // Two cells per remaining row therefore mean that the blocks of the lost rows were released.
    EXPECT_EQ(store::LiveHeapCells(a.s()), 2 * int64_t(c.rows.size())) << c.what;
  }
  // One row is the least a history keeps.
  StoreArea a(32768);
  MakeEntry(a.s(), 1, {109});
  EXPECT_EQ(DropSnapshot(a.s(), 1), kNonexistentUndoSet);
  EXPECT_EQ(RemoveHistoryRow(a.s(), 1, 0), kNonexistentUndoSet);
  EXPECT_EQ(RowsInUse(a.s(), 1), 1);
}

// A variable is declared but ResetHistory never runs, so the entry exists with no row at all.
// Calls that need a row report kNonexistentUndoSet, the steps report that they cannot move, and a
// collapse has nothing to do and succeeds.
TEST(VariableStore, AnEntryWithoutRowsHasNoHistoryToChange) {
  StoreArea a(32768);
  ASSERT_EQ(AddStoreEntry(a.s(), 1), 0);
  ASSERT_EQ(DeclareStoreVariable(a.s(), 1, 109, false), 0);
  void* data = nullptr;
  struct Case {
    const char* what;
    std::function<int()> call;
    int status;
  } cases[] = {
      {"PushSnapshot", [&] { return PushSnapshot(a.s(), 1, 1); }, kNonexistentUndoSet},
      {"DropSnapshot", [&] { return DropSnapshot(a.s(), 1); }, kNonexistentUndoSet},
      {"RemoveHistoryRow", [&] { return RemoveHistoryRow(a.s(), 1, 0); }, kNonexistentUndoSet},
      {"CollapseHistory", [&] { return CollapseHistory(a.s(), 1); }, 0},
      {"StepHistoryBack", [&] { return StepHistoryBack(a.s(), 1); }, kCannotUndo},
      {"StepHistoryForward", [&] { return StepHistoryForward(a.s(), 1); }, kCannotRedo},
      {"PutStoredValue", [&] { return PutStoredValue(a.s(), 1, -1, 109, 1, &data); }, kNonexistentUndoSet},
      {"MarkStoredValue", [&] { return MarkStoredValue(a.s(), 1, 0, 109, true); }, kNonexistentUndoSet},
      {"ClearStoredValueMarks", [&] { return ClearStoredValueMarks(a.s(), 1, 0); }, kNonexistentUndoSet},
  };
  // Compared after each call, also after the collapse that reports success: without rows it must
  // not write anything either.
  const std::vector<uint64_t> before = a.cells;
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.status) << c.what;
    EXPECT_TRUE(a.cells == before) << c.what;
  }
  CollapseAllHistories(a.s());
  EXPECT_TRUE(a.cells == before);
  EXPECT_FALSE(HistoryCanStepForward(a.s(), 1));
  EXPECT_EQ(GetSnapshotAction(a.s(), 1), 0);
}

// Grows a store inside a larger area by amounts around the cell size and other boundaries, among
// them sizes that are no multiple of 8, and requires that directory and heap each keep at least
// their old capacity.
TEST(VariableStore, GrowingKeepsEveryValueAndNeverShrinksAPart) {
  const int32_t growths[] = {0, 1, 4, 7, 8, 31, 32, 33, 64, 1000, 100000};
  for (int32_t growth : growths) {
    StoreArea a(8192 + 100000);
    // Formats again with only the first 8192 bytes of the area, so that the rest is room to grow
    // into.
    ASSERT_EQ(InitVariableStore(a.s(), 8192), 0);
    MakeEntry(a.s(), 1, {109, 110});
    ASSERT_EQ(Put(a.s(), 1, 0, 109, 100, 1), 0);
    ASSERT_EQ(PushSnapshot(a.s(), 1, 1), 0);
    // Variable 109 stays shared by both rows at 101 cells, and this value adds 701. The largest
    // value that still fits is thus heapCells - 701 - 101 - 2, which is 88 cells when the growth
    // is 0.
    ASSERT_EQ(Put(a.s(), 1, 0, 110, 700, 2), 0);
    // A copy, not a reference: the header is rewritten in place by the resize, and the old numbers
    // would be lost.
    const StoreHeader before = a.header();
    EXPECT_EQ(ResizeVariableStore(a.s(), 8192 + growth), 0) << growth;
    const StoreHeader& after = a.header();
    EXPECT_EQ(after.size, 8192 + growth);
    EXPECT_GE(after.directoryCapacity, before.directoryCapacity) << growth;
    EXPECT_GE(after.heapCells, before.heapCells) << growth;
    EXPECT_EQ(after.compact, before.compact);
    EXPECT_TRUE(CheckVariableStore(a.s())) << growth;
    EXPECT_EQ(Rows(a.s(), 1, 109), (std::vector<int64_t>{1, 1})) << growth;
    EXPECT_EQ(Rows(a.s(), 1, 110), (std::vector<int64_t>{-2, 2})) << growth;
    // The new cells are room for values.
    EXPECT_EQ(Put(a.s(), 1, 0, 109, after.heapCells - 701 - 101 - 2, 3), 0) << growth;
  }
  StoreArea a(8192);
  EXPECT_EQ(ResizeVariableStore(a.s(), 8184), kTooSmallUndoBuffer);
  // A size below the present one is refused and the header keeps the old size.
  EXPECT_EQ(a.header().size, 8192);
}

// Growth of the framework's block moves the store up by whole granules over
// room that holds anything; the moved store answers as one grown in place,
// whether the free block that ends its heap is large or empty, and a store
// that cannot grow is copied whole and refused.
TEST(VariableStore, MovingCopiesWhatGrowingInPlaceKeeps) {
  struct Case {
    const char* what;
    int32_t shift;   // bytes between the old and the new start
    int32_t growth;  // bytes added to the area
    bool fullHeap;   // values fill the heap but for the header of its last free block
  };
  const Case cases[] = {
      {"no move, no growth", 0, 0, false},
      {"moved over itself, grown", 2048, 4096, false},
      {"moved past itself, grown a lot", 16384, 100000, false},
      {"moved, not grown", 4096, 0, false},
      {"moved over itself, heap full", 2048, 4096, true},
      {"moved past itself, heap full", 16384, 8192, true},
  };
  for (const Case& c : cases) {
    StoreArea inPlace(8192 + c.growth);
    StoreArea moving(8192 + c.shift + c.growth + 8, false);
    // Both stores go through the same steps, so that after growing one in place and moving the
    // other any difference comes from the move.
    for (uint8_t* store : {inPlace.s(), moving.s()}) {
      ASSERT_EQ(InitVariableStore(store, 8192), 0);
      MakeEntry(store, 1, {109, 110});
      ASSERT_EQ(Put(store, 1, 0, 109, 100, 1), 0);
      ASSERT_EQ(PushSnapshot(store, 1, 1), 0);
      ASSERT_EQ(Put(store, 1, 0, 110, 300, 2), 0);
      MakeEntry(store, 2, {111});
      // The largest value that fits, with one cell for its header and one for the free block
      // behind it: 892 - 402 - 2 = 488 cells. That brings the live cells to 891 and leaves a last
      // free block of no cells.
      const int32_t left = store::Header(store)->heapCells - int32_t(store::LiveHeapCells(store)) - 2;
      ASSERT_EQ(Put(store, 2, 0, 111, c.fullHeap ? left : 20, 3), 0) << c.what;
    }
    // What lies beyond the store where it moves is junk.
    std::memset(moving.s() + 8192, 0xA5, size_t(c.shift + c.growth));
    // The expected result: the same store grown by the same amount without a move.
    ASSERT_EQ(ResizeVariableStore(inPlace.s(), 8192 + c.growth), 0) << c.what;
    uint8_t* moved = moving.s() + c.shift;
    // With a shift of 2048 the old and the new place overlap, since the store is 8192 bytes long,
    // so a copy in the wrong direction would overwrite cells not yet read. With 16384 they lie
    // apart.
    ASSERT_EQ(MoveVariableStore(moving.s(), moved, 8192 + c.growth), 0) << c.what;
    const StoreHeader& a = *store::Header(inPlace.s());
    const StoreHeader& b = *store::Header(moved);
    // The headers are compared byte for byte, so sizes, counts and the compact flag must all
    // agree, not only the values read through them.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.what;
    EXPECT_TRUE(CheckVariableStore(moved)) << c.what;
    EXPECT_EQ(store::LiveHeapCells(moved), store::LiveHeapCells(inPlace.s())) << c.what;
    EXPECT_EQ(Rows(moved, 1, 109), (std::vector<int64_t>{1, 1})) << c.what;
    EXPECT_EQ(Rows(moved, 1, 110), (std::vector<int64_t>{-2, 2})) << c.what;
    EXPECT_EQ(Rows(moved, 2, 111), (std::vector<int64_t>{3})) << c.what;
    // The room after the values takes a value as large in both.
    const int32_t room = b.heapCells - int32_t(store::LiveHeapCells(moved)) - 2;
    // Takes exactly the room that is left, which fails if the free block at the end was not
    // extended over the new cells. The cases with a full heap both grow; without growth room would
    // come out as 892 - 891 - 2 = -1.
    EXPECT_EQ(Put(moved, 1, 0, 109, room, 4), 0) << c.what;
    EXPECT_EQ(Put(inPlace.s(), 1, 0, 109, room, 4), 0) << c.what;
    EXPECT_EQ(Rows(moved, 1, 109), Rows(inPlace.s(), 1, 109)) << c.what;
  }
  StoreArea a(8192 + 2048);
  ASSERT_EQ(InitVariableStore(a.s(), 8192), 0);
  EXPECT_EQ(MoveVariableStore(a.s(), a.s() + 2048, 8184), kTooSmallUndoBuffer);
  // The call was refused, yet the new place holds the store at its old size. A caller that has
  // already moved its block can thus go on with the copy.
  EXPECT_EQ(store::Header(a.s() + 2048)->size, 8192);
}

}  // namespace
}  // namespace oxe
