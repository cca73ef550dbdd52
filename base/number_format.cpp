// Real and complex numbers as text, and the two printf-like front ends.
//
// The digits come from the exact decimal expansion of the double, read by
// place: w = |x| / 10^D is the mantissa written before an exponent D (D = 0
// in fixed notation), and its k-th fractional digit is the digit of |x| at
// place D - k. Every rule below (how many fractional digits, rounding half
// up, dropping trailing zeros, choosing the shortest notation) is a question
// about those digits, so the text never depends on rounding errors of
// intermediate double arithmetic.
#include "base/number_format.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "base/decimal_expansion.h"
#include "base/format_output.h"
#include "base/strings.h"
#include "base/convert.h"

namespace oxe {

namespace {

bool IsOneOf(char c, const char* set) {
  for (; *set != '\0'; ++set) {
    if (*set == c) return true;
  }
  return false;
}

// The expansion rounded half up at place `cut`: digits below it are dropped,
// and one is added at `cut` when the first dropped digit is 5 or more.
class RoundedDigits {
 public:
  RoundedDigits(DecimalExpansion* exact, int64_t cut) : exact_(exact), cut_(cut) {
    if (exact->DigitAt(cut - 1) >= 5) {
      carry_ = true;
      carryPlace_ = cut;  // the carry runs up through the nines
      while (exact->DigitAt(carryPlace_) == 9) ++carryPlace_;
    }
  }

  int DigitAt(int64_t place) const {
    if (place < cut_) return 0;
    if (carry_ && place <= carryPlace_) {
      return place < carryPlace_ ? 0 : exact_->DigitAt(place) + 1;
    }
    return exact_->DigitAt(place);
  }

  // The place of the leading nonzero digit; false when the value rounded to 0.
  bool TopPlace(int64_t* top) const {
    int64_t lead = exact_->LeadPlace();
    if (carry_) {
      *top = exact_->IsZero() || carryPlace_ > lead ? carryPlace_ : lead;
      return true;
    }
    if (exact_->IsZero() || lead < cut_) return false;
    *top = lead;
    return true;
  }

