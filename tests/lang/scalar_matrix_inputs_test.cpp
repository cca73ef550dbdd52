// A scalar function may read elements, the shape and the reductions of an
// input (`v(k)`, `v(i, j)`, `v(end)`, `numel(v)`, `sum(v)`): a loop's
// replayed call gives it the real matrix a variable holds, read where it
// lies instead of copied into a frame. Every table runs with
// frameless calls on and off and must write the same text and end with the
// same status; the cases sit where the call must go back to the
// instructions (a subscript outside the matrix or no whole number, an
// input not given, a value that is no real matrix, a function that also
// takes the input as a number) and where the matrix changes between calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compiler/compiler.h"
#include "engine/code/code_layout.h"
#include "engine/status.h"
#include "engine/vm/scalar_calls.h"
#include "engine/vm/scalar_steps.h"
#include "frameless_calls.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;
using test::TestEngine;

const char* const kMatrixInputFunctions[][2] = {
    {"inc", "function y = inc(x)\n  y = x + 1;\n"},
    // A scalar function of a number that answers otherwise for a matrix.
    {"kind", "function y = kind(x)\n  if isscalar(x), y = 1; else, y = 2; end\n"},
    {"pick", "function y = pick(v)\n  y = v(2);\n"},
    {"at", "function y = at(v, i, j)\n  y = v(i, j);\n"},
    {"dist", "function d = dist(p, q)\n  d = sqrt((p(1) - q(1))^2 + (p(2) - q(2))^2);\n"},
    // An element read in a branch, with a subscript given.
    {"firstor", "function y = firstor(v, k)\n  if k > 0, y = v(k); else, y = -1; end\n"},
    // A matrix read only for some values of the input before it.
    {"second", "function y = second(k, v)\n  if k > 0, y = v(k); else, y = k; end\n"},
    // A default for the subscript left out.
    {"optpick", "function y = optpick(v, k)\n  if nargin < 2, k = 1; end\n  y = v(k);\n"},
    // Elements given to calls of scalar functions; a matrix given on.
    {"pickinc", "function y = pickinc(v)\n  y = inc(v(1)) + inc(v(3));\n"},
    {"passon", "function y = passon(v)\n  y = pick(v) + 1;\n"},
    // Its shape: `end`, numel, length and size.
    {"lastof", "function y = lastof(v)\n  y = v(end);\n"},
    {"corner", "function y = corner(m)\n  y = m(end, end) * 10 + m(end - 1);\n"},
    {"shape", "function n = shape(v)\n"
              "  n = numel(v) + size(v, 1) * 10 + size(v, 2) * 100 + length(v) * 1000 + size(v, 64) * 1e4;\n"},
    // Its reductions.
    {"stats", "function y = stats(v)\n"
              "  y = sum(v) + prod(v) * 10 + mean(v) * 100 + max(v) * 1000 + min(v) * 1e4;\n"},
    // The input read as a number too, an element written; an element read
    // in a branch of a function of numbers, left to the instructions there
    // as before (the function is a scalar function for the other calls).
    {"mixeduse", "function y = mixeduse(v)\n  y = v(1) + v;\n"},
    {"rare", "function y = rare(x)\n  if x > 100, y = x(1) * 2 + numel(x); else, y = x + 1; end\n"},
    {"setfirst", "function y = setfirst(v)\n  v(1) = 0;\n  y = v(2);\n"},
};

void AddMatrixInputFunctions(TestEngine& engine) {
  for (const auto& function : kMatrixInputFunctions) engine.addFunctionSource(function[0], function[1]);
}

// Runs the table with frameless calls, each case from a tier with nothing
// decoded, then without.
template <size_t N>
void RunMatrixCasesBothWays(const Case (&cases)[N]) {
  test::RunWithFramelessCallsAndWithout(cases, &AddMatrixInputFunctions, true);
}

