// unique and intersect of 1e5 random doubles and ismember of 1e5 against
// 1e5, called as the virtual machine calls them (the rows pushed on the value
// stack). Each sorts inside, so the times must grow as n log n.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "builtins/set_operations.h"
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

constexpr int kCount = 100000;
constexpr int64_t kStartBytes = int64_t{16} << 20;
constexpr int64_t kBlockBytes = int64_t{64} << 20;

// Whole numbers in a range twice the count, so that the two rows share about
// half their values and each holds repeats.
std::vector<double> RandomDoubles(uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> pick(0, 2 * kCount);
  std::vector<double> values(kCount);
  for (double& v : values) v = pick(random);
  return values;
}

const std::vector<double> kFirst = RandomDoubles(1);
const std::vector<double> kSecond = RandomDoubles(2);

bool PushRow(InterpContext* ctx, const std::vector<double>& values) {
  double* row = nullptr;
  if (PushMatrix(ctx, 1, kCount, &row, nullptr) != kOk) return false;
  std::memcpy(row, values.data(), sizeof(double) * kCount);
  return true;
}

template <typename Call>
void RunSetOperation(benchmark::State& state, int inputs, int outputs, Call call) {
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
    if (!PushRow(ctx, kFirst) || (inputs == 2 && !PushRow(ctx, kSecond))) {
      state.SkipWithError("no room for the rows");
      return;
    }
    state.ResumeTiming();
    const int status = call(ctx);
    state.PauseTiming();
    if (status != kOk) {
      state.SkipWithError("refused");
      return;
    }
    DeleteValues(ctx, 0, outputs);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCount * inputs);
}

void BM_Unique(benchmark::State& state) {
  RunSetOperation(state, 1, 1, [](InterpContext* c) { return UniqueBuiltin(c, {.nargin = 1, .nargout = 1}); });
}
BENCHMARK(BM_Unique)->Unit(benchmark::kMillisecond);

void BM_UniqueThreeOutputs(benchmark::State& state) {
  RunSetOperation(state, 1, 3, [](InterpContext* c) { return UniqueBuiltin(c, {.nargin = 1, .nargout = 3}); });
}
BENCHMARK(BM_UniqueThreeOutputs)->Unit(benchmark::kMillisecond);

void BM_Intersect(benchmark::State& state) {
  RunSetOperation(state, 2, 1, [](InterpContext* c) { return IntersectBuiltin(c, {.nargin = 2, .nargout = 1}); });
}
BENCHMARK(BM_Intersect)->Unit(benchmark::kMillisecond);

void BM_Ismember(benchmark::State& state) {
  RunSetOperation(state, 2, 1, [](InterpContext* c) { return IsmemberBuiltin(c, {.nargin = 2}); });
}
BENCHMARK(BM_Ismember)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
