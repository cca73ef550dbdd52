// The display of values: exact texts for every kind of value in each display
// format, the display of statement results, disp, format, the line buffer
// and the user break.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/console.h"
#include "support/container_builders.h"
#include "support/test_host.h"
#include "support/value_builders.h"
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

// One row of a display table: a value and the exact text it shows.
struct DisplayCase {
  // The row's label, streamed into the failure message so that a mismatch names its row.
  const char* what;
  // A function that pushes the value on the context it is given and returns a status. The table
  // holds recipes, not values, because the engine is created later, in ExpectShown.
  Build value;
  // The whole output, line ends included. An empty text means that nothing may be written, as for
  // void.
  std::string shown;
};

// The display settings a table runs under.
struct Format {
  // Tables set these members by position, as in {'f', 15} or {'g', 4, 'i'}, so their order is part
  // of how the tables read. The defaults are the settings of Format{}.
  char letter = 'g';
  int digits = 4;
  char imaginary = 'j';
  bool loose = false;
};

// The display width stays at 24 for each table; the test of format checks that a format word
// leaves that same number alone.
void Apply(InterpContext* ctx, const Format& f) {
  SetDisplayFormat(ctx, f.letter, f.digits, f.imaginary, f.loose, 24, false);
}

// Pushes the value, displays it on descriptor 1 and answers what was written;
// the value must be gone afterwards.
std::string Shown(TestEngine& engine, Console& console, const Build& value) {
  // Text left from the previous row would otherwise be compared as part of this one.
  console.clear();
  // Taken before the push, so that finding the same top after the display proves the value was
  // removed and nothing else was left.
  const int typeTop = engine.ctx()->typeTop;
  EXPECT_EQ(engine.Run(value), kOk);
  // The final true asks for the value to be removed once it is shown; tests that display one value
  // several times pass false.
  EXPECT_EQ(engine.Run([](InterpContext* c) { return DisplayValue(c, kFdOutput, true); }), kOk);
  EXPECT_EQ(engine.ctx()->typeTop, typeTop);
  return console.out(kFdOutput);
}

// One engine and one console serve the whole table, and a mismatch does not stop the loop, so a
// single run reports each wrong row. This works because Shown clears the console and checks the
// stack for each row.
void ExpectShown(const Format& format, const std::vector<DisplayCase>& table) {
  TestEngine engine;
  Console console(engine);
  for (const DisplayCase& c : table) {
    Apply(engine.ctx(), format);
    EXPECT_EQ(Shown(engine, console, c.value), c.shown) << c.what;
  }
}

Build Empty() {
  return [](InterpContext* c) { return PushEmptyMatrix(c); };
}
// Fills the array in storage order: with dims {1, 2, 2} the text "abcd" gives the pages "ab" and
// "cd". The text must not be longer than the product of the dimensions, since the loop copies all
// of it.
Build Char3D(std::vector<int32_t> dims, std::string text) {
  return [=](InterpContext* c) {
    uint16_t* chars = nullptr;
    const int s = PushCharArray(c, static_cast<int>(dims.size()), dims.data(), &chars);
    // The characters are written only after a successful push, because chars is null until
    // PushCharArray sets it. The cast through unsigned char keeps a byte above 127 from being
    // sign-extended into the 16-bit character.
    if (s == kOk)
      for (size_t k = 0; k < text.size(); ++k) chars[k] = static_cast<unsigned char>(text[k]);
    return s;
  };
}
// Integers takes the element size in bytes, whether the type is unsigned, the dimensions and the
// values. Thus (1, false) is int8 here, and (2, true) in the tables is uint16.
Build Int8(int64_t v) { return test::Integers(1, false, {1, 1}, {v}); }

