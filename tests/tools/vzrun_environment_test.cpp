// The runners in the environments they meet: without a display the window
// says that one is needed instead of ending in the platform's abort, and a
// headless run writes on standard error only what the program writes,
// whatever the session variables.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/environment_scope.h"
#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;
using oxe::test::EnvironmentScope;

const char kApp[] = "title \"a\"\nfigure \"f\"\ndraw plot([0 1], [0 1])\n";

TEST(RunnerEnvironment, WithoutADisplayTheWindowSaysSo) {
  oxe::test::ProgramDirectory dir("vzrun_env");
  dir.Write("app.vz", kApp);
  const EnvironmentScope noDisplay({{"DISPLAY", std::nullopt},
                                    {"WAYLAND_DISPLAY", std::nullopt},
                                    {"QT_QPA_PLATFORM", std::nullopt},
                                    {"XDG_CONFIG_HOME", dir.path().string()},
                                    {"XDG_DATA_HOME", dir.path().string()}});
  const char kNeeded[] = ": the window needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n";
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {VZRUN, {"--window", "app.vz"}, std::string("vzrun") + kNeeded},
      {VZRUN, {"--window"}, std::string("vzrun") + kNeeded},
      {VZRUNTIME, {}, std::string("vzruntime") + kNeeded},
      {VZRUNTIME, {"--help", "x"}, std::string("vzruntime") + kNeeded},
  };
  for (const auto& c : cases) {
    const Outcome outcome = dir.Run(c.program, c.arguments, dir.path());
    EXPECT_EQ(outcome.exitCode, 2) << c.err;
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
  // Help needs no display.
  const Outcome help = dir.Run(VZRUNTIME, {"--help"}, dir.path());
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_EQ(help.out.rfind("usage: vzruntime\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  // A headless run needs none either.
  const Outcome headless = dir.Run(VZRUN, {"app.vz", "--png", "pictures"}, dir.path());
  EXPECT_EQ(headless.exitCode, 0) << headless.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "pictures" / "app.png"));
}

// A platform named in QT_QPA_PLATFORM is taken as it is: the offscreen one
// opens the window without any display.
TEST(RunnerEnvironment, ANamedPlatformNeedsNoDisplay) {
  oxe::test::ProgramDirectory dir("vzrun_env");
  dir.Write("app.vz", kApp);
  const EnvironmentScope offscreen({{"DISPLAY", std::nullopt},
                                    {"WAYLAND_DISPLAY", std::nullopt},
                                    {"QT_QPA_PLATFORM", "offscreen"},
                                    {"VZ_EXIT_AFTER_FIRST_PAINT", "1"},
                                    {"XDG_CONFIG_HOME", dir.path().string()},
                                    {"XDG_DATA_HOME", dir.path().string()}});
  const Outcome outcome = dir.Run(VZRUN, {"--window", "app.vz"}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
}

// Without XDG_RUNTIME_DIR (a run outside a desktop session) the headless
// runner still writes only what the program writes: its text, its pictures
// and the mouse on its picture.
TEST(RunnerEnvironment, HeadlessRunsWriteOnlyWhatTheProgramWrites) {
  oxe::test::ProgramDirectory dir("vzrun_env");
  dir.Write("app.vz", "title \"a\"\ninit fprintf('started\\n')\nfigure \"f\"\n"
                      "draw plot([0 1], [0 1]), text(0.5, 0.5, 'label')\n");
  const EnvironmentScope noSession({{"XDG_RUNTIME_DIR", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}});
  const struct {
    std::vector<std::string> arguments;
    const char* out;
    const char* err;
  } cases[] = {
      {{"-e", "disp(1)", "-e", "fprintf(2, 'own\\n')"}, "         1\n", "own\n"},
      {{"-e", "plot(1:3); title('t')", "--png", "pictures"}, "", ""},
      {{"app.vz", "--click", "10,10", "--png", "pictures"}, "started\n", ""},
  };
  for (const auto& c : cases) {
    const Outcome outcome = dir.Run(VZRUN, c.arguments, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err) << c.arguments.front();
  }
}

}  // namespace
