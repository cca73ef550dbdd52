// Loops whose body is scalar arithmetic on real variables are replayed as
// one decoded run after their first pass. Whatever the body meets on the
// way (a comparison answering NaN, a division by zero, a value that stops
// being a real scalar, a global, an error, a function's locals) it must give
// exactly what the instructions give one by one. Each case runs in a fresh
// engine (and, under stress mode, in the smallest block, moved at every
// growth).
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

using Case = test::LangCase;

TEST(ScalarLoops, ForAndWhileLoopsGiveTheirResults) {
  const Case cases[] = {
      {"s = 0; for i = 1:1000, s = s + i*2; end, s", "s =\n   1001000\n"},
      {"s = 0; for i = 10:-3:1, s = s * 10 + i; end, s", "s =\n     10741\n"},
      {"s = 0; for i = 1:10, for j = 1:10, s = s + i*j; end, end, s", "s =\n      3025\n"},
      {"x = 1; for i = 1:5, x = -x / 2; end, x", "x =\n -3.125e-2\n"},
      // Every comparison ending a while loop, each answer on both sides.
      {"k = 0; while k < 10, k = k + 1; end, k", "k =\n        10\n"},
      {"k = 10; while k > 0, k = k - 1; end, k", "k =\n         0\n"},
      {"k = 0; while k <= 10, k = k + 2; end, k", "k =\n        12\n"},
      {"k = 20; while k >= 10, k = k - 3; end, k", "k =\n         8\n"},
      {"k = 0; while k ~= 7, k = k + 1; end, k", "k =\n         7\n"},
      {"k = 0; while k == 0, k = k + 1; end, k", "k =\n         1\n"},
      // The loop variable after the loop, and a loop that never runs.
      {"for i = 1:5, end, i", "i =\n         5\n"},
      {"s = 7; for i = 1:0, s = 0; end, s", "s =\n         7\n"},
      // Rounding as one by one: ten tenths are not one.
      {"x = 0; for i = 1:10, x = x + 0.1; end, x == 1, x - 1", "ans =\nfalse\nans =\n -1.1102e-16\n"},
      {"x = 0; for i = 1:4, x = x / 0 - x; end, x", "x =\n       nan\n"},
      {"x = 0; for i = 1:3, x = -x; end, 1 / x", "ans =\n      -inf\n"},
      // Branches inside the body, an else, a limit and a step too large for
      // a word of code.
      {"s = 0; for i = 1:10, if i > 5, s = s + i; else, s = s - i; end, end, s", "s =\n        25\n"},
      {"s = 0; k = 0; while k < 100000, k = k + 1; if k > 7, s = s - 1; else, s = s + 2; end, "
       "if s < 0, s = 50; end, end, s",
       "s =\n        32\n"},
      {"x = 0; for i = 1:100000, x = x + 0.5; end, x", "x =\n     50000\n"},
      {"s = 0; for i = 1:100, if s > 20, break; end, s = s + i; end, s, i", "s =\n        21\ni =\n         7\n"},
      // A comparison with NaN answers false.
      {"k = NaN; n = 0; while n < 3, n = n + 1; if k < 1, n = 100; end, end, n", "n =\n         3\n"},
  };
  test::RunLangCases(cases);
}

TEST(ScalarLoops, ValuesThatAreNoRealScalarsTakeTheGeneralPath) {
  const Case cases[] = {
      // The variable changes kind half-way through the loop.
      {"x = 0; for i = 1:6, x = x + 1; if i == 3, x = [x x]; end, end, x", "x =\n         6         6\n"},
      {"x = 1; for i = 1:3, x = x * 2; if i == 2, x = x + 1i; end, end, x", "x =\n       8 +      2j\n"},
      {"global g; g = 0; for i = 1:5, g = g + i; end, g", "g =\n        15\n"},
      {"s = 0; for i = int8(1):int8(4), s = s + i; end, s", "s =\n        10\n"},
      {"s = 0; for i = [1 2; 3 4], s = s + i; end, s", "s =\n         3\n         7\n"},
  };
  test::RunLangCases(cases);
}

TEST(ScalarLoops, AnErrorInsideALoopStopsItWhereItStood) {
  const Case cases[] = {
      {"s = 0;\nfor i = 1:10\n  s = s + i;\n  if i == 7, s = s + q; end\nend", "", kUndefinedFunction,
       "Undefined function 'q' (4)"},
      // What the loop did before the error stays.
      {"s = 0; try, for i = 1:10, s = s + i; if i == 7, s = s + q; end, end, catch, end, s, i",
       "s =\n        28\ni =\n         7\n"},
  };
  test::RunLangCases(cases);
}

void AddLoopFunctions(test::TestEngine& engine) {
  engine.addFunctionSource("tri", "function s = tri(n)\n  s = 0;\n  for i = 1:n\n    s = s + i;\n  end\n");
  engine.addFunctionSource("halve",
                           "function k = halve(x)\n  k = 0;\n  while x > 1\n    x = x / 2;\n    k = k + 1;\n"
                           "  end\n");
  // The loop's variable is first stored on a later pass.
  engine.addFunctionSource("late",
                           "function y = late(n)\n  k = 0;\n  while k < n\n    k = k + 1;\n"
                           "    if k > 2, y = k * 10; end\n  end\n");
}

TEST(ScalarLoops, LoopsInFunctionsUseTheirOwnLocals) {
  const Case cases[] = {
      {"tri(100)", "ans =\n      5050\n"},
      {"s = tri(3) + tri(4)", "s =\n        16\n"},
      {"k = halve(1024)", "k =\n        10\n"},
      {"y = late(5)", "y =\n        50\n"},
      {"y = late(2)", "", kUndefinedVariable, "'y'"},
      // Recursion through a loop: each call's run reads its own frame.
      {"x = 0; for i = 1:3, x = x + tri(i); end, x", "x =\n        10\n"},
  };
  test::RunLangCases(cases, AddLoopFunctions);
}

}  // namespace
}  // namespace oxe