// Real doubles take ten characters a column, a space and a field of nine, so pi is four blanks and
// "3.1416". An integer column leaves a space and room for the widest value of its type: five
// characters for int8, whose widest value is -128, and twelve for int32. A scalar of such a type
// carries the type's name behind the number, while an array gets a description line first.
TEST(Display, DefaultFormat) {
  using namespace test;
  // The rows at the limits matter most. The uint64 maximum is given as -1, whose 64 bits read as
  // unsigned are 18446744073709551615, and INT64_MIN has no positive counterpart in int64, so it
  // must not be printed by negating it. Three dimensions are shown page by page, whereas a fourth
  // leaves just the description, even if it is the last of {1, 2, 1, 2}.
  ExpectShown(Format{}, {
      {"pi", Scalar(kPi), "    3.1416\n"},
      {"whole numbers in fields of nine", Matrix(2, 2, {1, 2, 3, 4}),
       "         1         2\n         3         4\n"},
      {"trailing zeros dropped", Matrix(1, 2, {1.5, 2}), "       1.5         2\n"},
      {"no common scale factor", Matrix(1, 4, {-1, 0.05, 1e10, 1e-3}),
       "        -1      5e-2      1e10      1e-3\n"},
      {"non-finite values", Matrix(1, 3, {kNaN, kInf, -kInf}), "       nan       inf      -inf\n"},
      {"complex scalar", Complex(1, 2), "       1 +      2j\n"},
      {"complex row with a real element", Matrix(1, 2, {1, 3}, {-2, 0}),
       "       1 -      2j       3         \n"},
      {"empty matrix", Empty(), " []\n"},
      {"empty string", Text(""), " ''\n"},
      {"string", Text("abc"), "abc\n"},
      {"two rows of text", Text("abcd", 2), "ab\ncd\n"},
      {"a line feed ends the line", Text("a\nb"), "a\nb\n"},
      {"control characters as they are", Text("a\tb"), "a\tb\n"},
      {"true", Logicals({1, 1}, {1}), "true\n"},
      {"logical row", Logicals({1, 3}, {1, 0, 1}), " T F T\n"},
      {"empty logical", Logicals({0, 0}, {}), "0x0 logical array\n []\n"},
      {"int8 scalar", Int8(5), "    5int8\n"},
      {"uint16 scalar", Integers(2, true, {1, 1}, {300}), "   300uint16\n"},
      {"int8 row", Integers(1, false, {1, 3}, {1, -2, 3}), "1x3 int8 array\n    1   -2    3\n"},
      {"int32 column", Integers(4, false, {2, 1}, {7, -8}),
       "2x1 int32 array\n           7\n          -8\n"},
      {"uint64 extremes", Integers(8, true, {1, 2}, {0, -1}),
       "1x2 uint64 array\n                    0 18446744073709551615\n"},
      {"int64 minimum", Integers(8, false, {1, 1}, {INT64_MIN}),
       "  -9223372036854775808int64\n"},
      {"empty uint8", Integers(1, true, {0, 0}, {}), "0x0 uint8 array\n []\n"},
      {"single scalar", Singles({1, 1}, {2.5f}), "       2.5single\n"},
      {"single whole numbers drop to fields of five", Singles({1, 2}, {1, 2}),
       "1x2 single array\n     1     2\n"},
      {"complex single", Singles({1, 1}, {1.5f}, {2}), "     1.5 +      2j (single)\n"},
      {"whole complex single", Singles({1, 1}, {1}, {2}), "   1 +  2j (single)\n"},
      {"empty single", Singles({0, 0}, {}), "0x0 single array\n []\n"},
      {"3-D double", Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}),
       "2x2x2 array\n(:,:,1) =\n         1         2\n         3         4\n"
       "(:,:,2) =\n         5         6\n         7         8\n"},
      {"3-D complex", Doubles({1, 1, 2}, {1, 2}, {3, 0}),
       "1x1x2 complex array\n(:,:,1) =\n       1 +      3j\n(:,:,2) =\n       2         \n"},
      {"3-D text", Char3D({1, 2, 2}, "abcd"), "1x2x2 char array\n(:,:,1) =\nab\n(:,:,2) =\ncd\n"},
      {"3-D int8", Integers(1, false, {1, 1, 2}, {4, -4}),
       "1x1x2 int8 array\n(:,:,1) =\n    4\n(:,:,2) =\n   -4\n"},
      {"4-D: the description only", Doubles({1, 2, 1, 2}, {1, 2, 3, 4}), "1x2x1x2 array\n"},
      {"null", Null(), "null\n"},
      {"inline function", InlineFunction(), "<inline function>\n"},
      {"function reference", FunctionReference(), "@sin\n"},
      {"void shows nothing", Void(), ""},
  });
}

