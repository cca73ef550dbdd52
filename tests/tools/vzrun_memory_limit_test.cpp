// A request refused at the headless runtime's limit of 128 MiB leaves the
// room it made the block grow by to whatever asks next: later requests of
// any kind that fit still succeed, on command lines and in an
// application's handlers alike.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using oxe::test::ProgramDirectory;
using Outcome = oxe::test::RunnerOutcome;

// 240 MB that can never fit, then smaller values: on the data stack, as
// variables in the heap, both several times over, and a refusal again.
const std::vector<std::string> kLines = {
    "x = zeros(1, 3e7);",
    "y = zeros(1, 1e6); disp(numel(y))",
    "z = zeros(1, 3e6); w = ones(1000); disp(numel(y) + numel(z) + numel(w))",
    "x = zeros(1, 3e7);",
    "q = ones(2000); disp(numel(q))",
};

TEST(VzrunMemoryLimit, RequestsAfterARefusalStillFindRoom) {
  std::vector<std::string> arguments;
  for (const std::string& line : kLines) {
    arguments.push_back("-e");
    arguments.push_back(line);
  }
  ProgramDirectory dir("vzrun_limit");
  const Outcome outcome = dir.Run(VZRUN, arguments, dir.path());
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "   1000000\n   5000000\n   4000000\n");
  EXPECT_NE(outcome.err.find("vzrun: Data stack overflow"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("Variable overflow"), std::string::npos) << outcome.err;
}

TEST(VzrunMemoryLimit, AnApplicationsHandlersAfterARefusalStillFindRoom) {
  ProgramDirectory dir("vzrun_limit");
  dir.Write("limit.vz",
            "variable x, y\ninit x = 0\n"
            "keydown \"b\" x = zeros(1, 3e7)\n"
            "keydown \"s\" y = zeros(1, 1e6)\n"
            "keydown \"p\" disp(numel(y))\n");
  const Outcome outcome = dir.Run(VZRUN, {"limit.vz", "--key", "b", "--key", "s", "--key", "p"}, dir.path());
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "   1000000\n");
  EXPECT_NE(outcome.err.find("Data stack overflow"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("Variable overflow"), std::string::npos) << outcome.err;
}

}  // namespace
