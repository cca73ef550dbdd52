// Handlers that run short of room, run as a process: the block grows and
// the handler runs again in the larger one, with nothing on standard error
// but the growth lines; plot memory grows with the figure up to the block's
// limit, and what cannot fit is reported once, with nothing drawn half.
// (Also in stress mode, where the block starts at its smallest and every
// growth moves it.)
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

// Standard error without the growth lines, which depend on where the block
// starts.
std::string WithoutGrowthLines(const std::string& err) {
  std::istringstream in(err);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.rfind("VZ memory expanded to ", 0) != 0) kept += line + "\n";
  return kept;
}

// A one-figure application whose draw handler calls `drawn`, defined by
// `body`; `init` (when given) is the text of an init handler's function.
std::string Application(const std::string& body, const std::string& init = "") {
  std::string text = "functions\n{@\nfunction drawn\n" + body + "\n";
  if (!init.empty()) text += "function started\n" + init + "\n";
  text += "@}\n";
  if (!init.empty()) text += "init started\n";
  return text + "figure \"Growth\"\ndraw drawn\n";
}

// The curve objects of a dump ("1 ..." lines) and the points of each.
std::vector<long> CurvePoints(const std::string& dump) {
  std::istringstream in(dump);
  std::string line;
  std::vector<long> points;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long type = 0, id = 0, index = 0, length = 0;
    if (fields >> type >> id >> index >> length && type == 1) points.push_back((length - 9) / 2);
  }
  return points;
}

TEST(VzrunGrowth, AHandlerThatRanShortRunsAgainWithoutMessages) {
  struct Case {
    const char* what;
    std::string app;
    std::vector<long> curves;  // the points of each curve drawn
  };
  const Case kCases[] = {
      {"a curve of 100000 points", Application("x = linspace(0, 100, 1e5); plot(x, sin(x), 'b');"), {100000}},
      {"a line of 300000 points", Application("plot(1:3e5, 1:3e5);"), {300000}},
      // Each plot fits; their sum outgrows the first plot memory.
      {"26000 plots of one point",
       Application("for k = 1:26000\n  plot(k, k, 'r.');\nend"), std::vector<long>(26000, 1)},
      // The data stack, not plot memory, runs short in an init handler.
      {"an init handler that needs a larger block",
       Application("plot([0 1], [0 1]);", "x = zeros(1, 2e6); fprintf('%d\\n', numel(x));"), {2}},
  };
  for (const Case& c : kCases) {
    oxe::test::ProgramDirectory dir("vzrun");
    dir.Write("growth.vz", c.app);
    const Outcome outcome = dir.Run(VZRUN, {"growth.vz", "--dump-figures"}, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << c.what << "\n" << outcome.err;
    EXPECT_EQ(WithoutGrowthLines(outcome.err), "") << c.what;
    EXPECT_NE(outcome.err.find("VZ memory expanded to "), std::string::npos) << c.what;
    EXPECT_EQ(CurvePoints(outcome.out), c.curves) << c.what;
  }
}

// A declaration of many names fills the store's directory long before the
// rest of the block: the store grows alone, so 64,000 names fit the default
// limit of 128 MiB (growing every area with it stopped at the limit).
TEST(VzrunGrowth, ALongDeclarationFitsTheDefaultLimit) {
  constexpr int kCount = 64000;
  std::string app = "variable";
  for (int k = 0; k < kCount; ++k) app += " v" + std::to_string(k);
  app += "\ninit v63999 = 7\ninit fprintf('%d\\n', v63999)\n";
  oxe::test::ProgramDirectory dir("vzrun");
  dir.Write("names.vz", app);
  const Outcome outcome = dir.Run(VZRUN, {"names.vz"}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(WithoutGrowthLines(outcome.err), "");
  EXPECT_EQ(outcome.out, "7\n");
}

// Drawn small at the start; the key b makes the draw handler ask for more.
std::string GrowingApplication(const std::string& large) {
  return "variable n\nfunctions\n{@\nfunction drawn(n)\n  plot([0 1], [0 1], 'r');\n  if n > 0\n    " + large +
         "\n  end\n@}\ninit n = 0\nfigure \"Growth\"\ndraw drawn(n)\nkeydown \"b\" n = 1\n";
}

TEST(VzrunGrowth, WhatCannotFitIsReportedOnceAndNothingIsDrawnHalf) {
  struct Case {
    const char* what;
    std::string app;
    const char* err;  // standard error without the growth lines
  };
  const Case kCases[] = {
      // Ten million slots of plot memory beside its 40 MB of data: more than the block holds.
      {"a curve larger than plot memory can grow", GrowingApplication("x = linspace(0, 1, 5e6); plot(x, x, 'b');"),
       "Plot memory overflow (_VZ_growth/drawn;7) 'plot'\nin draw handler\n"},
      {"an array larger than the block", GrowingApplication("x = zeros(1, 3e7);"),
       "Data stack overflow (_VZ_growth/drawn;7) 'zeros'\nin draw handler\n"},
  };
  for (const Case& c : kCases) {
    oxe::test::ProgramDirectory dir("vzrun");
    dir.Write("growth.vz", c.app);
    const Outcome outcome = dir.Run(VZRUN, {"growth.vz", "--key", "b", "--dump-figures"}, dir.path());
    EXPECT_EQ(outcome.exitCode, 1) << c.what;
    EXPECT_EQ(WithoutGrowthLines(outcome.err).rfind(c.err, 0), 0u) << c.what << "\n" << outcome.err;
    // The red line drawn before the failing command goes with it.
    EXPECT_EQ(CurvePoints(outcome.out), std::vector<long>{}) << c.what << "\n" << outcome.out.substr(0, 400);
  }
}

}  // namespace
