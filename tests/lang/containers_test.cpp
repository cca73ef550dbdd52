// Lists, cell arrays, structures and structure arrays built, tested,
// converted and edited by their builtins, written as OXE text.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// Elements in storage order (row by row); slices along a dimension.
TEST(Containers, Num2listAndList2num) {
  // The dimension given to num2list is the one that is cut: 2 yields the columns of a matrix and 1
  // its rows, while 3 on a matrix yields the whole matrix as a single slice. list2num goes the
  // other way and sets the elements side by side, even those of a column of cells. kWrongType and
  // kWrongTypeBuiltin share the text "Wrong type", so only the status tells the two failures
  // apart.
  const test::LangCase cases[] = {
      {"x = num2list([1 2; 3 4])", "x =\n {1,2,3,4}\n"},
      {"x = num2list([1 2; 3 4], 2)", "x =\n {real 2x1,real 2x1}\n"},
      {"c = num2list([1 2; 3 4], 2); x = c{2}", "x =\n         2\n         4\n"},
      {"c = num2list([1 2; 3 4], 1); x = c{2}", "x =\n         3         4\n"},
      {"c = num2list([1 2; 3 4], 3); x = c{1}", "x =\n         1         2\n         3         4\n"},
      {"c = num2list(cat(3, [1 2], [3 4]), 3); x = c{2}", "x =\n         3         4\n"},
      {"x = num2list([], 1)", "x =\n {}\n"},
      {"x = num2list([])", "x =\n {}\n"},
      {"x = num2list('ab')", "x =\n {'a','b'}\n"},
      {"x = num2list(int8([1 2]))", "x =\n {1int8,2int8}\n"},
      {"x = num2list([1+2i 3])", "x =\n {1+2j,3}\n"},
      {"x = num2list([1 2], 0)", "", kBadDim, "Bad dimension"},
      {"x = num2list([1 2], 1.5)", "", kNonIntArg, "Non-integer argument"},
      {"x = num2list([1 2], [1 2])", "", kNonScalarArg, "Non-scalar argument"},
      {"x = num2list({1})", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = list2num({1, [2 3]})", "x =\n         1         2         3\n"},
      {"x = list2num([{1}; {2}])", "x =\n         1         2\n"},
      {"x = list2num({})", "x =\n []\n"},
      {"x = list2num(5)", "", kWrongType, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Here the dimensions are the ones kept together inside a cell, the opposite of num2list:
// num2cell(A, 1) yields columns, as num2list(A, 2) does. In the cell array each spanned dimension
// shrinks to 1, so a 2x3 matrix gives 1x3 cells for 1 and 2x1 for 2.
TEST(Containers, Num2cell) {
  // Repeated dimensions count once, so [1 1] acts like 1, and a dimension beyond the array, such
  // as 7, leaves every element in its own cell. reshape fills row by row: 1:8 as 2x2x2 has the
  // pages [1 2; 3 4] and [5 6; 7 8], which is why c{1, 2} along dimension 3 holds 2 and 6.
  const test::LangCase cases[] = {
      {"x = num2cell('ab')", "x =\n1x2 cell array\n"},
      {"c = num2cell('ab'); x = c{2}", "x =\nb\n"},
      {"c = num2cell(int8([1 2])); x = c{2}", "x =\n    2int8\n"},
      {"x = num2cell(zeros(0, 3))", "x =\n {}\n"},
      {"A = [1 2 3; 4 5 6]; c = num2cell(A, 1); x = size(c), y = c{3}",
       "x =\n         1         3\ny =\n         3\n         6\n"},
      {"A = [1 2 3; 4 5 6]; c = num2cell(A, 2); x = size(c), y = c{2}",
       "x =\n         2         1\ny =\n         4         5         6\n"},
      {"A = [1 2 3; 4 5 6]; c = num2cell(A, [1 2]); x = size(c), y = c{1}",
       "x =\n         1         1\ny =\n         1         2         3\n         4         5         6\n"},
      {"A = [1 2 3; 4 5 6]; c = num2cell(A, [1 1]); x = size(c), y = c{2}",
       "x =\n         1         3\ny =\n         2\n         5\n"},
      {"c = num2cell([1 2], 7); x = size(c)", "x =\n         1         2\n"},
      // A spanned last dimension leaves no trailing 1 behind: the cells are
      // reached by two subscripts.
      {"c = num2cell(reshape(1:8, 2, 2, 2), 3); x = size(c), y = c{1, 2}",
       "x =\n         2         2\ny =\n1x1x2 array\n(:,:,1) =\n         2\n(:,:,2) =\n         6\n"},
      {"c = num2cell(reshape(1:8, 2, 2, 2), [2 3]); x = size(c), y = c{2, 1}",
       "x =\n         2         1\ny =\n1x2x2 array\n(:,:,1) =\n         3         4\n(:,:,2) =\n         7         8\n"},
      {"x = num2cell([1 2], 0)", "", kBadDim, "Bad dimension"},
      {"x = num2cell({1})", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// A list also passes as a cell array, but the result of num2cell is a cell array and not a list.
// The difference matters to replist, which accepts the first and refuses the second.
TEST(Containers, KindTestsAndReplist) {
  // Repeating an empty list a billion times must give {} like any other count, so a limit on the
  // count alone would be wrong. A fractional count is reported as a wrong type, not as a
  // non-integer argument.
  const test::LangCase cases[] = {
      {"x = iscell({1}), y = islist({1})", "x =\ntrue\ny =\ntrue\n"},
      {"c = num2cell([1 2]); x = iscell(c), y = islist(c)", "x =\ntrue\ny =\nfalse\n"},
      {"x = iscell(1), y = islist('a')", "x =\nfalse\ny =\nfalse\n"},
      {"x = isstruct({a=1}), y = isstruct([{a=1}, {a=2}]), z = isstruct({1})",
       "x =\ntrue\ny =\ntrue\nz =\nfalse\n"},
      {"x = replist({1, 'a'}, 3)", "x =\n {1,'a',1,'a',1,'a'}\n"},
      {"x = replist({1}, 0)", "x =\n {}\n"},
      {"x = replist({}, 4)", "x =\n {}\n"},
      {"x = replist({}, 1000000000)", "x =\n {}\n"},
      {"x = replist({1}, 1.5)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = replist(num2cell([1 2]), 2)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Arguments are taken in pairs of name and value, and fields written as b=2 may follow them. A
// name without a value is too few arguments, and fields keep the order in which they were given.
TEST(Containers, StructNameValue) {
  // The two long names pin the limit from both sides: 26 letters and 6 digits make 32 characters
  // and are accepted, one digit more makes 33 and fails. The accepted one is checked through
  // fieldnames, which must return a single name.
  const test::LangCase cases[] = {
      {"s = struct('a', 1, 'b', 'x')", "s =\na: 1\nb: 'x'\n"},
      {"s = struct()", "s =\n (empty struct)\n"},
      {"s = struct('a', 1, b=2)", "s =\na: 1\nb: 2\n"},
      {"s = struct('a', 1, 'b')", "", kTooFewArgin, "Too few input arguments"},
      {"s = struct('', 1)", "", kNullName, "Null name"},
      {"s = struct('abcdefghijklmnopqrstuvwxyz0123456', 1)", "", kNameTooLong, "Name too long"},
      {"s = struct('abcdefghijklmnopqrstuvwxyz012345', 1); x = numel(fieldnames(s))", "x =\n         1\n"},
      {"s = struct({a=1})", "", kWrongTypeBuiltin, "Wrong type"},
      {"s = struct(1, 2)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// setfield returns a changed structure and leaves its argument alone, as y = s.a still being 1
// shows. Replacing a value keeps the field in its place, and a new field goes to the end. Names
// are compared with case, so 'B' does not find b.
TEST(Containers, FieldAccess) {
  // A missing name is an error for getfield but is passed over by rmfield, which still removes the
  // other names in the list. On a structure array rmfield drops the field from the elements and
  // keeps the shape, whereas isfield refuses such an array. fieldnames lists names in the order of
  // definition, not sorted.
  const test::LangCase cases[] = {
      {"s = {a=1, b=2}; x = isfield(s, 'b'), y = isfield(s, 'c'), z = isfield(s, 'B')",
       "x =\ntrue\ny =\nfalse\nz =\nfalse\n"},
      {"x = isfield([{a=1}, {a=2}], 'a')", "", kWrongTypeBuiltin, "Wrong type"},
      {"s = {a=1, b=[2 3]}; x = getfield(s, 'b')", "x =\n         2         3\n"},
      {"s = {a=1}; x = getfield(s, 'neverUsedName')", "", kUndefinedField, "Undefined structure field"},
      {"s = {a=1}; x = getfield(s, 'b')", "", kUndefinedField, "Undefined structure field"},
      {"s = {a=1}; x = getfield(s, '')", "", kNullName, "Null name"},
      {"x = getfield(1, 'a')", "", kWrongTypeBuiltin, "Wrong type"},
      {"s = {a=1, b=2}; t = setfield(s, 'a', 'new')", "t =\na: 'new'\nb: 2\n"},
      {"s = {a=1, b=2}; t = setfield(s, 'c', 3)", "t =\na: 1\nb: 2\nc: 3\n"},
      {"s = {a=1}; s2 = setfield(s, 'a', {1, 2}); x = s2.a, y = s.a", "x =\n {1,2}\ny =\n         1\n"},
      {"x = getfield({a=1}, 'abcdefghijklmnopqrstuvwxyz0123456')", "", kNameTooLong, "Name too long"},
      {"s = {a=1}; t = setfield(s, '', 3)", "", kNullName, "Null name"},
      {"s = {a=1}; t = setfield(s, 'abcdefghijklmnopqrstuvwxyz0123456', 3)", "", kNameTooLong, "Name too long"},
      {"s = {a=1, b=2, c=3}; t = rmfield(s, {'a', 'zzNeverUsed'})", "t =\nb: 2\nc: 3\n"},
      {"s = {a=1, b=2}; t = rmfield(s, 'b')", "t =\na: 1\n"},
      {"S = [{a=1, b=2}, {a=3, b=4}]; T = rmfield(S, 'a'), x = T(2)",
       "T =\n1x2 struct array (1 field)\nx =\nb: 4\n"},
      {"t = rmfield({a=1}, {1})", "", kWrongType, "Wrong type"},
      {"t = rmfield(1, 'a')", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = fieldnames({b=1, a=2})", "x =\n {'b','a'}\n"},
      {"f = fieldnames({b=1}); x = iscell(f), y = islist(f)", "x =\ntrue\ny =\ntrue\n"},
      {"x = fieldnames([{p=1, q=2}, {p=3, q=4}])", "x =\n {'p','q'}\n"},
      {"x = fieldnames(struct())", "x =\n {}\n"},
      {"x = fieldnames(structarray())", "x =\n {}\n"},
      {"x = fieldnames({1})", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// In cell2struct the chosen dimension runs over the fields and must be as long as the list of
// names; the other dimensions shape the result. For {1, 2; 3, 4} along 1, S(1) takes the first
// column, x = 1 and y = 3; along 2, S(2) takes the second row, x = 3 and y = 4. A dimension just
// past the last has length 1, so it works with one name.
TEST(Containers, StructureArrayConversions) {
  // struct2cell puts the fields in front of the array's own dimensions: a 1x2 array with two
  // fields becomes 2x1x2, so c{2} is b of the first element and c{3} is a of the second. A
  // trailing 1 is dropped, which makes a 2x1 array with one field 1x2. For structarray the value
  // lists must agree in size, and that size becomes the shape of the array.
  const test::LangCase cases[] = {
      {"S = structarray('a', {1, 2}, 'b', {3, 4}), x = S(2)",
       "S =\n1x2 struct array (2 fields)\nx =\na: 2\nb: 4\n"},
      {"S = structarray('a', [{1}; {2}]); x = size(S), y = S(2)",
       "x =\n         2         1\ny =\na: 2\n"},
      {"S = structarray(), x = size(S)", "S =\n0x0 struct array (0 field)\nx =\n         0         0\n"},
      {"S = structarray('a', {1, 2}, 'b', num2cell(zeros(1, 2, 2)))", "", kBadSize, "Bad size"},
      {"S = structarray('a', {1, 2}, 'b', {3})", "", kIncompatibleSize, "Incompatible size"},
      {"S = structarray('a', {1}, 'b')", "", kTooFewArgin, "Too few input arguments"},
      {"S = structarray('a', 1)", "", kWrongTypeBuiltin, "Wrong type"},
      {"S = structarray('', {1})", "", kNullName, "Null name"},
      {"S = cell2struct({1, 2; 3, 4}, {'x', 'y'}, 1); x = size(S), y = S(1)",
       "x =\n         2         1\ny =\nx: 1\ny: 3\n"},
      {"S = cell2struct({1, 2; 3, 4}, {'x', 'y'}, 2); x = size(S), y = S(2)",
       "x =\n         2         1\ny =\nx: 3\ny: 4\n"},
      {"S = cell2struct({1, 2, 3}, {'x', 'y', 'z'}, 2); x = size(S), y = S(1)",
       "x =\n         1         1\ny =\nx: 1\ny: 2\nz: 3\n"},
      {"S = cell2struct({1, 2; 3, 4}, {'x', 'y', 'z'}, 1)", "", kIncompatibleSize, "Incompatible size"},
      {"S = cell2struct({1, 2}, {'x', 'y'}, 0)", "", kBadDim, "Bad dimension"},
      {"S = cell2struct({1, 2}, {'x'}, 3); x = size(S)", "x =\n         1         2\n"},
      {"S = cell2struct({1, 2}, {'x'}, 1000000000)", "", kBadDim, "Bad dimension"},
      {"S = cell2struct({1, 2}, {'x', ''}, 2)", "", kNullName, "Null name"},
      {"S = cell2struct({1, 2}, {'x', 3}, 2)", "", kWrongType, "Wrong type"},
      {"S = [{a=1, b=2}, {a=3, b=4}]; c = struct2cell(S); x = size(c), y = c{2}, z = c{3}",
       "x =\n         2         1         2\ny =\n         2\nz =\n         3\n"},
      {"c = struct2cell({a=1, b='q'}); x = size(c), y = c{2}", "x =\n         2         1\ny =\nq\n"},
      {"c = struct2cell({1})", "", kWrongTypeBuiltin, "Wrong type"},
      {"S = structarray('a', {1; 2}); c = struct2cell(S); x = size(c), y = c{1, 2}",
       "x =\n         1         2\ny =\n         2\n"},
      {"S = structarray('a', {1; 2}, 'b', {3; 4}); c = struct2cell(S); x = size(c), y = c{2, 1}",
       "x =\n         2         2\ny =\n         3\n"},
      // Without elements no element tells the field names.
      {"S = structarray('a', {}), x = fieldnames(S), y = size(S)",
       "S =\n1x0 struct array (1 field)\nx =\n {}\ny =\n         1         0\n"},
      {"S = structarray('a', {}); T = rmfield(S, 'a')", "T =\n1x0 struct array (1 field)\n"},
      {"x = cell2struct(num2cell(zeros(2, 3, 2)), {'p', 'q'}, 1); size(x)",
       "ans =\n         3         2\n"},
      {"x = cell2struct(num2cell(reshape(1:8, 2, 2, 2)), {'p', 'q'}, 3); x(2, 1)",
       "ans =\np: 3\nq: 7\n"},
  };
  test::RunLangCases(cases);
}

// Without a second argument the fields are sorted by character code, so capitals come before small
// letters: B, a, b. The second output gives, for each field of the result, its position in the
// source; B was third, hence p starts with 3. A structure as second argument lends only its order,
// so c keeps the value 3 and not 0.
TEST(Containers, Orderfields) {
  // An order must name each field exactly once. A wrong number of entries is a bad size, and this
  // wins for [1 2 3] on two fields although 3 is also out of range. With the right number, a
  // repeated, unknown or out-of-range entry is a bad argument. Positions must be doubles, as an
  // int8 vector is refused.
  const test::LangCase cases[] = {
      {"t = orderfields({b=1, a=2, B=3})", "t =\nB: 3\na: 2\nb: 1\n"},
      {"[t, p] = orderfields({b=1, a=2, B=3})", "t =\nB: 3\na: 2\nb: 1\np =\n         3\n         2\n         1\n"},
      {"[t, p] = orderfields({b=1, a=2}, [2 1])", "t =\na: 2\nb: 1\np =\n         2\n         1\n"},
      {"[t, p] = orderfields({b=1, a=2, c=3}, {c=0, b=0, a=0})",
       "t =\nc: 3\nb: 1\na: 2\np =\n         3\n         1\n         2\n"},
      {"t = orderfields({b=1, a=2}, {'a', 'b'})", "t =\na: 2\nb: 1\n"},
      {"t = orderfields(struct())", "t =\n (empty struct)\n"},
      {"t = orderfields({b=1, a=2, c=3}, [2 2 1])", "", kBadArg, "Bad argument"},
      {"t = orderfields({b=1, a=2}, [1 3])", "", kBadArg, "Bad argument"},
      {"t = orderfields({b=1, a=2}, [1 2 3])", "", kBadSize, "Bad size"},
      {"t = orderfields({b=1, a=2}, [1 1.5])", "", kNonIntArg, "Non-integer argument"},
      {"t = orderfields({b=1, a=2}, {'a', 'a'})", "", kBadArg, "Bad argument"},
      {"t = orderfields({b=1, a=2}, {a=1, a2=2})", "", kBadArg, "Bad argument"},
      {"t = orderfields({b=1, a=2}, {'a'})", "", kBadSize, "Bad size"},
      {"t = orderfields({b=1, a=2}, num2cell([1 2]))", "", kWrongType, "Wrong type"},
      {"t = orderfields({b=1, a=2}, int8([1 2]))", "", kWrongType, "Wrong type"},
      {"t = orderfields([{a=1}, {a=2}])", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
