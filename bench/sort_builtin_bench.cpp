// The sort builtin on a 1x1e6 row of random doubles, values only and with
// the index output, called as the virtual machine calls it (the row pushed
// on the value stack, sorted in place there). BM_StdSortDoubles of
// sorts_bench is the scale it is measured against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "builtins/sorting.h"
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

constexpr int kCount = 1000000;
constexpr int64_t kStartBytes = int64_t{16} << 20;
// The row, the index and the sort's scratch: the data stack is given the
// room a host would give it after growing the block.
constexpr int64_t kBlockBytes = int64_t{160} << 20;

std::vector<double> RandomDoubles() {
  std::mt19937_64 random(1);
  std::normal_distribution<double> normal;
  std::vector<double> values(kCount);
  for (double& v : values) v = normal(random);
  return values;
}

const std::vector<double> kInput = RandomDoubles();

void SortRow(benchmark::State& state, int outputs, const char* direction) {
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
  const int inputs = direction ? 2 : 1;
  for (auto _ : state) {
    state.PauseTiming();
    double* row = nullptr;
    if (PushMatrix(ctx, 1, kCount, &row, nullptr) != kOk) {
      state.SkipWithError("no room for the row");
      return;
    }
    std::memcpy(row, kInput.data(), sizeof(double) * kCount);
    if (direction) {
      uint16_t* chars = nullptr;
      PushString(ctx, static_cast<int>(std::strlen(direction)), &chars);
      for (size_t k = 0; k < std::strlen(direction); ++k) chars[k] = direction[k];
    }
    state.ResumeTiming();
    const int status = SortBuiltin(ctx, {.nargin = inputs, .nargout = outputs});
    state.PauseTiming();
    if (status != kOk) {
      state.SkipWithError("sort refused");
      return;
    }
    DeleteValues(ctx, 0, outputs);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_SortBuiltinValues(benchmark::State& state) { SortRow(state, 1, nullptr); }
BENCHMARK(BM_SortBuiltinValues)->Unit(benchmark::kMillisecond);

void BM_SortBuiltinWithIndex(benchmark::State& state) { SortRow(state, 2, nullptr); }
BENCHMARK(BM_SortBuiltinWithIndex)->Unit(benchmark::kMillisecond);

void BM_SortBuiltinDescendingWithIndex(benchmark::State& state) { SortRow(state, 2, "descend"); }
BENCHMARK(BM_SortBuiltinDescendingWithIndex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
