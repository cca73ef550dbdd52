// Plot memory: formatting, the heap operations, resizing and moving, the
// structural check of loaded bytes, and a randomised run against a model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "support/randomised_model.h"

namespace oxe {
namespace {

// Plot memory of n slots in a buffer of its own.
struct Plot {
  // Filled with zeros, so slots that no operation has written read as 0 and whole buffers can be
  // compared before and after a call.
  std::vector<double> slots;
  // A plot of n slots gets a block region of n - 4 slots, so the layouts for Plot(100) below add
  // up to 96.
  explicit Plot(int32_t n) : slots(size_t(n), 0.0) { InitPlotMemory(pm(), n); }
  double* pm() { return slots.data(); }
  int32_t n() const { return int32_t(slots.size()); }
  int32_t count() { return PlotHeader(pm())->count; }
  int compacted() { return PlotHeader(pm())->compacted; }
};

// One entry of a heap walk. A used block's size counts its size slot and its ID slot, so {6, 2} is
// the block of instance 2 with four data slots.
struct Piece {
  int32_t size;  // negative: free run
  int32_t id;    // of a used block
  bool operator==(const Piece&) const = default;
};

// The blocks of the region in walk order.
std::vector<Piece> Blocks(const double* pm) {
  std::vector<Piece> blocks;
  const int32_t count = PlotHeader(pm)->count;
  // The step is the absolute size. A size of 0 would keep the loop on the same slot forever, so
  // the region must be well formed before it is walked.
  for (int32_t i = 0; i < count;) {
    const int32_t s = int32_t(*PlotSlot(pm, i));
    // A free run is reported with ID 0 whatever its second slot holds. Old data there cannot upset
    // a comparison with an expected layout, and a run of one slot has no second slot of its own to
    // read.
    blocks.push_back({s, s > 0 ? int32_t(*PlotSlot(pm, i + 1)) : 0});
    i += s > 0 ? s : -s;
  }
  return blocks;
}

// Writes blocks over the region (their sizes must add up to its count); used
// blocks get data slots id * 1000 + k.
void Lay(double* pm, const std::vector<Piece>& blocks) {
  int32_t i = 0;
  for (const Piece& b : blocks) {
    *PlotSlot(pm, i) = b.size;
    // A free run gets nothing but its size slot; its other slots keep what the buffer held before.
    if (b.size > 0) {
      *PlotSlot(pm, i + 1) = b.id;
      // Data begins at the third slot, hence k - 2: block {6, 2} receives 2000, 2001, 2002, 2003,
      // which is what Laid(2, 4) returns.
      for (int32_t k = 2; k < b.size; ++k) *PlotSlot(pm, i + k) = b.id * 1000 + k - 2;
    }
    i += std::abs(b.size);
  }
  // A layout that falls short of the count, or passes it, would make every later walk meaningless.
  // The assertion leaves Lay but not the test that called it.
  ASSERT_EQ(i, PlotHeader(pm)->count);
}

// Copies the list out, so the result stays valid when the heap moves afterwards. An absent block
// and a block without data slots both give an empty vector.
std::vector<double> ListOf(const double* pm, int32_t id) {
  int32_t data = 0, n = 0;
  if (!FindPlotBlock(pm, id, &data, &n)) return {};
  return std::vector<double>(PlotSlot(pm, data), PlotSlot(pm, data) + n);
}

// The contents that Lay gives a block, for comparison with ListOf. Here n counts data slots, two
// fewer than the size in the layout.
std::vector<double> Laid(int32_t id, int32_t n) {
  std::vector<double> v;
  for (int32_t k = 0; k < n; ++k) v.push_back(id * 1000 + k);
  return v;
}

TEST(PlotMemory, FormattingLeavesOneFreeRunAndThreeSpareSlots) {
  Plot p(100);
  EXPECT_EQ(p.count(), 96);
  EXPECT_EQ(p.compacted(), 1);
  EXPECT_EQ(Blocks(p.pm()), (std::vector<Piece>{{-96, 0}}));
  int32_t data = 0;
  int64_t bytes = 0;
  GetLargestFreePlotBlock(p.pm(), &data, &bytes);
  EXPECT_EQ(data, 2);
  // The run has 96 slots; less the size and ID slots a block would need, 94 remain, and 94 * 8 =
  // 752 bytes.
  EXPECT_EQ(bytes, 752);
  EXPECT_TRUE(ValidatePlotMemory(p.pm(), p.n(), 0));
}

// ClaimPlotBlock takes the index of the first data slot, not of the block, so data slot 2 means
// the run at slot 0. Whatever the claimed block leaves of the 96 slots must remain as a free run,
// even a single slot, or the sizes would no longer add up to the count.
TEST(PlotMemory, ClaimingAFreeRunSplitsOffWhatRemains) {
  struct Case {
    int32_t blockSlots;  // n + 2
    std::vector<Piece> expected;
  } cases[] = {
      {96, {{96, 7}}},              // the whole run: nothing free after it
      {95, {{95, 7}, {-1, 0}}},     // one slot short: a free run of one slot
      {94, {{94, 7}, {-2, 0}}},
      {2, {{2, 7}, {-94, 0}}},      // no data slots at all
  };
  for (const Case& c : cases) {
    Plot p(100);
    EXPECT_TRUE(ClaimPlotBlock(p.pm(), 7, 2, c.blockSlots - 2)) << c.blockSlots;
    EXPECT_EQ(Blocks(p.pm()), c.expected) << c.blockSlots;
    EXPECT_TRUE(ValidatePlotMemory(p.pm(), p.n(), 1));
  }
}

TEST(PlotMemory, ClaimRefusesWhatIsNoFreeRunOrTooSmall) {
  Plot p(100);
  Lay(p.pm(), {{10, 1}, {-20, 0}, {-66, 0}});
  const std::vector<double> before = p.slots;
  // The layout has a used block at slot 0 and free runs at 10 and 30. In order: data slot 2
  // belongs to block 1; 19 data slots need 21 of the run's 20; the count is negative; data slots
  // 0, -5 and 200 lie outside any block; data slot 13 would start a block at 11, inside a run.
  struct Case {
    int32_t data, n;
  } cases[] = {{2, 4}, {12, 19}, {12, -1}, {0, 1}, {-5, 1}, {200, 1}, {13, 1}};
  for (const Case& c : cases) {
    EXPECT_FALSE(ClaimPlotBlock(p.pm(), 3, c.data, c.n)) << c.data << " " << c.n;
    // The whole buffer is compared, so a refusal must come before anything is written.
    EXPECT_EQ(p.slots, before);
  }
  // 18 data slots and the two leading slots fill the run of 20 exactly. The 19 refused above shows
  // that claiming does not borrow from the free run that follows.
  EXPECT_TRUE(ClaimPlotBlock(p.pm(), 3, 12, 18));
}

// The count passed is the number of data slots to keep. The block of 10 holds 8, so keeping 5
// leaves a block of 5 + 2 = 7 and a run of 3. That run is not joined with the run of 86 behind it;
// joining is left to MergeFreePlotBlocks. Releasing slots clears the compacted flag, which later
// permits a compaction.
TEST(PlotMemory, TruncationAndFreeing) {
  struct Case {
    int32_t n;
    std::vector<Piece> expected;
    int compacted;
  } cases[] = {
      {8, {{10, 1}, {-86, 0}}, 1},           // the current count: nothing changes
      {50, {{10, 1}, {-86, 0}}, 1},          // more than it has
      {5, {{7, 1}, {-3, 0}, {-86, 0}}, 0},   // the rest becomes a free run
      {1, {{3, 1}, {-7, 0}, {-86, 0}}, 0},
      {0, {{-10, 0}, {-86, 0}}, 0},          // nothing left: freed
      {-4, {{-10, 0}, {-86, 0}}, 0},
  };
  for (const Case& c : cases) {
    Plot p(100);
    Lay(p.pm(), {{10, 1}, {-86, 0}});
    TruncatePlotBlock(p.pm(), 1, c.n);
    EXPECT_EQ(Blocks(p.pm()), c.expected) << c.n;
    EXPECT_EQ(p.compacted(), c.compacted) << c.n;
  }
  // Naming an instance without a block changes neither the layout nor the flag, so callers need
  // not look the block up first.
  Plot p(100);
  Lay(p.pm(), {{10, 1}, {-86, 0}});
  TruncatePlotBlock(p.pm(), 2, 1);  // no block of that instance
  FreePlotBlock(p.pm(), 2);
  EXPECT_EQ(Blocks(p.pm()), (std::vector<Piece>{{10, 1}, {-86, 0}}));
  EXPECT_EQ(p.compacted(), 1);
}

TEST(PlotMemory, FindTakesTheFirstUsedBlockOfTheInstance) {
  Plot p(100);
  Lay(p.pm(), {{-4, 0}, {6, 2}, {5, 3}, {-81, 0}});
  int32_t data = -1, n = -1;
  EXPECT_TRUE(FindPlotBlock(p.pm(), 3, &data, &n));
  // The free run takes slots 0 to 3 and block 2 slots 4 to 9, so block 3 starts at 10 and its data
  // at 12.
  EXPECT_EQ(data, 12);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ListOf(p.pm(), 2), Laid(2, 4));
  EXPECT_FALSE(FindPlotBlock(p.pm(), 0, &data, &n));  // a free run's ID slot is not looked at
}

TEST(PlotMemory, CompactionSlidesUsedBlocksDown) {
  Plot p(100);
  Lay(p.pm(), {{-4, 0}, {6, 2}, {-3, 0}, {-2, 0}, {5, 3}, {-76, 0}});
  // Formatting set the flag to 1; it is cleared here so that the check below shows compaction
  // setting it.
  PlotHeader(p.pm())->compacted = 0;
  // The used blocks take 6 + 5 = 11 slots, so the tail run starts at slot 11. The value returned
  // is that run's data index, two slots further on.
  EXPECT_EQ(CompactPlotMemory(p.pm()), 11 + 2);
  EXPECT_EQ(Blocks(p.pm()), (std::vector<Piece>{{6, 2}, {5, 3}, {-85, 0}}));
  EXPECT_EQ(p.compacted(), 1);
  EXPECT_EQ(ListOf(p.pm(), 2), Laid(2, 4));
  EXPECT_EQ(ListOf(p.pm(), 3), Laid(3, 3));
  // Used blocks reaching the end leave no free run.
  Plot full(14);
  Lay(full.pm(), {{-2, 0}, {8, 4}});
  // The region has 10 slots. Block 4 slides from slot 2 to 0, and the tail run of two slots starts
  // at 8, so its data index equals the count and it has no data slots.
  EXPECT_EQ(CompactPlotMemory(full.pm()), 10);
  EXPECT_EQ(Blocks(full.pm()), (std::vector<Piece>{{8, 4}, {-2, 0}}));
}

// Compaction takes place when four things hold together: the caller allows it, the flag is 0, the
// largest run is less than half of the free space, and the free space exceeds an eighth of the
// region. The cases fail one condition at a time. With 84 slots free a run of 42 is exactly half
// and prevents it; 12 free slots of 96 are exactly an eighth and prevent it too.
TEST(PlotMemory, MergingJoinsRunsAndCompactsOnlyPastTheThresholds) {
  struct Case {
    const char* what;
    std::vector<Piece> layout;
    int compactedBefore;
    bool compact;
    std::vector<Piece> expected;
    // Expected data index and capacity of the largest run, then the free total. In the first case
    // the run of 73 starts at slot 23, which gives 25 and 71, and 7 + 7 + 73 = 87 slots are free.
    // The total counts whole runs, including their first two slots.
    PlotFreeSpace space;
  } cases[] = {
      {"adjacent runs join; first of equal size wins",
       {{-3, 0}, {-4, 0}, {5, 1}, {-7, 0}, {4, 2}, {-73, 0}}, 1, false,
       {{-7, 0}, {5, 1}, {-7, 0}, {4, 2}, {-73, 0}}, {25, 71, 87}},
      {"ties: the first run of the largest size",
       {{-10, 0}, {6, 1}, {-10, 0}, {-70, 0}}, 0, false,
       {{-10, 0}, {6, 1}, {-80, 0}}, {18, 78, 90}},
      {"fragmented, but compacted since the last free",
       {{-30, 0}, {6, 1}, {-30, 0}, {6, 2}, {-24, 0}}, 1, true,
       {{-30, 0}, {6, 1}, {-30, 0}, {6, 2}, {-24, 0}}, {2, 28, 84}},
      {"fragmented and freed since: compaction",
       {{-30, 0}, {6, 1}, {-30, 0}, {6, 2}, {-24, 0}}, 0, true,
       {{6, 1}, {6, 2}, {-84, 0}}, {14, 82, 84}},
      {"the largest run holds half the free space: no compaction",
       {{-42, 0}, {6, 1}, {-30, 0}, {6, 2}, {-12, 0}}, 0, true,
       {{-42, 0}, {6, 1}, {-30, 0}, {6, 2}, {-12, 0}}, {2, 40, 84}},
      {"free space no more than an eighth of the region: no compaction",
       {{-4, 0}, {40, 1}, {-4, 0}, {44, 2}, {-4, 0}}, 0, true,
       {{-4, 0}, {40, 1}, {-4, 0}, {44, 2}, {-4, 0}}, {2, 2, 12}},
      {"no free run at all",
       {{50, 1}, {46, 2}}, 0, true, {{50, 1}, {46, 2}}, {1, -3, 0}},
  };
  for (const Case& c : cases) {
    Plot p(100);
    Lay(p.pm(), c.layout);
    PlotHeader(p.pm())->compacted = uint8_t(c.compactedBefore);
    const PlotFreeSpace space = MergeFreePlotBlocks(p.pm(), c.compact);
    EXPECT_EQ(Blocks(p.pm()), c.expected) << c.what;
    EXPECT_EQ(space.largestData, c.space.largestData) << c.what;
    EXPECT_EQ(space.largestCapacity, c.space.largestCapacity) << c.what;
    EXPECT_EQ(space.totalFree, c.space.totalFree) << c.what;
  }
}

TEST(PlotMemory, ResizingGrowsWithAFreshRunAndShrinksOnlyAboveTheUsedBlocks) {
  struct Case {
    const char* what;
    // The new size of the whole area, four slots more than the region. For 50 the region has 46
    // slots, of which the used block takes 10, leaving a tail of 36. For 14 the block would fit
    // exactly, but resizing insists on a free slot after it and refuses.
    int32_t n;
    int status;
    std::vector<Piece> expected;
  } cases[] = {
      {"same size", 100, 0, {{-4, 0}, {10, 1}, {-82, 0}}},
      {"larger: a run of its own after the last", 110, 0, {{-4, 0}, {10, 1}, {-82, 0}, {-10, 0}}},
      {"smaller: compacted, the tail shortened", 50, 0, {{10, 1}, {-36, 0}}},
      {"down to one free slot", 15, 0, {{10, 1}, {-1, 0}}},
      {"to the end of the last block", 14, kExhaustedResources, {{10, 1}, {-86, 0}}},
      {"below the last block", 8, kExhaustedResources, {{10, 1}, {-86, 0}}},
  };
  for (const Case& c : cases) {
    // The buffer is larger than the plot memory laid out in it, so growing to 110 slots stays
    // inside the allocation.
    Plot p(120);
    ResizePlotMemory(p.pm(), 100);
    Lay(p.pm(), {{-4, 0}, {10, 1}, {-82, 0}});
    PlotHeader(p.pm())->compacted = 0;
    EXPECT_EQ(ResizePlotMemory(p.pm(), c.n), c.status) << c.what;
    // A refused resize keeps the old count of 96, although the layouts show that the blocks have
    // already been compacted by then.
    EXPECT_EQ(p.count(), c.status ? 96 : c.n - 4) << c.what;
    EXPECT_EQ(Blocks(p.pm()), c.expected) << c.what;
    EXPECT_EQ(ListOf(p.pm(), 1), Laid(1, 8)) << c.what;
    EXPECT_TRUE(ValidatePlotMemory(p.pm(), p.n(), 1)) << c.what;
  }
}

TEST(PlotMemory, MovesOverlappingEitherWayGiveTheSameLists) {
  // Plot memory of 60 slots at slot 20 of a buffer, moved 7 slots down or up
  // (source and destination overlap) and grown to 70 slots.
  struct Moved {
    std::vector<Piece> blocks;
    std::vector<double> first, second;
  };
  // Returns copies of the results because the buffer is local and ends with the call.
  auto moved = [](int shift) {
    std::vector<double> buffer(120, -99.0);
    double* src = buffer.data() + 20;
    InitPlotMemory(src, 60);
    Lay(src, {{5, 1}, {-6, 0}, {9, 2}, {-36, 0}});
    PlotHeader(src)->compacted = 0;
    double* dst = src + shift;
    // The new region has 66 slots against 56 before, and the 10 extra ones become a separate run
    // at the end. EXPECT is used because the ASSERT macros return without a value, which a lambda
    // returning a result does not allow.
    EXPECT_EQ(MovePlotMemory(src, dst, 70, 0), 0);
    // A move does not compact: the gap between the two lists stays, and so must the flag that says
    // compaction is still worth trying.
    EXPECT_EQ(PlotHeader(dst)->compacted, 0);
    return Moved{Blocks(dst), ListOf(dst, 1), ListOf(dst, 2)};
  };
  // Copying down must run from the front and copying up from the back, or slots would be
  // overwritten before they are read. A shift of 0 still has to append the growth.
  for (const int shift : {-7, 7, 0}) {
    const Moved m = moved(shift);
    EXPECT_EQ(m.blocks, (std::vector<Piece>{{5, 1}, {-6, 0}, {9, 2}, {-36, 0}, {-10, 0}})) << shift;
    EXPECT_EQ(m.first, Laid(1, 3)) << shift;
    EXPECT_EQ(m.second, Laid(2, 7)) << shift;
  }
}

TEST(PlotMemory, MovingCopiesNoFreeTailButAnOpenWindowsSlots) {
  // A growth moves plot memory into room whose pages are not touched yet:
  // the free runs after the last list are one run whose slots stay
  // unwritten, unless a window open on them has written there.
  static constexpr double kUntouched = -99;
  // keep is the index of the first slot that need not be carried over, or 0 when no window is
  // open.
  auto move = [](int32_t keep, std::vector<double>* buffer) {
    buffer->assign(200, kUntouched);
    double* src = buffer->data();
    InitPlotMemory(src, 60);
    // List 2 starts at slot 11, so the run behind it starts at 20 and its data at 22. Two free
    // runs at the end let the test tell whether the move joins them.
    Lay(src, {{5, 1}, {-6, 0}, {9, 2}, {-20, 0}, {-16, 0}});
    // A window on the run after list 2 has written three slots.
    for (int32_t k = 0; k < 3; ++k) *PlotSlot(src, 22 + k) = 7 + k;
    double* dst = src + 100;
    EXPECT_EQ(MovePlotMemory(src, dst, 70, keep), 0);
    return dst;
  };
  // Both moves share this buffer and the second refills it, so the results of the first must be
  // checked before the second starts.
  std::vector<double> buffer;
  const double* dst = move(0, &buffer);
  EXPECT_EQ(Blocks(dst), (std::vector<Piece>{{5, 1}, {-6, 0}, {9, 2}, {-36, 0}, {-10, 0}}));
  EXPECT_EQ(ListOf(dst, 2), Laid(2, 7));
  // Slot 20 holds the size of the joined run and slot 56 that of the appended run; the slots
  // between them must not have been written.
  for (int32_t i = 21; i < 56; ++i) ASSERT_EQ(*PlotSlot(dst, i), kUntouched) << i;

  // The window's data starts at 22 and three slots are filled, so everything below 25 must arrive.
  // The run under the window keeps its own size of 20 instead of being joined with the next one.
  dst = move(22 + 3, &buffer);
  EXPECT_EQ(Blocks(dst), (std::vector<Piece>{{5, 1}, {-6, 0}, {9, 2}, {-20, 0}, {-16, 0}, {-10, 0}}));
  EXPECT_EQ(std::vector<double>(PlotSlot(dst, 22), PlotSlot(dst, 25)), (std::vector<double>{7, 8, 9}));
  // Slot 40 holds the size of the second free run, so the untouched stretch starts at 41.
  for (int32_t i = 41; i < 56; ++i) ASSERT_EQ(*PlotSlot(dst, i), kUntouched) << i;
}

TEST(PlotMemory, WithoutAFreeRunTheLargestCapacityIsMinusThree) {
  Plot p(100);
  Lay(p.pm(), {{50, 1}, {46, 2}});
  const PlotFreeSpace space = MergeFreePlotBlocks(p.pm(), true);
  EXPECT_EQ(space.largestCapacity, -3);
  EXPECT_EQ(space.totalFree, 0);
  int32_t data = 0;
  // Preset to a value that cannot be an answer, so the 0 below must have been written by the call.
  int64_t bytes = -1;
  GetLargestFreePlotBlock(p.pm(), &data, &bytes);
  EXPECT_EQ(bytes, 0);
  // A writer of a new list finds no room for even a marker.
  DisplayListWindow window;
  // Selecting for a new list succeeds even with no room. The lack of room shows in the negative
  // capacity, which makes the fill check of each later append fail, starting at fill 0.
  EXPECT_EQ(SelectDisplayList(p.pm(), &window, 3, true), 0);
  EXPECT_EQ(window.capacity, -3);
  EXPECT_FALSE(AppendSubplotMarker(DisplayListWindowSlots(p.pm(), window), window.capacity, &window.fill, 0));
  CommitDisplayList(p.pm(), &window);
  EXPECT_EQ(Blocks(p.pm()), (std::vector<Piece>{{50, 1}, {46, 2}}));
  // Continuing a list with nowhere to grow: memory must grow first.
  EXPECT_EQ(SelectDisplayList(p.pm(), &window, 2, false), kPlotOverflow);
  EXPECT_EQ(window.owner, -1);
  // A refused continuation leaves the list as a used block with its 44 data slots, so the caller
  // can grow the memory and try again.
  EXPECT_EQ(ListOf(p.pm(), 2), Laid(2, 44));
}

// In the first case the following run has 50 of 80 free slots, so block and run become one window
// of 60 slots with 58 for data. In the second it has 5 of 80, so the list moves to the run at slot
// 21, with data at 23. In the last case compaction gathers 39 free slots, 37 of them for data, one
// too few for the list's 38.
TEST(PlotMemory, ContinuingAListGrowsInPlaceOrMovesOnce) {
  struct Case {
    const char* what;
    std::vector<Piece> layout;
    int compactedBefore;
    int status;
    int32_t data, fill, capacity;
    // An open window's slots appear as a free run, since the list becomes a used block again at
    // the commit. A moved list's old block is free as well.
    std::vector<Piece> after;  // the heap while the window is open
  } cases[] = {
      {"the run after it holds half the free space: in place",
       {{10, 1}, {-50, 0}, {6, 2}, {-30, 0}}, 1, 0, 2, 8, 58, {{-60, 0}, {6, 2}, {-30, 0}}},
      {"the run after it is small: moved to the largest run",
       {{10, 1}, {-5, 0}, {6, 2}, {-75, 0}}, 1, 0, 23, 8, 73, {{-10, 0}, {-5, 0}, {6, 2}, {-75, 0}}},
      {"a used block after it: moved",
       {{10, 1}, {6, 2}, {-80, 0}}, 1, 0, 18, 8, 78, {{-10, 0}, {6, 2}, {-80, 0}}},
      {"fragmented: compacted, then moved to the tail",
       {{-20, 0}, {10, 1}, {-5, 0}, {6, 2}, {-25, 0}, {5, 3}, {-25, 0}}, 0, 0, 23, 8, 73,
       {{-10, 0}, {6, 2}, {5, 3}, {-75, 0}}},
      {"too large for the largest run, free space not fragmented: no move",
       {{40, 1}, {6, 2}, {-30, 0}, {5, 3}, {-15, 0}}, 1, kPlotOverflow, 0, 0, 0,
       {{40, 1}, {6, 2}, {-30, 0}, {5, 3}, {-15, 0}}},
      {"too large even after compaction: no move",
       {{40, 1}, {6, 2}, {-12, 0}, {5, 3}, {-12, 0}, {6, 4}, {-15, 0}}, 0, kPlotOverflow, 0, 0, 0,
       {{40, 1}, {6, 2}, {5, 3}, {6, 4}, {-39, 0}}},
  };
  for (const Case& c : cases) {
    Plot p(100);
    Lay(p.pm(), c.layout);
    PlotHeader(p.pm())->compacted = uint8_t(c.compactedBefore);
    // Copied beforehand, because FindPlotBlock no longer finds the list once it is open for
    // writing.
    const std::vector<double> list = ListOf(p.pm(), 1);
    int32_t data = 0, fill = 0, capacity = 0;
    EXPECT_EQ(GetPlotBlockForWriting(p.pm(), 1, &data, &fill, &capacity), c.status) << c.what;
    EXPECT_EQ(Blocks(p.pm()), c.after) << c.what;
    if (c.status) {
      // Compaction may have shifted the block even though the call failed, so the list is looked
      // up again by its ID.
      EXPECT_EQ(ListOf(p.pm(), 1), list) << c.what;
      continue;
    }
    EXPECT_EQ(data, c.data) << c.what;
    EXPECT_EQ(fill, c.fill) << c.what;
    EXPECT_EQ(capacity, c.capacity) << c.what;
    // Read directly from the slots, as the open list has no used block to look up.
    EXPECT_EQ(std::vector<double>(PlotSlot(p.pm(), data), PlotSlot(p.pm(), data) + fill), list) << c.what;
    EXPECT_EQ(ListOf(p.pm(), 2), Laid(2, 4)) << c.what;
  }
}

TEST(DisplayList, DrawingAFigureWritesMarkersAndObjectsThenCommits) {
  Plot p(100);
  DisplayListWindow window;
  ASSERT_EQ(SelectDisplayList(p.pm(), &window, 4, true), 0);
  EXPECT_EQ(window.owner, 4);
  EXPECT_EQ(window.currentSubplot, -1);
  for (int32_t subplot = 0; subplot < 2; ++subplot) {
    SetCurrentSubplot(&window, subplot);
    double* base = DisplayListWindowSlots(p.pm(), window);
    ASSERT_TRUE(AppendSubplotMarker(base, window.capacity, &window.fill, subplot));
    // A 2-D curve of one point: header, eight style slots, x and y.
    const double curve[14] = {1, 5, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 3.5, -1};
    // Objects are written straight into the window and the writer advances fill itself. The commit
    // takes fill as the length of the list, so slots written without advancing it would be lost.
    std::memcpy(base + window.fill, curve, sizeof curve);
    window.fill += 14;
  }
  EXPECT_EQ(window.currentSubplot, 1);
  CommitDisplayList(p.pm(), &window);
  EXPECT_EQ(window.owner, -1);
  const std::vector<double> list = ListOf(p.pm(), 4);
  // Each subplot adds a marker of 5 slots and a curve of 14, and 2 * 19 = 38. The second marker
  // therefore starts at 19, and the committed block has 38 + 2 = 40 slots.
  ASSERT_EQ(list.size(), 38u);
  EXPECT_EQ(std::vector<double>(list.begin(), list.begin() + 5), (std::vector<double>{77, -1, -1, 1, 0}));
  EXPECT_EQ(std::vector<double>(list.begin() + 19, list.begin() + 24), (std::vector<double>{77, -1, -1, 1, 1}));
  EXPECT_EQ(Blocks(p.pm()), (std::vector<Piece>{{40, 4}, {-56, 0}}));

  // A command line continues the list; a new drawing replaces it.
  ASSERT_EQ(SelectDisplayList(p.pm(), &window, 4, false), 0);
  EXPECT_EQ(window.fill, 38);
  // The base is fetched again after each selection, because continuing a list may move it.
  double* base = DisplayListWindowSlots(p.pm(), window);
  ASSERT_TRUE(AppendSubplotMarker(base, window.capacity, &window.fill, 2));
  CommitDisplayList(p.pm(), &window);
  EXPECT_EQ(ListOf(p.pm(), 4).size(), 43u);
  ASSERT_EQ(SelectDisplayList(p.pm(), &window, 4, true), 0);
  EXPECT_EQ(window.fill, 0);
  CommitDisplayList(p.pm(), &window);  // nothing written: no block at all
  int32_t data = 0, n = 0;
  EXPECT_FALSE(FindPlotBlock(p.pm(), 4, &data, &n));
  EXPECT_TRUE(ValidatePlotMemory(p.pm(), p.n(), 1));
}

// The marker fits when fill + 5 does not exceed the capacity: 7 + 5 = 12 just fits in 12, 8 + 5
// does not. The negative capacity is the one a window gets when there is no free run.
TEST(DisplayList, SubplotMarkerNeedsFiveSlots) {
  struct Case {
    int32_t capacity, fill;
    bool fits;
  } cases[] = {{5, 0, true}, {4, 0, false}, {12, 7, true}, {12, 8, false}, {-3, 0, false}};
  for (const Case& c : cases) {
    std::vector<double> slots(20, 0.5);
    int32_t fill = c.fill;
    EXPECT_EQ(AppendSubplotMarker(slots.data(), c.capacity, &fill, 3), c.fits) << c.capacity << " " << c.fill;
    // On refusal fill must stay as it was, or the commit would include slots without a marker.
    EXPECT_EQ(fill, c.fits ? c.fill + 5 : c.fill);
    if (c.fits) {
      EXPECT_EQ(std::vector<double>(slots.begin() + c.fill, slots.begin() + c.fill + 5),
                (std::vector<double>{77, -1, -1, 1, 3}));
    }
    // The first slot after the marker, or the first one a refused marker would have used, must
    // still hold the initial 0.5.
    EXPECT_EQ(slots[size_t(c.fill) + (c.fits ? 5 : 0)], 0.5);
  }
}

TEST(DisplayList, SelectingWhileAWindowIsOpenCommitsItFirst) {
  Plot p(100);
  DisplayListWindow window;
  ASSERT_EQ(SelectDisplayList(p.pm(), &window, 1, true), 0);
  double* base = DisplayListWindowSlots(p.pm(), window);
  ASSERT_TRUE(AppendSubplotMarker(base, window.capacity, &window.fill, 0));
  ASSERT_EQ(SelectDisplayList(p.pm(), &window, 2, true), 0);
  EXPECT_EQ(ListOf(p.pm(), 1), (std::vector<double>{77, -1, -1, 1, 0}));
  EXPECT_EQ(window.owner, 2);
  // List 1 has 5 data slots and so a block of 7; the next run starts at slot 7 and its data at 9.
  EXPECT_EQ(window.start, 9);  // after the committed list
}

// The 8 for type 1 agrees with the eight style slots of the curve in the drawing test above. Codes
// such as 0, -1 and 78 give 0 rather than an error.
TEST(DisplayList, StyleSlotsFollowTheTypeCode) {
  struct Case {
    int type, slots;
  } cases[] = {{1, 8},  {2, 8},  {4, 8},  {15, 8}, {17, 8}, {5, 4},  {6, 4},  {8, 4},  {9, 4},  {12, 4},
               {16, 4}, {49, 4}, {56, 4}, {10, 0}, {13, 0}, {14, 0}, {21, 0}, {47, 0}, {48, 0}, {57, 0},
               {62, 0}, {74, 0}, {77, 0}, {3, 0},  {0, 0},  {78, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(ObjectStyleSlots(c.type), c.slots) << c.type;
}

// Sizes and IDs are stored as doubles, so loaded bytes may hold NaN, infinities, fractions or
// values too large for an integer. These have to be refused before conversion, since converting an
// out-of-range double to an integer is undefined in C++.
TEST(PlotMemory, ValidationRefusesEachKindOfCorruption) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<double> region;  // the slots of the block region
    bool valid;
  } cases[] = {
      {"one free run", {-10, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
      {"used blocks and runs reaching the count exactly", {4, 1, 9, 9, -2, 0, 2, 7, -2, 5}, true},
      {"ids may be any whole 32-bit numbers", {3, -2147483648.0, 0, 2, 2147483647.0, -5, 0, 0, 0, 0}, true},
      {"NaN size", {nan, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"infinite size", {-inf, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"fractional size", {-4.5, 0, 0, 0, 0, -5.5, 0, 0, 0, 0}, false},
      {"size 0", {4, 1, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"used block past the count", {4, 1, 0, 0, 7, 2, 0, 0, 0, 0}, false},
      {"free run past the count", {-11, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"huge size", {1e300, 1, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"sizes beyond the 64-bit range", {-1e19, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"used block of one slot", {1, -9, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"fractional id", {3, 1.5, 0, -7, 0, 0, 0, 0, 0, 0}, false},
      {"NaN id", {3, nan, 0, -7, 0, 0, 0, 0, 0, 0}, false},
      {"id beyond 32 bits", {3, 4294967297.0, 0, -7, 0, 0, 0, 0, 0, 0}, false},
      {"two blocks of one instance", {3, 6, 0, -2, 0, 3, 6, 0, -2, 0}, false},
      {"more lists than instances", {2, 1, 2, 2, 2, 3, 2, 4, -2, 0}, false},
  };
  for (const Case& c : cases) {
    Plot p(16);
    // Shortens the region from 12 slots to 10, the length of each case's list.
    PlotHeader(p.pm())->count = 10;
    std::copy(c.region.begin(), c.region.end(), PlotSlot(p.pm(), 0));
    // The last argument limits the number of used blocks: the final case has four against a limit
    // of 3. It does not limit the ID values, as the case with the 32-bit extremes shows.
    EXPECT_EQ(ValidatePlotMemory(p.pm(), 16, 3), c.valid) << c.what;
  }
  struct HeaderCase {
    const char* what;
    int32_t count;
    uint8_t compacted;
    int32_t areaSlots;
    bool valid;
  } headers[] = {
      {"sound", 12, 0, 16, true},
      {"count negative", -1, 1, 16, false},
      {"count into the spare slots", 13, 1, 16, false},
      {"count beyond the area", 1000000, 1, 16, false},
      {"compacted flag not 0 or 1", 12, 2, 16, false},
      {"area smaller than the reserved slots", 0, 1, 3, false},
  };
  // An area of 16 slots allows a count of at most 12. The header has to be refused before the
  // blocks are walked, as a count of 1000000 would lead the walk far outside this buffer.
  for (const HeaderCase& c : headers) {
    Plot p(16);
    PlotHeader(p.pm())->count = c.count;
    PlotHeader(p.pm())->compacted = c.compacted;
    *PlotSlot(p.pm(), 0) = -12;
    EXPECT_EQ(ValidatePlotMemory(p.pm(), c.areaSlots, 3), c.valid) << c.what;
  }
}

TEST(PlotMemory, ValidationOfManyBlocksIsQuick) {
  // 200,000 one-slot runs and 5,000 lists with distinct IDs, then one ID twice.
  const int32_t lists = 5000, runs = 200000;
  // Three slots for each list, one for each run and the four reserved ones, so the blocks laid
  // below reach the count exactly.
  Plot p(lists * 3 + runs + 4);
  int32_t i = 0;
  for (int32_t k = 0; k < runs; ++k) *PlotSlot(p.pm(), i++) = -1;
  // 7919 has no common factor with 5000, so k * 7919 modulo 5000 takes each ID from 0 to 4999
  // once, in scattered order. A check that relied on ascending IDs would not pass unnoticed.
  for (int32_t k = 0; k < lists; ++k) {
    *PlotSlot(p.pm(), i) = 3;
    *PlotSlot(p.pm(), i + 1) = (k * 7919) % lists;
    i += 3;
  }
  EXPECT_TRUE(ValidatePlotMemory(p.pm(), p.n(), lists));
  EXPECT_FALSE(ValidatePlotMemory(p.pm(), p.n(), lists - 1));
  *PlotSlot(p.pm(), i - 2) = *PlotSlot(p.pm(), runs + 1);
  // The last block now carries the ID of the first one, so the duplicate pair is as far apart as
  // the lists allow.
  EXPECT_FALSE(ValidatePlotMemory(p.pm(), p.n(), lists));
}

// A randomised run of the operations the framework performs, checked after
// each against a model of the lists: every list keeps its contents through
// selection, continuation, moves, compaction, resizing and scratch use.
class PlotMemoryModel {
 public:
  // The plot memory starts as 300 slots at offset 100 of a much larger buffer, which leaves room
  // to move and grow in both directions.
  explicit PlotMemoryModel(uint32_t seed) : random_(seed), buffer_(4000, 0.0) {
    offset_ = 100;
    n_ = 300;
    InitPlotMemory(pm(), n_);
  }

  // Freeing, resizing and scratch use are skipped while a window is open: its slots count as free,
  // so those operations could overwrite or shift them. Moving is allowed because it is told how
  // far the window has been filled.
  void Step() {
    switch (Pick(10)) {
      case 0: case 1: Select(); break;
      case 2: case 3: case 4: Write(); break;
      case 5: Commit(); break;
      case 6: if (window_.owner < 0) FreeOrTruncate(); break;
      case 7: if (window_.owner < 0) Resize(); break;
      case 8: Move(); break;
      case 9: if (window_.owner < 0) Scratch(); break;
    }
    Check();
  }

 private:
  int Pick(int n) { return int(random_() % uint32_t(n)); }
  // Computed on each call, because Move changes the offset.
  double* pm() { return buffer_.data() + offset_; }

  void Select() {
    const int32_t id = Pick(6);
    const bool fresh = Pick(2) == 0;
    // SelectDisplayList commits an open window before anything else, so the model does the same
    // while window_ still names the old owner.
    if (window_.owner >= 0) CommitModel();
    const int status = SelectDisplayList(pm(), &window_, id, fresh);
    if (status) {
      ASSERT_EQ(status, kPlotOverflow);
      // Overflow is acceptable when continuing a list but not for a new one. The list that could
      // not be opened stays in lists_, and Check goes on comparing it.
      ASSERT_FALSE(fresh);
      return;
    }
    // Opening a list takes it out of lists_, as the heap then shows its slots as free. Indexing
    // the map adds an empty entry for an unknown ID, which the erase removes again.
    written_ = fresh ? std::vector<double>{} : lists_[id];
    lists_.erase(id);
  }
  void Write() {
    if (window_.owner < 0) return;
    const int32_t k = 1 + Pick(40);
    // The sum is formed in 64 bits so that it cannot overflow, and a negative capacity refuses
    // every write.
    if (int64_t{window_.fill} + k > window_.capacity) return;  // a plot command would answer 10001
    double* base = DisplayListWindowSlots(pm(), window_);
    for (int32_t j = 0; j < k; ++j) {
      // Each slot gets a number used nowhere else in the run, so data that ends up in the wrong
      // place or list shows as a difference.
      base[window_.fill + j] = serial_;
      written_.push_back(serial_++);
    }
    window_.fill += k;
  }
  void CommitModel() {
    // A list without data leaves no block behind, so the model must not record one.
    if (!written_.empty()) lists_[window_.owner] = written_;
    written_.clear();
  }
  void Commit() {
    if (window_.owner < 0) return;
    // The model goes first because it needs the owner, which CommitDisplayList resets.
    CommitModel();
    CommitDisplayList(pm(), &window_);
  }
  void FreeOrTruncate() {
    const int32_t id = Pick(6);
    if (Pick(2)) {
      FreePlotBlock(pm(), id);
      lists_.erase(id);
    } else {
      const int32_t n = Pick(30);
      TruncatePlotBlock(pm(), id, n);
      auto it = lists_.find(id);
      if (it == lists_.end()) return;
      // Keeping 0 slots frees the block. A count at or above the list's length changes nothing.
      if (n == 0) lists_.erase(it);
      else if (size_t(n) < it->second.size()) it->second.resize(size_t(n));
    }
  }
  void Resize() {
    // Between 60 slots fewer and 60 more. A shrink may be refused when the used blocks need the
    // room, and the lists must survive either way.
    const int32_t n = n_ - 60 + Pick(121);
    if (offset_ + n > int32_t(buffer_.size())) return;
    const int status = ResizePlotMemory(pm(), n);
    if (status == 0) n_ = n;
    else ASSERT_EQ(status, kExhaustedResources);
  }
  // Growth of the framework's block: plot memory moves, possibly over
  // itself, with a window open or not.
  void Move() {
    // The target lies between 50 and 249 whatever the present offset, so source and destination
    // often overlap, in either direction.
    const int32_t to = 50 + Pick(200);
    const int32_t n = n_ + Pick(40);
    if (to + n > int32_t(buffer_.size())) return;
    const int status =
        MovePlotMemory(pm(), buffer_.data() + to, n, window_.owner >= 0 ? window_.start + window_.fill : 0);
    ASSERT_EQ(status, 0);
    offset_ = to;
    n_ = n;
  }
  // The renderer writes anything into the scratch run it borrows.
  void Scratch() {
    int32_t data = 0;
    int64_t bytes = 0;
    GetLargestFreePlotBlock(pm(), &data, &bytes);
    // Fills the borrowed run to its last data slot with large negative numbers. If the run reached
    // into a list or over a size slot, the Check that follows would fail.
    for (int64_t k = 0; k < bytes / 8; ++k) *PlotSlot(pm(), data + int32_t(k)) = -1e9 - double(k);
  }

  void Check() {
    // IDs are drawn from 0 to 5, so six is the largest number of lists.
    ASSERT_TRUE(ValidatePlotMemory(pm(), n_, 6));
    int used = 0;
    for (const Piece& b : Blocks(pm())) used += b.size > 0;
    // Equal counts rule out stray blocks, which comparing the known lists one by one would miss.
    // An open list is counted on neither side.
    ASSERT_EQ(size_t(used), lists_.size());
    for (const auto& [id, list] : lists_) ASSERT_EQ(ListOf(pm(), id), list) << id;
    if (window_.owner >= 0) {
      ASSERT_EQ(size_t(window_.fill), written_.size());
      const double* base = DisplayListWindowSlots(pm(), window_);
      ASSERT_EQ(std::vector<double>(base, base + window_.fill), written_);
      ASSERT_LE(window_.fill, window_.capacity);
    }
  }

  std::mt19937 random_;
  std::vector<double> buffer_;
  int32_t offset_, n_;
  DisplayListWindow window_;
  // The committed lists by ID, without empty ones and without the list open in the window.
  std::map<int32_t, std::vector<double>> lists_;
  // What the open window should hold; empty while no window is open.
  std::vector<double> written_;
  // Starts at 1 so that no written value equals the zeros of the fresh buffer.
  double serial_ = 1;
};

TEST(PlotMemory, RandomisedOperationsKeepEveryList) {
  test::RunRandomisedModel<PlotMemoryModel>(40, 2000);
}

}  // namespace
}  // namespace oxe
