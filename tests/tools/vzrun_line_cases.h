// Tables of command lines run by the headless runtime, one process a line:
// `vzrun -e TEXT` (with `--dump-figures` for the display lists), its exit
// status, its exact standard output and a piece of its standard error.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace oxe::test {

struct VzrunLineCase {
  const char* text;
  int exitCode;
  std::string out;
  const char* err;  // what standard error contains
};

// `shorten`, when given, rewrites a dump before it is compared (long curves).
inline void RunVzrunLineCases(const std::vector<VzrunLineCase>& cases, bool dump,
                              std::string (*shorten)(const std::string&) = nullptr) {
  for (const VzrunLineCase& c : cases) {
    ProgramDirectory dir("vzrun");
    std::vector<std::string> args{"-e", c.text};
    if (dump) args.push_back("--dump-figures");
    const RunnerOutcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.text << "\n" << outcome.err;
    EXPECT_EQ(dump && shorten ? shorten(outcome.out) : outcome.out, c.out) << c.text;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.text << "\n" << outcome.err;
  }
}

}  // namespace oxe::test
