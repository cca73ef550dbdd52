// The interpreter context: division of the block, defaults, resets, host
// setters and growth of the block.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "engine/values/charset.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// Builds interpreter contexts in blocks of chosen sizes and checks the fields, offsets and
// contents that result. ExpectedAreas gives a second reckoning of the split, against which blocks
// from one byte over the minimum up to INT32_MAX are held. Later tests put globals, heap blocks,
// code and stack values into a context and check what survives a reset or a growth. A growth may
// move the block, so the context pointer is read again from its owner afterwards. OwnBlock
// performs the detach, copy and attach steps by hand, so the size noted in roomWanted can be tried
// exactly.
struct Areas {
  int64_t data, heap, type, code;
};

// The division written out independently of the engine, in 64 bits.
Areas ExpectedAreas(int64_t size) {
  // The header comes off first and the four areas share the rest: about r/8 bytes for data, 3r/8
  // for the heap, r/8 for types and what remains for code. With r = 6144 that is 768, 2304, 768
  // and 2304 bytes.
  const int64_t r = size - kContextHeaderSize;
  Areas a;
  // Capacities count the area's own units, here 8 bytes, so r/64 units make r/8 bytes. The mask
  // rounds down to a multiple of 8: with r = 6500, 6500 / 64 = 101 becomes 96.
  a.data = (r / 64) & ~int64_t{7};
  // The product needs 64 bits for large blocks: r = 1000000000 already gives 3000000000, beyond
  // INT32_MAX.
  a.heap = (3 * r / 64) & ~int64_t{7};
  a.type = (r / 32) & ~int64_t{7};
  // Code takes what the rounded areas leave, in 2-byte units, so their rounding losses end up
  // here. Halving and masking drop at most 15 bytes, and the four areas together cannot exceed r.
  a.code = ((r - 8 * a.data - 8 * a.heap - 4 * a.type) / 2) & ~int64_t{7};
  return a;
}

TEST(InitEngine, RefusesABlockOneByteUnderTheMinimumAndWritesNothing) {
  const int64_t size = kMinimumBlockSize - 1;
  // The fill pattern makes a stray write visible: a refused call must leave each of these bytes at
  // 0xAB.
  std::vector<unsigned char> block(size, 0xAB);
  // An arbitrary address that is compared but not dereferenced. It shows that a refusal leaves the
  // caller's output pointer alone instead of setting it to null.
  auto* sentinel = reinterpret_cast<InterpContext*>(0x1234);
  InterpContext* ctx = sentinel;
  EXPECT_EQ(InitEngine(block.data(), size, &ctx), kInit);
  EXPECT_EQ(ctx, sentinel);
  for (unsigned char byte : block) ASSERT_EQ(byte, 0xAB);
  EXPECT_EQ(InitEngine(nullptr, kMinimumBlockSize, &ctx), kInit);
  EXPECT_EQ(InitEngine(block.data(), -5, &ctx), kInit);
}

