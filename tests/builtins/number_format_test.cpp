/*
 * Checks the writers that turn reals, complex numbers and integers into text, and the decimal
 * digits that DecimalExpansion supplies. Thin wrappers pass each formatter to FormatInto, which
 * runs it in a guarded buffer and returns the text with the formatter's own verdict on
 * completeness; the tests then compare both with tables of expected results. Other tests try a
 * range of buffer sizes or compare digits with an independent reference. The random generators
 * have fixed seeds, so a failing value comes back on the next run.
 */
#include "base/number_format.h"

#include "base/decimal_expansion.h"
#include "support/special_values.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace oxe {
namespace {

using test::kInf;
using test::kNaN;
using test::kMinSubnormal;

// This must be a character that none of the expected texts contains, or a stray write of the same
// character would go unnoticed.
constexpr char kCanary = '#';
// These bytes lie past the capacity that the formatter is told about but inside the allocation, so
// a short overrun shows up as a changed canary. They also give a capacity of 0 a real buffer to
// point to.
constexpr int kGuardBytes = 16;

// The text is what the call added, without the earlier text in the buffer. The flag is the
// formatter's return value, kept apart because a cut number can look like a whole one.
struct Written {
  std::string text;
  bool complete;
};

// Runs a formatter into a canary-filled buffer of `capacity` bytes after
// `before` (already in the buffer), and checks the contract every formatter
// keeps: the earlier text is untouched, nothing is written at or beyond
// buf[capacity - 1], and the position stays inside the buffer.
Written FormatInto(const std::function<bool(char*, int*, int)>& format, int capacity = 256,
                   const std::string& before = "") {
  // The caller must keep `before` shorter than the capacity: it is copied without a check, and the
  // position, which starts at its end, is later required to be at most capacity - 1.
  std::vector<char> buf(static_cast<size_t>(capacity) + kGuardBytes, kCanary);
  std::memcpy(buf.data(), before.data(), before.size());
  int pos = static_cast<int>(before.size());
  bool complete = format(buf.data(), &pos, capacity);
  EXPECT_EQ(std::string(buf.data(), before.size()), before) << "earlier text overwritten";
  EXPECT_GE(pos, static_cast<int>(before.size()));
  // With a capacity of 0 there is no last byte to stop at, so the position may not move at all.
  if (capacity > 0) {
    EXPECT_LE(pos, capacity - 1);
  } else {
    EXPECT_EQ(pos, static_cast<int>(before.size()));
  }
  // The check starts at the last byte inside the capacity, which is left for a terminator that the
  // formatters do not write themselves. For a capacity of 8 it covers bytes 7 to 23; for 0 it
  // covers the 16 guard bytes.
  for (int k = capacity > 0 ? capacity - 1 : 0; k < capacity + kGuardBytes; ++k) {
    EXPECT_EQ(buf[k], kCanary) << "byte " << k << " written, capacity " << capacity;
  }
  return {std::string(buf.data() + before.size(), static_cast<size_t>(pos) - before.size()),
          complete};
}

// The defaults stand for a conversion without flags. Designated initializers must follow the order
// of declaration, so moving a field breaks tables that name several flags, such as {.width = 8,
// .plus = true, .zero = true}.
struct Flags {
  int width = 0;
  bool left = false;
  bool upper = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alt = false;
};

// FormatReal takes six bools in a row, and swapping two of them would still compile. Naming them
// in Flags keeps their order in this one place for the tables.
Written Real(double x, int precision, char conversion, Flags f = {}, int capacity = 256,
             const std::string& before = "") {
  return FormatInto(
      [&](char* buf, int* pos, int cap) {
        return FormatReal(buf, pos, x, precision, conversion, f.width, f.left, f.upper, f.plus,
                          f.space, f.zero, f.alt, cap);
      },
      capacity, before);
}

// The flags come last and have a default, so a row without flags can leave them out.
struct RealCase {
  double x;
  int precision;
  char conversion;
  std::string expected;
  Flags flags = {};
};

// Runs with the default capacity of 256 and requires a complete answer, so an expected text must
// fit in 255 characters. Cut results have their own tables.
void ExpectReal(const RealCase& c) {
  Written w = Real(c.x, c.precision, c.conversion, c.flags);
  EXPECT_EQ(w.text, c.expected) << "x=" << c.x << " '" << c.conversion << "' precision "
                                << c.precision;
  EXPECT_TRUE(w.complete) << c.expected;
}

// The precision counts places after the point, not significant digits, so 1234.5678 with 4 keeps
// eight digits. Zeros at the end are dropped, and a negative zero loses its sign. The pairs around
// the limits matter most: 0.1 is fixed but 0.09999 is 9.999e-2, and 1999999999 is fixed but 2e9 is
// not.
TEST(FormatReal, GCountsDigitsAfterThePointAndStaysFixedFromTenthToTwoBillion) {
  const RealCase cases[] = {
      {M_PI, 4, 'g', "3.1416"},
      {1234.5678, 4, 'g', "1234.5678"},
      {1.0 / 3, 4, 'g', "0.3333"},
      {0.1, 4, 'g', "0.1"},
      {0.05, 4, 'g', "5e-2"},
      {0.09999, 4, 'g', "9.999e-2"},
      {1999999999, 4, 'g', "1999999999"},
      {2e9, 4, 'g', "2e9"},
      {1e10, 4, 'g', "1e10"},
      {0, 4, 'g', "0"},
      {-0.0, 4, 'g', "0"},
      {1e-300, 4, 'g', "1e-300"},
      {kMinSubnormal, 4, 'g', "4.9407e-324"},
      {-2.5, 4, 'g', "-2.5"},
      {100, 4, 'g', "100"},
      {123456.789, 4, 'g', "123456.789"},
      {0.25, 1, 'g', "0.3"},
      {1.0000001, 4, 'g', "1"},  // the rest of the fraction is below 1e-6
      {1.9999999, 4, 'g', "2"},  // and above 0.999999
      {1.5, 0, 'g', "2"},
      {5e-5, 2, 'g', "5e-5"},
      {-1.25e-10, 4, 'g', "-1.25e-10"},
      {1.7976931348623157e308, 4, 'g', "1.7977e308"},
  };
  for (const RealCase& c : cases) ExpectReal(c);
}

// 9.99999 with four places rounds to 10.0000 and keeps exponent 0; it is not rewritten as
// 1.0000e1. The next test expects the opposite for doubles that miss a power of ten only by their
// storage error, so a change to the choice of exponent has to satisfy both.
TEST(FormatReal, MantissaRoundingUpToTenKeepsItsExponent) {
  ExpectReal({0.0999999, 4, 'g', "10e-2"});
  ExpectReal({9.99999, 4, 'e', "10.0000e0"});
  ExpectReal({9.96, 1, 'e', "10.0e0"});
}

TEST(FormatReal, ExponentOfTheShownMantissaNearPowersOfTen) {
  // 1e-7 and 1e23 are stored a little below the power of ten; the mantissa
  // shown rounds to 1, so the higher exponent is used.
  ExpectReal({1e-7, 4, 'g', "1e-7"});
  ExpectReal({1e23, 4, 'g', "1e23"});
  // The stored value is 9.9999999999999991611392e22, and plain rounding to 15 places would leave
  // 9.999999999999999. The expected 1e23 agrees with the 'g' table, where a fraction above
  // 0.999999 counts as a whole.
  ExpectReal({1e23, 15, 'g', "1e23"});
  ExpectReal({1e-7, 3, 'e', "1.000e-7"});
  // With all 17 digits the true value below the power of ten shows.
  ExpectReal({1e23, 16, 'e', "9.9999999999999992e22"});
  // 1e-7 needs the 18th digit to tell it from the power of ten; it rounds
  // up to it.
  ExpectReal({1e-7, 16, 'e', "1.0000000000000000e-7"});
  // Exact powers of ten.
  for (int k = 0; k <= 22; ++k) {
    // 10^22 is the last power of ten that a double holds exactly, since 5^22 is below 2^53 and
    // 5^23 is not. That sets the end of the loop.
    ExpectReal({std::pow(10.0, k), 2, 'e', "1.00e" + std::to_string(k)});
  }
}

TEST(FormatReal, DigitsAreThoseOfTheTrueValue) {
  // 2.675 is stored as 2.67499999999999982236431605997495353221893310546875.
  ExpectReal({2.675, 2, 'f', "2.67"});
  // The nearest double is slightly below 1.005, so the third place is really a 4 followed by nines
  // and the value rounds down.
  ExpectReal({1.005, 2, 'f', "1.00"});
  ExpectReal({0.125, 2, 'f', "0.13"});  // exactly half: away from zero
  ExpectReal({-0.125, 2, 'f', "-0.13"});
  ExpectReal({0.1, 20, 'e', "1.00000000000000005551e-1"});
  ExpectReal({1.0 / 3, 30, 'g', "0.333333333333333314829616256247"});
  // The stored value goes on as 0.1000000000000000055..., yet 'g' stops after the 1, just as it
  // reads 1.0000001 as 1. The row above shows that thirty places do appear when the digits are not
  // negligible.
  ExpectReal({0.1, 30, 'g', "0.1"});
  ExpectReal({1e17, 0, 'f', "100000000000000000"});
  ExpectReal({1e18, 0, 'f', "1000000000000000000"});
  // The literal is 2^53 + 1, which no double can hold. It becomes the even neighbour when
  // compiled, and that is the value to print.
  ExpectReal({9007199254740993.0, 0, 'f', "9007199254740992"});
  ExpectReal({kMinSubnormal, 20, 'e', "4.94065645841246544177e-324"});
  ExpectReal({DBL_MAX, 16, 'e', "1.7976931348623157e308"});
}

// 'n' uses exponents that are multiples of three, so 1e-4 becomes 100e-6. 'P' puts a prefix after
// a space in place of the exponent, and the space stays when no prefix applies, as in "1.0 ".
// Outside the prefixes the exponent returns: 1e25 is still 10.000 Y, but 1e27 and 1e-25, whose
// exponent would be -27, are written with e.
TEST(FormatReal, EngineeringAndSiPrefixForms) {
  const RealCase cases[] = {
      {1.5, 3, 'e', "1.500e0"},
      {0, 3, 'e', "0.000e0"},
      {-12345.678, 2, 'e', "-1.23e4"},
      {1e100, 0, 'e', "1e100"},
      {kMinSubnormal, 2, 'e', "4.94e-324"},
      {1.5e-10, 1, 'e', "1.5E-10", {.upper = true}},
      {12345, 3, 'n', "12.345e3"},
      {0.0123, 2, 'n', "12.30e-3"},
      {1, 1, 'n', "1.0e0"},
      {1e-4, 0, 'n', "100e-6"},
      {-4.7e7, 1, 'n', "-47.0e6"},
      {12345, 3, 'P', "12.345 k"},
      {0.000123, 3, 'P', "123.000 u"},
      {0.001, 3, 'P', "1.000 m"},
      {1e25, 3, 'P', "10.000 Y"},
      {1e-25, 3, 'P', "100.000e-27"},
      {1e-25, 3, 'P', "100.000e-27", {.upper = true}},  // upper case goes with the prefix form
      {0, 3, 'P', "0.000 "},
      {1, 1, 'P', "1.0 "},
      {4.7e6, 1, 'P', "4.7 M"},
      {2.2e-12, 1, 'P', "2.2 p"},
      {-3.3e-9, 1, 'P', "-3.3 n"},
      {1e27, 0, 'P', "1e27"},
      {1e24, 0, 'P', "1 Y"},
      {1e-24, 0, 'P', "1 y"},
  };
  for (const RealCase& c : cases) ExpectReal(c);
}

// 'k' takes the shorter text: 12e3 has four characters against five for 12000. 'K' holds on to
// fixed notation when the gain is one character, so it keeps 12000 and 0.001, but it gives way for
// 1e5, which saves three. The mantissa may have more than three digits before the exponent,
// because 12345e-9 is shorter than 12.345e-6.
TEST(FormatReal, KAndUpperKChooseTheShortestNotation) {
  const RealCase cases[] = {
      {100, 4, 'k', "100"},
      {0.5, 4, 'k', "0.5"},
      {0.001, 4, 'k', "1e-3"},
      {0.001, 4, 'K', "0.001"},
      {12000, 4, 'k', "12e3"},
      {12000, 4, 'K', "12000"},
      {1234567, 4, 'k', "1234567"},
      {1.2345e-5, 4, 'k', "12345e-9"},
      {1.2345e-5, 4, 'K', "12345e-9"},
      {0.25, 3, 'k', "0.25"},
      {1.5e10, 3, 'k', "15e9"},
      {9.99999, 4, 'k', "10"},  // the mantissa rounds to ten: fixed notation
      {0, 3, 'K', "0"},
      {-2.5, 3, 'K', "-2.5"},
      {1e6, 1, 'K', "1e6"},
      {1e5, 1, 'K', "1e5"},
      {1000, 1, 'K', "1000"},
      {1000, 1, 'k', "1e3"},
      {1e-6, 3, 'K', "1e-6"},
      {3.14159, 1, 'K', "3.1"},
      {12000, 4, 'k', "12E3", {.upper = true}},
  };
  for (const RealCase& c : cases) ExpectReal(c);
}

// The limit includes 1e18 itself; 1.5e18 already gets an exponent. There is no limit at the small
// end, so 1e-300 becomes 0.0000. The sign survives rounding to zero, as -0.000 shows, unlike the
// negative zero under 'g'.
TEST(FormatReal, FixedNotationUpToTenToTheEighteen) {
  const RealCase cases[] = {
      {1e18, 4, 'f', "1000000000000000000.0000"},
      {1.5e18, 4, 'f', "1.5000e18"},
      {2.5, 0, 'f', "3"},
      {1, 2, 'f', "1.00"},
      {-0.0004, 3, 'f', "-0.000"},
      {1e-300, 4, 'f', "0.0000"},
      {123.456, 1, 'f', "123.5"},
      {0.05, 1, 'f', "0.1"},
      {3e9, 1, 'f', "3000000000.0"},
  };
  for (const RealCase& c : cases) ExpectReal(c);
}

// A letter without a form of its own ignores the precision, so 2.5 with 4 gives 3. The rows agree
// with 'g' on when an exponent appears: 0.05 and 3e10 get one.
TEST(FormatReal, OtherLettersRoundToAWholeNumberOrMantissa) {
  ExpectReal({2.5, 4, 'q', "3"});
  ExpectReal({0.05, 4, 'q', "5e-2"});
  ExpectReal({1234.5, 4, 'q', "1235.", {.alt = true}});
  ExpectReal({3e10, 4, 'q', "3e10"});
  ExpectReal({0.96, 2, 'q', "1"});
}

// Zeros go after a plus or minus sign but before the blank that stands for a plus, which gives
// "000 3.00". Left alignment overrides zero fill, and plus overrides space. Infinities and NaN are
// padded with blanks even when zero fill is set, and NaN takes no sign.
TEST(FormatReal, FlagsAndFields) {
  const RealCase cases[] = {
      {5, 0, 'g', "5.", {.alt = true}},
      {1, 0, 'e', "1.e0", {.alt = true}},
      {3, 2, 'f', "+0003.00", {.width = 8, .plus = true, .zero = true}},
      {-3, 2, 'f', "-0003.00", {.width = 8, .zero = true}},
      {3, 2, 'f', "000 3.00", {.width = 8, .space = true, .zero = true}},
      {3, 2, 'f', "3.00    ", {.width = 8, .left = true}},
      {3, 2, 'f', "    3.00", {.width = 8}},
      {-3, 2, 'f', "-3.00   ", {.width = 8, .left = true, .zero = true}},
      {1.5, 1, 'e', "0001.5e0", {.width = 8, .zero = true}},
      {3, 2, 'f', "+3.00", {.plus = true, .space = true}},
      {3, 2, 'f', " 3.00", {.space = true}},
      {12345, 3, 'f', "12345.000", {.width = 4}},
      {kInf, 2, 'g', "   inf", {.width = 6}},
      {kInf, 2, 'g', "+Inf", {.upper = true, .plus = true}},
      {kInf, 2, 'g', " inf", {.space = true}},
      {kNaN, 2, 'g', "NaN", {.upper = true}},
      {kNaN, 2, 'g', "nan", {.plus = true}},
      {-kInf, 2, 'g', "-inf"},
      {-kInf, 2, 'g', "-inf  ", {.width = 6, .left = true}},
      {kNaN, 2, 'f', "  nan", {.width = 5, .zero = true}},
  };
  for (const RealCase& c : cases) ExpectReal(c);
}

TEST(FormatReal, CutsToItsBufferAndSaysSo) {
  // Text and completeness are expected separately, because a cut can leave something that reads as
  // a valid number: 123456 in five bytes gives "123".
  struct CutCase {
    double x;
    int precision;
    char conversion;
    int capacity;
    std::string expected;
    bool complete;
    Flags flags = {};
  };
  const CutCase cases[] = {
      {12345.678, 2, 'e', 8, "1.23e4", true},
      {12345.678, 2, 'e', 7, "1.23e4", true},  // the last byte stays for the terminator
      {12345.678, 2, 'e', 6, "x", false},
      {123456, 4, 'g', 5, "123", false},  // digits that do not fit end the number
      {12345, 3, 'P', 9, "12.345 k", true},
      {12345, 3, 'P', 8, "12.e3", false},  // no room for the prefix: an exponent squeezed in
      {1.2345, 3, 'e', 7, "1.e0", false},
      {3, 2, 'f', 11, "    3.00", true, {.width = 8}},
      {3, 2, 'f', 10, "3.00", false, {.width = 8}},  // a field that does not fit stays unfilled
      {3, 2, 'f', 6, "3.00 ", false, {.width = 8, .left = true}},
      {kInf, 0, 'g', 3, "in", false},
      {kInf, 0, 'g', 4, "inf", true},
      {5, 0, 'g', 3, "5", true},
      {5, 0, 'g', 2, "", false},  // a digit keeps two bytes free
      {0, 0, 'g', 2, "0", true},
      {5, 0, 'g', 1, "", false},
      {5, 0, 'g', 0, "", false},
      {-5, 0, 'g', 2, "-", false},
  };
  for (const CutCase& c : cases) {
    Written w = Real(c.x, c.precision, c.conversion, c.flags, c.capacity);
    EXPECT_EQ(w.text, c.expected) << c.x << " capacity " << c.capacity;
    EXPECT_EQ(w.complete, c.complete) << c.x << " capacity " << c.capacity;
  }
}

TEST(FormatReal, SqueezedExponentNeverTakesTheTerminatorsByte) {
  // A three-digit negative exponent needs five bytes; the mantissa gives way
  // far enough to leave the last byte free.
  Written w = Real(1.5e-100, 3, 'e', {}, 10);
  // Nine bytes are usable here: four for 1.50 and five for e-100. The whole text has ten
  // characters and so needs the capacity of 11 that is tried next.
  EXPECT_EQ(w.text, "1.50e-100");
  EXPECT_FALSE(w.complete);
  w = Real(1.5e-100, 3, 'e', {}, 11);
  EXPECT_EQ(w.text, "1.500e-100");
  EXPECT_TRUE(w.complete);
}

TEST(FormatReal, CutNeverReachesIntoEarlierText) {
  // The decimal point that the cut keeps is looked for in this number only.
  Written w = Real(12345, 0, 'e', {}, 6, "a.b");
  // The earlier text takes three of the five usable bytes, and 1e4 needs three more. The point in
  // "a.b" must not be taken for this number's own, or the cut would eat into it.
  EXPECT_EQ(w.text, "x");
  EXPECT_FALSE(w.complete);
  w = Real(1.5e-100, 0, 'e', {}, 15, "a.bcdefgh");
  EXPECT_EQ(w.text, "x");
  w = Real(1.5e-100, 0, 'e', {}, 16, "a.bcdefgh");
  // The nine earlier characters leave six of the 15 usable bytes, exactly enough for 2e-100. One
  // byte less, as above, leaves the x.
  EXPECT_EQ(w.text, "2e-100");
  EXPECT_TRUE(w.complete);
  // Zero fill moves only this number's text.
  w = Real(-3, 0, 'f', {.width = 4, .zero = true}, 64, "+1,");
  // The plus in the earlier text must not be mistaken for this number's sign, and the width of 4
  // counts from where the number starts.
  EXPECT_EQ(w.text, "-003");
}

// At position 7 of 8 just the terminator's byte is left, and -1 is not a position at all. Both
// must leave the position and the buffer as they were. The calls are direct because FormatInto
// takes the start from the length of the earlier text and cannot pass -1.
TEST(FormatReal, RefusesAPositionWithoutRoom) {
  std::vector<char> buf(8, kCanary);
  int pos = 7;
  EXPECT_FALSE(
      FormatReal(buf.data(), &pos, 1, 0, 'g', 0, false, false, false, false, false, false, 8));
  EXPECT_EQ(pos, 7);
  pos = -1;
  EXPECT_FALSE(
      FormatReal(buf.data(), &pos, 1, 0, 'g', 0, false, false, false, false, false, false, 8));
  EXPECT_EQ(pos, -1);
  for (char c : buf) EXPECT_EQ(c, kCanary);
}

// The work has to be bounded by the buffer and not by the number asked for, or two billion digits
// or blanks would be produced for 64 bytes. The double nearest 1/3 is a multiple of 2^-54, so its
// expansion ends after 54 places. Six zeros follow, and the digits stop at 62 characters because a
// digit keeps two bytes free.
TEST(FormatReal, HugePrecisionsAndWidthsStayBounded) {
  Written w = Real(1.0 / 3, 2000000000, 'f', {}, 64);
  // The whole expansion of the double, then zeros up to the buffer's end.
  EXPECT_EQ(w.text, "0.333333333333333314829616256247390992939472198486328125000000");
  EXPECT_FALSE(w.complete);
  w = Real(kMinSubnormal, 2000000000, 'k', {}, 64);
  EXPECT_FALSE(w.complete);
  w = Real(2.5, 1, 'g', {.width = 2000000000}, 64);
  EXPECT_EQ(w.text, "2.5");
  EXPECT_FALSE(w.complete);
  w = Real(2.5, 1, 'g', {.width = 2000000000, .left = true}, 64);
  // Blanks after a number can simply run up to the terminator's byte, here 3 + 60 = 63 characters.
  // Right alignment would have to move the number, so a field that does not fit leaves it in
  // place, as in the case above.
  EXPECT_EQ(w.text, "2.5" + std::string(60, ' '));
}

// In every buffer size, for every conversion and flag set: the contract that
// FormatInto checks holds, a complete answer means the whole text, and an
// incomplete one a text that differs from it.
TEST(FormatReal, EveryCapacityKeepsTheContract) {
  std::mt19937_64 random(7);
  std::vector<double> values = {
      0,         -0.0,    1,         -1,    0.1,     1e-7,          1e23,
      12345.678, 9.99999, 0.0999999, 1e300, -1e-300, kMinSubnormal, DBL_MAX,
      kInf,      -kInf,   kNaN,      2e9,   1e18};
  for (int k = 0; k < 40; ++k) {
    // Random bits spread the values over the whole range of exponents, where a uniform
    // distribution would give hardly any tiny ones. About one pattern in 2048 is an infinity or
    // NaN and is dropped; those are in the list already.
    uint64_t bits = random();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (std::isfinite(x)) values.push_back(x);
  }
  const char conversions[] = {'e', 'f', 'g', 'n', 'k', 'K', 'P', 'q'};
  const Flags flagSets[] = {
      {}, {.width = 12, .plus = true, .zero = true}, {.width = 14, .left = true, .alt = true}};
  for (double x : values) {
    for (char conversion : conversions) {
      for (int precision : {0, 3, 16}) {
        for (const Flags& flags : flagSets) {
          // The default 256 bytes are enough for the reference text: 'f' leaves fixed notation
          // above 1e18, so even there it has at most 19 digits, a sign, a point and 16 places.
          std::string full = Real(x, precision, conversion, flags).text;
          // At 3 the earlier "ab" leaves just the terminator's byte. The full text with "ab" and
          // the terminator takes its size plus 3, so the loop ends with one byte to spare.
          for (int capacity = 3; capacity <= static_cast<int>(full.size()) + 4; ++capacity) {
            Written w = Real(x, precision, conversion, flags, capacity, "ab");
            if (w.complete) {
              EXPECT_EQ(w.text, full) << x << " '" << conversion << "' capacity " << capacity;
            } else {
              // An incomplete answer with the whole text would report a loss that did not happen.
              EXPECT_NE(w.text, full) << x << " '" << conversion << "' capacity " << capacity;
            }
          }
        }
      }
    }
  }
}

// The digits of 'e' with 16 places are the true ones, rounded half up: the
// reference rounds the C library's exact expansion of the double.
std::string SeventeenDigitsHalfUp(double x) {
  char exact[900];
  // A double has at most 767 significant digits, so 800 places show its exact value and the
  // library has nothing to round. The longest result, with an exponent such as e-324, takes 807
  // characters and fits the array.
  std::snprintf(exact, sizeof exact, "%.800e", std::fabs(x));
  std::string text = exact;
  size_t e = text.find('e');
  // Going through an integer drops the plus sign and the leading zeros of the library's exponent:
  // e+07 becomes e7, the form the formatter writes.
  int exponent = std::stoi(text.substr(e + 1));
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);  // 801 digits
  std::string kept = digits.substr(0, 17);
  // The 18th digit alone decides. As the digits are exact, a 5 there means at least half, whatever
  // follows, and half goes up.
  if (digits[17] >= '5') {
    // The carry turns nines at the end into zeros until it meets a digit that can grow, so
    // 1.99...9 becomes 2.00...0.
    int k = 16;
    for (; k >= 0 && kept[k] == '9'; --k) kept[k] = '0';
    if (k < 0) return "";  // a carry into a new digit: not compared
    ++kept[k];
  }
  if (x == 0) exponent = 0;
  return std::string(x < 0 ? "-" : "") + kept.substr(0, 1) + "." + kept.substr(1) + "e" +
         std::to_string(exponent);
}

