// Cost of turning doubles into text (display, tick labels, dumps) and back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/number_format.h"

namespace oxe {
namespace {

// Values as a display meets them: magnitudes spread evenly on a log scale
// from 1e-6 to 1e9, either sign.
std::vector<double> TypicalValues() {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> exponent(-6, 9);
  std::vector<double> values(4096);
  // The exponent is drawn evenly from -6 up to 9, so each decade is equally likely; a further
  // draw, odd or even, picks the sign.
  for (double& v : values) v = std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1);
  return values;
}

// Random bit patterns: the whole double range, subnormals included.
std::vector<double> AnyValues() {
  std::mt19937_64 random(2);
  std::vector<double> values;
  while (values.size() < 4096) {
    uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // Infinities and NaNs are dropped and drawn again, so the loop runs until 4096 finite values
    // are collected.
    if (std::isfinite(v)) values.push_back(v);
  }
  return values;
}

// Each iteration formats one value, cycling through the set, so the time is a mean over its
// magnitudes and includes the small cost of the index.
void BM_FormatReal(benchmark::State& state, const std::vector<double>& values, char conversion,
                   int precision) {
  char buf[128];
  size_t k = 0;
  for (auto _ : state) {
    // Starting at 0 again makes every pass overwrite the buffer instead of appending to it.
    int pos = 0;
    FormatReal(buf, &pos, values[k++ % values.size()], precision, conversion, 0, false, false,
               false, false, false, false, sizeof buf);
    benchmark::DoNotOptimize(buf);
    benchmark::DoNotOptimize(pos);
  }
  state.SetItemsProcessed(state.iterations());
}

// Both sets are built once, before main runs, and their fixed seeds give every case and every run
// the same values.
const std::vector<double> kTypical = TypicalValues();
const std::vector<double> kAny = AnyValues();

BENCHMARK_CAPTURE(BM_FormatReal, display_g4, kTypical, 'g', 4);
BENCHMARK_CAPTURE(BM_FormatReal, fixed_f2, kTypical, 'f', 2);
BENCHMARK_CAPTURE(BM_FormatReal, tick_label_K3, kTypical, 'K', 3);
BENCHMARK_CAPTURE(BM_FormatReal, dump_g15, kTypical, 'g', 15);
BENCHMARK_CAPTURE(BM_FormatReal, round_trip_e16, kTypical, 'e', 16);
BENCHMARK_CAPTURE(BM_FormatReal, whole_range_g4, kAny, 'g', 4);
BENCHMARK_CAPTURE(BM_FormatReal, whole_range_e16, kAny, 'e', 16);

// The texts are made before the timed loop, so only parsing is measured; precision 16 with 'e'
// writes one digit before the point and 16 after it, the 17 that identify a double.
void BM_ParseNumber(benchmark::State& state, const std::vector<double>& values) {
  std::vector<std::string> texts;
  for (double v : values) {
    char buf[64];
    int pos = 0;
    FormatReal(buf, &pos, v, 16, 'e', 0, false, false, false, false, false, false, sizeof buf);
    // pos is the length written, so the string is built without relying on a terminator.
    texts.emplace_back(buf, pos);
  }
  size_t k = 0;
  double result = 0;
  for (auto _ : state) {
    const std::string& text = texts[k++ % texts.size()];
    ParseNumber(text.data(), static_cast<int>(text.size()), nullptr, &result);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_ParseNumber, typical_17_digits, kTypical);
BENCHMARK_CAPTURE(BM_ParseNumber, whole_range_17_digits, kAny);

}  // namespace
}  // namespace oxe
