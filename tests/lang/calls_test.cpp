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

void AddSources(test::TestEngine& engine) {
  engine.addFunctionSource("sq", "function y = sq(x)\n  y = x * x;\n");
  engine.addFunctionSource("swap", "function [c, d] = swap(a, b)\n  c = b;\n  d = a;\n");
  engine.addFunctionSource("nargs", "function n = nargs(varargin)\n  n = length(varargin);\n");
  engine.addLibrarySource("lib", "function r = fromlib(x)\n  r = hidden(x) * 2;\nprivate\n"
                                 "function r = hidden(x)\n  r = x + 1;\n");
}

#define RUN_CASES(cases) test::RunLangCases(cases, &AddSources)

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

}  // namespace
}  // namespace oxe
