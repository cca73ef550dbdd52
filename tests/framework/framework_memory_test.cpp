// The framework's block: its split, its refusal of small blocks, its growth
// and the re-attached interpreter.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/status.h"
#include "figures/plot_memory.h"
#include "framework/framework_context.h"
#include "framework/status.h"
#include "framework/variables/name_table.h"
#include "framework/variables/standard_variables.h"
#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"
#include "library/framework_main_table.h"
#include "support/framework_host.h"
#include "tests/framework/store_fixture.h"

namespace oxe {
namespace {

using test::TestFramework;

TEST(FrameworkMemory, EightMebibytesSplitInFixedProportions) {
  TestFramework fw(8388608);
  FrameworkContext* ctx = fw.ctx();
  EXPECT_EQ(ctx->areaSize[0], 3144960);
  EXPECT_EQ(ctx->areaSize[1], 3144960);
  EXPECT_EQ(ctx->areaSize[2], 262080);
  EXPECT_EQ(ctx->areaSize[3], 262080);
  EXPECT_EQ(ctx->areaSize[4], 1572480);
  EXPECT_EQ(ctx->figureCall.context, ctx);
  EXPECT_EQ(ctx->figureCall.instance, -1);
  EXPECT_EQ(ctx->figureCall.figureFlag, 0);
  EXPECT_EQ(ctx->figureCall.reserved, 0);
  EXPECT_EQ(ctx->currentInstance, -1);
  EXPECT_EQ(ctx->window.owner, -1);
  EXPECT_EQ(ctx->interactionMode, 1);
  EXPECT_EQ(ctx->cursorFlag, 1);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(FrameworkInterp(ctx)),
            reinterpret_cast<uint8_t*>(ctx) + kFrameworkHeaderBytes);
  // The standard variables are in, so the first application variable is 109.
  int32_t id = 0;
  EXPECT_EQ(AddNameWithNewId(FrameworkNameTable(ctx), "a", 0, &id), 0);
  EXPECT_EQ(id, kFirstApplicationVariableId);
}

TEST(FrameworkMemory, SmallBlocksAnswerTheFirstAreaThatDoesNotFit) {
  const ExtFunctionRecord* table = FrameworkMainTable();
  const int64_t h = kFrameworkHeaderBytes;
  struct Case {
    int64_t size;
    int status;
  } cases[] = {
      {8191, 10004},
      {h + 53248 - 1, 10003},  // the name table holds 49 of the 51 standard variables
      {50000, 10003},
      {h + 43008, 10005},      // the variable store is under 8192 bytes
      {8192, 600},             // the interpreter's area is too small
      {h + 53248, 0},          // the smallest block that initialises
  };
  for (const Case& c : cases) {
    void* block = std::aligned_alloc(16, (c.size + 15) & ~int64_t{15});
    FrameworkContext* holder = reinterpret_cast<FrameworkContext*>(&cases);
    EXPECT_EQ(InitFramework(&holder, block, c.size, false, true, nullptr, 2, table), c.status)
        << c.size;
    if (c.status == 10004 || c.status == 600) {
      EXPECT_EQ(holder, nullptr) << c.size;
    } else {
      EXPECT_EQ(holder, block) << c.size;
    }
    std::free(block);
  }
  // The name table refuses an area under 256 bytes, and a resize below its
  // count.
  uint8_t area[512] = {};
  EXPECT_EQ(InitNameTable(area, 255), 10002);
  ASSERT_EQ(InitNameTable(area, 256), 0);
  EXPECT_EQ(NameTableCapacity(256), 7);
  for (int k = 0; k < 7; ++k) ASSERT_EQ(AddName(area, 200 + k, std::to_string(k).c_str(), 0), 0);
  EXPECT_EQ(AddName(area, 300, "x", 0), 10003);
  EXPECT_EQ(ResizeNameTable(area, 200), 10002);
  EXPECT_EQ(ResizeNameTable(area, 512), 0);
  EXPECT_EQ(AddName(area, 300, "x", 0), 0);
}

TEST(FrameworkMemory, GrowthForPlotMemoryWidensAreaOneOnly) {
  TestFramework fw(8388608);
  FrameworkContext* ctx = fw.ctx();
  double* pm = FrameworkPlotMemory(ctx);
  ASSERT_TRUE(ClaimPlotBlock(pm, 7, 2, 100));
  for (int k = 0; k < 100; ++k) PlotSlot(pm, 2)[k] = k * 0.5;
  const int32_t before[kAreaCount] = {ctx->areaSize[0], ctx->areaSize[1], ctx->areaSize[2],
                                      ctx->areaSize[3], ctx->areaSize[4]};
  const int32_t plotSlotsBefore = PlotHeader(pm)->count;
  const std::string plotBefore(reinterpret_cast<const char*>(pm), 8 * 110);

  ASSERT_TRUE(GrowFrameworkMemory(fw.holder(), kPlotOverflow));
  ctx = fw.ctx();
  EXPECT_EQ(fw.err(), "VZ memory expanded to 12.0 MB\n");
  EXPECT_EQ(ctx->blockSize, 12582912);
  for (int k : {0, 2, 3, 4}) EXPECT_EQ(ctx->areaSize[k], before[k]) << k;
  EXPECT_GT(ctx->areaSize[1], before[1]);
  pm = FrameworkPlotMemory(ctx);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pm) + 8, 8 * 109), plotBefore.substr(8));
  EXPECT_GT(PlotHeader(pm)->count, plotSlotsBefore);
  int32_t data = 0, n = 0;
  EXPECT_TRUE(FindPlotBlock(pm, 7, &data, &n));
  EXPECT_EQ(data, 2);
  EXPECT_EQ(ctx->figureCall.context, ctx);
  // The name table and the interpreter still work in the moved block.
  int32_t id = 0;
  EXPECT_EQ(FindVariableIdByName(FrameworkNameTable(ctx), "_vzdpath", 0, &id), 0);
  EXPECT_EQ(id, 108);
  EXPECT_EQ(fw.Eval("fprintf('%d\\n', 6 * 7)"), 0);
  EXPECT_EQ(fw.out(), "42\n");
}

