// The loop's fast paths of calls, returns, builtins and stores beside the
// general path: every table runs twice, once as the loop runs it
// (remembered calls and plain returns, frames kept for the next call,
// builtins and operators of real scalars done where the values lie, stores
// into blocks of the same size) and once with the fast paths and the scalar
// runs off, every instruction taking the general path; both must write the
// same text and end with the same status. Cases near the edge of each fast
// path (a value of another kind, an input written "~", an error deep in a
// recursion) check that it hands over to the general path at the right
// place, and a break or a deferred call at each poll, inside a call, a join
// or a shape question, lands where the general path lands it. Indexing,
// elements, fields and growth at the end of values are in
// fast_path_elements_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/vm/scalar_calls.h"
#include "engine/vm/scalar_runs.h"
#include "engine/status.h"
#include "engine/values/heap.h"
#include "engine/vm/vm.h"
#include "fast_path_functions.h"
#include "lang_cases.h"
#include "polling_host.h"
#include "support/oxe_runner.h"
#include "support/stand_ins.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;
using test::TestEngine;

// Loops whose variables hold other values than real scalars, now and then
// or in some of the frames they run in: a matrix given to a function at
// every pass, a text that becomes a number, a value that is a number and a
// logical in turn, one loop in frames of both kinds.
TEST(FastPaths, LoopsOverValuesThatAreNoRealScalars) {
  const Case cases[] = {
      {"v = [1 2 3]; s = 0; for i = 1:3000, s = s + pick(v) - v(1); end, s", "s =\n      3000\n"},
      {"x = 'a'; s = 0; for i = 1:3000, s = s + x; x = i; end, s", "s =\n   4498597\n"},
      {"x = 0; s = 0; for i = 1:3000, s = s + x; if mod(i, 3) == 0, x = true; else, x = 2; end, end, s",
       "s =\n      4999\n"},
      {"r = walk([5 6], 2)", "r =\n      4200\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

TEST(FastPaths, CallsAndReturns) {
  const Case cases[] = {
      {"s = 0; for i = 1:5, s = inc(s); end, s", "s =\n         5\n"},
      {"x = fib(12)", "x =\n       144\n"},
      {"[a, b] = swap(1, 2)", "a =\n         2\nb =\n         1\n"},
      // Fewer arguments than inputs; varargin takes the general frame.
      {"z = add2(5), w = add2(5, 1)", "z =\n        15\nw =\n         6\n"},
      {"n = count(1, 'a', {})", "n =\n         3\n"},
      // No output asked for, and an array passing through.
      {"inc(3);", ""},
      {"y = inc([1 2 3])", "y =\n         2         3         4\n"},
      // A callee's global.
      {"global g; g = 1; for i = 1:3, bump(); end, g", "g =\n         4\n"},
      // An output never set: the general return reports it.
      {"y = unset(1), y = unset(-1)", "y =\n         1\n", kUndefinedVariable, "Undefined variable 'y'"},
      {"s = 0; for i = 1:3, s = s + fails(i); end", "", kUndefinedFunction, "undefinedthing"},
      {"t = 0; for k = 1:4, t = t + inc(k) * 2; end, t", "t =\n        28\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// The result of a call that takes a frame goes straight into an operator
// on the value below it and the store after that (s = s + f(v)): each
// operator, the value below no real scalar, a store into a variable without
// a value yet or into one holding a matrix.
TEST(FastPaths, ResultsOfCallsGoStraightIntoTheOperatorAndTheStoreAfterThem) {
  const Case cases[] = {
      {"v = [1 2 3]; a = 0; b = 100; c = 1; d = 64; e = 2;\n"
       "for k = 1:6, a = a + pick(v); b = b - pick(v); c = c * pick(v); d = d / pick(v); e = e \\ pick(v); end\n"
       "disp([a b c d e])",
       "        12        88        64         1         2\n"},
      {"v = [1 2 3]; m = [1 1]; for k = 1:6, m = m + pick(v); end, m", "m =\n        13        13\n"},
      {"v = [1 2 3]; m = [1 1]; n = 0; for k = 1:6, t = 0; t = m + pick(v); n = n + numel(t); end, n, t",
       "n =\n        12\nt =\n         3         3\n"},
      {"v = [1 2 3]; for k = 1:6, t = 0; t = 'a' - pick(v); end, t, class(t)", "t =\n        95\nans =\ndouble\n"},
      {"v = [1 2 3]; for k = 1:6, t = k + pick(v); end, t", "t =\n         8\n"},
      {"v = [1 2 3]; t = [1 2]; for k = 1:6, t = k * pick(v); end, t", "t =\n        12\n"},
      {"s = 1; for k = 1:6, s = s * late6(k); end, s", "s =\n    675675\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A real scalar loaded right before a call's last argument, itself a
// variable (the k of k + f(v), of f(k, v), of f(x, k, j)): nothing fuses
// with it, and it is pushed as it is, below the argument; the result of a
// call of one output or of two.
TEST(FastPaths, AScalarLoadedBeforeACallsLastArgument) {
  const Case cases[] = {
      {"v = [1 2 3]; s = 0; for k = 1:4, s = 2 * s - pick(v); end, s", "s =\n       -30\n"},
      {"s = 0; j = 7; for k = 1:3, s = s + add3(k, s, j); end, s", "s =\n     15531\n"},
      {"v = [1 2]; for k = 1:3, w = wide2(k, v); end, w", "w =\n        10         9\n"},
      {"v = [5 6]; for k = 1:3, [p, q] = swap(k, v); end, p, q", "p =\n         5         6\nq =\n         3\n"},
      {"v = [1 2 3]; for k = 1:2, disp(k + pick(v)); end", "         3\n         4\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Each call that needs no frame feature beside the same call, or one as
// near it as can be, that needs one (an error handler, a caught or uncaught
// error with its trace, more outputs, a global, varargin), and calls so
// deep that the loop stops remembering their callers.
TEST(FastPaths, CallsBesideTheirGeneralForm) {
  const Case cases[] = {
      {"r = deep(10)", "r =\n        10\n"},
      {"r = deep(200)", "r =\n       200\n"},
      {"s = 0; for i = 1:3, s = s + deep(70); end, s", "s =\n       210\n"},
      {"r = twice(1), s = 0; for i = 1:4, s = twice(s); end, s", "r =\n         3\ns =\n         8\n"},
      // An error deep in plain calls: the same message and trace.
      {"x = boom(0)", "", kUserError, "too big: 3 (boom;3)\n-> boom;5\n3 recursive calls\n"},
      {"x = deep(5) + boom(1)", "", kUserError, "too big: 3 (boom;3)\n-> boom;5\n2 recursive calls\n"},
      {"try, boom(0); catch e, disp(e.message), end, r = deep(3)", "too big: 3\nr =\n         3\n"},
      {"s = 0; for i = 1:4, try, s = s + boom(i); catch e, s = s + 100; end, end, s",
       "s =\n       400\n"},
      {"y = guarded(1), z = guarded(-1)", "y =\n        -1\nz =\n         1\n"},
      {"s = 0; for i = 1:3, s = s + guarded(5); end, s", "s =\n       -15\n"},
      // The outputs asked for, and none.
      {"a = outs(4), [a, b] = outs(5)", "a =\n         4\na =\n         5\nb =\n         2\n"},
      {"outs(4)", "ans =\n         4\n"},
      {"for i = 1:3, noout(i); end, disp('done')", "done\n"},
      {"y = noout(1)", "", kTooManyArgout, "Too many output arguments"},
      // Through function values, per element.
      {"f = @inc; s = 0; for i = 1:3, s = f(s); end, s", "s =\n         3\n"},
      {"c = num2cell([1 2 3]); r = cellfun(@(v) v * 2, c)", "r =\n         2         4         6\n"},
      {"r = cellfun(@deep, {1, 2; 3, 4})", "r =\n         1         2\n         3         4\n"},
      {"r = arrayfun(@(v) inc(v), [1 2; 3 4])", "r =\n         2         3\n         4         5\n"},
      {"r = cellfun(@(v) boom(v), {3})", "", kUserError, "too big: 3 (boom;3)\n-> (inline);1\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A call of one argument has a push of its own (one for a real double
// scalar, held in its cell, one for any other value), to a function of
// many locals too: beside it, the calls of one argument it leaves to the
// general push (an input written "~", a function without inputs,
// varargout), values of every kind passed, and an error in the first
// statement, whose line the call notes.
TEST(FastPaths, OneArgumentCalls) {
  const Case cases[] = {
      {"s = 0; for i = 1:3, s = wide(s); end, s", "s =\n        27\n"},
      {"y = first(3)", "y =\n         7\n"},
      {"y = none(1)", "", kTooManyArgin, "Too many input arguments"},
      {"y = vo(3), s = 0; for i = 1:3, s = s + vo(i); end, s", "y =\n         3\ns =\n         6\n"},
      {"y = inc('ab'), z = inc(int8(3)), w = inc(true)",
       "y =\n        98        99\nz =\n         4\nw =\n         2\n"},
      {"s.a = 5; y = getf(s)", "y =\n         5\n"},
      // One element that is not a real double: a block, not a held scalar.
      {"y = inc(2i), z = inc(single(2)), v = inc([])",
       "y =\n       1 +      2j\nz =\n         3\nv =\n []\n"},
      {"s = 0; for i = 1:3, s = bad(s); end", "", kUndefinedFunction, "Undefined function 'nosuch' (bad;2)"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Two and three real scalars have a push of their own: each argument in
// its own input (the digits tell which went where), fewer than the inputs,
// a function of many locals, and beside it the calls it leaves to the
// general push (an input written "~", a value that is no real scalar among
// them, more arguments than inputs) and an error in the first statement.
TEST(FastPaths, ScalarArgumentCalls) {
  const Case cases[] = {
      {"y = add3(1, 2, 3), n = ins3(1, 2), m = ins3(1, 2, 3)",
       "y =\n       123\nn =\n         2\nm =\n         3\n"},
      {"s = 0; for i = 1:4, s = add3(s, i, 1); end, s", "s =\n  11213141\n"},
      {"[p, q] = swap(1, 2); for i = 1:3, [p, q] = swap(q, p + i); end, disp([p q])", "         8         1\n"},
      {"y = mid(5, 1, 2), z = add3(1, [2 3], 4), w = add3(true, 2, int8(3)), v = add3(1i, 2, 3)",
       "y =\n         3\nz =\n       124       134\nw =\n       123\nv =\n      23 +    100j\n"},
      {"y = wide2(1, 2), s = 0; for i = 1:3, s = wide2(s, i); end, s", "y =\n         7\ns =\n        18\n"},
      {"n = ins3(1, 2, 3, 4)", "", kTooManyArgin, "Too many input arguments"},
      {"s = 0; for i = 1:3, s = bad2(s, i); end", "", kUndefinedFunction, "Undefined function 'nosuch' (bad2;2)"},
      // The frames kept for calls of none, two and three real scalars: one
      // name called with two and with three, and with values of other
      // kinds between; another count of outputs; an input written "~"; a
      // function of none; a failure after the frame was kept.
      {"s = 0; n = 0; for i = 1:300, s = add3(s, i, 1) / 1000; n = n + ins3(i, s) + ins3(s, i, 2) + none(); end, s, n",
       "s =\n    3.3332\nn =\n      1800\n"},
      {"s = 0; for i = 1:200, s = add3(i, s, 2) / 1000 + add3(1, [i 2], 3) * [0; 1]; add3(1, 2, i); end, s",
       "s =\n  144.4454\n"},
      {"s = 0; for i = 1:300, [p, q] = swap(i, s); s = mid(p, 7, q) + wide2(q, 1) + mid(s, [], 1) / 100; end, s",
       "s =\n 13133.1379\n"},
      {"s = 0; for i = 1:300, s = s + none() + add3(1, 2, 3); if i == 250, s = bad2(s, i); end, end", "",
       kUndefinedFunction, "Undefined function 'nosuch' (bad2;2)"},
      // A frame kept for a function of no inputs and no variables.
      {"k = 7; for i = 1:5, dots(); end, fprintf('%d\\n', k)", ".....7\n"},
      {"n = procs([1 2], 3), global g, g = []; n = procs([4 5], 1)", "...n =\n         6\n.n =\n        10\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Calls of functions whose bodies call builtins, in loops: the loop goes on
// in the caller after the plain return as it went on before the builtin
// ran. Beside them their general forms: fewer arguments, more outputs,
// varargin and varargout, an error inside the callee (caught or not, with
// its place), recursion, a global, a persistent, an early return, a callee
// that calls another, and one whose builtin calls functions itself.
TEST(FastPaths, CallsOfFunctionsThatCallBuiltins) {
  const Case cases[] = {
      {"s = 0; for i = 1:5, s = absinc(s - 3); end, s", "s =\n         2\n"},
      {"[m, n] = mx(7), m = mx(3, 9), for i = 1:3, [m, n] = mx(-i); end, disp([m n])",
       "m =\n         7\nn =\n         2\nm =\n         9\n        -2         2\n"},
      {"[a, b] = vsum(-1, -2), s = 0; for i = 1:3, s = s + vsum(-i); end, s",
       "a =\n         1\nb =\n         2\ns =\n         6\n"},
      {"[a, b, c] = vsum(1, -2)", "", kNotEnoughVarargout, "Not enough elements in varargout (vsum;2)"},
      {"y = sqbad([1 2])", "", kIndexOutOfRange, "Index out of range (3) for variable 'v' (sqbad;3)"},
      {"s = 0; for i = 1:3, s = s + sqbad(-[i i i]); end, s", "s =\n         6\n"},
      {"x = fact(6), s = 0; for i = 1:4, s = s + fact(i); end, s", "x =\n       720\ns =\n        33\n"},
      {"global g; g = 0; for i = [3 -5 2], y = gabs(i); end, g, y", "g =\n         5\ny =\n         5\n"},
      {"for i = 1:4, y = ptick(-i); end, y", "y =\n        10\n"},
      {"s = 0; for i = -4:4, s = s + early(i); end, s", "s =\n         8\n"},
      {"s = 0; for i = 1:3, s = s + outer(-i - 0.5); end, s", "s =\n      22.5\n"},
      {"s = 0; for i = 1:6, try, s = s + errb(i); catch e, disp(e.message), end, end, s",
       "over 4\nover 5\nover 6\ns =\n         6\n"},
      {"y = errb(5)", "", kUserError, "over 5 (errb;3)"},
      {"s = 0; for i = 1:3, s = s + viacf(i); end, s", "s =\n        18\n"},
      // Long enough for the break poll to fall between the call and its
      // return, in the builtin's cycle and elsewhere.
      {"s = 0; for i = 1:3000, s = absinc(s - 1) + early(1); end, s", "s =\n         0\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Calls of functions whose bodies call builtins that no fast path computes
// (gamma, bitand, arrayfun): the loop goes on in the caller after the plain
// return when the builtin came back to the frame and the place it was called
// from, and reads everything again when it left for the code it calls
// (arrayfun's function), failed (caught in the loop or not), or ran after
// eval named a variable in the frame. Results of calls lie below the next
// call while its builtin runs; the loop is long enough for the break poll
// to fall inside the callee.
TEST(FastPaths, CallsOfFunctionsThatCallBuiltinsOfTheLibraries) {
  const Case cases[] = {
      {"s = 0; for i = 1:6, s = s + gam(i); end, s", "s =\n       172\n"},
      {"for i = 1:3, w = gamrow([i i + 1]); end, w", "w =\n         2         6\n"},
      {"s = 0; for i = 1:3, s = s + gamcalls(i); end, s", "s =\n        13\n"},
      {"s = 0; for i = 1:5, try, s = s + gamwrong(i); catch e, disp(e.message), end, end, s",
       "Wrong type\nWrong type\ns =\n         4\n"},
      {"s = 0; for i = 1:5, s = s + gamwrong(i); end", "", kWrongTypeBuiltin, "Wrong type (gamwrong;3) 'gamma'"},
      {"s = 0; for i = 1:3, s = s + gameval(i); end, s", "s =\n         9\n"},
      {"m = zeros(2, 2); for i = 1:2, m(i, :) = [gam(i) gam(i + 1)]; end, m",
       "m =\n         1         3\n         3         4\n"},
      {"s = 0; for i = 1:3000, s = s + gam(2) - gam(1); end, s", "s =\n      6000\n"},
      // Each level of the recursion goes on after the statement's return
      // in its own frame, its builtin's value printed by that level.
      {"gamstep(5); fprintf('\\n'); for k = 1:3, gamstep(k); end", "1 1 2 6 24 \n1 1 1 1 1 2 "},
      {"s = 0; for k = 1:3, s = s + gamguard(4); end, s",
       "too big 3\ntoo big 4\ntoo big 3\ntoo big 4\ntoo big 3\ntoo big 4\ns =\n       630\n"},
      {"s = 0; for k = 1:3, s = s + gamrun(k + 1); end", "", kUserError, "too big 3 (gamfail;2)\n-> gamrun;4"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// The builtins of one real scalar computed where the value lies (abs, sign,
// the roundings): the signs of zeros, NaN and the infinities as the builtins
// give them, and every other value (integers, logicals, singles, complex
// numbers, vectors, text, a cell) left to the builtin, inside functions and
// loops, with its failure reported where the builtin is.
TEST(FastPaths, BuiltinsOfOneRealScalar) {
  const Case cases[] = {
      {"v = [-0 -0.5 -0.5 -0.4 -0 -0]; "
       "disp([1/abs(v(1)) 1/fix(v(2)) 1/ceil(v(3)) 1/round(v(4)) 1/sign(v(5)) 1/floor(v(6))])",
       "       inf      -inf      -inf       inf       inf      -inf\n"},
      {"for x = [-2.5 -3 NaN Inf -Inf 2.5 0.5 -0.5 1e300], disp(rounds(x)), end",
       "       2.5        -1        -3        -2        -2        -2\n"
       "         3        -1        -3        -3        -3        -3\n"
       "       nan       nan       nan       nan       nan       nan\n"
       "       inf         1       inf       inf       inf       inf\n"
       "       inf        -1      -inf      -inf      -inf      -inf\n"
       "       2.5         1         2         3         2         3\n"
       "       0.5         1         0         1         0         1\n"
       "       0.5        -1        -1         0         0         0\n"
       "     1e300         1     1e300     1e300     1e300     1e300\n"},
      {"c = {int8(-128), true, single(-2.5), 3-4i, [-1.5 2.5], 'a'}; "
       "for k = 1:6, y = abs(c{k}); z = floor(c{k}); disp(class(y)), disp(z), end",
       "double\n      -128\ndouble\n         1\ndouble\n        -3\ndouble\n       3 -      4j\n"
       "double\n        -2         2\ndouble\n        97\n"},
      {"s = 0; for i = 1:3000, s = s + sign(i - 1500) + floor(-i / 7); end, s", "s =\n   -644357\n"},
      {"c = {-1, -2, {3}}; s = 0; for k = 1:3, s = s + absinc(c{k}); end", "", kWrongTypeBuiltin,
       "Wrong type (absinc;2) 'abs'"},
      {"c = {-1, -2, {3}}; s = 0; for k = 1:3, try, s = s + absinc(c{k}); catch e, disp(e.message), end, end, s",
       "Wrong type\ns =\n         5\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Stores of values that are no real scalars into variables whose blocks
// have their size, written over in place: rows, texts, lists (a list of the
// same size laid out otherwise, whose elements are read again after it),
// an empty matrix; a global's link goes the general way.
TEST(FastPaths, StoresOverValuesOfTheSameSize) {
  const Case cases[] = {
      {"w = [1 2 3]; for k = 1:3, w = [k k k] * 2; end, w", "w =\n         6         6         6\n"},
      {"t = 'xyz'; for k = 1:3, s = t; t = 'pqr'; end, s, t", "s =\npqr\nt =\npqr\n"},
      {"c = {1, 'ab'}; for k = 1:3, c = {'ab', k}; end, x = c{1}, y = c{2}", "x =\nab\ny =\n         3\n"},
      {"a = {1, 1, 1, 1, 1, 1, 1, 1, 1, 'ab', 5}; b = {'ab', 1, 1, 1, 1, 1, 1, 1, 1, 1, 5}; s = ''; "
       "for k = 1:4, c = a; x = c{10}; c = b; y = c{10}; s = [s class(x) class(y) ' ']; end, s",
       "s =\nchardouble chardouble chardouble chardouble \n"},
      {"global g; g = [1 2]; for k = 1:3, g = [k k]; end, g", "g =\n         3         3\n"},
      {"e = []; for k = 1:3, e = zeros(0, 0); end, size(e)", "ans =\n         0         0\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A value in a block stored into a variable whose block is of another size,
// or that has none, takes a block of its own for it: a function's locals
// set afresh at every call, a variable that held a number, a longer or a
// shorter value, a cell array appended to, a global's and a persistent's
// link (the general store follows it).
TEST(FastPaths, StoresOfValuesOfAnotherSize) {
  const Case cases[] = {
      {"s = 0; for k = 1:4, w = rowcol([k 1]); s = s + sum(w(:)); end, s, w",
       "s =\n        28\nw =\n         4         1\n         4         1\n"},
      {"w = 5; for k = 1:4, w = 1:k; end, w", "w =\n         1         2         3         4\n"},
      {"t = 'abc'; for k = 1:3, t = t(1:end - 1); u = t; end, t, u, class(t)",
       "t =\n ''\nu =\n ''\nans =\nchar\n"},
      {"for k = 1:3, c = {k}; c{end + 1} = 'x'; c{end + 1} = k; d = c; c = [k 2 3 4]; end, c, d",
       "c =\n         3         2         3         4\nd =\n {3,'x',3}\n"},
      {"global g\ng = 1; for k = 1:3, g = [g k]; end, s = gsum(0)", "s =\n         1         1         2         3\n"},
      {"for k = 1:4, n = kept(k); end, n", "n =\n        12\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// w = v, v's value in a block of its own, copied from block to block: a
// copy of every kind, apart from v; over a block of its size, of another
// size, a scalar held in its cell and a list being walked; a global's link
// on either side, v = v and a variable with no value as the instructions
// make them.
TEST(FastPaths, ValuesCopiedFromVariableToVariable) {
  const Case cases[] = {
      {"v = [1 2 3]; w = v; w(2) = 0; v, w", "v =\n         1         2         3\nw =\n         1         0         3\n"},
      {"t = 'abc'; u = t; u(1) = 'x'; c = {1, 'x'}; d = c; d{end + 1} = 2; disp({t, u, numel(c), numel(d)})",
       " {'abc','xbc',2,3}\n"},
      {"q(2).f = 3; p = q; p(2).f = 4; s.a = 1; r = s; r.a = 2; disp([q(2).f p(2).f s.a r.a])",
       "         3         4         1         2\n"},
      {"b = [true false]; e = b; i = int8([1 2]); j = i; z = [1 2i]; y = z; m = zeros(1, 0); n = m; "
       "disp({class(e), class(j), y(2), size(n)})",
       " {'logical','int8',0+2j,real 1x2}\n"},
      {"f = @(x) x * 2; g = f; g(3)", "ans =\n         6\n"},
      {"w = 5; v = [1 2]; w = v; x = {1}; x = v; y = [1 2 3]; y = v; disp([w x y])",
       "         1         2         1         2         1         2\n"},
      {"c = {1, 2, 3}; d = {4, 5, 6}; s = 0; for k = 1:3, d = c; s = s + d{k}; c{k} = 10; end, s, c",
       "s =\n         6\nc =\n {10,10,10}\n"},
      // Written over a list of as many cells laid out otherwise, whose
      // second element was reached before: nothing of its old records stands.
      {"c = {1, [2 3]}; d = {[1 2], 3}; x = d{2}; d = c; y = d{2}; e = {[1 2], 3}; z = e{2}; e = {1, [2 3]}; "
       "disp([x y z e{2}])",
       "         3         2         3         3         2         3\n"},
      {"v = [4 5]; for k = 1:3, w = v; v = [v k]; end, w, v",
       "w =\n         4         5         1         2\nv =\n         4         5         1         2         3\n"},
      {"global G\nG = [1 2]; w = G; w(1) = 0; disp([G w])", "         1         2         0         2\n"},
      {"global g\nv = [7 8]; g = v; s = gsum(1)", "s =\n         8         9\n"},
      {"v = [1 2 3]; v = v; v", "v =\n         1         2         3\n"},
      {"w = nosuchvar;", "", kUndefinedFunction, "Undefined function 'nosuchvar'"},
      {"v = [1 2]; s = 0; for k = 1:5, w = v; s = s + pick(w); end, s", "s =\n        10\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// +, -, .*, ./ of real double arrays of one shape, and each of those and
// the matrix product and divisions of an array and a real scalar, done in
// place outside the tier; every other class, shape, empty operand, matrix
// product or division by a matrix, and every size mismatch, as the
// builtins answer them.
TEST(FastPaths, ArithmeticOfRealArraysInPlace) {
  const Case cases[] = {
      {"a = [1 2 3]; b = [4 5 6]; disp([a + b; a - b; a .* b; b ./ a])",
       "         5         7         9\n        -3        -3        -3\n         4        10        18\n"
       "         4       2.5         2\n"},
      {"a = [1 2; 3 4]; disp([a + 1, 1 - a; a * 2, 2 * a; a / 4, 2 \\ a; a .* a, 12 ./ a])",
       "         2         3         0        -1\n         4         5        -2        -3\n"
       "         2         4         2         4\n         6         8         6         8\n"
       "      0.25       0.5       0.5         1\n      0.75         1       1.5         2\n"
       "         1         4        12         6\n         9        16         4         3\n"},
      {"x = 1 ./ ([0 -0] .* [-1 -1]), y = [0 -0 Inf NaN] .* [-1 -1 0 1], z = [1 Inf] - [Inf Inf]",
       "x =\n      -inf       inf\ny =\n         0         0       nan       nan\nz =\n      -inf       nan\n"},
      {"a = [1 2; 3 4]; x = a * a, y = a / a, z = [1 2] / [1 2]",
       "x =\n         7        10\n        15        22\ny =\n         1         0\n         0         1\nz =\n         1\n"},
      {"x = [] + 1, y = zeros(1, 0) - 1", "x =\n []\ny =\n []\n"},
      // A long array is the builtin's: the same sums either side of the bound.
      {"x = 1:256; y = 1:257; a = x + x; b = y .* 2 - y; disp([sum(a) sum(b)])", "     65792     33153\n"},
      {"x = [1 2] + int8(1); y = [1 2] + true; z = [1 2i] + [1 1]; w = single([1 2]) + [1 1]; u = 'ab' + [1 1]; "
       "disp({class(x), class(y), z, class(w), u})",
       " {'double','double',complex 1x2,'double',real 1x2}\n"},
      {"x = [1 2 3] + [1; 2]", "", kIncompatibleSize, "Incompatible size '+'"},
      {"x = [1 2 3] .* [1 2]", "", kIncompatibleSize, "Incompatible size '.*'"},
      {"x = [1 2 3] + [1; 2; 3]", "", kIncompatibleSize, "Incompatible size '+'"},
      {"x = 2 / [1 2]", "", kIncompatibleSize, "Incompatible size '/'"},
      {"y = [1 2] \\ 2, x = [1; 2] \\ [2; 4]", "y =\n       0.4\n       0.8\nx =\n         2\n"},
      {"v = [1 2 3]; s = 0; for k = 1:4, w = v * k + v; s = s + pick(w - 1); end, s, w",
       "s =\n        24\nw =\n         5        10        15\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A real scalar with a logical scalar, either way round, by each operator
// (a count of comparisons' answers, c = c + (x > 0)), where the
// instructions run them: the logical's 0 or 1 as the number, signed zeros,
// NaN and infinities as the builtins answer them; two logicals, a logical
// beside an array or another class, left to the builtins.
TEST(FastPaths, RealScalarsWithLogicalScalars) {
  const Case cases[] = {
      {"x = 2; y = x > 1; n = x < 1; disp([x + y, y - x, x * n, x / n, y \\ x, x \\ y, y / 4, n - x, -x * y])",
       "         3        -1         0       inf         2       0.5      0.25        -2        -2\n"},
      {"c = {0}; t = 0; for i = 1:10, t = t + (mod(i, 3) > 0) + c{1}; end, t", "t =\n         7\n"},
      {"c = {0}; for x = [-0 NaN Inf -Inf], y = x == x; disp([x * y, y / x, x - y, 1 / (x * (x > 5))] + c{1}), end",
       "         0      -inf        -1      -inf\n       nan       nan       nan       nan\n"
       "       inf         0       inf         0\n      -inf         0      -inf       nan\n"},
      {"a = true + true, class(a), b = [1 2] + true, c = int8(3) + true, class(c), d = 'a' + true, e = true + 2i",
       "a =\n   2uint8\nans =\nuint8\nb =\n         2         3\nc =\n   4uint8\nans =\nuint8\nd =\n    98uint16\n"
       "e =\n       1 +      2j\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// The builtins of two real scalars with an in-place form (max, min, mod,
// rem, atan2, ^) where the instructions run them (in loops the tier leaves
// to them, as these read a cell, and in functions that take frames):
// signed zeros, NaN and infinities as the builtins answer them; other
// values, a power whose answer is complex, and more outputs, left to the
// builtins.
TEST(FastPaths, BuiltinsOfTwoRealScalars) {
  const Case cases[] = {
      {"c = {0}; for x = [-2.5 -0 NaN Inf -Inf 3], "
       "disp([max(x, -0) min(x, 1) mod(x, 2) rem(x, -2) atan2(x, -1)] + c{1}), end",
       "         0      -2.5       1.5      -0.5   -1.9513\n         0         0         0         0   -3.1416\n"
       "         0         1       nan       nan       nan\n       inf         1       nan       nan    1.5708\n"
       "         0      -inf       nan       nan   -1.5708\n         3         1         1         1    1.8925\n"},
      {"c = {0}; for x = [-0 0], disp(1 ./ [max(x, -0) max(-0, x) min(x, 0) min(0, x) mod(x, 3) rem(-x, 3)] + c{1}), end",
       "      -inf      -inf       inf      -inf       inf       inf\n"
       "      -inf       inf       inf       inf       inf      -inf\n"},
      {"x = max([1 5], 3), y = mod(int8(7), 3), z = max(2, 'a'), w = min(3 + 4i, 1)",
       "x =\n         3         5\ny =\n         1\nz =\n        97\nw =\n       1         \n"},
      {"c = {0}; s = 0; for i = -1500:1500, s = s + clampf(i / 1000) + mod(i, 7) * rem(i, -5) + c{1}; end, s",
       "s =\n     12976\n"},
      {"[m, k] = max(3, 4)", "", kTooManyArgout, "Too many output arguments 'max'"},
      {"c = {0}; for x = [-2.5 -0 NaN Inf -Inf 3], disp([x^2 x^3 x^-1 2^x x^0 (-x)^4] + c{1}), end",
       "      6.25   -15.625      -0.4    0.1768         1   39.0625\n"
       "         0         0      -inf         1         1         0\n"
       "       nan       nan       nan       nan         1       nan\n"
       "       inf       inf         0       inf         1       inf\n"
       "       inf      -inf         0         0         1       inf\n"
       "         9        27    0.3333         8         1        81\n"},
      {"c = {0}; s = 0; for x = [4 -4 9], s = s + x^0.5 + c{1}; end, s", "s =\n       5 +      2j\n"},
      {"c = {0}; for x = [-2.5 -0 NaN Inf -Inf 3], "
       "disp([x.^2 x.^3 x.^-1 2.^x x.^0 (-x).^4 x.^NaN x.^Inf x.^-Inf power(x, 3)] + c{1}), end",
       "      6.25   -15.625      -0.4    0.1768         1   39.0625       nan       inf         0   -15.625\n"
       "         0         0      -inf         1         1         0       nan         0       inf         0\n"
       "       nan       nan       nan       nan         1       nan       nan       nan       nan       nan\n"
       "       inf       inf         0       inf         1       inf       nan       inf         0       inf\n"
       "       inf      -inf         0         0         1       inf       nan       inf         0      -inf\n"
       "         9        27    0.3333         8         1        81       nan       inf         0        27\n"},
      {"c = {0}; s = 0; for x = [4 -4 9], s = s + x.^0.5 + c{1}; end, s", "s =\n       5 +      2j\n"},
      {"s = 0; for i = -3:3, s = s + powf(i); end, s", "s =\n 32.1463 + 4.1463j\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A stand-in in the slot of max and min is called where the loop computed
// the builtin in place.
TEST(FastPaths, BuiltinsOfTwoGivenAStandInAreCalled) {
  TestEngine engine;
  test::OxeSession session(engine);
  AddFastPathFunctions(engine);
  EXPECT_EQ(session.Run("clampf(1);").status, kOk);
  const test::CountedStandIn standIn(BuiltinFamily::min);
  const test::OxeOutcome run = session.Run("c = {0}; s = 0; for i = 1:300, s = s + max(i, 7) + clampf(i) + c{1}; end, s");
  EXPECT_EQ(run.out, "s =\n     48471\n");
  EXPECT_EQ(standIn.calls(), 900);
}

// sum, prod, mean, max and min of a real row or column, which the loop
// computes over the vector where it lies: signed zeros, NaN (skipped by max
// and min, ties keeping the first), infinities, the last bits of sums and
// products, in a loop long enough that the poll falls on every
// instruction. Beside them the calls the builtin makes: a matrix, another
// class, complex, empty, two outputs, a dimension given.
TEST(FastPaths, ReductionsOfARealVector) {
  const Case cases[] = {
      {"v = [1 2 3]; c = [4; 5; 6]; a = [sum(v) prod(v) mean(v) max(v) min(v)], "
       "b = [sum(c) prod(c) mean(c) max(c) min(c)], "
       "z = 1 ./ [sum(-0) prod(-0) mean(-0) max(-0) min(-0) max([-0 0]) max([0 -0]) min([0 -0])]",
       "a =\n         6         6         2         3         1\nb =\n        15       120         5         6"
       "         4\nz =\n       inf      -inf       inf      -inf      -inf      -inf       inf       inf\n"},
      {"n = [max([NaN 1 2]) max([NaN NaN]) sum([1 NaN]) min([3 NaN 1]) sum([Inf -Inf]) mean([Inf 1]) prod([0 Inf])]",
       "n =\n         2       nan       nan         1       nan       inf       nan\n"},
      {"x = (1:100) / 7; t = sprintf('%.17g ', [sum(x) prod(x(1:20)) mean(x) max(-x) min(x) sum(x')])",
       "t =\n721.42857142857144481 30.49044877485138016 7.21428571428571441 -0.14285714285714285 "
       "0.14285714285714285 721.42857142857144481 \n"},
      {"s = 0; v = [1 2 3]; for i = 1:3000, v(2) = i; s = s + sum(v) + max(v) - min([v i]) + mean(v); end, s",
       "s =\n  10516503\n"},
      {"s = sum([1 2; 3 4]), m = max([1 5; 3 4]), i = sum(int8([100 100])), l = sum(true(1, 3)), k = sum([1i 2]), "
       "h = max([3 4i]), ch = sum('abc')",
       "s =\n         4         6\nm =\n         3         5\ni =\n       200\nl =\n         3\nk =\n       2 +"
       "      1j\nh =\n       0 +      4j\nch =\n       294\n"},
      {"t = 'abc'; b = true(1, 3); k = int8([1 2]); z = [1i; 2]; "
       "r = {sum(t), sum(b), sum(k), sum(z), max(z), mean(t), prod(single([2; 3]))}",
       "r =\n {294,3,3,2+1j,2,98,6}\n"},
      {"v = [1 2 3]; d = sum(v, 2), [m, i] = max(v), global g; g = [1 5 2]; h = max(g) + sum(g), c = v'; "
       "f = [sum(c) min(c)]",
       "d =\n         6\nm =\n         3\ni =\n         3\nh =\n        13\nf =\n         6         1\n"},
      {"v = [1 2 3]; q = max(5, v), A = [1 2; 3 4]; s = sum(A), m = min(A)",
       "q =\n         5         5         5\ns =\n         4         6\nm =\n         1         2\n"},
      {"v = [1 2 3]; c = v'; sum(c, v)", "", kWrongType, "Wrong type 'sum'"},
      {"e = {sum([]), prod([]), mean([]), max([])}, [m, i] = max([3 9 9]), d = sum([1 2 3], 2), q = max([1 2 3], [], 2)",
       "e =\n {0,1,nan,[]}\nm =\n         9\ni =\n         2\nd =\n         6\nq =\n         3\n"},
      {"x = []; z = [1i 2]; e = {sum(x), prod(x), mean(x), max(x), min(z)}", "e =\n {0,1,nan,[],0+1j}\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// x' and x.' of a real row or column change only its count of columns:
// rows, columns, a scalar, the bits of signed zeros and NaN, in a loop long
// enough that the poll falls on every instruction. Beside them the
// transposes the builtin makes: a matrix, complex values (conjugated by '),
// texts, integers, logicals, an empty matrix.
TEST(FastPaths, TransposesOfARealVector) {
  const Case cases[] = {
      {"v = [1 2 3]; a = v', b = a', c = v.', s = size(5'), z = 1 ./ [-0 NaN]'",
       "a =\n         1\n         2\n         3\nb =\n         1         2         3\nc =\n         1\n         2\n"
       "         3\ns =\n         1         1\nz =\n      -inf\n       nan\n"},
      {"v = [1 2 3]; s = 0; for i = 1:3000, v(2) = i; c = v'; r = c'; s = s + c(2) - r(3) + size(c, 1); end, s",
       "s =\n   4501500\n"},
      {"e = size([]'), m = [1 2; 3 4]', k = [1i 2]', q = [1i; 2]', h = size(int8([1; 2])'), l = size(true(1, 3)'), "
       "ch = ['ab'; 'cd']'",
       "e =\n         0         0\nm =\n         1         3\n         2         4\nk =\n       0 -      1j\n       2"
       "         \nq =\n       0 -      1j       2         \nh =\n         1         2\nl =\n         3         1\n"
       "ch =\nac\nbd\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A stand-in in the slot of `family`, put there after `warm` ran, is
// called as often as the builtin was asked while `loop` runs: its count,
// the loop printing `out`.
int StandInCallsOf(BuiltinFamily family, const char* warm, const char* loop, const char* out) {
  TestEngine engine;
  test::OxeSession session(engine);
  EXPECT_EQ(session.Run(warm).status, kOk);
  const test::CountedStandIn standIn(family);
  EXPECT_EQ(session.Run(loop).out, out) << loop;
  return standIn.calls();
}

// A stand-in in the slot of transpose or ctranspose is called where the
// loop turned a vector in place.
TEST(FastPaths, TransposesGivenAStandInAreCalled) {
  for (const BuiltinFamily family : {BuiltinFamily::transpose, BuiltinFamily::ctranspose})
    EXPECT_EQ(StandInCallsOf(family, "v = [1 2 3]; c = v'; c = v.';",
                             "v = [1 2 3]; s = 0; for i = 1:300, v(1) = i; c = v'; r = c.'; s = s + c(1) + r(1); end, s",
                             "s =\n     90300\n"),
              300);
}

// A stand-in in the slot of plus is called where the loop added a logical
// scalar to a real one in place.
TEST(FastPaths, ArithmeticWithALogicalGivenAStandInIsCalled) {
  EXPECT_EQ(StandInCallsOf(BuiltinFamily::plus, "x = 1 + true;",
                           "t = 0; for i = 1:300, w = 'a'; t = t + (i > 100); end, t", "t =\n       200\n"),
            300);
}

// A stand-in in the slot of sum, or of max and min, is called where the
// loop reduced a vector in place.
TEST(FastPaths, ReductionsGivenAStandInAreCalled) {
  for (const BuiltinFamily family : {BuiltinFamily::sum, BuiltinFamily::min})
    EXPECT_EQ(StandInCallsOf(family, "v = [1 2 3]; s = sum(v) + max(v);",
                             "v = [1 2 3]; s = 0; for i = 1:300, v(1) = i; s = s + sum(v) + max(v) + mean(v); end, s",
                             "s =\n    107353\n"),
              family == BuiltinFamily::sum ? 600 : 300);
}

// nargin and nargout of the running function, which the loop pushes from
// its frame: defaults given in a loop long enough that the poll falls on
// every instruction, outputs asked for in each count, calls nested as
// arguments, code values; at the top level both are 0; the forms with an
// input (the counts of a named function) and a wrong input call the builtin.
TEST(FastPaths, CountsOfTheRunningFunction) {
  const Case cases[] = {
      {"s = 0; for i = 1:3000, s = s + add2(i) + add2(i, -10); end, s", "s =\n   9003000\n"},
      {"n = nargin, m = nargout", "n =\n         0\nm =\n         0\n"},
      {"outs(1), a = outs(2), [a, b] = outs(3)", "ans =\n         1\na =\n         2\na =\n         3\nb =\n         2\n"},
      {"n = ins(ins3(1, 2), ins(3)), m = add2(ins(1), ins3(1, 2, 3))", "n =\n         2\nm =\n         4\n"},
      {"[m, n] = mx(9), [m, n] = mx(2, 7)", "m =\n         9\nn =\n         2\nm =\n         7\nn =\n         2\n"},
      {"r = cellfun(@(a, b) nargin, {1, 2}), q = cellfun(@add2, {1, 2})", "r =\n         1         1\nq =\n        11        12\n"},
      {"k = nargin('add2'), j = nargout('outs')", "k =\n         2\nj =\n         2\n"},
      {"x = nargin(1)", "", kWrongType, "Wrong type 'nargin'"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Rows and columns of real scalars are made where the scalars lie: their
// shapes, the bits of their elements, a loop long enough that the poll
// falls on every instruction; beside them the joins of other values, which
// the builtin makes.
TEST(FastPaths, RowsAndColumnsOfRealScalars) {
  const Case cases[] = {
      {"a = 2; b = -0; r = [a b], c = [a; b; 7], s = size([a a a]), t = size([a; a]), u = [a]",
       "r =\n         2         0\nc =\n         2\n         0\n         7\ns =\n         1         3\n"
       "t =\n         2         1\nu =\n         2\n"},
      {"z = [-0 NaN Inf]; w = 1 ./ [z(1); -0], v = isnan([z(2) 1])", "w =\n      -inf\n      -inf\nv =\n T F\n"},
      {"s = 0; for i = 1:3000, p = [i, i / 2]; q = [p(2); i]; s = s + p(1) - q(1) + numel(q); end, s",
       "s =\n   2256750\n"},
      {"a = 1; c = {[a 'x'], [a true], [a int8(3)], [a 1i], [a [2 3]], [a; [2; 3]], [a []]}; "
       "for k = 1:7, disp(class(c{k})), disp(size(c{k})), end",
       "double\n         1         2\ndouble\n         1         2\ndouble\n         1         2\ndouble\n         1         2\n"
       "double\n         1         3\ndouble\n         3         1\ndouble\n         1         1\n"},
      {"y = [nosuch 1]", "", kUndefinedFunction, "Undefined function 'nosuch'"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Real rows side by side, and real matrices of as many columns one above
// the other, are joined where they lie: their shapes and the bits of their
// elements, through the operators and by name, in a loop long enough that
// the poll falls on every instruction. Beside them, the joins that
// interleave (matrices side by side), take another class, an imaginary part
// or an empty operand, and those that are refused, which the builtin makes.
TEST(FastPaths, RealArraysJoinedWhereTheyLie) {
  const Case cases[] = {
      {"v = [1 2 3]; w = [v 4], u = [0 v v], c = [v; v; 7 8 9], m = [[1 2; 3 4]; [5 6]]",
       "w =\n         1         2         3         4\nu =\n         0         1         2         3         1"
       "         2         3\nc =\n         1         2         3\n         1         2         3\n         7"
       "         8         9\nm =\n         1         2\n         3         4\n         5         6\n"},
      {"A = [1 2; 3 4]; B = [A A], C = [A; A], d = [[1 2 3]'; 5], e = [[1; 2] [3; 4]]",
       "B =\n         1         2         1         2\n         3         4         3         4\nC =\n         1"
       "         2\n         3         4\n         1         2\n         3         4\nd =\n         1\n         2"
       "\n         3\n         5\ne =\n         1         3\n         2         4\n"},
      {"v = [1 2 3]; z = 1 ./ [-0 v; v -0], n = isnan([v NaN])",
       "z =\n      -inf         1       0.5    0.3333\n         1       0.5    0.3333      -inf\nn =\n F F F T\n"},
      {"v = [1 2 3]; a = horzcat(v, 5), b = vertcat(v, v), c = cat(2, v, 1), d = cat(1, v, v)",
       "a =\n         1         2         3         5\nb =\n         1         2         3\n         1         2"
       "         3\nc =\n         1         2         3         1\nd =\n         1         2         3\n"
       "         1         2         3\n"},
      {"s = 0; v = [1 2 3]; for i = 1:3000, p = [v i]; q = [p; p]; s = s + p(4) + q(2, 4) + numel(q); end, s",
       "s =\n   9027000\n"},
      {"v = [1 2 3]; c = {[v 1i], [v int8(2)], [v 'a'], [v []], [[] v], [v zeros(1, 0)], [v true], [v single(1)], "
       "[v' v']}; for k = 1:numel(c), disp(class(c{k})), disp(size(c{k})), end, c{1}, c{2}",
       "double\n         1         4\ndouble\n         1         4\ndouble\n         1         4\ndouble\n"
       "         1         3\ndouble\n         1         3\ndouble\n         1         3\ndouble\n         1"
       "         4\ndouble\n         1         4\ndouble\n         3         2\nans =\n       1                2"
       "                3                0 +      1j\nans =\n         1         2         3         2\n"},
      {"a = size([zeros(0, 3); zeros(0, 3)]), b = size([zeros(0, 3); [1 2 3]]), c = size([zeros(1, 0) zeros(1, 0)])",
       "a =\n         0         0\nb =\n         1         3\nc =\n         0         0\n"},
      {"v = [1 2 3]; w = [v; 1 2]", "", kIncompatibleSize, "Incompatible size ';'"},
      {"v = [1 2 3]; w = [v' 1]", "", kIncompatibleSize, "Incompatible size ','"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A stand-in in horzcat's slot is called at every join from then on, as
// often as the general path calls it.
TEST(FastPaths, JoinsGivenAStandInAreCalled) {
  int calls[2] = {};
  for (const bool fast : {true, false}) {
    TestEngine engine;
    test::OxeSession session(engine);
    EXPECT_EQ(session.Run("p = [1 2];").status, kOk);
    const test::CountedStandIn standIn(BuiltinFamily::horzcat);
    SetFastPathsEnabled(fast);
    EXPECT_EQ(session.Run("s = 0; for i = 1:300, p = [i i]; q = [i; i]; r = [p i]; s = s + sum(p) + sum(q) + r(3); "
                          "end, s").out,
              "s =\n    225750\n");
    SetFastPathsEnabled(true);
    calls[fast] = standIn.calls();
  }
  EXPECT_GE(calls[true], 900);
  EXPECT_EQ(calls[true], calls[false]);
}

// A stand-in in nargin's slot is called at every nargin from then on.
TEST(FastPaths, CountsGivenAStandInAreCalled) {
  TestEngine engine;
  test::OxeSession session(engine);
  AddFastPathFunctions(engine);
  EXPECT_EQ(session.Run("add2(1);").status, kOk);
  const test::CountedStandIn standIn(BuiltinFamily::argcount);
  EXPECT_EQ(session.Run("s = 0; for i = 1:500, s = s + add2(i); end, s").out, "s =\n    130250\n");
  EXPECT_EQ(standIn.calls(), 500);
}

// A builtin of one real scalar right after the load of a variable, applied
// to the loaded value and fused with what follows it: each kind of second
// operand (a variable, a small and a large literal, zero and one), a store,
// a chained operator, a comparison deciding a jump, nothing to fuse with;
// values the in-place form leaves to the builtin (other classes, a row, a
// name without a value, a cell); loops long enough that the break poll
// falls on every instruction of the statement.
TEST(FastPaths, BuiltinOfOneRealScalarAfterALoad) {
  const Case cases[] = {
      {"s = 0; for i = -1500:1500, s = s + abs(i) * 2; end, s", "s =\n   4503000\n"},
      {"n = 0; for i = -1000:1000, if abs(i) < 500, n = n + 1; end, end, n", "n =\n       999\n"},
      {"n = 0; for i = -1000:1000, x = i / 3; if round(x) ~= fix(x), n = n + 1; end, end, n",
       "n =\n       666\n"},
      {"s = 0; for i = -600:600, y = i / 4; s = s + (floor(y) + 0.25) - ceil(y); end, s",
       "s =\n   -599.75\n"},
      {"s = 0; t = 3; for i = -700:700, s = s + sign(i) - t; end, s", "s =\n     -4203\n"},
      {"n = 0; for i = -700:700, n = n + (sign(i) == 0) + (abs(i) + 1 > 0); end, n",
       "n =\n      1402\n"},
      {"for i = 1:1200, y = round(i / 8); z = abs(-i); end, y, z", "y =\n       150\nz =\n      1200\n"},
      {"z = -0; y = 1 / abs(z), w = 1 / fix(-0.5), v = floor(NaN) + 1, u = abs(-Inf) - 1",
       "y =\n       inf\nw =\n      -inf\nv =\n       nan\nu =\n       inf\n"},
      {"c = {int8(-7), single(-2.5), true, 3 - 4i, [-1 2]}; "
       "for k = 1:5, x = c{k}; y = abs(x) + 1; disp(class(y)), disp(y), end",
       "double\n         8\ndouble\n       3.5\ndouble\n         2\ndouble\n         6\n"
       "double\n         2         3\n"},
      {"y = abs(nosuch) + 1", "", kUndefinedFunction, "Undefined function 'nosuch'"},
      {"x = {1}; y = round(x) + 1", "", kWrongTypeBuiltin, "Wrong type 'round'"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// The one-argument push remembers the frame it made for a function and a
// count of outputs, and copies it for the next such call: functions of the
// same shape alternating, one function asked for two, one and no outputs in
// turn, frames of many variables whose blocks go at the return, calls from
// the base frame and from ever deeper frames, an error deep in them.
TEST(FastPaths, RememberedFramesOfOneArgument) {
  const Case cases[] = {
      {"s = 5; for i = 1:4, s = absinc(s); s = halfabs(s); end, s", "s =\n      1.25\n"},
      {"for k = 1:2, [a, b] = outs(k); c = outs(k + 10); [d, e] = outs(k); outs(k); disp([a b c d e]), end",
       "         1         2        11         1         2\n         2         2        12         2         2\n"},
      {"s = 0; for i = 1:300, s = s + four(i) - seven(-i); end, s", "s =\n    177300\n"},
      {"y = nest(3), z = nest(0), w = four(2)", "y =\n        29\nz =\n        11\nw =\n         6\n"},
      {"s = 0; for i = 1:3, s = s + nest(i); end, s", "s =\n        63\n"},
      // An error deep in frames of seven variables, blocks among them: the
      // unwinding gives their blocks back, and what follows runs as before.
      {"deepwide(1)", "", kUserError, "deep 51 (deepwide;3)\n-> deepwide;4\n50 recursive calls\n"},
      {"try, deepwide(1); catch e, disp(e.message), end, s = 0; for i = 1:3, s = s + four(i); end, s",
       "deep 51\ns =\n        18\n"},
      {"s = 0; for i = -2:4, s = s + inloop(i) + absinc(i); end, s", "s =\n        47\n"},
      {"for i = 1:4, y = grows(i); z = small(-i); w = absinc(i); disp(y), disp(class(z)), end",
       "         1\nint8\n         2\nint8\n         3         3\nint8\n         4         4\nint8\n"},
      // More functions in one loop than frames are kept, of other shapes and
      // asked for other counts of outputs, each called from two places.
      {"s = 0; t = 0; for i = 1:300, s = four(i) + seven(-i) + halfabs(s) + absinc(i) + sum(grows(i)) + nest(1) "
       "+ inloop(i) + double(small(i)) - four(s / 7) + halfabs(i) - absinc(s / 3) + outs(i); [a, b] = outs(s); "
       "t = t + a * b; end, s, t",
       "s =\n  1840.681\nt =\n 551651.9053\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Calls whose arguments are no real scalars, through the frame kept from
// an earlier call of the same function: values of every kind beside real
// scalars, in each place, a copy that the callee changes, a callee that
// fails, an input written "~", a named argument (which the general call
// matches by name).
TEST(FastPaths, KeptFramesTakeArgumentsOfEveryKind) {
  const Case cases[] = {
      {"v = [1 2 3]; s = 0; for i = 1:300, s = s + pick(v) + pick(i * [1 1]); end, s", "s =\n     45750\n"},
      {"c = {1, 'ab', {2}, int8(3), true, 2+3i, [], struct('f', 1), @sin, single(2)};\n"
       "for k = 1:numel(c), disp(kinds(c{k}, k, c{k})); disp(kinds(k, c{k}, 'x')); end",
       "double/double/double\ndouble/double/char\nchar/double/char\ndouble/char/char\nlist/double/list\n"
       "double/list/char\nint8/double/int8\ndouble/int8/char\nlogical/double/logical\ndouble/logical/char\n"
       "double/double/double\ndouble/double/char\ndouble/double/double\ndouble/double/char\n"
       "struct/double/struct\ndouble/struct/char\nfunref/double/funref\ndouble/funref/char\n"
       "single/double/single\ndouble/single/char\n"},
      {"v = [1 2 3]; for k = 1:3, w = setfirst(v); end, v, w",
       "v =\n         1         2         3\nw =\n        99         2         3\n"},
      {"v = [1 2 3]; s = 0; for k = 1:3, try, s = s + failv(v); catch, s = s + 1; end, end, s", "s =\n         3\n"},
      {"v = [1 2 3]; for k = 1:2, failv(v); end", "", kIndexOutOfRange, "(failv;2)"},
      {"s = 0; for k = 1:4, s = s + mid([k 1], 'skip', [1 k]) * [1; 1]; end, s", "s =\n         0\n"},
      {"s = 0; for k = 1:4, s = s + add3(k, [1 2] * k, 3) * [1; 1] + add3(k, 2, 3); end, s",
       "s =\n      3416\n"},
      {"for k = 1:2, disp(kinds(1, 'a', c=3)); end", "double/char/double\ndouble/char/double\n"},
      // The only argument a variable: each kind of value, twice through the
      // kept frame; the callee's copy grown, the caller's value as it was.
      {"c = {'abc', {2, 'x'}, int8([3 4]), [true false], [1+2i 3], [], struct('f', 1), single([2 3 4]),\n"
       "     [1 2; 3 4; 5 6]};\n"
       "for k = 1:numel(c), x = c{k}; for r = 1:4, t = kindof(x); end, disp(t); end",
       "char 1x3\nlist 1x2\nint8 1x2\nlogical 1x2\ndouble 1x2\ndouble 0x0\nstruct 1x1\nsingle 1x3\n"
       "double 3x2\n"},
      {"v = 'ab'; c = {1, 'q'}; m = [1 2 3]; n = 0;\n"
       "for r = 1:5, n = n + growsarg(v) + growsarg(c) + growsarg(m); end, n, v, c, m",
       "n =\n        50\nv =\nab\nc =\n {1,'q'}\nm =\n         1         2         3\n"},
      // A global's link is not copied: the general load follows it, and
      // the callee changes a copy of the value.
      {"global g\ng = [5 6 7]; s = 0; for r = 1:6, s = s + pick(g); g(2) = g(2) + 1; end, s", "s =\n        51\n"},
      {"global g\ng = [5 6 7]; for r = 1:6, w = setfirst(g); end, g, w",
       "g =\n         5         6         7\nw =\n        99         6         7\n"},
      // Rows of every length up to past the longest copied unit by unit,
      // from a variable and from the stack: each element in its place.
      {"t = 0; for n = 0:10, v = (1:n) .^ 2; for r = 1:2, w = rowback(v); u = rowback(v * 1); end\n"
       "t = t + sum((1:n) .* (w + 2 * u)); end, t",
       "t =\n     23826\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A function giving back a value in a block of its own hands the block to
// the store after the call, whatever the variable held before (nothing, a
// number, a matrix of another size, a cell array appended to, a global's
// link, which takes the general store); a return without such a store
// pushes the value. Cell arrays and structures given back are appended to
// and read after. An output declared global gives back the global's value,
// not its link.
TEST(FastPaths, ReturnsHandTheirBlockToTheStoreAfterTheCall) {
  const Case cases[] = {
      {"v = [1 2 3]; for k = 1:3, w = rowback(v); end, w", "w =\n         1         2         3\n"},
      {"w = 5; for k = 1:3, w = rowback(k:4); end, w", "w =\n         3         4\n"},
      {"w = {1, 'a'}; for k = 1:2, w = rowback('xy'); c = {w}; end, w, c", "w =\nxy\nc =\n {'xy'}\n"},
      {"for k = 1:3, c = {1, 2}; c{end + 1} = k; c{end + 1} = k; n = numel(c); c = rowback([k n]); end, c",
       "c =\n         3         4\n"},
      {"w = 1; for k = 1:3, w = rowcol([k w(1)]); end, w", "w =\n         3         2\n         3         2\n"},
      {"global g\nfor k = 1:3, g = rowback([k 0]); end, s = gsum(1)", "s =\n         4         1\n"},
      {"r = callsrow([1 2])", "r =\n         3         6\n"},
      {"for k = 1:2, disp(rowback([k 1])); x = [rowback(k:3) 9]; rowback('ab'), end, x",
       "         1         1\nans =\nab\n         2         1\nans =\nab\nx =\n         2         3         9\n"},
      {"for k = 1:2, c = rowback({k, 'a'}); s = rowback(struct('f', k)); y = rowback(k); end, c, s.f, y",
       "c =\n {2,'a'}\nans =\n         2\ny =\n         2\n"},
      {"c = {}; for k = 1:4, c{end + 1} = k; c = rowback(c); c{end + 1} = -k; n = numel(c); end, n, c{7}",
       "n =\n         8\nans =\n         4\n"},
      {"s = struct('f', 1); for k = 1:3, s(end + 1).f = k; s = rowback(s); end, [s.f]",
       "ans =\n         1         1         2         3\n"},
      {"w = [1 2]; for k = 1:3, w = rowback(int8([k w])); end, class(w), numel(w)", "ans =\nint8\nans =\n         5\n"},
      {"for k = 1:4, w = gout(k); end, w(1) = 99; global y\ny, w", "y =\n         4         4\nw =\n        99         4\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A function whose last statement is y = t hands t's block to y: the same
// values come back, the caller's own unchanged, whatever y held before. An
// output the return hands back as well (or the one it hands back, copied
// last), a persistent or a global value and a real scalar are copied as
// before: the persistent keeps its sum, the global its value, the outputs
// their own. The blocks come back to the heap as the copies' would.
TEST(FastPaths, ALastStatementHandsItsBlockToTheOutput) {
  const Case cases[] = {
      {"v = [1 2 3]; for k = 1:3, w = rowback(v); w(1) = k; end, v, w",
       "v =\n         1         2         3\nw =\n         3         2         3\n"},
      {"for k = 1:3, w = lastlocal(k); end, w", "w =\n         3         3\n"},
      {"for k = 1:2, c = rowback({k, 'ab'}); s = rowback(struct('f', k)); t = rowback('xyz'); end, c, s.f, t",
       "c =\n {2,'ab'}\nans =\n         2\nt =\nxyz\n"},
      {"for k = 1:3, [p, q] = backboth([k 2]); end, p, q",
       "p =\n         3         2\nq =\n         3         2\n"},
      {"for k = 1:3, y = keepsum([k 1]); end, y", "y =\n         6         3\n"},
      {"global g\ng = [4 5]; for k = 1:3, y = gget(k); end, y, g", "y =\n         4         5\ng =\n         4         5\n"},
      {"s = 0; for k = 1:3, s = s + scalarlast(k); end, s", "s =\n         9\n"},
      {"for k = 1:3, y = selfout([k k]); end, y", "y =\n         3         3\n"},
      {"for k = 1:3, y = outcopy(k); end, y", "y =\n         3         3\n"},
      {"x = 1:4; for k = 1:3, y = backboth(x); end, y, x",
       "y =\n         1         2         3         4\nx =\n         1         2         3         4\n"},
  };
  RunWithAndWithoutFastPaths(cases);
  TestEngine engine;
  AddFastPathFunctions(engine);
  test::OxeSession session(engine);
  const char* const loop = "for i = 1:%d, w = lastlocal(i); u = rowback({i, [i i]}); [p, q] = backboth([i 1]); end";
  char text[160];
  std::snprintf(text, sizeof text, loop, 10);
  ASSERT_EQ(session.Run(text).status, kOk);
  const int before = GetHeapUsage(engine.ctx());
  std::snprintf(text, sizeof text, loop, 1000);
  const test::OxeOutcome run = session.Run(text);
  ASSERT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(GetHeapUsage(engine.ctx()), before);
}

// A return gives back the blocks its frame's variables took, whatever their
// number: the heap in use after a thousand calls of functions of four to
// ten variables, blocks among them, is what it was after ten; and so does
// a call given values that take blocks, also when the callee fails.
TEST(FastPaths, ReturnsGiveBackTheBlocksOfTheirVariables) {
  TestEngine engine;
  AddFastPathFunctions(engine);
  test::OxeSession session(engine);
  const char* const loop =
      "for i = 1:%d, y = four(i) + seven(i) + wide(i) + nest(2) + late6(i) + pick([i i]) + "
      "add3(i, [1 2], 3) * [1; 1] + numel(kinds('ab', {i}, i)) + sum(setfirst(i:i+3)); "
      "try, failv([i 2]); catch, end, w = rowback([i 2 3]); w = rowcol(w); c = rowback({i}); u = 1:(mod(i, 5) + 2); "
      "n = procs([i 2], 2); end";
  char text[512];
  std::snprintf(text, sizeof text, loop, 10);
  ASSERT_EQ(session.Run(text).status, kOk);
  const int before = GetHeapUsage(engine.ctx());
  std::snprintf(text, sizeof text, loop, 1000);
  const test::OxeOutcome run = session.Run(text);
  ASSERT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(GetHeapUsage(engine.ctx()), before);
}

// A return leaves the stacks as the call found them, the result aside, also
// when the function returns from inside a loop whose range is still on its
// stack: across a loop of such calls, the data stack's use seen at the
// break polls stays within what one pass of the loop holds.
struct StackWatch {
  InterpContext* ctx = nullptr;
  int32_t least = INT32_MAX, most = 0;
  static bool Poll(void* data) {
    auto* self = static_cast<StackWatch*>(data);
    self->least = std::min(self->least, self->ctx->dataUsed);
    self->most = std::max(self->most, self->ctx->dataUsed);
    return false;
  }
};

TEST(FastPaths, ReturnsLeaveTheStacksAsTheyFoundThem) {
  TestEngine engine;
  AddFastPathFunctions(engine);
  test::OxeSession session(engine);
  StackWatch watch{engine.ctx()};
  engine.setBreakPoll(&StackWatch::Poll, &watch);
  // Instruction by instruction: a replayed loop hands its return over.
  SetScalarRunsEnabled(false);
  const test::OxeOutcome run =
      session.Run("for i = 1:2000, y = inloop(i); z = absinc(i); w = four(i); v = grows(i); end, disp([y z w v])");
  SetScalarRunsEnabled(true);
  ASSERT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "      2002      2001      6000      2000      2000\n");
  EXPECT_LT(watch.most - watch.least, 64);
}

// A run of `text` with the host breaking or posting a deferred call at its
// k-th poll, the loops run instruction by instruction, the calls' fast
// paths (the kept frame, the load of the argument and the store of the
// result fused with them) on or off. `after` shows the variables as the
// loop left them (with the command `show`).
test::PolledRun RunPolled(const std::string& text, int k, bool postInstead, bool fast,
                          const std::string& show = "disp([i s t])") {
  TestEngine engine(int64_t{4} << 20);
  AddFastPathFunctions(engine);
  test::OxeSession session(engine);
  const test::OxeOutcome warm = session.Run("absinc(1); four(1); inloop(1); halfabs(1);");
  EXPECT_EQ(warm.status, kOk) << warm.err;
  test::PollingHost host(engine, k, postInstead);
  engine.setBreakPoll(&test::PollingHost::Poll, &host);
  SetScalarRunsEnabled(false);
  SetScalarCallsEnabled(false);
  SetFastPathsEnabled(fast);
  test::PolledRun run;
  run.outcome = session.Run(text);
  SetFastPathsEnabled(true);
  SetScalarCallsEnabled(true);
  SetScalarRunsEnabled(true);
  run.after = session.Run(show);
  run.asked = host.asked;
  run.deferredRanAt = host.deferredRanAt;
  return run;
}

TEST(FastPaths, ABreakOrADeferredCallAtEachPollLandsAsOnTheGeneralPath) {
  const char* const texts[] = {
      "s = 0; t = 0;\nfor i = 1:300\n  s = absinc(s);\n  t = halfabs(-i) + four(i);\nend",
      "s = 0; t = 1;\nfor i = 1:300\n  s = inloop(i) + absinc(s);\n  t = absinc(t);\nend",
      "v = [1 2 3]; s = 0;\nfor i = 1:300\n  s = s + pick(v) + i;\n  v(2) = i;\nend",
      "v = [1 2 3]; t = 0;\nfor i = 1:300\n  s = rowback(v);\n  v(2) = i;\n  t = t + s(2);\nend",
      "v = [1 2 3]; s = 0; t = 1;\nfor i = 1:300\n  s = s + pick(v);\n  t = t - late6(i);\nend",
      "a = 1:5; s = 0; t = 0;\nfor i = 1:300\n  k = mod(i, 5) + 1;\n  s = s + nth(a, k);\n  t = t + a(k) + a(1);\nend",
      "v = [1 2 3]; s = 0; t = 0;\nfor i = 1:300\n  w = v;\n  v(2) = i;\n  t = t + w(2);\n  s = rowback(v);\nend",
      "v = [1 2 3]; s = 0; t = 0;\nfor i = 1:300\n  w = v * i + 1;\n  s = s + pick(w ./ v);\n  t = t + w(3);\nend",
      "v = [1 2 3]; s = 0;\nfor i = 1:300\n  k = mod(i, 3) + 1;\n  y = v(k);\n  t = v(1);\n  s = s + y + t;\nend",
      "v = [1 2 3]; s = 0;\nfor i = 1:300\n  v(2) = i;\n  s = s + sum(v) - max(v);\n  t = mean([v i]);\nend",
      "x = []; s = 0;\nfor i = 1:3000\n  if mod(i, 3), x = []; else, x = [i 1]; end\n  t = max(x);\n  s = s + numel(t);\nend",
      // A function calling builtins of the libraries and calls made as
      // statements inside a function; then builtins of the libraries that
      // run code of their own (arrayfun's) or follow an eval.
      "s = 0; t = 0;\nfor i = 1:40\n  s = s + gam(mod(i, 4) + 1);\n  t = t + procs([i 1], 1);\nend",
      "s = 0; t = 0;\nfor i = 1:40\n  s = s + gamcalls(mod(i, 3));\n  t = t + gameval(mod(i, 4));\nend",
  };
  for (const char* text : texts) {
    const test::PolledRun whole = RunPolled(text, 0, false, true);
    ASSERT_EQ(whole.outcome.status, kOk) << text << ": " << whole.outcome.err;
    ASSERT_GT(whole.asked, 4) << text;
    for (const bool postInstead : {false, true}) {
      for (int k = 1; k <= whole.asked + 1; ++k) {
        const test::PolledRun fast = RunPolled(text, k, postInstead, true);
        const test::PolledRun general = RunPolled(text, k, postInstead, false);
        test::ExpectSamePolledRun(fast, general, test::PolledAt(text, postInstead, k));
      }
    }
  }
}

// The joins that append in a variable's cell and the shapes asked of a
// variable run several instructions as one step: a break or a deferred call
// at any poll inside them lands where the instructions run one by one leave
// it.
TEST(FastPaths, ABreakOrADeferredCallInsideAJoinOrAShapeQuestionLandsAsOnTheGeneralPath) {
  struct Text {
    const char* run;
    const char* show;
  };
  const char* const showRows = "disp([i s numel(x) numel(t)]), disp(x(end-1:end)), disp(t(end-1:end)')";
  const Text texts[] = {
      {"x = [0 0]; t = [0; 0]; s = 0;\nfor i = 1:400\n  x = [x 0];\n  t = [t; i];\n  s = s + size(x, 2);\nend",
       showRows},
      {"x = [0 0]; t = [0; 0]; s = 0;\nfor i = 1:400\n  t = [t; 1];\n  s = size(t, 1) + numel(x);\n  x = [x 5];\nend",
       showRows},
      {"r.a = 1; r.x = [1 2]; r.t = [3; 4];\nfor i = 1:400\n  r.x = [r.x i];\n  r.t = [r.t; 0];\nend",
       "disp([i numel(r.x) numel(r.t) r.a]), disp(r.x(end-1:end))"},
      {"p = [0 0]; x = 1; s = 0;\nfor i = 1:400\n  p = [p; i 1];\n  x = [x i 0 s];\n  s = size(p, 1);\nend",
       "disp([i s size(p) numel(x)]), disp(p(end, :)), disp(x(end-2:end))"},
      {"c = cell(0, 2); s = 0;\nfor i = 1:400\n  c(end+1, :) = {i, s};\n  s = size(c, 1);\nend",
       "disp([i s size(c)]), disp([c{end, :}])"},
      {"p = [0 0]; x = 1; s = 0;\nfor i = 1:400\n  p = [p; i*2 -i];\n  x = [x abs(i-3)*2+1 s/2];\n  s = size(p, 1);\nend",
       "disp([i s size(p) numel(x)]), disp(p(end, :)), disp(x(end-1:end))"},
      {"x = [0 0]; t = 'a'; s = 0;\nfor i = 1:300\n  x = [x absinc(-i) four(i)];\n  t = [t sprintf('%d', inloop(i))];\n"
       "  s = numel(x) + numel(t);\nend",
       "disp([i s numel(x) numel(t)]), disp(x(end-1:end)), disp(t(end-4:end))"},
      {"c = {}; d = cell(1, 1); x = 1; s = 0;\nfor i = 1:300\n  c{1, end+1} = i;\n  d{end+1, 1} = s;\n"
       "  x(1, end+1) = i;\n  s = numel(c) + size(d, 1);\nend",
       "disp([i s size(c) size(d) size(x)]), disp([c{end} d{end} x(end)])"},
      {"p = [0 0]; x = 1; t = 'a'; s = 0;\nfor i = 1:300\n  p = [p; floor(i/2) mod(i, 3)];\n"
       "  x = [x max(i, s) sin(0)];\n"
       "  t = [t sprintf('%d', mod(i, 10))];\n  s = size(p, 1);\nend",
       "disp([i s size(p) numel(x) numel(t)]), disp(p(end, :)), disp(x(end-1:end)), disp(t(end-4:end))"},
  };
  for (const Text& text : texts) {
    const test::PolledRun whole = RunPolled(text.run, 0, false, true, text.show);
    ASSERT_EQ(whole.outcome.status, kOk) << text.run << ": " << whole.outcome.err;
    ASSERT_GT(whole.asked, 4) << text.run;
    for (const bool postInstead : {false, true}) {
      for (int k = 1; k <= whole.asked + 1; ++k) {
        const test::PolledRun fast = RunPolled(text.run, k, postInstead, true, text.show);
        const test::PolledRun general = RunPolled(text.run, k, postInstead, false, text.show);
        test::ExpectSamePolledRun(fast, general, test::PolledAt(text.run, postInstead, k));
      }
    }
  }
}

// An error deep in a recursion unwinds every frame, those of scalars held in
// their cells and those whose variables have blocks: the report names the
// place and folds the repeated calls into one line, a handler gets the
// message with the stacks as they were at its try, and what follows runs
// as before.
TEST(FastPaths, ErrorsDeepInARecursion) {
  const Case cases[] = {
      {"deeps(300)", "", kUndefinedFunction,
       "Undefined function 'nosuch' (deeps;2)\n-> deeps;3\n300 recursive calls\n"},
      {"x = deept(200, 'a')", "", kUserError, "bottom 202 (deept;3)\n-> deept;4\n200 recursive calls\n"},
      {"try, deept(200, 'a'); catch e, disp(e.message), end, s = 0; "
       "for i = 1:3, try, deeps(50 * i); catch, s = s + i; end, end, s, t = deept(0, 'ab')",
       "bottom 202\ns =\n         6\n", kUserError, "bottom 3 (deept;3)\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Code values run in a plain frame when their value saves nothing and they
// get at most their inputs by position; each beside a form that takes the
// planned frame (a saved value, more arguments than inputs, varargin) or
// fails in it, with the same text, message and trace.
TEST(FastPaths, CodeValuesBesideTheirGeneralForm) {
  const Case cases[] = {
      {"f = @(x) x * 2; y = f(3), k = 2; g = @(x) x * k; z = g(3)", "y =\n         6\nz =\n         6\n"},
      {"f = @(a, b) a - b; y = f(5, 2)", "y =\n         3\n"},
      {"f = @(a, b) nargin; y = f(1), z = f(1, 2)", "y =\n         1\nz =\n         2\n"},
      {"f = @() 7; y = f()", "y =\n         7\n"},
      {"f = @(x) x; y = f(1, 2)", "", kTooManyArgin, "Too many input arguments"},
      {"f = @(varargin) numel(varargin); y = f(1, 2, 3)", "y =\n         3\n"},
      {"f = @(x) x + nosuchthing; y = f(1)", "", kUndefinedFunction,
       "Undefined function 'nosuchthing' ((inline);1)"},
      {"f = @(x) error('bad %d', x); f(4)", "", kIncorrectNargout,
       "Wrong number of output arguments (1) for function 'error' ((inline);1)"},
      {"r = cellfun(@(v) [v v], {1, 2})", "", kBadSize, "Bad size 'cellfun'"},
      {"r = cellfun(@(a, b) a + b, {1, 2}, 10)", "r =\n        11        12\n"},
      {"k = 5; r = cellfun(@(v) v * k, {1, 2; 3, 4})", "r =\n         5        10\n        15        20\n"},
      {"r = arrayfun(@(v) v ^ 2, 1:4)", "r =\n         1         4         9        16\n"},
      {"r = cellfun(@(v) {v}, {1})", "", kWrongTypeBuiltin, "Wrong type 'cellfun'"},
      {"s = 0; f = @(v) v + 1; for i = 1:5, s = f(s); end, s", "s =\n         5\n"},
      {"f = @(v) g(v); g = 1; y = f(2)", "", kUndefinedVariable, "Undefined variable 'g'"},
      // The class of the first result binds the others: a real double
      // scalar beside the other classes, either way round.
      {"r = cellfun(@(v) v, {1, 2i})", "r =\n       1                0 +      2j\n"},
      {"r = cellfun(@(v) v, {'a', 'b'}), q = cellfun(@(v) v > 1, {1, 2})", "r =\nab\nq =\n F T\n"},
      {"r = cellfun(@(v) v, {1, true})", "", kWrongTypeBuiltin, "Wrong type 'cellfun'"},
      {"r = cellfun(@(v) v, {int8(1), 2})", "", kWrongTypeBuiltin, "Wrong type 'cellfun'"},
      {"r = cellfun(@(v) v, {'a', 2})", "", kWrongTypeBuiltin, "Wrong type 'cellfun'"},
      // Real double scalars gathered beside complex ones wherever these
      // lie, and beside singles, which need a view of each.
      {"r = cellfun(@(v) v, {2i, 1, 3})", "r =\n       0 +      2j       1                3         \n"},
      {"r = cellfun(@(v) v - 1, {1, 2; 3, 4i})",
       "r =\n       0                1         \n       2               -1 +      4j\n"},
      {"r = cellfun(@(v) v, {single(1), single(2i)})", "r =\n1x2 complex single array\n   1        0 +  2j\n"},
      {"[a, b] = arrayfun(@(v) deal(v, -v), [1 2 3])",
       "a =\n         1         2         3\nb =\n        -1        -2        -3\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// cellfun and arrayfun run their calls from the third on in one repeated
// frame once the first results are real double scalars; each case has at
// least four elements so that the repeated frame runs, and many make it
// hand over to the general return at a later element (a result of another
// class or size, an error, an output never set) with the same outcome.
TEST(FastPaths, CellfunAndArrayfunBesideTheirGeneralForm) {
  const Case cases[] = {
      {"r = cellfun(@(v) v + 1, {1, 2, 3, 4; 5, 6, 7, 8})",
       "r =\n         2         3         4         5\n         6         7         8         9\n"},
      {"f = @inc; r = cellfun(f, {1, 2, 3, 4}), q = arrayfun(f, 1:5)",
       "r =\n         2         3         4         5\nq =\n         2         3         4         5         6\n"},
      // Captured values, extra arguments, several arrays, cells to arrayfun.
      {"k = 5; r = cellfun(@(v) v * k, {1, 2, 3, 4}), q = cellfun(@(a, b) a + b, {1, 2, 3}, 10)",
       "r =\n         5        10        15        20\nq =\n        11        12        13\n"},
      {"r = arrayfun(@(x, y) x * y, 1:4, 5:8), q = arrayfun(@(x) x * 2, {1, 2, 3, 4})",
       "r =\n         5        12        21        32\nq =\n         2         4         6         8\n"},
      {"[a, b] = arrayfun(@outs, [1 2 3 4]), c = arrayfun(@outs, [1 2 3 4])",
       "a =\n         1         2         3         4\nb =\n         2         2         2         2\n"
       "c =\n         1         2         3         4\n"},
      {"r = cellfun(@ins, {1, 2, 3}), q = cellfun(@ins, {1, 2, 3}, 7), n = cellfun(@(v) nargin, {1, 2, 3})",
       "r =\n         1         1         1\nq =\n         2         2         2\nn =\n         1         1         1\n"},
      {"f = @(varargin) numel(varargin); r = cellfun(f, {1, 2, 3, 4})", "r =\n         1         1         1         1\n"},
      // Inputs of changing sizes, and a function that writes its input.
      {"r = cellfun(@(v) sum(v), {1, [1 2], [1 2 3], 4, []})", "r =\n         1         3         6         4         0\n"},
      {"r = cellfun(@(v) numel(v), {[], 'ab', {1, 2, 3}, zeros(2)})", "r =\n         0         2         3         4\n"},
      // A global changed and a persistent counted at every call.
      {"global g; g = 10; r = cellfun(@gsum, {1, 2, 3, 4}), g",
       "r =\n        11        13        16        20\ng =\n        20\n"},
      {"r = cellfun(@tick, {5, 5, 5, 5})", "r =\n         1         2         3         4\n"},
      // A try block inside the function, and cellfun inside cellfun.
      {"r = cellfun(@guarded, {1, -1, 2, -2})", "r =\n        -1         1        -2         2\n"},
      {"r = cellfun(@(v) cellfun(@(w) w * v, {1, 2, 3}) * [1; 1; 1], {1, 2, 3, 4})",
       "r =\n         6        12        18        24\n"},
      {"for k = 1:3, r = cellfun(@(v) v + k, {1, 2, 3}); end, r", "r =\n         4         5         6\n"},
      // Logical answers gathered into a logical array; a later answer of
      // another class refuses, either way round.
      {"r = cellfun(@isempty, {1, [], 'a', {}}), q = arrayfun(@(x) x > 2, [1 2; 3 4]), class(q)",
       "r =\n F T F T\nq =\n F F\n T T\nans =\nlogical\n"},
      {"r = cellfun(@(v) v > 1, {1, 2, 3, 4}); s = sum(r), n = cellfun('isempty', {})",
       "s =\n         3\nn =\n []\n"},
      {"r = cellfun(@(v) v > 1, {1, 2, 3, 4 + 0})", "r =\n F T T T\n"},
      {"r = cellfun(@(v) v, {true, false, 1})", "", kWrongTypeBuiltin, "Wrong type 'cellfun'"},
      {"r = cellfun(@(v) v, {1, 2, true})", "", kWrongTypeBuiltin, "Wrong type 'cellfun'"},
      {"r = cellfun(@(v) v, {true, false, [true true]})", "", kBadSize, "Bad size 'cellfun'"},
      // A later result of another kind: complex joins, the others refuse.
      {"r = cellfun(@(v) sqrt(v), {1, 4, -1, 9})",
       "r =\n       1                2                0 +      1j       3         \n"},
      {"r = cellfun(@(v) v, {1, 2, 3, int8(4)})", "", kWrongTypeBuiltin, "Wrong type 'cellfun'"},
      {"r = cellfun(@(v) v, {1, 2, 3, [4 4]})", "", kBadSize, "Bad size 'cellfun'"},
      {"r = cellfun(@(v) v, {1, 2, 3, []})", "", kBadSize, "Bad size 'cellfun'"},
      {"r = cellfun(@unset, {1, 2, 3, -4})", "", kUndefinedVariable, "Undefined variable 'y' (unset;2)"},
      // Errors at a later element: the same message and trace, caught or not,
      // and inside a handler.
      {"r = cellfun(@late, {1, 2, 3, 4, 5})", "", kUserError, "late 4 (late;2)\n"},
      {"r = cellfun(@(v) boom(v), {0, 1, 2, 3})", "", kUserError,
       "too big: 3 (boom;3)\n-> boom;5\n3 recursive calls\n-> (inline);1\n"},
      {"try, r = cellfun(@(v) late(v), {1, 2, 3, 4, 5}); catch e, disp(e.message), end, r = cellfun(@inc, {1, 2, 3})",
       "late 4\nr =\n         2         3         4\n"},
      {"try, error('outer'), catch e, r = cellfun(@(v) v + 1, {1, 2, 3, 4}), end",
       "r =\n         2         3         4         5\n"},
      {"try, error('outer'), catch e, r = cellfun(@(v) late(v), {1, 2, 3, 4}), end", "", kUserError,
       "late 4 (late;2)\n-> (inline);1\n"},
      {"r = cellfun(@(v) error('bad %d', v), {1, 2, 3})", "", kIncorrectNargout,
       "Wrong number of output arguments (1) for function 'error' ((inline);1)"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// The matrix divisions on two real scalars are the plain quotients, as the
// divide builtins give them, signed zeros, infinities and NaN included;
// anything else hands over to the builtins.
TEST(FastPaths, ScalarMatrixDivisions) {
  const Case cases[] = {
      {"s = 1; for k = 1:4, s = s / 2; end, s", "s =\n   6.25e-2\n"},
      {"s = 1; for k = 1:4, s = 2 \\ s; end, s", "s =\n   6.25e-2\n"},
      {"x = 3 / 10 == 0.3, y = 10 \\ 3 == 0.3", "x =\ntrue\ny =\ntrue\n"},
      // Each quotient against the element-wise one, signs of zeros included.
      {"v = [1 -1 0 -0 Inf -Inf NaN]; n = 0; m = 0; for a = v, for b = v, "
       "x = a / b; y = b \\ a; z = a ./ b; "
       "n = n + ((isnan(x) && isnan(z)) || (x == z && 1 / x == 1 / z)); "
       "m = m + ((isnan(y) && isnan(z)) || (y == z && 1 / y == 1 / z)); end, end, disp([n m])",
       "        49        49\n"},
      // Not two real double scalars: the builtins.
      {"x = [2 4] / 2, y = 2 \\ [2 4]", "x =\n         1         2\ny =\n         1         2\n"},
      {"x = (2 + 2i) / 2", "x =\n       1 +      1j\n"},
      {"x = class(single(1) / single(4))", "x =\nsingle\n"},
      {"x = [1 2] / [1 2; 3 4]", "x =\n         1         0\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A real scalar below an array (`2*x`, `1 - x`): the result is written from
// the scalar's place, its elements one place below the array's; the
// scalar on top, powers, other classes and complex values go as before.
// The lengths cross the kernel's pairs and blocks.
TEST(FastPaths, ScalarsBelowArrays) {
  const Case cases[] = {
      {"x = [1 2 3 4]; y = 2*x, x", "y =\n         2         4         6         8\nx =\n         1         2         3         4\n"},
      {"x = [1 2 3 4]; y = 10 - x, z = 12 ./ x, w = 2 .\\ x",
       "y =\n         9         8         7         6\nz =\n        12         6         4         3\n"
       "w =\n       0.5         1       1.5         2\n"},
      {"x = [4 -3 5.5 8]; y = rem(7, x), z = mod(-7, x)",
       "y =\n         3         1       1.5         7\nz =\n         1        -1         4         1\n"},
      {"x = [NaN Inf -Inf 1 0]; y = 1 ./ x, z = 0 * x",
       "y =\n       nan         0         0         1       inf\nz =\n       nan       nan       nan         0         0\n"},
      {"x = 1:1001; y = 3 - x; disp(sum(y)), disp(y([1 511 512 513 514 1000 1001]))",
       "   -498498\n         2      -508      -509      -510      -511      -997      -998\n"},
      {"x = [1 2; 3 4]; y = 5 * x, z = 1 - x'",
       "y =\n         5        10\n        15        20\nz =\n         0        -2\n        -1        -3\n"},
      {"x = 1:5; z = x.*x + 2*x", "z =\n         3         8        15        24        35\n"},
      {"s = 3; x = [1 2 3]; y = s - x, t = s / x(1)", "y =\n         2         1         0\nt =\n         3\n"},
      {"x = [1 2 3]; y = (1:3) * 2 + 1, z = 2 .^ x, x",
       "y =\n         3         5         7\nz =\n         2         4         8\nx =\n         1         2         3\n"},
      {"x = int8([1 2 3]); y = 2 * x, z = single(1) - [1 2 3]",
       "y =\n         2         4         6\nz =\n         0        -1        -2\n"},
      {"x = 1:7; for k = 1:3, x = 1 - x; end, x",
       "x =\n         0        -1        -2        -3        -4        -5        -6\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

}  // namespace
}  // namespace oxe