TEST(ScalarMatrixInputs, ElementsReadAsTheInstructionsReadThem) {
  const Case cases[] = {
      {"v = [1 2 3]; s = 0; for i = 1:3000, s = s + pick(v); end, s", "s =\n      6000\n"},
      {"v = [5 6 7]; s = 0; for i = 1:3, s = s + firstor(v, i) + firstor(v, 1 - i); end, s", "s =\n        15\n"},
      {"v = [1 2 3]; s = 0; for i = 1:3, s = s + firstor(v, i - 1); end, s", "s =\n         2\n"},
      // Two subscripts, and one on a matrix (its elements row by row).
      {"m = [1 2; 3 4]; s = 0; for i = 1:2, for j = 1:2, s = s * 10 + at(m, i, j); end, end, s, "
       "t = 0; for i = 1:3, t = t + pick(m); end, t",
       "s =\n      1234\nt =\n         6\n"},
      {"p = [1 2]; q = [4 6]; s = 0; for i = 1:3, s = s + dist(p, q); end, s", "s =\n        15\n"},
      {"v = [4 5]; s = 0; for i = 1:3, s = s + optpick(v) + optpick(v, 2); end, s", "s =\n        27\n"},
      {"v = [1 2 3]; s = 0; for i = 1:3, s = s + pickinc(v); end, s", "s =\n        18\n"},
      {"v = [1 nan 3]; s = 0; for i = 1:3, s = s + pick(v); end, s", "s =\n       nan\n"},
      // Its shape, of a row, a column, a matrix.
      {"m = [1 2; 3 4; 5 6]; s = 0; for i = 1:3, s = s + lastof(m) + corner(m); end, s", "s =\n       213\n"},
      {"r = [1 2 3 4]; c = r'; m = ones(2, 3); a = 0; b = 0; d = 0; "
       "for i = 1:2, a = a + shape(r); b = b + shape(c); d = d + shape(m); end, [a b d]",
       "ans =\n     28828     28288     26652\n"},
      {"r = [2 4 6]; c = [1; 3; 5]; a = 0; b = 0; for i = 1:2, a = a + stats(r); b = b + stats(c); end, [a b]",
       "ans =\n     53784     30918\n"},
      {"r = [2 nan 6]; a = 0; for i = 1:2, a = a + stats(r); end, a", "a =\n       nan\n"},
      // Elements read by the loop itself and by its calls, of two matrices.
      {"v = [1 2 3]; w = [4 5 6]; s = 0; for i = 1:3, s = s + v(i) + pick(w) + firstor(v, i) * pick(v); end, s",
       "s =\n        33\n"},
  };
  RunMatrixCasesBothWays(cases);
}

TEST(ScalarMatrixInputs, TheMatrixAsTheLoopLeftItAtEachCall) {
  const Case cases[] = {
      // Written in place, grown within its room, then by a new block.
      {"v = [1 2 3]; s = 0; for i = 1:3, v(2) = i * 10; s = s + pick(v); end, s", "s =\n        60\n"},
      {"v = 1; s = 0; for i = 1:5, v(end + 1) = i; s = s + pick(v); end, s, v",
       "s =\n         5\nv =\n         1         1         2         3         4         5\n"},
      {"v = [1 2]; s = 0; for i = 1:300, v(end + 1) = i; s = s + pick(v) + at(v, 1, i + 2); end, s",
       "s =\n     45750\n"},
      // A text from the third pass on, which the instructions index.
      {"v = [1 2 3]; s = 0; for i = 1:4, if i == 3, v = 'abc'; end, s = s + pick(v); end, s", "s =\n       200\n"},
      // A matrix too large for the stacks' room: the instructions push its
      // copy, for which the block grows.
      {"v = 1:200000; s = 0; for i = 1:3, s = s + pick(v); end, s", "s =\n         6\n"},
  };
  RunMatrixCasesBothWays(cases);
}

