// Calls of scalar functions run without frames beside the same calls run
// by the instructions: every table runs with frameless calls on and off and
// must write the same text and end with the same status. The cases sit
// where a frameless call must hand over to the instructions (a value that
// is no real scalar, an output never set, a local read before it is set,
// a recursion deeper than a frameless call goes, more outputs or none), and
// a break at every poll of a recursion must land where the instructions
// land it, with the host asked as often.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/code/builtin_table.h"
#include "engine/code/identifiers.h"
#include "engine/vm/scalar_calls.h"
#include "engine/vm/scalar_runs.h"
#include "engine/status.h"
#include "frameless_calls.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/stand_ins.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;
using test::TestEngine;

void AddScalarFunctions(TestEngine& engine) {
  static const char* const kFunctions[][2] = {
      {"inc", "function y = inc(x)\n  y = x + 1;\n"},
      {"fib", "function r = fib(n)\n  if n < 2\n    r = n;\n  else\n    r = fib(n-1) + fib(n-2);\n  end\n"},
      {"twice", "function y = twice(x)\n  y = inc(inc(x));\n"},
      {"deep", "function r = deep(n)\n  if n == 0\n    r = 0;\n  else\n    r = deep(n - 1) + 1;\n  end\n"},
      {"runaway", "function r = runaway(n)\n  r = runaway(n + 1);\n"},
      // Every step a scalar function holds: literals of each kind, the four
      // operators, negation, each comparison, an else, a jump over it.
      {"mix", "function z = mix(a, b)\n  t = -a * 2.5 + b / 4 - 0;\n  if t >= 1\n    z = t;\n"
              "  elseif t ~= -1\n    z = 1 - t;\n  else\n    z = 100;\n  end\n  if a <= b, z = z * 3; end\n"
              "  if a == b, z = -z; end\n  if a > b, z = z + 7; end\n"},
      {"unset", "function y = unset(x)\n  if x > 0, y = x; end\n"},
      {"early", "function y = early(x)\n  if x > 0, t = 1; end\n  y = t + x;\n"},
      {"first", "function z = first(a, b)\n  z = a;\n"},
      {"both", "function z = both(a, b)\n  z = a + b;\n"},
      {"pair", "function [c, d] = pair(a)\n  c = a;\n  d = -a;\n"},
      // Several outputs asked for: each must have a value; nargout counts them.
      {"divmod", "function [q, r] = divmod(a, b)\n  q = floor(a / b);\n  r = a - q * b;\n"},
      {"halfset", "function [a, b, c] = halfset(x)\n  a = x;\n  if x > 0, b = 2 * x; end\n  c = nargout;\n"},
      {"asked", "function [a, b] = asked(x)\n  a = nargout * 10 + nargin;\n  if nargout > 1, b = x; end\n"},
      {"callsdivmod", "function y = callsdivmod(x)\n  [q, r] = divmod(x, 4);\n  y = q * 100 + r;\n"},
      {"callsmix", "function y = callsmix(x)\n  y = mix(x, 3) + inc(x) * twice(x);\n"},
      {"callspair", "function y = callspair(x)\n  y = pair(x) + 1;\n"},
      {"callsnone", "function y = callsnone(x)\n  y = both(x);\n"},
      {"callsother", "function y = callsother(x)\n  y = inc(x) + numel(x);\n"},
      // The builtins with an in-place form on a real scalar.
      {"absinc", "function y = absinc(x)\n  y = abs(x) + 1;\n"},
      {"kernels", "function y = kernels(x)\n"
                  "  y = abs(x - 3) + floor(x / 2) - ceil(-x / 4) + fix(-x / 3) + round(x / 5) * sign(x - 2);\n"},
      {"recipfix", "function y = recipfix(x)\n  y = 1 / fix(x);\n"},
      {"maxinc", "function y = maxinc(x)\n  y = max(x, 3) + 1;\n"},
      // The counts of the call: defaults for the inputs left out.
      {"counts", "function z = counts(a, b, c)\n  z = nargin * 10 + nargout;\n"},
      {"defaults", "function z = defaults(a, b)\n  if nargin < 2, b = 10; end\n  if nargin < 1, a = 100; end\n"
                   "  z = a + b;\n"},
      {"callsdefaults", "function y = callsdefaults(x)\n  y = defaults(x) + defaults() + counts(x, x);\n"},
      {"scaled", "function y = scaled(x, k)\n  if nargin > 1, x = x * k; end\n  y = x;\n"},
      // Statements the tier cannot run, where a branch may go over them:
      // a print, an error, a matrix in the other arm, one inside a branch
      // inside a branch; and one every call reaches.
      {"guarded", "function y = guarded(x)\n  if x < 0\n    fprintf('negative %g\\n', x);\n  end\n  y = x + 1;\n"},
      {"checked", "function y = checked(x)\n  if x > 5, error('too big: %g', x); end\n  y = x * 2;\n"},
      {"armed", "function y = armed(x)\n  if x > 0\n    y = x;\n  else\n    v = [x x];\n"
                "    y = numel(v) + x;\n  end\n"},
      {"nested", "function y = nested(a, b)\n  y = a;\n  if a > 0\n    if b > 0, disp(a + b); end\n"
                 "    y = y + b;\n  end\n"},
      {"always", "function y = always(x)\n  if x > 0, y = 1; end\n  y = numel(x) + x;\n"},
      // Conditions on tests whose answer is the same for every real scalar,
      // one bit each, with and without `~`.
      {"kinds", "function k = kinds(x)\n  k = 0;\n"
                "  if isnumeric(x), k = k + 64; end\n  if ~isfloat(x), k = k + 32; end\n"
                "  if isscalar(x), k = k + 16; end\n  if isvector(x), k = k + 8; end\n"
                "  if ~isrow(x), k = k + 4; end\n  if iscolumn(x), k = k + 2; end\n  if ismatrix(x), k = k + 1; end\n"},
      {"notkinds", "function k = notkinds(x)\n  k = 0;\n"
                   "  if ~isempty(x), k = k + 64; end\n  if ischar(x), k = k + 32; end\n"
                   "  if ~~islogical(x), k = k + 16; end\n  if isinteger(x), k = k + 8; end\n"
                   "  if ~iscell(x), k = k + 4; end\n  if islist(x), k = k + 2; end\n"
                   "  if isstruct(x), k = k + 1; end\n"},
      {"checkednum", "function y = checkednum(x)\n  if ~isnumeric(x)\n    error('not a number');\n  end\n"
                     "  y = x * 3;\n"},
      // isnan, isinf and isfinite deciding conditions and counted as
      // numbers; and one whose output is the test's logical answer.
      {"tests", "function y = tests(x)\n  y = 0;\n  if isnan(x), y = 1; elseif isinf(x), y = 2; end\n"
                "  if ~isfinite(x), y = y + 10; end\n  y = y + 100 * isinf(x);\n"},
      {"nanflag", "function y = nanflag(x)\n  y = isnan(x);\n"},
      // Flags in locals: given comparisons' and tests' answers, read by
      // conditions, `&`, `~` and arithmetic; one given a number in a branch;
      // one read where a branch left it unset.
      {"flagged", "function y = flagged(x)\n  ok = x > 0 & x < 10;\n  big = x > 5;\n  odd = ~isnan(x) & mod(x, 2) == 1;\n"
                  "  if ok & ~big, y = x; elseif ok, y = -x; else, y = 0; end\n  y = y + big * 100 + odd;\n"
                  "  if odd, y = y + 1000; end\n"},
      {"mixedflag", "function y = mixedflag(x)\n  f = x > 2;\n  if x > 5, f = 7; end\n  y = f * 2;\n"},
      {"unsetflag", "function y = unsetflag(x)\n  if x > 1, f = x > 3; end\n  y = f + 1;\n"},
      {"twoflags", "function y = twoflags(x)\n  a = x > 1;\n  b = x > 2;\n  y = a + b;\n"},
      // Conditions joined by || and &&, chained and mixed.
      {"inrange", "function y = inrange(x)\n  if x < 0 || x > 10\n    error('out of range: %g', x);\n  end\n"
                  "  y = x * 2;\n"},
      {"band", "function y = band(x, a, b)\n  if x > a && x < b\n    y = 1;\n  elseif x == a || x == b || x == -1\n"
               "    y = 2;\n  else\n    y = 0;\n  end\n"},
      {"mixedsc", "function y = mixedsc(x)\n  if x > 0 && x < 5 || x == -3, y = 1; else, y = 0; end\n"},
      // A chain whose answer passes jumps that lie among others the tier
      // reads, and a line marker after them.
      {"chainline", "function y = chainline(x)\n  f = x > 3;\n  if x == 0 && f == 2 && x < 5 && x > -9\n    y = 1;\n"
                    "  end\n  y = x + 1;\n"},
      // Conditions of &, | and ~ of comparisons.
      {"landnot", "function y = landnot(x)\n  if x > 2 & x < 9 | ~(x > 0), y = 1; else, y = 0; end\n"},
      {"andor", "function y = andor(x)\n  if (x > 2 & x < 9) || x == -1\n    y = 1;\n  elseif ~(x < 0) && x > 20\n"
                "    y = 2;\n  else\n    y = 0;\n  end\n"},
  };
  for (const auto& function : kFunctions) engine.addFunctionSource(function[0], function[1]);
}

