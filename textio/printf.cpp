// Formatted output: one engine for sprintf, fprintf and the messages of error
// and warning. The format is walked once per pass; its conversions take the
// values of the remaining arguments element by element, and the format is
// walked again while values remain and the last pass took at least one.
//
// The format is outside input: every width, precision and conversion is read
// within its length, and the text is built in the free data stack with its
// room checked at every character, so that a format can ask for anything and
// at worst gets 3 "Data stack overflow".
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/number_format.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "base/convert.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "textio/printf.h"
#include "textio/textio.h"
#include "base/char_class.h"

namespace oxe {
namespace {

constexpr int kNoMoreValues = 29;  // the cursor ran out: the text ends here
constexpr int kNotAConversion = -1;  // '%' before a letter that converts nothing
constexpr int kDefaultPrecision = 4;

int64_t RoundHalfUp(double x) { return DoubleToInt64(std::floor(x + 0.5)); }
int32_t Low32(int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); }

PrintfValue ReadElement(int32_t code, const unsigned char* data, int k) {
  PrintfValue v{0, 0, false, false};
  if (code == ELEM_DOUBLE || code == ELEM_SINGLE) {
    if (code == ELEM_DOUBLE) {
      std::memcpy(&v.number, data + 8 * size_t(k), 8);
    } else {
      float f;
      std::memcpy(&f, data + 4 * size_t(k), 4);
      v.number = f;
    }
    v.integer = RoundHalfUp(v.number);
    v.isFloating = true;
    return v;
  }
  const int width = code & 0x7F;
  const bool isUnsigned = (code & 0x80) != 0;
  const int64_t value = LoadIntegerElement(data + size_t(k) * width, width, isUnsigned);
  if (width == 8) {
    v.is64 = true;
    v.isUnsigned64 = isUnsigned;
    v.integer = value;
    v.number = isUnsigned ? static_cast<double>(static_cast<uint64_t>(value))
                          : static_cast<double>(value);
    return v;
  }
  v.number = static_cast<double>(value);
  v.integer = width == 4 ? Low32(value) : value;  // uint32 as its 32-bit pattern
  return v;
}

// Widens the n bytes at the start of `chars` to the n characters there, from
// the last back. Each character lands at or after its byte, so the bytes not
// yet read are never written over; a block is copied out whole before its
// characters are written, which lets the copy run in wide registers (a field
// of a huge width is mostly padding, and this loop is most of its cost).
void WidenInPlace(uint16_t* chars, int n) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(chars);
  constexpr int kBlock = 64;
  int i = n;
  for (; i >= kBlock; i -= kBlock) {
    unsigned char block[kBlock];
    std::memcpy(block, bytes + i - kBlock, kBlock);
    uint16_t* to = chars + i - kBlock;
    for (int k = 0; k < kBlock; ++k) to[k] = block[k];
  }
  for (--i; i >= 0; --i) chars[i] = bytes[i];
}

// Character k of an array of 8- or 16-bit characters.
template <typename Char>
uint16_t LoadChar(const unsigned char* text, int k) {
  Char c;
  std::memcpy(&c, text + sizeof(Char) * size_t(k), sizeof c);
  return c;
}

// The text being built: 16-bit characters in the free data stack. Once a
// character does not fit, nothing more is written and the result is 3.
class PrintfOutput {
 public:
  PrintfOutput(uint16_t* chars, int capacity, const char* newline)
      : chars_(chars), capacity_(capacity), newline_(newline) {}

  bool full() const { return full_; }
  int length() const { return length_; }
  // The length the text is known to need once it is full (0 unknown): a
  // conversion that did not fit writes at least its width.
  int64_t wanted() const { return wanted_; }
  void NoteWanted(int64_t length) {
    if (full_ && length > capacity_ && length > wanted_) wanted_ = length;
  }