TEST(InitEngine, MinimumBlockGivesTheSmallestAreas) {
  std::vector<char> block(kMinimumBlockSize);
  InterpContext* ctx = nullptr;
  ASSERT_EQ(InitEngine(block.data(), kMinimumBlockSize, &ctx), kOk);
  // The context header lies at the very start of the block, so block address and context address
  // are interchangeable. The growth tests depend on this when they reinterpret a copied block.
  ASSERT_EQ(static_cast<void*>(ctx), static_cast<void*>(block.data()));
  // The data stack begins right behind the header and holds 8-byte units, so a header size that is
  // no multiple of 8 would misalign it.
  EXPECT_EQ(GetContextHeaderSize() % 8, 0);
  EXPECT_EQ(ctx->dataCapacity, 96);
  // One cell goes to the header of the initial free block, which is why that header records 287
  // and not 288.
  EXPECT_EQ(ctx->heapCells, 288);
  EXPECT_EQ(ctx->typeCapacity, 192);
  EXPECT_EQ(ctx->codeSize, 1152);
  EXPECT_EQ(ctx->functionCapacity, 9);  // 1152 / 256 is below 100: 1152 / 128
  // The function table sits at the front of the code area. An entry is four 32-bit words, or eight
  // 16-bit code units, so nine entries take 72 units and code starts behind them.
  EXPECT_EQ(ctx->codeEnd, 72);
  // Entry 0 counts as taken from the start, so a fresh context reports one function and the tests
  // place their own entries from index 1.
  EXPECT_EQ(ctx->functionCount, 1);
  // Areas follow one another without overlap and stay inside the block.
  EXPECT_EQ(ctx->dataStack, kContextHeaderSize);
  EXPECT_EQ(ctx->heap, ctx->dataStack + 8 * 96);
  EXPECT_EQ(ctx->typeStack, ctx->heap + 8 * 288);
  EXPECT_EQ(ctx->codeArea, ctx->typeStack + 4 * 192);
  EXPECT_LE(UsedBlockExtent(ctx), kMinimumBlockSize);
  // The heap is one free block; entry 0 of the function table is zero.
  EXPECT_EQ(HeapHeaderAt(ctx, 0), 287u);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(FunctionEntry(ctx, 0)[w], 0);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(InitEngine, LargerBlocksFollowTheFormulasWithoutOverflow) {
  // Reserved, not committed: InitEngine touches only a few pages of each block.
  for (int64_t size : {kMinimumBlockSize + 1, int64_t{65536}, int64_t{1000003}, int64_t{1} << 24,
                       int64_t{715827883}, int64_t{INT32_MAX}}) {
    // Names the block size in a failure message, since the same assertions run for six sizes.
    SCOPED_TRACE(size);
    // Sizes run up to INT32_MAX, nearly 2 GiB, so the mapping is private, anonymous and without
    // swap reservation; pages cost memory once they are touched. A zero-filled vector would touch
    // the whole block.
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    InterpContext* ctx = nullptr;
    ASSERT_EQ(InitEngine(block, size, &ctx), kOk);
    const Areas expected = ExpectedAreas(size);
    EXPECT_EQ(ctx->dataCapacity, expected.data);
    EXPECT_EQ(ctx->heapCells, expected.heap);
    EXPECT_EQ(ctx->typeCapacity, expected.type);
    EXPECT_EQ(ctx->codeSize, expected.code);
    EXPECT_GT(ctx->heapCells, 0);
    EXPECT_LE(UsedBlockExtent(ctx), size);
    EXPECT_GT(size - UsedBlockExtent(ctx), -1);
    EXPECT_LT(size - UsedBlockExtent(ctx), 64);
    // Small code areas get an entry per 128 units, larger ones an entry per 256, with the switch
    // where the second rule yields 100. So 25592 units give 25592 / 128 = 199 entries, while 25600
    // give 25600 / 256 = 100: capacity can fall as the area grows.
    const int capacity = expected.code / 256 >= 100 ? expected.code / 256 : expected.code / 128;
    EXPECT_EQ(ctx->functionCapacity, capacity);
    // The id stored in the context must be the one a lookup finds, which shows the identifiers
    // were entered for this block size too.
    EXPECT_EQ(FindIdentifier(ctx, "throwAsCaller", -1), ctx->idThrowAsCaller);
    munmap(block, size);
  }
  // Sixteen bytes are enough because a size one above INT32_MAX has to be refused before the block
  // is written to.
  std::vector<char> small(16);
  InterpContext* ctx = nullptr;
  EXPECT_EQ(InitEngine(small.data(), int64_t{INT32_MAX} + 1, &ctx), kInit);
}

TEST(InitEngine, SetsTheDefaults) {
  // The second argument leaves out the base frame, so the state right after initialization is
  // seen; hence currentFrame is -1 below, where an engine built with the default arguments has 0.
  test::TestEngine engine(0, false);
  InterpContext* ctx = engine.ctx();
  char letter = 0, imaginary = 0;
  int digits = 0, width = 0;
  // Both start as true, the opposite of the expected answer, so the checks fail if the getter does
  // not write them.
  bool loose = true, flag = true;
  GetDisplayFormat(ctx, &letter, &digits, &imaginary, &loose, &width, &flag);
  EXPECT_EQ(letter, 'g');
  EXPECT_EQ(digits, 4);
  EXPECT_EQ(imaginary, 'j');
  EXPECT_FALSE(loose);
  EXPECT_EQ(width, 24);
  EXPECT_FALSE(flag);
  // Each output is optional: a caller may pass null for the parts it does not want.
  GetDisplayFormat(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

  EXPECT_STREQ(GetDefaultExtension(ctx, 'l'), "oxl");
  EXPECT_STREQ(GetDefaultExtension(ctx, 'h'), "hlp");
  EXPECT_EQ(GetDefaultExtension(ctx, 'x'), nullptr);
  // Index 0 is a real frame, the base frame, so absence has to be -1. The other -1 defaults below
  // likewise leave 0 free as an index.
  EXPECT_EQ(ctx->currentFrame, -1);
  EXPECT_EQ(ctx->optimizationLevel, 1);
  EXPECT_EQ(ctx->lastError, -1);
  EXPECT_EQ(ctx->pendingError, -1);
  EXPECT_EQ(ctx->errorFunction, -1);
  EXPECT_EQ(ctx->errorLine, -1);
  EXPECT_EQ(ctx->semaphoreTable, -1);
  EXPECT_EQ(ctx->nextTaskId, 1);
  EXPECT_DOUBLE_EQ(ctx->timeSlice, 0.05);
  EXPECT_EQ(ctx->nextFileId, 1024);
  EXPECT_EQ(ctx->fdRedirect[0], 1);
  EXPECT_EQ(ctx->fdRedirect[1], 2);
  EXPECT_EQ(ctx->randState[0], 0u);
  EXPECT_EQ(ctx->randState[1], 1u);
  EXPECT_EQ(ctx->randnState[1], 1u);
  EXPECT_EQ(ctx->breakpoints, -1);
  EXPECT_EQ(ctx->profiledFunction, -1);
  EXPECT_EQ(ctx->profileCounters, -1);
  EXPECT_EQ(ctx->debugStopFunction, -1);
  EXPECT_EQ(GetCurrentTaskRecord(ctx), nullptr);
}

TEST(ResetToBaseFrame, WritesTheBaseFrameWords) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  ASSERT_EQ(ctx->typeTop, kBaseFrameTop);
  ASSERT_EQ(ctx->currentFrame, 0);
  const int32_t* f = TypeStack(ctx);
  // Word 1 is taken from the frame itself, so the loop pins the other 21 words and leaves this one
  // open.
  const int32_t expected[22] = {6, f[1], -1, 0, 0, 0, 0, 0, 0, -1, 0,
                                1, 0,    0,  0, 16, 0, 0, -1, -1, 0, 0};
  for (int w = 0; w < 22; ++w) EXPECT_EQ(f[w], expected[w]) << "word " << w;
  for (int s = 0; s < kBaseFrameSlots; ++s) EXPECT_EQ(*SlotWord(f, s), kSlotUndefined);
  // The names lie directly behind the last slot: 16 * 32 = 512 bytes, of which the first four hold
  // "ans" with its terminator and the rest are zero.
  const char* names = reinterpret_cast<const char*>(f + SlotOffset(kBaseFrameSlots));
  EXPECT_EQ(std::memcmp(names, "ans\0", 4), 0);
  for (int b = 4; b < 16 * 32; ++b) ASSERT_EQ(names[b], 0) << "name byte " << b;
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(ResetToBaseFrame, RefusesATypeStackTooSmallUntilTheHostGrowsIt) {
  // The minimum block has 192 type-stack words, fewer than the base frame needs.
  test::TestEngine engine(kMinimumBlockSize, false);
  InterpContext* ctx = engine.ctx();
  // A copy of the whole block, header included, so the comparison after the refusal covers every
  // byte and not just the stack.
  std::vector<char> before(reinterpret_cast<char*>(ctx),
                           reinterpret_cast<char*>(ctx) + kMinimumBlockSize);
  EXPECT_EQ(ResetToBaseFrame(ctx), kStackOverflow);
  EXPECT_EQ(std::memcmp(before.data(), ctx, kMinimumBlockSize), 0);

  // Run grows the block when the operation reports exhaustion and then repeats it. The block may
  // have moved by then, so ctx is fetched again before it is used.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return ResetToBaseFrame(c); }), kOk);
  ctx = engine.ctx();
  EXPECT_GE(engine.growths(), 1);
  EXPECT_GE(ctx->typeCapacity, kBaseFrameTop);
  EXPECT_EQ(ctx->typeTop, kBaseFrameTop);
  EXPECT_EQ(FindIdentifier(ctx, "dim", -1), -4);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

// Makes function-table entry `index` a global variable whose value is `block`.
void DeclareGlobal(InterpContext* ctx, int index, int32_t block) {
  // The index is not checked, so it must lie below functionCapacity. Word 0 gives the kind of
  // entry and word 2 the heap index of the value.
  int32_t* entry = FunctionEntry(ctx, index);
  entry[0] = 1;
  entry[1] = 0;
  entry[2] = block;
  entry[3] = 0;
  // Raises the count so that the entry lies within the range in use. It does not lower a count
  // that is already higher.
  if (ctx->functionCount <= index) ctx->functionCount = index + 1;
}

TEST(ResetToBaseFrame, KeepsTheBlocksOfGlobalsAndFreesTheRest) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  int32_t global = 0, local = 0, another = 0;
  ASSERT_EQ(AllocHeapCells(ctx, 4, &local), kOk);
  ASSERT_EQ(AllocHeapCells(ctx, 6, &global), kOk);
  ASSERT_EQ(AllocHeapCells(ctx, 2, &another), kOk);
  std::memset(GetHeapCell(ctx, global), 0, 16);  // the global holds [] (the checker reads it)
  DeclareGlobal(ctx, 1, global);
  ctx->lastError = another;
  // Each allocation costs one header cell on top of its size: 4 + 1, 6 + 1 and 2 + 1 make 15.
  EXPECT_EQ(GetHeapUsage(ctx), 5 + 7 + 3);

  ASSERT_EQ(ResetToBaseFrame(ctx), kOk);
  // What stays is the global's block, 6 cells and its header. Being named by lastError does not
  // save the third block, and that field is reset along with it.
  EXPECT_EQ(GetHeapUsage(ctx), 7);
  EXPECT_NE(HeapHeaderAt(ctx, global - 1) & kHeapInUseBit, 0u);
  // The mark bit is still set after the reset, so code reading a header has to mask the flags off
  // before using the size.
  EXPECT_NE(HeapHeaderAt(ctx, global - 1) & kHeapMarkBit, 0u);
  EXPECT_EQ(HeapHeaderAt(ctx, local - 1), 4u);  // freed: size alone, flags clear
  EXPECT_EQ(ctx->lastError, -1);

  // The freed cells are served again; the global's block is never handed out.
  int32_t reused = 0;
  ASSERT_EQ(AllocHeapCells(ctx, 4, &reused), kOk);
  EXPECT_EQ(reused, local);
  // A second reset begins with the mark left by the first. It must free the reused block and still
  // keep the same 7 cells.
  ASSERT_EQ(ResetToBaseFrame(ctx), kOk);
  EXPECT_EQ(GetHeapUsage(ctx), 7);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

TEST(ResetEngine, PartialKeepsSettingsAndFullRestoresThem) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full);
    test::TestEngine engine;
    InterpContext* ctx = engine.ctx();
    // From here to the random state, values differ from the defaults, so keeping and restoring
    // them can be told apart. Everything after that is content, which both kinds of reset drop.
    SetDisplayFormat(ctx, 'e', 9, 'i', true, 40, true);
    SetSourceCharset(ctx, 'u');
    const CharDecoderFn decoder = ctx->charDecoder;
    // Without this check a null decoder would make the kept and the restored case look the same.
    ASSERT_NE(decoder, nullptr);
    SetHostSettings(ctx, 4, true);
    SetVerbatimMarkers(ctx, "{@", "@}", true);
    ctx->randState[0] = 99;
    int id = 0;
    ASSERT_EQ(InternIdentifier(ctx, "userName", -1, 32, &id), kOk);
    int32_t block = 0;
    ASSERT_EQ(AllocHeapCells(ctx, 3, &block), kOk);
    ctx->functionCount = 3;

    EXPECT_EQ(ResetEngine(ctx, full), kOk);
    EXPECT_EQ(ctx->typeTop, 0);
    EXPECT_EQ(ctx->currentFrame, -1);
    EXPECT_EQ(ctx->functionCount, 1);
    // Code is empty again: the end falls back to just behind the function table, eight units per
    // entry.
    EXPECT_EQ(ctx->codeEnd, 8 * ctx->functionCapacity);
    EXPECT_EQ(GetHeapUsage(ctx), 0);
    // 0 is the answer for an unknown name, so the user's identifier is gone while the predefined
    // ones below keep their ids.
    EXPECT_EQ(FindIdentifier(ctx, "userName", -1), 0);
    EXPECT_EQ(FindIdentifier(ctx, "dim", -1), -4);
    EXPECT_EQ(FindIdentifier(ctx, "throwAsCaller", -1), ctx->idThrowAsCaller);
    // A reset leaves 0 here, while a freshly initialized context has -1.
    EXPECT_EQ(ctx->errorLine, 0);
    char letter = 0;
    int digits = 0;
    GetDisplayFormat(ctx, &letter, &digits, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(letter, full ? 'g' : 'e');
    EXPECT_EQ(digits, full ? 4 : 9);
    EXPECT_EQ(ctx->charDecoder, full ? nullptr : decoder);
    EXPECT_EQ(ctx->optimizationLevel, full ? 1 : 4);
    EXPECT_EQ(ctx->verbatimOpen[0], full ? '\0' : '{');
    EXPECT_EQ(ctx->randState[0], full ? 0u : 99u);
  }
}

TEST(ResetStacks, EmptiesTheStacksAndRestoresTheGenerators) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  ctx->randState[0] = 7;
  ctx->randnState[1] = 8;
  ctx->segmentKind = 3;
  ctx->errorFunction = 12;
  // Unlike a partial ResetEngine, which keeps the random state, this call puts the generators back
  // to their starting values.
  ResetStacks(ctx);
  EXPECT_EQ(ctx->typeTop, 0);
  EXPECT_EQ(ctx->dataUsed, 0);
  EXPECT_EQ(ctx->currentFrame, -1);
  EXPECT_EQ(ctx->randState[0], 0u);
  EXPECT_EQ(ctx->randnState[1], 1u);
  EXPECT_EQ(ctx->segmentKind, 0);
  EXPECT_EQ(ctx->errorFunction, -1);
}

