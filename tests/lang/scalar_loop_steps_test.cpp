// Scalar loops replayed beside the same loops run one instruction at a
// time. Each step that does the work of more than one instruction (an
// operation and the store after it, a range step with the store of the
// loop variable and the line marker after them, a jump back with the work
// of the step it goes to) stands next to its general form, on whole,
// fractional, complex and NaN values, values that change kind inside the
// loop and errors inside the loop with their line. Long loops meet the
// break poll while they are replayed: a break, or a deferred call posted,
// at each of the host's questions must land alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/frames/frames.h"
#include "engine/status.h"
#include "engine/vm/scalar_runs.h"
#include "lang_cases.h"
#include "polling_host.h"
#include "support/oxe_runner.h"
#include "support/stand_ins.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;
using test::OxeOutcome;
using test::OxeSession;
using test::PolledRun;
using test::PollingHost;
using test::TestEngine;

constexpr int kLoopNonIntegerIndex = 28;

// Runs the table with the loops replayed, then one instruction at a time.
template <size_t N>
void RunLoopsReplayedAndNot(const Case (&cases)[N]) {
  test::RunLangCases(cases);
  test::LangRun oneByOne;
  oneByOne.run = [](TestEngine&, OxeSession& session, const std::string& text) {
    SetScalarRunsEnabled(false);
    const OxeOutcome outcome = session.Run(text);
    SetScalarRunsEnabled(true);
    return outcome;
  };
  test::RunLangCases(cases, oneByOne);
}

// An operation whose value a store takes at once is one step; a store of a
// loaded value or a literal stays a store of its own.
TEST(ScalarLoopSteps, StoresFoldedIntoTheirOperationBesidePlainStores) {
  const Case cases[] = {
      {"s = 0; for i = 1:6, s = s + i * 2; end, s", "s =\n        42\n"},
      {"s = 0; t = 0; for i = 1:6, t = i; s = s + t; end, s, t", "s =\n        21\nt =\n         6\n"},
      {"s = 0; for i = 1:6, s = 7; end, s", "s =\n         7\n"},
      // Every operator and the negation, with their last bits shown.
      {"a = 1; b = 2; c = 3; d = 4; for i = 1:5, a = a + 0.1; b = b - 0.3; c = c * 1.1; d = d / 3; end, "
       "fprintf('%g %g %g %g\\n', a - 1.5, b - 0.5, c - 4.83153, d * 243 - 4)",
       "4.4409e-16 -1.6653e-16 1.7764e-15 -4.4409e-16\n"},
      {"k = 0; for i = 1:3, k = -k; end, 1 / k", "ans =\n      -inf\n"},
      {"s = NaN; for i = 1:3, s = s + i; end, s", "s =\n       nan\n"},
      {"s = Inf; for i = 1:3, s = s - Inf; end, s", "s =\n       nan\n"},
      // Values the steps do not hold: the instructions take them.
      {"s = 1i; for i = 1:3, s = s * 2 + i; end, s", "s =\n      11 +      8j\n"},
      {"s = int8(100); for i = 1:3, s = s + 20; end, s", "s =\n       160\n"},
      // A value that changes kind inside the loop.
      {"s = 0; for i = 1:4, if i == 3, s = 'ab'; end, s = s + i; end, s", "s =\n       104       105\n"},
      {"s = 0; for i = 1:4, s = s + i; if i == 2, s = [s s]; end, end, s", "s =\n        10        10\n"},
      {"s = 0; for i = 1:4, s = s + i; if i == 2, s = s + 1i; end, end, s", "s =\n      10 +      1j\n"},
  };
  RunLoopsReplayedAndNot(cases);
}

// The range step gives the loop variable its value (the store folded in)
// and notes the line of the marker after it.
TEST(ScalarLoopSteps, RangeStepsBesideTheirGeneralForm) {
  const Case cases[] = {
      {"s = 0; for i = 5:-2:0, s = s * 10 + i; end, s, i", "s =\n       531\ni =\n         1\n"},
      {"s = 0; for i = 0.5:0.25:1.5, s = s + i; end, s", "s =\n         5\n"},
      {"s = 0; for i = 1:0, s = s + 1; end, s", "s =\n         0\n"},
      {"s = 0; for i = NaN:3, s = s + 1; end, s", "s =\n         0\n"},
      // The body gives the loop variable another value; the next pass
      // takes the range's next value.
      {"s = 0; for i = 1:3, i = i * 10; s = s + i; end, s, i", "s =\n        60\ni =\n        30\n"},
      // Not a range: the columns of a matrix.
      {"s = 0; for v = [1 2 3; 4 5 6], s = s + v(2); end, s", "s =\n        15\n"},
      {"s = 0; for k = 1:3, for j = 1:4, s = s + k * j; end, end, s", "s =\n        60\n"},
  };
  RunLoopsReplayedAndNot(cases);
}