  void Put(uint16_t c) {
    if (length_ >= capacity_) {
      full_ = true;
      return;
    }
    chars_[length_++] = c;
  }
  // A character of the text: with newline conversion a line feed becomes
  // descriptor 1's end of line.
  void PutText(uint16_t c) {
    if (c != '\n' || newline_ == nullptr) return Put(c);
    for (const char* p = newline_; *p; ++p) Put(static_cast<unsigned char>(*p));
  }
  // `n` characters of the text, each as PutText writes it, from an array of
  // 8- or 16-bit characters: copied as a block when no line end needs
  // converting (a string given to %s, which would cost a conversion of its
  // own for each character).
  template <typename Char>
  void PutTextRun(const unsigned char* text, int n) {
    if (full_) return;
    if (newline_ != nullptr) {
      for (int k = 0; k < n && !full_; ++k) PutText(LoadChar<Char>(text, k));
      return;
    }
    const int fits = std::min(n, capacity_ - length_);
    if constexpr (sizeof(Char) == sizeof(uint16_t)) {
      std::memcpy(chars_ + length_, text, sizeof(uint16_t) * size_t(fits));
    } else {
      for (int k = 0; k < fits; ++k) chars_[length_ + k] = text[k];
    }
    length_ += fits;
    if (fits < n) full_ = true;
  }
  // Padding that cannot fit is not written: the text is full either way, and
  // writing a huge width up to the end of the room would touch all of it.
  void PutSpaces(int64_t n) {
    if (full_) return;
    if (n > int64_t{capacity_} - length_) {
      full_ = true;
      return;
    }
    for (int64_t i = 0; i < n; ++i) chars_[length_++] = ' ';
  }
  // Runs a byte formatter at the current position: it writes bytes where the
  // characters go, which are then widened in place from the last one back.
  // A field is at least `width` characters long: one wider than the room
  // left fills it, and is not written.
  template <typename Formatter>
  void Format(int width, Formatter format) {
    if (full_) return;
    if (width > capacity_ - length_) {
      full_ = true;
      return;
    }
    char* bytes = reinterpret_cast<char*>(chars_ + length_);
    int n = 0;
    const bool complete = format(bytes, &n, capacity_ - length_);
    WidenInPlace(chars_ + length_, n);
    length_ += n;
    if (!complete) full_ = true;
  }

 private:
  uint16_t* chars_;
  int capacity_;
  const char* newline_;
  int length_ = 0;
  bool full_ = false;
  int64_t wanted_ = 0;
};

// One conversion as the format spells it.
struct Conversion {
  bool left = false, plus = false, alt = false, space = false, zero = false;
  bool minDigitsGiven = false;
  int width = 0;
  int precision = kDefaultPrecision;
  bool hasPrecision = false;
  uint16_t letter = 0;
  int MinDigits() const { return minDigitsGiven ? precision : 1; }
};


bool IsOneOf(uint16_t c, const char* set) {
  for (; *set; ++set)
    if (c == static_cast<unsigned char>(*set)) return true;
  return false;
}

