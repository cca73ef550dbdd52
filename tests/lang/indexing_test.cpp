// Indexed reading as a user sees it: a(i, j), c{i}, s.f, s.(name), end,
// masks, value sequences and subsref, written as OXE text. Values that the
// language cannot build yet from literals are built by the host and stored
// into named variables before the text runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/context.h"
#include "engine/status.h"
#include "engine/values/variables.h"
#include "support/container_builders.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::Field;

using Variables = std::vector<std::pair<std::string, Build>>;

// Stores a host-built value into a variable of the command line's workspace:
// the text creates the variable, the host replaces its value.
void SetVariable(test::TestEngine& engine, test::OxeSession& session, const std::string& name,
                 const Build& value) {
  // The assignment makes the compiler enter the name in the workspace, so that the table read
  // below has a slot for it; the 0 is a placeholder. ASSERT_* returns from this helper alone, so
  // after a failure the loop in RunIndexingCases still goes on to the next variable.
  ASSERT_EQ(session.Run(name + " = 0;").status, kOk);
  const char* names = nullptr;
  int count = 0;
  // The table is borrowed from the context and has to be fetched after the assignment above, since
  // a table read earlier need not hold the new name.
  GetVariableTable(engine.ctx(), &names, &count);
  // -1 means not found. It also serves as the loop condition, so the search ends at the first
  // match.
  int index = -1;
  // Names lie in one block of 32-byte fields, so entry 2 begins at byte 64. The comparison is
  // bounded by the same 32, which keeps it inside the field even when a name fills it without a
  // terminator. A change of the field width has to be made in both places.
  for (int i = 0; i < count && index < 0; ++i)
    if (std::strncmp(names + 32 * i, name.c_str(), 32) == 0) index = i;
  // Without this check a failed search would hand -1 to StoreVariable as a slot index.
  ASSERT_GE(index, 0) << name;
  // Building and storing are two runs in a fixed order: StoreVariable is given just the context
  // and the slot, so the value has to be in the context already, left there by the builder.
  ASSERT_EQ(engine.Run(value), kOk);
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return StoreVariable(c, index); }), kOk);
}

// Runs a table with the host-built variables stored before each case.
void RunIndexingCases(const Variables& variables, const auto& cases) {
  test::LangRun how;
  // The variables are captured by reference, which holds because the caller's list outlives the
  // RunLangCases call below. The hook receives the engine and the session of the case, so the
  // values go into the workspace that its text reads.
  how.setUp = [&variables](test::TestEngine& engine, test::OxeSession& session) {
    for (const auto& [name, value] : variables) SetVariable(engine, session, name, value);
  };
  // The cases come in as const auto&, so a plain array keeps its bound instead of decaying to a
  // pointer, and the runner can tell how many entries there are.
  test::RunLangCases(cases, how);
}

Build Row(std::vector<double> values) {
  // The length is taken before the vector is moved from. Written inside the call below,
  // values.size() could be evaluated after the move, as the order of arguments is unspecified.
  // Row({10, 20, 30}) becomes a 1x3 matrix.
  const int n = static_cast<int>(values.size());
  return test::Matrix(1, n, std::move(values));
}

// The shared reference of every subsystem: arrays are stored row by row, and
// a linear index runs along the rows.
TEST(Indexing, StorageOrderFromLiterals) {
  // [1 2; 3 4] is stored as 1 2 3 4, so a(2) is 2, where column order would give 3. With a single
  // index, end is the number of elements, here 4, and a(:) is a column whatever the shape of the
  // array.
  const test::LangCase cases[] = {
      {"a = [1 2; 3 4]; a(2)", "ans =\n         2\n"},
      {"a = [1 2; 3 4]; a(:)", "ans =\n         1\n         2\n         3\n         4\n"},
      {"a = [1 2; 3 4]; a(end)", "ans =\n         4\n"},
  };
  // The variable list is empty: each text makes its own values, so these cases don't depend on the
  // host's builders.
  RunIndexingCases({}, cases);
}