// The jump back does the work of the step it goes to (a line marker, a
// range step); a branch compares and jumps as one step.
TEST(ScalarLoopSteps, JumpsBackAndBranchesBesideTheirGeneralForm) {
  const Case cases[] = {
      {"k = 10; while k > 0, k = k - 3; end, k", "k =\n        -2\n"},
      {"k = 0; while k < 5, k = k + 0.5; end, k", "k =\n         5\n"},
      // NaN compares false either way.
      {"k = NaN; n = 0; while k > 0, k = k - 1; n = n + 1; end, n", "n =\n         0\n"},
      {"k = NaN; n = 0; while ~(k > 0), n = n + 1; if n == 4, k = 1; end, end, n", "n =\n         4\n"},
      {"k = 3 + 4i; n = 0; while k > 0, k = k - 1; n = n + 1; end, n, k", "n =\n         3\nk =\n       0 +      4j\n"},
      {"s = 0; for i = 1:10, if s > 5, s = 0; end, s = s + i; end, s", "s =\n        10\n"},
      {"s = 0; i = 0; while true, i = i + 1; if i > 4, break; end, s = s + i; end, s", "s =\n        10\n"},
      {"s = 0; for i = 1:6, if i < 3, continue; end, s = s + i; end, s", "s =\n        18\n"},
  };
  RunLoopsReplayedAndNot(cases);
}

// A comparison joined by `||` or `&&` is one step: where its answer decides
// the condition, it goes on where the jumps it lands on would take it (the
// then-arm, the else-arm, back to the start, out of a `while`), and
// otherwise the next operand is compared. Chains of either, mixed, NaN,
// `continue` and `break`, an operand that stops being a real scalar, and
// an error in an operand not always reached.
TEST(ScalarLoopSteps, ConditionsJoinedByOrAndAndBesideTheirGeneralForm) {
  const Case cases[] = {
      {"s = 0; for i = 1:20, if i < 4 || i > 15, s = s + i; end, end, s", "s =\n        96\n"},
      {"s = 0; for i = 1:20, if i > 4 && i < 15, s = s + i; else, s = s - 1; end, end, s", "s =\n        85\n"},
      {"s = 0; for i = 1:30, if i < 3 || mod(i, 7) == 0 || i > 27, s = s + i; end, end, s", "s =\n       132\n"},
      {"s = 0; for i = 1:30, if i > 3 && i < 20 && s < 60, s = s + i; end, end, s", "s =\n        60\n"},
      {"s = 0; for i = 1:30, if i < 5 || i > 10 && i < 20, s = s + i; end, end, s", "s =\n       145\n"},
      {"s = 0; for i = 1:30, if i > 5 && i < 10 || i == 25, s = s + i; end, end, s", "s =\n        55\n"},
      {"s = 0; for i = 1:30, if i > 5 && i < 10 || i > 20 && i < 23 || i == 28, s = s + i; else, s = s + 0.5; end, "
       "end, s",
       "s =\n     112.5\n"},
      {"s = 0; k = NaN; for i = 1:10, if k > 0 || i > 8, s = s + i; end, if k < 0 && i > 0, s = -100; end, end, s",
       "s =\n        19\n"},
      {"s = 0; i = 0; while i < 50 && s >= 0, i = i + 1; s = s + i; if i == 40, s = -1; end, end, i, s",
       "i =\n        40\ns =\n        -1\n"},
      {"s = 0; i = 0; while i < 10 || s < 100, i = i + 1; s = s + i; end, i, s", "i =\n        14\ns =\n       105\n"},
      {"s = 0; for i = 1:12, if i < 3 || i > 10, continue; end, s = s + i; end, s", "s =\n        52\n"},
      {"s = 0; for i = 1:100, if i > 6 && s > 10, break; end, s = s + i; end, i, s", "i =\n         7\ns =\n        21\n"},
      {"s = 0; x = 5; for i = 1:10, if x > 3 || i > 5, x = x + 1i; end, s = s + i; end, s, x",
       "s =\n        55\nx =\n       5 +     10j\n"},
      {"s = 0; x = 0; for i = 1:10, if i > 30 || x > 0, s = s + 1; end, if i == 5, x = [1 2]; end, end, s",
       "s =\n         5\n"},
      {"s = 0;\nfor i = 1:10\n  if i < 3 || nosuch > 0\n    s = s + 1;\n  end\nend", "", kUndefinedFunction, "nosuch"},
  };
  RunLoopsReplayedAndNot(cases);
}

