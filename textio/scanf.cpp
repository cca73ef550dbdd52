// The scanning engine and the text-reading builtins.
//
// Scanning works on the characters where they lie (nothing is pushed while it
// runs) and gathers the stored values aside; the results are pushed at the
// end, so that a refusal for room leaves the inputs as they were.
#include "textio/scanf.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "builtins/number_format.h"
#include "engine/args.h"
#include "engine/context.h"
#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/values.h"
#include "textio/fd.h"

namespace oxe {
namespace {

constexpr int kUnlimited = -1;
constexpr int kLargestWidth = 1 << 30;

bool IsBlank(uint16_t c) { return c == ' ' || c == '\t'; }
bool IsDecimalDigit(uint16_t c) { return c >= '0' && c <= '9'; }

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

// e, f, g: the accepted characters are gathered and read as the nearest
// double, so that 0.3 scans as 0.3.
bool ScanReal(Cursor& in, double* out) {
  in.SkipBlanks();
  Cursor c = in;
  if (c.AtEnd() || !c.Room()) return false;
  std::string text;
  if (c.Peek() == '-' || c.Peek() == '+') {
    text.push_back(static_cast<char>(c.Peek()));
    ++c.pos;
    ++c.used;
  }
  if (c.AtEnd() || !c.Room() || !(IsDecimalDigit(c.Peek()) || c.Peek() == '.')) return false;
  while (!c.AtEnd() && c.Room() && IsDecimalDigit(c.Peek())) {
    text.push_back(static_cast<char>(c.Peek()));
    ++c.pos;
    ++c.used;
  }
  if (!c.AtEnd() && c.Peek() == '.') {  // the point does not count toward the width
    text.push_back('.');
    ++c.pos;
    while (!c.AtEnd() && c.Room() && IsDecimalDigit(c.Peek())) {
      text.push_back(static_cast<char>(c.Peek()));
      ++c.pos;
      ++c.used;
    }
  }
  if (!c.AtEnd() && c.Room() && (c.Peek() == 'e' || c.Peek() == 'E')) {
    ++c.pos;
    ++c.used;
    std::string exponent = "e";
    if (!c.AtEnd() && c.Room() && (c.Peek() == '-' || c.Peek() == '+')) {
      exponent.push_back(static_cast<char>(c.Peek()));
      ++c.pos;
      ++c.used;
    }
    bool digits = false;
    while (!c.AtEnd() && c.Room() && IsDecimalDigit(c.Peek())) {
      exponent.push_back(static_cast<char>(c.Peek()));
      ++c.pos;
      ++c.used;
      digits = true;
    }
    if (digits) text += exponent;  // an exponent without digits counts as 0
  }
  int at = 0;
  double value = 0;
  if (!ParseNumber(text.data(), static_cast<int>(text.size()), &at, &value)) value = 0;
  in.pos = c.pos;
  *out = value;
  return true;
}

}  // namespace

ScanOutcome ScanText(const uint16_t* input, int inputLength, const uint16_t* format,
                     int formatLength) {
  ScanOutcome scan;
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
      width = std::min(kLargestWidth, (width == kUnlimited ? 0 : width) * 10 + (format[g] - '0'));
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
          if (!suppress) scan.values.push_back(in.Peek());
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
        if (!ScanReal(in, &value)) goto done;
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
    if (stored && !suppress) scan.values.push_back(value);
  }
done:
  scan.consumed = in.pos;
  return scan;
}

int PushScanResults(InterpContext* ctx, const ScanOutcome& scan, int outputs) {
  const int k = std::clamp(outputs, 1, 3);
  const int64_t n = static_cast<int64_t>(scan.values.size());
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
        for (int64_t i = 0; i < n; ++i) chars[i] = static_cast<uint16_t>(scan.values[i]);
    } else {
      double* re = nullptr;
      status = PushMatrix(ctx, static_cast<int>(n), 1, &re, nullptr);
      if (status == kOk) std::copy(scan.values.begin(), scan.values.end(), re);
    }
  }
  if (status != kOk) {
    DeleteValues(ctx, 0, pushed);
    return status;
  }
  return kOk;
}

int SscanfBuiltin(InterpContext* ctx, int m) {
  uint16_t* input = nullptr;
  uint16_t* format = nullptr;
  int inputLength = 0;
  int formatLength = 0;
  if (GetStringArg(ctx, 1, &input, &inputLength) != kOk ||
      GetStringArg(ctx, 0, &format, &formatLength) != kOk)
    return kWrongTypeBuiltin;
  const ScanOutcome scan = ScanText(input, inputLength, format, formatLength);
  const int k = std::clamp(m, 1, 3);
  if (const int status = PushScanResults(ctx, scan, k)) return status;
  DeleteValues(ctx, k, 2);
  return kOk;
}

