// Writes of cell elements inside loops, c{i} = x and c(i) = {x}, and of
// structure array elements' fields, r(i).f = x, which a replayed loop does
// as a step of its own: each case runs replayed, with
// the loops run one instruction at a time, and with every fast path off,
// and must write the same, end with the same status and message, and leave
// the same stored bytes. The cases put real scalars in place of elements of
// every kind, into nested cells, at `end` and around it, past the spare
// room of the cell, on lists, on two-dimensional and column cells, and
// next to errors met on a later pass; long loops meet the break poll
// inside the statement at each of its instructions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/status.h"
#include "engine/values/variables.h"
#include "engine/vm/scalar_runs.h"
#include "engine/vm/vm.h"
#include "lang_cases.h"
#include "polling_host.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;
using test::OxeOutcome;
using test::OxeSession;
using test::PolledRun;
using test::PollingHost;
using test::TestEngine;

enum class Mode { kReplayed, kOneByOne, kGeneral };
constexpr Mode kModes[] = {Mode::kReplayed, Mode::kOneByOne, Mode::kGeneral};

const char* NameOf(Mode mode) {
  return mode == Mode::kReplayed ? "replayed" : mode == Mode::kOneByOne ? "one by one" : "general";
}

// Sets the paths of `mode` for the life of the object.
class ModeScope {
 public:
  explicit ModeScope(Mode mode) {
    SetScalarRunsEnabled(mode == Mode::kReplayed);
    SetFastPathsEnabled(mode != Mode::kGeneral);
  }
  ~ModeScope() {
    SetScalarRunsEnabled(true);
    SetFastPathsEnabled(true);
  }
  ModeScope(const ModeScope&) = delete;
  ModeScope& operator=(const ModeScope&) = delete;
};

template <size_t N>
void RunInEveryMode(const Case (&cases)[N]) {
  for (const Mode mode : kModes) {
    SCOPED_TRACE(NameOf(mode));
    test::LangRun how;
    how.run = [mode](TestEngine&, OxeSession& session, const std::string& text) {
      ModeScope scope(mode);
      return session.Run(text);
    };
    test::RunLangCases(cases, how);
  }
}

// A real scalar in place of an element of each kind: one of a unit of data
// in place, any other (longer, shorter, empty) by the instructions; the
// elements not written keep their values.
TEST(CellWriteSteps, ScalarsInPlaceOfElementsOfEveryKind) {
  const Case cases[] = {
      {"c = {'ab', int8(3), {1}, struct('f', 2), 1 + 2i, true, [], [1 2 3], single(4), 'x', @sin}; "
       "for i = 1:numel(c), c{i} = i * 1.5; end, dumpvar(c)",
       "{1.5,\n3,\n4.5,\n6,\n7.5,\n9,\n10.5,\n12,\n13.5,\n15,\n16.5}"},
      {"c = reshape({'ab', int8(3), {1}, 1 + 2i, true, [], [1 2 3], 'x'}, 2, 4); "
       "for i = 1:numel(c), c(i) = {-i}; end, dumpvar(c)",
       "reshape({-1,\n-2,\n-3,\n-4,\n-5,\n-6,\n-7,\n-8},[2,4])"},
      {"c = num2cell(1:6); for i = 2:2:6, c{i} = -i; end, dumpvar(c)",
       "reshape({1,\n-2,\n3,\n-4,\n5,\n-6},[1,6])"},
      {"c = num2cell(zeros(1, 4)); for i = 1:4, if i == 3, c{i} = 'three'; else, c{i} = i; end, end, dumpvar(c)",
       "reshape({1,\n2,\n'three',\n4},[1,4])"},
      // Special values keep their bits.
      {"c = cell(1, 4); for i = 1:4, c{i} = NaN; end, disp(isnan([c{:}])), for i = 1:4, c{i} = -0; end, 1 ./ [c{:}]",
       " T T T T\nans =\n      -inf      -inf      -inf      -inf\n"},
      {"c = cell(1, 3); for i = 1:3, c{i} = Inf * (2 - i); end, [c{:}]", "ans =\n       inf       nan      -inf\n"},
  };
  RunInEveryMode(cases);
}