// `&`, `|` and `~` of comparisons' answers in a condition are steps of the
// run, their answers kept as logicals that only they and the jump take: a
// comparison stored, or an operand that is no comparison's answer, leaves
// the statement to the instructions.
TEST(ScalarLoopSteps, ConditionsOfAndOrAndNotBesideTheirGeneralForm) {
  const Case cases[] = {
      {"s = 0; for i = 1:20, if i > 5 & s < 40, s = s + i; end, end, s", "s =\n        40\n"},
      {"s = 0; for i = 1:20, if i < 3 | i > 17, s = s + i; else, s = s - 1; end, end, s", "s =\n        45\n"},
      {"s = 0; for i = 1:20, if ~(i > 5), s = s + i; end, end, s", "s =\n        15\n"},
      {"s = 0; for i = 1:20, if ~(i > 5) | ~(i < 18), s = s + i; end, end, s", "s =\n        72\n"},
      {"s = 0; for i = 1:30, if i > 5 | s < 0 & i < 3 | i == 2, s = s + i; end, end, s", "s =\n       452\n"},
      {"s = 0; for i = 1:30, if i > 3 & i < 20 & mod(i, 2) == 0, s = s + i; end, end, s", "s =\n        88\n"},
      {"s = 0; k = NaN; for i = 1:10, if ~(k > 0), s = s + 1; end, if k < 0 | i < 0, s = -100; end, end, s",
       "s =\n        10\n"},
      {"s = 0; x = 0.5; for i = 1:10, if i > 2 & x, s = s + i; end, end, s", "s =\n        52\n"},
      {"s = 0; t = 0; for i = 1:10, t = i > 5; s = s + t; end, s, class(t)",
       "s =\n         5\nans =\nlogical\n"},
      {"s = 0; t = 0; for i = 1:10, if i > 8, t = i > 9; end, s = s + i; end, s, class(t)",
       "s =\n        55\nans =\nlogical\n"},
      {"s = 0; i = 0; while i < 20 & s >= 0, i = i + 1; s = s + i; end, i, s", "i =\n        20\ns =\n       210\n"},
      {"s = 0; for i = 1:10, if (i > 2 & i < 8) || i == 10, s = s + i; end, end, s", "s =\n        35\n"},
      {"s = 0; for i = 1:20, if (i < 3 | i > 17) && s >= 0, s = s + i; end, end, s", "s =\n        60\n"},
      {"s = 0; for i = 1:20, if ~(i > 5) || i == 12, s = s + i; end, end, s", "s =\n        27\n"},
      {"s = 0;\nfor i = 1:10\n  if i > 3 & nosuch\n    s = s + 1;\n  end\nend", "", kUndefinedFunction, "nosuch"},
  };
  RunLoopsReplayedAndNot(cases);
}

// Variables that hold logical scalars (flags a condition reads) are values
// of the run, given comparisons' answers, `&`, `|`, `~` of them, true and
// false, and read by conditions and those operators: the answers the
// general path gives, the class they keep, a variable that changes kind
// (the statement that gives it a number left to the instructions, as any
// arithmetic on a logical), a variable of another kind given a logical, a
// global's link, and an error in a loop that keeps flags.
TEST(ScalarLoopSteps, LogicalVariablesBesideTheirGeneralForm) {
  const Case cases[] = {
      {"s = 0; for i = 1:20, f = i > 5; if f, s = s + i; end, end, s, f, class(f)",
       "s =\n       195\nf =\ntrue\nans =\nlogical\n"},
      {"done = false; k = 0; while ~done, k = k + 1; done = k >= 30; end, k, done", "k =\n        30\ndone =\ntrue\n"},
      {"found = false; s = 0; for i = 1:20, if i > 7, found = true; end, if ~found, s = s + i; end, end, s, found",
       "s =\n        28\nfound =\ntrue\n"},
      {"f = false; for i = 1:10, g = i > 4 & i < 8; f = g; end, f, g, class(g)",
       "f =\nfalse\ng =\nfalse\nans =\nlogical\n"},
      {"f = false; s = 0; for i = 1:10, if i == 5, f = 2; end, if f, s = s + i; end, end, s, f, class(f)",
       "s =\n        45\nf =\n         2\nans =\ndouble\n"},
      {"n = 0; f = true; for i = 1:10, f = ~f; n = n + f; end, n, class(n), f",
       "n =\n         5\nans =\ndouble\nf =\ntrue\n"},
      {"a = false; b = true; s = 0; for i = 1:10, a = i > 3; if a && b, s = s + 1; end, b = ~b; end, s, a, b",
       "s =\n         3\na =\ntrue\nb =\ntrue\n"},
      {"f = true; s = 0; for i = 1:12, f = ~f | i > 9; if f, s = s + i; end, end, s, f", "s =\n        53\nf =\ntrue\n"},
      {"t = false; s = 0; for i = 1:10, if t, s = s + 100; t = false; else, t = i > 2; end, end, s, t",
       "s =\n       400\nt =\nfalse\n"},
      {"f = int8(1); s = 0; for i = 1:5, if i > 2, f = i > 3; end, if f, s = s + i; end, end, s, f, class(f)",
       "s =\n        12\nf =\ntrue\nans =\nlogical\n"},
      {"global g\ng = false; s = 0; for i = 1:10, g = i > 5; if g, s = s + 1; end, end, s, g",
       "s =\n         5\ng =\ntrue\n"},
      {"f = false;\nfor i = 1:10\n  f = i > 3;\n  if f\n    x = nosuch + 1;\n  end\nend", "", kUndefinedFunction,
       "nosuch"},
  };
  RunLoopsReplayedAndNot(cases);
}

