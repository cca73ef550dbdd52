// Cost of element-wise arithmetic: the in-place sum of two real double
// scalars, the common case of scalar arithmetic in loops, the sum of two
// vectors of a million doubles, a scalar times such a vector, and two
// expressions over large vectors run from source text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "builtins/arithmetic.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/vm/vm.h"
#include "bench_engine.h"
#include "command_line_bench.h"

namespace oxe {
namespace {

constexpr int kCount = 1000000;

using bench::Engine;

void PushVector(InterpContext* ctx, double first) {
  double* re = nullptr;
  if (PushMatrix(ctx, 1, kCount, &re, nullptr) != 0) std::abort();
  for (int k = 0; k < kCount; ++k) re[k] = first + k;
}

// x = x + 1 with x kept on the stack: push the constant, add in place.
void BM_RealScalarFastPath(benchmark::State& state) {
  Engine engine(16);
  InterpContext* ctx = engine.ctx();
  PushRealScalar(ctx, 0);
  for (auto _ : state) {
    PushRealScalar(ctx, 1);
    benchmark::DoNotOptimize(PlusBuiltin(ctx, {.nargin = 2, .selector = '+'}));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RealScalarFastPath);

// [1e6 doubles] + [1e6 doubles]: the operands are copied outside the timing.
void BM_VectorAdd(benchmark::State& state) {
  Engine engine(5 * kCount);
  InterpContext* ctx = engine.ctx();
  PushVector(ctx, 0);
  PushVector(ctx, 0.5);
  for (auto _ : state) {
    state.PauseTiming();
    DuplicateValues(ctx, 0, 2);
    state.ResumeTiming();
    benchmark::DoNotOptimize(PlusBuiltin(ctx, {.nargin = 2, .selector = '+'}));
    state.PauseTiming();
    DeleteValues(ctx, 0, 1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_VectorAdd)->Unit(benchmark::kMicrosecond);

// 2 * [1e6 doubles], the scalar below the vector as `2*x` leaves them: the
// result is written from the scalar's place, so removing the scalar moves
// nothing; with the fast paths off (state.range(0) == 0) the result is made
// over the vector and moved down one place, as the general path does.
void BM_ScalarBelowVector(benchmark::State& state) {
  Engine engine(5 * kCount);
  InterpContext* ctx = engine.ctx();
  PushVector(ctx, 0);
  SetFastPathsEnabled(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    if (PushRealScalar(ctx, 2.0) != 0) std::abort();
    DuplicateValues(ctx, 1, 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(PlusBuiltin(ctx, {.nargin = 2, .selector = '*'}));
    state.PauseTiming();
    DeleteValues(ctx, 0, 1);
    state.ResumeTiming();
  }
  SetFastPathsEnabled(true);
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ScalarBelowVector)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// z = x.*y + 2*x over vectors of a million doubles, run from source
// (ns_per_expression is the time of one evaluation and assignment): each
// operation a plain loop over the doubles, `2*x` and the sum written over
// the expression's own temporaries.
void BM_ExpressionOnLargeVectorsFromSource(benchmark::State& state) {
  constexpr int kPasses = 20;
  bench::RunTimedText(state, "x = rand(1, 1e6); y = rand(1, 1e6);",
                      "for k = 1:" + std::to_string(kPasses) + ", z = x.*y + 2*x; end",
                      kPasses, "ns_per_expression", int64_t{256} << 20);
}
BENCHMARK(BM_ExpressionOnLargeVectorsFromSource)->Unit(benchmark::kMillisecond)->UseRealTime();

// x = rand(1, 2^20) + 1i*rand(1, 2^20), the complex sum written over the
// complex product (ns_per_statement: one run of the statement, in a block
// that already has the room, so that it counts no growth).
void BM_LargeComplexVectorFromSource(benchmark::State& state) {
  bench::RunTimedText(state, "", "x = rand(1, 2^20) + 1i*rand(1, 2^20);", 1, "ns_per_statement",
                      int64_t{768} << 20);
}
BENCHMARK(BM_LargeComplexVectorFromSource)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