TEST(FormatReal, SeventeenDigitsAreTheTrueOnesRoundedHalfUp) {
  // Tests the reference itself on a tie first. The fraction .03125 is 2^-5, so the value is exact:
  // its 18 digits end in 125, and half up makes the last two kept digits 13 where rounding to even
  // would keep 12.
  EXPECT_EQ(SeventeenDigitsHalfUp(1735883828895.03125), "1.7358838288950313e12");
  EXPECT_EQ(Real(1735883828895.03125, 16, 'e').text, "1.7358838288950313e12");  // a tie
  std::mt19937_64 random(11);
  for (int k = 0; k < 20000; ++k) {
    uint64_t bits = random();
    // The mask clears the eleven exponent bits and keeps the sign and fraction. Plain random bits
    // would give a subnormal about once in 2048 draws; this makes it every fourth.
    if (k % 4 == 0) bits &= 0x800FFFFFFFFFFFFFull;  // subnormals
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) continue;
    std::string expected = SeventeenDigitsHalfUp(x);
    if (expected.empty()) continue;
    // The hexadecimal form in the message identifies the double exactly, so a failing value can be
    // tried again alone.
    ASSERT_EQ(Real(x, 16, 'e').text, expected) << std::hexfloat << x;
  }
}

// The digits read from the window of one product (most values from 0.01 to
// 1e37) against those of the long division: every digit down to 60 places
// below the lead, whether anything lies below each place, and the lead, for
// values across and just outside the window's range, exact short
// expansions, whole numbers and wrong lead estimates.
TEST(DecimalExpansion, WindowDigitsAreThoseOfTheDivision) {
  std::vector<double> values = {0.5,    0.1,  0.25, 1,     7,     10,         123.456, 0.011,
                                1e-2,   9.99e-3, 2e9,  1e15,  4503599627370496.5, 9007199254740993.0,
                                1e22,   1e23, 3e36, 9.9e36, 1e37, 1e38,       0.3,     1.0 / 3};
  std::mt19937_64 random(5);
  // Powers from 1e-4 to 1e40 reach past both ends of the window's range, so the switch between the
  // two methods is covered too.
  std::uniform_real_distribution<double> exponent(-4, 40);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int k = 0; k < 4000; ++k) values.push_back(std::pow(10.0, exponent(random)));
  for (int k = 0; k < 2000; ++k) values.push_back(unit(random));
  // Dividing a whole number by 2^10 is exact and leaves at most ten decimal places. Below the last
  // of them AnyNonZeroBelow has to turn false.
  for (int k = 0; k < 500; ++k) values.push_back(std::floor(unit(random) * 1e12) / 1024);
  for (double x : values) {
    const int estimate = static_cast<int>(std::floor(std::log10(x)));
    // The estimate is tried one too low, as computed and one too high, and both methods must
    // arrive at the same lead each time.
    for (int shift = -1; shift <= 1; ++shift) {
      DecimalExpansion window(x, estimate + shift);
      // Passing false asks for the long division, which serves as the reference.
      DecimalExpansion division(x, estimate + shift, false);
      ASSERT_EQ(window.LeadPlace(), division.LeadPlace()) << std::hexfloat << x;
      const int lead = division.LeadPlace();
      // The loop starts one place above the lead, so reading just outside the number is compared
      // as well. The leads were matched first, which makes the places mean the same in both
      // objects.
      for (int place = lead + 1; place >= lead - 60; --place) {
        ASSERT_EQ(window.DigitAt(place), division.DigitAt(place))
            << std::hexfloat << x << " at " << place;
        ASSERT_EQ(window.AnyNonZeroBelow(place), division.AnyNonZeroBelow(place))
            << std::hexfloat << x << " below " << place;
      }
    }
  }
}