// --- Reading lines ------------------------------------------------------------------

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

}  // namespace

int FgetlBuiltin(InterpContext* ctx, int n, int removeLineEnd) {
  int already = 0;
  const bool resuming = GetResumeMarker(ctx, 0, &already);
  if (resuming) {
    if (n < 1 || n > 2) return kTooFewArgin;
    DeleteValues(ctx, 0, 1);
  } else {
    if (n < 1) return kTooFewArgin;
    if (n > 2) return kTooManyArgin;
  }
  // The arguments lie under the line buffer when resuming.
  const int base = resuming ? 1 : 0;
  double fdValue = 0;
  double maximum = INFINITY;
  int status = GetTruncatedArg(ctx, base + n - 1, &fdValue);
  if (status == kOk && n == 2) status = GetTruncatedArg(ctx, base, &maximum);
  if (std::isnan(maximum)) maximum = 0;
  if (status == kOk && ctx->typeCapacity - ctx->typeTop < 2 * kEntryWords) status = kStackOverflow;
  if (status != kOk) {
    if (resuming) PushResumeMarker(ctx, already);  // as it was
    return status;
  }
  if (!resuming) {
    int freeBytes = 0;
    void* freeStart = nullptr;
    GetFreeDataSpace(ctx, &freeBytes, &freeStart);
    // Half of the free space: two characters per free 8-byte unit.
    const int64_t length = static_cast<int64_t>(freeBytes / 8) * 2;
    uint16_t* chars = nullptr;
    if (length <= 0) return kDataOverflow;
    if ((status = PushString(ctx, static_cast<int>(std::min<int64_t>(length, INT32_MAX / 4)),
                             &chars)))
      return status;
  }
  uint16_t* chars = nullptr;
  int length = 0;
  GetStringArg(ctx, 0, &chars, &length);
  // Raw bytes are staged in the second half of the buffer's bytes; a given
  // maximum never reaches past the buffer.
  unsigned char* staged = reinterpret_cast<unsigned char*>(chars) + length;
  const int capacity = static_cast<int>(std::clamp<double>(maximum, 0, length));
  already = std::clamp(already, 0, capacity);
  int got = 0;
  status = already < capacity
               ? ReadFromFd(ctx, ToFd(fdValue), reinterpret_cast<char*>(staged) + already,
                            capacity - already, true, &got)
               : kOk;
  got = std::clamp(got, 0, capacity - already);
  if (status == kWaiting) return PushResumeMarker(ctx, already + got) == kOk ? kWaiting : kStackOverflow;
  if (status == kEndOfFile) status = kOk;
  if (status != kOk) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  int count = DecodeStagedLine(ctx, staged, already + got, chars);
  if (removeLineEnd && count > 0 && chars[count - 1] == '\n') --count;
  uint16_t* line = nullptr;
  if ((status = PushString(ctx, count, &line))) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  if (count > 0) std::memcpy(line, chars, sizeof(uint16_t) * count);
  DeleteValues(ctx, 1, 1 + n);
  return kOk;
}

int FscanfBuiltin(InterpContext* ctx, int n, int m) {
  if (n < 1) return kTooFewArgin;
  if (n > 2) return kTooManyArgin;
  double fdValue = kFdInput;
  if (n == 2 && GetTruncatedArg(ctx, 1, &fdValue) != kOk) return kWrongTypeBuiltin;
  uint16_t* format = nullptr;
  int formatLength = 0;
  if (GetStringArg(ctx, 0, &format, &formatLength) != kOk) return kWrongTypeBuiltin;
  // The line is read into free data space above the stack; nothing is pushed
  // until it has been scanned.
  int freeBytes = 0;
  void* freeStart = nullptr;
  GetFreeDataSpace(ctx, &freeBytes, &freeStart);
  const int capacity = freeBytes / 4;  // bytes, then their characters after them
  if (capacity <= 0) return kDataOverflow;
  unsigned char* bytes = static_cast<unsigned char*>(freeStart);
  int got = 0;
  int status = ReadFromFd(ctx, ToFd(fdValue), reinterpret_cast<char*>(bytes), capacity, true, &got);
  if (status == kEndOfFile) status = kOk, got = 0;
  if (status != kOk) return status;
  got = std::clamp(got, 0, capacity);
  std::vector<uint16_t> line(static_cast<size_t>(got));
  int count = DecodeStagedLine(ctx, bytes, got, line.data());
  if (count > 0 && line[count - 1] == '\n') --count;
  GetStringArg(ctx, 0, &format, &formatLength);
  const ScanOutcome scan = ScanText(line.data(), count, format, formatLength);
  const int k = std::clamp(m, 1, 2);
  if ((status = PushScanResults(ctx, scan, k))) return status;
  DeleteValues(ctx, k, n);
  return kOk;
}

}  // namespace oxe
