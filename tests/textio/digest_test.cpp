// The MD5 and SHA-1 engines against the published test vectors, fed whole and
// in awkward pieces, and the md5 and sha1 builtins over strings and integer
// arrays, held to the builtin contract by the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/extensions/extensions.h"
#include "engine/values/stack_ops.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/value_builders.h"
#include "support/value_text.h"
#include "textio/digests.h"
#include "engine/descriptors/fd.h"

namespace oxe {
namespace {

using test::Build;

// Checks the MD5 and SHA-1 engines first, then the builtins built on them. Md5Of and Sha1Of take a
// context through initialising, updating, finishing and reading out the digest, in that order,
// with the input whole or cut into pieces. Fixed digests anchor the results, and the helpers then
// supply expected values for other inputs. The builtin tests cover strings, integer arrays and
// logicals, and also a numeric scalar taken as a file descriptor, for which FileOnSeven serves the
// bytes through a "+read" hook.
std::string Md5Of(const std::string& text, int piece = 0) {
  Md5Context c;
  Md5Init(&c);
  if (piece <= 0) {
    Md5Update(&c, text.data(), static_cast<int64_t>(text.size()));
  } else {
    // The last piece is cut to what remains: 62 characters in pieces of 7 make eight pieces and
    // one of 6. For an empty text the loop makes no update call, so finishing right after
    // initialising is covered too.
    for (size_t at = 0; at < text.size(); at += piece)
      Md5Update(&c, text.data() + at, static_cast<int64_t>(std::min(text.size() - at, size_t(piece))));
  }
  Md5Final(&c);
  char hex[32];
  Md5HexDigest(&c, hex);
  // The digest is written without a terminating NUL, so the length has to be given.
  return std::string(hex, 32);
}

// Follows the same steps as Md5Of, with 40 hex digits for the 20 bytes of the digest.
std::string Sha1Of(const std::string& text, int piece = 0) {
  Sha1Context c;
  Sha1Init(&c);
  if (piece <= 0) {
    Sha1Update(&c, text.data(), static_cast<int64_t>(text.size()));
  } else {
    for (size_t at = 0; at < text.size(); at += piece)
      Sha1Update(&c, text.data() + at, static_cast<int64_t>(std::min(text.size() - at, size_t(piece))));
  }
  Sha1Final(&c);
  char hex[40];
  Sha1HexDigest(&c, hex);
  return std::string(hex, 40);
}

struct Vector {
  std::string input;
  const char* digest;
};

// 80 characters, more than one 64-byte block, so this input leaves a partial second block to be
// finished.
const std::string kDigits8 =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

TEST(Md5Engine, PublishedVectorsWholeAndInPieces) {
  const std::vector<Vector> table = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {kDigits8, "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // Pieces of 63, 64 and 65 bytes end just before, on and just after a block boundary; pieces of 7
  // straddle it, as 64 is not a multiple of 7.
  for (const Vector& v : table)
    for (int piece : {0, 1, 7, 63, 64, 65})
      EXPECT_EQ(Md5Of(v.input, piece), v.digest) << "'" << v.input << "' in pieces of " << piece;
}

TEST(Md5Engine, PaddingBoundariesMatchBytewiseFeeding) {
  // 55, 56 and 64 bytes put the end marker and the length on either side of
  // a block boundary; feeding one byte at a time must agree with one call.
  for (int n : {55, 56, 57, 63, 64, 119, 120, 128}) {
    // Padding takes at least 9 bytes, one for the marker and 8 for the length. So 55 bytes fill
    // one block exactly (55 + 9 = 64) and 56 need a second; 119 and 120 repeat this one block
    // later.
    const std::string text(n, 'q');
    EXPECT_EQ(Md5Of(text), Md5Of(text, 1)) << n;
    EXPECT_EQ(Sha1Of(text), Sha1Of(text, 1)) << n;
  }
}

TEST(Md5Engine, SkipBlanksAndShortForms) {
  Md5Context c;
  Md5Init(&c);
  // The blank, carriage return, line feed and tab are left out of the hash, so these 6 bytes must
  // give the digest of "ab".
  Md5UpdateSkipBlanks(&c, "a b\r\n\t", 6);
  Md5Final(&c);
  char hex[32], hex8[8], hex12[12];
  Md5HexDigest(&c, hex);
  // Reading the digest leaves the finished context intact, so the long, short and raw forms can be
  // taken from it one after another. The short forms are prefixes of the long one.
  Md5HexDigest8(&c, hex8);
  Md5HexDigest12(&c, hex12);
  const std::string ab = Md5Of("ab");
  EXPECT_EQ(std::string(hex, 32), ab);
  EXPECT_EQ(std::string(hex8, 8), ab.substr(0, 8));
  EXPECT_EQ(std::string(hex12, 12), ab.substr(0, 12));
  uint8_t raw[16];
  Md5RawDigest(&c, raw);
  EXPECT_EQ(raw[0], 0x18);  // 187ef443...: the first state word, low byte first
  EXPECT_EQ(ab.substr(0, 2), "18");
}

TEST(Sha1Engine, PublishedVectorsWholeAndInPieces) {
  // The 56-character text pushes the length into a second block. A million bytes are exactly 15625
  // blocks, so there the padding gets a block of its own.
  const std::vector<Vector> table = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Vector& v : table)
    for (int piece : {0, 1, 13, 64})
      EXPECT_EQ(Sha1Of(v.input, piece), v.digest) << v.input.size() << " bytes in pieces of " << piece;
}

TEST(DigestEngines, LengthFieldCarriesAllSixtyFourBits) {
  // The length is read from the running total: a total beyond 2^32 bytes
  // must change the digest's padding block, not wrap.
  Md5Context a, b;
  Md5Init(&a);
  Md5Init(&b);
  // Setting the total by hand avoids hashing 4 GiB. It is a multiple of 64, which agrees with the
  // empty block, and its low 32 bits are zero, so a length cut to 32 bits would give the same
  // digest as a.
  b.total = uint64_t{1} << 32;  // same (empty) block, 2^35 bits counted
  Md5Final(&a);
  Md5Final(&b);
  EXPECT_NE(a.state[0], b.state[0]);
  Sha1Context s, t;
  Sha1Init(&s);
  Sha1Init(&t);
  // The total counts bytes and the padding holds bits: 2^29 * 8 = 2^32, which a 32-bit bit count
  // would turn into 0.
  t.total = uint64_t{1} << 29;  // 2^32 bits: zero in the low half
  Sha1Final(&s);
  Sha1Final(&t);
  EXPECT_NE(s.state[0], t.state[0]);
}

using test::TopText;

Build WideText(std::vector<uint16_t> units) {
  // The units are captured by value because the builder runs later, when the parameter no longer
  // exists.
  return [=](InterpContext* c) {
    uint16_t* chars = nullptr;
    // PushString makes the string first and hands back its storage to be filled; chars is written
    // only when the push succeeded.
    const int s = PushString(c, static_cast<int>(units.size()), &chars);
    if (s == kOk)
      for (size_t k = 0; k < units.size(); ++k) chars[k] = units[k];
    return s;
  };
}

struct DigestCase {
  const char* what;
  Build arg;
  int status;
  const char* md5;   // for the md5 builtin
  const char* sha1;  // for the sha1 builtin
};

TEST(DigestBuiltins, StringsAndIntegerArrays) {
  // These strings are declared before the table, which keeps bare pointers to their characters and
  // so must not outlive them.
  const std::string md5A = Md5Of("A"), sha1A = Sha1Of("A");
  const std::string md5Bytes = Md5Of(std::string("\x01\x00\x02\x00", 4));
  const std::string sha1Bytes = Sha1Of(std::string("\x01\x00\x02\x00", 4));
  // A real double scalar is taken as a descriptor, so 9 fails with kBadFileId because nothing
  // serves it, while a double vector or a complex scalar is refused by type. Integer arrays are
  // hashed from their stored bytes, low byte first.
  const std::vector<DigestCase> table = {
      {"'abc'", test::Text("abc"), kOk, "900150983cd24fb0d6963f7d28e17f72",
       "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"''", test::Text(""), kOk, "d41d8cd98f00b204e9800998ecf8427e",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"U+0141 hashes its low byte, 'A'", WideText({0x0141}), kOk, md5A.c_str(), sha1A.c_str()},
      {"uint16([1 2]) hashes 01 00 02 00", test::Integers(2, true, {1, 2}, {1, 2}), kOk,
       md5Bytes.c_str(), sha1Bytes.c_str()},
      {"int8 one byte each", test::Integers(1, false, {1, 3}, {'a', 'b', 'c'}), kOk,
       "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"logical one byte each", test::Logicals({1, 1}, {65}), kOk, md5A.c_str(), sha1A.c_str()},
      {"a double vector is no descriptor", test::Matrix(1, 2, {1, 2}), kWrongTypeBuiltin, "", ""},
      {"a descriptor nobody serves", test::Scalar(9), kBadFileId, "", ""},
      {"a complex scalar is refused", test::Complex(1, 2), kWrongTypeBuiltin, "", ""},
  };
  for (const DigestCase& c : table) {
    for (int which = 0; which < 2; ++which) {
      std::string text;
      const int status = test::RunBuiltin(
          {c.arg}, test::CallRecord(which == 0 ? &Md5Builtin : &Sha1Builtin, 1), 1,
          [&](InterpContext* ctx) { text = TopText(ctx); });
      EXPECT_EQ(status, c.status) << c.what;
      if (c.status == kOk) {
        EXPECT_EQ(text, which == 0 ? c.md5 : c.sha1) << c.what;
      }
    }
  }
}

// A "+read" hook that serves descriptor 7 from a text, a few bytes a read.
struct FileOnSeven {
  std::string text;
  size_t at = 0;
  int reads = 0;
  // Follows the hook's protocol: kBadFileId for a descriptor it does not serve, kEndOfFile with
  // the count untouched once the text is used up, otherwise kOk with the number of bytes stored.
  static int Read(InterpContext*, int fd, char* buffer, int capacity, int* count, intptr_t cookie) {
    // The hook is a static function, so the cookie carries the address of the object that holds
    // the text and position.
    auto* self = reinterpret_cast<FileOnSeven*>(cookie);
    if (fd != 7) return kBadFileId;
    ++self->reads;
    if (self->at >= self->text.size()) return kEndOfFile;
    // At most 5 bytes a call: the 14 characters of "message digest" arrive as 5, 5 and 4, and a
    // fourth call reports the end. That is why more than 3 reads are expected.
    const size_t n = std::min<size_t>({self->text.size() - self->at, size_t(capacity), 5});
    std::memcpy(buffer, self->text.data() + self->at, n);
    self->at += n;
    *count = static_cast<int>(n);
    return kOk;
  }
};

TEST(DigestBuiltins, ReadEverythingLeftOnADescriptor) {
  for (int which = 0; which < 2; ++which) {
    // Each builtin gets a new engine and a new file, since the first digest uses up the text.
    test::TestEngine engine;
    FileOnSeven file{"message digest"};
    // The table is passed on without a count; the second record stays zeroed to end it.
    ExtFunctionRecord table[2] = {};
    table[0].function = AsExtFn(&FileOnSeven::Read);
    table[0].cookie = reinterpret_cast<intptr_t>(&file);
    // Copying at most one byte less than the field leaves its last byte zero, so the name stays
    // terminated.
    std::strncpy(table[0].name, "+read", sizeof table[0].name - 1);
    ASSERT_EQ(engine.Run([&](InterpContext* c) { return AddExtensionTable(c, table, true); }), kOk);
    ASSERT_EQ(engine.Run(test::Scalar(7)), kOk);
    const test::StackOperation digest = test::CallRecord(which == 0 ? &Md5Builtin : &Sha1Builtin, 1);
    ASSERT_EQ(engine.Run(digest), kOk);
    EXPECT_EQ(TopText(engine.ctx()), which == 0 ? Md5Of("message digest") : Sha1Of("message digest"));
    EXPECT_GT(file.reads, 3);  // the text came in pieces
    // At its end the descriptor gives the digest of nothing.
    DeleteValues(engine.ctx(), 0, 1);
    // The file keeps its position at the end, so the first read now reports kEndOfFile, and the
    // builtin must treat that as empty input and not as an error.
    ASSERT_EQ(engine.Run(test::Scalar(7)), kOk);
    ASSERT_EQ(engine.Run(digest), kOk);
    EXPECT_EQ(TopText(engine.ctx()), which == 0 ? Md5Of("") : Sha1Of(""));
  }
}

}  // namespace
}  // namespace oxe
