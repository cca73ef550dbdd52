// The block feeding that MD5 and SHA-1 share: both compress 64-byte blocks
// and hold a partial block between calls.
#pragma once

#include <cstdint>
#include <cstring>

namespace oxe {

// Feeds `count` bytes to `compress(state, block)`; whole blocks are
// compressed straight from the caller's bytes, the rest waits in c->block.
template <typename DigestContext, typename Compress>
void FeedDigestBlocks(DigestContext* c, const void* bytes, int64_t count, Compress compress) {
  if (count <= 0) return;
  const auto* p = static_cast<const uint8_t*>(bytes);
  c->total += static_cast<uint64_t>(count);
  if (c->held > 0) {
    const int64_t take = count < 64 - c->held ? count : 64 - c->held;
    std::memcpy(c->block + c->held, p, static_cast<size_t>(take));
    c->held += static_cast<int>(take);
    p += take;
    count -= take;
    if (c->held < 64) return;
    compress(c->state, c->block);
    c->held = 0;
  }
  for (; count >= 64; p += 64, count -= 64) compress(c->state, p);
  std::memcpy(c->block, p, static_cast<size_t>(count));
  c->held = static_cast<int>(count);
}

}  // namespace oxe