TEST(ScalarMatrixInputs, WhatTheTierDoesNotTakeGoesToTheInstructions) {
  const Case cases[] = {
      {"v = [5 6 7]; s = 0; for i = 1:4, s = s + firstor(v, i); end", "", kIndexOutOfRange,
       "Index out of range (4) for variable 'v' (firstor;2)"},
      {"v = [5 6 7]; s = 0; for i = 1:4, s = s + firstor(v, i / 2); end", "", kNonIntegerIndex,
       "Non-integer index for variable 'v' (firstor;2)"},
      {"m = [1 2; 3 4]; s = 0; for i = 1:3, s = s + at(m, i, 1); end", "", kIndexOutOfRange,
       "Index out of range (3) for variable 'v' (at;2)"},
      {"m = [1 2; 3 4]; s = 0; for i = 1:3, s = s + at(m, 1, i); end", "", kIndexOutOfRange,
       "Index out of range (3) for variable 'v' (at;2)"},
      {"v = zeros(1, 0); s = 0; for i = 1:3, s = s + pick(v); end", "", kIndexOutOfRange,
       "Index out of range (2) for variable 'v' (pick;2)"},
      // A number where a matrix is read, and an input not given.
      {"s = 0; for i = 1:3, s = s + pick(i); end", "", kIndexOutOfRange,
       "Index out of range (2) for variable 'v' (pick;2)"},
      {"s = 0; for i = 1:3, s = s + pick(); end", "", kUndefinedInputArgument, "Undefined input argument 'v' (pick;2)"},
      {"s = 0; for i = 1:5, s = s + second(i - 3); end", "", kUndefinedInputArgument,
       "Undefined input argument 'v' (second;2)"},
      // Values that are no real matrices, and functions that take their
      // input otherwise.
      {"v = [1 2 3] * 1i; s = 0; for i = 1:3, s = s + pick(v); end, s", "s =\n       0 +      6j\n"},
      {"v = int8([1 2 3]); s = 0; for i = 1:3, s = s + pick(v); end, s, class(s)", "s =\n         6\nans =\ndouble\n"},
      {"v = [1 2 3]; s = 0; for i = 1:3, s = s + sum(mixeduse(v)); end, s", "s =\n        27\n"},
      {"v = [1 2 3]; s = 0; for i = 1:3, s = s + passon(v) + setfirst(v); end, s, v",
       "s =\n        15\nv =\n         1         2         3\n"},
      // Reductions of a matrix that is no vector give rows (here from the
      // fourth pass on, the row grown to a matrix).
      {"m = [1 2; 3 4]; s = 0; for i = 1:2, s = s + stats(m); end, s",
       "s =\n     26468     48772\n"},
      {"x = [2 4 6]; s = 0; for i = 1:5, s = s + stats(x); if i == 3, x(2, 1) = 1; end, end, s",
       "s =\n    105022     89084     93288\n"},
      {"f = @pick; v = [1 2 3]; s = 0; for i = 1:3, s = s + f(v); end, s", "s =\n         6\n"},
      {"s = 0; for i = 1:104, s = rare(s); end, s", "s =\n       815\n"},
      // A matrix given to a function of numbers; one not yet called when
      // the loop is decoded, whose replay finds out.
      {"v = [1 2 3]; s = 0; for i = 1:3, s = s + sum(inc(v)); t = inc(v); end, s, t",
       "s =\n        27\nt =\n         2         3         4\n"},
      {"v = [1 2 3]; s = 0; for i = 1:5, if i > 2, s = s + inc(v); end, end, s",
       "s =\n         6         9        12\n"},
      {"v = [1 2 3]; s = 0; for i = 1:5, if i > 2, s = s + kind(v); end, end, s", "s =\n         6\n"},
  };
  RunMatrixCasesBothWays(cases);
}

// Which functions take matrices: those that only read elements of an
// input, one bit for each such input by its place in the call. One that
// gives its input on to a call takes a number there.
TEST(ScalarMatrixInputs, AFunctionTakesMatricesWhereItOnlyReadsElements) {
  struct Expected {
    const char* name;
    bool scalar;
    uint32_t matrixArguments;
  } const expected[] = {
      {"inc", true, 0},        {"kind", true, 0},        {"pick", true, 0b1},     {"at", true, 0b1},
      {"dist", true, 0b11},    {"firstor", true, 0b1},   {"second", true, 0b10},  {"optpick", true, 0b1},
      {"pickinc", true, 0b1},  {"passon", true, 0},      {"lastof", true, 0b1},   {"corner", true, 0b1},
      {"shape", true, 0b1},    {"stats", true, 0b1},     {"mixeduse", false, 0},  {"setfirst", false, 0},
      {"rare", true, 0},
  };
  TestEngine engine;
  test::OxeSession session(engine);
  AddMatrixInputFunctions(engine);
  // Each called once, so that it is compiled.
  std::string calls;
  for (const Expected& e : expected) calls += std::string("try, ") + e.name + "([1 2 3], 1, 1); catch, end\n";
  ASSERT_EQ(session.Run(calls).status, kOk);
  InterpContext* const ctx = engine.ctx();
  for (const Expected& e : expected) {
    const int index = FindFunctionEntry(ctx, e.name, -1, nullptr, 0, 0, false, nullptr);
    ASSERT_GE(index, 0) << e.name;
    const int32_t code = FunctionEntry(ctx, index)[kEntryCode];
    ASSERT_GT(code, 0) << e.name;
    const auto* base = reinterpret_cast<const int16_t*>(CodeArea(ctx));
    auto run = std::make_unique<ScalarRun>();
    DecodeScalarFunction(ctx, base + code, base + ctx->codeEnd, run.get());
    EXPECT_EQ(run->usable, e.scalar) << e.name;
    EXPECT_EQ(run->matrixArguments, e.matrixArguments) << e.name;
  }
}

}  // namespace
}  // namespace oxe
