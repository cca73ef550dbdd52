// Text across the engine boundary: source character sets, pushing text in
// every form, reserved buffers and their commits, and strings read back as
// 8-bit text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/values/charset.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/value_check.h"
#include "engine/values/values.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::TestEngine;

// Copies the characters out, so the result stays valid when a later call moves or overwrites the
// stack. The failure check is an EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value. Units are taken one for one: surrogate pairs stay as two.
std::u16string TopString(InterpContext* ctx, int depth = 0) {
  uint16_t* chars = nullptr;
  int n = 0;
  EXPECT_EQ(GetStringArg(ctx, depth, &chars, &n), kOk);
  return std::u16string(reinterpret_cast<const char16_t*>(chars), n);
}

TEST(Charset, SelectionDetectionAndDecoding) {
  TestEngine engine;
  InterpContext* ctx = engine.ctx();
  // This is the state before any selection is made.
  EXPECT_EQ(GetSourceCharset(ctx), '8');
  SetSourceCharset(ctx, 'u');
  EXPECT_EQ(GetSourceCharset(ctx), 'u');
  const unsigned char bom[] = {0xEF, 0xBB, 0xBF, 0x41};
  // The mark is the three bytes EF BB BF, so a length of 3 is enough and a length of 2 gives 0. It
  // counts under 'u'; under 's' below, the same bytes give 0.
  EXPECT_EQ(GetByteOrderMarkLength(ctx, bom, 4), 3);
  EXPECT_EQ(GetByteOrderMarkLength(ctx, bom, 3), 3);
  EXPECT_EQ(GetByteOrderMarkLength(ctx, bom, 2), 0);
  SetSourceCharset(ctx, 's');
  EXPECT_EQ(GetSourceCharset(ctx), 's');
  EXPECT_EQ(GetByteOrderMarkLength(ctx, bom, 4), 0);
  const unsigned char pair[] = {0x41, 0x82, 0xA0};
  std::vector<uint16_t> decoded;
  // The loop has no step of its own: the decoder moves `position` past what it read. 0x41 takes
  // one byte. 0x82 is a lead byte and takes 0xA0 with it, giving 0x82A0, the two bytes side by
  // side rather than a Unicode code.
  for (int position = 0; position < 3;) {
    uint16_t c = 0;
    if (ctx->charDecoder(pair, &c, &position, 3)) decoded.push_back(c);
  }
  EXPECT_EQ(decoded, (std::vector<uint16_t>{0x41, 0x82A0}));
  int position = 0;
  uint16_t c = 0;
  EXPECT_FALSE(ctx->charDecoder(pair + 1, &c, &position, 1));  // a lone lead byte
  SetSourceCharset(ctx, 'G');
  EXPECT_EQ(GetSourceCharset(ctx), 'G');
  // An unknown selector falls back to '8'; it does not keep the 'G' chosen just before.
  SetSourceCharset(ctx, 'x');
  EXPECT_EQ(GetSourceCharset(ctx), '8');
}

TEST(Charset, EncodingOutputText) {
  TestEngine engine;
  InterpContext* ctx = engine.ctx();
  const uint16_t text[] = {'a', '\n', 'b'};
  char out[16];
  int length = 0;
  struct Case {
    int style;
    const char* expected;
  };
  // The style decides what a newline becomes: CR for 0, LF for 1, CR LF for 2, and nothing for 7.
  // The reported length leaves out the terminator, so style 2 turns three characters into a length
  // of 4.
  for (const Case& c : {Case{0, "a\rb"}, Case{1, "a\nb"}, Case{2, "a\r\nb"}, Case{7, "ab"}}) {
    ASSERT_TRUE(EncodeOutputText(ctx, c.style, text, 3, out, sizeof out, &length));
    EXPECT_STREQ(out, c.expected);
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
  }
  const uint16_t euro[] = {0x20AC};
  ASSERT_TRUE(EncodeOutputText(ctx, 1, euro, 1, out, sizeof out, &length));
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xAC);  // 8-bit: the low byte
  SetSourceCharset(ctx, 'u');
  // The same character now goes out as UTF-8: 0x20AC becomes E2 82 AC, so one character gives a
  // length of 3.
  ASSERT_TRUE(EncodeOutputText(ctx, 1, euro, 1, out, sizeof out, &length));
  EXPECT_EQ(length, 3);
  EXPECT_STREQ(out, "\xE2\x82\xAC");
  // Too small an output: cut, terminated, false.
  std::vector<uint16_t> many(40, 'x');
  // Forty characters cannot fit in 16 bytes. The length must stay below 16 because the terminator
  // needs a byte too.
  EXPECT_FALSE(EncodeOutputText(ctx, 1, many.data(), 40, out, sizeof out, &length));
  EXPECT_LT(length, 16);
  EXPECT_EQ(out[length], '\0');
  // In place: characters and bytes share the buffer.
  alignas(2) char shared[32] = {};
  // Each character takes two bytes on input and at most two on output, the newline being the one
  // that grows to CR LF. Worked from front to back, the output therefore does not pass the input
  // still to be read: after "ab\n" 6 bytes are read and 4 written.
  const uint16_t abc[] = {'a', 'b', '\n', 'c'};
  std::memcpy(shared, abc, sizeof abc);
  ASSERT_TRUE(EncodeOutputText(ctx, 2, reinterpret_cast<uint16_t*>(shared), 4, shared,
                               sizeof shared, &length));
  EXPECT_STREQ(shared, "ab\r\nc");
}

