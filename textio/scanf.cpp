// The scanning engine and the text-reading builtins.
//
// Scanning works on the characters where they lie (nothing is pushed while it
// runs) and gathers the stored values in a work area at the far end of the
// free data stack; the results are pushed at the end, so that a refusal for
// room leaves the inputs as they were.
#include "textio/scanf.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/number_format.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/descriptors/fd.h"
#include "base/char_class.h"

namespace oxe {
namespace {

constexpr int kUnlimited = -1;
constexpr int kLargestWidth = 1 << 30;


int DigitValue(uint16_t c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

struct Cursor {
  const uint16_t* text;
  int length;
  int pos;
  int width;  // kUnlimited or the characters the conversion may still count
  int used = 0;

  bool AtEnd() const { return pos >= length; }
  uint16_t Peek() const { return text[pos]; }
  bool Room() const { return width == kUnlimited || used < width; }
  void SkipBlanks() {
    while (pos < length && IsBlank(text[pos])) ++pos;
  }
};

// d, i, o, x: false when no digit was found (nothing consumed then counts).
bool ScanInteger(Cursor& in, uint16_t conversion, double* out) {
  in.SkipBlanks();
  Cursor c = in;
  if (c.AtEnd() || !c.Room()) return false;
  bool negative = false;
  const bool signedConversion = conversion == 'd' || conversion == 'i';
  if (signedConversion && (c.Peek() == '-' || c.Peek() == '+')) {
    negative = c.Peek() == '-';
    ++c.pos;
    ++c.used;
  }
  int base = conversion == 'o' ? 8 : conversion == 'x' ? 16 : 10;
  if (conversion == 'i') {
    if (c.AtEnd() || !c.Room() || !IsDecimalDigit(c.Peek())) return false;
    if (c.Peek() == '0' && c.pos + 2 < c.length) {
      const uint16_t letter = c.text[c.pos + 1] | 0x20;
      const int prefixed = letter == 'x' ? 16 : letter == 'b' ? 2 : 0;
      // The prefix is taken only before a digit of its base; otherwise the
      // 0 is an octal digit and the letter ends the number.
      if (prefixed && DigitValue(c.text[c.pos + 2], prefixed) >= 0) {
        base = prefixed;
        c.pos += 2;  // the prefix does not count toward the width
      }
    }
    if (base == 10 && c.Peek() == '0') base = 8;
  }
  double value = 0;
  int digits = 0;
  while (!c.AtEnd() && c.Room()) {
    const int d = DigitValue(c.Peek(), base);
    if (d < 0) break;
    value = value * base + d;
    ++c.pos;
    ++c.used;
    ++digits;
  }
  if (digits == 0) return false;
  in.pos = c.pos;
  *out = negative ? -value : value;
  return true;
}

// e, f, g: the accepted characters are gathered into `text` (room for every
// character still in the input) and read as the nearest double, so that 0.3
// scans as 0.3.
bool ScanReal(Cursor& in, char* text, double* out) {
  in.SkipBlanks();
  Cursor c = in;
  if (c.AtEnd() || !c.Room()) return false;
  int length = 0;
  const auto take = [&](char ch) { text[length++] = ch; };
  if (c.Peek() == '-' || c.Peek() == '+') {
    take(static_cast<char>(c.Peek()));
    ++c.pos;
    ++c.used;
  }
  if (c.AtEnd() || !c.Room() || !(IsDecimalDigit(c.Peek()) || c.Peek() == '.')) return false;
  while (!c.AtEnd() && c.Room() && IsDecimalDigit(c.Peek())) {
    take(static_cast<char>(c.Peek()));
    ++c.pos;
    ++c.used;
  }
  if (!c.AtEnd() && c.Peek() == '.') {  // the point does not count toward the width
    take('.');
    ++c.pos;
    while (!c.AtEnd() && c.Room() && IsDecimalDigit(c.Peek())) {
      take(static_cast<char>(c.Peek()));
      ++c.pos;
      ++c.used;
    }
  }
  if (!c.AtEnd() && c.Room() && (c.Peek() == 'e' || c.Peek() == 'E')) {
    ++c.pos;
    ++c.used;
    // An exponent without digits counts as 0: its letter and sign are taken
    // back.
    const int mantissa = length;
    take('e');
    if (!c.AtEnd() && c.Room() && (c.Peek() == '-' || c.Peek() == '+')) {
      take(static_cast<char>(c.Peek()));
      ++c.pos;
      ++c.used;
    }
    bool digits = false;
    while (!c.AtEnd() && c.Room() && IsDecimalDigit(c.Peek())) {
      take(static_cast<char>(c.Peek()));
      ++c.pos;
      ++c.used;
      digits = true;
    }
    if (!digits) length = mantissa;
  }
  int at = 0;
  double value = 0;
  if (!ParseNumber(text, length, &at, &value)) value = 0;
  in.pos = c.pos;
  *out = value;
  return true;
}

}  // namespace

ScanOutcome ScanText(const uint16_t* input, int inputLength, const uint16_t* format,
                     int formatLength, uint64_t* area) {
  ScanOutcome scan;
  auto* values = reinterpret_cast<double*>(area);
  char* numberText = reinterpret_cast<char*>(area + (inputLength > 0 ? inputLength : 0));
  if (formatLength <= 0 || inputLength <= 0) return scan;
  Cursor in{input, inputLength, 0, kUnlimited};
  int f = 0;
  int passStart = 0;
  int lastUnrecognised = 0;
  while (!in.AtEnd()) {
    if (f >= formatLength) {
      // A pass over the whole format that consumed nothing would repeat forever.
      if (in.pos == passStart) break;
      passStart = in.pos;
      f = 0;
    }
    const uint16_t item = format[f];
    if (item == ' ' || item == '\t') {
      in.SkipBlanks();
      ++f;
      continue;
    }
    if (item != '%' || f + 1 >= formatLength) {
      if (in.Peek() != item) break;
      ++in.pos;
      ++f;
      continue;
    }
    int g = f + 1;
    bool suppress = false;
    if (format[g] == '*' && g + 1 < formatLength) {
      suppress = true;
      ++g;
    }
    int width = kUnlimited;
    while (g + 1 < formatLength && IsDecimalDigit(format[g])) {
      // In 64 bits: a width of many digits saturates instead of overflowing.
      const int64_t grown = int64_t{width == kUnlimited ? 0 : width} * 10 + (format[g] - '0');
      width = static_cast<int>(std::min<int64_t>(kLargestWidth, grown));
      ++g;
    }
    const uint16_t conversion = format[g];
    f = g + 1;
    in.width = width;
    in.used = 0;
    double value = 0;
    bool stored = true;
    switch (conversion) {
      case 'c':
        value = in.Peek();
        ++in.pos;
        break;
      case 's': {
        in.SkipBlanks();
        if (in.AtEnd() || width == 0) goto done;
        while (!in.AtEnd() && !IsBlank(in.Peek()) && in.Room()) {
          if (!suppress) values[scan.stored++] = in.Peek();
          ++in.pos;
          ++in.used;
        }
        stored = false;  // stored character by character above
        break;
      }
      case 'd':
      case 'i':
      case 'o':
      case 'x':
        if (!ScanInteger(in, conversion, &value)) goto done;
        scan.numeric = true;
        break;
      case 'e':
      case 'f':
      case 'g':
        if (!ScanReal(in, numberText, &value)) goto done;
        scan.numeric = true;
        break;
      case '%':
        if (in.Peek() != '%') goto done;
        ++in.pos;
        continue;  // neither stored nor counted
      default:
        // An item this scanner does not know (such as %.2f) is passed over
        // whole; met twice at the same input position, the scan ends.
        f = std::min(formatLength, g + 3);
        if (in.pos == lastUnrecognised) goto done;
        lastUnrecognised = in.pos;
        continue;
    }
    ++scan.count;
    if (stored && !suppress) values[scan.stored++] = value;
  }
done:
  scan.consumed = in.pos;
  return scan;
}

int PushScanResults(InterpContext* ctx, const ScanOutcome& scan, const double* values,
                    int outputs) {
  const int k = std::clamp(outputs, 1, 3);
  const int64_t n = scan.stored;
  if (n * static_cast<int64_t>(sizeof(double)) > INT32_MAX) return kObjectTooLarge;
  int pushed = 0;
  int status = kOk;
  if (k >= 3 && (status = PushRealScalar(ctx, scan.consumed)) == kOk) ++pushed;
  if (status == kOk && k >= 2 && (status = PushRealScalar(ctx, scan.count)) == kOk) ++pushed;
  if (status == kOk) {
    if (n == 0) {
      status = PushEmptyMatrix(ctx);
    } else if (!scan.numeric) {
      uint16_t* chars = nullptr;
      status = PushString(ctx, static_cast<int>(n), &chars);
      if (status == kOk)
        for (int64_t i = 0; i < n; ++i) chars[i] = static_cast<uint16_t>(values[i]);
    } else {
      double* re = nullptr;
      status = PushMatrix(ctx, static_cast<int>(n), 1, &re, nullptr);
      if (status == kOk) std::copy(values, values + n, re);
    }
  }
  if (status != kOk) {
    DeleteValues(ctx, 0, pushed);
    return status;
  }
  return kOk;
}

int SscanfBuiltin(InterpContext* ctx, BuiltinCall call) {
  int m = call.nargout;
  uint16_t* input = nullptr;
  uint16_t* format = nullptr;
  int inputLength = 0;
  int formatLength = 0;
  if (GetStringArg(ctx, 1, &input, &inputLength) != kOk ||
      GetStringArg(ctx, 0, &format, &formatLength) != kOk)
    return kWrongTypeBuiltin;
  // The values are gathered at the far end of the free data stack, held
  // there while the results are pushed.
  HeldScratch area(ctx);
  if (const int status = area.Take(ScanAreaUnits(inputLength))) return status;
  const ScanOutcome scan = ScanText(input, inputLength, format, formatLength, area.Data());
  const int k = std::clamp(m, 1, 3);
  if (const int status = PushScanResults(ctx, scan, area.Data<double>(), k)) return status;
  DeleteValues(ctx, k, 2);
  return kOk;
}

// --- Reading lines ------------------------------------------------------------------
//
// A reader reserves a line buffer (a string of half the free data space)
// above its arguments and reads the raw bytes into the second half of the
// buffer's bytes, decoding them to characters at its start. When it has to
// wait, or when its result finds no room, it leaves a resume marker above
// the buffer and the repeated instruction continues from there: nothing read
// is lost. The marker's state is the number of bytes staged so far, or
// -1 - k for a line already decoded to k characters.

namespace {

// A descriptor or maximum: a real scalar truncated toward zero.
int GetTruncatedArg(InterpContext* ctx, int depth, double* x) {
  if (GetRealScalarArg(ctx, depth, x) != kOk) return kWrongTypeBuiltin;
  *x = std::trunc(*x);
  return kOk;
}

int ToFd(double x) {
  return x >= INT32_MIN && x <= INT32_MAX ? static_cast<int>(x) : INT32_MIN;
}

// Turns the `count` staged bytes into characters at the start of the same
// buffer, with the source decoder when one is installed. The bytes lie at
// least one character's room ahead of where their characters go, so decoding
// forward never overwrites a byte not yet read.
int DecodeStagedLine(InterpContext* ctx, const unsigned char* bytes, int count, uint16_t* chars) {
  int out = 0;
  if (ctx->charDecoder == nullptr) {
    for (int i = 0; i < count; ++i) chars[out++] = bytes[i];
    return out;
  }
  int position = 0;
  while (position < count) {
    const int before = position;
    uint16_t c = 0;
    const bool valid = ctx->charDecoder(bytes, &c, &position, count);
    if (position <= before) position = before + 1;  // always move on
    if (valid) chars[out++] = c;
  }
  return out;
}

struct LineRequest {
  int fd;
  double maximum;  // bytes; infinity without a maximum
  bool removeLineEnd;
};

// The first call reserves the buffer; a resumed one finds it under the marker,
// which it removes. On success the buffer is the top value and holds the line's
// *count characters. 502 leaves the marker; other errors remove the buffer.
int ReadLine(InterpContext* ctx, bool resuming, int state, const LineRequest& request,
             int* count) {
  if (resuming) {
    DeleteValues(ctx, 0, 1);
  } else {
    int freeBytes = 0;
    void* freeStart = nullptr;
    GetFreeDataSpace(ctx, &freeBytes, &freeStart);
    // Half of the free space: two characters per free 8-byte unit.
    const int64_t length = std::min<int64_t>(static_cast<int64_t>(freeBytes / 8) * 2, INT32_MAX / 4);
    if (length <= 0) return kDataOverflow;
    uint16_t* reserved = nullptr;
    if (const int status = PushString(ctx, static_cast<int>(length), &reserved)) return status;
  }
  uint16_t* chars = nullptr;
  int length = 0;
  GetStringArg(ctx, 0, &chars, &length);
  if (state < 0) {  // decoded before its result found no room
    *count = std::min(-1 - state, length);
    return kOk;
  }
  // Raw bytes are staged in the second half of the buffer's bytes; a given
  // maximum never reaches past the buffer.
  unsigned char* staged = reinterpret_cast<unsigned char*>(chars) + length;
  const int capacity = static_cast<int>(std::clamp<double>(request.maximum, 0, length));
  const int already = std::clamp(state, 0, capacity);
  int got = 0;
  int status = already < capacity
                   ? ReadFromFd(ctx, request.fd, reinterpret_cast<char*>(staged) + already,
                                capacity - already, true, &got)
                   : kOk;
  got = std::clamp(got, 0, capacity - already);
  if (status == kWaiting) {
    PushResumeMarker(ctx, already + got);  // room was checked before
    return kWaiting;
  }
  if (status == kEndOfFile) status = kOk;  // the end of the data gives an empty line
  if (status != kOk) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  *count = DecodeStagedLine(ctx, staged, already + got, chars);
  if (request.removeLineEnd && *count > 0 && chars[*count - 1] == '\n') --*count;
  return kOk;
}

// A result that found no room: the decoded line waits under a marker for the
// repeat after the block has grown.
int KeepDecodedLine(InterpContext* ctx, int count, int status) {
  PushResumeMarker(ctx, -1 - count);
  return status;
}

}  // namespace

int FgetlBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int removeLineEnd = call.selector;
  if (const int status = CheckArgCount(n, 1, 2)) return status;
  int state = 0;
  const bool resuming = GetResumeMarker(ctx, 0, &state);
  // The arguments lie under the line buffer and the marker when resuming.
  const int base = resuming ? 2 : 0;
  LineRequest request{0, INFINITY, removeLineEnd != 0};
  double fdValue = 0;
  int status = GetTruncatedArg(ctx, base + n - 1, &fdValue);
  if (status == kOk && n == 2) status = GetTruncatedArg(ctx, base, &request.maximum);
  if (std::isnan(request.maximum)) request.maximum = 0;
  // Room for a marker, or for the result above the buffer.
  if (status == kOk && ctx->typeCapacity - ctx->typeTop < 3 * kEntryWords) status = kStackOverflow;
  if (status != kOk) return status;
  request.fd = ToFd(fdValue);
  int count = 0;
  if ((status = ReadLine(ctx, resuming, state, request, &count))) return status;
  uint16_t* chars = nullptr;
  int length = 0;
  GetStringArg(ctx, 0, &chars, &length);
  uint16_t* line = nullptr;
  if ((status = PushString(ctx, count, &line))) return KeepDecodedLine(ctx, count, status);
  if (count > 0) std::memcpy(line, chars, sizeof(uint16_t) * count);
  DeleteValues(ctx, 1, 1 + n);
  return kOk;
}

int FscanfBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int m = call.nargout;
  if (const int status = CheckArgCount(n, 1, 2)) return status;
  int state = 0;
  const bool resuming = GetResumeMarker(ctx, 0, &state);
  const int base = resuming ? 2 : 0;
  LineRequest request{kFdInput, INFINITY, true};
  double fdValue = kFdInput;
  if (n == 2 && GetTruncatedArg(ctx, base + 1, &fdValue) != kOk) return kWrongTypeBuiltin;
  request.fd = ToFd(fdValue);
  uint16_t* format = nullptr;
  int formatLength = 0;
  if (GetStringArg(ctx, base, &format, &formatLength) != kOk) return kWrongTypeBuiltin;
  if (ctx->typeCapacity - ctx->typeTop < 5 * kEntryWords) return kStackOverflow;
  int count = 0;
  if (const int status = ReadLine(ctx, resuming, state, request, &count)) return status;
  uint16_t* line = nullptr;
  int length = 0;
  GetStringArg(ctx, 0, &line, &length);
  GetStringArg(ctx, 1, &format, &formatLength);
  HeldScratch area(ctx);
  if (const int status = area.Take(ScanAreaUnits(count))) return KeepDecodedLine(ctx, count, status);
  const ScanOutcome scan = ScanText(line, count, format, formatLength, area.Data());
  const int k = std::clamp(m, 1, 2);
  if (const int status = PushScanResults(ctx, scan, area.Data<double>(), k))
    return KeepDecodedLine(ctx, count, status);
  DeleteValues(ctx, k, 1 + n);
  return kOk;
}

}  // namespace oxe
