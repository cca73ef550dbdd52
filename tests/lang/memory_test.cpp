// Running out of room while OXE text runs: the host grows the block and the
// instruction (or the compilation) is repeated, nothing printed in between;
// past the host's largest block the lack of room is an error like any other.
// In stress mode every engine starts from the smallest block and moves at
// every growth.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/context.h"
#include "engine/status.h"
#include "support/byte_sizes.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using test::kMiB;
// Which area runs out first depends on how the block grew.
constexpr int kAnyFailure = -1;

struct MemoryCase {
  std::string text;
  std::string out;          // everything descriptor 1 receives
  int status = kOk;         // the status the text ends with, kAnyFailure: not 0
  std::string err = "";     // a part of what descriptor 2 receives
  int64_t largest = 0;      // the host's largest block, 0 the test host's
  int64_t start = 0;        // the first block, 0 the test host's
  int64_t grownBelow = 0;   // the block must stay below this, 0 unchecked
  int growthsAtMost = -1;   // how often the block may grow, -1 unchecked
};

void RunMemoryCases(const std::vector<MemoryCase>& cases) {
  for (const MemoryCase& c : cases) {
    const std::string shown = c.text.substr(0, 120);
    test::TestEngine engine(c.start);
    if (c.largest > 0) engine.setLargestBlock(c.largest);
    test::OxeSession session(engine);
    const test::OxeOutcome run = session.Run(c.text);
    if (c.status == kAnyFailure) EXPECT_NE(run.status, kOk) << shown;
    else EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << shown;
    if (!c.err.empty()) {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << shown << "\n" << run.err;
    }
    if (c.status == kOk) {
      EXPECT_EQ(run.err, "") << shown;
    }
    if (c.grownBelow > 0) {
      EXPECT_LT(engine.blockSize(), c.grownBelow) << shown;
    }
    if (c.growthsAtMost >= 0) {
      EXPECT_LE(engine.growths(), c.growthsAtMost) << shown;
    }
    // Whatever happened, no refusal is left behind for the next operation.
    EXPECT_EQ(engine.ctx()->growthRefused, 0) << shown;
  }
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

std::string Numbered(const char* pattern, int count) {
  std::string text;
  char line[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, pattern, i, i);
    text += line;
  }
  return text;
}

const char kRecursion[] =
    "function r = depth(n)\nif n\nr = depth(n - 1) + 1;\nelse\nr = 0;\nend\nendfunction\n";
const char kEndless[] = "function down(n)\ndown(n + 1);\nendfunction\n";

TEST(Memory, AnInstructionShortOfRoomRunsAgainOnceTheBlockHasGrown) {
  RunMemoryCases({
      // The string needs 10 MB: the statements before and after it run once.
      {"disp(0); x = sprintf('%*d', 5000000, 1); disp(1)", "         0\n         1\n"},
      // Recursion as deep as the block allows.
      {std::string(kRecursion) + "disp(depth(20000))", "     20000\n"},
  });
}

TEST(Memory, PastTheHostsLargestBlockTheLackOfRoomIsAnError) {
  RunMemoryCases({
      // A text whose length nobody knows before it is written (numbers
      // without a width or precision), far longer than the block.
      {"disp(0); x = sprintf('%d,', 1e9 * (1:1e5)); disp(1)", "         0\n", kDataOverflow,
       "Data stack overflow", 3 * kMiB},
      // A try handler takes it like any error, with its own message, and the
      // code goes on.
      {"try, x = sprintf('%d,', 1e9 * (1:1e5)); catch e, e, end, disp(2)",
       "e =\nmessage: 'Data stack overflow'\nidentifier: 'OXE:dataOverflow'\n         2\n", kOk, "",
       3 * kMiB},
      // An endless recursion ends with an error, not with success.
      {std::string(kEndless) + "down(1)", "", kAnyFailure, "recursive calls", 2 * kMiB},
  });
}

