// The SHA-1 engine: 64-byte blocks expanded to an 80-word schedule (with its
// one-bit rotation) and compressed in four rounds of twenty steps.
#include <cstring>

#include "textio/digests.h"

namespace oxe {
namespace {

inline uint32_t RotateLeft(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

void Compress(uint32_t state[5], const uint8_t* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    const uint8_t* p = block + 4 * i;
    w[i] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  }
  for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  const auto step = [&](uint32_t f, uint32_t k, uint32_t word) {
    const uint32_t t = RotateLeft(a, 5) + f + e + k + word;
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = t;
  };
  int i = 0;
  for (; i < 20; ++i) step((b & c) | (~b & d), 0x5a827999, w[i]);
  for (; i < 40; ++i) step(b ^ c ^ d, 0x6ed9eba1, w[i]);
  for (; i < 60; ++i) step((b & c) | (b & d) | (c & d), 0x8f1bbcdc, w[i]);
  for (; i < 80; ++i) step(b ^ c ^ d, 0xca62c1d6, w[i]);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

void Sha1Init(Sha1Context* c) {
  c->state[0] = 0x67452301;
  c->state[1] = 0xefcdab89;
  c->state[2] = 0x98badcfe;
  c->state[3] = 0x10325476;
  c->state[4] = 0xc3d2e1f0;
  c->held = 0;
  c->total = 0;
}

void Sha1Update(Sha1Context* c, const void* bytes, int64_t count) {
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
    Compress(c->state, c->block);
    c->held = 0;
  }
  for (; count >= 64; p += 64, count -= 64) Compress(c->state, p);
  std::memcpy(c->block, p, static_cast<size_t>(count));
  c->held = static_cast<int>(count);
}

void Sha1Final(Sha1Context* c) {
  const uint64_t bits = c->total * 8;
  c->block[c->held++] = 0x80;
  if (c->held > 56) {
    std::memset(c->block + c->held, 0, static_cast<size_t>(64 - c->held));
    Compress(c->state, c->block);
    c->held = 0;
  }
  std::memset(c->block + c->held, 0, static_cast<size_t>(56 - c->held));
  for (int i = 0; i < 8; ++i) c->block[63 - i] = static_cast<uint8_t>(bits >> (8 * i));
  Compress(c->state, c->block);
  c->held = 0;
}

void Sha1RawDigest(const Sha1Context* c, uint8_t out[20]) {
  for (int w = 0; w < 5; ++w)
    for (int i = 0; i < 4; ++i) out[4 * w + i] = static_cast<uint8_t>(c->state[w] >> (24 - 8 * i));
}

void Sha1HexDigest(const Sha1Context* c, char out[40]) {
  uint8_t raw[20];
  Sha1RawDigest(c, raw);
  WriteHexBytes(raw, 20, out);
}

}  // namespace oxe