int ReadCount(const uint16_t* format, int length, int* k) {
  int64_t value = 0;
  for (; *k < length && format[*k] >= '0' && format[*k] <= '9'; ++*k) {
    value = value * 10 + (format[*k] - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  return static_cast<int>(value);
}

// The low 32 bits of a non-negative value rounded to a whole number, digit
// by digit in base 16 or 8, in 32-bit arithmetic.
uint32_t LowBits32(double v, int base) {
  const double y = std::floor(v + 0.5);
  const int bitsPerDigit = base == 16 ? 4 : 3;
  uint32_t bits = 0;
  double scale = 1;
  for (int k = 0; bitsPerDigit * k < 32; ++k, scale *= base) {
    const auto digit = static_cast<uint32_t>(std::trunc(std::fmod(y / scale, base)));
    bits += digit << (bitsPerDigit * k);
  }
  return bits;
}

char RealConversion(uint16_t letter) {
  switch (letter) {
    case 'f': case 'F': return 'f';
    case 'e': case 'E': return 'e';
    case 'n': case 'N': return 'n';
    case 'k': case 'K': return 'k';
    case 'P': return 'P';
    default: return 'g';
  }
}

void FormatAsReal(PrintfOutput* out, const Conversion& c, double x) {
  const bool upper = c.letter >= 'A' && c.letter <= 'Z';
  out->Format(c.width, [&](char* buf, int* pos, int capacity) {
    return FormatReal(buf, pos, x, c.precision, RealConversion(c.letter), c.width, c.left, upper,
                      c.plus, c.space, c.zero, c.alt, capacity);
  });
}

void FormatHexOrOctal(PrintfOutput* out, const Conversion& c, const PrintfValue& v) {
  const bool hex = c.letter != 'o';
  const bool upper = c.letter == 'X';
  out->Format(c.width, [&](char* buf, int* pos, int capacity) {
    if (v.is64) {
      const auto bits = static_cast<uint64_t>(v.integer);
      return hex ? FormatInt64Hex(buf, pos, bits, c.width, c.left, upper, c.alt, c.MinDigits(),
                                  capacity)
                 : FormatInt64Octal(buf, pos, bits, c.width, c.left, c.alt, c.MinDigits(),
                                    capacity);
    }
    const uint32_t bits = LowBits32(v.number, hex ? 16 : 8);
    return hex ? FormatInt32Hex(buf, pos, bits, c.width, c.left, upper, c.alt, c.MinDigits(),
                                capacity)
               : FormatInt32Octal(buf, pos, bits, c.width, c.left, c.alt, c.MinDigits(), capacity);
  });
}

void FormatDecimal(PrintfOutput* out, const Conversion& c, const PrintfValue& v) {
  out->Format(c.width, [&](char* buf, int* pos, int capacity) {
    if (v.is64)
      return FormatInt64Decimal(buf, pos, v.integer, v.isUnsigned64, c.width, c.left, c.plus,
                                c.space, c.MinDigits(), capacity);
    // Narrower integers, characters and logicals print their value: a uint32
    // above 2^31 is not the negative number its 32-bit pattern reads as
    // signed. The double holds each of them exactly.
    if (!v.isFloating)
      return FormatInt64Decimal(buf, pos, static_cast<int64_t>(v.number), false, c.width, c.left,
                                c.plus, c.space, c.MinDigits(), capacity);
    // A whole double or single keeps all its digits; only one with a
    // fraction is rounded and reduced to its low 32 bits.
    if (v.isFloating && v.number == std::floor(v.number))
      return FormatWholeDoubleDecimal(buf, pos, v.number, c.width, c.left, c.plus, c.space,
                                      c.MinDigits(), capacity);
    return FormatInt32Decimal(buf, pos, Low32(RoundHalfUp(v.number)), false, c.width, c.left,
                              c.plus, c.space, c.MinDigits(), capacity);
  });
}

// Writes one conversion. Answers kOk, kNoMoreValues when it found no value,
// an error, or kNotAConversion (the caller then writes the '%' and goes on
// with that letter as text). *least receives the characters the conversion
// writes at the least beyond its width: the digits a precision asks of a
// fixed fraction, a mantissa or a whole number.
int Convert(InterpContext* ctx, PrintfCursor* cursor, PrintfOutput* out, const Conversion& c,
            bool* consumed, int64_t* least) {
  *least = 0;
  const uint16_t letter = c.letter;
  if (letter == '%') {
    out->Put('%');
    return kOk;
  }
  if (letter == 's') {
    int left = 0;
    if (const int status = PrintfCharsLeft(ctx, cursor, &left)) return status;
    *consumed = true;
    int n = c.hasPrecision && c.precision < left ? c.precision : left;
    if (n < 0) n = 0;
    if (!c.left) out->PutSpaces(int64_t{c.width} - n);
    // Characters (and unsigned bytes or 16-bit integers, which give the same
    // codes) are copied as they lie; other elements are converted one by one.
    if (cursor->code == ELEM_UINT16) {
      out->PutTextRun<uint16_t>(cursor->data + sizeof(uint16_t) * size_t(cursor->index), n);
    } else if (cursor->code == ELEM_UINT8) {
      out->PutTextRun<uint8_t>(cursor->data + size_t(cursor->index), n);
    } else {
      for (int k = 0; k < n && !out->full(); ++k) {
        PrintfValue v;
        PrintfNextValue(ctx, cursor, &v);
        out->PutText(static_cast<uint16_t>(v.integer));
      }
    }
    if (c.left) out->PutSpaces(int64_t{c.width} - n);
    cursor->index = cursor->count;  // the rest of the argument is passed over
    return kOk;
  }
  if (!IsOneOf(letter, "cxXodifFeEnNgGkKP")) return kNotAConversion;
  PrintfValue v;
  if (const int status = PrintfNextValue(ctx, cursor, &v)) return status;
  *consumed = true;
  const bool finite = std::isfinite(v.number);
  switch (letter) {
    case 'c':
      if (!c.left) out->PutSpaces(int64_t{c.width} - 1);
      out->PutText(static_cast<uint16_t>(v.integer));
      if (c.left) out->PutSpaces(int64_t{c.width} - 1);
      return kOk;
    case 'x':
    case 'X':
    case 'o':
      if (finite && v.number >= 0) {
        if (c.minDigitsGiven) *least = c.precision;
        FormatHexOrOctal(out, c, v);
        return kOk;
      }
      break;
    case 'd':
    case 'i':
      if (finite) {
        if (c.minDigitsGiven) *least = c.precision;
        FormatDecimal(out, c, v);
        return kOk;
      }
      break;
    default:
      break;
  }
  // 'g' and its kin drop trailing zeros: their precision is only a bound.
  if (finite && IsOneOf(static_cast<uint16_t>(RealConversion(letter)), "fenP")) *least = c.precision;
  FormatAsReal(out, c, v.number);
  return kOk;
}

// Walks the format, pass after pass. kOk when the text is complete.
int WalkFormat(InterpContext* ctx, const uint16_t* format, int length, PrintfCursor* cursor,
               PrintfOutput* out) {
  int i = 0;
  bool consumed = false;
  for (;;) {
    if (out->full()) return kDataOverflow;
    if (i >= length) {
      // Another pass only while values remain and this one took some, so
      // that a format without conversions is written once.
      if (!consumed || !PrintfValuesRemain(ctx, *cursor)) return kOk;
      i = 0;
      consumed = false;
      continue;
    }
    if (format[i] != '%') {
      out->PutText(format[i++]);
      continue;
    }
    if (i + 1 >= length) {  // a '%' that ends the format
      out->Put('%');
      ++i;
      continue;
    }
    // The conversion letter decides what a leading '0' and a '.' mean. Only
    // a letter right after the flags, width and precision can be one: any
    // other character there writes the '%' and drops them. Looking no
    // further keeps a format of many '%' linear.
    uint16_t letter = 0;
    int j = i + 1;
    while (j < length && IsOneOf(format[j], "-+# 0123456789.*")) ++j;
    if (j < length && IsNameStart(format[j])) letter = format[j];
    Conversion c;
    int k = i + 1;
    for (; k < length && IsOneOf(format[k], "-+# "); ++k) {
      c.left |= format[k] == '-';
      c.plus |= format[k] == '+';
      c.alt |= format[k] == '#';
      c.space |= format[k] == ' ';
    }
    if (k < length && format[k] == '*') {
      ++k;
      PrintfValue v;
      const int status = PrintfNextValue(ctx, cursor, &v);
      if (status == kNoMoreValues) return kOk;
      if (status != kOk) return status;
      consumed = true;
      c.width = Low32(v.integer);
    } else {
      if (k < length && format[k] == '0' && IsOneOf(letter, "fFeEnNgGkKP")) c.zero = true;
      c.width = ReadCount(format, length, &k);
    }
    if (k < length && format[k] == '.') {
      ++k;
      c.hasPrecision = true;
      c.minDigitsGiven = IsOneOf(letter, "dioxX");
      if (k < length && format[k] == '*') {
        ++k;
        PrintfValue v;
        const int status = PrintfNextValue(ctx, cursor, &v);
        if (status == kNoMoreValues) return kOk;
        if (status != kOk) return status;
        consumed = true;
        c.precision = Low32(v.integer);
      } else {
        c.precision = ReadCount(format, length, &k);
      }
    }
    if (k >= length) {  // the format ended inside the conversion: written as text
      out->Put('%');
      ++i;
      continue;
    }
    c.letter = format[k];
    const int before = out->length();
    int64_t least = 0;
    const int status = Convert(ctx, cursor, out, c, &consumed, &least);
    const int64_t known = std::max<int64_t>(c.width, least);
    if (status == kOk && known > 0) out->NoteWanted(int64_t{before} + known);
    if (status == kNoMoreValues) return kOk;
    if (status == kNotAConversion) {
      out->Put('%');
      i = k;
      continue;
    }
    if (status != kOk) return status;
    i = k + 1;
  }
}

}  // namespace

// --- The value cursor ---------------------------------------------------------------

PrintfCursor StartPrintfCursor(int argsLeft) { return {argsLeft, ELEM_DOUBLE, nullptr, 0, 0}; }

int PrintfNextArg(InterpContext* ctx, PrintfCursor* cursor) {
  if (cursor->argsLeft <= 0) return kNoMoreValues;
  const int depth = cursor->argsLeft--;
  cursor->index = 0;
  cursor->count = 0;
  double* re = nullptr;
  float* single = nullptr;
  void* integers = nullptr;
  int numel = 0, size = 0;
  uint8_t isUnsigned = 0;
  if (GetDoubleArrayArg(ctx, depth, nullptr, nullptr, &numel, &re, nullptr) == kOk) {
    cursor->code = ELEM_DOUBLE;  // the real part only
    cursor->data = reinterpret_cast<const unsigned char*>(re);
  } else if (GetSingleArrayArg(ctx, depth, nullptr, nullptr, &numel, &single, nullptr) == kOk) {
    cursor->code = ELEM_SINGLE;
    cursor->data = reinterpret_cast<const unsigned char*>(single);
  } else if (GetIntegerArrayArg(ctx, depth, nullptr, nullptr, &numel, &size, &isUnsigned,
                                &integers) == kOk) {
    cursor->code = size | (isUnsigned ? 0x80 : 0);
    cursor->data = static_cast<const unsigned char*>(integers);
  } else {
    return kWrongType;
  }
  cursor->count = numel;
  return kOk;
}

int PrintfNextValue(InterpContext* ctx, PrintfCursor* cursor, PrintfValue* value) {
  while (cursor->index >= cursor->count) {
    if (const int status = PrintfNextArg(ctx, cursor)) return status;
  }
  *value = ReadElement(cursor->code, cursor->data, cursor->index++);
  return kOk;
}

int PrintfCharsLeft(InterpContext* ctx, PrintfCursor* cursor, int* count) {
  while (cursor->index >= cursor->count) {
    if (const int status = PrintfNextArg(ctx, cursor)) return status;
  }
  *count = cursor->count - cursor->index;
  return kOk;
}

bool PrintfValuesRemain(InterpContext* ctx, const PrintfCursor& cursor) {
  if (cursor.index < cursor.count) return true;
  for (int depth = cursor.argsLeft; depth >= 1; --depth) {
    int numel = 0;
    if (GetArraySize(ctx, depth, nullptr, nullptr, &numel) != kOk || numel > 0) return true;
  }
  return false;
}

// --- The engine and its builtins ------------------------------------------------------

int FormatPrintf(InterpContext* ctx, int n, bool convertNewlines, uint8_t** bytes, int* length) {
  return FormatPrintfForFd(ctx, n, convertNewlines ? kFdOutput : kNoNewlineFd, bytes, length);
}

int FormatPrintfForFd(InterpContext* ctx, int n, int newlineFd, uint8_t** bytes, int* length) {
  if (const int status = CheckArgCount(n, 1, kUnboundedArgs)) return status;
  if (!IsString(ctx, n - 1)) return kWrongType;
  const bool convertNewlines = newlineFd != kNoNewlineFd;
  char newline[3] = "\n";
  if (convertNewlines) GetFdNewline(ctx, newlineFd, newline);
  // The text goes straight into a string reserved over all the free space,
  // which is then cut to the length written.
  int capacity = -1;
  uint16_t* chars = nullptr;
  if (const int status = ReserveWideStringBuffer(ctx, &capacity, &chars)) return status;
  uint16_t* format = nullptr;
  int formatLength = 0;
  GetStringArg(ctx, n, &format, &formatLength);
  PrintfOutput out(chars, capacity, convertNewlines ? newline : nullptr);
  PrintfCursor cursor = StartPrintfCursor(n - 1);
  if (const int status = WalkFormat(ctx, format, formatLength, &cursor, &out)) {
    DeleteValues(ctx, 0, 1);
    // A width too large for the room asks for a buffer of that many
    // characters (and the reservation's margin) at once; a text longer
    // than any string can be is refused at once, not after the block has
    // grown to its largest in vain.
    if (status == kDataOverflow && out.wanted() > kMaxIntegerElements) return kObjectTooLarge;
    if (status == kDataOverflow && out.wanted() > 0)
      return LackOfDataRoom(ctx, 2 + (out.wanted() + 24 + 3) / 4);
    return status;
  }
  CommitWideStringBuffer(ctx, out.length());
  if (bytes == nullptr) {
    if (length) *length = out.length();
    return kOk;
  }
  uint8_t* converted = nullptr;
  int count = 0;
  const int status = ConvertArgToByteString(ctx, 0, false, &converted, &count);
  DeleteValues(ctx, 0, 1);  // the bytes stay where they are until the next push
  if (status != kOk) return status;
  *bytes = converted;
  if (length) *length = count;
  return kOk;
}

int SprintfBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (const int status = CheckArgCount(n, 1, kUnboundedArgs)) return status;
  if (ctx->typeCapacity - ctx->typeTop < kEntryWords) return kStackOverflow;
  if (const int status = FormatPrintf(ctx, n, false, nullptr, nullptr)) return status;
  DeleteValues(ctx, 1, n);
  return kOk;
}

int FprintfBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int m = call.nargout;
  if (const int status = CheckArgCount(n, 1, kUnboundedArgs)) return status;
  if (ctx->typeCapacity - ctx->typeTop < kEntryWords) return kStackOverflow;
  int fd = kFdOutput;
  int formatArgs = n;
  if (CheckArgSignature(ctx, n, "S*") != kOk) {  // a descriptor comes first
    double x = 0;
    if (GetRealScalarArg(ctx, n - 1, &x) != kOk) return kNonScalarArg;
    fd = DoubleToInt32(x);
    formatArgs = n - 1;
  }
  uint8_t* bytes = nullptr;
  int length = 0;
  // Line ends as the descriptor written to wants them.
  if (const int status = FormatPrintfForFd(ctx, formatArgs, fd, &bytes, &length)) return status;
  if (const int status = WriteToFd(ctx, fd, reinterpret_cast<const char*>(bytes), length))
    return status;
  // Removing the arguments gives back more room than one scalar takes.
  DeleteValues(ctx, 0, n);
  if (m > 0) return PushRealScalar(ctx, length);
  if (m < 0) return PushVoid(ctx);
  return kOk;
}

}  // namespace oxe
