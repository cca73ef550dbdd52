// The runner's debugger, profiler and help: each case writes its files to a
// fresh temporary directory, runs the built runner on main.oxe with the
// given standard input and compares what it printed and its exit status.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

// The functions every case can call; each case runs main.oxe with its input.
class DebuggerDirectory : public oxe::test::ProgramDirectory {
 public:
  DebuggerDirectory() : oxe::test::ProgramDirectory("oxe_debugger") {
    Write("f.oxe", "function y = f(x)\n  a = x + 1;\n  b = g(a);\n  y = b * 2;\n");
    Write("g.oxe", "function r = g(v)\n  r = v * 10;\n");
  }
  Outcome Run(const std::string& main, const std::string& input) {
    // Must come before the run, since the runner is given this file's path; a second call on the
    // same directory replaces the program.
    Write("main.oxe", main);
    return oxe::test::ProgramDirectory::Run(OXE_RUNNER, {MainPath()}, path(), input);
  }
};

using Case = oxe::test::RunnerCase;

const Case kDebuggerCases[] = {
    {"a report before any profiling", "profiler('report')", 0, "No profile data is available.\n", ""},
    {"a command with a further argument", "profiler('on', 1)", 1, "", "Too many input arguments"},
    {"function without its name", "profiler('function')", 1, "", "Too few input arguments"},
    {"no command", "profiler(5)", 1, "", "Wrong type"},
    {"help without a topic", "help", 0,
     "Type \"help fn\" to get help on function fn or \"help 'op'\" to get help on operator op.\n"
     "Type \"lookfor str\" to get a list of functions whose short description contains \"str\".\n",
     ""},
    {"help of an unknown topic", "help nosuchthing", 0, "Sorry, no help about nosuchthing\n", ""},
    {"breakpoints set and listed", "dbbreak('f', 3); dbbreak g; dbbreaks", 0, "f;3\ng;0\n", ""},
    {"the interrupt key with a line", "dbbreak('-interrupt', 3)", 1, "", "Too many input arguments"},
    {"a step in no direction", "dbstep('sideways')", 1, "", "Unknown option"},
};

TEST(OxeDebugger, Commands) {
  for (const Case& c : kDebuggerCases) {
    SCOPED_TRACE(c.what);
    DebuggerDirectory dir;
    const Outcome outcome = dir.Run(c.main, "");
    oxe::test::ExpectOutcome(outcome, c);
  }
}

TEST(OxeDebugger, ABreakpointStopsAndStandardInputResumes) {
  DebuggerDirectory dir;
  const Outcome outcome = dir.Run("dbbreak('f', 3);\ny = f(1)\ndisp('done')", "disp(a)\ndbresume\n");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "<f:3>   b = g(a);\n");
  EXPECT_EQ(outcome.out, "         2\ny =\n        40\ndone\n");
}

TEST(OxeDebugger, EmptyLinesStepAndErrorsKeepTheStop) {
  DebuggerDirectory dir;
  const Outcome outcome = dir.Run("dbbreak('f');\ny = f(1)", "\nnosuchname\n\ndbresume\n");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  // Searched for in pieces because the wording of the error between the stops is not fixed here.
  EXPECT_NE(outcome.err.find("<f:2>   a = x + 1;\n<f:3>   b = g(a);\n"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("nosuchname"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("<f:4>   y = b * 2;\n"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "y =\n        40\n");
}

TEST(OxeDebugger, TheEndOfInputAbandonsTheStoppedRun) {
  DebuggerDirectory dir;
  // The one input line lists the frames, innermost first. Input then ends with g still stopped, so
  // neither y nor the last disp prints.
  const Outcome outcome = dir.Run("dbbreak('g');\ny = f(1)\ndisp('not reached')", "dbframes\n");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "g;2\nf;3\n");
}

TEST(OxeDebugger, AProfileReportInTheDefaultFormat) {
  DebuggerDirectory dir;
  // The semicolon after f(k) keeps the 200 results off standard output, which must hold the report
  // alone.
  const Outcome outcome =
      dir.Run("profiler('f');\nfor k = 1:200, y = f(k); end\nprofiler('report')", "");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  // Times differ between runs, so only their shape is matched: digits, a point, three decimals,
  // then seven arbitrary characters before the source line.
  const std::regex report(
      "   1 +[0-9]+\\.[0-9]{3}.{6}. function y = f\\(x\\)\n"
      "   2 +[0-9]+\\.[0-9]{3}.{6}.   a = x \\+ 1;\n"
      "   3 +[0-9]+\\.[0-9]{3}.{6}.   b = g\\(a\\);\n"
      "   4 +[0-9]+\\.[0-9]{3}.{6}.   y = b \\* 2;\n\n");
  // The whole output has to match, so a listing of g or any further text would fail.
  EXPECT_TRUE(std::regex_match(outcome.out, report)) << outcome.out;
}

}  // namespace
