// The solvers that call a user function, run from source text the way the
// oxe tool runs it (command line, optimisation level 4): each counter is the
// time of one solve. bench/octave_solvers.sh times the same problems in GNU
// Octave and counts the evaluations of both systems; dividing a time here
// by that count gives the cost of one evaluation, to be set against
// BM_AnonymousCallInLoop (the same function called from a loop).
#include <cstdint>
#include <string>

#include "command_line_bench.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{64} << 20;
constexpr int kSolves = 100;

void RunSolves(benchmark::State& state, const std::string& setUp, const std::string& solve) {
  bench::RunTimedText(state, setUp,
                      "for k = 1:" + std::to_string(kSolves) + ", " + solve + "; end",
                      kSolves, "ns_per_solve", kBlockBytes);
}

const char kRosenbrock[] = "f = @(x) 100 * (x(2) - x(1)^2)^2 + (1 - x(1))^2;";

// The baseline: Rosenbrock's function called from a loop, per call.
void BM_AnonymousCallInLoop(benchmark::State& state) {
  bench::RunTimedText(state, kRosenbrock, "x = [-1.2 1]; for k = 1:100000, y = f(x); end",
                      100000, "ns_per_call", kBlockBytes);
}
BENCHMARK(BM_AnonymousCallInLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Fminsearch(benchmark::State& state) {
  RunSolves(state, kRosenbrock, "x = fminsearch(f, [-1.2 1])");
}
BENCHMARK(BM_Fminsearch)->Unit(benchmark::kMillisecond)->UseRealTime();

// x1^2 + x2^2 = 4, x1 = x2 from (1, 1).
void BM_Fsolve(benchmark::State& state) {
  RunSolves(state, "g = @(x) [x(1)^2 + x(2)^2 - 4; x(1) - x(2)];", "x = fsolve(g, [1 1])");
}
BENCHMARK(BM_Fsolve)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rosenbrock's residuals from (-1.2, 1).
void BM_Lsqnonlin(benchmark::State& state) {
  RunSolves(state, "r = @(x) [10 * (x(2) - x(1)^2); 1 - x(1)];", "x = lsqnonlin(r, [-1.2 1])");
}
BENCHMARK(BM_Lsqnonlin)->Unit(benchmark::kMillisecond)->UseRealTime();

// p(1) exp(p(2) t) fitted to 2 exp(-t/2) at t = 0..5 from (1, 0).
void BM_Lsqcurvefit(benchmark::State& state) {
  RunSolves(state, "m = @(p, t) p(1) * exp(p(2) * t); t = 0:5; y = 2 * exp(-0.5 * t);",
            "p = lsqcurvefit(m, [1 0], t, y)");
}
BENCHMARK(BM_Lsqcurvefit)->Unit(benchmark::kMillisecond)->UseRealTime();

// (x1 - 3)^2 + (x2 - 1)^2 within [0, 2] x [0, 2] from (0, 0); the search ends
// at its iteration limit (the flag output keeps that from being an error).
void BM_FminconBounds(benchmark::State& state) {
  RunSolves(state, "c = @(x) (x(1) - 3)^2 + (x(2) - 1)^2;",
            "[x, f, ok] = fmincon(c, [0 0], [], [], [], [], [0 0], [2 2])");
}
BENCHMARK(BM_FminconBounds)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Fzero(benchmark::State& state) {
  RunSolves(state, "z = @(x) x^2 - 2;", "x = fzero(z, [0 2])");
}
BENCHMARK(BM_Fzero)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
