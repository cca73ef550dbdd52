// Scalar loops run from source text, the way the oxe tool runs them, compiled
// as a command line (line markers, optimisation level 4) and run by the
// virtual machine. The counter ns_per_iteration is the time of one pass of
// the loop body, compilation included (it is negligible).
#include <cstdint>
#include <string>

#include "command_line_bench.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{16} << 20;

// The time of one pass of the loop of `text`, which runs `passes` times.
void RunLoopText(benchmark::State& state, const std::string& text, int64_t passes) {
  bench::RunTimedText(state, "", text, static_cast<double>(passes), "ns_per_iteration", kBlockBytes);
}

void BM_ScalarLoopFromSource(benchmark::State& state) {
  const int64_t iterations = state.range(0);
  RunLoopText(state, "s = 0; for i = 1:" + std::to_string(iterations) + ", s = s + i*2; end",
              iterations);
}
BENCHMARK(BM_ScalarLoopFromSource)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A loop driven by a comparison of real scalars:
//
//   k = 0; while k < 1e7, k = k + 1; end
void BM_WhileLoopFromSource(benchmark::State& state) {
  const int64_t iterations = state.range(0);
  RunLoopText(state, "k = 0; while k < " + std::to_string(iterations) + ", k = k + 1; end",
              iterations);
}
BENCHMARK(BM_WhileLoopFromSource)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A call of a user function per pass: frame pushed, argument stored, output
// returned, frame popped (ns_per_iteration is the time of one call and of the
// loop's own pass, a few nanoseconds):
//
//   function y = f(x) y = x + 1; end
//   s = 0; for k = 1:1e6, s = f(s); end
void BM_UserFunctionCallFromSource(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunLoopText(state,
              "function y = f(x)\ny = x + 1;\nendfunction\n"
              "s = 0; for k = 1:" + std::to_string(calls) + ", s = f(s); end",
              calls);
}
BENCHMARK(BM_UserFunctionCallFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
