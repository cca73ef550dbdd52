// The base64 codec: encoding with its line feeds and pads, decoding with
// separators, pads and missing characters, the room checks, and the
// base64encode / base64decode builtins held to the builtin contract.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/value_builders.h"
#include "support/value_text.h"
#include "textio/base64.h"

namespace oxe {
namespace {

using test::Build;

// Checks the base64 codec at two levels: called directly on byte strings, and through the two
// builtins run by the test harness. The Encode and Decode helpers size the output, expect success
// and cut the result to the reported length, so the table and round-trip tests compare plain
// strings. Tests of refused buffers and of the group decoder make the raw calls themselves. The
// builtin table reuses Encode for one expected text, which ties the builtin's line feeds to the
// codec's.
std::string Encode(const std::string& bytes) {
  // The extra byte is for the encoder's room check, which counts a possible line feed: "Man" gives
  // 4 characters but needs room for 5.
  std::string out(static_cast<size_t>(Base64EncodedLength(static_cast<int64_t>(bytes.size()))) + 1, '?');
  int64_t n = 0;
  EXPECT_TRUE(Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()),
                           out.data(), static_cast<int64_t>(out.size()), &n));
  EXPECT_EQ(n, Base64EncodedLength(static_cast<int64_t>(bytes.size())));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Decode(const std::string& text) {
  // Decoding shrinks the text, so its own size plus one whole group of 3 bytes is ample, even for
  // "" and "T".
  std::string out(text.size() + 3, '?');
  int64_t n = 0;
  EXPECT_TRUE(Base64Decode(text.data(), static_cast<int64_t>(text.size()),
                           reinterpret_cast<uint8_t*>(out.data()), static_cast<int64_t>(out.size()), &n));
  out.resize(static_cast<size_t>(n));
  return out;
}

TEST(Base64Codec, EncodingTable) {
  const std::string b45(45, 'x'), b46(46, 'x');
  const std::string line60 = Encode(b45);
  // Bytes holding a NUL need the explicit length 3; from a bare literal the string would stop
  // before the NUL and encode two bytes.
  const std::vector<std::pair<std::string, std::string>> table = {
      {"", ""},
      {"M", "TQ=="},
      {"Ma", "TWE="},
      {"Man", "TWFu"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : table) EXPECT_EQ(Encode(bytes), text) << text;
  EXPECT_EQ(line60.size(), 60u);  // 45 bytes: exactly one full line, no line feed
  EXPECT_EQ(line60.find('\n'), std::string::npos);
  const std::string two = Encode(b46);  // 60 characters, LF, 4 characters
  ASSERT_EQ(two.size(), 65u);
  EXPECT_EQ(two[60], '\n');
  EXPECT_EQ(two.substr(0, 60), line60);
  // The 46th byte starts a new group: 'x' is 0x78, whose bits split into 011110 ('e') and 00
  // padded to 000000 ('A'), then two pads.
  EXPECT_EQ(two.substr(61), "eA==");
}

TEST(Base64Codec, DecodingTable) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"TWFu", "Man"},
      {"TW Fu", "Man"},         // separators are skipped
      {"T\r\nW\tF u\n", "Man"},
      {"TQ==", "M"},
      {"TQ==TWFu", "M"},        // nothing after the pads counts
      {"TQ", "M"},              // missing pads
      {"TWE", "Ma"},
      {"T", ""},                // one character gives nothing
      {"", ""},
      {"Zm9vYmFy", "foobar"},
      {"//4A", std::string("\xff\xfe\x00", 3)},
  };
  for (const auto& [text, bytes] : table) EXPECT_EQ(Decode(text), bytes) << "'" << text << "'";
}

TEST(Base64Codec, RoundTripOverEveryLengthUpToTwoLines) {
  std::string bytes;
  // The byte is appended after the check, so n is also the length under test. At 45 bytes a line,
  // the last length, 139, fills three lines and puts 4 bytes on a fourth.
  for (int n = 0; n < 140; ++n) {
    EXPECT_EQ(Decode(Encode(bytes)), bytes) << n;
    bytes += static_cast<char>(n * 37 + 11);
  }
}

TEST(Base64Codec, GroupDecoderAdvancesAndStaysInside) {
  // The text ends inside a group: the position stops at the length.
  const char text[] = "TW";
  int64_t position = 0;
  uint8_t out[3] = {0, 0, 0};
  // Starts at -1 so that a decoder that leaves the count unset fails the check. "TW" holds 12
  // bits, enough for one byte.
  int count = -1;
  DecodeBase64Group(text, 2, &position, out, &count);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(out[0], 'M');
}

TEST(Base64Codec, SmallBuffersAreRefused) {
  char out[8];
  int64_t n = 0;
  // "Man" needs room for a group of 4 and a possible line feed.
  EXPECT_FALSE(Base64Encode(reinterpret_cast<const uint8_t*>("Man"), 3, out, 4, &n));
  EXPECT_TRUE(Base64Encode(reinterpret_cast<const uint8_t*>("Man"), 3, out, 5, &n));
  uint8_t bytes[4];
  EXPECT_FALSE(Base64Decode("TWFu", 4, bytes, 2, &n));
  EXPECT_TRUE(Base64Decode("TWFu", 4, bytes, 3, &n));
  // After the encoder call n no longer tells anything about decoding; 3 shows that the decoder
  // stored its own count.
  EXPECT_EQ(n, 3);
}

using test::TopText;

struct Base64Case {
  const char* what;
  bool encode;
  Build arg;
  int status;
  std::string text;
};

TEST(Base64Builtins, StringsArraysAndRefusals) {
  // Integer arrays are encoded from their stored bytes: uint16(1) is 01 00, hence "AQA=", while a
  // logical is one byte, hence "AQ==".
  const std::vector<Base64Case> table = {
      {"encode 'Man'", true, test::Text("Man"), kOk, "TWFu"},
      {"encode ''", true, test::Text(""), kOk, ""},
      {"encode uint16(1) as its two bytes", true, test::Integers(2, true, {1, 1}, {1}), kOk, "AQA="},
      {"encode a logical", true, test::Logicals({1, 1}, {1}), kOk, "AQ=="},
      {"encode 46 bytes", true, test::Text(std::string(46, 'x')), kOk, Encode(std::string(46, 'x'))},
      {"encode a double", true, test::Scalar(1), kWrongTypeBuiltin, ""},
      {"decode 'TW Fu'", false, test::Text("TW Fu"), kOk, "Man"},
      {"decode 'TQ==TWFu'", false, test::Text("TQ==TWFu"), kOk, "M"},
      {"decode uint8 text", false, test::Integers(1, true, {1, 4}, {'T', 'W', 'F', 'u'}), kOk, "Man"},
      {"decode a double", false, test::Matrix(1, 2, {1, 2}), kWrongTypeBuiltin, ""},
  };
  for (const Base64Case& c : table) {
    std::string text;
    const int status = test::RunBuiltin(
        {c.arg}, test::CallRecord(c.encode ? &Base64EncodeBuiltin : &Base64DecodeBuiltin, 1),
        1, [&](InterpContext* ctx) { text = TopText(ctx); });
    EXPECT_EQ(status, c.status) << c.what;
    // A refused call has no text to compare, so its status alone decides.
    if (c.status == kOk) {
      EXPECT_EQ(text, c.text) << c.what;
    }
  }
}

}  // namespace
}  // namespace oxe
