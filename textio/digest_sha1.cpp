// The SHA-1 engine: 64-byte blocks expanded to an 80-word schedule (with its
// one-bit rotation) and compressed in four rounds of twenty steps.
#include <bit>
#include <cstring>

#include "textio/digest_blocks.h"
#include "textio/digests.h"

namespace oxe {
namespace {


// The schedule is kept in a ring of 16 words, and each round's steps are
// unrolled five at a time so that the variables rotate by renaming instead
// of by moves.
#define SHA1_STEP(f, k, a, b, c, d, e, word) \
  e += std::rotl(a, 5) + (f) + (k) + (word);  \
  b = std::rotl(b, 30)

// Computes SHA-1 digests in a caller's context, with the same life cycle as the MD5 engine: Init,
// any number of updates, Final, then output. FeedDigestBlocks splits the input and calls this
// function once per full block, and Sha1Final calls it for the padded end. Unlike MD5, words and
// the length are big-endian. The hexadecimal form relies on WriteHexBytes from the MD5 source.
void Sha1Compress(uint32_t state[5], const uint8_t* block) {
  uint32_t w[16];
  for (int i = 0; i < 16; ++i) {
    const uint8_t* p = block + 4 * i;
    w[i] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  }
  // Computes schedule word i from words i-3, i-8, i-14 and i-16, written as +13, +8, +2 and +0
  // modulo 16. It overwrites the oldest word, so it must run exactly once per step and in rising
  // order: i = 16 reads slots 13, 8, 2 and 0, then replaces slot 0.
  const auto next = [&w](int i) {
    return w[i & 15] = std::rotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
  };
  // The first 16 steps use the block's own words; steps 16 to 19 of the same round already need
  // computed ones.
  const auto word = [&](int i) { return i < 16 ? w[i] : next(i); };
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 20; i += 5) {
    // Five steps bring the five renamed variables back to their starting places, hence the stride
    // of 5.
    SHA1_STEP(d ^ (b & (c ^ d)), 0x5a827999, a, b, c, d, e, word(i));
    SHA1_STEP(c ^ (a & (b ^ c)), 0x5a827999, e, a, b, c, d, word(i + 1));
    SHA1_STEP(b ^ (e & (a ^ b)), 0x5a827999, d, e, a, b, c, word(i + 2));
    SHA1_STEP(a ^ (d & (e ^ a)), 0x5a827999, c, d, e, a, b, word(i + 3));
    SHA1_STEP(e ^ (c & (d ^ e)), 0x5a827999, b, c, d, e, a, word(i + 4));
  }
  for (int i = 20; i < 40; i += 5) {
    SHA1_STEP(b ^ c ^ d, 0x6ed9eba1, a, b, c, d, e, next(i));
    SHA1_STEP(a ^ b ^ c, 0x6ed9eba1, e, a, b, c, d, next(i + 1));
    SHA1_STEP(e ^ a ^ b, 0x6ed9eba1, d, e, a, b, c, next(i + 2));
    SHA1_STEP(d ^ e ^ a, 0x6ed9eba1, c, d, e, a, b, next(i + 3));
    SHA1_STEP(c ^ d ^ e, 0x6ed9eba1, b, c, d, e, a, next(i + 4));
  }
  for (int i = 40; i < 60; i += 5) {
    // Bitwise majority: a result bit is 1 when at least two of the three inputs have it set.
    SHA1_STEP((b & c) | (d & (b | c)), 0x8f1bbcdc, a, b, c, d, e, next(i));
    SHA1_STEP((a & b) | (c & (a | b)), 0x8f1bbcdc, e, a, b, c, d, next(i + 1));
    SHA1_STEP((e & a) | (b & (e | a)), 0x8f1bbcdc, d, e, a, b, c, next(i + 2));
    SHA1_STEP((d & e) | (a & (d | e)), 0x8f1bbcdc, c, d, e, a, b, next(i + 3));
    SHA1_STEP((c & d) | (e & (c | d)), 0x8f1bbcdc, b, c, d, e, a, next(i + 4));
  }
  for (int i = 60; i < 80; i += 5) {
    SHA1_STEP(b ^ c ^ d, 0xca62c1d6, a, b, c, d, e, next(i));
    SHA1_STEP(a ^ b ^ c, 0xca62c1d6, e, a, b, c, d, next(i + 1));
    SHA1_STEP(e ^ a ^ b, 0xca62c1d6, d, e, a, b, c, next(i + 2));
    SHA1_STEP(d ^ e ^ a, 0xca62c1d6, c, d, e, a, b, next(i + 3));
    SHA1_STEP(c ^ d ^ e, 0xca62c1d6, b, c, d, e, a, next(i + 4));
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

#undef SHA1_STEP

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
  FeedDigestBlocks(c, bytes, count, Sha1Compress);
}

void Sha1Final(Sha1Context* c) {
  // Taken from the total before padding, so the marker and zeros are not counted in the length.
  const uint64_t bits = c->total * 8;
  c->block[c->held++] = 0x80;
  // Above 56 the 8 length bytes no longer fit, and the padding spills into a second block.
  if (c->held > 56) {
    std::memset(c->block + c->held, 0, static_cast<size_t>(64 - c->held));
    Sha1Compress(c->state, c->block);
    c->held = 0;
  }
  std::memset(c->block + c->held, 0, static_cast<size_t>(56 - c->held));
  // The length is stored high byte first, filled from the end backwards: for three input bytes, 24
  // lands in block[63] and the seven bytes before it are 0.
  for (int i = 0; i < 8; ++i) c->block[63 - i] = static_cast<uint8_t>(bits >> (8 * i));
  Sha1Compress(c->state, c->block);
  c->held = 0;
}

// Emits each word high byte first, so 0x67452301 becomes 67 45 23 01, the reverse of the MD5
// order.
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