TEST(TextArgs, PushingTextInEveryForm) {
  TestEngine engine;
  // A length of -1 means the text ends at its NUL. The call goes through Run, which lets the host
  // grow the block when room is short, so engine.ctx() is asked for again afterwards instead of
  // being kept.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushByteString(c, -1, "abc"); }), kOk);
  EXPECT_EQ(TopString(engine.ctx()), u"abc");
  // The byte must widen as unsigned. Through a signed char, 0xE9 would become 0xFFE9 instead of
  // 233.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushByteString(c, 1, "\xE9"); }), kOk);
  EXPECT_EQ(TopString(engine.ctx())[0], 233);
  // A length of 0 wins over the text at the pointer. The result is still a string entry, not an
  // empty numeric matrix, which the flags check tells apart.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushByteString(c, 0, "ignored"); }), kOk);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->flags, VAL_BLOB);
  EXPECT_EQ(TopString(engine.ctx()), u"");
  const uint16_t wide[] = {0x263A, 'x', 0};
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushWideString(c, -1, wide); }), kOk);
  EXPECT_EQ(TopString(engine.ctx()), u"\u263Ax");
  // The UTF-8 form decodes while the source charset is still '8', so it does not depend on that
  // selection. C3 A9 gives 0xE9, and five bytes give three characters.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushUtf8String(c, -1, "\xC3\xA9t\xC3\xA9"); }),
            kOk);
  EXPECT_EQ(TopString(engine.ctx()), u"\u00E9t\u00E9");
  SetSourceCharset(engine.ctx(), 's');
  // This form follows the selected charset, and its length counts bytes: 3 bytes make the 2
  // characters 0x41 and 0x82A0.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushCharsetString(c, 3, "A\x82\xA0"); }), kOk);
  EXPECT_EQ(TopString(engine.ctx()), u"A\x82A0");
  // An empty report means no fault. All the strings pushed above are still on the stack, so this
  // one check covers them together.
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

TEST(TextArgs, ReservationSizes) {
  TestEngine engine;
  // The limits are 60 words of type stack and 100 units of data, which is 800 bytes. The reserved
  // sizes below depend on these numbers.
  test::LimitRoom(engine, 60, 100);
  InterpContext* ctx = engine.ctx();
  struct Case {
    int request;
    bool utf8;
    int reserved;
  };
  // Negative requests ask for a share of the free room. For -1, 376 characters of two bytes are 94
  // units, and a 2-unit header makes 96 of the 100. For -2, 200 characters are 50 units, half the
  // room; the UTF-8 form offers 400 bytes there. A positive request is granted as it is.
  for (const Case& c : {Case{-2, false, 200}, Case{-1, false, 376}, Case{-2, true, 400}, Case{7, false, 7},
                        Case{7, true, 7}}) {
    // The length is both request and answer, so the call gets a copy and the row keeps its own
    // value.
    int length = c.request;
    char* buffer = nullptr;
    // Called directly and not through Run, so that no growth can change the room being measured.
    ASSERT_EQ(c.utf8 ? ReserveUtf8Buffer(ctx, &length, &buffer)
                     : ReserveByteStringBuffer(ctx, &length, &buffer),
              kOk);
    EXPECT_EQ(length, c.reserved) << c.request << (c.utf8 ? " utf8" : "");
    // Gives the room back, so that each row starts from the same 100 units.
    DeleteValues(ctx, 0, 1);
  }
}