// A list shows its elements on one line in short forms, and a structure or object gives each field
// a line with the same kind of short form. Cell and structure arrays show their description alone,
// even a cell array of 1x1.
TEST(Display, Containers) {
  using namespace test;
  // Used twice: the object displayed by itself lists these fields, but as an element of a list it
  // shrinks to "polar object".
  const std::vector<Field> polar = {{"r", Scalar(1)}, {"theta", Scalar(0.5)}};
  // In the long list, the 21 characters of "0123456789abcdefghijk" are too many to quote and
  // become "1x21 char array", while a control character in a short string shows as '?'. That
  // string is written as "a\x01" "b" because "\x01b" would be read as one longer hexadecimal
  // escape. The native object at the end adds no text, which leaves a comma before the closing
  // brace.
  ExpectShown(Format{}, {
      {"list", ListOf({Scalar(1), Text("ab"), Matrix(1, 3, {1, 2, 3})}), " {1,'ab',real 1x3}\n"},
      {"empty list", ListOf({}), " {}\n"},
      {"structure", StructOf({{"a", Scalar(1)}, {"b", Text("x")}}), "a: 1\nb: 'x'\n"},
      {"empty structure", StructOf({}), " (empty struct)\n"},
      {"cell array", CellOf({2, 2}, {Scalar(1), Scalar(2), Scalar(3), Scalar(4)}),
       "2x2 cell array\n"},
      {"empty cell array", CellOf({0, 0}, {}), "0x0 cell array\n"},
      {"1x1 cell array", CellOf({1, 1}, {Scalar(5)}), "1x1 cell array\n"},
      {"structure array",
       StructArrayOf({1, 3}, {{{"a", Scalar(1)}, {"b", Scalar(2)}},
                              {{"a", Scalar(3)}, {"b", Scalar(4)}},
                              {{"a", Scalar(5)}, {"b", Scalar(6)}}}),
       "1x3 struct array (2 fields)\n"},
      {"object", ObjectOf("polar", polar), " polar object\nr: 1\ntheta: 0.5\n"},
      {"object without fields", ObjectOf("empty", {}), " empty object\n"},
      {"every kind of element",
       ListOf({StructOf({{"a", Scalar(1)}}), CellOf({2, 2}, {}), ListOf({}), ListOf({Scalar(1)}),
               Null(), FunctionReference(), InlineFunction(), Int8(5), Singles({1, 1}, {2.5f}),
               Singles({1, 1}, {1}, {2}), Logicals({1, 1}, {0}), Text("0123456789abcdefghijk"),
               Integers(2, false, {2, 3}, {1, 2, 3, 4, 5, 6}), Complex(1, 2),
               Matrix(2, 1, {1, 2}, {3, 4}), Empty(), Text("a\x01" "b"), Text(""),
               Logicals({1, 2}, {1, 0}), Singles({1, 2}, {1, 2}), ObjectOf("polar", polar),
               StructArrayOf({1, 2}, {{{"a", Scalar(1)}}, {{"a", Scalar(2)}}}),
               Doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}), NativeObject()}),
       " {struct,2x2 cell array,{},list,null,@sin,inline,5int8,2.5single,1 +2j (single),false,"
       "1x21 char array,2x3 int16 array,1+2j,complex 2x1,[],'a?b','',1x2 logical array,"
       "1x2 single array,polar object,1x2 struct array (1 field),2x2x2 array,}\n"},
      {"fields summed up",
       StructOf({{"m", Matrix(2, 2, {1, 2, 3, 4})}, {"s", StructOf({{"x", Scalar(1)}})},
                 {"t", Text("hi")}, {"e", Empty()}, {"n", Scalar(-0.5)}, {"c", Complex(0, -1)}}),
       "m: real 2x2\ns: struct\nt: 'hi'\ne: []\nn: -0.5\nc: 0-1j\n"},
  });
}

// These formats choose their columns from the values: under 'f' a matrix of small whole numbers
// loses its decimals and gets narrower columns, and one fraction brings the decimals back for all
// its elements.
TEST(Display, ShortLongAndEngineeringFormats) {
  using namespace test;
  // 1e7 is whole but too large for the narrow form, so its row gets four decimals. The result, 13
  // characters, is wider than the usual field and pushes the row to the right instead of being
  // cut.
  ExpectShown({'f', 4}, {
      {"whole numbers drop their decimals", Matrix(2, 2, {1, 2, 3, 4}),
       "     1     2\n     3     4\n"},
      {"otherwise four decimals", Matrix(1, 2, {1.5, 2}), "    1.5000    2.0000\n"},
      {"pi", Scalar(kPi), "    3.1416\n"},
      {"whole but too large", Matrix(1, 2, {1e7, 1}), " 10000000.0000    1.0000\n"},
      {"whole complex", Complex(1, 2), "   1 +  2j\n"},
      {"scalars in a list", ListOf({Scalar(2), Scalar(2.5)}), " {2,2.5000}\n"},
      {"single", Singles({1, 1}, {2.5f}), "    2.5000single\n"},
      {"single whole", Singles({1, 1}, {3}), "     3single\n"},
  });
  // Fifteen decimals suit a double but not a single. The single pi stops at seven, 3.1415927, as
  // later digits would show just the rounding error of the type.
  ExpectShown({'f', 15}, {
      {"pi", Scalar(kPi), "    3.141592653589793\n"},
      {"single digits are capped at 7", Singles({1, 1}, {static_cast<float>(kPi)}),
       "    3.1415927single\n"},
  });
  // The exponent has no plus sign and no padding zeros, e3 and not e+03. A minus sign takes up one
  // of the blanks before the number, so both columns are ten characters or more without moving the
  // first.
  ExpectShown({'e', 4}, {{"pi", Scalar(kPi), "  3.1416e0\n"},
                         {"a row", Matrix(1, 2, {1234.5, -0.001}), "  1.2345e3 -1.0000e-3\n"}});
  // The exponent is kept to a multiple of three, so 12345 is 12.3450e3 where 'e' would give
  // 1.2345e4.
  ExpectShown({'n', 4}, {{"engineering", Scalar(12345), " 12.3450e3\n"}});
  // Unlike 'f', the letter 'F' does not drop the decimals of whole numbers: 3 stays 3.00 beside
  // 1234.50. The short form inside a list is different and rounds 2.5 to 3.
  ExpectShown({'F', 2}, {{"bank keeps its decimals", Matrix(1, 2, {3, 1234.5}),
                          "    3.00 1234.50\n"},
                         {"bank in a list", ListOf({Scalar(2.5)}), " {3}\n"}});
  ExpectShown({'e', 2}, {{"bank e", Scalar(3), "  3.00e0\n"}});
  // The number of digits is repeated here just to reach the third member. The letter must change
  // both in the full display and in the short form inside a list.
  ExpectShown({'g', 4, 'i'}, {{"imaginary letter i", Complex(1, 2), "       1 +      2i\n"},
                              {"in a list", ListOf({Complex(1, -2)}), " {1-2i}\n"}});
}

