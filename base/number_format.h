// Numbers as text and back: the system's own number style for display,
// formatted output, tick labels, messages and dumps, and the decimal parser.
//
// Every formatter appends at buf[*pos], advances *pos and never writes the
// terminating NUL; it writes nothing at or beyond buf[capacity - 1], so the
// caller can always terminate the text at *pos, and it never touches the text
// before the position it was called with. Each answers true when its whole
// text fitted and false when the text was cut (the cut follows the rules
// below; the caller may grow the buffer and format again from its old
// position). Digits are exact: they are those of the double's true decimal
// value, so 17 significant digits always read back as the same double.
//
// The style differs from C's printf:
// - 'g' counts its precision in digits after the point (trailing zeros
//   dropped, the rest of the fraction within 1e-6 of a digit boundary ends
//   it) and keeps fixed notation for 0 and from 0.1 up to, not including, 2e9;
// - exponents carry no '+' and no leading zeros ("1.5e3", "2e-5");
// - 'e' writes the mantissa with exactly `precision` digits after the point,
//   'f' fixed notation up to 1e18 inclusive, 'n' an engineering mantissa
//   (exponent a multiple of three), 'P' an SI prefix letter after a space
//   ("12.345 k"; 'u' for micro), 'k' and 'K' the shortest of fixed notation,
//   a one-digit mantissa and an integer mantissa ('K' prefers fixed by one
//   more byte);
// - the rounding is half up on the magnitude, after the exponent is chosen,
//   so a mantissa may round up to ten ("10e-2").
// Non-finite values are written "nan", "inf", "-inf", "+inf" or " inf"
// ("NaN", "Inf" ... with upperCase).
#pragma once

#include <cstdint>

namespace oxe {

// conversion: 'e', 'f', 'g', 'n', 'k', 'K' or 'P'; any other byte chooses the
// notation as 'g' does and writes the value rounded to a whole number (or a
// whole mantissa). The flags: left-justify in the field, upper-case exponent
// letter and words, '+' before non-negative numbers, ' ' before them, pad with
// '0' after the sign, always write the decimal point.
bool FormatReal(char* buf, int* pos, double x, int precision, char conversion, int width, bool left,
                bool upperCase, bool plusSign, bool space, bool zero, bool alt, int capacity);

// Copies `format` (formatLength < 0: NUL-terminated) with every conversion
// (d i u e f g k n p o x, with flags - + # space, width and precision; "%%"
// is a percent sign) replaced by x. A conversion without a precision takes
// defaultPrecision; integer conversions take the low 32 bits of x truncated
// toward zero.
bool FormatNumberByFormat(char* buf, int* pos, double x, const char* format, int formatLength,
                          int defaultPrecision, int capacity);

// re, then " +2j" style imaginary part ("+2j" when left-justified), which is
// left out when it is zero or too small to change re; imaginaryLetter 'j' or
// 'i'.
bool FormatComplex(char* buf, int* pos, double re, double im, int precision, char conversion,
                   int width, bool left, bool upperCase, char imaginaryLetter, bool plusSign,
                   bool space, bool alt, int capacity);

// One printf conversion letter applied to a double: e f g k n (upper-case
// E F G N for upper-case output; K and P as in FormatReal), d i (rounded to a
// whole number), x X o (its low 32 bits). With `zero`, the integer
// conversions write at least `width` digits. Other letters write nothing.
bool FormatDoubleByConversion(char* buf, int* pos, double x, int precision, char conversion,
                              int width, bool left, bool plusSign, bool space, bool zero, bool alt,
                              int capacity);

// Integers: at least minDigits digits (0 writes no digit for the value 0),
// padded with spaces to `width` before the number, or after it when `left`.
bool FormatInt32Decimal(char* buf, int* pos, int32_t value, bool isUnsigned, int width, bool left,
                        bool plusSign, bool space, int minDigits, int capacity);
bool FormatInt64Decimal(char* buf, int* pos, int64_t value, bool isUnsigned, int width, bool left,
                        bool plusSign, bool space, int minDigits, int capacity);
// A whole double (finite, no fraction) of any magnitude with all its digits,
// laid out as FormatInt64Decimal lays out an integer.
bool FormatWholeDoubleDecimal(char* buf, int* pos, double value, int width, bool left,
                              bool plusSign, bool space, int minDigits, int capacity);
// prefix: "0x" for values other than 0.
bool FormatInt32Hex(char* buf, int* pos, uint32_t value, int width, bool left, bool upperCase,
                    bool prefix, int minDigits, int capacity);
bool FormatInt64Hex(char* buf, int* pos, uint64_t value, int width, bool left, bool upperCase,
                    bool prefix, int minDigits, int capacity);
// prefix: "0" for values of 8 and more; with minDigits <= 0, one more leading
// '0' for values other than 0.
bool FormatInt32Octal(char* buf, int* pos, uint32_t value, int width, bool left, bool prefix,
                      int minDigits, int capacity);
bool FormatInt64Octal(char* buf, int* pos, uint64_t value, int width, bool left, bool prefix,
                      int minDigits, int capacity);
// prefix: "0b" for values other than 0; the leading '0' rule of octal.
bool FormatInt32Binary(char* buf, int* pos, uint32_t value, int width, bool left, bool prefix,
                       int minDigits, int capacity);
bool FormatInt64Binary(char* buf, int* pos, uint64_t value, int width, bool left, bool prefix,
                       int minDigits, int capacity);

// The decimal digits of value, after a '-' when it is negative, written at
// out with no NUL (at most kInt64DecimalLength bytes); answers the count.
inline constexpr int kInt64DecimalLength = 20;
int WriteDecimal(int64_t value, char* out);

// Reads one decimal number at text[*pos] (position 0 when pos is null):
// blanks and tabs, an optional sign, digits with an optional '.', an optional
// exponent ('e' or 'E', optional sign, digits; an 'e' without digits counts
// as exponent 0). The result is the double nearest to the decimal value (ties
// to even; overflow gives infinity). Answers false, leaving *result alone and
// *pos after the blanks and the sign, when no digit or '.' starts a number;
// otherwise *pos ends just after the number. "." reads as 0.
bool ParseNumber(const char* text, int length, int* pos, double* result);

}  // namespace oxe
