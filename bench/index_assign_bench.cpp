// Appending in a user loop, run from source text as a command line:
//
//   x = []; for k = 1:N, x(end+1) = k; end        (N = 1e5 and 4e5)
//
// The variable keeps spare room in its heap block, so each append costs the
// same however long x is: the time of 4e5 appends stays near four times
// that of 1e5. The counter ns_per_append is the time of one loop pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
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

constexpr int64_t kBlockBytes = int64_t{128} << 20;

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

void RunAppends(benchmark::State& state, const std::string& text, double passes) {
  std::vector<uint64_t> block;
  double nanoseconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    InterpContext* ctx = StartEngine(block);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const int status = ctx != nullptr ? RunText(ctx, text) : kInit;
    nanoseconds +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (status != kOk) {
      state.SkipWithError("the loop did not run");
      return;
    }
  }
  state.counters["ns_per_append"] =
      nanoseconds / (passes * static_cast<double>(state.iterations()));
}

void BM_Append1e5(benchmark::State& state) {
  RunAppends(state, "x = []; for k = 1:1e5, x(end+1) = k; end", 1e5);
}
void BM_Append4e5(benchmark::State& state) {
  RunAppends(state, "x = []; for k = 1:4e5, x(end+1) = k; end", 4e5);
}
void BM_LoopWithoutAppend1e5(benchmark::State& state) {
  RunAppends(state, "x = 0; for k = 1:1e5, x = k; end", 1e5);
}
BENCHMARK(BM_Append1e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Append4e5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoopWithoutAppend1e5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
