// Texts inside display-list objects: a length slot, then the bytes packed
// eight to a slot in memory order with the rest of the last slot zero, so
// that two lists of the same commands are the same bytes.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

inline int64_t TextSlots(int64_t bytes) { return (bytes + 7) / 8; }
void WriteTextSlots(double* slots, const uint8_t* bytes, int64_t count);

// Replaces a text argument by the uint8 array of its bytes in the selected
// character set.
int ConvertText(InterpContext* ctx, int depth);
// The bytes of an argument that ConvertText has converted; valid until the
// next push or pop.
const uint8_t* ConvertedBytes(InterpContext* ctx, int depth, int* count);

}  // namespace oxe