// Cells that hold cells: the elements written around them, the nested
// values untouched, and the nested cells written in place of scalars.
TEST(CellWriteSteps, NestedCells) {
  const Case cases[] = {
      {"c = {{1, 2}, {3}, 'z'}; for i = 1:2, c{i} = i; end, dumpvar(c)", "{1,\n2,\n'z'}"},
      {"c = cell(1, 3); c{3} = {1, {2, 'deep'}}; for i = 1:2, c{i} = i; end, c{3}{2}{2}, c{1} + c{2}",
       "ans =\ndeep\nans =\n         3\n"},
      {"c = cell(1, 4); c{1} = {7}; for i = 2:4, c{i} = i; end, c{1}{1} = 8; for i = 2:4, c{i} = c{i} + c{1}{1}; end, "
       "dumpvar(c)",
       "reshape({{8},\n10,\n11,\n12},[1,4])"},
      {"c = cell(1, 3); for i = 1:3, c{i} = i; end, d = {c, c}; for i = 1:3, c{i} = -i; end, dumpvar(d{2}), dumpvar(c)",
       "ans =\nreshape({1,\n2,\n3},[1,3])\nreshape({-1,\n-2,\n-3},[1,3])"},
      // The element of a cell held in a field is no step of the loop.
      {"s.c = cell(1, 3); for i = 1:3, s.c{i} = i; end, dumpvar(s.c)", "ans =\nreshape({1,\n2,\n3},[1,3])\n"},
  };
  RunInEveryMode(cases);
}

// `end` and arithmetic on it; appends to lists, rows, columns and empty
// cells, and indices past the end, which fill with empty elements.
TEST(CellWriteSteps, EndAndAppends) {
  const Case cases[] = {
      {"c = {}; for i = 1:5, c{end + 1} = i; c{end} = c{end} * 10; end, dumpvar(c)", "{10,\n20,\n30,\n40,\n50}"},
      {"c = {}; for i = 1:5, c{end + 1} = i; end, for i = 1:4, c{end - 1} = -i; end, dumpvar(c)",
       "{1,\n2,\n3,\n-4,\n5}"},
      {"c = {}; for i = 1:3, c{end + 2} = i; end, size(c), dumpvar(c)",
       "ans =\n         1         6\n{[],\n1,\n[],\n2,\n[],\n3}"},
      {"c = cell(3, 1); for i = 1:4, c{end + 1} = i; end, size(c), c{7}", "ans =\n         7         1\nans =\n         4\n"},
      {"c = cell(1, 0); for i = 1:3, c{end + 1} = i; end, size(c)", "ans =\n         1         3\n"},
      {"c = cell(0, 3); for i = 1:3, c{end + 1} = i; end, size(c)", "ans =\n         1         3\n"},
      {"c = cell(2, 3); for i = 1:6, c{i} = i; end, dumpvar(c)", "reshape({1,\n2,\n3,\n4,\n5,\n6},[2,3])"},
      {"c = {}; for i = 1:4, c(i) = {i * i}; end, class(c), dumpvar(c)",
       "ans =\ncell\nreshape({1,\n4,\n9,\n16},[1,4])"},
      {"c = {}; for i = 1:4, c(end + 1) = {i}; end, size(c), c{4}", "ans =\n         1         4\nans =\n         4\n"},
      {"for i = 1:3, q{i} = i; end, class(q), dumpvar(q)", "ans =\nlist\n{1,\n2,\n3}"},
      {"c = {}; for i = 1:4, c{i} = i / 4; end, dumpvar(c)", "{0.25,\n0.5,\n0.75,\n1}"},
      {"c = cell(1, 6); for i = [1 3 5 2 4 6], c{i} = i; end, dumpvar(c)",
       "reshape({1,\n2,\n3,\n4,\n5,\n6},[1,6])"},
      // An element appended after a run of empty ones that grow in place:
      // the appended one moves up with them.
      {"c = cell(1, 100); for i = 1:60, c{i} = i; if i == 20, c{end + 1} = 7; end, end, disp(sum([c{:}])), "
       "disp(numel(c)), disp(c{101})",
       "      1837\n       101\n         7\n"},
      // A copy keeps its elements.
      {"c = cell(1, 3); d = c; for i = 1:3, c{i} = i; end, dumpvar(d), dumpvar(c)",
       "reshape({[],\n[],\n[]},[1,3])reshape({1,\n2,\n3},[1,3])"},
  };
  RunInEveryMode(cases);
}

