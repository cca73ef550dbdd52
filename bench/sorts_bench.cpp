// Cost of the shared Shell sorts on a million doubles, with std::sort for
// scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "base/sorts.h"

namespace oxe {
namespace {

// The benchmarks sort the same random input, which `kInput` holds once for the file. With the
// clock stopped, each iteration refills a working buffer from it; then the clock runs for the sort
// alone. Items processed count keys, so the variants compare as keys per second.
constexpr int kCount = 1000000;

std::vector<double> RandomDoubles() {
  // The fixed seed repeats the same sequence in every run, which keeps times comparable between
  // runs.
  std::mt19937_64 random(1);
  std::normal_distribution<double> normal;
  std::vector<double> values(kCount);
  for (double& v : values) v = normal(random);
  return values;
}

const std::vector<double> kInput = RandomDoubles();

void BM_ShellSortDoubles(benchmark::State& state) {
  std::vector<double> keys;
  for (auto _ : state) {
    state.PauseTiming();
    // The sort works in place, so without this copy every iteration after the first would time
    // already sorted keys.
    keys = kInput;
    state.ResumeTiming();
    ShellSortDoubles(keys.data(), kCount, 1, false);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ShellSortDoubles)->Unit(benchmark::kMillisecond);

void BM_ShellSortDoublesDescendingStride2(benchmark::State& state) {
  std::vector<double> keys(2 * kInput.size());
  for (auto _ : state) {
    state.PauseTiming();
    // Key k goes to slot 2k, so key 3 sits at index 6; the odd slots keep the zeros from
    // construction. The count passed below is the number of keys, half the vector's length.
    for (size_t k = 0; k < kInput.size(); ++k) keys[2 * k] = kInput[k];
    state.ResumeTiming();
    ShellSortDoubles(keys.data(), kCount, 2, true);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ShellSortDoublesDescendingStride2)->Unit(benchmark::kMillisecond);

void BM_ShellSortDoublesWithIndex(benchmark::State& state) {
  std::vector<double> keys;
  std::vector<double> index(kCount);
  for (auto _ : state) {
    state.PauseTiming();
    keys = kInput;
    // The index restarts at 1, 2, ..., 1000000 along with the keys, so no iteration begins from
    // the previous one's order.
    std::iota(index.begin(), index.end(), 1.0);
    state.ResumeTiming();
    ShellSortDoublesWithIndex(keys.data(), index.data(), kCount, 1, false);
    benchmark::DoNotOptimize(index.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ShellSortDoublesWithIndex)->Unit(benchmark::kMillisecond);

void BM_StdSortDoubles(benchmark::State& state) {
  std::vector<double> keys;
  for (auto _ : state) {
    state.PauseTiming();
    keys = kInput;
    state.ResumeTiming();
    std::sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_StdSortDoubles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