// --- FormatComplex ------------------------------------------------------

Written FormattedComplex(double re, double im, int precision, char conversion, int width, bool left,
                         bool upper = false, char letter = 'j', int capacity = 256) {
  return FormatInto(
      [&](char* buf, int* pos, int cap) {
        return FormatComplex(buf, pos, re, im, precision, conversion, width, left, upper, letter,
                             false, false, false, cap);
      },
      capacity);
}

// The imaginary part carries its sign, with a blank before it unless left alignment is set. It is
// left out when adding it would not change the value: neighbouring doubles near 1e20 are 16384
// apart, so 1 is lost there. A NaN real part also stands alone, while a NaN imaginary part is
// shown. The letter 'x' is replaced by i.
TEST(FormatComplex, WritesTheImaginaryPartWhenItChangesTheValue) {
  EXPECT_EQ(FormattedComplex(1, 2, 4, 'g', 0, false).text, "1 +2j");
  EXPECT_EQ(FormattedComplex(1, 2, 4, 'g', 0, true).text, "1+2j");
  EXPECT_EQ(FormattedComplex(1, -2.5, 4, 'g', 0, false).text, "1 -2.5j");
  EXPECT_EQ(FormattedComplex(1, 0, 4, 'g', 0, false).text, "1");
  EXPECT_EQ(FormattedComplex(1e20, 1, 4, 'g', 0, false).text, "1e20");
  EXPECT_EQ(FormattedComplex(1, kNaN, 4, 'g', 0, false).text, "1 +nanj");
  EXPECT_EQ(FormattedComplex(kNaN, 1, 4, 'g', 0, false).text, "nan");
  EXPECT_EQ(FormattedComplex(1, 2, 4, 'g', 0, false, true, 'i').text, "1 +2I");
  EXPECT_EQ(FormattedComplex(1, 2, 4, 'g', 0, false, false, 'x').text, "1 +2i");
  EXPECT_EQ(FormattedComplex(1.5, -2, 1, 'e', 0, true).text, "1.5e0-2.0e0j");
}

