// Values written as source text: tables of values and the exact text that
// dumpvar returns for them (numbers that read back exactly, runs, class
// prefixes and suffixes, escapes, containers), the named forms, the nesting
// limit, row breaks, and dumpvar's argument refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/console.h"
#include "support/container_builders.h"
#include "support/value_builders.h"
#include "textio/dump.h"
#include "base/number_format.h"

namespace oxe {
namespace {

using test::Build;

using test::kInf;
using test::kNaN;

// Copies the characters out, since the pointer refers to the string on the engine's stack and the
// caller may delete that value next.
std::u16string TopWideText(InterpContext* ctx) {
  uint16_t* chars = nullptr;
  int n = 0;
  EXPECT_EQ(GetStringArg(ctx, 0, &chars, &n), kOk);
  return std::u16string(chars, chars + n);
}

// Widens byte by byte, which is right for ASCII alone. Expected texts with other characters are
// written as u"" literals.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// dumpvar(args...) with one output, through the harness.
int DumpText(const std::vector<Build>& args, std::u16string* text) {
  // Markers and their values count as arguments too. The text is copied inside the callback, while
  // the result is still on the stack.
  const int n = static_cast<int>(args.size());
  return test::RunBuiltin(args, test::CallRecord(&DumpvarBuiltin, n), 1,
                          [&](InterpContext* ctx) { *text = TopWideText(ctx); });
}

using test::Row;
// The marker of a named argument; its value is the next argument.
Build Marker(const char* name) {
  // The identifier is looked up when the marker is pushed, not when the table is built, because
  // identifiers belong to a context.
  return [=](InterpContext* c) {
    int id = 0;
    if (const int s = InternIdentifier(c, name, -1, 32, &id)) return s;
    return PushNamedArgMarker(c, id);
  };
}
// Takes 16-bit characters directly, for texts that a byte string cannot carry, and an empty one
// gives a 1x0 string.
Build Wide(std::u16string text) {
  return [=](InterpContext* c) {
    uint16_t* chars = nullptr;
    const int s = PushString(c, static_cast<int>(text.size()), &chars);
    if (s == kOk)
      for (size_t k = 0; k < text.size(); ++k) chars[k] = text[k];
    return s;
  };
}

struct DumpCase {
  const char* what;
  // The arguments in the order they are pushed: an optional name, the value, then any marker
  // followed by its value.
  std::vector<Build> args;
  std::string text;
};

// Both checks continue after a failure, so one run reports each wrong row with its label.
void ExpectTexts(const std::vector<DumpCase>& table) {
  for (const DumpCase& c : table) {
    std::u16string text;
    EXPECT_EQ(DumpText(c.args, &text), kOk) << c.what;
    EXPECT_EQ(text, U(c.text)) << c.what;
  }
}

// Without NPrec a number has the fewest digits that still read back as the same double: 0.1 stays
// 0.1, and the smallest subnormal needs just 5e-324.
TEST(Dumpvar, NumbersReadBackExactly) {
  // A complex number with a negative zero or NaN part is written with complex(), because
  // arithmetic on a sum would change it: 1-0j works out to an imaginary part of +0. NPrec 2 turns
  // 0.125, which is an exact tie in binary, into 0.12 with the even last digit.
  ExpectTexts({
      {"0.1", {test::Scalar(0.1)}, "0.1"},
      {"1/3", {test::Scalar(1.0 / 3)}, "0.3333333333333333"},
      {"1.0000001 is not cut off", {test::Scalar(1.0000001)}, "1.0000001"},
      {"1+1e-9", {test::Scalar(1 + 1e-9)}, "1.000000001"},
      {"2^53+2", {test::Scalar(9007199254740994.0)}, "9007199254740994"},
      {"smallest subnormal", {test::Scalar(4.9406564584124654e-324)}, "5e-324"},
      {"largest double", {test::Scalar(1.7976931348623157e308)}, "1.7976931348623157e+308"},
      {"-0", {test::Scalar(-0.0)}, "-0"},
      {"NaN", {test::Scalar(kNaN)}, "NaN"},
      {"-Inf", {test::Scalar(-kInf)}, "-Inf"},
      {"1+2i", {test::Complex(1, 2)}, "1+2j"},
      {"1-2i", {test::Complex(1, -2)}, "1-2j"},
      {"an imaginary part too small to change the real part stays", {test::Complex(1e20, 1)}, "1e+20+1j"},
      {"complex with -0", {test::Complex(1, -0.0)}, "complex(1,-0)"},
      {"complex with NaN", {test::Complex(kNaN, kInf)}, "complex(NaN,Inf)"},
      {"pi with NPrec 5", {test::Scalar(M_PI), Marker("NPrec"), test::Scalar(5)}, "3.1416"},
      {"NPrec rounds correctly, drops zeros", {test::Scalar(0.125), Marker("NPrec"), test::Scalar(2)}, "0.12"},
      {"1/3 with NPrec 15", {test::Scalar(1.0 / 3), Marker("NPrec"), test::Scalar(15)}, "0.333333333333333"},
      {"NPrec keeps 1.0000001", {test::Scalar(1.0000001), Marker("NPrec"), test::Scalar(15)}, "1.0000001"},
  });
}

// Until text can be read back as a value, each number's text is read by the
// system's number reader: random bit patterns (subnormals included) must come
// back as the very same double, and a row of them as the same row.
TEST(Dumpvar, RandomDoublesReadBackBitForBit) {
  // The fixed seed gives the same numbers in each run, so a failure can be repeated.
  std::mt19937_64 random(11);
  std::vector<double> values;
  while (values.size() < 2000) {
    uint64_t bits = random();
    // The mask clears the eleven exponent bits and keeps the sign and the fraction, which turns
    // one value in four into a subnormal. Random bits alone would almost never give one.
    if (values.size() % 4 == 0) bits &= 0x800fffffffffffffull;  // subnormals
    double x;
    std::memcpy(&x, &bits, sizeof x);
    // Patterns with all exponent bits set are infinities or NaN. They are skipped and drawn again,
    // so the count still reaches 2000.
    if (std::isfinite(x)) values.push_back(x);
  }
  test::TestEngine engine;
  for (double x : values) {
    ASSERT_EQ(engine.Run(test::Scalar(x)), kOk);
    ASSERT_EQ(engine.Run(test::CallRecord(&DumpvarBuiltin, 1)), kOk);
    const std::u16string wide = TopWideText(engine.ctx());
    // Removes the text after each round, as otherwise 2000 results would pile up on the stack.
    DeleteValues(engine.ctx(), 0, 1);
    const std::string text(wide.begin(), wide.end());
    // The longest case is a sign, 17 digits, a point and an exponent such as e-308: 1 + 17 + 1 + 5
    // characters.
    EXPECT_LE(text.size(), 24u) << text;
    double back = 0;
    int pos = 0;
    ASSERT_TRUE(ParseNumber(text.data(), static_cast<int>(text.size()), &pos, &back)) << text;
    // Reading must end at the end of the text; a number followed by stray characters would
    // otherwise pass.
    EXPECT_EQ(pos, static_cast<int>(text.size())) << text;
    // Compares the bits because == would take -0 and 0 for equal.
    EXPECT_EQ(std::memcmp(&back, &x, sizeof x), 0) << text;
  }
}

// Runs are shortened within a row and not across its end: the 2x2 matrix of 1 to 4 is "1,2" and
// "3,4", never 1:4.
TEST(Dumpvar, NumericArrayForms) {
  std::vector<double> zeros8(8, 0.0);
  // Three numbers that count up by one already make a run, 1:3, while three equal ones are written
  // out and four fives become 5*ones(1,4). A -0 may not begin a counting run, since 0:2 would lose
  // its sign. An int64 array puts the suffix on each element, so that no value passes through a
  // double, which is exact only up to 2^53.
  ExpectTexts({
      {"[1 2 3]", {Row({1, 2, 3})}, "[1:3]"},
      {"[1 2]", {Row({1, 2})}, "[1,2]"},
      {"[0 0 0]", {Row({0, 0, 0})}, "[0,0,0]"},
      {"[5 5 5 5]", {Row({5, 5, 5, 5})}, "[5*ones(1,4)]"},
      {"[1 1 1 1 1]", {Row({1, 1, 1, 1, 1})}, "[ones(1,5)]"},
      {"[1 1 1]", {Row({1, 1, 1})}, "[1,1,1]"},
      {"[0 0 0 0 0 0 7]", {Row({0, 0, 0, 0, 0, 0, 7})}, "[zeros(1,6),7]"},
      {"a -0 run keeps its sign", {Row({-0.0, -0.0, -0.0, -0.0, -0.0})}, "[-0*ones(1,5)]"},
      {"-0 does not start a colon run", {Row({-0.0, 1, 2})}, "[-0,1,2]"},
      {"[1 2 3; 4 5 6]", {test::Matrix(2, 3, {1, 2, 3, 4, 5, 6})}, "[1:3\n4:6]"},
      {"runs stop at the row's end", {test::Matrix(2, 2, {1, 2, 3, 4})}, "[1,2\n3,4]"},
      {"[]", {test::Matrix(0, 0, {})}, "[]"},
      {"complex row", {test::Matrix(1, 2, {1, 0}, {-1, 0.5})}, "[1-1j,0+0.5j]"},
      {"logical true(1,8)", {test::Logicals({1, 8}, {1, 1, 1, 1, 1, 1, 1, 1})}, "[true(1,8)]"},
      {"logical [1 0 0]", {test::Logicals({1, 3}, {1, 0, 0})}, "[true,false(1,2)]"},
      {"logical scalar", {test::Logicals({1, 1}, {0})}, "false"},
      {"logical 0x0", {test::Logicals({0, 0}, {})}, "logical([])"},
      {"int8 [1 2]", {test::Integers(1, false, {1, 2}, {1, 2})}, "int8([1,2])"},
      {"uint8 200", {test::Integers(1, true, {1, 1}, {200})}, "200uint8"},
      {"int16 run", {test::Integers(2, false, {1, 5}, {-3, -3, -3, -3, -3})}, "int16([-3*ones(1,5)])"},
      {"int64 [1 2]", {test::Integers(8, false, {1, 2}, {1, 2})}, "[1int64,2int64]"},
      {"int64 beyond 2^53 exactly", {test::Integers(8, false, {1, 1}, {9007199254740993})}, "9007199254740993int64"},
      {"uint64 max", {test::Integers(8, true, {1, 1}, {-1})}, "18446744073709551615uint64"},
      {"int64 0x0", {test::Integers(8, false, {0, 0}, {})}, "int64([])"},
      {"single 2.5", {test::Singles({1, 1}, {2.5f})}, "2.5single"},
      {"single 0.1 shortest for a single", {test::Singles({1, 1}, {0.1f})}, "0.1single"},
      {"single row", {test::Singles({1, 2}, {1.5f, 3.0f})}, "single([1.5,3])"},
      {"zeros(2,2,2)", {test::Doubles({2, 2, 2}, zeros8)}, "reshape([zeros(1,8)],[2,2,2])"},
  });
}

// A run of consecutive integers whose last value the precision cannot tell
// apart is written element by element, and an element inside it starts no
// run of its own either; a run that follows it is still found.
TEST(Dumpvar, CountingRunsBeyondThePrecision) {
  const auto precision = [](double digits) { return std::vector<Build>{Marker("NPrec"), test::Scalar(digits)}; };
  // Builds the arguments for one value and its precision: the value, the NPrec marker and the
  // number of digits.
  const auto withPrecision = [&](Build value, double digits) {
    std::vector<Build> args{value};
    for (Build& b : precision(digits)) args.push_back(b);
    return args;
  };
  // At one digit both 10 and 11 are written 1e+01, so 8:1e+01 would stop at 10 and lose an
  // element. The run is therefore given up as a whole, and the search for runs goes on behind it,
  // which still finds 1:3. With three digits 101 is exact and 98:101 can stand.
  ExpectTexts({
      {"8:11 at one digit", withPrecision(Row({8, 9, 10, 11}), 1), "[8,9,1e+01,1e+01]"},
      {"a run after a refused one", withPrecision(Row({8, 9, 10, 11, 1, 2, 3}), 1), "[8,9,1e+01,1e+01,1:3]"},
      {"a refused run ends where the values stop counting",
       withPrecision(Row({98, 99, 100, 101, 7, 8, 9}), 2), "[98,99,1e+02,1e+02,7:9]"},
      {"one more digit takes the run", withPrecision(Row({98, 99, 100, 101}), 3), "[98:101]"},
  });
  // A long one: every element once, in order, broken into lines as any row.
  constexpr int kCount = 2000;
  std::vector<double> counting(kCount);
  // Counts from 9001 to 11000, so at four digits the first values are exact and those beyond 9999
  // are not. The last one reads 1.1e+04.
  for (int k = 0; k < kCount; ++k) counting[k] = 9001 + k;
  std::u16string text;
  ASSERT_EQ(DumpText(withPrecision(test::Doubles({1, kCount}, counting), 4), &text), kOk);
  EXPECT_EQ(text.substr(0, 31), U("[9001,9002,9003,9004,9005,9006,"));
  EXPECT_EQ(text.substr(text.size() - 8), U("1.1e+04]"));
  // One comma fewer than elements proves that none was dropped or written twice when the long run
  // was refused.
  EXPECT_EQ(std::count(text.begin(), text.end(), u','), kCount - 1);
  // More than 100 line breaks, which means fewer than 20 elements to a line on average.
  EXPECT_GT(std::count(text.begin(), text.end(), u'\n'), kCount / 20);
}

TEST(Dumpvar, LargeDimensionsAreExactIntegers) {
  std::u16string text;
  // 10001 must appear in full both in zeros() and in the dimensions, since a rounded dimension
  // would no longer match the number of elements.
  ASSERT_EQ(DumpText({test::Doubles({1, 1, 10001}, std::vector<double>(10001, 0.0))}, &text), kOk);
  EXPECT_EQ(text, U("reshape([zeros(1,10001)],[1,1,10001])"));
}

// Control codes with a letter of their own use it, such as \n, and others become \x with two
// digits, such as \x7f.
TEST(Dumpvar, StringsAndEscapes) {
  ExpectTexts({
      {"'abc'", {test::Text("abc")}, "'abc'"},
      {"1x0 string", {Wide(u"")}, "''"},
      {"two rows", {test::Text("abcd", 2)}, "['ab'\n'cd']"},
      {"control codes", {test::Text(std::string("\a\b\n\r\x01\x7f", 6))}, "'\\a\\b\\n\\r\\x01\\x7f'"},
  });
  std::u16string text;
  // The quote, the backslash and the tab each become a pair starting with a backslash, while
  // U+0127 is written as itself.
  ASSERT_EQ(DumpText({Wide(u"'\\\t\u0127")}, &text), kOk);
  EXPECT_EQ(text, u"'\\'\\\\\\t\u0127'");
}

TEST(Dumpvar, Containers) {
  // Elements are separated by a comma and a line feed. A container that is not a simple row is
  // written as a flat list in storage order inside reshape(), followed by its dimensions.
  ExpectTexts({
      {"struct a=1, b='hi'", {test::StructOf({{"a", test::Scalar(1)}, {"b", test::Text("hi")}})},
       "struct('a',1,\n'b','hi')"},
      {"list", {test::ListOf({test::Scalar(1), test::Text("x")})}, "{1,\n'x'}"},
      {"empty list", {test::ListOf({})}, "{}"},
      {"2x3 cell", {test::CellOf({2, 3}, {test::Scalar(1), test::Scalar(2), test::Scalar(3), test::Scalar(4),
                                          test::Scalar(5), test::Scalar(6)})},
       "reshape({1,\n2,\n3,\n4,\n5,\n6},[2,3])"},
      {"null", {test::Null()}, "null"},
      {"function reference", {test::FunctionReference()}, "@sin"},
      {"inline function", {test::InlineFunction()}, "inline('x + 1')"},
      {"inline function with data", {test::Raw(VAL_BLOB, BLOB_INLINE, test::InlinePayload(true))},
       "inline('x + 1',5)"},
      {"list holding a function reference", {test::ListOf({test::FunctionReference(), test::Scalar(2)})},
       "{@sin,\n2}"},
  });
}

// Structure arrays: the cells are written in another order than the records
// lie, through a table of the records held beside the text; nested ones hold
// a table each.
Build Grid() {
  using test::Scalar;
  // The elements are given row by row: a is 1 and 2 in the first row, 3 and 4 in the second.
  return test::StructArrayOf({2, 2}, {{{"a", Scalar(1)}, {"b", Scalar(5)}},
                                      {{"a", Scalar(2)}, {"b", Scalar(6)}},
                                      {{"a", Scalar(3)}, {"b", Scalar(7)}},
                                      {{"a", Scalar(4)}, {"b", Scalar(8)}}});
}
Build GridInside() {
  // The second element is written after the nested array is finished, so it comes out right only
  // if the outer table survives the writing of the inner one.
  return test::StructArrayOf({1, 2}, {{{"p", Grid()}}, {{"p", test::Scalar(5)}}});
}

TEST(Dumpvar, StructureArrays) {
  // The cells have the dimensions field, row, column, and each page holds one column. Page 1 is
  // therefore a of both rows, 1 and 3, then b of both rows, 5 and 7; page 2 holds 2, 4, 6 and 8.
  const std::string grid = "cell2struct(reshape({1,\n3,\n5,\n7,\n2,\n4,\n6,\n8},[2,2,2]),{'a','b'})";
  const std::string inside = "cell2struct(reshape({" + grid + ",\n5},[1,1,2]),{'p'})";
  ExpectTexts({
      {"2x2 structure array", {Grid()}, grid},
      {"structure array inside one", {GridInside()}, inside},
      {"both in a list", {test::ListOf({GridInside(), test::Text("z")})}, "{" + inside + ",\n'z'}"},
      {"with a precision", {Grid(), Marker("NPrec"), test::Scalar(3)}, grid},
  });
  // More records than a fixed table holds: the table is held beside the
  // text, at every room the harness gives. Cell (1, 2, 1) is element (2, 1).
  std::vector<std::vector<test::Field>> elements;
  // The values equal the element's place in storage, so the text itself shows the order: with ten
  // columns, the element below 0 is 10.
  for (int k = 0; k < 80; ++k) elements.push_back({{"a", test::Scalar(k)}});
  std::u16string text;
  EXPECT_EQ(DumpText({test::StructArrayOf({8, 10}, elements)}, &text), kOk);
  EXPECT_EQ(text.substr(0, 28), U("cell2struct(reshape({0,\n10,\n"));
  EXPECT_EQ(text.substr(text.size() - 20), U("79},[1,8,10]),{'a'})"));
}

TEST(Dumpvar, NamedAssignment) {
  // A string before the value is taken as the name to assign to, whereas a string alone is the
  // value and comes out in quotes. The assignment ends with a semicolon and a line feed.
  ExpectTexts({
      {"x = 0.1", {test::Text("x"), test::Scalar(0.1)}, "x = 0.1;\n"},
      {"name and NPrec", {test::Text("y"), test::Scalar(M_PI), Marker("NPrec"), test::Scalar(3)}, "y = 3.14;\n"},
  });
}

// A list nested `levels` deep around a scalar.
Build Nested(int levels) {
  return test::Atomic([=](InterpContext* c) {
    if (const int s = PushRealScalar(c, 7)) return s;
    // Each round wraps the value on top in a list of one element, so the scalar 7 ends up
    // innermost.
    for (int k = 0; k < levels; ++k)
      if (const int s = MakeList(c, 1, false, nullptr, 0)) return s;
    return int{kOk};
  });
}

TEST(Dumpvar, NestingLimit) {
  std::u16string text;
  // Thirty levels are the deepest that can be written; one more is refused as a whole.
  ASSERT_EQ(DumpText({Nested(30)}, &text), kOk);
  EXPECT_EQ(text, U(std::string(30, '{') + "7" + std::string(30, '}')));
  EXPECT_EQ(DumpText({Nested(31)}, &text), kObjectTooLarge);
}

TEST(Dumpvar, LongRowsBreakAfterTheComma) {
  std::vector<double> values;
  // The uneven steps keep the values from counting up by one or forming long equal runs, so the
  // row cannot be shortened and has to be broken.
  for (int k = 0; k < 40; ++k) values.push_back(0.1 * k + 0.05 * (k % 3));
  std::u16string text;
  ASSERT_EQ(DumpText({Row(values)}, &text), kOk);
  size_t lineStart = 0;
  int lines = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    // The end of the text counts as the end of a line, so the last line is measured too.
    if (i == text.size() || text[i] == u'\n') {
      // A line is broken after a complete element and not within a number, so the bound leaves
      // room for one more element beyond the 59 characters.
      EXPECT_LE(i - lineStart, 59u + 22u) << "line " << lines;
      if (i < text.size()) {
        EXPECT_EQ(text[i - 1], u',');
      }
      lineStart = i + 1;
      ++lines;
    }
  }
  EXPECT_GT(lines, 2);
}

TEST(Dumpvar, Refusals) {
  std::u16string text;
  EXPECT_EQ(DumpText({test::Object()}, &text), kWrongTypeBuiltin);
  EXPECT_EQ(DumpText({test::BoundCall()}, &text), kWrongTypeBuiltin);
  // A malformed inline function (text running past its payload) is refused.
  EXPECT_EQ(DumpText({test::Raw(VAL_BLOB, BLOB_INLINE, test::InlinePayload(false, 200))}, &text),
            kWrongTypeBuiltin);
  EXPECT_EQ(DumpText({test::Scalar(1), Marker("Bogus"), test::Scalar(1)}, &text), kUnknownNamedArg);
  // Without a marker there can be at most a name and a value when a result is asked for. The
  // leading descriptor is accepted just in the form without output.
  EXPECT_EQ(DumpText({test::Scalar(1), test::Text("x"), test::Scalar(1)}, &text), kTooManyArgin);
  EXPECT_EQ(DumpText({test::Scalar(1), test::Scalar(2)}, &text), kWrongTypeBuiltin);  // name not a string
}

// dumpvar with no output writes on a descriptor, each line end as the
// descriptor's own, and leaves nothing (or the void value) behind.
TEST(Dumpvar, WritesOnDescriptors) {
  test::TestEngine engine;
  test::Console console(engine, 2);  // CR LF line ends
  InterpContext* ctx = engine.ctx();
  const int base = ctx->typeTop;
  // Pushes the arguments and makes the call; m is the number of outputs asked for. With 0 nothing
  // is left on the stack, and with -1 one void value is.
  const auto run = [&](const std::vector<Build>& args, int m) {
    for (const Build& b : args) EXPECT_EQ(engine.Run(b), kOk);
    const int n = static_cast<int>(args.size());
    return engine.Run(test::CallRecord(&DumpvarBuiltin, n, m));
  };
  EXPECT_EQ(run({test::Matrix(2, 3, {1, 2, 3, 4, 5, 6})}, 0), kOk);
  // The line feed between the rows goes out as CR LF, and no line end is added behind a value
  // without a name.
  EXPECT_EQ(console.out(1), "[1:3\r\n4:6]");
  EXPECT_EQ(ctx->typeTop, base);
  EXPECT_EQ(run({test::Text("x"), test::Scalar(0.1)}, -1), kOk);
  EXPECT_EQ(console.out(1), "[1:3\r\n4:6]x = 0.1;\r\n");
  EXPECT_EQ(ctx->typeTop, base + kEntryWords);
  EXPECT_EQ(EntryAtDepth(ctx, 0)->flags, VAL_VOID);
  // Takes away the void value, so that the later checks can again compare with the same base.
  DeleteValues(ctx, 0, 1);
  // Three plain arguments are the descriptor, the name and the value; the next call reaches the
  // same descriptor through fd.
  EXPECT_EQ(run({test::Scalar(2), test::Text("y"), test::ListOf({test::Scalar(1)})}, 0), kOk);
  EXPECT_EQ(console.out(2), "y = {1};\r\n");
  EXPECT_EQ(run({test::Scalar(5), Marker("fd"), test::Scalar(2)}, 0), kOk);
  EXPECT_EQ(console.out(2), "y = {1};\r\n5");
  EXPECT_EQ(ctx->typeTop, base);
  // A negative descriptor is refused and the arguments stay.
  EXPECT_EQ(run({test::Scalar(-1), test::Text("z"), test::Scalar(1)}, 0), kBadFileId);
  // The three arguments are still there, one entry of kEntryWords each.
  EXPECT_EQ(ctx->typeTop, base + 3 * kEntryWords);
}

}  // namespace
}  // namespace oxe
