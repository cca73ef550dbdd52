// Comparisons, logical operators, element tests, same and isequal written as
// OXE text: exact output and the status of each refusal.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// Operands of different classes are converted to one class before comparing. A single value is
// compared with every element of the other operand; otherwise the sizes must match exactly.
TEST(Relational, CommonClass) {
  // The common class decides the answer. int8(-1) becomes 255 beside a uint8, so it is not below
  // 0, but int16(-1) beside uint8(200) stays -1. 1e19 is above the int64 maximum of about 9.22e18,
  // so a signed comparison would see it as negative and turn the uint64 cases false. single(0.1)
  // is widened to double, where its rounding error shows; 0.5 is exact in both.
  const test::LangCase cases[] = {
      // Both operands meet in their common class: int8 -1 and uint8 255 are both 255 as uint8.
      {"x = int8(-1) == uint8(255)", "x =\ntrue\n"},
      {"x = int8(-1) < uint8(0)", "x =\nfalse\n"},
      {"x = int16(-1) < uint8(200)", "x =\ntrue\n"},
      {"x = uint64(1e19) > uint64(9e18)", "x =\ntrue\n"},
      {"x = uint64(1e19) > int64(1)", "x =\ntrue\n"},
      {"x = 'a' == 97", "x =\ntrue\n"},
      {"x = 'abc' < 'abd'", "x =\n F F T\n"},
      {"x = 'a' == 'abc'", "x =\n T F F\n"},
      {"x = 'abc' >= 'b'", "x =\n F T T\n"},
      {"x = int8(1:4) >= int8(3)", "x =\n F F T T\n"},
      {"x = (1:4) ~= 2", "x =\n T F T T\n"},
      {"x = 3 <= (1:4)", "x =\n F F T T\n"},
      {"x = (1:3) > (3:-1:1)", "x =\n F F T\n"},
      {"x = int8(1) < 'a'", "x =\ntrue\n"},
      {"x = true == 1", "x =\ntrue\n"},
      {"x = single(0.1) == 0.1", "x =\nfalse\n"},
      {"x = single(0.5) == 0.5", "x =\ntrue\n"},
      {"x = [] == 5", "x =\n0x0 logical array\n []\n"},
      {"x = zeros(2, 3) == 0", "x =\n T T T\n T T T\n"},
      {"x = 'abc' == 'ab'", "", kIncompatibleSize, "Incompatible size '=='"},
      {"x = [] == (1:2)", "", kIncompatibleSize, "Incompatible size '=='"},
      {"x = zeros(2, 3) < zeros(3, 2)", "", kIncompatibleSize, "Incompatible size '<'"},
      {"x = [1 2 3] == 2", "x =\n F T F\n"},
      {"x = [1 2; 3 4] > [4 3; 2 1]", "x =\n F F\n T T\n"},
      {"x = int8([1 -2 3]) < uint8(2)", "x =\n T F F\n"},
      {"x = [1 2] == [1; 2]", "", kIncompatibleSize, "Incompatible size '=='"},
  };
  // A row and a column are not expanded into a matrix: [1 2] == [1; 2] is refused. An empty
  // operand accepts a single value and gives an empty logical, but refuses a row of two.
  test::RunLangCases(cases);
}

// NaN is unequal to everything and never ordered; < and <= look at real parts
// only, == and ~= at both.
TEST(Relational, NaNAndComplexValues) {
  // No ordering may be computed by negating another: NaN < 1 and NaN >= 1 are both false. For
  // complex values <= is not "less or equal" in the sense of ==: 2 <= 2-3i holds because the real
  // parts tie, though the values differ. Comparing magnitudes would break 3 > 1+100i. A NaN in
  // either part makes two values unequal.
  const test::LangCase cases[] = {
      {"x = NaN == NaN", "x =\nfalse\n"},
      {"x = NaN ~= NaN", "x =\ntrue\n"},
      {"x = NaN < 1", "x =\nfalse\n"},
      {"x = NaN >= 1", "x =\nfalse\n"},
      {"x = NaN <= NaN", "x =\nfalse\n"},
      {"x = Inf == Inf", "x =\ntrue\n"},
      {"x = complex(NaN, 0) == 1", "x =\nfalse\n"},
      {"x = complex(1, NaN) == complex(1, NaN)", "x =\nfalse\n"},
      {"x = complex(1, NaN) ~= 1", "x =\ntrue\n"},
      {"x = 1+2i == 1+2i", "x =\ntrue\n"},
      {"x = 1+2i ~= 1+2i", "x =\nfalse\n"},
      {"x = 1+2i == 1", "x =\nfalse\n"},
      {"x = 1+2i < 2", "x =\ntrue\n"},
      {"x = 3 > 1+100i", "x =\ntrue\n"},
      {"x = 2 <= 2-3i", "x =\ntrue\n"},
      {"x = 2 >= 2+3i", "x =\ntrue\n"},
      {"x = complex(1, 0) == 1", "x =\ntrue\n"},
      {"x = [1 NaN 3] == [1 NaN 3]", "x =\n T F T\n"},
      {"x = [1 NaN 3] ~= NaN", "x =\n T T T\n"},
      {"x = [1+2i, 3] == [1+2i, 3+1i]", "x =\n T F\n"},
  };
  // A real element counts as having imaginary part 0, so 3 against 3+1i is unequal.
  test::RunLangCases(cases);
}

