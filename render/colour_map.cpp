/*
 * Turns a value into colour bytes by picking one map entry, with a grey level as fallback.
 */
#include "render/colour_map.h"

#include <cmath>

namespace oxe {
namespace {

uint8_t FractionByte(double f) {
  if (!(f > 0)) return 0;
  if (f >= 1) return 255;
  // The factor just under 256 gives the bytes nearly equal shares of 0..1: 0.5 becomes 127.
  return static_cast<uint8_t>(255.9999 * f);
}

}  // namespace

void ColourFromMap(const double* map, int32_t n, double value, uint8_t out[4]) {
  out[3] = 255;
  if (n < 1 || map == nullptr) {
    out[0] = out[1] = out[2] = FractionByte(value);
    return;
  }
  int32_t i = 0;
  if (value >= 1) i = n - 1;
  else if (value > 0) i = static_cast<int32_t>(std::floor(n * value));  // NaN stays 0
  // For a value just below 1 the product can round up to n, one past the last entry.
  if (i > n - 1) i = n - 1;
  out[0] = FractionByte(map[i]);
  out[1] = FractionByte(map[n + i]);
  out[2] = FractionByte(map[2 * int64_t{n} + i]);
}

uint32_t ColourFromMapRgba(const double* map, int32_t n, double value) {
  uint8_t c[4];
  ColourFromMap(map, n, value, c);
  return uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16 | uint32_t{c[3]} << 24;
}

}  // namespace oxe
