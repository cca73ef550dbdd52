// Loading large VZ texts: one variable statement of many names, many
// language sections of their own names, and many menu items, each as one
// load into a fresh framework (its growth included). The goal: a few MB of
// VZ text well under a second, the time growing with the text's length.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "framework/instances/instance_lifecycle.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

std::string Variables(int64_t count) {
  std::string text = "title \"variables\"\nvariable";
  for (int64_t k = 0; k < count; ++k) text += " v" + std::to_string(k);
  return text + "\n";
}

std::string Languages(int64_t count) {
  std::string text = "title \"languages\"\nvariable a\n";
  for (int64_t k = 0; k < count; ++k)
    text += "beginlanguage \"l" + std::to_string(k) + ";L" + std::to_string(k) + "\"\nendlanguage\n";
  return text;
}

void Load(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    TestFramework fw(int64_t{1} << 20);
    int32_t id = -1;
    const int status = fw.Run([&](FrameworkContext*) {
      return LoadAppText(fw.holder(), &id, "large.vz", -1, nullptr, text.data(), static_cast<int32_t>(text.size()),
                         nullptr, 0, false, nullptr, nullptr);
    });
    if (status != 0) {
      state.SkipWithError("the text did not load");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_VariableStatement(benchmark::State& state) { Load(state, Variables(state.range(0))); }
BENCHMARK(BM_VariableStatement)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond);

void BM_LanguageSections(benchmark::State& state) { Load(state, Languages(state.range(0))); }
BENCHMARK(BM_LanguageSections)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
