// Calls through function values, run from source text the way the oxe tool
// runs it (command line, optimisation level 4). Each counter is the time of
// one call, the loop's own pass included (a few nanoseconds).
#include <cstdint>
#include <string>

#include "command_line_bench.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{64} << 20;

void RunCalls(benchmark::State& state, const std::string& setUp, const std::string& text,
              int64_t calls) {
  bench::RunTimedText(state, setUp, text, static_cast<double>(calls), "ns_per_call", kBlockBytes);
}

// The call of an anonymous function from a loop; its body runs in a frame
// whose code lies in the function value:
//
//   f = @(x) x + 1; s = 0; for k = 1:1e6, s = f(s); end
void BM_AnonymousFunctionCall(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunCalls(state, "f = @(x) x + 1;",
           "s = 0; for k = 1:" + std::to_string(calls) + ", s = f(s); end", calls);
}
BENCHMARK(BM_AnonymousFunctionCall)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same one-line body as a user function, for comparison.
void BM_UserFunctionCall(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunCalls(state, "function y = g(x)\ny = x + 1;\nendfunction\n",
           "s = 0; for k = 1:" + std::to_string(calls) + ", s = g(s); end", calls);
}
BENCHMARK(BM_UserFunctionCall)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Making an anonymous function that captures a variable: its body is
// compiled each time.
void BM_AnonymousFunctionCreation(benchmark::State& state) {
  const int64_t made = state.range(0);
  RunCalls(state, "",
           "a = 2; for k = 1:" + std::to_string(made) + ", f = @(x) x * a + k; end", made);
}
BENCHMARK(BM_AnonymousFunctionCreation)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// cellfun of an anonymous function over a list: one re-entry of the
// builtin per element.
void BM_CellfunAnonymous(benchmark::State& state) {
  const int64_t elements = state.range(0);
  RunCalls(state, "c = num2list(1:" + std::to_string(elements) + ");",
           "r = cellfun(@(x) x + 1, c);", elements);
}
BENCHMARK(BM_CellfunAnonymous)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
