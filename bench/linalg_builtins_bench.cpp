// The eig builtin on dense random matrices of 200 and 500 rows, to set
// beside the kernel timings of bench/linalg_eigen_bench and the reference
// timings of bench/octave_eig_builtins.sh:
//   - BM_EigBuiltin*: the builtin called directly on the splitmix64 matrix of
//     seed 1 (the kernel benchmark's matrix), pushed on the stack outside the
//     timing, so that builtin minus kernel is the builtin's own overhead;
//   - BM_OxeEig*: "e = eig(A)" and "[V, D] = eig(A)" run as command lines
//     the way the oxe tool runs them, A = 2 * rand(n) - 1 made untimed.
// With --benchmark_repetitions the "min" aggregate compares with the best
// of the reference runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "command_line_bench.h"
#include "builtins/linalg_builtins.h"
#include "engine/push.h"
#include "engine/stack_ops.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{96} << 20;

double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

std::vector<double> RandomMatrix(int n, uint64_t seed) {
  std::vector<double> a(static_cast<size_t>(n) * n);
  uint64_t state = seed;
  for (double& x : a) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    x = static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
  }
  return a;
}

void RunEigBuiltin(benchmark::State& state, int outputs) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> input = RandomMatrix(n, 1);
  std::vector<uint64_t> block;
  InterpContext* ctx = bench::StartCommandLineEngine(block, kBlockBytes);
  if (ctx == nullptr) {
    state.SkipWithError("no engine");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    double* re = nullptr;
    if (PushMatrix(ctx, n, n, &re, nullptr) != 0) {
      state.SkipWithError("no room");
      return;
    }
    std::memcpy(re, input.data(), sizeof(double) * input.size());
    state.ResumeTiming();
    const int status = EigBuiltin(ctx, 1, outputs, 0);
    state.PauseTiming();
    if (status != 0) {
      state.SkipWithError("eig refused");
      return;
    }
    DeleteValues(ctx, 0, outputs);
    state.ResumeTiming();
  }
}

void BM_EigBuiltinValues(benchmark::State& state) { RunEigBuiltin(state, 1); }
void BM_EigBuiltinVectors(benchmark::State& state) { RunEigBuiltin(state, 2); }

void RunOxeEig(benchmark::State& state, const char* text) {
  const int n = static_cast<int>(state.range(0));
  bench::RunTimedText(state, "A = 2 * rand(" + std::to_string(n) + ") - 1;", text, 1, "ns",
                      kBlockBytes);
}

void BM_OxeEigValues(benchmark::State& state) { RunOxeEig(state, "e = eig(A);"); }
void BM_OxeEigVectors(benchmark::State& state) { RunOxeEig(state, "[V, D] = eig(A);"); }

BENCHMARK(BM_EigBuiltinValues)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OxeEigValues)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
// One singular value decomposition per distinct eigenvalue: n^4 work, so the
// larger size runs once.
BENCHMARK(BM_EigBuiltinVectors)->Arg(200)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_EigBuiltinVectors)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OxeEigVectors)->Arg(200)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace oxe