TEST(HostSetters, StoreTheirArguments) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  int data = 0;
  // The setter hands back the address of the caller's data, not a status.
  EXPECT_EQ(SetBreakPollCallback(ctx, nullptr, &data), &data);
  SetHostSettings(ctx, 4, false);
  EXPECT_EQ(GetOptimizationLevel(ctx), 4);
  EXPECT_FALSE(GetHostFlag(ctx));
  SetPrivateAccess(ctx, true);
  EXPECT_TRUE(GetPrivateAccess(ctx));
  // With no predicate installed the query answers false.
  EXPECT_FALSE(QueryHostPredicate(ctx, 1, 2));
  SetHostPredicate(ctx, [](int a, int b, void* d) { return a + b == *static_cast<int*>(d); },
                   &data);
  // The predicate receives the address, so a value stored after installation counts: 1 + 2 matches
  // 3, and 2 + 2 does not.
  data = 3;
  EXPECT_TRUE(QueryHostPredicate(ctx, 1, 2));
  EXPECT_FALSE(QueryHostPredicate(ctx, 2, 2));
  SetDefaultExtension(ctx, 'l', "lib");
  SetDefaultExtension(ctx, 'q', "none");
  EXPECT_STREQ(GetDefaultExtension(ctx, 'l'), "lib");
  EXPECT_STREQ(GetDefaultExtension(ctx, 'h'), "hlp");

  SetDisplayFormat(ctx, 'f', 6, 'i', true, 30, true);
  bool flag = false;
  GetDisplayFormat(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, &flag);
  EXPECT_TRUE(flag);
  // The field holds the opposite sense of the argument: true is stored as 0, and the getter turns
  // it back.
  EXPECT_EQ(ctx->displayFlag, 0);
}

