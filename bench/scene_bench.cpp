// 3-D scenes.
//   Surf40x40IntoPicture: surf of a 40 x 40 grid (1,521 quadrilaterals,
//     3,042 facets) with a light, a material and a 64-entry colour map,
//     painted whole (box, depth list, facets and edges) into a 1000 x 800
//     picture (target: at most 50 ms).
//   Surf100x100IntoPicture: the same for a 100 x 100 grid (19,602 facets).
//   Surf200x200IntoPicture: the same for a 200 x 200 grid (79,202 facets),
//     more than the scratch memory's scene holds (target: at most 0.4 s).
//   DepthListRandomTriangles: 5,000 random triangles in a 400 x 400 window,
//     added to a depth list and ordered, drawn into nothing: the ordering's
//     own cost (reported, with the pieces cut).
//   DepthListTangle: 300 triangles and 300 lines thrown into one small box
//     at random depths (cycles everywhere, as a mesh with lines through it
//     seen at a slant), in a list with room for twenty times as many: every
//     piece lies over nearly every other, and the cuts the ordering makes
//     stay within one a piece (target: at most 0.5 s).
#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/offscreen_main.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/subplot_layout.h"
#include "framework/framework_context.h"
#include "render/depth_list.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "scene_bench: check at line %d failed\n", line);
  std::abort();
}

void SurfIntoPicture(benchmark::State& state, int side) {
  TestFramework fw(int64_t{64} << 20);
  Check(fw.EnableFigureWindows() == 0);
  const std::string setup =
      "[x, y] = meshgrid(linspace(-2, 2, " + std::to_string(side) +
      ")); z = exp(-x .^ 2 - y .^ 2) + 0.2 * sin(3 * x); "
      "m = linspace(0, 1, 64)'; colormap([m, 0.5 * ones(64, 1), 1 - m]); "
      "lightangle(0.6, 0.9); material(0.3); surf(x, y, z)";
  const int status = fw.RunInFigure(setup.c_str());
  if (status != 0) std::fprintf(stderr, "%d %s\n", status, fw.err().c_str());
  Check(status == 0);
  const int32_t id = fw.ctx()->currentInstance;
  ResizeInstanceView(fw.holder(), id, 0, 1000, 0, 800);
  QImage image(1000, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    shell::PainterDevice device(&image);
    PaintFigureParts(fw.ctx(), id, &shell::ScreenDrawingCallbacks, device.user());
  }
  state.counters["facets"] = 2.0 * (side - 1) * (side - 1);
}

void Surf40x40IntoPicture(benchmark::State& state) { SurfIntoPicture(state, 40); }
BENCHMARK(Surf40x40IntoPicture)->Unit(benchmark::kMillisecond);

void Surf100x100IntoPicture(benchmark::State& state) { SurfIntoPicture(state, 100); }
BENCHMARK(Surf100x100IntoPicture)->Unit(benchmark::kMillisecond);

void Surf200x200IntoPicture(benchmark::State& state) { SurfIntoPicture(state, 200); }
BENCHMARK(Surf200x200IntoPicture)->Unit(benchmark::kMillisecond);

int64_t drawn = 0;

void DepthListRandomTriangles(benchmark::State& state) {
  constexpr int kTriangles = 5000;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(0, 400), offset(-20, 20), depth(-100, 100);
  std::vector<float> v(size_t(kTriangles) * 9);
  for (int t = 0; t < kTriangles; ++t) {
    const float cx = place(random), cy = place(random), cz = depth(random);
    for (int k = 0; k < 3; ++k) {
      v[9 * t + 3 * k] = cx + offset(random);
      v[9 * t + 3 * k + 1] = cy + offset(random);
      v[9 * t + 3 * k + 2] = cz + offset(random);
    }
  }
  // Room for the triangles and as many pieces again.
  const int64_t bytes = kDepthHeaderBytes + kDepthItemBytes * 2 * kTriangles;
  std::vector<double> block(size_t(bytes) / 8 + 1);
  int32_t pieces = 0;
  for (auto _ : state) {
    DepthList* list = InitDepthList(block.data(), bytes, true);
    for (int t = 0; t < kTriangles; ++t)
      AddDepthTriangle(list, t, -1, 0, &v[9 * t], &v[9 * t + 3], &v[9 * t + 6], true, true, 7);
    drawn = 0;
    DrawDepthList(
        list, nullptr, nullptr,
        [](void*, int32_t, int32_t, int32_t, const float*, const float*, const float*,
           const int32_t*, bool) { ++drawn; },
        nullptr);
    pieces = DepthItemCount(list);
  }
  Check(drawn >= kTriangles);
  state.counters["items after cuts"] = pieces;
  state.counters["draws"] = double(drawn);
}
BENCHMARK(DepthListRandomTriangles)->Unit(benchmark::kMillisecond);

void DepthListTangle(benchmark::State& state) {
  constexpr int kEach = 300;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> place(0, 10), side(0, 3), depth(0, 4);
  std::vector<float> triangles(size_t(kEach) * 9), lines(size_t(kEach) * 6);
  for (int t = 0; t < kEach; ++t) {
    const float x = place(random), y = place(random);
    const float v[9] = {x, y, depth(random), x + side(random), y + side(random) / 3, depth(random),
                        x + side(random) / 3, y + side(random), depth(random)};
    std::copy(v, v + 9, &triangles[9 * t]);
    for (int k = 0; k < 6; ++k) lines[6 * t + k] = k % 3 == 2 ? depth(random) : place(random);
  }
  const int64_t bytes = kDepthHeaderBytes + kDepthItemBytes * 20 * 2 * kEach;
  std::vector<double> block(size_t(bytes) / 8 + 1);
  int32_t pieces = 0;
  for (auto _ : state) {
    DepthList* list = InitDepthList(block.data(), bytes, true);
    for (int t = 0; t < kEach; ++t) {
      AddDepthTriangle(list, t, -1, 0, &triangles[9 * t], &triangles[9 * t + 3], &triangles[9 * t + 6], true,
                       true, 7);
      const float* l = &lines[6 * t];
      AddDepthLine(list, kEach + t, -1, 0, l[0], l[1], l[2], l[3], l[4], l[5]);
    }
    drawn = 0;
    DrawDepthList(
        list, nullptr,
        [](void*, int32_t, int32_t, int32_t, const float*, const float*, const float*, const int32_t*) {
          ++drawn;
        },
        [](void*, int32_t, int32_t, int32_t, const float*, const float*, const float*, const int32_t*, bool) {
          ++drawn;
        },
        nullptr);
    pieces = DepthItemCount(list);
  }
  Check(drawn == pieces);
  state.counters["items after cuts"] = pieces;
}
BENCHMARK(DepthListTangle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv); }