// Doubles are converted to integers before printing, whereas integer types keep their own column
// widths and their own number of bits.
TEST(Display, IntegerFormats) {
  using namespace test;
  // Truncation makes -2.7 into -2, where rounding down would give -3. These columns are six
  // characters wide, not the ten of the default format.
  ExpectShown({'d', 0}, {
      {"truncated toward zero", Matrix(1, 3, {2.7, -2.7, 255}), "     2    -2   255\n"},
      {"complex: the real part only", Complex(3, 4), "     3\n"},
      {"integer types", Integers(2, false, {1, 2}, {-300, 7}), "1x2 int16 array\n   -300      7\n"},
  });
  // The 64-bit pattern of -1 is read as unsigned, which gives 2^64 - 1.
  ExpectShown({'u', 0}, {{"negative as unsigned", Scalar(-1), " 18446744073709551615\n"}});
  // A negative int8 must be cut to its own eight bits: -1 shows as 0xff, not as sixteen f digits
  // from a sign extension to 64 bits. Zero has no prefix, in the manner of printf's alternative
  // form.
  ExpectShown({'x', 0}, {
      {"hexadecimal with prefix", Scalar(255), "  0xff\n"},
      {"zero has no prefix", Scalar(0), "     0\n"},
      {"uint8 in its field", Integers(1, true, {1, 1}, {255}), "0xffuint8\n"},
      {"int8 by its bit pattern", Int8(-1), " 0xffint8\n"},
  });
  // The octal text is one character longer than the six of the other columns, since the leading 0
  // is added outside the field.
  ExpectShown({'o', 0}, {{"octal: the prefix is not counted", Scalar(8), "    010\n"}});
  // The int16 value -2 fills all sixteen binary digits, so its text outgrows the column and begins
  // without a blank.
  ExpectShown({'b', 0}, {{"binary", Scalar(5), " 0b101\n"},
                         {"int16 by its bit pattern", Integers(2, false, {1, 1}, {-2}),
                          "0b1111111111111110int16\n"}});
}

// Both formats replace the number itself, one by a single sign and the other by a fraction, so the
// usual columns do not apply.
TEST(Display, SignsAndRationalFormats) {
  using namespace test;
  ExpectShown({'+', 4}, {
      {"signs of a row", Matrix(1, 3, {1, -2, 0}), "+- \n"},
      {"imaginary and NaN", Matrix(1, 2, {0, kNaN}, {1, 0}), "I-\n"},
      {"int8 row", Integers(1, false, {1, 3}, {1, -2, 0}), "1x3 int8 array\n+- \n"},
      {"uint8 row", Integers(1, true, {1, 2}, {255, 0}), "1x2 uint8 array\n+ \n"},
      {"one integer is a number", Int8(5), "    5int8\n"},
      {"logical row", Logicals({1, 3}, {1, 0, 1}), "+ +\n"},
      {"scalars in a list", ListOf({Scalar(1), Scalar(0), Complex(0, 2)}), " {+, ,+}\n"},
  });
  // A fraction starts with a blank or with its minus sign and ends with a blank, so -0.25 is "-1/4
  // " and 0.5 is " 1/2 ". The value is an approximation with a small denominator, such as 355/113
  // for pi. The imaginary letter goes behind the numerator, as in 1j/4, and a zero stands without
  // the leading blank.
  ExpectShown({'/', 4}, {
      {"a half", Scalar(0.5), " 1/2 \n"},
      {"a third", Scalar(1.0 / 3), " 1/3 \n"},
      {"pi", Scalar(kPi), " 355/113 \n"},
      {"a row", Matrix(1, 3, {0.5, -0.25, 2}), " 1/2 -1/4  2 \n"},
      {"zero", Matrix(1, 2, {0, 1}), "0  1 \n"},
      {"complex", Complex(0.5, 0.25), " 1/2+1j/4 \n"},
      {"complex in a list", ListOf({Complex(0.5, 0.25), Scalar(-1.5)}), " {1/2+1j/4,-3/2}\n"},
      {"imaginary only", Complex(0, -0.5), "-1j/2 \n"},
      {"single", Singles({1, 1}, {0.5f}), " 1/2 single\n"},
      {"complex single", Singles({1, 2}, {0.5f, -1}, {0.25f, 0}),
       "1x2 complex single array\n 1/2+1j/4 -1 \n"},
  });
}

// The loose setting puts an empty line before and after the whole display and one between two
// pages, but none between a page's heading and its rows.
TEST(Display, LooseFormatAddsEmptyLines) {
  using namespace test;
  Format loose;
  loose.loose = true;
  ExpectShown(loose, {
      {"pi", Scalar(kPi), "\n    3.1416\n\n"},
      {"structure", StructOf({{"a", Scalar(1)}}), "\na: 1\n\n"},
      {"pages apart", Doubles({1, 1, 2}, {1, 2}),
       "\n1x1x2 array\n(:,:,1) =\n         1\n\n(:,:,2) =\n         2\n\n"},
  });
}

// --- Results, disp and descriptors --------------------------------------------------