TEST(HostSetters, VerbatimMarkersKeepAtMostSevenCharacters) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  SetVerbatimMarkers(ctx, "<<<verbatim", "@}", false);
  // The marker is cut, not refused: the eleven characters of "<<<verbatim" become the first seven
  // and a terminator.
  EXPECT_STREQ(ctx->verbatimOpen, "<<<verb");
  EXPECT_STREQ(ctx->verbatimClose, "@}");
  EXPECT_EQ(ctx->verbatimIsOutput, 0);
  // One empty marker clears both; the flag is stored either way.
  SetVerbatimMarkers(ctx, "", "@}", true);
  EXPECT_STREQ(ctx->verbatimOpen, "");
  EXPECT_STREQ(ctx->verbatimClose, "");
  EXPECT_EQ(ctx->verbatimIsOutput, 1);
}

TEST(InitEngineSeparate, IsDisabled) {
  test::TestEngine engine;
  std::vector<char> before(reinterpret_cast<char*>(engine.ctx()),
                           reinterpret_cast<char*>(engine.ctx()) + kContextHeaderSize);
  EXPECT_EQ(InitEngineSeparate(10, 10, 10, 10, engine.ctx(), nullptr, nullptr), kInit);
  EXPECT_EQ(std::memcmp(before.data(), engine.ctx(), kContextHeaderSize), 0);
}

