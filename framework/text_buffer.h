// Appends bytes to a caller's buffer while they fit and remembers when they
// did not: the generated function texts are built into scratch memory and
// refused as a whole when one piece is cut.
#pragma once

#include <cstdint>
#include <cstring>

namespace oxe {

struct TextBuffer {
  char* bytes;
  int64_t capacity;
  int64_t length = 0;
  bool overflow = false;

  void Add(const char* text, int64_t n) {
    if (overflow || n > capacity - length) {
      overflow = true;
      return;
    }
    std::memcpy(bytes + length, text, static_cast<size_t>(n));
    length += n;
  }
  void Add(const char* text) { Add(text, static_cast<int64_t>(std::strlen(text))); }
};

}  // namespace oxe