// Gives local `slot` of the base frame a name.
void NameLocal(InterpContext* ctx, int slot, const char* name) {
  int32_t* frame = FrameAt(ctx, 0);
  // Raises the number of locals far enough to include the slot and never lowers it, so names given
  // earlier stay within the count.
  if (frame[kFrameLocalCount] <= slot) frame[kFrameLocalCount] = slot + 1;
  // The position of the name table depends on the frame's number of inline names, so it is
  // computed from the frame each time. Each slot then has kLocalNameBytes in it.
  char* names = reinterpret_cast<char*>(frame + SlotOffset(frame[kFrameInlineNameCount]));
  // The whole field is zeroed first; otherwise a short name would keep the tail of a longer one
  // given to the slot before.
  std::memset(names + kLocalNameBytes * slot, 0, kLocalNameBytes);
  std::memcpy(names + kLocalNameBytes * slot, name, std::min<size_t>(std::strlen(name), 32));
}

TEST(DisplayNamedResult, NameLineThenTheValue) {
  struct Case {
    const char* what;
    int slot;
    const char* name;  // null: the slot keeps its name
    bool loose;
    std::string shown;
  };
  // Lives outside the table because the case keeps just the pointer from c_str(). Thirty-two
  // characters is the longest name NameLocal copies, so nothing may be cut or added.
  const std::string longName(32, 'n');
  const Case cases[] = {
      {"x = pi", 3, "x", false, "x =\n    3.1416\n"},
      {"ans", 0, nullptr, false, "ans =\n    3.1416\n"},
      {"no name", 9, nullptr, false, "??? =\n    3.1416\n"},
      {"a name of 32 characters", 4, longName.c_str(), false, longName + " =\n    3.1416\n"},
      {"loose", 3, "x", true, "\nx =\n\n    3.1416\n\n"},
  };
  for (const Case& c : cases) {
    // A new engine for each case, so that a name or the loose flag set by one case cannot reach
    // the next.
    TestEngine engine;
    Console console(engine);
    InterpContext* ctx = engine.ctx();
    if (c.name) NameLocal(ctx, c.slot, c.name);
    ctx->displayLoose = c.loose;
    ASSERT_EQ(engine.Run(test::Scalar(kPi)), kOk);
    const int slot = c.slot;
    ASSERT_EQ(
        engine.Run([&](InterpContext* x) { return DisplayNamedResult(x, slot, false, true); }),
        kOk);
    EXPECT_EQ(console.out(1), c.shown) << c.what;
    // The console records buffering switched on and off for each descriptor. Here one pair lies
    // inside another, for the name line with the value and for the value alone, and each switch on
    // needs its switch off.
    EXPECT_EQ(console.buffering(), "+1+1-1-1") << c.what;
  }
}

TEST(DisplayNamedResult, ObjectsAreLeftToTheirClass) {
  TestEngine engine;
  Console console(engine);
  NameLocal(engine.ctx(), 1, "p");
  ASSERT_EQ(engine.Run(test::ObjectOf("polar", {{"r", test::Scalar(1)}})), kOk);
  const test::UsedStacks before(engine.ctx());
  // The name line is already out when the object is refused, and the object stays on the stack. A
  // caller can then let the class display it under the heading "p =".
  EXPECT_EQ(DisplayNamedResult(engine.ctx(), 1, false, true), kWrongTypeBuiltin);
  EXPECT_EQ(before.Differences(engine.ctx()), "");
  EXPECT_EQ(console.out(1), "p =\n");
  // Even on a refusal the buffering that was switched on for the name line is switched off again.
  EXPECT_EQ(console.buffering(), "+1-1");
  console.clear();
  // With the third argument true the same object is listed field by field instead of being
  // refused.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return DisplayNamedResult(c, 1, true, true); }), kOk);
  EXPECT_EQ(console.out(1), "p =\n polar object\nr: 1\n");
}

TEST(DisplayValue, NativeObjectsAndBadDescriptors) {
  TestEngine engine;
  Console console(engine);
  InterpContext* ctx = engine.ctx();
  ASSERT_EQ(engine.Run(test::NativeObject()), kOk);
  ctx = engine.ctx();
  // A refused value is kept although removal was asked for, and buffering is still switched on and
  // off in a pair.
  EXPECT_EQ(DisplayValue(ctx, 1, true), kWrongTypeBuiltin);
  EXPECT_EQ(console.buffering(), "+1-1");
  ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
  ctx = engine.ctx();
  // A snapshot of the stacks in use; an empty text from Differences means that the failed call
  // gave back all it had taken.
  const test::UsedStacks before(ctx);
  EXPECT_EQ(DisplayValue(ctx, 7, true), kBadFileId);  // nobody takes 7
  EXPECT_EQ(before.Differences(ctx), "");
  console.accept(7);
  // The value is left in place by the false, because the same scalar is displayed again below
  // through the redirection and the capture.
  EXPECT_EQ(DisplayValue(ctx, 7, false), kOk);
  EXPECT_EQ(console.out(7), "         1\n");
  // Output follows the redirection of 1, copies included.
  SetFdRedirection(ctx, 1, 2, true);
  console.clear();
  EXPECT_EQ(DisplayValue(ctx, 1, false), kOk);
  EXPECT_EQ(console.out(1), "         1\n");
  EXPECT_EQ(console.out(2), "         1\n");
  // Capture on descriptor 6, as the framework shows a value in its memory.
  engine.clearCaptured();
  EXPECT_EQ(DispValueToFd(ctx, kFdCapture), kOk);
  EXPECT_EQ(engine.captured(), "         1\n");
}

