// What the headless runtime does where it once disagreed with the
// command-line runner or stayed quiet: function files found as `oxe` finds
// them, and events with nothing to act on reported as failures.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

// NAME.oxe and NAME.oxl in the current directory, then in the
// application's: as `oxe -e` reads them, so `vzrun -e` does.
TEST(VzrunRunnerAgreement, FunctionFilesAndLibrariesAsTheCommandLineRunnerFindsThem) {
  oxe::test::ProgramDirectory dir("vzrun_agree");
  std::filesystem::create_directory(dir.path() / "app");
  dir.Write("tw.oxe", "function r = tw(x)\n  r = 2 * x;\n");
  dir.Write("three.oxl", "function r = three\n  r = 3;\n");
  dir.Write("app/app.vz", "title \"a\"\ninit fprintf('%d %d\\n', tw(4), beside(1))\n");
  dir.Write("app/beside.oxe", "function r = beside(x)\n  r = x + 10;\n");
  // The current directory comes first.
  dir.Write("app/tw.oxe", "function r = tw(x)\n  r = -1;\n");
  const struct {
    const char* runner;
    std::vector<std::string> arguments;
    const char* out;
  } cases[] = {
      {OXE_RUNNER, {"-e", "fprintf('%d\\n', tw(3))"}, "6\n"},
      {VZRUN, {"-e", "fprintf('%d\\n', tw(3))"}, "6\n"},
      {VZRUN, {"-e", "use three; fprintf('%d\\n', three())"}, "3\n"},
      {VZRUN, {"app/app.vz"}, "8 11\n"},
      {VZRUN, {"app/app.vz", "-e", "fprintf('%d\\n', beside(tw(1)))"}, "8 11\n12\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = dir.Run(c.runner, c.arguments, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << c.arguments.back() << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.arguments.back();
    EXPECT_EQ(outcome.err, "") << c.arguments.back();
  }
  // A data file's VZ file is never a function file of that name.
  dir.Write("d.vzd", "%VZ app.vz\r\n\r\n");
  dir.Write("app.oxe", "function r = app\n  r = 1;\n");
  const Outcome data = dir.Run(VZRUN, {"d.vzd"}, dir.path());
  EXPECT_EQ(data.exitCode, 1);
  EXPECT_NE(data.err.find("vzrun: "), std::string::npos) << data.err;
}

// An event that has nothing to act on says so and makes the status 1:
// options are run in their order, so `--png` before the `-e` that makes a
// figure has no figure yet.
TEST(VzrunRunnerAgreement, AnEventWithNothingToActOnIsAFailure) {
  const struct {
    std::vector<std::string> arguments;
    const char* err;
  } cases[] = {
      {{"--png", "pictures", "-e", "plot(1:3)"}, "vzrun: --png pictures: no figure to paint\n"},
      {{"-e", "disp(1)", "--key", "a"}, "vzrun: --key a: no application or figure to act on\n"},
      {{"-e", "disp(1)", "--idle", "2"}, "vzrun: --idle 2: no application or figure to act on\n"},
      {{"-e", "disp(1)", "--menus"}, "vzrun: --menus: no application or figure to act on\n"},
      {{"-e", "figure", "--click", "3,4"}, "vzrun: --click 3,4: no application to act on\n"},
  };
  for (const auto& c : cases) {
    oxe::test::ProgramDirectory dir("vzrun_agree");
    const Outcome outcome = dir.Run(VZRUN, c.arguments, dir.path());
    EXPECT_EQ(outcome.exitCode, 1) << c.err;
    EXPECT_EQ(outcome.err, c.err);
  }
  // In the order that makes the figure first, the picture is painted.
  oxe::test::ProgramDirectory dir("vzrun_agree");
  const Outcome painted = dir.Run(VZRUN, {"-e", "plot(1:3)", "--png", "pictures"}, dir.path());
  EXPECT_EQ(painted.exitCode, 0) << painted.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "pictures" / "0.png"));
}

}  // namespace
