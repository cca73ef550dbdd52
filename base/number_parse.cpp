// The decimal parser: syntax as the system writes numbers, value correctly
// rounded.
//
// The digits are kept as text. Up to 19 digits with a power of ten within
// 10^+-27 are converted exactly in 128-bit integers. Otherwise the double is
// found in two steps: a close approximation from the leading digits, then
// exact comparisons of the decimal value with the halfway points between
// neighbouring doubles, moving one double at a time until the value lies
// between the two halfway points around the candidate (ties to the even
// mantissa). The comparisons are integer comparisons after both sides are
// multiplied out, so nothing is lost however many digits or however small the
// number.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "base/big_uint.h"
#include "base/number_format.h"
#include "base/convert.h"
#include "base/char_class.h"

namespace oxe {

namespace {

// A halfway point between two doubles has at most 768 significant digits, so
// digits beyond these can only tell whether the value lies above the kept
// ones, never on which side of a halfway point it falls.
constexpr int kKeptDigits = 800;

// Exponents beyond this are saturated; no number of digits brings them back
// into the double range.
constexpr int64_t kExponentLimit = int64_t{1} << 40;

// value = digits (as an integer) * 10^exponent, plus something smaller than
// one unit of the last kept digit when `dropped` is set.
struct DecimalNumber {
  uint8_t digits[kKeptDigits + 1];
  int count = 0;
  int64_t exponent = 0;
  bool dropped = false;

  void AddIntegerDigit(int digit) {
    if (count == 0 && digit == 0) return;  // leading zero
    if (count < kKeptDigits) {
      digits[count++] = static_cast<uint8_t>(digit);
    } else {
      ++exponent;
      dropped |= digit != 0;
    }
  }

  void AddFractionDigit(int digit) {
    if (count == 0 && digit == 0) {
      --exponent;  // a zero between the point and the first significant digit
    } else if (count < kKeptDigits) {
      digits[count++] = static_cast<uint8_t>(digit);
      --exponent;
    } else {
      dropped |= digit != 0;
    }
  }
};

// The mantissa and binary exponent of a finite double >= 0, with the unit of
// its last place: b = mantissa * 2^exponent, subnormals included.
void Decompose(double b, uint64_t* mantissa, int* exponent) {
  if (b == 0) {
    *mantissa = 0;
    *exponent = -1074;
    return;
  }
  int frexpExponent = 0;
  std::frexp(b, &frexpExponent);
  *exponent = frexpExponent - 53 < -1074 ? -1074 : frexpExponent - 53;
  *mantissa = DoubleToUint64(std::ldexp(b, -*exponent));
}

// Exact comparisons of the decimal value with halfway points.
class HalfwayComparer {
 public:
  explicit HalfwayComparer(const DecimalNumber& number) : exponent_(number.exponent) {
    // value = digits * 5^e * 2^e; the power of five goes to whichever side
    // keeps it an integer.
    scaledDigits_.Set(0);
    for (int k = 0; k < number.count; k += 9) {
      uint32_t chunk = 0;
      uint32_t scale = 1;
      for (int j = k; j < k + 9 && j < number.count; ++j) {
        chunk = chunk * 10 + number.digits[j];
        scale *= 10;
      }
      scaledDigits_.MulSmall(scale);
      scaledDigits_.AddSmall(chunk);
    }
    fivesOfHalfway_.Set(1);
    if (exponent_ > 0) scaledDigits_.MulPow5(static_cast<int>(exponent_));
    if (exponent_ < 0) fivesOfHalfway_.MulPow5(static_cast<int>(-exponent_));
  }

  // The sign of value - (b + half a unit in b's last place), and whether b's
  // mantissa is odd.
  int CompareWithHalfwayAbove(double b, bool* odd) const {
    uint64_t mantissa = 0;
    int binaryExponent = 0;
    Decompose(b, &mantissa, &binaryExponent);
    *odd = (mantissa & 1) != 0;
    // halfway = (2 * mantissa + 1) * 2^(binaryExponent - 1)
    BigUint value = scaledDigits_;
    BigUint halfway = fivesOfHalfway_;
    halfway.MulU64(2 * mantissa + 1);
    int64_t twosOfValue = exponent_;
    int64_t twosOfHalfway = binaryExponent - 1;
    if (twosOfValue > twosOfHalfway) value.ShiftLeft(static_cast<int>(twosOfValue - twosOfHalfway));
    if (twosOfHalfway > twosOfValue)
      halfway.ShiftLeft(static_cast<int>(twosOfHalfway - twosOfValue));
    return Compare(value, halfway);
  }

