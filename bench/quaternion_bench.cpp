// Quaternion arrays through the class's records as a program reaches them:
// the Hamilton product of two arrays of 10^5 elements (each product writes
// a new array), the exponential in place, and dumpvar of an array of 10^4
// random elements (the "+dump" hook run above the committed text).
#include <benchmark/benchmark.h>

#include <string>

#include "command_line_bench.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{256} << 20;
const std::string kSetUp =
    "rand('seed', 1); n = 1e5; p = quaternion(rand(1, n), rand(1, n), rand(1, n), rand(1, n));"
    " q = quaternion(rand(1, n), rand(1, n), rand(1, n), rand(1, n));";

void BM_QuaternionProduct(benchmark::State& state) {
  bench::RunTimedText(state, kSetUp, "for k = 1:20, r = p .* q; end", 20, "ns_per_product_array",
                      kBlockBytes);
}
BENCHMARK(BM_QuaternionProduct)->Unit(benchmark::kMillisecond);

void BM_QuaternionExp(benchmark::State& state) {
  bench::RunTimedText(state, kSetUp, "for k = 1:20, r = exp(p); end", 20, "ns_per_exp_array",
                      kBlockBytes);
}
BENCHMARK(BM_QuaternionExp)->Unit(benchmark::kMillisecond);

void BM_QuaternionDumpvar(benchmark::State& state) {
  bench::RunTimedText(state, "rand('seed', 1); m = 1e4; p = quaternion(rand(1, m), rand(1, m), rand(1, m), rand(1, m));",
                      "for k = 1:5, s = dumpvar(p); end", 5, "ns_per_dumpvar", kBlockBytes);
}
BENCHMARK(BM_QuaternionDumpvar)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
