// ode45 and ode23 on van der Pol's equation (mu = 1, y0 = [2; 0], t in
// [0, 20], RelTol 1e-6), run from source text the way the oxe tool runs it;
// bench/octave_ode.sh times the same problem in GNU Octave. The counter
// ms_per_solve is one whole integration; BM_VanDerPolCalls is the cost of
// calling the same derivative from a loop, the figure a re-entry of the
// solver is measured against (evaluations per solve: run the text below
// with odeset('Stats', true)).
#include <cstdint>
#include <string>

#include "command_line_bench.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{64} << 20;

const char* const kVanDerPol = "f = @(t, y) [y(2); (1 - y(1)^2) * y(2) - y(1)];";

void BM_Ode45VanDerPol(benchmark::State& state) {
  bench::RunTimedText(state, kVanDerPol,
                      "[t, y] = ode45(f, [0 20], [2; 0], odeset('RelTol', 1e-6));", 1e6,
                      "ms_per_solve", kBlockBytes);
}
BENCHMARK(BM_Ode45VanDerPol)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Ode23VanDerPol(benchmark::State& state) {
  bench::RunTimedText(state, kVanDerPol,
                      "[t, y] = ode23(f, [0 20], [2; 0], odeset('RelTol', 1e-6));", 1e6,
                      "ms_per_solve", kBlockBytes);
}
BENCHMARK(BM_Ode23VanDerPol)->Unit(benchmark::kMillisecond)->UseRealTime();

// The derivative called from a loop, in ns per call.
void BM_VanDerPolCalls(benchmark::State& state) {
  const int64_t calls = state.range(0);
  bench::RunTimedText(state, kVanDerPol,
                      "y = [2; 0]; for k = 1:" + std::to_string(calls) + ", d = f(k, y); end",
                      static_cast<double>(calls), "ns_per_call", kBlockBytes);
}
BENCHMARK(BM_VanDerPolCalls)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