TEST(FrameworkMemory, NameTableGrowthSplitsEveryAreaAnew) {
  TestFramework fw(test::kSmallestFrameworkBlock);
  ASSERT_TRUE(GrowFrameworkMemory(fw.holder(), kNoMoreNameSlot));
  FrameworkContext* ctx = fw.ctx();
  int64_t shared = fw.blockSize() - kFrameworkHeaderBytes;
  shared -= shared % 2048;
  EXPECT_EQ(ctx->areaSize[0], 3 * (shared / 8));
  EXPECT_EQ(ctx->areaSize[1], 3 * (shared / 8));
  EXPECT_EQ(ctx->areaSize[2], shared / 32);
  EXPECT_EQ(ctx->areaSize[3], shared / 32);
  // A block under 1 MiB is reported in whole kilobytes.
  EXPECT_EQ(fw.err(), "VZ memory expanded to " +
                          std::to_string((fw.blockSize() + 512) / 1024) + " KB\n");
  EXPECT_EQ(NameTableCapacity(ctx->areaSize[3]),
            reinterpret_cast<const NameTableHeader*>(FrameworkNameTable(ctx))->capacity);
}

TEST(FrameworkMemory, RefusedGrowthPrintsNothingAndKeepsTheInterpreter) {
  TestFramework fw(8388608);
  fw.setLargestBlock(fw.blockSize());
  EXPECT_FALSE(GrowFrameworkMemory(fw.holder(), kPlotOverflow));
  EXPECT_EQ(fw.refusals(), 1);
  EXPECT_EQ(fw.err(), "");
  EXPECT_EQ(fw.Eval("fprintf('%d\\n', 1 + 1)"), 0);
  EXPECT_EQ(fw.out(), "2\n");
  // A growth that gives too little for a whole granule more is refused too.
  fw.setLargestBlock(fw.blockSize() + 100);
  EXPECT_FALSE(GrowFrameworkMemory(fw.holder(), kPlotOverflow));
  EXPECT_EQ(fw.err(), "");
  EXPECT_EQ(fw.Eval("z = 2 + 1"), 0);
}

TEST(FrameworkMemory, GrowthStatusesAreNamedOnce) {
  for (int status : {1, 2, 3, 4, 5, 6, 185, 205, 10000, 10001, 10003, 10006, 10008, 10009})
    EXPECT_TRUE(IsFrameworkMemoryStatus(status)) << status;
  for (int status : {0, 7, 184, 206, 600, 10002, 10004, 10005, 10007, 10010})
    EXPECT_FALSE(IsFrameworkMemoryStatus(status)) << status;
}

// Stress: from the smallest block, a command that needs far more room runs
// after growths that move the block each time (in stress mode).
TEST(FrameworkMemory, CommandsGrowTheSmallestBlock) {
  TestFramework fw(test::kSmallestFrameworkBlock);
  EXPECT_EQ(fw.Eval("m = ones(200, 200); fprintf('%d\\n', sum(m(:)))"), 0);
  EXPECT_EQ(fw.out(), "40000\n");
  EXPECT_GT(fw.growths(), 0);
  EXPECT_EQ(fw.ctx()->figureCall.context, fw.ctx());
}