// A logical (a comparison's answer, a flag) and a number in arithmetic give
// the double of the logical's 0 or 1, in the run as in the general path, by
// every operator and on either side; two logicals give another class and
// the negation of a logical another again, which the instructions compute.
TEST(ScalarLoopSteps, LogicalsInArithmeticBesideTheirGeneralForm) {
  const Case cases[] = {
      {"c = 0; for i = 1:30, c = c + (mod(i, 3) > 0); end, c, class(c)", "c =\n        20\nans =\ndouble\n"},
      {"s = 0; for i = 1:10, t = i > 5; s = s + i .* t - t ./ i + (i < 3) * 2; end, s, class(s)",
       "s =\n   43.3544\nans =\ndouble\n"},
      {"s = 0; for i = 1:10, s = s + i * (i > 5) + (i > 7) * i + 2 / (1 + (i > 2)) + (1 + (i < 4)) \\ 3; end, s",
       "s =\n     104.5\n"},
      {"s = 0; for i = 1:6, t = i > 3; s = s + 1 / t; end, s", "s =\n       inf\n"},
      {"s = 0; for i = 1:6, d = (i > 3) - 2; s = s + d; end, s, d, class(d)",
       "s =\n        -9\nd =\n        -1\nans =\ndouble\n"},
      {"s = 0; for i = 1:10, f = i > 3; g = ~f; u = f + g; s = s + u; end, s, class(s), class(u)",
       "s =\n        10\nans =\ndouble\nans =\nuint8\n"},
      {"s = 0; for i = 1:6, t = i > 3; s = s - t; n = -t; end, s, n, class(n)",
       "s =\n        -3\nn =\n 255uint8\nans =\nuint8\n"},
      {"u = 0; for i = 1:10, if i > 8, u = (i > 3) + (i > 5); end, end, u, class(u)",
       "u =\n   2uint8\nans =\nuint8\n"},
      {"n = 0; for i = 1:10, if i > 8, n = -(i > 3); end, end, n, class(n)", "n =\n 255uint8\nans =\nuint8\n"},
  };
  RunLoopsReplayedAndNot(cases);
}

// numel, length and size(v, k) of a real matrix, a list, a cell array or a
// structure array the loop holds are steps of the run, read where `end` is
// read: of a row, a column, a matrix, a dimension past the second, a
// vector or a list the loop grows and one it gives a value of another
// shape or kind (which the instructions then take), and a size asked of a
// dimension that is none.
TEST(ScalarLoopSteps, ShapesBesideTheirGeneralForm) {
  const Case cases[] = {
      {"c = {1, 2, 3}; d = cell(2, 3); r = struct('f', {1, 2, 3, 4}); s = 0;\n"
       "for i = 1:10, s = s + numel(c) + length(d) * size(d, 1) + size(d, 2) + numel(r) + size(r, 2); end, s",
       "s =\n       140\n"},
      {"r(3).f = 1; s = 0; for i = 1:10, s = s + numel(r) + size(r, 2) * 10; end, s, r(4).f = 2;\n"
       "for i = 1:3, n = length(r); end, n",
       "s =\n       330\nn =\n         4\n"},
      {"c = {}; n = 0; for i = 1:20, c{end + 1} = i; n = n + numel(c); end, n, numel(c)",
       "n =\n       210\nans =\n        20\n"},
      {"c = {1, 2}; k = 1; s = 0; while k <= numel(c), s = s + c{k}; k = k + 1; if k == 2, c{end + 1} = 5; end, end, s, k",
       "s =\n         8\nk =\n         4\n"},
      {"s = 0; x = 1:10; y = (1:3)'; for i = 1:20, s = s + length(x) + numel(y) * length(y); end, s",
       "s =\n       380\n"},
      {"s = 0; x = ones(3, 4); for i = 1:10, s = s + numel(x) + size(x, 1) * size(x, 2) - size(x, 3); end, s",
       "s =\n       230\n"},
      {"x = [1]; for i = 1:100, x(end + 1) = i; if numel(x) > 50, x = [1 2]; end, end, numel(x), x(end)",
       "ans =\n         3\nans =\n       100\n"},
      {"k = 1; x = rand(1, 20); while k <= length(x), k = k + 1; if k == 8, x = 'abc'; end, end, k", "k =\n         8\n"},
      {"x = [1 2 3]; s = 0; for i = 1:5, s = s + numel(x); if i == 3, x = 7; end, end, s", "s =\n        11\n"},
      {"x = [1 2 3]; for i = 1:3, n = size(x, 0); end", "", kBadDim, "Bad dimension 'size'"},
  };
  RunLoopsReplayedAndNot(cases);
}

