// The formula engine on about 1,000 elements: a 20 x 20 table of numbers in
// fences beside a row of 300 tokens, laid out and drawn with fixed metrics
// into callbacks that do nothing, from a bump arena reset every run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "typeset/mathml/math_renderer.h"

namespace oxe {
namespace {

// The 400 cells hold 0 to 399, and the row beside them repeats x, + and 12 a hundred times; with
// rows, table, fences and the two mrow that makes 1,124 elements.
std::string Formula() {
  std::string text = "<mrow><mfenced><mtable>";
  for (int r = 0; r < 20; ++r) {
    text += "<mtr>";
    for (int c = 0; c < 20; ++c) text += "<mtd><mn>" + std::to_string(r * 20 + c) + "</mn></mtd>";
    text += "</mtr>";
  }
  text += "</mtable></mfenced><mrow>";
  for (int i = 0; i < 300; ++i) text += i % 3 == 0 ? "<mi>x</mi>" : i % 3 == 1 ? "<mo>+</mo>" : "<mn>12</mn>";
  return text + "</mrow></mrow>";
}

// used counts bytes while memory counts 8-byte words, hence the factor 8 in Allocate; the word
// type also aligns the start of the storage.
struct Arena {
  std::vector<uint64_t> memory = std::vector<uint64_t>(1 << 19);  // 4 MB
  size_t used = 0;
};

void* Allocate(size_t size, void* user) {
  auto* a = static_cast<Arena*>(user);
  // Rounding up to a multiple of 8 (13 becomes 16) keeps used, and so the next block, aligned.
  const size_t rounded = (size + 7) & ~size_t{7};
  // used never exceeds the capacity, so the remainder cannot wrap below zero.
  if (rounded > a->memory.size() * 8 - a->used) return nullptr;
  void* block = reinterpret_cast<unsigned char*>(a->memory.data()) + a->used;
  a->used += rounded;
  return block;
}

void Free(void*, void*) {}

// Any level but 0 shrinks the box to 0.7: a length of 2 is 20 wide at level 0 and 14 at level 1.
void Measure(const void*, int32_t length, int32_t level, uint8_t, uint8_t, MathBox* box, void*) {
  const double scale = level == 0 ? 1 : 0.7;
  box->lower = -5 * scale;
  box->upper = 20 * scale;
  box->width = 10 * length * scale;
}

uint8_t DrawText(const void*, int32_t, int32_t, uint8_t, uint8_t, const uint8_t*, double, double, void*) {
  return 1;
}

uint8_t Polyline(const double*, const double*, int32_t, int32_t, const uint8_t*, uint8_t, void*) { return 1; }

void BM_MathLayoutAndDraw(benchmark::State& state) {
  const std::string text = Formula();
  Arena arena;
  MathRenderer renderer;
  InitMathRenderer(&renderer, 1);
  SetMathDrawingCallbacks(&renderer, &Measure, &DrawText, &Polyline, nullptr, nullptr);
  SetMathAllocator(&renderer, &Allocate, &Free, &arena);
  for (auto _ : state) {
    // Free gives nothing back, so without this reset the passes would use up the arena; the
    // previous layout was already released at the end of its pass.
    arena.used = 0;
    MathBox* box = nullptr;
    if (LayoutMathML(&renderer, text.data(), static_cast<int32_t>(text.size()), &box) != 0 ||
        DrawMathLayout(&renderer) != 0) {
      state.SkipWithError("the formula did not lay out and draw");
      return;
    }
    FreeMathLayout(&renderer);
  }
}
BENCHMARK(BM_MathLayoutAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace oxe