// The display borrows its line buffer from the free room of the data stack. It must refuse cleanly
// when even the smallest buffer does not fit, and give the same text whichever buffer size it
// gets.
TEST(DisplayValue, NeedsRoomForItsLineBufferAndCutsLongRowsIntoPieces) {
  TestEngine engine;
  Console console(engine);
  std::vector<double> row(40);
  // Multiples of 1.25 up to 48.75 all fit the default column, which makes the length of the row
  // predictable.
  for (int k = 0; k < 40; ++k) row[k] = k * 1.25;
  ASSERT_EQ(engine.Run(test::Matrix(1, 40, row)), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return DisplayValue(c, 1, false); }), kOk);
  const std::string whole = console.out(1);
  // Forty columns of ten characters and the line feed.
  ASSERT_EQ(whole.size(), 401u);

  // Leaves the data stack one 8-byte unit short of the smallest line buffer.
  test::LimitRoom(engine, 30, kMinimumLineBuffer / 8 - 1);
  InterpContext* ctx = engine.ctx();
  const test::UsedStacks before(ctx);
  console.clear();
  // The room is checked before anything is written and before buffering is switched on, as the
  // empty console and the empty record show.
  EXPECT_EQ(DisplayValue(ctx, 1, true), kDataOverflow);
  EXPECT_EQ(before.Differences(ctx), "");
  EXPECT_EQ(console.out(1), "");
  EXPECT_EQ(console.buffering(), "");

  ctx->dataCapacity += 1;  // exactly the smallest buffer
  EXPECT_EQ(DisplayValue(ctx, 1, true), kOk);
  // The pieces written from the small buffer must join into the same single line, without extra
  // breaks or lost columns.
  EXPECT_EQ(console.out(1), whole);
}

TEST(DisplayValue, TheUserBreakStopsALongDisplay) {
  TestEngine engine;
  Console console(engine);
  ASSERT_EQ(engine.Run(test::Matrix(3, 1, {1, 2, 3})), kOk);
  InterpContext* ctx = engine.ctx();
  const test::UsedStacks before(ctx);
  // The request is set before the display starts, yet the first row still appears because the
  // break is looked at after a line has been written.
  engine.setBreak(true);
  EXPECT_EQ(DisplayValue(ctx, 1, true), kHalted);
  EXPECT_EQ(before.Differences(ctx), "");
  EXPECT_EQ(console.out(1), "         1\n");  // stopped after the first line
  EXPECT_EQ(console.buffering(), "+1-1");
  // The break is still requested, so a list that takes a single line is halted as well.
  ASSERT_EQ(engine.Run(test::ListOf({test::Scalar(1)})), kOk);
  EXPECT_EQ(DisplayValue(engine.ctx(), 1, true), kHalted);
}

// disp(value [, fd=n]): the value and a named pair, in any order.
TEST(Disp, DisplaysOneValueOnItsDescriptor) {
  TestEngine engine;
  Console console(engine);
  // The identifier of the name fd; a marker that carries it says that the next argument is the
  // descriptor.
  const int fd = engine.ctx()->idFd;
  ASSERT_EQ(engine.Run(test::Text("hi")), kOk);
  ASSERT_EQ(engine.Run([](InterpContext* c) { return DispBuiltin(c, {.nargin = 1}); }), kOk);
  EXPECT_EQ(console.out(1), "hi\n");
  EXPECT_EQ(engine.ctx()->typeTop, kBaseFrameTop);  // the base frame only

  // A named pair is two stack entries, the marker and then its value, which is why one value with
  // fd=2 counts as three arguments. The pair may stand on either side of the value.
  for (bool named_first : {false, true}) {
    console.clear();
    if (named_first) {
      ASSERT_EQ(engine.Run(test::Marker(fd)), kOk);
      ASSERT_EQ(engine.Run(test::Scalar(2)), kOk);
      ASSERT_EQ(engine.Run(test::Scalar(kPi)), kOk);
    } else {
      ASSERT_EQ(engine.Run(test::Scalar(kPi)), kOk);
      ASSERT_EQ(engine.Run(test::Marker(fd)), kOk);
      ASSERT_EQ(engine.Run(test::Scalar(2)), kOk);
    }
    ASSERT_EQ(engine.Run([](InterpContext* c) { return DispBuiltin(c, {.nargin = 3}); }), kOk);
    EXPECT_EQ(console.out(2), "    3.1416\n");
    EXPECT_EQ(engine.ctx()->typeTop, kBaseFrameTop);
  }
}

