// Scalar reads by index in user loops, run from source text as command lines:
//
//   s = 0; for i = 1:1e6, s = s + a(i); end          (a a 1x1e6 row)
//   s = 0; for i = 1:1000, for j = 1:1000, s = s + A(i, j); end, end
//
// each against the same loop without the read (s = s + i, s = s + j). The
// arrays are made by a command line of their own before the timed one.
// The counter ns_per_read is the time of one pass of the inner loop body.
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

constexpr int64_t kBlockBytes = int64_t{64} << 20;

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

void RunLoop(benchmark::State& state, const std::string& text, bool withMatrix, double reads) {
  std::vector<uint64_t> block;
  double nanoseconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    InterpContext* ctx = StartEngine(block);
    int status = ctx != nullptr ? kOk : kInit;
    if (status == kOk) status = RunText(ctx, withMatrix ? "A = zeros(1000, 1000);" : "a = 1:1e6;");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (status == kOk) status = RunText(ctx, text);
    nanoseconds +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (status != kOk) {
      state.SkipWithError("the loop did not run");
      return;
    }
  }
  state.counters["ns_per_read"] = nanoseconds / (reads * static_cast<double>(state.iterations()));
}

void BM_LinearRead(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1e6, s = s + a(i); end", false, 1e6);
}
void BM_LinearLoopWithoutRead(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1e6, s = s + i; end", false, 1e6);
}
void BM_MatrixRead(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1000, for j = 1:1000, s = s + A(i, j); end, end", true, 1e6);
}
void BM_MatrixLoopWithoutRead(benchmark::State& state) {
  RunLoop(state, "s = 0; for i = 1:1000, for j = 1:1000, s = s + j; end, end", true, 1e6);
}
BENCHMARK(BM_LinearRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinearLoopWithoutRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixLoopWithoutRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