// isnan, isinf and isfinite of a real scalar are steps of the run, their
// answers logicals as comparisons' are: in conditions, negated, joined,
// stored as flags and counted, on NaN, both infinities and finite values.
TEST(ScalarLoopSteps, ValueTestsBesideTheirGeneralForm) {
  const Case cases[] = {
      {"x = [1 nan 3 inf -inf 0 nan]; s = 0; c = 0;\n"
       "for k = 1:7, if ~isnan(x(k)), s = s + x(k); end, c = c + isinf(x(k)) * 10 + isfinite(x(k)); end, s, c",
       "s =\n       nan\nc =\n        23\n"},
      {"x = [1 nan 3]; for k = 1:3, f = isnan(x(k)); g = isfinite(x(k)) & ~f; end, f, g, class(g)",
       "f =\nfalse\ng =\ntrue\nans =\nlogical\n"},
      {"x = [1 nan 3]; n = 0; for k = 1:30, if isnan(x(mod(k, 3) + 1)) || isinf(1 / (k - 5)), n = n + 1; end, end, n",
       "n =\n        11\n"},
  };
  RunLoopsReplayedAndNot(cases);
}

// c{i} of a list or a cell array is a step of the run when the element is
// a real scalar: read where a write reaches it, the same elements read and
// written in one pass, by `end`, in the order the elements are stored; any
// other element (a row, a logical, a complex, a text) and a subscript out
// of range or no whole number leave the statement to the instructions,
// which give the same answer or error.
TEST(ScalarLoopSteps, ElementsOfListsAndCellArraysBesideTheirGeneralForm) {
  const Case cases[] = {
      {"c = {1, 2, 3}; d = num2cell([4 5 6]); s = 0;\n"
       "for i = 1:30, k = mod(i, 3) + 1; s = s + c{k} * d{k} + c{end}; end, s",
       "s =\n       410\n"},
      {"c = {1, 2; 3, 4}; s = 0; for i = 1:4, s = s * 10 + c{i}; end, s", "s =\n      1234\n"},
      {"c = {1, [2 3], 4}; s = 0; for i = 1:3, v = c{i}; s = s + sum(v); end, s", "s =\n        10\n"},
      {"c = {1, true, 2 + 1i, 'a'}; s = 0; for i = 1:4, s = s + c{i}; end, s", "s =\n     101 +      1j\n"},
      {"c = num2cell(1:10); s = 0; for i = 1:100, k = mod(i, 10) + 1; s = s + c{k}; c{k} = i; end, s, c{10}",
       "s =\n      4150\nans =\n        99\n"},
      {"c = {1, 2}; for i = 1:3, s = c{i}; end", "", kIndexOutOfRange, "Index out of range (3) for variable 'c'"},
      {"c = {1, 2}; for i = 1:3, s = c{i / 2}; end", "", kLoopNonIntegerIndex, "Non-integer index for variable 'c'"},
      {"r = struct('f', {1, 2}); for i = 1:2, s = r{i}; end", "", kElementOfNonList,
       "Attempt to access to element 1 of non-list variable 'r'"},
      {"r = struct('f', {1, 2}); s = 0; for i = 1:6, if i > 4, s = r{i - 4}; end, end", "", kElementOfNonList,
       "Attempt to access to element 1 of non-list variable 'r'"},
      {"c = {1, 2}; s = 0; for i = 1:6, if i > 4, s = s + c{i - 2}; end, end", "", kIndexOutOfRange,
       "Index out of range (3) for variable 'c'"},
  };
  RunLoopsReplayedAndNot(cases);
}