TEST(TextArgs, CommitsKeepWhatWasWritten) {
  TestEngine engine;
  int length = -2;
  char* buffer = nullptr;
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return ReserveByteStringBuffer(c, &length, &buffer); }),
            kOk);
  std::memcpy(buffer, "hello", 5);
  // The commit takes the count of bytes written, with no terminator, and gives up the rest of the
  // reservation.
  CommitByteStringBuffer(engine.ctx(), 5);
  EXPECT_EQ(TopString(engine.ctx()), u"hello");
  // Two header units, then 5 characters of two bytes: 10 bytes round up to 2 units.
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->size, 2 + 2);

  uint16_t* wide = nullptr;
  // The earlier reservation overwrote `length` with its answer, so it must be set before it is
  // used as a request again.
  length = 10;
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return ReserveWideStringBuffer(c, &length, &wide); }),
            kOk);
  wide[0] = 'o';
  wide[1] = 'k';
  CommitWideStringBuffer(engine.ctx(), 2);
  EXPECT_EQ(TopString(engine.ctx()), u"ok");

  struct Utf8 {
    std::string bytes;
    std::u16string expected;
  };
  // The byte FF starts no character and is skipped; the unfinished E2 82 at the end is dropped,
  // and the whole character before it is kept. The literals are split before "A" because a hex
  // escape would otherwise take the A as another digit.
  for (const Utf8& u : {Utf8{"\xC3\xA9" "A", u"\u00E9A"}, Utf8{"\xFF" "A", u"A"}, Utf8{"", u""},
                        Utf8{"\xE2\x82\xAC\xE2\x82", u"\u20AC"}}) {
    length = -2;
    ASSERT_EQ(engine.Run([&](InterpContext* c) { return ReserveUtf8Buffer(c, &length, &buffer); }),
              kOk);
    std::memcpy(buffer, u.bytes.data(), u.bytes.size());
    // Unlike the two commits above, this one is checked for a status: decoding can need more room
    // than the bytes had.
    ASSERT_EQ(CommitUtf8Buffer(engine.ctx(), static_cast<int>(u.bytes.size())), kOk);
    EXPECT_EQ(TopString(engine.ctx()), u.expected);
  }
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

TEST(TextArgs, AUtf8CommitWithoutRoomChangesNothing) {
  TestEngine engine;
  // 40 ASCII bytes in a buffer that fills the data stack: the 40 characters
  // need more room than the bytes did.
  test::LimitRoom(engine, 30, 12);
  InterpContext* ctx = engine.ctx();
  int length = -1;
  char* buffer = nullptr;
  // A direct call again: growth would remove the tight limit that this test depends on.
  ASSERT_EQ(ReserveUtf8Buffer(ctx, &length, &buffer), kOk);
  // Stops the test before the memset could write past a shorter reservation.
  ASSERT_GE(length, 40);
  std::memset(buffer, 'q', 40);
  // Taken after the 40 bytes are written, so a difference can only come from the commit.
  const test::StackSnapshot before(ctx);
  EXPECT_EQ(CommitUtf8Buffer(ctx, 40), kDataOverflow);
  EXPECT_EQ(before.Differences(ctx), "");
  // After the host grows the block the same commit succeeds.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return CommitUtf8Buffer(c, 40); }), kOk);
  EXPECT_EQ(TopString(engine.ctx()), std::u16string(40, u'q'));
}

