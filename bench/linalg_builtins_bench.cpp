// The eig builtin on dense random matrices of 200 and 500 rows, to set
// beside the kernel timings of bench/linalg_eigen_bench and the reference
// timings of `bench/octave_linalg.sh eig`:
//   - BM_EigKernelValues: the kernel alone on the matrix of the kernel
//     benchmark (splitmix64, seed 1), its copy outside the timing;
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

#include "bench/bench_data.h"
#include "builtins/linalg_builtins.h"
#include "command_line_bench.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "library/builtin_library.h"
#include "linalg/eigen.h"
#include "library/core_library_table.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{96} << 20;

using bench::Fastest;
using bench::RandomMatrix;

// The command-line engine with the core library registered, as the oxe tool
// has it.
InterpContext* StartEngine(std::vector<uint64_t>& block) {
  block.assign(static_cast<size_t>(kBlockBytes / 8), 0);
  InterpContext* ctx = nullptr;
  InstallBuiltinLibrary();
  if (InitEngine(block.data(), kBlockBytes, &ctx) != kOk) return nullptr;
  if (AddExtensionTable(ctx, EngineMessageTableHooks(), true) != kOk) return nullptr;
  if (RegisterCoreLibraryTable(ctx) != kOk) return nullptr;
  EnableProfiling(ctx, true);
  SetHostSettings(ctx, 4, false);
  if (ResetToBaseFrame(ctx) != kOk) return nullptr;
  return ctx;
}

void RunEigBuiltin(benchmark::State& state, int outputs) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> input = RandomMatrix(n, 1);
  std::vector<uint64_t> block;
  InterpContext* ctx = StartEngine(block);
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

void BM_EigKernelValues(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> input = RandomMatrix(n, 1);
  std::vector<double> a, wr(n), wi(n);
  std::vector<int32_t> scratch(n);
  for (auto _ : state) {
    state.PauseTiming();
    a = input;
    state.ResumeTiming();
    if (!EigenvaluesReal(a.data(), n, scratch.data(), wr.data(), wi.data()))
      state.SkipWithError("no convergence");
    benchmark::DoNotOptimize(wr.data());
  }
}

void BM_EigBuiltinValues(benchmark::State& state) { RunEigBuiltin(state, 1); }
void BM_EigBuiltinVectors(benchmark::State& state) { RunEigBuiltin(state, 2); }

// Once per iteration in a fresh engine: A made untimed, then `text` timed.
void RunOxeEig(benchmark::State& state, const char* text) {
  const int n = static_cast<int>(state.range(0));
  const std::string setUp = "A = 2 * rand(" + std::to_string(n) + ") - 1;";
  std::vector<uint64_t> block;
  for (auto _ : state) {
    state.PauseTiming();
    InterpContext* ctx = StartEngine(block);
    int status = ctx != nullptr ? bench::RunCommandText(ctx, setUp) : kInit;
    state.ResumeTiming();
    if (status == kOk) status = bench::RunCommandText(ctx, text);
    if (status != kOk) {
      state.SkipWithError("the text did not run");
      return;
    }
  }
}

void BM_OxeEigValues(benchmark::State& state) { RunOxeEig(state, "e = eig(A);"); }
void BM_OxeEigVectors(benchmark::State& state) { RunOxeEig(state, "[V, D] = eig(A);"); }

BENCHMARK(BM_EigKernelValues)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_EigBuiltinValues)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OxeEigValues)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
// One singular value decomposition of an n-by-n copy per distinct
// eigenvalue: n^4 work, some 15 s at n = 200, so the larger size (about 40
// times that) is left out.
BENCHMARK(BM_EigBuiltinVectors)->Arg(200)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OxeEigVectors)->Arg(200)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace oxe
