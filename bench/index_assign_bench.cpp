// Appending in a user loop, run from source text as a command line:
//
//   x = []; for k = 1:N, x(end+1) = k; end        (N = 1e5 and 4e5)
//
// The variable keeps spare room in its heap block, so each append costs the
// same however long x is: the time of 4e5 appends stays near four times
// that of 1e5. The counter ns_per_append is the time of one loop pass.
//
// Then the elements of a cell array that already has them, written in
// order (c{k} = k, c(k) = {k}) at 1e4 and 4e4 elements: reaching element k
// walks on from the element written before, so what grows with the length
// is only the move of the elements after one that grows.
//
// Then the elements of a cell array of 1e5 assigned at once, in order and
// reversed (c(1:N) = d, c(N:-1:1) = d): ns_per_element is the time of one
// element.
//
// Then appends of 1e5 texts a builtin makes (c{end+1} = sprintf(...)), and
// of 1e5 numbers to a structure's field and 2e4 to two fields in turn
// (s.f{end+1} = k): ns_per_append is the time of one loop pass.
//
// Then a matrix of 1e5 rows filled row by row (m(k, :) = row) and one of
// 1e5 columns column by column (m(:, k) = column): each write is made where
// the elements lie, so a pass costs the same however large the matrix.
// And a vector of 1e5 popped from its end (x(end) = []), cut short where it
// lies, and a row grown by 1e5 joins (x = [x k]), which append in its cell;
// a column grown by joins below (x = [x; k]), a matrix grown by rows joined
// below (p = [p; k k]) and a structure's field grown by joins (s.v = [s.v
// k], another field after it) append the same way, and so does a cell
// array of one row given cells of one (c = [c {k}]).
// Last, a cell array of 1e5 used as a stack: popped from its end
// (c(end) = []) down to one element, and pushed then popped twice in each
// pass (c{end+1} = k; c(end) = []; c(end) = []): each cut is made where the
// elements lie, its first element found from what is remembered of the
// list, so ns_per_pop (the time of one pass) stays the same however long
// the cell array is.
#include <cstdint>
#include <string>

#include "command_line_bench.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{128} << 20;

void RunAppends(benchmark::State& state, const std::string& text, double passes) {
  bench::RunTimedText(state, "", text, passes, "ns_per_append", kBlockBytes);
}