// null can be tested for equality against a value of another kind, but it has no order.
TEST(Relational, NullEqualsOnlyNull) {
  // null == [] gives a plain false, not the empty logical that [] == 5 gives, so null has to be
  // handled before the elementwise comparison.
  const test::LangCase cases[] = {
      {"x = null == null", "x =\ntrue\n"},
      {"x = null == []", "x =\nfalse\n"},
      {"x = null ~= 0", "x =\ntrue\n"},
      {"x = 'a' == null", "x =\nfalse\n"},
      {"x = null < 1", "", kWrongTypeBuiltin, "Wrong type '<'"},
      {"x = 'a' >= null", "", kWrongTypeBuiltin, "Wrong type '>='"},
  };
  // Ordering is refused with null on either side, and the message names the operator as written.
  test::RunLangCases(cases);
}

// A NaN counts as false; single values and non-numeric values are refused.
TEST(Relational, LogicalOperators) {
  // Operands are reduced to true or false first and then combined element by element. A complex
  // value is true when either part is nonzero, so complex(0, 1) & 1 holds. A NaN does not spread:
  // in [1 0 NaN] | [0 0 1] the third element is true because of the 1 opposite it. mod(1:3, 2) is
  // 1 0 1, so xor with 1 gives F T F.
  const test::LangCase cases[] = {
      {"x = NaN & true", "x =\nfalse\n"},
      {"x = 2 | 0", "x =\ntrue\n"},
      {"x = xor(mod(1:3, 2), 1)", "x =\n F T F\n"},
      {"x = xor(0, 0)", "x =\nfalse\n"},
      {"x = complex(0, 1) & 1", "x =\ntrue\n"},
      {"x = int8(1:3) | 0", "x =\n T T T\n"},
      {"x = 'ab' & ((1:2) > 1)", "x =\n F T\n"},
      {"x = ((1:3) > 1) & ((1:3) < 3)", "x =\n F T F\n"},
      {"x = true & (1:2)", "x =\n T T\n"},
      {"x = [] | 1", "x =\n0x0 logical array\n []\n"},
      {"x = ~((1:3) > 1)", "x =\n T F F\n"},
      {"x = single(1) & 1", "", kWrongType, "Wrong type '&'"},
      {"x = 1 | null", "", kWrongType, "Wrong type '|'"},
      {"x = (1:3) | (1:2)", "", kIncompatibleSize, "Incompatible size '|'"},
      {"x = xor([1 0 1], 1)", "x =\n F T F\n"},
      {"x = [1 0 NaN] | [0 0 1]", "x =\n T F T\n"},
      {"x = {1} & 1", "", kWrongType, "Wrong type '&'"},
  };
  // The refusal of single is specific to these operators: isnan(single(NaN)) below is accepted.
  test::RunLangCases(cases);
}

