// Whether a sequence of 32-bit integers holds no value twice, decided without
// memory from the process heap: readers of stored images use it on data that
// may be hostile and that can be large, where a quadratic comparison could
// run for minutes. The values are taken in chunks that are sorted on the
// stack; every value after a chunk is looked up in it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace oxe {

// forEach(visit) must call visit(value) for every value of the sequence, in
// the same order each time it is called; it is called once per chunk of
// kDistinctChunk values (once for a short sequence).
inline constexpr int kDistinctChunk = 2048;

template <class ForEach>
bool AllDistinct(ForEach forEach) {
  int32_t chunk[kDistinctChunk];
  for (int64_t chunkStart = 0;; chunkStart += kDistinctChunk) {
    int count = 0;
    int64_t position = 0;
    bool duplicate = false;
    bool more = false;
    forEach([&](int32_t value) {
      if (position >= chunkStart && position < chunkStart + kDistinctChunk) {
        chunk[count++] = value;
        if (count == kDistinctChunk) std::sort(chunk, chunk + count);
      } else if (position >= chunkStart + kDistinctChunk) {
        more = true;
        if (!duplicate) duplicate = std::binary_search(chunk, chunk + count, value);
      }
      ++position;
    });
    if (count < kDistinctChunk) std::sort(chunk, chunk + count);
    if (std::adjacent_find(chunk, chunk + count) != chunk + count) return false;
    if (duplicate) return false;
    if (!more) return true;
  }
}

}  // namespace oxe
