// The language as a user sees it: OXE text run as a command line, what it
// writes on descriptors 1 and 2, and the status it ends with. Each case runs
// in a fresh engine.
#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;

#define RUN_CASES(cases) test::RunLangCases(cases)

TEST(Language, AssignmentsAndDisplay) {
  const Case cases[] = {
      {"x = 1 + 2; y = x * 3", "y =\n         9\n"},
      {"x = 1 + 2, y = x * 3", "x =\n         3\ny =\n         9\n"},
      {"x = 3; x", "x =\n         3\n"},
      {"1 + 2", "ans =\n         3\n"},
      {"1 + 2; ans", "ans =\n         3\n"},
      {"x = 0.3", "x =\n       0.3\n"},
      {"x = 1e400", "x =\n       inf\n"},
      {"disp(7)", "         7\n"},
      {"x = 'abc'", "x =\nabc\n"},
      {"x = 5;", ""},
      // A bracket that starts a statement is an expression unless "=" follows.
      {"p = 1; q = 2; [p q]", "ans =\n         1         2\n"},
      {"p = 1; q = 2; [p, q]", "ans =\n         1         2\n"},
      {"[a, b] = size([1 2 3]); [b a]", "ans =\n         3         1\n"},
      {"% nothing but a comment", ""},
  };
  RUN_CASES(cases);
}

TEST(Language, ControlFlow) {
  const Case cases[] = {
      {"if 1, disp(1), else, disp(2), end", "         1\n"},
      {"if 0, disp(1), elseif 1, disp(2), else, disp(3), end", "         2\n"},
      {"if 0, disp(1), elseif 0, disp(2), end, disp(4)", "         4\n"},
      {"switch 2, case 1, disp(1), case 2, disp(2), otherwise, disp(3), end", "         2\n"},
      {"switch 5, case 1, disp(1), otherwise, disp(3), end", "         3\n"},
      {"switch 'b', case 'a', disp(1), case 'b', disp(2), end", "         2\n"},
      {"switch 9, end, disp(0)", "         0\n"},
      {"x = 3; s = 0; while x, s = s + x; x = x - 1; end, s", "s =\n         6\n"},
      {"x = 0; while 1, x = x + 1; if x - 3, else, break, end, end, x", "x =\n         3\n"},
      {"x = 5; s = 0; while x, x = x - 1; if x - 2, continue, end, s = 100; end, s",
       "s =\n       100\n"},
      // break inside a switch inside a loop drops the switch value first.
      {"x = 0; while 1, x = x + 1; switch x, case 2, break, end, end, x", "x =\n         2\n"},
      {"x = 0; repeat, x = x + 1; until x, x", "x =\n         1\n"},
      {"x = 3; repeat, x = x - 1; if x, continue, end, break, until 0, x", "x =\n         0\n"},
      {"for i = 7, disp(i), end", "         7\n"},
      {"for i = 1:3, disp(i), end", "         1\n         2\n         3\n"},
      {"s = 0; for i = 1:2:9, s = s + i; end, s", "s =\n        25\n"},
      {"s = 0; for i = 10:-3:1, s = s + i; end, s", "s =\n        22\n"},
      {"for i = 5:1, disp(i), end, disp(0)", "         0\n"},
      // A step of 0 toward an end beyond the start never ends: refused.
      {"for i = 1:0:5, disp(i), end, disp(0)", "", kObjectTooLarge},
      {"for i = 5:0:1, disp(i), end, disp(0)", "         0\n"},
      {"s = 0; for i = 1:4, if i - 3, continue, end, s = i; end, s", "s =\n         3\n"},
      {"s = 0; for i = 1:100, s = s + i*2; end, s", "s =\n     10100\n"},
      {"try, error('boom'), catch e, disp(2), end", "         2\n"},
      {"try, disp(1), catch, disp(2), end", "         1\n"},
      {"try, error('boom'), end, disp(3)", "         3\n"},
      {"x = 3; s = 0;\nwhile x\n  try\n    if x - 2, else, error('two'), end\n    s = s + x;\n"
       "  catch\n    s = s + 100;\n  end\n  x = x - 1;\nend\ns",
       "s =\n       104\n"},
      {"x = 1 && 0", "x =\n         0\n"},
      // A true value is kept as it is.
      {"x = 0 || 2", "x =\n         2\n"},
      {"x = 0 ? 5 : 6", "x =\n         6\n"},
      {"x = 1 ? 0 ? 1 : 2 : 3", "x =\n         2\n"},
      {"x = 1 - (0 ? 5 : 6)", "x =\n        -5\n"},
  };
  RUN_CASES(cases);
}