// Loops long enough that the cell outgrows its block several times, and
// writes that walk the elements forwards, backwards and over again.
TEST(CellWriteSteps, GrowthPastTheSpareRoom) {
  const Case cases[] = {
      {"c = {}; for i = 1:5000, c{end + 1} = i; end, size(c), s = 0; for i = 1:5000, s = s + c{i}; end, s",
       "ans =\n         1      5000\ns =\n  12502500\n"},
      {"c = cell(1, 1); for i = 1:5000, c{end + 1} = i; end, size(c), c{5001}, isempty(c{1})",
       "ans =\n         1      5001\nans =\n      5000\nans =\ntrue\n"},
      {"c = {}; for i = 1:3000, c(i) = {i}; end, size(c), sum([c{:}])", "ans =\n         1      3000\nans =\n   4501500\n"},
      {"c = cell(1, 3000); for i = 1:3000, c{i} = i; end, disp(isequal(c, num2cell(1:3000)))", "true\n"},
      {"c = cell(1, 3000); for i = 3000:-1:1, c{i} = i; end, disp(isequal(c, num2cell(1:3000)))", "true\n"},
      {"c = num2cell(zeros(1, 3000)); for k = 1:3, for i = 1:3000, c{i} = i + k; end, end, "
       "disp(isequal(c, num2cell((1:3000) + 3)))",
       "true\n"},
      {"c = cell(1, 3000); for i = 1:2:3000, c{i} = i; end, for i = 2:2:3000, c(i) = {-i}; end, sum([c{:}])",
       "ans =\n     -1500\n"},
  };
  RunInEveryMode(cases);
}

// Errors met on a later pass, when the loop is being replayed: the same
// message and line, the elements the passes before wrote kept.
TEST(CellWriteSteps, ErrorsOnALaterPass) {
  const Case cases[] = {
      {"c = cell(1, 3);\nfor i = 1:4\n  c{3 - i} = i;\nend", "", kIndexOutOfRange,
       "Index out of range (0) for variable 'c' (3)"},
      {"c = cell(1, 3);\nfor i = 1:4\n  c{(i - 1) / 2 + 1} = i;\nend", "", kNonIntegerIndex,
       "Non-integer index for variable 'c' (3)"},
      {"c = {};\nfor i = 1:4\n  c(3 - i) = {i};\nend", "", kIndexOutOfRange, "Index out of range (0) for variable 'c' (3)"},
      {"c = cell(1, 3); k = 0;\ntry\n  for i = 3:-1:-1\n    c{i} = i; k = k + 1;\n  end\ncatch e\n  disp(e.message)\nend\n"
       "dumpvar(c), k",
       "Index out of range (0) for variable 'c'\nreshape({1,\n2,\n3},[1,3])k =\n         3\n"},
      {"a = zeros(1, 3);\nfor i = 1:3\n  a{i} = i;\nend", "", kElementOfNonList,
       "Attempt to access to element 1 of non-list variable 'a' (3)"},
      {"a = zeros(1, 3);\nfor i = 1:3\n  a(i) = {i};\nend", "", kWrongType, "Wrong type (3)"},
      {"c = cell(2, 2);\nfor i = 1:6\n  c(end + 1) = {i};\nend", "", kIndexOutOfRange,
       "Index out of range (5) for variable 'c' (3)"},
      // The cell becomes another kind of value inside the loop.
      {"c = cell(1, 4);\nfor i = 1:4\n  c{i} = i;\n  if i == 2, c = 'text'; end\nend", "", kElementOfNonList,
       "Attempt to access to element 3 of non-list variable 'c' (3)"},
  };
  RunInEveryMode(cases);
}

