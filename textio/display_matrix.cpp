// Arrays on screen: every element in a field of its own, row by row, in the
// context's display format. There is no common scale factor and rows are
// never split into blocks of columns: with 'g' and 4 digits each element
// takes one space and a field of 9, and the columns line up as long as no
// number is wider than its field.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/number_format.h"
#include "base/strings.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "base/convert.h"
#include "textio/display.h"

namespace oxe {
namespace {

// Beyond this many digits no field fits any line buffer; the host may store
// any count, so the widths are computed from a bounded one.
constexpr int kMaxDigits = 1000;
// The longest text of one number outside its field padding: a whole double
// in decimal (309 digits and a sign), 64 binary digits and a prefix, or an
// exponent form with its sign.
constexpr int kPieceRoom = 320;
constexpr int kSingleDigitsCap = 7;

struct NumberStyle {
  char letter;
  int digits;
};

int DisplayDigits(InterpContext* ctx) { return std::min(ctx->displayDigits, kMaxDigits); }

bool IsWholeBelow(double x, double limit) { return std::floor(x) == x && std::fabs(x) < limit; }

template <typename T>
bool AllWholeBelow(const T* re, const T* im, int n, double limit) {
  for (int k = 0; k < n; ++k) {
    if (!IsWholeBelow(re[k], limit)) return false;
    if (im && !IsWholeBelow(im[k], limit)) return false;
  }
  return true;
}

template <typename T>
double RationalToleranceSum(const T* re, const T* im, int n) {
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    sum += RationalToleranceShare(re[k]) + (im ? RationalToleranceShare(im[k]) : 0);
  }
  return sum;
}

// The sign form of format '+': one character per element.
char SignCharacter(double re, double im) {
  if (re > 0) return '+';
  if (re < 0 || std::isnan(re)) return '-';
  if (im != 0) return 'I';
  return ' ';
}

// One element in the display letter: the integer forms show the real part
// truncated toward zero with a prefix; the others are numbers in a field of
// `width` (complex ones in `complexWidth`).
void AppendNumber(LineBuffer& line, NumberStyle style, double re, double im, bool complex,
                  int width, int complexWidth) {
  InterpContext* ctx = line.ctx();
  char* text = line.Text();
  int* pos = line.Position();
  const int size = line.size();
  const bool integerForm = style.letter == 'd' || style.letter == 'u' || style.letter == 'x' ||
                           style.letter == 'o' || style.letter == 'b';
  if (integerForm && !std::isfinite(re)) {
    // NaN and the infinities have no integer to show: their words, as the
    // display of a list element writes them.
    FormatReal(text, pos, re, 0, 'g', width, false, false, false, false, false, false, size);
    return;
  }
  switch (style.letter) {
    case 'd':
    case 'u': {
      const bool isUnsigned = style.letter == 'u';
      const double whole = std::trunc(re);
      // Out of the 64-bit range the truncation keeps all its digits rather
      // than turning into -2^63 (1e19 is not negative). Negative numbers under
      // 'u' show their two's complement.
      const bool fits = whole >= -kPastInt64 && whole < (isUnsigned ? kPastUint64 : kPastInt64);
      if (!fits) {
        FormatWholeDoubleDecimal(text, pos, whole, width, false, false, false, 1, size);
      } else if (isUnsigned) {
        FormatInt64Decimal(text, pos, static_cast<int64_t>(DoubleToUint64(re)), true, width,
                           false, false, false, 1, size);
      } else {
        FormatInt64Decimal(text, pos, DoubleToInt64(re), false, width, false, false, false, 1,
                           size);
      }
      return;
    }
    case 'x':
      FormatInt64Hex(text, pos, DoubleToUint64(re), width, false, false, true, 1, size);
      return;
    case 'o':
      FormatInt64Octal(text, pos, DoubleToUint64(re), width, false, true, 1, size);
      return;
    case 'b':
      FormatInt64Binary(text, pos, DoubleToUint64(re), width, false, true, 1, size);
      return;
    default:
      break;
  }
  if (complex) {
    FormatComplex(text, pos, re, im, style.digits, style.letter, complexWidth, false, false,
                  ctx->imaginaryLetter, false, false, false, size);
  } else {
    FormatReal(text, pos, re, style.digits, style.letter, width, false, false, false, false, false,
               false, size);
  }
}

void AppendSigns(LineBuffer& line, int rows, int cols, const double* re, const double* im) {
  for (int r = 0; r < rows && line.ok(); ++r) {
    for (int c = 0; c < cols; ++c) {
      const int k = r * cols + c;
      line.Reserve(1);
      line.Put(SignCharacter(re[k], im ? im[k] : 0));
    }
    line.EndLine();
  }
}

// A fraction from ApproximateRational as the single display writes it; an
// imaginary part carries its letter after the numerator ("1j/4"). Its terms
// are written as the double display writes them: a 32-bit integer would turn
// NaN, the infinities and whole numbers from 2^31 on into other numbers.
void AppendSingleFraction(LineBuffer& line, double p, double q, char imaginaryLetter) {
  AppendFractionTerm(line.ctx(), line.Text(), line.Position(), p, false, line.size());
  if (imaginaryLetter) line.Put(imaginaryLetter);
  if (q != 1) {
    line.Put('/');
    AppendFractionTerm(line.ctx(), line.Text(), line.Position(), q, false, line.size());
  }
}

}  // namespace