TEST(Language, ForLoopsOverListsCellsAndTextTakeOneElementOrColumnAStep) {
  const Case cases[] = {
      // A list element by element, a cell array column by column (a row
      // cell gives 1-by-1 cells), text and other typed arrays column by column.
      {"for v = {1, 'two', [3 4]}, disp(class(v)), end",
       "double\nchar\ndouble\n"},
      {"for v = num2cell(1:3), disp(dumpvar(v)), end",
       "reshape({1},[1,1])\nreshape({2},[1,1])\nreshape({3},[1,1])\n"},
      {"for v = {1, 2; 3, 4}, disp(dumpvar(v)), end",
       "reshape({1,\n3},[2,1])\nreshape({2,\n4},[2,1])\n"},
      {"n = 0; for v = cell(0, 3), n = n + 1; end, n",
       "n =\n         0\n"},
      {"for c = 'abc', disp(double(c)), end",
       "        97\n        98\n        99\n"},
      {"for c = ['ab'; 'cd'], disp(c'), end",
       "ac\nbd\n"},
      {"for b = logical([1 0; 0 1]), disp(dumpvar(b)), end",
       "[true\nfalse]\n[false\ntrue]\n"},
      {"for x = int16([1 2; 3 4]), disp(dumpvar(x)), end",
       "int16([1\n3])\nint16([2\n4])\n"},
      {"for x = single([1 2]), disp(class(x)), end",
       "single\nsingle\n"},
      // Each step goes on from where the last one left off: a loop left early, a
      // loop nested deeper than the steps keep track of, the variable changed
      // inside, long loops, a loop ended by an error and run again.
      {"l = num2list(1:5); for v = l, if v == 3, break, end, end, for v = num2list(11:15), fprintf('%d ', v); end, fprintf('\\n')",
       "11 12 13 14 15 \n"},
      {"l = num2list(1:2); s = 0; for a = l, for b = l, for c = l, for d = l, for e = l, s = s + a*b*c*d*e; end, end, end, end, end, s",
       "s =\n       243\n"},
      {"q = num2list(1:3); for a = q, q = num2list(7:9); fprintf('%d ', a); end, fprintf('\\n')",
       "1 2 3 \n"},
      {"c = num2cell(1:5000); s = 0; for v = c, s = s + v{1}; end, s",
       "s =\n  12502500\n"},
      {"t = repmat('xy', 1, 2500); k = 0; for ch = t, k = k + (ch == 'y'); end, k",
       "k =\n      2500\n"},
      {"try, for v = num2list(1:4), if v == 2, error('stop'), end, end, catch, end, for v = num2list(1:4), fprintf('%d ', v); end, fprintf('\\n')",
       "1 2 3 4 \n"},
  };
  RUN_CASES(cases);
}

TEST(Language, Errors) {
  const Case cases[] = {
      {"x = 1 +", "", kIncompleteExpr, "Incomplete expression"},
      {"x = 1;\ny = (2 +);", "", kUnrecognizedToken, "Unrecognized token ')' (2)"},
      {"if 1, x = 1;", "", kUnboundedConstruct, "'if'"},
      {"end", "", kUnexpectedEnd, ""},
      {"x = 'abc", "", kUnterminatedString, ""},
      {"x = 1;\ny = 2;\nerror('boom')", "", kUserError, "boom (3)"},
      {"function y = bad(x)\ny = x +;\nendfunction", "", kIncompleteExpr, "(_cli/bad;2)"},
  };
  RUN_CASES(cases);
}

