// A memory block in an anonymous mapping of its own, at the start of a
// reservation of address room (at least 4 GiB, the engine's largest block
// and more) that it grows into where it stands: a growth costs the same
// however much the block holds, and the block's large pages stay whole. The
// room a growth adds stays unbacked (and reads as zero) until it is first
// written. A block of 4 MiB or more is backed by large pages where the
// system offers them.
#pragma once

#include <cstdint>

namespace oxe {

// A zeroed block of `size` bytes, or null.
char* MapBlock(int64_t size);
// The block grown (or shrunk) from `oldSize` to `newSize` bytes, its
// contents kept; it moves only past its reservation. Null (the old block
// untouched) when the system has no room.
char* RemapBlock(char* block, int64_t oldSize, int64_t newSize);
// `size` is the block's present size.
void UnmapBlock(char* block, int64_t size);
// Gives the whole pages within [start, start + bytes) of writable private
// memory (a mapped block or one from the C heap) back to the system; the
// pages stay writable and read as zero when next touched. The partial pages
// at either end are left alone.
void ReleasePages(void* start, int64_t bytes);

}  // namespace oxe
