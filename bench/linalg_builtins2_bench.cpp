// The svd, expm and lyap builtins on dense random matrices, to set beside the
// kernel timings of bench/linalg_svd_bench and the reference timings of
// bench/octave_svd_builtins.sh:
//   - BM_*Builtin*: the builtin called directly on the splitmix64 matrices of
//     the kernel benchmark (seed 1, and seed 3 for C), pushed outside the
//     timing, so that builtin minus kernel is the builtin's own cost
//     (argument checks, pushes, copies into the scratch and out of it);
//   - BM_Oxe*: the same calls run as command lines the way the oxe tool runs
//     them, the uniform [-1, 1) matrices made untimed by rand.
// The kernel benchmark's Sylvester matrices are shifted by n on the
// diagonal; the lyap runs here use the same shift. With
// --benchmark_repetitions the "min" aggregate compares with the best of the
// reference runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "builtins/equation_builtins.h"
#include "builtins/matrix_function_builtins.h"
#include "builtins/singular_value_builtins.h"
#include "command_line_bench.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{96} << 20;
using BuiltinFn = int (*)(InterpContext*, int, int, intptr_t);

using bench::Fastest;

// A random matrix with `shift` added on its diagonal.
std::vector<double> RandomMatrix(int n, uint64_t seed, double shift = 0) {
  std::vector<double> a = bench::RandomMatrix(n, seed);
  for (int i = 0; i < n; ++i) a[size_t(i) * n + i] += shift;
  return a;
}

// Pushes the matrices untimed, then times fn(ctx, inputs, outputs) alone.
void RunBuiltin(benchmark::State& state, BuiltinFn fn, const std::vector<std::vector<double>>& args,
                int outputs) {
  const int n = static_cast<int>(state.range(0));
  std::vector<uint64_t> block;
  InterpContext* ctx = bench::StartCommandLineEngine(block, kBlockBytes);
  if (ctx == nullptr) {
    state.SkipWithError("no engine");
    return;
  }
  const int inputs = static_cast<int>(args.size());
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::vector<double>& a : args) {
      double* re = nullptr;
      if (PushMatrix(ctx, n, n, &re, nullptr) != 0) {
        state.SkipWithError("no room");
        return;
      }
      std::memcpy(re, a.data(), sizeof(double) * a.size());
    }
    state.ResumeTiming();
    const int status = fn(ctx, inputs, outputs, 0);
    state.PauseTiming();
    if (status != 0) {
      state.SkipWithError("the builtin refused");
      return;
    }
    DeleteValues(ctx, 0, outputs);
    state.ResumeTiming();
  }
}

void BM_SvdBuiltinValues(benchmark::State& state) {
  RunBuiltin(state, &SvdBuiltin, {RandomMatrix(int(state.range(0)), 1)}, 1);
}
void BM_SvdBuiltinFactors(benchmark::State& state) {
  RunBuiltin(state, &SvdBuiltin, {RandomMatrix(int(state.range(0)), 1)}, 3);
}
void BM_ExpmBuiltin(benchmark::State& state) {
  RunBuiltin(state, &ExpmBuiltin, {RandomMatrix(int(state.range(0)), 1)}, 1);
}
void BM_LyapBuiltin(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  RunBuiltin(state, &LyapBuiltin,
             {RandomMatrix(n, 1, n), RandomMatrix(n, 2, n), RandomMatrix(n, 3)}, 1);
}

void RunOxe(benchmark::State& state, const std::string& setUp, const char* text) {
  bench::RunTimedText(state, setUp, text, 1, "ns", kBlockBytes);
}
std::string Random(const char* name, int n, bool shifted = false) {
  const std::string size = std::to_string(n);
  return std::string(name) + " = 2 * rand(" + size + ") - 1" +
         (shifted ? " + " + size + " * eye(" + size + ")" : "") + ";";
}

void BM_OxeSvdValues(benchmark::State& state) {
  RunOxe(state, Random("A", int(state.range(0))), "s = svd(A);");
}
void BM_OxeSvdFactors(benchmark::State& state) {
  RunOxe(state, Random("A", int(state.range(0))), "[U, S, V] = svd(A);");
}
void BM_OxeExpm(benchmark::State& state) {
  RunOxe(state, Random("A", int(state.range(0))), "E = expm(A);");
}
void BM_OxeLyap(benchmark::State& state) {
  const int n = int(state.range(0));
  RunOxe(state, Random("A", n, true) + Random("B", n, true) + Random("C", n),
         "X = lyap(A, B, C);");
}

BENCHMARK(BM_SvdBuiltinValues)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OxeSvdValues)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_SvdBuiltinFactors)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OxeSvdFactors)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ExpmBuiltin)->Arg(200)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OxeExpm)->Arg(200)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_LyapBuiltin)->Arg(100)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OxeLyap)->Arg(100)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace oxe