// `&`, `|`, `~`, true, false and ^ are computed in place only while their
// slots hold the builtins: a stand-in that counts its calls is called at
// every pass, put in after the loop was decoded.
TEST(ScalarLoopSteps, InPlaceLogicalsAndPowersGivenAStandInAreCalled) {
  struct Row {
    BuiltinFamily family;
    const char* text;
    const char* out;
  };
  const Row rows[] = {
      {BuiltinFamily::and_, "s = 0; for i = 1:20, if i > 5 & s < 40, s = s + i; end, end, s", "s =\n        40\n"},
      {BuiltinFamily::and_, "s = 0; for i = 1:20, if i < 3 | i > 17, s = s + i; end, end, s", "s =\n        60\n"},
      {BuiltinFamily::not_, "s = 0; for i = 1:20, if ~(i > 5), s = s + i; end, end, s", "s =\n        15\n"},
      {BuiltinFamily::mpower, "s = 0; for i = 1:20, s = s + i^2; end, s", "s =\n      2870\n"},
      {BuiltinFamily::length, "s = 0; x = 1:4; for i = 1:20, s = s + numel(x); end, s", "s =\n        80\n"},
      {BuiltinFamily::isfinite, "s = 0; for i = 1:20, if ~isnan(i / (i - 3)), s = s + 1; end, end, s",
       "s =\n        20\n"},
      {BuiltinFamily::true_, "f = 1 > 2; s = 0; for i = 1:20, f = true; if f, s = s + 1; end, end, s",
       "s =\n        20\n"},
      {BuiltinFamily::true_, "f = 1 > 2; s = 0; for i = 1:20, f = false; if ~f, s = s + 1; end, end, s",
       "s =\n        20\n"},
  };
  for (const Row& row : rows) {
    for (const bool replayed : {true, false}) {
      TestEngine engine;
      OxeSession session(engine);
      SetScalarRunsEnabled(replayed);
      EXPECT_EQ(session.Run(row.text).out, row.out);
      {
        const test::CountedStandIn standIn(row.family);
        EXPECT_EQ(session.Run(row.text).out, row.out) << row.text << ", replayed " << replayed;
        EXPECT_EQ(standIn.calls(), 20) << row.text << ", replayed " << replayed;
      }
      SetScalarRunsEnabled(true);
    }
  }
}

// A statement the tier cannot run where passes may not get to it (a print
// now and then, a matrix in the other arm, an error raised for a value out
// of range): the passes that take it leave the run there and the
// instructions go on, back into the run at the jump back.
TEST(ScalarLoopSteps, StatementsTheTierCannotRunInBranchesPassesDoNotTake) {
  const Case cases[] = {
      {"s = 0; for i = 1:10, s = s + i; if mod(i, 4) == 0, fprintf('at %d: %g\\n', i, s); end, end, s",
       "at 4: 10\nat 8: 36\ns =\n        55\n"},
      // The branch over the statement goes to the loop's start.
      {"s = 0; v = []; for i = 1:6, s = s + i; if mod(i, 3) == 0, v = [v s]; end, end, v",
       "v =\n         6        21\n"},
      // Statements after it; the other arm; a while loop.
      {"s = 0; for i = 1:5, if i == 3, t = 'x'; end, s = s + i; end, s, t", "s =\n        15\nt =\nx\n"},
      {"v = []; s = 0; for i = 1:6, if mod(i, 2), s = s + i; else, v = [v i]; end, end, s, v",
       "s =\n         9\nv =\n         2         4         6\n"},
      {"k = 0; while k < 10, k = k + 1; if k == 5, disp(k); end, end, k", "         5\nk =\n        10\n"},
      // Passes that all get there after a while; one no pass gets to.
      {"s = 0; for i = 1:6, if i < 3, continue; end, s = s + numel([i i]); end, s", "s =\n         8\n"},
      {"s = 0; for i = 1:5, s = s + i; if s > 100, disp(s); end, end, s", "s =\n        15\n"},
      {"s = 0;\nfor i = 1:5\n  s = s + i;\n  if s > 6\n    error('too much: %g', s);\n  end\nend", "", kUserError,
       "too much: 10"},
      // A break that lands past the loop, in a loop inside a loop.
      {"s = 0; n = 0; for j = 1:3, for i = 1:10, if i > j + 4, break; end, if mod(i, 3) == 0, n = n + numel([i i]); "
       "end, s = s + i; end, s = s * 2; end, s, n",
       "s =\n       260\nn =\n        10\n"},
      {"s = 0; k = 0; while k < 20, k = k + 1; if k > 12, continue; end, if mod(k, 5) == 0, disp(k); end, s = s + k; "
       "end, s",
       "         5\n        10\ns =\n        78\n"},
  };
  RunLoopsReplayedAndNot(cases);
}

