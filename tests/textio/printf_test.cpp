// Formatted output: sprintf tables (the format recycled over the values, the
// conversions and their flags, formats that ask for too much), fprintf on
// descriptors with their line ends, and rat with the fractions behind it.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/code/builtin_table.h"
#include "engine/arguments/args.h"
#include "engine/values/charset.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/code/identifiers.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/console.h"
#include "support/container_builders.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "support/value_text.h"
#include "support/used_stacks.h"
#include "support/value_test_support.h"
#include "textio/display.h"
#include "textio/textio.h"

namespace oxe {
namespace {

using test::Build;
using test::Console;
using test::TestEngine;

using test::kPi;
using test::kInf;
using test::kNaN;

using test::TopText;

// One row of a sprintf table: the format, the values after it, the text.
struct PrintfCase {
  const char* format;
  // Pushed in this order above the format, one stack entry each; an array counts as one entry
  // however many elements it has.
  std::vector<Build> values;
  std::string text;
};

// Runs sprintf on the format and values, which it must replace by the text.
std::string Sprintf(TestEngine& engine, const std::string& format,
                    const std::vector<Build>& values) {
  // Taken before the format is pushed, so the check after the call proves that the format and all
  // values gave way to a single entry.
  const int typeTop = engine.ctx()->typeTop;
  EXPECT_EQ(engine.Run(test::Text(format)), kOk);
  for (const Build& b : values) EXPECT_EQ(engine.Run(b), kOk);
  // The format counts as an argument too.
  const int n = 1 + static_cast<int>(values.size());
  EXPECT_EQ(engine.Run([n](InterpContext* c) { return SprintfBuiltin(c, {.nargin = n}); }), kOk);
  EXPECT_EQ(engine.ctx()->typeTop, typeTop + kEntryWords);
  const std::string text = TopText(engine.ctx());
  // Removes the result, so that one engine can serve a whole table without the stack growing from
  // row to row.
  DeleteValues(engine.ctx(), 0, 1);
  return text;
}

// All rows share one engine, so a row that left something on the stack would show in the type
// stack check of its own Sprintf call.
void ExpectFormatted(const std::vector<PrintfCase>& table) {
  TestEngine engine;
  for (const PrintfCase& c : table)
    EXPECT_EQ(Sprintf(engine, c.format, c.values), c.text) << "format '" << c.format << "'";
}

using test::Row;
// The value is passed as its 64-bit pattern: INT64_MIN with isUnsigned set stands for
// 9223372036854775808, and -1 for the largest unsigned value.
Build Int(int size, bool isUnsigned, int64_t value) {
  return test::Integers(size, isUnsigned, {1, 1}, {value});
}
using test::Scalar;
using test::Text;

// Values are flattened into one stream of elements, across argument borders: with "%d%d|" the 4 of
// the second array completes the pair that 3 began. The format starts again while elements remain,
// and output stops at the first conversion that finds none, keeping the literal text before it:
// "%d-%d " over 1, 2, 3 ends in "3-". Empty arrays add nothing to the stream. A format that
// consumes no value is written once, or it would repeat for ever.
TEST(Sprintf, TheFormatIsRecycledOverTheValues) {
  ExpectFormatted({
      {"%d,%d;", {test::Matrix(2, 2, {1, 2, 3, 4})}, "1,2;3,4;"},
      {"%d %s|", {Scalar(5), Text("ab")}, "5 ab|"},
      {"%d ", {Row({1, 2, 3})}, "1 2 3 "},
      {"%d-%d ", {Row({1, 2, 3})}, "1-2 3-"},
      {"%s=%d ", {Text("a"), Scalar(1), Text("b"), Scalar(2)}, "a=1 b=2 "},
      {"%d,", {test::Matrix(0, 0, {}), Scalar(5), Text("")}, "5,"},
      {"%d %d", {Scalar(1)}, "1 "},
      {"abc", {}, "abc"},
      {"abc", {Scalar(1), Scalar(2)}, "abc"},
      {"%u", {Scalar(5)}, "%u"},
      {"%s", {}, ""},
      {"[%d]", {test::Doubles({1, 2, 2}, {1, 2, 3, 4})}, "[1][2][3][4]"},
      {"%d%d|", {test::Integers(1, false, {1, 3}, {1, 2, 3}), Row({4})}, "12|34|"},
      {"%c", {Text("hi"), Scalar(33)}, "hi!"},
  });
}

// Without a precision, %f and %e show up to four decimals. %n and %k keep the exponent a multiple
// of three, so 12345 becomes 12.3450e3, and %P puts a prefix letter in its place. For %d a half is
// rounded upwards, not away from zero: 2.5 gives 3 and -2.5 gives -2. The zero flag pads %f but
// not %d, where "%05d" still pads with spaces.
TEST(Sprintf, Conversions) {
  // The wrapped row: 3e9 + 0.5 rounds to 3000000001, and less 4294967296 that is -1294967295. %x
  // keeps the low 32 bits of a double even when it is whole, so 4294967296 + 17 prints as 11, the
  // hexadecimal 17. A precision on %s only cuts, so the largest int is harmless there, and the cut
  // part of a text is consumed with it: "%.1s|%s" goes on with the next argument. A star takes its
  // number from the values before the converted one is read.
  ExpectFormatted({
      {"%f", {Scalar(kPi)}, "3.1416"},
      {"%g", {Scalar(0.05)}, "5e-2"},
      {"%.2e", {Scalar(12345)}, "1.23e4"},
      {"%E", {Scalar(12345)}, "1.2345E4"},
      {"%5.1f", {Scalar(2.5)}, "  2.5"},
      {"%08.3f", {Scalar(-2.5)}, "-002.500"},
      {"%-8.1f|", {Scalar(2.5)}, "2.5     |"},
      {"%+.0f % .0f", {Scalar(3), Scalar(3)}, "+3  3"},
      {"%#.0f", {Scalar(5)}, "5."},
      {"%n", {Scalar(12345)}, "12.3450e3"},
      {"%k %K", {Scalar(12000), Scalar(12000)}, "12e3 12E3"},
      {"%P", {Scalar(12345)}, "12.3450 k"},
      {"%.1k", {Scalar(0.001)}, "1e-3"},
      {"%d", {Scalar(2.5)}, "3"},
      {"%d", {Scalar(-2.5)}, "-2"},
      // A whole number prints all its digits; a number with a fraction is
      // rounded and keeps its low 32 bits.
      {"%d", {Scalar(3e9)}, "3000000000"},
      {"%d", {Scalar(1e15)}, "1000000000000000"},
      {"%i", {Scalar(-1e15)}, "-1000000000000000"},
      {"%d", {Scalar(9007199254740993.0)}, "9007199254740992"},
      {"%d", {Scalar(18446744073709551616.0)}, "18446744073709551616"},
      {"%d", {Scalar(-1e20)}, "-100000000000000000000"},
      {"%d", {Scalar(1e300)},
       "10000000000000000525047602552044202487044685811081591549158541155118024579889081"
       "95786371375080447864043704443832883878176942523235360430575644792184786706982848"
       "38720092657580373783023379478809005936895323497079994508111903896764088007465274"
       "2780142494579258788820056842838115669472196386865459400540160"},
      {"%+.20d|%25d|%-22d|", {Scalar(1e19), Scalar(-1e20), Scalar(1e20)},
       "+10000000000000000000|   -100000000000000000000|100000000000000000000 |"},
      {"%d", {Scalar(-0.0)}, "0"},
      {"%d", {Scalar(3e9 + 0.5)}, "-1294967295"},
      {"%05d", {Scalar(5)}, "    5"},
      {"%.3d", {Scalar(5)}, "005"},
      {"%+d % d %-4d|", {Scalar(5), Scalar(5), Scalar(5)}, "+5  5 5   |"},
      {"%i", {Scalar(-7)}, "-7"},
      {"%d %d", {Scalar(kNaN), Scalar(-kInf)}, "nan -inf"},
      {"%x", {Scalar(255)}, "ff"},
      {"%#X", {Scalar(255)}, "0xFF"},
      {"%x", {Scalar(-1)}, "-1"},
      {"%x", {Scalar(kInf)}, "inf"},
      {"%o", {Scalar(8)}, "10"},
      {"%#o", {Scalar(8)}, "010"},
      {"%.4x", {Scalar(255.4)}, "00ff"},
      {"%x", {Scalar(4294967296.0 + 17)}, "11"},
      {"%c", {Scalar(65)}, "A"},
      {"%3c|%-3c|", {Scalar(65), Scalar(66)}, "  A|B  |"},
      {"%s", {Row({72, 105})}, "Hi"},
      {"%s", {Scalar(3.14)}, std::string(1, '\x03')},
      {"%.1s", {Text("abc")}, "a"},
      {"%.1s|%s", {Text("abc"), Text("de")}, "a|de"},
      {"%5s|%-5s|", {Text("ab"), Text("cd")}, "   ab|cd   |"},
      {"%.0s|", {Text("ab"), Text("cd")}, "||"},
      {"%.2147483647s", {Text("ab")}, "ab"},
      {"%*d|%-*d|", {Scalar(4), Scalar(7), Scalar(3), Scalar(8)}, "   7|8  |"},
      {"%.*f", {Scalar(2), Scalar(kPi)}, "3.14"},
      {"%*d", {}, ""},
  });
}

// %s copies a text, and an array of unsigned bytes or 16-bit integers
// (whose elements are character codes too), as it lies; any other array is
// converted element by element. Both end where the precision or the text
// does, and a text longer than the free room grows the block first.
TEST(Sprintf, StringsAreCopiedAsTheyLie) {
  using test::Integers;
  // The second copy has precision 3, so it takes three characters of a long text and must not
  // reserve or copy the rest.
  const std::string longText(300000, 'q');
  // The unsigned arrays of one and two bytes per element and the text must give the same "Hi",
  // since all three hold character codes. With "%4.2s" the cut comes before the padding: 97, 98,
  // 99 becomes "ab" and then two spaces are put in front.
  ExpectFormatted({
      {"%s|%s|%s", {Integers(1, true, {1, 2}, {72, 105}), Integers(2, true, {1, 2}, {72, 105}), Text("Hi")},
       "Hi|Hi|Hi"},
      {"%4.2s|%-4.1s|", {Integers(1, true, {1, 3}, {97, 98, 99}), Integers(2, true, {1, 3}, {97, 98, 99})},
       "  ab|a   |"},
      {"%s", {Integers(1, false, {1, 2}, {72, 105})}, "Hi"},
      {"%s|%.3s|", {Text(longText), Text(longText)}, longText + "|qqq|"},
      {"[%s]", {Text("a\nb")}, "[a\nb]"},
  });
  // A text that fills most of the free room leaves too little for its copy:
  // the block grows and the copy is made again, whole.
  TestEngine engine;
  // Measured from this engine and not fixed, so that the text itself goes in but its copy does
  // not, whatever capacity the engine starts with.
  const int64_t freeUnits = engine.ctx()->dataCapacity - engine.ctx()->dataUsed;
  const std::string filling(static_cast<size_t>(3 * freeUnits), 'w');
  EXPECT_EQ(Sprintf(engine, "%s", {Text(filling)}), filling);
}

// A field is written as bytes and widened to characters in blocks: fields
// shorter and longer than a block, starting at odd places of the text, with
// their padding on either side and digits across a block's edge.
TEST(Sprintf, WideFieldsKeepEveryCharacter) {
  // Expected texts are built from counts, as the padding is too long to check by eye.
  const auto spaces = [](int n) { return std::string(n, ' '); };
  const auto zeros = [](int n) { return std::string(n, '0'); };
  // The widths 63, 64 and 65 shift the same five digits by one place each, which moves them over
  // an edge. The sign counts as part of the width: "%0200.3f" of -2.5 is one minus, 194 zeros and
  // the five characters 2.500. With a precision on %d the zeros are digits: 118 of them and the
  // nine of 123456789 make 127. The literal letters in front make a field start off the beginning
  // of the text.
  ExpectFormatted({
      {"%*d|", {Scalar(63), Scalar(12345)}, spaces(58) + "12345|"},
      {"%*d|", {Scalar(64), Scalar(12345)}, spaces(59) + "12345|"},
      {"%*d|", {Scalar(65), Scalar(12345)}, spaces(60) + "12345|"},
      {"ab%-*d|", {Scalar(130), Scalar(-7)}, "ab-7" + spaces(128) + "|"},
      {"a%0200.3f", {Scalar(-2.5)}, "a-" + zeros(194) + "2.500"},
      {"x%.70d", {Scalar(1)}, "x" + zeros(69) + "1"},
      {"%*x%-*o|", {Scalar(65), Scalar(255), Scalar(129), Scalar(8)},
       spaces(63) + "ff10" + spaces(127) + "|"},
      {"%.127d", {Scalar(123456789)}, zeros(118) + "123456789"},
      {"%*s|%*c", {Scalar(70), Text("ab"), Scalar(66), Scalar(65)},
       spaces(68) + "ab|" + spaces(65) + "A"},
  });
}

// Integer arrays keep their own width and sign and do not pass through the 32-bit rule for
// doubles: the unsigned 4000000000 prints unchanged, and an unsigned 64-bit -1 prints sixteen f
// digits where the signed one prints -1. Singles given to %s are rounded to codes: 72.4 is 72 and
// 104.6 is 105, so "Hi"; truncation would give "Hh".
TEST(Sprintf, IntegerCharacterAndLogicalValues) {
  ExpectFormatted({
      {"%d", {Int(1, false, -5)}, "-5"},
      {"%d", {Int(8, true, INT64_MIN)}, "9223372036854775808"},
      {"%d", {Int(8, false, INT64_MIN)}, "-9223372036854775808"},
      {"%x", {Int(8, true, -1)}, "ffffffffffffffff"},
      {"%x", {Int(8, false, -1)}, "-1"},
      {"%d", {Int(4, true, 4000000000)}, "4000000000"},
      {"%f", {Int(4, true, 4000000000)}, "4000000000.0000"},
      {"%g", {Int(8, true, INT64_MIN)}, "9.2234e18"},
      {"%d", {Text("A")}, "65"},
      {"%d%d", {test::Logicals({1, 2}, {1, 0})}, "10"},
      {"%s", {test::Singles({1, 2}, {72.4f, 104.6f})}, "Hi"},
      {"%c", {Int(2, true, 0x263A)}, std::string(1, '\x3A')},  // the low byte, in this test
  });
}

// Two outcomes differ here. A format that ends inside a conversion is copied as written, so "%5"
// stays "%5", even with more digits than an int can hold. A conversion with an unknown letter is
// also written as text, but the width digits already read are lost: "%5u" gives "%u" and "%1$d"
// gives "%$d". None of these consumes a value.
TEST(Sprintf, PercentSignsAndBrokenConversions) {
  ExpectFormatted({
      {"%%", {}, "%"},
      {"100%", {}, "100%"},
      {"%5%", {}, "%"},
      {"%5", {Scalar(1)}, "%5"},
      {"%-", {}, "%-"},
      {"%.", {Scalar(1)}, "%."},
      {"%5u", {Scalar(5)}, "%u"},
      {"%p", {Scalar(5)}, "%p"},
      {"%_d", {Scalar(5)}, "%_d"},
      {"%1$d", {Scalar(5)}, "%$d"},
      {"%ld", {Scalar(5)}, "%ld"},
      {"a%", {Scalar(1)}, "a%"},
      {"%99999999999999999999", {}, "%99999999999999999999"},
  });
}

TEST(Sprintf, FormatsThatAskForTooMuchRunOutOfRoom) {
  // Each is refused and leaves its arguments as they were. A field width is
  // a length the text must have, and so are the digits a precision asks of
  // a number's fraction, mantissa or whole digits: two billion characters
  // can never fit, 109 at once.
  struct Case {
    // The text member stays empty in these rows, since no result is produced to compare.
    PrintfCase printf;
    int status;
  };
  // Widths and precisions arrive both as digits and through a star, and some have more digits than
  // an int holds; those must be refused like the others and not wrap round to a small number.
  const std::vector<Case> cases = {
      {{"%2000000000d", {Scalar(1)}, ""}, kObjectTooLarge},
      {{"%99999999999999999999d", {Scalar(1)}, ""}, kObjectTooLarge},
      {{"%*c", {Scalar(2000000000), Scalar(65)}, ""}, kObjectTooLarge},
      {{"%-2000000000s", {Text("ab")}, ""}, kObjectTooLarge},
      {{"%.2000000000f", {Scalar(1)}, ""}, kObjectTooLarge},
      {{"%.99999999999f", {Scalar(5)}, ""}, kObjectTooLarge},
      {{"%.2000000000e", {Scalar(1)}, ""}, kObjectTooLarge},
      {{"%.*f", {Scalar(2000000000), Scalar(1)}, ""}, kObjectTooLarge},
      {{"%.2000000000d", {Scalar(1)}, ""}, kObjectTooLarge},
      {{"%.2000000000x", {Scalar(1)}, ""}, kObjectTooLarge},
  };
  TestEngine engine;
  for (const Case& k : cases) {
    const PrintfCase& c = k.printf;
    ASSERT_EQ(engine.Run(Text(c.format)), kOk);
    for (const Build& b : c.values) ASSERT_EQ(engine.Run(b), kOk);
    InterpContext* ctx = engine.ctx();
    // Taken after the arguments are pushed, so an empty difference means that they are still there
    // and that no half-made text was left above them.
    const test::UsedStacks before(ctx);
    const int n = 1 + static_cast<int>(c.values.size());
    // Called directly and not through engine.Run, so the status and the stacks are those the
    // builtin itself left.
    EXPECT_EQ(SprintfBuiltin(ctx, {.nargin = n}), k.status) << c.format;
    EXPECT_EQ(before.Differences(ctx), "") << c.format;
    // A refused call does not consume its arguments, so they are removed here before the next row.
    DeleteValues(ctx, 0, n);
  }
}

TEST(Sprintf, Refusals) {
  TestEngine engine;
  InterpContext* ctx = engine.ctx();
  // Nothing has been pushed, so the argument count has to be checked before the format is looked
  // for on the stack.
  EXPECT_EQ(SprintfBuiltin(ctx, {.nargin = 0}), kTooFewArgin);
  struct Case {
    const char* what;
    std::vector<Build> args;
    int status;
  };
  // In the last row the first value is formatted before the null is reached, so a partly built
  // text has to be dropped again.
  const Case cases[] = {
      {"a format that is not a string", {Scalar(5)}, kWrongType},
      {"a value that cannot be formatted", {Text("%d"), test::ListOf({Scalar(1)})}, kWrongType},
      {"a later value that cannot be formatted", {Text("%d "), Scalar(1), test::Null()},
       kWrongType},
  };
  for (const Case& c : cases) {
    for (const Build& b : c.args) ASSERT_EQ(engine.Run(b), kOk);
    ctx = engine.ctx();
    const test::UsedStacks before(ctx);
    const int n = static_cast<int>(c.args.size());
    EXPECT_EQ(SprintfBuiltin(ctx, {.nargin = n}), c.status) << c.what;
    EXPECT_EQ(before.Differences(ctx), "") << c.what;
    DeleteValues(ctx, 0, n);
  }
  // Values that are never reached are never looked at.
  EXPECT_EQ(Sprintf(engine, "abc", {test::Null()}), "abc");
  // A full type stack: 1 before anything is formatted.
  ASSERT_EQ(engine.Run(Text("x")), kOk);
  // Leaves too little type stack for one more entry. The format is already on the stack, so only
  // the result lacks room.
  test::LimitRoom(engine, 2, 100);
  EXPECT_EQ(SprintfBuiltin(engine.ctx(), {.nargin = 1}), kStackOverflow);
}

TEST(FormatPrintf, HandsOutBytesThroughTheCharacterEncoder) {
  TestEngine engine;
  // The byte e9 goes in as one character before the charset is switched, so only the output side
  // encodes it as UTF-8.
  ASSERT_EQ(engine.Run(Text("caf\xe9 %d")), kOk);
  ASSERT_EQ(engine.Run(Scalar(7)), kOk);
  SetSourceCharset(engine.ctx(), 'u');
  uint8_t* bytes = nullptr;
  int length = 0;
  const int typeTop = engine.ctx()->typeTop;
  // The count 2 covers the format and its value. Bytes and length come back through the pointers
  // instead of as a stack entry.
  ASSERT_EQ(
      engine.Run([&](InterpContext* c) { return FormatPrintf(c, 2, false, &bytes, &length); }),
      kOk);
  // Built from the length: the accented character takes two bytes, so six format characters for
  // "caf", the accent, a space and 7 become seven bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), length), "caf\xc3\xa9 7");
  EXPECT_EQ(engine.ctx()->typeTop, typeTop);  // the text was removed, the arguments stay
}

// --- fprintf -------------------------------------------------------------------------

struct FprintfRun {
  int status;
  int typeTop;  // after the call
};

// Pushes the arguments and runs fprintf, but leaves its outputs on the stack; a caller that asks
// for some must delete them.
FprintfRun Fprintf(TestEngine& engine, std::vector<Build> args, int nargout) {
  for (const Build& b : args) EXPECT_EQ(engine.Run(b), kOk);
  const int n = static_cast<int>(args.size());
  const int status = engine.Run([=](InterpContext* c) { return FprintfBuiltin(c, {.nargin = n, .nargout = nargout}); });
  return {status, engine.ctx()->typeTop};
}

TEST(Fprintf, WritesToItsDescriptorWithTheConsoleLineEnd) {
  // Console text accumulates over the whole test, so each expected string for a descriptor
  // contains all that was written to it before.
  TestEngine engine;
  Console console(engine, 2);  // CR LF, as the runtime's console
  EXPECT_EQ(Fprintf(engine, {Text("a\nb")}, 0).status, kOk);
  EXPECT_EQ(console.out(1), "a\r\nb");
  // Whatever the descriptor, a line feed becomes descriptor 1's line end.
  EXPECT_EQ(Fprintf(engine, {Scalar(2), Text("x=%d\n"), Scalar(5)}, 0).status, kOk);
  EXPECT_EQ(console.out(2), "x=5\r\n");
  // A line feed that comes from a value, as code 10 or inside a text, is converted just like one
  // in the format.
  EXPECT_EQ(Fprintf(engine, {Text("%c"), Scalar(10)}, 0).status, kOk);
  EXPECT_EQ(Fprintf(engine, {Text("%s"), Text("\n")}, 0).status, kOk);
  EXPECT_EQ(console.out(1), "a\r\nb\r\n\r\n");
  // Line feeds inside a text and a byte array given to %s.
  EXPECT_EQ(Fprintf(engine, {Text("%s%s"), Text("c\nd"), test::Integers(1, true, {1, 3}, {101, 10, 102})}, 0).status,
            kOk);
  EXPECT_EQ(console.out(1), "a\r\nb\r\n\r\nc\r\nde\r\nf");
  // The descriptor truncated toward zero.
  EXPECT_EQ(Fprintf(engine, {Scalar(2.9), Text("t")}, 0).status, kOk);
  EXPECT_EQ(console.out(2), "x=5\r\nt");
  // With nargout 0 every call so far has removed its arguments and left no result.
  EXPECT_EQ(engine.ctx()->typeTop, kBaseFrameTop);
  // Capture.
  engine.clearCaptured();
  // A number in front is taken as the descriptor; a text in front is the format, and output goes
  // to descriptor 1. The two matrix elements recycle the format as in sprintf.
  EXPECT_EQ(Fprintf(engine, {Scalar(6), Text("%d "), test::Matrix(1, 2, {1, 2})}, 0).status, kOk);
  EXPECT_EQ(engine.captured(), "1 2 ");
}

TEST(Fprintf, OutputCountsAndRefusals) {
  TestEngine engine;
  Console console(engine);
  // The level before any argument, against which the void result below is measured.
  const int base = engine.ctx()->typeTop;
  FprintfRun run = Fprintf(engine, {Text("abc\n")}, 1);
  ASSERT_EQ(run.status, kOk);
  double count = 0;
  EXPECT_EQ(GetRealScalarArg(engine.ctx(), 0, &count), kOk);
  // The line feed is counted: three letters and one LF on this console.
  EXPECT_EQ(count, 4);
  DeleteValues(engine.ctx(), 0, 1);
  // With nargout -1 one entry is still left, flagged void, unlike nargout 0, which leaves none.
  run = Fprintf(engine, {Text("x")}, -1);
  EXPECT_EQ(run.typeTop, base + kEntryWords);
  EXPECT_EQ(EntryAtDepth(engine.ctx(), 0)->flags, VAL_VOID);
  DeleteValues(engine.ctx(), 0, 1);
  EXPECT_EQ(console.out(1), "abc\nx");

  EXPECT_EQ(FprintfBuiltin(engine.ctx(), {.nargin = 0, .nargout = 0}), kTooFewArgin);
  struct Case {
    const char* what;
    std::vector<Build> args;
    int status;
  };
  // The descriptor 9 row fails only when the text is handed out, after formatting has succeeded,
  // and the arguments must have survived that as well.
  const Case cases[] = {
      {"a descriptor that is not a scalar", {Row({1, 2}), Text("x")}, kNonScalarArg},
      {"a descriptor and no format", {Scalar(1)}, kTooFewArgin},
      {"a descriptor nobody takes", {Scalar(9), Text("x")}, kBadFileId},
      {"a value that cannot be formatted", {Text("%d"), test::ListOf({})}, kWrongType},
  };
  for (const Case& c : cases) {
    for (const Build& b : c.args) ASSERT_EQ(engine.Run(b), kOk);
    InterpContext* ctx = engine.ctx();
    const test::UsedStacks before(ctx);
    const int n = static_cast<int>(c.args.size());
    EXPECT_EQ(FprintfBuiltin(ctx, {.nargin = n, .nargout = 0}), c.status) << c.what;
    EXPECT_EQ(before.Differences(ctx), "") << c.what;
    DeleteValues(ctx, 0, n);
  }
  // Makes writes to descriptor 1 fail; fprintf has to pass that status on unchanged.
  console.fail(1, kReadWriteError);
  EXPECT_EQ(Fprintf(engine, {Text("x")}, 0).status, kReadWriteError);
}

// --- rat ---------------------------------------------------------------------------

TEST(ApproximateRational, ConvergentsWithinTheTolerance) {
  struct Case {
    // The tolerance is absolute: the fourth row passes 1e-6 * kPi to get a relative one.
    double x, tol;
    // Limits the length of the continued fraction and must not exceed the 21 elements of the
    // scratch array.
    int terms;
    double p, q;
  };
  // Pi starts as 3 + 1/7, which is 22/7 and off by about 0.0013, so it satisfies 0.01. For 3.1e-6
  // the search has to go on to 355/113, off by about 2.7e-7. With tolerance 0 the term limit
  // decides instead: two terms give 22/7, one gives 3/1. The sign is carried by the numerator, and
  // an infinite x comes back over 1.
  const Case cases[] = {
      {0.75, 1e-6, 21, 3, 4},
      {-0.75, 1e-6, 21, -3, 4},
      {kPi, 0.01, 21, 22, 7},
      {kPi, 1e-6 * kPi, 21, 355, 113},
      {kPi, 0, 2, 22, 7},  // out of terms
      {kPi, 0.01, 1, 3, 1},
      {1.0 / 3, 1e-9, 21, 1, 3},
      {0, 1, 21, 0, 1},
      {5, 0, 21, 5, 1},  // exact: no term past the last
      {std::ldexp(1.0, -1000), 0, 21, 1, std::ldexp(1.0, 1000)},  // 1 over a huge term
      {kInf, 1, 21, kInf, 1},
  };
  for (const Case& c : cases) {
    double scratch[21];
    // Start values that no row expects, so an output left unset is noticed.
    double p = -1, q = -1;
    ApproximateRational(c.x, c.tol, &p, &q, scratch, c.terms);
    EXPECT_EQ(p, c.p) << c.x;
    EXPECT_EQ(q, c.q) << c.x;
  }
  // Apart from the table because NaN compares unequal to itself and needs isnan.
  double scratch[21], p = 0, q = 0;
  ApproximateRational(kNaN, 1, &p, &q, scratch, 21);
  EXPECT_TRUE(std::isnan(p));
  EXPECT_EQ(q, 1);
}

TEST(FormatRational, FractionsOfBothParts) {
  struct Case {
    double re, im, tol;
    // Asks for a blank where a minus would stand. The rows show it before a positive real
    // fraction, but not before a plain zero or a purely imaginary value.
    bool space;
    const char* text;
  };
  // A tolerance of -1 selects the default. The imaginary unit follows the numerator, so a quarter
  // is 1j/4. An imaginary part of 1e-12 is approximated by zero but still written, as +0j, because
  // the value itself is not zero. A number as large as 1e30 is printed as a number and not as a
  // long row of digits.
  const Case cases[] = {
      {0.5, 0.25, -1, false, "1/2+1j/4"},
      {0.5, 0, -1, true, " 1/2"},
      {-0.5, 0, -1, true, "-1/2"},
      {2, 0, -1, false, "2"},
      {0, 0.25, -1, true, "1j/4"},
      {0, 0, -1, true, "0"},
      {1, -1, -1, false, "1-1j"},
      {1, 1e-12, -1, false, "1+0j"},
      {1e30, 0, -1, false, "1e30"},
      {kNaN, 0, -1, false, "nan"},
  };
  TestEngine engine;
  for (const Case& c : cases) {
    char buf[64];
    int pos = 0;
    // Writes from pos onwards and advances it; the text is then taken by that length, not up to a
    // terminator.
    FormatRational(engine.ctx(), buf, &pos, c.re, c.im, c.tol, c.space, sizeof buf);
    EXPECT_EQ(std::string(buf, pos), c.text) << c.re << " " << c.im;
  }
}

// rat(x [, tol] [, tol=t]) with one or two outputs.
TEST(Rat, ApproximationsAndFractions) {
  TestEngine engine;
  const int tol = engine.ctx()->idTol;
  struct Case {
    const char* what;
    std::vector<Build> args;
    int nargout;
    // The numerator when two outputs are asked for, the approximated value itself when only one
    // is.
    std::vector<double> first;   // on top
    std::vector<double> second;  // below it, with two outputs
  };
  // A named tolerance is a marker followed by its value, both counted in nargin, and the pair may
  // stand before or after x. The default tolerance takes pi to 355/113, while 0.01 stops at 22/7.
  // Arrays are treated element by element: 0.5, 0.25, 1/3 and 2 give numerators 1, 1, 1, 2 over 2,
  // 4, 3, 1.
  const Case cases[] = {
      {"exact", {Scalar(0.75)}, 1, {0.75}, {}},
      {"numerator and denominator", {Scalar(0.75)}, 2, {3}, {4}},
      {"pi to 0.01", {Scalar(kPi), Scalar(0.01)}, 1, {22.0 / 7}, {}},
      {"pi with tol named", {Scalar(kPi), test::Marker(tol), Scalar(0.01)}, 2, {22}, {7}},
      {"named first", {test::Marker(tol), Scalar(0.01), Scalar(kPi)}, 2, {22}, {7}},
      {"a negative tolerance means the default", {Scalar(kPi), Scalar(-1)}, 2, {355}, {113}},
      {"a matrix", {test::Matrix(2, 2, {0.5, 0.25, 1.0 / 3, 2})}, 2, {1, 1, 1, 2}, {2, 4, 3, 1}},
      {"negative", {Scalar(-0.75)}, 2, {-3}, {4}},
      {"integers", {test::Integers(1, false, {1, 2}, {3, -4})}, 1, {3, -4}, {}},
      {"singles", {test::Singles({1, 1}, {0.5f})}, 2, {1}, {2}},
      {"empty", {test::Matrix(0, 0, {})}, 1, {}, {}},
      {"infinite", {Scalar(kInf)}, 2, {kInf}, {1}},
  };
  for (const Case& c : cases) {
    for (const Build& b : c.args) ASSERT_EQ(engine.Run(b), kOk);
    const int n = static_cast<int>(c.args.size());
    const int m = c.nargout;
    ASSERT_EQ(engine.Run([=](InterpContext* x) { return RatBuiltin(x, {.nargin = n, .nargout = m}); }), kOk) << c.what;
    InterpContext* ctx = engine.ctx();
    // Measured from the base frame, so all arguments, markers included, must be gone and just the
    // m results remain.
    EXPECT_EQ(ctx->typeTop, kBaseFrameTop + kEntryWords * m) << c.what;
    for (int out = 0; out < m; ++out) {
      const std::vector<double>& expected = out == 0 ? c.first : c.second;
      // Starts at -1 so that the empty row proves a length of zero was really reported.
      int numel = -1;
      double *re = nullptr, *im = nullptr;
      ASSERT_EQ(GetDoubleArrayArg(ctx, out, nullptr, nullptr, &numel, &re, &im), kOk) << c.what;
      // Stops the test on a wrong length, as the loop below indexes the expected values by it.
      ASSERT_EQ(numel, static_cast<int>(expected.size())) << c.what;
      for (int k = 0; k < numel; ++k) EXPECT_EQ(re[k], expected[k]) << c.what << " " << k;
    }
    DeleteValues(ctx, 0, m);
  }
}

TEST(Rat, ComplexValuesKeepTheirImaginaryPart) {
  TestEngine engine;
  // Both parts are exact fractions, 3/4 and 5/2, so they come back without any rounding.
  ASSERT_EQ(engine.Run(test::Complex(0.75, 2.5)), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return RatBuiltin(c, {.nargin = 1, .nargout = 1}); }), kOk);
  double *re = nullptr, *im = nullptr;
  ASSERT_EQ(GetDoubleArrayArg(engine.ctx(), 0, nullptr, nullptr, nullptr, &re, &im), kOk);
  // A result without an imaginary part would give a null pointer, so this has to stop the test
  // before im is read.
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(re[0], 0.75);
  EXPECT_EQ(im[0], 2.5);
}

