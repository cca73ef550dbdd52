// Random numbers written as OXE text: the exact sequences after start, the
// state query and reseeding of both generators, and randi's ranges and
// classes.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// The sequences are exact: the same numbers on every platform.
TEST(Random, GoldenValuesAfterStart) {
  const test::LangCase cases[] = {
      {"x = rand == 0.2360050375573337", "x =\ntrue\n"},
      {"a = rand; x = rand == 0.26306433673016727", "x =\ntrue\n"},
      {"x = randn == 1.6936321150733453", "x =\ntrue\n"},
      {"x = rand(1, 2) == [0.2360050375573337 0.26306433673016727]", "x =\n T T\n"},
      {"x = rand('state')", "x =\n         0\n         1\n"},
      {"a = rand; x = rand('state')", "x =\n 1013904223\n    270369\n"},
      {"a = rand; s = rand('state'); x = s == [1013904223; 270369]", "x =\n T\n T\n"},
      {"a = randn; x = rand('state')", "x =\n         0\n         1\n"},
      {"a = rand; x = randn('seed')", "x =\n         0\n         1\n"},
      {"a = randn; s = randn('x'); x = s(1)", "x =\n 1196435762\n"},
  };
  test::RunLangCases(cases);
}

// Setting a state: one number gives x = 1 (rand) or 2 (randn); words are
// taken modulo 2^32 so that whatever the query returns restores exactly.
TEST(Random, Seeding) {
  const test::LangCase cases[] = {
      {"rand('seed', [5 7]); x = rand('seed')", "x =\n         5\n         7\n"},
      {"rand('seed', 5); x = rand('seed')", "x =\n         5\n         1\n"},
      {"randn('seed', 5); x = randn('seed')", "x =\n         5\n         2\n"},
      {"x = rand('seed', 5)", "x =\n []\n"},
      {"rand('seed', [5; 7.9]); x = rand('seed')", "x =\n         5\n         7\n"},
      {"rand('seed', 0-1); s = rand('seed'); x = s(1) == 4294967295", "x =\ntrue\n"},
      {"rand('seed', [4294967295 3000000000]); s = rand('seed'); "
       "x = s == [4294967295; 3000000000]", "x =\n T\n T\n"},
      {"rand('seed', 4294967296 + 7); x = rand('seed')", "x =\n         7\n         1\n"},
      {"for k = 1:40; a = rand; end; s = rand('state'); b = rand(1, 3); rand('state', s); "
       "x = isequal(rand(1, 3), b)", "x =\ntrue\n"},
      {"rand('seed', 9); a = rand(1, 4); rand('seed', 9); x = isequal(rand(1, 4), a)",
       "x =\ntrue\n"},
      {"randn('seed', 3); x = rand == 0.2360050375573337", "x =\ntrue\n"},
      {"rand('seed', 3); x = randn == 1.6936321150733453", "x =\ntrue\n"},
      {"rand('seed', [0 0]); a = rand; x = a * 4294967296 == 1013904223", "x =\ntrue\n"},
      {"rand('seed', [0 0]); a = rand; s = rand('seed'); x = s(2)", "x =\n         0\n"},
      {"rand('seed', [1 2 3])", "", kBadSize, "Bad size"},
      {"rand('seed', [])", "", kBadSize, "Bad size"},
      {"rand('seed', 1, 2)", "", kTooManyArgin, "Too many input arguments"},
      {"rand('seed', {1})", "", kWrongType, "Wrong type"},
      {"rand('seed', int8(1))", "", kWrongType, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Sizes as the constructors take them; every element in [0, 1).
TEST(Random, Shapes) {
  const test::LangCase cases[] = {
      {"x = size(rand(2, 3))", "x =\n         2         3\n"},
      {"x = size(rand(3))", "x =\n         3         3\n"},
      {"x = size(randn([2 3 4]))", "x =\n         2         3         4\n"},
      {"x = size(rand(0, 3))", "x =\n         0         0\n"},
      {"a = rand(6); x = isequal(a >= 0 & a < 1, true(6))", "x =\ntrue\n"},
      {"a = randn(1, 5); x = isequal(a > 0 - 10 & a < 10, true(1, 5))", "x =\ntrue\n"},
      {"x = rand({2})", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// randi: floor(imax*u) + 1 or floor((imax-imin+1)*u) + imin, in the asked class.
TEST(Random, Integers) {
  const test::LangCase cases[] = {
      {"a = randi(10, 2, 3); x = size(a), y = isequal(a == floor(a) & a >= 1 & a <= 10, true(2, 3))",
       "x =\n         2         3\ny =\ntrue\n"},
      {"a = sort(randi([5 7], 1, 100)); x = [a(1) a(100)], y = isequal(a == 5 | a == 6 | a == 7, true(1, 100))",
       "x =\n         5         7\ny =\ntrue\n"},
      {"x = randi(10)", "x =\n         3\n"},
      {"x = randi([0-3 3], 1, 4)", "x =\n        -2        -2        -1         2\n"},
      {"x = randi(0, 1, 3)", "x =\n         1         1         1\n"},
      {"x = randi(10, 2, 'uint8')", "x =\n2x2 uint8 array\n   3   3\n   3   8\n"},
      {"x = randi(10, 1, 2, 'single')", "x =\n1x2 single array\n     3     3\n"},
      {"x = randi(10, 1, 2, 'int64')", "x =\n1x2 int64 array\n                     3                     3\n"},
      {"x = randi(10, 1, 2, '')", "x =\n         3         3\n"},
      {"x = randi(300, 1, 2, 'int8')", "x =\n1x2 int8 array\n   71   79\n"},
      // Integer classes keep the low bytes: 264 becomes 8.
      {"x = randi(1000, 1, 2, 'uint8')", "x =\n1x2 uint8 array\n 237   8\n"},
      {"x = randi([1 2.5])", "", kNonIntArg, "Non-integer argument"},
      {"x = randi(2.5)", "", kNonIntArg, "Non-integer argument"},
      {"x = randi([1 2 3])", "", kBadSize, "Bad size"},
      {"x = randi(10, 'int128')", "", kUnknownOption, "Unknown option"},
      {"x = randi(10, 'Int8')", "", kUnknownOption, "Unknown option"},
      // A character or integer limit runs again as double; a cell stays
      // refused.
      {"x = randi('a')", "x =\n        23\n"},
      {"x = randi(int8(10))", "x =\n         3\n"},
      {"x = randi({10})", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
