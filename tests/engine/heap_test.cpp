// The heap of variable cells: first-fit allocation, lazy merging of free
// neighbours, exhaustion, and copying into a larger heap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/indexing/cell_edit.h"
#include "engine/context.h"
#include "engine/values/heap.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "support/test_host.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

int32_t Alloc(InterpContext* ctx, int cells) {
  int32_t index = -1;
  EXPECT_EQ(AllocHeapCells(ctx, cells, &index), kOk) << cells << " cells";
  return index;
}

uint32_t BlockHeader(InterpContext* ctx, int32_t index) { return HeapHeaderAt(ctx, index - 1); }

// Writes a pattern into a block's body, and checks it.
void Fill(InterpContext* ctx, int32_t index, int cells) {
  for (int i = 0; i < cells; ++i) GetHeapCell(ctx, index)[i] = 0x1000u * index + i;
}
bool Intact(InterpContext* ctx, int32_t index, int cells) {
  for (int i = 0; i < cells; ++i)
    if (GetHeapCell(ctx, index)[i] != 0x1000u * index + i) return false;
  return true;
}

TEST(Heap, ZeroCellsGiveNoBlock) {
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  int32_t index = -1;
  EXPECT_EQ(AllocHeapCells(ctx, 0, &index), kOk);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(before.Differences(ctx), "");
}

