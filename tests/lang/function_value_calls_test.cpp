// Calls of function values inside loops, run by the replayed loop without
// frames beside the same calls run by the instructions: every table runs
// with frameless calls on and off and must write the same text and end with
// the same status. The cases sit where a replayed call of a value must hand
// over to the instructions: a value that carries bound values, a handle to
// a named function, a variable given another value between two entries of
// the loop or inside it, more arguments than the value takes or fewer,
// more outputs, errors raised inside the value, and calls through feval,
// cellfun and arrayfun.
#include <gtest/gtest.h>

#include <string>

#include "engine/vm/scalar_calls.h"
#include "engine/status.h"
#include "frameless_calls.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;
using test::TestEngine;

void AddValueCallFunctions(TestEngine& engine) {
  static const char* const kFunctions[][2] = {
      {"inc", "function y = inc(x)\n  y = x + 1;\n"},
      // Recursion through a handle to itself.
      {"viah", "function r = viah(n)\n  if n < 1\n    r = 0;\n  else\n    h = @viah;\n    r = h(n - 1) + 2;\n  end\n"},
      // A value called in a function's own loop.
      {"loopval", "function s = loopval(n)\n  f = @(x) x * x;\n  s = 0;\n  for i = 1:n\n    s = s + f(i);\n  end\n"},
  };
  for (const auto& function : kFunctions) engine.addFunctionSource(function[0], function[1]);
}

// Runs the table with frameless calls, then without.
template <size_t N>
void RunValueCallsBothWays(const Case (&cases)[N]) {
  test::RunWithFramelessCallsAndWithout(cases, &AddValueCallFunctions);
}

TEST(FunctionValueCalls, ResultsAsTheInstructionsGiveThem) {
  const Case cases[] = {
      {"f = @(x) x*2; s = 0; for i = 1:5, s = s + f(i); end, s", "s =\n        30\n"},
      {"g = @(a, b) a - b*3; s = 0; for i = 1:4, s = s + g(i, 2); end, s", "s =\n       -14\n"},
      // Past many polls.
      {"f = @(x) x*2; s = 0; for i = 1:30000, s = s + f(i); end, s", "s =\n 900030000\n"},
      // A value calling a scalar function by name.
      {"f = @(x) inc(x) * 2; s = 0; for i = 1:3, s = s + f(i); end, s", "s =\n        18\n"},
      {"f = @(x) 1 / x; s = 0; for i = 0:2, s = s + f(i); end, s", "s =\n       inf\n"},
      // Two calls in one statement, a call on an element and an element
      // beside it.
      {"f = @(x) x*2; s = 0; for i = 1:3, s = s + f(i) + f(i + 1); end, s", "s =\n        30\n"},
      {"f = @(x) x*2; g = [1 2 3]; s = 0; for i = 1:3, s = s + g(i) * f(g(i)); end, s", "s =\n        28\n"},
      // Fewer arguments than the value takes: the one left out is never read.
      {"f = @(x, y) x * 2; s = 0; for i = 1:3, s = s + f(i); end, s", "s =\n        12\n"},
      {"s = loopval(4)", "s =\n        30\n"},
  };
  RunValueCallsBothWays(cases);
}

TEST(FunctionValueCalls, ValuesTheInstructionsCall) {
  const Case cases[] = {
      // A bound value, a handle to a named function, a recursion through one.
      {"k = 3; f = @(x) x + k; s = 0; for i = 1:4, s = s + f(i); end, s", "s =\n        22\n"},
      {"h = @inc; s = 0; for i = 1:5, s = h(s); end, s", "s =\n         5\n"},
      {"s = 0; for i = 1:3, s = s + viah(i); end, s", "s =\n        12\n"},
      // A value whose body is no scalar arithmetic, with a complex result.
      {"f = @(x) sqrt(x) - x; s = 0; for i = -2:1, s = s + f(i); end, s", "s =\n       3 + 2.4142j\n"},
      // feval, cellfun and arrayfun.
      {"f = @(x) x*2; s = 0; for i = 1:3, s = s + feval(f, i); end, s", "s =\n        12\n"},
      {"f = @(x) x*2; r = cellfun(f, {1, 2, 3}), q = arrayfun(f, 1:3)",
       "r =\n         2         4         6\nq =\n         2         4         6\n"},
  };
  RunValueCallsBothWays(cases);
}

// The variable a loop calls is given another value: between two entries of
// the loop (another value, or a matrix whose elements the loop then reads,
// or the other way round) and inside it.
TEST(FunctionValueCalls, AVariableGivenAnotherValue) {
  const Case cases[] = {
      {"s = 0; f = @(x) x*2; for k = 1:2, if k == 2, f = @(x) x + 100; end, for i = 1:3, s = s + f(i); end, end, s",
       "s =\n       318\n"},
      {"s = 0; f = @(x) x*2; for k = 1:2, if k == 2, f = [10 20 30]; end, for i = 1:3, s = s + f(i); end, end, s",
       "s =\n        72\n"},
      {"s = 0; f = [10 20 30]; for k = 1:2, if k == 2, f = @(x) x*2; end, for i = 1:3, s = s + f(i); end, end, s",
       "s =\n        72\n"},
      {"s = 0; f = @(x) x*2; for i = 1:4, s = s + f(i); if i == 2, f = @(x) x + 100; end, end, s",
       "s =\n       213\n"},
  };
  RunValueCallsBothWays(cases);
}

TEST(FunctionValueCalls, ErrorsAsTheInstructionsReportThem) {
  const Case cases[] = {
      {"f = @(x) x * 2; s = 0; for i = 1:3, s = s + f(i, 1); end, s", "", kTooManyArgin,
       "Too many input arguments"},
      {"f = @(x) x * 2; for i = 1:2, [a, b] = f(i); end", "", kTooManyArgout, "Too many output arguments"},
      {"f = @(x, y) x + y; s = 0; for i = 1:3, s = s + f(i); end, s", "", kUndefinedInputArgument,
       "Undefined input argument 'y' ((inline);1)"},
      {"f = @(x) x(2); s = 0; for i = 1:3, s = s + f(i); end, s", "", kIndexOutOfRange,
       "Index out of range (2) for variable 'x' ((inline);1)"},
      {"f = @(x) nosuchthing(x) + x; s = 0; for i = 1:3, s = s + f(i); end, s", "", kUndefinedFunction,
       "Undefined function 'nosuchthing' ((inline);1)"},
      {"f = @(x) x*2; s = 0; for i = 1:3, s = s + f(end); end, s", "", kWrongVarType,
       "Wrong type for variable 'f'"},
  };
  RunValueCallsBothWays(cases);
}

}  // namespace
}  // namespace oxe
