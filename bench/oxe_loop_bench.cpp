// Loops run from source text, the way the oxe tool runs them: compiled as a
// command line (line markers, optimisation level 4) and run by the virtual
// machine. Compilation is included in the time (it is negligible).
//
//   s = 0; for i = 1:1e7, s = s + i*2; end          ns_per_iteration
//   a user function y = f(x) y = x + 1 called 1e6 times in a loop:
//   s = 0; for k = 1:1e6, s = f(s); end              ns_per_call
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

void BM_ScalarLoopFromSource(benchmark::State& state) {
  const int64_t iterations = state.range(0);
  const std::string text =
      "s = 0; for i = 1:" + std::to_string(iterations) + ", s = s + i*2; end";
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
      nanoseconds / (static_cast<double>(iterations) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ScalarLoopFromSource)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One call of a user function: frame pushed, argument stored, output
// returned, frame popped, plus the loop's own pass (a few nanoseconds).
void BM_UserFunctionCall(benchmark::State& state) {
  const int64_t calls = state.range(0);
  const std::string text = "function y = f(x)\ny = x + 1;\nendfunction\n"
                           "s = 0; for k = 1:" + std::to_string(calls) + ", s = f(s); end";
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
      state.SkipWithError("the calls did not run");
      return;
    }
  }
  state.counters["ns_per_call"] =
      nanoseconds / (static_cast<double>(calls) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UserFunctionCall)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