TEST(Disp, RefusalsLeaveTheArgumentsAsTheyWere) {
  TestEngine engine;
  Console console(engine);
  int other = 0;
  // "color" is a proper identifier but not a name disp knows, so this case tests the name itself
  // and not a malformed marker.
  ASSERT_EQ(
      engine.Run([&](InterpContext* c) { return InternIdentifier(c, "color", -1, 32, &other); }),
      kOk);
  const int fd = engine.ctx()->idFd;
  struct Case {
    const char* what;
    std::vector<Build> args;
    int status;
  };
  const Case cases[] = {
      {"no argument", {}, kBadArg},
      {"two values", {test::Scalar(1), test::Scalar(2)}, kBadArg},
      {"an unknown named argument", {test::Scalar(1), test::Marker(other), test::Scalar(2)},
       kUnknownNamedArg},
      {"fd not an integer", {test::Scalar(1), test::Marker(fd), test::Scalar(2.5)}, kNonIntArg},
      {"fd nobody takes", {test::Scalar(1), test::Marker(fd), test::Scalar(7)}, kBadFileId},
      {"an object", {test::ObjectOf("polar", {{"r", test::Scalar(1)}})}, kWrongTypeBuiltin},
      {"a native object", {test::NativeObject()}, kWrongTypeBuiltin},
  };
  for (const Case& c : cases) {
    for (const Build& b : c.args) ASSERT_EQ(engine.Run(b), kOk);
    InterpContext* ctx = engine.ctx();
    const test::UsedStacks before(ctx);
    EXPECT_EQ(DispBuiltin(ctx, {.nargin = static_cast<int>(c.args.size())}), c.status) << c.what;
    EXPECT_EQ(before.Differences(ctx), "") << c.what;
    // All cases share one engine. Removing exactly the arguments that a refusal left behind gives
    // the next case an unchanged stack.
    DeleteValues(ctx, 0, static_cast<int>(c.args.size()));
  }
  // A break during the display also gives the arguments back in order.
  ASSERT_EQ(engine.Run(test::Matrix(2, 1, {1, 2})), kOk);
  ASSERT_EQ(engine.Run(test::Marker(fd)), kOk);
  ASSERT_EQ(engine.Run(test::Scalar(2)), kOk);
  InterpContext* ctx = engine.ctx();
  const test::UsedStacks before(ctx);
  engine.setBreak(true);
  EXPECT_EQ(DispBuiltin(ctx, {.nargin = 3}), kHalted);
  EXPECT_EQ(before.Differences(ctx), "");
  // The output was directed to descriptor 2, so nothing may appear on 1 even though the display
  // was cut short.
  EXPECT_EQ(console.out(1), "");
}

// --- format ------------------------------------------------------------------------

