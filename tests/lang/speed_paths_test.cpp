// The loop's fast paths for scalar code: loads and stores of real scalars,
// + - * / and comparisons on them, a comparison fused with the conditional
// jump after it, the range step of a for loop. Every case that is not the
// plain one must take the general path and behave as it always did, and the
// frame the fast paths find the variables in must follow calls, returns,
// clears and globals. Each case runs in a fresh engine (and, under stress
// mode, in the smallest block, moved at every growth).
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;
using test::TestEngine;

void AddSpeedPathFunctions(TestEngine& engine) {
  engine.addFunctionSource("sq", "function y = sq(x)\n  y = x * x;\n");
  engine.addFunctionSource("fib",
                           "function r = fib(n)\n  if n < 2\n    r = n;\n  else\n"
                           "    r = fib(n-1) + fib(n-2);\n  end\n");
  engine.addFunctionSource("counter",
                           "function c = counter()\n  persistent n\n  if isempty(n), n = 0; end\n"
                           "  n = n + 1;\n  c = n;\n");
  engine.addFunctionSource("bump", "function bump()\n  global g\n  g = g + 100;\n");
}

TEST(SpeedPaths, ScalarLoopsGiveTheirResults) {
  const Case cases[] = {
      {"s = 0; for i = 1:5, s = s + i*2; end, s", "s =\n        30\n"},
      {"k = 0; while k < 5, k = k + 1; end, k", "k =\n         5\n"},
      {"k = 5; while k > 0, k = k - 1; end, k", "k =\n         0\n"},
      {"k = 0; while k <= 2.5, k = k + 0.5; end, k", "k =\n         3\n"},
      // A comparison whose answer is compared again is no condition yet.
      {"k = 3; while k >= 1 == 1, k = k - 1; end, k", "k =\n         0\n"},
      {"n = 0; for i = 1:6, if i == 2, n = n + 10; elseif i ~= 4, n = n + 1; end; end, n",
       "n =\n        14\n"},
      // Short-circuit operators keep their own instructions.
      {"n = 0; for i = 1:10, if i >= 3 && i ~= 5, n = n + 1; end; end, n", "n =\n         7\n"},
      {"k = 1; while k < 3 | 0, k = k + 1; end, k", "k =\n         3\n"},
      {"t = 0; for i = 1:3, for j = 1:i, t = t + j; end, end, t", "t =\n        10\n"},
      {"x = true; n = 0; while x, n = n + 1; x = n < 3; end, n", "n =\n         3\n"},
      {"s = 0; i = 0; while true, i = i + 1; if i > 4, break; end; if i == 2, continue; end; "
       "s = s + i; end, s",
       "s =\n         8\n"},
      {"a = 2; b = a .* 3 ./ 4 - 1", "b =\n       0.5\n"},
      {"y = -(3) + -(-2)", "y =\n        -1\n"},
      {"for i = 1:3, end, i", "i =\n         3\n"},
      {"for i = [1 2 3], s = i; end, s", "s =\n         3\n"},
  };
  test::RunLangCases(cases);
}

TEST(SpeedPaths, ValuesThatAreNotRealScalarsTakeTheGeneralPath) {
  const Case cases[] = {
      {"z = 1; for i = 1:3, z = z * (1 + 1i); end, z", "z =\n      -2 +      2j\n"},
      {"a = 'a'; b = a + 1", "b =\n        98\n"},
      {"s = 0; for i = 1:3, s = s + [i i]; end, s", "s =\n         6         6\n"},
      {"x = 1; y = x / 0, z = -x / 0, w = 0 / 0", "y =\n       inf\nz =\n      -inf\nw =\n       nan\n"},
      // NaN compares false, yet a NaN condition is true.
      {"if NaN < 1, disp(1), else, disp(2), end", "         2\n"},
      {"x = NaN; if x, disp('t'), else, disp('f'), end", "t\n"},
      {"c = (1 < 2) + 1", "c =\n         2\n"},
      {"x = 3; x(2) = 4; y = x + 1", "y =\n         4         5\n"},
      // A store over a scalar of another kind, and of a scalar over another kind.
      {"x = 3; x = 'abc'; x", "x =\nabc\n"},
      {"x = 'abc'; x = 3; x", "x =\n         3\n"},
      {"x = []; for i = 1:3, x(end+1) = i * 2; end, x", "x =\n         2         4         6\n"},
      {"for i = int8(1):int8(3), disp(class(i)), end", "int8\nint8\nint8\n"},
      {"s = 0; for i = 1:3, s = s + q; end", "", kUndefinedFunction, "Undefined function 'q'"},
      {"for i = 1:0, disp(i), end, i", "", kUndefinedVariable, "Undefined variable 'i'"},
  };
  test::RunLangCases(cases);
}

