// The debugger as a program and its user meet it: breakpoints set and
// listed, execution stopped at a line, stepped, resumed and abandoned,
// listings and traces of functions served from memory. Each command line
// runs in the session of one engine, as a host with a command line runs
// them one after another.
#include <gtest/gtest.h>

#include <string>

#include "compiler/debugger.h"
#include "engine/status.h"
#include "lang_cases.h"
#include "library/core_library_table.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;

constexpr const char* kF =
    "function y = f(x)\n"
    "  a = x + 1;\n"
    "  b = g(a);\n"
    "  y = b * 2;\n";
constexpr const char* kG =
    "function r = g(v)\n"
    "  r = v * 10;\n";
// Ten lines of statements after the header.
constexpr const char* kLong =
    "function s = long(n)\n"
    "  s = 0;\n  s = s + 1;\n  s = s + 2;\n  s = s + 3;\n  s = s + 4;\n"
    "  s = s + 5;\n  s = s + 6;\n  s = s + 7;\n  s = s + 8;\n  s = s + n;\n";

void PrepareEngine(test::TestEngine& engine) {
  engine.addFunctionSource("f", kF);
  engine.addFunctionSource("g", kG);
  engine.addFunctionSource("long", kLong);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, DebugToolsTable(), false); }), kOk);
}

#define RUN_CASES(cases) test::RunLangCases(cases, &PrepareEngine)

TEST(Debugger, Breakpoints) {
  const Case cases[] = {
      // Nine in a row: the list grows past its first eight pairs.
      {"for k = 1:9, dbbreak('long', k + 1); end; dbbreaks",
       "long;2\nlong;3\nlong;4\nlong;5\nlong;6\nlong;7\nlong;8\nlong;9\nlong;10\n"},
      // A line as a string of digits; no line is line 0, listed without it.
      {"dbbreak('f', '3'); dbbreak('g'); dbbreaks", "f;3\ng;0\n"},
      {"dbbreak('f', 2); dbbreak('g', 2); dbbreak('f', 3); dbbreaks('f')", "f;2\nf;3\n"},
      // By name and line: only that function's pairs of that line go.
      {"dbbreak('f', 2); dbbreak('g', 3); dbbreak('f', 3); dbbreak('f', 2); dbbreak('g', 2);"
       " dbunbreak('f', 2); dbbreaks",
       "g;3\nf;3\ng;2\n"},
      {"dbbreak('f', 4); dbbreak('f'); dbunbreak('f'); dbbreaks", "f;4\n"},
      {"dbbreak('f', 2); dbbreak('g'); dbunbreak; dbbreaks", ""},
      {"dbbreak('-interrupt'); dbbreak('f', 2); dbbreaks", "Interrupt key enters debugging mode\nf;2\n"},
      {"dbbreak('-interrupt'); dbunbreak('-interrupt'); dbbreaks", ""},
  };
  RUN_CASES(cases);
}

TEST(Debugger, BreakpointRefusals) {
  const Case cases[] = {
      {"dbbreak('-interrupt', 3)", "", kTooManyArgin, "Too many input arguments"},
      {"dbbreak('nosuch')", "", kUndefinedFunction, "Undefined function 'nosuch'"},
      {"dbbreak('')", "", kUndefinedFunction, "Empty function name"},
      {"dbbreak('sin')", "", kUndefinedFunction, "Cannot break native function"},
      {"dbbreak('f', 'x2')", "", kBadArg, "Bad argument"},
      {"dbbreak(3)", "", kWrongTypeBuiltin, "Wrong type"},
      {"dbbreaks('nosuch')", "", kUndefinedFunction, "Undefined function 'nosuch'"},
      {"dbbreak('f'); dbunbreak('nosuch', 1)", "", kUndefinedFunction, "Undefined function 'nosuch'"},
      {"dbstep('sideways')", "", kUnknownOption, "Unknown option"},
      {"dbframes('some')", "", kUnknownOption, "Unknown option"},
      {"dbtrace('maybe')", "", kUnknownOption, "Unknown option"},
      // Nothing is stopped.
      {"dbresume", "", kBadContext, "Bad context"},
      {"dbstep", "", kBadContext, "Bad context"},
  };
  RUN_CASES(cases);
}

TEST(Debugger, Listing) {
  const Case cases[] = {
      {"dbbreak('f', 3); dblist('f')",
       "     1 function y = f(x)\n     2   a = x + 1;\n #   3   b = g(a);\n     4   y = b * 2;\n"},
      // A breakpoint without a line marks the first line.
      {"dbbreak('g'); dblist('g')", " #   1 function r = g(v)\n     2   r = v * 10;\n"},
      {"s = dblist('g'); disp(s)", "function r = g(v)\n  r = v * 10;\n\n"},
      {"dblist('sin')", "", kUndefinedFunction, "No source code for native function"},
      {"dblist('g', 'f')", "", kTooManyArgin, "Too many input arguments"},
      {"dblist('g', tol=1)", "", kUnknownNamedArg, ""},
      // Nothing stopped and no name: nothing to list.
      {"dblist", ""},
  };
  RUN_CASES(cases);
}