// Runs the table with frameless calls, then without.
template <size_t N>
void RunBothWays(const Case (&cases)[N]) {
  test::RunWithFramelessCallsAndWithout(cases, &AddScalarFunctions);
}

TEST(ScalarCalls, ResultsAsTheInstructionsGiveThem) {
  const Case cases[] = {
      {"s = 0; for i = 1:5, s = inc(s); end, s", "s =\n         5\n"},
      {"x = fib(15)", "x =\n       610\n"},
      {"r = twice(1), s = 0; for i = 1:4, s = twice(s); end, s", "r =\n         3\ns =\n         8\n"},
      {"r = [mix(1, 2), mix(2, 1), mix(2, 2), mix(-1, 0), mix(0.4, 0)]",
       "r =\n         9     12.75     -16.5       7.5       107\n"},
      {"y = callsmix(2)", "y =\n     27.75\n"},
      // Fewer arguments than inputs: the one left out is never read.
      {"z = first(4)", "z =\n         4\n"},
      // Deeper than a frameless call goes: the instructions take the
      // recursion from the top.
      {"r = deep(12000)", "r =\n     12000\n"},
      {"s = 0; for i = 1:3, s = s + deep(40); end, s", "s =\n       120\n"},
  };
  RunBothWays(cases);
}

TEST(ScalarCalls, ValueTestsAsTheInstructionsGiveThem) {
  const Case cases[] = {
      {"r = [tests(1), tests(nan), tests(inf), tests(-inf), tests(-0)]",
       "r =\n         0        11       112       112         0\n"},
      {"s = 0; for i = 1:20, s = s + tests(1 / (i - 10)); end, s", "s =\n       112\n"},
      {"f = nanflag(nan), g = nanflag(2) + nanflag(0 / 0), class(f)", "f =\ntrue\ng =\n   1uint8\nans =\nlogical\n"},
  };
  RunBothWays(cases);
}

TEST(ScalarCalls, FlagsAsTheInstructionsGiveThem) {
  const Case cases[] = {
      {"r = [flagged(-1), flagged(3), flagged(4), flagged(7), flagged(12), flagged(nan)]",
       "r =\n      1001      1004         4      1094       100         0\n"},
      {"s = 0; for i = 1:12, s = s + flagged(i); end, s", "s =\n      6691\n"},
      {"r = [mixedflag(1), mixedflag(3), mixedflag(6)], class(mixedflag(3))",
       "r =\n         0         2        14\nans =\ndouble\n"},
      {"s = 0; for i = 2:6, s = s + unsetflag(i); end, s", "s =\n         8\n"},
      {"y = unsetflag(0)", "", kUndefinedVariable, "Undefined variable 'f'"},
      // Two flags added give another class, as two comparisons' answers do.
      {"s = 0; for i = 1:4, y = twoflags(i); end, y, class(y)", "y =\n   2uint8\nans =\nuint8\n"},
  };
  RunBothWays(cases);
}