// The rows fit a width that is reduced by two and then halved, with an odd place going to the
// imaginary part: 10 gives 4 and 4, 9 gives 3 and 4. The blank, the sign and the letter are added
// to that. A real number alone keeps its half, two places for a width of 6, and blanks fill the
// rest.
TEST(FormatComplex, SharesTheFieldBetweenTheParts) {
  EXPECT_EQ(FormattedComplex(1, 2, 4, 'g', 10, false).text, "   1 +   2j");
  EXPECT_EQ(FormattedComplex(1, 2, 4, 'g', 9, false).text, "  1 +   2j");
  EXPECT_EQ(FormattedComplex(1, 0, 4, 'g', 6, false).text, " 1    ");
  EXPECT_EQ(FormattedComplex(1, 0, 4, 'g', 6, true).text, "1     ");
}

TEST(FormatComplex, CutsToItsBuffer) {
  Written w = FormattedComplex(1, 2, 4, 'g', 0, false, false, 'j', 7);
  EXPECT_EQ(w.text, "1 +2j");
  EXPECT_TRUE(w.complete);
  w = FormattedComplex(1, 2, 4, 'g', 0, false, false, 'j', 6);
  EXPECT_EQ(w.text, "1 +j");  // no room left for the imaginary digits
  EXPECT_FALSE(w.complete);
  w = FormattedComplex(1, 2, 4, 'g', 0, false, false, 'j', 4);
  EXPECT_EQ(w.text, "1");  // nor for the imaginary part
  EXPECT_FALSE(w.complete);
  // Starts at 0 so that FormatInto's checks also run where neither part can be written. The text
  // is compared when the answer claims to be complete.
  for (int capacity = 0; capacity < 40; ++capacity) {
    Written cut = FormattedComplex(-1.25e-100, 3.5e200, 4, 'e', 7, false, false, 'j', capacity);
    if (cut.complete) {
      EXPECT_EQ(cut.text, FormattedComplex(-1.25e-100, 3.5e200, 4, 'e', 7, false).text);
    }
  }
}

