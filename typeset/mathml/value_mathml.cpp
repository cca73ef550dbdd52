/*
 * Turns doubles, complex pairs, matrices and polynomials into MathML markup, added piece by piece
 * at the end of one fixed 16-bit buffer. The matrix and polynomial writers walk their elements and
 * pass them down to the complex writer, which settles signs and the imaginary unit, and to the
 * real writer, which settles digits and powers of ten. They share the MathMLText: its length is
 * the write position, and its full flag, once set, turns later appends into no-ops. So no writer
 * checks after each piece, and the caller must look at full before it uses the text.
 */
#include "typeset/mathml/value_mathml.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/number_format.h"
#include "engine/arguments/args.h"
#include "engine/status.h"

namespace oxe {
namespace {

// Room for the text of one number: the longest that FormatReal writes for
// the precisions a caller may ask for is cut, never overrun.
constexpr int kNumberTextBytes = 20;

void AppendNumberText(MathMLText* text, const char* digits, int n) { AppendMathML(text, digits, n); }

// A matrix side, as every number of the text, through FormatReal.
void AppendDecimal(MathMLText* text, int32_t value) {
  char digits[kNumberTextBytes];
  int n = 0;
  FormatReal(digits, &n, value, 0, 'f', 0, true, false, false, false, false, false, kNumberTextBytes);
  AppendMathML(text, digits, n);
}

// The digits of a number or of an exponent as one token; a leading minus
// becomes an operator before it.
void AppendSignedNumber(MathMLText* text, const char* digits, int n) {
  // The minus and the digits go into one mrow, so the result is a single element either way. The
  // callers below rely on that when they place an exponent as the second child of msup.
  if (n > 0 && digits[0] == '-') {
    AppendMathML(text, "<mrow><mo>-</mo><mn>");
    AppendNumberText(text, digits + 1, n - 1);
    AppendMathML(text, "</mn></mrow>");
  } else {
    AppendMathML(text, "<mn>");
    AppendNumberText(text, digits, n);
    AppendMathML(text, "</mn>");
  }
}

}  // namespace

// Adds n bytes whole or not at all: a piece that would pass the capacity sets full and leaves
// length alone. One that ends exactly at the capacity still fits.
void AppendMathML(MathMLText* text, const char* s, int32_t n) {
  if (text->full) return;
  // The sum is taken in 64 bits, as length + n could overflow 32 bits.
  if (int64_t{text->length} + n > text->capacity) {
    text->full = true;
    return;
  }
  uint16_t* out = text->buffer + text->length;
  text->length += n;
#if defined(__SSE2__)
  // Bytes widened to units eight (or four) at a time, the last group
  // overlapping the one before: the tags and numbers of a large matrix are
  // most of its text, and most of them are short.
  const __m128i zero = _mm_setzero_si128();
  const auto widen8 = [&](int32_t at) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(bytes, zero));
  };
  const auto widen4 = [&](int32_t at) {
    int32_t four = 0;
    std::memcpy(&four, s + at, 4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero));
  };
  // With n = 10 the first group covers bytes 0 to 7 and the last bytes 2 to 9; the shared units
  // are rewritten with the same values. Nothing outside the n bytes is read or written.
  if (n >= 8) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) widen8(i);
    if (i < n) widen8(n - 8);
    return;
  }
  if (n >= 4) {
    widen4(0);
    widen4(n - 4);
    return;
  }
#endif
  // The cast keeps bytes above 127 from being sign-extended, matching the zero bytes interleaved
  // above.
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(s[i]);
}

void AppendMathML(MathMLText* text, const char* s) {
  AppendMathML(text, s, static_cast<int32_t>(std::strlen(s)));
}

void AppendMathMLChars(MathMLText* text, const uint16_t* chars, int32_t n) {
  if (text->full) return;
  if (int64_t{text->length} + n > text->capacity) {
    text->full = true;
    return;
  }
  // A count of zero skips the copy, since memcpy must not be given a null pointer even for no
  // bytes.
  if (n > 0) std::memcpy(text->buffer + text->length, chars, 2 * size_t(n));
  text->length += n;
}

