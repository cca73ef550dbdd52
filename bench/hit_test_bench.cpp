// The hit test on a large list: a press over a 100,000-point curve, the
// pointer on its last point so that every point is measured (target: at
// most 0.5 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "figures/subplot_record.h"
#include "render/hit_test.h"

namespace oxe {
namespace {

void PickOnALargeCurve(benchmark::State& state) {
  const int32_t n = 100000;
  std::vector<double> list{77, -1, -1, 1, 0, 1, 1, 1, double(9 + 2 * n)};
  list.insert(list.end(), 8, 0.0);
  list.push_back(n);
  for (int32_t k = 0; k < n; ++k) list.push_back(10.0 * k / n);
  for (int32_t k = 0; k < n; ++k) list.push_back(5 + 4 * std::sin(k / 300.0));
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  const double plot[4] = {100, 900, 50, 750};
  std::memcpy(s.plotArea, plot, sizeof plot);
  s.xFactor = 80;
  s.xOffset = 100;
  s.yFactor = -70;
  s.yOffset = 750;
  s.scaleValid = 1;
  std::vector<double> scratch(2 * n);
  PickList part{list.data(), int32_t(list.size()), 0, scratch.data(), int64_t(scratch.size())};
  const double x = 100 + 80 * 10.0 * (n - 1) / n, y = 750 - 70 * (5 + 4 * std::sin((n - 1) / 300.0));
  for (auto _ : state) {
    PickEvent e;
    PickInList(part, &s, 0, x, y, 20, false, false, &e, nullptr);
    if (e.ix < n - 5) state.SkipWithError("the last points were not picked");
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(PickOnALargeCurve)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace oxe