TEST(Heap, BlocksTileTheHeapFromItsStart) {
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(Alloc(ctx, 2), 1);
  EXPECT_EQ(Alloc(ctx, 5), 4);
  EXPECT_EQ(GetHeapUsage(ctx), 9);
  EXPECT_EQ(HeapHeaderAt(ctx, 0), 2u | kHeapInUseBit);
  EXPECT_EQ(HeapHeaderAt(ctx, 3), 5u | kHeapInUseBit);
  EXPECT_EQ(HeapHeaderAt(ctx, 9), static_cast<uint32_t>(ctx->heapCells - 10));
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(Heap, AFreeBlockOneCellTooLargeLeavesALoneHeader) {
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  const int32_t a = Alloc(ctx, 4);
  const int32_t guard = Alloc(ctx, 1);
  FreeHeapCell(ctx, a);
  EXPECT_EQ(Alloc(ctx, 3), a);
  EXPECT_EQ(HeapHeaderAt(ctx, a + 3), 0u);  // a free block of size 0
  // Nothing fits in it; the next block goes after the guard.
  EXPECT_EQ(Alloc(ctx, 1), guard + 2);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(Heap, FreeNeighboursMergeOnlyWhenASearchPassesThem) {
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  const int32_t a = Alloc(ctx, 3);
  const int32_t b = Alloc(ctx, 4);
  Alloc(ctx, 1);
  FreeHeapCell(ctx, a);
  FreeHeapCell(ctx, b);
  // Freeing clears the in-use bit and nothing else.
  EXPECT_EQ(BlockHeader(ctx, a), 3u);
  EXPECT_EQ(BlockHeader(ctx, b), 4u);
  // 3 + 4 + the header between them serve a request of 8.
  EXPECT_EQ(Alloc(ctx, 8), a);
  EXPECT_EQ(BlockHeader(ctx, a), 8u | kHeapInUseBit);

  // A run of three is folded into one before it is judged.
  const int32_t x = Alloc(ctx, 1);
  const int32_t y = Alloc(ctx, 1);
  const int32_t z = Alloc(ctx, 1);
  Alloc(ctx, 1);
  for (int32_t block : {x, y, z}) FreeHeapCell(ctx, block);
  EXPECT_EQ(Alloc(ctx, 5), x);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(Heap, ABlockThatFitsIsTakenWithoutFoldingItsFreeNeighbours) {
  // The frames of repeated calls free and take the same blocks: a free block
  // that is large enough is served as it is, its free neighbour left for a
  // later search, which folds the two when it needs them.
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  const int32_t a = Alloc(ctx, 3);
  const int32_t b = Alloc(ctx, 3);
  Alloc(ctx, 1);
  FreeHeapCell(ctx, a);
  FreeHeapCell(ctx, b);
  EXPECT_EQ(Alloc(ctx, 3), a);
  EXPECT_EQ(BlockHeader(ctx, b), 3u);
  EXPECT_EQ(Alloc(ctx, 2), b);
  EXPECT_EQ(HeapHeaderAt(ctx, b + 2), 0u);  // what is left: a lone header
  FreeHeapCell(ctx, a);
  FreeHeapCell(ctx, b);
  EXPECT_EQ(Alloc(ctx, 7), a);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(Heap, AFullHeapAnswersFiveAndLeavesBlocksInUseUntouched) {
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  // Fill the heap with blocks of 10 cells and one for the rest.
  std::vector<int32_t> blocks;
  const int count = ctx->heapCells / 11;
  for (int i = 0; i < count; ++i) blocks.push_back(Alloc(ctx, 10));
  const int rest = ctx->heapCells - 11 * count;
  if (rest > 1) Alloc(ctx, rest - 1);
  ASSERT_GE(blocks.size(), 8u);
  for (int32_t block : blocks) Fill(ctx, block, 10);
  FreeHeapCell(ctx, blocks[3]);
  FreeHeapCell(ctx, blocks[4]);
  FreeHeapCell(ctx, blocks[7]);

  int32_t index = -1;
  EXPECT_EQ(AllocHeapCells(ctx, 22, &index), kVarOverflow);
  EXPECT_EQ(index, -1);  // not written
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i == 3 || i == 4 || i == 7) continue;
    EXPECT_EQ(BlockHeader(ctx, blocks[i]), 10u | kHeapInUseBit) << "block " << i;
    EXPECT_TRUE(Intact(ctx, blocks[i], 10)) << "block " << i;
  }
  // The merge made while searching stays.
  EXPECT_EQ(BlockHeader(ctx, blocks[3]), 21u);
  EXPECT_EQ(BlockHeader(ctx, blocks[7]), 10u);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  EXPECT_EQ(Alloc(ctx, 21), blocks[3]);
  EXPECT_EQ(Alloc(ctx, 10), blocks[7]);
}

TEST(Heap, FreeingAndReallocatingTheSameSizeGivesTheSameIndex) {
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  const int32_t a = Alloc(ctx, 5);
  const int32_t b = Alloc(ctx, 7);
  Alloc(ctx, 3);
  FreeHeapCell(ctx, b);
  EXPECT_EQ(Alloc(ctx, 7), b);
  FreeHeapCell(ctx, a);
  EXPECT_EQ(Alloc(ctx, 5), a);
  EXPECT_EQ(GetHeapUsage(ctx), 6 + 8 + 4);
}

TEST(Heap, BytesRoundUpToWholeCells) {
  struct Row {
    int bytes, cells;
  };
  const Row rows[] = {{1, 1}, {7, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    test::TestEngine engine(0, false);
    InterpContext* ctx = engine.ctx();
    int32_t index = 0;
    ASSERT_EQ(AllocHeapBytes(ctx, row.bytes, &index), kOk);
    EXPECT_EQ(BlockHeader(ctx, index), static_cast<uint32_t>(row.cells) | kHeapInUseBit);
  }
}

TEST(Heap, FreeingNothingOrTwiceChangesNothing) {
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  const int32_t a = Alloc(ctx, 2);
  Alloc(ctx, 2);
  const test::StackSnapshot held(ctx);
  FreeHeapCell(ctx, 0);
  EXPECT_EQ(held.Differences(ctx), "");
  FreeHeapCell(ctx, a);
  const test::StackSnapshot freed(ctx);
  FreeHeapCell(ctx, a);
  EXPECT_EQ(freed.Differences(ctx), "");
}

TEST(Heap, AnAllocationClearsAStaleMarkBit) {
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  const int32_t a = Alloc(ctx, 4);
  Alloc(ctx, 1);
  FreeHeapCell(ctx, a);
  HeapHeaderAt(ctx, a - 1) |= kHeapMarkBit;  // as a sweep may leave it
  EXPECT_EQ(Alloc(ctx, 4), a);
  EXPECT_EQ(BlockHeader(ctx, a), 4u | kHeapInUseBit);
}

TEST(Heap, RequestsNoHeapCanServeAreRefused) {
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  int32_t index = -1;
  EXPECT_EQ(AllocHeapCells(ctx, 1 << 30, &index), kObjectTooLarge);
  EXPECT_EQ(AllocHeapCells(ctx, -1, &index), kIllegal);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(before.Differences(ctx), "");
}

TEST(Heap, CopyingIntoALargerHeapAddsOneFreeBlock) {
  // Blocks of 2 (in use), 5 (free) and 11 (in use): 20 cells.
  std::vector<uint64_t> source(20, 0);
  source[0] = 2 | kHeapInUseBit;
  source[1] = 111;
  source[3] = 5;
  source[9] = 11 | kHeapInUseBit;
  source[19] = 999;
  std::vector<uint64_t> larger(30, ~uint64_t{0});
  CopyHeapCells(source.data(), 20, larger.data(), 30);
  EXPECT_EQ(std::vector<uint64_t>(larger.begin(), larger.begin() + 20), source);
  EXPECT_EQ(larger[20], 9u);  // the last 10 cells: one free block of 9

  std::vector<uint64_t> oneMore(21, ~uint64_t{0});
  CopyHeapCells(source.data(), 20, oneMore.data(), 21);
  EXPECT_EQ(oneMore[20], 0u);  // a lone header

  std::vector<uint64_t> same(20, ~uint64_t{0});
  CopyHeapCells(source.data(), 20, same.data(), 20);
  EXPECT_EQ(same, source);
}

// The host answers 5 by growing the block; the blocks already handed out keep
// their indices and contents, also when the block moves.
TEST(Heap, ExhaustionIsCuredByGrowingTheBlock) {
  test::TestEngine engine(0, false);
  std::vector<int32_t> blocks;
  const int firstCells = engine.ctx()->heapCells;
  while (engine.growths() < 2) {
    int32_t index = 0;
    ASSERT_EQ(engine.Run([&](InterpContext* c) { return AllocHeapCells(c, 37, &index); }), kOk);
    Fill(engine.ctx(), index, 37);
    blocks.push_back(index);
  }
  InterpContext* ctx = engine.ctx();
  EXPECT_GT(ctx->heapCells, firstCells);
  for (int32_t block : blocks) EXPECT_TRUE(Intact(ctx, block, 37)) << block;
  EXPECT_EQ(GetHeapUsage(ctx), 38 * static_cast<int>(blocks.size()));
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

// The search skips the run of blocks in use at the start of the heap, so
// that a heap filled from its start stays cheap to allocate from; the order
// of first fit stays as it was.
TEST(Heap, FirstFitHoldsWhateverWasFreedBelowTheBlocksInUse) {
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  std::vector<int32_t> blocks;
  for (int i = 0; i < 6; ++i) blocks.push_back(Alloc(ctx, 3));
  struct Row {
    const char* what;
    std::vector<int> freed;  // positions in `blocks` freed first
    int cells;
    int32_t expected;  // the index the allocation gets, -1: after the last block
  };
  const int32_t afterLast = blocks.back() + 4;
  const Row rows[] = {
      {"nothing freed", {}, 3, afterLast},
      {"the first block", {0}, 3, blocks[0]},
      {"a middle block", {3}, 3, blocks[3]},
      {"two, the lower wins", {4, 1}, 3, blocks[1]},
      {"too small below, fits above", {1}, 5, afterLast},
      {"two neighbours merged for a larger block", {1, 2}, 7, blocks[1]},
  };
  for (const Row& row : rows) {
    test::TestEngine fresh(0, false);
    InterpContext* c = fresh.ctx();
    for (int i = 0; i < 6; ++i) ASSERT_EQ(Alloc(c, 3), blocks[i]);
    for (int k : row.freed) FreeHeapCell(c, blocks[k]);
    EXPECT_EQ(Alloc(c, row.cells), row.expected) << row.what;
  }
  // A block cut short leaves its rest free below the search start: the
  // search starts there now, and the next block of that size goes there.
  ShrinkCellBlock(ctx, blocks[0], 1);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  EXPECT_EQ(Alloc(ctx, 1), blocks[0] + 2);
  EXPECT_EQ(Alloc(ctx, 3), afterLast);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

// A small hole early in the heap does not make every later search walk the
// blocks in use after it: a search for a size the hole cannot serve starts
// where the last one of that size or more took its block. First fit still
// holds: whatever is freed or cut short below that place is found.
TEST(Heap, ASearchPastASmallHoleStartsWhereTheLastOneTookItsBlock) {
  struct Row {
    const char* what;
    int freedBefore;  // a position in `blocks` freed before the request; -1 none
    bool freeTaken;   // the block the previous search took is freed
    int shrunk;       // a position in `blocks` cut to one cell first; -1 none
    int cells;
    const char* expected;  // "hole", "taken", "after", "blockN", "restN"
  };
  const Row rows[] = {
      {"nothing freed", -1, false, -1, 3, "after"},
      {"a smaller request still finds the hole", -1, false, -1, 1, "hole"},
      {"a block freed below the place", 2, false, -1, 3, "block2"},
      {"the block taken there freed", -1, true, -1, 3, "taken"},
      {"a block freed below merges with the hole's neighbour", 0, false, -1, 5, "hole"},
      {"a rest cut short below merges with the freed block taken", -1, true, 5, 5, "rest5"},
  };
  for (const Row& row : rows) {
    test::TestEngine engine(0, false);
    InterpContext* ctx = engine.ctx();
    const int32_t hole = Alloc(ctx, 1);
    std::vector<int32_t> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(Alloc(ctx, 3));
    FreeHeapCell(ctx, hole);
    const int32_t taken = Alloc(ctx, 3);  // past the hole
    ASSERT_EQ(taken, blocks.back() + 4) << row.what;
    if (row.shrunk >= 0) ShrinkCellBlock(ctx, blocks[row.shrunk], 1);
    if (row.freedBefore >= 0) FreeHeapCell(ctx, blocks[row.freedBefore]);
    if (row.freeTaken) FreeHeapCell(ctx, taken);
    ASSERT_EQ(CheckValueStacks(ctx), "") << row.what;
    const std::string want = row.expected;
    int32_t expected = taken + 4;
    if (want == "hole") expected = hole;
    if (want == "taken") expected = taken;
    if (want.rfind("block", 0) == 0) expected = blocks[want[5] - '0'];
    if (want.rfind("rest", 0) == 0) expected = blocks[want[4] - '0'] + 2;
    EXPECT_EQ(Alloc(ctx, row.cells), expected) << row.what;
    EXPECT_EQ(CheckValueStacks(ctx), "") << row.what;
  }
  // Many blocks after the hole: every one is taken where the last ended.
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  const int32_t hole = Alloc(ctx, 1);
  const int32_t first = Alloc(ctx, 3);
  FreeHeapCell(ctx, hole);
  for (int i = 1; i < 50; ++i) EXPECT_EQ(Alloc(ctx, 3), first + 4 * i);
  EXPECT_EQ(ctx->heapSearchFrom, hole - 1);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

// Values given up in turn (a call's argument, the value its result
// replaced) leave a block in use where the search starts and a free one
// right after it: the allocation takes the free one as first fit would,
// and the search starts after it next time. One too small is still folded
// with its free neighbour by the search, or passed over.
TEST(Heap, AFreeBlockRightAfterTheSearchStartIsTakenAsFirstFitTakesIt) {
  struct Row {
    const char* what;
    std::vector<int> freed;  // positions in `blocks` freed after the first is taken again
    int cells;
    int expected;  // the position in `blocks` the allocation gets; 6: after the last
  };
  const Row rows[] = {
      {"the block right after", {2}, 3, 2},
      {"the block right after, larger than asked", {2}, 2, 2},
      {"too small: folded with its free neighbour", {2, 3}, 7, 2},
      {"too small, and nothing free after it", {2}, 4, 6},
      {"two blocks on", {3}, 3, 3},
      {"nothing freed", {}, 3, 6},
  };
  for (const Row& row : rows) {
    test::TestEngine engine(0, false);
    InterpContext* ctx = engine.ctx();
    std::vector<int32_t> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(Alloc(ctx, 3));
    FreeHeapCell(ctx, blocks[0]);
    ASSERT_EQ(Alloc(ctx, 3), blocks[0]) << row.what;
    ASSERT_EQ(ctx->heapSearchFrom, blocks[1] - 1) << row.what;  // a block in use
    for (int k : row.freed) FreeHeapCell(ctx, blocks[k]);
    const int32_t expected = row.expected < 6 ? blocks[row.expected] : blocks.back() + 4;
    const int32_t got = Alloc(ctx, row.cells);
    EXPECT_EQ(got, expected) << row.what;
    // (The check also finds a free block below the search start.)
    EXPECT_EQ(CheckValueStacks(ctx), "") << row.what;
  }
}

// A search that finds nothing after its start is final: the whole heap is
// not walked again before the block grows, however many blocks are in use
// below it. The check of the stacks finds a block freed behind the
// allocator's back, which the search would miss.
TEST(Heap, TheSearchStartHasOnlyBlocksInUseBelowIt) {
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  const int count = ctx->heapCells / 4;
  for (int i = 0; i < count; ++i) Alloc(ctx, 3);
  EXPECT_EQ(ctx->heapSearchFrom, 4 * count);
  int32_t index = -1;
  EXPECT_EQ(AllocHeapCells(ctx, 3 + ctx->heapCells - 4 * count, &index), kVarOverflow);
  EXPECT_EQ(ctx->heapSearchFrom, 4 * count);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  HeapHeaderAt(ctx, 4) &= ~kHeapInUseBit;
  EXPECT_EQ(CheckValueStacks(ctx), "free block at cell 4 before the heap search start " +
                                       std::to_string(4 * count));
  HeapHeaderAt(ctx, 4) |= kHeapInUseBit;
  ctx->heapSearchFrom = 2;
  EXPECT_EQ(CheckValueStacks(ctx), "heap search starts at cell 2, inside a block");
  ctx->heapSearchFrom = 4 * count;
}

}  // namespace
}  // namespace oxe
