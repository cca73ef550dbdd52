// The variables builtin in functions and scripts: one field per variable that
// has a value, in the frame's order, globals through their shared value.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

TEST(Variables, FieldsOfTheCallingFrame) {
  const test::LangCase cases[] = {
      {"function s = f()\na = 1;\nb = 'x';\ns = variables;\nendfunction\ns = f(); x = s.a, y = s.b",
       "x =\n         1\ny =\nx\n"},
      // b is never given a value: no field.
      {"function s = f()\na = 1;\nif a == 2, b = 3; end\ns = variables;\nendfunction\ns = f(); x = s.a",
       "x =\n         1\n"},
      {"function s = f()\na = 1;\nif a == 2, b = 3; end\ns = variables;\nendfunction\ns = f(); y = s.b", "",
       kUndefinedField},
      {"function s = f(p)\nq = p * 2;\ns = variables;\nendfunction\ns = f(4); x = s.p, y = s.q",
       "x =\n         4\ny =\n         8\n"},
      {"function s = f()\nglobal g\ng = 7;\ns = variables;\nendfunction\ns = f(); x = s.g", "x =\n         7\n"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
