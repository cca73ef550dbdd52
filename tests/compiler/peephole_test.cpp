// The peephole pass on hand-written code, and on what the compiler
// generates at optimisation levels 2 and 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/stages.h"
#include "compiler_test_support.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/code/disassemble.h"
#include "engine/status.h"

namespace oxe {
namespace {

using Words = std::vector<int16_t>;

Words Optimized(Words code, bool rewriteLoops = false) {
  OptimizePeephole(code.data(), static_cast<int>(code.size()), rewriteLoops);
  return code;
}

TEST(Peephole, JumpsSkipNopsMarkersAndChains) {
  struct Row {
    const char* what;
    Words code;
    Words expected;
  } rows[] = {
      {"a conditional jump to a jump takes over its target",
       {332, 0, 330, 2, 1, 1, 345}, {332, 4, 330, 2, 1, 1, 345}},
      {"a jump over nops and a no-jump",
       {330, 0, 0, 333, 0, 345}, {330, 3, 0, 333, 0, 345}},
      {"a marker followed by another marker is passed",
       {330, 0, 353, 1, 2, 353, 1, 3, 345}, {330, 3, 353, 1, 2, 353, 1, 3, 345}},
      {"a marker before real code is kept",
       {330, 0, 353, 1, 2, 1, 345}, {330, 0, 353, 1, 2, 1, 345}},
      {"a jump to a jump to a return becomes the return",
       {330, 0, 330, 0, 344}, {344, 0, 344, 0, 344}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Optimized(row.code), row.expected)
        << row.what << "\n" << Disassemble(row.code.data(), static_cast<int>(row.code.size()));
}

TEST(Peephole, JumpsThatTargetEachOtherEnd) {
  // The first becomes a jump to itself; the second keeps jumping to it.
  EXPECT_EQ(Optimized({330, 0, 330, -4}), (Words{330, -2, 330, -4}));
}

TEST(Peephole, AnEmptyLoopOverARangeStoresItsLastValue) {
  // for i = 1:n, end: 336, store, (a marker), jump back, drop.
  const Words loop = {336, 7, 98, 1, 353, 1, 2, 330, -9, 41, 345};
  EXPECT_EQ(Optimized(loop, true), (Words{338, 98, 1, 330, 5, 0, 0, 0, 0, 0, 345}));
  // Only with the loop rewrite, and only over a range.
  EXPECT_EQ(Optimized(loop, false), loop);
  Words array = loop;
  array[0] = 335;
  EXPECT_EQ(Optimized(array, true), array);
  // A loop with a body stays.
  const Words busy = {336, 7, 98, 1, 2, 98, 0, 330, -9, 41, 345};
  EXPECT_EQ(Optimized(busy, true), busy);
}

class PeepholeLevels : public ::testing::Test {
 protected:
  Words Compile(const std::string& text, int level) {
    test::EnsureScratch(engine_, 1024, 1024);
    InterpContext* c = engine_.ctx();
    c->optimizationLevel = level;
    c->profilingAllowed = 1;
    c->errorFunction = 3;
    Words buffer(1024, 0);
    int length = 0;
    int count = 0;
    EXPECT_EQ(CompileFunctionBody(c, 0, text.data(), static_cast<int>(text.size()), false,
                                  buffer.data(), 1024, &length, nullptr, &count, 0, 3, 1, 0,
                                  nullptr, false, true, false, false),
              kOk);
    const int start = kCodeHeaderWords + buffer[kHeaderInputCount] +
                      kVariableNameWords * buffer[kHeaderVariableCount];
    return Words(buffer.begin() + start, buffer.begin() + length);
  }
  test::TestEngine engine_;
};

TEST_F(PeepholeLevels, AJumpToTheReturnBecomesTheReturn) {
  const Words code = Compile("function y = f(x)\nif x > 0\ny = 1;\nelse\ny = -1;\nend", 2);
  // The jump over the else-branch lands on the return: it is the return.
  EXPECT_EQ(Words(code.begin() + 15, code.begin() + 20), (Words{353, 3, 4, 344, 0}));
}

TEST_F(PeepholeLevels, EmptyLoopsGoAtLevelThreeOnly) {
  const Words two = Compile("function i = f(n)\nfor i = 1:n, end", 2);
  const Words three = Compile("function i = f(n)\nfor i = 1:n, end", 3);
  EXPECT_NE(std::find(two.begin(), two.end(), 336), two.end());
  EXPECT_EQ(std::find(three.begin(), three.end(), 336), three.end());
  EXPECT_NE(std::find(three.begin(), three.end(), 338), three.end());
}

}  // namespace
}  // namespace oxe