 private:
  int64_t exponent_;
  BigUint scaledDigits_;
  BigUint fivesOfHalfway_;
};

double PowerOfTen(int exponent) {
  static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (exponent >= 0 && exponent <= 22) return kExact[exponent];
  return std::pow(10.0, exponent);
}

int BitLength(unsigned __int128 n) {
  auto high = static_cast<uint64_t>(n >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<uint64_t>(n));
}

// (n + a fraction, nonzero when `inexact`) * 2^exponent rounded to 53 bits,
// ties to even; n is not zero and the result lies in the normal range.
double RoundToDouble(unsigned __int128 n, int exponent, bool inexact) {
  int drop = BitLength(n) - 53;
  if (drop <= 0) return std::ldexp(static_cast<double>(static_cast<uint64_t>(n)), exponent);
  auto mantissa = static_cast<uint64_t>(n >> drop);
  unsigned __int128 rest = n & ((static_cast<unsigned __int128>(1) << drop) - 1);
  unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
  if (rest > half || (rest == half && (inexact || (mantissa & 1) != 0))) ++mantissa;
  return std::ldexp(static_cast<double>(mantissa), exponent + drop);
}

// Up to 19 digits times 10^e with |e| <= 27, exactly in 128-bit integers:
// 5^27 still fits in 64 bits. Covers the numbers people and the formatter
// write, without the comparisons of the general case.
double SmallDecimalToDouble(uint64_t digits, int exponent) {
  uint64_t five = 1;
  for (int k = 0; k < (exponent < 0 ? -exponent : exponent); ++k) five *= 5;
  if (exponent >= 0) {
    return RoundToDouble(static_cast<unsigned __int128>(digits) * five, exponent, false);
  }
  // digits / 5^-e with the digits moved to the top of 128 bits: a quotient
  // of at least 64 bits, and a remainder that says whether it is exact.
  int shift = 64 + std::countl_zero(digits);
  unsigned __int128 numerator = static_cast<unsigned __int128>(digits) << shift;
  unsigned __int128 quotient = numerator / five;
  bool inexact = numerator % five != 0;
  return RoundToDouble(quotient, exponent - shift, inexact);
}

double NearestDouble(DecimalNumber& number) {
  if (number.count == 0) return 0.0;
  if (number.dropped) {
    // Stands for the dropped digits: strictly above the kept ones, and below
    // every halfway point above them.
    number.digits[number.count++] = 1;
    --number.exponent;
  }
  // value lies in [10^(magnitude - 1), 10^magnitude).
  int64_t magnitude = number.count + number.exponent;
  if (magnitude > 310) return HUGE_VAL;
  if (magnitude < -324) return 0.0;  // below half the smallest subnormal

  if (!number.dropped && number.count <= 19 && number.exponent >= -27 && number.exponent <= 27) {
    uint64_t digits = 0;
    for (int k = 0; k < number.count; ++k) digits = digits * 10 + number.digits[k];
    return SmallDecimalToDouble(digits, static_cast<int>(number.exponent));
  }

  // A start within a few units in the last place, from the first 19 digits.
  uint64_t leading = 0;
  int used = number.count < 19 ? number.count : 19;
  for (int k = 0; k < used; ++k) leading = leading * 10 + number.digits[k];
  int scale = static_cast<int>(number.exponent + number.count - used);
  double candidate =
      static_cast<double>(leading) * PowerOfTen(scale / 2) * PowerOfTen(scale - scale / 2);
  if (candidate > DBL_MAX) candidate = DBL_MAX;

  HalfwayComparer comparer(number);
  for (int step = 0; step < 64; ++step) {
    bool odd = false;
    int above = comparer.CompareWithHalfwayAbove(candidate, &odd);
    if (above > 0 || (above == 0 && odd)) {
      if (candidate == DBL_MAX) return HUGE_VAL;
      candidate = std::nextafter(candidate, HUGE_VAL);
      continue;
    }
    if (candidate > 0) {
      double below = std::nextafter(candidate, 0.0);
      bool belowOdd = false;
      int aboveBelow = comparer.CompareWithHalfwayAbove(below, &belowOdd);
      if (aboveBelow < 0 || (aboveBelow == 0 && odd)) {
        candidate = below;
        continue;
      }
    }
    break;
  }
  return candidate;
}

}  // namespace

bool ParseNumber(const char* text, int length, int* pos, double* result) {
  int local = 0;
  int& p = pos != nullptr ? *pos : local;
  if (p < 0) return false;
  while (p < length && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negative = false;
  if (p < length && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
  if (p >= length || !(IsDecimalDigit(text[p]) || text[p] == '.')) return false;

  // Most numbers in program texts are short integers: up to 15 digits are
  // below 2^53, exact as a double, when neither a fraction nor an exponent
  // follows them.
  {
    int end = p;
    uint64_t digits = 0;
    while (end < length && end - p < 16 && IsDecimalDigit(text[end]))
      digits = digits * 10 + static_cast<uint64_t>(text[end++] - '0');
    const bool more = end < length && (IsDecimalDigit(text[end]) || text[end] == '.' ||
                                       text[end] == 'e' || text[end] == 'E');
    if (end - p <= 15 && !more) {
      p = end;
      const double value = static_cast<double>(digits);
      *result = negative ? -value : value;
      return true;
    }
  }

  DecimalNumber number;
  for (; p < length && IsDecimalDigit(text[p]); ++p) number.AddIntegerDigit(text[p] - '0');
  if (p < length && text[p] == '.') {
    for (++p; p < length && IsDecimalDigit(text[p]); ++p) number.AddFractionDigit(text[p] - '0');
  }
  if (p < length && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    bool negativeExponent = false;
    if (p < length && (text[p] == '-' || text[p] == '+')) negativeExponent = text[p++] == '-';
    int64_t exponent = 0;
    for (; p < length && IsDecimalDigit(text[p]); ++p) {
      exponent = exponent * 10 + (text[p] - '0');
      if (exponent > kExponentLimit) exponent = kExponentLimit;
    }
    number.exponent += negativeExponent ? -exponent : exponent;
  }

  double value = NearestDouble(number);
  *result = negative ? -value : value;
  return true;
}

}  // namespace oxe