TEST(TextArgs, ReadingStringsAsBytes) {
  TestEngine engine;
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushByteString(c, -1, "hello"); }), kOk);
  InterpContext* ctx = engine.ctx();
  char buffer[5];
  int length = 0;
  // With no length pointer the end can be told only by a NUL, so "hello" needs 6 bytes and 5 are
  // refused. With a length pointer, as in the next call, exactly 5 are enough and no NUL is
  // written within them.
  EXPECT_EQ(GetByteStringArg(ctx, 0, buffer, 5, nullptr), kObjectTooLarge);
  ASSERT_EQ(GetByteStringArg(ctx, 0, buffer, 5, &length), kOk);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  char roomy[6];
  ASSERT_EQ(GetByteStringArg(ctx, 0, roomy, 6, nullptr), kOk);
  EXPECT_STREQ(roomy, "hello");
  EXPECT_EQ(GetByteStringArg(ctx, 0, roomy, 3, &length), kObjectTooLarge);
  EXPECT_EQ(length, 5);  // written before the size test

  const uint16_t smiley[] = {0x263A, 0};
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushWideString(c, -1, smiley); }), kOk);
  // Reading as bytes keeps the low byte of a wide character: 0x263A gives 0x3A. The pop also
  // removes the string, which brings "hello" back to depth 0 for the next read.
  ASSERT_EQ(PopByteString(engine.ctx(), roomy, 6, nullptr), kOk);
  EXPECT_EQ(static_cast<unsigned char>(roomy[0]), 0x3A);

  char* text = nullptr;
  ASSERT_EQ(GetByteStringInPlace(engine.ctx(), 0, &text, &length), kOk);
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(length, 5);
  ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
  EXPECT_EQ(GetByteStringArg(engine.ctx(), 0, roomy, 6, nullptr), kWrongType);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushByteString(c, 0, ""); }), kOk);
  // Even an empty string gives a readable pointer to a NUL, so a caller need not treat it apart.
  ASSERT_EQ(GetByteStringInPlace(engine.ctx(), 0, &text, &length), kOk);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(text, "");
}

TEST(TextArgs, ConvertingAStringArgumentToBytes) {
  TestEngine engine;
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushByteString(c, -1, "abc"); }), kOk);
  ASSERT_EQ(engine.Run(test::Scalar(42)), kOk);
  uint8_t* bytes = nullptr;
  int length = 0;
  // The string lies at depth 1, below the scalar, so the conversion has to replace a value that is
  // not on top. The flag asks for a terminator.
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return ConvertArgToByteString(c, 1, true, &bytes, &length); }),
            kOk);
  InterpContext* ctx = engine.ctx();
  EXPECT_EQ(length, 3);
  // Both strings are built with an explicit length of 4, so that the NUL takes part in the
  // comparison.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), std::string("abc\0", 4));
  EXPECT_EQ(*static_cast<double*>(PayloadAtDepth(ctx, 0)), 42.0);  // the scalar stays on top
  int ndims = 0, numel = 0;
  int32_t dims[16];
  ASSERT_EQ(GetArraySize(ctx, 1, &ndims, dims, &numel), kOk);
  // The array counts the terminator, 4 elements, while the returned length is 3.
  EXPECT_EQ(dims[1], 4);
  DeleteValues(ctx, 0, 2);

  SetSourceCharset(engine.ctx(), 'u');
  const uint16_t euro[] = {0x20AC, 'e', 0};
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return PushWideString(c, -1, euro); }), kOk);
  // Under 'u' the two characters become 3 + 1 bytes. No terminator is asked for, so the length of
  // 4 covers the whole text.
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return ConvertArgToByteString(c, 0, false, &bytes, &length); }),
            kOk);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "\xE2\x82\xAC" "e");
  ASSERT_EQ(engine.Run([](InterpContext* c) { return PushByteString(c, 0, ""); }), kOk);
  // An empty string with a terminator is an array of one element, the NUL, although its length is
  // 0.
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return ConvertArgToByteString(c, 0, true, &bytes, &length); }),
            kOk);
  EXPECT_EQ(length, 0);
  ASSERT_EQ(GetArraySize(engine.ctx(), 0, &ndims, dims, &numel), kOk);
  EXPECT_EQ(numel, 1);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