// Reading arrays, lists and cell arrays written as literals.
TEST(Indexing, ReadsOfLiterals) {
  // Picking from a vector keeps the vector's direction, for a list of positions as for a mask,
  // while a mask over a matrix gives a column. For the 3x3 matrix, matrixrow > matrixcol holds at
  // (2,1), (3,1) and (3,2), hence 4, 7 and 8. In a 2x3x4 array, z(2, :) is accepted and keeps the
  // third dimension, giving 1x3x4, but z(2, 3) is refused for its number of indices.
  const test::LangCase cases[] = {
      {"a = [10 20 30]; a([3 1])", "ans =\n        30        10\n"},
      {"a = [10; 20; 30]; a([3 1])", "ans =\n        30\n        10\n"},
      {"a = [10 20 30]; a(logical([1 0 1]))", "ans =\n        10        30\n"},
      {"a = [10; 20; 30]; a(logical([1 0 1]))", "ans =\n        10\n        30\n"},
      {"a = [1 2 3 4; 5 6 7 8; 9 10 11 12]; a(2, :)",
       "ans =\n         5         6         7         8\n"},
      {"a = [1 2 3 4; 5 6 7 8; 9 10 11 12]; a(:, [4 1])",
       "ans =\n         4         1\n         8         5\n        12         9\n"},
      {"a = []; a(:)", "ans =\n []\n"},
      {"a = [1 2 3; 4 5 6]; a(end)", "ans =\n         6\n"},
      {"a = [1 2 3; 4 5 6]; a(end, 1)", "ans =\n         4\n"},
      {"a = [1 2 3; 4 5 6]; a(1, end)", "ans =\n         3\n"},
      {"a = [1 2 3; 4 5 6]; a(a > 2)", "ans =\n         3\n         4\n         5\n         6\n"},
      {"a = [1 2 3; 4 5 6; 7 8 9]; a(matrixrow > matrixcol)",
       "ans =\n         4\n         7\n         8\n"},
      {"L = {1, 'a', 3}; L(:)", "ans =\n {1,'a',3}\n"},
      {"L = {1, 'a', 3}; L([1 2])", "ans =\n {1,'a'}\n"},
      {"L = {1, 'a', 3}; L([1; 2])", "ans =\n2x1 cell array\n"},
      {"L = {1, 'a', 3}; L{2, 1}", "ans =\na\n"},
      {"L = {1, 'a', 3}; L{2, 2}", "", kIndexOutOfRange, "for variable 'L'"},
      {"L = {1, 'a', 3}; L{end}", "ans =\n         3\n"},
      {"c = {1, 2, 3}; c{0}", "", kIndexOutOfRange, "Index out of range (0) for variable 'c'"},
      {"c = {1, 2, 3}; c{1.5}", "", 28, "Non-integer index for variable 'c'"},
      {"c = {1, 2, 3}; c{2}", "ans =\n         2\n"},
      {"c = {1, 2, 3}; c(2:3)", "ans =\n {2,3}\n"},
      {"x = 3; x{1}", "", 38, "Attempt to access to element 1 of non-list variable 'x'"},
      // Value sequences spread into concatenation and list literals.
      {"c = {1, 2, 3}; x = [c{:}]", "x =\n         1         2         3\n"},
      {"c = {10, 20, 30}; x = [c{2:3}]", "x =\n        20        30\n"},
      {"c = {1, 2, 3}; x = {c{:}, 4}", "x =\n {1,2,3,4}\n"},
      {"c = {1, [2 3]}; x = [0, c{2}, c{1}]", "x =\n         0         2         3         1\n"},
      {"c = {}; x = [c{:}]", "x =\n []\n"},
      {"a = [1 2 3]; x = [a(2:3), a(1)]", "x =\n         2         3         1\n"},
      // A for loop over a matrix reads its columns by index.
      {"for c = [1 2; 3 4], disp(c), end", "         1\n         3\n         2\n         4\n"},
      {"z = zeros(2, 2, 2); size(z(:, :, 2))", "ans =\n         2         2\n"},
      {"z = zeros(2, 3, 4); size(z(2, :))", "ans =\n         1         3         4\n"},
      {"z = zeros(2, 3, 4); z(2, 3)", "", 32, "Wrong number of indices for variable 'z'"},
      {"c = {1, 2; 3, 4}; c{1}", "ans =\n         1\n"},
      // subsref without a description: parentheses on arrays, braces on cells.
      {"subsref([1 2; 3 4], 2)", "ans =\n         2\n"},
      {"c = {1, 'two', 3}; subsref(c, 2)", "ans =\ntwo\n"},
      {"subsref([1 2 3], 4)", "", kIndexOutOfRange, "Index out of range"},
  };
  RunIndexingCases({}, cases);
}

