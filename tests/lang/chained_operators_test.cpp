// An operator whose right operand is the fused result of a load, a literal
// or a second load and an operator (the s + of s + i*2) runs in the same
// dispatch, stored or left on top. Only a real scalar on top takes that
// path; every other value must behave as it always did. Each case runs in a
// fresh engine (and, under stress mode, in the smallest block, moved at
// every growth).
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

using Case = test::LangCase;

TEST(ChainedOperators, EveryOperatorGivesItsResult) {
  const Case cases[] = {
      {"s = 0; for i = 1:4, s = s + i*2; end, s", "s =\n        20\n"},
      {"s = 100; for i = 1:4, s = s - i*2; end, s", "s =\n        80\n"},
      {"s = 1; for i = 1:4, s = s * (i+1); end, s", "s =\n       120\n"},
      {"s = 120; for i = 1:4, s = s / (i+1); end, s", "s =\n         1\n"},
      {"s = 1; k = 3; for i = 1:2, s = s * (k-i); end, s", "s =\n         2\n"},
      {"s = 0; for i = 1:3, s = s + i*0.5; end, s", "s =\n         3\n"},
      // Not stored: the chained result stays on top for what follows.
      {"s = 2; i = 3; t = (s + i*2) * 10", "t =\n        80\n"},
      {"s = 2; i = 3; disp(s - i*2)", "        -4\n"},
      // Into an element: the store is no plain store.
      {"s = [1 2]; i = 3; s(2) = s(1) + i*2; s", "s =\n         1         7\n"},
      {"x = 1; y = 0 / (x-1)", "y =\n       nan\n"},
  };
  test::RunLangCases(cases);
}

TEST(ChainedOperators, OtherValuesOnTopTakeTheGeneralPath) {
  const Case cases[] = {
      {"s = [1 2]; for i = 1:2, s = s + i*2; end, s", "s =\n         7         8\n"},
      {"s = int8(100); for i = 1:3, s = s + i*10; end, s", "s =\n       160\n"},
      {"s = 'a'; i = 1; t = s + i*2", "t =\n        99\n"},
      {"s = 1i; i = 2; t = s + i*2", "t =\n       4 +      1j\n"},
      {"s = true; i = 2; t = s + i*2", "t =\n         5\n"},
      {"s = {}; i = 2; t = s + i*2", "", kWrongTypeBuiltin, "Wrong type '+'"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