TEST(Rat, RefusalsLeaveTheArgumentsAsTheyWere) {
  TestEngine engine;
  int other = 0;
  // Interns a second name, to have a marker that is well formed but is not the tolerance.
  ASSERT_EQ(
      engine.Run([&](InterpContext* c) { return InternIdentifier(c, "digits", -1, 32, &other); }),
      kOk);
  struct Case {
    const char* what;
    std::vector<Build> args;
    int status;
  };
  // Three plain values are too many, although three entries are accepted when one of them is the
  // tolerance marker. The named text shows that the value after a marker is checked too.
  const Case cases[] = {
      {"no argument", {}, kTooFewArgin},
      {"three arguments", {Scalar(1), Scalar(2), Scalar(3)}, 124},
      {"an unknown named argument", {Scalar(1), test::Marker(other), Scalar(2)}, kUnknownNamedArg},
      {"a tolerance that is not a scalar", {Scalar(1), Row({1, 2})}, kNonScalarArg},
      {"a named tolerance that is not a number", {Scalar(1), test::Marker(engine.ctx()->idTol),
                                                  Text("x")},
       kWrongType},
      {"not a number", {test::ListOf({})}, kWrongType},
  };
  for (const Case& c : cases) {
    for (const Build& b : c.args) ASSERT_EQ(engine.Run(b), kOk);
    InterpContext* ctx = engine.ctx();
    const test::UsedStacks before(ctx);
    const int n = static_cast<int>(c.args.size());
    EXPECT_EQ(RatBuiltin(ctx, {.nargin = n, .nargout = 2}), c.status) << c.what;
    // Covers the marker rows as well: taking the named pair out of the arguments must not show
    // after a refusal.
    EXPECT_EQ(before.Differences(ctx), "") << c.what;
    DeleteValues(ctx, 0, n);
  }
  // Out of room for the second result: nothing changes, so it can be repeated.
  ASSERT_EQ(engine.Run(test::Matrix(1, 8, {1, 2, 3, 4, 5, 6, 7, 8})), kOk);
  // The limit applies after the matrix is in place, so the shortage hits the two eight-element
  // results and not the argument.
  test::LimitRoom(engine, 30, 10);
  InterpContext* ctx = engine.ctx();
  const test::UsedStacks before(ctx);
  // Called without engine.Run, so that the overflow status itself can be seen.
  EXPECT_EQ(RatBuiltin(ctx, {.nargin = 1, .nargout = 2}), kDataOverflow);
  EXPECT_EQ(before.Differences(ctx), "");
}

}  // namespace
}  // namespace oxe
