// The debugger's state operations without a program running: the
// breakpoint list and its growth, its refusal when the heap is full, the
// descriptions of breakpoints, tracing and the resets that drop it all.
#include "compiler/debugger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/profiler.h"
#include "engine/context.h"
#include "engine/values/heap.h"
#include "engine/status.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// f and g are the two names the tests set breakpoints on by name; a name with no function behind
// it, such as "nosuch" below, is refused with kUndefinedFunction.
void AddSources(test::TestEngine& engine) {
  engine.addFunctionSource("f", "function y = f(x)\n  y = x;\n");
  engine.addFunctionSource("g", "function y = g(x)\n  y = x;\n");
}

// The name goes in with an explicit length. The call is made through Run, so a test reads
// engine.ctx() after its last Add instead of keeping an earlier pointer.
int Add(test::TestEngine& engine, const char* name, int line) {
  const int length = static_cast<int>(std::char_traits<char>::length(name));
  return engine.Run([&](InterpContext* c) { return AddBreakpoint(c, name, length, line); });
}

// Reads the list back through the public calls, by position from 0, so a comparison with the
// result checks count, order and text together. A breakpoint reads as name, semicolon and line, or
// as the bare name when its line is 0.
std::vector<std::string> Described(InterpContext* ctx, int size = 64) {
  std::vector<std::string> out;
  for (int i = 0; i < GetBreakpointCount(ctx); ++i) {
    std::vector<char> buffer(static_cast<size_t>(size));
    int line = 0;
    EXPECT_EQ(GetBreakpoint(ctx, i, true, buffer.data(), size, &line), kOk);
    out.emplace_back(buffer.data());
  }
  return out;
}

TEST(DebuggerState, NineBreakpointsGrowTheList) {
  test::TestEngine engine;
  AddSources(engine);
  for (int line = 1; line <= 9; ++line) ASSERT_EQ(Add(engine, "f", line), kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(GetBreakpointCount(ctx), 9);
  // ctx->breakpoints indexes the first word of the list's block, and the header word lies just
  // before it. Eight entries fill the list, so the ninth forces the growth whose result is read
  // here.
  EXPECT_EQ(HeapHeaderAt(ctx, ctx->breakpoints - 1) & kHeapSizeMask, 16u);
  EXPECT_EQ(Described(ctx).front(), "f;1");
  EXPECT_EQ(Described(ctx).back(), "f;9");
  // Positions run from 0 to 8 here, so 9 is the first one refused.
  char buffer[8];
  EXPECT_EQ(GetBreakpoint(ctx, 9, true, buffer, sizeof buffer, nullptr), kOutOfRangeArg);
}

TEST(DebuggerState, RemovalKeepsTheOrderOfTheOthers) {
  test::TestEngine engine;
  AddSources(engine);
  // f;2 is entered twice on purpose: both adds succeed and the list holds duplicates.
  for (auto [name, line] : std::vector<std::pair<const char*, int>>{{"f", 2}, {"g", 3}, {"f", 3}, {"f", 2}, {"g", 0}})
    ASSERT_EQ(Add(engine, name, line), kOk);
  InterpContext* ctx = engine.ctx();
  // Removal by name and line takes out both copies of f;2, so five entries become three.
  ASSERT_EQ(RemoveBreakpoint(ctx, "f", 1, 2), kOk);
  EXPECT_EQ(Described(ctx), (std::vector<std::string>{"g;3", "f;3", "g"}));
  // By position.
  ASSERT_EQ(RemoveBreakpoint(ctx, nullptr, 0, 1), kOk);
  EXPECT_EQ(Described(ctx), (std::vector<std::string>{"g;3", "g"}));
  // Two entries are left, so position 2 is one past the end.
  EXPECT_EQ(RemoveBreakpoint(ctx, nullptr, 0, 2), kOutOfRangeArg);
  // Every line of a function.
  ASSERT_EQ(RemoveBreakpoint(ctx, "g", 1, -1), kOk);
  EXPECT_EQ(GetBreakpointCount(ctx), 0);
  EXPECT_EQ(ctx->breakpoints, -1);  // the empty list is freed
  EXPECT_EQ(RemoveBreakpoint(ctx, nullptr, 0, 0), kOk);  // nothing to do
}

TEST(DebuggerState, PlainNamesWhenTheRoomIsSmall) {
  test::TestEngine engine;
  AddSources(engine);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddBreakpoint(c, "nosuch", 6, 1); }),
            kUndefinedFunction);
  ASSERT_EQ(Add(engine, "f", 12), kOk);
  // The full text "f;12" needs five bytes with its terminator. Three bytes hold "f;" and the
  // terminator, while the line number still arrives whole through the separate output.
  char small[3];
  int line = 0;
  ASSERT_EQ(GetBreakpoint(engine.ctx(), 0, true, small, sizeof small, &line), kOk);
  EXPECT_EQ(line, 12);
  EXPECT_STREQ(small, "f;");  // cut to the room, always terminated
  char name[8];
  // With false the name comes without its line, and a caller that does not want the line passes
  // null.
  ASSERT_EQ(GetBreakpoint(engine.ctx(), 0, false, name, sizeof name, nullptr), kOk);
  EXPECT_STREQ(name, "f");
}