// Formats the number as plain text first, then splits that text at its 'e' into a mantissa and a
// power of ten.
bool MathMLReal(MathMLText* text, double x, char letter, int precision) {
  // Infinity is written before any formatting and answers false, so an infinite coefficient is not
  // reduced to its sign.
  if (std::isinf(x)) {
    AppendMathML(text, x > 0 ? "<mn>&#x221E;</mn>" : "<mrow><mo>-</mo><mn>&#x221E;</mn></mrow>");
    return false;
  }
  char t[kNumberTextBytes];
  int n = 0;
  FormatReal(t, &n, x, precision, letter, 0, true, false, false, false, false, false, kNumberTextBytes);
  // Judged on the formatted text, not on x: a value that rounds to "1" at the given precision
  // counts as well.
  const bool unit = (n == 1 && t[0] == '1') || (n == 2 && t[0] == '-' && t[1] == '1');
  int e = 0;
  while (e < n && t[e] != 'e') ++e;
  // An exponent of a single 0 is dropped: "5e0" is written as 5.
  const bool noExponent = e == n || (n - e == 2 && t[n - 1] == '0');
  if (noExponent) {
    AppendSignedNumber(text, t, e);
    return unit;
  }
  const char* exponent = t + e + 1;
  const int exponentLength = n - e - 1;
  // A mantissa of 1 or -1 is left out: "1e5" becomes 10 to the power 5, without a product.
  if (e == 1 && t[0] == '1') {
    AppendMathML(text, "<msup><mn>10</mn>");
    AppendSignedNumber(text, exponent, exponentLength);
    AppendMathML(text, "</msup>");
  } else if (e == 2 && t[0] == '-' && t[1] == '1') {
    AppendMathML(text, "<mrow><mo>-</mo><msup><mn>10</mn>");
    AppendSignedNumber(text, exponent, exponentLength);
    AppendMathML(text, "</msup></mrow>");
  } else {
    // For "2.5e-7", e is 3: the mantissa is the first three characters, and the exponent text "-7"
    // goes through AppendSignedNumber.
    AppendMathML(text, "<mrow>");
    if (t[0] == '-') {
      AppendMathML(text, "<mo>-</mo><mn>");
      AppendNumberText(text, t + 1, e - 1);
    } else {
      AppendMathML(text, "<mn>");
      AppendNumberText(text, t, e);
    }
    AppendMathML(text, "</mn><mo>&CenterDot;</mo><msup><mn>10</mn>");
    AppendSignedNumber(text, exponent, exponentLength);
    AppendMathML(text, "</msup></mrow>");
  }
  return unit;
}

bool MathMLComplex(MathMLText* text, double re, double im, char letter, int precision,
                   bool isSigned) {
  static constexpr const char* kI = "<mi>&ImaginaryI;</mi>";
  static constexpr const char* kTimesI = "<mo>&it;</mo><mi>&ImaginaryI;</mi>";
  // With isSigned the sign becomes an operator and the absolute value follows, so -3 after another
  // term reads as "- 3". A signed zero adds nothing at all.
  if (im == 0) {
    if (!isSigned) return MathMLReal(text, re, letter, precision);
    if (re == 0) return false;
    AppendMathML(text, re > 0 ? "<mo>+</mo>" : "<mo>-</mo>");
    return MathMLReal(text, std::fabs(re), letter, precision);
  }
  if (re == 0) {
    if (im == 1) {
      if (isSigned) AppendMathML(text, "<mo>+</mo>");
      AppendMathML(text, kI);
    } else if (im == -1) {
      AppendMathML(text, isSigned ? "<mo>-</mo><mi>&ImaginaryI;</mi>"
                                  : "<mrow><mo>-</mo><mi>&ImaginaryI;</mi></mrow>");
    } else if (isSigned) {
      AppendMathML(text, im > 0 ? "<mo>+</mo>" : "<mo>-</mo>");
      MathMLReal(text, std::fabs(im), letter, precision);
      AppendMathML(text, kTimesI);
    } else {
      AppendMathML(text, "<mrow>");
      MathMLReal(text, im, letter, precision);
      AppendMathML(text, kTimesI);
      AppendMathML(text, "</mrow>");
    }
    return false;
  }
  // A signed term gets no mrow of its own, its parts joining the row the caller has open; an
  // unsigned one is wrapped to stand as one element.
  if (isSigned) {
    AppendMathML(text, re < 0 ? "<mo>-</mo>" : "<mo>+</mo>");
    MathMLReal(text, std::fabs(re), letter, precision);
  } else {
    AppendMathML(text, "<mrow>");
    MathMLReal(text, re, letter, precision);
  }
  AppendMathML(text, im < 0 ? "<mo>-</mo>" : "<mo>+</mo>");
  if (std::fabs(im) == 1) {
    AppendMathML(text, kI);
  } else {
    MathMLReal(text, std::fabs(im), letter, precision);
    AppendMathML(text, kTimesI);
  }
  if (!isSigned) AppendMathML(text, "</mrow>");
  return false;
}