void BM_Append1e5(benchmark::State& state) {
  RunAppends(state, "x = []; for k = 1:1e5, x(end+1) = k; end", 1e5);
}
void BM_Append4e5(benchmark::State& state) {
  RunAppends(state, "x = []; for k = 1:4e5, x(end+1) = k; end", 4e5);
}
void BM_ColumnJoins1e5(benchmark::State& state) {
  RunAppends(state, "x = [0; 0]; for k = 1:1e5, x = [x; k]; end", 1e5);
}
void BM_RowsJoinedBelow1e5(benchmark::State& state) {
  RunAppends(state, "p = [0 0]; for k = 1:1e5, p = [p; k k]; end", 1e5);
}
void BM_CellsOfOneJoined1e5(benchmark::State& state) {
  RunAppends(state, "c = cell(1, 1); for k = 1:1e5, c = [c {k}]; end", 1e5);
}
void BM_FieldJoins1e5(benchmark::State& state) {
  RunAppends(state, "s.v = [0 0]; s.w = 1; for k = 1:1e5, s.v = [s.v k]; end", 1e5);
}
void BM_LoopWithoutAppend1e5(benchmark::State& state) {
  RunAppends(state, "x = 0; for k = 1:1e5, x = k; end", 1e5);
}
void BM_CellBraceWrites1e4(benchmark::State& state) {
  RunAppends(state, "c = cell(1, 1e4); for k = 1:1e4, c{k} = k; end", 1e4);
}
void BM_CellBraceWrites4e4(benchmark::State& state) {
  RunAppends(state, "c = cell(1, 4e4); for k = 1:4e4, c{k} = k; end", 4e4);
}
void BM_CellParenWrites4e4(benchmark::State& state) {
  RunAppends(state, "c = cell(1, 4e4); for k = 1:4e4, c(k) = {k}; end", 4e4);
}
// The same values written again: no element changes size, nothing moves.
void BM_CellRewrites1e5(benchmark::State& state) {
  RunAppends(state, "c = num2cell(zeros(1, 1e5)); for k = 1:1e5, c{k} = k; end", 1e5);
}
void RunAssignment(benchmark::State& state, const std::string& text) {
  bench::RunTimedText(state, "c = num2cell(1:1e5); d = num2cell(zeros(1, 1e5));", text, 1e5, "ns_per_element",
                      kBlockBytes);
}
void BM_CellAssignmentInOrder1e5(benchmark::State& state) { RunAssignment(state, "c(1:1e5) = d;"); }
void BM_CellAssignmentReversed1e5(benchmark::State& state) { RunAssignment(state, "c(1e5:-1:1) = d;"); }
void BM_AppendsOfBuiltinTexts1e5(benchmark::State& state) {
  RunAppends(state, "c = {}; for k = 1:1e5, c{end+1} = sprintf('%d', k); end", 1e5);
}
void BM_AppendsToAField1e5(benchmark::State& state) {
  RunAppends(state, "s.f = {}; for k = 1:1e5, s.f{end+1} = k; end", 1e5);
}
// (Each append to the first field moves the second's elements.)
void BM_AppendsToTwoFields2e4(benchmark::State& state) {
  RunAppends(state, "s.f = {}; s.g = {}; for k = 1:2e4, s.f{end+1} = k; s.g{end+1} = k; end", 2e4);
}
// Rows of four and columns of two.
void BM_MatrixRowWrites1e5(benchmark::State& state) {
  RunAppends(state, "m = zeros(1e5, 4); for k = 1:1e5, m(k, :) = [k k k k]; end", 1e5);
}
void BM_MatrixColumnWrites1e5(benchmark::State& state) {
  RunAppends(state, "m = zeros(2, 1e5); for k = 1:1e5, m(:, k) = [k; -k]; end", 1e5);
}
void BM_PopsFromTheEnd1e5(benchmark::State& state) {
  RunAppends(state, "x = zeros(1, 1e5); for k = 1:1e5 - 1, x(end) = []; end", 1e5);
}
void RunPops(benchmark::State& state, const std::string& text) {
  bench::RunTimedText(state, "c = num2cell(1:1e5);", text, 1e5 - 1, "ns_per_pop", kBlockBytes);
}
void BM_CellPopsFromTheEnd1e5(benchmark::State& state) { RunPops(state, "for k = 1:1e5 - 1, c(end) = []; end"); }
void BM_CellPushesAndPops1e5(benchmark::State& state) {
  RunPops(state, "for k = 1:1e5 - 1, c{end+1} = k; c(end) = []; c(end) = []; end");
}
void BM_RowJoins1e5(benchmark::State& state) {
  RunAppends(state, "x = [0 0]; for k = 1:1e5, x = [x k]; end", 1e5);
}
// A column appended by assignment moves every row (rows lie end to end):
// each append costs the matrix, each row moved as a whole.
void BM_ColumnGrowth2e3(benchmark::State& state) {
  RunAppends(state, "m = zeros(100, 0); c = (1:100)'; for k = 1:2000, m(:, end+1) = c; end", 2e3);
}
// Rows appended to a cell array by assignment: appended in its cell.
void BM_CellRowGrowth5e3(benchmark::State& state) {
  RunAppends(state, "c = {}; for k = 1:5e3, c(end+1, :) = {k, 'a'}; end", 5e3);
}
// Operands computed by arithmetic: appended as the values they compute.
void BM_ComputedJoins1e5(benchmark::State& state) {
  RunAppends(state, "x = [0 0]; for k = 1:1e5, x = [x 2*k+1 -k]; end", 1e5);
}
// A join right after a statement of the general path and a line marker.
void BM_JoinsAfterAGeneralStatement1e5(benchmark::State& state) {
  RunAppends(state, "x = [0 0]; for k = 1:1e5, t = [k k]; x = [x t]; end", 1e5);
}
// Operands that call builtins: they run first, and their values append.
void BM_JoinsOfBuiltinResults1e5(benchmark::State& state) {
  RunAppends(state, "x = [0 0]; for k = 1:1e5, x = [x sin(k) max(k, 3)]; end", 1e5);
}
void BM_TextPiecesFromSprintf1e5(benchmark::State& state) {
  RunAppends(state, "s = 'a'; for k = 1:1e5, s = [s sprintf('%d,', k)]; end", 1e5);
}
void BM_RowsOfBuiltinResultsJoinedBelow1e5(benchmark::State& state) {
  RunAppends(state, "p = [0 0]; for k = 1:1e5, p = [p; floor(k/2) mod(k, 3)]; end", 1e5);
}
// Operands that call a function of the program's, structures joined to a
// structure array, cells joined below a column of cells.
void BM_JoinsOfFunctionResults1e5(benchmark::State& state) {
  bench::RunTimedText(state, "function y = twice(x)\ny = 2 * x;\nendfunction\n",
                      "x = [0 0]; for k = 1:1e5, x = [x twice(k)]; end", 1e5, "ns_per_append", kBlockBytes);
}
void BM_StructuresJoined2e4(benchmark::State& state) {
  RunAppends(state, "s = [struct('a', 0) struct('a', 1)]; for k = 1:2e4, s = [s struct('a', k)]; end", 2e4);
}
void BM_CellsJoinedBelow1e5(benchmark::State& state) {
  RunAppends(state, "c = {0}; for k = 1:1e5, c = [c; {k}]; end", 1e5);
}
// Two subscripts, the other one 1.
void BM_CellsAppendedByTwoSubscripts4e4(benchmark::State& state) {
  RunAppends(state, "c = {}; for k = 1:4e4, c{1, end+1} = k; end", 4e4);
}
void BM_ColumnCellWritesByTwoSubscripts4e4(benchmark::State& state) {
  RunAppends(state, "c = cell(4e4, 1); for k = 1:4e4, c{k, 1} = k; end", 4e4);
}
// A text stored into a variable between the writes into a cell array:
// what is known of the cell array's list outlives it.
void BM_CellWritesBesideStores4e4(benchmark::State& state) {
  RunAppends(state, "c = cell(1, 4e4); for k = 1:4e4, name = sprintf('%d', k); c{k} = name; end", 4e4);
}

BENCHMARK(BM_Append1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendsOfBuiltinTexts1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendsToAField1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendsToTwoFields2e4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Append4e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColumnJoins1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RowsJoinedBelow1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellsOfOneJoined1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FieldJoins1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoopWithoutAppend1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellBraceWrites1e4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellBraceWrites4e4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellParenWrites4e4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellRewrites1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellAssignmentInOrder1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellAssignmentReversed1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixRowWrites1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixColumnWrites1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PopsFromTheEnd1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RowJoins1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColumnGrowth2e3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellRowGrowth5e3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComputedJoins1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JoinsAfterAGeneralStatement1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellPopsFromTheEnd1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellPushesAndPops1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JoinsOfBuiltinResults1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextPiecesFromSprintf1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RowsOfBuiltinResultsJoinedBelow1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JoinsOfFunctionResults1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StructuresJoined2e4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellsJoinedBelow1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellsAppendedByTwoSubscripts4e4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColumnCellWritesByTwoSubscripts4e4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellWritesBesideStores4e4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