// r(i).f = x on a structure array: the field among others, appended
// elements whose other fields are empty, a field the elements lack, and
// the array made by the loop's first pass.
TEST(CellWriteSteps, FieldsOfStructureArrayElements) {
  const Case cases[] = {
      {"for i = 1:5, r(i).f = i; end, dumpvar(r)", "cell2struct(reshape({1,\n2,\n3,\n4,\n5},[1,1,5]),{'f'})"},
      {"r = struct('a', 'x', 'f', 0, 'b', {{}}); for i = 1:4, r(i).f = -i; end, r(2).f = 'two'; "
       "for i = 1:4, r(i).a = i; end, dumpvar(r)",
       "cell2struct(reshape({1,\n-1,\n{{}},\n2,\n'two',\n[],\n3,\n-3,\n[],\n4,\n-4,\n[]},[3,1,4]),{'a','f','b'})"},
      {"r(3).f = 'z'; for i = 1:5, r(i).f = i * 2; end, dumpvar(r)",
       "cell2struct(reshape({2,\n4,\n6,\n8,\n10},[1,1,5]),{'f'})"},
      {"r.f = 1; r.g = 2; for i = 2:4, r(i).g = i; end, for i = 1:4, r(i).f = r(i).g * 10; end, dumpvar(r)",
       "cell2struct(reshape({20,\n2,\n20,\n2,\n30,\n3,\n40,\n4},[2,1,4]),{'f','g'})"},
      {"r = struct('f', {1, 2, 3}); for i = 1:3, r(i).f = 0; end, size(r), dumpvar(r)",
       "ans =\n         1         3\ncell2struct(reshape({0,\n0,\n0},[1,1,3]),{'f'})"},
      {"r.f = 1;\nfor i = 1:4\n  r(i).g = i;\nend\nr(4).g + isempty(r(3).f)", "ans =\n         5\n"},
      {"r.f = 1;\nfor i = 1:4\n  r(2 - i).f = i;\nend", "", kIndexOutOfRange,
       "Index out of range (0) for variable 'r' (3)"},
      {"r = 5;\nfor i = 1:4\n  r(i).f = i;\nend", "", kElementOfNonList,
       "Attempt to access to element 1 of non-list variable 'r' (3)"},
  };
  RunInEveryMode(cases);
}