// A compile error is located on the line where it is found, also inside a
// statement that spans lines (the first line of the text, as a run-time
// error there, shows no line). A bracket left open takes the rest of the
// text into its statement: the error names it where it was opened.
TEST(Language, CompileErrorsAreLocatedWhereTheyAreFound) {
  const Case cases[] = {
      {"x = 1;\ny = [1 2\nz = 3", "", kUnboundedConstruct, "Unbounded language construct '[' (2)\n"},
      {"x = [1 2\ny = 3", "", kUnboundedConstruct, "Unbounded language construct '['\n"},
      {"x = 1;\ny = {1, 2\n", "", kUnboundedConstruct, "Unbounded language construct '{' (2)\n"},
      {"x = 1;\ny = (1 + ...\n 2", "", kUnboundedConstruct, "Unbounded language construct '(' (2)\n"},
      // The innermost bracket left open is named.
      {"x = 1;\ny = max(1, [2\n3", "", kUnboundedConstruct, "Unbounded language construct '[' (2)\n"},
      {"x = 1;\ny = max(1, [2 3]\n", "", kUnboundedConstruct, "Unbounded language construct '(' (2)\n"},
      {"function y = bad(x)\ny = [x\nendfunction", "", kUnboundedConstruct,
       "Unbounded language construct '[' (_cli/bad;2)\n"},
      {"x = [1, ...\n 'abc", "", kUnterminatedString, "String without right quote (2)\n"},
      {"x = 1;\ny = [1 2\n3 4)", "", kUnexpectedRightPar, "Unexpected right parenthesis (3)\n"},
      {"x = (1 +\n 2]", "", kUnexpectedRightBracket, "Unexpected right bracket (2)\n"},
      {"x = 1 +* 2", "", kUnrecognizedToken, "Unrecognized token '*'\n"},
      {"x = 1;\ny = 1 +* 2", "", kUnrecognizedToken, "Unrecognized token '*' (2)\n"},
      // Within an eval the error is the eval's, as any other it raises.
      {"try, eval(sprintf('x = 1;\\ny = (2')), catch e, disp(e.message), end",
       "Unbounded language construct '('\n"},
  };
  RUN_CASES(cases);
}

// The element-wise operators on scalars, written as OXE text.
TEST(Language, ElementwiseArithmetic) {
  const Case cases[] = {
      {"x = 2 .* 3", "x =\n         6\n"},
      {"x = 2 * 3", "x =\n         6\n"},
      {"x = 7 - 10", "x =\n        -3\n"},
      {"x = 2 .\\ 6", "x =\n         3\n"},
      {"x = (-2) .^ 3", "x =\n        -8\n"},
      {"x = 0 .^ 0", "x =\n         1\n"},
      {"x = 2 .^ 0.5", "x =\n    1.4142\n"},
      {"x = 'a' + 'b'", "x =\n   195uint16\n"},
      {"x = 'a' + 1", "x =\n        98\n"},
      {"x = 5 ./ 0", "x =\n       inf\n"},
      {"x = -5 ./ 0", "x =\n      -inf\n"},
      {"x = 0 ./ 0", "x =\n       nan\n"},
      {"x = 1e308 * 10", "x =\n       inf\n"},
      // mod takes the sign of the divisor, rem the sign of the dividend.
      {"x = mod(5, -3)", "x =\n        -1\n"},
      {"x = mod(-5, 3)", "x =\n         1\n"},
      {"x = rem(-5, 3)", "x =\n        -2\n"},
      {"x = rem(5, -3)", "x =\n         2\n"},
      {"x = mod(5, 0)", "x =\n         5\n"},
      // A negative base with a fractional power turns complex.
      {"x = (-4) .^ 0.5", "x =\n 1.2246e-16 +      2j\n"},
      {"x = (3 - 5j) * 2", "x =\n       6 -     10j\n"},
      // Decimal literals are the nearest doubles: 0.1 + 0.2 is not 0.3.
      {"x = 0.3 - 0.1 - 0.2", "x =\n -2.7756e-17\n"},
  };
  RUN_CASES(cases);
}