// --- FormatNumberByFormat and FormatDoubleByConversion ------------------

Written ByFormat(double x, const std::string& format, int defaultPrecision = 3,
                 int capacity = 256) {
  return FormatInto(
      [&](char* buf, int* pos, int cap) {
        // The format's end is given by its length here. The test with hostile numbers passes -1
        // instead, which makes the terminating NUL the end.
        return FormatNumberByFormat(buf, pos, x, format.data(), static_cast<int>(format.size()),
                                    defaultPrecision, cap);
      },
      capacity);
}

// Each conversion in a format receives the same number, so "%g/%g" gives 2/2. Integer letters cut
// toward zero, -3.7 to -3, and keep the low 32 bits, so 2^32 + 5 prints as 5; NaN and values
// beyond 64 bits print as 0. An unknown letter or an unfinished conversion writes nothing and
// still counts as complete. Where the format gives no precision the default of 3 applies, as in
// 1.500E0.
TEST(FormatNumberByFormat, ReplacesEveryConversionByTheNumber) {
  struct Case {
    double x;
    std::string format;
    std::string expected;
  };
  const Case cases[] = {
      {2.5, "%5.1f%%", "  2.5%"},
      {3.7, "%d", "3"},
      {-3.7, "%i", "-3"},
      {255, "%x", "ff"},
      {255, "%X", "FF"},
      {255, "%#x", "ff"},
      {8, "%o", "10"},
      {-1, "%u", "4294967295"},
      {1e30, "%d", "0"},  // out of the 64-bit range
      {kNaN, "%d", "0"},
      {4294967296.0 + 5, "%d", "5"},
      {1, "%s", ""},
      {0.5, "x=%g", "x=0.5"},
      {1234, "%+.2e", "+1.23e3"},
      {42, "%5d", "   42"},
      {42, "%-5d|", "42   |"},
      {42, "%05d", "   42"},
      {7, "%.3d", "007"},
      {0, "%.0d", ""},
      {1e-3, "%p", "1.000 m"},
      {1e-3, "%P", "1.000 m"},
      {12000, "%K", "12E3"},
      {12000, "%k", "12e3"},
      {3, "%08.2f", "00003.00"},
      {3, "% -+#8.0f|", "+3.     |"},
      {2, "%g/%g", "2/2"},
      {1, "abc%gdef", "abc1def"},
      {1, "100%", "100"},
      {1, "%5", ""},
      {1, "%5.", ""},
      {1.5, "%.10g", "1.5"},
      {1.5, "%E", "1.500E0"},
      {1.5, "%@", ""},
      {1.5, "%%%%", "%%"},
  };
  for (const Case& c : cases) {
    Written w = ByFormat(c.x, c.format, 3);
    EXPECT_EQ(w.text, c.expected) << "'" << c.format << "' with " << c.x;
    EXPECT_TRUE(w.complete) << c.format;
  }
}

