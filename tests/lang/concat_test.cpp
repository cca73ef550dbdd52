// Matrix and list literals, concatenation of arrays, cells and structures,
// and structmerge, as OXE text: what it prints and the status it ends with.
// The displays of matrices, lists and structures come through here too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

using Case = test::LangCase;

TEST(Concatenation, MatrixLiterals) {
  const Case cases[] = {
      {"A = [1 2; 3 4]", "A =\n         1         2\n         3         4\n"},
      {"A = [1, 2; 3, 4; 5, 6]", "A =\n         1         2\n         3         4\n         5         6\n"},
      {"A = [1; 2; 3]", "A =\n         1\n         2\n         3\n"},
      {"A = []", "A =\n []\n"},
      {"A = [[], []]", "A =\n []\n"},
      {"A = [1, 2i]", "A =\n       1                0 +      2j\n"},
      {"A = ['ab'; 'cd']", "A =\nab\ncd\n"},
      {"A = [single(1), 2]", "A =\n1x2 single array\n     1     2\n"},
      {"A = size([zeros(0, 3); ones(2, 3)])", "A =\n         2         3\n"},
      {"A = size([ones(2, 3), zeros(2, 0)])", "A =\n         2         3\n"},
      {"A = horzcat(), B = vertcat(), C = cat(3)", "A =\n []\nB =\n []\nC =\n []\n"},
      {"A = size(cat(3, [1 2; 3 4], [5 6; 7 8]))", "A =\n         2         2         2\n"},
      {"A = size(cat(4, [1 2; 3 4], [5 6; 7 8]))", "A =\n         2         2         1         2\n"},
      {"A = cat(3, [1 2; 3 4], [5 6; 7 8])",
       "A =\n2x2x2 array\n(:,:,1) =\n         1         2\n         3         4\n"
       "(:,:,2) =\n         5         6\n         7         8\n"},
      {"A = cat(1, [1 2], [3 4])", "A =\n         1         2\n         3         4\n"},
  };
  test::RunLangCases(cases);
}

// The first operand alone decides the class of the result, whatever its size.
TEST(Concatenation, TheFirstOperandDecidesTheClass) {
  const Case cases[] = {
      {"A = [int8(100), 300]", "A =\n1x2 int8 array\n  100   44\n"},
      {"A = [300, int8(100)]", "A =\n       300       100\n"},
      {"A = ['a', 66]", "A =\naB\n"},
      {"A = [65, 'bc']", "A =\n        65        98        99\n"},
      {"A = [[], 'abc']", "A =\n        97        98        99\n"},
      {"A = ['', 'abc']", "A =\nabc\n"},
      {"A = [true, 2]", "A =\n T T\n"},
      {"A = [int8(1); uint8(200)]", "A =\n2x1 int8 array\n    1\n  -56\n"},
      {"A = [uint8(1), 2.7, -1]", "A =\n1x3 uint8 array\n   1   2 255\n"},
  };
  test::RunLangCases(cases);
}

// Operands already of the result's class are copied as they lie, those of
// another converted element by element, in every shape of join: rows of
// several operands side by side, pages, empty operands passed over, a
// complex result with real operands; and long joins built one piece at a
// time.
TEST(Concatenation, OperandsOfTheResultsClassAndOthers) {
  const Case cases[] = {
      {"A = [int16([1 2; 3 4]), int16([5; 6]), [7 8; 9 10], int16(zeros(2, 0)), int16([11 12 13; 14 15 16])]",
       "A =\n2x8 int16 array\n      1      2      5      7      8     11     12     13\n"
       "      3      4      6      9     10     14     15     16\n"},
      {"A = [['ab'; 'cd'], ['e'; 'f'], [71; 72], ['ijk'; 'lmn']]", "A =\nabeGijk\ncdfHlmn\n"},
      {"A = cat(3, uint8([1 2; 3 4]), uint8([5 6; 7 8]), [9 10; 11 12]); A(:, :, 3), A(2, 1, 2)",
       "ans =\n2x2 uint8 array\n   9  10\n  11  12\nans =\n   7uint8\n"},
      {"A = [single([1.5 2]), single(3), 4]; class(A), double(A)",
       "ans =\nsingle\nans =\n       1.5         2         3         4\n"},
      {"A = [true false; false true]; B = [A, A, [1; 0]], class(B)",
       "B =\n T F T F T\n F T F T F\nans =\nlogical\n"},
      {"A = [[1 2; 3 4], [5; 6]], B = [[1 2], [3i 4]]",
       "A =\n         1         2         5\n         3         4         6\n"
       "B =\n       1                2                0 +      3j       4         \n"},
      {"A = cat(3, [1 2; 3 4], [5 6; 7 8]); B = cat(3, A, A); size(B), B(:, :, 4)",
       "ans =\n         2         2         4\nans =\n         5         6\n         7         8\n"},
      {"s = ''; for k = 1:300, s = [s sprintf('%d,', k)]; end, length(s), s(end-7:end)",
       "ans =\n      1092\nans =\n299,300,\n"},
      {"x = []; for k = 1:500, x = [x k]; end, [numel(x) sum(x) x(end)]",
       "ans =\n       500    125250       500\n"},
  };
  test::RunLangCases(cases);
}