TEST(InitEngineInBlocks, MovesAnAreaIntoALargerFurtherBlock) {
  std::vector<char> first(kMinimumBlockSize), second(64 * 1024), tiny(8);
  void* blocks[] = {first.data(), second.data(), tiny.data()};
  const int64_t sizes[] = {kMinimumBlockSize, 64 * 1024, 8};
  InterpContext* ctx = nullptr;
  int used = 0;
  // Areas that stay in the first block keep its layout, while one that moves is reached by its
  // offset from the context even though it lies in another allocation.
  ASSERT_EQ(InitEngineInBlocks(blocks, sizes, 3, &ctx, &used), kOk);
  // The data stack takes the 64 KiB block; the heap is offered the tiny one and
  // passes it over.
  EXPECT_EQ(ctx->dataCapacity, 8192);
  EXPECT_EQ(reinterpret_cast<char*>(DataStack(ctx)), second.data());
  EXPECT_EQ(used, -2);  // two blocks used, one passed over
  EXPECT_EQ(FindIdentifier(ctx, "dim", -1), -4);
  // The code area is counted in 2-byte units; the product is done in 64 bits before it is compared
  // with the end of the first block.
  EXPECT_LE(ctx->codeArea + 2 * int64_t{ctx->codeSize}, kMinimumBlockSize);
  EXPECT_EQ(InitEngineInBlocks(blocks, sizes, 0, &ctx, &used), kInit);
}