// Elements read and written in any order: down the cell, in a shuffled
// order, two cells in turn, with a builtin called between two steps (which
// the places remembered of a list outlive), while elements before the one
// reached grow, in a list, a structure array and a cell held in a field;
// a cell stored over in place by another of the same size whose elements
// lie elsewhere is read where they now lie.
TEST(CellWriteSteps, ElementsReachedInAnyOrder) {
  const Case cases[] = {
      {"c = num2cell(1:3000); c{1500} = 'text'; s = 0; for k = numel(c):-1:1, s = s + numel(c{k}); end, s",
       "s =\n      3003\n"},
      {"c = num2cell(1:3000); c{2} = 'ab'; p = mod((1:3000) * 7919, 3000) + 1; s = 0; "
       "for j = 1:3000, s = s + sum(c{p(j)}) * mod(j, 5); end, fprintf('%d\\n', s)",
       "9003772\n"},
      {"c = num2cell(zeros(1, 3000)); p = mod((1:3000) * 7919, 3000) + 1; "
       "for j = 1:3000, c{p(j)} = j * ones(1, mod(j, 3)); end, "
       "s = 0; for k = 1:3000, s = s + sum(c{k}) * k; end, fprintf('%d\\n', s)",
       "6756302000\n"},
      {"c = num2cell(1:3000); for k = 3000:-1:1, if mod(k, 7) == 0, c{k} = [k k]; else, c{k} = -k; end, end, "
       "s = 0; for k = 1:3000, s = s + sum(c{k}) * mod(k, 3); end, s",
       "s =\n  -2566568\n"},
      {"a = num2cell(1:3000); b = num2cell(3000:-1:1); for k = 1:3000, a{k} = a{k} + b{k}; end, "
       "isequal([a{:}], 3001 * ones(1, 3000))",
       "ans =\ntrue\n"},
      {"c = num2cell(1:2000); d = c; s = 0; for k = 2000:-1:1, d{k} = -k; s = s + c{k}; end, [s sum([d{:}])]",
       "ans =\n   2001000  -2001000\n"},
      {"c = num2cell(1:2000); c{1000} = {1}; s = 0; "
       "for k = 2000:-1:1, if k == 1500, c{1000}{2} = [7 8 9]; end, s = s + numel(c{k}); end, s",
       "s =\n      2001\n"},
      {"l = num2list(1:3000); l{2000} = 'x'; r = 0; for k = numel(l):-1:1, if ischar(l{k}), r = k; end, end, r",
       "r =\n      2000\n"},
      {"s = struct('a', 0); for k = 1:2000, s(k).a = k; end, t = 0; for k = 2000:-1:1, t = t + s(k).a * k; end, "
       "fprintf('%d\\n', t)",
       "2668667000\n"},
      {"s.c = num2cell(1:2000); t = 0; for k = 2000:-1:1, t = t + s.c{k}; end, t", "t =\n   2001000\n"},
      {"c1 = num2cell(1:2000); c1{10} = [1 2 3]; c2 = num2cell(1:2000); c2{1990} = [4 5 6]; "
       "c = c1; x = [c{500} c{1995}]; c = c2; [x c{500} c{1995} numel(c{1990}) numel(c{10})]",
       "ans =\n       500      1995       500      1995         3         1\n"},
  };
  RunInEveryMode(cases);
}

// Appends of values builtins make, and elements written with them, which
// the memory of the list outlives: the count and the last element stay
// known however long the list grows. A cell stored over by another value
// in a new block, or in place by a cell of the same size with another count
// of elements, is counted afresh.
TEST(CellWriteSteps, AppendsOfWhatBuiltinsMake) {
  const Case cases[] = {
      {"c = {}; for k = 1:3000, c{end+1} = sprintf('%d', k); end, disp(numel(c)), disp([c{end} ' ' c{1500} ' ' c{1}])",
       "      3000\n3000 1500 1\n"},
      {"c = cell(1, 3000); for k = 1:3000, c{k} = sprintf('%d', k * 2); end, disp([c{end} ' ' c{7}])",
       "6000 14\n"},
      {"c = {}; for k = 1:3000, c(end+1) = {[k k]}; end, s = 0; for k = 1:3000, s = s + sum(c{k}); end, s",
       "s =\n   9003000\n"},
      {"s = struct('a', '0'); for k = 1:2000, s(end+1).a = sprintf('%d', k); end, disp(numel(s)), "
       "disp([s(end).a ' ' s(999).a])",
       "      2001\n2000 998\n"},
      {"c = {}; for k = 1:100, c{end+1} = k; if k == 50, c = {1, 2}; end, end, [numel(c) c{end}]",
       "ans =\n        52       100\n"},
      {"c = {1, 2, 3}; x = c{end}; c = {[1 2 3 4], []}; c{end+1} = 7; [numel(c) c{end}]",
       "ans =\n         3         7\n"},
      {"c = {1, 2, 3}; x = c{2}; c = {[1 2 3 4], []}; c{2} = 8; [numel(c) c{1} c{2}]",
       "ans =\n         2         1         2         3         4         8\n"},
  };
  RunInEveryMode(cases);
}

