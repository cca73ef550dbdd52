// The singular-value, matrix-function and Lyapunov builtins run as OXE text
// through the command-line engine with the core library registered, to set
// beside the bare kernels of bench/linalg_svd_bench (same sizes, uniform
// [-1, 1) entries): the difference is the builtins' own cost (argument
// checks, pushes, copies, the assignment of the results). Reference timings
// of GNU Octave: bench/octave_linalg_builtins.sh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line_bench.h"
#include "shell/core_library_table.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{96} << 20;

// `setUp` untimed, then `text` timed, in a fresh engine per iteration.
void RunBuiltinText(benchmark::State& state, const std::string& setUp, const std::string& text) {
  std::vector<uint64_t> block;
  double nanoseconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    InterpContext* ctx = bench::StartCommandLineEngine(block, kBlockBytes);
    int status = ctx != nullptr ? RegisterCoreLibraryTable(ctx) : kInit;
    if (status == kOk) status = bench::RunCommandText(ctx, setUp);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (status == kOk) status = bench::RunCommandText(ctx, text);
    nanoseconds +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (status != kOk) {
      state.SkipWithError("the text did not run");
      return;
    }
  }
  state.counters["ms"] = nanoseconds / 1e6 / static_cast<double>(state.iterations());
}

std::string RandomMatrixText(const char* name, int rows, int columns) {
  return std::string(name) + " = 2 * rand(" + std::to_string(rows) + ", " +
         std::to_string(columns) + ") - 1;";
}

void BM_OxeSvdValues(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  RunBuiltinText(state, RandomMatrixText("A", n, n), "s = svd(A);");
}
BENCHMARK(BM_OxeSvdValues)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OxeSvdFactors(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  RunBuiltinText(state, RandomMatrixText("A", n, n), "[U, S, V] = svd(A);");
}
BENCHMARK(BM_OxeSvdFactors)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OxeExpm(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  RunBuiltinText(state, RandomMatrixText("A", n, n), "E = expm(A);");
}
BENCHMARK(BM_OxeExpm)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OxeLyap(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  RunBuiltinText(state, RandomMatrixText("A", n, n) + RandomMatrixText("C", n, n),
                 "X = lyap(A, C);");
}
BENCHMARK(BM_OxeLyap)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