// Loops whose bodies are scalar arithmetic and calls of scalar functions
// replay the calls within the loop: the cases sit where a replayed call
// must leave the loop to the instructions (a callee that resolves to
// something else, one abandoned for its depth or for a local read before
// it is set, results that are no numbers, the poll coming within a pass).
TEST(ScalarCalls, LoopsReplayedAroundTheirCalls) {
  const Case cases[] = {
      {"s = 0; for i = 1:30000, s = inc(s); end, s", "s =\n     30000\n"},
      {"s = 0; for i = 1:300, s = s + fib(8) - i; end, s", "s =\n    -38850\n"},
      {"s = 0; for i = 1:5, s = both(s, i); s = first(s) * 2; end, s", "s =\n       114\n"},
      {"s = 1; for i = 1:6, s = inc(s * 2 - i); if inc(s) > 20, s = s - 10; end, end, s", "s =\n         7\n"},
      {"a = [1 2 3]; s = 0; for i = 1:3, t = a(i); s = both(s, t); end, s", "s =\n         6\n"},
      // Calls within calls, an element read after a call in one statement.
      {"a = [1 2 3]; s = 0; for i = 1:3, s = inc(inc(s)) + a(i); end, s", "s =\n        12\n"},
      // Callees that are no scalar functions, or not always.
      {"s = 0; for i = 1:4, s = callsother(s); end, s", "s =\n         8\n"},
      {"s = 0; for i = 1:3, s = s + deep(11000 - i); end, s", "s =\n     32994\n"},
      {"s = 0; for i = 1:4, s = inc(s / 0) - s; end, s", "s =\n       nan\n"},
      {"s = 0; for i = 1:4, y = unset(3 - i); s = s + y; end, s", "", kUndefinedVariable, "'y' (unset;2)"},
      // Calls with values pending below their arguments: the sum they are
      // added to, an element read, a call deeper than a frameless call goes,
      // one that leaves its output unset, one inside a subscript.
      {"s = 0; for i = 1:3000, s = s + inc(i); end, s", "s =\n   4504500\n"},
      {"s = 0; for i = 1:300, s = s * 0.5 + both(i, s) - 1; end, s", "s =\n 2.6881e53\n"},
      {"a = [1 2 3]; s = 0; for i = 1:3, s = s + a(i) * 2 + inc(i); end, s", "s =\n        21\n"},
      {"s = 0; for i = 1:3, s = 2 * s + deep(11000 + i); end, s", "s =\n     77011\n"},
      {"s = 0; for i = 1:5, s = s + unset(3 - i); end, s", "", kUndefinedVariable, "'y' (unset;2)"},
      {"x = [5 6 7 8]; s = 0; for i = 1:3, s = s + x(inc(i)); end, s", "s =\n        21\n"},
      // More than one call in a statement; a call after the first that the
      // instructions make (deeper than a frameless call goes, its output
      // left unset, no scalar function), with the values before it pending.
      {"s = 0; for i = 1:3000, s = s + inc(i) * both(i, 2) - inc(-i); end, s", "s =\n  9.0225e9\n"},
      {"s = 1; for i = 1:300, s = inc(i) - s * first(0.5, i) + both(s, i); end, s", "s =\n      1198\n"},
      {"s = 0; for i = 1:3, s = inc(i) * 2 + deep(11000 + i); end, s", "s =\n     11011\n"},
      {"s = 0; for i = 1:5, s = inc(i) + unset(3 - i); end, s", "", kUndefinedVariable, "'y' (unset;2)"},
      {"s = 0; for i = 1:4, s = inc(s) + callsother(s); end, s", "s =\n        45\n"},
      // Steps that may leave the pass after a call in their statement: an
      // element's read and write, an in-place form, a function value's
      // call; the statement is made again by the instructions, calls and
      // all, where one of them cannot go on (past the end, a row that grows
      // beyond its room).
      {"x = [1 2 3]; y = zeros(1, 3); for i = 1:3, y(i) = inc(x(i)) * 2; end, y", "y =\n         4         6         8\n"},
      {"x = [1 2 3]; s = 0; for i = 1:4, s = s + inc(i) * x(i); end, s", "", kIndexOutOfRange, ""},
      {"y = []; for i = 1:3000, y(i) = inc(i) - 1; end, s = sum(y)", "s =\n   4501500\n"},
      {"s = 0; for i = 1:3000, s = s + abs(inc(-i)); end, s", "s =\n   4498500\n"},
      {"f = @(x) x * 2; s = 0; for i = 1:3000, s = s + inc(i) - f(i); end, s", "s =\n  -4498500\n"},
      // Calls asking for more than one output: each output stored where
      // the instructions store it, nargout as they count it, the pass made
      // by the instructions where an output is missing.
      {"s = 0; for i = 1:3000, [q, r] = divmod(i, 7); s = s + q * 10 + r; end, s, q, r",
       "s =\n   6426858\nq =\n       428\nr =\n         4\n"},
      {"s = 0; for i = 1:300, [a, b] = asked(i); s = s + a - b + asked(i); end, s", "s =\n    -35550\n"},
      {"s = 0; for i = 1:300, [~, r] = divmod(s + i, 5); s = s + r; end, s", "s =\n       450\n"},
      {"s = 0; for i = 1:300, [a, b, c] = halfset(i); s = s + a + b * c; end, s", "s =\n    316050\n"},
      {"s = 0; for x = 300:-1:-1, [a, b] = halfset(x); s = s + b; end, s", "", kUndefinedVariable,
       "Undefined variable 'b' (halfset;4)"},
      {"s = 0; for i = 1:300, s = s + pair(i); if i == 250, [a, b, c] = pair(i); end, end", "", kTooManyArgout, ""},
  };
  RunBothWays(cases);
}

