// The loop's fast paths of indexing, elements, fields and growth at the end
// of values beside the general path: every table runs twice, once as the
// loop runs it (ranges read where the elements lie, indexing done in one
// step, elements and fields inside scalar runs, appends in the variables'
// cells, shapes answered where the value lies) and once with the fast paths
// and the scalar runs off, every instruction taking the general path; both
// must write the same text and end with the same status. Cases near the
// edge of each fast path (a subscript out of range inside a replayed loop,
// a vector that is no vector, a value of another kind, a variable
// reassigned between appends) check that it hands over to the general path
// at the right place. A break inside a join or a shape question is polled
// in fast_paths_test.cpp, beside the other polled runs.
#include <gtest/gtest.h>

#include "engine/code/builtin_table.h"
#include "engine/status.h"
#include "fast_path_functions.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/stand_ins.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;
using test::TestEngine;

constexpr int kIncompatibleAssignment = 42;

// A range as the only subscript of a real matrix, v(lo:hi), read where the
// elements lie: bounds of literals, variables with a literal added and
// end, a row, a column and a matrix (whose elements a row takes in order),
// and what the read leaves to the instructions: an empty range, a bound
// that is no whole number or falls outside, other classes, two subscripts.
TEST(FastPaths, RangesOfARealMatrixRead) {
  const Case cases[] = {
      {"v = [1 2 3 4]; a = v(2:3), b = v(3:2), k = 2; d = v(k:k+1), e = v(end-1:end), f = v(1:end-1), g = v(2:3.5)",
       "a =\n         2         3\nb =\n []\nd =\n         2         3\ne =\n         3         4\n"
       "f =\n         1         2         3\ng =\n         2         3\n"},
      {"c = [1; 2; 3; 4]; a = c(2:3), m = [1 2; 3 4; 5 6]; b = m(2:5), z = m(1:2, 1)",
       "a =\n         2\n         3\nb =\n         2         3         4         5\nz =\n         1\n         3\n"},
      {"v = int8([1 2 3 4]); a = v(2:3), w = [true false true]; b = w(1:2), s = 'hello'; t = s(2:4), "
       "u = [1+2i 3 4]; y = u(1:2)",
       "a =\n1x2 int8 array\n    2    3\nb =\n T F\nt =\nell\ny =\n       1 +      2j       3         \n"},
      {"v = 1:10; s = 0; for k = 1:8, w = v(k:k+2); s = s + w(3); end, s", "s =\n        52\n"},
      {"v = [1 2 3 4]; x = v(2.5:3.5)", "", kNonIntegerIndex, "Non-integer index for variable 'v'"},
      {"v = [1 2 3 4]; x = v(0:2)", "", kIndexOutOfRange, "Index out of range (0) for variable 'v'"},
      {"v = [1 2 3 4]; x = v(3:5)", "", kIndexOutOfRange, "Index out of range (5) for variable 'v'"},
      {"v = [1 2 3 4]; x = v(NaN:2)", "x =\n []\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A whole row or column of a real matrix, a(i, :) and a(:, j), read where
// the elements lie: from a matrix, a row and a column (one element, a
// scalar), the row by `end` and by a variable with a literal added, inside
// a replayed loop; and what the read leaves to the instructions: a
// subscript out of range or no whole number, an empty matrix, other
// classes, a column by `end`, an array of more dimensions.
TEST(FastPaths, RowsAndColumnsOfARealMatrixRead) {
  const Case cases[] = {
      {"m = [1 2 3; 4 5 6]; a = m(2, :), b = m(:, 3), c = m(end, :), k = 1; d = m(k + 1, :), e = m(:, k)",
       "a =\n         4         5         6\nb =\n         3\n         6\nc =\n         4         5         6\n"
       "d =\n         4         5         6\ne =\n         1\n         4\n"},
      {"v = [7 8 9]; a = v(1, :), b = v(:, 2), c = [7; 8; 9]; d = c(3, :), e = c(:, 1)",
       "a =\n         7         8         9\nb =\n         8\nd =\n         9\ne =\n         7\n         8\n         9\n"},
      {"m = magic(4); s = 0; for k = 1:4, r = m(k, :); c = m(:, k); s = s + r(2) * c(3); end, s", "s =\n       305\n"},
      {"m = [1 2; 3 4]; x = m(3, :)", "", kIndexOutOfRange, "Index out of range (3) for variable 'm'"},
      {"m = [1 2; 3 4]; x = m(:, 0)", "", kIndexOutOfRange, "Index out of range (0) for variable 'm'"},
      {"m = [1 2; 3 4]; x = m(1.5, :)", "", kNonIntegerIndex, "Non-integer index for variable 'm'"},
      {"m = zeros(0, 3); x = m(:, 2), n = zeros(2, 0); y = n(1, :)", "x =\n []\ny =\n []\n"},
      {"s = ['ab'; 'cd']; a = s(2, :), t = [true false; false true]; b = t(:, 1), i = int16([1 2; 3 4]); c = i(2, :), "
       "z = [1+2i 3; 4 5]; d = z(:, 1)",
       "a =\ncd\nb =\n T\n F\nc =\n1x2 int16 array\n      3      4\nd =\n       1 +      2j\n       4         \n"},
      {"m = [1 2 3; 4 5 6]; x = m(:, end), a = zeros(2, 3, 2); a(2, 3, 2) = 5; y = a(2, :)",
       "x =\n         3\n         6\ny =\n1x3x2 array\n(:,:,1) =\n         0         0         0\n(:,:,2) =\n         0         0         5\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Subscripts computed by operators or calls (x(2*k), x(idx(j))), which no
// one-step indexing takes, read and assigned in a loop the instructions run
// beside a one-step indexing at the next place: the same elements either
// way, pass after pass.
TEST(FastPaths, ComputedSubscriptsBesideOneStepIndexing) {
  const Case cases[] = {
      {"x = 1:10; s = 0; for i = 1:5, w = 'a'; s = s + x(2*i) + x(i); x(2*i) = -x(2*i); x(i) = x(i) + 1; end, s, x",
       "s =\n        33\nx =\n         2        -1         4        -3         6        -6         7        -8         9       -10\n"},
      {"m = magic(4); p = [4 3 2 1]; t = 0; for j = 1:4, w = 'a'; t = t + m(p(j), j) + m(j, p(j)); end, t",
       "t =\n        68\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A stand-in in the colon's slot is called where the loop read the range's
// elements without making it.
TEST(FastPaths, RangesGivenAStandInAreCalled) {
  TestEngine engine;
  test::OxeSession session(engine);
  const test::CountedStandIn standIn(BuiltinFamily::colon);
  const test::OxeOutcome run = session.Run("v = 1:10; s = 0; for k = 1:8, w = v(k:k+2); s = s + w(3); end, s");
  EXPECT_EQ(run.out, "s =\n        52\n");
  EXPECT_EQ(standIn.calls(), 9);  // 1:10 and the eight ranges
}

TEST(FastPaths, ElementsReadAndWritten) {
  const Case cases[] = {
      {"a = [10 20 30]; s = 0; for i = 1:3, s = s + a(i); end, s", "s =\n        60\n"},
      // A subscript out of range inside a replayed loop: the statement
      // that meets it has changed nothing.
      {"a = [10 20 30]; s = 0; try, for i = 1:5, s = s + a(i); end, catch e, disp(e.message), end, s",
       "Index out of range (4) for variable 'a'\ns =\n        60\n"},
      {"a = [1 2; 3 4; 5 6]; s = 0; for i = 1:3, for j = 1:2, s = s + a(i, j) * i; end, end, s",
       "s =\n        50\n"},
      {"a = [1 2 3]; x = a(2.5)", "", kNonIntegerIndex, "Non-integer index for variable 'a'"},
      {"a = [1 2 3]; x = a(0)", "", kIndexOutOfRange, "Index out of range (0) for variable 'a'"},
      {"a = [1 2 3]; x = a(end), y = a(end - 1)", "x =\n         3\ny =\n         2\n"},
      {"a = zeros(1, 4); for i = 1:4, a(i) = i * i; end, a", "a =\n         1         4         9        16\n"},
      {"a = zeros(2, 3); for i = 1:2, for j = 1:3, a(i, j) = 10 * i + j; end, end, a",
       "a =\n        11        12        13\n        21        22        23\n"},
      {"a = 1:5; for i = 2:5, a(i) = a(i - 1) + a(i); end, a",
       "a =\n         1         3         6        10        15\n"},
      // A scalar variable indexed as a matrix.
      {"s = 4; t = 0; for i = 1:3, t = t + s(1); end, t", "t =\n        12\n"},
      {"a = [1 2 3]; b = a; b(2) = 0; a, b", "a =\n         1         2         3\nb =\n         1         0         3\n"},
      // Growth beyond the end fills with zeros: the general path.
      {"a = [1 2 3]; a(6) = 9", "a =\n         1         2         3         0         0         9\n"},
      // A variable with a literal added or taken away, in loops the tier
      // leaves to the instructions (they read a cell), read and written,
      // and the subscripts that follow other arithmetic or fail.
      {"a = 1:6; c = {0}; s = 0; for i = 1:5, s = s * 10 + a(i + 1) - a(i) + c{1}; end, s", "s =\n     11111\n"},
      {"a = 1:6; c = {0}; for i = 5:-1:1, a(i + 1) = a(i) * 2 + c{1}; end, a",
       "a =\n         1         2         4         6         8        10\n"},
      {"a = 10:10:100; c = {0}; s = 0; for i = 3:10, s = s + a(i - 2) + a(i - 1 + c{1}) + a(i - 1 * 2); end, s",
       "s =\n      1160\n"},
      {"c = {5, 6, 7}; s = 0; for k = 1:2, s = s * 10 + c{k + 1}; end, s", "s =\n        67\n"},
      {"a = [1 2; 3 4]; i = 1; x = a(i + 1, i), a(i, i + 1) = 9",
       "x =\n         3\na =\n         1         9\n         3         4\n"},
      {"a = [1 2 3]; c = {0}; s = 0; for i = 1:3, s = s + a(i + 1) + c{1}; end, s", "", kIndexOutOfRange,
       "Index out of range (4) for variable 'a'"},
      {"a = [1 2 3]; i = 1; x = a(i - 1)", "", kIndexOutOfRange, "Index out of range (0) for variable 'a'"},
      {"a = [1 2 3]; i = 1.5; x = a(i + 1)", "", kNonIntegerIndex, "Non-integer index for variable 'a'"},
      {"a = [1 2 3]; i = int8(1); x = a(i + 1)", "x =\n         2\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// a(k), one subscript read from a real matrix, done as one step outside
// the tier (at the top, in a function's frame, in a loop that calls a
// function with a frame): every other class, shape and subscript, and
// every failure, as the instructions make them.
TEST(FastPaths, ElementsReadInOneStepOutsideTheTier) {
  const Case cases[] = {
      {"v = [4 5 6]; k = 3; y = nth(v, k), z = nth(v', 1)", "y =\n       645\nz =\n       445\n"},
      {"v = [4 5 6]; s = 0; for i = 1:3, s = s + nth(v, i) + v(i); end, s", "s =\n      1650\n"},
      {"a = [1 2; 3 4]; x = a(3), y = a(4)", "x =\n         3\ny =\n         4\n"},
      {"c = 'abc'; w = c(2), d = int8([1 2 3]); e = d(3)", "w =\nb\ne =\n    3int8\n"},
      {"f = [1 2i]; g = f(2), h = [true false]; q = h(1)", "g =\n       0 +      2j\nq =\ntrue\n"},
      {"t = 7; u = t(1), s.a = 1; x = s(1), c = {1, 2}; y = c(2)", "u =\n         7\nx =\na: 1\ny =\n {2}\n"},
      {"b = [5 6]; k = int8(2); x = b(k), k = 2 + 0i; y = b(k), k = [1 2]; z = b(k)",
       "x =\n         6\ny =\n         6\nz =\n         5         6\n"},
      {"global G; G = [4 5 6]; x = G(2)", "x =\n         5\n"},
      {"k = true; b = [5 6 7]; z = b(k)", "", kSelectionSize, "Incompatible size of selection array for variable 'b'"},
      {"m = zeros(1, 0); x = m(1)", "", kIndexOutOfRange, "Index out of range (1) for variable 'm'"},
      {"b = [5 6]; x = b(3)", "", kIndexOutOfRange, "Index out of range (3) for variable 'b'"},
      {"b = [5 6]; k = NaN; x = b(k)", "", kIndexOutOfRange, "Index out of range for variable 'b'"},
      {"b = [5 6]; k = 1e20; x = b(k)", "", kIndexOutOfRange, "Index out of range for variable 'b'"},
      {"b = [5 6]; k = -1; x = b(k)", "", kIndexOutOfRange, "Index out of range for variable 'b'"},
      {"b = [5 6]; k = 1.5; x = b(k)", "", kNonIntegerIndex, "Non-integer index for variable 'b'"},
      {"y = nth([4 5 6], 4)", "", kIndexOutOfRange, "Index out of range (4) for variable 'v' (nth;2)"},
      // The element stored by the store after the read: into a variable
      // with no value yet, one holding a real scalar, a matrix, a text or a
      // global's link, and into the matrix read itself.
      {"v = [4 5 6]; y = 1; y = v(2), z = 1:3; z = v(3), t = 'ab'; t = v(1)",
       "y =\n         5\nz =\n         6\nt =\n         4\n"},
      {"v = [4 5 6]; v = v(2), w = [7 8]; for k = 1:2, w = w(1); end, w", "v =\n         5\nw =\n         7\n"},
      {"global g; g = [1 2]; v = [4 5 6]; g = v(3); bump(); g", "g =\n         7\n"},
      {"v = [4 5 6]; s = 0; for i = 1:3, y = v(i); s = s + y * 10 ^ i; end, s, y",
       "s =\n      6540\ny =\n         6\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

TEST(FastPaths, ArraysGrowAtTheirEnd) {
  const Case cases[] = {
      {"x = []; for i = 1:5, x(end + 1) = i; end, x", "x =\n         1         2         3         4         5\n"},
      {"x = [7; 8]; for i = 1:2, x(end + 1) = i; end, x", "x =\n         7\n         8\n         1\n         2\n"},
      {"x = [7; 8]; x(end + 1, 1) = 9; x", "x =\n         7\n         8\n         9\n"},
      {"x = zeros(0, 3); x(end + 1) = 5; x", "x =\n         5\n"},
      // A matrix is no vector.
      {"m = ones(2); m(end + 1) = 5", "", kIndexOutOfRange, "Index out of range (5) for variable 'm'"},
      {"x = 1:3; y = x; for i = 1:3, y(end + 1) = i; end, x, y",
       "x =\n         1         2         3\ny =\n         1         2         3         1         2         3\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

TEST(FastPaths, FieldsReadAndWritten) {
  const Case cases[] = {
      {"t.f = 1; t.g = 2; for i = 1:3, t.f = t.f + t.g; end, t.f", "ans =\n         7\n"},
      {"t.f = 1; t.f = 'text'; t.f", "ans =\ntext\n"},
      {"t.f = 1; x = t.h", "", kUndefinedField, "Undefined structure field 'h'"},
      {"t.f = 1; t.h = 5; t", "t =\nf: 1\nh: 5\n"},
      // Elements and ranges of a real matrix a field holds; other values,
      // and the subscripts, fields and arrays the read leaves to the
      // instructions.
      {"s.a = [10 20 30]; s.b = 'xy'; x = s.a(2), y = s.a(end), z = s.a(2:end), w = s.a(end-1:end)",
       "x =\n        20\ny =\n        30\nz =\n        20        30\nw =\n        20        30\n"},
      {"s.a = [1 2; 3 4]; x = s.a(2, 1), y = s.a(3), z = s.a(end, end)",
       "x =\n         3\ny =\n         3\nz =\n         4\n"},
      {"s.a = [10 20 30]; t = 0; for k = 1:3000, t = t + s.a(mod(k, 3) + 1); end, t", "t =\n     60000\n"},
      {"s.a = {1, 2}; x = s.a(2), s.a = 'hello'; y = s.a(2:3)", "x =\n {2}\ny =\nel\n"},
      {"s.a = [10 20 30]; x = s.a(4)", "", kIndexOutOfRange, "Index out of range (4) for variable 's'"},
      {"s.a = [10 20 30]; x = s.a(1.5)", "", kNonIntegerIndex, "Non-integer index for variable 's'"},
      {"s.a = [10 20 30]; x = s.c(1)", "", kUndefinedField, "Undefined structure field 'c'"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// c{i} read from a list or a cell array, by a literal, a variable or end:
// values of every kind, copies the reader may change, and the subscripts
// the step leaves to the instructions (past the end, not whole, a logical,
// an empty container, a value that is no list) failing as they fail there.
TEST(FastPaths, ElementsOfListsAndCellArraysRead) {
  const Case cases[] = {
      {"c = {1, 'ab', {2, 3}, int8(4), [5 6], struct('f', 7)}; for k = 1:6, x = c{k}; disp(class(x)), end",
       "double\nchar\nlist\nint8\ndouble\nstruct\n"},
      {"c = {1, 'ab', {2, 3}}; x = c{end}; disp(x{2}), y = c{end - 1}", "         3\ny =\nab\n"},
      {"c = {1, 2; 3, 4}; s = 0; for k = 1:4, s = s * 10 + c{k}; end, s", "s =\n      1234\n"},
      {"c = {10, 20, 30}; s = 0; for k = 1:3000, j = mod(k, 3) + 1; s = s + c{j}; end, s", "s =\n     60000\n"},
      // A cell array's elements near its start and past it (walked to, or
      // found from what is remembered of it), and past its end.
      {"c = num2cell(1:20); s = 0; for k = [1 5 8 9 20 3], s = s * 2 + c{k}; end, s", "s =\n       255\n"},
      {"c = cell(2, 2); c{4} = 7; y = c{4}, z = c{5}", "y =\n         7\n", kIndexOutOfRange,
       "Index out of range (5) for variable 'c'"},
      {"c = {[1 2 3]}; x = c{1}; x(1) = 9; c{1}, x",
       "ans =\n         1         2         3\nx =\n         9         2         3\n"},
      {"c = {1, 2}; k = 3; y = c{k}", "", kIndexOutOfRange, "Index out of range (3) for variable 'c'"},
      {"c = {1, 2}; k = 1.5; y = c{k}", "", kNonIntegerIndex, "Non-integer index for variable 'c'"},
      {"c = {1, 2}; k = true; y = c{k}", "", kSelectionSize, "Incompatible size of selection array"},
      {"c = {}; y = c{1}", "", kIndexOutOfRange, "Index out of range (1) for variable 'c'"},
      {"m = [1 2 3]; y = m{1}", "", kElementOfNonList, "non-list variable 'm'"},
      {"s = struct('f', 1); y = s{1}", "", kElementOfNonList, "non-list variable 's'"},
  };
  RunWithAndWithoutFastPaths(cases);
}

TEST(FastPaths, TextGrowsAtItsEnd) {
  const Case cases[] = {
      {"s = 'a'; for i = 1:4, s = [s 'bc']; end, s, n = numel(s)", "s =\nabcbcbcbc\nn =\n         9\n"},
      {"s = 'x'; t = 'yz'; for i = 1:3, s = [s t]; end, s", "s =\nxyzyzyz\n"},
      {"s = ''; for i = 1:3, s = [s 'q']; end, s", "s =\nqqq\n"},
      // The variable itself, a number, a column: the general path.
      {"s = 'ab'; s = [s s]; s", "s =\nabab\n"},
      {"s = 'ab'; s = [s 67]", "s =\nabC\n"},
      {"s = ['a'; 'b']; s = [s 'c']", "", kIncompatibleSize, "Incompatible size"},
      {"s = 'ab'; for i = 1:3, s(end + 1) = 'z'; end, s", "s =\nabzzz\n"},
      {"s = 'abc'; s(2) = 'X'; s", "s =\naXc\n"},
      {"s = 'ab'; s(end + 1) = 65", "s =\nabA\n"},
      {"s = 'ab'; u = s; u(end + 1) = 'c'; s, u", "s =\nab\nu =\nabc\n"},
      // Long enough for the cell to move and for a break poll to fall
      // inside the statement.
      {"s = 'a'; for i = 1:2000, s = [s 'xy']; end, n = numel(s), s(4000:4001)", "n =\n      4001\nans =\nxy\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A real row joined with a number or a row (x = [x k]) grows in its cell,
// as a text does.
TEST(FastPaths, RowsOfNumbersGrowAtTheirEnd) {
  const Case cases[] = {
      {"x = [1 2]; for i = 1:4, x = [x i]; end, x, n = numel(x)",
       "x =\n         1         2         1         2         3         4\nn =\n         6\n"},
      {"x = [1 2]; y = [3 4]; k = 5; x = [x y]; x = [x k]; x = [x 0]; x = [x 1]; x = [x -7]; x = [x 2.5]; x",
       "x =\n         1         2         3         4         5         0         1        -7       2.5\n"},
      {"x = [0 0]; for i = 1:2000, x = [x i]; end, n = numel(x), x(2001:2002)",
       "n =\n      2002\nans =\n      1999      2000\n"},
      {"x = [1 2]; u = x; u = [u 3]; x, u",
       "x =\n         1         2\nu =\n         1         2         3\n"},
      // The variable itself, another class, a complex number, an empty
      // value, a column: the general path.
      {"x = [1 2]; x = [x x]; x",
       "x =\n         1         2         1         2\n"},
      {"x = [1 2]; x = [x true], class(x)",
       "x =\n         1         2         1\nans =\ndouble\n"},
      {"x = [1 2]; x = [x 'a'], class(x)",
       "x =\n         1         2        97\nans =\ndouble\n"},
      {"x = [1 2]; x = [x 1i]",
       "x =\n       1                2                0 +      1j\n"},
      {"x = [1 2]; e = []; x = [x e]; size(x)",
       "ans =\n         1         2\n"},
      {"x = [1; 2]; x = [x 3]", "", kIncompatibleSize, "Incompatible size"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Operands computed from variables and literals by arithmetic, the
// negation and builtins with a real scalar kernel (x = [x k*2],
// p = [p; k -k]) append as the values they compute; an operand that is no
// real scalar, or computed from the variable itself, takes the general path.
TEST(FastPaths, ComputedOperandsAppendTheirValues) {
  const Case cases[] = {
      {"x = [1 2]; for k = 1:4, x = [x k*2]; end, x",
       "x =\n         1         2         2         4         6         8\n"},
      {"x = [1 2]; k = 3; x = [x k/2 -k 2\\k abs(k-5) floor(k/2) k+1-1]; x",
       "x =\n         1         2       1.5        -3       1.5         2         1         3\n"},
      {"x = [1; 2]; for k = 1:3, x = [x; k*k]; end, x'",
       "ans =\n         1         2         1         4         9\n"},
      {"p = [0 0]; for k = 1:3, p = [p; k -k]; end, p",
       "p =\n         0         0\n         1        -1\n         2        -2\n         3        -3\n"},
      {"s.a = 1; s.v = [1 2]; k = 2; s.v = [s.v k*3 -k]; s.v",
       "ans =\n         1         2         6        -2\n"},
      {"x = [1 2]; z = 0; x = [x 1/z -1/z 0/z]", "x =\n         1         2       inf      -inf       nan\n"},
      // Not a real scalar, the variable itself, another class, a complex
      // number, a text or a cell: the general path.
      {"x = [1 2]; r = [3 4]; x = [x r*2]", "x =\n         1         2         6         8\n"},
      {"x = [1 2]; x = [x -x]", "x =\n         1         2        -1        -2\n"},
      {"x = [1 2]; k = int8(3); x = [x k*2], class(x)", "x =\n         1         2         6\nans =\ndouble\n"},
      {"x = [1 2]; k = 1i; x = [x k*2]", "x =\n       1                2                0 +      2j\n"},
      {"s = 'ab'; k = 1; s = [s k+64]", "s =\nabA\n"},
      {"c = {1}; k = 2; c = [c {k*2}]; c{2}", "ans =\n         4\n"},
      {"x = [1 2]; k = 3; x = [x k*nosuch]", "", kUndefinedFunction, "Undefined function 'nosuch'"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Operands that call builtins or functions (s = [s sprintf('%d,', k)],
// x = [x sin(k) f(k)], c = [c; {k}]) run as instructions before the join,
// the variable's push reserved; their
// values append in the variable's cell. Values the append does not take (an
// empty text, numbers joined to text, text joined to numbers, a complex or
// integer value, a number joined to cells), targets it does not take (a
// column joined beside, a global) and failures among the operands or at the
// join take the general path, which then pushes the variable as it was.
TEST(FastPaths, OperandsThatCallBuiltinsOrFunctionsAppendTheirValues) {
  const Case cases[] = {
      {"s = 'n:'; for k = 1:4, s = [s sprintf('%d,', k)]; end, s", "s =\nn:1,2,3,4,\n"},
      {"s = 'x'; k = 7; s = [s sprintf('%d', k) '-' char(66) 'cd']", "s =\nx7-Bcd\n"},
      {"x = [1 2]; for k = 1:3, x = [x sin(k*0) max(k, 2) k]; end, x",
       "x =\n         1         2         0         2         1         0         2         2         0         3"
       "         3\n"},
      {"p = [0 0]; for k = 1:3, p = [p; floor(k/2) mod(k, 2)]; end, p",
       "p =\n         0         0\n         0         1\n         1         0\n         1         1\n"},
      {"p = [0 0]; for k = 1:2, p = [p; [sqrt(4*k) k]]; end, p",
       "p =\n         0         0\n         2         1\n    2.8284         2\n"},
      {"x = [1 2]; for k = 1:3, x = [x numel(x)]; end, x", "x =\n         1         2         2         3         4\n"},
      {"x = [1 2]; k = 2; x = [x sum([k k]) zeros(1, 2) prod([2 k])]",
       "x =\n         1         2         4         0         0         4\n"},
      {"s = 'a'; k = 1; s = [s sprintf('')], size(s)", "s =\na\nans =\n         1         1\n"},
      {"s = 'a'; k = 1; s = [s sprintf('%d', k) 66]", "s =\na1B\n"},
      {"x = [1 2]; k = 1; x = [x sprintf('%d', k)]", "x =\n         1         2        49\n"},
      {"x = [1 2]; k = 1; x = [x sqrt(-k)]", "x =\n       1                2                0 +      1j\n"},
      {"x = [1 2]; k = 3; x = [x int8(k)], class(x)", "x =\n         1         2         3\nans =\ndouble\n"},
      {"global g; g = [1 2]; k = 0; g = [g sin(k)]", "g =\n         1         2         0\n"},
      {"x = [1; 2]; k = 1; x = [x sin(k)]", "", kIncompatibleSize, "Incompatible size ','"},
      {"x = [1 2; 3 4]; k = 1; x = [x; max(k, 0)]", "", kIncompatibleSize, "Incompatible size ';'"},
      {"x = {1}; k = 1; x = [x sin(k)]", "", kWrongTypeBuiltin, "Wrong type ','"},
      {"x = [1 2]; k = 1; x = [x sprintf('%d', k) nosuch]", "", kUndefinedFunction, "Undefined function 'nosuch'"},
      {"x = [1 2]; k = 1; x = [x max(k, 'a', 3)]", "", kBadSize, "Bad size 'max'"},
      // The variable as it was after a failure among the operands.
      {"x = [1 2]; try, x = [x sin(3) max(1, 'a', 3)]; catch e, disp(e.message), end, x",
       "Bad size\nx =\n         1         2\n"},
      // Calls of functions among the operands: plain ones, one that fails,
      // one that catches an error of its own, ones that keep state or change
      // a global, and a function that is not there.
      {"x = [1 2]; for k = 1:3, x = [x inc(k) absinc(-k)]; end, x",
       "x =\n         1         2         2         2         3         3         4         4\n"},
      {"x = [1 2]; try, for k = 1:5, x = [x late(k)]; end, catch e, disp(e.message), end, x",
       "late 4\nx =\n         1         2         1         2         3\n"},
      {"x = [1 2]; for k = 1:3, x = [x guarded(k)]; end, x",
       "x =\n         1         2        -1        -2        -3\n"},
      {"x = [0]; for k = 1:3, x = [x tick(k) kept(k)]; end, x",
       "x =\n         0         1         6         2         8         3        10\n"},
      {"global g; g = 1; x = [1 2]; for k = 1:3, x = [x gsum(k)]; end, x",
       "x =\n         1         2         2         4         7\n"},
      {"s = 'a'; for k = 1:3, s = [s sprintf('%d', inc(k))]; end, s", "s =\na234\n"},
      {"x = [1 2]; for k = 1:3, x = [x nosuchfn(k)]; end", "", kUndefinedFunction, "Undefined function 'nosuchfn'"},
      // Structures joined to a structure array of one row, of the same
      // fields in the same order; fields in another order or other fields
      // (the concatenation orders and adds them) and other values take the
      // general path.
      {"s = struct('a', 0, 'b', 'x'); for k = 1:3, s = [s struct('a', k, 'b', sprintf('%d', k))]; end, size(s), s(4)",
       "ans =\n         1         4\nans =\na: 3\nb: '3'\n"},
      {"s = [struct('a', 0, 'b', 1) struct('a', 1, 'b', 2)]; s = [s struct('b', 3, 'a', -3)]; s(1)",
       "ans =\nb: 1\na: 0\n"},
      {"s = [struct('a', 0) struct('a', 1)]; s = [s struct('a', 2, 'b', 2)]; size(s), s(1)",
       "ans =\n         1         3\nans =\na: 0\nb: []\n"},
      {"s = [struct('a', 0) struct('a', 1)]; t = struct('a', 7); s = [s t struct('a', 3) t]; size(s), s(5).a",
       "ans =\n         1         5\nans =\n         7\n"},
      {"s = [struct('a', 0) struct('a', 1)]; s = [s 5]", "", kWrongTypeBuiltin, "Wrong type ','"},
      // Cells joined to a cell array of one row or one column: their
      // elements append; a shape that does not fit, no elements or another
      // value take the general path.
      {"c = {1}; for k = 1:3, c = [c; {k}]; end, size(c), c{4}", "ans =\n         4         1\nans =\n         3\n"},
      {"c = {1, 2}; for k = 1:2, c = [c {sprintf('%d', k)} {-k}]; end, size(c), c{5}",
       "ans =\n         1         6\nans =\n2\n"},
      {"c = {1; 2}; for k = 1:2, c = [c; num2cell([k; -k])]; end, size(c), c{6}",
       "ans =\n         6         1\nans =\n        -2\n"},
      {"c = {1; 2}; c = [c; num2cell([3 4])]", "", kIncompatibleSize, "Incompatible size ';'"},
      {"c = {1, 2}; c = [c {}], size(c)", "c =\n1x2 cell array\nans =\n         1         2\n"},
      {"c = {1, 2}; c = [c 5]", "", kWrongTypeBuiltin, "Wrong type ','"},
      // The same join run again by a call among its own operands.
      {"x = joins(3)",
       "x =\n         0         3         0         2         0         1         0         0         0         1"
       "         0         0         0         2         0         1         0         0         0         1"
       "         0         0\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Two subscripts on a vector, the other one 1 (c{1, end+1} = v on a row,
// c{k, 1} = v on a column, x(1, end+1) = k): the element the linear index
// names, written or appended as one subscript writes or appends it, the
// vector growing along the subscript past its end. A single element grown
// downward, a gap, a matrix or a subscript that is no index takes the
// general path.
TEST(FastPaths, TwoSubscriptsOnAVectorWriteAndAppendAsOne) {
  const Case cases[] = {
      {"c = {}; for k = 1:3, c{1, end+1} = k; end, size(c), class(c)",
       "ans =\n         1         3\nans =\nlist\n"},
      {"c = cell(1, 1); for k = 1:3, c{end+1, 1} = k; end, size(c), c{4}",
       "ans =\n         4         1\nans =\n         3\n"},
      {"c = cell(1, 1); for k = 1:2, c{1, end+1} = k; end, size(c)", "ans =\n         1         3\n"},
      {"c = cell(3, 1); for k = 1:4, c{k, 1} = k*2; end, size(c), c{4}",
       "ans =\n         4         1\nans =\n         8\n"},
      {"c = {1; 2}; c(end+1, 1) = {7}; c(2, 1) = {8}; size(c), c{2}",
       "ans =\n         3         1\nans =\n         8\n"},
      {"s = struct('a', {1; 2}); for k = 3:4, s(k, 1).a = k; end, size(s), s(4).a",
       "ans =\n         4         1\nans =\n         4\n"},
      {"s = struct('a', {1, 2}); s(1, 2).b = 5; size(s), isempty(s(1).b)",
       "ans =\n         1         2\nans =\ntrue\n"},
      {"x = [1 2]; for k = 3:5, x(1, end+1) = k; end, x", "x =\n         1         2         3         4         5\n"},
      {"x = 5; x(2, 1) = 1; x(1, 2) = 2", "x =\n         5         2\n         1         0\n"},
      {"x = [5 6]; x(end) = []; x(1, 2) = 7; x(1, 3) = 8", "x =\n         5         7         8\n"},
      {"c = cell(1, 2); c{1, 4} = 1; size(c)", "ans =\n         1         4\n"},
      {"c = cell(2, 2); c{1, 3} = 1; size(c)", "ans =\n         2         3\n"},
      {"x = zeros(2, 2); x(1, 3) = 1; size(x)", "ans =\n         2         3\n"},
      {"c = cell(1, 3); c{1, 1.5} = 1", "", kNonIntegerIndex, "Non-integer index for variable 'c'"},
      {"c = {1, 2}; c(1, 3) = {1, 2}", "", kIncompatibleAssignment,
       "Incompatible size of right-hand side expression in assignment"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// What is remembered of a list (its length, where its last element and the
// last record reached begin) outlives stores of other values in between (a
// text or a row stored while a loop walks a cell array), and no list
// freed or written over in its block: another list made there, of the
// same size but other records, is read as it is.
TEST(FastPaths, ListsRememberedAcrossStoresOfOtherValues) {
  const Case cases[] = {
      {"c = cell(1, 3); for k = 1:3, t = [k k]; c{k} = t; end, c{3}, c{2}",
       "ans =\n         3         3\nans =\n         2         2\n"},
      {"c = {}; for k = 1:3, name = sprintf('n%d', k); c{end+1} = name; end, c{end}, numel(c)",
       "ans =\nn3\nans =\n         3\n"},
      {"c = {[1 2], 3}; a = c{end}; c = 'x'; d = {1, [2 3]}; d{end}, d{end+1} = 5; numel(d)",
       "ans =\n         2         3\nans =\n         3\n"},
      {"c = {[1 2], 3}; a = c{end}; c = {}; d = {1, [2 3]}; d{end}", "ans =\n         2         3\n"},
      {"c = {[1 2], 3}; a = c{end}; c = {7, [8 9]}; c{end}", "ans =\n         8         9\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// x = [x; k] on a real column appends below in the variable's cell: the
// column keeps one column, a shared value is left as it was, and the other
// operand's numbers are copied, not shared.
TEST(FastPaths, ColumnsOfNumbersGrowAtTheirEnd) {
  const Case cases[] = {
      {"x = [1; 2]; for i = 1:4, x = [x; i]; end, x', s = size(x)",
       "ans =\n         1         2         1         2         3         4\ns =\n         6         1\n"},
      {"x = [1; 2]; y = [3; 4]; k = 5; x = [x; y]; x = [x; k]; x = [x; 0]; x = [x; 1]; x = [x; -7]; x = [x; 2.5]; x'",
       "ans =\n         1         2         3         4         5         0         1        -7       2.5\n"},
      {"x = [0; 0]; for i = 1:2000, x = [x; i]; end, s = size(x), x(2001:2002)'",
       "s =\n      2002         1\nans =\n      1999      2000\n"},
      {"x = [1; 2]; u = x; u = [u; 3]; x', u'",
       "ans =\n         1         2\nans =\n         1         2         3\n"},
      {"x = [1; 2]; c = [3; 4]; x = [x; c]; c(1) = 9; x', c'",
       "ans =\n         1         2         3         4\nans =\n         9         4\n"},
      // From a scalar and from nothing, the first joins take the general
      // path, the next ones append.
      {"x = 5; x = [x; 6]; x = [x; 7]; x', e = []; for i = 1:3, e = [e; i]; end, e'",
       "ans =\n         5         6         7\nans =\n         1         2         3\n"},
      // The variable itself, another class, a complex number, an empty
      // value, a row: the general path.
      {"x = [1; 2]; x = [x; x]; x'", "ans =\n         1         2         1         2\n"},
      {"x = [1; 2]; x = [x; true]; x', class(x)", "ans =\n         1         2         1\nans =\ndouble\n"},
      {"x = [1; 2]; i8 = int8(3); x = [x; i8]; x', class(x)",
       "ans =\n         1         2         3\nans =\ndouble\n"},
      {"x = [1; 2]; x = [x; 1i]", "x =\n       1         \n       2         \n       0 +      1j\n"},
      {"x = [1; 2]; e = []; x = [x; e]; size(x)", "ans =\n         2         1\n"},
      {"x = [1; 2]; r = [3 4]; x = [x; r]", "", kIncompatibleSize, "Incompatible size"},
      {"x = [1 2]; x = [x; 3]", "", kIncompatibleSize, "Incompatible size"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Rows joined below a matrix (p = [p; x y], p = [p; r], p = [p; m]) and
// several operands joined beside a row append in the variable's cell: rows
// lie end to end. What is joined below must have the matrix's width.
TEST(FastPaths, RowsJoinedBelowAMatrixAndOperandsBesideARowAppend) {
  const Case cases[] = {
      {"p = [1 2]; a = 3; b = 4; p = [p; a b]; p = [p; 5 6]; p = [p; a 0]; p = [p; 1 1]; r = [7 8]; p = [p; r]; "
       "m = [1 2; 3 4]; p = [p; m]; p', s = size(p)",
       "ans =\n         1         3         5         3         1         7         1         3\n"
       "         2         4         6         0         1         8         2         4\ns =\n         8         2\n"},
      {"x = [1 2]; a = 3; r = [4 5]; x = [x a r 0 1 2.5]; x",
       "x =\n         1         2         3         4         5         0         1       2.5\n"},
      {"p = [1 2]; q = p; a = 3; p = [p; a 4]; r = [5 6]; p = [p; r]; r(1) = 9; q, p",
       "q =\n         1         2\np =\n         1         2\n         3         4\n         5         6\n"},
      {"p = [1 2]; c = int8(3); p = [p; c 4]; p, class(p)",
       "p =\n         1         2\n         3         4\nans =\ndouble\n"},
      {"x = 1; for k = 1:3, x = [x; k 1]; end", "", kIncompatibleSize, "Incompatible size"},
      {"p = [1 2]; r = [7 8 9]; p = [p; r]", "", kIncompatibleSize, "Incompatible size"},
      {"p = [1 2]; p = [p; 3]", "", kIncompatibleSize, "Incompatible size"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// c(end + 1, :) = {v, w} on a cell array of as many columns appends the
// elements as a row in the variable's cell (rows lie end to end); a value
// of another count or shape, a row past the next, a value that is no cell
// take the general path.
TEST(FastPaths, RowsAppendedToACellArrayGoInItsCell) {
  const Case cases[] = {
      {"c = {1, 'a'; 2, 'b'}; c(end+1, :) = {3, 'c'}; disp(size(c)); disp(c{3, 2}); c(4, :) = {[1 2], {5}}; "
       "disp(size(c)); disp(c{4, 1}); disp(c{4, 2}{1})",
       "         3         2\nc\n         4         2\n         1         2\n         5\n"},
      {"e = cell(0, 2); e(1, :) = {7, 8}; e(end+1, :) = {9, 10}; disp([e{:}])",
       "         7         8         9        10\n"},
      {"c = {}; for k = 1:300, c(end+1, :) = {k, -k}; end, disp(size(c)); disp([c{end, :}]); disp(c{150, 2})",
       "       300         2\n       300      -300\n      -150\n"},
      {"c = {1; 2}; c(end+1, :) = {3}; disp(size(c)); disp([c{:}])", "         3         1\n         1         2         3\n"},
      {"c = {1, 2}; d = c; c(end+1, :) = {3, 4}; disp(size(d)); disp(size(c))",
       "         1         2\n         2         2\n"},
      // The general path: one element for a row of two, a column, a row
      // past the next, a list, the cell itself, too many elements, no cell.
      {"f = {1, 2}; f(2, :) = {3}; disp(size(f)); disp([f{:}])", "         2         2\n         1         2         3         3\n"},
      {"c = {1, 2}; c(end+1, :) = {3; 4}; disp(size(c)); disp([c{:}])",
       "         2         2\n         1         2         3         4\n"},
      {"c = {1, 2}; c(end+2, :) = {3, 4}; disp(size(c)); disp(isempty(c{2, 1}))", "         3         2\ntrue\n"},
      {"c = {1, 2}; c(end+1, :) = c; disp(size(c))", "         2         2\n"},
      {"c = {1, 2}; c(end+1, :) = {3, 4, 5}", "", kIncompatibleAssignment, "Incompatible size"},
      {"c = {1, 2}; c(end+1, :) = 5", "", kWrongTypeBuiltin, "Wrong type"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// c = [c {t}] on a cell array of one row appends t's value as its last
// element, as c{end + 1} = t does; a list joined so becomes a cell array
// first (the general path), a column is no row.
TEST(FastPaths, CellsOfOneJoinedToACellRowAppend) {
  const Case cases[] = {
      {"c = cell(1, 2); for k = 1:50, c = [c {k}]; end, n = numel(c), c(end) = []; m = numel(c), c{end}",
       "n =\n        52\nm =\n        51\nans =\n        49\n"},
      {"c = cell(1, 2); t = 'ab'; m = [1 2; 3 4]; l = {1, {2}}; c = [c {t}]; c = [c {m}]; c = [c {l}]; c = [c {5}]; c = [c {0}]; c = [c {c}]; c, class(c{end}), size(c{end})",
       "c =\n1x8 cell array\nans =\ncell\nans =\n         1         7\n"},
      {"c = {0}; d = c; for k = 1:3, c = [c {k}]; end, c, class(c), d, class(d)",
       "c =\n1x4 cell array\nans =\ncell\nd =\n {0}\nans =\nlist\n"},
      {"c = cell(1, 2); d = c; x = 5; c = [c {x}]; x = 6; c = [c {x}]; c, d",
       "c =\n1x4 cell array\nd =\n1x2 cell array\n"},
      {"c = cell(2, 1); c = [c {3}]", "", kIncompatibleSize, "Incompatible size"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// s.f = [s.f t] and s.f = [s.f; t] grow the field's record in s's cell: the
// fields after it move along, a copy of s and the other operand are left as
// they were; a field of a structure array or of a field, a field without a
// value and values of another class take the general path.
TEST(FastPaths, FieldsOfNumbersAndTextsGrowAtTheirEnd) {
  const Case cases[] = {
      {"s.v = [1 2]; s.w = 'ab'; for k = 1:3, s.v = [s.v k]; s.w = [s.w 'c']; end, v = s.v, w = s.w",
       "v =\n         1         2         1         2         3\nw =\nabccc\n"},
      {"s.a = 1; s.v = [1; 2]; s.z = {3}; for k = 1:3, s.v = [s.v; k]; end, v = s.v', z = s.z, a = s.a",
       "v =\n         1         2         1         2         3\nz =\n {3}\na =\n         1\n"},
      {"s.v = [1 2]; t = s; u = [5 6]; s.v = [s.v u]; s.v = [s.v 0]; s.v = [s.v 1]; u(1) = 9; tv = t.v, sv = s.v",
       "tv =\n         1         2\nsv =\n         1         2         5         6         0         1\n"},
      {"s.v = [1 2]; s.v = [s.v s.v]; r(2).v = [1 2]; r(2).v = [r(2).v 3]; p.q.r = 1; p.q.r = [p.q.r 2]; "
       "a = s.v, b = r(2).v, c = p.q.r",
       "a =\n         1         2         1         2\nb =\n         1         2         3\nc =\n         1         2\n"},
      {"s.v = [1 2]; s.v = [s.v true]; c = class(s.v), s.w = [1 2]; s.w = [s.w 1i]",
       "c =\ndouble\ns =\nv: real 1x3\nw: complex 1x3\n"},
      {"s.v = [1 2]; s.w = [s.w 1]", "", kUndefinedField, "Undefined structure field 'w'"},
      {"s.v = [1 2]; s.v = [s.v; 3]", "", kIncompatibleSize, "Incompatible size"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// A global or persistent variable's shared value is joined to and asked
// about where it lies, as a variable's own is.
TEST(FastPaths, SharedValuesAreJoinedAndAskedWhereTheyLie) {
  const Case cases[] = {
      {"global g; g = [1 2]; for k = 1:3, g = [g k]; end, g, n = numel(g), s = size(g, 2), e = isempty(g)",
       "g =\n         1         2         1         2         3\nn =\n         5\ns =\n         5\ne =\nfalse\n"},
      {"global g; g = [1; 2]; g = [g; 3]; h = g; g = [g; 0]; h', g'",
       "ans =\n         1         2         3\nans =\n         1         2         3         0\n"},
      {"global s; s.v = [1 2]; s.w = 1; for k = 1:2, s.v = [s.v k]; end, v = s.v, w = s.w",
       "v =\n         1         2         1         2\nw =\n         1\n"},
      {"global c; c = {1, 2}; n = numel(c), c{end + 1} = 3; n = numel(c), e = isempty(c)",
       "n =\n         2\nn =\n         3\ne =\nfalse\n"},
      {"global u; u = [u 1], n = numel(u)", "u =\n         1\nn =\n         1\n"},
      {"global g; g = [1 2]; for k = 1:3, gjoin(k); end, g", "g =\n         1         2         1         2         3\n"},
      {"for k = 1:3, n(k) = kept(k); end, n", "n =\n         6         8        10\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// numel, length, isempty and size of a variable are answered from its value
// where it lies, the count of a list's or a cell array's elements from what the
// engine remembers of it; the value changed between two questions is asked
// about again.
TEST(FastPaths, ShapesOfVariablesAreReadWhereTheyLie) {
  const Case cases[] = {
      {"x = zeros(3, 4); n = numel(x), l = length(x), e = isempty(x)",
       "n =\n        12\nl =\n         4\ne =\nfalse\n"},
      {"x = zeros(0, 3); n = numel(x), l = length(x), e = isempty(x)",
       "n =\n         0\nl =\n         0\ne =\ntrue\n"},
      {"x = 'hello'; n = numel(x), l = length(x), e = isempty(x)",
       "n =\n         5\nl =\n         5\ne =\nfalse\n"},
      {"x = int8(zeros(2, 3, 4)); n = numel(x), l = length(x), e = isempty(x)",
       "n =\n        24\nl =\n         4\ne =\nfalse\n"},
      {"x = [1+2i 3]; n = numel(x), l = length(x)",
       "n =\n         2\nl =\n         2\n"},
      {"x = {1, 'a', [1 2]}; n = numel(x), l = length(x), e = isempty(x)",
       "n =\n         3\nl =\n         3\ne =\nfalse\n"},
      {"x = cell(3, 2); n = numel(x), l = length(x), e = isempty(x)",
       "n =\n         6\nl =\n         3\ne =\nfalse\n"},
      {"x = {}; n = numel(x), e = isempty(x), y = cell(0, 3); e = isempty(y)",
       "n =\n         0\ne =\ntrue\ne =\ntrue\n"},
      {"s.a = 1; s.b = 2; n = numel(s), e = isempty(s), r(3).a = 1; n = numel(r), l = length(r)",
       "n =\n         1\ne =\nfalse\nn =\n         3\nl =\n         3\n"},
      {"x = 1:10; for k = 1:3, x(end) = []; n(k) = numel(x); end, n",
       "n =\n         9         8         7\n"},
      {"x = zeros(1, 5); k = 0; while ~isempty(x), x(end) = []; k = k + 1; end, k",
       "k =\n         5\n"},
      {"c = {}; for k = 1:5, c{end + 1} = k; n(k) = numel(c); end, n",
       "n =\n         1         2         3         4         5\n"},
      {"c = {1, 2, 3}; a = numel(c); c(2) = []; b = numel(c); c = {}; d = numel(c); c{3} = 1; e = numel(c); [a b d e]",
       "ans =\n         3         2         0         3\n"},
      {"c = cell(1, 3); a = isempty(c); c(:) = []; b = isempty(c); [a b]",
       "ans =\n F T\n"},
      {"f = @(x) x; n = numel(f)", "", kWrongTypeBuiltin, "Wrong type 'numel'"},
      // size(v, k) with k a literal: 1 beyond the dimensions of a value
      // with elements, 0 of an empty one; lists and structures count as
      // rows; any other k and any other count of outputs take the general
      // path, which gives the errors.
      {"x = zeros(3, 4); a = size(x, 1), b = size(x, 2), c = size(x, 3)",
       "a =\n         3\nb =\n         4\nc =\n         1\n"},
      {"x = int8(zeros(2, 3, 4)); a = size(x, 3), b = size(x, 4), e = zeros(0, 4); c = size(e, 3)",
       "a =\n         4\nb =\n         1\nc =\n         0\n"},
      {"x = {1, 2, 3}; a = size(x, 2), y = cell(3, 2); b = size(y, 1), s.a = 1; s.b = 2; c = size(s, 2)",
       "a =\n         3\nb =\n         3\nc =\n         1\n"},
      {"x = 1:10; for k = 1:3, x(end) = []; n(k) = size(x, 2); end, n",
       "n =\n         9         8         7\n"},
      {"x = zeros(5, 3); k = 1; while k <= size(x, 1), m(k) = size(x, 2) * k; k = k + 1; end, m",
       "m =\n         3         6         9        12        15\n"},
      {"x = [1 2 3]; k = 2; a = size(x, k), [r, c] = size(x)",
       "a =\n         3\nr =\n         1\nc =\n         3\n"},
      {"x = [1 2 3]; a = size(x, 0)", "", kBadDim, "Bad dimension 'size'"},
      {"x = [1 2 3]; [a, b] = size(x, 1)", "", kTooManyArgout, "Too many output arguments 'size'"},
      {"f = @(v) v; a = size(f, 1)", "", kWrongTypeBuiltin, "Wrong type 'size'"},
  };
  RunWithAndWithoutFastPaths(cases);
}

TEST(FastPaths, CellsAndStructureArraysGrowAtTheirEnd) {
  const Case cases[] = {
      {"c = {}; for i = 1:4, c{end + 1} = i * 10; end, class(c), size(c), c{4}",
       "ans =\nlist\nans =\n         1         4\nans =\n        40\n"},
      {"c = {}; for i = 1:3, c{i} = i; end, c{3}", "ans =\n         3\n"},
      {"c = {1}; for i = 2:4, c(i) = {i}; end, class(c), size(c), c{4}",
       "ans =\ncell\nans =\n         1         4\nans =\n         4\n"},
      {"c = {}; c(1) = {5}; class(c)", "ans =\ncell\n"},
      {"c = {1, 2}; c{end} = 'last'; c{2}", "ans =\nlast\n"},
      {"c = {1, {2}}; c{end}{end + 1} = 3; numel(c{2})", "ans =\n         2\n"},
      // What is remembered of a list goes with the value it was learned from.
      {"c = {1, 2}; c{end + 1} = 3; c = {}; c{end + 1} = 9; numel(c)", "ans =\n         1\n"},
      {"c = {1, 2}; d = c; d{end + 1} = 4; numel(c), numel(d)", "ans =\n         2\nans =\n         3\n"},
      {"c = {1, 2}; c{1} = 'long string'; c{end + 1} = 5; c{3}, c{1}", "ans =\n         5\nans =\nlong string\n"},
      {"c = {}; for i = 1:3, c{end + 1} = 'ab'; c{end} = [c{end} 'c']; end, c{3}", "ans =\nabc\n"},
      {"c = cell(2, 2); c{end + 1} = 1", "", kIndexOutOfRange, "Index out of range (5) for variable 'c'"},
      {"c = cell(1, 2); c{end + 1} = 'x'; size(c), c{3}", "ans =\n         1         3\nans =\nx\n"},
      {"c = cell(3, 1); c{end + 1} = 'x'; size(c)", "ans =\n         4         1\n"},
      {"c = {}; c{3} = 1; size(c)", "ans =\n         1         3\n"},
      {"for i = 1:4, r(i).f = i; end, size(r), r(4).f", "ans =\n         1         4\nans =\n         4\n"},
      {"for i = 1:3, r(i).f = i; r(i).g = -i; end, r(3).g, r(2).f", "ans =\n        -3\nans =\n         2\n"},
      {"for i = 1:3, r(i).f = i; end, r(end).f = 'z'; r(3).f", "ans =\nz\n"},
      {"for i = 1:3, r(i).f = i; end, r(end + 1).h = 1; size(r), r(4).h", "ans =\n         1         4\nans =\n         1\n"},
      {"c = {}; for i = 1:300, c{end + 1} = i; end, s = 0; for i = 1:300, s = s + c{i}; end, s",
       "s =\n     45150\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

// Elements of a cell array written where they lie, c{i} = v and c(i) = {v},
// reached from the element the last step reached: beside the same cells
// built through the general forms.
TEST(FastPaths, CellElementsWrittenInPlace) {
  const Case cases[] = {
      // The same cell built element by element, through the list form,
      // and by num2cell and a range assignment (general paths).
      {"n = 50; c = cell(1, n); d = c; for i = 1:n, c{i} = i; end, for i = 1:n, d(i) = {i}; end, e = num2cell(1:n); f = cell(1, n); f(1:n) = e; disp(isequal(c, d)), disp(isequal(c, e)), disp(isequal(c, f)), disp(c{n}), size(c)",
       "true\ntrue\ntrue\n        50\nans =\n         1        50\n"},
      // Elements reached out of order, forwards and backwards.
      {"c = cell(1, 8); for i = [3 1 8 2 7 4 6 5], c{i} = i * 10; end, disp(isequal(c, num2cell(10:10:80)))",
       "true\n"},
      {"c = cell(1, 5); for i = 5:-1:1, c(i) = {i * i}; end, disp(isequal(c, reshape({1, 4, 9, 16, 25}, 1, 5)))",
       "true\n"},
      // Elements that grow, shrink and change kind.
      {"c = num2cell(1:6); c{2} = 'long text here'; c{3} = []; c(4) = {ones(3)}; c{2} = 7; c(5) = {'five'}; disp(isequal(c, reshape({1, 7, [], ones(3), 'five', 6}, 1, 6))), c{4}",
       "true\nans =\n         1         1         1\n         1         1         1\n         1         1         1\n"},
      // Cells and structure arrays inside elements.
      {"c = cell(1, 4); for i = 1:4, c{i} = {i, 'x'}; end, c{2}{2} = 'yy'; c{3} = {}; disp(isequal(c, reshape({{1, 'x'}, {2, 'yy'}, {}, {4, 'x'}}, 1, 4))), c{2}{2}",
       "true\nans =\nyy\n"},
      {"s(2).f = 3; c = cell(1, 3); for i = 1:3, c{i} = s; end, c{2}(1).f = 'a'; disp(c{2}(1).f), disp(isequal(c{1}, s)), disp(isequal(c{3}, s)), disp(isequal(c{2}, s)), c(3) = {c{2}}; disp(isequal(c{3}, c{2}))",
       "a\ntrue\ntrue\nfalse\ntrue\n"},
      {"c = cell(3, 2); for i = 1:6, c{i} = i; end, d = cell(3, 2); for j = 1:2, for i = 1:3, d{i, j} = 2 * (i - 1) + j; end, end, disp(isequal(c, d)), disp(isequal(c, reshape(num2cell(1:6), 3, 2)))",
       "true\ntrue\n"},
      // Reads between the writes, behind the element last reached.
      {"c = cell(1, 5); s = 0; for i = 1:5, c{i} = i; s = s + c{i} * 10 + c{1}; end, s",
       "s =\n       155\n"},
      // Two variables written in turn; a copy written after it was taken.
      {"c = cell(1, 4); d = cell(1, 4); for i = 1:4, c{i} = i; d{5 - i} = -i; end, disp(isequal(c, num2cell(1:4))), disp(isequal(d, num2cell(-4:-1)))",
       "true\ntrue\n"},
      {"c = cell(1, 3); c{1} = 1; d = c; c{2} = 'b'; d{3} = 3; disp(isequal(c, reshape({1, 'b', []}, 1, 3))), disp(isequal(d, reshape({1, [], 3}, 1, 3)))",
       "true\ntrue\n"},
      // Long enough for the cell to move to a larger block.
      {"n = 3000; c = cell(1, n); for i = 1:n, c{i} = [i i]; end, disp(isequal(c{n}, [n n])), disp(sum(cellfun(@numel, c))), disp(c{1234})",
       "true\n      6000\n      1234      1234\n"},
      {"n = 3000; c = cell(1, n); for i = 1:n, c(i) = {'ab'}; end, for i = 1:2:n, c(i) = {i}; end, disp(isequal(c{n}, 'ab')), disp(c{n - 1}), disp(sum(cellfun(@ischar, c)))",
       "true\n      2999\n      1500\n"},
      // A list, and the fields of a structure array's elements.
      {"l = {1, 2, 3}; for i = 1:3, l{i} = i * 2; end, disp(isequal(l, {2, 4, 6})), class(l)",
       "true\nans =\nlist\n"},
      {"for i = 1:4, r(i).f = 0; r(i).g = 0; end, for i = [2 1 4 3], r(i).g = i; r(i).f = -i; end, disp([r.g]), disp([r.f])",
       "         1         2         3         4\n        -1        -2        -3        -4\n"},
      // A cell inside the 1x1 cell put in place.
      {"c = cell(1, 2); c(1) = {{1, 2}}; disp(isequal(c, reshape({{1, 2}, []}, 1, 2))), class(c{1})",
       "true\nans =\nlist\n"},
      // Empty elements after the one written need no moving: an element
      // written ahead of the others, {} in place of [], elements that
      // shrink back to [], writes from the end.
      {"c = cell(1, 300); c{250} = 'z'; for i = 1:300, if i ~= 250, c{i} = i; end, end, s = 0; for i = [1:249 251:300], s = s + c{i}; end, disp(c{250}), disp(s)",
       "z\n     44900\n"},
      {"c = cell(1, 300); for i = 1:100, c{i} = i; end, c{200} = {}; c{50} = 'long text'; c{10} = []; for i = [101:199 201:300], c{i} = -i; end, class(c{200}), disp(c{50}), disp(c{300}), disp(isempty(c{10}))",
       "ans =\nlist\nlong text\n      -300\ntrue\n"},
      {"c = cell(1, 300); for i = 1:300, c{i} = zeros(1, 20); end, for i = 1:300, c{i} = []; end, for i = 1:300, c{i} = i; end, disp(isequal(c, num2cell(1:300)))",
       "true\n"},
      {"c = cell(1, 300); for i = 1:150, c{i} = i; end, for i = 150:-1:1, c{i} = []; end, for i = 300:-1:1, c{i} = i; end, disp(isequal(c, num2cell(1:300)))",
       "true\n"},
      // What the plain element step does not take: the general path.
      {"c = cell(1, 3); c{5} = 1; size(c)",
       "ans =\n         1         5\n"},
      {"c = cell(2, 2); c(5) = {1}", "", kIndexOutOfRange, "Index out of range (5) for variable 'c'"},
      {"c = cell(1, 3); c(1.5) = {1}", "", kNonIntegerIndex, "Non-integer index for variable 'c'"},
      {"c = cell(1, 3); c(2) = {}",
       "c =\n1x2 cell array\n"},
      {"c = cell(1, 3); c(2) = {1, 2}", "", kIncompatibleAssignment, "Incompatible size of right-hand side expression in assignment"},
      {"c = cell(1, 3); c(0) = {1}", "", kIndexOutOfRange, "Index out of range (0) for variable 'c'"},
      {"c = cell(1, 3); c(2) = 5", "", kWrongTypeBuiltin, "Wrong type"},
      // A write before the last element right after an append: the last
      // element is then read and written where it has moved to.
      {"c = cell(1, 2); u = 'ab'; y = []; for i = 1:4, c{end + 1} = i; c{1} = u; x = c{end}; y(end + 1) = x; u = [u u]; end, y, disp(c{1})",
       "y =\n         1         2         3         4\nabababababababab\n"},
      {"c = {}; u = 'ab'; for i = 1:4, c{end + 1} = i; c{1} = u; c{end} = 7; u = [u u]; end, c{2}, c{3}, c{4}",
       "ans =\n         7\nans =\n         7\nans =\n         7\n"},
      // Appends and writes before the last element, in turn; a cell that
      // shrinks to much less than its block; a copy taken before the writes.
      {"c = cell(1, 3); for i = 1:6, c{end + 1} = i; c{2} = repmat('a', 1, i); c(1) = {-i}; end, disp(c{1}), disp(c{2}), disp(c{9}), size(c)",
       "        -6\naaaaaa\n         6\nans =\n         1         9\n"},
      {"c = cell(1, 200); for i = 1:200, c{i} = zeros(1, 50); end, c{100} = 1; for i = 1:200, c(i) = {i}; end, disp(isequal(c, num2cell(1:200)))",
       "true\n"},
      {"c = cell(1, 4); c{3} = 'x'; x = c; for i = 1:4, c{i} = i; end, disp(isequal(x, reshape({[], [], 'x', []}, 1, 4))), disp(isequal(c, num2cell(1:4)))",
       "true\ntrue\n"},
  };
  RunWithAndWithoutFastPaths(cases);
}

}  // namespace
}  // namespace oxe
