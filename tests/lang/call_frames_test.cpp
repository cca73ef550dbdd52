// Frames of user function calls. The common call (a function without
// varargin or namedargin, given at most its inputs by position) and the
// common return (the outputs asked for, each in a slot of its own) take a
// short path; every other call and return takes the general one. Both must
// give the same results and the same errors, in a fresh engine for each
// case (and, under stress mode, in the smallest block, moved at every
// growth).
#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "lang_cases.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;
using test::TestEngine;

void AddCallFrameFunctions(TestEngine& engine) {
  engine.addFunctionSource("two", "function [a, b] = two(x, y)\n  a = x;\n  b = y;\n");
  engine.addFunctionSource("cnt", "function r = cnt(a, b, c)\n  r = nargin;\n");
  engine.addFunctionSource("skip", "function r = skip(~, b)\n  r = b;\n");
  engine.addFunctionSource("half", "function [a, b] = half(x)\n  a = x;\n");
  engine.addFunctionSource("getg", "function g = getg()\n  global g\n");
  engine.addFunctionSource("ident", "function r = ident(x)\n  r = x;\n");
  engine.addFunctionSource("no", "function r = no()\n  r = nargout;\n");
  engine.addFunctionSource("vo", "function varargout = vo(n)\n  for k = 1:n, varargout{k} = k; end\n");
  engine.addFunctionSource("und", "function r = und(x)\n  if x, r = 1; end\n");
  engine.addFunctionSource("inc", "function y = inc(x)\n  y = x + 1;\n");
  engine.addFunctionSource("fib",
                           "function r = fib(n)\n  if n < 2\n    r = n;\n  else\n"
                           "    r = fib(n-1) + fib(n-2);\n  end\n");
}

TEST(CallFrames, PositionalCallsFillTheirInputs) {
  const Case cases[] = {
      {"[p, q] = two(1, 2)", "p =\n         1\nq =\n         2\n"},
      {"x = [cnt(), cnt(1), cnt(1, 2), cnt(1, 2, 3)]",
       "x =\n         0         1         2         3\n"},
      // An input written "~" takes no block; the next one still gets its value.
      {"x = skip(1, 2)", "x =\n         2\n"},
      // Arguments of different sizes: each payload is found below the next.
      {"[p, q] = two([1 2 3], 'ab'); p, q, x = cnt([1 2], 'xyz', {3})",
       "p =\n         1         2         3\nq =\nab\nx =\n         3\n"},
      {"m = ident([1 2; 3 4])", "m =\n         1         2\n         3         4\n"},
      {"s = ident('abc')", "s =\nabc\n"},
      {"c = ident({1, 'a'}); c{2}", "ans =\na\n"},
      {"x = no()", "x =\n         1\n"},
      {"no()", "ans =\n         0\n"},
      {"s = 0; for k = 1:100, s = inc(s); end, s", "s =\n       100\n"},
      {"x = fib(15)", "x =\n       610\n"},
      {"global g; g = 5; x = getg()", "x =\n         5\n"},
      {"[a, b] = vo(2)", "a =\n         1\nb =\n         2\n"},
  };
  test::RunLangCases(cases, AddCallFrameFunctions);
}

TEST(CallFrames, CallsAndReturnsThatFailReportAsBefore) {
  const Case cases[] = {
      {"cnt(1, 2, 3, 4)", "", kTooManyArgin, "Too many input arguments"},
      {"[p, q, r] = two(1, 2)", "", kTooManyArgout, "Too many output arguments"},
      {"p = two(7)", "", kUndefinedInputArgument, "Undefined input argument 'y' (two;3)"},
      {"x = ident()", "", kUndefinedInputArgument, "Undefined input argument 'x' (ident;2)"},
      {"[p, q] = half(1)", "", kUndefinedVariable, "Undefined variable 'b' (half;2)"},
      {"x = und(0)", "", kUndefinedVariable, "Undefined variable 'r' (und;2)"},
      // After a failed call the caller goes on with its variables intact.
      {"s = 4; try, cnt(1, 2, 3, 4); catch, end; s = inc(s)", "s =\n         5\n"},
  };
  test::RunLangCases(cases, AddCallFrameFunctions);
}

// Returns of one result: from the output's own block, asked for by a
// builtin that is to run again, from an output that links to a global or a
// persistent, from a function with many locals, with no result asked for
// and from an output never set, each with its result or error.
void AddReturnFunctions(TestEngine& engine) {
  AddCallFrameFunctions(engine);
  engine.addFunctionSource("gout", "function g = gout(x)\n  global g\n  g = x * 2;\n");
  engine.addFunctionSource("pout",
                           "function p = pout(x)\n  persistent p\n  if isempty(p), p = 0; end\n"
                           "  p = p + x;\n");
  std::string many = "function r = many(x)\n";
  for (int i = 0; i < 40; ++i) many += "  v" + std::to_string(i) + " = x + " + std::to_string(i) + ";\n";
  many += "  r = v39;\n";
  engine.addFunctionSource("many", many);
  engine.addFunctionSource("quiet", "function r = quiet(x)\n  r = x;\n  disp(x);\n");
}

TEST(CallFrames, OneResultReturnsFromEveryKindOfOutput) {
  const Case cases[] = {
      {"x = inc(inc(1))", "x =\n         3\n"},
      {"inc(4)", "ans =\n         5\n"},
      {"m = ident([1 2; 3 4]); m(2, 1)", "ans =\n         3\n"},
      {"global g; x = gout(4); disp([x g])", "         8         8\n"},
      {"for k = 1:3, x = pout(k); end, x", "x =\n         6\n"},
      {"x = many(1)", "x =\n        40\n"},
      {"quiet(7);", "         7\n"},
      {"x = arrayfun(@inc, [1 2 3])", "x =\n         2         3         4\n"},
      {"c = cellfun(@ident, {1, 2})", "c =\n         1         2\n"},
      {"und(0)", ""},
      {"x = und(0)", "", kUndefinedVariable, "Undefined variable 'r' (und;2)"},
      {"[a, b] = vo(2); a + b", "ans =\n         3\n"},
  };
  test::RunLangCases(cases, AddReturnFunctions);
}

}  // namespace
}  // namespace oxe
