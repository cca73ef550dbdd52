// Real double scalars held by the locals of a function, the values nearly
// every call passes and returns, met by every routine that reads or writes
// a variable: loads and stores of every kind of value, indexed reads and
// growth, clearing, global and persistent links, the variable listing,
// eval, errors unwinding the frame, repeated calls of cellfun and arrayfun.
// Each case is a function whose inputs and first stores are scalars, so
// that however a frame keeps its scalars, every reader is reached with one.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;
using test::TestEngine;

void AddFunctions(TestEngine& engine) {
  const struct {
    const char* name;
    const char* source;
  } functions[] = {
      {"inc", "function y = inc(x)\n  y = x + 1;\n"},
      {"ident", "function r = ident(x)\n  r = x;\n"},
      {"swap", "function [a, b] = swap(x, y)\n  a = y;\n  b = x;\n"},
      {"grow", "function r = grow(x)\n  x(3) = 7;\n  r = x;\n"},
      {"grow2", "function r = grow2(x)\n  y = x;\n  y(end+1) = y(1) * 2;\n  r = y;\n"},
      {"pick", "function r = pick(x)\n  r = x(1) + x(end) + x(1, 1, 1);\n"},
      {"morph",
       "function r = morph(x)\n  y = x;\n  y = 'ab';\n  y = [y 'c'];\n  y = 1i * x;\n"
       "  y = y * 1i;\n  r = y;\n"},
      {"cl",
       "function r = cl(x)\n  y = x;\n  clear y\n  try\n    r = y;\n  catch\n    r = 100;\n  end\n"
       "  y = 2 * x;\n  r = r + y;\n"},
      {"gset", "function r = gset(x)\n  global g\n  g = x + 1;\n  r = g;\n"},
      {"counter",
       "function r = counter()\n  persistent n\n  if isempty(n), n = 0; end\n  n = n + 1;\n  r = n;\n"},
      {"listed", "function r = listed(x)\n  y = x + 1;\n  info v\n  r = y;\n"},
      {"isg", "function r = isg(x)\n  y = x;\n  global h\n  r = [isglobal('y') isglobal('h')];\n"},
      {"ev", "function r = ev(x)\n  y = x;\n  eval('y = y + 10;');\n  r = y;\n"},
      {"bad", "function r = bad(x)\n  y = x + 1;\n  error('bad %g', y);\n"},
      {"sumto", "function s = sumto(n)\n  s = 0;\n  for k = 1:n\n    s = s + k;\n  end\n"},
      {"fib",
       "function r = fib(n)\n  if n < 2\n    r = n;\n  else\n    r = fib(n-1) + fib(n-2);\n  end\n"},
      {"kind", "function r = kind(x)\n  y = x;\n  r = class(y);\n"},
      {"unset", "function [a, b] = unset(x)\n  a = x;\n"},
      {"vout", "function varargout = vout(x)\n  varargout = x;\n"},
      {"gafter", "function r = gafter(x)\n  y = x + 1;\n  global y\n  r = y;\n"},
      {"edits", "function r = edits(x)\n  y = x;\n  y(1) = y + 1;\n  z = 5;\n  z(1, 1) = z * 2;\n  r = y + z;\n"},
      {"field", "function r = field(x)\n  y = x;\n  y.a = 1;\n  r = y;\n"},
  };
  for (const auto& f : functions) engine.addFunctionSource(f.name, f.source);
}

TEST(ScalarLocals, ValuesPassAndReturnUnchanged) {
  const Case cases[] = {
      {"x = inc(inc(1))", "x =\n         3\n"},
      {"[p, q] = swap(1, 2)", "p =\n         2\nq =\n         1\n"},
      {"x = sumto(100)", "x =\n      5050\n"},
      {"x = fib(12)", "x =\n       144\n"},
      // The bits of every double come back as they went in: NaN and
      // infinities, negative zero, a NaN whose payload no arithmetic makes.
      {"x = ident(NaN), y = ident(-Inf), z = 1 / ident(-0)",
       "x =\n       nan\ny =\n      -inf\nz =\n      -inf\n"},
      {"b = typecast(ident(typecast(uint32([1 4294443008]), 'double')), 'uint32');"
       " disp(b(1) == 1 && b(2) == 4294443008)",
       "true\n"},
      // Other 1-by-1 values are not real doubles: their class stays.
      {"disp(kind(true)), disp(kind(int8(5))), disp(kind(single(2))), disp(kind(2i)), disp(kind('a'))",
       "logical\nint8\nsingle\ndouble\nchar\n"},
      {"x = ident(2i)", "x =\n       0 +      2j\n"},
  };
  test::RunLangCases(cases, AddFunctions);
}

TEST(ScalarLocals, EveryReaderAndWriterOfAVariableMeetsAScalar) {
  const Case cases[] = {
      // Indexed growth and reads of a scalar local.
      {"x = grow(1)", "x =\n         1         0         7\n"},
      {"x = grow2(3)", "x =\n         3         6\n"},
      {"x = pick(4)", "x =\n        12\n"},
      // A scalar replaced by a text, then by complex values.
      {"x = morph(2)", "x =\n      -2         \n"},
      // Cleared (a read then fails), then stored again.
      {"x = cl(5)", "x =\n       110\n"},
      // Stored through the link of a global, and of a persistent.
      {"x = gset(4); global g; disp([x g])", "         5         5\n"},
      {"counter(); counter(); x = counter()", "x =\n         3\n"},
      {"x = isg(1)", "x =\n F T\n"},
      // Declared global after it was stored: the local's value gives way.
      {"x = gafter(2)", "x =\n []\n"},
      {"global y; y = 7; x = gafter(2)", "x =\n         7\n"},
      // Edited in place through a reference to the variable.
      {"x = edits(2)", "x =\n        13\n"},
      // Read and written by text compiled while the frame runs.
      {"x = ev(1)", "x =\n        11\n"},
      // Repeated calls of one function value.
      {"x = arrayfun(@inc, [1 2 3])", "x =\n         2         3         4\n"},
      {"c = cellfun(@ident, {1, 2})", "c =\n         1         2\n"},
  };
  test::RunLangCases(cases, AddFunctions);
}

TEST(ScalarLocals, ListingsAndErrorsSeeTheFramesScalars) {
  const Case cases[] = {
      {"x = listed(1);", "r (not defined)\nx (1x1)\ny (1x1)\n"},
      // An error leaves the function; the caller's scalars are intact.
      {"s = 3; try, bad(s); catch e, disp(e.message); end; s", "bad 4\ns =\n         3\n"},
      {"bad(1)", "", kUserError, "bad 2"},
      {"[a, b] = unset(1)", "", kUndefinedVariable, "Undefined variable 'b' (unset;2)"},
      {"vout(1)", "", kVarargoutNotList, "Bad type for varargout (vout;2)"},
      {"field(1)", "", 37, "Attempt to access field 'a' of non-struct variable 'y' (field;3)"},
  };
  test::RunLangCases(cases, AddFunctions);
}

}  // namespace
}  // namespace oxe