// A statement the tier cannot run in a branch a call may not take: the
// calls that take it are abandoned there and made by the instructions,
// with what the statement prints or raises where they print or raise it,
// also after a function has been abandoned so often that its calls take
// their frames at once.
TEST(ScalarCalls, StatementsTheTierCannotRunInBranchesNotTaken) {
  const Case cases[] = {
      {"s = 0; for i = -2:3, s = s + guarded(i); end, s", "negative -2\nnegative -1\ns =\n         9\n"},
      {"y = checked(2), y = checked(7)", "y =\n         4\n", kUserError, "too big: 7"},
      {"s = 0; for i = 1:10, s = s + checked(i); end", "", kUserError, "too big: 6"},
      {"r = [armed(2), armed(-3), armed(0)]", "r =\n         2        -1         2\n"},
      {"s = 0; for i = -2:2, s = s + nested(i, 2 - i); end, s", "         2\ns =\n         1\n"},
      {"y = always(2)", "y =\n         3\n"},
      // More calls abandoned than the tier tries, then calls that would not
      // be.
      {"s = 0; for i = 1:200, s = s + armed(-i) + armed(i); end, s", "s =\n       400\n"},
      {"s = 0; for i = 1:100, s = s + guarded(mod(i, 40) - 1); end, s",
       "negative -1\nnegative -1\ns =\n      1770\n"},
      // Tests of the argument's type: the same answers as the builtins give,
      // for real scalars and for what the calls take frames for.
      {"r = [kinds(2), kinds(-0.5), notkinds(2), notkinds(NaN)]", "r =\n        91        91        68        68\n"},
      {"r = [kinds(int8(2)), kinds(true), kinds('a'), kinds([1 2])]",
       "r =\n       123        59        59        73\n"},
      {"r = [notkinds(int8(2)), notkinds(true), notkinds('a'), notkinds([]), notkinds({1})]",
       "r =\n        76        92       108         4        66\n"},
      {"s = 0; for i = 1:300, s = s + checkednum(i) - kinds(i); end, s", "s =\n    108150\n"},
      {"y = checkednum(2), y = checkednum(int8(2)), y = checkednum({2})", "y =\n         6\ny =\n         6\n",
       kUserError, "not a number (checkednum;3)"},
      // || and &&: each way each operand decides, NaN, and an error raised
      // where the condition holds.
      {"r = [band(1, 0, 5), band(0, 0, 5), band(5, 0, 5), band(-1, 0, 5), band(7, 0, 5), band(NaN, 0, 5)]",
       "r =\n         1         2         2         2         0         0\n"},
      {"s = 0; for i = -1:11, s = s + band(i, 2, 8) * 10 + mixedsc(i - 4); end, s", "s =\n       115\n"},
      {"r = [mixedsc(-3), mixedsc(0), mixedsc(3), mixedsc(NaN)]", "r =\n         1         0         1         0\n"},
      {"r = [landnot(3), landnot(9), landnot(0), landnot(-1), landnot(NaN), landnot(2.5)]",
       "r =\n         1         0         1         1         1         1\n"},
      {"s = 0; for i = -3:12, s = s + landnot(i) * i; end, s", "s =\n        27\n"},
      {"r = [andor(3), andor(9), andor(-1), andor(21), andor(-21), andor(NaN)]",
       "r =\n         1         0         1         2         0         0\n"},
      {"s = 0; for i = -3:30, s = s + andor(i) * i; end, s", "s =\n       542\n"},
      {"s = 0; for i = 1:12, s = s + inrange(i); end", "", kUserError, "out of range: 11 (inrange;3)"},
  };
  RunBothWays(cases);
}

// Which of those functions run without a frame: those whose statement the
// tier cannot run lies where a branch may go over it, until their calls
// have been abandoned there often; not one whose every call reaches it.
TEST(ScalarCalls, AFunctionAbandonedOftenTakesItsFramesAtOnce) {
  TestEngine engine;
  test::OxeSession session(engine);
  AddScalarFunctions(engine);
  // (The second run resolves the names the first one read in.)
  const char* const calls =
      "a = guarded(1) + checked(1) + armed(1) + nested(1, 1) + always(1) + kinds(1) + notkinds(1) + checkednum(1) + "
      "inrange(1) + band(1, 0, 2);";
  ASSERT_EQ(session.Run(calls).status, kOk);
  ASSERT_EQ(session.Run(calls).status, kOk);
  auto callee = [&](const char* name) {
    return CalleeOfCall(engine.ctx(), FindIdentifier(engine.ctx(), name, static_cast<int>(std::strlen(name))), 1);
  };
  for (const char* name : {"guarded", "checked", "armed", "nested", "kinds", "notkinds", "checkednum", "inrange", "band"})
    EXPECT_EQ(callee(name), ScalarCallee::kScalar) << name;
  EXPECT_EQ(callee("always"), ScalarCallee::kOther);
  // A few abandoned calls leave it as it was; many make it none.
  ASSERT_EQ(session.Run("for i = 1:10, a = armed(-i); end").status, kOk);
  EXPECT_EQ(callee("armed"), ScalarCallee::kScalar);
  ASSERT_EQ(session.Run("for i = 1:100, a = armed(-i); end").status, kOk);
  EXPECT_EQ(callee("armed"), ScalarCallee::kOther);
  ASSERT_EQ(session.Run(calls).status, kOk);
  EXPECT_EQ(callee("armed"), ScalarCallee::kOther);
  EXPECT_EQ(callee("guarded"), ScalarCallee::kScalar);
}

TEST(ScalarCalls, ValuesAndOutputsTheInstructionsTake) {
  const Case cases[] = {
      // No real scalar among the arguments.
      {"y = inc([1 2 3])", "y =\n         2         3         4\n"},
      {"y = inc(1 + 2i)", "y =\n       2 +      2j\n"},
      {"y = inc(true)", "y =\n         2\n"},
      {"y = inc(int8(5)), class(y)", "y =\n         6\nans =\ndouble\n"},
      {"y = fib(single(6)), class(y)", "y =\n         8\nans =\ndouble\n"},
      {"y = inc('a')", "y =\n        98\n"},
      // No output asked for, and more than one.
      {"inc(3)", "ans =\n         4\n"},
      {"inc(3);", ""},
      {"[a, b] = pair(2)", "a =\n         2\nb =\n        -2\n"},
      {"[q, r] = divmod(17, 5), [~, r2] = divmod(-7, 3)", "q =\n         3\nr =\n         2\nr2 =\n         2\n"},
      // (A name's first call resolves it: the calls after it are the ones
      // made without a frame.)
      {"for x = 4:5, [a, b, c] = halfset(x); disp([a b c]), [a, b] = halfset(x); disp([a b]), end",
       "         4         8         3\n         4         8\n         5        10         3\n         5        10\n"},
      {"for x = 6:7, [a, b] = asked(x); disp([a b]), a = asked(x); disp(a), [a] = asked(); disp(a), end",
       "        21         6\n        11\n        10\n        21         7\n        11\n        10\n"},
      {"y = callsdivmod(23)", "y =\n       503\n"},
      {"s = 0; t = 0; for i = 1:2000, [q, r] = divmod(i * 7, 9); s = s + q; t = t + r; end, s, t",
       "s =\n   1555444\nt =\n      8004\n"},
      // An output asked for and never set, more outputs than the function has.
      {"for x = 3:-1:-1, [a, b] = halfset(x); disp(b), end", "         6\n         4\n         2\n", kUndefinedVariable, "Undefined variable 'b' (halfset;4)"},
      {"for i = 1:4, p = pair(i); if i == 4, [a, b, c] = pair(i); end, end", "", kTooManyArgout, ""},
      {"y = callspair(2)", "y =\n         3\n"},
      // Callees that are no scalar functions.
      {"y = callsother(2)", "y =\n         4\n"},
      {"y = callsnone(2)", "", kUndefinedInputArgument, "Undefined input argument 'b' (both;2)"},
      {"y = both(1, 2, 3)", "", kTooManyArgin, ""},
  };
  RunBothWays(cases);
}