TEST(FormatNumberByFormat, TakesANulTerminatedFormatAndHostileNumbers) {
  char buf[64];
  int pos = 0;
  EXPECT_TRUE(FormatNumberByFormat(buf, &pos, 2.5, "[%g]", -1, 3, 64));
  EXPECT_EQ(std::string(buf, pos), "[2.5]");
  // Widths and precisions far beyond the buffer neither overflow nor hang.
  Written w = ByFormat(2.5, "%99999999999999999999.99999999999999999f", 3, 64);
  EXPECT_FALSE(w.complete);
  w = ByFormat(2.5, "%.2147483647f|%.2147483647d|%2147483647x", 3, 64);
  EXPECT_FALSE(w.complete);
  w = ByFormat(2.5, "ab%-2000000000gcd", 3, 16);
  // The minus is the left-alignment flag, so the blanks follow the number: 2 + 3 + 10 makes the 15
  // characters that 16 bytes allow.
  EXPECT_EQ(w.text, "ab2.5" + std::string(10, ' '));
  EXPECT_FALSE(w.complete);
}

TEST(FormatNumberByFormat, StopsAtTheBufferEnd) {
  // The number is cut where its digits stop; ordinary text goes on while
  // there is room.
  Written w = ByFormat(3.25, "value %g units", 3, 10);
  // Of the nine usable bytes "value " takes six and "3." two. The digit 2 would leave one byte
  // where a digit keeps two free, so the number ends there, and the blank before "units" takes the
  // ninth byte.
  EXPECT_EQ(w.text, "value 3. ");
  EXPECT_FALSE(w.complete);
  for (int capacity = 0; capacity < 30; ++capacity) {
    Written cut = ByFormat(-12.5, "a%+08.3e|%-6x|%5.2P", 3, capacity);
    if (cut.complete) {
      EXPECT_EQ(cut.text, ByFormat(-12.5, "a%+08.3e|%-6x|%5.2P").text);
    }
  }
}

// No upper-case flag is passed on: the conversion letter's own case decides, so setting
// Flags::upper has no effect here.
Written ByConversion(double x, int precision, char conversion, Flags f = {}, int capacity = 256) {
  return FormatInto(
      [&](char* buf, int* pos, int cap) {
        return FormatDoubleByConversion(buf, pos, x, precision, conversion, f.width, f.left, f.plus,
                                        f.space, f.zero, f.alt, cap);
      },
      capacity);
}

TEST(FormatDoubleByConversion, AppliesOnePrintfLetter) {
  struct Case {
    double x;
    int precision;
    char conversion;
    std::string expected;
    Flags flags = {};
  };
  const Case cases[] = {
      {3.7, 0, 'd', "4"},
      {3.5, 0, 'i', "4"},
      {-3.5, 0, 'd', "-3"},
      {-3.7, 0, 'd', "-4"},
      {5, 0, 'd', "0005", {.width = 4, .zero = true}},
      {5, 0, 'd', "   5", {.width = 4}},
      {-1, 0, 'x', "ffffffff"},
      {255, 0, 'X', "FF"},
      {8, 0, 'o', "10"},
      {4294967296.0 + 255, 0, 'x', "ff"},
      {1e20, 0, 'x', "63100000"},  // 1e20 mod 2^32
      {-4294967297.0, 0, 'x', "ffffffff"},
      {kNaN, 2, 'd', "nan"},
      {kInf, 2, 'x', "inf"},
      {-kInf, 2, 'o', "-inf"},
      {1.5, 2, 'E', "1.50E0"},
      {1e10, 2, 'G', "1E10"},
      {1.5, 2, 'F', "1.50"},
      {12345, 1, 'N', "12.3E3"},
      {12000, 4, 'K', "12000"},
      {12000, 4, 'k', "12e3"},
      {12345, 3, 'P', "12.345 k"},
      {1.5, 2, 'q', ""},
      {1.5, 2, 'p', ""},
  };
  for (const Case& c : cases) {
    Written w = ByConversion(c.x, c.precision, c.conversion, c.flags);
    EXPECT_EQ(w.text, c.expected) << c.x << " '" << c.conversion << "'";
    EXPECT_TRUE(w.complete);
  }
}

// --- Integers -------------------------------------------------------------

TEST(FormatIntegers, Decimal) {
  auto dec32 = [](int32_t v, bool isUnsigned, int width, bool left, bool plus, bool space,
                  int minDigits) {
    return FormatInto([&](char* buf, int* pos, int cap) {
      return FormatInt32Decimal(buf, pos, v, isUnsigned, width, left, plus, space, minDigits, cap);
    });
  };
  EXPECT_EQ(dec32(-5, false, 4, false, false, false, 1).text, "  -5");
  // The minimum counts digits without the sign, so three digits make four characters.
  EXPECT_EQ(dec32(-5, false, 0, false, false, false, 3).text, "-005");
  EXPECT_EQ(dec32(0, false, 0, false, false, false, 0).text, "");
  // Zero with a minimum of no digits has no text, but its field is still filled.
  EXPECT_EQ(dec32(0, false, 3, false, false, false, 0).text, "   ");
  EXPECT_EQ(dec32(0, false, 0, false, false, false, 1).text, "0");
  // The magnitude 2147483648 does not fit in an int32_t, so it cannot be had by negating the value
  // in its own type.
  EXPECT_EQ(dec32(INT32_MIN, false, 0, false, false, false, 1).text, "-2147483648");
  EXPECT_EQ(dec32(-1, true, 0, false, false, false, 1).text, "4294967295");
  EXPECT_EQ(dec32(5, false, 0, false, true, false, 1).text, "+5");
  EXPECT_EQ(dec32(5, false, 0, false, false, true, 1).text, " 5");
  EXPECT_EQ(dec32(5, false, 0, false, true, true, 1).text, "+5");
  // The bits are read as unsigned, 2^32 - 5, and the plus flag still applies.
  EXPECT_EQ(dec32(-5, true, 0, false, true, false, 1).text, "+4294967291");
  EXPECT_EQ(dec32(42, false, 5, true, false, false, 1).text, "42   ");
  EXPECT_EQ(dec32(42, false, 5, false, false, false, 4).text, " 0042");
  EXPECT_EQ(dec32(42, false, 5, true, true, false, 3).text, "+042 ");

  auto dec64 = [](int64_t v, bool isUnsigned) {
    return FormatInto([&](char* buf, int* pos, int cap) {
      return FormatInt64Decimal(buf, pos, v, isUnsigned, 0, false, false, false, 1, cap);
    });
  };
  EXPECT_EQ(dec64(INT64_MIN, false).text, "-9223372036854775808");
  EXPECT_EQ(dec64(INT64_MAX, false).text, "9223372036854775807");
  EXPECT_EQ(dec64(-1, true).text, "18446744073709551615");
}