TEST(DebuggerState, AFullHeapLeavesTheListAsItWas) {
  test::TestEngine engine;
  AddSources(engine);
  // Eight entries fill the list exactly, so the next add has to find a larger block.
  for (int line = 1; line <= 8; ++line) ASSERT_EQ(Add(engine, "f", line), kOk);
  InterpContext* ctx = engine.ctx();
  const std::vector<std::string> before = Described(ctx);
  const int32_t list = ctx->breakpoints;
  // Everything the heap has left is taken.
  std::vector<int32_t> taken;
  // A size that succeeds is tried again and one that fails is halved, so 5 would go to 2, 1 and
  // then 0. The loop ends only once a single cell is refused.
  for (int cells = ctx->heapCells; cells > 0;) {
    int32_t block = 0;
    if (AllocHeapCells(ctx, cells, &block) == kOk)
      taken.push_back(block);
    else
      cells /= 2;
  }
  EXPECT_EQ(AddBreakpoint(ctx, "g", 1, 5), kVarOverflow);
  // The same block index shows that the failed growth neither moved nor released the old list.
  EXPECT_EQ(ctx->breakpoints, list);
  EXPECT_EQ(Described(ctx), before);
  // With the blocks given back, the very same call succeeds, so the refusal left nothing behind
  // that blocks a later add.
  for (int32_t block : taken) FreeHeapCell(ctx, block);
  ASSERT_EQ(AddBreakpoint(ctx, "g", 1, 5), kOk);
  EXPECT_EQ(Described(ctx).back(), "g;5");
}

TEST(DebuggerState, TracingAndTheInterruptKey) {
  test::TestEngine engine;
  AddSources(engine);
  InterpContext* ctx = engine.ctx();
  // A null name asks for tracing of every function; a name, as in the next call, selects one
  // function by its index.
  ASSERT_EQ(SetDebugStopFunction(ctx, true, nullptr, 0, 2), kOk);
  EXPECT_EQ(ctx->debugStopFunction, kTraceEveryFunction);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return SetDebugStopFunction(c, true, "g", 1, 5); }), kOk);
  // The context is fetched again because the call before it went through Run.
  ctx = engine.ctx();
  EXPECT_GE(ctx->debugStopFunction, 0);
  EXPECT_EQ(ctx->debugStopMode, 5);
  EXPECT_EQ(SetDebugStopFunction(ctx, true, "nosuch", 6, 2), kUndefinedFunction);
  ASSERT_EQ(SetDebugStopFunction(ctx, false, nullptr, 0, 0), kOk);
  EXPECT_EQ(ctx->debugStopFunction, -1);
  // A pending break is planted by hand to show that changing the setting clears it.
  ctx->breakPending = 1;
  SetBreakEntersDebugger(ctx, true);
  EXPECT_TRUE(GetBreakEntersDebugger(ctx));
  EXPECT_EQ(ctx->breakPending, 0);
}

TEST(DebuggerState, ResetsDropBreakpointsTracingAndProfiling) {
  test::TestEngine engine;
  AddSources(engine);
  ASSERT_EQ(Add(engine, "f", 2), kOk);
  EnableProfiling(engine.ctx(), true);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return StartProfiler(c, "g", 1); }), kOk);
  InterpContext* ctx = engine.ctx();
  SetDebugStopFunction(ctx, true, nullptr, 0, 2);
  // Measured while the breakpoint list and the profiler's counters are both allocated, so the
  // comparison after the reset can show that heap was given back.
  const int usedBefore = GetHeapUsage(ctx);
  ASSERT_EQ(ResetToBaseFrame(ctx), kOk);
  EXPECT_EQ(GetBreakpointCount(ctx), 0);
  EXPECT_EQ(ctx->breakpoints, -1);
  EXPECT_EQ(ctx->debugStopFunction, -1);
  EXPECT_EQ(ctx->profileCounters, -1);
  EXPECT_EQ(ctx->profiledFunction, -1);
  EXPECT_LT(GetHeapUsage(ctx), usedBefore);  // their blocks are gone
  EXPECT_FALSE(IsSuspended(ctx));
  EXPECT_EQ(ResumeSuspended(ctx), kBadContext);
}

}  // namespace
}  // namespace oxe
