// MD5 and SHA-1: two small incremental digest engines on caller-owned
// contexts (no allocation, no status), and the md5 and sha1 builtins that
// give a digest as lowercase hexadecimal text.
//
// A context is set up by its Init function, fed by Update any number of
// times, closed by Final; the digest is then read in one of the output forms.
// The length field carries the full 64-bit bit count, so digests stay those
// of the standards for inputs of any size.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

struct Md5Context {
  uint32_t state[4];
  uint8_t block[64];
  int held;        // bytes waiting in `block`, 0 to 63 between calls
  uint64_t total;  // bytes hashed so far
};

struct Sha1Context {
  uint32_t state[5];
  uint8_t block[64];
  int held;
  uint64_t total;
};

void Md5Init(Md5Context* c);
void Md5Update(Md5Context* c, const void* bytes, int64_t count);
// Hashes the bytes without the spaces, tabs, CR and LF among them; the
// skipped bytes do not count in the length.
void Md5UpdateSkipBlanks(Md5Context* c, const void* bytes, int64_t count);
void Md5Final(Md5Context* c);
void Md5HexDigest(const Md5Context* c, char out[32]);    // no NUL
void Md5HexDigest8(const Md5Context* c, char out[8]);    // first 4 digest bytes
void Md5HexDigest12(const Md5Context* c, char out[12]);  // first 6 digest bytes
void Md5RawDigest(const Md5Context* c, uint8_t out[16]);

void Sha1Init(Sha1Context* c);
void Sha1Update(Sha1Context* c, const void* bytes, int64_t count);
void Sha1Final(Sha1Context* c);
void Sha1HexDigest(const Sha1Context* c, char out[40]);  // no NUL
void Sha1RawDigest(const Sha1Context* c, uint8_t out[20]);

// Lowercase hexadecimal digits of `count` bytes, high nibble first.
void WriteHexBytes(const uint8_t* bytes, int count, char* out);

// md5(x), sha1(x): x a string (the low byte of each character) or an integer
// or logical array (every byte of its elements, little-endian), or else an
// integer scalar naming a descriptor, of which everything that can still be
// read is hashed; replaced by the digest's hexadecimal text. 46 for another
// value, the descriptor layer's status on a read error (302 for a descriptor
// nobody serves), 501 on a user break. Library record functions.
int Md5Builtin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int Sha1Builtin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
