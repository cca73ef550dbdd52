// The string builtins written as OXE text: ASCII classes and case, comparison,
// search, replacement, prefix matching, tokens and blank removal.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// Each code unit is tested whole: a character whose low byte is a letter or
// digit is neither; vertical tab and form feed are not white space.
TEST(StringBuiltins, CharacterClasses) {
  const test::LangCase cases[] = {
      {"x = isletter('a1 B')", "x =\n T F F T\n"},
      {"x = isletter('@[`{zZ')", "x =\n F F F F T T\n"},
      {"x = isspace(char([9 10 11 12 13 32]))", "x =\n T T F F T T\n"},
      {"x = isdigit('09/:a')", "x =\n T T F F F\n"},
      {"x = isdigit(char(304))", "x =\nfalse\n"},
      {"x = isletter(char(321))", "x =\nfalse\n"},
      {"x = isletter(['ab'; '1c'])", "x =\n T T\n F T\n"},
      {"x = size(isspace(''))", "x =\n         0         0\n"},
      {"x = isletter(65)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = isspace({' '})", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Only the ASCII letters change; the shape and class stay.
// A plain call of upper or lower reaches the library's Unicode builtins,
// which name resolution takes before the core ones (ASCII only; tested by
// opcode): letters beyond ASCII change too.
TEST(StringBuiltins, Case) {
  const test::LangCase cases[] = {
      {"x = double(upper('abc1é'))", "x =\n        65        66        67        49       201\n"},
      {"x = double(lower('ÀB'))", "x =\n       224        98\n"},
      {"x = upper(['ab'; 'c@'])", "x =\nAB\nC@\n"},
      {"x = lower('Hello, WORLD[]')", "x =\nhello, world[]\n"},
      {"x = upper('`{')", "x =\n`{\n"},
      {"x = upper(97)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Lengths must agree unless a count cuts both; shapes are not compared.
TEST(StringBuiltins, Comparison) {
  const test::LangCase cases[] = {
      {"x = strcmp('abc', 'abc')", "x =\ntrue\n"},
      {"x = strcmp('abc', 'abcd')", "x =\nfalse\n"},
      {"x = strcmp('abc', 'abd', 2)", "x =\ntrue\n"},
      {"x = strcmp('abc', 'abd', 3)", "x =\nfalse\n"},
      {"x = strcmp('ab', 'abc', 3)", "x =\nfalse\n"},
      {"x = strcmp('ab', 'abc', 2)", "x =\ntrue\n"},
      {"x = strcmp('abc', 'abc', 10)", "x =\ntrue\n"},
      {"x = strcmp('ab', 'xy', 0)", "x =\ntrue\n"},
      {"x = strcmp('ab', 'xy', 0-5)", "x =\ntrue\n"},
      {"x = strcmp('', '')", "x =\ntrue\n"},
      {"x = strcmp('abc', 'ABC')", "x =\nfalse\n"},
      {"x = strcmpi('ABC', 'abc')", "x =\ntrue\n"},
      {"x = strcmpi('a[', 'A{')", "x =\nfalse\n"},
      {"x = strcmpi('ÀB', 'àb')", "x =\nfalse\n"},
      {"x = strcmpi('abX', 'ABy', 2)", "x =\ntrue\n"},
      {"x = strcmp(['ab'; 'cd'], 'abcd')", "x =\ntrue\n"},
      {"x = strcmp('a', 97)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = strcmp({'a'}, 'a')", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = strcmp('a', 'a', 1.5)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// strfind reports overlapping matches; strrep replaces without overlap.
TEST(StringBuiltins, SearchAndReplace) {
  const test::LangCase cases[] = {
      {"x = strfind('abcabc', 'bc')", "x =\n         2         5\n"},
      {"x = strfind('aaa', 'aa')", "x =\n         1         2\n"},
      {"x = strfind('abc', '')", "x =\n []\n"},
      {"x = strfind('', 'a')", "x =\n []\n"},
      {"x = strfind('ab', 'abc')", "x =\n []\n"},
      {"x = strfind('abc', 'x')", "x =\n []\n"},
      {"x = strfind('abc', 'abc')", "x =\n         1\n"},
      {"x = strfind(['ab'; 'ca'], 'bc')", "x =\n         2\n"},
      {"x = strfind('abc', 98)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = strrep('abcabc', 'b', 'XY')", "x =\naXYcaXYc\n"},
      {"x = strrep('aaa', 'aa', 'b')", "x =\nba\n"},
      {"x = strrep('aaaa', 'aa', 'b')", "x =\nbb\n"},
      {"x = size(strrep('abc', 'abc', ''))", "x =\n         0         0\n"},
      {"x = strrep('abc', 'bc', 'BCD')", "x =\naBCD\n"},
      {"x = strrep('abc', '', 'x')", "x =\nabc\n"},
      {"x = size(strrep('', 'a', 'b'))", "x =\n         0         0\n"},
      {"x = strrep('abc', 'x', 'y')", "x =\nabc\n"},
      {"x = strrep(['ab'; 'ab'], 'ba', '-')", "x =\na-b\n"},
      {"x = strrep('abc', 'b', 1)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Prefix matching over a character matrix, a list or a cell array, or exact
// matching with any option beginning with 'e'.
TEST(StringBuiltins, Strmatch) {
  const test::LangCase cases[] = {
      {"x = strmatch('ab', {'xab', 'abc', 'ab'})", "x =\n         2\n"},
      {"x = strmatch('ab', {'xab', 'abc', 'ab'}, 'exact')", "x =\n         3\n"},
      {"x = strmatch('ab', {'xab', 'abc', 'ab'}, 'e')", "x =\n         3\n"},
      {"x = strmatch('ab', {'xab', 'abc', 'ab'}, '')", "x =\n         2\n"},
      {"x = strmatch('ab', ['abc'; 'abd'])", "x =\n         1\n"},
      {"x = strmatch('bd', ['abc'; 'bdd'])", "x =\n         2\n"},
      {"x = strmatch('ab', ['abc'; 'abd'], 'exact')", "x =\n         0\n"},
      {"x = strmatch('abcd', ['abc'; 'abd'])", "x =\n         0\n"},
      {"x = strmatch('ab ', ['ab '; 'ab '], 'exact')", "x =\n         1\n"},
      {"x = strmatch('ab', {'a', 'b'})", "x =\n         0\n"},
      {"x = strmatch('a', {})", "x =\n         0\n"},
      {"x = strmatch('', {'x'})", "x =\n         1\n"},
      {"x = strmatch('b', [{'a'}; {'b'}])", "x =\n         2\n"},
      {"x = strmatch('ab', {'ab'}, 'x')", "", kUnknownOption, "Unknown option"},
      {"x = strmatch('ab', {1, 'ab'})", "", kWrongType, "Wrong type"},
      {"x = strmatch('ab', {'ab', 1})", "x =\n         1\n"},
      {"x = strmatch(1, {'ab'})", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = strmatch('a', 1)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// The token starts at the first non-delimiter; the remainder keeps the
// delimiter that ended it.
TEST(StringBuiltins, Tokens) {
  const test::LangCase cases[] = {
      {"[t, r] = strtok('  hello world'); x = ['<' t '>'], y = ['<' r '>']",
       "x =\n<hello>\ny =\n< world>\n"},
      {"[t, r] = strtok('   '); x = size(t), y = ['<' r '>']", "x =\n         0         0\ny =\n<   >\n"},
      {"[t, r] = strtok(''); x = size(t), y = size(r)",
       "x =\n         0         0\ny =\n         0         0\n"},
      {"[t, r] = strtok('a,b', ','); x = t, y = r", "x =\na\ny =\n,b\n"},
      {"[t, r] = strtok(',,a;b,', ',;'); x = t, y = r", "x =\na\ny =\n;b,\n"},
      {"[t, r] = strtok('word'); x = t, y = size(r)", "x =\nword\ny =\n         0         0\n"},
      {"x = strtok(char([9 10 65 13 66]))", "x =\nA\n"},
      {"x = strtok('a b', '')", "x =\na b\n"},
      {"x = strtok(1)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = strtok('a', 1)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Blanks are NUL, space, tab, line feed and carriage return; the result is
// always a row.
TEST(StringBuiltins, Blanks) {
  const test::LangCase cases[] = {
      {"x = ['<' deblank(['ab ' char(0)]) '>']", "x =\n<ab>\n"},
      {"x = ['<' deblank('  a b  ') '>']", "x =\n<  a b>\n"},
      {"x = strtrim(char([32 9 120 32 10]))", "x =\nx\n"},
      {"x = size(strtrim('   '))", "x =\n         0         0\n"},
      {"x = size(deblank(''))", "x =\n         0         0\n"},
      {"x = deblank(['a '; 'b '])", "x =\na b\n"},
      {"x = double(deblank(char([65 11 12])))", "x =\n        65        11        12\n"},
      {"x = strtrim(['  a'; 'b  '])", "x =\nab\n"},
      {"x = deblank(1)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = strtrim({' a'})", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