// The variables' frame is found again after calls and returns, globals
// (whose locals hold links, not values) are read and written through the
// shared value, and a cleared variable is undefined to the next load.
TEST(SpeedPaths, VariablesFollowFramesGlobalsAndClears) {
  const Case cases[] = {
      {"s = 0; for i = 1:4, s = s + sq(i); end, s", "s =\n        30\n"},
      {"s = 0; for i = 1:3, x = i; s = s + sq(x) + x; end, s", "s =\n        20\n"},
      {"fib(12)", "ans =\n       144\n"},
      {"for i = 1:3, c = counter(); end, c", "c =\n         3\n"},
      {"global g; g = 1; for i = 1:3, g = g + i; end, g", "g =\n         7\n"},
      {"global g; g = 1; for i = 1:2, bump(); g = g + 1; end, g", "g =\n       203\n"},
      {"x = 1; clear x; x = 2; x", "x =\n         2\n"},
      {"x = 1; for i = 1:3, x = x + 1; clear x; x = i; end, x", "x =\n         3\n"},
      {"x = 1; for i = 1:3, y = x + i; clear x; end", "", kUndefinedVariable, "Undefined variable 'x'"},
  };
  test::RunLangCases(cases, AddSpeedPathFunctions);
}

// A fused operator whose store is a local's first (the output of a fresh
// call) gives the local its block in place; a local that holds something
// else, a link to a global or persistent, or an input written "~" leaves the
// store to the general path, as before.
void AddFirstStoreFunctions(TestEngine& engine) {
  engine.addFunctionSource("inc", "function y = inc(x)\n  y = x + 1;\n");
  engine.addFunctionSource("twice", "function y = twice(a, b)\n  y = a * b;\n  y = y + y;\n");
  engine.addFunctionSource("named", "function y = named(x)\n  y = 'ab';\n  y = x - 1;\n");
  engine.addFunctionSource("glob", "function y = glob(x)\n  global y\n  y = x + 5;\n");
  engine.addFunctionSource("keep",
                           "function y = keep(x)\n  persistent t\n  if isempty(t), t = 0; end\n"
                           "  t = x + t;\n  y = t;\n");
  engine.addFunctionSource("skip", "function y = skip(~, x)\n  y = x / 2;\n");
  engine.addFunctionSource("none", "function y = none(x)\n  z = x + 1;\n");
}

TEST(SpeedPaths, AFusedFirstStoreIntoALocalGivesItsBlockOrFallsBack) {
  const Case cases[] = {
      {"s = 0; for i = 1:5, s = inc(s); end, s", "s =\n         5\n"},
      {"r = twice(3, 4)", "r =\n        24\n"},
      {"r = named(3)", "r =\n         2\n"},
      {"global y; y = 0; r = glob(2); disp([r y])", "         7         7\n"},
      {"for i = 1:3, r = keep(i); end, r", "r =\n         6\n"},
      {"r = skip(1, 8)", "r =\n         4\n"},
      {"r = none(1)", "", kUndefinedVariable, "'y'"},
      {"r = inc('a')", "r =\n        98\n"},
      {"r = inc([1 2])", "r =\n         2         3\n"},
  };
  test::RunLangCases(cases, AddFirstStoreFunctions);
}

}  // namespace
}  // namespace oxe