// What the system shows for a value, and formatted output, through the
// command line.
TEST(Language, DisplayAndFormattedOutput) {
  const Case cases[] = {
      {"x = pi", "x =\n    3.1416\n"},
      {"x = -2.5", "x =\n      -2.5\n"},
      {"x = 123456", "x =\n    123456\n"},
      {"x = 1e-3", "x =\n      1e-3\n"},
      {"x = 1 + 2j", "x =\n       1 +      2j\n"},
      {"x = 'hi'", "x =\nhi\n"},
      {"format long; x = 0.1", "x =\n    0.100000000000000\n"},
      {"disp('a')", "a\n"},
      // The format is used again while values remain.
      {"x = sprintf('%d-%d,', 1, 2, 3)", "x =\n1-2,3-\n"},
      // %d of a non-integer, %s of a number, escapes and %%.
      {"x = sprintf('%d', 1.5)", "x =\n2\n"},
      {"x = sprintf('%s', 65)", "x =\nA\n"},
      {"x = sprintf('a\\tb|%%')", "x =\na\tb|%\n"},
      {"x = sprintf('%5s|%-5s|', 'ab', 'cd')", "x =\n   ab|cd   |\n"},
      {"x = sprintf('%x %o %e', 255, 8, 12345.678)", "x =\nff 10 1.2346e4\n"},
      {"fprintf('%5.2f\\n', 3.14159)", " 3.14\n"},
  };
  RUN_CASES(cases);
}

// Functions defined in the text or read from a source on first use, called
// by name while the text runs.
TEST(Language, CallsByName) {
  const Case cases[] = {
      {"function y = twice(x)\ny = 2 * x;\nendfunction\nz = twice(4)", "z =\n         8\n"},
      // No output asked: the first output goes to "ans".
      {"function y = twice(x)\ny = 2 * x;\nendfunction\ntwice(5)", "ans =\n        10\n"},
      {"function show()\ndisp(3)\nendfunction\nshow()", "         3\n"},
      // Two outputs: the first one is the first output.
      {"function [a, b] = two(x)\na = x + 1;\nb = x + 2;\nendfunction\n[p, q] = two(10); p, q",
       "p =\n        11\nq =\n        12\n"},
      {"function [a, b] = two(x)\na = x + 1;\nb = x + 2;\nendfunction\np = two(10)", "p =\n        11\n"},
      {"function y = add(a, b)\ny = a + b;\nendfunction\ndisp(add(2, add(3, 4)))", "         9\n"},
      // Recursion, with arithmetic truth.
      {"function s = total(n)\nif n, s = n + total(n - 1); else, s = 0; end\nendfunction\nx = total(10)",
       "x =\n        55\n"},
      {"function n = count(varargin)\nn = nargin;\nendfunction\nx = count(1, 2, 3)", "x =\n         3\n"},
      {"function n = count(varargin)\nn = nargin;\nendfunction\nx = count()", "x =\n         0\n"},
      {"function n = count(a, b)\nn = nargin;\nendfunction\nx = count(7)", "x =\n         1\n"},
      {"function n = count(a, varargin)\nn = nargin;\nendfunction\nx = count(1, 2, 3)",
       "x =\n         3\n"},
      // A core builtin reached by its name.
      {"x = mod(7, 3)", "x =\n         1\n"},
  };
  RUN_CASES(cases);
}

TEST(Language, CallByNameErrors) {
  const Case cases[] = {
      {"function y = one(x)\ny = x;\nendfunction\nz = one(1, 2)", "", kTooManyArgin,
       "Too many input arguments"},
      {"function y = one(x)\ny = x;\nendfunction\n[a, b] = one(1)", "", kTooManyArgout,
       "Too many output arguments"},
      {"x = 1;\ny = nosuchfunction(x)", "", kUndefinedFunction,
       "Undefined function 'nosuchfunction' (2)"},
      // An error inside the called function names the function and its line.
      {"function y = bad(x)\ny = x;\nerror('inside');\nendfunction\nz = bad(1)", "", kUserError,
       "inside"},
      // A call that fails is caught like any other error.
      {"function y = one(x)\ny = x;\nendfunction\ntry, one(1, 2), catch, disp(9), end", "         9\n"},
  };
  RUN_CASES(cases);
}

// A function whose source the host serves is read and compiled on its first call.
TEST(Language, FunctionFromSource) {
  test::TestEngine engine;
  engine.addFunctionSource("triple", "function y = triple(x)\ny = 3 * x;\n");
  test::OxeSession session(engine);
  test::OxeOutcome run = session.Run("a = triple(2)");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "a =\n         6\n");
  run = session.Run("b = triple(a)");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "b =\n        18\n");
}

}  // namespace
}  // namespace oxe

#undef RUN_CASES