TEST(FrameworkMemory, TheStatusChoosesTheAreaThatGrows) {
  struct Case {
    int status;
    int area;
  } cases[] = {{kPlotOverflow, 1}, {10006, 2}, {kTooManyVariablesForUndo, 4}, {kVariableTooLargeForUndo, 4}, {3, 0}, {205, 0}};
  for (const Case& c : cases) {
    TestFramework fw(2 << 20);
    int32_t before[kAreaCount];
    std::memcpy(before, fw.ctx()->areaSize, sizeof before);
    ASSERT_TRUE(GrowFrameworkMemory(fw.holder(), c.status)) << c.status;
    for (int k = 0; k < kAreaCount; ++k) {
      if (k == c.area)
        EXPECT_GT(fw.ctx()->areaSize[k], before[k]) << c.status;
      else
        EXPECT_EQ(fw.ctx()->areaSize[k], before[k]) << c.status << " area " << k;
    }
    EXPECT_EQ(fw.Eval("fprintf('%d\\n', 3 * 3)"), 0) << c.status;
    EXPECT_EQ(fw.out(), "9\n") << c.status;
  }
}

// A block sized to the byte (as the host sizes a growth) keeps less than a
// granule beyond its areas, which the split never hands out: a request
// lacking less than that is the host's to answer, not the reserve's (which
// refused it, and the operation failed for want of room the host had).
TEST(FrameworkMemory, ARequestLackingLessThanAGranuleGrowsTheBlock) {
  for (const int lacking : {8, 128, 1000}) {
    TestFramework fw(8388608 + 1500);
    InterpContext* interp = FrameworkInterp(fw.ctx());
    const int64_t wanted = fw.ctx()->areaSize[0] + lacking;
    interp->roomWanted = wanted;
    ASSERT_TRUE(GrowFrameworkMemory(fw.holder(), kDataOverflow)) << lacking;
    EXPECT_GE(fw.ctx()->areaSize[0], wanted) << lacking;
    EXPECT_EQ(fw.growths(), 1) << lacking;
    EXPECT_EQ(fw.Eval("fprintf('%d\\n', 3 * 3)"), 0) << lacking;
    EXPECT_EQ(fw.out(), "9\n") << lacking;
  }
}

// After one area took a growth of its own, a re-split in the standard
// proportions would shrink it: it keeps its size and the other areas share
// the rest in their proportions, none of them shrinking, so growth goes on
// (refusing the split ended every later growth of the block).
TEST(FrameworkMemory, ReSplitAfterAGrowthOfOneAreaShrinksNone) {
  struct Case {
    int first;  // the status of the growth of one area
    int then;   // a status whose growth splits every area anew
  } const cases[] = {{10006, kNoMoreNameSlot}, {kPlotOverflow, kExhaustedResources}, {kPlotOverflow, kNoMoreNameSlot}};
  for (const Case& c : cases) {
    TestFramework fw(2 << 20);
    ASSERT_TRUE(GrowFrameworkMemory(fw.holder(), c.first)) << c.first;
    int32_t before[kAreaCount];
    std::copy(std::begin(fw.ctx()->areaSize), std::end(fw.ctx()->areaSize), before);
    fw.clearOutput();
    fw.setLargestBlock(fw.blockSize() + 4096);
    ASSERT_TRUE(GrowFrameworkMemory(fw.holder(), c.then)) << c.first << " then " << c.then;
    FrameworkContext* ctx = fw.ctx();
    int64_t sum = 0;
    for (int k = 0; k < kAreaCount; ++k) {
      EXPECT_GE(ctx->areaSize[k], before[k]) << k;
      EXPECT_EQ(ctx->areaSize[k] % 64, 0) << k;
      sum += ctx->areaSize[k];
    }
    int64_t shared = fw.blockSize() - kFrameworkHeaderBytes;
    shared -= shared % 2048;
    EXPECT_EQ(sum, shared);
    EXPECT_EQ(fw.Eval("fprintf('%d\\n', 2 * 2)"), 0);
    EXPECT_EQ(fw.out(), "4\n");
    // No more room at all: refused, nothing printed, nothing changed.
    fw.clearOutput();
    std::copy(std::begin(ctx->areaSize), std::end(ctx->areaSize), before);
    EXPECT_FALSE(GrowFrameworkMemory(fw.holder(), c.then));
    EXPECT_EQ(fw.err(), "");
    for (int k = 0; k < kAreaCount; ++k) EXPECT_EQ(fw.ctx()->areaSize[k], before[k]) << k;
  }
}

TEST(FrameworkMemory, InstanceRecordsStayAtTheTopOfAreaOne) {
  TestFramework fw(2 << 20);
  FrameworkContext* ctx = fw.ctx();
  // One record's worth of recognisable bytes at the top, counted as an instance.
  ctx->instanceCount = 1;
  uint8_t* top = FrameworkArea(ctx, 1) + ctx->areaSize[1] - kInstanceRecordBytes;
  for (int k = 0; k < kInstanceRecordBytes; ++k) top[k] = static_cast<uint8_t>(k * 7);
  const std::string record(reinterpret_cast<char*>(top), kInstanceRecordBytes);
  for (int status : {int{kPlotOverflow}, 3, int{kNoMoreNameSlot}}) {
    ASSERT_TRUE(GrowFrameworkMemory(fw.holder(), status)) << status;
    ctx = fw.ctx();
    top = FrameworkArea(ctx, 1) + ctx->areaSize[1] - kInstanceRecordBytes;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(top), kInstanceRecordBytes), record) << status;
    EXPECT_EQ(PlotHeader(FrameworkPlotMemory(ctx))->count,
              PlotMemorySlots(ctx) - kPlotMemoryReservedSlots) << status;
  }
}