// abs, sign, floor, ceil, fix and round are steps of the run: on halves,
// signed zeros and NaN, on an element read, after a call in the same
// statement (where the builtin stays a call), and in a loop whose variable
// becomes complex for a pass, which the instructions then take.
TEST(ScalarLoopSteps, BuiltinsWithAnInPlaceFormBesideTheirGeneralForm) {
  const Case cases[] = {
      {"s = 0; for i = 1:40, s = s + abs(i - 20.5) + floor(i / 3) - ceil(-i / 4) + fix(-i / 6) + "
       "round(i / 8) * sign(i - 9); end, s",
       "s =\n       824\n"},
      {"t = 0; for i = 1:10, t = 1 / fix(-i / 20); end, t", "t =\n      -inf\n"},
      {"k = NaN; n = 0; for i = 1:5, k = abs(k) + sign(k); n = n + 1; end, k, n", "k =\n       nan\nn =\n         5\n"},
      {"a = -(1:10) / 4; s = 0; for i = 1:10, s = s + round(a(i)); end, s", "s =\n       -12\n"},
      {"s = 0; for i = 1:30, t = abs(max(i, 10) - 20); s = s + t; end, s", "s =\n       200\n"},
      {"x = 2; for i = 1:6, x = abs(x) - 3; if i == 3, x = x * 1i; end, end, x", "x =\n        -2\n"},
      {"s = 0; for i = -5:5, s = s + i^2 + (i/2)^3 - 2^(i/4); end, s", "s =\n   97.2733\n"},
      {"s = 0; for i = 1:6, s = s + (-i)^(i/2); end, s", "s =\n    -202 +51.7055j\n"},
      {"s = 0; for i = -5:5, s = s + i.^2 + (i/2).^3 - 2.^(i/4) + power(-i, 3); end, s", "s =\n   97.2733\n"},
      {"s = 0; for i = 1:6, s = s + (-i).^(i/2); end, s", "s =\n    -202 +51.7055j\n"},
      {"s = 0; for i = 1:60, if i > 40, s = s + (-i)^0.5; end, end, s", "s =\n 8.6885e-15 +141.8934j\n"},
      {"s = 0; for i = 1:60, if i > 40, s = s + (-i).^1.5; end, end, s", "s =\n -1.3249e-12 -7212.5422j\n"},
  };
  RunLoopsReplayedAndNot(cases);
}

// An error inside a replayed loop is met by the instructions from the start
// of its statement: the same message, the same line, the variables as the
// passes before left them.
TEST(ScalarLoopSteps, ErrorsInsideLoopsKeepTheirLine) {
  const Case cases[] = {
      {"s = 0;\na = [1 2 3];\nfor i = 1:5\n  s = s + i;\n  s = s + a(i);\nend", "", kIndexOutOfRange,
       "Index out of range (4) for variable 'a' (5)"},
      {"a = zeros(1, 3);\nk = 0;\nfor i = 1:3\n  k = k + 1;\n  a(i - 0.5) = k;\nend", "", kLoopNonIntegerIndex,
       "Non-integer index for variable 'a' (5)"},
      {"s = 0;\nfor i = 1:3\n  s = s + i;\n  t = s + nosuch;\nend", "", kUndefinedFunction, "nosuch"},
      {"a = [1 2];\nk = 3;\nwhile k > 0\n  k = k - 1;\n  x = a(k);\nend", "", kIndexOutOfRange,
       "Index out of range (0) for variable 'a' (5)"},
      {"s = 0; a = [1 2 3];\ntry\n  for i = 1:5\n    s = s + a(i);\n  end\ncatch e\n  disp(e.message)\nend\ns",
       "Index out of range (4) for variable 'a'\ns =\n         6\n"},
  };
  RunLoopsReplayedAndNot(cases);
}

PolledRun RunPolledLoop(const std::string& text, int k, bool postInstead, bool replayed) {
  TestEngine engine(int64_t{4} << 20);
  OxeSession session(engine);
  PollingHost host(engine, k, postInstead);
  engine.setBreakPoll(&PollingHost::Poll, &host);
  SetScalarRunsEnabled(replayed);
  PolledRun run;
  run.outcome = session.Run(text);
  run.after = session.Run("disp(s)");
  SetScalarRunsEnabled(true);
  run.asked = host.asked;
  run.deferredRanAt = host.deferredRanAt;
  return run;
}