// Appends to lists inside values, a structure's fields and a cell's
// elements, nested deeper, two in turn, with the structure's other fields
// growing between them and elements before the last written: what is
// remembered of the inner list follows its appends and is dropped by any
// other edit.
TEST(CellWriteSteps, AppendsToListsInsideValues) {
  const Case cases[] = {
      {"s.f = {}; for k = 1:3000, s.f{end+1} = k; end, [numel(s.f) s.f{end} s.f{1500}]",
       "ans =\n      3000      3000      1500\n"},
      {"s.a = 1; s.f = {}; s.g = 'x'; for k = 1:2000, s.f{end+1} = sprintf('%d', k); end, "
       "disp([s.f{end} ' ' s.f{7} ' ' s.g]), s.a",
       "2000 7 x\nans =\n         1\n"},
      {"c = {1, {}}; for k = 1:2000, c{2}{end+1} = k * 2; end, [numel(c{2}) c{2}{end} c{1}]",
       "ans =\n      2000      4000         1\n"},
      {"s.f = {}; s.g = {}; for k = 1:500, s.f{end+1} = k; s.g{end+1} = -k; end, "
       "[numel(s.f) numel(s.g) s.f{end} s.g{end} sum([s.f{:}]) sum([s.g{:}])]",
       "ans =\n       500       500       500      -500    125250   -125250\n"},
      {"s.a = 1; s.f = {}; for k = 1:300, s.f{end+1} = k; if mod(k, 50) == 0, s.a = ones(1, k); end, end, "
       "[numel(s.a) numel(s.f) s.f{end} s.f{123}]",
       "ans =\n       300       300       300       123\n"},
      {"c = {{1, {}}}; for k = 1:300, c{1}{2}{end+1} = k; end, [numel(c{1}{2}) c{1}{2}{end} c{1}{1}]",
       "ans =\n       300       300         1\n"},
      {"s.f = {}; for k = 1:200, s.f{end+1} = [k k]; s.f{1} = k; end, [numel(s.f) s.f{1} s.f{end}]",
       "ans =\n       200       200       200       200\n"},
      {"s.f = num2list([]); for k = 1:1000, s.f{end+1} = k; x = s.f{end}; end, [numel(s.f) x]",
       "ans =\n      1000      1000\n"},
      // Lists inside a list that grows with them, three fields in turn, and
      // elements of a cell on either side of another.
      {"s.f = {{}, {}}; for k = 1:300, s.f{1}{end+1} = k; s.f{2}{end+1} = -k; s.f{end+1} = k * 10; end, "
       "[numel(s.f) numel(s.f{1}) numel(s.f{2}) s.f{1}{end} s.f{2}{end} s.f{end} sum([s.f{1}{:}])]",
       "ans =\n       302       300       300       300      -300      3000     45150\n"},
      {"s.a = {}; s.b = {}; s.c = {}; "
       "for k = 1:400, s.a{end+1} = k; s.b{end+1} = [k k]; s.c{end+1} = sprintf('%d', k); end, "
       "disp([numel(s.a) numel(s.b) numel(s.c) s.a{end} sum(s.b{200}) sum([s.a{:}])]), disp(s.c{end})",
       "       400       400       400       400       400     80200\n400\n"},
      {"c = {{}, 5, {}}; for k = 1:300, c{1}{end+1} = k; c{3}{end+1} = {k}; end, "
       "[numel(c{1}) numel(c{3}) c{1}{end} c{3}{end}{1} c{2}]",
       "ans =\n       300       300       300       300         5\n"},
  };
  RunInEveryMode(cases);
}

// The variable's stored bytes after loops that write its elements, in each
// mode: its record and every unit of its value.
struct Stored {
  int32_t flags = 0, size = 0, aux = 0;
  std::vector<unsigned char> bytes;
  bool operator==(const Stored&) const = default;
};

Stored StoredVariable(TestEngine& engine, const char* name) {
  const char* names = nullptr;
  int count = 0;
  GetVariableTable(engine.ctx(), &names, &count);
  for (int i = 0; i < count; ++i) {
    if (std::strncmp(names + 32 * i, name, 32) != 0) continue;
    ValueEntry entry{};
    const unsigned char* payload = nullptr;
    if (InspectVariable(engine.ctx(), i, &entry, &payload) != 2) break;
    return {entry.flags, entry.size, entry.aux, std::vector<unsigned char>(payload, payload + 8 * size_t(entry.size))};
  }
  ADD_FAILURE() << "no variable " << name;
  return {};
}

