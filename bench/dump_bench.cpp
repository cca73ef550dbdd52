// Writing values as source text: dumpvar of a 1000x1000 matrix of random
// doubles (shortest round-trip text) and of a 1000x1000 matrix of small
// integers (runs and colon forms), returned as a string.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bench_engine.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "textio/dump.h"

namespace oxe {
namespace {

void BM_DumpvarMatrix(benchmark::State& state, bool integers) {
  // Room for the matrix and up to 26 characters of text per element.
  bench::Engine engine(1000 * 1000 * 9);
  InterpContext* ctx = engine.ctx();
  double* re = nullptr;
  if (PushMatrix(ctx, 1000, 1000, &re, nullptr) != kOk) std::abort();
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> uniform(-1e3, 1e3);
  for (int i = 0; i < 1000 * 1000; ++i) re[i] = integers ? static_cast<double>(random() % 4) : uniform(random);
  int64_t characters = 0;
  for (auto _ : state) {
    if (DuplicateValues(ctx, 0, 1) != kOk) std::abort();
    if (DumpvarBuiltin(ctx, 1, 1, 0) != kOk) std::abort();
    characters = int64_t{EntryAtDepth(ctx, 0)->size} * 4;  // 16-bit characters
    DeleteValues(ctx, 0, 1);
  }
  state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK_CAPTURE(BM_DumpvarMatrix, random_doubles, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DumpvarMatrix, small_integers, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
