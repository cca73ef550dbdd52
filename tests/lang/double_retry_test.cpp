// Integer, single, character and logical operands that an instruction
// refused run again as double, once: what now gives a result, what stays
// refused with the status it had, the integer rules that never reach the
// retry, and objects, which go to their class's methods as they are.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/values/values.h"
#include "lang_cases.h"

namespace oxe {
namespace {

using test::LangCase;
using test::RunLangCases;

TEST(DoubleRetry, RefusedOperandsRunAgainAsDouble) {
  const LangCase cases[] = {
      // One operand of each class a builtin may refuse; the result is double.
      {"x = sin(int8(1))", "x =\n    0.8415\n"},
      {"x = class(sqrt(uint16(4)))", "x =\ndouble\n"},
      {"x = floor(true)", "x =\n         1\n"},
      {"x = exp(single(0)), y = class(x)", "x =\n         1\ny =\ndouble\n"},
      {"x = abs('a')", "x =\n        97\n"},
      {"x = sqrt(int64(4))", "x =\n         2\n"},
      // Values are kept: no wrap, no rounding, unsigned 64-bit values whole.
      {"x = mean(uint8([250 251]))", "x =\n     250.5\n"},
      {"x = sqrt(intmax('uint64'))", "x =\n   4.295e9\n"},
      // Complex single arrays become complex doubles.
      {"x = abs(complex(single(3), single(4)))", "x =\n         5\n"},
      {"x = sqrt(single(-4))", "x =\n       0 +      2j\n"},
      // Every operand is converted, doubles stay.
      {"x = atan2(int8(1), single(1))", "x =\n    0.7854\n"},
      {"x = hypot(int8(3), 4)", "x =\n         5\n"},
      // Every operand is converted, also one the builtin would have taken as
      // it was: the text comes back as its codes.
      {"x = repmat('a', int8(2), 1)", "x =\n        97\n        97\n"},
      // Operators and matrix builtins.
      {"x = int8([1 2]) * int8([3; 4])", "x =\n        11\n"},
      {"x = [1 2; 3 4] \\ int8([1; 2])", "x =\n         0\n       0.5\n"},
      {"x = det(int8([1 2; 3 4]))", "x =\n        -2\n"},
      // N-dimensional and empty arrays.
      {"x = sum(int8(ones(2, 2, 2)))",
       "x =\n1x2x2 array\n(:,:,1) =\n         2         2\n(:,:,2) =\n         2         2\n"},
      {"x = sin(int8([]))", "x =\n []\n"},
      // Anywhere an instruction runs: in a loop, a function, a call by value.
      {"for k = int8(1):2, disp(sqrt(k)), end", "         1\n    1.4142\n"},
      {"function r = f(a)\n r = sin(a);\nendfunction\nx = f(int8(1))", "x =\n    0.8415\n"},
      {"f = @sin; x = f(int8(1))", "x =\n    0.8415\n"},
      {"x = arrayfun(@(v) sqrt(v), int8([4 9]))", "x =\n         2         3\n"},
      // The result takes part in what follows like any double.
      {"x = sin(int8(1)) + int8(1)", "x =\n    1.8415\n"},
      {"x = int8(3); x(2) = sqrt(int8(4))", "x =\n1x2 int8 array\n    3    2\n"},
      // A double run that fails for another reason reports that reason.
      {"x = inv('ab')", "", kNonSquare, "Non-square matrix 'inv'"},
  };
  RunLangCases(cases);
}

TEST(DoubleRetry, WhatIsNoNumericArrayStaysRefused) {
  const LangCase cases[] = {
      {"x = sin({1})", "", kWrongTypeBuiltin, "Wrong type 'sin'"},
      {"x = sin(null)", "", kWrongTypeBuiltin, "Wrong type 'sin'"},
      {"x = sin(@cos)", "", kWrongTypeBuiltin, "Wrong type 'sin'"},
      {"x = int8(1) + {1}", "", kWrongTypeBuiltin, "Wrong type '+'"},
      // One operand that cannot be converted keeps the others as they are.
      {"x = atan2(int8(1), {1})", "", kWrongTypeBuiltin, "Wrong type 'atan2'"},
      // All doubles: nothing to convert, the refusal stands at once.
      {"x = cov([1 2], [1 2])", "", kWrongTypeBuiltin, "Wrong type 'cov'"},
      // Refused again as double: the same status and message, once.
      {"x = strrep(5, 'a', 'b')", "", kWrongTypeBuiltin, "Wrong type 'strrep'"},
      {"x = upper(int8(65))", "", kWrongTypeBuiltin, "Wrong type 'upper'"},
      {"x = struct('a')", "", kWrongTypeBuiltin, "Wrong type 'struct'"},
      {"try, strrep(5, 'a', 'b'); catch e, disp(e.message); end", "Wrong type\n"},
      // The class builtins judge classes themselves; a class name stays a
      // name.
      {"x = class(int8(1), 'pt')", "", kWrongTypeBuiltin, "Wrong type 'class'"},
  };
  RunLangCases(cases);
}

// The retry only follows a refusal: the integer classes' own rules, which
// give results or other statuses, stand.
TEST(DoubleRetry, IntegerRulesStand) {
  const LangCase cases[] = {
      {"x = uint8(200) + uint8(100)", "x =\n  44uint8\n"},
      {"x = int16(1) + int8(1)", "x =\n      2int16\n"},
      {"x = bitshift(int8(1), 2)", "x =\n    4int8\n"},
      {"x = int8([1 2]) * int8(3)", "x =\n1x2 int8 array\n    3    6\n"},
      {"x = int8(2) .^ int8(2)", "", kBadArg, "Bad argument '.^'"},
      {"x = max(int8([1 5]), [], 2)", "x =\n    5int8\n"},
      {"x = int8([1 2 3]); y = x(int8(2))", "y =\n    2int8\n"},
  };
  RunLangCases(cases);
}

// Indexing takes every array class itself; its refusals are about the kind
// of value, which a conversion would not change.
TEST(DoubleRetry, IndexingIsNotRetried) {
  const LangCase cases[] = {
      {"x = int8(5); y = x.a", "", 37, "Attempt to access field 'a' of non-struct variable 'x'"},
      {"x = 'abc'; y = x{1}", "", 38, "Attempt to access to element 1 of non-list variable 'x'"},
  };
  RunLangCases(cases);
}

// A solver that refuses what its function gave back has only its own work
// state on the stack: neither a retry nor a class method may take it as the
// call's arguments, and each refusal is the solver's own.
TEST(DoubleRetry, RefusalsOnReentryStand) {
  const LangCase cases[] = {
      {"x = fzero(@(x) int8(x), [-1 1])", "", kWrongType},
      {"x = fzero(@(x) 'a', [-1 1])", "", kWrongType},
      {"[t, y] = ode45(@(t, y) int8(1), [0 1], 1)", "", kWrongTypeBuiltin},
      {"x = fzero(@(x) class(struct('x', 3), 'pt'), [-1 1])", "", kWrongType},
  };
  RunLangCases(cases);
}

// A user class whose plus reports the classes it was given.
constexpr const char* kProbe =
    "function r = pt::plus(a, b)\n"
    "  r = [class(a) ' ' class(b)];\n"
    "endfunction\n"
    "p = class(struct('x', 3), 'pt');\n";

std::string WithProbe(const char* rest) { return std::string(kProbe) + rest; }

TEST(DoubleRetry, UserObjectsReachTheirMethodsUnconverted) {
  const std::string left = WithProbe("disp(int8(1) + p)");
  const std::string right = WithProbe("disp(p + 'a')");
  const std::string logical = WithProbe("disp(true + p)");
  const std::string missing = WithProbe("x = int8(1) - p");
  const std::string builtin = WithProbe("x = sin(p)");
  const LangCase cases[] = {
      {left.c_str(), "int8 pt\n"},
      {right.c_str(), "pt char\n"},
      {logical.c_str(), "logical pt\n"},
      {missing.c_str(), "", kUndefinedFunction, "pt::minus"},
      {builtin.c_str(), "", kUndefinedFunction, "pt::sin"},
  };
  RunLangCases(cases);
}

// A native class whose plus answers 1 when its other operand came as an
// integer array and 0 for a double; its times refuses everything.
int ProbeKey(InterpContext* ctx, int depth) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  return IsBlob(e->flags) && e->aux >= BLOB_NATIVE_BASE ? e->aux : 0;
}

int MakeProbe(InterpContext* ctx, int, int, intptr_t) {
  void* payload = nullptr;
  return PushObject(ctx, 8, &payload);
}

int ProbePlus(InterpContext* ctx, int nargin, int, intptr_t) {
  if (nargin != 2) return kBadArg;
  const int other = ProbeKey(ctx, 0) != 0 ? 1 : 0;
  const ValueEntry* e = EntryAtDepth(ctx, other);
  const bool integer = IsBlob(e->flags) && e->aux == BLOB_ARRAY;
  if (const int status = PushRealScalar(ctx, integer ? 1 : 0)) return status;
  DeleteValues(ctx, 1, 2);
  return kOk;
}

int ProbeTimes(InterpContext*, int, int, intptr_t) { return kWrongTypeBuiltin; }

const ExtFunctionRecord kProbeClass[] = {
    {nullptr, 0, 0, "!probelib", 0, 0, 0, 0},
    {&MakeProbe, 0, -1, "mkprobe", 0, 0, 0, 1},
    {&ProbePlus, 0, 1, "plus", 2, 2, 0, 1},
    {&ProbeTimes, 0, 1, "times", 2, 2, 0, 1},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

void RegisterProbeClass(test::TestEngine& engine) {
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, kProbeClass, false); }),
            kOk);
}