// nargin and nargout in a scalar function are the counts of its call, from
// a loop, from another scalar function and through function values; an
// input left out and never given a default is read as the instructions
// read it.
TEST(ScalarCalls, CountsOfTheCallAsTheInstructionsGiveThem) {
  const Case cases[] = {
      {"r = [counts(), counts(1), counts(1, 2), counts(1, 2, 3)], [a] = counts(2)",
       "r =\n         1        11        21        31\na =\n        11\n"},
      {"counts(1, 2), counts(1, 2);", "ans =\n        20\n"},
      {"r = [defaults(), defaults(1), defaults(1, 2)], y = callsdefaults(2)",
       "r =\n       110        11         3\ny =\n       143\n"},
      {"s = 0; for i = 1:3000, s = defaults(s) + scaled(i, 2) - counts(i) - i - defaults(-11, 1); end, s",
       "s =\n   4528500\n"},
      {"f = @counts; g = @defaults; s = 0; for i = 1:300, s = s + f(i) + g(i) - g(); end, s",
       "s =\n     18450\n"},
      {"f = @(a) counts(a, a); y = f(1), c = cellfun(@counts, {1, 2})", "y =\n        21\nc =\n        11        11\n"},
      {"y = scaled(3)", "y =\n         3\n"},
      {"y = defaults(1, 2, 3)", "", kTooManyArgin, ""},
  };
  RunBothWays(cases);
}

// abs, sign, floor, ceil, fix and round are steps of a scalar function:
// on halves, signed zeros, NaN and infinities they give what the builtins
// give; a value that is no real scalar takes the frame.
TEST(ScalarCalls, BuiltinsWithAnInPlaceFormAsTheInstructionsGiveThem) {
  const Case cases[] = {
      {"r = [kernels(7.5), kernels(-2.5), kernels(0), kernels(2), kernels(-0.5), kernels(12.5)]",
       "r =\n       8.5       2.5         3         2       1.5      17.5\n"},
      {"r = [kernels(NaN), kernels(Inf), kernels(-Inf)]", "r =\n       nan       nan       nan\n"},
      // fix(-0.5) is a negative zero.
      {"r = [recipfix(-0.5), recipfix(0.5), recipfix(-2.5)]", "r =\n      -inf       inf      -0.5\n"},
      {"s = 0; for i = 1:3000, s = s + kernels(i / 7 - 200); end, s", "s =\n 402110.4286\n"},
      {"s = 0; for i = 1:5, s = absinc(s - 10); end, s", "s =\n         9\n"},
      {"y = absinc([-1 2])", "y =\n         2         3\n"},
      {"y = absinc(3 - 4i)", "y =\n         6\n"},
  };
  RunBothWays(cases);
}

// Every builtin with an in-place form gives on real scalars the bits the
// builtin gives for the same elements of rows: computed in a scalar
// function, in a replayed loop, and by the loop's own fast path (the tiers
// off), the sign of zero and NaN included; outside the domain of those
// that have one, the complex value the builtin gives.
TEST(ScalarCalls, InPlaceBuiltinsGiveTheBitsOfTheBuiltin) {
  // Three functions, each y = the k-th of its names (a scalar function
  // holds only so many literals).
  const std::vector<std::vector<std::string>> groups = {{"sin", "cos", "tan", "atan", "sinc", "sinh"},
                                                        {"cosh", "tanh", "asinh", "exp", "expm1", "abs"},
                                                        {"sign", "floor", "ceil", "fix", "round"},
                                                        // Real only inside a domain: complex outside.
                                                        {"sqrt", "log", "log10", "log2", "log1p", "asin"},
                                                        {"acos", "acosh", "atanh"}};
  const std::string inputs =
      "x = [0, -0, 0.5, -1.5, 2.5, -2.5, 1e-300, 3, 1e300, 700, 710, -710, 1e5, 1e17 + 2, Inf, -Inf, NaN, 1, -1, "
      "-0.5, 0.999, 1.001, -1.001];\n"
      "sb = @(a, b) (a == b && (a ~= 0 || 1 / a == 1 / b)) || (isnan(a) && isnan(b));\n"
      "same = @(y, r) sb(real(y), real(r)) && sb(imag(y), imag(r));\n";
  for (const int tiers : {2, 1, 0}) {
    TestEngine engine;
    test::OxeSession session(engine);
    for (size_t g = 0; g < groups.size(); ++g) {
      std::string source = "function y = pick" + std::to_string(g) + "(x, k)\n";
      for (size_t k = 0; k < groups[g].size(); ++k)
        source += (k == 0 ? "  if k == 1\n" : "  elseif k == " + std::to_string(k + 1) + "\n") + "    y = " +
                  groups[g][k] + "(x);\n";
      engine.addFunctionSource("pick" + std::to_string(g), source + "  end\n");
    }
    const std::vector<std::string> binaries = {"min", "max", "atan2", "rem", "mod"};
    std::string pairSource = "function z = pick2of2(x, y, k)\n";
    for (size_t k = 0; k < binaries.size(); ++k)
      pairSource += (k == 0 ? "  if k == 1\n" : "  elseif k == " + std::to_string(k + 1) + "\n") + "    z = " +
                    binaries[k] + "(x, y);\n";
    engine.addFunctionSource("pick2of2", pairSource + "  end\n");
    SetScalarCallsEnabled(tiers == 2);
    SetScalarRunsEnabled(tiers >= 1);
    // Every pair of the inputs, for each builtin of two inputs: in a scalar
    // function, and in a replayed loop.
    const std::string pairs = inputs + "[p, q] = meshgrid(x, x); p = p(:)'; q = q(:)'; d = 0;\n";
    const test::OxeOutcome paired =
        session.Run(pairs + "for k = 1:" + std::to_string(binaries.size()) +
                    ", r = pick2of2(p, q, k); for j = 1:numel(p), "
                    "if ~same(pick2of2(p(j), q(j), k), r(j)), d = d + 1; end, end, end, d");
    EXPECT_EQ(paired.out, "d =\n         0\n") << "tiers " << tiers << ": " << paired.err;
    for (const std::string& f : binaries) {
      const test::OxeOutcome looped =
          session.Run(pairs + "r = " + f + "(p, q); z = r; for j = 1:numel(p), a = p(j); b = q(j); z(j) = " + f +
                      "(a, b); end\nfor j = 1:numel(p), if ~same(z(j), r(j)), d = d + 1; end, end, d");
      EXPECT_EQ(looped.out, "d =\n         0\n") << f << ", tiers " << tiers << ": " << looped.err;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      const std::string pick = "pick" + std::to_string(g);
      const test::OxeOutcome called =
          session.Run(inputs + "d = 0; for k = 1:" + std::to_string(groups[g].size()) + ", r = " + pick +
                      "(x, k); for j = 1:numel(x), if ~same(" + pick + "(x(j), k), r(j)), d = d + 1; end, end, end, d");
      EXPECT_EQ(called.out, "d =\n         0\n") << pick << ", tiers " << tiers << ": " << called.err;
      const int name = FindIdentifier(engine.ctx(), pick.c_str(), static_cast<int>(pick.size()));
      if (tiers == 2) {
        EXPECT_EQ(CalleeOfCall(engine.ctx(), name, 2), ScalarCallee::kScalar) << pick;
      }
      for (const std::string& f : groups[g]) {
        const test::OxeOutcome looped =
            session.Run(inputs + "r = " + f + "(x); y = zeros(size(x)); for j = 1:numel(x), t = x(j); y(j) = " + f +
                        "(t); end, d = 0; for j = 1:numel(x), if ~same(y(j), r(j)), d = d + 1; end, end, d");
        EXPECT_EQ(looped.out, "d =\n         0\n") << f << ", tiers " << tiers << ": " << looped.err;
      }
    }
    SetScalarCallsEnabled(true);
    SetScalarRunsEnabled(true);
  }
}

