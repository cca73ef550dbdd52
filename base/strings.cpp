#include "base/strings.h"

namespace oxe {

namespace {

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Number of elements a terminator-keeping appender may still store: it writes
// only while position + 1 < size. A position outside [0, size) leaves no room,
// so a corrupt position can never send a write outside the buffer. Computed
// in 64 bits so that no combination of ints overflows.
int64_t RoomBeforeTerminator(int position, int size) {
  if (position < 0 || position >= size) return 0;
  return static_cast<int64_t>(size) - 1 - position;
}

// Stores min(count, room) elements produced by next() at the running position.
template <typename Element, typename Next>
void AppendBounded(Element* buf, int* position, int64_t count, int size, Next next) {
  int64_t room = RoomBeforeTerminator(*position, size);
  int64_t stored = count < room ? count : room;
  if (stored <= 0) return;
  Element* out = buf + *position;
  for (int64_t i = 0; i < stored; ++i) out[i] = next(i);
  *position += static_cast<int>(stored);
}

}  // namespace

int StringLength(const char* s) {
  int n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

int CopyStringBounded(char* dst, int dstSize, const char* src, int n) {
  if (dstSize <= 0) return 0;
  if (n < 0) {
    // Only the first dstSize bytes can be copied, so the scan for the NUL
    // stops there as well.
    n = 0;
    while (n < dstSize && src[n] != '\0') ++n;
  } else if (n > dstSize) {
    n = dstSize;
  }
  // The direction follows the addresses so that text can be moved inside one
  // buffer; integer comparison because the areas need not share an object.
  auto dstAddress = reinterpret_cast<uintptr_t>(dst);
  auto srcAddress = reinterpret_cast<uintptr_t>(src);
  if (dstAddress < srcAddress) {
    for (int i = 0; i < n; ++i) dst[i] = src[i];
  } else if (dstAddress > srcAddress) {
    for (int i = n; i-- > 0;) dst[i] = src[i];
  }
  if (n < dstSize) dst[n] = '\0';
  return n;
}

bool EqualStrings(const char* a, int lenA, const char* b, int lenB, bool foldCase) {
  if (lenA >= 0 && lenB >= 0 && lenA != lenB) return false;
  // A NUL-terminated side ends on its NUL, an explicit-length side at its
  // length; equal means both end at the same index with no differing pair.
  auto endedAt = [](const char* s, int len, int i) { return len < 0 ? s[i] == '\0' : i == len; };
  int i = 0;
  while (!endedAt(a, lenA, i) && !endedAt(b, lenB, i)) {
    char x = a[i], y = b[i];
    if (foldCase) {
      x = FoldAscii(x);
      y = FoldAscii(y);
    }
    if (x != y) return false;
    ++i;
  }
  return endedAt(a, lenA, i) && endedAt(b, lenB, i);
}

int FindSubstring(const char* text, int textLen, const char* pattern, int patternLen) {
  if (textLen < 0) textLen = StringLength(text);
  if (patternLen < 0) patternLen = StringLength(pattern);
  for (int i = 0; i <= textLen - patternLen; ++i) {
    if (EqualStrings(text + i, patternLen, pattern, patternLen, false)) return i;
  }
  return -1;
}

bool HasExtensionInList(const char* name, int nameLen, const char* extensionList,
                        bool foldCase) {
  if (nameLen < 0) nameLen = StringLength(name);
  int dot = nameLen - 1;
  while (dot >= 0 && name[dot] != '.') --dot;
  if (dot < 0) return false;
  const char* extension = name + dot + 1;
  int extensionLen = nameLen - dot - 1;
  // The list ends with an empty entry, so an empty extension never matches.
  for (const char* entry = extensionList; *entry != '\0'; entry += StringLength(entry) + 1) {
    if (EqualStrings(entry, -1, extension, extensionLen, foldCase)) return true;
  }
  return false;
}

void AppendCString(char* buf, int* position, const char* s, int size) {
  int64_t room = RoomBeforeTerminator(*position, size);
  if (room == 0) return;
  char* out = buf + *position;
  int64_t stored = 0;
  while (stored < room && s[stored] != '\0') {
    out[stored] = s[stored];
    ++stored;
  }
  *position += static_cast<int>(stored);
}

void AppendBytes(char* buf, int* position, const char* src, int n, int size) {
  AppendBounded(buf, position, n, size, [src](int64_t i) { return src[i]; });
}

void AppendRepeatedChar(char* buf, int* position, char c, int n, int size) {
  AppendBounded(buf, position, n, size, [c](int64_t) { return c; });
}

void AppendRepeatedChar16(uint16_t* buf, int* position, uint16_t c, int n, int size) {
  AppendBounded(buf, position, n, size, [c](int64_t) { return c; });
}

void AppendUtf8Char(char* buf, int* position, uint16_t c, int size) {
  // Room for the longest form is required even for a one-byte character, so
  // the outcome never depends on the character's length.
  if (*position < 0 || static_cast<int64_t>(*position) + 3 > size) return;
  char* out = buf + *position;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    *position += 1;
  } else if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    *position += 2;
  } else {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    *position += 3;
  }
}

bool DecodeUtf8Char(const unsigned char* data, int len, int* position, uint16_t* c) {
  int start = 0;
  int* at = position ? position : &start;
  int p = *at;
  // A position outside the data has no byte to decode; answering false
  // without touching anything keeps a faulty caller from reading past len.
  if (p < 0 || p >= len) return false;
  int available = len - p;
  unsigned b0 = data[p];
  if (b0 < 0x80) {
    *c = static_cast<uint16_t>(b0);
    *at = p + 1;
    return true;
  }
  if (available >= 2 && (b0 & 0xE0) == 0xC0 && IsUtf8Continuation(data[p + 1])) {
    *c = static_cast<uint16_t>(((b0 & 0x1F) << 6) | (data[p + 1] & 0x3F));
    *at = p + 2;
    return true;
  }
  if (available >= 3 && (b0 & 0xF0) == 0xE0 && IsUtf8Continuation(data[p + 1]) &&
      IsUtf8Continuation(data[p + 2])) {
    *c = static_cast<uint16_t>(((b0 & 0x0F) << 12) | ((data[p + 1] & 0x3F) << 6) |
                               (data[p + 2] & 0x3F));
    *at = p + 3;
    return true;
  }
  *at = p + 1;
  return false;
}

bool EqualsAsciiWord(const uint16_t* chars, int length, const char* word) {
  int i = 0;
  for (; i < length; ++i)
    if (word[i] == '\0' || chars[i] != static_cast<unsigned char>(word[i])) return false;
  return word[i] == '\0';
}

}  // namespace oxe
