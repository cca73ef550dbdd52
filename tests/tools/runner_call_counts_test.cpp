// Functions of the libraries both runners load, asked for more outputs or
// given more inputs than they take: refused by name, as a core builtin is,
// never as a name nobody knows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using oxe::test::ProgramDirectory;
using Outcome = oxe::test::RunnerOutcome;

struct CountCase {
  const char* text;
  const char* message;
};

const CountCase kCases[] = {
    // A core builtin first: what the others must say alike.
    {"[a, b] = sin(1)", "Wrong number of output arguments (2) for function 'sin'"},
    {"[a, b] = sind(1)", "Wrong number of output arguments (2) for function 'sind'"},
    {"[a, b, c] = cosd(1)", "Wrong number of output arguments (3) for function 'cosd'"},
    {"x = 0.5; [a, b] = asind(x)", "Wrong number of output arguments (2) for function 'asind'"},
    {"[a, b] = md5('x')", "Wrong number of output arguments (2) for function 'md5'"},
    {"[a, b] = sha1('x')", "Wrong number of output arguments (2) for function 'sha1'"},
    {"[a, b] = base64encode('x')", "Wrong number of output arguments (2) for function 'base64encode'"},
    {"[a, b] = utf8encode('x')", "Wrong number of output arguments (2) for function 'utf8encode'"},
    {"[a, b] = bitget(1, 1)", "Wrong number of output arguments (2) for function 'bitget'"},
    {"[a, b] = bitshift(1, 1)", "Wrong number of output arguments (2) for function 'bitshift'"},
    {"sind(1, 2)", "Wrong number of input arguments (2) for function 'sind'"},
};

TEST(RunnerCallCounts, OxeRefusesByName) {
  for (const CountCase& c : kCases) {
    ProgramDirectory dir("oxe_counts");
    const Outcome outcome = dir.Run(OXE_RUNNER, {"-e", c.text}, dir.path());
    EXPECT_EQ(outcome.exitCode, 1) << c.text;
    EXPECT_EQ(outcome.out, "") << c.text;
    EXPECT_EQ(outcome.err, std::string(c.message) + "\n") << c.text;
  }
}

// One run: each command line fails with its message and the next runs.
TEST(RunnerCallCounts, VzrunRefusesByName) {
  std::vector<std::string> arguments;
  std::string messages;
  for (const CountCase& c : kCases) {
    arguments.push_back("-e");
    arguments.push_back(c.text);
    messages += std::string(c.message) + "\n";
  }
  ProgramDirectory dir("vzrun_counts");
  const Outcome outcome = dir.Run(VZRUN, arguments, dir.path());
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  // The messages, after any note of the block's growth (stress mode).
  ASSERT_GE(outcome.err.size(), messages.size()) << outcome.err;
  EXPECT_EQ(outcome.err.substr(outcome.err.size() - messages.size()), messages);
}

}  // namespace
