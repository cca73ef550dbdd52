// The two readers of formula text: 16-bit characters, and UTF-8 bytes.
#include "base/strings.h"
#include "typeset/tex/tex_converter.h"

namespace oxe {
namespace {

// The byte at i, or -1 past the end of the text (by length, or at a zero
// byte when the length is -1).
int ByteAt(const uint8_t* bytes, int32_t length, int32_t i) {
  if (length >= 0 ? i >= length : false) return -1;
  if (length < 0 && bytes[i] == 0) return -1;
  return bytes[i];
}

// The code point of a four-byte sequence starting at i, or 0 when it is not
// a valid one.
uint32_t FourByteCodePoint(const uint8_t* bytes, int32_t length, int32_t i) {
  const int b0 = ByteAt(bytes, length, i);
  if (b0 < 0xF0 || b0 > 0xF4) return 0;
  int b[3];
  for (int k = 0; k < 3; ++k) {
    // A zero byte ends a terminated text before the bytes after it are read.
    b[k] = ByteAt(bytes, length, i + 1 + k);
    if (b[k] < 0 || !IsUtf8Continuation(static_cast<uint8_t>(b[k]))) return 0;
  }
  const uint32_t c = (uint32_t(b0 & 0x07) << 18) | (uint32_t(b[0] & 0x3F) << 12) |
                     (uint32_t(b[1] & 0x3F) << 6) | uint32_t(b[2] & 0x3F);
  return c >= 0x10000 && c <= 0x10FFFF ? c : 0;
}

}  // namespace

int ReadUtf16Char(const void* text, int32_t length, int32_t* position, uint16_t* c) {
  const auto* chars = static_cast<const uint16_t*>(text);
  const int32_t i = *position;
  if (length >= 0 ? i >= length : chars[i] == 0) return kTexReadEnd;
  *c = chars[i];
  *position = i + 1;
  return kTexReadChar;
}

int ReadUtf8Char(const void* text, int32_t length, int32_t* position, uint16_t* c) {
  const auto* bytes = static_cast<const uint8_t*>(text);
  const int32_t i = *position;
  const int b0 = ByteAt(bytes, length, i);
  if (b0 < 0) return kTexReadEnd;
  if (b0 < 0x80) {
    *c = static_cast<uint16_t>(b0);
    *position = i + 1;
    return kTexReadChar;
  }
  if (IsUtf8Continuation(static_cast<uint8_t>(b0))) {
    // Inside a four-byte sequence whose high surrogate was read: its low one.
    if (i > 0) {
      const uint32_t cp = FourByteCodePoint(bytes, length, i - 1);
      if (cp != 0) {
        *c = static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        *position = i + 3;
        return kTexReadChar;
      }
    }
    return kTexInvalidToken;
  }
  if (b0 >= 0xF0) {
    const uint32_t cp = FourByteCodePoint(bytes, length, i);
    if (cp == 0) return kTexInvalidToken;
    *c = static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10));
    *position = i + 1;
    return kTexReadChar;
  }
  const int count = b0 >= 0xE0 ? 3 : 2;
  uint32_t cp = uint32_t(b0) & (count == 3 ? 0x0F : 0x1F);
  for (int k = 1; k < count; ++k) {
    const int b = ByteAt(bytes, length, i + k);
    if (b < 0 || !IsUtf8Continuation(static_cast<uint8_t>(b))) return kTexInvalidToken;
    cp = (cp << 6) | uint32_t(b & 0x3F);
  }
  // Overlong forms and encoded surrogates are not UTF-8.
  if (cp < (count == 3 ? 0x800u : 0x80u) || (cp >= 0xD800 && cp <= 0xDFFF)) return kTexInvalidToken;
  *c = static_cast<uint16_t>(cp);
  *position = i + count;
  return kTexReadChar;
}

}  // namespace oxe
