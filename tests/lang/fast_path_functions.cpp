// The functions the fast paths' tables call, defined once for the tables of
// calls and returns and those of elements and growth.
#include "fast_path_functions.h"

namespace oxe {

void AddFastPathFunctions(test::TestEngine& engine) {
  engine.addFunctionSource("inc", "function y = inc(x)\n  y = x + 1;\n");
  engine.addFunctionSource("fib",
                           "function r = fib(n)\n  if n < 2\n    r = n;\n  else\n"
                           "    r = fib(n-1) + fib(n-2);\n  end\n");
  engine.addFunctionSource("swap", "function [c, d] = swap(a, b)\n  c = b;\n  d = a;\n");
  engine.addFunctionSource("add2", "function z = add2(x, y)\n  if nargin < 2, y = 10; end\n  z = x + y;\n");
  engine.addFunctionSource("count", "function n = count(varargin)\n  n = numel(varargin);\n");
  engine.addFunctionSource("unset", "function y = unset(x)\n  if x > 0, y = x; end\n");
  engine.addFunctionSource("bump", "function bump()\n  global g\n  g = g + 1;\n");
  engine.addFunctionSource("fails", "function y = fails(x)\n  y = x + undefinedthing;\n");
  engine.addFunctionSource("deep", "function r = deep(n)\n  if n == 0\n    r = 0;\n  else\n"
                                   "    r = deep(n - 1) + 1;\n  end\n");
  engine.addFunctionSource("boom", "function y = boom(x)\n  if x > 2\n    error('too big: %d', x);\n"
                                   "  end\n  y = boom(x + 1);\n");
  engine.addFunctionSource("outs", "function [a, b] = outs(x)\n  a = x;\n  b = nargout;\n");
  engine.addFunctionSource("guarded", "function y = guarded(x)\n  try\n    y = boom(x);\n"
                                      "  catch e\n    y = -x;\n  end\n");
  engine.addFunctionSource("noout", "function noout(x)\n  x = x + 1;\n");
  engine.addFunctionSource("twice", "function y = twice(x)\n  y = inc(inc(x));\n");
  engine.addFunctionSource("late", "function y = late(x)\n  if x == 4, error('late %d', x); end\n  y = x;\n");
  engine.addFunctionSource("tick", "function y = tick(x)\n  persistent n\n  if isempty(n), n = 0; end\n"
                                   "  n = n + 1;\n  y = n;\n");
  engine.addFunctionSource("gsum", "function y = gsum(x)\n  global g\n  g = g + x;\n  y = g;\n");
  engine.addFunctionSource("ins", "function n = ins(a, b)\n  n = nargin;\n");
  engine.addFunctionSource("kept", "function n = kept(k)\n  persistent p\n  if isempty(p), p = [0 0]; end\n"
                                   "  p = [p k];\n  n = numel(p) + size(p, 2);\n");
  engine.addFunctionSource("gjoin", "function gjoin(k)\n  global g\n  g = [g k];\n");
  engine.addFunctionSource("joins", "function x = joins(n)\n  x = [0];\n  if n > 0\n    x = [x n joins(n - 1)];\n"
                                    "    x = [x joins(n - 1)];\n  end\n");
  // Functions of one input for the one-argument push and its edges.
  static const char* const kOneInput[][2] = {
      {"wide", "function y = wide(x)\n  a = 1; b = 2; c = 3; d = 4; e = 5; f = 6; g = 7; h = 8;\n"
               "  y = x + a + h;\n"},
      {"first", "function y = first(~)\n  y = 7;\n"},
      {"none", "function y = none()\n  y = 1;\n"},
      {"dots", "function dots()\n  fprintf('.');\n"},
      // Calls made as statements inside a function, which ask for no
      // output: of a function with none, with a global and a block among
      // its variables, with no variables, and with an output left unused.
      {"procs", "function n = procs(v, k)\n  for i = 1:k\n    noout(i);\n    setg(v, i);\n    dots();\n"
                "    dropped(v);\n  end\n  global g\n  n = g;\n"},
      {"setg", "function setg(v, i)\n  global g\n  t = [v i];\n  g = sum(t);\n"},
      {"dropped", "function y = dropped(v)\n  y = [v v];\n"},
      // A block in the sixth variable, given back by the quick return.
      {"late6", "function y = late6(x)\n  a = x + 1; b = a + 1; c = b + 1; d = [x x];\n  y = d(2) + c;\n"},
      {"bad", "function y = bad(x)\n  y = x + nosuch;\n"},
      {"getf", "function y = getf(s)\n  y = s.a;\n"},
      // Given a matrix; and a loop that runs in frames where x is a matrix
      // and in frames where it is a real scalar.
      {"pick", "function y = pick(v)\n  y = v(2);\n"},
      // An element read by a literal, by 1 and by a variable, in a frame.
      {"nth", "function y = nth(v, k)\n  y = v(k) * 100 + v(1) * 10 + v(2);\n"},
      // Given values of every kind, through the frame kept for the call:
      // each in a block of its own, a copy the callee may change.
      {"kinds", "function t = kinds(a, b, c)\n  t = [class(a) '/' class(b) '/' class(c)];\n"},
      {"setfirst", "function y = setfirst(v)\n  v(1) = 99;\n  y = v;\n"},
      {"failv", "function y = failv(v)\n  y = v(5);\n"},
      // Given a variable's value as its only argument, copied straight into
      // its frame: its kind and size, and what grows its own copy.
      // Giving back a value in a block of its own: the block the store
      // after the call takes; a cell array, a real scalar in a block.
      {"rowback", "function y = rowback(v)\n  y = v;\n"},
      {"rowcol", "function y = rowcol(v)\n  y = v;\n  y(end + 1, :) = v;\n"},
      {"gout", "function y = gout(x)\n  global y\n  y = [x x];\n"},
      {"callsrow", "function r = callsrow(v)\n  for k = 1:3, r = rowback(v * k); end\n"},
      // Ending in y = t: t's block handed to y, unless t is an output the
      // return hands back too, a persistent or global value, or a scalar.
      {"lastlocal", "function y = lastlocal(x)\n  y = [7 7 7];\n  t = [x x];\n  y = t;\n"},
      {"backboth", "function [y, v] = backboth(v)\n  y = v;\n"},
      {"keepsum", "function y = keepsum(x)\n  persistent p\n  if isempty(p), p = [0 0]; end\n  p = p + x;\n"
                  "  y = p;\n"},
      {"gget", "function y = gget(~)\n  global g\n  y = g;\n"},
      {"scalarlast", "function y = scalarlast(x)\n  t = x + 1;\n  y = t;\n"},
      {"selfout", "function y = selfout(y)\n  y = y;\n"},
      {"outcopy", "function y = outcopy(x)\n  y = [x x];\n  t = y;\n"},
      {"kindof", "function t = kindof(a)\n  t = sprintf('%s %dx%d', class(a), size(a, 1), size(a, 2));\n"},
      {"growsarg", "function n = growsarg(a)\n  a(end + 1) = a(1);\n  n = numel(a);\n"},
      // Builtins of two real scalars in a function that takes a frame.
      {"clampf", "function y = clampf(x)\n  y = min(max(x, 0), 1) * 10 + numel(x);\n"},
      // Powers of real scalars, complex for a negative base.
      {"powf", "function y = powf(x)\n  y = x^2 + (-x)^3 + x^0.5;\n"},
      {"walk", "function s = walk(x, d)\n  s = 0;\n  for i = 1:300\n    s = s + x(1);\n"
               "    if d > 0 && i < 3, s = s + walk(i, d - 1); end\n  end\n"},
      {"vo", "function varargout = vo(x)\n  varargout{1} = x;\n"},
      // Of the same shape as absinc, with other code; with four and seven
      // variables, some of them blocks.
      {"halfabs", "function y = halfabs(x)\n  y = abs(x) / 2;\n"},
      {"four", "function y = four(x)\n  a = [x x];\n  b = abs(x);\n  y = sum(a) + b;\n"},
      {"seven", "function y = seven(x)\n  a = [x x]; b = 2; c = 3; d = [1 2 3]; e = abs(x);\n"
                "  y = sum(a) + sum(d) + b + c + e;\n"},
      {"nest", "function y = nest(x)\n  if x > 0\n    y = nest(x - 1) + four(x);\n  else\n"
               "    y = seven(x);\n  end\n"},
      {"deepwide", "function y = deepwide(x)\n  a = [x x]; b = 2; c = 3; d = [1 2 3]; e = abs(x);\n"
                   "  if x > 50, error('deep %d', x); end\n  y = deepwide(x + 1) + sum(a) + b;\n"},
      // Returns that the plainest return refuses: the loop's range still on
      // the stack, a first output that takes a block, one of another class.
      {"inloop", "function y = inloop(x)\n  for k = 1:3\n    y = abs(x) + k;\n    if k == 2, return; end\n"
                 "  end\n"},
      {"grows", "function y = grows(x)\n  y = abs(x);\n  if x > 2, y = [y y]; end\n"},
      {"small", "function y = small(x)\n  y = int8(abs(x));\n"},
  };
  for (const auto& function : kOneInput) engine.addFunctionSource(function[0], function[1]);
  // Functions of two and three inputs for the push of real scalars and its
  // edges.
  static const char* const kScalarInputs[][2] = {
      {"add3", "function y = add3(a, b, c)\n  y = a * 100 + b * 10 + c;\n"},
      {"ins3", "function n = ins3(a, b, c)\n  n = nargin;\n"},
      {"mid", "function y = mid(a, ~, c)\n  y = a - c;\n"},
      {"wide2", "function y = wide2(x, z)\n  a = 1; b = 2; c = 3; d = 4; e = 5; f = 6; g = 7; h = 8;\n"
                "  y = x - z + h;\n"},
      {"bad2", "function y = bad2(x, z)\n  y = x + z + nosuch;\n"},
  };
  for (const auto& function : kScalarInputs) engine.addFunctionSource(function[0], function[1]);
  // Functions whose bodies call builtins: the builtin takes the general
  // dispatch between the plain call and the plain return.
  static const char* const kCallingBuiltins[][2] = {
      {"absinc", "function y = absinc(x)\n  y = abs(x) + 1;\n"},
      {"mx", "function [m, n] = mx(a, b)\n  if nargin < 2, b = floor(a / 2); end\n  m = max(a, b);\n  n = nargout;\n"},
      {"vsum", "function varargout = vsum(varargin)\n  for k = 1:nargin, varargout{k} = abs(varargin{k}); end\n"},
      {"sqbad", "function y = sqbad(x)\n  v = abs(x);\n  y = v(3);\n"},
      {"fact", "function r = fact(n)\n  if n <= 1\n    r = 1;\n  else\n    r = n * fact(abs(n) - 1);\n  end\n"},
      {"gabs", "function y = gabs(x)\n  global g\n  g = max(g, abs(x));\n  y = g;\n"},
      {"ptick", "function y = ptick(x)\n  persistent n\n  if isempty(n), n = 0; end\n  n = n + abs(x);\n  y = n;\n"},
      {"early", "function y = early(x)\n  y = abs(x);\n  if y > 2, return; end\n  y = -y;\n"},
      {"outer", "function y = outer(x)\n  y = absinc(floor(x)) + absinc(x);\n"},
      {"errb", "function y = errb(x)\n  y = abs(x);\n  if y > 3, error('over %d', y); end\n"},
      {"viacf", "function y = viacf(x)\n  y = sum(cellfun(@absinc, {x, -x}));\n"},
      {"rounds", "function y = rounds(x)\n  y = [abs(x) sign(x) floor(x) ceil(x) fix(x) round(x)];\n"},
      {"deeps", "function r = deeps(n)\n  if n == 0, r = nosuch; end\n  r = deeps(n - 1);\n"},
      {"deept", "function r = deept(n, s)\n  t = [s 'x'];\n  if n == 0, error('bottom %d', numel(t)); end\n"
                "  r = deept(n - 1, t);\n"},
      // Builtins that no fast path computes (gamma, bitand, arrayfun): each
      // leaves the loop for its own call, in the same frame or through the
      // frames of the code it calls.
      {"gam", "function y = gam(x)\n  y = gamma(x) + bitand(x, 6);\n"},
      {"gamrow", "function y = gamrow(v)\n  y = gamma(v);\n"},
      {"gamcalls", "function y = gamcalls(x)\n  y = sum(arrayfun(@(v) gamma(v), [x x + 1]));\n"},
      {"gamwrong", "function y = gamwrong(x)\n  y = gamma(x);\n  if x > 3, y = gamma({x}); end\n"},
      {"gameval", "function y = gameval(x)\n  z = 0;\n  eval('z = x + 1;');\n  y = gamma(z);\n"},
      // The same builtins after calls made as statements, which return by
      // the plain return too: a recursion of them, one that fails past a
      // bound, caught in its caller or not.
      {"gamstep", "function gamstep(n)\n  if n > 0\n    gamstep(n - 1);\n    fprintf('%d ', gamma(n));\n  end\n"},
      {"gamfail", "function gamfail(x)\n  if x > 2, error('too big %d', x); end\n  y = bitand(x, 1);\n"},
      {"gamguard", "function y = gamguard(n)\n  y = 0;\n  for i = 1:n\n    try\n      gamfail(i);\n    catch e\n"
                   "      y = y + 100;\n      disp(e.message)\n    end\n    y = y + gamma(i);\n  end\n"},
      {"gamrun", "function y = gamrun(n)\n  y = 0;\n  for i = 1:n\n    gamfail(i);\n    y = y + gamma(i);\n  end\n"},
  };
  for (const auto& function : kCallingBuiltins) engine.addFunctionSource(function[0], function[1]);
}

}  // namespace oxe
