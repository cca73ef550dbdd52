// Calls by name and by value as a program meets them: feval and builtin with
// names, function files and libraries served from memory by the test host,
// and the errors of calls that find nothing. Each case runs in a fresh
// engine that holds the same sources.
#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;

void AddCallSources(test::TestEngine& engine) {
  engine.addFunctionSource("sq", "function y = sq(x)\n  y = x * x;\n");
  engine.addFunctionSource("swap", "function [c, d] = swap(a, b)\n  c = b;\n  d = a;\n");
  engine.addFunctionSource("nargs", "function n = nargs(varargin)\n  n = length(varargin);\n");
  engine.addLibrarySource("lib", "function r = fromlib(x)\n  r = hidden(x) * 2;\nprivate\n"
                                 "function r = hidden(x)\n  r = x + 1;\n");
  // A private function named like the builtin sec.
  engine.addLibrarySource("trig", "function r = usesec(x)\n  r = sec(x);\n"
                                  "function r = fevalsec(x)\n  r = feval('sec', x);\n"
                                  "function r = anonsec(x)\n  f = @(y) sec(y);\n  r = f(x);\n"
                                  "private\nfunction r = sec(x)\n  r = 42;\n");
  engine.addFunctionSource("filesec", "function r = filesec(x)\n  r = sec(x);\n");
}

#define RUN_CASES(cases) test::RunLangCases(cases, &AddCallSources)

TEST(Calls, FevalCallsByName) {
  const Case cases[] = {
      {"x = feval('sq', 3)", "x =\n         9\n"},
      {"[p, q] = feval('swap', 1, 2); disp(p); disp(q)", "         2\n         1\n"},
      {"x = feval('nargs', 1, 'a', {})", "x =\n         3\n"},
      {"x = feval('nargs')", "x =\n         0\n"},
      {"x = feval('fromlib', 1)", "", 121, "Undefined function 'fromlib'"},
      {"use lib\nx = feval('fromlib', 1)", "x =\n         4\n"},
      {"use lib\nx = feval('hidden', 1)", "", 121, "Undefined function 'hidden'"},
      {"f = 'sq'; x = feval(f, feval(f, 2))", "x =\n        16\n"},
      {"x = feval('size', ones(2, 3))", "x =\n         2         3\n"},
      {"c = {'sq'}; x = feval(c{1}, 5)", "x =\n        25\n"},
      // Function definitions of the command line are found too.
      {"function y = g(x)\ny = 2 * x;\nendfunction\nx = feval('g', 4)", "x =\n         8\n"},
  };
  RUN_CASES(cases);
}

TEST(Calls, FevalRefusals) {
  const Case cases[] = {
      {"feval()", "", 125, "Too few input arguments"},
      {"feval('nosuch', 1)", "", 121, "Undefined function"},
      {"feval('', 1)", "", 211, "Null name"},
      {"feval(3, 1)", "", 46, "Wrong type"},
      {"feval('../sq', 2)", "", 121, "Undefined function"},
      {"feval('sq.oxe', 2)", "", 121, "Undefined function"},
      {"x = feval('sq', 1, 2)", "", 124, "Too many input arguments"},
  };
  RUN_CASES(cases);
}

TEST(Calls, BuiltinSkipsUserFunctions) {
  const Case cases[] = {
      {"builtin('disp', 2)", "         2\n"},
      {"x = builtin('size', ones(4, 1))", "x =\n         4         1\n"},
      {"builtin('sq', 2)", "", 121, "Undefined function 'sq'"},
      {"builtin()", "", 125, "Too few input arguments"},
  };
  RUN_CASES(cases);
}

// A private function is found by name only from its own library, and there
// before a builtin of its name; everywhere else the builtin answers.
TEST(Calls, PrivateFunctionsComeBeforeBuiltinsInTheirOwnLibrary) {
  const Case cases[] = {
      {"use trig\ndisp(usesec(0))", "        42\n"},
      {"use trig\ndisp(fevalsec(0))", "        42\n"},
      {"use trig\ndisp(anonsec(0))", "        42\n"},
      {"use trig\ndisp(sec(0))", "         1\n"},
      {"use trig\ndisp(feval('sec', 0))", "         1\n"},
      {"use trig\ndisp(filesec(0))", "         1\n"},
      // The command line's own private function: its functions see it, the
      // command line does not.
      {"function r = clisec(x)\n  r = sec(x);\nendfunction\nprivate\n"
       "function r = sec(x)\n  r = 42;\nendfunction\npublic\ndisp(clisec(0)); disp(sec(0))",
       "        42\n         1\n"},
  };
  RUN_CASES(cases);
}

// Function files belong to the root library, which command lines run in;
// definitions of the command line go to a library that the root library
// uses. The root's own functions are searched first, so a function file
// already registered comes before a command-line function of its name, and
// the command line's own functions reach theirs.
TEST(Calls, ARegisteredFunctionFileComesBeforeACommandLineFunction) {
  const Case cases[] = {
      {"function y = sq(x)\n  y = 100;\nendfunction\ndisp(sq(3))", "       100\n"},
  };
  RUN_CASES(cases);
  test::TestEngine engine;
  AddCallSources(engine);
  test::OxeSession session(engine);
  const char* steps[][2] = {
      {"disp(sq(3))", "         9\n"},
      {"function y = sq(x)\n  y = 100;\nendfunction\nfunction r = viacli(x)\n  r = sq(x);\n"
       "endfunction\ndisp(sq(3)); disp(viacli(3)); disp(feval('sq', 3))",
       "         9\n       100\n         9\n"},
  };
  for (const auto& step : steps) {
    const test::OxeOutcome run = session.Run(step[0]);
    EXPECT_EQ(run.status, kOk) << step[0] << "\n" << run.err;
    EXPECT_EQ(run.out, step[1]) << step[0];
  }
}

// A command line that fails past its use directives has named their
// libraries all the same: they are read with it, and the next command line
// meets no failure of a library it never named (it was told that a library
// no source holds could not be found).
TEST(Calls, ACommandLineFailingPastItsUseDirectivesReadsTheirLibraries) {
  // Each session's command lines in turn; what descriptor 2 receives whole.
  const Case sessions[][2] = {
      {{"use nosuch\ndefine.", "", kLibraryNotFound, "Library not found 'nosuch'\n"},
       {"z = 3; disp(z)", "         3\n"}},
      {{"use lib, nosuch\nfunction (", "", kLibraryNotFound, "Library not found 'nosuch'\n"},
       {"disp(1 + 1)", "         2\n"}},
      // A library that is there is read, and the text's own failure stands.
      {{"use lib\ndefine.", "", kBadDefinition, "Bad definition (2)\n"},
       {"use lib\ndisp(fromlib(1))", "         4\n"}},
  };
  for (const auto& steps : sessions) {
    test::TestEngine engine;
    AddCallSources(engine);
    test::OxeSession session(engine);
    for (const Case& step : steps) {
      const test::OxeOutcome run = session.Run(step.text);
      EXPECT_EQ(run.status, step.status) << step.text << "\n" << run.err;
      EXPECT_EQ(run.out, step.out) << step.text;
      EXPECT_EQ(run.err, step.err) << step.text;
    }
  }
}

}  // namespace
}  // namespace oxe

#undef RUN_CASES