void DisplayDoubleMatrix(LineBuffer& line, int rows, int cols, const double* re,
                         const double* im) {
  InterpContext* ctx = line.ctx();
  const int n = rows * cols;
  if (n <= 0) {
    line.Append(" []");
    line.EndLine();
    return;
  }
  const char letter = ctx->displayLetter;
  if (letter == '+') {
    AppendSigns(line, rows, cols, re, im);
    return;
  }
  if (letter == '/') {
    const double tol = kRationalRelativeTolerance * RationalToleranceSum(re, im, n);
    for (int r = 0; r < rows && line.ok(); ++r) {
      for (int c = 0; c < cols; ++c) {
        const int k = r * cols + c;
        line.Reserve(2 * kPieceRoom);
        FormatRational(ctx, line.Text(), line.Position(), re[k], im ? im[k] : 0, tol, true,
                       line.size());
        line.Put(' ');
      }
      line.EndLine();
    }
    return;
  }
  NumberStyle style{letter, DisplayDigits(ctx)};
  if (letter == 'F') style.letter = 'f';
  if (letter == 'f' && AllWholeBelow(re, im, n, 1e7)) style.digits = 0;
  const int width = style.digits + 5;
  const int complexWidth = 2 * style.digits + 8;
  for (int r = 0; r < rows && line.ok(); ++r) {
    for (int c = 0; c < cols; ++c) {
      const int k = r * cols + c;
      line.Reserve(complexWidth + kPieceRoom);
      line.Put(' ');
      AppendNumber(line, style, re[k], im ? im[k] : 0, im != nullptr, width, complexWidth);
    }
    line.EndLine();
  }
}

void DisplaySingleMatrix(LineBuffer& line, int rows, int cols, const float* re, const float* im,
                         bool withSuffix, bool layout) {
  InterpContext* ctx = line.ctx();
  const int n = rows * cols;
  if (n <= 0) {
    line.Append(layout ? " []" : "[]");
    if (layout) line.EndLine();
    return;
  }
  const char* suffix = withSuffix ? (im ? " (single)" : "single") : "";
  const char letter = ctx->displayLetter;
  const double tol = kRationalRelativeTolerance * RationalToleranceSum(re, im, n);
  NumberStyle style{letter, std::min(DisplayDigits(ctx), kSingleDigitsCap)};
  if (letter == 'F') {
    style.letter = 'f';
  } else if (AllWholeBelow(re, im, n, 1e5)) {
    style.digits = 0;
  }
  const int width = layout ? style.digits + 5 : 0;
  const int complexWidth = layout ? 2 * style.digits + 8 : 0;
  for (int r = 0; r < rows && line.ok(); ++r) {
    for (int c = 0; c < cols; ++c) {
      const int k = r * cols + c;
      const double x = re[k];
      const double y = im ? double(im[k]) : 0;
      line.Reserve(complexWidth + 2 * kPieceRoom);
      if (letter == '+') {
        line.Put(SignCharacter(x, y));
      } else if (letter == '/') {
        double scratch[kSingleDigitsCap];
        double p = 0, q = 1;
        ApproximateRational(x, tol, &p, &q, scratch, kSingleDigitsCap);
        if (layout && p >= 0) line.Put(' ');
        AppendSingleFraction(line, p, q, '\0');
        if (y != 0) {
          ApproximateRational(y, tol, &p, &q, scratch, kSingleDigitsCap);
          if (!(p < 0)) line.Put('+');  // NaN too, as the double display writes it
          AppendSingleFraction(line, p, q, ctx->imaginaryLetter);
        }
        if (layout) line.Put(' ');
      } else {
        if (layout) line.Put(' ');
        AppendNumber(line, style, x, y, im != nullptr, width, complexWidth);
      }
      line.Append(suffix);
    }
    if (layout) line.EndLine();
  }
}

