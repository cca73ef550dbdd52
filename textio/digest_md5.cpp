// The MD5 engine: 64-byte blocks compressed by four rounds of sixteen steps.
#include <bit>
#include <cstring>

#include "textio/digest_blocks.h"
#include "textio/digests.h"

namespace oxe {
namespace {


// Turns a byte stream of any length into an MD5 digest held in a caller's context. Updates pass
// through FeedDigestBlocks, which hands full blocks to Md5Compress and leaves the remainder in the
// context; Md5Final then pads that remainder and folds in the length. The output functions only
// read the state words, so the order Init, Update, Final, output has to be kept. Words are
// assembled from single bytes, so neither the host's byte order nor the alignment of the input
// matters.
inline uint32_t LoadLittle32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The per-step additive constants: floor(|sin(i + 1)| * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

// One step: a = b + ((a + f(b, c, d) + word + constant) <<< shift).
#define MD5_STEP(f, a, b, c, d, word, constant, shift) \
  a += f(b, c, d) + (word) + (constant);               \
  a = std::rotl(a, shift) + b

// Bitwise choice without a NOT: where b has a 1 the result takes c's bit, elsewhere d's.
inline uint32_t F(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
// The same choice with d as the selector: b's bit where d is 1, c's where it is 0.
inline uint32_t G(uint32_t b, uint32_t c, uint32_t d) { return c ^ (d & (b ^ c)); }
inline uint32_t H(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
inline uint32_t I(uint32_t b, uint32_t c, uint32_t d) { return c ^ (b | ~d); }

// The four rounds written out: the loop form with a switch per step runs at
// half the speed.
void Md5Compress(uint32_t state[4], const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittle32(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  const uint32_t* k = kSine;
  for (int i = 0; i < 16; i += 4) {
    // The argument names shift by one place per step instead of the values being moved; after four
    // steps they line up again, which is why the loop advances by four.
    MD5_STEP(F, a, b, c, d, x[i], k[i], 7);
    MD5_STEP(F, d, a, b, c, x[i + 1], k[i + 1], 12);
    MD5_STEP(F, c, d, a, b, x[i + 2], k[i + 2], 17);
    MD5_STEP(F, b, c, d, a, x[i + 3], k[i + 3], 22);
  }
  for (int i = 16; i < 32; i += 4) {
    // Each later round visits the 16 words in its own order. Here the index moves by 5 modulo 16:
    // i = 16 gives 81 & 15 = 1, then 86 & 15 = 6, 11 and 0.
    MD5_STEP(G, a, b, c, d, x[(5 * i + 1) & 15], k[i], 5);
    MD5_STEP(G, d, a, b, c, x[(5 * i + 6) & 15], k[i + 1], 9);
    MD5_STEP(G, c, d, a, b, x[(5 * i + 11) & 15], k[i + 2], 14);
    MD5_STEP(G, b, c, d, a, x[(5 * i + 16) & 15], k[i + 3], 20);
  }
  for (int i = 32; i < 48; i += 4) {
    MD5_STEP(H, a, b, c, d, x[(3 * i + 5) & 15], k[i], 4);
    MD5_STEP(H, d, a, b, c, x[(3 * i + 8) & 15], k[i + 1], 11);
    MD5_STEP(H, c, d, a, b, x[(3 * i + 11) & 15], k[i + 2], 16);
    MD5_STEP(H, b, c, d, a, x[(3 * i + 14) & 15], k[i + 3], 23);
  }
  for (int i = 48; i < 64; i += 4) {
    MD5_STEP(I, a, b, c, d, x[(7 * i) & 15], k[i], 6);
    MD5_STEP(I, d, a, b, c, x[(7 * i + 7) & 15], k[i + 1], 10);
    MD5_STEP(I, c, d, a, b, x[(7 * i + 14) & 15], k[i + 2], 15);
    MD5_STEP(I, b, c, d, a, x[(7 * i + 21) & 15], k[i + 3], 21);
  }
  // The block's result is added to the state it started from, so each block depends on all blocks
  // before it and they must arrive in order.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef MD5_STEP

}  // namespace

void Md5Init(Md5Context* c) {
  c->state[0] = 0x67452301;
  c->state[1] = 0xefcdab89;
  c->state[2] = 0x98badcfe;
  c->state[3] = 0x10325476;
  c->held = 0;
  c->total = 0;
}

void Md5Update(Md5Context* c, const void* bytes, int64_t count) {
  FeedDigestBlocks(c, bytes, count, Md5Compress);
}

// Passes on the runs between blanks rather than single bytes. For "a b" it feeds one byte at i = 1
// and one after the loop; adjacent blanks give empty runs, which the feeder ignores.
void Md5UpdateSkipBlanks(Md5Context* c, const void* bytes, int64_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  int64_t runStart = 0;
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t b = p[i];
    if (b == ' ' || b == '\t' || b == '\r' || b == '\n') {
      Md5Update(c, p + runStart, i - runStart);
      runStart = i + 1;
    }
  }
  Md5Update(c, p + runStart, count - runStart);
}

// Overwrites the state with the finished digest, so a second call, or an update afterwards, gives
// a different result until Md5Init runs again.
void Md5Final(Md5Context* c) {
  const uint64_t bits = c->total * 8;
  // There is always room for the marker, because at most 63 bytes wait between calls.
  c->block[c->held++] = 0x80;
  // The last 8 bytes of the final block belong to the length. With 55 waiting bytes the marker
  // makes 56 and one block is enough; with 56 it makes 57, so this block is zero-filled and
  // compressed and the length goes into another.
  if (c->held > 56) {
    std::memset(c->block + c->held, 0, static_cast<size_t>(64 - c->held));
    Md5Compress(c->state, c->block);
    c->held = 0;
  }
  std::memset(c->block + c->held, 0, static_cast<size_t>(56 - c->held));
  for (int i = 0; i < 8; ++i) c->block[56 + i] = static_cast<uint8_t>(bits >> (8 * i));
  Md5Compress(c->state, c->block);
  c->held = 0;
}

// Emits each word low byte first: 0x67452301 becomes 01 23 45 67.
void Md5RawDigest(const Md5Context* c, uint8_t out[16]) {
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) out[4 * w + i] = static_cast<uint8_t>(c->state[w] >> (8 * i));
}

void Md5HexDigest(const Md5Context* c, char out[32]) {
  uint8_t raw[16];
  Md5RawDigest(c, raw);
  WriteHexBytes(raw, 16, out);
}

void Md5HexDigest8(const Md5Context* c, char out[8]) {
  uint8_t raw[16];
  Md5RawDigest(c, raw);
  WriteHexBytes(raw, 4, out);
}

void Md5HexDigest12(const Md5Context* c, char out[12]) {
  uint8_t raw[16];
  Md5RawDigest(c, raw);
  WriteHexBytes(raw, 6, out);
}

// Writes exactly 2 * count characters and no terminator.
void WriteHexBytes(const uint8_t* bytes, int count, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
}

}  // namespace oxe
