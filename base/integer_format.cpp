// Integers as text: decimal with a sign, hexadecimal, octal and base 2 with
// an optional prefix, each padded to a field width.
#include <cmath>
#include <cstdint>

#include "base/format_output.h"
#include "base/number_format.h"

namespace oxe {

namespace {

// One integer laid out in its field: spaces, sign, prefix, leading zeros,
// the significant digits, spaces.
struct IntegerField {
  int64_t spacesBefore = 0;
  char sign = '\0';  // none
  const char* prefix = "";
  int64_t leadingZeros = 0;
  char digits[320];  // significant digits, most significant first (a double has up to 309)
  int digitCount = 0;
  int64_t spacesAfter = 0;
};

bool WriteField(char* buf, int* pos, int capacity, const IntegerField& field) {
  FormatOutput out{buf, pos, capacity};
  out.PutRepeated(' ', field.spacesBefore);
  if (field.sign != '\0') out.Put(field.sign);
  out.PutString(field.prefix);
  out.PutRepeated('0', field.leadingZeros);
  for (int k = 0; k < field.digitCount; ++k) out.Put(field.digits[k]);
  out.PutRepeated(' ', field.spacesAfter);
  return out.complete;
}

// The significant digits of value (none for 0) in base 10 or a power of two.
void SetDigits(IntegerField& field, uint64_t value, unsigned base, bool upperCase) {
  const char* symbols = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[64];
  int count = 0;
  for (; value != 0; value /= base) reversed[count++] = symbols[value % base];
  for (int k = 0; k < count; ++k) field.digits[k] = reversed[count - 1 - k];
  field.digitCount = count;
}

// Leading zeros up to minDigits, and `extraZero` more.
int64_t DigitsWithZeros(IntegerField& field, int minDigits, bool extraZero) {
  int64_t total = field.digitCount < minDigits ? minDigits : field.digitCount;
  if (extraZero) ++total;
  field.leadingZeros = total - field.digitCount;
  return total;
}

void SetPadding(IntegerField& field, bool left, int64_t rightJustifyPad, int64_t leftJustifyPad) {
  if (!left && rightJustifyPad > 0) field.spacesBefore = rightJustifyPad;
  if (left && leftJustifyPad > 0) field.spacesAfter = leftJustifyPad;
}

// Hexadecimal and base 2: the prefix is counted in the field.
bool FormatPowerOfTwoBase(char* buf, int* pos, uint64_t value, unsigned base,
                          const char* prefixText, bool extraZeroRule, int width, bool left,
                          bool upperCase, bool prefix, int minDigits, int capacity) {
  IntegerField field;
  SetDigits(field, value, base, upperCase);
  bool hasPrefix = prefix && value != 0;
  bool extraZero = extraZeroRule && prefix && minDigits <= 0 && value != 0;
  int64_t digits = DigitsWithZeros(field, minDigits, extraZero);
  if (hasPrefix) field.prefix = prefixText;
  int64_t fieldWidth = static_cast<int64_t>(width) - (hasPrefix ? 2 : 0);
  SetPadding(field, left, fieldWidth - digits, fieldWidth - digits);
  return WriteField(buf, pos, capacity, field);
}

// The decimal digits of a whole double of 2^64 or more: its 53-bit mantissa
// doubled once per binary exponent step in base-1e9 limbs, so that every
// digit is exact.
void SetWholeDigits(IntegerField& field, double magnitude) {
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);
  uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  constexpr uint32_t kLimb = 1000000000;
  uint32_t limbs[40];  // least significant first; 1.8e308 needs 35
  int count = 0;
  for (; mantissa != 0; mantissa /= kLimb) limbs[count++] = static_cast<uint32_t>(mantissa % kLimb);
  for (; exponent > 0; --exponent) {
    uint32_t carry = 0;
    for (int i = 0; i < count; ++i) {
      const uint64_t x = 2 * uint64_t{limbs[i]} + carry;
      limbs[i] = static_cast<uint32_t>(x % kLimb);
      carry = static_cast<uint32_t>(x / kLimb);
    }
    if (carry != 0) limbs[count++] = carry;
  }
  // The top limb without leading zeros, the others with all nine digits.
  IntegerField top;
  SetDigits(top, limbs[count - 1], 10, false);
  int n = 0;
  for (int k = 0; k < top.digitCount; ++k) field.digits[n++] = top.digits[k];
  for (int i = count - 2; i >= 0; --i) {
    uint32_t limb = limbs[i];
    for (int k = 8; k >= 0; --k, limb /= 10) field.digits[n + k] = static_cast<char>('0' + limb % 10);
    n += 9;
  }
  field.digitCount = n;
}

}  // namespace