// A string that must be a name is taken as it is or refused: never narrowed
// into another name.
TEST(TextArgs, NameStringsAreTakenWholeOrRefused) {
  struct Row {
    const char* what;
    std::u16string text;
    const char* extra;
    int status;
    // Left out by the refused rows, whose name is not compared.
    const char* name = "";
  };
  // Narrowing would turn U+0161 into 'a' (0x61), U+013A into ':' (0x3A) and U+0100 into NUL, so
  // the test must look at the whole character. `extra` lists characters allowed beyond the usual
  // ones. An empty string is accepted: a caller that needs a nonempty name must check the length
  // itself.
  const Row rows[] = {
      {"a plain name", u"abc_12", nullptr, kOk, "abc_12"},
      {"a qualified name with ':' allowed", u"lib::fn", ":", kOk, "lib::fn"},
      {"':' not allowed", u"lib::fn", nullptr, kBadArg},
      {"a character whose low byte is a letter", u"x\u0161", nullptr, kBadArg},
      {"a character whose low byte is ':'", u"a\u013Ab", ":", kBadArg},
      {"a character whose low byte is NUL", u"x\u0100", nullptr, kBadArg},
      {"a NUL", std::u16string(u"ab\0", 3), nullptr, kBadArg},
      {"a space", u"a b", nullptr, kBadArg},
      {"a letter beyond ASCII", u"caf\u00e9", nullptr, kBadArg},
      {"empty", u"", nullptr, kOk, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestEngine engine;
    // A failed push returns its status before `chars` is used, so that Run can act on it. The
    // characters are copied by count, which lets a row hold a NUL.
    ASSERT_EQ(engine.Run([&](InterpContext* c) -> int {
      uint16_t* chars = nullptr;
      if (const int status = PushString(c, static_cast<int>(row.text.size()), &chars)) return status;
      std::memcpy(chars, row.text.data(), 2 * row.text.size());
      return kOk;
    }),
              kOk);
    // The filler shows whether a refused name left the buffer alone.
    char buffer[40] = "unchanged";
    int length = -1;
    EXPECT_EQ(GetNameStringArg(engine.ctx(), 0, row.extra, buffer, sizeof buffer, &length),
              row.status);
    EXPECT_EQ(IsNameStringArg(engine.ctx(), 0, row.extra), row.status == kOk);
    bool lossless = true;
    for (char16_t c : row.text) lossless &= c != 0 && c <= 255;
    EXPECT_EQ(IsByteStringArgLossless(engine.ctx(), 0), lossless);
    if (row.status == kOk) {
      EXPECT_EQ(std::string(buffer, length), row.name);
    } else {
      EXPECT_STREQ(buffer, "unchanged");
    }
  }
  TestEngine engine;
  ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
  char buffer[8];
  EXPECT_EQ(GetNameStringArg(engine.ctx(), 0, nullptr, buffer, sizeof buffer, nullptr), kWrongType);
}

// A string becomes a path as the UTF-8 of its characters, or not at all.
TEST(TextArgs, PathStringsAreUtf8OrRefused) {
  struct Row {
    const char* what;
    std::u16string text;
    int size;
    int status;
    std::string path;
    int length;
  };
  const Row rows[] = {
      {"ASCII", u"dir/file.txt", 40, kOk, "dir/file.txt", 12},
      {"two-byte characters", u"caf\u00e9.txt", 40, kOk, "caf\xC3\xA9.txt", 9},
      {"a three-byte character", u"\u20ac", 40, kOk, "\xE2\x82\xAC", 3},
      {"a character whose low byte is '/'", u"a\u012Fb", 40, kOk, "a\xC4\xAF" "b", 4},
      {"a surrogate pair is one four-byte character", u"\U0001F600", 40, kOk,
       "\xF0\x9F\x98\x80", 4},
      {"a NUL", std::u16string(u"a\0b", 3), 40, kBadArg, "", -1},
      {"a lone high surrogate", u"a\xD83D", 40, kBadArg, "", -1},
      {"a high surrogate before a letter", u"\xD83Dz", 40, kBadArg, "", -1},
      {"a lone low surrogate", u"\xDE00z", 40, kBadArg, "", -1},
      {"exactly filling the buffer with its NUL", u"caf\u00e9", 6, kOk, "caf\xC3\xA9", 5},
      {"one byte short: the length needed is told", u"caf\u00e9", 5, kObjectTooLarge, "", 5},
      {"empty", u"", 1, kOk, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestEngine engine;
    ASSERT_EQ(engine.Run([&](InterpContext* c) -> int {
      uint16_t* chars = nullptr;
      if (const int status = PushString(c, static_cast<int>(row.text.size()), &chars)) return status;
      std::memcpy(chars, row.text.data(), 2 * row.text.size());
      return kOk;
    }),
              kOk);
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    // The -1 must survive a bad string, while a buffer that is too small gets the length needed,
    // without the NUL, so a caller can retry with one byte more.
    int length = -1;
    // The call is told row.size, not the real 40 bytes.
    EXPECT_EQ(GetPathStringArg(engine.ctx(), 0, buffer, row.size, &length), row.status);
    EXPECT_EQ(length, row.length);
    if (row.status == kOk) {
      // Built without a length, so it also proves the NUL: the rest of the buffer is filled with
      // '#'.
      EXPECT_EQ(std::string(buffer), row.path);
    } else {
      EXPECT_EQ(buffer[0], '#');  // nothing written
    }
  }
}

}  // namespace
}  // namespace oxe