TEST(AttachContext, WithoutANewSizeChangesNothing) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  std::vector<char> before(reinterpret_cast<char*>(ctx),
                           reinterpret_cast<char*>(ctx) + engine.blockSize());
  // The copy was taken before the detach, so detach and attach together must be neutral.
  DetachContext(ctx);
  AttachContext(ctx, 0, 0);
  EXPECT_EQ(std::memcmp(before.data(), ctx, engine.blockSize()), 0);
  // A smaller block leaves every area as it is.
  AttachContext(ctx, engine.blockSize() / 2, 0);
  EXPECT_EQ(std::memcmp(before.data(), ctx, engine.blockSize()), 0);
}

TEST(AttachContext, GrowingGivesTheRoomToTheAreaThatOverflowedAndKeepsTheContents) {
  for (int mode : {int{kStackOverflow}, int{kDataOverflow}, int{kVarOverflow}, int{kCodeOverflow},
                   int{kCompilationOverflow}, int{kTooManyUserFunctions}, 0}) {
    SCOPED_TRACE(mode);
    test::TestEngine engine(256 * 1024);
    InterpContext* ctx = engine.ctx();
    // Some contents in every area.
    int id = 0;
    ASSERT_EQ(InternIdentifier(ctx, "kept", -1, 32, &id), kOk);
    int32_t block = 0;
    ASSERT_EQ(AllocHeapCells(ctx, 5, &block), kOk);
    // Index 4 is the last of the five cells, so a copy that stops short would lose it.
    GetHeapCell(ctx, block)[4] = 0x1122334455667788ull;
    int32_t* entry = FunctionEntry(ctx, 1);
    entry[0] = 2;  // a compiled function whose code lies in the bytecode
    // The position counts code units from the start of the code area, function table included. If
    // a growth enlarges the table, the code behind it shifts and this word has to shift as well.
    entry[2] = ctx->codeEnd;
    CodeArea(ctx)[ctx->codeEnd] = 0xBEEF;
    ctx->codeEnd += 1;
    ctx->functionCount = 2;
    DataStack(ctx)[0] = 42;
    ctx->dataUsed = 1;
    TypeStack(ctx)[ctx->typeTop] = 0;  // one real matrix {0, 1, 1} holding 42
    TypeStack(ctx)[ctx->typeTop + 1] = 1;
    TypeStack(ctx)[ctx->typeTop + 2] = 1;
    ctx->typeTop += 3;
    // Copies the header by value, because the block it lies in may be replaced by the growth.
    const InterpContext old = *ctx;

    ASSERT_TRUE(engine.Grow(mode, engine.blockSize() + 64 * 1024));
    ctx = engine.ctx();
    const int64_t extra = 64 * 1024;
    switch (mode) {
      case kStackOverflow:
        // 65536 extra bytes are 16384 type words of 4 bytes. The small allowance in this and the
        // other cases covers rounding.
        EXPECT_GE(int64_t{ctx->typeCapacity}, old.typeCapacity + extra / 4 - 4);
        EXPECT_EQ(ctx->codeSize, old.codeSize);
        break;
      case kDataOverflow:
        EXPECT_GE(int64_t{ctx->dataCapacity}, old.dataCapacity + extra / 8 - 2);
        EXPECT_EQ(ctx->heapCells, old.heapCells);
        break;
      case kVarOverflow:
        EXPECT_GE(int64_t{ctx->heapCells}, old.heapCells + extra / 8 - 2);
        EXPECT_EQ(ctx->typeCapacity, old.typeCapacity);
        break;
      case kCodeOverflow:
      case kTooManyUserFunctions:  // the function table lives in the code area
        EXPECT_GE(int64_t{ctx->codeSize}, old.codeSize + extra / 2 - 8);
        EXPECT_EQ(ctx->dataCapacity, old.dataCapacity);
        break;
      case kCompilationOverflow:  // the compiler's scratch: the free parts of both stacks
        // The extra room is split in halves of 32768 bytes: 4096 data units of 8 bytes and 8192
        // type words of 4.
        EXPECT_GE(int64_t{ctx->dataCapacity}, old.dataCapacity + extra / 16 - 2);
        EXPECT_GE(int64_t{ctx->typeCapacity}, old.typeCapacity + extra / 8 - 4);
        EXPECT_EQ(ctx->heapCells, old.heapCells);
        EXPECT_EQ(ctx->codeSize, old.codeSize);
        break;
      default:
        EXPECT_GT(ctx->heapCells, old.heapCells);
        break;
    }
    EXPECT_LE(UsedBlockExtent(ctx), engine.blockSize());
    EXPECT_EQ(FindIdentifier(ctx, "kept", -1), id);
    EXPECT_EQ(FindIdentifier(ctx, "dim", -1), -4);
    EXPECT_EQ(GetHeapCell(ctx, block)[4], 0x1122334455667788ull);
    EXPECT_EQ(GetHeapUsage(ctx), 6);
    entry = FunctionEntry(ctx, 1);
    EXPECT_EQ(CodeArea(ctx)[entry[2]], 0xBEEF);
    // Compares the amount of code behind the table, since codeEnd itself may rise with the table's
    // capacity.
    EXPECT_EQ(ctx->codeEnd - 8 * ctx->functionCapacity, old.codeEnd - 8 * old.functionCapacity);
    EXPECT_EQ(DataStack(ctx)[0], 42u);
    EXPECT_EQ(ctx->typeTop, old.typeTop);
    EXPECT_EQ(TypeStack(ctx)[0], 6);
    EXPECT_EQ(CheckValueStacks(ctx), "");
  }
}