 private:
  DecimalExpansion* exact_;
  int64_t cut_;
  bool carry_ = false;
  int64_t carryPlace_ = 0;
};

// Whether the fraction of the mantissa after the digit at `place` lies
// strictly between 1e-6 and 0.999999: its first six digits (`window`, the
// digits at place - 1 .. place - 6) decide, with the rest only breaking the
// tie at exactly 0.000001.
bool FractionAwayFromDigitBoundary(DecimalExpansion& exact, int window, int64_t place) {
  bool aboveLower = window > 1 || (window == 1 && exact.AnyNonZeroBelow(place - 6));
  return aboveLower && window < 999999;
}

void WriteNonFinite(FormatOutput& out, double x, int width, bool left, bool upperCase,
                    bool plusSign, bool space) {
  const char* word;
  if (std::isnan(x)) {
    word = upperCase ? "NaN" : "nan";
  } else if (x > 0 && !plusSign && !space) {
    word = upperCase ? "Inf" : "inf";
  } else if (x < 0) {
    word = upperCase ? "-Inf" : "-inf";
  } else if (plusSign) {
    word = upperCase ? "+Inf" : "+inf";
  } else {
    word = upperCase ? " Inf" : " inf";
  }
  int64_t pad = static_cast<int64_t>(width) - StringLength(word);
  if (!left) out.PutRepeated(' ', pad);
  out.PutString(word);
  if (left) out.PutRepeated(' ', pad);
}

// The mantissa's exponent: floor(log10) of the magnitude as the double log10
// gives it, kept to the exact exponent or one above it. One above happens a
// few units below a power of ten: 1e-7, stored as 9.99...95e-8, is written
// "1e-7" rather than "10e-8".
int64_t MantissaExponent(const DecimalExpansion& exact, int logEstimate) {
  if (exact.IsZero()) return 0;
  int lead = exact.LeadPlace();
  if (logEstimate < lead) return lead;
  if (logEstimate > lead + 1) return lead + 1;
  return logEstimate;
}

// Fractional digits before rounding: exactly `precision` for e, f, n and P;
// for g, k and K one more only while the rest of the fraction is not within
// 1e-6 of a digit boundary; none for other letters.
int64_t FractionDigitCount(DecimalExpansion& exact, int64_t exponent, int precision,
                           char conversion) {
  if (IsOneOf(conversion, "fenP")) return precision > 0 ? precision : 0;
  if (!IsOneOf(conversion, "gkK")) return 0;
  // The expansion ends within about 1100 places, after which the fraction is
  // 0 and the loop stops, whatever the precision.
  // The six-digit window slides down one place per digit counted.
  int window = 0;
  for (int k = 1; k <= 6; ++k) window = window * 10 + exact.DigitAt(exponent - k);
  int64_t count = 0;
  while (count < precision && FractionAwayFromDigitBoundary(exact, window, exponent - count)) {
    ++count;
    window = window % 100000 * 10 + exact.DigitAt(exponent - count - 6);
  }
  return count;
}

// The mantissa for a chosen exponent: the exponent lowered to a multiple of
// three for 'n' and 'P' ('P' out of the prefix range becomes 'n'), the
// fractional digits, the rounding, and for g, k and K the trailing zeros
// dropped, down to the units digit (fractionDigits -1 then means that the
// units digit is 0 as well).
struct Mantissa {
  int64_t exponent;
  int64_t fractionDigits;
  RoundedDigits digits;
  char conversion;
  bool upperCase;
};

Mantissa LayOutMantissa(DecimalExpansion& exact, int64_t exponent, int precision, char conversion,
                        bool upperCase) {
  if (conversion == 'n' || conversion == 'P') exponent -= (exponent + 9999) % 3;
  if (conversion == 'P' && (exponent < -24 || exponent > 24)) {
    conversion = 'n';  // no prefix letter that far out
    upperCase = false;
  }
  int64_t fractionDigits = FractionDigitCount(exact, exponent, precision, conversion);
  RoundedDigits digits(&exact, exponent - fractionDigits);
  if (IsOneOf(conversion, "gkK")) {
    while (fractionDigits >= 0 && digits.DigitAt(exponent - fractionDigits) == 0) --fractionDigits;
  }
  return {exponent, fractionDigits, digits, conversion, upperCase};
}

void WriteMantissa(FormatOutput& out, const RoundedDigits& digits, int64_t exponent,
                   int64_t fractionDigits, bool alt) {
  int64_t top = 0;
  if (digits.TopPlace(&top) && top >= exponent) {
    for (int64_t place = top; place >= exponent; --place) {
      if (!out.PutDigit(static_cast<char>('0' + digits.DigitAt(place)))) break;
    }
  } else {
    out.Put('0');
  }
  if (fractionDigits > 0 || alt) {
    out.Put('.');
    for (int64_t k = 1; k <= fractionDigits; ++k) {
      if (!out.PutDigit(static_cast<char>('0' + digits.DigitAt(exponent - k)))) break;
    }
  }
}

// "e5", "E-12"; for 'P' a space and the SI prefix letter when there is room.
// When the exponent does not fit, it is written over the end of the mantissa,
// which must keep its decimal point; otherwise the number becomes "x".
void WriteExponent(FormatOutput& out, int start, int64_t exponent, char conversion,
                   bool upperCase) {
  if (conversion == 'P' && out.HasRoom(2)) {
    out.Put(' ');
    if (exponent > 0) out.Put("kMGTPEZY"[exponent / 3 - 1]);
    if (exponent < 0) out.Put("munpfazy"[-exponent / 3 - 1]);
    return;
  }
  char text[16];
  int length = 0;
  text[length++] = upperCase ? 'E' : 'e';
  if (exponent < 0) text[length++] = '-';
  length += WriteDecimal(exponent < 0 ? -exponent : exponent, text + length);

  if (!out.HasRoom(length)) {
    out.complete = false;
    // Keep the last five bytes for the exponent, or more when it is longer,
    // and one for the terminator.
    int64_t cutPoint = static_cast<int64_t>(out.capacity) - 5;
    if (cutPoint > static_cast<int64_t>(out.capacity) - 1 - length) {
      cutPoint = static_cast<int64_t>(out.capacity) - 1 - length;
    }
    int64_t point = start;
    while (point < *out.pos && out.buf[point] != '.') ++point;
    if (point == *out.pos || point >= cutPoint) {
      out.buf[start] = 'x';
      *out.pos = start + 1;
      return;
    }
    *out.pos = static_cast<int>(cutPoint);
  }
  for (int k = 0; k < length; ++k) out.Put(text[k]);
}

// Pads the number written from `start` to `width`: spaces after it when
// left-justified; otherwise spaces before it, or zeros after its sign.
void FillField(FormatOutput& out, int start, int width, bool left, bool zero) {
  int64_t pad = static_cast<int64_t>(width) - (*out.pos - start);
  if (pad <= 0) return;
  if (left) {
    out.PutRepeated(' ', pad);
    return;
  }
  int padPoint = start;
  if (zero && *out.pos > start && (out.buf[start] == '+' || out.buf[start] == '-')) ++padPoint;
  if (static_cast<int64_t>(*out.pos) + pad + 2 >= out.capacity) {
    out.complete = false;
    return;
  }
  int gap = static_cast<int>(pad);
  // The byte after the text moves along: it may be the caller's terminator.
  std::memmove(out.buf + padPoint + gap, out.buf + padPoint, *out.pos - padPoint + 1);
  std::memset(out.buf + padPoint, zero ? '0' : ' ', gap);
  *out.pos += gap;
}

// The low 32 bits of x rounded to a whole number, two's complement for
// negative values, gathered one hexadecimal digit at a time.
uint32_t LowBitsOfRounded(double x) {
  double y = std::floor(x + 0.5);
  uint32_t bits = 0;
  for (int k = 0; k < 8; ++k, y /= 16) {
    bits += static_cast<uint32_t>(DoubleToInt32(std::fmod(y, 16.0))) << (4 * k);
  }
  return bits;
}

int ReadDecimalNumber(const char* text, int length, int* index) {
  int64_t value = 0;
  while (*index < length && text[*index] >= '0' && text[*index] <= '9') {
    value = value * 10 + (text[*index] - '0');
    if (value > INT_MAX) value = INT_MAX;
    ++*index;
  }
  return static_cast<int>(value);
}

}  // namespace

bool FormatReal(char* buf, int* pos, double x, int precision, char conversion, int width, bool left,
                bool upperCase, bool plusSign, bool space, bool zero, bool alt, int capacity) {
  FormatOutput out{buf, pos, capacity};
  if (!out.HasRoom(1)) return false;
  const int start = *pos;
  if (!std::isfinite(x)) {
    WriteNonFinite(out, x, width, left, upperCase, plusSign, space);
    return out.complete;
  }

  if (x < 0) {
    out.Put('-');
  } else if (plusSign) {
    out.Put('+');
  } else if (space) {
    out.Put(' ');
  }

  // Notation: 'g' and other letters stay fixed for 0 and from 0.1 up to 2e9,
  // 'f' up to 1e18; e, n, k, K and P always take an exponent.
  double magnitude = std::fabs(x);
  bool exponentForm = IsOneOf(conversion, "enkKP") || magnitude > 1e18 ||
                      (conversion != 'f' && magnitude >= 2e9) ||
                      (conversion != 'f' && magnitude > 0 && magnitude < 0.1);
  int logEstimate = magnitude > 0 ? DoubleToInt32(std::floor(std::log10(magnitude))) : 0;
  DecimalExpansion exact(magnitude, logEstimate);

  int64_t exponent = exponentForm ? MantissaExponent(exact, logEstimate) : 0;
  Mantissa m = LayOutMantissa(exact, exponent, precision, conversion, upperCase);
  // An exponent one above the exact one stands only when the mantissa rounds
  // up to 1 at the digits shown; at high precision the true digits below 1
  // would show, so the exact exponent is taken ("9.9999999999999992e22").
  int64_t top = 0;
  if (exponentForm && exponent > exact.LeadPlace() &&
      !(m.digits.TopPlace(&top) && top >= m.exponent)) {
    m = LayOutMantissa(exact, exact.LeadPlace(), precision, conversion, upperCase);
  }

  if (m.conversion == 'k' || m.conversion == 'K') {
    // Lengths less one of fixed notation, of the one-digit mantissa and of the
    // integer mantissa; fixed wins ties, and for 'K' one byte more.
    auto exponentDigits = [](int64_t e) { return e >= -9 && e <= 9 ? 1 : 2; };
    int64_t n = m.fractionDigits;
    int64_t d = m.exponent;
    int64_t fixedLength = d >= n ? d : d >= 0 ? n + 1 : n + 1 - d;
    int64_t mantissaLength = n + 2 + (d < 0 ? 1 : 0) + exponentDigits(d);
    int64_t integerLength = n + 1 + (d - n < 0 ? 1 : 0) + exponentDigits(d - n);
    int64_t fixedBias = m.conversion == 'K' ? 1 : 0;
    if (fixedLength - fixedBias <= mantissaLength && fixedLength - fixedBias <= integerLength) {
      m.fractionDigits = n >= d ? n - d : 0;
      m.digits = RoundedDigits(&exact, -m.fractionDigits);  // rounded again from |x|
      m.exponent = 0;
      exponentForm = false;
    } else if (integerLength < mantissaLength) {
      m.exponent = d - n;
      m.fractionDigits = 0;
    }
  }

  WriteMantissa(out, m.digits, m.exponent, m.fractionDigits, alt);
  if (exponentForm) WriteExponent(out, start, m.exponent, m.conversion, m.upperCase);
  FillField(out, start, width, left, zero);
  return out.complete;
}

bool FormatComplex(char* buf, int* pos, double re, double im, int precision, char conversion,
                   int width, bool left, bool upperCase, char imaginaryLetter, bool plusSign,
                   bool space, bool alt, int capacity) {
  FormatOutput out{buf, pos, capacity};
  if (!out.HasRoom(1)) return false;
  const int entry = *pos;
  // Each part gets half of the field, less the sign and the letter.
  int halfWidth = left ? 0 : static_cast<int>((static_cast<int64_t>(width) - 2) / 2);
  bool complete = FormatReal(buf, pos, re, precision, conversion, halfWidth, left, upperCase,
                             plusSign, space, false, alt, capacity);

  bool showImaginary = std::isnan(im) || (!std::isnan(re) && re + im != re);
  if (showImaginary && static_cast<int64_t>(*pos) < static_cast<int64_t>(capacity) - 3) {
    if (!left) out.Put(' ');
    out.Put(im > 0 || std::isnan(im) ? '+' : '-');
    if (!left && width % 2 != 0) out.Put(' ');
    // One byte is kept back for the letter.
    complete &= FormatReal(buf, pos, std::fabs(im), precision, conversion, halfWidth, left,
                           upperCase, false, false, false, alt, capacity - 1);
    char letter = imaginaryLetter == 'j' ? 'j' : 'i';
    out.Put(upperCase ? static_cast<char>(letter - 'a' + 'A') : letter);
  } else if (showImaginary) {
    complete = false;
  } else {
    out.PutRepeated(' ', static_cast<int64_t>(width) - (*pos - entry));
  }
  return complete && out.complete;
}

bool FormatNumberByFormat(char* buf, int* pos, double x, const char* format, int formatLength,
                          int defaultPrecision, int capacity) {
  FormatOutput out{buf, pos, capacity};
  if (formatLength < 0) formatLength = StringLength(format);
  bool complete = true;
  int i = 0;
  while (i < formatLength && out.HasRoom(1)) {
    char c = format[i++];
    if (c != '%') {
      out.Put(c);
      continue;
    }
    if (i < formatLength && format[i] == '%') {
      out.Put('%');
      ++i;
      continue;
    }
    bool left = false, plus = false, alt = false, space = false, zero = false;
    for (; i < formatLength; ++i) {
      char flag = format[i];
      if (flag == '-') {
        left = true;
      } else if (flag == '+') {
        plus = true;
      } else if (flag == '#') {
        alt = true;
      } else if (flag == ' ') {
        space = true;
      } else {
        break;
      }
    }
    if (i < formatLength && format[i] == '0') zero = true;
    int width = ReadDecimalNumber(format, formatLength, &i);
    bool hasPrecision = false;
    int precision = defaultPrecision;
    if (i < formatLength && format[i] == '.') {
      ++i;
      hasPrecision = true;
      precision = ReadDecimalNumber(format, formatLength, &i);
    }
    if (i >= formatLength) break;  // a conversion cut off by the end of the format

    char conversion = format[i++];
    bool upper = conversion >= 'A' && conversion <= 'Z';
    char lower = static_cast<char>(conversion | 0x20);
    int minDigits = hasPrecision ? precision : 1;
    switch (lower) {
      case 'f':
      case 'e':
      case 'n':
      case 'k':
      case 'g':
        complete &= FormatReal(buf, pos, x, precision, lower, width, left, upper, plus, space, zero,
                               alt, capacity);
        break;
      case 'p':
        complete &= FormatReal(buf, pos, x, precision, 'P', width, left, upper, plus, space, zero,
                               alt, capacity);
        break;
      case 'd':
      case 'i':
      case 'u':
        complete &= FormatInt32Decimal(buf, pos, DoubleToInt32(x), lower == 'u', width, left, plus,
                                       space, minDigits, capacity);
        break;
      case 'x':
        complete &= FormatInt32Hex(buf, pos, static_cast<uint32_t>(DoubleToInt32(x)), width, left,
                                   upper, false, minDigits, capacity);
        break;
      case 'o':
        complete &= FormatInt32Octal(buf, pos, static_cast<uint32_t>(DoubleToInt32(x)), width, left,
                                     false, minDigits, capacity);
        break;
      default:
        break;  // not a conversion: dropped
    }
  }
  if (i < formatLength) complete = false;
  return complete && out.complete;
}

bool FormatDoubleByConversion(char* buf, int* pos, double x, int precision, char conversion,
                              int width, bool left, bool plusSign, bool space, bool zero, bool alt,
                              int capacity) {
  if (!std::isfinite(x) && IsOneOf(conversion, "dixXo")) conversion = 'g';
  int minDigits = zero ? width : 1;
  switch (conversion) {
    case 'e':
    case 'f':
    case 'g':
    case 'k':
    case 'n':
      return FormatReal(buf, pos, x, precision, conversion, width, left, false, plusSign, space,
                        zero, alt, capacity);
    case 'E':
    case 'F':
    case 'G':
    case 'N':
      return FormatReal(buf, pos, x, precision, static_cast<char>(conversion | 0x20), width, left,
                        true, plusSign, space, zero, alt, capacity);
    case 'K':
      return FormatReal(buf, pos, x, precision, 'K', width, left, true, plusSign, space, zero, alt,
                        capacity);
    case 'P':
      return FormatReal(buf, pos, x, precision, 'P', width, left, false, plusSign, space, zero, alt,
                        capacity);
    case 'd':
    case 'i':
      return FormatInt32Decimal(buf, pos, DoubleToInt32(std::floor(x + 0.5)), false, width, left,
                                plusSign, space, minDigits, capacity);
    case 'x':
    case 'X':
      return FormatInt32Hex(buf, pos, LowBitsOfRounded(x), width, left, conversion == 'X', false,
                            minDigits, capacity);
    case 'o':
      return FormatInt32Octal(buf, pos, LowBitsOfRounded(x), width, left, false, minDigits,
                              capacity);
    default:
      return true;  // not a conversion: nothing to write
  }
}

}  // namespace oxe
