// The TeX converter on a long formula (10,000 terms a_{i}^{2}\cdot b_i +,
// about 200 KB of text): conversion with its MathML text, and the UTF-8
// output alone; and mathml of a 100 x 100 complex matrix as a program runs it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/command_line_bench.h"
#include "typeset/tex/mathml_writer.h"
#include "typeset/tex/tex_converter.h"

namespace oxe {
namespace {

constexpr int kTerms = 10000;
// The vector's length and the size handed to the converter and to TexStateOf are this one number,
// so they cannot disagree: 2^23 units of two bytes, 16 MB.
constexpr int32_t kAreaUnits = 1 << 23;

std::string LongFormula() {
  std::string tex;
  // A full term is 20 characters and the last one, without its " +", is 18, so the text holds
  // 9,999 * 20 + 18 = 199,998 bytes and no operator is left dangling at the end.
  for (int i = 0; i < kTerms; ++i) tex += i + 1 < kTerms ? "a_{i}^{2}\\cdot b_i +" : "a_{i}^{2}\\cdot b_i";
  return tex;
}

int Convert(const std::string& tex, std::vector<uint16_t>& area) {
  // The result stays inside area, where callers find it again through TexStateOf with the same
  // unit count, so area must outlive any use of the output.
  return ConvertTexToMathML(tex.data(), static_cast<int32_t>(tex.size()), &ReadUtf8Char,
                            &WriteTexNodeMathML, nullptr, 7, area.data(), kAreaUnits);
}

void BM_ConvertTexToMathML(benchmark::State& state) {
  const std::string tex = LongFormula();
  // Allocated and zeroed once, outside the timed loop; each conversion reuses it.
  std::vector<uint16_t> area(kAreaUnits);
  int64_t bytes = 0;
  for (auto _ : state) {
    if (Convert(tex, area) != kTexOk) {
      state.SkipWithError("the formula did not convert");
      return;
    }
    const char* utf8 = nullptr;
    int32_t count = 0;
    if (GetMathMLOutput(TexStateOf(area.data(), kAreaUnits), &utf8, &count) != kTexOk) {
      state.SkipWithError("no room for the output");
      return;
    }
    bytes = count;
    benchmark::DoNotOptimize(utf8);
  }
  state.counters["text_bytes"] = static_cast<double>(tex.size());
  state.counters["mathml_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ConvertTexToMathML)->Unit(benchmark::kMillisecond);

void BM_GetMathMLOutput(benchmark::State& state) {
  const std::string tex = LongFormula();
  std::vector<uint16_t> area(kAreaUnits);
  // Converts once, untimed, so that the loop below measures repeated output from the same finished
  // state.
  if (Convert(tex, area) != kTexOk) {
    state.SkipWithError("the formula did not convert");
    return;
  }
  for (auto _ : state) {
    const char* utf8 = nullptr;
    int32_t count = 0;
    if (GetMathMLOutput(TexStateOf(area.data(), kAreaUnits), &utf8, &count) != kTexOk) {
      state.SkipWithError("no room for the output");
      return;
    }
    benchmark::DoNotOptimize(utf8);
  }
}
BENCHMARK(BM_GetMathMLOutput)->Unit(benchmark::kMillisecond);

void BM_MathMLComplexMatrix(benchmark::State& state) {
  // The 10 after the text matches the ten passes of its loop; change both together, or
  // ns_per_mathml no longer stands for one call.
  bench::RunTimedText(state, "rand('seed', 1); A = rand(100) + 1i * rand(100);",
                      "for k = 1:10, s = mathml(A); end", 10, "ns_per_mathml", int64_t{64} << 20);
}
BENCHMARK(BM_MathMLComplexMatrix)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
