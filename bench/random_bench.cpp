// rand(1000): a 1000-by-1000 array of uniform numbers (and randn's normal
// numbers beside it), called as the virtual machine calls the builtin: the
// size pushed on the value stack, replaced there by the array.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "builtins/random.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/errors/messages.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/vm/vm.h"
#include "library/builtin_library.h"

namespace oxe {
namespace {

constexpr int kSide = 1000;
constexpr int64_t kStartBytes = int64_t{16} << 20;
// Room for the array, as a host would give it after growing the block.
constexpr int64_t kBlockBytes = int64_t{64} << 20;

void RandSquare(benchmark::State& state, char selector) {
  std::vector<uint64_t> block(kBlockBytes / 8, 0);
  InterpContext* ctx = nullptr;
  InstallBuiltinLibrary();
  if (InitEngine(block.data(), kStartBytes, &ctx) != kOk ||
      AddExtensionTable(ctx, EngineMessageTableHooks(), true) != kOk ||
      ResetToBaseFrame(ctx) != kOk) {
    state.SkipWithError("engine not started");
    return;
  }
  AttachContext(ctx, kBlockBytes, kDataOverflow);
  for (auto _ : state) {
    state.PauseTiming();
    if (PushRealScalar(ctx, kSide) != kOk) {
      state.SkipWithError("no room for the size");
      return;
    }
    state.ResumeTiming();
    const int status = RandBuiltin(ctx, {.nargin = 1, .selector = selector});
    state.PauseTiming();
    if (status != kOk) {
      state.SkipWithError("rand refused");
      return;
    }
    DeleteValues(ctx, 0, 1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_Rand1000(benchmark::State& state) { RandSquare(state, 'r'); }
BENCHMARK(BM_Rand1000)->Unit(benchmark::kMillisecond);

void BM_Randn1000(benchmark::State& state) { RandSquare(state, 'n'); }
BENCHMARK(BM_Randn1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
