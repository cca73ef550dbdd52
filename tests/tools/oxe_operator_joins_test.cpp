// Loops in the runner, whose matrix library puts its records of `*`, `/`
// and `\` in front of the core's: the loop computes those records on two
// real scalars itself, also inside a statement that joins computed
// operands to a variable (x = [x k*2]), which then appends in the
// variable's cell. Each program's output is compared exactly: an operand
// computed in the wrong order or left out shows in the numbers.
#include <string>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using oxe::test::ProgramDirectory;
using Outcome = oxe::test::RunnerOutcome;

struct JoinCase {
  const char* text;
  const char* out;
};

TEST(OxeOperatorJoins, ComputedOperandsAppendTheValuesTheOperatorsGive) {
  const JoinCase cases[] = {
      {"x = [1 2]; for k = 1:3, x = [x k*2 k/4 2\\k]; end, disp(x)",
       "         1         2         2      0.25       0.5         4       0.5         1         6      0.75"
       "       1.5\n"},
      {"p = [0 0]; for k = 1:3, p = [p; k*k -k/2]; end, disp(p)",
       "         0         0\n         1      -0.5\n         4        -1\n         9      -1.5\n"},
      {"s.v = 1; for k = 1:2000, s.v = [s.v 2*k-1]; end, disp([numel(s.v) s.v(end) sum(s.v)])",
       "      2001      3999   4000001\n"},
      // A row times a scalar is no real scalar: the general path.
      {"x = [1 2]; r = [3 4]; x = [x r*2]; disp(x)", "         1         2         6         8\n"},
  };
  for (const JoinCase& c : cases) {
    ProgramDirectory dir("oxe_operator_joins");
    const Outcome outcome = dir.Run(OXE_RUNNER, {"-e", c.text}, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << c.text << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.text;
  }
}

}  // namespace