std::vector<std::string> PolledLoops() {
  std::vector<std::string> texts = {
      "s = 0; for i = 1:1500, s = s + i * 2; end, s",
      "s = 0;\nfor i = 1:900\n  s = s + i;\n  if s > 100\n    s = s - 99;\n  end\nend\ns",
      "a = ones(1, 50); s = 0;\nfor k = 1:40\n  for j = 1:50\n    s = s + a(j);\n  end\nend\ns",
      "s = 1500;\nwhile s > 0\n  s = s - 1;\nend",
      "a = zeros(1, 40); s = 0;\nfor k = 1:50, for j = 1:40, a(j) = k + j; end, end\ns = a(40);",
      "s = 0;\nfor i = 1:700\n  if s < 50, s = s + i; else, s = 0; end\nend",
      "s = 0;\nfor i = 1:800\n  s = s + abs(i - 400) - floor(i / 3);\nend",
      // Passes that leave the run now and then for a statement it does not
      // hold.
      "s = 0;\nfor i = 1:900\n  s = s + i;\n  if mod(i, 97) == 0\n    fprintf('%d\\n', i);\n  end\nend",
      "s = 0; v = [];\nfor i = 1:700\n  if mod(i, 50) == 0, v = [v i]; else, s = s + i; end\nend",
      // Conditions joined by `||` and `&&`, whose deciding comparisons run
      // the conditional jumps they land on too.
      "s = 0;\nfor i = 1:900\n  if i < 3 || s > 40 && i > 5 || s < -9\n    s = -s / 2;\n  end\n  s = s + 1;\nend",
      "s = 0; i = 0;\nwhile i < 600 && s >= 0\n  i = i + 1;\n  if i > 2 && s < 50 || i == 1, s = s + 2; else, s = 0; end\nend",
      // `&`, `|` and `~` of comparisons' answers.
      "s = 0;\nfor i = 1:900\n  if i > 2 & s < 50 | ~(i > 1)\n    s = s + 2;\n  else\n    s = 0;\n  end\nend",
      "s = 0;\nfor i = 1:900\n  if (i > 2 & s < 50) || ~(i > 1)\n    s = s + 2;\n  else\n    s = 0;\n  end\nend",
      // Variables holding logicals, given comparisons' answers and true.
      "done = false; k = 0;\nwhile ~done\n  k = k + 1;\n  done = k >= 800;\nend",
      "f = false; s = 0;\nfor i = 1:900\n  if s > 30, f = true; end\n  if f, s = 0; f = false; else, s = s + i; end\nend",
      // Logicals and powers in arithmetic, shapes of a matrix, elements of
      // a list.
      "s = 0;\nfor i = 1:900\n  s = s + (i > 3) + i^2 - 2 * (s > 1e6);\nend",
      "x = 1:10; c = {1, 2, 3}; s = 0;\nfor i = 1:900\n  s = s + length(x) + size(x, 2) + c{mod(i, 3) + 1};\nend",
      // A `||` or `&&` whose answer passes the conditional jumps after it
      // to land on the next line's marker, the poll falling among them.
      "a = [1 2]; s = 1; b = 2.5; t = 0;\nfor i = 1:700\n  if 0 == i && s == 2 && b == 3, t = a(1); end\n  t = a(2); s = s - 1;\nend",
      "a = [1 2]; s = 1; b = 2.5; t = 0;\nfor i = 1:700\n  if 0 == i && s == 2 && b == 3, t = a(1); end\n  t = a(2); s = s - t;\nend",
      "s = 1; b = 2.5; k = 0;\nfor i = 1:700\n  if 0 == i && s == 2 && b == 3, s = s + 1; end\n  s = s - 1; k = k + 1;\nend",
      "s = 1; b = 2.5; k = 0;\nfor i = 1:700\n  if 0 == i && s == 2 && b == 3 && k < 0\n    s = s + 1;\n  end\n  s = s - 1;\n  k = k + 1;\nend",
      "s = 1; b = 2.5;\nfor i = 1:700\n  if i > 0 || s == 2 || b == 3, s = s + 1; end\n  s = s - 1;\nend",
      "s = 1; b = 2.5;\nfor i = 1:700\n  if 0 == i && s == 2 || b == 3, s = s + 1; end\n  s = s - 1;\nend",
      // The same where the jumps it passes lie in a statement the run does
      // not hold (a logical compared with a number), which no step counts:
      // a pass that takes them counts more than its steps.
      "s = 1; b = 2.5; k = 0;\nfor i = 1:700\n  if 0 == i && s == 2 && b == 3, s = ~s; s = ~s; end\n  s = ~s; s = ~s; k = k + 1;\nend",
      "s = 1; b = 2.5;\nfor i = 1:700\n  if 0 == i && s == 2, s = ~s; end\n  s = s - 1;\nend",
      "s = true; b = 2.5; k = 0;\nfor i = 1:700\n  if 0 == i && s == 2 && s == 3 && s == 4 && s == 5 && s == 6 && b == 3, k = 1; end\n  k = k + 1;\nend\ns = k;",
      "s = true; b = 2.5; k = 0;\nfor i = 1:700, if 0 == i && s == 2 && s == 3 && s == 4 && s == 5 && s == 6 && b == 3, k = 1; end, k = k + 1; end, s = k;",
  };
  // Loops whose last pass ends at each place before and after a poll.
  for (int n = 66; n <= 78; ++n) {
    texts.push_back("s = 0; for i = 1:" + std::to_string(n) + ", s = s + i; end");
    texts.push_back("s = 0; for i = 1:" + std::to_string(n) + ", if i > 2 || s < 0, s = s + i; end, end");
  }
  return texts;
}

TEST(ScalarLoopSteps, ABreakOrADeferredCallAtEachPollLandsAsOneByOne) {
  for (const std::string& text : PolledLoops()) {
    const PolledRun whole = RunPolledLoop(text, 0, false, false);
    ASSERT_EQ(whole.outcome.status, kOk) << text << ": " << whole.outcome.err;
    ASSERT_GT(whole.asked, 0) << text;
    for (const bool postInstead : {false, true}) {
      for (int k = 1; k <= whole.asked + 1; ++k) {
        const PolledRun replayed = RunPolledLoop(text, k, postInstead, true);
        const PolledRun oneByOne = RunPolledLoop(text, k, postInstead, false);
        test::ExpectSamePolledRun(replayed, oneByOne, test::PolledAt(text, postInstead, k));
      }
    }
  }
}

}  // namespace
}  // namespace oxe
