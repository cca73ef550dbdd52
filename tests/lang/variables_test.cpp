// The variables builtin in functions and scripts: one field per variable that
// has a value, in the frame's order, globals through their shared value.
#include <gtest/gtest.h>

#include <string>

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

// Names are told apart by every byte and by their length, whatever they share
// at their start: a name that begins another, names that differ only past
// their eighth character, and names of the largest length.
TEST(Variables, NamesThatShareTheirStart) {
  const std::string longName(32, 'q');
  const std::string otherLong = std::string(31, 'q') + "r";
  const std::string longNames =
      longName + " = 1; " + otherLong + " = 2; disp([" + longName + " " + otherLong + "])";
  const test::LangCase cases[] = {
      {"abcdefg = 1; abcdefgh = 2; abcdefghi = 3; abcdefghj = 4; abcdef = 5;\n"
       "disp([abcdef abcdefg abcdefgh abcdefghi abcdefghj])",
       "         5         1         2         3         4\n"},
      {"x = 1; x1 = 2; x12 = 3; x1 = x1 + 10; disp([x x1 x12])", "         1        12         3\n"},
      {"abcdefgh = 1; disp(abcdefghi)", "", kUndefinedFunction, "Undefined function 'abcdefghi'"},
      {"abcdefghi = 1; disp(abcdefgh)", "", kUndefinedFunction, "Undefined function 'abcdefgh'"},
      {"abc = 1; disp(ab)", "", kUndefinedFunction, "Undefined function 'ab'"},
      {longNames.c_str(), "         1         2\n"},
      {"function r = f(abcdefgh1, abcdefgh2)\nr = abcdefgh2 - abcdefgh1;\nendfunction\ndisp(f(1, 5))",
       "         4\n"},
  };
  test::RunLangCases(cases);
}

// Tables with many names, which the compiler looks up through a hash of the
// table: a long command line naming more variables than its first pass has
// room for, names used again after others were added, a function with many
// locals, and a name that is near another but absent.
TEST(Variables, ManyNamesInOneText) {
  std::string assignments, sum = "0";
  for (int i = 1; i <= 150; ++i) {
    assignments += "value_number_" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    if (i % 10 == 0) sum += " + value_number_" + std::to_string(i);
  }
  const std::string line = assignments + "value_number_7 = value_number_7 + value_number_150;\n" +
                           "disp(" + sum + "), disp(value_number_7)";
  const std::string absent = assignments + "disp(value_number_151)";
  std::string locals;
  for (int i = 1; i <= 40; ++i) locals += "w" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  const std::string function =
      "function r = f(w0)\n" + locals + "r = w0 + w1 + w40 + w13;\nendfunction\ndisp(f(100))";
  const test::LangCase cases[] = {
      {line.c_str(), "      1200\n       157\n"},
      {absent.c_str(), "", kUndefinedFunction, "Undefined function 'value_number_151'"},
      {function.c_str(), "       154\n"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