TEST(Indexing, LinearIndicesRunInStorageOrder) {
  // The same 2x2 values as in the literal test, this time through the host's builder, whose data
  // is also given row by row. Both subscript forms have to meet: a(2, 1) is element (2 - 1) * 2 +
  // 1 = 3 of the storage, the same as a(3).
  const Variables vars = {{"a", test::Matrix(2, 2, {1, 2, 3, 4})}};
  const test::LangCase cases[] = {
      {"a(2)", "ans =\n         2\n"},
      {"a(3)", "ans =\n         3\n"},
      {"a(2, 1)", "ans =\n         3\n"},
      {"b = a(:)", "b =\n         1\n         2\n         3\n         4\n"},
  };
  RunIndexingCases(vars, cases);
}

TEST(Indexing, ArrayReads) {
  // r and k hold the same numbers as a row and as a column, so a result that loses the direction
  // of its source shows up in one of them. In the 3x4 matrix a, the element at (i, j) is 4 * (i -
  // 1) + j.
  const Variables vars = {
      {"a", test::Matrix(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
      {"r", Row({10, 20, 30})},
      {"k", test::Matrix(3, 1, {10, 20, 30})},
      {"t", test::Text("hello")},
      {"m", test::Matrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
  };
  // Each end takes the size of its own position: in a(end - 1, end - 2) they are 3 and 4, which
  // gives a(2, 2) = 6. The range 4:-3:1 visits columns 4 and 1, so the output columns follow the
  // order of the indices, not that of the matrix.
  const test::LangCase cases[] = {
      {"a(2, :)", "ans =\n         5         6         7         8\n"},
      {"a(:, 4)", "ans =\n         4\n         8\n        12\n"},
      {"a(end)", "ans =\n        12\n"},
      {"a(end, 1)", "ans =\n         9\n"},
      {"a(1, end)", "ans =\n         4\n"},
      {"a(end - 1, end - 2)", "ans =\n         6\n"},
      {"a(beginning, 2)", "ans =\n         2\n"},
      {"t(end)", "ans =\no\n"},
      {"r(end:-1:1)", "ans =\n        30        20        10\n"},
      {"k(end:-1:2)", "ans =\n        30\n        20\n"},
      {"t(2:4)", "ans =\nell\n"},
      {"t(t > 'k')", "ans =\nllo\n"},
      {"r(r > 15)", "ans =\n        20        30\n"},
      {"k(k > 15)", "ans =\n        20\n        30\n"},
      // A matrix mask selects in storage order and gives a column.
      {"a(a > 9)", "ans =\n        10\n        11\n        12\n"},
      {"a(2:3, 4:-3:1)", "ans =\n         8         5\n        12         9\n"},
      {"a(:, 2:3)", "ans =\n         2         3\n         6         7\n        10        11\n"},
      {"r(r ~= 20)", "ans =\n        10        30\n"},
      {"a(:, mod(1:4, 2) == 0)", "ans =\n         2         4\n         6         8\n        10        12\n"},
      {"m(matrixrow > matrixcol)", "ans =\n         4\n         7\n         8\n"},
      {"q = magic(3); q(matrixrow > matrixcol)", "ans =\n         3\n         4\n         9\n"},
      {"b = 1:5; b(b > 2)", "ans =\n         3         4         5\n"},
      {"b = 1:5; b(1:0)", "ans =\n []\n"},
      {"x = r(2); x", "x =\n        20\n"},
      {"r(1, 1, 1)", "ans =\n        10\n"},
      // matrixrow and matrixcol number the rows and columns of the indexed value.
      {"m(matrixrow, 2)", "ans =\n         2\n         5\n         8\n"},
      {"r(matrixcol)", "ans =\n        10        20        30\n"},
      {"s = 0; for i = 1:3, s = s + r(i); end, s", "s =\n        60\n"},
      // Globals are reached through the function table, locals through the frame.
      {"global g; g = 4:6; g(2)", "ans =\n         5\n"},
      {"function y = f()\nglobal g\ny = g(end);\nendfunction\nglobal g; g = 4:6; f()",
       "ans =\n         6\n"},
      {"function y = f(v)\ny = v(end - 1);\nendfunction\nf(7:9)", "ans =\n         8\n"},
  };
  RunIndexingCases(vars, cases);
}

// end counts the values already pushed for the index it belongs to, also
// inside a call or another index within that index.
TEST(Indexing, IndexKeywordsInEachPosition) {
  // The sizes differ on purpose in what end can mean: for the 2x3 matrix it is 6 as the sole
  // index, 2 as the first of two, 3 as the second and 1 as a third. The text has 8 characters, so
  // an end bound to the wrong value gives another result.
  const Variables vars = {
      {"a", test::Matrix(2, 3, {1, 2, 3, 4, 5, 6})},
      {"t", test::Text("abcdefgh")},
      {"c", test::CellOf({2, 2}, {test::Scalar(1), test::Scalar(2), test::Scalar(3),
                                  test::Scalar(4)})},
      {"s", test::StructOf({{"f", test::Scalar(7)}})},
  };
  // In a(t(end) - 'g', end) the inner end belongs to t, so 'h' - 'g' = 1, and the outer one is a's
  // 3 columns: a(1, 3) is 3. In t(g(1, end - 3)) the function call opens no index of its own, so
  // end is still t's 8, g returns 1 + 5 = 6 and the answer is 'f'. matrixrow is refused as the
  // second index, where matrixcol is accepted.
  const test::LangCase cases[] = {
      {"a(end)", "ans =\n         6\n"},
      {"a(end, 1)", "ans =\n         4\n"},
      {"a(1, end)", "ans =\n         3\n"},
      {"a(end, end)", "ans =\n         6\n"},
      {"a(2, end - 1)", "ans =\n         5\n"},
      {"a(end, :)", "ans =\n         4         5         6\n"},
      {"a(:, end)", "ans =\n         3\n         6\n"},
      {"a(1, 1, end)", "ans =\n         1\n"},
      {"a(beginning, beginning)", "ans =\n         1\n"},
      {"c{end}", "ans =\n         4\n"},
      {"c{end, 1}", "ans =\n         3\n"},
      {"c{1, end}", "ans =\n         2\n"},
      {"s(end).f", "ans =\n         7\n"},
      {"a(t(end) - 'g', end)", "ans =\n         3\n"},
      {"t(a(end) - 3)", "ans =\nc\n"},
      {"function y = g(p, q)\ny = p + q;\nendfunction\nt(g(1, end - 3))", "ans =\nf\n"},
      {"a(matrixrow, 1)", "ans =\n         1\n         4\n"},
      {"a(2, matrixcol)", "ans =\n         4         5         6\n"},
      // With one index, matrixcol has the shape of the indexed value.
      {"a(matrixcol)", "ans =\n         1         2         3\n         1         2         3\n"},
      {"x = (a=1)", "", kUnrecognizedToken, ""},
      {"x = end", "", kMisplacedEnd, ""},
      {"a(1, matrixrow)", "", kWrongIndex, ""},
  };
  RunIndexingCases(vars, cases);
}

TEST(Indexing, ArrayReadErrorsNameTheVariable) {
  const Variables vars = {
      {"a", Row({1, 2, 3})},
      {"c", test::CellOf({1, 2}, {test::Scalar(1), test::Scalar(2)})},
      {"x", test::Scalar(5)},
  };
  // Subscripts are checked against their own dimension: a(2, 1) fails on the single row although a
  // has three elements. Zero is quoted in the message, while for -1 the expected text has no
  // number. Parentheses around a turn it into a value without a name, so the message for (a)(4)
  // drops the variable. A scalar returned by a call still accepts the index 1.
  const test::LangCase cases[] = {
      {"a(4)", "", kIndexOutOfRange, "Index out of range (4) for variable 'a'"},
      {"a(0)", "", kIndexOutOfRange, "Index out of range (0) for variable 'a'"},
      {"a(2, 1)", "", kIndexOutOfRange, "Index out of range (2) for variable 'a'"},
      {"a(1.5)", "", 28, "Non-integer index for variable 'a'"},
      {"a(c)", "", 27, "Bad index type for variable 'a'"},
      {"a(1 + 2i)", "", 27, "Bad index type for variable 'a'"},
      {"a(-1)", "", kIndexOutOfRange, "Index out of range for variable 'a'"},
      {"c{0}", "", kIndexOutOfRange, "Index out of range (0) for variable 'c'"},
      {"c{1.5}", "", 28, "Non-integer index for variable 'c'"},
      {"c{3}", "", kIndexOutOfRange, "Index out of range (3) for variable 'c'"},
      {"x{1}", "", 38, "Attempt to access to element 1 of non-list variable 'x'"},
      {"x.f", "", 37, "Attempt to access field 'f' of non-struct variable 'x'"},
      // On a value, the plain messages.
      {"y = (a)(4)", "", kIndexOutOfRange, "Index out of range"},
      {"function y = f()\ny = 3;\nendfunction\nf(){1}", "", kWrongTypeBuiltin, "Wrong type"},
      {"function y = f()\ny = 3;\nendfunction\nf()(1)", "ans =\n         3\n"},
  };
  RunIndexingCases(vars, cases);
}

TEST(Indexing, ListsAndCellArrays) {
  // c2 lists its elements row by row, so c2{2} is 2 and c2{2, 1} is 3. col is a column of indices,
  // set against the ranges, which are rows.
  const Variables vars = {
      {"L", test::ListOf({test::Scalar(1), test::Text("ab"), test::Scalar(3)})},
      {"c", test::CellOf({1, 3}, {test::Scalar(10), test::Scalar(20), test::Scalar(30)})},
      {"c2", test::CellOf({2, 2}, {test::Scalar(1), test::Scalar(2), test::Scalar(3),
                                   test::Scalar(4)})},
      {"col", test::Matrix(2, 1, {1, 2})},
  };
  // A list takes two subscripts when one of them is 1, so L{2, 1} and L{1, 2} both reach the
  // second element, while L{2, 2} is out of range. c2{1, 3} must fail too, though counting along
  // the rows would land on the existing third element. When braces yield several values, the
  // earlier ones are shown bare and the last one becomes ans.
  const test::LangCase cases[] = {
      {"L{2}", "ans =\nab\n"},
      {"L{end}", "ans =\n         3\n"},
      {"L{2, 1}", "ans =\nab\n"},
      {"L{1, 2}", "ans =\nab\n"},
      {"L{2, 2}", "", kIndexOutOfRange, "for variable 'L'"},
      {"c{2}", "ans =\n        20\n"},
      {"c2{2, 1}", "ans =\n         3\n"},
      {"c2{2}", "ans =\n         2\n"},
      {"c2{end, end}", "ans =\n         4\n"},
      {"c2{3}", "ans =\n         3\n"},
      {"c(2:3)", "ans =\n {20,30}\n"},
      // A column of indices gives a cell array of its shape, a row a list.
      {"L(col)", "ans =\n2x1 cell array\n"},
      {"L(1:2)", "ans =\n {1,'ab'}\n"},
      {"c(col)", "ans =\n2x1 cell array\n"},
      {"L(2:3)", "ans =\n {'ab',3}\n"},
      {"L((1:3) ~= 2)", "ans =\n {1,3}\n"},
      {"L(end:-1:1)", "ans =\n {3,'ab',1}\n"},
      // Indices that go back more than once, found from one walk over the list.
      {"L([3 1 2 1 3])", "ans =\n {3,1,'ab',1,3}\n"},
      {"c([3 2 1 3])", "ans =\n {30,20,10,30}\n"},
      {"r = num2list(1:3000); r = r(end:-1:1); [r{1} r{2} r{2999} r{3000}]",
       "ans =\n      3000      2999         2         1\n"},
      {"L([3 1 4 1])", "", kIndexOutOfRange},
      {"c{2:3}", "        20\nans =\n        30\n"},
      {"c2{2, :}", "         3\nans =\n         4\n"},
      {"c2(2:-1:1, 1)", "ans =\n2x1 cell array\n"},
      {"c2{3, 1}", "", kIndexOutOfRange, "Index out of range (3) for variable 'c2'"},
      // A cell array's subscripts never wrap to another element.
      {"c2{1, 3}", "", kIndexOutOfRange, "Index out of range (3) for variable 'c2'"},
      {"L(:)", "ans =\n {1,'ab',3}\n"},
      {"c2(:, 1)", "ans =\n2x1 cell array\n"},
      {"c2(2, :)", "ans =\n1x2 cell array\n"},
      {"c(1)", "ans =\n {10}\n"},
      {"c2(4)", "ans =\n {4}\n"},
  };
  RunIndexingCases(vars, cases);
}

TEST(Indexing, Structures) {
  // name holds the text of a field name, so s.(name) has to read field g and not a field called
  // name. The last element of n.b is itself an array, which gives the chained cases something to
  // index after the braces.
  const Variables vars = {
      {"s", test::StructOf({{"f", test::Scalar(7)}, {"g", test::Text("gg")}})},
      {"sa", test::StructArrayOf({1, 3}, {{{"f", test::Scalar(1)}},
                                          {{"f", test::Scalar(2)}},
                                          {{"f", test::Scalar(3)}}})},
      {"name", test::Text("g")},
      {"n", test::StructOf({{"b", test::CellOf({1, 3}, {test::Scalar(1), test::Scalar(2),
                                                        Row({5, 6, 7})})}})},
  };
  // A single structure counts as an array of one element: s(1) and s(end) work and s(2) is out of
  // range. In a chain, end belongs to the part just before it, so in n.b{3}(end) it is the length
  // of 5 6 7, giving 7. In sa(sa(2).f).f the inner read yields 2, which then selects the element.
  // A sequence of several values can be displayed but not assigned to one variable, hence the
  // refusal of x = sa.f.
  const test::LangCase cases[] = {
      {"s.f", "ans =\n         7\n"},
      {"s.(name)", "ans =\ngg\n"},
      {"s.('f')", "ans =\n         7\n"},
      {"s.h", "", kUndefinedField, "Undefined structure field 'h'"},
      {"s(1).f", "ans =\n         7\n"},
      {"s(2)", "", kIndexOutOfRange, "Index out of range (2) for variable 's'"},
      {"s(end).g", "ans =\ngg\n"},
      {"sa(2).f", "ans =\n         2\n"},
      {"sa(end).f", "ans =\n         3\n"},
      {"sa(2:3).f", "         2\nans =\n         3\n"},
      {"sa(2).('f')", "ans =\n         2\n"},
      {"sa(2:3).('f')", "         2\nans =\n         3\n"},
      {"s(1).(name)", "ans =\ngg\n"},
      {"s(1).('h')", "", kUndefinedField, "Undefined structure field 'h'"},
      {"s(1).(3)", "", kWrongTypeBuiltin, ""},
      {"sa(sa(2).f).f", "ans =\n         2\n"},
      // A chain reaches its final part without copying the rest.
      {"n.b{3}(2)", "ans =\n         6\n"},
      {"n.b{3}(end)", "ans =\n         7\n"},
      {"n.b{end}(1, 2)", "ans =\n         6\n"},
      // Field values of a structure array and the elements of c{:} are value
      // sequences: one value each.
      {"sa.f", "         1\n         2\nans =\n         3\n"},
      {"x = sa.f", "", kFreeListAssignment},
      {"n.b{:}", "         1\n         2\nans =\n         5         6         7\n"},
      {"x = n.b{:}", "", kFreeListAssignment},
      {"sa(2)", "ans =\nf: 2\n"},
      {"sa(1, :)", "ans =\n1x3 struct array (1 field)\n"},
      {"n.b(2)", "ans =\n {2}\n"},
      // Reading leaves the variable as it was.
      {"s.f; s", "s =\nf: 7\ng: 'gg'\n"},
  };
  RunIndexingCases(vars, cases);
}

}  // namespace
}  // namespace oxe
