// The formula engine on hostile MathML: UTF-8 or UTF-16 text, arenas from
// 1 KB to 4 MB, layout and then drawing into a checking device. Every
// coordinate must be finite, every polyline 1 to 106 points, every status
// one of the engine's or the parser's, nothing written outside the arena,
// and FreeMathLayout must leave the renderer empty. Seed it with the
// outputs of the TeX converter and of the mathml builtins.
#include <sanitizer/asan_interface.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "typeset/mathml/math_renderer.h"

namespace {

constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kSmallestArena = 1024;
constexpr size_t kLargestArena = kSmallestArena + (4u << 20);
constexpr size_t kAlignment = 16;

// One buffer for every input: a fresh one of up to 4 MB per input made the
// run crawl at a few inputs a second. The arena lies near the buffer's end
// between two guards, and what lies before the first guard is poisoned, so
// that the sanitizer sees any access outside the arena as it would in a
// buffer of its own. What an input was handed is filled with the guard byte
// again afterwards, so that every input starts from the same bytes.
struct Arena {
  uint8_t* memory = nullptr;  // guard, arena, guard
  size_t size = 0;
  size_t used = 0;
};

std::vector<uint8_t>& Buffer() {
  static std::vector<uint8_t> buffer(kLargestArena + 2 * kGuardBytes, kGuard);
  return buffer;
}

void* Allocate(size_t size, void* user) {
  auto* a = static_cast<Arena*>(user);
  const size_t rounded = (size + 7) & ~size_t{7};
  if (rounded < size || rounded > a->size - a->used) return nullptr;
  void* block = a->memory + kGuardBytes + a->used;
  a->used += rounded;
  return block;
}

void Free(void*, void*) {}

struct Device {
  bool utf8;
};

void Measure(const void* text, int32_t length, int32_t level, uint8_t, uint8_t, oxe::MathBox* box, void*) {
  if (length < 0 || (length > 0 && text == nullptr) || level < 0) std::abort();
  const double scale = level == 0 ? 1 : 0.7;
  box->lower = length > 0 ? -5 * scale : 0;
  box->upper = length > 0 ? 20 * scale : 0;
  box->width = 10 * length * scale;
}

void CheckFinite(double v) {
  if (!std::isfinite(v)) std::abort();
}

uint8_t DrawText(const void* text, int32_t length, int32_t level, uint8_t, uint8_t, const uint8_t*, double x,
                 double y, void*) {
  if (length <= 0 || text == nullptr || level < 0) std::abort();
  CheckFinite(x);
  CheckFinite(y);
  return 1;
}

uint8_t Points(const double* xs, const double* ys, int32_t count, int32_t code, const uint8_t*, uint8_t fill,
               void*) {
  if (count < 1 || count > 106 || code < 0 || fill > 1) std::abort();
  for (int32_t i = 0; i < count; ++i) {
    CheckFinite(xs[i]);
    CheckFinite(ys[i]);
  }
  return 1;
}

bool KnownStatus(int status) { return status >= 0 && status <= 31; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool wide = (data[0] & 1) != 0;
  const bool curves = (data[0] & 2) != 0;
  const bool debug = (data[0] & 4) != 0;
  // Mostly small arenas, where every kind of exhaustion happens.
  const uint32_t pick = data[1] | (uint32_t{data[2]} << 8);
  const size_t arena_size =
      (data[0] & 8) ? kSmallestArena + (size_t{pick} * 64) % (4u << 20) : kSmallestArena + pick % 16384;
  const uint8_t* text = data + 3;
  size_t length = size - 3;
  std::vector<char16_t> units;
  if (wide) {
    units.resize(length / 2);
    if (!units.empty()) std::memcpy(units.data(), text, units.size() * 2);
  }

  std::vector<uint8_t>& buffer = Buffer();
  // The arena starts aligned as an allocation would; the bytes after the
  // last guard, fewer than the alignment, are poisoned too.
  const size_t unused = (buffer.size() - (arena_size + 2 * kGuardBytes)) & ~size_t{kAlignment - 1};
  const size_t end = unused + arena_size + 2 * kGuardBytes;
  Arena arena;
  arena.memory = buffer.data() + unused;
  arena.size = arena_size;
  ASAN_POISON_MEMORY_REGION(buffer.data(), unused);
  ASAN_POISON_MEMORY_REGION(buffer.data() + end, buffer.size() - end);
  Device device{!wide};
  oxe::MathRenderer renderer;
  oxe::InitMathRenderer(&renderer, wide ? 0 : 1);
  oxe::SetMathDrawingCallbacks(&renderer, &Measure, &DrawText, &Points, curves ? &Points : nullptr, &device);
  oxe::SetMathAllocator(&renderer, &Allocate, &Free, &arena);
  oxe::MathBox* box = nullptr;
  const int status = wide ? oxe::LayoutMathML(&renderer, units.data(), static_cast<int32_t>(units.size()), &box)
                          : oxe::LayoutMathML(&renderer, text, static_cast<int32_t>(length), &box);
  if (!KnownStatus(status)) std::abort();
  if (status == 0) {
    if (box == nullptr) std::abort();
    CheckFinite(box->lower);
    CheckFinite(box->upper);
    CheckFinite(box->width);
    renderer.debug_boxes = debug;
    renderer.debug_origins = debug;
    const int drawn = oxe::DrawMathLayout(&renderer);
    if (!KnownStatus(drawn)) std::abort();
  } else if (box != nullptr) {
    std::abort();
  }
  oxe::FreeMathLayout(&renderer);
  if (renderer.layout != nullptr || renderer.buffer != nullptr) std::abort();
  for (size_t i = 0; i < kGuardBytes; ++i)
    if (arena.memory[i] != kGuard || arena.memory[kGuardBytes + arena_size + i] != kGuard) std::abort();
  std::memset(arena.memory + kGuardBytes, kGuard, arena.used);
  ASAN_UNPOISON_MEMORY_REGION(buffer.data(), buffer.size());
  return 0;
}