TEST(ScalarCalls, ErrorsAsTheInstructionsReportThem) {
  const Case cases[] = {
      {"y = unset(1), y = unset(-1)", "y =\n         1\n", kUndefinedVariable, "Undefined variable 'y'"},
      {"y = early(2), y = early(-2)", "y =\n         3\n", kUndefinedVariable, "'t'"},
      {"s = 0; for i = 1:3, s = s + early(2 - i); end, s", "", kUndefinedVariable, "'t' (early;3)"},
      {"y = inc(unset(-1))", "", kUndefinedVariable, "'y' (unset;2)"},
  };
  RunBothWays(cases);
}

// Counts the host's polls; never breaks.
int gPollsAsked = 0;
bool CountPoll(void*) {
  ++gPollsAsked;
  return false;
}

TEST(ScalarCalls, ARunawayRecursionEndsAsTheInstructionsEndIt) {
  // Blocks that stop growing soon, one smaller than the room a frameless
  // call may go down to: the instructions run out of room sooner, and the
  // host must not be asked at polls they never reach.
  // Also called from a replayed loop, a value pending below its argument.
  int pollsSeen = 0;
  for (const char* text : {"x = runaway(1)", "s = 1; for i = 1:3, s = s + runaway(i); end"}) {
    for (const int64_t largest : {int64_t{8} << 20, int64_t{1} << 20}) {
      std::string reports[2];
      int statuses[2] = {}, polls[2] = {};
      for (const bool frameless : {true, false}) {
        TestEngine engine(largest);
        engine.setLargestBlock(largest);
        test::OxeSession session(engine);
        AddScalarFunctions(engine);
        ASSERT_EQ(session.Run("runaway(-1e9);").status, kStackOverflow);  // resolves the name
        gPollsAsked = 0;
        engine.setBreakPoll(&CountPoll, nullptr);
        SetScalarCallsEnabled(frameless);
        const test::OxeOutcome outcome = session.Run(text);
        SetScalarCallsEnabled(true);
        // Which stack runs out first depends on how the block is laid out.
        EXPECT_NE(outcome.status, kOk);
        EXPECT_NE(outcome.err.find("Stack overflow"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("runaway;2"), std::string::npos) << outcome.err;
        statuses[frameless] = outcome.status;
        reports[frameless] = outcome.err;
        polls[frameless] = gPollsAsked;
      }
      EXPECT_EQ(statuses[0], statuses[1]) << text << ", " << largest;
      EXPECT_EQ(reports[0], reports[1]) << text << ", " << largest;
      EXPECT_EQ(polls[0], polls[1]) << text << ", " << largest;
      pollsSeen += polls[1];
    }
  }
  EXPECT_GT(pollsSeen, 0);
}

TEST(ScalarCalls, AFunctionRedefinedBetweenCallsIsRunAsItNowReads) {
  for (const bool frameless : {true, false}) {
    TestEngine engine;
    test::OxeSession session(engine);
    SetScalarCallsEnabled(frameless);
    // The first call of a name resolves it; the second may run without a
    // frame.
    EXPECT_EQ(session.Run("function y = f(x)\ny = x + 1;\nendfunction\na = f(1) + f(2)").out, "a =\n         5\n");
    EXPECT_EQ(session.Run("function y = f(x)\ny = x * 10;\nendfunction\nb = f(1) + f(2)").out, "b =\n        30\n");
    EXPECT_EQ(session.Run("function y = f(x)\ny = x - 4;\nendfunction\nc = f(1) + f(2)").out, "c =\n        -5\n");
    SetScalarCallsEnabled(true);
  }
}

// A scalar function put where a function that is none stood, with the same
// header (as many variables, inputs and outputs, the same first line), is
// run without a frame as any other: here in the next engine of the thread,
// laid out as the one before.
TEST(ScalarCalls, AScalarFunctionWhereAnotherStoodIsDecodedAnew) {
  const char* const bodies[] = {"function y = f(x)\n  y = numel(x) + 1;\n", "function y = f(x)\n  y = x + 1;\n"};
  const ScalarCallee expected[] = {ScalarCallee::kOther, ScalarCallee::kScalar};
  for (int k = 0; k < 2; ++k) {
    TestEngine engine;
    test::OxeSession session(engine);
    engine.addFunctionSource("f", bodies[k]);
    EXPECT_EQ(session.Run("a = f(1) + f(2)").out, k == 0 ? "a =\n         4\n" : "a =\n         5\n");
    EXPECT_EQ(CalleeOfCall(engine.ctx(), FindIdentifier(engine.ctx(), "f", 1), 1), expected[k]) << bodies[k];
  }
}

// The break poll of the host answers yes at its k-th question; it counts
// every question.
struct BreakAt {
  int k = 0;
  int asked = 0;
  static bool Poll(void* data) {
    auto* self = static_cast<BreakAt*>(data);
    return ++self->asked == self->k;
  }
};

struct BrokenRun {
  test::OxeOutcome outcome;
  int asked = 0;
};

BrokenRun RunWithBreakAt(const std::string& text, int k, bool frameless) {
  TestEngine engine;
  test::OxeSession session(engine);
  AddScalarFunctions(engine);
  // The functions are read and their names resolved before the polls are
  // counted.
  EXPECT_EQ(session.Run("fib(3); deep(3); twice(1); callsmix(1); kernels(1); absinc(1); maxinc(1); guarded(1); "
                        "armed(1); nested(1, 0); band(1, 0, 2); inrange(1); mixedsc(1); chainline(1);").status, kOk);
  BreakAt poll{k};
  engine.setBreakPoll(&BreakAt::Poll, &poll);
  SetScalarCallsEnabled(frameless);
  BrokenRun run{session.Run(text), 0};
  SetScalarCallsEnabled(true);
  run.asked = poll.asked;
  return run;
}

TEST(ScalarCalls, ABreakAtEveryPollLandsWhereTheInstructionsLandIt) {
  const char* const texts[] = {
      "r = fib(11)",
      "s = 0; for i = 1:200, s = s + deep(mod(i, 7)) + callsmix(i); end",
      // Calls of function values the replayed loop makes.
      "f = @(x) mix(x, 1) * 2; s = 0; for i = 1:300, s = s + f(i) - inc(i); end",
      "s = 0; for i = 1:200, s = s + kernels(i - 100.5) + absinc(-i); end",
      "s = 0; for i = 1:300, t = min(i, 150); s = s + maxinc(t - 100) - atan2(t, 7); end",
      "s = 0; for i = 1:300, t = s * 0.5 + inc(i); t = t + both(i, s); s = t - deep(3); end",
      "s = 0; for i = 1:300, s = s * 0.5 + inc(i) - deep(7) * both(i, s); end",
      // A function value called beside a function whose decoding needs the
      // same place in the thread's cache (where these texts' code lies).
      "f = @(x) x * 2; s = 0; for i = 1:300, s = s + f(i); t = inc(i); end, disp(s)",
      "x = 1:300; f = @(v) v * 2; s = 0; for i = 1:300, s = s + abs(inc(-i)) - f(i) + deep(5) * x(i); end, disp(s)",
      "x = 1:300; y = []; for i = 1:300, y(i) = inc(x(i)) + deep(7); end, disp(sum(y))",
      // Calls abandoned where a statement the tier cannot run is reached
      // (and, past a number of them, a function that takes its frames).
      "s = 0; for i = 1:300, s = s + guarded(mod(i, 50) - 1) + armed(mod(i, 3) - 1) + "
      "nested(mod(i, 100) - 98, 1); end, disp(s)",
      // Conditions joined by || and &&.
      "s = 0; for i = 1:300, s = s + band(mod(i, 11), 3, 7) + inrange(mod(i, 10)) + mixedsc(mod(i, 9) - 4); end, "
      "disp(s)",
      "s = 0; for i = 1:300, s = s + landnot(mod(i, 13) - 3) + andor(mod(i, 25) - 2); end, disp(s)",
      "s = 0; for i = 1:300, s = s + chainline(mod(i, 7) - 3) + chainline(i); end, disp(s)",
      // Several outputs asked for, by the loop's own call steps and by a
      // function with frames.
      "s = 0; for i = 1:300, [q, r] = divmod(i * 7, 9); [a, b] = asked(i); s = s + q - r + a * b + callsdivmod(i); "
      "end, disp(s)",
  };
  for (const char* text : texts) {
    const BrokenRun whole = RunWithBreakAt(text, 0, false);
    ASSERT_EQ(whole.outcome.status, kOk) << text;
    ASSERT_GT(whole.asked, 3) << text;
    const BrokenRun wholeFrameless = RunWithBreakAt(text, 0, true);
    EXPECT_EQ(wholeFrameless.asked, whole.asked) << text;
    EXPECT_EQ(wholeFrameless.outcome.out, whole.outcome.out) << text;
    for (int k = 1; k <= whole.asked; ++k) {
      const BrokenRun frameless = RunWithBreakAt(text, k, true);
      const BrokenRun instructions = RunWithBreakAt(text, k, false);
      EXPECT_EQ(frameless.outcome.status, kHalted) << text << ", break at poll " << k;
      EXPECT_EQ(frameless.outcome.status, instructions.outcome.status) << text << ", break at poll " << k;
      EXPECT_EQ(frameless.outcome.out, instructions.outcome.out) << text << ", break at poll " << k;
      EXPECT_EQ(frameless.outcome.err, instructions.outcome.err) << text << ", break at poll " << k;
      EXPECT_EQ(frameless.asked, instructions.asked) << text << ", break at poll " << k;
    }
  }
}

// A builtin whose slot holds a stand-in is called, not computed in place:
// the stand-in put there between runs, or by a call inside the loop while
// the loop and its calls run without instructions (max here, which swaps
// abs for sign at its fifth call). Each max is called once: a statement
// that meets the stand-in after a call is not run again from its start.
int gMaxCalls = 0;
BuiltinFunction gMax = nullptr;
int MaxThatSwapsAbs(InterpContext* ctx, BuiltinCall call) {
  if (++gMaxCalls == 5) BuiltinFunctions()[BuiltinFamily::abs] = BuiltinFunctions()[BuiltinFamily::sign];
  return gMax(ctx, call);
}

TEST(ScalarCalls, ABuiltinGivenAStandInIsCalledFromThenOn) {
  const char* const texts[] = {
      "s = 0; for i = 1:20, t = max(i, 0); s = s + abs(i - 30); end, s",
      "s = 0; for i = 1:20, t = max(i, 0); s = s + absinc(i - 30); end, s",
      "s = 0; for i = 1:20, s = s + absinc(max(i, 0) - 30); end, s",
      "s = 0; for i = 1:20, t = abs(max(i, 0) - 30); s = s + t; end, s",
  };
  const char* const expected[] = {"s =\n        94\n", "s =\n       114\n", "s =\n       114\n",
                                  "s =\n        94\n"};
  BuiltinFunctionTable& table = BuiltinFunctions();
  const BuiltinFunction abs = table[BuiltinFamily::abs];
  gMax = table[BuiltinFamily::min];
  for (const bool tiers : {true, false}) {
    for (size_t k = 0; k < std::size(texts); ++k) {
      TestEngine engine;
      test::OxeSession session(engine);
      AddScalarFunctions(engine);
      SetScalarCallsEnabled(tiers);
      SetScalarRunsEnabled(tiers);
      EXPECT_EQ(session.Run("absinc(-1);").status, kOk);
      gMaxCalls = 0;
      table[BuiltinFamily::min] = &MaxThatSwapsAbs;
      EXPECT_EQ(session.Run(texts[k]).out, expected[k]) << texts[k] << ", tiers " << tiers;
      EXPECT_EQ(gMaxCalls, 20) << texts[k] << ", tiers " << tiers;
      table[BuiltinFamily::min] = gMax;
      table[BuiltinFamily::abs] = abs;
    }
    // Decoded with abs in place, then run with the stand-in.
    TestEngine engine;
    test::OxeSession session(engine);
    AddScalarFunctions(engine);
    SetScalarCallsEnabled(tiers);
    SetScalarRunsEnabled(tiers);
    const char* const text = "s = 0; for i = 1:20, s = s + abs(-i) + absinc(-i); end, s";
    EXPECT_EQ(session.Run(text).out, "s =\n       440\n");
    table[BuiltinFamily::abs] = table[BuiltinFamily::sign];
    EXPECT_EQ(session.Run(text).out, "s =\n       -20\n") << "tiers " << tiers;
    table[BuiltinFamily::abs] = abs;
    SetScalarCallsEnabled(true);
    SetScalarRunsEnabled(true);
  }
}

// The same for a builtin of two inputs: abs, a stand-in here, puts atan2 in
// the slot of min and max at its fifth call.
int gAbsCalls = 0;
BuiltinFunction gAbs = nullptr;
int AbsThatSwapsMax(InterpContext* ctx, BuiltinCall call) {
  if (++gAbsCalls == 5) BuiltinFunctions()[BuiltinFamily::min] = BuiltinFunctions()[BuiltinFamily::atan2];
  return gAbs(ctx, call);
}

TEST(ScalarCalls, ABuiltinOfTwoInputsGivenAStandInIsCalledFromThenOn) {
  const char* const texts[] = {
      "s = 0; for i = 1:20, t = abs(-i); s = s + max(i, 3); end, s",
      "s = 0; for i = 1:20, t = abs(-i); s = s + maxinc(i); end, s",
      "s = 0; for i = 1:20, t = max(abs(-i), 3); s = s + t; end, s",
  };
  BuiltinFunctionTable& table = BuiltinFunctions();
  const BuiltinFunction min = table[BuiltinFamily::min];
  gAbs = table[BuiltinFamily::abs];
  for (const char* text : texts) {
    std::string outs[2];
    for (const bool tiers : {true, false}) {
      TestEngine engine;
      test::OxeSession session(engine);
      AddScalarFunctions(engine);
      SetScalarCallsEnabled(tiers);
      SetScalarRunsEnabled(tiers);
      EXPECT_EQ(session.Run("maxinc(1);").status, kOk);
      gAbsCalls = 0;
      table[BuiltinFamily::abs] = &AbsThatSwapsMax;
      outs[tiers] = session.Run(text).out;
      EXPECT_EQ(gAbsCalls, 20) << text << ", tiers " << tiers;
      table[BuiltinFamily::abs] = gAbs;
      table[BuiltinFamily::min] = min;
      SetScalarCallsEnabled(true);
      SetScalarRunsEnabled(true);
    }
    EXPECT_EQ(outs[1], outs[0]) << text;
    EXPECT_NE(outs[0].find("s ="), std::string::npos) << outs[0];
  }
}

// A condition on a type test is decided without the call only while the
// slots of the test and of `not` hold them: stand-ins that count their
// calls are called at every pass, decoded before or after they were put in.
TEST(ScalarCalls, ATypeTestOrNotGivenAStandInIsCalled) {
  struct Row {
    BuiltinFamily family;
    const char* text;
    const char* out;
    int calls;  // of the stand-in
  };
  // checkednum's `~isnumeric(x)`; landnot's `x > 2 & x < 9 | ~(x > 0)`, which
  // calls `not` once and `and` twice (`&` and `|`) a call.
  const Row rows[] = {
      {BuiltinFamily::isnumeric, "s = 0; for i = 1:20, s = s + checkednum(i); end, s", "s =\n       630\n", 20},
      {BuiltinFamily::not_, "s = 0; for i = 1:20, s = s + checkednum(i); end, s", "s =\n       630\n", 20},
      {BuiltinFamily::not_, "s = 0; for i = 1:20, s = s + landnot(i - 5); end, s", "s =\n        11\n", 20},
      {BuiltinFamily::and_, "s = 0; for i = 1:10, s = s + landnot(i - 5); end, s", "s =\n         8\n", 20},
      // tests(i) of a finite i asks isnan, isinf, isfinite and isinf.
      {BuiltinFamily::isfinite, "s = 0; for i = 1:20, s = s + tests(i); end, s", "s =\n         0\n", 80},
  };
  for (const Row& row : rows) {
    for (const bool tiers : {true, false}) {
      TestEngine engine;
      test::OxeSession session(engine);
      AddScalarFunctions(engine);
      SetScalarCallsEnabled(tiers);
      const char* const text = row.text;
      EXPECT_EQ(session.Run(text).out, row.out);
      {
        const test::CountedStandIn standIn(row.family);
        EXPECT_EQ(session.Run(text).out, row.out) << text << ", tiers " << tiers;
        EXPECT_EQ(standIn.calls(), row.calls) << text << ", tiers " << tiers;
      }
      SetScalarCallsEnabled(true);
    }
  }
}

}  // namespace
}  // namespace oxe