void DisplayIntegerArray(LineBuffer& line, int elementSize, bool isUnsigned, int rows, int cols,
                         const void* data, bool withSuffix, bool layout, bool signsOnly) {
  const int n = rows * cols;
  if (n <= 0) {
    line.Append(layout ? " []" : "[]");
    if (layout) line.EndLine();
    return;
  }
  int width = 0;
  if (layout) {
    switch (elementSize) {
      case 1: width = 4; break;
      case 2: width = 6; break;
      case 4: width = 11; break;
      default: width = 21; break;
    }
    if (!isUnsigned) ++width;
  }
  char suffix[8] = "";
  if (withSuffix) {
    int length = 0;
    AppendCString(suffix, &length, isUnsigned ? "uint" : "int", sizeof suffix);
    FormatInt32Decimal(suffix, &length, 8 * elementSize, false, 0, false, false, false, 1,
                       sizeof suffix);
    suffix[length] = '\0';
  }
  const char letter = line.ctx()->displayLetter;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (int r = 0; r < rows && line.ok(); ++r) {
    for (int c = 0; c < cols; ++c) {
      // The element's value, and its bit pattern zero-extended.
      const unsigned char* at = bytes + size_t(r * cols + c) * elementSize;
      const int64_t value = LoadIntegerElement(at, elementSize, isUnsigned);
      uint64_t bits = 0;
      std::memcpy(&bits, at, elementSize);
      line.Reserve(width + kPieceRoom);
      char* text = line.Text();
      int* pos = line.Position();
      const int size = line.size();
      if (signsOnly) {
        line.Put(value < 0 && !isUnsigned ? '-' : bits != 0 ? '+' : ' ');
      } else if (letter == 'b') {
        FormatInt64Binary(text, pos, bits, width, false, true, 1, size);
      } else if (letter == 'o') {
        FormatInt64Octal(text, pos, bits, width, false, true, 1, size);
      } else if (letter == 'x') {
        FormatInt64Hex(text, pos, bits, width, false, false, true, 1, size);
      } else {
        FormatInt64Decimal(text, pos, value, isUnsigned, width, false, false, false, 1, size);
      }
      line.Append(suffix);
    }
    if (layout) line.EndLine();
  }
}

void DisplayCharMatrix(LineBuffer& line, int rows, int cols, const uint16_t* chars) {
  InterpContext* ctx = line.ctx();
  if (rows * cols <= 0) {
    line.Append(" ''");
    line.EndLine();
    return;
  }
  for (int r = 0; r < rows && line.ok(); ++r) {
    for (int c = 0; c < cols; ++c) {
      const uint16_t ch = chars[r * cols + c];
      if (ch == '\n') {  // ends the line early; the row goes on below
        line.EndLine();
        continue;
      }
      line.Reserve(4);
      if (ch < 0x80 || ctx->charEncoder == nullptr) {
        line.Put(static_cast<char>(ch));
      } else {
        ctx->charEncoder(ch, line.Text(), line.Position(), line.size() - 1);
      }
    }
    line.EndLine();
  }
}

void DisplayLogicalArray(LineBuffer& line, bool signsOnly, int rows, int cols,
                         const uint8_t* bytes) {
  const int n = rows * cols;
  if (n <= 0) {
    line.Append(" []");
    line.EndLine();
    return;
  }
  if (n == 1) {
    line.Append(bytes[0] ? "true" : "false");
    line.EndLine();
    return;
  }
  for (int r = 0; r < rows && line.ok(); ++r) {
    for (int c = 0; c < cols; ++c) {
      const bool set = bytes[r * cols + c] != 0;
      line.Reserve(2);
      if (signsOnly) {
        line.Put(set ? '+' : ' ');
      } else {
        line.Append(set ? " T" : " F");
      }
    }
    line.EndLine();
  }
}

void DescribeArray(char* buf, int bufSize, int* pos, int kind, bool isUnsigned, bool isComplex,
                   bool isLogical, bool isChar, int ndims, const int32_t* dims, int fieldCount) {
  auto room = [&] { return bufSize - *pos; };
  if (room() < 20) return;
  const bool container = kind == kDescribeCell || kind == kDescribeStruct;
  const bool scalar = ndims == 2 && dims[0] == 1 && dims[1] == 1;
  if (!scalar || container) {
    for (int i = 0; i < ndims; ++i) {
      if (i > 0) {
        if (room() < 10) {
          AppendCString(buf, pos, "x...", bufSize);
          break;
        }
        AppendCString(buf, pos, "x", bufSize);
      }
      FormatInt32Decimal(buf, pos, dims[i], false, 0, false, false, false, 1, bufSize);
    }
    AppendCString(buf, pos, " ", bufSize);
  }
  const char* type = "";
  if (isChar) {
    type = "char ";
  } else if (isLogical) {
    type = "logical ";
  } else {
    switch (kind) {
      case kDescribeSingle: type = isComplex ? "complex single " : "single "; break;
      case kDescribeCell: type = "cell "; break;
      case kDescribeStruct: type = "struct "; break;
      case kDescribeDouble: type = isComplex ? "complex " : ""; break;
      case 1: type = isUnsigned ? "uint8 " : "int8 "; break;
      case 2: type = isUnsigned ? "uint16 " : "int16 "; break;
      case 4: type = isUnsigned ? "uint32 " : "int32 "; break;
      case 8: type = isUnsigned ? "uint64 " : "int64 "; break;
      default: type = "??? "; break;
    }
  }
  AppendCString(buf, pos, type, bufSize);
  // A 1x1 cell or structure array is still an array.
  AppendCString(buf, pos, !scalar || container ? "array" : isLogical ? "value" : "number", bufSize);
  if (fieldCount >= 0) {
    AppendCString(buf, pos, " (", bufSize);
    FormatInt32Decimal(buf, pos, fieldCount, false, 0, false, false, false, 1, bufSize);
    AppendCString(buf, pos, fieldCount < 2 ? " field)" : " fields)", bufSize);
  }
}

}  // namespace oxe
