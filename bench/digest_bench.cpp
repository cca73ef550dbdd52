// Digest throughput: MD5 and SHA-1 over 100 MB held in memory. The system
// tools' figures on a file of the same size (md5sum, sha1sum) are the
// reference; run them alongside, e.g.
//   head -c 100000000 /dev/urandom > /tmp/d && time md5sum /tmp/d && time sha1sum /tmp/d
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "textio/base64.h"
#include "textio/digests.h"

namespace oxe {
namespace {

const std::vector<uint8_t>& HundredMegabytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(100'000'000);
    std::mt19937_64 random(7);
    for (size_t i = 0; i + 8 <= b.size(); i += 8) {
      const uint64_t r = random();
      for (int k = 0; k < 8; ++k) b[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    return b;
  }();
  return bytes;
}

void BM_Md5(benchmark::State& state) {
  const auto& bytes = HundredMegabytes();
  for (auto _ : state) {
    Md5Context c;
    Md5Init(&c);
    Md5Update(&c, bytes.data(), static_cast<int64_t>(bytes.size()));
    Md5Final(&c);
    benchmark::DoNotOptimize(c.state[0]);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);

void BM_Sha1(benchmark::State& state) {
  const auto& bytes = HundredMegabytes();
  for (auto _ : state) {
    Sha1Context c;
    Sha1Init(&c);
    Sha1Update(&c, bytes.data(), static_cast<int64_t>(bytes.size()));
    Sha1Final(&c);
    benchmark::DoNotOptimize(c.state[0]);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Sha1)->Unit(benchmark::kMillisecond);

void BM_Base64Encode(benchmark::State& state) {
  const auto& all = HundredMegabytes();
  const int64_t n = 10'000'000;
  std::vector<char> out(static_cast<size_t>(Base64EncodedLength(n)) + 1);
  for (auto _ : state) {
    int64_t length = 0;
    benchmark::DoNotOptimize(Base64Encode(all.data(), n, out.data(), static_cast<int64_t>(out.size()), &length));
  }
  state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
