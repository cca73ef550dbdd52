// A memory block in an anonymous mapping of its own. Growing it
// remaps the pages instead of copying them, so that a growth costs the same
// however much the block holds; the room it adds stays unbacked (and reads
// as zero) until the engine first writes there.
#pragma once

#include <cstdint>

namespace oxe {

// A zeroed block of `size` bytes, or null.
char* MapBlock(int64_t size);
// The block grown from `oldSize` to `newSize` bytes, perhaps at another
// address, its contents kept; null (the old block untouched) when the system
// has no room.
char* RemapBlock(char* block, int64_t oldSize, int64_t newSize);
void UnmapBlock(char* block, int64_t size);

}  // namespace oxe
