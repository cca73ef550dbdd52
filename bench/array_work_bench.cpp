// Work on whole arrays from source text, the way the oxe tool runs it:
// element-wise arithmetic on vectors of a million doubles, the cell
// builtins over growing element counts, whose time per element must stay
// flat (ns_per_element), and joins of arrays of one class (ns_per_element:
// an element of the result).
#include <cstdint>
#include <string>

#include "command_line_bench.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{256} << 20;

// z = x.*y + 2*x on two vectors of 1e6 doubles (ns_per_iteration: one
// evaluation of the expression and its store).
void BM_ElementwiseExpression(benchmark::State& state) {
  const int64_t passes = state.range(0);
  bench::RunTimedText(state, "x = rand(1, 1e6); y = rand(1, 1e6);",
                      "for k = 1:" + std::to_string(passes) + ", z = x.*y + 2*x; end",
                      static_cast<double>(passes), "ns_per_iteration", kBlockBytes);
}
BENCHMARK(BM_ElementwiseExpression)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Num2cell(benchmark::State& state) {
  const int64_t n = state.range(0);
  bench::RunTimedText(state, "", "c = num2cell(1:" + std::to_string(n) + ");",
                      static_cast<double>(n), "ns_per_element", kBlockBytes);
}
BENCHMARK(BM_Num2cell)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One call of a function value per cell.
void BM_CellfunFunctionValue(benchmark::State& state) {
  const int64_t n = state.range(0);
  bench::RunTimedText(state, "c = num2cell(1:" + std::to_string(n) + ");",
                      "r = cellfun(@(v) v + 1, c);", static_cast<double>(n), "ns_per_element",
                      kBlockBytes);
}
BENCHMARK(BM_CellfunFunctionValue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A predicate per cell, its logical answers gathered into a logical array.
void BM_CellfunPredicate(benchmark::State& state) {
  const int64_t n = state.range(0);
  bench::RunTimedText(state, "c = num2cell(1:" + std::to_string(n) + ");", "r = cellfun(@(v) v > 1, c);",
                      static_cast<double>(n), "ns_per_element", kBlockBytes);
}
BENCHMARK(BM_CellfunPredicate)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArrayfunFunctionValue(benchmark::State& state) {
  const int64_t n = state.range(0);
  bench::RunTimedText(state, "x = 1:" + std::to_string(n) + ";", "r = arrayfun(@(v) v + 1, x);",
                      static_cast<double>(n), "ns_per_element", kBlockBytes);
}
BENCHMARK(BM_ArrayfunFunctionValue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// [A, B] of two 1000-by-1000 matrices, of doubles and of int16.
void BM_JoinOfMatrices(benchmark::State& state, const char* make) {
  bench::RunTimedText(state, std::string("A = ") + make + "(rand(1000)); B = A;", "C = [A, B];", 2e6,
                      "ns_per_element", kBlockBytes);
}
BENCHMARK_CAPTURE(BM_JoinOfMatrices, double, "double")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_JoinOfMatrices, int16, "int16")->Unit(benchmark::kMillisecond)->UseRealTime();

// A text built a piece at a time, s = [s sprintf(...)] (ns_per_element: a
// piece; each join copies the text so far).
void BM_TextBuiltPieceByPiece(benchmark::State& state) {
  const int64_t n = state.range(0);
  bench::RunTimedText(state, "", "s = ''; for k = 1:" + std::to_string(n) + ", s = [s sprintf('%d,', k)]; end",
                      static_cast<double>(n), "ns_per_element", kBlockBytes);
}
BENCHMARK(BM_TextBuiltPieceByPiece)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same text rebuilt through the format at each piece, s = sprintf('%s%d,',
// s, k) (ns_per_element: a piece; the text so far goes through %s).
void BM_TextRebuiltThroughFormat(benchmark::State& state) {
  const int64_t n = state.range(0);
  bench::RunTimedText(state, "", "s = ''; for k = 1:" + std::to_string(n) + ", s = sprintf('%s%d,', s, k); end",
                      static_cast<double>(n), "ns_per_element", kBlockBytes);
}
BENCHMARK(BM_TextRebuiltThroughFormat)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe