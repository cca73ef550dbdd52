#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::kInf;
using test::kMinSubnormal;

uint64_t Bits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double FromBits(uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

struct Parsed {
  bool ok;
  double value;
  int pos;
};

// Parses a heap copy of exactly the text's bytes, so that a read past the
// length is reported by the sanitizer.
Parsed Parse(const std::string& text, int start = 0, int length = -1) {
  std::vector<char> bytes(text.begin(), text.end());
  if (length < 0) length = static_cast<int>(bytes.size());
  Parsed p{false, -12345.0, start};
  p.ok = ParseNumber(bytes.data(), length, &p.pos, &p.value);
  return p;
}

double Value(const std::string& text) {
  Parsed p = Parse(text);
  EXPECT_TRUE(p.ok) << text;
  EXPECT_EQ(p.pos, static_cast<int>(text.size())) << text;
  return p.value;
}

TEST(ParseNumber, ReadsTheSyntaxTheSystemWrites) {
  struct Case {
    std::string text;
    bool ok;
    double value;  // -12345 when untouched
    int end;
  };
  const Case cases[] = {
      {"  -12.5e2x", true, -1250, 9},
      {"abc", false, -12345, 0},
      {".", true, 0, 1},
      {"12e", true, 12, 3},
      {"12e+", true, 12, 4},
      {"12e-", true, 12, 4},
      {"12ex", true, 12, 3},
      {"12E-3", true, 0.012, 5},
      {"+7", true, 7, 2},
      {"\t 3", true, 3, 3},
      {"-", false, -12345, 1},
      {"  ", false, -12345, 2},
      {"", false, -12345, 0},
      {" +-3", false, -12345, 2},
      {"e5", false, -12345, 0},
      {"1.5.3", true, 1.5, 3},
      {"0x10", true, 0, 1},
      {".5", true, 0.5, 2},
      {"5.", true, 5, 2},
      {"00012", true, 12, 5},
      {"0.000", true, 0, 5},
      {"1e400", true, kInf, 5},
      {"-1e400", true, -kInf, 6},
      {"1e-400", true, 0, 6},
      {"1e99999999999999999999", true, kInf, 22},
      {"1e-99999999999999999999", true, 0, 23},
      {"0e99999999999", true, 0, 13},
      {"12 ", true, 12, 2},
      {"3.25e+1 ", true, 32.5, 7},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_EQ(p.ok, c.ok) << "'" << c.text << "'";
    EXPECT_EQ(p.value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(p.pos, c.end) << "'" << c.text << "'";
  }
  EXPECT_TRUE(std::signbit(Value("-.")));
  EXPECT_TRUE(std::signbit(Value("-0")));
  EXPECT_FALSE(std::signbit(Value("0")));
}

// Up to 15 digits without a fraction or an exponent are read as an exact
// integer; the cases on both sides of each of those limits.
TEST(ParseNumber, ShortIntegersAndWhatFollowsThem) {
  struct Case {
    std::string text;
    double value;
    int end;
  };
  const Case cases[] = {
      {"999999999999999", 999999999999999.0, 15},
      {"-999999999999999;", -999999999999999.0, 16},
      {"1234567890123456", 1234567890123456.0, 16},
      {"12345678901234567", 12345678901234568.0, 17},
      {"000000000000000012", 12, 18},
      {"00000000000000", 0, 14},
      {"7.", 7, 2},
      {"7.25", 7.25, 4},
      {"7e2", 700, 3},
      {"7E-1", 0.7, 4},
      {"7e", 7, 2},
      {"7x", 7, 1},
      {"7 8", 7, 1},
      {"+0", 0, 2},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_TRUE(p.ok) << "'" << c.text << "'";
    EXPECT_EQ(p.value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(p.pos, c.end) << "'" << c.text << "'";
  }
  // The digits stop at the length, not at the text's end.
  Parsed cut = Parse("12345.5", 0, 5);
  EXPECT_EQ(cut.value, 12345);
  EXPECT_EQ(cut.pos, 5);
}

TEST(ParseNumber, HonoursLengthStartAndANullPosition) {
  Parsed p = Parse("123456", 0, 3);
  EXPECT_EQ(p.value, 123);
  EXPECT_EQ(p.pos, 3);
  p = Parse("ab12cd", 2);
  EXPECT_EQ(p.value, 12);
  EXPECT_EQ(p.pos, 4);
  p = Parse("1e5", 0, 2);  // the exponent's digits lie beyond the length
  EXPECT_EQ(p.value, 1);
  EXPECT_EQ(p.pos, 2);
  p = Parse("12", -1);
  EXPECT_FALSE(p.ok);

  double result = 0;
  int pos = 0;
  EXPECT_FALSE(ParseNumber("12", -5, &pos, &result));  // no bytes
  EXPECT_EQ(pos, 0);
  EXPECT_TRUE(ParseNumber("42 and more", 11, nullptr, &result));
  EXPECT_EQ(result, 42);
}

TEST(ParseNumber, RoundsToTheNearestDouble) {
  struct Case {
    std::string text;
    double expected;
  };
  const Case cases[] = {
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},  // halfway: to the even mantissa
      {"9007199254740995", 9007199254740996.0},
      {"9007199254740993.0", 9007199254740992.0},  // the same ties, divided by ten
      {"9007199254740995.00", 9007199254740996.0},
      {"9007199254740993.01", 9007199254740994.0},
      {"90071992547409930000000000e-10", 9007199254740992.0},
      {"9007199254740993.00000000000000000000000000000000000001", 9007199254740994.0},
      {"9007199254740992.99999999999999999999999999999999999999", 9007199254740992.0},
      {"2.2250738585072011e-308", FromBits(0x000FFFFFFFFFFFFFull)},
      {"2.2250738585072012e-308", FromBits(0x0010000000000000ull)},
      {"4.9406564584124654e-324", kMinSubnormal},
      {"2.4703282292062327e-324", 0.0},
      {"2.4703282292062328e-324", kMinSubnormal},
      {"1.7976931348623157e308", DBL_MAX},
      {"1.7976931348623158e308", DBL_MAX},
      {"1.7976931348623159e308", kInf},
      {"1e23", 1e23},
      {"8.98846567431158e307", 8.98846567431158e307},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"0.000000000000000000000000000000000000000000001e45", 1.0},
      {"100000000000000000000000000000000000000000000e-44", 1.0},
      {"3.14159265358979323846264338327950288419716939937510582097494459", M_PI},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(Value(c.text)), Bits(c.expected)) << c.text;
  }
}

// The exact decimal expansion of k * 2^-e, always with a point and at least
// one digit after it.
std::string ExactDyadic(uint64_t k, int e) {
  std::vector<int> digits;  // little-endian
  for (uint64_t v = k; v != 0; v /= 10) digits.push_back(static_cast<int>(v % 10));
  // k * 2^-e = (k * 5^e) / 10^e, or k * 2^-e itself when e <= 0.
  for (int left = std::abs(e); left > 0;) {
    int step = std::min(left, e > 0 ? 13 : 30);  // factors below 2^31
    left -= step;
    uint64_t factor = 1;
    for (int i = 0; i < step; ++i) factor *= e > 0 ? 5 : 2;
    uint64_t carry = 0;
    for (int& d : digits) {
      uint64_t product = d * factor + carry;
      d = static_cast<int>(product % 10);
      carry = product / 10;
    }
    for (; carry != 0; carry /= 10) digits.push_back(static_cast<int>(carry % 10));
  }
  int fractionDigits = e > 0 ? e : 0;
  while (static_cast<int>(digits.size()) <= fractionDigits) digits.push_back(0);
  std::string text;
  for (int i = static_cast<int>(digits.size()) - 1; i >= 0; --i) {
    text += static_cast<char>('0' + digits[i]);
    if (i == fractionDigits) text += '.';
  }
  if (fractionDigits == 0) text += '0';
  return text;
}

// One unit less in the last digit.
std::string DecrementLastDigit(std::string text) {
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == '.') continue;
    if (text[i] != '0') {
      --text[i];
      break;
    }
    text[i] = '9';
  }
  return text;
}

TEST(ParseNumber, HalfwayPointsWrittenOutInFullTieToEven) {
  // 2^-1075 lies halfway between 0 and the smallest subnormal; 751 digits.
  std::string half = ExactDyadic(1, 1075);
  EXPECT_EQ(Bits(Value(half)), Bits(0.0));
  EXPECT_EQ(Value(half + "0000000000000000000000000000000000000000000000000001"), kMinSubnormal);
  EXPECT_EQ(Value(ExactDyadic(3, 1075)), 2 * kMinSubnormal);  // 1.5 units: to 2
  EXPECT_EQ(Value(ExactDyadic(5, 1075)), 2 * kMinSubnormal);  // 2.5 units: to 2
  EXPECT_EQ(Value(ExactDyadic(7, 1075)), 4 * kMinSubnormal);
  // Halfway between 1 and the next double, and a digit far beyond it.
  std::string aboveOne = ExactDyadic((uint64_t{1} << 53) + 1, 53);
  EXPECT_EQ(Value(aboveOne), 1.0);
  EXPECT_EQ(Value(aboveOne + std::string(2000, '0') + "1"), std::nextafter(1.0, 2.0));
  // A digit beyond the kept ones still breaks the tie, after many zeros.
  EXPECT_EQ(Value(ExactDyadic(1, 1075) + std::string(5000, '0') + "1e0"), kMinSubnormal);
}

TEST(ParseNumber, OverflowStartsExactlyHalfwayAboveTheLargestDouble) {
  const std::string halfway =
      "1797693134862315807937289714053034150799341327100378269361737789804449"
      "6829276475094664901797758720709633028641669288791094655554785194040263"
      "0657488671505820681908902000708383676273854845817711531764475730270069"
      "8555713669596228429148198608349364752927190741684443655107043427115596"
      "99508093042880177904174497792";
  EXPECT_EQ(Value(halfway + ".0"), kInf);  // a tie: to the even mantissa, 2^1024
  EXPECT_EQ(Value(DecrementLastDigit(halfway) + ".9999999999999999999999"), DBL_MAX);
  EXPECT_EQ(Value(ExactDyadic((uint64_t{1} << 53) - 1, -971)), DBL_MAX);
}

// Halfway points of random doubles, exactly, and one unit of their last digit
// either side: the tie goes to the even mantissa, the others to the nearer.
TEST(ParseNumber, RandomHalfwayPoints) {
  std::mt19937_64 random(3);
  for (int k = 0; k < 3000; ++k) {
    uint64_t bits = random() & 0x7FFFFFFFFFFFFFFFull;
    if (k % 3 == 0) bits &= 0x000FFFFFFFFFFFFFull;  // subnormals
    double low = FromBits(bits);
    if (!std::isfinite(low) || low == DBL_MAX) continue;
    double high = std::nextafter(low, kInf);
    // Each double is mantissa * 2^exponent; the halfway point is
    // (2 * mantissa + 1) * 2^(exponent - 1).
    int frexpExponent;
    std::frexp(low == 0 ? kMinSubnormal : low, &frexpExponent);
    int exponent = std::max(frexpExponent - 53, -1074);
    auto mantissa = static_cast<uint64_t>(std::ldexp(low, -exponent));
    std::string halfway = ExactDyadic(2 * mantissa + 1, 1 - exponent);
    double even = (mantissa & 1) == 0 ? low : high;
    ASSERT_EQ(Bits(Value(halfway)), Bits(even)) << halfway;
    ASSERT_EQ(Bits(Value(halfway + "1")), Bits(high)) << halfway;
    ASSERT_EQ(Bits(Value(DecrementLastDigit(halfway))), Bits(low)) << halfway;
  }
}

// Decimal texts of every length and exponent against the C library, whose
// conversion is correctly rounded.
TEST(ParseNumber, AgreesWithACorrectlyRoundedReference) {
  std::mt19937_64 random(5);
  for (int k = 0; k < 20000; ++k) {
    int digitCount = 1 + static_cast<int>(random() % (k % 10 == 0 ? 400 : 25));
    std::string text;
    for (int i = 0; i < digitCount; ++i) text += static_cast<char>('0' + random() % 10);
    if (random() % 2 != 0) text.insert(random() % (text.size() + 1), ".");
    int exponent = static_cast<int>(random() % 720) - 360;
    text += "e" + std::to_string(exponent);
    double expected = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(Bits(Value(text)), Bits(expected)) << text;
  }
}

// Up to 19 digits with a power of ten within 10^+-27: the 128-bit path.
TEST(ParseNumber, ShortNumbersAgreeWithACorrectlyRoundedReference) {
  std::mt19937_64 random(9);
  for (int k = 0; k < 50000; ++k) {
    int digitCount = 1 + static_cast<int>(random() % 19);
    std::string text(1, static_cast<char>('1' + random() % 9));
    for (int i = 1; i < digitCount; ++i) text += static_cast<char>('0' + random() % 10);
    int exponent = static_cast<int>(random() % 55) - 27;
    text += "e" + std::to_string(exponent);
    double expected = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(Bits(Value(text)), Bits(expected)) << text;
  }
}

// What the system writes with 17 significant digits it reads back as the
// same double, subnormals included.
TEST(ParseNumber, SeventeenDigitsReadBackAsTheSameDouble) {
  std::mt19937_64 random(13);
  char buf[64];
  for (int k = 0; k < 50000; ++k) {
    uint64_t bits = random();
    if (k % 4 == 0) bits &= 0x800FFFFFFFFFFFFFull;
    double x = FromBits(bits);
    if (!std::isfinite(x)) continue;
    int pos = 0;
    ASSERT_TRUE(
        FormatReal(buf, &pos, x, 16, 'e', 0, false, false, false, false, false, false, sizeof buf));
    double back = 0;
    int end = 0;
    ASSERT_TRUE(ParseNumber(buf, pos, &end, &back));
    ASSERT_EQ(end, pos);
    if (x == 0) x = 0.0;  // -0 is written without its sign
    ASSERT_EQ(Bits(back), Bits(x)) << std::string(buf, pos);
  }
  // Powers of ten and their neighbours, where the exponent shown may be the
  // one above the exact one.
  for (int e = -323; e <= 308; ++e) {
    double p = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
    for (double x : {std::nextafter(p, 0.0), p, std::nextafter(p, kInf)}) {
      if (!std::isfinite(x)) continue;
      int pos = 0;
      FormatReal(buf, &pos, x, 16, 'e', 0, false, false, false, false, false, false, sizeof buf);
      double back = 0;
      ParseNumber(buf, pos, nullptr, &back);
      ASSERT_EQ(Bits(back), Bits(x)) << std::string(buf, pos);
    }
  }
}

TEST(ParseNumber, LongTextsStayLinearAndExact) {
  std::string ones(100000, '1');
  double expected = std::strtod(("0." + ones + "e5").c_str(), nullptr);
  EXPECT_EQ(Value("0." + ones + "e5"), expected);
  std::string zeros(100000, '0');
  EXPECT_EQ(Value(zeros + "1" + zeros + "e-100000"), 1.0);
  EXPECT_EQ(Value("0." + zeros + "25e100001"), 2.5);
}

}  // namespace
}  // namespace oxe