TEST(FormatIntegers, HexOctalAndBinary) {
  auto hex = [](uint64_t v, int width, bool left, bool upper, bool prefix, int minDigits) {
    return FormatInto([&](char* buf, int* pos, int cap) {
             return FormatInt64Hex(buf, pos, v, width, left, upper, prefix, minDigits, cap);
           })
        .text;
  };
  EXPECT_EQ(hex(255, 0, false, false, false, 1), "ff");
  EXPECT_EQ(hex(255, 0, false, true, false, 1), "FF");
  // Upper case changes the digits but not the prefix, which stays 0x. Zero, in the next row, gets
  // no prefix.
  EXPECT_EQ(hex(255, 0, false, true, true, 1), "0xFF");
  EXPECT_EQ(hex(0, 0, false, false, true, 1), "0");
  EXPECT_EQ(hex(0, 0, false, false, true, 0), "");
  EXPECT_EQ(hex(255, 6, false, false, true, 1), "  0xff");
  EXPECT_EQ(hex(255, 6, true, false, true, 1), "0xff  ");
  EXPECT_EQ(hex(1, 0, false, false, true, 4), "0x0001");
  EXPECT_EQ(hex(UINT64_MAX, 0, false, false, false, 1), "ffffffffffffffff");
  EXPECT_EQ(FormatInto([](char* buf, int* pos, int cap) {
              return FormatInt32Hex(buf, pos, 0xDEADBEEF, 10, false, false, false, 1, cap);
            }).text,
            "  deadbeef");

  auto oct = [](uint64_t v, int width, bool left, bool prefix, int minDigits) {
    return FormatInto([&](char* buf, int* pos, int cap) {
             return FormatInt64Octal(buf, pos, v, width, left, prefix, minDigits, cap);
           })
        .text;
  };
  EXPECT_EQ(FormatInto([](char* buf, int* pos, int cap) {
              return FormatInt32Octal(buf, pos, 2147483648u, 0, false, false, 1, cap);
            }).text,
            "20000000000");
  // The octal prefix is made of zeros, and in the four rows from here their number is the digit
  // count less the minimum: 8 has two digits, so a minimum of 1 gives one zero and 0 gives two,
  // while 7 gets none and one.
  EXPECT_EQ(oct(8, 0, false, true, 1), "010");
  EXPECT_EQ(oct(7, 0, false, true, 1), "7");
  EXPECT_EQ(oct(7, 0, false, true, 0), "07");
  EXPECT_EQ(oct(8, 0, false, true, 0), "0010");
  EXPECT_EQ(oct(0, 0, false, true, 1), "0");
  EXPECT_EQ(oct(0, 0, false, true, 0), "");
  EXPECT_EQ(oct(8, 5, false, true, 1), "   010");  // the prefix is not counted
  EXPECT_EQ(oct(8, 5, true, true, 1), "010  ");
  EXPECT_EQ(oct(8, 5, true, false, 1), "10   ");
  // Each octal digit holds three bits, and 64 is 21 * 3 + 1, so a lone 1 leads 21 sevens.
  EXPECT_EQ(oct(UINT64_MAX, 0, false, false, 1), "1777777777777777777777");

  auto bin = [](uint64_t v, int width, bool left, bool prefix, int minDigits) {
    return FormatInto([&](char* buf, int* pos, int cap) {
             return FormatInt64Binary(buf, pos, v, width, left, prefix, minDigits, cap);
           })
        .text;
  };
  EXPECT_EQ(bin(uint64_t{1} << 63, 0, false, false, 1), "1" + std::string(63, '0'));
  EXPECT_EQ(bin(5, 0, false, true, 1), "0b101");
  EXPECT_EQ(bin(0, 0, false, true, 1), "0");
  // A minimum of 0 with a prefix adds one zero to the binary digits, while octal, above, adds one
  // for each digit.
  EXPECT_EQ(bin(5, 0, false, true, 0), "0b0101");
  // Here the 0b counts toward the width of 8, unlike the octal prefix in a right-aligned field.
  EXPECT_EQ(bin(5, 8, false, true, 1), "   0b101");
  EXPECT_EQ(bin(5, 8, true, true, 1), "0b101   ");
  EXPECT_EQ(bin(5, 0, false, false, 6), "000101");
  EXPECT_EQ(FormatInto([](char* buf, int* pos, int cap) {
              return FormatInt32Binary(buf, pos, 0xFFFFFFFFu, 0, false, false, 1, cap);
            }).text,
            std::string(32, '1'));
}

TEST(FormatIntegers, CutToTheBufferAndSaySo) {
  Written w = FormatInto(
      [](char* buf, int* pos, int cap) {
        return FormatInt32Decimal(buf, pos, -12345, false, 0, false, false, false, 1, cap);
      },
      4);
  // Integers are written from the leading digit and may use the last byte before the terminator's,
  // so three characters fit in four bytes.
  EXPECT_EQ(w.text, "-12");
  EXPECT_FALSE(w.complete);
  w = FormatInto(
      [](char* buf, int* pos, int cap) {
        return FormatInt64Decimal(buf, pos, INT64_MIN, false, 0, false, false, false, 1, cap);
      },
      21, "x");
  // The full text has 20 characters, and the earlier "x" leaves room for 19, so just the final 8
  // is lost.
  EXPECT_EQ(w.text, "-922337203685477580");
  EXPECT_FALSE(w.complete);
  w = FormatInto(
      [](char* buf, int* pos, int cap) {
        return FormatInt64Binary(buf, pos, UINT64_MAX, 100, false, true, 2000000000, cap);
      },
      50);
  // The minimum of two billion digits is met with zeros from the left, so the buffer is full
  // before the first real digit: 2 + 47 = 49 characters in 50 bytes.
  EXPECT_EQ(w.text, "0b" + std::string(47, '0'));
  EXPECT_FALSE(w.complete);
  w = FormatInto(
      [](char* buf, int* pos, int cap) {
        return FormatInt32Hex(buf, pos, 0xABCDEF, 0, false, false, true, 1, cap);
      },
      9);
  EXPECT_EQ(w.text, "0xabcdef");
  EXPECT_TRUE(w.complete);
}

// The plain decimal writer writes exactly its digits and nothing after them:
// the byte past the count keeps its canary, and the extremes of 64 bits
// (whose magnitude a signed negation cannot hold) come out whole.
TEST(WriteDecimal, WritesTheSignedDigitsAndNoMore) {
  const struct {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {10, "10"},
      {-32768, "-32768"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    // The guard bytes keep out[n] inside the array even when the longest number uses the whole
    // kInt64DecimalLength.
    char out[kInt64DecimalLength + kGuardBytes];
    std::memset(out, kCanary, sizeof out);
    // No terminator is written, so the returned count is what marks the end of the text.
    const int n = WriteDecimal(c.value, out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.text) << c.value;
    EXPECT_LE(n, kInt64DecimalLength);
    EXPECT_EQ(out[n], kCanary) << c.value;
  }
}

}  // namespace
}  // namespace oxe
