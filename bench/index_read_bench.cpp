// Scalar reads by index in user loops, run from source text as command lines:
//
//   s = 0; for i = 1:1e6, s = s + a(i); end          (a a 1x1e6 row)
//   s = 0; for i = 1:1000, for j = 1:1000, s = s + A(i, j); end, end
//
// each against the same loop without the read (s = s + i, s = s + j). The
// arrays are made by a command line of their own before the timed one.
// The counter ns_per_read is the time of one pass of the inner loop body.
//
// Then the elements of a cell array of 1e5 selected at once, in order and
// reversed (c(1:N), c(N:-1:1)): ns_per_element is the time of one element.
// And its elements read one by one in loops: upward with a builtin called
// on each (numel(c{k})), downward, in a shuffled order, and two cells in
// turn; ns_per_element is the time of one pass of the loop.
//
// Then the shape of a variable asked in a loop (numel(a) and size(a, 2) of
// the row a of 1e6, size(A, 1) of the matrix A of 1e3 by 1e3, numel(c) and
// isempty(c) of the cell array c of 1e5), answered where the value lies:
// ns_per_read is the time of one pass. And whole rows and columns of a
// small matrix read in a loop, and an element by a computed subscript.
#include <cstdint>
#include <string>

#include "command_line_bench.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{64} << 20;

void RunLoop(benchmark::State& state, const std::string& text, bool withMatrix, double reads) {
  bench::RunTimedText(state, withMatrix ? "A = zeros(1000, 1000);" : "a = 1:1e6;", text, reads,
                      "ns_per_read", kBlockBytes);
}

void BM_LinearRead(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1e6, s = s + a(i); end", false, 1e6);
}
void BM_LinearLoopWithoutRead(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1e6, s = s + i; end", false, 1e6);
}
void BM_MatrixRead(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1000, for j = 1:1000, s = s + A(i, j); end, end", true, 1e6);
}
void BM_MatrixLoopWithoutRead(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1000, for j = 1:1000, s = s + j; end, end", true, 1e6);
}
void RunSelection(benchmark::State& state, const std::string& text) {
  bench::RunTimedText(state, "c = num2cell(1:1e5);", text, 1e5, "ns_per_element", kBlockBytes);
}
void BM_CellSelectionInOrder1e5(benchmark::State& state) { RunSelection(state, "d = c(1:1e5);"); }
void BM_CellSelectionReversed1e5(benchmark::State& state) { RunSelection(state, "d = c(1e5:-1:1);"); }

void RunElementLoop(benchmark::State& state, const std::string& text) {
  bench::RunTimedText(state, "c = num2cell(1:1e5); d = c; p = mod((1:1e5) * 7919, 1e5) + 1;", text, 1e5,
                      "ns_per_element", kBlockBytes);
}
void BM_CellElementsWithABuiltin1e5(benchmark::State& state) {
  RunElementLoop(state, "s = 0; for k = 1:1e5, s = s + numel(c{k}); end");
}
void BM_CellElementsDownward1e5(benchmark::State& state) {
  RunElementLoop(state, "s = 0; for k = 1e5:-1:1, s = s + c{k}; end");
}
void BM_CellElementsShuffled1e5(benchmark::State& state) {
  RunElementLoop(state, "s = 0; for j = 1:1e5, s = s + c{p(j)}; end");
}
void BM_TwoCellsInTurn1e5(benchmark::State& state) {
  RunElementLoop(state, "s = 0; for k = 1:1e5, s = s + c{k} * d{k}; end");
}
void BM_NumelOfARow(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1e5, s = s + numel(a); end", false, 1e5);
}
void BM_SizeOfARow(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1e5, s = s + size(a, 2); end", false, 1e5);
}
void BM_SizeOfAMatrix(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1e5, s = s + size(A, 1); end", true, 1e5);
}
// A whole row and a whole column of a small matrix, read where they lie
// (ns_per_read: one pass, the read and its store).
void RunLineReads(benchmark::State& state, const std::string& text) {
  bench::RunTimedText(state, "P = rand(8);", text, 1e5, "ns_per_read", kBlockBytes);
}
void BM_RowOfAMatrix(benchmark::State& state) { RunLineReads(state, "for i = 1:1e5, k = mod(i, 8) + 1; r = P(k, :); end"); }
void BM_ColumnOfAMatrix(benchmark::State& state) { RunLineReads(state, "for i = 1:1e5, k = mod(i, 8) + 1; r = P(:, k); end"); }
// A subscript computed by an operator, in a loop that also makes a text
// (which keeps it from being replayed): the indexing no one-step form takes.
void BM_ComputedSubscriptRead(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1e5, w = 'a'; s = s + a(2 * mod(i, 1000) + 1); end", false, 1e5);
}
void RunCellQuestions(benchmark::State& state, const std::string& text) {
  bench::RunTimedText(state, "c = num2cell(1:1e5);", text, 1e5, "ns_per_read", kBlockBytes);
}
void BM_NumelOfACell(benchmark::State& state) { RunCellQuestions(state, "s = 0; for i = 1:1e5, s = s + numel(c); end"); }
void BM_IsemptyOfACell(benchmark::State& state) {
  RunCellQuestions(state, "s = 0; for i = 1:1e5, s = s + isempty(c); end");
}

BENCHMARK(BM_LinearRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinearLoopWithoutRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixLoopWithoutRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellSelectionInOrder1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellSelectionReversed1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellElementsWithABuiltin1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellElementsDownward1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CellElementsShuffled1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoCellsInTurn1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NumelOfARow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SizeOfARow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SizeOfAMatrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NumelOfACell)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IsemptyOfACell)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RowOfAMatrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColumnOfAMatrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComputedSubscriptRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
