// Cost of the reductions and the signal builtins on large operands: sum,
// cumsum and max over a million doubles, find over a million doubles and
// over a million logical values (about half of either nonzero), the median of a million random and
// of a million sorted values, filter over a million samples, and conv2 of a
// 500x500 matrix by a 15x15 kernel (which polls the user break per row).
// Operands are copied outside the timing; each builtin consumes its copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "builtins/reductions.h"
#include "builtins/signal.h"
#include "engine/arguments/args.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "bench_engine.h"

namespace oxe {
namespace {

constexpr int kCount = 1000000;

using bench::Engine;

// Values in [0, 1) from a fixed generator.
double Random(uint64_t* state) {
  *state = *state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<double>(*state >> 11) * 0x1.0p-53;
}

enum class Fill { kRandom, kSorted };

void PushMatrixOf(InterpContext* ctx, int rows, int columns, Fill fill) {
  double* re = nullptr;
  if (PushMatrix(ctx, rows, columns, &re, nullptr) != 0) std::abort();
  uint64_t seed = 12345;
  const int64_t n = int64_t{rows} * columns;
  for (int64_t k = 0; k < n; ++k) re[k] = fill == Fill::kSorted ? double(k) : Random(&seed);
}

void PushRow(InterpContext* ctx, std::vector<double> values) {
  double* re = nullptr;
  if (PushMatrix(ctx, 1, static_cast<int>(values.size()), &re, nullptr) != 0) std::abort();
  for (size_t k = 0; k < values.size(); ++k) re[k] = values[k];
}

// Runs `call` on copies of the top `arguments` values; the results are
// dropped outside the timing.
template <typename Call>
void RunOnCopies(benchmark::State& state, InterpContext* ctx, int arguments, int results,
                 Call call) {
  for (auto _ : state) {
    state.PauseTiming();
    if (DuplicateValues(ctx, 0, arguments) != 0) std::abort();
    state.ResumeTiming();
    if (call() != kOk) std::abort();
    state.PauseTiming();
    DeleteValues(ctx, 0, results);
    state.ResumeTiming();
  }
}

void BM_Sum(benchmark::State& state) {
  Engine engine(3 * kCount + 64);
  PushMatrixOf(engine.ctx(), 1, kCount, Fill::kRandom);
  RunOnCopies(state, engine.ctx(), 1, 1, [&] { return SumBuiltin(engine.ctx(), {.nargin = 1, .selector = 's'}); });
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Sum)->Unit(benchmark::kMicrosecond);

void BM_Cumsum(benchmark::State& state) {
  Engine engine(3 * kCount + 64);
  PushMatrixOf(engine.ctx(), 1, kCount, Fill::kRandom);
  RunOnCopies(state, engine.ctx(), 1, 1, [&] { return CumsumBuiltin(engine.ctx(), {.nargin = 1, .selector = 0}); });
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Cumsum)->Unit(benchmark::kMicrosecond);

void BM_Max(benchmark::State& state) {
  Engine engine(3 * kCount + 64);
  PushMatrixOf(engine.ctx(), 1, kCount, Fill::kRandom);
  RunOnCopies(state, engine.ctx(), 1, 1, [&] { return MinBuiltin(engine.ctx(), {.nargin = 1, .nargout = 1, .selector = 1}); });
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Max)->Unit(benchmark::kMicrosecond);

// Every other element nonzero, at random.
void BM_Find(benchmark::State& state) {
  Engine engine(4 * kCount + 64);
  PushMatrixOf(engine.ctx(), 1, kCount, Fill::kRandom);
  double* re = nullptr;
  GetRealMatrixArg(engine.ctx(), 0, nullptr, nullptr, &re, nullptr);
  for (int k = 0; k < kCount; ++k) re[k] = re[k] < 0.5 ? 0.0 : re[k];
  RunOnCopies(state, engine.ctx(), 1, 1, [&] { return FindBuiltin(engine.ctx(), {.nargin = 1, .nargout = 1}); });
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Find)->Unit(benchmark::kMicrosecond);

void BM_FindLogical(benchmark::State& state) {
  Engine engine(4 * kCount + 64);
  uint8_t* bytes = nullptr;
  const int32_t dims[2] = {1, kCount};
  if (PushLogicalArray(engine.ctx(), 2, dims, &bytes) != 0) std::abort();
  uint64_t seed = 12345;
  for (int k = 0; k < kCount; ++k) bytes[k] = Random(&seed) < 0.5 ? 0 : 1;
  RunOnCopies(state, engine.ctx(), 1, 1, [&] { return FindBuiltin(engine.ctx(), {.nargin = 1, .nargout = 1}); });
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FindLogical)->Unit(benchmark::kMicrosecond);

void BM_MedianRandom(benchmark::State& state) {
  Engine engine(3 * kCount + 64);
  PushMatrixOf(engine.ctx(), 1, kCount, Fill::kRandom);
  RunOnCopies(state, engine.ctx(), 1, 1, [&] { return SumBuiltin(engine.ctx(), {.nargin = 1, .selector = 'd'}); });
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MedianRandom)->Unit(benchmark::kMicrosecond);

void BM_MedianSorted(benchmark::State& state) {
  Engine engine(3 * kCount + 64);
  PushMatrixOf(engine.ctx(), 1, kCount, Fill::kSorted);
  RunOnCopies(state, engine.ctx(), 1, 1, [&] { return SumBuiltin(engine.ctx(), {.nargin = 1, .selector = 'd'}); });
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MedianSorted)->Unit(benchmark::kMicrosecond);

// A fourth-order low-pass filter over a million samples.
void BM_Filter(benchmark::State& state) {
  Engine engine(4 * kCount + 64);
  InterpContext* ctx = engine.ctx();
  PushRow(ctx, {0.0048, 0.0193, 0.0289, 0.0193, 0.0048});
  PushRow(ctx, {1, -2.3695, 2.3140, -1.0547, 0.1874});
  PushMatrixOf(ctx, 1, kCount, Fill::kRandom);
  RunOnCopies(state, ctx, 3, 1, [&] { return FilterBuiltin(ctx, {.nargin = 3, .nargout = 1}); });
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Filter)->Unit(benchmark::kMicrosecond);

void BM_Conv2(benchmark::State& state) {
  Engine engine(4 * 520 * 520 + 64);
  InterpContext* ctx = engine.ctx();
  PushMatrixOf(ctx, 500, 500, Fill::kRandom);
  PushMatrixOf(ctx, 15, 15, Fill::kRandom);
  RunOnCopies(state, ctx, 2, 1, [&] { return Conv2Builtin(ctx, {.nargin = 2}); });
  state.SetItemsProcessed(state.iterations() * 514 * 514 * 225);
}
BENCHMARK(BM_Conv2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