TEST(DoubleRetry, NativeObjectsReachTheirRecordsUnconverted) {
  const LangCase cases[] = {
      {"a = mkprobe(); disp(int8(1) + a)", "         1\n"},
      {"a = mkprobe(); disp(a + int8(1))", "         1\n"},
      {"a = mkprobe(); disp(a + 1)", "         0\n"},
      // The method's own refusal stands: nothing is converted around an
      // object.
      {"a = mkprobe(); x = int8(1) .* a", "", kWrongTypeBuiltin},
      // No method of that name: the refusal stands as well.
      {"a = mkprobe(); x = sin(a)", "", kWrongTypeBuiltin},
  };
  RunLangCases(cases, &RegisterProbeClass);
}

// Converting a large operand needs room the block may not have yet: the
// instruction waits for the growth and runs again (the stress run starts
// from the smallest block).
TEST(DoubleRetry, LargeOperandsWaitForRoom) {
  const LangCase cases[] = {
      {"x = ones(1, 100000, 'uint8'); y = sum(x)", "y =\n    100000\n"},
      {"x = ones(1, 30000, 'int8'); y = sum(x .* int8(2))", "y =\n     60000\n"},
      {"x = ones(100, 100, 'int16'); y = sum(sum(cumsum(x)))", "y =\n    505000\n"},
  };
  RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
