// str2obj: values written as text read back, and every text that would run
// other code refused before anything of it runs.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace oxe
