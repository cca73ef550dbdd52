// Scalar loops run from source text, the way the oxe tool runs them, compiled
// as a command line (line markers, optimisation level 4) and run by the
// virtual machine. The counter ns_per_iteration is the time of one pass of
// the loop body, compilation included (it is negligible).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/eval.h"
#include "engine/context.h"
#include "engine/extensions.h"
#include "engine/messages.h"
#include "engine/status.h"
#include "engine/vm.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{16} << 20;

// A fresh engine with the settings of the command-line tool.
InterpContext* StartEngine(std::vector<uint64_t>& block) {
  block.assign(kBlockBytes / 8, 0);
  InterpContext* ctx = nullptr;
  if (InitEngine(block.data(), kBlockBytes, &ctx) != kOk) return nullptr;
  if (AddExtensionTable(ctx, EngineMessageTableHooks(), true) != kOk) return nullptr;
  EnableProfiling(ctx, true);
  SetHostSettings(ctx, 4, false);
  if (ResetToBaseFrame(ctx) != kOk) return nullptr;
  return ctx;
}

int RunText(InterpContext* ctx, const std::string& text) {
  int status = ExecuteCommandLine(ctx, text.data(), static_cast<int>(text.size()), true);
  while (status == kSuspended) status = ExecuteBytecode(ctx, false);
  return status;
}

// Runs `text` once per benchmark iteration in a fresh engine and reports the
// time of one pass of its loop, which runs `passes` times.
void RunLoopText(benchmark::State& state, const std::string& text, int64_t passes) {
  std::vector<uint64_t> block;
  double nanoseconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    InterpContext* ctx = StartEngine(block);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const int status = ctx != nullptr ? RunText(ctx, text) : kInit;
    nanoseconds += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (status != kOk) {
      state.SkipWithError("the loop did not run");
      return;
    }
  }
  state.counters["ns_per_iteration"] =
      nanoseconds / (static_cast<double>(passes) * static_cast<double>(state.iterations()));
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