// Growth copies only what the name table and the variable store hold; each
// growth (the interpreter's, which moves them up, and a new split) keeps
// their names and values, and the store's room after its values takes a
// value again.
TEST(FrameworkMemory, NamesAndStoredValuesSurviveEveryGrowth) {
  TestFramework fw(2 << 20);
  int32_t id = 0;
  ASSERT_EQ(AddNameWithNewId(FrameworkNameTable(fw.ctx()), "speed", 5, &id), 0);
  uint8_t* store = FrameworkVariableStore(fw.ctx());
  ASSERT_EQ(AddStoreEntry(store, 1), 0);
  ASSERT_EQ(DeclareStoreVariable(store, 1, id, false), 0);
  ASSERT_EQ(ResetHistory(store, 1), 0);
  ASSERT_EQ(test::Put(store, 1, 0, id, 500, 7), 0);
  // A new split first: after another area took a growth it could shrink that one.
  for (int status : {int{kNoMoreNameSlot}, 3, 5, int{kVariableTooLargeForUndo}, 205}) {
    ASSERT_TRUE(GrowFrameworkMemory(fw.holder(), status)) << status;
    int32_t found = 0;
    EXPECT_EQ(FindVariableIdByName(FrameworkNameTable(fw.ctx()), "speed", 5, &found), 0) << status;
    EXPECT_EQ(found, id) << status;
    store = FrameworkVariableStore(fw.ctx());
    EXPECT_TRUE(CheckVariableStore(store)) << status;
    EXPECT_EQ(test::SerialOf(store, 1, 0, id), 7) << status;
  }
  const int32_t room = reinterpret_cast<const StoreHeader*>(store)->heapCells -
                       static_cast<int32_t>(store::LiveHeapCells(store)) - 2;
  ASSERT_EQ(test::Put(store, 1, 0, id, room, 8), 0);
  EXPECT_EQ(test::SerialOf(store, 1, 0, id), 8);
  int32_t other = 0;
  EXPECT_EQ(AddNameWithNewId(FrameworkNameTable(fw.ctx()), "height", 6, &other), 0);
  EXPECT_EQ(fw.Eval("fprintf('%d\\n', 5 * 5)"), 0);
  EXPECT_EQ(fw.out(), "25\n");
}

TEST(FrameworkMemory, CancelFlagStopsARunningCommand) {
  TestFramework fw(2 << 20);
  fw.setCancel(true);
  EXPECT_NE(fw.Eval("while true, end"), 0);
  fw.setCancel(false);
  EXPECT_EQ(fw.Eval("fprintf('%d\\n', 5)"), 0);
  EXPECT_EQ(fw.out(), "5\n");
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

// From the smallest block a plot needs plot memory first and then a split
// of every area: the second growth must not be refused because the first
// made area 1 larger than its proportion.
TEST(FrameworkMemory, APlotGrowsTheSmallestBlockAsOftenAsItNeeds) {
  test::TestFramework fw(test::kSmallestFrameworkBlock);
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  EXPECT_EQ(fw.RunInFigure("plot(1:1000, sin(1:1000))"), 0) << fw.errWithoutGrowth();
  EXPECT_NE(fw.DumpFigures().find("1 -1 1 "), std::string::npos);
}

// An operation that says how much room it lacks (a value of known size, a
// plot command's estimate) has the block grown once, straight to it: the
// whole command line is repeated after every growth, so growing step by
// step would repeat it again and again.
TEST(FrameworkMemory, ARequestOfKnownSizeGrowsTheBlockOnce) {
  struct Case {
    const char* line;
    int growths;
  } const cases[] = {
      {"n = numel(zeros(1, 1e6));", 1},  // the value stack, 8 MB in an area of 3
      {"plot(1:300000)", 2},              // the value stack, then plot memory for 1.2e6 slots
  };
  for (const Case& c : cases) {
    TestFramework fw(8388608);
    ASSERT_EQ(fw.EnableFigureWindows(), 0);
    EXPECT_EQ(fw.RunInFigure(c.line), 0) << c.line << fw.errWithoutGrowth();
    EXPECT_EQ(fw.growths(), c.growths) << c.line << "\n" << fw.err();
  }
}

}  // namespace
}  // namespace oxe