// Starts the text afresh at length 0. On a refused value the opening math tag may already be
// written, so the text of a failed call must be dropped.
int MathMLMatrix(InterpContext* ctx, int depth, bool wrap, char letter, int precision,
                 int32_t maxSize, MathMLText* text) {
  text->length = 0;
  if (wrap) AppendMathML(text, "<math>\n");
  int rows = 0, columns = 0;
  double* re = nullptr;
  double* im = nullptr;
  if (GetRealMatrixArg(ctx, depth, &rows, &columns, &re, &im) != kOk) return kWrongTypeBuiltin;
  // The count is tested before the sides: a single element is written as a number even if maxSize
  // is 0, and a 0 by 3 matrix gives empty brackets.
  const int64_t count = int64_t{rows} * columns;
  if (count == 0) {
    AppendMathML(text, "<mrow>\n <mo>[</mo>\n <mo>]</mo>\n </mrow>");
  } else if (count == 1) {
    if (im != nullptr) {
      MathMLComplex(text, re[0], im[0], letter, precision, false);
    } else {
      MathMLReal(text, re[0], letter, precision);
    }
  } else if (rows > maxSize || columns > maxSize) {
    AppendMathML(text, "<mrow>\n <mo>[</mo>\n <mtext>");
    AppendDecimal(text, rows);
    AppendMathML(text, "x");
    AppendDecimal(text, columns);
    AppendMathML(text, " matrix</mtext>\n <mo>]</mo>\n</mrow>");
  } else {
    AppendMathML(text, "<mfenced open=\"[\" close=\"]\">\n <mtable>\n");
    // Full is tested once per row; the rest of a row that ran out of room adds nothing.
    for (int i = 0; i < rows && !text->full; ++i) {
      AppendMathML(text, "  <mtr>\n");
      for (int j = 0; j < columns; ++j) {
        // Elements lie row by row: in a 2 by 3 matrix, row 1, column 0 is element 3.
        const int64_t k = int64_t{i} * columns + j;
        AppendMathML(text, "   <mtd>");
        if (im != nullptr) {
          MathMLComplex(text, re[k], im[k], letter, precision, false);
        } else {
          MathMLReal(text, re[k], letter, precision);
        }
        AppendMathML(text, "</mtd>\n");
      }
      AppendMathML(text, "  </mtr>\n");
    }
    AppendMathML(text, " </mtable>\n</mfenced>");
  }
  if (wrap) AppendMathML(text, "\n</math>");
  return kOk;
}

// Appends at the current length, unlike MathMLMatrix. Coefficients 1, 0, -2 without powers give x
// squared, nothing for the zero, then "- 2" as the signed constant.
void MathMLPolynomial(MathMLText* text, const double* re, const double* im, int32_t n,
                      const double* powers, const uint16_t* variable, int32_t variableLength,
                      bool wrap, char letter, int precision) {
  static const uint16_t kX = 'x';
  if (variable == nullptr) {
    variable = &kX;
    variableLength = 1;
  }
  // A variable that begins with '<' is taken as markup and inserted without an mi element around
  // it.
  const bool readyMade = variableLength > 0 && variable[0] == '<';
  if (wrap) AppendMathML(text, "<math>\n");
  bool first = true;
  for (int32_t i = 0; i < n && !text->full; ++i) {
    const double r = re[i];
    const double m = im != nullptr ? im[i] : 0.0;
    if (r == 0 && m == 0) continue;
    if (first) AppendMathML(text, "<mrow>");
    // Without powers only the last coefficient is the constant; with them it is any whose power is
    // 0, wherever it stands.
    const bool constant = powers != nullptr ? powers[i] == 0 : i == n - 1;
    if (constant) {
      MathMLComplex(text, r, m, letter, precision, !first);
    } else {
      // A coefficient with both parts is put in parentheses, its own signs inside, so the operator
      // before it is a plus.
      if (r != 0 && m != 0) {
        if (!first) AppendMathML(text, "<mo>+</mo>");
        AppendMathML(text, "<mrow><mo>(</mo>");
        MathMLComplex(text, r, m, letter, precision, false);
        AppendMathML(text, "<mo>)</mo></mrow><mo>&it;</mo>");
      } else if (m != 0) {
        MathMLComplex(text, 0, m, letter, precision, !first);
        AppendMathML(text, "<mo>&it;</mo>");
      } else {
        // The coefficient is written first and taken back by restoring the length if it turns out
        // to read 1 or -1.
        const int32_t before = text->length;
        if (MathMLComplex(text, r, 0, letter, precision, !first)) {
          // A coefficient 1 or -1 is shown by its sign alone.
          text->length = before;
          if (r < 0) {
            AppendMathML(text, "<mo>-</mo>");
          } else if (!first) {
            AppendMathML(text, "<mo>+</mo>");
          }
        } else {
          AppendMathML(text, "<mo>&it;</mo>");
        }
      }
      // Power 1 is not shown. Without powers that is index n - 2: for n = 3, index 0 shows 2 and
      // index 1 shows the bare variable.
      const bool showPower = powers != nullptr ? powers[i] != 1.0 : i < n - 2;
      if (showPower) AppendMathML(text, "<msup>");
      if (readyMade) {
        AppendMathMLChars(text, variable, variableLength);
      } else {
        AppendMathML(text, "<mi>");
        AppendMathMLChars(text, variable, variableLength);
        AppendMathML(text, "</mi>");
      }
      if (showPower) {
        if (powers != nullptr) {
          MathMLReal(text, powers[i], 'g', 9);
        } else {
          MathMLReal(text, double(n - i - 1), 'g', 0);
        }
        AppendMathML(text, "</msup>");
      }
    }
    first = false;
  }
  // If no term was written, because n is 0 or the coefficients are all zero, no mrow was opened
  // and a lone 0 stands for the polynomial.
  AppendMathML(text, first ? "<mn>0</mn>" : "</mrow>");
  if (wrap) AppendMathML(text, "\n</math>");
}

}  // namespace oxe
