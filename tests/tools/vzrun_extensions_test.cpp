// Extension libraries as applications see them: the example extensions in
// "VZRuntimeExt" beside vzrun, named by an application's `extension`
// statement and called from its command lines, and a packed application
// that lists one, restored beside the folder and refused without it, also
// when packed after the window's runtime.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

const char kDemoApp[] =
    "extension \"vzdemo\"\n"
    "extension \"vzdemo1\"\n"
    "variable x\n"
    "init fprintf('init %g\\n', demo_add(1, 2))\n";

// One run, each line a command line in the application's figure; a line
// that fails says so and the run goes on.
TEST(VzrunExtensions, TheExamplesAnswerAnApplicationsCalls) {
  const struct {
    const char* line;
    const char* out;  // what the line prints
    const char* err;  // or the message it fails with
  } kLines[] = {
      {"fprintf('%g\\n', demo_add(2, 3))", "5\n", nullptr},
      {"fprintf('%g %g\\n', demo_add(int8(-5), 0.5), demo_add(true, single(2)))", "-4.5 3\n", nullptr},
      {"demo_add([1 2], 1)", "", "Non-scalar argument"},
      {"demo_add({1}, 1)", "", "Wrong type"},
      // Called round after round in a replayed loop, and failing there.
      {"s = 0; for k = 1:1000, s = demo_add(s, k); end; fprintf('%g\\n', s)", "500500\n", nullptr},
      {"s = 0; for k = 1:1000, s = demo_add(s, k); if k == 900, s = {s}; end, end", "", "Wrong type"},
      // Three pushed: as many kept as asked for, the first pushed first;
      // the top one is the first output.
      {"fprintf('%g\\n', demo_three())", "1\n", nullptr},
      {"[a, b] = demo_three(); fprintf('%g %g\\n', a, b)", "2 1\n", nullptr},
      {"s = demo_opts(); fprintf('%.4f %d\\n', s.Tol, s.MaxIter)", "0.0010 100\n", nullptr},
      {"s = demo_opts('Tol', 1e-6); fprintf('%d %d\\n', s.Tol == 1e-6, s.MaxIter)", "1 100\n", nullptr},
      {"s = demo_opts(struct('Tol', 1), 'MaxIter', 7); fprintf('%g %g\\n', s.Tol, s.MaxIter)", "1 7\n", nullptr},
      {"demo_opts('Speed', 1)", "", "Unknown option"},
      // Suspended until vzrun hands over a line of its standard input.
      {"z = demo_line(); fprintf('%s\\n', z)", "got a line of text\n", nullptr},
      {"draw(1)", "", "Wrong type"},
      {"fprintf('%g\\n', demo1_twice(21))", "42\n", nullptr},
  };
  oxe::test::ProgramDirectory dir("vzrun_ext");
  dir.Write("demo.vz", kDemoApp);
  std::vector<std::string> arguments = {"demo.vz"};
  std::string out = "init 3\n";
  std::vector<std::string> messages;
  for (const auto& line : kLines) {
    arguments.push_back("-e");
    arguments.push_back(line.line);
    out += line.out;
    if (line.err != nullptr) messages.push_back(line.err);
  }
  const Outcome outcome = dir.Run(VZRUN, arguments, dir.path(), "a line of text\n");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, out);
  size_t at = 0;
  for (const std::string& message : messages) {
    at = outcome.err.find(message, at);
    EXPECT_NE(at, std::string::npos) << message << "\n" << outcome.err;
  }
}