TEST(Debugger, TraceGoesToDescriptorTwo) {
  test::TestEngine engine;
  PrepareEngine(engine);
  test::OxeSession session(engine);
  ASSERT_EQ(session.Run("dbtrace('ON')").status, kOk);
  EXPECT_EQ(engine.ctx()->debugStopFunction, kTraceEveryFunction);
  EXPECT_EQ(engine.ctx()->debugStopMode, 2);
  const test::OxeOutcome run = session.Run("y = g(2);");
  EXPECT_EQ(run.status, kOk);
  EXPECT_EQ(run.err, "g                   2   r = v * 10;\n");
  ASSERT_EQ(session.Run("dbtrace('f', 'on', 1)").status, kOk);
  const test::OxeOutcome traced = session.Run("y = f(2);");
  EXPECT_EQ(traced.out,
            "f                   2   a = x + 1;\n"
            "f                   3   b = g(a);\n"
            "f                   4   y = b * 2;\n");
  EXPECT_EQ(traced.err, "");
  ASSERT_EQ(session.Run("dbtrace(false)").status, kOk);
  EXPECT_EQ(session.Run("y = f(2);").out, "");
}

// A stop at a breakpoint, then the user's command lines one by one.
TEST(Debugger, StopStepResume) {
  test::TestEngine engine;
  PrepareEngine(engine);
  test::OxeSession session(engine);
  test::OxeOutcome run = session.Run("dbbreak('f', 3); y = f(1)");
  EXPECT_EQ(run.status, kDebugging);
  EXPECT_EQ(run.err, "<f:3>   b = g(a);\n");
  EXPECT_TRUE(IsSuspended(engine.ctx()));

  // The stopped function's variables are there; the position is known.
  run = session.Run("disp(a)");
  EXPECT_EQ(run.out, "         2\n");
  char where[64];
  int line = 0;
  EXPECT_EQ(GetBreakpoint(engine.ctx(), -1, true, where, sizeof where, &line), kOk);
  EXPECT_STREQ(where, "f;3");
  run = session.Run("dblist");
  EXPECT_EQ(run.out, "     1 function y = f(x)\n     2   a = x + 1;\n>#   3   b = g(a);\n     4   y = b * 2;\n");

  // An empty line steps over line 3.
  run = session.Run("");
  EXPECT_EQ(run.status, kDebugging);
  EXPECT_EQ(run.err, "<f:4>   y = b * 2;\n");

  run = session.Run("dbresume");
  EXPECT_EQ(run.status, kOk);
  EXPECT_EQ(run.out, "y =\n        40\n");
  EXPECT_FALSE(IsSuspended(engine.ctx()));
  EXPECT_EQ(GetBreakpoint(engine.ctx(), -1, true, where, sizeof where, &line), kBadArg);
}

TEST(Debugger, StepInAndOut) {
  test::TestEngine engine;
  PrepareEngine(engine);
  test::OxeSession session(engine);
  ASSERT_EQ(session.Run("dbbreak('f', 3); y = f(1)").status, kDebugging);
  test::OxeOutcome run = session.Run("dbstep('in')");
  EXPECT_EQ(run.status, kDebugging);
  EXPECT_EQ(run.err, "<g:2>   r = v * 10;\n");
  EXPECT_EQ(session.Run("dbframes").out, "g;2\nf;3\n");
  EXPECT_EQ(session.Run("r = dbframes; disp(r(2).name); disp(numel(r))").out, "f\n         2\n");
  run = session.Run("dbstep('out')");
  EXPECT_EQ(run.status, kDebugging);
  EXPECT_EQ(run.err, "<f:4>   y = b * 2;\n");
  EXPECT_EQ(session.Run("disp(b)").out, "        20\n");
  EXPECT_EQ(session.Run("dbresume").out, "y =\n        40\n");
}

TEST(Debugger, AbortAbandonsTheStoppedRun) {
  test::TestEngine engine;
  PrepareEngine(engine);
  test::OxeSession session(engine);
  ASSERT_EQ(session.Run("dbbreak('g'); y = f(1)").status, kDebugging);
  const test::OxeOutcome run = session.Run("dbabort");
  EXPECT_EQ(run.status, kOk);
  EXPECT_FALSE(IsSuspended(engine.ctx()));
  EXPECT_EQ(session.Run("exist('y')").out, "ans =\nfalse\n");
  // The breakpoint stays: the next call stops again.
  EXPECT_EQ(session.Run("z = g(1)").status, kDebugging);
}

TEST(Debugger, PauseStopsAtOnce) {
  test::TestEngine engine;
  PrepareEngine(engine);
  test::OxeSession session(engine);
  test::OxeOutcome run = session.Run("x = 1; dbpause; x = 2");
  EXPECT_EQ(run.status, kDebugging);
  EXPECT_EQ(session.Run("disp(x)").out, "         1\n");
  run = session.Run("dbresume");
  EXPECT_EQ(run.status, kOk);
  EXPECT_EQ(run.out, "x =\n         2\n");
}

}  // namespace
}  // namespace oxe

#undef RUN_CASES