int WriteDecimal(int64_t value, char* out) {
  // The magnitude as unsigned, so that the most negative value has one too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char reversed[kInt64DecimalLength];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int k = 0;
  if (value < 0) out[k++] = '-';
  while (n > 0) out[k++] = reversed[--n];
  return k;
}

bool FormatWholeDoubleDecimal(char* buf, int* pos, double value, int width, bool left,
                              bool plusSign, bool space, int minDigits, int capacity) {
  const double magnitude = std::fabs(value);
  IntegerField field;
  if (magnitude < 0x1p64) SetDigits(field, static_cast<uint64_t>(magnitude), 10, false);
  else SetWholeDigits(field, magnitude);
  const int64_t digits = DigitsWithZeros(field, minDigits, false);
  const bool negative = value < 0;
  if (negative || plusSign || space) field.sign = negative ? '-' : plusSign ? '+' : ' ';
  const int64_t pad = static_cast<int64_t>(width) - digits - (field.sign != '\0' ? 1 : 0);
  SetPadding(field, left, pad, pad);
  return WriteField(buf, pos, capacity, field);
}

bool FormatInt64Decimal(char* buf, int* pos, int64_t value, bool isUnsigned, int width, bool left,
                        bool plusSign, bool space, int minDigits, int capacity) {
  IntegerField field;
  bool negative = !isUnsigned && value < 0;
  // Negated as unsigned, so the most negative value keeps its digits.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  SetDigits(field, magnitude, 10, false);
  int64_t digits = DigitsWithZeros(field, minDigits, false);
  if (negative || plusSign || space) field.sign = negative ? '-' : plusSign ? '+' : ' ';
  int64_t pad = static_cast<int64_t>(width) - digits - (field.sign != '\0' ? 1 : 0);
  SetPadding(field, left, pad, pad);
  return WriteField(buf, pos, capacity, field);
}

bool FormatInt32Decimal(char* buf, int* pos, int32_t value, bool isUnsigned, int width, bool left,
                        bool plusSign, bool space, int minDigits, int capacity) {
  int64_t wide = isUnsigned ? static_cast<int64_t>(static_cast<uint32_t>(value)) : value;
  return FormatInt64Decimal(buf, pos, wide, isUnsigned, width, left, plusSign, space, minDigits,
                            capacity);
}

bool FormatInt64Hex(char* buf, int* pos, uint64_t value, int width, bool left, bool upperCase,
                    bool prefix, int minDigits, int capacity) {
  return FormatPowerOfTwoBase(buf, pos, value, 16, "0x", false, width, left, upperCase, prefix,
                              minDigits, capacity);
}

bool FormatInt32Hex(char* buf, int* pos, uint32_t value, int width, bool left, bool upperCase,
                    bool prefix, int minDigits, int capacity) {
  return FormatInt64Hex(buf, pos, value, width, left, upperCase, prefix, minDigits, capacity);
}

bool FormatInt64Binary(char* buf, int* pos, uint64_t value, int width, bool left, bool prefix,
                       int minDigits, int capacity) {
  return FormatPowerOfTwoBase(buf, pos, value, 2, "0b", true, width, left, false, prefix, minDigits,
                              capacity);
}

bool FormatInt32Binary(char* buf, int* pos, uint32_t value, int width, bool left, bool prefix,
                       int minDigits, int capacity) {
  return FormatInt64Binary(buf, pos, value, width, left, prefix, minDigits, capacity);
}

bool FormatInt64Octal(char* buf, int* pos, uint64_t value, int width, bool left, bool prefix,
                      int minDigits, int capacity) {
  IntegerField field;
  SetDigits(field, value, 8, false);
  bool hasPrefix = prefix && value >= 8;
  bool extraZero = prefix && minDigits <= 0 && value != 0;
  int64_t digits = DigitsWithZeros(field, minDigits, extraZero);
  if (hasPrefix) field.prefix = "0";
  // The prefix is not counted when right-justifying, but is when padding
  // after the number.
  int64_t leftWidth = static_cast<int64_t>(width) - (hasPrefix ? 1 : 0);
  SetPadding(field, left, static_cast<int64_t>(width) - digits, leftWidth - digits);
  return WriteField(buf, pos, capacity, field);
}

bool FormatInt32Octal(char* buf, int* pos, uint32_t value, int width, bool left, bool prefix,
                      int minDigits, int capacity) {
  return FormatInt64Octal(buf, pos, value, width, left, prefix, minDigits, capacity);
}

}  // namespace oxe