// Each test gives a logical array of its argument's shape, with complex elements judged by both
// parts.
TEST(Relational, ElementTests) {
  // 0/0 supplies the NaN and 1/0 the infinity in the first cases. isinf needs one infinite part
  // and ignores the sign; isfinite needs both parts finite. isfinite is not the opposite of isinf,
  // since a NaN is false for both.
  const test::LangCase cases[] = {
      {"x = isnan((0:2) ./ (0:2))", "x =\n T F F\n"},
      {"x = isinf(1 ./ (0:2))", "x =\n T F F\n"},
      {"x = isinf(-1 ./ (0:2))", "x =\n T F F\n"},
      {"x = isfinite(1 ./ (0:2))", "x =\n F T T\n"},
      {"x = isinf(complex(1, Inf))", "x =\ntrue\n"},
      {"x = isfinite(complex(1, NaN))", "x =\nfalse\n"},
      {"x = isnan(complex(NaN, 1))", "x =\ntrue\n"},
      {"x = isnan([])", "x =\n0x0 logical array\n []\n"},
      // Only double arrays are tested: other numeric arrays run again as
      // double, anything else stays refused.
      {"x = isnan(single(NaN))", "x =\ntrue\n"},
      {"x = isnan(int8(1))", "x =\nfalse\n"},
      {"x = isinf('a')", "x =\nfalse\n"},
      {"x = isfinite(true)", "x =\ntrue\n"},
      {"x = isnan([1 NaN Inf])", "x =\n F T F\n"},
      {"x = isinf([1 NaN 0-Inf])", "x =\n F F T\n"},
      {"x = isfinite([1 NaN Inf])", "x =\n T F F\n"},
      {"x = isnan({1})", "", kWrongTypeBuiltin, "Wrong type 'isnan'"},
  };
  // A cell array cannot be converted to double, so it keeps the refusal.
  test::RunLangCases(cases);
}

// same compares bits, kind and shape; isequal compares values whatever
// their classes. A list is unequal to anything but a list, in either order.
TEST(Relational, SameAndIsequal) {
  // Bit comparison makes same(NaN, NaN) true and tells 0 from 0 * -1, which is negative zero;
  // isequal does the reverse for NaN. isequal converts to a common class pair by pair, so int8(-1)
  // equals both uint8(255) and -1. A mismatch counts wherever it stands among the arguments: (1,
  // 1, 2) and (2, 1, 1) both fail. Field order matters to same but not to isequal. null is refused
  // by isequal, not reported as unequal.
  const test::LangCase cases[] = {
      {"x = same(NaN, NaN)", "x =\ntrue\n"},
      {"x = same(0, 0 * -1)", "x =\nfalse\n"},
      {"x = same('a', 97)", "x =\nfalse\n"},
      {"x = same([], '')", "x =\nfalse\n"},
      {"x = same(1, int8(1))", "x =\nfalse\n"},
      {"x = same(int8(1), int8(1))", "x =\ntrue\n"},
      {"x = same(1:3, 1:3)", "x =\ntrue\n"},
      {"x = same(zeros(1, 2), zeros(2, 1))", "x =\nfalse\n"},
      {"x = unsame(1, 2)", "x =\ntrue\n"},
      {"x = unsame('ab', 'ab')", "x =\nfalse\n"},
      {"x = isequal(1)", "x =\ntrue\n"},
      {"x = isequal(1, 1, 2)", "x =\nfalse\n"},
      {"x = isequal(2, 1, 1)", "x =\nfalse\n"},
      {"x = isequal(1, 1, 1)", "x =\ntrue\n"},
      {"x = isequal((0:1) ./ (0:1), (0:1) ./ (0:1))", "x =\nfalse\n"},
      {"x = isequal('a', 97)", "x =\ntrue\n"},
      {"x = isequal(true, 1)", "x =\ntrue\n"},
      {"x = isequal(int8(3), 3)", "x =\ntrue\n"},
      {"x = isequal(int8(-1), uint8(255))", "x =\ntrue\n"},
      {"x = isequal(int8(-1), -1)", "x =\ntrue\n"},
      {"x = isequal(zeros(1, 2), zeros(2, 1))", "x =\nfalse\n"},
      {"x = isequal('abc', 97:99)", "x =\ntrue\n"},
      {"x = isequal(complex(1, 0), 1)", "x =\ntrue\n"},
      {"x = isequal(single(0.1), 0.1)", "x =\nfalse\n"},
      {"x = isequal(null, 1)", "", kWrongType, "Wrong type 'isequal'"},
      {"x = isequal(1, null)", "", kWrongType, "Wrong type 'isequal'"},
      {"x = isequal([1 NaN], [1 NaN])", "x =\nfalse\n"},
      {"x = isequal([1 2], [1; 2])", "x =\nfalse\n"},
      {"x = isequal({1, 'x'}, {1, 'x'})", "x =\ntrue\n"},
      {"x = isequal({1, 'x'}, {1, 'y'})", "x =\nfalse\n"},
      {"x = isequal({1, 2}, {1; 2})", "x =\nfalse\n"},
      {"x = isequal({1, {2, 'a'}}, {1, {2, 'a'}})", "x =\ntrue\n"},
      {"x = isequal(1, {1})", "x =\nfalse\n"},
      {"x = isequal({1}, 1)", "x =\nfalse\n"},
      {"x = isequal({1}, {1}, 1)", "x =\nfalse\n"},
      {"x = isequal({a=1, b='x'}, {a=1, b='x'})", "x =\ntrue\n"},
      {"x = same({1, 'x'}, {1, 'x'})", "x =\ntrue\n"},
      {"x = same({1, 2}, {1; 2})", "x =\nfalse\n"},
      {"x = isequal({a=1, b=2}, {b=2, a=1})", "x =\ntrue\n"},
      {"x = isequal({a=1, b=2}, {a=1, c=2})", "x =\nfalse\n"},
      {"x = isequal({a=1}, {1})", "x =\nfalse\n"},
      {"x = same({a=1, b=2}, {b=2, a=1})", "x =\nfalse\n"},
      // Structure arrays compare element by element, fields matched by name.
      {"a = [{x=1, y=2}, {x=3, y=4}]; b = [{y=2, x=1}, {y=4, x=3}]; t = isequal(a, b)", "t =\ntrue\n"},
      {"a = [{x=1, y=2}, {x=3, y=4}]; b = [{x=1, y=2}, {x=3, y=5}]; t = isequal(a, b)", "t =\nfalse\n"},
      {"a = [{x=1, y=2}, {x=3, y=4}]; b = [{x=1, y=2}; {x=3, y=4}]; t = isequal(a, b)", "t =\nfalse\n"},
      {"a = [{x=1}, {x=3}]; t = isequal(a, {x=1})", "t =\nfalse\n"},
      // === and ~== are same and unsame.
      {"x = 'ab' === 'ab'", "x =\ntrue\n"},
      {"x = 'a' === 97", "x =\nfalse\n"},
      {"x = 1 ~== int8(1)", "x =\ntrue\n"},
  };
  // A structure is not expanded against an array as a number would be in ==: a 1x2 structure array
  // differs from a single structure with the same first element.
  test::RunLangCases(cases);
}

