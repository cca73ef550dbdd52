// UTF-8 and 16-bit strings of the shell's own memory.
#include "shell/wide_strings.h"

#include <cstring>

#include "textio/charsets.h"

namespace oxe {

Utf16String Utf8ToWide(const char* text, int length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  Utf16String result;
  int position = 0;
  while (position < length) {
    int next = position;
    if (!IsValidUtf8Step(bytes, length, &next)) {
      ++position;  // invalid bytes are skipped
      continue;
    }
    uint16_t c = 0;
    DecodeUtf8CharLenient(bytes, length, &position, &c);
    result.push_back(static_cast<char16_t>(c));
  }
  return result;
}

Utf16String Utf8zToWide(const char* text) {
  return text ? Utf8ToWide(text, static_cast<int>(std::strlen(text))) : Utf16String();
}

std::string WideToUtf8(const Utf16String& text) {
  std::string result;
  result.reserve(text.size());
  for (char16_t c : text) {
    unsigned char encoded[3];
    const int count = EncodeUtf8Char(static_cast<uint16_t>(c), encoded);
    result.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(count));
  }
  return result;
}

int Utf8CutLength(const char* bytes, int length, int most) {
  if (length <= most) return length < 0 ? 0 : length;
  int cut = most < 0 ? 0 : most;
  // Back over continuation bytes to the start of the sequence they belong to.
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace oxe