TEST(AttachContext, FunctionCapacityRisesOnlyWhenTheCodeAreaAsksForIt) {
  test::TestEngine engine(64 * 1024);
  const int before = engine.ctx()->functionCapacity;
  ASSERT_TRUE(engine.Grow(kCodeOverflow, 64 * 1024 + 64 * 1024));
  InterpContext* ctx = engine.ctx();
  // The growth adds about 32768 code units, or 128 entries at 256 units each. The old capacity is
  // the floor, because a small area was divided by 128 and the new division alone could give
  // fewer.
  EXPECT_EQ(ctx->functionCapacity, std::max(before, ctx->codeSize / 256));
}

// A block of its own that the test grows by hand to exactly the size the
// engine noted, so that the size itself is what is checked.
struct OwnBlock {
  explicit OwnBlock(int64_t size) : bytes(size, 0) {
    EXPECT_EQ(InitEngine(bytes.data(), size, &ctx), kOk);
  }
  void GrowTo(int64_t size, int mode) {
    // The detach must run on the old block before it is copied, and the attach on the new address
    // after it. The size may not be below the present one, as the whole old block is copied.
    DetachContext(ctx);
    std::vector<char> moved(size, 0);
    std::memcpy(moved.data(), bytes.data(), bytes.size());
    bytes.swap(moved);
    ctx = reinterpret_cast<InterpContext*>(bytes.data());
    AttachContext(ctx, size, mode);
  }
  std::vector<char> bytes;
  InterpContext* ctx = nullptr;
};