TEST(Concatenation, ListsAndCells) {
  const Case cases[] = {
      {"L = {1, 'ab'}", "L =\n {1,'ab'}\n"},
      {"L = {}", "L =\n {}\n"},
      {"L = [{1, 2}, {3}]", "L =\n1x3 cell array\n"},
      {"L = [{}, {}]", "L =\n {}\n"},
      {"L = {1; 2}", "L =\n2x1 cell array\n"},
      {"L = size([{1, 2}; {3, 4}])", "L =\n         2         2\n"},
      {"L = horzcat({1})", "L =\n {1}\n"},
      {"L = numel([{1, 2}, {3}, cell(1, 2)])", "L =\n         5\n"},
  };
  test::RunLangCases(cases);
}

// Joins of structure arrays whose operands differ in fields, field order
// and shape: every element of the result holds the union of the fields (the
// last operand's first) with its own values or [], in the result's storage
// order; a join grown one element at a time keeps every element's values.
TEST(Concatenation, StructureArraysOfDifferingFields) {
  const Case cases[] = {
      {"s1 = {a=1, b=2}; s2 = {b=3, a=4}; S = [s1, s2]; S(1), S(2)",
       "ans =\nb: 2\na: 1\nans =\nb: 3\na: 4\n"},
      {"S = [{a=1, b=2}, {a=3, b=4}]; t = {c='x'}; T = [S, t]; size(T), T(1), T(3)",
       "ans =\n         1         3\nans =\nc: []\na: 1\nb: 2\nans =\nc: 'x'\na: []\nb: []\n"},
      {"S = [{a=1}; {a=2}]; T = [S; {b={1, 'q'}}]; size(T), T(2), T(3)",
       "ans =\n         3         1\nans =\nb: []\na: 2\nans =\nb: list\na: []\n"},
      {"S = [{a=1, b=2}, {a=3, b=4}]; T = [S'; {b=5, a=6}]; size(T), T(2), T(3)",
       "ans =\n         3         1\nans =\nb: 4\na: 3\nans =\nb: 5\na: 6\n"},
      {"s = {a=1}; T = [[s, {a=2}]; [{a=3}, {a=4}]]; size(T), T(2, 1).a, T(1, 2).a, T(2, 2).a",
       "ans =\n         2         2\nans =\n         3\nans =\n         2\nans =\n         4\n"},
      {"s = {a=1}; T = cat(3, s, {b=2}); size(T), T(2)",
       "ans =\n         1         1         2\nans =\nb: 2\na: []\n"},
      {"s = {a=1}; T = [s; s; s; s]; T(4).a = 9; size(T), T(4), T(1)",
       "ans =\n         4         1\nans =\na: 9\nans =\na: 1\n"},
      // Values of any kind are copied whole.
      {"u = {a={p=1, q='r'}}; T = [u, {a=[1 2 3]}]; T(1).a, T(2).a",
       "ans =\np: 1\nq: 'r'\nans =\n         1         2         3\n"},
      // A structure without fields is an element without fields.
      {"e = struct(); T = [e, {b=1}]; size(T), T(1)", "ans =\n         1         2\nans =\nb: []\n"},
      {"T = [struct(), struct()]", "T =\n (empty struct)\n"},
      // Grown one element at a time: every element keeps its values.
      {"u = {a=0}; for i = 1:200, u = [u, {a=i, b=-i}]; end; size(u), u(1), u(137), u(201)",
       "ans =\n         1       201\nans =\na: 0\nb: []\nans =\na: 136\nb: -136\n"
       "ans =\na: 200\nb: -200\n"},
      {"u = struct('a', 3); for i = 1:300, u = [u; struct('a', i)]; end; size(u), u(300).a, u(1).a",
       "ans =\n       301         1\nans =\n       299\nans =\n         3\n"},
      {"S = [{a=1}, {a=2}]; T = [S; {a=3}]", "", kIncompatibleSize, "Incompatible size"},
      {"T = [{a=1}, 1]", "", kWrongTypeBuiltin, "Wrong type"},
      {"T = [1, {a=1}]", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

TEST(Concatenation, StructuresAndNamedLists) {
  const Case cases[] = {
      {"s = {a=1, b='x'}", "s =\na: 1\nb: 'x'\n"},
      // Named items keep their source order.
      {"s = {b=1, a=2}", "s =\nb: 1\na: 2\n"},
      {"s1 = {a=1, b=2}; s2 = {b=3, c=4}; S = [s1, s2]", "S =\n1x2 struct array (3 fields)\n"},
      // The union of the fields: the last operand's first, then the new
      // ones of the operand before it; a missing field holds [].
      {"s1 = {a=1, b=2}; s2 = {b=3, c=4}; S = [s1, s2]; S(1), S(2)",
       "ans =\nb: 2\nc: []\na: 1\nans =\nb: 3\nc: 4\na: []\n"},
      {"s1 = {a=1}; s2 = {b=2}; s3 = {c=3, a=4}; S = [s1; s2; s3]; S(2)", "ans =\nc: []\na: []\nb: 2\n"},
      {"s1 = {a=1, b=2}; S = [s1; s1; s1]; size(S)", "ans =\n         3         1\n"},
      {"s1 = {a=1}; S = [s1, s1]; T = [S, s1], isempty(T)",
       "T =\n1x3 struct array (1 field)\nans =\nfalse\n"},
      // structmerge: the first's fields in order, the second's values where
      // it has them, then the second's other fields.
      {"s1 = {a=1, b=2}; s2 = {b=3, c=4}; T = structmerge(s1, s2)", "T =\na: 1\nb: 3\nc: 4\n"},
      {"s1 = {a=1, b=2}; s2 = {b=3, c=4}; T = structmerge(s2, s1)", "T =\nb: 2\nc: 4\na: 1\n"},
      {"s = {a=1, b=2}; T = structmerge([s; s], {b=9}); size(T)", "ans =\n         2         1\n"},
      {"s = {a=1, b=2}; T = structmerge([s; {a=3, b=4}], {b=9}); T(2)", "ans =\na: 3\nb: 9\n"},
      {"t = {c=1}; T = structmerge(t, [{a=1}, {a=2}]); size(T), T(2)",
       "ans =\n         1         2\nans =\nc: 1\na: 2\n"},
      {"s = {a=1}; T = structmerge([s, s], [s; s])", "", kIncompatibleSize, "Incompatible size"},
      {"T = structmerge(1, {a=1})", "", kWrongTypeBuiltin, "Wrong type"},
      // A literal that mixes plain and named items, wherever the plain one
      // stands.
      {"x = {1, a=2}", "", kNamedArgNotAccepted, "Named argument not accepted"},
      {"x = {a=1, 2}", "", kNamedArgNotAccepted, "Named argument not accepted"},
      {"x = {a=1, 2, b=3}", "", kNamedArgNotAccepted, "Named argument not accepted"},
  };
  test::RunLangCases(cases);
}

// The displays of matrices, lists, cells and structures, reached through
// the literals.
TEST(Concatenation, DisplaysOfLiterals) {
  const Case cases[] = {
      {"x = [1.5 2]", "x =\n       1.5         2\n"},
      {"x = [NaN Inf 0-Inf]", "x =\n       nan       inf      -inf\n"},
      {"x = int16([0-300 7])", "x =\n1x2 int16 array\n   -300      7\n"},
      {"x = {1, 'ab', [1 2 3]}", "x =\n {1,'ab',real 1x3}\n"},
      {"x = {{a=1}, cell(2), {}, {1}}", "x =\n {struct,2x2 cell array,{},list}\n"},
      {"x = {int8(5), single(2.5), false, 'abc', [1 2; 3 4]}",
       "x =\n {5int8,2.5single,false,'abc',real 2x2}\n"},
      {"x = [{1, 2}; {3, 4}]", "x =\n2x2 cell array\n"},
      {"s = {m=[1 2; 3 4], s={x=1}, t='hi', e=[], n=0-0.5, c=0-1i}",
       "s =\nm: real 2x2\ns: struct\nt: 'hi'\ne: []\nn: -0.5\nc: 0-1j\n"},
  };
  test::RunLangCases(cases);
}

TEST(Concatenation, Refusals) {
  const Case cases[] = {
      {"x = [ones(2), 1]", "", kIncompatibleSize, "Incompatible size"},
      {"x = [1; [1 2]]", "", kIncompatibleSize, "Incompatible size"},
      {"x = [{1}; {1, 2}]", "", kIncompatibleSize, "Incompatible size"},
      {"x = [1, {2}]", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = [{1}, 2]", "", kWrongTypeBuiltin, "Wrong type"},
      {"s = {a=1}; x = [s, 1]", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = cat(0, 1, 2)", "", kBadDim, "Bad dimension"},
      {"x = cat(17, 1)", "", kBadDim, "Bad dimension"},
      {"x = cat(1.5, 1, 2)", "", kNonIntArg, "Non-integer argument"},
  };
  test::RunLangCases(cases);
}

// The numbers 0 to n - 1 as literal text, `perRow` to a row: ',' between
// the numbers of a row, `rowSeparator` between rows.
std::string Numbers(int n, int perRow, const char* rowSeparator) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += i % perRow == 0 ? rowSeparator : ",";
    text += std::to_string(i);
  }
  return text;
}

std::string Repeated(const std::string& piece, int n, const char* separator) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += separator;
    text += piece;
  }
  return text;
}

// A literal's values are counted in 16-bit operands: a longer row is joined
// in several concatenations (nothing lost, the first value still decides
// the class), a longer list or argument list is too large to compile. Rows
// are joined one at a time to the rows before them, which stay where they
// lie, so that a literal of many rows costs time in proportion to them.
TEST(Concatenation, LongLiterals) {
  struct LongCase {
    std::string text;
    std::string out;
    int status = kOk;
    const char* err = "";
  };
  const LongCase cases[] = {
      {"x = [" + Repeated("1", 65538, ",") + "]; disp(numel(x))", "     65538\n"},
      {"x = [" + Numbers(70000, 70000, "") + "]; disp(size(x)), disp(isequal(x, 0:69999))",
       "         1     70000\ntrue\n"},
      {"x = [" + Numbers(100000, 1, ";") + "]; disp(size(x)), disp(isequal(x, (0:99999)'))",
       "    100000         1\ntrue\n"},
      // Rows on lines of their own.
      {"x = [" + Numbers(100000, 1, "\n") + "]; disp(size(x)), disp(isequal(x, (0:99999)'))",
       "    100000         1\ntrue\n"},
      {"x = [" + Numbers(80000, 2, ";") + "];\n"
       "disp(size(x)), disp(isequal(x(:, 1)', 0:2:79998) && isequal(x(:, 2)', 1:2:79999))",
       "     40000         2\ntrue\n"},
      {"x = [int8(1), " + Repeated("300", 40000, ",") + "]; disp(class(x)), disp(numel(x)), disp(x(end))",
       "int8\n     40001\n   44int8\n"},
      {"x = [" + Repeated("'a'", 40000, ",") + "]; disp(class(x)), disp(numel(x))",
       "char\n     40000\n"},
      {"x = {" + Repeated("1", 40000, ";") + "}; disp(size(x))", "     40000         1\n"},
      {"x = {" + Numbers(80000, 2, ";") + "}; disp(size(x)), disp(x{end, 1})",
       "     40000         2\n     79998\n"},
      // Many operands in one call.
      {"x = vertcat(" + Repeated("{1}", 30000, ",") + "); disp(size(x))", "     30000         1\n"},
      {"x = vertcat(" + Repeated("1", 30000, ",") + "); disp(size(x))", "     30000         1\n"},
      // Values of a sequence are counted when it is expanded: as many as a
      // call's 16-bit count holds, or too many.
      {"c = num2cell(1:40000); x = [c{:}]; disp(size(x))", "         1     40000\n"},
      {"c = num2cell(1:32767); x = vertcat(c{:}); disp(size(x))", "     32767         1\n"},
      {"c = num2cell(1:40000); x = vertcat(c{:})", "", kTooManyArgin, "Too many input arguments"},
      {"x = {" + Repeated("1", 40000, ",") + "}", "", kExprTooLarge, "Expression too large"},
      {"x = horzcat(" + Repeated("1", 40000, ",") + ")", "", kExprTooLarge, "Expression too large"},
      {"y = 1; x = y(" + Repeated("1", 40000, ",") + ")", "", kExprTooLarge, "Expression too large"},
      {"s = ['{', repmat('1,', 1, 39999), '1}'];\n"
       "try, eval(['x = ', s]), catch e, disp(e.identifier), end",
       "OXE:exprTooLarge\n"},
  };
  for (const LongCase& c : cases) {
    const Case one[] = {{c.text.c_str(), c.out.c_str(), c.status, c.err}};
    test::RunLangCases(one);
  }
}

}  // namespace
}  // namespace oxe