TEST(FormatBuiltin, WordsSetTheDisplayFormat) {
  struct Case {
    // The first word chooses the number of digits and a second one can replace the letter: "short"
    // is 'f' with 4 digits, "short", "e" is 'e' with 4, and "long", "e" is 'e' with 15. Second
    // words belong to their first word, so "x" is accepted after "int" but refused after "short".
    std::vector<const char*> words;
    int status;
    // This and the members below are compared for accepted words only; rows with an error status
    // fill them with zeros.
    char letter;
    int digits;
    char imaginary;
    bool loose;
  };
  // Every case starts from 'g', 7 digits, 'j', loose.
  const Case cases[] = {
      {{}, kOk, 'f', 4, 'j', true},
      {{"compact"}, kOk, 'g', 7, 'j', false},
      {{"loose"}, kOk, 'g', 7, 'j', true},
      {{"short"}, kOk, 'f', 4, 'j', true},
      {{"short", "e"}, kOk, 'e', 4, 'j', true},
      {{"short", "g"}, kOk, 'g', 4, 'j', true},
      {{"short", "eng"}, kOk, 'n', 4, 'j', true},
      {{"long"}, kOk, 'f', 15, 'j', true},
      {{"long", "e"}, kOk, 'e', 15, 'j', true},
      {{"int"}, kOk, 'd', 0, 'j', true},
      {{"int", "x"}, kOk, 'x', 0, 'j', true},
      {{"int", "b"}, kOk, 'b', 0, 'j', true},
      {{"bank"}, kOk, 'F', 2, 'j', true},
      {{"bank", "e"}, kOk, 'e', 2, 'j', true},
      {{"rat"}, kOk, '/', 4, 'j', true},
      {{"+"}, kOk, '+', 4, 'j', true},
      {{"i"}, kOk, 'g', 7, 'i', true},
      {{"j"}, kOk, 'g', 7, 'j', true},
      {{"short", "x"}, kUnknownOption, 0, 0, 0, false},
      {{"compact", "e"}, kUnknownOption, 0, 0, 0, false},
      {{"i", "e"}, kUnknownOption, 0, 0, 0, false},
      {{"int", "e"}, kUnknownOption, 0, 0, 0, false},
      {{"int", "xx"}, kUnknownOption, 0, 0, 0, false},
      {{"Short"}, kUnknownOption, 0, 0, 0, false},
      {{"shortest"}, kUnknownOption, 0, 0, 0, false},
      {{"a format word far too long to be one"}, kUnknownOption, 0, 0, 0, false},
      {{"short", "e", "x"}, 124, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    TestEngine engine;
    InterpContext* ctx = engine.ctx();
    // Seven digits is a number that no word sets, so a result of 7 shows that the digits were left
    // alone and any other number that they were replaced.
    SetDisplayFormat(ctx, 'g', 7, 'j', true, 24, false);
    for (const char* w : c.words) ASSERT_EQ(engine.Run(test::Text(w)), kOk);
    ctx = engine.ctx();
    const test::UsedStacks before(ctx);
    const int n = static_cast<int>(c.words.size());
    const std::string what = c.words.empty() ? "(none)" : c.words[0];
    ASSERT_EQ(FormatBuiltin(ctx, {.nargin = n}), c.status) << what;
    // A refusal must not apply half of the words: after "short", "x" the letter is still 'g', not
    // the 'f' of "short", and the words remain on the stack.
    if (c.status != kOk) {
      EXPECT_EQ(before.Differences(ctx), "") << what;
      EXPECT_EQ(ctx->displayLetter, 'g') << what;
      continue;
    }
    EXPECT_EQ(ctx->typeTop, kBaseFrameTop) << what;
    EXPECT_EQ(ctx->displayLetter, c.letter) << what;
    EXPECT_EQ(ctx->displayDigits, c.digits) << what;
    EXPECT_EQ(ctx->imaginaryLetter, c.imaginary) << what;
    EXPECT_EQ(ctx->displayLoose != 0, c.loose) << what;
    EXPECT_EQ(ctx->displayWidth, 24) << what;  // kept as it was
  }
  TestEngine engine;
  // A number in place of a word is refused like an unknown word.
  ASSERT_EQ(engine.Run(test::Scalar(5)), kOk);
  EXPECT_EQ(FormatBuiltin(engine.ctx(), {.nargin = 1}), kUnknownOption);
}

// --- Descriptions --------------------------------------------------------------------

TEST(DescribeArray, OneLineForEveryKindAndShape) {
  struct Case {
    int kind;
    // The last two flags outrank the integer type: a 2-byte unsigned element marked as char is a
    // "char array", and a 1-byte one marked as logical is a "logical array".
    bool isUnsigned, isComplex, isLogical, isChar;
    std::vector<int32_t> dims;
    // The number of fields of a structure array, and -1 for other kinds. The word is plural from 2
    // on, so both 1 and 0 say "field".
    int fields;
    const char* text;
  };
  const Case cases[] = {
      {1, false, false, false, false, {2, 3}, -1, "2x3 int8 array"},
      {8, true, false, false, false, {3, 1}, -1, "3x1 uint64 array"},
      {2, true, false, false, true, {1, 25}, -1, "1x25 char array"},
      {1, true, false, true, false, {0, 0}, -1, "0x0 logical array"},
      {1, true, false, true, false, {1, 1}, -1, "logical value"},
      {4, false, false, false, false, {1, 1}, -1, "int32 number"},
      {kDescribeDouble, false, true, false, false, {2, 2, 2}, -1, "2x2x2 complex array"},
      {kDescribeDouble, false, false, false, false, {1, 1, 1, 3}, -1, "1x1x1x3 array"},
      {kDescribeSingle, false, true, false, false, {2, 2}, -1, "2x2 complex single array"},
      {kDescribeCell, false, false, false, false, {1, 1}, -1, "1x1 cell array"},
      {kDescribeStruct, false, false, false, false, {1, 3}, 2, "1x3 struct array (2 fields)"},
      {kDescribeStruct, false, false, false, false, {2, 1}, 1, "2x1 struct array (1 field)"},
      {kDescribeStruct, false, false, false, false, {0, 0}, 0, "0x0 struct array (0 field)"},
      {3, false, false, false, false, {2, 2}, -1, "2x2 ??? array"},
  };
  for (const Case& c : cases) {
    char buf[80];
    int pos = 0;
    // The position is both input and output: the text is added where it points and it moves to the
    // new end. It is also the length from which the test builds its string.
    DescribeArray(buf, sizeof buf, &pos, c.kind, c.isUnsigned, c.isComplex, c.isLogical, c.isChar,
                  static_cast<int>(c.dims.size()), c.dims.data(), c.fields);
    EXPECT_EQ(std::string(buf, pos), c.text);
  }
  // Short of room: nothing below 20 bytes, and the dimensions cut with "x...".
  const int32_t dims[6] = {100000, 100000, 100000, 100000, 100000, 100000};
  char buf[30];
  // Leaves 19 of the 30 bytes, one fewer than the least room a description needs, so the position
  // must not move.
  int pos = 11;
  DescribeArray(buf, sizeof buf, &pos, 1, false, false, false, false, 6, dims, -1);
  EXPECT_EQ(pos, 11);
  pos = 0;
  DescribeArray(buf, sizeof buf, &pos, 1, false, false, false, false, 6, dims, -1);
  // The text takes 29 of the 30 bytes: four dimensions of seven characters each, counting their
  // 'x', and the one dot that still fits.
  EXPECT_EQ(std::string(buf, pos), "100000x100000x100000x100000x.");
}

}  // namespace
}  // namespace oxe