// Conditions accept arrays as well as single values, and && and || skip their right side once the
// left decides.
TEST(Relational, ShortCircuitsAndConditions) {
  // Comparisons bind tighter than && and ||, so 3 > 2 && 5 yields 5, not a logical.
  // undefined_thing would fail if it were evaluated, so those cases prove the skipping. An array
  // condition holds only if all its elements do: 'abc' == 'abd' is T T F and takes the else
  // branch. The second loop adds 10, 7, 4 and 1 to reach 22.
  const test::LangCase cases[] = {
      // The short-circuit operators keep the value that decided them.
      {"x = 0 || 2 > 1", "x =\ntrue\n"},
      {"x = 3 > 2 && 5", "x =\n         5\n"},
      {"x = 1 > 2 && 5", "x =\nfalse\n"},
      {"x = 2 > 1 || 0", "x =\ntrue\n"},
      {"x = 'ab' == 'ab' && 7", "x =\n         7\n"},
      {"x = 1 < 2 || undefined_thing", "x =\ntrue\n"},
      {"x = 1 > 2 && undefined_thing", "x =\nfalse\n"},
      {"k = 0; while k < 5, k = k + 1; end, k", "k =\n         5\n"},
      {"s = 0; i = 10; while i >= 1, s = s + i; i = i - 3; end, s", "s =\n        22\n"},
      {"n = 0; while n ~= 3 && n < 10, n = n + 1; end, n", "n =\n         3\n"},
      {"if 'abc' == 'abc', disp(1), end", "         1\n"},
      {"if 'abc' == 'abd', disp(1), else, disp(2), end", "         2\n"},
      {"if NaN == NaN, disp(1), else, disp(2), end", "         2\n"},
      {"if int8(-1) == uint8(255), disp(1), end", "         1\n"},
      {"for i = 1:5, if i >= 4, disp(i), end, end", "         4\n         5\n"},
  };
  // disp prints the value without a name line, so these expectations lack the "x =" prefix.
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