// A request whose size is known before anything is written: one that no
// block the host makes could hold is refused at once (the block does not
// grow for it), one that fits gets its room in one growth.
TEST(Memory, RequestsOfKnownSize) {
  RunMemoryCases({
      {"x = sprintf('%99999999999d', 1)", "", kObjectTooLarge, "Object too large", 0, 0, 2 * kMiB},
      // A field that a block could hold but no string can (2^28 - 1
      // characters at most): refused before the block grows.
      {"x = sprintf('%*d', 2^28, 1)", "", kObjectTooLarge, "Object too large", 0, 0, 16 * kMiB},
      {"x = cell(1e9, 1)", "", kObjectTooLarge, "Object too large", 0, 0, 2 * kMiB},
      {"x(1e6, 1e6) = 1", "", kObjectTooLarge, "Object too large", 0, 0, 2 * kMiB},
      // Cell and structure arrays grown by a subscript: refused by their
      // size, not after counting their elements one by one.
      {"c = {1, 2}; c{1e6, 1e6} = 1", "", kObjectTooLarge, "Object too large", 0, 0, 2 * kMiB},
      {"c = {1}; c(1e6, 1e6) = {1}", "", kObjectTooLarge, "Object too large", 0, 0, 2 * kMiB},
      {"c = {1, 2}; c{1e6, 1e6} = []", "", kObjectTooLarge, "Object too large", 0, 0, 2 * kMiB},
      {"s = struct('a', {1, 2}); s(1e6, 1e6).a = 1", "", kObjectTooLarge, "Object too large", 0, 0, 2 * kMiB},
      {"c = {1, 2}; c{2^31-1, 2^31-1, 2^31-1} = 1", "", kObjectTooLarge, "Object too large", 0, 0, 2 * kMiB},
      {"c = {1, 2}; c{3, 1e8} = 1", "", kObjectTooLarge, "Object too large", 0, 0, 2 * kMiB},
      {"c = {1, 2}; c{3, 1e5} = 1; disp(size(c))", "         3    100000\n"},
      {"x = zeros(1e5)", "", kObjectTooLarge, "Object too large", 0, 0, 2 * kMiB},
      {"x = kron(ones(1e3), ones(1e3))", "", kObjectTooLarge, "Object too large", 0, 0, 24 * kMiB},
      // So is a precision: the digits it asks for are written.
      {"x = sprintf('%.99999999999f', 5)", "", kObjectTooLarge, "Object too large", 0, 0, 2 * kMiB},
      // Past the host's largest block, not only past the engine's.
      {"x = sprintf('%*d', 5000000, 1)", "", kObjectTooLarge, "Object too large", 3 * kMiB, 0,
       2 * kMiB},
      {"x = sprintf('%.5000000f', 1)", "", kObjectTooLarge, "Object too large", 3 * kMiB, 0,
       2 * kMiB},
      {"x = sprintf('%.1000f', 1:2000)", "", kObjectTooLarge, "Object too large", 3 * kMiB},
      {"x = ones(1000)", "", kObjectTooLarge, "Object too large", 3 * kMiB, 0, 2 * kMiB},
      // Two values that fit one at a time but not both: the second
      // variable's heap block cannot be had beside the first.
      {"x = ones(600); y = ones(600)", "", kObjectTooLarge, "Object too large", 8 * kMiB},
      // A try handler takes the refusal, and what fits still runs.
      {"try, x = zeros(1e5); catch e, disp(e.identifier), end, disp(size(zeros(1, 3e6)))",
       "OXE:objTooLarge\n         1   3000000\n"},
      // 24 MB from a block of 1 MiB: straight to the room the value needs on
      // the data stack, and then in the heap for the variable.
      {"x = zeros(1, 3e6); disp(size(x))", "         1   3000000\n", kOk, "", 0, 0, 0, 4},
      {"x = sprintf('%*d', 5000000, 1); disp(size(x))", "         1   5000000\n", kOk, "", 0, 0,
       0, 4},
      {"x = sprintf('%.5000000f', 1); disp(size(x))", "         1   5000002\n", kOk, "", 0, 0, 0,
       4},
  });
}

TEST(Memory, CompilationsShortOfRoomAreRepeatedAfterGrowth) {
  std::string ifBlock = "if 1\n" + Numbered("x = %d; y = %d;\n", 50) + "end\ndisp(x)";
  RunMemoryCases({
      // Many short statements on one line: their records outgrow the block.
      {Numbered("x = %d; ", 9400) + "disp(x)", "      9399\n"},
      // A block of statements in the smallest block.
      {ifBlock, "        49\n", kOk, "", 0, kMinimumBlockSize},
      // A long expression compiles into the data stack, which is what grows.
      {"x = 1" + Repeat(" + 1", 699), "x =\n       700\n", kOk, "", 0, kMinimumBlockSize, 4 * kMiB},
      {"x = 1" + Repeat(" + 1", 119999), "x =\n    120000\n", kOk, "", 0, 0, 64 * kMiB},
      // A loop body longer than its 16-bit jump: no growth helps, so none is
      // tried past what the records need.
      {"for i = 1:2\n" + Repeat("x = 40000.5;\n", 4200) + "end", "", kExprTooLarge,
       "Expression too large", 0, 0, 16 * kMiB},
      // Many new variables in one text.
      {Numbered("v%d = %d; ", 3000) + "v2999", "v2999 =\n      2999\n"},
  });
}

TEST(Memory, ACaughtErrorCarriesItsOwnMessageWhenTheHeapIsShort) {
  // A message of its own that needs more heap than an earlier one held; in
  // stress mode more than the whole heap had.
  const std::string message = Repeat("z", 3000);
  const std::string shorter = "second";
  RunMemoryCases({
      {"try, error('first'), catch, end\ntry, error('" + message + "'), catch, end\nm = lasterr",
       "m =\n" + message + "\n"},
      // The heap mostly taken by a variable.
      {"a = sprintf('%*d', 1100, 1);\ntry, error('first'), catch, end\ntry, error('" + shorter +
           "'), catch e, e, end",
       "e =\nmessage: '" + shorter + "'\nidentifier: 'OXE:user'\n"},
  });
}

}  // namespace
}  // namespace oxe
