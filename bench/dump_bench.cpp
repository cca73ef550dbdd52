// Writing values as source text: dumpvar of a 1000x1000 matrix of random
// doubles (shortest round-trip text) and of a 1000x1000 matrix of small
// integers (runs and colon forms), returned as a string; and a row counting
// past what four digits tell apart (no colon form: each element on its own)
// written in full, and into the room of a dialog's field.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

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

void BM_DumpCountingRow(benchmark::State& state) {
  const int64_t count = state.range(0), room = state.range(1);
  std::vector<double> row(count);
  for (int64_t k = 0; k < count; ++k) row[k] = 10001.0 + static_cast<double>(k);
  std::vector<uint16_t> text(room);
  NumericArray array;
  array.data = row.data();
  array.rows = 1;
  array.columns = static_cast<int>(count);
  for (auto _ : state) {
    DumpRequest request;
    request.buffer = text.data();
    request.capacity = room;
    request.precision = 4;
    benchmark::DoNotOptimize(DumpNumericArray(array, &request));
    benchmark::DoNotOptimize(request.position);
  }
}
BENCHMARK(BM_DumpCountingRow)->Args({100000, 1 << 21})->Args({100000, 4096})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