// Calls without arguments inside the application's own functions: from its
// init handler, a key handler and command lines, one of them waiting for a
// line of standard input. Nothing below the call's frame is taken for the
// call's own state.
TEST(VzrunExtensions, CallsWithoutArgumentsWorkInsideApplicationFunctions) {
  oxe::test::ProgramDirectory dir("vzrun_ext");
  dir.Write("z.vz",
            "extension \"vzdemo\"\nvariable a\n"
            "functions {@\n"
            "function y = three()\n  y = demo_three();\nendfunction\n"
            "function report(a)\n  s = demo_opts;\n  fprintf('key %g %g\\n', a, s.MaxIter);\nendfunction\n"
            "function y = line()\n  y = demo_line();\nendfunction\n"
            "function [p, q] = two()\n  [p, q] = demo_three();\nendfunction\n"
            "@}\n"
            "init a = three\n"
            "keydown \"k\" report(a)\n");
  const Outcome outcome = dir.Run(VZRUN,
                                  {"z.vz", "--key", "k", "-e", "fprintf('%g\\n', three())", "-e",
                                   "[p, q] = two(); fprintf('%g %g\\n', p, q)", "-e", "fprintf('%s\\n', line())"},
                                  dir.path(), "a line\n");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "key 1 100\n1\n2 1\ngot a line\n");
  // Nothing but the notes of the block's growth (stress mode).
  for (size_t at = 0; at < outcome.err.size(); at = outcome.err.find('\n', at) + 1)
    EXPECT_EQ(outcome.err.compare(at, 18, "VZ memory expanded"), 0) << outcome.err;
}

TEST(VzrunExtensions, AnApplicationNamingAMissingExtensionIsRefused) {
  oxe::test::ProgramDirectory dir("vzrun_ext");
  dir.Write("missing.vz", "extension \"nosuchextension\"\nvariable x\ninit x = 1\n");
  const Outcome outcome = dir.Run(VZRUN, {"missing.vz"}, dir.path());
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("Initialization error"), std::string::npos) << outcome.err;
}

TEST(VzrunExtensions, APackedApplicationRestoresOnlyBesideItsExtensions) {
  oxe::test::ProgramDirectory dir("vzpack_ext");
  // The restore handler's call goes by the record's position.
  dir.Write("demo.vz",
            "extension \"vzdemo\"\nvariable x\ninit x = demo_add(1, 2)\n"
            "restore fprintf('%g\\n', demo_add(x, 1))\n");
  const Outcome packed = dir.Run(VZPACK, {"demo.vz", "-o", "demo"}, dir.path());
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  const std::filesystem::path program = dir.path() / "demo";

  const Outcome without = dir.Run(program.c_str(), {}, dir.path());
  EXPECT_EQ(without.exitCode, 1);
  EXPECT_EQ(without.out, "");
  EXPECT_EQ(without.err.rfind("vzrun: no application could be restored from this executable: ", 0), 0u)
      << without.err;

  const std::filesystem::path examples = std::filesystem::path(VZRUN).parent_path() / "VZRuntimeExt";
  std::filesystem::create_directory(dir.path() / "VZRuntimeExt");
  std::filesystem::copy_file(examples / "vzdemo.so", dir.path() / "VZRuntimeExt" / "vzdemo.so");
  const Outcome beside = dir.Run(program.c_str(), {}, dir.path());
  EXPECT_EQ(beside.exitCode, 0) << beside.err;
  EXPECT_EQ(beside.out, "4\n");
}

// The window's runtime restores the image as vzrun does: the listed
// extension is loaded from beside the packed program before the image's
// calls by position run (the restore handler's and the first paint's). A
// refused image would leave it asking for another executable in the Open
// dialog, which no test can answer from outside: the run is bounded.
TEST(VzrunExtensions, APackedWindowApplicationRestoresBesideItsExtensions) {
  oxe::test::ProgramDirectory dir("vzpack_ext_window");
  dir.Write("demo.vz",
            "extension \"vzdemo\"\nvariable x\ninit x = demo_add(1, 2)\nrestore x = demo_add(x, 1)\n"
            "figure \"Sum\"\ndraw plot(demo_add(x, 1), 1, 'ro')\n");
  const Outcome packed = dir.Run(VZPACK, {"demo.vz", "-o", "demo", "--window"}, dir.path());
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  const std::filesystem::path examples = std::filesystem::path(VZRUN).parent_path() / "VZRuntimeExt";
  std::filesystem::create_directory(dir.path() / "VZRuntimeExt");
  std::filesystem::copy_file(examples / "vzdemo.so", dir.path() / "VZRuntimeExt" / "vzdemo.so");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("VZ_EXIT_AFTER_FIRST_PAINT", "1", 1);
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  const std::string program = (dir.path() / "demo").string();
  const Outcome run = dir.Run("/usr/bin/timeout", {"60", program}, dir.path());
  unsetenv("VZ_EXIT_AFTER_FIRST_PAINT");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("demo_add"), std::string::npos) << run.err;
}

}  // namespace
