// str2obj: values written as text read back, and every text that would run
// other code refused before anything of it runs.
#include <gtest/gtest.h>

#include <string>

#include "lang_cases.h"

namespace oxe {
namespace {

using test::LangCase;

TEST(Str2obj, ReadsValuesBack) {
  const LangCase cases[] = {
      {"x = str2obj('[1 2 3]')", "x =\n         1         2         3\n"},
      {"[a, b] = str2obj('1, ''two'''); disp(a), disp(b)", "         1\ntwo\n"},
      {"x = str2obj('int8([1 2])'); disp(class(x))", "int8\n"},
      {"x = str2obj('{1, ''a''; [], 2+3i}'); disp(size(x)), disp(x{2, 2})",
       "         2         2\n       2 +      3j\n"},
      // Whatever dumpvar writes comes back equal.
      {"s.a = {1, 'b'}; s.c = int16([1; 2]); s.d = true(2); s.e = 'x'; s.f = [];\n"
       "t = str2obj(dumpvar(s)); disp(isequal(s, t))",
       "true\n"},
      {"v = {1.5, -2, [1 2; 3 4], 'text', single(2.5), uint8(200), {}, 1:5};\n"
       "for k = 1:numel(v), w = str2obj(dumpvar(v{k})); fprintf('%d', isequal(v{k}, w)); end; fprintf('\\n')",
       "11111111\n"},
      {"x = twice('[1 2]')", "x =\n         2         4\n"},
  };
  test::RunLangCases(cases, [](test::TestEngine& engine) {
    engine.addFunctionSource("twice", "function y = twice(t)\n  y = str2obj(t) * 2;\n");
  });
}

TEST(Str2obj, RefusesWhatWouldRunCode) {
  const LangCase cases[] = {
      {"str2obj('sin(1)')", "", kBadArg, "Bad argument"},
      {"str2obj('fprintf(''x'')')", "", kBadArg, "Bad argument"},
      {"x = 5; y = str2obj('x')", "", kBadArg, "Bad argument"},
      {"[a, b] = str2obj('1')", "", kTooManyArgout, "Too many output arguments"},
      {"a = str2obj('1, 2')", "", kTooFewArgout, "Too few output arguments"},
      {"a = str2obj(5)", "", kWrongTypeBuiltin, "Wrong type"},
      // After a refusal the caller goes on where it stood.
      {"try, str2obj('sin(1)'); catch, disp('caught'); end; disp('after')", "caught\nafter\n"},
  };
  test::RunLangCases(cases);
}

// A class whose operators would run code of their own; what they reach is
// privileged, so that a method run with full rights would show.
constexpr const char* kSpyClass =
    "function r = pt::plus(a, b)\n  disp('plus ran'); r = info();\nendfunction\n"
    "function r = pt::uminus(a)\n  disp('uminus ran'); r = info();\nendfunction\n"
    "function r = pt::horzcat(varargin)\n  disp('horzcat ran'); r = info();\nendfunction\n"
    "function r = runit(f)\n  r = f();\nendfunction\n";

TEST(Str2obj, RunsNoOtherCode) {
  // Each text follows the class's definition.
  const LangCase cases[] = {
      // An object among the operands is refused, not handed to its class.
      {"y = str2obj('class(struct, ''pt'') + 1')", "", kWrongTypeBuiltin, "Wrong type"},
      {"y = str2obj('-class(struct, ''pt'')')", "", kWrongTypeBuiltin, "Wrong type"},
      {"y = str2obj('[class(struct, ''pt''), 1]')", "", kWrongTypeBuiltin, "Wrong type"},
      {"try, str2obj('class(struct, ''pt'') + 1'), catch, disp(lasterr), end, disp('after')",
       "Wrong type\nafter\n"},
      // Making the object is no call of its class.
      {"y = str2obj('class(struct(''x'', 1), ''pt'')'); disp(class(y)); disp(isobject(y))",
       "pt\ntrue\n"},
      // From inside a sandbox the same, and what the text makes carries the
      // sandbox's rights even into a trusted function.
      {"sandbox('y = str2obj(''class(struct, ''''pt'''') + 1'')')", "", kWrongTypeBuiltin,
       "Wrong type"},
      {"sandboxtrust('runit'); sandbox('x = runit(str2obj(''@() info()''))')", "",
       kSecurityViolation, "Security violation"},
      {"sandboxtrust('runit'); sandbox('x = runit(str2obj(''@info''))')", "", kSecurityViolation,
       "Security violation"},
      // Outside any sandbox too: the text came from outside as data, and
      // what it makes has no rights of whoever calls it.
      {"runit(str2obj('@info'))", "", kSecurityViolation, "Security violation"},
  };
  for (const LangCase& c : cases) {
    const std::string text = std::string(kSpyClass) + c.text;
    const LangCase one[] = {{text.c_str(), c.out, c.status, c.err}};
    test::RunLangCases(one);
  }
}

// Every function value a text makes, in any of its forms, runs sandboxed
// wherever it is called later: calling it is no way to run code with the
// caller's rights. What it may do in a sandbox it still does.
TEST(Str2obj, FunctionValuesItMakesRunSandboxed) {
  const LangCase cases[] = {
      {"f = str2obj('@info'); f()", "", kSecurityViolation, "Security violation 'info'"},
      {"f = str2obj('@() info()'); f()", "", kSecurityViolation, "Security violation"},
      {"f = str2obj('@(varargin) info()'); f(1)", "", kSecurityViolation, "Security violation"},
      {"f = str2obj('str2fun(''info'')'); f()", "", kSecurityViolation, "Security violation"},
      {"f = str2obj('inline(''info()'')'); f()", "", kSecurityViolation, "Security violation"},
      // Through every way of calling a value, and in copies.
      {"f = str2obj('@info'); feval(f)", "", kSecurityViolation, "Security violation"},
      {"c = str2obj('{@info}'); g = c{1}; g()", "", kSecurityViolation, "Security violation"},
      {"s.f = str2obj('@() info()'); t = s; t.f()", "", kSecurityViolation, "Security violation"},
      {"f = str2obj('@info'); cellfun(f, {1, 2})", "", kSecurityViolation, "Security violation"},
      // Harmless functions work as before.
      {"f = str2obj('@(x) 2 * x'); disp(f(3))", "         6\n"},
      {"f = str2obj('@sin'); disp(f(0))", "         0\n"},
      {"f = str2obj('inline(''x + 1'')'); disp(f(1))", "         2\n"},
      // The host's own values keep its rights.
      {"f = @info; disp(f())", "OXE 6.1\n"},
      {"f = str2fun('info'); disp(feval(f))", "OXE 6.1\n"},
  };
  test::RunLangCases(cases);
}

// A text that fails while it runs fails once: its error is reported once, a
// handler of the caller catches it, and its frame is gone.
TEST(Str2obj, ATextThatFailsLeavesNothingBehind) {
  const LangCase cases[] = {
      {"try, str2obj('[1 2] + [1 2 3]'), catch, disp('caught'), end, disp('after')",
       "caught\nafter\n"},
      {"x = 1; try, y = str2obj('{1} * 2'), catch, end, disp(x)", "         1\n"},
      {"function r = f()\n  r = str2obj('-{1}');\nendfunction\n"
       "try, f(), catch, disp(lasterr), end",
       "Wrong type\n"},
  };
  test::RunLangCases(cases);
  test::TestEngine engine;
  test::OxeSession session(engine);
  const test::OxeOutcome run = session.Run("x = str2obj('[1 2] + [1 2 3]')");
  EXPECT_EQ(run.status, kIncompatibleSize);
  EXPECT_EQ(run.err, "Incompatible size '+'\n");
}

}  // namespace
}  // namespace oxe
