// Command lines that empty workspace variables, then run eval texts that name
// new ones: the new names take the slots the compacted table gave up, and
// must find them free, not still naming a block another variable owns.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using oxe::test::ProgramDirectory;
using Outcome = oxe::test::RunnerOutcome;

struct SlotCase {
  const char* what;
  std::vector<std::string> lines;
  std::string out;
};

TEST(VzrunWorkspaceSlots, EvalTextsNameNewVariablesInFreeSlots) {
  const std::vector<SlotCase> cases = {
      // q takes the slot c left when a was dropped: a block of b's size.
      {"a value of the same size",
       {"a = 1; b = [1 2 3]; clear a", "eval('q = [7 8 9];'); disp(b)", "disp(q)"},
       "         1         2         3\n         7         8         9\n"},
      // A block of another size: b's old block would be given back while b
      // still names it, and the next value stored would take it over.
      {"a value of another size",
       {"a = 1; b = [1 2 3]; c = 'xy'; clear a", "eval('q = [7 8];'); z = [4 5 6]; disp(b), disp(c)", "disp(q)"},
       "         1         2         3\nxy\n         7         8\n"},
  };
  for (const SlotCase& c : cases) {
    ProgramDirectory dir("vzrun_slots");
    std::vector<std::string> args;
    for (const std::string& line : c.lines) {
      args.push_back("-e");
      args.push_back(line);
    }
    const Outcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << c.what << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_EQ(outcome.err, "") << c.what;
  }
}

}  // namespace