TEST(CellWriteSteps, StoredBytesAsTheGeneralPathLeavesThem) {
  const char* const programs[] = {
      "c = cell(1, 700); for i = 1:700, c{i} = i; end",
      "c = {}; for i = 1:700, c{end + 1} = i * 0.5; end",
      "c = {}; for i = 1:700, c(i) = {-i}; end",
      "c = cell(7, 100); for i = 1:700, c(i) = {i}; end, for i = 1:3:700, c{i} = -i; end",
      "c = num2cell(1:700); c{5} = 'text'; c{9} = {1, 2}; for i = 1:700, c{i} = i; end",
      "c = cell(1, 2); for i = 1:700, c{end + 1} = i; c{2} = i; end",
      "for i = 1:700, c{i} = i; end",
      "for i = 1:700, c(i).f = i; end",
      "c = struct('a', 'x', 'f', 0); for i = 1:700, c(i).f = i; end, for i = 1:2:700, c(i).a = -i; end",
  };
  for (const char* program : programs) {
    Stored stored[3];
    for (const Mode mode : kModes) {
      TestEngine engine;
      OxeSession session(engine);
      {
        ModeScope scope(mode);
        ASSERT_EQ(session.Run(program).status, kOk) << program << " (" << NameOf(mode) << ")";
      }
      stored[static_cast<int>(mode)] = StoredVariable(engine, "c");
    }
    EXPECT_EQ(stored[0], stored[2]) << program << ": replayed beside general";
    EXPECT_EQ(stored[1], stored[2]) << program << ": one by one beside general";
  }
}

// A run of `text` with the host breaking or posting at its k-th poll, inside
// loops whose statement writes a cell's element: seven or eight
// instructions a pass, so that the polls, 503 instructions apart, come at
// each of them in turn. `after` shows the cell as the loop left it. (Named
// apart from the fast paths' polled runner: the files of a batch share one
// anonymous namespace.)
PolledRun RunCellWritesPolled(const std::string& text, int k, bool postInstead, bool replayed) {
  TestEngine engine(int64_t{4} << 20);
  OxeSession session(engine);
  PollingHost host(engine, k, postInstead);
  engine.setBreakPoll(&PollingHost::Poll, &host);
  PolledRun run;
  {
    ModeScope scope(replayed ? Mode::kReplayed : Mode::kOneByOne);
    run.outcome = session.Run(text);
  }
  run.after = session.Run("disp(i), dumpvar(c)");
  run.asked = host.asked;
  run.deferredRanAt = host.deferredRanAt;
  return run;
}

TEST(CellWriteSteps, ABreakOrADeferredCallAtEachPollLandsAsOneByOne) {
  const char* const texts[] = {
      "c = cell(1, 600);\nfor i = 1:600\n  c{i} = i;\nend",
      "c = num2cell(zeros(1, 600));\nfor i = 1:600\n  c{i} = i;\nend",
      "c = {};\nfor i = 1:600\n  c{end + 1} = i;\nend",
      "c = {};\nfor i = 1:600\n  c(i) = {i};\nend",
      "c = cell(1, 2); x = 1;\nfor i = 1:500\n  c{end + 1} = i;\n  c{2} = i;\nend",
      "c = struct('a', 1, 'f', 2);\nfor i = 1:600\n  c(i).f = i;\nend",
  };
  for (const char* text : texts) {
    const PolledRun whole = RunCellWritesPolled(text, 0, false, false);
    ASSERT_EQ(whole.outcome.status, kOk) << text << ": " << whole.outcome.err;
    ASSERT_GT(whole.asked, 4) << text;
    for (const bool postInstead : {false, true}) {
      for (int k = 1; k <= whole.asked + 1; ++k) {
        const PolledRun replayed = RunCellWritesPolled(text, k, postInstead, true);
        const PolledRun oneByOne = RunCellWritesPolled(text, k, postInstead, false);
        test::ExpectSamePolledRun(replayed, oneByOne, test::PolledAt(text, postInstead, k));
      }
    }
  }
}

}  // namespace
}  // namespace oxe
