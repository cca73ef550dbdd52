// The output side shared by the number formatters: a byte buffer with a
// running position. A byte is stored only while one byte stays free for the
// caller's terminator, and whatever is refused is remembered, so that each
// formatter can answer whether its whole text fitted.
#pragma once

#include <climits>
#include <cstdint>

#include "base/strings.h"

namespace oxe {

struct FormatOutput {
  char* buf;
  int* pos;
  int capacity;
  bool complete = true;

  // Whether `count` more bytes can be stored with one byte left after them.
  bool HasRoom(int64_t count) const {
    return *pos >= 0 && static_cast<int64_t>(*pos) + count < capacity;
  }

  void Put(char c) {
    if (HasRoom(1)) {
      buf[(*pos)++] = c;
    } else {
      complete = false;
    }
  }

  // Digits keep a second byte free: a number cut short still leaves room to
  // mark it (an exponent squeezed in, or the single "x").
  bool PutDigit(char c) {
    if (!HasRoom(2)) {
      complete = false;
      return false;
    }
    buf[(*pos)++] = c;
    return true;
  }

  void PutString(const char* s) {
    int before = *pos;
    AppendCString(buf, pos, s, capacity);
    if (*pos - before != StringLength(s)) complete = false;
  }

  void PutRepeated(char c, int64_t count) {
    if (count <= 0) return;
    int n = count > INT_MAX ? INT_MAX : static_cast<int>(count);
    int before = *pos;
    AppendRepeatedChar(buf, pos, c, n, capacity);
    if (*pos - before != count) complete = false;
  }
};

}  // namespace oxe
