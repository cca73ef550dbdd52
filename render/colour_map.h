// The colour-map lookup shared by images, cell plots, surfaces and 3-D
// scenes: a value from 0 to 1 picks an entry of the map (three planes of n
// fractions: red, green, blue), or a grey level when there is no map.
#pragma once

#include <cstdint>

namespace oxe {

// Writes red, green, blue and alpha (255) in this order, so that the four
// bytes read as a 0xAABBGGRR colour. n < 1: grey, 0 for value <= 0 (and
// NaN), 255 for value >= 1. Otherwise entry floor(n value), the first for
// negative values and the last from 1 on; fractions outside 0..1 are
// clamped.
void ColourFromMap(const double* map, int32_t n, double value, uint8_t out[4]);

// The same as a 0xAABBGGRR colour.
uint32_t ColourFromMapRgba(const double* map, int32_t n, double value);

}  // namespace oxe