TEST(LackOfRoom, TheBlockSizeNotedForTheDataStackIsTheSmallestThatHoldsTheRequest) {
  for (const int64_t units : {int64_t{1000}, int64_t{100000}, int64_t{3000000}}) {
    SCOPED_TRACE(units);
    OwnBlock block(64 * 1024);
    block.ctx->dataUsed = 10;
    ASSERT_EQ(LackOfDataRoom(block.ctx, units), kDataOverflow);
    // Read out first, because the field lies in the block that the growth replaces.
    const int64_t wanted = block.ctx->roomWanted;
    // One unit less does not leave the request and the unit pushes keep.
    OwnBlock smaller(64 * 1024);
    smaller.ctx->dataUsed = 10;
    smaller.GrowTo(wanted - 8, kDataOverflow);
    EXPECT_LE(int64_t{smaller.ctx->dataCapacity} - smaller.ctx->dataUsed, units);
    block.GrowTo(wanted, kDataOverflow);
    EXPECT_GT(int64_t{block.ctx->dataCapacity} - block.ctx->dataUsed, units);
  }
}

TEST(LackOfRoom, AHeapBlockGetsAFreeRunAfterTheGrowthNoted) {
  OwnBlock block(64 * 1024);
  // Blocks in use at the start and a free run at the end.
  int32_t first = 0;
  ASSERT_EQ(AllocHeapCells(block.ctx, 100, &first), kOk);
  // Three times the heap's total size cannot fit whatever is free, so the allocation has to note a
  // growth.
  const int64_t wanted = block.ctx->heapCells * int64_t{3};
  int32_t index = 0;
  ASSERT_EQ(AllocHeapCells(block.ctx, static_cast<int>(wanted), &index), kVarOverflow);
  block.GrowTo(block.ctx->roomWanted, kVarOverflow);
  EXPECT_EQ(AllocHeapCells(block.ctx, static_cast<int>(wanted), &index), kOk);
  // The first block takes 100 + 1 cells, the second its size and one header cell.
  EXPECT_EQ(GetHeapUsage(block.ctx), 101 + wanted + 1);
}

TEST(LackOfRoom, WhatNoBlockUpToTheLargestHoldsIsRefusedAtOnce) {
  OwnBlock block(64 * 1024);
  InterpContext* ctx = block.ctx;
  // Beyond what any data stack counts, and beyond the engine's largest block.
  EXPECT_EQ(LackOfDataRoom(ctx, int64_t{INT32_MAX} + 1), kObjectTooLarge);
  EXPECT_EQ(LackOfDataRoom(ctx, int64_t{300} << 20), kObjectTooLarge);
  EXPECT_EQ(ctx->roomWanted, 0);
  // Beyond the host's.
  SetLargestBlock(ctx, 1 << 20);
  // 131072 units of 8 bytes are exactly 1 MiB, the whole permitted block with nothing left for the
  // header. The 65536 units below take 512 KiB and can be met by growing.
  EXPECT_EQ(LackOfDataRoom(ctx, 1 << 17), kObjectTooLarge);
  EXPECT_EQ(LackOfDataRoom(ctx, 1 << 16), kDataOverflow);
  EXPECT_LE(ctx->roomWanted, 1 << 20);
  int32_t index = 0;
  EXPECT_EQ(AllocHeapCells(ctx, 1 << 17, &index), kObjectTooLarge);
  // Nothing set, or nonsense: the engine's largest block.
  SetLargestBlock(ctx, -5);
  EXPECT_EQ(ctx->largestBlock, kMaximumBlockSize);
}

}  // namespace
}  // namespace oxe
