#include "textio/base64.h"

#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "textio/byte_args.h"

namespace oxe {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every character from '0' to 'z' is read as a code; '+' and '/' as theirs;
// other characters from '0' to 'z' that are not in the alphabet count as 63.
int CodeOf(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
  if (ch >= '0' && ch <= '9') return ch - '0' + 52;
  if (ch == '+') return 62;
  return 63;
}

bool IsCodeChar(uint8_t ch) { return (ch >= '0' && ch <= 'z' && ch != '=') || ch == '+' || ch == '/'; }

// The group encoder over any byte source: at(i) gives byte i.
template <typename At>
bool EncodeFrom(At at, int64_t count, char* out, int64_t size, int64_t* length) {
  int64_t n = 0;
  for (int64_t i = 0; i < count; i += 3) {
    if (size - n < 5) {
      *length = n;
      return false;
    }
    if (n % 61 == 60) out[n++] = '\n';
    const int have = count - i >= 3 ? 3 : static_cast<int>(count - i);
    const uint32_t b0 = at(i), b1 = have > 1 ? at(i + 1) : 0, b2 = have > 2 ? at(i + 2) : 0;
    const uint32_t bits = b0 << 16 | b1 << 8 | b2;
    out[n++] = kAlphabet[bits >> 18];
    out[n++] = kAlphabet[(bits >> 12) & 63];
    out[n++] = have > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
    out[n++] = have > 2 ? kAlphabet[bits & 63] : '=';
  }
  *length = n;
  return true;
}

template <typename At>
void DecodeGroupFrom(At at, int64_t length, int64_t* position, uint8_t out[3], int* count) {
  int64_t p = *position;
  uint32_t bits = 0;
  int codes = 0;
  while (codes < 4) {
    while (p < length && !IsCodeChar(at(p)) && at(p) != '=') ++p;
    if (p >= length) break;
    const uint8_t ch = at(p);
    if (ch == '=') {
      // A pad may stand only for the third or fourth character; before that
      // it is skipped like a separator would be, which ends nothing.
      if (codes < 2) {
        ++p;
        continue;
      }
      ++p;
      break;
    }
    bits = bits << 6 | static_cast<uint32_t>(CodeOf(ch));
    ++codes;
    ++p;
  }
  *position = p;
  *count = codes >= 2 ? codes - 1 : 0;
  bits <<= 6 * (4 - codes) * (codes >= 2);
  for (int k = 0; k < *count; ++k) out[k] = static_cast<uint8_t>(bits >> (16 - 8 * k));
}

template <typename At>
bool DecodeFrom(At at, int64_t length, uint8_t* out, int64_t size, int64_t* written) {
  int64_t p = 0, n = 0;
  while (p < length) {
    if (size - n < 3) {
      *written = n;
      return false;
    }
    int got = 0;
    DecodeGroupFrom(at, length, &p, out + n, &got);
    n += got;
    if (got < 3) break;
  }
  *written = n;
  return true;
}

}  // namespace

int64_t Base64EncodedLength(int64_t count) {
  const int64_t chars = (count + 2) / 3 * 4;
  return chars + (chars > 0 ? (chars - 1) / 60 : 0);
}

bool Base64Encode(const uint8_t* bytes, int64_t count, char* out, int64_t size, int64_t* length) {
  return EncodeFrom([bytes](int64_t i) { return bytes[i]; }, count, out, size, length);
}

void DecodeBase64Group(const char* text, int64_t length, int64_t* position, uint8_t out[3],
                       int* count) {
  const auto* t = reinterpret_cast<const uint8_t*>(text);
  DecodeGroupFrom([t](int64_t i) { return t[i]; }, length, position, out, count);
}

bool Base64Decode(const char* text, int64_t length, uint8_t* out, int64_t size, int64_t* written) {
  const auto* t = reinterpret_cast<const uint8_t*>(text);
  return DecodeFrom([t](int64_t i) { return t[i]; }, length, out, size, written);
}

namespace {

// Measures the output first (a decode into a scratch group), then reserves a
// string of exactly that size above the argument and writes into it: nothing
// but the result is pushed and the argument is removed last.
int CodecBuiltin(InterpContext* ctx, bool encode) {
  ByteArg arg;
  if (const int status = GetByteArg(ctx, 0, &arg)) return status;
  const auto at = [&arg](int64_t i) { return ByteAt(arg, i); };
  int64_t size = 0;
  if (encode) {
    size = Base64EncodedLength(arg.count);
  } else {
    int64_t p = 0;
    uint8_t group[3];
    int got = 3;
    while (p < arg.count && got == 3) {
      DecodeGroupFrom(at, arg.count, &p, group, &got);
      size += got;
    }
  }
  if (size > INT32_MAX / 2) return kDataOverflow;
  // Both directions check for room for a whole group (and a line feed)
  // before each one, so a few units more than the output are reserved.
  int length = static_cast<int>(size + 3);
  char* buffer = nullptr;
  if (const int status = ReserveByteStringBuffer(ctx, &length, &buffer)) return status;
  if (length < size) {
    DeleteValues(ctx, 0, 1);
    return kDataOverflow;
  }
  // The reservation pushed nothing below the argument: read it again.
  GetByteArg(ctx, 1, &arg);
  int64_t written = 0;
  if (encode)
    EncodeFrom(at, arg.count, buffer, length, &written);
  else
    DecodeFrom(at, arg.count, reinterpret_cast<uint8_t*>(buffer), length, &written);
  CommitByteStringBuffer(ctx, static_cast<int>(written));
  DeleteValues(ctx, 1, 1);
  return kOk;
}

}  // namespace

int Base64EncodeBuiltin(InterpContext* ctx, int, int, intptr_t) { return CodecBuiltin(ctx, true); }
int Base64DecodeBuiltin(InterpContext* ctx, int, int, intptr_t) { return CodecBuiltin(ctx, false); }

}  // namespace oxe
